// The archive tools and the engine's archive reader against baselines doing the same work, in
// one run (rows of the table of scripts/bench). Every side is timed in alternating rounds and
// the medians of the rounds are kept. A whole program's time has its start-up taken off: the
// median time of three runs of the same program on an input of one item, made right before it,
// so that what is left is the program's work on the items. Every program and every peer writes
// a fresh output (no archive replaced, which would also sync it to disk).
//  - kelbin2 building an archive of 2000 8-bit 128x128 sprites with one shared palette (lz5,
//    rle8, png8) against reading and decoding the same input PNGs with SDL_image;
//  - dravik unpacking an archive of 10000 64x64 sprites into a fresh folder against libpng
//    writing the same pictures into a fresh folder;
//  - growth, per item at 1000 and at 40000 items (rounds alternating the two counts): dravik into
//    a fresh folder, kelbin2 with one palette per sprite (its default), tolvek, and the engine's
//    reader (SFF_Load, in-process), each against its baseline; then the time per item at 40000
//    over the time per item at 1000 (flat means linear).
#include <benchmark/benchmark.h>
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/support/platform.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/sound_fixtures.h"
#include "tests/common/tool_runner.h"

namespace {

using Clock = std::chrono::steady_clock;

// This process keeps the memory it frees, as the engine and the tools do from their start: both
// sides of a row run with the memory policy of the programs.
const bool g_keepFreedMemory = (Platform_KeepFreedMemory(), true);

// The generated inputs and outputs live in one temporary folder in the working folder (the
// build tree's), removed at exit.
std::string WorkDir() {
    static std::string dir;
    if (dir.empty()) {
        std::string tmpl = tkt::CurrentDir() + "/tools-bench-XXXXXX";
        if (!mkdtemp(&tmpl[0])) {
            fprintf(stderr, "cannot make a folder in %s\n", tkt::CurrentDir().c_str());
            exit(1);
        }
        dir = tmpl;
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

// An 8-bit palette PNG of the pixels, written with libpng.
bool WritePng(const std::string &path, const uint8_t *pixels, int w, int h,
              const std::vector<tkt::Rgb> &pal) {
    tkt::PngLayout layout;
    layout.width = w;
    layout.height = h;
    layout.palette = pal;
    try {
        tkt::WritePNGRows(path, layout, [&](int y) { return pixels + size_t(y) * size_t(w); });
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

std::vector<tkt::Rgb> Palette() {
    std::vector<tkt::Rgb> pal(256);
    for (int i = 0; i < 256; i++)
        pal[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    return pal;
}

// A set of generated sprites in a folder of its own: `count` pictures of side x side (colours
// 0..31 so that every codec can store them: blobs of runs over a transparent background) and
// builder definitions: one a codec with one shared palette (rle8.def, png8.def, lz5.def), and
// own.def, lz5 with every sprite's own palette (the builder's default, and what the
// extractor's definition files ask for).
struct InputSet {
    std::string dir; // absolute
    int count, side;

    std::string Path(int k) const {
        char name[32];
        snprintf(name, sizeof name, "/s%05d.png", k);
        return dir + name;
    }
};

const InputSet &Inputs(int count, int side) {
    static std::map<std::pair<int, int>, InputSet> made;
    auto it = made.find({count, side});
    if (it != made.end()) return it->second;
    InputSet set{WorkDir() + "/set" + std::to_string(count) + "x" + std::to_string(side), count, side};
    mkdir(set.dir.c_str(), 0777);
    const std::vector<tkt::Rgb> pal = Palette();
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
        if (!WritePng(set.Path(k), px.data(), side, side, pal)) tkb::Fail("cannot write " + set.Path(k));
        char name[32];
        snprintf(name, sizeof name, "s%05d.png", k);
        sprites += std::to_string(k / 100) + "," + std::to_string(k % 100) + ", " + name + ", " +
                   std::to_string(c) + ", " + std::to_string(side) + "\n";
    }
    for (const char *codec : {"rle8", "png8", "lz5"})
        tkt::WriteFile(set.dir + "/" + codec + ".def",
                       std::string("[Output]\nfilename = ") + codec + ".sff\n[Option]\nsprite.compress.8 = " +
                           codec + "\nsprite.usepal = 0,0\n[Pal]\n0,0, s00000.png\n[Sprite]\n" + sprites);
    tkt::WriteFile(set.dir + "/own.def", "[Output]\nfilename = own.sff\n[Option]\nsprite.compress.8 = lz5\n"
                                         "pal.detectduplicates = 1\npal.discardduplicates = 1\n[Sprite]\n" +
                                             sprites);
    return made.emplace(std::make_pair(count, side), set).first->second;
}

// How a run of a program is timed: its wall time, or its processor time (every thread's, user and
// system), free to use every processor this process may use or bound to the first of them (as
// `taskset -c` binds it).
enum class Cost { Wall, Processor, ProcessorOnOne };

// Seconds of one run of the program in the folder, as `cost` says; negative when it failed.
double RunSeconds(const std::string &program, const std::vector<std::string> &args, const std::string &dir,
                  const std::string &input = std::string(), Cost cost = Cost::Wall) {
    tkt::ToolOptions options;
    options.input = input;
    options.oneProcessor = cost == Cost::ProcessorOnOne;
    auto t0 = Clock::now();
    tkt::ToolRun run = tkt::RunTool(program, args, dir, options);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (run.exitCode != 0) {
        fprintf(stderr, "%s failed:\n%s\n%s\n", program.c_str(), run.out.c_str(), run.err.c_str());
        return -1;
    }
    return cost == Cost::Wall ? s : run.processorSeconds;
}

// Medians of alternating timed rounds of the two sides; `prepare` (untimed) runs before each
// timed call of either side. A failed call makes the side's time negative.
tkb::Timing Alternate(const std::function<double()> &project, const std::function<double()> &peer, int rounds,
                      const std::function<void()> &prepare = nullptr) {
    std::vector<double> a, b;
    bool failed = false;
    for (int r = 0; r < rounds; r++) {
        if (prepare) prepare();
        double p = peer();
        if (prepare) prepare();
        double q = project();
        failed |= p < 0 || q < 0;
        b.push_back(p);
        a.push_back(q);
    }
    tkb::Timing t;
    t.project = failed ? -1 : tkb::Median(a);
    t.peer = failed ? -1 : tkb::Median(b);
    return t;
}

// Seconds of fn on the timer (the wall clock, or this process's processor time).
double Timed(const std::function<void()> &fn, tkb::Timer timer = tkb::Timer::Wall) {
    const double t0 = tkb::Now(timer);
    fn();
    return tkb::Now(timer) - t0;
}

// The time of a program's run with its start-up taken off: the start-up is the median of three
// runs on an input of one item made right before it (so that both see the machine's load of the
// moment). Negative when a run failed.
double WithoutStartup(const std::function<double()> &run, const std::function<double()> &oneItemRun) {
    std::vector<double> one;
    for (int r = 0; r < tkb::Sized(3, 1); r++) {
        one.push_back(oneItemRun());
        if (one.back() < 0) return -1;
    }
    double s = run();
    // a run as quick as a start-up (a few items, a busy machine) took no measurable work
    return s < 0 ? s : std::max(s - tkb::Median(one), 1e-9);
}

// Reads and decodes every input PNG the way the builder does (SDL_image).
size_t DecodeInputs(const InputSet &set) {
    size_t bytes = 0;
    for (int k = 0; k < set.count; k++) {
        SDL_Surface *s = IMG_Load(set.Path(k).c_str());
        if (!s) {
            tkb::Fail("SDL_image cannot read " + set.Path(k));
            continue;
        }
        bytes += size_t(s->pitch) * size_t(s->h);
        SDL_FreeSurface(s);
    }
    return bytes;
}

// Time of one kelbin2 run on the definition (as `cost` says), its start-up taken off; negative on
// failure.
double Kelbin2Work(const InputSet &set, const std::string &def, Cost cost = Cost::Wall) {
    const InputSet &one = Inputs(1, 64);
    // a fresh output each time, as the peer's (replacing an archive also syncs it to disk)
    const std::string output = def.substr(0, def.size() - 4) + ".sff";
    auto run = [&](const std::string &dir) {
        unlink((dir + "/" + output).c_str());
        return RunSeconds("kelbin2", {"-q", def}, dir, std::string(), cost);
    };
    return WithoutStartup([&] { return run(set.dir); }, [&] { return run(one.dir); });
}

// (fewer in the short mode)
const int kSprites = tkb::Sized(2000, 50), kSide = 128;

// While it lives, the calling thread (and a program it starts) runs only on the processor
// `nth` (counted round the processors the process may use; the first by default).
class OnOneProcessor {
  public:
    explicit OnOneProcessor(int nth = 0) {
        bound_ = sched_getaffinity(0, sizeof all_, &all_) == 0 && CPU_COUNT(&all_) > 0;
        if (!bound_) return;
        nth %= CPU_COUNT(&all_);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int c = 0, seen = 0; c < CPU_SETSIZE; c++)
            if (CPU_ISSET(c, &all_) && seen++ == nth) {
                CPU_SET(c, &one);
                break;
            }
        bound_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneProcessor() {
        if (bound_) sched_setaffinity(0, sizeof all_, &all_);
    }

  private:
    cpu_set_t all_;
    bool bound_ = false;
};

// kelbin2 reads each input PNG, decodes, compresses and writes the archive; the peer reads and
// decodes the same PNGs with SDL_image (the part of the work any builder does). Both sides run on
// the same one processor (kelbin2 as `taskset -c 0 kelbin2` binds it): the processors of a shared
// machine do not all work alike (one other programs keep busier gives a program's work up to half
// as much processor time again). Both are timed by their processor time, kelbin2's start-up (that
// of a run on one sprite) taken off: on a busy machine a program's wall time is mostly its wait for
// a processor. Five rounds, alternating the sides: the medians.
void BM_Kelbin2Build(benchmark::State &state) {
    const InputSet &set = Inputs(kSprites, kSide);
    const char *codec = state.range(0) == 0 ? "rle8" : state.range(0) == 1 ? "png8" : "lz5";
    tkb::Timing t;
    OnOneProcessor one;
    for (auto _ : state)
        t = Alternate([&] { return Kelbin2Work(set, std::string(codec) + ".def", Cost::ProcessorOnOne); },
                      [&] {
                          return Timed([&] { benchmark::DoNotOptimize(DecodeInputs(set)); },
                                       tkb::Timer::Processor);
                      },
                      tkb::Sized(5, 1));
    if (t.project < 0) {
        state.SkipWithError("kelbin2 failed");
        return;
    }
    tkb::Row row{std::string("kelbin2: build with ") + codec + ", " + std::to_string(kSprites) +
                     " sprites 128x128, one shared palette, on one processor (processor time)",
                 "kelbin2 (start-up off)", "reading and decoding its input PNGs (SDL_image)", "", 0};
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

// kelbin2 free to use every processor this process may use against bound to one, on the same
// archive: the processor time of the whole run (start-up included) with every processor over
// with one, for an archive of a character's size (123 sprites of 96x96) and for the 2000 sprites
// above, lz5. kelbin2 starts workers only where they pay: where the sprites' work is large, on
// processors no other program keeps busy; a build that starts none takes the processor time of
// a build on one processor. The processors of a shared machine do not all work alike, so the
// bound runs take each processor in turn, as the free ones land on any. Nine rounds, alternating
// the two; the medians.
void BM_Kelbin2Processors(benchmark::State &state) {
    const InputSet &set = state.range(0) == 0 ? Inputs(tkb::Sized(123, 12), 96) : Inputs(kSprites, kSide);
    auto run = [&](Cost cost) {
        unlink((set.dir + "/lz5.sff").c_str());
        return RunSeconds("kelbin2", {"-q", "lz5.def"}, set.dir, std::string(), cost);
    };
    tkb::Timing t;
    int round = 0;
    for (auto _ : state)
        t = Alternate([&] { return run(Cost::Processor); },
                      [&] {
                          OnOneProcessor one(round++);
                          return run(Cost::ProcessorOnOne);
                      },
                      tkb::Sized(9, 1));
    if (t.project < 0) {
        state.SkipWithError("kelbin2 failed");
        return;
    }
    tkb::Report(state,
                {"kelbin2: build with lz5, " + std::to_string(set.count) + " sprites " +
                     std::to_string(set.side) + "x" + std::to_string(set.side) +
                     ", processor time on every processor over on one",
                 "kelbin2 on every processor", "kelbin2 on one processor", "<= 1.1", 1.1},
                t);
}
BENCHMARK(BM_Kelbin2Processors)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- dravik ----------------------------------------------------------------------------

// The decoded pictures of a set, for the extractor's peer.
const std::vector<std::vector<uint8_t>> &Pictures(const InputSet &set) {
    static std::map<std::string, std::vector<std::vector<uint8_t>>> made;
    std::vector<std::vector<uint8_t>> &images = made[set.dir];
    if (images.empty()) {
        for (int k = 0; k < set.count; k++) {
            SDL_Surface *s = IMG_Load(set.Path(k).c_str());
            if (!s) tkb::Fail("SDL_image cannot read " + set.Path(k));
            std::vector<uint8_t> px(size_t(set.side) * set.side);
            for (int y = 0; y < set.side && s; y++)
                memcpy(&px[size_t(y) * set.side], (uint8_t *)s->pixels + y * s->pitch, set.side);
            if (s) SDL_FreeSurface(s);
            images.push_back(px);
        }
    }
    return images;
}

// Writes every picture with libpng directly into the folder (the extractor's baseline).
bool WriteOutputsDirect(const InputSet &set, const std::string &out) {
    const std::vector<std::vector<uint8_t>> &images = Pictures(set);
    const std::vector<tkt::Rgb> pal = Palette();
    bool ok = true;
    for (int k = 0; k < set.count; k++) {
        char name[32];
        snprintf(name, sizeof name, "/x%05d.png", k);
        ok &= WritePng(out + name, images[size_t(k)].data(), set.side, set.side, pal);
    }
    return ok;
}

// The set's rle8 archive (built once).
bool HaveArchive(const InputSet &set) {
    return access((set.dir + "/rle8.sff").c_str(), R_OK) == 0 ||
           RunSeconds("kelbin2", {"-q", "rle8.def"}, set.dir) >= 0;
}

// An empty output folder in place of the earlier one.
void FreshFolder(const std::string &dir) {
    tkt::RemoveTree(dir);
    mkdir(dir.c_str(), 0777);
}

// dravik's run on an archive of one sprite into a fresh folder (its start-up).
double DravikOneItem() {
    const InputSet &one = Inputs(1, 64);
    if (!HaveArchive(one)) return -1;
    FreshFolder(one.dir + "/out");
    return RunSeconds("dravik", {"rle8.sff", "out/x"}, one.dir);
}

// dravik reads the archive, decodes each sprite and writes it as a PNG file (and the
// definition file) into a fresh folder; the peer writes the same decoded pictures with libpng
// into a fresh folder. Start-up off; seconds, negative when a side failed.
tkb::Timing DravikAgainstLibpng(const InputSet &set, int rounds) {
    if (!HaveArchive(set)) return tkb::Timing{-1, -1};
    Pictures(set);
    const std::string out = set.dir + "/out", direct = set.dir + "/direct";
    return Alternate(
        [&] {
            return WithoutStartup(
                [&] {
                    return RunSeconds("dravik", {"rle8.sff", "out/x"}, set.dir);
                },
                DravikOneItem);
        },
        [&] {
            bool ok = true;
            double s = Timed([&] { ok = WriteOutputsDirect(set, direct); });
            return ok ? s : -1;
        },
        rounds,
        [&] {
            FreshFolder(out);
            FreshFolder(direct);
        });
}

void BM_DravikExtract(benchmark::State &state) {
    const InputSet &set = Inputs(tkb::Sized(10000, 100), 64);
    tkb::Timing t;
    for (auto _ : state)
        t = DravikAgainstLibpng(set, tkb::Sized(3, 1));
    if (t.project < 0) {
        state.SkipWithError("dravik failed");
        return;
    }
    tkb::Report(state,
                {"dravik: unpack an rle8 archive, " + std::to_string(set.count) +
                     " sprites 64x64, into a fresh folder",
                 "dravik (start-up off)", "libpng writing the same pictures into a fresh folder", "<= 2",
                 2.0},
                t);
}
BENCHMARK(BM_DravikExtract)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- growth ---------------------------------------------------------------------------

const int kGrowthSide = 64;
const int kSmall = tkb::Sized(1000, 20), kLarge = tkb::Sized(40000, 200);

std::string Count(int n) {
    return n >= 10000 ? std::to_string(n / 1000) + " 000" : std::to_string(n);
}

// Growth rows of one kind of work: rounds that alternate the small and the large count (one
// round of the project and its peer at each; a change of the machine's load hits both counts
// alike), the medians per item at each count against the peer's, and the time per item at the
// large count over the time per item at the small one (flat means linear).
void GrowthRows(benchmark::State &state, const std::string &what, const std::string &project,
                const std::string &peer, const char *unit, const std::function<tkb::Timing(int count)> &round,
                int rounds = tkb::Sized(3, 1)) {
    std::map<int, std::vector<double>> a, b;
    bool failed = false;
    for (auto _ : state)
        for (int r = 0; r < rounds && !failed; r++)
            for (int count : {kSmall, kLarge}) {
                tkb::Timing t = round(count);
                failed |= t.project < 0 || t.peer < 0;
                a[count].push_back(t.project / count);
                b[count].push_back(t.peer / count);
            }
    if (failed) {
        tkb::Skip(state, what + " failed");
        return;
    }
    for (int count : {kSmall, kLarge})
        tkb::Report(state, {what + ", " + Count(count) + " items", project, peer, "", 0},
                    tkb::Timing{tkb::Median(a[count]), tkb::Median(b[count])}, unit);
    tkb::ReportRatio(state,
                     {"growth: " + what + ", " + unit + " at " + Count(kLarge) + " over at " + Count(kSmall),
                      project + " at " + Count(kLarge) + ":", "at " + Count(kSmall) + ":", "<= 1.5 (flat)",
                      1.5},
                     tkb::Median(a[kLarge]) * 1e6, tkb::Median(a[kSmall]) * 1e6, "us");
}

// dravik reads the archive, decodes each sprite and writes it into a fresh folder; the peer
// writes the same pictures with libpng into a fresh folder.
void BM_DravikGrowth(benchmark::State &state) {
    GrowthRows(state, "dravik: unpack into a fresh folder, sprites 64x64", "dravik (start-up off)",
               "libpng writing the same pictures", "per sprite",
               [](int count) { return DravikAgainstLibpng(Inputs(count, kGrowthSide), 1); });
}
BENCHMARK(BM_DravikGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

// kelbin2 with every sprite's own palette (each input read for its palette and decoded as a
// sprite) against reading and decoding the same PNGs with SDL_image.
void BM_Kelbin2Growth(benchmark::State &state) {
    GrowthRows(state, "kelbin2: build with lz5, one palette per sprite, sprites 64x64",
               "kelbin2 (start-up off)", "reading and decoding its input PNGs", "per sprite", [](int count) {
                   const InputSet &set = Inputs(count, kGrowthSide);
                   return Alternate(
                       [&] { return Kelbin2Work(set, "own.def"); },
                       [&] { return Timed([&] { benchmark::DoNotOptimize(DecodeInputs(set)); }); }, 1);
               });
}
BENCHMARK(BM_Kelbin2Growth)->Iterations(1)->Unit(benchmark::kMillisecond);

// A folder of `count` WAV files of 1000 8-bit samples and tolvek's answer list for them.
struct WavSet {
    std::string dir, answers;
    int count;
};

const WavSet &Wavs(int count) {
    static std::map<int, WavSet> made;
    auto it = made.find(count);
    if (it != made.end()) return it->second;
    WavSet set{WorkDir() + "/wav" + std::to_string(count), "out.snd\n", count};
    mkdir(set.dir.c_str(), 0777);
    for (int k = 0; k < count; k++) {
        sfxtest::Bytes samples(1000);
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = uint8_t(128 + int(Mix(uint32_t(k * 1000 + i)) % 64) - 32);
        const sfxtest::Bytes image = sfxtest::MakeWav(11025, 8, 1, samples);
        const std::string wav(image.begin(), image.end());
        char name[32];
        snprintf(name, sizeof name, "w%05d.wav", k);
        tkt::WriteFile(set.dir + "/" + name, wav);
        set.answers +=
            std::string(name) + "\n" + std::to_string(k / 100) + "\n" + std::to_string(k % 100) + "\n";
    }
    set.answers += "\n";
    return made.emplace(count, set).first->second;
}

// Reads every WAV file and writes them one after the other into one file (tolvek's baseline).
bool ConcatenateWavs(const WavSet &set) {
    FILE *out = fopen((set.dir + "/direct.snd").c_str(), "wb");
    if (!out) return false;
    std::vector<char> buf(1 << 16);
    bool ok = fwrite(buf.data(), 1, 512, out) == 512;
    for (int k = 0; k < set.count && ok; k++) {
        char name[32];
        snprintf(name, sizeof name, "/w%05d.wav", k);
        FILE *in = fopen((set.dir + name).c_str(), "rb");
        if (!in) return fclose(out), false;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), in)) > 0)
            ok &= fwrite(buf.data(), 1, n, out) == n;
        fclose(in);
    }
    return fclose(out) == 0 && ok;
}

// A run of tolvek on the set into a fresh archive, as the peer's (replacing an archive also
// syncs it to disk).
double Fresh(const WavSet &set) {
    unlink((set.dir + "/out.snd").c_str());
    return RunSeconds("tolvek", {}, set.dir, set.answers);
}

// tolvek reads its answers, each WAV file, and writes the archive; the peer reads the same WAV
// files and writes them into one file.
void BM_TolvekGrowth(benchmark::State &state) {
    const WavSet &one = Wavs(1);
    GrowthRows(state, "tolvek: build a sound archive of 1000-sample sounds", "tolvek (start-up off)",
               "reading the WAVs and writing them into one file", "per sound", [&](int count) {
                   const WavSet &set = Wavs(count);
                   return Alternate(
                       [&] { return WithoutStartup([&] { return Fresh(set); }, [&] { return Fresh(one); }); },
                       [&] {
                           bool ok = true;
                           double s = Timed([&] { ok = ConcatenateWavs(set); });
                           return ok ? s : -1;
                       },
                       1);
               });
}
BENCHMARK(BM_TolvekGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

// The engine's reader (SFF_Load, in-process) on an lz5 archive against a plain read of the same
// file.
void BM_ReaderGrowth(benchmark::State &state) {
    GrowthRows(
        state, "engine: archive reader (SFF_Load), sprites 64x64", "SFF_Load", "a plain read of the file",
        "per sprite",
        [](int count) {
            const InputSet &set = Inputs(count, kGrowthSide);
            const std::string path = set.dir + "/lz5.sff";
            if (access(path.c_str(), R_OK) != 0 && RunSeconds("kelbin2", {"-q", "lz5.def"}, set.dir) < 0)
                return tkb::Timing{-1, -1};
            std::vector<char> buf;
            bool failed = false;
            tkb::Timing t = tkb::Compare(
                [&] {
                    SprSet *s = SFF_Load(path.c_str());
                    failed |= s == nullptr;
                    SprSet_Free(s);
                },
                [&] {
                    FILE *f = fopen(path.c_str(), "rb");
                    if (!f) {
                        failed = true;
                        return;
                    }
                    fseek(f, 0, SEEK_END);
                    buf.resize(size_t(ftell(f)));
                    fseek(f, 0, SEEK_SET);
                    benchmark::DoNotOptimize(fread(buf.data(), 1, buf.size(), f));
                    fclose(f);
                },
                1, 0.05);
            return failed ? tkb::Timing{-1, -1} : t;
        },
        5);
}
BENCHMARK(BM_ReaderGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TKB_MAIN()
