// Window capture through Xlib.
#include "tests/animedit/xcapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

static Window find_named(Display *d, Window w, const char *name) {
    char *title = nullptr;
    if (XFetchName(d, w, &title) && title) {
        bool match = strcmp(title, name) == 0;
        XFree(title);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; i++)
            found = find_named(d, children[i], name);
        if (children) XFree(children);
    }
    return found;
}

static int channel(unsigned long p, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    unsigned long v = (p >> shift) & mask;
    return int(v * 255 / mask);
}

bool CaptureWindow(const std::string &display, const char *name, int *width, int *height,
                   std::vector<uint8_t> *rgb) {
    Display *d = XOpenDisplay(display.c_str());
    if (!d) return false;
    Window w = find_named(d, DefaultRootWindow(d), name);
    bool ok = false;
    XWindowAttributes at;
    if (w && XGetWindowAttributes(d, w, &at)) {
        XImage *img = XGetImage(d, w, 0, 0, (unsigned)at.width, (unsigned)at.height, AllPlanes, ZPixmap);
        if (img) {
            *width = at.width;
            *height = at.height;
            rgb->resize(size_t(at.width) * size_t(at.height) * 3);
            for (int y = 0; y < at.height; y++)
                for (int x = 0; x < at.width; x++) {
                    unsigned long p = XGetPixel(img, x, y);
                    uint8_t *o = &(*rgb)[(size_t(y) * size_t(at.width) + size_t(x)) * 3];
                    o[0] = uint8_t(channel(p, img->red_mask));
                    o[1] = uint8_t(channel(p, img->green_mask));
                    o[2] = uint8_t(channel(p, img->blue_mask));
                }
            XDestroyImage(img);
            ok = true;
        }
    }
    XCloseDisplay(d);
    return ok;
}
