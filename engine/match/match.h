// The match as the engine around it sees it: the one header through which that engine reaches
// the match (with the import table it hands the match and the export table it drives the match
// by), and the one the engine includes (scripts/check-layers refuses the match's other headers
// there): it declares what the engine asks of the match's parts too (the camera, the next
// stage, the fight screen, the roster reader, the arcade rules, the display elements' drawing,
// the training menu), and it includes the host record the engine fills (matchhost.h). The
// match's own functions, which its top floor calls of itself and its export table runs, are in
// matchown.h; its state record is matchstate.h, which only the match's top floor includes (the
// parts are handed the records they work on). The match is made of the two sides' team lists
// and the match copies, the match variables, the match's start and the teardown (match.cpp);
// the round state machine up to a round's end (round.cpp) and the rounds around it, a round's
// start and the next round (matchround.cpp); the match tick and the fight record that the
// players, triggers and controllers read while a match runs (matchtick.cpp); the functions
// below that the engine asks of the parts, each handing a part its records (matchparts.cpp).
//
// The match sits below the runtime: what it asks of the engine around it (the session
// generator, the fade, the screen, the sounds, the keys, the end of a demo fight, and the host
// record of the game-wide values) comes through one import table (MatchImports) handed to the
// match when its state is made; the values of a match (options, launch overrides, mode) through
// the MatchConfig record that the runtime hands it before the match loads (Match_Configure; a
// test fills its own).
// The functions here that take a match state (MatchState) work on the one handed, which the
// match makes (MatchState_Create) and the runtime keeps in the record of the running match
// (RunningMatch); the roster's and the palette reservation's work on the run's roster. Who owns
// the state and how the runtime reaches it: matchstate.h. Main thread only.
#pragma once

#include <cstdint>

#include "engine/match/matchhost.h"
#include "engine/records/fight.h"
#include "engine/records/rosterrec.h"
#include "engine/records/teams.h"
#include "engine/support/util.h"

struct MatchState;
struct MatchHost;
struct SprSet;
struct PlayerRec;
struct AnimObjList;
struct SlotArray;
struct SprList;
struct ExplodList;
struct Font;
struct AnimSet;
struct DisplayElem;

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

// The match's player table, read only (the console, the Lua module and the debug overlay find
// the players in it); the player of a slot made active or inactive (Player_SetActive).
const PlayerTable *Match_Players(const MatchState *ms);
void Match_SetPlayerActive(MatchState *ms, int index, int on);
// The teams of the coming series and the roles of the sides: the select screen and the command
// line fill them, the screens around a match show them. The team of side index 0 or 1, read
// only; Match_SetTeam copies a whole team record over it. The side number (1, 2) of the arcade
// player and of the survival player (0 outside such play); the player (0 or 1) whose buttons the
// continue, result and win screens take for side index 0 or 1.
const TeamSide *Match_Team(const MatchState *ms, int side);
void Match_SetTeam(MatchState *ms, int side, const TeamSide *team);
int Match_ArcadeSide(const MatchState *ms);
int Match_SurvivalSide(const MatchState *ms);
void Match_SetSeriesSides(MatchState *ms, int arcadeSide, int survivalSide);
int Match_SideInput(const MatchState *ms, int side);
void Match_SetSideInput(MatchState *ms, int side, int player);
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

// ---------------------------------------------------------------- what it asks of the match's parts

// The camera (camera.cpp). The stage position of the screen's reference point, from which the
// engine draws what it places on the screen: the camera's position moved by its horizontal draw
// offset and its vertical screen offset (in screens of `unitsPerScreen` stage units), the height
// at the camera's zoom. The camera's zoom (game width / visible width). A screen position as a
// stage position without the horizontal draw offset and the shake (the screen-edge triggers).
float Camera_OriginX(const MatchState *ms, double unitsPerScreen);
float Camera_OriginY(const MatchState *ms, double unitsPerScreen);
float Camera_Zoom(const MatchState *ms);
ScaledVec Camera_ScreenToWorldEdge(MatchState *ms, double sx, double sy);

// The stage of the next match (stage.cpp): the select screen's, the arcade list's or the command
// line's choice ("random" or empty: one the stage choice draws), and the music that plays on it
// instead of the stage's own (empty: the stage's). Cut to STAGE_PATH_MAX - 1 characters.
enum { STAGE_PATH_MAX = 512 };
void Stage_SetNextPath(MatchState *ms, const char *path);
const char *Stage_NextPath(const MatchState *ms);
void Stage_SetNextMusic(MatchState *ms, const char *music);

// The fight screen (fightscreen.cpp), whose definition the motif names. Fight_ReadDef reads the
// definition at path: 1, or 0 with the message in the error ring; a definition already loaded
// is freed first, and a failed read leaves nothing loaded. Fight_Free frees everything it made
// (safe when nothing is loaded). The definition's font of slot 0..9 (null when none is loaded
// there); the rounds a side must win to win the match ([Round] match.wins, which -rounds
// overrides). The system explods (the display elements' list): one step of each, each drawn
// (every layer), all of them cleared.
int Fight_ReadDef(MatchState *ms, const char *path);
void Fight_Free(MatchState *ms);
const Font *Fight_Font(const MatchState *ms, int index);
void Fight_SetMatchWins(MatchState *ms, int rounds);
void Fight_UpdateSystemExplods(MatchState *ms);
void Fight_DrawSystemExplods(MatchState *ms);
void Fight_ClearSystemExplods(MatchState *ms);

// The arcade rules (arcade.cpp). Select_StartArcadeOrder builds the roster's arcade list for the
// side opposite the arcade side: its team size is that side's selected count, its counts
// team.maxmatches when its first record is not a single or it has more than one record, else
// arcade.maxmatches. Select_FillArcadeOpponents fills every member of the opponent side's
// records from the arcade list's position (not advanced) while the list goes on: roster index, a
// reserved palette (random with ai.randomcolor, else the character's first default),
// computer-controlled; the last roster index placed, or -1. Select_NextTeamSize: the number of
// arcade list entries the next opponent team takes from the position.
void Select_StartArcadeOrder(MatchState *ms);
int Select_FillArcadeOpponents(MatchState *ms);
int Select_NextTeamSize(MatchState *ms);
// The first survival opponents of the match's team on side index `side`: both of its records
// filled with random characters with reserved palettes (Select_FillRandomTeam, arcade.h).
void Select_FillSurvivalTeam(MatchState *ms, int side);
// Reserves a palette (0-based) of a roster entry: the one asked for when it is free, else the
// one six lower, else the next free one of the first six counting on from the request, then of
// the last six; palette 0 when none is free. Returns the palette granted.
int Select_ReservePalette(int palette, int rosterIndex);
// Every palette of every roster entry becomes available again ("Unreserved all palettes\n").
void Select_UnreserveAll(void);
// In arcade play, queues the characters of the next opponent team (of the one after it when
// `next` is set) for the character cache's pre-caching thread, at most as many as the computer
// side's first team record has members: 1, or 0 when the queue overflowed. Outside arcade play
// nothing is queued (1). Its callers use it only while no pre-cache job runs.
int Precache_QueueTeam(MatchState *ms, int next);

// The roster reader (roster.cpp). Game-flow state 2: "Initializing character info..." and
// Roster_Init (its failure ends the program); with a match set up from the command line nothing
// more. Otherwise the select definition is loaded ("Cannot load char select data in %s\n") and
// read ("Error finding characters/stages in %s\n"), both fatal. Returns 1.
int Select_InitCharInfo(const MatchHost *host);
// The select grid of rows x columns empty cells (the select settings reader calls it; an
// earlier grid is freed). 0 with the reason in the error ring when rows or columns is below 1,
// when the grid would exceed ROSTER_MAX_CELLS, or when memory runs out. Roster_FreeGrid frees
// the grid, its cells' sprites with it.
enum { ROSTER_MAX_CELLS = 10000 };
int Roster_MakeGrid(int rows, int columns);
void Roster_FreeGrid(void);
// Engine shutdown: the roster entries, the arcade list and the stage list freed
// (CharInfo_Free); the small sprites of the grid's cells freed, the grid kept
// (SelectScreen_Free).
void CharInfo_Free(void);
void SelectScreen_Free(void);

// The training menu (training.cpp). The start of a training match loop: current item and value
// 0, the menu shown. One frame with the frame's last input event (a code of the input layer's
// queue, 0x1000 marks a release): only while the match is paused. The human's Z toggles the
// menu; with the menu shown, Left and Right change the current item's value, Up and Down move
// between the items, the other buttons, Start and Escape ask to end the pause; the values are
// then written into the dummy; 1 when the pause is to end. 1 while the menu is shown. The menu
// box with its items in screen pixels, texts in `font` (nothing without one).
void Training_Begin(MatchState *ms);
int Training_MenuStep(MatchState *ms, int keyCode);
int Training_MenuShown(MatchState *ms);
void Training_DrawMenu(MatchState *ms, const Font *font);

// The display elements the screens draw (elemdraw.cpp; the record and its reader:
// engine/scene/displayelem.h), each as Elem_DrawAt draws it (elemdraw.h) on layer 0 into the
// system explod list: Elem_DrawMotif with the motif's assets, scaled by the motif factor;
// Elem_DrawSprites with no animations and the sprites and fonts given, scaled by the motif
// factor x the extra scale. The explod's slot while it stays, or -1 (an empty element, missing
// assets, a full list, or its display time ran out and it was released).
int Elem_DrawMotif(MatchState *ms, const DisplayElem *element, float x, float y);
int Elem_DrawSprites(MatchState *ms, SprSet *sprites, const DisplayElem *element, Font *const *fonts, float x,
                     float y, float extraScale);

// The palette effects (palfxlist.cpp): the screens after a match darken the players of the
// player table's first 32 slots to half their colours.
void Match_DarkenPlayers(MatchState *ms);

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
// The fight the match's screens and effects draw and run with, read only: the match's record
// while it is in force, else the neutral record (engine/records/fight.h).
const FightRec *Match_Fight(const MatchState *ms);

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
