/*
 * Asks the X server how windows are stacked and which window owns another, through a connection
 * opened for the one call and closed when its handle goes out of scope. A stacking question climbs
 * from the window to the root's child that holds it, then looks that child up in the root's list
 * of children, so framed and unframed windows are compared on one level. Without a display the
 * answers are -1, 0 or false.
 */
#include "tests/editor-common/xstacking.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display *d) const {
        if (d) XCloseDisplay(d);
    }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

DisplayHandle openDisplay() {
    return DisplayHandle(XOpenDisplay(std::getenv("DISPLAY")));
}

// The children of `parent`, lowest first; false when the server knows no such window.
bool children(Display *d, Window parent, std::vector<Window> *out, Window *itsParent = nullptr) {
    Window root = 0, up = 0, *list = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, parent, &root, &up, &list, &count)) return false;
    // Xlib allocates the list, so it is copied before XFree; a window without children gives a
    // null list and a count of 0, which leaves `out` empty.
    out->assign(list, list + count);
    if (list) XFree(list);
    if (itsParent) *itsParent = up;
    return true;
}

// The child of the root window that holds `window` (the window itself, or the frame a window
// manager put it in); 0 when there is none.
Window topLevelOf(Display *d, Window window) {
    const Window root = DefaultRootWindow(d);
    std::vector<Window> ignored;
    // The root's parent is 0, so starting from the root ends the loop and gives 0.
    for (Window w = window; w;) {
        Window up = 0;
        if (!children(d, w, &ignored, &up)) return 0;
        if (up == root) return w;
        w = up;
    }
    return 0;
}

int placeOn(Display *d, Window window) {
    const Window top = topLevelOf(d, window);
    std::vector<Window> stack;
    if (!top || !children(d, DefaultRootWindow(d), &stack)) return -1;
    for (size_t i = 0; i < stack.size(); ++i)
        if (stack[i] == top) return int(i);
    return -1;
}

} // namespace

int stackingPlace(unsigned long window) {
    DisplayHandle d = openDisplay();
    return d ? placeOn(d.get(), Window(window)) : -1;
}

unsigned long transientFor(unsigned long window) {
    DisplayHandle d = openDisplay();
    Window owner = 0;
    if (!d || !XGetTransientForHint(d.get(), Window(window), &owner)) return 0;
    return owner;
}

bool stackedOver(unsigned long upper, unsigned long lower, std::string *why) {
    DisplayHandle d = openDisplay();
    if (!d) {
        if (why) *why = "no X display";
        return false;
    }
    const int up = placeOn(d.get(), Window(upper)), low = placeOn(d.get(), Window(lower));
    // Two windows inside the same top-level window get equal places, so neither counts as lying
    // over the other.
    if (up >= 0 && low >= 0 && up > low) return true;
    if (why)
        *why = "window " + std::to_string(upper) + " lies at " + std::to_string(up) +
               " of the stack, window " + std::to_string(lower) + " at " + std::to_string(low) +
               " (0 the lowest)";
    return false;
}
