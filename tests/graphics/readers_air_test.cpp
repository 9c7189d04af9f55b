// The shared reader of animation text lines: element lines and collision-box lines, and what the
// engine's and tovrin's rules make of each; the lines the editor writes (it reads its own text
// apart) read back through the shared reader as the values it wrote.
#include "engine/graphics/airtext.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "animedit/base/boxlist.h"
#include "editor/project/qanimations.h"
#include "engine/graphics/anim.h"
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "tests/graphics/airparse_testutil.h"

namespace {

struct Frame {
    int fields;
    int32_t group, number;
    float x, y;
    int32_t ticks;
    int flip, blend;
    int32_t source, dest;
    float scaleX, scaleY, angle;
};

void ExpectFrame(const AirFrame &f, const Frame &w) {
    EXPECT_EQ(f.fields, w.fields);
    EXPECT_EQ(f.group, w.group);
    EXPECT_EQ(f.number, w.number);
    EXPECT_EQ(f.x, w.x);
    EXPECT_EQ(f.y, w.y);
    EXPECT_EQ(f.ticks, w.ticks);
    EXPECT_EQ(f.flip, w.flip);
    EXPECT_EQ(f.blend, w.blend);
    EXPECT_EQ(f.source, w.source);
    EXPECT_EQ(f.dest, w.dest);
    EXPECT_EQ(f.scaleX, w.scaleX);
    EXPECT_EQ(f.scaleY, w.scaleY);
    EXPECT_EQ(f.angle, w.angle);
}

constexpr int H = AIR_FLIP_H, V = AIR_FLIP_V;
constexpr int NONE = AIR_BLEND_NONE, ADD = AIR_BLEND_ADD, ADD1 = AIR_BLEND_ADD1, AS = AIR_BLEND_ADDALPHA,
              SUB = AIR_BLEND_SUB;

TEST(AirText, EachProgramsRulesReadTheElementLines) {
    struct Case {
        const char *line;
        Frame engine, tovrin;
    };
    const Case cases[] = {
        {"1,2, -3,4, 6",
         {5, 1, 2, -3, 4, 6, 0, NONE, -1, -1, 0, 0, 0},
         {5, 1, 2, -3, 4, 6, 0, NONE, -1, -1, 0, 0, 0}},
        // the first digit or minus sign starts the line
        {"  L1, 2, 3, 4, -1",
         {5, 1, 2, 3, 4, -1, 0, NONE, -1, -1, 0, 0, 0},
         {5, 1, 2, 3, 4, -1, 0, NONE, -1, -1, 0, 0, 0}},
        {"Loopstart",
         {0, 0, 0, 0, 0, 0, 0, NONE, -1, -1, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, NONE, -1, -1, 0, 0, 0}},
        {"1x", {1, 1, 0, 0, 0, 0, 0, NONE, -1, -1, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, NONE, -1, -1, 0, 0, 0}},
        // a comma at the end opens an empty field for the engine only
        {"0,0, 0,0, 5,",
         {6, 0, 0, 0, 0, 5, 0, NONE, -1, -1, 0, 0, 0},
         {5, 0, 0, 0, 0, 5, 0, NONE, -1, -1, 0, 0, 0}},
        {"0,0, 0,0, 5, ,",
         {7, 0, 0, 0, 0, 5, 0, NONE, -1, -1, 0, 0, 0},
         {6, 0, 0, 0, 0, 5, 0, NONE, -1, -1, 0, 0, 0}},
        // the engine reads ten fields with real offsets; tovrin seven with whole ones
        {"5, 6, 7.5, -8.25, 9, vh, AS64D192, 1.5, 2.5, 90",
         {10, 5, 6, 7.5f, -8.25f, 9, H | V, AS, 64, 192, 1.5f, 2.5f, 90},
         {7, 5, 6, 7, -8, 9, H | V, AS, 64, 192, 0, 0, 0}},
        // tovrin holds offsets within a million pixels of the axis
        {"0,0, 5000000,-5000000, 1",
         {5, 0, 0, 5000000, -5000000, 1, 0, NONE, -1, -1, 0, 0, 0},
         {5, 0, 0, 1 << 20, -(1 << 20), 1, 0, NONE, -1, -1, 0, 0, 0}},
        {"99999999999,-99999999999, 0,0, 1",
         {5, INT_MAX, INT_MIN, 0, 0, 1, 0, NONE, -1, -1, 0, 0, 0},
         {5, INT_MAX, INT_MIN, 0, 0, 1, 0, NONE, -1, -1, 0, 0, 0}},
        {"0,0, 0,0, 1, H, A",
         {7, 0, 0, 0, 0, 1, H, ADD, -1, -1, 0, 0, 0},
         {7, 0, 0, 0, 0, 1, H, ADD, -1, -1, 0, 0, 0}},
        {"0,0, 0,0, 1, , a1",
         {7, 0, 0, 0, 0, 1, 0, ADD1, -1, -1, 0, 0, 0},
         {7, 0, 0, 0, 0, 1, 0, ADD1, -1, -1, 0, 0, 0}},
        {"0,0, 0,0, 1, V, s",
         {7, 0, 0, 0, 0, 1, V, SUB, -1, -1, 0, 0, 0},
         {7, 0, 0, 0, 0, 1, V, SUB, -1, -1, 0, 0, 0}},
        {"0,0, 0,0, 1, , AS32",
         {7, 0, 0, 0, 0, 1, 0, AS, 32, -1, 0, 0, 0},
         {7, 0, 0, 0, 0, 1, 0, AS, 32, -1, 0, 0, 0}},
        // the blend's letter opens its field for the engine; tovrin takes the first A or S after it
        {"0,0, 0,0, 1, , x a",
         {7, 0, 0, 0, 0, 1, 0, NONE, -1, -1, 0, 0, 0},
         {7, 0, 0, 0, 0, 1, 0, ADD, -1, -1, 0, 0, 0}},
        {"0,0, 0,0, 1, ,",
         {7, 0, 0, 0, 0, 1, 0, NONE, -1, -1, 0, 0, 0},
         {6, 0, 0, 0, 0, 1, 0, NONE, -1, -1, 0, 0, 0}},
        // a destination without a source: the engine reads it, tovrin does not
        {"0,0, 0,0, 1, , ASD128",
         {7, 0, 0, 0, 0, 1, 0, AS, -1, 128, 0, 0, 0},
         {7, 0, 0, 0, 0, 1, 0, AS, -1, -1, 0, 0, 0}},
        // a factor's digits: held at the int limit, or no longer added from 100000000 on
        {"0,0, 0,0, 1, , AS123456789012D5",
         {7, 0, 0, 0, 0, 1, 0, AS, INT_MAX, 5, 0, 0, 0},
         {7, 0, 0, 0, 0, 1, 0, AS, 123456789, 5, 0, 0, 0}},
        // scale fields left blank before an angle: tovrin reads neither
        {"0,0, 0,0, 5, , ,, , -45",
         {10, 0, 0, 0, 0, 5, 0, NONE, -1, -1, 0, 0, -45},
         {7, 0, 0, 0, 0, 5, 0, NONE, -1, -1, 0, 0, 0}},
        // real scales and angle held within the float range; tovrin reads none of them, but takes
        // the "a" of "nan" for its blend
        {"0,0, 0,0, 1, , , 1e39, nan, -2",
         {10, 0, 0, 0, 0, 1, 0, NONE, -1, -1, 3.0e38f, 0, -2},
         {7, 0, 0, 0, 0, 1, 0, ADD, -1, -1, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        AirFrame f;
        {
            SCOPED_TRACE("engine");
            EXPECT_EQ(Air_ReadFrame(c.line, kEngineAir, &f), c.engine.fields);
            ExpectFrame(f, c.engine);
        }
        {
            SCOPED_TRACE("tovrin");
            EXPECT_EQ(Air_ReadFrame(c.line, kTovrinAir, &f), c.tovrin.fields);
            ExpectFrame(f, c.tovrin);
        }
    }
}

// Which fields were found but hold nothing: the engine tells a scale left blank from one given
// as 0 by it.
TEST(AirText, BlankFieldsAreMarked) {
    constexpr int F6 = 1 << 5, F7 = 1 << 6, F8 = 1 << 7, F9 = 1 << 8, F10 = 1 << 9;
    struct Case {
        const char *line;
        int engine, tovrin;
    };
    const Case cases[] = {
        {"1,2, -3,4, 6", 0, 0},
        {"0,0, 0,0, 5, , ,, , -45", F6 | F7 | F8 | F9, F6 | F7},
        {"0,0, 0,0, 5,,,,2", F6 | F7 | F8, F6 | F7},
        {"0,0, 0,0, 5, H, A,\t\r, 0, 45", F8, 0},
        {"0,0, 0,0, 5, , , 0, 0, 45", F6 | F7, F6 | F7},
        {"0,0, 0,0, 5, , , 2,", F6 | F7 | F9, F6 | F7},
        {"0,0, 0,0, 5, , , 1, 2,", F6 | F7 | F10, F6 | F7},
        {"0,0, 0,0, 5,", F6, 0},
        {"0,0, 0,0, 5, x, y, nan, z", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        AirFrame f;
        Air_ReadFrame(c.line, kEngineAir, &f);
        EXPECT_EQ(f.blank, c.engine);
        Air_ReadFrame(c.line, kTovrinAir, &f);
        EXPECT_EQ(f.blank, c.tovrin);
    }
}

TEST(AirText, LinesThatStartAnElement) {
    struct Case {
        const char *line;
        int starts, ends;
    };
    const Case cases[] = {{"0,0, 0,0, 1", 1, 1}, {"-1,0, 0,0, 1", 1, 1}, {"L1x", 0, 1}, {"l9", 0, 1},
                          {"Loopstart", 0, 0},   {"Clsn1: 1", 0, 0},     {"", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Air_StartsElement(c.line) != 0, c.starts != 0);
        EXPECT_EQ(Air_IsElementLine(c.line) != 0, c.ends != 0);
    }
}

TEST(AirText, BoxHeadersAndTheirCounts) {
    struct Case {
        const char *line;
        int kind, isDefault;
        int32_t engine, tovrin; // the count
    };
    const Case cases[] = {
        {"Clsn1: 3", 1, 0, 3, 3},
        {"clsn2default:2", 2, 1, 2, 2},
        {"Clsn2Default: \t\r7", 2, 1, 7, 7},
        // any blank before the count for the engine; spaces, tabs and carriage returns for tovrin
        {"Clsn1:\v2", 1, 0, 2, -1},
        {"Clsn1: \f2", 1, 0, 2, -1},
        {"Clsn1: x", 1, 0, -1, -1},
        {"Clsn1 3", 1, 0, -1, -1},
        {"Clsn1:", 1, 0, -1, -1},
        {"Clsn1: 0", 1, 0, 0, 0},
        {"Clsn1: 99999999999", 1, 0, INT_MAX, INT_MAX},
        {"Clsn3: 1", 0, 0, 1, 1},
        {"Clsn", 0, 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        int isDefault = -1;
        EXPECT_EQ(Air_BoxHeader(c.line, &isDefault), c.kind);
        if (c.kind) {
            EXPECT_EQ(isDefault, c.isDefault);
        }
        EXPECT_EQ(Air_BoxCount(c.line, kEngineAir), c.engine);
        EXPECT_EQ(Air_BoxCount(c.line, kTovrinAir), c.tovrin);
    }
}

TEST(AirText, BoxLines) {
    struct Case {
        const char *line;
        int ok;
        int32_t box[4];
    };
    const Case cases[] = {
        {" Clsn2[0] = 10, 0, -10, -60", 0, {}}, // the text parsers hand lines without their indent
        {"Clsn2[0] = 10, 0, -10, -60", 1, {-10, -60, 10, 0}},
        {"clsn1[0]=1,2,3,4", 1, {1, 2, 3, 4}},
        {"Clsn1[1] = -5 , -6,7 ,8 ; note", 1, {-5, -6, 7, 8}},
        {"Clsn1[0] = 1 2, 3, 4, 5", 1, {1, 3, 4, 5}},
        {"Clsn1[0] = -, 2, 3, 4", 1, {0, 2, 3, 4}},
        {"Clsn1[0] = 99999999999, 0, -99999999999, 0", 1, {INT_MIN, 0, INT_MAX, 0}},
        {"Clsn1[0] 1,2,3,4", 0, {}},
        {"Clsn1[0] = 1,2,3", 0, {}},
        {"Clsn1[0] = 1,2,3 4", 0, {}},
        {"0,0, 0,0, 5", 0, {}},
        {"Clsn", 0, {}},
        {"Clsn=", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        int32_t box[4] = {7, 7, 7, 7};
        EXPECT_EQ(Air_ReadBox(c.line, box), c.ok);
        if (!c.ok) continue;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(box[i], c.box[i]) << i;
    }
}

// The numbers of the fields read as the library's conversions read the field's text: a whole
// number as strtoll does, held within the int range (tovrin's offsets within its limit), a real
// one as strtod does, held within the float range; the reader's own reading of plain digits
// must not differ anywhere (signs, leading zeros, digits past what a long long or a double holds
// exactly, a point, an exponent, a hexadecimal mark, no digits at all).
TEST(AirText, NumbersReadAsTheLibraryReadsThem) {
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+0",
                                      "7",
                                      "-12",
                                      "+12",
                                      "007",
                                      "-007",
                                      "5.",
                                      "-0.0",
                                      "0.5",
                                      "-.5",
                                      ".5",
                                      "1e3",
                                      "1E3",
                                      "12e",
                                      "0x10",
                                      "0X1f",
                                      "-",
                                      "+",
                                      "",
                                      "x",
                                      "12x",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483648",
                                      "-2147483649",
                                      "999999999999999",
                                      "1000000000000000",
                                      "9999999999999999",
                                      "123456789012345678",
                                      "9223372036854775807",
                                      "9223372036854775808",
                                      "-9223372036854775809",
                                      "99999999999999999999",
                                      "1048576",
                                      "-1048577"};
    std::mt19937 random(2024);
    for (int k = 0; k < 3000; ++k) {
        std::string t = random() % 3 == 0 ? "-" : random() % 5 == 0 ? "+" : "";
        const int digits = 1 + (int)(random() % 20);
        for (int i = 0; i < digits; ++i)
            t += (char)('0' + (i == 0 && random() % 2 ? 9 : random() % 10));
        if (random() % 4 == 0) t += random() % 2 ? ".25" : "e1";
        texts.push_back(t);
    }
    auto whole = [](const std::string &t, long long limit) {
        const long long v = strtoll(t.c_str(), nullptr, 10);
        return (int32_t)(v > limit ? limit : v < -limit - 1 ? -limit - 1 : v);
    };
    auto real = [](const std::string &t) {
        double v = strtod(t.c_str(), nullptr);
        if (!(v == v)) return 0.0f;
        return (float)(v > 3.0e38 ? 3.0e38 : v < -3.0e38 ? -3.0e38 : v);
    };
    const int32_t tovrinLimit = kTovrinAir.offsetLimit;
    for (const std::string &t : texts) {
        SCOPED_TRACE(t);
        // the first field is the one a line starts with (which the reader looks for): a plain zero
        const std::string line = "0, " + t + ", " + t + "," + t + " ,\t" + t + ", H";
        AirFrame f;
        ASSERT_EQ(Air_ReadFrame(line.c_str(), kEngineAir, &f), 6);
        EXPECT_EQ(f.number, whole(t, INT32_MAX));
        EXPECT_EQ(f.ticks, whole(t, INT32_MAX));
        const float x = real(t);
        EXPECT_TRUE(f.x == x && std::signbit(f.x) == std::signbit(x)) << f.x << " " << x;
        EXPECT_TRUE(f.y == x && std::signbit(f.y) == std::signbit(x)) << f.y << " " << x;
        ASSERT_EQ(Air_ReadFrame(line.c_str(), kTovrinAir, &f), 6);
        const int32_t held = whole(t, INT32_MAX);
        EXPECT_EQ(f.x, (float)(held > tovrinLimit ? tovrinLimit : held < -tovrinLimit ? -tovrinLimit : held));
        // a box's numbers start at their first digit or minus sign
        if (t.empty() || !(isdigit((unsigned char)t[0]) || t[0] == '-')) continue;
        const std::string box = "Clsn1[0] = " + t + ", " + t + ",\t" + t + " ," + t;
        int32_t v[4] = {};
        ASSERT_EQ(Air_ReadBox(box.c_str(), v), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i], whole(t, INT32_MAX)) << i;
    }
}

// The editor writes an element line from its values; the engine reads each value back, tovrin the
// first seven fields. The editor's flips are V = 1, H = 2, its scales and angle 0 when absent; the
// engine's animation reader draws an absent scale at 1.
TEST(AirText, TheEditorsLinesReadBackAsWritten) {
    struct Case {
        int group, index, x, y, time, flip, blend;
        QBlendTarget target;
        double scaleX, scaleY, angle;
        int airFlip, airBlend;
        int32_t source, dest;
    };
    const QBlendTarget whole(256, 256), half(256, 128), factors(64, 192);
    using F = QAnimationFrame;
    const Case cases[] = {
        {1, 2, -3, 4, 6, F::None, F::NoBlend, whole, 0, 0, 0, 0, NONE, -1, -1},
        {-1, 0, 0, 0, -1, F::Both, F::NoBlend, whole, 0, 0, 0, H | V, NONE, -1, -1},
        {200, 7, 10, -20, 3, F::Vertically, F::Addition, whole, 0, 0, 0, V, ADD, -1, -1},
        {200, 7, 10, -20, 3, F::Horizontally, F::Addition, half, 0, 0, 0, H, ADD1, -1, -1},
        {200, 7, 10, -20, 3, F::None, F::Addition, factors, 0, 0, 0, 0, AS, 64, 192},
        {200, 7, 10, -20, 3, F::None, F::Subtraction, whole, 0, 0, 0, 0, SUB, -1, -1},
        {5, 6, 7, 8, 9, F::Both, F::Addition, factors, 1.5, 2.5, 90, H | V, AS, 64, 192},
        {5, 6, 7, 8, 9, F::None, F::NoBlend, whole, 1.5, 0, 0, 0, NONE, -1, -1},
        {5, 6, 7, 8, 9, F::None, F::NoBlend, whole, 0, 0.25, 0, 0, NONE, -1, -1},
        {5, 6, 7, 8, 9, F::None, F::NoBlend, whole, 0, 0, -45, 0, NONE, -1, -1},
        {5, 6, 7, 8, 9, F::Horizontally, F::Subtraction, whole, 0, 3, 30, H, SUB, -1, -1},
        {5, 6, 7, 8, 9, F::None, F::NoBlend, whole, 0.5, 0, 180, 0, NONE, -1, -1},
    };
    for (const Case &c : cases) {
        const QByteArray line = F::lineText(c.group, c.index, c.x, c.y, c.time, c.flip, c.blend, c.target,
                                            c.scaleX, c.scaleY, c.angle)
                                    .toLatin1();
        SCOPED_TRACE(line.constData());
        AirFrame f;
        ASSERT_GE(Air_ReadFrame(line.constData(), kEngineAir, &f), 5);
        ExpectFrame(f, {f.fields, c.group, c.index, float(c.x), float(c.y), c.time, c.airFlip, c.airBlend,
                        c.source, c.dest, float(c.scaleX), float(c.scaleY), float(c.angle)});
        ASSERT_GE(Air_ReadFrame(line.constData(), kTovrinAir, &f), 5);
        EXPECT_EQ(f.group, c.group);
        EXPECT_EQ(f.number, c.index);
        EXPECT_EQ(f.x, float(c.x));
        EXPECT_EQ(f.y, float(c.y));
        EXPECT_EQ(f.ticks, c.time);
        EXPECT_EQ(f.flip, c.airFlip);
        EXPECT_EQ(f.blend, c.airBlend);
        EXPECT_EQ(f.source, c.source);
        EXPECT_EQ(f.dest, c.dest);

        AnimSet *set = ParseAirText("[Begin Action 0]\n" + line.toStdString() + "\n");
        ASSERT_NE(set, nullptr) << LibError_Text();
        AnimInst inst{};
        inst.set = set;
        inst.spriteSlot = -1;
        EXPECT_EQ(AnimInst_SetAction(&inst, 0), 1);
        AnimInst_Advance(&inst); // shows the element
        EXPECT_EQ(inst.params.scaleX, c.scaleX != 0 ? float(c.scaleX) : 1.0f);
        EXPECT_EQ(inst.params.scaleY, c.scaleY != 0 ? float(c.scaleY) : 1.0f);
        EXPECT_EQ(inst.params.angle, float(c.angle));
        AnimSet_Free(set);
    }
    // box lines, as the text parsers hand them (without their indent)
    for (int type : {QCollisionBoxes::Attack, QCollisionBoxes::Collision, QCollisionBoxes::AttackDefault,
                     QCollisionBoxes::CollisionDefault}) {
        const QByteArray header = QCollisionBoxes::lineText(type, 3).toLatin1();
        const QByteArray box =
            QCollisionBox::lineText(type, 2, QBoxRect(-10, -60, 10, 0)).trimmed().toLatin1();
        SCOPED_TRACE(header.constData());
        int isDefault = -1;
        EXPECT_EQ(Air_BoxHeader(header.constData(), &isDefault), (type & 1) ? 2 : 1);
        EXPECT_EQ(isDefault, (type & 2) ? 1 : 0);
        EXPECT_EQ(Air_BoxCount(header.constData(), kEngineAir), 3);
        EXPECT_EQ(Air_BoxCount(header.constData(), kTovrinAir), 3);
        int32_t v[4];
        ASSERT_EQ(Air_ReadBox(box.constData(), v), 1) << box.constData();
        EXPECT_EQ(v[0], -10);
        EXPECT_EQ(v[1], -60);
        EXPECT_EQ(v[2], 10);
        EXPECT_EQ(v[3], 0);
    }
}

} // namespace
