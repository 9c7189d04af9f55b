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
    // Each bit position adds one octal digit, red as 4, green as 2, blue as 1, so comparing keys
    // as numbers compares paths from the root down. (127, 128, 128) starts with digit 3 and (128,
    // 128, 128) with 7, though they differ by one in red.
    quint32 key = 0;
    for (int bit = 7; bit >= 0; --bit)
        key = (key << 3) | (((qRed(c) >> bit) & 1) << 2) | (((qGreen(c) >> bit) & 1) << 1) |
              ((qBlue(c) >> bit) & 1);
    return key;
}

QImage imageOf(const QVector<QRgb> &colours, int w) {
    // Rounds up to whole rows: 7 colours at width 3 give 3 rows. The 2 pixels left over keep the
    // first colour from the fill, so the picture holds no colour that is not in the list.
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
    // Unused entries are 0, fully transparent, which keeps them apart from opaque black, a used
    // entry here.
    for (int i = sorted.size(); i < 256; ++i)
        ASSERT_EQ(pal[i], 0u) << i;
}

TEST(OctreeQuantizer, DepthThreeMergesByTopBits) {
    // At depth 3 only the top three bits of each channel choose the leaf, so the 256 greys fall
    // into 8 leaves.
    QOctreeQuantizer q(256, 3);
    QImage grey(256, 1, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x)
        grey.setPixel(x, 0, qRgb(x, x, x));
    q.addImage(grey);
    EXPECT_EQ(q.leafCount(), 8u);
    const QVector<QRgb> pal = q.palette();
    ASSERT_EQ(pal.size(), 256);
    // The first leaf sums 0 to 31, which is 496; 496 / 32 = 15.5 is cut to 15, hence the + 15 in
    // each expected grey.
    for (int i = 0; i < 8; ++i) // each leaf is the mean of 32 greys
        EXPECT_EQ(pal[i], qRgb(i * 32 + 15, i * 32 + 15, i * 32 + 15)) << i;
    EXPECT_EQ(pal[8], 0u);
}

TEST(OctreeQuantizer, ReducesAtOnceAboveTheMaximum) {
    QOctreeQuantizer q(256, 8);
    QVector<QRgb> colours;
    // The first 256 colours differ in red; the last, i = 256, is (0, 0, 100) and differs from the
    // first only in blue. That makes 257 distinct colours, one above the maximum.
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
    // A null image is accepted and adds no leaf; the two one-pixel images after it add up in the
    // same tree, and their reds, 1 and 250, part at the top bit.
    EXPECT_TRUE(q.addImage(QImage()));
    q.addImage(imageOf({qRgb(1, 2, 3)}, 1));
    q.addImage(imageOf({qRgb(250, 2, 3)}, 1));
    EXPECT_EQ(q.leafCount(), 2u);
}

TEST(OctreeQuantizer, TrueColourImageToAtMost256Colours) {
    QImage img(64, 64, QImage::Format_ARGB32);
    // The fixed seed gives the same picture on every run. Red and green alone already make all
    // 4096 pixels different, so the palette has to merge colours.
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
    // The sum runs over 12288 channel values, so the total difference must stay below 147456.
    EXPECT_LT(double(error) / (64 * 64 * 3), 12.0); // close to the original on average
}

// The quantizer as it was with 32-bit sums, kept as the reference for pictures
// whose sums fit in 32 bits: the 64-bit sums must give the same palette there.
class Reference32 {
  public:
    // `depth` may be at most 8, as a channel has 8 bits and `reducible` 8 levels. `maxColors` must
    // be at least 1: a tree merged into its root still counts one leaf, so a limit of 0 would
    // never be reached.
    Reference32(int maxColors, int depth) : maxColors(quint32(maxColors)), depth(quint32(depth)) {}
    ~Reference32() { freeNode(root); }
    void addImage(const QImage &image) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb c = rgb.pixel(x, y);
                addColor(qRed(c), qGreen(c), qBlue(c));
                // One pixel adds at most one leaf, but a single reduce() may not lower the count:
                // merging a node with one child swaps one leaf for another. Hence the loop.
                while (leaves > maxColors)
                    reduce();
            }
    }
    QVector<QRgb> palette() const {
        QVector<QRgb> table(256, 0u);
        int next = 0;
        collect(root, table, next);
        return table;
    }

  private:
    // Inner nodes carry no sums; they are chained through `next` in the `reducible` list of their
    // level until reduce() turns them into leaves.
    struct Node {
        bool leaf = false;
        quint32 count = 0, r = 0, g = 0, b = 0;
        Node *next = nullptr;
        Node *children[8] = {};
    };
    static void freeNode(Node *n) {
        if (!n) return;
        for (Node *c : n->children)
            freeNode(c);
        delete n;
    }
    void addColor(int red, int green, int blue) {
        // `at` points to the slot that holds the node, so a new node is linked into its parent, or
        // into `root`, by the same assignment.
        Node **at = &root;
        for (quint32 level = 0;; ++level) {
            if (!*at) {
                *at = new Node;
                if (level == depth) {
                    (*at)->leaf = true;
                    ++leaves;
                } else {
                    (*at)->next = reducible[level];
                    reducible[level] = *at;
                }
            }
            Node *n = *at;
            // A merged node is a leaf above the full depth, so later colours on its path stop
            // there and do not grow the branch again.
            if (n->leaf) {
                // At value 255 a 32-bit sum holds exactly 16843009 pixels; one more wraps it.
                n->count += 1, n->r += quint32(red), n->g += quint32(green), n->b += quint32(blue);
                return;
            }
            const int shift = 7 - int(level);
            at = &n->children[(((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) |
                              ((blue >> shift) & 1)];
        }
    }
    void reduce() {
        // The deepest level with an inner node goes first. Its children are then all leaves, which
        // are in no `reducible` list, so freeing them leaves no dangling pointer there.
        int level = int(depth) - 1;
        while (level > 0 && !reducible[level])
            --level;
        Node *n = reducible[level];
        if (!n) return;
        reducible[level] = n->next;
        quint32 r = 0, g = 0, b = 0, removed = 0;
        for (Node *&c : n->children) {
            if (!c) continue;
            n->count += c->count, r += c->r, g += c->g, b += c->b;
            freeNode(c);
            c = nullptr;
            ++removed;
        }
        n->leaf = true, n->r = r, n->g = g, n->b = b;
        // The merged node becomes one leaf and its children stop counting: with 3 children, 257
        // leaves become 255.
        leaves = leaves + 1 - removed;
    }
    void collect(const Node *n, QVector<QRgb> &out, int &next) const {
        if (!n || next >= 256) return;
        if (n->leaf) {
            // Sums and counts were added up through every merge, so this is the mean over pixels,
            // not over the merged leaves; the division cuts the fraction.
            out[next++] = n->count ? qRgb(int(std::min<quint32>(255, n->r / n->count)),
                                          int(std::min<quint32>(255, n->g / n->count)),
                                          int(std::min<quint32>(255, n->b / n->count)))
                                   : qRgb(0, 0, 0);
            return;
        }
        // Visiting children 0 to 7 yields the leaves in the order of interleaved().
        for (const Node *c : n->children)
            collect(c, out, next);
    }

    Node *root = nullptr;
    quint32 leaves = 0;
    Node *reducible[8] = {};
    quint32 maxColors, depth;
};

TEST(OctreeQuantizer, SamePalettesAsThe32BitSumsWhereTheyFit) {
    std::mt19937 rng(17);
    struct Case {
        int maxColors, depth, images;
    };
    // The largest picture is 199 x 139, so even three of them sum to at most about 21 million per
    // channel, far below 2^32. The limit of 1 forces merging down to a single leaf.
    const Case cases[] = {{256, 8, 1}, {256, 8, 3}, {16, 8, 1}, {256, 3, 2}, {1, 8, 1}, {100, 5, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.maxColors) + " colours, depth " + std::to_string(c.depth));
        QOctreeQuantizer q(c.maxColors, c.depth);
        Reference32 reference(c.maxColors, c.depth);
        for (int i = 0; i < c.images; ++i) {
            // smooth areas, noise and a few flat colours
            const int w = 20 + int(rng() % 180), h = 20 + int(rng() % 120);
            QImage img(w, h, QImage::Format_ARGB32);
            const int style = int(rng() % 3);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Drawn for every pixel whatever the style. The smooth style uses it only as
                    // alpha, which the reference drops in its conversion to RGB32; the flat style
                    // takes four reds from it: 0, 80, 160 and 240.
                    const QRgb noise = rng();
                    img.setPixel(x, y,
                                 style == 0 ? qRgba(x * 255 / w, y * 255 / h, (x + y) & 255, int(noise >> 24))
                                 : style == 1 ? noise
                                              : qRgb(int(noise % 4) * 80, 40, 200));
                }
            q.addImage(img);
            reference.addImage(img);
        }
        EXPECT_EQ(q.palette(), reference.palette());
    }
}

TEST(OctreeQuantizer, SumsDoNotOverflowOnBigPictures) {
    // 5 x 4 Mi white pixels: every channel sums to more than 2^32 in the one leaf
    QImage white(4096, 1024, QImage::Format_RGB32);
    white.fill(qRgb(255, 255, 255));
    QOctreeQuantizer q(256, 8);
    // 20971520 pixels of 255 sum to 5347737600. Wrapped to 32 bits that would be 1052770304, and
    // the mean would come out as 50 instead of 255.
    for (int i = 0; i < 5; ++i)
        q.addImage(white);
    const QVector<QRgb> pal = q.palette();
    EXPECT_EQ(pal[0], qRgb(255, 255, 255));
    EXPECT_EQ(pal[1], 0u);
}

} // namespace
