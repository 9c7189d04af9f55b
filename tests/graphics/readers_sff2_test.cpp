// The shared reader of version-2 sprite archives: the header's words and the nodes read from
// bytes made here, the node tables held against the file's size, and the data block of a load
// planned and filled for each kind of selection.
#include "engine/graphics/sff2.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

} // namespace
