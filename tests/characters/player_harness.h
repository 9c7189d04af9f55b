// A small match for player tests: two players of the generated character (the game folder's
// chars/basic, copied into the test's folder) facing each other on the ground, the fight record
// the players and their states read, and a tick that runs what the match tick runs for players:
// the search of p2 (Player_UpdateP2), the automatic turn toward p2, the command step of each
// player, the state machines (attackers first) and the animations. Keys are pushed into a player's input ring
// as the match routes key events (slot codes, + KEYCODE_RELEASE for a release).
//
// After the state machines the tick runs what the match runs for players up to the hit
// phase: the screen clamp of the drawing parameters' update, binds, the animations of players not in hit
// pause, the hit pauses' count-down and the hit phase (push, hits). The stage and the camera the players see
// are a stage of the default game's bounds (localcoord 640, player bounds -1000 .. 1000, screen margins 30)
// and a fixed camera of the game width whose centre a test may move.
//
// Kept for the issues that add drawing and the match tick: they run their own parts between
// the same steps.
#pragma once

#include <string>
#include <vector>

#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playerhits.h"
#include "engine/statelang/expr.h"
#include "engine/characters/sctrl/sctrl.h"

struct ExplodList;

namespace chartest {

class PlayerHarness {
  public:
    // Loads the character (with `extraStates` appended to its state file, e.g. a state a test
    // needs) and creates the two players: p[0] on side 1 at x = -70 facing right, p[1] on
    // side 2 at x = 70 facing left, both in state 0 with control. The test fails when the
    // character does not load.
    // The players go into `table` when one is given (a match's, for code that reads the match's
    // table), else into the harness's own.
    explicit PlayerHarness(const std::string &extraStates = "", PlayerTable *table = nullptr);
    ~PlayerHarness();
    PlayerHarness(const PlayerHarness &) = delete;
    PlayerHarness &operator=(const PlayerHarness &) = delete;

    bool Ready() const { return chr != nullptr && p[0] && p[1]; }
    // One match tick for the players; the game tick goes up first.
    void Tick();
    void Ticks(int n);
    // Presses or releases a key slot of player i (KEYSLOT_*): the code goes into its ring.
    void Press(int i, int slot);
    void Release(int i, int slot);
    // The action the player's animation plays, or -1.
    static int Action(const PlayerRec *player);
    // The label id of a command name of the character, or -1.
    int Label(const char *name) const;
    // A further player of the character on the side (its match slot 3 or 4; its table slot is
    // that one when free, else the first free one from 5 on), at x facing the way given, reset
    // and active. Null when it cannot be made (the test fails).
    PlayerRec *AddPlayer(int side, double x, int facing);
    // Puts a player into a state as a state controller would (the statedef's settings apply
    // at its next run).
    static void Enter(PlayerRec *player, int state);
    // Bare helper records in the free table slots from 5 on (as the match makes them at set-up),
    // at most `count`; how many were made.
    int AddHelperSlots(int count);
    // The helpers alive now, in table order.
    std::vector<PlayerRec *> Helpers() const;
    // The load of the stress runs, on a harness made with kStressStates: explods in `explods`,
    // random numbers from `rand`, two more root players, 56 helper slots, room for 75
    // projectiles a root (its own and its helpers'), every player in state 3500. False when a
    // step fails.
    bool SetUpStress(ExplodList *explods, int (*rand)(FightRec *));

    // Moves the camera's centre to x; the view stays the game width wide.
    void MoveCamera(float x);

    CharData *chr = nullptr;
    PlayerRec *p[2] = {nullptr, nullptr};
    // The fight record the players read (handed to each player the harness makes) and the round,
    // camera and teams it points at. Its player table holds the players as a match does: p[0]
    // and p[1] in slots 1 and 2, the first added player of each side in slot 3 or 4, the others
    // and the helpers' records from slot 5 on.
    FightRec fight{};
    MatchRules rules{}; // the neutral rules as made
    RoundState round{};
    CameraVars camera{};
    TeamRec teams[2]{};
    PlayerTable ownPlayers{};
    PlayerTable &players;
    HitScratch hitScratch{}; // the hit phase's

    // Whether the automatic turn of the match tick runs, and the hit phase.
    bool autoTurn = true;
    bool hits = true;
    // Every player of the harness (p[0], p[1], then those added), in table order.
    std::vector<PlayerRec *> all;
    // The bare helper records (AddHelperSlots), live or not.
    std::vector<PlayerRec *> helperSlots;
};

// The stress states: every fighter re-arms a HitDef, fires projectiles and keeps explods alive;
// the roots keep 14 helpers each, which never get hit (they do not run state -2).
extern const char *const kStressStates;

// The table slots the harness sizes the players' per-attacker tables for.
constexpr int kHarnessTableSlots = 64;

} // namespace chartest
