// Octree colour quantizer.
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <algorithm>
#include <random>

#include "editor/imaging/qoctreequantizer.h"

namespace {

// The colour's path through the tree: red, green and blue bits interleaved from the top.
quint32 interleaved(QRgb c) {
    quint32 key = 0;
    for (int bit = 7; bit >= 0; --bit)
        key = (key << 3) | (((qRed(c) >> bit) & 1) << 2) | (((qGreen(c) >> bit) & 1) << 1) |
              ((qBlue(c) >> bit) & 1);
    return key;
}

QImage imageOf(const QVector<QRgb> &colours, int w) {
    const int h = (colours.size() + w - 1) / w;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colours.first());
    for (int i = 0; i < colours.size(); ++i)
        img.setPixel(i % w, i / w, colours[i]);
    return img;
}

TEST(OctreeQuantizer, FewColoursComeBackExactlyInTreeOrder) {
    QVector<QRgb> colours = {qRgb(200, 10, 10), qRgb(0, 0, 0),       qRgb(10, 200, 30),  qRgb(255, 255, 255),
                             qRgb(10, 10, 200), qRgb(128, 128, 128), qRgb(127, 128, 128)};
    QOctreeQuantizer q(256, 8);
    EXPECT_TRUE(q.addImage(imageOf(colours, 3)));
    const QVector<QRgb> pal = q.palette();
    ASSERT_EQ(pal.size(), 256);
    QVector<QRgb> sorted = colours;
    std::sort(sorted.begin(), sorted.end(), [](QRgb a, QRgb b) { return interleaved(a) < interleaved(b); });
    for (int i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(pal[i], sorted[i] | 0xFF000000u) << i;
    for (int i = sorted.size(); i < 256; ++i)
        ASSERT_EQ(pal[i], 0u) << i;
}

TEST(OctreeQuantizer, DepthThreeMergesByTopBits) {
    QOctreeQuantizer q(256, 3);
    QImage grey(256, 1, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x)
        grey.setPixel(x, 0, qRgb(x, x, x));
    q.addImage(grey);
    EXPECT_EQ(q.leafCount(), 8u);
    const QVector<QRgb> pal = q.palette();
    ASSERT_EQ(pal.size(), 256);
    for (int i = 0; i < 8; ++i) // each leaf is the mean of 32 greys
        EXPECT_EQ(pal[i], qRgb(i * 32 + 15, i * 32 + 15, i * 32 + 15)) << i;
    EXPECT_EQ(pal[8], 0u);
}

TEST(OctreeQuantizer, ReducesAtOnceAboveTheMaximum) {
    QOctreeQuantizer q(256, 8);
    QVector<QRgb> colours;
    for (int i = 0; i < 257; ++i)
        colours << qRgb(i % 256, (i * 7) % 256, i / 256 * 100);
    q.addImage(imageOf(colours, 17));
    EXPECT_LE(q.leafCount(), 256u);
    const QVector<QRgb> pal = q.palette();
    ASSERT_EQ(pal.size(), 256);
    int used = 0;
    for (int i = 0; i < 256; ++i)
        used += qAlpha(pal[i]) == 255 ? 1 : 0;
    EXPECT_EQ(quint32(used), q.leafCount());
}

TEST(OctreeQuantizer, EmptyAndAccumulated) {
    QOctreeQuantizer q(256, 8);
    const QVector<QRgb> pal = q.palette();
    ASSERT_EQ(pal.size(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(pal[i], 0u);
    EXPECT_TRUE(q.addImage(QImage()));
    q.addImage(imageOf({qRgb(1, 2, 3)}, 1));
    q.addImage(imageOf({qRgb(250, 2, 3)}, 1));
    EXPECT_EQ(q.leafCount(), 2u);
}

TEST(OctreeQuantizer, TrueColourImageToAtMost256Colours) {
    QImage img(64, 64, QImage::Format_ARGB32);
    std::mt19937 rng(3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            img.setPixel(x, y, qRgba(x * 4, y * 4, int((x * y + rng() % 16) & 255), 255));
    QOctreeQuantizer q(256, 8);
    q.addImage(img);
    const QVector<QRgb> pal = q.palette();
    ASSERT_EQ(pal.size(), 256);
    QImage indexed = img.convertToFormat(QImage::Format_Indexed8, pal);
    QSet<int> distinct;
    long error = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            distinct.insert(indexed.pixelIndex(x, y));
            QRgb a = img.pixel(x, y), b = indexed.pixel(x, y);
            error +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LE(distinct.size(), 256);
    EXPECT_GT(distinct.size(), 64);
    EXPECT_LT(double(error) / (64 * 64 * 3), 12.0); // close to the original on average
}

} // namespace
