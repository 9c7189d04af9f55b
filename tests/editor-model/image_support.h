// Helpers of the image canvas and painter tests: a palette over a plain table
// (the editor's palette answers from its palette grid), small pictures made
// from rows of indices, and a layer that counts its deletions.
#ifndef PM3_TESTS_EDITOR_MODEL_IMAGE_SUPPORT_H
#define PM3_TESTS_EDITOR_MODEL_IMAGE_SUPPORT_H

#include <gtest/gtest.h>

#include <QImage>
#include <QVector>

#include <initializer_list>
#include <string>
#include <vector>

#include "editor/editors/image/qimagecanvas.h"
#include "editor/editors/image/qimagepalette.h"
#include "editor/model/qrgbpalette.h"

namespace imagetest {

// A palette over its own table: nearest colours as the editor's palette finds
// them (QRGBPalette::nearestColor).
class TablePalette : public QImagePalette {
  public:
    TablePalette() {
        for (int i = 0; i < 256; ++i)
            table[i] = QRGBAColor(quint8(i), quint8(255 - i), quint8((i * 4) & 255), i == 0 ? 0 : 255);
    }
    uchar background() const override { return bg; }
    uchar foreground() const override { return fg; }
    QRgb color(uchar index) const override { return table[index].toQRgb(); }
    uchar indexOf(const QColor &c) const override {
        return QRGBPalette(const_cast<QRGBPal *>(&table)).nearestColor(QRGBAColor(c));
    }
    void setForeground(uchar index) override { fg = index; }
    void setBackground(uchar index) override { bg = index; }
    const QRGBAColor *colorTable() const override { return table.colors; }
    void colors(QRGBAColor *out) const override {
        for (int i = 0; i < 256; ++i)
            out[i] = table[i];
    }

    QRGBPal table;
    uchar bg = 0, fg = 255;
};

// An 8-bit picture (no colour table) from rows of indices.
inline QImage indexed(std::initializer_list<std::initializer_list<int>> rows) {
    const int h = int(rows.size()), w = int(rows.begin()->size());
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorCount(0);
    int y = 0;
    for (const auto &row : rows) {
        int x = 0;
        for (int v : row)
            img.scanLine(y)[x++] = uchar(v);
        ++y;
    }
    return img;
}

inline QImage filledIndexed(int w, int h, int value) {
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorCount(0);
    img.fill(uint(value));
    return img;
}

inline QImage filledRGBA(int w, int h, QRgb value) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(value);
    return img;
}

// The rows of an 8-bit picture as text, "1 2 3/4 5 6", for readable failures.
inline std::string rowsOf(const QImage &img) {
    std::string s;
    for (int y = 0; y < img.height(); ++y) {
        if (y) s += '/';
        for (int x = 0; x < img.width(); ++x) {
            if (x) s += ' ';
            s += std::to_string(img.depth() == 8 ? img.constScanLine(y)[x]
                                                 : reinterpret_cast<const QRgb *>(img.constScanLine(y))[x]);
        }
    }
    return s;
}

inline QRgb rgbaAt(const QImage &img, int x, int y) {
    return reinterpret_cast<const QRgb *>(img.constScanLine(y))[x];
}

// A raster layer that counts how often layers of its kind were deleted.
class CountingLayer : public QRasterLayer {
  public:
    using QRasterLayer::QRasterLayer;
    ~CountingLayer() override { ++deleted(); }
    static int &deleted() {
        static int n = 0;
        return n;
    }
};

} // namespace imagetest

#endif
