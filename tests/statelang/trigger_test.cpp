// Trigger compiler: names and codes, redirections, comparison forms, version
// gates, compile errors, and the trigger-array test of a controller.
#include <cstring>
#include <string>
#include <vector>

#include "engine/support/slotarray.h"
#include "engine/statelang/params.h"
#include "tests/statelang/statelang_fixture.h"

namespace {

// Returns the trigger that the compiler put last, or null when the expression is empty or ends in
// something else, such as a number or an operator. Arguments are stored before the trigger that
// takes them, so for "sin(1)" the last of the two items is sin itself.
const TriggerItem *LastTrigger(const Expr &e) {
    if (e.count <= 0 || e.types.items[e.count - 1] != EXPR_TRIG) return nullptr;
    return e.values.items[e.count - 1].trig;
}

// One source text with the code, the type flag and the item count expected of it. Several texts
// may share a code: win, winko and wintime are all 109 and are told apart by the param field,
// which ComparisonFormsAndSelectors checks.
struct NameCase {
    const char *text;
    int code;
    int isFloat;
    int items; // items of the whole expression
};

TEST_F(SlTest, EveryTriggerNameCompilesToItsCodeAndType) {
    // The table needs a 1.1 character, because names such as camerazoom, screenwidth and leftedge
    // are refused at 1.0, as VersionGates shows.
    NewChar(TK_VERSION_1_1);
    const NameCase cases[] = {
        {"time", 0, 0, 1},
        {"TIME", 0, 0, 1},
        {"StateTime", 0, 0, 1},
        {"animtime", 1, 0, 1},
        {"animelem = 1", 2, 0, 1},
        {"anim", 3, 0, 1},
        {"pos x", 4, 1, 1},
        {"screenpos y", 5, 1, 1},
        {"vel X", 6, 1, 1},
        {"timemod = 4, 0", 7, 0, 1},
        {"p2dist x", 8, 1, 1},
        {"p2bodydist y", 9, 1, 1},
        {"p2life", 10, 0, 1},
        {"frontedgedist", 11, 0, 1},
        {"frontedgebodydist", 11, 0, 1},
        {"backedgedist", 12, 0, 1},
        {"backedgebodydist", 12, 0, 1},
        {"life", 15, 0, 1},
        {"lifemax", 16, 0, 1},
        {"power", 17, 0, 1},
        {"powermax", 18, 0, 1},
        {"alive", 19, 0, 1},
        {"command = \"hadouken\"", 20, 0, 1},
        {"camerapos x", 21, 1, 1},
        {"camerazoom", 22, 1, 1},
        {"ailevel", 25, 0, 1},
        {"hitcount", 30, 0, 1},
        {"uniqhitcount", 31, 0, 1},
        {"movehit", 32, 0, 1},
        {"moveguarded", 33, 0, 1},
        {"movecontact", 34, 0, 1},
        {"movereversed", 35, 0, 1},
        {"inguarddist", 36, 0, 1},
        {"stateno", 40, 0, 1},
        {"prevstateno", 41, 0, 1},
        {"p2stateno", 42, 0, 1},
        {"statetype = S", 43, 0, 1},
        {"p2statetype = A", 44, 0, 1},
        {"movetype = I", 45, 0, 1},
        {"p2movetype = H", 46, 0, 1},
        {"ctrl", 47, 0, 1},
        {"hitdefattr = SC, NA", 48, 0, 1},
        {"random", 51, 0, 1},
        {"numproj", 60, 0, 1},
        {"projhit = 1", 62, 0, 1},
        {"projguarded5 = 1", 63, 0, 1},
        {"projcontact12 = 0, > 3", 64, 0, 1},
        {"p1name = \"a\"", 90, 0, 1},
        {"name = \"a\"", 90, 0, 1},
        {"p2name = \"a\"", 91, 0, 1},
        {"p3name = \"a\"", 92, 0, 1},
        {"p4name != \"a\"", 93, 0, 1},
        {"authorname = \"a\"", 94, 0, 1},
        {"numpartner", 95, 0, 1},
        {"numenemy", 96, 0, 1},
        {"id", 97, 0, 1},
        {"facing", 99, 0, 1},
        {"hitfall", 100, 0, 1},
        {"hitshakeover", 101, 0, 1},
        {"hitover", 102, 0, 1},
        {"hitvel y", 103, 1, 1},
        {"hitpausetime", 104, 0, 1},
        {"canrecover", 105, 0, 1},
        {"palno", 107, 0, 1},
        {"winperfect", 108, 0, 1},
        {"win", 109, 0, 1},
        {"winko", 109, 0, 1},
        {"wintime", 109, 0, 1},
        {"lose", 110, 0, 1},
        {"loseko", 110, 0, 1},
        {"losetime", 110, 0, 1},
        {"drawgame", 111, 0, 1},
        {"matchover", 112, 0, 1},
        {"gametime", 113, 0, 1},
        {"roundno", 114, 0, 1},
        {"roundstate", 115, 0, 1},
        {"matchno", 116, 0, 1},
        {"roundsexisted", 117, 0, 1},
        {"teamside", 120, 0, 1},
        {"teammode = simul", 121, 0, 1},
        {"ishometeam", 122, 0, 1},
        {"numexplod", 150, 0, 1},
        {"numexplod(2)", 341, 0, 2},
        {"numtarget", 160, 0, 1},
        {"numtarget(1)", 342, 0, 2},
        {"gethitvar(xvel)", 180, 1, 1},
        {"gethitvar(damage)", 180, 0, 1},
        {"gethitvar( fall.envshake.freq )", 180, 1, 1},
        {"const(data.life)", 181, 0, 1},
        {"const(velocity.walk.fwd.x)", 181, 1, 1},
        {"const(Size.XScale)", 181, 1, 1},
        {"stagevar(info.name) = \"a\"", 182, 0, 1},
        {"tickspersecond", 190, 0, 1},
        {"ishelper", 201, 0, 1},
        {"ishelper(3)", 335, 0, 2},
        {"numhelper", 202, 0, 1},
        {"numhelper(3)", 336, 0, 2},
        {"parentdist x", 203, 1, 1},
        {"rootdist y", 204, 1, 1},
        {"standby", 205, 0, 1},
        {"gamewidth", 210, 1, 1},
        {"gameheight", 211, 1, 1},
        {"screenwidth", 212, 1, 1},
        {"screenheight", 213, 1, 1},
        {"backedge", 214, 1, 1},
        {"frontedge", 215, 1, 1},
        {"leftedge", 216, 1, 1},
        {"rightedge", 217, 1, 1},
        {"topedge", 218, 1, 1},
        {"bottomedge", 219, 1, 1},
        {"pi", 300, 1, 1},
        {"e", 301, 1, 1},
        {"ifelse(1, 2, 3)", 305, 0, 4},
        {"log(2, 8)", 310, 1, 3},
        {"sin(1)", 320, 1, 2},
        {"cos(1)", 321, 1, 2},
        {"tan(1)", 322, 1, 2},
        {"asin(1)", 323, 1, 2},
        {"acos(1)", 324, 1, 2},
        {"atan(1)", 325, 1, 2},
        {"exp(1)", 326, 1, 2},
        {"ln(1)", 327, 1, 2},
        {"abs(1)", 328, 0, 2},
        {"floor(1.5)", 329, 0, 2},
        {"ceil(1.5)", 330, 0, 2},
        {"animelemtime(1)", 331, 0, 2},
        {"animexist(1)", 332, 0, 2},
        {"selfanimexist(1)", 333, 0, 2},
        {"playeridexist(1)", 334, 0, 2},
        {"projhittime(1)", 337, 0, 2},
        {"projguardedtime(1)", 338, 0, 2},
        {"projcontacttime(1)", 339, 0, 2},
        {"numprojid(1)", 340, 0, 2},
        {"var(1)", 343, 0, 2},
        {"fvar(1)", 344, 1, 2},
        {"sysvar(1)", 345, 0, 2},
        {"sysfvar(1)", 346, 1, 2},
        {"projcanceltime(1)", 347, 0, 2},
        {"animelemno(1)", 348, 0, 2},
        {"const240p(1)", 349, 1, 2},
        {"const480p(1)", 350, 1, 2},
        {"const720p(1)", 351, 1, 2},
        {"cond(1, 5, 6)", 400, 0, 1},
        {"var(1 + var(2))", 343, 0, 5},
        {"sin ( pi / 2 )", 320, 1, 4},
    };
    // Names that work with or without an argument appear twice with different codes: numexplod is
    // 150 as one item, while numexplod(2) is 341 as two items. For gethitvar and const the float
    // flag follows the member named, so xvel gives 1 and damage gives 0 under the same code 180.
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.text);
        Expr e = Compile(c.text);
        // The count covers arguments and operators too. "var(1 + var(2))" gives 1, 2, the inner
        // var, the plus and the outer var, hence 5.
        EXPECT_EQ(e.count, c.items);
        const TriggerItem *t = LastTrigger(e);
        // An assertion rather than an expectation, since the lines below read through the pointer;
        // a null here ends the whole test, and the trace names the text that caused it.
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->code, c.code);
        EXPECT_EQ(t->isFloat, c.isFloat);
        EXPECT_EQ(t->redirect, REDIR_NONE);
    }
}

// Expected contents of the trigger item's fields, whose meaning depends on the trigger. For
// animelem, param is the element less one ("animelem = 2" gives 1); for timemod it is the divisor;
// for projhit5 it is the 5, with the 0 or 1 after the equals sign in value. For pos the axis goes
// into operand, so y gives 1.
struct FieldCase {
    const char *text;
    int cmpOp, operand, operand2, param, value;
};

// A bare "animelem = 2" or "projhit = 0" is stored as the closed range 0 to 0, whereas a written
// second part such as "animelem = 3, 4" becomes CMP_EQ with operand 4. State letters, team modes
// and command labels are turned into numbers at compile time, with letter case ignored for the
// state letters and team modes.
TEST_F(SlTest, ComparisonFormsAndSelectors) {
    NewChar();
    const FieldCase cases[] = {
        {"animelem = 2, >= 3", CMP_GE, 3, 0, 1, 0},
        {"animelem = 2", CMP_RANGE_CC, 0, 0, 1, 0},
        {"animelem = 1, = [2, 5)", CMP_RANGE_CO, 2, 5, 0, 0},
        {"animelem = 1, = (2,5]", CMP_RANGE_OC, 2, 5, 0, 0},
        {"animelem = 1, = (2,5)", CMP_RANGE_OO, 2, 5, 0, 0},
        {"animelem = 1, = [-2,5]", CMP_RANGE_CC, -2, 5, 0, 0},
        {"animelem = 3, != 2", CMP_NE, 2, 0, 2, 0},
        {"animelem = 3, < -2", CMP_LT, -2, 0, 2, 0},
        {"animelem = 3, <= 2", CMP_LE, 2, 0, 2, 0},
        {"animelem = 3, > 2", CMP_GT, 2, 0, 2, 0},
        {"animelem = 3, 4", CMP_EQ, 4, 0, 2, 0},
        {"timemod = 4, 0", CMP_EQ, 0, 0, 4, 0},
        {"timemod = 10, = [2,3]", CMP_RANGE_CC, 2, 3, 10, 0},
        {"projhit5 = 1, < 10", CMP_LT, 10, 0, 5, 1},
        {"projhit = 0", CMP_RANGE_CC, 0, 0, 0, 0},
        {"projcontact = 1", CMP_RANGE_CC, 0, 0, 0, 1},
        {"statetype = A", CMP_EQ, 3, 0, 0, 0},
        {"statetype != A", CMP_NE, 3, 0, 0, 0},
        {"StateType=a", CMP_EQ, 3, 0, 0, 0},
        {"statetype = L", CMP_EQ, 4, 0, 0, 0},
        {"movetype = H", CMP_EQ, 2, 0, 0, 0},
        {"p2movetype != i", CMP_NE, 0, 0, 0, 0},
        {"teammode = turns", CMP_EQ, 3, 0, 0, 0},
        {"teammode != Single", CMP_NE, 0, 0, 0, 0},
        {"command = \"QCF_a\"", CMP_EQ, 11, 0, 0, 0},
        {"command != \"x\"", CMP_NE, 12, 0, 0, 0},
        {"hitdefattr = SC, NA, SA, HA", CMP_EQ, 59, 0, 0, 0},
        {"hitdefattr != A, AA", CMP_NE, 60, 0, 0, 0},
        {"win", 0, 0, 0, -1, 0},
        {"winko", 0, 0, 0, 1, 0},
        {"WinTime", 0, 0, 0, 3, 0},
        {"losetime", 0, 0, 0, 3, 0},
        {"frontedgebodydist", 0, 0, 0, 1, 0},
        {"pos y", 0, 1, 0, 0, 0},
        {"gethitvar(fall.yvel)", 0, 26, 0, 0, 0},
        {"const(data.floatpersistindex)", 0, 64, 0, 0, 0},
        {"stagevar(info.author) = \"me\"", CMP_EQ, 1, 0, 4, 0},
        {"stagevar(info.displayname) = \"me\"", CMP_EQ, 1, 0, 1, 0},
        {"name = \"Iron Heron\"", CMP_EQ, 1, 0, 0, 0},
    };
    // All five fields are compared in every row, so a zero in the table is a requirement too: a
    // field that the form does not use must stay 0.
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.text);
        Expr e = Compile(c.text);
        const TriggerItem *t = LastTrigger(e);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->cmpOp, c.cmpOp);
        EXPECT_EQ(t->operand, c.operand);
        EXPECT_EQ(t->operand2, c.operand2);
        EXPECT_EQ(t->param, c.param);
        EXPECT_EQ(t->value, c.value);
    }
    // The table cannot show the text of a string comparison, so it is checked here: the data field
    // holds it without the quotes and with its capitals and its space kept.
    Expr s = Compile("name = \"Iron Heron\"");
    EXPECT_STREQ((const char *)LastTrigger(s)->data, "Iron Heron");
    // cond is a single item that keeps its three arguments behind data and their number in
    // operand. ifelse differs: its arguments are items of the expression, which makes four in all.
    Expr c3 = Compile("cond(1, 5, 6)");
    ASSERT_EQ(c3.count, 1);
    EXPECT_EQ(LastTrigger(c3)->operand, 3);
    EXPECT_NE(LastTrigger(c3)->data, nullptr);
    // The comparison after the comma must end at the && and leave the rest to the expression:
    // animelem, time, 1, the greater-than and the && make 5 items.
    Expr tail = Compile("animelem = 2, >= 3 && time > 1");
    EXPECT_EQ(tail.count, 5);
}

// Expected redirection of a trigger and the form of its argument. A plain constant is stored
// inline just like a default, so "helper(2),life" has count -1 and value 2, while "Helper(1+1)"
// keeps an expression of 3 items: 1, 1 and the plus.
struct RedirCase {
    const char *text;
    int redirect;
    int argCount; // -1: default inline argument value follows in defArg
    int defArg;
};

// Without an argument helper, partner and enemy fall back to 0 and target to -1. playerid has no
// default, which is why "playerid, life" stands among the texts that must fail.
TEST_F(SlTest, Redirections) {
    NewChar();
    const RedirCase ok[] = {
        {"parent, life", REDIR_PARENT, 0, 0},           {"root,life", REDIR_ROOT, 0, 0},
        {"parent , life", REDIR_PARENT, 0, 0},          {"helper, life", REDIR_HELPER, -1, 0},
        {"helper(2),life", REDIR_HELPER, -1, 2},        {"target, life", REDIR_TARGET, -1, -1},
        {"partner,life", REDIR_PARTNER, -1, 0},         {"enemy,life", REDIR_ENEMY, -1, 0},
        {"enemynear(1), life", REDIR_ENEMYNEAR, -1, 1}, {"playerid(5), life", REDIR_PLAYERID, -1, 5},
        {"Helper(1+1), Var(3)", REDIR_HELPER, 3, 0},    {"enemy, p2statetype = A", REDIR_ENEMY, -1, 0},
    };
    for (const RedirCase &c : ok) {
        SCOPED_TRACE(c.text);
        Expr e = Compile(c.text);
        const TriggerItem *t = LastTrigger(e);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->redirect, c.redirect);
        if (c.argCount == -1) {
            // Rows with an inline argument are compared just for redirections from REDIR_HELPER
            // upward in the enum, so the order of its values matters here. parent and root take no
            // argument and go through the other branch with a count of 0.
            if (c.redirect >= REDIR_HELPER) {
                // The single inline value is only meaningful when the count is -1, so this must
                // hold before values.one is read.
                ASSERT_EQ(t->redirArg.count, -1);
                EXPECT_EQ(t->redirArg.values.one.i, c.defArg);
            }
        } else {
            EXPECT_EQ(t->redirArg.count, c.argCount);
        }
    }
    // Each text breaks one rule: a missing argument or comma, two arguments, a float argument, an
    // unclosed parenthesis, nothing after the comma, or a plain number where a trigger has to
    // follow.
    const char *bad[] = {"playerid, life", "parent life", "helper(1,2),life", "helper(1.5), life",
                         "enemy(, life",   "root,",       "root, 3"};
    for (const char *b : bad) {
        SCOPED_TRACE(b);
        ClearRings();
        EXPECT_TRUE(CompileFails(b));
        EXPECT_NE(LibError().find("Died parsing"), std::string::npos) << LibError();
    }
}

// One text, the version of the character it is compiled for, and whether it must compile.
struct GateCase {
    const char *text;
    uint32_t version;
    bool ok;
};

TEST_F(SlTest, VersionGates) {
    // The shift drops the low byte and leaves 0x07DA0C, which the trace prints as 514572.
    const uint32_t dated = 0x07DA0C1Fu >> 8; // a date-style version, below 1.0
    const GateCase cases[] = {
        {"camerazoom", TK_VERSION_1_0, false},
        {"camerazoom", TK_VERSION_1_1, true},
        {"ailevel", dated, false},
        {"ailevel", TK_VERSION_1_0, true},
        {"stagevar(info.name) = \"a\"", dated, false},
        {"stagevar(info.name) = \"a\"", TK_VERSION_1_0, true},
        {"screenwidth", TK_VERSION_1_0, false},
        {"screenheight", TK_VERSION_1_0, false},
        {"backedge", TK_VERSION_1_0, false},
        {"frontedge", TK_VERSION_1_0, false},
        {"leftedge", TK_VERSION_1_0, false},
        {"rightedge", TK_VERSION_1_0, false},
        {"topedge", TK_VERSION_1_0, false},
        {"bottomedge", TK_VERSION_1_0, false},
        {"bottomedge", TK_VERSION_1_1, true},
        {"gamewidth", dated, true},
        {"pos z", dated, true},
        {"pos z", TK_VERSION_1_0, false},
        {"gethitvar(zoff)", dated, true},
        {"gethitvar(zoff)", TK_VERSION_1_0, false},
    };
    // The gates work in both directions: ailevel and stagevar need at least 1.0 and camerazoom
    // needs 1.1, whereas "pos z" and "gethitvar(zoff)" compile for the date-style version and are
    // refused at 1.0.
    for (const GateCase &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " version " + std::to_string(c.version));
        // The version belongs to the character, so each row makes its own and hands it to the
        // compile call instead of relying on an earlier one.
        CharData *ch = NewChar(c.version);
        ClearRings();
        EXPECT_EQ(!CompileFails(c.text, 0, ch), c.ok);
        // strncmp gives nonzero when the start differs, so this condition leaves out the rows
        // beginning with pos and geth. For those only the refusal is checked, not the version
        // message.
        if (!c.ok && strncmp(c.text, "pos", 3) && strncmp(c.text, "geth", 4)) {
            EXPECT_NE(Errors().find("Trigger not valid for tarkoversion of character: "), std::string::npos);
        }
    }
}

// A failing text and the two places where its message may show. Both strings are searched for as
// parts of the output, so a short start such as "Died parsing" is enough.
struct ErrCase {
    const char *text;
    const char *ringText; // expected in the error ring ("" none checked)
    const char *libText;  // expected in the library error text
};

// Some rows guard limits rather than spelling: element 0 is refused because elements count from 1
// and are stored less one, and "timemod = 0, 0" because the divisor is zero. "statetype = SA"
// fails because a single letter is expected, and cond takes exactly three arguments, so both two
// and four fail.
TEST_F(SlTest, TriggerCompileErrors) {
    NewChar();
    const ErrCase cases[] = {
        {"timex", "Invalid trigger: timex\n", "Died parsing timex"},
        {"winxx", "Invalid win trigger: winxx\n", "Died parsing"},
        {"losefoo", "Invalid lose trigger: losefoo\n", "Died parsing"},
        {"animelem = 0", "Anim must be > 0\n", "Died parsing"},
        {"animelem = x", "", "Died parsing"},
        {"animelem = 1, !3", "", "Died parsing"},
        {"timemod = 0, 0", "", "Died parsing"},
        {"timemod = 4", "", "Died parsing"},
        {"const(data.lives)", "Invalid cnstname data.lives in: const(data.lives)\n", "Died parsing"},
        {"const(data.life]", "Missing closing parenthesis: const(data.life]\n", "Died parsing"},
        {"const data.life", "Need to specify const(varname): const data.life\n", "Died parsing"},
        {"gethitvar(foo)", "Invalid varname foo in: gethitvar(foo)\n", "Died parsing"},
        {"gethitvar xvel", "Need to specify gethitvar(varname): gethitvar xvel\n", "Died parsing"},
        {"stagevar(info.foo) = \"a\"", "Invalid varname info.foo in:", "Died parsing"},
        {"stagevar info.name = \"a\"", "Need to specify stagevar(varname): stagevar info.name",
         "Died parsing"},
        {"stagevar(info.name = \"a\"", "Missing closing parenthesis: stagevar(info.name", "Died parsing"},
        {"helper(1) life", "Malformed redirection: helper(1) life\n", "Died parsing helper(1) life"},
        {"teammode = duo", "Invalid TeamMode duo in teammode = duo\n", "Died parsing"},
        {"name = Iron", "", "String trigger needs to be in the form trig = \"string value\"."},
        {"p2name = \"open", "", "String trigger needs to be in the form"},
        {"command = \"nope\"", "Undefined command label: \"nope\".\nIf not misspelling in CNS, check CMD\n",
         "Died parsing"},
        {"command = hadouken", "", "Died parsing"},
        {"statetype = X", "", "Died parsing"},
        {"statetype = SA", "", "Died parsing"},
        {"movetype S", "", "Died parsing"},
        {"hitdefattr = SX", "", "Died parsing"},
        {"cond(1, 5)", "", "Died parsing"},
        {"cond(1, 5, 6, 7)", "", "Died parsing"},
        {"sin 1", "", "Died parsing"},
        {"var(1", "", "Died parsing"},
        {"log(2)", "", "Died parsing"},
        {"pos w", "", "Died parsing"},
        {"pos", "", "Died parsing"},
        {"projhit5", "", "Died parsing"},
        {"projhitx = 1", "", "Died parsing"},
    };
    for (const ErrCase &c : cases) {
        SCOPED_TRACE(c.text);
        // The ring is emptied for each row, so that a message left by an earlier text cannot
        // satisfy the search below.
        ClearRings();
        EXPECT_TRUE(CompileFails(c.text));
        // An empty ringText skips this check; the library text is checked for every row.
        if (*c.ringText) {
            EXPECT_NE(Errors().find(c.ringText), std::string::npos) << Errors();
        }
        EXPECT_NE(LibError().find(c.libText), std::string::npos) << LibError();
    }
}

// Every name of the trigger table and of the constants is found by its looked-up index, and
// names next to them (a letter more or less, another letter) are not.
TEST_F(SlTest, EveryNameIsFoundAndNoOtherIs) {
    NewChar(TK_VERSION_1_1);
    // Trig_Name returns null past the last entry, which ends the loop, so new table entries are
    // covered without a change here.
    for (int i = 0; const char *name = Trig_Name(i, nullptr); ++i) {
        int prefix = 0;
        Trig_Name(i, &prefix);
        // A prefix entry also accepts longer words that begin with it, so adding a letter would
        // not make a stranger of it.
        if (prefix) continue;
        SCOPED_TRACE(name);
        ClearRings();
        Expr e{};
        // a name that needs more (an axis, an argument) fails, but not as an unknown name
        if (Expr_Compile(name, &e, nullptr, nullptr, EXPR_KIND_ANY)) Expr_Free(&e);
        std::vector<std::string> others;
        // For "time" these are "timeq", "ime" and "qtime".
        for (const std::string &other :
             {std::string(name) + "q", std::string(name).substr(1), std::string("q") + name}) {
            // Cutting the first letter of "e" leaves nothing, and "p2life" becomes "2life", which
            // starts like a number; neither would be reported as an unknown trigger name.
            if (other.empty() || isdigit((unsigned char)other[0])) continue;
            bool isName = false;
            // An altered name can be a real one: "asin" without its first letter is "sin", and
            // "fvar" becomes "var". Such words, and those that begin with a prefix entry, are left
            // out, since they must not be reported as unknown.
            for (int k = 0; const char *n = Trig_Name(k, nullptr); ++k) {
                int pre = 0;
                Trig_Name(k, &pre);
                isName = isName || other == n || (pre && other.compare(0, strlen(n), n) == 0);
            }
            if (isName) continue;
            EXPECT_FALSE(Expr_Compile(other.c_str(), &e, nullptr, nullptr, EXPR_KIND_ANY)) << other;
            others.push_back(other);
        }
        const std::string errors = Errors();
        // The newline in the searched text matters: the ring also holds the line for the name with
        // a q added, and without the newline that line would match the name itself.
        EXPECT_EQ(errors.find(std::string("Invalid trigger: ") + name + "\n"), std::string::npos) << errors;
        for (const std::string &other : others)
            EXPECT_NE(errors.find("Invalid trigger: " + other + "\n"), std::string::npos) << other << errors;
    }
    int constants = 0;
    for (int i = 0; const char *name = Const_Name(i); ++i, ++constants) {
        SCOPED_TRACE(name);
        int index = -1, isFloat = -1;
        // The lookup returns 1 when it finds the name and fills in both outputs. The index must
        // equal the position in the table, because compiled const triggers refer to a constant by
        // number.
        ASSERT_EQ(Const_Lookup(name, &index, &isFloat), 1);
        EXPECT_EQ(index, i);
        EXPECT_EQ(isFloat, Const_IsFloat(i));
        // There is no filter for real names here, unlike in the trigger loop. The check holds as
        // long as no constant equals another one with an x added or with its first or last letter
        // removed.
        for (const std::string &other : {std::string(name) + "x", std::string(name).substr(1),
                                         std::string(name).substr(0, strlen(name) - 1)})
            EXPECT_EQ(Const_Lookup(other.c_str(), &index, &isFloat), 0) << other;
    }
    // Guards against a table that ends early: the loop stops at the first null name, so the count
    // must reach CONST_COUNT.
    EXPECT_EQ(constants, CONST_COUNT);
    int index = -1, isFloat = -1;
    EXPECT_EQ(Const_Lookup("", &index, &isFloat), 0);
    EXPECT_EQ(Const_Lookup("DATA.LIFE", &index, &isFloat), 0); // the caller lower-cases
}

// A name with the hash and the length of a name of the table but other letters is not that name:
// the name index compares whole names (a word at a time, the last word only as far as the name
// goes). The pairs were found by search: a trigger name of one word, of a second whole or part
// word, and constant names, each with a stranger of its hash and length.
TEST_F(SlTest, NamesOfOneHashAreToldApart) {
    CharData *c = NewChar();
    // Unsigned 32-bit arithmetic wraps on overflow, which this hash relies on, and reading the
    // characters as unsigned keeps bytes above 127 from being sign-extended. It has to stay the
    // same function as that of the name index, or the pairs below no longer collide there and the
    // test proves nothing.
    auto hash = [](const std::string &s) { // FNV-1a, the hash of the name index
        uint32_t h = 2166136261u;
        for (unsigned char ch : s)
            h = (h ^ ch) * 16777619u;
        return h;
    };
    const std::pair<std::string, std::string> triggers[] = {
        {"lifemax", "lrt9auk"},
        {"command", "cjsikta"},
        {"hitshakeover", "hitshe4pblyw"},
        {"projguardedtime", "projguare9rm73e"},
    };
    for (const auto &[name, stranger] : triggers) {
        SCOPED_TRACE(stranger);
        // Confirms that the pair really collides. Without equal hash and length the stranger could
        // be rejected before any letters are compared.
        ASSERT_EQ(hash(stranger), hash(name));
        ASSERT_EQ(stranger.size(), name.size());
        // The stranger is tried alone, with a comparison after it and behind a redirection, so the
        // name is looked up in different surroundings. The message must name just the stranger
        // each time, without the rest of the text.
        for (const std::string &text : {stranger, stranger + " = 1", "Parent, " + stranger}) {
            ClearRings();
            Expr e{};
            EXPECT_FALSE(Expr_Compile(text.c_str(), &e, c, nullptr, EXPR_KIND_ANY)) << text;
            EXPECT_NE(Errors().find("Invalid trigger: " + stranger + "\n"), std::string::npos) << Errors();
        }
    }
    Compile("lifemax = 1"); // the name itself is still found
    const std::pair<std::string, std::string> constants[] = {
        {"data.life", "daafiaxws"},
        {"velocity.air.gethit.airrecover.mul.x", "velocity.air.gethit.airrecovej0b8g2i"},
    };
    for (const auto &[name, stranger] : constants) {
        SCOPED_TRACE(stranger);
        ASSERT_EQ(hash(stranger), hash(name));
        ASSERT_EQ(stranger.size(), name.size());
        int index = -1, isFloat = -1;
        // The stranger is looked up before the real name, and both give the same hash, so only the
        // comparison of letters can lead to the different results.
        EXPECT_EQ(Const_Lookup(stranger.c_str(), &index, &isFloat), 0);
        EXPECT_EQ(Const_Lookup(name.c_str(), &index, &isFloat), 1);
        ClearRings();
        Expr e{};
        const std::string text = "const(" + stranger + ")";
        EXPECT_FALSE(Expr_Compile(text.c_str(), &e, c, nullptr, EXPR_KIND_ANY));
        EXPECT_NE(Errors().find("Invalid cnstname " + stranger + " in: " + text), std::string::npos)
            << Errors();
        const std::string named = "const(" + name + ")";
        // Must succeed before the release below, which is only due for a compiled expression.
        ASSERT_TRUE(Expr_Compile(named.c_str(), &e, c, nullptr, EXPR_KIND_ANY)) << named;
        Expr_Free(&e);
    }
}

// Trig_ParseCompare has three outcomes: 1 for a comparison that was read, 0 when none starts here
// (empty text or a following &&), and -1 for one that starts but is malformed, such as "= [1,". A
// number without an operator counts as equality, so " 5" gives CMP_EQ with 5.
TEST_F(SlTest, ParseCompareAlone) {
    struct Row {
        const char *text;
        int isFloat;
        int result;
        int cmpOp;
        // Float bounds serve both kinds of rows; whole-number rows convert lo back to int for the
        // comparison.
        float lo, hi;
    } rows[] = {
        {" 5", 0, 1, CMP_EQ, 5, 0},
        {"= 5", 0, 1, CMP_EQ, 5, 0},
        {"!= -5", 0, 1, CMP_NE, -5, 0},
        {">= 2.5", 1, 1, CMP_GE, 2.5f, 0},
        {"= (1.5, 2]", 1, 1, CMP_RANGE_OC, 1.5f, 2},
        {"", 0, 0, 0, 0, 0},
        {"&& 1", 0, 0, 0, 0, 0},
        {"! 1", 0, -1, 0, 0, 0},
        {">", 0, -1, 0, 0, 0},
        {"= [1,", 0, -1, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        TriggerItem t{};
        // Set before the call because it is an input: it decides whether the bounds are read into
        // the float or the integer operands.
        t.isFloat = r.isFloat;
        EXPECT_EQ(Trig_ParseCompare(r.text, &t, nullptr), r.result);
        // With 0 or -1 there is no comparison to look at, so the fields are left unchecked.
        if (r.result != 1) continue;
        EXPECT_EQ(t.cmpOp, r.cmpOp);
        if (r.isFloat) {
            EXPECT_FLOAT_EQ(t.fOperand, r.lo);
            EXPECT_FLOAT_EQ(t.fOperand2, r.hi);
        } else {
            EXPECT_EQ(t.operand, (int)r.lo);
        }
    }
    EXPECT_EQ(Trig_ArgCount(TRIG_IFELSE), 3);
    EXPECT_EQ(Trig_ArgCount(TRIG_LOG), 2);
    EXPECT_EQ(Trig_ArgCount(TRIG_CONST720P), 1);
    // cond reports 0 although it is written with three arguments, which fits its being compiled to
    // a single item with no argument items before it.
    EXPECT_EQ(Trig_ArgCount(TRIG_COND), 0);
}

// A controller's trigger lines: triggerall under group -1, numbered groups 0, 1 ...
class TrigGroups : public SlTest {
  protected:
    // Owned by the fixture: made in SetUp, possibly replaced by a test, and released in TearDown.
    // A test that replaces it must free the old array first.
    SlotArray *lines = nullptr;
    // Compiles one line for the first character and stores it under its group and line number. The
    // expression is not freed here once added; the fixture's only release is ExprSet_Free on the
    // array. A failed assertion returns from this helper only, so the calling test goes on.
    void Add(int group, int number, const char *text) {
        Expr e{};
        ASSERT_EQ(Expr_Compile(text, &e, chars.front().get(), nullptr, 0), 1);
        ASSERT_GE(SlotArray_AddGrow(lines, &e, group, number), 0);
    }
    void SetUp() override {
        SlTest::SetUp();
        // Has to come before any Add, which takes the first entry of chars.
        NewChar();
        lines = SlotArray_Create(4, sizeof(Expr));
        lines->growStep = 4;
    }
    void TearDown() override {
        // Lines are released before the base fixture is torn down, the reverse of the order in
        // SetUp.
        ExprSet_Free(lines);
        SlTest::TearDown();
    }
};

// Every triggerall line must be true, and then one numbered group with all its lines true is
// enough. The assignments to var(9) leave a mark that shows which lines ran: in the case with 100,
// the false first line keeps "var(9) := 5" from running, and group 1 then adds 100 to 0.
TEST_F(TrigGroups, AllAndNumberedGroups) {
    struct Line {
        int group, number;
        const char *text;
    };
    struct Case {
        const char *name;
        std::vector<Line> lines;
        // Number of numbered groups, without the triggerall lines. With 0 the result is 0 even
        // when triggerall is true.
        int groups;
        int expected;
        int var9; // var(9) after the test (counts evaluated lines)
    } cases[] = {
        {"triggerall false", {{-1, 0, "0"}, {0, 0, "1"}}, 1, 0, 0},
        {"trigger1 false, trigger2 true", {{0, 0, "0"}, {1, 0, "1"}}, 2, 1, 0},
        {"second trigger1 line false", {{0, 0, "1"}, {0, 1, "0"}}, 1, 0, 0},
        {"no numbered groups", {{-1, 0, "1"}}, 0, 0, 0},
        {"groups stop at the first true one",
         {{0, 0, "var(9) := var(9) + 1"}, {1, 0, "var(9) := var(9) + 10"}},
         2,
         1,
         1},
        {"a false line skips the rest of its group",
         {{0, 0, "0"}, {0, 1, "var(9) := 5"}, {1, 0, "var(9) := var(9) + 100"}},
         2,
         1,
         100},
        {"a false triggerall stops everything",
         {{-1, 0, "1"}, {-1, 1, "0"}, {-1, 2, "var(9) := 7"}, {0, 0, "var(9) := 8"}},
         1,
         0,
         0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExprSet_Free(lines);
        // Starts with two slots, so the case with four lines also makes the array grow.
        lines = SlotArray_Create(2, sizeof(Expr));
        lines->growStep = 4;
        for (const Line &l : c.lines)
            Add(l.group, l.number, l.text);
        // The expected totals count from 0, so each case needs a player of its own whose var(9)
        // has not been written by an earlier case.
        PlayerRec *p = NewPlayer(chars.front().get(), 1, 1, 1);
        EXPECT_EQ(TrigGroups_Test(lines, p, c.groups), c.expected);
        EXPECT_EQ(p->var[9], c.var9);
    }
}

using TrigGroupsDeathTest = TrigGroups;

TEST_F(TrigGroupsDeathTest, MissingFirstLineOfAGroupIsFatal) {
    // In this style googletest starts the test program again for the death check, so SetUp and the
    // lines added below run once more in the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Add(0, 0, "0");
    Add(1, 1, "1");
    PlayerRec *p = NewPlayer(chars.front().get(), 1, 1, 1);
    // A group without its first line ends the process with code 1 and this message instead of
    // counting as false, so callers must pass a group count that matches the lines stored.
    EXPECT_EXIT(TrigGroups_Test(lines, p, 2), ::testing::ExitedWithCode(1), "TrigArrayTest bug");
}

} // namespace
