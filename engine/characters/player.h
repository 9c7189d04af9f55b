// Players: the player table, the player record's setters and round reset, player creation
// and release, persistent variables, and the changes of state, animation and facing. The
// player's tick, which runs its states with the engine's built-in behaviour of the common
// states, is the state runner's (Player_RunStateMachine, engine/characters/sctrl/sctrl.h).
//
// A player (PlayerRec, engine/records/playerrec.h) is one fighter: a root player made from a
// loaded character, or a bare record that the helper code fills. The match sets players up,
// puts them in the player table and runs, every tick, the command step (playerinput.h) and
// then the state runner's Player_RunStateMachine for each active player. What the players
// read of the match and the engine around them (the round, the camera, the rules, the pauses
// and the AssertSpecial flags, the match's hooks) comes through the fight record the match
// hands each player (PlayerRec::fight, engine/records/fight.h). Main thread only.
//
// Failures: creation returns null after a message in the error ring; missing states and
// actions are player warnings in the message ring; an endless chain of state changes within
// one tick is fatal.
#ifndef TK_ENGINE_CHARACTERS_PLAYER_H
#define TK_ENGINE_CHARACTERS_PLAYER_H

#include <type_traits>

#include "engine/records/fight.h"
#include "engine/records/playerrec.h"

struct StateController;
struct StateTable;
struct AnimInst;
struct ClsnList;
struct DrawParams;
struct Font;

// ---------------------------------------------------------------- player table

// The player table is the match's (PlayerTable, engine/records/fight.h): the players reach it
// through their fight record (FightRec::players), the match through its state. Each function
// takes the table it works on; a null table holds no players.
// Marks slot `index` active (on != 0) or inactive and keeps the first, last and count.
void Player_SetActive(PlayerTable *table, int index, int on);
// 1 when the pointer is not null and the record is enabled.
int Player_IsEnabled(const PlayerRec *player);
// Table index of the active player with this id, or -1; its record, or null.
int Player_IndexById(const PlayerTable *table, int id);
PlayerRec *Player_FromId(PlayerTable *table, int id);
// An empty table: no slots, no active one (first 0, last -1).
void PlayerTable_Clear(PlayerTable *table);
// Walks the table's active players: each enabled player of the slots firstActive..lastActive
// (within the table; the range as the walk begins, so that a player made during the walk waits
// for the next one), first to last, or last to first with `lastFirst`. `f` takes the player, or
// its slot and the player; when it returns a bool, false ends the walk.
// The players are handed as the table is: a table that may be changed hands players that may be.
template <class Table, class F> void PlayerTable_ForActive(Table *table, F &&f, bool lastFirst = false);
// The table of the fight's players; an empty one when the fight has none (a player made
// without a match).
const PlayerTable *Player_TableOf(const FightRec *fight);
PlayerTable *Player_TableOf(FightRec *fight);

// Player references (PlayerRef, engine/records/playerref.h): a player's table slot and id.
// 1 when the player exists and is active (the reference is filled), else 0 (left unchanged).
int PlayerRef_Init(PlayerRef *ref, const PlayerRec *player, int value);
// The active player of that id in the table, value 1.
int PlayerRef_InitById(const PlayerTable *table, PlayerRef *ref, int id);
// 1 when the reference is valid and its slot of the table holds the active player of its id
// (and the given player, when one is given, is active and carries that id).
int PlayerRef_IsValid(const PlayerTable *table, const PlayerRef *ref, const PlayerRec *player);
// Position (plus the draw offset when the value is non-zero) and facing of the referenced
// player of the table; each output may be null. 0 when the slot holds no player.
int PlayerRef_GetPos(const PlayerTable *table, const PlayerRef *ref, float *x, float *y, int *facing);

// ---------------------------------------------------------------- record operations

// Life within 0 .. life max (see the rules in player.cpp); every writer of life outside the
// hit damage goes through it.
void Player_SetLife(int value, PlayerRec *player);
// The shared power value within 0 .. its maximum, except in round states 3 and 4.
void Player_SetPower(PlayerRec *player, int value);
// Local units of the player (of its custom-state owner while it runs one) to game units and
// back.
double Player_LocalToGame(const PlayerRec *player, double value);
double Player_GameToLocal(const PlayerRec *player, double value);
ScaledVec ScaledVec_Make2DFromLocal(const FightRec *fight, const CharData *chr, double x, double y);
float Math_Sign(float x);
// The life maximum of a player: data.life x the team's life ratio x the [Options] Life percent /
// 100, rounded, never below 1 (a life maximum of 0 would later divide by zero). Player_Reset
// takes a whole share (ratio 1); the match sets its team's share (Team_SetLife).
int Player_LifeMaximum(const PlayerRec *player, int lifeOption, float ratio);
// The round-start reset of everything a round starts from.
void Player_Reset(PlayerRec *player);
// Player warnings into the message ring: "%-4i: Warning: Player %s (%i) in state %i: %s\n"
// with the game tick, name, id and state; with a controller that knows its line, the line
// too. Nothing for a null player.
void WarnPlayer(const PlayerRec *player, const char *text);
void WarnPlayerf(const PlayerRec *player, const char *format, ...) __attribute__((format(printf, 2, 3)));
void WarnPlayerLinef(const StateController *controller, PlayerRec *player, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// ---------------------------------------------------------------- creation and release

// A new player of the character, or a bare record for null (a helper's), taking part in
// `fight` (null: the neutral record; a helper's record takes its spawner's fight). Null after
// "Out of memory", "Can't create projectile array.\n", "Can't create state controller.\n"
// or "Can't create target array.\n" in the error ring; nothing is left allocated then.
PlayerRec *Player_Create(CharData *chr, FightRec *fight);
// Gives what the player learned back to its character's hints and frees it. Null ignored.
void Player_Free(PlayerRec *player);
// Warns in the message ring about each required sprite and animation action the player's
// character lacks (at most 8 of each listed, then " (more)"). 1 when nothing is missing.
int Char_CheckRequired(PlayerRec *player);
// Detaches a root player from everything that refers to it before it is removed: its
// explods, bound targets, helpers, other players' custom states, p2 links and binds. 1.
int Player_Unlink(PlayerRec *player);
// Persistent variables: the block of team side 1 or 2, team record 0..3, member 0..3 (null
// outside those).
PersistBlock *Player_PersistBlock(PersistVars *vars, int side, int team, int member);
void Player_SavePersistVars(PlayerRec *player, PersistBlock *block);
// Copies the persisting ranges of a block into the player (match set-up).
void Player_LoadPersistVars(PlayerRec *player, const PersistBlock *block);
void Player_ResetPersistVars(PersistVars *vars, int side);
// AI level 1..8 for a player created now.
int Player_AILevel(const FightRec *fight);

// ---------------------------------------------------------------- changes of state

// Enters a state (valid or not); 1 when the state exists in the table the player runs.
int Player_ChangeState(int state, PlayerRec *player);
void Player_ChangeAnim(PlayerRec *player, int action);
void Player_SetAnimAndElem(PlayerRec *player, int action, int element);
void Player_ChangeAnimSelf(PlayerRec *player, int action);
void Player_ChangeAnimElem(PlayerRec *player, int action, int element);
void Player_ChangeAnim2(PlayerRec *player, int action);
void Player_ChangeAnim2Elem(PlayerRec *player, int action, int element);
void Player_Turn(PlayerRec *player);
// Custom states: the player runs the states (and animations) of another player (a hit's
// p2stateno, TargetState) until it is given its own back; hit flags given under another
// character's states are cleared when the owner's character changes.
void Player_SetCustomState(PlayerRec *p, const StateOwner *owner);
void Player_ClearCustomState(PlayerRec *p);
// The owner of the states the player runs now (itself when it runs its own).
void Player_GetStateOwner(PlayerRec *p, StateOwner *out);
// The table whose states the player runs now (its custom owner's or its own).
StateTable *Player_StateTable(PlayerRec *p);
void Player_TurnToEnemy(PlayerRec *player, PlayerRec *enemy);
// Lets go of every target other than `except` (bound ones fall into state 5050).
void Player_ReleaseTargets(PlayerRec *player, PlayerRec *except);

// ---------------------------------------------------------------- the walk of the active players

namespace player_table_detail {
// Calls f with the slot and the player or with the player alone; false when f asks to stop.
template <class F, class P> bool Visit(F &f, int slot, P *p) {
    if constexpr (std::is_invocable_v<F &, int, P *>) {
        if constexpr (std::is_same_v<std::invoke_result_t<F &, int, P *>, bool>)
            return f(slot, p);
        else
            f(slot, p);
    } else {
        if constexpr (std::is_same_v<std::invoke_result_t<F &, P *>, bool>)
            return f(p);
        else
            f(p);
    }
    return true;
}
} // namespace player_table_detail

template <class Table, class F> void PlayerTable_ForActive(Table *table, F &&f, bool lastFirst) {
    const int first = table->firstActive < 0 ? 0 : table->firstActive;
    const int last = table->lastActive < PLAYER_TABLE_SLOTS ? table->lastActive : PLAYER_TABLE_SLOTS - 1;
    if (!lastFirst) {
        for (int i = first; i <= last; ++i) {
            auto *p = table->slots[i].get();
            if (p && p->enabled && !player_table_detail::Visit(f, i, p)) return;
        }
    } else {
        for (int i = last; i >= first; --i) {
            auto *p = table->slots[i].get();
            if (p && p->enabled && !player_table_detail::Visit(f, i, p)) return;
        }
    }
}

#endif
