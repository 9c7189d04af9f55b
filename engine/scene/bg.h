// Backgrounds: layered elements (static sprites, animations, parallax floors, invisible
// dummies) read from the groups of a text-group file, the background controllers that change
// them over time (visibility, position, velocity, animation, sine motion), their step and view
// every tick, and their drawing layer by layer. Stages, the motif's screens and storyboard
// scenes all use them.
//
// File layout, with the group prefix P of the caller (BG for stages): the definition group
// "<P>def" (spr, bgclearcolor, debugbg), the element groups "<P>" and "<P> <anything>" in file
// order, animation groups ("Begin Action n") and controller groups: "<P>CtrlDef ..." starts a
// controller definition, the "<P>Ctrl ..." groups after it are its controllers.
//
// Reading problems are reported through the leveled log (Log_Printf, level 3) and fail the
// whole background. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/graphics/anim.h"
#include "engine/scene/scenescreen.h"

struct TxtParse;
struct SprSet;
struct DrawParams;

// Element kinds (the first letter of "type": n, p, h, a, d).
enum { BGELEM_NORMAL = 0, BGELEM_PARALLAX = 1, BGELEM_KIND2 = 2, BGELEM_ANIM = 3, BGELEM_DUMMY = 10 };

// Controller types.
enum {
    BGCTRL_NULL = 0,
    BGCTRL_VISIBLE = 1,
    BGCTRL_ENABLE = 2,
    BGCTRL_POSSET = 3,
    BGCTRL_VELSET = 4,
    BGCTRL_POSADD = 5,
    BGCTRL_VELADD = 6,
    BGCTRL_ANIM = 8,
    BGCTRL_SINX = 11,
    BGCTRL_SINY = 12,
    BGCTRL_DUMMY = 20
};

// An unset controller value.
#define BGCTRL_UNSET (-3.4028235e38f)

// Software rows of a parallax sprite: one row of 8-bit pixels per sprite row, each resampled
// to its width (or copied).
struct BGParallaxRows {
    int count;      // the sprite's height
    int32_t *width; // pixels of each row
    int32_t *start; // offset of each row in pixels
    uint8_t *pixels;
};

struct BGElem {
    int kind;
    float startX, startY;
    float scaleStartX, scaleStartY;
    float deltaX, deltaY; // stored negated
    float velX, velY;
    float scaleDeltaX, scaleDeltaY; // stored negated
    float zoomDelta;
    int tileX, tileY;
    int tileSpacingX, tileSpacingY;
    int spriteW, spriteH;
    int window, windowFromKey, windowShifted; // windowShifted: a `window` made centre-relative
    float winX1, winX2, winY1, winY2;
    float windowDeltaX, windowDeltaY;
    int trans; // -1 the sprite's own blending, else a BlendKind
    int alphaSrc, alphaDst;
    int mask;
    int layer;
    float drawScaleX, drawScaleY;
    // Computed by BG_UpdateView.
    float x, y, scaleX, scaleY;
    float viewX1, viewY1, viewX2, viewY2;
    // Parallax.
    float yScaleFactor;
    float yScaleStart, yScaleDelta; // yscalestart / 100, -yscaledelta / 100
    float topWidth, bottomWidth, widthRatio;
    int directWidth, centreAnchor;
    BGParallaxRows rows;
    int id;
    int enabled, visible;
    float ctrlOffsetX, ctrlOffsetY;
    float ctrlVelX, ctrlVelY;
    int positionLink;
    float sinAmpX, sinAmpY, sinPeriodX, sinPeriodY, sinPhaseX, sinPhaseY;
    int sinTimeX, sinTimeY;
    int oldVersion;
    int hasAnim; // an animation element: anim plays action
    AnimInst anim;
    int action;
    int spriteSlot; // sprite elements, -1 otherwise
};

enum { BGCTRL_MAX_IDS = 10 };

struct BGCtrl {
    int ids[BGCTRL_MAX_IDS]; // ended by -1; -1 first: every element
    int eventId;
    int type;
    int startTime, endTime, loopTime;
    int value;
    float x, y, third; // BGCTRL_UNSET when not given
    int timer;
};

struct BGDef {
    float cameraX, cameraY;
    float zoomCenterX, zoomCenterY, zoom;
    AnimSet *anims;
    int ownsAnims;
    SprSet *sprites;
    int ownsSprites;
    BGElem *elems;
    int elemCount;
    BGCtrl *ctrls;
    int ctrlCount;
    int clearR, clearG, clearB; // defined clear colour, r -1 for none
    int curClearR, curClearG, curClearB;
    int oldVersion;
    int tick;
    // The screen whose size the drawing tiles and lays out across.
    SceneScreen screen;
};

// Reads the background of prefix from the parsed file: sprites from the definition's "spr"
// (resolved against directory) or else the caller's set, animations from the caller's set or
// else the file's action groups; the background is drawn across the screen it is handed (null:
// the neutral screen). Null when anything fails (the reason is logged).
BGDef *BG_ReadDef(TxtParse *parser, const char *prefix, const char *directory, SprSet *sprites,
                  AnimSet *anims, const SceneScreen *screen);
// Frees the elements, controllers and the sets the background owns; null is accepted.
void BG_Free(BGDef *bg);
// Back to the start: clear colour, controller timers, animations, controller offsets and
// velocities, visibility, sine times and the tick counter.
void BG_Reset(BGDef *bg);
// One tick: clear colour, controllers, animations and sine times of enabled elements, controller
// velocities.
void BG_Tick(BGDef *bg);
// Every element's screen position, scale and window for the camera (stage units), the offsets,
// the zoom and its centre. Screens pass (0, 0, 0, 0, 1, 0, 0).
void BG_UpdateView(BGDef *bg, float cameraX, float cameraY, float offsetX, float offsetY, float zoom,
                   float zoomCenterX, float zoomCenterY);
// The draw scale of every element (pixels per background unit).
void BG_SetCamera(BGDef *bg, float sx, float sy);
// For stages of an older engine version.
void BG_MarkOldVersion(BGDef *bg);
// Windows given with `window` move left by distance and are centre-relative from then on.
void BG_ShiftWindows(float distance, BGDef *bg);
// The first element with the id, or null.
BGElem *BG_FindElemById(BGDef *bg, int id);

// ---- drawing (bgdraw.cpp) ----
// Layer 0 first clears the screen to the current clear colour when one is defined; then every
// enabled and visible element of the layer in element order.
void BG_DrawLayer(BGDef *bg, int layer);
void BG_DrawElem(BGElem *elem, BGDef *bg);
void BG_DrawTiled(const DrawParams *params, BGElem *elem, BGDef *bg);
// The floating-point remainder of a by b, minus |b| when positive: in (-|b|, 0].
float BG_TileFmod(float a, float b);
// Parallax: the textured path of renderers that draw sprites as textures, else the software rows
// (8-bit sprite elements on 15- and 16-bit targets only).
void BG_DrawParallax(BGElem *elem, BGDef *bg, const DrawParams *params);
void BG_DrawParallaxRows(BGElem *elem, BGDef *bg, const DrawParams *params);
void BG_DrawParallaxRowsMasked(BGElem *elem, BGDef *bg, const DrawParams *params);
// The parallax element for renderers that draw sprites as textures (bgdraw_gl.cpp).
void BG_DrawParallaxGL(BGElem *elem, BGDef *bg, const DrawParams *params);

// The rows of a parallax sprite element as the row-by-row drawing lays them out on the screen:
// each visible screen row with the sprite row it shows, that row's width in pixels of the
// element (top to bottom width with the widths given directly, else the sprite's), where the
// row (its first copy when tiled) starts, how wide it is on the screen and how many copies the
// clip needs. The software rows draw them pixel by pixel; the textured path draws a tiled floor
// row by row the same way.
struct BGParallaxRow {
    int screenRow;
    int src;
    int32_t width;
    double start;
    double rowWidth;
    int copies;
};
struct SpriteRec;
struct RenderClip;
int32_t BG_ParallaxRowWidth(const BGElem *elem, const SpriteRec *rec, int row);
void BG_ForParallaxRows(const BGDef *bg, const BGElem *elem, const SpriteRec *rec, const DrawParams *params,
                        const RenderClip &clip, const std::function<void(const BGParallaxRow &)> &visit);
