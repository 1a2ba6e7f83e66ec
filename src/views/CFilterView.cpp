/*
 * Shows one of the engine's four rule lists as a flat tree and runs the commands that change it.
 * ShowFilterList picks the list and hands it to the model, whose reset brings the column layout up
 * to date and tells listeners that the selection changed. Keys and window commands end in the same
 * bound handlers, so both obey the same enabled states. Adding and modifying go through RunSetup,
 * which fills a separate entry; the engine's rule and the filter files change only after OK. Row
 * numbers double as rule indexes, so a change to a list must be followed by refilling the rows it
 * touches.
 */
#include "CFilterView.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include "CEmptyListText.h"
#include "CFilterListModel.h"
#include "check/CMailWatcher.h"
#include "filter/CFilterEngine.h"
#include "guikit/CCommandIds.h"
#include "services/CWatcherHost.h"

namespace {

// The pointer leads into the engine itself, so the caller must not delete it. A value outside the
// four kinds gives nullptr.
CRuleList* ListOfKind(CFilterEngine& engine, FilterList kind) {
    switch (kind) {
    case FilterList::Subject:
        return &engine.m_arrSubject;
    case FilterList::Sender:
        return &engine.m_arrSender;
    case FilterList::Header:
        return &engine.m_arrHeader;
    case FilterList::Friends:
        return &engine.m_arrFriend;
    }
    return nullptr;
}

} // namespace

CFilterView::CFilterView(CMailWatcher& watcher, CRuleDialog::Maker makeRuleDialog, QWidget* parent)
    : QTreeView(parent), m_watcher(watcher), m_fnMakeRuleDialog(std::move(makeRuleDialog)) {
    setObjectName("filterList");
    m_pModel = new CFilterListModel(watcher.Engine(), this);
    setModel(m_pModel);
    BindCommands();
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    connect(m_pModel, &QAbstractItemModel::modelReset, this, &CFilterView::ApplyColumnLayout);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CFilterView::SelectionChanged);
    // A reset empties the selection without selectionChanged, and a removal changes the row count
    // on which Move down depends, so both are passed on too.
    connect(m_pModel, &QAbstractItemModel::modelReset, this, &CFilterView::SelectionChanged);
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, &CFilterView::SelectionChanged);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            ModifyRule();
    });
}

CFilterView::~CFilterView() = default;

QString CFilterView::EmptyText() const {
    if (m_nKind < 0 || m_pModel->rowCount() != 0)
        return {};
    return m_nKind == static_cast<int>(FilterList::Friends) ? kNoFriends : kNoRules;
}

void CFilterView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    CEmptyListText::Paint(*this, EmptyText());
}

void CFilterView::ShowFilterList(const QString& name) {
    // Subject is also the answer for any name not compared below.
    FilterList kind = FilterList::Subject;
    if (name == "Sender")
        kind = FilterList::Sender;
    else if (name == "Header")
        kind = FilterList::Header;
    else if (name == "Friends")
        kind = FilterList::Friends;
    m_strListName = name;
    // m_nKind starts at -1, which is no list kind, so the first call always builds the columns.
    const bool changed = m_nKind != int(kind);
    m_nKind = int(kind);
    m_pModel->SetList(kind, ListOfKind(m_watcher.Engine(), kind));
    if (changed) {
        FillFilterColumns();
    } else {
        clearSelection();
        FillFilterRows();
    }
}

void CFilterView::FillFilterColumns() {
    m_pModel->FillColumns();
}

void CFilterView::FillFilterRows() {
    m_pModel->FillRows();
}

void CFilterView::FillFilterRow(int row) {
    m_pModel->FillRow(row);
}

// Runs after each model reset. A layout width of 40 with a title that needs 55 gives 55; with a
// title that needs 30 it stays 40.
void CFilterView::ApplyColumnLayout() {
    const auto& columns = m_pModel->ColumnList();
    for (int i = 0; i < int(columns.size()); ++i) {
        // The layout's width, or the title's where it needs more.
        setColumnWidth(i, std::max(columns[size_t(i)].nWidth, header()->sectionSizeHint(i)));
        // Show every column before deciding on the first one, or a column hidden for the previous
        // kind could stay hidden.
        setColumnHidden(i, false);
    }
    setColumnHidden(0, !CFilterColumns::IconShown(m_pModel->Kind()));
}

// A runner's answer is read like the result of exec(): only QDialog::Accepted counts as OK.
int CFilterView::RunDialog(QDialog& dialog) {
    return m_fnRunDialog ? m_fnRunDialog(dialog) : dialog.exec();
}

bool CFilterView::RunSetup(const CFilterElement& rule, CRuleEntry& entry) {
    // The dialog's loop must not run inside a check's message pump (the main
    // window disables New and Modify meanwhile; Enter and a double-click
    // come here too).
    if (m_nKind < 0 || m_watcher.State().m_bChecking)
        return false;
    const std::unique_ptr<CRuleDialog> dialog =
        m_fnMakeRuleDialog(m_watcher.Engine(), FilterList(m_nKind), m_strListName, rule, this);
    if (RunDialog(*dialog) != QDialog::Accepted)
        return false;
    // The entry is written only on this path, so after a refusal or Cancel the caller's entry is
    // unchanged. It must be read before the dialog is destroyed on return.
    entry = dialog->Entry();
    return true;
}

bool CFilterView::EditRule(CFilterElement& rule) {
    CRuleEntry entry;
    if (!RunSetup(rule, entry))
        return false;
    CRuleValidation::Store(FilterList(m_nKind), entry, rule);
    m_watcher.SaveFilters();
    return true;
}

int CFilterView::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Single selection of whole rows means that the list holds one index at most.
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A row outside the model clears the selection instead of being clamped, so SelectRow(-1) selects
// nothing.
void CFilterView::SelectRow(int row) {
    if (row < 0 || row >= m_pModel->rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = m_pModel->index(row, 0);
    // Setting the current index along with the selection keeps the keyboard position on the same
    // row.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

void CFilterView::AddRule() {
    CRuleList* list = m_pModel->List();
    if (m_nKind < 0 || !list)
        return;
    // The new rule waits outside the list until OK: the timers run on while
    // the dialog is open, and a check must never use a rule the user has not
    // confirmed, nor Cancel leave one behind in the list or its file.
    const CFilterElement draft;
    CRuleEntry entry;
    if (!RunSetup(draft, entry))
        return;
    // The list the dialog was opened on: another list may be shown meanwhile.
    const FilterList kind = m_pModel->Kind();
    CRuleList* target = ListOfKind(m_watcher.Engine(), kind);
    CFilterElement* rule =
        target ? m_watcher.Engine().NewRule(*target, &m_watcher.Host()) : nullptr;
    if (!rule)
        return;
    CRuleValidation::Store(kind, entry, *rule);
    m_watcher.SaveFilters();
    // The refill comes first because SelectRow rejects rows the model does not have yet: going
    // from four rules to five, row 4 exists only afterwards.
    FillFilterRows();
    SelectRow(int(target->Count()) - 1);
}

void CFilterView::ModifyRule() {
    const int row = SelectedRow();
    CRuleList* list = m_pModel->List();
    CFilterElement* rule = list ? list->At(row) : nullptr;
    if (rule && EditRule(*rule))
        FillFilterRow(row);
}

void CFilterView::RemoveRule() {
    const int row = SelectedRow();
    if (row < 0 || !m_pModel->List())
        return;
    m_pModel->RemoveRow(m_watcher.Engine(), row);
    clearSelection();
    const int count = m_pModel->rowCount();
    // The selection stays at the same place, or moves to the new last row. Of five rules, removing
    // row 2 selects row 2 again, now the next rule; removing row 4 selects row 3.
    if (count > 0)
        SelectRow(row < count ? row : count - 1);
    m_watcher.SaveFilters();
    emit SelectionChanged();
}

// The selection follows the moved rule: row 2 with step -1 swaps with row 1, and row 1 is then
// selected. A move past either end does nothing.
void CFilterView::MoveRule(int step) {
    const int row = SelectedRow();
    CRuleList* list = m_pModel->List();
    const int other = row + step;
    if (row < 0 || !list || other < 0 || other >= int(list->Count()))
        return;
    list->Swap(row, other);
    FillFilterRow(row);
    FillFilterRow(other);
    SelectRow(other);
}

void CFilterView::keyPressEvent(QKeyEvent* event) {
    int command = 0;
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    // The keypad's Enter carries KeypadModifier, so a test for no modifier alone would miss it.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Insert:
            command = Cmd::NewFilter;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            command = Cmd::ModifyFilter;
            break;
        case Qt::Key_Delete:
            command = Cmd::DeleteFilter;
            break;
        default:
            break;
        }
    } else if (ctrl && event->key() == Qt::Key_Up) {
        command = Cmd::MoveFilterUp;
    } else if (ctrl && event->key() == Qt::Key_Down) {
        command = Cmd::MoveFilterDown;
    }
    CCommandState state;
    if (command == 0 || !Takes(command, state)) {
        QTreeView::keyPressEvent(event);
        return;
    }
    // A known but disabled command still uses up its key: Delete without a selection does nothing
    // and is not passed on to the base class.
    if (state.bEnabled)
        Handler(command)->Run();
    event->accept();
}

void CFilterView::BindCommands() {
    auto selected = [this] { return SelectedRow() >= 0; };
    Bind(Cmd::NewFilter, [this] { AddRule(); });
    Bind(
        Cmd::ModifyFilter, [this] { ModifyRule(); }, selected);
    Bind(
        Cmd::DeleteFilter, [this] { RemoveRule(); }, selected);
    Bind(
        Cmd::MoveFilterUp, [this] { MoveRule(-1); }, [this] { return SelectedRow() > 0; });
    Bind(
        Cmd::MoveFilterDown, [this] { MoveRule(+1); },
        [this] {
            // The last row cannot move down: with three rows, only rows 0 and 1 enable the
            // command.
            const int row = SelectedRow();
            return row >= 0 && row < m_pModel->rowCount() - 1;
        });
    Bind(Cmd::TestMessage, [this] { emit TestMessageRequested(); });
    // The list has nothing to copy: the window's Copy and Select All stop here.
    for (int id : {Cmd::Copy, Cmd::SelectAll})
        Bind(
            id, [] {}, [] { return false; });
}
