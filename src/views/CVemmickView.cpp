#include "CVemmickView.h"

#include <QHeaderView>

CVemmickView::CVemmickView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("emailList");
    setColumnCount(Count);
    QStringList titles;
    for (int column = 0; column < Count; ++column)
        titles << ColumnTitle(column);
    setHeaderLabels(titles);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    const int widths[Count] = {44, 44, 150, 150, 150, 170, 150, 60, 150};
    for (int column = 0; column < Count; ++column) {
        // The two icon columns fit their titles until they carry header images.
        const int titleWidth = header()->fontMetrics().horizontalAdvance(ColumnTitle(column)) + 16;
        setColumnWidth(column, column <= Attachments ? std::max(widths[column], titleWidth)
                                                     : widths[column]);
        headerItem()->setToolTip(column, QString("Sort by: %1").arg(ColumnTitle(column)));
    }
    setColumnHidden(To, true);
    setColumnHidden(ReplyTo, true);
}

QString CVemmickView::ColumnTitle(int column) {
    static const char* const titles[Count] = {
        "Type", "Attachments", "From", "To", "Subject", "Query Reason", "Date", "Size", "Reply To"};
    return column >= 0 && column < Count ? QString(titles[column]) : QString();
}

QStringList CVemmickView::HiddenColumnTitles() const {
    QStringList hidden;
    for (int column = 0; column < Count; ++column)
        if (isColumnHidden(column))
            hidden << ColumnTitle(column);
    return hidden;
}
