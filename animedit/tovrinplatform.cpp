// The platform layer (the program's entry is main.cpp).
#include "animedit/tovrinplatform.h"

#include <allegro.h>
#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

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

namespace {

// The 32-bit items of a property of a window (any type), or false when it has none.
bool window_property(Display *d, Window w, const char *name, std::vector<long> *out) {
    Atom atom = XInternAtom(d, name, True);
    if (atom == None) return false;
    Atom type;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, w, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success ||
        !data)
        return false;
    if (format == 32)
        for (unsigned long i = 0; i < count; i++)
            out->push_back(((long *)data)[i]);
    XFree(data);
    return !out->empty();
}

// The frame (left, right, top, bottom) the window manager puts around a window: asked for a window
// that is never shown (_NET_REQUEST_FRAME_EXTENTS), the answer comes as its _NET_FRAME_EXTENTS,
// within a second.
bool frame_extents(Display *d, long frame[4]) {
    Window root = DefaultRootWindow(d);
    Window w = XCreateSimpleWindow(d, root, 0, 0, 320, 240, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    XEvent ask = {};
    ask.xclient.type = ClientMessage;
    ask.xclient.window = w;
    ask.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    ask.xclient.format = 32;
    XSendEvent(d, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &ask);
    XFlush(d);
    bool got = false;
    for (int waited = 0; !got && waited < 1000; waited += 50) {
        std::vector<long> v;
        if (window_property(d, w, "_NET_FRAME_EXTENTS", &v) && v.size() >= 4) {
            for (int i = 0; i < 4; i++)
                frame[i] = v[(size_t)i];
            got = true;
            break;
        }
        pollfd p = {ConnectionNumber(d), POLLIN, 0};
        if (!XPending(d)) poll(&p, 1, 50);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
    XDestroyWindow(d, w);
    return got;
}

} // namespace

bool Platform_UsableWindowSize(int *width, int *height) {
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window root = DefaultRootWindow(d);
    long w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    // the work area of the current desktop: the screen less the panels
    std::vector<long> area, desktop;
    if (window_property(d, root, "_NET_WORKAREA", &area) && area.size() >= 4) {
        size_t i = window_property(d, root, "_NET_CURRENT_DESKTOP", &desktop) ? (size_t)desktop[0] * 4 : 0;
        if (i + 4 > area.size()) i = 0;
        if (area[i + 2] > 0 && area[i + 2] < w) w = area[i + 2];
        if (area[i + 3] > 0 && area[i + 3] < h) h = area[i + 3];
    }
    // less the frame of a window manager (a generous one when it does not say)
    std::vector<long> manager;
    if (window_property(d, root, "_NET_SUPPORTING_WM_CHECK", &manager)) {
        long frame[4] = {8, 8, 32, 8};
        frame_extents(d, frame);
        w -= frame[0] + frame[1];
        h -= frame[2] + frame[3];
    }
    XCloseDisplay(d);
    *width = (int)w;
    *height = (int)h;
    return true;
}
