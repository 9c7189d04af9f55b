// Image utilities: content and crop rectangles, rotation, the resize modes,
// conversion to indexed, and the figure finder.
#include "sprites_support.h"

#include "editor/model/qimageutils.h"

using namespace spr;

namespace {

QImage blankIndexed(int w, int h) {
    QImage img(w, h, QImage::Format_Indexed8);
    img.fill(0);
    return img;
}

TEST(ImageUtils, ContentAndCropRectangles) {
    QImage empty = blankIndexed(5, 4);
    QRect r = imageContentRect(empty);
    EXPECT_EQ(QList<int>({r.left(), r.top(), r.right(), r.bottom()}), QList<int>({100000, 100000, 0, 0}));
    QPoint offset(-1, -1);
    EXPECT_FALSE(imageCropRect(empty, offset));
    EXPECT_EQ(imageContentRect(QImage()), QRect(QPoint(0, 0), QPoint(-1, -1)));
    EXPECT_EQ(imageContentRect(QImage(2, 2, QImage::Format_RGB16)), QRect(QPoint(0, 0), QPoint(-1, -1)));

    QImage full = blankIndexed(3, 3);
    full.scanLine(0)[0] = 1, full.scanLine(2)[2] = 1;
    const QImage copy = full;
    EXPECT_FALSE(imageCropRect(full, offset)); // touches all four borders
    EXPECT_EQ(full, copy);

    QImage colour(6, 5, QImage::Format_ARGB32);
    colour.fill(qRgba(10, 20, 30, 255));
    colour.setPixel(2, 1, qRgba(10, 20, 30, 254)); // differs in alpha only
    colour.setPixel(4, 3, qRgba(11, 20, 30, 255));
    EXPECT_EQ(imageContentRect(colour), QRect(QPoint(2, 1), QPoint(4, 3)));
    ASSERT_TRUE(imageCropRect(colour, offset));
    EXPECT_EQ(offset, QPoint(2, 1));
    EXPECT_EQ(colour.size(), QSize(3, 3));
}

TEST(ImageUtils, RotateByZeroKeepsTheImage) {
    for (QImage img : {indexedImage(7, 4, 2), colourImage(5, 6, 1, QImage::Format_ARGB32)}) {
        QImage r = rotateImage(img, 0.0f, 0);
        EXPECT_EQ(r.size(), img.size());
        EXPECT_TRUE(samePixels(r, img));
    }
    QImage quarter = rotateImage(indexedImage(7, 4, 2), 1.5707963f, 3);
    EXPECT_FALSE(quarter.isNull());
}

TEST(ImageUtils, ResizeModesAndRefusedSizes) {
    QRGBPal pal = rampPal();
    QImage img = indexedImage(6, 4, 1);
    for (int mode = 0; mode < 6; ++mode) {
        SCOPED_TRACE(mode);
        QImage r = resizeImage(img, QSize(15, 10), &pal, mode);
        EXPECT_EQ(r.size(), QSize(15, 10));
        EXPECT_EQ(r.format(), QImage::Format_Indexed8);
        // a target of no size is refused instead of dividing by zero
        EXPECT_TRUE(resizeImage(img, QSize(0, 10), &pal, mode).isNull());
        EXPECT_TRUE(resizeImage(img, QSize(10, 0), &pal, mode).isNull());
    }
    EXPECT_TRUE(resizeImage(img, QSize(12, 8), &pal, 6).isNull());
    EXPECT_TRUE(resizeNearest(img, QSize(0, 0)).isNull());
    EXPECT_TRUE(resizeBilinear(img, QSize(-3, 2), &pal).isNull());
    // nearest to the same size copies
    EXPECT_TRUE(samePixels(resizeNearest(img, img.size()), img));
}

TEST(ImageUtils, EpxExactSizeAndHqPath) {
    QImage img = colourImage(5, 4, 3, QImage::Format_ARGB32);
    QImage twice = resizeEPX(img, QSize(10, 8), nullptr, false);
    EXPECT_TRUE(samePixels(twice, scale2xRGBA(img)));
    QImage hq = resizeHQ(img, QSize(12, 10), nullptr, false); // 2.5 times: hq3x, then down to the target
    EXPECT_EQ(hq.size(), QSize(12, 10));
    // Scale2x: a lone pixel stays a 2x2 block; a diagonal edge gets its corner
    QImage d = blankIndexed(3, 3);
    d.scanLine(0)[0] = 1, d.scanLine(0)[1] = 1, d.scanLine(1)[0] = 1;
    QImage s2 = scale2xIndexed(d);
    EXPECT_EQ(s2.constScanLine(2)[2], 1); // top-left of the centre pixel: L == A
    EXPECT_EQ(s2.constScanLine(3)[3], 0);
    QImage s3 = scale3xIndexed(d);
    EXPECT_EQ(s3.constScanLine(3)[3], 1);
    EXPECT_EQ(s3.constScanLine(4)[4], 0);
}

TEST(ImageUtils, ConvertToIndexedUsesThePalette) {
    QRGBPal pal = rampPal();
    QImage colour(3, 1, QImage::Format_RGB32);
    colour.setPixel(0, 0, pal[20].toQRgb() | 0xFF000000u);
    colour.setPixel(1, 0, pal[77].toQRgb() | 0xFF000000u);
    colour.setPixel(2, 0, pal[200].toQRgb() | 0xFF000000u);
    QImage idx = convertToIndexed(colour, &pal);
    ASSERT_EQ(idx.format(), QImage::Format_Indexed8);
    EXPECT_EQ(idx.constScanLine(0)[0], 20);
    EXPECT_EQ(idx.constScanLine(0)[1], 77);
    EXPECT_EQ(idx.constScanLine(0)[2], 200);
}

// Colour 0 is the one the game leaves transparent: an opaque pixel nearest to
// it goes to the nearest of the other colours, unless it is colour 0's own
// colour (a background drawn in it); pixels the picture leaves see-through
// are matched as before.
TEST(ImageUtils, ConvertToIndexedKeepsOpaquePixelsOffTheTransparentColour) {
    QRGBPal pal;
    for (int i = 0; i < 256; ++i)
        pal[i] = QRGBAColor(0xE0, 0xE0, 0xE0); // light grey everywhere but:
    pal[0] = QRGBAColor(0, 0, 0);
    pal[1] = QRGBAColor(0x30, 0x60, 0xC0);
    pal[2] = QRGBAColor(0x60, 0x30, 0x10);
    pal[5] = QRGBAColor(0x60, 0x30, 0x10); // the same as 2: the lower index wins
    pal[9] = QRGBAColor(0x40, 0x40, 0x40);
    const struct {
        const char *what;
        QRgb pixel;
        int index;
    } cases[] = {
        {"colour 0's own colour", qRgb(0, 0, 0), 0},
        {"near black, nearest 0: the dark grey", qRgb(0x10, 0x10, 0x10), 9},
        {"dark brown, nearest 0: the brown", qRgb(0x28, 0x10, 0x04), 2},
        {"nearest another colour: unchanged", qRgb(0x32, 0x62, 0xC0), 1},
        {"exactly another colour", qRgb(0xE0, 0xE0, 0xE0), 3},
        {"see-through black", qRgba(0, 0, 0, 0), 0},
    };
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        QImage picture(int(sizeof cases / sizeof cases[0]), 1, format);
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, 0,
                             format == QImage::Format_RGB32 ? cases[x].pixel | 0xFF000000u : cases[x].pixel);
        const QImage indexed = convertToIndexed(picture, &pal);
        ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
        for (int x = 0; x < picture.width(); ++x) {
            SCOPED_TRACE(std::string(cases[x].what) +
                         (format == QImage::Format_RGB32 ? " (RGB)" : " (ARGB)"));
            EXPECT_EQ(indexed.pixelIndex(x, 0), cases[x].index);
        }
    }
    // a palette black all through still keeps the figure: it takes the first
    // opaque black, not the transparent one
    QRGBPal black;
    for (int i = 0; i < 256; ++i)
        black[i] = QRGBAColor(0, 0, 0);
    QImage brown(2, 1, QImage::Format_RGB32);
    brown.fill(qRgb(0x60, 0x30, 0x10));
    const QImage onBlack = convertToIndexed(brown, &black);
    EXPECT_EQ(onBlack.pixelIndex(0, 0), 1);
    EXPECT_EQ(onBlack.pixelIndex(1, 0), 1);
}

TEST(ImageUtils, FigureFinder) {
    QImage sheet = blankIndexed(20, 10);
    auto rect = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                sheet.scanLine(y)[x] = 3;
    };
    rect(12, 1, 14, 3);        // right figure, first pixel in row 1
    rect(2, 2, 4, 6);          // left figure, first pixel in row 2
    sheet.scanLine(8)[18] = 5; // a single pixel: not listed
    rect(5, 7, 6, 8);          // touches the left figure only at its corner (4,6)-(5,7): one figure
    const QList<QRect> found = findSpriteRects(sheet);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0], QRect(QPoint(12, 1), QPoint(14, 3)));
    EXPECT_EQ(found[1], QRect(QPoint(2, 2), QPoint(6, 8)));
    EXPECT_TRUE(findSpriteRects(colourImage(4, 4, 1, QImage::Format_RGB32)).isEmpty());
}

} // namespace
