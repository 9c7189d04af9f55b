// Sprite export (the builder's definition file and the editor's own text) and
// the import of the editor's own text.
#include "sprites_support.h"

#include <QDir>
#include <QSignalSpy>

#include "editor/model/pcximage.h"

using namespace spr;

namespace {

// (1,0) a 32-colour palette used by two sprites of group 5; (2,0) a full one;
// a sprite flagged for the second data block; a true-colour sprite.
void buildExportFixture(QSprites &sprites) {
    QRGBPal small = smallPal(), ramp = rampPal();
    // Palette 1,0 has 32 colours and palette 2,0 has 256. The exporter writes them as the ranges
    // 0,31 and 0,255, and sprites on the short one need an extra removecolors option in the
    // builder's text.
    QSpritePalette *p10 = sprites.addRGBPalette(&small, false, 1, 0);
    QSpritePalette *p20 = sprites.addRGBPalette(&ramp, false, 2, 0);
    addSprite(sprites, 5, 0, 3, -4, p10, indexedImage(6, 5, 1, 32));
    addSprite(sprites, 5, 1, 0, 7, p10, indexedImage(4, 4, 2, 32));
    QSprite *t = addSprite(sprites, 7, 2, 1, 1, p20, indexedImage(3, 3, 3));
    // Flag 1 is what the exported definition expresses as sprite.decompressonload = 1, and the
    // editor's own text as flags = 1.
    QSpritesTestAccess::setFlags(t, 1);
    addSprite(sprites, 9, 0, -2, 5, nullptr, colourImage(5, 4, 1, QImage::Format_ARGB32));
    // Empties the undo history, so the tests start without steps left over from filling the
    // archive.
    QSpritesTestAccess::history(sprites).clear();
}

// The file name decides the format: exportAll writes the builder's syntax for chars.def here, and
// the editor's own text for the .pme paths in the tests below.
TEST(SpriteExport, BuilderDefinitionText) {
    QTemporaryDir dir;
    QSprites sprites(nullptr, 0, false);
    buildExportFixture(sprites);
    const QString path = dir.filePath(QStringLiteral("chars.def"));
    QSignalSpy progress(&sprites, &QSprites::progress);
    sprites.exportAll(path);
    // Compared byte for byte, CRLF line ends included. The removecolors block is repeated for 5,1
    // although 5,0 already set it, while sprite 7,2 with its full palette resets it to -1. The
    // flag of 7,2 turns decompressonload on, so 9,0 has to turn it off again.
    const QByteArray expected =
        "[Output]\r\n;filename = chars.sff\r\n\r\n"
        "[Option]\r\nsprite.compress.5 = lz5\r\nsprite.compress.8 = png8\r\nsprite.compress.24 = png24\r\n"
        "sprite.compress.32 = png32\r\nsprite.decompressonload = 0\r\npal.reversepng = 0\r\n\r\n"
        "[Pal]\r\n1,0, 1-0.act, 0,31\r\n2,0, 2-0.act, 0,255\r\n"
        "\r\n[Sprite]\r\n"
        "\r\n[Option]\r\nsprite.removecolors = 32,255\r\n\r\n[Sprite]\r\n"
        "5,0, 5-0.png, 3,-4 ? usepal = 1,0\r\n"
        "\r\n[Option]\r\nsprite.removecolors = 32,255\r\n\r\n[Sprite]\r\n"
        "5,1, 5-1.png, 0,7 ? usepal = 1,0\r\n"
        // options stay in effect: those the next sprite does not want are switched off
        "\r\n[Option]\r\nsprite.decompressonload = 1\r\nsprite.removecolors = -1\r\n\r\n[Sprite]\r\n"
        "7,2, 7-2.png, 1,1 ? usepal = 2,0\r\n"
        "\r\n[Option]\r\nsprite.decompressonload = 0\r\n\r\n[Sprite]\r\n"
        "9,0, 9-0.png, -2,5\r\n";
    EXPECT_EQ(readFile(path), expected);
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(files,
              (QStringList{"1-0.act", "2-0.act", "5-0.png", "5-1.png", "7-2.png", "9-0.png", "chars.def"}));
    // Two palettes and four sprites make six items, yet seven signals arrive: current runs from 0
    // to 6, the last one reporting 6 of 6. The count is asserted because the next lines index into
    // the list.
    ASSERT_EQ(progress.count(), 7);
    EXPECT_EQ(progress[0][1].toUInt(), 6u);
    EXPECT_EQ(progress[6][0].toUInt(), 6u);
    QImage png = loadImage(dir.filePath(QStringLiteral("5-0.png")));
    EXPECT_EQ(png.format(), QImage::Format_Indexed8);
    // Only the first 32 entries are compared, the size of palette 1,0.
    EXPECT_EQ(png.colorTable().mid(0, 32),
              sprites.at(0)->image(QSpriteImagePalette::Remapped).colorTable().mid(0, 32));
}

TEST(SpriteExport, GroupExportInTheEditorsText) {
    QTemporaryDir dir;
    QSprites sprites(nullptr, 0, false);
    buildExportFixture(sprites);
    const QString path = dir.filePath(QStringLiteral("group.pme"));
    // Only what group 5 needs is written: its two sprites and palette 1,0, once although both use
    // it. Palette 2,0 and the other groups leave neither a section nor a picture file.
    sprites.exportGroup(5, path);
    const QByteArray expected =
        ";0 always import the palette, 1 import only if all colors doesn't match to any existing palette\n"
        "noDuplicatePal = 0\n"
        "\n[PaletteDef]\ngroup = 1\nnumber = 0\nfile = 1-0.act\n"
        "\n[SpriteDef]\ngroup = 5\nimage = 0\nxaxis = 3\nyaxis = -4\nflags = 0\npalette = 1,0\nfile = "
        "5-0.png\n"
        "\n[SpriteDef]\ngroup = 5\nimage = 1\nxaxis = 0\nyaxis = 7\nflags = 0\npalette = 1,0\nfile = "
        "5-1.png\n";
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"1-0.act", "5-0.png", "5-1.png", "group.pme"}));
}

TEST(SpriteExport, CancelledExportEndsTheList) {
    QTemporaryDir dir;
    QSprites sprites(nullptr, 0, false);
    buildExportFixture(sprites);
    struct Stop : QObject {
        // The bool is a reference, so the exporter sees the answer as soon as the slot returns;
        // this relies on a direct call within one thread. Signals 0 and 1 let it go on, and signal
        // 2 stops it once both palettes are written and before the first sprite.
        void on(uint current, uint, bool &proceed) { proceed = current < 2; }
    } stop;
    QObject::connect(&sprites, &QSprites::progress, &stop, &Stop::on);
    const QString path = dir.filePath(QStringLiteral("cut.pme"));
    sprites.exportAll(path);
    // A cancelled export still leaves a file, holding the sections finished up to that point.
    const QByteArray text = readFile(path);
    EXPECT_EQ(text.count("[PaletteDef]"), 2);
    EXPECT_EQ(text.count("[SpriteDef]"), 0);
}

TEST(SpriteImport, OwnTextGivesTheArchiveBackInOneStep) {
    QTemporaryDir dir;
    QSprites sprites(nullptr, 0, false);
    buildExportFixture(sprites);
    const QString path = dir.filePath(QStringLiteral("all.pme"));
    sprites.exportAll(path);
    QSprites back(nullptr, 0, false);
    // Starts from an empty history, so that the count of 1 below can only be the import itself.
    QSpritesTestAccess::history(back).clear();
    back.importDef(path, -1);
    EXPECT_EQ(describe(back).toStdString(), describe(sprites).toStdString());
    EXPECT_EQ(back.undoStack()->count(), 1);
    EXPECT_EQ(back.undoStack()->text(0), QStringLiteral("import"));
    // The single step covers palettes as well as sprites, so one undo must empty both lists and
    // one redo must restore them.
    back.undo();
    EXPECT_EQ(back.count(), 0);
    EXPECT_EQ(back.paletteCount(), 0);
    back.redo();
    EXPECT_EQ(describe(back).toStdString(), describe(sprites).toStdString());
}

TEST(SpriteImport, KeysSectionsAndSharedFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(
        saveImage(dir.filePath(QStringLiteral("a.png")), colourImage(3, 2, 1, QImage::Format_ARGB32)));
    QSprites pal(nullptr, 0, false);
    QRGBPal ramp = rampPal();
    QRGBPalette(&ramp).toFile(dir.filePath(QStringLiteral("p.act")));
    // Keys match in any letter case, and both image and number set a sprite's index. The palette's
    // number -1 ends up as 3,0. With noDuplicatePal = 1 the second palette section adds nothing,
    // nor does the group 99 section. Blanks around a file name are dropped, and an unreadable
    // xaxis counts as 0.
    const QByteArray text =
        "noDuplicatePal = 1\n"
        "[PaletteDef]\nGROUP = 3\nnumber = -1\nfile = p.act\n\n"
        "[PaletteDef]\nfile = p.act ; the same colours again: reused\n\n"
        "[SpriteDef]\nGroup = 4\nimage = 2\nxaxis = -6\nyaxis = 9\nflags = 1\npalette = 3,0\nfile = a.png\n\n"
        "[spritedef]\ngroup = 99\n\n"
        "[SpriteDef]\ngroup = 4\nnumber = 3\nfile =  a.png  \nxaxis = bad\n\n"
        "[SpriteDef]\ngroup = 8\nfile = missing.png\n";
    const QString path = dir.filePath(QStringLiteral("in.pme"));
    ASSERT_TRUE(writeFile(path, text));
    QSprites sprites(nullptr, 0, false);
    addSprite(sprites, 1, 1, 0, 0, nullptr, indexedImage(2, 2, 1));
    // The second argument is the insert position: 0 puts the imported sprites ahead of the
    // existing one, which moves to index 3.
    sprites.importDef(path, 0);
    // Three imported sprites, 4,2 and 4,3 and 8,0, plus the one that was there before.
    ASSERT_EQ(sprites.count(), 4);
    ASSERT_EQ(sprites.paletteCount(), 1);
    EXPECT_EQ(QSubItem(sprites.paletteAt(0)->itemGroup(), sprites.paletteAt(0)->itemIndex()), QSubItem(3, 0));
    const QSprite *a = sprites.at(0), *b = sprites.at(1), *missing = sprites.at(2);
    EXPECT_EQ(QSubItem(a->itemGroup(), a->itemIndex()), QSubItem(4, 2));
    EXPECT_EQ(QPoint(a->offsetX(), a->offsetY()), QPoint(-6, 9));
    EXPECT_EQ(a->flags(), 1);
    EXPECT_EQ(a->palette(), sprites.paletteAt(0));
    EXPECT_EQ(QSubItem(b->itemGroup(), b->itemIndex()), QSubItem(4, 3));
    EXPECT_EQ(b->offsetX(), 0);
    EXPECT_EQ(b->imageRecord(), a->imageRecord()); // the same file name: one shared picture
    EXPECT_EQ(missing->itemGroup(), 8u);
    EXPECT_EQ(missing->imageRecord(), nullptr); // kept without image
    EXPECT_EQ(sprites.at(3)->itemGroup(), 1u);  // imported before the existing sprite
    // a missing definition does nothing
    const int steps = sprites.undoStack()->count();
    // The step count must stay the same, so a failed import leaves no empty entry for the user to
    // undo.
    sprites.importDef(dir.filePath(QStringLiteral("none.pme")), -1);
    EXPECT_EQ(sprites.undoStack()->count(), steps);
}

} // namespace
