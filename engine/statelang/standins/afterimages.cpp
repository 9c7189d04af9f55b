// STAND-IN for the afterimage pool of the characters module (see afterimages.h).
#include "engine/statelang/standins/afterimages.h"

#include "engine/support/slotarray.h"
#include "engine/statelang/standins/calls.h"

AfterImage *AfterImage_Acquire(SlotArray *pool) {
    StandIn_Record("AfterImage_Acquire()");
    if (!pool) return nullptr;
    for (int i = 0;; i++) {
        AfterImage *a = (AfterImage *)SlotArray_Find(pool, 0, i);
        if (!a) return nullptr;
        if (!a->source) return a;
    }
}
