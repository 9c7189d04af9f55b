// Shared fixtures of the match tests: a host record over test values, sprite archives and
// text-group files made by code, and text goldens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/match/matchhost.h"
#include "engine/scene/scenescreen.h"
#include "tests/common/testhost.h"

struct TxtParse;

namespace mt {

// A host record over values of the test, handed to the test program's match state while the
// object lives (the values it does not set are those of the host it replaces); code that runs
// with no match is handed `&host`.
struct TestHost : tkt::ScopedHost {
    double width, height;
    int paused = 0, soundOn = 0, drawShadows = 1, stageFit = 0, demoMode = 0, demoPlayBgm = 1;
    int demoFightEndTime = 0;
    float zoomOut = 0;
    explicit TestHost(double w = 320, double h = 240);
};

// An 8-bit sprite of the test palette (rt::testColour; index 0 transparent).
struct Pic {
    int group, number, w, h, axisX, axisY;
    std::vector<uint8_t> pixels;
};
// w x h of one colour index.
Pic Solid(int group, int number, int w, int h, int axisX, int axisY, uint8_t index);
// Row y of the picture in colour index y + 1 (each row its own colour).
Pic Rows(int group, int number, int w, int h, int axisX, int axisY);
// A version 2.01 sprite archive of the pictures with the test palette; false when not written.
bool WriteSff(const std::string &path, const std::vector<Pic> &pics);
// Writes the text and opens it as text groups (null when that fails).
TxtParse *OpenText(const std::string &path, const std::string &text);
// The RGB565 value the test palette gives colour index i.
uint16_t Colour565(int i);

// Compares text with tests/match/golden/<name>; TK_UPDATE_GOLDEN rewrites the golden. On a
// mismatch <name>.actual is written in the working folder and named in the failure.
void ExpectTextGolden(const std::string &name, const std::string &text);

// The screen of a host, which a scene read with it is laid out across.
inline SceneScreen ScreenOf(const MatchHost *host) {
    return SceneScreen{host->user, host->screenWidth, host->screenHeight};
}

} // namespace mt
