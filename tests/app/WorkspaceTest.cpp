// The workspace trees on the real core: labels, bold, pictures and error
// tooltips, the tabs, the mailbox menu and its commands.
#include <QAction>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidget>

#include "CCommandRouter.h"
#include "CFrameTestKit.h"
#include "CMailViewsController.h"
#include "CScriptedDialer.h"
#include "GuiTestMain.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "records/CAccountList.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CFilterView.h"
#include "views/CMailImages.h"
#include "views/CMessageBar.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

namespace {

// The top-level item that the mailbox items hang from. In the tests below its child(0) stands for
// account 0, child(1) for account 1. Passing 0 to topLevelItem relies on the root being there,
// with or without mailboxes.
QTreeWidgetItem* Root(CMainFrame& frame) {
    return frame.Workspace()->MailboxTree()->topLevelItem(0);
}

// Puts the messages straight into the watcher's account, which the tree does not notice by itself,
// so the tests call MailboxesChanged() afterwards and before they read a label. The account index
// must exist, as the result of AccountAt() is used unchecked. Flags of 0 make unseen mail, MI_SEEN
// makes seen mail.
void AddMessages(CMainFrame& frame, int account, int count, std::uint32_t flags) {
    CPopAccounts* mailbox = frame.Watcher().AccountAt(account);
    for (int i = 0; i < count; ++i) {
        CMessageInfo* message = mailbox->AddMessage(frame.Host());
        message->SetSubject("message " + std::to_string(i));
        message->m_dwFlags = flags;
    }
}

// The port of a local socket that nobody listens on.
constexpr int kClosedPort = 9;

} // namespace

// The dialer and the clock serve every frame, while each test has a profile and a frame of its
// own. The profile is declared before the frame throughout, so it is destroyed after it.
class WorkspaceTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    CSystemClock m_clock;

private slots:
    // Qt Test calls this before every test function and every data row. The list of recorded boxes
    // is static, so without the reset a test would see the boxes of the one before.
    void init() { CMessageBox::Recorded()->clear(); }

    void noMailboxShowsOnlyTheRoot() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        QTreeWidget* tree = frame->Workspace()->MailboxTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(Root(*frame)->text(0), QString("Mailboxes"));
        QCOMPARE(Root(*frame)->childCount(), 0);
        QVERIFY(!Root(*frame)->isExpanded());
        QVERIFY(Root(*frame)->toolTip(0).isEmpty());
        // kRootData goes in where an account index would otherwise stand, and selects the root.
        // With no mailbox behind it the e-mail list is empty and there is nothing for
        // CheckSelected to work on.
        frame->Workspace()->SelectMailbox(CWorkspaceBar::kRootData);
        QCOMPARE(frame->EmailView()->model()->rowCount(), 0);
        QVERIFY(frame->MessageBar()->IsEmpty());
        QVERIFY(!frame->Commands().Action(Cmd::CheckSelected)->isEnabled());
    }

    // The rows separate three rules: the count appears in the label only when there are messages,
    // bold needs unseen mail, and an error decides picture and tip. Three messages with flags 0
    // give "Home (3)" in bold; the same three with MI_SEEN keep count and picture but lose the
    // bold.
    void mailboxNodes_data() {
        QTest::addColumn<int>("messages");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("label");
        // The picture travels as an int: Qt Test checks at run time that the column, the row
        // values and QFETCH name the same type, hence the casts here and for the flags.
        QTest::addColumn<int>("image");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("tip");
        QTest::newRow("empty") << 0 << 0u << false << "Home" << int(CMailImages::Tree::Mailbox)
                               << false << "";
        QTest::newRow("unseen mail")
            << 3 << 0u << false << "Home (3)" << int(CMailImages::Tree::MailboxFlag) << true << "";
        QTest::newRow("all seen") << 3 << uint(MI_SEEN) << false << "Home (3)"
                                  << int(CMailImages::Tree::MailboxFlag) << false << "";
        // The error picture wins over the one for waiting messages, yet the count stays in the
        // label.
        QTest::newRow("failed, with messages")
            << 2 << uint(MI_SEEN) << true << "Home (2)" << int(CMailImages::Tree::TreeError)
            << false << "Cannot connect to server";
    }

    // Tests the static MailboxNode() on an account that belongs to no tree. The frame is never
    // created; it only supplies the host that AddMessage() asks for.
    void mailboxNodes() {
        QFETCH(int, messages);
        QFETCH(uint, flags);
        QFETCH(bool, error);
        QFETCH(QString, label);
        QFETCH(int, image);
        QFETCH(bool, bold);
        QFETCH(QString, tip);
        CPopAccounts account;
        account.SetAccountName("Home");
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        for (int i = 0; i < messages; ++i)
            account.AddMessage(frame->Host())->m_dwFlags = flags;
        account.m_bError = error ? 1 : 0;
        // The text is set in every row, also where m_bError is 0. Those rows expect an empty tip,
        // so the tip must follow the flag and not a text that is still stored.
        account.SetError("Cannot connect to server");
        const CWorkspaceBar::CTreeNode node = CWorkspaceBar::MailboxNode(account);
        QCOMPARE(node.strLabel, label);
        QCOMPARE(int(node.eImage), image);
        QCOMPARE(node.bBold, bold);
        QCOMPARE(node.strTip, tip);
    }

    // Home gets two seen messages and Work one unseen, so only Work is bold. Both use the closed
    // port, which makes a check fail without any server.
    void treeFollowsChecksWithoutLosingTheSelection() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home", kClosedPort);
        AddAccount(*frame, "Work", kClosedPort);
        AddMessages(*frame, 0, 2, MI_SEEN);
        AddMessages(*frame, 1, 1, 0);
        frame->Host().MailboxesChanged();
        // Kept to compare with the item found after the check: a tree that is rebuilt instead of
        // updated would have a new item here, and the selection would go with the old one.
        QTreeWidgetItem* work = Root(*frame)->child(1);
        QCOMPARE(work->text(0), QString("Work (1)"));
        QVERIFY(work->font(0).bold());
        QVERIFY(!Root(*frame)->child(0)->font(0).bold());
        frame->Workspace()->SelectMailbox(1);
        QCOMPARE(frame->Workspace()->RememberedMailbox(), 1);

        // A failed check of Work: the error picture and text, the items and
        // the selection stay.
        frame->Router().OnCommand(Cmd::CheckSelected);
        // There is no wait before this line, so the check has to be over and the tree updated when
        // OnCommand() returns. The pointer is compared first because the lines below read through
        // it.
        QCOMPARE(Root(*frame)->child(1), work);
        // The item keeps its picture number as an int under Qt::UserRole + 1.
        QCOMPARE(work->data(0, Qt::UserRole + 1).toInt(), int(CMailImages::Tree::TreeError));
        QVERIFY(!work->toolTip(0).isEmpty());
        // Compared with the account's own error text, so the test does not depend on how a refused
        // connection is worded.
        QCOMPARE(work->toolTip(0),
                 QString::fromStdString(frame->Watcher().AccountAt(1)->GetError()));
        QCOMPARE(frame->Workspace()->SelectedMailbox(), 1);
        QCOMPARE(frame->EmailView()->model()->rowCount(), 1);

        // A failed dial marks the root.
        frame->Watcher().State().m_bGeneralError = true;
        frame->Watcher().State().m_strGeneralError = "The line is busy";
        // The state was written directly, so the tree has to be refreshed before the root's tip
        // can show it.
        frame->MailViews().RefreshMailboxCounts();
        QCOMPARE(Root(*frame)->toolTip(0), QString("The line is busy"));
        // What a server said is shown as it came, never drawn as markup.
        const std::string said = "User name or Password not recognized by the POP3 server (the "
                                 "server said: -ERR <img src=x width=4000> <b>Locked</b>)";
        // Qt draws a tooltip as rich text when it looks like markup. Left as it is, this answer
        // would lose its tags and show "Locked" in bold.
        frame->Watcher().AccountAt(1)->SetError(said);
        frame->Watcher().State().m_strGeneralError = "<font color=red>busy</font>";
        frame->MailViews().RefreshMailboxCounts();
        QCOMPARE(ShownTip(work->toolTip(0)), QString::fromStdString(said));
        QCOMPARE(ShownTip(Root(*frame)->toolTip(0)), QString("<font color=red>busy</font>"));
        QCOMPARE(Root(*frame)->data(0, Qt::UserRole + 1).toInt(),
                 int(CMailImages::Tree::TreeError));
    }

    void filtersTabLandsOnSubject() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CWorkspaceBar& bar = *frame->Workspace();
        QTreeWidget* filters = bar.FilterTree();
        QCOMPARE(filters->topLevelItem(0)->text(0), QString("Filters"));
        QStringList categories;
        for (int i = 0; i < filters->topLevelItem(0)->childCount(); ++i)
            categories << filters->topLevelItem(0)->child(i)->text(0);
        QCOMPARE(categories, QStringList({"Subject", "Header", "Sender", "Other", "Friends"}));
        // Makes the heading current, which is no category, so that opening the tab has to move on
        // to Subject by itself.
        filters->setCurrentItem(filters->topLevelItem(0));
        // The spy starts after the heading was made current and before the tab changes, so it
        // counts only what the change of tab emits. Two signals for one change would fail as well.
        QSignalSpy picked(&bar, &CWorkspaceBar::FilterCategorySelected);
        bar.setCurrentIndex(CWorkspaceBar::FiltersTab);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toString(), QString("Subject"));
        QCOMPARE(bar.SelectedFilterCategory(), QString("Subject"));
        QCOMPARE(frame->ActiveView(), static_cast<QWidget*>(frame->FilterView()));
        // Back on Mailboxes: the e-mail list again.
        bar.setCurrentIndex(CWorkspaceBar::MailboxesTab);
        QCOMPARE(frame->ActiveView(), static_cast<QWidget*>(frame->EmailView()));
    }

    void rightClickSelectsTheMailboxBeforeTheMenu() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home");
        AddAccount(*frame, "Work");
        // The tree has to be laid out before visualItemRect() can say where the second mailbox is.
        frame->show();
        QTreeWidget* tree = frame->Workspace()->MailboxTree();
        frame->Workspace()->SelectMailbox(0);
        QSignalSpy menus(frame->Workspace(), &CWorkspaceBar::MailboxMenuRequested);
        const QPoint at = tree->visualItemRect(Root(*frame)->child(1)).center();
        // The rectangle is in viewport coordinates, so the event carries that point, its global
        // counterpart, and goes to the viewport rather than to the tree. sendEvent() delivers at
        // once, which is why no wait follows.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &click);
        QCOMPARE(menus.count(), 1);
        QCOMPARE(frame->Workspace()->SelectedMailbox(), 1);
        QMenu* menu = frame->ContextMenu(PopupMenu::Mailbox);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        // These are the raw texts: a single "&" marks the shortcut letter and "&&" stands for a
        // visible ampersand, so the fourth entry reads "Clear All Entries & Re-check".
        QCOMPARE(texts,
                 QStringList({"&Check Selected Mailbox", "Check &All", "Start &Email Client",
                              "Clear All Entries && Re-check", "Always &Filter this Mailbox"}));
        menu->close();
    }

    void alwaysFilterAndClearAll() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "Home", kClosedPort);
        AddMessages(*frame, 0, 3, 0);
        frame->Host().MailboxesChanged();
        frame->Workspace()->SelectMailbox(0);
        // Brings the actions in line with the selection before their state is read.
        frame->Router().UpdateCommandUI();
        QAction* always = frame->Commands().Action(Cmd::AlwaysFilter);
        // A new account starts with the filter on, so the command below switches it off.
        QVERIFY(always->isEnabled() && always->isCheckable() && always->isChecked());
        frame->Router().OnCommand(Cmd::AlwaysFilter);
        QCOMPARE(frame->Watcher().AccountAt(0)->m_bAlwaysFilter, 0);
        QVERIFY(!always->isChecked());
        // The data file was written with the change.
        CAccountList saved;
        // Read into a second list, so the value comes from the file and not from the watcher's
        // memory. A result below 0 counts as a failed load.
        QVERIFY(saved.LoadMailData(frame->Watcher().DataFile(), frame->Host()) >= 0);
        QCOMPARE(saved.AccountAt(0)->m_bAlwaysFilter, 0);

        // The three messages are removed first, and the check on the closed port then fails and
        // brings none back. The label therefore drops from a count of 3 to plain "Home".
        frame->Router().OnCommand(Cmd::ClearAndRecheck);
        QCOMPARE(frame->Watcher().AccountAt(0)->MessageCount(), 0);
        QCOMPARE(Root(*frame)->child(0)->text(0), QString("Home"));
        QCOMPARE(frame->EmailView()->model()->rowCount(), 0);
        QCOMPARE(frame->Watcher().AccountAt(0)->m_bError, 1); // the check did run
        // The root selects nothing to check.
        frame->Workspace()->SelectMailbox(CWorkspaceBar::kRootData);
        frame->Router().UpdateCommandUI();
        QVERIFY(!always->isEnabled());
        QVERIFY(!frame->Commands().Action(Cmd::ClearAndRecheck)->isEnabled());
        // The mailbox is selected again, which would normally allow a check; the flag for open
        // modal settings alone must keep the command disabled.
        frame->Watcher().State().m_bModalSettings = true;
        frame->Workspace()->SelectMailbox(0);
        frame->Router().UpdateCommandUI();
        QVERIFY(!frame->Commands().Action(Cmd::CheckSelected)->isEnabled());
    }
};

TARNWICK_GUI_TEST_MAIN(WorkspaceTest)
#include "WorkspaceTest.moc"
