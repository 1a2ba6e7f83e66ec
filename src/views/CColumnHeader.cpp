/*
 * Adds dragging columns off and onto a standard header by watching the mouse before QHeaderView
 * does. A press records the column; once the pointer leaves the header vertically, a movable
 * column turns into a real drag and a fixed one only changes the cursor. The drag carries the
 * logical index, and dropEvent and StartRemoveDrag share m_bDroppedHere to tell a reorder from a
 * removal. The header hides or moves nothing itself in these cases: it emits ColumnRemoved or
 * ColumnDropped and leaves the change to the receiver.
 */
#include "CColumnHeader.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {
// How far beyond the header's edge a dragged column counts as dragged off.
constexpr int kOffDistance = 12;
} // namespace

CColumnHeader::CColumnHeader(int fixed, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_nFixed(fixed) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setAcceptDrops(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QCursor CColumnHeader::RemoveCursor() {
    // A small column header with a red cross: what is dropped here goes.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(230, 230, 230));
    p.drawRect(QRectF(0.5, 6.5, 15, 7));
    p.setPen(QPen(QColor(210, 30, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 13), QPointF(22, 21));
    p.drawLine(QPointF(22, 13), QPointF(14, 21));
    p.end();
    return QCursor(pixmap, 0, 0);
}

bool CColumnHeader::OffHeader(const QPoint& pos) const {
    // Only the vertical distance counts, so sideways dragging stays an ordinary reorder. At a
    // height of 24, y must be below -12 or above 36.
    return pos.y() < -kOffDistance || pos.y() > height() + kOffDistance;
}

void CColumnHeader::mousePressEvent(QMouseEvent* event) {
    // Stays -1 for other buttons and for a press outside every section, which keeps mouseMoveEvent
    // from starting a drag.
    m_nPressed =
        event->button() == Qt::LeftButton ? logicalIndexAt(event->position().toPoint()) : -1;
    m_pressPos = event->position().toPoint();
    QHeaderView::mousePressEvent(event);
}

void CColumnHeader::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // The split cursor means the user is resizing a section, and a resize that strays off the
    // header must not remove the column.
    if (m_nPressed >= 0 && (event->buttons() & Qt::LeftButton) && OffHeader(pos) &&
        cursor().shape() != Qt::SplitHCursor) {
        if (m_nPressed >= m_nFixed) {
            StartRemoveDrag(m_nPressed, m_pressPos);
            return;
        }
        // Override cursors form a stack, so this one is pushed once and popped once, either when
        // the pointer returns or on release.
        if (!m_bForbidden) {
            m_bForbidden = true;
            QApplication::setOverrideCursor(Qt::ForbiddenCursor);
        }
    } else if (m_bForbidden) {
        m_bForbidden = false;
        QApplication::restoreOverrideCursor();
    }
    QHeaderView::mouseMoveEvent(event);
}

void CColumnHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (m_bForbidden) {
        m_bForbidden = false;
        QApplication::restoreOverrideCursor();
    }
    m_nPressed = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void CColumnHeader::StartRemoveDrag(int logical, const QPoint& pressPos) {
    m_nPressed = -1;
    // End the header's own move above its start, outside every section, so
    // that nothing is reordered and the press does not count as a click
    // (which would sort).
    const QPoint away(pressPos.x(), -1000);
    QMouseEvent release(QEvent::MouseButtonRelease, away, mapToGlobal(away), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QHeaderView::mouseReleaseEvent(&release);

    auto* mime = new QMimeData;
    mime->setData(kMimeType, QByteArray::number(logical));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QString title = model() ? model()->headerData(logical, orientation()).toString() : "";
    QPixmap pixmap(std::max(40, fontMetrics().horizontalAdvance(title) + 12), height());
    pixmap.fill(palette().button().color());
    QPainter p(&pixmap);
    p.setPen(palette().buttonText().color());
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    p.drawText(pixmap.rect().adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.end();
    drag->setPixmap(pixmap);
    // Shown wherever a drop would be refused.
    drag->setDragCursor(RemoveCursor().pixmap(), Qt::IgnoreAction);
    m_bDroppedHere = false;
    // Blocks until the drag ends, with dropEvent running inside it if the column lands on this
    // header; hence the flag is cleared just before. A drop on the field chooser leaves it false,
    // so the column is removed.
    drag->exec(Qt::MoveAction);
    if (!m_bDroppedHere)
        emit ColumnRemoved(logical);
}

void CColumnHeader::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CColumnHeader::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(kMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CColumnHeader::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(kMimeType)) {
        event->ignore();
        return;
    }
    bool ok = false;
    const int logical = event->mimeData()->data(kMimeType).toInt(&ok);
    // The index comes from drag data, so text that is not a number or a column outside 0 to
    // count() - 1 is refused before it is used.
    if (!ok || logical < 0 || logical >= count()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_bDroppedHere = true;
    // A drop to the right of the last section has no visual index; it is reported as count(), one
    // past the last position.
    int visual = visualIndexAt(event->position().toPoint().x());
    if (visual < 0)
        visual = count();
    emit ColumnDropped(logical, visual);
}
