#include "CFilterView.h"

#include <QHeaderView>

CFilterView::CFilterView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName("filterList");
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    header()->setSectionsMovable(false);
    ShowFilterList(Kind::Subject);
}

void CFilterView::ShowFilterList(Kind kind) {
    struct Column {
        const char* title;
        int width;
    };
    QList<Column> columns;
    switch (kind) {
    case Kind::Subject:
        columns = {{"Icon", 150}, {"Condition", 150}, {"Matches", 150},
                   {"Case", 60},  {"Action", 80},     {"Hits", 60}};
        break;
    case Kind::Sender:
        columns = {{"Icon", 150}, {"Address/Domain", 100}, {"Condition", 150}, {"Matches", 150},
                   {"Case", 60},  {"Action", 80},          {"Hits", 60}};
        break;
    case Kind::Header:
        columns = {{"Icon", 150}, {"Header", 100}, {"Condition", 150}, {"Matches", 150},
                   {"Case", 60},  {"Action", 80},  {"Hits", 60}};
        break;
    case Kind::Friends:
        columns = {{"Icon", 150},    {"What", 100}, {"Condition", 150},
                   {"Matches", 150}, {"Case", 60},  {"Hits", 60}};
        break;
    }
    m_kind = kind;
    clear();
    setColumnCount(columns.size());
    QStringList titles;
    for (const Column& column : columns)
        titles << column.title;
    setHeaderLabels(titles);
    for (int i = 0; i < columns.size(); ++i) {
        setColumnWidth(i, columns[i].width);
        setColumnHidden(i, false);
    }
    setColumnHidden(0, kind == Kind::Friends);
}
