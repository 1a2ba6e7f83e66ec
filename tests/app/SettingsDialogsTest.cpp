// The Options sheet, the New Mailbox Wizard and the Setup and Amend Mailbox
// dialogs, offscreen on the real core: what the user's clicks and typing
// change, what OK and Cancel store, and one first start against a local
// Dovecot that is set up entirely through the wizard.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "CAutostartEntry.h"
#include "CCommandRouter.h"
#include "CDovecotServer.h"
#include "CFrameTestKit.h"
#include "CMainFrame.h"
#include "CRecordingHost.h"
#include "CScriptedDialer.h"
#include "CSettingsCommands.h"
#include "CSystemTray.h"
#include "CTestBrowser.h"
#include "CTestFiles.h"
#include "CUnwritableFolder.h"
#include "GuiTestMain.h"
#include "MailboxDialogSteps.h"
#include "check/CMailWatcher.h"
#include "dialogs/CAmendMailboxDlg.h"
#include "dialogs/CBrowseEdit.h"
#include "dialogs/CDialupOptions.h"
#include "dialogs/CFilterSetupDialog.h"
#include "dialogs/CGeneralOptions.h"
#include "dialogs/CLogFileOptions.h"
#include "dialogs/CMailCheckingOptions.h"
#include "dialogs/CNewAccountWiz.h"
#include "dialogs/CNumberSpin.h"
#include "dialogs/CSetupMailboxDlg.h"
#include "dialogs/CSignInFields.h"
#include "dialogs/CTestMessageDlg.h"
#include "dialogs/CVemmickOptions.h"
#include "dialogs/CViewOptions.h"
#include "dialogs/CWizPage.h"
#include "forms/CMailboxSetup.h"
#include "forms/CNewAccountPlan.h"
#include "forms/COptionsPages.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "guikit/CHelpManual.h"
#include "guikit/CMessageBox.h"
#include "qtprofile/CQtProfileStore.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "services/CClock.h"
#include "services/CConnectionMonitor.h"
#include "services/CMailboxSignIn.h"
#include "services/CMemoryProfileStore.h"
#include "services/CNmcliDialer.h"
#include "services/COAuthProviders.h"
#include "views/CFilterView.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

#include <QTreeWidget>

namespace {

// NetworkManager with a fixed list of connections, none of them up.
CScriptedDialer ListDialer() {
    // The order and the letter case of these names matter. optionsOkStoresAppliesAndSaves expects
    // "bridge", the last one here, to head the list of the Options sheet, and index 1 must be
    // "Office VPN" for wizardPageChecks. wizardFinishThroughTheCommand matches "wired" to "Wired".
    CScriptedDialer dialer;
    dialer.m_arrEntries = {"Wired", "Office VPN", "bridge"};
    dialer.m_bDialSucceeds = false;
    dialer.m_strDialError = "not in this test";
    return dialer;
}

// Runs `act` on the modal dialog of type T once it is open; the dialog's
// exec() keeps the event loop running meanwhile. Gives up after 5 s.
template <class T> void WhenOpen(std::function<void(T*)> act, int triesLeft = 500) {
    // Arm this before the call that opens the dialog, because that call blocks until the dialog
    // closes. `act` is copied into the timer's lambda, but what it captures by reference must live
    // until the dialog has closed, which holds for locals of the test that makes the blocking
    // call. When no such dialog opens, `act` does not run and nothing is reported here, so the
    // flags that `act` sets should start with the value that fails the test.
    QTimer::singleShot(10, [act, triesLeft] {
        // The cast gives null both when no modal dialog is open and when the top one is of another
        // type. Both cases lead to another try, so a wait for an inner dialog can be armed while
        // an outer one is still on top.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // `act` runs inside the dialog's own event loop. After accept() or reject() the dialog
            // still exists until `act` returns, so an action may close it and then read
            // isVisible() or a label's text.
            act(dialog);
            return;
        }
        // The first poll plus 500 further ones, 10 ms apart, make the 5 seconds.
        if (triesLeft > 0)
            WhenOpen<T>(act, triesLeft - 1);
    });
}

QStringList& Boxes() {
    // The list that message boxes are written to in place of being shown, each entry as its icon
    // in brackets and then the text, such as "[Warning] ...". It is dereferenced unchecked, so
    // don't call this between CMessageBox::Record(nullptr) and the call that puts the list back,
    // as in setupDeleteAsksNamingTheMailbox.
    return *CMessageBox::Recorded();
}

// A sign-in with `method` (a provider for OAuth2, a command for a token command).
CMailboxSignIn SignInWith(int method) {
    // The method comes as an int because the data column of
    // signInRowsTakeTabAndAltKeysInTheOrderShown holds ints. Password and AUTH PLAIN leave
    // provider and command empty.
    CMailboxSignIn signIn;
    signIn.m_method = static_cast<CMailboxSignIn::Method>(method);
    if (signIn.m_method == CMailboxSignIn::Method::OAuth2)
        signIn.m_strProvider = "google";
    if (signIn.m_method == CMailboxSignIn::Method::TokenCommand)
        signIn.m_strTokenCommand = "oauth2-helper --user me";
    return signIn;
}

// The widgets that Tab reaches from `from`, `steps` presses of the real key
// (each sent to the window's focus widget, which holds also while another
// window is active).
QList<QWidget*> TabWalk(QWidget* from, int steps) {
    // The starting widget is not part of the result: a walk of 3 steps gives the 3 widgets reached
    // after it. A widget that keeps Tab for itself would show up as the same entry again and
    // again.
    from->setFocus(Qt::TabFocusReason);
    QList<QWidget*> reached;
    for (int i = 0; i < steps; ++i) {
        // The focus widget is asked for anew in each round, since the press before has moved it.
        // Sending the key to `from` each time would not walk on from where the focus stands.
        QTest::keyClick(from->window()->focusWidget(), Qt::Key_Tab);
        reached << from->window()->focusWidget();
    }
    return reached;
}

// The mnemonic letters that the shown labels and buttons under `root` use,
// each with its text, for the ones used more than once.
QStringList RepeatedMnemonics(QWidget* root) {
    // Keyed by the lower-case letter, so "&Name" and "&next" clash. The map sorts its keys, which
    // keeps the order of the result steady from run to run.
    QMap<QChar, QStringList> users;
    const auto note = [&](QWidget* widget, const QString& text) {
        // isVisibleTo() asks whether the widget would show once its window does, so a hidden row
        // is left out even though it is a child of the dialog. Two rows that do not show together
        // may therefore share a letter, which is why the caller repeats the check for each sign-in
        // method.
        if (!widget->isVisibleTo(root->window()))
            return;
        for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size();
             i = text.indexOf('&', i + 2)) {
            // A doubled ampersand stands for a plain one, so the search goes on behind the pair.
            // In "Save && E&xit" the pair at 5 and 6 is skipped, the search resumes at 7, finds
            // the ampersand at 9 and notes "x". An ampersand at the very end has no letter and
            // stops the loop.
            if (text[i + 1] != '&') {
                users[text[i + 1].toLower()] << text;
                return;
            }
        }
    };
    // A label works as an access key just when it has a buddy to pass the focus to. Labels without
    // one are skipped here; everyLabelWithAnAccessKeyReachesItsField deals with those.
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->buddy())
            note(label, label->text());
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        note(button, button->text());
    QStringList repeated;
    // Letters with a single user are fine and give no entry, so an empty list means no clash. A
    // clash is reported with its texts, as in "&Name / &next".
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        if (it.value().size() > 1)
            repeated << it.value().join(" / ");
    return repeated;
}

void Type(QLineEdit* edit, const QString& text) {
    // setText() replaces the whole content and sends textChanged but not textEdited, which Qt
    // keeps for real input. Tests about what typing itself sets off, such as a server name
    // choosing the sign-in method, use QTest::keyClicks instead.
    edit->setText(text);
}

// A provider of the profile whose POP3 server is pop.test.example, with no
// client id of its own.
void DescribeProvider(CMemoryProfileStore& profile) {
    // The provider is listed under "Names", and its other values carry that name as a prefix. Both
    // callers write this before they make the frame. The missing client id matters:
    // wizardChoosesOAuth2ForAProvidersServer expects the sign-in to stop with a message about it.
    const char* section = COAuthProviders::kSection;
    profile.WriteString(section, "Names", "test");
    profile.WriteString(section, "test.Server", "pop.test.example");
    profile.WriteString(section, "test.AuthorizationUrl", "https://auth.test.example/authorize");
    profile.WriteString(section, "test.TokenUrl", "https://auth.test.example/token");
}

// The fixed values are checked elsewhere: amendChecksAndStores expects "pw" in the password field.
// Names are not compared with those present, and that test relies on it by adding "Home" twice.
// Calls that pass a frame and a port use another overload, for mailboxes on a local server.
CPopAccounts* AddAccount(CMailWatcher& watcher, const std::string& name) {
    CPopAccounts* account = watcher.NewAccount();
    account->SetAccountName(name);
    account->SetServer("pop.example.com");
    account->SetUserName("user");
    account->SetPassword("pw");
    return account;
}

} // namespace

// Qt Test runs the private slots in the order they stand here. Each test builds its own profile
// and frame as locals, and the frames refer to m_dialer and m_clock, which outlive them. What
// carries over between tests is static: the recorded boxes, the prepared answers and the file
// chooser. A test that sets a chooser must therefore take it away again.
class SettingsDialogsTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = ListDialer();
    CSystemClock m_clock;
    // What xdg-open was asked to open.
    std::unique_ptr<CTestBrowser> m_pBrowser;
    // logPageShowsSizeAndClears drops the browser for a while, so a missing one counts as nothing
    // opened.
    QList<QUrl> Opened() const { return m_pBrowser ? m_pBrowser->Urls() : QList<QUrl>(); }

private slots:
    // Qt Test calls this before each test, and before each row of a test with data.
    void init() {
        Boxes().clear();
        // The old browser must be gone before the new one is built. Assigning over it would
        // construct the new one first and destroy the old one afterwards, so that the old
        // destructor could undo what the new constructor had set up.
        m_pBrowser.reset();
        m_pBrowser = std::make_unique<CTestBrowser>();
        // connectionPageWithoutNmcli marks the dialer as unavailable, so later tests need a fresh
        // one.
        m_dialer = ListDialer();
        ClearTestHome();
    }

    void everyLabelWithAnAccessKeyReachesItsField() {
        // A label with "&" and no buddy shows the ampersand and its key does nothing.
        CMemoryProfileStore profile;
        // The frame is here for what the dialogs need from it: the sheet takes its activity log,
        // and the test message dialog its engine.
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CAccountList accounts;
        CAmendMailbox values;
        values.m_strPort = "110";
        values.m_strTimeout = "30";
        CAmendMailboxDlg amend(values, accounts);
        COptionsPages pages;
        CVemmickOptions sheet(pages, frame->Watcher().ActivityLog(), nullptr);
        CNewAccountPlan plan;
        CNewAccountWiz wizard(plan, accounts);
        CTestMessageDlg test(frame->Watcher().Engine());
        // The element type is spelled out because the four addresses have four different pointer
        // types, from which no common one would be deduced.
        for (QWidget* dialog : std::initializer_list<QWidget*>{&amend, &sheet, &wizard, &test}) {
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            // Guards against an empty pass: with no labels found, the loop below would check
            // nothing and still succeed.
            QVERIFY(!labels.isEmpty());
            for (const QLabel* label : labels) {
                // Doubled ampersands are taken out first, so a label like "Sign && send" does not
                // count as having an access key. The copy is needed because replace() changes the
                // string it is called on.
                const QString text = QString(label->text()).replace("&&", "");
                if (label->textFormat() == Qt::PlainText || !text.contains('&'))
                    continue;
                QVERIFY2(label->buddy() != nullptr,
                         qPrintable(dialog->objectName() + ": " + label->text()));
            }
        }
    }

    // --- Options sheet -----------------------------------------------------

    void generalPageHideAndStartEmailClient() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        // The sheet works directly on this object: the checks below read a changed value straight
        // after a click, while the sheet has had no OK. Start values are chosen so that Show is
        // free while the sound and message details are locked behind their unticked boxes.
        COptionsPages values;
        values.StartEmail = 1;
        values.ShowDisplay = 1;
        values.PlaySound = 0;
        values.Message = 0;
        CVemmickOptions sheet(values, frame->Watcher().ActivityLog(), nullptr);
        CGeneralOptions* page = sheet.GeneralPage();
        QVERIFY(!page->SoundFile()->isEnabled());
        QVERIFY(!page->PlayButton()->isEnabled());
        QVERIFY(!page->TopmostBox()->isEnabled());
        QVERIFY(page->ShowBox()->isEnabled());

        // Hide and Show exclude each other: ticking Hide both unticks and disables Show. Hide
        // itself depends on starting the e-mail client, so unticking that further down has to
        // clear Hide, release Show and set the stored value back to 0.
        page->HideBox()->click();
        QVERIFY(!page->ShowBox()->isChecked());
        QVERIFY(!page->ShowBox()->isEnabled());
        page->StartEmailBox()->click(); // unticked: Hide goes too, Show comes back
        QVERIFY(!page->HideBox()->isChecked());
        QVERIFY(page->ShowBox()->isEnabled());
        QCOMPARE(values.ClientHideDisplay, 0);

        // Ticking the parent box unlocks the details at once, without the sheet being reopened:
        // the file and its buttons for the sound, the topmost choice for the message.
        page->PlaySoundBox()->click();
        QVERIFY(page->SoundFile()->isEnabled());
        QVERIFY(page->StopButton()->isEnabled());
        page->MessageBox()->click();
        QVERIFY(page->TopmostBox()->isEnabled());

        // Browsing replaces the text with the chosen file's full path.
        CBrowseEdit::SetChooser([](const QString& title, const QString&, const QString& filter) {
            // Stands in for the file dialog and doubles as a check of how it was asked for. A
            // wrong title or filter gives an empty name, and the comparison with "/tmp/x.wav"
            // below then fails.
            return title == "Select WAV file" && filter.contains("*.wav") ? QString("/tmp/x.wav")
                                                                          : QString();
        });
        page->SoundFile()->BrowseButton()->click();
        // The chooser is static and would answer for browse buttons in later tests if it stayed.
        CBrowseEdit::SetChooser({});
        QCOMPARE(values.SoundFile, std::string("/tmp/x.wav"));
    }

    void aMailProgramChosenInAFolderWithBlanksStarts() {
        // The e-mail client is a command line; a program chosen with "..."
        // in a folder whose name holds blanks or a quote must still be the
        // program that starts.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // The name holds both blanks and an apostrophe, and the program's own name has a blank
        // too. Pasting the path unquoted would split it, and plain single quotes around it would
        // end at the apostrophe.
        const QString folder = home.filePath("Ann's Mail Apps");
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + "/mail client";
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // When run, the script leaves an empty file "started" next to itself. It finds its folder
        // from $0, quoted because of the blanks, so the file appears just where the test looks.
        script.write("#!/bin/sh\n: > \"$(dirname \"$0\")/started\"\n");
        // Closing comes before the start: it flushes the text to disk, and Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner));

        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        COptionsPages values;
        values.StartEmail = 1;
        CVemmickOptions sheet(values, frame->Watcher().ActivityLog(), nullptr);
        CBrowseEdit::SetChooser(
            [&program](const QString&, const QString&, const QString&) { return program; });
        QTest::mouseClick(sheet.GeneralPage()->EmailClient()->BrowseButton(), Qt::LeftButton);
        CBrowseEdit::SetChooser({});
        // The sheet is not closed with OK here, so the chosen command is carried into the running
        // settings by hand before the client is started from them.
        values.ToSettings(frame->Watcher().Settings());
        frame->Watcher().Notifier().StartEmailClient();
        // The program runs as a process of its own, so its file turns up some time later and has
        // to be waited for.
        QTRY_VERIFY(QFile::exists(folder + "/started"));
    }

    void optionsOkStoresAppliesAndSaves() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CSettings& settings = frame->Watcher().Settings();
        // The stored flag is negative while the box is positive: 0 in NoQueryBlackThis must show
        // as a ticked QueryBlackBox. Since the box is left alone, OK has to turn it back into 0.
        // NoConfirmFriendThis starts at 1, so the opposite value is covered on the way back too.
        settings.NoQueryBlackThis = 0;
        settings.NoConfirmFriendThis = 1;
        settings.DialUpService = "no longer there";
        settings.LoadOnStartup = 1;
        bool suspendedWhileOpen = false;
        bool modalWhileOpen = false;
        bool queryShownTicked = false;
        QString preselected;
        bool notifyTicked = false;
        WhenOpen<CVemmickOptions>([&](CVemmickOptions* sheet) {
            // Read before the click on the next line, which turns it off. The checks after the
            // dialog need both the default and the changed value.
            notifyTicked = sheet->GeneralPage()->DesktopNotifyBox()->isChecked();
            sheet->GeneralPage()->DesktopNotifyBox()->click();
            // Both flags are copied while the sheet is open because closing it resets them; after
            // RunOptions() returns they could not be told from never having been set.
            suspendedWhileOpen = frame->Watcher().State().m_bSuspended;
            modalWhileOpen = frame->Watcher().State().m_bModalSettings;
            queryShownTicked = sheet->MessagesPage()->QueryBlackBox()->isChecked();
            preselected = sheet->ConnectionPage()->ConnectionList()->currentText();
            sheet->ConnectionPage()->DialRadio()->click();
            sheet->SchedulePage()->IntervalSpin()->SetText("1200");
            // The test sends the signal itself to stand for the user's typing, as the text was set
            // from code. Signals are public in Qt, so this works from outside the class.
            emit sheet->SchedulePage()->IntervalSpin()->Edited();
            sheet->SchedulePage()->AutoBox()->click();
            sheet->MessagesPage()->AltColorsBox()->click();
            sheet->MessagesPage()->MonoTrayBox()->click();
            sheet->accept();
        });
        // The state before, so that the same check after OK shows a change and not a default.
        QVERIFY(!frame->EmailView()->alternatingRowColors());
        QVERIFY(frame->SettingsCommands().RunOptions());
        // The e-mail list is the active view: it takes its options at once.
        QVERIFY(frame->EmailView()->alternatingRowColors());
        QVERIFY(suspendedWhileOpen);
        QVERIFY(modalWhileOpen);
        QVERIFY(queryShownTicked);
        // A stale connection name preselects the first entry, which OK stores.
        QCOMPARE(preselected, QString("bridge"));
        // The user did not touch the list. Showing the first entry in place of the lost name is
        // enough for OK to store it, so "no longer there" becomes "bridge".
        QCOMPARE(settings.DialUpService, std::string("bridge"));
        QCOMPARE(settings.UseDun, 1);
        QCOMPARE(settings.CheckInterval, 1200);
        QCOMPARE(settings.CheckAuto, 1);
        QCOMPARE(settings.NoQueryBlackThis, 0);
        QCOMPARE(settings.NoConfirmFriendThis, 1);
        // Desktop notifications are on until the General page turns them off.
        QVERIFY(notifyTicked);
        QCOMPARE(settings.DesktopNotify, 0);
        QVERIFY(!frame->Watcher().State().m_bSuspended);
        QVERIFY(!frame->Watcher().State().m_bModalSettings);
        // Applied: schedule, monitor, autostart entry; saved to the profile.
        QCOMPARE(frame->Watcher().Scheduler().m_nMinutesLeft, 1200);
        // The monitor runs because the dial-up choice was made in the sheet, and the autostart
        // file is there because LoadOnStartup was set to 1.
        // optionsCancelLeavesSettingsTimerAndMonitor shows the monitor at rest when that choice is
        // dropped.
        QVERIFY(frame->Monitor() && frame->Monitor()->IsStarted());
        QVERIFY(QFile::exists(CAutostartEntry::FilePath()));
        // The defaults passed to the profile differ from the expected values, here and in the next
        // lines, so a value that was not written cannot pass as saved.
        QCOMPARE(profile.GetInt("Schedule", "CheckInterval", 0), 1200);
        QCOMPARE(profile.GetString("Dun", "DialUpService", ""), std::string("bridge"));
        QCOMPARE(profile.GetInt("Settings", "DesktopNotify", 1), 0);
        // The tray takes its monochrome pictures at once.
        QCOMPARE(settings.MonoTrayIcon, 1);
        QVERIFY(frame->Tray().IsMonochrome());
        // Compares the icon by its theme name: the name for the current image in its monochrome
        // form must be the one on show, so setting the flag without redrawing would fail.
        QCOMPARE(frame->Tray().ShownIcon().name(),
                 CSystemTray::ThemeName(frame->Tray().CurrentImage(), true));
        QCOMPARE(profile.GetInt("View", "MonoTrayIcon", 0), 1);
    }

    void optionsRangeMessagesKeepTheSheetOpen() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        bool openAfterOk = false;
        int tabAfterOk = -1;
        int wrapped = 0;
        QString selectedAfterOk;
        WhenOpen<CVemmickOptions>([&](CVemmickOptions* sheet) {
            CNumberSpin* size = sheet->MessagesPage()->SizeSpin();
            // 0 lies just below the allowed range of 1 to 32767.
            size->SetText("0");
            emit size->Edited();
            // Moves away from the page with the bad number first. Finding the Messages tab in
            // front after OK then shows that the refusal went back to the field it concerns.
            sheet->Tabs()->setCurrentIndex(CVemmickOptions::Schedule);
            sheet->accept();
            openAfterOk = sheet->isVisible();
            tabAfterOk = sheet->Tabs()->currentIndex();
            // The refused number is selected, ready to be typed over.
            selectedAfterOk = size->findChild<QLineEdit*>()->selectedText();
            CNumberSpin* interval = sheet->SchedulePage()->IntervalSpin();
            // The arrows wrap around: one step up from 999 gives 1. Typed numbers may go beyond
            // that, as the 1200 in optionsOkStoresAppliesAndSaves does.
            interval->SetText("999");
            interval->stepBy(1);
            wrapped = interval->Text().toInt();
            // OK was refused, so the sheet is still running its event loop. Without this,
            // RunOptions() would not return.
            sheet->reject();
        });
        QVERIFY(!frame->SettingsCommands().RunOptions());
        QVERIFY(openAfterOk);
        QCOMPARE(tabAfterOk, int(CVemmickOptions::Messages));
        QCOMPARE(selectedAfterOk, QString("0"));
        QVERIFY(Boxes().contains("[Warning] Please enter an integer between 1 and 32767."));
        QCOMPARE(wrapped, 1);
        QCOMPARE(frame->Watcher().Settings().AbortLimit, 25);
    }

    // Settings that cannot be written: OK closes the sheet and the values
    // hold for the run; the user is told once, naming the file and the
    // cause, not again at every save (a check saves the settings too).
    void optionsThatCannotBeSavedAreToldOnceAndKeptForTheRun() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const std::string folder = home.path().toStdString() + "/Osterlund";
        const std::string ini = folder + "/Tarnwick.conf";
        // The 20 in the file differs from the 1200 and 1300 entered later, and the exact text is
        // kept so that the test can show that not one byte has changed.
        const std::string before = "[Schedule]\nCheckInterval=20\n";
        QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
        QVERIFY(CTestFiles::Write(ini, before));
        CUnwritableFolder locked(folder);
        std::string why;
        // Where the folder cannot be made unwritable, the failure under test cannot be produced,
        // so the test is skipped with the reason and does not fail.
        if (!locked.Lock(why))
            QSKIP(why.c_str());
        // Opened after the lock, so that the first save already meets the unwritable folder.
        CQtProfileStore profile(QString::fromStdString(ini));
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        // Start-up may have recorded boxes of its own. The later comparisons take this list plus
        // one message, which catches both a missing and a repeated warning.
        const QStringList boxesBefore = Boxes();
        bool closedByOk = false;
        const auto setIntervalAndPressEnter = [&](const QString& minutes) {
            // `minutes` must be copied. The timer runs this lambda after setIntervalAndPressEnter
            // has returned, when the temporary string it was called with is gone. The other
            // captures are locals of the test and still alive.
            WhenOpen<CVemmickOptions>([&, minutes](CVemmickOptions* sheet) {
                sheet->SchedulePage()->IntervalSpin()->SetText(minutes);
                emit sheet->SchedulePage()->IntervalSpin()->Edited();
                sheet->Tabs()->setCurrentIndex(CVemmickOptions::General);
                // Enter in a check box goes on to the sheet's default button,
                // OK. Sent to the box itself: under load the sheet may not be
                // the active window yet, and then nothing has the focus.
                QTest::keyClick(sheet->GeneralPage()->DesktopNotifyBox(), Qt::Key_Return);
                closedByOk = !sheet->isVisible();
            });
        };
        setIntervalAndPressEnter("1200");
        // The result tells that the sheet was closed with OK, not that the file was written, so it
        // is true although the save fails.
        QVERIFY(frame->SettingsCommands().RunOptions());
        QVERIFY(closedByOk);
        const QString told = QString("[Warning] Tarnwick could not save its settings to the file "
                                     "%1.\n%2\nYour changes stay in effect while Tarnwick "
                                     "runs, and are saved when the file can be written again.")
                                 .arg(QString::fromStdString(ini),
                                      QString::fromStdString(CUnwritableFolder::Cause()));
        QCOMPARE(Boxes(), boxesBefore + QStringList{told});
        QCOMPARE(frame->Watcher().Settings().CheckInterval, 1200);
        // The store in memory answers with the new value while the file on disk still holds 20.
        // Both must hold for the changes to last for the run without being saved.
        QCOMPARE(profile.GetInt("Schedule", "CheckInterval", 0), 1200);
        QCOMPARE(CTestFiles::Read(ini), before);

        // Saved again by a second OK and by a check: still failing, not told again.
        setIntervalAndPressEnter("1300");
        QVERIFY(frame->SettingsCommands().RunOptions());
        frame->Router().OnCommand(Cmd::CheckAll);
        frame->Watcher().SaveSettings();
        // Confirms that the saves in between did fail. Otherwise the unchanged list of boxes below
        // would prove nothing.
        QVERIFY(profile.WriteFailed());
        QCOMPARE(Boxes(), boxesBefore + QStringList{told});
        QCOMPARE(frame->Watcher().Settings().CheckInterval, 1300);
        QCOMPARE(CTestFiles::Read(ini), before);

        // Once the folder takes files again, the next save writes them.
        locked.Unlock();
        frame->Watcher().SaveSettings();
        QVERIFY(!profile.WriteFailed());
        // A second store on the same path reads what is on disk. Asking `profile` would not do,
        // since it gave the new values even while writing failed.
        QCOMPARE(
            CQtProfileStore(QString::fromStdString(ini)).GetInt("Schedule", "CheckInterval", 0),
            1300);
        // Recovery is silent: the successful save adds no box.
        QCOMPARE(Boxes(), boxesBefore + QStringList{told});
    }

    void optionsCancelLeavesSettingsTimerAndMonitor() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CSettings& settings = frame->Watcher().Settings();
        // A copy, while `settings` is a reference to the live object. The comparisons below need
        // the values from before the sheet was opened.
        const CSettings before = settings;
        const bool entryBefore = QFile::exists(CAutostartEntry::FilePath());
        const int minutesLeft = frame->Watcher().Scheduler().m_nMinutesLeft;
        // Set to true so that closing has to give back the earlier state. Simply clearing the flag
        // on closing would pass in optionsOkStoresAppliesAndSaves, where it starts out false, but
        // not here.
        frame->Watcher().State().m_bSuspended = true; // the user had suspended checks
        WhenOpen<CVemmickOptions>([&](CVemmickOptions* sheet) {
            sheet->ConnectionPage()->DialRadio()->click();
            sheet->GeneralPage()->LoadOnStartupBox()->click();
            sheet->SchedulePage()->IntervalSpin()->SetText("7");
            emit sheet->SchedulePage()->IntervalSpin()->Edited();
            sheet->reject();
        });
        QVERIFY(!frame->SettingsCommands().RunOptions());
        QCOMPARE(settings.UseDun, before.UseDun);
        QCOMPARE(settings.LoadOnStartup, before.LoadOnStartup);
        QCOMPARE(settings.CheckInterval, before.CheckInterval);
        QCOMPARE(frame->Watcher().Scheduler().m_nMinutesLeft, minutesLeft);
        // The dial-up choice was clicked but not stored, so the monitor must not have been started
        // by the click itself.
        QVERIFY(frame->Monitor() && !frame->Monitor()->IsStarted());
        QVERIFY(frame->Watcher().State().m_bSuspended);
        QVERIFY(!frame->Watcher().State().m_bModalSettings);
        // Cancel leaves the entry as start-up made it agree with the setting.
        QVERIFY(entryBefore);
        QVERIFY(QFile::exists(CAutostartEntry::FilePath()));
        QCOMPARE(profile.GetInt("Dun", "UseDun", -1), -1); // nothing saved
    }

    void connectionPageWithoutNmcli() {
        // Set before the frame is made, so the program meets a missing nmcli from its start.
        m_dialer.m_bAvailable = false;
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        WhenOpen<CVemmickOptions>([&](CVemmickOptions* sheet) {
            CDialupOptions* page = sheet->ConnectionPage();
            QVERIFY(!page->DialRadio()->isEnabled());
            QVERIFY(page->LanRadio()->isChecked());
            // The dialer still holds its three names; an unavailable one must leave the list empty
            // all the same.
            QCOMPARE(page->ConnectionList()->count(), 0);
            QVERIFY(!page->NoDialBox()->isEnabled());
            sheet->reject();
        });
        frame->SettingsCommands().RunOptions();
    }

    void logPageShowsSizeAndClears() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CActivityLog& log = frame->Watcher().ActivityLog();
        // The precondition for the size check below: no log exists yet, so the 0-byte file found
        // later was made by opening the page.
        QVERIFY(!QFile::exists(QString::fromStdString(log.Path())));
        COptionsPages values;
        // Logging has to start out enabled for the box checks at the end, so the values come from
        // the frame's settings.
        values.FromSettings(frame->Watcher().Settings());
        {
            CVemmickOptions sheet(values, log, nullptr);
            CLogFileOptions* page = sheet.LogPage();
            // Opening the page makes the empty file.
            QCOMPARE(page->SizeLabel()->text(), QString("0 Bytes"));
            QCOMPARE(page->PathLabel()->text(),
                     QString::fromStdString(frame->Watcher().LogFilePath()));
            QVERIFY(log.WriteEntry("New Mail - Account:Home"));
            // The entry is written behind the page's back, directly to the log, so the page is
            // told to read the size again.
            page->RefreshSize();
            QVERIFY(page->SizeLabel()->text() != "0 Bytes");
            // Prepares the answer to the next question. No must leave the file with its entry, and
            // Yes, further down, must bring it back to 0 bytes.
            CMessageBox::Answer(false);
            page->ClearLog();
            QVERIFY(page->SizeLabel()->text() != "0 Bytes");
            CMessageBox::Answer(true);
            page->ClearLog();
            QCOMPARE(page->SizeLabel()->text(), QString("0 Bytes"));
            QVERIFY(Boxes().contains("[Question] Are you sure you want to clear the log file?"));

            // View Log opens the file, or says why it cannot, as View Log File does.
            page->ViewLog();
            // The viewer is started through another program, so the request arrives later. The
            // long limit leaves room for a slow machine and costs nothing when it is quick.
            QTRY_COMPARE_WITH_TIMEOUT(
                Opened(), QList<QUrl>{QUrl::fromLocalFile(page->PathLabel()->text())}, 20000);
            m_pBrowser.reset(); // no program for text files
            Boxes().clear();
            page->ViewLog();
            QTRY_COMPARE_WITH_TIMEOUT(Boxes().size(), 1, 20000);
            // Put back before the checks that follow, so the rest of the test has a browser again.
            m_pBrowser = std::make_unique<CTestBrowser>();
            QVERIFY(Boxes().first().contains(page->PathLabel()->text()));

            // The spam box needs logging on and "New emails received" off.
            QVERIFY(page->SpamBox()->isEnabled());
            page->NewMailBox()->click();
            QVERIFY(!page->SpamBox()->isEnabled());
            page->NewMailBox()->click();
            // "New emails received" was clicked back to its first state just before. With it out
            // of the way, the spam box can be locked only by logging being switched off, which
            // also locks "New emails received".
            page->EnableBox()->click();
            QVERIFY(!page->NewMailBox()->isEnabled());
            QVERIFY(!page->SpamBox()->isEnabled());
        }
    }

    // The manual covers what the program does today, and its links lead
    // somewhere.
    void manualCoversTodaysProgram() {
        QFile manual(CHelpManual::Url("contents").toLocalFile());
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(manual.readAll());
        // These are the anchors of the manual's sections; a section that loses its id fails here
        // by name.
        for (const char* section : {"security", "certificates", "tray", "notifications",
                                    "activity-log", "cli", "files", "wizard-2"})
            QVERIFY2(html.contains(QString("id=\"%1\"").arg(section)), section);
        // Captures the target of each link that stays within the manual. For href="#tray" that is
        // "tray", and the loop then looks for id="tray". Links to other places do not match.
        static const QRegularExpression link("href=\"#([^\"]+)\"");
        for (auto match = link.globalMatch(html); match.hasNext();) {
            const QString target = match.next().captured(1);
            QVERIFY2(html.contains("id=\"" + target + "\""), qPrintable(target));
        }
        // The pair guards the advice on ports: the text for SSL/TLS has to be there and the
        // earlier wording must be absent.
        QVERIFY(html.contains("usually 995 (SSL/TLS)"));
        QVERIFY(!html.contains("Usually 110"));
        // Every kind of log line is explained.
        for (const char* action :
             {"<code>New Mail</code>",
              "New Mail (queried) Reason:", "*Warning* Tarnwick detected Spam Mail Reason:",
              "Tarnwick deleted Spam Mail  Reason:", "**Failed to Delete Spam message**",
              "User deleted message", "**Failed to Delete message**"})
            QVERIFY2(html.contains(action), action);
        QVERIFY(html.contains("tarnwick-cli account test"));
    }

    void helpOpensTheManualAtTheSection() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        QVERIFY(frame->Commands().Action(Cmd::HelpTopics)->isEnabled());
        frame->Router().OnCommand(Cmd::HelpTopics);
        QTRY_COMPARE_WITH_TIMEOUT(Opened().size(), 1, 20000);
        QCOMPARE(Opened()[0].fragment(), QString("contents"));
        // toLocalFile() leaves out the fragment, so the address with "#contents" still gives a
        // path that can be opened.
        QFile manual(Opened()[0].toLocalFile());
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QByteArray html = manual.readAll();
        // The sections that help may be asked for from the dialogs. An id missing here would open
        // the manual at its top.
        for (const char* section :
             {"contents", "options-general", "options-messages", "options-connection",
              "options-schedule", "options-log", "wizard-1", "wizard-6", "setup-mailbox",
              "amend-mailbox", "email-list", "filters", "spam-settings"})
            QVERIFY2(html.contains(QByteArray("id=\"") + section + "\""), section);

        COptionsPages values;
        values.FromSettings(frame->Watcher().Settings());
        CVemmickOptions sheet(values, frame->Watcher().ActivityLog(), nullptr);
        sheet.show();
        sheet.Tabs()->setCurrentIndex(CVemmickOptions::Schedule);
        sheet.activateWindow();
        // The key press should meet a sheet that is really active, as for a user, so the test
        // waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QTest::keyClick(sheet.Tabs()->currentWidget(), Qt::Key_F1);
        QTRY_COMPARE_WITH_TIMEOUT(Opened().size(), 2, 20000);
        // The section follows the tab in front: Schedule was selected above, so F1 leads to
        // "options-schedule" and not to the first page's section.
        QCOMPARE(Opened()[1].fragment(), QString("options-schedule"));

        // The filter dialogs open the manual where their rules are described.
        CFilterElement rule;
        CFilterSetupDialog setup(frame->Watcher().Engine(), FilterList::Subject, "Subject", rule);
        CTestMessageDlg test(frame->Watcher().Engine());
        const std::pair<QDialog*, QString> dialogs[] = {{&setup, "filters"},
                                                        {&test, "spam-settings"}};
        for (const auto& [dialog, section] : dialogs) {
            dialog->show();
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            // The list of opened addresses keeps growing through the test, so each round compares
            // with the count it started from and looks at the last entry.
            const qsizetype before = Opened().size();
            // focusWidget() is the application's own and is null while none of its windows is
            // active, which is why the wait above comes first.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            QTRY_COMPARE_WITH_TIMEOUT(Opened().size(), before + 1, 20000);
            QCOMPARE(Opened().back().fragment(), section);
            // Hidden so that the next dialog can become the active window.
            dialog->hide();
        }
    }

    // --- New Mailbox Wizard ------------------------------------------------

    void wizardPageChecks() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        // The existing mailbox that the duplicate-name step below runs into.
        AddAccount(frame->Watcher(), "Home");
        CNewAccountPlan plan;
        plan.Fill(frame->Watcher().Settings());
        plan.SetConnections(m_dialer.Entries());
        CNewAccountWiz wizard(plan, frame->Watcher().Accounts());
        wizard.show();
        QVERIFY(wizard.WelcomeHeading()->isVisible()); // FirstRun is still 1
        // Titles count from 1, while currentId() counts from 0: "1 of 6" is id 0 and "6 of 6" is
        // id 5.
        QCOMPARE(wizard.windowTitle(), QString("New Mailbox Wizard - 1 of 6"));
        QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());

        struct Step {
            QString text;
            int pageAfter;
            QString box;
        };
        // The rows run in this order on one wizard. A name is trimmed before it is compared, so "
        // Home " is taken for "Home" and refused, while "home" passes because letter case counts.
        // The third row leaves the wizard on page id 1, where the server checks begin.
        const QList<Step> names = {
            {"   ", 0, "[None] Please enter an account name."},
            {" Home ", 0,
             "[None] The account name Home is already in use.\nPlease choose another."},
            {"home", 1, ""},
        };
        for (const Step& step : names) {
            Boxes().clear();
            Type(wizard.NameEdit(), step.text);
            wizard.next();
            QCOMPARE(wizard.currentId(), step.pageAfter);
            // value(0) gives an empty string when nothing was recorded, so the empty text in the
            // last row means that no box appeared.
            QCOMPARE(Boxes().value(0), step.box);
        }
        // The server check refuses an empty field and lets a single blank through. The blank is
        // found unchanged in the plan at the end.
        Type(wizard.ServerEdit(), "");
        wizard.next();
        QCOMPARE(wizard.currentId(), 1);
        Type(wizard.ServerEdit(), " ");
        wizard.next();
        QCOMPARE(wizard.currentId(), 2);
        QVERIFY(wizard.button(QWizard::BackButton)->isEnabled());
        Boxes().clear();
        wizard.next();
        QCOMPARE(Boxes().value(0), QString("[None] Please enter your Username"));
        Type(wizard.UserEdit(), "alice");
        // A line break inside a password is refused and the wizard stays on the page. POP3 ends a
        // command at the end of the line, so such a password could not be sent whole. The accented
        // one below is accepted.
        Type(wizard.PasswordEdit(), "line\nbreak");
        wizard.next();
        QCOMPARE(wizard.currentId(), 2);
        // The refused password is selected, ready to be typed over.
        QCOMPARE(wizard.PasswordEdit()->selectedText(), wizard.PasswordEdit()->text());
        QVERIFY(!wizard.UserEdit()->hasSelectedText());
        QVERIFY(wizard.PasswordEdit()->echoMode() == QLineEdit::Password);
        Type(wizard.PasswordEdit(), "pässwörd");
        wizard.next();
        QCOMPARE(wizard.currentId(), 3);

        // Direct hides the list; back on page 4 dial-up shows the same entry.
        QVERIFY(wizard.DirectRadio()->isChecked());
        QVERIFY(!wizard.ConnectionList()->isVisible());
        wizard.DialUpRadio()->click();
        QVERIFY(wizard.ConnectionList()->isVisible());
        wizard.ConnectionList()->setCurrentIndex(1);
        // Setting the index from code does not send activated(), which Qt keeps for a choice by
        // the user, so the test sends it. The plan takes the name from that signal.
        emit wizard.ConnectionList()->activated(1);
        QCOMPARE(plan.m_strConnection, std::string("Office VPN"));
        // Choosing Direct hides the list but must not forget the entry. Going on to the next page,
        // back again and to dial-up has to show "Office VPN" once more.
        wizard.DirectRadio()->click();
        QVERIFY(!wizard.ConnectionList()->isVisible());
        wizard.next();
        QCOMPARE(wizard.currentId(), 4);
        wizard.back();
        wizard.DialUpRadio()->click();
        QVERIFY(wizard.ConnectionList()->isVisible());
        QCOMPARE(wizard.ConnectionList()->currentText(), QString("Office VPN"));
        wizard.DirectRadio()->click();
        wizard.next();

        // Page 5: 2000 minutes stays here with the range message.
        wizard.AutoCheckBox()->setChecked(true);
        QVERIFY(wizard.IntervalSpin()->isVisible());
        wizard.IntervalSpin()->SetText("2000");
        Boxes().clear();
        wizard.next();
        QCOMPARE(wizard.currentId(), 4);
        QCOMPARE(Boxes().value(0), QString("[None] Please enter an integer between 1 and 1500."));
        // The wizard's limit is 1500 minutes. With 30 the same Next goes through, and the plan
        // holds that text afterwards.
        wizard.IntervalSpin()->SetText("30");
        wizard.next();
        QCOMPARE(wizard.currentId(), 5);
        QCOMPARE(wizard.windowTitle(), QString("New Mailbox Wizard - 6 of 6"));
        QVERIFY(wizard.button(QWizard::FinishButton)->isVisible());
        QVERIFY(!wizard.button(QWizard::NextButton)->isVisible());
        QCOMPARE(plan.m_strServer, std::string(" "));
        QCOMPARE(plan.m_strInterval, std::string("30"));
        // The plan has been filled page by page, but the count is still the one mailbox from the
        // start of the test.
        QCOMPARE(frame->Watcher().AccountCount(), 1); // nothing made before Finish
    }

    void wizardFinishThroughTheCommand() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->Watcher().Settings().UseDun = 1;
        // Written in lower case to show that the stored name finds "Wired" in the list without
        // regard to case. It is stored afterwards in the list's spelling, and even though Direct
        // is chosen.
        frame->Watcher().Settings().DialUpService = "wired";
        bool modalWhileOpen = false;
        WhenOpen<CNewAccountWiz>([&](CNewAccountWiz* wizard) {
            // Two things in one flag: the state is marked as modal, and the Options command is
            // disabled, so a second settings dialog cannot be opened over the wizard.
            modalWhileOpen = frame->Watcher().State().m_bModalSettings &&
                             !frame->Commands().Action(Cmd::Options)->isEnabled();
            Type(wizard->NameEdit(), "Home");
            wizard->next();
            Type(wizard->ServerEdit(), "pop.example.com");
            wizard->next();
            Type(wizard->UserEdit(), "alice");
            Type(wizard->PasswordEdit(), "secret");
            wizard->FilterBox()->setChecked(false);
            wizard->next();
            QCOMPARE(wizard->ConnectionList()->currentText(), QString("Wired"));
            wizard->DirectRadio()->click();
            // From the connection page, id 3, two steps lead past the schedule to the last page,
            // id 5, where accept() acts as Finish.
            wizard->next();
            wizard->next();
            // What Finish stores is tested here; its login try against a
            // real server in MailboxTryTest and in the first start below.
            wizard->SetCertificateTrust(nullptr);
            wizard->accept();
        });
        QVERIFY(frame->SettingsCommands().RunNewMailboxWizard());
        QVERIFY(modalWhileOpen);
        QCOMPARE(frame->Watcher().AccountCount(), 1);
        const CPopAccounts& account = *frame->Watcher().AccountAt(0);
        QCOMPARE(account.GetAccountName(), std::string("Home"));
        QCOMPARE(account.GetPassword(), std::string("secret"));
        // The result of unticking FilterBox in the wizard. The default would have passed unnoticed
        // if the box had been left alone.
        QCOMPARE(account.m_bAlwaysFilter, 0);
        CSettings& settings = frame->Watcher().Settings();
        QCOMPARE(settings.UseDun, 0);
        QCOMPARE(settings.DialUpService, std::string("Wired"));
        QCOMPARE(settings.FirstRun, 0);
        QCOMPARE(profile.GetInt("Settings", "FirstRun", 1), 0);
        QVERIFY(!frame->Watcher().State().m_bModalSettings);
        QVERIFY(frame->Workspace()->MailboxTree()->topLevelItem(0)->childCount() == 1);
        // The data file holds the new mailbox.
        QVERIFY(QFile::exists(QString::fromStdString(frame->Watcher().DataFile())));
    }

    void wizardWithoutNmcliOffersNoDialUp() {
        // The real dialer on a machine without NetworkManager: nmcli is on
        // no folder of the search path.
        const QByteArray path = qgetenv("PATH");
        // A folder that holds no programs becomes the whole search path. The real dialer then
        // looks for nmcli and finds none, whatever is installed on the machine.
        const QString empty = QDir::tempPath() + "/tarnwick-no-nmcli";
        QDir().mkpath(empty);
        qputenv("PATH", empty.toUtf8());
        CNmcliDialer dialer;
        QVERIFY(!dialer.Available());
        CMemoryProfileStore profile;
        // The profile asks for dial-up, which cannot work here. The wizard has to start on Direct
        // by itself, and Finish has to store 0 over this 1.
        profile.WriteInt("Dun", "UseDun", 1);
        auto frame = MakeFrame(profile, dialer, m_clock);
        QVERIFY(frame->Create());
        // These start with the values that fail, so a wizard that does not open or stops early
        // cannot pass for a good one.
        bool dialUpEnabled = true;
        bool noteShown = false;
        bool directChosen = false;
        bool dialUpAfterClick = true;
        WhenOpen<CNewAccountWiz>([&](CNewAccountWiz* wizard) {
            Type(wizard->NameEdit(), "Home");
            wizard->next();
            Type(wizard->ServerEdit(), "pop.example.com");
            wizard->next();
            Type(wizard->UserEdit(), "alice");
            Type(wizard->PasswordEdit(), "secret");
            wizard->next();
            // Should the wizard not have reached the connection page, id 3, the flag is true and
            // the test fails, in place of judging a button on a page that is not shown.
            dialUpEnabled = wizard->currentId() != 3 || wizard->DialUpRadio()->isEnabled();
            auto* note = wizard->findChild<QLabel*>("dialUpMissing");
            noteShown = note && note->isVisible() && note->text().contains("nmcli");
            directChosen = wizard->DirectRadio()->isChecked();
            // A click on the dial-up choice does nothing.
            QTest::mouseClick(wizard->DialUpRadio(), Qt::LeftButton);
            dialUpAfterClick =
                wizard->DialUpRadio()->isChecked() || wizard->ConnectionList()->isVisible();
            wizard->next();
            wizard->next();
            // What Finish stores is what counts here, not its login try.
            wizard->SetCertificateTrust(nullptr);
            wizard->accept();
        });
        const bool made = frame->SettingsCommands().RunNewMailboxWizard();
        // The search path belongs to the whole process. It is put back before the checks that
        // follow, since a failing QVERIFY leaves the function at once.
        qputenv("PATH", path);
        QVERIFY(made);
        QVERIFY(!dialUpEnabled);
        QVERIFY(noteShown);
        QVERIFY(directChosen);
        QVERIFY(!dialUpAfterClick);
        QCOMPARE(frame->Watcher().Settings().UseDun, 0);
        QCOMPARE(profile.GetInt("Dun", "UseDun", -1), 0);
    }

    // A provider's server name typed on the server page chooses OAuth2 with
    // that provider: no password is asked for, the last page says that
    // Finish opens the browser, and Finish runs the sign-in (here it says
    // that this provider has no client id) with the method in the profile.
    void wizardChoosesOAuth2ForAProvidersServer() {
        CMemoryProfileStore profile;
        DescribeProvider(profile);
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CMailboxSignIn shown;
        // Each flag starts with the value that fails, so the checks depend on the lambda having
        // run.
        bool passwordShown = true, browserNote = false, tried = true;
        WhenOpen<CNewAccountWiz>([&](CNewAccountWiz* wizard) {
            QTest::keyClicks(wizard->NameEdit(), "Work");
            QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            // Spelled in another case than in DescribeProvider, to show that the server is
            // recognised without regard to case.
            QTest::keyClicks(wizard->ServerEdit(), "POP.Test.Example");
            QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            shown = wizard->SignIn()->Value();
            passwordShown = wizard->PasswordEdit()->isVisible();
            QTest::keyClicks(wizard->UserEdit(), "me@test.example");
            // Three clicks lead from the sign-in page, id 2, to the last page, id 5. The empty
            // password must not stop the first of them.
            for (int i = 0; i < 3; ++i)
                QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            browserNote = wizard->currentId() == 5 && wizard->FinishNote()->isVisible() &&
                          wizard->FinishNote()->text().startsWith(
                              "When you click Finish, Tarnwick opens your browser to sign in "
                              "to test;");
            // Cleared so that a box found right after Finish can only come from a login try. The
            // message about the client id comes later, when the wizard has closed and
            // RunNewMailboxWizard() goes on to the sign-in.
            Boxes().clear();
            QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
            // No login was tried (there is no token before the sign-in).
            tried = !Boxes().isEmpty();
        });
        QVERIFY(frame->SettingsCommands().RunNewMailboxWizard());
        QCOMPARE(shown.m_method, CMailboxSignIn::Method::OAuth2);
        QCOMPARE(shown.m_strProvider, std::string("test"));
        QVERIFY(!passwordShown);
        QVERIFY(browserNote);
        QVERIFY(!tried);
        const CMailboxSignIn stored = CMailboxSignIn::Load(profile, "Work");
        QCOMPARE(stored.m_method, CMailboxSignIn::Method::OAuth2);
        QCOMPARE(stored.m_strProvider, std::string("test"));
        // No password was asked for, so none may be stored with the mailbox.
        QCOMPARE(frame->Watcher().AccountAt(0)->GetPassword(), std::string());
        // The sign-in of Mailboxes > Sign In... ran after Finish.
        QCOMPARE(Boxes().size(), 1);
        QVERIFY2(Boxes()[0].contains("no OAuth2 client id for test"), qPrintable(Boxes()[0]));
    }

    // A token command chosen with the keyboard: the password row goes, an
    // empty command is refused with the cursor in its field, Finish tries
    // the command and shows its failure (failure art, no success words),
    // and Finish anyway stores the command with the mailbox.
    // The keyboard walk of the sign-in rows: Tab goes down the rows as they
    // are shown for each method, in the wizard and in Amend Mailbox, and no
    // two shown labels or buttons share an underlined letter.
    void signInRowsTakeTabAndAltKeysInTheOrderShown_data() {
        // Qt Test calls this first and then runs the test below once for each row. The column is
        // an int, which needs no registration as a meta type, and is cast back where it is used.
        QTest::addColumn<int>("method");
        QTest::newRow("password") << int(CMailboxSignIn::Method::Password);
        QTest::newRow("AUTH PLAIN") << int(CMailboxSignIn::Method::Plain);
        QTest::newRow("OAuth2") << int(CMailboxSignIn::Method::OAuth2);
        QTest::newRow("token command") << int(CMailboxSignIn::Method::TokenCommand);
    }
    void signInRowsTakeTabAndAltKeysInTheOrderShown() {
        QFETCH(int, method);
        // Gives the rows expected to be on show for the method, in Tab order: the method box, then
        // what belongs to it. Password and AUTH PLAIN share the default branch, as both use the
        // password field. The wizard and Amend Mailbox use the same fields, so one lambda serves
        // both.
        const auto rows = [method](CSignInFields* signIn, QLineEdit* password) {
            QList<QWidget*> shown{signIn->MethodBox()};
            switch (static_cast<CMailboxSignIn::Method>(method)) {
            case CMailboxSignIn::Method::OAuth2:
                shown << signIn->ProviderBox() << signIn->ClientIdEdit();
                break;
            case CMailboxSignIn::Method::TokenCommand:
                shown << signIn->TokenCommandEdit();
                break;
            default:
                shown << password;
            }
            return shown;
        };

        CAccountList accounts;
        CAmendMailbox values = HomeMailbox();
        values.m_strPort = "995";
        values.m_strTimeout = "30";
        CAmendMailboxDlg amend(values, accounts);
        amend.SignIn()->SetValue(SignInWith(method));
        amend.show();
        amend.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&amend));
        QList<QWidget*> expected = rows(amend.SignIn(), amend.PasswordEdit());
        // The field after the sign-in rows is part of the walk too, which shows that Tab leaves
        // the rows and does not stop in a hidden one. For OAuth2 that makes four steps: method,
        // provider, client id, port.
        expected << amend.PortEdit();
        QCOMPARE(TabWalk(amend.UserEdit(), expected.size()), expected);
        // Joined into one string so that a failure prints the clashing texts. An empty string
        // means that no letter is used twice.
        QCOMPARE(RepeatedMnemonics(&amend).join(" | "), QString());

        CNewAccountPlan plan;
        CNewAccountWiz wizard(plan, accounts);
        wizard.show();
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        WizardToSignIn(wizard, "Home", "pop.example.com");
        // Set after the wizard has reached the sign-in page, because a server name entered on the
        // way can choose a method itself.
        wizard.SignIn()->SetValue(SignInWith(method));
        expected = rows(wizard.SignIn(), wizard.PasswordEdit());
        // In the wizard the filter box follows the sign-in rows, where Amend Mailbox has the port.
        expected << wizard.FilterBox();
        QCOMPARE(TabWalk(wizard.UserEdit(), expected.size()), expected);
        QCOMPARE(RepeatedMnemonics(&wizard).join(" | "), QString());
    }

    // Escape in a sign-in field: the wizard asks before it closes (No keeps
    // it open where it was), Amend Mailbox closes as Cancel does.
    void escapeFromTheSignInFields() {
        using M = CMailboxSignIn::Method;
        // The two methods with text fields of their own in the sign-in rows; the field that gets
        // Escape differs between them.
        for (const M method : {M::OAuth2, M::TokenCommand}) {
            CAccountList accounts;
            CNewAccountPlan plan;
            CNewAccountWiz wizard(plan, accounts);
            wizard.show();
            WizardToSignIn(wizard, "Home", "pop.example.com");
            wizard.SignIn()->SetValue(SignInWith(int(method)));
            QLineEdit* field = method == M::OAuth2 ? wizard.SignIn()->ClientIdEdit()
                                                   : wizard.SignIn()->TokenCommandEdit();
            field->setFocus();
            Boxes().clear();
            // No to the first question must leave the wizard on the same page, id 2. The second
            // Escape asks again and is answered with Yes.
            CMessageBox::Answer(false);
            QTest::keyClick(field, Qt::Key_Escape);
            QCOMPARE(Boxes(),
                     QStringList{QString("[Question] ") + CNewAccountWiz::kCancelQuestion});
            QVERIFY(wizard.isVisible());
            QCOMPARE(wizard.currentId(), 2);
            CMessageBox::Answer(true);
            QTest::keyClick(field, Qt::Key_Escape);
            QVERIFY(!wizard.isVisible());
            QCOMPARE(wizard.result(), int(QDialog::Rejected));

            CAmendMailbox values = HomeMailbox();
            values.m_strPort = "995";
            values.m_strTimeout = "30";
            CAmendMailboxDlg amend(values, accounts);
            amend.SignIn()->SetValue(SignInWith(int(method)));
            amend.show();
            QLineEdit* amended = method == M::OAuth2 ? amend.SignIn()->ClientIdEdit()
                                                     : amend.SignIn()->TokenCommandEdit();
            amended->setFocus();
            // Typing first shows that Amend Mailbox closes on Escape even with a changed field,
            // and that the result is a rejection, so nothing is to be stored.
            QTest::keyClicks(amended, "typed");
            QTest::keyClick(amended, Qt::Key_Escape);
            QVERIFY(!amend.isVisible());
            QCOMPARE(amend.result(), int(QDialog::Rejected));
        }
    }

    // A client id that is no client id (a whole page pasted) is refused
    // with its limit, and the cursor goes to the client id with its text
    // selected, ready to be pasted over: in the wizard (Enter takes Next)
    // and in Amend Mailbox (Enter takes OK).
    void aRefusedClientIdGetsTheCursor() {
        // 300 characters, against a limit of 256.
        const QString pasted = QString(300, 'c');
        const QString refusal = "[None] The client id must be at most 256 characters long.";
        CAccountList accounts;
        CNewAccountPlan plan;
        CNewAccountWiz wizard(plan, accounts);
        wizard.show();
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        WizardToSignIn(wizard, "Gmail", "pop.gmail.com");
        // Confirms that the server name chose OAuth2, so that the client id field is on show and
        // is the one being judged.
        QCOMPARE(wizard.SignIn()->Value().m_method, CMailboxSignIn::Method::OAuth2);
        QTest::keyClicks(wizard.UserEdit(), "me@gmail.com");
        wizard.SignIn()->ClientIdEdit()->setText(pasted);
        Boxes().clear();
        // The key goes to the user name field, not to the client id. The cursor found in the
        // client id afterwards was therefore put there by the refusal.
        QTest::keyClick(wizard.UserEdit(), Qt::Key_Return);
        QCOMPARE(wizard.currentId(), 2);
        QCOMPARE(Boxes(), QStringList{refusal});
        QCOMPARE(wizard.focusWidget(), wizard.SignIn()->ClientIdEdit());
        QCOMPARE(wizard.SignIn()->ClientIdEdit()->selectedText(), pasted);

        CAmendMailbox values;
        values.m_strAccountName = "Gmail";
        values.m_strServer = "pop.gmail.com";
        values.m_strUserName = "me@gmail.com";
        values.m_strPort = "995";
        values.m_strTimeout = "30";
        CAmendMailboxDlg amend(values, accounts);
        amend.SignIn()->SetValue(SignInWith(int(CMailboxSignIn::Method::OAuth2)));
        // Set before the dialog is shown, so the pasted text is already in place when the first
        // key arrives.
        amend.SignIn()->ClientIdEdit()->setText(pasted);
        amend.show();
        amend.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&amend));
        Boxes().clear();
        QTest::keyClick(amend.UserEdit(), Qt::Key_Return);
        QVERIFY(amend.isVisible());
        // Both dialogs refuse with the same words and differ in the icon: none in the wizard,
        // information in Amend Mailbox. The copy is needed because replace() changes the string it
        // is called on and `refusal` is const.
        QCOMPARE(Boxes(), QStringList{QString(refusal).replace("[None]", "[Information]")});
        QCOMPARE(amend.focusWidget(), amend.SignIn()->ClientIdEdit());
        QCOMPARE(amend.SignIn()->ClientIdEdit()->selectedText(), pasted);
    }

    void wizardStoresATokenCommand() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        bool passwordShown = true, refusedToCommand = false, failureShown = false;
        QString failure;
        WhenOpen<CNewAccountWiz>([&](CNewAccountWiz* wizard) {
            QTest::keyClicks(wizard->NameEdit(), "Helper");
            QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            QTest::keyClicks(wizard->ServerEdit(), "127.0.0.1:1");
            QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            QTest::keyClicks(wizard->UserEdit(), "me");
            QComboBox* method = wizard->SignIn()->MethodBox();
            method->setFocus();
            // The box starts on the password method, and each Down goes one further: AUTH PLAIN,
            // OAuth2, token command. A new method in between would change the count here and in
            // the amend tests.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(method, Qt::Key_Down);
            passwordShown = wizard->PasswordEdit()->isVisible();
            Boxes().clear();
            QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            refusedToCommand = wizard->currentId() == 2 && Boxes().size() == 1 &&
                               Boxes()[0].contains("Please enter the token command") &&
                               wizard->focusWidget() == wizard->SignIn()->TokenCommandEdit();
            // The command writes "no helper" to its error output and ends with status 5. Both must
            // reach the user, as the text compared below shows.
            QTest::keyClicks(wizard->SignIn()->TokenCommandEdit(),
                             "sh -c 'echo no helper >&2; exit 5'");
            for (int i = 0; i < 3; ++i)
                QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton);
            // The first Finish tries the login and stays open on failure, with the button renamed
            // to "Finish &anyway". The second click, at the end of this lambda, accepts the
            // mailbox without success.
            QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
            failure = wizard->TryResult()->text();
            // Collects what the failed page must show and what it must not. Page() counts from 1
            // like the titles, so 6 is the last page. The pictures are compared as images because
            // QPixmap has no equality operator; the page's own one must differ from the wizard's
            // common one.
            failureShown = wizard->isVisible() && wizard->TryResult()->isVisible() &&
                           !wizard->CompletedText()->isVisible() &&
                           !wizard->FinishNote()->isVisible() &&
                           wizard->Page(6)->pixmap(QWizard::WatermarkPixmap).toImage() !=
                               wizard->pixmap(QWizard::WatermarkPixmap).toImage() &&
                           wizard->button(QWizard::FinishButton)->text() == "Finish &anyway";
            QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
        });
        QVERIFY(frame->SettingsCommands().RunNewMailboxWizard());
        QVERIFY(!passwordShown);
        QVERIFY(refusedToCommand);
        QVERIFY2(failureShown, qPrintable(failure));
        QVERIFY2(failure.startsWith("Tarnwick could not log in to 127.0.0.1 (port 1, SSL/TLS): "
                                    "The token command failed with exit status 5: no helper"),
                 qPrintable(failure));
        const CMailboxSignIn stored = CMailboxSignIn::Load(profile, "Helper");
        QCOMPARE(stored.m_method, CMailboxSignIn::Method::TokenCommand);
        QCOMPARE(stored.m_strTokenCommand, std::string("sh -c 'echo no helper >&2; exit 5'"));
    }

    void wizardCancelOnFirstRunClearsFirstRun() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        QCOMPARE(frame->Watcher().Settings().FirstRun, 1);
        bool stayedAfterNo = false;
        WhenOpen<CNewAccountWiz>([&](CNewAccountWiz* wizard) {
            // With No prepared, reject() returns with the wizard still open, so its state can be
            // read before the second reject() closes it.
            CMessageBox::Answer(false);
            wizard->reject();
            stayedAfterNo = wizard->isVisible();
            CMessageBox::Answer(true);
            wizard->reject();
        });
        QVERIFY(!frame->SettingsCommands().RunNewMailboxWizard());
        QVERIFY(stayedAfterNo);
        // One question for each attempt to close.
        QCOMPARE(Boxes().count(QString("[Question] ") + CNewAccountWiz::kCancelQuestion), 2);
        QCOMPARE(frame->Watcher().AccountCount(), 0);
        // Cancelling counts as having had the first run, in the settings and in the saved profile,
        // although no mailbox was made.
        QCOMPARE(frame->Watcher().Settings().FirstRun, 0);
        QCOMPARE(profile.GetInt("Settings", "FirstRun", 1), 0);
    }

    // --- Setup Mailbox and Amend Mailbox -----------------------------------

    void setupNewCancelCopyDelete() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CMailWatcher& watcher = frame->Watcher();
        AddAccount(watcher, "Home");
        CSetupMailboxDlg dialog(watcher);
        // Replaces the Amend Mailbox dialog with one that is cancelled at once. New must then take
        // its fresh mailbox out again, so the count stays at 1.
        dialog.SetAmend([](int) { return false; });
        dialog.NewButton()->click();
        QCOMPARE(watcher.AccountCount(), 1);
        QCOMPARE(dialog.List()->count(), 1);

        // The copy becomes the selected row, so the first row is chosen again before the second
        // Copy. Names of copies are not made unique: both are "Home1".
        dialog.CopyButton()->click();
        dialog.List()->setCurrentRow(0);
        dialog.CopyButton()->click();
        QCOMPARE(dialog.List()->count(), 3);
        QCOMPARE(dialog.List()->item(1)->text(), QString("Home1"));
        QCOMPARE(dialog.List()->item(2)->text(), QString("Home1"));
        QCOMPARE(dialog.List()->currentRow(), 2);
        // The second copy is selected in the last row, so it can move up but not down.
        QVERIFY(!dialog.DownButton()->isEnabled());
        QVERIFY(dialog.UpButton()->isEnabled());

        // The flag is set by hand, without the dialog hearing of it, so Delete is still enabled
        // and the click goes through. The refusal then comes from the handler, and the buttons are
        // disabled after it.
        watcher.State().m_bChecking = true;
        dialog.DeleteButton()->click();
        QCOMPARE(watcher.AccountCount(), 3);
        QCOMPARE(Boxes().value(0), QString("[Warning] ") + CMailboxSetup::kDeleteWhileChecking);
        // While a check runs nothing can change the list.
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(dialog.NewButton()),
                                        static_cast<QAbstractButton*>(dialog.DeleteButton())})
            QVERIFY(!button->isEnabled());
        watcher.State().m_bChecking = false;
        // click() does nothing on a disabled button, so a row is chosen first to have the buttons
        // brought up to date now that no check runs.
        dialog.List()->setCurrentRow(1);
        for (int i = 0; i < 3; ++i) {
            CMessageBox::Answer(true);
            dialog.DeleteButton()->click();
        }
        // With an empty list, New is the one button left to use; the others need a row to act on.
        QCOMPARE(watcher.AccountCount(), 0);
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(dialog.ModifyButton()),
                                        static_cast<QAbstractButton*>(dialog.CopyButton()),
                                        static_cast<QAbstractButton*>(dialog.DeleteButton()),
                                        static_cast<QAbstractButton*>(dialog.UpButton()),
                                        static_cast<QAbstractButton*>(dialog.DownButton())})
            QVERIFY(!button->isEnabled());
        QVERIFY(dialog.NewButton()->isEnabled());
    }

    // Delete takes the mailbox with its password and records: it asks first,
    // naming the mailbox, and Enter on the question answers No.
    void setupDeleteAsksNamingTheMailbox() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CMailWatcher& watcher = frame->Watcher();
        AddAccount(watcher, "Home");
        // An ampersand in the name must appear in the question as it stands and not be taken for
        // an access key or doubled.
        AddAccount(watcher, "Work & Lists");
        CSetupMailboxDlg dialog(watcher);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.List()->setCurrentRow(1);
        const QString question =
            "[Question] " + QString::fromStdString(CMailboxSetup::DeleteQuestion("Work & Lists"));
        // No answer was prepared, and the recorded question then counts as answered with No: the
        // mailbox stays.
        QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
        QCOMPARE(Boxes(), QStringList{question});
        QCOMPARE(watcher.AccountCount(), 2);
        QVERIFY(question.contains("\"Work & Lists\"? Its stored password"));
        CMessageBox::Answer(true);
        QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
        QCOMPARE(watcher.AccountCount(), 1);
        QCOMPARE(watcher.AccountAt(0)->GetAccountName(), std::string("Home"));

        // The real question box: a stray Enter keeps the mailbox.
        QStringList* recorded = CMessageBox::Recorded();
        // With recording off, a real message box opens, so its default button can be tested.
        // Boxes() must not be used until the list is back.
        CMessageBox::Record(nullptr);
        bool asked = false;
        WhenOpen<QMessageBox>([&](QMessageBox* box) {
            asked = true;
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
        // Put back before the checks, since a failing one would leave the function and later tests
        // would find no list.
        CMessageBox::Record(recorded);
        QVERIFY(asked);
        QCOMPARE(watcher.AccountCount(), 1);
    }

    // A check holds its mailboxes by index and lets events through at its
    // checkpoints: the dialogs wait until it has finished (no modal loop
    // inside its pump), and the status bar says why.
    void dialogsWaitForARunningCheck() {
        CDovecotServer server;
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        QVERIFY(server.AddUser("alice", "secret"));
        QVERIFY(server.Deliver("alice", "From: a@example.org\r\nTo: alice@example.org\r\n"
                                        "Subject: first\r\n\r\nbody\r\n"));
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "alice", server.Port(), "alice", "secret");
        QAction* setup = frame->Commands().Action(Cmd::SetupMailbox);
        QVERIFY(setup->isEnabled());
        QCOMPARE(frame->ReadyPane(), QString(CMainFrame::kReadyText));
        // New Filter is enabled while a filter list is shown. Without this step, finding it
        // disabled during the check would say nothing.
        frame->ShowFilterList("Subject");
        QVERIFY(frame->Commands().Action(Cmd::NewFilter)->isEnabled());

        bool opened = false;
        QStringList enabled;
        QString tip, pane;
        // Closes any modal dialog that opens, as long as this test runs.
        QTimer watchdog;
        // Serves two ends: it notes that a dialog opened, and it closes it, so that a dialog
        // opened by mistake fails the test and does not block it for good.
        watchdog.setInterval(5);
        // The lambda uses locals by reference. They are declared before the timer and so outlive
        // it.
        connect(&watchdog, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        watchdog.start();
        // Runs at the check's first pump, while the check is on the stack.
        QTimer::singleShot(0, frame.get(), [&] {
            // Collects the commands that are still enabled; the list must end up empty, and a
            // failure prints their ids.
            for (int id : {Cmd::SetupMailbox, Cmd::Options, Cmd::NewMailboxWizard,
                           Cmd::CustomizeDialog, Cmd::About, Cmd::NewFilter, Cmd::TestMessage})
                if (frame->Commands().Action(id)->isEnabled())
                    enabled << QString::number(id);
            tip = setup->statusTip();
            pane = frame->ReadyPane();
            // Sent past the disabled menu entries, straight to the router, which has to turn them
            // down as well.
            frame->Router().OnCommand(Cmd::SetupMailbox);
            frame->Router().OnCommand(Cmd::Options);
            // The filter list's own keys: Insert adds, Enter modifies.
            QTest::keyClick(frame->FilterView(), Qt::Key_Insert);
        });
        // Returns when the check is over. The single shot queued above fires from within it, at
        // the first moment it lets events through, while the watchdog goes on ticking.
        frame->Router().OnCommand(Cmd::CheckAll);
        QVERIFY(!opened);
        QCOMPARE(enabled, QStringList{});
        QCOMPARE(tip, QString("Setup & amend account information") + CMainFrame::kWaitsForCheckTip);
        QCOMPARE(pane, QString(CMainFrame::kCheckRunningText));
        // The message has arrived, so the check went on to its end in spite of the commands sent
        // into it.
        QCOMPARE(frame->Watcher().AccountAt(0)->MessageCount(), 1);
        // The check has finished: everything is back.
        QVERIFY(setup->isEnabled());
        QCOMPARE(setup->statusTip(), QString("Setup & amend account information"));
        QCOMPARE(frame->ReadyPane(), QString(CMainFrame::kReadyText));
        // Some ten ticks of the watchdog, to catch a dialog that was merely put off during the
        // check and opens afterwards.
        QTest::qWait(50);
        QVERIFY(!opened);
    }

    // While Setup Mailbox is open no check starts, from the timers, the menus
    // or the tray; New followed by Cancel leaves the list as it was.
    void noCheckStartsWhileSetupMailboxIsOpen() {
        CDovecotServer server;
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        QVERIFY(server.AddUser("alice", "secret"));
        QVERIFY(server.Deliver("alice", "From: a@example.org\r\nTo: alice@example.org\r\n"
                                        "Subject: first\r\n\r\nbody\r\n"));
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "alice", server.Port(), "alice", "secret");
        CMailWatcher& watcher = frame->Watcher();
        // These start with the values that fail. For `trayCheck` this also covers a tray menu in
        // which the entry is not found.
        bool checkAll = true, account = true, modal = false, trayCheck = true;
        QStringList names;
        WhenOpen<CSetupMailboxDlg>([&](CSetupMailboxDlg* dialog) {
            checkAll = frame->Commands().Action(Cmd::CheckAll)->isEnabled();
            account = frame->Router().QueryCommand(Cmd::FirstAccount).bEnabled;
            modal = watcher.State().m_bModalSettings;
            // Brings the tray menu up to date before its entries are read, as opening it would.
            frame->Tray().PrepareMenu();
            // A std::function because the lambda calls itself to go down into submenus. Entries
            // are recognised by the command id in their data, not by their text.
            std::function<void(QMenu*)> find = [&](QMenu* menu) {
                for (QAction* item : menu->actions()) {
                    if (item->menu())
                        find(item->menu());
                    else if (!item->isSeparator() && item->data().toInt() == Cmd::CheckAll)
                        trayCheck = item->isEnabled();
                }
            };
            find(frame->Tray().Menu());
            // Both commands are sent straight to the router, past the disabled entries. The
            // mailbox still having 0 messages after the dialog shows that neither of them started
            // a check.
            frame->Router().OnCommand(Cmd::CheckAll);
            frame->Router().OnCommand(Cmd::FirstAccount);
            dialog->SetAmend([](int) { return false; });
            QTest::mouseClick(dialog->NewButton(), Qt::LeftButton);
            for (int row = 0; row < dialog->List()->count(); ++row)
                names << dialog->List()->item(row)->text();
            dialog->close();
        });
        frame->Router().OnCommand(Cmd::SetupMailbox);
        QVERIFY(!checkAll);
        QVERIFY(!account);
        QVERIFY(!trayCheck);
        QVERIFY(modal);
        QCOMPARE(names, QStringList{"alice"});
        QCOMPARE(watcher.AccountCount(), 1);
        // The message waits on the server the whole time. The check at the end fetches it, which
        // shows that the 0 here comes from the open dialog and not from a server that cannot be
        // reached.
        QCOMPARE(watcher.AccountAt(0)->MessageCount(), 0);
        QVERIFY(!watcher.State().m_bModalSettings);
        QVERIFY(frame->Commands().Action(Cmd::CheckAll)->isEnabled());
        frame->Router().OnCommand(Cmd::CheckAll);
        QCOMPARE(watcher.AccountAt(0)->MessageCount(), 1);
    }

    void setupMoveDownChangesTheCheckOrderWhenClosed() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(frame->Watcher(), "Home");
        AddAccount(frame->Watcher(), "Work");
        WhenOpen<CSetupMailboxDlg>([](CSetupMailboxDlg* dialog) {
            QCOMPARE(dialog->List()->currentRow(), 0);
            dialog->DownButton()->click();
            QCOMPARE(dialog->List()->currentRow(), 1);
            dialog->close(); // closing counts as OK
        });
        frame->Router().OnCommand(Cmd::SetupMailbox);
        QCOMPARE(frame->Watcher().AccountAt(0)->GetAccountName(), std::string("Work"));
        // The tree may put a count after the name, as in "Alice (2)", so just the first four
        // characters are compared.
        QCOMPARE(frame->Workspace()->MailboxTree()->topLevelItem(0)->child(0)->text(0).left(4),
                 QString("Work"));
        // Saved: a second program reading the data file sees the new order.
        CAccountList reread;
        // Loading needs a host to report to; this one takes the reports, and the test does not
        // look at them.
        CRecordingHost sink;
        reread.LoadMailData(frame->Watcher().DataFile(), sink);
        QCOMPARE(reread.AccountAt(0)->GetAccountName(), std::string("Work"));
    }

    void amendChecksAndStores() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CMailWatcher& watcher = frame->Watcher();
        AddAccount(watcher, "Home");
        // The second "Home" is wanted: it shows that a mailbox may keep a name that another one
        // has as well, while changing to the name of a third one is refused.
        AddAccount(watcher, "Home");
        AddAccount(watcher, "Work");
        QStringList seen;
        WhenOpen<CAmendMailboxDlg>([&](CAmendMailboxDlg* dialog) {
            QCOMPARE(dialog->TimeoutEdit()->text(), QString("30"));
            QVERIFY(dialog->PasswordEdit()->echoMode() == QLineEdit::Password);
            QCOMPARE(dialog->PasswordEdit()->text(), QString("pw"));
            // The values just outside the range of 1 to 600 seconds.
            for (const char* timeout : {"0", "601"}) {
                Boxes().clear();
                dialog->TimeoutEdit()->setText(timeout);
                dialog->accept();
                seen << Boxes().value(0);
                // The refused value is selected, ready to be typed over.
                QCOMPARE(dialog->TimeoutEdit()->selectedText(), QString(timeout));
            }
            // The upper limit itself, which is accepted. It also gets the timeout out of the way,
            // so that the refusals below concern the name.
            dialog->TimeoutEdit()->setText("600");
            Boxes().clear();
            dialog->NameEdit()->setText("Work");
            dialog->accept();
            seen << Boxes().value(0);
            Boxes().clear();
            dialog->NameEdit()->setText("  ");
            dialog->accept();
            seen << Boxes().value(0);
            // Its own name passes, although account 1 has it too.
            dialog->NameEdit()->setText(" Home ");
            // The blanks around server and name are gone in the stored account. The refused
            // attempts before have left the dialog open with their text, so each field is set
            // anew.
            dialog->ServerEdit()->setText(" pop.other.example ");
            dialog->PortEdit()->setText("1110");
            dialog->accept();
        });
        QVERIFY(CAmendMailboxDlg::AmendAccount(watcher, 0, frame.get()));
        QCOMPARE(seen, (QStringList{"[Information] Please enter an integer between 1 and 600.",
                                    "[Information] Please enter an integer between 1 and 600.",
                                    "[Information] Account name already in use, please amend",
                                    "[Information] Account name missing"}));
        const CPopAccounts& account = *watcher.AccountAt(0);
        QCOMPARE(account.GetAccountName(), std::string("Home"));
        QCOMPARE(account.GetServer(), std::string("pop.other.example"));
        // The dialog works in seconds and the account in milliseconds: 600 becomes 600000.
        QCOMPARE(account.m_dwTimeout, 600000u);
        QCOMPARE(account.m_nPort, 1110);

        // Cancel stores nothing.
        WhenOpen<CAmendMailboxDlg>([](CAmendMailboxDlg* dialog) {
            dialog->NameEdit()->setText("Changed");
            dialog->reject();
        });
        QVERIFY(!CAmendMailboxDlg::AmendAccount(watcher, 2, frame.get()));
        QCOMPARE(watcher.AccountAt(2)->GetAccountName(), std::string("Work"));
    }

    // Amend Mailbox changes the sign-in: OAuth2 chosen with the keyboard and
    // OK clicked stores it and says to sign in; a provider's server typed in
    // chooses OAuth2 until the user picks the method, and a password
    // mailbox keeps no values.
    void amendChangesTheSignInMethod() {
        CMemoryProfileStore profile;
        DescribeProvider(profile);
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CMailWatcher& watcher = frame->Watcher();
        AddAccount(watcher, "Home");
        AddAccount(watcher, "Work");
        bool passwordBefore = false, passwordAfter = true, providerShown = false;
        WhenOpen<CAmendMailboxDlg>([&](CAmendMailboxDlg* dialog) {
            passwordBefore = dialog->PasswordEdit()->isVisible();
            QComboBox* method = dialog->SignIn()->MethodBox();
            method->setFocus();
            // Two steps down from the password method lead over AUTH PLAIN to OAuth2.
            QTest::keyClick(method, Qt::Key_Down);
            QTest::keyClick(method, Qt::Key_Down);
            passwordAfter = dialog->PasswordEdit()->isVisible();
            providerShown = dialog->SignIn()->ProviderBox()->isVisible();
            QComboBox* provider = dialog->SignIn()->ProviderBox();
            // Looked up by the provider's name in the item data, as its place in the list depends
            // on which providers there are.
            provider->setCurrentIndex(provider->findData(QString("test")));
            QTest::keyClicks(dialog->SignIn()->ClientIdEdit(), "my-own-client");
            Boxes().clear();
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        QVERIFY(CAmendMailboxDlg::AmendAccount(watcher, 0, frame.get()));
        QVERIFY(passwordBefore);
        QVERIFY(!passwordAfter);
        QVERIFY(providerShown);
        CMailboxSignIn stored = CMailboxSignIn::Load(profile, "Home");
        QCOMPARE(stored.m_method, CMailboxSignIn::Method::OAuth2);
        QCOMPARE(stored.m_strProvider, std::string("test"));
        QCOMPARE(stored.m_strClientId, std::string("my-own-client"));
        // The whole list is compared, so storing the new method gives this one hint and no further
        // box.
        QCOMPARE(Boxes(), QStringList{"[Information] Sign in to Home with Mailboxes > Sign In... "
                                      "before its next check: it now signs in in the browser."});

        CMailboxSignIn typed, chosenBack;
        WhenOpen<CAmendMailboxDlg>([&](CAmendMailboxDlg* dialog) {
            // Selected so that the typed name replaces the old server and is not added to it.
            dialog->ServerEdit()->selectAll();
            QTest::keyClicks(dialog->ServerEdit(), "pop.test.example");
            typed = dialog->SignIn()->Value();
            QComboBox* method = dialog->SignIn()->MethodBox();
            method->setFocus();
            // Back up over AUTH PLAIN to the password method. From here on the choice is the
            // user's.
            QTest::keyClick(method, Qt::Key_Up);
            QTest::keyClick(method, Qt::Key_Up);
            // Chosen by the user: more typing leaves the method alone.
            QTest::keyClicks(dialog->ServerEdit(), " ");
            // Blank and Backspace change the text twice and end with the provider's server again,
            // which would choose OAuth2 once more if typing still decided.
            QTest::keyClick(dialog->ServerEdit(), Qt::Key_Backspace);
            chosenBack = dialog->SignIn()->Value();
            dialog->accept();
        });
        QVERIFY(CAmendMailboxDlg::AmendAccount(watcher, 1, frame.get()));
        QCOMPARE(typed.m_method, CMailboxSignIn::Method::OAuth2);
        QCOMPARE(typed.m_strProvider, std::string("test"));
        QCOMPARE(chosenBack.m_method, CMailboxSignIn::Method::Password);
        QCOMPARE(watcher.AccountAt(1)->GetServer(), std::string("pop.test.example"));
        // The default of -1 comes back, so there is no Method value for this mailbox: the password
        // method is stored as the absence of one.
        QCOMPARE(profile.GetInt(CMailboxSignIn::kSection,
                                CMailboxSignIn::ValueName("Work", "Method"), -1),
                 -1);
    }

    // Test tries the sign-in chosen in the dialog: a token command runs
    // (and its failure is said) before anything goes to a server.
    void amendTestTriesTheChosenSignIn() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CMailWatcher& watcher = frame->Watcher();
        // The server of this mailbox plays no part: the command fails first, and the message tells
        // the command's status and its error output.
        AddAccount(watcher, "Helper");
        QStringList said;
        WhenOpen<CAmendMailboxDlg>([&](CAmendMailboxDlg* dialog) {
            QComboBox* method = dialog->SignIn()->MethodBox();
            method->setFocus();
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(method, Qt::Key_Down);
            QTest::keyClicks(dialog->SignIn()->TokenCommandEdit(), "sh -c 'echo nope >&2; exit 7'");
            Boxes().clear();
            QTest::mouseClick(dialog->TestButton(), Qt::LeftButton);
            // The box is there as soon as the click returns, so the test waits for it within the
            // same call and can copy the list at once.
            said = Boxes();
            dialog->reject();
        });
        QVERIFY(!CAmendMailboxDlg::AmendAccount(watcher, 0, frame.get()));
        QCOMPARE(said.size(), 1);
        // The start and the end are fixed, while server and port in between are left open.
        // value(0) in the message text copes with an empty list.
        QVERIFY2(said[0].startsWith("[Warning] Tarnwick could not log in to ") &&
                     said[0].endsWith(": The token command failed with exit status 7: nope"),
                 qPrintable(said.value(0)));
        // Cancel stored nothing.
        QCOMPARE(CMailboxSignIn::Load(profile, "Helper").m_method,
                 CMailboxSignIn::Method::Password);
    }

    void amendKeepsTheAuthservIdWithTheMailbox() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CMailWatcher& watcher = frame->Watcher();
        AddAccount(watcher, "Home");
        QString refusal, focused;
        WhenOpen<CAmendMailboxDlg>([&](CAmendMailboxDlg* dialog) {
            QVERIFY(dialog->AuthservIdEdit()->text().isEmpty());
            Boxes().clear();
            // Looks like a piece copied from a mail header: more than one word, so it is refused
            // and selected. The same name with blanks around it is accepted below and stored
            // without them.
            QTest::keyClicks(dialog->AuthservIdEdit(), "mx.home.example; spf=pass");
            dialog->accept();
            refusal = Boxes().value(0);
            focused = dialog->AuthservIdEdit()->selectedText();
            dialog->AuthservIdEdit()->setText(" mx.home.example ");
            // Renamed in the same OK that enters the id, so the id has to be filed under the new
            // name and nothing may be left under the old one.
            dialog->NameEdit()->setText("Home mail");
            dialog->accept();
        });
        QVERIFY(CAmendMailboxDlg::AmendAccount(watcher, 0, frame.get()));
        QCOMPARE(refusal, QString("[Information] The authserv-id must be one word, such as "
                                  "mx.example.com: the name your mail server writes first in its "
                                  "Authentication-Results lines."));
        QCOMPARE(focused, QString("mx.home.example; spf=pass"));
        // In the profile under the new name only.
        QCOMPARE(profile.GetString("AuthservIds", "Home mail", ""), std::string("mx.home.example"));
        QCOMPARE(profile.GetString("AuthservIds", "Home", ""), std::string());
        // Shown again when the dialog opens; emptied, it is forgotten.
        WhenOpen<CAmendMailboxDlg>([&](CAmendMailboxDlg* dialog) {
            QCOMPARE(dialog->AuthservIdEdit()->text(), QString("mx.home.example"));
            dialog->AuthservIdEdit()->clear();
            dialog->accept();
        });
        QVERIFY(CAmendMailboxDlg::AmendAccount(watcher, 0, frame.get()));
        // The empty field removes the id for the mailbox under the name it has by now.
        QCOMPARE(watcher.AuthservIds().Of("Home mail"), std::string());
    }

    // "Sound for new mail" shows the mailbox's own sound, stores what is
    // typed under the mailbox's name in the profile, and moves it when the
    // dialog renames the mailbox; an emptied field gives the global sound back.
    void amendStoresTheMailboxSoundByName() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CMailWatcher& watcher = frame->Watcher();
        AddAccount(watcher, "Home");
        AddAccount(watcher, "Work");
        QVERIFY(watcher.MailboxSounds().Set("Home", "/snd/home.wav"));
        struct Step {
            QString name;  // typed into the name field
            QString sound; // typed into the sound field
            QString shown; // what the sound field showed when the dialog opened
        };
        // Each row builds on the one before: the first changes the sound, the second renames the
        // mailbox with its sound, the third empties the field. `shown` is therefore the sound
        // stored by the row before, or the one set above for the first row.
        const QList<Step> steps = {
            {"Home", "/snd/new home.wav", "/snd/home.wav"},
            {"House", "/snd/new home.wav", "/snd/new home.wav"},
            {"House", "", "/snd/new home.wav"},
        };
        for (const Step& step : steps) {
            QString shown;
            WhenOpen<CAmendMailboxDlg>([&](CAmendMailboxDlg* dialog) {
                shown = dialog->SoundEdit()->Text();
                QVERIFY(dialog->PlayButton()->isEnabled());
                dialog->NameEdit()->setText(step.name);
                dialog->SoundEdit()->SetText(step.sound);
                dialog->accept();
            });
            QVERIFY(CAmendMailboxDlg::AmendAccount(watcher, 0, frame.get()));
            QCOMPARE(shown, step.shown);
            QCOMPARE(watcher.AccountAt(0)->GetAccountName(), step.name.toStdString());
            // Asked for under the name from this row, so in the second row the sound must have
            // moved along with the rename.
            QCOMPARE(watcher.MailboxSounds().Get(step.name.toStdString()),
                     step.sound.toStdString());
        }
        // Nothing is left under the old name, and the other mailbox never had one.
        QCOMPARE(watcher.MailboxSounds().Get("Home"), std::string());
        QCOMPARE(watcher.MailboxSounds().Get("Work"), std::string());
        // Cancel stores nothing.
        QVERIFY(watcher.MailboxSounds().Set("Work", "/snd/work.wav"));
        WhenOpen<CAmendMailboxDlg>([&](CAmendMailboxDlg* dialog) {
            dialog->SoundEdit()->SetText("/snd/other.wav");
            dialog->reject();
        });
        QVERIFY(!CAmendMailboxDlg::AmendAccount(watcher, 1, frame.get()));
        QCOMPARE(watcher.MailboxSounds().Get("Work"), std::string("/snd/work.wav"));
    }

    void amendKeepsTheBytesOfFieldsLeftAsShown() {
        CAccountList accounts;
        CAmendMailbox values;
        values.m_strAccountName = "Caf\xE9"; // Latin-1, as another program may have stored it
        // A lone byte E4 is not valid UTF-8, so reading the text back from the field and encoding
        // it would change the password. Values() has to give back the bytes it was given as long
        // as the field still shows what it showed at first.
        values.m_strPassword = "p\xE4ss";
        CAmendMailboxDlg dialog(values, accounts);
        QCOMPARE(dialog.Values().m_strPassword, std::string("p\xE4ss"));
        QCOMPARE(dialog.Values().m_strAccountName, std::string("Caf\xE9"));
        // Now the text differs from what was shown, so the field counts, and its "ä" comes back as
        // the two bytes of UTF-8.
        dialog.PasswordEdit()->setText(QString::fromUtf8("p\xC3\xA4ss!"));
        QCOMPARE(dialog.Values().m_strPassword, std::string("p\xC3\xA4ss!"));
    }

    // --- A first start, set up through the wizard --------------------------

    void firstStartWizardThenCheckAgainstDovecot() {
        CDovecotServer server;
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        QVERIFY(server.AddUser("alice", "s3cret"));
        QVERIFY(server.DeliverAll("alice", {"From: a@example.org\r\nTo: alice@example.org\r\n"
                                            "Subject: first\r\n\r\nbody\r\n",
                                            "From: b@example.org\r\nTo: alice@example.org\r\n"
                                            "Subject: second\r\n\r\nbody\r\n"}));
        CMemoryProfileStore profile;
        // The frame is made directly, not through MakeFrame, because this test needs the option
        // that lets the wizard open at start-up.
        CMainFrame::COptions options = TestFrameOptions();
        options.bFirstRunWizard = true;
        auto frame = std::make_unique<CMainFrame>(profile, m_dialer, m_clock, options);
        QVERIFY(frame->Create());
        QCOMPARE(frame->Watcher().AccountCount(), 0);
        QCOMPARE(frame->Watcher().Settings().FirstRun, 1);
        bool welcomed = false;
        WhenOpen<CNewAccountWiz>([&](CNewAccountWiz* wizard) {
            welcomed = wizard->WelcomeHeading()->isVisible();
            Type(wizard->NameEdit(), "Alice");
            wizard->next();
            // This test server speaks plain text only, on a port of its own.
            wizard->SecurityBox()->setCurrentIndex(
                wizard->SecurityBox()->findData(CPopAccounts::SECURITY_NONE));
            // Host and port go into the one field as "host:port"; the login message and the port
            // field of Amend Mailbox further down show them taken apart again.
            Type(wizard->ServerEdit(),
                 QString("%1:%2").arg(QString::fromStdString(server.Host())).arg(server.Port()));
            wizard->next();
            Type(wizard->UserEdit(), "alice");
            Type(wizard->PasswordEdit(), "s3cret");
            // From the sign-in page, id 2, to the last page, id 5, with the suggested connection
            // and schedule left as they are.
            for (int i = 0; i < 3; ++i)
                wizard->next();
            // Finish logs in once; it works, and the wizard closes.
            wizard->accept();
        });
        // The first start opens the wizard by itself once the window shows.
        frame->ShowAtStartup();
        QVERIFY(welcomed);
        QVERIFY(Boxes().contains(QString("[Information] Tarnwick logged in to %1 (port %2, None) "
                                         "and logged out again.\nThe mailbox is ready to be "
                                         "checked.")
                                     .arg(QString::fromStdString(server.Host()))
                                     .arg(server.Port())));
        QCOMPARE(frame->Watcher().AccountCount(), 1);
        QCOMPARE(frame->Watcher().Settings().FirstRun, 0);
        // The new mailbox is selected straight away, so the e-mail list can show its messages
        // after the check.
        QCOMPARE(frame->Workspace()->SelectedMailbox(), 0);
        // The port typed after the server reached the mailbox.
        QString amendedPort;
        WhenOpen<CSetupMailboxDlg>([&](CSetupMailboxDlg* setup) {
            // Armed before the click on Modify, which does not return until Amend Mailbox has
            // closed. The outer dialog stays open meanwhile, and the wait passes over it because
            // of its type.
            WhenOpen<CAmendMailboxDlg>([&](CAmendMailboxDlg* amend) {
                amendedPort = amend->PortEdit()->text();
                amend->accept();
            });
            setup->ModifyButton()->click();
            setup->accept();
        });
        frame->Router().OnCommand(Cmd::SetupMailbox);
        QCOMPARE(amendedPort, QString::number(server.Port()));
        frame->Router().OnCommand(Cmd::CheckAll);
        const CPopAccounts& account = *frame->Watcher().AccountAt(0);
        // The login, the fetch and both displays rest on values that came in through the wizard
        // alone: the two delivered messages are counted in the account, in the tree as "Alice (2)"
        // and in the rows of the list.
        QCOMPARE(account.m_bError, 0);
        QCOMPARE(account.MessageCount(), 2);
        QCOMPARE(frame->Workspace()->MailboxTree()->topLevelItem(0)->child(0)->text(0),
                 QString("Alice (2)"));
        // The e-mail list shows the mailbox's two messages.
        QCOMPARE(frame->EmailView()->ShownMailbox(), 0);
        QCOMPARE(frame->EmailView()->model()->rowCount(), 2);
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the output of moc has to be included below,
// after the class is known.
TARNWICK_GUI_TEST_MAIN(SettingsDialogsTest)
#include "SettingsDialogsTest.moc"
