/*
 * Turns one animation into an animated GIF in two passes. The first collects the frames that have
 * a sprite, measures how far each image reaches from the animation's origin and finds out whether
 * all share one palette; canvas size, frame positions and the choice of global or local colour
 * tables follow from that. The second renders each image, reduces its colours where needed, flips
 * it and hands it to the GIF writer. The file is written once the whole GIF stands in memory.
 */
#include "editor/project/qanimationgif.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QHash>
#include <QVector>

#include <memory>

#include "editor/imaging/qoctreequantizer.h"
#include "editor/model/qarchiveio.h"
#include "editor/model/qgifwriter.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qproject.h"

namespace {
// Carries the first pass's measurements to the second; the pointers are borrowed from the project.
struct ExportFrame {
    const QAnimationFrame *frame;
    const QSprite *sprite;
    int width, height;
    int left, top; // from the image's top-left corner to the animation's origin
};

// A true-colour image as 8-bit indexed: entry 0 for the transparent pixels
// (alpha below one half), the image's colours reduced to the other 255 entries.
QImage quantized(const QImage &image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QOctreeQuantizer quantizer(255, 8);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) < 128) continue;
            quantizer.addColor(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
            // Reduces as soon as one colour too many comes in. The break ends the loop when a
            // reduction merges nothing, as it would otherwise never finish.
            while (quantizer.leafCount() > 255) {
                const quint32 before = quantizer.leafCount();
                quantizer.reduce();
                if (quantizer.leafCount() >= before) break;
            }
        }
    }
    const int colours = int(qMin<quint32>(255, quantizer.leafCount()));
    const QVector<QRgb> leaves = quantizer.palette();
    QVector<QRgb> table(256, qRgb(0, 0, 0));
    for (int i = 0; i < colours; ++i)
        table[i + 1] = leaves.at(i);

    QImage out(argb.width(), argb.height(), QImage::Format_Indexed8);
    out.setColorTable(table);
    // Remembers the table entry of each colour met, so the search over up to 255 entries runs once
    // per distinct colour.
    QHash<QRgb, uchar> nearest;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *to = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) < 128) {
                to[x] = 0;
                continue;
            }
            const QRgb c = line[x] | 0xFF000000u;
            auto it = nearest.constFind(c);
            if (it == nearest.constEnd()) {
                // The search starts at entry 1, so an opaque pixel cannot end up on the
                // transparent entry.
                int best = 1, bestDistance = INT_MAX;
                for (int i = 1; i <= colours; ++i) {
                    const int dr = qRed(c) - qRed(table.at(i)), dg = qGreen(c) - qGreen(table.at(i)),
                              db = qBlue(c) - qBlue(table.at(i));
                    const int d = dr * dr + dg * dg + db * db;
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = i;
                    }
                }
                it = nearest.insert(c, uchar(best));
            }
            to[x] = *it;
        }
    }
    return out;
}
} // namespace

QPoint mirrorPoint(int x, int y, int width, int height, int flip) {
    // The - 1 is there because pixels count from 0: in a width of 10, x 3 becomes 6, and 6 becomes
    // 3 again.
    if (flip & 2) x = width - x - 1;
    if (flip & 1) y = height - y - 1;
    return QPoint(x, y);
}

bool saveAnimationGif(const QString &path, QProject *project, int position, QString *why) {
    auto refuse = [&](const QString &reason) {
        if (why)
            *why = QCoreApplication::translate("QAnimations", "%1 was not written: %2").arg(path, reason);
        return false;
    };
    const QAnimation *animation = project ? project->animations()->at(position) : nullptr;
    if (!animation) return refuse(QCoreApplication::translate("QAnimations", "there is no such animation"));
    const QSprites *sprites = project->sprites();

    // First pass: the frames that have a sprite, the canvas around the origin.
    QList<ExportFrame> frames;
    bool loopStartSeen = false;
    bool onePalette = true;
    const void *previousPalette = nullptr;
    int maxLeft = 0, maxTop = 0, maxRight = 0, maxBottom = 0;
    for (int i = 0; i < animation->frameCount(); ++i) {
        const QAnimationFrame *frame = animation->frameAt(i);
        const int at = sprites->find(0, quint32(frame->spriteGroup()), quint32(frame->spriteIndex()));
        const QSprite *sprite = at >= 0 ? sprites->at(uint(at)) : nullptr;
        // Frames are skipped before their loop mark is read, so a LoopStart on a frame without a
        // sprite does not count.
        if (!sprite) continue;
        const QImageInfo info = sprite->imageProperties();
        ExportFrame e{.frame = frame,
                      .sprite = sprite,
                      .width = int(info.width),
                      .height = int(info.height),
                      .left = 0,
                      .top = 0};
        const QPoint axis =
            mirrorPoint(sprite->offsetX(), sprite->offsetY(), e.width, e.height, frame->flip());
        // With an axis at 20 in an image 50 wide and a frame offset of 5, the origin lies 15
        // pixels from the left edge, which leaves 35 to the right. Flipped horizontally, the axis
        // is at 29 and the two values are 24 and 26.
        e.left = axis.x() - frame->offsetX();
        e.top = axis.y() - frame->offsetY();
        if (frame->checkInterFrame(QInterFrameElement::LoopStart)) loopStartSeen = true;
        // indexed sprites are told apart by their palette, true-colour ones by their picture
        const bool indexed = info.format == quint32(QImage::Format_Indexed8);
        const void *palette = indexed ? static_cast<const void *>(sprite->palette())
                                      : static_cast<const void *>(sprite->imageRecord());
        // Each frame is compared with the one before it, by pointer: equal colours in two palette
        // objects still count as different.
        if (!frames.isEmpty() && palette != previousPalette) onePalette = false;
        previousPalette = palette;
        maxLeft = qMax(maxLeft, e.left);
        maxTop = qMax(maxTop, e.top);
        maxRight = qMax(maxRight, e.width - e.left);
        maxBottom = qMax(maxBottom, e.height - e.top);
        frames.append(e);
    }
    // A GIF canvas and frame positions are 16-bit.
    if (maxLeft + maxRight > 0xFFFF || maxTop + maxBottom > 0xFFFF)
        return refuse(QCoreApplication::translate("QAnimations", "its frames span more than 65535 pixels"));

    QGifWriter writer(quint16(maxLeft + maxRight), quint16(maxTop + maxBottom));
    for (int k = 0; k < frames.size(); ++k) {
        const ExportFrame &e = frames.at(k);
        auto gifFrame = std::make_unique<QGifFrame>();
        QImage image = e.sprite->image(QSpriteImagePalette::Remapped);
        if (image.format() != QImage::Format_Indexed8) image = quantized(image);
        const int flip = e.frame->flip();
        // Has to read the flip bits as mirrorPoint() does, which moved the axis in the first pass;
        // otherwise the image would shift away from the origin.
        if (flip != 0) image = image.mirrored(flip & 2, flip & 1);
        gifFrame->image = image;

        QRGBPal pal;
        colorTableToPal(image.colorTable(), &pal);
        QList<QRGBColor> table;
        setGifColorTable(table, &pal);
        // the first frame that has a sprite puts a shared palette into the global table
        if (!onePalette)
            gifFrame->localColorTable = table;
        else if (k == 0)
            writer.globalColorTable = table;

        // From sixtieths of a second to the hundredths a GIF counts in, rounded toward zero: a
        // time of 5 gives 8. A time of -1 gives -1, which becomes 65535 in 16 bits.
        gifFrame->delay = quint16(e.frame->time() * 100 / 60);
        gifFrame->loop =
            e.frame->checkInterFrame(QInterFrameElement::LoopStart) || (k == 0 && !loopStartSeen);
        // maxLeft is the origin's column on the canvas. Frames reaching 15 left and 35 right, and
        // 24 left and 26 right, make a canvas of 24 + 35 = 59, with the first at 24 - 15 = 9 and
        // the second at 0.
        gifFrame->left = quint16(maxLeft - e.left);
        gifFrame->top = quint16(maxTop - e.top);
        writer.frames.append(gifFrame.release());
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    // GIF numbers are little-endian while QDataStream starts out big-endian, so the order must be
    // set before the writer runs.
    stream.setByteOrder(QDataStream::LittleEndian);
    writer.write(stream);
    buffer.close();
    return writeWholeFile(path, bytes, why);
}
