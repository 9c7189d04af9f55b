// An afterimage record of the pool (a fading trail of a player's or a projectile's recent
// frames) with its ring of captured frames. The AfterImage controller and a projectile's
// afterimage.* parameters fill the settings; the characters module captures and draws. Data only.
#ifndef TK_RECORDS_AFTERIMAGEREC_H
#define TK_RECORDS_AFTERIMAGEREC_H

#include <cstdint>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"

struct AnimInst;

enum { AFTERIMAGE_FRAMES = 60 };

// One captured frame.
struct AfterImageFrame {
    int32_t spriteSlot; // -1 blank
    int32_t priority;
    DrawParams draw; // position in stage units, scale divided by the zoom at capture time
    PalFX palFX;     // rebuilt at every draw
    PalRemapList remap;
};

struct AfterImage {
    AfterImageFrame *frames; // ring of AFTERIMAGE_FRAMES frames, allocated once per record
    int32_t frameCapacity;   // AFTERIMAGE_FRAMES
    AnimInst *source;        // the animation it follows; null: the record is free
    int32_t oldest;          // ring index of the oldest kept frame
    int32_t next;            // ring index of the next capture
    int32_t clock;           // ticks since the afterimage started
    int32_t active;
    int32_t time;     // ticks during which frames are captured; -1 endless
    int32_t length;   // ring length in use, 1..frameCapacity
    int32_t timegap;  // a frame is captured every timegap ticks
    int32_t framegap; // every framegap-th capture is drawn
    int32_t palColor;
    int32_t palInvertAll;
    int32_t palBright[3];
    int32_t palContrast[3];
    int32_t palPostBright[3];
    int32_t palAdd[3];
    float palMul[3];
    int32_t trans; // blend kind of Render_ParseTrans
    int32_t alphaSrc, alphaDst;
};

#endif
