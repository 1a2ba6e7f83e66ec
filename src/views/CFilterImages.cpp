/*
 * Paints the action pictures with vector strokes on a transparent 16 by 16 pixmap, so no image
 * files are needed. Image draws the whole set on its first call and afterwards hands out copies
 * from that set.
 */
#include "CFilterImages.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap Draw(CFilterColumns::Image image) {
    using Image = CFilterColumns::Image;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    if (image == Image::Blank)
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red(200, 24, 24);
    QPen pen(red, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    switch (image) {
    case Image::Accept: {
        QPainterPath tick;
        tick.moveTo(2.5, 8.5);
        tick.lineTo(6.5, 12.5);
        tick.lineTo(13.5, 3.5);
        painter.drawPath(tick);
        break;
    }
    case Image::Query: {
        QPainterPath hook;
        hook.moveTo(4.5, 5.5);
        hook.cubicTo(4.5, 1.5, 11.5, 1.5, 11.5, 5.5);
        hook.cubicTo(11.5, 8.0, 8.0, 8.0, 8.0, 10.5);
        painter.drawPath(hook);
        // The dot is filled without an outline: the 2.6 wide pen would add 1.3 to its radius of
        // 1.6 and push it past the bottom edge.
        painter.setPen(Qt::NoPen);
        painter.setBrush(red);
        painter.drawEllipse(QPointF(8.0, 14.0), 1.6, 1.6);
        break;
    }
    case Image::Delete:
        painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case Image::Blank:
        break;
    }
    return pixmap;
}

} // namespace

QPixmap CFilterImages::Image(CFilterColumns::Image image) {
    using Image = CFilterColumns::Image;
    // The enum value is the index below, so this order must match the order of
    // CFilterColumns::Image.
    static const QPixmap images[] = {Draw(Image::Blank), Draw(Image::Accept), Draw(Image::Query),
                                     Draw(Image::Delete)};
    return images[static_cast<int>(image)];
}
