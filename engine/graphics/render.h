// Video mode, the render backend table, render targets and the clip rectangle.
//
// Every drawing caller goes through the installed backend table `g_Render` (primitives,
// read-back, present) or through the sprite draw path; all of them draw into the current
// render target (`Render_SelectTarget`) and clip to its clip rectangle (`Render_SetClip`).
// Callers never test the render mode: what differs between modes is a member of the table.
//
// Each render mode is one backend in engine/graphics/backends/, found through its bootstrap
// entry {name, mode, available, create} (as SDL 1.2 picks its video driver) and handing out
// its table for the API version it was built for (as Quake III's GetRefAPI): mode 0 "system"
// (software drawing, blit to the SDL screen surface), mode 1 "openglscreen" (software drawing,
// the frame uploaded to an OpenGL texture). Mode 2 "opengl" (OpenGL 2.0 with shaders) is one
// more backend of the OpenGL renderer. Main thread only.
#ifndef TK_ENGINE_GRAPHICS_RENDER_H
#define TK_ENGINE_GRAPHICS_RENDER_H

#include <cstdint>

struct SDL_Surface;
struct SprSet;
struct SpriteRec;
struct SpriteBackend;

// The render mode numbers of the configuration (RenderMode = system, openglscreen, opengl).
enum { RENDERMODE_SYSTEM = 0, RENDERMODE_OPENGLSCREEN = 1, RENDERMODE_OPENGL = 2 };

// Version of the backend table below; a backend built for another version is not used.
enum { RENDER_API_VERSION = 1 };

// Video flags handed to Video_SetMode.
enum {
    VIDEOFLAG_DIRECTX = 0x1,
    VIDEOFLAG_FULLSCREEN = 0x2,
    VIDEOFLAG_DOUBLEBUF = 0x4,
    VIDEOFLAG_RESIZABLE = 0x10
};

// Sprite kinds of render targets.
enum { SPRKIND_RAW = 0, SPRKIND_SURFACE = 1, SPRKIND_GLTARGET = 100 };

// One render mode's operations. Colours are values of Video_MapRGB; coordinates are pixels
// of the current target; both rectangle corners are inclusive and may come in any order.
// Every drawing member clips to the current clip rectangle. Members marked "can be null" are
// optional; the others are set by every backend.
struct RenderBackend {
    int apiVersion;   // RENDER_API_VERSION
    const char *name; // the mode's name in the configuration

    // ---- primitives ----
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
    // New RGBA buffer of the target's size (caller frees with free()), or null. Can be null:
    // Render_CaptureScreen then reads the target's own surface.
    uint8_t *(*ReadScreen)(void);
    // Shows the frame held by sprite `index` of `set` at (x, y) (width and height: the size the
    // frame takes in the window, for backends that scale). Runs Render_PrePresentHook first.
    void (*Present)(SprSet *set, int index, float x, float y, int width, int height);

    // ---- window ----
    // 1 when the window takes the game size; 0 when it keeps the window size asked for.
    int windowIsGameSize;
    // Asks for the picture of the next frame presented: Present hands it to `deliver` (RGBA
    // rows top down, the window's size; valid during the call only) just before the frame is
    // shown. Can be null: the window's SDL surface holds the picture.
    void (*CaptureNextPresent)(void (*deliver)(const uint8_t *rgba, int width, int height));
    // Opens the window of width x height at depth for the VIDEOFLAG_* flags (SDL video is up):
    // the SDL screen surface and the SDL flags it was opened with, or null (Video_SetMode then
    // fails with "Can't change video mode").
    SDL_Surface *(*OpenWindow)(int width, int height, int depth, int flags, uint32_t *sdlFlags);
    // The backend's own set-up once the window is open and g_Video filled; 0 fails Video_SetMode.
    // Can be null.
    int (*WindowReady)(void);
    // A resize event of the window: updates g_Video (the game size too when the window takes
    // it). Can be null: the window size alone is recorded.
    void (*Resize)(int width, int height);
    // Colour value of (r, g, b) for the primitives of the current target.
    uint32_t (*MapRGB)(int r, int g, int b);
    // A new swap-control setting (before or after the window opens). Can be null.
    void (*SetSwapControl)(int value);
    // Borderless full screen on or off: 1, or 0 when the window cannot be reached. Null when
    // the mode has none (the fullscreen key keeps its SDL meaning then).
    int (*SetBorderlessFullscreen)(int on);
    // Render_Shutdown: frees what the backend made for the window. Can be null.
    void (*Shutdown)(void);

    // ---- render targets ----
    // Makes the pixels of a new target sprite of width x height at depth: sets the record's
    // kind, data, size, rows and what it owns (its sizes are already set). 0 on failure, with
    // nothing left allocated.
    int (*CreateTarget)(SpriteRec *rec, int depth, int width, int height);
    // Binds a target sprite of a kind other than raw pixels or an SDL surface (those need no
    // binding): 1, or 0 when the sprite cannot be drawn into. Can be null (no other kinds).
    int (*BindTarget)(SpriteRec *rec);
    // The screen becomes the target again after a sprite target. Can be null.
    void (*BindScreen)(void);
    // Pixel memory of the screen for the software members: 1 with base and pitch, 0 when the
    // screen has none. Can be null: the screen then never has pixel memory.
    int (*ScreenPixels)(uint8_t **base, int *pitch);
    // Applies g_RenderClip to the current target (after Render_SetClip has set it). Can be null.
    void (*ApplyClip)(void);

    // ---- sprites ----
    // The sprite services of this mode, installed in g_SpriteBackend on selection. Can be null
    // (no sprite drawing).
    const SpriteBackend *sprites;
};

// How start-up finds a backend: the mode's name and number, whether it can run here, and its
// table for an API version (null when it was built for another one).
struct RenderBootstrap {
    const char *name;
    int mode;
    int (*available)(void);
    const RenderBackend *(*create)(int apiVersion);
};

// The built-in backends (engine/graphics/backends/backends.cpp), ending with null.
extern const RenderBootstrap *const g_RenderBootstraps[];

// The installed table (filled by Render_SelectBackend; empty before).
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

// Optional hook called by the present operations before the frame is shown, with the frame's
// own target (a backend that presents from the screen passes a null set). The target and
// clip current before the hook are made current again afterwards. The hook is handed
// Render_PrePresentUser, the data of whoever installed it.
typedef void (*RenderPrePresentHook)(void *user, SprSet *set, int index);
extern RenderPrePresentHook Render_PrePresentHook;
extern void *Render_PrePresentUser;
// Runs the hook as described (for the backends' Present members).
void Render_RunPrePresentHook(SprSet *set, int index);

// Builds the sine table and resets the global palette effect. 0 after setting the fatal cause
// "Can't init graphics".
int Render_Init(void);
// Shuts the backend's window resources down and frees the sine table; returns 1.
int Render_Shutdown(void);
// Installs the backend of a render mode in g_Render and its sprite services in
// g_SpriteBackend: a registered one first, else a built-in one, when available and built for
// RENDER_API_VERSION. 0 when the mode has none (g_Render and g_SpriteBackend are then empty and
// Video_SetMode fails).
int Render_SelectBackend(int mode);
// Registers one more backend (a renderer built apart, or a test); it takes the place of a
// built-in one of the same mode. 0 for a null entry or when the list is full.
int Render_RegisterBackend(const RenderBootstrap *entry);

// Opens the window (see the video flags) through the installed backend. 1, or 0 (with the
// fatal cause "Can't change video mode" when SDL or the window failed). A backend whose window
// takes the game size ignores the window size.
int Video_SetMode(int gameWidth, int flags, int gameHeight, int windowWidth, int windowHeight, int depth);
// Handles a resize event of the window.
void Video_Resize(int width, int height);
// 1 when the installed backend has a borderless full screen.
int Video_HasBorderlessFullscreen(void);
// Borderless full-screen window on or off: 1 when it is (already) so, 0 when the window cannot
// be reached or the backend has none.
int Video_SetBorderlessFullscreen(int on);
// Colour value for the primitives (the backend's; 0 without a backend).
uint32_t Video_MapRGB(int r, int g, int b);
// Stores the swap-control setting and hands a change to the backend.
void Video_SetSwapControl(int value);

// New one-sprite set (0, 0) usable as a render target, made by the backend (an SDL software
// surface of w x h at `depth` in the software modes). Null on failure. Free with SprSet_Free.
SprSet *RenderTarget_Create(int depth, int width, int height);
// Makes (set, index) the current target, or the screen for a null set; the clip becomes the
// whole target. 0 when the sprite is missing or of a kind that cannot be drawn into.
int Render_SelectTarget(SprSet *set, int index);
// The SDL surface of a surface sprite, else null.
SDL_Surface *RenderTarget_GetSurface(SprSet *set, int index);
// The current target's own surface (do not free it), or null; with a backend that reads the
// screen back (ReadScreen), a new 32-bit RGBA surface of the target (caller frees).
SDL_Surface *Render_CaptureScreen(void);

// Clip rectangle of the current target (corners in any order, clamped to the target).
void Render_SetClip(int x1, int y1, int x2, int y2);
void Render_SetClipScaled(float x1, float y1, float x2, float y2, float sx, float sy);

// Target pixel memory of the current target for the software members: base pointer and
// row byte offsets (or the pitch when `rows` comes back null). 0 when there is none.
int Render_TargetPixels(uint8_t **base, const int32_t **rows, int *pitch);

#endif
