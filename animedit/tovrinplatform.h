// tovrin's platform layer: the fatal message box, the size of window the desktop shows whole and
// the graphics driver names of the
// configuration file (the program entry is main.cpp). The configuration names Windows drivers; on
// this platform each stands for an Allegro driver of the same kind (full screen or
// windowed).
#ifndef TK_ANIMEDIT_TOVRINPLATFORM_H
#define TK_ANIMEDIT_TOVRINPLATFORM_H

#include <cstdint>

#define TOVRIN_DRIVER_ID(a, b, c, d) ((int32_t)(((a) << 24) | ((b) << 16) | ((c) << 8) | (d)))
// The drivers the configuration's dxmode names, by their four-character codes.
enum : int32_t {
    TOVRIN_GFX_DIRECTX_ACCEL = TOVRIN_DRIVER_ID('D', 'X', 'A', 'C'),
    TOVRIN_GFX_DIRECTX_SOFT = TOVRIN_DRIVER_ID('D', 'X', 'S', 'O'),
    TOVRIN_GFX_DIRECTX_SAFE = TOVRIN_DRIVER_ID('D', 'X', 'S', 'A'),
    TOVRIN_GFX_DIRECTX_WIN = TOVRIN_DRIVER_ID('D', 'X', 'W', 'N'),
    TOVRIN_GFX_DIRECTX_OVL = TOVRIN_DRIVER_ID('D', 'X', 'O', 'V'),
    TOVRIN_GFX_GDI = TOVRIN_DRIVER_ID('G', 'D', 'I', 'B'),
};

// The Allegro driver that stands for a configured driver (-1 stays -1).
int Platform_GfxDriver(int32_t driver);
// True for the windowed drivers (WIN, OVL, GDI), which run at the desktop's depth.
bool Platform_IsWindowedDriver(int32_t driver);
// The largest inside of a window that the desktop shows whole: the work area the window manager
// leaves (the screen less its panels) less the frame it puts around a window. False when there is
// no display to ask.
bool Platform_UsableWindowSize(int *width, int *height);
// The message box without owner, brought to the foreground. Here: the title and the text
// on the standard error stream.
void Platform_MessageBox(const char *title, const char *text);

#endif
