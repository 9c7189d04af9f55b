// Players: the player table, the player record's setters and round reset, player creation
// and release, persistent variables, the per-tick state machine with the engine's built-in
// behaviour of the common states, and the changes of state, animation and facing.
//
// A player (PlayerRec, engine/records/player.h) is one fighter: a root player made from a
// loaded character, or a bare record that the helper code fills. The match sets players up,
// puts them in the player table and runs, every tick, the command step (playerinput.h) and
// then Player_RunStateMachine for each active player. What the players read of the match
// and the engine around them comes through one PlayerWorld record (below) and through the
// state language's worlds (the game width, game tick, round state, round number and game
// type of TrigWorld; the pauses and the AssertSpecial flags of SCtrlWorld). Main thread only.
//
// Failures: creation returns null after a message in the error ring; missing states and
// actions are player warnings in the message ring; an endless chain of state changes within
// one tick is fatal.
#ifndef TK_ENGINE_CHARACTERS_PLAYER_H
#define TK_ENGINE_CHARACTERS_PLAYER_H

#include "engine/records/player.h"

struct StateController;
struct AnimInst;
struct ClsnList;
struct DrawParams;
struct Font;

// ---------------------------------------------------------------- the world around players

// A computer difficulty ramp: from match `start` on the level changes by `startOffset`,
// at match `end` and later by `endOffset`, linearly in between ("arcade.AIramp.start" ...).
struct AIRamp {
    int start, startOffset;
    int end, endOffset;
};

// What the players read and write of the match and the engine. The match (or a test) fills
// one record and installs it with PlayerWorld_Set; values are read at every use. Without an
// installed record a neutral one is used (PlayerWorld_Init).
struct PlayerWorld {
    int gameMode;            // 3 training
    int loopMode;            // 4 match, 6 win screen, 7 result screen, 8 continue screen
    int inputDirMode;        // [Input] inputdirmode: 1 mirrors input by the side of p2
    int lifeOption;          // [Options] Life, percent (100)
    int fullPower;           // the power gauges stay full
    int noKO;                // nobody's life goes below 1
    int quitRequested;       // the console or the window asked to quit
    int inputOn;             // global input switch (1)
    int commandsOn;          // command recognition (switched on when a match starts)
    int playerProjectileMax; // [Config] playerprojectilemax (50)
    int activePause;         // -1 none, 0 Pause, 1 SuperPause
    // The round (the round state itself is TrigWorld's).
    int roundStateTimer; // ticks in the current round state
    int roundOverTimer;  // ticks since the KO or time over (round state 3)
    int overHitTime;     // fight screen [Round] over.hittime
    int overWinTime;     // fight screen [Round] over.wintime
    int roundEndTick;    // the state timer at which round state 4 ends
    int introCounter;    // ticks of the round intro
    int roundTime;       // fight screen [Round] round.time
    // Written by the command step: a human pressed a button to skip the intro or the end of
    // the round, or the waiting screen of loop modes 6 and 7 (wait state 1 becomes 2).
    int introSkipRequest;
    int overSkipRequest;
    int waitState, waitTimer;
    // The computer's level: [Options] Difficulty, the command line's AI level (0 none), the
    // match number, whether a human side is set (arcade), whether the computer side plays as a
    // team, survival play with its match count, and the ramps arcade, team, survival.
    int difficulty;
    int launchAILevel;
    int matchNo;
    int humanSideSet;
    int computerTeam;
    int survival;
    int survivalMatch;
    AIRamp ramps[3];
    int rampSet[3]; // the ramp was configured
    int aiCheat;    // [Arcade] ai.cheat: a fighting computer player may switch on any command
    // Called by the state machine after each player's stage clamp (the camera follows). Can
    // be null.
    void (*cameraUpdate)(void);
    // 1 while the key of that code is held (the input layer's key-state table, codes as a
    // key set holds them). Can be null: nothing is held.
    int (*keyHeld)(int code);
    // Starts the screen fade of an intro skip over that many frames. Can be null.
    void (*startFade)(int frames);

    // What the drawing, the explods and the game sounds read (playerdraw.h, explod.h,
    // gamesnd.h). The camera's conversions between stage positions and screen pixels
    // (Camera_WorldToScreen, Camera_ScreenToWorld). Can be null: the same numbers.
    ScaledVec (*worldToScreen)(double x, double y);
    ScaledVec (*screenToWorld)(double x, double y);
    // The camera zoom times the zoom window factor: the scale of everything drawn in stage
    // space. Can be null: 1.
    double (*cameraScale)(void);
    // While a zoom request is active, the zoom window's offsets times its factor (taken off
    // stage-space screen positions); otherwise 0, 0. Can be null: 0, 0.
    void (*zoomShift)(double *x, double *y);
    // The stage's shadow and reflection (with the stage's shadow and reflection settings) of an
    // animation drawn with params, standing `height` above the floor (Stage_DrawShadowReflection).
    // Can be null: no shadows.
    void (*drawShadowReflection)(AnimInst *item, const DrawParams *params, float height, float offsetX,
                                 float offsetY, float scaleX, float scaleY);
    // The debug overlay's collision boxes of a player at screen (x, y) (Clsn_DrawBoxes): scaled
    // by (scaleX, scaleY), mirrored when scaleX is negative, filled by mode. Can be null: no
    // boxes.
    void (*drawBoxes)(const ClsnList *list, uint32_t colour, float x, float y, float scaleX, float scaleY,
                      int mode);
    Font *debugFont; // the debug overlay's texts (null: the engine's default font)
    int roundTimer;  // the round's timer: dust rises on its multiples of 3
    // Game sounds ([Sound] settings; the volumes and stereo flag are SCtrlWorld's): sound on,
    // the panning width in 320-wide units (PanningWidth), the player table's last slot index
    // (the stride of the players' channel keys).
    int soundOn;
    int panningWidth;
    int lastPlayerSlot;
    // Set by the helper code when it creates a helper during the tick's state-machine passes:
    // the match runs the second pass again, so that the new helper runs its first state in the
    // same tick.
    int rerunStates;
    // A helper was spawned into table slot `index` during the tick: the match lets it take
    // part in the current tick (its runs flag and the tick's re-run flag). Can be null.
    void (*helperSpawned)(int index);
};
void PlayerWorld_Init(PlayerWorld *w);
void PlayerWorld_Set(PlayerWorld *w);
PlayerWorld *PlayerWorld_Get(void);

// ---------------------------------------------------------------- player table

enum { PLAYER_TABLE_SLOTS = 128 };

// The player table: slots of player records (null = free), the first and last active index
// (no active slot: 0 and -1), the active count, the two team leaders and the largest player
// index of the match (it sizes the per-attacker tables). A slot's record is active when it
// exists and its enabled field is set.
struct PlayerTable {
    PlayerRec *slots[PLAYER_TABLE_SLOTS];
    int firstActive, lastActive;
    int activeCount;
    PlayerRec *leaders[2];
    int maxIndex;
};

// The engine's one player table (empty at start).
PlayerTable *Player_Table(void);
// Marks slot `index` active (on != 0) or inactive and keeps the first, last and count.
void Player_SetActive(int index, int on);
// 1 when the pointer is not null and the record is enabled.
int Player_IsEnabled(const PlayerRec *player);
// Table index of the active player with this id, or -1; its record, or null.
int Player_IndexById(int id);
PlayerRec *Player_FromId(int id);

// Player references (PlayerRef, engine/records/playerref.h): a player's table slot and id.
// 1 when the player exists and is active (the reference is filled), else 0 (left unchanged).
int PlayerRef_Init(PlayerRef *ref, PlayerRec *player, int value);
// The active player of that id, value 1.
int PlayerRef_InitById(PlayerRef *ref, int id);
// 1 when the reference is valid and its slot holds the active player of its id (and the given
// player, when one is given, is active and carries that id).
int PlayerRef_IsValid(const PlayerRef *ref, const PlayerRec *player);
// Position (plus the draw offset when the value is non-zero) and facing of the referenced
// player; each output may be null. 0 when the slot holds no player.
int PlayerRef_GetPos(const PlayerRef *ref, float *x, float *y, int *facing);

// ---------------------------------------------------------------- record operations

// Life within 0 .. life max (see the rules in player.cpp); every writer of life outside the
// hit damage goes through it.
void Player_SetLife(int value, PlayerRec *player);
// The shared power value within 0 .. its maximum, except in round states 3 and 4.
void Player_SetPower(PlayerRec *player, int value);
// Local units of the player (of its custom-state owner while it runs one) to game units and
// back.
double Player_LocalToGame(PlayerRec *player, double value);
double Player_GameToLocal(PlayerRec *player, double value);
ScaledVec ScaledVec_Make2DFromLocal(const CharData *chr, double x, double y);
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
void WarnPlayer(PlayerRec *player, const char *text);
void WarnPlayerf(PlayerRec *player, const char *format, ...) __attribute__((format(printf, 2, 3)));
void WarnPlayerLinef(const StateController *controller, PlayerRec *player, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// ---------------------------------------------------------------- creation and release

// A new player of the character, or a bare record for null (a helper's). Null after
// "Out of memory", "Can't create projectile array.\n", "Can't create state controller.\n"
// or "Can't create target array.\n" in the error ring; nothing is left allocated then.
PlayerRec *Player_Create(CharData *chr);
// Gives what the player learned back to its character's hints and frees it. Null ignored.
void Player_Free(PlayerRec *player);
// Warns in the message ring about each required sprite and animation action the player's
// character lacks (at most 8 of each listed, then " (more)"). 1 when nothing is missing.
int Char_CheckRequired(PlayerRec *player);
// Detaches a root player from everything that refers to it before it is removed: its
// explods, bound targets, helpers, other players' custom states, p2 links and binds. 1.
int Player_Unlink(PlayerRec *player);
// Persistent variables: the block of team side 1 or 2, team record 0..3, member 0..3.
PersistBlock *Player_PersistBlock(int side, int team, int member);
void Player_SavePersistVars(PlayerRec *player, PersistBlock *block);
// Copies the persisting ranges of a block into the player (match set-up).
void Player_LoadPersistVars(PlayerRec *player, const PersistBlock *block);
void Player_ResetPersistVars(int side);
// AI level 1..8 for a player created now.
int Player_AILevel(void);

// ---------------------------------------------------------------- state machine

// One tick of the player: special states, the current state (again while it changes),
// hit damage, turning, built-in behaviour, velocity, friction, landing, KO and timers.
void Player_RunStateMachine(PlayerRec *player);
// Enters a state (valid or not); 1 when the state exists in the table the player runs.
int Player_ChangeState(int state, PlayerRec *player);
void Player_ChangeAnim(PlayerRec *player, int action);
void Player_SetAnimAndElem(PlayerRec *player, int action, int element);
void Player_ChangeAnimSelf(PlayerRec *player, int action);
void Player_ChangeAnimElem(PlayerRec *player, int action, int element);
void Player_ChangeAnim2(PlayerRec *player, int action);
void Player_ChangeAnim2Elem(PlayerRec *player, int action, int element);
void Player_Turn(PlayerRec *player);
void Player_TurnToEnemy(PlayerRec *player, PlayerRec *enemy);
// Lets go of every target other than `except` (bound ones fall into state 5050).
void Player_ReleaseTargets(PlayerRec *player, PlayerRec *except);

#endif
