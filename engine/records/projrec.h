// A projectile record: what the Projectile controller fills (zero-filled, then from its
// evaluated parameters) and hands to the owner's projectile array, which moves, animates,
// draws and removes it from then on. Data only.
//
// Units: positions, velocities, accelerations and bounds are game units.
#ifndef TK_RECORDS_PROJREC_H
#define TK_RECORDS_PROJREC_H

#include <cstdint>

#include "engine/graphics/anim.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/records/hitdef.h"
#include "engine/support/util.h" // ScaledVec

struct AfterImage;
struct SlotArray;
struct SprSet;

// Projectile states.
enum { PROJ_FLYING = 1, PROJ_REMOVING = 2, PROJ_CANCELLED = 3, PROJ_HIT = 4 };

struct ProjRec {
    int32_t id;
    int32_t state; // PROJ_*; any other value removes it at the next update
    int32_t side;  // the owner's team side
    int32_t priority;
    int32_t hitAnim, remAnim, cancelAnim; // -1 none
    int32_t hitsLeft;
    int32_t time;      // ticks since it was fired
    int32_t stateTime; // ticks in the current state
    int32_t hitPause;
    int32_t missTimer;
    int32_t missTime;
    int32_t facing; // 1 or -1
    int32_t removeOnHit;
    int32_t removeTime; // -1 never
    int32_t shadow;     // 0 none; -1 or a mapped colour: drawn
    ScaledVec pos;
    double scaleX, scaleY;
    float screenFactor;
    DrawParams draw;
    PalFX *palFX; // the owner's current palette effect, or null with ownpal
    PalFX ownPalFX;
    const PalRemapList *remap; // the owner's current list, or &ownRemap
    PalRemapList ownRemap;
    ScaledVec vel;
    ScaledVec remVel;
    double velMulX, velMulY;
    ScaledVec accel;
    int32_t edgeBound;
    int32_t stageBox[4]; // x min, y min, x max, y max
    HitDefRec hit;
    AnimInst anim;
    int32_t sprPriority;
    int32_t pauseHeld;
    int32_t pendingHit, pendingHitPause, pendingMissTime;
    int32_t moveTime[2]; // pausemovetime, supermovetime
    AfterImage *afterImage;
};

// The projectiles of one player: ProjRec records keyed (0, 0), with the animation set and the
// sprite set they use.
struct ProjArray {
    SlotArray *projs;
    AnimSet *anims;
    SprSet *sprites;
};

#endif
