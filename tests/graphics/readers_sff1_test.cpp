// The shared reader of version-1 sprite archives: the header's words and a subheader read from
// bytes made here, and what each program's rules (the engine's, tovrin's, the editor's) make of
// a subheader: a link or a picture, where the picture's bytes lie and where the next subfile
// starts.
#include "engine/graphics/sff1.h"

#include <gtest/gtest.h>

#include <vector>

#include "animedit/data/sffread.h"
#include "editor/model/qsprites.h"
#include "engine/graphics/sprarchive.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Le16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Le32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

TEST(Sff1Reader, HeaderWordsAndSubheaderFieldsAreLittleEndianAtTheirOffsets) {
    Bytes header(512, 0xAA);
    Le32(&header[16], 0x81020304u);
    Le32(&header[20], 0x80000007u);
    Le32(&header[24], 0x12345678u);
    Le32(&header[28], 32);
    header[32] = 1;
    Sff1Header h;
    Sff1_ReadHeader(header.data(), &h);
    EXPECT_EQ(h.groupCount, 0x81020304u);
    EXPECT_EQ(h.imageCount, 0x80000007u);
    EXPECT_EQ(h.firstSubfile, 0x12345678u);
    EXPECT_EQ(h.subheaderSize, 32u);
    EXPECT_EQ(h.paletteType, 1);

    uint8_t sub[SFF1_SUBHEADER_SIZE];
    Le32(sub, 0x89ABCDEFu);
    Le32(sub + 4, 0xFFFFFFFEu);
    Le16(sub + 8, 0xFFFB);  // -5
    Le16(sub + 10, 0x8000); // the lowest axis
    Le16(sub + 12, 0x1234);
    Le16(sub + 14, 0xFFFF);
    Le16(sub + 16, 0x0102);
    sub[18] = 7;
    for (int i = 0; i < 13; ++i)
        sub[19 + i] = uint8_t('a' + i);
    SffV1Subheader s;
    Sff1_ReadSubheader(sub, &s);
    EXPECT_EQ(s.next, 0x89ABCDEFu);
    EXPECT_EQ(s.length, 0xFFFFFFFEu);
    EXPECT_EQ(s.axisX, -5);
    EXPECT_EQ(s.axisY, -32768);
    EXPECT_EQ(s.group, 0x1234);
    EXPECT_EQ(s.number, 0xFFFF);
    EXPECT_EQ(s.linked, 0x0102);
    EXPECT_EQ(s.samePalette, 7);
    EXPECT_EQ(s.comment[0], 'a');
    EXPECT_EQ(s.comment[12], 'm');
}

// Where the first subfile lies and how many a file has room for: the editor walks from the end of
// the header whatever the header says, and tovrin counts the header's bytes in the room.
TEST(Sff1Reader, FirstSubfileAndRoomUnderEachProgramsRules) {
    Sff1Header h = {};
    h.firstSubfile = 700;
    struct Case {
        uint64_t fileSize;
        uint64_t engine, tovrin, editor;
    };
    const Case rooms[] = {
        {0, 0, 0, 0},    {100, 0, 3, 0},  {511, 0, 15, 0},
        {543, 0, 16, 0}, {544, 1, 17, 1}, {512 + 64 * 32, 64, 80, 64},
    };
    struct Program {
        const char *name;
        const Sff1Rules &rules;
        uint64_t first;
        uint64_t Case::*room;
    };
    const Program programs[] = {{"engine", kEngineSff1, 700, &Case::engine},
                                {"tovrin", kTovrinSff1, 700, &Case::tovrin},
                                {"editor", kEditorSff1, 512, &Case::editor}};
    for (const Program &p : programs) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(Sff1_FirstSubfile(h, p.rules), p.first);
        for (const Case &c : rooms) {
            SCOPED_TRACE(c.fileSize);
            EXPECT_EQ(Sff1_MostSubfiles(c.fileSize, p.rules), c.*p.room);
        }
    }
}

// One subheader at offset 600 of a file of 1000 bytes: its picture starts at 632, with 368 bytes
// left to the end of the file.
TEST(Sff1Reader, EachProgramsRulesPlaceThePictureAndTheNextSubfile) {
    struct Want {
        int link, samePalette;
        uint64_t size, nextAt;
    };
    struct Case {
        const char *name;
        uint32_t next, length;
        uint8_t samePalette;
        Want engine, tovrin, editor;
    };
    const Case cases[] = {
        // tovrin decodes from the rest of the file; the others take the picture's own bytes
        {"a picture with the next subfile right after it",
         732,
         100,
         0,
         {0, 0, 100, 732},
         {0, 0, 368, 732},
         {0, 0, 100, 732}},
        // only 1 marks a shared palette for the editor
        {"a shared palette marked 2", 732, 100, 2, {0, 1, 100, 732}, {0, 1, 368, 732}, {0, 0, 100, 732}},
        {"a shared palette marked 1", 732, 100, 1, {0, 1, 100, 732}, {0, 1, 368, 732}, {0, 1, 100, 732}},
        // the editor goes up to the next subfile, past what the length says
        {"the next subfile beyond the length",
         800,
         50,
         0,
         {0, 0, 50, 800},
         {0, 0, 368, 800},
         {0, 0, 168, 800}},
        // a next offset that points back: the editor trusts the length, and goes on after it
        {"the next subfile before this one", 100, 50, 0, {0, 0, 50, 100}, {0, 0, 368, 100}, {0, 0, 50, 682}},
        // the last subfile (next 0): the length, cut at the end of the file
        {"a length past the end of the file", 0, 5000, 0, {0, 0, 368, 0}, {0, 0, 368, 0}, {0, 0, 368, 1000}},
        // a link has no picture; the editor's next subfile follows its subheader
        {"a link", 700, 0, 1, {1, 1, 0, 700}, {1, 1, 0, 700}, {1, 1, 0, 632}},
        // read signed, a length with its top bit set is below 0: a link for the engine and tovrin
        {"a length with its top bit set",
         700,
         0x80000000u,
         0,
         {1, 0, 0, 700},
         {1, 0, 0, 700},
         {0, 0, 68, 700}},
    };
    struct Program {
        const char *name;
        const Sff1Rules &rules;
        Want Case::*want;
    };
    const Program programs[] = {{"engine", kEngineSff1, &Case::engine},
                                {"tovrin", kTovrinSff1, &Case::tovrin},
                                {"editor", kEditorSff1, &Case::editor}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t sub[SFF1_SUBHEADER_SIZE] = {};
        Le32(sub, c.next);
        Le32(sub + 4, c.length);
        Le16(sub + 12, 9000);
        Le16(sub + 16, 3);
        sub[18] = c.samePalette;
        for (const Program &p : programs) {
            SCOPED_TRACE(p.name);
            const Want &want = c.*p.want;
            Sff1Subfile s;
            Sff1_ReadSubfile(sub, 600, 1000, p.rules, &s);
            EXPECT_EQ(s.head.group, 9000);
            EXPECT_EQ(s.head.linked, 3);
            EXPECT_EQ(s.link, want.link);
            EXPECT_EQ(s.samePalette, want.samePalette);
            EXPECT_EQ(s.pictureAt, 632u);
            EXPECT_EQ(s.pictureSize, want.size);
            EXPECT_EQ(s.nextAt, want.nextAt);
        }
    }
}

// The walk from subfile to subfile in a file of 1000 bytes, as many steps as a case announces: a
// subfile named again is not read again (the editor, which goes on after each picture, never
// meets one twice); subfiles that lie over one another end the walk once they take more bytes
// than the file has room for (the engine's room is the 488 bytes after the header, tovrin's all
// 1000; the editor reads them one after another, each up to the next); subfiles back to back
// pass.
TEST(Sff1Reader, TheWalkTakesEachSubfileOnceAndNoMoreBytesThanTheFileHolds) {
    struct Sub {
        uint32_t at, next, length;
    };
    struct Want {
        int step;    // the step that ends the walk (-1: every step passes)
        int why;     // Sff1ChainStep
        int earlier; // SFF1_CHAIN_AGAIN: the subfile met again
    };
    struct Case {
        const char *name;
        int count; // subfiles announced
        std::vector<Sub> subs;
        Want engine, tovrin, editor;
    };
    const Case cases[] = {
        {"a subfile that is its own next",
         5,
         {{512, 512, 100}},
         {1, SFF1_CHAIN_AGAIN, 0},
         {1, SFF1_CHAIN_AGAIN, 0},
         {-1, SFF1_CHAIN_OK, 0}},
        {"the second subfile names the first",
         5,
         {{512, 644, 100}, {644, 512, 100}},
         {2, SFF1_CHAIN_AGAIN, 0},
         {2, SFF1_CHAIN_AGAIN, 0},
         {-1, SFF1_CHAIN_OK, 0}},
        {"subfiles 8 bytes into the picture before them",
         5,
         {{512, 552, 400}, {552, 592, 400}, {592, 632, 400}, {632, 672, 400}, {672, 712, 400}},
         {1, SFF1_CHAIN_TOO_LONG, 0},
         {2, SFF1_CHAIN_TOO_LONG, 0},
         {-1, SFF1_CHAIN_OK, 0}},
        {"subfiles back to back",
         3,
         {{512, 644, 100}, {644, 776, 100}, {776, 0, 100}},
         {-1, SFF1_CHAIN_OK, 0},
         {-1, SFF1_CHAIN_OK, 0},
         {-1, SFF1_CHAIN_OK, 0}},
    };
    struct Program {
        const char *name;
        const Sff1Rules &rules;
        Want Case::*want;
    };
    const Program programs[] = {{"engine", kEngineSff1, &Case::engine},
                                {"tovrin", kTovrinSff1, &Case::tovrin},
                                {"editor", kEditorSff1, &Case::editor}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file(1000, 0);
        for (const Sub &sub : c.subs) {
            Le32(&file[sub.at], sub.next);
            Le32(&file[sub.at + 4], sub.length);
        }
        for (const Program &p : programs) {
            SCOPED_TRACE(p.name);
            const Want &want = c.*p.want;
            Sff1Chain chain;
            Sff1_ChainStart(&chain, file.size(), p.rules);
            uint64_t at = 512;
            int step = 0, why = SFF1_CHAIN_OK;
            for (; step < c.count && at + SFF1_SUBHEADER_SIZE <= file.size(); ++step) {
                Sff1Subfile s;
                Sff1_ReadSubfile(&file[at], at, file.size(), p.rules, &s);
                why = Sff1_ChainVisit(&chain, s);
                if (why != SFF1_CHAIN_OK) break;
                at = s.nextAt;
            }
            EXPECT_EQ(why, want.why);
            EXPECT_EQ(why == SFF1_CHAIN_OK ? -1 : step, want.step);
            if (why == SFF1_CHAIN_AGAIN) {
                EXPECT_EQ(chain.earlier, uint32_t(want.earlier));
            }
        }
    }
}

} // namespace
