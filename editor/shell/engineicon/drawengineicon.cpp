// Draws the engine's default icon at build time: "tarko.png", 48 x 48 pixels,
// an arcade stick and two buttons on a rounded panel, shown in the engine lists
// for an engine configured without an icon of its own.
//
//   pm3_engine_icon <folder>
//
// The file is written whole or not at all; the exit code is 0 on success, 1 on
// failure, with the reason on standard error.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pm3_engine_icon <folder>\n");
        return 1;
    }
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // the panel
        QLinearGradient panel(0, 4, 0, 44);
        panel.setColorAt(0, QColor(70, 78, 96));
        panel.setColorAt(1, QColor(32, 36, 48));
        p.setPen(QPen(QColor(16, 18, 24), 1.5));
        p.setBrush(panel);
        p.drawRoundedRect(QRectF(2.5, 10.5, 43, 30), 7, 7);
        // the stick: shaft and ball
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 20, 20));
        p.drawEllipse(QRectF(8, 26, 14, 7));
        p.setBrush(QColor(150, 150, 160));
        p.drawRect(QRectF(13.5, 12, 3, 18));
        QRadialGradient ball(13, 9, 8);
        ball.setColorAt(0, QColor(255, 130, 120));
        ball.setColorAt(1, QColor(190, 20, 20));
        p.setBrush(ball);
        p.setPen(QPen(QColor(110, 10, 10), 1));
        p.drawEllipse(QRectF(8.5, 3.5, 13, 13));
        // two buttons
        const QColor buttons[2] = {QColor(250, 200, 40), QColor(60, 160, 250)};
        for (int i = 0; i < 2; ++i) {
            const QRectF r(26.5 + i * 8.5, 21.5 - i * 4, 7, 7);
            p.setPen(QPen(buttons[i].darker(200), 1));
            p.setBrush(buttons[i]);
            p.drawEllipse(r);
        }
    }
    const QString path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/tarko.png");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "pm3_engine_icon: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
