// The shared reader and writer of version-2 sprite archives: the header's words and the nodes
// read from bytes made here, the node tables held against the file's size, the data block of a
// load planned and filled for each kind of selection, and archives written with each writing
// program's rules (kelbin2's, the editor's) read back through the reader.
#include "engine/graphics/sff2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editor/model/qsprites.h"
#include "tools/kelbin2/kelbin2.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

TEST(Sff2Reader, HeaderWordsAndNodesAreLittleEndianAtTheirOffsets) {
    Bytes header(SFF_HEADER_SIZE, 0xAA);
    // Word n at 16 + 4n holds n in its low byte and a high byte that only a 32-bit read keeps.
    for (uint32_t n = 0; n < SFF2_WORDS; ++n)
        Put32(header.data() + 16 + 4 * n, 0x80000000u | n << 16 | n);
    Sff2Layout l;
    Sff2_ReadLayout(header.data(), &l);
    auto word = [](uint32_t n) { return 0x80000000u | n << 16 | n; };
    EXPECT_EQ(l.compatVersion, word(2));
    EXPECT_EQ(l.spriteOffset, word(5));
    EXPECT_EQ(l.spriteCount, word(6));
    EXPECT_EQ(l.paletteOffset, word(7));
    EXPECT_EQ(l.paletteCount, word(8));
    EXPECT_EQ(l.ldataOffset, word(9));
    EXPECT_EQ(l.ldataLength, word(10));
    EXPECT_EQ(l.tdataOffset, word(11));
    EXPECT_EQ(l.tdataLength, word(12));

    uint8_t sprite[SFF2_SPRITE_NODE_SIZE];
    Put16(sprite, 0x1234);
    Put16(sprite + 2, 0xFFFF);
    Put16(sprite + 4, 300);
    Put16(sprite + 6, 2);
    Put16(sprite + 8, 0xFFFB);  // -5
    Put16(sprite + 10, 0x8000); // the lowest axis
    Put16(sprite + 12, 7);
    sprite[14] = 2;
    sprite[15] = 8;
    Put32(sprite + 16, 0x89ABCDEFu);
    Put32(sprite + 20, 0x00010002u);
    Put16(sprite + 24, 0xFFFE);
    Put16(sprite + 26, 1);
    SffSpriteNode s;
    Sff2_ReadSpriteNode(sprite, &s);
    EXPECT_EQ(s.group, 0x1234);
    EXPECT_EQ(s.number, 0xFFFF);
    EXPECT_EQ(s.width, 300);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.axisX, -5);
    EXPECT_EQ(s.axisY, -32768);
    EXPECT_EQ(s.linked, 7);
    EXPECT_EQ(s.format, 2);
    EXPECT_EQ(s.depth, 8);
    EXPECT_EQ(s.offset, 0x89ABCDEFu);
    EXPECT_EQ(s.length, 0x00010002u);
    EXPECT_EQ(s.palette, 0xFFFE);
    EXPECT_EQ(s.flags, 1);

    uint8_t palette[SFF2_PALETTE_NODE_SIZE];
    Put16(palette, 0x8001);
    Put16(palette + 2, 2);
    Put16(palette + 4, 256);
    Put16(palette + 6, 0xFFFF);
    Put32(palette + 8, 0xFEDCBA98u);
    Put32(palette + 12, 1024);
    SffPaletteNode p;
    Sff2_ReadPaletteNode(palette, &p);
    EXPECT_EQ(p.group, 0x8001);
    EXPECT_EQ(p.number, 2);
    EXPECT_EQ(p.colourCount, 256);
    EXPECT_EQ(p.linked, 0xFFFF);
    EXPECT_EQ(p.offset, 0xFEDCBA98u);
    EXPECT_EQ(p.length, 1024u);
}

// The node tables of a header against the size of the file: both must lie whole inside it,
// including at the 32-bit limits where the end of a table is past 4 GiB.
TEST(Sff2Reader, NodeTablesMustFitInTheFile) {
    struct Case {
        const char *name;
        uint32_t paletteOffset, paletteCount, spriteOffset, spriteCount;
        uint64_t size;
        int fits;
    };
    const Case cases[] = {
        {"both tables end at the file's end", 512, 2, 544, 3, 544 + 3 * 28, 1},
        {"the sprite table one byte past the end", 512, 2, 544, 3, 544 + 3 * 28 - 1, 0},
        {"the palette table one byte past the end", 512, 3, 560, 0, 512 + 3 * 16 - 1, 0},
        {"no nodes at the end of the file", 1000, 0, 1000, 0, 1000, 1},
        {"no nodes past the end of the file", 1001, 0, 512, 0, 1000, 0},
        {"a palette count at the limit", 512, 0xFFFFFFFFu, 512, 0, 197000, 0},
        {"a sprite count at the limit", 512, 0, 512, 0xFFFFFFFFu, 197000, 0},
        {"a count that fits a file of 64 GiB", 512, 0xFFFFFFFFu, 512, 0, 512 + 16 * 0xFFFFFFFFull, 1},
        {"an offset at the limit", 0xFFFFFFFFu, 1, 512, 0, 0x100000000ull, 0},
        {"as many palettes as the bytes after the header hold", 512, (197000 - 512) / 16, 512, 0, 197000, 1},
        {"one palette more", 512, (197000 - 512) / 16 + 1, 512, 0, 197000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sff2Layout l = {};
        l.paletteOffset = c.paletteOffset;
        l.paletteCount = c.paletteCount;
        l.spriteOffset = c.spriteOffset;
        l.spriteCount = c.spriteCount;
        EXPECT_EQ(Sff2_TablesFit(l, c.size), c.fits);
    }
}

// The literal data area of the plan fixture: byte i is 100 + i.
constexpr uint32_t kLdata = 64;

struct Reads {
    int calls = 0;
    int failAt = -1; // the call (from 0) that fails
    std::vector<std::pair<uint64_t, uint64_t>> asked;
};

int ReadLdata(uint64_t offset, uint64_t length, uint8_t *to, void *user) {
    Reads *r = static_cast<Reads *>(user);
    r->asked.push_back({offset, length});
    if (r->calls++ == r->failAt) return 0;
    if (offset > kLdata || length > kLdata - offset) {
        ADD_FAILURE() << "read past the literal data: " << offset << "+" << length;
        return 0;
    }
    for (uint64_t i = 0; i < length; ++i)
        to[i] = uint8_t(100 + offset + i);
    return 1;
}

// The ldata bytes of the pieces, one after the other.
Bytes Pieces(std::initializer_list<std::pair<uint32_t, uint32_t>> pieces) {
    Bytes out;
    for (auto [offset, length] : pieces)
        for (uint32_t i = 0; i < length; ++i)
            out.push_back(uint8_t(100 + offset + i));
    return out;
}

TEST(Sff2Reader, TheDataBlockOfEachSelection) {
    Sff2Layout layout = {};
    layout.ldataLength = kLdata;
    layout.paletteCount = 2;
    layout.spriteCount = 4;
    // A palette with data and one linked to it (no data of its own).
    SffPaletteNode pals[2] = {};
    pals[0].offset = 0;
    pals[0].length = 8;
    pals[1].offset = 8;
    // Literal sprites whose data lie in the reverse of their order, a translated one (flag 1:
    // read when used) and a linked one (no data).
    SffSpriteNode sprs[4] = {};
    sprs[0].offset = 40;
    sprs[0].length = 16;
    sprs[1].offset = 0;
    sprs[1].length = 20;
    sprs[1].flags = 1;
    sprs[2].offset = 24;
    sprs[3].offset = 8;
    sprs[3].length = 24;

    struct Case {
        const char *name;
        const char *need; // null: no selection
        uint64_t size;
        std::vector<uint64_t> palAt, sprAt;
        Bytes block;
        size_t reads;
    };
    const Case cases[] = {
        {"no selection: the whole area, each piece at its offset",
         nullptr,
         kLdata,
         {0, 8},
         {40, 0, 24, 8},
         Pieces({{0, kLdata}}),
         1},
        {"every sprite: the palettes, then the literal sprites packed in node order",
         "\1\1\1\1",
         48,
         {0, 8},
         {8, 0, 0, 24},
         Pieces({{0, 8}, {40, 16}, {8, 24}}),
         3},
        {"the translated, the linked and the last sprite",
         "\0\1\1\1",
         32,
         {0, 8},
         {0, 0, 0, 8},
         Pieces({{0, 8}, {8, 24}}),
         2},
        {"no sprite: the palettes alone", "\0\0\0\0", 8, {0, 8}, {0, 0, 0, 0}, Pieces({{0, 8}}), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> palAt(2, 99), sprAt(4, 99);
        const uint64_t size = Sff2_PlanBlock(layout, pals, sprs, c.need, palAt.data(), sprAt.data());
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(palAt, c.palAt);
        EXPECT_EQ(sprAt, c.sprAt);
        Bytes block(size, 0);
        Reads reads;
        ASSERT_EQ(Sff2_FillBlock(layout, pals, sprs, c.need, palAt.data(), sprAt.data(), block.data(),
                                 ReadLdata, &reads),
                  1);
        EXPECT_EQ(block, c.block);
        EXPECT_EQ(reads.asked.size(), c.reads);
        // Any read that fails fails the fill, and none is asked after it.
        for (int fail = 0; fail < (int)c.reads; ++fail) {
            Reads failing;
            failing.failAt = fail;
            EXPECT_EQ(Sff2_FillBlock(layout, pals, sprs, c.need, palAt.data(), sprAt.data(), block.data(),
                                     ReadLdata, &failing),
                      0)
                << "read " << fail << " failing";
            EXPECT_EQ(failing.calls, fail + 1);
        }
    }
    // An archive without literal data reads nothing.
    layout.ldataLength = 0;
    layout.paletteCount = 0;
    layout.spriteCount = 0;
    Reads none;
    none.failAt = 0;
    EXPECT_EQ(Sff2_PlanBlock(layout, pals, sprs, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(Sff2_FillBlock(layout, pals, sprs, nullptr, nullptr, nullptr, nullptr, ReadLdata, &none), 1);
    EXPECT_EQ(none.calls, 0);
}

// ---- writing

struct WritingProgram {
    const char *name;
    const Sff2WriteRules &rules;
};
const WritingProgram kWritingPrograms[] = {{"kelbin2", kKelbin2Sff2Write}, {"editor", kEditorSff2Write}};

// The whole file: the header and nodes, then ldata and tdata.
Bytes WholeFile(const Sff2Output &a, uint32_t version, const Sff2WriteRules &rules) {
    Bytes file;
    EXPECT_EQ(Sff2_WriteHead(a, version, rules, &file), 1);
    file.insert(file.end(), a.ldata.begin(), a.ldata.end());
    file.insert(file.end(), a.tdata.begin(), a.tdata.end());
    return file;
}

std::string Describe(const SffPaletteNode &n) {
    return std::to_string(n.group) + "," + std::to_string(n.number) + " colours " +
           std::to_string(n.colourCount) + " link " + std::to_string(n.linked) + " at " +
           std::to_string(n.offset) + "+" + std::to_string(n.length);
}
std::string Describe(const SffSpriteNode &n) {
    return std::to_string(n.group) + "," + std::to_string(n.number) + " " + std::to_string(n.width) + "x" +
           std::to_string(n.height) + " axis " + std::to_string(n.axisX) + "," + std::to_string(n.axisY) +
           " link " + std::to_string(n.linked) + " format " + std::to_string(n.format) + " depth " +
           std::to_string(n.depth) + " at " + std::to_string(n.offset) + "+" + std::to_string(n.length) +
           " palette " + std::to_string(n.palette) + " flags " + std::to_string(n.flags);
}

SffPaletteNode PaletteNode(uint16_t group, uint16_t number, uint16_t colours) {
    SffPaletteNode n = {};
    n.group = group;
    n.number = number;
    n.colourCount = colours;
    return n;
}
SffSpriteNode SpriteNode(uint16_t group, uint16_t number, uint16_t width, uint16_t height, uint8_t format,
                         uint8_t depth, uint16_t palette, uint16_t flags) {
    SffSpriteNode n = {};
    n.group = group;
    n.number = number;
    n.width = width;
    n.height = height;
    n.axisX = int16_t(-5 - number);
    n.axisY = int16_t(7 + number);
    n.format = format;
    n.depth = depth;
    n.palette = palette;
    n.flags = flags;
    return n;
}

// Palettes with colours, linked to them, and without colours; sprites in either data area, a link
// from the first area to a sprite of the second, and a sprite without data; written by each
// program's rules and read back through the reader.
TEST(Sff2Writer, NodesDataAndHeaderAsEachProgramWrites) {
    struct Want {
        uint32_t compat;
        std::vector<std::string> palettes, sprites;
        bool comment;
    };
    const Want wants[] = {
        // kelbin2: a link takes the colour count and place, or the shape, picture and place, of
        // its target; the compatible version is the least the sprites need.
        {SFF_VERSION_200,
         {"1,0 colours 4 link 0 at 0+16", "1,1 colours 4 link 0 at 0+0", "2,0 colours 3 link 0 at 16+0"},
         {"0,0 3x2 axis -5,7 link 0 format 2 depth 8 at 16+9 palette 1 flags 0",
          "0,1 4x4 axis -6,8 link 0 format 4 depth 5 at 0+7 palette 0 flags 1",
          "0,2 4x4 axis -7,9 link 1 format 4 depth 5 at 0+0 palette 2 flags 1",
          "0,3 0x0 axis -8,10 link 0 format 1 depth 8 at 7+0 palette 0 flags 1"},
         false},
        // the editor: a link keeps its own values, its place where its area ends; the
        // compatible version is the archive's.
        {SFF_VERSION_201,
         {"1,0 colours 4 link 0 at 0+16", "1,1 colours 2 link 0 at 16+0", "2,0 colours 3 link 0 at 16+0"},
         {"0,0 3x2 axis -5,7 link 0 format 2 depth 8 at 16+9 palette 1 flags 0",
          "0,1 4x4 axis -6,8 link 0 format 4 depth 5 at 0+7 palette 0 flags 1",
          "0,2 9x9 axis -7,9 link 1 format 1 depth 8 at 25+0 palette 2 flags 0",
          "0,3 0x0 axis -8,10 link 0 format 1 depth 8 at 7+0 palette 0 flags 1"},
         true},
    };
    const uint8_t colours[16] = {1, 2, 3, 0, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    const uint8_t literal[5] = {'A', 'B', 'C', 'D', 'E'}, translated[3] = {'X', 'Y', 'Z'};
    for (size_t w = 0; w < 2; ++w) {
        const WritingProgram &writer = kWritingPrograms[w];
        const Want &want = wants[w];
        SCOPED_TRACE(writer.name);
        Sff2Output a;
        ASSERT_EQ(Sff2_AddPalette(&a, PaletteNode(1, 0, 4), -1, colours, writer.rules), 1);
        ASSERT_EQ(Sff2_AddPalette(&a, PaletteNode(1, 1, 2), 0, colours, writer.rules), 1);
        ASSERT_EQ(Sff2_AddPalette(&a, PaletteNode(2, 0, 3), -1, nullptr, writer.rules), 1);
        ASSERT_EQ(Sff2_AddSprite(&a, SpriteNode(0, 0, 3, 2, 2, 8, 1, 0), -1, 6, literal, 5, writer.rules), 1);
        ASSERT_EQ(Sff2_AddSprite(&a, SpriteNode(0, 1, 4, 4, 4, 5, 0, 1), -1, 16, translated, 3, writer.rules),
                  1);
        ASSERT_EQ(Sff2_AddSprite(&a, SpriteNode(0, 2, 9, 9, 1, 8, 2, 0), 1, 0, literal, 5, writer.rules), 1);
        ASSERT_EQ(Sff2_AddSprite(&a, SpriteNode(0, 3, 0, 0, 1, 8, 0, 1), -1, 0, nullptr, 0, writer.rules), 1);
        const Bytes file = WholeFile(a, SFF_VERSION_201, writer.rules);

        ASSERT_EQ(file.size(), 512u + 3 * 16 + 4 * 28 + 25 + 7);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 12), std::string("VandelorSpr\0", 12));
        EXPECT_EQ(Sff_Version(file.data()), SFF_VERSION_201);
        uint32_t words[SFF2_WORDS];
        Sff2_ReadWords(file.data(), words);
        for (int i : {0, 1, 3, 4, 13, 14})
            EXPECT_EQ(words[i], 0u) << "word " << i;
        Sff2Layout l;
        Sff2_ReadLayout(file.data(), &l);
        EXPECT_EQ(l.compatVersion, want.compat);
        EXPECT_EQ(l.paletteOffset, 512u);
        EXPECT_EQ(l.paletteCount, 3u);
        EXPECT_EQ(l.spriteOffset, 512u + 3 * 16);
        EXPECT_EQ(l.spriteCount, 4u);
        EXPECT_EQ(l.ldataOffset, 512u + 3 * 16 + 4 * 28);
        EXPECT_EQ(l.ldataLength, 25u);
        EXPECT_EQ(l.tdataOffset, l.ldataOffset + 25);
        EXPECT_EQ(l.tdataLength, 7u);
        const std::string comment(file.begin() + 76, file.begin() + 512);
        if (want.comment)
            EXPECT_EQ(comment.substr(0, 17), "Made in Nemquist\n");
        else
            EXPECT_EQ(comment, std::string(436, '\0'));

        for (uint32_t i = 0; i < 3; ++i) {
            SffPaletteNode n;
            Sff2_ReadPaletteNode(file.data() + l.paletteOffset + 16 * i, &n);
            EXPECT_EQ(Describe(n), want.palettes[i]);
        }
        for (uint32_t k = 0; k < 4; ++k) {
            SffSpriteNode n;
            Sff2_ReadSpriteNode(file.data() + l.spriteOffset + 28 * k, &n);
            EXPECT_EQ(Describe(n), want.sprites[k]);
        }
        // The records: the palette's colours, then each sprite's decoded size and its bytes.
        const Bytes ldata(file.begin() + l.ldataOffset, file.begin() + l.tdataOffset);
        const Bytes tdata(file.begin() + l.tdataOffset, file.end());
        EXPECT_EQ(ldata, Bytes({1,  2,  3,   0, 4, 5, 6, 255, 7,   8,   9,   255, 10,
                                11, 12, 255, 6, 0, 0, 0, 'A', 'B', 'C', 'D', 'E'}));
        EXPECT_EQ(tdata, Bytes({16, 0, 0, 0, 'X', 'Y', 'Z'}));
    }
}

// The compatible version each program writes for the sprites of an archive of version 2.00 or
// 2.01: kelbin2 the least they need (2.01 for more than 8 bits or a PNG code), the editor the
// archive's own.
TEST(Sff2Writer, TheCompatibleVersionOfEachProgram) {
    struct Case {
        const char *name;
        std::vector<std::pair<uint8_t, uint8_t>> sprites; // format, depth
        uint32_t version;
        uint32_t kelbin2, editor;
    };
    const uint32_t v200 = SFF_VERSION_200, v201 = SFF_VERSION_201;
    const Case cases[] = {
        {"no sprite", {}, v201, v200, v201},
        {"run-length codes of 8 bits and fewer", {{0, 8}, {2, 8}, {3, 5}, {4, 5}, {0, 4}}, v201, v200, v201},
        {"a raw 24-bit sprite", {{2, 8}, {0, 24}}, v201, v201, v201},
        {"a raw 32-bit sprite", {{0, 32}}, v201, v201, v201},
        {"an 8-bit PNG", {{10, 8}}, v201, v201, v201},
        {"a 24-bit PNG", {{11, 24}}, v201, v201, v201},
        {"a 32-bit PNG", {{12, 32}}, v201, v201, v201},
        {"an archive of 2.00 with 8-bit sprites", {{2, 8}}, v200, v200, v200},
        {"an archive of 2.00 with a 32-bit PNG", {{12, 32}}, v200, v201, v200},
    };
    const uint8_t data[1] = {0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const WritingProgram &writer : kWritingPrograms) {
            SCOPED_TRACE(writer.name);
            Sff2Output a;
            for (const auto &[format, depth] : c.sprites)
                ASSERT_EQ(Sff2_AddSprite(&a, SpriteNode(0, 0, 1, 1, format, depth, 0, 0), -1, 1, data, 1,
                                         writer.rules),
                          1);
            const Bytes file = WholeFile(a, c.version, writer.rules);
            Sff2Layout l;
            Sff2_ReadLayout(file.data(), &l);
            EXPECT_EQ(Sff_Version(file.data()), c.version);
            EXPECT_EQ(l.compatVersion, &writer == &kWritingPrograms[0] ? c.kelbin2 : c.editor);
        }
    }
}

// A link to a node not yet written, and data the 32-bit offsets of its area cannot reach, are
// refused with nothing appended.
TEST(Sff2Writer, RefusesWhatTheNodesCannotHold) {
    const uint8_t bytes[16] = {};
    for (const WritingProgram &writer : kWritingPrograms) {
        SCOPED_TRACE(writer.name);
        Sff2Output a;
        ASSERT_EQ(Sff2_AddPalette(&a, PaletteNode(1, 0, 4), -1, bytes, writer.rules), 1);
        ASSERT_EQ(Sff2_AddSprite(&a, SpriteNode(0, 0, 1, 1, 2, 8, 0, 1), -1, 1, bytes, 5, writer.rules), 1);
        const Sff2Output before = a;
        auto unchanged = [&] {
            return a.palettes.size() == before.palettes.size() && a.sprites.size() == before.sprites.size() &&
                   a.ldata == before.ldata && a.tdata == before.tdata;
        };
        EXPECT_EQ(Sff2_AddPalette(&a, PaletteNode(1, 1, 4), 1, bytes, writer.rules), 0);
        EXPECT_TRUE(unchanged());
        EXPECT_EQ(Sff2_AddSprite(&a, SpriteNode(0, 1, 1, 1, 1, 8, 0, 0), 1, 0, nullptr, 0, writer.rules), 0);
        EXPECT_TRUE(unchanged());
        // tdata holds 9 bytes: a record of 4 + n more bytes fits while n <= 0xFFFFFFFF - 13. The
        // refused length is never read.
        EXPECT_EQ(Sff2_AddSprite(&a, SpriteNode(0, 1, 1, 1, 2, 8, 0, 1), -1, 1, bytes, 0xFFFFFFFFu - 12,
                                 writer.rules),
                  0);
        EXPECT_TRUE(unchanged());
        EXPECT_EQ(Sff2_AddSprite(&a, SpriteNode(0, 1, 1, 1, 2, 8, 0, 0), -1, 1, bytes, 0xFFFFFFFFu - 3,
                                 writer.rules),
                  0);
        EXPECT_TRUE(unchanged());
        // A link or a sprite without data takes no bytes, wherever the areas end.
        EXPECT_EQ(
            Sff2_AddSprite(&a, SpriteNode(0, 1, 1, 1, 1, 8, 0, 0), 0, 0, bytes, 0xFFFFFFFFu, writer.rules),
            1);
        EXPECT_EQ(a.ldata, before.ldata);
        EXPECT_EQ(a.tdata, before.tdata);
    }
}

// A link is a 16-bit field. Nodes 0 to 65536 hold data of their own (node 5 and node 65536 the
// same bytes as far as the writer knows: it is told to link to them); a node linked to 65536 gets
// its data's place and shape, a node linked to that one too (its data still lies at 65536's
// place), and a node linked to a node past 65535 that links to node 5 is written as a link to 5.
// Palettes alike. Written by each program's rules and read back, every node shows the data it
// was linked to.
TEST(Sff2Writer, LinksPastWhatTheFieldNamesAreWrittenAsTheData) {
    const uint32_t most = 65536;
    const uint8_t colours[8] = {1, 2, 3, 0, 4, 5, 6, 255};
    for (const WritingProgram &writer : kWritingPrograms) {
        SCOPED_TRACE(writer.name);
        Sff2Output a;
        for (uint32_t i = 0; i <= most; ++i) {
            const uint8_t data[2] = {uint8_t(i), uint8_t(i >> 8)};
            ASSERT_EQ(Sff2_AddPalette(&a, PaletteNode(1, uint16_t(i), 2), -1, colours, writer.rules), 1);
            ASSERT_EQ(Sff2_AddSprite(&a, SpriteNode(0, uint16_t(i), 2, 1, 0, 8, 0, i == most ? 1 : 0), -1, 2,
                                     data, 2, writer.rules),
                      1);
        }
        // sprites: most + 1 links to most, most + 2 to most + 1, most + 3 to 5, most + 4 to most + 3
        for (int link : {int(most), int(most) + 1, 5, int(most) + 3}) {
            ASSERT_EQ(Sff2_AddSprite(&a, SpriteNode(7, uint16_t(link), 9, 9, 1, 8, 0, 0), link, 0, nullptr, 0,
                                     writer.rules),
                      1);
            ASSERT_EQ(Sff2_AddPalette(&a, PaletteNode(2, uint16_t(link), 2), link, colours, writer.rules), 1);
        }
        const Bytes file = WholeFile(a, SFF_VERSION_201, writer.rules);
        Sff2Layout l;
        Sff2_ReadLayout(file.data(), &l);
        ASSERT_EQ(l.spriteCount, most + 5);
        auto sprite = [&](uint32_t k) {
            SffSpriteNode n;
            Sff2_ReadSpriteNode(file.data() + l.spriteOffset + 28 * size_t(k), &n);
            return n;
        };
        auto palette = [&](uint32_t k) {
            SffPaletteNode n;
            Sff2_ReadPaletteNode(file.data() + l.paletteOffset + 16 * size_t(k), &n);
            return n;
        };
        const SffSpriteNode held = sprite(most);
        const SffPaletteNode heldColours = palette(most);
        for (uint32_t k : {most + 1, most + 2}) {
            SCOPED_TRACE(k);
            const SffSpriteNode n = sprite(k);
            EXPECT_EQ(n.length, held.length) << "the node names the data itself";
            EXPECT_EQ(n.offset, held.offset);
            EXPECT_EQ(n.flags, held.flags);
            EXPECT_EQ(n.format, held.format);
            EXPECT_EQ(n.width, held.width);
            EXPECT_EQ(n.height, held.height);
            EXPECT_EQ(n.group, 7);
            const SffPaletteNode p = palette(k);
            EXPECT_EQ(p.length, heldColours.length);
            EXPECT_EQ(p.offset, heldColours.offset);
            EXPECT_EQ(p.colourCount, heldColours.colourCount);
        }
        for (uint32_t k : {most + 3, most + 4}) {
            SCOPED_TRACE(k);
            EXPECT_EQ(sprite(k).length, 0u);
            EXPECT_EQ(sprite(k).linked, 5);
            EXPECT_EQ(palette(k).length, 0u);
            EXPECT_EQ(palette(k).linked, 5);
        }
        // the bytes the node names are those of the sprite it was linked to
        const size_t at = (held.flags & 1 ? l.tdataOffset : l.ldataOffset) + held.offset;
        EXPECT_EQ(Bytes(file.begin() + at + 4, file.begin() + at + 6),
                  Bytes({uint8_t(most), uint8_t(most >> 8)}));
    }
}

} // namespace
