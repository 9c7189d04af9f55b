// Window capture through Xlib.
#include "tests/animedit/xcapture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>

// The window whose title is the name, or begins with it and " - " (what follows names the file).
static Window find_named(Display *d, Window w, const char *name) {
    // The window itself is tried before its children, so when a parent and a child both carry a
    // matching title the parent is returned.
    char *title = nullptr;
    if (XFetchName(d, w, &title) && title) {
        const size_t n = strlen(name);
        // The length test relies on the first comparison: once n characters agree, title[n] exists
        // and can be read. For the name "abc", "abc" and "abc - x.png" match, while "abcd" and
        // "abc-x" do not.
        bool match = strncmp(title, name, n) == 0 && (title[n] == 0 || strncmp(title + n, " - ", 3) == 0);
        XFree(title);
        if (match) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        // Depth first; a hit at any depth ends the loop here and in every caller above it.
        for (unsigned i = 0; i < n && !found; i++)
            found = find_named(d, children[i], name);
        // Xlib allocated the list, and gives null for a window without children.
        if (children) XFree(children);
    }
    return found;
}

// Scales one colour field of a pixel to 0..255. With mask 0xF800 the shift is 11 and the mask
// becomes 31, so a field of 16 gives 16 * 255 / 31 = 131 and a field of 31 gives 255.
static int channel(unsigned long p, unsigned long mask) {
    // An empty mask has no low bit to find, so the loop below would never end.
    if (!mask) return 0;
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    unsigned long v = (p >> shift) & mask;
    return int(v * 255 / mask);
}

// An X error (a window that went or is not shown yet) fails the request that caused it, not the
// test's process.
static int s_xErrors = 0;
static int count_error(Display *, XErrorEvent *) {
    s_xErrors++;
    return 0;
}

// Reads the window's pixels into rgb. The outputs are written only once the image is in hand, so a
// false return leaves them as they were.
static bool capture(Display *d, Window w, int *width, int *height, std::vector<uint8_t> *rgb) {
    XWindowAttributes at;
    // A w of 0 is find_named's "none". XGetImage needs a viewable window, hence the map state test
    // before it.
    if (!w || !XGetWindowAttributes(d, w, &at) || at.map_state != IsViewable) return false;
    s_xErrors = 0;
    XErrorHandler was = XSetErrorHandler(count_error);
    XImage *img = XGetImage(d, w, 0, 0, (unsigned)at.width, (unsigned)at.height, AllPlanes, ZPixmap);
    // Errors arrive asynchronously; the sync brings in those of the request above while
    // count_error is still installed.
    XSync(d, False);
    XSetErrorHandler(was);
    if (img && s_xErrors) {
        XDestroyImage(img);
        img = nullptr;
    }
    if (!img) return false;
    *width = at.width;
    *height = at.height;
    rgb->resize(size_t(at.width) * size_t(at.height) * 3);
    for (int y = 0; y < at.height; y++)
        for (int x = 0; x < at.width; x++) {
            unsigned long p = XGetPixel(img, x, y);
            // Rows are packed without padding: at width 100, pixel (2, 1) starts at byte (100 + 2)
            // * 3 = 306.
            uint8_t *o = &(*rgb)[(size_t(y) * size_t(at.width) + size_t(x)) * 3];
            o[0] = uint8_t(channel(p, img->red_mask));
            o[1] = uint8_t(channel(p, img->green_mask));
            o[2] = uint8_t(channel(p, img->blue_mask));
        }
    XDestroyImage(img);
    return true;
}

bool CaptureWindow(const std::string &display, const char *name, int *width, int *height,
                   std::vector<uint8_t> *rgb) {
    Display *d = XOpenDisplay(display.c_str());
    if (!d) return false;
    bool ok = capture(d, find_named(d, DefaultRootWindow(d), name), width, height, rgb);
    XCloseDisplay(d);
    return ok;
}

bool CaptureScreen(const std::string &display, int *width, int *height, std::vector<uint8_t> *rgb) {
    Display *d = XOpenDisplay(display.c_str());
    if (!d) return false;
    bool ok = capture(d, DefaultRootWindow(d), width, height, rgb);
    XCloseDisplay(d);
    return ok;
}

bool SetWorkArea(const std::string &display, long x, long y, long w, long h) {
    Display *d = XOpenDisplay(display.c_str());
    if (!d) return false;
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the element
    // type must stay long.
    long area[4] = {x, y, w, h};
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, (unsigned char *)area, 4);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

// The 32-bit items of a window's property.
static std::vector<long> property(Display *d, Window w, const char *name) {
    std::vector<long> out;
    Atom type;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Reads at most 64 items and deletes nothing. A property that is not set still returns
    // Success, but with null data, and the result is then empty.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32)
            for (unsigned long i = 0; i < count; i++)
                out.push_back(((long *)data)[i]);
        XFree(data);
    }
    return out;
}

bool HasWindowManager(const std::string &display) {
    Display *d = XOpenDisplay(display.c_str());
    if (!d) return false;
    // Only the presence of the property counts; the window it names is not checked.
    bool has = !property(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK").empty();
    XCloseDisplay(d);
    return has;
}

bool WindowPlace(const std::string &display, const char *name, int inside[4], long frame[4]) {
    Display *d = XOpenDisplay(display.c_str());
    if (!d) return false;
    Window w = find_named(d, DefaultRootWindow(d), name), child;
    XWindowAttributes at;
    // The attributes give x and y relative to the parent, which may be the window manager's frame,
    // so the inside's corner is translated to root coordinates instead. A w of 0 stops the chain
    // before any request.
    bool ok = w && XGetWindowAttributes(d, w, &at) &&
              XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &inside[0], &inside[1], &child);
    if (ok) {
        inside[2] = at.width;
        inside[3] = at.height;
        std::vector<long> f = property(d, w, "_NET_FRAME_EXTENTS");
        for (size_t i = 0; i < 4; i++)
            frame[i] = i < f.size() ? f[i] : 0;
    }
    XCloseDisplay(d);
    return ok;
}

std::string WindowTitle(const std::string &display, const char *name) {
    Display *d = XOpenDisplay(display.c_str());
    if (!d) return "";
    std::string out;
    Window w = find_named(d, DefaultRootWindow(d), name);
    char *title = nullptr;
    if (w && XFetchName(d, w, &title) && title) {
        out = title;
        XFree(title);
    }
    XCloseDisplay(d);
    return out;
}

std::string WindowId(const std::string &display, const char *name) {
    Display *d = XOpenDisplay(display.c_str());
    if (!d) return "";
    Window w = find_named(d, DefaultRootWindow(d), name);
    XCloseDisplay(d);
    // The id is a plain number, so it can still be used after the connection is closed.
    return w ? std::to_string((unsigned long)w) : "";
}
