/*
 * Paints a message directly onto an item view's viewport, centred across it and inset 16 pixels at
 * the left, top and right.
 */
#include "CEmptyListText.h"

#include <QAbstractItemView>
#include <QPainter>

void CEmptyListText::Paint(QAbstractItemView& view, const QString& text) {
    if (text.isEmpty())
        return;
    QPainter painter(view.viewport());
    painter.setPen(view.palette().color(QPalette::PlaceholderText));
    painter.drawText(view.viewport()->rect().adjusted(16, 16, -16, 0),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}
