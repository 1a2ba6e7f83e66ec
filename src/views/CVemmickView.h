#pragma once

#include <QTimer>
#include <QTreeView>

#include <array>

#include "CMessageListModel.h"

class CColumnHeader;
class CFieldChooserBar;
class CMailWatcher;
class CMessageSortProxy;
class CPopAccounts;
class CProfileStore;
class CReportLayout;

// The e-mail list: one row per message of the shown mailbox, sortable by
// any column, with the state and attachment images, a field chooser for the
// hidden columns and the layout kept in the profile. Row r always stands for
// message r of the mailbox: every selection query answers with message
// indexes, whatever the sorted order.
//
// Two timers run once InitialSetUp started them: every five seconds the
// listed new messages are marked seen, once, after each fill, if the main
// window is in front of the user and no check runs; every half second the
// tray's new-mail state ends once the window is visible.
class CVemmickView : public QTreeView {
    Q_OBJECT
public:
    using Column = CMessageListModel::Column;
    static constexpr int kFixedColumns = 2;
    static constexpr int kSeenTickMs = 5000;
    static constexpr int kNewMailTickMs = 500;
    static constexpr int kNone = -2;
    // What an empty list says, by why it is empty.
    static constexpr const char* kNoMailboxes =
        "No mailboxes yet: choose Mailboxes > New Mailbox Wizard to add one.";
    static constexpr const char* kNoneSelected =
        "Select a mailbox in the Mailboxes tree to see its messages.";
    static constexpr const char* kNotChecked =
        "No messages yet: the mailbox has not been checked, or no mail is waiting on its "
        "server.\nChoose Mailboxes > Check Selected Mailbox to check it now.";
    static constexpr const char* kCheckFailed =
        "No messages: the last check of this mailbox failed. Point at the mailbox in the "
        "Mailboxes tree to read why, then choose Mailboxes > Check Selected Mailbox to try "
        "again.";

    CVemmickView(CMailWatcher& watcher, QWidget* parent = nullptr);
    ~CVemmickView() override;

    static QString ColumnTitle(int column) { return CMessageListModel::ColumnTitle(column); }

    // Attaches the field chooser, restores the saved layout (the default
    // where none is accepted), applies the list options and, with timers,
    // starts the two ticks.
    void InitialSetUp(CFieldChooserBar* chooser, const CProfileStore& profile, bool timers);

    // Lists the messages of that mailbox (-1: none). The mailbox already
    // shown is refreshed in place: only changed rows are touched and the
    // selection and scroll position stay. Another mailbox is listed from
    // scratch with message 0 selected.
    void ShowMailboxMessages(int index);
    int ShownMailbox() const { return m_nShownMailbox; }
    void RefreshMessageRow(int row);
    // Message indexes of the selection, in ascending order; kNone at the end.
    int FirstSelectedMessage() const;
    int NextSelectedMessage(int index) const;
    QList<int> SelectedMessages() const;
    // Selects exactly these messages (tests and Select All).
    void SelectMessages(const QList<int>& messages);
    void SelectAllMessages();
    // Sets (set) or inverts (toggle) MI_DELETE on every selected message of
    // the shown mailbox and rewrites its row.
    void MarkSelectedForDeletion(bool set);
    // Sets MI_DISPLAY_REQUESTED on the first selected message; the mailbox
    // index to check for its text, or -1 when nothing is selected.
    int RequestMessageText();
    // Grid lines and alternating colours from HorizGrid, VertGrid, AltColors.
    void ApplyListOptions();

    // The layout as stored ("ReportCtrl") and back; a value not accepted
    // gives the default layout and false.
    std::string LayoutString() const;
    bool ApplyLayoutString(const std::string& text);
    void ShowDefaultLayout();
    void SaveLayout(CProfileStore& profile) const;
    void RestoreLayout(const CProfileStore& profile);

    // The columns that are defined but hidden, in index order.
    QList<std::pair<int, QString>> HiddenColumns() const;
    QStringList HiddenColumnTitles() const;
    // Hides a text column (it goes to the field chooser); the icon columns stay.
    void RemoveColumn(int column);
    // Shows a column again at that visual position (-1: at the end).
    void RestoreColumn(int column, int visual = -1);

    // Stops both ticks (the main window is closing).
    void StopTicks();
    // Stops the ticks and lists nothing, without a look at any record: the
    // core is about to go.
    void ReleaseMailbox();
    // The ticks, also for tests. The seen tick answers with the number of
    // records it marked seen.
    int OnSeenTick();
    void OnNewMailTick();
    // The main window runs "Clear All Entries & Re-check": no seen marking.
    void SetClearing(bool clearing) { m_bClearing = clearing; }
    bool SeenMarkingDone() const { return m_bSeenDone; }

    CMessageListModel& Model() { return *m_pModel; }
    CMessageSortProxy& Proxy() { return *m_pProxy; }
    QModelIndex ViewIndex(int message, int column = 0) const;
    int MessageAtRow(const QModelIndex& viewIndex) const;
    bool GridHorizontal() const { return m_bHorizGrid; }
    bool GridVertical() const { return m_bVertGrid; }
    // The column that fills the rest of the window's width.
    int LastVisibleColumn() const;
    // The text the list shows while it has no rows, "" while it has some.
    QString EmptyText() const;
    // Recorded cell tooltips are what a pointer rest would show (tests).
    QString CellToolTip(const QModelIndex& viewIndex) const;

signals:
    // A left-button press: the message at the pointer, kNone on empty space.
    void MessagePressed(int message);
    // A right-click on a row, after it was selected alone.
    void MenuRequested(const QPoint& globalPos);
    // The seen tick changed records: the tree's counts need a refresh.
    void SeenMarked();
    // The seen tick met a running check: the main window repaints.
    void RepaintRequested();
    // The set of hidden columns changed.
    void ColumnsChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    CPopAccounts* ShownAccount() const;
    void UpdateChooser();
    int FixedWidth() const;

    CMailWatcher& m_watcher;
    CMessageListModel* m_pModel = nullptr;
    CMessageSortProxy* m_pProxy = nullptr;
    CColumnHeader* m_pHeader = nullptr;
    CFieldChooserBar* m_pChooser = nullptr;
    std::array<int, CMessageListModel::Count> m_arrWidths{};
    int m_nShownMailbox = -1;
    bool m_bSeenDone = false;
    bool m_bClearing = false;
    bool m_bApplying = false; // a layout is being applied: widths are not the user's
    bool m_bHorizGrid = false;
    bool m_bVertGrid = false;
    QTimer m_seenTimer;
    QTimer m_newMailTimer;
};
