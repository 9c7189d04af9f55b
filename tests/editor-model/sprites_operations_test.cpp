// Sprite image operations, save checks and palette operations.
#include "sprites_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "editor/model/qimageutils.h"

using namespace spr;

namespace {

// Each case runs on its own collection and its own prompt, so the box count belongs to one pair of
// version and mode. A warning does not refuse the picture: the sprite must hold an image record in
// every case.
TEST(SpriteImages, TrueColourWarningDependsOnVersionAndMode) {
    struct Case {
        quint32 version;
        QSpritePaletteMode mode;
        int boxes;
    };
    // The pairs differ in one thing at a time: the first and third only in version, the first and
    // fourth only in mode. A change in the expected count can so be traced to one of the two.
    const Case cases[] = {{QSprites::Version_200, QSpritePaletteMode::Ignore, 1},
                          {QSprites::Version_101, QSpritePaletteMode::OwnPalette, 1},
                          {QSprites::Version_201, QSpritePaletteMode::Ignore, 0},
                          {QSprites::Version_200, QSpritePaletteMode::AdaptImage, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.mode));
        ScriptedPrompt prompt;
        QSprites sprites(nullptr, 0, false);
        sprites.setVersion(c.version);
        QSprite *s = sprites.add();
        // Numbered before the image is set, because the warning text names the sprite by these
        // numbers.
        s->setSubItem(QSubItem(4, 2));
        s->setImage(colourImage(3, 3, 1, QImage::Format_RGB32), QSpriteShareMode::Share, false, c.mode,
                    QSubItem());
        // An assertion and not an expectation: the lines below index the first box, which must not
        // happen on an empty list.
        ASSERT_EQ(prompt.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Warning!"));
            EXPECT_TRUE(prompt.boxes[0].text.startsWith(
                QStringLiteral("The image to be set to the sprite 4,2 (#1) isn't color indexed.")));
        }
        EXPECT_NE(s->imageRecord(), nullptr); // set all the same
    }
}

// The limit is tested on both sides: 65536 in either direction is refused with one box, leaving
// the pixels and the undo stack alone, while 65535 is accepted.
TEST(SpriteImages, PicturesLargerThanASpriteCanHoldAreRefused) {
    QSprites sprites(nullptr, 0, false);
    QSprite *s = addSprite(sprites, 4, 2, 0, 0, nullptr, indexedImage(3, 2, 1));
    const QImage before = s->image(0);
    // Read after the sprite is set up, so that steps recorded by the setup do not count; a refused
    // picture must add none.
    const int steps = sprites.undoStack()->count();
    // One side at a time goes one over the limit while the other stays 1. That checks width and
    // height separately and keeps the pictures small in memory.
    for (QSize size : {QSize(65536, 1), QSize(1, 65536)}) {
        SCOPED_TRACE(size.width());
        // A fresh prompt for each size, so that one box means one box for this size and not a
        // running total.
        ScriptedPrompt prompt;
        QImage big(size, QImage::Format_Indexed8);
        big.fill(7);
        s->setImage(big, QSpriteShareMode::Share, false, QSpritePaletteMode::Ignore, QSubItem());
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Warning!"));
        EXPECT_EQ(prompt.boxes[0].text,
                  QStringLiteral(
                      "The image to be set to the sprite 4,2 (#1) is %1 x %2 pixels.\nA sprite can be at "
                      "most 65535 x 65535 pixels; it stays as it was.")
                      .arg(size.width())
                      .arg(size.height()));
        EXPECT_TRUE(samePixels(s->image(0), before));
        EXPECT_EQ(sprites.undoStack()->count(), steps);
    }
    // the largest size a sprite holds is taken
    QImage widest(65535, 1, QImage::Format_Indexed8);
    widest.fill(3);
    s->setImage(widest, QSpriteShareMode::Share, false, QSpritePaletteMode::Ignore, QSubItem());
    EXPECT_EQ(s->imageProperties().width, 65535);
}

// Sharing is judged by the identity of the image record, not by equal pixels: all three sprites
// show the same picture, but a and b must point to one record and c to another.
TEST(SpriteImages, ShareReusesIdenticalDataAndNoShareDoesNot) {
    QSprites sprites(nullptr, 0, false);
    QSprite *a = addSprite(sprites, 1, 0, 0, 0, nullptr, indexedImage(4, 4, 1));
    QSprite *b = sprites.add();
    b->setImage(indexedImage(4, 4, 1), QSpriteShareMode::Share, false, QSpritePaletteMode::Ignore,
                QSubItem());
    EXPECT_EQ(a->imageRecord(), b->imageRecord());
    QSprite *c = sprites.add();
    c->setImage(indexedImage(4, 4, 1), QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore,
                QSubItem());
    EXPECT_NE(c->imageRecord(), a->imageRecord());
}

// Plays the part of the user's answer to the sharing question: it notes which positions were
// offered and cuts the list down to those that shall follow the change.
class KeepTwo : public QObject {
  public:
    QList<uint> offered;
    // The list comes by non-const reference, so shortening it here is how the answer gets back to
    // the sender. That needs a direct call, which the default connection gives when both objects
    // live in the same thread.
    void onSharing(QList<uint> &positions) {
        offered = positions;
        positions = positions.mid(0, 2);
    }
};

// Four sprites hold one record and the last gets a new picture. Of the offered 0, 1 and 2 the
// receiver keeps 0 and 1, so these follow sprite 3 to the new picture while 2 stays with the old
// one.
TEST(SpriteImages, AskToShareLetsTheReceiverChooseFollowers) {
    QSprites sprites(nullptr, 0, false);
    QSprite *first = addSprite(sprites, 1, 0, 0, 0, nullptr, indexedImage(4, 4, 1));
    for (int i = 1; i < 4; ++i)
        QSpritesTestAccess::shareRecord(sprites.add(), first);
    KeepTwo answer;
    QObject::connect(&sprites, &QSprites::dataSharing, &answer, &KeepTwo::onSharing);
    sprites.at(3)->setImage(indexedImage(4, 4, 9), QSpriteShareMode::AskToShare, false,
                            QSpritePaletteMode::Ignore, QSubItem());
    // The sprite being changed, position 3, is not in the list: the question concerns the other
    // sharers.
    EXPECT_EQ(answer.offered, (QList<uint>{0, 1, 2}));
    const QImage fresh = indexedImage(4, 4, 9);
    EXPECT_TRUE(samePixels(sprites.at(0)->image(0), fresh));
    EXPECT_TRUE(samePixels(sprites.at(1)->image(0), fresh));
    EXPECT_TRUE(samePixels(sprites.at(3)->image(0), fresh));
    EXPECT_TRUE(samePixels(sprites.at(2)->image(0), indexedImage(4, 4, 1)));
    // A single undo has to bring back the changed sprite and its two followers together.
    sprites.undo();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(samePixels(sprites.at(uint(i))->image(0), indexedImage(4, 4, 1))) << i;
}

// The palettes are matched by colour although entry 0 differs in alpha. Changing one entry, number
// 5, is then enough to make a second palette.
TEST(SpriteImages, OwnPaletteReusesAnEqualPalette) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal();
    QSpritePalette *existing = sprites.addRGBPalette(&a, false, 1, 1);
    QImage img = indexedImage(4, 4, 1);
    QVector<QRgb> table;
    palToColorTable(&a, table);
    table[0] |= 0xFF000000u; // the image's colour 0 is opaque; the palette makes it transparent
    img.setColorTable(table);
    QSprite *s = sprites.add();
    s->setImage(img, QSpriteShareMode::Share, false, QSpritePaletteMode::OwnPalette, QSubItem());
    // The same palette object, not an equal copy, which the unchanged count of 1 confirms.
    EXPECT_EQ(s->palette(), existing);
    EXPECT_EQ(sprites.paletteCount(), 1);
    // a new palette is made for other colours, and undone with the image
    table[5] = qRgb(1, 2, 3);
    img.setColorTable(table);
    QSprite *t = sprites.add();
    t->setImage(img, QSpriteShareMode::Share, false, QSpritePaletteMode::OwnPalette, QSubItem());
    EXPECT_EQ(sprites.paletteCount(), 2);
    EXPECT_EQ(t->palette(), sprites.paletteAt(1));
    EXPECT_EQ(t->palette()->itemGroup(), 0u);
    // One step takes back both the palette that was added and the sprite's link to it; the sprite
    // had none before.
    sprites.undo();
    EXPECT_EQ(sprites.paletteCount(), 1);
    EXPECT_EQ(t->palette(), nullptr);
}

// Adapting changes the pixels to fit the named palette, while swapping keeps the indices and
// changes the palette. When the palette asked for does not exist, swapping falls back to one made
// from the image.
TEST(SpriteImages, AdaptAndSwapPalette) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal();
    QSpritePalette *target = sprites.addRGBPalette(&a, false, 7, 3);
    QSprite *s = sprites.add();
    QImage colour(2, 1, QImage::Format_RGB32);
    // The pixels are exact colours of entries 10 and 200, so the conversion has one right answer
    // for each. The alpha byte is set because RGB32 expects 0xFF there.
    colour.setPixel(0, 0, a[10].toQRgb() | 0xFF000000u);
    colour.setPixel(1, 0, a[200].toQRgb() | 0xFF000000u);
    s->setImage(colour, QSpriteShareMode::Share, false, QSpritePaletteMode::AdaptImage, QSubItem(7, 3));
    EXPECT_EQ(s->palette(), target);
    QImage got = s->image(0);
    ASSERT_EQ(got.format(), QImage::Format_Indexed8);
    EXPECT_EQ(got.constScanLine(0)[0], 10);
    EXPECT_EQ(got.constScanLine(0)[1], 200);
    QSprite *t = addSprite(sprites, 1, 1, 0, 0, nullptr, indexedImage(2, 2, 1));
    t->setImage(indexedImage(2, 2, 3), QSpriteShareMode::Share, false, QSpritePaletteMode::SwapPalette,
                QSubItem(9, 9));                   // no such palette
    EXPECT_EQ(t->palette(), sprites.paletteAt(1)); // its own, from the image
    t->setImage(indexedImage(2, 2, 3), QSpriteShareMode::Share, false, QSpritePaletteMode::SwapPalette,
                QSubItem(7, 3));
    // Now 7,3 does exist, so the sprite leaves the palette of its own and takes that one.
    EXPECT_EQ(t->palette(), target);
}

// Index and table are reversed together, so the colours on screen stay. A pixel of index 10
// becomes 245, and entry 245 of the new table must hold what entry 10 held, (10, 245, 5).
TEST(SpriteImages, ReverseIndicesKeepsThePicture) {
    QSprites sprites(nullptr, 0, false);
    QImage img = indexedImage(5, 3, 1);
    QVector<QRgb> table;
    // Red equals the index, so no two entries are alike and a wrongly moved entry shows up in the
    // colour comparison.
    for (int i = 0; i < 256; ++i)
        table << qRgb(i, 255 - i, i / 2);
    img.setColorTable(table);
    QSprite *s = sprites.add();
    s->setImage(img, QSpriteShareMode::Share, true, QSpritePaletteMode::OwnPalette, QSubItem());
    QImage got = s->image(QSpriteImagePalette::Default);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(got.constScanLine(y)[x], 255 - img.constScanLine(y)[x]);
            // The mask drops the alpha byte, so the comparison covers red, green and blue.
            EXPECT_EQ(got.pixel(x, y) & 0xFFFFFFu, img.pixel(x, y) & 0xFFFFFFu);
        }
}

// The content spans columns 3 to 5 and rows 2 to 4, so 8 x 6 becomes 3 x 3 and every axis loses
// 3,2. Each sharer has an axis of its own: 10,20 becomes 7,18, then 1,2 becomes -2,0 and 0,0
// becomes -3,-2.
TEST(SpriteImages, CropMovesTheAxisOfEverySharer) {
    QSprites sprites(nullptr, 0, false);
    QImage img(8, 6, QImage::Format_Indexed8);
    img.fill(0);
    img.scanLine(2)[3] = 5, img.scanLine(4)[5] = 6;
    QSprite *a = addSprite(sprites, 1, 0, 10, 20, nullptr, img);
    QSprite *b = sprites.add();
    QSpritesTestAccess::shareRecord(b, a);
    QSpritesTestAccess::setAxis(b, 1, 2);
    QSprite *c = sprites.add();
    QSpritesTestAccess::shareRecord(c, a);
    // Forgets the steps of the setup, so that the count of 1 and the text of step 0 below belong
    // to the crop.
    QSpritesTestAccess::history(sprites).clear();
    a->crop();
    EXPECT_EQ(a->imageProperties().width, 3);
    EXPECT_EQ(a->imageProperties().height, 3);
    EXPECT_EQ(QPoint(a->offsetX(), a->offsetY()), QPoint(7, 18));
    EXPECT_EQ(QPoint(b->offsetX(), b->offsetY()), QPoint(-2, 0));
    EXPECT_EQ(QPoint(c->offsetX(), c->offsetY()), QPoint(-3, -2));
    // The crop must not split the sharers: both still point to one record.
    EXPECT_EQ(b->imageRecord(), a->imageRecord());
    EXPECT_EQ(sprites.undoStack()->count(), 1);
    EXPECT_EQ(sprites.undoStack()->text(0), QStringLiteral("crop"));
    EXPECT_EQ(sprites.undoStack()->command(0)->childCount(),
              4); // image, and one info step for each of the three
    sprites.undo();
    EXPECT_TRUE(samePixels(b->image(0), img));
    EXPECT_EQ(QPoint(c->offsetX(), c->offsetY()), QPoint(0, 0));
    // nothing to crop: no step
    QSprite *full = addSprite(sprites, 2, 0, 0, 0, nullptr, indexedImage(3, 3, 1, 5));
    // Puts a 2 x 2 picture filled with index 1 straight into the record. Its content reaches all
    // four borders, so there is nothing to cut off.
    QSpritesTestAccess::record(full)->setImage([] {
        QImage i(2, 2, QImage::Format_Indexed8);
        i.fill(1);
        return i;
    }());
    // Read after the picture was replaced, so whatever that recorded is already in the number.
    const int steps = sprites.undoStack()->count();
    full->crop();
    EXPECT_EQ(sprites.undoStack()->count(), steps);
}

// Two sprites of group 5 share one record. The single content pixel lies at 3,3, so each axis goes
// from 4,4 to 1,1; handling the shared image once for each sprite would shift them again.
TEST(SpriteImages, CropAllCropsASharedImageOnce) {
    QSprites sprites(nullptr, 0, false);
    QImage img(6, 6, QImage::Format_Indexed8);
    img.fill(0);
    img.scanLine(3)[3] = 9;
    QSprite *a = addSprite(sprites, 5, 0, 4, 4, nullptr, img);
    QSprite *b = addSprite(sprites, 5, 1, 4, 4, nullptr, img);
    QSpritesTestAccess::shareRecord(b, a);
    addSprite(sprites, 6, 0, 4, 4, nullptr, img);
    QSpritesTestAccess::history(sprites).clear();
    QSignalSpy progress(&sprites, &QSprites::progress);
    // Not everything, but group 5 as a whole; the number range at the end, 0 to 0, does not limit
    // it, as sprite 5,1 is moved too.
    sprites.cropAll(false, 5, true, 0, 0);
    EXPECT_EQ(QPoint(a->offsetX(), a->offsetY()), QPoint(1, 1));
    EXPECT_EQ(QPoint(b->offsetX(), b->offsetY()), QPoint(1, 1)); // moved once, not twice
    // The sprite of group 6 holds an equal picture but is outside the selection, so it keeps its
    // width of 6.
    EXPECT_EQ(sprites.at(2)->imageProperties().width, 6);
    EXPECT_EQ(progress.count(), 4);
    EXPECT_EQ(sprites.undoStack()->count(), 1);
    sprites.undo();
    EXPECT_EQ(QPoint(b->offsetX(), b->offsetY()), QPoint(4, 4));
    EXPECT_EQ(a->imageProperties().width, 6);
}

// Crop of a selection crops every sprite it names and no other: the whole archive, a whole group,
// or the numbers first to last of a group, both ends taken. What is cropped is what the saved
// archive holds: each sprite of the selection at the size of its content with its axis moved
// by what was cut, every other as it was.
TEST(SpriteImages, CropOfASelectionCropsFirstToLastInTheSavedArchive) {
    // The range cases cover a middle part, a single number, a full span, a span whose first number
    // 6,0 does not exist, and one that meets no sprite. In the first two cases the first and last
    // numbers are 0 and must have no effect.
    const struct {
        const char *what;
        bool all;
        quint32 group;
        bool wholeGroup;
        int first, last;
        QStringList cropped; // group,number
    } cases[] = {
        {"everything", true, 0, false, 0, 0, {"5,0", "5,1", "5,2", "5,3", "6,1"}},
        {"group 5", false, 5, true, 0, 0, {"5,0", "5,1", "5,2", "5,3"}},
        {"5,1 to 5,2", false, 5, false, 1, 2, {"5,1", "5,2"}},
        {"5,2 to 5,2", false, 5, false, 2, 2, {"5,2"}},
        {"5,0 to 5,3", false, 5, false, 0, 3, {"5,0", "5,1", "5,2", "5,3"}},
        {"6,0 to 6,1", false, 6, false, 0, 1, {"6,1"}},
        {"5,7 to 5,9: none", false, 5, false, 7, 9, {}},
    };
    // One directory serves all cases and is removed with its contents at the end of the test; the
    // case number in the file name keeps the archives apart.
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QSprites sprites(nullptr, 0, false);
        QRGBPal p = rampPal();
        QSpritePalette *pal = sprites.addRGBPalette(&p, false, 1, 1);
        // 6 x 5 pictures whose content is one pixel at 2,3: a crop leaves 1 x 1, the axis moved by 2,3
        for (const auto &n :
             {qMakePair(5, 0), qMakePair(5, 1), qMakePair(5, 2), qMakePair(5, 3), qMakePair(6, 1)}) {
            QImage img(6, 5, QImage::Format_Indexed8);
            img.fill(0);
            // The value marks the sprite by its number, so 5,2 holds 11. Sprites 5,1 and 6,1 both
            // hold 10 and thus have equal pictures, yet cropping group 5 must leave 6,1 as it was.
            img.scanLine(3)[2] = uchar(9 + n.second);
            addSprite(sprites, quint32(n.first), quint32(n.second), 10, 20, pal, img);
        }
        sprites.cropAll(c.all, c.group, c.wholeGroup, c.first, c.last);
        // The loop variable is a reference into the array, so the pointer difference is the index
        // of the case. A copy would break this.
        const QString path = dir.filePath(QStringLiteral("crop%1.sff").arg(&c - cases));
        // The checks below run on a second collection read back from the file, so they see what
        // was saved and not the state in memory.
        ASSERT_TRUE(sprites.toFile(path, QSprites::Version_201));
        QSprites saved(nullptr, 0, false);
        ASSERT_TRUE(saved.fromFile(path));
        ASSERT_EQ(saved.count(), 5);
        for (int i = 0; i < saved.count(); ++i) {
            const QSprite *s = saved.at(uint(i));
            const QString name = QStringLiteral("%1,%2").arg(s->itemGroup()).arg(s->itemIndex());
            SCOPED_TRACE(name.toStdString());
            const bool cropped = c.cropped.contains(name);
            const QImage img = s->image(0);
            EXPECT_EQ(img.size(), cropped ? QSize(1, 1) : QSize(6, 5));
            // The content pixel at 2,3 moves to 0,0, so the axis 10,20 becomes 8,17 and still
            // marks the same spot of the picture.
            EXPECT_EQ(QPoint(s->offsetX(), s->offsetY()), cropped ? QPoint(8, 17) : QPoint(10, 20));
            const QPoint content = cropped ? QPoint(0, 0) : QPoint(2, 3);
            EXPECT_EQ(img.pixelIndex(content), int(9 + s->itemIndex()));
        }
    }
}

// Splitting replaces the sprite by three, so 11 sprites become 13. The results take the source's
// group, axis and flags, and are numbered on from it: 5,2 then 5,3 and 5,4.
TEST(SpriteImages, SplitRGBMakesThreeChannelSprites) {
    QSprites sprites(nullptr, 0, false);
    // Ten sprites ahead put the source at position 10, which is where the three results are looked
    // up.
    for (int i = 0; i < 10; ++i)
        addSprite(sprites, 1, quint32(i), 0, 0, nullptr, colourImage(2, 2, i, QImage::Format_RGB32));
    QImage img = colourImage(4, 3, 5, QImage::Format_RGB32);
    QSprite *s = addSprite(sprites, 5, 2, 3, 4, nullptr, img);
    QSpritesTestAccess::setFlags(s, 1);
    QSpritesTestAccess::history(sprites).clear();
    const QString before = describe(sprites);
    s->splitRGB();
    ASSERT_EQ(sprites.count(), 13);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        QSprite *t = sprites.at(uint(10 + c));
        EXPECT_EQ(t->itemGroup(), 5u);
        EXPECT_EQ(t->itemIndex(), quint32(2 + c));
        EXPECT_EQ(QPoint(t->offsetX(), t->offsetY()), QPoint(3, 4));
        EXPECT_EQ(t->flags(), 1);
        ASSERT_NE(t->palette(), nullptr);
        EXPECT_EQ(t->palette()->itemGroup(), 5u);
        QImage got = t->image(0);
        ASSERT_EQ(got.format(), QImage::Format_Indexed8);
        // Gives 16, 8 and 0 for c of 0, 1 and 2, the places of red, green and blue in a 0xAARRGGBB
        // pixel.
        const int shift = 16 - 8 * c;
        EXPECT_EQ(got.constScanLine(2)[3], (img.pixel(3, 2) >> shift) & 0xFF);
        // The index is the channel's value itself, so entry 100 must be 100 in this sprite's
        // channel and 0 in the other two.
        EXPECT_EQ(t->palette()->colors().at(100), qRgb(c == 0 ? 100 : 0, c == 1 ? 100 : 0, c == 2 ? 100 : 0));
    }
    EXPECT_EQ(sprites.undoStack()->count(), 1);
    EXPECT_EQ(sprites.undoStack()->text(0), QStringLiteral("splitRGB"));
    sprites.undo();
    EXPECT_EQ(describe(sprites).toStdString(), before.toStdString());
}

// Numbers, axis and flags have to survive the way through the clipboard as keys of the image. An
// image without such keys is still accepted and gets 0,0 for both.
TEST(SpriteImages, PasteReadsTheKeysThatCopyWrites) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal();
    QSpritePalette *p = sprites.addRGBPalette(&a, false, 1, 1);
    QSprite *s = addSprite(sprites, 12, 34, -5, 6, p, indexedImage(4, 3, 1));
    QSpritesTestAccess::setFlags(s, 1);
    sprites.setCurrentIndex(0);
    sprites.copy();
    // Keeps the setup out of the history, so that the paste alone has to account for the one step
    // counted below.
    QSpritesTestAccess::history(sprites).clear();
    ASSERT_TRUE(sprites.paste());
    ASSERT_EQ(sprites.count(), 2);
    QSprite *t = sprites.at(0);
    EXPECT_EQ(QSubItem(t->itemGroup(), t->itemIndex()), QSubItem(12, 34));
    EXPECT_EQ(QPoint(t->offsetX(), t->offsetY()), QPoint(-5, 6));
    EXPECT_EQ(t->flags(), 1);
    EXPECT_EQ(t->palette(), p); // the image's colours are the palette's
    EXPECT_TRUE(samePixels(t->image(0), s->image(0)));
    EXPECT_EQ(sprites.currentIndex(), 1);
    EXPECT_EQ(sprites.undoStack()->count(), 1);
    sprites.undo();
    EXPECT_EQ(sprites.count(), 1);
    // an image without keys
    QGuiApplication::clipboard()->setImage(colourImage(2, 2, 1, QImage::Format_ARGB32));
    ASSERT_TRUE(sprites.paste());
    // After the undo the one sprite left is 12,34, so the 0,0 found at position 1 belongs to the
    // pasted picture.
    QSprite *u = sprites.at(1);
    EXPECT_EQ(QSubItem(u->itemGroup(), u->itemIndex()), QSubItem(0, 0));
    EXPECT_EQ(QPoint(u->offsetX(), u->offsetY()), QPoint(0, 0));
    QGuiApplication::clipboard()->clear();
    // With nothing on the clipboard the paste reports failure.
    EXPECT_FALSE(sprites.paste());
}

// Goes through the save checks in turn: an empty sprite stops the save, a true colour image is
// converted for version 101 in steps that can be undone, and an empty palette stops the save
// again.
TEST(SpriteImages, ClearKeepsPalettesAndValidateConvertsTrueColour) {
    ScriptedPrompt prompt;
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal();
    QSpritePalette *p = sprites.addRGBPalette(&a, false, 1, 1);
    sprites.add();
    // The box counts sprites from 1, so its index 1 is the sprite at position 0.
    EXPECT_FALSE(sprites.validateForSave(true));
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Empty sprite!"));
    EXPECT_EQ(
        prompt.boxes[0].text,
        QStringLiteral("The sprite at index 1 is empty. You can't save a SFF file with an empty sprite."));
    sprites.clear();
    EXPECT_EQ(sprites.count(), 0);
    EXPECT_EQ(sprites.paletteCount(), 1);
    EXPECT_EQ(sprites.undoStack()->count(), 0);
    // 20 x 20 gives room for 400 different colours, more than the 256 that an indexed image can
    // hold.
    QImage colour = colourImage(20, 20, 3, QImage::Format_ARGB32);
    QSprite *s = addSprite(sprites, 1, 0, 0, 0, nullptr, colour);
    QSprite *shared = sprites.add();
    QSpritesTestAccess::shareRecord(shared, s);
    sprites.setVersion(QSprites::Version_101);
    // Marks the state that the undo loop below returns to: the true colour image, shared by both
    // sprites.
    QSpritesTestAccess::history(sprites).clear();
    ASSERT_TRUE(sprites.validateForSave(false));
    ASSERT_EQ(s->imageProperties().format, quint32(QImage::Format_Indexed8));
    // The shared image must be converted as one, or the two sprites would end up on separate
    // records.
    EXPECT_EQ(shared->imageRecord(), s->imageRecord());
    ASSERT_NE(s->palette(), nullptr);
    QImage shown = s->image(QSpriteImagePalette::Default);
    QVector<QRgb> distinct;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (!distinct.contains(shown.pixel(x, y))) distinct << shown.pixel(x, y);
    EXPECT_LE(distinct.size(), 256);
    EXPECT_GE(sprites.undoStack()->count(), 1);
    // The number of steps that the conversion records is left open, so the test undoes until none
    // is left.
    while (sprites.undoStack()->canUndo())
        sprites.undo();
    EXPECT_EQ(s->imageProperties().format, quint32(QImage::Format_ARGB32));
    // an empty palette stops the save
    QSpritesTestAccess::shareBlock(p, nullptr);
    EXPECT_FALSE(sprites.validateForSave(false));
    EXPECT_EQ(prompt.boxes.last().title, QStringLiteral("Empty palette!"));
}

// Keeps each call's list separately, so that a test can check how often the signal came as well as
// what it carried. It changes nothing in the collection.
class OrderSpy : public QObject {
  public:
    QList<QList<uint>> calls;
    void onOrder(QList<uint> positions) { calls << positions; }
};

// Positions 0, 1 and 3 use the palette 1,1, and position 2 with another palette breaks the run.
// Position 3 alone is reported, since it comes after the break.
TEST(SpriteImages, ValidateAsksForTheOrderOfCharacterPaletteSprites) {
    QSprites sprites(nullptr, 0, false);
    sprites.setVersion(QSprites::Version_101);
    QRGBPal a = rampPal(), b = rampPal(5);
    QSpritePalette *charPal = sprites.addRGBPalette(&a, false, 1, 1);
    QSpritePalette *other = sprites.addRGBPalette(&b, false, 2, 0);
    addSprite(sprites, 9000, 0, 0, 0, charPal, indexedImage(2, 2, 1));
    addSprite(sprites, 5, 0, 0, 0, charPal, indexedImage(2, 2, 2));
    addSprite(sprites, 6, 0, 0, 0, other, indexedImage(2, 2, 3));
    addSprite(sprites, 7, 0, 0, 0, charPal, indexedImage(2, 2, 4));
    OrderSpy spy;
    QObject::connect(&sprites, &QSprites::orderMustBeChanged, &spy, &OrderSpy::onOrder);
    ASSERT_TRUE(sprites.validateForSave(true));
    ASSERT_EQ(spy.calls.size(), 1);
    EXPECT_EQ(spy.calls[0], QList<uint>{3});
    // The order is still the same, as the receiver moved nothing. With false the signal is not
    // sent, so the count stays at 1.
    ASSERT_TRUE(sprites.validateForSave(false));
    EXPECT_EQ(spy.calls.size(), 1);
}

// --- palettes ---------------------------------------------------------------------

TEST(SpritePalettes, AddRules) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal();
    QSpritePalette *first = sprites.addRGBPalette(&a, false, 3, 0);
    for (int n : {3, 7})
        sprites.addRGBPalette(&a, true, 3, n);
    EXPECT_EQ(sprites.paletteCount(), 1); // reuse returns the equal palette
    const int steps = sprites.undoStack()->count();
    EXPECT_EQ(sprites.addRGBPalette(&a, true, 9, 9), first);
    EXPECT_EQ(sprites.undoStack()->count(), steps); // and records nothing
    QRGBPal b = rampPal(1), c = rampPal(2);
    sprites.addRGBPalette(&b, false, 3, 3);
    sprites.addRGBPalette(&c, false, 3, 7);
    // A number of -1 asks for the next one in the group. Group 3 holds 0, 3 and 7, so the result
    // is 8: one past the highest, not the first gap.
    EXPECT_EQ(sprites.addRGBPalette(&a, false, 3, -1)->itemIndex(), 8u);
    EXPECT_EQ(sprites.paletteAt(3)->rgbPalette(),
              first->rgbPalette()); // without reuse an equal block is shared
    QRGBPal small = smallPal();
    EXPECT_EQ(sprites.addRGBPalette(&small, false, 4, 0)->colorCount(), 32u);
    // Entry 40 lies past the first 32, so a colour there makes the palette count as a full one of
    // 256.
    small[40] = QRGBAColor(1, 1, 1, 255);
    EXPECT_EQ(sprites.addRGBPalette(&small, false, 4, 1)->colorCount(), 256u);
    QVector<QRgb> list;
    palToColorTable(&c, list);
    QSpritePalette *inserted = sprites.insertPalette(2, list, false, 9);
    EXPECT_EQ(inserted->index(), 2);
    EXPECT_EQ(inserted->itemIndex(), 2u);
    // A count above the 256 entries a palette has is cut to 256.
    inserted->setColorCount(300);
    EXPECT_EQ(inserted->colorCount(), 256u);
}

// Starts from three different palettes and follows which of them share a colour block after each
// way of setting colours: sharing by equal content, a change for all sharers, and a change for
// one.
TEST(SpritePalettes, SetPalSharing) {
    ScriptedPrompt prompt;
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal(), b = rampPal(1), c = rampPal(2);
    QSpritePalette *pa = sprites.addRGBPalette(&a, true, 1, 0);
    QSpritePalette *pb = sprites.addRGBPalette(&b, true, 1, 1);
    pb->setPal(&a, QSpriteShareMode::Share);
    EXPECT_EQ(pa->rgbPalette(), pb->rgbPalette()); // equal colours share one block
    QSpritePalette *pc = sprites.addRGBPalette(&c, true, 1, 2);
    QSpritesTestAccess::shareBlock(pc, pa); // three palettes on one block
    prompt.answers = {QUserPrompt::Yes};
    pc->setPal(&b, QSpriteShareMode::AskToShare);
    // The single box also shows that the plain Share call above asked nothing.
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Palette changes"));
    EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::Yes);
    // Yes carries the new colours to every palette on the block, though the call was made on one
    // of them.
    for (QSpritePalette *p : {pa, pb, pc})
        EXPECT_EQ(p->colors().at(5), b[5].toQRgb());
    prompt.answers = {QUserPrompt::No};
    pc->setPal(&c, QSpriteShareMode::AskToShare);
    // No gives the changed palette a block of its own; the others keep the colours they had from
    // the Yes answer.
    EXPECT_NE(pc->rgbPalette(), pa->rgbPalette());
    EXPECT_EQ(pa->colors().at(5), b[5].toQRgb());
    EXPECT_EQ(pc->colors().at(5), c[5].toQRgb());
}

TEST(SpritePalettes, RemovalsAndMerging) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal(), b = rampPal(1);
    QSpritePalette *pa = sprites.addRGBPalette(&a, true, 2, 0);
    QSpritePalette *pb = sprites.addRGBPalette(&b, true, 2, 1);
    QSpritePalette *pc = sprites.addRGBPalette(&b, false, 2, 2);
    // Needed because the palette was added with the colours of B and would share that block. Now
    // it equals A in content but not in identity, which makes the merge below compare colours.
    pc->setPal(&a, QSpriteShareMode::NoShare); // equal to A in colours, its own block
    pc->setColorCount(32);                     // the colour count is not compared
    QSprite *s = addSprite(sprites, 1, 0, 0, 0, pc, indexedImage(2, 2, 1));
    addSprite(sprites, 1, 1, 0, 0, pb, indexedImage(2, 2, 2));
    QSpritesTestAccess::history(sprites).clear();
    const QString before = describe(sprites);
    sprites.removeDuplicatePalettes();
    EXPECT_EQ(sprites.paletteCount(), 2);
    // The sprite used the palette that was merged away, so it has to be moved to the one that
    // stays.
    EXPECT_EQ(s->palette(), pa);
    EXPECT_EQ(sprites.undoStack()->count(), 1);
    sprites.undo();
    EXPECT_EQ(describe(sprites).toStdString(), before.toStdString());
    QRGBPal c = rampPal(7);
    sprites.removeUnusedPalettes(); // (2,0) unused
    // The undo has put back three palettes, and the sprites use 2,1 and 2,2, so 2,0 is the one to
    // go.
    EXPECT_EQ(sprites.paletteCount(), 2);
    sprites.addRGBPalette(&c, true, 1, 5);
    sprites.addRGBPalette(&c, false, 3, 0);
    QSpritesTestAccess::history(sprites).clear();
    // Position 1 is now 2,2, because 2,0 has been removed. With the sprite on it, that palette
    // counts as used.
    sprites.at(0)->setPalette(sprites.paletteAt(1));
    sprites.removeUnusedPalettes();
    QStringList left;
    for (int i = 0; i < sprites.paletteCount(); ++i)
        left << QStringLiteral("%1,%2")
                    .arg(sprites.paletteAt(uint(i))->itemGroup())
                    .arg(sprites.paletteAt(uint(i))->itemIndex());
    // (3,0) goes; the character palette (1,5) stays although no sprite uses it
    EXPECT_EQ(left, (QStringList{QStringLiteral("2,1"), QStringLiteral("2,2"), QStringLiteral("1,5")}));
    sprites.clearPalettes();
    // Clearing the palettes has to reset the sprites' links as well, or they would point to
    // palettes that are gone.
    EXPECT_EQ(sprites.at(0)->palette(), nullptr);
    EXPECT_EQ(sprites.paletteCount(), 0);
}

// The colours of one palette go out to a file and come back into another, then the load is undone.
// A palette without colours refuses to be written.
TEST(SpritePalettes, FileRoundTripAndFromFileUndo) {
    QTemporaryDir dir;
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal(), b = rampPal(4);
    QSpritePalette *pa = sprites.addRGBPalette(&a, false, 1, 0);
    QSpritePalette *pb = sprites.addRGBPalette(&b, false, 1, 1);
    const QString act = dir.filePath(QStringLiteral("p.act"));
    ASSERT_TRUE(pa->toFile(act));
    QSpritesTestAccess::history(sprites).clear();
    ASSERT_TRUE(pb->fromFile(act));
    // An act file stores red, green and blue but no alpha, so the alpha byte is left out of the
    // comparison.
    EXPECT_EQ(pb->colors().at(9) & 0xFFFFFFu, a[9].toQRgb() & 0xFFFFFFu);
    sprites.undo();
    // Compared with alpha this time: undo has to restore the old entry exactly, not read it from a
    // file.
    EXPECT_EQ(pb->colors().at(9), b[9].toQRgb());
    QSpritePalette empty(&sprites);
    EXPECT_FALSE(empty.toFile(act));
    EXPECT_TRUE(empty.colors().isEmpty());
}

} // namespace
