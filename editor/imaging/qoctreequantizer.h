// Octree colour quantizer: reduces the colours of one or more images to a
// palette of at most a given number of colours.
#ifndef PM3_IMAGING_QOCTREEQUANTIZER_H
#define PM3_IMAGING_QOCTREEQUANTIZER_H

#include <QImage>
#include <QRgb>
#include <QVector>

struct QOctreeNode {
    bool leaf = false;
    // 64 bits: a big picture (or many added into one palette) holds more than
    // 2^32 / 255 pixels of one colour
    quint64 pixelCount = 0;
    quint64 redSum = 0, greenSum = 0, blueSum = 0;
    QOctreeNode *nextReducible = nullptr;
    QOctreeNode *children[8] = {};
};

class QOctreeQuantizer {
  public:
    // maxColors 1..256, depth 1..8 (values outside are brought into range).
    QOctreeQuantizer(int maxColors, int depth);
    ~QOctreeQuantizer();
    QOctreeQuantizer(const QOctreeQuantizer &) = delete;
    QOctreeQuantizer &operator=(const QOctreeQuantizer &) = delete;

    // Adds every pixel of the image (as RGB32, alpha not looked at). Always true.
    bool addImage(QImage image);
    // A colour table of 256 entries: one opaque colour per leaf from entry 0 on,
    // the entries after the last leaf 0.
    QVector<QRgb> palette() const;

    void addColor(int red, int green, int blue);
    void reduce();
    quint32 leafCount() const { return leaves; }

  private:
    void collectLeaves(const QOctreeNode *node, QVector<QRgb> &out, int &next) const;
    static void freeNode(QOctreeNode *node);

    QOctreeNode *root = nullptr;
    quint32 leaves = 0;
    QOctreeNode *reducible[8] = {};
    quint32 maxColors;
    quint32 depth;
};

#endif
