#include "CFieldChooserBar.h"

CFieldChooserBar::CFieldChooserBar(QWidget* parent) : QListWidget(parent) {
    setObjectName("fieldChooserList");
    setDragEnabled(true);
}

void CFieldChooserBar::SetHiddenColumns(const QStringList& titles) {
    clear();
    addItems(titles);
}
