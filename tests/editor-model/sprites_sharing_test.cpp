// The sharing pass after a read: archives whose pictures repeat in every
// encoding, with links, read with the pass as it is and with the pass as it was
// (every CRC computed at once, each sprite compared with every earlier one),
// which is kept here as the reference. Both must share exactly the same records.
#include "sprites_support.h"

#include <QBuffer>
#include <QtEndian>

#include <random>

#include "editor/model/sprcodecs.h"

using namespace spr;

namespace {

// The pass as it was: each sprite from the second on looks at the earlier
// sprites, nearest first, for a different record of the same size and format
// holding the same picture, with every entry's CRC known beforehand.
void referenceSharingPass(QSprites &sprites) {
    QStreamCache &cache = QSpritesTestAccess::cache(sprites);
    for (QStreamCacheEntry *e : cache.entries())
        cache.crc(e);
    for (int i = 1; i < sprites.count(); ++i) {
        QSprite *s = sprites.at(uint(i));
        QSpriteImageRecord *own = QSpritesTestAccess::record(s);
        if (!own) continue;
        for (int j = i - 1; j >= 0; --j) {
            QSpriteImageRecord *o = QSpritesTestAccess::record(sprites.at(uint(j)));
            if (!o || o == own || o->info.format != own->info.format || o->info.width != own->info.width ||
                o->info.height != own->info.height)
                continue;
            if (cache.compare(o->entry, own->entry)) {
                QSpritesTestAccess::shareRecord(s, sprites.at(uint(j)));
                break;
            }
        }
    }
}

// Who shares with whom: for each sprite the first sprite holding its record
// (-1 without), and the encoding of that record.
QString sharing(QSprites &sprites) {
    QStringList out;
    QStreamCache &cache = QSpritesTestAccess::cache(sprites);
    for (int i = 0; i < sprites.count(); ++i) {
        const QSpriteImageRecord *r = sprites.at(uint(i))->imageRecord();
        int first = -1;
        for (int j = 0; j <= i && r && first < 0; ++j)
            if (sprites.at(uint(j))->imageRecord() == r) first = j;
        out << QStringLiteral("%1:%2/%3").arg(i).arg(first).arg(r ? cache.format(r->entry) : -1);
    }
    return out.join(QLatin1Char(' '));
}

// Reads the file both ways and compares (with the cache in memory, and in its
// file with compression); returns the number of sprites that ended with a record
// of another encoding than their own.
int compareWithReference(const QString &path, quint32 cacheMode) {
    QSprites now(nullptr, cacheMode, cacheMode == 1), before(nullptr, cacheMode, cacheMode == 1);
    EXPECT_TRUE(now.fromFile(path));
    EXPECT_TRUE(QSpritesTestAccess::readUnshared(before, path));
    QStringList own;
    for (int i = 0; i < before.count(); ++i) {
        const QSpriteImageRecord *r = before.at(uint(i))->imageRecord();
        own << QString::number(r ? QSpritesTestAccess::cache(before).format(r->entry) : -1);
    }
    referenceSharingPass(before);
    EXPECT_EQ(sharing(now), sharing(before));
    EXPECT_EQ(describe(now), describe(before));
    int crossed = 0;
    for (int i = 0; i < before.count(); ++i) {
        const QSpriteImageRecord *r = before.at(uint(i))->imageRecord();
        if (r && QString::number(QSpritesTestAccess::cache(before).format(r->entry)) != own.at(i)) ++crossed;
    }
    return crossed;
}

QByteArray pngAtQuality(const QImage &image, int quality) {
    QImage copy = image;
    if (copy.format() == QImage::Format_Indexed8) copy.setColorTable(QVector<QRgb>(256, 0xFF000000u));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    copy.save(&buffer, "PNG", quality);
    return bytes;
}

// Pixel rows without padding, 1, 3 or 4 bytes a pixel.
QByteArray rawPixels(const QImage &image) {
    QByteArray out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.format() == QImage::Format_Indexed8) {
                out.append(char(image.constScanLine(y)[x]));
                continue;
            }
            const QRgb c = image.pixel(x, y);
            out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
            if (image.format() == QImage::Format_ARGB32) out.append(char(qAlpha(c)));
        }
    return out;
}

// RLE5 with one packet a pixel (colours below 32).
QByteArray rle5(const QImage &image) {
    QByteArray out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.append(char(0)).append(char(0x80)).append(char(image.constScanLine(y)[x]));
    return out;
}

TEST(SpriteSharing, SameRecordsAsComparingWithEveryEarlierSprite2x) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mixed.sff"));
    ScriptedPrompt prompt; // a damaged record or two among them
    int crossed = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // a few pictures of each shape; repeats of one picture are the same object
        struct Picture {
            QImage image;
            int depth;
        };
        QList<Picture> pool;
        for (int p = 0; p < 4; ++p) {
            pool.append({indexedImage(7, 5, p % 3, 32), 8}); // two of the same pixels
            pool.append({indexedImage(12, 3, p, 32), 8});
        }
        for (int p = 0; p < 3; ++p) {
            pool.append({colourImage(5, 4, p % 2, QImage::Format_RGB32), 24});
            pool.append({colourImage(5, 4, p % 2, QImage::Format_ARGB32), 32});
        }
        QList<Node> nodes;
        for (int k = 0; k < 300; ++k) {
            Node n;
            if (k > 0 && rng() % 7 == 0) {
                n.link = int(rng() % unsigned(k)); // a link to an earlier sprite, or now and then a later one
                if (rng() % 10 == 0) n.link = k + 1;
                nodes.append(n);
                continue;
            }
            const Picture &pic = pool.at(int(rng() % unsigned(pool.size())));
            n.width = pic.image.width();
            n.height = pic.image.height();
            n.depth = pic.depth;
            const int choice = int(rng() % 6);
            if (pic.depth == 8) {
                switch (choice) {
                case 0:
                    n.code = 0, n.data = rawPixels(pic.image);
                    break;
                case 1:
                    n.code = 2, n.data = encodeRLE8(pic.image);
                    break;
                case 2:
                    n.code = 3, n.data = rle5(pic.image);
                    break;
                case 3:
                    n.code = 4, n.data = encodeLZ5(pic.image, true);
                    break;
                case 4:
                    n.code = 10, n.data = encodePNG(pic.image);
                    break;
                default:
                    n.code = 10, n.data = pngAtQuality(pic.image, 90); // other bytes, same pixels
                }
            } else {
                const int png = pic.depth == 24 ? 11 : 12;
                if (choice < 2)
                    n.code = 0, n.data = rawPixels(pic.image);
                else
                    n.code = png, n.data = choice < 4 ? encodePNG(pic.image) : pngAtQuality(pic.image, 90);
            }
            if (rng() % 40 == 0) n.data = QByteArray("damaged png"), n.code = 10, n.depth = 8;
            nodes.append(n);
        }
        ASSERT_TRUE(
            writeFile(path, archive2x(seed % 2 ? QSprites::Version_201 : QSprites::Version_200, nodes)));
        for (quint32 mode : {0u, 1u})
            crossed += compareWithReference(path, mode);
    }
    EXPECT_GT(crossed, 40); // pictures shared across encodings were among them
}

TEST(SpriteSharing, SameRecordsAsComparingWithEveryEarlierSprite101) {
    // PCX sprites and, behind a 32-colour palette without colours of their own,
    // sprites kept as remapped rows: the same picture in two encodings
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mixed101.sff"));
    int crossed = 0;
    for (unsigned seed : {5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        QList<QImage> pool;
        for (int p = 0; p < 3; ++p) {
            QImage plain = indexedImage(6, 4, p, 32);
            plain.scanLine(1)[2] = 255;
            QImage high = plain.copy(); // remapped behind a 32-colour palette: 40 becomes 255
            high.scanLine(1)[2] = 40;
            pool << plain << high << indexedImage(9, 2, p, 32);
        }
        {
            QSprites sprites(nullptr, 0, false);
            QRGBPal a = rampPal(), b = smallPal();
            QSpritePalette *pa = sprites.addRGBPalette(&a, false, 1, 1);
            QSpritePalette *pb = sprites.addRGBPalette(&b, false, 2, 0);
            for (int k = 0; k < 120; ++k) {
                const QImage &img = pool.at(int(rng() % unsigned(pool.size())));
                addSprite(sprites, 3, quint32(k), 0, 0, rng() % 2 ? pa : pb, img);
            }
            ASSERT_TRUE(sprites.toFile(path, QSprites::Version_101));
        }
        for (quint32 mode : {0u, 1u})
            crossed += compareWithReference(path, mode);
    }
    EXPECT_GT(crossed, 10);
}

// Counts the decodes of the PNG filter.
class CountingPNGFilter : public QStreamCacheFilter {
  public:
    explicit CountingPNGFilter(int *calls) : calls(calls) {}
    QByteArray decode(const QByteArray &data, quint64 param) override {
        ++*calls;
        return inner.decode(data, param);
    }

  private:
    QPNGCacheFilter inner;
    int *calls;
};

TEST(SpriteSharing, OpeningDecodesOnlyWhereEncodingsMeet) {
    // 60 PNG sprites of two sizes, a third of them repeats: found by their stored
    // bytes, nothing is decoded; a raw sprite of the first size makes that size's
    // pictures decoded once each for their CRC (and once more where a CRC matches)
    QList<Node> nodes;
    for (int k = 0; k < 60; ++k) {
        Node n;
        const QImage img = indexedImage(k % 2 ? 6 : 9, 4, k % 3 == 2 ? k - 2 : k);
        n.width = img.width(), n.height = img.height(), n.code = 10, n.depth = 8;
        n.data = encodePNG(img);
        nodes.append(n);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("png.sff"));
    int decodes = 0;
    QStreamCache::registerFilter(5, new CountingPNGFilter(&decodes));
    {
        ASSERT_TRUE(writeFile(path, archive2x(QSprites::Version_201, nodes)));
        QSprites sprites(nullptr, 0, false);
        ASSERT_TRUE(sprites.fromFile(path));
        EXPECT_EQ(decodes, 0);
        EXPECT_EQ(sprites.at(5)->imageRecord(), sprites.at(3)->imageRecord());
        sprites.at(7)->image(QSpriteImagePalette::Default);
        EXPECT_EQ(decodes, 1); // a picture is decoded when it is shown

        Node raw;
        raw.width = 9, raw.height = 4, raw.code = 0, raw.depth = 8;
        const QImage first = indexedImage(9, 4, 0);
        for (int y = 0; y < 4; ++y)
            raw.data.append(reinterpret_cast<const char *>(first.constScanLine(y)), 9);
        nodes.append(raw);
        ASSERT_TRUE(writeFile(path, archive2x(QSprites::Version_201, nodes)));
        decodes = 0;
        ASSERT_TRUE(sprites.fromFile(path));
        // the 20 different 9 x 4 pictures once for their CRC, sprite 0's once more to compare
        EXPECT_EQ(decodes, 21);
        EXPECT_EQ(sprites.at(60)->imageRecord(), sprites.at(0)->imageRecord());
    }
    QStreamCache::registerCacheFilters();
}

} // namespace
