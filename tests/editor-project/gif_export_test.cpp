// The animation GIF export: canvas, positions, delays, colour tables and loop
// extensions read from the file's blocks, and the pictures decoded by Qt's GIF
// reader and by ffmpeg (the Debian package, installed by scripts/install-deps).
#include <QImageReader>
#include <QProcess>

#include "editor/project/qanimationgif.h"
#include "tests/editor-project/project_support.h"

using namespace fixture;

namespace {

// What parseGif finds for one image: the fields of the graphic control extension before it, its
// place on the canvas and its own colour table. A delay, disposal or transparentIndex of -1 means
// that no such extension preceded the image, so a test can tell a missing extension from one that
// holds 0.
struct GifFrame {
    bool loopBefore = false;
    int delay = -1;
    int disposal = -1;
    bool transparent = false;
    int transparentIndex = -1;
    int left = 0, top = 0, width = 0, height = 0;
    QList<QRgb> localTable;
};

// The outcome of parseGif. valid turns true only when the trailer is the last byte; otherwise
// error gives the reason, and the fields may hold just what was read up to that point. An empty
// globalTable means the header announced none.
struct GifFile {
    bool valid = false;
    int width = 0, height = 0;
    QList<QRgb> globalTable;
    QList<GifFrame> frames;
    QString error;
};

// Reads the block structure of a GIF89a file (the image data is skipped).
GifFile parseGif(const QByteArray &b) {
    GifFile g;
    int p = 0;
    // A read past the end gives -1 instead of failing, so a file cut short runs into one of the
    // error returns below.
    auto u8 = [&](int at) { return at < b.size() ? int(uchar(b.at(at))) : -1; };
    // GIF stores 16-bit values low byte first: the bytes 2C 01 give 0x012C, 300.
    auto u16 = [&](int at) { return u8(at) | (u8(at + 1) << 8); };
    auto table = [&](int at, int size) {
        QList<QRgb> t;
        for (int i = 0; i < size; ++i)
            t << qRgb(u8(at + 3 * i), u8(at + 3 * i + 1), u8(at + 3 * i + 2));
        return t;
    };
    // Takes the position of a length byte and returns the one after the zero byte that ends the
    // chain: for the bytes 3 a b c 0 it steps by 4, then by 1. In a chain without an end the
    // result lies beyond the file, which stops the main loop.
    auto skipSubBlocks = [&](int at) {
        while (at < b.size() && u8(at) != 0)
            at += u8(at) + 1;
        return at + 1;
    };
    if (b.left(6) != "GIF89a") {
        g.error = "signature";
        return g;
    }
    g.width = u16(6);
    g.height = u16(8);
    const int flags = u8(10);
    // The signature takes 6 bytes and the screen descriptor 7, so a global table or the first
    // block starts at 13.
    p = 13;
    if (flags & 0x80) {
        // The low three bits hold the size as a power of two: 7 gives 2 << 7 = 256 entries, 768
        // bytes in the file.
        const int size = 2 << (flags & 7);
        g.globalTable = table(p, size);
        p += 3 * size;
    }
    // Extensions come before the image they apply to, so their values gather here until an image
    // descriptor takes them.
    GifFrame pending;
    while (p < b.size()) {
        const int block = u8(p);
        if (block == 0x3B) {
            // The trailer must also be the last byte, so leftover data after it makes the file
            // invalid.
            g.valid = p == b.size() - 1;
            if (!g.valid) g.error = "bytes after the trailer";
            return g;
        }
        if (block == 0x21) {
            const int label = u8(p + 1);
            // The 11 characters of the application name follow the block type, the label and a
            // length byte, hence p + 3.
            if (label == 0xFF && b.mid(p + 3, 11) == "NETSCAPE2.0") pending.loopBefore = true;
            if (label == 0xF9) {
                // The flags byte holds the disposal method in bits 2 to 4 and the transparency
                // flag in bit 0: 0x09 gives disposal 2 and transparent.
                pending.disposal = (u8(p + 3) >> 2) & 7;
                pending.transparent = u8(p + 3) & 1;
                pending.delay = u16(p + 4);
                pending.transparentIndex = u8(p + 6);
            }
            // p + 2 is the first length byte, so extensions with other labels are stepped over in
            // the same way.
            p = skipSubBlocks(p + 2);
        } else if (block == 0x2C) {
            GifFrame f = pending;
            // Without this reset a loop extension or a delay would also count for the following
            // images.
            pending = GifFrame();
            f.left = u16(p + 1);
            f.top = u16(p + 3);
            f.width = u16(p + 5);
            f.height = u16(p + 7);
            const int imageFlags = u8(p + 9);
            p += 10;
            if (imageFlags & 0x80) {
                const int size = 2 << (imageFlags & 7);
                f.localTable = table(p, size);
                p += 3 * size;
            }
            // One byte, the minimum code size of the LZW data, stands before the sub-blocks of the
            // image.
            p = skipSubBlocks(p + 1);
            g.frames << f;
        } else {
            g.error = QStringLiteral("unknown block %1 at %2").arg(block).arg(p);
            return g;
        }
    }
    g.error = "no trailer";
    return g;
}

// The frames as Qt's GIF reader gives them (whole canvas, ARGB32).
QList<QImage> qtFrames(const QString &path) {
    QImageReader reader(path, "gif");
    QList<QImage> out;
    // The limit of 100 ends the loop even if the reader keeps saying that it can read. A null
    // picture ends it too, so a decoding failure shows up as a frame count that is too small.
    for (int i = 0; i < 100 && reader.canRead(); ++i) {
        const QImage img = reader.read();
        if (img.isNull()) break;
        out << img.convertToFormat(QImage::Format_ARGB32);
    }
    return out;
}

// The frames as ffmpeg decodes them (whole canvas, RGBA), one per GIF frame.
QList<QImage> ffmpegFrames(const QString &path, int width, int height, QString &why) {
    QProcess ffmpeg;
    // With passthrough ffmpeg neither repeats nor drops frames to reach a constant rate, so the
    // output can be compared frame by frame. Only errors go to its error output, which ends up in
    // why.
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-vsync", "passthrough", "-f", "rawvideo",
                            "-pix_fmt", "rgba", "-"});
    QList<QImage> out;
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        why = "ffmpeg did not run (the Debian package ffmpeg, installed by scripts/install-deps): " +
              QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return out;
    }
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    // Raw video has no headers, so the frames can only be told apart by size: 25 x 30 pixels take
    // 3000 bytes, and two such frames 6000. The zero check comes first because the remainder below
    // divides by this number.
    const int frameBytes = width * height * 4;
    if (frameBytes == 0 || raw.size() % frameBytes != 0) {
        why = QStringLiteral("ffmpeg gave %1 bytes for frames of %2 x %3")
                  .arg(raw.size())
                  .arg(width)
                  .arg(height);
        return out;
    }
    for (int at = 0; at < raw.size(); at += frameBytes) {
        QImage img(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // ffmpeg writes the bytes as R, G, B, A, while ARGB32 is a 32-bit value, so each
                // pixel is put together by channel instead of copying whole rows.
                const uchar *px = reinterpret_cast<const uchar *>(raw.constData()) + at + (y * width + x) * 4;
                img.setPixel(x, y, qRgba(px[0], px[1], px[2], px[3]));
            }
        out << img;
    }
    return out;
}

// A project with palettes and sprites made by code and an animation text.
struct GifProject {
    QProject project{0, false};
    QTemporaryDir dir;

    QSpritePalette *addPalette(int salt) {
        // Entry 0 gets alpha 0 in the project's palette. The last argument below grows with the
        // palette count, so palettes added in turn get different numbers.
        QRGBPal p = palette(salt);
        p[0].alpha = 0;
        return project.sprites()->addRGBPalette(&p, false, 1, quint32(project.sprites()->paletteCount() + 1));
    }
    QSprite *addSprite(quint32 group, quint32 number, QPoint axis, QSpritePalette *pal, const QImage &img) {
        return fixture::addSprite(*project.sprites(), group, number, axis, pal, img);
    }
    void setAnimations(const QString &text) { project.animationText()->document()->setPlainText(text); }
    // Returns the path of the written file, or an empty string when saveAnimationGif reports
    // failure. The counter gives each export a name of its own, so a test can export several times
    // into one folder.
    QString exportGif(int position = 0) {
        const QString path = dir.filePath(QStringLiteral("anim%1.gif").arg(counter++));
        if (!saveAnimationGif(path, &project, position)) return QString();
        return path;
    }
    int counter = 0;
};

// What a frame shows: the sprite's picture (flipped), colour 0 transparent,
// at its place on an otherwise transparent canvas.
QImage expectedFrame(const QImage &indexed, const QVector<QRgb> &table, int flip, QPoint at, QSize canvas) {
    // Bit 2 of flip mirrors left to right and bit 1 top to bottom, the same bits that mirrorPoint
    // is tested with below.
    QImage img = flip ? indexed.mirrored(flip & 2, flip & 1) : indexed;
    QImage out(canvas, QImage::Format_ARGB32);
    out.fill(0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Reads one byte a pixel, so the picture must be an 8-bit indexed one.
            const int index = img.constScanLine(y)[x];
            if (index != 0) out.setPixel(at.x() + x, at.y() + y, table.value(index) | 0xFF000000u);
        }
    return out;
}

// Compares the decoded frames with the expected ones: opaque pixels exactly,
// transparent ones by their alpha.
void expectFrames(const QList<QImage> &decoded, const QList<QImage> &expected, const char *decoder) {
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_EQ(decoded.size(), expected.size()) << decoder;
    for (int k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(decoded.at(k).size(), expected.at(k).size()) << decoder << " frame " << k;
        int wrong = 0;
        QString first;
        for (int y = 0; y < expected.at(k).height(); ++y)
            for (int x = 0; x < expected.at(k).width(); ++x) {
                const QRgb want = expected.at(k).pixel(x, y), got = decoded.at(k).pixel(x, y);
                // A decoder may give a transparent pixel any colour, so only its alpha counts
                // there.
                const bool same = qAlpha(want) == 0 ? qAlpha(got) == 0 : got == want;
                // Only the first wrong pixel is described, and the rest are counted, so a bad
                // frame gives one message instead of hundreds.
                if (!same && wrong++ == 0)
                    first = QStringLiteral("(%1,%2) %3 instead of %4")
                                .arg(x)
                                .arg(y)
                                .arg(got, 8, 16)
                                .arg(want, 8, 16);
            }
        EXPECT_EQ(wrong, 0) << decoder << " frame " << k << ": " << first.toStdString();
    }
}

} // namespace

TEST(AnimationGif, CanvasAndPositionsAroundTheOrigin) {
    GifProject g;
    QSpritePalette *pal = g.addPalette(3);
    const QImage tall = picture(20, 30, 1), wide = picture(20, 10, 2);
    g.addSprite(0, 0, QPoint(10, 30), pal, tall);
    g.addSprite(1, 0, QPoint(3, 10), pal, wide);
    g.setAnimations("[Begin Action 0]\n0,0, 0,0, 5\n"                   // one frame
                    "[Begin Action 1]\n0,0, 0,0, 5\n0,0, 5,0, 5\n"      // a second frame 5 to the right
                    "[Begin Action 2]\n1,0, 0,0, 5, H\n1,0, 0,0, 5\n"); // flipped: axis x 3 becomes 16
    // The canvas is the union of the frames around the origin. In action 2 the flipped frame
    // covers x from -16 to 4 and the plain one from -3 to 17: 33 wide, with the second frame at -3
    // + 16 = 13.
    const struct {
        int action, width, height;
        QList<QPoint> positions;
    } cases[] = {
        {0, 20, 30, {QPoint(0, 0)}},
        {1, 25, 30, {QPoint(0, 0), QPoint(5, 0)}},
        {2, 33, 10, {QPoint(0, 0), QPoint(13, 0)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        const QString path = g.exportGif(c.action);
        ASSERT_FALSE(path.isEmpty());
        const GifFile gif = parseGif(readFile(path));
        ASSERT_TRUE(gif.valid) << gif.error.toStdString();
        EXPECT_EQ(gif.width, c.width);
        EXPECT_EQ(gif.height, c.height);
        // Must stop the test on a mismatch, because the loop below indexes the frames by position.
        ASSERT_EQ(gif.frames.size(), c.positions.size());
        QList<QImage> expected;
        for (int k = 0; k < c.positions.size(); ++k) {
            const GifFrame &f = gif.frames.at(k);
            EXPECT_EQ(QPoint(f.left, f.top), c.positions.at(k)) << k;
            // Disposal 2 clears the frame's area before the next one is drawn. The expected
            // pictures depend on it, as each shows a single sprite on an empty canvas.
            EXPECT_TRUE(f.transparent && f.transparentIndex == 0 && f.disposal == 2) << k;
            const QAnimationFrame *frame = g.project.animations()->at(c.action)->frameAt(k);
            const QImage &img = c.action == 2 ? wide : tall;
            EXPECT_EQ(QSize(f.width, f.height), img.size());
            expected << expectedFrame(img, pal->colors(), frame->flip(), c.positions.at(k),
                                      QSize(c.width, c.height));
        }
        expectFrames(qtFrames(path), expected, "Qt");
        QString why;
        const QList<QImage> byFfmpeg = ffmpegFrames(path, c.width, c.height, why);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        expectFrames(byFfmpeg, expected, "ffmpeg");
    }
    // Pixels are mirrored within 0 to size - 1: x becomes 20 - 1 - 3 = 16 and y becomes 10 - 1 - 2
    // = 7.
    EXPECT_EQ(mirrorPoint(3, 2, 20, 10, 2), QPoint(16, 2));
    EXPECT_EQ(mirrorPoint(3, 2, 20, 10, 1), QPoint(3, 7));
    EXPECT_EQ(mirrorPoint(3, 2, 20, 10, 3), QPoint(16, 7));
    EXPECT_EQ(mirrorPoint(3, 2, 20, 10, 0), QPoint(3, 2));
}

TEST(AnimationGif, DelaysTablesAndLoopExtension) {
    GifProject g;
    QSpritePalette *a = g.addPalette(3), *b = g.addPalette(90);
    g.addSprite(0, 0, QPoint(4, 4), a, picture(8, 8, 1));
    g.addSprite(0, 1, QPoint(4, 4), a, picture(8, 8, 2));
    g.addSprite(0, 2, QPoint(4, 4), b, picture(8, 8, 3));
    g.setAnimations("[Begin Action 0]\n0,0, 0,0, 6\n0,1, 0,0, 7\n0,0, 0,0, -1\n0,1, 0,0, 0\n"
                    "[Begin Action 1]\n0,0, 0,0, 6\n0,2, 0,0, 6\n0,0, 0,0, 6\nLoopStart\n0,2, 0,0, 6\n");

    // one palette object for every frame: one global table, no local ones, the loop before frame 0
    GifFile gif = parseGif(readFile(g.exportGif(0)));
    ASSERT_TRUE(gif.valid) << gif.error.toStdString();
    ASSERT_EQ(gif.frames.size(), 4);
    QList<int> delays;
    for (const GifFrame &f : gif.frames)
        delays << f.delay;
    // GIF delays are in hundredths of a second. 6 becomes 10, and 7 becomes 11, which fits 7 x 10
    // / 6 = 11.67 with the fraction dropped. The endless frame, -1, gets the largest value that 16
    // bits hold.
    EXPECT_EQ(delays, QList<int>({10, 11, 0xFFFF, 0}));
    ASSERT_EQ(gif.globalTable.size(), 256);
    const QVector<QRgb> colours = a->colors();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(gif.globalTable.at(i), colours.at(i) | 0xFF000000u) << i;
    QList<bool> loops, locals;
    for (const GifFrame &f : gif.frames) {
        loops << f.loopBefore;
        locals << !f.localTable.isEmpty();
    }
    EXPECT_EQ(loops, QList<bool>({true, false, false, false}));
    EXPECT_EQ(locals, QList<bool>({false, false, false, false}));

    // palettes that change: a local table on every frame and no global one; the loop before the LoopStart
    // frame
    gif = parseGif(readFile(g.exportGif(1)));
    ASSERT_TRUE(gif.valid) << gif.error.toStdString();
    EXPECT_TRUE(gif.globalTable.isEmpty());
    loops.clear();
    QList<QRgb> entries;
    for (const GifFrame &f : gif.frames) {
        loops << f.loopBefore;
        ASSERT_EQ(f.localTable.size(), 256);
        // One entry from each table is enough to show that the tables follow the sprites' palettes
        // in the order a, b, a, b.
        entries << f.localTable.at(5);
    }
    EXPECT_EQ(loops, QList<bool>({false, false, false, true}));
    EXPECT_EQ(entries, QList<QRgb>({a->colors().at(5) | 0xFF000000u, b->colors().at(5) | 0xFF000000u,
                                    a->colors().at(5) | 0xFF000000u, b->colors().at(5) | 0xFF000000u}));
}

TEST(AnimationGif, AFirstFrameWithoutASpriteDecidesNothing) {
    GifProject g;
    QSpritePalette *pal = g.addPalette(3);
    const QImage img = picture(8, 6, 1);
    g.addSprite(0, 0, QPoint(0, 0), pal, img);
    // No sprite 99,0 exists, so the three animation frames give two GIF frames, and the canvas
    // stays at the 8 x 6 of the one sprite.
    g.setAnimations("[Begin Action 0]\n99,0, 0,0, 6\n0,0, 0,0, 6\n0,0, 0,0, 7\n");
    const QString path = g.exportGif(0);
    const GifFile gif = parseGif(readFile(path));
    ASSERT_TRUE(gif.valid) << gif.error.toStdString();
    ASSERT_EQ(gif.frames.size(), 2);
    // the shared palette and the default loop go to the first frame that has a sprite
    EXPECT_EQ(gif.globalTable.size(), 256);
    EXPECT_TRUE(gif.frames.at(0).loopBefore);
    EXPECT_TRUE(gif.frames.at(0).localTable.isEmpty());
    const QSize canvas(8, 6);
    EXPECT_EQ(QSize(gif.width, gif.height), canvas);
    const QList<QImage> expected = {expectedFrame(img, pal->colors(), 0, QPoint(0, 0), canvas),
                                    expectedFrame(img, pal->colors(), 0, QPoint(0, 0), canvas)};
    expectFrames(qtFrames(path), expected, "Qt");
}

TEST(AnimationGif, TrueColourSpritesAreReducedToAPalette) {
    GifProject g;
    // three colours and transparent pixels, in ARGB32 and RGB32
    QImage argb(12, 9, QImage::Format_ARGB32);
    QImage rgb(12, 9, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(250, 10, 10), qRgb(10, 200, 30), qRgb(20, 30, 240)};
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            // Blocks of 4 x 3 pixels in three colours: at (5, 4) the index is (1 + 1) % 3 = 2. The
            // transparent pixels cut across the blocks, for example at (2, 3), where x + y is 5.
            const QRgb c = colours[(x / 4 + y / 3) % 3];
            argb.setPixel(x, y, (x + y) % 5 == 0 ? qRgba(0, 0, 0, 0) : c);
            rgb.setPixel(x, y, c);
        }
    g.addPalette(3);
    g.addSprite(0, 0, QPoint(6, 9), nullptr, argb);
    g.addSprite(0, 1, QPoint(6, 9), nullptr, rgb);
    g.setAnimations("[Begin Action 0]\n0,0, 0,0, 6\n0,1, 0,0, 6\n");
    const QString path = g.exportGif(0);
    ASSERT_FALSE(path.isEmpty());
    const GifFile gif = parseGif(readFile(path));
    ASSERT_TRUE(gif.valid) << gif.error.toStdString();
    ASSERT_EQ(gif.frames.size(), 2);
    EXPECT_TRUE(gif.globalTable.isEmpty()); // two pictures: a table of its own each
    EXPECT_FALSE(gif.frames.at(1).localTable.isEmpty());

    QImage first(12, 9, QImage::Format_ARGB32), second(12, 9, QImage::Format_ARGB32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            // The expected pictures are the source pixels themselves: with so few colours the
            // reduction to a table must not change any of them.
            first.setPixel(x, y, argb.pixel(x, y));
            second.setPixel(x, y, rgb.pixel(x, y));
        }
    expectFrames(qtFrames(path), {first, second}, "Qt");
    QString why;
    const QList<QImage> byFfmpeg = ffmpegFrames(path, 12, 9, why);
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    expectFrames(byFfmpeg, {first, second}, "ffmpeg");
}

TEST(AnimationGif, WhatIsNotExported) {
    GifProject g;
    g.addSprite(0, 0, QPoint(0, 0), g.addPalette(1), picture(4, 4, 1));
    g.setAnimations("[Begin Action 0]\n5,5, 0,0, 6\n[Begin Action 1]\n0,0, 0,0, 6\n");
    // The text has two actions, at positions 0 and 1, so 2 and -1 are the nearest positions
    // outside on either side.
    EXPECT_TRUE(g.exportGif(2).isEmpty());
    EXPECT_TRUE(g.exportGif(-1).isEmpty());
    // frames without sprites only: a 0 x 0 picture without frames
    const GifFile empty = parseGif(readFile(g.exportGif(0)));
    ASSERT_TRUE(empty.valid) << empty.error.toStdString();
    EXPECT_EQ(QSize(empty.width, empty.height), QSize(0, 0));
    EXPECT_TRUE(empty.frames.isEmpty());
    // a file that cannot be written
    EXPECT_FALSE(saveAnimationGif(g.dir.filePath("no/such/folder/a.gif"), &g.project, 1));
    // a canvas larger than a GIF holds
    g.setAnimations("[Begin Action 0]\n0,0, 40000,0, 6\n0,0, -40000,0, 6\n");
    EXPECT_TRUE(g.exportGif(0).isEmpty());
}
