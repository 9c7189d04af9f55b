// The painters through which every pixel change of the image tools goes. A
// painter writes one picture (its target) in the canvas format, knows the
// drawing colour as a palette index turned into the picture's pixel value,
// plots the square brush, draws lines and flood fills, keeps to the selection
// and can remap colours instead of painting one colour. QIndexPainter writes
// 8-bit pictures, QRGBAPainter ARGB32 ones.
//
// A point may be painted when it lies inside the target picture and inside
// the selection mask and, while the selection clips, its mask value is at
// least 1. Points outside the target are never read or written.
#ifndef PM3_EDITORS_IMAGE_QIMAGEPAINTER_H
#define PM3_EDITORS_IMAGE_QIMAGEPAINTER_H

#include <QImage>
#include <QMap>
#include <QPoint>

class QImagePalette;
class QImageSelection;

class QImagePainter {
  public:
    QImagePainter(QImagePalette *palette, QImageSelection *selection);
    virtual ~QImagePainter();
    QImagePainter(const QImagePainter &) = delete;
    QImagePainter &operator=(const QImagePainter &) = delete;

    virtual void setColor(uchar index) = 0;
    // The palette index of the pixel; 0 for a point outside the target (see
    // contains()).
    virtual uchar indexAt(QPoint point) = 0;
    // A square of the brush size whose top-left corner is the point.
    virtual void plotBrush(QPoint point);
    // The brush at every step of a Bresenham line.
    virtual void drawLine(QPoint from, QPoint to);
    // A 4-connected fill of the seed's colour with the painter's colour; a
    // seed outside the target changes nothing.
    virtual void floodFill(QPoint seed);
    // While remapping: whether the pixel's index is one the table maps.
    virtual bool accepts(int x, int y) = 0;
    // The raw pixel value (an index or a QRgb); the point must be inside the
    // target.
    virtual uint pixel(int x, int y) = 0;
    // Writes the colour, or while remapping the pixel's mapped value.
    virtual void setPixel(int x, int y) = 0;

    void setTarget(QImage *image) { target = image; }
    QImage *targetImage() const { return target; }
    void setBrushSize(int size) { brushSize = size; }
    int brush() const { return brushSize; }
    uint color() const { return colorValue; }
    void addRemap(uchar from, uchar to) { remapTable.insert(from, to); }
    void clearRemap() { remapTable.clear(); }
    const QMap<uchar, uchar> &remap() const { return remapTable; }

    // Whether the point lies in the target picture.
    bool contains(QPoint point) const;
    // The inside test: in the target, in the selection mask and, while the
    // selection clips, selected.
    bool inside(int x, int y) const;

  protected:
    QMap<uchar, uchar> remapTable;
    QImagePalette *palette;
    QImage *target = nullptr;
    uint colorValue = 0;
    QImageSelection *selection;
    int brushSize = 1;
};

class QIndexPainter : public QImagePainter {
  public:
    using QImagePainter::QImagePainter;
    void setColor(uchar index) override;
    uchar indexAt(QPoint point) override;
    bool accepts(int x, int y) override;
    uint pixel(int x, int y) override;
    void setPixel(int x, int y) override;
};

class QRGBAPainter : public QImagePainter {
  public:
    using QImagePainter::QImagePainter;
    void setColor(uchar index) override;
    uchar indexAt(QPoint point) override;
    bool accepts(int x, int y) override;
    uint pixel(int x, int y) override;
    void setPixel(int x, int y) override;
};

#endif
