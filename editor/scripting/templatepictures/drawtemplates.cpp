// Draws the pictures of the editor's project templates at build time:
//
//   pm3_template_pictures <folder>
//     writes, under the folder, project/Character/Basic.png (a standing
//     figure) and project/Stage/Empty.png (a sky over a floor), 64 x 64
//     pixels, the pictures the template dialog shows beside each template.
//
// Flat fills with a dark outline, drawn with paths only, so that every build
// makes the same bytes. A file is written whole or not at all; the exit code is
// 0 on success, 1 on failure, with the reason on standard error.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <cstdio>

namespace {

const QColor ink(43, 47, 58);

QImage canvas() {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage character() {
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(224, 176, 144));
    p.drawEllipse(QRectF(24, 4, 16, 16));
    p.setBrush(QColor(48, 96, 192));
    QPainterPath body;
    body.addRoundedRect(QRectF(22, 21, 20, 24), 4, 4);
    p.drawPath(body);
    p.drawRect(QRectF(23, 45, 7, 15));
    p.drawRect(QRectF(34, 45, 7, 15));
    p.setBrush(QColor(224, 176, 144));
    p.drawRect(QRectF(42, 24, 14, 6));
    p.drawRect(QRectF(12, 24, 10, 6));
    return image;
}

QImage stage() {
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(80, 128, 192));
    p.drawRoundedRect(QRectF(3, 7, 58, 50), 4, 4);
    p.setBrush(QColor(106, 154, 216));
    p.drawRect(QRectF(3, 28, 58, 16));
    p.setBrush(QColor(80, 112, 64));
    p.drawRect(QRectF(3, 44, 58, 13));
    return image;
}

bool save(const QImage &image, const QString &path) {
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pm3_template_pictures <folder>\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const struct {
        const char *file;
        QImage image;
    } pictures[] = {{.file = "/project/Character/Basic.png", .image = character()},
                    {.file = "/project/Stage/Empty.png", .image = stage()}};
    for (const auto &picture : pictures) {
        const QString path = folder + QLatin1String(picture.file);
        if (!save(picture.image, path)) {
            std::fprintf(stderr, "pm3_template_pictures: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
