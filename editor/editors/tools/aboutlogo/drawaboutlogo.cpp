// Draws the editor's logo for the about dialog into a folder as "pm3.png": a
// rounded tile in two blues with a film strip (the animations) under a pencil
// (the editing). The build compiles it into the editors' resources under
// ":/imgs/Imgs/pm3.png".
//
// Usage: pm3_about_logo <folder>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pm3_about_logo <folder>\n");
        return 2;
    }
    const int edge = 72;
    QImage image(edge, edge, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);

    // the tile
    QLinearGradient tile(0, 0, edge, edge);
    tile.setColorAt(0, QColor(64, 132, 214));
    tile.setColorAt(1, QColor(24, 54, 120));
    p.setPen(QPen(QColor(16, 36, 84), 2));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, edge - 4, edge - 4), 14, 14);

    // the film strip: three frames between two rows of holes
    const QRectF strip(10, 36, 52, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 22, 30));
    p.drawRect(strip);
    p.setBrush(QColor(236, 236, 240));
    for (int x = 12; x < 60; x += 8) {
        p.drawRect(QRectF(x, 37.5, 4, 3));
        p.drawRect(QRectF(x, 55.5, 4, 3));
    }
    const QColor frames[3] = {QColor(250, 196, 64), QColor(240, 120, 72), QColor(120, 208, 128)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(frames[i]);
        p.drawRect(QRectF(12 + i * 16.7, 42, 14, 12));
    }

    // the pencil, from the top right down to the strip
    p.save();
    p.translate(50, 14);
    p.rotate(45);
    p.setBrush(QColor(252, 208, 80));
    p.setPen(QPen(QColor(120, 80, 16), 1.5));
    p.drawRect(QRectF(-5, 0, 10, 26));
    p.setBrush(QColor(236, 120, 140));
    p.drawRect(QRectF(-5, -6, 10, 6));
    QPainterPath tip;
    tip.moveTo(-5, 26);
    tip.lineTo(5, 26);
    tip.lineTo(0, 36);
    tip.closeSubpath();
    p.setBrush(QColor(240, 220, 180));
    p.drawPath(tip);
    p.setBrush(QColor(40, 40, 40));
    p.setPen(Qt::NoPen);
    QPainterPath lead;
    lead.moveTo(-1.8, 32.4);
    lead.lineTo(1.8, 32.4);
    lead.lineTo(0, 36);
    lead.closeSubpath();
    p.drawPath(lead);
    p.restore();
    p.end();

    const QString out = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("pm3.png"));
    if (!image.save(out)) {
        std::fprintf(stderr, "pm3_about_logo: cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
