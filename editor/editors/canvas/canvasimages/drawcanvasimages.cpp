// Draws the sprite canvas's built-in pictures into a folder, as PNG files:
// the four screen frames that stand behind a sprite (240p, 480p, 720p and
// 1080p: the screen's border, its 4:3 part and the ground) and the two sets of
// three crosshairs (sff, air and extra; cruz, cruz2 and cruz3); and the nine
// axis presets of the add-sprite dialog (lt, tc, rt, lc, cc, rc, lb, bc, rb:
// a picture's frame with the axis at its left, centre or right and top,
// centre or bottom). The build compiles them into the editors' resources
// under ":/imgs/Imgs/".
//
// Usage: pm3_canvas_images <folder>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <cstdio>

namespace {

// A screen of the given height in 16:9, with the ground where a fighter stands:
// 208 lines down at 240 lines, the same share at the other heights. The
// centre of the ground is the point the canvas puts on the sprite's axis.
QImage screenFrame(int height) {
    const int width = (height * 16 + 4) / 9;
    const int k = height / 240;
    const int ground = height * 208 / 240;
    const int centre = width / 2;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);

    // the ground: a light earth band with a darker line on top
    p.fillRect(QRect(0, ground, width, height - ground), QColor(110, 86, 52, 56));
    for (int y = ground + 6 * k; y < height; y += 6 * k)
        p.fillRect(QRect(0, y, width, k), QColor(110, 86, 52, 40));
    p.fillRect(QRect(0, ground, width, k), QColor(70, 52, 30, 210));

    // the 4:3 part of the screen, dashed
    const int narrow = height * 4 / 3;
    QPen dashed(QColor(40, 44, 72, 150), k, Qt::DashLine, Qt::FlatCap);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    const int nx = (width - narrow) / 2;
    p.drawLine(nx, 0, nx, height - 1);
    p.drawLine(nx + narrow - 1, 0, nx + narrow - 1, height - 1);

    // the screen's border
    const QColor border(40, 44, 72, 220);
    p.fillRect(QRect(0, 0, width, k), border);
    p.fillRect(QRect(0, height - k, width, k), border);
    p.fillRect(QRect(0, 0, k, height), border);
    p.fillRect(QRect(width - k, 0, k, height), border);

    // the centre: ticks at the top and on the ground
    p.fillRect(QRect(centre - k / 2, 0, k, 8 * k), border);
    p.fillRect(QRect(centre - k / 2, ground - 6 * k, k, 12 * k), QColor(70, 52, 30, 230));
    return image;
}

// A plus of odd size with a one-pixel outline in `halo` around `ink`.
QImage plus(int size, QRgb ink, QRgb halo) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const int c = size / 2;
    auto set = [&](int x, int y, QRgb v) {
        if (x >= 0 && y >= 0 && x < size && y < size) image.setPixel(x, y, v);
    };
    for (int i = 0; i < size; ++i) {
        for (int o : {-1, 1}) {
            set(i, c + o, halo);
            set(c + o, i, halo);
        }
    }
    for (int i = 0; i < size; ++i) {
        set(i, c, ink);
        set(c, i, ink);
    }
    return image;
}

// The frame offset's crosshair: a plus inside a square ring.
QImage ringedPlus(int size, QRgb ink, QRgb halo) {
    QImage image = plus(size, ink, halo);
    const int r = size / 2 - 3;
    const int c = size / 2;
    for (int i = -r; i <= r; ++i) {
        image.setPixel(c + i, c - r, ink);
        image.setPixel(c + i, c + r, ink);
        image.setPixel(c - r, c + i, ink);
        image.setPixel(c + r, c + i, ink);
    }
    return image;
}

// The extra crosshair: a diagonal cross with a centre dot.
QImage diagonalCross(int size, QRgb ink, QRgb halo) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const int last = size - 1;
    for (int i = 0; i < size; ++i) {
        for (int o : {-1, 1}) {
            if (i + o >= 0 && i + o < size) {
                image.setPixel(i + o, i, halo);
                image.setPixel(last - i - o, i, halo);
            }
        }
    }
    for (int i = 0; i < size; ++i) {
        image.setPixel(i, i, ink);
        image.setPixel(last - i, i, ink);
    }
    return image;
}

// The second set: long thin lines with an open centre and a centre dot.
QImage thinCross(int size, QRgb ink) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const int c = size / 2;
    for (int i = 0; i < size; ++i) {
        if (i >= c - 3 && i <= c + 3) continue;
        image.setPixel(i, c, ink);
        image.setPixel(c, i, ink);
    }
    image.setPixel(c, c, ink);
    return image;
}

bool save(const QImage &image, const QString &folder, const char *name) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "pm3_canvas_images: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

// The axis preset of column `col` (0 left, 1 centre, 2 right) and row `row`
// (0 top, 1 centre, 2 bottom): a 16 x 16 picture's frame with a grey figure
// standing in it and a red crosshair on the chosen point of the frame.
QImage axisPreset(int col, int row) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // the picture: a light area with a dark frame, and a figure inside
    p.fillRect(QRect(2, 2, 12, 12), QColor(250, 250, 250, 200));
    p.setPen(QColor(90, 90, 100));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(2, 2, 11, 11));
    p.fillRect(QRect(7, 4, 2, 2), QColor(150, 150, 160));
    p.fillRect(QRect(6, 6, 4, 4), QColor(150, 150, 160));
    p.fillRect(QRect(6, 10, 1, 3), QColor(150, 150, 160));
    p.fillRect(QRect(9, 10, 1, 3), QColor(150, 150, 160));
    // the axis
    const int x = 2 + col * 11 / 2, y = 2 + row * 11 / 2;
    const QColor red(210, 20, 20);
    p.fillRect(QRect(x - 2, y, 5, 1), red);
    p.fillRect(QRect(x, y - 2, 1, 5), red);
    p.fillRect(QRect(x - 1, y - 1, 3, 3), red);
    return image;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pm3_canvas_images <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "pm3_canvas_images: cannot make the folder %s\n", argv[1]);
        return 1;
    }
    const QRgb white = qRgba(255, 255, 255, 230);
    bool ok = save(screenFrame(240), folder, "240p") && save(screenFrame(480), folder, "480p") &&
              save(screenFrame(720), folder, "720p") && save(screenFrame(1080), folder, "1080p") &&
              save(plus(15, qRgb(0, 0, 0), white), folder, "sff") &&
              save(ringedPlus(15, qRgb(200, 0, 0), white), folder, "air") &&
              save(diagonalCross(11, qRgb(0, 150, 0), white), folder, "extra") &&
              save(thinCross(31, qRgb(0, 0, 0)), folder, "cruz") &&
              save(thinCross(31, qRgb(200, 0, 0)), folder, "cruz2") &&
              save(thinCross(31, qRgb(0, 150, 0)), folder, "cruz3");
    const char *const axisNames[9] = {"lt", "tc", "rt", "lc", "cc", "rc", "lb", "bc", "rb"};
    for (int i = 0; i < 9; ++i)
        ok = ok && save(axisPreset(i % 3, i / 3), folder, axisNames[i]);
    return ok ? 0 : 1;
}
