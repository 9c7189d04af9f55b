// Expressions: operators and promotion, bottom, ranges, assignments, compile
// errors, storage and the helpers that change compiled expressions.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/support/slotarray.h"
#include "tests/statelang/statelang_fixture.h"

namespace {

// Checks the expression language end to end: texts are compiled against a character, evaluated for
// a player, and the result type, value, warnings and error text are compared with tables. Most
// tables run through one loop per test, so a row depends on the player's variables left by the
// rows before it. Compiled expressions are also inspected directly: a lone number sits inline,
// anything longer is a list with operands ahead of their operators. Later tests halve, scale, copy
// and free expressions, drive run-time fatal ends in child processes, feed random token strings
// through the whole path, and compile on two threads at once.
struct EvalCase {
    const char *text;
    int type; // 1 int, 2 float, 3 bottom
    double value;
    const char *warning; // substring expected among the warnings, "" none
};

// Adds one table-driven check to the shared fixture. Tests that need a prepared player create it
// before the first Check, because Check takes whatever stands first in players and makes its own
// only when there is none.
class ExprEval : public SlTest {
  protected:
    // Evaluates one row and compares type, value and warnings. The value is compared only for int
    // and float results; for bottom (type 3) the row's value is a filler and only the type counts.
    void Check(const EvalCase &c) {
        SCOPED_TRACE(c.text);
        if (chars.empty()) NewChar();
        if (players.empty()) NewPlayer(chars.front().get(), 1, 1, 1);
        // The message rings hold text from earlier evaluations, so they are emptied before each
        // row; otherwise a warning from one row would satisfy or break the check of the next.
        ClearRings();
        Value v = Eval(players.front(), c.text);
        EXPECT_EQ(v.type, c.type);
        if (c.type == 1) {
            // The table stores numbers as double, which holds every 32-bit int exactly, so INT_MIN
            // and INT_MAX come back unchanged through this cast.
            EXPECT_EQ(v.i, (int32_t)c.value);
        }
        if (c.type == 2) {
            EXPECT_FLOAT_EQ(v.f, (float)c.value);
        }
        std::string m = Messages();
        // An empty warning is a demand, not a wildcard: the messages must then contain no
        // "Warning" at all. A row that starts to warn fails even when its value is still right.
        if (*c.warning) {
            EXPECT_NE(m.find(c.warning), std::string::npos) << m;
        } else
            EXPECT_EQ(m.find("Warning"), std::string::npos) << m;
    }
};

TEST_F(ExprEval, OperatorsAndPromotion) {
    // Rows worth tracing: "2 ** 3 ** 2" groups from the left, so 8 ** 2 gives 64 and not 512.
    // "1/0+5" gives 5 because the bottom from the division enters the sum as 0. Sums wrap at the
    // int range while int powers clamp: 2**31 is one past INT_MAX and warns, (-2)**31 is exactly
    // INT_MIN and stays silent, and (-2)**33 clamps with a warning.
    const EvalCase cases[] = {
        // relations give int 1/0; an int meets a float as a float
        {"1 = 1", 1, 1, ""},
        {"1 = 1.0", 1, 1, ""},
        {"1 = 1.5", 1, 0, ""},
        {"2 != 3", 1, 1, ""},
        {"2 != 2.0", 1, 0, ""},
        {"3 > 2", 1, 1, ""},
        {"2.5 > 3", 1, 0, ""},
        {"2 < 3", 1, 1, ""},
        {"3 >= 3", 1, 1, ""},
        {"2.9 >= 3", 1, 0, ""},
        {"2 <= 1", 1, 0, ""},
        {"1 <= 1.0", 1, 1, ""},
        // logic
        {"1 && 0", 1, 0, ""},
        {"2 && 3", 1, 1, ""},
        {"0.5 && 2", 1, 1, ""},
        {"0 || 0", 1, 0, ""},
        {"1 || 0", 1, 1, ""},
        {"!0", 1, 1, ""},
        {"!2.5", 1, 0, ""},
        {"!!3", 1, 1, ""},
        {"1 ^^ 1", 1, 0, ""},
        {"1 ^^ 0", 1, 1, ""},
        {"0.0 ^^ 0.5", 1, 1, ""},
        // bitwise (int only)
        {"6 & 3", 1, 2, ""},
        {"6 | 3", 1, 7, ""},
        {"6 ^ 3", 1, 5, ""},
        {"~5", 1, -6, ""},
        {"1+~5", 1, -5, ""},
        // arithmetic in the working type
        {"1 + 2", 1, 3, ""},
        {"1 + 2.5", 2, 3.5, ""},
        {"3-5", 1, -2, ""},
        {"10 - 2 - 3", 1, 5, ""},
        {"3*-5", 1, -15, ""},
        {"1.5 * 2", 2, 3.0, ""},
        {"1 + 2 * 3", 1, 7, ""},
        {"(1 + 2) * 3", 1, 9, ""},
        {"-5", 1, -5, ""},
        {"-(5.5)", 2, -5.5, ""},
        {"- -3", 1, 3, ""},
        {".5 + 1", 2, 1.5, ""},
        {"1.", 2, 1.0, ""},
        {"-.5", 2, -0.5, ""},
        {"2147483647 + 1", 1, INT_MIN, ""},
        {"-2147483647 - 2", 1, INT_MAX, ""},
        // division and remainder
        {"7/2", 1, 3, ""},
        {"-7/2", 1, -3, ""},
        {"-7%2", 1, -1, ""},
        {"7%-2", 1, 1, ""},
        {"7.0/2", 2, 3.5, ""},
        {"1/0", 3, 0, "Divison by zero"},
        {"1.0/0.0", 3, 0, "Divison by zero"},
        {"1/0+5", 1, 5, "Divison by zero"},
        {"1 % 0", 3, 0, "Modulus by zero"},
        {"-2147483647 - 1", 1, INT_MIN, ""},
        {"(-2147483647 - 1) / -1", 1, INT_MIN, ""},
        {"(-2147483647 - 1) % -1", 1, 0, ""},
        // powers
        {"2**3", 1, 8, ""},
        {"2 ** 3 ** 2", 1, 64, ""},
        {"2**-1", 2, 0.5, ""},
        {"2**31", 1, INT_MAX, "int exponentiation clamped to INT_MAX"},
        {"(-2)**31", 1, INT_MIN, ""},
        {"(-2)**33", 1, INT_MIN, "int exponentiation clamped to INT_MIN"},
        {"2.0**3", 2, 8.0, ""},
        {"4**0.5", 2, 2.0, ""},
        {"(-8)**0.5", 3, 0, "Invalid exponentiation"},
        {"0 ** 0", 1, 1, ""},
        // bottom counts as the int 0 inside operators
        {"(1/0) = 0", 1, 1, "Divison by zero"},
        {"(1/0) + 2.5", 2, 2.5, "Divison by zero"},
        {"!(1/0)", 1, 1, "Divison by zero"},
    };
    for (const EvalCase &c : cases)
        Check(c);
}

TEST_F(ExprEval, RangesAndAssignments) {
    CharData *c = NewChar();
    // Created before the first Check so that the rows run on this player, and the assignments they
    // make can be read back from p afterwards.
    PlayerRec *p = NewPlayer(c, 1, 1, 1);
    // The rows run in order on one player. An assignment also yields a value: an illegal index
    // such as var(60) stores nothing but still gives 1. "3 != (1,5)" is 0 because 3 lies inside
    // the open range. Bottom against a range stays bottom, whereas "(1/0) = 0" counts bottom as 0
    // and gives 1.
    const EvalCase cases[] = {
        {"3 = [1,5]", 1, 1, ""},
        {"1 = [1,5]", 1, 1, ""},
        {"5 = [1,5]", 1, 1, ""},
        {"6 = [1,5]", 1, 0, ""},
        {"1 = (1,5)", 1, 0, ""},
        {"5 = (1,5]", 1, 1, ""},
        {"5 = [1,5)", 1, 0, ""},
        {"1 = [1,5)", 1, 1, ""},
        {"3 != (1,5)", 1, 0, ""},
        {"5 != (1,5)", 1, 1, ""},
        {"2.5 = [2,3]", 1, 1, ""},
        {"3 = (2.5, 3.5)", 1, 1, ""},
        {"3.5 = [1, 3]", 1, 0, ""},
        {"(1/0) = [0,1]", 3, 0, "Divison by zero"},
        {"(2 = [1,3]) && 1", 1, 1, ""},
        {"1 + 1 = [1, 3]", 1, 1, ""},
        {"var(2) := 7", 1, 7, ""},
        {"var(2) := 2.9", 1, 2, "Float truncated to int in var assignment"},
        {"var(3) := 1/0", 1, 0, "Float truncated to int in var assignment"},
        {"var(60) := 1", 1, 1, "Assignment to illegal variable ignored"},
        {"var(-1) := 1", 1, 1, "Assignment to illegal variable ignored"},
        {"fvar(39) := 1", 2, 1.0, ""},
        {"fvar(40) := 1", 2, 1.0, "Assignment to illegal variable ignored"},
        {"var(4) := var(5) := 9", 1, 9, ""},
        {"1 && var(6) := 4", 1, 1, ""},
        {"var(1.7) := 3", 1, 3, ""},
    };
    for (const EvalCase &ec : cases)
        Check(ec);
    // 2, not 7: the later row "var(2) := 2.9" overwrote the first assignment with the truncated
    // value.
    EXPECT_EQ(p->var[2], 2);
    EXPECT_EQ(p->var[3], 0);
    EXPECT_FLOAT_EQ(p->fvar[39], 1.0f);
    EXPECT_EQ(p->var[4], 9);
    // The chained "var(4) := var(5) := 9" works from the right, so both variables receive 9.
    EXPECT_EQ(p->var[5], 9);
    // "1 && var(6) := 4" gives 1 as its result, yet the stored value is the assigned 4, not the
    // outcome of the "&&".
    EXPECT_EQ(p->var[6], 4);
    // The float index in "var(1.7) := 3" is truncated, so slot 1 is the one written.
    EXPECT_EQ(p->var[1], 3);
    // an inclusive range over a variable, for every value around it
    Expr e = Compile("var(3) = [1,5]");
    // The negated open range is true on its own bounds: 1 and 5 lie outside (1,5), so only 2, 3
    // and 4 give 0.
    Expr ne = Compile("var(3) != (1,5)");
    // Starts at -1 and ends at 7 so that both bounds are crossed with values on each side. The
    // variable is set directly and the two expressions are compiled once, which also shows that
    // evaluation reads the current value each time.
    for (int v = -1; v <= 7; v++) {
        p->var[3] = v;
        EXPECT_EQ(Expr_EvalBool(p, &e), v >= 1 && v <= 5) << v;
        EXPECT_EQ(Expr_EvalBool(p, &ne), v <= 1 || v >= 5) << v;
    }
}

TEST_F(ExprEval, BottomInIntFloatAndConditionContexts) {
    CharData *c = NewChar();
    PlayerRec *p = NewPlayer(c, 1, 1, 1);
    Expr e = Compile("1/0");
    EXPECT_EQ(Expr_EvalInt(p, &e, 0), 0);
    EXPECT_EQ(Expr_EvalFloat(p, &e), 0.0f);
    EXPECT_EQ(Expr_EvalBool(p, &e), 0);
    Expr f = Compile("2.75");
    EXPECT_EQ(Expr_EvalInt(p, &f, 0), 2);
    ClearRings();
    Expr g = Compile("var(0) + 2.75");
    // With the last argument at 1 the truncation is reported; the same kind of cut above was made
    // with 0. The sum is 0 + 2.75, since var(0) is untouched, and the message carries the value
    // before the cut.
    EXPECT_EQ(Expr_EvalInt(p, &g, 1), 2);
    EXPECT_NE(
        Messages().find("Warning: expression truncated to integer:\nplayer Tester (1) in state 0: 2.75"),
        std::string::npos)
        << Messages();
    Expr h = Compile("-0.5");
    EXPECT_EQ(Expr_EvalInt(p, &h, 0), 0);
    // A condition tests the float itself, not its truncated form: -0.5 is true here although the
    // int reading just above is 0. Truncating first would turn small nonzero values into false.
    EXPECT_EQ(Expr_EvalBool(p, &h), 1);
    Expr z = Compile("0.0");
    EXPECT_EQ(Expr_EvalBool(p, &z), 0);
    Expr empty{};
    // Starts at a value other than the expected 0, so the check below proves that evaluating an
    // empty expression really writes the int output.
    int32_t i = 5;
    float fl = 0;
    EXPECT_EQ(Expr_Eval(p, &empty, &i, &fl), 1);
    EXPECT_EQ(i, 0);
}

// One text that must fail to compile, the kind of value asked for, and the reason it must leave.
// An empty libError matches whatever the library text holds, so such a row checks only that the
// compile fails.
struct CompileErrCase {
    const char *text;
    int kind;
    const char *libError; // substring of the library error text
};

TEST_F(SlTest, CompileErrorsLeaveTheirReason) {
    // The long texts each push a different limit: name length, the parser's operator stack,
    // nesting depth and item count. They are named locals because the table keeps only their
    // c_str() pointers, which are valid as long as these strings live unchanged.
    std::string hundredLongs(300, 'a');
    std::string bangs = std::string(65, '!') + "1";
    std::string parens = std::string(10000, '(') + "1" + std::string(10000, ')');
    std::string longSum = "1";
    for (int i = 0; i < 64; i++)
        longSum += "+1"; // 129 items
    const CompileErrCase cases[] = {
        {"5.5", EXPR_KIND_INT, "Expected int value and read float."},
        {"1 == 1", 0, "Malformed expression encountered: 1 == 1"},
        {"()", 0, ""},
        {"3 4", 0, "Died parsing 3 4"},
        {"1, 2", 0, "Malformed expression encountered: 1, 2"},
        {"1 +", 0, "Malformed expression encountered: 1 +"},
        {"* 2", 0, "Malformed expression encountered"},
        {"1 )", 0, "Malformed expression encountered"},
        {"(1", 0, "Malformed expression encountered"},
        {"var(3) = [1,5] && time > 3", 0, "Malformed expression encountered"},
        {"[1,5]", 0, "Malformed expression encountered"},
        {"1 + var(2) := 3", 0, "Malformed expression encountered"},
        {"parent, var(2) := 3", 0, "Malformed expression encountered"},
        {"time := 3", 0, "Malformed expression encountered"},
        {"1 : 2", 0, "Malformed expression encountered"},
        {"1 $ 2", 0, "Malformed expression encountered"},
        {"timex", 0, "Died parsing timex"},
        {"1e5", 0, "Died parsing 1e5"},
        {bangs.c_str(), 0, "Parser stack overflow error"},
        {parens.c_str(), 0, "Expression nested too deeply"},
        {longSum.c_str(), 0, "Overabundance."},
        {hundredLongs.c_str(), 0, "Identifier too long"},
    };
    NewChar();
    for (const CompileErrCase &c : cases) {
        SCOPED_TRACE(std::string(c.text).substr(0, 60));
        ClearRings();
        EXPECT_TRUE(CompileFails(c.text, c.kind));
        EXPECT_NE(LibError().find(c.libError), std::string::npos) << LibError();
    }
    ClearRings();
    // An empty text is a failure, while a null text, tried next, compiles successfully into an
    // empty expression with count 0. Callers can rely on that difference to tell "no text" from
    // "bad text".
    EXPECT_TRUE(CompileFails(""));
    Expr e{};
    EXPECT_EQ(Expr_Compile(nullptr, &e, chars.front().get(), nullptr, 0), 1);
    EXPECT_EQ(e.count, 0);
    // nesting just inside the bound still compiles
    std::string deep = std::string(40, '(') + "1" + std::string(40, ')');
    Compile(deep.c_str());
}

// Pins the two storage forms. A count of -1 means one number held inline in types.one and
// values.one; a positive count means arrays of that many items. Reading the wrong member for the
// count would take a pointer for a number.
TEST_F(SlTest, StorageInlineOrItemsAndCompileCount) {
    CharData *c = NewChar();
    Expr a = Compile("5");
    EXPECT_EQ(a.count, -1);
    EXPECT_EQ(a.types.one, EXPR_INT);
    EXPECT_EQ(a.values.one.i, 5);
    // Asking for a float changes the stored literal itself: the text "5" is kept as 5.0 with the
    // float type rather than converted at each evaluation.
    Expr b = Compile("5", EXPR_KIND_FLOAT);
    EXPECT_EQ(b.count, -1);
    EXPECT_EQ(b.types.one, EXPR_FLOAT);
    EXPECT_FLOAT_EQ(b.values.one.f, 5.0f);
    // The sign is folded into the literal, so a negative number still takes the inline form and
    // needs no negation item.
    Expr d = Compile("-5");
    EXPECT_EQ(d.count, -1);
    EXPECT_EQ(d.values.one.i, -5);
    Expr f = Compile("1 + 2");
    ASSERT_EQ(f.count, 3);
    EXPECT_EQ(f.types.items[2], EXPR_OPER);
    EXPECT_EQ(f.values.items[2].i, OP_ADD);
    Expr g = Compile("var(3) = [1,5]");
    ASSERT_EQ(g.count, 6); // 3, var, 1, 5, range, =
    EXPECT_EQ(g.values.items[4].i, OP_RANGE_CC);
    EXPECT_EQ(g.values.items[5].i, OP_EQ);
    // An assignment has no item for reading var(2): the index 2, the value 7 and the assigning
    // operator are enough, hence three items instead of four.
    Expr h = Compile("var(2) := 7");
    ASSERT_EQ(h.count, 3); // the index, the value, the assignment
    EXPECT_EQ(h.values.items[2].i, OP_ASSIGN_VAR);
    // One for each of the six successful compiles above, inline numbers included. The failing
    // compile that follows must leave the count alone.
    EXPECT_EQ(c->exprCount, 6);
    CompileFails("1 +");
    EXPECT_EQ(c->exprCount, 6);
}

// A compiled value that is a plain number gives what the parser itself gives for the text: the
// same literal (held at the int range, made a float for a float value), the same end, and the
// same refusals.
TEST_F(SlTest, PlainNumbersCompileAsTheParserReadsThem) {
    CharData *c = NewChar();
    const char *texts[] = {"12",
                           "  -7 \t",
                           "0",
                           "-0",
                           "2147483647",
                           "2147483648",
                           "-2147483648",
                           "-2147483649",
                           "99999999999999999999",
                           "12,",
                           "12 , 3",
                           "7 ,",
                           "12.5",
                           "12a",
                           "- 3",
                           "--3",
                           "+3",
                           "12)",
                           "",
                           "   ",
                           "3 4",
                           "1,2,3",
                           "12\n"};
    for (const char *text : texts) {
        // Each text is tried for each kind with and without a wanted end, since both change what
        // is accepted: a comma after a number can only be left over when the caller asks where
        // reading stopped.
        for (int kind : {EXPR_KIND_ANY, EXPR_KIND_INT, EXPR_KIND_FLOAT}) {
            for (bool wantEnd : {false, true}) {
                SCOPED_TRACE(std::string("\"") + text + "\" kind " + std::to_string(kind) +
                             (wantEnd ? " with end" : ""));
                ExprVal vals[EXPR_MAX_ITEMS];
                uint8_t types[EXPR_MAX_ITEMS];
                const char *parsedEnd = nullptr, *compiledEnd = nullptr;
                int n =
                    Expr_Parse(text, vals, types, c, EXPR_MAX_ITEMS, wantEnd ? &parsedEnd : nullptr, kind);
                // Expr_Parse hands over trigger items that the caller has to release; ints, floats
                // and operators own nothing.
                for (int i = 0; i < n; i++)
                    if (types[i] == EXPR_TRIG) TrigItem_Free(vals[i].trig);
                Expr e{};
                int ok = Expr_Compile(text, &e, c, wantEnd ? &compiledEnd : nullptr, kind);
                EXPECT_EQ(ok, n > 0 ? 1 : 0);
                // Compares addresses within the same text, not characters. When no end was asked
                // for, both pointers are still null and the check holds trivially.
                EXPECT_EQ(compiledEnd, parsedEnd);
                if (n == 1) {
                    ASSERT_EQ(e.count, -1);
                    ASSERT_EQ(e.types.one, types[0]);
                    if (types[0] == EXPR_INT)
                        EXPECT_EQ(e.values.one.i, vals[0].i);
                    else
                        EXPECT_EQ(e.values.one.f, vals[0].f);
                } else if (n > 1) {
                    EXPECT_EQ(e.count, n);
                }
                Expr_Free(&e);
            }
        }
    }
}

// Items as "trig:<code> int:<v> float:<v> op:<code>".
std::string DescribeItems(const ExprVal *vals, const uint8_t *types, int n) {
    // For a failed parse n is 0 and the result is "", which is why the table below writes an empty
    // string for the items of a failure. Triggers show their code only, so a value kept inside a
    // trigger item isn't visible.
    std::string out;
    char buf[64];
    for (int i = 0; i < n; i++) {
        if (types[i] == EXPR_INT)
            snprintf(buf, sizeof buf, "int:%d", vals[i].i);
        else if (types[i] == EXPR_FLOAT)
            snprintf(buf, sizeof buf, "float:%g", (double)vals[i].f);
        else if (types[i] == EXPR_OPER)
            snprintf(buf, sizeof buf, "op:%d", vals[i].i);
        else
            snprintf(buf, sizeof buf, "trig:%d", vals[i].trig->code);
        out += (out.empty() ? "" : " ") + std::string(buf);
    }
    return out;
}

// A text that starts with a trigger, alone or in relation to a number, is read at once; what
// does not end there goes on through the parser's loop. Either way the items, the end and the
// refusals are the loop's: blanks, signs, clamped and float numbers, the characters a wanted end
// stops at (and refuses without one), a number followed by more, a relation without a number,
// and lists that leave no room for the items.
TEST_F(SlTest, TriggerFirstTextsParseAsTheLoopReadsThem) {
    CharData *c = NewChar();
    struct Row {
        const char *text;
        bool wantEnd;
        int room;          // items the parse may write
        const char *items; // "" when the parse fails
        int endAt;         // where a wanted end is left (offset), -1 at the text's end
        const char *error; // the library error text of a failure (its start)
    };
    // In "time != 0 , 1" the comma is at offset 10, where a wanted end stops; without one the same
    // text is refused. "animelem = 2" is a single item whose number belongs to the trigger: the 2
    // in "trig:2" is the item's code. For abs the argument precedes the trigger, as operands
    // precede operators. "time = 0" needs exactly three places, so room 3 succeeds and room 2
    // reports too many items.
    const Row rows[] = {
        {"time = 0", false, 128, "trig:0 int:0 op:1", -1, ""},
        {"  Time   >=   -5  ", false, 128, "trig:0 int:-5 op:5", -1, ""},
        {"time\t=\n0", true, 128, "trig:0 int:0 op:1", -1, ""},
        {"time=2147483648", false, 128, "trig:0 int:2147483647 op:1", -1, ""},
        {"time <= -2147483649", false, 128, "trig:0 int:-2147483648 op:6", -1, ""},
        {"time > 1.5", false, 128, "trig:0 float:1.5 op:3", -1, ""},
        {"time < -.5", false, 128, "trig:0 float:-0.5 op:4", -1, ""},
        {"time != 0 , 1", true, 128, "trig:0 int:0 op:2", 10, ""},
        {"time != 0 , 1", false, 128, "", -1, "Malformed expression encountered: time != 0 , 1"},
        {"time = 0)", true, 128, "trig:0 int:0 op:1", 8, ""},
        {"time = 0)", false, 128, "", -1, "Malformed expression encountered: time = 0)"},
        {"time = 0 ]", true, 128, "trig:0 int:0 op:1", 9, ""},
        {"time = 0 1", false, 128, "", -1, "Died parsing time = 0 1"},
        {"time = 0 && ctrl", false, 128, "trig:0 int:0 op:1 trig:47 op:11", -1, ""},
        {"time = 0 + 1", false, 128, "trig:0 int:0 int:1 op:23 op:1", -1, ""},
        {"time =", false, 128, "", -1, "Malformed expression encountered: time ="},
        {"time = -", false, 128, "", -1, "Malformed expression encountered: time = -"},
        {"time == 0", false, 128, "", -1, "Malformed expression encountered: time == 0"},
        {"time = x", false, 128, "", -1, "Died parsing time = x"},
        {"time + 1", false, 128, "trig:0 int:1 op:23", -1, ""},
        {"time = [1,3]", false, 128, "trig:0 int:1 int:3 op:10 op:1", -1, ""},
        {"ctrl", false, 128, "trig:47", -1, ""},
        {"ctrl ,", true, 128, "trig:47", 5, ""},
        {"ctrl )", false, 128, "", -1, "Malformed expression encountered: ctrl )"},
        {"animelem = 2", false, 128, "trig:2", -1, ""},
        {"abs(-3) = 3", false, 128, "int:-3 trig:328 int:3 op:1", -1, ""},
        {"abs(-3)", true, 128, "int:-3 trig:328", -1, ""},
        {"time = 0", false, 3, "trig:0 int:0 op:1", -1, ""},
        {"time = 0", false, 2, "", -1, "Overabundance."},
        {"ctrl", false, 1, "trig:47", -1, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string("\"") + r.text + "\"" + (r.wantEnd ? " with end" : "") + " room " +
                     std::to_string(r.room));
        // Cleared for each row so that the error checked below comes from this parse and not from
        // an earlier failing row.
        LibError_Clear();
        ExprVal vals[EXPR_MAX_ITEMS];
        uint8_t types[EXPR_MAX_ITEMS];
        const char *end = nullptr;
        const int n = Expr_Parse(r.text, vals, types, c, r.room, r.wantEnd ? &end : nullptr, EXPR_KIND_ANY);
        EXPECT_EQ(DescribeItems(vals, types, n), r.items);
        for (int i = 0; i < n; i++)
            if (types[i] == EXPR_TRIG) TrigItem_Free(vals[i].trig);
        if (!n) {
            // rfind with position 0 can match only at the start, so this asks whether the library
            // text begins with the expected reason.
            EXPECT_EQ(LibError().rfind(r.error, 0), 0u) << LibError();
            continue;
        }
        if (r.wantEnd) {
            EXPECT_EQ(end, r.endAt < 0 ? r.text + strlen(r.text) : r.text + r.endAt);
        }
        // Expr_Compile takes no room argument, so rows with a reduced room have nothing comparable
        // to check in the compiled form.
        if (r.room < EXPR_MAX_ITEMS) continue;
        // compiled: the same items and end
        Expr e{};
        const char *compiledEnd = nullptr;
        ASSERT_EQ(Expr_Compile(r.text, &e, c, r.wantEnd ? &compiledEnd : nullptr, EXPR_KIND_ANY), 1);
        EXPECT_EQ(compiledEnd, end);
        // Even a lone trigger such as "ctrl" is stored as a list, here with count 1; only plain
        // numbers use the inline form, and no row has one by itself.
        ASSERT_GT(e.count, 0);
        EXPECT_EQ(DescribeItems(e.values.items, e.types.items, e.count), r.items);
        Expr_Free(&e);
    }
}

TEST_F(SlTest, ChangingCompiledExpressions) {
    CharData *c = NewChar();
    PlayerRec *p = NewPlayer(c, 1, 1, 1);
    p->var[1] = 7;
    struct Row {
        const char *text;
        bool halve;
        float factor;
        int type;
        double value;
    } rows[] = {
        {"7", true, 0, 1, 3},
        {"-7", true, 0, 1, -3},
        {"7.0", true, 0, 2, 3.5},
        {"var(1)", true, 0, 1, 3},
        {"var(1) + 0.0", true, 0, 2, 3.5},
        {"3", false, 1.5f, 2, 4.5},
        {"3.0", false, 2.0f, 2, 6.0},
        {"var(1)", false, 0.5f, 2, 3.5},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        Expr e{};
        ASSERT_EQ(Expr_Compile(r.text, &e, c, nullptr, 0), 1);
        if (r.halve)
            Expr_Halve(&e);
        else
            Expr_MulFloat(&e, r.factor);
        int32_t i = 0;
        float f = 0;
        EXPECT_EQ(Expr_Eval(p, &e, &i, &f), r.type);
        if (r.type == 1) {
            EXPECT_EQ(i, (int32_t)r.value);
        } else
            EXPECT_FLOAT_EQ(f, (float)r.value);
        Expr_Free(&e);
        EXPECT_EQ(e.count, 0);
    }
    Expr empty{};
    // Changing an empty expression leaves it empty; it must not turn into a stored zero.
    Expr_Halve(&empty);
    Expr_MulFloat(&empty, 2.0f);
    EXPECT_EQ(empty.count, 0);

    // a deep copy survives the original
    Expr src{};
    ASSERT_EQ(
        Expr_Compile("cond(var(1) = 7, helper(2), life, name = \"Tester\") + abs(-2)", &src, c, nullptr, 0),
        1);
    Expr dst{};
    // The target already holds a number, so the copy has to replace existing contents rather than
    // fill a blank expression.
    Expr_SetInt(&dst, 99);
    Expr_Copy(&dst, &src);
    // The source is freed before the copy is evaluated, so a shared trigger item, branch or string
    // would show up here. With var(1) at 7 the first branch asks a missing helper and gives 0 + 2;
    // once var(1) is 1, the name comparison gives 1 + 2.
    Expr_Free(&src);
    EXPECT_EQ(Expr_EvalInt(p, &dst, 0), 2); // helper(2) missing: bottom reads as 0 inside "+"
    p->var[1] = 1;
    EXPECT_EQ(Expr_EvalInt(p, &dst, 0), 3); // name = "Tester" is 1
    Expr_Free(&dst);

    // a computed redirection argument is an item list with its own evaluation program: each
    // copy owns its own, and freeing one leaves the others whole
    Expr withArg{};
    ASSERT_EQ(Expr_Compile("helper(var(1) + 1), life + 4", &withArg, c, nullptr, 0), 1);
    Expr copy{}, copy2{};
    ASSERT_EQ(Expr_Copy(&copy, &withArg), 1);
    // A copy made from a copy: freeing the middle one must hurt neither the original nor the last.
    // With var(1) at 1 the argument asks for helper 2.
    ASSERT_EQ(Expr_Copy(&copy2, &copy), 1);
    Expr_Free(&copy);
    EXPECT_EQ(Expr_EvalInt(p, &withArg, 0), 4); // no helper 2: bottom reads as 0 inside "+"
    Expr_Free(&withArg);
    EXPECT_EQ(Expr_EvalInt(p, &copy2, 0), 4);
    Expr_Free(&copy2);

    // Changed again and again, a list grows past the longest one a text compiles to; it keeps a
    // program that gives the list's value, and so does its copy.
    p->var[1] = 7;
    Expr grown{};
    ASSERT_EQ(Expr_Compile("var(1) + 0.0", &grown, c, nullptr, 0), 1);
    // Follows the expected value in the same order of steps as the expression, 7 times 1.5 per
    // round. After 40 rounds that is about 77 million, well within float range, and repeating the
    // order keeps the rounding comparable.
    float want = 7.0f;
    for (int k = 0; k < 40; ++k) {
        ASSERT_EQ(Expr_MulFloat(&grown, 3.0f), 1);
        ASSERT_EQ(Expr_Halve(&grown), 1);
        want = want * 3.0f / 2.0f;
    }
    EXPECT_GT(grown.count, (int)EXPR_MAX_ITEMS);
    Expr grownCopy{};
    ASSERT_EQ(Expr_Copy(&grownCopy, &grown), 1);
    for (const Expr *g : {&grown, &grownCopy}) {
        EXPECT_NE(g->program, nullptr);
        EXPECT_FLOAT_EQ(Expr_EvalFloat(p, g), want);
    }
    Expr_Free(&grown);
    Expr_Free(&grownCopy);

    Expr s{};
    Expr_SetFloat(&s, 1.25f);
    EXPECT_EQ(s.count, -1);
    EXPECT_FLOAT_EQ(Expr_EvalFloat(p, &s), 1.25f);
    // Setting an int over a stored float replaces the type as well as the number, so the next
    // reading gives 4 and not the old bits.
    Expr_SetInt(&s, 4);
    EXPECT_EQ(Expr_EvalInt(p, &s, 0), 4);
}

TEST_F(SlTest, DumpDescribesTheExpression) {
    NewChar();
    struct Row {
        const char *text;
        const char *dump;
    } rows[] = {
        {"5", "5 (int)"},
        {"2.5", "2.500000 (float)"},
        {"1 + 2.5", "\nData: 1,2.500000,23,\nTypes: int,float,oper,"},
        {"time > 3", "\nData: 0,3,3,\nTypes: trig,int,oper,"},
    };
    for (const Row &r : rows) {
        Expr e = Compile(r.text);
        Expr_Dump(&e, nullptr);
        EXPECT_EQ(LibError(), r.dump) << r.text;
    }
    Expr empty{};
    Expr_Dump(&empty, nullptr);
    EXPECT_EQ(LibError(), "<null>");
}

// Popping an empty stack reports 0 instead of ending the program. The same v is reused for both
// pushes, so the first value survives only because the stack holds its own copy, and values come
// back last in, first out.
TEST_F(SlTest, StackPushPop) {
    ExprVal v;
    int t;
    EXPECT_EQ(ExprStack_Pop(&v, &t), 0);
    v.i = 3;
    ExprStack_Push(v, EXPR_INT);
    v.f = 1.5f;
    ExprStack_Push(v, EXPR_FLOAT);
    EXPECT_EQ(ExprStack_Depth(), 2);
    ASSERT_EQ(ExprStack_Pop(&v, &t), 1);
    EXPECT_EQ(t, EXPR_FLOAT);
    EXPECT_FLOAT_EQ(v.f, 1.5f);
    ASSERT_EQ(ExprStack_Pop(&v, &t), 1);
    EXPECT_EQ(v.i, 3);
}

// Fatal ends at run time: the report goes to standard error with the library
// error text and the error ring, and the program exits with code 1.
using ExprDeathTest = SlTest;

TEST_F(ExprDeathTest, RunTimeFatalEnds) {
    // The threadsafe style starts the test program afresh for each child, so the exits below
    // happen in a separate process and this test goes on after each one. GoogleTest also runs
    // suites named DeathTest ahead of the others, before CompilingOnTwoThreads starts its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CharData *c = NewChar();
    PlayerRec *p = NewPlayer(c, 1, 1, 1);
    // These mismatches get through compilation; the int-only operators find the float operand only
    // when evaluated, and then end the program.
    Expr mismatch = Compile("1.5 & 1");
    EXPECT_EXIT(Expr_EvalInt(p, &mismatch, 0), ::testing::ExitedWithCode(1), "Type mismatch detected: 16");
    Expr mod = Compile("var(0) % 2.0");
    EXPECT_EXIT(Expr_EvalInt(p, &mod, 0), ::testing::ExitedWithCode(1), "Type mismatch detected: 27");
    Expr bnot = Compile("~1.0");
    EXPECT_EXIT(Expr_EvalInt(p, &bnot, 0), ::testing::ExitedWithCode(1), "Type mismatch detected: 22");

    // a malformed item list (an operator without operands)
    Expr bad{};
    bad.count = 1;
    bad.values.items = (ExprVal *)malloc(sizeof(ExprVal));
    bad.types.items = (uint8_t *)malloc(1);
    bad.values.items[0].i = OP_ADD;
    bad.types.items[0] = EXPR_OPER;
    exprs.push_back(bad);
    // The expected text is a regular expression, so the parentheses around the player's number
    // have to be escaped to match literally.
    EXPECT_EXIT(Expr_EvalInt(p, &bad, 0), ::testing::ExitedWithCode(1),
                "Fatal: Player Tester \\(1\\) in state 0: malformed expression");
    EXPECT_EXIT(Expr_EvalBool(p, &bad), ::testing::ExitedWithCode(1), "malformed expression");

    // the 129th value on the expression stack
    EXPECT_EXIT(
        {
            ExprVal v;
            v.i = 1;
            for (int i = 0; i <= EXPR_STACK_SIZE; i++)
                ExprStack_Push(v, EXPR_INT);
        },
        ::testing::ExitedWithCode(1), "Expression stack overflow.");
}

} // namespace

namespace {

// Random texts from the language's tokens: whatever compiles evaluates to a
// value (never a malformed result) and leaves the stack as it found it;
// whatever fails leaves a reason. Fixed seed; int-only operators are left out
// (a float operand there is a fatal type mismatch by design).
TEST_F(SlTest, RandomTextsCompileSafelyAndEvaluate) {
    CharData *c = NewChar(TK_VERSION_1_1);
    PlayerRec *p = NewPlayer(c, 1, 1, 1);
    PlayerRec *q = NewPlayer(c, 2, 2, 2);
    // Gives p a second player to refer to, so that tokens such as "p2dist x" have someone to
    // measure against.
    p->p2 = q;
    // Tokens are joined without separators, so neighbours can merge: "1" followed by "2.5" reads
    // as 12.5. Several are deliberately incomplete, like "sin(" or "parent,", to produce broken
    // texts as well as valid ones.
    const char *tokens[] = {
        "1",
        "2.5",
        "-3",
        "0",
        ".5",
        "+",
        "-",
        "*",
        "/",
        "**",
        "=",
        "!=",
        "<",
        ">=",
        "&&",
        "||",
        "^^",
        "!",
        "(",
        ")",
        "[",
        "]",
        ",",
        " ",
        "time",
        "var(",
        "fvar(",
        ":=",
        "life",
        "enemy,",
        "helper(1),",
        "p2dist x",
        "sin(",
        "ifelse(",
        "cond(",
        "abs(",
        "floor(",
        "log(",
        "const(data.life)",
        "statetype = A",
        "animelem = 1",
        "timemod = 2, 0",
        "random",
        "pi",
        "parent,",
        "e",
        "1/0",
        "gethitvar(xvel)",
        "numhelper",
    };
    const int nTokens = sizeof tokens / sizeof tokens[0];
    unsigned seed = 12345;
    auto next = [&]() {
        // Unsigned arithmetic wraps by definition, so the sequence is repeatable. The low bits of
        // such a generator repeat after very few steps, and the shift drops them before the
        // remainder picks a length or token.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int compiled = 0;
    for (int round = 0; round < 20000; round++) {
        std::string text;
        int len = 1 + (int)(next() % 10);
        for (int k = 0; k < len; k++)
            text += tokens[next() % nTokens];
        LibError_Clear();
        Expr e{};
        if (!Expr_Compile(text.c_str(), &e, c, nullptr, 0)) {
            // The list includes a blank, so a text can consist of blanks alone; that fails too but
            // isn't required to give a reason.
            if (text.find_first_not_of(' ') != std::string::npos) {
                ASSERT_NE(LibError()[0], 0) << "failure without a reason: " << text;
            }
            continue;
        }
        compiled++;
        int32_t i;
        float f;
        // 0 is the malformed result; int, float and bottom are all acceptable here, since a random
        // text may well divide by zero.
        ASSERT_NE(Expr_Eval(p, &e, &i, &f), 0) << text;
        // A leftover value would shift the operands of later evaluations and, over thousands of
        // rounds, fill the stack.
        ASSERT_EQ(ExprStack_Depth(), 0) << text;
        Expr copy{};
        ASSERT_EQ(Expr_Copy(&copy, &e), 1);
        // Freed before the copy is evaluated, so anything the two still shared would be used after
        // its release.
        Expr_Free(&e);
        ASSERT_NE(Expr_Eval(p, &copy, &i, &f), 0) << text;
        Expr_Free(&copy);
        if (round % 1000 == 0) ClearRings();
    }
    // Guards the test itself: if nearly every text were refused, the checks on evaluation and
    // copying would pass without having run.
    EXPECT_GT(compiled, 500);
}

} // namespace

namespace {

// Characters compile on the loading thread or the pre-caching thread at the
// same time: the nesting bound and the results are per thread.
TEST_F(SlTest, CompilingOnTwoThreads) {
    // One character per thread, since compiling raises the character's exprCount; the texts are
    // shared but only read.
    CharData *a = NewChar();
    CharData *b = NewChar();
    // Depth 60 must compile and depth 100 must fail. Two threads nesting 60 deep at once would
    // together pass 100, so a depth counter shared between them could refuse a valid text.
    std::string deep = std::string(60, '(') + "1" + std::string(60, ')');
    std::string tooDeep = std::string(100, '(') + "1" + std::string(100, ')');
    const char *texts[] = {"var(1) := 3 * (2 + time)",
                           "cond(1, sin(pi), 2)",
                           "helper(2), life > 3",
                           "1 +",
                           deep.c_str(),
                           tooDeep.c_str(),
                           "enemy, p2dist x = [0, 80]"};
    const int expected[] = {1, 1, 1, 0, 1, 0, 1};
    // Results are tallied in a counter owned by the calling thread and read only after both joins,
    // so the threads write no common test state.
    auto work = [&](CharData *c, int *failures) {
        for (int round = 0; round < 300; round++)
            for (int k = 0; k < 7; k++) {
                Expr e{};
                int ok = Expr_Compile(texts[k], &e, c, nullptr, 0);
                if (ok != expected[k]) (*failures)++;
                Expr_Free(&e);
            }
    };
    int fa = 0, fb = 0;
    std::thread t1(work, a, &fa);
    std::thread t2(work, b, &fb);
    t1.join();
    t2.join();
    EXPECT_EQ(fa, 0);
    EXPECT_EQ(fb, 0);
    // every successful compile counts, the cond branches and redirection arguments too: 1+4+2+1+1
    EXPECT_EQ(a->exprCount, 300 * 9);
    EXPECT_EQ(b->exprCount, 300 * 9);
}

} // namespace
