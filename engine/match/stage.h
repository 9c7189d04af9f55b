// Stages: the stage definition read into the stage record, making a stage current (screen
// aspect, background, music), the stage background's step and view every tick, its back and
// front layers, and the shadow and reflection of every sprite that stands on the stage floor.
//
// Units: a stage's numbers are in its local units (the width of its "localcoord"); the
// coordinate factor Stage_CoordFactor() = game width / local width converts them to game units.
// Reading failures leave their message in the error ring (ErrorPrintf) and return 0. The stage
// of the next match, which the engine around the match sets, is declared in match.h. Main
// thread only.
#pragma once

#include <cstdint>

#include "engine/audio/bgm.h"
#include "engine/graphics/palette.h"
#include "engine/match/matchconfig.h"
#include "engine/records/fight.h"
#include "engine/records/modes.h"

struct BGDef;
struct TxtParse;
struct AnimInst;
struct DrawParams;

struct StageRec {
    int loaded;
    char name[48], displayName[48], author[48];
    char path[512]; // the definition the record holds
    double localW, localH;
    double localHalfW, localHalfH; // (w - 1) / 2 and (h - 1) / 2, integer divisions
    int versionDate;               // packed yyyymmdd, 0 when not given
    uint32_t engineVersion;        // packed "tarkoversion", 0 when not given

    int resetBG; // 1
    int cameraStartX, cameraStartY;
    int boundLeft, boundRight, boundHigh, boundLow; // -75, 75, -25, 0
    int cutHigh, cutLow;                            // 0, -1 (computed)
    int overdrawHigh, overdrawLow, overdrawLeft, overdrawRight;
    float verticalFollow; // 0.2; -1 when "tensionlow" is given
    int tension, tensionHigh, tensionLow, floorTension;
    float zoomOut, zoomIn, startZoom; // 1

    int zOffset;     // 190
    int zOffsetLink; // -1 none
    int startX[4], startY[4], startZ[4];
    int facing[4]; // 1 right, -1 left
    int playerLeftBound, playerRightBound;
    int autoTurn; // 0
    float xScale, yScale;
    int hires;
    int screenRight, screenLeft;

    int shadowIntensity; // 128
    int shadowR, shadowG, shadowB;
    float shadowYScale; // 0.4
    float shadowXShear;
    int shadowFadeStart, shadowFadeEnd;
    int reflectionIntensity;

    BGDef *background;
    BGMDesc music;
};

// The stage's game-wide values.

struct StageVars {
    StageRec stage;
    char selectedPath[STAGE_PATH_MAX];  // the stage of the next match (match set-up fills it)
    char musicOverride[STAGE_PATH_MAX]; // music of the roster entry, "" for the stage's own
    BGDef *currentBG;                   // the stage's background while it is current, or null
    int screenZOffset;                  // floor line on the screen in game units
    int screenZOffsetBase;
    PalFX bgPalFX;     // palette effect of the stage's background...
    int bgPalFXActive; // ...in force while set (while the palette-effect list holds it)
};

// What the stage works with: its values, the camera it is seen through, the round (whether the
// background holds: a pause or slow motion of the round) and the host (the screen, the sound,
// the demo's music, the scenes' screen).
struct StageScene {
    StageVars *stage;
    const CameraVars *camera;
    const RoundState *round;
    const MatchHost *host;
};

// What the drawing over the stage and the conversions between screen and stage positions read:
// the stage's values, the camera the stage is seen through and the host (the screen's size,
// whether shadows are drawn).
struct StageView {
    const StageVars *stage;
    const CameraVars *camera;
    const MatchHost *host;
};

// Game width (the host's screen width) / the stage's local width (1 while no stage is loaded).
double Stage_CoordFactor(const StageVars *stage, const MatchHost *host);
// A round's start: the background starts again when the stage asks for it (resetBG).
void Stage_ResetRound(StageVars *stage);

// Reads the definition at the stage values' selectedPath into the record. The stage already loaded
// from that path is kept ("Stage already loaded: %s\n"). 1, or 0 with the message in the
// error ring.
int Stage_ReadDef(const StageScene &ss, StageRec *stage);
// Reads the background of an open definition into the record. 1 or 0.
int Stage_ReadBG(const StageScene &ss, StageRec *stage, TxtParse *parser);
// Makes the loaded stage current: screen aspect, screen z offset, background, music. 0 when no
// stage is loaded or the music cannot be queued.
int Stage_Activate(const StageScene &ss, StageRec *stage);
// Frees the stage and its background ("Unloading stage..."); nothing when none is loaded.
void Stage_Unload(const StageScene &ss, StageRec *stage);

// The current background's step and view for one tick of a loop: loopFrame is the loop's tick
// count (0 on its first tick), playersPosed whether its screen poses the last match's players (a
// screen after the match: the background holds).
void Stage_UpdateBG(const StageScene &ss, int loopFrame, int playersPosed);
// The current background's back layer, then black over the screen rows the stage does not
// cover (Stage_DrawBack), and its front layer (Stage_DrawFront).
void Stage_DrawBack(const StageScene &ss);
void Stage_DrawFront(const StageScene &ss);

// Shadow and reflection of the animation's sprite drawn with params (only with "drawshadows"
// on): height is how far above the floor the caller stands (its y, negative above), offsetX and
// offsetY move the floor line, scaleX and scaleY scale the item first; the shadow only when
// `shadow` is set (NoShadow and GlobalNoShadow leave the reflection).
void Stage_DrawShadowReflection(const StageView &ss, AnimInst *item, const DrawParams *params,
                                int reflectionIntensity, float height, float offsetX, float offsetY,
                                float scaleX, float scaleY, int shadow);
