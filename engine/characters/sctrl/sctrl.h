// State controllers: the type table, the reader of a [State n, label] group with the parameter
// readers of every type, the executor that applies a controller to a player once its triggers
// hold, and the state runner that runs a player's states each tick. Everything one controller
// type is lives in this folder: its row (name, code, reader, runner, release, minimum version)
// in the type table sctrl_types.inc, and those functions in one of the sctrl_*.cpp, with its
// parameter record (here only when several files share it).
//
// Controllers are read while a character's state files load (main thread or pre-caching
// thread) and run on the main thread. Reader failures put their reason in the error ring
// and reject the group (the load fails); nothing here ends the program while reading. At
// run time bad values are player warnings naming the controller's line, followed by the
// substitute value the controller's family gives.
//
// The controllers sit above the players: they call the players and what the players own
// (helpers, projectiles, explods, afterimages, game sounds, the AI) directly, and what they
// tell the match (pauses, the screen shake and zoom, the fight screen's combo counter and win
// icons) goes into the fight record of the player (p->fight, engine/records/fight.h).
#ifndef TK_CHARACTERS_SCTRL_SCTRL_H
#define TK_CHARACTERS_SCTRL_SCTRL_H

#include <cstdint>

#include "engine/records/hitdef.h"
#include "engine/records/fight.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/params.h"
#include "engine/statelang/statedef.h"

struct PlayerRec;
struct CharData;
struct SlotArray;
struct TxtParse;
struct AnimObjList;
struct AnimSet;
struct SprSet;
struct SoundSet;
struct ExplodList;
struct AfterImage;
struct AnimInst;

// Controller type codes, one per row of the type table (sctrl_types.inc).
enum {
#define SCTRL_TYPE(id, name, code, read, run, release, minVersion, params) id = code,
#include "engine/characters/sctrl/sctrl_types.inc"
#undef SCTRL_TYPE
};

// Execution result bits.
enum { SCTRL_STOP = 1, SCTRL_DESTROYED = 2, SCTRL_STATE_CHANGED = 4 };

// Longest type name the reader takes.
enum { SCTRL_MAX_TYPE_NAME = 255 };

// Unset int parameter (the lowest int); unset floats are PARAM_NOVALUE_FLOAT (params.h).
#define SCTRL_UNSET_INT PARAM_NOVALUE_INT

// ---------------------------------------------------------------- per-type records

// Palette effect parameters (PalFX, BGPalFX, AllPalFX, a HitDef's palfx.*).
struct PalFXParams {
    int kind; // 0 PalFX, 1 BGPalFX, 2 AllPalFX
    Expr time, color;
    Expr add[3], mul[3];
    Expr sinadd[4]; // red, green, blue amplitude, period
    Expr invertall;
};

// Screen-shake parameters (EnvShake, a HitDef's envshake.* and fall.envshake.*).
struct EnvShakeParams {
    Expr time, dir, ampl, freq, phase;
    int noPhase; // no phase key was given
};

struct AfterImageParams {
    Expr time, length, timegap, framegap;
    Expr palcolor, palinvertall;
    Expr palbright[3], palcontrast[3], palpostbright[3], paladd[3];
    Expr palmul[3];
    int trans;     // blend kind of Render_ParseTrans; 0 none, -2 an unrecognised name
    Expr alpha[2]; // factors; read only with trans
};

struct HitDefParams {
    int attr;
    int reversalAttr; // ReversalDef only
    int affectTeam;   // B 3, E 2, F 1
    Expr id, chainId, noChainId[2];
    Expr sparkNo, guardSparkNo;
    int sparkOwn, guardSparkOwn;
    Expr sparkXY[2];
    Expr pauseTime[2], guardPauseTime[2];
    Expr kill, guardKill, fallKill, hitOnce;
    Expr numHits;
    Expr damage[2], getPower[2], givePower[2];
    Expr priority;
    int priorityType; // 0 Hit, 1 Miss, 2 Dodge
    Expr hitSound[2], guardSound[2];
    int hitSoundFight, guardSoundFight;
    int groundType, airType;
    int animType, airAnimType, fallAnimType;
    Expr groundSlideTime, groundHitTime;
    Expr groundVel[2], airVel[2];
    Expr airJuggle, airHitTime;
    Expr minDist[2], maxDist[2];
    Expr p2BindTime;
    Expr p1SprPriority, p2SprPriority;
    Expr p1Facing, p1GetP2Facing, p2Facing;
    Expr p1StateNo, p2StateNo, p2GetP1State;
    Expr forceStand;
    int forceStandGiven;
    Expr forceNoFall;
    Expr fall, airFall, fallDamage, fallXVel, fallYVel, fallRecover, fallRecoverTime;
    Expr yAccel;
    Expr downVel[2], downBounce, downHitTime;
    Expr guardSlideTime, guardHitTime, guardVel, guardCtrlTime, guardDist;
    Expr groundCornerPush, airCornerPush, downCornerPush, guardCornerPush, airGuardCornerPush;
    Expr airGuardVel[2], airGuardCtrlTime;
    int guardFlag, hitFlag;
    PalFXParams palFX;
    EnvShakeParams envShake, fallEnvShake;
};

struct HitOverrideParams {
    int attr;
    Expr stateNo, time, forceAir;
};

struct ProjectileParams {
    Expr projId, projAnim, projHitAnim, projRemAnim, projCancelAnim;
    Expr offset[2];
    int posType;
    Expr velocity[2], remVelocity[2], velMul[2], accel[2], projScale[2];
    Expr projHits, projPriority, projRemove, projRemoveTime, projMissTime;
    Expr projShadow[3];
    Expr projSprPriority, projEdgeBound, projStageBound, projHeightBound[2];
    Expr pauseMoveTime, superMoveTime;
    Expr ownPal, remapPal[2];
    HitDefParams hit;
    AfterImageParams *afterImage; // only with afterimage.time
};

struct HelperParams {
    int helperType; // 0 normal, 1 player, 2 proj
    char name[47];  // empty: "%s's helper" with the parent's name
    Expr id, pos[2];
    int posType;
    Expr facing, stateNo, keyCtrl, ownPal, remapPal[2], pauseMoveTime, superMoveTime;
    Expr xScale, yScale; // unset: the lowest float (the parent's constant)
    Expr groundBack, groundFront, airBack, airFront, height, projDoScale,
        shadowOffset; // unset: the lowest int
    Expr headPos[2], midPos[2];
};

// Explod and ModifyExplod. For ModifyExplod every parameter not given holds the unset value
// (SCTRL_UNSET_INT, PARAM_NOVALUE_FLOAT) and the explod operations leave it unchanged.
struct ExplodParams {
    int modify;
    Expr id, anim;
    int animFight; // anim with a leading F: from the fight effects
    int space;     // 1 screen, 0 stage, -1 auto; SCTRL_UNSET_INT for ModifyExplod
    Expr pos[2], vel[2], accel[2], random[2];
    Expr superMove, superMoveTime, pauseMoveTime, removeTime;
    Expr scale[2];
    int posType; // POSTYPE_*; SCTRL_UNSET_INT for ModifyExplod without postype
    Expr angle, yAngle, xAngle;
    Expr bindId, bindTime, sprPriority, onTop, facing, vFacing;
    Expr shadow[3];
    Expr ownPal, remapPal[2];
    Expr removeOnGetHit, ignoreHitPause;
    int trans;     // -1 default, -2 an unrecognised name, SCTRL_UNSET_INT for ModifyExplod
    Expr alpha[2]; // read only with trans
};

struct PauseParams {
    Expr time, moveTime, endCmdBufTime, pauseBG;
};

struct SuperPauseParams {
    PauseParams pause;
    Expr anim;
    int animFight; // 1 fight effects (default), 0 the player's own animations
    Expr pos[2];
    Expr darken, p2DefMul, powerAdd, unhittable;
    Expr sound[2];
    int soundFight;
};

struct PlaySndParams {
    Expr group, number;
    int fight; // 1 fight sounds, 0 the player's own
    Expr volume, volumeScale, channel, lowPriority, freqMul, loop, pan;
    int absPan;
};

// ---------------------------------------------------------------- interfaces

// Type code of a lower-cased type name, -1 when it is not a type name.
int SCtrl_TypeCode(const char *lowerName);
// Whether a character of that packed engine version may use the type (VictoryQuote from 1.0,
// Zoom from 1.1).
int SCtrl_TypeAllowed(int type, uint32_t version);
// Number of type names and the name of entry i (in table order).
int SCtrl_TypeNameCount(void);
const char *SCtrl_TypeName(int i);
// The parameters the reader of a type name reads, from its row: "key:kind" entries (the key lower
// case; for the indexed variables the name before "(") separated by blanks, and "prefix@group"
// for each key of a shared group after the prefix; null for a name that is no type.
const char *SCtrl_TypeParams(const char *lowerName);
// The entries of a shared parameter group by its name (hit, palfx, shake, afterimage, explod,
// pause, var); null for a name that is no group.
const char *SCtrl_ParamGroup(const char *name);

// What the state reader takes to read and release controllers (State_ReadAll).
const SCtrlReader *SCtrl_Reader(void);
// Reads the current [State ...] group of tp into a new controller added to def's
// controller array under (type code, position). 1, or 0 on any error.
int SCtrl_Read(TxtParse *tp, StateDef *def, int position, CharData *chr);
int SCtrl_ReadType(TxtParse *tp, StateController *c, CharData *chr);
// Runs a controller whose triggers held (with the AI's bookkeeping); the result bits.
int SCtrl_Run(PlayerRec *p, StateController *c, PlayerRelations *ctx);
// The executor proper: the executor of the row of c's type code (an internal error ends the
// engine for a code no row has).
int PlayerSCtrlApplyElem(PlayerRec *p, StateController *c, PlayerRelations *ctx);
void SCtrl_Free(StateController *c);

// Evaluators and releases of the records several types share.
void SCtrl_ApplyHitDef(PlayerRec *p, const HitDefParams *rec, HitDefRec *hit, const StateController *c);
void SCtrl_FreeHitDef(HitDefParams *rec);
void SCtrl_ApplyHitOverride(int slot, PlayerRec *p, const HitOverrideParams *rec, const StateController *c);
int SCtrl_ApplyProjectile(const ProjectileParams *rec, PlayerRec *p, PlayerRelations *ctx, PlayerRec *owner,
                          const StateController *c);
void SCtrl_FreeProjectile(ProjectileParams *rec);
void SCtrl_FreeExplod(ExplodParams *rec);
void SCtrl_ApplyAfterImage(PlayerRec *p, const AfterImageParams *rec, AfterImage *ai, AnimInst *source,
                           const StateController *c);
void SCtrl_FreeAfterImage(AfterImageParams *rec);
void SCtrl_ApplyEnvShake(const EnvShakeParams *rec, EnvShake *shake, PlayerRec *p, const StateController *c);
void SCtrl_FreeEnvShake(EnvShakeParams *rec);
void SCtrl_ApplyPalFX(PalFXTimer *target, const PalFXParams *rec, PlayerRec *p, const StateController *c);
void SCtrl_FreePalFX(PalFXParams *rec);
void SCtrl_ApplyPause(int kind, PlayerRec *p, const void *rec, const StateController *c,
                      PlayerRelations *ctx);
void SCtrl_FreePause(PauseParams *rec);
void SCtrl_FreeSuperPause(SuperPauseParams *rec);
void SCtrl_ApplyPlaySnd(PlayerRec *p, const PlaySndParams *rec, const StateController *c);
void SCtrl_FreePlaySnd(PlaySndParams *rec);

// ---------------------------------------------------------------- the state runner

// One tick of the player: special states, the current state (again while it changes),
// hit damage, turning, built-in behaviour, velocity, friction, landing, KO and timers.
void Player_RunStateMachine(PlayerRec *player);

// 1 when a controller changed the state (the caller runs again), else 0.
int State_RunCurrent(PlayerRec *p);
// Flags: 1 use the player's own table even in a custom state, 2 run while not in a custom
// state, 4 run while in one.
void State_RunSpecial(PlayerRec *p, int number, int flags);
// The players a controller of p acts on (p2, the power owner, the partner, a helper's parent
// and root).
void Player_BuildRelations(PlayerRelations *out, PlayerRec *p);

#endif
