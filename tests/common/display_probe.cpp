/*
 * Runs the probe program once per question and display and turns its result into a skip reason,
 * where an empty string means the display will do. Both public functions go through Ask, which
 * keeps the good answers as well as the reasons.
 */
#include "tests/common/display_probe.h"

#include <cstdlib>
#include <map>

#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace tkt {

namespace {

// The probe's answer for the current DISPLAY, asked once.
std::string Ask(const char *what) {
    static std::map<std::string, std::string> answers;
    const char *display = std::getenv("DISPLAY");
    // DISPLAY is part of the key, so a test that changes it gets a new probe run; unset and empty
    // share one key.
    const std::string key = std::string(what) + " " + (display ? display : "");
    auto known = answers.find(key);
    if (known != answers.end()) return known->second;
    ToolOptions options;
    // the OpenGL driver keeps what it allocates for the process
    options.env = {"ASAN_OPTIONS=detect_leaks=0"};
    options.timeoutSeconds = 60;
    const ToolRun run = RunTool(TK_BIN_DIR "/tk_test_display_probe", {what}, CurrentDir(), options);
    std::string why;
    if (run.exitCode != 0) {
        why = run.out.empty() ? "the display probe failed (exit " + std::to_string(run.exitCode) + ")"
                              : run.out;
        // The probe ends its reason with a newline, which would break up a skip message.
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
    }
    return answers[key] = why;
}

} // namespace

std::string NoXDisplay() {
    return Ask("window");
}

std::string NoOpenGL() {
    return Ask("opengl");
}

} // namespace tkt
