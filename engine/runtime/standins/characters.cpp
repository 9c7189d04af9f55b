// STAND-IN for the characters and players (see characters.h).
#include "engine/runtime/standins/characters.h"

#include <cstdlib>
#include <cstring>

// Gives an afterimage record its ring of zeroed frames and takes it away again. Init wipes the
// record without freeing, so a used one goes through AfterImage_FreeFrames first.
int AfterImage_Init(AfterImage *rec) {
    std::memset(rec, 0, sizeof *rec);
    rec->frames = (AfterImageFrame *)std::calloc(AFTERIMAGE_FRAMES, sizeof(AfterImageFrame));
    if (!rec->frames) return 0;
    rec->frameCapacity = AFTERIMAGE_FRAMES;
    return 1;
}
void AfterImage_FreeFrames(AfterImage *rec) {
    std::free(rec->frames);
    rec->frames = nullptr;
    rec->frameCapacity = 0;
}
