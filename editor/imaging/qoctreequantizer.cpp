/*
 * Builds a tree in which each level splits colours by one more bit of red, green and blue, and
 * turns its leaves into a palette. addImage() feeds pixels to addColor() and calls reduce() while
 * the leaves exceed the limit, which merges a deep node's children into their parent. palette()
 * then averages the pixels of each leaf. `reducible` links the inner nodes of each level, and
 * `leaves` must match the leaves in the tree.
 */
#include "editor/imaging/qoctreequantizer.h"

#include <algorithm>

QOctreeQuantizer::QOctreeQuantizer(int maxColors, int depth)
    : maxColors(quint32(std::clamp(maxColors, 1, 256))), depth(quint32(std::clamp(depth, 1, 8))) {}

QOctreeQuantizer::~QOctreeQuantizer() {
    freeNode(root);
}

void QOctreeQuantizer::freeNode(QOctreeNode *node) {
    if (!node) return;
    for (QOctreeNode *c : node->children)
        freeNode(c);
    delete node;
}

void QOctreeQuantizer::addColor(int red, int green, int blue) {
    QOctreeNode **at = &root;
    quint32 level = 0;
    for (;;) {
        if (!*at) {
            QOctreeNode *n = new QOctreeNode;
            if (level == depth) {
                n->leaf = true;
                ++leaves;
            } else {
                n->nextReducible = reducible[level];
                reducible[level] = n;
            }
            *at = n;
        }
        QOctreeNode *node = *at;
        if (node->leaf) {
            node->pixelCount += 1;
            node->redSum += quint64(red);
            node->greenSum += quint64(green);
            node->blueSum += quint64(blue);
            return;
        }
        // Level 0 uses bit 7 of each channel, level 1 bit 6. Red 255, green 0, blue 128 at level 0
        // gives 4 + 0 + 1, so child 5.
        const int shift = 7 - int(level);
        const int index = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
        at = &node->children[index];
        ++level;
    }
}

void QOctreeQuantizer::reduce() {
    // Takes from the deepest level that still has inner nodes, so the node's children are leaves
    // and their sums are complete; a higher node could have inner children, whose own sums are 0.
    int level = int(depth) - 1;
    while (level > 0 && !reducible[level])
        --level;
    QOctreeNode *node = reducible[level];
    if (!node) return; // nothing left to merge (only a root that is already a leaf)
    reducible[level] = node->nextReducible;
    node->nextReducible = nullptr;
    quint64 r = 0, g = 0, b = 0;
    quint32 removed = 0;
    for (QOctreeNode *&c : node->children) {
        if (!c) continue;
        node->pixelCount += c->pixelCount;
        r += c->redSum;
        g += c->greenSum;
        b += c->blueSum;
        freeNode(c);
        c = nullptr;
        ++removed;
    }
    node->leaf = true;
    node->redSum = r;
    node->greenSum = g;
    node->blueSum = b;
    // Merging three children at 257 leaves gives 257 + 1 - 3 = 255. A node with one child leaves
    // the count unchanged, which is why addImage() loops.
    leaves = leaves + 1 - removed;
}

bool QOctreeQuantizer::addImage(QImage image) {
    if (image.isNull()) return true;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            addColor(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
            while (leaves > maxColors)
                reduce();
        }
    }
    return true;
}

void QOctreeQuantizer::collectLeaves(const QOctreeNode *node, QVector<QRgb> &out, int &next) const {
    // addColor() alone does not reduce, so the tree can hold more than 256 leaves; the table has
    // no room for the rest.
    if (!node || next >= 256) return;
    if (node->leaf) {
        int red = 0, green = 0, blue = 0;
        if (node->pixelCount) {
            red = int(std::min<quint64>(255, node->redSum / node->pixelCount));
            green = int(std::min<quint64>(255, node->greenSum / node->pixelCount));
            blue = int(std::min<quint64>(255, node->blueSum / node->pixelCount));
        }
        out[next++] = qRgb(red, green, blue);
        return;
    }
    for (const QOctreeNode *c : node->children)
        collectLeaves(c, out, next);
}

QVector<QRgb> QOctreeQuantizer::palette() const {
    QVector<QRgb> table(256, 0u);
    int next = 0;
    collectLeaves(root, table, next);
    return table;
}
