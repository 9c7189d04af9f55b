// Numbers of state files: the decimal scanner against the C library converters it stands in
// for, and literals read through the short route of Expr_Compile and Expr_Parse against the
// items, ends and messages of the parser (pinned in the table, and the two entries alike).
#include <gtest/gtest.h>

#include <cerrno>
#include <cinttypes>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "engine/statelang/numscan.h"
#include "tests/statelang/statelang_fixture.h"

namespace {

uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Where arithmetic runs in a wider precision than double the scanner leaves every text to strtod.
constexpr bool kScansHere = FLT_EVAL_METHOD == 0;

// Whether the scanner took the text (fast) and, if so, read it as strtod does.
void ExpectAsStrtod(const std::string &text, int wantFast) {
    SCOPED_TRACE("\"" + text + "\"");
    double d = -1;
    const char *end = nullptr;
    const int fast = Num_ScanDouble(text.c_str(), &d, &end);
    if (wantFast >= 0 && kScansHere) {
        EXPECT_EQ(fast, wantFast);
    }
    if (!fast) return;
    char *libEnd = nullptr;
    const double lib = std::strtod(text.c_str(), &libEnd);
    EXPECT_EQ(Bits(d), Bits(lib)) << d << " against " << lib;
    EXPECT_EQ(end - text.c_str(), libEnd - text.c_str());
}

TEST(DecimalScan, ReadsTheTextsStrtodReadsAndLeavesTheRest) {
    const struct {
        const char *text;
        int fast; // 1 read here, 0 left to strtod
    } cases[] = {
        {"0", 1},
        {"2.5", 1},
        {"-2.55", 1},
        {"+0.15", 1},
        {"-0.0", 1},
        {".5", 1},
        {"-.5e2", 1},
        {"5.", 1},
        {"5.e3", 1},
        {"1e22", 1},
        {"1e-22", 1},
        {"3.4028235e38", 0}, // beyond the exact powers of ten
        {"1e23", 0},
        {"0.1", 1},
        {"0.3", 1},
        {"123456789.123456789", 0}, // 18 digits: above 2^53
        {"1234567.1234567", 1},
        {"9007199254740993", 0}, // above 2^53
        {"9007199254740992", 1},
        {"12345678901234567890", 0},
        {"0.000000000000000000000000000000", 1}, // zero whatever its digits
        {"0e999999", 1},
        {"000000000000000000000000001.5", 1}, // leading zeros are not digits of the value
        {"1.5e", 1},                          // an exponent needs a digit: "1.5" is read
        {"1.5e+", 1},
        {"1.5E-3x", 1},
        {"2.5.5", 1},
        {"7,5", 1},
        {"1.5 ", 1},
        {"0x10", 0}, // hexadecimal, strtod's
        {"-0X1p3", 0},
        {"inf", 0},
        {"nan", 0},
        {"-", 0},
        {".", 0},
        {"e5", 0},
        {" 1", 0}, // blanks are the caller's
        {"", 0},
    };
    for (const auto &c : cases)
        ExpectAsStrtod(c.text, c.fast);
}

// Random decimals of every length and exponent the state files may hold: each one the scanner
// takes has strtod's double to the bit and its end.
TEST(DecimalScan, RandomDecimalsConvertAsStrtodDoes) {
    std::mt19937 rng(7);
    int taken = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string t;
        const int sign = (int)(rng() % 3);
        if (sign == 1) t += '-';
        if (sign == 2) t += '+';
        const int intDigits = (int)(rng() % 12);
        const int fracDigits = (int)(rng() % 12);
        for (int k = 0; k < intDigits; ++k)
            t += (char)('0' + rng() % 10);
        if (fracDigits || rng() % 2) t += '.';
        for (int k = 0; k < fracDigits; ++k)
            t += (char)('0' + rng() % 10);
        if (rng() % 3 == 0) {
            t += rng() % 2 ? 'e' : 'E';
            const int es = (int)(rng() % 3);
            if (es == 1) t += '-';
            if (es == 2) t += '+';
            t += std::to_string(rng() % 30);
        }
        double d;
        const char *end;
        if (Num_ScanDouble(t.c_str(), &d, &end)) ++taken;
        ExpectAsStrtod(t, -1);
        if (HasFailure()) break;
    }
    // most of them are short enough for the scanner (the rest went to strtod, unchecked here)
    if (kScansHere) {
        EXPECT_GT(taken, 100000);
    }
}

TEST(DecimalScan, IntegersReadAsStrtollDoes) {
    const struct {
        const char *text;
        int fast;
    } cases[] = {
        {"0", 1},
        {"-17", 1},
        {"+5", 1},
        {"123456789012345678", 1},
        {"1234567890123456789", 0},
        {"99999999999999999999", 0},
        {"12abc", 1},
        {"-", 0},
        {"+", 0},
        {"0x10", 1}, // base 10: the 0 alone
        {" 5", 0},
        {"\v5", 0},
        {"", 0},
        {"2.5", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        long long v = -1;
        const char *end = nullptr;
        const int fast = Num_ScanLong(c.text, &v, &end);
        EXPECT_EQ(fast, c.fast);
        if (!fast) continue;
        char *libEnd = nullptr;
        EXPECT_EQ(v, std::strtoll(c.text, &libEnd, 10));
        EXPECT_EQ(end, libEnd);
    }
}

class Literals : public SlTest {
  protected:
    void SetUp() override {
        SlTest::SetUp();
        chr = NewChar();
    }
    // The items as text: "i:5", "f:<exact hex float>", "op:23", "trig:<code>".
    static std::string Show(const ExprVal *vals, const uint8_t *types, int n) {
        std::string s;
        char buf[64];
        for (int k = 0; k < n; ++k) {
            if (types[k] == EXPR_INT)
                snprintf(buf, sizeof buf, "i:%d ", vals[k].i);
            else if (types[k] == EXPR_FLOAT)
                snprintf(buf, sizeof buf, "f:%a ", (double)vals[k].f);
            else if (types[k] == EXPR_OPER)
                snprintf(buf, sizeof buf, "op:%d ", vals[k].i);
            else
                snprintf(buf, sizeof buf, "trig:%d ", vals[k].trig->code);
            s += buf;
        }
        return s;
    }
    struct Result {
        bool ok = false;
        std::string items, error;
        long end = -1; // offset of *end, -1 without one
    };
    // Through the compiler (its short route for plain literals, else the parser).
    Result Compiled(const char *text, int kind, bool withEnd) {
        LibError_Clear();
        Result r;
        Expr e{};
        const char *end = nullptr;
        r.ok = Expr_Compile(text, &e, chr, withEnd ? &end : nullptr, kind) != 0;
        r.error = LibError();
        if (!r.ok) return r;
        r.items = e.count == -1 ? Show(&e.values.one, &e.types.one, 1)
                                : Show(e.values.items, e.types.items, e.count);
        if (end) r.end = end - text;
        Expr_Free(&e);
        return r;
    }
    // Through Expr_Parse (the entry of the argument and branch readers).
    Result Parsed(const char *text, int kind, bool withEnd) {
        LibError_Clear();
        Result r;
        ExprVal vals[EXPR_MAX_ITEMS];
        uint8_t types[EXPR_MAX_ITEMS];
        const char *end = nullptr;
        const int n = Expr_Parse(text, vals, types, chr, EXPR_MAX_ITEMS, withEnd ? &end : nullptr, kind);
        r.ok = n > 0;
        r.error = LibError();
        if (!r.ok) return r;
        r.items = Show(vals, types, n);
        if (end) r.end = end - text;
        for (int k = 0; k < n; ++k)
            if (types[k] == EXPR_TRIG) TrigItem_Free(vals[k].trig);
        return r;
    }
    CharData *chr = nullptr;
};

// Each text compiled as the parser reads it: the same items (floats to the bit), the same end
// and, when it is refused, the same message.
TEST_F(Literals, CompileAsTheParserReads) {
    const int A = EXPR_KIND_ANY, I = EXPR_KIND_INT, F = EXPR_KIND_FLOAT;
    const struct {
        const char *text;
        int kind;
        bool withEnd;
        bool ok;
        const char *items; // null: not pinned here (the parser's answer is the one wanted)
        long end;          // -1: no end asked
    } cases[] = {
        {"12", A, false, true, "i:12 ", -1},
        {"  -3 ", I, false, true, "i:-3 ", -1},
        {"7", F, false, true, "f:0x1.cp+2 ", -1},
        {"2147483648", I, false, true, "i:2147483647 ", -1},
        {"-99999999999", I, false, true, "i:-2147483648 ", -1},
        {"2.5", A, false, true, "f:0x1.4p+1 ", -1},
        {"-2.55", F, false, true, "f:-0x1.466666p+1 ", -1},
        {"0.1", F, false, true, "f:0x1.99999ap-4 ", -1},
        {"-.5", A, false, true, "f:-0x1p-1 ", -1},
        {".25", A, false, true, "f:0x1p-2 ", -1},
        {"5.", A, false, true, "f:0x1.4p+2 ", -1},
        {"1.5e3", A, false, true, "f:0x1.77p+10 ", -1},
        {"1.5E-2", A, false, true, "f:0x1.eb851ep-7 ", -1},
        {"3.4028235e38", F, false, true, "f:0x1.fffffep+127 ", -1},
        {"1.00000000000000000000001", F, false, true, "f:0x1p+0 ", -1},
        {"-0.0", F, false, true, "f:-0x0p+0 ", -1},
        {"2.5", I, false, false, nullptr, -1}, // a float where an int is wanted
        {"2.5, 3", I, true, false, nullptr, -1},
        {"1.5e", A, false, false, nullptr, -1}, // "e" after the number
        {"2.5.5", A, false, false, nullptr, -1},
        {"2.5 3", A, false, false, nullptr, -1},
        {"0x10", A, false, false, nullptr, -1}, // hexadecimal is not read
        {"1e3", A, false, false, nullptr, -1},  // an int and then "e3"
        {"2.5 ;", A, false, false, nullptr, -1},
        {"2.5)", A, false, false, nullptr, -1},
        {"", A, false, false, nullptr, -1},
        {"   ", A, false, false, nullptr, -1},
        {"-", A, false, false, nullptr, -1},
        {".", A, false, false, nullptr, -1},
        {"2.5, 1", A, false, false, nullptr, -1}, // a comma counts only when the end is asked for
        {"1, 0", I, true, true, "i:1 ", 1},
        {"-2.5 , -4", F, true, true, "f:-0x1.4p+1 ", 5},
        {"0.5,0.2", F, true, true, "f:0x1p-1 ", 3},
        {"4, -8.1", F, true, true, "f:0x1p+2 ", 1},
        {"16)", A, true, true, "i:16 ", 2},
        {"2.5 ]", F, true, true, "f:0x1.4p+1 ", 4},
        {" -3 )", I, true, true, "i:-3 ", 4},
        {"1.5)", I, true, false, nullptr, -1},
        {"7)", A, false, false, nullptr, -1}, // a closer ends a value only when the end is asked for
        {"7 ]", A, false, false, nullptr, -1},
        {"7(", A, true, false, nullptr, -1},
        {"1.5 + 2", F, false, true, "f:0x1.8p+0 i:2 op:23 ", -1},
        {"-2.5*var(3)", A, false, true, nullptr, -1},
        {"const(velocity.walk.fwd.x) * 2.5", A, false, true, nullptr, -1},
        {"Time = 0 && var(16) > 0", A, false, true, nullptr, -1},
        {"root, Vel X = 2.5", A, false, true, nullptr, -1},
        {"helper(1200), Pos Y < -12.75, 3", A, true, true, nullptr, -1},
        {"AnimElem = 2, >= 1", A, false, true, nullptr, -1},
        {"ProjHit1200 = 1, < 5", A, false, true, nullptr, -1},
        {"Time = [1, 3]", A, false, true, nullptr, -1},
        {"2.5 = (1.5, 3.5]", A, false, true, nullptr, -1},
        {"Vel Q", A, false, false, nullptr, -1},
        {"var(16) + ifelse(1, 2.5, -3) * log(2, 8)", A, false, true, nullptr, -1},
        {"cond(var(1), 2.5, 3)", A, false, true, nullptr, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const Result got = Compiled(c.text, c.kind, c.withEnd);
        const Result want = Parsed(c.text, c.kind, c.withEnd);
        EXPECT_EQ(got.ok, c.ok);
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.items, want.items);
        EXPECT_EQ(got.end, want.end);
        EXPECT_EQ(got.error, want.error);
        if (!c.ok && c.text[strspn(c.text, " ")]) { // blank text is refused without a word
            EXPECT_NE(got.error, "");
        }
        if (c.items) {
            EXPECT_EQ(got.items, c.items);
            EXPECT_EQ(got.end, c.end);
        }
    }
}

// The parser with no room for an item refuses a literal as any other text.
TEST_F(Literals, NoRoomForAnItem) {
    ExprVal vals[1];
    uint8_t types[1];
    for (const char *text : {"5", "2.5", "(5)"}) {
        SCOPED_TRACE(text);
        LibError_Clear();
        EXPECT_EQ(Expr_Parse(text, vals, types, chr, 0, nullptr, EXPR_KIND_ANY), 0);
        EXPECT_EQ(LibError(), "Overabundance.");
    }
}

// A trigger's comparison reads its numbers as strtod and strtoll read them.
TEST_F(Literals, ComparisonNumbers) {
    const struct {
        const char *text;
        int isFloat;
        int result;
        int32_t operand, operand2;
        float f, f2;
    } cases[] = {
        {"= 2.5", 1, 1, 0, 0, 2.5f, 0},
        {"= -0.15", 1, 1, 0, 0, -0.15f, 0},
        {">= 1e2", 1, 1, 0, 0, 100.0f, 0},
        {"= [0.5, 1e-3]", 1, 1, 0, 0, 0.5f, 0.001f},
        {"< 0x10", 1, 1, 0, 0, 16.0f, 0}, // strtod reads hexadecimal
        {"= inf", 1, 1, 0, 0, INFINITY, 0},
        {"= 12", 0, 1, 12, 0, 0, 0},
        {"= +12", 0, 1, 12, 0, 0, 0},
        {"!= -7", 0, 1, -7, 0, 0, 0},
        {"= 99999999999999999999", 0, 1, INT32_MAX, 0, 0, 0},
        {"= -3000000000", 0, 1, INT32_MIN, 0, 0, 0},
        {"= (1, 5]", 0, 1, 1, 5, 0, 0},
        {"= 0x10", 0, 1, 0, 0, 0, 0}, // base 10: the 0, then "x10" is left
        {"= -", 0, -1, 0, 0, 0, 0},
        {"= x", 1, -1, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TriggerItem t{};
        t.isFloat = c.isFloat;
        const char *end = nullptr;
        ASSERT_EQ(Trig_ParseCompare(c.text, &t, &end), c.result);
        if (c.result != 1) continue;
        EXPECT_EQ(t.operand, c.operand);
        EXPECT_EQ(t.operand2, c.operand2);
        EXPECT_EQ(Bits(t.fOperand), Bits(c.f));
        EXPECT_EQ(Bits(t.fOperand2), Bits(c.f2));
    }
}

} // namespace
