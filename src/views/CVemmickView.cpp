/*
 * Shows the messages of one mailbox as a sortable list and handles its selection, column layout,
 * periodic ticks, tooltips and grid lines. Callers speak in message indexes of the mailbox, while
 * Qt speaks in rows of the sorted proxy; ViewIndex and MessageAtRow translate between them.
 * ShowMailboxMessages fills the list and clears m_bSeenDone, upon which OnSeenTick marks the
 * messages seen once the window is visible and no check runs. The wanted column widths live in
 * m_arrWidths, apart from the header's current sizes, and m_bApplying keeps layout changes made by
 * code from overwriting them.
 */
#include "CVemmickView.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <set>

#include "CColumnHeader.h"
#include "CEmptyListText.h"
#include "CFieldChooserBar.h"
#include "CMessageSortProxy.h"
#include "CReportLayout.h"
#include "check/CMailWatcher.h"
#include "guikit/CText.h"
#include "records/CAccountList.h"
#include "records/CPopAccounts.h"
#include "records/CRecordChanges.h"
#include "services/CProfileStore.h"
#include "services/CProfileValues.h"
#include "services/CWatcherHost.h"

namespace {

// In the order of CMessageListModel::Column. Columns below kFixedColumns take their width from
// FixedWidth() instead of this table.
constexpr int kDefaultWidths[CMessageListModel::Count] = {0, 0, 150, 150, 150, 170, 150, 60, 150};
// Leaves out columns 3 and 8, To and Reply To, which the field chooser then offers.
const QList<int> kDefaultVisible = {0, 1, 2, 4, 5, 6, 7};
// Alternate rows are drawn on light green.
const QColor kAlternate(192, 216, 192);

} // namespace

CVemmickView::CVemmickView(CMailWatcher& watcher, QWidget* parent)
    : QTreeView(parent), m_watcher(watcher) {
    setObjectName("emailList");
    m_pModel = new CMessageListModel(this);
    m_pModel->SetAccountList(&watcher.Accounts());
    m_pProxy = new CMessageSortProxy(*m_pModel, this);
    m_pHeader = new CColumnHeader(kFixedColumns, this);
    setHeader(m_pHeader);
    setModel(m_pProxy);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    // Turning sorting on makes Qt sort at once by the header's current indicator, which is why the
    // indicator and the proxy are reset further down, after this call.
    setSortingEnabled(true);
    setIconSize(QSize(16, 16));
    setTextElideMode(Qt::ElideRight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing is sorted until the user clicks a header.
    m_pHeader->setSortIndicator(-1, Qt::AscendingOrder);
    // Column -1 puts the proxy back into the order of the model, so the rows start out in mailbox
    // order.
    m_pProxy->sort(-1);
    for (int column = 0; column < CMessageListModel::Count; ++column)
        m_arrWidths[column] = column < kFixedColumns ? FixedWidth() : kDefaultWidths[column];
    for (int column = 0; column < kFixedColumns; ++column)
        m_pHeader->setSectionResizeMode(column, QHeaderView::Fixed);
    // Comes before the sectionResized connection below, so m_arrWidths holds the defaults before
    // the first resize can be recorded.
    ShowDefaultLayout();

    // The last visible column fills the window; its own width stays what
    // the layout holds, so that it comes back when the column moves.
    m_pHeader->setStretchLastSection(true);
    // Records a width the user drags. A size of 0 comes from hiding a section, and the last
    // visible column is stretched to the window: a Size column of 60 stretched to 400 keeps 60
    // here.
    connect(m_pHeader, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!m_bApplying && size > 0 && column >= kFixedColumns && !isColumnHidden(column) &&
            column != LastVisibleColumn())
            m_arrWidths[column] = size;
    });
    connect(m_pHeader, &CColumnHeader::ColumnRemoved, this, &CVemmickView::RemoveColumn);
    connect(m_pHeader, &CColumnHeader::ColumnDropped, this, &CVemmickView::RestoreColumn);
    m_seenTimer.setInterval(kSeenTickMs);
    m_newMailTimer.setInterval(kNewMailTickMs);
    connect(&m_seenTimer, &QTimer::timeout, this, &CVemmickView::OnSeenTick);
    connect(&m_newMailTimer, &QTimer::timeout, this, &CVemmickView::OnNewMailTick);
}

CVemmickView::~CVemmickView() {
    StopTicks();
}

// Cuts the ties to the mailbox: afterwards the model holds no pointer to the account list, an
// account or a record. The ticks stop first because their handlers read the watcher and the shown
// account.
void CVemmickView::ReleaseMailbox() {
    StopTicks();
    m_nShownMailbox = -1;
    m_pModel->SetAccountList(nullptr);
    m_pModel->SetMailbox(nullptr);
}

void CVemmickView::StopTicks() {
    m_seenTimer.stop();
    m_newMailTimer.stop();
}

// The 16 is the icon size set in the constructor. With a header margin of 4 the result is 16 + 8 +
// 8 = 32.
int CVemmickView::FixedWidth() const {
    // Fitted to the header's image, with the style's margins.
    return 16 + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 8;
}

void CVemmickView::InitialSetUp(CFieldChooserBar* chooser, const CProfileStore& profile,
                                bool timers) {
    m_nShownMailbox = -1;
    // Stored before the layout is restored, because RestoreLayout ends in UpdateChooser, which
    // fills the chooser with the hidden columns.
    m_pChooser = chooser;
    if (m_pChooser)
        connect(m_pChooser, &CFieldChooserBar::ColumnActivated, this,
                [this](int column) { RestoreColumn(column, -1); });
    RestoreLayout(profile);
    ApplyListOptions();
    // Without timers no tick comes by itself, and messages stay unseen until OnSeenTick is called
    // directly.
    if (timers) {
        m_seenTimer.start();
        m_newMailTimer.start();
    }
}

// --- Filling -------------------------------------------------------------------

int CVemmickView::LastVisibleColumn() const {
    // Goes from right to left in the order on screen, which differs from the column numbers once a
    // column has been moved. Hidden sections still have a place in that order and are skipped.
    for (int visual = m_pHeader->count() - 1; visual >= 0; --visual)
        if (const int column = m_pHeader->logicalIndex(visual); !m_pHeader->isSectionHidden(column))
            return column;
    return -1;
}

CPopAccounts* CVemmickView::ShownAccount() const {
    return m_nShownMailbox >= 0 ? m_watcher.AccountAt(m_nShownMailbox) : nullptr;
}

void CVemmickView::ShowMailboxMessages(int index) {
    CPopAccounts* account = index >= 0 ? m_watcher.AccountAt(index) : nullptr;
    // Both the index and the account must match, since after a change in the account list the same
    // index can stand for another mailbox.
    if (account && index == m_nShownMailbox && account == m_pModel->Mailbox()) {
        // The same mailbox again (after a check): keep what the user has.
        // The records as listed: the account may have lost some meanwhile.
        std::vector<const CMessageInfo*> selected;
        // RecordAt gives null for a row whose record no longer stands at its index. The pointers
        // kept here are just compared later, not followed.
        for (int message : SelectedMessages())
            selected.push_back(m_pModel->RecordAt(message));
        const int scroll = verticalScrollBar()->value();
        m_pModel->Refresh();
        // Refresh keeps the selection when it merely updates or appends rows, but a full reset
        // drops it. In that case the records are looked up again by address: with messages 1 and 3
        // selected and message 5 removed, 1 and 3 are selected again and the scroll position is
        // put back.
        if (selectionModel()->selectedRows().isEmpty() && !selected.empty()) {
            QList<int> again;
            for (int i = 0; i < account->MessageCount(); ++i)
                if (std::find(selected.begin(), selected.end(), account->MessageAt(i)) !=
                    selected.end())
                    again << i;
            SelectMessages(again);
            verticalScrollBar()->setValue(scroll);
        }
        // Like every fill that lists a message: the next tick marks them seen.
        if (account->MessageCount() > 0)
            m_bSeenDone = false;
        // If none of the selected records was found again, the first message is selected, as on a
        // fresh fill.
        if (SelectedMessages().isEmpty() && account->MessageCount() > 0)
            SelectMessages({0});
        return;
    }
    // Another mailbox, or none. The index is stored even if there is no account or it is empty;
    // the list is then blank and EmptyText picks the message to paint.
    m_nShownMailbox = index;
    m_pModel->SetMailbox(account);
    if (!account || account->MessageCount() == 0)
        return;
    m_bSeenDone = false;
    SelectMessages({0});
    // With a sorted list, message 0 can stand anywhere, so it has to be scrolled into view.
    scrollTo(ViewIndex(0));
}

void CVemmickView::RefreshMessageRow(int row) {
    m_pModel->RefreshRow(row);
}

QModelIndex CVemmickView::ViewIndex(int message, int column) const {
    return m_pProxy->mapFromSource(m_pModel->index(message, column));
}

// Gives the message index, which is independent of the sort order, or kNone for an invalid index
// such as empty space.
int CVemmickView::MessageAtRow(const QModelIndex& viewIndex) const {
    return viewIndex.isValid() ? m_pProxy->mapToSource(viewIndex).row() : kNone;
}

QList<int> CVemmickView::SelectedMessages() const {
    QList<int> messages;
    for (const QModelIndex& row : selectionModel()->selectedRows())
        messages << m_pProxy->mapToSource(row).row();
    // selectedRows promises no order. FirstSelectedMessage and NextSelectedMessage depend on
    // ascending message indexes, which need not be the order on screen.
    std::sort(messages.begin(), messages.end());
    return messages;
}

int CVemmickView::FirstSelectedMessage() const {
    const QList<int> messages = SelectedMessages();
    return messages.isEmpty() ? kNone : messages.first();
}

// Steps through the selection by message index, and index itself need not be selected. With 1, 4
// and 7 selected, 4 gives 7 and 7 gives kNone.
int CVemmickView::NextSelectedMessage(int index) const {
    for (int message : SelectedMessages())
        if (message > index)
            return message;
    return kNone;
}

// Replaces the selection in one step, so listeners hear of one change instead of one per message.
// Indexes outside the list are skipped, and an empty list clears the selection.
void CVemmickView::SelectMessages(const QList<int>& messages) {
    QItemSelection selection;
    for (int message : messages) {
        const QModelIndex first = ViewIndex(message, 0);
        if (first.isValid())
            selection.select(first, ViewIndex(message, CMessageListModel::Count - 1));
    }
    selectionModel()->select(selection,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The current row moves to the first message given. NoUpdate is needed because moving it would
    // otherwise replace the selection just made.
    if (!messages.isEmpty())
        selectionModel()->setCurrentIndex(ViewIndex(messages.first()),
                                          QItemSelectionModel::NoUpdate);
}

void CVemmickView::SelectAllMessages() {
    CPopAccounts* account = ShownAccount();
    if (!account)
        return;
    setFocus();
    QList<int> all;
    for (int i = 0; i < account->MessageCount(); ++i)
        all << i;
    SelectMessages(all);
}

// With set the selected messages are marked; without it their marks are toggled. The records
// change first, and then the rows reported as changed are read again.
void CVemmickView::MarkSelectedForDeletion(bool set) {
    CPopAccounts* account = ShownAccount();
    if (!account)
        return;
    const QList<int> selected = SelectedMessages();
    const std::vector<int> changed = CRecordChanges::ChangeDeletion(
        *account, std::vector<int>(selected.begin(), selected.end()),
        set ? CRecordChanges::Deletion::Mark : CRecordChanges::Deletion::Toggle);
    for (int message : changed)
        RefreshMessageRow(message);
}

// Asks for the text of the first selected message and returns the mailbox index. The result is -1
// without a mailbox or selection, or if RequestText returns false.
int CVemmickView::RequestMessageText() {
    CPopAccounts* account = ShownAccount();
    const int message = FirstSelectedMessage();
    if (!account || message == kNone || !CRecordChanges::RequestText(*account, message))
        return -1;
    return m_nShownMailbox;
}

void CVemmickView::ApplyListOptions() {
    const CSettings& settings = m_watcher.Settings();
    m_bHorizGrid = settings.HorizGrid != 0;
    m_bVertGrid = settings.VertGrid != 0;
    QPalette colours = palette();
    colours.setColor(QPalette::AlternateBase, kAlternate);
    setPalette(colours);
    setAlternatingRowColors(settings.AltColors != 0);
    // The grid switches are members that drawRow reads, so Qt does not notice a change in them and
    // has to be told to repaint.
    viewport()->update();
}

// --- Columns and layout ------------------------------------------------------------

std::string CVemmickView::LayoutString() const {
    CReportLayout layout;
    // The widths come from m_arrWidths, not from the header, where a hidden column has size 0 and
    // the last visible one is stretched. A later session thus gets the width the user chose.
    for (int column = 0; column < CMessageListModel::Count; ++column)
        layout.arrWidths.push_back(column < kFixedColumns ? FixedWidth() : m_arrWidths[column]);
    for (int visual = 0; visual < m_pHeader->count(); ++visual) {
        const int column = m_pHeader->logicalIndex(visual);
        if (!m_pHeader->isSectionHidden(column))
            layout.arrVisible.push_back(column);
    }
    return layout.Format();
}

// Replaces the whole layout or, if the text does not parse for these columns, falls back to the
// default and returns false.
bool CVemmickView::ApplyLayoutString(const std::string& text) {
    CReportLayout layout;
    if (!layout.Parse(text, CMessageListModel::Count, kFixedColumns)) {
        ShowDefaultLayout();
        return false;
    }
    // Hiding, moving and resizing below emit sectionResized with passing sizes. The guard keeps
    // those out of m_arrWidths.
    m_bApplying = true;
    for (int column = 0; column < CMessageListModel::Count; ++column)
        m_pHeader->setSectionHidden(column, true);
    // The stored widths of the fixed columns are ignored, as theirs follow the current style.
    for (int column = kFixedColumns; column < CMessageListModel::Count; ++column)
        m_arrWidths[column] = layout.arrWidths[static_cast<std::size_t>(column)];
    // Places the columns from left to right, so a place once filled is not disturbed and hidden
    // columns drift to the right. For 0 1 4 2, column 4 moves from place 4 to 2, which pushes
    // column 2 to place 3, where it belongs.
    for (std::size_t visual = 0; visual < layout.arrVisible.size(); ++visual) {
        const int column = layout.arrVisible[visual];
        m_pHeader->moveSection(m_pHeader->visualIndex(column), static_cast<int>(visual));
        m_pHeader->setSectionHidden(column, false);
        m_pHeader->resizeSection(column, m_arrWidths[column]);
    }
    m_bApplying = false;
    UpdateChooser();
    return true;
}

void CVemmickView::ShowDefaultLayout() {
    m_bApplying = true;
    // Ascending order matters here as well: when column n moves to place n, the places before it
    // are already settled.
    for (int column = 0; column < CMessageListModel::Count; ++column) {
        m_arrWidths[column] = column < kFixedColumns ? FixedWidth() : kDefaultWidths[column];
        m_pHeader->moveSection(m_pHeader->visualIndex(column), column);
        m_pHeader->setSectionHidden(column, !kDefaultVisible.contains(column));
        m_pHeader->resizeSection(column, m_arrWidths[column]);
    }
    m_bApplying = false;
    UpdateChooser();
}

void CVemmickView::SaveLayout(CProfileStore& profile) const {
    profile.WriteString(CProfileValues::kSettingsSection, CProfileValues::kReportCtrl,
                        LayoutString());
}

void CVemmickView::RestoreLayout(const CProfileStore& profile) {
    ApplyLayoutString(
        profile.GetString(CProfileValues::kSettingsSection, CProfileValues::kReportCtrl, ""));
}

// Lists the hidden columns by column number, not in the order they were removed.
QList<std::pair<int, QString>> CVemmickView::HiddenColumns() const {
    QList<std::pair<int, QString>> hidden;
    for (int column = 0; column < CMessageListModel::Count; ++column)
        if (m_pHeader->isSectionHidden(column))
            hidden.append({column, ColumnTitle(column)});
    return hidden;
}

QStringList CVemmickView::HiddenColumnTitles() const {
    QStringList titles;
    for (const auto& column : HiddenColumns())
        titles << column.second;
    return titles;
}

void CVemmickView::UpdateChooser() {
    if (m_pChooser)
        m_pChooser->SetHiddenColumns(HiddenColumns());
    emit ColumnsChanged();
}

// Ignores the fixed columns, unknown numbers and columns already hidden. The width stays in
// m_arrWidths, because the resize to 0 is not recorded, and RestoreColumn uses it again.
void CVemmickView::RemoveColumn(int column) {
    if (column < kFixedColumns || column >= CMessageListModel::Count ||
        m_pHeader->isSectionHidden(column))
        return;
    m_pHeader->setSectionHidden(column, true);
    UpdateChooser();
}

// Moves a visible column or brings a hidden one back at a place. A negative or too large place
// means the far right, as when the chooser passes -1, and a text column dropped at place 0 lands
// at kFixedColumns.
void CVemmickView::RestoreColumn(int column, int visual) {
    if (column < 0 || column >= CMessageListModel::Count)
        return;
    const int from = m_pHeader->visualIndex(column);
    int to = visual < 0 || visual >= m_pHeader->count() ? m_pHeader->count() - 1 : visual;
    // The icon columns stay in front of the text columns that come back.
    to = std::max(to, column < kFixedColumns ? 0 : kFixedColumns);
    if (from != to)
        m_pHeader->moveSection(from, to);
    if (m_pHeader->isSectionHidden(column)) {
        // A stored layout may hold a width of 0, which would bring the column back invisible, so
        // the default width steps in.
        const int width = m_arrWidths[column] > 0 ? m_arrWidths[column] : kDefaultWidths[column];
        // Showing a section first gives it the size the header remembers, possibly a stretched
        // one. The guard keeps that size from being recorded before the wanted width is set.
        m_bApplying = true;
        m_pHeader->setSectionHidden(column, false);
        m_bApplying = false;
        m_pHeader->resizeSection(column, width);
    }
    UpdateChooser();
}

// --- Ticks ---------------------------------------------------------------------------

int CVemmickView::OnSeenTick() {
    const CWatcherState& state = m_watcher.State();
    // During a check the tick just asks for a repaint. m_bSeenDone stays as it is, so the marking
    // waits for a tick after the check.
    if (state.m_bChecking) {
        emit RepaintRequested();
        return 0;
    }
    if (m_bClearing)
        return 0;
    // While the window is hidden the user has not seen the messages, so they stay new and a later
    // tick tries again.
    if (!m_watcher.Host().IsMainWindowVisible() || m_bSeenDone)
        return 0;
    // One marking per fill: later ticks return early until ShowMailboxMessages lists messages
    // again.
    m_bSeenDone = true;
    CPopAccounts* account = ShownAccount();
    int marked = 0;
    if (account) {
        marked = static_cast<int>(CRecordChanges::MarkAllSeen(*account).size());
        // MarkAllSeen changes the records alone. This brings the model's flag snapshots in line
        // and repaints the rows whose image changed.
        m_pModel->TakeFlags(*account);
    }
    emit SeenMarked();
    return marked;
}

void CVemmickView::OnNewMailTick() {
    m_watcher.Notifier().AcknowledgeNewMail();
}

// --- Mouse, tooltips, painting ---------------------------------------------------------

void CVemmickView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // The press comes before the context menu request: on empty space the
    // tree would clear the selection, and with it every message command.
    if (event->button() == Qt::RightButton && !index.isValid()) {
        event->accept();
        return;
    }
    // The tree updates the selection first, so whoever receives MessagePressed finds the new one.
    // A left press on empty space sends kNone.
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit MessagePressed(MessageAtRow(index));
}

void CVemmickView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (!index.isValid()) {
        // Empty space: no menu, and the selection stays as it is.
        event->accept();
        return;
    }
    // The menu acts on the message under the pointer: a larger selection is reduced to it before
    // MenuRequested goes out.
    SelectMessages({MessageAtRow(index)});
    setFocus(Qt::MouseFocusReason);
    emit MenuRequested(event->globalPos());
    event->accept();
}

QString CVemmickView::CellToolTip(const QModelIndex& viewIndex) const {
    if (!viewIndex.isValid() || viewIndex.column() < kFixedColumns)
        return {};
    const QString shown = viewIndex.data(Qt::DisplayRole).toString();
    const QRect cell = visualRect(viewIndex);
    // The space the cell keeps free on both sides of its text. With a style margin of 2 this is 6,
    // so in a cell 150 wide a text of 144 fits and one of 145 gets a tooltip.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    if (shown.isEmpty() || fontMetrics().horizontalAdvance(shown) + margin <= cell.width())
        return {};
    // Takes the text from the model again, since the cell's own text may already be cut to
    // kMaxCellLength.
    return Text::PlainToolTip(m_pModel->FullText(MessageAtRow(viewIndex), viewIndex.column()));
}

bool CVemmickView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = CellToolTip(index);
        // An empty tip hides the one still showing from another cell. Passing the cell's rectangle
        // to showText makes Qt hide the tip once the pointer leaves the cell.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
        return true;
    }
    return QTreeView::viewportEvent(event);
}

// Goes from the general to the particular: no mailbox at all, none selected, then a mailbox
// without messages, where m_bError decides between kCheckFailed and kNotChecked.
QString CVemmickView::EmptyText() const {
    if (m_pProxy->rowCount() != 0)
        return {};
    if (m_watcher.AccountCount() == 0)
        return kNoMailboxes;
    const CPopAccounts* account = ShownAccount();
    if (!account)
        return kNoneSelected;
    return account->m_bError ? kCheckFailed : kNotChecked;
}

void CVemmickView::paintEvent(QPaintEvent* event) {
    // The tree paints first, as its background would otherwise cover the text.
    QTreeView::paintEvent(event);
    CEmptyListText::Paint(*this, EmptyText());
}

void CVemmickView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // The lines are drawn after the cells, or the row's background would cover them.
    QTreeView::drawRow(painter, option, index);
    if (!m_bHorizGrid && !m_bVertGrid)
        return;
    // The tree uses the same painter for the rows that follow, so the pen has to be put back.
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    const QRect row = option.rect;
    if (m_bHorizGrid)
        painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    if (m_bVertGrid) {
        for (int visual = 0; visual < m_pHeader->count(); ++visual) {
            const int column = m_pHeader->logicalIndex(visual);
            if (m_pHeader->isSectionHidden(column))
                continue;
            // The last pixel inside the column, following horizontal scrolling: a column at 32
            // with width 150 gets its line at 181.
            const int x =
                m_pHeader->sectionViewportPosition(column) + m_pHeader->sectionSize(column) - 1;
            painter->drawLine(x, row.top(), x, row.bottom());
        }
    }
    painter->restore();
}
