// Draws the editor's Classic icon set at build time:
//
//   pm3_iconset_data <Iconset.xml> <folder>
//     reads the set's map of icon names to files and draws every file it names
//     into the folder (32 x 32 pixels, PNG), then copies the map beside them.
//     A file that this program cannot draw is an error, so the map and the
//     pictures never disagree.
//
// The pictures share one look: a dark outline 2 pixels wide around flat fills
// of a small palette, on a transparent ground, drawn with paths only (no font)
// so that every build makes the same bytes. Commands of one family share their
// base picture and differ by a badge in the lower right corner (a plus for
// new, a pencil for edit, a cross for delete or close).
//
// A file is written whole or not at all; the exit code is 0 on success, 1 on
// any failure, with the reason on standard error.
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QStringList>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Returns 1 so that main can report and leave in one statement, as in "return fail(...)". The
// message goes through qPrintable, so it reaches the console in the local 8-bit encoding.
int fail(const QString &message) {
    std::fprintf(stderr, "pm3_iconset_data: %s\n", qPrintable(message));
    return 1;
}

// The palette.
const QColor ink(43, 47, 58);
// The drawings name these colours instead of spelling out numbers, so a change here reaches each
// picture that uses the colour. A Light colour mostly serves as the fill beside strokes or shapes
// in its full colour. paper is also the default fill of page().
const QColor paper(252, 252, 246);
const QColor paperShade(206, 213, 225);
const QColor blue(58, 123, 213);
const QColor blueLight(160, 196, 242);
const QColor green(52, 160, 80);
const QColor greenLight(160, 218, 168);
const QColor red(214, 64, 56);
const QColor redLight(246, 168, 158);
const QColor yellow(240, 180, 48);
const QColor yellowLight(252, 222, 136);
const QColor orange(232, 128, 36);
const QColor purple(134, 88, 196);
const QColor purpleLight(204, 182, 238);
const QColor gray(128, 138, 156);
const QColor grayLight(214, 219, 228);
const QColor brown(150, 102, 58);
const QColor white(255, 255, 255);

// A pen is centred on its path, so half its width falls outside. The widest frames are QRectF(2,
// 2, 28, 28): with the 2 pixel outline they cover 1 to 31 of the 32 pixels. A path closer to the
// border than half the pen loses part of its outline.
QPen inkPen(qreal width = 2) {
    return QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPen colourPen(const QColor &colour, qreal width = 2, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, width, style, Qt::RoundCap, Qt::RoundJoin);
    // Qt counts dash lengths in pen widths, not pixels. With a width of 2 a dash and a gap are 3
    // pixels each, and the round caps then lengthen the dash by 1 at both ends, so about 5 pixels
    // show as drawn and 1 as gap. collisionBox switches to flat caps to get the even pattern.
    if (style == Qt::DashLine) pen.setDashPattern({1.5, 1.5});
    return pen;
}

// Sets pen and brush and leaves them set. The drawing code relies on no leftover state: whoever
// draws a filled shape sets both first. The outline lies on top of the fill, so its inner half
// hides the fill's edge.
void outlined(QPainter &p, const QPainterPath &path, const QColor &fill, qreal width = 2) {
    p.setPen(inkPen(width));
    p.setBrush(fill);
    p.drawPath(path);
}

// Passing Qt::transparent as the fill draws the frame alone. paneWindow and the sprites picture
// use this to renew a frame after something was painted over its inner edge.
void outlinedRect(QPainter &p, const QRectF &r, const QColor &fill, qreal radius = 1.5) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    outlined(p, path, fill);
}

void stroke(QPainter &p, const QPen &pen, const QPainterPath &path) {
    p.setPen(pen);
    // An open path is still filled by drawPath as if its ends were joined, so without this a brush
    // left over from an earlier shape would fill the inside of curves and brackets.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Changes the pen but not the brush, which drawLine does not use. A caller that draws shapes
// afterwards must set its own pen again.
void line(QPainter &p, const QPen &pen, QPointF a, QPointF b) {
    p.setPen(pen);
    p.drawLine(a, b);
}

// A sheet of paper with its upper right corner folded.
void page(QPainter &p, const QRectF &r, const QColor &fill = paper) {
    // The fold has a fixed size whatever the sheet measures, so `r` must be clearly larger than 6
    // by 6. The smallest sheet drawn here is 14 high, inside folder().
    const qreal fold = 6;
    QPainterPath sheet;
    sheet.moveTo(r.left(), r.top());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.right(), r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    outlined(p, sheet, fill);
    // The flap is left open: the fill closes it along the diagonal by itself, while the thinner
    // pen draws just the two inner edges. The diagonal already has its outline from the sheet.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    outlined(p, corner, paperShade, 1.5);
}

// Lines of text on a page, from x0 to x1 at the given heights.
void textLines(QPainter &p, qreal x0, qreal x1, std::initializer_list<qreal> ys,
               const QColor &colour = gray) {
    for (qreal y : ys)
        line(p, colourPen(colour, 2, Qt::SolidLine), QPointF(x0, y), QPointF(x1, y));
}

// The badges of the lower right corner, on a circle of radius 7 around (24, 24).
void badgeDisc(QPainter &p, const QColor &fill) {
    // The disc spans 17 to 31 and its outline reaches 16 to 32, exactly the edge of the picture. A
    // larger radius or a centre further out would be cut off.
    QPainterPath disc;
    disc.addEllipse(QPointF(24, 24), 7, 7);
    outlined(p, disc, fill);
}

// Badges are painted over what is there, so the base picture has to be drawn first. They also use
// picture coordinates: a caller that has moved or scaled the painter must restore it before adding
// one.
void plusBadge(QPainter &p) {
    badgeDisc(p, green);
    const QPen pen = colourPen(white, 2.5);
    line(p, pen, QPointF(24, 20), QPointF(24, 28));
    line(p, pen, QPointF(20, 24), QPointF(28, 24));
}

void crossBadge(QPainter &p) {
    badgeDisc(p, red);
    const QPen pen = colourPen(white, 2.5);
    line(p, pen, QPointF(21, 21), QPointF(27, 27));
    line(p, pen, QPointF(27, 21), QPointF(21, 27));
}

// The pencil stands alone, without a disc. It is laid out upright around its own origin and then
// turned, so its parts keep simple coordinates: eraser from -14 to -11, body from -11 to 2, point
// from 2 to 8.
void pencilBadge(QPainter &p) {
    p.save();
    p.translate(23, 23);
    // A positive angle turns clockwise because y grows downwards. The point at (0, 8) lands near
    // (17.3, 28.7), so the pencil writes towards the lower left and its eraser end points to the
    // upper right.
    p.rotate(45);
    QPainterPath body;
    body.addRect(QRectF(-3, -11, 6, 13));
    outlined(p, body, yellow, 1.5);
    QPainterPath eraser;
    eraser.addRect(QRectF(-3, -14, 6, 3));
    outlined(p, eraser, redLight, 1.5);
    QPainterPath tip;
    tip.moveTo(-3, 2);
    tip.lineTo(3, 2);
    tip.lineTo(0, 8);
    tip.closeSubpath();
    outlined(p, tip, yellowLight, 1.5);
    // Undoes both the move and the turn. Without it, whatever a caller draws after the badge would
    // come out rotated.
    p.restore();
}

// A plain arrow from `from` to `to` with a head at `to`.
void arrow(QPainter &p, const QColor &colour, QPointF from, QPointF to, qreal width = 3, qreal head = 5) {
    line(p, colourPen(colour, width), from, to);
    // The head is built from the direction of the shaft, so one function serves arrows at any
    // slant. The point lies 2 pixels past `to`, and the two back corners lie `head` pixels from
    // `to` at 2.4 radians (about 137 degrees) to either side. For an arrow down to (16, 12) with
    // head 6, the point is (16, 14) and the back corners are near (12, 7.6) and (20, 7.6).
    const qreal angle = qAtan2(to.y() - from.y(), to.x() - from.x());
    QPainterPath tip;
    tip.moveTo(to + QPointF(qCos(angle) * 2, qSin(angle) * 2));
    tip.lineTo(to + QPointF(qCos(angle + 2.4) * head, qSin(angle + 2.4) * head));
    tip.lineTo(to + QPointF(qCos(angle - 2.4) * head, qSin(angle - 2.4) * head));
    tip.closeSubpath();
    p.setPen(colourPen(colour, 1.5));
    p.setBrush(colour);
    p.drawPath(tip);
}

void arrowBadge(QPainter &p, bool up) {
    badgeDisc(p, blue);
    arrow(p, white, QPointF(24, up ? 28.5 : 19.5), QPointF(24, up ? 20 : 28), 2.5, 4);
}

// A magnifying glass whose lens is centred at `c`.
void magnifier(QPainter &p, QPointF c, qreal r) {
    // The handle comes before the lens so that the lens covers its inner end. 0.7 is close to the
    // cosine of 45 degrees, which puts the start on the rim: with the centre at (13, 13) and r 9
    // the handle runs from 19.3 to 26.3 on both axes. The brown line on the wider ink line leaves
    // one pixel of ink on each side.
    line(p, colourPen(ink, 4.5), c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 0.7 + 7, r * 0.7 + 7));
    line(p, colourPen(brown, 2.5), c + QPointF(r * 0.7 + 1.5, r * 0.7 + 1.5),
         c + QPointF(r * 0.7 + 6.5, r * 0.7 + 6.5));
    QPainterPath lens;
    lens.addEllipse(c, r, r);
    outlined(p, lens, blueLight, 2.5);
    QPainterPath shine;
    // The highlight runs 3 pixels inside the rim, so `r` must be more than 3. Qt measures arcs in
    // degrees counter-clockwise from three o'clock, so 100 plus a sweep of 60 is the upper left.
    // arcMoveTo is needed because arcTo would otherwise first draw a line from the path's origin.
    shine.arcMoveTo(QRectF(c.x() - r + 3, c.y() - r + 3, 2 * r - 6, 2 * r - 6), 100);
    shine.arcTo(QRectF(c.x() - r + 3, c.y() - r + 3, 2 * r - 6, 2 * r - 6), 100, 60);
    stroke(p, colourPen(white, 2), shine);
}

// A floppy disk over `r`.
void floppy(QPainter &p, const QRectF &r) {
    // Insets are fixed pixels while the heights of shutter and label are fractions of the disk, so
    // it can be drawn at several sizes. The writing on the label runs from 7 inside the left edge
    // to 7 inside the right one, so the disk must be wider than 14; the smallest here is 16.
    QPainterPath disk;
    disk.moveTo(r.left(), r.top());
    disk.lineTo(r.right() - 4, r.top());
    disk.lineTo(r.right(), r.top() + 4);
    disk.lineTo(r.right(), r.bottom());
    disk.lineTo(r.left(), r.bottom());
    disk.closeSubpath();
    outlined(p, disk, blue);
    outlinedRect(p, QRectF(r.left() + 5, r.top(), r.width() - 11, r.height() * 0.32), grayLight, 0.5);
    line(p, colourPen(ink, 2.5), QPointF(r.right() - 9, r.top() + 2), QPointF(r.right() - 9, r.top() + 6));
    outlinedRect(p, QRectF(r.left() + 4, r.bottom() - r.height() * 0.42, r.width() - 8, r.height() * 0.42),
                 paper, 0.5);
    textLines(p, r.left() + 7, r.right() - 7, {r.bottom() - r.height() * 0.26}, gray);
}

// An open folder.
void folder(QPainter &p) {
    // Painted from back to front: the back, a sheet, then the front flap. The sheet reaches down
    // to y 19 and the flap starts at y 15, so the sheet looks tucked in. Another order would lay
    // the sheet on top of the folder.
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(11, 8);
    back.lineTo(13, 11);
    back.lineTo(26, 11);
    back.lineTo(26, 27);
    back.lineTo(3, 27);
    back.closeSubpath();
    outlined(p, back, yellow);
    page(p, QRectF(8, 5, 15, 14));
    QPainterPath front;
    front.moveTo(3, 27);
    front.lineTo(8, 15);
    front.lineTo(30, 15);
    front.lineTo(26, 27);
    front.closeSubpath();
    outlined(p, front, yellowLight);
}

// A clipboard with its clip.
void clipboardBoard(QPainter &p, const QRectF &r) {
    outlinedRect(p, r, brown, 2);
    outlinedRect(p, QRectF(r.left() + 3, r.top() + 4, r.width() - 6, r.height() - 7), paper, 0.5);
    // The clip rises 2 pixels above `r` and its outline one more, so `r` needs at least 3 free
    // pixels over it. The callers use a top of 4.
    outlinedRect(p, QRectF(r.center().x() - 5, r.top() - 2, 10, 5), grayLight, 1.5);
}

// A curved arrow turning left (undo); mirrored it turns right (redo).
void curvedArrow(QPainter &p, bool mirrored) {
    p.save();
    if (mirrored) {
        // The two calls together map x to 32 - x, so the arrow's point at x 2 goes to x 30. The
        // move must come before the scale; reversed, the picture would land outside the image on
        // the left.
        p.translate(32, 0);
        p.scale(-1, 1);
    }
    QPainterPath curve;
    curve.moveTo(11, 11);
    curve.lineTo(19, 11);
    curve.cubicTo(31, 11, 31, 27, 19, 27);
    curve.lineTo(12, 27);
    // A wide ink stroke under a narrower blue one gives an open curve its outline, 1.5 pixels on
    // each side. The head is drawn after both and covers the curve's starting end at x 11.
    stroke(p, colourPen(ink, 6.5), curve);
    stroke(p, colourPen(blue, 3.5), curve);
    QPainterPath head;
    head.moveTo(2, 11);
    head.lineTo(12, 3);
    head.lineTo(12, 19);
    head.closeSubpath();
    outlined(p, head, blue);
    p.restore();
}

// A window of 26 x 22 pixels with one side pane filled.
void paneWindow(QPainter &p, bool left) {
    outlinedRect(p, QRectF(3, 5, 26, 22), paper, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(blueLight);
    // The pane fills the space between the frame and the divider: 4 to 13 on the left, 19 to 28 on
    // the right. The divider drawn below stands at 13 or 19 to match, so these numbers change
    // together.
    p.drawRect(left ? QRectF(4, 10, 9, 16) : QRectF(19, 10, 9, 16));
    p.setBrush(blue);
    p.drawRect(QRectF(4, 6, 24, 4));
    line(p, inkPen(), QPointF(3, 10), QPointF(29, 10));
    line(p, inkPen(), left ? QPointF(13, 10) : QPointF(19, 10), left ? QPointF(13, 27) : QPointF(19, 27));
    // Draws the frame a second time without a fill. The title bar and pane are plain rectangles
    // whose square corners run over the rounded corners of the first frame.
    outlinedRect(p, QRectF(3, 5, 26, 22), Qt::transparent, 2);
}

// Rows of a list: a small marker and a line each.
void listRows(QPainter &p, const QColor &marker, qreal x1, bool squares) {
    // The rows are fixed at three heights and the markers at x 4 to 10; the caller chooses just
    // where the lines end. 26 fills a framed list, while 19 or 20 leaves the right side free for
    // arrows or a magnifier.
    for (qreal y : {8.0, 16.0, 24.0}) {
        QPainterPath m;
        if (squares)
            m.addRect(QRectF(4, y - 3, 6, 6));
        else
            m.addEllipse(QPointF(7, y), 3, 3);
        outlined(p, m, marker, 1.5);
        line(p, colourPen(ink, 2.5), QPointF(14, y), QPointF(x1, y));
    }
}

// A gear of `teeth` teeth.
void gear(QPainter &p, QPointF c, qreal outer, qreal inner, int teeth, const QColor &fill) {
    QPainterPath wheel;
    // Four points make a tooth: two on the outer circle, then two on the inner one. The half step
    // in the angle centres the first tooth on three o'clock: with 8 teeth there are 32 points
    // 11.25 degrees apart, and the first two lie at -5.6 and +5.6 degrees.
    const int points = teeth * 4;
    for (int i = 0; i < points; ++i) {
        const qreal a = 2 * M_PI * (i - 0.5) / points;
        const qreal r = (i % 4 < 2) ? outer : inner;
        const QPointF pt = c + QPointF(qCos(a) * r, qSin(a) * r);
        if (i == 0)
            wheel.moveTo(pt);
        else
            wheel.lineTo(pt);
    }
    wheel.closeSubpath();
    wheel.addEllipse(c, inner * 0.42, inner * 0.42);
    // With the odd-even rule the small circle inside the wheel counts as outside, which makes the
    // axle hole. The hole shows what lies under the gear, as in the organizer's automatic command,
    // where the gear is painted over rows.
    wheel.setFillRule(Qt::OddEvenFill);
    outlined(p, wheel, fill);
}

// A cross-hair of two lines through the centre and a ring.
void crossHair(QPainter &p, const QColor &colour, bool dashed, bool ring) {
    const QPen under = colourPen(white, 4.5);
    const QPen pen = colourPen(colour, 2.5, dashed ? Qt::DashLine : Qt::SolidLine);
    // The pens are the outer loop on purpose: both lines are laid down in white before either is
    // coloured. Going line by line, the white of the second would cut through the colour of the
    // first where they cross. The wider white leaves a margin of one pixel and fills the gaps of a
    // dashed line.
    for (const QPen &pn : {under, pen}) {
        line(p, pn, QPointF(16, 3), QPointF(16, 29));
        line(p, pn, QPointF(3, 16), QPointF(29, 16));
    }
    if (ring) {
        p.setPen(colourPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(16, 16), 7, 7);
    }
}

// A collision box: the attack kind is red, the body kind blue; a default box
// is dashed.
void collisionBox(QPainter &p, const QColor &colour, const QColor &light, bool dashed) {
    // The fighter the box belongs to.
    QPainterPath figure;
    // The figure is painted before the box and reaches beyond it, with the head above y 7 and the
    // feet below y 25, so that it can be recognised through the translucent fill.
    figure.addEllipse(QPointF(16, 8), 3.5, 3.5);
    figure.moveTo(11, 29);
    figure.lineTo(13, 14);
    figure.lineTo(19, 14);
    figure.lineTo(21, 29);
    figure.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(gray);
    p.drawPath(figure);
    QColor fill = light;
    // Out of 255, so about a third opaque for a default box and two thirds otherwise. The fill is
    // a copy of `light`; the shared palette colour stays opaque.
    fill.setAlpha(dashed ? 90 : 170);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRect(QRectF(5, 7, 22, 18));
    QPen pen = colourPen(colour, 2.5, dashed ? Qt::DashLine : Qt::SolidLine);
    // Replaces the round joins and caps of colourPen, because a collision box should have sharp
    // corners and the dashes should not grow into their gaps.
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5, 7, 22, 18));
}

// A wavy underline, as the code editor marks problems.
void wave(QPainter &p, const QColor &colour, qreal y) {
    QPainterPath w;
    // Six arcs of 4 pixels each run from x 4 to x 28, alternately up and down. The control points
    // lie 3 pixels off the line, but such a curve reaches half of that, so the wave stays within
    // 1.5 pixels of `y` before the pen's width is added.
    w.moveTo(4, y);
    for (int i = 0; i < 6; ++i)
        w.quadTo(6 + i * 4, y + ((i % 2) ? 3 : -3), 8 + i * 4, y);
    stroke(p, colourPen(colour, 2), w);
}

// A code snippet: a green puzzle piece.
void puzzle(QPainter &p) {
    // The body covers 4 to 20 across and 9 to 25 down, and the two curves add a knob on the top
    // and on the right edge. Their control points lie 6 pixels out, which gives knobs about 4.5
    // pixels high.
    QPainterPath piece;
    piece.moveTo(4, 9);
    piece.lineTo(10, 9);
    piece.cubicTo(8, 3, 16, 3, 14, 9);
    piece.lineTo(20, 9);
    piece.lineTo(20, 14);
    piece.cubicTo(26, 12, 26, 20, 20, 18);
    piece.lineTo(20, 25);
    piece.lineTo(4, 25);
    piece.closeSubpath();
    outlined(p, piece, greenLight);
}

// A state controller: a purple block with two lines of text.
void controllerBlock(QPainter &p) {
    outlinedRect(p, QRectF(3, 5, 22, 18), purpleLight, 2);
    // The darker header overlaps the top of the block, and its own outline at y 11 is the line
    // that divides the two.
    outlinedRect(p, QRectF(3, 5, 22, 6), purple, 2);
    textLines(p, 7, 20, {15.5, 19.5}, purple);
}

using Drawing = std::function<void(QPainter &)>;

// Maps each file name to the function that paints it; nothing is painted while the map is built.
// The functions run later from main, after the locals here are gone, so helpers are captured by
// copy and not by reference. A key must equal the `file` attribute in the icon map letter for
// letter, and assigning a key twice keeps the later drawing.
QMap<QString, Drawing> drawings() {
    QMap<QString, Drawing> d;
    d["new.png"] = [](QPainter &p) {
        page(p, QRectF(6, 3, 19, 25));
        textLines(p, 10, 18, {11, 15});
        plusBadge(p);
    };
    d["open.png"] = [](QPainter &p) { folder(p); };
    d["save.png"] = [](QPainter &p) { floppy(p, QRectF(4, 4, 24, 24)); };
    d["saveas.png"] = [](QPainter &p) {
        floppy(p, QRectF(2, 2, 22, 22));
        pencilBadge(p);
    };
    d["close.png"] = [](QPainter &p) {
        page(p, QRectF(6, 3, 19, 25));
        textLines(p, 10, 18, {11, 15});
        crossBadge(p);
    };
    d["close_all.png"] = [](QPainter &p) {
        page(p, QRectF(10, 2, 17, 21), paperShade);
        page(p, QRectF(4, 7, 17, 22));
        textLines(p, 8, 15, {15, 19});
        crossBadge(p);
    };
    // The back page carries the red cross and the front one is left whole, which is what sets this
    // picture apart from close_all, where a cross badge lies over both.
    d["close_others.png"] = [](QPainter &p) {
        page(p, QRectF(3, 2, 15, 19), paperShade);
        line(p, colourPen(red, 2.5), QPointF(6, 8), QPointF(12, 14));
        line(p, colourPen(red, 2.5), QPointF(12, 8), QPointF(6, 14));
        page(p, QRectF(12, 9, 17, 21));
        textLines(p, 16, 24, {18, 22, 26}, blue);
    };
    // Shared by the two backup pictures, which differ by the arrow: down into the box to make a
    // backup, up out of it to load one.
    auto box = [](QPainter &p) {
        outlinedRect(p, QRectF(4, 14, 24, 14), brown, 1.5);
        outlinedRect(p, QRectF(2, 10, 28, 6), yellow, 1.5);
        outlinedRect(p, QRectF(12, 19, 8, 4), yellowLight, 1);
    };
    d["backup.png"] = [box](QPainter &p) {
        box(p);
        arrow(p, green, QPointF(16, 1), QPointF(16, 12), 4, 6);
    };
    d["load_backup.png"] = [box](QPainter &p) {
        box(p);
        arrow(p, blue, QPointF(16, 12), QPointF(16, 1), 4, 6);
    };
    d["check.png"] = [](QPainter &p) {
        page(p, QRectF(4, 3, 19, 25));
        textLines(p, 8, 16, {10, 14});
        wave(p, red, 20);
        badgeDisc(p, green);
        // The tick goes on after the disc, and the disc after the wave. The wave runs on to x 28,
        // so the badge hides its right end.
        QPainterPath tick;
        tick.moveTo(20.5, 24);
        tick.lineTo(23, 27);
        tick.lineTo(28, 21);
        stroke(p, colourPen(white, 2.5), tick);
    };
    d["run.png"] = [](QPainter &p) {
        QPainterPath disc;
        disc.addEllipse(QPointF(16, 16), 13, 13);
        outlined(p, disc, green);
        QPainterPath play;
        play.moveTo(12, 9);
        play.lineTo(23, 16);
        play.lineTo(12, 23);
        play.closeSubpath();
        // The white pen around the white triangle rounds its corners and makes it one pixel larger
        // on each side. The finished picture is used again at a smaller size for play_loop.
        p.setPen(colourPen(white, 2));
        p.setBrush(white);
        p.drawPath(play);
    };
    d["exit.png"] = [](QPainter &p) {
        outlinedRect(p, QRectF(4, 3, 16, 26), grayLight, 1);
        QPainterPath door;
        door.moveTo(6, 5);
        door.lineTo(15, 8);
        door.lineTo(15, 30);
        door.lineTo(6, 27);
        door.closeSubpath();
        outlined(p, door, brown);
        p.setPen(Qt::NoPen);
        p.setBrush(yellowLight);
        p.drawEllipse(QPointF(13, 19), 1.3, 1.3);
        arrow(p, red, QPointF(18, 16), QPointF(29, 16), 3.5, 5.5);
    };
    d["undo.png"] = [](QPainter &p) { curvedArrow(p, false); };
    d["redo.png"] = [](QPainter &p) { curvedArrow(p, true); };
    d["cut.png"] = [](QPainter &p) {
        // The blades are two separate lines in one path, so the ink goes under both before the
        // gray is added. They cross at about (16, 13.2), where the pivot is set at the end.
        QPainterPath blades;
        blades.moveTo(10, 3);
        blades.lineTo(20, 20);
        blades.moveTo(22, 3);
        blades.lineTo(12, 20);
        stroke(p, colourPen(ink, 4.5), blades);
        stroke(p, colourPen(grayLight, 2), blades);
        for (QPointF c : {QPointF(9, 24), QPointF(23, 24)}) {
            QPainterPath ring;
            ring.addEllipse(c, 5, 5);
            ring.addEllipse(c, 2.2, 2.2);
            // Two circles with the odd-even rule make a ring with a real hole in it, not a red
            // disc with a painted centre.
            ring.setFillRule(Qt::OddEvenFill);
            outlined(p, ring, red);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(16, 13.5), 1.5, 1.5);
    };
    d["copy.png"] = [](QPainter &p) {
        page(p, QRectF(3, 2, 17, 21));
        textLines(p, 7, 14, {9, 13});
        page(p, QRectF(12, 9, 17, 21));
        textLines(p, 16, 24, {17, 21, 25}, blue);
    };
    d["paste.png"] = [](QPainter &p) {
        clipboardBoard(p, QRectF(3, 4, 19, 25));
        page(p, QRectF(13, 11, 16, 19));
        textLines(p, 17, 24, {19, 23, 26}, blue);
    };
    d["find.png"] = [](QPainter &p) { magnifier(p, QPointF(13, 13), 9); };
    d["find_multi.png"] = [](QPainter &p) {
        page(p, QRectF(3, 2, 20, 26));
        textLines(p, 7, 17, {9, 13, 17, 21});
        magnifier(p, QPointF(19, 18), 6.5);
    };
    d["panel_left.png"] = [](QPainter &p) { paneWindow(p, true); };
    d["panel_right.png"] = [](QPainter &p) { paneWindow(p, false); };
    d["organizer.png"] = [](QPainter &p) {
        listRows(p, blueLight, 19, true);
        arrow(p, green, QPointF(26, 15), QPointF(26, 4), 2.5, 4);
        arrow(p, orange, QPointF(26, 17), QPointF(26, 28), 2.5, 4);
    };
    d["action_list.png"] = [](QPainter &p) {
        outlinedRect(p, QRectF(2, 2, 28, 28), paper, 2);
        listRows(p, green, 26, false);
    };
    d["calculator.png"] = [](QPainter &p) {
        outlinedRect(p, QRectF(5, 2, 22, 28), gray, 2.5);
        outlinedRect(p, QRectF(8, 5, 16, 6), greenLight, 0.5);
        // Nine keys 4 by 3 pixels in size, at steps of 6 across and 5 down. The last one starts at
        // (20, 24) and ends at (24, 27), inside the case. The third column is orange, like
        // operator keys.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                outlinedRect(p, QRectF(8 + col * 6, 14 + row * 5, 4, 3), col == 2 ? orange : white, 0.5);
    };
    d["clipboard.png"] = [](QPainter &p) {
        clipboardBoard(p, QRectF(5, 4, 22, 26));
        textLines(p, 11, 21, {13, 17, 21, 25}, gray);
    };
    d["options.png"] = [](QPainter &p) { gear(p, QPointF(16, 16), 13.5, 10, 8, grayLight); };
    d["export_html.png"] = [](QPainter &p) {
        page(p, QRectF(3, 3, 24, 26));
        // One path holds three unconnected strokes, each begun by moveTo: the left bracket, the
        // right bracket and the slash between them.
        QPainterPath tags;
        tags.moveTo(12, 10);
        tags.lineTo(7, 16);
        tags.lineTo(12, 22);
        tags.moveTo(18, 10);
        tags.lineTo(23, 16);
        tags.lineTo(18, 22);
        tags.moveTo(16.5, 9);
        tags.lineTo(13.5, 23);
        stroke(p, colourPen(orange, 2.5), tags);
    };
    d["script.png"] = [](QPainter &p) {
        page(p, QRectF(3, 3, 24, 26));
        QPainterPath braces;
        braces.moveTo(12, 9);
        braces.cubicTo(8, 9, 11, 15, 7, 16);
        braces.cubicTo(11, 17, 8, 23, 12, 23);
        braces.moveTo(18, 9);
        braces.cubicTo(22, 9, 19, 15, 23, 16);
        braces.cubicTo(19, 17, 22, 23, 18, 23);
        stroke(p, colourPen(purple, 2.5), braces);
    };
    d["docs.png"] = [](QPainter &p) {
        QPainterPath book;
        book.addRoundedRect(QRectF(5, 3, 22, 26), 2, 2);
        outlined(p, book, blue);
        outlinedRect(p, QRectF(5, 24, 22, 5), paper, 1);
        line(p, colourPen(ink, 2), QPointF(9, 4), QPointF(9, 24));
        // The question mark is drawn as curves, since text would depend on the fonts of the
        // machine that builds the icons.
        QPainterPath mark;
        mark.moveTo(14, 10);
        mark.cubicTo(14, 5, 23, 5, 23, 10);
        mark.cubicTo(23, 13, 18.5, 13, 18.5, 16.5);
        stroke(p, colourPen(white, 2.5), mark);
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawEllipse(QPointF(18.5, 20.5), 1.6, 1.6);
    };
    d["about.png"] = [](QPainter &p) {
        QPainterPath disc;
        disc.addEllipse(QPointF(16, 16), 13, 13);
        outlined(p, disc, blue);
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawEllipse(QPointF(16, 9.5), 2.2, 2.2);
        p.drawRoundedRect(QRectF(14, 14, 4, 10), 1, 1);
    };
    d["definitions.png"] = [](QPainter &p) {
        page(p, QRectF(4, 2, 23, 28));
        for (qreal y : {9.0, 15.0, 21.0}) {
            line(p, colourPen(blue, 2), QPointF(8, y), QPointF(13, y));
            line(p, colourPen(ink, 1.5), QPointF(15, y - 1.2), QPointF(17, y - 1.2));
            line(p, colourPen(ink, 1.5), QPointF(15, y + 1.2), QPointF(17, y + 1.2));
            line(p, colourPen(gray, 2), QPointF(19, y), QPointF(23, y));
        }
    };
    d["sprites.png"] = [](QPainter &p) {
        outlinedRect(p, QRectF(2, 4, 28, 24), blueLight, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(yellow);
        p.drawEllipse(QPointF(22, 11), 3.5, 3.5);
        QPainterPath hills;
        hills.moveTo(3, 27);
        hills.lineTo(11, 14);
        hills.lineTo(17, 22);
        hills.lineTo(21, 18);
        hills.lineTo(29, 27);
        hills.closeSubpath();
        outlined(p, hills, green, 1.5);
        // The hills touch the frame and their outline covers its inner edge, so the frame is drawn
        // again on top. This picture is also the base of the sprites editor's add, delete and edit
        // icons.
        outlinedRect(p, QRectF(2, 4, 28, 24), Qt::transparent, 1.5);
    };
    d["animations.png"] = [](QPainter &p) {
        outlinedRect(p, QRectF(2, 5, 28, 22), ink, 1);
        // Holes along both edges of the strip, at x 4, 9.5, 15, 20.5 and 26. The last one ends at
        // 29, just short of the strip's edge at 30.
        for (int i = 0; i < 5; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(paper);
            p.drawRect(QRectF(4 + i * 5.5, 6.5, 3, 2.5));
            p.drawRect(QRectF(4 + i * 5.5, 23, 3, 2.5));
        }
        outlinedRect(p, QRectF(4, 11, 11, 10), blueLight, 0.5);
        outlinedRect(p, QRectF(17, 11, 11, 10), blueLight, 0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        // The two dots are placed differently in their frames, 1.5 pixels left of the middle in
        // the first and 1.5 right in the second, which suggests movement.
        p.drawEllipse(QPointF(8, 16), 2.5, 2.5);
        p.drawEllipse(QPointF(24, 16), 2.5, 2.5);
    };
    d["commands.png"] = [](QPainter &p) {
        QPainterPath pad;
        pad.addRoundedRect(QRectF(2, 8, 28, 17), 8, 8);
        outlined(p, pad, grayLight);
        QPainterPath cross;
        cross.addRect(QRectF(6, 14.5, 9, 3));
        cross.addRect(QRectF(9, 11.5, 3, 9));
        // The two bars overlap in the middle. Under the path's default odd-even rule that square
        // would be a hole; the winding rule keeps it filled, and simplified() merges the bars into
        // one shape.
        cross.setFillRule(Qt::WindingFill);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(cross.simplified());
        for (auto b : {std::make_pair(QPointF(21, 18.5), red), std::make_pair(QPointF(25.5, 14), blue)}) {
            QPainterPath button;
            button.addEllipse(b.first, 2.4, 2.4);
            outlined(p, button, b.second, 1);
        }
    };
    d["states.png"] = [](QPainter &p) {
        outlinedRect(p, QRectF(2, 3, 13, 10), purpleLight, 2);
        outlinedRect(p, QRectF(17, 19, 13, 10), purpleLight, 2);
        QPainterPath link;
        link.moveTo(8.5, 13);
        link.cubicTo(8.5, 22, 10, 24, 15, 24);
        stroke(p, colourPen(ink, 2), link);
        // A short straight arrow ends the curve because arrow() draws straight shafts. Its point
        // reaches x 17.5, which touches the second state's left edge at 17.
        arrow(p, ink, QPointF(12, 24), QPointF(15.5, 24), 2, 4);
        QPainterPath back;
        back.moveTo(23.5, 19);
        back.cubicTo(23.5, 10, 22, 8, 17, 8);
        stroke(p, colourPen(purple, 2), back);
        arrow(p, purple, QPointF(20, 8), QPointF(16.5, 8), 2, 4);
    };
    d["sounds.png"] = [](QPainter &p) {
        QPainterPath speaker;
        speaker.moveTo(3, 12);
        speaker.lineTo(9, 12);
        speaker.lineTo(16, 5);
        speaker.lineTo(16, 27);
        speaker.lineTo(9, 20);
        speaker.lineTo(3, 20);
        speaker.closeSubpath();
        outlined(p, speaker, gray);
        // Two quarter circles around (16, 16), from 45 degrees below to 45 above the horizontal,
        // so they open to the right of the speaker's mouth.
        for (qreal r : {5.0, 10.0}) {
            QPainterPath wavePath;
            wavePath.arcMoveTo(QRectF(16 - r, 16 - r, 2 * r, 2 * r), -45);
            wavePath.arcTo(QRectF(16 - r, 16 - r, 2 * r, 2 * r), -45, 90);
            stroke(p, colourPen(blue, 2.5), wavePath);
        }
    };
    d["sctrl_list.png"] = [](QPainter &p) {
        outlinedRect(p, QRectF(2, 2, 28, 28), paper, 2);
        listRows(p, purple, 26, true);
    };
    d["text_bar.png"] = [](QPainter &p) {
        page(p, QRectF(4, 9, 24, 21));
        textLines(p, 8, 22, {18, 22, 26});
        outlinedRect(p, QRectF(2, 2, 28, 9), grayLight, 1.5);
        for (int i = 0; i < 4; ++i)
            outlinedRect(p, QRectF(5 + i * 6, 4.5, 4, 4), i == 0 ? blue : white, 0.5);
    };
    d["snippet_insert.png"] = [](QPainter &p) {
        puzzle(p);
        arrowBadge(p, false);
    };
    d["snippet_new.png"] = [](QPainter &p) {
        puzzle(p);
        plusBadge(p);
    };
    d["snippet_edit.png"] = [](QPainter &p) {
        puzzle(p);
        pencilBadge(p);
    };
    d["sctrl_new.png"] = [](QPainter &p) {
        controllerBlock(p);
        plusBadge(p);
    };
    d["sctrl_edit.png"] = [](QPainter &p) {
        controllerBlock(p);
        pencilBadge(p);
    };
    d["sctrl_delete.png"] = [](QPainter &p) {
        controllerBlock(p);
        crossBadge(p);
    };
    d["goto_line.png"] = [](QPainter &p) {
        page(p, QRectF(9, 2, 20, 28));
        textLines(p, 13, 24, {8, 12, 20, 24});
        line(p, colourPen(blue, 2.5), QPointF(13, 16), QPointF(25, 16));
        arrow(p, blue, QPointF(1, 16), QPointF(10, 16), 3, 5);
    };
    // One layout for four pictures: `colour` tells errors from deprecations and `up` the
    // direction. The ink line with the wave 4 pixels below it is the target, at the top (8 and 12)
    // when going back and at the bottom (22 and 26) when going forward. The gray line takes the
    // other place.
    auto problem = [](QPainter &p, const QColor &colour, bool up) {
        textLines(p, 4, 20, {up ? 22.0 : 8.0});
        line(p, colourPen(ink, 2.5), QPointF(4, up ? 8 : 22), QPointF(18, up ? 8 : 22));
        wave(p, colour, up ? 12 : 26);
        arrow(p, blue, QPointF(26, up ? 25 : 6), QPointF(26, up ? 6 : 25), 3, 5);
    };
    d["prev_error.png"] = [problem](QPainter &p) { problem(p, red, true); };
    d["next_error.png"] = [problem](QPainter &p) { problem(p, red, false); };
    d["prev_deprecation.png"] = [problem](QPainter &p) { problem(p, orange, true); };
    d["next_deprecation.png"] = [problem](QPainter &p) { problem(p, orange, false); };
    d["comment.png"] = [](QPainter &p) {
        page(p, QRectF(3, 3, 24, 26));
        line(p, colourPen(green, 3), QPointF(11, 10), QPointF(7, 22));
        line(p, colourPen(green, 3), QPointF(16, 10), QPointF(12, 22));
        textLines(p, 18, 23, {16}, gray);
    };
    d["zoom_actual.png"] = [](QPainter &p) {
        magnifier(p, QPointF(13, 13), 10);
        // Two upright strokes with two dots between them read as 1:1, made from shapes instead of
        // text.
        line(p, colourPen(ink, 2), QPointF(9, 9), QPointF(9, 17));
        line(p, colourPen(ink, 2), QPointF(17, 9), QPointF(17, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(13, 10.5), 1.2, 1.2);
        p.drawEllipse(QPointF(13, 15.5), 1.2, 1.2);
    };
    d["zoom_out.png"] = [](QPainter &p) {
        magnifier(p, QPointF(13, 13), 10);
        line(p, colourPen(ink, 3), QPointF(8, 13), QPointF(18, 13));
    };
    d["zoom_in.png"] = [](QPainter &p) {
        magnifier(p, QPointF(13, 13), 10);
        line(p, colourPen(ink, 3), QPointF(8, 13), QPointF(18, 13));
        line(p, colourPen(ink, 3), QPointF(13, 8), QPointF(13, 18));
    };
    d["center_axis.png"] = [](QPainter &p) {
        outlinedRect(p, QRectF(2, 2, 28, 28), paper, 1.5);
        // The same arrow is drawn four times, a quarter turn apart. Moving the origin to the
        // middle before turning makes the turn go around (16, 16), and saving within the loop
        // keeps each turn from adding to the last. The points stop 4 pixels from the centre and
        // leave room for the red cross.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(16, 16);
            p.rotate(90 * i);
            arrow(p, blue, QPointF(0, -12), QPointF(0, -6), 2.5, 4);
            p.restore();
        }
        p.setPen(colourPen(red, 2));
        p.setBrush(Qt::NoBrush);
        line(p, colourPen(red, 2), QPointF(13, 16), QPointF(19, 16));
        line(p, colourPen(red, 2), QPointF(16, 13), QPointF(16, 19));
    };
    d["sprite_cross.png"] = [](QPainter &p) { crossHair(p, blue, false, true); };
    d["animation_cross.png"] = [](QPainter &p) { crossHair(p, green, false, true); };
    // Dashed and without the ring, so that the extra cross can be told from the sprite and
    // animation ones by shape as well as by colour.
    d["extra_cross.png"] = [](QPainter &p) { crossHair(p, orange, true, false); };
    d["rulers.png"] = [](QPainter &p) {
        QPainterPath l;
        l.moveTo(2, 2);
        l.lineTo(30, 2);
        l.lineTo(30, 10);
        l.lineTo(10, 10);
        l.lineTo(10, 30);
        l.lineTo(2, 30);
        l.closeSubpath();
        outlined(p, l, yellowLight);
        for (int i = 0; i < 4; ++i) {
            // Marks stand at 13, 17.5, 22 and 26.5, long and short in turn (5 and 3 pixels). The
            // same values serve both arms, so the rulers match.
            const qreal at = 13 + i * 4.5;
            const qreal len = (i % 2) ? 3 : 5;
            line(p, colourPen(ink, 1.5), QPointF(at, 2), QPointF(at, 2 + len));
            line(p, colourPen(ink, 1.5), QPointF(2, at), QPointF(2 + len, at));
        }
    };
    d["guides.png"] = [](QPainter &p) {
        outlinedRect(p, QRectF(2, 2, 28, 28), paper, 1.5);
        const QPen pen = colourPen(QColor(0, 160, 190), 2, Qt::DashLine);
        line(p, pen, QPointF(11, 4), QPointF(11, 28));
        line(p, pen, QPointF(4, 21), QPointF(28, 21));
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawEllipse(QPointF(11, 21), 2.5, 2.5);
    };
    d["clsn1.png"] = [](QPainter &p) { collisionBox(p, red, redLight, false); };
    d["clsn2.png"] = [](QPainter &p) { collisionBox(p, blue, blueLight, false); };
    d["clsn1_default.png"] = [](QPainter &p) { collisionBox(p, red, redLight, true); };
    d["clsn2_default.png"] = [](QPainter &p) { collisionBox(p, blue, blueLight, true); };
    d["search_regexp.png"] = [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(7, 24), 3, 3);
        // Three lines through (20, 13), 60 degrees apart and 16 pixels long, form an asterisk with
        // six arms. With the dot on the left the picture shows the pattern ".*".
        for (int i = 0; i < 3; ++i) {
            const qreal a = M_PI / 2 + i * M_PI / 3;
            line(p, colourPen(purple, 3), QPointF(20 + qCos(a) * 8, 13 + qSin(a) * 8),
                 QPointF(20 - qCos(a) * 8, 13 - qSin(a) * 8));
        }
    };
    d["search_case.png"] = [](QPainter &p) {
        QPainterPath a;
        a.moveTo(2, 26);
        a.lineTo(9, 5);
        a.lineTo(16, 26);
        a.moveTo(5, 19);
        a.lineTo(13, 19);
        stroke(p, colourPen(ink, 3), a);
        QPainterPath small;
        small.addEllipse(QPointF(23, 21), 4.5, 5);
        stroke(p, colourPen(blue, 3), small);
        line(p, colourPen(blue, 3), QPointF(27.5, 14), QPointF(27.5, 26.5));
    };
    d["search_backward.png"] = [](QPainter &p) {
        textLines(p, 4, 28, {26});
        arrow(p, blue, QPointF(16, 22), QPointF(16, 5), 4, 7);
    };
    d["search_circular.png"] = [](QPainter &p) {
        QPainterPath ring;
        // The arc starts at 110 degrees and sweeps 300, so it ends at 50 and leaves a gap of 60
        // degrees at the top. The head sits on the starting end and points right into the gap,
        // which makes the ring read as clockwise.
        ring.arcMoveTo(QRectF(5, 5, 22, 22), 110);
        ring.arcTo(QRectF(5, 5, 22, 22), 110, 300);
        stroke(p, colourPen(ink, 6), ring);
        stroke(p, colourPen(green, 3), ring);
        QPainterPath head;
        head.moveTo(8, 2);
        head.lineTo(17, 6.5);
        head.lineTo(9, 12);
        head.closeSubpath();
        outlined(p, head, green, 1.5);
    };
    d["search_close.png"] = [](QPainter &p) {
        // Both ink lines are drawn before the gray ones, so the cross has one outline all round
        // and no dark line through its middle.
        for (const QPen &pen : {colourPen(ink, 6), colourPen(grayLight, 3)}) {
            line(p, pen, QPointF(8, 8), QPointF(24, 24));
            line(p, pen, QPointF(24, 8), QPointF(8, 24));
        }
    };
    // The states editor's tools.
    d["var_list.png"] = [](QPainter &p) {
        listRows(p, purple, 20, true);
        magnifier(p, QPointF(20, 18), 6);
    };
    d["var_log.png"] = [](QPainter &p) {
        page(p, QRectF(4, 3, 19, 25));
        textLines(p, 8, 16, {10, 14, 18}, purple);
        pencilBadge(p);
    };
    d["palfx.png"] = [](QPainter &p) {
        const QColor cells[4] = {red, yellow, green, blue};
        for (int i = 0; i < 4; ++i)
            outlinedRect(p, QRectF(3 + (i % 2) * 11, 3 + (i / 2) * 11, 10, 10), cells[i], 1);
        badgeDisc(p, purpleLight);
        line(p, colourPen(purple, 2.5), QPointF(20, 24), QPointF(28, 24));
        line(p, colourPen(purple, 2.5), QPointF(24, 20), QPointF(24, 28));
    };
    d["offset.png"] = [](QPainter &p) {
        outlinedRect(p, QRectF(3, 3, 15, 15), blueLight, 1.5);
        outlinedRect(p, QRectF(14, 14, 15, 15), redLight, 1.5);
        arrow(p, ink, QPointF(10, 10), QPointF(21, 21), 2.5, 4);
    };
    d["throw.png"] = [](QPainter &p) {
        curvedArrow(p, true);
        QPainterPath ball;
        ball.addEllipse(QPointF(9, 19), 5, 5);
        outlined(p, ball, orange);
    };
    // The organizer's moves: a list with an arrow beside it.
    auto rows = [](QPainter &p) {
        for (qreal y : {6.0, 13.0, 20.0, 27.0})
            line(p, colourPen(gray, 3), QPointF(3, y), QPointF(15, y));
    };
    d["org_up.png"] = [rows](QPainter &p) {
        rows(p);
        arrow(p, blue, QPointF(24, 28), QPointF(24, 9), 3.5, 6);
    };
    d["org_down.png"] = [rows](QPainter &p) {
        rows(p);
        arrow(p, blue, QPointF(24, 4), QPointF(24, 23), 3.5, 6);
    };
    d["org_up_10.png"] = [rows](QPainter &p) {
        rows(p);
        arrow(p, green, QPointF(24, 28), QPointF(24, 16), 3, 5);
        arrow(p, green, QPointF(24, 18), QPointF(24, 6), 3, 5);
    };
    d["org_down_10.png"] = [rows](QPainter &p) {
        rows(p);
        arrow(p, green, QPointF(24, 4), QPointF(24, 16), 3, 5);
        arrow(p, green, QPointF(24, 14), QPointF(24, 26), 3, 5);
    };
    d["org_top.png"] = [rows](QPainter &p) {
        rows(p);
        line(p, colourPen(ink, 3), QPointF(18, 3), QPointF(30, 3));
        arrow(p, purple, QPointF(24, 29), QPointF(24, 10), 3.5, 6);
    };
    d["org_bottom.png"] = [rows](QPainter &p) {
        rows(p);
        line(p, colourPen(ink, 3), QPointF(18, 29), QPointF(30, 29));
        arrow(p, purple, QPointF(24, 3), QPointF(24, 22), 3.5, 6);
    };
    d["org_auto.png"] = [rows](QPainter &p) {
        rows(p);
        gear(p, QPointF(23, 20), 8, 5.5, 8, yellow);
    };
    d["org_palette.png"] = [](QPainter &p) {
        const QColor cells[9] = {red, orange, yellow, green, greenLight, blue, blueLight, purple, gray};
        for (int i = 0; i < 9; ++i)
            outlinedRect(p, QRectF(3 + (i % 3) * 9, 3 + (i / 3) * 9, 8, 8), cells[i], 1);
    };
    // The sprites editor: its sprite commands on the sprites picture, moves
    // of the sprite by a pixel, navigation by sprite and by group, and the
    // alignment with the guides (a sprite with the named corner or centre on
    // the crossing of two dashed guides).
    const Drawing sprite = d["sprites.png"];
    d["sprite_add.png"] = [sprite](QPainter &p) {
        sprite(p);
        plusBadge(p);
    };
    d["sprite_delete.png"] = [sprite](QPainter &p) {
        sprite(p);
        crossBadge(p);
    };
    d["sprite_edit.png"] = [sprite](QPainter &p) {
        sprite(p);
        pencilBadge(p);
    };
    const struct {
        const char *file;
        QPointF from, to;
    } moves[] = {{.file = "move_left.png", .from = {27, 16}, .to = {6, 16}},
                 {.file = "move_right.png", .from = {5, 16}, .to = {26, 16}},
                 {.file = "move_up.png", .from = {16, 27}, .to = {16, 6}},
                 {.file = "move_down.png", .from = {16, 5}, .to = {16, 26}}};
    for (const auto &m : moves)
        d[m.file] = [m](QPainter &p) { arrow(p, blue, m.from, m.to, 4, 7); };
    for (bool next : {false, true}) {
        const qreal s = next ? 1 : -1;
        d[next ? "next.png" : "prev.png"] = [s](QPainter &p) {
            arrow(p, green, QPointF(16 - 10 * s, 16), QPointF(16 + 10 * s, 16), 4, 7);
        };
        d[next ? "next_group.png" : "prev_group.png"] = [s](QPainter &p) {
            arrow(p, green, QPointF(16 - 12 * s, 16), QPointF(16 + 2 * s, 16), 4, 7);
            line(p, colourPen(ink, 3), QPointF(16 + 11 * s, 7), QPointF(16 + 11 * s, 25));
        };
    }
    const char *const aligns[9] = {"align_tl.png", "align_tc.png", "align_tr.png",
                                   "align_cl.png", "align_cc.png", "align_cr.png",
                                   "align_bl.png", "align_bc.png", "align_br.png"};
    for (int i = 0; i < 9; ++i) {
        // the guides cross at (16, 16); the 12 x 12 sprite's named point lies there
        const QPointF corner(16 - 6 * (i % 3), 16 - 6 * (i / 3));
        d[aligns[i]] = [corner](QPainter &p) {
            outlinedRect(p, QRectF(corner, QSizeF(12, 12)), blueLight, 1);
            line(p, colourPen(red, 1.5, Qt::DashLine), QPointF(2, 16), QPointF(30, 16));
            line(p, colourPen(red, 1.5, Qt::DashLine), QPointF(16, 2), QPointF(16, 30));
        };
    }

    // The sounds editor: its sound commands on the speaker with the family
    // badges, two speakers for a group, and play in a loop as the play disc
    // ringed by a returning arrow.
    const Drawing speaker = d.value(QStringLiteral("sounds.png"));
    auto smallSpeaker = [speaker](QPainter &p, QPointF at) {
        p.save();
        p.translate(at);
        p.scale(0.7, 0.7);
        speaker(p);
        p.restore();
    };
    d["sound_add.png"] = [speaker](QPainter &p) {
        speaker(p);
        plusBadge(p);
    };
    d["sound_delete.png"] = [speaker](QPainter &p) {
        speaker(p);
        crossBadge(p);
    };
    d["sound_edit.png"] = [speaker](QPainter &p) {
        speaker(p);
        pencilBadge(p);
    };
    d["sound_save.png"] = [smallSpeaker](QPainter &p) {
        smallSpeaker(p, QPointF(0, 0));
        floppy(p, QRectF(15, 15, 16, 16));
    };
    d["sound_group_delete.png"] = [smallSpeaker](QPainter &p) {
        smallSpeaker(p, QPointF(0, 0));
        smallSpeaker(p, QPointF(6, 8));
        crossBadge(p);
    };
    d["sound_group_rename.png"] = [smallSpeaker](QPainter &p) {
        smallSpeaker(p, QPointF(0, 0));
        smallSpeaker(p, QPointF(6, 8));
        pencilBadge(p);
    };
    const Drawing play = d.value(QStringLiteral("run.png"));
    d["play_loop.png"] = [play](QPainter &p) {
        p.save();
        p.translate(3, 3);
        p.scale(0.8, 0.8);
        play(p);
        p.restore();
        QPainterPath ring;
        ring.arcMoveTo(QRectF(2, 2, 28, 28), 200);
        ring.arcTo(QRectF(2, 2, 28, 28), 200, 250);
        stroke(p, colourPen(blue, 2.5), ring);
        arrow(p, blue, QPointF(4, 22), QPointF(3, 19), 2.5, 4.5);
    };

    // The animations editor's commands: the film strip, one frame cell, the
    // boxes and arrows, with the family badges.
    const Drawing film = d.value(QStringLiteral("animations.png"));
    auto smallFilm = [film](QPainter &p) {
        p.save();
        p.scale(0.8, 0.8);
        film(p);
        p.restore();
    };
    auto cell = [](QPainter &p) {
        outlinedRect(p, QRectF(3, 4, 19, 19), blueLight, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QPointF(12.5, 13.5), 4, 4);
    };
    d["anim_add.png"] = [smallFilm](QPainter &p) {
        smallFilm(p);
        plusBadge(p);
    };
    d["anim_delete.png"] = [smallFilm](QPainter &p) {
        smallFilm(p);
        crossBadge(p);
    };
    d["anim_duplicate.png"] = [film](QPainter &p) {
        for (const QPointF at : {QPointF(0, -2), QPointF(6, 8)}) {
            p.save();
            p.translate(at);
            p.scale(0.75, 0.75);
            film(p);
            p.restore();
        }
    };
    d["anim_edit_text.png"] = [](QPainter &p) {
        page(p, QRectF(3, 3, 20, 25));
        textLines(p, 7, 18, {10, 14, 18});
        pencilBadge(p);
    };
    d["stop.png"] = [](QPainter &p) {
        QPainterPath disc;
        disc.addEllipse(QPointF(16, 16), 13, 13);
        outlined(p, disc, red);
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRect(QRectF(11, 11, 10, 10));
    };
    d["prev_anim.png"] = [](QPainter &p) {
        arrow(p, green, QPointF(29, 16), QPointF(17, 16), 3.5, 6);
        arrow(p, green, QPointF(17, 16), QPointF(5, 16), 3.5, 6);
    };
    d["next_anim.png"] = [](QPainter &p) {
        arrow(p, green, QPointF(3, 16), QPointF(15, 16), 3.5, 6);
        arrow(p, green, QPointF(15, 16), QPointF(27, 16), 3.5, 6);
    };
    d["frame_add.png"] = [cell](QPainter &p) {
        cell(p);
        plusBadge(p);
    };
    d["frame_delete.png"] = [cell](QPainter &p) {
        cell(p);
        crossBadge(p);
    };
    d["frame_time.png"] = [cell](QPainter &p) {
        cell(p);
        badgeDisc(p, yellowLight);
        line(p, colourPen(ink, 2), QPointF(24, 24), QPointF(24, 19.5));
        line(p, colourPen(ink, 2), QPointF(24, 24), QPointF(27, 24));
    };
    d["frame_flip.png"] = [cell](QPainter &p) {
        cell(p);
        badgeDisc(p, blue);
        arrow(p, white, QPointF(24, 24), QPointF(28.5, 24), 2, 3);
        arrow(p, white, QPointF(24, 24), QPointF(19.5, 24), 2, 3);
    };
    d["frame_trans.png"] = [cell](QPainter &p) {
        cell(p);
        badgeDisc(p, white);
        QPainterPath half;
        half.moveTo(24, 17);
        half.arcTo(QRectF(17, 17, 14, 14), 90, 180);
        half.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(half);
    };
    d["clsn_delete.png"] = [](QPainter &p) {
        collisionBox(p, red, redLight, false);
        crossBadge(p);
    };
    d["clsn_delete_all.png"] = [](QPainter &p) {
        collisionBox(p, blue, blueLight, false);
        p.save();
        p.translate(-3, -3);
        collisionBox(p, red, redLight, false);
        p.restore();
        crossBadge(p);
    };
    d["clsn_delete_anim.png"] = [smallFilm](QPainter &p) {
        smallFilm(p);
        QPen pen = colourPen(red, 2.5);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(6, 8, 12, 10));
        crossBadge(p);
    };
    d["clsn_type.png"] = [](QPainter &p) {
        QPen redPen = colourPen(red, 2.5), bluePen = colourPen(blue, 2.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(redPen);
        p.drawRect(QRectF(3, 3, 16, 14));
        p.setPen(bluePen);
        p.drawRect(QRectF(13, 13, 16, 14));
        arrow(p, ink, QPointF(7, 21), QPointF(7, 28), 2, 3.5);
        arrow(p, ink, QPointF(25, 10), QPointF(25, 3), 2, 3.5);
    };
    d["clsn_default.png"] = [](QPainter &p) {
        collisionBox(p, red, redLight, true);
        arrowBadge(p, false);
    };
    d["clsn_prev.png"] = [](QPainter &p) {
        collisionBox(p, blue, blueLight, false);
        badgeDisc(p, green);
        arrow(p, white, QPointF(28, 24), QPointF(20, 24), 2.5, 4);
    };
    d["clsn_instances.png"] = [](QPainter &p) {
        for (const QPointF at : {QPointF(-6, -6), QPointF(0, 0), QPointF(6, 6)}) {
            p.save();
            p.translate(at);
            p.scale(0.75, 0.75);
            collisionBox(p, blue, blueLight, false);
            p.restore();
        }
    };
    return d;
}

bool writePng(const QImage &image, const QString &path) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) return fail(QStringLiteral("usage: pm3_iconset_data <Iconset.xml> <folder>"));
    const QString mapPath = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);

    QFile mapFile(mapPath);
    if (!mapFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(mapPath));
    const QByteArray mapBytes = mapFile.readAll();
    QDomDocument doc;
    QString error;
    if (!doc.setContent(mapBytes, &error))
        return fail(QStringLiteral("%1 does not parse: %2").arg(mapPath, error));
    if (doc.documentElement().tagName() != QLatin1String("iconset"))
        return fail(QStringLiteral("%1 is no icon set").arg(mapPath));

    const QMap<QString, Drawing> all = drawings();
    QStringList files;
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("icon")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("icon"))) {
        const QString file = e.attribute(QStringLiteral("file"));
        if (!all.contains(file))
            return fail(QStringLiteral("%1 names %2, which has no drawing").arg(mapPath, file));
        if (!files.contains(file)) files.append(file);
    }
    for (const QString &file : files) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            all.value(file)(painter);
        }
        if (!writePng(image.convertToFormat(QImage::Format_ARGB32), folder + QLatin1Char('/') + file))
            return fail(QStringLiteral("cannot write %1/%2").arg(folder, file));
    }
    QSaveFile copy(folder + QStringLiteral("/Iconset.xml"));
    if (!copy.open(QIODevice::WriteOnly) || copy.write(mapBytes) != mapBytes.size() || !copy.commit())
        return fail(QStringLiteral("cannot write %1/Iconset.xml").arg(folder));
    return 0;
}
