// The sprites editor's edit commands against a small project archive: about
// twenty sprites in three groups with two palettes, image files written by the
// test, and scripted answers for every question.
#include <gtest/gtest.h>

#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QVector>

#include "editor/editors/sprites/spralign.h"
#include "editor/editors/sprites/spriteedits.h"
#include "tests/editor-model/sprites_support.h"
#include "tests/editor-ui/sprites_fixture.h"

using namespace spriteedits;

namespace {

// GoogleTest calls SetUp once before the first test runs, so the tests of this program start with
// the cache filters registered and the default settings loaded. The framework takes ownership of
// the object handed to AddGlobalTestEnvironment and deletes it itself.
class SpritesModelEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        QStreamCache::registerCacheFilters();
        tarkoModel()->loadDefaults();
    }
};
::testing::Environment *const modelEnvironment =
    ::testing::AddGlobalTestEnvironment(new SpritesModelEnvironment);

// Steps back through the archive's own undo() until its history has nothing left. It suits
// commands that leave several steps; a test that expects a single step calls sprites.undo() once
// instead, so that a split macro shows up.
void undoAll(QSprites &sprites) {
    QUndoStack &h = QSpritesTestAccess::history(sprites);
    while (h.canUndo())
        sprites.undo();
}

// Reads the group and index pairs in archive order, which lets one comparison check both the
// numbers and the place of a run of sprites. The range must exist, since the sprites are
// dereferenced without a check; callers assert the count first.
QList<QSubItem> keysFrom(const QSprites &sprites, int first, int count) {
    QList<QSubItem> out;
    for (int i = first; i < first + count; ++i)
        out << QSubItem(sprites.at(uint(i))->itemGroup(), sprites.at(uint(i))->itemIndex());
    return out;
}

TEST(SpriteEdits, AddWithoutDialogInsertsAfterCurrentAndUndoesWhole) {
    QSprites sprites(nullptr, 0, false);
    buildProject(sprites);
    const QString original = spr::describe(sprites);
    const QStringList files = writeImages(3);

    // Without options the new sprites are numbered from 0,0 upwards, and without a callback no
    // conflict question can be put. Position 2 is current, so three files land at 3, 4 and 5, and
    // the result is the position of the last one.
    const int current = addSprites(&sprites, 2, files, nullptr, nullptr);
    EXPECT_EQ(current, 5);
    ASSERT_EQ(sprites.count(), 23);
    EXPECT_EQ(keysFrom(sprites, 3, 3), (QList<QSubItem>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(sprites.at(4)->imageProperties().width, 9);

    sprites.undo(); // one macro for the whole command
    EXPECT_EQ(spr::describe(sprites), original);

    // into an empty archive the first file goes to position 0
    QSprites empty(nullptr, 0, false);
    // With no current sprite the position is -1, and inserting after it gives 0.
    EXPECT_EQ(addSprites(&empty, -1, files.mid(0, 1), nullptr, nullptr), 0);
    EXPECT_EQ(empty.count(), 1);
}

TEST(SpriteEdits, AddAnswersTheIndexConflicts) {
    // One row of the table: the numbering options, the scripted answers and the outcome. The
    // length of `expected` also decides how many files are passed to the command, so it has to
    // match the number of sprites that end up inserted.
    struct Case {
        const char *name;
        int group, first;
        bool stepOfOne;
        QList<ConflictAnswer> answers;
        QList<QSubItem> expected; // the inserted sprites, in order
        int asked;
    };
    using A = ConflictAnswer;
    // Group 10 already holds the indexes 10 to 14, and 5,65530 is taken as well. In the first row,
    // file one gets the free 0, file two meets 10, and Yes moves it one more step of ten to 20. In
    // the Yes to All row the index walks from 10 past 14 to 15, and the following files take 16
    // and 17 without a question. In the last row the first file fills 0,65535, so the second one
    // meets it there.
    const Case cases[] = {
        {"free index, Yes for the second file, steps of ten", 10, 0, false, {A::Yes}, {{10, 0}, {10, 20}}, 1},
        // the skipped file does not step the index: the third one meets index 10 again
        {"Discard skips the middle file", 10, 9, true, {A::Discard, A::No}, {{10, 9}, {10, 10}}, 2},
        {"Yes to All steps past the taken indexes, asked once",
         10,
         10,
         true,
         {A::YesToAll},
         {{10, 15}, {10, 16}, {10, 17}},
         1},
        {"No to All keeps the numbers, asked once",
         10,
         10,
         true,
         {A::NoToAll},
         {{10, 10}, {10, 11}, {10, 12}},
         1},
        {"a closed box keeps the numbers", 10, 12, true, {A::Closed, A::Closed}, {{10, 12}, {10, 13}}, 2},
        // the next free index would pass 65535: the numbers are kept, not wrapped
        {"a step past 65535 is refused", 5, 65530, false, {A::Yes}, {{5, 65530}}, 1},
        {"the index after 65535 stays there", 0, 65535, true, {A::Closed}, {{0, 65535}, {0, 65535}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSprites sprites(nullptr, 0, false);
        buildProject(sprites);
        const QString original = spr::describe(sprites);
        // The first letter of the case name chooses how many images are written: three for a
        // capital D, Y or N, otherwise two. Renaming a case or adding one that needs three files
        // has to respect this, or too few files reach the command.
        const QStringList files =
            writeImages(c.name[0] == 'D' || c.name[0] == 'Y' || c.name[0] == 'N' ? 3 : 2);
        // A discarded file yields no sprite, so one more file than expected sprites is passed: the
        // Discard row inserts two sprites from three files. The row that starts at 65530 uses just
        // one of its two images.
        const QStringList used = files.mid(0, c.expected.size() + (c.answers.contains(A::Discard) ? 1 : 0));
        AddSprOptions o;
        o.group = c.group;
        o.firstIndex = c.first;
        o.stepOfOne = c.stepOfOne;
        // The table is const and the callback consumes the answers, so it works on a copy.
        QList<ConflictAnswer> answers = c.answers;
        int asked = 0;
        const int before = sprites.count();
        // Position 19 is the last of the project's twenty sprites, so the insertions begin at 20.
        // A question beyond the script is answered as a closed box, which keeps takeFirst() off an
        // empty list and still shows up in `asked`.
        const int current = addSprites(&sprites, 19, used, &o, [&](quint32, quint32) {
            ++asked;
            return answers.isEmpty() ? A::Closed : answers.takeFirst();
        });
        EXPECT_EQ(asked, c.asked);
        ASSERT_EQ(sprites.count(), before + c.expected.size());
        EXPECT_EQ(current, 19 + c.expected.size());
        EXPECT_EQ(keysFrom(sprites, 20, c.expected.size()), c.expected);
        // Looks at the whole archive, not just the new sprites, for an index that has grown past
        // the 16-bit limit.
        for (int i = 0; i < sprites.count(); ++i)
            EXPECT_LE(sprites.at(uint(i))->itemIndex(), maxNumber);
        // A single undo has to be enough here too, whatever mixture of answers the command went
        // through.
        sprites.undo();
        EXPECT_EQ(spr::describe(sprites), original);
    }
}

TEST(SpriteEdits, AddPlacesTheAxisByPresetAndCrop) {
    // 40 x 30 with five transparent pixels at each border
    QImage img(40, 30, QImage::Format_Indexed8);
    img.setColorTable(tableOf(spr::rampPal()));
    // Index 0 is the transparent one. The pixels drawn below start at 1, so none of them can be
    // mistaken for border, and a crop leaves exactly columns 5 to 34 and rows 5 to 24, which is 30
    // x 20.
    img.fill(0);
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 35; ++x)
            img.scanLine(y)[x] = uchar(1 + (x + y) % 200);
    QDir().mkpath(QStringLiteral("images"));
    ASSERT_TRUE(img.save(QStringLiteral("images/framed.png")));

    struct Case {
        int preset, crop;
        QPoint axis;
        int width;
    };
    // Crop mode 1 measures the preset on the cropped picture: preset 9 gives its far corner, (30,
    // 20). Mode 2 measures it on the full picture and then takes off the cut border: (40, 30) less
    // 5 on both sides is (35, 25). Presets 2 and 7 change one coordinate and keep the given value,
    // 3 or 4, for the other.
    const Case cases[] = {{0, 0, {3, 4}, 40},   {9, 1, {30, 20}, 30}, {9, 2, {35, 25}, 30},
                          {5, 1, {15, 10}, 30}, {2, 0, {20, 4}, 40},  {7, 0, {3, 30}, 40}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << c.preset << " crop " << c.crop);
        QSprites sprites(nullptr, 0, false);
        buildProject(sprites);
        AddSprOptions o;
        o.group = 40;
        o.axisX = 3;
        o.axisY = 4;
        o.axisPreset = quint8(c.preset);
        o.cropMode = quint8(c.crop);
        const int at = addSprites(&sprites, 0, {QStringLiteral("images/framed.png")}, &o, nullptr);
        const QSprite *s = sprites.at(uint(at));
        EXPECT_EQ(QPoint(s->offsetX(), s->offsetY()), c.axis);
        EXPECT_EQ(s->imageProperties().width, c.width);
    }

    // Presets 1 to 9 run row by row through a 3 x 3 grid. The left column keeps the given x and
    // the top row the given y; the middle is half the size rounded down, 41 / 2 = 20 and 31 / 2 =
    // 15; the far side is the full size. Preset 0 keeps both given values, which makes it equal to
    // preset 1.
    const QPoint given(3, 4);
    const QPoint expected[] = {{3, 4},   {3, 4},   {20, 4}, {41, 4},  {3, 15},
                               {20, 15}, {41, 15}, {3, 31}, {20, 31}, {41, 31}};
    for (int preset = 0; preset <= 9; ++preset)
        EXPECT_EQ(presetAxis(preset, given, 41, 31), expected[preset]) << "preset " << preset;
}

// A picture of every colour index added with "Reversed" and a palette of its own: pixel i becomes
// 255 - i, the sprite's palette is the picture's upside down (its colour i the picture's colour
// 255 - i), and every pixel shows the colour it had in the file, the middle two (127 and 128)
// as well as the ends.
TEST(SpriteEdits, AddReversedKeepsEveryColourOfThePicture) {
    QImage every(16, 16, QImage::Format_Indexed8);
    QVector<QRgb> table;
    // Red equals the index, so no two entries are alike and a pixel that ends up on the wrong
    // entry cannot pass by having the same colour.
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, 255 - i, (i * 37) & 255);
    every.setColorTable(table);
    for (int i = 0; i < 256; ++i)
        every.scanLine(i / 16)[i % 16] = uchar(i);
    QDir().mkpath(QStringLiteral("images"));
    ASSERT_TRUE(every.save(QStringLiteral("images/every.png")));

    QSprites sprites(nullptr, 0, false);
    AddSprOptions o;
    o.group = 3;
    o.paletteMode = int(QSpritePaletteMode::OwnPalette);
    o.reversed = true;
    const int at = addSprites(&sprites, -1, {QStringLiteral("images/every.png")}, &o, nullptr);
    ASSERT_EQ(at, 0);
    const QSprite *s = sprites.at(0);
    ASSERT_NE(s->palette(), nullptr);
    const QRGBPal *pal = s->palette()->rgbPalette();
    ASSERT_NE(pal, nullptr);
    const QImage shown = s->image(QSpriteImagePalette::Default);
    // The loop below reads the scan lines as one byte per pixel, which holds just for an indexed
    // image, so a different format has to stop the test here.
    ASSERT_EQ(shown.format(), QImage::Format_Indexed8);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // For i = 10 the stored pixel is 245, and palette entry 245 holds the file's colour 10, so
        // the picture looks the same although both its indexes and its palette are mirrored.
        // Having 256 entries, the mirror has no fixed point: 127 and 128 change places.
        const QRgb file = table[i], mirrored = table[255 - i];
        EXPECT_EQ(QRgb(qRgb((*pal)[i].red, (*pal)[i].green, (*pal)[i].blue)), mirrored) << "palette colour";
        EXPECT_EQ(shown.constScanLine(i / 16)[i % 16], 255 - i) << "pixel index";
        // The mask drops the alpha byte, so just red, green and blue are compared.
        EXPECT_EQ(shown.pixel(i % 16, i / 16) & 0xFFFFFFu, file & 0xFFFFFFu) << "pixel colour";
    }
}

TEST(SpriteEdits, ChangeSpriteAsksForThePaletteUnlessTheColoursAreTheSame) {
    const QRGBPal ramp = spr::rampPal();
    QImage same = spr::indexedImage(12, 7, 90);
    same.setColorTable(tableOf(ramp));
    // the first 32 entries of the palette but a shorter table: different, and
    // nothing past its end is read
    QImage shorter = spr::indexedImage(12, 7, 91, 32);
    shorter.setColorTable(tableOf(ramp, 32));
    QImage colour = spr::colourImage(5, 5, 3, QImage::Format_RGB32);
    QImage other = same;
    // One changed entry out of 256 is enough to count as different colours and bring up the
    // question.
    QVector<QRgb> t = tableOf(ramp);
    t[200] = qRgba(1, 2, 3, 255);
    other.setColorTable(t);

    struct Case {
        const char *name;
        QImage image;
        bool accept;
        bool asked;
        int palettesAdded;
    };
    // A cancelled question does not cancel the change: the sprite still gets the new image, and
    // the picture's colours are added as one more palette. An accepted one uses the chosen
    // palette, so the number of palettes stays as it was.
    const Case cases[] = {
        {"same colours: no question, same palette", same, true, false, 0},
        {"shorter table: asked, cancelled gives its own palette", shorter, false, true, 1},
        {"true colour: asked, accepted with the sprite's palette", colour, true, true, 0},
        {"one colour differs: asked, cancelled", other, false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSprites sprites(nullptr, 0, false);
        buildProject(sprites);
        const QString original = spr::describe(sprites);
        const int palettes = sprites.paletteCount();
        // Starts with a key that differs from the expected 1,1, so the comparison below can hold
        // only if the callback really received the sprite's palette.
        QSubItem offered(99, 99);
        bool asked = false;
        ASSERT_TRUE(changeSprite(&sprites, 3, c.image, [&](const QSubItem &current) {
            asked = true;
            offered = current;
            PaletteChoice ch;
            // The palette and the mode are filled in even for a cancelled answer, so those rows
            // also check that `accepted` alone decides whether they are used.
            ch.accepted = c.accept;
            ch.palette = QSubItem(1, 1);
            ch.mode = QSpritePaletteMode::SwapPalette;
            return ch;
        }));
        EXPECT_EQ(asked, c.asked);
        if (asked) {
            EXPECT_EQ(offered, QSubItem(1, 1));
        }
        EXPECT_EQ(sprites.paletteCount(), palettes + c.palettesAdded);
        EXPECT_EQ(sprites.at(3)->imageProperties().width, c.image.width());
        if (c.palettesAdded == 0) {
            EXPECT_EQ(sprites.at(3)->palette(), sprites.paletteAt(0));
        }
        undoAll(sprites);
        EXPECT_EQ(spr::describe(sprites), original);
    }

    EXPECT_FALSE(sameColorTable(QImage(), nullptr));
    // An empty archive has no sprite at position 0; the change is reported as not done.
    QSprites none(nullptr, 0, false);
    EXPECT_FALSE(changeSprite(&none, 0, same, nullptr));
}

TEST(SpriteEdits, ReplaceNumbersKeepsSixteenBits) {
    struct Case {
        const char *text;
        QSubItem expected;
        bool changed;
    };
    // The text is a group, a comma with an index, or both, and a part left out keeps its old
    // number: ",7" turns 5,3 into 5,7. It applies as a whole or not at all, so "65536,1" does not
    // set the index to 1 although that half would fit in 16 bits.
    const Case cases[] = {
        {"12", {12, 3}, true},
        {",7", {5, 7}, true},
        {"12, 7", {12, 7}, true},
        {"abc", {5, 3}, false},
        {"12,", {5, 3}, false},
        {"123456", {5, 3}, false},
        {"65535,65535", {65535, 65535}, true},
        {"70000", {5, 3}, false},
        {"5,99999", {5, 3}, false},
        {"65536,1", {5, 3}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QSprites sprites(nullptr, 0, false);
        buildProject(sprites);
        QSprite *s = sprites.at(11); // group 5, index 3
        // The expected keys in the table build on 5,3, so a change to the project has to stop the
        // test here instead of producing confusing failures below.
        ASSERT_EQ(QSubItem(s->itemGroup(), s->itemIndex()), QSubItem(5, 3));
        EXPECT_EQ(replaceNumbers(s, QString::fromLatin1(c.text)), c.changed);
        EXPECT_EQ(QSubItem(s->itemGroup(), s->itemIndex()), c.expected);
    }
}

TEST(SpriteEdits, FindKeysAndGuideAlignment) {
    QSprites sprites(nullptr, 0, false);
    buildProject(sprites);
    const QSprite *s = sprites.at(11); // 5,3
    // The search runs over the key written as "group,index". As a regular expression the dot in
    // "5.3" stands for any character and so matches the comma, which the fixed text does not.
    EXPECT_TRUE(keyMatches(s, QStringLiteral("5,3"), false));
    EXPECT_FALSE(keyMatches(s, QStringLiteral("5.3"), false)); // fixed string: the dot is a dot
    EXPECT_TRUE(keyMatches(s, QStringLiteral("5.3"), true));
    EXPECT_TRUE(keyMatches(s, QStringLiteral("^5,\\d$"), true));

    EXPECT_EQ(alignedAxis(Align::CenterCenter, QPoint(0, 0), 41, 30), QPoint(20, 15));
    struct Case {
        Align align;
        QPoint axis;
    };
    // The axis is the chosen point of the 41 x 30 picture less the position of the guides, here
    // (3, 4). Bottom right gives (41 - 3, 30 - 4) = (38, 26), and the centre gives (20 - 3, 15 -
    // 4) = (17, 11).
    const Case cases[] = {
        {Align::TopLeft, {-3, -4}},      {Align::TopRight, {38, -4}},   {Align::BotLeft, {-3, 26}},
        {Align::BotRight, {38, 26}},     {Align::TopCenter, {17, -4}},  {Align::BotCenter, {17, 26}},
        {Align::CenterCenter, {17, 11}}, {Align::CenterLeft, {-3, 11}}, {Align::CenterRight, {38, 11}}};
    for (const Case &c : cases)
        EXPECT_EQ(alignedAxis(c.align, QPoint(3, 4), 41, 30), c.axis) << int(c.align);
}

// Every command the editor runs, each followed by a full undo: the archive is
// the original again, sprites, groups, axes, palettes and pixels.
TEST(SpriteEdits, EveryCommandUndoesToTheOriginal) {
    QSprites sprites(nullptr, 0, false);
    buildProject(sprites);
    const QString original = spr::describe(sprites);
    const QStringList files = writeImages(2, QStringLiteral("cmd"));
    QImage replacement = spr::indexedImage(15, 11, 7);
    replacement.setColorTable(tableOf(spr::smallPal(3)));

    struct Command {
        const char *name;
        std::function<void()> run;
    };
    AddSprOptions o;
    o.group = 5;
    o.firstIndex = 2;
    o.axisPreset = 8;
    o.cropMode = 2;
    // The commands share one archive and run in this order, so anything a command leaves behind
    // after its undo also spoils the comparison for those after it. The lambdas capture by
    // reference and must run while the locals above are alive.
    const Command commands[] = {
        {"add",
         [&] { addSprites(&sprites, 4, files, &o, [](quint32, quint32) { return ConflictAnswer::Yes; }); }},
        {"delete", [&] { sprites.remove(6); }},
        {"change image", [&] { changeSprite(&sprites, 2, replacement, nullptr); }},
        {"crop", [&] { sprites.at(16)->crop(); }},
        {"crop all", [&] { sprites.cropAll(true, 0, true, 0, 0); }},
        {"duplicate", [&] { sprites.at(1)->duplicate(); }},
        {"delete group", [&] { sprites.removeGroup(10, false, 11, 13); }},
        {"rename group", [&] { sprites.renameGroup(5, 7, true, 0, 0); }},
        {"replace numbers", [&] { replaceNumbers(sprites.at(0), QStringLiteral("300,4")); }},
        {"side fields",
         [&] {
             sprites.at(3)->setItemGroup(8);
             sprites.at(3)->setOffsetX(-9);
             sprites.at(3)->setFlag(QSpriteFlag::DecompressOnLoad, true);
         }},
    };
    for (const Command &c : commands) {
        SCOPED_TRACE(c.name);
        c.run();
        // Makes sure the command really did something; otherwise the comparison after the undo
        // would hold without proving anything.
        EXPECT_NE(spr::describe(sprites), original);
        undoAll(sprites);
        EXPECT_EQ(spr::describe(sprites), original);
    }
}

} // namespace

namespace {

TEST(SpriteAlignTool, ApplyShiftsTheSelectedAxesEachTime) {
    QSprites sprites(nullptr, 0, false);
    spr::addSprite(sprites, 0, 0, 10, 10, nullptr, spr::indexedImage(4, 4, 1));
    spr::addSprite(sprites, 0, 1, 7, 7, nullptr, spr::indexedImage(4, 4, 2));
    spr::addSprite(sprites, 0, 2, 0, 0, nullptr, spr::indexedImage(4, 4, 3));
    // Building the sprites may leave steps in the history; clearing it lets the count at the end
    // cover the tool's own steps alone.
    QSpritesTestAccess::history(sprites).clear();
    SprAlign dialog(nullptr, &sprites);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Alignment tool"));
    int updates = 0;
    QObject::connect(&dialog, &SprAlign::update, [&] { ++updates; });
    auto axis = [&](uint i) { return QPoint(sprites.at(i)->offsetX(), sprites.at(i)->offsetY()); };

    dialog.xVal->setValue(5);
    dialog.yVal->setValue(-3);
    dialog.pushButton->click(); // nothing selected: nothing changes, nothing said
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(axis(0), QPoint(10, 10));

    QItemSelectionModel *sel = dialog.list->selectionModel();
    // Select adds to the selection without clearing it, so rows 0 and 2 end up selected together
    // and row 1 stays out as the control.
    sel->select(sprites.index(0, 0), QItemSelectionModel::Select);
    sel->select(sprites.index(2, 0), QItemSelectionModel::Select);
    dialog.pushButton->click();
    // The values are added to the axis, not written over it: (10, 10) with (5, -3) gives (15, 7),
    // and a second click gives (20, 4).
    EXPECT_EQ(axis(0), QPoint(15, 7));
    EXPECT_EQ(axis(2), QPoint(5, -3));
    dialog.pushButton->click();
    EXPECT_EQ(axis(0), QPoint(20, 4));
    EXPECT_EQ(axis(2), QPoint(10, -6));
    EXPECT_EQ(axis(1), QPoint(7, 7));
    // The signal comes once per click that changes something, however many sprites are selected,
    // whereas the history gets one step per sprite: two clicks on two sprites make four.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(QSpritesTestAccess::history(sprites).count(), 4); // one step per sprite

    dialog.pushButton_4->click(); // Clear selection
    EXPECT_TRUE(sel->selectedRows().isEmpty());
    dialog.pushButton_3->click(); // Inverse of nothing: everything
    EXPECT_EQ(sel->selectedRows().size(), 3);
    dialog.pushButton_3->click();
    EXPECT_TRUE(sel->selectedRows().isEmpty());
    dialog.pushButton_5->click(); // Select all
    EXPECT_EQ(sel->selectedRows().size(), 3);

    // With no rows to select, the button must leave an empty selection.
    QSprites empty(nullptr, 0, false);
    SprAlign none(nullptr, &empty);
    none.pushButton_5->click();
    EXPECT_TRUE(none.list->selectionModel()->selectedRows().isEmpty());
}

} // namespace
