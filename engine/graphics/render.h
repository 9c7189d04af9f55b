// Video mode, render backend table, render targets and clip rectangle.
//
// Every drawing caller goes through the installed backend table `g_Render` (primitives,
// read-back, present) or through the sprite draw path; all of them draw into the current
// render target (`Render_SelectTarget`) and clip to its clip rectangle (`Render_SetClip`).
// Callers never test the render mode to pick a drawing routine.
//
// Render modes: 0 "system" (software drawing, blit to the SDL screen surface), 1
// "openglscreen" (software drawing, frame uploaded to a GL texture), 2 "opengl" (OpenGL
// 2.0 with shaders; its members are filled in by the OpenGL renderer). Main thread only.
#ifndef TK_ENGINE_GRAPHICS_RENDER_H
#define TK_ENGINE_GRAPHICS_RENDER_H

#include <cstdint>

struct SDL_Surface;
struct SprSet;

enum { RENDERMODE_SYSTEM = 0, RENDERMODE_OPENGLSCREEN = 1, RENDERMODE_OPENGL = 2, RENDERMODE_COUNT = 3 };

// Video flags handed to Video_SetMode.
enum {
    VIDEOFLAG_DIRECTX = 0x1,
    VIDEOFLAG_FULLSCREEN = 0x2,
    VIDEOFLAG_DOUBLEBUF = 0x4,
    VIDEOFLAG_RESIZABLE = 0x10
};

// Sprite kinds of render targets.
enum { SPRKIND_RAW = 0, SPRKIND_SURFACE = 1, SPRKIND_GLTARGET = 100 };

// The engine's render mode, fixed at start-up before Render_SelectBackend.
extern int g_RenderMode;

// The sixteen render operations. Colours are values of Video_MapRGB; coordinates are
// pixels of the current target; both rectangle corners are inclusive and may come in
// any order. Every member clips to the current clip rectangle.
struct RenderBackend {
    // Fills the whole target (the clip of a surface target) with the colour, through the
    // global palette effect.
    void (*Clear)(uint32_t colour);
    // One pixel through the global palette effect.
    void (*Pixel)(int x, int y, uint32_t colour);
    // One pixel added with saturation per channel (16-bit targets).
    void (*PixelAdd)(int x, int y, uint32_t colour);
    // Inverts one pixel (16-bit targets).
    void (*PixelInvert)(int x, int y);
    // A line segment, both ends included, through the global palette effect.
    void (*Line)(float x1, float y1, float x2, float y2, uint32_t colour);
    // Additive line; the software member draws only horizontal and vertical segments.
    void (*LineAdd)(float x1, float y1, float x2, float y2, uint32_t colour);
    // Rectangle outlines: plain, additive, weighted (alphas out of 256), subtractive.
    void (*Rect)(int x1, int y1, int x2, int y2, uint32_t colour);
    void (*RectAdd)(int x1, int y1, int x2, int y2, uint32_t colour);
    void (*RectWeighted)(int x1, int y1, int x2, int y2, uint32_t colour, int srcAlpha, int dstAlpha);
    void (*RectSub)(int x1, int y1, int x2, int y2, uint32_t colour);
    // Filled rectangles: plain (through the global palette effect), additive, weighted,
    // subtractive.
    void (*Fill)(int x1, int y1, int x2, int y2, uint32_t colour);
    void (*FillAdd)(int x1, int y1, int x2, int y2, uint32_t colour);
    void (*FillWeighted)(int x1, int y1, int x2, int y2, uint32_t colour, int srcAlpha, int dstAlpha);
    void (*FillSub)(int x1, int y1, int x2, int y2, uint32_t colour);
    // New RGBA buffer of the target's size (caller frees with free()), or null. Can be null
    // in the software modes.
    uint8_t *(*ReadScreen)(void);
    // Shows the frame held by sprite `index` of `set` at (x, y); width and height are used
    // by the OpenGL mode only.
    void (*Present)(SprSet *set, int index, float x, float y, int width, int height);
};

// The installed table (filled by Render_SelectBackend).
extern RenderBackend g_Render;

// Current render target: a sprite set and index, or a null set for the screen.
struct RenderTargetState {
    SprSet *set;
    int index;
    int width, height;
    int depth;         // bits per pixel
    int bytesPerPixel; // (depth + 7) / 8
    int pixelCount;    // 0 for the screen
};
extern RenderTargetState g_RenderTarget;

// Clip rectangle of the current target: x1, y1 inclusive, x2, y2 exclusive.
struct RenderClip {
    int x1, y1, x2, y2;
    int width, height;
    int rowSkip; // target width - clip width
};
extern RenderClip g_RenderClip;

// Video state.
struct VideoState {
    int gameWidth, gameHeight, gamePixels;
    int windowWidth, windowHeight;
    int depth, bytesPerPixel;
    int flags; // VIDEOFLAG_*
    uint32_t sdlFlags;
    int swapControl;
    SDL_Surface *screen;
    int borderless;
};
extern VideoState g_Video;

// Optional hook called by the present operations before the frame is shown: in the
// software modes with the frame's own target, in mode 2 with the screen (null, 0). The
// target current before the hook is made current again afterwards.
typedef void (*RenderPrePresentHook)(SprSet *set, int index);
extern RenderPrePresentHook Render_PrePresentHook;

// Builds the sine table and resets the global palette effect. 0 after setting the fatal
// cause "Can't init graphics".
int Render_Init(void);
// Shuts the GL renderer down in the GL modes and frees the sine table; returns 1.
int Render_Shutdown(void);
// Copies the sixteen members of `mode` into g_Render (and records the mode).
void Render_SelectBackend(int mode);
// Installs the OpenGL members of one mode; the OpenGL renderer calls it before start-up
// selects the backend. Modes without a table keep the software members.
void Render_RegisterBackend(int mode, const RenderBackend *table);

// Opens the window (see the video flags). 1, or 0 after setting the fatal cause
// "Can't change video mode". In modes 0 and 1 the window size is the game size.
int Video_SetMode(int gameWidth, int flags, int gameHeight, int windowWidth, int windowHeight, int depth);
// Handles a resize event of the window.
void Video_Resize(int width, int height);
// Borderless full-screen window on or off; 0 when the window cannot be reached (always in
// this build: there is no native window handle).
int Video_SetBorderlessFullscreen(int on);
// Colour value for the primitives: packed r | g << 8 | b << 16 in mode 2, SDL_MapRGB of the
// current surface target (or the screen) in the software modes.
uint32_t Video_MapRGB(int r, int g, int b);
// Stores the swap-control setting; in the GL modes also requests it from SDL.
void Video_SetSwapControl(int value);

// New one-sprite set (0, 0) usable as a render target: an SDL software surface of w x h at
// `depth` in the software modes. Null on failure. Free with SprSet_Free.
SprSet *RenderTarget_Create(int depth, int width, int height);
// Makes (set, index) the current target, or the screen for a null set; the clip becomes the
// whole target. 0 when the sprite is missing or of a kind that cannot be drawn into.
int Render_SelectTarget(SprSet *set, int index);
// The SDL surface of a surface sprite, else null.
SDL_Surface *RenderTarget_GetSurface(SprSet *set, int index);
// Software modes: the current target's own surface (do not free it), or null. Mode 2: a
// new 32-bit RGBA surface read back from the target (caller frees).
SDL_Surface *Render_CaptureScreen(void);
// Present member of the software modes.
void Render_PresentSoftware(SprSet *set, int index, float x, float y, int width, int height);

// Clip rectangle of the current target (corners in any order, clamped to the target).
void Render_SetClip(int x1, int y1, int x2, int y2);
void Render_SetClipScaled(float x1, float y1, float x2, float y2, float sx, float sy);

// Target pixel memory of the current target for the software members: base pointer and
// row byte offsets (or the pitch when `rows` comes back null). 0 when there is none.
int Render_TargetPixels(uint8_t **base, const int32_t **rows, int *pitch);

#endif
