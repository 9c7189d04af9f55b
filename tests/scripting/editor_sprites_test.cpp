// Scripts driving a project's sprite archive: sprites, palettes, colour lists
// and images, with the archive's undo steps and modified flag after each edit.
#include "tests/scripting/editor_model_support.h"

#include "editor/model/qsprites.h"

#include <QFile>
#include <QtEndian>
#include <QUndoStack>

#include <functional>

namespace {

class SpritesTest : public ModelTest {
  protected:
    QSprites *archive() { return project->sprites(); }
    // The script with `S` standing for the project's sprite archive.
    std::string sprites(const std::string &script) { return ok("local S = project().sprites " + script); }
    std::string fails(const std::string &script) {
        return run(("local S = project().sprites " + script).c_str());
    }
    // The archive in one line: each sprite as group,number@x,y with the
    // position of its palette and its flags, then each palette as
    // group,number:count.
    static std::string describe(const QSprites *s) {
        QStringList parts;
        for (int i = 0; i < s->count(); ++i) {
            const QSprite *sprite = s->at(uint(i));
            parts << QStringLiteral("%1,%2@%3,%4 p%5 f%6")
                         .arg(sprite->itemGroup())
                         .arg(sprite->itemIndex())
                         .arg(sprite->offsetX())
                         .arg(sprite->offsetY())
                         .arg(sprite->palette() ? sprite->palette()->index() : -1)
                         .arg(sprite->flags());
        }
        parts << QStringLiteral("|");
        for (int i = 0; i < s->paletteCount(); ++i) {
            const QSpritePalette *p = s->paletteAt(uint(i));
            parts << QStringLiteral("%1,%2:%3").arg(p->itemGroup()).arg(p->itemIndex()).arg(p->colorCount());
        }
        return parts.join(QLatin1Char(' ')).toStdString();
    }
};

// Each step: what the script prints, the archive after it and the number of
// undo steps it made; undoing them gives the archive before it, redoing them
// the archive after it.
TEST_F(SpritesTest, ScriptEditsAreTheArchivesOwnUndoSteps) {
    const struct {
        const char *script;
        const char *printed;
        const char *archive;
        int undoSteps;
    } edits[] = {
        {"local s = S:add() print(s.index, s.itemGroup, s.itemIndex, s.offsetX, s.palette, "
         "s:flag(Sprite.DecompressOnLoad), S.count, S.isModified)",
         "0\t0\t0\t0\tnil\tfalse\t1\ttrue", "0,0@0,0 p-1 f0 |", 1},
        {"local s = S:at(0) s.itemGroup = 9000 s.itemIndex = 3 s.offsetX = -7 s.offsetY = 40 "
         "print(s.itemGroup, s.itemIndex, s.offsetX, s.offsetY)",
         "9000\t3\t-7\t40", "9000,3@-7,40 p-1 f0 |", 4},
        {"local s = S:insert(0) s.itemGroup = 1 print(s.index, S:at(1).itemGroup, S:find(0, 9000, 3), "
         "S:find(2, 9000, 3), S:find(0, 1, 1))",
         "0\t9000\t1\t-1\t-1", "1,0@0,0 p-1 f0 9000,3@-7,40 p-1 f0 |", 2},
        {"S:move(0, 1) print(S:at(1).itemGroup)", "1", "9000,3@-7,40 p-1 f0 1,0@0,0 p-1 f0 |", 1},
        {"local s = S:at(0) s:setFlag(Sprite.DecompressOnLoad, true) "
         "print(s:flag(Sprite.DecompressOnLoad), s:flag(2))",
         "true\tfalse", "9000,3@-7,40 p-1 f1 1,0@0,0 p-1 f0 |", 1},
        // A negative index means the next free number of the group.
        // New palettes count 32 colours while their colours fit in them.
        {"local p = S:addPalette({}, false, 1, -1) local q = S:addPalette({1}, false, 1, -1) "
         "local r = S:insertPalette(0, {2}, false, 4, 7) print(p.index, q.itemIndex, r.index, "
         "S.paletteCount)",
         "1\t1\t0\t3", "9000,3@-7,40 p-1 f1 1,0@0,0 p-1 f0 | 4,7:32 1,0:32 1,1:32", 3},
        {"local s = S:at(0) s.palette = S:paletteAt(2) print(s.palette.itemIndex) S:paletteAt(2).colorCount "
         "= 300 "
         "print(S:paletteAt(2).colorCount)",
         "1\n256", "9000,3@-7,40 p2 f1 1,0@0,0 p-1 f0 | 4,7:32 1,0:32 1,1:256", 2},
        {"S:paletteAt(1).colorCount = 16 S:paletteAt(1).itemGroup = 2 print(S:findPalette(0, 2, 0), "
         "S:findPalette(2, 2, 0))",
         "1\t-1", "9000,3@-7,40 p2 f1 1,0@0,0 p-1 f0 | 4,7:32 2,0:16 1,1:256", 2},
        {"S:at(0).palette = nil print(S:at(0).palette)", "nil",
         "9000,3@-7,40 p-1 f1 1,0@0,0 p-1 f0 | 4,7:32 2,0:16 1,1:256", 1},
        // Positions outside the lists change nothing.
        {"S:remove(2) S:remove(-1) S:remove(4294967296) S:move(0, 2) S:move(-1, 0) S:removePalette(3) "
         "print(S:at(2), S:at(-1), S:at(4294967296), S:paletteAt(3), S:find(-1, 1, 0), S:find(4294967296, 1, "
         "0))",
         "nil\tnil\tnil\tnil\t-1\t-1", "9000,3@-7,40 p-1 f1 1,0@0,0 p-1 f0 | 4,7:32 2,0:16 1,1:256", 0},
        {"S:remove(0) print(S.count, S:at(0).itemGroup)", "1\t1", "1,0@0,0 p-1 f0 | 4,7:32 2,0:16 1,1:256",
         1},
        {"S:removePalette(0) print(S.paletteCount)", "2", "1,0@0,0 p-1 f0 | 2,0:16 1,1:256", 1},
    };
    QSprites *s = archive();
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.script);
        const std::string before = describe(s);
        const int steps = s->undoStack()->index();
        EXPECT_EQ(sprites(edit.script), edit.printed);
        EXPECT_EQ(describe(s), edit.archive);
        EXPECT_EQ(s->undoStack()->index() - steps, edit.undoSteps);
        for (int i = 0; i < edit.undoSteps; ++i)
            s->undo();
        EXPECT_EQ(describe(s), before);
        for (int i = 0; i < edit.undoSteps; ++i)
            s->redo();
        EXPECT_EQ(describe(s), edit.archive);
    }
    EXPECT_TRUE(s->isModified());
    // Emptying the archive cannot be undone.
    EXPECT_EQ(sprites("S:clear() print(S.count, S.paletteCount)"), "0\t0");
    EXPECT_EQ(s->undoStack()->count(), 0);
}

TEST_F(SpritesTest, ColourListsAreTablesOfNumbers) {
    // Truncated toward zero, the low 32 bits kept; entries not given are opaque black. The first
    // is colour 0, the one the game leaves transparent: its alpha is 0 whatever is given.
    EXPECT_EQ(sprites("local c = S:addPalette({0xFF112233, -1, 1.9, 2^32 + 5, -2.5, 0xFF102030}, false, 1, 0)"
                      ".colors print(#c, c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[256], c[257])"),
              "256\t1122867\t4294967295\t1\t5\t4294967294\t4279246896\t4278190080\t4278190080\tnil");
    // Values in traversal order, keys ignored: 1 and 2 of the sequence, then x.
    EXPECT_EQ(sprites("local p = S:paletteAt(0) p:setColors({1, 2, x = 3}, SpritePalette.NoShare) "
                      "local c = p.colors print(c[1], c[2], c[3], c[4])"),
              "1\t2\t3\t4278190080");
    // The colours read, written back unchanged, stay as they were.
    EXPECT_EQ(
        sprites("local p = S:paletteAt(0) local before = table.concat(p.colors, ',') "
                "p:setColors(p.colors, SpritePalette.NoShare) print(table.concat(p.colors, ',') == before)"),
        "true");
    // Past 256 colours the list is cut.
    EXPECT_EQ(
        sprites("local t = {} for i = 1, 300 do t[i] = i end local c = S:addPalette(t, false, 2, 0).colors "
                "print(#c, c[256])"),
        "256\t256");
    // With reuse, the same colours give the palette that has them.
    EXPECT_EQ(sprites("local p = S:addPalette({1, 2, 3}, true, 5, 5) print(p.index, S.paletteCount) "
                      "p = S:addPalette({1, 2, 4}, true, 5, 5) print(p.index, S.paletteCount)"),
              "0\t2\n2\t3");
    // Image colour tables are colour lists too.
    EXPECT_EQ(ok("local i = SpriteImage(2, 2, SpriteImage.Indexed) i.palette = {-1, 7} "
                 "print(i.colorCount, i.palette[1], i.palette[2])"),
              "2\t4294967295\t7");
    const struct {
        const char *script;
        const char *error;
    } wrong[] = {
        {"S:addPalette(5, false, 1, 0)", "No matching overload found"},
        {"S:addPalette('1,2', false, 1, 0)", "No matching overload found"},
        {"S:addPalette({1, 'x'}, false, 1, 0)", "unable to make cast"},
        {"S:paletteAt(0):setColors({1, {}}, 1)", "unable to make cast"},
        {"S:paletteAt(0).colors = {}", "property 'colors' is read only"},
    };
    const std::string before = describe(archive());
    for (const auto &call : wrong)
        EXPECT_NE(fails(call.script).find(call.error), std::string::npos)
            << call.script << ": " << fails(call.script);
    EXPECT_EQ(describe(archive()), before);
    EXPECT_EQ(sprites("print(S:paletteAt(0).colors[1])"), "1");
}

// insertPalette puts the new palette before the one at the position given; at the position one
// past the last, or beyond it, there is none, and the palette goes at the end. The others keep
// their order; one undo step takes it out again.
TEST_F(SpritesTest, InsertPaletteAtEveryPlaceOfTheList) {
    const struct {
        int position;
        const char *archive; // the palettes afterwards, the new one 9,9
        int index;           // where the new palette is
    } cases[] = {
        {0, "| 9,9:32 1,0:32 1,1:32 1,2:32", 0}, {1, "| 1,0:32 9,9:32 1,1:32 1,2:32", 1},
        {2, "| 1,0:32 1,1:32 9,9:32 1,2:32", 2}, {3, "| 1,0:32 1,1:32 1,2:32 9,9:32", 3}, // one past the last
        {4, "| 1,0:32 1,1:32 1,2:32 9,9:32", 3}, {100, "| 1,0:32 1,1:32 1,2:32 9,9:32", 3},
    };
    QSprites *s = archive();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        s->clearPalettes();
        for (int n = 0; n < 3; ++n)
            s->addPalette(QVector<QRgb>{QRgb(n + 1)}, false, 1, n);
        ASSERT_EQ(describe(s), "| 1,0:32 1,1:32 1,2:32");
        const int steps = s->undoStack()->index();
        EXPECT_EQ(
            sprites("local p = S:insertPalette(" + std::to_string(c.position) +
                    ", {77}, false, 9, 9) print(p.index, S.paletteCount, S:paletteAt(p.index).colors[1])"),
            std::to_string(c.index) + "\t4\t77");
        EXPECT_EQ(describe(s), c.archive);
        EXPECT_EQ(s->undoStack()->index() - steps, 1);
        s->undo();
        EXPECT_EQ(describe(s), "| 1,0:32 1,1:32 1,2:32");
    }
}

TEST_F(SpritesTest, NumbersOutsideTheRanges) {
    EXPECT_EQ(
        sprites("local p = S:addPalette({}, false, 0, 0) p.colorCount = 300 local a = p.colorCount "
                "p.colorCount = -5 local b = p.colorCount p.colorCount = 70000 print(a, b, p.colorCount)"),
        "256\t0\t256");
    EXPECT_EQ(sprites("S.currentIndex = -1 S.version = Sprites.Version_101 print(S.currentIndex, S.version, "
                      "Sprites.Version_200, Sprites.Version_201)"),
              "4294967295\t16777472\t33554432\t33554688");
    EXPECT_EQ(archive()->version(), QSprites::Version_101);
}

// A sprite shows a palette of its own archive: one of another project's
// archive would be left behind when that archive removes it.
TEST_F(SpritesTest, APaletteOfAnotherArchiveIsRefused) {
    QProject *other = openAnother();
    other->sprites()->addPalette(QVector<QRgb>{1, 2}, false, 1, 0);
    archive()->add();
    const std::string error = fails("S:at(0).palette = project(1).sprites:paletteAt(0)");
    EXPECT_NE(error.find("the palette belongs to another sprite archive"), std::string::npos) << error;
    EXPECT_EQ(archive()->at(0)->palette(), nullptr);
    EXPECT_EQ(other->sprites()->undoStack()->count(), 1);
}

TEST_F(SpritesTest, ImagesAreValuesOwnedByLua) {
    const std::string dir = tkt::FreshDir("images");
    const struct {
        std::string script;
        const char *printed;
    } cases[] = {
        {"local i = SpriteImage(4, 3, SpriteImage.Indexed) print(i.isNull, i.width, i.height, i.format, "
         "i.colorCount)",
         "false\t4\t3\t3\t0"},
        // An indexed pixel reads through its colour table; indices past the table are not set.
        {"local i = SpriteImage(4, 3, SpriteImage.Indexed) i.palette = {0xFF0000FF, 0xFF00FF00} i:fill(1) "
         "i:setPixel(0, 0, 0) i:setPixel(1, 0, 7) print(i:pixel(0, 0), i:pixel(1, 0), i:pixel(4, 0), "
         "i:color(1), "
         "i:color(2), i:color(-1))",
         "4278190335\t4278255360\tnil\t4278255360\tnil\tnil"},
        {"local i = SpriteImage(2, 1, SpriteImage.Indexed) i:setColor(3, 5) print(i.colorCount, i:color(3)) "
         "i:setColor(256, 5) i:setColor(-1, 5) print(i.colorCount)",
         "4\t5\n4"},
        {"local i = SpriteImage(4, 3, SpriteImage.Indexed) i.palette = {0xFF0000FF} i:fill(0) "
         "local c = i:convertToRGB(SpriteImage.ARGB, SpriteImage.Auto) print(c.format, c.width, c.height, "
         "c:pixel(3, 2), i.format)",
         "5\t4\t3\t4278190335\t3"},
        {"local i = SpriteImage(2, 2, SpriteImage.RGB) i:fill(0xFF00FF00) i:setPixel(0, 0, 0xFFFF0000) "
         "local x = i:convertToIndexed(SpriteImage.Indexed, {0xFF00FF00, 0xFFFF0000}, SpriteImage.Auto) "
         "print(x.format, x.colorCount, x:pixel(0, 0), x:pixel(1, 1))",
         "3\t2\t4294901760\t4278255360"},
        {"local i = SpriteImage(3, 2, SpriteImage.RGB) i:fill(0xFF000000) i:setPixel(0, 0, 0xFFFFFFFF) "
         "local m = i:mirrored(true, false) local c = i:copy(0, 0, 2, 1) "
         "print(m:pixel(2, 0), m:pixel(0, 0), c.width, c.height, c:pixel(0, 0))",
         "4294967295\t4278190080\t2\t1\t4294967295"},
        {"local i = SpriteImage(3, 2, SpriteImage.ARGB) i:fill(0x80102030) print(i:toFile('" + dir +
             "/a.png', 'PNG', -1), i:toFile('" + dir + "/none/a.png', nil, -1)) local j = SpriteImage('" +
             dir +
             "/a.png', nil) local k = SpriteImage(2, 2, SpriteImage.RGB) print(j.width, j.height, j:pixel(2, "
             "1), "
             "k:fromFile('" +
             dir + "/a.png', 'PNG'), k.width, SpriteImage('" + dir + "/missing.png', nil).isNull)",
         "true\tfalse\n3\t2\t2148540464\ttrue\t3\ttrue"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ok(c.script), c.printed) << c.script;
    // Format numbers Qt does not know are refused before they reach its tables.
    for (const char *call :
         {"SpriteImage(2, 2, 0)", "SpriteImage(2, 2, 99)", "SpriteImage(2, 2, 4):convertToRGB(-1, 0)",
          "SpriteImage(2, 2, 4):convertToIndexed(1000, {}, 0)"})
        EXPECT_NE(run(call).find("unknown image format"), std::string::npos) << call << ": " << run(call);
}

TEST_F(SpritesTest, SpriteImagesAndTheirPalettes) {
    EXPECT_EQ(
        sprites(
            "local s = S:add() print(s:image(Sprite.Default).isNull, s.imageProperties.width, "
            "s.imageIsShared) local p = S:addPalette({0xFF112233, 0xFF445566}, false, 1, 0) s.palette = p "
            "local i = SpriteImage(5, 4, SpriteImage.Indexed) i.palette = {1, 2} i:fill(1) "
            "s:setImage(i, Sprite.NoShare, false, Sprite.Ignore, 1, 0) "
            "local info = s.imageProperties print(info.width, info.height, info.format) "
            "local shown = s:image(Sprite.Default) print(shown.width, shown:pixel(0, 0), "
            "s:image(Sprite.Default):color(0), s:image(7).colorCount)"),
        // colour 0 of the palette is shown transparent: 0x00112233
        "true\t0\tfalse\n5\t4\t3\n5\t4282668390\t1122867\t0");
    EXPECT_EQ(archive()->at(0)->imageProperties().width, 5);
    const int steps = archive()->undoStack()->index();
    EXPECT_EQ(
        sprites("local s = S:add() s:setImage(S:at(0):image(0), Sprite.Share, false, Sprite.Ignore, 0, 0) "
                "print(S:at(0).imageIsShared, s.imageIsShared)"),
        "true\ttrue");
    archive()->undo();
    archive()->undo();
    EXPECT_EQ(archive()->undoStack()->index(), steps);
    EXPECT_EQ(archive()->count(), 1);
    for (const char *call : {"S:at(0):setImage(SpriteImage(1, 1, 4), 3, false, 0, 0, 0)",
                             "S:at(0):setImage(SpriteImage(1, 1, 4), 0, false, 4, 0, 0)",
                             "S:at(0):setImage(nil, 0, false, 0, 0, 0)"})
        EXPECT_NE(fails(call), "") << call;
    EXPECT_EQ(archive()->at(0)->imageProperties().width, 5);
}

TEST_F(SpritesTest, ArchiveAndPaletteFiles) {
    const std::string dir = tkt::FreshDir("archives");
    QImage pixels(2, 2, QImage::Format_Indexed8);
    pixels.setColorTable({0xFF010203, 0xFF040506});
    pixels.fill(1);
    QSpritePalette *palette = archive()->addPalette(QVector<QRgb>{0xFF010203, 0xFF040506}, false, 1, 0);
    QSprite *sprite = archive()->add();
    sprite->setPalette(palette);
    sprite->setImage(pixels, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem(1, 0));
    EXPECT_EQ(sprites("print(S:toFile('" + dir + "/a.sff', 0, true), S:toFile('" + dir +
                      "/v1.sff', Sprites.Version_101, true), S:paletteAt(0):toFile('" + dir + "/a.act'))"),
              "true\ttrue\ttrue");
    // Only the versions the archive writes: another word would go into the file's header as it is.
    EXPECT_EQ(sprites("print(S:toFile('" + dir + "/odd.sff', 12345, true), S.version)"),
              "false\t" + std::to_string(QSprites::Version_101));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "/odd.sff")));
    archive()->clear();
    EXPECT_EQ(sprites("print(S:fromFile('" + dir +
                      "/a.sff', true), S.count, S.paletteCount, S.isModified, "
                      "S:fromFile('" +
                      dir +
                      "/missing.sff', true)) local p = S:addPalette({}, false, 9, 9) "
                      "print(p:fromFile('" +
                      dir + "/a.act'), p.colors[2], p:fromFile('" + dir + "/missing.act'))"),
              "true\t1\t1\tfalse\tfalse\ntrue\t4278453510\tfalse");
}

// A script saves the archive in its own version (0) and in each version it can be written in: each
// file is written with that version in its header and reads back with the sprite's pixels.
TEST_F(SpritesTest, AScriptSavesTheArchiveInEachVersion) {
    const std::string dir = tkt::FreshDir("versions");
    QImage pixels(3, 2, QImage::Format_Indexed8);
    pixels.setColorTable({0xFF010203, 0xFF040506, 0xFF0A0B0C});
    for (int i = 0; i < 6; ++i)
        pixels.scanLine(i / 3)[i % 3] = uchar(i % 3);
    QSpritePalette *palette =
        archive()->addPalette(QVector<QRgb>{0xFF010203, 0xFF040506, 0xFF0A0B0C}, false, 1, 0);
    QSprite *sprite = archive()->add();
    sprite->setPalette(palette);
    sprite->setImage(pixels, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem(1, 0));
    archive()->setVersion(QSprites::Version_200);
    const struct {
        const char *name, *argument;
        quint32 header;
    } cases[] = {{"own", "0", QSprites::Version_200},
                 {"v101", "Sprites.Version_101", QSprites::Version_101},
                 {"v200", "Sprites.Version_200", QSprites::Version_200},
                 {"v201", "Sprites.Version_201", QSprites::Version_201}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name + ".sff";
        EXPECT_EQ(sprites(std::string("print(S:toFile('") + path + "', " + c.argument + ", true))"), "true");
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(16);
        ASSERT_EQ(head.size(), 16);
        EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 12), c.header);
        QSprites back(nullptr, 0, false);
        ASSERT_TRUE(back.fromFile(QString::fromStdString(path)));
        EXPECT_EQ(back.version(), c.header);
        ASSERT_EQ(back.count(), 1);
        const QImage read = back.at(0)->image(QSpriteImagePalette::Default);
        ASSERT_EQ(read.size(), QSize(3, 2));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(read.pixel(i % 3, i / 3) & 0xFFFFFFu, pixels.pixel(i % 3, i / 3) & 0xFFFFFFu) << i;
    }
}

} // namespace
