// Display elements: what the keys make, serial numbers, spawning into the system explod list,
// the scaling of positions and windows, and how long an element stays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/match/elemdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/characters/explod.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"
#include "tests/common/files.h"
#include "tests/match/fight_fixture.h"
#include "tests/match/match_fixture.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

// One element read with the counter (null: the count of the test program's match, which its
// fight screen reads with too).
DisplayElem ReadOne(const std::string &lines, const char *prefix = "e", int *serial = nullptr) {
    TxtParse *tp = mt::OpenText("elem.def", "[Group]\n" + lines);
    DisplayElem e;
    // The 0x5A fill exposes a field that Elem_Read leaves unset: a checked 0, null pointer or
    // empty text then has to come from the read, not from memory that happened to be zero.
    std::memset(&e, 0x5A, sizeof e);
    if (tp) {
        TP_FindGroup(tp, "Group");
        // The read must return 1 for an element that comes out empty too, since the ELEM_EMPTY
        // cases pass through here; kind tells what was made, not the result.
        EXPECT_EQ(Elem_Read(prefix, &e, tp, serial ? serial : &tkt::Match().elemSerial), 1);
        TP_Free(tp);
    }
    return e;
}

// Which key decides the kind, and what group and number then hold: a sprite's two numbers, an
// animation's action and 0, or the first two values of the font key. A sprite needs both its
// numbers and then wins over an animation, so "3" alone falls through to action 7. Without a
// displaytime key the time is 1 for a sprite or text and -2 for an animation.
TEST(DisplayElem, WhatTheKeysMake) {
    struct Case {
        const char *what, *lines;
        int kind, group, number, displayTime;
    } cases[] = {
        {"a sprite", "e.spr = 3,4\n", ELEM_SPRITE, 3, 4, 1},
        {"sprite and animation: a sprite", "e.anim = 7\ne.spr = 3,4\n", ELEM_SPRITE, 3, 4, 1},
        {"one sprite value: not a sprite", "e.spr = 3\ne.anim = 7\n", ELEM_ANIM, 7, 0, -2},
        {"an animation", "e.anim = 7\n", ELEM_ANIM, 7, 0, -2},
        {"an animation's own time", "e.anim = 7\ne.displaytime = -1\n", ELEM_ANIM, 7, 0, -1},
        {"a text", "e.font = 2,1,-1\ne.text = \"Hi\"\n", ELEM_TEXT, 2, 1, 1},
        {"a text's own time", "e.font = 2\ne.displaytime = 30\n", ELEM_TEXT, 2, 0, 30},
        {"font 10: a text that is never drawn", "e.font = 10\ne.text = \"x\"\n", ELEM_TEXT, 10, 0, 1},
        {"nothing", "e.offset = 5,5\ne.text = \"x\"\n", ELEM_EMPTY, 0, 0, 0},
        {"another prefix", "ee.spr = 1,1\n", ELEM_EMPTY, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DisplayElem e = ReadOne(c.lines);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.group, c.group);
        EXPECT_EQ(e.number, c.number);
        EXPECT_EQ(e.displayTime, c.displayTime);
        // The "nothing" case gives an offset of 5,5 and a text, yet both must come out cleared.
        if (c.kind == ELEM_EMPTY) {
            EXPECT_FLOAT_EQ(e.offsetX, 0) << "an empty element reads nothing else";
            EXPECT_STREQ(e.text, "");
        }
    }
}

// d shows what absent keys leave, e what given ones set. In the font key the third number is the
// alignment and the colour follows, so 1,2,1,10,20,30 gives alignment 1, red 10 and blue 30.
TEST(DisplayElem, DefaultsAndTheOtherKeys) {
    DisplayElem d = ReadOne("e.spr = 1,2\n");
    EXPECT_EQ(d.red, 256);
    EXPECT_FLOAT_EQ(d.scaleX, 1);
    EXPECT_EQ(d.window[0], -1);
    EXPECT_EQ(d.window[3], -1);
    EXPECT_EQ(d.textWrap, 0);
    EXPECT_EQ(d.longText, nullptr);
    DisplayElem e =
        ReadOne("e.font = 1,2,1,10,20,30\ne.text = \"a \\\"quoted\\\" text that is far longer than "
                "sixty-three characters, so it is cut\"\ne.offset = 3.5,-4\ne.facing = -1\n"
                "e.vfacing = -1\ne.layerno = 2\ne.scale = 2,0.5\ne.angle = 45\ne.yangle = 5\n"
                "e.xangle = 6\ne.window = 1,2,3,4\ne.textwrap = char\n");
    EXPECT_EQ(e.alignment, 1);
    EXPECT_EQ(e.red, 10);
    EXPECT_EQ(e.blue, 30);
    EXPECT_EQ(std::strlen(e.text), 63u);
    EXPECT_EQ(std::string(e.text).substr(0, 10), "a \"quoted\"");
    EXPECT_FLOAT_EQ(e.offsetX, 3.5f);
    EXPECT_FLOAT_EQ(e.offsetY, -4);
    EXPECT_EQ(e.facing, -1);
    EXPECT_EQ(e.vfacing, -1);
    EXPECT_EQ(e.layer, 2);
    EXPECT_FLOAT_EQ(e.scaleY, 0.5f);
    EXPECT_FLOAT_EQ(e.angle, 45);
    EXPECT_FLOAT_EQ(e.yAngle, 5);
    EXPECT_FLOAT_EQ(e.xAngle, 6);
    EXPECT_EQ(e.window[2], 3);
    EXPECT_EQ(e.textWrap, 1);
    struct Wrap {
        const char *value;
        int mode;
    } wraps[] = {{"n", 0}, {"none", 0}, {"", 0}, {"c", 1}, {"Char", 1}, {"w", 2}, {"x", 2}};
    // A value that starts with neither n nor c, such as "x", gives the same mode 2 as "w"; "Char"
    // shows that a capital makes no difference.
    for (const Wrap &w : wraps) {
        SCOPED_TRACE(w.value);
        EXPECT_EQ(ReadOne(std::string("e.spr = 1,1\ne.textwrap = ") + w.value + "\n").textWrap, w.mode);
    }
}

// The counter is raised first and the element takes the new value, so from 40 the first read gives
// 41, and the counter is left at the last number handed out.
TEST(DisplayElem, EveryReadTakesTheNextNumberOfItsCounter) {
    int serial = 40;
    DisplayElem a = ReadOne("e.spr = 1,1\n", "e", &serial), b = ReadOne("e.spr = 1,1\n", "e", &serial);
    DisplayElem c = ReadOne("", "e", &serial);
    EXPECT_EQ(a.serial, 41);
    EXPECT_EQ(b.serial, 42);
    EXPECT_EQ(c.serial, 43) << "an empty read counts too";
    EXPECT_EQ(serial, 43);
}

// The motif's elements and the fight screen's are numbered in one sequence, the run's (the
// counter of the host the match was made with), so that a motif element and a fight screen
// element drawn through the one system explod list each keep an explod of their own: a motif
// element read before the fight screen is not found again in the fight screen's first bar.
TEST(DisplayElem, TheMotifAndTheFightScreenNumberTheirElementsInOneSequence) {
    MatchState *ms = &tkt::Match();
    if (!StatusLog_Get()) StatusLog_Open();
    mt::TestHost host{320, 240};
    ft::TestFightHost fightHost;
    int runSerial = 0;
    // The constructor has already installed the host's values, so once elemSerial points at this
    // test's counter they are installed again, before the fight screen is read.
    fightHost.values.elemSerial = &runSerial;
    fightHost.Install();
    ASSERT_TRUE(ft::WriteFightFiles());
    tkt::WriteFile("fd.def", ft::FightText());
    DisplayElem motifElem = ReadOne("e.spr = 4,0\n", "e", &runSerial); // as the motif's reader does
    ASSERT_EQ(Fight_ReadDef(ms, "fd.def"), 1);
    const DisplayElem &firstBar = ms->fightScreen.screen.lifeSingle[0].bg[0];
    // With runSerial at 0 the motif element takes 1, and the first element the fight screen reads
    // takes 2.
    EXPECT_EQ(firstBar.serial, motifElem.serial + 1);
    EXPECT_GT(runSerial, firstBar.serial) << "the fight screen's reads count on the run's counter";
    // A spawn looks for a live explod with the element's serial before it takes a new slot. Had
    // both elements the same number, the second call would return the first one's slot and the
    // count below would stay at 1.
    int motifSlot = Elem_SpawnFight(Match_ElemDrawing(ms), &motifElem, 0, 0);
    int barSlot = Elem_SpawnFight(Match_ElemDrawing(ms), &firstBar, 0, 0);
    ASSERT_GE(motifSlot, 0);
    ASSERT_GE(barSlot, 0);
    EXPECT_NE(motifSlot, barSlot) << "each element keeps its own explod";
    EXPECT_EQ(ms->fightScreen.sysExplods->count, 2);
    Fight_Free(ms);
}

// Elements spawned from the fixture's fight screen into its system list.
class ElemSpawnTest : public ::testing::Test {
  protected:
    MatchState *ms = &tkt::Match();

  protected:
    // The pictures must be written before the definition that names them is read, and the list is
    // fetched after that read, which creates it. It is gone once TearDown has called Fight_Free.
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        if (!StatusLog_Get()) StatusLog_Open();
        ASSERT_TRUE(ft::WriteFightFiles());
        // Action 9 has two frames of 3 ticks, 6 in all; HowLongAnElementStays counts on that
        // length.
        tkt::WriteFile("fd.def", ft::FightText() + "\n[Begin Action 9]\n1,0, 0,0, 3\n2,0, 0,0, 3\n");
        ASSERT_EQ(Fight_ReadDef(ms, "fd.def"), 1);
        list = ms->fightScreen.sysExplods;
    }
    void TearDown() override { Fight_Free(ms); }
    DisplayElem Elem(const std::string &lines) { return ReadOne(lines); }
    mt::TestHost host{320, 240};
    ft::TestFightHost fightHost;
    ExplodList *list = nullptr;
};

// A spawned explod carries the element's serial as its id; a second spawn of the same element
// finds it by that id, moves it and returns the same slot. The position is the element's offset
// plus the one passed: 10,20 at 5,6 gives 15,26, and at 0,0 x goes back to 10.
TEST_F(ElemSpawnTest, SpawnedAtTheOffsetAndFoundAgain) {
    MatchState *ms = &tkt::Match();
    DisplayElem e = Elem("e.spr = 4,0\ne.offset = 10,20\ne.facing = -1\ne.vfacing = -1\ne.layerno = 1\n"
                         "e.scale = 2,3\ne.angle = 30\n");
    int slot =
        Elem_Spawn(&e, list, ms->fightScreen.screen.sprites, nullptr, ms->fightScreen.screen.fonts, 5, 6);
    ASSERT_GE(slot, 0);
    const Explod &x = list->items[slot];
    EXPECT_EQ(x.kind, 2);
    EXPECT_EQ(x.explodId, e.serial);
    EXPECT_EQ(x.ownerId, 0);
    EXPECT_EQ(x.space, 1);
    EXPECT_EQ(x.ignoreHitPause, 1);
    EXPECT_EQ(x.flip, 3);
    EXPECT_DOUBLE_EQ(x.pos.x, 15);
    EXPECT_DOUBLE_EQ(x.pos.y, 26);
    EXPECT_DOUBLE_EQ(x.scaleY, 3);
    EXPECT_DOUBLE_EQ(x.angle, 30);
    EXPECT_EQ(x.layer, 1);
    EXPECT_EQ(x.removeTime, 1);
    EXPECT_EQ(
        Elem_Spawn(&e, list, ms->fightScreen.screen.sprites, nullptr, ms->fightScreen.screen.fonts, 0, 0),
        slot)
        << "the live explod is found by its serial";
    EXPECT_DOUBLE_EQ(list->items[slot].pos.x, 10);
    EXPECT_EQ(list->count, 1);
    // What cannot be spawned.
    struct Case {
        const char *what, *lines;
    } cases[] = {
        {"empty", ""},
        {"a missing sprite", "e.spr = 9,9\n"},
        {"a missing action", "e.anim = 77\n"},
        {"font 10", "e.font = 10\ne.text = \"x\"\n"},
        {"a font not loaded", "e.font = 3\ne.text = \"x\"\n"},
        {"a text without text", "e.font = 1\n"},
    };
    // Each of these is read normally and must be refused at the spawn. Sprites, animations and
    // fonts are all handed in, so the refusal comes from the element itself: the definition loads
    // font 1 alone and has neither sprite 9,9 nor action 77.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DisplayElem bad = Elem(c.lines);
        EXPECT_EQ(Elem_Spawn(&bad, list, ms->fightScreen.screen.sprites, ms->fightScreen.screen.anims,
                             ms->fightScreen.screen.fonts, 0, 0),
                  -1);
    }
    DisplayElem text = Elem("e.font = 1\n");
    // The same lines were refused just above for want of a text; a longText pointer makes up for
    // it.
    text.longText = "a long name";
    int t = Elem_Spawn(&text, list, nullptr, nullptr, ms->fightScreen.screen.fonts, 0, 0);
    ASSERT_GE(t, 0) << "a long text is text enough";
    EXPECT_STREQ(list->items[t].longText, "a long name");
    // The sprite and the long text are the two live explods, so the refused spawns have left no
    // slot taken.
    EXPECT_EQ(list->count, 2);
}

// The right and bottom window edges are the last pixels inside. Enlarging scales the width, not
// the edge: 319 at factor 2 becomes (319 + 1) x 2 - 1 = 639, where plain scaling would give 638
// and lose a column. At 0.5 the edge itself is scaled and rounded, 159.5 to 160.
TEST_F(ElemSpawnTest, ScalingKeepsInclusiveEdgesInclusive) {
    MatchState *ms = &tkt::Match();
    struct Case {
        float f;
        int want[4];
    } cases[] = {
        {2.0f, {0, 0, 639, 479}},
        {1.0f, {0, 0, 319, 239}},
        {0.5f, {0, 0, 160, 120}},
        {3.0f, {0, 0, 959, 719}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.f);
        Explod_ClearList(list);
        DisplayElem e = Elem("e.spr = 4,0\ne.window = 0,0,319,239\ne.offset = 3,4\n");
        int slot = Elem_Spawn(&e, list, ms->fightScreen.screen.sprites, nullptr, nullptr, 1, 1);
        ASSERT_GE(slot, 0);
        // The last argument multiplies the drawing scale alone: at factor 3 the scale becomes 6,
        // while x goes from 4 to 12.
        Elem_ScaleExplod(ms->fightScreen.sysExplods, slot, c.f, 2.0f);
        const Explod &x = list->items[slot];
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(x.window[i], c.want[i]) << i;
        EXPECT_DOUBLE_EQ(x.pos.x, 4 * c.f);
        EXPECT_DOUBLE_EQ(x.scaleX, c.f * 2.0f);
        // Halves round up: y is 4 + 1 = 5, and at factor 0.5 the 2.5 becomes 3.
        EXPECT_FLOAT_EQ(x.offsetY, std::floor(5 * c.f + 0.5f));
    }
    // A corner of -1 is no window and stays so.
    Explod_ClearList(list);
    DisplayElem none = Elem("e.spr = 4,0\n");
    int slot = Elem_Spawn(&none, list, ms->fightScreen.screen.sprites, nullptr, nullptr, 0, 0);
    Elem_ScaleExplod(ms->fightScreen.sysExplods, slot, 2.0f, 1.0f);
    EXPECT_EQ(list->items[slot].window[3], -1);
}

// Elem_DrawFightLayer returns the explod's slot while the element lives on. It returns -1 both for
// an element gone after its one frame and for one that belongs to another layer, and neither
// leaves an explod in the list.
TEST_F(ElemSpawnTest, HowLongAnElementStays) {
    MatchState *ms = &tkt::Match();
    // A sprite lives one frame; so does a text.
    DisplayElem sprite = Elem("e.spr = 4,0\n");
    EXPECT_EQ(Elem_DrawFightLayer(Match_ElemDrawing(ms), &sprite, 0, 10, 10), -1);
    EXPECT_EQ(list->count, 0);
    // Another layer's pass leaves it alone; -1 draws every layer.
    DisplayElem upper = Elem("e.spr = 4,0\ne.layerno = 2\n");
    EXPECT_EQ(Elem_DrawFightLayer(Match_ElemDrawing(ms), &upper, 0, 10, 10), -1);
    EXPECT_EQ(list->count, 0);
    // An animation of display time -2 stays for its action's length: the frame loop ages the
    // system list (an update each frame) and removes it when the action has played once.
    DisplayElem anim = Elem("e.anim = 9\n");
    int slot = Elem_DrawFightLayer(Match_ElemDrawing(ms), &anim, -1, 0, 0);
    ASSERT_GE(slot, 0);
    // The display time of -2 is replaced by the action's length: two frames of 3 ticks make 6.
    EXPECT_EQ(list->items[slot].removeTime, 6);
    EXPECT_EQ(list->items[slot].age, 1) << "a new animation takes its first tick before it is drawn";
    int frames = 0;
    // Drawing again must not age the explod: it starts at age 1, each pass adds one through its
    // update, and the sixth update removes it. The limit of 100 ends the loop should that not
    // happen.
    while (list->items[slot].active && frames < 100) {
        ASSERT_EQ(Elem_DrawFightLayer(Match_ElemDrawing(ms), &anim, -1, 0, 0), slot)
            << "found again while it lives";
        Explod_Update(Match_Fight(ms), list, slot);
        ++frames;
    }
    EXPECT_EQ(frames, 6) << "the update at age 6 removes it";
    // With -1 it stays until the list is cleared.
    DisplayElem forever = Elem("e.anim = 9\ne.displaytime = -1\n");
    slot = Elem_DrawFightLayer(Match_ElemDrawing(ms), &forever, -1, 0, 0);
    ASSERT_GE(slot, 0);
    // 100 updates go far beyond the action's 6 ticks, so an explod timed by its action would be
    // gone.
    for (int i = 0; i < 100; ++i)
        Explod_Update(Match_Fight(ms), list, slot);
    EXPECT_EQ(list->items[slot].active, 1);
    Explod_ClearList(list);
    EXPECT_EQ(list->count, 0);
    // A skipped frame draws nothing but counts the same.
    fightHost.skipDrawing = 1;
    // The installed values point at fightHost's members, so setting skipDrawing took effect
    // without a new Install.
    EXPECT_EQ(Elem_DrawFightLayer(Match_ElemDrawing(ms), &sprite, -1, 0, 0), -1);
    EXPECT_EQ(list->count, 0);
}

} // namespace
