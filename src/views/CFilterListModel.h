#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "forms/CFilterColumns.h"

class CFilterEngine;
class CRuleList;

// The rows of the filter list: row r is rule r of the shown list, columns as
// the list kind has them. Changing the kind replaces the columns; refilling
// the same kind replaces only the rows.
class CFilterListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CFilterListModel(const CFilterEngine& engine, QObject* parent = nullptr);

    // The list the rows stand for (nullptr: none); FillColumns or FillRows
    // then shows it.
    void SetList(FilterList kind, CRuleList* list);
    // The columns of the current kind, from nothing.
    void FillColumns();
    // Every row again from the list.
    void FillRows();
    // Rewrites every cell (hit counts after a check), keeping the selection
    // when the number of rules is unchanged.
    void Refresh();
    // Rewrites one row after its rule changed.
    void FillRow(int row);
    // Removes the rule of the row from the list, and the row.
    void RemoveRow(CFilterEngine& engine, int row);

    FilterList Kind() const { return m_eKind; }
    CRuleList* List() const { return m_pList; }
    const std::vector<CFilterColumns::CColumn>& ColumnList() const { return m_arrColumns; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CFilterEngine& m_engine;
    FilterList m_eKind = FilterList::Subject;
    CRuleList* m_pList = nullptr;
    int m_nRows = 0;
    std::vector<CFilterColumns::CColumn> m_arrColumns;
};
