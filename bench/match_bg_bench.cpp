// Background drawing: the back layer of the kit's default stage (a sky, a row of tiled hills, an
// animated beacon and a parallax floor drawn row by row) into a 640 x 480 16-bit target, against
// one full-screen software blit of an indexed 640 x 480 sprite in the same run. The program
// prints the time ratio of the two (target: at most 3).
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/match/camera.h"
#include "engine/match/matchhost.h"
#include "engine/match/stage.h"
#include "engine/match/matchstate.h"
#include "tests/common/testhost.h"
#include "tests/common/testmatch.h"

namespace {

struct Env {
    // The host values below are pointers to these members, so they must live as long as the host
    // is in use; Env is a function-local static for that reason among others.
    double width = 640, height = 480;
    int zero = 0, one = 1;
    float noZoomOut = 0;
    tkt::HostValues values;
    MatchHost host{};
    SprSet *target = nullptr;
    SprSet *screen = nullptr; // the full-screen sprite of the baseline
    bool stageLoaded = false;
    Env() {
        MatchState *ms = &tkt::Match();
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO);
        Render_Init();
        Render_SelectBackend(RENDERMODE_SYSTEM);
        Video_SetMode(640, 0, 480, 640, 480, 16);
        target = RenderTarget_Create(16, 640, 480);
        Render_SelectTarget(target, 0);
        values.screenWidth = &width;
        values.screenHeight = &height;
        // One shared zero switches four options off and one shared one switches two on: a write
        // through any of these pointers would change the others in its group.
        values.paused = values.soundOn = values.stageFit = values.demoMode = &zero;
        values.drawShadows = values.demoFightPlayBgm = &one;
        values.forceStageZoomOut = &noZoomOut;
        tkt::ReadHostValues(&host, &values);
        ms->imports.host = &host;
        std::snprintf(ms->stage.selectedPath, sizeof ms->stage.selectedPath, "%s",
                      TK_GAME_DIR "/stages/stage0.def");
        // Activation is tried only when the definition was read; a failure of either leaves
        // stageLoaded false, and StageBackLayer then skips itself while the blit can still run.
        stageLoaded = Stage_ReadDef(Match_StageScene(ms), &ms->stage.stage) &&
                      Stage_Activate(Match_StageScene(ms), &ms->stage.stage);
        Camera_Reset(Match_CameraScene(ms));
        // The camera is placed before the single background update. The timed loop never updates
        // again, so each iteration draws the same moment of the stage.
        Camera_SetPos(Match_CameraScene(ms), 60, 0);
        Stage_UpdateBG(Match_StageScene(ms), 0, 0);
        std::vector<uint8_t> pix(640 * 480);
        // The remainder is 0 to 254 and the 1 lifts it to 1 to 255, so index 0, the transparent
        // colour, never occurs: i = 36 gives 253, i = 37 gives 259 % 255 + 1 = 5.
        for (size_t i = 0; i < pix.size(); ++i)
            pix[i] = static_cast<uint8_t>(1 + (i * 7 + i / 640) % 255);
        std::vector<uint8_t> rgba(1024);
        for (int i = 0; i < 1024; ++i)
            rgba[i] = static_cast<uint8_t>(i * 13);
        Palette pal;
        // pix, rgba and pal all end with this constructor while screen is drawn later, hence the
        // copy flags here and on the sprite.
        Pal_Init(&pal, 256, rgba.data(), PAL_COPY);
        screen = SprSet_FromPixels(8, pix.data(), 640, 480, &pal, SPR_COPY);
        Pal_Free(&pal);
    }
};
Env &E() {
    // Built once, on the first call from whichever benchmark runs first; both then draw into the
    // same selected target.
    static Env env;
    return env;
}

void FullScreenBlit(benchmark::State &state) {
    Env &e = E();
    DrawParams p;
    DrawParams_Init(&p);
    for (auto _ : state) {
        Sprite_Draw(&p, 0, e.screen);
        benchmark::ClobberMemory();
    }
}

void StageBackLayer(benchmark::State &state) {
    MatchState *ms = &tkt::Match();
    // This call has to come before the drawing: it may be the one that loads the stage into ms.
    Env &e = E();
    if (!e.stageLoaded) {
        state.SkipWithError("the default stage is missing from the game folder");
        return;
    }
    for (auto _ : state) {
        Stage_DrawBack(Match_StageScene(ms));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(FullScreenBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(StageBackLayer)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    struct Ratio : tkb::Reporter {
        // Sums of the measured runs (each repetition once; the aggregates are left out).
        double blit = 0, stage = 0;
        int blits = 0, stages = 0;
        void ReportRuns(const std::vector<Run> &runs) override {
            for (const Run &r : runs) {
                // With repetitions the library also reports mean, median and the like, which would
                // count the same runs twice.
                if (r.run_type != Run::RT_Iteration) continue;
                if (r.benchmark_name().find("FullScreenBlit") != std::string::npos) {
                    // Time per iteration in the benchmark's own unit; both are registered in
                    // microseconds, so the units cancel in the ratio.
                    blit += r.GetAdjustedRealTime();
                    ++blits;
                }
                if (r.benchmark_name().find("StageBackLayer") != std::string::npos) {
                    stage += r.GetAdjustedRealTime();
                    ++stages;
                }
            }
            tkb::Reporter::ReportRuns(runs);
        }
    } reporter;
    const int status = tkb::RunBenchmarks(argc, argv, &reporter);
    // A filter can leave either benchmark out, and then no ratio is printed. Averages of 200 for
    // the blit and 500 for the stage print 2.50; the exit status does not depend on it.
    if (reporter.blits > 0 && reporter.stages > 0 && reporter.blit > 0)
        std::printf("stage0 back layer / one full-screen blit: %.2f (time ratio, target <= 3)\n",
                    (reporter.stage / reporter.stages) / (reporter.blit / reporter.blits));
    return status;
}
