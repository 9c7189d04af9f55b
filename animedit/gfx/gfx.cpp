// Graphics set-up and shutdown.
#include "animedit/gfx/gfx.h"

#include <allegro.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "animedit/base/lib.h"
#include "animedit/data/paletteentry.h"
#include "animedit/data/sffread.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/target.h"

// Brings Allegro up, opens a video mode and keeps what is known about that mode in g_gfx.
// Gfx_StartLibrary comes first, since the mode and page calls need Allegro installed. Gfx_SetMode
// records size and depth, Gfx_SetPageMode creates its two video pages from that record, and
// Gfx_Flip alternates between them through drawPage. In page mode 0 drawPage is the screen itself.
GfxState g_gfx;

int32_t *Gfx_BuildSineTable() {
    int32_t *t = (int32_t *)Lib_Calloc(SINE_ENTRIES, sizeof(int32_t));
    if (!t) return nullptr;
    for (int i = 0; i < SINE_ENTRIES; i++)
        t[i] = (int32_t)(sin((double)i / 8.0 * M_PI / 180.0) * 1024.0);
    // The cast drops fractions, so a sine a hair under 1 would give 1023; the quarter turns are
    // therefore written exactly. An index is degrees x 8, so 90 degrees is entry 720.
    t[0] = 0;
    t[720] = 1024;
    t[1440] = 0;
    t[2160] = -1024;
    t[2880] = 0;
    return t;
}

void Gfx_OnWindowClose() {
    g_gfx.closeFlag = 1;
}

int Gfx_StartLibrary() {
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) {
        Lib_SetMessage("Can't start Allegro: %s", allegro_error[0] ? allegro_error : "no reason given");
        return 0;
    }
    if (system_driver && system_driver->set_close_button_callback)
        set_close_button_callback(Gfx_OnWindowClose);
    Lib_SetError(0);
    Lib_ClearMessage();
    return 1;
}

// Creates just the parts that don't exist yet, so calling again after a failure retries the
// missing ones and leaks nothing.
int Gfx_Init() {
    if (!g_gfx.work) g_gfx.work = (uint8_t *)Lib_Calloc(4096, 1);
    if (!g_gfx.sine) g_gfx.sine = Gfx_BuildSineTable();
    if (!g_gfx.work || !g_gfx.sine || (!g_globalEffect && !GlobalEffect_Create())) {
        Lib_SetError(3);
        return 0;
    }
    return 1;
}

int Gfx_SetEffectMode(int mode) {
    if (mode < 0 || mode > 2) return 0;
    g_gfx.effectMode = mode;
    g_globalEffectMode = mode;
    return 1;
}

// Video pages belong to the current mode, so they go before a new one is set. drawPage falls back
// to the screen so that it doesn't point at a destroyed page.
static void destroy_pages() {
    if (g_gfx.pageA) destroy_bitmap(g_gfx.pageA);
    if (g_gfx.pageB) destroy_bitmap(g_gfx.pageB);
    g_gfx.pageA = g_gfx.pageB = nullptr;
    g_gfx.pageMode = 0;
    g_gfx.autoFlip = 0;
    g_gfx.drawPage = screen;
}

int Gfx_SetMode(int driver, int width, int height, int depth) {
    if (driver == -1) return 1;
    destroy_pages();
    set_color_depth(8);
    set_color_depth(depth);
    if (set_gfx_mode(driver, width, height, 0, 0) != 0) {
        Lib_SetError(4);
        return 0;
    }
    g_gfx.caps =
        ((gfx_capabilities & GFX_CAN_SCROLL) ? 1 : 0) | ((gfx_capabilities & GFX_CAN_TRIPLE_BUFFER) ? 2 : 0);
    g_gfx.width = width;
    g_gfx.height = height;
    g_gfx.pixels = width * height;
    g_gfx.depth = depth;
    g_gfx.bytesPerPixel = depth == 8 ? 1 : depth == 24 ? 3 : depth == 32 ? 4 : 2;
    SpriteLoad_SetTargetDepth(depth);
    g_gfx.drawPage = screen;
    g_gfx.driver = driver;
    g_gfx.swapRedBlue = 0;
    return 1;
}

// Exchanging the shifts twice restores them, so a repeated call with the same setting must return
// early or it would undo the first.
void Gfx_SwapRedBlue16(int on) {
    on = on ? 1 : 0;
    if (on == g_gfx.swapRedBlue) return;
    g_gfx.swapRedBlue = on;
    int r = _rgb_r_shift_16;
    _rgb_r_shift_16 = _rgb_b_shift_16;
    _rgb_b_shift_16 = r;
}

int Gfx_SetPageMode(int mode, int autoFlip) {
    if (mode == g_gfx.pageMode) return 1;
    if (mode != 0 && mode != 1) return 0;
    destroy_pages();
    if (mode == 1) {
        BITMAP *a = create_video_bitmap(g_gfx.width, g_gfx.height);
        if (!a) return 0;
        BITMAP *b = create_video_bitmap(g_gfx.width, g_gfx.height);
        // Two pages or none: the first is given back, and destroy_pages has already left the state
        // in mode 0.
        if (!b) {
            destroy_bitmap(a);
            return 0;
        }
        clear_to_color(a, 0);
        clear_to_color(b, 0);
        g_gfx.pageA = a;
        g_gfx.pageB = b;
        g_gfx.drawPage = b;
        g_gfx.autoFlip = autoFlip;
    }
    g_gfx.pageMode = mode;
    return 1;
}

void Gfx_Flip() {
    if (g_gfx.pageMode != 1) return;
    if (g_gfx.drawPage != g_gfx.pageA && g_gfx.drawPage != g_gfx.pageB) return;
    show_video_bitmap(g_gfx.drawPage);
    g_gfx.drawPage = g_gfx.drawPage == g_gfx.pageA ? g_gfx.pageB : g_gfx.pageA;
}

void Gfx_ClearScreen() {
    if (screen) clear_to_color(screen, 0);
}

void Gfx_Shutdown() {
    if (g_gfx.pageA) destroy_bitmap(g_gfx.pageA);
    if (g_gfx.pageB) destroy_bitmap(g_gfx.pageB);
    g_gfx.pageA = g_gfx.pageB = nullptr;
    g_gfx.pageMode = 0;
    GlobalEffect_Destroy();
    Lib_Free(g_gfx.work);
    Lib_Free(g_gfx.sine);
    g_gfx.work = nullptr;
    g_gfx.sine = nullptr;
}

int Int_Sign(int32_t n) {
    return n > 0 ? 1 : n < 0 ? -1 : 0;
}

// The factors are written for "add1" alone: 256 is the full source and 128 half the destination.
// Either pointer may be null.
int Trans_Parse(const char *name, int32_t *source, int32_t *dest) {
    if (!name || !*name || !strcasecmp(name, "default")) return -1;
    if (!strcasecmp(name, "none")) return 0;
    if (!strcasecmp(name, "add")) return 1;
    if (!strcasecmp(name, "addalpha")) return 3;
    if (!strcasecmp(name, "add1")) {
        if (source) *source = 256;
        if (dest) *dest = 128;
        return 3;
    }
    if (!strcasecmp(name, "sub")) return 2;
    return -2;
}
