// Render mode 2 on the machine's OpenGL driver (needs an X display; skipped without one):
// - sprites a second through the shared stream textures (sprite and palette kept in system
//   memory, uploaded at every draw) against the same sprites drawn from their own textures,
//   counter "vs_own_texture" (stream rate divided by own-texture rate, same run);
// - program binds in a frame of sprite draws whose shader variant changes every few draws
//   with primitives in between, counter "binds_per_change" (at most 1: a program is bound
//   only when the variant changes).
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/graphics/backends/opengl.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"

namespace {

const int kSide = 64;
const int kDraws = 64; // sprites a batch

struct Env {
    bool up = false;
    SprSet *own = nullptr;    // texture and palette texture
    SprSet *stream = nullptr; // system memory: streamed at every draw
    Env() {
        if (!getenv("DISPLAY")) return;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        // The renderer reads its shader files from the working folder.
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return;
        if (chdir(TK_SOURCE_DIR "/data/shaders") != 0) return;
        up = Render_Init() && Render_SelectBackend(RENDERMODE_OPENGL) &&
             Video_SetMode(640, VIDEOFLAG_DOUBLEBUF, 480, 640, 480, 32);
        if (chdir(cwd) != 0) up = false;
        if (!up) return;
        std::vector<uint8_t> pix(kSide * kSide);
        for (int i = 0; i < kSide * kSide; ++i)
            pix[i] = static_cast<uint8_t>((i * 7 + i / kSide) & 0xFF);
        std::vector<uint8_t> rgba(1024);
        for (int i = 0; i < 1024; ++i)
            rgba[i] = static_cast<uint8_t>(i * 13);
        for (int sysmem = 0; sysmem < 2; ++sysmem) {
            Palette pal;
            Pal_Init(&pal, 256, rgba.data(), PAL_COPY | PAL_SYSMEM);
            SprSet *set =
                SprSet_FromPixels(8, pix.data(), kSide, kSide, &pal, SPR_COPY | (sysmem ? SPR_SYSMEM : 0));
            Pal_Free(&pal);
            (sysmem ? stream : own) = set;
        }
        up = own && stream;
    }
};
Env &env() {
    static Env e;
    return e;
}

void DrawBatch(SprSet *set) {
    DrawParams p;
    DrawParams_Init(&p);
    for (int i = 0; i < kDraws; ++i) {
        p.offsetX = static_cast<float>((i * 37) % 560);
        p.offsetY = static_cast<float>((i * 53) % 400);
        Sprite_Draw(&p, 0, set);
    }
    glFinish();
}

void BM_OwnTexture(benchmark::State &state) {
    Env &e = env();
    if (!e.up) {
        state.SkipWithError("no OpenGL window (needs an X display)");
        return;
    }
    for (auto _ : state)
        DrawBatch(e.own);
    state.counters["sprites/s"] =
        benchmark::Counter(static_cast<double>(kDraws) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OwnTexture)->UseRealTime();

void BM_StreamTexture(benchmark::State &state) {
    Env &e = env();
    if (!e.up) {
        state.SkipWithError("no OpenGL window (needs an X display)");
        return;
    }
    for (auto _ : state)
        DrawBatch(e.stream);
    state.counters["sprites/s"] =
        benchmark::Counter(static_cast<double>(kDraws) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamTexture)->UseRealTime();

// One frame: 240 sprite draws in runs of 8 with the same palette effect (so the same shader
// variant), the effect switching between runs, and a primitive (which unbinds the program)
// after every third run.
void BM_FrameProgramBinds(benchmark::State &state) {
    Env &e = env();
    if (!e.up) {
        state.SkipWithError("no OpenGL window (needs an X display)");
        return;
    }
    PalFX add, invert;
    PalFX_Init(&add, nullptr);
    add.addR = 20;
    PalFX_Init(&invert, nullptr);
    invert.invert = 1;
    const PalFX *effects[] = {nullptr, &add, &invert};
    uint64_t binds = 0, changes = 0;
    for (auto _ : state) {
        const uint64_t before = g_GL.programBinds;
        uint32_t last = g_GL.boundProgram;
        DrawParams p;
        DrawParams_Init(&p);
        for (int run = 0; run < 30; ++run) {
            g_PalFXCurrent = effects[run % 3];
            const uint32_t wanted = g_GL.indexed[run % 3].program;
            if (wanted != last) ++changes;
            last = wanted;
            for (int i = 0; i < 8; ++i) {
                p.offsetX = static_cast<float>((run * 8 + i) * 2);
                p.offsetY = static_cast<float>(run * 10);
                Sprite_Draw(&p, 0, e.own);
            }
            if (run % 3 == 2) {
                g_Render.Fill(0, 0, 3, 3, 0);
                if (last != 0) ++changes;
                last = 0;
            }
        }
        g_PalFXCurrent = nullptr;
        glFinish();
        binds += g_GL.programBinds - before;
    }
    state.counters["binds_per_frame"] = static_cast<double>(binds) / static_cast<double>(state.iterations());
    state.counters["binds_per_change"] =
        changes ? static_cast<double>(binds) / static_cast<double>(changes) : 0;
}
BENCHMARK(BM_FrameProgramBinds)->UseRealTime();

// Adds "vs_own_texture" (sprites/s divided by BM_OwnTexture's, which runs first) to the stream run.
class RatioReporter : public tkb::Reporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> out = runs;
        for (Run &r : out) {
            auto m = r.counters.find("sprites/s");
            if (m == r.counters.end()) continue;
            if (r.benchmark_name().rfind("BM_OwnTexture", 0) == 0) {
                own_ = m->second.value;
            } else if (own_ > 0) {
                r.counters["vs_own_texture"] = m->second.value / own_;
            }
        }
        tkb::Reporter::ReportRuns(out);
    }

  private:
    double own_ = 0;
};

} // namespace

int main(int argc, char **argv) {
    RatioReporter reporter;
    return tkb::RunBenchmarks(argc, argv, &reporter);
}
