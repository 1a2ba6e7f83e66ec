/*
 * Paints the mail views' icons with QPainter the first time each is asked for and keeps them for
 * the rest of the run. StateImage and TreeImage turn the enum value into a number, find the
 * matching paint function in a table and pass both to Cached, which calls Draw only on a miss.
 * TabImage goes through TreeImage and so shares its cache. Pixmaps need a running GUI application,
 * so no image may be requested before the application object exists, and the unlocked caches
 * belong to the GUI thread.
 */
#include "CMailImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

using Painter = std::function<void(QPainter&)>;

const QColor kInk(40, 52, 72);
const QColor kRed(210, 30, 30);

// Every picture is drawn on a 16 by 16 grid and scaled by the painter.
QIcon Draw(const Painter& draw) {
    QIcon icon;
    // At size 32 the scale is 2.0, so a pen 1.0 wide covers two pixels and the paint functions
    // need no knowledge of the size.
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined content; without the fill the unpainted parts would not be
        // transparent.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        // The painter must release the pixmap before the icon takes a copy.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPen Pen(const QColor& color, double width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An open envelope reaches above r, so the caller must leave room: with a top of 5.5 the flap's
// tip is at 3.0 and the letter begins at 5.0. The order flap, letter, front matters, since each
// covers part of the one before.
void Envelope(QPainter& p, const QRectF& r, const QColor& paper, bool open) {
    p.setPen(Pen(kInk, 1.0));
    p.setBrush(paper);
    if (open) {
        // The flap stands up behind the letter.
        QPainterPath flap;
        flap.moveTo(r.left(), r.top() + 3);
        flap.lineTo(r.center().x(), r.top() - 2.5);
        flap.lineTo(r.right(), r.top() + 3);
        p.drawPath(flap);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(r.left() + 2, r.top() - 0.5, r.width() - 4, r.height() - 3));
        p.setBrush(paper);
        QPainterPath front;
        front.moveTo(r.left(), r.top() + 3);
        front.lineTo(r.center().x(), r.top() + r.height() * 0.62);
        front.lineTo(r.right(), r.top() + 3);
        front.lineTo(r.right(), r.bottom());
        front.lineTo(r.left(), r.bottom());
        front.closeSubpath();
        p.drawPath(front);
        return;
    }
    p.drawRect(r);
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.6);
    flap.lineTo(r.topRight());
    // Only the two fold lines are wanted. With a brush, the open path would be filled as if it
    // were closed.
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

// The strokes run half units from the centre in both directions: 4.5 around (8, 8) gives corners
// at 3.5 and 12.5. The round caps add half the pen width to that.
void Cross(QPainter& p, const QPointF& c, double half, const QColor& color, double width) {
    p.setPen(Pen(color, width));
    p.drawLine(c + QPointF(-half, -half), c + QPointF(half, half));
    p.drawLine(c + QPointF(half, -half), c + QPointF(-half, half));
}

void Paperclip(QPainter& p) {
    p.setPen(Pen(QColor(90, 96, 110), 1.3));
    p.setBrush(Qt::NoBrush);
    QPainterPath clip;
    clip.moveTo(10.5, 5);
    clip.lineTo(10.5, 11.5);
    // Angles start at three o'clock and a negative sweep runs clockwise on screen, so this arc
    // goes from the right through the bottom to the left. The second one goes from the left over
    // the top to the right.
    clip.arcTo(QRectF(6, 9.5, 4.5, 4.5), 0, -180);
    clip.lineTo(6, 3.5);
    clip.arcTo(QRectF(6, 1.5, 3.5, 3.5), 180, -180);
    clip.lineTo(9.5, 10.5);
    p.drawPath(clip);
}

void QuestionEnvelope(QPainter& p) {
    Envelope(p, QRectF(0.5, 2.5, 10.5, 7.5), QColor(255, 236, 170), false);
    p.setPen(Pen(Qt::white, 0.8));
    p.setBrush(QColor(225, 120, 0));
    p.drawEllipse(QPointF(10.8, 10.8), 5, 5);
    // The question mark as strokes, so that it reads at 16 pixels.
    p.setPen(Pen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(9.0, 9.3);
    hook.cubicTo(9.0, 7.2, 12.8, 7.2, 12.6, 9.4);
    hook.cubicTo(12.5, 10.6, 10.8, 10.6, 10.8, 12.0);
    p.drawPath(hook);
    // A point is drawn as a round dot as wide as the pen, here 1.5, because Pen sets round caps.
    p.drawPoint(QPointF(10.8, 14.0));
}

void House(QPainter& p) {
    p.setPen(Pen(kInk, 1.0));
    p.setBrush(QColor(250, 246, 232));
    p.drawRect(QRectF(3, 7.5, 10, 7));
    p.setBrush(QColor(200, 60, 40));
    // The roof comes after the walls and hides their upper edge: the walls begin at 7.5, the roof
    // ends at 8.
    QPainterPath roof;
    roof.moveTo(1.5, 8);
    roof.lineTo(8, 2);
    roof.lineTo(14.5, 8);
    roof.closeSubpath();
    p.drawPath(roof);
    p.setBrush(QColor(120, 80, 40));
    p.drawRect(QRectF(7, 10.5, 2.5, 4));
}

void MailboxPicture(QPainter& p, bool flag) {
    // A post on the ground, a rounded box on it, the flag at its side.
    p.setPen(Pen(kInk, 1.0));
    p.setBrush(QColor(120, 90, 60));
    p.drawRect(QRectF(7, 9.5, 2, 5.5));
    p.setBrush(QColor(70, 120, 190));
    QPainterPath box;
    box.moveTo(2, 10);
    box.lineTo(2, 6);
    box.arcTo(QRectF(2, 3, 6, 6), 180, -180);
    box.lineTo(14, 3);
    box.lineTo(14, 10);
    box.closeSubpath();
    p.drawPath(box);
    p.setPen(Pen(kInk, 1.0));
    p.drawLine(QPointF(5, 3), QPointF(11, 3));
    // Raised, the pole goes up from (12.5, 7) to 0.8 and carries the red flag; lowered, a level
    // arm starts at the same point. The two pictures thus differ in shape as well as in colour.
    if (flag) {
        p.setPen(Pen(kInk, 0.8));
        p.drawLine(QPointF(12.5, 7), QPointF(12.5, 0.8));
        p.setPen(Pen(kRed, 0.8));
        p.setBrush(kRed);
        p.drawRect(QRectF(12.5, 0.8, 3, 2.4));
    } else {
        p.setPen(Pen(kInk, 0.8));
        p.drawLine(QPointF(12.5, 7), QPointF(15.2, 7));
    }
}

void FilterPicture(QPainter& p) {
    p.setPen(Pen(kInk, 1.0));
    p.setBrush(QColor(120, 170, 220));
    QPainterPath funnel;
    funnel.moveTo(1.5, 2.5);
    funnel.lineTo(14.5, 2.5);
    funnel.lineTo(9.5, 8.5);
    funnel.lineTo(9.5, 14);
    funnel.lineTo(6.5, 12.5);
    funnel.lineTo(6.5, 8.5);
    funnel.closeSubpath();
    p.drawPath(funnel);
}

void EyePicture(QPainter& p) {
    p.setPen(Pen(kInk, 1.0));
    p.setBrush(Qt::white);
    QPainterPath eye;
    eye.moveTo(1, 8);
    // A quadratic curve passes halfway to its control point: from y 8 towards 1 the lid peaks at
    // 4.5, and the lower one reaches 11.5. The iris, from 5.2 to 10.8, fits between them.
    eye.quadTo(8, 1, 15, 8);
    eye.quadTo(8, 15, 1, 8);
    p.drawPath(eye);
    p.setBrush(QColor(60, 130, 80));
    p.drawEllipse(QPointF(8, 8), 2.8, 2.8);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(8, 8), 1.2, 1.2);
}

void ErrorPicture(QPainter& p) {
    p.setPen(Pen(QColor(150, 10, 10), 0.8));
    p.setBrush(kRed);
    p.drawEllipse(QPointF(8, 8), 7, 7);
    Cross(p, QPointF(8, 8), 3, Qt::white, 2.0);
}

// The plain number lets both enums use the same table and cache types. The numbers overlap,
// Paperclip and House both being 0, so each enum needs its own table and cache.
int Key(CMailImages::State image) {
    return static_cast<int>(image);
}

int Key(CMailImages::Tree image) {
    return static_cast<int>(image);
}

// Built once on the first call and also read by TreeImage. Blank has a painter that draws nothing,
// which gives a transparent icon with both sizes rather than the null icon an unknown number gets.
const QHash<int, Painter>& StatePainters() {
    using State = CMailImages::State;
    static const QHash<int, Painter> painters = {
        {Key(State::Paperclip), Paperclip},
        {Key(State::NewMessage),
         [](QPainter& p) { Envelope(p, QRectF(1.5, 4, 13, 9), QColor(255, 226, 110), false); }},
        {Key(State::SeenMessage),
         [](QPainter& p) { Envelope(p, QRectF(1.5, 5.5, 13, 8.5), QColor(236, 240, 246), true); }},
        {Key(State::Deleted), [](QPainter& p) { Cross(p, QPointF(8, 8), 4.5, kRed, 2.6); }},
        {Key(State::Queried), QuestionEnvelope},
        {Key(State::Blank), [](QPainter&) {}},
    };
    return painters;
}

QIcon Cached(QHash<int, QIcon>& cache, int index, const Painter& painter) {
    auto found = cache.find(index);
    if (found == cache.end())
        found = cache.insert(index, Draw(painter));
    return *found;
}

} // namespace

QIcon CMailImages::StateImage(State image) {
    static QHash<int, QIcon> cache;
    const auto& painters = StatePainters();
    const int key = Key(image);
    // Without this check value() would return an empty function for an unknown number, and Draw
    // would throw on calling it.
    if (!painters.contains(key))
        return QIcon();
    return Cached(cache, key, painters.value(key));
}

QIcon CMailImages::TreeImage(Tree image) {
    static QHash<int, QIcon> cache;
    // The three envelope and cross entries borrow the list's painters, so a change to those
    // pictures shows in the trees too.
    static const QHash<int, Painter> painters = {
        {Key(Tree::House), ::House},
        {Key(Tree::Mailbox), [](QPainter& p) { MailboxPicture(p, false); }},
        {Key(Tree::MailboxFlag), [](QPainter& p) { MailboxPicture(p, true); }},
        {Key(Tree::TreeEnvelope), StatePainters().value(Key(State::NewMessage))},
        {Key(Tree::TreeOpened), StatePainters().value(Key(State::SeenMessage))},
        {Key(Tree::TreeCross), StatePainters().value(Key(State::Deleted))},
        {Key(Tree::Filter), FilterPicture},
        {Key(Tree::Eye), EyePicture},
        {Key(Tree::TreeError), ErrorPicture},
    };
    const int key = Key(image);
    if (!painters.contains(key))
        return QIcon();
    return Cached(cache, key, painters.value(key));
}

QIcon CMailImages::TabImage(Tab image) {
    switch (image) {
    case Tab::MailboxTab:
        return TreeImage(Tree::Mailbox);
    case Tab::FilterTab:
        return TreeImage(Tree::Filter);
    }
    // Reached only by a number outside the enum.
    return QIcon();
}
