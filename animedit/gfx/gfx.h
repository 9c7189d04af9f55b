// tovrin's graphics set-up around Allegro 4: video mode and colour depth, display pages,
// the red/blue swap for 32-bit and GDI displays, the sine table, the global palette
// effect and the trans-name parser. Every operation returns 1 on success and 0 on failure
// and prints nothing; failures leave the library error code (3 start-up, 4 video mode).
#ifndef TK_ANIMEDIT_GFX_GFX_H
#define TK_ANIMEDIT_GFX_GFX_H

#include <cstdint>

struct BITMAP;

enum { SINE_ENTRIES = 3600 };

struct GfxState {
    int32_t driver;
    int32_t width, height, pixels; // pixels = width x height
    int32_t depth, bytesPerPixel;
    int32_t caps;     // bit 0 the driver can scroll, bit 1 it can triple-buffer
    int32_t pageMode; // 0 single buffer, 1 two video pages
    int32_t autoFlip;
    BITMAP *pageA, *pageB;
    BITMAP *drawPage; // the screen in page mode 0
    int32_t swapRedBlue;
    int32_t closeFlag;
    int32_t wordWrap; // 0 off, 1 wrap, 2 wrap and drop a trailing space
    int32_t effectMode;
    uint8_t *work; // 4096 bytes
    int32_t *sine; // the SineTable, SINE_ENTRIES entries
};

extern GfxState g_gfx;

// entry i = sin(i / 8 degrees) x 1024 truncated; 0, 720, 1440, 2160 and 2880 exact.
int32_t *Gfx_BuildSineTable();

int Gfx_StartLibrary();
void Gfx_OnWindowClose();
int Gfx_Init();
int Gfx_SetEffectMode(int mode);
// driver -1 changes nothing (1).
int Gfx_SetMode(int driver, int width, int height, int depth);
void Gfx_SwapRedBlue16(int on);
int Gfx_SetPageMode(int mode, int autoFlip);
void Gfx_Flip();
void Gfx_ClearScreen();
void Gfx_Shutdown();

int Int_Sign(int32_t n);
// "none" 0, "add" 1, "addalpha" 3 (factors kept), "add1" 3 with 256 and 128, "sub" 2,
// "" and "default" -1, anything else -2; case ignored.
int Trans_Parse(const char *name, int32_t *source, int32_t *dest);

#endif
