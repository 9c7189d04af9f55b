// Expression evaluation through the compiled programs against the engine's item evaluation (what
// runs when an expression has no program, or not enough stack for it): random expressions over
// the whole trigger and operator set, and every trigger name in each of its forms, on random
// players and matches, must give the same value of the same type, the same warnings in the same
// order, and leave players and the match random generator alike, both ways. And every trigger
// that reads a field reads the field its name says, both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/statelang/exprprog.h"
#include "engine/statelang/trigtable.h"
#include "engine/support/log.h"
#include "tests/statelang/statelang_fixture.h"

namespace {

uint32_t g_randState = 1;
int MatchRand(FightRec *) {
    // A linear congruential step in unsigned arithmetic, where wrapping past 32 bits is well
    // defined. The shift below drops one bit, so the result fits a non-negative int. From state 1
    // the new state is 1103527590 and the number returned is 551763795.
    g_randState = g_randState * 1103515245u + 12345u;
    return (int)(g_randState >> 1);
}
// Elements above 4 do not exist: the answer is 0 and *out is left untouched, so a caller must test
// the result before using the value. For the others the time falls by 3 per element: with
// stateTime 10, element 2 gives 10 - 6 = 4.
int AnimElemTime(PlayerRec *p, int elem0, int32_t *out) {
    if (elem0 > 4) return 0;
    *out = p->stateTime - 3 * elem0;
    return 1;
}
int AnimElemNo(PlayerRec *p, int t, int32_t *out) {
    // The sum is taken in 64 bits because t comes from the expression and may be near an int
    // limit: stateTime 40 plus 2147483647 would overflow an int. Here it is simply found out of
    // range. Within 0 to 1000 the element is 1 + at / 4, so stateTime 10 and t 0 give 3.
    const int64_t at = (int64_t)p->stateTime + t;
    if (at < 0 || at > 1000) return 0;
    *out = (int32_t)(1 + at / 4);
    return 1;
}
// Derived from the record and one off stateno, so the number differs between players in different
// states, and a reading that took stateno by mistake would give another value.
int AnimNo(PlayerRec *p) {
    return p->stateno + 1;
}
int AnimTime(PlayerRec *p) {
    // With the -2 to 40 that Shuffle draws for stateTime, this runs from -22 to 20, so negative,
    // zero and positive times all occur.
    return p->stateTime - 20;
}
int AnimExist(PlayerRec *p, int action, int self) {
    // The answer depends on self as well as on the action: action 4 exists when self is 1 and not
    // when it is 0, so mixing up animexist and selfanimexist shows. The remainder keeps the sign
    // of a negative action: -1 leaves -1, which equals neither 0 nor 1.
    return action % 3 == self;
}
// Serves as both explodCount and projCount. An id of -1 gives 3, others give their remainder by 4:
// id 6 gives 2. A negative id can give a negative count, as -3 does, which is enough here since
// both evaluations only have to agree on it.
int Count(const PlayerRec *p, int id) {
    return id == -1 ? 3 : id % 4;
}
// The message ring's lines written since it was last cleared (the warnings of one evaluation).
std::string RingText(const TextRing *ring) {
    // one buffer for every call: a fresh zeroed 64 KB string per evaluation was most of the time
    static std::vector<char> buffer(64 * 1024);
    // The buffer is kept between calls, so it still holds the text of the previous evaluation.
    // Ending it at the first byte makes the result empty if the copy below puts nothing in, where
    // old warnings would otherwise be returned again.
    buffer[0] = '\0';
    TextRing_CopyTail((int)buffer.size(), -1, ring, buffer.data());
    return std::string(buffer.data());
}
// in game units: the trigger converts into the evaluating player's units
double EdgeDist(int fromBody, PlayerRec *p, int front) {
    // The sign tells front from back and the 7.5 tells the body's distance from the axis's. At
    // pos.x 20 the front gives 20, the back -20, and the front measured from the body 27.5, so the
    // four edge distance triggers cannot be confused unnoticed.
    return p->pos.x * (front ? 1 : -1) + fromBody * 7.5;
}
// Installed as the top edge, with LowEdge as the bottom one. The two constants differ in sign and
// size, so swapped edges give different readings, and both are exact in binary, so storing them
// adds no rounding.
double Edge(const FightRec *) {
    return -37.25;
}
double LowEdge(const FightRec *) {
    return 81.5;
}
// The axes use different scales and offsets, so taking one for the other changes the value: at pos
// (20, -30) the result is x 13.25 and y -41.5. The 1 returned reports success.
int ScreenPos(PlayerRec *p, double *x, double *y) {
    *x = p->pos.x * 0.5 + 3.25;
    *y = p->pos.y - 11.5;
    return 1;
}
// The distance is signed by the way p faces and so differs when p and o are swapped. With p at 0
// facing 1 and o at 50 it is 40.25, and with p facing -1 it is -59.75. Shuffle removes this hook
// half of the time.
double BodyDistX(PlayerRec *p, PlayerRec *o) {
    return (o->pos.x - p->pos.x) * p->facing - 9.75;
}
int InGuardDist(const PlayerRec *p) {
    // True for a stateTime of 0, 3, 6 and so on. The negative times Shuffle can draw, -2 and -1,
    // leave a non-zero remainder and count as false.
    return p->stateTime % 3 == 0;
}
// Answers for the two hooks below. Only Shuffle writes them, and the hooks only read them, so
// EvaluateAlike does not have to put them back between its two runs.
int g_fullLifeSide = 0, g_matchOver = 0;
int TeamAtFullLife(const FightRec *, int side) {
    return side == g_fullLifeSide;
}
int MatchIsOver(const FightRec *) {
    return g_matchOver;
}

// The fixture behind the tests of compiled programs. SetUp builds four players and a helper and
// installs the hooks above in the fight, Shuffle gives all of them a random state, Atom and Gen
// write random expression texts, and EvaluateAlike runs one compiled expression both ways from the
// same state. Texts, states and evaluators are all drawn from the one generator, so adding or
// removing a draw changes everything drawn after it.
class ExprProgram : public SlTest {
  protected:
    // The seed is fixed and gtest builds a new fixture for each test, so a test starts from the
    // same generator state on each run, whichever tests ran before it, and a failure can be
    // repeated.
    std::mt19937 rng{20240601};
    PlayerRec *p1 = nullptr, *p2 = nullptr, *p3 = nullptr, *p4 = nullptr, *helper = nullptr;

    void SetUp() override {
        // Overriding SetUp replaces the base version, so without this call the base fixture would
        // not be prepared before the lines below use it.
        SlTest::SetUp();
        // The two characters are built with different sizes, 320 and 640, so a reading that
        // crosses from a player of one to a player of the other has units to convert. With equal
        // sizes a forgotten conversion would give the right number anyway.
        CharData *a = NewChar(TK_VERSION_1_1, 320.0, "Alpha");
        CharData *b = NewChar(TK_VERSION_1_1, 640.0, "Beta");
        a->consts.v[24].f = 2.4f;
        a->consts.v[CONST_DATA_LIFE].i = 1000;
        b->consts.v[24].f = 3.5f;
        p1 = NewPlayer(a, 10, 1, 1);
        p2 = NewPlayer(b, 20, 2, 2);
        p3 = NewPlayer(a, 30, 1, 3);
        p4 = NewPlayer(b, 40, 2, 4);
        helper = NewPlayer(a, 11, 1, 0, PlayerKind::Helper);
        // The links and the id below have to agree: parentId 10 is the id p1 was created with.
        // Shuffle later breaks this agreement now and then by storing 99, an id no player here
        // has. The helperId 2 is what texts such as "helper(2), var(3)" ask for.
        helper->root = p1;
        helper->parent = p1;
        helper->parentId = 10;
        helper->helperId = 2;
        // The hooks answer from the records and constants they are given or from globals that stay
        // fixed during an evaluation. MatchRand is the exception, since each call advances its
        // state, and that state is restored before each run. A new hook that kept state of its own
        // would need the same treatment, or the two runs would see different answers.
        fight.rand = MatchRand;
        fight.animElemTime = AnimElemTime;
        fight.animElemNo = AnimElemNo;
        fight.animNo = AnimNo;
        fight.animTime = AnimTime;
        fight.animExist = AnimExist;
        fight.explodCount = Count;
        fight.projCount = Count;
        fight.edgeDist = EdgeDist;
        fight.topEdge = Edge;
        fight.bottomEdge = LowEdge;
        fight.screenPos = ScreenPos;
        fight.enemyInGuardDist = InGuardDist;
        fight.teamAtFullLife = TeamAtFullLife;
        fight.matchIsOver = MatchIsOver;
        // The stagevar forms compare these names with texts in the same and in other letter case
        // ("The Temple", "temple"), so a change here has to be matched by the forms or they stop
        // testing a near match.
        fight.stageName = "Temple";
        fight.stageDisplayName = "The Temple";
        fight.stageAuthor = "Stage Maker";
        // The fight holds only a pointer to the camera. Copying a FightRec therefore does not save
        // the camera's values, which is why EvaluateAlike keeps a separate copy of them.
        fight.camera = &camera;
    }

    // Gives 0 to n - 1, and n must be above zero, since the remainder by 0 is undefined. Taking a
    // remainder of mt19937's output gives the same numbers with each standard library, which the
    // library's own distributions do not promise. The slight unevenness does not matter here.
    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // Both ends are included: Range(-2, 40) adds Pick(43), which is 0 to 42, to -2. The order lo
    // <= hi is required, or Pick would get a count of zero or less.
    int Range(int lo, int hi) { return lo + Pick(hi - lo + 1); }

    // Random state of every player and of the match.
    void Shuffle() {
        // Not every field of a record is drawn here, teamSide and id among those left alone. A
        // test that sets such a field has to restore the records itself, or the value stays for
        // its later states.
        for (PlayerRec *p : players) {
            p->stateTime = Range(-2, 40);
            p->stateno = Range(0, 400);
            p->prevstateno = Range(0, 400);
            p->ctrl = Pick(2);
            p->life = Range(-5, 1000);
            p->lifeMax = 1000;
            p->ownPower = Range(0, 3000);
            p->ownPowerMax = 3000;
            p->stateType = (StateType)(Range(1, 4));
            p->moveType = (MoveType)(Range(0, 2));
            // Gives 0, 1, 2 or 4, and 3 does not occur. The field cases further down show the
            // readings: 1 counts for moveguarded, 2 for movehit, both for movecontact, and 4 for
            // movereversed.
            p->moveContact = Pick(4) == 3 ? 4 : Pick(3);
            p->moveContactTime = Range(0, 9);
            p->facing = Pick(2) ? 1 : -1;
            p->alive = Pick(5) != 0;
            p->palNo = Range(0, 11);
            p->hitCount = Range(0, 5);
            p->uniqHitCount = Range(0, 5);
            p->hitPauseTime = Range(0, 8);
            p->roundsExisted = Range(0, 3);
            p->standby = Pick(4) == 0;
            // Positions and speeds are drawn in steps of a quarter, a half or three quarters,
            // which binary floating point holds exactly, so the values start without rounding. Any
            // difference found later then comes from the evaluation.
            p->pos.x = Range(-200, 200) + Pick(4) * 0.25;
            p->pos.y = Range(-80, 0) * 1.5;
            p->vel.x = Range(-8, 8) * 0.5;
            p->vel.y = Range(-9, 9) * 0.75;
            // The range crosses the limit that hitover tests, which is below zero: -1 reads as
            // over and 0 does not. In the same way hitshaketime on the next line runs from -1 to
            // 5, around the 0 at which hitshakeover turns true.
            p->ghv.hittime = Range(-2, 10);
            p->ghv.hitshaketime = Range(-1, 5);
            p->ghv.fall = Pick(2);
            p->ghv.xvel = Range(-4, 4) * 1.5f;
            p->ghv.damage = Range(0, 90);
            p->hitDefView.attr = Pick(4096);
            p->projContactKind = Range(0, 3);
            // Ids 0 to 6 overlap the arguments written as var(3) % 7 in the trigger forms, so a
            // projectile reading sometimes finds its id and sometimes does not.
            p->projContactId = Range(0, 6);
            p->projContactTime = Range(0, 4);
            // The variables also serve as indexes, as in var(var(3)) or fvar(var(3)). Values from
            // -50 to 50 reach below the first element of each array and past the last fvar, which
            // is 39, so out of range reads occur as well as good ones.
            for (int i = 0; i < 60; i++)
                p->var[i] = Range(-50, 50);
            for (int i = 0; i < 40; i++)
                p->fvar[i] = Range(-50, 50) * 0.25f;
            for (int i = 0; i < 5; i++) {
                p->sysvar[i] = Range(-9, 9);
                p->sysfvar[i] = Range(-9, 9) * 0.5f;
            }
            for (int i = 0; i < 16; i++)
                p->cmdActive[i] = Pick(3) == 0;
            p->matchedCmds[0] = -1;
            // p1 stays enabled because the tests evaluate mostly for it. The other players are
            // disabled one time in twelve, so a redirection or a count can meet a player that is
            // not taking part.
            p->enabled = Pick(12) != 0 || p == p1;
            p->aiOn = Pick(2);
            p->aiLevel = Range(1, 8);
            // a custom state of another character's units now and then
            p->customOwner = Pick(6) == 0 ? 1 : -1;
            // Set together with customOwner: a character when the owner is 0 or more, null when it
            // is -1. The pointer is borrowed, since chars keeps ownership of the character.
            p->customChar = p->customOwner >= 0 ? chars[1].get() : nullptr;
            // every field of the received hit
            GetHitData &g = p->ghv;
            g.xveladd = Range(-6, 6) * 0.5f;
            g.yveladd = Range(-6, 6) * 0.5f;
            g.type = Range(0, 2);
            g.animtype = Range(0, 5);
            g.airtype = Range(0, 5);
            g.groundtype = Range(0, 3);
            g.hitcount = Range(0, 4);
            g.fallcount = Range(0, 3);
            g.slidetime = Range(0, 12);
            g.ctrltime = Range(0, 12);
            g.recovertime = Range(0, 40);
            g.xoff = Range(-20, 20) * 0.5f;
            g.yoff = Range(-20, 20) * 0.5f;
            g.yvel = Range(-8, 8) * 0.75f;
            g.yaccel = Range(0, 8) * 0.125f;
            g.chainid = Range(-1, 5);
            g.guarded = Pick(2);
            // The isbound reading only asks whether this pointer is set, so who is bound by whom
            // is of no importance, and p2 may even end up bound by itself.
            g.boundBy = Pick(3) == 0 ? p2 : nullptr;
            g.fallDamage = Range(0, 60);
            g.fallXvel = Range(-8, 8) * 0.5f;
            g.fallYvel = Range(-12, 0) * 0.75f;
            g.fallRecover = Pick(2);
            g.fallTime = Range(0, 12);
            g.fallRecovertime = Range(0, 12);
            g.fallKill = Pick(2);
            g.fallEnvshakeTime = Range(0, 20);
            g.fallEnvshakeDir = Pick(2) ? 1 : -1;
            g.fallEnvshakeAmpl = Range(-12, 12) * 1.25f;
            g.fallEnvshakeFreq = Range(0, 200) * 0.5f;
            g.fallEnvshakePhase = Range(0, 90) * 0.5f;
            // every constant, the ones the units convert among them
            for (int i = 0; i < CONST_COUNT; i++) {
                // Each constant is stored either as a float or as an int in the same union.
                // Writing the member that Const_IsFloat names matters, because a value written
                // through the other one would be read back as unrelated bits.
                if (Const_IsFloat(i))
                    p->consts.v[i].f = Range(-40, 40) * 0.25f;
                else
                    p->consts.v[i].i = Range(-40, 400);
            }
        }
        // a target answers to the id of the hit it took last (its chainid, drawn above)
        p1->targets[0].target = Pick(3) ? p2 : nullptr;
        // Targets are set or cleared at random, so "target, life" is tried with a target present
        // and with none. In the second case both evaluations must give the same result and the
        // same warnings.
        p1->targets[1].target = Pick(2) ? p4 : nullptr;
        helper->targets[0].target = Pick(2) ? p2 : nullptr;
        // One time in five p1 has no opponent, which puts the p2 readings on their path without a
        // player to read. p2 keeps p1 as its opponent in each state.
        p1->p2 = Pick(5) ? p2 : nullptr;
        p2->p2 = p1;
        p3->p2 = Pick(2) ? p4 : p2;
        helper->p2 = Pick(2) ? p2 : nullptr;
        // One time in four the stored id is 99 while the parent pointer still leads to p1. A
        // parent reading that checks the id and one that trusts the pointer alone would then
        // disagree, and the comparison would show it.
        helper->parentId = Pick(4) ? 10 : 99;
        fight.gameTypeM = Pick(8) == 0;
        round.state = (RoundPhase)(Range(0, 4));
        round.roundNo = Range(1, 3);
        fight.tick = Range(0, 5000);
        round.winner = Range(0, 2);
        // no result yet, a KO or time over (a round has ended once it has a result and is over)
        round.winType = Pick(2) ? (Pick(2) ? WinType::KO : WinType::TimeOver) : WinType::None;
        // Matches one of the two character sizes, so in each state one character's units equal the
        // fight's and the other's have to be converted by a factor of two.
        fight.coordScale = Pick(2) ? 320.0 : 640.0;
        camera.zoom = Pick(3) ? 1.0 : 1.5;
        fight.screenWidth = 320;
        fight.screenHeight = 240;
        camera.x = Range(-100, 100);
        fight.ticksPerSecond = 60;
        teams[0].mode = Pick(2);
        teams[1].mode = Pick(2) ? 3 : 0;
        fight.matchNo = Range(1, 4);
        fight.homeSide = Range(0, 2);
        camera.y = Range(-60, 20) * 0.5;
        fight.stageOriginX = Range(-3, 3) * 2.5;
        for (int s = 0; s < 6; s++)
            fight.zStart[s] = Range(-4, 4) * 0.5 + s;
        // Half of the states have no body distance hook at all, so the reading is also tried on
        // the path that has to manage without it.
        fight.bodyDistX = Pick(2) ? BodyDistX : nullptr;
        g_fullLifeSide = Range(0, 2);
        g_matchOver = Pick(2);
        // Reseeds the match generator for this state, so "random" does not repeat its sequence
        // from one state to the next. EvaluateAlike takes its copy of the seed after this, which
        // is why Shuffle has to come first.
        g_randState = rng();
    }

    std::string Atom(int depth);
    void EvaluateAlike(const Expr &form, PlayerRec *who);
    // EvaluateAlike's buffers: the players before an evaluation and after the item evaluation.
    std::vector<PlayerRec> before_, after_;
    // One flag per player, set when the item evaluation changed that record. It tells the final
    // comparison whether to use after_ or before_, and after_ holds valid data only where the flag
    // is set. The type is char because vector<bool> packs its elements.
    std::vector<char> changed_;
    std::string Gen(int depth);
    std::string Int() { return std::to_string(Range(-3, 70)); }
    std::string IntConstant() {
        // The limits of int and the values 0, 1 and -1 make up half of the draws. Division and
        // remainder by 0 or -1 and sums at the limits are where int operators need care. The
        // array's size is computed, so an entry can be added without changing a count.
        static const char *const edge[] = {"0", "-1", "1", "2147483647", "-2147483648"};
        return Pick(2) ? edge[Pick(sizeof edge / sizeof edge[0])] : Int();
    }
    // A constant, among them the ones operators and readings treat apart (0, -1, the int
    // limits, floats beyond them).
    std::string Constant() {
        static const char *const edge[] = {"0",    "-1",  "1",   "2147483647",   "-2147483648",  "0.0",
                                           "-0.5", "2.5", "1.0", "3000000000.5", "-3000000000.5"};
        // Half of the constants come from the list, a quarter are small ints and a quarter are
        // multiples of 0.5. std::to_string prints six decimals, so -9 * 0.5 becomes "-4.500000",
        // and the point makes it a float constant even for whole values such as "2.000000".
        return Pick(2)   ? edge[Pick(sizeof edge / sizeof edge[0])]
               : Pick(2) ? Int()
                         : std::to_string(Range(-9, 9) * 0.5);
    }
};

// Writes one operand: a number, a reading from the list, or an indexed reading or function whose
// arguments come from Gen one level down. At depth 0 only the first two are possible, which ends
// the recursion. The result need not compile, since the random test skips texts the compiler
// refuses.
std::string ExprProgram::Atom(int depth) {
    // The last entry is kept out of the draw by the "- 1" below, so new readings have to go in
    // front of it. One added at the end would never be picked, and "p2, life" would be drawn in
    // its place.
    static const char *const plain[] = {
        "time", "stateno", "prevstateno", "ctrl", "life", "lifemax", "power", "powermax", "alive", "facing",
        "palno", "id", "hitcount", "uniqhitcount", "hitpausetime", "roundsexisted", "teamside", "standby",
        "movehit", "moveguarded", "movecontact", "movereversed", "hitfall", "hitover", "hitshakeover",
        "canrecover", "ishelper", "numhelper", "numexplod", "numtarget", "numproj", "numpartner", "numenemy",
        "roundstate", "roundno", "matchno", "gametime", "tickspersecond", "random", "win", "winko", "lose",
        "drawgame", "winperfect", "ishometeam", "anim", "animtime", "p2life", "p2stateno", "pi", "e", "pos x",
        "pos y", "vel x", "vel y", "p2dist x", "p2dist y", "p2bodydist x", "parentdist x", "rootdist y",
        "screenpos x", "camerapos x", "hitvel x", "backedge", "frontedge", "leftedge", "topedge", "gamewidth",
        "screenwidth", "frontedgedist", "backedgebodydist", "camerazoom", "statetype = A", "statetype != S",
        "movetype = H", "p2statetype = C", "p2movetype != A", "command = \"hadouken\"",
        "command != \"QCF_a\"", "animelem = 2", "animelem = 1, >= 3", "timemod = 3, 1", "projhit = 1",
        "projhit3 = 0, < 2", "projcontact = 1", "hitdefattr = SC, NA", "hitdefattr != A, HP",
        "teammode = simul", "name = \"alpha\"", "p2name = \"Beta\"", "p3name != \"x\"",
        "stagevar(info.name) = \"temple\"", "gethitvar(hittime)", "gethitvar(xvel)", "gethitvar(damage)",
        "const(data.life)", "const(velocity.walk.fwd.x)", "const(size.ground.front)", "parent, life",
        "root, stateno", "helper(2), var(3)", "helper, time", "enemy, life", "enemynear(1), pos x",
        "enemy(1), var(2)", "partner, ctrl", "playerid(11), time", "playerid(99), life", "target, life",
        // readings with steps of their own, plain and redirected
        "p2bodydist y", "p2dist y", "const(size.attack.dist)", "const(size.xscale)",
        "const(data.fall.defence_mul)", "gethitvar(xoff)", "gethitvar(yvel)", "gethitvar(yaccel)",
        "gethitvar(fall.xvel)", "gethitvar(fall.recover)", "gethitvar(fall.envshake.freq)",
        "gethitvar(fall.envshake.ampl)", "gethitvar(xveladd)", "gethitvar(isbound)", "gethitvar(guarded)",
        "enemy, pos x", "parent, vel y", "root, p2dist x", "enemy(1), p2bodydist y", "helper(2), power",
        "partner, const(size.ground.front)", "enemynear, gethitvar(xvel)", "enemy, gethitvar(hittime)",
        "target, p2life", "parent, p2stateno", "root, p2movetype = I", "enemy, random",
        "parent, command = \"hadouken\"", "root, timemod = 2, 0", "enemy, hitdefattr = SC, NA",
        "helper, projguarded = 1", "enemy(1), sin(1)", "parent, pi", "root, cond(1, 2, 3)",
        "playerid(10), ifelse(time, 2, 3.5)", "parent, log(2, 8)", "enemy, numhelper(1)", "enemy, movehit",
        "helper(2), palno", "parent, statetype = A", "enemy, hitover", "root, hitfall", "helper(2), ishelper",
        "enemy, roundstate", "enemy, var(70)", "helper(2), fvar(1)", "root, abs(-3)", "enemy, floor(2.5)",
        "partner, const(velocity.run.fwd.x)", "enemy, p2bodydist x", "root, p2dist y",
        "root, p2statetype = S", "enemy, pos y", "helper(2), powermax", "parent, vel x", "helper(-1), life",
        "enemy(-1), life", "partner(time / 2.0), ctrl", "p2, life"};
    // Ten equally likely kinds: 0 to 4 give a number or a listed reading, 5 and 6 a variable, 7 a
    // trigger with one argument, 8 a mathematical function, and 9 one of log, ifelse and cond.
    const int kind = Pick(10);
    if (depth <= 0 || kind < 5) {
        // One leaf in three is a number. The fractional ones are multiples of 0.25 printed with
        // six decimals, sometimes with one more zero: 1.250000 and 1.2500000 are the same value
        // from texts of different length.
        if (Pick(3) == 0)
            return Pick(2) ? Int() : std::to_string(Range(-40, 40) * 0.25) + (Pick(2) ? "" : "0");
        return plain[Pick(sizeof plain / sizeof plain[0] - 1)]; // "p2, life" never compiles
    }
    static const char *const indexed[] = {"var", "fvar", "sysvar", "sysfvar"};
    // Plain indexes run from -2 to 62, past both ends of the 60 var, 40 fvar and 5 sysvar
    // elements. The argument is drawn before the switch for each kind, so moving it into the cases
    // would shift all later draws and give other expressions for the same seed.
    const std::string in = Pick(2) ? std::to_string(Range(-2, 62)) : Gen(depth - 1);
    switch (kind) {
    case 5:
    case 6:
        return std::string(indexed[Pick(4)]) + "(" + in + ")";
    case 7: {
        static const char *const one[] = {
            "numhelper",     "numexplod",       "numtarget",      "numprojid",
            "projhittime",   "projcontacttime", "animexist",      "selfanimexist",
            "playeridexist", "ishelper",        "animelemtime",   "animelemno",
            "const240p",     "const720p",       "projcanceltime", "projguardedtime"};
        return std::string(one[Pick(sizeof one / sizeof one[0])]) + "(" + in + ")";
    }
    case 8: {
        static const char *const math[] = {"sin", "cos", "tan", "asin",  "acos", "atan",
                                           "exp", "ln",  "abs", "floor", "ceil"};
        return std::string(math[Pick(sizeof math / sizeof math[0])]) + "(" + Gen(depth - 1) + ")";
    }
    default:
        // Both ifelse and cond are drawn with arbitrary arguments in all three places, so a branch
        // that warns, gives bottom or assigns a variable can stand on either side of the choice,
        // and the two evaluations have to treat it alike.
        switch (Pick(3)) {
        case 0:
            return "log(" + Gen(depth - 1) + ", " + Gen(depth - 1) + ")";
        case 1:
            return "ifelse(" + Gen(depth - 1) + ", " + Gen(depth - 1) + ", " + Gen(depth - 1) + ")";
        default:
            return "cond(" + Gen(depth - 1) + ", " + Gen(depth - 1) + ", " + Gen(depth - 1) + ")";
        }
    }
}

// Builds an expression by recursion, passing depth - 1 down, so the nesting is bounded by the
// first depth. At depth 0, and one time in four above it, the result is a single operand from
// Atom. Otherwise one of the shapes below is put around a first operand.
std::string ExprProgram::Gen(int depth) {
    if (depth <= 0 || Pick(4) == 0) return Atom(depth);
    static const char *const any[] = {
        "+", "-", "*", "/", "**", "=", "!=", "<", ">", "<=", ">=", "&&", "||", "^^"};
    // Kept apart from the other operators because a float operand under one of these does not give
    // a result but ends the process, as the type mismatch test shows. One such text among the
    // random ones would stop the whole test run.
    static const char *const ints[] = {"&", "|", "^", "%"};
    const std::string a = Gen(depth - 1);
    switch (Pick(11)) {
    case 0:
    case 1:
    case 2:
        // The parts are joined without parentheses, so the compiler's precedence decides the
        // grouping: "1 + 2" joined by * to "3" is read as 1 + (2 * 3). The forms below with
        // parentheses cover explicit grouping.
        return a + " " + any[Pick(sizeof any / sizeof any[0])] + " " + Gen(depth - 1);
    case 3: // int-only operators get int operands (floor of anything is an int or bottom)
        return "(floor(" + a + ") " + ints[Pick(4)] + " floor(" + Gen(depth - 1) + "))";
    case 4:
        return Pick(3) == 0 ? "~floor(" + a + ")" : std::string(Pick(2) ? "!" : "-") + "(" + a + ")";
    case 5:
        return "(" + a + ")";
    case 6: { // a range ends its group
        // The two brackets are drawn independently, so all four mixtures of included and excluded
        // bounds occur. The bounds are random too and may be in the wrong order, where the range
        // holds nothing.
        const char *open = Pick(2) ? "[" : "(", *close = Pick(2) ? "]" : ")";
        return "(" + a + (Pick(2) ? " = " : " != ") + open + Gen(depth - 1) + ", " + Gen(depth - 1) + close +
               ")";
    }
    case 7: // an assignment starts its group
        // The target index is usually a literal from -1 to 61, which includes places outside both
        // arrays, and otherwise the nested expression. An assignment writes to a player's record,
        // which is what the byte comparison of the players in EvaluateAlike is there to check.
        return std::string("(") + (Pick(2) ? "var(" : "fvar(") +
               (Pick(4) ? std::to_string(Range(-1, 61)) : a) + ") := " + Gen(depth - 1) + ")";
    case 8: { // a value with a constant: the steps that take the constant in
        static const char *const withK[] = {"=", "!=", "<", ">",  "<=", ">=", "+",
                                            "-", "*",  "/", "&&", "||", "^^"};
        // the readings whose steps take a constant in, plain and redirected, and fields
        static const char *const readings[] = {"pos x",
                                               "pos y",
                                               "vel x",
                                               "vel y",
                                               "power",
                                               "powermax",
                                               "const(size.ground.front)",
                                               "const(velocity.walk.fwd.x)",
                                               "gethitvar(xvel)",
                                               "random",
                                               "gametime",
                                               "roundstate",
                                               "p2dist x",
                                               "p2dist y",
                                               "p2bodydist x",
                                               "p2bodydist y",
                                               "p2life",
                                               "p2stateno",
                                               "enemy, life",
                                               "helper(2), fvar(1)",
                                               "time",
                                               "var(3)",
                                               "fvar(2)",
                                               "const(data.life)",
                                               "gethitvar(damage)"};
        // Half of the left sides are single readings from the list, which can be joined with the
        // constant into one step. The other half are arbitrary expressions, whose value has to be
        // computed first.
        const std::string v = Pick(2) ? readings[Pick(sizeof readings / sizeof readings[0])] : a;
        if (Pick(4) == 0) // int-only operators
            return "(floor(" + v + ") " + ints[Pick(4)] + " " + IntConstant() + ")";
        return "(" + v + " " + withK[Pick(sizeof withK / sizeof withK[0])] + " " + Constant() + ")";
    }
    case 9: { // a range with constant bounds
        const char *open = Pick(2) ? "[" : "(", *close = Pick(2) ? "]" : ")";
        return "(" + a + (Pick(2) ? " = " : " != ") + open + Constant() + ", " + Constant() + close + ")";
    }
    default:
        return a + (Pick(2) ? " = " : " > ") + Int();
    }
}

// What one evaluation left behind. r gives the type: 1 means the value is in i, 2 that it is in f,
// and any other result has no value, so i and f are compared only when r selects them.
struct Outcome {
    int r;
    int32_t i;
    float f;
    std::string messages;
    uint32_t rand;
    // The depth of the evaluation stack after the run. An evaluation that leaves an operand
    // behind, or takes one too many, can still return the right value, and this is where it shows.
    int top;
};

// Evaluates form for who with Expr_Eval (its program, when it has one) and with the engine's item
// evaluation (an inline literal, which has no item list, is its own value), each from the same
// state of the players, the match and its random generator: value, type, warnings, players,
// generator and stack must come out alike.
void ExprProgram::EvaluateAlike(const Expr &form, PlayerRec *who) {
    // A snapshot of everything an evaluation may change. The player records are large: they are
    // copied once into buffers the test keeps, put back only where an evaluation changed them,
    // and the later evaluations' players are compared in place with what the first left.
    const size_t n = players.size();
    const size_t size = sizeof(PlayerRec);
    // The buffers belong to the fixture, so after the first call with this number of players the
    // resize does no work and allocates nothing.
    before_.resize(n);
    after_.resize(n);
    // Unlike resize, assign also clears flags left by the previous call. A flag that stayed set
    // would compare a player with an outdated after_ record.
    changed_.assign(n, 0);
    // The records are copied as raw bytes, padding included, because they are compared with memcmp
    // later. A member by member copy may leave padding different and report a change that did not
    // happen. This requires PlayerRec to remain a plain record without members that manage memory.
    for (size_t k = 0; k < n; k++)
        memcpy(&before_[k], players[k], size);
    FightRec fightBefore = fight;
    const RoundState roundBefore = round;
    const CameraVars cameraBefore = camera;
    const uint32_t randBefore = g_randState;
    enum Way { kProgram, kItems };
    // Puts back the players, the fight, the round, the camera and the generator, empties the
    // message rings and only then evaluates. Both runs thus begin from the same state, and the
    // text collected afterwards holds this run's messages alone.
    auto run = [&](Way way) {
        // Comparing before copying avoids rewriting large records that the last run did not touch,
        // which is the usual case, since only some expressions assign variables.
        for (size_t k = 0; k < n; k++)
            if (memcmp(players[k], &before_[k], size) != 0) memcpy(players[k], &before_[k], size);
        fight = fightBefore;
        round = roundBefore;
        camera = cameraBefore;
        g_randState = randBefore;
        ClearRings();
        Outcome o{};
        o.r = way == kProgram ? Expr_Eval(who, &form, &o.i, &o.f) : Expr_EvalItems(who, &form, &o.i, &o.f);
        o.messages = RingText(msgRing);
        o.rand = g_randState;
        o.top = ExprStack_Depth();
        return o;
    };
    Outcome want{};
    // A positive count means the expression has an item list that can be evaluated item by item. A
    // single literal is stored in place with a count of -1, and its expected outcome is filled in
    // by hand instead.
    if (form.count > 0) {
        want = run(kItems);
    } else {
        ASSERT_EQ(form.count, -1);
        // A literal has to give its own value and type, write no warning, draw no random number
        // and leave the stack as it is. The messages of want are still empty here, so any warning
        // from the evaluation fails the comparison.
        want.r = form.types.one == EXPR_INT ? 1 : 2;
        want.i = form.values.one.i;
        want.f = form.values.one.f;
        want.rand = randBefore;
        want.top = ExprStack_Depth();
    }
    // Has to run before the program does, because run(kProgram) puts the players back and would
    // wipe out what the item evaluation wrote. Only changed records are copied, since the others
    // still equal before_.
    for (size_t k = 0; k < n; k++)
        if (memcmp(players[k], &before_[k], size) != 0) {
            changed_[k] = 1;
            memcpy(&after_[k], players[k], size);
        }
    {
        const Outcome got = run(kProgram);
        // An ASSERT leaves only the function it stands in, not the test that called it. That is
        // why the callers ask HasFatalFailure() after each call, as they would otherwise carry on
        // with thousands of further evaluations.
        ASSERT_EQ(got.r, want.r);
        if (want.r == 1) {
            ASSERT_EQ(got.i, want.i);
        }
        if (want.r == 2) {
            // The floats are compared by their bits. With == a NaN would differ from itself and
            // fail even where both ways agree, while 0.0 and -0.0 would count as equal although
            // later operations can tell them apart.
            ASSERT_EQ(memcmp(&got.f, &want.f, sizeof(float)), 0) << got.f << " vs " << want.f;
        }
        ASSERT_EQ(got.messages, want.messages);
        ASSERT_EQ(got.rand, want.rand);
        ASSERT_EQ(got.top, want.top);
        // A record the item evaluation changed must now hold the same bytes as its after_ copy,
        // and any other must be as it was before. A write that only the program makes is therefore
        // found as well as one it misses.
        for (size_t k = 0; k < n; k++)
            ASSERT_EQ(memcmp(players[k], changed_[k] ? &after_[k] : &before_[k], size), 0) << "player " << k;
    }
}

TEST_F(ExprProgram, RandomExpressionsEvaluateAsTheItemEvaluation) {
    int compiled = 0, evaluated = 0, withProgram = 0;
    for (int t = 0; t < 5000; t++) {
        // The nesting varies from a lone operand at depth 0 to four levels, so short expressions
        // are tried as well as deep ones.
        const std::string text = Gen(Range(0, 4));
        SCOPED_TRACE(text);
        Expr e{};
        // Refused texts are expected here, as Gen does not follow the types. The error is cleared
        // from the rings so that it does not pile up over the 5000 texts, and the counts after the
        // loop make sure enough of them compiled.
        if (!Expr_Compile(text.c_str(), &e, chars.front().get(), nullptr, EXPR_KIND_ANY)) {
            ClearRings();
            continue;
        }
        exprs.push_back(e);
        compiled++;
        if (e.program) withProgram++;
        // the same expression copied, and scaled as controllers scale their parameters
        std::vector<Expr> forms(1, e);
        // A copy has to evaluate like the original, with a program of its own or without one.
        // EvaluateAlike compares each form with the item evaluation of that same form, so no
        // expected number is needed for the scaled one either.
        Expr copy{};
        ASSERT_EQ(Expr_Copy(&copy, &e), 1);
        exprs.push_back(copy);
        forms.push_back(copy);
        // The scaling works on exprs.back(), so copy must be the last expression added. forms
        // received its element before the scaling, which is why that element is assigned again
        // afterwards; otherwise the old form would be tested.
        if (Pick(2)) {
            ASSERT_EQ(Expr_MulFloat(&exprs.back(), 1.5f), 1);
            ASSERT_EQ(Expr_Halve(&exprs.back()), 1);
            forms.back() = exprs.back();
        }
        // This counter hides the fixture's round record inside the loop. Shuffle is a member
        // function and still reaches the record, but code added here that means the match's round
        // would get the counter.
        for (int round = 0; round < 3; round++) {
            Shuffle();
            for (const Expr &form : forms) {
                // Picks the helper one time in four, p2 one time in four and p1 otherwise. The
                // helper has a parent and a root to redirect to, and p2 uses the other character,
                // so its units differ.
                EvaluateAlike(form, Pick(4) == 0 ? helper : Pick(3) == 0 ? p2 : p1);
                if (HasFatalFailure()) return;
                evaluated++;
            }
        }
    }
    // the generator must reach far enough for the comparison to mean something
    EXPECT_GT(compiled, 2500);
    EXPECT_GT(withProgram, 2000);
    // Each compiled text gives two forms in three states, so six evaluations: the 2501 texts the
    // first check demands already make 15006. This count therefore falls short only if the loops
    // above are cut.
    EXPECT_GT(evaluated, 15000);
}

// Every reading that has a step of its own (plain, redirected, fields, readings with
// comparisons, readings that give bottom or warn), with every operator against the constants
// the operators treat apart, in ranges with constant bounds, under the prefix operators, the
// functions and the assignments: each step and each operator, operand type and constant form a
// fused step takes is evaluated against the item evaluation.
TEST_F(ExprProgram, EveryStepWithEdgeValues) {
    // Readings that contain a comparison of their own stand in parentheses, so that an operator
    // added behind them applies to their result. A redirection such as "enemy, life" is also tried
    // bare. The literal 2147483520.0 is the largest float below 2147483648, so together with
    // -2147483648.0 it marks the edge of what converts to an int.
    static const char *const readings[] = {"time",
                                           "var(3)",
                                           "fvar(2)",
                                           "sysvar(1)",
                                           "sysfvar(4)",
                                           "var(61)",
                                           "const(data.life)",
                                           "const(size.xscale)",
                                           "const(size.ground.front)",
                                           "const(velocity.walk.fwd.x)",
                                           "gethitvar(damage)",
                                           "gethitvar(fall.envshake.freq)",
                                           "gethitvar(xvel)",
                                           "gethitvar(xveladd)",
                                           "pos x",
                                           "pos y",
                                           "vel x",
                                           "vel y",
                                           "power",
                                           "powermax",
                                           "random",
                                           "gametime",
                                           "roundstate",
                                           "p2dist x",
                                           "p2dist y",
                                           "p2bodydist x",
                                           "p2bodydist y",
                                           "p2life",
                                           "p2stateno",
                                           "(p2statetype = A)",
                                           "(p2movetype != H)",
                                           "enemy, life",
                                           "helper(2), fvar(1)",
                                           "parent, var(70)",
                                           "root, pos x",
                                           "target, life",
                                           "palno",
                                           "(statetype = S)",
                                           "movehit",
                                           "hitover",
                                           "ishelper",
                                           "(command = \"hadouken\")",
                                           "(timemod = 3, 1)",
                                           "(projhit = 1)",
                                           "(hitdefattr = SC, NA)",
                                           "pi",
                                           "(animelem = 2)",
                                           "(1 / 0)",
                                           "2.5",
                                           "-3",
                                           "(timemod = 3, != 1)",
                                           "(projhit = 1, = [1, 3))",
                                           "(projcontact = 0, = (0, 3])",
                                           "(animelem = 2, = (0, 3))",
                                           "(projguarded = 1, > 1)",
                                           "(timemod = 4, <= 2)",
                                           "anim",
                                           "animtime",
                                           "enemy, anim",
                                           "root, animtime",
                                           "(parent, animelem = 1)",
                                           "numhelper(2)",
                                           "(enemy, numexplod(-3))",
                                           "-2147483648.0",
                                           "2147483520.0",
                                           "3000000000.5",
                                           "-0.5",
                                           "(fvar(2) * 1000000000)",
                                           "exp(100)",
                                           "(exp(100) - exp(100))",
                                           "(parent, sysvar(time - 20))"};
    // int readings with the int-only operators
    static const char *const intReadings[] = {
        "time", "var(3)", "sysvar(1)", "const(data.life)", "gethitvar(damage)", "ifelse(var(3), 2, 1 / 0)"};
    static const char *const ops[] = {"=", "!=", "<", ">", "<=", ">=", "+", "-", "*", "/", "&&", "||", "^^"};
    static const char *const constants[] = {"0",
                                            "-1",
                                            "1",
                                            "7",
                                            "2147483647",
                                            "-2147483648",
                                            "0.0",
                                            "-0.5",
                                            "2.5",
                                            "3000000000.5",
                                            "-3000000000.5"};
    static const char *const ints[] = {"&", "|", "^", "%"};
    // As right operands of % these include 0 and -1. Remainder by 0 is undefined in C++, and so is
    // the least int by -1, because its quotient does not fit. The reading -2147483648.0 under
    // floor meets both here.
    static const char *const intConstants[] = {"0", "-1", "1", "6", "2147483647", "-2147483648"};
    static const char *const ranges[] = {"= [", "!= [", "= (", "!= ("};
    // Beside ordinary bounds there is a reversed pair, 0.5 to 0.25, which no value can lie
    // between, and a lower bound of 1 / 0, which has no value at all. The closing bracket is drawn
    // at random when the text is built.
    static const char *const bounds[] = {"0, 10", "-2.5, 400", "-1000, 1000.0", "0.5, 0.25", "1 / 0, 5"};
    static const char *const functions[] = {"sin", "cos", "tan", "asin",  "acos", "atan",
                                            "exp", "ln",  "abs", "floor", "ceil"};
    // The indexes on both sides of each limit: 39 is the last fvar and 40 the first past it, 59
    // and 60 are the same for var, and -1 lies before both.
    static const char *const indexes[] = {"-1", "0", "39", "40", "59", "60"};
    std::vector<std::string> texts;
    for (const char *r : readings) {
        const std::string v = r;
        texts.push_back(v);
        // The 13 operators with the 11 constants make 143 texts for each reading. The constant
        // always stands on the right, without parentheses around the reading, so the operator
        // follows it directly.
        for (const char *op : ops)
            for (const char *k : constants)
                texts.push_back(v + " " + op + " " + k);
        // The floor is needed because many of the readings are floats, and a float under these
        // operators would end the test process. The plain int readings are tried without it
        // further down.
        for (const char *op : ints)
            for (const char *k : intConstants)
                texts.push_back("floor(" + v + ") " + op + " " + k);
        for (const char *range : ranges)
            for (const char *b : bounds)
                texts.push_back(v + " " + range + b + (Pick(2) ? "]" : ")"));
        texts.push_back("!" + v);
        texts.push_back("-(" + v + ")");
        texts.push_back("~floor(" + v + ")");
        for (const char *f : functions)
            texts.push_back(std::string(f) + "(" + v + ")");
        texts.push_back("log(" + v + ", 8)");
        texts.push_back("log(2, " + v + ")");
        texts.push_back("ifelse(" + v + ", " + v + ", 2.5)");
        texts.push_back("ifelse(" + v + ", 3, -2)");
        texts.push_back("ifelse(" + v + ", 2.5, 3)");
        texts.push_back(v + " && p2life");
        // The right side has no value, so the result depends on whether and when it is evaluated.
        // The warnings must match too, which shows up a program that skips the right side where
        // the item evaluation does not, or the other way round.
        texts.push_back(v + " || (1 / 0)");
        texts.push_back("(enemy, life) ^^ " + v);
        texts.push_back("cond(" + v + ", 1 / 0, " + v + ")");
        for (const char *i : indexes) {
            texts.push_back(std::string("var(") + i + ") := " + v);
            texts.push_back(std::string("fvar(") + i + ") := " + v);
        }
    }
    // These go under the operators without floor, so the field itself is the operand. Their values
    // are ints or bottom: ifelse(var(3), 2, 1 / 0) has no float branch, so none of them can cause
    // the type mismatch that ends the process.
    for (const char *r : intReadings)
        for (const char *op : ints)
            for (const char *k : intConstants)
                texts.push_back(std::string(r) + " " + op + " " + k);
    // the logical operators over fields tested in the step (each relation on either side) and
    // over other values
    static const char *const tests[] = {"var(3) = 1",  "var(3) != 1", "time > 10",       "life < 500",
                                        "var(4) >= 0", "var(5) <= 3", "(statetype = S)", "(movetype != A)",
                                        "ctrl",        "hitshakeover"};
    static const char *const others[] = {"pos x", "(1 / 0)", "p2life", "vel y > 0", "3"};
    // Each operator gets 10 by 10 pairs of tests, and each test with the 5 other values on both
    // sides, so 200 texts per operator and 600 in all.
    for (const char *op : {" && ", " || ", " ^^ "})
        for (const char *a : tests) {
            for (const char *b : tests)
                texts.push_back(std::string(a) + op + b);
            for (const char *b : others) {
                texts.push_back(std::string(a) + op + b);
                texts.push_back(std::string(b) + op + a);
            }
        }
    int evaluated = 0;
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        Expr e{};
        // Unlike the random texts, each of these is meant to compile, so a refusal fails the test
        // and prints the compiler's message. A reading or operator added to the lists has to be
        // valid in all the patterns above.
        ASSERT_EQ(Expr_Compile(text.c_str(), &e, chars.front().get(), nullptr, EXPR_KIND_ANY), 1)
            << LibError();
        exprs.push_back(e);
        for (int round = 0; round < 2; round++) {
            Shuffle();
            // The first state is read by p1, the second by the helper or p2, so each text is
            // evaluated for two different players.
            EvaluateAlike(e, round == 0 ? p1 : Pick(2) ? helper : p2);
            if (HasFatalFailure()) return;
            evaluated++;
        }
    }
    EXPECT_GT(evaluated, 20000);
}

// The forms each trigger name is read in: its axes, its comparisons and selectors, its arguments
// (constants, and values of the player's state). Every name of the trigger table must be here.
const std::map<std::string, std::vector<std::string>> &TriggerForms() {
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid. The two empty lists are deliberate: the names must be present for the check against
    // the engine's table, while their texts are made from kGetHitVars and the constant names.
    static const std::map<std::string, std::vector<std::string>> forms = {
        {"time", {"time"}},
        {"statetime", {"statetime"}},
        {"animtime", {"animtime"}},
        {"animelem", {"animelem = 1", "animelem = 2, >= 1", "animelem = 5, < 0", "animelem = 3, = [0, 4)"}},
        {"anim", {"anim"}},
        {"pos", {"pos x", "pos y", "pos z"}},
        {"screenpos", {"screenpos x", "screenpos y", "screenpos z"}},
        {"vel", {"vel x", "vel y", "vel z"}},
        {"timemod", {"timemod = 3, 1", "timemod = 4, != 0", "timemod = 7, > 3"}},
        {"p2dist", {"p2dist x", "p2dist y", "p2dist z"}},
        {"p2bodydist", {"p2bodydist x", "p2bodydist y", "p2bodydist z"}},
        {"p2life", {"p2life"}},
        {"frontedgedist", {"frontedgedist"}},
        {"frontedgebodydist", {"frontedgebodydist"}},
        {"backedgedist", {"backedgedist"}},
        {"backedgebodydist", {"backedgebodydist"}},
        {"life", {"life"}},
        {"lifemax", {"lifemax"}},
        {"power", {"power"}},
        {"powermax", {"powermax"}},
        {"alive", {"alive"}},
        {"command", {"command = \"hadouken\"", "command != \"QCF_a\"", "command = \"x\""}},
        {"camerapos", {"camerapos x", "camerapos y", "camerapos z"}},
        {"camerazoom", {"camerazoom"}},
        {"ailevel", {"ailevel"}},
        {"hitcount", {"hitcount"}},
        {"uniqhitcount", {"uniqhitcount"}},
        {"movehit", {"movehit"}},
        {"moveguarded", {"moveguarded"}},
        {"movecontact", {"movecontact"}},
        {"movereversed", {"movereversed"}},
        {"inguarddist", {"inguarddist"}},
        {"stateno", {"stateno"}},
        {"prevstateno", {"prevstateno"}},
        {"p2stateno", {"p2stateno"}},
        {"statetype", {"statetype = S", "statetype = C", "statetype = A", "statetype = L", "statetype != A"}},
        {"p2statetype", {"p2statetype = S", "p2statetype != C", "p2statetype = A", "p2statetype = L"}},
        {"movetype", {"movetype = I", "movetype = A", "movetype = H", "movetype != H"}},
        {"p2movetype", {"p2movetype = I", "p2movetype = A", "p2movetype != H"}},
        {"ctrl", {"ctrl"}},
        {"hitdefattr", {"hitdefattr = SC, NA", "hitdefattr != A, HP, SA", "hitdefattr = SCA, AA, AT, AP"}},
        {"random", {"random"}},
        {"numproj", {"numproj"}},
        {"p1name", {"p1name = \"alpha\"", "p1name != \"Beta\""}},
        {"name", {"name = \"Alpha\"", "name != \"beta\""}},
        {"p2name", {"p2name = \"Beta\"", "p2name != \"alpha\""}},
        {"p3name", {"p3name = \"alpha\"", "p3name != \"x\""}},
        {"p4name", {"p4name = \"Beta\"", "p4name != \"beta\""}},
        {"authorname", {"authorname = \"Author of Alpha\"", "authorname != \"author of beta\""}},
        {"numpartner", {"numpartner"}},
        {"numenemy", {"numenemy"}},
        {"id", {"id"}},
        {"facing", {"facing"}},
        {"hitfall", {"hitfall"}},
        {"hitshakeover", {"hitshakeover"}},
        {"hitover", {"hitover"}},
        {"hitvel", {"hitvel x", "hitvel y", "hitvel z"}},
        {"hitpausetime", {"hitpausetime"}},
        {"canrecover", {"canrecover"}},
        {"palno", {"palno"}},
        {"winperfect", {"winperfect"}},
        {"drawgame", {"drawgame"}},
        {"matchover", {"matchover"}},
        {"gametime", {"gametime"}},
        {"roundno", {"roundno"}},
        {"roundstate", {"roundstate"}},
        {"matchno", {"matchno"}},
        {"roundsexisted", {"roundsexisted"}},
        {"teamside", {"teamside"}},
        {"teammode", {"teammode = single", "teammode = simul", "teammode = turns", "teammode != simul"}},
        {"ishometeam", {"ishometeam"}},
        {"numexplod", {"numexplod", "numexplod(2)", "numexplod(var(3))"}},
        {"numtarget", {"numtarget", "numtarget(1)", "numtarget(var(3) % 4)"}},
        {"gethitvar", {}}, // every field, below
        {"const", {}},     // every constant, below
        {"stagevar",
         {"stagevar(info.name) = \"temple\"", "stagevar(info.displayname) = \"The Temple\"",
          "stagevar(info.author) != \"stage maker\""}},
        {"tickspersecond", {"tickspersecond"}},
        {"ishelper", {"ishelper", "ishelper(2)", "ishelper(var(3))"}},
        {"numhelper", {"numhelper", "numhelper(2)", "numhelper(var(3))"}},
        {"parentdist", {"parentdist x", "parentdist y", "parentdist z"}},
        {"rootdist", {"rootdist x", "rootdist y", "rootdist z"}},
        {"standby", {"standby"}},
        {"gamewidth", {"gamewidth"}},
        {"gameheight", {"gameheight"}},
        {"screenwidth", {"screenwidth"}},
        {"screenheight", {"screenheight"}},
        {"backedge", {"backedge"}},
        {"frontedge", {"frontedge"}},
        {"leftedge", {"leftedge"}},
        {"rightedge", {"rightedge"}},
        {"topedge", {"topedge"}},
        {"bottomedge", {"bottomedge"}},
        {"pi", {"pi"}},
        {"e", {"e"}},
        {"ifelse", {"ifelse(var(3), life, 2.5)", "ifelse(ctrl, pos x, vel y)", "ifelse(fvar(2), 1, 1 / 0)"}},
        {"log", {"log(2, life)", "log(fvar(2), var(4))", "log(var(3), 8.0)"}},
        {"sin", {"sin(pos x / 50)", "sin(var(3))"}},
        {"cos", {"cos(pos x / 50)", "cos(var(3))"}},
        {"tan", {"tan(fvar(2))", "tan(var(3))"}},
        {"asin", {"asin(var(3) / 40.0)", "asin(fvar(2))"}},
        {"acos", {"acos(var(3) / 40.0)", "acos(fvar(2))"}},
        {"atan", {"atan(fvar(2))", "atan(var(3))"}},
        {"exp", {"exp(fvar(2))", "exp(var(3))"}},
        {"ln", {"ln(var(3))", "ln(fvar(2))"}},
        {"abs", {"abs(var(3))", "abs(fvar(2))", "abs(-2147483648)"}},
        {"floor", {"floor(fvar(2))", "floor(var(3))", "floor(fvar(2) * 1000000000)"}},
        {"ceil", {"ceil(fvar(2))", "ceil(var(3))", "ceil(fvar(2) * -1000000000)"}},
        {"animelemtime", {"animelemtime(2)", "animelemtime(var(3) % 7)"}},
        {"animexist", {"animexist(5)", "animexist(var(3))", "animexist(fvar(2))"}},
        {"selfanimexist", {"selfanimexist(6)", "selfanimexist(var(3))"}},
        {"playeridexist", {"playeridexist(20)", "playeridexist(var(3))"}},
        {"projhittime", {"projhittime(0)", "projhittime(var(3) % 7)"}},
        {"projguardedtime", {"projguardedtime(0)", "projguardedtime(var(3) % 7)"}},
        {"projcontacttime", {"projcontacttime(0)", "projcontacttime(var(3) % 7)"}},
        {"numprojid", {"numprojid(2)", "numprojid(var(3))"}},
        {"var", {"var(0)", "var(59)", "var(var(3))", "var(fvar(2))"}},
        {"fvar", {"fvar(0)", "fvar(39)", "fvar(var(3))"}},
        {"sysvar", {"sysvar(0)", "sysvar(4)", "sysvar(var(3) % 7)"}},
        {"sysfvar", {"sysfvar(0)", "sysfvar(4)", "sysfvar(var(3) % 7)"}},
        {"projcanceltime", {"projcanceltime(0)", "projcanceltime(var(3) % 7)"}},
        {"animelemno", {"animelemno(0)", "animelemno(var(3))"}},
        {"const240p", {"const240p(var(3))", "const240p(fvar(2))"}},
        {"const480p", {"const480p(var(3))", "const480p(fvar(2))"}},
        {"const720p", {"const720p(var(3))", "const720p(fvar(2))"}},
        {"cond", {"cond(var(3) > 0, life, pos x)", "cond(fvar(2), 1 / 0, 3)"}},
        {"win", {"win", "winko", "wintime"}},
        {"lose", {"lose", "loseko", "losetime"}},
        {"projhit", {"projhit = 1", "projhit3 = 0, < 2", "projhit2 = 1, = [1, 3]"}},
        {"projguarded", {"projguarded = 1", "projguarded5 = 1, >= 1"}},
        {"projcontact", {"projcontact = 1", "projcontact2 = 0, > 1"}},
    };
    return forms;
}

// The fields of gethitvar.
const char *const kGetHitVars[] = {"xveladd",
                                   "yveladd",
                                   "type",
                                   "animtype",
                                   "airtype",
                                   "groundtype",
                                   "damage",
                                   "hitcount",
                                   "fallcount",
                                   "hitshaketime",
                                   "hittime",
                                   "slidetime",
                                   "ctrltime",
                                   "recovertime",
                                   "xoff",
                                   "yoff",
                                   "zoff",
                                   "xvel",
                                   "yvel",
                                   "yaccel",
                                   "chainid",
                                   "guarded",
                                   "isbound",
                                   "fall",
                                   "fall.damage",
                                   "fall.xvel",
                                   "fall.yvel",
                                   "fall.recover",
                                   "fall.time",
                                   "fall.recovertime",
                                   "fall.kill",
                                   "fall.envshake.time",
                                   "fall.envshake.dir",
                                   "fall.envshake.ampl",
                                   "fall.envshake.freq",
                                   "fall.envshake.phase"};

// Every trigger name of the table, in each of its forms, plain, redirected to each kind of
// related player and taken into the operators and functions around it (the program's steps
// differ by context), is read alike by the compiled program and by the engine's item evaluation,
// on random players and matches.
TEST_F(ExprProgram, EveryTriggerReadsAlikeThroughTheProgramAndTheItems) {
    const std::map<std::string, std::vector<std::string>> &table = TriggerForms();
    // every name has its forms, and the table names no trigger the engine does not have
    std::set<std::string> names;
    // Trig_Name gives null past the last name, which ends the loop. This direction finds an engine
    // trigger that has no forms here, and the loop after it finds a form whose name the engine
    // does not know. Both use EXPECT, so one run lists all the missing names.
    for (int i = 0; const char *name = Trig_Name(i, nullptr); ++i) {
        names.insert(name);
        EXPECT_TRUE(table.count(name)) << "no forms for the trigger " << name;
    }
    for (const auto &entry : table)
        EXPECT_TRUE(names.count(entry.first)) << entry.first << " is no trigger name";
    // every field of gethitvar and every constant
    std::set<int> fields;
    std::vector<std::string> texts;
    for (const char *field : kGetHitVars) {
        int index = -1, isFloat = 0;
        ASSERT_EQ(GetHitVar_Lookup(field, 1, &index, &isFloat), 1) << field;
        // The set keeps different indexes only. Reaching 36, the number of names in kGetHitVars,
        // means that each name leads to a field of its own and no two share one.
        fields.insert(index);
        texts.push_back(std::string("gethitvar(") + field + ")");
    }
    EXPECT_EQ(fields.size(), 36u) << "a gethitvar field has no form";
    for (int i = 0; i < CONST_COUNT; i++)
        texts.push_back(std::string("const(") + Const_Name(i) + ")");
    for (const auto &entry : table)
        texts.insert(texts.end(), entry.second.begin(), entry.second.end());

    // the z axis and "zoff" belong to characters older than 1.0
    CharData *old = NewChar(TK_VERSION_1_0 - 1, 320.0, "Old");
    // Picks out the texts that have to be compiled for the older character. For "pos z" the last
    // two characters are compared with " z". The size test comes first because size() - 2 would
    // wrap around for a shorter text and compare would then throw.
    auto oldOnly = [](const std::string &t) {
        return t == "gethitvar(zoff)" || (t.size() > 2 && t.compare(t.size() - 2, 2, " z") == 0);
    };
    // Related players that exist, some that exist only in certain states, and playerid(99), which
    // nobody has. The last one keeps the path of a failed redirection, with its result and
    // warnings, in the comparison for each form.
    static const char *const redirections[] = {
        "parent",       "root",   "helper(2)", "helper",  "enemy",        "enemy(1)",     "enemynear",
        "enemynear(1)", "target", "target(2)", "partner", "playerid(20)", "playerid(11)", "playerid(99)"};
    // Patterns in which % marks the place of the form. The first is the form alone, which has to
    // compile. The bitwise pattern wraps the form in floor, since a float there would end the
    // process instead of giving a result.
    static const char *const around[] = {"%",
                                         "(%) + 0",
                                         "(%) = 1",
                                         "(%) > 0.5",
                                         "(%) * -2",
                                         "(%) - var(1)",
                                         "!(%)",
                                         "(%) && var(1)",
                                         "(%) || 0",
                                         "-(%)",
                                         "(%) = [0, 10)",
                                         "floor(%) & 6",
                                         "cond(var(2) > 0, %, 7)",
                                         "ifelse(var(2), %, fvar(3))",
                                         "var(5) := %",
                                         "fvar(5) := %"};
    auto fill = [](const char *pattern, const std::string &t) {
        std::string out = pattern;
        // The mark is looked for in the pattern before the text goes in, so a % inside the text,
        // as in numtarget(var(3) % 4), is left alone. A pattern without the mark would make
        // replace throw.
        const size_t at = out.find('%');
        return out.replace(at, 1, t);
    };
    int evaluated = 0, redirected = 0;
    for (const std::string &text : texts) {
        CharData *chr = oldOnly(text) ? old : chars.front().get();
        // Each text gives 30 variants: 16 patterns and 14 redirections. The flag is kept beside
        // the text so that the redirected ones that compiled can be counted separately at the end.
        std::vector<std::pair<std::string, bool>> variants; // the text, redirected
        for (const char *a : around)
            variants.emplace_back(fill(a, text), false);
        for (const char *r : redirections)
            variants.emplace_back(std::string(r) + ", " + text, true);
        for (const auto &[v, isRedirected] : variants) {
            SCOPED_TRACE(v);
            Expr e{};
            if (!Expr_Compile(v.c_str(), &e, chr, nullptr, EXPR_KIND_ANY)) {
                // every form compiles alone; a context may refuse it (an int-only operator
                // over a float reading)
                EXPECT_NE(v, text) << Errors();
                ClearRings();
                continue;
            }
            exprs.push_back(e);
            redirected += isRedirected;
            for (int round = 0; round < 3; round++) {
                Shuffle();
                // p1, the helper and p2 each evaluate the variant once, in a newly drawn state.
                // The helper is the one with a parent link, so "parent" finds a player only from
                // there.
                EvaluateAlike(e, round == 0 ? p1 : round == 1 ? helper : p2);
                if (HasFatalFailure()) return;
                evaluated++;
            }
        }
    }
    EXPECT_GT(evaluated, 15000);
    EXPECT_GT(redirected, 2000);
}

// Every trigger that reads a field (a row of the trigger table) reads the field its name says, of
// the player it reads (its own, or the one its redirection names) or of the fight and its round,
// through the program and through the item evaluation alike: each case sets one field by its
// name, to a value no other field holds, on records otherwise random. Every row has a case.
TEST_F(ExprProgram, EveryFieldTriggerReadsItsField) {
    // One expected reading. The function sets the field on the player q or in the fight or its
    // round, type is the result code expected from the evaluation, and value is a double because
    // that holds each int32 and each float exactly.
    struct FieldCase {
        const char *text;
        void (*set)(PlayerRec *q, FightRec &f, RoundState &r);
        int type; // 1 int, 2 float
        double value;
    };
// Turns an expression into a function without captures, which converts to the plain pointer in
// FieldCase. The casts to void keep unused parameters from causing warnings. A body with a comma
// outside parentheses would be split into two macro arguments, so cases that set two fields use a
// second pair of parentheses.
#define TK_SET(body) [](PlayerRec *q, FightRec &f, RoundState &r) { (void)q, (void)f, (void)r, body; }
    // The expected value is what the trigger gives, not always what was stored: a moveContactTime
    // of 47 reads as 48, palNo 46 as 47, and an xveladd of 7.75 as the int 7, while -8.75 gives
    // -8, so the fraction is cut off towards zero.
    static const FieldCase cases[] = {
        {"time", TK_SET(q->stateTime = 4321), 1, 4321},
        {"stateno", TK_SET(q->stateno = 1234), 1, 1234},
        {"prevstateno", TK_SET(q->prevstateno = 2345), 1, 2345},
        {"ctrl", TK_SET(q->ctrl = 7), 1, 7},
        {"life", TK_SET(q->life = 987), 1, 987},
        {"lifemax", TK_SET(q->lifeMax = 1999), 1, 1999},
        {"alive", TK_SET(q->alive = 3), 1, 3},
        {"hitcount", TK_SET(q->hitCount = 41), 1, 41},
        {"uniqhitcount", TK_SET(q->uniqHitCount = 42), 1, 42},
        {"hitpausetime", TK_SET(q->hitPauseTime = 43), 1, 43},
        {"facing", TK_SET(q->facing = 5), 1, 5},
        {"roundsexisted", TK_SET(q->roundsExisted = 44), 1, 44},
        {"teamside", TK_SET(q->teamSide = 6), 1, 6},
        {"standby", TK_SET(q->standby = 45), 1, 45},
        {"id", TK_SET(q->id = 4242), 1, 4242},
        {"palno", TK_SET(q->palNo = 46), 1, 47}, // colours counted from 1
        {"statetype = A", TK_SET(q->stateType = StateType::Air), 1, 1},
        {"statetype != A", TK_SET(q->stateType = StateType::Air), 1, 0},
        {"statetype = L", TK_SET(q->stateType = StateType::Air), 1, 0},
        {"movetype = H", TK_SET(q->moveType = MoveType::Hit), 1, 1},
        {"movetype != H", TK_SET(q->moveType = MoveType::Hit), 1, 0},
        {"movetype = A", TK_SET(q->moveType = MoveType::Hit), 1, 0},
        {"hitshakeover", TK_SET(q->ghv.hitshaketime = 0), 1, 1},
        {"hitshakeover", TK_SET(q->ghv.hitshaketime = 1), 1, 0},
        {"hitover", TK_SET(q->ghv.hittime = -1), 1, 1},
        {"hitover", TK_SET(q->ghv.hittime = 0), 1, 0},
        {"hitfall", TK_SET(q->ghv.fall = 1), 1, 1},
        {"hitfall", TK_SET(q->ghv.fall = 0), 1, 0},
        {"ishelper", TK_SET(q->kind = PlayerKind::Helper), 1, 1},
        {"ishelper", TK_SET(q->kind = PlayerKind::Root), 1, 0},
        {"movehit", TK_SET((q->moveContact = 2, q->moveContactTime = 47)), 1, 48},
        {"movehit", TK_SET((q->moveContact = 1, q->moveContactTime = 47)), 1, 0},
        {"moveguarded", TK_SET((q->moveContact = 1, q->moveContactTime = 48)), 1, 49},
        {"moveguarded", TK_SET((q->moveContact = 2, q->moveContactTime = 48)), 1, 0},
        {"movereversed", TK_SET((q->moveContact = 4, q->moveContactTime = 49)), 1, 50},
        {"movereversed", TK_SET((q->moveContact = 2, q->moveContactTime = 49)), 1, 0},
        {"movecontact", TK_SET((q->moveContact = 1, q->moveContactTime = 50)), 1, 51},
        {"movecontact", TK_SET((q->moveContact = 2, q->moveContactTime = 50)), 1, 51},
        {"movecontact", TK_SET((q->moveContact = 4, q->moveContactTime = 50)), 1, 0},
        {"var(7)", TK_SET(q->var[7] = 777), 1, 777},
        {"var(59)", TK_SET(q->var[59] = 759), 1, 759},
        {"fvar(3)", TK_SET(q->fvar[3] = 3.75f), 2, 3.75},
        {"fvar(39)", TK_SET(q->fvar[39] = 39.75f), 2, 39.75},
        {"sysvar(2)", TK_SET(q->sysvar[2] = 222), 1, 222},
        {"sysvar(4)", TK_SET(q->sysvar[4] = 444), 1, 444},
        {"sysfvar(0)", TK_SET(q->sysfvar[0] = 0.125f), 2, 0.125},
        {"sysfvar(4)", TK_SET(q->sysfvar[4] = 4.125f), 2, 4.125},
        {"gametime", TK_SET(f.tick = 5555), 1, 5555},
        {"matchno", TK_SET(f.matchNo = 66), 1, 66},
        {"tickspersecond", TK_SET(f.ticksPerSecond = 75), 1, 75},
        {"roundno", TK_SET(r.roundNo = 77), 1, 77},
        {"roundstate", TK_SET(r.state = RoundPhase::Over), 1, 4},
        // the fields of the received hit (the fight's unit scale off: the fields kept in game units
        // read as they are)
        {"gethitvar(xveladd)", TK_SET((f.coordScale = 0, q->ghv.xveladd = 7.75f)), 1, 7},
        {"gethitvar(yveladd)", TK_SET((f.coordScale = 0, q->ghv.yveladd = -8.75f)), 1, -8},
        {"gethitvar(type)", TK_SET(q->ghv.type = 102), 1, 102},
        {"gethitvar(animtype)", TK_SET(q->ghv.animtype = 103), 1, 103},
        {"gethitvar(airtype)", TK_SET(q->ghv.airtype = 104), 1, 104},
        {"gethitvar(groundtype)", TK_SET(q->ghv.groundtype = 105), 1, 105},
        {"gethitvar(damage)", TK_SET(q->ghv.damage = 106), 1, 106},
        {"gethitvar(hitcount)", TK_SET(q->ghv.hitcount = 107), 1, 107},
        {"gethitvar(fallcount)", TK_SET(q->ghv.fallcount = 108), 1, 108},
        {"gethitvar(hitshaketime)", TK_SET(q->ghv.hitshaketime = 109), 1, 109},
        {"gethitvar(hittime)", TK_SET(q->ghv.hittime = 110), 1, 110},
        {"gethitvar(slidetime)", TK_SET(q->ghv.slidetime = 111), 1, 111},
        {"gethitvar(ctrltime)", TK_SET(q->ghv.ctrltime = 112), 1, 112},
        {"gethitvar(recovertime)", TK_SET(q->ghv.recovertime = 113), 1, 113},
        {"gethitvar(xoff)", TK_SET((f.coordScale = 0, q->ghv.xoff = 14.25f)), 2, 14.25},
        {"gethitvar(yoff)", TK_SET((f.coordScale = 0, q->ghv.yoff = 15.25f)), 2, 15.25},
        {"gethitvar(zoff)", TK_SET(f.coordScale = 0), 2, 0},
        {"gethitvar(xvel)", TK_SET((f.coordScale = 0, q->ghv.xvel = 17.25f)), 2, 17.25},
        {"gethitvar(yvel)", TK_SET((f.coordScale = 0, q->ghv.yvel = 18.25f)), 2, 18.25},
        {"gethitvar(yaccel)", TK_SET((f.coordScale = 0, q->ghv.yaccel = 19.25f)), 2, 19.25},
        {"gethitvar(chainid)", TK_SET(q->ghv.chainid = 120), 1, 120},
        {"gethitvar(guarded)", TK_SET(q->ghv.guarded = 121), 1, 121},
        {"gethitvar(isbound)", TK_SET(q->ghv.boundBy = q), 1, 1},
        {"gethitvar(isbound)", TK_SET(q->ghv.boundBy = nullptr), 1, 0},
        {"gethitvar(fall)", TK_SET(q->ghv.fall = 123), 1, 123},
        {"gethitvar(fall.damage)", TK_SET(q->ghv.fallDamage = 124), 1, 124},
        {"gethitvar(fall.xvel)", TK_SET((f.coordScale = 0, q->ghv.fallXvel = 25.25f)), 2, 25.25},
        {"gethitvar(fall.yvel)", TK_SET((f.coordScale = 0, q->ghv.fallYvel = 26.25f)), 2, 26.25},
        {"gethitvar(fall.recover)", TK_SET(q->ghv.fallRecover = 127), 1, 127},
        {"gethitvar(fall.time)", TK_SET(q->ghv.fallTime = 128), 1, 128},
        {"gethitvar(fall.recovertime)", TK_SET(q->ghv.fallRecovertime = 129), 1, 129},
        {"gethitvar(fall.kill)", TK_SET(q->ghv.fallKill = 130), 1, 130},
        {"gethitvar(fall.envshake.time)", TK_SET(q->ghv.fallEnvshakeTime = 131), 1, 131},
        {"gethitvar(fall.envshake.dir)", TK_SET(q->ghv.fallEnvshakeDir = 132), 1, 132},
        {"gethitvar(fall.envshake.ampl)", TK_SET((f.coordScale = 0, q->ghv.fallEnvshakeAmpl = -33.5f)), 1,
         -33},
        {"gethitvar(fall.envshake.freq)", TK_SET(q->ghv.fallEnvshakeFreq = 34.25f), 2, 34.25},
        {"gethitvar(fall.envshake.phase)", TK_SET(q->ghv.fallEnvshakePhase = 35.25f), 2, 35.25},
    };
#undef TK_SET
    // (a case changes fields that Shuffle leaves alone: each trial starts from the records as
    // they were)
    std::vector<PlayerRec> saved(players.size());
    // Copies of the records as SetUp left them. They are needed because the cases write fields
    // such as id, teamSide and kind, which Shuffle does not draw again, and which would change who
    // counts as an enemy in later trials.
    for (size_t k = 0; k < players.size(); k++)
        memcpy(&saved[k], players[k], sizeof(PlayerRec));
    FightRec fightSaved = fight;
    const RoundState roundSaved = round;
    CharData *old = NewChar(TK_VERSION_1_0 - 1, 320.0, "Old");
    std::set<int> covered, gethit;
    int evaluated = 0;
    for (const FieldCase &c : cases) {
        for (const bool redirected : {false, true}) {
            // p1 reads its own field, or its enemy's (p2's; p2 made a helper is no enemy, and is
            // read by its player id); a field of the fight is the fight's
            const char *to = std::strncmp(c.text, "ishelper", 8) == 0 ? "playerid(20), " : "enemy, ";
            const std::string text = redirected ? to + std::string(c.text) : c.text;
            SCOPED_TRACE(text);
            Expr e = Compile(text.c_str(), EXPR_KIND_ANY,
                             std::strstr(c.text, "zoff") ? old : nullptr); // (of the characters before 1.0)
            // the trigger is the last item (an array's index comes before it)
            ASSERT_GT(e.count, 0);
            ASSERT_EQ(e.types.items[e.count - 1], EXPR_TRIG);
            // The item's code says which trigger was really compiled, so the coverage sets rest on
            // what will be evaluated and not on the text. All gethitvar fields share one code and
            // differ in the operand, hence a set of their own.
            const TriggerItem *trig = e.values.items[e.count - 1].trig;
            if (trig->code == TRIG_GETHITVAR)
                gethit.insert(trig->operand);
            else
                covered.insert(trig->code);
            for (int trial = 0; trial < 3; trial++) {
                // The order of the steps matters. The records go back first, then Shuffle fills
                // the other fields with random values, and the case sets its field last, because
                // Shuffle would overwrite most of them.
                for (size_t k = 0; k < players.size(); k++)
                    memcpy(players[k], &saved[k], sizeof(PlayerRec));
                fight = fightSaved;
                round = roundSaved;
                Shuffle();
                // Shuffle may have disabled p2, and the redirected text has to find it. Without
                // this line some trials could fail for a reason that has nothing to do with the
                // field.
                p2->enabled = 1;
                c.set(redirected ? p2 : p1, fight, round);
                // Both ways read the same records with nothing put back between them, which works
                // because these texts only read. Only the rings are cleared, so that messages from
                // the first way are not counted against the second.
                for (const bool program : {true, false}) {
                    SCOPED_TRACE(program ? "the program" : "the item evaluation");
                    ClearRings();
                    int32_t i = 0;
                    float f = 0.0f;
                    const int r = program ? Expr_Eval(p1, &e, &i, &f) : Expr_EvalItems(p1, &e, &i, &f);
                    ASSERT_EQ(r, c.type) << Messages();
                    if (c.type == 1) {
                        EXPECT_EQ(i, (int32_t)c.value);
                    } else {
                        // Exact equality is intended. The float values, such as 39.75 or 0.125,
                        // have exact binary forms, so a correct reading returns them without
                        // rounding.
                        EXPECT_EQ(f, (float)c.value);
                    }
                    EXPECT_EQ(Messages().find("Warning"), std::string::npos) << Messages();
                    evaluated++;
                }
            }
        }
    }
    // Ties the cases to the engine's table: a row added there without a case here fails, and the
    // message names the code of the missing one.
    for (const TrigField &row : kTrigFields)
        EXPECT_TRUE(covered.count(row.code)) << "no case reads the field of trigger code " << row.code;
    EXPECT_EQ(gethit.size(), sizeof kGetHitVars / sizeof kGetHitVars[0]);
    // Each case is evaluated 12 times: plain and redirected, in three states, both ways. An exact
    // count shows that no case was skipped.
    EXPECT_EQ(evaluated, (int)(sizeof cases / sizeof cases[0]) * 2 * 3 * 2);
}

// An int-only operator that meets a float only at run time (a value whose type the program
// cannot know in advance, or a float constant) ends the program with the type mismatch and the
// dump of the expression, as the item evaluation does.
TEST_F(ExprProgram, TypeMismatchesEndTheProgramAsTheItemEvaluationDoes) {
    // In this style gtest starts the test program again for each death check and runs this test
    // anew up to the statement. The state set up before it, such as var[1] below, is therefore
    // built again in the child process, and the parent goes on unharmed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const struct {
        const char *text;
        int op;
    } cases[] = {
        {"ifelse(var(1), 1.5, 2) & 1", OP_BAND},     // an operand of either type with a constant
        {"ifelse(var(1), 1.5, 2) | var(2)", OP_BOR}, // two operands, one of either type
        {"ifelse(var(1), 1.5, 2) % 3", OP_MOD},      // the remainder by a constant
        {"~ifelse(var(1), 1.5, 2)", OP_BNOT},        // the prefix operator
        {"fvar(1) ^ 1", OP_BXOR},                    // a float field with a constant
    };
    // Makes the ifelse conditions true, so they give the float 1.5 and the operator fails. With 0
    // they would give the int 2, and the expression would evaluate normally.
    p1->var[1] = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Expr e = Compile(c.text);
        // Without a program Expr_Eval would fall back on the item evaluation, and the second check
        // below would only repeat the first.
        ASSERT_NE(e.program, nullptr);
        // the expression's dump (its items), then the operator
        const std::string dump = "Types: .*Type mismatch detected: " + std::to_string(c.op);
        EXPECT_EXIT(Expr_EvalItems(p1, &e, nullptr, nullptr), ::testing::ExitedWithCode(1), dump);
        EXPECT_EXIT(Expr_Eval(p1, &e, nullptr, nullptr), ::testing::ExitedWithCode(1), dump);
    }
}

// With the stack nearly full, an expression that needs more room than is left ends the program
// with the stack overflow where the item evaluation ends it (the program never runs past the
// stack), and one that fits evaluates through its program.
TEST_F(ExprProgram, NearlyFullStackOverflowsWhereTheItemEvaluationDoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The left operands 1, 2, 3 and 4 wait on the stack while the inner part is worked out, and
    // time and the helper's argument need room beyond them. The four places left free below are
    // therefore not enough.
    Expr deep = Compile("1 + (2 + (3 + (4 + (time + helper(1 + 2 * 3), var(2)))))");
    Expr flat = Compile("time + 1");
    ASSERT_NE(deep.program, nullptr);
    ASSERT_NE(flat.program, nullptr);
    p1->stateTime = 5;
    // Pushes n ints to use up stack space. Their value does not matter, since nothing reads them;
    // only the depth they leave counts.
    auto fill = [](int n) {
        ExprVal v;
        v.i = 7;
        for (int i = 0; i < n; i++)
            ExprStack_Push(v, EXPR_INT);
    };
    // The filling happens inside the statement, so in the child process only. The parent's stack
    // is still empty afterwards, and the second fill below starts from zero.
    EXPECT_EXIT(
        {
            fill(EXPR_STACK_SIZE - 4);
            Expr_EvalInt(p1, &deep, 0);
        },
        ::testing::ExitedWithCode(1), "Expression stack overflow.");
    // Leaves exactly the two places that "time + 1" needs, one for each operand. With stateTime 5
    // the result is 6, and the depth checked after it shows that the evaluation gave both places
    // back.
    fill(EXPR_STACK_SIZE - 2);
    EXPECT_EQ(Expr_EvalInt(p1, &flat, 0), 6);
    EXPECT_EQ(ExprStack_Depth(), EXPR_STACK_SIZE - 2);
    ExprVal v;
    int t;
    // The stack is shared by the whole process, so the filling has to be taken off again.
    // Otherwise tests that run later in the same process would start with a nearly full stack.
    while (ExprStack_Pop(&v, &t)) {
    }
}

} // namespace
