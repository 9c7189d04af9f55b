// Asking a window on the test's X display to close, as a window manager's close button does:
// the window gets the WM_DELETE_WINDOW message of the X protocols and decides itself.
#pragma once

#include <string>

// Sends the message to the window (its id in decimal, as xdotool gives it) on the display named
// by $DISPLAY; false when the display or the window cannot be reached.
bool AskWindowToClose(const std::string &window);
