// Frames a second of the whole game in a match: the optimised tarko runs a seeded match of two
// computer players (the kit's two characters on the kit's stage, 640 x 480, the fight screen,
// sparks and explods drawn every frame, nothing paced: the configuration's "speedup") on one
// core, in render mode 0 and in render mode 2 under the software GL rasteriser
// (LIBGL_ALWAYS_SOFTWARE=1). A run closes its window at a given game tick (the test hook
// TK_TEST_QUIT_TICK); the time of one frame is the difference between a long and a short run
// of the same match over the difference of their ticks, so that start-up, loading and shut-down
// cancel out. Rows: mode 0's rate as a multiple of 60 frames a second (target at least 10, that
// is a frame in at most a tenth of the 16.67 ms frame), presenting into a window of the X display
// and, for the engine's own share, with SDL's dummy video driver; and mode 2's frame time
// against mode 0's (both presenting into a window).
#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace {

// the ticks of the short and the long run, and the rounds of both (fewer in the short mode)
int ShortTicks() {
    return tkb::Sized(600, 150);
}
int LongTicks() {
    return tkb::Sized(3600, 210);
}
int Rounds() {
    return tkb::Sized(3, 1);
}

std::string Replace(std::string text, const std::string &from, const std::string &to, bool *ok) {
    size_t at = text.find(from);
    if (at == std::string::npos) {
        *ok = false;
        return text;
    }
    return text.replace(at, from.size(), to);
}

// A copy of the kit's game folder whose configuration runs unpaced in the render mode, the
// rounds without a time limit; "" when it cannot be made.
std::string MakeGame(const std::string &name, const char *renderMode) {
    std::string dir = tkt::CurrentDir() + "/" + name;
    tkt::RemoveTree(dir);
    if (!tkt::CopyTree(TK_GAME_DIR, dir)) return "";
    std::string cfg = tkt::ReadFile(TK_SOURCE_DIR "/data/tarko.cfg");
    bool ok = !cfg.empty();
    cfg = Replace(cfg, "Speedup = 0", "Speedup = 1", &ok);
    cfg = Replace(cfg, "VRetrace = 1", "VRetrace = 0", &ok);
    cfg = Replace(cfg, "RenderMode = system", std::string("RenderMode = ") + renderMode, &ok);
    cfg = Replace(cfg, "Time = 99", "Time = -1", &ok);
    if (!ok || !tkt::WriteFile(dir + "/data/tarko.cfg", cfg)) return "";
    return dir;
}

struct Mode {
    const char *name;
    const char *renderMode;
    std::vector<std::string> env;
};

// Seconds of one run to the quit tick; negative when the run failed or did not play the match.
double TimedRun(const std::string &dir, const Mode &mode, int ticks, std::string *why) {
    std::remove((dir + "/tarko.log").c_str());
    tkt::ToolOptions options;
    options.env = mode.env;
    options.env.push_back("SDL_AUDIODRIVER=dummy");
    options.env.push_back("TK_TEST_QUIT_TICK=" + std::to_string(ticks));
    options.mergeErr = true;
    options.timeoutSeconds = 600;
    std::vector<std::string> args = {"-p1",     "basic", "-p2",          "second", "-p1.ai",  "1",
                                     "-p2.ai",  "1",     "-ailevel",     "8",      "-s",      "stage0",
                                     "-rounds", "9",     "-sessionseed", "7",      "-nosound"};
    auto start = std::chrono::steady_clock::now();
    tkt::ToolRun run = tkt::RunTool(TK_BIN_DIR "/tarko", args, dir, options);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string log = tkt::ReadFile(dir + "/tarko.log");
    // The window closes at the quit tick; the frame counter has counted that frame too.
    size_t at = log.find("Frames      : ");
    long frames = at == std::string::npos ? -1 : std::strtol(log.c_str() + at + 14, nullptr, 10);
    if (run.exitCode != 0 || log.find("Round 1 state 2 at tick") == std::string::npos || frames < ticks ||
        frames > ticks + 1) {
        *why = std::string("tarko did not play to the tick in ") + mode.name + ":\n" + run.out + "\n" +
               log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
        return -1;
    }
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds of one frame in the mode (median over the rounds); negative on failure.
double FrameSeconds(const Mode &mode, std::string *why) {
    std::string dir = MakeGame(std::string("match_frame_") + mode.renderMode, mode.renderMode);
    if (dir.empty()) {
        *why = "the game folder cannot be made";
        return -1;
    }
    std::vector<double> perFrame;
    for (int r = 0; r < Rounds(); ++r) {
        double shortRun = TimedRun(dir, mode, ShortTicks(), why);
        double longRun = TimedRun(dir, mode, LongTicks(), why);
        if (shortRun < 0 || longRun < 0) return -1;
        // The short mode's runs differ by too few frames for the difference to outweigh the
        // start-up's spread: there a frame is the long run over its ticks (it shows the rows run).
        perFrame.push_back(tkb::Short() ? longRun / LongTicks()
                                        : (longRun - shortRun) / (LongTicks() - ShortTicks()));
    }
    tkt::RemoveTree(dir);
    const double frame = Median(perFrame);
    if (frame <= 0) {
        *why = std::string("the frames of ") + mode.name +
               " took no measurable time: the spread of tarko's start-up outweighed them";
        return -1;
    }
    return frame;
}

void MatchFrames(benchmark::State &state) {
    // One core: the game and every thread it starts (the pre-cache job, the GL rasteriser's
    // threads) share the core this benchmark runs on.
    cpu_set_t one;
    CPU_ZERO(&one);
    int cpu = sched_getcpu();
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        state.SkipWithError("cannot keep to one core");
        return;
    }
    const bool display = std::getenv("DISPLAY") != nullptr;
    // Both modes present into a window of the same display when there is one.
    Mode soft{"render mode 0", "system", {display ? "SDL_VIDEODRIVER=x11" : "SDL_VIDEODRIVER=dummy"}};
    Mode gl{"render mode 2", "opengl", {"SDL_VIDEODRIVER=x11", "LIBGL_ALWAYS_SOFTWARE=1"}};
    for (auto _ : state) {
        std::string why;
        double frame0 = FrameSeconds(soft, &why);
        if (frame0 <= 0) {
            tkb::Skip(state, why);
            break;
        }
        double fps0 = 1.0 / frame0;
        char text[160];
        std::snprintf(text, sizeof text, "mode 0, 640x480, two computer players (%.0f frames/s = %.1f x 60)",
                      fps0, fps0 / 60.0);
        tkb::Row row0{"engine: whole match frame, mode 0", text, "the 16.67 ms frame", "<= 0.1 (>= 10 x 60)",
                      0.1};
        tkb::ReportRatio(state, row0, frame0 * 1e3, 1e3 / 60.0, "ms a frame");
        state.counters["mode0_x60"] = fps0 / 60.0;
        std::printf("mode 0: %.3f ms a frame, %.0f frames a second = %.2f x 60\n", frame0 * 1e3, fps0,
                    fps0 / 60.0);
        if (!display) {
            std::printf("mode 2: no X display, not measured\n");
            continue;
        }
        // The same frames without the window system: SDL's dummy video driver presents nothing,
        // so this is the engine's own share of a frame (tick and drawing into the screen buffer).
        Mode bare{"render mode 0, no window", "system", {"SDL_VIDEODRIVER=dummy"}};
        double frameBare = FrameSeconds(bare, &why);
        if (frameBare <= 0) {
            tkb::Skip(state, why);
            break;
        }
        std::snprintf(text, sizeof text, "mode 0, dummy video driver (%.0f frames/s = %.1f x 60)",
                      1.0 / frameBare, 1.0 / frameBare / 60.0);
        tkb::Row rowBare{"engine: whole match frame, mode 0 without presentation", text, "the 16.67 ms frame",
                         "<= 0.1 (>= 10 x 60)", 0.1};
        tkb::ReportRatio(state, rowBare, frameBare * 1e3, 1e3 / 60.0, "ms a frame");
        std::printf("mode 0 without presentation: %.3f ms a frame = %.2f x 60\n", frameBare * 1e3,
                    1.0 / frameBare / 60.0);
        double frame2 = FrameSeconds(gl, &why);
        if (frame2 <= 0) {
            tkb::Skip(state, why);
            break;
        }
        double fps2 = 1.0 / frame2;
        std::snprintf(text, sizeof text, "mode 2, software GL (%.0f frames/s = %.1f x 60)", fps2,
                      fps2 / 60.0);
        tkb::Row row2{"engine: whole match frame, mode 2 / mode 0", text, "mode 0", "-", 0};
        tkb::Timing t;
        t.project = frame2;
        t.peer = frame0;
        tkb::Report(state, row2, t, "a frame");
        state.counters["mode2_x60"] = fps2 / 60.0;
        std::printf(
            "mode 2 (software GL): %.3f ms a frame, %.0f frames a second = %.2f x 60; mode 2 / mode 0 "
            "frame time %.2f\n",
            frame2 * 1e3, fps2, fps2 / 60.0, frame2 / frame0);
    }
}

BENCHMARK(MatchFrames)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

TKB_MAIN()
