// Explods: free-standing animations, sprites and texts in a fixed-capacity list (the
// players' list and the system list). The state controllers fill explods of the players'
// list through the explod operations; MakeDust places one itself. Data only.
//
// Units: positions, velocities and offsets are game units (screen pixels in screen space).
#ifndef TK_RECORDS_EXPLODREC_H
#define TK_RECORDS_EXPLODREC_H

#include <cstdint>

#include "engine/graphics/palette.h"
#include "engine/records/playerref.h"
#include "engine/support/util.h" // ScaledVec

struct AnimInst;
struct SprSet;
struct Font;

struct Explod {
    int32_t active;
    int32_t kind; // 1 animation, 2 sprite, 3 text
    int32_t elementDrawn;
    int32_t ownerId; // 0 for display elements
    int32_t explodId;
    ScaledVec pos;
    ScaledVec vel;
    ScaledVec accel;
    float offsetX, offsetY;
    int32_t pauseMoveTime;
    int32_t superMoveTime;
    int32_t age;
    int32_t removeTime; // -1 never
    double scaleX, scaleY;
    double angle, yAngle, xAngle;
    float coordScale;
    PlayerRef bind;
    int32_t bindTime; // -1 forever, 0 unbound
    int32_t posType;
    int32_t layer; // 0 normal, 1 in front of the players, 2 on top
    int32_t flip;  // bit 0 horizontal, bit 1 vertical
    int32_t space; // 1 screen, 0 stage
    int32_t shadow;
    int32_t removeOnGetHit;
    int32_t ignoreHitPause;
    PalFX *palFXSource; // null: own record
    PalFX ownPalFX;
    const PalRemapList *remap; // null: no remap
    PalRemapList ownRemap;
    AnimInst *anim; // kept across resets
    int32_t trans;  // -1 the animation's own
    int32_t alphaSrc, alphaDst;
    SprSet *sprites;
    int32_t spriteIndex;
    Font *font;
    int32_t bank, alignment;
    int32_t colourR, colourG, colourB;
    char text[64];
    const char *longText; // not owned
    int32_t window[4];    // the last -1: no window
    int32_t textWrap;
};

struct ExplodList {
    Explod *items;
    int32_t capacity;
    int32_t count; // live explods
    // The walks' index of the live slots: bit (i mod 64) of word i / 64 is set while slot i
    // holds a live explod (a slot freed by Explod_Remove alone keeps its bit until a walk
    // passes it, a walk of a list read only too: the index is the walks' own).
    uint64_t *live;
    // Slot records the walks have read since the list was made: the work the ticks, the
    // drawing and the queries do over the list (counted by a walk of a list read only too).
    mutable int64_t visits;
};

#endif
