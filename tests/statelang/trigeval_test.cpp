// Trigger evaluation against a small match of players built in the test:
// redirection, related players, team power, units, maths, const, cond/ifelse,
// animation, projectile and round readings, and the fatal ends.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/statelang/statelang_fixture.h"

namespace {

// Two sides of two root players; player 1 has two helpers and one target.
//   slot 1: Alpha (id 10, x 100)   slot 2: Beta (id 20, x 150, facing -1)
//   slot 3: Gamma (id 30, x 50)    slot 4: Delta (id 40, x 300)
//   helpers of Alpha: id 11 (helper id 2, x 120), id 12 (helper id 3)
class Match : public SlTest {
  protected:
    // Characters come first, with their constants in place, because NewPlayer reads them. The
    // links between players, the power pools and the states are then set by hand, and the expected
    // values in the rows below lean on these numbers.
    void SetUp() override {
        SlTest::SetUp();
        const char *names[4] = {"Alpha", "Beta", "Gamma", "Delta"};
        for (int i = 0; i < 4; i++) {
            CharData *c = NewChar(TK_VERSION_1_1, 320.0, names[i]);
            c->consts.v[CONST_DATA_LIFE].i = 1000;
            c->consts.v[CONST_SIZE_GROUND_FRONT].i = 16;
            c->consts.v[CONST_SIZE_GROUND_BACK].i = 15;
            c->consts.v[CONST_SIZE_XSCALE].f = 1.25f;
            c->consts.v[24].f = 2.4f; // velocity.walk.fwd.x
        }
        const double xs[4] = {100, 150, 50, 300};
        const int lives[4] = {1000, 800, 700, 600};
        for (int i = 0; i < 4; i++) {
            P[i] = NewPlayer(chars[i].get(), (i + 1) * 10, i % 2 + 1, i + 1);
            P[i]->pos.x = xs[i];
            P[i]->life = lives[i];
            P[i]->lifeMax = 1000;
        }
        P[1]->facing = -1;
        P[1]->pos.y = -30;
        P[0]->p2 = P[1];
        P[1]->p2 = P[0];
        P[2]->p2 = P[1];
        P[3]->p2 = P[0];
        P[1]->stateno = 5000;
        P[1]->stateType = StateType::Air;
        P[1]->moveType = MoveType::Hit;
        P[1]->var[1] = 77;
        power1 = 1500;
        powerMax1 = 3000;
        power2 = 200;
        powerMax2 = 3000;
        // Only the leaders get a pool here. Gamma keeps a null pointer and its own 10 of 20, so a
        // row can tell whether `power` read the side's pool (1500) or the player's own value.
        P[0]->power = &power1;
        P[0]->powerMax = &powerMax1;
        P[1]->power = &power2;
        P[1]->powerMax = &powerMax2;
        P[2]->ownPower = 10;
        P[2]->ownPowerMax = 20;
        // Slot 0 lies outside 1 to 4, so AddToTable puts the helpers at indices 5 and 6. They
        // share Alpha's character and therefore its name.
        H2 = NewPlayer(chars[0].get(), 11, 1, 0, PlayerKind::Helper);
        H3 = NewPlayer(chars[0].get(), 12, 1, 0, PlayerKind::Helper);
        for (PlayerRec *h : {H2, H3}) {
            h->root = P[0];
            h->parent = P[0];
            h->parentId = 10;
        }
        H2->helperId = 2;
        H2->life = 50;
        H2->pos.x = 120;
        H3->helperId = 3;
        H3->life = 60;
        // The hit id that target(5) asks for is not put in this link but in the target, on the
        // next line.
        P[0]->targets[0].target = P[1];
        P[1]->ghv.chainid = 5; // the id of the hit it took last
    }

    struct Row {
        int who; // 0..3 root players, 4 helper id 11, 5 helper id 12
        const char *text;
        int type;
        double value;
        // Text the messages must contain; an empty one demands that no "Warning" was logged, so a
        // bottom row with "" has to fail silently.
        const char *warning;
    };
    // Evaluates the rows in order on the same match, so an assignment made by one row is visible
    // to those after it. The rings are cleared per row, which ties a message to the expression
    // that caused it.
    void Run(const Row *rows, size_t n) {
        for (size_t k = 0; k < n; k++) {
            const Row &r = rows[k];
            PlayerRec *who = r.who < 4 ? P[r.who] : r.who == 4 ? H2 : H3;
            SCOPED_TRACE(std::string(who->name) + "(" + std::to_string(who->id) + "): " + r.text);
            ClearRings();
            Value v = Eval(who, r.text);
            EXPECT_EQ(v.type, r.type);
            if (r.type == 1 && v.type == 1) {
                EXPECT_EQ(v.i, (int32_t)r.value);
            }
            if (r.type == 2 && v.type == 2) {
                EXPECT_NEAR(v.f, (float)r.value, 1e-5);
            }
            std::string m = Messages();
            if (*r.warning) {
                EXPECT_NE(m.find(r.warning), std::string::npos) << m;
            } else
                EXPECT_EQ(m.find("Warning"), std::string::npos) << m;
        }
    }

    PlayerRec *P[4] = {};
    PlayerRec *H2 = nullptr;
    PlayerRec *H3 = nullptr;
    int power1, powerMax1, power2, powerMax2;
};

#define RUN(rows) Run(rows, sizeof(rows) / sizeof(rows[0]))

// A number nobody answers to leaves the redirection without a player and the result is bottom,
// while a negative one is reported and treated as if none was given: enemy(2) is bottom, enemy(-1)
// reads Beta's 800. playerid is the exception, since it has no default player to fall back on, and
// playerid(-1) is bottom.
TEST_F(Match, Redirections) {
    // Some rows need working out. helper(var(0) + 2.5) truncates 2.5 to 2 and finds the helper
    // with life 50. The one with ishelper(2) adds 1 to Beta's state 5000. In (helper(9), life) + 5
    // the failed read counts as 0, so the sum is 5 and not bottom. The warning for enemy, var(60)
    // names Beta as the player read and Alpha as the one whose trigger it was.
    const Row rows[] = {
        {0, "life", 1, 1000, ""},
        {0, "enemy, life", 1, 800, ""},
        {0, "enemy(1), life", 1, 600, ""},
        {0, "enemy(2), life", 3, 0, "has no 2-th enemy"},
        {0, "enemy(-1), life", 1, 800, "Illegal enemy number in retargeted trigger"},
        {0, "enemynear, life", 1, 800, ""},
        {0, "enemynear(1), life", 1, 600, ""},
        {0, "enemynear(2), life", 3, 0, "has no 2-th nearest enemy"},
        {0, "enemynear(-3), life", 1, 800, "Illegal near enemy number in retargeted trigger"},
        {0, "partner, life", 1, 700, ""},
        {2, "partner, life", 1, 1000, ""},
        {0, "partner(1), life", 3, 0, "has no 1-th partner"},
        {0, "partner(-1), life", 1, 700, "Illegal partner number in retargeted trigger"},
        {0, "helper(2), life", 1, 50, ""},
        {0, "helper(3), life", 1, 60, ""},
        {0, "helper, life", 1, 50, ""},
        {0, "helper(9), life", 3, 0, "has no helper 9"},
        {0, "helper(-1), life", 1, 50, "Illegal helper ID in retargeted trigger"},
        {0, "helper(var(0) + 2.5), life", 1, 50, "expression truncated to integer"},
        {4, "helper(3), life", 1, 60, ""},
        {0, "target, life", 1, 800, ""},
        {0, "target(5), life", 1, 800, ""},
        {0, "target(7), life", 3, 0, "has no target with hit ID 7"},
        {0, "target(-2), life", 1, 800, "Illegal target ID in retargeted trigger"},
        {0, "playerid(40), life", 1, 600, ""},
        {0, "playerid(999), life", 3, 0, "tried to access non-existent player with ID 999"},
        {0, "playerid(-1), life", 3, 0, "Illegal player number in retargeted trigger"},
        {0, "parent, life", 3, 0, "has no parent"},
        {0, "root, life", 3, 0, "has no root"},
        {4, "parent, life", 1, 1000, ""},
        {4, "root, life", 1, 1000, ""},
        {0, "enemy, var(1)", 1, 77, ""},
        {0, "enemy(5), var(1)", 3, 0, "has no 5-th enemy"},
        {0, "enemy(5), log(2, 8)", 3, 0, "has no 5-th enemy"},
        {0, "enemy, var(60)", 3, 0,
         "Player Beta (20) in state 5000: in redirected trigger from player Alpha (10) in state 0: var index "
         "out of range"},
        {0, "helper(2), ishelper(2) + enemy, stateno", 1, 5001, ""},
        {0, "(helper(9), life) + 5", 1, 5, "has no helper 9"},
    };
    RUN(rows);
    // a parent that is gone is still read, with a warning
    P[0]->enabled = 0;
    const Row gone[] = {{4, "parent, life", 1, 1000, "Parent in retargeted trigger has been destroyed"}};
    RUN(gone);
    P[0]->enabled = 1;
    // Alpha is enabled again, so this time the mismatch between 99 and Alpha's id 10 is what
    // raises the same warning.
    H2->parentId = 99;
    RUN(gone);
}

// enemynear takes the nearer enemy by |distance| (the second member on a tie) and the farther
// (the leader on a tie), whichever side of the player they stand on.
TEST_F(Match, NearEnemiesOnATie) {
    struct Case {
        double betaX, deltaX; // Alpha stands at 100; Beta leads its side, Delta is second
        int nearLife, farLife;
    } cases[] = {
        {150, 150, 600, 800}, // both in one corner: a tie
        {50, 150, 600, 800},  // on either side, equally far: a tie
        {150, 300, 800, 600},
        {300, 60, 600, 800},
    };
    // Alpha is at 100, so {50, 150} puts both enemies 50 away and Delta, the second member, is
    // nearest with 600. With {300, 60} the distances are 200 and 40, and Delta wins without a tie.
    for (const Case &c : cases) {
        P[1]->pos.x = c.betaX;
        P[3]->pos.x = c.deltaX;
        SCOPED_TRACE("Beta at " + std::to_string(c.betaX) + ", Delta at " + std::to_string(c.deltaX));
        const Row rows[] = {
            {0, "enemynear, life", 1, (double)c.nearLife, ""},
            {0, "enemynear(0), life", 1, (double)c.nearLife, ""},
            {0, "enemynear(1), life", 1, (double)c.farLife, ""},
        };
        RUN(rows);
    }
    // Beta alone on its side: the only enemy is the nearest, there is no farther one
    P[3]->enabled = 0;
    const Row alone[] = {
        {0, "enemynear, life", 1, 800, ""},
        {0, "enemynear(1), life", 3, 0, "has no 1-th nearest enemy"},
    };
    RUN(alone);
}

// target(id) and numtarget(id) take the targets that last took a hit of that id, as the
// target controllers and the scripts do: an entry made by a hit of id 5 on a target since hit
// with id 7 answers to 7.
TEST_F(Match, TargetsByTheIdOfTheHitTheyTookLast) {
    // Delta becomes a second target after Beta. Both last took id 5, and target(5) returns the
    // first in the list, hence 800.
    P[0]->targets[1].target = P[3];
    P[3]->ghv.chainid = 5;
    const Row before[] = {
        {0, "numtarget", 1, 2, ""},
        {0, "numtarget(5)", 1, 2, ""},
        {0, "numtarget(7)", 1, 0, ""},
        {0, "target(5), life", 1, 800, ""},
    };
    RUN(before);
    P[1]->ghv.chainid = 7; // Beta is hit by another attack of id 7
    const Row after[] = {
        {0, "numtarget", 1, 2, ""},         {0, "numtarget(5)", 1, 1, ""},
        {0, "numtarget(7)", 1, 1, ""},      {0, "target(7), life", 1, 800, ""},
        {0, "target(5), life", 1, 600, ""}, {0, "target(9), life", 3, 0, "has no target with hit ID 9"},
    };
    RUN(after);
    P[3]->ghv.chainid = 7;
    const Row both[] = {
        {0, "numtarget(5)", 1, 0, ""},
        {0, "numtarget(7)", 1, 2, ""},
        {0, "target(5), life", 3, 0, "has no target with hit ID 5"},
    };
    RUN(both);
}

// The screen-edge distances of another player come in the evaluating player's units, as every
// other distance does: Beta's character is 640 wide, Alpha's 320.
TEST_F(Match, EdgeDistancesThroughARedirectionInTheEvaluatingPlayersUnits) {
    // SetUp leaves these queries out; without them frontedgedist reads 0, which is what
    // RoundsAndMatch expects.
    Players_FillTriggerQueries(&fight); // the players' queries, as the match fills them
    // At 640 wide, Beta counts two units for one of Alpha's. Beta at 150 faces the left edge at
    // -160, which is 310 for Alpha and 620 for Beta. Alpha's 60 to the right edge and 260 to the
    // left become 120 and 520 when Beta asks.
    chars[1]->localcoordW = 640;
    P[1]->stateType = StateType::Stand;
    // the view is the game width centred on 0: the edges at -160 and 160; Beta at 150 faces
    // left, Alpha at 100 right
    const Row rows[] = {
        {0, "enemy, pos x", 2, 150, ""},           {0, "enemy, frontedgedist", 1, 310, ""},
        {0, "enemy, backedgedist", 1, 10, ""},     {0, "enemy, frontedgebodydist", 1, 310, ""},
        {0, "enemy, backedgebodydist", 1, 10, ""}, {0, "playerid(20), frontedgedist", 1, 310, ""},
        {0, "frontedgedist", 1, 60, ""},           {0, "backedgedist", 1, 260, ""},
        {1, "frontedgedist", 1, 620, ""},          {1, "backedgedist", 1, 20, ""},
        {1, "enemy, pos x", 2, 200, ""},           {1, "enemy, frontedgedist", 1, 120, ""},
        {1, "enemy, backedgedist", 1, 520, ""},    {1, "p2dist x", 2, 100, ""},
    };
    RUN(rows);
    P[1]->stateType = StateType::Air; // a body distance in the air counts one unit more
    const Row air[] = {
        {0, "enemy, frontedgebodydist", 1, 309, ""},
        {0, "enemy, backedgebodydist", 1, 9, ""},
        {1, "frontedgebodydist", 1, 618, ""},
    };
    RUN(air);
}

TEST_F(Match, RelatedPlayersAndTeamPower) {
    // Distances along x are measured in the direction the player faces, so Beta at 150, facing
    // left, has Alpha 50 ahead and not at -50. The helper at 120 has its parent at 100 behind it,
    // hence -20. Names match whatever their case. numtarget(-2) warns and counts as if no id was
    // given.
    const Row rows[] = {
        {0, "power", 1, 1500, ""},
        {0, "powermax", 1, 3000, ""},
        {2, "power", 1, 1500, ""},
        {2, "powermax", 1, 3000, ""},
        {1, "power", 1, 200, ""},
        {3, "power", 1, 200, ""},
        {4, "power", 1, 1500, ""},
        {0, "p2life", 1, 800, ""},
        {0, "p2stateno", 1, 5000, ""},
        {0, "p2statetype = A", 1, 1, ""},
        {0, "p2statetype != A", 1, 0, ""},
        {0, "p2movetype = H", 1, 1, ""},
        {0, "p2movetype = I", 1, 0, ""},
        {0, "p2dist x", 2, 50, ""},
        {0, "p2dist y", 2, -30, ""},
        {0, "p2bodydist x", 2, 19, ""},
        {1, "p2dist x", 2, 50, ""},
        {0, "p2name = \"beta\"", 1, 1, ""},
        {0, "p2name != \"beta\"", 1, 0, ""},
        {0, "p3name = \"Gamma\"", 1, 1, ""},
        {2, "p3name = \"Alpha\"", 1, 1, ""},
        {1, "p3name = \"Delta\"", 1, 1, ""},
        {0, "p4name = \"Delta\"", 1, 1, ""},
        {3, "p4name = \"Gamma\"", 1, 1, ""},
        {4, "p3name = \"Gamma\"", 1, 1, ""},
        {0, "name = \"ALPHA\"", 1, 1, ""},
        {0, "p1name != \"alpha\"", 1, 0, ""},
        {0, "authorname = \"author of alpha\"", 1, 1, ""},
        {0, "numpartner", 1, 1, ""},
        {0, "numenemy", 1, 2, ""},
        {4, "numpartner", 1, 1, ""},
        {0, "playeridexist(30)", 1, 1, ""},
        {0, "playeridexist(31)", 1, 0, ""},
        {0, "numhelper", 1, 2, ""},
        {0, "numhelper(3)", 1, 1, ""},
        {0, "numhelper(4)", 1, 0, ""},
        {0, "ishelper", 1, 0, ""},
        {0, "ishelper(2)", 1, 0, ""},
        {4, "ishelper", 1, 1, ""},
        {4, "ishelper(2)", 1, 1, ""},
        {4, "ishelper(3)", 1, 0, ""},
        {4, "parentdist x", 2, -20, ""},
        {4, "rootdist x", 2, -20, ""},
        {0, "parentdist x", 3, 0, ""},
        {0, "rootdist y", 3, 0, ""},
        {0, "numtarget", 1, 1, ""},
        {0, "numtarget(5)", 1, 1, ""},
        {0, "numtarget(6)", 1, 0, ""},
        {0, "numtarget(-2)", 1, 1, "illegal target ID for numtarget"},
    };
    RUN(rows);
    // P4 is the farther enemy when P2 is neither enemy slot
    P[0]->p2 = H2;
    const Row far[] = {{0, "p4name = \"Delta\"", 1, 1, ""}};
    RUN(far);
    // only one enemy left: P4 is empty and compares as not equal
    ptable.slots[4] = nullptr;
    P[0]->p2 = P[1];
    const Row one[] = {
        {0, "p4name = \"Delta\"", 1, 0, ""}, {0, "p4name != \"Delta\"", 1, 1, ""}, {0, "numenemy", 1, 1, ""}};
    RUN(one);
    // the game type with first letter m: no P2, P3, P4; power is the player's own
    fight.gameTypeM = 1;
    // Numeric P2 readings turn to bottom without a warning, while name tests stay ints: = gives 0
    // and != gives 1. Gamma's power drops from the side's 1500 to its own 10.
    const Row m[] = {
        {0, "p2dist x", 3, 0, ""},
        {0, "p2life", 3, 0, ""},
        {0, "p2stateno", 3, 0, ""},
        {0, "p2name = \"Beta\"", 1, 0, ""},
        {0, "p2name != \"Beta\"", 1, 1, ""},
        {0, "p3name = \"Gamma\"", 1, 0, ""},
        {2, "power", 1, 10, ""},
        {2, "powermax", 1, 20, ""},
    };
    RUN(m);
}

TEST_F(Match, MathsConditionsAndVariables) {
    // The highest legal indices are filled: var and fvar end at 59 and 39, sysvar and sysfvar at
    // 4. The rows then ask for one past each and expect bottom with a warning.
    P[0]->var[59] = 42;
    P[0]->var[1] = 6;
    P[0]->fvar[39] = 1.5f;
    P[0]->sysvar[4] = 3;
    P[0]->sysfvar[4] = 0.25f;
    // ifelse works out all its arguments, so ifelse(1, 5, 1/0) is bottom, while cond(1, 5, 1/0)
    // never reaches the division and gives 5 with no warning. log has no value for base 1, as ln 1
    // is 0, and refuses it with the same message as a negative base. floor and ceil return ints
    // and clamp at the int limits; abs keeps the type it was given. For a character 320 wide,
    // const480p halves its argument and const720p divides it by 4.
    const Row rows[] = {
        {0, "sin(0)", 2, 0, ""},
        {0, "cos(0)", 2, 1, ""},
        {0, "tan(0)", 2, 0, ""},
        {0, "atan(1)", 2, 0.785398, ""},
        {0, "exp(0)", 2, 1, ""},
        {0, "ln(e)", 2, 1, ""},
        {0, "sin(pi / 2)", 2, 1, ""},
        {0, "ln(0)", 3, 0, "took ln of a non-positive number"},
        {0, "ln(-1)", 3, 0, "took ln of a non-positive number"},
        {0, "log(2, 8)", 2, 3, ""},
        {0, "log(10, 1000)", 2, 3, ""},
        {0, "log(1, 8)", 3, 0, "took log with non-positive base or argument."},
        {0, "log(2, 0)", 3, 0, "took log with non-positive base or argument."},
        {0, "log(-2, 8)", 3, 0, "took log with non-positive base or argument."},
        {0, "asin(2)", 3, 0, "asin argument out of range"},
        {0, "acos(-1.5)", 3, 0, "acos argument out of range"},
        {0, "acos(1)", 2, 0, ""},
        {0, "asin(1)", 2, 1.5707964, ""},
        {0, "abs(-3)", 1, 3, ""},
        {0, "abs(-2.5)", 2, 2.5, ""},
        {0, "abs(1/0)", 3, 0, "Divison by zero"},
        {0, "floor(-2.5)", 1, -3, ""},
        {0, "floor(3)", 1, 3, ""},
        {0, "ceil(2.1)", 1, 3, ""},
        {0, "ceil(-2.5)", 1, -2, ""},
        {0, "floor(2.5e10)", 1, INT_MAX, "Floor() result clamped to INT_MAX"},
        {0, "floor(-2.5e10)", 1, INT_MIN, "Floor() result clamped to INT_MIN"},
        {0, "ceil(2.5e10)", 1, INT_MAX, "Ceil() result clamped to INT_MAX"},
        {0, "ceil(-2.5e10)", 1, INT_MIN, "Ceil() result clamped to INT_MIN"},
        {0, "sin(1/0)", 3, 0, "Divison by zero"},
        {0, "pi", 2, 3.1415927, ""},
        {0, "e", 2, 2.7182817, ""},
        {0, "ifelse(1, 5, 1/0)", 3, 0, "Divison by zero"},
        {0, "ifelse(0, 5, 6.5)", 2, 6.5, ""},
        {0, "ifelse(1, 5, 6)", 1, 5, ""},
        {0, "ifelse(0.5, 1, 2)", 1, 1, ""},
        {0, "ifelse(0.0, 1, 2)", 1, 2, ""},
        {0, "cond(1, 5, 1/0)", 1, 5, ""},
        {0, "cond(0, 5, 6.5)", 2, 6.5, ""},
        {0, "cond(1/0, 1, 2)", 3, 0, "Divison by zero"},
        {0, "cond(0.0, 1, 2)", 1, 2, ""},
        {0, "cond(var(1) = 6, var(1) * 2, 1/0)", 1, 12, ""},
        {0, "var(59)", 1, 42, ""},
        {0, "var(60)", 3, 0, "var index out of range"},
        {0, "var(-1)", 3, 0, "var index out of range"},
        {0, "fvar(39)", 2, 1.5, ""},
        {0, "fvar(40)", 3, 0, "fvar index out of range"},
        {0, "sysvar(4)", 1, 3, ""},
        {0, "sysvar(5)", 3, 0, "sysvar index out of range"},
        {0, "sysfvar(4)", 2, 0.25, ""},
        {0, "sysfvar(5)", 3, 0, "sysfvar index out of range"},
        {0, "var(1.5)", 1, 6, "trigger arg truncated to int"},
        {0, "var(1/0)", 3, 0, "Divison by zero"},
        {0, "const(data.life)", 1, 1000, ""},
        {0, "const(size.xscale)", 2, 1.25, ""},
        {0, "const(velocity.walk.fwd.x)", 2, 2.4, ""},
        {0, "const(size.ground.front)", 1, 16, ""},
        {0, "const240p(10)", 2, 10, ""},
        {0, "const480p(10)", 2, 5, ""},
        {0, "const720p(64)", 2, 16, ""},
        {0, "const720p(1/0)", 3, 0, "Divison by zero"},
    };
    RUN(rows);
    // cond evaluates only the chosen branch
    const Row lazy[] = {{0, "cond(1, var(20) := 3, var(21) := 4)", 1, 3, ""},
                        {0, "ifelse(1, var(22) := 3, var(23) := 4)", 1, 3, ""}};
    RUN(lazy);
    EXPECT_EQ(P[0]->var[20], 3);
    // Still zero from calloc: the unchosen assignment of cond was not run.
    EXPECT_EQ(P[0]->var[21], 0);
    EXPECT_EQ(P[0]->var[22], 3);
    // ifelse returned 3, yet the assignment in its other argument took effect too.
    EXPECT_EQ(P[0]->var[23], 4);
}

TEST_F(Match, UnitsFollowTheEvaluatingPlayersStates) {
    // One local unit is now two game units, so a game value is halved on its way to a trigger.
    // Positions lose the stage origin first: (200 - 40) / 2 = 80.
    fight.coordScale = 640.0; // game units are twice the characters' 320 local units
    fight.stageOriginX = 40;
    // The fraction shows which readings keep it: screenwidth comes out as a whole 320, while
    // gamewidth is 640.7 / 2 for the zoom and / 2 for the units, 160.175.
    fight.screenWidth = 640.7;
    fight.screenHeight = 480;
    fight.camera = &camera;
    camera.zoom = 2.0;
    camera.x = 100;
    camera.y = -20;
    P[0]->pos.x = 200;
    P[0]->pos.y = -50;
    // Facing left turns signs and edges: velocity -3 reads as 3 / 2 = 1.5 forward, and the back
    // edge is the right one. Gamma still faces right and gets the left edge as its back.
    P[0]->facing = -1;
    P[0]->vel.x = -3;
    P[0]->vel.y = 4;
    // gethitvar(xvel) halves this to 2, but hitvel x gives -4, negated and not halved.
    P[0]->ghv.xvel = 4;
    P[0]->ghv.damage = 30;
    P[0]->ghv.fallEnvshakeAmpl = 7.9f;
    P[0]->ghv.boundBy = P[1];
    // Half the visible width is 640.7 / 4 = 160.175 game units, so with the camera at 100 the left
    // edge is (100 - 160.175) / 2 = -30.0875. Constants are already in the character's own units
    // and are read unchanged.
    const Row rows[] = {
        {0, "pos x", 2, 80, ""},
        {0, "pos y", 2, -25, ""},
        {0, "vel x", 2, 1.5, ""},
        {0, "vel y", 2, 2, ""},
        {0, "const(velocity.walk.fwd.x)", 2, 2.4, ""},
        {0, "const(size.ground.front)", 1, 16, ""},
        {0, "const240p(10)", 2, 10, ""},
        {0, "screenwidth", 2, 320, ""},
        {0, "screenheight", 2, 240, ""},
        {0, "gamewidth", 2, 160.175, ""},
        {0, "gameheight", 2, 120, ""},
        {0, "camerapos x", 2, 50, ""},
        {0, "camerapos y", 2, -10, ""},
        {0, "camerazoom", 2, 2, ""},
        {0, "leftedge", 2, (100 - 640.7 / 4) / 2, ""},
        {0, "rightedge", 2, (100 + 640.7 / 4) / 2, ""},
        {0, "backedge", 2, (100 + 640.7 / 4) / 2, ""},
        {0, "frontedge", 2, (100 - 640.7 / 4) / 2, ""},
        {2, "backedge", 2, (100 - 640.7 / 4) / 2, ""},
        {0, "hitvel x", 2, -4, ""},
        {0, "gethitvar(xvel)", 2, 2, ""},
        {0, "gethitvar(damage)", 1, 30, ""},
        {0, "gethitvar(isbound)", 1, 1, ""},
        {0, "gethitvar(fall.envshake.ampl)", 1, 3, ""},
        {0, "facing", 1, -1, ""},
    };
    RUN(rows);
    // A direct call gives the camera position as stored, with scale 1.0: 12 stays 12, where
    // camerapos x halved 100 to 50.
    camera.x = 12;
    camera.y = -3;
    ScaledVec cam{};
    Camera_GetPos(&fight, &cam);
    EXPECT_EQ(cam.x, 12);
    EXPECT_EQ(cam.y, -3);
    EXPECT_EQ(cam.scale, 1.0);
    EXPECT_EQ(cam.dimension, 2);
    camera.x = 100;
    camera.y = -20;
    fight.topEdge = [](const FightRec *) { return -240.0; };
    fight.bottomEdge = [](const FightRec *) { return 16.0; };
    const Row edges[] = {{0, "topedge", 2, -120, ""}, {0, "bottomedge", 2, 8, ""}};
    RUN(edges);
    // in another player's states the owner's local units apply
    CharData *big = NewChar(TK_VERSION_1_1, 640.0, "Owner");
    // Alpha now runs states of a character 640 wide, which matches the game scale. pos x is
    // therefore the full 200 - 40 = 160, and Alpha's own constants are doubled from its 320 scale:
    // 2.4 to 4.8 and 16 to 32.
    P[0]->customOwner = 3;
    P[0]->customChar = big;
    const Row custom[] = {
        {0, "pos x", 2, 160, ""},
        {0, "const(velocity.walk.fwd.x)", 2, 4.8, ""},
        {0, "const(size.ground.front)", 1, 32, ""},
    };
    RUN(custom);
}

// Fake animation: elements start at ticks 0, 3 and 7 of the action.
int g_animElapsed = 0;
// elem0 counts from 0 while the trigger counts from 1, so animelemtime(2) arrives as 1 and gives
// elapsed - 3, negative until the element begins. Returning 0 means there is no such element; the
// trigger then is bottom.
int FakeElemTime(PlayerRec *, int elem0, int32_t *out) {
    static const int starts[3] = {0, 3, 7};
    if (elem0 < 0 || elem0 >= 3) return 0;
    *out = g_animElapsed - starts[elem0];
    return 1;
}
// t is an offset from now. The answer counts from 1: at tick 4, animelemno(0) is 2. A moment
// before the action began has no element, and 0 is returned.
int FakeElemNo(PlayerRec *, int t, int32_t *out) {
    int at = g_animElapsed + t;
    if (at < 0) return 0;
    *out = at >= 7 ? 3 : at >= 3 ? 2 : 1;
    return 1;
}
int FakeAnimTime(PlayerRec *) {
    return g_animElapsed - 10;
}
int FakeAnimNo(PlayerRec *) {
    return 200;
}
// animexist passes 0 for self and finds just 200; selfanimexist passes nonzero and finds just 0,
// so a mix-up of the two shows in the rows.
int FakeAnimExist(PlayerRec *, int action, int self) {
    return self ? action == 0 : action == 200;
}

TEST_F(Match, AnimationAndStateTime) {
    fight.animElemTime = FakeElemTime;
    fight.animElemNo = FakeElemNo;
    fight.animTime = FakeAnimTime;
    fight.animNo = FakeAnimNo;
    fight.animExist = FakeAnimExist;
    Expr elem1 = Compile("animelem = 1");
    // Element 2 starts at tick 3, so three or more ticks into it means t >= 6. Without the second
    // part, animelem = 1 holds just on the tick the element starts.
    Expr elem2ge3 = Compile("animelem = 2, >= 3");
    Expr elem4 = Compile("animelem = 4");
    Expr etime2 = Compile("animelemtime(2)");
    Expr eno = Compile("animelemno(0)");
    Expr enoBack = Compile("animelemno(-20)");
    Expr tmod = Compile("timemod = 4, 0");
    Expr tmodRange = Compile("timemod = 3, = [1,2]");
    for (int t = 0; t < 12; t++) {
        SCOPED_TRACE(t);
        g_animElapsed = t;
        P[0]->stateTime = t;
        int32_t i = -99;
        float f;
        EXPECT_EQ(Expr_EvalInt(P[0], &elem1, 0), t == 0);
        EXPECT_EQ(Expr_EvalInt(P[0], &elem2ge3, 0), t >= 6);
        EXPECT_EQ(Expr_Eval(P[0], &elem4, &i, &f), 3);
        EXPECT_EQ(Expr_EvalInt(P[0], &etime2, 0), t - 3);
        EXPECT_EQ(Expr_EvalInt(P[0], &eno, 0), t >= 7 ? 3 : t >= 3 ? 2 : 1);
        EXPECT_EQ(Expr_Eval(P[0], &enoBack, &i, &f), 3);
        EXPECT_EQ(Expr_EvalInt(P[0], &tmod, 0), t % 4 == 0);
        EXPECT_EQ(Expr_EvalInt(P[0], &tmodRange, 0), t % 3 >= 1);
    }
    g_animElapsed = 4;
    const Row rows[] = {
        {0, "animtime", 1, -6, ""},
        {0, "anim", 1, 200, ""},
        {0, "animexist(200)", 1, 1, ""},
        {0, "animexist(0)", 1, 0, ""},
        {0, "selfanimexist(0)", 1, 1, ""},
        {0, "animelemtime(9)", 3, 0, ""},
        {0, "animelemtime(1/0)", 3, 0, "Divison by zero"},
    };
    RUN(rows);
    // without an animation installed the element triggers have no value
    fight.animElemTime = nullptr;
    const Row none[] = {{0, "animelem = 1", 3, 0, ""}, {0, "anim", 1, 200, ""}};
    RUN(none);
}

// -1 asks for the count over all ids, which is what numproj passes. numprojid(-1) reads 0 and not
// 3, so a negative id is not passed through.
int g_projCount(const PlayerRec *, int id) {
    return id == -1 ? 3 : id == 5 ? 1 : 0;
}
int g_explods(const PlayerRec *, int id) {
    return id == -1 ? 4 : 2;
}

TEST_F(Match, ProjectilesCommandsAndContacts) {
    fight.projCount = g_projCount;
    fight.explodCount = g_explods;
    PlayerRec *p = P[0];
    // Kind 2 is a hit: projhit answers to it, projguarded does not, and projcontact takes it as
    // well.
    p->projContactKind = 2;
    p->projContactId = 5;
    p->projContactTime = 0;
    // The plain form is true on the tick of contact, when the time is 0. An id of 0 stands for any
    // projectile, and a time trigger gives -1 when nothing matches.
    const Row hit[] = {
        {0, "projhit5 = 1", 1, 1, ""},
        {0, "projhit5 = 0", 1, 0, ""},
        {0, "projhit6 = 1", 1, 0, ""},
        {0, "projhit = 1", 1, 1, ""},
        {0, "projhit = 0", 1, 0, ""},
        {0, "projguarded = 1", 1, 0, ""},
        {0, "projcontact5 = 1", 1, 1, ""},
        {0, "projhittime(5)", 1, 0, ""},
        {0, "projhittime(6)", 1, -1, ""},
        {0, "projcontacttime(0)", 1, 0, ""},
        {0, "projguardedtime(0)", 1, -1, ""},
        {0, "projcanceltime(0)", 1, -1, ""},
        {0, "projhittime(-1)", 1, 0, "Negative projectile ID specified."},
        {0, "numproj", 1, 3, ""},
        {0, "numprojid(5)", 1, 1, ""},
        {0, "numprojid(-1)", 1, 0, "Negative projID specified."},
        {0, "numexplod", 1, 4, ""},
        {0, "numexplod(7)", 1, 2, ""},
        {0, "numexplod(-2)", 1, 4, "illegal explod ID for numexplod"},
    };
    RUN(hit);
    // Two ticks on, projhit5 = 1 no longer holds, but the form with a range can: 2 < 3 is true,
    // while 2 lies outside [3, 4].
    p->projContactTime = 2;
    const Row later[] = {{0, "projhit5 = 1", 1, 0, ""},
                         {0, "projhit5 = 1, < 3", 1, 1, ""},
                         {0, "projhit5 = 1, = [3, 4]", 1, 0, ""},
                         {0, "projhittime(5)", 1, 2, ""}};
    RUN(later);
    p->projContactKind = 3;
    const Row cancel[] = {
        {0, "projcanceltime(0)", 1, 2, ""}, {0, "projhit = 0", 1, 1, ""}, {0, "projcontact = 1", 1, 0, ""}};
    RUN(cancel);

    p->cmdActive[11] = 1;
    const Row cmd[] = {{0, "command = \"QCF_a\"", 1, 1, ""},
                       {0, "command != \"QCF_a\"", 1, 0, ""},
                       {0, "command = \"hadouken\"", 1, 0, ""},
                       {0, "command != \"hadouken\"", 1, 1, ""}};
    RUN(cmd);
    // QCF_a was compared twice and is listed once; hadouken, which was not active, is left out,
    // and -1 closes the list.
    EXPECT_EQ(p->matchedCmds[0], 11);
    EXPECT_EQ(p->matchedCmds[1], -1);

    // Kind 2 is a hit, and the triggers report the time plus one, so 4 reads as 5. A hit also
    // counts as contact, while kind 4, set further down, is a reversal and does not.
    p->moveContact = 2;
    p->moveContactTime = 4;
    const Row contact[] = {{0, "movehit", 1, 5, ""},
                           {0, "movecontact", 1, 5, ""},
                           {0, "moveguarded", 1, 0, ""},
                           {0, "movereversed", 1, 0, ""}};
    RUN(contact);
    p->moveContact = 4;
    const Row rev[] = {{0, "movereversed", 1, 5, ""}, {0, "movecontact", 1, 0, ""}};
    RUN(rev);

    // hitdefattr looks at the attribute just while the player attacks. Once it is idle again, =
    // gives 0 and != gives 1 although the attribute is unchanged.
    p->moveType = MoveType::Attack;
    p->hitDefView.attr = 1 | 8; // S, NA
    const Row attr[] = {{0, "hitdefattr = SC, NA", 1, 1, ""},
                        {0, "hitdefattr = A, NA", 1, 0, ""},
                        {0, "hitdefattr = S, HA", 1, 0, ""},
                        {0, "hitdefattr != S, NA", 1, 0, ""},
                        {0, "hitdefattr = S, NA && 1", 1, 1, ""}};
    RUN(attr);
    p->moveType = MoveType::Idle;
    const Row idle[] = {{0, "hitdefattr = S, NA", 1, 0, ""}, {0, "hitdefattr != S, NA", 1, 1, ""}};
    RUN(idle);
}

TEST_F(Match, RoundsAndMatch) {
    struct RoundCase {
        // Inputs of a case; the fields on the next line are the readings expected from side 1.
        // Kind 1 is a knockout and 3 a win on time.
        int ended, winner, kind, fullLife;
        int win, winko, wintime, lose, loseko, losetime, draw, perfect;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0},
        {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1}, {1, 1, 3, 0, 1, 0, 1, 0, 0, 0, 0, 0},
        {1, 2, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0}, {1, 2, 3, 0, 0, 0, 0, 1, 0, 1, 0, 0},
        {1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1, 0},
    };
    // Static because the hook below is a lambda without captures and could not read an ordinary
    // local.
    static int full;
    fight.teamAtFullLife = [](const FightRec *, int) { return full; };
    // A winner of 0 is a draw once the round has ended but not while it is still being fought, as
    // the first and last cases show. winperfect needs both a win and full life: with winner 2 it
    // stays 0 though full is 1. Beta's `lose` mirrors Alpha's `win`.
    for (const RoundCase &c : cases) {
        round.state =
            c.ended ? RoundPhase::PreOver : RoundPhase::Fight; // a round with a result is over or ending
        round.winner = c.winner;
        round.winType = (WinType)(c.kind);
        full = c.fullLife;
        const Row rows[] = {
            {0, "win", 1, (double)c.win, ""},         {0, "winko", 1, (double)c.winko, ""},
            {0, "wintime", 1, (double)c.wintime, ""}, {0, "lose", 1, (double)c.lose, ""},
            {0, "loseko", 1, (double)c.loseko, ""},   {0, "losetime", 1, (double)c.losetime, ""},
            {0, "drawgame", 1, (double)c.draw, ""},   {0, "winperfect", 1, (double)c.perfect, ""},
            {1, "lose", 1, (double)c.win, ""},
        };
        RUN(rows);
    }
    struct Home {
        int setting, side1, side2;
    } homes[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 0}};
    // Settings 0 and 2 both make side 1 the home team here; 1 makes it side 2.
    for (const Home &h : homes) {
        fight.homeSide = h.setting;
        const Row rows[] = {{0, "ishometeam", 1, (double)h.side1, ""},
                            {1, "ishometeam", 1, (double)h.side2, ""}};
        RUN(rows);
    }
    teams[0].mode = 1;
    teams[1].mode = 3;
    fight.tick = 1234;
    round.roundNo = 2;
    round.state = RoundPhase::Fight;
    fight.matchNo = 3;
    fight.ticksPerSecond = 60;
    fight.matchIsOver = [](const FightRec *) { return 1; };
    fight.stageAuthor = "Someone";
    fight.stageName = "Dojo";
    P[0]->roundsExisted = 4;
    P[0]->stateTime = 17;
    P[0]->stateno = 200;
    P[0]->prevstateno = 0;
    P[0]->stateType = StateType::Stand;
    P[0]->moveType = MoveType::Attack;
    P[0]->ctrl = 1;
    // palno counts from 1, so 2 is read as 3.
    P[0]->palNo = 2;
    P[0]->hitPauseTime = 6;
    P[0]->ghv.fall = 1;
    P[0]->ghv.hitshaketime = 0;
    P[0]->ghv.hittime = -1;
    P[0]->ghv.fallRecover = 1;
    // 10 ticks of falling have passed the 8 needed, so canrecover is 1; at 7, further down, it is
    // 0.
    P[0]->ghv.fallTime = 10;
    P[0]->ghv.fallRecovertime = 8;
    // ailevel reads 0 until aiOn is set, whatever level is stored; the last rows then see the 5.
    P[0]->aiLevel = 5;
    P[0]->standby = 1;
    P[0]->hitCount = 3;
    P[0]->uniqHitCount = 2;
    const Row rows[] = {
        {0, "teammode = simul", 1, 1, ""},
        {0, "teammode != simul", 1, 0, ""},
        {1, "teammode = turns", 1, 1, ""},
        {0, "gametime", 1, 1234, ""},
        {0, "roundno", 1, 2, ""},
        {0, "roundstate", 1, 2, ""},
        {0, "matchno", 1, 3, ""},
        {0, "tickspersecond", 1, 60, ""},
        {0, "matchover", 1, 1, ""},
        {0, "roundsexisted", 1, 4, ""},
        {0, "teamside", 1, 1, ""},
        {1, "teamside", 1, 2, ""},
        {0, "stagevar(info.author) = \"someone\"", 1, 1, ""},
        {0, "stagevar(info.name) = \"Arena\"", 1, 0, ""},
        {0, "stagevar(info.displayname) != \"x\"", 1, 1, ""},
        {0, "time", 1, 17, ""},
        {0, "stateno", 1, 200, ""},
        {0, "prevstateno", 1, 0, ""},
        {0, "statetype = S", 1, 1, ""},
        {0, "statetype != S", 1, 0, ""},
        {0, "movetype = A", 1, 1, ""},
        {0, "ctrl", 1, 1, ""},
        {0, "alive", 1, 1, ""},
        {0, "lifemax", 1, 1000, ""},
        {0, "id", 1, 10, ""},
        {0, "palno", 1, 3, ""},
        {0, "hitpausetime", 1, 6, ""},
        {0, "hitfall", 1, 1, ""},
        {0, "hitshakeover", 1, 1, ""},
        {0, "hitover", 1, 1, ""},
        {0, "canrecover", 1, 1, ""},
        {0, "ailevel", 1, 0, ""},
        {0, "standby", 1, 1, ""},
        {0, "hitcount", 1, 3, ""},
        {0, "uniqhitcount", 1, 2, ""},
        {0, "inguarddist", 1, 0, ""},
        {0, "frontedgedist", 1, 0, ""},
    };
    RUN(rows);
    P[0]->aiOn = 1;
    P[0]->ghv.fallTime = 7;
    const Row ai[] = {{0, "ailevel", 1, 5, ""}, {0, "canrecover", 1, 0, ""}};
    RUN(ai);

    // random: the match generator modulo 1000
    static unsigned next = 0;
    // Unsigned addition wraps, and the shift clears the top bit, so the int is never negative and
    // the remainder stays within 0 to 999.
    fight.rand = [](FightRec *) { return (int)((next += 2654435761u) >> 1); };
    Expr r = Compile("random");
    int seenHigh = 0;
    for (int i = 0; i < 2000; i++) {
        int v = Expr_EvalInt(P[0], &r, 0);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 999);
        if (v >= 900) seenHigh = 1;
    }
    EXPECT_TRUE(seenHigh);
}

using TrigEvalDeathTest = Match;

// Both calls end the process with exit code 1. EXPECT_EXIT runs the call in a child process and
// matches its error output, so the test itself goes on and its expression stack stays empty for
// TearDown.
TEST_F(TrigEvalDeathTest, FatalEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TriggerItem bogus{};
    bogus.code = 9999;
    EXPECT_EXIT(Trig_Eval(P[0], &bogus), ::testing::ExitedWithCode(1), "Missing trigger code 9999");
    TriggerItem sinItem{};
    sinItem.code = TRIG_SIN;
    EXPECT_EXIT(Trig_Eval(P[0], &sinItem), ::testing::ExitedWithCode(1), "Expression stack underflow.");
}

} // namespace
