/*
 * Sorts the list by handing each pair of source rows to the model's LessThan(), and sorts again
 * when rows change.
 */
#include "CMessageSortProxy.h"

#include "CMessageListModel.h"

CMessageSortProxy::CMessageSortProxy(CMessageListModel& model, QObject* parent)
    : QSortFilterProxyModel(parent), m_model(model) {
    setSourceModel(&model);
    setDynamicSortFilter(true);
}

bool CMessageSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    return m_model.LessThan(left.row(), right.row(), left.column());
}
