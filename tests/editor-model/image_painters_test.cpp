// The image painters: the square brush, Bresenham lines, the flood fill, the
// selection, remapping, the RGBA painter's palette colours, and points and
// masks that do not fit the picture.
#include <QQueue>

#include <memory>
#include <random>
#include <string>

#include "editor/editors/image/qimagepainter.h"
#include "tests/editor-model/image_support.h"

using namespace imagetest;

namespace {

// A painter of the format over a picture and a selection of the picture's
// size (or of `maskSize`).
struct Paint {
    TablePalette palette;
    QImageSelection selection;
    QImage image;
    std::unique_ptr<QImagePainter> painter;

    Paint(const QImage &picture, QSize maskSize = QSize()) : image(picture) {
        selection.reset(maskSize.isValid() ? maskSize : picture.size());
        if (picture.depth() == 8)
            painter.reset(new QIndexPainter(&palette, &selection));
        else
            painter.reset(new QRGBAPainter(&palette, &selection));
        painter->setTarget(&image);
        painter->setBrushSize(1);
    }
    // The pixels set to `value`, as "x,y" in row order.
    std::string where(uint value) const {
        std::string s;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const uint v = image.depth() == 8 ? image.constScanLine(y)[x] : rgbaAt(image, x, y);
                if (v != value) continue;
                if (!s.empty()) s += ' ';
                s += std::to_string(x) + "," + std::to_string(y);
            }
        return s;
    }
};

// The 4-connected region of the seed among the pixels of the seed's value that
// the selection lets through, found cell by cell.
QImage referenceFill(QImage img, const QImageSelection &sel, QPoint seed, uchar colour) {
    const uchar target = img.constScanLine(seed.y())[seed.x()];
    if (target == colour) return img;
    auto takes = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < img.width() && y < img.height() && img.constScanLine(y)[x] == target &&
               (!sel.clip || sel.value(x, y) >= 1);
    };
    QQueue<QPoint> queue;
    if (takes(seed.x(), seed.y())) queue.enqueue(seed);
    while (!queue.isEmpty()) {
        const QPoint p = queue.dequeue();
        if (!takes(p.x(), p.y())) continue;
        img.scanLine(p.y())[p.x()] = colour;
        for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
            if (takes(p.x() + d.x(), p.y() + d.y())) queue.enqueue(p + d);
    }
    return img;
}

} // namespace

TEST(ImagePainter, BrushIsASquareFromItsTopLeftCorner) {
    struct Case {
        QPoint at;
        int size;
        const char *painted;
    };
    const Case cases[] = {
        {QPoint(1, 1), 1, "1,1"},
        {QPoint(1, 1), 3, "1,1 2,1 3,1 1,2 2,2 3,2 1,3 2,3 3,3"},
        // at the bottom-right corner only the pixels inside
        {QPoint(4, 4), 3, "4,4 5,4 4,5 5,5"},
        {QPoint(-2, -2), 3, "0,0"},
        {QPoint(6, 0), 3, ""},
    };
    for (int format : {0, 1}) {
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.painted) + (format ? " rgba" : " indexed"));
            Paint p(format ? filledRGBA(6, 6, 0) : filledIndexed(6, 6, 0));
            p.painter->setBrushSize(k.size);
            p.painter->setColor(9);
            p.painter->plotBrush(k.at);
            EXPECT_EQ(p.where(format ? p.palette.color(9) : 9u), k.painted);
        }
    }
}

TEST(ImagePainter, LinesPlotTheBrushAtEveryBresenhamStep) {
    struct Case {
        QPoint from, to;
        const char *painted;
    };
    const Case cases[] = {
        {QPoint(0, 0), QPoint(5, 2), "0,0 1,0 2,1 3,1 4,2 5,2"},
        {QPoint(5, 2), QPoint(0, 0), "0,0 1,0 2,1 3,1 4,2 5,2"},
        {QPoint(1, 0), QPoint(2, 4), "1,0 1,1 2,2 2,3 2,4"},
        {QPoint(3, 3), QPoint(3, 3), "3,3"},
        {QPoint(0, 5), QPoint(3, 5), "0,5 1,5 2,5 3,5"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.painted);
        Paint p(filledIndexed(6, 6, 0));
        p.painter->setColor(4);
        p.painter->drawLine(k.from, k.to);
        EXPECT_EQ(p.where(4), k.painted);
    }
    // a wider brush along a line
    Paint p(filledIndexed(4, 3, 0));
    p.painter->setColor(4);
    p.painter->setBrushSize(2);
    p.painter->drawLine(QPoint(0, 0), QPoint(2, 0));
    EXPECT_EQ(rowsOf(p.image), "4 4 4 4/4 4 4 4/0 0 0 0");
}

TEST(ImagePainter, FillTakesTheFourConnectedRegionOfTheSeed) {
    Paint p(indexed({
        {1, 1, 2, 1},
        {1, 2, 1, 1},
        {1, 1, 2, 2},
        {2, 1, 1, 1},
    }));
    p.painter->setColor(7);
    p.painter->floodFill(QPoint(0, 0));
    // the 1s at the top right touch the others only diagonally
    EXPECT_EQ(rowsOf(p.image), "7 7 2 1/7 2 1 1/7 7 2 2/2 7 7 7");
    // filling with the seed's own colour changes nothing
    const QImage before = p.image;
    p.painter->setColor(2);
    p.painter->floodFill(QPoint(2, 0));
    EXPECT_EQ(rowsOf(p.image), rowsOf(before));
}

TEST(ImagePainter, FillStopsAtTheSelectionOnlyWhileItClips) {
    for (bool clip : {true, false}) {
        SCOPED_TRACE(clip);
        Paint p(filledIndexed(5, 2, 1));
        p.selection.setRect(QRect(0, 0, 2, 2));
        p.selection.setClip(clip);
        p.painter->setColor(3);
        p.painter->floodFill(QPoint(0, 0));
        EXPECT_EQ(rowsOf(p.image), clip ? "3 3 1 1 1/3 3 1 1 1" : "3 3 3 3 3/3 3 3 3 3");
        // a seed outside the selection while it clips changes nothing
        p.painter->setColor(5);
        p.painter->floodFill(QPoint(4, 1));
        EXPECT_EQ(p.where(5), clip ? "" : "0,0 1,0 2,0 3,0 4,0 0,1 1,1 2,1 3,1 4,1");
    }
}

// Random pictures of each shape, indexed and true colour (the indexes through
// the palette's colours), half of them under a clipping selection: small ones
// of many colours, and wide ones of long runs, whose rows the scans read many
// pixels at a time.
TEST(ImagePainter, FillMatchesTheCellByCellRegionOnRandomPictures) {
    struct Shape {
        int maxWidth, maxHeight, colours, maxRun, rounds;
        bool trueColour;
    } const shapes[] = {
        {40, 40, 4, 1, 60, false},
        {40, 40, 4, 4, 30, true},
        {300, 24, 2, 80, 30, false},
        {300, 24, 2, 80, 30, true},
    };
    std::mt19937 rng(54);
    for (const Shape &shape : shapes)
        for (int round = 0; round < shape.rounds; ++round) {
            SCOPED_TRACE(std::to_string(shape.maxWidth) +
                         (shape.trueColour ? " true colour, round " : ", round") + std::to_string(round));
            const int w = 1 + int(rng() % shape.maxWidth), h = 1 + int(rng() % shape.maxHeight);
            QImage img(w, h, QImage::Format_Indexed8);
            img.setColorCount(0);
            const int colours = 2 + int(rng() % (shape.colours - 1));
            // runs of a colour of up to maxRun pixels
            for (int y = 0; y < h; ++y)
                for (int x = 0, left = 0, colour = 0; x < w; ++x, --left) {
                    if (left <= 0) {
                        colour = int(rng() % colours);
                        left = 1 + int(rng() % shape.maxRun);
                    }
                    img.scanLine(y)[x] = uchar(colour);
                }
            QImage mask;
            if (round % 2) {
                mask = QImage(w, h, QImage::Format_Indexed8);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        mask.scanLine(y)[x] = uchar(rng() % 5 != 0);
            }
            const QPoint seed(int(rng() % w), int(rng() % h));
            TablePalette colourOf;
            auto inColour = [&colourOf](const QImage &indexes) {
                QImage rgba(indexes.size(), QImage::Format_ARGB32);
                for (int y = 0; y < indexes.height(); ++y)
                    for (int x = 0; x < indexes.width(); ++x)
                        reinterpret_cast<QRgb *>(rgba.scanLine(y))[x] =
                            colourOf.color(indexes.constScanLine(y)[x]);
                return rgba;
            };
            Paint p(shape.trueColour ? inColour(img) : img);
            if (!mask.isNull()) {
                ASSERT_TRUE(p.selection.setMask(mask));
            }
            const QImage expected = referenceFill(img, p.selection, seed, 9);
            p.painter->setColor(9);
            p.painter->floodFill(seed);
            // compared pixel by pixel: QImage's == sees no difference between two 8-bit pictures
            // without a colour table
            EXPECT_EQ(rowsOf(p.image), rowsOf(shape.trueColour ? inColour(expected) : expected));
        }
}

TEST(ImagePainter, FillPaintsItsColourEvenWhileARemapTableIsSet) {
    // pixels the table does not map would keep the seed's value and be taken
    // again and again: the fill paints the painter's colour
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        Paint p(format ? filledRGBA(3, 2, 0xFF000000) : filledIndexed(3, 2, 5));
        p.painter->setColor(1);
        p.painter->addRemap(3, 7);
        p.painter->floodFill(QPoint(1, 1));
        EXPECT_EQ(p.where(format ? p.palette.color(1) : 1u), "0,0 1,0 2,0 0,1 1,1 2,1");
    }
}

TEST(ImagePainter, RGBAFillComparesAlphaToo) {
    QImage img = filledRGBA(3, 1, 0xFF112233);
    img.setPixel(1, 0, 0x80112233);
    Paint p(img);
    p.painter->setColor(5);
    p.painter->floodFill(QPoint(0, 0));
    EXPECT_EQ(rgbaAt(p.image, 0, 0), p.palette.color(5));
    EXPECT_EQ(rgbaAt(p.image, 1, 0), 0x80112233u);
    EXPECT_EQ(rgbaAt(p.image, 2, 0), 0xFF112233u);
}

TEST(ImagePainter, RemappingChangesOnlyTheMappedIndices) {
    Paint p(indexed({{3, 4, 5, 3}}));
    p.painter->addRemap(3, 7);
    p.painter->setBrushSize(4);
    p.painter->plotBrush(QPoint(0, 0));
    EXPECT_EQ(rowsOf(p.image), "7 4 5 7");
    p.painter->addRemap(3, 8); // replaces the pair
    p.painter->addRemap(4, 1);
    p.painter->plotBrush(QPoint(0, 0));
    EXPECT_EQ(rowsOf(p.image), "7 1 5 7");
    p.painter->clearRemap();
    p.painter->setColor(2);
    p.painter->plotBrush(QPoint(0, 0));
    EXPECT_EQ(rowsOf(p.image), "2 2 2 2");

    // RGBA: the pixel's nearest index is mapped, the written value is the
    // destination's colour
    QImage rgba(3, 1, QImage::Format_ARGB32);
    Paint r(rgba);
    r.image.setPixel(0, 0, r.palette.color(3));
    r.image.setPixel(1, 0, qRgba(4, 250, 17, 255)); // nearest 4
    r.image.setPixel(2, 0, r.palette.color(5));
    r.painter->addRemap(3, 7);
    r.painter->addRemap(4, 8);
    r.painter->setBrushSize(3);
    r.painter->plotBrush(QPoint(0, 0));
    EXPECT_EQ(rgbaAt(r.image, 0, 0), r.palette.color(7));
    EXPECT_EQ(rgbaAt(r.image, 1, 0), r.palette.color(8));
    EXPECT_EQ(rgbaAt(r.image, 2, 0), r.palette.color(5));
}

TEST(ImagePainter, ColoursAndIndicesOfTheTwoFormats) {
    Paint ix(indexed({{6, 7}}));
    ix.painter->setColor(12);
    EXPECT_EQ(ix.painter->color(), 12u);
    EXPECT_EQ(ix.painter->indexAt(QPoint(1, 0)), 7);
    EXPECT_EQ(ix.painter->pixel(0, 0), 6u);

    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(21, 233, 83, 255)); // nearest 21 (21, 234, 84)
    img.setPixel(1, 0, 0x00000000);
    Paint rgba(img);
    rgba.painter->setColor(12);
    EXPECT_EQ(rgba.painter->color(), rgba.palette.color(12));
    EXPECT_EQ(rgba.painter->indexAt(QPoint(0, 0)), 21);
    EXPECT_EQ(rgba.painter->pixel(0, 0), qRgba(21, 233, 83, 255));
}

TEST(ImagePainter, PointsOutsideThePictureAreNeitherReadNorWritten) {
    // Seeds and picks around a 4 x 4 picture: the rows past either end lie
    // outside its pixel data.
    const QPoint outside[] = {QPoint(1, 4), QPoint(1, -1),      QPoint(-1, 2),
                              QPoint(4, 1), QPoint(-100, -100), QPoint(70000, 3)};
    for (int format : {0, 1}) {
        for (QPoint at : outside) {
            SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()) +
                         (format ? " rgba" : " indexed"));
            QImage img = format ? filledRGBA(4, 4, 0xFF000000) : filledIndexed(4, 4, 1);
            // the byte before row 2 is the last of row 1
            if (format == 0) img.scanLine(1)[3] = 6;
            Paint p(img);
            p.painter->setColor(5);
            EXPECT_FALSE(p.painter->contains(at));
            p.painter->floodFill(at);
            EXPECT_EQ(rowsOf(p.image), rowsOf(img));
            EXPECT_EQ(p.painter->indexAt(at), 0);
        }
    }
    // no target at all
    TablePalette palette;
    QImageSelection sel;
    sel.reset(QSize(4, 4));
    QIndexPainter none(&palette, &sel);
    none.floodFill(QPoint(0, 0));
    none.plotBrush(QPoint(0, 0));
    EXPECT_EQ(none.indexAt(QPoint(0, 0)), 0);
}

TEST(ImagePainter, MaskOfAnotherSizeBoundsNothingOutsideThePicture) {
    // a mask larger than the picture: nothing is written past the picture
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        Paint big(format ? filledRGBA(4, 3, 0xFF000000) : filledIndexed(4, 3, 1), QSize(8, 8));
        const uint colour = format ? big.palette.color(5) : 5u;
        big.painter->setColor(5);
        big.painter->setBrushSize(4);
        big.painter->plotBrush(QPoint(2, 1));
        EXPECT_EQ(big.where(colour), "2,1 3,1 2,2 3,2");
        big.painter->drawLine(QPoint(0, 2), QPoint(6, 6));
        big.painter->setColor(6);
        big.painter->floodFill(QPoint(0, 0));
        EXPECT_EQ(big.image.size(), QSize(4, 3));
    }
    // a mask smaller than the picture: pixels past the mask are not painted
    Paint small(filledIndexed(4, 3, 1), QSize(2, 2));
    small.painter->setColor(5);
    small.painter->setBrushSize(4);
    small.painter->plotBrush(QPoint(0, 0));
    EXPECT_EQ(rowsOf(small.image), "5 5 1 1/5 5 1 1/1 1 1 1");
    small.painter->setColor(6);
    small.painter->floodFill(QPoint(0, 0));
    EXPECT_EQ(rowsOf(small.image), "6 6 1 1/6 6 1 1/1 1 1 1");
}
