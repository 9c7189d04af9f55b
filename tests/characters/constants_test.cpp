// Character constants: all 88 values of a constants file that gives only what is required,
// for localcoord 320 and 640; the pairs, the jump defaults, the clamps and the messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/characters/constants.h"
#include "engine/statelang/expr.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "tests/characters/kitchar_fixture.h"

namespace {

// Parses the text from memory. The stream is gone when this returns, and the caller frees the
// parsed text.
TxtParse *Parse(const std::string &text) {
    Stream *s = Stream_OpenMemory(text.data(), (long)text.size());
    TxtParse *tp = TP_Load(s, TP_MODE_PLAIN);
    Stream_Close(s);
    return tp;
}

// The smallest text the reader is expected to accept. [Velocity] has no keys but must be present,
// because a missing group is refused even where its values have defaults.
const char *kRequired = "[Data]\nlife = 900\nattack = 110\ndefence = 95\nfall.defence_up = 50\n"
                        "liedown.time = 55\nairjuggle = 14\n"
                        "[Size]\nground.back = 15\nground.front = 16\nair.back = 12\nair.front = 11\n"
                        "[Velocity]\n"
                        "[Movement]\nyaccel = 0.44\nstand.friction = 0.85\ncrouch.friction = 0.82\n";

// Reads the text into a fresh character of the given localcoord width. 1 or 0.
int Read(const std::string &text, double localW, CharData *chr) {
    *chr = CharData{};
    // Must be set after the reset and before the read, because the defaults for distances and
    // speeds scale with this width. The reset drops any quote pointers still in the character, so
    // a caller that reads into it again frees them first.
    chr->localcoordW = localW;
    TxtParse *tp = Parse(text);
    int ok = Const_ReadAll(tp, chr);
    TP_Free(tp);
    return ok;
}

// Slots without a quote are null, which free accepts. The pointers are not cleared, so call this
// once for each read.
void FreeQuotes(CharData *chr) {
    for (char *q : chr->quotes)
        free(q);
}

// Values given in the text are taken as they stand at both widths: ground.back is 15 in row 13
// either way. A default distance such as row 6 goes from 160 to 320, while ratios and times, such
// as 0.5 in row 67, stay the same.
TEST(Constants, AllEightyEightForLocalcoord320And640) {
    // {value at 320, value at 640}; the defaults given per 320 double at 640.
    struct Row {
        // Used both as the position in consts.v and as the number passed to Const_Name and
        // Const_IsFloat, so the rows depend on the order of the constants.
        int index;
        double at320, at640;
    } rows[] = {
        {0, 900, 900},     {1, 3000, 3000},  {2, 110, 110},    {3, 4, 8},      {4, 4, 8},
        {5, 14, 14},       {6, 160, 320},    {7, 90, 180},     {8, 95, 95},    {9, 100.0 / 150, 100.0 / 150},
        {10, 55, 55},      {11, 1, 1},       {12, 1, 1},       {13, 15, 15},   {14, 16, 16},
        {15, 12, 12},      {16, 11, 11},     {17, 60, 120},    {18, 0, 0},     {19, -5, -10},
        {20, -90, -180},   {21, -5, -10},    {22, -60, -120},  {23, 0, 0},     {24, 0, 0},
        {25, 0, 0},        {26, 0, 0},       {27, 0, 0},       {28, 0, 0},     {29, 0, 0},
        {30, 0, 0},        {31, 0, 0},       {32, 0, 0},       {33, 0, 0},     {34, 0, 0},
        {35, 0, 0},        {36, 0, 0},       {37, 0, 0},       {38, 0, 0},     {39, 0, 0},
        {40, 0, 0},        {41, 0, 0},       {42, 0, 0},       {43, 0, 0},     {44, 0, 0},
        {45, 0, 0},        {46, 0, 0},       {47, 0, 0},       {48, 0, 0},     {49, 0, 0},
        {50, 0, 0},        {51, 0, 0},       {52, 0, 0},       {53, 0, 0},     {54, 0, 0},
        {55, 0.44, 0.44},  {56, 0.85, 0.85}, {57, 0.82, 0.82}, {58, 0, 0},     {59, 0, 0},
        {60, 1, 1},        {61, 0, 0},       {62, 0, 0},       {63, 60, 60},   {64, 40, 40},
        {65, -0.15, -0.3}, {66, -3.5, -7},   {67, 0.5, 0.5},   {68, 0.2, 0.2}, {69, 0, 0},
        {70, -4.5, -9},    {71, -1, -2},     {72, 0, 0},       {73, -2, -4},   {74, 1.5, 3},
        {75, 2, 4},        {76, 0, 0},       {77, 10, 20},     {78, -20, -40}, {79, 10, 20},
        {80, -1, -2},      {81, 0.35, 0.7},  {82, 15, 30},     {83, 0, 0},     {84, 20, 40},
        {85, 0.4, 0.8},    {86, 12, 24},     {87, 0.05, 0.1},
    };
    // Fails when a constant is added without a row here, which would otherwise go unchecked.
    ASSERT_EQ(sizeof rows / sizeof rows[0], (size_t)CONST_COUNT);
    for (double w : {320.0, 640.0}) {
        CharData chr;
        ASSERT_EQ(Read(kRequired, w, &chr), 1);
        for (const Row &r : rows) {
            SCOPED_TRACE(std::string(Const_Name(r.index)) + " at " + std::to_string((int)w));
            const double want = w == 320 ? r.at320 : r.at640;
            // A slot is read as a float or an integer according to its index. Row 9 shows why it
            // matters: 100.0 / 150 would be 0 as an integer.
            if (Const_IsFloat(r.index))
                EXPECT_FLOAT_EQ(chr.consts.v[r.index].f, (float)want);
            else
                EXPECT_EQ(chr.consts.v[r.index].i, (int)want);
        }
        // The volume when the text has no volumescale.
        EXPECT_EQ(chr.soundVolume, 100.0);
        EXPECT_EQ(chr.quoteCount, 0);
        FreeQuotes(&chr);
    }
}

// Covers what happens when optional keys are given in full, in part or out of range. The width is
// 320, so the defaults that remain are the ones in the 320 column of the table above.
TEST(Constants, PairsJumpDefaultsAndClamps) {
    CharData chr;
    // Given values: pairs fill what they give, single floats take the first number.
    std::string t = "[Data]\nlife = 0\nattack = 100\ndefence = -4\nfall.defence_up = 0\nliedown.time = 60\n"
                    "airjuggle = 15\nIntPersistIndex = 100\nFloatPersistIndex = -3\nko.echo = 0\n"
                    "volumescale = 55.5\npower = 2000\n"
                    "[Size]\nground.back = 15\nground.front = 16\nair.back = 12\nair.front = 12\n"
                    "head.pos = 7\nxscale = 1.5\nattack.dist = 99\n"
                    "[Velocity]\njump.neu = 0,-8.4\njump.fwd = 2.5, 9\nrun.back = -4.5\nwalk.fwd = 2.4, 7\n"
                    "runjump.back = -3\n"
                    "[Movement]\nyaccel = 0.5\nstand.friction = 0.8\ncrouch.friction = 0.8\n"
                    "down.bounce.offset = 3\n";
    ASSERT_EQ(Read(t, 320, &chr), 1);
    ConstValue *v = chr.consts.v;
    // Life and defence never below 1; the persist indexes clamped; ko.echo as given.
    EXPECT_EQ(v[CONST_DATA_LIFE].i, 1);
    EXPECT_EQ(v[CONST_DATA_DEFENCE].i, 1);
    // The stored value is 100 / (100 + fall.defence_up), so 0 gives exactly 1.
    EXPECT_FLOAT_EQ(v[CONST_DATA_FALL_DEFENCE_MUL].f, 1.0f);
    // 100 comes down to 60 here, and the -3 of the float index below comes up to 0.
    EXPECT_EQ(v[CONST_DATA_INTPERSISTINDEX].i, 60);
    EXPECT_EQ(v[CONST_DATA_FLOATPERSISTINDEX].i, 0);
    EXPECT_EQ(v[CONST_DATA_KO_ECHO].i, 0);
    EXPECT_EQ(v[CONST_DATA_POWER].i, 2000);
    EXPECT_EQ(chr.soundVolume, 55.5);
    EXPECT_EQ(v[19].i, 7);   // head.pos x given
    EXPECT_EQ(v[20].i, -90); // its y keeps the default
    EXPECT_FLOAT_EQ(v[CONST_SIZE_XSCALE].f, 1.5f);
    EXPECT_EQ(v[CONST_SIZE_ATTACK_DIST].i, 99);
    EXPECT_FLOAT_EQ(v[24].f, 2.4f);  // walk.fwd: the first number
    EXPECT_FLOAT_EQ(v[30].f, -4.5f); // run.back x
    EXPECT_FLOAT_EQ(v[31].f, 0.0f);  // run.back y left at 0
    // jump.neu = 0,-8.4 and jump.fwd = 2.5, no runjump.fwd: runjump.fwd.x 2.5, runjump.y 0,
    // airjump.neu.x 0, airjump.y -8.4, airjump.fwd.x 2.5; runjump.back given, airjump.back not.
    EXPECT_FLOAT_EQ(v[37].f, 0.0f);
    // This is the -8.4 from jump.neu. The 9 given as the second number of jump.fwd does not
    // replace it.
    EXPECT_FLOAT_EQ(v[36].f, -8.4f);
    EXPECT_FLOAT_EQ(v[38].f, 2.5f);
    EXPECT_FLOAT_EQ(v[43].f, 2.5f);
    EXPECT_FLOAT_EQ(v[42].f, 0.0f);
    EXPECT_FLOAT_EQ(v[50].f, 0.0f);
    // The air jump takes its vertical speed from jump.neu, while the running jump above stays at
    // 0.
    EXPECT_FLOAT_EQ(v[49].f, -8.4f);
    EXPECT_FLOAT_EQ(v[51].f, 2.5f);
    EXPECT_FLOAT_EQ(v[44].f, -3.0f);
    // Stays 0: the -3 of runjump.back is not passed on, although the forward air jump does get its
    // 2.5 from an earlier jump.
    EXPECT_FLOAT_EQ(v[52].f, 0.0f);
    // One number fills the first half of the pair; the second keeps its default of 20, as in row
    // 84.
    EXPECT_FLOAT_EQ(v[83].f, 3.0f);
    EXPECT_FLOAT_EQ(v[84].f, 20.0f);
    // Needed before the next Read, which overwrites the whole character along with its quote
    // pointers.
    FreeQuotes(&chr);

    // fall.defence_up 50 stores 100 / 150.
    ASSERT_EQ(Read(kRequired, 320, &chr), 1);
    // The tolerance is there because 0.6667 is itself a rounded form of 100 / 150.
    EXPECT_NEAR(chr.consts.v[CONST_DATA_FALL_DEFENCE_MUL].f, 0.6667f, 1e-4);
    FreeQuotes(&chr);
}

// The number in the key is the slot, so victory7 lands in quotes[7] and the slots between stay
// empty. victory100 is ignored without failing the read.
TEST(Constants, Quotes) {
    CharData chr;
    ASSERT_EQ(Read(std::string(kRequired) +
                       "[Quotes]\nvictory7 = \"Seven\"\nvictory70 = \"x\"\nvictory100 = \"no\"\n",
                   320, &chr),
              1);
    // Counts the quotes stored, not the highest slot used.
    EXPECT_EQ(chr.quoteCount, 2);
    EXPECT_STREQ(chr.quotes[7], "Seven");
    EXPECT_STREQ(chr.quotes[70], "x");
    // Unused slots must be null, since FreeQuotes passes every slot to free.
    for (int i = 0; i < CHAR_QUOTE_COUNT; ++i)
        if (i != 7 && i != 70) {
            EXPECT_EQ(chr.quotes[i], nullptr) << i;
        }
    FreeQuotes(&chr);
}

// Cutting a key leaves its group in place and gives the "Can't load" message, while cutting a
// header gives "Can't access". The keys below a cut header then fall under the group before it, or
// under none for [Data].
TEST(Constants, MissingGroupsAndKeysNameTheirGroup) {
    auto without = [](const std::string &cut) {
        std::string t = kRequired;
        // The cut must match the required text exactly, line break included. If it is not found,
        // erase throws, so a misspelled case cannot pass unnoticed.
        size_t at = t.find(cut);
        t.erase(at, cut.size());
        return t;
    };
    struct Case {
        std::string text;
        const char *message;
    } cases[] = {
        {without("[Data]\n"), "Can't access [Data]\n"},
        {without("airjuggle = 14\n"), "Can't load Data constants\n"},
        {without("fall.defence_up = 50\n"), "Can't load Data constants\n"},
        {without("[Size]\n"), "Can't access [Size]\n"},
        {without("air.front = 11\n"), "Can't load Size constants\n"},
        {without("[Velocity]\n"), "Can't access [Velocity]\n"},
        {without("[Movement]\n"), "Can't access [Movement]\n"},
        {without("yaccel = 0.44\n"), "Can't load movement constants\n"},
        {without("crouch.friction = 0.82\n"), "Can't load movement constants\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        chartest::Capture cap;
        CharData chr;
        EXPECT_EQ(Read(c.text, 320, &chr), 0);
        // Compares the whole output, so a refusal must give this one message and nothing after it.
        // Capital letters count too: "Data" and "Size" but "movement".
        EXPECT_EQ(cap.Errors(), c.message);
        // Works after a failed read too, because Read resets the character before parsing.
        FreeQuotes(&chr);
    }
}

} // namespace
