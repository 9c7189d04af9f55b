// The Lua player objects, the table "player" and the engine module's match values against the
// two players of the player harness (the generated character), and the characters' const
// tables as the character loader builds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/characters/charload.h"
#include "engine/characters/explod.h"
#include "engine/characters/playerqueries.h"
#include "engine/graphics/anim.h"
#include "engine/match/camera.h"
#include "engine/records/projrec.h"
#include "engine/support/slotarray.h"
#include "engine/graphics/sprite.h"
#include "engine/statelang/params.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/match/fightscreen.h"
#include "engine/match/match.h"
#include "engine/statelang/expr.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/characters/player_harness.h"
#include "tests/scripting/scripting_support.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

using shelltest::TakeLog;

std::string Ok(const std::string &chunk) {
    EXPECT_EQ(Lua_RunChunk(chunk.c_str()), 0) << chunk << "\n" << shelltest::RingText(StatusLog_Ring());
    return TakeLog();
}

// The error message a failing chunk logged, without the chunk's name and the final line feed.
std::string Fails(const std::string &chunk) {
    EXPECT_NE(Lua_RunChunk(chunk.c_str()), 0) << chunk;
    std::string log = TakeLog();
    if (!log.empty() && log.back() == '\n') log.pop_back();
    // Lua names the chunk by its text, shortened when long.
    size_t at = log.rfind("]:1: ");
    if (log.compare(0, 9, "[string \"") == 0 && at != std::string::npos) log.erase(0, at + 5);
    return log;
}

// The Lua state with init.lua and the console, then the harness's two players: their character
// is loaded after the state exists, so it has its Lua table. p0 and p1 name the player objects.
class LuaPlayers : public scripting::ConsoleEnv {
  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        ConsoleEnv::SetUp();
        h = std::make_unique<chartest::PlayerHarness>("", &ms->players);
        ASSERT_TRUE(h->Ready());
        ms->round.roundTimer = -1;
        TakeLog();
        Ok("p0 = player.getplayer(1) p1 = player.getplayer(2)");
    }
    void TearDown() override {
        if (explods) {
            h->fight.explods = nullptr;
            Explod_FreeList(explods);
        }
        h.reset();
        ConsoleEnv::TearDown();
    }
    // What a Lua expression gives, through tostring.
    static std::string Eval(const std::string &expr) {
        std::string log = Ok("tarko.log(tostring(" + expr + "))");
        return log;
    }
    std::unique_ptr<chartest::PlayerHarness> h;
    ExplodList *explods = nullptr;
};

TEST_F(LuaPlayers, TheTablePlayer) {
    PlayerRec *a = h->p[0], *b = h->p[1];
    EXPECT_EQ(Eval("p1"), "Player basic:" + std::to_string(b->id));
    EXPECT_EQ(Ok("local l = player.getplayerlist() tarko.log(#l .. ' ' .. l[1] .. ' ' .. l[2])"), "2 1 2");
    EXPECT_EQ(Fails("player.getplayer(3)"), "Invalid player at idx 3\n");
    EXPECT_EQ(Fails("player.getplayer(-1)"), "Invalid player at idx -1\n");
    EXPECT_EQ(Eval("player.indexisvalid(2)") + Eval("player.indexisvalid(3)"), "truefalse");
    EXPECT_EQ(Eval("player.indexfromid(" + std::to_string(b->id) + ")"), "2");
    EXPECT_EQ(Eval("player.indexfromid(" + std::to_string(a->id + b->id + 100) + ")"), "nil");
    // enabled and enableset take any slot up to the table's highest; the last is free.
    const std::string top = std::to_string(tkt::Match().players.maxIndex);
    const std::string past = std::to_string(tkt::Match().players.maxIndex + 1);
    EXPECT_EQ(Eval("player.enabled(2)") + Eval("player.enabled(" + top + ")"), "truefalse");
    EXPECT_EQ(Fails("player.enabled(" + past + ")"), "Invalid player at idx " + past + "\n");
    EXPECT_EQ(Fails("player.enableset(-1, true)"), "Invalid player at idx -1\n");
    EXPECT_EQ(Fails("player.enableset(2, 0)"), "bad argument #2 to 'enableset' (boolean expected)");
    Ok("player.enableset(2, false)");
    EXPECT_FALSE(b->enabled);
    EXPECT_EQ(tkt::Match().players.lastActive, 1);
    EXPECT_EQ(Ok("local l = player.getplayerlist() tarko.log(#l)"), "1");
    Ok("player.enableset(2, true)");
    EXPECT_TRUE(b->enabled);
    EXPECT_EQ(tkt::Match().players.lastActive, 2);
}

// An object outlives its player: every method raises, isvalid answers 0.
TEST_F(LuaPlayers, StaleObjects) {
    PlayerRec *b = h->p[1];
    const std::string error = "Invalid player reference ID " + std::to_string(b->id) + "\n";
    EXPECT_EQ(Eval("p1:isvalid()"), "1");
    const char *const methods[] = {"life()", "var(0)", "pos()", "changestate({value = 0})", "rc()", "name()"};
    Ok("player.enableset(2, false)");
    for (const char *m : methods) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Fails(std::string("p1:") + m), error);
    }
    EXPECT_EQ(Fails("tostring(p1)"), error);
    EXPECT_EQ(Eval("p1:isvalid()"), "0");
    // Back in its slot it is valid again; another player in the slot (another id) is not it.
    Ok("player.enableset(2, true)");
    EXPECT_EQ(Eval("p1:isvalid()"), "1");
    int id = b->id;
    b->id = id + 1000;
    EXPECT_EQ(Eval("p1:isvalid()"), "0");
    EXPECT_EQ(Fails("p1:life()"), error);
    b->id = id;
    // A value that is no player object is Lua's argument error.
    EXPECT_EQ(Fails("p1.life({})"), "bad argument #1 to 'life' (tarko.player expected, got table)");
}

TEST_F(LuaPlayers, ReadingsOfThePlayer) {
    PlayerRec *a = h->p[0];
    a->life = 640;
    a->stateno = 200;
    a->prevstateno = 20;
    a->ctrl = 0;
    a->var[3] = -17;
    a->fvar[39] = 2.5f;
    a->sysvar[4] = 9;
    a->sysfvar[4] = -0.5f;
    a->palNo = 2;
    a->hitCount = 3;
    a->uniqHitCount = 2;
    a->moveContact = 2;
    a->moveContactTime = 4;
    a->roundsExisted = 1;
    a->ghv.fall = 1;
    a->ghv.hitshaketime = 0;
    a->ghv.hittime = 5;
    a->hitPauseTime = 6;
    a->aiOn = 1;
    a->aiLevel = 5;
    a->projContactKind = 2;
    a->projContactId = 7;
    a->projContactTime = 11;
    *a->power = 1500;
    struct Case {
        const char *expr, *want;
    };
    const Case cases[] = {
        {"p0:life() .. '/' .. p0:lifemax()", "640/1000"},
        {"p0:power() .. '/' .. p0:powermax()", "1500/3000"},
        {"p0:stateno() .. ' ' .. p0:prevstateno()", "200 20"},
        {"p0:ctrl()", "false"},
        {"p0:var(3) .. ' ' .. p0:fvar(39) .. ' ' .. p0:sysvar(4) .. ' ' .. p0:sysfvar(4)", "-17 2.5 9 -0.5"},
        {"p0:palno()", "3"},
        {"p0:hitcount() .. ' ' .. p0:uniqhitcount()", "3 2"},
        {"p0:movehit() .. p0:moveguarded() .. p0:movecontact() .. p0:movereversed()", "5050"},
        {"p0:roundsexisted() .. ' ' .. p0:teamside() .. ' ' .. p1:teamside()", "1 1 2"},
        {"p0:hitfall()", "true"},
        {"tostring(p0:hitshakeover()) .. ' ' .. tostring(p0:hitover())", "true false"},
        {"p0:hitpausetime()", "6"},
        {"p0:aienabled() and p0:ailevel()", "5"},
        {"p0:projhittime() .. ' ' .. p0:projhittime(7) .. ' ' .. p0:projhittime(8) .. ' ' .. "
         "p0:projcontacttime() .. ' ' .. p0:projguardedtime() .. ' ' .. p0:projcanceltime()",
         "11 11 -1 11 -1 -1"},
        {"p0:name() .. ' by ' .. p0:authorname()", "basic by Tarko kit"},
        {"p0:numpartner() .. ' ' .. p0:numenemy()", "0 1"},
        {"p0:facing() .. ' ' .. p1:facing()", "1 -1"},
        {"p0:alive()", "true"},
        {"p0:unitsize()", "1"},
        {"p0:numproj() .. ' ' .. p0:numproj(0) .. ' ' .. p0:numproj(3)", "0 0 0"},
        {"p0:numtarget() .. ' ' .. p0:numhelper() .. ' ' .. tostring(p0:ishelper())", "0 0 false"},
        {"p0:teammode() .. ' ' .. tostring(p0:ishometeam()) .. ' ' .. tostring(p1:ishometeam())",
         "single true false"},
        {"type(p0:rc()) .. ' ' .. p0:rc().const['data.life']", "table 1000"},
        {"p0:animexist(0) and not p0:animexist(987654) and p0:selfanimexist(0)", "true"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(Eval(c.expr), c.want);
    }
    EXPECT_EQ(Eval("p0:id()"), std::to_string(a->id));
    // The AI level is 0 in training; the state and move types by their letters.
    h->rules.mode = MatchMode::Training;
    EXPECT_EQ(Eval("p0:ailevel()"), "0");
    h->rules.mode = MatchMode::Ordinary;
    const char *const stateTypes[] = {"unknown", "S", "C", "A", "L", "unknown"};
    for (int t = 0; t <= 5; t++) {
        a->stateType = (StateType)(t);
        EXPECT_EQ(Eval("p0:statetype()"), stateTypes[t]) << t;
    }
    const char *const moveTypes[] = {"I", "A", "H", "unknown"};
    for (int t = 0; t <= 3; t++) {
        a->moveType = (MoveType)(t);
        EXPECT_EQ(Eval("p0:movetype()"), moveTypes[t]) << t;
    }
    // Team modes as the match records them for the triggers.
    const char *const modes[] = {"single", "simul", "tag", "turns"};
    for (int m = 0; m <= 3; m++) {
        h->teams[0].mode = m;
        EXPECT_EQ(Eval("p0:teammode()"), modes[m]) << m;
    }
    h->fight.homeSide = 2;
    EXPECT_EQ(Eval("tostring(p0:ishometeam()) .. tostring(p1:ishometeam())"), "falsetrue");
}

// numproj and numhelper count as the triggers of the same name do, on one match state: only
// flying projectiles (not those playing their hit, cancel or remove animation), all without an
// id or with 0, else by id; the helpers of the asking player's family (a helper counts those of
// its root), all without an id or with 0, else by helper id; the targets, all without an id or
// with -1, else those that last took a hit of that id.
TEST_F(LuaPlayers, CountsAreThoseOfTheTriggers) {
    PlayerRec *a = h->p[0];
    ASSERT_NE(a->projs, nullptr);
    ASSERT_NE(a->projs->projs, nullptr);
    struct Proj {
        int id, state;
    } const projs[] = {{4, PROJ_FLYING}, {4, PROJ_FLYING},   {9, PROJ_FLYING},
                       {4, PROJ_HIT},    {9, PROJ_REMOVING}, {5, PROJ_CANCELLED}};
    for (const Proj &k : projs) {
        ProjRec r{};
        r.id = k.id;
        r.state = k.state;
        ASSERT_GE(SlotArray_Add(a->projs->projs, &r, 0, a->projs->projs->usedCount), 0);
    }
    // p0's family: a helper (id 3) and its own helper (id 7); the child's root is p0.
    PlayerRec *child = h->AddPlayer(1, -30, -1), *helper = h->AddPlayer(1, -20, -1);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(helper, nullptr);
    helper->kind = child->kind = PlayerKind::Helper;
    helper->helperId = 3;
    child->helperId = 7;
    helper->parent = helper->root = a;
    helper->parentId = a->id;
    child->parent = helper;
    child->parentId = helper->id;
    child->root = a;
    // p0 holds p1 as a target, last hit with id 7 (by another attack than the one that made the
    // entry, of id 5); the helper holds p1 too.
    a->targets[0].target = h->p[1];
    helper->targets[2].target = h->p[1];
    h->p[1]->ghv.chainid = 7;
    Ok("hp = player.getplayer(player.indexfromid(" + std::to_string(helper->id) +
       ")) cp = player.getplayer(player.indexfromid(" + std::to_string(child->id) + "))");
    ASSERT_EQ(Eval("hp:id() .. ' ' .. cp:id()"),
              std::to_string(helper->id) + " " + std::to_string(child->id));
    struct Count {
        const char *lua, *trigger;
    } const counts[] = {
        {"numproj()", "numproj"},         {"numproj(0)", "numproj"},
        {"numproj(4)", "numprojid(4)"},   {"numproj(9)", "numprojid(9)"},
        {"numproj(5)", "numprojid(5)"},   {"numhelper()", "numhelper"},
        {"numhelper(0)", "numhelper(0)"}, {"numhelper(3)", "numhelper(3)"},
        {"numhelper(7)", "numhelper(7)"}, {"numhelper(2)", "numhelper(2)"},
        {"numtarget()", "numtarget"},     {"numtarget(-1)", "numtarget(-1)"},
        {"numtarget(5)", "numtarget(5)"}, {"numtarget(7)", "numtarget(7)"},
        {"numpartner()", "numpartner"},   {"numenemy()", "numenemy"},
    };
    struct Asker {
        const char *object;
        PlayerRec *p;
    } const askers[] = {{"p0", a}, {"p1", h->p[1]}, {"hp", helper}, {"cp", child}};
    for (const Count &c : counts)
        for (const Asker &k : askers) {
            SCOPED_TRACE(std::string(k.object) + ":" + c.lua + " against " + c.trigger);
            Expr e{};
            ASSERT_EQ(Expr_Compile(c.trigger, &e, h->chr, nullptr, EXPR_KIND_ANY), 1);
            const int32_t trigger = Expr_EvalInt(k.p, &e, 1);
            Expr_Free(&e);
            EXPECT_EQ(Eval(std::string(k.object) + ":" + c.lua), std::to_string(trigger));
        }
    // the counts themselves, as the triggers give them
    EXPECT_EQ(Eval("p0:numproj() .. ' ' .. p0:numproj(4) .. ' ' .. p0:numproj(5) .. ' ' .. p1:numproj()"),
              "3 2 0 0");
    EXPECT_EQ(
        Eval("p0:numhelper() .. ' ' .. hp:numhelper() .. ' ' .. cp:numhelper(7) .. ' ' .. p1:numhelper()"),
        "2 2 1 0");
    EXPECT_EQ(
        Eval(
            "p0:numtarget() .. ' ' .. p0:numtarget(5) .. ' ' .. p0:numtarget(7) .. ' ' .. hp:numtarget(7) .. "
            "' ' .. p1:numtarget()"),
        "1 0 1 1 0");
}

// A helper of p0: the distances to its parent and root, and the helper counts.
TEST_F(LuaPlayers, HelperReadings) {
    PlayerRec *a = h->p[0];
    PlayerRec *q = h->AddPlayer(1, -20, -1);
    ASSERT_NE(q, nullptr);
    q->kind = PlayerKind::Helper;
    q->helperId = 3;
    q->parent = q->root = a;
    q->parentId = a->id;
    q->pos.y = -10;
    Ok("hp = player.getplayer(3)");
    EXPECT_EQ(Eval("hp:parentdist()") + " " + Eval("hp:rootdist()"), "(50, 10) @1 (50, 10) @1");
    EXPECT_EQ(Eval("tostring(hp:ishelper()) .. tostring(hp:ishelper(3)) .. tostring(hp:ishelper(4)) .. "
                   "tostring(p0:ishelper())"),
              "truetruefalsefalse");
    EXPECT_EQ(Eval("p0:numhelper() .. p0:numhelper(3) .. p0:numhelper(2) .. p1:numhelper()"), "1100");
    // A parent that is gone (its id no longer the recorded one) is no parent; the root stays.
    q->parentId = a->id + 1000;
    EXPECT_EQ(Fails("hp:parentdist()"), "not helper or no parent");
    EXPECT_EQ(Eval("hp:rootdist()"), "(50, 10) @1");
}

TEST_F(LuaPlayers, ChangesOfLifePowerAndAI) {
    PlayerRec *a = h->p[0];
    Ok("p0:lifeset(250) p0:powerset(99999)");
    EXPECT_EQ(a->life, 250);
    EXPECT_EQ(*a->power, 3000);
    Ok("p0:lifeset(-5) p0:powerset(-1)");
    EXPECT_EQ(a->life, 0);
    EXPECT_EQ(*a->power, 0);
    Ok("p0:aienableset(true)");
    EXPECT_EQ(a->aiOn, 1);
    Ok("p0:aienableset(false)");
    EXPECT_EQ(a->aiOn, 0);
    // Lua numbers a method's arguments without the object.
    EXPECT_EQ(Fails("p0:aienableset(1)"), "bad argument #1 to 'aienableset' (boolean expected)");
}

TEST_F(LuaPlayers, ArgumentErrors) {
    struct Case {
        const char *chunk, *error;
    };
    const Case cases[] = {
        {"p0:var(60)", "var index out of range"},
        {"p0:var(-1)", "var index out of range"},
        {"p0:fvar(40)", "fvar index out of range"},
        {"p0:sysvar(5)", "sysvar index out of range"},
        {"p0:sysfvar(-1)", "sysfvar index out of range"},
        {"p0:numproj(-1)", "negative projid -1"},
        {"p0:projhittime(-2)", "negative projid -2"},
        {"p0:projcanceltime(-3)", "negative projid -3"},
        {"p0:hitdefattrmatch('S, XX')", "Invalid HitDefAttr string"},
        {"p0:hitdefattrmatch('SCA, NA junk')", "Invalid HitDefAttr string"},
        {"p0:command('no such command')", "Undefined command label: no such command"},
        {"p0:animelemtime(0)", "Invalid elemno 0"},
        {"p0:animelemtime(999)", "Invalid elemno 999"},
        {"p0:parentdist()", "not helper or no parent"},
        {"p0:rootdist()", "not helper or no root"},
        {"p0:changestate({})", "required value field is missing"},
        {"p0:changestate({value = -1})", "attempted change to negative state"},
        {"p0:changestate({value = 'x'})", "Number expected"},
        {"p0:changestate({value = 0, ctrl = 1})", "Boolean expected"},
        {"p0:explod({})", "required anim field is missing"},
        {"p0:velset({x = Vector:vec2(1, 2, 1)})", "Vector must be a 1D vector"},
        {"p0:velset({y = 'up'})", "Vector or number expected"},
        {"p0:velset(3)", "bad argument #1 to 'velset' (table expected, got number)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(Fails(c.chunk), c.error);
    }
    EXPECT_EQ(h->p[0]->stateno, 0); // the failed changes changed nothing
    // fvar 39 and sysfvar 4 are the last ones.
    EXPECT_EQ(Eval("p0:fvar(39) + p0:sysfvar(4)"), "0");
}

TEST_F(LuaPlayers, WarningsThatGoOn) {
    PlayerRec *a = h->p[0];
    auto warned = [&](const std::string &chunk, const std::string &value, const std::string &warning) {
        SCOPED_TRACE(chunk);
        std::string log = Ok("tarko.log(tostring(" + chunk + "))");
        EXPECT_NE(log.find("Warning: Player basic (" + std::to_string(a->id) + ") in state 0: " + warning),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.substr(log.size() - value.size()), value);
    };
    warned("p0:numexplod(-2)", "0", "illegal explod ID for numexplod");
    warned("p0:numtarget(-5)", "0", "illegal target ID for numtarget");
    warned("p0:numhelper(-1)", "0", "illegal helper ID for numhelper");
    warned("p0:ishelper(-1)", "false", "illegal helper ID for ishelper");
    // An unknown get-hit name is a warning and an error.
    EXPECT_NE(Lua_RunChunk("p0:gethitvar('nosuchvar')"), 0);
    std::string log = TakeLog();
    EXPECT_NE(log.find("in state 0: invalid gethitvar name nosuchvar\n"), std::string::npos) << log;
    EXPECT_NE(log.find("]:1: invalid gethitvar name nosuchvar\n"), std::string::npos) << log;
}

TEST_F(LuaPlayers, GetHitVarsAndAttributes) {
    PlayerRec *a = h->p[0];
    a->ghv.damage = 37;
    a->ghv.xvel = -3.5f;
    a->ghv.yvel = 2.0f;
    a->facing = -1;
    EXPECT_EQ(Eval("p0:gethitvar('damage')"), "37");
    EXPECT_EQ(Eval("p0:gethitvar('XVel')"), "(-3.5) @1");
    EXPECT_EQ(Eval("p0:hitvel()"), "(3.5, 2) @1");
    // hitdefattrmatch: an attacking player whose hit definition shares a state bit and an
    // attack bit with the text.
    a->moveType = MoveType::Attack;
    a->hitDefView.attr = Hit_ParseAttr("S, NA", nullptr);
    struct Case {
        const char *attr;
        bool match;
    };
    const Case cases[] = {{"S, NA", true}, {"SCA, NA, SA", true}, {"C, NA", false}, {"S, SA", false}};
    for (const Case &c : cases)
        EXPECT_EQ(Eval(std::string("p0:hitdefattrmatch('") + c.attr + "')"), c.match ? "true" : "false")
            << c.attr;
    a->moveType = MoveType::Idle;
    EXPECT_EQ(Eval("p0:hitdefattrmatch('S, NA')"), "false");
}

// Vectors: positions and velocities through the shipped Vector type, velset's two fields.
TEST_F(LuaPlayers, PositionsVelocitiesAndEdges) {
    PlayerRec *a = h->p[0], *b = h->p[1];
    a->pos.x = -70;
    a->pos.y = -12.5;
    a->vel.x = 3;
    a->vel.y = -1;
    b->vel.x = 3;
    EXPECT_EQ(Eval("p0:pos()"), "(-70, -12.5) @1");
    EXPECT_EQ(Eval("p0:vel()") + " " + Eval("p1:vel()"), "(3, -1) @1 (-3, 0) @1");
    // velset: only y keeps x; x is along the facing; a 1-D vector is taken at scale 1.
    Ok("p1:velset({y = 4})");
    EXPECT_EQ(b->vel.x, 3);
    EXPECT_EQ(b->vel.y, 4);
    Ok("p1:velset({x = 2})");
    EXPECT_EQ(b->vel.x, -2);
    EXPECT_EQ(b->vel.y, 4);
    Ok("p0:velset({x = Vector:vec1(4, 0.5), y = Vector:vec1(-6, 0.5)})");
    EXPECT_EQ(a->vel.x, 2);
    EXPECT_EQ(a->vel.y, -3);
    // The screen edges around the camera: 320 wide, centred on x 40.
    GameVars->gameWidthF = 320;
    h->MoveCamera(40);
    EXPECT_EQ(Eval("p0:backedge() .. ' ' .. p0:frontedge() .. ' ' .. p1:backedge() .. ' ' .. p1:frontedge()"),
              "-120 200 200 -120");
    // Distances to the screen edges, as the edge triggers read them (the camera centred on 0
    // again): the two players stand mirrored.
    h->MoveCamera(0);
    struct Edge {
        const char *method;
        int body, front;
    };
    const Edge edges[] = {{"backedgedist", 0, 0},
                          {"frontedgedist", 0, 1},
                          {"backedgebodydist", 1, 0},
                          {"frontedgebodydist", 1, 1}};
    for (const Edge &e : edges) {
        SCOPED_TRACE(e.method);
        char want[64];
        std::snprintf(want, sizeof want, "%.3f", Player_GameToLocal(a, Player_EdgeDist(e.body, a, e.front)));
        std::string chunk = std::string("tarko.log(string.format('%.3f', p0:") + e.method + "()))";
        EXPECT_EQ(Ok(chunk), want);
        chunk = std::string("tarko.log(string.format('%.3f', p1:") + e.method + "()))";
        EXPECT_EQ(Ok(chunk), want);
    }
}

TEST_F(LuaPlayers, RoundResults) {
    struct Case {
        int ended, winner, kind;
        const char *p0; // win winko wintime lose loseko losetime drawgame
    };
    const Case cases[] = {
        {0, 0, 0, "0000000"}, {1, 1, 1, "1100000"}, {1, 1, 3, "1010000"},
        {1, 2, 1, "0001100"}, {1, 2, 3, "0001010"}, {1, 0, 3, "0000001"},
    };
    const std::string chunk =
        "local s = '' for _, m in ipairs({'win', 'winko', 'wintime', 'lose', 'loseko', "
        "'losetime', 'drawgame'}) do s = s .. (p0[m](p0) and '1' or '0') end tarko.log(s)";
    for (const Case &c : cases) {
        h->round.state =
            c.ended ? RoundPhase::PreOver : RoundPhase::Fight; // a round with a result is over or ending
        h->round.winner = c.winner;
        h->round.winType = (WinType)(c.kind);
        EXPECT_EQ(Ok(chunk), c.p0) << c.ended << " " << c.winner << " " << c.kind;
    }
    // winperfect: side 1 won and still has full life; matchover follows the match.
    static int fullLife = 1, over = 0;
    h->fight.teamAtFullLife = [](const FightRec *, int side) { return side == 1 ? fullLife : 0; };
    h->fight.matchIsOver = [](const FightRec *) { return over; };
    h->round.state = RoundPhase::PreOver;
    h->round.winType = WinType::KO;
    h->round.winner = 1;
    EXPECT_EQ(Eval("p0:winperfect()") + Eval("p1:winperfect()") + Eval("p0:matchover()"), "truefalsefalse");
    fullLife = 0;
    over = 1;
    EXPECT_EQ(Eval("p0:winperfect()") + Eval("p0:matchover()"), "falsetrue");
}

// changestate as the ChangeState controller: the state, the turn toward the current enemy, the
// control flag and the action.
TEST_F(LuaPlayers, ChangeState) {
    PlayerRec *a = h->p[0];
    h->fight.autoTurn = 0;
    Ok("p0:changestate({value = 20, ctrl = false, anim = 20})");
    EXPECT_EQ(a->stateno, 20);
    EXPECT_EQ(a->prevstateno, 0);
    EXPECT_EQ(a->stateTime, 0);
    EXPECT_EQ(a->ctrl, 0);
    EXPECT_EQ(chartest::PlayerHarness::Action(a), 20);
    // anim -1 (or none) leaves the action; a negative one warns and takes action 0.
    Ok("p0:changestate({value = 0, anim = -1})");
    EXPECT_EQ(chartest::PlayerHarness::Action(a), 20);
    std::string log = Ok("p0:changestate({value = 0, anim = -7})");
    EXPECT_NE(log.find("attempted change to negative anim"), std::string::npos) << log;
    EXPECT_EQ(chartest::PlayerHarness::Action(a), 0);
    // A missing state: the player's warning, and the change is made.
    log = Ok("p0:changestate({value = 4321})");
    EXPECT_NE(log.find("changed to invalid state 4321 (from state 0)"), std::string::npos) << log;
    EXPECT_EQ(a->stateno, 4321);
    // autoturn: a standing player with control that faces away turns toward its enemy; not
    // with autoturn false, not without the match's switch.
    struct Case {
        int matchSwitch;
        const char *autoturn;
        int facing;
    };
    const Case cases[] = {
        {1, "", 1}, {1, ", autoturn = true", 1}, {1, ", autoturn = false", -1}, {0, "", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.autoturn) + " switch " + std::to_string(c.matchSwitch));
        h->fight.autoTurn = c.matchSwitch;
        a->facing = -1;
        a->ctrl = 1;
        a->stateType = StateType::Stand;
        Ok(std::string("p0:changestate({value = 0, ctrl = true") + c.autoturn + "})");
        EXPECT_EQ(a->stateType, StateType::Stand);
        EXPECT_EQ(a->ctrl, 1);
        EXPECT_EQ(a->facing, c.facing);
    }
    // selfstate with a negative value: the return to its own states stays, the change fails.
    a->stateno = 0;
    EXPECT_EQ(Fails("p0:changestate({value = -3, selfstate = true})"), "attempted change to negative state");
    EXPECT_EQ(a->stateno, 0);
}

// changestate turns toward the player's current enemy: the last p2 the tick found that was no
// helper. Once a player-type helper of the enemy stands nearer, in front of p0, p2 is the helper,
// and p0, facing away from p1, still turns toward p1.
TEST_F(LuaPlayers, ChangeStateTurnsTowardTheCurrentEnemy) {
    PlayerRec *a = h->p[0], *b = h->p[1];
    h->autoTurn = false;
    h->fight.autoTurn = 1;
    h->Tick();
    ASSERT_EQ(a->p2, b);
    PlayerRec *q = h->AddPlayer(2, -110, 1);
    ASSERT_NE(q, nullptr);
    q->kind = PlayerKind::Helper;
    q->helperType = 1;
    q->helperId = 4;
    q->parent = q->root = b;
    q->parentId = b->id;
    h->Tick();
    ASSERT_EQ(a->p2, q) << "the helper is the nearer enemy";
    a->facing = -1;
    a->ctrl = 1;
    a->stateType = StateType::Stand;
    ASSERT_LT(q->pos.x, a->pos.x);
    ASSERT_GT(b->pos.x, a->pos.x);
    Ok("p0:changestate({value = 0, ctrl = true})");
    EXPECT_EQ(a->facing, 1) << "turned toward p1, not toward the helper in front";
}

// explod as the Explod controller does it, from the table's fields.
TEST_F(LuaPlayers, Explod) {
    PlayerRec *a = h->p[0];
    explods = Explod_NewList(4);
    ASSERT_NE(explods, nullptr);
    h->fight.explods = explods;
    std::string log =
        Ok("p0:explod({anim = 0, id = -4, pos = Vector:vec2(10, 20, 2), vel = Vector:vec2(1, -1, 1), "
           "scale = Vector:vec2(2, 3, 1), angle = 45, removetime = -9, supermovetime = -2, "
           "pausemovetime = 7, sprpriority = 3, shadow = true, removeongethit = true, "
           "hitpausemove = false, remappal = {9, 9}})");
    EXPECT_NE(log.find("negative explod ID"), std::string::npos) << log;
    EXPECT_NE(log.find("Illegal removetime for explod"), std::string::npos) << log;
    EXPECT_NE(log.find("Explod invalid remappal 9,9"), std::string::npos) << log;
    ASSERT_EQ(explods->count, 1);
    const Explod &e = explods->items[0];
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.explodId, 0);
    EXPECT_EQ(e.ownerId, a->id);
    EXPECT_EQ(e.pos.x, 20);
    EXPECT_EQ(e.pos.y, 40);
    EXPECT_EQ(e.vel.x, 1);
    EXPECT_EQ(e.vel.y, -1);
    EXPECT_EQ(e.scaleX, 2);
    EXPECT_EQ(e.scaleY, 3);
    EXPECT_EQ(e.angle, 45);
    // removetime -2: the action's length (the explod is new: age 0).
    const AnimAction *act = AnimSet_FindAction(a->chr->anims, 0);
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(e.removeTime, act->totalTicks < 0 ? -1 : act->totalTicks);
    EXPECT_EQ(e.superMoveTime, e.removeTime);
    EXPECT_EQ(e.pauseMoveTime, 7);
    ASSERT_NE(e.anim, nullptr);
    EXPECT_EQ(e.anim->drawPriority, 3);
    EXPECT_EQ(e.anim->drawList, g_SprList);
    EXPECT_EQ(e.shadow, -1);
    EXPECT_EQ(e.removeOnGetHit, 1);
    EXPECT_EQ(e.ignoreHitPause, 0);
    EXPECT_EQ(e.palFXSource, nullptr);
    EXPECT_EQ(e.remap, &e.ownRemap);
    // Own palette without remappal: a copy of the player's; ownpal false shares the player's.
    Ok("p0:explod({anim = 0, id = 5})");
    const Explod &own = explods->items[1];
    EXPECT_EQ(own.explodId, 5);
    EXPECT_EQ(own.remap, &own.ownRemap);
    EXPECT_EQ(own.removeTime, 0); // the default of a new explod
    EXPECT_EQ(own.scaleX, 1);
    Ok("p0:explod({anim = 0, id = 5, ownpal = false})");
    const Explod &shared = explods->items[2];
    EXPECT_EQ(shared.palFXSource, a->palFx);
    EXPECT_EQ(shared.remap, a->remap);
    EXPECT_EQ(Eval("p0:numexplod() .. ' ' .. p0:numexplod(5) .. ' ' .. p1:numexplod()"), "3 2 0");
    // Whole numbers past the int range are held to it, NaN is 0.
    log = Ok("p0:explod({anim = 0, id = 1e300, pausemovetime = -1e300, sprpriority = 0/0, "
             "remappal = {1e300, -1e300}})");
    EXPECT_NE(log.find("Explod invalid remappal 2147483647,-2147483648"), std::string::npos) << log;
    const Explod &far = explods->items[3];
    EXPECT_EQ(far.explodId, INT32_MAX);
    EXPECT_EQ(far.pauseMoveTime, INT32_MIN);
    ASSERT_NE(far.anim, nullptr);
    EXPECT_EQ(far.anim->drawPriority, 0);
    // A missing action makes nothing.
    Ok("p0:explod({anim = 987654})");
    EXPECT_EQ(explods->count, 4);
}

// The engine module's match values read through the match's fight while it is in force.
TEST_F(LuaPlayers, EngineModuleInAMatch) {
    MatchState *ms = &tkt::Match();
    ms->round.roundNo = 3;
    ms->round.state = RoundPhase::Fight;
    ms->config.matchNo = 4;
    Match_InstallFight(ms);
    static int over = 0;
    ms->fight.matchIsOver = [](const FightRec *) { return over; };
    EXPECT_EQ(Eval("tarko.roundno() .. ' ' .. tarko.roundstate() .. ' ' .. tarko.matchno() .. ' ' .. "
                   "tarko.winningteam()"),
              "3 2 4 0");
    over = 1;
    EXPECT_EQ(Eval("tarko.winningteam()"), "1");
    Match_UninstallFight(ms);
    EXPECT_EQ(Eval("tarko.roundno() .. ' ' .. tarko.matchno() .. ' ' .. tarko.winningteam()"), "0 1 0")
        << "without a match in force the neutral fight is read";
    Match_InstallFight(ms);
    ms->fight.bottomEdge = [](const FightRec *) { return 200.0; };
    char edges[64];
    std::snprintf(edges, sizeof edges, "%.3f 200.000", Camera_ScreenToWorldEdge(ms, 0, 0).y);
    EXPECT_EQ(Ok("tarko.log(string.format('%.3f %.3f', tarko.topedge(), tarko.bottomedge()))"), edges);
    // The round timer.
    // The round time option 99 counts of 60 ticks.
    ms->config.rules.timeOption = 99;
    ms->fightScreen.screen.time.framesPerCount = 60;
    ms->round.roundTimer = 1234;
    EXPECT_EQ(Eval("tarko.roundtimeleft() .. ' ' .. tarko.roundtimemax()"), "1234 5999");
    Ok("tarko.setroundtimeleft(-1)");
    EXPECT_EQ(ms->round.roundTimer, -1);
    EXPECT_EQ(Fails("tarko.setroundtimeleft(-2)"), "invalid round time left");
    EXPECT_EQ(ms->round.roundTimer, -1);
    shelltest::Running().script.matchMode = MatchMode::Training;
    EXPECT_EQ(Eval("tarko.roundtimemax()"), "-1");
    shelltest::Running().script.matchMode = MatchMode::Ordinary;
    // lifereset: every root player's life and power back at their maximum, the timer full.
    h->p[0]->life = 1;
    h->p[1]->life = 2;
    *h->p[0]->power = 0;
    EXPECT_EQ(Ok("tarko.lifereset()"), "Life power and time reset\n");
    EXPECT_EQ(h->p[0]->life, 1000);
    EXPECT_EQ(h->p[1]->life, 1000);
    EXPECT_EQ(*h->p[0]->power, 3000);
    EXPECT_EQ(ms->round.roundTimer, 5999);
    // The training switch (debug mode only).
    GameVars->debug = 1;
    Ok("tarko.toggletrainingmode()");
    EXPECT_EQ(shelltest::Running().script.matchMode, MatchMode::Training);
    EXPECT_EQ(Eval("tarko.roundtimeleft()"), "-1");
    Ok("tarko.toggletrainingmode()");
    EXPECT_EQ(shelltest::Running().script.matchMode, MatchMode::Ordinary);
    Match_UninstallFight(ms);
}

// ---------------------------------------------------------------- the const table

// The const table of the character as loaded, as the scripts see it.
class ConstTable : public scripting::ConsoleEnv {
  protected:
    // Loads the generated character after the edits (from -> to) of its constants file, with
    // the localcoord width given.
    CharData *Load(const std::vector<std::pair<std::string, std::string>> &edits, int localW = 320) {
        chartest::CopyBasic();
        for (const auto &e : edits)
            chartest::Replace("chars/basic/basic.cns", e.first, e.second);
        if (localW != 320)
            chartest::Replace("chars/basic/basic.def", "localcoord = 320,240",
                              "localcoord = " + std::to_string(localW) + "," +
                                  std::to_string(localW * 3 / 4));
        chr = Char_Load("chars/basic", "basic.def");
        TakeLog();
        if (chr) Ok("c = debug.getregistry()[" + std::to_string(chr->luaRef) + "].const");
        return chr;
    }
    void TearDown() override {
        CharData_Free(chr);
        ConsoleEnv::TearDown();
    }
    static std::string Get(const std::string &name) { return Ok("tarko.log(tostring(c['" + name + "']))"); }
    CharData *chr = nullptr;
};

// Every entry with its kind: integers and numbers as Lua numbers, scaled numbers as 1-D
// vectors, pairs as 2-D vectors; the three second names are the same vectors.
TEST_F(ConstTable, EveryEntryWithItsKind) {
    ASSERT_NE(Load({}), nullptr);
    ASSERT_NE(chr->luaRef, 0);
    const char *const numbers[] = {"data.life",
                                   "data.power",
                                   "data.attack",
                                   "data.airjuggle",
                                   "data.defence",
                                   "data.liedown.time",
                                   "data.sparkno",
                                   "data.guard.sparkno",
                                   "data.ko.echo",
                                   "data.intpersistindex",
                                   "data.floatpersistindex",
                                   "size.proj.doscale",
                                   "movement.airjump.num",
                                   "size.xscale",
                                   "size.yscale",
                                   "movement.stand.friction",
                                   "movement.crouch.friction",
                                   "data.fall.defence_mul",
                                   "size.attack.z.width.front",
                                   "size.attack.z.width.back"};
    const char *const scaled[] = {"size.attack.dist",
                                  "size.proj.attack.dist",
                                  "size.ground.back",
                                  "size.ground.front",
                                  "size.air.back",
                                  "size.air.front",
                                  "size.height",
                                  "size.shadowoffset",
                                  "movement.airjump.height",
                                  "movement.yaccel",
                                  "movement.stand.friction.threshold",
                                  "movement.crouch.friction.threshold",
                                  "movement.air.gethit.groundlevel",
                                  "movement.air.gethit.groundrecover.ground.threshold",
                                  "movement.air.gethit.groundrecover.groundlevel",
                                  "movement.air.gethit.airrecover.threshold",
                                  "movement.air.gethit.airrecover.yaccel",
                                  "movement.air.gethit.trip.groundlevel",
                                  "movement.down.bounce.yaccel",
                                  "movement.down.bounce.groundlevel",
                                  "movement.down.friction.threshold",
                                  "velocity.air.gethit.airrecover.back",
                                  "velocity.air.gethit.airrecover.fwd",
                                  "velocity.air.gethit.airrecover.up",
                                  "velocity.air.gethit.airrecover.down"};
    std::vector<std::string> pairs = {"size.head.pos",
                                      "size.mid.pos",
                                      "size.draw.offset",
                                      "velocity.air.gethit.groundrecover",
                                      "velocity.air.gethit.airrecover.add",
                                      "velocity.air.gethit.airrecover.mul",
                                      "movement.down.bounce.offset",
                                      "velocity.jump",
                                      "velocity.runjump",
                                      "velocity.airjump"};
    for (const char *d : {"fwd", "back", "up", "down"})
        for (const char *kind : {"walk", "run", "jump", "runjump", "airjump"})
            pairs.push_back(std::string("velocity.") + kind + "." + d);
    pairs.push_back("velocity.jump.neu");
    pairs.push_back("velocity.airjump.neu");
    std::string checks;
    for (const char *n : numbers)
        checks += std::string("assert(type(c['") + n + "']) == 'number', '" + n + "') seen['" + n + "'] = 1 ";
    for (const char *n : scaled)
        checks += std::string("assert(c['") + n + "'].dimensions == 1, '" + n + "') seen['" + n + "'] = 1 ";
    for (const std::string &n : pairs)
        checks += "assert(c['" + n + "'].dimensions == 2, '" + n + "') seen['" + n + "'] = 1 ";
    EXPECT_EQ(Ok("local seen = {} " + checks +
                 "local n = 0 for k in pairs(c) do assert(seen[k], k) n = n + 1 end tarko.log(n)"),
              std::to_string(20 + 25 + pairs.size()));
    EXPECT_EQ(pairs.size(), 32u);
    EXPECT_EQ(Ok("assert(rawequal(c['velocity.jump'], c['velocity.jump.neu'])) "
                 "assert(rawequal(c['velocity.runjump'], c['velocity.runjump.fwd'])) "
                 "assert(rawequal(c['velocity.airjump'], c['velocity.airjump.neu'])) tarko.log('ok')"),
              "ok");
    // Values as read: the generated character's file.
    struct Case {
        const char *name, *value;
    };
    const Case cases[] = {
        {"data.life", "1000"},
        {"data.sparkno", "2"},
        {"data.guard.sparkno", "40"},
        {"data.fall.defence_mul", "0.66666666666667"},
        {"size.ground.front", "(16) @1"},
        {"size.head.pos", "(-5, -90) @1"},
        {"velocity.run.back", "(-4.5, -3.8) @1"},
        {"velocity.jump.fwd", "(2.5, -8.4) @1"},
        {"velocity.runjump.fwd", "(4, -8.1) @1"},
        {"velocity.airjump.fwd", "(2.5, -8.4) @1"},
        {"velocity.air.gethit.airrecover.mul", "(0.5, 0.2) @1"},
        {"movement.yaccel", "(0.44) @1"},
        {"movement.stand.friction", "0.85"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Get(c.name), c.value) << c.name;
}

// Clamps and the defaults that differ from the constant block's, at localcoord 640.
TEST_F(ConstTable, ClampsAndDefaults) {
    ASSERT_NE(Load({{"power = 3000", "power = -5"},
                    {"KO.echo = 0\n", ""},
                    {"IntPersistIndex = 60", "IntPersistIndex = 100"},
                    {"FloatPersistIndex = 40", "FloatPersistIndex = -3"},
                    {"fall.defence_up = 50", "fall.defence_up = 0"},
                    {"ground.back = 15", "ground.back = -4"},
                    {"attack.dist = 160\n", ""},
                    {"proj.attack.dist = 90\n", ""},
                    {"proj.doscale = 0", "proj.doscale = 7"},
                    {"runjump.fwd = 4, -8.1\n", ""},
                    {"airjump.neu = 0, -8.1\n", ""},
                    {"stand.friction = 0.85", "stand.friction = 1.5"},
                    {"crouch.friction = 0.82", "crouch.friction = -0.5"},
                    {"airjump.num = 1", "airjump.num = -2"},
                    {"head.pos = -5, -90\n", ""}},
                   640),
              nullptr);
    struct Case {
        const char *name, *value;
    };
    const Case cases[] = {
        {"data.power", "0"},
        {"data.ko.echo", "0"},
        {"data.intpersistindex", "60"},
        {"data.floatpersistindex", "0"},
        {"data.fall.defence_mul", "1"},
        {"size.ground.back", "(0) @0.5"},
        {"size.attack.dist", "(320) @0.5"},
        {"size.proj.attack.dist", "(0) @0.5"},
        {"size.proj.doscale", "1"},
        {"size.head.pos", "(-10, -180) @0.5"},
        {"velocity.runjump.fwd", "(2.5, -8.4) @0.5"},
        {"velocity.runjump.up", "(0, -8.4) @0.5"},
        {"velocity.airjump.neu", "(0, -8.4) @0.5"},
        {"movement.stand.friction", "1"},
        {"movement.crouch.friction", "0"},
        {"movement.airjump.num", "0"},
        {"size.attack.z.width.front", "8"},
        {"movement.down.bounce.offset", "(0, 20) @0.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Get(c.name), c.value) << c.name;
    // The constant block keeps its own defaults and clamps.
    EXPECT_EQ(chr->consts.v[CONST_DATA_KO_ECHO].i, 1);
    EXPECT_EQ(chr->consts.v[CONST_DATA_INTPERSISTINDEX].i, 60);
    EXPECT_EQ(chr->consts.v[CONST_SIZE_PROJ_ATTACK_DIST].i, 180);
    EXPECT_EQ(chr->consts.v[CONST_SIZE_ATTACK_DIST].i, 320);
}

// The table lives with the character: a reload makes a new one, freeing releases it.
TEST_F(ConstTable, TableLivesWithTheCharacter) {
    ASSERT_NE(Load({}), nullptr);
    int ref = chr->luaRef;
    EXPECT_EQ(Ok("assert(type(debug.getregistry()[" + std::to_string(ref) + "]) == 'table') tarko.log('ok')"),
              "ok");
    CharData_Free(chr);
    chr = nullptr;
    TakeLog();
    EXPECT_NE(Ok("tarko.log(type(debug.getregistry()[" + std::to_string(ref) + "]))"), "table");
    // A failed load leaves no table behind.
    size_t before = Lua_MemoryInUse();
    chartest::Replace("chars/basic/basic.cns", "yaccel = 0.44", "");
    EXPECT_EQ(Char_Load("chars/basic", "basic.def"), nullptr);
    TakeLog();
    Ok("collectgarbage('collect')");
    EXPECT_LE(Lua_MemoryInUse(), before + 4096);
}

} // namespace
