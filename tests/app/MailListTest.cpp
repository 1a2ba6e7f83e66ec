// The e-mail list on the real core: state images, sorting, the layout
// string, the field chooser, refreshes that touch only changed rows, seen
// marking, the list's commands and a check against a local Dovecot.
#include <QAction>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

#include "CCommandRouter.h"
#include "CDovecotServer.h"
#include "CFrameTestKit.h"
#include "CScriptedDialer.h"
#include "GuiTestMain.h"
#include "guikit/CCommandIds.h"
#include "guikit/CCommandTable.h"
#include "records/CAccountList.h"
#include "services/CClock.h"
#include "services/CMemoryProfileStore.h"
#include "views/CColumnHeader.h"
#include "views/CFieldChooserBar.h"
#include "views/CMailImages.h"
#include "views/CMessageSortProxy.h"
#include "views/CReportLayout.h"
#include "views/CVemmickView.h"
#include "views/CWorkspaceBar.h"

namespace {

struct CRecord {
    std::string strFrom;
    std::string strSubject;
    std::int32_t nSize = 0;
    std::uint32_t dwFlags = 0;
};

// A mailbox "Home" holding these records, selected in the tree.
CPopAccounts* FillMailbox(CMainFrame& frame, const QList<CRecord>& records) {
    // AddAccount appends, so the new mailbox is found at AccountCount() - 1 even when the test
    // already has others. A second call makes a second "Home" rather than filling the first.
    AddAccount(frame, "Home");
    CPopAccounts* account = frame.Watcher().AccountAt(frame.Watcher().AccountCount() - 1);
    for (const CRecord& record : records) {
        CMessageInfo* message = account->AddMessage(frame.Host());
        message->SetFrom(record.strFrom);
        message->SetSubject(record.strSubject);
        // To and Date are the same for each record, so a test that sorts needs From, Subject, Size
        // or Type to tell rows apart.
        message->SetTo("me@example.org");
        message->SetDate("Mon, 1 Jan 2024 10:00:00 +0000");
        message->m_nSize = record.nSize;
        message->m_dwFlags = record.dwFlags;
    }
    // The records were written straight into the account, which the list does not notice by
    // itself. This call announces them before the mailbox is selected.
    frame.Host().MailboxesChanged();
    frame.Workspace()->SelectMailbox(frame.Watcher().AccountCount() - 1);
    // Tests use this pointer to change records behind the list's back and then check when the list
    // notices.
    return account;
}

// The messages in the order the list shows them.
QList<int> ShownOrder(CVemmickView& view) {
    // A row is a place on the screen, a message index a place in the mailbox. The result maps the
    // first to the second: {1, 0, 2, 3} means that the top row shows message 1.
    QList<int> order;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        order << view.MessageAtRow(view.model()->index(row, 0));
    return order;
}

// Takes a message index, not a row, and asks the source model below the sort proxy, so the answer
// does not depend on the sort order.
int ShownImage(CVemmickView& view, int message) {
    return view.Model().SortImage(message, CMessageListModel::Type);
}

} // namespace

// Each private slot is one test with its own frame and profile, so no settings or mailboxes pass
// from one to the next. A slot ending in _data supplies the rows for the slot of the same name.
// Within a test the profile is declared before the frame, so it is destroyed after it.
class MailListTest : public QObject {
    Q_OBJECT
    CScriptedDialer m_dialer = CScriptedDialer::WithoutNetworkManager();
    // The dialer and the clock belong to the test object and so outlive each frame that is handed
    // them.
    CSystemClock m_clock;

private slots:
    // Qt Test runs this before each test and each data row. The record of message boxes is shared,
    // so without the clearing a box from one test would still be there in the next.
    void init() { CMessageBox::Recorded()->clear(); }

    // The rows fix the order of precedence: the delete mark beats the query mark, which beats
    // seen. A message with none of them is new.
    void stateImagePrecedence_data() {
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("image");
        QTest::newRow("new") << 0u << int(CMailImages::State::NewMessage);
        QTest::newRow("seen") << uint(MI_SEEN) << int(CMailImages::State::SeenMessage);
        QTest::newRow("queried and seen keeps the question mark")
            << uint(MI_QUERY | MI_SEEN) << int(CMailImages::State::Queried);
        QTest::newRow("queried and marked shows the cross")
            << uint(MI_QUERY | MI_DELETE) << int(CMailImages::State::Deleted);
        // With the low eight bits all set the delete mark still wins, whatever other flags are
        // among them.
        QTest::newRow("everything") << uint(0xFF) << int(CMailImages::State::Deleted);
    }

    void stateImagePrecedence() {
        // The name and type given here must match a column declared in the _data slot, or Qt Test
        // aborts the run.
        QFETCH(uint, flags);
        QFETCH(int, image);
        // StateImage depends on the flags alone, so the rule is checked without a frame or a list.
        QCOMPARE(int(CMessageListModel::StateImage(flags)), image);
    }

    // The four records are chosen so that sorting by number, ignoring case, or sorting the
    // undecoded subject would each give an order different from the expected one.
    void sortingFollowsTheShownTextByteByByte() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        FillMailbox(*frame, {{"b@example.org", "=?utf-8?q?Zebra?=", 20, MI_SEEN},
                             {"a@example.org", "apple", 100, MI_DELETE},
                             {"c@example.org", "Mango", 3, MI_QUERY},
                             {"d@example.org", "\xc3\x84pfel", 9, 0}});
        CVemmickView& view = *frame->EmailView();
        // Until a column is chosen the rows keep the mailbox's order.
        QCOMPARE(ShownOrder(view), QList<int>({0, 1, 2, 3}));
        view.sortByColumn(CMessageListModel::Size, Qt::AscendingOrder);
        // As text: "100" < "20" < "3" < "9".
        QCOMPARE(ShownOrder(view), QList<int>({1, 0, 2, 3}));
        view.sortByColumn(CMessageListModel::Subject, Qt::AscendingOrder);
        // Decoded "Zebra" sorts as Z; bytes: 'M' < 'Z' < 'a' < 0xC3.
        QCOMPARE(ShownOrder(view), QList<int>({2, 0, 1, 3}));
        // The four subjects differ, so descending is the exact reverse of {2, 0, 1, 3}.
        view.sortByColumn(CMessageListModel::Subject, Qt::DescendingOrder);
        QCOMPARE(ShownOrder(view), QList<int>({3, 1, 0, 2}));
        // Type sorts by image: new, seen, deleted, queried.
        view.sortByColumn(CMessageListModel::Type, Qt::AscendingOrder);
        // Message 3 has no flags, 0 is seen, 1 is marked for deletion and 2 is queried, which
        // gives 3, 0, 1, 2.
        QCOMPARE(ShownOrder(view), QList<int>({3, 0, 1, 2}));
        // Selection queries answer with message indexes, whatever the order.
        view.selectionModel()->select(view.model()->index(0, 0),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
        // Row 0 is selected, and in this order it shows message 3. An answer of 0 would mean that
        // a row number had leaked out.
        QCOMPARE(view.FirstSelectedMessage(), 3);
        // The walk goes on from the message it is given. Nothing else is selected, so it ends with
        // kNone.
        QCOMPARE(view.NextSelectedMessage(3), int(CVemmickView::kNone));
    }

    // The delete command is a toggle. One message starts out queried and one new, to show that the
    // second run brings back each message's own earlier image and not a common one.
    void deletingTwiceRestoresTheImage() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CPopAccounts* account = FillMailbox(
            *frame, {{"a@example.org", "one", 1, MI_QUERY}, {"b@example.org", "two", 2, 0}});
        CVemmickView& view = *frame->EmailView();
        view.SelectMessages({0, 1});
        // The selection has just changed, so the commands are brought up to date before the
        // action's enabled state is read.
        frame->Router().UpdateCommandUI();
        QAction* remove = frame->Commands().Action(Cmd::DeleteMessage);
        QVERIFY(remove->isEnabled());
        QCOMPARE(remove->shortcut(), QKeySequence("Ctrl+Del"));
        // The command goes directly to the router. It works on both selected messages and is
        // finished when the call returns, so the flags can be read at once.
        frame->Router().OnCommand(Cmd::DeleteMessage);
        QVERIFY(account->MessageAt(0)->HasFlag(MI_DELETE));
        QCOMPARE(ShownImage(view, 0), int(CMailImages::State::Deleted));
        QCOMPARE(ShownImage(view, 1), int(CMailImages::State::Deleted));
        // The second run takes away the delete mark and leaves the query mark alone: message 0
        // goes from query plus delete back to query, message 1 from delete back to nothing.
        frame->Router().OnCommand(Cmd::DeleteMessage);
        QCOMPARE(ShownImage(view, 0), int(CMailImages::State::Queried));
        QCOMPARE(ShownImage(view, 1), int(CMailImages::State::NewMessage));
        // The whole flag word is compared, so a bit left behind that the image does not show would
        // be caught too.
        QCOMPARE(account->MessageAt(1)->m_dwFlags, 0u);
    }

    // The format is "(defined,visible)", then one width for each defined column in column order,
    // then the visible columns in the order shown. "(9,7)" is thus followed by nine widths and
    // seven column numbers. The refused rows each break one rule of that format or of the values
    // allowed in it.
    void layoutString_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("accepted");
        // Columns 3 and 8, To and Reply To, are missing from the visible list and therefore
        // hidden.
        QTest::newRow("default") << "(9,7) 40 40 150 150 150 170 150 60 150 0 1 2 4 5 6 7" << true;
        QTest::newRow("reordered, To shown")
            << "(9,8) 40 40 120 90 300 170 150 60 150 0 1 4 3 2 5 6 7" << true;
        // This string agrees with itself, with eight widths and three visible columns, but the
        // list has nine columns.
        QTest::newRow("eight defined columns")
            << "(8,3) 40 40 150 150 150 170 150 60 0 1 2" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("garbage") << "ReportCtrl!" << false;
        // Column numbers run from 0 to 8, so 12 names no column.
        QTest::newRow("column out of range")
            << "(9,3) 40 40 150 150 150 170 150 60 150 0 1 12" << false;
        QTest::newRow("a column twice") << "(9,3) 40 40 150 150 150 170 150 60 150 0 1 1" << false;
        QTest::newRow("without the icon columns")
            << "(9,2) 40 40 150 150 150 170 150 60 150 2 4" << false;
        // The head promises four visible columns and the list names three.
        QTest::newRow("count and list differ")
            << "(9,4) 40 40 150 150 150 170 150 60 150 0 1 2" << false;
        QTest::newRow("trailing text") << "(9,3) 40 40 150 150 150 170 150 60 150 0 1 2 x" << false;
        QTest::newRow("huge width") << "(9,3) 40 40 99999999 150 150 170 150 60 150 0 1 2" << false;
        QTest::newRow("negative") << "(9,3) 40 40 -5 150 150 170 150 60 150 0 1 2" << false;
    }

    // An accepted string must come back from the view unchanged apart from the icon widths. A
    // refused one must give way to the default as a whole, with no part of it used.
    void layoutString() {
        QFETCH(QString, stored);
        QFETCH(bool, accepted);
        CMemoryProfileStore profile;
        // The string has to be in the profile before the frame is created, because the view takes
        // up its layout during creation.
        profile.WriteString("Settings", "ReportCtrl", stored.toStdString());
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CVemmickView& view = *frame->EmailView();
        const QString shown = QString::fromStdString(view.LayoutString());
        // Field 0 is the head and fields 1 and 2 are the icon columns' widths, so section(' ', 3)
        // starts at the first text column.
        if (accepted) {
            // Round trip, except for the icon columns' widths, which are fitted.
            QCOMPARE(shown.section(' ', 3), stored.section(' ', 3));
            // The head is compared separately, since the check above skips it.
            QCOMPARE(shown.section(' ', 0, 0), stored.section(' ', 0, 0));
        } else {
            // For the "negative" row, for example, seven columns must be visible and not the three
            // it asked for. The icon widths lie between the two parts checked here and are left
            // open.
            QVERIFY2(shown.startsWith("(9,7) "), qPrintable(shown));
            QVERIFY2(shown.endsWith(" 150 150 150 170 150 60 150 0 1 2 4 5 6 7"),
                     qPrintable(shown));
        }
        // Closing the frame writes the layout back. A refused string is thereby replaced in the
        // profile by the default that was shown.
        frame->close();
        QCOMPARE(QString::fromStdString(profile.GetString("Settings", "ReportCtrl", "")), shown);
    }

    // The last visible column fills the list; the stored widths stay.
    void theLastColumnFillsTheWindow() {
        CMemoryProfileStore profile;
        // The visible order is 0 1 4 2, so From (column 2, stored width 120) comes last, after
        // Subject (column 4, stored width 300).
        const std::string stored = "(9,4) 40 40 120 90 300 170 150 60 150 0 1 4 2";
        profile.WriteString("Settings", "ReportCtrl", stored);
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        // The stored widths of the visible columns add up to 40 + 40 + 300 + 120 = 500, so a
        // window 1400 wide leaves plenty for the last column to fill.
        frame->resize(1400, 700);
        frame->show();
        CVemmickView& view = *frame->EmailView();
        // Showing and resizing are finished by events. The geometry below is read after they have
        // been handled.
        QCoreApplication::processEvents();
        QHeaderView* header = view.header();
        QCOMPARE(view.LastVisibleColumn(), int(CMessageListModel::From));
        // The column's left edge plus its width must meet the right edge of the viewport, with no
        // gap and nothing to scroll.
        QCOMPARE(header->sectionViewportPosition(CMessageListModel::From) +
                     header->sectionSize(CMessageListModel::From),
                 view.viewport()->width());
        QVERIFY(header->sectionSize(CMessageListModel::From) > 120);
        // Subject takes no share of the spare space.
        QCOMPARE(header->sectionSize(CMessageListModel::Subject), 300);
        // Saved as it was stored, the stretched column's own width included.
        QCOMPARE(QString::fromStdString(view.LayoutString()).section(' ', 3),
                 QString::fromStdString(stored).section(' ', 3));
        // Moved off the end, the column is as wide as it was.
        view.RestoreColumn(CMessageListModel::Date);
        QCoreApplication::processEvents();
        QCOMPARE(view.LastVisibleColumn(), int(CMessageListModel::Date));
        QCOMPARE(header->sectionSize(CMessageListModel::From), 120);
        frame->close();
    }

    // An empty list says why it is empty and what to do.
    void emptyStatesSayWhatToDo() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CVemmickView& view = *frame->EmailView();
        // With no account at all the text differs from that for accounts of which none is
        // selected, which comes further down.
        QCOMPARE(view.EmptyText(), QString(CVemmickView::kNoMailboxes));
        // A mailbox without records is still added and selected, so the list is empty because
        // nothing has been fetched yet.
        FillMailbox(*frame, {});
        QCOMPARE(view.ShownMailbox(), 0);
        QCOMPARE(view.EmptyText(), QString(CVemmickView::kNotChecked));
        QVERIFY(view.EmptyText().contains("Check Selected Mailbox"));
        // The error is set directly on the account and nothing is announced. The text must
        // therefore be worked out from the account's present state when it is asked for.
        frame->Watcher().AccountAt(0)->m_bError = 1;
        QCOMPARE(view.EmptyText(), QString(CVemmickView::kCheckFailed));
        // An index of -1 shows no mailbox, although one exists.
        view.ShowMailboxMessages(-1);
        QCOMPARE(view.EmptyText(), QString(CVemmickView::kNoneSelected));
        // One row is enough for the text to go away.
        FillMailbox(*frame, {{"a@example.org", "Hello"}});
        QCOMPARE(view.EmptyText(), QString());
    }

    void fieldChooserListsHiddenColumns() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CVemmickView& view = *frame->EmailView();
        CFieldChooserBar& chooser = *frame->FieldChooserList();
        // The chooser starts with the two columns that the default layout hides.
        QCOMPARE(chooser.Titles(), QStringList({"To", "Reply To"}));
        view.RemoveColumn(CMessageListModel::Subject);
        view.RemoveColumn(CMessageListModel::Type); // an icon column stays
        // The titles follow column order and not the order of hiding: Subject (4) was removed
        // last, yet stands between To (3) and Reply To (8).
        QCOMPARE(chooser.Titles(), QStringList({"To", "Subject", "Reply To"}));
        QVERIFY(view.isColumnHidden(CMessageListModel::Subject));
        QVERIFY(!view.isColumnHidden(CMessageListModel::Type));
        // Double-click brings To back at the end; a drop puts Subject at position 2.
        emit chooser.itemActivated(chooser.item(0));
        view.RestoreColumn(CMessageListModel::Subject, 2);
        QCOMPARE(chooser.Titles(), QStringList({"Reply To"}));
        // Fields 10 onwards are the visible columns, after the head and nine widths. Removing
        // Subject leaves 0 1 2 5 6 7, To joins at the end as 3, and Subject goes in at position 2,
        // which gives 0 1 4 2 5 6 7 3.
        QCOMPARE(QString::fromStdString(view.LayoutString()).section(' ', 10),
                 QString("0 1 4 2 5 6 7 3"));
        // Reply To dragged from the chooser and dropped on the header's Subject.
        QHeaderView* header = view.header();
        // Five pixels inside Subject's left edge, so the drop falls on that column near its start.
        const QPoint at(header->sectionViewportPosition(CMessageListModel::Subject) + 5,
                        header->height() / 2);
        QMimeData mime;
        // The dragged data is the column number as text; 8 is Reply To.
        mime.setData(CColumnHeader::kMimeType, "8");
        // A drag is acted out with two events sent to the header's viewport. The enter event must
        // be accepted, since in a real drag Qt delivers no drop to a widget that refused it. Both
        // events point to the same mime data, which has to outlive them.
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &drop);
        QVERIFY(chooser.Titles().isEmpty());
        // Reply To lands before the column it was dropped on, so 8 stands directly in front of 4.
        QCOMPARE(QString::fromStdString(view.LayoutString()).section(' ', 10),
                 QString("0 1 8 4 2 5 6 7 3"));
        // Customize Message View shows and hides the chooser.
        frame->show();
        frame->Router().OnCommand(Cmd::FieldChooser);
        QVERIFY(frame->FieldChooserDock()->isVisible());
        frame->Router().OnCommand(Cmd::FieldChooser);
        QVERIFY(!frame->FieldChooserDock()->isVisible());
    }

    void fieldChooserStaysOnTheScreenAndSaysWhatItIsFor() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        frame->show();
        QDockWidget* dock = frame->FieldChooserDock();
        // The available area leaves out things such as a taskbar, and the moved window must fit
        // inside it. The usual place is reckoned from the full screen height instead: on a screen
        // 1080 high it is y 360.
        const QRect screen = frame->screen()->availableGeometry();
        // Its place: x 100, a third down the screen; it fits there and stays.
        QCOMPARE(dock->geometry().topLeft(), QPoint(100, frame->screen()->geometry().height() / 3));
        frame->Router().OnCommand(Cmd::FieldChooser);
        QVERIFY(dock->isVisible());
        QCOMPARE(dock->geometry().topLeft(), QPoint(100, frame->screen()->geometry().height() / 3));
        // The label is looked up by its object name. The result is null if that name changes,
        // hence the check before it is used.
        auto* hint = dock->findChild<QLabel*>("fieldChooserHint");
        QVERIFY(hint);
        QCOMPARE(hint->text(), QString("Drag a column here to hide it; drag it back to show it"));
        QVERIFY(hint->isVisible());
        // One line, and all of it.
        QVERIFY(!hint->wordWrap());
        // A label narrower than its size hint would cut the sentence off.
        QVERIFY(hint->width() >= hint->sizeHint().width());
        // Hides the chooser again, so that the first command in the loop below shows it.
        frame->Router().OnCommand(Cmd::FieldChooser);

        // Where that place, or the user's, would cut it off, it moves onto the screen.
        for (const QPoint& at : {QPoint(screen.right() - 50, screen.bottom() - 60),
                                 QPoint(screen.left() - 300, screen.top() + 10),
                                 QPoint(screen.left() + 20, screen.bottom() + 400)}) {
            // The window is moved while hidden, and the next command shows it. The three places
            // would cut it off at the lower right corner, at the left edge and below the bottom.
            dock->move(at);
            frame->Router().OnCommand(Cmd::FieldChooser);
            QVERIFY(dock->isVisible());
            // frameGeometry includes the title bar and borders, so these have to be on the screen
            // as well.
            QVERIFY2(screen.contains(dock->frameGeometry()), qPrintable(QString("%1,%2 -> %3,%4")
                                                                            .arg(at.x())
                                                                            .arg(at.y())
                                                                            .arg(dock->x())
                                                                            .arg(dock->y())));
            // The command toggles, so the chooser must be hidden again or the next round would
            // hide it instead of showing it.
            frame->Router().OnCommand(Cmd::FieldChooser);
        }
    }

    void refreshTouchesOnlyChangedRows() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CPopAccounts* account = FillMailbox(
            *frame,
            {{"a@example.org", "one", 1, 0}, {"b@example.org", "two", 2, 0}, {"c", "3", 3, 0}});
        CVemmickView& view = *frame->EmailView();
        view.SelectMessages({1});
        CMessageListModel& model = view.Model();
        // Refresh returns the number of rows that changed. Nothing has happened since the fill, so
        // the answer is 0.
        QCOMPARE(model.Refresh(), 0);
        // The flag is changed in the record itself without telling the model, which has to find
        // the difference on its own.
        account->MessageAt(2)->m_dwFlags |= MI_SEEN;
        QCOMPARE(model.Refresh(), 1);
        CMessageInfo* added = account->AddMessage(frame->Host());
        added->SetSubject("four");
        // The spy is attached to the proxy before the change is announced. A model reset would
        // make the view drop its selection, so a new message must arrive without one.
        QSignalSpy resets(&view.Proxy(), &QAbstractItemModel::modelReset);
        frame->Host().MailboxesChanged();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(view.model()->rowCount(), 4);
        QCOMPARE(view.SelectedMessages(), QList<int>({1})); // the user's selection stays
        // A record gone from the middle: listed again, the selection follows its record.
        account->RemoveMessage(0);
        frame->Host().MailboxesChanged();
        QCOMPARE(view.model()->rowCount(), 3);
        // The selected record "two" was message 1 and became message 0 when the one before it
        // went. Keeping the old index would have moved the selection to "3".
        QCOMPARE(view.SelectedMessages(), QList<int>({0}));
        QCOMPARE(view.Model().SortText(0, CMessageListModel::Subject), std::string_view("two"));
    }

    void aMailboxRemovedBehindTheListIsNeverRead() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        // An extra mailbox takes index 0, so the filled one is at index 1 and another account is
        // still there after its removal.
        AddAccount(*frame, "Home");
        FillMailbox(*frame, {{"a@example.org", "one", 1, 0}, {"b@example.org", "two", 2, 0}});
        CVemmickView& view = *frame->EmailView();
        QCOMPARE(view.model()->rowCount(), 2);
        // As a dialog would: the account goes while the list still shows it.
        QVERIFY(frame->Watcher().RemoveAccount(1));
        // The list still has its two rows here, but their records are gone, so a cell must answer
        // with an empty value.
        QVERIFY(view.ViewIndex(0, CMessageListModel::Subject).data().isNull());
        QCOMPARE(view.Model().RecordAt(1), nullptr);
        // Sorting makes the proxy ask for the rows' texts, which is one more way to reach the
        // removed records.
        view.sortByColumn(CMessageListModel::Subject, Qt::AscendingOrder);
        // The rows themselves go once the change has been announced.
        frame->Host().MailboxesChanged();
        QCOMPARE(view.model()->rowCount(), 0);
    }

    void seenMarkingOnlyWhileTheWindowIsVisible() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CPopAccounts* account = FillMailbox(
            *frame,
            {{"a", "new", 1, 0}, {"b", "queried", 2, MI_QUERY}, {"c", "marked", 3, MI_DELETE}});
        CVemmickView& view = *frame->EmailView();
        // The first mailbox in the tree, below its top-level item. Its name is bold while the
        // mailbox has unseen messages.
        QTreeWidgetItem* item = frame->Workspace()->MailboxTree()->topLevelItem(0)->child(0);
        QVERIFY(item->font(0).bold());
        frame->hide();
        // OnSeenTick returns how many messages it marked. The tests call it directly instead of
        // waiting for a timer.
        QCOMPARE(view.OnSeenTick(), 0);
        QCOMPARE(account->UnseenCount(), 3);
        QCOMPARE(ShownImage(view, 0), int(CMailImages::State::NewMessage));
        // A running check only repaints.
        frame->show();
        // The state is set by hand, so no real check has to be running.
        frame->Watcher().State().m_bChecking = true;
        QCOMPARE(view.OnSeenTick(), 0);
        frame->Watcher().State().m_bChecking = false;
        // The queried and the marked message count as unseen too, so all three are marked. Their
        // images stay as they were, because both flags rank above seen.
        QCOMPARE(view.OnSeenTick(), 3);
        QCOMPARE(account->UnseenCount(), 0);
        QCOMPARE(ShownImage(view, 0), int(CMailImages::State::SeenMessage));
        QCOMPARE(ShownImage(view, 1), int(CMailImages::State::Queried));
        QCOMPARE(ShownImage(view, 2), int(CMailImages::State::Deleted));
        QVERIFY(!item->font(0).bold());
        // Once per fill.
        account->AddMessage(frame->Host());
        // This fill has already had its marking, so the added message stays unseen until the
        // change is announced. The next tick then marks that one message and returns 1.
        QCOMPARE(view.OnSeenTick(), 0);
        frame->Host().MailboxesChanged();
        QCOMPARE(view.OnSeenTick(), 1);
    }

    void selectAllAndTheContextMenu() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        FillMailbox(*frame, {{"a", "one", 1, 0}, {"b", "two", 2, 0}, {"c", "three", 3, 0}});
        frame->show();
        CVemmickView& view = *frame->EmailView();
        QCOMPARE(view.SelectedMessages(), QList<int>({0})); // a fill selects message 0
        frame->Router().OnCommand(Cmd::SelectAllMessages);
        QCOMPARE(view.SelectedMessages(), QList<int>({0, 1, 2}));

        QSignalSpy menus(&view, &CVemmickView::MenuRequested);
        const QRect second = view.visualRect(view.ViewIndex(1));
        // The event carries the point twice, in viewport and in screen coordinates. No mouse press
        // goes before it, so the request itself has to select the row.
        QContextMenuEvent onRow(QContextMenuEvent::Mouse, second.center(),
                                view.viewport()->mapToGlobal(second.center()));
        QApplication::sendEvent(view.viewport(), &onRow);
        QCOMPARE(menus.count(), 1);
        QCOMPARE(view.SelectedMessages(), QList<int>({1}));
        // Empty space: no menu, the selection stays.
        const QPoint below(5, view.viewport()->height() - 3);
        QContextMenuEvent onSpace(QContextMenuEvent::Mouse, below,
                                  view.viewport()->mapToGlobal(below));
        QApplication::sendEvent(view.viewport(), &onSpace);
        // Still 1: the count includes the menu asked for on the row above.
        QCOMPARE(menus.count(), 1);
        QCOMPARE(view.SelectedMessages(), QList<int>({1}));
        QMenu* menu = frame->ContextMenu(PopupMenu::Message);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        // The comparison covers the order and the & marks of the shortcut letters. A separator
        // would turn up as an extra empty text and fail it.
        QCOMPARE(texts,
                 QStringList({"&Display Selected Message", "&Delete Selected Message",
                              "&Print Message", "Add to &Friends List", "&Add to Blacklist"}));
    }

    // A right-click is a press, a release and then the context menu request.
    // On empty space the press must not clear the selection: the message
    // commands stay available and no menu opens.
    void aRightClickOnEmptySpaceKeepsTheSelection() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        FillMailbox(*frame, {{"a@x.example", "one", 1, 0},
                             {"b@x.example", "two", 2, 0},
                             {"c@x.example", "three", 3, 0}});
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        CVemmickView& view = *frame->EmailView();
        QSignalSpy menus(&view, &CVemmickView::MenuRequested);
        const QPoint below(5, view.viewport()->height() - 3);
        // Makes sure the point really lies below the last row. Otherwise the clicks would test the
        // wrong case.
        QVERIFY(!view.indexAt(below).isValid());
        // A single row, two rows with a gap between them, and the whole list.
        const QList<QList<int>> selections = {{1}, {0, 2}, {0, 1, 2}};
        for (const QList<int>& selection : selections) {
            view.SelectMessages(selection);
            QTest::mousePress(view.viewport(), Qt::RightButton, Qt::NoModifier, below);
            QTest::mouseRelease(view.viewport(), Qt::RightButton, Qt::NoModifier, below);
            QContextMenuEvent request(QContextMenuEvent::Mouse, below,
                                      view.viewport()->mapToGlobal(below));
            QApplication::sendEvent(view.viewport(), &request);
            QCOMPARE(view.SelectedMessages(), selection);
            // The spy counts across the rounds, so 0 here means that no earlier round opened a
            // menu either.
            QCOMPARE(menus.count(), 0);
            for (int id :
                 {Cmd::DisplayMessage, Cmd::DeleteMessage, Cmd::AddToFriends, Cmd::AddToBlacklist})
                QVERIFY2(frame->Commands().Action(id)->isEnabled(),
                         qPrintable(QString::number(id)));
        }
        // On a row the press selects that row alone, and the menu opens.
        const QPoint onRow = view.visualRect(view.ViewIndex(2)).center();
        // The last round left all three messages selected, so this press must narrow the selection
        // to message 2.
        QTest::mousePress(view.viewport(), Qt::RightButton, Qt::NoModifier, onRow);
        QTest::mouseRelease(view.viewport(), Qt::RightButton, Qt::NoModifier, onRow);
        QContextMenuEvent request(QContextMenuEvent::Mouse, onRow,
                                  view.viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(view.viewport(), &request);
        QCOMPARE(view.SelectedMessages(), QList<int>({2}));
        QCOMPARE(menus.count(), 1);
    }

    void headerTooltipsAndCutOffCells() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        FillMailbox(*frame, {{"someone.with.a.long.address@a-very-long-domain.example.org",
                              std::string(100 * 1024, 's'), 1, 0},
                             {"b", "short", 2, 0}});
        frame->show();
        CVemmickView& view = *frame->EmailView();
        QCOMPARE(
            view.model()->headerData(CMessageListModel::Subject, Qt::Horizontal, Qt::ToolTipRole),
            QVariant("Sort by: Subject"));
        // Type is an icon column, and its tooltip still gives its name in words.
        QCOMPARE(view.model()->headerData(CMessageListModel::Type, Qt::Horizontal, Qt::ToolTipRole),
                 QVariant("Sort by: Type"));
        const QString tip = view.CellToolTip(view.ViewIndex(0, CMessageListModel::From));
        QCOMPARE(tip, QString("someone.with.a.long.address@a-very-long-domain.example.org"));
        // A cell that fits has no tooltip, since it would repeat what can already be read.
        QVERIFY(view.CellToolTip(view.ViewIndex(1, CMessageListModel::Subject)).isEmpty());
        // A 100 KB subject is cut for the cell and the tooltip.
        const QString cell = view.ViewIndex(0, CMessageListModel::Subject).data().toString();
        QCOMPARE(cell.size(), CMessageListModel::kMaxCellLength);
        // The subject has 100 * 1024 = 102400 characters, so the tooltip must have a limit of its
        // own.
        QVERIFY(view.CellToolTip(view.ViewIndex(0, CMessageListModel::Subject)).size() < 5000);
        // The model's own memory stays far below the 102400 bytes of that subject, which shows
        // that it keeps no full copy of it.
        QVERIFY(view.Model().OwnBytes() < 20000);
    }

    void tooltipsShowServerTextAsItCame() {
        // A sender or subject that looks like markup is shown as the text it
        // is, never drawn as markup (a spammer's giant picture or colours).
        const std::string pad(120, 'x');
        // A tooltip appears for cut-off cells, so the 120 extra letters make each text too wide
        // for its column. The last text has loose < & > signs that form no tag.
        const std::string texts[] = {
            "<b>Bob</b> <bob@example.org> " + pad,
            "<img src=\"x\" width=\"4000\" height=\"4000\"> FREE " + pad,
            "<font color=green>Your bank</font> " + pad,
            "a < b & c > d " + pad,
        };
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        QList<CRecord> records;
        for (const std::string& text : texts)
            records.append({text, text, 10, 0});
        FillMailbox(*frame, records);
        frame->show();
        CVemmickView& view = *frame->EmailView();
        for (int row = 0; row < int(std::size(texts)); ++row)
            for (int column : {int(CMessageListModel::From), int(CMessageListModel::Subject)}) {
                const QString tip = view.CellToolTip(view.ViewIndex(row, column));
                QVERIFY2(!tip.isEmpty(), texts[row].c_str());
                // The visible text must equal the original character for character, tags included.
                // Markup that took effect would be missing from it.
                QCOMPARE(ShownTip(tip), QString::fromStdString(texts[row]));
            }
    }

    void listOptions() {
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        CVemmickView& view = *frame->EmailView();
        QVERIFY(!view.alternatingRowColors() && !view.GridHorizontal() && !view.GridVertical());
        CSettings& settings = frame->Watcher().Settings();
        // The vertical grid is left off, to show that the two grid options work separately.
        settings.HorizGrid = settings.AltColors = 1;
        // The new settings are not picked up on the spot; leaving the list and coming back applies
        // them.
        frame->Router().OnCommand(Cmd::ShowFilters);
        frame->Router().OnCommand(Cmd::ShowEmails); // switching back applies the options
        QVERIFY(view.alternatingRowColors() && view.GridHorizontal() && !view.GridVertical());
        QCOMPARE(view.palette().color(QPalette::AlternateBase), QColor(192, 216, 192));
    }

    void checkAgainstDovecotFillsTheList() {
        CDovecotServer server;
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        QVERIFY(server.AddUser("alice", "secret"));
        // The first message has an encoded subject and no content type, the second a plain subject
        // and a multipart body.
        QVERIFY(server.DeliverAll(
            "alice",
            {"From: Ann <a@example.org>\r\nTo: alice@example.org\r\n"
             "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n\r\nbody\r\n",
             "From: b@example.org\r\nTo: alice@example.org\r\nSubject: second\r\n"
             "Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\n\r\nhi\r\n--x--\r\n"}));
        CMemoryProfileStore profile;
        auto frame = MakeFrame(profile, m_dialer, m_clock);
        QVERIFY(frame->Create());
        AddAccount(*frame, "alice", server.Port(), "alice", "secret");
        frame->Workspace()->SelectMailbox(0);
        // The check is finished when this call returns, so the rows can be counted straight away.
        frame->Router().OnCommand(Cmd::CheckSelected);
        CVemmickView& view = *frame->EmailView();
        QCOMPARE(view.model()->rowCount(), 2);
        // The encoded bytes C3 BC and C3 9F are UTF-8 for ü and ß.
        QCOMPARE(view.ViewIndex(0, CMessageListModel::Subject).data().toString(),
                 QString::fromUtf8("Grüße"));
        QCOMPARE(view.ViewIndex(0, CMessageListModel::From).data().toString(),
                 QString("Ann <a@example.org>"));
        // The only part of message 1 is the plain text "hi", so its multipart/mixed type is enough
        // to bring up the paperclip.
        QCOMPARE(view.Model().SortImage(1, CMessageListModel::Attachments),
                 int(CMailImages::State::Paperclip));
        QCOMPARE(view.SelectedMessages(), QList<int>({0}));
        QCOMPARE(frame->Workspace()->MailboxTree()->topLevelItem(0)->child(0)->text(0),
                 QString("alice (2)"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the generated moc code has to be included
// after it. Without that its meta-object would be undefined at link time.
TARNWICK_GUI_TEST_MAIN(MailListTest)
#include "MailListTest.moc"
