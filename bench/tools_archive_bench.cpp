// Archive tools against their natural baselines, in one run:
//  - kelbin2 building an archive of 2000 8-bit 128x128 sprites (rle8, png8, lz5)
//    against only reading and decoding the same PNG inputs;
//  - dravik unpacking that archive against writing the same decoded images with
//    libpng directly.
// Each measured benchmark reports "x_baseline": its time divided by the
// baseline's time measured in the same process.
#include <benchmark/benchmark.h>
#include <png.h>
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace {

const int kSprites = 2000;
const int kSide = 128;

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

// 2000 generated sprites (colours 0..31 so that every codec can store them:
// blobs of runs over a transparent background) and one definition per codec.
void MakeInputs() {
    static bool made = false;
    if (made) return;
    made = true;
    std::string dir = WorkDir();
    png_color pal[256];
    for (int i = 0; i < 256; i++)
        pal[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 7)};
    std::vector<uint8_t> px(kSide * kSide);
    std::string sprites;
    for (int k = 0; k < kSprites; k++) {
        for (int y = 0; y < kSide; y++)
            for (int x = 0; x < kSide; x++) {
                int dx = x - 64, dy = y - 64;
                bool inside = dx * dx + dy * dy < 50 * 50 + int(Mix(k) % 400);
                px[y * kSide + x] = inside ? uint8_t(1 + Mix(k * 131 + y * 3 + x / 6) % 31) : 0;
            }
        char name[32];
        snprintf(name, sizeof name, "s%04d.png", k);
        WritePng(dir + "/" + name, px.data(), kSide, kSide, pal);
        sprites += std::to_string(k / 100) + "," + std::to_string(k % 100) + ", " + name + ", 64, 128\n";
    }
    for (const char *codec : {"rle8", "png8", "lz5"}) {
        std::string def = std::string("[Output]\nfilename = ") + codec +
                          ".sff\n[Option]\nsprite.compress.8 = " + codec +
                          "\nsprite.usepal = 0,0\n[Pal]\n0,0, s0000.png\n[Sprite]\n" + sprites;
        FILE *f = fopen((dir + "/" + codec + ".def").c_str(), "w");
        fwrite(def.data(), 1, def.size(), f);
        fclose(f);
    }
}

int RunProgram(const std::string &program, const std::vector<std::string> &args) {
    return tkt::RunTool(program, args, WorkDir()).exitCode;
}

// Reads and decodes every input PNG the way the builder does (SDL_image).
size_t DecodeInputs() {
    size_t bytes = 0;
    for (int k = 0; k < kSprites; k++) {
        char path[64];
        snprintf(path, sizeof path, "%s/s%04d.png", WorkDir().c_str(), k);
        SDL_Surface *s = IMG_Load(path);
        if (!s) continue;
        bytes += size_t(s->pitch) * size_t(s->h);
        SDL_FreeSurface(s);
    }
    return bytes;
}

// Writes every sprite image with libpng directly (the extractor's baseline).
size_t WriteOutputsDirect() {
    static std::vector<std::vector<uint8_t>> images;
    static png_color pal[256];
    if (images.empty()) {
        for (int k = 0; k < kSprites; k++) {
            char path[64];
            snprintf(path, sizeof path, "%s/s%04d.png", WorkDir().c_str(), k);
            SDL_Surface *s = IMG_Load(path);
            std::vector<uint8_t> px(kSide * kSide);
            for (int y = 0; y < kSide && s; y++)
                memcpy(&px[y * kSide], (uint8_t *)s->pixels + y * s->pitch, kSide);
            if (s) SDL_FreeSurface(s);
            images.push_back(px);
        }
        for (int i = 0; i < 256; i++)
            pal[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 7)};
    }
    mkdir((WorkDir() + "/direct").c_str(), 0777);
    size_t n = 0;
    for (int k = 0; k < kSprites; k++) {
        char path[96];
        snprintf(path, sizeof path, "%s/direct/x%03d.png", WorkDir().c_str(), k);
        n += WritePng(path, images[k].data(), kSide, kSide, pal);
    }
    return n;
}

template <typename F> double SecondsOf(F f, int repeats) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; i++)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / repeats;
}

double DecodeBaselineSeconds() {
    static double s = 0;
    if (s == 0) s = SecondsOf([] { benchmark::DoNotOptimize(DecodeInputs()); }, 2);
    return s;
}

double WriteBaselineSeconds() {
    static double s = 0;
    if (s == 0) s = SecondsOf([] { benchmark::DoNotOptimize(WriteOutputsDirect()); }, 2);
    return s;
}

void BM_DecodeInputsBaseline(benchmark::State &state) {
    MakeInputs();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeInputs());
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_Kelbin2Build(benchmark::State &state) {
    MakeInputs();
    const char *codec = state.range(0) == 0 ? "rle8" : state.range(0) == 1 ? "png8" : "lz5";
    state.SetLabel(codec);
    double baseline = DecodeBaselineSeconds();
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int rc = RunProgram("kelbin2", {"-q", std::string(codec) + ".def"});
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rc != 0) state.SkipWithError("kelbin2 failed");
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
    state.counters["x_baseline"] = total / double(state.iterations()) / baseline;
}

void BM_WritePngDirectBaseline(benchmark::State &state) {
    MakeInputs();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteOutputsDirect());
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_DravikExtract(benchmark::State &state) {
    MakeInputs();
    if (RunProgram("kelbin2", {"-q", "rle8.def"}) != 0) {
        state.SkipWithError("kelbin2 failed");
        return;
    }
    mkdir((WorkDir() + "/out").c_str(), 0777);
    double baseline = WriteBaselineSeconds();
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int rc = RunProgram("dravik", {"rle8.sff", "out/x"});
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (rc != 0) state.SkipWithError("dravik failed");
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
    state.counters["x_baseline"] = total / double(state.iterations()) / baseline;
}

BENCHMARK(BM_DecodeInputsBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Kelbin2Build)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_WritePngDirectBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DravikExtract)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
