// Video mode, backend selection, render targets and the clip rectangle: what every render mode
// shares; what differs is a member of the installed backend (engine/graphics/backends/).
#include <SDL/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/util.h"
#include "engine/support/satmath.h"

// Picks a render backend by mode number, copies its function table into g_Render and sends window,
// target and clip work through it. Render_SelectBackend has to come before Video_SetMode, which
// opens the window through the installed table, records the result in g_Video and then selects the
// screen as target. Selecting a target fills g_RenderTarget and resets g_RenderClip to the whole
// target, so a narrower clip must be set afterwards. A target is named by sprite set and index; a
// null set means the screen.
RenderBackend g_Render;
RenderTargetState g_RenderTarget;
RenderClip g_RenderClip;
VideoState g_Video;
RenderPrePresentHook Render_PrePresentHook = nullptr;
void *Render_PrePresentUser = nullptr;

namespace {

// Backends registered at run time; they come before the built-in ones.
const RenderBootstrap *s_registered[8];

int bytesForDepth(int depth) {
    switch (depth) {
    case 8:
        return 1;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 2;
    }
}

// The first entry with the mode decides: when it reports itself unavailable the result is null,
// and no later entry of that mode is tried. A registered entry therefore hides a built-in one even
// while it cannot run.
const RenderBackend *findBackend(int mode) {
    for (const RenderBootstrap *b : s_registered)
        if (b && b->mode == mode)
            return b->available && b->available() ? b->create(RENDER_API_VERSION) : nullptr;
    for (const RenderBootstrap *const *b = g_RenderBootstraps; *b; ++b)
        if ((*b)->mode == mode)
            return (*b)->available && (*b)->available() ? (*b)->create(RENDER_API_VERSION) : nullptr;
    return nullptr;
}

// The names of the built-in render modes that draw true-colour sprites, joined by " or ".
const char *trueColourModes() {
    static char names[128];
    if (names[0]) return names;
    for (const RenderBootstrap *const *b = g_RenderBootstraps; *b; ++b) {
        const RenderBackend *t = (*b)->create ? (*b)->create(RENDER_API_VERSION) : nullptr;
        if (!t || !t->sprites || !t->sprites->drawsTrueColour || !(*b)->name) continue;
        const size_t used = std::strlen(names);
        // Two matching backends named A and B give "A or B". The size passed shrinks by what is
        // already used, so a list too long for the buffer is cut but still terminated.
        std::snprintf(names + used, sizeof names - used, "%s%s", used ? " or " : "", (*b)->name);
    }
    return names;
}

} // namespace

// ================================================================== backend table ==

int Render_RegisterBackend(const RenderBootstrap *entry) {
    if (!entry) return 0;
    // An entry of the same mode is replaced before a free slot is looked for, which keeps one
    // entry per mode and lets a replacement succeed when the slots are full. Only the pointer is
    // stored, so the entry must stay alive while registered.
    for (const RenderBootstrap *&slot : s_registered) {
        if (slot && slot->mode == entry->mode) {
            slot = entry;
            return 1;
        }
    }
    for (const RenderBootstrap *&slot : s_registered) {
        if (!slot) {
            slot = entry;
            return 1;
        }
    }
    return 0;
}

int Render_SelectBackend(int mode) {
    const RenderBackend *table = findBackend(mode);
    // A table made for another API version counts as no backend, as its layout may differ from
    // this struct.
    if (table && table->apiVersion != RENDER_API_VERSION) table = nullptr;
    // Empty tables on failure drop the previous backend's functions, so the wrappers below take
    // their no-backend paths instead of calling into it.
    g_Render = table ? *table : RenderBackend{};
    g_SpriteBackend = table && table->sprites ? *table->sprites : SpriteBackend{};
    if (table && table->sprites) {
        g_SpriteBackend.modeName = table->name;
        g_SpriteBackend.trueColourModes = trueColourModes();
    }
    return table != nullptr;
}

void Render_RunPrePresentHook(SprSet *set, int index) {
    if (!Render_PrePresentHook) return;
    SprSet *prevSet = g_RenderTarget.set;
    const int prevIndex = g_RenderTarget.index;
    const RenderClip prevClip = g_RenderClip;
    Render_PrePresentHook(Render_PrePresentUser, set, index);
    // The target goes back first, because selecting it resets the clip to the full target; in the
    // other order the saved clip would be lost.
    Render_SelectTarget(prevSet, prevIndex);
    Render_SetClip(prevClip.x1, prevClip.y1, prevClip.x2, prevClip.y2);
}

int Render_Init(void) {
    if (!SineTable_Build()) {
        ErrorCause_Set(3);
        return 0;
    }
    PalFX_ResetGlobalChecked();
    return 1;
}

int Render_Shutdown(void) {
    if (g_Render.Shutdown) g_Render.Shutdown();
    SineTable_Free();
    return 1;
}

// ================================================================== video mode ==

int Video_SetMode(int gameWidth, int flags, int gameHeight, int windowWidth, int windowHeight, int depth) {
    if (g_Render.windowIsGameSize) {
        windowWidth = gameWidth;
        windowHeight = gameHeight;
    }
    // Cleared first so that a failure before the window opens leaves no pointer to the earlier
    // screen.
    g_Video.screen = nullptr;
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) {
        ErrorCause_Set(4);
        return 0;
    }
    if (!g_Render.OpenWindow) return 0; // no backend for the configured mode
    if (!(flags & VIDEOFLAG_FULLSCREEN)) {
        // SDL reads these variables when it creates the window, so they must be set before
        // OpenWindow.
        setenv("SDL_VIDEO_WINDOW_POS", "center", 1);
        setenv("SDL_VIDEO_CENTERED", "1", 1);
    }
    uint32_t sdlFlags = 0;
    SDL_Surface *screen = g_Render.OpenWindow(windowWidth, windowHeight, depth, flags, &sdlFlags);
    if (!screen) {
        ErrorCause_Set(4);
        return 0;
    }
    g_Video.gameWidth = gameWidth;
    g_Video.gameHeight = gameHeight;
    g_Video.gamePixels = gameWidth * gameHeight;
    g_Video.windowWidth = windowWidth;
    g_Video.windowHeight = windowHeight;
    // Taken from the surface that was opened, not from the request: asking for 16 bits and getting
    // 32 stores depth 32 and 4 bytes per pixel.
    g_Video.depth = screen->format->BitsPerPixel;
    g_Video.bytesPerPixel = bytesForDepth(g_Video.depth);
    g_Video.flags = flags;
    g_Video.sdlFlags = sdlFlags;
    g_Video.screen = screen;
    if (!(flags & VIDEOFLAG_FULLSCREEN)) SDL_ShowCursor(SDL_ENABLE);
    // Runs once g_Video is filled, so the backend can read the new mode there.
    if (g_Render.WindowReady && !g_Render.WindowReady()) return 0;
    // Comes last, since it copies the window size and depth from g_Video and sets the clip from
    // them.
    Render_SelectTarget(nullptr, 0);
    return 1;
}

void Video_Resize(int width, int height) {
    Log_Printf(9, "Video resize event %ix%i\n", width, height);
    if (g_Render.Resize) {
        g_Render.Resize(width, height);
    } else {
        g_Video.windowWidth = width;
        g_Video.windowHeight = height;
    }
}

int Video_HasBorderlessFullscreen(void) {
    return g_Render.SetBorderlessFullscreen != nullptr;
}

int Video_SetBorderlessFullscreen(int on) {
    if ((on != 0) == (g_Video.borderless != 0)) return 1;
    return g_Render.SetBorderlessFullscreen ? g_Render.SetBorderlessFullscreen(on) : 0;
}

uint32_t Video_MapRGB(int r, int g, int b) {
    return g_Render.MapRGB ? g_Render.MapRGB(r, g, b) : 0;
}

void Video_SetSwapControl(int value) {
    if (value == g_Video.swapControl) return;
    if (g_Render.SetSwapControl) g_Render.SetSwapControl(value);
    // Remembered even when the backend has no such function, so repeating a value does nothing.
    g_Video.swapControl = value;
}

// ================================================================== targets ==

SprSet *RenderTarget_Create(int depth, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SprSet *set = SprSet_Create(1, 1);
    if (!set) {
        SetOutOfMemory();
        return nullptr;
    }
    SpriteRec rec;
    memset(&rec, 0, sizeof(rec));
    rec.width = width;
    rec.height = height;
    rec.depth = depth;
    rec.colourCount = depth <= 8 ? (1 << depth) : 0;
    rec.paletteSlot = -1;
    rec.scaleX = rec.scaleY = 1.0f;
    if (!g_Render.CreateTarget || !g_Render.CreateTarget(&rec, depth, width, height)) {
        SprSet_Free(set);
        return nullptr;
    }
    // When adding fails, the pixel data from CreateTarget still belong to rec and are freed apart
    // from the set; after success the set holds them.
    if (!SprSet_AddSprite(set, &rec, 0, 0)) {
        Sprite_Free(&rec);
        SprSet_Free(set);
        return nullptr;
    }
    return set;
}

SDL_Surface *RenderTarget_GetSurface(SprSet *set, int index) {
    SpriteRec *rec = set ? SprSet_GetSprite(set, index) : nullptr;
    if (!rec || rec->kind != SPRKIND_SURFACE) return nullptr;
    return static_cast<SDL_Surface *>(rec->data);
}

int Render_SelectTarget(SprSet *set, int index) {
    if (!set) {
        // BindScreen is needed only when leaving a sprite target; selecting the screen again just
        // refreshes its size and clip.
        const bool changed = g_RenderTarget.set != nullptr;
        g_RenderTarget.set = nullptr;
        g_RenderTarget.index = 0;
        g_RenderTarget.width = g_Video.windowWidth;
        g_RenderTarget.height = g_Video.windowHeight;
        g_RenderTarget.depth = g_Video.depth;
        g_RenderTarget.bytesPerPixel = g_Video.bytesPerPixel;
        g_RenderTarget.pixelCount = 0;
        if (changed && g_Render.BindScreen) g_Render.BindScreen();
        Render_SetClip(0, 0, g_RenderTarget.width, g_RenderTarget.height);
        return 1;
    }
    SpriteRec *rec = SprSet_GetSprite(set, index);
    if (!rec) return 0;
    // Raw and surface sprites need no binding; other kinds depend on the backend accepting them. A
    // refusal returns before g_RenderTarget is touched, so the previous target and clip stay in
    // force.
    if (rec->kind != SPRKIND_RAW && rec->kind != SPRKIND_SURFACE &&
        (!g_Render.BindTarget || !g_Render.BindTarget(rec)))
        return 0;
    g_RenderTarget.set = set;
    g_RenderTarget.index = index;
    g_RenderTarget.width = rec->width;
    g_RenderTarget.height = rec->height;
    g_RenderTarget.depth = rec->depth;
    // Rounds up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
    g_RenderTarget.bytesPerPixel = (rec->depth + 7) / 8;
    g_RenderTarget.pixelCount = rec->width * rec->height;
    Render_SetClip(0, 0, rec->width, rec->height);
    return 1;
}

// Callers step through the rows by the table in *rows when it is set, otherwise by *pitch bytes.
// Sprites that are neither raw nor surface have no pixels to hand out and give 0.
int Render_TargetPixels(uint8_t **base, const int32_t **rows, int *pitch) {
    if (!g_RenderTarget.set) {
        if (!g_Render.ScreenPixels || !g_Render.ScreenPixels(base, pitch)) return 0;
        *rows = nullptr;
        return 1;
    }
    SpriteRec *rec = SprSet_GetSprite(g_RenderTarget.set, g_RenderTarget.index);
    if (!rec) return 0;
    if (rec->kind == SPRKIND_SURFACE) {
        SDL_Surface *s = static_cast<SDL_Surface *>(rec->data);
        if (!s || !s->pixels) return 0;
        *base = static_cast<uint8_t *>(s->pixels);
        if (rec->rows) {
            *rows = rec->rows;
            *pitch = 0;
        } else {
            *rows = nullptr;
            *pitch = s->pitch;
        }
        return 1;
    }
    if (rec->kind == SPRKIND_RAW) {
        if (!rec->data) return 0;
        *base = static_cast<uint8_t *>(rec->data);
        *rows = rec->rows;
        *pitch = rec->width * ((rec->depth + 7) / 8);
        return 1;
    }
    return 0;
}

// Ownership depends on the path: with ReadScreen the caller gets a new surface to free, otherwise
// the live screen or target surface, which it must not free.
SDL_Surface *Render_CaptureScreen(void) {
    if (g_Render.ReadScreen) {
        uint8_t *buf = g_Render.ReadScreen();
        if (!buf) return nullptr;
        const int w = g_RenderTarget.width, h = g_RenderTarget.height;
        SDL_Surface *s =
            SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
        if (s) {
            // Copied row by row because SDL may pad surface rows, while the buffer holds exactly w
            // * 4 bytes for each.
            for (int y = 0; y < h; ++y)
                memcpy(static_cast<uint8_t *>(s->pixels) + y * s->pitch, buf + static_cast<size_t>(y) * w * 4,
                       static_cast<size_t>(w) * 4);
        }
        free(buf);
        return s;
    }
    if (!g_RenderTarget.set) return g_Video.screen;
    return RenderTarget_GetSurface(g_RenderTarget.set, g_RenderTarget.index);
}

// ================================================================== clip ==

void Render_SetClip(int x1, int y1, int x2, int y2) {
    const int w = g_RenderTarget.width, h = g_RenderTarget.height;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    // The start stays inside the target: at a width of 640, 700 to 800 becomes 639 to 640, one
    // column, while -50 to -10 becomes 0 to 0, which is empty.
    if (x1 > w - 1) x1 = w - 1;
    if (y1 > h - 1) y1 = h - 1;
    if (x1 < 0) x1 = 0; // an empty target
    if (y1 < 0) y1 = 0;
    if (x2 < x1) x2 = x1;
    if (y2 < y1) y2 = y1;
    if (x2 > w) x2 = w;
    if (y2 > h) y2 = h;
    if (x2 < x1) x2 = x1;
    if (y2 < y1) y2 = y1;
    g_RenderClip.x1 = x1;
    g_RenderClip.y1 = y1;
    g_RenderClip.x2 = x2;
    g_RenderClip.y2 = y2;
    g_RenderClip.width = x2 - x1;
    g_RenderClip.height = y2 - y1;
    // Pixels from the end of one clipped row to the start of the next: a clip from 100 to 300 on a
    // target 640 wide gives 440.
    g_RenderClip.rowSkip = w - (x2 - x1);
    if (g_Render.ApplyClip) g_Render.ApplyClip();
}

void Render_SetClipScaled(float x1, float y1, float x2, float y2, float sx, float sy) {
    // Rounds to the nearest integer with halves going up: 2.5 gives 3 and -2.5 gives -2. The cast
    // drops any extra precision of the product before 0.5 is added.
    auto r = [](float v, float s) { return SatTrunc(std::floor(static_cast<float>(v * s) + 0.5f)); };
    Render_SetClip(r(x1, sx), r(y1, sy), r(x2, sx), r(y2, sy));
}
