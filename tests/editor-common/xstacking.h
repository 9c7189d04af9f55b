// The program's windows as the X server keeps them: their stacking order (what lies over what on
// the screen) and the window each names as its owner (WM_TRANSIENT_FOR, which a window manager
// reads to keep a dialog over its window). Read on the display named by DISPLAY, in a connection
// of the test's own, so that what Qt believes plays no part.
#ifndef PM3_TESTS_EDITOR_COMMON_XSTACKING_H
#define PM3_TESTS_EDITOR_COMMON_XSTACKING_H

#include <string>

// The place of the window's top-level window on the screen's stack (0 the lowest; with a window
// manager the frame it put the window in), -1 when the server has no such window.
int stackingPlace(unsigned long window);
// The window named as the window's owner (WM_TRANSIENT_FOR), 0 when it names none.
unsigned long transientFor(unsigned long window);
// Whether `upper` lies over `lower` on the screen; `why` says where each lies when not.
bool stackedOver(unsigned long upper, unsigned long lower, std::string *why);

#endif
