// Archive tools and the engine's archive reader against their natural baselines, in one run
// (rows of the table of scripts/bench):
//  - kelbin2 building an archive of 2000 8-bit 128x128 sprites (lz5; rle8 and png8 as well)
//    against reading and decoding the same PNG inputs with SDL_image, as the builder does;
//  - dravik unpacking that archive against writing the same decoded images with libpng directly;
//  - growth: kelbin2 (lz5) and the engine's reader (SFF_Load) on archives of 200, 2000 and 20000
//    64x64 sprites, per sprite, against decoding the inputs and against a plain read of the file;
//    the per-sprite times at 20000 and at 200 sprites compared (flat means linear).
// Each whole program is timed once a round, alternating with its baseline; medians of the rounds.
#include <benchmark/benchmark.h>
#include <png.h>
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace {

// The generated inputs and outputs live in one temporary folder, removed at exit.
std::string WorkDir() {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/tools-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        atexit([] { tkt::RemoveTree(WorkDir()); });
    }
    return dir;
}

uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

bool WritePng(const std::string &path, const uint8_t *pixels, int w, int h, const png_color *pal) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, pal, 256);
    png_write_info(png, info);
    for (int y = 0; y < h; y++)
        png_write_row(png, pixels + y * w);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return true;
}

void Palette(png_color *pal) {
    for (int i = 0; i < 256; i++)
        pal[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 7)};
}

// A set of generated sprites in a folder of its own: `count` pictures of side x side (colours
// 0..31 so that every codec can store them: blobs of runs over a transparent background) and
// one builder definition per codec.
struct InputSet {
    std::string dir; // relative to WorkDir()
    int count, side;

    std::string Path(int k) const {
        char name[32];
        snprintf(name, sizeof name, "/s%05d.png", k);
        return WorkDir() + "/" + dir + name;
    }
};

const InputSet &Inputs(int count, int side) {
    static std::map<std::pair<int, int>, InputSet> made;
    auto it = made.find({count, side});
    if (it != made.end()) return it->second;
    InputSet set{"set" + std::to_string(count) + "x" + std::to_string(side), count, side};
    mkdir((WorkDir() + "/" + set.dir).c_str(), 0777);
    png_color pal[256];
    Palette(pal);
    std::vector<uint8_t> px(size_t(side) * side);
    const int c = side / 2, r = side * 50 / 128;
    std::string sprites;
    for (int k = 0; k < count; k++) {
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++) {
                int dx = x - c, dy = y - c;
                bool inside = dx * dx + dy * dy < r * r + int(Mix(k) % 400) * side / 128;
                px[y * side + x] = inside ? uint8_t(1 + Mix(k * 131 + y * 3 + x / 6) % 31) : 0;
            }
        WritePng(set.Path(k), px.data(), side, side, pal);
        char name[32];
        snprintf(name, sizeof name, "s%05d.png", k);
        sprites += std::to_string(k / 100) + "," + std::to_string(k % 100) + ", " + name + ", " +
                   std::to_string(c) + ", " + std::to_string(side) + "\n";
    }
    for (const char *codec : {"rle8", "png8", "lz5"}) {
        std::string def = std::string("[Output]\nfilename = ") + codec +
                          ".sff\n[Option]\nsprite.compress.8 = " + codec +
                          "\nsprite.usepal = 0,0\n[Pal]\n0,0, s00000.png\n[Sprite]\n" + sprites;
        FILE *f = fopen((WorkDir() + "/" + set.dir + "/" + codec + ".def").c_str(), "w");
        fwrite(def.data(), 1, def.size(), f);
        fclose(f);
    }
    return made.emplace(std::make_pair(count, side), set).first->second;
}

int RunProgram(const InputSet &set, const std::string &program, const std::vector<std::string> &args) {
    return tkt::RunTool(program, args, WorkDir() + "/" + set.dir).exitCode;
}

// Reads and decodes every input PNG the way the builder does (SDL_image).
size_t DecodeInputs(const InputSet &set) {
    size_t bytes = 0;
    for (int k = 0; k < set.count; k++) {
        SDL_Surface *s = IMG_Load(set.Path(k).c_str());
        if (!s) continue;
        bytes += size_t(s->pitch) * size_t(s->h);
        SDL_FreeSurface(s);
    }
    return bytes;
}

const int kSprites = 2000, kSide = 128;

void BM_Kelbin2Build(benchmark::State &state) {
    const InputSet &set = Inputs(kSprites, kSide);
    const char *codec = state.range(0) == 0 ? "rle8" : state.range(0) == 1 ? "png8" : "lz5";
    bool failed = false;
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::CompareOnce(
            [&] {
                failed |= RunProgram(set, "kelbin2", {"-q", std::string(codec) + ".def"}) != 0;
            },
            [&] { benchmark::DoNotOptimize(DecodeInputs(set)); }, 3);
    if (failed) {
        state.SkipWithError("kelbin2 failed");
        return;
    }
    tkb::Row row{std::string("kelbin2: build with ") + codec + ", 2000 sprites 128x128", "kelbin2",
                 "reading and decoding its input PNGs (SDL_image)", "", 0};
    if (state.range(0) == 2) {
        row.target = "<= 4";
        row.limit = 4.0;
    }
    tkb::Report(state, row, t);
}
BENCHMARK(BM_Kelbin2Build)
    ->Arg(2)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Writes every sprite image with libpng directly (the extractor's baseline).
size_t WriteOutputsDirect(const InputSet &set) {
    static std::vector<std::vector<uint8_t>> images;
    static png_color pal[256];
    if (images.empty()) {
        for (int k = 0; k < set.count; k++) {
            SDL_Surface *s = IMG_Load(set.Path(k).c_str());
            std::vector<uint8_t> px(size_t(set.side) * set.side);
            for (int y = 0; y < set.side && s; y++)
                memcpy(&px[size_t(y) * set.side], (uint8_t *)s->pixels + y * s->pitch, set.side);
            if (s) SDL_FreeSurface(s);
            images.push_back(px);
        }
        Palette(pal);
    }
    const std::string out = WorkDir() + "/" + set.dir + "/direct";
    mkdir(out.c_str(), 0777);
    size_t n = 0;
    for (int k = 0; k < set.count; k++) {
        char path[32];
        snprintf(path, sizeof path, "/x%05d.png", k);
        n += WritePng(out + path, images[size_t(k)].data(), set.side, set.side, pal);
    }
    return n;
}

void BM_DravikExtract(benchmark::State &state) {
    const InputSet &set = Inputs(kSprites, kSide);
    if (RunProgram(set, "kelbin2", {"-q", "rle8.def"}) != 0) {
        state.SkipWithError("kelbin2 failed");
        return;
    }
    mkdir((WorkDir() + "/" + set.dir + "/out").c_str(), 0777);
    bool failed = false;
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::CompareOnce(
            [&] {
                failed |= RunProgram(set, "dravik", {"rle8.sff", "out/x"}) != 0;
            },
            [&] { benchmark::DoNotOptimize(WriteOutputsDirect(set)); }, 3);
    if (failed) {
        state.SkipWithError("dravik failed");
        return;
    }
    tkb::Report(state,
                {"dravik: unpack an rle8 archive, 2000 sprites 128x128", "dravik",
                 "writing the same pictures with libpng", "", 0},
                t);
}
BENCHMARK(BM_DravikExtract)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- growth ---------------------------------------------------------------------------

const int kGrowthSide = 64;
std::map<int, double> g_kelbinPerSprite, g_readerPerSprite;

void BM_Kelbin2Growth(benchmark::State &state) {
    const int count = int(state.range(0));
    const InputSet &set = Inputs(count, kGrowthSide);
    bool failed = false;
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::CompareOnce(
            [&] {
                failed |= RunProgram(set, "kelbin2", {"-q", "lz5.def"}) != 0;
            },
            [&] { benchmark::DoNotOptimize(DecodeInputs(set)); }, 3);
    if (failed) {
        state.SkipWithError("kelbin2 failed");
        return;
    }
    t.project /= count;
    t.peer /= count;
    g_kelbinPerSprite[count] = t.project;
    tkb::Report(state,
                {"kelbin2: build with lz5, " + std::to_string(count) + " sprites 64x64", "kelbin2",
                 "reading and decoding its input PNGs", "", 0},
                t, "per sprite");
}
BENCHMARK(BM_Kelbin2Growth)->Arg(200)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The archive the growth inputs build into, read whole as the engine reads it.
void BM_ReaderGrowth(benchmark::State &state) {
    const int count = int(state.range(0));
    const InputSet &set = Inputs(count, kGrowthSide);
    const std::string path = WorkDir() + "/" + set.dir + "/lz5.sff";
    if (access(path.c_str(), R_OK) != 0 && RunProgram(set, "kelbin2", {"-q", "lz5.def"}) != 0) {
        state.SkipWithError("kelbin2 failed");
        return;
    }
    std::vector<char> buf;
    bool failed = false;
    tkb::Timing t;
    for (auto _ : state)
        t = tkb::Compare(
            [&] {
                SprSet *s = SFF_Load(path.c_str());
                failed |= s == nullptr;
                SprSet_Free(s);
            },
            [&] {
                FILE *f = fopen(path.c_str(), "rb");
                if (!f) return;
                fseek(f, 0, SEEK_END);
                buf.resize(size_t(ftell(f)));
                fseek(f, 0, SEEK_SET);
                benchmark::DoNotOptimize(fread(buf.data(), 1, buf.size(), f));
                fclose(f);
            },
            5, 0.05);
    if (failed) {
        state.SkipWithError("the engine could not read the archive");
        return;
    }
    t.project /= count;
    t.peer /= count;
    g_readerPerSprite[count] = t.project;
    tkb::Report(state,
                {"engine: archive reader (SFF_Load), " + std::to_string(count) + " sprites", "SFF_Load",
                 "a plain read of the file", "", 0},
                t, "per sprite");
}
BENCHMARK(BM_ReaderGrowth)->Arg(200)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Per-sprite time at 20000 sprites over the per-sprite time at 200: flat means linear.
void BM_Growth(benchmark::State &state) {
    for (auto _ : state) {
    }
    struct {
        const char *path, *project;
        std::map<int, double> &perSprite;
    } rows[] = {
        {"growth: kelbin2 lz5, per sprite at 20000 over at 200", "kelbin2", g_kelbinPerSprite},
        {"growth: engine archive reader, per sprite at 20000 over at 200", "SFF_Load", g_readerPerSprite}};
    for (auto &r : rows) {
        if (!r.perSprite.count(200) || !r.perSprite.count(20000)) continue;
        tkb::ReportRatio(state,
                         {r.path, std::string(r.project) + " at 20000:", "at 200:", "<= 1.5 (flat)", 1.5},
                         r.perSprite[20000] * 1e6, r.perSprite[200] * 1e6, "us");
    }
}
BENCHMARK(BM_Growth)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
