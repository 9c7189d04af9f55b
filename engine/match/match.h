// The match: the two sides' team lists and the match copies, the match variables, the match's
// start, the match random generator, the teardown (match.cpp); the round state machine with the
// round's end, the next round and a round's start (round.cpp); the match tick and the fight
// record that the players, triggers and controllers read while a match runs (matchtick.cpp).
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
#include "engine/records/teams.h"

struct MatchState;
struct MatchHost;
struct SprSet;
struct PlayerRec;
struct AnimObjList;
struct SlotArray;
struct SprList;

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
    // The game-wide values the match reads (matchhost.h); null: the neutral host, which the
    // match keeps instead.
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
// the neutral host): the configuration's defaults, the fight pointing at the match's own
// records with the neutral values, no match in force. Null when memory runs out.
MatchState *MatchState_Create(const MatchImports *imports);
// Frees the state and the player records still in its table.
void MatchState_Free(MatchState *state);

// The start of a series: both sides' persistent variables and the series counters (match
// number, continued flag, the series record of round wins) are cleared.
void Match_ClearSeries(MatchState *ms);
// Demo teams: one computer fighter a side, a random roster entry each with a reserved palette
// (session generator).
void Match_RandomTeams(MatchState *ms);
// The match loop's init: reads and activates the stage (failures are fatal) and begins the
// match ("Loading match assets..." ... "Match assets initialized OK").
void Match_LoadAssets(MatchState *ms);
// The match's start, job by job: the sides loaded (the generator seeded, what the non-arcade
// sides' members keep between matches cleared, each side's current record turned into
// players), each side's rules of the match, the players' power emptied, the round's start
// (Match_ResetRound, which places the camera at the stage's start), the match's counters from
// the start (the round's: Round_ClearMatchCounters) and the music made ready.
void Match_Start(MatchState *ms);
// Starts the match of the sides' records: current index 0, match copies, the fight record put in
// force, Match_Start. A side whose characters cannot be loaded is a fatal error (in Match_Start).
void Match_Begin(MatchState *ms);
void Match_PlaceRootPlayers(MatchState *ms);
// Life maximum of each member of the side's record in play (at least 1); force sets life too.
void Team_SetLife(MatchState *ms, TeamSide *side, int force);
// The life ratio of each side from its first record's strength (Team.1VS2Life within 100..300).
void Match_LifeRatios(MatchState *ms);
// The bare records of the helpers in the player table (slots 5 on, helperMax of them, at most
// slot 63); a record already there is deactivated and loses its character. Fatal when a record
// cannot be made.
void Match_AllocHelpers(MatchState *ms);
int Team_CreatePlayers(MatchState *ms, int sideIndex);
int Team_FreePlayers(MatchState *ms, int sideIndex);
int Team_LoadSide(MatchState *ms, int sideIndex);
unsigned Match_Seed(MatchState *ms, unsigned seed);
// The next value (below 2^31 - 1; the fight record's random source).
int Match_Rand(MatchState *ms);
// The victory quote of the recorded winner into the round's victoryQuote (empty when the
// winner's character has none).
void Match_PickVictoryQuote(MatchState *ms);
// The match loop's exit: the victory quote, the players freed (held instead when the
// configuration keeps them: their fight record stays in force and the assets-loaded flag stays set, so
// that the match tick runs them on the screens that pose them), the generator closed.
void Match_Finish(MatchState *ms);
// Frees the players a finished match held (Match_FreePlayers), ends their fight record's time in force and
// clears the assets-loaded flag; nothing when no players are held. The screens that pose them call it as they
// end, the game flow when no such screen follows, the next match as it loads.
void Match_ReleasePlayers(MatchState *ms);
// 1 while a finished match holds its players.
int Match_PlayersHeld(MatchState *ms);
void Match_FreePlayers(MatchState *ms);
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
// The faces of a turns side's teammates: the teammate-face sprite of the first member of each
// team record, read alone from the member's sprite archive (an unreadable file leaves that set
// empty). 1.
int Match_LoadTeammateFaces(MatchState *ms);
void Match_FreeAnimSlots(MatchState *ms);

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

// ---------------------------------------------------------------- round and tick

// The loop that runs the match tick: its mode (4 match) and its exit flag and value.
struct MatchLoop {
    LoopMode loopMode;
    int *exitFlag;
    int *exitValue;
    int frame; // the loop's tick count
};
// The end of a demo fight (round state 2 only): a fade-out 120 ticks before "fight.endtime",
// then the loop's exit; 1 when it ended the loop.
int Match_DemoTick(MatchState *ms, MatchLoop *loop);
// One step of the round; 1 when the round ended this tick. The round's end is its last state's:
// the round's result is counted, the match's end tested (Match_IsOver), the winner's life
// recovered (Team_RecoveryAmount), and the next round started (Match_NextRound), all in round.cpp.
int Round_Step(MatchState *ms, MatchLoop *loop);
// The life a side that won a round recovers, in thousandths of its members' maximum.
int Team_RecoveryAmount(MatchState *ms, int sideIndex);
// The end-of-match test: 0 not over, 1 side 1 wins, 2 side 2 wins.
int Match_IsOver(MatchState *ms);
// 1 when the match is over and both sides reached the round wins they needed together (the last
// round was a draw that gave each side a win): a drawn match, whose winner Match_IsOver still
// names (the side opposite the arcade side, or side 1).
int Match_EndedInADraw(const MatchState *ms);
// The next round: its number, a losing side's next team record, the life of the sides, the
// survival side's next opponents, then the round's start.
void Match_NextRound(MatchState *ms);
// A round's start, in this order: the sounds playing stop (the import's stopSounds), the round's
// values and its timer, then each part of the match resets its own: the camera (Camera_Reset),
// the players (Team_ResetRound), the engine's animations (the configuration's list emptied),
// what the controllers asked of the match (Match_ClearFightRequests), the stage
// (Stage_ResetRound), the palette effects (PalFXList_ResetRound), the fight screen
// (Fight_ResetRound).
void Match_ResetRound(MatchState *ms);
// The round reset the console or a script asked for: the round starts again as a round does,
// the players' life refilled whatever the side's settings.
void Match_ResetRoundOnRequest(MatchState *ms);
// The ticks a round's timer starts from: (Time + 1) x the frames of one count - 1, or -1 when
// the round has no time limit (an infinite Time, training, survival, the demo). The round timer
// itself is the match's (Match_RoundTimer, Match_SetRoundTimer).
int Match_FullRoundTimer(MatchState *ms);
// The frame hook's part before the tick: slow-motion phase and the pauses' count-down. Returns
// the pause index (-1 none).
int Match_FrameHook(MatchState *ms, int paused);
// One match tick with the frame's key events (codes as the input layer queues them, a release
// with bit 0x1000); 1 when the round machine ended the loop's frame.
int Match_TickBody(MatchState *ms, MatchLoop *loop, int paused, const int *keyEvents, int keyCount);
// One frame of the match: the palette effects start from identity and their timers count on
// (PalFXList_ResetAll, PalFXList_AdvanceTimers), the pauses count down (Match_FrameHook), the
// tick runs once the match's assets are loaded (Match_TickBody), then a darkening pause darkens
// the records, the timers apply (PalFXList_ApplyTimers) and EnvColor's screen colour counts
// down. 1 when the tick ended the loop's frame (the steps after it are then left out).
int Match_Tick(MatchState *ms, MatchLoop *loop, int paused, const int *keyEvents, int keyCount);
// A loop begins over the match (every screen's loop): the system explods are cleared, the
// screen shake ends, the camera's vertical place follows the screen and the palette-effect
// timers apply to every record again.
void Match_BeginLoop(MatchState *ms);
// A loop over the match ends: the palette-effect list is emptied and the explods cleared.
void Match_EndLoop(MatchState *ms);
// The match's fight record (MatchState::fight): what the players, their controllers and the
// triggers read of the match while it runs (engine/records/fight.h); the match hands it to each
// player it makes. Match_InstallFight sets it up from the match's records and puts it in force
// (at match start, and by tests); Match_UninstallFight ends that.
void Match_InstallFight(MatchState *ms);
void Match_UninstallFight(MatchState *ms);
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
// The match picture, in its order: the stage behind (or the cleared screen of NoBG, or nothing
// under EnvColor's screen colour), the bars' layer 0, the shadows and the persistent animations
// of layer 2, the players and their projectiles, the player explods of layer 0, the afterimages,
// the sprites of layer 1, the player explods of layer 1, the bars' layer 1, the stage in front,
// the system explods, the persistent animations of layer 1, the player explods of layer 2, then
// on the match screen the bars' layer 2, the collision boxes and the combo texts.
void Match_Draw(MatchState *ms, const MatchDrawRequest *r);

// ---------------------------------------------------------------- the export table

// How the engine around the match drives it: begin (Match_LoadAssets), one frame (Match_Tick),
// the picture (Match_Draw) and finish (Match_Finish). The runtime begins, runs, draws and
// finishes the match only through such a table; a test hands it one of its own.
struct MatchExports {
    void (*begin)(MatchState *ms);
    int (*tick)(MatchState *ms, MatchLoop *loop, int paused, const int *keyEvents, int keyCount);
    void (*draw)(MatchState *ms, const MatchDrawRequest *r);
    void (*finish)(MatchState *ms);
};
// The match's own table.
const MatchExports *Match_Exports(void);
