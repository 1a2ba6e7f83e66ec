// The main window on the real core: enabling rules, view switching, a check
// against a local Dovecot, start-up and shutdown saves, the tray retry, the
// layout stamp, minimising into the tray, the report window and the
// autostart entry.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

#include <memory>

#include <openssl/crypto.h>

#include "CAboutBox.h"
#include "CAutostartEntry.h"
#include "CCommandRouter.h"
#include "CDovecotServer.h"
#include "CFrameTestKit.h"
#include "CLayoutStore.h"
#include "CMainFrame.h"
#include "CScriptedDialer.h"
#include "CSettingsCommands.h"
#include "CSystemTray.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "dialogs/CMessageReportDlg.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "guikit/CSoundPlayer.h"
#include "qtprofile/CQtProfileStore.h"
#include "records/CAccountList.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CCheckProgressWindow.h"
#include "views/CFilterView.h"
#include "views/CFilteringFormView.h"
#include "views/CMessageBar.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

#include <QTreeWidget>

namespace {

// Searches depth first: a submenu's items are looked through before the action that opens it, so
// an id inside a nested menu is found too. An action without data reads as 0 through toInt(), so
// the id looked for must not be 0. Null means the id is nowhere in the tree, and tests use that to
// show an entry is absent.
QAction* FindItem(QMenu* menu, int id) {
    for (QAction* action : menu->actions()) {
        if (action->menu())
            if (QAction* found = FindItem(action->menu(), id))
                return found;
        if (!action->isSeparator() && action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

// Shows the window and waits until it is the active one.
bool ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    // Gives false when the window does not become active within Qt's default timeout, so callers
    // wrap it in QVERIFY. Window shortcuts fire only in the active window, so key tests depend on
    // this wait.
    return QTest::qWaitForWindowActive(&window);
}

// A bar content that takes Check All itself and shows it checked.
class CTargetWidget : public QWidget, public CCommandTarget {
public:
    CTargetWidget() {
        // The first function answers the state query and the second runs the command. The query
        // marks the command checked, which lets a test tell this widget's answer from another
        // target's.
        Bind(Cmd::CheckAll, {[](CCommandState& state) {
                                 state.bCheckable = state.bChecked = true;
                                 return true;
                             },
                             [this] { m_arrHandled << Cmd::CheckAll; }});
    }
    // Ids in the order they were handled. A command handled twice, or one that reached this widget
    // by mistake, shows up as an extra entry.
    QList<int> m_arrHandled;
};

} // namespace

// Qt Test runs the private slots one after another on a single object, so the dialer and the clock
// are shared by all cases, while profiles and frames are local to a case. A profile is declared
// before the frame that uses it and so is destroyed after it; keep that order in new cases.
class MainFrameTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock m_clock;

private slots:
    // Qt Test calls this before each test function and before each data row. The list of recorded
    // message boxes is shared by the whole process, so without clearing it, checks on its size or
    // joined text would also see boxes from earlier cases.
    void init() {
        CMessageBox::Recorded()->clear();
        // Every case starts without data files or a profile file.
        ClearTestHome();
    }

    void checkAllNeedsAMailboxInMenuToolbarAndTray() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        QAction* checkAll = frame->Commands().Action(Cmd::CheckAll);
        QWidget* button = frame->Toolbar()->widgetForAction(checkAll);
        QVERIFY(button);
        // The tray menu is brought up to date by this call, so it comes before the menu is read,
        // and again after accounts are added.
        frame->Tray().PrepareMenu();
        QVERIFY(!checkAll->isEnabled());
        QVERIFY(!button->isEnabled());
        QVERIFY(!FindItem(frame->Tray().Menu(), Cmd::CheckAll)->isEnabled());
        // With no mailbox there is no account entry at all, not just a disabled one.
        QVERIFY(!FindItem(frame->Tray().Menu(), Cmd::FirstAccount));

        AddAccount(*frame, "Home");
        AddAccount(*frame, "Work");
        frame->Tray().PrepareMenu();
        QVERIFY(checkAll->isEnabled());
        QVERIFY(button->isEnabled());
        QVERIFY(FindItem(frame->Tray().Menu(), Cmd::CheckAll)->isEnabled());
        // Account entries are numbered from FirstAccount by position: "Home" is +0 and "Work" is
        // +1. The null result for +2 below shows that no third entry exists.
        QCOMPARE(FindItem(frame->Tray().Menu(), Cmd::FirstAccount + 1)->text(), QString("Work"));
        QVERIFY(!FindItem(frame->Tray().Menu(), Cmd::FirstAccount + 2));
    }

    void checkAgainstDovecotDisablesOptionsWhileRunning() {
        // Declared before the frame, so the server outlives it and is still there while the frame
        // is torn down.
        CDovecotServer server;
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        QVERIFY(server.AddUser("alice", "secret"));
        QVERIFY(server.DeliverAll("alice", {"From: a@example.org\r\nTo: alice@example.org\r\n"
                                            "Subject: first\r\n\r\nbody\r\n",
                                            "From: b@example.org\r\nTo: alice@example.org\r\n"
                                            "Subject: second\r\n\r\nbody\r\n"}));
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "alice", server.Port(), "alice", "secret");
        QAction* options = frame->Commands().Action(Cmd::Options);
        QVERIFY(options->isEnabled());

        // Runs at the check's first pump, while the check is on the stack.
        bool optionsDuringCheck = true;
        // Both flags start with the opposite of the expected value. If the timer never fires
        // during the check, the test fails instead of passing by accident.
        bool progressShown = false;
        // Has to be queued before the command is sent, because OnCommand returns only when the
        // check is over and there is no later chance to look at the running state.
        QTimer::singleShot(0, frame.get(), [&] {
            optionsDuringCheck = options->isEnabled();
            progressShown = frame->Progress().isVisible();
        });
        frame->Router().OnCommand(Cmd::CheckAll);
        QVERIFY(!optionsDuringCheck);
        QVERIFY(progressShown);
        // From here on the check has ended, so Options must be enabled again and the progress
        // window gone.
        QVERIFY(options->isEnabled());
        QVERIFY(frame->Progress().isHidden());
        QCOMPARE(frame->Watcher().AccountAt(0)->MessageCount(), 2);
        // The mailbox is the first child of the first top-level item. Its text joins the account
        // name and the message count, so two delivered messages give "alice (2)".
        QCOMPARE(frame->Workspace()->MailboxTree()->topLevelItem(0)->child(0)->text(0),
                 QString("alice (2)"));
        QVERIFY(frame->LastCheckPane() != "Last Check: n/a");
    }

    // About names the version, the licence, the home and the libraries in use.
    void aboutNamesVersionsLicenceAndHome() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        QString shown;
        // The About box is modal and holds up OnCommand until it is closed. The timer fires inside
        // the box's own event loop, copies the text and accepts the box, which lets the command
        // return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QString("About Tarnwick"));
            shown = box->text();
            box->accept();
        });
        frame->Router().OnCommand(Cmd::About);
        QVERIFY2(shown.startsWith(QString("Tarnwick ") + TARNWICK_TEST_VERSION + "\n"),
                 qPrintable(shown));
        QVERIFY(shown.contains(CAboutBox::kLicence));
        QVERIFY(shown.contains(QString("Home: ") + CAboutBox::kHome));
        // The libraries as loaded now.
        QVERIFY(shown.contains(QString("Qt ") + qVersion()));
        // OpenSSL_version and qVersion report the libraries loaded at run time. The header macros
        // would give the versions the test was built against, which may differ.
        QVERIFY(shown.contains(QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION))));
        // The major version is fixed at 3; the other two parts may be any digits, so an update of
        // the installed library does not break the test.
        QVERIFY(shown.contains(QRegularExpression("GMime 3\\.[0-9]+\\.[0-9]+")));
        // The box shows exactly what Text() builds, with nothing added around it.
        QCOMPARE(shown, CAboutBox::Text());
    }

    void viewSwitching() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        // isVisible() is false for a child of a hidden window, so the frame has to be shown before
        // the docks and bars are checked.
        frame->show();
        QAction* chooser = frame->Commands().Action(Cmd::FieldChooser);
        QVERIFY(chooser->isEnabled());
        frame->Router().OnCommand(Cmd::ToggleMessageBar);
        frame->Router().OnCommand(Cmd::FieldChooser);
        QVERIFY(frame->MessageDock()->isVisible());
        QVERIFY(frame->FieldChooserDock()->isVisible());
        QVERIFY(chooser->isChecked());

        frame->Router().OnCommand(Cmd::ShowFilters);
        // QCOMPARE needs both sides to have the same type, hence the cast to QWidget.
        QCOMPARE(frame->ActiveView(), static_cast<QWidget*>(frame->FilterView()));
        // The message bar and the field chooser were opened in the email view. Switching to the
        // filters must hide both, show the filter bar and disable the chooser's command.
        QVERIFY(frame->MessageDock()->isHidden());
        QVERIFY(frame->FieldChooserDock()->isHidden());
        QVERIFY(frame->FilterBar()->isVisible());
        QVERIFY(!chooser->isEnabled());

        frame->Router().OnCommand(Cmd::SpamSettings);
        QCOMPARE(frame->ActiveView(), static_cast<QWidget*>(frame->SpamForm()));
        QVERIFY(!chooser->isEnabled());

        frame->Router().OnCommand(Cmd::ShowEmails);
        QCOMPARE(frame->ActiveView(), static_cast<QWidget*>(frame->EmailView()));
        // Coming back does not reopen the docks that were open before the switch; the user has to
        // toggle them again. The filter bar goes away with the filter view.
        QVERIFY(frame->MessageDock()->isHidden());
        QVERIFY(frame->FieldChooserDock()->isHidden());
        QVERIFY(frame->FilterBar()->isHidden());
        QVERIFY(chooser->isEnabled());

        // The filter bar is not tied to the filter view: its toggle opens it beside the email list
        // as well.
        frame->Router().OnCommand(Cmd::ToggleFilterBar);
        QVERIFY(frame->FilterBar()->isVisible());
    }

    void barsShowTheToolbarMenu() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        // createPopupMenu() hands the menu over to the caller, so the unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(frame->createPopupMenu());
        QList<int> ids;
        // Separators are noted as 0, so one comparison covers the entries, their order and the
        // place of the dividing line.
        for (const QAction* action : menu->actions())
            ids << (action->isSeparator() ? 0 : action->data().toInt());
        QCOMPARE(ids, (QList<int>{Cmd::StandardToolbar, Cmd::ToggleWorkspace, Cmd::ToggleMessageBar,
                                  0, Cmd::CustomizeDialog}));
        QVERIFY(menu->actions()[1]->isChecked());  // the workspace bar is shown
        QVERIFY(!menu->actions()[2]->isChecked()); // the message bar is not
    }

    void commandsGoToTheFocusedBarFirst() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        auto* target = new CTargetWidget;
        target->setFocusPolicy(Qt::StrongFocus);
        // The dock takes the widget as its child and deletes it, so the test must not.
        frame->WorkspaceDock()->setWidget(target);
        frame->show();
        // focusWidget() stays null while none of the program's windows is active, so the frame is
        // made active before the target gets the focus.
        QApplication::setActiveWindow(frame.get());
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(target));
        // No mailbox has been added, so the frame has nothing to check. The checked state
        // therefore shows that the focused widget was asked first.
        QVERIFY(frame->Router().QueryCommand(Cmd::CheckAll).bChecked);
        frame->Router().OnCommand(Cmd::CheckAll);
        QCOMPARE(target->m_arrHandled, QList<int>{Cmd::CheckAll});
        // What the bar does not take goes on to the frame.
        frame->Router().OnCommand(Cmd::ToggleMessageBar);
        // The list still holds the one earlier entry: the toggle passed the target by and reached
        // the frame, which opened the message bar.
        QCOMPARE(target->m_arrHandled, QList<int>{Cmd::CheckAll});
        QVERIFY(frame->MessageDock()->isVisible());
    }

    void editCommandsActOnTheFocusedText() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        // The message bar starts hidden, and a widget in a hidden dock cannot take the focus, so
        // it is opened first.
        frame->Router().OnCommand(Cmd::ToggleMessageBar);
        QPlainTextEdit* text = frame->MessageBar()->TextBox();
        QVERIFY(text);
        text->setPlainText("From: someone\nSubject: hello");
        QApplication::setActiveWindow(frame.get());
        text->setFocus();
        // The enabled state of an action is refreshed here, not at the moment the selection
        // changes. Each change of the text cursor therefore needs this call before the actions are
        // read.
        frame->Router().UpdateCommandUI();
        // Copy takes the selected part of the message text.
        QVERIFY(!frame->Commands().Action(Cmd::Copy)->isEnabled());
        QTextCursor cursor = text->textCursor();
        // Moves the cursor from the start of the text but leaves the anchor there, which makes a
        // selection that is not empty. That is enough to enable Copy.
        cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
        frame->Router().UpdateCommandUI();
        QVERIFY(frame->Commands().Action(Cmd::Copy)->isEnabled());
        QVERIFY(frame->Commands().Action(Cmd::SelectAll)->isEnabled());
        QVERIFY(!frame->Commands().Action(Cmd::Cut)->isEnabled()); // read-only
        QVERIFY(!frame->Commands().Action(Cmd::Paste)->isEnabled());
        frame->Router().OnCommand(Cmd::SelectAll);
        // Sizes are compared, not strings, because selectedText() gives a line break as U+2029
        // where toPlainText() gives a newline. Either way it is one character: 13 + 1 + 14 = 28 on
        // both sides.
        QCOMPARE(text->textCursor().selectedText().size(), text->toPlainText().size());
    }

    void startupAndShutdownSaveIntoTheProfileAndDataFolder() {
        std::string dataFile;
        {
            // The block ends the first session completely: the frame is destroyed, then the
            // profile store, before the file is read through a separate QSettings.
            CQtProfileStore profile;
            auto frame = MakeFrame(profile, m_dialer, m_clock);
            QVERIFY(frame->Create());
            frame->RestoreLayout();
            AddAccount(*frame, "Home");
            // Copied while the frame still exists, because the check for the file comes after it
            // is gone.
            dataFile = frame->Watcher().DataFile();
            // The shortcut is changed in memory here. Closing the window is what puts it into the
            // profile, and the second start must find it there.
            frame->Commands().Action(Cmd::Options)->setShortcut(QKeySequence("Ctrl+O"));
            frame->show();
            QVERIFY(frame->close());
        }
        const QString conf = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
                             "/Osterlund/Tarnwick.conf";
        QVERIFY2(QFile::exists(conf), qPrintable(conf));
        QSettings saved(conf, QSettings::NativeFormat);
        QCOMPARE(saved.value("Settings/DelayWarn").toInt(), 0);
        QCOMPARE(saved.value("Settings/RegVersion").toInt(), 1420);
        QVERIFY(saved.contains("Settings/FirstRun"));
        QVERIFY(saved.contains("Settings/X"));
        QCOMPARE(saved.value("Layout/Version").toInt(), CLayoutStore::kVersion);
        QVERIFY(QFile::exists(QString::fromStdString(dataFile)));

        // The next start reads it all back.
        CQtProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->RestoreLayout();
        // The account comes back through the data file and the shortcut through the profile, so
        // these two lines cover both places that are saved.
        QCOMPARE(frame->Watcher().AccountCount(), 1);
        QCOMPARE(frame->Commands().Action(Cmd::Options)->shortcut(), QKeySequence("Ctrl+O"));
    }

    void newMailStateEndsOnceTheWindowIsSeen() {
        CMemoryProfileStore profile;
        CMainFrame::COptions options;
        options.trayAvailable = [] { return true; };
        options.trayWait = [](int) {};
        // Built directly so that this case sets its own options. bTimers keeps its default here,
        // because the state is ended by the frame's own tick.
        CMainFrame frame(profile, m_dialer, m_clock, options);
        QVERIFY(frame.Create());
        frame.hide();
        CWatcherState& state = frame.Watcher().State();
        // Set by hand as if a check had found two new messages. UpdateTrayIcon then turns the
        // count into the shown state.
        state.m_nNewMail = 2;
        frame.Watcher().Notifier().UpdateTrayIcon();
        QVERIFY(state.m_bNewMailShown);
        QTest::qWait(700); // more than one tick while the window is hidden
        QVERIFY(state.m_bNewMailShown);
        QCOMPARE(state.m_nNewMail, 2);
        frame.show();
        // Once the window is visible, a later tick clears both the shown state and the count, so
        // the test polls for up to two seconds instead of expecting the change at once.
        QTRY_VERIFY_WITH_TIMEOUT(!state.m_bNewMailShown, 2000);
        QCOMPARE(state.m_nNewMail, 0);
        frame.close();
    }

    void nothingIsSavedWhenStartUpDidNotFinish() {
        // A data folder that cannot be made stops start-up.
        const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        // The folder is replaced by a plain file of the same name, so no directory can be made at
        // that path and Create() fails.
        QVERIFY(QDir(dataHome).removeRecursively());
        QFile blocker(dataHome);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        // The result is kept and checked only after the folder has been put back. A failing
        // QVERIFY returns from the function at once, which would leave the blocking file in place
        // for the cases that follow.
        const bool created = frame->Create();
        frame->close();
        QFile::remove(dataHome);
        QDir().mkpath(dataHome);
        QVERIFY(!created);
        // One message box tells the user about the failure, and closing the window adds no second
        // one.
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
        // A close after a complete start writes FirstRun and the Layout section. Their absence
        // shows that closing a half-started window leaves the profile alone.
        QVERIFY(!profile.Has("Settings", "FirstRun"));
        QVERIFY(!profile.HasSection("Layout"));
        // The path may be empty if start-up stopped before it was set; otherwise no file may exist
        // there.
        QVERIFY(frame->Watcher().DataFile().empty() ||
                !QFile::exists(QString::fromStdString(frame->Watcher().DataFile())));
    }

    // "delay" is the stored IconStartDelay, "waited" the seconds passed to the wait function, and
    // "stored" the delay in the profile afterwards.
    void trayRetry_data() {
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("secondWorks");
        QTest::addColumn<int>("warn");
        QTest::addColumn<int>("waited");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("message");
        // Without a tray after the wait the program runs on, trayless, and
        // keeps the stored delay.
        QTest::newRow("15 fails") << 15 << false << 0 << 15 << 15 << QString();
        // Delays of 15, 58 and 60 are waited as they stand, while 5 and 75 are replaced by 10. The
        // replacement applies to the wait alone: the profile still holds 5 or 75 afterwards.
        QTest::newRow("5 waits 10") << 5 << false << 0 << 10 << 5 << QString();
        QTest::newRow("75 waits 10") << 75 << false << 0 << 10 << 75 << QString();
        QTest::newRow("58 waits 58") << 58 << false << 0 << 58 << 58 << QString();
        QTest::newRow("60 waits 60") << 60 << false << 0 << 60 << 60 << QString();
        QTest::newRow("second works, no warning") << 15 << true << 0 << 15 << 15 << QString();
        // The message needs both a tray that appears after the wait and DelayWarn set to 1; the
        // row above has the same delay without the warning and stays silent. Recorded texts begin
        // with the kind of box in brackets.
        QTest::newRow("second works, warning")
            << 15 << true << 1 << 15 << 15
            << "[Information] Tarnwick had to wait before the desktop could show its icon in the "
               "notification area.";
    }

    void trayRetry() {
        QFETCH(int, delay);
        QFETCH(bool, secondWorks);
        QFETCH(int, warn);
        QFETCH(int, waited);
        QFETCH(int, stored);
        QFETCH(QString, message);
        CMemoryProfileStore profile;
        profile.WriteInt("Settings", "IconStartDelay", delay);
        // With 0 the key is not written at all. The check further down still expects 0 and not its
        // fallback of -1, so Create() has to store the default itself.
        if (warn)
            profile.WriteInt("Settings", "DelayWarn", warn);
        int attempts = 0;
        QList<int> waits;
        CMainFrame::COptions options;
        // The first question is answered with no, which forces the wait. The second answer is the
        // row's secondWorks, and any further question gets no again.
        options.trayAvailable = [&] { return ++attempts == 2 && secondWorks; };
        // Notes the seconds and returns at once, so a row with a delay of 60 takes no real time.
        options.trayWait = [&](int seconds) { waits << seconds; };
        // The desktop's tray service runs, its panel is not there yet.
        options.trayExpected = [] { return true; };
        options.bTimers = false;
        CMainFrame frame(profile, m_dialer, m_clock, options);
        QVERIFY(frame.Create());
        QCOMPARE(frame.HasTray(), secondWorks);
        // Comparing the whole list also proves there was a single wait, not one for each attempt.
        QCOMPARE(waits, QList<int>{waited});
        QCOMPARE(profile.GetInt("Settings", "IconStartDelay", -1), stored);
        QCOMPARE(profile.GetInt("Settings", "DelayWarn", -1), warn);
        // When nothing was recorded the join is empty, and it compares equal to the null QString
        // used in the silent rows.
        QCOMPARE(CMessageBox::Recorded()->join('|'), message);
    }

    // A stamp of 0 stands for a profile without RegVersion. A layout is kept under 1420 and
    // dropped under 1419 or when the stamp is missing.
    void layoutStampResetsToolbarAndShortcuts_data() {
        QTest::addColumn<int>("stamp");
        QTest::addColumn<bool>("kept");
        QTest::newRow("1419 resets") << 1419 << false;
        QTest::newRow("missing resets") << 0 << false;
        QTest::newRow("1420 keeps") << 1420 << true;
    }

    void layoutStampResetsToolbarAndShortcuts() {
        QFETCH(int, stamp);
        QFETCH(bool, kept);
        CMemoryProfileStore profile;
        const QList<int> custom = {Cmd::CheckAll, 0, Cmd::About};
        {
            // The first frame stores a changed toolbar and shortcut through SaveLayout. The
            // "missing" row relies on this leaving no RegVersion behind, since nothing is written
            // for it afterwards.
            auto frame = MakeFrame(profile, m_dialer, m_clock);
            QVERIFY(frame->Create());
            frame->SetToolbarButtons(custom);
            frame->Commands().Action(Cmd::Exit)->setShortcut(QKeySequence("Ctrl+Shift+E"));
            frame->SaveLayout();
        }
        if (stamp)
            profile.WriteInt("Settings", "RegVersion", stamp);
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->RestoreLayout();
        // The stamp is 1420 after RestoreLayout in all rows, so a reset happens once and the next
        // start keeps what the user has set up since.
        QCOMPARE(profile.GetInt("Settings", "RegVersion", 0), 1420);
        QCOMPARE(frame->ToolbarButtons(), kept ? custom : CCommandTable::DefaultToolbar());
        QCOMPARE(frame->Commands().Action(Cmd::Exit)->shortcuts(),
                 kept ? QList<QKeySequence>{QKeySequence("Ctrl+Shift+E")}
                      : CCommandTable::DefaultShortcuts(Cmd::Exit));
    }

    void unknownLayoutVersionIsIgnored() {
        CMemoryProfileStore profile;
        // This stamp is the one that keeps a layout, so it is not what discards the stored values
        // here. The version one above the known number is.
        profile.WriteInt("Settings", "RegVersion", 1420);
        profile.WriteInt("Layout", "Version", CLayoutStore::kVersion + 1);
        profile.WriteString("Layout", "Toolbar", "32776");
        profile.WriteString("Layout", "WindowState", "bm90IGEgc3RhdGU=");
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->RestoreLayout();
        QCOMPARE(frame->ToolbarButtons(), CCommandTable::DefaultToolbar());
    }

    void minimisingHidesIntoTrayAndShowWindowBringsItBack() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->ShowAtStartup();
        QVERIFY(frame->isVisible());
        frame->setWindowState(Qt::WindowMinimized);
        // The frame hides itself in response to the state change, so pending events are handled
        // before the check.
        QCoreApplication::processEvents();
        QVERIFY(frame->isHidden());
        QVERIFY(!frame->Host().IsMainWindowVisible());
        frame->Router().OnCommand(frame->Tray().DefaultCommand());
        QVERIFY(frame->isVisible());
        // Showing a minimised window does not by itself end the minimised state, so both
        // properties are checked.
        QVERIFY(!frame->isMinimized());
    }

    void startMinimizedKeepsTheWindowInTheTray() {
        CMemoryProfileStore profile;
        profile.WriteInt("Settings", "StartMinimized", 1);
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        // StartMinimized takes effect here: the same call shows the window in the case above and
        // leaves it hidden in this one.
        frame->ShowAtStartup();
        QVERIFY(frame->isHidden());
        frame->Router().OnCommand(Cmd::ShowWindow);
        QVERIFY(frame->isVisible());
    }

    void exitCommandIsF4AndClosesTheProgram() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        QVERIFY(
            frame->Commands().Action(Cmd::Exit)->shortcuts().contains(QKeySequence(Qt::Key_F4)));
        // Triggers the action itself instead of calling the router, so the link between the two is
        // covered as well.
        frame->Commands().Action(Cmd::Exit)->trigger();
        QVERIFY(frame->isHidden());
        // Leaving through Exit also runs the shutdown save, just as closing the window does.
        QVERIFY(profile.Has("Settings", "FirstRun"));
    }

    void linuxKeysWorkBesideTheTraditionalOnes_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QKeySequence>("shown"); // the key the menu shows
        QTest::addColumn<QKeySequence>("kept");  // the traditional key, still working
        QTest::newRow("Exit") << Cmd::Exit << QKeySequence(Qt::CTRL | Qt::Key_Q)
                              << QKeySequence(Qt::Key_F4);
        QTest::newRow("Redo") << Cmd::Redo << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)
                              << QKeySequence(Qt::CTRL | Qt::Key_Y);
        QTest::newRow("Help") << Cmd::Help << QKeySequence(Qt::Key_F1) << QKeySequence(Qt::Key_F1);
    }
    void linuxKeysWorkBesideTheTraditionalOnes() {
        QFETCH(int, command);
        QFETCH(QKeySequence, shown);
        QFETCH(QKeySequence, kept);
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        QVERIFY(ShowActive(*frame));
        QAction* action = frame->Commands().Action(command);
        // shortcut() returns the first entry of shortcuts(), so the key shown in the menu has to
        // stay first and the traditional one after it.
        QCOMPARE(action->shortcut(), shown);
        QVERIFY(action->shortcuts().contains(kept));
        if (command == Cmd::Help)
            return; // F1 opens the manual; the desktop tests look at that
        if (command == Cmd::Redo) {
            // Redo reaches the control with the focus by either key.
            frame->ShowSpamSettings();
            QPlainTextEdit* editor = frame->SpamForm()->Editor();
            // The editor accepts typing in edit mode, so this comes before the focus and the key
            // clicks.
            frame->SpamForm()->SetEditMode(true);
            editor->setFocus();
            for (const QKeySequence& key : {shown, kept}) {
                // setPlainText also clears the undo history, so the second key starts afresh and
                // cannot redo a step left over from the first.
                editor->setPlainText("");
                QTest::keyClicks(editor, "spam.example");
                const QString typed = editor->toPlainText();
                frame->Router().OnCommand(Cmd::Undo);
                // Makes sure Undo really changed something. Otherwise the comparison after the key
                // press would hold even if Redo did nothing.
                QVERIFY(editor->toPlainText() != typed);
                // The key goes to the window, not to the editor, so it is the command's shortcut
                // that must find its way to the focused control.
                QTest::keySequence(frame.get(), key);
                QCOMPARE(editor->toPlainText(), typed);
            }
            return;
        }
        // Either key ends the program.
        for (const QKeySequence& key : {shown, kept}) {
            // The first key hid the window, so it is shown and made active again before the second
            // key is tried.
            QVERIFY(ShowActive(*frame));
            QTest::keySequence(frame.get(), key);
            QTRY_VERIFY(frame->isHidden());
        }
    }

    void f10OpensTheMenuBar() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        QVERIFY(ShowActive(*frame));
        frame->EmailView()->setFocus();
        QTest::keyClick(frame.get(), Qt::Key_F10);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // The popup must be the first menu of the bar; the title keeps its mnemonic mark.
        QCOMPARE(menu->title(), QString("&File"));
        // An open popup takes over keyboard and mouse, so it is closed before the next case runs.
        menu->close();
    }

    void restartAfterAFilterViewShowsTheEmailViewsBars() {
        CMemoryProfileStore profile;
        {
            auto frame = MakeFrame(profile, m_dialer, m_clock);
            QVERIFY(frame->Create());
            frame->RestoreLayout();
            AddAccount(*frame, "Home");
            CPopAccounts* mailbox = frame->Watcher().AccountAt(0);
            for (const char* subject : {"first", "second"}) {
                CMessageInfo* message = mailbox->AddMessage(frame->Host());
                message->SetSubject(subject);
                message->SetText(std::string("Subject: ") + subject + "\r\n\r\nbody\r\n");
            }
            // The messages were put straight into the mailbox, so the host has to be told before
            // the views can show and select them.
            frame->Host().MailboxesChanged();
            frame->show();
            QVERIFY(frame->Workspace()->SelectMailbox(0));
            QVERIFY(!frame->MessageDock()->isHidden()); // DisplayAlways, a message selected
            // The session ends on a filter view.
            frame->ShowFilterView();
            // The session is saved in the filter view's arrangement: filter bar shown, message bar
            // hidden. Restoring that as it stands would give the email view the wrong bars after
            // the restart.
            QVERIFY(!frame->FilterBar()->isHidden());
            QVERIFY(frame->MessageDock()->isHidden());
            QVERIFY(frame->close());
        }
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->RestoreLayout();
        frame->ShowAtStartup();
        QCOMPARE(frame->ActiveView(), static_cast<QWidget*>(frame->EmailView()));
        // The restart selects a message by itself. The message bar depends on that selection, so
        // it must be both shown and filled.
        QVERIFY(frame->EmailView()->FirstSelectedMessage() != CVemmickView::kNone);
        QVERIFY(frame->FilterBar()->isHidden());
        QVERIFY(!frame->MessageDock()->isHidden());
        QVERIFY(!frame->MessageBar()->IsEmpty());
        // The filter view still brings its bar.
        frame->ShowFilterView();
        QVERIFY(!frame->FilterBar()->isHidden());
    }

    void spamSettingsFormScrollsInsteadOfResizingTheWindow() {
        CMemoryProfileStore profile;
        QSize sizeBefore;
        int dockBefore = 0;
        {
            auto frame = MakeFrame(profile, m_dialer, m_clock);
            QVERIFY(frame->Create());
            frame->RestoreLayout();
            frame->resize(760, 460);
            frame->show();
            QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
            QTest::qWait(50);
            // Read back after the window has settled, not assumed to be 760 x 460, because the
            // window system may grant a different size.
            sizeBefore = frame->size();
            dockBefore = frame->WorkspaceDock()->width();
            frame->ShowSpamSettings();
            QTest::qWait(50);
            QCOMPARE(frame->size(), sizeBefore);
            QCOMPARE(frame->WorkspaceDock()->width(), dockBefore);
            // The whole form is there, inside a scroll area of the client area.
            auto* scroll = qobject_cast<QScrollArea*>(
                frame->centralWidget()->findChild<QScrollArea*>("spamSettingsScroll"));
            QVERIFY(scroll);
            QCOMPARE(scroll->widget(), static_cast<QWidget*>(frame->SpamForm()));
            QVERIFY(scroll->isVisible());
            // The form keeps at least its minimum height even where the window is lower. It is
            // scrolled, not squeezed, and its minimum does not push the window larger.
            QVERIFY(frame->SpamForm()->height() >= frame->SpamForm()->minimumSizeHint().height());
            frame->ShowEmailView();
            QTest::qWait(50);
            QCOMPARE(frame->size(), sizeBefore);
            QVERIFY(frame->close());
        }
        // Nothing of it was saved either.
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->RestoreLayout();
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QTest::qWait(50);
        // Compares a new session on the same profile with the first one, so a size changed by the
        // form and then saved at close would show up here.
        QCOMPARE(frame->size(), sizeBefore);
        QCOMPARE(frame->WorkspaceDock()->width(), dockBefore);
    }

    void autostartEntryAgreesWithTheSettingFromTheStart() {
        const QString path = CAutostartEntry::FilePath();
        QFile::remove(path);
        struct CCase {
            const char* name;
            int loadOnStartup; // -1: not in the profile (a first start)
            bool before;       // an entry exists before the start
            bool after;
        };
        // The cases run in a plain loop inside one test function, so init() does not run between
        // them. That is why the loop removes the entry and makes a new profile itself, and why the
        // checks carry the case name.
        const QList<CCase> cases = {
            {"first start writes it", -1, false, true},
            {"on and there: kept", 1, true, true},
            {"off removes it", 0, true, false},
            {"off and missing", 0, false, false},
        };
        for (const CCase& c : cases) {
            CMemoryProfileStore profile;
            if (c.loadOnStartup >= 0)
                profile.WriteInt("Settings", "LoadOnStartup", c.loadOnStartup);
            QFile::remove(path);
            if (c.before)
                QVERIFY(CAutostartEntry::Set("/opt/elsewhere/tarnwick"));
            auto frame = MakeFrame(profile, m_dialer, m_clock);
            // Create() alone brings the entry into line with the setting; no settings command is
            // called here.
            QVERIFY(frame->Create());
            QVERIFY2(QFile::exists(path) == c.after, c.name);
            if (c.after) {
                QFile entry(path);
                QVERIFY(entry.open(QIODevice::ReadOnly));
                // An entry that was there is not rewritten.
                const QString program =
                    c.before ? "/opt/elsewhere/tarnwick" : QCoreApplication::applicationFilePath();
                // In the first case the entry holds this program's path, in the second still the
                // one from before the start. Including the quotes and the line end pins the whole
                // value, not just part of it.
                QVERIFY2(QString::fromUtf8(entry.readAll()).contains("Exec=\"" + program + "\"\n"),
                         c.name);
            }
        }
        QFile::remove(path);
        QVERIFY(CMessageBox::Recorded()->isEmpty());
    }

    void reportWindowShowsPlainTextAndOkForgetsIt() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CNotifier& notifier = frame->Watcher().Notifier();
        // The tags test that the text is not taken as rich text: they must come out unchanged,
        // while each CR LF pair arrives as a single newline.
        notifier.AppendReport("Message Report - <b>now</b>\r\nHome: 1 new\r\n");
        QVERIFY(frame->Host().IsCheckReportShown());
        QVERIFY(frame->Report().Text().startsWith("Message Report - <b>now</b>\nHome: 1 new\n"));
        QCOMPARE(frame->Report().windowTitle(), QString("Tarnwick Message Report"));
        auto* ok = frame->Report().findChild<QPushButton*>("okButton");
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!frame->Host().IsCheckReportShown());
        // OK does two things: it closes the window and empties the notifier's list, so these lines
        // do not come back with the next report.
        QVERIFY(notifier.Reports().empty());
    }

    void autostartEntry() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->SettingsCommands().SetRunEntry();
        QFile entry(CAutostartEntry::FilePath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(entry.readAll());
        entry.close();
        QVERIFY(text.contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\"\n"));
        QVERIFY(CMessageBox::Recorded()->isEmpty());
        frame->SettingsCommands().RemoveRunEntry();
        QVERIFY(!QFile::exists(CAutostartEntry::FilePath()));

        // A config folder that cannot hold the entry.
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        // A plain file takes the place of the config folder, so no directory or entry can be
        // created below it.
        const QString blocker = QDir::tempPath() + "/tarnwick-not-a-folder";
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
        // Read while the variable points at the blocking file, because the warning names the path
        // that could not be written.
        const QString entryPath = CAutostartEntry::FilePath();
        frame->SettingsCommands().SetRunEntry();
        // The old value is put back before the comparison, since a failing QCOMPARE leaves the
        // function at once and later cases need the real config folder.
        qputenv("XDG_CONFIG_HOME", config);
        QFile::remove(blocker);
        QCOMPARE(CMessageBox::Recorded()->join('|'),
                 "[Warning] Tarnwick could not write its autostart entry " + entryPath +
                     ", so it will not start when you log in.");
    }

    void soundNeverBlocksOrFailsLoudly() {
        CSoundPlayer player;
        QVERIFY(!player.Play("/no/such/sound.wav"));
        QFile bundled(player.BundledSound());
        QVERIFY(bundled.open(QIODevice::ReadOnly));
        // A WAV file starts with "RIFF", four bytes of size and then "WAVE", which makes 12 bytes
        // in all.
        const QByteArray head = bundled.read(12);
        QVERIFY(head.startsWith("RIFF") && head.endsWith("WAVE"));
        // With or without a sound device this returns at once.
        player.Play("");
    }

    void emailClientStartsDetachedWithItsArguments() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        const QString marker = QDir::tempPath() + "/tarnwick client; marker";
        QFile::remove(marker);
        // One argument with a blank and a ';' that no shell may split.
        frame->Watcher().Settings().EmailClient = "/usr/bin/touch \"" + marker.toStdString() + "\"";
        // The setting was changed directly, so the action stays disabled until the next
        // UpdateCommandUI.
        QVERIFY(!frame->Commands().Action(Cmd::StartEmailClient)->isEnabled());
        frame->Router().UpdateCommandUI();
        QVERIFY(frame->Commands().Action(Cmd::StartEmailClient)->isEnabled());
        frame->Router().OnCommand(Cmd::StartEmailClient);
        // The client runs detached and gives the test nothing to wait on, so it polls for the
        // file. If the argument were split at the blank or the ';', touch would create other names
        // and this one would never appear.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        QFile::remove(marker);
    }

    void execValueQuoting_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/tarnwick"
                               << "\"/usr/bin/tarnwick\"";
        QTest::newRow("space") << "/opt/my apps/tarnwick"
                               << "\"/opt/my apps/tarnwick\"";
        // Escaping happens twice: quoting puts a backslash before $ and the double quote, then the
        // desktop file's string rule doubles that backslash, so the file holds two before each. A
        // % is doubled because a single one starts a field code.
        QTest::newRow("specials") << "/a$b/\"c\"/d%e"
                                  << "\"/a\\\\$b/\\\\\"c\\\\\"/d%%e\"";
        // The same two steps turn one backslash into two and then four; the C++ literal doubles
        // them once more, to eight.
        QTest::newRow("backslash") << "/a\\b"
                                   << "\"/a\\\\\\\\b\"";
    }

    void execValueQuoting() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        // The value includes the surrounding quotes but neither "Exec=" nor the line end.
        QCOMPARE(CAutostartEntry::ExecValue(program), exec);
    }
};

TARNWICK_GUI_TEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
