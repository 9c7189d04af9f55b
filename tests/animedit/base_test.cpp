// tovrin base services: slot tables, box lists, byte buffers, streams and helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "animedit/base/boxlist.h"
#include "animedit/base/bytebuf.h"
#include "animedit/base/datastream.h"
#include "animedit/base/lib.h"
#include "animedit/base/slottable.h"
#include "animedit/base/textgroups.h"

// ---- slot tables ------------------------------------------------------------------------

TEST(SlotTable, AddGrowsByStepPlaceRefusesWhenFull) {
    // Starts with two slots and a grow step of 0, so filling it takes two placements.
    SlotTable *t = SlotTable_Create(2, sizeof(int), 0);
    ASSERT_NE(t, nullptr);
    int a = 1, b = 2, c = 3;
    EXPECT_EQ(SlotTable_Place(t, &a, 0, 1), 0);
    EXPECT_EQ(SlotTable_Place(t, &b, 0, 2), 1);
    EXPECT_FALSE(SlotTable_HasRoom(t));
    // Place does not enlarge the table; on a full one it returns -1. Add, used below, grows by the
    // step first: 2 + 8 = 10 slots, with the new item in slot 2.
    EXPECT_EQ(SlotTable_Place(t, &c, 0, 3), -1);
    SlotTable_SetGrowStep(t, 8);
    EXPECT_EQ(SlotTable_Add(t, &c, 0, 3), 2);
    EXPECT_EQ(t->capacity, 10);
    EXPECT_EQ(*(int *)SlotTable_Find(t, 0, 3), 3);
    // Both halves of the key must match: (0,3) is stored, (1,3) is not.
    EXPECT_EQ(SlotTable_Find(t, 1, 3), nullptr);
    // Set overwrites an existing key and places a new one
    int d = 40;
    // Returns the slot of the existing key, 0, so an overwrite does not use another slot. The new
    // key (5,5) below goes to slot 3.
    EXPECT_EQ(SlotTable_Set(t, &d, 0, 1), 0);
    EXPECT_EQ(*(int *)SlotTable_At(t, 0), 40);
    EXPECT_EQ(SlotTable_Set(t, &d, 5, 5), 3);
    // At is bounded by the used count, not the capacity
    EXPECT_NE(SlotTable_At(t, 3), nullptr);
    EXPECT_EQ(SlotTable_At(t, 4), nullptr);
    EXPECT_EQ(SlotTable_At(t, -1), nullptr);
    SlotTable_Free(t);
}

TEST(SlotTable, RemoveMovesFirstAndLastAndFindFreeFillsGaps) {
    SlotTable *t = SlotTable_Create(6, sizeof(int), 0);
    int v = 0;
    for (int i = 0; i < 4; i++)
        SlotTable_Place(t, &v, 0, i);
    // Leaves a gap inside the used range, and FindFree picks such a gap before extending the
    // range.
    SlotTable_Remove(t, 2); // slots 0, 1 and 3 used
    EXPECT_EQ(SlotTable_FindFree(t), 2);
    SlotTable_Remove(t, 0);
    EXPECT_EQ(t->first, 1);
    // last has to step back over the empty slot 2 and stops at 1, the one slot still in use.
    SlotTable_Remove(t, 3);
    EXPECT_EQ(t->last, 1);
    // the used range holds no free slot: first - 1, then last + 1
    EXPECT_EQ(SlotTable_FindFree(t), 0);
    SlotTable_Place(t, &v, 0, 9);
    // Slots 0 and 1 are both used now and nothing lies before slot 0, so the slot after last is
    // the answer.
    EXPECT_EQ(SlotTable_FindFree(t), 2);
    SlotTable_Remove(t, 0);
    SlotTable_Remove(t, 1);
    // An emptied table puts first and last back to 0, which looks the same as a table using slot
    // 0. The lookup of key (0,9), which was stored there, shows that the removed item is not found
    // again.
    EXPECT_EQ(t->used, 0);
    EXPECT_EQ(t->first, 0);
    EXPECT_EQ(t->last, 0);
    EXPECT_EQ(SlotTable_FindIndex(t, 0, 9), -1);
    SlotTable_Free(t);
}

TEST(SlotTable, CloneAssignAndIterators) {
    // Items are copied in: the loop passes the address of its own counter, yet each slot keeps the
    // value from its round, 0, 1 and 2.
    SlotTable *t = SlotTable_Create(3, sizeof(int), 7);
    for (int i = 0; i < 3; i++)
        SlotTable_Place(t, &i, 1, i * 10);
    SlotTable_Remove(t, 1);
    SlotTable *c = SlotTable_Clone(t);
    ASSERT_NE(c, nullptr);
    // The clone keeps the gap and the slot numbers, so an index held for one table is valid in its
    // copy: key (1,20) is still in slot 2.
    EXPECT_EQ(SlotTable_FindIndex(c, 1, 20), 2);
    EXPECT_EQ(SlotTable_FindIndex(c, 1, 10), -1);
    SlotTable *small = SlotTable_Create(1, sizeof(int), 0);
    // The target has room for one item and must take over the source's capacity of 3. The call
    // returns the target.
    ASSERT_EQ(SlotTable_Assign(small, t), small);
    EXPECT_EQ(small->capacity, 3);
    EXPECT_EQ(*(int *)SlotTable_Find(small, 1, 20), 2);
    std::vector<int> seen;
    // First and Next take no iterator, so the position is kept in the table and two such walks
    // over it would disturb each other. SlotIterator, used below, holds the position outside. The
    // removed slot 1 is skipped.
    for (void *e = SlotTable_First(t); e; e = SlotTable_Next(t))
        seen.push_back(*(int *)e);
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    SlotIterator it;
    EXPECT_EQ(*(int *)SlotTable_IterFirst(&it, t), 0);
    // The argument is the wanted capacity, not an increment. The table has 3 slots, so 2 is
    // refused with 0, while asking for the present size succeeds.
    EXPECT_EQ(SlotTable_Grow(t, 2), 0);
    EXPECT_EQ(SlotTable_Grow(t, 3), 1);
    SlotTable_Free(t);
    SlotTable_Free(c);
    SlotTable_Free(small);
}

// ---- box lists ------------------------------------------------------------------------------

static TextGroups *Text(const std::string &s) {
    // The stream reads from s without copying, and it is closed before the groups are returned.
    // The groups must therefore stand on their own, since callers use them after the string is
    // gone.
    DataStream *m = DataStream_OpenMemory(s.data(), s.size());
    TextGroups *h = TextGroups_Load(m, 0);
    DataStream_Close(m);
    return h;
}

TEST(BoxList, ParseCases) {
    // Covers accepted spellings first, then one fault per case. In the first case the corners are
    // written as 10,0 and -10,-60 and come back ordered, the smaller x and y first. The huge count
    // checks that it is refused against the lines present instead of being believed.
    struct Case {
        const char *text;
        bool ok;
        std::vector<Box> boxes;
    } cases[] = {
        {"[G]\nClsn2: 1\n Clsn2[0] = 10, 0, -10, -60\n", true, {{-10, -60, 10, 0}}},
        {"[G]\nClsn1Default: 2\nclsn1[0]=1,2,3,4\nClsn1[1] = -5 , -6,7 ,8 ; note\n",
         true,
         {{1, 2, 3, 4}, {-5, -6, 7, 8}}},
        {"[G]\nClsn2: 2\n Clsn2[0] = 1,2,3,4\n0,0, 0,0, 5\n", false, {}}, // a frame line where a box belongs
        {"[G]\nClsn2: 2\n Clsn2[0] = 1,2,3,4\n", false, {}},              // the group ends first
        {"[G]\nClsn1: 1\n Clsn1[0] 1,2,3,4\n", false, {}},                // no "="
        {"[G]\nClsn1: 1\n Clsn1[0] = 1,2,3\n", false, {}},                // three numbers
        {"[G]\nClsn1: x\n", false, {}},                                   // no count
        {"[G]\nClsn1: 0\n", false, {}},                                   // count below 1
        {"[G]\nClsn1 1\n Clsn1[0] = 1,2,3,4\n", false, {}},               // no ":"
        {"[G]\nClsn1: 2000000000\n Clsn1[0] = 1,2,3,4\n", false, {}},     // more boxes than lines
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TextGroups *h = Text(c.text);
        ASSERT_NE(h, nullptr);
        TextGroups_FirstGroup(h);
        // The parser gets the header line as text and reads the box lines that follow from h
        // itself, so h must stand exactly on the header when it is called.
        const char *header = TextGroups_NextLine(h);
        BoxList *l = BoxList_Parse(header, h);
        EXPECT_EQ(l != nullptr, c.ok);
        if (l) {
            ASSERT_EQ(l->count, int(c.boxes.size()));
            for (size_t i = 0; i < c.boxes.size(); i++) {
                EXPECT_EQ(l->boxes[i].x1, c.boxes[i].x1);
                EXPECT_EQ(l->boxes[i].y1, c.boxes[i].y1);
                EXPECT_EQ(l->boxes[i].x2, c.boxes[i].x2);
                EXPECT_EQ(l->boxes[i].y2, c.boxes[i].y2);
            }
        }
        // Also reached with null in the refused cases, which Release has to accept.
        BoxList_Release(l);
        TextGroups_Free(h);
    }
}

TEST(BoxList, ReferencesCloneAndAppend) {
    // A list without room for a box is not created.
    EXPECT_EQ(BoxList_Create(0), nullptr);
    BoxList *l = BoxList_Create(1);
    EXPECT_EQ(BoxList_AddBox(l, 1, 2, 3, 4), 1);
    // The list has a fixed capacity of one, so the second box is refused with 0 and the count
    // stays at 1.
    EXPECT_EQ(BoxList_AddBox(l, 1, 2, 3, 4), 0);
    BoxList_AddRef(l);
    EXPECT_EQ(l->refs, 2);
    // The clone is a list of its own with one reference, whatever the count of its source. That is
    // why the two releases of l do not cover c.
    BoxList *c = BoxList_Clone(l);
    EXPECT_EQ(c->refs, 1);
    EXPECT_EQ(c->count, 1);
    BoxList_Release(l);
    BoxList_Release(l);
    BoxList_Release(c);
}

TEST(BoxList, OverlapTests) {
    BoxList *a = BoxList_Create(1), *b = BoxList_Create(2);
    BoxList_AddBox(a, 0, 0, 10, 10);   // right of the axis
    BoxList_AddBox(b, 50, 50, 60, 60); // far away
    BoxList_AddBox(b, 11, 0, 20, 10);  // right of a, touching when moved by -1
    // The offset moves b's boxes after mirroring, and touching edges count as a hit. With dx -1
    // the second box covers 10..19 and meets a at 10; with -21 it covers -10..-1 and misses a's
    // 0..10. With b mirrored to -20..-11, dx 10 ends at -1 and misses, while 11 ends at 0 and
    // hits.
    struct Case {
        int dx, dy, fa, fb;
        bool hit;
    } cases[] = {
        {0, 0, 0, 0, false},   {-1, 0, 0, 0, true},  {-2, 0, 0, 0, true},
        {-21, 0, 0, 0, false}, {0, 0, 2, 0, false}, // facings other than 0 and 1
        {-11, 0, 1, 0, true},                       // a mirrored to -10..0 meets b's second box moved to 0..9
        {-10, 0, 1, 0, false}, {0, 0, 1, 1, false}, // both mirrored: a -10..0, b -20..-11
        {1, 0, 1, 1, true},    {10, 0, 0, 1, false}, // b mirrored to -20..-11 meets a moved by -dx
        {11, 0, 0, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " facing " << c.fa << c.fb);
        EXPECT_EQ(BoxList_OverlapFacing(a, b, c.dx, c.dy, c.fa, c.fb), c.hit);
    }
    // Returns the index of the box in b that was hit, here the second, or -1 when none is.
    EXPECT_EQ(BoxList_FindOverlap(&a->boxes[0], b, -1, 0), 1);
    EXPECT_EQ(BoxList_FindOverlap(&a->boxes[0], b, 100, 0), -1);
    // A frame without boxes can pass null for its list, which simply overlaps nothing.
    EXPECT_FALSE(BoxList_Overlap(a, nullptr, 0, 0));
    BoxList_Release(a);
    BoxList_Release(b);
}

// ---- byte buffers -----------------------------------------------------------------------------

TEST(ByteBuf, ResizeRoundsUpAndZeroFills) {
    ByteBuf *b = ByteBuf_Create(1000);
    memset(b->data, 0xAA, 1000);
    // Growing rounds up to a multiple of the step, 1024 here, so 1500 becomes 2048. Everything
    // from the old size 1000 onward must read as zero, including the part beyond the 1500 asked
    // for.
    ASSERT_EQ(ByteBuf_Resize(b, 1500), 1);
    EXPECT_EQ(b->size, 2048);
    for (int i = 1000; i < 2048; i++)
        ASSERT_EQ(b->data[i], 0) << i;
    // Shrinking is not rounded: the size becomes exactly 10.
    ASSERT_EQ(ByteBuf_Resize(b, 10), 1);
    EXPECT_EQ(b->size, 10);
    // A step of 0 could not be used for rounding; after asking for it the step reads 1024.
    ByteBuf_SetStep(b, 0);
    EXPECT_EQ(b->step, 1024);
    ByteBuf_Free(b);
    ByteBuf *empty = ByteBuf_Create(0);
    // An empty buffer has no memory at all, so code that reads data must look at the size first.
    EXPECT_EQ(empty->data, nullptr);
    ByteBuf_Free(empty);
}

TEST(ByteBuf, WriterPutsWritesAndSeeks) {
    // Starting from nothing makes the writer enlarge the buffer by itself.
    ByteBuf *b = ByteBuf_Create(0);
    ByteWriter w;
    ByteWriter_Init(&w, b);
    ASSERT_EQ(ByteWriter_WriteU32(&w, 0x11223344), 1);
    ASSERT_EQ(ByteWriter_WriteU8(&w, 0x55), 1);
    // The position stays at 4 + 1 = 5, so the fill that follows overwrites "xy" with three sevens
    // and ends at 8.
    ASSERT_EQ(ByteWriter_Put(&w, "xy", 2), 1); // no move
    EXPECT_EQ(ByteWriter_Pos(&w), 5);
    ASSERT_EQ(ByteWriter_FillAdvance(&w, 7, 3), 1);
    EXPECT_EQ(ByteWriter_Pos(&w), 8);
    // The 32-bit value is stored with its low byte first.
    const uint8_t want[] = {0x44, 0x33, 0x22, 0x11, 0x55, 7, 7, 7};
    EXPECT_EQ(memcmp(ByteWriter_Data(&w), want, 8), 0);
    // Positions run from 0 to size - 1, with the limit set by the buffer's size and not by how
    // much was written. A refused seek returns null and leaves the position at 8.
    EXPECT_EQ(ByteWriter_Seek(&w, b->size), nullptr);
    EXPECT_EQ(ByteWriter_Seek(&w, -1), nullptr);
    EXPECT_EQ(ByteWriter_Pos(&w), 8);
    EXPECT_NE(ByteWriter_Seek(&w, 2), nullptr);
    EXPECT_EQ(*ByteWriter_Ptr(&w), 0x22);
    ByteBuf_Free(b);
}

// ---- streams -------------------------------------------------------------------------------------

TEST(DataStream, MemoryGetsStopsAfterCarriageReturnAndLineFeed) {
    // There is no terminating zero, so the stream has to stop by the length it was given.
    const char text[] = {'a', 'b', '\r', '\n', 'c', 'd'};
    DataStream *s = DataStream_OpenMemory(text, sizeof text);
    char buf[16];
    ASSERT_NE(DataStream_Gets(buf, sizeof buf, s), nullptr);
    // A carriage return ends a line by itself, so the line feed after it arrives as a separate
    // line. A file with both at each line end therefore gives an extra "\n" per line.
    EXPECT_STREQ(buf, "ab\r");
    ASSERT_NE(DataStream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_STREQ(buf, "\n");
    EXPECT_FALSE(DataStream_Eof(s));
    ASSERT_NE(DataStream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_STREQ(buf, "cd");
    // The end is reported as soon as the last byte has been read, without a failed read first. The
    // next Gets returns null and sets error -4.
    EXPECT_TRUE(DataStream_Eof(s));
    EXPECT_EQ(DataStream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_EQ(DataStream_LastError(), -4);
    // a short buffer cuts the line
    DataStream_Seek(s, 0, 0);
    // A size of 2 leaves room for one character and the terminator. The seek before it also makes
    // the stream readable again after the end was reached.
    ASSERT_NE(DataStream_Gets(buf, 2, s), nullptr);
    EXPECT_STREQ(buf, "a");
    DataStream_Close(s);
}

TEST(DataStream, MemoryReadSeekAndValues) {
    const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7};
    DataStream *s = DataStream_OpenMemory(data, sizeof data);
    uint8_t out[8] = {};
    EXPECT_EQ(DataStream_Read(out, 2, 2, s), 2u);
    // The count is in whole items, as with fread: 3 bytes left hold one item of 2. The short read
    // sets the error and puts the stream at its end.
    EXPECT_EQ(DataStream_Read(out, 2, 2, s), 1u); // three bytes left: one whole item
    EXPECT_EQ(DataStream_LastError(), -4);
    EXPECT_TRUE(DataStream_Eof(s));
    // Seek returns 0 for success and 1 for failure. Position 8 lies beyond the 7 bytes, and so
    // does -1 on the other side.
    EXPECT_EQ(DataStream_Seek(s, 8, 0), 1);
    EXPECT_EQ(DataStream_LastError(), -6);
    EXPECT_EQ(DataStream_Seek(s, -1, 0), 1);
    // Origin 2 counts from the end: 7 - 2 = 5. The two bytes there, 6 and 7, read as 0x0706, low
    // byte first.
    EXPECT_EQ(DataStream_Seek(s, -2, 2), 0);
    EXPECT_FALSE(DataStream_Eof(s));
    EXPECT_EQ(DataStream_Tell(s), 5);
    EXPECT_EQ(DataStream_ReadU16(s), 0x0706);
    // With nothing left the result is -1, which cannot be mistaken for a stored 0xFFFF because
    // that would read as 65535.
    EXPECT_EQ(DataStream_ReadU16(s), -1);
    DataStream_Seek(s, 0, 0);
    EXPECT_EQ(DataStream_ReadU32(s), 0x04030201);
    EXPECT_EQ(DataStream_Size(s), 7);
    EXPECT_EQ(DataStream_Tell(s), 4);
    // The stream hands back the caller's own pointer, so the array must live as long as the stream
    // does.
    EXPECT_EQ(DataStream_Data(s), data);
    EXPECT_EQ(DataStream_Close(s), 0);
    EXPECT_EQ(DataStream_Close(nullptr), -1);
}

TEST(DataStream, FilesOpenLoadAndFail) {
    {
        // The file is closed before it is opened again, so its buffered text is on disk by then.
        FILE *f = fopen("stream.bin", "wb");
        fputs("line one\nline two", f);
        fclose(f);
    }
    DataStream *s = DataStream_OpenFile("stream.bin", "rt");
    ASSERT_NE(s, nullptr);
    char buf[64];
    ASSERT_NE(DataStream_Gets(buf, sizeof buf, s), nullptr);
    EXPECT_STREQ(buf, "line one\n");
    // The size is 9 + 8 = 17 bytes, and asking for it midway must leave the position at 9, right
    // after the first line.
    EXPECT_EQ(DataStream_Size(s), 17);
    EXPECT_EQ(DataStream_Tell(s), 9);
    // A file stream has no block of memory to point at. LoadFile, below, reads everything into a
    // memory stream, and there the pointer is available.
    EXPECT_EQ(DataStream_Data(s), nullptr);
    DataStream_Close(s);
    DataStream *m = DataStream_LoadFile("stream.bin");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, DS_MEMORY);
    EXPECT_EQ(memcmp(DataStream_Data(m), "line one\nline two", 17), 0);
    DataStream_Close(m);
    EXPECT_EQ(DataStream_OpenFile("missing/none.bin", "rb"), nullptr);
    EXPECT_EQ(DataStream_LastError(), -2);
    EXPECT_EQ(DataStream_LoadFile("missing/none.bin"), nullptr);
    EXPECT_EQ(DataStream_LastError(), -2);
}

// ---- helpers ------------------------------------------------------------------------------------------

TEST(Lib, FileTypesByExtension) {
    // The type comes from the ending after the dot, in any case, and needs a name in front of it:
    // ".pcx" and "pcx" both give 0. Unlisted endings such as "air" give 0 too.
    struct Case {
        const char *path;
        int type;
    } cases[] = {{"A.PCX", 1}, {"song.xm", 7}, {".pcx", 0},     {"pcx", 0},       {"x.sff", 2},
                 {"x.Wav", 3}, {"x.snd", 4},   {"x.mp3", 5},    {"x.mid", 6},     {"x.mod", 7},
                 {"x.s3m", 7}, {"x.zip", 9},   {"level.da", 8}, {"chars.air", 0}, {"", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(Lib_FileType(c.path), c.type) << c.path;
}

TEST(Lib, StringAndPathHelpers) {
    EXPECT_TRUE(Str_PrefixNoCase("", "x"));
    EXPECT_TRUE(Str_PrefixNoCase("begin action ", "Begin Action 200]"));
    EXPECT_FALSE(Str_PrefixNoCase("begin action ", "Begin Action]"));
    EXPECT_TRUE(Str_PrefixNoCase("abc", "AB")); // agrees up to the end of either
    EXPECT_TRUE(Str_NEqualNoCase("ABc", "abd", 2));
    // Here the end of the shorter string counts as a difference, unlike in Str_PrefixNoCase, where
    // "abc" and "AB" agree.
    EXPECT_FALSE(Str_NEqualNoCase("a", "ab", 2));
    EXPECT_TRUE(Str_NEqualNoCase("a", "b", 0));
    EXPECT_FALSE(Str_NEqual("Ab", "ab", 2));
    char up[8];
    Str_CopyUpper(up, "aBc1");
    EXPECT_STREQ(up, "ABC1");
    EXPECT_TRUE(Path_IsAbsolute("/x"));
    EXPECT_TRUE(Path_IsAbsolute("\\x"));
    EXPECT_TRUE(Path_IsAbsolute("c:x"));
    EXPECT_FALSE(Path_IsAbsolute("x/y"));
    char dir[16], name[16];
    // Splits after the last separator of either kind and leaves that separator on the directory,
    // so joining the parts gives the path back.
    Path_Split("chars/hero\\hero.sff", dir, sizeof dir, name, sizeof name);
    EXPECT_STREQ(dir, "chars/hero\\");
    EXPECT_STREQ(name, "hero.sff");
    // A caller that wants one part can pass null and 0 for the other.
    Path_Split("plain", dir, sizeof dir, nullptr, 0);
    EXPECT_STREQ(dir, "");
    // The size given is 8, less than the array, so 7 characters and the terminator fit.
    Path_Split("a/averyveryverylongname.sff", dir, sizeof dir, name, 8);
    EXPECT_STREQ(name, "averyve"); // cut to its buffer
    char joined[32];
    Path_Join(joined, sizeof joined, "chars", "a.air");
    EXPECT_STREQ(joined, "chars/a.air");
    // A directory that already ends in a separator gets no second one, and its backslash is kept.
    // An absolute name below replaces the directory, and an empty directory adds no leading slash.
    Path_Join(joined, sizeof joined, "chars\\", "a.air");
    EXPECT_STREQ(joined, "chars\\a.air");
    Path_Join(joined, sizeof joined, "chars", "/abs.air");
    EXPECT_STREQ(joined, "/abs.air");
    Path_Join(joined, sizeof joined, "", "a.air");
    EXPECT_STREQ(joined, "a.air");
    Path_ToSlashes(joined, "a\\b\\c");
    EXPECT_STREQ(joined, "a/b/c");
    EXPECT_STREQ(Path_Basename("a/b\\c.pcx"), "c.pcx");
    EXPECT_STREQ(Path_Basename(""), "");
    EXPECT_EQ(Float_Round(1.5), 2);
    // The halves tested here go to 2 and to -2, so a negative half is not rounded away from zero.
    EXPECT_EQ(Float_Round(-2.5), -2);
    EXPECT_EQ(Float_Round(0.49), 0);
    EXPECT_EQ(Int_Min(3, -4), -4);
    EXPECT_EQ(Int_Max(3, -4), 3);
    // A number too large is held at the limit instead of wrapping. In the next line the leading
    // blanks are skipped and reading stops at the "x".
    EXPECT_EQ(Lib_Atoi("99999999999"), INT32_MAX);
    EXPECT_EQ(Lib_Atoi("  -12x"), -12);
}

TEST(Lib, ErrorCodesAndMessageText) {
    // Indexed by the code itself. Codes 0 and 5 lie outside the four known errors and share the
    // fallback text.
    const char *texts[] = {"Error not defined",   "Can't load fonts",        "Can't init sound",
                           "Can't init graphics", "Can't change video mode", "Error not defined"};
    for (int code = 0; code <= 5; code++) {
        Lib_SetError(code);
        EXPECT_EQ(Lib_GetError(), code);
        EXPECT_STREQ(Lib_ErrorText(), texts[code]);
    }
    Lib_SetError(0);
    Lib_SetMessage("first");
    Lib_AppendMessage(" and %s", "second");
    EXPECT_STREQ(Lib_Message(), "first and second");
    // The message holds 255 characters and longer text is cut. Appending to a full message must
    // leave it at that length.
    Lib_SetMessage("%s", std::string(400, 'x').c_str());
    EXPECT_EQ(strlen(Lib_Message()), 255u);
    Lib_AppendMessage("more");
    EXPECT_EQ(strlen(Lib_Message()), 255u);
    // The message is shared by the whole process, so it is emptied for whatever runs next.
    Lib_ClearMessage();
}

TEST(LibDeathTest, FatalShowsTheTextAndEndsWithStatus1) {
    // The call runs in a child process, so ending it does not end the test run. The last argument
    // is a pattern matched against the child's error output, which is why the full stop below is
    // escaped.
    EXPECT_EXIT(Lib_Fatal("boom"), ::testing::ExitedWithCode(1), "Error message: boom");
    // Null selects a default text instead of being printed.
    EXPECT_EXIT(Lib_Fatal(nullptr), ::testing::ExitedWithCode(1), "Error message: Error detected\\.");
}
