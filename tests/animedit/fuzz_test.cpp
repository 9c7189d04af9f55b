// Seeded fuzzing of what tovrin reads from outside: damaged sprite archives (1.01 and
// 2.00), PCX pictures, fonts, animation files and text files. Every damaged input loads or
// is refused; under the sanitizers nothing may read or write out of bounds or leak.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "animedit/base/datastream.h"
#include "animedit/base/lib.h"
#include "animedit/base/textgroups.h"
#include "animedit/data/animset.h"
#include "animedit/data/spritecodecs.h"
#include "animedit/data/decodecache.h"
#include "animedit/data/bitmapfont.h"
#include "animedit/data/sffread.h"
#include "engine/support/platform.h"
#include "tests/animedit/fixtures.h"

using namespace aetest;

namespace {

// The encoder hands back a buffer that the caller must release with free. Copying it into Bytes
// lets the archive builders use the record without owning it.
Bytes EncodeSprite(int code, const Bytes &px, int w, int h) {
    int32_t len = 0;
    uint8_t *r = SpriteCodecs_Encode(code, px.data(), w, h, &len);
    Bytes v(r, r + len);
    free(r);
    return v;
}

// Mixes the subfile kinds: a picture with its own palette, one without, a linked entry with no
// picture, and a three-plane picture. That last one is 4 x 3, so it asks for 4 x 9 = 36 bytes,
// three for each pixel. The chain test below counts on exactly four subfiles.
Bytes V1Archive() {
    std::vector<V1Sprite> s = {
        {0, 0, 1, 2, MakePcx(12, 9, MakePixels(12, 9, 1, 256), MakeRgbPalette(1)), 0, true},
        {0, 1, 3, 4, MakePcx(7, 5, MakePixels(7, 5, 2, 256), {}), 0, true},
        {1, 0, 0, 0, {}, 0, false},
        {2, 0, 0, 0, MakePcx(4, 3, MakePixels(4, 3 * 3, 3, 256), {}, 3), 0, false},
    };
    return MakeSffV1(s);
}

// Covers codes 0, 2, 3 and 4, a linked palette, a linked sprite and one record in the tdata block.
Bytes V2Archive() {
    Bytes pal;
    for (int i = 0; i < 256 * 4; i++)
        pal.push_back(uint8_t(i * 13));
    // b keeps to values below 32 because its sprites use the 32-colour palette, whose 128 bytes
    // are 32 x 4.
    Bytes a = MakePixels(20, 10, 4, 256), b = MakePixels(16, 8, 5, 32);
    std::vector<V2Palette> pals = {
        {1, 0, 256, pal}, {1, 1, 32, Bytes(pal.begin(), pal.begin() + 128)}, {1, 2, 256, {}, 0}};
    std::vector<V2Sprite> sprs = {
        {0, 0, 20, 10, 1, 1, 2, 8, EncodeSprite(2, a, 20, 10), 0, 0},
        {0, 1, 16, 8, 1, 1, 3, 5, EncodeSprite(3, b, 16, 8), 0, 1},
        {0, 2, 16, 8, 1, 1, 4, 5, EncodeSprite(4, b, 16, 8), 0, 1},
        {0, 3, 20, 10, 1, 1, 0, 8, a, 0, 2},
        {0, 4, 20, 10, 1, 1, 0, 8, {}, 0, 0},
        {0, 5, 16, 8, 1, 1, 4, 5, EncodeSprite(4, b, 16, 8), 0, 1, true},
    };
    return MakeSffV2(pals, sprs);
}

const char *kAir =
    "; test\n[Begin Action 0]\nClsn2Default: 2\n Clsn2[0] = -10,0,10,-60\n Clsn2[1] = 1,2,3,4\n"
    "0,0, 0,0, 5\nLoopstart\nClsn1: 1\n Clsn1[0] = 5,5,20,-40\n0,1, 3,-4, 6, HV, AS64D192\n"
    "[Begin Action 200]\n200,0, 0,0, -1, , A1\nL5,0, 0,0, 3\n[Begin Action 5]\n-1,0, 0,0, 10\n";

// Holds spaced and unspaced equals signs, a trailing comment, a comment line, an empty line and a
// key without a value, so that damage lands near each of these forms.
const char *kText = "[Video Win]\nwidth = 640\nheight=480 ; comment\ndepth = 16\ndxmode = h\n"
                    "[Other]\nvalue = 1, 2, 3\n;only a comment\n\nkey\n";

// Damage: flipped bytes, 32-bit fields set to edge values, cuts, inserted and removed runs.
Bytes Mutate(const Bytes &in, std::mt19937 &rng) {
    Bytes b = in;
    int edits = 1 + int(rng() % 4);
    // The loop ends early once a cut or an erase has emptied the buffer, as the modulo below would
    // then divide by zero.
    for (int k = 0; k < edits && !b.empty(); k++) {
        size_t at = rng() % b.size();
        switch (rng() % 6) {
        case 0:
            b[at] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:
            b[at] = uint8_t(rng());
            break;
        case 2: {
            static const uint32_t edges[] = {0,          1,           0x7F,        0xFF, 0xFFFF,
                                             0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 512,  4096};
            // Two times in three the value comes from the table, otherwise it is a random word.
            uint32_t v = rng() % 3 ? edges[rng() % 10] : uint32_t(rng());
            // Moves the edit to one of the offsets 12, 16 and so on up to 64. The last field ends
            // at byte 68, within the size just tested.
            if (rng() % 2 && b.size() > 80) at = 12 + 4 * (rng() % 14); // a header field
            // A field that starts near the end is written only as far as the buffer reaches.
            for (int i = 0; i < 4 && at + size_t(i) < b.size(); i++)
                b[at + size_t(i)] = uint8_t(v >> (8 * i));
            break;
        }
        case 3:
            // Cuts the tail off; at 0 this leaves nothing.
            b.resize(at);
            break;
        case 4:
            b.insert(b.begin() + long(at), size_t(1 + rng() % 8), uint8_t(rng()));
            break;
        default:
            // Removes 1 to 8 bytes, with the end clamped so that the range stays inside the
            // buffer.
            b.erase(b.begin() + long(at), b.begin() + long(std::min(b.size(), at + 1 + rng() % 8)));
            break;
        }
    }
    return b;
}

// Touches everything a loaded set offers: every sprite's pixels and palette.
void Exercise(SpriteSet *set) {
    // This function takes the set over and frees it at the end, so callers must not touch it
    // afterwards. They also pass the null set of a refused file, which the count and the free have
    // to accept.
    for (int32_t i = 0; i < SpriteSet_SpriteCount(set); i++) {
        SpriteEntry *s = SpriteSet_SpriteAt(set, i);
        uint8_t *px = SpriteSet_Pixels(set, i);
        if (px) {
            // volatile keeps the compiler from dropping the reads, whose sum is not used. Without
            // them the sanitizers would have no access to check.
            volatile uint32_t sum = 0;
            // Each factor is widened before multiplying, so large sizes from a damaged file do not
            // overflow int.
            size_t n = size_t(s->width) * size_t(s->height) * size_t(Depth_BytesPerPixel(s->depth));
            for (size_t k = 0; k < n; k++)
                sum = sum + px[k];
        }
        PaletteEntry *p = SpriteSet_DrawPalette(set, i);
        if (p) {
            EXPECT_LE(p->count, 256);
        }
    }
    SpriteSet_Free(set);
}

// Each test gets a fresh sprite cache, made before anything is loaded and destroyed after the test
// body has freed its sets. If the cache cannot be made, the assertion keeps the body from running.
class FuzzTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SpriteCache_Create(1 << 16), 1); }
    void TearDown() override { SpriteCache_Destroy(); }
};

} // namespace

TEST_F(FuzzTest, DamagedArchivesAndPictures) {
    struct Seed {
        const char *name;
        Bytes bytes;
    } seeds[] = {
        {"v101.sff", V1Archive()},
        {"v200.sff", V2Archive()},
        {"picture.pcx", MakePcx(31, 17, MakePixels(31, 17, 8, 256), MakeRgbPalette(8))},
    };
    for (const Seed &s : seeds) {
        SCOPED_TRACE(s.name);
        // The comma operator writes the file before it is loaded. The undamaged seed must load, or
        // refusals further down would prove nothing.
        SpriteSet *clean = (WriteBytes(s.name, s.bytes), SpriteSet_LoadFile(s.name));
        ASSERT_NE(clean, nullptr);
        Exercise(clean);
        // The generator starts afresh for each seed file, so the damage done to one does not
        // depend on the files before it.
        std::mt19937 rng(20240601u);
        int loaded = 0;
        for (int i = 0; i < 4000; i++) {
            Bytes damaged = Mutate(s.bytes, rng);
            DataStream *m = DataStream_OpenMemory(damaged.data(), damaged.size());
            // The first letter of the name picks the reader: "picture.pcx" goes to the PCX reader
            // and the two archives to the other. A new seed must be named to suit.
            SpriteSet *set = s.name[0] == 'p' ? SpriteSet_ReadPcx(m, 0, 0) : SpriteSet_ReadArchive(m);
            // The stream is closed before the set is exercised, so pixels fetched later must not
            // need it.
            DataStream_Close(m);
            if (set) loaded++;
            Exercise(set);
        }
        EXPECT_GT(loaded, 0); // the damage leaves some files readable
    }
}

// The version-1.01 seed with its chain of subfiles bent back: each subfile in turn names itself or
// an earlier one as the next, with as many subfiles announced as the file has room for. Every
// such archive is refused with the reason (tovrin would read the pictures again and again).
TEST_F(FuzzTest, ArchivesWhoseChainGoesRoundAreRefused) {
    const Bytes good = V1Archive();
    auto u32 = [&good](size_t at) {
        return uint32_t(good[at]) | uint32_t(good[at + 1]) << 8 | uint32_t(good[at + 2]) << 16 |
               uint32_t(good[at + 3]) << 24;
    };
    // The first subfile starts at 512 and each begins with the offset of the next, so three steps
    // find all four starts. The 4 has to change along with V1Archive.
    std::vector<uint32_t> subfiles = {512};
    while (subfiles.size() < 4)
        subfiles.push_back(u32(subfiles.back()));
    // Gives 1 + 2 + 3 + 4 = 10 cases; where to equals from, the subfile names itself.
    for (size_t from = 0; from < subfiles.size(); from++)
        for (size_t to = 0; to <= from; to++) {
            SCOPED_TRACE(std::to_string(from) + " names " + std::to_string(to));
            Bytes b = good;
            Set32(b, subfiles[from], subfiles[to]);
            // With the true count of 4, a reader that stops at the count could finish before it
            // follows the last subfile's link back. Each subfile needs at least 32 bytes, hence
            // the division.
            Set32(b, 20, uint32_t(b.size() / 32));
            DataStream *m = DataStream_OpenMemory(b.data(), b.size());
            // Clears any message from an earlier case, so the text checked below comes from this
            // read.
            Platform_ClearFileError();
            SpriteSet *set = SpriteSet_ReadArchive(m);
            DataStream_Close(m);
            EXPECT_EQ(set, nullptr);
            Exercise(set);
            EXPECT_NE(std::string(Platform_FileError()).find("(the chain of subfiles goes round)"),
                      std::string::npos)
                << Platform_FileError();
        }
}

TEST_F(FuzzTest, DamagedFonts) {
    Bytes font =
        MakeFont(MakePcx(40, 8, MakePixels(40, 8, 2, 256), MakeRgbPalette(2)),
                 "[Def]\nsize = 5,8\nspacing = 1,1\ncolors = 4\noffset = 0,0\n[Map]\nA\nB 5 5\n0x43 10 4\n");
    std::mt19937 rng(77u);
    for (int i = 0; i < 2000; i++) {
        Bytes damaged = Mutate(font, rng);
        DataStream *m = DataStream_OpenMemory(damaged.data(), damaged.size());
        BitmapFont *f = Font_Read(m);
        DataStream_Close(m);
        if (f) {
            EXPECT_NE(f->glyphs, nullptr);
            // Exercise frees what it is given, so it gets a clone and the font's own glyphs stay
            // valid for Font_Free.
            Exercise(SpriteSet_Clone(f->glyphs));
        }
        Font_Free(f);
    }
}

TEST_F(FuzzTest, DamagedAnimationAndTextFiles) {
    // One generator serves both seeds, so the damage to the second text depends on the draws made
    // for the first.
    std::mt19937 rng(4242u);
    const std::string seeds[] = {kAir, kText};
    for (const std::string &seed : seeds) {
        Bytes bytes(seed.begin(), seed.end());
        for (int i = 0; i < 3000; i++) {
            Bytes damaged = Mutate(bytes, rng);
            DataStream *m = DataStream_OpenMemory(damaged.data(), damaged.size());
            TextGroups *h = TextGroups_Load(m, 1);
            DataStream_Close(m);
            // Unlike the archive readers, the text loader may not refuse: any damaged text must
            // still give a group list.
            ASSERT_NE(h, nullptr);
            AnimationSet *set = AnimationSet_Parse(h);
            if (set) {
                for (int32_t a = 0; a < set->actionCount; a++) {
                    AnimationAction *act = AnimationSet_ActionAt(set, a);
                    ASSERT_NE(act, nullptr);
                    for (int32_t e = 0; e < act->elementCount; e++) {
                        AnimationElement *el = AnimationAction_ElementAt(act, e);
                        ASSERT_NE(el, nullptr);
                        // An element without boxes has a null clsn1. One that has them must hold
                        // at least one reference.
                        if (el->clsn1) {
                            EXPECT_GE(el->clsn1->refs, 1);
                        }
                    }
                }
            }
            // The animation set is released before the groups it was parsed from are edited.
            AnimationSet_Free(set);
            // the raw-line editing of the box writer over the damaged text
            for (const char *g = TextGroups_FirstGroup(h); g; g = TextGroups_NextGroup(h)) {
                char text[512];
                TextGroups_GroupText(h, text, sizeof text - 1);
                // The text has to be copied out before the delete, which would leave nothing to
                // put back. After the rewind it goes in again as a single raw line.
                TextGroups_DeleteGroupLines(h);
                TextGroups_RewindGroup(h);
                TextGroups_InsertRawLine(h, text);
                TextGroups_ReplaceValue(h, "width", "%d", 800);
                // Every group ends up with the same name, and the walk must still move on from the
                // current one although its lines and header were replaced.
                TextGroups_ReplaceGroupHeader(h, "%s", "Renamed");
                int32_t n;
                // The result is ignored because damage may have removed the key or its number;
                // only the lookup itself is exercised.
                TextGroups_GetInt(h, "height", &n);
            }
            // Writes the edited text in 30 of the 3000 rounds for each seed, starting with the
            // first.
            if (i % 100 == 0) {
                EXPECT_EQ(TextGroups_WriteRaw(h, "fuzz_out.txt"), 1);
            }
            TextGroups_Free(h);
        }
    }
}
