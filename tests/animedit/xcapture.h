// The picture of a named window on an X display, as RGB bytes (test helper). A window is named by
// its title, or the start of its title before " - " (tovrin's names the file it shows).
#ifndef TESTS_ANIMEDIT_XCAPTURE_H
#define TESTS_ANIMEDIT_XCAPTURE_H

#include <cstdint>
#include <string>
#include <vector>

bool CaptureWindow(const std::string &display, const char *name, int *width, int *height,
                   std::vector<uint8_t> *rgb);
// The title of the named window ("" when there is none).
std::string WindowTitle(const std::string &display, const char *name);
// The named window's id, in decimal as xdotool gives it ("" when there is none).
std::string WindowId(const std::string &display, const char *name);
// The whole screen of the display, as RGB bytes.
bool CaptureScreen(const std::string &display, int *width, int *height, std::vector<uint8_t> *rgb);

// What a desktop's panel does: the root window's _NET_WORKAREA (one desktop) becomes x, y, w, h.
bool SetWorkArea(const std::string &display, long x, long y, long w, long h);
// Whether a window manager runs on the display (it names its window in _NET_SUPPORTING_WM_CHECK).
bool HasWindowManager(const std::string &display);
// Where the named window lies on the screen: its inside (x, y, width, height in screen pixels)
// and the frame the window manager put around it (left, right, top, bottom; 0 without one).
bool WindowPlace(const std::string &display, const char *name, int inside[4], long frame[4]);

#endif
