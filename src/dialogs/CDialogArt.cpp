/*
 * Paints button icons and a banner with QPainter, so no image files are loaded. Each icon method
 * passes a small drawing function to DrawnIcon, which runs it once per size and mode. Shapes are
 * given as fractions of the side length, with y growing downwards, so one function serves every
 * size. WizardBanner paints directly into a single pixmap, back to front.
 */
#include "CDialogArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace {

using Draw = std::function<void(QPainter&, qreal size)>;

// Builds eight pixmaps: four sizes, each in a normal and a disabled mode. The disabled one is the
// same drawing at 35 percent opacity, which has to be set before draw runs.
QIcon DrawnIcon(const Draw& draw) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            if (mode == QIcon::Disabled)
                painter.setOpacity(0.35);
            draw(painter, size);
            // Painting must be finished before the pixmap is handed to the icon.
            painter.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

// A filled shape with a darker outline, one pixel wide at every size.
void Fill(QPainter& painter, const QPainterPath& path, const QColor& color) {
    painter.setPen(QPen(color.darker(150), 1.0));
    painter.setBrush(color);
    painter.drawPath(path);
}

QPainterPath Arrow(qreal s, bool up) {
    // A broad arrow head over a short shaft, pointing up or down.
    const qreal mid = s / 2;
    QPolygonF shape;
    shape << QPointF(mid, s * 0.12) << QPointF(s * 0.88, s * 0.52) << QPointF(s * 0.64, s * 0.52)
          << QPointF(s * 0.64, s * 0.88) << QPointF(s * 0.36, s * 0.88)
          << QPointF(s * 0.36, s * 0.52) << QPointF(s * 0.12, s * 0.52);
    // Mirrors the shape top to bottom. The points lie between 0.12 and 0.88 of the height, so the
    // mirrored arrow keeps the same margins: at size 50 the tip moves from y 6 to y 44.
    if (!up)
        for (QPointF& point : shape)
            point.setY(s - point.y());
    QPainterPath path;
    path.addPolygon(shape);
    // Joins the last point to the first, so that the outline has no gap at the left of the head.
    path.closeSubpath();
    return path;
}

} // namespace

QIcon CDialogArt::PlayIcon() {
    return DrawnIcon([](QPainter& painter, qreal s) {
        QPainterPath path;
        path.moveTo(s * 0.25, s * 0.15);
        path.lineTo(s * 0.85, s * 0.5);
        path.lineTo(s * 0.25, s * 0.85);
        path.closeSubpath();
        Fill(painter, path, QColor(46, 160, 67));
    });
}

QIcon CDialogArt::StopIcon() {
    return DrawnIcon([](QPainter& painter, qreal s) {
        QPainterPath path;
        path.addRoundedRect(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), s * 0.06, s * 0.06);
        Fill(painter, path, QColor(200, 55, 55));
    });
}

QIcon CDialogArt::UpIcon() {
    return DrawnIcon(
        [](QPainter& painter, qreal s) { Fill(painter, Arrow(s, true), QColor(52, 101, 164)); });
}

QIcon CDialogArt::DownIcon() {
    return DrawnIcon(
        [](QPainter& painter, qreal s) { Fill(painter, Arrow(s, false), QColor(52, 101, 164)); });
}

// The gradient covers the whole pixmap, so it needs no transparent fill first. Envelope and shield
// take their size from the width alone and keep their proportions at any height; the height sets
// where the envelope and the word stand.
QPixmap CDialogArt::WizardBanner(int width, int height, bool failed) {
    QPixmap pixmap(width, height);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(32, 74, 135));
    sky.setColorAt(1, QColor(114, 159, 207));
    painter.fillRect(pixmap.rect(), sky);

    // An envelope behind a shield: mail that is looked at before it comes in.
    const qreal w = width;
    // At 150 by 320 the envelope starts at (18, 57.6) and is 114 wide and 75 high, so its bottom
    // is at 132.6.
    const QRectF envelope(w * 0.12, height * 0.18, w * 0.76, w * 0.5);
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.setBrush(QColor(250, 250, 245));
    painter.drawRect(envelope);
    QPainterPath flap;
    flap.moveTo(envelope.topLeft());
    flap.lineTo(envelope.center().x(), envelope.top() + envelope.height() * 0.55);
    flap.lineTo(envelope.topRight());
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(flap);

    // The top of the shield lies above the envelope's bottom edge, so the two overlap: at width
    // 150 it is at (93, 114.6), and the shield is 51 wide.
    const QPointF top(w * 0.62, envelope.bottom() - w * 0.12);
    const qreal sw = w * 0.34;
    QPainterPath shield;
    shield.moveTo(top);
    shield.lineTo(top.x() + sw / 2, top.y() + sw * 0.15);
    // The two curves mirror each other about the vertical line through top and meet in the lower
    // point, 1.1 shield widths below it.
    shield.cubicTo(top.x() + sw / 2, top.y() + sw * 0.75, top.x() + sw * 0.2, top.y() + sw, top.x(),
                   top.y() + sw * 1.1);
    shield.cubicTo(top.x() - sw * 0.2, top.y() + sw, top.x() - sw / 2, top.y() + sw * 0.75,
                   top.x() - sw / 2, top.y() + sw * 0.15);
    shield.closeSubpath();
    painter.setPen(QPen(failed ? QColor(120, 20, 20) : QColor(30, 90, 40), 1.5));
    painter.setBrush(failed ? QColor(204, 0, 0) : QColor(78, 154, 6));
    painter.drawPath(shield);
    QPainterPath tick;
    if (failed) {
        // A cross in the middle of the shield.
        const qreal c = sw * 0.2;
        const QPointF middle(top.x(), top.y() + sw * 0.5);
        // The second moveTo starts a new stroke, so the two diagonals are not joined at their
        // ends.
        tick.moveTo(middle + QPointF(-c, -c));
        tick.lineTo(middle + QPointF(c, c));
        tick.moveTo(middle + QPointF(c, -c));
        tick.lineTo(middle + QPointF(-c, c));
    } else {
        tick.moveTo(top.x() - sw * 0.22, top.y() + sw * 0.5);
        tick.lineTo(top.x() - sw * 0.04, top.y() + sw * 0.7);
        tick.lineTo(top.x() + sw * 0.25, top.y() + sw * 0.3);
    }
    // The stroke grows with the shield, 5.1 wide at the default width, but is at least 2 so that
    // it stays visible on a small banner.
    painter.setPen(
        QPen(Qt::white, std::max(2.0, sw * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);

    QFont font = painter.font();
    font.setBold(true);
    // The letters are a seventh of the width high, 21 pixels at width 150, and no smaller than 12.
    font.setPixelSize(std::max(12, width / 7));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, height * 0.72, w, height * 0.1), Qt::AlignCenter, "Tarnwick");
    painter.end();
    return pixmap;
}
