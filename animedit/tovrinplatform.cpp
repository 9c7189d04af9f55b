// The platform layer (the program's entry is main.cpp).
#include "animedit/tovrinplatform.h"

#include <allegro.h>

#include <cstdio>

int Platform_GfxDriver(int32_t driver) {
    switch (driver) {
    case -1:
        return -1;
    case TOVRIN_GFX_DIRECTX_SAFE:
        return GFX_SAFE;
    case TOVRIN_GFX_DIRECTX_WIN:
    case TOVRIN_GFX_DIRECTX_OVL:
    case TOVRIN_GFX_GDI:
        return GFX_AUTODETECT_WINDOWED;
    default: // ACCEL, SOFT
        return GFX_AUTODETECT_FULLSCREEN;
    }
}

bool Platform_IsWindowedDriver(int32_t driver) {
    return driver == TOVRIN_GFX_DIRECTX_WIN || driver == TOVRIN_GFX_DIRECTX_OVL || driver == TOVRIN_GFX_GDI;
}

void Platform_MessageBox(const char *title, const char *text) {
    fprintf(stderr, "%s: %s\n", title, text);
    fflush(stderr);
}
