// tovrin's animation reader.
#include <gtest/gtest.h>

#include <string>

#include "animedit/base/datastream.h"
#include "animedit/base/lib.h"
#include "animedit/base/textgroups.h"
#include "animedit/data/animset.h"
#include "tests/animedit/fixtures.h"

namespace {

// The stream is closed once the groups are loaded and the groups are freed before the set is
// returned, so every test that goes through here also relies on the set keeping nothing that
// belongs to either. The message is cleared between loading and parsing, which leaves in
// Lib_Message only what the parser wrote. The caller frees the set, and it is null when the text
// is refused.
AnimationSet *Parse(const std::string &text) {
    DataStream *m = DataStream_OpenMemory(text.data(), text.size());
    TextGroups *h = TextGroups_Load(m, 0);
    DataStream_Close(m);
    Lib_ClearMessage();
    AnimationSet *set = AnimationSet_Parse(h);
    TextGroups_Free(h);
    return set;
}

// `number` is the action's number in its header, not its index in the set, while `e` counts
// elements from 0.
AnimationElement *Elem(AnimationSet *set, int number, int e) {
    return AnimationAction_ElementAt(AnimationSet_ActionAt(set, AnimationSet_FindAction(set, number)), e);
}

} // namespace

// Each line under the header is one element: group, number, x, y, ticks, then an optional flip and
// an optional transparency. The lines cover both letter cases, a trailing comma, an empty flip
// before a transparency, an unknown flip letter (x, which sets no flag) and further fields after
// the transparency.
TEST(Anim, ElementLinesFlipsAndTransparency) {
    AnimationSet *set = Parse("[Begin Action 10]\n"
                              "-1,0, 0,0, 10\n"
                              "0,0, 0,0, 5,\n"
                              "1,2, -3,4, 6, HV\n"
                              "1,2, 3,4, 6, vh, AS64D192\n"
                              "1,2, 3,4, 6, , A1\n"
                              "1,2, 3,4, 6, H, A\n"
                              "1,2, 3,4, 6, , S\n"
                              "1,2, 3,4, 6, ,\n"
                              "1,2, 3,4, 6, , AS32\n"
                              "5, 6, 7, 8, 9, x, a, 1.5, 2.5, 90\n");
    ASSERT_NE(set, nullptr) << Lib_Message();
    // One row for each element line, in the same order. A flip of H gives flags 1 and HV or vh
    // gives 3. A alone gives trans 1 and S gives 2, while A1 and the AS forms give 3 with their
    // own amounts: AS64D192 is 64 and 192, A1 is 256 and 128, and AS32 leaves dest at 0. Without
    // amounts, source is 256 and dest 0.
    struct Want {
        int group, number, x, y, ticks, flags, trans, source, dest;
    } want[] = {
        {-1, 0, 0, 0, 10, 0, 0, 256, 0}, {0, 0, 0, 0, 5, 0, 0, 256, 0},   {1, 2, -3, 4, 6, 3, 0, 256, 0},
        {1, 2, 3, 4, 6, 3, 3, 64, 192},  {1, 2, 3, 4, 6, 0, 3, 256, 128}, {1, 2, 3, 4, 6, 1, 1, 256, 0},
        {1, 2, 3, 4, 6, 0, 2, 256, 0},   {1, 2, 3, 4, 6, 0, 0, 256, 0},   {1, 2, 3, 4, 6, 0, 3, 32, 0},
        {5, 6, 7, 8, 9, 0, 1, 256, 0},
    };
    AnimationAction *a = AnimationSet_ActionAt(set, 0);
    ASSERT_EQ(a->elementCount, 10);
    // Sum of the ticks of the elements before the current one: 0, 10, 15, 21 and so on, up to 66
    // after the last, which must equal totalTicks.
    int start = 0;
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        AnimationElement *e = Elem(set, 10, i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->startTick, start);
        EXPECT_EQ(e->group, want[i].group);
        EXPECT_EQ(e->number, want[i].number);
        EXPECT_EQ(e->x, want[i].x);
        EXPECT_EQ(e->y, want[i].y);
        EXPECT_EQ(e->ticks, want[i].ticks);
        EXPECT_EQ(e->flags, want[i].flags);
        EXPECT_EQ(e->trans, want[i].trans);
        EXPECT_EQ(e->source, want[i].source);
        EXPECT_EQ(e->dest, want[i].dest);
        start += want[i].ticks;
    }
    EXPECT_EQ(a->totalTicks, start);
    EXPECT_EQ(AnimationSet_ActionNumber(set, 0), 10);
    AnimationSet_Free(set);
}

// In action 1 the elements last 3, 2 and 4 ticks, and the second Loopstart stands before element
// 2, so the loop starts at tick 3 + 2 = 5 of 9. Action 3 has no Loopstart and loops from its
// beginning.
TEST(Anim, LoopstartAndTicks) {
    AnimationSet *set =
        Parse("[Begin Action 1]\n0,0, 0,0, 3\nLoopstart\n0,1, 0,0, 2\nloopstart\n0,2, 0,0, 4\n"
              "[Begin Action 2]\n0,0, 0,0, 3\n0,0, 0,0, -1\n0,0, 0,0, 5\n"
              "[Begin Action 3]\n0,0, 0,0, 3\n");
    ASSERT_NE(set, nullptr) << Lib_Message();
    AnimationAction *a1 = AnimationSet_ActionAt(set, AnimationSet_FindAction(set, 1));
    EXPECT_EQ(a1->loopStartElement, 2); // the last Loopstart counts
    EXPECT_EQ(a1->loopStartTick, 5);
    EXPECT_EQ(a1->totalTicks, 9);
    AnimationAction *a2 = AnimationSet_ActionAt(set, AnimationSet_FindAction(set, 2));
    // A plain sum would be 3 - 1 + 5 = 7; the expected 4 is -1 + 5, so the ticks before the
    // endless element drop out of the total.
    EXPECT_EQ(a2->totalTicks, 4); // a middle element of -1 ticks, then 5
    AnimationAction *a3 = AnimationSet_ActionAt(set, AnimationSet_FindAction(set, 3));
    EXPECT_EQ(a3->loopStartElement, 0);
    EXPECT_EQ(a3->loopStartTick, 0);
    AnimationSet_Free(set);
}

TEST(Anim, CollisionBoxDefaultsAreShared) {
    AnimationSet *set = Parse("[Begin Action 0]\n"
                              "Clsn1Default: 1\n Clsn1[0] = 0,0,10,10\n"
                              "Clsn2: 1\n Clsn2[0] = -5,-5,5,5\n"
                              "0,0, 0,0, 1\n"
                              "0,1, 0,0, 1\n"
                              "Clsn1: 2\n Clsn1[0] = 1,1,2,2\n Clsn1[1] = 3,3,4,4\n"
                              "0,2, 0,0, 1\n"
                              "0,3, 0,0, 1\n");
    ASSERT_NE(set, nullptr) << Lib_Message();
    AnimationElement *e0 = Elem(set, 0, 0), *e1 = Elem(set, 0, 1), *e2 = Elem(set, 0, 2),
                     *e3 = Elem(set, 0, 3);
    EXPECT_EQ(e0->flags & ANIM_CLSN1_DEFAULT, ANIM_CLSN1_DEFAULT);
    // Comparing pointers, not coordinates, shows that the elements share one list instead of
    // holding equal copies.
    EXPECT_EQ(e1->clsn1, e0->clsn1);
    EXPECT_EQ(e3->clsn1, e0->clsn1);
    // Elements 0, 1 and 3 hold the list; element 2 has its own, so it adds no reference.
    EXPECT_EQ(e0->clsn1->refs, 3);
    EXPECT_NE(e2->clsn1, e0->clsn1);
    EXPECT_EQ(e2->clsn1->count, 2);
    EXPECT_EQ(e0->clsn2->count, 1);
    EXPECT_EQ(e1->clsn2, nullptr); // not a default
    AnimationSet_Free(set);
}

// An element that declares the default boxes and then boxes of its own in their place (as Set on
// an action's first element writes them) shows its own; the elements after it keep the defaults.
TEST(Anim, OwnBoxesAfterTheDefaultsTheElementDeclares) {
    for (const char *kind : {"1", "2"}) {
        SCOPED_TRACE(kind);
        std::string text = "[Begin Action 0]\nClsnKDefault: 1\n ClsnK[0] = -13,-92,14,0\nClsnK: 1\n"
                           " ClsnK[0] = -20,-80,20,0\n0,0, 0,0, 12\n0,1, 0,0, 10\n0,2, 0,0, 12\n";
        // Puts the digit over the K, four characters into each match. Searching again from the
        // same place cannot find that match twice, so the loop ends.
        for (size_t p = text.find("ClsnK"); p != std::string::npos; p = text.find("ClsnK", p))
            text[p + 4] = kind[0];
        AnimationSet *set = Parse(text);
        ASSERT_NE(set, nullptr) << Lib_Message();
        auto list = [&](int e) {
            AnimationElement *el = Elem(set, 0, e);
            return kind[0] == '1' ? el->clsn1 : el->clsn2;
        };
        ASSERT_NE(list(0), nullptr);
        EXPECT_EQ(list(0)->boxes[0].x1, -20);
        // The flag stays set although the element shows its own boxes, and masking with both bits
        // also checks that the other kind's flag is clear.
        EXPECT_EQ(Elem(set, 0, 0)->flags & (ANIM_CLSN1_DEFAULT | ANIM_CLSN2_DEFAULT),
                  kind[0] == '1' ? ANIM_CLSN1_DEFAULT : ANIM_CLSN2_DEFAULT);
        for (int e = 1; e < 3; e++) {
            ASSERT_NE(list(e), nullptr);
            EXPECT_EQ(list(e)->boxes[0].x1, -13);
            EXPECT_EQ(list(e)->boxes[0].y1, -92);
        }
        EXPECT_EQ(list(1), list(2));
        EXPECT_EQ(list(1)->refs, 2) << "the two elements after it hold the defaults";
        AnimationSet_Free(set);
    }
}

// The three actions are both of number 5 and the one headed "x". A header with no number adds
// none: had it become action 0, the lookup below would find group 3 before group 4.
TEST(Anim, DuplicateAndOddActionHeaders) {
    AnimationSet *set = Parse("[Begin Action 5]\n1,0, 0,0, 1\n[begin action 5]\n2,0, 0,0, 1\n"
                              "[Begin Action]\n3,0, 0,0, 1\n[Begin Action x]\n4,0, 0,0, 1\n[Other]\n");
    ASSERT_NE(set, nullptr) << Lib_Message();
    EXPECT_EQ(set->actionCount, 3);
    EXPECT_EQ(Elem(set, 5, 0)->group, 1); // lookups find the first
    EXPECT_EQ(Elem(set, 0, 0)->group, 4); // "[Begin Action x]" is action 0
    AnimationSet_Free(set);
}

// The texts are compared whole, including their numbering: "Too few arguments" counts elements
// from 1 and ends with the number of arguments read, whereas the box errors count from 0. The box
// cases are a list shorter than its declared count, a box of two coordinates and a count of 0.
TEST(Anim, ErrorMessages) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"[Other]\nx = 1\n", "Need at least one action"},
        {"[Begin Action 7]\nLoopstart\n", "Action 7 must have at least 1 element."},
        {"[Begin Action 7]\n0,0, 0,0\n", "Too few arguments on element 1 of [Begin Action 7]:\n0,0, 0,0 (4)"},
        {"[Begin Action 7]\n0,0, 0,0, 1\nClsn1: 2\n Clsn1[0] = 1,1,1,1\n0,0, 0,0, 1\n",
         "Error in clsn1 in [Begin Action 7] elem 1"},
        {"[Begin Action 7]\nClsn2: 1\n Clsn2[0] = 1,1\n0,0, 0,0, 1\n",
         "Error in clsn2 in [Begin Action 7] elem 0"},
        {"[Begin Action 7]\n0,0, 0,0, 1\nClsn1: 0\n0,0, 0,0, 1\n",
         "Error in clsn1 in [Begin Action 7] elem 1"},
        {"[Begin Action 7]\nL1x\n0,0, 0,0, 1\n",
         "Too few arguments on element 1 of [Begin Action 7]:\n1x (1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        AnimationSet *set = Parse(c.text);
        EXPECT_EQ(set, nullptr);
        EXPECT_STREQ(Lib_Message(), c.message);
        // Null when the case behaves as expected; a set that was parsed after all is still freed,
        // since EXPECT_EQ lets the test go on.
        AnimationSet_Free(set);
    }
}

TEST(Anim, LoadFromFiles) {
    aetest::WriteText("ok.air", "; animations\n[Begin Action 200]\n200,0, 0,0, 5\n");
    AnimationSet *set = AnimationSet_Load("ok.air");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Elem(set, 200, 0)->ticks, 5);
    AnimationSet_Free(set);
    // AnimationSet_Load is called directly here, without the clearing that Parse does, so the
    // exact comparison needs an empty message first.
    Lib_ClearMessage();
    EXPECT_EQ(AnimationSet_Load("missing.air"), nullptr);
    EXPECT_STREQ(Lib_Message(), "\nTXTPARSE error opening missing.air: No such file or directory");
    aetest::WriteText("bad.air", "[Begin Action 1]\n");
    EXPECT_EQ(AnimationSet_Load("bad.air"), nullptr);
    // Nothing cleared the message after the missing file, so the failed load must replace the old
    // text. The parser's reason comes first, then a line naming the file.
    EXPECT_STREQ(Lib_Message(), "Action 1 must have at least 1 element.\nAnim error reading bad.air");
    AnimationSet_Free(nullptr);
}
