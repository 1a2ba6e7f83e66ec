// Customising the toolbar and the shortcuts: the dialog's operations and
// their effect on the main window's bar and actions.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>

#include <QToolButton>

#include "CFrameTestKit.h"
#include "CLayoutStore.h"
#include "CScriptedDialer.h"
#include "GuiTestMain.h"
#include "check/CMailWatcher.h"
#include "dialogs/CCustomizeDlg.h"
#include "dialogs/CFilterSetupDialog.h"
#include "filter/CFilterEngine.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "guikit/CMessageBox.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CFilterView.h"

namespace {
// Picks a row by the command id kept under Qt::UserRole. The loop runs to the end, so with a
// repeated id the last row wins, and an id that is not in the list leaves the current row as it
// was.
void Select(QListWidget* list, int id) {
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toInt() == id)
            list->setCurrentRow(row);
}
} // namespace

class CustomizeTest : public QObject {
    Q_OBJECT
private slots:
    void toolbarButtonsAreAddedRemovedAndReordered() {
        CCommandTable commands;
        CCustomizeDlg dialog(commands, {Cmd::CheckAll, Cmd::About});
        Select(dialog.ButtonList(), Cmd::CheckAll);
        Select(dialog.CommandList(), Cmd::ViewLogFile);
        dialog.AddSelected(); // after the selected button
        QCOMPARE(dialog.Toolbar(), (QList<int>{Cmd::CheckAll, Cmd::ViewLogFile, Cmd::About}));
        dialog.AddSelected(); // a command is on the bar once
        QCOMPARE(dialog.Toolbar().count(Cmd::ViewLogFile), 1);
        dialog.AddSeparator();
        QCOMPARE(dialog.Toolbar(), (QList<int>{Cmd::CheckAll, Cmd::ViewLogFile, 0, Cmd::About}));
        Select(dialog.ButtonList(), Cmd::About);
        // The selection has to follow the moved button for the second call to work: About goes
        // from index 3 to 2, past the separator, then to 1, past ViewLogFile.
        dialog.MoveSelected(-1);
        dialog.MoveSelected(-1);
        QCOMPARE(dialog.Toolbar(), (QList<int>{Cmd::CheckAll, Cmd::About, Cmd::ViewLogFile, 0}));
        dialog.MoveSelected(-5); // beyond the ends nothing moves
        Select(dialog.ButtonList(), Cmd::CheckAll);
        dialog.RemoveSelected();
        QCOMPARE(dialog.Toolbar(), (QList<int>{Cmd::About, Cmd::ViewLogFile, 0}));
        dialog.ResetToolbar();
        QCOMPARE(dialog.Toolbar(), CCommandTable::DefaultToolbar());
    }

    void everyMenuCommandIsOfferedByMenuWithTextButtonsForThoseWithoutImages() {
        CMemoryProfileStore profile;
        CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
        CSystemClock clock;
        auto frame = MakeFrame(profile, dialer, clock);
        QVERIFY(frame->Create());
        const QList<CCustomizeDlg::CCommandGroup> groups = frame->MenuCommandGroups();
        QStringList titles;
        for (const auto& group : groups)
            titles << group.strTitle;
        QCOMPARE(titles, (QStringList{"File", "Edit", "Mailboxes", "Messages", "Tools", "View",
                                      "Help", "Filter Control"}));
        CCustomizeDlg dialog(frame->Commands(), {}, groups);
        QList<int> offered;
        QStringList headings;
        for (int row = 0; row < dialog.CommandList()->count(); ++row) {
            const QListWidgetItem* item = dialog.CommandList()->item(row);
            const int id = item->data(Qt::UserRole).toInt();
            if (id > 0)
                offered << id;
            else
                headings << item->text();
        }
        QCOMPARE(headings, titles);
        for (int id : {Cmd::StartEmailClient, Cmd::SuspendAutoCheck, Cmd::SetupMailbox,
                       Cmd::ClearAndRecheck, Cmd::AlwaysFilter, Cmd::SelectAllMessages, Cmd::Exit,
                       Cmd::ShowFilters, Cmd::ShowEmails, Cmd::FieldChooser, Cmd::Copy})
            QVERIFY2(offered.contains(id), qPrintable(QString::number(id)));
        // A heading cannot be put on the bar.
        dialog.CommandList()->setCurrentRow(0);
        dialog.AddSelected();
        QVERIFY(dialog.Toolbar().isEmpty());

        // A command without an image becomes a text button.
        QVERIFY(frame->Commands().Action(Cmd::Exit)->icon().isNull());
        frame->SetToolbarButtons({Cmd::Exit});
        auto* button = qobject_cast<QToolButton*>(
            frame->Toolbar()->widgetForAction(frame->Commands().Action(Cmd::Exit)));
        QVERIFY(button);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
        QCOMPARE(button->text(), QString("Exit"));
    }

    // The filter list's commands are in no menu; the "Filter Control"
    // category offers them, and a button put on the toolbar works on the
    // filter list like the filter control bar's.
    void filterControlCommandsCanGoOnTheToolbar() {
        CMemoryProfileStore profile;
        CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
        CSystemClock clock;
        auto frame = MakeFrame(profile, dialer, clock);
        QVERIFY(frame->Create());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        const QList<CCustomizeDlg::CCommandGroup> groups = frame->MenuCommandGroups();
        QCOMPARE(groups.last().strTitle, QString("Filter Control"));
        QCOMPARE(groups.last().arrIds,
                 (QList<int>{Cmd::NewFilter, Cmd::DeleteFilter, Cmd::ModifyFilter,
                             Cmd::MoveFilterUp, Cmd::MoveFilterDown, Cmd::TestMessage}));
        CCustomizeDlg dialog(frame->Commands(), frame->ToolbarButtons(), groups);
        Select(dialog.ButtonList(), frame->ToolbarButtons().last());
        for (int id : {Cmd::NewFilter, Cmd::MoveFilterUp}) {
            Select(dialog.CommandList(), id);
            dialog.AddSelected();
        }
        QVERIFY(dialog.Toolbar().contains(Cmd::NewFilter));
        frame->SetToolbarButtons(dialog.Toolbar());
        QAction* add = frame->Commands().Action(Cmd::NewFilter);
        auto* button = qobject_cast<QToolButton*>(frame->Toolbar()->widgetForAction(add));
        QVERIFY(button);
        // Only the filter list takes the command.
        QVERIFY(!button->isEnabled());
        frame->ShowFilterList("Subject");
        QVERIFY(button->isEnabled());
        bool opened = false;
        frame->FilterView()->SetDialogRunner([&opened](QDialog& shown) {
            opened = true;
            auto& setup = static_cast<CFilterSetupDialog&>(shown);
            setup.Value()->setText("lottery");
            setup.accept();
            return shown.result();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(frame->Watcher().Engine().m_arrSubject.Count(), size_t(1));
    }

    void aKeyBelongsToOneCommand() {
        CCommandTable commands;
        CCustomizeDlg dialog(commands, {});
        Select(dialog.KeyCommandList(), Cmd::CheckAll);
        dialog.AssignKey(QKeySequence(Qt::Key_F4));
        QCOMPARE(dialog.Shortcuts().value(Cmd::CheckAll), QList<QKeySequence>{Qt::Key_F4});
        // Exit loses F4 and keeps its other key.
        QCOMPARE(dialog.Shortcuts().value(Cmd::Exit),
                 QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)});
        // Nothing changes until the table takes the result.
        QVERIFY(commands.Action(Cmd::Exit)->shortcuts().contains(QKeySequence(Qt::Key_F4)));
        commands.ApplyShortcuts(dialog.Shortcuts());
        QCOMPARE(commands.Action(Cmd::CheckAll)->shortcut(), QKeySequence(Qt::Key_F4));
        QCOMPARE(commands.ChangedShortcuts().keys().size(), 2);

        Select(dialog.KeyCommandList(), Cmd::Copy);
        dialog.RemoveKeys();
        QVERIFY(dialog.Shortcuts().value(Cmd::Copy).isEmpty());
        dialog.ResetKeys();
        QCOMPARE(dialog.Shortcuts().value(Cmd::Copy), CCommandTable::DefaultShortcuts(Cmd::Copy));
        QCOMPARE(dialog.Shortcuts().value(Cmd::Exit), CCommandTable::DefaultShortcuts(Cmd::Exit));
    }

    void f10StaysTheKeyOfTheMenuBar() {
        // F10 opens the menu bar; a command given it too was never reached
        // by it, so the assignment did nothing: it is refused.
        CMemoryProfileStore profile;
        CScriptedDialer dialer = CScriptedDialer::WithoutNetworkManager();
        CSystemClock clock;
        auto frame = MakeFrame(profile, dialer, clock);
        QVERIFY(frame->Create());
        CCustomizeDlg dialog(frame->Commands(), {});
        Select(dialog.KeyCommandList(), Cmd::CheckAll);
        CMessageBox::Recorded()->clear();
        dialog.AssignKey(QKeySequence(Qt::Key_F10));
        QVERIFY(!dialog.Shortcuts().value(Cmd::CheckAll).contains(QKeySequence(Qt::Key_F10)));
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
        QVERIFY(CMessageBox::Recorded()->first().contains("F10"));
        // Nor does a layout saved with F10 on a command take it away.
        QHash<int, QList<QKeySequence>> saved = dialog.Shortcuts();
        saved[Cmd::CheckAll] = {QKeySequence(Qt::Key_F10)};
        frame->Commands().ApplyShortcuts(saved);
        QVERIFY(frame->Commands().Action(Cmd::CheckAll)->shortcuts().isEmpty());
        frame->show();
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QTest::keyClick(frame.get(), Qt::Key_F10);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QApplication::activePopupWidget()->close();
        // Any other key is taken as before.
        dialog.AssignKey(QKeySequence(Qt::Key_F9));
        QVERIFY(dialog.Shortcuts().value(Cmd::CheckAll).contains(QKeySequence(Qt::Key_F9)));
        QCOMPARE(CMessageBox::Recorded()->size(), 1);
    }

    void savedTextsSurviveOddKeysAndSkipWhatIsUnknown() {
        const QList<int> known = {Cmd::CheckAll, Cmd::About, Cmd::Exit};
        // Entry by entry: 32776 is CheckAll and stays, 0 is a separator and stays, 99999 is not a
        // known command, x is no number, the second 32776 is a repeat, and 57664 is About.
        QCOMPARE(CLayoutStore::ToolbarFromText("32776,0,99999,x,32776,57664", known),
                 (QList<int>{Cmd::CheckAll, 0, Cmd::About}));
        // Both key sequences contain punctuation that the text format has to carry through. Exit
        // with an empty list must also come back, because a command stripped of its keys is not
        // the same as one that was not changed.
        const QHash<int, QList<QKeySequence>> keys = {
            {Cmd::CheckAll, {QKeySequence("Ctrl+;"), QKeySequence("Ctrl+|")}}, {Cmd::Exit, {}}};
        QCOMPARE(CLayoutStore::ShortcutsFromText(CLayoutStore::ShortcutsText(keys), known), keys);
        // The first line has no id and key pair, and command 1 is not in the known list, so the
        // third line alone gives a result.
        QCOMPARE(CLayoutStore::ShortcutsFromText("garbage\n1=Ctrl+A\n32776=Ctrl+K", known),
                 (QHash<int, QList<QKeySequence>>{{Cmd::CheckAll, {QKeySequence("Ctrl+K")}}}));
    }
};

TARNWICK_GUI_TEST_MAIN(CustomizeTest)
#include "CustomizeTest.moc"
