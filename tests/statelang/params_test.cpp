// Controller parameter readers: lists, velocity pairs, sound references,
// attributes, hit flags, position types, special flags, TXTPARSE keys.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/support/txtparse.h"
#include "engine/statelang/params.h"
#include "tests/statelang/statelang_fixture.h"

namespace {

// Checks the readers that turn controller parameter text into expressions, flags and codes. A
// fresh character and player are built for each test: the character is the context for compiling,
// the player the one for evaluating. Most tests walk a table of rows, preset the outputs to marker
// values, call one reader and compare the return value and outputs. Show turns an expression into
// text, so one string pins both its type and its value, and an untouched output still shows its
// marker.
class Params : public SlTest {
  protected:
    void SetUp() override {
        // gtest calls only this override, so the base setup has to be called by hand before the
        // character and player are made.
        SlTest::SetUp();
        chr = NewChar();
        p = NewPlayer(chr, 1, 1, 1);
    }
    // Value of an Expr as text: "i:3", "f:2.5", "empty", "novalue".
    std::string Show(const Expr &e) {
        // Only zero means empty. A default stored by Param_ReadInt has count -1 and still
        // evaluates, so a test for count <= 0 would hide it.
        if (e.count == 0) return "empty";
        int32_t i = 0;
        float f = 0;
        int r = Expr_Eval(p, &e, &i, &f);
        // The marker is an ordinary float result, so it must be caught before the number is
        // printed.
        if (r == 2 && f == PARAM_NOVALUE_FLOAT) return "novalue";
        char buf[64];
        // Expr_Eval reports an integer with 1 and a float with 2, each in its own output. Other
        // codes are printed as they are, so a failed comparison shows them.
        if (r == 1)
            snprintf(buf, sizeof buf, "i:%d", i);
        else if (r == 2)
            snprintf(buf, sizeof buf, "f:%g", (double)f);
        else
            snprintf(buf, sizeof buf, "r:%d", r);
        return buf;
    }
    CharData *chr = nullptr;
    PlayerRec *p = nullptr;
};

// The format has one letter per value and, after a colon, the character that may close the list.
// "1, 2]" read as "ff" gives 1 value, because the bracket spoils the second; read as "ff:]" it
// gives 2. Commas inside a call do not split: "ifelse(1, 2, 3), 4" is two values.
TEST_F(Params, ListReader) {
    struct Row {
        const char *text;
        const char *fmt;
        int count;
        // Offset from the start of the text. A reader that has filled its format stops on the next
        // comma (offset 4 in "1, 2, 3"), and one that fails stays at the start of the bad value
        // (offset 3 in "1, 2]").
        int endOffset; // -1: not checked
        const char *a;
        const char *b;
    } rows[] = {
        {"1, 2", "ii", 2, 4, "i:1", "i:2"},
        {"1", "ii", 1, 1, "i:1", "i:99"},
        {"1, 2, 3", "ii", 2, 4, "i:1", "i:2"},
        {"1)", "ii", 0, 0, "i:99", "i:99"},
        {"5)", "n:)", 1, 1, "i:5", "i:99"},
        {"1, 2]", "ff", 1, 3, "f:1", "i:99"},
        {"1, 2]", "ff:]", 2, 4, "f:1", "f:2"},
        {"1.5, var(0) + 2", "ni", 2, 15, "f:1.5", "i:2"},
        {"2.5", "i", 0, 0, "i:99", "i:99"},
        {"1, 2", "ix", 0, -1, "i:99", "i:99"},
        {" 3 ,4 ", "ii", 2, 6, "i:3", "i:4"},
        {"(1, 2), 3", "ii", 0, 0, "i:99", "i:99"},
        {"ifelse(1, 2, 3), 4", "ii", 2, 18, "i:2", "i:4"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + r.fmt);
        Expr a{}, b{};
        // 99 appears in no row's text, so "i:99" in the table means the target was not written.
        Expr_SetInt(&a, 99);
        Expr_SetInt(&b, 99);
        Expr *targets[2] = {&a, &b};
        const char *end = nullptr;
        EXPECT_EQ(Param_ReadList(r.text, r.fmt, chr, &end, targets), r.count);
        if (r.endOffset >= 0) {
            EXPECT_EQ(end - r.text, r.endOffset);
        }
        EXPECT_EQ(Show(a), r.a);
        EXPECT_EQ(Show(b), r.b);
        Expr_Free(&a);
        Expr_Free(&b);
    }
    EXPECT_EQ(Param_ReadList(nullptr, "ii", chr, nullptr, nullptr), 0);
    // absent targets: compiled and checked, kept nowhere
    Expr *none[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(Param_ReadList("1, 2, 3", "iii", chr, nullptr, none), 3);
    EXPECT_EQ(Param_ReadList("1, timex", "ii", chr, nullptr, none), 1);
}

// The letter n in either case stands for no value. Both targets start at 7, so "3" leaves y at 7,
// while "1, 2, 3" fails although x has already become 1.
TEST_F(Params, VelocityPairs) {
    struct Row {
        const char *text;
        int ok;
        const char *x;
        const char *y;
    } rows[] = {
        {"N, 3", 1, "novalue", "f:3"},   {"2, n", 1, "f:2", "novalue"}, {"2 n", 0, "f:7", "f:7"},
        {"1.5, -2", 1, "f:1.5", "f:-2"}, {"3", 1, "f:3", "f:7"},        {"n", 1, "novalue", "f:7"},
        {"1, 2, 3", 0, "f:1", "f:7"},    {"x, 1", 0, "f:7", "f:7"},     {"var(1), 2 ", 1, "i:0", "f:2"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        Expr x{}, y{};
        Expr_SetFloat(&x, 7);
        Expr_SetFloat(&y, 7);
        EXPECT_EQ(Param_ReadVelPair(&x, r.text, &y, chr), r.ok);
        EXPECT_EQ(Show(x), r.x);
        // The y column of failing rows is not compared; only x is pinned after a failure.
        if (r.ok) {
            EXPECT_EQ(Show(y), r.y);
        }
        Expr_Free(&x);
        Expr_Free(&y);
    }
    Expr x{}, y{};
    // Null text counts as success and leaves x empty.
    EXPECT_EQ(Param_ReadVelPair(&x, nullptr, &y, chr), 1);
    EXPECT_EQ(x.count, 0);
}

// A leading F sets the mark to 1 and S sets it to 0; without a letter the mark keeps its preset
// -7. With S or F the spaces before the number are optional.
TEST_F(Params, SoundReferences) {
    struct Row {
        const char *text;
        bool pair;
        int ok;
        int mark;
        const char *group;
        const char *number;
    } rows[] = {
        {"F5, 0", true, 1, 1, "i:5", "i:0"},    {"S5", true, 1, 0, "i:5", "i:-1"},
        {"5, 0 x", true, 0, -7, "i:5", "i:-1"}, {"5, 2", true, 1, -7, "i:5", "i:2"},
        {"f 3, 4", true, 1, 1, "i:3", "i:4"},   {"F7", false, 1, 1, "i:7", "i:-1"},
        {"7 8", false, 0, -7, "i:-1", "i:-1"},  {"s12", false, 1, 0, "i:12", "i:-1"},
        {"F", true, 0, 1, "i:-1", "i:-1"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        Expr g{}, n{};
        Expr_SetInt(&g, -1);
        Expr_SetInt(&n, -1);
        int mark = -7;
        int ok = r.pair ? Param_ReadSoundPair(r.text, &mark, &g, &n, chr)
                        : Param_ReadSoundValue(r.text, &mark, &g, chr);
        EXPECT_EQ(ok, r.ok);
        // The mark is compared even for failing rows: "F" alone is refused, yet its mark is
        // already 1.
        EXPECT_EQ(mark, r.mark);
        if (r.ok) {
            EXPECT_EQ(Show(g), r.group);
            EXPECT_EQ(Show(n), r.number);
        }
        Expr_Free(&g);
        Expr_Free(&n);
    }
    int mark = 3;
    Expr g{};
    EXPECT_EQ(Param_ReadSoundValue(nullptr, &mark, &g, chr), 1);
    EXPECT_EQ(mark, 3);
}

// S, C and A are bits 1, 2 and 4. The pairs follow from 8 upwards: NA, SA, HA, then the same for T
// from 64 and for P from 512. A single letter or an A in first place selects a whole row or
// column: "S, N" is 1 + 8 + 64 + 512 = 585, and "S, AT" is 1 + 64 + 128 + 256 = 449.
TEST_F(Params, HitAttributes) {
    struct Row {
        const char *text;
        int bits;
        // Parsing stops after the last good item, so "S, NAX" uses 1 character and "S,NA," leaves
        // its last comma. A bad first word such as "SX" gives -1, but text with no letters gives
        // 0.
        int used; // characters used, -1 not checked
    } rows[] = {
        {"SCA", 7, 3},
        {"S, NA", 9, 5},
        {"SC, NA, SA, HA", 59, 14},
        {"A, AA", 60, 5},
        {"S, A", 4089, 4},
        {"S, NAX", 1, 1},
        {"SX", -1, -1},
        {"", 0, 0},
        {"s, na", 9, 5},
        {"S, AT", 449, 5},
        {"C, HP", 2050, 5},
        {"S, N", 585, 4},
        {"S, H", 2337, 4},
        {"A, AP", 3588, 5},
        {"S, NT, ST, HT", 449, 13},
        {"S, NP, SP, HP", 3585, 13},
        {"SCA, AA, AT, AP", 4095, 15},
        {"S, NA && 1", 9, 5},
        {"S, NA, XA", 9, 5},
        {"S,NA,", 9, 4},
        {"C, NQ", 2, 1},
        {"1", 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        const char *end = nullptr;
        EXPECT_EQ(Hit_ParseAttr(r.text, &end), r.bits);
        if (r.used >= 0) {
            EXPECT_EQ(end - r.text, r.used);
        }
    }
    EXPECT_EQ(Hit_ParseAttr(nullptr, nullptr), -1);
}

TEST_F(Params, HitFlagsPositionTypesSpecialFlags) {
    // Bit 2 is set unless a minus removes it: "MAF" is 62 and "MAF-" is 60. H adds 4, L adds 8 and
    // M adds both; a plus adds 256, so "+H" is 256 + 4 + 2 = 262.
    struct Flag {
        const char *text;
        int bits;
    } flags[] = {{"MAF", 62}, {"MAF-", 60}, {"+H", 262},      {"", 2},    {"h", 6}, {"L", 10},
                 {"D", 66},   {"P", 130},   {"HLAFDP+", 510}, {"xyz", 2}, {"-", 0}};
    for (const Flag &f : flags)
        EXPECT_EQ(Hit_ParseFlags(f.text), f.bits) << f.text;

    // -1 is the answer for words starting with n, -2 for text that names no position. A bare "p"
    // reads as P1.
    struct Pos {
        const char *text;
        int code;
    } pos[] = {{"p2", 5},    {"P1", 0}, {"p", 0},     {"front", 1}, {"Back", 2}, {"left", 3},
               {"RIGHT", 4}, {"n", -1}, {"none", -1}, {"x", -2},    {"", -2},    {"  p2", 5}};
    for (const Pos &q : pos)
        EXPECT_EQ(PosType_Parse(q.text), q.code) << q.text;
    EXPECT_EQ(PosType_Parse(nullptr), -2);

    struct Special {
        const char *text;
        int ok, group, number;
    } sp[] = {{"NoBG", 1, 0, 9},   {"Invisible", 1, 1, 8},   {"noglobalshadow", 0, 0, 0},
              {"intro", 1, 0, 0},  {"nofg", 1, 0, 10},       {"nostandguard", 1, 1, 0},
              {"nowalk", 1, 1, 6}, {"TimerFreeze", 1, 0, 7}, {"unguardable", 1, 1, 7},
              {"", 0, 0, 0}};
    for (const Special &s : sp) {
        // -5 is no valid group or number, so an output that was not written fails the comparison.
        int g = -5, n = -5;
        EXPECT_EQ(SpecialFlag_Parse(s.text, &g, &n), s.ok) << s.text;
        if (s.ok) {
            EXPECT_EQ(g, s.group) << s.text;
            EXPECT_EQ(n, s.number) << s.text;
        }
    }
    std::string longName(80, 'a');
    int g, n;
    EXPECT_EQ(SpecialFlag_Parse(longName.c_str(), &g, &n), 0);

    // The types 0 and 150 pass whatever version they are given here; the two named types each need
    // their own lowest version.
    struct Gate {
        int type;
        uint32_t version;
        int ok;
    } gates[] = {{SCT_VICTORYQUOTE, TK_VERSION_1_0, 1},
                 {SCT_VICTORYQUOTE, 0x00070000, 0},
                 {SCT_ZOOM, TK_VERSION_1_0, 0},
                 {SCT_ZOOM, TK_VERSION_1_1, 1},
                 {0, 0, 1},
                 {150, 0x00070000, 1}};
    for (const Gate &q : gates)
        EXPECT_EQ(SCtrl_TypeAllowed(q.type, q.version), q.ok) << q.type;
}

// The return value counts arguments, while items counts the slots filled in vals and types.
// "var(1) + 1" is one argument but takes 4 slots.
TEST_F(Params, ArgumentAndCondReaders) {
    ExprVal vals[16];
    uint8_t types[16];
    int items = 0;
    const char *end = nullptr;
    const char *text = "2, 8) + 1";
    EXPECT_EQ(Param_ReadArgItems(text, "nn:)", chr, &end, vals, types, 16, &items), 2);
    EXPECT_EQ(items, 2);
    // The closing bracket is left for the caller, and the text after it is not read.
    EXPECT_EQ(*end, ')');
    text = "var(1) + 1)";
    EXPECT_EQ(Param_ReadArgItems(text, "n:)", chr, &end, vals, types, 16, &items), 1);
    EXPECT_EQ(items, 4);
    for (int i = 0; i < items; i++)
        if (types[i] == EXPR_TRIG) TrigItem_Free(vals[i].trig);
    // no room for the items
    EXPECT_EQ(Param_ReadArgItems("1 + 2)", "n:)", chr, &end, vals, types, 2, &items), 0);

    Expr *br = nullptr;
    // On success the caller owns the array and its three expressions, so each expression is freed
    // before the block that holds them.
    EXPECT_EQ(Param_ReadCondArgs("1, 5, 6)", chr, &end, &br), 3);
    ASSERT_NE(br, nullptr);
    EXPECT_EQ(Show(br[2]), "i:6");
    for (int i = 0; i < 3; i++)
        Expr_Free(&br[i]);
    free(br);
    // Two arguments are refused, and br is set to null rather than left pointing at the block
    // freed above.
    EXPECT_EQ(Param_ReadCondArgs("1, 5)", chr, &end, &br), 0);
    EXPECT_EQ(br, nullptr);
}

TEST_F(Params, KeysOfATextGroupFile) {
    // Binary mode keeps the "\r\n" endings exactly as written on every platform.
    FILE *f = fopen("params.cns", "wb");
    ASSERT_NE(f, nullptr);
    fputs("[Statedef 200]\r\ntype = S\r\nvalue = 3 + 4\r\nfvalue = 1\r\nbad = 1 +\r\n"
          "badf = timex\r\npair = 3, 4\r\nsingle = 7\r\n",
          f);
    fclose(f);
    TxtParse *tp = TP_Open("params.cns");
    ASSERT_NE(tp, nullptr);
    ASSERT_GE(TP_SelectGroup(tp, 0), 0);
    Expr e{};
    EXPECT_EQ(Param_ReadInt("value"_key, tp, &e, chr, 0), 1);
    EXPECT_EQ(Show(e), "i:7");
    // An absent key is no error: it returns 1 and stores the default, marked by count -1. A key
    // that is present but does not compile returns 0 instead.
    EXPECT_EQ(Param_ReadInt("absent"_key, tp, &e, chr, -1), 1);
    EXPECT_EQ(Show(e), "i:-1");
    EXPECT_EQ(e.count, -1);
    EXPECT_EQ(Param_ReadFloat("fvalue"_key, tp, &e, chr, 0.0f), 1);
    EXPECT_EQ(Show(e), "f:1");
    EXPECT_EQ(Param_ReadFloat("absent"_key, tp, &e, chr, PARAM_NOVALUE_FLOAT), 1);
    EXPECT_EQ(Show(e), "novalue");
    EXPECT_EQ(Param_ReadInt("bad"_key, tp, &e, chr, 5), 0);
    EXPECT_EQ(Param_ReadFloat("badf"_key, tp, &e, chr, 5), 0);
    Expr_Free(&e);
    int a = 0, b = 0;
    EXPECT_EQ(Param_ReadIntPair(&a, &b, tp, "pair"), 2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    // The 9 shows that a single value leaves the second output alone. An absent key, by contrast,
    // sets the first one to -1.
    b = 9;
    EXPECT_EQ(Param_ReadIntPair(&a, &b, tp, "single"), 1);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(Param_ReadIntPair(&a, &b, tp, "absent"), 0);
    EXPECT_EQ(a, -1);
    TP_Free(tp);
}

} // namespace
