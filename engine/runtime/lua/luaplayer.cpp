// Lua player objects (see luaplayer.h).
#include "engine/runtime/lua/luaplayer.h"

#include <cctype>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/characters/explod.h"
#include "engine/characters/helper.h"
#include "engine/characters/player.h"
#include "engine/characters/playerqueries.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/sprite.h"
#include "engine/match/match.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/runtime/lua/luaengine.h"
#include "engine/runtime/lua/luastate.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/params.h"
#include "engine/records/fight.h"
#include "engine/statelang/statedef.h"
#include "engine/support/slotarray.h"

namespace {

// The registry name of the metatable that marks player objects. luaL_checkudata compares against
// it, so any other value passed as argument 1 raises an argument error before its memory is read
// as a LuaPlayerRef.
const char kMeta[] = "tarko.player";

// ---------------------------------------------------------------- the player table

// The player table of the state's match.
const PlayerTable *Table(lua_State *L) {
    return Match_Players(LuaEngine_Match(L)->state);
}

// The common way from a slot number to a player: null for a number outside the table and for a
// slot whose player is not enabled, so callers need no range check of their own.
const PlayerRec *ActiveAt(lua_State *L, int index) {
    if (index < 0 || index >= PLAYER_TABLE_SLOTS) return nullptr;
    const PlayerRec *q = Table(L)->slots[index];
    return Player_IsEnabled(q) ? q : nullptr;
}

// An index of the used range (first to last active) that names an active player.
const PlayerRec *UsedAt(lua_State *L, int index) {
    // Narrower than ActiveAt: with firstActive 0 and lastActive 3, index 4 is refused before its
    // slot is read. An index inside the range can still give null, because the range may contain
    // inactive slots.
    const PlayerTable *t = Table(L);
    if (index < t->firstActive || index > t->lastActive) return nullptr;
    return ActiveAt(L, index);
}

// The highest slot index of the player table.
int HighestSlot(lua_State *L) {
    // Kept within 0 and the last slot of the array, so slot 0 is accepted even when maxIndex is
    // negative.
    int m = Table(L)->maxIndex;
    return m < 0 ? 0 : m >= PLAYER_TABLE_SLOTS ? PLAYER_TABLE_SLOTS - 1 : m;
}

// Checks only the slot number, not whether a player is active there. enabled and enableset depend
// on this, since they must also work on a player that is switched off.
int CheckSlotIndex(lua_State *L, int arg) {
    int index = (int)luaL_checkinteger(L, arg);
    if (index < 0 || index > HighestSlot(L)) luaL_error(L, "Invalid player at idx %d\n", index);
    return index;
}

// ---------------------------------------------------------------- argument and result helpers

const PlayerRec *Self(lua_State *L) {
    // Validates argument 1 anew on each call and raises a Lua error for a stale reference, so the
    // methods use the result without a null test.
    return LuaPlayer_Check(L);
}

// The match of the state, which changes the players (each change a function of the match's).
MatchState *Match(lua_State *L) {
    return LuaEngine_Match(L)->state;
}

// The player-table index of the player that argument 1 names (checked as Self checks it).
int SelfIndex(lua_State *L) {
    // The check has to come first: lua_touserdata does not test the type, and only a checked
    // argument may be read as a LuaPlayerRef. The index, not the const record, is what the match's
    // changing functions take.
    LuaPlayer_Check(L);
    return ((const LuaPlayerRef *)lua_touserdata(L, 1))->index;
}

int PushNumber(lua_State *L, double v) {
    lua_pushnumber(L, v);
    return 1;
}

int PushBool(lua_State *L, bool v) {
    lua_pushboolean(L, v ? 1 : 0);
    return 1;
}

int PushString(lua_State *L, const char *s) {
    lua_pushstring(L, s);
    return 1;
}

// A boolean argument, or the argument error "(boolean expected)".
bool CheckBool(lua_State *L, int arg) {
    // Lua's usual truth rules are not applied: a number, nil or a missing argument raises an error
    // instead of counting as true or false.
    if (!lua_isboolean(L, arg)) luaL_argerror(L, arg, "boolean expected");
    return lua_toboolean(L, arg) != 0;
}

// Pushes a vector of the engine's (the script-side Vector type); a vector the type cannot
// take pushes nil.
int PushVec(lua_State *L, ScaledVec v) {
    if (!Lua_PushVector(L, &v)) lua_pushnil(L);
    return 1;
}

// The components are stored as given; scale is only attached to them, not multiplied in.
ScaledVec Vec2(double x, double y, double scale) {
    ScaledVec v = ScaledVec_Make2D(x, y);
    v.scale = scale;
    return v;
}

// Dimension 1 makes the script see a single-component vector; the 0 passed for y is only a filler.
ScaledVec Vec1(double x) {
    ScaledVec v = ScaledVec_Make2D(x, 0);
    v.dimension = 1;
    return v;
}

// Falls back to 320 when there is no character data or its width is not positive, which keeps the
// division in unitsize defined.
double CharWidth(const CharData *c) {
    return c && c->localcoordW > 0 ? c->localcoordW : 320.0;
}

// ---------------------------------------------------------------- readings shared by methods

const AnimAction *Playing(const PlayerRec *p) {
    // Gives null unless the instance, its set, the set's action list and the current element all
    // exist. A non-null result therefore also lets callers use p->animInst without a test of their
    // own.
    const AnimInst *a = p->animInst;
    if (!a || !a->set || !a->set->actions || !a->cur) return nullptr;
    return (const AnimAction *)SlotArray_At(a->set->actions, a->actionSlot);
}

// The table argument of changestate, explod and velset: the last argument.
void TableArg(lua_State *L) {
    // The field readers called after this work on the table at the top of the stack, so the table
    // must be the last argument. With fewer than two arguments index 2 is tested, which is empty
    // and raises the type error.
    int n = lua_gettop(L);
    luaL_checktype(L, n < 2 ? 2 : n, LUA_TTABLE);
}

// An optional integer argument at 2 (absent or nil: the default).
int OptInt(lua_State *L, int def) {
    // Only an absent argument or nil selects the default; a value that is not a number still
    // raises an error.
    return lua_isnoneornil(L, 2) ? def : (int)luaL_checkinteger(L, 2);
}

// ---------------------------------------------------------------- life, power, match result

int M_Life(lua_State *L) {
    return PushNumber(L, Self(L)->life);
}
int M_LifeMax(lua_State *L) {
    return PushNumber(L, Self(L)->lifeMax);
}
int M_LifeSet(lua_State *L) {
    const int index = SelfIndex(L);
    // Records are read through const pointers here, so a change goes to the match by player index.
    // The new value takes effect by the match's own rules, not by a write in this file.
    Match_SetPlayerLife(Match(L), index, (int)luaL_checkinteger(L, 2));
    return 0;
}
int M_Power(lua_State *L) {
    const PlayerRec *p = Self(L);
    // When the player has a pointer to a power value, that value is reported; ownPower is used
    // only without one. powermax chooses the same way.
    return PushNumber(L, p->power ? *p->power : p->ownPower);
}
int M_PowerMax(lua_State *L) {
    const PlayerRec *p = Self(L);
    return PushNumber(L, p->powerMax ? *p->powerMax : p->ownPowerMax);
}
int M_PowerSet(lua_State *L) {
    const int index = SelfIndex(L);
    Match_SetPlayerPower(Match(L), index, (int)luaL_checkinteger(L, 2));
    return 0;
}
int M_WinPerfect(lua_State *L) {
    const PlayerRec *p = Self(L);
    const int winner = FightRec_RoundWinner(p->fight);
    // A drawn round has winner 0, which is excluded explicitly. The full-life test covers the
    // player's whole team side, not this player alone.
    return PushBool(L, FightRec_RoundEnded(p->fight) && winner != 0 && winner == p->teamSide &&
                           FightRec_TeamAtFullLife(p->fight, p->teamSide));
}
// Win (own side won) or lose (the other side won), by any end (-1), KO (1) or time (3).
int Result(lua_State *L, bool win, int kind) {
    const PlayerRec *p = Self(L);
    const int winner = FightRec_RoundWinner(p->fight);
    // Comparing with win serves both questions. For a player on side 1 and winner 2, (2 == 1) is
    // false, which equals win = false, so lose is true and win is false. With winner 0 neither is
    // true.
    bool sideWon = winner != 0 && (winner == p->teamSide) == win;
    // The type of victory is asked for only when a particular one is wanted; -1 accepts any.
    return PushBool(L, sideWon && (kind == -1 || FightRec_RoundWinType(p->fight) == kind));
}
int M_Win(lua_State *L) {
    return Result(L, true, -1);
}
int M_WinKO(lua_State *L) {
    return Result(L, true, 1);
}
int M_WinTime(lua_State *L) {
    return Result(L, true, 3);
}
int M_Lose(lua_State *L) {
    return Result(L, false, -1);
}
int M_LoseKO(lua_State *L) {
    return Result(L, false, 1);
}
int M_LoseTime(lua_State *L) {
    return Result(L, false, 3);
}
int M_DrawGame(lua_State *L) {
    const PlayerRec *p = Self(L);
    // Winner 0 alone is not enough: it must also be known that the round has ended.
    return PushBool(L, FightRec_RoundEnded(p->fight) && FightRec_RoundWinner(p->fight) == 0);
}
int M_MatchOver(lua_State *L) {
    const PlayerRec *p = Self(L);
    return PushBool(L, FightRec_MatchOver(p->fight) != 0);
}

// ---------------------------------------------------------------- animation

int M_AnimTime(lua_State *L) {
    const PlayerRec *p = Self(L);
    const AnimAction *act = Playing(p);
    // Negative while the action still has time to run, 0 at its end: 12 ticks into an action of 20
    // gives -8. Without a playing action, or with a negative total, the result is a constant -1.
    return PushNumber(L, !act || act->totalTicks < 0 ? -1 : p->animInst->elapsed - act->totalTicks);
}
int M_Anim(lua_State *L) {
    const PlayerRec *p = Self(L);
    // -1 stands for no playing action. Otherwise the slot number is turned back into the action's
    // key in its set.
    if (!Playing(p)) return PushNumber(L, -1);
    return PushNumber(L, SlotArray_KeyNumber(p->animInst->set->actions, p->animInst->actionSlot));
}
int M_AnimElemNo(lua_State *L) {
    const PlayerRec *p = Self(L);
    // Read before the animation is tested, so a wrong argument type raises an error even when
    // nothing is playing.
    int t = (int)luaL_checkinteger(L, 2);
    int n = Playing(p) ? AnimInst_ElementAtTime(p->animInst, t) : -1;
    // Covers both no playing action and a time without an element; the script gets nil.
    if (n < 0) {
        lua_pushnil(L);
        return 1;
    }
    return PushNumber(L, n);
}
int M_AnimElemTime(lua_State *L) {
    const PlayerRec *p = Self(L);
    int elem = (int)luaL_checkinteger(L, 2);
    const AnimAction *act = Playing(p);
    // Scripts count elements from 1, AnimInst_ElementStart from 0, hence elem - 1. Element 0,
    // elements past the count and a missing animation all end in the error below.
    int start =
        act && elem >= 1 && elem <= act->elementCount ? AnimInst_ElementStart(elem - 1, p->animInst) : -1;
    if (start < 0) return luaL_error(L, "Invalid elemno %d", elem);
    // With the element starting at tick 10, elapsed 14 gives 4 and elapsed 6 gives -4, so a
    // negative result means the element is still ahead.
    return PushNumber(L, p->animInst->elapsed - start);
}
int M_AnimExist(lua_State *L) {
    const PlayerRec *p = Self(L);
    return PushBool(L, Player_AnimExist(p, (int)luaL_checkinteger(L, 2)) != 0);
}
int M_SelfAnimExist(lua_State *L) {
    const PlayerRec *p = Self(L);
    return PushBool(L, Player_SelfAnimExist(p, (int)luaL_checkinteger(L, 2)) != 0);
}

// ---------------------------------------------------------------- position and space

int M_Pos(lua_State *L) {
    const PlayerRec *p = Self(L);
    // A scale that is not positive is replaced by 1, so the script-side vector never carries a
    // zero or negative scale from here. vel does the same.
    return PushVec(L, Vec2(p->pos.x, p->pos.y, p->pos.scale > 0 ? p->pos.scale : 1.0));
}
int M_Vel(lua_State *L) {
    const PlayerRec *p = Self(L);
    // Multiplying by facing turns the stored x into a forward speed: vel.x -3 with facing -1 reads
    // as 3, and a negative result means moving backwards.
    return PushVec(L, Vec2(p->vel.x * p->facing, p->vel.y, p->vel.scale > 0 ? p->vel.scale : 1.0));
}
int M_ScreenPos(lua_State *L) {
    const int index = SelfIndex(L);
    ScaledVec s = Match_PlayerScreenPos(Match(L), index);
    return PushVec(L, Vec2(s.x, s.y, 1.0));
}
int M_HitVel(lua_State *L) {
    const PlayerRec *p = Self(L);
    // Turned by facing like vel, so positive x is forward for this player.
    return PushVec(L, Vec2((double)p->ghv.xvel * p->facing, p->ghv.yvel, 1.0));
}
int M_ParentDist(lua_State *L) {
    const PlayerRec *p = Self(L);
    const PlayerRec *q = p->kind == PlayerKind::Helper ? p->parent.get() : nullptr;
    // The enabled flag and the id are both tested because the record the helper points to may no
    // longer be its parent; a mismatch raises an error instead of measuring to another player.
    if (!q || !q->enabled || q->id != p->parentId) return luaL_error(L, "not helper or no parent");
    // x is positive when the parent is in front. For a helper at 150 facing -1 and a parent at
    // 100, (100 - 150) * -1 = 50. y is not turned.
    return PushVec(L, Vec2((q->pos.x - p->pos.x) * p->facing, q->pos.y - p->pos.y, 1.0));
}
int M_RootDist(lua_State *L) {
    const PlayerRec *p = Self(L);
    const PlayerRec *q = p->root;
    // Only a missing root is an error here; the distance is then formed as in parentdist.
    if (!q) return luaL_error(L, "not helper or no root");
    return PushVec(L, Vec2((q->pos.x - p->pos.x) * p->facing, q->pos.y - p->pos.y, 1.0));
}
// The screen edge behind p (back) or in front of it.
int Edge(lua_State *L, bool back) {
    const PlayerRec *p = Self(L);
    ScaledVec c{};
    Camera_GetPos(p->fight, &c);
    double h = LuaEngine_GameWidth(L) / 2;
    // The back edge is the left one for facing 1 and the right one for facing -1; for the front
    // edge it is the reverse. With camera x 0, width 320 and facing -1, backedge gives 160 and
    // frontedge -160.
    bool left = back == (p->facing == 1);
    return PushNumber(L, left ? c.x - h : c.x + h);
}
int M_BackEdge(lua_State *L) {
    return Edge(L, true);
}
int M_FrontEdge(lua_State *L) {
    return Edge(L, false);
}
// Distances to the screen edges in p's local units, as the triggers read them.
int EdgeDist(lua_State *L, int body, int front) {
    const int index = SelfIndex(L);
    return PushNumber(L, Match_PlayerEdgeDist(Match(L), index, body, front));
}
int M_FrontEdgeDist(lua_State *L) {
    return EdgeDist(L, 0, 1);
}
int M_BackEdgeDist(lua_State *L) {
    return EdgeDist(L, 0, 0);
}
int M_FrontEdgeBodyDist(lua_State *L) {
    return EdgeDist(L, 1, 1);
}
int M_BackEdgeBodyDist(lua_State *L) {
    return EdgeDist(L, 1, 0);
}

// ---------------------------------------------------------------- team and round

int M_RoundsExisted(lua_State *L) {
    return PushNumber(L, Self(L)->roundsExisted);
}
int M_TeamSide(lua_State *L) {
    return PushNumber(L, Self(L)->teamSide);
}
// The side's team mode as the match records it for the triggers: 0 single, 1 simul, 2 tag,
// 3 turns.
int M_TeamMode(lua_State *L) {
    const PlayerRec *p = Self(L);
    int mode = FightRec_TeamMode(p->fight, p->teamSide);
    static const char *const kModes[] = {"single", "simul", "tag", "turns"};
    // A mode outside 0 to 3 reads as "single", which also keeps the array access in range.
    return PushString(L, kModes[mode >= 0 && mode <= 3 ? mode : 0]);
}
int M_IsHomeTeam(lua_State *L) {
    const PlayerRec *p = Self(L);
    int home = FightRec_HomeSide(p->fight);
    // A recorded home side of 0 counts as side 1.
    return PushBool(L, p->teamSide == (home == 0 ? 1 : home));
}

// ---------------------------------------------------------------- AI

int M_Alive(lua_State *L) {
    return PushBool(L, Self(L)->alive != 0);
}
int M_AIEnabled(lua_State *L) {
    return PushBool(L, Self(L)->aiOn != 0);
}
int M_AIEnableSet(lua_State *L) {
    const int index = SelfIndex(L);
    // Requires a real boolean, so aienableset(0) raises an error and is not taken as true, which 0
    // would be in Lua.
    Match_SetPlayerAI(Match(L), index, CheckBool(L, 2) ? 1 : 0);
    return 0;
}
// The AI level while the AI plays, except in training (game mode 3).
int M_AILevel(lua_State *L) {
    const PlayerRec *p = Self(L);
    bool training = FightRec_Training(p->fight);
    // Reads 0 whenever the AI is off or the match is in training, even though the record may hold
    // another level.
    return PushNumber(L, p->aiOn && !training ? p->aiLevel : 0);
}

// ---------------------------------------------------------------- hits and contact

int M_HitCount(lua_State *L) {
    return PushNumber(L, Self(L)->hitCount);
}
int M_UniqHitCount(lua_State *L) {
    return PushNumber(L, Self(L)->uniqHitCount);
}
// The move-contact counter + 1 while the last contact was of a kind the mask names.
int MoveContact(lua_State *L, bool guarded, bool hit, bool reversed) {
    const PlayerRec *p = Self(L);
    int c = p->moveContact;
    bool match = (guarded && c == 1) || (hit && c == 2) || (reversed && c == 4);
    return PushNumber(L, match ? p->moveContactTime + 1 : 0);
}
int M_MoveHit(lua_State *L) {
    return MoveContact(L, false, true, false);
}
int M_MoveGuarded(lua_State *L) {
    return MoveContact(L, true, false, false);
}
int M_MoveContact(lua_State *L) {
    return MoveContact(L, true, true, false);
}
int M_MoveReversed(lua_State *L) {
    return MoveContact(L, false, false, true);
}
int M_InGuardDist(lua_State *L) {
    return PushBool(L, Player_EnemyInGuardDist(Self(L)) != 0);
}

// ---------------------------------------------------------------- state

int M_StateNo(lua_State *L) {
    return PushNumber(L, Self(L)->stateno);
}
int M_PrevStateNo(lua_State *L) {
    return PushNumber(L, Self(L)->prevstateno);
}
int M_StateType(lua_State *L) {
    static const char *const kTypes[] = {"S", "C", "A", "L"};
    int t = (int)Self(L)->stateType;
    // State types are numbered from 1, hence t - 1; move types in the method below start at 0 and
    // are used directly. Values outside either list read as "unknown".
    return PushString(L, t >= 1 && t <= 4 ? kTypes[t - 1] : "unknown");
}
int M_MoveType(lua_State *L) {
    static const char *const kTypes[] = {"I", "A", "H"};
    int t = (int)Self(L)->moveType;
    return PushString(L, t >= 0 && t <= 2 ? kTypes[t] : "unknown");
}
int M_Ctrl(lua_State *L) {
    return PushBool(L, Self(L)->ctrl != 0);
}

// ---------------------------------------------------------------- variables

int Index(lua_State *L, int count, const char *error) {
    // count must equal the length of the array the caller indexes, because this is the only range
    // test before the access: var takes 0 to 59, fvar 0 to 39, sysvar and sysfvar 0 to 4.
    int i = (int)luaL_checkinteger(L, 2);
    if (i < 0 || i >= count) luaL_error(L, "%s", error);
    return i;
}
int M_Var(lua_State *L) {
    const PlayerRec *p = Self(L);
    return PushNumber(L, p->var[Index(L, 60, "var index out of range")]);
}
int M_FVar(lua_State *L) {
    const PlayerRec *p = Self(L);
    return PushNumber(L, p->fvar[Index(L, 40, "fvar index out of range")]);
}
int M_SysVar(lua_State *L) {
    const PlayerRec *p = Self(L);
    return PushNumber(L, p->sysvar[Index(L, 5, "sysvar index out of range")]);
}
int M_SysFVar(lua_State *L) {
    const PlayerRec *p = Self(L);
    return PushNumber(L, p->sysfvar[Index(L, 5, "sysfvar index out of range")]);
}

// ---------------------------------------------------------------- hit definition, projectiles

int M_HitDefAttrMatch(lua_State *L) {
    const PlayerRec *p = Self(L);
    const char *text = luaL_checkstring(L, 2);
    const char *end = nullptr;
    int bits = Hit_ParseAttr(text, &end);
    // The parser has to consume the whole text; leftover characters after a valid beginning are an
    // error too.
    if (bits < 0 || !end || *end) return luaL_error(L, "Invalid HitDefAttr string");
    int a = p->hitDefView.attr & bits;
    // Masking is not enough by itself: at least one state bit and one class bit must remain. An
    // attribute that shares the state but not the class leaves only state bits and gives false.
    // Outside an attack move the answer is false in any case.
    return PushBool(L, p->moveType == MoveType::Attack && (a & HA_STATES) && (a & HA_CLASSES));
}
int M_NumProj(lua_State *L) {
    const PlayerRec *p = Self(L);
    int id = OptInt(L, 0);
    if (id < 0) return luaL_error(L, "negative projid %d", id);
    // For scripts 0 or no argument means any id; Player_NumProj is given -1 for that.
    return PushNumber(L, Player_NumProj(p, id == 0 ? -1 : id));
}
// The projectile contact counter when the last contact was of the kind (and id), else -1.
int ProjTime(lua_State *L, bool cancel, bool hit, bool guarded) {
    const PlayerRec *p = Self(L);
    int id = OptInt(L, 0);
    if (id < 0) return luaL_error(L, "negative projid %d", id);
    // Kinds here are 1 guarded, 2 hit and 3 cancelled, a different numbering from the move
    // contacts above. One kind, id and time are kept, so a newer contact of another kind makes the
    // earlier one read as -1.
    int k = p->projContactKind;
    bool kind = (cancel && k == 3) || (hit && k == 2) || (guarded && k == 1);
    // Id 0, also the default, accepts any projectile. Unlike the move-contact methods the counter
    // is passed on without 1 added, since -1 already marks no match and 0 is a real time.
    return PushNumber(L, kind && (id == 0 || id == p->projContactId) ? p->projContactTime : -1);
}
int M_ProjCancelTime(lua_State *L) {
    return ProjTime(L, true, false, false);
}
int M_ProjHitTime(lua_State *L) {
    return ProjTime(L, false, true, false);
}
int M_ProjGuardedTime(lua_State *L) {
    return ProjTime(L, false, false, true);
}
int M_ProjContactTime(lua_State *L) {
    return ProjTime(L, false, true, true);
}

// ---------------------------------------------------------------- identity

int M_Name(lua_State *L) {
    const PlayerRec *p = Self(L);
    // The name in the character data comes first; the record's own name serves players without
    // such data.
    return PushString(L, p->chr ? p->chr->name : p->name);
}
int M_AuthorName(lua_State *L) {
    const PlayerRec *p = Self(L);
    return PushString(L, p->chr ? p->chr->author : "");
}
int M_NumPartner(lua_State *L) {
    return PushNumber(L, Player_NumPartner(Self(L)));
}
int M_NumEnemy(lua_State *L) {
    return PushNumber(L, Player_NumEnemy(Self(L)));
}
int M_Id(lua_State *L) {
    return PushNumber(L, Self(L)->id);
}
int M_Facing(lua_State *L) {
    return PushNumber(L, Self(L)->facing);
}

// ---------------------------------------------------------------- received hit

int M_HitFall(lua_State *L) {
    return PushBool(L, Self(L)->ghv.fall != 0);
}
int M_HitShakeOver(lua_State *L) {
    // Over as soon as the shake time reaches 0, whereas hitover needs hittime below 0: at 0 the
    // hit still counts as running.
    return PushBool(L, Self(L)->ghv.hitshaketime <= 0);
}
int M_HitOver(lua_State *L) {
    return PushBool(L, Self(L)->ghv.hittime < 0);
}
int M_HitPauseTime(lua_State *L) {
    return PushNumber(L, Self(L)->hitPauseTime);
}
int M_CanRecover(lua_State *L) {
    const PlayerRec *p = Self(L);
    // Needs both the hit's recover flag and enough fall time: with a recover time of 4, fall times
    // 0 to 3 give false and 4 gives true.
    return PushBool(L, p->ghv.fallRecover && p->ghv.fallTime >= p->ghv.fallRecovertime);
}
int M_PalNo(lua_State *L) {
    // Stored from 0 and shown to scripts from 1.
    return PushNumber(L, Self(L)->palNo + 1);
}

// ---------------------------------------------------------------- counts

int M_NumExplod(lua_State *L) {
    const PlayerRec *p = Self(L);
    int id = OptInt(L, -1);
    // An id below -1 is not an error: it is warned about and then treated like the default -1.
    // numtarget handles its argument in the same way.
    if (id < -1) {
        WarnPlayer(p, "illegal explod ID for numexplod");
        id = -1;
    }
    const ExplodList *list = FightRec_Explods(p->fight);
    // Passes the player's own id along with the explod id, and gives 0 when the fight has no
    // explod list.
    return PushNumber(L, list ? Explod_CountById(list, id, p->id) : 0);
}
int M_NumTarget(lua_State *L) {
    const PlayerRec *p = Self(L);
    int id = OptInt(L, -1);
    if (id < -1) {
        WarnPlayer(p, "illegal target ID for numtarget");
        id = -1;
    }
    return PushNumber(L, Player_NumTarget(p->targets, id));
}
int M_IsHelper(lua_State *L) {
    const PlayerRec *p = Self(L);
    int id = OptInt(L, 0);
    if (id < 0) {
        WarnPlayer(p, "illegal helper ID for ishelper");
        id = 0;
    }
    // Id 0, the default, accepts any helper. A negative id has been turned into 0 after a warning,
    // so it too asks only whether this is a helper.
    return PushBool(L, p->kind == PlayerKind::Helper && (id == 0 || p->helperId == id));
}
int M_NumHelper(lua_State *L) {
    const PlayerRec *p = Self(L);
    int id = OptInt(L, 0);
    if (id < 0) {
        WarnPlayer(p, "illegal helper ID for numhelper");
        id = 0;
    }
    return PushNumber(L, Helper_Count(p, id));
}
int M_Command(lua_State *L) {
    const PlayerRec *p = Self(L);
    const char *label = luaL_checkstring(L, 2);
    int idx = -1;
    const char *end = nullptr;
    // A label the character does not define raises an error, so a misspelt command does not
    // silently read as false. Labels containing a double quote are refused before the lookup.
    if (std::strchr(label, '"') || !Cmd_FindLabel(label, &idx, p->chr, &end))
        return luaL_error(L, "Undefined command label: %s", label);
    // The index is checked against 0 to 127 before cmdActive is read; outside that range the
    // command counts as inactive.
    return PushBool(L, idx >= 0 && idx < 128 && p->cmdActive[idx] != 0);
}
int M_UnitSize(lua_State *L) {
    const PlayerRec *p = Self(L);
    // With a game width of 640 and a character width of 320, one local unit is 2 game units.
    return PushNumber(L, FightRec_GameWidth(p->fight) / CharWidth(p->chr));
}
int M_GetHitVar(lua_State *L) {
    const PlayerRec *p = Self(L);
    std::string name = luaL_checkstring(L, 2);
    // Lower-cases a copy, so names match in any letter case. The cast to unsigned char is needed
    // because tolower is undefined for negative values other than EOF.
    for (char &c : name)
        c = (char)std::tolower((unsigned char)c);
    int index = 0, isFloat = 0;
    // Characters with a version below TK_VERSION_1_0 are looked up with the old flag set; without
    // character data the flag stays 0.
    bool old = p->chr && p->chr->tarkoversion < TK_VERSION_1_0;
    if (!GetHitVar_Lookup(name.c_str(), old ? 1 : 0, &index, &isFloat)) {
        WarnPlayerf(p, "invalid gethitvar name %s", name.c_str());
        return luaL_error(L, "invalid gethitvar name %s", name.c_str());
    }
    int32_t vi = 0;
    float vf = 0;
    int converted = 0;
    if (!GetHitVar_Get(p, index, &vi, &vf, &isFloat, &converted)) return luaL_error(L, "illegal gethitvar");
    // Only one of vi and vf is meaningful, and isFloat, which GetHitVar_Get may set again after
    // the lookup, says which.
    double v = isFloat ? (double)vf : (double)vi;
    // Values marked as converted go out as one-dimensional vectors, the rest as plain numbers.
    if (converted) return PushVec(L, Vec1(v));
    return PushNumber(L, v);
}

// ---------------------------------------------------------------- changes

int M_ChangeState(lua_State *L) {
    const PlayerRec *p = Self(L);
    const int index = SelfIndex(L);
    MatchState *ms = Match(L);
    // Chosen before the state change, and used after it as the player to turn to. p2 serves when
    // there is no near enemy.
    const PlayerRec *enemy = p->enemyNear ? p->enemyNear.get() : p->p2.get();
    TableArg(L);
    int value = 0;
    // The one required field; a missing one ends the call before anything has been changed.
    if (LuaField_GetInt(L, "value", &value) < 0) return luaL_error(L, "required value field is missing");
    int self = 0;
    LuaField_GetBool(L, "selfstate", &self);
    // Must come before the state change below, so that the new state is entered without the custom
    // state.
    if (self) Match_ClearPlayerCustomState(ms, index);
    if (value < 0) return luaL_error(L, "attempted change to negative state");
    Match_ChangePlayerState(ms, index, value);
    // Turning is on unless the script says autoturn = false, as the value stays 1 when the field
    // is absent.
    int autoTurn = 1;
    LuaField_GetBool(L, "autoturn", &autoTurn);
    // Control and state type are read after the state change, so they are those the player has
    // then. Only root players with control, standing or crouching, are turned, and only towards an
    // enabled enemy.
    if (autoTurn && p->kind == PlayerKind::Root && p->ctrl &&
        (p->stateType == StateType::Stand || p->stateType == StateType::Crouch) &&
        FightRec_AutoTurn(p->fight) && !InPostMatchScreen() && Player_IsEnabled(enemy))
        Match_TurnPlayerToEnemy(ms, index, enemy->index);
    int ctrl = 0;
    // Control is touched only when the field is given, and comes after the state change so that
    // the script's wish has the last word.
    if (LuaField_GetBool(L, "ctrl", &ctrl) == 0) Match_SetPlayerCtrl(ms, index, ctrl);
    int anim = -1;
    LuaField_GetInt(L, "anim", &anim);
    // -1 marks an absent field, so anim = -1 means no change as well. Lower values are warned
    // about and become animation 0.
    if (anim != -1) {
        if (anim < 0) {
            WarnPlayer(p, "attempted change to negative anim");
            anim = 0;
        }
        Match_ChangePlayerAnim(ms, index, anim);
    }
    return 0;
}

// Reads an optional vector field at scale 1 into out; 1 when it is given.
int VecField(lua_State *L, const char *name, ScaledVec *out) {
    ScaledVec v{};
    if (Lua_GetVectorField(name, &v, L) < 0) return 0;
    // The scale is multiplied into the components, so (10, -5) at scale 2 arrives as (20, -10). A
    // one-dimensional vector gets y = 0. When the field is missing, out is left untouched.
    double k = v.scale;
    *out = ScaledVec_Make2D(v.x * k, v.dimension >= 2 ? v.y * k : 0);
    return 1;
}

// The explod's table read whole, then the explod made by the match (Match_PlayerExplod).
int M_Explod(lua_State *L) {
    const int index = SelfIndex(L);
    TableArg(L);
    // Starts from all zeros; fields the script leaves out keep that value, and the has-flags tell
    // the match which ones were really given.
    PlayerExplodSpec s{};
    if (LuaField_GetInt(L, "anim", &s.action) < 0) return luaL_error(L, "required anim field is missing");
    LuaField_GetBool(L, "usefightfx", &s.fightFx);
    // Set before the read, so the default of 1 holds unless the script gives the field. fightFx
    // keeps its default of 0 in the same manner.
    s.ownPal = 1;
    LuaField_GetBool(L, "ownpal", &s.ownPal);
    // -1 marks an entry the script did not give, for instance when the list holds only its first
    // number.
    s.remap[0] = s.remap[1] = -1;
    s.hasRemap = LuaField_OpenTable(L) == 0;
    if (s.hasRemap) {
        LuaField_GetIndexInt(L, 1, &s.remap[0]);
        LuaField_GetIndexInt(L, 2, &s.remap[1]);
        // Removes the opened subtable so that the reads below find the main table on top of the
        // stack again.
        lua_pop(L, 1);
    }
    s.hasId = LuaField_GetInt(L, "id", &s.id) == 0;
    s.hasPos = VecField(L, "pos", &s.pos);
    s.hasVel = VecField(L, "vel", &s.vel);
    s.hasAccel = VecField(L, "accel", &s.accel);
    // Read directly and not through VecField, so the vector's own scale stays a separate member
    // and is not multiplied into the components.
    s.hasScale = Lua_GetVectorField("scale", &s.scale, L) == 0;
    s.hasAngle = LuaField_GetNumber(L, "angle", &s.angle) == 0;
    s.hasYAngle = LuaField_GetNumber(L, "yangle", &s.yAngle) == 0;
    s.hasXAngle = LuaField_GetNumber(L, "xangle", &s.xAngle) == 0;
    s.hasRemoveTime = LuaField_GetInt(L, "removetime", &s.removeTime) == 0;
    s.hasSuperMoveTime = LuaField_GetInt(L, "supermovetime", &s.superMoveTime) == 0;
    s.hasPauseMoveTime = LuaField_GetInt(L, "pausemovetime", &s.pauseMoveTime) == 0;
    s.hasPriority = LuaField_GetInt(L, "sprpriority", &s.priority) == 0;
    s.hasShadow = LuaField_GetBool(L, "shadow", &s.shadow) == 0;
    s.hasRemoveOnGetHit = LuaField_GetBool(L, "removeongethit", &s.removeOnGetHit) == 0;
    s.hasHitPauseMove = LuaField_GetBool(L, "hitpausemove", &s.hitPauseMove) == 0;
    Match_PlayerExplod(Match(L), index, &s);
    return 0;
}

int M_VelSet(lua_State *L) {
    const int index = SelfIndex(L);
    TableArg(L);
    double x = 0, y = 0;
    // Each axis carries its own flag, so the match can tell velset{x = 0} from a call that leaves
    // x out.
    bool hasX = Lua_GetScalarField("x", L, &x) == 0;
    bool hasY = Lua_GetScalarField("y", L, &y) == 0;
    Match_SetPlayerVel(Match(L), index, hasX, x, hasY, y);
    return 0;
}

int M_IsValid(lua_State *L) {
    const LuaPlayerRef *ref = (const LuaPlayerRef *)luaL_checkudata(L, 1, kMeta);
    // Makes the same test as LuaPlayer_Check but reports the outcome instead of raising an error,
    // so scripts can ask about a reference they have kept.
    const PlayerRec *q = ref->kind == 1 ? ActiveAt(L, ref->index) : nullptr;
    // The result is a number, and Lua treats 0 as true in a condition, so scripts have to compare
    // it with 1.
    lua_pushnumber(L, q && q->id == ref->id ? 1 : 0);
    return 1;
}

int M_ToString(lua_State *L) {
    // A stale reference raises an error here too, so printing one fails; isvalid can be asked
    // first.
    const PlayerRec *p = Self(L);
    lua_pushfstring(L, "Player %s:%d", p->chr ? p->chr->name : p->name, p->id);
    return 1;
}

int M_RC(lua_State *L) {
    const PlayerRec *p = Self(L);
    // A luaRef of 0 means the character has no Lua table. Otherwise the table itself is fetched
    // from the registry, so players sharing the same character data get the same table.
    if (!p->chr || p->chr->luaRef == 0)
        lua_pushnil(L);
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, p->chr->luaRef);
    return 1;
}

// This list fills the metatable itself, which also serves as its own __index. That is why the
// metamethod __tostring can stand among the ordinary methods.
const luaL_Reg kMethods[] = {
    {"life", M_Life},
    {"lifemax", M_LifeMax},
    {"lifeset", M_LifeSet},
    {"power", M_Power},
    {"powermax", M_PowerMax},
    {"powerset", M_PowerSet},
    {"winperfect", M_WinPerfect},
    {"win", M_Win},
    {"winko", M_WinKO},
    {"wintime", M_WinTime},
    {"lose", M_Lose},
    {"loseko", M_LoseKO},
    {"losetime", M_LoseTime},
    {"drawgame", M_DrawGame},
    {"matchover", M_MatchOver},
    {"animtime", M_AnimTime},
    {"anim", M_Anim},
    {"animelemno", M_AnimElemNo},
    {"animelemtime", M_AnimElemTime},
    {"animexist", M_AnimExist},
    {"selfanimexist", M_SelfAnimExist},
    {"pos", M_Pos},
    {"vel", M_Vel},
    {"screenpos", M_ScreenPos},
    {"hitvel", M_HitVel},
    {"parentdist", M_ParentDist},
    {"rootdist", M_RootDist},
    {"backedge", M_BackEdge},
    {"frontedge", M_FrontEdge},
    {"frontedgedist", M_FrontEdgeDist},
    {"backedgedist", M_BackEdgeDist},
    {"frontedgebodydist", M_FrontEdgeBodyDist},
    {"backedgebodydist", M_BackEdgeBodyDist},
    {"roundsexisted", M_RoundsExisted},
    {"teamside", M_TeamSide},
    {"teammode", M_TeamMode},
    {"ishometeam", M_IsHomeTeam},
    {"alive", M_Alive},
    {"aienabled", M_AIEnabled},
    {"aienableset", M_AIEnableSet},
    {"ailevel", M_AILevel},
    {"hitcount", M_HitCount},
    {"uniqhitcount", M_UniqHitCount},
    {"movehit", M_MoveHit},
    {"moveguarded", M_MoveGuarded},
    {"movecontact", M_MoveContact},
    {"movereversed", M_MoveReversed},
    {"inguarddist", M_InGuardDist},
    {"stateno", M_StateNo},
    {"prevstateno", M_PrevStateNo},
    {"statetype", M_StateType},
    {"movetype", M_MoveType},
    {"ctrl", M_Ctrl},
    {"var", M_Var},
    {"fvar", M_FVar},
    {"sysvar", M_SysVar},
    {"sysfvar", M_SysFVar},
    {"hitdefattrmatch", M_HitDefAttrMatch},
    {"numproj", M_NumProj},
    {"projcanceltime", M_ProjCancelTime},
    {"projhittime", M_ProjHitTime},
    {"projguardedtime", M_ProjGuardedTime},
    {"projcontacttime", M_ProjContactTime},
    {"name", M_Name},
    {"authorname", M_AuthorName},
    {"numpartner", M_NumPartner},
    {"numenemy", M_NumEnemy},
    {"id", M_Id},
    {"facing", M_Facing},
    {"hitfall", M_HitFall},
    {"hitshakeover", M_HitShakeOver},
    {"hitover", M_HitOver},
    {"hitpausetime", M_HitPauseTime},
    {"canrecover", M_CanRecover},
    {"palno", M_PalNo},
    {"numexplod", M_NumExplod},
    {"numtarget", M_NumTarget},
    {"ishelper", M_IsHelper},
    {"numhelper", M_NumHelper},
    {"command", M_Command},
    {"unitsize", M_UnitSize},
    {"gethitvar", M_GetHitVar},
    {"changestate", M_ChangeState},
    {"explod", M_Explod},
    {"velset", M_VelSet},
    {"isvalid", M_IsValid},
    {"__tostring", M_ToString},
    {"rc", M_RC},
    {nullptr, nullptr},
};
// Stops the build when a method is added or removed without the count being updated; the number
// includes the closing null pair.
static_assert(sizeof kMethods / sizeof kMethods[0] == 89, "88 methods and the end mark");

// ---------------------------------------------------------------- the table "player"

int F_GetPlayer(lua_State *L) {
    int index = (int)luaL_checkinteger(L, 1);
    // Accepts only active players, so a script cannot obtain an object for an empty or disabled
    // slot.
    const PlayerRec *q = UsedAt(L, index);
    if (!q) return luaL_error(L, "Invalid player at idx %d\n", index);
    LuaPlayer_Push(L, index, q);
    return 1;
}

int F_GetPlayerList(lua_State *L) {
    const PlayerTable *t = Table(L);
    lua_newtable(L);
    int n = 0;
    // The list holds slot indices, not player objects, and has no gaps: with slots 0, 1 and 4
    // active it is {0, 1, 4} under the keys 1 to 3. Each index can go to getplayer.
    for (int i = t->firstActive; i <= t->lastActive && i < PLAYER_TABLE_SLOTS; ++i)
        if (ActiveAt(L, i)) {
            lua_pushnumber(L, i);
            lua_rawseti(L, -2, ++n);
        }
    return 1;
}

int F_IndexIsValid(lua_State *L) {
    return PushBool(L, UsedAt(L, (int)luaL_checkinteger(L, 1)) != nullptr);
}

int F_IndexFromId(lua_State *L) {
    int index = Player_IndexById(Table(L), (int)luaL_checkinteger(L, 1));
    // An id that no player has gives nil, not an error.
    if (index < 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, index);
    return 1;
}

int F_Enabled(lua_State *L) {
    // A disabled slot gives false; only an index outside the permitted slots raises an error.
    return PushBool(L, ActiveAt(L, CheckSlotIndex(L, 1)) != nullptr);
}

int F_EnableSet(lua_State *L) {
    int index = CheckSlotIndex(L, 1);
    bool on = CheckBool(L, 2);
    // Works on disabled players as well, since CheckSlotIndex does not ask for an active one;
    // otherwise a player could not be switched on again.
    Match_SetPlayerActive(LuaEngine_Match(L)->state, index, on ? 1 : 0);
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"getplayer", F_GetPlayer},
    {"getplayerlist", F_GetPlayerList},
    {"indexisvalid", F_IndexIsValid},
    {"indexfromid", F_IndexFromId},
    {"enabled", F_Enabled},
    {"enableset", F_EnableSet},
    {nullptr, nullptr},
};

} // namespace

const PlayerRec *LuaPlayer_Check(lua_State *L) {
    const LuaPlayerRef *ref = (const LuaPlayerRef *)luaL_checkudata(L, 1, kMeta);
    // A reference holds a slot and an id, not a pointer. If the slot has since gone to another
    // player, the ids differ and the reference is refused. A script may therefore keep an object
    // for longer than its player exists.
    const PlayerRec *q = ref->kind == 1 ? ActiveAt(L, ref->index) : nullptr;
    if (!q || q->id != ref->id) luaL_error(L, "Invalid player reference ID %d\n", ref->id);
    return q;
}

// player must not be null and must be the one in slot index, or later checks of the object will
// fail. Leaves the new object on top of the stack; Lua owns its memory and collects it.
void LuaPlayer_Push(lua_State *L, int index, const PlayerRec *player) {
    LuaPlayerRef *ref = (LuaPlayerRef *)lua_newuserdata(L, sizeof(LuaPlayerRef));
    ref->kind = 1;
    ref->id = player->id;
    ref->index = index;
    ref->reserved = 0;
    // LuaPlayer_Register must have run in this state before; without the metatable, the object
    // would not pass luaL_checkudata.
    luaL_getmetatable(L, kMeta);
    lua_setmetatable(L, -2);
}

void LuaPlayer_Register(lua_State *L) {
    luaL_newmetatable(L, kMeta);
    // Makes the metatable its own __index, so p:life() finds the method in the same table that
    // marks the object's type.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    // With a null name luaL_register adds the methods to the table on top of the stack, which is
    // the metatable at this point.
    luaL_register(L, nullptr, kMethods);
    luaL_register(L, "player", kFunctions);
    // The stack now holds the metatable below the table "player", so -2 is the metatable. It is
    // stored as player._meta, which lets scripts reach it, and the last pop removes both tables.
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "_meta");
    lua_pop(L, 2);
}
