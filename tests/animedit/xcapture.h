// The picture of a named window on an X display, as RGB bytes (test helper).
#ifndef TESTS_ANIMEDIT_XCAPTURE_H
#define TESTS_ANIMEDIT_XCAPTURE_H

#include <cstdint>
#include <string>
#include <vector>

bool CaptureWindow(const std::string &display, const char *name, int *width, int *height,
                   std::vector<uint8_t> *rgb);

#endif
