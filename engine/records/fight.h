// The fight: the one record through which a running match shares its state with the floors
// below it (the players, their state machines and controllers, the triggers). The match owns
// the record (a member of its state) and hands it to each player it makes (PlayerRec::fight);
// the players, their controllers and the triggers read it through the player they run for,
// the functions that run for no player take it as a parameter, and every reader reads the
// values where they live, at the time it reads them. The
// round, the camera and the team records in play belong to the match and are reached by
// pointer; the rest is the fight's own: the rules the match set the fight up with, what the
// controllers ask of the match (pauses, the screen shake, the zoom, the screen colour, the
// palette effects of the stage and the screen, victory quotes, the AssertSpecial flags), the
// fight effects and pools, the hooks of the match and the fight screen, and the engine's services
// that the match passes on from its import table.
//
// A player made without a fight takes part in the neutral record (FightRec_Neutral,
// FightRec_Init): no round running, no camera, the default rules (MatchRules_InitNeutral), no hooks.
// Main thread only.
#ifndef TK_RECORDS_FIGHT_H
#define TK_RECORDS_FIGHT_H

#include <cstdint>

#include "engine/records/deepptr.h"
#include "engine/records/hitdef.h" // EnvShake, PalFXTimer
#include "engine/records/modes.h"
#include "engine/records/teams.h"
#include "engine/support/util.h" // ScaledVec

struct PlayerRec;
struct TargetEntry;
struct AnimObjList;
struct AnimSet;
struct AnimInst;
struct SprSet;
struct SoundSet;
struct SlotArray;
struct ExplodList;
struct ClsnList;
struct DrawParams;
struct Font;
struct HitScratch;

// ---------------------------------------------------------------- the match's records

// The states of a round (the trigger roundstate's numbers) and how a round ended.
enum class RoundPhase : int32_t { PreIntro = 0, Intro = 1, Fight = 2, PreOver = 3, Over = 4 };
enum class WinType : int32_t { None = 0, KO = 1, DoubleKO = 2, TimeOver = 3 };

// The match's random generator: its seed, state, modulus and multiplier, and whether it is open
// (seeded for the match in force).
struct MatchRng {
    uint64_t seed, state;
    int modulus, multiplier;
    int open;
};

// The match and round variables (the match state's round: the one home of the round values).
struct RoundState {
    int roundNo; // from 1
    int wins[3]; // indexed by winner: wins[1] side 1, wins[2] side 2
    int resultCounted;
    int drawCount;
    int slowTimer;
    int slowRate, slowPhase;
    int introCounter;
    int overMark;
    int roundEndTick;
    RoundPhase state;
    int winner; // 0 none (a draw or no result yet), 1, 2
    WinType winType;
    int stateTimer;
    int tickCount;
    int roundTimer; // ticks left; -1 no time limit
    int fightTicks;
    int introSkip, overSkip;
    int winIcons[2][10]; // win icon type of each win of a side, -1 none
    int perfect[2][10];  // 8 perfect, -1 none
    int matchCount;
    int matchWinner;
    int winnerRecord;
    int matchOver;
    // The match random generator.
    MatchRng rng;
    int assetsLoaded;
    // The next player id: every player made for the fight, root or helper, takes the next one
    // (set back to 0 as the match's assets load, so that a match's ids are the same in every
    // match of a session).
    int nextPlayerId;
    // What the tick and the round machine share.
    int hitPhase;   // the hit phase runs this tick
    int noKO;       // life cannot drop to 0
    int pauseIndex; // -1 none, 0 Pause, 1 SuperPause
    int demoTimer;
    int pauseHoldsBG;  // the active pause holds the stage background
    int seriesWins[3]; // the round wins of the series record (indexed by side number)
    // The series counters (cleared as a series starts, Match_ClearSeries): the number of the
    // match in the series (1 for the first; the stage choice counts it) and the continued flag
    // that the continue screen writes and the select screen and the match read.
    int seriesMatch;
    int continued;
    char victoryQuote[1024];
};

// The camera's values (the match state's camera).
struct CameraVars {
    float x, y;                    // camera position
    float left, right;             // visible edges
    float targetLeft, targetRight; // the edges the camera eases toward
    float targetY;
    float drawOffsetX;   // horizontal draw offset (stage units)
    float screenOffsetY; // vertical screen offset (stage units): shake offset + top cut
    int shakeOffset;     // set by the screen shake
    int cutTop, cutBottom;
    float zoom; // game width / visible width
    // Zoom window: shown from the camera's update of a tick with a zoom request (the fight's
    // ZoomRequest, which a state controller sets) until the next tick clears the request.
    int zoomActive;
    float zoomFactor; // visible width / window width (1 without a window)
    float zoomLeft, zoomRight;
    float zoomOffsetX, zoomOffsetY;
};

// ---------------------------------------------------------------- the players' table

enum { PLAYER_TABLE_SLOTS = 128 };

// The player table (the match's, MatchState::players; the fight points at it): slots of player records
// (null = free), the first and last active index (no active slot: 0 and -1), the active count,
// the two team leaders and the largest player index of the match (it sizes the per-attacker
// tables). A slot's record is active when it exists and its enabled field is set.
struct PlayerTable {
    DeepPtr<PlayerRec> slots[PLAYER_TABLE_SLOTS];
    int firstActive, lastActive;
    int activeCount;
    DeepPtr<PlayerRec> leaders[2];
    int maxIndex;
};

// ---------------------------------------------------------------- what the controllers ask

// A pause record of the match (Pause, SuperPause).
struct PauseRec {
    uint32_t darkenMask[5];
    int darken;
    int time;
    int pauseBG;
    int endCmdBufTime;
};

struct ScreenColour {
    uint32_t colour; // mapped for the current render target
    int time;        // stored t + 1; -1 until changed
    int under;
};

// The AssertSpecial flags of the whole match (FightRec::specialFlags), for the tick that set
// them: the tick clears them before the state machines run, the drawing of the frame reads them.
enum MatchAssertFlag {
    ASSERT_INTRO,
    ASSERT_ROUNDNOTOVER,
    ASSERT_NOKO,
    ASSERT_NOKOSND,
    ASSERT_NOKOSLOW,
    ASSERT_NOMUSIC,
    ASSERT_GLOBALNOSHADOW,
    ASSERT_TIMERFREEZE,
    ASSERT_NOBARDISPLAY,
    ASSERT_NOBG,
    ASSERT_NOFG,
    MATCH_ASSERT_FLAGS
};

struct ZoomRequest {
    float active, scale, x, y, lag;
};

// A computer difficulty ramp: from match `start` on the level changes by `startOffset`,
// at match `end` and later by `endOffset`, linearly in between ("arcade.AIramp.start" ...).
struct AIRamp {
    int start, startOffset;
    int end, endOffset;
};

// ---------------------------------------------------------------- the rules

// The rules a match is played by, as the options, the command line and the mode set them. The
// match configuration holds them (MatchConfig::rules) and the fight record points at them, so
// that the players read each value where the runtime wrote it.
struct MatchRules {
    MatchMode mode;
    int gameType;      // [Rules] gametype: 0 versus (first letter v), 1 match rules (m)
    int lifeOption;    // [Options] Life, percent (100)
    int timeOption;    // [Options] Time, seconds of a round (-1 infinite)
    int team1VS2Life;  // [Options] Team.1VS2Life, percent (kept within 100..300)
    int teamLoseOnKO;  // [Options] Team.LoseOnKO
    int helperMax;     // [Config] helpermax (4..56)
    int projectileMax; // [Config] playerprojectilemax
    int inputDirMode;  // [Input] inputdirmode: 1 mirrors input by the side of p2
    // The computer players: [Options] Difficulty (or the command line's AI level, which
    // replaces it), [Arcade] ai.cheat (a fighting computer player may switch on any command) and
    // the ramps arcade, team and survival (a ramp of zeros is not set).
    int difficulty, aiCheat;
    AIRamp aiRamps[3];
    // Sound: sound on, stereo effects, the panning width in 320-wide units (PanningWidth) and
    // the volumes (0..100).
    int soundOn, stereoEffects, panningWidth;
    double masterVolume, sfxVolume;
    // [Rules]: the power gained per point of damage dealt and taken (default.attack and
    // default.gethit.lifetopowermul) and the defence divisor of a super's targets
    // (super.targetdefencemul).
    float attackLifeToPowerMul, getHitLifeToPowerMul, superTargetDefenceMul;
};

// The command line's overrides of match slots 1..4: computer control, life and power (-1: not
// given). The launch options hold them; the match configuration takes the record as it is.
struct LaunchOverrides {
    int ai[4], life[4], power[4];
};

// The rules of a fight without a match (the neutral record's): life 100 %, rounds of 99
// seconds, a team of two at 100 %, 56 helpers and 50 projectiles, difficulty 4, sound on at
// full volume, a panning width of 160.
void MatchRules_InitNeutral(MatchRules *rules);

// ---------------------------------------------------------------- the fight

struct FightRec {
    // ---- the match's records, by pointer (never null: the neutral record has its own round
    // and team records; the camera is null without a match: a view of the game width centred
    // on x 0, scale 1)
    DeepPtr<RoundState> round;
    const CameraVars *camera;
    const TeamRec *teams;           // the match copy of each side's team record in play: teams[0], teams[1]
    DeepPtr<PlayerTable> players;   // the player table the triggers look through (null: none)
    DeepPtr<HitScratch> hitScratch; // the hit phase's scratch (null: no hit phase)
    const MatchRules *rules; // never null: FightRec_Init points a record without rules at the neutral ones
    DeepPtr<void> host; // the owner's record, which its hooks are handed back through (kept by FightRec_Init)

    // ---- the fight's ticks
    int tick;        // match ticks since the fight was set up (warnings, gametime, command buffers)
    int hitSerial;   // the next serial of an armed hit
    int rerunStates; // set when a helper was made during the state-machine passes of the tick
    int palFxSerial; // the next serial of a player's palette effect (from 1)

    // ---- the screen and the stage (set as the fight is set up)
    double coordScale;  // the game width in game units (the triggers' coordinate scale)
    double screenWidth; // game units
    double screenHeight;
    int ticksPerSecond;
    const char *stageName;
    const char *stageDisplayName;
    const char *stageAuthor;
    double stageOriginX;         // the stage's horizontal origin
    double zStart[6];            // z start of slots 1..5
    double stageLocalW;          // the stage's localcoord width; 0: none (stage units = game units)
    int leftBound, rightBound;   // the stage's player bounds ("leftbound", "rightbound"), stage units
    int screenLeft, screenRight; // the margins kept from the screen edges ("screenleft", ...), stage units
    double cameraCentreX;        // midpoint of the camera bounds, game units
    double stageBoundLeft;       // the stage's camera bounds, game units
    double stageBoundRight;
    double screenWidthStage; // screen width in stage units (the widest view)
    double coordScaleFactor; // the stage's coordinate scale factor
    int autoTurn;            // players with control turn toward their enemy on a state change

    // ---- the rules and the loop around the fight
    int gameTypeM;           // 1 when the configured game type's first letter is m
    int homeSide;            // the match's home-side setting
    int matchNo;             // the match number of the series (1 for the first)
    int playersPosed;        // a screen after the match poses the players (MatchLoop::playersPosed)
    int fullPower;           // the power gauges stay full (the console's switch; kept from match to match)
    int quitRequested;       // the console or the window asked to quit
    int inputOn;             // global input switch (1)
    int commandsOn;          // command recognition (switched on when a match starts)
    int playerProjectileMax; // [Config] playerprojectilemax (50)
    // Written by the command step: the waiting screen of the win and result screens (wait
    // state 1 becomes 2 on a human's button).
    int waitState, waitTimer;
    // The fight screen's [Round] settings the players read: over.hittime, over.wintime and
    // round.time.
    int overHitTime;
    int overWinTime;
    int roundTime;
    // The computer's level beside the rules' difficulty and ramps: whether a human side is set
    // (arcade), whether the computer side plays as a team, survival play with its match count.
    int humanSideSet;
    int computerTeam;
    int survival;
    int survivalMatch;

    // ---- what the controllers ask of the match
    PauseRec pause[2]; // Pause, SuperPause
    EnvShake shake;
    ZoomRequest zoom;
    ScreenColour screenColour;
    PalFXTimer bgPalFX, allPalFX;
    int victoryQuote[5];                      // by root-player slot 1..4
    uint8_t specialFlags[MATCH_ASSERT_FLAGS]; // by MatchAssertFlag

    // ---- fight effects, pools and the debug font
    AnimObjList *fightFxList;
    AnimSet *fightFxAnims;
    SprSet *fightFxSprites;
    SoundSet *fightFxSounds;
    float fightFxScale;
    SlotArray *afterImagePool;
    DeepPtr<ExplodList> explods; // the players' explod list
    Font *debugFont;             // the debug overlay's texts (null: the engine's default font)

    // ---- the fight screen's hooks (each can be null: nothing is shown). A hit of `hits` hits
    // adds to the combo counter of team side `side`; a round's win icon for the winner's side
    // by the loser's side and the attribute of the last hit; or the icon of a side set to a
    // type with a flag. Each hook that answers for the owner is handed the record it was called
    // through (the owner finds its own state through `host`).
    void (*comboAdd)(FightRec *f, int side, int hits);
    void (*addWinIcon)(FightRec *f, int side, int loserSide, int attr);
    void (*setWinIconType)(FightRec *f, int side, int type, int flag);

    // ---- the match's hooks (each can be null: the answer given beside it). A hook that changes
    // the match is handed a record that may be changed: none is called through a read-only one.
    int (*rand)(FightRec *f);                           // Match_Rand; null: 0
    int (*matchIsOver)(const FightRec *f);              // null: 0
    int (*teamAtFullLife)(const FightRec *f, int side); // null: 0
    // A human player's button press: the round machine skips what a button skips (the intro, the
    // round's end; Round_SkipByButton); null: nothing.
    void (*skipByButton)(FightRec *f);
    double (*topEdge)(const FightRec *f);    // null: 0
    double (*bottomEdge)(const FightRec *f); // null: 0
    // The camera follows the players as they stand now (Camera_Update of the fight's match); a
    // bind that moves a player moves the view with it; null: nothing.
    void (*cameraUpdate)(FightRec *f);
    // The camera's conversions between stage positions and screen pixels
    // (Camera_WorldToScreen, Camera_ScreenToWorld); null: the same numbers.
    ScaledVec (*worldToScreen)(const FightRec *f, double x, double y);
    ScaledVec (*screenToWorld)(const FightRec *f, double x, double y);
    // The stage's shadow and reflection (with the stage's shadow and reflection settings) of an
    // animation drawn with params, standing `height` above the floor; the shadow only when
    // `shadow` is set and no GlobalNoShadow is asserted (the reflection either way); null: none.
    void (*drawShadowReflection)(const FightRec *f, AnimInst *item, const DrawParams *params, float height,
                                 float offsetX, float offsetY, float scaleX, float scaleY, int shadow);
    // The debug overlay's collision boxes of a player at screen (x, y): scaled by (scaleX,
    // scaleY), mirrored when scaleX is negative, filled by mode; null: no boxes.
    void (*drawBoxes)(const ClsnList *list, uint32_t colour, float x, float y, float scaleX, float scaleY,
                      int mode);
    // A helper was spawned into table slot `index` during the tick: the match lets it take
    // part in the current tick (its runs flag and the tick's re-run flag); null.
    void (*helperSpawned)(FightRec *f, int index);
    // Live explods of a player with that id (-1: all of its own); null: 0.
    int (*explodCount)(const PlayerRec *p, int id);

    // ---- the engine's services around the match, passed on from the match's import table
    // (MatchImports; the match fills these hooks from it in one place as it sets the fight up,
    // and from nothing else; null: the answer given beside it)
    // The stage position of the screen's reference point (GameMakeAnim) in the fight's match;
    // null: 0, 0.
    void (*cameraOrigin)(const FightRec *f, double *x, double *y);
    // 1 while the key of that code is held (the input layer's key-state table, codes as a key
    // set holds them); null: nothing is held.
    int (*keyHeld)(int code);

    // ---- what the triggers ask of the players (the characters module fills them,
    // Players_FillTriggerQueries; null: no animation, element queries give bottom, counts 0)
    int (*animNo)(PlayerRec *p);                                // current action
    int (*animTime)(PlayerRec *p);                              // elapsed - total length
    int (*animElemTime)(PlayerRec *p, int elem0, int32_t *out); // 0 when no element
    int (*animElemNo)(PlayerRec *p, int t, int32_t *out);       // 0 when before start
    int (*animExist)(PlayerRec *p, int action, int self);
    int (*projCount)(const PlayerRec *p, int id); // id -1: all
    int (*screenPos)(PlayerRec *p, double *x, double *y);
    double (*edgeDist)(int fromBody, PlayerRec *p, int front); // game units (Player_EdgeDist)
    double (*bodyDistX)(PlayerRec *p, PlayerRec *other);       // game units
    int (*enemyInGuardDist)(const PlayerRec *p);
    // The nearest (0) or farther (1) enemy root player (Player_GetEnemyNear); null: none.
    PlayerRec *(*enemyNear)(PlayerRec *p, int n);
    // A player's targets hit with a hit id, -1 any (Player_FindTarget, Player_NumTarget);
    // null: none, 0.
    TargetEntry *(*findTarget)(TargetEntry *list, int hitId);
    int (*numTarget)(const TargetEntry *list, int hitId);
    // The n-th (from 0) team mate or enemy root player and how many there are
    // (Player_GetPartner, Player_NumPartner, Player_GetEnemy, Player_NumEnemy); the active
    // player with an id (Player_FromId); the first helper of a player's root with a helper id,
    // 0 any, and how many there are (Helper_FindById, Helper_Count). Null: none, 0.
    PlayerRec *(*partner)(PlayerRec *p, int n);
    int (*numPartner)(const PlayerRec *p);
    PlayerRec *(*enemy)(PlayerRec *p, int n);
    int (*numEnemy)(const PlayerRec *p);
    PlayerRec *(*fromId)(PlayerTable *table, int id);
    PlayerRec *(*findHelper)(PlayerRec *p, int helperId);
    int (*helperCount)(const PlayerRec *p, int helperId);
};

// The neutral record (what a player made without a fight takes part in, what the menus' sounds
// play by), read only; the same record to be changed, for the players that take part in it and
// the match while no fight of its own is in force (the engine around the match never names it:
// scripts/check-layers).
const FightRec *FightRec_Neutral(void);
FightRec *FightRec_NeutralForPlayers(void);
// The neutral values of everything but the match's records (which it leaves as they are; rules
// that are not set become the neutral ones): no requests, no hooks.
void FightRec_Init(FightRec *fight);

// The round's derived values: the round has a result (a KO, a double KO or time over), the
// camera's zoom (1 without one).
inline int FightRec_RoundEnded(const FightRec *f) {
    return f->round->state >= RoundPhase::PreOver && f->round->winType != WinType::None;
}
inline double FightRec_CameraZoom(const FightRec *f) {
    return f->camera && f->camera->zoom > 0 ? f->camera->zoom : 1.0;
}
// The players of the table the triggers look through (the table's slots up to its last active
// one), and the root player of match slot 1..4 (null when none).
inline int FightRec_PlayerCount(const FightRec *f) {
    return f->players && f->players->lastActive >= 0 ? f->players->lastActive + 1 : 0;
}
inline PlayerRec *FightRec_SlotPlayer(FightRec *f, int slot) {
    return f->players && slot >= 1 && slot <= 4 ? f->players->slots[slot].get() : nullptr;
}
inline const PlayerRec *FightRec_SlotPlayer(const FightRec *f, int slot) {
    return f->players && slot >= 1 && slot <= 4 ? f->players->slots[slot].get() : nullptr;
}

// What the code above the match (the script methods of a player, the engine's script module)
// asks of a fight, so that it reads no member of the record itself: the round's number, its
// state (RoundPhase as a number), the winning side of the round (0 none) and how it was won
// (WinType as a number), the match's number, the side the end-of-match test names (0 while the
// match is not over), whether side 1 or 2 has every member at full life, the team mode (TeamMode
// as a number) of side 1 or 2 (0 for any other side), the home-side setting, whether the match
// is a training match, the players' explod list (can be null), the turning switch, the game
// width in game units (320 when unset) and whether a special flag (MatchAssertFlag) is set.
inline int FightRec_RoundNo(const FightRec *f) {
    return f->round->roundNo;
}
inline int FightRec_RoundState(const FightRec *f) {
    return (int)f->round->state;
}
inline int FightRec_RoundWinner(const FightRec *f) {
    return f->round->winner;
}
inline int FightRec_RoundWinType(const FightRec *f) {
    return (int)f->round->winType;
}
inline int FightRec_MatchNo(const FightRec *f) {
    return f->matchNo;
}
inline int FightRec_MatchOver(const FightRec *f) {
    return f->matchIsOver ? f->matchIsOver(f) : 0;
}
inline int FightRec_TeamAtFullLife(const FightRec *f, int side) {
    return f->teamAtFullLife ? f->teamAtFullLife(f, side) : 0;
}
inline int FightRec_TeamMode(const FightRec *f, int side) {
    return side == 1 || side == 2 ? f->teams[side - 1].mode : 0;
}
inline int FightRec_HomeSide(const FightRec *f) {
    return f->homeSide;
}
inline int FightRec_Training(const FightRec *f) {
    return f->rules->mode == MatchMode::Training;
}
inline ExplodList *FightRec_Explods(FightRec *f) {
    return f->explods;
}
inline const ExplodList *FightRec_Explods(const FightRec *f) {
    return f->explods;
}
inline int FightRec_AutoTurn(const FightRec *f) {
    return f->autoTurn;
}
inline double FightRec_GameWidth(const FightRec *f) {
    return f->coordScale > 0 ? f->coordScale : 320.0;
}
inline int FightRec_SpecialFlag(const FightRec *f, int flag) {
    return flag >= 0 && flag < MATCH_ASSERT_FLAGS && f->specialFlags[flag] != 0;
}

// The fight screen's hooks of a fight (nothing when a hook is null).
void FightRec_ComboAdd(FightRec *fight, int side, int hits);
void FightRec_AddWinIcon(FightRec *fight, int side, int loserSide, int attr);
void FightRec_SetWinIconType(FightRec *fight, int side, int type, int flag);
// The match's camera update (nothing when its hook is null).
void FightRec_CameraUpdate(FightRec *fight);

#endif
