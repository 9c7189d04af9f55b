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

#include "engine/match/matchconfig.h"
#include "engine/match/matchhost.h"
#include "engine/match/rosterface.h"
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

// The version of the export table: the engine refuses one of another version (a fatal error
// naming both versions). It covers the records its functions take (MatchLoop, MatchDrawRequest).
// The import table, its version, the match's configuration and the teammates' faces are in
// matchconfig.h.
enum { MATCH_EXPORTS_VERSION = 2 };

// The match and round variables (RoundState, engine/records/fight.h).

// The two sides' team lists (side index 0 and 1: the sides of the arcade rules' MatchTeams,
// with the arcade and survival side numbers beside them) and the match copy of each side's
// record in play, which the fight screen, the round machine and the triggers read.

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
// far behind; optionally made active and kept from commands. A missing player is skipped.
void Match_PoseSide(MatchState *ms, int side, int state, float distance, bool activate, bool noCommands);
// Both players of a side (1 or 2) made inactive.
void Match_DeactivateSide(MatchState *ms, int side);

// ---------------------------------------------------------------- what the engine around it reads and sets

// The match's player table, read only all the way down (the console, the Lua module and the
// debug overlay find the players in it and read them: a player of the table, the players it is
// linked to and its fight are read only too); the player of a slot made active or inactive
// (Player_SetActive).
const PlayerTable *Match_Players(const MatchState *ms);
void Match_SetPlayerActive(MatchState *ms, int index, int on);
// What the console and the scripts change of a player, each by its name: the player is named by
// its table index, and nothing is done when no active player holds it. Its life (within 0 ..
// life max, Player_SetLife), its power (Player_SetPower), whether the computer plays it, its
// control flag, its velocity (x in the direction it faces; an axis only when asked), one of its
// variables var(0)..var(59).
void Match_SetPlayerLife(MatchState *ms, int index, int life);
void Match_SetPlayerPower(MatchState *ms, int index, int power);
void Match_SetPlayerAI(MatchState *ms, int index, int on);
void Match_SetPlayerCtrl(MatchState *ms, int index, int ctrl);
void Match_SetPlayerVel(MatchState *ms, int index, int setX, double x, int setY, double y);
void Match_SetPlayerVar(MatchState *ms, int index, int var, int32_t value);
// A script's change of state, step by step: the player leaves a custom state (back to its own
// states), enters a state (Player_ChangeState), turns to face the enemy at `enemyIndex` (nothing
// when no active player holds it), plays an action of its own animations.
void Match_ClearPlayerCustomState(MatchState *ms, int index);
void Match_ChangePlayerState(MatchState *ms, int index, int state);
void Match_TurnPlayerToEnemy(MatchState *ms, int index, int enemyIndex);
void Match_ChangePlayerAnim(MatchState *ms, int index, int action);
// Where a player stands on the screen (Player_ScreenPos: its drawing parameters brought up to
// date first) and its distance to the screen's edge (Player_EdgeDist, in the player's local
// units: its screen limits brought up to date first), as the triggers read them; (0, 0) and 0
// when no active player holds the index.
ScaledVec Match_PlayerScreenPos(MatchState *ms, int index);
double Match_PlayerEdgeDist(MatchState *ms, int index, int body, int front);
// The console's life and power reset: every active root player back on its feet (a lying
// player, state 5150, gets up: 5120), at full life and full power.
void Match_RefillPlayers(MatchState *ms);
// The debug clipboards of the active players emptied.
void Match_ClearPlayerClipboards(MatchState *ms);
// A script's explod of a player (the player's explod method): made as a state controller's
// explod is made (Explod_NewForPlayer: the action, of the fight effects with `fightFx`), then
// each value the script gave (has...: given) set as the method's documentation says, the
// warnings in the player's name. Nothing when the player is not active or the explod cannot be
// made.
struct PlayerExplodSpec {
    int action;
    int fightFx;
    int ownPal; // 0: the player's palette effect (and remap, without fightFx)
    int hasRemap, remap[2];
    int hasId, id;
    int hasPos, hasVel, hasAccel;
    ScaledVec pos, vel, accel; // at scale 1
    int hasScale;
    ScaledVec scale; // in the player's local units
    int hasAngle, hasYAngle, hasXAngle;
    double angle, yAngle, xAngle;
    int hasRemoveTime, removeTime;
    int hasSuperMoveTime, superMoveTime;
    int hasPauseMoveTime, pauseMoveTime;
    int hasPriority, priority;
    int hasShadow, shadow;
    int hasRemoveOnGetHit, removeOnGetHit;
    int hasHitPauseMove, hitPauseMove;
};
void Match_PlayerExplod(MatchState *ms, int index, const PlayerExplodSpec *spec);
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
// The roster the match keeps, its reader and its select grid: rosterface.h.

// ---------------------------------------------------------------- what it asks of the match's parts

// The camera (camera.cpp). The stage position of the screen's reference point, from which the
// engine draws what it places on the screen: the camera's position moved by its horizontal draw
// offset and its vertical screen offset (in screens of `unitsPerScreen` stage units), the height
// at the camera's zoom. The camera's zoom (game width / visible width). A screen position as a
// stage position without the horizontal draw offset and the shake (the screen-edge triggers).
float Camera_OriginX(const MatchState *ms, double unitsPerScreen);
float Camera_OriginY(const MatchState *ms, double unitsPerScreen);
float Camera_Zoom(const MatchState *ms);
ScaledVec Camera_ScreenToWorldEdge(const MatchState *ms, double sx, double sy);

// The stage of the next match (stage.cpp): the select screen's, the arcade list's or the command
// line's choice ("random" or empty: one the stage choice draws), and the music that plays on it
// instead of the stage's own (empty: the stage's). Cut to STAGE_PATH_MAX - 1 characters.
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
