/*
 * Turns a decimal window id into a number, then sends that window one client message over an X
 * connection opened just for the call.
 */
#include "tests/e2e/xwindowclose.h"

#include <X11/Xlib.h>

#include <cstdlib>

bool AskWindowToClose(const std::string &window) {
    char *end = nullptr;
    const unsigned long id = std::strtoul(window.c_str(), &end, 10);
    // "12x" stops the parse at 'x' and is refused; an empty string also ends at '\0', so it needs
    // its own test.
    if (window.empty() || *end != '\0') return false;
    Display *display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the X server delivers the event to the client that created the
    // window.
    const Status sent = XSendEvent(display, id, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return sent != 0;
}
