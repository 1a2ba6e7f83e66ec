/*
 * Presents one rule list at a time as a flat table. The model keeps its own row count beside the
 * list, and views see that count, while cell contents are read from the list on demand. Whoever
 * changes the list elsewhere must therefore call Refresh, FillRows or FillColumns afterwards;
 * RemoveRow changes list and count together.
 */
#include "CFilterListModel.h"

#include "CFilterImages.h"
#include "filter/CFilterEngine.h"
#include "guikit/CText.h"

namespace {

// A cell shows at most this much of a long value, on one line, with control
// characters made visible; the rule itself keeps every byte.
constexpr qsizetype kShownLength = 300;

QString CellText(const std::string& bytes) {
    // A UTF-8 character takes at most four bytes, so the first 1200 bytes are enough for 300
    // characters and a huge value is not converted whole.
    QString text = Text::FromBytes(bytes.size() > size_t(kShownLength) * 4
                                       ? bytes.substr(0, size_t(kShownLength) * 4)
                                       : bytes);
    // Worked out before truncate, which would hide that the text was longer.
    const bool cut = text.size() > kShownLength || bytes.size() > size_t(kShownLength) * 4;
    text.truncate(kShownLength);
    for (QChar& c : text)
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode()); // the control picture of the character
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    return cut ? text + QChar(0x2026) : text;
}

} // namespace

CFilterListModel::CFilterListModel(const CFilterEngine& engine, QObject* parent)
    : QAbstractTableModel(parent), m_engine(engine) {
    m_arrColumns = CFilterColumns::Columns(m_eKind);
}

// Only stores the choice and tells the views nothing. Call FillColumns next: it alone rebuilds the
// columns for the new kind.
void CFilterListModel::SetList(FilterList kind, CRuleList* list) {
    m_eKind = kind;
    m_pList = list;
}

void CFilterListModel::FillColumns() {
    beginResetModel();
    m_arrColumns = CFilterColumns::Columns(m_eKind);
    m_nRows = m_pList ? int(m_pList->Count()) : 0;
    endResetModel();
}

// Keeps the columns and swaps the rows in two announced steps: going from 5 rows to 3 removes 0 to
// 4, then inserts 0 to 2. The count changes between each begin and end call, as Qt requires, and
// an empty range is skipped because its last row would be -1.
void CFilterListModel::FillRows() {
    if (m_nRows > 0) {
        beginRemoveRows({}, 0, m_nRows - 1);
        m_nRows = 0;
        endRemoveRows();
    }
    const int count = m_pList ? int(m_pList->Count()) : 0;
    if (count > 0) {
        beginInsertRows({}, 0, count - 1);
        m_nRows = count;
        endInsertRows();
    }
}

// An unchanged count is taken as changed contents only, so the rows stay in place and are just
// repainted.
void CFilterListModel::Refresh() {
    const int count = m_pList ? int(m_pList->Count()) : 0;
    if (count != m_nRows)
        FillRows();
    else if (count > 0)
        emit dataChanged(index(0, 0), index(count - 1, columnCount() - 1));
}

void CFilterListModel::FillRow(int row) {
    if (row < 0 || row >= m_nRows)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Takes the engine as a parameter because the constructor receives it as const, and removing a
// rule needs a mutable one.
void CFilterListModel::RemoveRow(CFilterEngine& engine, int row) {
    if (!m_pList || row < 0 || row >= m_nRows)
        return;
    beginRemoveRows({}, row, row);
    engine.RemoveRule(*m_pList, row);
    m_nRows = int(m_pList->Count());
    endRemoveRows();
}

int CFilterListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_nRows;
}

int CFilterListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_arrColumns.size());
}

QVariant CFilterListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !m_pList || index.column() >= columnCount())
        return {};
    const CFilterElement* rule = m_pList->At(index.row());
    if (!rule)
        return {};
    const CFilterColumns::Field field = m_arrColumns[size_t(index.column())].eField;
    switch (role) {
    case Qt::DisplayRole:
        return CellText(CFilterColumns::CellText(m_engine, m_eKind, field, *rule));
    case Qt::DecorationRole:
        if (field == CFilterColumns::Field::Icon)
            return CFilterImages::Image(CFilterColumns::ActionImage(m_eKind, *rule));
        return {};
    case Qt::ToolTipRole:
        if (field == CFilterColumns::Field::Matches || field == CFilterColumns::Field::Icon)
            return Text::PlainToolTip(CellText(rule->m_strValue));
        return {};
    default:
        return {};
    }
}

QVariant CFilterListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    return QString::fromStdString(m_arrColumns[size_t(section)].strTitle);
}
