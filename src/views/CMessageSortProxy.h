#pragma once

#include <QSortFilterProxyModel>

class CMessageListModel;

// The e-mail list's sorted order: the first click on a header sorts
// ascending, the next one reverses. Cells compare as the list shows them:
// by their text byte by byte when either has text (so "Size" and "Date"
// sort as text), else by their image index.
class CMessageSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CMessageSortProxy(CMessageListModel& model, QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    CMessageListModel& m_model;
};
