// STAND-IN for the afterimage pool of the characters module, under the name, argument and
// result the characters module gives it. Recorded (calls.h); the real module replaces it
// (calls.h says how).
#ifndef TK_STATELANG_STANDINS_AFTERIMAGES_H
#define TK_STATELANG_STANDINS_AFTERIMAGES_H

#include "engine/records/afterimage.h"

struct SlotArray;

// Stand-in: the first record of the pool (keys (0, 0), (0, 1) ...) without a source, or null.
AfterImage *AfterImage_Acquire(SlotArray *pool);

#endif
