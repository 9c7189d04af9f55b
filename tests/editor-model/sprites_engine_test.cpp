// The model's archives as the engine reads them, and archives built by the
// project's builder (kelbin2) as the model reads them.
#include "sprites_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "editor/model/pcximage.h"
#include "tests/tools/engine_reader.h"

using namespace spr;

namespace {

// The model sprite's pixels as the engine hands them out: indices, or R,G,B(,A).
std::vector<uint8_t> enginePixels(const QSprite *s) {
    QImage img = s->image(0);
    std::vector<uint8_t> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (img.format() == QImage::Format_Indexed8) {
                out.push_back(img.constScanLine(y)[x]);
                continue;
            }
            const QRgb c = reinterpret_cast<const QRgb *>(img.constScanLine(y))[x];
            out.push_back(uint8_t(qRed(c)));
            out.push_back(uint8_t(qGreen(c)));
            out.push_back(uint8_t(qBlue(c)));
            if (img.format() == QImage::Format_ARGB32) out.push_back(uint8_t(qAlpha(c)));
        }
    return out;
}

TEST(SpriteEngine, SavedArchivesLoadInTheEngineReader) {
    QTemporaryDir dir;
    for (quint32 version : {QSprites::Version_201, QSprites::Version_200, QSprites::Version_101}) {
        SCOPED_TRACE(version);
        QSprites sprites(nullptr, 0, false);
        if (version == QSprites::Version_201)
            buildFullFixture(sprites);
        else
            buildIndexedFixture(sprites);
        const QString path = dir.filePath(QStringLiteral("engine.sff"));
        ASSERT_TRUE(sprites.toFile(path, version));
        std::vector<tooltest::EngineSprite> got;
        ASSERT_TRUE(tooltest::EngineReadArchive(path.toStdString(), &got));
        ASSERT_EQ(int(got.size()), sprites.count());
        for (int i = 0; i < sprites.count(); ++i) {
            SCOPED_TRACE(i);
            const QSprite *s = sprites.at(uint(i));
            const tooltest::EngineSprite &e = got[size_t(i)];
            EXPECT_EQ(e.group, int(s->itemGroup()));
            EXPECT_EQ(e.index, int(s->itemIndex()));
            EXPECT_EQ(e.axisX, s->offsetX());
            EXPECT_EQ(e.axisY, s->offsetY());
            EXPECT_EQ(e.width, s->imageProperties().width);
            EXPECT_EQ(e.height, s->imageProperties().height);
            EXPECT_EQ(e.pixels, enginePixels(s));
            // every indexed sprite gets its palette, also the one that shares the
            // picture of a sprite with a 32-colour palette
            if (version != QSprites::Version_101 && s->palette()) {
                // the palette the engine gives the sprite holds the model's colours
                const QVector<QRgb> colours = s->palette()->colors();
                ASSERT_GE(e.palette.size(), size_t(4 * s->palette()->colorCount()));
                for (uint c = 1; c < s->palette()->colorCount(); ++c) {
                    ASSERT_EQ(e.palette[4 * c], qRed(colours[int(c)])) << c;
                    ASSERT_EQ(e.palette[4 * c + 1], qGreen(colours[int(c)])) << c;
                    ASSERT_EQ(e.palette[4 * c + 2], qBlue(colours[int(c)])) << c;
                }
            }
        }
    }
}

// A palette added to the archive keeps every colour up to its last distinct one (the colours
// after it repeat colour 255): in the archive the engine reads, and when the editor opens it
// again. A palette whose last distinct colour is 31 or below is stored as a 32-colour palette.
TEST(SpriteEngine, AddedPalettesKeepTheirLastDistinctColour) {
    QTemporaryDir dir;
    for (const int last : {31, 32, 200}) {
        for (quint32 version : {QSprites::Version_201, QSprites::Version_200}) {
            SCOPED_TRACE(testing::Message() << "last distinct colour " << last << ", version " << version);
            QRGBPal colours;
            for (int i = 0; i < 256; ++i)
                colours[i] = QRGBAColor(0, 0, 0, 255);
            for (int i = 1; i <= last; ++i)
                colours[i] = QRGBAColor(quint8(i), quint8(255 - i), quint8(40 + i / 2), 255);
            QSprites sprites(nullptr, 0, false);
            QSpritePalette *pal = sprites.addRGBPalette(&colours, false, 1, 1);
            // one pixel of every colour of the palette
            QImage picture(last + 1, 1, QImage::Format_Indexed8);
            for (int x = 0; x <= last; ++x)
                picture.scanLine(0)[x] = uchar(x);
            addSprite(sprites, 0, 0, 0, 0, pal, picture);
            const QString path = dir.filePath(QStringLiteral("palette.sff"));
            ASSERT_TRUE(sprites.toFile(path, version));
            std::vector<tooltest::EngineSprite> got;
            ASSERT_TRUE(tooltest::EngineReadArchive(path.toStdString(), &got));
            ASSERT_EQ(got.size(), 1u);
            ASSERT_EQ(got[0].pixels.size(), size_t(last + 1));
            ASSERT_GE(got[0].palette.size(), size_t(4 * (last + 1)));
            for (int i = 1; i <= last; ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(got[0].pixels[size_t(i)], i);
                EXPECT_EQ((std::vector<uint8_t>(got[0].palette.begin() + 4 * i,
                                                got[0].palette.begin() + 4 * i + 3)),
                          (std::vector<uint8_t>{colours[i].red, colours[i].green, colours[i].blue}));
            }
            QSprites opened(nullptr, 0, false);
            ASSERT_TRUE(opened.fromFile(path));
            ASSERT_EQ(opened.paletteCount(), 1);
            const QSpritePalette *back = opened.paletteAt(0);
            EXPECT_EQ(back->colorCount(), last < 32 ? 32u : 256u);
            ASSERT_NE(back->rgbPalette(), nullptr);
            for (int i = 1; i <= last; ++i)
                EXPECT_EQ((*back->rgbPalette())[i], colours[i]) << i;
        }
    }
}

QString builderPath() {
    return QStringLiteral(TK_BIN_DIR "/kelbin2");
}

TEST(SpriteEngine, BuilderArchivesOpenInTheModel) {
    ASSERT_TRUE(QFileInfo::exists(builderPath())) << "kelbin2 is not built in this tree";
    QTemporaryDir dir;
    // sources: an indexed PNG with its own palette, a 32-colour palette used
    // through an ACT file, a true-colour and an alpha picture, a raw sprite
    QSprites source(nullptr, 0, false);
    QRGBPal ramp = rampPal(), small = smallPal();
    QSpritePalette *p1 = source.addRGBPalette(&ramp, false, 1, 1);
    QSpritePalette *p2 = source.addRGBPalette(&small, false, 2, 0);
    addSprite(source, 0, 0, 10, 20, p1, indexedImage(17, 9, 1));
    addSprite(source, 5, 0, -3, 4, p2, indexedImage(8, 8, 2, 32));
    addSprite(source, 5, 1, 0, 0, p2, indexedImage(5, 9, 3, 32));
    addSprite(source, 9, 0, 2, 2, nullptr, colourImage(6, 7, 1, QImage::Format_RGB32));
    addSprite(source, 9, 1, 1, 1, nullptr, colourImage(7, 3, 2, QImage::Format_ARGB32));
    const QString def = dir.filePath(QStringLiteral("built.def"));
    source.exportAll(def);
    const QString out = dir.filePath(QStringLiteral("built.sff"));
    QProcess builder;
    builder.setWorkingDirectory(dir.path());
    builder.start(builderPath(), {QStringLiteral("-o"), out, def});
    ASSERT_TRUE(builder.waitForFinished(60000));
    ASSERT_EQ(builder.exitCode(), 0) << builder.readAllStandardOutput().toStdString()
                                     << builder.readAllStandardError().toStdString();
    ScriptedPrompt prompt;
    QSprites built(nullptr, 0, false);
    ASSERT_TRUE(built.fromFile(out));
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_EQ(built.version(), QSprites::Version_201);
    ASSERT_EQ(built.count(), source.count());
    for (int i = 0; i < source.count(); ++i) {
        SCOPED_TRACE(i);
        const QSprite *want = source.at(uint(i));
        const QSprite *got = built.at(uint(i));
        EXPECT_EQ(QSubItem(got->itemGroup(), got->itemIndex()),
                  QSubItem(want->itemGroup(), want->itemIndex()));
        EXPECT_EQ(QPoint(got->offsetX(), got->offsetY()), QPoint(want->offsetX(), want->offsetY()));
        // every sprite equals its source picture, as it looks
        const QImage file = loadImage(
            dir.filePath(QStringLiteral("%1-%2.png").arg(want->itemGroup()).arg(want->itemIndex())));
        const QImage a = got->image(QSpriteImagePalette::Default).convertToFormat(QImage::Format_ARGB32);
        const QImage b = file.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(a.size(), b.size());
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                QRgb ca = a.pixel(x, y), cb = b.pixel(x, y);
                if (want->image(0).format() == QImage::Format_Indexed8)
                    ca |= 0xFF000000u, cb |= 0xFF000000u; // colour 0 is transparent in the archive's palette
                ASSERT_EQ(ca, cb) << x << "," << y;
            }
        if (want->image(0).format() == QImage::Format_Indexed8) {
            EXPECT_TRUE(samePixels(got->image(0), want->image(0)));
        }
    }
    // and the model saves the builder's archive again for the engine
    const QString resaved = dir.filePath(QStringLiteral("resaved.sff"));
    ASSERT_TRUE(built.toFile(resaved));
    std::vector<tooltest::EngineSprite> got;
    ASSERT_TRUE(tooltest::EngineReadArchive(resaved.toStdString(), &got));
    EXPECT_EQ(int(got.size()), source.count());
}

// An archive of more sprites than a 16-bit link can name: sprites 0 to 65535 hold two-pixel
// pictures of their own, sprites 65536 and 65537 one three-pixel picture (the second shares the
// first's, whose position no link reaches), sprite 65538 the picture of sprite 5. Saved in every
// version and read back by the engine's reader and by the model, every sprite shows its own
// picture.
TEST(SpriteEngine, SharedPicturesPastTheLinksReachKeepTheirPictures) {
    const int pictures = 65536, S = pictures + 3;
    auto want = [](int k) -> std::vector<uint8_t> {
        if (k == pictures || k == pictures + 1) return {1, 2, 3};
        if (k == pictures + 2) k = 5;
        return {uint8_t(k & 255), uint8_t(k >> 8)};
    };
    // the source: a version-2.00 archive of raw pictures, one palette of 256 colours
    QByteArray ld;
    for (int c = 0; c < 256; ++c)
        ld.append(char(c)).append(char(255 - c)).append(char(c * 7)).append(char(255));
    QByteArray nodes;
    auto put = [](QByteArray &b, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char(v >> (8 * i)));
    };
    for (int k = 0; k < S; ++k) {
        const std::vector<uint8_t> px = want(k);
        put(nodes, quint32(k / 1000), 2);
        put(nodes, quint32(k % 1000), 2);
        put(nodes, quint32(px.size()), 2);
        put(nodes, 1, 2);
        put(nodes, 0, 4); // axis
        put(nodes, 0, 2); // no link
        nodes.append(char(0)).append(char(8));
        put(nodes, quint32(ld.size()), 4);
        put(nodes, quint32(px.size() + 4), 4);
        put(nodes, 0, 4); // palette 0, flags 0
        put(ld, quint32(px.size()), 4);
        ld.append(reinterpret_cast<const char *>(px.data()), int(px.size()));
    }
    QByteArray file("VandelorSpr\0", 12);
    const quint32 sprOff = 512 + 16, ldOff = sprOff + quint32(nodes.size());
    for (quint32 w :
         {quint32(QSprites::Version_200), 0u, 0u, quint32(QSprites::Version_200), 0u, 0u, sprOff, quint32(S),
          512u, 1u, ldOff, quint32(ld.size()), ldOff + quint32(ld.size()), 0u, 0u, 0u})
        put(file, w, 4);
    file.append(QByteArray(512 - file.size(), '\0'));
    put(file, 1, 2), put(file, 1, 2), put(file, 256, 2), put(file, 0, 2), put(file, 0, 4), put(file, 1024, 4);
    file.append(nodes).append(ld);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.sff"));
    ASSERT_TRUE(writeFile(source, file));

    for (quint32 version : {QSprites::Version_201, QSprites::Version_200, QSprites::Version_101}) {
        SCOPED_TRACE(version);
        ScriptedPrompt prompt;
        QSprites sprites(nullptr, 0, false);
        ASSERT_TRUE(sprites.fromFile(source));
        ASSERT_EQ(sprites.count(), S);
        ASSERT_EQ(QSpritesTestAccess::record(sprites.at(pictures + 1)),
                  QSpritesTestAccess::record(sprites.at(pictures)))
            << "the two equal pictures past 65535 are one record";
        const QString saved = dir.filePath(QStringLiteral("saved.sff"));
        ASSERT_TRUE(sprites.toFile(saved, version));
        EXPECT_TRUE(prompt.boxes.isEmpty());
        std::vector<tooltest::EngineSprite> engine;
        std::string why;
        ASSERT_TRUE(tooltest::EngineReadArchive(saved.toStdString(), &engine, &why)) << why;
        ASSERT_EQ(int(engine.size()), S);
        QSprites again(nullptr, 0, false);
        ASSERT_TRUE(again.fromFile(saved));
        ASSERT_EQ(again.count(), S);
        for (int k = 0; k < S; ++k) {
            const std::vector<uint8_t> px = want(k);
            ASSERT_EQ(engine[size_t(k)].group * 1000 + engine[size_t(k)].index, k);
            ASSERT_EQ(engine[size_t(k)].pixels, px) << "the engine's sprite " << k;
            ASSERT_EQ(enginePixels(again.at(uint(k))), px) << "the model's sprite " << k;
        }
    }
}

} // namespace
