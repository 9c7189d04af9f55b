// Sprite archive document: accessors, checks in order, group navigation and
// bounds, group operations, auto-organize, batches and the list models.
#include "sprites_support.h"

#include <QSignalSpy>

using namespace spr;

namespace {

// Small sprite archives are built in memory, changed through the document's own operations, and
// judged by their messages, item order, signals and undo results. Each check message becomes
// kind|position|line|text, so whole lists can be compared in order: position counts from 0, with
// -1 where no single item is meant, and line is 0 for sprites and 1 for palettes. Tests that count
// undo steps or compare an undone state clear the history after their setup, so that the setup's
// steps stay out of the result.
QStringList messageTexts(const QSprites &sprites) {
    QStringList out;
    for (int i = 0; i < sprites.messages.rowCount(); ++i) {
        QMessage m = sprites.messages.message(i);
        out << QStringLiteral("%1|%2|%3|%4").arg(m.kind).arg(m.position).arg(m.line).arg(m.text);
    }
    return out;
}

// A new archive holds nothing to check: a new project shows no issue. Once
// it holds a sprite, the sprites a character needs are listed in order.
TEST(SpriteDocument, AnArchiveWithSpritesListsTheRequiredSpritesInOrder) {
    QSprites sprites(nullptr, 0, false);
    EXPECT_EQ(messageTexts(sprites), QStringList());
    QRGBPal a = rampPal();
    QSpritePalette *p = sprites.addRGBPalette(&a, false, 1, 1);
    // Sprite 9000,0 is not among the required ones, so its presence does not shorten the list of
    // 63.
    addSprite(sprites, 9000, 0, 0, 0, p, indexedImage(2, 2, 1));
    sprites.check();
    const QStringList texts = messageTexts(sprites);
    // ASSERT, because the positions read below must exist.
    ASSERT_EQ(texts.size(), 63);
    EXPECT_EQ(texts.first(), QStringLiteral("0|-1|0|Required sprite 5000, 0 is missing!"));
    // Position 3 follows the three entries of group 5000 (0, 10 and 20), so this line pins the
    // order and not only the content.
    EXPECT_EQ(texts.at(3), QStringLiteral("0|-1|0|Required sprite 5001, 0 is missing!"));
    EXPECT_EQ(texts.at(21), QStringLiteral("0|-1|0|Required sprite 5030, 0 is missing!"));
    EXPECT_EQ(texts.last(), QStringLiteral("0|-1|0|Required sprite 5072, 20 is missing!"));
    EXPECT_EQ(sprites.version(), QSprites::Version_201);
    QSprites fresh(nullptr, 0, false);
    EXPECT_TRUE(fresh.isEmpty());
    // Looking up a position or a name in an empty archive gives null or -1.
    EXPECT_EQ(fresh.at(0), nullptr);
    EXPECT_EQ(fresh.find(0, 0, 0), -1);
}

TEST(SpriteDocument, ChecksInOrder) {
    QSprites sprites(nullptr, 0, false);
    // True colour is reported for 2.00 but not for 2.01, so the version has to be set before the
    // first check.
    sprites.setVersion(QSprites::Version_200);
    QRGBPal a = rampPal();
    QSpritePalette *p = sprites.addRGBPalette(&a, false, 2, 0);
    addSprite(sprites, 5000, 0, 0, 0, p, indexedImage(2, 2, 1));    // #1
    sprites.add();                                                  // #2 empty
    addSprite(sprites, 7, 7, 0, 0, nullptr, indexedImage(2, 2, 2)); // #3 indexed without palette
    addSprite(sprites, 5000, 0, 0, 0, p, indexedImage(2, 2, 3));    // #4 duplicate of #1
    addSprite(sprites, 8, 8, 0, 0, p, colourImage(2, 2, 1, QImage::Format_RGB32)); // #5 true colour in 2.00
    // As the third holder of 5000,0 this sprite gets two warnings, for #4 first and then for #1.
    addSprite(sprites, 5000, 0, 0, 0, p, indexedImage(2, 2, 4)); // #6 duplicate of #4 and #1
    QSpritePalette *q = sprites.addRGBPalette(&a, false, 2, 0);
    // Taking the colour block away makes the second palette empty, while it still shares the name
    // 2,0 with the first.
    QSpritesTestAccess::shareBlock(q, nullptr); // empty palette, duplicate name
    sprites.check();
    QStringList texts = messageTexts(sprites);
    const QStringList head = texts.mid(0, 7);
    // The messages of the sprites come first, in archive order, then the missing required sprites,
    // then the palettes. The position field counts from 0 but the # in the text from 1: position 3
    // is sprite #4.
    EXPECT_EQ(head, (QStringList{
                        QStringLiteral("0|1|0|Empty sprite!"),
                        QStringLiteral("0|2|0|Indexed sprite without palette!"),
                        QStringLiteral("1|3|0|The group 5000, index 0 is already in use by sprite #1!"),
                        QStringLiteral("0|4|0|Image format not supported for the current version (automatic "
                                       "conversion to 8bit will be made on save)!"),
                        QStringLiteral("1|5|0|The group 5000, index 0 is already in use by sprite #4!"),
                        QStringLiteral("1|5|0|The group 5000, index 0 is already in use by sprite #1!"),
                        QStringLiteral("0|-1|0|Required sprite 5000, 10 is missing!"),
                    }));
    // Six messages concern the sprites themselves. Of the 63 required sprites only 5000,0 is
    // there, so 62 are missing, the first of them counted in the head. Two palette messages close
    // the list.
    EXPECT_EQ(texts.size(), 7 + 61 + 2);
    EXPECT_EQ(texts.at(texts.size() - 2), QStringLiteral("0|1|1|Empty palette!"));
    EXPECT_EQ(texts.last(), QStringLiteral("1|1|1|The group 2, index 0 is already in use by palette #1!"));
    sprites.setVersion(QSprites::Version_201);
    sprites.check();
    EXPECT_FALSE(messageTexts(sprites).join('\n').contains(QStringLiteral("Image format not supported")));
}

// Eight sprites and eight palettes under one group and index: each names the earlier ones
// nearest first, five at most, so that thousands under one name (a damaged archive of zeros)
// give warnings in proportion to their number, not to its square.
TEST(SpriteDocument, DuplicateWarningsNameTheFiveNearestHolders) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal();
    // Each sprite brings its own palette, so both lists hold eight items under one name, at
    // positions 0 to 7.
    for (int i = 0; i < 8; ++i)
        addSprite(sprites, 30, 1, 0, 0, sprites.addRGBPalette(&a, false, 6, 6), indexedImage(2, 2, i + 1));
    sprites.check();
    QStringList sprite, palette;
    for (const QString &t : messageTexts(sprites)) {
        if (t.contains(QStringLiteral("by sprite"))) sprite << t;
        if (t.contains(QStringLiteral("by palette"))) palette << t;
    }
    // The first item has no earlier holder, the second has one, and so on up to the sixth with
    // five. The seventh and eighth are cut to five, which makes 25.
    ASSERT_EQ(sprite.size(), 1 + 2 + 3 + 4 + 5 + 5 + 5);
    ASSERT_EQ(palette.size(), sprite.size());
    QStringList last;
    // The eighth sprite names #7 down to #3; #2 and #1 fall beyond the limit of five.
    for (int k = 7; k >= 3; --k)
        last << QStringLiteral("1|7|0|The group 30, index 1 is already in use by sprite #%1!").arg(k);
    EXPECT_EQ(sprite.mid(sprite.size() - 5), last);
    EXPECT_EQ(palette.last(), QStringLiteral("1|7|1|The group 6, index 6 is already in use by palette #3!"));
}

TEST(SpriteDocument, CharacterPalettePositionWarningIn101) {
    struct Case {
        quint32 firstGroup, firstNumber;
        bool warned;
    };
    // The second sprite uses the character palette 1,1 while the first uses another one. The
    // warning depends on the first sprite's name: 5,5 brings it, 9000,0 and 0,0 do not.
    const Case cases[] = {{5, 5, true}, {9000, 0, false}, {0, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstGroup);
        QSprites sprites(nullptr, 0, false);
        sprites.setVersion(QSprites::Version_101);
        QRGBPal a = rampPal(), b = rampPal(5);
        // This palette is added first, so the character palette is not the first of the archive
        // either.
        QSpritePalette *other = sprites.addRGBPalette(&b, false, 2, 0);
        QSpritePalette *charPal = sprites.addRGBPalette(&a, false, 1, 1);
        addSprite(sprites, c.firstGroup, c.firstNumber, 0, 0, other, indexedImage(2, 2, 1));
        addSprite(sprites, 6, 0, 0, 0, charPal, indexedImage(2, 2, 2));
        sprites.check();
        // Only the exact line for position 1 counts; other messages, such as those for required
        // sprites, may stand beside it.
        const bool warned = messageTexts(sprites).contains(
            QStringLiteral("1|1|0|Sprite can't receive the group 1 (character) palette at his position!"));
        EXPECT_EQ(warned, c.warned);
    }
}

TEST(SpriteDocument, CanSaveRules) {
    // The prompt collects the boxes that canSave shows. In this test each call adds one, whether
    // it refuses or only warns, so the count follows the calls.
    ScriptedPrompt prompt;
    QSprites sprites(nullptr, 0, false);
    EXPECT_FALSE(sprites.canSave(QSprites::Version_201));
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Save SFF"));
    EXPECT_EQ(prompt.boxes[0].text,
              QStringLiteral("You can't save an empty SFF because T.A.R.K.O. will not open it."));
    // A true-colour sprite needs no palette in 2.01, so saving is allowed with a warning; 2.00
    // refuses the same archive because it has no palettes.
    addSprite(sprites, 1, 0, 0, 0, nullptr, colourImage(3, 3, 1, QImage::Format_RGB32));
    // saved as 2.01, with the sprite the engine's default render mode does not draw named
    EXPECT_TRUE(sprites.canSave(QSprites::Version_201));
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(prompt.boxes[1].icon, QUserPrompt::Warning);
    EXPECT_EQ(prompt.boxes[1].title, QStringLiteral("Save SFF"));
    EXPECT_EQ(prompt.boxes[1].text,
              QStringLiteral("The engine draws true-colour sprites only in its render mode opengl. In its "
                             "default mode (RenderMode = system) it does not draw these sprites of the "
                             "archive:\nsprite 1,0 (#1, 24 bits)"));
    EXPECT_FALSE(sprites.canSave(QSprites::Version_200));
    EXPECT_EQ(prompt.boxes.last().text, QStringLiteral("You can't save this SFF without palettes."));
    // An indexed sprite without a palette blocks 2.01 as well.
    addSprite(sprites, 1, 1, 0, 0, nullptr, indexedImage(3, 3, 1));
    EXPECT_FALSE(sprites.canSave(QSprites::Version_201));
    EXPECT_EQ(prompt.boxes.size(), 4);
}

TEST(SpriteDocument, GroupNavigationAndBounds) {
    QSprites sprites(nullptr, 0, false);
    const quint32 groups[] = {1, 1, 2, 2, 2, 3};
    for (quint32 g : groups)
        addSprite(sprites, g, 0, 0, 0, nullptr, indexedImage(4, 6, 1));
    struct Nav {
        int position, prev, next;
    };
    // The next group is given by its first position, and from the last group it wraps to 0. The
    // previous group is also given by its first position, but the first group stays at 0 and does
    // not wrap: position 3 gives 0 and 5, position 5 gives 2 and 0.
    const Nav nav[] = {{0, 0, 2}, {1, 0, 2}, {2, 0, 5}, {3, 0, 5}, {4, 0, 5}, {5, 2, 0}};
    for (const Nav &n : nav) {
        SCOPED_TRACE(n.position);
        EXPECT_EQ(sprites.at(uint(n.position))->prevGroup(), n.prev);
        EXPECT_EQ(sprites.at(uint(n.position))->nextGroup(), n.next);
    }
    QSpritesTestAccess::setAxis(sprites.at(2), -5, -7);
    QSpritesTestAccess::setAxis(sprites.at(3), 3, 1);
    // Number 4 puts this sprite just outside the first interval and inside the second.
    QSpritesTestAccess::setNumber(sprites.at(3), 4);
    QPoint axis, extent;
    // The extent is the largest size minus axis: for the 4 by 6 image with axis -5,-7 that is 4 +
    // 5 = 9 and 6 + 7 = 13.
    sprites.groupBounds(false, 2, 0, 3, axis, extent);
    EXPECT_EQ(axis, QPoint(0, 0)); // negative axes never raise the bound; (2,4) is outside 0..3
    EXPECT_EQ(extent, QPoint(9, 13));
    // The interval to 10 takes in the sprite with axis 3,1, which raises the axis bound. Its own
    // extent of 1 by 5 would not raise the other.
    sprites.groupBounds(false, 2, 0, 10, axis, extent);
    EXPECT_EQ(axis, QPoint(3, 1));
    // With true the whole archive is measured: no sprite is in group 0, yet the extent is the same
    // as before.
    sprites.groupBounds(true, 0, 0, 0, axis, extent);
    EXPECT_EQ(extent, QPoint(9, 13));
}

TEST(SpriteDocument, SaveAlignedPutsTheAxisOnTheOrigin) {
    QTemporaryDir dir;
    QSprites sprites(nullptr, 0, false);
    QImage img = colourImage(3, 2, 1, QImage::Format_ARGB32);
    QSprite *s = addSprite(sprites, 1, 0, 1, 1, nullptr, img);
    const QString path = dir.filePath(QStringLiteral("a.png"));
    // The canvas is the axis bound plus the extent, 4 + 5 = 9 wide and 3 + 5 = 8 high. The
    // sprite's own axis 1,1 must land on 4,3, so its top left pixel goes to 3,2.
    ASSERT_TRUE(s->saveAligned(path, QPoint(4, 3), QPoint(5, 5)));
    // The conversion gives both images the same pixel format, whatever the PNG reader chose.
    QImage out = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(out.size(), QSize(9, 8));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(out.pixel(3 + x, 2 + y), img.pixel(x, y)); // whole 4-byte pixels
    // Canvas that the sprite does not cover stays fully transparent.
    EXPECT_EQ(out.pixel(0, 0), 0u);
}

TEST(SpriteDocument, RemoveGroupIntervalIsOneStep) {
    QSprites sprites(nullptr, 0, false);
    // Both ends of the interval 0 to 10 belong to it, while 11 lies just outside. The -1 is stored
    // unsigned and is outside whether it is compared as signed or unsigned.
    const int numbers[] = {0, 5, 10, 11, -1};
    for (int n : numbers)
        addSprite(sprites, 5, quint32(n), 0, 0, nullptr, indexedImage(2, 2, n + 2));
    // Number 5 is inside the interval, but the group differs, so this sprite has to stay.
    addSprite(sprites, 6, 5, 0, 0, nullptr, indexedImage(2, 2, 9));
    QSpritesTestAccess::history(sprites).clear();
    const QString before = describe(sprites);
    sprites.removeGroup(5, false, 0, 10);
    QStringList left;
    for (int i = 0; i < sprites.count(); ++i)
        left << QStringLiteral("%1,%2")
                    .arg(sprites.at(uint(i))->itemGroup())
                    .arg(qint32(sprites.at(uint(i))->itemIndex()));
    EXPECT_EQ(left, (QStringList{QStringLiteral("5,11"), QStringLiteral("5,-1"), QStringLiteral("6,5")}));
    // The three removals form a single step, so one undo brings all of them back to their places.
    EXPECT_EQ(sprites.undoStack()->count(), 1);
    EXPECT_EQ(sprites.undoStack()->text(0), QStringLiteral("removeGroup"));
    sprites.undo();
    EXPECT_EQ(describe(sprites).toStdString(), before.toStdString());
}

TEST(SpriteDocument, RenameGroupOntoUsedNumbersLeavesDuplicates) {
    QSprites sprites(nullptr, 0, false);
    addSprite(sprites, 1, 0, 0, 0, nullptr, indexedImage(2, 2, 1));
    addSprite(sprites, 2, 0, 0, 0, nullptr, indexedImage(2, 2, 2));
    QSpritesTestAccess::history(sprites).clear();
    // With true the whole group is renamed and the interval 0, 0 does not matter. The new name
    // collides with sprite #1, and the rename goes through all the same.
    sprites.renameGroup(2, 1, true, 0, 0);
    EXPECT_EQ(sprites.at(1)->itemGroup(), 1u);
    // No check() is called here: the rename itself must bring the messages up to date.
    EXPECT_TRUE(messageTexts(sprites).contains(
        QStringLiteral("1|1|0|The group 1, index 0 is already in use by sprite #1!")));
    sprites.undo();
    EXPECT_EQ(sprites.at(1)->itemGroup(), 2u);
    sprites.redo();
    EXPECT_EQ(sprites.at(1)->itemGroup(), 1u);
}

TEST(SpriteDocument, AutoOrganize201MovesInOrder) {
    QSprites sprites(nullptr, 0, false);
    for (quint32 g : {3u, 1u, 2u})
        addSprite(sprites, g, 0, 0, 0, nullptr, indexedImage(2, 2, int(g)));
    QSpritesTestAccess::history(sprites).clear();
    QSignalSpy moved(&sprites, &QAbstractItemModel::rowsMoved);
    sprites.autoOrganize();
    // From 3, 1, 2 the first move gives 1, 3, 2 and the second 1, 2, 3. Rows already in place
    // cause no signal.
    ASSERT_EQ(moved.count(), 2);
    // Argument 1 of rowsMoved is the first moved row and argument 4 the row it is put before,
    // which for a move upwards is also where it ends.
    EXPECT_EQ(moved[0][1].toInt(), 1); // from 1 to 0
    EXPECT_EQ(moved[0][4].toInt(), 0);
    EXPECT_EQ(moved[1][1].toInt(), 2); // from 2 to 1
    EXPECT_EQ(moved[1][4].toInt(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sprites.at(uint(i))->itemGroup(), quint32(i + 1));
    // One undo takes back both moves.
    sprites.undo();
    EXPECT_EQ(sprites.at(0)->itemGroup(), 3u);
}

TEST(SpriteDocument, AutoOrganize101PutsGroup9000ThenCharacterPalette) {
    QSprites sprites(nullptr, 0, false);
    sprites.setVersion(QSprites::Version_101);
    QRGBPal a = rampPal(), b = rampPal(5), c = rampPal(9);
    QSpritePalette *other = sprites.addRGBPalette(&b, false, 2, 0);
    QSpritePalette *charPal = sprites.addRGBPalette(&a, false, 1, 1);
    QSpritePalette *third = sprites.addRGBPalette(&c, false, 3, 0);
    addSprite(sprites, 10, 0, 0, 0, third, indexedImage(2, 2, 1));
    addSprite(sprites, 4, 0, 0, 0, other, indexedImage(2, 2, 2));
    // This 9000 sprite does not use the character palette and still has to come before the sprites
    // that do.
    addSprite(sprites, 9000, 1, 0, 0, other, indexedImage(2, 2, 3));
    addSprite(sprites, 20, 0, 0, 0, charPal, indexedImage(2, 2, 4));
    addSprite(sprites, 9000, 0, 0, 0, charPal, indexedImage(2, 2, 5));
    addSprite(sprites, 5, 0, 0, 0, charPal, indexedImage(2, 2, 6));
    addSprite(sprites, 2, 0, 0, 0, other, indexedImage(2, 2, 7));
    sprites.autoOrganize();
    QStringList order;
    for (int i = 0; i < sprites.count(); ++i)
        order << QStringLiteral("%1,%2")
                     .arg(sprites.at(uint(i))->itemGroup())
                     .arg(sprites.at(uint(i))->itemIndex());
    // Group 9000 leads, ordered by index whatever its palettes. Then come the users of palette 1,1
    // by group, 5 and 20, and last the others by group, 2, 4 and 10, without regard to their
    // palettes.
    EXPECT_EQ(order, (QStringList{"9000,0", "9000,1", "5,0", "20,0", "2,0", "4,0", "10,0"}));
}

TEST(SpriteDocument, PaletteOrganizeIsNotUndoable) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal(), b = rampPal(5);
    sprites.addRGBPalette(&a, false, 4, 0);
    sprites.addRGBPalette(&b, false, 1, 0);
    addSprite(sprites, 1, 0, 0, 0, nullptr, indexedImage(2, 2, 1));
    QSpritesTestAccess::history(sprites).clear();
    // This is the one recorded step. The palette reordering after it adds none, so the undo
    // reaches back to the axis.
    sprites.at(0)->setOffsetX(9);
    sprites.palettes()->autoOrganize();
    EXPECT_EQ(sprites.paletteAt(0)->itemGroup(), 1u);
    sprites.undo();
    EXPECT_EQ(sprites.at(0)->offsetX(), 0);           // the undo took back the axis ...
    EXPECT_EQ(sprites.paletteAt(0)->itemGroup(), 1u); // ... not the palette order
}

TEST(SpriteDocument, BatchNotifiesOnce) {
    QSprites sprites(nullptr, 0, false);
    addSprite(sprites, 1, 0, 0, 0, nullptr, indexedImage(2, 2, 1));
    QSpritesTestAccess::history(sprites).clear();
    // The spy starts after the setup, so it counts only the signals of the batch.
    QSignalSpy changed(sprites.notifier(), &QProjectFileNotifier::changed);
    // The three setters would each be a change of their own; between beginChange and endChange
    // they make one signal and one undo step.
    sprites.beginChange();
    sprites.at(0)->setOffsetX(1);
    sprites.at(0)->setOffsetY(2);
    sprites.at(0)->setItemGroup(3);
    sprites.endChange();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(sprites.undoStack()->count(), 1);
    sprites.undo();
    EXPECT_EQ(sprites.at(0)->offsetX(), 0);
    EXPECT_EQ(sprites.at(0)->itemGroup(), 1u);
}

TEST(SpriteDocument, AddRemoveDuplicateAndImageTables) {
    QSprites sprites(nullptr, 0, false);
    QSprite *s = addSprite(sprites, 1, 0, 2, 3, nullptr, indexedImage(3, 3, 1));
    // With Default the image carries a table of 256 zero colours, with 0 it carries none.
    EXPECT_EQ(s->image(QSpriteImagePalette::Default).colorTable(), QVector<QRgb>(256, 0u));
    EXPECT_TRUE(s->image(0).colorTable().isEmpty());
    QSpritesTestAccess::history(sprites).clear();
    sprites.add();
    sprites.undo();
    EXPECT_EQ(sprites.count(), 1);
    sprites.redo();
    EXPECT_EQ(sprites.count(), 2);
    // A sprite made by add has no image record, and the redo must bring it back in that state.
    EXPECT_EQ(sprites.at(1)->imageRecord(), nullptr);
    // The copy goes directly behind its original, so it takes position 1 from the empty sprite,
    // and both use one image record.
    s->duplicate();
    EXPECT_TRUE(sprites.at(0)->imageIsShared());
    EXPECT_TRUE(sprites.at(1)->imageIsShared());
    const QString shared = describe(sprites);
    sprites.remove(0);
    // The copy has moved up to position 0. Removing one of the two users must not take the shared
    // image away from the other.
    EXPECT_TRUE(samePixels(sprites.at(0)->image(0), indexedImage(3, 3, 1)));
    sprites.undo();
    EXPECT_EQ(describe(sprites).toStdString(), shared.toStdString());
    EXPECT_EQ(sprites.at(0)->imageRecord(), sprites.at(1)->imageRecord()); // the restored sprite shares again
}

TEST(SpriteDocument, ListModelsPassTheModelTester) {
    ModelTesterLog log;
    QSprites sprites(nullptr, 0, false);
    // In Warning mode a broken model rule becomes a logged message instead of ending the program,
    // and the log has to stay empty to the end.
    QAbstractItemModelTester spritesTester(&sprites, QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester palettesTester(sprites.palettes(),
                                            QAbstractItemModelTester::FailureReportingMode::Warning);
    // The testers are attached before the fixture is built, so the row insertions are watched too.
    buildFullFixture(sprites);
    EXPECT_EQ(sprites.data(sprites.index(2), Qt::DisplayRole).toString(), QStringLiteral("5, 0"));
    EXPECT_FALSE(sprites.data(sprites.index(2), Qt::EditRole).isValid());
    EXPECT_EQ(sprites.palettes()->data(sprites.palettes()->index(1), Qt::DisplayRole).toString(),
              QStringLiteral("2, 0"));
    // Moves, removals and the undo steps after them send different row signals, and each has to
    // keep both models consistent for the testers.
    sprites.autoOrganize();
    sprites.removePalette(0);
    sprites.removeGroup(5, true, 0, 0);
    sprites.undo();
    sprites.undo();
    EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join('\n').toStdString();
}

} // namespace
