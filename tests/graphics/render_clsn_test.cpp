// Collision boxes: reading Clsn blocks and the overlap test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/graphics/clsn.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"

namespace {

// A TXTPARSE handle over text, with its first group selected and the cursor after the
// group's first line (the Clsn header), which is returned through `first`.
TxtParse *openBlock(const std::string &text, const char **first) {
    Stream *s = Stream_OpenMemory(text.data(), static_cast<long>(text.size()));
    TxtParse *tp = TP_Load(s, 0);
    Stream_Close(s);
    if (!tp) return nullptr;
    TP_SelectGroup(tp, 0);
    *first = TP_FirstLine(tp);
    return tp;
}

ClsnList *parse(const std::string &body, float sx = 1.0f, float sy = 1.0f) {
    const char *first = nullptr;
    TxtParse *tp = openBlock("[Begin Action 0]\n" + body, &first);
    if (!tp) return nullptr;
    ClsnList *list = first ? Clsn_Parse(first, tp, sx, sy) : nullptr;
    TP_Free(tp);
    return list;
}

ClsnList *box(int x1, int y1, int x2, int y2) {
    ClsnList *l = ClsnList_Create(1);
    ClsnList_AddBox(l, x1, y1, x2, y2);
    return l;
}

TEST(ClsnParse, SwapsCoordinatesAndReadsEveryBox) {
    ClsnList *l = parse("Clsn2: 2\n  Clsn2[0] = 10, -20, -10, 0\n Clsn2[1]= -5,-6 , 7,8\n");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 2);
    ASSERT_EQ(l->filled, 2);
    EXPECT_EQ(l->active, 1);
    EXPECT_EQ(l->refs, 1);
    const ClsnBox &b = l->boxes[0];
    EXPECT_EQ(b.zero, 0);
    EXPECT_EQ(b.x1, -10);
    EXPECT_EQ(b.y1, -20);
    EXPECT_EQ(b.x2, 10);
    EXPECT_EQ(b.y2, 0);
    EXPECT_EQ(l->boxes[1].x1, -5);
    EXPECT_EQ(l->boxes[1].y1, -6);
    EXPECT_EQ(l->boxes[1].x2, 7);
    EXPECT_EQ(l->boxes[1].y2, 8);
    // the bounds of the boxes read, which the hit phase tests before the boxes
    EXPECT_EQ(l->boundX1, -10);
    EXPECT_EQ(l->boundY1, -20);
    EXPECT_EQ(l->boundX2, 10);
    EXPECT_EQ(l->boundY2, 8);
    ClsnList_Release(l);
}

TEST(ClsnParse, ScaleTruncatesTowardZero) {
    struct Case {
        float sx, sy;
        const char *line;
        int x1, y1, x2, y2;
    } cases[] = {
        {1.5f, 1.5f, "Clsn1[0] = 0, 0, 3, 3", 0, 0, 4, 4},
        {1.5f, 1.0f, "Clsn1[0] = -3, -3, 1, 1", -4, -3, 1, 1},
        {0.5f, 2.0f, "Clsn1[0] = -3, 5, 3, 7", -1, 10, 1, 14},
        // a character's scale of any size: boxes held to the int range, a NaN scale gives 0
        {2.0f, 2.0f, "Clsn1[0] = -2000000000, -3, 2000000000, 3", INT32_MIN, -6, INT32_MAX, 6},
        {3.0e38f, 1.0f, "Clsn1[0] = -1, 0, 1, 1", INT32_MIN, 0, INT32_MAX, 1},
        {NAN, 1.0f, "Clsn1[0] = -1, 0, 1, 1", 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ClsnList *l = parse(std::string("Clsn1: 1\n") + c.line + "\n", c.sx, c.sy);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->boxes[0].x1, c.x1);
        EXPECT_EQ(l->boxes[0].y1, c.y1);
        EXPECT_EQ(l->boxes[0].x2, c.x2);
        EXPECT_EQ(l->boxes[0].y2, c.y2);
        ClsnList_Release(l);
    }
}

TEST(ClsnParse, MalformedBlocksFail) {
    const char *cases[] = {
        "Clsn1: 0\n",                               // no boxes declared
        "Clsn1: -1\n Clsn1[0] = 0,0,1,1\n",         // not a count
        "Clsn1 2\n Clsn1[0] = 0,0,1,1\n",           // no colon
        "Clsn1: x\n Clsn1[0] = 0,0,1,1\n",          // no digit after the colon
        "Clsn1: 2\n Clsn1[0] = 0,0,1,1\n",          // group ends before the last box
        "Clsn1: 1\n Clsn1[0] = 0,0,1\n",            // three values
        "Clsn1: 1\n Clsn1[0] 0,0,1,1\n",            // no equals sign
        "Clsn1: 1\n 0,0,1,1\n",                     // not a box line
        "Clsn1: 2000000000\n Clsn1[0] = 0,0,1,1\n", // a count the block cannot hold
    };
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(parse(c), nullptr);
    }
}

TEST(ClsnList, CreateAddRelease) {
    EXPECT_EQ(ClsnList_Create(0), nullptr);
    EXPECT_EQ(ClsnList_Create(-3), nullptr);
    ClsnList *l = ClsnList_Create(1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(ClsnList_AddBox(l, 1, 2, 3, 4), 1);
    EXPECT_EQ(ClsnList_AddBox(l, 1, 2, 3, 4), 0);
    l->refs++;
    ClsnList_Release(l); // one reference left
    EXPECT_EQ(l->filled, 1);
    ClsnList_Release(l);
    ClsnList_Release(nullptr);
}

// A list made in its maker's block (an animation set's) is read as any list; its last release
// leaves the block to its maker (a block on the stack here: freeing it would be caught).
TEST(ClsnList, AListInItsMakersBlockIsLeftToIt) {
    EXPECT_EQ(ClsnList_Bytes(0), 0u);
    EXPECT_EQ(ClsnList_CreateIn(nullptr, 2), nullptr);
    alignas(16) unsigned char block[256];
    ASSERT_LE(ClsnList_Bytes(2), sizeof block);
    memset(block, 0x5a, sizeof block);
    ClsnList *l = ClsnList_CreateIn(block, 2);
    ASSERT_EQ((void *)l, (void *)block);
    EXPECT_EQ(l->active, 1);
    EXPECT_EQ(l->filled, 0);
    EXPECT_EQ(l->boxes[1].x2, 0) << "boxes zeroed";
    EXPECT_EQ(ClsnList_AddBox(l, 0, 0, 10, 10), 1);
    EXPECT_EQ(ClsnList_AddBox(l, -5, 2, 3, 20), 1);
    EXPECT_EQ(l->boundX1, -5);
    EXPECT_EQ(l->boundY2, 20);
    ClsnList *other = box(9, 9, 12, 12);
    EXPECT_EQ(Clsn_Overlap(0, 0, l, other, 0, 0), 1);
    l->refs++;
    ClsnList_Release(l);
    ClsnList_Release(l);
    ClsnList_Release(other);
    // a parse into a maker's blocks: the list lies where the maker put it
    struct Maker {
        alignas(16) unsigned char bytes[256];
        size_t asked = 0;
    } maker;
    auto carve = [](size_t bytes, void *user) -> void * {
        Maker *m = static_cast<Maker *>(user);
        m->asked = bytes;
        return bytes <= sizeof m->bytes ? m->bytes : nullptr;
    };
    const char *first = nullptr;
    TxtParse *tp = openBlock("[Begin Action 0]\nClsn2: 1\nClsn2[0] = 4, 5, -4, -5\n", &first);
    ASSERT_NE(tp, nullptr);
    ClsnList *parsed = Clsn_ParseCarved(first, tp, 1.0f, 1.0f, carve, &maker);
    ASSERT_EQ((void *)parsed, (void *)maker.bytes);
    EXPECT_EQ(maker.asked, ClsnList_Bytes(1));
    EXPECT_EQ(parsed->boxes[0].x1, -4);
    EXPECT_EQ(parsed->boxes[0].y2, 5);
    ClsnList_Release(parsed);
    TP_Free(tp);
}

TEST(ClsnOverlap, TouchingBoxesOverlap) {
    ClsnList *a = box(0, 0, 10, 10);
    ClsnList *b = box(10, 0, 20, 10);
    EXPECT_EQ(Clsn_Overlap(0, 0, a, b, 0, 0), 1);
    EXPECT_EQ(Clsn_Overlap(0, 0, a, b, 1, 0), 0);
    EXPECT_EQ(Clsn_Overlap(0, 0, a, b, 0, 10), 1); // bottom edge on top edge
    EXPECT_EQ(Clsn_Overlap(0, 0, a, b, 0, 11), 0);
    ClsnList_Release(a);
    ClsnList_Release(b);
}

// The four facing cases, checked against the table of conditions on the stored boxes.
TEST(ClsnOverlap, FourFacingCases) {
    ClsnList *a = box(5, -10, 15, 0);
    ClsnList *b = box(-10, -10, -8, 0);
    EXPECT_EQ(Clsn_Overlap(0, 1, a, b, 0, 0), 1); // first flipped: [-15, -5] meets [-10, -8]
    EXPECT_EQ(Clsn_Overlap(0, 0, a, b, 0, 0), 0);
    const ClsnBox &A = a->boxes[0];
    const ClsnBox &B = b->boxes[0];
    for (int flipA = 0; flipA < 2; ++flipA)
        for (int flipB = 0; flipB < 2; ++flipB)
            for (int dx = -40; dx <= 40; ++dx)
                for (int dy = -12; dy <= 12; dy += 3) {
                    bool x;
                    if (!flipA && !flipB)
                        x = B.x2 + dx >= A.x1 && B.x1 + dx <= A.x2;
                    else if (flipA && !flipB)
                        x = B.x2 + dx >= -A.x2 && B.x1 + dx <= -A.x1;
                    else if (!flipA && flipB)
                        x = dx - B.x1 >= A.x1 && dx - B.x2 <= A.x2;
                    else
                        x = dx - B.x1 >= -A.x2 && dx - B.x2 <= -A.x1;
                    const bool y = B.y2 + dy >= A.y1 && B.y1 + dy <= A.y2;
                    SCOPED_TRACE(::testing::Message()
                                 << "flipA " << flipA << " flipB " << flipB << " dx " << dx << " dy " << dy);
                    EXPECT_EQ(Clsn_Overlap(flipB, flipA, a, b, dx, dy), (x && y) ? 1 : 0);
                }
    ClsnList_Release(a);
    ClsnList_Release(b);
}

// Boxes that share an edge overlap; one unit apart they do not. Each case puts the second box
// against one side of the first (to its right or its left, below or above it) for every facing
// of the two owners, at the offset where the placed boxes touch: there, and one unit closer
// (overlapping by one), they overlap; one unit farther they do not. The first list's box spans
// x 2..10, y 3..9 (placed at x -10..-2 when its owner is flipped), the second's x -4..1, y -6..0
// (x -1..4 flipped). The answer is the same with the lists swapped (the first owner then stands
// at minus the offset), and when the second list holds a far box before the one that touches.
TEST(ClsnOverlap, EdgesThatTouchOverlapOnEachAxisInBothOrders) {
    struct Case {
        const char *where;
        int flipA, flipB;
        bool alongX;  // the offset that varies: dx or dy
        int touching; // the offset at which the placed boxes share an edge
        int closer;   // the step that makes them overlap more: -1 or +1
        int across;   // the other offset, one at which the boxes meet on the other axis
    };
    const Case cases[] = {
        // second box right of the first: its left edge on the first's right edge
        {"right, neither flipped", 0, 0, true, 14, -1, 9},
        {"right, second flipped", 0, 1, true, 11, -1, 9},
        {"right, first flipped", 1, 0, true, 2, -1, 9},
        {"right, both flipped", 1, 1, true, -1, -1, 9},
        // second box left of the first: its right edge on the first's left edge
        {"left, neither flipped", 0, 0, true, 1, +1, 9},
        {"left, second flipped", 0, 1, true, -2, +1, 9},
        {"left, first flipped", 1, 0, true, -11, +1, 9},
        {"left, both flipped", 1, 1, true, -14, +1, 9},
        // second box below the first: its top edge on the first's bottom edge
        {"below, neither flipped", 0, 0, false, 15, -1, 7},
        {"below, second flipped", 0, 1, false, 15, -1, 4},
        {"below, first flipped", 1, 0, false, 15, -1, -4},
        {"below, both flipped", 1, 1, false, 15, -1, -7},
        // second box above the first: its bottom edge on the first's top edge
        {"above, neither flipped", 0, 0, false, 3, +1, 7},
        {"above, second flipped", 0, 1, false, 3, +1, 4},
        {"above, first flipped", 1, 0, false, 3, +1, -4},
        {"above, both flipped", 1, 1, false, 3, +1, -7},
    };
    ClsnList *a = box(2, 3, 10, 9);
    ClsnList *b = box(-4, -6, 1, 0);
    ClsnList *farFirst = ClsnList_Create(2);
    ClsnList_AddBox(farFirst, 500, 500, 510, 510);
    ClsnList_AddBox(farFirst, -4, -6, 1, 0);
    const struct {
        const char *what;
        int step; // from the touching offset
        int overlap;
    } distances[] = {{"touching", 0, 1}, {"overlapping by one", 1, 1}, {"apart by one", -1, 0}};
    for (const Case &c : cases)
        for (const auto &d : distances) {
            const int offset = c.touching + d.step * c.closer;
            const int dx = c.alongX ? offset : c.across;
            const int dy = c.alongX ? c.across : offset;
            SCOPED_TRACE(::testing::Message()
                         << c.where << ", " << d.what << " (dx " << dx << ", dy " << dy << ")");
            EXPECT_EQ(Clsn_Overlap(c.flipB, c.flipA, a, b, dx, dy), d.overlap);
            EXPECT_EQ(Clsn_Overlap(c.flipA, c.flipB, b, a, -dx, -dy), d.overlap) << "lists swapped";
            EXPECT_EQ(Clsn_Overlap(c.flipB, c.flipA, a, farFirst, dx, dy), d.overlap) << "after a far box";
        }
    ClsnList_Release(a);
    ClsnList_Release(b);
    ClsnList_Release(farFirst);
}

TEST(ClsnOverlap, NullInactiveAndBadFlip) {
    ClsnList *a = box(0, 0, 10, 10);
    ClsnList *b = box(0, 0, 10, 10);
    EXPECT_EQ(Clsn_Overlap(0, 0, a, b, 0, 0), 1);
    EXPECT_EQ(Clsn_Overlap(0, 0, nullptr, b, 0, 0), 0);
    EXPECT_EQ(Clsn_Overlap(0, 0, a, nullptr, 0, 0), 0);
    EXPECT_EQ(Clsn_Overlap(2, 0, a, b, 0, 0), 0);
    EXPECT_EQ(Clsn_Overlap(0, -1, a, b, 0, 0), 0);
    b->active = 0;
    EXPECT_EQ(Clsn_Overlap(0, 0, a, b, 0, 0), 0);
    // Far-apart owners do not wrap around into an overlap.
    b->active = 1;
    EXPECT_EQ(Clsn_Overlap(0, 0, a, b, 2147483647, 0), 0);
    ClsnList_Release(a);
    ClsnList_Release(b);
}

} // namespace
