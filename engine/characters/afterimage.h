// Afterimages: fading trails of a player's or a projectile's recent frames. A record of the
// pool (AfterImage, engine/records/afterimagerec.h; the pool is made at start-up) is taken by the
// afterimage controller or a projectile's afterimage.* parameters (AfterImage_Acquire), captures its owner's
// frame into a ring every tick (AfterImage_AddFrame) and draws the kept captures behind the owner with a
// palette effect that grows with their age (AfterImage_Draw). What it reads of the camera comes through
// the fight record handed in. Main thread only.
#ifndef TK_ENGINE_CHARACTERS_AFTERIMAGE_H
#define TK_ENGINE_CHARACTERS_AFTERIMAGE_H

#include "engine/records/afterimagerec.h"

struct FightRec;
struct DrawParams;
struct PalRemapList;
struct ProjArray;
struct SlotArray;

// Allocates the record's ring (AFTERIMAGE_FRAMES frames of identity drawing parameters, an
// identity palette effect and an empty remap list). 0, with the out-of-memory flag set, when
// the ring cannot be allocated.
int AfterImage_Init(AfterImage *rec);
// Frees the ring of a record made by AfterImage_Init (null ring ignored).
void AfterImage_FreeFrames(AfterImage *rec);
// Captures the source's current frame (every timegap ticks) with the owner's drawing
// parameters; the clock runs when `advance` is set. 1 while running, 0 when it has ended (the
// caller frees the record: source cleared, link dropped).
int AfterImage_AddFrame(const FightRec *fight, const DrawParams *owner, AfterImage *rec,
                        const PalRemapList *remap, int advance);
// Adds the kept captures (every framegap-th, newest first) to the source's draw list behind
// `ownerPriority`.
void AfterImage_Draw(const FightRec *fight, AfterImage *rec, int ownerPriority);
// The palette effect of the j-th drawn copy (j = 0 the newest drawn).
void AfterImage_CopyPalette(const AfterImage *rec, int j, PalFX *out);
// The afterimage step of every projectile of the array that a pause does not hold.
void Proj_AfterImageStep(const FightRec *fight, ProjArray *array);
// The afterimages of the projectiles, each behind its projectile's sprite priority.
void Proj_DrawAfterImages(const FightRec *fight, ProjArray *array);

// The first record of the pool (keys (0, 0), (0, 1) ...) without a source, or null.
AfterImage *AfterImage_Acquire(SlotArray *pool);

#endif
