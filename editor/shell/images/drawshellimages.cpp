// Draws the program's own pictures at build time into <folder>:
//   Splash.png    the start-up picture, 400 x 240
//   pm3.png       the program's logo and window icon, 64 x 64
//   error.png, warn.png, info.png, ok.png   the 16 x 16 issue icons
//   unknown.png   the portrait of a project without one, 64 x 64
// Letters are drawn from a small built-in 5 x 7 pixel font, so the pictures
// are the same on every machine.
//
//   pm3_shell_images <folder>
//
// Each file is written whole or not at all; exit code 0 on success, 1 on
// failure with the reason on standard error.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>

#include <cstdio>
#include <cstring>

namespace {

// 5 x 7 glyphs, one byte per row, the low five bits from left (bit 4) to right.
struct Glyph {
    char c;
    unsigned char rows[7];
};
const Glyph glyphs[] = {
    {.c = 'P', .rows = {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {.c = 'E', .rows = {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {.c = 'L', .rows = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {.c = 'M', .rows = {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {.c = 'O', .rows = {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {.c = 'R', .rows = {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {.c = 'A', .rows = {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {.c = '3', .rows = {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E}},
    {.c = '?', .rows = {0x0E, 0x11, 0x01, 0x06, 0x04, 0x00, 0x04}},
    {.c = '!', .rows = {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {.c = 'i', .rows = {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}},
    {.c = ' ', .rows = {0, 0, 0, 0, 0, 0, 0}},
};

// Draws `text` with its top left at (x, y), each font pixel a `cell` square.
void drawText(QPainter &p, const char *text, qreal x, qreal y, qreal cell, const QColor &color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const char *c = text; *c; ++c, x += 6 * cell) {
        for (const Glyph &g : glyphs) {
            if (g.c != *c) continue;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g.rows[row] & (0x10 >> col))
                        p.drawRect(QRectF(x + col * cell, y + row * cell, cell, cell));
        }
    }
    p.restore();
}

qreal textWidth(const char *text, qreal cell) {
    return (6 * qreal(std::strlen(text)) - 1) * cell;
}

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage splash() {
    QImage image(400, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(24, 30, 58));
    sky.setColorAt(0.7, QColor(92, 54, 96));
    sky.setColorAt(1, QColor(200, 110, 70));
    p.fillRect(image.rect(), sky);
    // the floor
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 22, 30));
    p.drawRect(QRectF(0, 196, 400, 44));
    // two fighters facing each other: head, body, arms and legs
    const QColor fighters[2] = {QColor(235, 90, 70), QColor(70, 150, 235)};
    for (int i = 0; i < 2; ++i) {
        const qreal x = i == 0 ? 96 : 304;
        const qreal dir = i == 0 ? 1 : -1;
        p.setPen(QPen(fighters[i], 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath body;
        body.moveTo(x - 14 * dir, 196);
        body.lineTo(x - 4 * dir, 166);
        body.lineTo(x + 12 * dir, 196);
        body.moveTo(x - 4 * dir, 166);
        body.lineTo(x, 136);
        body.moveTo(x, 144);
        body.lineTo(x + 18 * dir, 150);
        body.lineTo(x + 32 * dir, 140);
        body.moveTo(x, 144);
        body.lineTo(x - 14 * dir, 158);
        p.drawPath(body);
        p.setPen(Qt::NoPen);
        p.setBrush(fighters[i]);
        p.drawEllipse(QPointF(x + 2 * dir, 124), 9, 9);
    }
    // the title and a rule under it
    const char *title = "PELMORA 3";
    const qreal cell = 5;
    drawText(p, title, (400 - textWidth(title, cell)) / 2 + 2, 44 + 2, cell, QColor(0, 0, 0, 120));
    drawText(p, title, (400 - textWidth(title, cell)) / 2, 44, cell, QColor(250, 226, 150));
    p.setBrush(QColor(250, 226, 150));
    p.drawRect(QRectF(120, 90, 160, 3));
    return image;
}

QImage logo() {
    QImage image = canvas(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, 64);
    back.setColorAt(0, QColor(92, 54, 96));
    back.setColorAt(1, QColor(24, 30, 58));
    p.setPen(QPen(QColor(12, 12, 24), 2));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    // a small palette of four colours under the letters
    const QColor swatches[4] = {QColor(235, 90, 70), QColor(250, 200, 40), QColor(80, 200, 110),
                                QColor(70, 150, 235)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(swatches[i]);
        p.drawRect(QRectF(10 + i * 11.5, 44, 10, 10));
    }
    drawText(p, "P3", (64 - textWidth("P3", 3)) / 2, 12, 3, QColor(250, 226, 150));
    return image;
}

QImage issueIcon(const QColor &fill, int kind) {
    QImage image = canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(170), 1));
    p.setBrush(fill);
    if (kind == 1) { // warning: a triangle
        QPainterPath triangle;
        triangle.moveTo(8, 1.5);
        triangle.lineTo(14.5, 14.5);
        triangle.lineTo(1.5, 14.5);
        triangle.closeSubpath();
        p.drawPath(triangle);
        drawText(p, "!", 6, 6, 1, Qt::black);
        return image;
    }
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (kind == 0) { // error: a cross
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    } else if (kind == 3) { // no issue: a tick
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5)}));
    } else { // note: the letter i
        drawText(p, "i", 6, 4, 1, Qt::white);
    }
    return image;
}

QImage unknown() {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(96, 96, 96));
    QPainter p(&image);
    drawText(p, "?", (64 - textWidth("?", 6)) / 2, (64 - 7 * 6) / 2, 6, Qt::white);
    return image;
}

bool save(const QImage &image, const QString &path) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit()) return true;
    std::fprintf(stderr, "pm3_shell_images: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pm3_shell_images <folder>\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const bool ok = save(splash(), folder + "Splash.png") && save(logo(), folder + "pm3.png") &&
                    save(issueIcon(QColor(210, 40, 40), 0), folder + "error.png") &&
                    save(issueIcon(QColor(250, 200, 40), 1), folder + "warn.png") &&
                    save(issueIcon(QColor(50, 110, 220), 2), folder + "info.png") &&
                    save(issueIcon(QColor(60, 170, 80), 3), folder + "ok.png") &&
                    save(unknown(), folder + "unknown.png");
    return ok ? 0 : 1;
}
