// Animation reader and playback, and the animation object list.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/anim.h"
#include "engine/graphics/clsn.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "tests/common/log_capture.h"
#include "tests/common/render_fixture.h"
#include "tests/graphics/airparse_testutil.h"

namespace {

// Takes the action by its number in the text but the element by its place in the action, counted
// from 0. An action the set lacks gives null, and the tests read through the result directly, so
// use it for elements the text is known to hold.
AnimElem *elem(AnimSet *set, int action, int i) {
    AnimAction *a = AnimSet_FindAction(set, action);
    return a ? static_cast<AnimElem *>(SlotArray_At(a->elements, i)) : nullptr;
}

// An instance set to play one action with no sprite set, enough for tests that look at timing and
// parameters but draw nothing. It only borrows the set: do not advance or query it after
// AnimSet_Free. The constructor checks with EXPECT because gtest's ASSERT macros cannot be used in
// a constructor.
struct Player {
    AnimInst inst{};
    explicit Player(AnimSet *set, int action) {
        inst.set = set;
        inst.spriteSlot = -1;
        EXPECT_EQ(AnimInst_SetAction(&inst, action), 1);
    }
};

TEST(AnimRead, StartTicksAndForeverTotal) {
    AnimSet *set = ParseAirText("[Begin Action 10]\n0,0, 0,0, 3\n0,1, 0,0, 4\n0,2, 0,0, -1\n");
    ASSERT_NE(set, nullptr) << LibError_Text();
    AnimAction *a = AnimSet_FindAction(set, 10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->elementCount, 3);
    // The -1 of the last element makes the whole total -1; it is not added to the 3 + 4 ticks
    // before it.
    EXPECT_EQ(a->totalTicks, -1);
    EXPECT_EQ(elem(set, 10, 0)->startTick, 0);
    EXPECT_EQ(elem(set, 10, 1)->startTick, 3);
    // Each start is the sum of the durations before it: 0, then 3, then 3 + 4 = 7. The forever
    // element still gets an ordinary start.
    EXPECT_EQ(elem(set, 10, 2)->startTick, 7);
    EXPECT_EQ(elem(set, 10, 1)->sprNumber, 1);
    EXPECT_EQ(elem(set, 10, 1)->ticks, 4);
    AnimSet_Free(set);
}

// An element after a forever element cannot end the action: the total stays -1 and the
// forever element is never left.
TEST(AnimRead, ElementsAfterForeverKeepTheActionEndless) {
    AnimSet *set = ParseAirText("[Begin Action 0]\n0,0,0,0,3\n0,1,0,0,-1\n0,2,0,0,5\n");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(AnimSet_FindAction(set, 0)->totalTicks, -1);
    Player p(set, 0);
    int wraps = 0;
    // 100 advances are far more than the 3 + 5 finite ticks, so a total that passed over the -1
    // would show up here as a wrap.
    for (int i = 0; i < 100; ++i)
        wraps += AnimInst_Advance(&p.inst);
    EXPECT_EQ(wraps, 0);
    EXPECT_EQ(p.inst.curIndex, 1);
    AnimSet_Free(set);
}

TEST(AnimRead, ElementFields) {
    // The fields run group, number, x offset, y offset, ticks, flip, blend, x scale, y scale,
    // angle. The first line gives them all, the second stops at the blend with a blank flip, the
    // third stops at the ticks.
    AnimSet *set = ParseAirText("[Begin Action 5]\n"
                                "1,2, -3.5,4, 6, HV, A, 1.5, 0.5, 45\n"
                                "3,4, 0,0, 2, , S\n"
                                "5,6, 0,0, 2\n");
    ASSERT_NE(set, nullptr) << LibError_Text();
    const AnimElem *e = elem(set, 5, 0);
    EXPECT_EQ(e->sprGroup, 1);
    EXPECT_EQ(e->sprNumber, 2);
    EXPECT_FLOAT_EQ(e->params.offsetX, -3.5f);
    EXPECT_FLOAT_EQ(e->params.offsetY, 4.0f);
    EXPECT_EQ(e->params.flip, 3);
    EXPECT_EQ(e->params.blendOp, 1);
    EXPECT_FLOAT_EQ(e->params.scaleX, 1.5f);
    EXPECT_FLOAT_EQ(e->params.scaleY, 0.5f);
    EXPECT_FLOAT_EQ(e->params.angle, 45.0f);
    // partMask records which parts the line supplied. The mark and the offset are there even for
    // the shortest line; each of the others needs its field.
    EXPECT_EQ(e->params.partMask, DP_MARK1000 | DP_OFFSET | DP_FLIP | DP_BLEND | DP_SCALE | DP_ANGLE);
    const AnimElem *f = elem(set, 5, 1);
    EXPECT_EQ(f->params.flip, 0);
    // The flip field is blank but a later field follows it, so DP_FLIP is set with the value 0. In
    // the third line, which ends at the ticks, the bit is absent.
    EXPECT_EQ(f->params.partMask, DP_MARK1000 | DP_OFFSET | DP_FLIP | DP_BLEND);
    EXPECT_EQ(f->params.blendOp, 2);
    EXPECT_EQ(elem(set, 5, 2)->params.partMask, DP_MARK1000 | DP_OFFSET);
    AnimSet_Free(set);
}

// The scale fields of an element line hold a number, or nothing when a later field follows (the
// editor writes a frame turned but not scaled that way). A blank field gives no scale: the
// element keeps scale 1 there, and a line whose scale fields are both blank draws unscaled, as
// one without them. A number, 0 included, is the scale; a blank angle field reads 0.
TEST(AnimRead, BlankScaleFieldsKeepScaleOne) {
    // An example: ", , ,,2" after the ticks means blank flip, blank blend, blank x scale, y scale
    // 2. That gives scaleX 1 and scaleY 2 with DP_SCALE set, since one filled scale field is
    // enough for the part. A trailing comma with nothing after it still counts as an angle field:
    // "1.5, 2, " sets DP_ANGLE with angle 0.
    struct Case {
        const char *fields; // after "0,0, 0,0, 5"
        float scaleX, scaleY, angle;
        int parts; // DP_SCALE and DP_ANGLE as the element has them
    } cases[] = {
        {", , ,, , -45", 1, 1, -45, DP_ANGLE},
        {", , , , , -45", 1, 1, -45, DP_ANGLE},
        {",,,,,90", 1, 1, 90, DP_ANGLE},
        {", , ,\t,\t, 30", 1, 1, 30, DP_ANGLE},
        {", , ,,2", 1, 2, 0, DP_SCALE},
        {", H, A, , 0.5, 10", 1, 0.5f, 10, DP_SCALE | DP_ANGLE},
        {", , , 2", 2, 1, 0, DP_SCALE},
        {", , , 2,", 2, 1, 0, DP_SCALE},
        {", , , 1.5, 2, ", 1.5f, 2, 0, DP_SCALE | DP_ANGLE},
        {", , ,", 1, 1, 0, 0},
        {", , , ,", 1, 1, 0, 0},
        {", , , 0, 0, 45", 0, 0, 45, DP_SCALE | DP_ANGLE},
        {", , , 0", 0, 1, 0, DP_SCALE},
        {", , ,, 0", 1, 0, 0, DP_SCALE},
        {"", 1, 1, 0, 0},
    };
    for (const Case &c : cases) {
        const std::string line = std::string("0,0, 0,0, 5") + c.fields;
        // The trace names the line under test, since the cases share one set of checks and a
        // failure would otherwise not tell which line broke.
        SCOPED_TRACE(line);
        AnimSet *set = ParseAirText("[Begin Action 0]\n" + line + "\n");
        ASSERT_NE(set, nullptr) << LibError_Text();
        const DrawParams &p = elem(set, 0, 0)->params;
        EXPECT_FLOAT_EQ(p.scaleX, c.scaleX);
        EXPECT_FLOAT_EQ(p.scaleY, c.scaleY);
        EXPECT_FLOAT_EQ(p.angle, c.angle);
        // Only these two bits are compared: the flip and blend bits also vary with how many fields
        // a case has, and they are not the subject here.
        EXPECT_EQ(p.partMask & (DP_SCALE | DP_ANGLE), c.parts);
        AnimSet_Free(set);
    }
}

// The numbers in a transparency are parts of 256: AS64D192 gives 64 / 256 = 0.25 for the source
// and 192 / 256 = 0.75 for the destination. Without a number, "A" adds at full strength, "AS" has
// source 1 and destination 0. Letter case does not matter.
TEST(AnimRead, Transparency) {
    struct Case {
        const char *trans;
        int op;
        float src, dst;
        // Whether DP_BLEND is set. The unknown text "X" leaves it clear, with operation 0 and the
        // factors 1 and 0 of an opaque draw.
        bool part;
    } cases[] = {
        {"AS64D192", 1, 0.25f, 0.75f, true}, {"as64d192", 1, 0.25f, 0.75f, true},
        {"A1", 1, 1.0f, 0.5f, true},         {"A", 1, 1.0f, 1.0f, true},
        {"AS", 1, 1.0f, 0.0f, true},         {"AS128", 1, 0.5f, 0.0f, true},
        {"S", 2, 1.0f, 1.0f, true},          {"sub", 2, 1.0f, 1.0f, true},
        {"X", 0, 1.0f, 0.0f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.trans);
        AnimSet *set = ParseAirText(std::string("[Begin Action 0]\n0,0,0,0,1,,") + c.trans + "\n");
        ASSERT_NE(set, nullptr);
        const DrawParams &p = elem(set, 0, 0)->params;
        EXPECT_EQ(p.blendOp, c.op);
        EXPECT_FLOAT_EQ(p.srcFactor, c.src);
        EXPECT_FLOAT_EQ(p.dstFactor, c.dst);
        EXPECT_EQ((p.partMask & DP_BLEND) != 0, c.part);
        AnimSet_Free(set);
    }
}

// The messages do not count elements alike. The argument error names the element being read, from
// 1, and ends with the number of fields found: "1,2" gives (2). An Interpolate error also names
// the coming element, so it says 1 before the first line. A clsn error names how many elements are
// already read, so it says 0 there.
TEST(AnimRead, ErrorTexts) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"[Other]\nx=1\n", "Need at least one action"},
        {"[Begin Action 7]\n1,2\n", "Too few arguments on element 1 of [Begin Action 7]:\n1,2 (2)"},
        {"[Begin Action 7]\n0,0,0,0,1\n5, 6, 7, 8\n",
         "Too few arguments on element 2 of [Begin Action 7]:\n5, 6, 7, 8 (4)"},
        {"[Begin Action 7]\nInterpolate Offsetx\n0,0,0,0,1\n",
         "Error reading line in [Begin Action 7] elem 1"},
        {"[Begin Action 7]\n0,0,0,0,1\nInterpolate Offset junk\n0,0,0,0,1\n",
         "Error reading line in [Begin Action 7] elem 2"},
        {"[Begin Action 7]\nInterpolateScale\n0,0,0,0,1\n", "Error reading line in [Begin Action 7] elem 1"},
        {"[Begin Action 7]\n0,0,0,0,1\nClsn1: 0\n0,0,0,0,1\n", "Error in clsn1 in [Begin Action 7] elem 1"},
        {"[Begin Action 7]\nClsn2: 2\n Clsn2[0] = 0,0,1,1\n0,0,0,0,1\n",
         "Error in clsn2 in [Begin Action 7] elem 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A failed read returns null and no partly read set, so there is nothing to free before
        // the message is compared.
        EXPECT_EQ(ParseAirText(c.text), nullptr);
        EXPECT_STREQ(LibError_Text(), c.message);
    }
}

TEST(AnimRead, ActionWithoutElementsIsLeftOut) {
    AnimSet *set = ParseAirText("[Begin Action 1]\nloopstart\n[Begin Action 2]\n0,0,0,0,1\n");
    ASSERT_NE(set, nullptr);
    // groupCount still counts both headers, although action 1 can no longer be found. Do not take
    // it for the number of playable actions.
    EXPECT_EQ(set->groupCount, 2);
    EXPECT_EQ(AnimSet_FindAction(set, 1), nullptr);
    EXPECT_NE(AnimSet_FindAction(set, 2), nullptr);
    AnimSet_Free(set);
}

// The reader's diagnostics go to the leveled log.
TEST(AnimRead, DiagnosticsAreLogged) {
    // The capture has to exist before the first read, and its text is taken after the second, so
    // one string holds the messages of both: a set read with an action dropped, and a read that
    // failed.
    tkt::LogCapture log(9);
    AnimSet *set = ParseAirText("[Begin Action 1]\nloopstart\n[Begin Action 2]\n0,0,0,0,1\n");
    EXPECT_EQ(ParseAirText("[Begin Action 2]\nInterpolate Wobble\n0,0,0,0,1\n"), nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Action 1 must have at least 1 element."), std::string::npos) << text;
    EXPECT_NE(text.find("Unrecognized Interpolate type: Wobble\n"), std::string::npos) << text;
    AnimSet_Free(set);
}

TEST(AnimRead, LoadReportsThePath) {
    // A load can leave several messages in the error text, one after the other, as the bad.air
    // case shows. Clearing it before a load keeps text from earlier reads out of the comparison.
    LibError_Clear();
    EXPECT_EQ(AIR_Load("no-such-dir/missing.air"), nullptr);
    // A search, not an exact match: only this part of the error text is checked. The reason at its
    // end is the system's own wording for a missing file.
    EXPECT_NE(std::string(LibError_Text())
                  .find("\nTXTPARSE error opening no-such-dir/missing.air: No such file or directory"),
              std::string::npos);

    FILE *f = fopen("bad.air", "w");
    ASSERT_NE(f, nullptr);
    fputs("[Begin Action 3]\n1,2\n", f);
    // Closing writes out the buffered text; AIR_Load opens the file by name and would otherwise
    // find it empty or cut short.
    fclose(f);
    LibError_Clear();
    EXPECT_EQ(AIR_Load("bad.air"), nullptr);
    // Two layers speak here: the reader gives the reason, then the loader adds the path on a line
    // of its own. The path appears only for files, so ErrorTexts expects the reader's part alone.
    EXPECT_STREQ(LibError_Text(),
                 "Too few arguments on element 1 of [Begin Action 3]:\n1,2 (2)\nAnim error reading bad.air");

    f = fopen("good.air", "w");
    ASSERT_NE(f, nullptr);
    // The leading comment line also checks that text before the first header is passed over when
    // it is a comment.
    fputs("; comment\n[Begin Action 3]\n1,2,0,0,4\n", f);
    fclose(f);
    AnimSet *set = AIR_Load("good.air");
    ASSERT_NE(set, nullptr);
    EXPECT_NE(AnimSet_FindAction(set, 3), nullptr);
    AnimSet_Free(set);
}

// A default list holds for the elements that follow it until the action gives something else; a
// plain list holds for the next element only. So elements 0 and 2 use the Clsn2 default, element 1
// has its own Clsn2, and the Clsn1 list stays with element 0.
TEST(AnimRead, DefaultBoxListsAreSharedAndSurviveReplacement) {
    AnimSet *set = ParseAirText("[Begin Action 0]\n"
                                "Clsn2Default: 1\n Clsn2[0] = -10,-20,10,0\n"
                                "Clsn1: 1\n Clsn1[0] = 0,0,5,5\n"
                                "0,0,0,0,1\n"
                                "Clsn2: 1\n Clsn2[0] = 1,1,2,2\n"
                                "0,1,0,0,1\n"
                                "0,2,0,0,1\n");
    ASSERT_NE(set, nullptr) << LibError_Text();
    AnimElem *e0 = elem(set, 0, 0);
    AnimElem *e1 = elem(set, 0, 1);
    AnimElem *e2 = elem(set, 0, 2);
    ASSERT_NE(e0->clsn2, nullptr);
    // The pointers are compared, not the boxes: the default is one list held by both elements, not
    // a copy for each. Changing it through one element changes the other.
    EXPECT_EQ(e0->clsn2, e2->clsn2);
    // One reference for each of the two elements. The reader keeps none of its own once the set is
    // finished.
    EXPECT_EQ(e0->clsn2->refs, 2);
    // The flag is set per list kind: element 0 has a Clsn1 list too, but that one is its own, so
    // only the Clsn2 flag is present.
    EXPECT_EQ(e0->defaultFlags, ANIMELEM_DEFAULT_CLSN2);
    EXPECT_EQ(e1->clsn2->boxes[0].x1, 1);
    EXPECT_EQ(e1->clsn1, nullptr);
    ASSERT_NE(e0->clsn1, nullptr);
    EXPECT_EQ(e2->clsn1, nullptr);
    AnimSet_Free(set);

    // The element that declared the default replaces its own list: later elements still get
    // a valid default.
    set = ParseAirText("[Begin Action 0]\n"
                       "Clsn1Default: 1\n Clsn1[0] = 0,0,5,5\n"
                       "Clsn1: 1\n Clsn1[0] = 7,7,8,8\n"
                       "0,0,0,0,1\n"
                       "0,1,0,0,1\n");
    ASSERT_NE(set, nullptr) << LibError_Text();
    ASSERT_NE(elem(set, 0, 1)->clsn1, nullptr);
    // The far corner tells the lists apart: 5 belongs to the default and 8 to the replacement.
    // Element 0 gave up the default before any other element had taken it, and element 1 still
    // finds it whole.
    EXPECT_EQ(elem(set, 0, 1)->clsn1->boxes[0].x2, 5);
    EXPECT_EQ(elem(set, 0, 0)->clsn1->boxes[0].x2, 8);
    AnimSet_Free(set);
}

// The elements last 3 and 4 ticks, so the total is 7 and the loop start is tick 3. An advance
// shows the element for the clock as it stands and then moves the clock on by one, so seven
// advances show ticks 0 to 6 and leave the clock at 7.
TEST(AnimPlay, LoopStartWrap) {
    AnimSet *set = ParseAirText("[Begin Action 0]\n0,0,0,0,3\nLoopstart\n0,1,0,0,4\n");
    ASSERT_NE(set, nullptr);
    Player p(set, 0);
    for (int tick = 0; tick < 7; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(AnimInst_Advance(&p.inst), 0);
        EXPECT_EQ(p.inst.curIndex, tick < 3 ? 0 : 1);
    }
    EXPECT_EQ(p.inst.clock, 7);
    EXPECT_EQ(AnimInst_Advance(&p.inst), 1); // clock 7 reached: continues at 3
    EXPECT_EQ(p.inst.curIndex, 1);
    // The wrapping advance sets the clock back to 3, shows that tick and moves on, which leaves 4
    // and not 3.
    EXPECT_EQ(p.inst.clock, 4);
    // elapsed counts advances and is not set back by the loop, unlike clock.
    EXPECT_EQ(p.inst.elapsed, 8);
    AnimSet_Free(set);
}

TEST(AnimPlay, SetActionAndSetElement) {
    AnimSet *set = ParseAirText("[Begin Action 0]\n0,0,0,0,2\n0,1,0,0,3\n[Begin Action 1]\n0,5,0,0,2\n");
    ASSERT_NE(set, nullptr);
    Player p(set, 0);
    // A number the set lacks returns 0 and leaves the instance on its old action: the two advances
    // that follow still play action 0 and bring the clock to 2.
    EXPECT_EQ(AnimInst_SetAction(&p.inst, 99), 0);
    AnimInst_Advance(&p.inst);
    AnimInst_Advance(&p.inst);
    EXPECT_EQ(AnimInst_SetAction(&p.inst, 0), 1); // already playing: unchanged
    EXPECT_EQ(p.inst.clock, 2);
    EXPECT_EQ(AnimInst_SetAction(&p.inst, 1), 1);
    // Changing to a different action starts it from tick 0, whereas asking again for the one
    // playing kept clock 2 above. Callers can therefore repeat the same request each tick without
    // restarting the animation.
    EXPECT_EQ(p.inst.clock, 0);
    EXPECT_EQ(AnimInst_SetAction(&p.inst, 0), 1);
    EXPECT_EQ(AnimInst_SetElement(&p.inst, 1), 1);
    EXPECT_EQ(p.inst.curIndex, 1);
    // Jumping to an element puts the clock at its start: element 0 lasts 2 ticks, so index 1
    // begins at 2.
    EXPECT_EQ(p.inst.clock, 2);
    // Indexes count from 0, so in an action of two elements 2 is already past the end. Like -1 it
    // is refused with 0.
    EXPECT_EQ(AnimInst_SetElement(&p.inst, 2), 0);
    EXPECT_EQ(AnimInst_SetElement(&p.inst, -1), 0);
    EXPECT_EQ(AnimInst_ElementStart(1, &p.inst), 2);
    // -1 marks an index outside the action; a real start is 0 or more here.
    EXPECT_EQ(AnimInst_ElementStart(2, &p.inst), -1);
    AnimSet_Free(set);

    // A trailing element of 0 ticks starts at the total: the action loops before it.
    set = ParseAirText("[Begin Action 0]\n0,0,0,0,3\n0,1,0,0,0\n");
    ASSERT_NE(set, nullptr);
    Player q(set, 0);
    // The element exists but starts at tick 3, which is also the total, so no clock value within
    // the action would show it. The jump is refused although the index is in range.
    EXPECT_EQ(AnimInst_SetElement(&q.inst, 1), 0);
    EXPECT_EQ(AnimInst_SetElement(&q.inst, 0), 1);
    AnimSet_Free(set);
}

// ElementAtTime takes a time relative to the clock and answers with an element number counted from
// 1, unlike curIndex and SetElement, which count from 0.
TEST(AnimPlay, ElementAtTime) {
    // Elements of 3 and 4 ticks, loop start at the second (L = 3, T = 7, D = 4).
    AnimSet *set = ParseAirText("[Begin Action 0]\n0,0,0,0,3\nLoopstart\n0,1,0,0,4\n");
    ASSERT_NE(set, nullptr);
    Player p(set, 0);
    EXPECT_EQ(AnimInst_ElementAtTime(&p.inst, 0), 1);
    struct Case {
        int dt, want;
    } cases[] = {{2, 1}, {3, 2}, {6, 2}, {7, 2}, {10, 2}, {-1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dt);
        EXPECT_EQ(AnimInst_ElementAtTime(&p.inst, c.dt), c.want);
    }
    AnimSet_Free(set);

    // Loop start on a trailing element of 0 ticks: the loop part lasts 0 ticks (D = 0).
    set = ParseAirText("[Begin Action 0]\n0,0,0,0,3\n0,1,0,0,4\nLoopstart\n0,2,0,0,0\n");
    ASSERT_NE(set, nullptr);
    {
        Player q(set, 0);
        AnimAction *a = AnimSet_FindAction(set, 0);
        // The case depends on this equality, 3 + 4 = 7 for both. Folding a time into a loop of
        // length 0 would divide by zero, so such a loop has to be answered without it.
        ASSERT_EQ(a->loopStartTick, a->totalTicks);
        // Time 7 is the total itself, the first time that needs the loop. The answer is the
        // trailing element, number 3, and it is the same however far ahead one looks.
        EXPECT_EQ(AnimInst_ElementAtTime(&q.inst, 7), 3);
        EXPECT_EQ(AnimInst_ElementAtTime(&q.inst, 100), 3);
        for (int i = 0; i < 20; ++i)
            AnimInst_Advance(&q.inst);
        EXPECT_EQ(AnimInst_ElementAtTime(&q.inst, 0), 3);
        // Once the instance is in the empty loop, looking far back also gives the loop's element
        // and not -1.
        EXPECT_EQ(AnimInst_ElementAtTime(&q.inst, -1000), 3);
    }
    AnimSet_Free(set);

    // All elements of 0 ticks.
    set = ParseAirText("[Begin Action 0]\n0,0,0,0,0\n0,1,0,0,0\n");
    ASSERT_NE(set, nullptr);
    {
        Player q(set, 0);
        // With a total of 0 there is no tick in which to look an element up; the answer is the
        // first element for both times.
        EXPECT_EQ(AnimInst_ElementAtTime(&q.inst, 0), 1);
        EXPECT_EQ(AnimInst_ElementAtTime(&q.inst, 5), 1);
    }
    AnimSet_Free(set);
}

// An Interpolate line stands before the element that is moved toward, and takes effect while the
// element before it is shown. Two of them can apply to the same element, as scale and offset do
// here.
TEST(AnimPlay, InterpolateScaleAndBlend) {
    AnimSet *set = ParseAirText("[Begin Action 0]\n"
                                "0,0,0,0,4,,,1,1\n"
                                "Interpolate Scale\n"
                                "Interpolate offset\n"
                                "0,0,8,0,4,,,3,2\n"
                                "[Begin Action 1]\n"
                                "0,0,0,0,4,,A\n"
                                "Interpolate Blend\n"
                                "0,0,0,0,4,,S\n");
    ASSERT_NE(set, nullptr) << LibError_Text();
    Player p(set, 0);
    // Scale x goes from 1 to 3 over 4 ticks, so it gains 0.5 a tick: 1, 1.5, 2, 2.5. The value 3
    // is not reached until the next element. Scale y gains 1 / 4 and the offset 8 / 4 = 2 a tick.
    const float wantX[] = {1.0f, 1.5f, 2.0f, 2.5f};
    for (int tick = 0; tick < 4; ++tick) {
        SCOPED_TRACE(tick);
        AnimInst_Advance(&p.inst);
        EXPECT_FLOAT_EQ(p.inst.params.scaleX, wantX[tick]);
        EXPECT_FLOAT_EQ(p.inst.params.scaleY, 1.0f + 0.25f * tick);
        EXPECT_FLOAT_EQ(p.inst.params.offsetX, 2.0f * tick);
        // The part bit has to stay set as well as the value, because the mask says which
        // parameters are present.
        EXPECT_NE(p.inst.params.partMask & DP_SCALE, 0);
    }
    AnimInst_Advance(&p.inst); // element 2 shows as it is
    EXPECT_FLOAT_EQ(p.inst.params.scaleX, 3.0f);

    Player b(set, 1);
    for (int tick = 0; tick < 4; ++tick) {
        AnimInst_Advance(&b.inst);
        // Both elements have destination factor 1 but different operations, add and subtract.
        // Running from +1 to -1 across the four ticks would give 1, 0.5, 0, -0.5, so any such
        // blend would fail here.
        EXPECT_FLOAT_EQ(b.inst.params.dstFactor, 1.0f); // add toward subtract: unchanged
    }
    AnimSet_Free(set);
}

TEST(AnimObjects, SpawnUpdateAndFullList) {
    AnimSet *set = ParseAirText("[Begin Action 0]\n0,0,0,0,2\n[Begin Action 1]\n0,0,0,0,-1\n");
    ASSERT_NE(set, nullptr);
    AnimObjList *list = AnimObjList_Create();
    ASSERT_NE(list, nullptr);
    // An action the set lacks is refused and uses up no slot: the list can still be filled to its
    // whole capacity below.
    EXPECT_EQ(AnimObjList_Spawn(0, 0, 0, list, set, nullptr, 42), -1);
    // This object plays the 2-tick action 0, and the others get the endless action 1, so it is the
    // one object that can finish.
    const int a = AnimObjList_Spawn(5, 6, 1, list, set, nullptr, 0);
    ASSERT_GE(a, 0);
    EXPECT_EQ(list->objects->slots[a].group, 1);
    // Starts at 1 because the object above already holds one slot.
    for (int i = 1; i < ANIMOBJLIST_CAPACITY; ++i)
        EXPECT_GE(AnimObjList_Spawn(0, 0, 0, list, set, nullptr, 1), 0);
    EXPECT_EQ(AnimObjList_Spawn(0, 0, 0, list, set, nullptr, 1), -1); // full
    AnimObjList_Update(list);
    AnimObjList_Update(list);
    EXPECT_EQ(list->objects->usedCount, ANIMOBJLIST_CAPACITY);
    AnimObjList_Update(list); // action 0 wraps on its third tick: removed
    // Exactly one object is gone: the endless ones do not wrap, so they stay however often the
    // list is updated.
    EXPECT_EQ(list->objects->usedCount, ANIMOBJLIST_CAPACITY - 1);
    EXPECT_EQ(list->objects->slots[a].used, 0);
    // The list goes before the set, since its remaining objects were spawned with that set.
    AnimObjList_Free(list);
    AnimSet_Free(set);
}

// Random animation texts built from the format's own lines and some noise: the reader
// either fails with a reason or gives a set that plays without faults (fixed seed).
TEST(AnimRead, RandomTextsReadOrFailCleanly) {
    std::mt19937 rng(77);
    // Gives 0 to n - 1, so n must be at least 1. The engine's sequence is fixed by the seed, but
    // the standard leaves the distribution's method open, so another standard library may produce
    // other texts.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // Besides valid lines, the table has numbers too large for an int or a float, box lines with
    // too few values or the wrong index, the two ends of the int range as durations, and element
    // lines that are cut short or empty.
    const char *lines[] = {"[Begin Action 0]",
                           "[Begin Action 1]",
                           "[begin action -3]",
                           "[Begin Action 99999999999]",
                           "Loopstart",
                           "Interpolate Offset",
                           "Interpolate Angle",
                           "Interpolate Blend",
                           "Interpolate Scale",
                           "Interpolate",
                           "Clsn1: 1",
                           "Clsn2Default: 2",
                           "Clsn1: 0",
                           "Clsn1: 99999999999",
                           "Clsn1[0] = -10, -20, 10, 0",
                           "Clsn2[1]= 5,5,-5,-5",
                           "Clsn1[0] = 1,2",
                           "0,0, 0,0, 3",
                           "1,1, -5,5, -1, HV, AS64D192",
                           "2,2, 1e300,1e-300, 0",
                           "3,3, 0,0, 2147483647",
                           "4,4, 0,0, -2147483648",
                           "L5,5,0,0,1",
                           "-1,-1,0,0,1,,S,2,2,720",
                           "7,7",
                           ",,,,",
                           "-",
                           "x = 5",
                           "[Other]",
                           "\t",
                           "9,9,0,0,1,V,A1,0,0,1e40"};
    const int n = sizeof(lines) / sizeof(lines[0]);
    int read = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        std::string text;
        const int count = 1 + pick(14);
        for (int i = 0; i < count; ++i) {
            text += lines[pick(n)];
            text += '\n';
        }
        SCOPED_TRACE(text);
        AnimSet *set = ParseAirText(text);
        if (!set) {
            // Null alone is not enough: a failed read must also say why.
            EXPECT_STRNE(LibError_Text(), "");
            continue;
        }
        // Texts that were read are counted, so that the test cannot pass by having the reader
        // refuse everything; the check after the loop wants more than 100 of the 3000.
        ++read;
        // Walks every slot up to the capacity and skips the unused ones, because used slots need
        // not be the first ones in the array.
        for (int i = 0; i < set->actions->capacity; ++i) {
            if (!set->actions->slots[i].used) continue;
            AnimInst inst{};
            inst.set = set;
            ASSERT_EQ(AnimInst_SetAction(&inst, set->actions->slots[i].number), 1);
            for (int t = 0; t < 40; ++t) {
                AnimInst_Advance(&inst);
                // Times from -100 to 99 fall on both sides of the clock, which reaches at most a
                // few dozen ticks by counting up here.
                AnimInst_ElementAtTime(&inst, pick(200) - 100);
                // The time is relative to the clock, so the two ends of the int range test that
                // adding them does not overflow. The lowest value is written as a subtraction
                // because 2147483648 does not fit an int.
                AnimInst_ElementAtTime(&inst, 2147483647);
                AnimInst_ElementAtTime(&inst, -2147483647 - 1);
            }
            // The index may well be past the last element; the result is ignored because only
            // surviving the call matters here.
            AnimInst_SetElement(&inst, pick(6));
            AnimInst_Restart(&inst);
        }
        AnimSet_Free(set);
    }
    EXPECT_GT(read, 100);
}

// Drawing an animation: the sprite of the element shown lands at offset + element offset,
// placed by its axis; with a draw list the draw becomes a list item instead.
class AnimDraw : public rt::RenderEnv {};

TEST_F(AnimDraw, DrawsTheCurrentElementAtItsOffset) {
    // A single colour index fills the sprite, so the box of changed pixels on the target is the
    // whole sprite.
    std::vector<uint8_t> pix(4 * 3, 7);
    SprSet *spr = rt::makeSprite(4, 3, pix, 1, 2, rt::makePalette(rt::testColour));
    ASSERT_NE(spr, nullptr);
    // The set holds the sprite as (0, 0).
    AnimSet *set = ParseAirText("[Begin Action 0]\n0,0, 10,-5, 2\n9,9, 0,0, 2\n");
    ASSERT_NE(set, nullptr);
    AnimInst inst{};
    inst.set = set;
    inst.sprites = spr;
    ASSERT_EQ(AnimInst_SetAction(&inst, 0), 1);
    // The advance is what picks the element's sprite and parameters for drawing; SetAction only
    // chooses the action. The drawing tests below keep the same order of set, advance, draw.
    AnimInst_Advance(&inst);
    AnimInst_DrawAt(&inst, 100, 50, 1, 1, 1, 1, 0);
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    // The sprite's axis is (1, 2), so the left edge is 100 + 10 - 1 = 109 and the top is 50 - 5 -
    // 2 = 43. Four by three pixels then end at 112 and 45.
    EXPECT_EQ(x1, 100 + 10 - 1);
    EXPECT_EQ(y1, 50 - 5 - 2);
    EXPECT_EQ(x2, x1 + 3);
    EXPECT_EQ(y2, y1 + 2);

    // Flipped: the element offset is mirrored too.
    fillTarget(0);
    AnimInst_DrawAt(&inst, 100, 50, 1, 1, 1, 1, DP_FLIP_H);
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    // Mirrored about x = 100, the offset becomes -10 and the one column left of the axis now lies
    // to its right: 100 - 10 + 1 = 91.
    EXPECT_EQ(x2, 100 - 10 + 1);

    // Element 2 names a sprite the set lacks: nothing is drawn.
    AnimInst_Advance(&inst);
    // Element 1 lasts 2 ticks and has had one, so the first of these advances still shows it and
    // the second reaches element 2.
    AnimInst_Advance(&inst);
    EXPECT_EQ(inst.spriteSlot, -1);
    fillTarget(0);
    AnimInst_DrawAt(&inst, 100, 50, 1, 1, 1, 1, 0);
    EXPECT_EQ(countNot(0), 0);

    // Deferred to a draw list.
    AnimInst_Restart(&inst);
    AnimInst_Advance(&inst);
    SprList *list = SprList_Create(4);
    ASSERT_NE(list, nullptr);
    inst.drawList = list;
    inst.drawPriority = 3;
    AnimInst_DrawAt(&inst, 100, 50, 1, 1, 1, 1, 0);
    EXPECT_EQ(countNot(0), 0);
    ASSERT_EQ(list->count, 1);
    const SprListItem *item = SprList_At(list, 0);
    EXPECT_EQ(item->priority, 3);
    // The item holds the position with the element offset already added, 100 + 10, but without the
    // axis, so the axis is still to be taken off when the list is drawn.
    EXPECT_FLOAT_EQ(item->params.offsetX, 110.0f);
    SprList_Draw(list);
    EXPECT_GT(countNot(0), 0);
    SprList_Free(list);
    AnimSet_Free(set);
    SprSet_Free(spr);
}

// The frame's flip flags as drawn: "H" mirrors the sprite left to right, "V" turns it upside
// down, "HV" both; a draw that is flipped itself (a player facing left) mirrors the frame once
// more. Each frame of a sprite of six colours, two rows of three, is read back from the target
// and compared with the unflipped frame as drawn.
TEST_F(AnimDraw, FramesFlaggedHAreMirroredAndVUpsideDown) {
    const int w = 3, h = 2;
    // Owning pointers free both sets even when an ASSERT leaves the test early. The deleter types
    // differ because SprSet_Free returns an int and AnimSet_Free returns nothing.
    std::unique_ptr<SprSet, int (*)(SprSet *)> spr(
        rt::makeSprite(w, h, {1, 2, 3, 4, 5, 6}, 0, 0, rt::makePalette(rt::testColour)), SprSet_Free);
    ASSERT_NE(spr, nullptr);
    std::unique_ptr<AnimSet, void (*)(AnimSet *)> set(
        ParseAirText("[Begin Action 0]\n0,0, 0,0, 1\n0,0, 0,0, 1, H\n0,0, 0,0, 1, V\n0,0, 0,0, 1, HV\n"),
        AnimSet_Free);
    ASSERT_NE(set, nullptr);
    AnimInst inst{};
    inst.set = set.get();
    inst.sprites = spr.get();
    ASSERT_EQ(AnimInst_SetAction(&inst, 0), 1);
    // The drawn frame's pixels, row by row, from its bounding box.
    auto drawn = [&](int element, int drawFlip) {
        // EXPECT and not ASSERT: the lambda returns a value, and gtest's ASSERT macros can only be
        // used where the function returns void.
        EXPECT_EQ(AnimInst_SetElement(&inst, element), 1);
        AnimInst_Advance(&inst); // the element's sprite and parameters
        fillTarget(0);
        AnimInst_DrawAt(&inst, 100, 50, 1, 1, 1, 1, drawFlip);
        std::vector<uint16_t> grid;
        int x1, y1, x2, y2;
        EXPECT_TRUE(bounds(0, x1, y1, x2, y2)) << "element " << element;
        // A box of the wrong size gives an empty grid, which cannot equal the six expected pixels,
        // so the caller's comparison fails as well.
        if (x2 - x1 + 1 != w || y2 - y1 + 1 != h) {
            ADD_FAILURE() << "element " << element << " drawn " << x2 - x1 + 1 << "x" << y2 - y1 + 1;
            return grid;
        }
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                grid.push_back(px(x, y));
        return grid;
    };
    const std::vector<uint16_t> plain = drawn(0, 0);
    // The size is made sure of before the indexing below, since a failed draw returns an empty
    // grid.
    ASSERT_EQ(plain.size(), size_t(w * h));
    // If the ends of a row or of a column had the same colour, a frame that was not turned could
    // pass for one that was. These two checks rule that out for the corner pixel.
    ASSERT_NE(plain[0], plain[w - 1]);
    ASSERT_NE(plain[0], plain[w * (h - 1)]);
    // `plain` mirrored left to right and/or upside down
    auto turned = [&](bool mirror, bool upsideDown) {
        std::vector<uint16_t> g(plain.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                g[size_t(y * w + x)] =
                    plain[size_t((upsideDown ? h - 1 - y : y) * w + (mirror ? w - 1 - x : x))];
        return g;
    };
    const struct {
        int element, drawFlip;
        bool mirror, upsideDown;
        const char *what;
    } cases[] = {
        {1, 0, true, false, "H: mirrored"},
        {2, 0, false, true, "V: upside down"},
        {3, 0, true, true, "HV: both"},
        {0, DP_FLIP_H, true, false, "unflagged, drawn facing left: mirrored"},
        {1, DP_FLIP_H, false, false, "H, drawn facing left: mirrored twice"},
        {2, DP_FLIP_H, true, true, "V, drawn facing left: upside down and mirrored"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the pixels inside the box are compared, not where the box lies; the position of a
        // flipped draw is checked in DrawsTheCurrentElementAtItsOffset.
        EXPECT_EQ(drawn(c.element, c.drawFlip), turned(c.mirror, c.upsideDown));
    }
}

// A frame the editor wrote turned but not scaled, or stretched along one axis only, has blank
// scale fields: it is drawn at scale 1 where a field is blank, not at nothing.
TEST_F(AnimDraw, AFrameWithBlankScaleFieldsIsDrawn) {
    SprSet *spr = rt::makeSprite(4, 3, std::vector<uint8_t>(4 * 3, 7), 0, 0, rt::makePalette(rt::testColour));
    ASSERT_NE(spr, nullptr);
    struct Case {
        const char *line;
        // From a 4 by 3 sprite: a quarter turn swaps the sides to 3 by 4, scale 2 in y alone gives
        // 4 by 6, and scale 2 in x alone gives 8 by 3.
        int width, height; // of what is drawn
    } cases[] = {
        {"0,0, 0,0, 5", 4, 3},        {"0,0, 0,0, 5, , ,, , 90", 3, 4}, {"0,0, 0,0, 5, , , , , 90", 3, 4},
        {"0,0, 0,0, 5, , ,,2", 4, 6}, {"0,0, 0,0, 5, , , 2", 8, 3},     {"0,0, 0,0, 5, , ,", 4, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        AnimSet *set = ParseAirText(std::string("[Begin Action 0]\n") + c.line + "\n");
        ASSERT_NE(set, nullptr) << LibError_Text();
        AnimInst inst{};
        inst.set = set;
        inst.sprites = spr;
        ASSERT_EQ(AnimInst_SetAction(&inst, 0), 1);
        AnimInst_Advance(&inst);
        fillTarget(0);
        AnimInst_DrawAt(&inst, 100, 50, 1, 1, 1, 1, 0);
        int x1, y1, x2, y2;
        ASSERT_TRUE(bounds(0, x1, y1, x2, y2)) << "nothing drawn";
        EXPECT_EQ(x2 - x1 + 1, c.width);
        EXPECT_EQ(y2 - y1 + 1, c.height);
        // The box alone would also fit a draw with gaps; the count shows that it is filled
        // completely.
        EXPECT_EQ(countNot(0), c.width * c.height);
        AnimSet_Free(set);
    }
    SprSet_Free(spr);
}

// An interpolated action that loops back to a loop start other than its first element: the last
// element moves toward the loop start's element (when that element asks for interpolation), so
// the loop runs on without a jump; the first element, outside the loop, plays no part in it.
// What is drawn at each tick, over three turns of the loop.
TEST_F(AnimDraw, AnInterpolatedLoopMovesTowardItsLoopStart) {
    SprSet *spr = rt::makeSprite(4, 3, std::vector<uint8_t>(4 * 3, 7), 0, 0, rt::makePalette(rt::testColour));
    ASSERT_NE(spr, nullptr);
    struct Case {
        const char *what;
        const char *text;
        std::vector<int> offsets; // the x offset drawn at each tick
    } cases[] = {
        {"the loop start is interpolated toward: the last element eases back to it",
         "[Begin Action 0]\n"
         "0,0, 0,0, 4\n"
         "Loopstart\n"
         "Interpolate Offset\n"
         "0,0, 40,0, 4\n"
         "Interpolate Offset\n"
         "0,0, 80,0, 4\n",
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 70, 60, 50, 40, 50, 60, 70, 80, 70, 60, 50, 40, 50, 60, 70, 80}},
        {"only the first element is: the last element holds still",
         "[Begin Action 0]\n"
         "Interpolate Offset\n"
         "0,0, 0,0, 4\n"
         "Loopstart\n"
         "0,0, 40,0, 4\n"
         "Interpolate Offset\n"
         "0,0, 80,0, 4\n",
         {0, 0, 0, 0, 40, 50, 60, 70, 80, 80, 80, 80, 40, 50, 60, 70, 80, 80, 80, 80, 40, 50, 60, 70, 80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AnimSet *set = ParseAirText(c.text);
        ASSERT_NE(set, nullptr) << LibError_Text();
        AnimInst inst{};
        inst.set = set;
        inst.sprites = spr;
        ASSERT_EQ(AnimInst_SetAction(&inst, 0), 1);
        std::vector<int> drawn;
        // The 25 ticks are 4 before the loop, two full turns of 8, and 5 of the third. Tick 12 is
        // the first wrap: the last element has gone 80, 70, 60, 50, and the loop start shows 40.
        for (size_t tick = 0; tick < c.offsets.size(); ++tick) {
            AnimInst_Advance(&inst);
            fillTarget(0);
            AnimInst_DrawAt(&inst, 100, 50, 1, 1, 1, 1, 0);
            int x1, y1, x2, y2;
            ASSERT_TRUE(bounds(0, x1, y1, x2, y2)) << "nothing drawn at tick " << tick;
            EXPECT_EQ(y1, 50);
            // The sprite's axis is (0, 0) and it is drawn at x 100, so what remains of the left
            // edge is the interpolated offset.
            drawn.push_back(x1 - 100);
        }
        EXPECT_EQ(drawn, c.offsets);
        AnimSet_Free(set);
    }
    SprSet_Free(spr);
}

// Interpolated scale with unequal scales on the two axes: during the blend each axis moves from
// its own scale in the element before to its own scale in the next, so the width and the height
// drawn at each tick follow their own lines; the next element shows as it is.
TEST_F(AnimDraw, AnInterpolatedScaleBlendsEachAxisFromItsOwnScale) {
    SprSet *spr = rt::makeSprite(4, 4, std::vector<uint8_t>(4 * 4, 7), 0, 0, rt::makePalette(rt::testColour));
    ASSERT_NE(spr, nullptr);
    struct Case {
        const char *text;
        // In the first case the width goes from 4 * 2 = 8 to 4 and the height from 4 to 4 * 3 =
        // 12. A quarter of the way the scales are 1.75 and 1.5, which draws 7 by 6. The second
        // case runs the same sizes backwards.
        std::vector<std::pair<int, int>> sizes; // width and height drawn at each tick
    } cases[] = {
        {"[Begin Action 0]\n0,0, 0,0, 4, , , 2,1\nInterpolate Scale\n0,0, 0,0, 4, , , 1,3\n",
         {{8, 4}, {7, 6}, {6, 8}, {5, 10}, {4, 12}}},
        {"[Begin Action 0]\n0,0, 0,0, 4, , , 1,3\nInterpolate Scale\n0,0, 0,0, 4, , , 2,1\n",
         {{4, 12}, {5, 10}, {6, 8}, {7, 6}, {8, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        AnimSet *set = ParseAirText(c.text);
        ASSERT_NE(set, nullptr) << LibError_Text();
        AnimInst inst{};
        inst.set = set;
        inst.sprites = spr;
        ASSERT_EQ(AnimInst_SetAction(&inst, 0), 1);
        std::vector<std::pair<int, int>> drawn;
        for (size_t tick = 0; tick < c.sizes.size(); ++tick) {
            AnimInst_Advance(&inst);
            fillTarget(0);
            AnimInst_DrawAt(&inst, 100, 50, 1, 1, 1, 1, 0);
            int x1, y1, x2, y2;
            ASSERT_TRUE(bounds(0, x1, y1, x2, y2)) << "nothing drawn at tick " << tick;
            drawn.push_back({x2 - x1 + 1, y2 - y1 + 1});
        }
        EXPECT_EQ(drawn, c.sizes);
        AnimSet_Free(set);
    }
    SprSet_Free(spr);
}

TEST_F(AnimDraw, ObjectsDrawByLayerAtTheirPosition) {
    SprSet *spr = rt::makeSprite(2, 2, std::vector<uint8_t>(4, 9), 0, 0, rt::makePalette(rt::testColour));
    ASSERT_NE(spr, nullptr);
    AnimSet *set = ParseAirText("[Begin Action 4]\n0,0, 0,0, 5\n");
    ASSERT_NE(set, nullptr);
    AnimObjList *list = AnimObjList_Create();
    ASSERT_NE(list, nullptr);
    const int slot = AnimObjList_Spawn(10, 20, 0, list, set, spr, 4);
    ASSERT_GE(slot, 0);
    // An object needs one update before it is drawn, for that is what advances its animation to a
    // sprite.
    AnimObjList_Update(list);
    // The fourth kind of argument, 2 here and 1 below, selects the layer; this object was spawned
    // with group 0 and shows only for 1.
    AnimObjList_Draw(list, 100, 50, 2, 1.0f); // behind the players: not this object
    EXPECT_EQ(countNot(0), 0);
    AnimObjList_Draw(list, 100, 50, 1, 1.0f);
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    // The position given to the draw is added to the object's own: 100 + 10 and 50 + 20.
    EXPECT_EQ(x1, 110);
    EXPECT_EQ(y1, 70);
    EXPECT_EQ(countNot(0), 4);
    fillTarget(0);
    AnimObjList_Draw(list, 100, 50, 1, 2.0f); // everything doubled
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    // The scale applies to the sum of both positions, (100 + 10) * 2 = 220 and (50 + 20) * 2 =
    // 140, and to the sprite, whose 2 by 2 pixels become 4 by 4 = 16.
    EXPECT_EQ(x1, 220);
    EXPECT_EQ(y1, 140);
    EXPECT_EQ(countNot(0), 16);
    AnimObjList_Free(list);
    AnimSet_Free(set);
    SprSet_Free(spr);
}

} // namespace
