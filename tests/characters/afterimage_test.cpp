// Afterimages: the ring of captures and which of them are drawn (framegap, timegap, the wrap
// of the ring), blank captures and the end of the trail, endless trails, hit pauses, and the
// palette effect of each drawn copy by its age; and the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/characters/afterimage.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/sprite.h"
#include "engine/support/slotarray.h"
#include "tests/characters/player_harness.h"

using chartest::PlayerHarness;

namespace {

// A record following an animation instance over the character's sprites, with the afterimage
// controller's defaults; each capture's sprite slot is the capture's number, so the drawn items
// tell which captures were drawn.
struct Trail {
    PlayerHarness h;
    AnimInst src{};
    AfterImage rec{};
    std::vector<AfterImageFrame> frames = std::vector<AfterImageFrame>(AFTERIMAGE_FRAMES);
    SprList *list = SprList_Create(256);
    DrawParams owner{};

    Trail(int time, int length, int timegap, int framegap) {
        DrawParams_Init(&owner);
        DrawParams_Init(&src.params);
        src.sprites = h.chr ? h.chr->sprites : nullptr;
        src.drawList = list;
        src.drawPriority = 3;
        rec.frames = frames.data();
        rec.frameCapacity = AFTERIMAGE_FRAMES;
        rec.source = &src;
        rec.active = 1;
        rec.time = time;
        rec.length = length;
        rec.timegap = timegap;
        rec.framegap = framegap;
        rec.palColor = 256;
        for (int c = 0; c < 3; c++) {
            rec.palBright[c] = 30;
            rec.palContrast[c] = c == 2 ? 220 : 120;
            rec.palAdd[c] = c == 2 ? 25 : 10;
            rec.palMul[c] = c == 2 ? 0.75f : 0.65f;
        }
    }
    ~Trail() { SprList_Free(list); }
    // One tick: the source shows sprite slot `slot`.
    int Step(int slot, int advance = 1) {
        src.spriteSlot = slot;
        return AfterImage_AddFrame(FightRec_Neutral(), &owner, &rec, nullptr, advance);
    }
    // The sprite slots of the drawn copies, in drawing order of the list (as added).
    std::vector<int> Drawn() {
        SprList_Clear(list);
        AfterImage_Draw(FightRec_Neutral(), &rec, 5);
        std::vector<int> v;
        for (int i = 0; i < list->count; i++)
            v.push_back(((const SprListItem *)SlotArray_At(list->items, list->order[i]))->index);
        return v;
    }
};

} // namespace

TEST(AfterImageTest, WhichCapturesAreDrawn) {
    struct Case {
        const char *what;
        int length, timegap, framegap, ticks;
        std::vector<int> drawn; // capture numbers, newest drawn first (sorted below)
    } cases[] = {
        {"framegap 4: captures 3, 7, 11 older than the newest", 20, 1, 4, 15, {11, 7, 3}},
        {"framegap 1: the newest too", 5, 1, 1, 8, {7, 6, 5, 4}},
        {"timegap 2: every other tick captured", 20, 2, 2, 12, {8, 4, 0}},
        {"a wrapped ring of 6", 6, 1, 2, 10, {8, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Trail t(-1, c.length, c.timegap, c.framegap);
        ASSERT_TRUE(t.h.Ready());
        for (int i = 0; i < c.ticks; i++)
            EXPECT_EQ(t.Step(c.timegap == 2 ? i / 2 * 2 : i), 1);
        std::vector<int> got = t.Drawn();
        std::vector<int> want = c.drawn;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST(AfterImageTest, PrioritiesGoFurtherBehindWithAge) {
    Trail t(-1, 20, 1, 2);
    ASSERT_TRUE(t.h.Ready());
    for (int i = 0; i < 7; i++)
        t.Step(i);
    t.Drawn();
    std::vector<std::pair<int, int>> items; // (slot, priority)
    for (int i = 0; i < t.list->count; i++) {
        auto *it = (const SprListItem *)SlotArray_At(t.list->items, i);
        if (t.list->items->slots[i].used) items.push_back({it->index, it->priority});
    }
    ASSERT_EQ(items.size(), 3u);
    for (auto &it : items) {
        int j = (6 - 1 - it.first) / 2; // slot 5 is j 0, 3 is j 1, 1 is j 2
        EXPECT_EQ(it.second, 3 - 1 - j) << "min(owner 5, capture 3) - 1 - j";
    }
}

TEST(AfterImageTest, TimeZeroIsBlankAndEndsAfterTheRingFades) {
    Trail t(0, 4, 2, 1);
    ASSERT_TRUE(t.h.Ready());
    int ticks = 0;
    while (t.Step(ticks) && ticks < 100)
        ticks++;
    EXPECT_EQ(ticks, 2 * 4 - 1) << "ends after timegap x length ticks";
    EXPECT_TRUE(t.Drawn().empty()) << "every capture blank";
    EXPECT_EQ(t.rec.active, 0);
    // time -1 never ends on its own.
    Trail e(-1, 4, 1, 1);
    for (int i = 0; i < 500; i++)
        ASSERT_EQ(e.Step(i % 7), 1);
}

TEST(AfterImageTest, AHitPauseStopsTheClockButNotTheCaptures) {
    Trail t(-1, 10, 2, 1);
    ASSERT_TRUE(t.h.Ready());
    t.Step(1);    // clock 0: captured, clock 1
    t.Step(2);    // clock 1: not captured, clock 2
    t.Step(3, 0); // clock 2: captured, held at 2
    t.Step(4, 0); // captured again
    EXPECT_EQ(t.rec.clock, 2);
    EXPECT_EQ(t.rec.next, 3) << "three captures";
    std::vector<int> got = t.Drawn();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{1, 3, 4}))
        << "one tick's pose captured twice; framegap 1 draws the newest too";
}

TEST(AfterImageTest, PaletteEffectsByAge) {
    Trail t(-1, 10, 1, 1);
    PalFX fx;
    AfterImage_CopyPalette(&t.rec, 0, &fx);
    EXPECT_EQ(fx.addR, 30) << "the first drawn copy: palbright only";
    EXPECT_EQ(fx.mulR, 120);
    EXPECT_EQ(fx.mulB, 220);
    AfterImage_CopyPalette(&t.rec, 2, &fx);
    EXPECT_EQ(fx.addR, 30 + 2 * 10);
    EXPECT_EQ(fx.addB, 30 + 2 * 25);
    EXPECT_EQ(fx.mulR, (int)(120 * (int)(256 * 0.65 * 0.65) >> 8));
    t.rec.palPostBright[0] = 240;
    t.rec.palInvertAll = 1;
    t.rec.palColor = 100;
    AfterImage_CopyPalette(&t.rec, 0, &fx);
    EXPECT_EQ(fx.addR, 30 + 240 / 120) << "postbright / contrast";
    EXPECT_EQ(fx.invert, 1);
    EXPECT_EQ(fx.colour, 100);
}

// The palette numbers of a character's afterimage at their extremes (the int parameters as the
// controllers hold them, the multipliers any float, NaN included), for copies of every age: the
// additions and the multipliers saturate instead of overflowing.
TEST(AfterImageTest, PaletteEffectsOfExtremeNumbersSaturate) {
    const int kHeld = 1073741823; // an int parameter's largest value
    const float inf = INFINITY;
    const struct Case {
        const char *what;
        int add, bright;
        float mul;
        int age;
        int addR, mulR; // expected
    } cases[] = {
        {"the largest additions, old", kHeld, kHeld, 1.0f, AFTERIMAGE_FRAMES - 1, INT32_MAX, 120},
        {"the smallest additions, old", -kHeld, -kHeld, 1.0f, AFTERIMAGE_FRAMES - 1, INT32_MIN, 120},
        {"the largest additions, second copy", kHeld, 0, 1.0f, 2, 2 * kHeld, 120},
        // the copy's multiplier held to the int range, times the contrast (120) / 256
        {"an infinite multiplier", 0, 0, inf, 1, 0, 1006632959},
        {"a huge multiplier", 0, 0, 3.0e38f, 3, 0, 1006632959},
        {"a huge negative multiplier", 0, 0, -3.0e38f, 1, 0, -1006632960},
        {"a NaN multiplier", 0, 0, NAN, 1, 0, 0},
        {"the multiplier of the second copy", 0, 0, 2.0f, 2, 0, 480},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Trail t(-1, 10, 1, 1);
        for (int c = 0; c < 3; c++) {
            t.rec.palAdd[c] = k.add;
            t.rec.palBright[c] = k.bright;
            t.rec.palMul[c] = k.mul;
        }
        PalFX fx;
        AfterImage_CopyPalette(&t.rec, k.age, &fx);
        EXPECT_EQ(fx.addR, k.addR);
        EXPECT_EQ(fx.mulR, k.mulR);
    }
}

TEST(AfterImageTest, ThePoolGivesTheFirstFreeRecord) {
    SlotArray *pool = SlotArray_Create(3, (int)sizeof(AfterImage));
    AfterImage blank{};
    for (int i = 0; i < 3; i++)
        SlotArray_Add(pool, &blank, 0, i);
    AnimInst src{};
    AfterImage *a = AfterImage_Acquire(pool);
    ASSERT_NE(a, nullptr);
    a->source = &src;
    AfterImage *b = AfterImage_Acquire(pool);
    EXPECT_NE(b, a);
    b->source = &src;
    AfterImage *c = AfterImage_Acquire(pool);
    ASSERT_NE(c, nullptr);
    c->source = &src;
    EXPECT_EQ(AfterImage_Acquire(pool), nullptr) << "all in use";
    b->source = nullptr;
    EXPECT_EQ(AfterImage_Acquire(pool), b);
    SlotArray_Free(pool);
}
