// Draws the command icons of the HTML export, one 24 x 24 PNG per token of a
// command text, into the folder given on the command line: the buttons a, b,
// c, x, y, z and s as round keys with their letter, the eight directions as
// arrows on a grey disc (b2 is back). The build compiles them into pm3.
#include <QPolygonF>
#include <vector>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <cstdio>

namespace {

// The drawing code keeps its coordinates as plain numbers for this size: the disc runs from 1.5 to
// 22.5 around a centre of 12, so another size needs those numbers changed too.
const int kSize = 24;

QImage blank() {
    // A new QImage holds uninitialised pixels, so the fill below is what makes the corners around
    // the disc transparent.
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// The letters as strokes on a 6 x 8 grid, so the pictures need no font.
std::vector<QPolygonF> letterStrokes(char letter) {
    // On the grid y grows downward, so (3, 0) is the top of the a. A letter that needs the pen
    // lifted returns a second polyline.
    auto line = [](std::initializer_list<QPointF> points) { return QPolygonF(QVector<QPointF>(points)); };
    switch (letter) {
    case 'a':
        return {line({{0, 8}, {3, 0}, {6, 8}}), line({{1.2, 5}, {4.8, 5}})};
    case 'b':
        return {line({{0, 8}, {0, 0}, {4, 0}, {5.5, 1}, {5.5, 3}, {4, 4}, {0, 4}}),
                line({{4, 4}, {6, 5}, {6, 7}, {4.5, 8}, {0, 8}})};
    case 'c':
        return {line({{6, 1}, {5, 0}, {1.5, 0}, {0, 1.5}, {0, 6.5}, {1.5, 8}, {5, 8}, {6, 7}})};
    case 'x':
        return {line({{0, 0}, {6, 8}}), line({{6, 0}, {0, 8}})};
    case 'y':
        return {line({{0, 0}, {3, 4}, {6, 0}}), line({{3, 4}, {3, 8}})};
    case 'z':
        return {line({{0, 0}, {6, 0}, {0, 8}, {6, 8}})};
    default:
        // The strokes of s, also used for any letter without a case of its own.
        return {line({{6, 1},
                      {5, 0},
                      {1, 0},
                      {0, 1},
                      {0, 3},
                      {1, 4},
                      {5, 4},
                      {6, 5},
                      {6, 7},
                      {5, 8},
                      {1, 8},
                      {0, 7}})};
    }
}

QImage button(char letter, QColor colour) {
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fill(QPointF(9, 8), 14);
    fill.setColorAt(0, colour.lighter(150));
    fill.setColorAt(1, colour.darker(130));
    p.setBrush(fill);
    p.setPen(QPen(colour.darker(200), 1.2));
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Centres the letter: scaled by 1.25 the 6 x 8 grid is 7.5 x 10, so it covers 8.25 to 15.75
    // across and 7 to 17 down. The pen is scaled as well, so a width of 1.6 comes out as 2 pixels.
    p.translate(8.25, 7);
    p.scale(1.25, 1.25);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF &stroke : letterStrokes(letter))
        p.drawPolyline(stroke);
    return image;
}

// An arrow pointing at `angle` degrees (0 right, 90 up).
QImage arrow(double angle) {
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(224, 224, 224));
    p.setPen(QPen(QColor(96, 96, 96), 1.2));
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    QPainterPath path;
    // The outline points right and lies around the origin, so it turns about that point. The tip
    // is the farthest point at 9, inside the disc's radius of 10.5 at any angle.
    path.moveTo(9, 0);
    path.lineTo(1, -7);
    path.lineTo(1, -3);
    path.lineTo(-8, -3);
    path.lineTo(-8, 3);
    path.lineTo(1, 3);
    path.lineTo(1, 7);
    path.closeSubpath();
    QTransform t;
    // Points are rotated first and moved second, since each QTransform call acts before the
    // earlier ones. The angle is negated because y grows downward: for 90 the tip (9, 0) turns to
    // (0, -9) and lands at (12, 3), the top.
    t.translate(12, 12);
    t.rotate(-angle);
    p.setBrush(QColor(40, 40, 160));
    p.setPen(Qt::NoPen);
    p.drawPath(t.map(path));
    return image;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pm3_cmd_icons <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    struct Icon {
        const char *name;
        QImage image;
    };
    // The names become file names, and the HTML export looks for the same ones in its resources,
    // so a rename has to be made in both places.
    const Icon icons[] = {
        {.name = "a", .image = button('a', QColor(200, 40, 40))},
        {.name = "b", .image = button('b', QColor(220, 150, 20))},
        {.name = "c", .image = button('c', QColor(40, 150, 40))},
        {.name = "x", .image = button('x', QColor(40, 90, 200))},
        {.name = "y", .image = button('y', QColor(130, 50, 180))},
        {.name = "z", .image = button('z', QColor(20, 150, 160))},
        {.name = "s", .image = button('s', QColor(90, 90, 90))},
        {.name = "ub", .image = arrow(135)},
        {.name = "uf", .image = arrow(45)},
        {.name = "db", .image = arrow(225)},
        {.name = "df", .image = arrow(315)},
        {.name = "u", .image = arrow(90)},
        {.name = "d", .image = arrow(270)},
        {.name = "f", .image = arrow(0)},
        {.name = "b2", .image = arrow(180)},
    };
    // Stops at the first icon that cannot be written, leaving the earlier ones in place. The
    // folder must already exist, as save() does not create it.
    for (const Icon &icon : icons) {
        const QString path = out + QLatin1String(icon.name) + QStringLiteral(".png");
        if (!icon.image.save(path, "PNG")) {
            std::fprintf(stderr, "pm3_cmd_icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
