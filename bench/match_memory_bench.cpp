// Peak memory of a match: the optimised tarko plays a seeded match of two computer players to a
// given tick with the kit's configuration (BufferedRead = 1: archives are read whole), and its
// peak resident memory is compared with the files the match loads (the two characters' folders
// and the game's data, fonts, sounds and stages). Rows:
//   - the kit's match (basic against second): its peak over the loaded files' size plus the
//     fixed overhead this kit states for the engine (code, libraries, screen buffers, the
//     mixer, the allocator's own), which must hold;
//   - the same match with a character whose sprite archive is about 19 MB larger: how much more
//     memory the larger files take, over how much larger they are (one copy of the files: 1).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_table.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

namespace {

// The fixed overhead the kit states: a match takes at most its loaded files' size and this.
const double kOverheadMB = 64;

uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

long long TreeBytes(const std::string &dir) {
    long long total = 0;
    for (const std::string &name : tkt::ListDir(dir)) {
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            total += TreeBytes(path);
        else if (S_ISREG(st.st_mode))
            total += st.st_size;
    }
    return total;
}

// The files a match of p1 against p2 loads: the two characters' folders and the game's own data.
long long LoadedBytes(const std::string &game, const std::string &p1, const std::string &p2) {
    long long total = TreeBytes(game + "/chars/" + p1) + TreeBytes(game + "/chars/" + p2);
    for (const char *dir : {"data", "font", "sound", "stages"})
        total += TreeBytes(game + "/" + dir);
    return total;
}

// A character "heavy": the kit's basic with noise pictures added to its archive (sprites it
// never shows), about `extraMB` more of it. False when a tool fails.
bool MakeHeavy(const std::string &game, int extraMB) {
    const std::string work = game + "/heavy-src", heavy = game + "/chars/heavy";
    tkt::RemoveTree(work);
    mkdir(work.c_str(), 0777);
    if (tkt::RunTool("dravik", {game + "/chars/basic/basic.sff", "x"}, work).exitCode != 0) return false;
    std::string def = tkt::ReadFile(work + "/x-sff.def");
    // 128 x 128 pictures of noise, stored raw (no codec makes them smaller), each with the same
    // palette (kept once)
    std::string extra = "[Option]\nsprite.compress.8 = none\nsprite.usepal = -1\n"
                        "pal.detectduplicates = 1\npal.discardduplicates = 1\n[Sprite]\n";
    const int count = extraMB * 1024 * 1024 / (128 * 128);
    for (int k = 0; k < count; k++) {
        // an uncompressed 8-bit PCX: header, rows, palette
        std::string pcx(128, '\0');
        pcx[0] = 10, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
        pcx[8] = 127, pcx[10] = 127, pcx[65] = 1, pcx[66] = (char)128;
        for (int i = 0; i < 128 * 128; i++) {
            char b = char(Mix(uint32_t(k * 16384 + i)) & 0xBF); // below 0xC0: no run byte needed
            pcx.push_back(b);
        }
        pcx.push_back(12);
        for (int i = 0; i < 768; i++)
            pcx.push_back(char(i));
        char name[32];
        snprintf(name, sizeof name, "n%05d.pcx", k);
        if (!tkt::WriteFile(work + "/" + name, pcx)) return false;
        extra += "20000," + std::to_string(k) + ", " + name + ", 0, 0\n";
    }
    def += "\n" + extra;
    size_t out = def.find("filename = ");
    if (out != std::string::npos) def.replace(out, def.find('\n', out) - out, "filename = heavy.sff");
    tkt::WriteFile(work + "/heavy-sff.def", def);
    if (tkt::RunTool("kelbin2", {"-q", "heavy-sff.def"}, work).exitCode != 0) return false;
    tkt::RemoveTree(heavy);
    if (!tkt::CopyTree(game + "/chars/basic", heavy)) return false;
    std::string cdef = tkt::ReadFile(heavy + "/basic.def");
    size_t at = cdef.find("sprite = basic.sff");
    if (at == std::string::npos) return false;
    cdef.replace(at, 18, "sprite = heavy.sff");
    tkt::WriteFile(heavy + "/heavy.def", cdef);
    unlink((heavy + "/basic.def").c_str());
    unlink((heavy + "/basic.sff").c_str());
    tkt::WriteFile(heavy + "/heavy.sff", tkt::ReadFile(work + "/heavy.sff"));
    tkt::RemoveTree(work);
    return true;
}

// Peak resident bytes of a match to tick 600 (200 in the short mode: the fight begins at 111);
// negative when the run failed (and why: its exit and the end of its log).
long long PeakOfMatch(const std::string &game, const std::string &p1, const std::string &p2,
                      std::string *why) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(game.c_str()) != 0) _exit(127);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("TK_TEST_QUIT_TICK", tkb::Short() ? "200" : "600", 1);
        int out = open("tarko-output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) dup2(out, 1), dup2(out, 2);
        execl(TK_BIN_DIR "/tarko", "tarko", "-p1", p1.c_str(), "-p2", p2.c_str(), "-p1.ai", "1", "-p2.ai",
              "1", "-ailevel", "8", "-s", "stage0", "-rounds", "9", "-sessionseed", "7", (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage use;
    const bool ran = pid > 0 && wait4(pid, &status, 0, &use) == pid;
    std::string log = tkt::ReadFile(game + "/tarko.log");
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        log.find("Round 1 state 2 at tick") == std::string::npos) {
        const std::string said = tkt::ReadFile(game + "/tarko-output.txt");
        *why = "tarko did not play the match of " + p1 + " against " + p2 + " (exit status " +
               std::to_string(ran && WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "); it said:\n" +
               said.substr(said.size() > 2000 ? said.size() - 2000 : 0) + "\nits log ends:\n" +
               log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
        return -1;
    }
    return (long long)use.ru_maxrss * 1024;
}

void MatchMemory(benchmark::State &state) {
    const std::string game = tkt::CurrentDir() + "/match_memory";
    tkt::RemoveTree(game);
    // the short mode: a smaller heavy character, one round
    if (!tkt::CopyTree(TK_GAME_DIR, game) || !MakeHeavy(game, tkb::Sized(19, 2))) {
        state.SkipWithError("the game folder cannot be made");
        return;
    }
    const double MB = 1024.0 * 1024.0;
    std::vector<double> kit, heavy;
    std::string why;
    for (auto _ : state)
        for (int round = 0; round < tkb::Sized(3, 1) && why.empty(); ++round) { // alternating
            kit.push_back((double)PeakOfMatch(game, "basic", "second", &why));
            if (why.empty()) heavy.push_back((double)PeakOfMatch(game, "heavy", "second", &why));
        }
    if (!why.empty()) {
        tkb::Skip(state, why);
        return;
    }
    const double kitPeak = tkb::Median(kit), heavyPeak = tkb::Median(heavy);
    const double kitFiles = (double)LoadedBytes(game, "basic", "second");
    const double heavyFiles = (double)LoadedBytes(game, "heavy", "second");
    char text[160];
    std::snprintf(text, sizeof text, "tarko, basic against second (%.1f MB of files): peak", kitFiles / MB);
    // The peak against what it may be: the files once and the stated overhead.
    tkb::ReportRatio(state,
                     {"engine: peak memory of a match, BufferedRead = 1", text,
                      "files + " + std::to_string((int)kOverheadMB) + " MB:", "<= 1", 1.0},
                     kitPeak / MB, kitFiles / MB + kOverheadMB, "MB");
    std::snprintf(text, sizeof text, "a character with a %.1f MB larger archive: peak +",
                  (heavyFiles - kitFiles) / MB);
    // What a larger archive adds to the peak against what it adds to the files.
    tkb::ReportRatio(
        state,
        {"engine: peak memory of a match, growth with the files' size", text, "files +", "<= 1.2", 1.2},
        (heavyPeak - kitPeak) / MB, (heavyFiles - kitFiles) / MB, "MB");
    std::printf("peak %.1f MB for %.1f MB of files; with the heavy character %.1f MB for %.1f MB\n",
                kitPeak / MB, kitFiles / MB, heavyPeak / MB, heavyFiles / MB);
    tkt::RemoveTree(game);
}

BENCHMARK(MatchMemory)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

TKB_MAIN()
