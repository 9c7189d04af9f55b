// Support utilities: file types, ASCII helpers, strings, paths, numbers, scaled vectors, the
// growable array, the name hash and the line reader.
#include "engine/support/util.h"
#include "engine/support/namehash.h"
#include "engine/support/satmath.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// The name hash is FNV-1a (the published values of the 32-bit variant), the same whole, counted,
// stepped a byte at a time and continued from a hash taken so far; bytes above 127 count as
// unsigned.
TEST(Util, NameHashIsFnv1a) {
    const struct {
        const char *text;
        uint32_t hash;
    } cases[] = {
        {"", 0x811c9dc5u},       {"a", 0xe40c292cu},    {"b", 0xe70c2de5u},
        {"foobar", 0xbf9cf968u}, {"\xff", 0x7a0b824eu}, {"chongo was here!\n", 0xd49930d5u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NameHash_Of(c.text), c.hash);
        EXPECT_EQ(NameHash_Of(c.text, strlen(c.text)), c.hash);
        uint32_t h = kNameHashSeed;
        for (const char *s = c.text; *s; ++s)
            h = NameHash_Step(h, (unsigned char)*s);
        EXPECT_EQ(h, c.hash);
        const size_t half = strlen(c.text) / 2;
        EXPECT_EQ(NameHash_Of(c.text + half, NameHash_Of(c.text, half)), c.hash);
    }
    static_assert(NameHash_Of("foobar") == 0xbf9cf968u, "the hash is made at compile time");
}

// The 64-bit step (the match's tick hash) is FNV-1a's too: the published values of the 64-bit
// variant, from its offset basis.
TEST(Util, NameHash64StepIsFnv1a) {
    const struct {
        const char *text;
        uint64_t hash;
    } cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
        {"\xff", 0xaf64724c8602eb6eull},
        {"chongo was here!\n", 0x46810940eff5f915ull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        uint64_t h = 0xcbf29ce484222325ull;
        for (const char *s = c.text; *s; ++s)
            h = NameHash64_Step(h, (unsigned char)*s);
        EXPECT_EQ(h, c.hash);
    }
}

// Lines come without their line ends (a carriage return before the line feed goes too, a lone
// one inside a line stays); the rest of a line longer than the buffer is skipped, not taken for
// the next line; a last line without a line feed is a line; the end gives 0 and an empty buffer.
TEST(Util, ReadTextLine) {
    const struct {
        std::string text;
        std::vector<std::string> lines; // with a buffer of 8 bytes
    } cases[] = {
        {"", {}},
        {"abc\n", {"abc"}},
        {"abc\r\ndef\r\n", {"abc", "def"}},
        {"a\rb\n\n\r\nlast", {"a\rb", "", "", "last"}},
        {"1234567\nnext\n", {"1234567", "next"}},
        {"12345678\nnext\n", {"1234567", "next"}},
        {"far too long a line\r\nnext", {"far too", "next"}},
        {"far too long at the end", {"far too"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        FILE *in = fmemopen(text.empty() ? nullptr : &text[0], text.size(), "r");
        ASSERT_NE(in, nullptr);
        std::vector<std::string> got;
        char buf[8];
        while (ReadTextLine(buf, sizeof buf, in))
            got.push_back(buf);
        EXPECT_EQ(buf[0], 0);
        EXPECT_EQ(got, c.lines);
        fclose(in);
    }
}

TEST(Util, FileTypeByExtension) {
    const struct {
        const char *name;
        int type;
    } cases[] = {
        {"a.XM", FILETYPE_MOD},
        {"x.Pcx", FILETYPE_PCX},
        {"music.ogg", FILETYPE_OGG},
        {".pcx", 0},
        {"file.jpeg", 0},
        {"chars/hero.SFF", FILETYPE_SFF},
        {"s.wav", FILETYPE_WAV},
        {"s.snd", FILETYPE_SND},
        {"m.mp3", FILETYPE_MP3},
        {"m.MID", FILETYPE_MID},
        {"m.mod", FILETYPE_MOD},
        {"m.s3m", FILETYPE_MOD},
        {"cd.da", FILETYPE_DA},
        {"c.zip", FILETYPE_ZIP},
        {"i.png", FILETYPE_PNG},
        {".xm", 0},
        {"", 0},
        {"noext", 0},
        {"x.pcx.bak", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetFileType(c.name), c.type);
    }
}

TEST(Util, AsciiTestsIgnoreHighBytesAndLocale) {
    for (int c = -300; c < 300; ++c) {
        bool ascii = c >= 1 && c <= 127;
        EXPECT_EQ(IsSpaceAscii(c), ascii && strchr(" \t\n\v\f\r", c) != nullptr) << c;
        EXPECT_EQ(IsDigitAscii(c), ascii && c >= '0' && c <= '9') << c;
        EXPECT_EQ(ToLowerAscii(c), (c >= 'A' && c <= 'Z') ? c + 32 : c) << c;
    }
    EXPECT_EQ(ToLowerAscii(0xC4), 0xC4); // a Latin-1 capital stays as it is
}

TEST(Util, StringComparisons) {
    EXPECT_EQ(StrNEqualNoCase("Life", "lifemax", 4), 1);
    EXPECT_EQ(StrNEqualNoCase("ab", "ab", 3), 0);
    EXPECT_EQ(StrNEqualNoCase("ab", "AB", 2), 1);
    EXPECT_EQ(StrNEqualNoCase("x", "y", 0), 1);
    EXPECT_EQ(StrNEqualNoCase("\xC4", "\xE4", 1), 0); // bytes >= 128 are not folded
    EXPECT_EQ(StrNEqual("Life", "life", 4), 0);
    EXPECT_EQ(StrNEqual("life", "lifemax", 4), 1);
    EXPECT_EQ(StrNEqual("ab", "ab", 3), 0);
    EXPECT_EQ(StrPrefixEqualNoCase("", "anything"), 1);
    EXPECT_EQ(StrPrefixEqualNoCase("Select", "selectbg"), 1);
    EXPECT_EQ(StrPrefixEqualNoCase("Selekt", "selectbg"), 0);
}

TEST(Util, LowerCopyAndBoundedAppend) {
    char s[] = "MiXeD \xC4Z";
    StrToLowerCopy(s, s);
    EXPECT_STREQ(s, "mixed \xC4z");

    char d[8] = "abc";
    StrAppendBounded(d, "defghij", sizeof d);
    EXPECT_STREQ(d, "abcdefg");
    StrAppendBounded(d, "x", sizeof d); // already full
    EXPECT_STREQ(d, "abcdefg");
    char e[4] = "";
    StrAppendBounded(e, "ab", 4);
    EXPECT_STREQ(e, "ab");
}

TEST(Util, ReadIdentifier) {
    char out[64];
    EXPECT_EQ(ReadIdentifier("  var_1(3)", out), 7);
    EXPECT_STREQ(out, "var_1");
    std::string longRun = " " + std::string(70, 'a');
    EXPECT_EQ(ReadIdentifier(longRun.c_str(), out), 71);
    EXPECT_EQ(strlen(out), 63u);
    EXPECT_EQ(ReadIdentifier("  (x", out), 2);
    EXPECT_STREQ(out, "");
}

TEST(Util, SplitAndJoinPaths) {
    const struct {
        const char *path, *name, *dir;
    } splits[] = {
        {"chars/hero/hero.def", "hero.def", "chars/hero/"},
        {"hero.def", "hero.def", ""},
        {"chars\\hero\\hero.def", "hero.def", "chars\\hero\\"},
        {"", "", ""},
        {"dir/", "", "dir/"},
    };
    for (const auto &c : splits) {
        SCOPED_TRACE(c.path);
        char name[TK_PATH_MAX], dir[TK_PATH_MAX];
        SplitPath(name, dir, c.path);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(dir, c.dir);
        SplitPath(nullptr, dir, c.path);
        EXPECT_STREQ(dir, c.dir);
    }
    const struct {
        const char *name, *dir, *out;
    } joins[] = {
        {"stages/x.def", "data", "data/stages/x.def"},
        {"c:\\x.def", "data", "c:\\x.def"},
        {"/x.def", "data", "/x.def"},
        {"\\x.def", "data", "\\x.def"},
        {"x.def", "data/", "data/x.def"},
        {"x.def", "data\\", "data\\x.def"},
        {"x.def", "", "x.def"},
    };
    for (const auto &c : joins) {
        SCOPED_TRACE(std::string(c.dir) + " + " + c.name);
        char out[TK_PATH_MAX];
        JoinPath(c.name, c.dir, out);
        EXPECT_STREQ(out, c.out);
    }
    // The output may be the directory buffer itself.
    char inplace[TK_PATH_MAX] = "data";
    JoinPath("x.def", inplace, inplace);
    EXPECT_STREQ(inplace, "data/x.def");
}

// Reals from content (a parameter, a position, a scale) become whole numbers truncated toward
// zero, held to the range of the int they go into, NaN as 0; under the sanitizers a conversion
// out of range would end the test.
TEST(Util, RealsBecomeWholeNumbersHeldToTheirRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        int whole;
        int64_t wide;
    } cases[] = {
        {0.0, 0, 0},
        {-0.9, 0, 0},
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {2147483646.5, 2147483646, 2147483646},
        {2147483647.0, INT32_MAX, 2147483647},
        {2147483647.9, INT32_MAX, 2147483647},
        {2147483648.0, INT32_MAX, 2147483648LL},
        {-2147483648.0, INT32_MIN, -2147483648LL},
        {-2147483648.9, INT32_MIN, -2147483648LL},
        {-2147483649.0, INT32_MIN, -2147483649LL},
        {3.0e9, INT32_MAX, 3000000000LL},
        {9223372036854774784.0, INT32_MAX, 9223372036854774784LL}, // the largest double below 2^63
        {9223372036854775808.0, INT32_MAX, INT64_MAX},
        {-9223372036854775808.0, INT32_MIN, INT64_MIN},
        {-9223372036854777856.0, INT32_MIN, INT64_MIN}, // the next double below -2^63
        {1e300, INT32_MAX, INT64_MAX},
        {-1e300, INT32_MIN, INT64_MIN},
        {inf, INT32_MAX, INT64_MAX},
        {-inf, INT32_MIN, INT64_MIN},
        {std::nan(""), 0, 0},
        {-std::nan(""), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(SatTrunc(c.v), c.whole);
        EXPECT_EQ(SatTrunc64(c.v), c.wide);
    }
    // a float is taken at its exact value: the largest float below 2^31 is whole
    EXPECT_EQ(SatTrunc(2147483520.0f), 2147483520);
    EXPECT_EQ(SatTrunc(std::numeric_limits<float>::max()), INT32_MAX);
}

TEST(Util, Numbers) {
    EXPECT_EQ(RoundToInt(-0.5f), 0);
    EXPECT_EQ(RoundToInt(1.49f), 1);
    EXPECT_EQ(RoundToInt(2.5f), 3);
    EXPECT_EQ(RoundToInt(-2.5f), -2);
    EXPECT_EQ(RoundToInt(1e20f), 2147483647);
    EXPECT_EQ(RoundToInt(NAN), 0);

    EXPECT_FLOAT_EQ(ApproachSmooth(0, 10, 3, 1, 0), 3);
    EXPECT_FLOAT_EQ(ApproachSmooth(0, 10, 3, 1, 8), 10);
    EXPECT_FLOAT_EQ(ApproachSmooth(9, 10, 3, 1, 0), 10);
    EXPECT_FLOAT_EQ(ApproachSmooth(0, 10, 3, 0, 0), 10);   // blend 0 jumps to the target
    EXPECT_FLOAT_EQ(ApproachSmooth(0, 10, 2, 0.5f, 0), 6); // 2 * 0.5 + 10 * 0.5
    EXPECT_FLOAT_EQ(ApproachSmooth(10, 0, 3, 1, 0), 7);
}

// AtoiPlain is atoi, whether the number is read in line or by the library.
TEST(Util, AtoiPlainIsAtoi) {
    for (const char *text : {"0",
                             "-0",
                             "42",
                             "-17",
                             "200, 1]",
                             "5]",
                             "12abc",
                             "2147483647",
                             "2147483648",
                             "-2147483649",
                             "4294967297",
                             "123456789012345678",
                             "1234567890123456789",
                             "9999999999999999999",
                             "99999999999999999999",
                             " 7",
                             "+7",
                             "-",
                             "x",
                             "",
                             "-x",
                             "0x1f",
                             "007"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(AtoiPlain(text), atoi(text));
    }
}

TEST(Util, ScaledVectors) {
    ScaledVec v = ScaledVec_Set2(2, 4);
    EXPECT_EQ(v.scale, 0.0);
    EXPECT_EQ(v.dimension, 2);
    v.scale = 1;
    ScaledVec r = ScaledVec_Rescale(v, 2);
    EXPECT_DOUBLE_EQ(r.x, 1);
    EXPECT_DOUBLE_EQ(r.y, 2);
    EXPECT_DOUBLE_EQ(r.z, 0);
    EXPECT_DOUBLE_EQ(r.scale, 2);
    EXPECT_EQ(r.dimension, 2);

    ScaledVec m = ScaledVec_Make2D(3, -1);
    EXPECT_DOUBLE_EQ(m.scale, 1.0);
    EXPECT_EQ(m.dimension, 2);

    ScaledVec a = ScaledVec_Make2D(10, 10);
    ScaledVec d{1, 2, 3, 2.0, 3};
    ScaledVec s = ScaledVec_AddScaled(a, d);
    EXPECT_DOUBLE_EQ(s.x, 12);
    EXPECT_DOUBLE_EQ(s.y, 14);
    EXPECT_DOUBLE_EQ(s.z, 6);
    EXPECT_DOUBLE_EQ(s.scale, 1.0);
    EXPECT_EQ(s.dimension, 3);

    // Without a scale nothing is divided by zero.
    ScaledVec u = ScaledVec_AddScaled(ScaledVec_Set2(1, 1), ScaledVec_Make2D(2, 2));
    EXPECT_DOUBLE_EQ(u.x, 3);
    ScaledVec w = ScaledVec_Rescale(ScaledVec_Set2(5, 5), 2);
    EXPECT_DOUBLE_EQ(w.x, 5);
    EXPECT_DOUBLE_EQ(w.scale, 2);
}

TEST(Util, GrowArrayDoublesAndKeepsElements) {
    GrowArray *a = GrowArray_Create(0, sizeof(int));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->capacity, 8);
    EXPECT_EQ(a->count, 0);
    for (int i = 0; i < 9; ++i) {
        int v = i * 11;
        EXPECT_EQ(GrowArray_Push(a, &v), &v);
    }
    EXPECT_EQ(a->capacity, 16);
    EXPECT_EQ(a->count, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(((int *)a->items)[i], i * 11);
    EXPECT_EQ(((int *)a->items)[9], 0); // new room is zero-filled
    free(a->items);
    free(a);
}

TEST(Util, MemCallocZeroFillsAndFlagsFailure) {
    unsigned char *p = (unsigned char *)Mem_Calloc(16, 4);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(p[i], 0);
    free(p);
    int saved = g_OutOfMemory;
    g_OutOfMemory = 0;
    EXPECT_EQ(Mem_Calloc(-1, 4), nullptr);
    EXPECT_EQ(g_OutOfMemory, 1);
    g_OutOfMemory = saved;
}
