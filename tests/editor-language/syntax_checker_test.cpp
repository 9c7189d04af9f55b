// The engine-language checker and the section rules: problem lists per line
// against a fixture description, as tables of cases.
#include "tests/editor-language/syntax_support.h"

#include "engine/support/charcolours.h"

#include <string>

namespace {

// Each entry under Params has one value type or one option, so a case can aim at a single rule.
// The other elements serve other sections: bg_controller feeds [BG], bg_control [BGCtrl], fnt_def
// [Def] and data [Data]. The order of the state controllers matters, because ControllerTypeLines
// expects state numbers that follow it. The raw string ends at the first bracket followed by a
// double quote, so a pattern must not end in a closing bracket right before its quote.
const char *const fixtureXml = R"(<?xml version="1.0"?>
<!DOCTYPE ZWQSyntaxML>
<syntax>
  <trigger name="time"/>
  <trigger name="var" type="exp"/>
  <trigger name="sysvar" format="idexp"/>
  <trigger name="log" type="exp2"/>
  <trigger name="ifelse" type="exp3"/>
  <trigger name="numexplod" type="expopt"/>
  <trigger name="numhelper" type="nilexp"/>
  <trigger name="animelem" type="opint"/>
  <trigger name="timemod" type="opint2"/>
  <trigger name="projhit" type="op2int2" format="regexp" fmt_reg_exp="projhit\d*"/>
  <trigger name="command" type="opStr"/>
  <trigger name="pos" type="value" reg_exp="x|y"/>
  <trigger name="statetype" type="valueeq" reg_exp="s|c|a|l"/>
  <trigger name="hitdefattr" type="valueeq" reg_exp="[sca]+(,[nsha][atp])*"/>
  <trigger name="const" type="const"/>
  <trigger name="gethitvar" type="const"/>
  <trigger name="stagevar" type="const"/>
  <trigger name="ailevel" minver="1.1.1"/>
  <trigger name="oldtrig" deprecated="1.0"/>
  <consts name="const"><const name="data.life"/><const name="size.xscale"/></consts>
  <consts name="gethitvar"><const name="xvel"/></consts>
  <state_controller name="Params">
    <param name="p_int" type="int"/>
    <param name="p_int2" type="int2"/>
    <param name="p_int3" type="int3"/>
    <param name="p_intn" type="intn" max="2"/>
    <param name="p_intn1" type="intn"/>
    <param name="p_intfloat3" type="intfloat3"/>
    <param name="p_intfloat3opt" type="intfloat3opt"/>
    <param name="p_float" type="float"/>
    <param name="p_float2" type="float2"/>
    <param name="p_float2opt" type="float2opt"/>
    <param name="p_float3" type="float3"/>
    <param name="p_exp" type="exp"/>
    <param name="p_exp2" type="exp2"/>
    <param name="p_exp2value" type="exp2value" reg_exp="add|sub"/>
    <param name="p_exp3" type="exp3"/>
    <param name="p_exp4" type="exp4"/>
    <param name="p_expn" type="expn"/>
    <param name="p_exp2opt" type="exp2opt"/>
    <param name="p_exp3nil" type="exp3nil"/>
    <param name="p_string" type="string"/>
    <param name="p_strexp" type="strexp" reg_exp="s"/>
    <param name="p_strexp2" type="strexp2" reg_exp="s"/>
    <param name="p_strexp2nil" type="strexp2nil" reg_exp="s"/>
    <param name="p_expstr" type="expstr" reg_exp="on|off"/>
    <param name="p_expstrexp2" type="expstrexp2" reg_exp="a|b"/>
    <param name="p_value" type="value" reg_exp="[hl]+(,[hl]+)*"/>
    <param name="p_none"/>
    <param name="var" type="int" format="idexp"/>
    <param name="p_new" type="int" minver="2.0"/>
    <param name="p_old" type="int" deprecated="1.0"/>
    <param name="pattern" type="int" format="regexp" fmt_reg_exp="p\d+"/>
  </state_controller>
  <state_controller name="Newer" minver="2.0"/>
  <state_controller name="Older" deprecated="1.0"><param name="value" type="int"/></state_controller>
  <state_controller name="null"/>
  <bg_controller name="Normal"><param name="start" type="int2"/></bg_controller>
  <bg_control name="VelSet"><param name="x" type="float"/></bg_control>
  <fnt_def name="Bitmap"><param name="file" type="string"/></fnt_def>
  <data name="life" type="int"/>
</syntax>
)";

// GoogleTest builds a new object for each test, so each test loads its own definition from its own
// folder and no change to a definition reaches the next test.
class TarkoChecker : public ::testing::Test {
  protected:
    void SetUp() override {
        // Runs before a test body builds its documents; Formats later reads the colours back as
        // role names.
        installRoleColours();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a fixture that does not
        // load gives one clear failure and not a table full of wrong problem lists.
        ASSERT_TRUE(definition.load(writeFile(dir, "fixture.xml", fixtureXml)));
    }
    QTemporaryDir dir;
    // Documents get the address of this member. They are locals of the test bodies and helpers, so
    // they are gone before it is.
    QTarkoSyntaxProperties definition;
};

struct LineCase {
    // Each context line must end with a newline, since the count of newlines is the index of the
    // checked line. An empty context puts that line at index 0.
    const char *context; // lines before the checked one
    const char *line;
    // Problems in the form of problemsOf, joined by " | ": a letter, the column range with its end
    // excluded, and the message. In "p_int = 5.5" the value fills columns 8 to 10, which gives
    // "E8-11". Deprecated names give W, value lists that are too short give N, and the other
    // problems here give E. An empty string means that the line has no problem.
    const char *problems;
};

void checkCases(QTarkoSyntaxProperties &definition, const LineCase *cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const LineCase &c = cases[i];
        // The expectation below is the same source line for all rows, so this text is what tells
        // which case failed.
        SCOPED_TRACE(std::string(c.context) + c.line);
        const QString context = QString::fromUtf8(c.context);
        // The whole text goes into one document because the same line can be right or wrong
        // depending on the section and type above it.
        TarkoDocument doc(context + QString::fromUtf8(c.line), &definition);
        EXPECT_EQ(problemsOf(doc.line(context.count(QLatin1Char('\n')))), QString::fromUtf8(c.problems));
    }
}

// Puts the checked line inside a controller that has the parameters of the fixture, so parameter
// lines are judged by their value types.
const char *const P = "[Statedef 0]\n[State 0, 1]\ntype = Params\n";
// For trigger lines only. A null controller accepts any other parameter line, as the "anything =
// at all (" case in SectionRules shows, so a parameter case put here would pass without testing
// anything. DeepNestingGivesOneProblem also relies on this text being three lines long.
const char *const S = "[Statedef 0]\n[State 0, 1]\ntype = null\n";

} // namespace

// A list that is too short gives one N over the values present, even if a value is wrong as well:
// "p_int2 = x" gives N, while "p_int2 = x, 2" gives E for the x. Surplus values are reported from
// the comma on: in "p_intn1 = 1, 2" the comma is at column 11, which gives E11-14. The intn type
// without a max takes one value here, and with max="2" it takes two. The nil types accept -1 alone
// in place of the full list.
TEST_F(TarkoChecker, ValueTypes) {
    const LineCase cases[] = {
        {P, "p_int = 5", ""},
        {P, "p_int = -5", ""},
        {P, "p_int = 5.5", "E8-11 Unexpected token '5.5'"},
        {P, "p_int2 = 1, 2", ""},
        {P, "p_int2 = 1", "N9-10 This parameter requires 2 value(s)"},
        {P, "p_int2 = 1,", "N9-11 This parameter requires 2 value(s)"},
        {P, "p_int2 = x", "N9-10 This parameter requires 2 value(s)"},
        {P, "p_int2 = x, 2", "E9-10 Unexpected token 'x'"},
        {P, "p_int3 = 1, 2, 3", ""},
        {P, "p_int3 = 1, 2", "N9-13 This parameter requires 3 value(s)"},
        {P, "p_intn = 1, 2", ""},
        {P, "p_intn1 = 1, 2", "E11-14 Syntax error - code ends before line"},
        {P, "p_intfloat3 = 1, 2.5, 3, 4", ""},
        {P, "p_intfloat3 = 1.5, 2, 3, 4", "E14-17 Unexpected token '1.5'"},
        {P, "p_intfloat3opt = 1", ""},
        {P, "p_intfloat3opt = 1, 2.5", ""},
        {P, "p_float = 2", ""},
        {P, "p_float2 = 2", "N11-12 This parameter requires 2 value(s)"},
        {P, "p_float2opt = 1.5", ""},
        {P, "p_float3 = 1, 2, 3.5", ""},
        {P, "p_exp = time + 1", ""},
        {P, "p_exp2 = 1, time", ""},
        {P, "p_exp2value = 1, 2, Add", ""},
        {P, "p_exp2value = 1, 2, mul", "E20-23 Unknown parameter value 'mul'"},
        {P, "p_exp3 = 1, 2, 3", ""},
        {P, "p_exp4 = 1, 2, 3", "N9-16 This parameter requires 4 value(s)"},
        {P, "p_expn = 1, 2, 3, 4, 5", ""},
        {P, "p_exp2opt = 1", ""},
        {P, "p_exp3nil = -1", ""},
        {P, "p_exp3nil = -1, 2", "E14-17 Syntax error - code ends before line"},
        {P, "p_exp3nil = 1, 2, 3", ""},
        {P, "p_string = \"abc\"", ""},
        {P, "p_string = abc", "E11-14 Unexpected token 'abc'"},
        {P, "p_strexp = S5", ""},
        {P, "p_strexp2 = S5", "N12-14 This parameter requires 2 value(s)"},
        {P, "p_strexp2 = S5, 3", ""},
        {P, "p_strexp2nil = -1", ""},
        {P, "p_expstr = 1, on", ""},
        {P, "p_expstr = 1", ""},
        {P, "p_expstr = 1, maybe", "E14-19 Unknown parameter value 'maybe'"},
        {P, "p_expstrexp2 = 1, A, 2", ""},
        {P, "p_value = H, L", ""},
        {P, "p_value = H, X", "E10-14 Unknown parameter value 'h,x'"},
        {P, "p_none = whatever (1", ""},
        {P, "var(5) = 1", ""},
        {P, "var(x) = 1",
         "E4-5 Unknown trigger 'x' | E0-6 Unknown parameter 'var' for the 'Params' controller"},
        {P, "p_unknown = 1", "E0-9 Unknown parameter 'p_unknown' for the 'Params' controller"},
        {P, "p_new = 1",
         "E0-5 Parameter invalid for the T.A.R.K.O. version of the current project | "
         "E6-9 Syntax error - code ends before line"},
        {P, "p_old = 1", "W0-5 Parameter deprecated in the T.A.R.K.O 1.0"},
        {P, "p12 = 1", ""},
        {P, "P_INT = 1", ""},
    };
    // The division gives the number of rows, so a new row needs no other change. It works only
    // while cases is an array; a pointer would give a wrong count.
    checkCases(definition, cases, sizeof cases / sizeof cases[0]);
}

// Where the text ends too early, the problem is an empty token with an empty range: "trigger1 =
// time = [1, 10" is 24 characters long and gives E24-24. Text left over after a complete
// expression is reported from its first character to the end of the line. The fixture lists no
// names for stagevar, so reading stops at its bracket in column 19 and the rest of the line
// becomes the problem. A trigger line outside any section, the last case, is accepted.
TEST_F(TarkoChecker, ExpressionsAndTriggers) {
    const LineCase cases[] = {
        {S, "trigger1 = !time && time", ""},
        {S, "trigger1 = var(3) := 5", ""},
        {S, "trigger1 = time = [1, 10)", ""},
        {S, "trigger1 = time = (1, 10]", ""},
        {S, "trigger1 = time = [1, 10", "E24-24 Unexpected token ''"},
        {S, "trigger1 = time 5", "E16-17 Syntax error - code ends before line"},
        {S, "trigger1 = foo", "E11-14 Unknown trigger 'foo'"},
        {S, "trigger1 = ailevel", "E11-18 Trigger invalid for the T.A.R.K.O. version of the current project"},
        {S, "trigger1 = oldtrig", "W11-18 Trigger deprecated in the T.A.R.K.O 1.0"},
        {S, "trigger1 = log(2, time)", ""},
        {S, "trigger1 = ifelse(1, 2, 3)", ""},
        {S, "trigger1 = numexplod", ""},
        {S, "trigger1 = numexplod(5) + numhelper(1) > 0", ""},
        {S, "trigger1 = animelem = 2", ""},
        {S, "trigger1 = animelem = 2, >= -1", ""},
        {S, "trigger1 = timemod = 4, 0", ""},
        {S, "trigger1 = projhit12 = 1, > 5", ""},
        {S, "trigger1 = command = \"QCF\"", ""},
        {S, "trigger1 = command != \"x\"", ""},
        {S, "trigger1 = command = QCF", "E21-24 Unexpected token 'QCF'"},
        {S, "trigger1 = pos x > 10", ""},
        {S, "trigger1 = pos z", "E15-16 Unknown value"},
        {S, "trigger1 = statetype = S", ""},
        {S, "trigger1 = statetype != Q", "E24-25 Unknown value"},
        {S, "trigger1 = statetype = 5", "E23-24 Unknown value | E23-24 Syntax error - code ends before line"},
        {S, "trigger1 = hitdefattr = SC, NA, SA", ""},
        {S, "trigger1 = hitdefattr = SC, NX", "E24-30 Unknown value"},
        {S, "trigger1 = ifelse(hitdefattr = SA, time, 1)", ""},
        {S, "trigger1 = const(data.life) > 0", ""},
        {S, "trigger1 = const(Data.Power)", "E17-27 Unknown constant 'Data.Power'"},
        {S, "trigger1 = gethitvar(xvel)", ""},
        {S, "trigger1 = stagevar(info.name) = \"x\"", "E19-36 Syntax error - code ends before line"},
        {S, "trigger1 = root, time", ""},
        {S, "trigger1 = helper(2), var(1)", ""},
        {S, "trigger1 = target, time", ""},
        {S, "trigger1 = sysvar(2) = 1", ""},
        {S, "trigger1 = -time", ""},
        {S, "trigger1 = 1 - -2", ""},
        {S, "trigger1 = 2 ** 3 % 2 | 1 ^ 0 & 1", ""},
        {S, "trigger1 = time && (time || !time)", ""},
        {S, "triggerall = time", ""},
        {S, "trigger12 = time", ""},
        {"", "trigger1 = time", ""},
    };
    checkCases(definition, cases, sizeof cases / sizeof cases[0]);
}

// Some keys belong to the section and need no entry in the fixture: persistent and ignorehitpause
// in a state controller, time and ctrlid in a [BGCtrl]. Without a known type a state controller
// still takes trigger lines, but a parameter line is refused from column 0 to its end. An unknown
// key can give several problems, because reading goes on after the first: "q = y" reports the key
// twice, then the equals sign, then the rest. For a bad command the range covers the whole
// element, so "a b, c" gives E10-13 for "a b".
TEST_F(TarkoChecker, SectionRules) {
    const LineCase cases[] = {
        {"[Remap]\n", "x = y", ""},
        {"[Remap]\n", "q = y",
         "E0-1 Unknown 'Remap' parameter | E0-1 Unexpected token 'q' | E2-3 Unexpected token '=' | "
         "E4-5 Syntax error - code ends before line"},
        {"[Remap]\n", "x = q", "E4-5 Unknown 'Remap' value | E4-5 Syntax error - code ends before line"},
        {"[Remap]\n", "x = 5", "E4-5 Unexpected token '5'"},
        {"[Defaults]\n", "command.time = 15", ""},
        {"[Command]\n", "name = \"QCF_x\"", ""},
        {"[Command]\n", "command = ~30$B, F, x", ""},
        {"[Command]\n", "command = ~D, DF, F, x+y", ""},
        {"[Command]\n", "command = />~F, $DB", ""},
        {"[Command]\n", "command = $x", "E10-12 Unknown command key"},
        {"[Command]\n", "command = a+", "E10-12 Unknown command key"},
        {"[Command]\n", "command = /a/b", "E10-14 Unknown command key"},
        {"[Command]\n", "command = a b, c", "E10-13 Unknown command key"},
        {"[Command]\n", "time = 15", ""},
        {"[Command]\n", "buffer.time = x", "E14-15 Unexpected token 'x'"},
        {"[Command]\n", "foo = 1",
         "E0-3 Unknown 'Command' parameter | E0-3 Unexpected token 'foo' | E4-7 Syntax error - code ends "
         "before line"},
        {"[Statedef 0]\n", "type = S", ""},
        {"[Statedef 0]\n", "type = Q", "E7-8 Unknown 'StateDef type' value 'Q'"},
        {"[Statedef 0]\n", "movetype = x", "E11-12 Unknown 'StateDef movetype' value 'x'"},
        {"[Statedef 0]\n", "physics = N", ""},
        {"[Statedef 0]\n", "velset = 1, -2.5", ""},
        {"[Statedef 0]\n", "anim = 5 + time", ""},
        {"[Statedef 0]\n", "foo = 3", "E0-3 Unknown 'StateDef' parameter 'foo'"},
        {"[Quotes]\n", "victory1 = \"Hi\"", ""},
        {"[Quotes]\n", "victory100 = \"x\"", "E0-10 Unknown 'Quotes' parameter"},
        {"[Begin Action 0]\n", "0,0, 0,0, 5", ""},
        {"[Begin Action 0]\n", "0,0, 0,0, 5, , A", ""},
        {"[Begin Action 0]\n", "0,0, 0,0, 5, H, as255d0", ""},
        {"[Begin Action 0]\n", "0,0, 0,0, 5, , AS1D255", ""},
        {"[Begin Action 0]\n", "0,0, 0,0, 5, X", "E13-14 Unknown flip type"},
        {"[Begin Action 0]\n", "0,0, 0,0, 5, , B", "E15-16 Unknown transparency"},
        {"[Begin Action 0]\n", "0,0, 0,0, 5, , , 1.5, 2, 45", ""},
        {"[Begin Action 0]\n", "0,0, 0,0", "E8-8 Unexpected token '' | E8-8 Unexpected token ''"},
        {"[Begin Action 0]\n", "Clsn2Default: 1", ""},
        {"[Begin Action 0]\n", "Clsn2[0] = -10, 0, 10, -70", ""},
        {"[Begin Action 0]\n", "Clsn1: 2", ""},
        {"[Begin Action 0]\n", "LoopStart", ""},
        {"[Begin Action 0]\n", "Interpolate Offset", ""},
        {"[Begin Action 0]\n", "Interpolate Blur", "E12-16 Unknown interpolation"},
        {"[Info]\n", "name = \"A\"", ""},
        {"[Info]\n", "versiondate = 04,14,2002", ""},
        {"[Info]\n", "versiondate = 04/14/2002", ""},
        {"[Info]\n", "tarkoversion = 1.1", ""},
        {"[Info]\n", "tarkoversion = 1,1,0", ""},
        {"[Info]\n", "pal.defaults = 1, 2, 3", ""},
        {"[Info]\n", "localcoord = 320, 240", ""},
        {"[Info]\n", "foo = 1",
         "E0-3 Unknown 'Info'' parameter | E0-3 Unexpected token 'foo' | E4-7 Syntax error - code ends "
         "before line"},
        {"[Palette Keymap]\n", "a2 = 3", ""},
        {"[Data]\n", "life = 1000", ""},
        {"[Data]\n", "life = x", "E7-8 Unexpected token 'x'"},
        {"[State 0, 1]\ntype = Params\n", "persistent = 0", ""},
        {"[State 0, 1]\ntype = Params\n", "ignorehitpause = time > 1", ""},
        {"[State 0, 1]\ntype = null\n", "anything = at all (", ""},
        {"[State 0, 1]\ntype = Unknown\n", "trigger1 = time", ""},
        {"[State 0, 1]\ntype = Unknown\n", "value = 1", "E0-9 Syntax error - code ends before line"},
        {"[State 0, 1]\n", "value = 1", "E0-9 Syntax error - code ends before line"},
        {"[BGCtrl x]\ntype = VelSet\n", "time = 1, 2, 3", ""},
        {"[BGCtrl x]\ntype = VelSet\n", "time = 1, 2, 3, 4", "E14-17 Syntax error - code ends before line"},
        {"[BGCtrl x]\ntype = VelSet\n", "ctrlid = 1, 2", ""},
        {"[BGCtrl x]\ntype = VelSet\n", "x = 1.5", ""},
        {"[BGCtrl x]\n", "x = 1.5", "E0-7 Syntax error - code ends before line"},
        {"[BG 1]\ntype = Normal\n", "start = 1, 2", ""},
        {"[Def]\ntype = Bitmap\n", "file = \"f.png\"", ""},
    };
    checkCases(definition, cases, sizeof cases / sizeof cases[0]);
}

// A [Palette Keymap] takes the keys the engine reads for the buttons, and no other.
TEST_F(TarkoChecker, PaletteKeymapTakesTheEnginesKeysAlone) {
    // Buttons count from 1 up to and including CHAR_COLOURS. The keys come from the engine itself,
    // so a key changed there fails here until the checker follows.
    for (int button = 1; button <= CHAR_COLOURS; ++button) {
        // The case below keeps only a pointer into this string, so the string must be a named
        // local that lives until the check is done.
        const std::string line = std::string(CharColour_KeymapKey(button)) + " = 3";
        const LineCase c = {"[Palette Keymap]\n", line.c_str(), ""};
        checkCases(definition, &c, 1);
    }
    // Near misses of the accepted keys: a2 is taken in SectionRules, while a3 is refused. The
    // columns for a3 lie one further on because the key is one character longer.
    const LineCase refused[] = {
        {"[Palette Keymap]\n", "s = 3",
         "E0-1 Unknown 'Palette Keymap' parameter | E0-1 Unexpected token 's' | E2-3 Unexpected token '=' | "
         "E4-5 Syntax error - code ends before line"},
        {"[Palette Keymap]\n", "a3 = 3",
         "E0-2 Unknown 'Palette Keymap' parameter | E0-2 Unexpected token 'a3' | E3-4 Unexpected token '=' | "
         "E5-6 Syntax error - code ends before line"},
        {"[Palette Keymap]\n", "d = 3",
         "E0-1 Unknown 'Palette Keymap' parameter | E0-1 Unexpected token 'd' | E2-3 Unexpected token '=' | "
         "E4-5 Syntax error - code ends before line"},
    };
    checkCases(definition, refused, sizeof refused / sizeof refused[0]);
}

// The state of a block tells how the lines after it are read. 32 means that no usable type was
// chosen: the type is unknown, too new, or given a second time. State controllers count from 33 in
// the order of the fixture, so Params is 33 and Older is 35; a controller inserted before them
// shifts these numbers. A deprecated type is still chosen and only warns. In a [Statedef] the type
// line is an ordinary parameter, so even a wrong value leaves the state at 4.
TEST_F(TarkoChecker, ControllerTypeLines) {
    const struct {
        const char *text;
        int state;
        const char *problems;
    } cases[] = {
        {"[State 0, 1]\ntype = Params", 33, ""},
        {"[State 0, 1]\ntype = params", 33, ""},
        {"[State 0, 1]\ntype = Unknown", 32,
         "E7-14 Unknown 'State' type | E7-14 Syntax error - code ends before line"},
        {"[State 0, 1]\ntype = Newer", 32,
         "E7-12 Controller invalid for the T.A.R.K.O. version of the current project | "
         "E7-12 Syntax error - code ends before line"},
        {"[State 0, 1]\ntype = Older", 35, "W7-12 State controller deprecated in the T.A.R.K.O 1.0"},
        {"[State 0, 1]\ntype = null\ntype = null", 32,
         "E7-11 Unknown 'State' type | E7-11 Syntax error - code ends before line"},
        {"[Statedef 0]\ntype = Params", 4, "E7-13 Unknown 'StateDef type' value 'Params'"},
        {"[BG 1]\ntype = Normal", 200, ""},
        {"[BG 1]\ntype = Foo", 32, "E7-10 Unknown 'BG' type | E7-10 Syntax error - code ends before line"},
        {"[BGCtrl x]\ntype = VelSet", 210, ""},
        {"[BGCtrl x]\ntype = Foo", 32,
         "E7-10 Unknown 'BG Ctrl' type | E7-10 Syntax error - code ends before line"},
        {"[Def]\ntype = Bitmap", 250, ""},
        {"[Def]\ntype = x", 32, "E7-8 Unknown 'Def' type | E7-8 Syntax error - code ends before line"},
        {"[Data]\ntype = 1", 32, "E7-8 Unknown 'State' type | E7-8 Syntax error - code ends before line"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        TarkoDocument doc(text, &definition);
        // The texts have no newline at the end; with one, the last block would be an empty line
        // and not the type line under test.
        const QTextBlock last = doc.document.lastBlock();
        EXPECT_EQ(last.userState(), c.state);
        EXPECT_EQ(problemsOf(last), QString::fromUtf8(c.problems));
    }
}

TEST_F(TarkoChecker, Formats) {
    TarkoDocument doc(QStringLiteral("[State 0, 1]\ntype = Params\n"
                                     "p_strexp = S5\n"
                                     "trigger1 = const(data.life) > 0 && root, pos x\n"
                                     "p_int = x\n"),
                      &definition);
    const struct {
        int line;
        int column;
        const char *role;
    } cases[] = {
        {1, 0, "keyword"},  {1, 7, "controller"}, {2, 0, "keyword"}, {2, 11, "value"},  {2, 12, "number"},
        {3, 0, "keyword"},  {3, 11, "trigger"},   {3, 17, "const"},  {3, 30, "number"}, {3, 35, "trigger"},
        {3, 41, "trigger"}, {3, 45, "value"},     {4, 8, "error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
        EXPECT_EQ(roleNameAt(doc.line(c.line), c.column), QString::fromUtf8(c.role));
    }
    // Without error display the same line has no problem and no underline.
    TarkoDocument quiet(QStringLiteral("[State 0, 1]\ntype = Params\np_int = x\n"), &definition, false);
    // The same x at column 8 has the role "error" in the document above; here roleNameAt gives
    // "-", which stands for no role.
    EXPECT_EQ(problemsOf(quiet.line(2)), QString());
    EXPECT_EQ(roleNameAt(quiet.line(2), 8), QStringLiteral("-"));
}

// The document has one parameter and one controller type that both need version 2.0, so the change
// must reach the problem lists and the block states alike.
TEST_F(TarkoChecker, VersionChangeChecksAgain) {
    TarkoDocument doc(QStringLiteral("[State 0, 1]\ntype = Params\np_new = 1\n[State 0, 2]\ntype = Newer"),
                      &definition);
    EXPECT_NE(problemsOf(doc.line(2)), QString());
    EXPECT_EQ(doc.line(4).userState(), 32);
    // The major version is in the top byte, so this is 2.0, the minver of p_new and Newer. Nothing
    // else is called before the next expectations: setVersion has to check the text again by
    // itself.
    doc.processor.setVersion(0x02000000);
    EXPECT_EQ(problemsOf(doc.line(2)), QString());
    // Newer is the second state controller of the fixture, hence 33 + 1.
    EXPECT_EQ(doc.line(4).userState(), 34);
}

// Expressions nest through eight levels of the grammar per bracket or
// negation; past 256 levels the rest of the line is given up with one problem.
TEST_F(TarkoChecker, DeepNestingGivesOneProblem) {
    // The expression starts at column 11, so the first refused character is at 11 + 256 = 267, the
    // 257th opener. In the mixed case that offset is even, which makes it a bracket and not a
    // negation. The last case stays below the limit with 255 brackets and must give no problem, so
    // the limit is tested from both sides.
    const struct {
        QString line;
        const char *problems;
    } cases[] = {
        {QStringLiteral("trigger1 = ") + QString(100000, QLatin1Char('(')), "E267-268 Unexpected token '('"},
        {QStringLiteral("trigger1 = ") + QString(100000, QLatin1Char('!')), "E267-268 Unexpected token '!'"},
        {QStringLiteral("trigger1 = ") + QStringLiteral("(!").repeated(50000),
         "E267-268 Unexpected token '('"},
        {QStringLiteral("trigger1 = ") + QString(255, QLatin1Char('(')) + QStringLiteral("time") +
             QString(255, QLatin1Char(')')),
         ""},
    };
    for (const auto &c : cases) {
        TarkoDocument doc(QString::fromUtf8(S) + c.line, &definition);
        EXPECT_EQ(problemsOf(doc.line(3)), QString::fromUtf8(c.problems));
    }
}
