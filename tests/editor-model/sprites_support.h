// Helpers of the sprite archive tests: archives built by code and model
// comparison. The programs run with a widgets application (for the clipboard).
#ifndef PM3_TESTS_EDITOR_MODEL_SPRITES_SUPPORT_H
#define PM3_TESTS_EDITOR_MODEL_SPRITES_SUPPORT_H

#include "testsupport.h"

#include <QFile>
#include <QImage>
#include <QStringList>
#include <QtEndian>

#include "editor/model/qsprites.h"
#include "editor/settings/qtarkomodel.h"

// The document's private parts that the tests set up or look at directly: the
// undo history (to start a case from an empty one, or without a limit), the
// image cache, the undo recording flag, and raw writes of sprite fields and
// shared records that build a fixture without undo steps.
struct QSpritesTestAccess {
    static QUndoStack &history(QSprites &sprites) { return sprites.undoStack_; }
    static QStreamCache &cache(QSprites &sprites) { return sprites.cache; }
    static bool &recordUndo(QSprites &sprites) { return sprites.recordUndo; }
    static QSpriteImageRecord *record(QSprite *sprite) { return sprite->record; }
    // `sprite` shares the image record of `with`.
    static void shareRecord(QSprite *sprite, const QSprite *with) { sprite->shareRecord(with->record); }
    // `palette` shares the colours of `with`; null leaves it without colours.
    static void shareBlock(QSpritePalette *palette, const QSpritePalette *with) {
        palette->shareBlock(with ? with->block : nullptr);
    }
    static void setAxis(QSprite *sprite, qint32 x, qint32 y) {
        sprite->axisX = x;
        sprite->axisY = y;
    }
    static void setNumber(QSprite *sprite, quint32 number) { sprite->number = number; }
    // Reads an archive file as fromFile does, but stops before the sharing pass.
    static bool readUnshared(QSprites &sprites, const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QByteArray content = file.readAll();
        sprites.clear();
        sprites.recordUndo = false;
        sprites.inChange = true;
        sprites.version_ = content.size() >= 16 ? qFromLittleEndian<quint32>(content.constData() + 12) : 0;
        const bool ok = sprites.version_ == QSprites::Version_101
                            ? sprites.readV1(content, QStringLiteral("unshared"))
                            : sprites.readV2(content, QStringLiteral("unshared"));
        sprites.recordUndo = true;
        sprites.inChange = false;
        return ok;
    }
    static void setFlags(QSprite *sprite, quint16 flags) { sprite->flags_ = flags; }
};

namespace spr {

inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// 256 colours: entry i = (i, 255 - i, i * 7), entry 0 transparent.
inline QRGBPal rampPal(int salt = 0) {
    QRGBPal p;
    for (int i = 0; i < 256; ++i)
        p[i] = QRGBAColor(quint8(i + salt), quint8(255 - i), quint8(i * 7 + salt), 255);
    p[0].alpha = 0;
    return p;
}
// 32 distinct colours, the rest opaque black (a 32-colour palette).
inline QRGBPal smallPal(int salt = 0) {
    QRGBPal p;
    for (int i = 0; i < 256; ++i)
        p[i] = QRGBAColor(0, 0, 0, 255);
    for (int i = 0; i < 32; ++i)
        p[i] = QRGBAColor(quint8(i * 8 + salt), quint8(100 + i), quint8(200 - i), 255);
    p[0].alpha = 0;
    return p;
}

inline QImage indexedImage(int w, int h, int seed, int limit = 256) {
    QImage img(w, h, QImage::Format_Indexed8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = uchar(((x * 3 + y * 5 + seed) * 7 + (x * y)) % limit);
    return img;
}
inline QImage colourImage(int w, int h, int seed, QImage::Format format) {
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<QRgb *>(img.scanLine(y))[x] =
                qRgba((x * 40 + seed) & 255, (y * 30 + seed) & 255, (x * y * 9) & 255,
                      format == QImage::Format_ARGB32 ? ((x + y) * 37 + seed) & 255 : 255);
    return img;
}

// Puts an image on a sprite without undo steps, sharing nothing.
inline void putImage(QSprites &sprites, QSprite *s, const QImage &img) {
    bool &recording = QSpritesTestAccess::recordUndo(sprites);
    const bool was = recording;
    recording = false;
    s->setImage(img, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem());
    recording = was;
}

inline QSprite *addSprite(QSprites &sprites, quint32 g, quint32 n, int ax, int ay, QSpritePalette *pal,
                          const QImage &img) {
    QSprite *s = sprites.add();
    s->setInfo(QSubItem(g, n), QPoint(ax, ay), pal, 0);
    putImage(sprites, s, img);
    return s;
}

// An indexed archive: a character palette (1,1), a 32-colour palette (2,0),
// sprites that share a picture, a linked palette, one sprite in the second
// data block and negative axes.
inline void buildIndexedFixture(QSprites &sprites) {
    QRGBPal a = rampPal(), b = smallPal();
    QSpritePalette *pa = sprites.addRGBPalette(&a, false, 1, 1);
    QSpritePalette *pb = sprites.addRGBPalette(&b, false, 2, 0);
    addSprite(sprites, 9000, 0, 0, 0, pa, indexedImage(10, 12, 1));
    addSprite(sprites, 0, 0, 20, 40, pa, indexedImage(33, 17, 2));
    QSprite *s = addSprite(sprites, 5, 0, -3, 7, pb, indexedImage(9, 5, 3, 32));
    QSprite *d = sprites.add();
    d->setInfo(QSubItem(5, 1), QPoint(4, -2), pa, 0);
    QSpritesTestAccess::shareRecord(d, s); // same picture, other palette
    QSprite *t = addSprite(sprites, 200, 3, 1, 1, pa, indexedImage(64, 3, 4));
    QSpritesTestAccess::setFlags(t, quint16(QSpriteFlag::DecompressOnLoad));
    addSprite(sprites, 200, 4, 0, 0, pb, indexedImage(5, 5, 5, 32));
    QSpritesTestAccess::history(sprites).clear();
}

// The indexed fixture plus true-colour sprites and a palette sharing colours.
inline void buildFullFixture(QSprites &sprites) {
    buildIndexedFixture(sprites);
    QRGBPal a = rampPal();
    QSpritePalette *linked = sprites.addRGBPalette(&a, false, 3, 0); // shares the block of (1,1)
    (void)linked;
    QRGBPal c = rampPal(9);
    c[7].alpha = 90; // alpha kept by 2.01
    sprites.addRGBPalette(&c, false, 4, 0);
    addSprite(sprites, 300, 0, 2, 3, nullptr, colourImage(7, 9, 1, QImage::Format_RGB32));
    addSprite(sprites, 300, 1, -5, 3, nullptr, colourImage(13, 4, 2, QImage::Format_ARGB32));
    QSpritesTestAccess::history(sprites).clear();
}

inline QImage decoded(const QSprite *s) {
    return s->image(0);
}

// Same pixels (of the image's own format) and size.
inline bool samePixels(const QImage &a, const QImage &b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    const int bpl = a.format() == QImage::Format_Indexed8 ? a.width() : a.width() * 4;
    for (int y = 0; y < a.height(); ++y)
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(bpl)) != 0) return false;
    return true;
}

// The whole archive as text: sprites with info, palette position and pixel CRC,
// palettes with info and colours. Two archives are equal when the texts are.
inline QString describe(const QSprites &sprites) {
    QStringList out;
    for (int i = 0; i < sprites.count(); ++i) {
        const QSprite *s = sprites.at(uint(i));
        QImage img = s->image(0);
        QByteArray px;
        if (!img.isNull()) {
            const int bpl = img.format() == QImage::Format_Indexed8 ? img.width() : img.width() * 4;
            for (int y = 0; y < img.height(); ++y)
                px.append(reinterpret_cast<const char *>(img.constScanLine(y)), bpl);
        }
        out << QStringLiteral("S %1,%2 axis %3,%4 flags %5 pal %6 img %7x%8/%9 crc %10")
                   .arg(s->itemGroup())
                   .arg(s->itemIndex())
                   .arg(s->offsetX())
                   .arg(s->offsetY())
                   .arg(s->flags())
                   .arg(s->palette() ? s->palette()->index() : -1)
                   .arg(img.width())
                   .arg(img.height())
                   .arg(int(img.format()))
                   .arg(QStreamCache::crc64(px), 0, 16);
    }
    for (int i = 0; i < sprites.paletteCount(); ++i) {
        const QSpritePalette *p = sprites.paletteAt(uint(i));
        QByteArray colours;
        for (QRgb c : p->colors())
            colours.append(reinterpret_cast<const char *>(&c), 4);
        out << QStringLiteral("P %1,%2 count %3 crc %4")
                   .arg(p->itemGroup())
                   .arg(p->itemIndex())
                   .arg(p->colorCount())
                   .arg(p->rgbPalette() ? QString::number(QStreamCache::crc64(colours), 16)
                                        : QStringLiteral("none"));
    }
    return out.join(QLatin1Char('\n'));
}

// Sprites as they look: fields and the picture in ARGB through its palette.
inline QString describeLook(const QSprites &sprites) {
    QStringList out;
    for (int i = 0; i < sprites.count(); ++i) {
        const QSprite *s = sprites.at(uint(i));
        QImage img = s->image(QSpriteImagePalette::Default).convertToFormat(QImage::Format_ARGB32);
        QByteArray px;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                QRgb c = reinterpret_cast<const QRgb *>(img.constScanLine(y))[x] |
                         0xFF000000u; // colour, not alpha
                px.append(reinterpret_cast<const char *>(&c), 4);
            }
        out << QStringLiteral("S %1,%2 axis %3,%4 img %5x%6 crc %7")
                   .arg(s->itemGroup())
                   .arg(s->itemIndex())
                   .arg(s->offsetX())
                   .arg(s->offsetY())
                   .arg(img.width())
                   .arg(img.height())
                   .arg(QStreamCache::crc64(px), 0, 16);
    }
    return out.join(QLatin1Char('\n'));
}

// A sprite node of a hand-made 2.x archive.
struct Node {
    int width = 0, height = 0, code = 1, depth = 8, link = 0;
    QByteArray data; // encoded bytes; empty for a link
};

// A 2.x archive of one 256-colour palette and the nodes, group 1, numbers in
// order, every sprite record in the first data block.
inline QByteArray archive2x(quint32 version, const QList<Node> &nodes) {
    QByteArray ld(1024, '\x40'); // one palette of 256 colours
    QList<QPair<int, int>> records;
    for (const Node &n : nodes) {
        if (n.data.isEmpty()) {
            records.append(qMakePair(0, 0));
            continue;
        }
        records.append(qMakePair(ld.size(), n.data.size() + 4));
        QByteArray size(4, 0);
        qToLittleEndian<quint32>(
            quint32(n.width) * quint32(n.height) * quint32(n.depth <= 8 ? 1 : n.depth / 8), size.data());
        ld.append(size).append(n.data);
    }
    QByteArray f("VandelorSpr\0", 12);
    auto u32 = [&](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        f.append(b);
    };
    auto u16 = [&](quint32 v) {
        QByteArray b(2, 0);
        qToLittleEndian(quint16(v), b.data());
        f.append(b);
    };
    const quint32 S = quint32(nodes.size()), P = 1, ldOff = 512 + 16 * P + 28 * S;
    u32(version);
    u32(0), u32(0), u32(version), u32(0), u32(0), u32(512 + 16 * P), u32(S), u32(512), u32(P), u32(ldOff),
        u32(quint32(ld.size())), u32(ldOff + quint32(ld.size())), u32(0), u32(0), u32(0);
    f.append(QByteArray(436, '\0'));
    u16(1), u16(1), u16(256), u16(0), u32(0), u32(1024);
    for (int k = 0; k < nodes.size(); ++k) {
        const Node &n = nodes.at(k);
        u16(1), u16(quint32(k)), u16(quint32(n.width)), u16(quint32(n.height)), u16(0), u16(0),
            u16(quint32(n.link));
        f.append(char(n.code)).append(char(n.depth));
        u32(quint32(records.at(k).first)), u32(quint32(records.at(k).second)), u16(0), u16(0);
    }
    return f.append(ld);
}

inline QString goldenDir() {
    return QStringLiteral(TK_SOURCE_DIR "/tests/editor-model/sprites_golden/");
}

} // namespace spr

#endif
