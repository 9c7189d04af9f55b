// Undo and redo over random sequences of archive operations: undoing every step
// gives back the archive as it was, redoing every step the archive as it ended.
#include "sprites_support.h"

#include <random>

using namespace spr;

namespace {

// Answers the sharing question of images by keeping every other position.
class SharingAnswer : public QObject {
  public:
    int asked = 0;
    // The list arrives by reference, so shortening it here is the answer the emitter of the signal
    // reads back; that needs a direct connection. Positions 3, 5, 8 become 3, 8, while an empty
    // list or a single position stays as it is.
    void onSharing(QList<uint> &positions) {
        ++asked;
        QList<uint> kept;
        for (int i = 0; i < positions.size(); i += 2)
            kept << positions.at(i);
        positions = kept;
    }
};

// The border is uneven on purpose of the loop below: two columns left, one right, one row on top,
// two at the bottom. A 6 x 5 image keeps content only at x 2 to 4 and y 1 to 2, that is 3 x 2
// pixels.
QImage bordered(int w, int h, int seed, QImage::Format format) {
    // content in the middle, an empty border: something to crop
    QImage img =
        format == QImage::Format_Indexed8 ? indexedImage(w, h, seed) : colourImage(w, h, seed, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 2 || y < 1 || x >= w - 1 || y >= h - 2) {
                // Indexed pixels are written directly because the image has no colour table yet,
                // and QImage::setPixel refuses an index outside the table.
                if (format == QImage::Format_Indexed8)
                    img.scanLine(y)[x] = 0;
                else
                    img.setPixel(x, y, 0u);
            }
    // Odd seeds give an indexed image its own colour table, even seeds leave it without, so
    // setImage meets both kinds.
    if (format == QImage::Format_Indexed8 && seed % 2) {
        QVector<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table << qRgb(i, (i * 3 + seed) & 255, 255 - i);
        img.setColorTable(table);
    }
    return img;
}

struct Pools {
    QList<QImage> images;
    QList<QRGBPal> palettes;
    // The order matters: runSequences takes images 0 to 2 as indexed sprites with a palette. The
    // null image at the end lets setImage also run with no picture.
    Pools() {
        for (int k = 0; k < 4; ++k)
            images << bordered(6 + k, 5 + k, k, QImage::Format_Indexed8);
        images << bordered(7, 6, 1, QImage::Format_RGB32) << bordered(5, 8, 2, QImage::Format_ARGB32);
        images << QImage();
        palettes << rampPal() << rampPal(3) << smallPal() << smallPal(4);
    }
};

// Runs one random operation. Every choice comes from rng, so an added operation or an extra draw
// changes what the existing seeds run from there on.
void runOperation(QSprites &sprites, std::mt19937 &rng, const Pools &pools, ScriptedPrompt &prompt) {
    // Gives 0 to n - 1, or 0 without a draw when n is not positive. With no sprites, remove and
    // move are therefore still called, with position 0.
    auto pick = [&](int n) { return n <= 0 ? 0 : int(rng() % uint(n)); };
    const int count = sprites.count(), palettes = sprites.paletteCount();
    QSprite *s = count ? sprites.at(uint(pick(count))) : nullptr;
    QSpritePalette *p = palettes ? sprites.paletteAt(uint(pick(palettes))) : nullptr;
    // The count must match the switch: 0 to 15 have their own case and 16 falls to the default,
    // splitRGB.
    const int op = pick(17);
    // Printed before the operation runs, so after a crash the last line names the culprit. It
    // draws nothing from rng, which keeps the sequence the same with or without the trace.
    if (qEnvironmentVariableIsSet("SPRITES_UNDO_TRACE"))
        fprintf(stderr, "op %d sprite %d palette %d\n", op, s ? s->index() : -1, p ? p->index() : -1);
    switch (op) {
    case 0:
        sprites.add()->setInfo(QSubItem(quint32(pick(4)), quint32(pick(4))), QPoint(pick(9), pick(9)), p, 0);
        break;
    case 1:
        sprites.insert(uint(pick(count + 1)));
        break;
    case 2:
        sprites.remove(uint(pick(count)));
        break;
    case 3:
        sprites.move(uint(pick(count)), uint(pick(count)));
        break;
    case 4:
        if (s) {
            QSubItem key = p ? QSubItem(p->itemGroup(), p->itemIndex()) : QSubItem(77, 77);
            // The answer has to be queued before the call, which may ask while it runs.
            prompt.answers << (pick(2) ? QUserPrompt::Yes : QUserPrompt::No);
            s->setImage(pools.images.at(pick(pools.images.size())), QSpriteShareMode(pick(4)), pick(2) == 1,
                        QSpritePaletteMode(pick(4)), key);
        }
        break;
    case 5:
        if (s) {
            switch (pick(5)) {
            case 0:
                s->setOffsetX(pick(20) - 10);
                break;
            case 1:
                s->setItemGroup(quint32(pick(5)));
                break;
            case 2:
                s->setFlag(QSpriteFlag::DecompressOnLoad, pick(2) == 1);
                break;
            case 3:
                s->setPalette(pick(3) ? p : nullptr);
                break;
            default:
                s->setAxis(QPoint(pick(5), pick(5)));
                break;
            }
        }
        break;
    case 6: {
        QRGBPal pal = pools.palettes.at(pick(pools.palettes.size()));
        sprites.addRGBPalette(&pal, pick(2) == 1, quint32(pick(3)), pick(2) ? -1 : pick(4));
        break;
    }
    case 7:
        sprites.insertPalette(
            uint(pick(palettes + 1)),
            [&] {
                QVector<QRgb> t;
                palToColorTable(&pools.palettes.at(pick(pools.palettes.size())), t);
                return t;
            }(),
            pick(2) == 1, quint32(pick(3)));
        break;
    case 8:
        if (p) {
            prompt.answers << (pick(2) ? QUserPrompt::Yes : QUserPrompt::No);
            QRGBPal pal = pools.palettes.at(pick(pools.palettes.size()));
            p->setPal(&pal, QSpriteShareMode(pick(3)));
        }
        break;
    case 9:
        // The range goes one past the last palette, so a position that holds no palette is tried
        // as well.
        sprites.removePalette(uint(pick(palettes + 1)));
        break;
    case 10:
        sprites.removeDuplicatePalettes();
        break;
    case 11:
        if (s) s->crop();
        break;
    case 12:
        if (s) s->duplicate();
        break;
    case 13:
        sprites.removeUnusedPalettes();
        break;
    case 14:
        if (pick(2))
            sprites.renameGroup(quint32(pick(5)), quint32(pick(5)), pick(2) == 1, 0, pick(4));
        else
            sprites.removeGroup(quint32(pick(5)), pick(2) == 1, 0, pick(4));
        break;
    case 15:
        sprites.cropAll(pick(2) == 1, quint32(pick(5)), pick(2) == 1, 0, 3);
        break;
    default:
        if (s && s->imageRecord()) s->splitRGB();
        break;
    }
}

// For each seed, takes the archive as text before and after 25 random operations, then undoes and
// redoes everything and compares. The ASSERTs return from this function, so the first failing seed
// ends the run.
void runSequences(unsigned firstSeed, unsigned seeds, quint32 cacheMode, bool compress) {
    const Pools pools;
    for (unsigned seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        SCOPED_TRACE(seed);
        ScriptedPrompt prompt;
        SharingAnswer sharing;
        QSprites sprites(nullptr, cacheMode, compress);
        // Set while the history is still empty, as QUndoStack requires. With a limit, old steps
        // could be dropped and undoing could not reach the start.
        QSpritesTestAccess::history(sprites).setUndoLimit(0);
        QObject::connect(&sprites, &QSprites::dataSharing, &sharing, &SharingAnswer::onSharing);
        buildFullFixture(sprites);
        for (int i = 0; i < 3; ++i) // a few sprites with borders, so that crops crop
            addSprite(sprites, 1, quint32(i), 0, 0, sprites.paletteAt(uint(i)), pools.images.at(i));
        // The sprites just added may have left steps; without this, undoing would run past the
        // state held in start.
        QSpritesTestAccess::history(sprites).clear();
        const QString start = describe(sprites);
        std::mt19937 rng(seed);
        for (int step = 0; step < 25; ++step)
            runOperation(sprites, rng, pools, prompt);
        const QString end = describe(sprites);
        int undone = 0;
        // Loops until the stack is empty rather than 25 times, since an operation need not leave
        // exactly one step.
        while (sprites.undoStack()->canUndo()) {
            sprites.undo();
            ++undone;
        }
        ASSERT_EQ(describe(sprites).toStdString(), start.toStdString()) << "after " << undone << " undos";
        while (sprites.undoStack()->canRedo())
            sprites.redo();
        ASSERT_EQ(describe(sprites).toStdString(), end.toStdString());
    }
}

TEST(SpriteUndo, RandomSequencesUndoAndRedoCompletely) {
    // SPRITES_UNDO_SEEDS runs more sequences for a deeper search
    const unsigned seeds = qEnvironmentVariableIsSet("SPRITES_UNDO_SEEDS")
                               ? unsigned(qEnvironmentVariableIntValue("SPRITES_UNDO_SEEDS"))
                               : 60u;
    runSequences(1, seeds, QStreamCache::Memory, false);
}

// Seeds 1000 to 1014, apart from the default 1 to 60 of the test above.
TEST(SpriteUndo, RandomSequencesWithACompressedFileCache) {
    // the same with the image data in a compressed temporary file
    runSequences(1000, 15, QStreamCache::TemporaryFile, true);
}

// Entry 9 tells the palettes apart: (9, 246, 63) in a, (16, 246, 70) in b with salt 7.
TEST(SpriteUndo, SetPalUndoGivesTheOldColoursBack) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal(), b = rampPal(7);
    QSpritePalette *p = sprites.addRGBPalette(&a, false, 1, 0);
    QSpritesTestAccess::history(sprites).clear();
    p->setPal(&b, QSpriteShareMode::NoShare);
    EXPECT_EQ(p->colors().at(9), b[9].toQRgb());
    sprites.undo();
    EXPECT_EQ(p->colors().at(9), a[9].toQRgb());
    sprites.redo();
    EXPECT_EQ(p->colors().at(9), b[9].toQRgb());
}

TEST(SpriteUndo, RemovePaletteUndoGivesSpritesTheirPalette) {
    QSprites sprites(nullptr, 0, false);
    QRGBPal a = rampPal(), b = rampPal(7);
    QSpritePalette *first = sprites.addRGBPalette(&a, false, 1, 0);
    QSpritePalette *second = sprites.addRGBPalette(&b, false, 1, 1);
    addSprite(sprites, 1, 0, 0, 0, second, indexedImage(2, 2, 1));
    addSprite(sprites, 1, 1, 0, 0, first, indexedImage(2, 2, 2));
    QSpritesTestAccess::history(sprites).clear();
    sprites.removePalette(1);
    EXPECT_EQ(sprites.at(0)->palette(), first);
    // Removing the palette and moving its sprite to the other one must be a single undo step.
    EXPECT_EQ(sprites.undoStack()->count(), 1);
    sprites.undo();
    ASSERT_EQ(sprites.paletteCount(), 2);
    // Compared by position, not with second, so the test does not depend on undo bringing back the
    // same object.
    EXPECT_EQ(sprites.at(0)->palette(), sprites.paletteAt(1));
    EXPECT_EQ(sprites.at(0)->palette()->colors().at(9), b[9].toQRgb());
    EXPECT_EQ(sprites.at(1)->palette(), first);
    // the only palette: its sprites are left without one, and get it back
    sprites.removePalette(0);
    // The remaining palette has moved down to position 0, so this removes the last one.
    sprites.removePalette(0);
    EXPECT_EQ(sprites.at(0)->palette(), nullptr);
    sprites.undo();
    sprites.undo();
    EXPECT_EQ(sprites.at(0)->palette(), sprites.paletteAt(1));
}

} // namespace
