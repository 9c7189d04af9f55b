// Whether the X display the tests run with (DISPLAY) can show a window, and draw with OpenGL:
// the tests that need one skip with the reason when it cannot. Asked of a program of its own
// (tk_test_display_probe), so that no OpenGL driver is loaded into the test's process; the
// answer is kept for the process.
#pragma once

#include <string>

namespace tkt {

// Why a program cannot open a window on the display ("" when it can): DISPLAY not set, or a
// display that takes no clients.
std::string NoXDisplay();
// Why a program cannot draw there with OpenGL 2.0 or later ("" when it can): no display, no
// OpenGL on it, or an older version.
std::string NoOpenGL();

} // namespace tkt
