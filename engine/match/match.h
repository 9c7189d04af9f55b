// The match as the engine around it sees it: the one header through which that engine reaches
// the match (with the import table it hands the match and the export table it drives the match
// by). The match's own functions, which its parts call of each other, are in matchown.h; its
// state record is matchstate.h; neither is the engine's to include (scripts/check-layers). The
// match is made of the two sides' team lists and the match copies, the match variables, the
// match's start, the match random generator, the teardown (match.cpp); the round state machine
// with the round's end, the next round and a round's start (round.cpp); the match tick and the
// fight record that the players, triggers and controllers read while a match runs
// (matchtick.cpp).
//
// The match sits below the runtime: what it asks of the engine around it (the session
// generator, the fade, the screen, the sounds, the keys, the end of a demo fight, and the host
// record of the game-wide values) comes through one import table (MatchImports) handed to the
// match when its state is made; the values of a match (options, launch overrides, mode) through
// the MatchConfig record that the runtime hands it before the match loads (Match_Configure; a
// test fills its own).
// Every function here works on the match state it is handed (MatchState), which the match makes
// (MatchState_Create) and the runtime keeps in the record of the running match (RunningMatch).
// Who owns the state and how the runtime reaches it: matchstate.h. Main thread only.
#pragma once

#include <cstdint>

#include "engine/match/arcade.h"
#include "engine/records/fight.h"
#include "engine/records/rosterrec.h"
#include "engine/records/teams.h"

struct MatchState;
struct MatchHost;
struct SprSet;
struct PlayerRec;
struct AnimObjList;
struct SlotArray;
struct SprList;

// The versions of the import and export tables: the side that receives a table refuses one of
// another version (a fatal error naming both versions). The import table's version covers the
// host record it hands over (matchhost.h), the export table's the records its functions take
// (MatchLoop, MatchDrawRequest).
enum { MATCH_IMPORTS_VERSION = 2, MATCH_EXPORTS_VERSION = 2 };

// The match and round variables (RoundState, engine/records/fight.h).

// The two sides' team lists (side index 0 and 1: the sides of the arcade rules' MatchTeams,
// with the arcade and survival side numbers beside them) and the match copy of each side's
// record in play, which the fight screen, the round machine and the triggers read.
// The teammates' faces of a turns side (one sprite set per team record, owned by the match).
struct TeammateFaces {
    SprSet *sets[TEAM_RECORDS];
    float scale[TEAM_RECORDS];
};

// What the match asks of the engine around it, handed to MatchState_Create and kept by the
// match for its whole life. Every entry can be null (nothing done, 0 answered).
struct MatchImports {
    // MATCH_IMPORTS_VERSION; MatchState_Create refuses another.
    int version;
    // The session generator: advances it once and answers the new state.
    uint64_t (*sessionNext)(void);
    // The loop around the match: a fade of that many frames (out: 1 fade-out), whether one
    // runs, clearing and presenting the screen, restarting the frame timing.
    void (*startFade)(int frames, int out);
    int (*fadeRunning)(void);
    void (*clearAndPresent)(int times);
    void (*restartTiming)(void);
    // Stops every sound channel.
    void (*stopSounds)(void);
    // The stage position of the screen's reference point, from which the engine draws the
    // animations that GameMakeAnim places on the screen (so that they keep their place on the
    // stage as the camera moves), for the match that asks; null: (0, 0).
    void (*cameraOrigin)(const MatchState *ms, double *x, double *y);
    // Whether the key of a code is held (the input layer's merged states).
    int (*keyHeld)(int code);
    // Starts the loaded stage music held paused so that its buffer fills (the music host's
    // prebuffer command, when the host runs). Demo mode, the command line's match and the
    // demo's settings are the host record's.
    void (*prebufferMusic)(void);
    // A demo fight reached its end time (the engine counts the demo's cycles).
    void (*demoFightEnded)(void);
    // The game-wide values the match reads (matchhost.h: functions only, a part of this table);
    // null: the neutral host, which the match keeps instead.
    const MatchHost *host;
};

// The values of a match. Zero-filled it is a versus match of the default options
// (MatchConfig_Init).
struct MatchConfig {
    // The rules the fight record points at (life, input, the computer players, sound).
    MatchRules rules;
    int trainingSide;          // training: the human's side index (the side that started the mode)
    int matchSeed;             // the match-seed launch value (0: from the session generator)
    LaunchOverrides launch;    // the command line's overrides of the player slots
    int gameWidth;             // game units (320)
    int matchNo;               // the match number of the series
    AnimObjList *animList;     // the engine's animation object list (hit sparks), can be null
    SlotArray *afterImagePool; // can be null
    // The session generator's modulus (the generator is the import table's).
    uint64_t sessionModulus;
    // The in-match key set (13 slots, codes as the input layer keeps them) of input controller
    // 0 and 1, which a root player takes from its team member's controller; can be null (no
    // keys).
    const int *keySets[2];
    // The players outlive the match loop's exit: the screens after the match (continue, result,
    // win) pose them over the last scene, and Match_ReleasePlayers frees them.
    int keepPlayers;
};
void MatchConfig_Init(MatchConfig *c);
// The values of the coming match, which the engine around the match fills before it loads.
void Match_Configure(MatchState *ms, const MatchConfig *config);

// ---------------------------------------------------------------- set-up and teardown

// A new match state with the import table it keeps (null: none; a table without a host keeps
// the neutral host; a table of another version than MATCH_IMPORTS_VERSION is a fatal error): the
// configuration's defaults, the fight pointing at the match's own records with the neutral values, no match
// in force. Null when memory runs out.
MatchState *MatchState_Create(const MatchImports *imports);
// Frees the state and the player records still in its table.
void MatchState_Free(MatchState *state);

// The start of a series: both sides' persistent variables and the series counters (match
// number, continued flag, the series record of round wins) are cleared.
void Match_ClearSeries(MatchState *ms);
// Demo teams: one computer fighter a side, a random roster entry each with a reserved palette
// (session generator).
void Match_RandomTeams(MatchState *ms);
// The next value (below 2^31 - 1; the fight record's random source).
int Match_Rand(MatchState *ms);
// Frees the players a finished match held (Match_FreePlayers), ends their fight record's time in force and
// clears the assets-loaded flag; nothing when no players are held. The screens that pose them call it as they
// end, the game flow when no such screen follows, the next match as it loads.
void Match_ReleasePlayers(MatchState *ms);
// Unloads a match's assets ("Unloading match assets"): the palette-effect list, the teammates'
// faces, the players and the stage.
void Match_Unload(MatchState *ms);
// Both sides' persistent variables cleared (a reloaded match starts afresh).
void Match_ResetPersistVars(MatchState *ms);
// The screens that pose a finished match's players (continue, result, win): the leader (player
// `side`) and the partner (player `side` + 2) of a side (1 or 2) reset into `state` at the
// camera's x, the partner `distance` ahead of the leader facing the other way and the leader as
// far behind; optionally made active and kept from commands. A missing player is skipped; the
// players are returned (null when missing).
void Match_PoseSide(MatchState *ms, int side, int state, float distance, bool activate, bool noCommands,
                    PlayerRec **leader, PlayerRec **partner);
// Both players of a side (1 or 2) made inactive.
void Match_DeactivateSide(MatchState *ms, int side);

// ---------------------------------------------------------------- what the engine around it reads and sets

// The match's player table (the console, the Lua module and the debug overlay find the players
// in it).
PlayerTable *Match_Players(MatchState *ms);
const PlayerTable *Match_Players(const MatchState *ms);
// The teams of the coming series and the roles of the sides (MatchTeams, arcade.h): the select
// screen and the command line fill them, the screens around a match show them.
MatchTeams *Match_Teams(MatchState *ms);
const MatchTeams *Match_Teams(const MatchState *ms);
// The round timer: the ticks left, -1 without a time limit (the console and the Lua module read
// and set it).
int Match_RoundTimer(const MatchState *ms);
void Match_SetRoundTimer(MatchState *ms, int ticks);
// The max-power switch of the match's fight turned over (it holds from match to match); the new
// value.
int Match_ToggleFullPower(MatchState *ms);
// The series: the number of the match in it (1 for the first), whether it goes on with the
// match just lost (the continue screen's choice, which the select screen and the stage choice
// read), and the round wins of side 1 or 2 in its record.
int Match_SeriesMatch(const MatchState *ms);
int Match_Continued(const MatchState *ms);
void Match_SetContinued(MatchState *ms, int continued);
int Match_SeriesRoundWins(const MatchState *ms, int side);
// The stage choice counts the coming match: the number of the match in the series goes on (not
// for a continued series, which plays its match again), and so does the count of matches.
void Match_CountNextMatch(MatchState *ms);
// The last match's result: whether it has been won, the winning side (1 or 2; 0 before any win),
// the winner's team record and its victory quote (empty when none).
int Match_Ended(const MatchState *ms);
int Match_Winner(const MatchState *ms);
int Match_WinnerRecord(const MatchState *ms);
const char *Match_VictoryQuote(const MatchState *ms);
// 1 while the match's assets are loaded: its frames run the tick.
int Match_Running(const MatchState *ms);
// A hash of the round and the active players, which test runs write every tick to compare two
// runs tick by tick.
uint64_t Match_TickHash(const MatchState *ms);
// The screens that pose the players wait for a button of the posing player: the wait starts
// (the match's command step takes that player's press), answers 1 once the press came, and ends.
void Match_WaitForButton(MatchState *ms);
int Match_ButtonTaken(const MatchState *ms);
void Match_EndWait(MatchState *ms);
// What the fight in force says (the match's fight while it is in force, else the neutral
// fight's): the round's number and state (RoundPhase as a number), the match's number, the side
// the end-of-match test names (0 while the match is not over) and whether a special flag
// (MatchAssertFlag) is set.
int Match_FightRoundNo(MatchState *ms);
int Match_FightRoundState(MatchState *ms);
int Match_FightMatchNo(MatchState *ms);
int Match_FightWinningSide(MatchState *ms);
int Match_FightSpecialFlag(MatchState *ms, int flag);
// The roster the match keeps (the roster reader fills it: roster.h), which the select screen and
// the screens around a match read. A fighter named on the command line joins it: Roster_Append
// copies the entry in and answers its index, or -1 when the roster is not made or is full.
// Roster_AdvanceOrder moves the arcade list's next opponents `beaten` entries on (nothing
// without an arcade list).
const RosterTable *Roster_Table(void);
int Roster_Append(const RosterEntry *entry);
void Roster_AdvanceOrder(int beaten);

// ---------------------------------------------------------------- round and tick

// The loop that runs the match tick: its mode (4 match), its exit flag and value, its tick count
// and whether its screen poses the last match's players (the screens' table says which do): the
// players then turn to nobody, the round skips nothing on a button, the stage's background holds.
struct MatchLoop {
    LoopMode loopMode;
    int *exitFlag;
    int *exitValue;
    int frame; // the loop's tick count
    int playersPosed;
};
// 1 when the match is over and both sides reached the round wins they needed together (the last
// round was a draw that gave each side a win): a drawn match, whose winner Match_IsOver still
// names (the side opposite the arcade side, or side 1).
int Match_EndedInADraw(const MatchState *ms);
// The round reset the console or a script asked for: the round starts again as a round does,
// the players' life refilled whatever the side's settings.
void Match_ResetRoundOnRequest(MatchState *ms);
// The ticks a round's timer starts from: (Time + 1) x the frames of one count - 1, or -1 when
// the round has no time limit (an infinite Time, training, survival, the demo). The round timer
// itself is the match's (Match_RoundTimer, Match_SetRoundTimer).
int Match_FullRoundTimer(MatchState *ms);
// A loop begins over the match (every screen's loop): the system explods are cleared, the
// screen shake ends, the camera's vertical place follows the screen and the palette-effect
// timers apply to every record again.
void Match_BeginLoop(MatchState *ms);
// A loop over the match ends: the palette-effect list is emptied and the explods cleared.
void Match_EndLoop(MatchState *ms);
// The fight the match's screens and effects draw and run with: the match's record while it is
// in force, else the neutral record (engine/records/fight.h).
FightRec *Match_Fight(MatchState *ms);

// ---------------------------------------------------------------- drawing

// What the engine around the match asks of a frame's match picture.
struct MatchDrawRequest {
    int loaded;      // a match is loaded: the fight screen's bars follow its players
    int fightScreen; // the match screen's own frame (not a screen posing the players): the bars,
                     // the collision boxes and the combo texts belong to it
    int bars;        // the fight screen's bars are wanted (a controller's NoBarDisplay still hides them)
    int clsnShown;   // the collision boxes: shown, their mode (0 outlined, 1 half filled,
    int clsnMode;    // 2 filled) and the players' debug texts beside them
    int clsnInfo;
    int combos;                      // the combo texts are drawn
    int paused;                      // the game is paused: the combo texts hold
    AnimObjList *persistAnims;       // the engine's persistent animations (hit sparks), can be null
    float originX, originY;          // the stage position of the screen's reference point this frame
    SprList *layer1;                 // the sprites queued for the layer over the players, can be null
    void (*trace)(const char *step); // test runs follow the picture's steps (can be null)
};

// ---------------------------------------------------------------- the export table

// How the engine around the match drives it: begin (Match_LoadAssets), one frame (Match_Tick),
// the picture (Match_Draw) and finish (Match_Finish). The runtime begins, runs, draws and
// finishes the match only through such a table; a test hands it one of its own.
struct MatchExports {
    int version; // MATCH_EXPORTS_VERSION
    void (*begin)(MatchState *ms);
    int (*tick)(MatchState *ms, MatchLoop *loop, int paused, const int *keyEvents, int keyCount);
    void (*draw)(MatchState *ms, const MatchDrawRequest *r);
    void (*finish)(MatchState *ms);
};
// The match's own table.
const MatchExports *Match_Exports(void);
