/*
 * Lists hidden columns as draggable items and exchanges columns with the header through the
 * header's own drag format. Each item carries its column index under Qt::UserRole, and both ways
 * of bringing a column back, activation and dragging, read it from there. A drop here is only
 * accepted; the list itself changes when SetHiddenColumns rebuilds it.
 */
#include "CFieldChooserBar.h"

#include <algorithm>

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>

#include "CColumnHeader.h"

CFieldChooserBar::CFieldChooserBar(QWidget* parent) : QListWidget(parent) {
    setObjectName("fieldChooserList");
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        emit ColumnActivated(item->data(Qt::UserRole).toInt());
    });
}

QPoint CFieldChooserBar::OnScreen(const QRect& window, const QRect& screen) {
    // The outer max makes the near edge win. On a screen 1920 wide starting at 0, a window 400
    // wide at 1800 moves to 1520; one 2000 wide would get -80 and is held at 0.
    auto fit = [](int at, int length, int first, int room) {
        return std::max(first, std::min(at, first + room - length));
    };
    return {fit(window.x(), window.width(), screen.x(), screen.width()),
            fit(window.y(), window.height(), screen.y(), screen.height())};
}

void CFieldChooserBar::SetHiddenColumns(const QList<std::pair<int, QString>>& columns) {
    clear();
    for (const auto& [column, title] : columns) {
        auto* item = new QListWidgetItem(title, this);
        item->setData(Qt::UserRole, column);
        item->setToolTip("Drag onto the list's header, or double-click, to show this column");
    }
}

QStringList CFieldChooserBar::Titles() const {
    QStringList titles;
    for (int i = 0; i < count(); ++i)
        titles << item(i)->text();
    return titles;
}

// Replaces the drag of the base class so that the data is the column index as decimal text. The
// result of exec is not used, so the item stays until the next SetHiddenColumns.
void CFieldChooserBar::startDrag(Qt::DropActions) {
    QListWidgetItem* chosen = currentItem();
    if (!chosen)
        return;
    auto* mime = new QMimeData;
    mime->setData(CColumnHeader::kMimeType, QByteArray::number(chosen->data(Qt::UserRole).toInt()));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void CFieldChooserBar::dragEnterEvent(QDragEnterEvent* event) {
    // Columns from the header are welcome; our own items stay where they are.
    if (event->source() != this && event->mimeData()->hasFormat(CColumnHeader::kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFieldChooserBar::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() != this && event->mimeData()->hasFormat(CColumnHeader::kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFieldChooserBar::dropEvent(QDropEvent* event) {
    // The header hides the column once the drag has ended.
    if (event->source() != this && event->mimeData()->hasFormat(CColumnHeader::kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}
