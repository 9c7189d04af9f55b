// Sprite archive reader: versions 1.01, 2.00 and 2.01, selective loading, refusals, PCX.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/graphics/sprarchive.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "tests/common/files.h"
#include "tests/common/sff_versions.h"
#include "tests/graphics/sprdata_testutil.h"

using namespace sfftest;

namespace {

Bytes Indices(int w, int h, int colours, int seed) {
    Bytes px(size_t(w) * h);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = uint8_t((i / 5 + (rng() % 3 == 0 ? rng() : 0)) % colours);
    return px;
}

Bytes Colours(int count, int seed, uint8_t alpha = 0x80) {
    Bytes c(size_t(count) * 4);
    for (int i = 0; i < count; i++) {
        c[i * 4] = uint8_t(i * 3 + seed);
        c[i * 4 + 1] = uint8_t(i * 5 + seed);
        c[i * 4 + 2] = uint8_t(i * 7 + seed);
        c[i * 4 + 3] = alpha;
    }
    return c;
}

Bytes PixelsOf(SprSet *set, int group, int number) {
    int idx = SprSet_FindSprite(set, group, number);
    SpriteRec *rec = SprSet_GetSprite(set, idx);
    if (!rec) return {};
    const uint8_t *px = Sprite_GetPixels(set, idx);
    if (!px) return {};
    return Bytes(px, px + size_t(rec->width) * rec->height * ((rec->depth + 7) / 8));
}

// A version-2 archive with every compression code, links, shared palettes and colour sprites.
struct V2Fixture {
    std::vector<Pal2> pals;
    std::vector<Spr2> sprs;
    V2Fixture() {
        pals.push_back({1, 1, 256, Colours(256, 1)});
        pals.push_back({1, 2, 32, Colours(32, 2)});
        pals.push_back({1, 3, 256, {}, 0}); // shares palette 0's colours
        pals.push_back({2, 0, 64, Colours(64, 3)});
        auto add = [&](uint16_t g, uint16_t n, int w, int h, uint8_t code, uint8_t depth, uint16_t pal,
                       uint16_t flags) {
            Spr2 s{g, n, uint16_t(w), uint16_t(h), int16_t(w / 2), int16_t(-h), code, depth, {}, pal, flags};
            int bpp = depth <= 8 ? 1 : depth / 8;
            if (depth <= 8)
                s.pixels = Indices(w, h, depth == 5 ? 32 : 256, g * 100 + n);
            else {
                s.pixels.resize(size_t(w) * h * bpp);
                for (size_t i = 0; i < s.pixels.size(); i++)
                    s.pixels[i] = uint8_t(i * 31 + n);
            }
            sprs.push_back(s);
        };
        add(0, 0, 20, 30, CODEC_RLE8, 8, 0, 0);            // 0
        add(0, 1, 17, 9, CODEC_RLE5, 5, 1, 0);             // 1
        add(0, 2, 33, 21, CODEC_LZ5, 5, 1, 0);             // 2
        add(5, 0, 12, 12, CODEC_PNG8, 8, 2, 0);            // 3
        add(5, 1, 7, 11, CODEC_PNG24, 24, 0, 0);           // 4
        add(5, 2, 9, 4, CODEC_PNG32, 32, 0, 0);            // 5
        add(6, 0, 10, 10, CODEC_RAW, 8, 0, 0);             // 6
        add(7, 0, 16, 8, CODEC_RLE8, 8, 0, 1);             // 7 tdata, decoded at load
        add(7, 1, 16, 8, CODEC_LZ5, 5, 1, 1);              // 8 tdata
        add(8, 0, 8, 8, CODEC_RLE8, 8, 3, 0);              // 9 64-colour palette: none attached
        Spr2 link{9, 0, 20, 30, -4, 5, 1, 8, {}, 0, 0, 0}; // 10 linked to sprite 0
        sprs.push_back(link);
        Spr2 link2{9, 1, 33, 21, 3, 3, 1, 5, {}, 0, 0, 8}; // 11 linked to tdata sprite 8, 256-colour palette
        sprs.push_back(link2);
    }
};

TEST(SpriteArchive, Version2LoadsEveryCodeWithKeysAxesPalettesAndLinks) {
    for (uint32_t version : {0x02000000u, 0x02000100u}) {
        SCOPED_TRACE(version);
        PoolScope pool;
        V2Fixture f;
        SprSet *set = LoadBytes(WriteV2(version, f.pals, f.sprs));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->version, version);
        EXPECT_EQ(SprSet_PaletteCount(set), 4);
        for (size_t k = 0; k < f.sprs.size(); k++) {
            const Spr2 &s = f.sprs[k];
            SCOPED_TRACE(k);
            int idx = SprSet_FindSprite(set, s.group, s.number);
            ASSERT_GE(idx, 0);
            SpriteRec *rec = SprSet_GetSprite(set, idx);
            EXPECT_EQ(rec->axisX, s.axisX);
            EXPECT_EQ(rec->axisY, s.axisY);
            const Spr2 &src = s.link >= 0 ? f.sprs[size_t(s.link)] : s;
            EXPECT_EQ(rec->width, src.width);
            EXPECT_EQ(rec->height, src.height);
            EXPECT_EQ(PixelsOf(set, s.group, s.number), src.pixels);
            if (s.link >= 0) {
                EXPECT_EQ(rec->ownsData, 0);
            }
        }
        // kept compressed in the software mode; tdata sprites decoded at load
        EXPECT_EQ(SprSet_GetSprite(set, SprSet_FindSprite(set, 0, 2))->kind, CODEC_LZ5);
        EXPECT_EQ(SprSet_GetSprite(set, SprSet_FindSprite(set, 7, 0))->kind, SPRITE_RAW);
        // palettes attach only when the colour counts agree
        auto slot = [&](int g, int n) {
            return SprSet_GetSprite(set, SprSet_FindSprite(set, g, n))->paletteSlot;
        };
        EXPECT_EQ(slot(0, 0), 0);
        EXPECT_EQ(slot(0, 1), 1);
        EXPECT_EQ(slot(5, 0), 2);
        EXPECT_EQ(slot(5, 1), -1);
        EXPECT_EQ(slot(8, 0), -1);
        EXPECT_EQ(slot(9, 1), -1); // 5-bit sprite with a 256-colour palette
        // the linked palette shares palette 0's colours
        Palette *p0 = SprSet_FindPalette(set, 1, 1);
        Palette *p2 = SprSet_FindPalette(set, 1, 3);
        ASSERT_TRUE(p0 && p2);
        EXPECT_EQ(p0->data, p2->data);
        EXPECT_EQ(p2->owns, 0);
        EXPECT_EQ(SprSet_Free(set), 1);
    }
}

// Each sprite's row table gives the offset of each of its rows, whatever the order of the sizes:
// sprites of one row length (16 bytes here: 16 indexed pixels or 4 of 32 bits) may share a table,
// which must then be as long as the tallest of them, the shorter ones coming first; linked
// sprites take their data's.
TEST(SpriteArchive, EachSpritesRowTableGivesTheOffsetOfEachRow) {
    struct Size {
        int w, h, depth;
    } const sizes[] = {{16, 3, 8}, {16, 40, 8}, {5, 7, 8},   {4, 60, 32},
                       {16, 1, 8}, {16, 9, 5},  {33, 2, 24}, {5, 9, 8}};
    std::vector<Spr2> sprs;
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; i++) {
        const Size &z = sizes[i];
        Spr2 s{1, uint16_t(i), uint16_t(z.w), uint16_t(z.h), 0, 0, CODEC_RAW, uint8_t(z.depth), {}, 0, 0};
        s.pixels = z.depth <= 8 ? Indices(z.w, z.h, z.depth == 5 ? 32 : 256, int(i))
                                : Bytes(size_t(z.w) * z.h * size_t(z.depth / 8), uint8_t(i));
        sprs.push_back(s);
    }
    Spr2 link{2, 0, 16, 40, 0, 0, CODEC_RAW, 8, {}, 0, 0, 1};
    sprs.push_back(link);
    std::vector<Pal2> pals = {{1, 1, 256, Colours(256, 1)}};
    PoolScope pool;
    SprSet *set = LoadBytes(WriteV2(0x02000100u, pals, sprs));
    ASSERT_NE(set, nullptr);
    for (const Spr2 &s : sprs) {
        SCOPED_TRACE(std::to_string(s.group) + "," + std::to_string(s.number));
        const SpriteRec *rec = SprSet_GetSprite(set, SprSet_FindSprite(set, s.group, s.number));
        ASSERT_NE(rec, nullptr);
        ASSERT_NE(rec->rows, nullptr);
        const int rowBytes = rec->width * ((rec->depth + 7) / 8);
        for (int y = 0; y < rec->height; y++)
            ASSERT_EQ(rec->rows[y], y * rowBytes) << y;
    }
    EXPECT_EQ(SprSet_Free(set), 1);
}

TEST(SpriteArchive, Version200AlphaFixUpAnd201KeepsAlpha) {
    for (uint32_t version : {0x02000000u, 0x02000100u}) {
        SCOPED_TRACE(version);
        std::vector<Pal2> pals = {{1, 1, 16, Colours(16, 9, 0)}};
        std::vector<Spr2> sprs = {{0, 0, 4, 4, 0, 0, CODEC_RLE8, 8, Bytes(16, 1), 0, 0}};
        SprSet *set = LoadBytes(WriteV2(version, pals, sprs));
        ASSERT_NE(set, nullptr);
        const uint8_t *c = Pal_Colours(SprSet_FindPalette(set, 1, 1));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c[3], 0);
        for (int i = 1; i < 16; i++)
            EXPECT_EQ(c[i * 4 + 3], version == 0x02000000u ? 255 : 0) << i;
        EXPECT_EQ(c[4], pals[0].rgba[4]);
        SprSet_Free(set);
    }
}

TEST(SpriteArchive, Version2SelectiveLoading) {
    PoolScope pool;
    V2Fixture f;
    Bytes file = WriteV2(0x02000100, f.pals, f.sprs);
    // (9, 0) is linked to (0, 0), which is not selected: it still gets its pixels
    const SffSelect list[] = {{0, 2}, {9, 0}, {5, 1}, {99, 99}, {-1, 0}};
    SprSet *set = LoadBytes(file, list);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SprSet_PaletteCount(set), 4);
    EXPECT_EQ(set->sprites->usedCount, 3);
    EXPECT_LT(SprSet_FindSprite(set, 0, 0), 0);
    EXPECT_EQ(PixelsOf(set, 0, 2), f.sprs[2].pixels);
    EXPECT_EQ(PixelsOf(set, 9, 0), f.sprs[0].pixels);
    EXPECT_EQ(PixelsOf(set, 5, 1), f.sprs[4].pixels);
    EXPECT_EQ(SprSet_GetSprite(set, SprSet_FindSprite(set, 9, 0))->axisX, -4);
    SprSet_Free(set);
    // the terminator alone selects everything
    const SffSelect all[] = {{-1, 0}};
    set = LoadBytes(file, all);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->sprites->usedCount, int(f.sprs.size()));
    SprSet_Free(set);
}

Bytes Rgb768(int seed) {
    Bytes p(768);
    for (int i = 0; i < 768; i++)
        p[i] = uint8_t(i * seed + 1);
    return p;
}

TEST(SpriteArchive, Version1LoadsPicturesLinksAndSharedPalettes) {
    std::vector<Spr1> sprs(5);
    sprs[0] = {0, 0, 10, 20, 6, 5, Indices(6, 5, 256, 1), Rgb768(3)};
    sprs[1] = {0, 1, -3, 4, 9, 2, Indices(9, 2, 256, 2), {}, true}; // same palette as before
    sprs[2] = {1, 0, 7, 7};
    sprs[2].link = 0;
    sprs[3] = {2, 0, 0, 0, 3, 3, Indices(3, 3, 256, 4), Rgb768(5)};
    sprs[4] = {2, 1, 1, 1, 4, 1, Indices(4, 1, 256, 6), Rgb768(7)};
    Bytes file = WriteV1(sprs);
    SprSet *set = LoadBytes(file);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->version, 0x01000100u);
    EXPECT_EQ(set->sprites->usedCount, 5);
    EXPECT_EQ(SprSet_PaletteCount(set), 3); // sprites 0, 3, 4 carry palettes
    for (int k : {0, 1, 3, 4}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(PixelsOf(set, sprs[k].group, sprs[k].number), sprs[k].pixels);
    }
    SpriteRec *linked = SprSet_GetSprite(set, SprSet_FindSprite(set, 1, 0));
    EXPECT_EQ(linked->axisX, 7);
    EXPECT_EQ(linked->ownsData, 0);
    EXPECT_EQ(PixelsOf(set, 1, 0), sprs[0].pixels);
    auto slot = [&](int g, int n) {
        return SprSet_GetSprite(set, SprSet_FindSprite(set, g, n))->paletteSlot;
    };
    EXPECT_EQ(slot(0, 0), slot(0, 1));
    EXPECT_NE(slot(2, 0), slot(2, 1));
    // palettes are keyed (0, counter); colour 0 transparent, the rest opaque
    const uint8_t *c = Pal_Colours(SprSet_FindPalette(set, 0, 1));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[3], 0);
    EXPECT_EQ(c[7], 255);
    EXPECT_EQ(c[4], sprs[3].palette[3]);
    SprSet_Free(set);

    // a selection never loads a linked subfile
    const SffSelect list[] = {{1, 0}, {2, 1}, {-1, 0}};
    set = LoadBytes(file, list);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->sprites->usedCount, 1);
    EXPECT_EQ(PixelsOf(set, 2, 1), sprs[4].pixels);
    SprSet_Free(set);
}

// The versions the engine takes are the ones every reader takes (tests/common/sff_versions.h); a
// refusal names its reason.
TEST(SpriteArchive, TakesTheVersionsEveryReaderTakes) {
    for (const VersionCase &c : kVersionCases) {
        SCOPED_TRACE(c.name);
        Platform_ClearFileError();
        SprSet *set = LoadBytes(VersionCaseFile(c));
        EXPECT_EQ(set != nullptr, c.taken);
        if (set) {
            EXPECT_EQ(set->version, c.word);
            const SpriteRec *rec = SprSet_GetSprite(set, SprSet_FindSprite(set, 0, 0));
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->width, 4);
            EXPECT_EQ(rec->height, 2);
        } else {
            EXPECT_EQ(Platform_FileError(), RefusalReason(c));
        }
        SprSet_Free(set);
    }
}

TEST(SpriteArchive, HeaderChecks) {
    std::vector<Pal2> pals = {{1, 1, 256, Colours(256, 1)}};
    std::vector<Spr2> sprs = {{0, 0, 4, 4, 0, 0, CODEC_RLE8, 8, Bytes(16, 1), 0, 0}};
    struct Case {
        const char *name;
        uint32_t version, compat;
        int twelfth;
        bool loads;
        const char *message;
    } cases[] = {
        {"between 1.01 and 2.00 is no known version", 0x01800000, 0x02000000, 0, false, nullptr},
        {"compat 0 accepted", 0x02000100, 0, 0, true, nullptr},
        {"compat too high", 0x02000100, 0x02000101, 0, false,
         "SFF version not supported: 02000100 (compatver 02000101)"},
        {"version too high", 0x03000000, 0x02000000, 0, false, nullptr},
        {"version too low", 0x01000000, 0x02000000, 0, false, nullptr},
        {"twelfth signature byte", 0x02000100, 0x02000100, 'X', false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = WriteV2(c.version, pals, sprs, nullptr, c.compat);
        file[11] = uint8_t(c.twelfth);
        LogCapture log(3);
        SprSet *set = LoadBytes(file);
        EXPECT_EQ(set != nullptr, c.loads);
        if (c.message) {
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        }
        SprSet_Free(set);
    }
}

// Damage applied to a sound version-2 archive, and the message that must come out.
struct Damage {
    const char *name;
    void (*apply)(Bytes &file, const Layout2 &at);
    const char *message;
};

TEST(SpriteArchive, RefusesDamagedVersion2Archives) {
    V2Fixture f;
    Layout2 at;
    const Bytes good = WriteV2(0x02000100, f.pals, f.sprs, &at);
    const Damage cases[] = {
        {"sprite linked forward",
         [](Bytes &b, const Layout2 &a) { set16(b, a.spriteNodes + 10 * 28 + 12, 11); },
         "(#11) linked to #12, which is not an earlier sprite"},
        {"sprite linked to itself",
         [](Bytes &b, const Layout2 &a) { set16(b, a.spriteNodes + 10 * 28 + 12, 10); },
         "(#11) linked to #11, which is not an earlier sprite"},
        {"palette linked forward",
         [](Bytes &b, const Layout2 &a) { set16(b, a.paletteNodes + 2 * 16 + 6, 3); },
         "palette 2 linked to index 3"},
        {"palette of 300 colours", [](Bytes &b, const Layout2 &a) { set16(b, a.paletteNodes + 4, 300); },
         "palette 0 has bad colour data"},
        {"palette of 0 colours", [](Bytes &b, const Layout2 &a) { set16(b, a.paletteNodes + 4, 0); },
         "palette 0 has bad colour data"},
        // no colours and no data: said as it is, not as a bad link
        {"palette of 0 colours without data",
         [](Bytes &b, const Layout2 &a) {
             set16(b, a.paletteNodes + 4, 0);
             set32(b, a.paletteNodes + 12, 0);
         },
         "palette 0 has no colours (0 colours and no colour data)"},
        {"palette data shorter than its colours",
         [](Bytes &b, const Layout2 &a) { set32(b, a.paletteNodes + 16 + 12, 100); },
         "palette 1 has bad colour data"},
        {"palette data past ldata",
         [](Bytes &b, const Layout2 &a) { set32(b, a.paletteNodes + 8, 0x7FFFFFF0); },
         "palette 0 has bad colour data"},
        {"sprite data past ldata",
         [](Bytes &b, const Layout2 &a) { set32(b, a.spriteNodes + 16, 0xFFFFFFF0); }, "(#1): its data"},
        {"sprite length wraps the offset",
         [](Bytes &b, const Layout2 &a) { set32(b, a.spriteNodes + 20, 0xFFFFFFFF); }, "(#1): its data"},
        {"tdata sprite past tdata",
         [](Bytes &b, const Layout2 &a) { set32(b, a.spriteNodes + 7 * 28 + 16, 4000); }, "(#8): its data"},
        {"sprite record too short", [](Bytes &b, const Layout2 &a) { set32(b, a.spriteNodes + 20, 3); },
         "(#1): its data"},
        {"huge sprite count", [](Bytes &b, const Layout2 &) { set32(b, 40, 0x7FFFFFFF); }, "node tables"},
        {"huge palette count", [](Bytes &b, const Layout2 &) { set32(b, 48, 0x10000000); }, "node tables"},
        {"ldata past the file", [](Bytes &b, const Layout2 &) { set32(b, 56, 0x00FFFFFF); }, "data areas"},
        {"truncated file", [](Bytes &b, const Layout2 &) { b.resize(b.size() - 30); }, "data areas"},
        {"tdata sprite announces too much",
         [](Bytes &b, const Layout2 &a) {
             uint32_t off =
                 uint32_t(b[a.spriteNodes + 7 * 28 + 16]) | uint32_t(b[a.spriteNodes + 7 * 28 + 17]) << 8;
             uint32_t tdOff = uint32_t(b[60]) | uint32_t(b[61]) << 8 | uint32_t(b[62]) << 16;
             set32(b, tdOff + off, 16 * 8 * 4 + 1);
         },
         "(#8) cannot be decoded"},
        {"tdata picture far larger than its data",
         [](Bytes &b, const Layout2 &a) {
             set16(b, a.spriteNodes + 7 * 28 + 4, 60000);
             set16(b, a.spriteNodes + 7 * 28 + 6, 60000);
         },
         "(#8) cannot be decoded"},
        {"PNG24 under an indexed depth",
         [](Bytes &b, const Layout2 &a) { b[a.spriteNodes + 4 * 28 + 15] = 8; },
         "(#5): compression code 11 does not match colour depth 8"},
        {"LZ5 under a colour depth", [](Bytes &b, const Layout2 &a) { b[a.spriteNodes + 2 * 28 + 15] = 32; },
         "(#3): compression code 4 does not match colour depth 32"},
        {"sprite depth 13", [](Bytes &b, const Layout2 &a) { b[a.spriteNodes + 15] = 13; },
         "colour depth 13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        c.apply(file, at);
        LogCapture log(3);
        SprSet *set = LoadBytes(file);
        EXPECT_EQ(set, nullptr);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        SprSet_Free(set);
    }
}

TEST(SpriteArchive, PngThatDisagreesWithItsNodeIsRefusedAtLoad) {
    // a PNG24 record stored under a node that says PNG8
    Spr2 s{0, 0, 6, 6, 0, 0, CODEC_PNG8, 8, {}, 0, 1};
    s.rawRecord = EncodeRecord(CODEC_PNG24, Bytes(6 * 6 * 3, 7), 6, 6);
    set32(s.rawRecord, 0, 36);
    LogCapture log(3);
    EXPECT_EQ(LoadBytes(WriteV2(0x02000100, {{1, 1, 256, Colours(256, 1)}}, {s})), nullptr);
    EXPECT_NE(log.Text().find("sprite 0,0 (#1) cannot be decoded"), std::string::npos);
}

TEST(SpriteArchive, CodesWithoutDecoderGiveSpritesWithoutPixels) {
    PoolScope pool;
    std::vector<Spr2> sprs;
    for (uint8_t code : {uint8_t(1), uint8_t(5), uint8_t(9), uint8_t(200)}) {
        Spr2 s{0, code, 4, 4, 1, 2, code, 8, {}, 0, 0};
        s.rawRecord = EncodeRecord(CODEC_RLE8, Bytes(16, 3), 4, 4);
        sprs.push_back(s);
    }
    LogCapture log;
    SprSet *set = LoadBytes(WriteV2(0x02000100, {{1, 1, 256, Colours(256, 1)}}, sprs));
    ASSERT_NE(set, nullptr);
    for (const auto &s : sprs) {
        SCOPED_TRACE(int(s.format));
        int idx = SprSet_FindSprite(set, 0, s.number);
        ASSERT_GE(idx, 0);
        EXPECT_EQ(SprSet_GetSprite(set, idx)->axisY, 2);
        EXPECT_EQ(Sprite_GetPixels(set, idx), nullptr);
    }
    EXPECT_NE(log.Text().find("SFF: sprite 0,5 (#2) uses compression code 5, which has no decoder"),
              std::string::npos);
    SprSet_Free(set);
}

// What the reader says reaches its report hook (the engine's status log) with the archive's
// name: one warning per sprite that loads without a picture to draw, one for an archive without
// sprites, and the reason of a refusal; a sound archive says nothing.
std::vector<std::string> g_reports;
void CollectReport(int level, const char *name, const char *text) {
    g_reports.push_back(std::to_string(level) + " " + (name ? name : "-") + ": " + text);
}

TEST(SpriteArchive, ProblemsReachTheReportHookWithTheArchivesName) {
    PoolScope pool;
    const std::vector<Pal2> pal = {{1, 1, 256, Colours(256, 1)}};
    auto sprite = [](uint16_t n, uint16_t w, uint16_t h, uint8_t code, uint16_t palette = 0, int link = -1) {
        Spr2 s{9, n, w, h, 0, 0, code, 8, {}, palette, 0, link};
        if (link < 0) s.rawRecord = EncodeRecord(CODEC_RLE8, Bytes(16, 3), 4, 4);
        return s;
    };
    const struct {
        const char *name;
        Bytes file;
        bool loads;
        std::vector<std::string> reports;
    } cases[] = {
        {"good", WriteV2(0x02000100, pal, {sprite(0, 4, 4, CODEC_RLE8)}), true, {}},
        {"empty", WriteV2(0x02000100, pal, {}), true, {"5 empty.sff: the archive holds no sprites"}},
        {"empty1", WriteV1({}), true, {"5 empty1.sff: the archive holds no sprites"}},
        {"codes",
         WriteV2(0x02000100, pal,
                 {sprite(0, 4, 4, 5), sprite(1, 4, 4, 6), sprite(2, 4, 4, 7), sprite(3, 4, 4, 9),
                  sprite(4, 4, 4, 255)}),
         true,
         {"5 codes.sff: sprite 9,0 (#1) uses compression code 5, which has no decoder",
          "5 codes.sff: sprite 9,1 (#2) uses compression code 6, which has no decoder",
          "5 codes.sff: sprite 9,2 (#3) uses compression code 7, which has no decoder",
          "5 codes.sff: sprite 9,3 (#4) uses compression code 9, which has no decoder",
          "5 codes.sff: sprite 9,4 (#5) uses compression code 255, which has no decoder"}},
        {"nosize",
         WriteV2(0x02000100, pal, {sprite(0, 0, 4, CODEC_RLE8)}),
         true,
         {"5 nosize.sff: sprite 9,0 (#1) has no size (0 x 4)"}},
        {"palette",
         WriteV2(0x02000100, pal, {sprite(0, 4, 4, CODEC_RLE8, 0xFFFF)}),
         true,
         {"5 palette.sff: sprite 9,0 (#1) names palette 65535, which the archive does not hold"}},
        {"link",
         WriteV2(0x02000100, pal, {sprite(0, 4, 4, CODEC_RLE8), sprite(1, 4, 4, CODEC_RLE8, 0, 0xFFFF)}),
         false,
         {"3 link.sff: sprite 9,1 (#2) linked to #65536, which is not an earlier sprite"}},
    };
    SFF_SetReportHook(CollectReport);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(c.name) + ".sff";
        tkt::WriteFile(path, std::string(c.file.begin(), c.file.end()));
        g_reports.clear();
        SprSet *set = SFF_Load(path.c_str());
        EXPECT_EQ(set != nullptr, c.loads);
        EXPECT_EQ(g_reports, c.reports);
        SprSet_Free(set);
    }
    // Thousands of damaged sprites: the first reports, then one line that says there are more.
    std::vector<Spr2> many;
    for (uint16_t n = 0; n < 2000; n++)
        many.push_back(sprite(n, 4, 4, 7));
    const Bytes file = WriteV2(0x02000100, pal, many);
    g_reports.clear();
    SprSet *set = LoadBytes(file);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(g_reports.size(), 17u);
    EXPECT_EQ(g_reports[0], "5 -: sprite 9,0 (#1) uses compression code 7, which has no decoder");
    EXPECT_EQ(g_reports[16], "5 -: further problems of the archive are not listed");
    SprSet_Free(set);
    SFF_SetReportHook(nullptr);
}

// Where the render mode draws indexed sprites only, every true-colour sprite an archive loads is
// named, once in the run, with the archive, the sprite and the modes that draw it: of version 2
// (PNG24, PNG32, a link to one) and of version 1 (a 24-bit PCX), read whole or by a selection. One
// read names 256 and counts the rest; a later read names the next ones. Where the mode draws them
// (or no mode is set up: the archive tools), nothing is said.
TEST(SpriteArchive, TrueColourSpritesAreNamedOnceWhereTheModeDrawsIndexedSpritesOnly) {
    PoolScope pool;
    const SpriteBackend saved = g_SpriteBackend;
    g_SpriteBackend = SpriteBackend{};
    g_SpriteBackend.modeName = "system";
    g_SpriteBackend.trueColourModes = "opengl";
    auto colour = [](uint16_t group, uint16_t n, uint8_t code, uint8_t depth) {
        Spr2 s{group, n, 3, 2, 0, 0, code, depth, Bytes(size_t(3) * 2 * (depth / 8), 0x7F), 0, 0};
        return s;
    };
    const std::vector<Pal2> pal = {{1, 1, 256, Colours(256, 1)}};
    Spr2 link{9, 0, 3, 2, 1, 1, 1, 24, {}, 0, 0, 1};
    const Bytes v2 = WriteV2(0x02000100, pal,
                             {{0, 0, 4, 4, 0, 0, CODEC_RLE8, 8, Bytes(16, 3), 0, 0},
                              colour(5, 1, CODEC_PNG24, 24),
                              colour(5, 2, CODEC_PNG32, 32),
                              link});
    const Bytes v1 =
        WriteV1({{3, 4, 0, 0, 2, 2, {}, {}, false, -1, WritePcx(2, 2, 3, Bytes(12, 200), nullptr)}});
    tkt::WriteFile("tc.sff", std::string(v2.begin(), v2.end()));
    tkt::WriteFile("tc1.sff", std::string(v1.begin(), v1.end()));
    const std::string says =
        " true-colour sprite: render mode system draws indexed sprites only (RenderMode = "
        "opengl draws it)";
    SFF_SetReportHook(CollectReport);
    g_reports.clear();
    for (int again = 0; again < 2; again++) {
        SprSet *set = SFF_Load("tc.sff");
        ASSERT_NE(set, nullptr);
        SprSet_Free(set);
        set = SFF_Load("tc1.sff");
        ASSERT_NE(set, nullptr);
        SprSet_Free(set);
    }
    EXPECT_EQ(g_reports, (std::vector<std::string>{"5 tc.sff: sprite 5,1 (#2) is a 24-bit" + says,
                                                   "5 tc.sff: sprite 5,2 (#3) is a 32-bit" + says,
                                                   "5 tc.sff: sprite 9,0 (#4) is a 24-bit" + says,
                                                   "5 tc1.sff: sprite 3,4 (#1) is a 24-bit" + says}));
    // a selection read by another name
    g_reports.clear();
    Stream *s = Stream_OpenMemory(v2.data(), long(v2.size()));
    const SffSelect list[] = {{0, 0}, {5, 2}, {-1, 0}};
    SprSet *set = SFF_ReadSelectedNamed(s, list, "faces.sff");
    Stream_Close(s);
    ASSERT_NE(set, nullptr);
    SprSet_Free(set);
    EXPECT_EQ(g_reports, (std::vector<std::string>{"5 faces.sff: sprite 5,2 (#3) is a 32-bit" + says}));
    // three hundred: 256 named and the rest counted, then the rest named by the next read
    std::vector<Spr2> many;
    for (uint16_t n = 0; n < 300; n++)
        many.push_back(colour(7, n, CODEC_PNG24, 24));
    const Bytes manyFile = WriteV2(0x02000100, pal, many);
    tkt::WriteFile("many.sff", std::string(manyFile.begin(), manyFile.end()));
    g_reports.clear();
    for (int read = 0; read < 3; read++) {
        set = SFF_Load("many.sff");
        ASSERT_NE(set, nullptr);
        SprSet_Free(set);
    }
    ASSERT_EQ(g_reports.size(), 257u + 44u);
    EXPECT_EQ(g_reports[255], "5 many.sff: sprite 7,255 (#256) is a 24-bit" + says);
    EXPECT_EQ(g_reports[256],
              "5 many.sff: 44 more true-colour sprites are not named here: render mode system "
              "draws indexed sprites only (RenderMode = opengl draws them)");
    EXPECT_EQ(g_reports[300], "5 many.sff: sprite 7,299 (#300) is a 24-bit" + says);
    // a mode that draws them, and no mode at all
    for (int drawn : {1, 0}) {
        g_SpriteBackend = SpriteBackend{};
        if (drawn) {
            g_SpriteBackend.modeName = "opengl";
            g_SpriteBackend.drawsTrueColour = 1;
        }
        g_reports.clear();
        const std::string other = drawn ? "gl.sff" : "tools.sff";
        tkt::WriteFile(other, std::string(v2.begin(), v2.end()));
        set = SFF_Load(other.c_str());
        ASSERT_NE(set, nullptr);
        SprSet_Free(set);
        EXPECT_TRUE(g_reports.empty()) << g_reports[0];
    }
    SFF_SetReportHook(nullptr);
    g_SpriteBackend = saved;
}

TEST(SpriteArchive, CompressedSpriteThatCannotServeItsPictureGivesNoPixels) {
    PoolScope pool;
    // kept compressed (ldata, software mode): the damage shows at draw time, not as a crash
    Spr2 small{0, 0, 8, 8, 0, 0, CODEC_RLE8, 8, Bytes(64, 3), 0, 0};
    small.rawRecord = EncodeRecord(CODEC_RLE8, Bytes(16, 3), 4, 4); // announces 16 bytes for 64
    Spr2 big{0, 1, 8, 8, 0, 0, CODEC_RLE8, 8, Bytes(64, 3), 0, 0};
    big.rawRecord = EncodeRecord(CODEC_RLE8, Bytes(64, 3), 8, 8);
    set32(big.rawRecord, 0, 8 * 8 * 4 + 1); // more than width x height x 4
    SprSet *set = LoadBytes(WriteV2(0x02000100, {{1, 1, 256, Colours(256, 1)}}, {small, big}));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Sprite_GetPixels(set, SprSet_FindSprite(set, 0, 0)), nullptr);
    EXPECT_EQ(Sprite_GetPixels(set, SprSet_FindSprite(set, 0, 1)), nullptr);
    SprSet_Free(set);
}

TEST(SpriteArchive, RefusesDamagedVersion1Archives) {
    std::vector<Spr1> sprs(3);
    sprs[0] = {0, 0, 0, 0, 4, 4, Indices(4, 4, 256, 1), Rgb768(3)};
    sprs[1] = {0, 1, 0, 0, 4, 4, Indices(4, 4, 256, 2), Rgb768(4)};
    sprs[2] = {0, 2, 0, 0};
    sprs[2].link = 2; // itself
    struct Case {
        const char *name;
        Bytes file;
        std::string message;
    };
    std::vector<Spr1> forward = sprs;
    forward[2].link = 0;
    forward[0].link = 1;
    forward[0].pixels.clear();
    std::vector<Spr1> badPcx = sprs;
    badPcx[2].link = -1;
    badPcx[2].rawData = WritePcx(4, 4, 1, Bytes(16, 1), nullptr, false, 4); // 4 bits a pixel
    std::vector<Spr1> twoPlanes = sprs;
    twoPlanes[2].link = -1;
    twoPlanes[2].rawData = WritePcx(4, 4, 2, Bytes(48, 1), nullptr);
    Bytes truncated = WriteV1(badPcx);
    truncated.resize(512 + 32 + 128 + 3);
    std::vector<Spr1> ok = sprs;
    ok[2].link = 1;
    Bytes outside = WriteV1(ok);
    set32(outside, 512, 0x7FFFFF00); // the first subfile's next offset
    // The chain of subfiles: the second subfile names itself as the next one, with as many
    // subfiles announced as the file has room for (each would be its picture read again); or the
    // first names a place inside its own picture, so that the subfiles lie over one another.
    std::vector<Spr1> two(sprs.begin(), sprs.begin() + 2);
    Bytes round = WriteV1(two);
    const uint32_t second = uint32_t(round[512]) | uint32_t(round[513]) << 8;
    set32(round, second, second);
    set32(round, 20, uint32_t((round.size() - 512) / 32));
    std::vector<Spr1> inside(6, sprs[0]);
    Bytes overlapping = WriteV1(inside);
    set32(overlapping, 512, 512 + 32 + 40); // 40 bytes into the first picture
    const Case cases[] = {
        {"next subfile outside the file", outside, "subfile 1 lies outside the file"},
        {"a subfile that is its own next", round,
         "subfile 2 at offset " + std::to_string(second) +
             " is subfile 1 again: the chain of subfiles goes round"},
        {"subfiles over one another", overlapping, "subfiles 0 to 1 take"},
        {"link to itself", WriteV1(sprs), "sprite 0,2 (#3) linked to #3"},
        {"link forward", WriteV1(forward), "sprite 0,0 (#1) linked to #2"},
        {"4-bit picture", WriteV1(badPcx), "sprite 0,2 (#3): unreadable PCX picture"},
        {"two planes", WriteV1(twoPlanes), "sprite 0,2 (#3): unreadable PCX picture"},
        {"huge image count", WriteV1(ok, 0x40000000), "image count"},
        {"picture cut short", truncated, "sprite 0,0 (#1): unreadable PCX picture"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(3);
        SprSet *set = LoadBytes(c.file);
        EXPECT_EQ(set, nullptr);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        SprSet_Free(set);
    }
    SprSet *set = LoadBytes(WriteV1(ok));
    ASSERT_NE(set, nullptr);
    SprSet_Free(set);
}

// A PCX picture is bounded by what its bytes can hold before anything is allocated: the width
// by bytes-per-line, and bytes-per-line x planes x height by 63 bytes for every two bytes after
// the header. A 128-byte header announcing a huge picture with bytes-per-line 0 is refused, alone
// and inside a version-1 archive.
TEST(SpriteArchive, PcxPictureBoundedByItsBytes) {
    const Bytes pal = Rgb768(5);
    auto headerOnly = [](int w, int h, int bpl) {
        Bytes pcx = WritePcx(1, 1, 1, Bytes(1, 0), nullptr);
        pcx.resize(128);
        set16(pcx, 8, uint32_t(w - 1)), set16(pcx, 10, uint32_t(h - 1)), set16(pcx, 66, uint32_t(bpl));
        return pcx;
    };
    // 63 x 2 pixels in two runs of 63: the smallest encoding of that picture.
    Bytes tight = WritePcx(63, 2, 1, Bytes(126, 7), nullptr);
    set16(tight, 66, 63);
    tight.resize(128);
    for (int i = 0; i < 2; i++)
        tight.push_back(0xC0 | 63), tight.push_back(7);
    Bytes tooTight = tight;
    set16(tooTight, 10, 2); // three rows from the same four bytes
    Bytes narrowLines = WritePcx(8, 4, 1, Bytes(32, 3), &pal);
    set16(narrowLines, 66, 4); // lines of 4 bytes for a width of 8
    const struct {
        const char *name;
        Bytes file;
        int width; // 0: refused
    } cases[] = {
        {"bytes-per-line 0, 46000 x 46000 announced", headerOnly(46000, 46000, 0), 0},
        {"bytes-per-line 0, 4000 x 4000 announced", headerOnly(4000, 4000, 0), 0},
        {"width above bytes-per-line", narrowLines, 0},
        {"height above what the bytes hold", headerOnly(64, 1000, 64), 0},
        {"three rows from two runs", tooTight, 0},
        {"two rows from two runs", tight, 63},
        {"odd width padded to even lines", WritePcx(7, 3, 1, Bytes(21, 2), &pal), 7},
        {"24 bits", WritePcx(5, 2, 3, Bytes(30, 4), nullptr), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Stream *s = Stream_OpenMemory(c.file.data(), long(c.file.size()));
        int w = 0, h = 0, depth = 0, size = 0;
        uint8_t *px = PCX_Read(nullptr, s, 0, &w, &h, &depth, &size);
        Stream_Close(s);
        if (c.width == 0) {
            EXPECT_EQ(px, nullptr) << w << " x " << h;
        } else {
            ASSERT_NE(px, nullptr);
            EXPECT_EQ(w, c.width);
        }
        free(px);
    }
    // Four such sprites in a version-1 archive: refused, not loaded after gigabytes of
    // allocations.
    std::vector<Spr1> sprs(4);
    for (int i = 0; i < 4; i++) {
        sprs[size_t(i)] = {0, uint16_t(i), 0, 0};
        sprs[size_t(i)].rawData = headerOnly(4000, 4000, 0);
    }
    LogCapture log(3);
    SprSet *set = LoadBytes(WriteV1(sprs));
    EXPECT_EQ(set, nullptr);
    EXPECT_NE(log.Text().find("sprite 0,0 (#1): unreadable PCX picture"), std::string::npos) << log.Text();
    SprSet_Free(set);
}

TEST(SpriteArchive, PcxPictures) {
    // 24 bits: planes land as blue, green, red in memory
    Bytes rgb(5 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); i++)
        rgb[i] = uint8_t(i * 9);
    Bytes pcx = WritePcx(5, 3, 3, rgb, nullptr);
    Stream *s = Stream_OpenMemory(pcx.data(), long(pcx.size()));
    int w = 0, h = 0, depth = 0, size = 0;
    uint8_t *px = PCX_Read(nullptr, s, 0, &w, &h, &depth, &size);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(Stream_Tell(s), 0);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(depth, 24);
    for (int i = 0; i < 15; i++) {
        EXPECT_EQ(px[i * 3 + 0], rgb[i * 3 + 2]);
        EXPECT_EQ(px[i * 3 + 2], rgb[i * 3 + 0]);
    }
    free(px);
    Stream_Close(s);

    // negative width and height: the picture is 1 x 1 and nothing is decoded
    Bytes neg = WritePcx(2, 2, 1, Bytes(4, 9), nullptr);
    set16(neg, 4, 10), set16(neg, 8, 5);  // xmin 10, xmax 5
    set16(neg, 6, 10), set16(neg, 10, 3); // ymin 10, ymax 3
    s = Stream_OpenMemory(neg.data(), long(neg.size()));
    px = PCX_Read(nullptr, s, 0, &w, &h, &depth, &size);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(size, 1);
    free(px);
    Stream_Close(s);

    // huge size announced by a tiny picture
    Bytes huge = WritePcx(2, 2, 1, Bytes(4, 9), nullptr);
    set16(huge, 8, 65000), set16(huge, 10, 65000), set16(huge, 66, 65002);
    s = Stream_OpenMemory(huge.data(), long(huge.size()));
    EXPECT_EQ(PCX_Read(nullptr, s, 0, &w, &h, &depth, &size), nullptr);
    Stream_Close(s);

    // a one-picture set with its palette
    Bytes pal = Rgb768(11);
    Bytes eight = WritePcx(3, 2, 1, {1, 2, 3, 4, 5, 6}, &pal);
    s = Stream_OpenMemory(eight.data(), long(eight.size()));
    SprSet *set = SprSet_LoadPCX(s, 0);
    Stream_Close(s);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->version, 0u);
    EXPECT_EQ(PixelsOf(set, 0, 0), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(SprSet_GetSprite(set, 0)->paletteSlot, 0);
    const uint8_t *c = Pal_Colours(SprSet_FindPalette(set, 0, 0));
    EXPECT_EQ(c[4 * 255 + 2], pal[3 * 255 + 2]);
    SprSet_Free(set);
}

TEST(SpriteArchive, ReadingRestoresTheStreamPosition) {
    V2Fixture f;
    Bytes file = WriteV2(0x02000100, f.pals, f.sprs);
    Stream *s = Stream_OpenMemory(file.data(), long(file.size()));
    SprSet *set = SFF_Read(s);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Stream_Tell(s), 0);
    SprSet_Free(set);
    file[0] = 'X'; // refused: still restored
    EXPECT_EQ(SFF_Read(s), nullptr);
    EXPECT_EQ(Stream_Tell(s), 0);
    Stream_Close(s);
}

TEST(SpriteArchive, SharedSetIsNotFreedWhileViewed) {
    V2Fixture f;
    SprSet *set = LoadBytes(WriteV2(0x02000100, f.pals, f.sprs));
    ASSERT_NE(set, nullptr);
    SprSet *view = SprSet_CreateView(set);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(set->refCount, 1);
    EXPECT_EQ(SprSet_Free(set), 0);
    EXPECT_EQ(SprSet_GetSprite(view, 0), SprSet_GetSprite(set, 0));
    EXPECT_EQ(SprSet_FindPalette(view, 1, 2)->data, SprSet_FindPalette(set, 1, 2)->data);
    EXPECT_EQ(SprSet_Free(view), 1);
    EXPECT_EQ(set->refCount, 0);
    EXPECT_EQ(SprSet_Free(set), 1);
    EXPECT_EQ(SprSet_Free(nullptr), 1);
}

// A buffered read hands the file's bytes to the set instead of copying its data out of them:
// every sprite, axis, palette link and colour (the 2.00 alpha fix-up written into the block
// included) comes out as the unbuffered read gives it.
TEST(SpriteArchive, BufferedLoadGivesWhatTheUnbufferedLoadGives) {
    PoolScope pool;
    V2Fixture f;
    for (uint32_t version : {0x02000000u, 0x02000100u}) {
        SCOPED_TRACE(version);
        Bytes file = WriteV2(version, f.pals, f.sprs);
        ASSERT_TRUE(tkt::WriteFile("buffered.sff", file));
        SprSet *sets[2];
        for (int buffered : {0, 1}) {
            SFF_SetBufferedRead(buffered);
            sets[buffered] = SFF_Load("buffered.sff");
            ASSERT_NE(sets[buffered], nullptr);
        }
        SFF_SetBufferedRead(0);
        for (const Spr2 &s : f.sprs) {
            SCOPED_TRACE(std::to_string(s.group) + "," + std::to_string(s.number));
            const SpriteRec *a = SprSet_GetSprite(sets[0], SprSet_FindSprite(sets[0], s.group, s.number));
            const SpriteRec *b = SprSet_GetSprite(sets[1], SprSet_FindSprite(sets[1], s.group, s.number));
            ASSERT_TRUE(a && b);
            EXPECT_EQ(b->axisX, a->axisX);
            EXPECT_EQ(b->axisY, a->axisY);
            EXPECT_EQ(b->kind, a->kind);
            EXPECT_EQ(b->paletteSlot, a->paletteSlot);
            EXPECT_EQ(PixelsOf(sets[1], s.group, s.number), PixelsOf(sets[0], s.group, s.number));
        }
        for (const Pal2 &p : f.pals) {
            const Palette *a = SprSet_FindPalette(sets[0], p.group, p.number);
            const Palette *b = SprSet_FindPalette(sets[1], p.group, p.number);
            ASSERT_TRUE(a && b);
            ASSERT_EQ(b->colourCount, a->colourCount);
            EXPECT_EQ(Bytes(Pal_Colours(b), Pal_Colours(b) + 4 * b->colourCount),
                      Bytes(Pal_Colours(a), Pal_Colours(a) + 4 * a->colourCount));
        }
        SprSet_Free(sets[0]);
        SprSet_Free(sets[1]);
    }
}

// SFF_Load reads a file whole from its descriptor; one larger than a whole read takes (a sparse
// file here: no disk used) is read piece by piece when reading is unbuffered, and refused with
// its size when the configuration asks for buffered reading.
TEST(SpriteArchive, ArchiveLargerThanAWholeReadIsReadPieceByPieceUnbuffered) {
    V2Fixture f;
    Bytes file = WriteV2(0x02000100, f.pals, f.sprs);
    ASSERT_TRUE(tkt::WriteFile("large.sff", file));
    const long long size = (1LL << 30) + 1;
    ASSERT_EQ(truncate("large.sff", size), 0);
    SprSet *set = SFF_Load("large.sff");
    ASSERT_NE(set, nullptr) << Platform_FileError();
    for (const Spr2 &s : f.sprs) {
        SCOPED_TRACE(std::to_string(s.group) + "," + std::to_string(s.number));
        EXPECT_GE(SprSet_FindSprite(set, s.group, s.number), 0);
    }
    SprSet_Free(set);
    SFF_SetBufferedRead(1);
    EXPECT_EQ(SFF_Load("large.sff"), nullptr);
    SFF_SetBufferedRead(0);
    EXPECT_STREQ(Platform_FileError(),
                 "too large: 1073741825 bytes, more than the 1024 MB a file read whole may hold");
    std::remove("large.sff");
}

// What is no regular file is refused before anything is read (a FIFO without a writer is never
// waited on), buffered or not, and the reason names what it is.
TEST(SpriteArchive, LoadRefusesWhatIsNoRegularFileAndSaysWhy) {
    std::remove("pipe.sff");
    ASSERT_EQ(mkfifo("pipe.sff", 0600), 0);
    tkt::RemoveTree("folder.sff");
    ASSERT_EQ(mkdir("folder.sff", 0700), 0);
    const struct {
        const char *path, *reason;
    } cases[] = {{"missing.sff", "No such file or directory"},
                 {"pipe.sff", "not a regular file (FIFO)"},
                 {"folder.sff", "not a regular file (folder)"},
                 {"/dev/zero", "not a regular file (character device)"}};
    for (int buffered : {0, 1}) {
        SFF_SetBufferedRead(buffered);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.path) + (buffered ? ", buffered" : ", unbuffered"));
            EXPECT_EQ(SFF_Load(c.path), nullptr);
            EXPECT_STREQ(Platform_FileError(), c.reason);
        }
    }
    SFF_SetBufferedRead(0);
    std::remove("pipe.sff");
    tkt::RemoveTree("folder.sff");
}

TEST(SpriteArchive, LoadByPathAndEstimate) {
    V2Fixture f;
    Bytes file = WriteV2(0x02000100, f.pals, f.sprs);
    ASSERT_TRUE(tkt::WriteFile("Chars.SFF", file));
    for (int buffered : {0, 1}) {
        SCOPED_TRACE(buffered);
        SFF_SetBufferedRead(buffered);
        LogCapture log;
        SprSet *set = SFF_Load("chars.sff"); // the case of the name does not matter
        ASSERT_NE(set, nullptr);
        EXPECT_NE(log.Text().find("SFF version 02000100 (compatver 02000100)\n"), std::string::npos)
            << log.Text();
        EXPECT_NE(log.Text().find("SFF chars.sff estimated mem use:"), std::string::npos) << log.Text();
        uint32_t sys = 0, tex = 0;
        SprSet_EstimateMemory(set, &sys, &tex);
        EXPECT_GE(sys, 24u + 4 * 528u + 12 * 60u);
        EXPECT_EQ(tex, 0u);
        SprSet_Free(set);
    }
    SFF_SetBufferedRead(0);
    EXPECT_EQ(SFF_Load("missing.sff"), nullptr);
}

} // namespace
