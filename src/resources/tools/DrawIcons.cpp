// Draws Tarnwick's tray (in colour and monochrome), toolbar and filter-bar
// images into PNG files.
// The PNGs are committed; this program only needs to run again when a picture
// changes:
//   g++ -std=c++20 -fPIC DrawIcons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/drawicons
//   QT_QPA_PLATFORM=offscreen /tmp/drawicons src/resources/icons data/icons
// The second folder receives the application icon in the sizes a desktop's
// icon theme asks for; data/icons/tarnwick.svg is the same picture, drawn by hand.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

using Painter = std::function<void(QPainter&)>;

// At 16 pixels the state badges are drawn larger, so that their sign still reads.
bool g_bSmall = false;

// Scales what follows around the badge's centre.
void BadgeScale(QPainter& p, const QPointF& centre) {
    // The scaling stays on the painter after the return, so what is drawn later grows too; the
    // envelope therefore has to be drawn before this call, and the sign after it. The centre maps
    // to itself: with centre (22, 22) and k = 1.3, a stroke end at x = 25.5 moves to 22 + 3.5 *
    // 1.3 = 26.55. Nothing undoes it, because Save starts a new painter for every size.
    const double k = g_bSmall ? 1.3 : 1.0;
    p.translate(centre);
    p.scale(k, k);
    p.translate(-centre);
}

// Every picture is drawn on a 32 by 32 canvas and scaled by the painter.
void Save(const QString& folder, const QString& name, const Painter& draw,
          std::initializer_list<int> sizes) {
    for (int size : sizes) {
        // Has to be set before draw runs, since BadgeScale reads it there. Of the sizes main asks
        // for, just 16 qualifies.
        g_bSmall = size <= 16;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before anything is drawn. The
        // format needs its alpha channel, both for the empty background and for the pictures that
        // cut holes with CompositionMode_Clear.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 32-unit canvas to the real size: at 16 pixels the factor is 0.5, so a pen of
        // 2.2 becomes 1.1 pixels wide; at 48 it is 1.5 and the same pen becomes 3.3.
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        // The painter must let go of the image before it is saved.
        p.end();
        // The size becomes part of the file name, so "cmd-save" at 24 gives cmd-save-24.png.
        image.save(QDir(folder).filePath(QString("%1-%2.png").arg(name).arg(size)));
    }
}

// Draws the paper first and the flap over it, both with the edge pen. The flap runs from just
// inside the two upper corners to a point 58% of the way down: for kMainEnvelope, from y = 8.8 to
// the tip at (16, 18.44). Callers that pass the same colour for paper and edge get a plain sheet
// without a visible flap and draw their own.
void Envelope(QPainter& p, const QRectF& r, const QColor& paper, const QColor& edge) {
    p.setPen(QPen(edge, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(paper);
    p.drawRoundedRect(r, 1.5, 1.5);
    QPainterPath flap;
    flap.moveTo(r.topLeft() + QPointF(0.8, 0.8));
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.58);
    flap.lineTo(r.topRight() + QPointF(-0.8, 0.8));
    // drawPath fills an open path as if it were closed, so the brush goes off to keep the flap a
    // mere line.
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

// The white outline is centred on the circle, so it reaches 0.75 beyond the radius and separates
// the badge from the envelope under it: a radius of 6.5 covers 7.25. The pen and brush stay set
// afterwards, so each caller chooses its own before drawing the sign.
void Badge(QPainter& p, const QPointF& c, double radius, const QColor& fill) {
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(fill);
    p.drawEllipse(c, radius, radius);
}

// Outline colour shared by the coloured pictures, and the envelope positions shared by several
// tray states. kSmallEnvelope sits to the upper left, which leaves the lower right corner to a
// badge at (22, 22).
const QColor kInk(40, 52, 72);
const QRectF kMainEnvelope(3, 8, 26, 18);
const QRectF kSmallEnvelope(2, 5, 21, 15);

void Idle(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(34, 96, 170));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    // Paper and edge have one colour here, which hides the flap that Envelope draws. The two lines
    // below draw it again in the blue of the tile, so it looks cut through to the background.
    Envelope(p, QRectF(5, 9, 22, 15), QColor(250, 250, 250), QColor(250, 250, 250));
    p.setPen(QPen(QColor(34, 96, 170), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(6, 10), QPointF(16, 18));
    p.drawLine(QPointF(26, 10), QPointF(16, 18));
}

void NewMailA(QPainter& p) {
    Envelope(p, kMainEnvelope, QColor(255, 214, 64), QColor(150, 90, 0));
    Badge(p, QPointF(24, 8), 6.5, QColor(220, 30, 30));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 4.8), QPointF(24, 8.6));
    // A point drawn with a round-capped pen is a dot as wide as the pen, here 2.2; it forms the
    // foot of the exclamation mark.
    p.drawPoint(QPointF(24, 11.2));
}

void NewMailB(QPainter& p) {
    // The colours are turned round against NewMailA: a red tile fills nearly the whole canvas and
    // the envelope lies on it in white, with its flap drawn in the red of the tile. Alternating
    // the two gives a clear flash even at small sizes.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 30, 30));
    p.drawRoundedRect(QRectF(1, 4, 30, 26), 4, 4);
    Envelope(p, QRectF(4, 9, 24, 17), QColor(255, 255, 255), QColor(255, 255, 255));
    p.setPen(QPen(QColor(220, 30, 30), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(5, 10), QPointF(16, 19));
    p.drawLine(QPointF(27, 10), QPointF(16, 19));
}

void Waiting(QPainter& p) {
    // The back envelope comes first; the opaque paper of the front one then covers the part where
    // they overlap.
    Envelope(p, QRectF(8, 4, 21, 15), QColor(200, 214, 232), kInk);
    Envelope(p, QRectF(3, 12, 23, 16), QColor(236, 242, 250), kInk);
}

void Error(QPainter& p) {
    Envelope(p, kSmallEnvelope, QColor(235, 235, 235), kInk);
    // From here on everything is scaled about (22, 22), the centre of the badge, so the badge and
    // its cross grow together at 16 pixels while the envelope keeps its size.
    BadgeScale(p, QPointF(22, 22));
    Badge(p, QPointF(22, 22), 8.5, QColor(210, 24, 24));
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18.5, 18.5), QPointF(25.5, 25.5));
    p.drawLine(QPointF(25.5, 18.5), QPointF(18.5, 25.5));
}

void Checking(QPainter& p) {
    Envelope(p, kSmallEnvelope, QColor(235, 242, 250), kInk);
    BadgeScale(p, QPointF(22, 22));
    Badge(p, QPointF(22, 22), 8.5, QColor(30, 150, 60));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at 60 degrees and sweeps 270, ending at 330, which leaves a quarter of the circle
    // open. The rectangle puts it on the badge's centre with a radius of 4.5.
    p.drawArc(QRectF(17.5, 17.5, 9, 9), 60 * 16, 270 * 16);
    QPainterPath head;
    // The arrow head sits on the 60-degree end of the arc, which lies at about (24.25, 18.1).
    // Moving the arc or changing its start angle means moving these three points as well.
    head.moveTo(24.4, 14.9);
    head.lineTo(27.8, 18.8);
    head.lineTo(22.6, 19.6);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(head);
}

void Suspended(QPainter& p) {
    Envelope(p, kSmallEnvelope, QColor(215, 215, 215), QColor(110, 110, 110));
    BadgeScale(p, QPointF(22, 22));
    Badge(p, QPointF(22, 22), 8.5, QColor(120, 120, 120));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Two bars of a pause sign, placed evenly about the badge's centre at x = 22: one spans 18.6
    // to 21.2, the other 22.8 to 25.4.
    p.drawRect(QRectF(18.6, 18, 2.6, 8));
    p.drawRect(QRectF(22.8, 18, 2.6, 8));
}

void Dialling(QPainter& p) {
    // A handset with signal arcs: the line is being brought up.
    QPainterPath handset;
    // The outline goes down the outer curve from the earpiece to the mouthpiece, round the
    // mouthpiece, back along the inner curve and round the earpiece. MonoDialling repeats the same
    // points, so a change of shape belongs in both.
    handset.moveTo(5, 9);
    handset.cubicTo(3, 18, 11, 27, 21, 28);
    handset.lineTo(24, 23);
    handset.lineTo(19, 19);
    handset.lineTo(16, 21);
    handset.cubicTo(13, 19, 11, 16, 10, 13);
    handset.lineTo(13, 11);
    handset.lineTo(10, 5);
    handset.closeSubpath();
    p.setPen(QPen(QColor(20, 70, 30), 1.2));
    p.setBrush(QColor(40, 160, 70));
    p.drawPath(handset);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(230, 140, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
    // Both arcs share the centre (22, 8), with radii of 9 and 13. They start at 200 degrees, a
    // little below the left side, and the negative span takes them clockwise to 90 degrees,
    // straight above the centre.
    p.drawArc(QRectF(13, -1, 18, 18), 200 * 16, -110 * 16);
    p.drawArc(QRectF(9, -5, 26, 26), 200 * 16, -110 * 16);
}

// The monochrome tray pictures: one colour on transparency, the grey that
// symbolic icons are drawn in, so that a panel can recolour them and they
// read on dark and light panels alike. Each state keeps a shape of its own:
// the sign is cut out of a solid badge, and the second new-mail picture is
// the envelope filled, so that the flashing still shows.
const QColor kSymbolic(0xbe, 0xbe, 0xbe);

// Draws an outline alone, with a heavier pen than Envelope. The inside stays as it was, so
// whatever lies under it shows through; a picture that stacks two envelopes has to erase the
// overlap itself, as MonoWaiting does.
void MonoEnvelope(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kSymbolic, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 1.5, 1.5);
    QPainterPath flap;
    flap.moveTo(r.topLeft() + QPointF(1, 1));
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.58);
    flap.lineTo(r.topRight() + QPointF(-1, 1));
    p.drawPath(flap);
}

// A solid disc with a ring of transparency around it, so that it stands
// apart from the envelope under it.
void MonoBadge(QPainter& p, const QPointF& c, double radius) {
    // In this mode a shape makes the pixels it covers transparent whatever its colour; the black
    // brush merely supplies coverage. The erased disc is 1.8 larger than the one drawn next, so a
    // radius of 6.5 clears 8.3 and leaves a gap of 1.8 all round.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(c, radius + 1.8, radius + 1.8);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(kSymbolic);
    p.drawEllipse(c, radius, radius);
    // What follows is cut out of the badge.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
}

void MonoIdle(QPainter& p) {
    MonoEnvelope(p, QRectF(3, 7, 26, 18));
}

void MonoNewMailA(QPainter& p) {
    MonoEnvelope(p, kMainEnvelope);
    // The coloured NewMailA draws its badge at one scale for every size; this one enlarges it at
    // 16 pixels, where the radius of 6.5 becomes 8.45 canvas units.
    BadgeScale(p, QPointF(24, 8));
    MonoBadge(p, QPointF(24, 8), 6.5);
    p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 4.8), QPointF(24, 8.6));
    p.drawPoint(QPointF(24, 11.2));
}

void MonoNewMailB(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kSymbolic);
    p.drawRoundedRect(QRectF(2, 6, 28, 20), 2.5, 2.5);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(4, 8), QPointF(16, 17.5));
    p.drawLine(QPointF(28, 8), QPointF(16, 17.5));
}

void MonoWaiting(QPainter& p) {
    MonoEnvelope(p, QRectF(8, 3, 21, 15));
    // The front envelope hides the back one where they overlap.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The front envelope's rectangle grown by 1.5 on each side: (3, 12) to (26, 28) becomes (1.5,
    // 10.5) to (27.5, 29.5). Half of the 2.2 pen takes 1.1 of that, so a thin gap of 0.4 stays
    // between the two outlines.
    p.drawRect(QRectF(1.5, 10.5, 26, 19));
    // Without this switch back the front envelope would erase instead of draw.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    MonoEnvelope(p, QRectF(3, 12, 23, 16));
}

void MonoError(QPainter& p) {
    MonoEnvelope(p, kSmallEnvelope);
    BadgeScale(p, QPointF(22, 22));
    MonoBadge(p, QPointF(22, 22), 8.5);
    // MonoBadge left the painter in Clear mode, so this black pen cuts the cross out of the disc
    // and the panel shows through it.
    p.setPen(QPen(Qt::black, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18.5, 18.5), QPointF(25.5, 25.5));
    p.drawLine(QPointF(25.5, 18.5), QPointF(18.5, 25.5));
}

void MonoChecking(QPainter& p) {
    MonoEnvelope(p, kSmallEnvelope);
    BadgeScale(p, QPointF(22, 22));
    MonoBadge(p, QPointF(22, 22), 8.5);
    p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The same arc and arrow head as in Checking, but cut out of the badge. Where the two overlap
    // the pixels are simply cleared already, so their order does not matter.
    p.drawArc(QRectF(17.5, 17.5, 9, 9), 60 * 16, 270 * 16);
    QPainterPath head;
    head.moveTo(24.4, 14.9);
    head.lineTo(27.8, 18.8);
    head.lineTo(22.6, 19.6);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(head);
}

void MonoSuspended(QPainter& p) {
    MonoEnvelope(p, kSmallEnvelope);
    BadgeScale(p, QPointF(22, 22));
    MonoBadge(p, QPointF(22, 22), 8.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The pause bars of Suspended, as two holes in the disc; with no pen set they keep their exact
    // width of 2.6.
    p.drawRect(QRectF(18.6, 18, 2.6, 8));
    p.drawRect(QRectF(22.8, 18, 2.6, 8));
}

void MonoDialling(QPainter& p) {
    QPainterPath handset;
    handset.moveTo(5, 9);
    handset.cubicTo(3, 18, 11, 27, 21, 28);
    handset.lineTo(24, 23);
    handset.lineTo(19, 19);
    handset.lineTo(16, 21);
    handset.cubicTo(13, 19, 11, 16, 10, 13);
    handset.lineTo(13, 11);
    handset.lineTo(10, 5);
    handset.closeSubpath();
    // No outline here, as the shape has a single colour; the arcs need a pen and get one
    // afterwards.
    p.setPen(Qt::NoPen);
    p.setBrush(kSymbolic);
    p.drawPath(handset);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kSymbolic, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(13, -1, 18, 18), 200 * 16, -110 * 16);
    p.drawArc(QRectF(9, -5, 26, 26), 200 * 16, -110 * 16);
}

// Toolbar and filter-bar glyphs.
void NewMailbox(QPainter& p) {
    Envelope(p, QRectF(2, 9, 22, 16), QColor(236, 242, 250), kInk);
    Badge(p, QPointF(24, 9), 6.5, QColor(30, 150, 60));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The plus sign reaches 3.5 to each side of the badge's centre at (24, 9). Friends and
    // NewFilter use the same arm length around their own centres.
    p.drawLine(QPointF(24, 5.5), QPointF(24, 12.5));
    p.drawLine(QPointF(20.5, 9), QPointF(27.5, 9));
}

void Options(QPainter& p) {
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(QColor(150, 160, 175));
    QPainterPath gear;
    for (int i = 0; i < 8; ++i) {
        // Each tooth is drawn pointing up and turned about the middle of the canvas by a multiple
        // of 45 degrees. Saving and restoring keeps the turns from adding up: tooth 3 stands at
        // 135 degrees, not at 0 + 45 + 90 + 135.
        p.save();
        p.translate(16, 16);
        p.rotate(i * 45);
        p.drawRect(QRectF(-2.5, -14, 5, 6));
        p.restore();
    }
    // The teeth reach from 14 in to 8 units from the centre, so this disc of radius 9.5 must come
    // after them to cover their inner ends and join them into one wheel.
    p.drawEllipse(QPointF(16, 16), 9.5, 9.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
}

void SaveGlyph(QPainter& p) {
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(QColor(60, 110, 190));
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 4, 16, 9));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(9, 18, 14, 10));
}

void Print(QPainter& p) {
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(Qt::white);
    // The order makes the paper pass through the machine: the body hides the foot of the upper
    // sheet, and the lower sheet is then laid over the body.
    p.drawRect(QRectF(9, 3, 14, 10));
    p.setBrush(QColor(150, 160, 175));
    p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 19, 14, 10));
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(19, 26));
}

void CheckAll(QPainter& p) {
    Envelope(p, QRectF(9, 3, 20, 14), QColor(200, 214, 232), kInk);
    Envelope(p, QRectF(3, 11, 20, 14), QColor(236, 242, 250), kInk);
    Badge(p, QPointF(24, 24), 6.5, QColor(30, 150, 60));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The tick is placed relative to the badge's centre: from (-3, 0) by (-0.5, 2.5) to (3.5,
    // -2.5). CheckSelected uses the same offsets, one unit higher because its badge is at (24,
    // 23).
    p.drawLine(QPointF(21, 24), QPointF(23.5, 26.5));
    p.drawLine(QPointF(23.5, 26.5), QPointF(27.5, 21.5));
}

void CheckSelected(QPainter& p) {
    Envelope(p, QRectF(3, 7, 22, 16), QColor(236, 242, 250), kInk);
    Badge(p, QPointF(24, 23), 6.5, QColor(30, 150, 60));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(21, 23), QPointF(23.5, 25.5));
    p.drawLine(QPointF(23.5, 25.5), QPointF(27.5, 20.5));
}

void DisplayGlyph(QPainter& p) {
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 3, 20, 26));
    // Five lines of text at y = 8, 12, 16, 20 and 24; the last stops at x = 17 instead of 23, like
    // the end of a paragraph.
    for (int y = 8; y <= 24; y += 4)
        p.drawLine(QPointF(9, y), QPointF(y == 24 ? 17 : 23, y));
}

void DeleteGlyph(QPainter& p) {
    p.setPen(QPen(QColor(200, 20, 20), 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(24, 24));
    p.drawLine(QPointF(24, 8), QPointF(8, 24));
}

// Head and shoulders, kept to the left so that the lower right corner is free for the caller's
// badge. The control points at y = 17 pull the curve up to y = 20 at its middle, 4 units below the
// bottom of the head.
void Person(QPainter& p, const QColor& fill) {
    p.setPen(QPen(kInk, 1.3));
    p.setBrush(fill);
    p.drawEllipse(QPointF(13, 10), 6, 6);
    QPainterPath body;
    body.moveTo(2, 29);
    body.cubicTo(2, 17, 24, 17, 24, 29);
    body.closeSubpath();
    p.drawPath(body);
}

void Friends(QPainter& p) {
    Person(p, QColor(250, 200, 90));
    Badge(p, QPointF(25, 23), 6.5, QColor(30, 150, 60));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(25, 19.5), QPointF(25, 26.5));
    p.drawLine(QPointF(21.5, 23), QPointF(28.5, 23));
}

void Blacklist(QPainter& p) {
    Person(p, QColor(90, 90, 90));
    Badge(p, QPointF(25, 23), 6.5, QColor(210, 24, 24));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(21.5, 23), QPointF(28.5, 23));
}

void About(QPainter& p) {
    Badge(p, QPointF(16, 16), 13, QColor(34, 96, 170));
    p.setPen(QPen(Qt::white, 3.4, Qt::SolidLine, Qt::RoundCap));
    // The dot of a lower-case "i": a round-capped point 3.4 wide, above a stem drawn with the same
    // pen.
    p.drawPoint(QPointF(16, 9.5));
    p.drawLine(QPointF(16, 14.5), QPointF(16, 23));
}

void ContextHelp(QPainter& p) {
    QPainterPath arrow;
    arrow.moveTo(3, 3);
    arrow.lineTo(3, 21);
    arrow.lineTo(7.5, 16.5);
    arrow.lineTo(11, 24);
    arrow.lineTo(14, 22.5);
    arrow.lineTo(10.5, 15.5);
    arrow.lineTo(16, 15.5);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    Badge(p, QPointF(23, 22), 8, QColor(34, 96, 170));
    QFont font("DejaVu Sans", 11, QFont::Bold);
    // Replaces the point size given above. Pixel sizes follow the painter's scaling, so the
    // question mark keeps its proportion to the badge: 13 units become 6.5 pixels in the 16-pixel
    // image.
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(Qt::white);
    // The rectangle is centred on (23, 22), the badge's centre, so AlignCenter puts the sign in
    // its middle.
    p.drawText(QRectF(15, 14, 16, 16), Qt::AlignCenter, "?");
}

void LogFile(QPainter& p) {
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(QColor(255, 250, 220));
    p.drawRect(QRectF(6, 3, 20, 26));
    p.setPen(QPen(QColor(150, 120, 40), 1.4));
    for (int y = 8; y <= 24; y += 4)
        p.drawLine(QPointF(9, y), QPointF(23, y));
}

// The funnel is also the base of the three filter commands, which draw their sign over its lower
// right part. It leaves its own pen and brush set.
void Filter(QPainter& p) {
    QPainterPath funnel;
    funnel.moveTo(3, 5);
    funnel.lineTo(29, 5);
    funnel.lineTo(19, 17);
    funnel.lineTo(19, 28);
    funnel.lineTo(13, 24);
    funnel.lineTo(13, 17);
    funnel.closeSubpath();
    p.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(120, 170, 220));
    p.drawPath(funnel);
}

void NewFilter(QPainter& p) {
    Filter(p);
    Badge(p, QPointF(25, 24), 6.5, QColor(30, 150, 60));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(25, 20.5), QPointF(25, 27.5));
    p.drawLine(QPointF(21.5, 24), QPointF(28.5, 24));
}

void DeleteFilter(QPainter& p) {
    Filter(p);
    Badge(p, QPointF(25, 24), 6.5, QColor(210, 24, 24));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22.5, 21.5), QPointF(27.5, 26.5));
    p.drawLine(QPointF(27.5, 21.5), QPointF(22.5, 26.5));
}

void ModifyFilter(QPainter& p) {
    Filter(p);
    p.save();
    // The pencil is described upright around its own origin, then turned 45 degrees clockwise and
    // moved to (23, 22). Its tip at (0, 9) lands near (16.6, 28.4) and its blunt end at (0, -10)
    // near (30.1, 14.9). The restore at the end returns the painter to canvas coordinates.
    p.translate(23, 22);
    p.rotate(45);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(240, 190, 60));
    p.drawRect(QRectF(-2.5, -10, 5, 15));
    p.setBrush(kInk);
    QPainterPath tip;
    tip.moveTo(-2.5, 5);
    tip.lineTo(2.5, 5);
    tip.lineTo(0, 9);
    tip.closeSubpath();
    p.drawPath(tip);
    p.restore();
}

void Arrow(QPainter& p, bool up) {
    QPainterPath arrow;
    if (up) {
        arrow.moveTo(16, 3);
        arrow.lineTo(28, 16);
        arrow.lineTo(20, 16);
        arrow.lineTo(20, 29);
        arrow.lineTo(12, 29);
        arrow.lineTo(12, 16);
        arrow.lineTo(4, 16);
    } else {
        // The up arrow mirrored about y = 16, each y becoming 32 - y: the tip moves from 3 to 29
        // and the shoulders stay at 16. A change to one branch needs the mirrored change in the
        // other.
        arrow.moveTo(16, 29);
        arrow.lineTo(28, 16);
        arrow.lineTo(20, 16);
        arrow.lineTo(20, 3);
        arrow.lineTo(12, 3);
        arrow.lineTo(12, 16);
        arrow.lineTo(4, 16);
    }
    arrow.closeSubpath();
    p.setPen(QPen(QColor(20, 70, 30), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(60, 170, 80));
    p.drawPath(arrow);
}

} // namespace

int main(int argc, char* argv[]) {
    // Must exist before any picture is drawn, since ContextHelp uses a font and Qt's font support
    // needs the application object.
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(".");
    QDir().mkpath(folder);
    // An initializer_list<int>, whose numbers live as long as this variable, so every Save call
    // below can share it.
    const auto tray = {16, 22, 32, 48};
    Save(folder, "tray-128-idle", Idle, tray);
    Save(folder, "tray-152-newmail", NewMailA, tray);
    Save(folder, "tray-158-newmail-flash", NewMailB, tray);
    Save(folder, "tray-156-waiting", Waiting, tray);
    Save(folder, "tray-157-error", Error, tray);
    Save(folder, "tray-159-checking", Checking, tray);
    Save(folder, "tray-186-suspended", Suspended, tray);
    Save(folder, "tray-188-dialling", Dialling, tray);
    // The symbolic set has a picture for each of the eight coloured states, under the same name
    // with "-symbolic" added; a new state needs an entry in both groups.
    Save(folder, "tray-128-idle-symbolic", MonoIdle, tray);
    Save(folder, "tray-152-newmail-symbolic", MonoNewMailA, tray);
    Save(folder, "tray-158-newmail-flash-symbolic", MonoNewMailB, tray);
    Save(folder, "tray-156-waiting-symbolic", MonoWaiting, tray);
    Save(folder, "tray-157-error-symbolic", MonoError, tray);
    Save(folder, "tray-159-checking-symbolic", MonoChecking, tray);
    Save(folder, "tray-186-suspended-symbolic", MonoSuspended, tray);
    Save(folder, "tray-188-dialling-symbolic", MonoDialling, tray);
    const auto tool = {16, 24, 32};
    Save(folder, "cmd-new-mailbox", NewMailbox, tool);
    Save(folder, "cmd-options", Options, tool);
    Save(folder, "cmd-save", SaveGlyph, tool);
    Save(folder, "cmd-print", Print, tool);
    Save(folder, "cmd-check-all", CheckAll, tool);
    Save(folder, "cmd-check-selected", CheckSelected, tool);
    Save(folder, "cmd-display", DisplayGlyph, tool);
    Save(folder, "cmd-delete", DeleteGlyph, tool);
    Save(folder, "cmd-friends", Friends, tool);
    Save(folder, "cmd-blacklist", Blacklist, tool);
    Save(folder, "cmd-about", About, tool);
    Save(folder, "cmd-context-help", ContextHelp, tool);
    Save(folder, "cmd-log", LogFile, tool);
    Save(folder, "filter-new", NewFilter, tool);
    Save(folder, "filter-delete", DeleteFilter, tool);
    Save(folder, "filter-modify", ModifyFilter, tool);
    // Save passes its picture nothing but the painter, so a lambda supplies the direction that
    // Arrow also needs.
    Save(
        folder, "filter-up", [](QPainter& p) { Arrow(p, true); }, tool);
    Save(
        folder, "filter-down", [](QPainter& p) { Arrow(p, false); }, tool);
    if (argc > 2) {
        const QString appFolder = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(appFolder);
        // Idle has no badge, so the enlargement at 16 pixels does not affect it and all eight
        // sizes show the same drawing.
        Save(appFolder, "tarnwick", Idle, {16, 22, 24, 32, 48, 64, 128, 256});
    }
    return 0;
}
