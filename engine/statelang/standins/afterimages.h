// What the afterimage and projectile controllers call of the afterimage pool, declared under
// the name, argument and result the characters module gives it (the real functions:
// engine/characters/afterimage.h, which declares the rest of the afterimage operations).
#ifndef TK_STATELANG_STANDINS_AFTERIMAGES_H
#define TK_STATELANG_STANDINS_AFTERIMAGES_H

#include "engine/records/afterimage.h"

struct SlotArray;

// The first record of the pool (keys (0, 0), (0, 1) ...) without a source, or null.
AfterImage *AfterImage_Acquire(SlotArray *pool);

#endif
