// Whole-program runs of tarko: help, invalid options, a headless start in a
// game folder made here, and fatal start-up errors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/display_probe.h"
#include "tests/common/file_access.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/tool_runner.h"
#include "tests/runtime/shell_test_support.h"

namespace {

struct RunResult {
    int exitCode;
    std::string output; // standard output and standard error
};

// Runs tarko in dir with the arguments as a shell would split them (blanks, single quotes). The
// headless run has no window to type in: it asks to close the window at game tick 360 (after
// the intro's 230 ticks the title has shown for two seconds), which ends the title screen.
// Entries of extraEnv come after the headless defaults and override them.
RunResult RunTarko(const std::string &dir, const std::string &args,
                   const std::vector<std::string> &extraEnv = {}, int quitTick = 360,
                   unsigned timeoutSeconds = 0) {
    std::vector<std::string> argv;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : args) {
        if (c == '\'') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) argv.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) argv.push_back(word);
    tkt::ToolOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                   "TK_TEST_QUIT_TICK=" + std::to_string(quitTick)};
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    options.mergeErr = true;
    options.timeoutSeconds = timeoutSeconds;
    tkt::ToolRun run = tkt::RunTool("tarko", argv, dir, options);
    return RunResult{run.exitCode, run.out};
}

// Whether a run keeps to the clock: a paced run waits for each frame's sixtieth of a second; an
// unpaced one plays every tick and draws every frame without waiting (Speedup), so that a test
// costs the work of its ticks, not their time. What a run shows and logs at a tick is the same.
enum class Clock { Paced, Unpaced };

// A game folder holding the kit's game folder as the build lays it out (default data, fonts,
// motif) with the default configuration edited by the test.
std::string MakeGame(const std::string &name, const std::string &from = "", const std::string &to = "",
                     Clock clock = Clock::Unpaced) {
    char cwd[1024];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string dir = std::string(cwd) + "/" + name;
    EXPECT_TRUE(tkt::CopyTree(TK_GAME_DIR, dir));
    std::string cfg = shelltest::ReadFile(TK_SOURCE_DIR "/data/tarko.cfg");
    EXPECT_FALSE(cfg.empty());
    std::vector<std::pair<std::string, std::string>> edits;
    if (!from.empty()) edits.emplace_back(from, to);
    if (clock == Clock::Unpaced) edits.emplace_back("Speedup = 0", "Speedup = 1");
    for (const auto &[before, after] : edits) {
        size_t at = cfg.find(before);
        EXPECT_NE(at, std::string::npos) << before;
        if (at != std::string::npos) cfg.replace(at, before.size(), after);
    }
    shelltest::WriteFile(dir + "/data/tarko.cfg", cfg);
    std::remove((dir + "/tarko.log").c_str());
    return dir;
}

std::string Log(const std::string &dir) {
    return shelltest::ReadFile(dir + "/tarko.log");
}

size_t Count(const std::string &text, const std::string &piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

void ExpectInOrder(const std::string &text, const std::vector<std::string> &pieces) {
    size_t at = 0;
    for (const std::string &p : pieces) {
        size_t found = text.find(p, at);
        EXPECT_NE(found, std::string::npos) << "missing after offset " << at << ": " << p << "\n" << text;
        if (found == std::string::npos) return;
        at = found + p.size();
    }
}

// The help asked for is the run's output: on standard output (where tarko -h | less takes it),
// nothing on standard error, exit code 0.
TEST(TarkoRun, HelpExitsZero) {
    std::string dir = MakeGame("help");
    for (const char *opt : {"-h", "-?", "-help"}) {
        SCOPED_TRACE(opt);
        tkt::ToolOptions options;
        options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=60"};
        options.timeoutSeconds = 120;
        const tkt::ToolRun r = tkt::RunTool("tarko", {opt}, dir, options);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(r.err, "");
        ExpectInOrder(r.out, {"T.A.R.K.O Command line options", "T.A.R.K.O ver 1.10 (2026.12.01)\n\n",
                              "Options (case sensitive):\n",
                              " -nosound            Disables all sound effects and music\n"});
        // The examples name what the kit ships, and no option's text is left unfinished.
        ExpectInOrder(r.out, {" -p<n> <playername>  Loads player n, eg. -p2 second\n",
                              " -p<n>.ai 1          Enables AI for player n, eg. -p2.ai 1\n"});
        EXPECT_EQ(r.out.find('?', r.out.find("Quick VS Options:")), std::string::npos) << r.out;
        struct stat st;
        EXPECT_EQ(stat(TK_GAME_DIR "/chars/second/second.def", &st), 0);
        // the help is all the run does: no status log is left in the folder it is asked in
        EXPECT_NE(lstat((dir + "/tarko.log").c_str(), &st), 0) << "tarko " << opt << " wrote tarko.log";
    }
}

// What lies at a name the engine reads and is no regular file (a FIFO, a folder, a device, a link
// in a loop) is refused before anything waits on it, and named with what it is where the user
// looks: the music plug-in beside the game (tarko.log; the game goes on without it), a stage's
// sprites (the run ends, saying so on standard error) and a stage's music (a warning in tarko.log;
// the match plays on).
TEST(TarkoRun, WhatIsNoRegularFileIsNamedAndNeverWaitedOn) {
    const struct {
        const char *file; // in the game folder
        const char *kind; // what is put there
        const char *args; // the run
        int exitCode;
        const char *said; // what the log or the output says
    } cases[] = {
        {"libsonrel.so", "FIFO", "", 0,
         "Unrecognized plugin: sonrel (./libsonrel.so: cannot open shared object file: not a regular file "
         "(FIFO))"},
        {"libsonrel.so", "folder", "", 0,
         "Unrecognized plugin: sonrel (./libsonrel.so: cannot open shared object file: not a regular file "
         "(folder))"},
        {"libsonrel.so", "device", "", 0,
         "Unrecognized plugin: sonrel (./libsonrel.so: cannot open shared object file: not a regular file "
         "(character device))"},
        {"libsonrel.so", "loop", "", 0,
         "Unrecognized plugin: sonrel (./libsonrel.so: cannot open shared object file: Too many levels of "
         "symbolic links)"},
        {"stages/stage0.sff", "FIFO", "-rounds 1 basic second -p1.ai 1 -p2.ai 1 -s stage0", 1,
         "stages/stage0.sff: not a regular file (FIFO)"},
        {"sound/stage0.wav", "FIFO", "-rounds 1 basic second -p1.ai 1 -p2.ai 1 -s stage0", 0,
         "Warning: music sound/stage0.wav cannot be played: not a regular file (FIFO)"},
        {"sound/stage0.wav", "folder", "-rounds 1 basic second -p1.ai 1 -p2.ai 1 -s stage0", 0,
         "Warning: music sound/stage0.wav cannot be played: not a regular file (folder)"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as a " + c.kind);
        const std::string dir = MakeGame("nonregular" + std::to_string(++n));
        const std::string at = dir + "/" + c.file;
        ASSERT_EQ(std::remove(at.c_str()), 0);
        const std::string kind = c.kind;
        if (kind == "FIFO") {
            ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
        } else if (kind == "folder") {
            ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
        } else if (kind == "device") {
            ASSERT_EQ(symlink("/dev/zero", at.c_str()), 0);
        } else {
            ASSERT_EQ(symlink(at.c_str(), at.c_str()), 0);
        }
        // a FIFO waited on would end the run here
        const RunResult r = RunTarko(dir, c.args, {}, 360, 120);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE((r.output + Log(dir)).find(c.said), std::string::npos) << r.output << "\n" << Log(dir);
    }
}

// A hostile user swaps a file the engine reads for a FIFO between the engine's look at it and its
// open (faults of the file system preloaded: tests/tools/fsfaults.cpp turns the file into a FIFO
// right after the n-th call that looks at it or opens it by its name, for every n in turn). The
// libraries that read such files (the font library, Lua, the plug-in loader) are handed the file
// the engine opened and looked at, never its name: every run ends (exit code 0, or 1 with the
// reason), none waits on the FIFO.
TEST(TarkoRun, AFileSwappedForAFIFOAtAnyMomentIsNeverWaitedOn) {
    int made = 0;
    for (const char *name : {"DejaVuSans.ttf", "init.lua", "libsonrel.so"}) {
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(std::string(name) + ", swapped after call " + std::to_string(n));
            const std::string dir = MakeGame("swapped" + std::to_string(++made));
            const RunResult r = RunTarko(
                dir, "",
                {std::string("LD_PRELOAD=") + TK_FSFAULTS, "ASAN_OPTIONS=verify_asan_link_order=0",
                 std::string("TK_FAULT_FIFO_NAME=") + name, "TK_FAULT_FIFO_AFTER=" + std::to_string(n)},
                120, 120);
            EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << "\n" << r.output;
        }
    }
}

// A command line the engine cannot follow ends the run with exit code 1: what is wrong first, on
// standard error, then the help, on standard error too; nothing on standard output. The status
// log says it too. Arguments that would be taken and do nothing are such a command line: an
// empty one, a third name, a player or an option only the quick match reads without its players
// 1 and 2.
TEST(TarkoRun, EveryCommandLineErrorSaysWhatIsWrongOnStandardError) {
    std::string dir = MakeGame("invalid");
    const std::string needsPlayers = " asks for a match from the command line, which needs players 1 and 2";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"-p2", "second", "-bogus"}, "Error: Invalid option -bogus\n"},
        {{"-p2", "second", "--help"}, "Error: Invalid option --help\n"},
        {{"-p2", "second", "-p1"}, "Error: -p1 needs a value: -p1 <playername>\n"},
        {{"-p2", "second", "-p5", "basic"}, "Error: -p5 names no player: the players are 1 to 4\n"},
        {{"-p2", "second", "-rounds"}, "Error: -rounds needs a value: -rounds <num>\n"},
        {{"-p2", "second", "-speed", "99"}, "Error: -speed 99 is out of range: -9 to 9\n"},
        {{"-p2", "second", "-p1.color", "99"}, "Error: -p1.color 99 is out of range: 1 to 12\n"},
        {{"-p2", "second", "-ailevel", "many"}, "Error: -ailevel takes a whole number, not \"many\"\n"},
        {{"basic", "second", "basic"},
         "Error: basic is a third name: the names without an option are players 1"},
        {{"-p3", "basic"}, "Error: -p3" + needsPlayers},
        {{"-p1.color", "2"}, "Error: -p1.color" + needsPlayers},
        {{"basic", "-s", "stage0"}, "Error: basic" + needsPlayers},
        {{""}, "Error: argument 2 is empty: it names no player and no option\n"},
        {{"basic", "-s", ""}, "Error: -s needs a value: -s <stagename>\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        tkt::ToolOptions options;
        options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=60"};
        options.timeoutSeconds = 120;
        std::vector<std::string> args = {"-nosound"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const tkt::ToolRun run = tkt::RunTool("tarko", args, dir, options);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        ExpectInOrder(run.err, {c.error, "T.A.R.K.O Command line options", "Options (case sensitive):\n",
                                " -nosound            Disables all sound effects and music\n"});
        ExpectInOrder(Log(dir), {"Command line: ", c.error});
        EXPECT_EQ(Log(dir).find("Initializing..."), std::string::npos);
    }
}

// A power the command line gives that is more than the fighter holds is taken as its most, and
// the status log says so: the fight starts as with the most (3000, three levels) given.
TEST(TarkoRun, APowerAboveTheFightersMostIsItsMost) {
    const std::string dir = MakeGame("power");
    tkt::Picture shots[2];
    const char *const powers[] = {"99999", "3000"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(powers[i]);
        std::remove((dir + "/tarko000.png").c_str());
        RunResult r = RunTarko(
            dir, std::string("-nosound -p1 basic -p2 second -s stage0 -sessionseed 7 -p1.power ") + powers[i],
            {"TK_TEST_CAPTURE=4:150"}, 300);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        ASSERT_TRUE(tkt::ReadPNG(dir + "/tarko000.png", &shots[i])) << r.output;
        EXPECT_EQ(Log(dir).find("Warning: -p1.power 99999 is more than basic holds: 3000\n") !=
                      std::string::npos,
                  i == 0)
            << Log(dir);
    }
    EXPECT_TRUE(shots[0].pixels == shots[1].pixels)
        << "the fight with 99999 shows another power than with 3000";
}

TEST(TarkoRun, HeadlessStartRunsTheGameFlowAndShutsDown) {
    std::string dir = MakeGame("headless");
    const std::string cfg = shelltest::ReadFile(dir + "/data/tarko.cfg");
    RunResult r = RunTarko(dir, "-nosound");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string log = Log(dir);
    ExpectInOrder(log, {
                           "T.A.R.K.O ver 1.10 (2026.12.01) status log",
                           "Parsing command line...\n",
                           "Command line: ",
                           " -nosound\n",
                           "Parse command line OK\n",
                           "Initializing...\n",
                           "Allocating game variables\n",
                           ("Reading configuration file data/tarko.cfg in " + dir + "/...").c_str(),
                           "Setting language \"en\".\n",
                           "OK\n",
                           "Initializing timer...",
                           "frequency ",
                           "OK\n",
                           "Initializing keyboard...configuring...OK\n",
                           "Initializing input engine...OK\n",
                           "Initializing sound...sound is disabled\n",
                           "Initializing graphics...gameCoord 640x480...render mode 0_0...trying 640x480x16 "
                           "mode 0x0...success...OK\n",
                           "Setting callbacks...OK\n",
                           "Initializing font...OK\n",
                           "Initializing game variables...OK\n",
                           "Session RNG seed is ",
                           "Loading system fonts...OK\n",
                           "Loading options...\n",
                           "Remapping keys...OK\n",
                           "Options loaded OK\n",
                           "Loading system...\n",
                           "System loaded OK\n",
                           "Initialize OK\n",
                           "Set up graphics...timer...OK\n",
                           "\nEntering gameflow loop\n",
                           "Gameflow 0\n",
                           "Gameflow 1\n",
                           "Gameflow 2\n",
                           "Gameflow 3\n",
                           "Gameflow 4\n",
                           "Entering mode select.\n",
                           "Returned from gameflow loop\n",
                           "Deinitializing...\n",
                           "Frames      : ",
                           "Time elapsed: ",
                           "ticks: ",
                           "Unloading match assets\n",
                           "Clearing player cache...OK\n",
                           "Freeing character info...OK\n",
                           "Freeing select screen...OK\n",
                           "Freeing fight data...OK\n",
                           "Freeing system data...OK\n",
                           "Freeing game variables...",
                           "OK\n",
                           "Deinitializing input...pad...keyboard...OK\n",
                           "Removing callbacks...OK\n",
                           "Deintializing timer...OK\n",
                           "Deinitializing graphics...OK\n",
                           "Deinitializing BGM...OK\n",
                           "Deinitializing sound...OK\n",
                           "Successful program termination.\n",
                           "\nLog file successfully closed.\n",
                       });
    EXPECT_EQ(log.find("Playing quick VS."), std::string::npos);
    // The configuration is not rewritten (FirstRun = 0).
    EXPECT_EQ(shelltest::ReadFile(dir + "/data/tarko.cfg"), cfg);
}

// Runs with sound on through the dummy audio driver: the mixer and the music
// host start and stop in their places, a music failure is not fatal, and a
// fatal error after music has started still ends the run cleanly.
TEST(TarkoRun, SoundOnStartsAndStopsTheMusicHost) {
    struct Case {
        const char *name;
        const char *from; // configuration text replaced...
        const char *to;   // ...by this
        const char *args;
        int exitCode;
        std::initializer_list<const char *> log;
        const char *absent;
    };
    const Case cases[] = {
        // The WAV plug-in named as the game ships it, found in the game folder.
        {"music_sonrel",
         "",
         "",
         "",
         0,
         {"Initializing sound...OK\n", "Initializing BGM...  Plugin sonrel loaded from ./libsonrel.so\nOK\n",
          "Initializing graphics...", "Returned from gameflow loop", "Deinitializing graphics...OK\n",
          "Deinitializing BGM...OK\n", "Deinitializing sound...OK\n", "Successful program termination.\n"},
         "Could not initialize BGM"},
        {"music_badresample",
         "BGMResampleMethod = libresample",
         "BGMResampleMethod = SDL",
         "",
         0,
         {"Initializing sound...OK\n",
          "Initializing BGM...  Plugin sonrel loaded from ./libsonrel.so\nCould not initialize BGM.\n",
          "Entering gameflow loop", "Deinitializing BGM...OK\n", "Deinitializing sound...OK\n",
          "Successful program termination.\n"},
         nullptr},
        {"music_off",
         "",
         "",
         "-nomusic",
         0,
         {"Initializing sound...OK\n", "Initializing graphics...", "Deinitializing BGM...OK\n",
          "Deinitializing sound...OK\n", "Successful program termination.\n"},
         "Initializing BGM...  "},
        {"music_fatal",
         "SpriteDecompressionBufferSize = 16384",
         "SpriteDecompressionBufferSize = 9000000",
         "",
         1,
         {"Initializing sound...OK\n", "Initializing BGM...  Plugin sonrel loaded from ./libsonrel.so\nOK\n",
          "Initializing game variables...", "Error detected.\n\n",
          "Can't allocate sprite decompression buffer.\n", "Exit with an error.\n"},
         nullptr},
    };
    const std::string plugin = shelltest::ReadFile(TK_BIN_DIR "/libsonrel.so");
    ASSERT_FALSE(plugin.empty()) << "libsonrel.so is not built";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = MakeGame(c.name, c.from, c.to);
        shelltest::WriteFile(dir + "/libsonrel.so", plugin);
        RunResult r = RunTarko(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        std::string log = Log(dir);
        ExpectInOrder(log, std::vector<std::string>(c.log.begin(), c.log.end()));
        if (c.absent) {
            EXPECT_EQ(log.find(c.absent), std::string::npos) << log;
        }
    }
}

// The longest stretch, in seconds, of the mixer's output (16-bit stereo at 44100 Hz) whose
// tenth-of-a-second windows are all audible (root mean square above 300).
double LongestSound(const std::string &raw) {
    const size_t window = 4410 * 2; // samples of 0.1 s, both channels
    const size_t samples = raw.size() / 2;
    int run = 0, longest = 0;
    for (size_t at = 0; at + window <= samples; at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i) {
            int16_t v = (int16_t)(uint16_t)((unsigned char)raw[2 * i] | ((unsigned char)raw[2 * i + 1] << 8));
            sum += (double)v * v;
        }
        run = std::sqrt(sum / window) > 300 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest * 0.1;
}

// The menus' music reaches the mixer through the WAV plug-in the game ships with: SDL's disk
// audio driver writes what the mixer makes into a file (at about the speed it is played), and the
// run keeps the mixer's time (TK_TEST_AUDIO_CLOCK), so that the recording holds the sounds as far
// apart as the game's ticks also when the device's thread waits for a processor.
// The intro's effects last half a second at most; the title's tune sounds for the two seconds
// the title shows, and is not there with -nomusic.
TEST(TarkoRun, TitleMusicPlaysThroughTheWavPlugin) {
    struct Case {
        const char *name;
        const char *args;
        bool music;
    } cases[] = {{"music_title", "", true}, {"music_title_off", "-nomusic", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = MakeGame(c.name, "", "", Clock::Paced);
        const std::string raw = dir + "/mixer.raw";
        RunResult r = RunTarko(dir, c.args,
                               {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw, "SDL_DISKAUDIODELAY=40",
                                "TK_TEST_AUDIO_CLOCK=1"});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::string log = Log(dir);
        ExpectInOrder(log, {"Initializing sound...OK\n", "Successful program termination.\n"});
        for (const char *bad :
             {"Unrecognized plugin", "Invalid plugin", "Could not load BGM", "Couldn't open BGM"})
            EXPECT_EQ(log.find(bad), std::string::npos) << bad << "\n" << log;
        std::string pcm = shelltest::ReadFile(raw);
        ASSERT_GT(pcm.size(), 44100u * 4 * 2) << "the mixer wrote less than two seconds";
        double longest = LongestSound(pcm);
        if (c.music)
            EXPECT_GE(longest, 1.0);
        else
            EXPECT_LE(longest, 0.7);
    }
}

TEST(TarkoRun, QuickVersusFromAnotherFolder) {
    std::string dir = MakeGame("quickvs");
    // Started elsewhere: the status log stays where the engine started.
    std::string start = MakeGame("quickvs_start");
    ASSERT_EQ(dir, start.substr(0, start.size() - 6));
    // The folder is named the Windows way: another letter case, a backslash.
    std::string windowsName = start + "\\..\\QuickVS";
    // The kit's two characters on the stage given.
    RunResult r =
        RunTarko(start, "-nosound -log match.txt basic second -s stage0 -gamedir '" + windowsName + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string log = Log(start);
    ExpectInOrder(log, {"Playing quick VS.\n", "Gameflow 0\n", "Gameflow 1\n", "Gameflow 2\n", "Gameflow 3\n",
                        "Gameflow 6\n", "Gameflow 8\n", "Gameflow 9\n", "Gameflow 10\n", "Gameflow 11\n",
                        "Returned from gameflow loop", "Freeing fight data"});
    EXPECT_EQ(log.find("Freeing select screen"), std::string::npos);
    EXPECT_EQ(log.find("Gameflow 4"), std::string::npos);
    // The match log is created empty in the game folder.
    struct stat st;
    EXPECT_EQ(stat((dir + "/match.txt").c_str(), &st), 0);
}

// The match log (-log) is an output like any other: it is created, empty, only once the run has
// ended well, and never in the place of a file the game reads, whatever the name or link it is
// given by, nor of a file that holds anything (nothing records into the log); a FIFO, a folder,
// a device or a folder that is not there is refused at once with the reason and exit code 1,
// without waiting on anything; a run that fails leaves the file named as it was.
// The match log takes the place of nothing but an empty file of its own: never a file the game
// reads or writes, one that holds anything (one byte is something), a link or anything but a
// regular file; a path longer than the 511 bytes the engine keeps is refused, not cut to
// another name.
TEST(TarkoRun, TheMatchLogNeverTakesAFileTheGameReadsOrWrites) {
    const std::string dir = MakeGame("matchlog");
    const std::string def = dir + "/chars/basic/basic.def";
    const std::string defText = shelltest::ReadFile(def);
    ASSERT_FALSE(defText.empty());
    ASSERT_EQ(symlink("chars/basic/basic.def", (dir + "/def-link").c_str()), 0);
    ASSERT_EQ(link(def.c_str(), (dir + "/def-hard").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", (dir + "/dev-link").c_str()), 0);
    ASSERT_EQ(symlink("old.txt", (dir + "/empty-link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0666), 0);
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0777), 0);
    // an empty file the game reads: only the run's own record of what it read tells it apart
    shelltest::WriteFile(dir + "/init.lua", "");
    // paths of 511, 512 and 513 bytes: two folders of 200 bytes and a file named to the length
    const std::string deep = std::string(200, 'a') + "/" + std::string(200, 'b');
    tkt::MakeDirs(dir + "/" + deep);
    const auto pathOf = [&](size_t bytes) {
        return deep + "/" + std::string(bytes - deep.size() - 1 - 4, 'm') + ".txt";
    };
    const std::string aib = dir + "/chars/second/second.aib";
    const char *const notEmpty =
        "it is not empty, and the match log would take its place empty (a match log stays empty)";
    const char *const learned = "it is a file the game writes (the learned AI of chars/second/second.def)";
    const char *const tooLong = "the path is longer than 511 bytes";
    const struct Case {
        std::string log;
        const char *fighters; // null: the usual fight
        int exitCode;
        const char *says;        // after "Can't write the match log <log>: "; null when it is written
        bool withoutAib = false; // the learned AI is not there yet
    } cases[] = {
        {"match.txt", nullptr, 0, nullptr},
        {"old.txt", nullptr, 0, nullptr}, // an empty file the game does not read is replaced
        {"notes.txt", nullptr, 1, notEmpty},
        {"one.txt", nullptr, 1, notEmpty}, // one byte
        // (def-hard, made above, is the definition's second name)
        {"chars/basic/basic.def", nullptr, 1, "a hard link: the file has 2 names"},
        // (a new name in another letter case, which the game would read as its definition)
        {"CHARS/Basic/BASIC.DEF", nullptr, 1, "it is a file the game reads"},
        {"chars/second/second.def", nullptr, 1, notEmpty},
        {"def-link", nullptr, 1, "a symbolic link (to chars/basic/basic.def)"},
        {"def-hard", nullptr, 1, "a hard link: the file has 2 names"},
        {"empty-link", nullptr, 1, "a symbolic link (to old.txt)"},
        {"data/tarko.cfg", nullptr, 1, "it is a file the game reads"}, // read before -log is seen to
        {"INIT.LUA", nullptr, 1, "it is a file the game reads"},       // read later: refused at the end
        // files the game writes: its learned AI (there or not yet, in a seeded session that
        // writes none), its status log, a screenshot's name
        {"chars/second/second.aib", "-p1 basic -p2 second -sessionseed 3", 1, learned, true},
        {"chars/second/second.aib", nullptr, 1, learned, true},
        {"CHARS/SECOND/SECOND.AIB", nullptr, 1, learned},
        {"tarko.log", nullptr, 1, "it is a file the game writes (its status log)"},
        {"tarko000.png", nullptr, 1, "it is a file the game writes (a screenshot's name)"},
        {"pipe", nullptr, 1, "not a regular file (FIFO)"},
        {"folder", nullptr, 1, "not a regular file (folder)"},
        {"dev-link", nullptr, 1, "a symbolic link (to /dev/null)"},
        {"nofolder/match.txt", nullptr, 1, "No such file or directory"},
        // the engine keeps 511 bytes of the path: a longer one is refused, not cut to another name
        {pathOf(511), nullptr, 0, nullptr},
        {pathOf(512), nullptr, 1, tooLong},
        {pathOf(513), nullptr, 1, tooLong},
        // a run that fails writes no log
        {"match.txt", "-p1 nobody -p2 second", 1, nullptr},
    };
    const std::string cfg = shelltest::ReadFile(dir + "/data/tarko.cfg");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.log.substr(0, 40) + " (" + std::to_string(c.log.size()) + " bytes)" +
                     (c.fighters ? std::string(" ") + c.fighters : ""));
        shelltest::WriteFile(dir + "/notes.txt", "the user's notes");
        shelltest::WriteFile(dir + "/one.txt", "x");
        shelltest::WriteFile(dir + "/old.txt", "");
        std::remove((dir + "/match.txt").c_str());
        for (const std::string &name : tkt::ListDir(dir + "/" + deep))
            std::remove((dir + "/" + deep + "/" + name).c_str());
        if (c.withoutAib) std::remove(aib.c_str());
        const std::string aibBefore = shelltest::ReadFile(aib);
        tkt::ToolOptions options;
        options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=120"};
        options.mergeErr = true;
        options.timeoutSeconds = 120; // a FIFO waited on would end the run here (a crash)
        std::vector<std::string> args = {"-log", c.log, "-nosound", "-s", "stage0"};
        std::istringstream fighters(c.fighters ? c.fighters : "-p1 basic -p2 second");
        for (std::string a; fighters >> a;)
            args.push_back(a);
        const tkt::ToolRun run = tkt::RunTool("tarko", args, dir, options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        if (c.says) {
            const std::string message =
                "Can't write the match log " + c.log.substr(0, 511) + ": " + c.says + "\n";
            EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
            ExpectInOrder(Log(dir), {"Error detected.\n", message.c_str(), "Exit with an error.\n"});
        }
        // what the log was named after is as it was
        EXPECT_EQ(shelltest::ReadFile(def), defText);
        EXPECT_EQ(shelltest::ReadFile(dir + "/data/tarko.cfg"), cfg);
        EXPECT_EQ(shelltest::ReadFile(dir + "/notes.txt"), "the user's notes");
        EXPECT_EQ(shelltest::ReadFile(dir + "/one.txt"), "x");
        EXPECT_TRUE(tkt::FileExists(dir + "/init.lua"));
        if (c.withoutAib) {
            EXPECT_FALSE(tkt::FileExists(aib));
        } else if (c.says == learned) {
            EXPECT_EQ(shelltest::ReadFile(aib), aibBefore);
        }
        EXPECT_TRUE(tkt::FileExists(dir + "/tarko.log"));
        EXPECT_FALSE(tkt::FileExists(dir + "/tarko000.png"));
        struct stat st;
        ASSERT_EQ(lstat((dir + "/pipe").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        for (const char *link : {"/dev-link", "/def-link", "/empty-link"}) {
            ASSERT_EQ(lstat((dir + link).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
        }
        if (c.exitCode == 0) {
            ASSERT_EQ(stat((dir + "/" + c.log).c_str(), &st), 0);
            EXPECT_EQ(st.st_size, 0);
        }
        EXPECT_EQ(tkt::FileExists(dir + "/match.txt"), c.log == "match.txt" && c.exitCode == 0);
        // the long paths: only the one of 511 bytes is written, under its own name
        const std::vector<std::string> made = tkt::ListDir(dir + "/" + deep);
        if (c.log == pathOf(511)) {
            EXPECT_EQ(made, std::vector<std::string>{c.log.substr(deep.size() + 1)});
        } else {
            EXPECT_TRUE(made.empty()) << made[0];
        }
        for (const std::string &name : tkt::ListDir(dir))
            EXPECT_NE(name.rfind(".tmp-", 0), 0u) << name;
    }
}

// A file the engine replaces keeps who may do what with it: the match log (an empty file of its
// own), the status log and the learned AI of the computer's fighter keep their access lists,
// owners and groups, and their set-ID and sticky bits.
TEST(TarkoRun, AFileTheEngineReplacesKeepsWhoMayDoWhatWithIt) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const std::string dir = MakeGame("access");
    if (!tkt::FolderTakesAccessLists(dir))
        GTEST_SKIP() << "the file system of " << dir << " keeps no access lists";
    const struct {
        const char *file;
        mode_t mode;
        unsigned uid, gid;
        const char *list;
    } files[] = {
        {"match.txt", 01660, 0, 0, "user::rw- user:1:rw- group::--- mask::rw- other::---"},
        {"tarko.log", 02640, 4321, 4322, "user::rw- user:1:r-- group::r-- mask::r-- other::---"},
        {"chars/second/second.aib", 04660, 4321, 4322,
         "user::rw- group::rw- group:7:r-- mask::rw- other::---"},
    };
    // a first run writes the learned AI the second replaces
    const RunResult first = RunTarko(dir, "-nosound -s stage0 -p1 basic -p2 second", {}, 120, 120);
    ASSERT_EQ(first.exitCode, 0) << first.output;
    ASSERT_TRUE(tkt::FileExists(dir + "/chars/second/second.aib")) << first.output;
    shelltest::WriteFile(dir + "/match.txt", "");
    std::map<std::string, std::string> before;
    std::map<std::string, ino_t> inode;
    for (const auto &f : files) {
        const std::string path = dir + "/" + f.file;
        ASSERT_EQ(chown(path.c_str(), f.uid, f.gid), 0);
        ASSERT_EQ(chmod(path.c_str(), f.mode), 0);
        ASSERT_TRUE(tkt::SetAccessList(path, f.list)) << f.file;
        before[f.file] = tkt::AccessOf(path);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        inode[f.file] = st.st_ino;
    }
    const RunResult run =
        RunTarko(dir, "-log match.txt -nosound -s stage0 -p1 basic -p2 second", {}, 120, 120);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = dir + "/" + f.file;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_NE(st.st_ino, inode[f.file]) << "not replaced";
        EXPECT_EQ(tkt::AccessOf(path), before[f.file]);
    }
}

// Every file the engine writes under a name of its own is written at that name alone: while the
// engine runs, a link to a file of the user's is put at the name and taken away again as fast as
// a thread can, at the match log of -log, the learned AI of the computer's fighter and the
// screenshot the run takes; run after run, the user's files keep their bytes. A write that met
// the link says why: a match log that cannot be written ends the run with exit code 1 (at the
// start the link, or the user's file it names, is refused), learned AI and a screenshot that met
// the link are said in the status log.
TEST(TarkoRun, NoFileTheEngineWritesGoesThroughALinkPutAtItsName) {
    const std::string dir = MakeGame("swapped");
    const struct {
        const char *name;
        const char *victim; // in the game folder
        const char *link;   // the link's text: the victim from the name's folder
        const char *refusal;
    } writes[] = {
        {"ml.log", "victim-log.txt", "victim-log.txt", "Can't write the match log ml.log: "},
        {"chars/second/second.aib", "victim-aib.txt", "../../victim-aib.txt",
         "Not saving learned AI to chars/second/second.aib: "},
        {"tarko000.png", "victim-png.txt", "victim-png.txt", "Can't write the screenshot tarko000.png: "},
    };
    std::map<std::string, std::string> victims;
    for (const auto &w : writes) {
        const std::string victim = dir + "/" + w.victim;
        shelltest::WriteFile(victim, std::string("the user's ") + w.victim);
        victims[victim] = tkt::FileFingerprint(victim);
    }
    for (int run = 0; run < 12; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        for (const auto &w : writes)
            std::remove((dir + "/" + w.name).c_str());
        tkt::ToolOptions options;
        options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=80",
                       "TK_TEST_CAPTURE=4:20"};
        options.mergeErr = true;
        options.timeoutSeconds = 120;
        tkt::ToolRun r;
        {
            std::vector<std::unique_ptr<tkt::LinkSwapLoop>> swaps;
            for (const auto &w : writes)
                swaps.push_back(std::make_unique<tkt::LinkSwapLoop>(dir + "/" + w.name, w.link));
            r = tkt::RunTool("tarko",
                             {"-log", "ml.log", "-nosound", "-p1", "basic", "-p2", "second", "-p2.ai", "1",
                              "-s", "stage0"},
                             dir, options);
        }
        for (const auto &v : victims)
            ASSERT_EQ(tkt::FileFingerprint(v.first), v.second) << v.first << " was written through a link\n"
                                                               << r.out;
        const std::string log = Log(dir);
        for (const auto &w : {writes[1], writes[2]})
            for (size_t at = log.find(w.refusal); at != std::string::npos; at = log.find(w.refusal, at + 1))
                EXPECT_EQ(log.compare(at + std::strlen(w.refusal), 15, "a symbolic link"), 0)
                    << log.substr(at, 200);
        if (r.exitCode == 0) continue;
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_NE(r.out.find(writes[0].refusal), std::string::npos) << r.out;
    }
}

// The status log and the test of a writable folder take the place of no other file: a FIFO, a
// folder, a symbolic link or a hard link named tarko.log is left as it is, nothing is written
// through it, standard error says why, and the run goes on without the log; a file of the user's
// named _tarko__.tmp keeps its bytes, and a FIFO of that name is never waited on.
TEST(TarkoRun, TheStatusLogAndTheWritableTestTakeNoOtherFile) {
    const struct Case {
        const char *what;
        std::function<void(const std::string &dir)> make;
        const char *says; // on standard error
        const char *kept; // a file (in the game folder) whose bytes the run keeps, or null
    } cases[] = {
        {"tarko.log is a FIFO",
         [](const std::string &dir) { ASSERT_EQ(mkfifo((dir + "/tarko.log").c_str(), 0666), 0); },
         "Can't write tarko.log: not a regular file (FIFO); the run goes on without its status log\n",
         nullptr},
        {"tarko.log is a folder",
         [](const std::string &dir) { ASSERT_EQ(mkdir((dir + "/tarko.log").c_str(), 0777), 0); },
         "Can't write tarko.log: not a regular file (folder); the run goes on without its status log\n",
         nullptr},
        {"tarko.log is a symbolic link to the user's notes",
         [](const std::string &dir) {
             shelltest::WriteFile(dir + "/notes.txt", "the user's notes");
             ASSERT_EQ(symlink("notes.txt", (dir + "/tarko.log").c_str()), 0);
         },
         "Can't write tarko.log: a symbolic link (to notes.txt); the run goes on without its status log\n",
         "notes.txt"},
        {"tarko.log is a symbolic link to a file not made yet",
         [](const std::string &dir) { ASSERT_EQ(symlink("later.txt", (dir + "/tarko.log").c_str()), 0); },
         "Can't write tarko.log: a symbolic link (to later.txt); the run goes on without its status log\n",
         nullptr},
        {"tarko.log is another name of a character's definition",
         [](const std::string &dir) {
             ASSERT_EQ(link((dir + "/chars/basic/basic.def").c_str(), (dir + "/tarko.log").c_str()), 0);
         },
         "Can't write tarko.log: a hard link: the file has 2 names; the run goes on without its status log\n",
         "chars/basic/basic.def"},
        {"_tarko__.tmp is the user's",
         [](const std::string &dir) { shelltest::WriteFile(dir + "/_tarko__.tmp", "the user's file"); },
         nullptr, "_tarko__.tmp"},
        {"_tarko__.tmp is a FIFO",
         [](const std::string &dir) { ASSERT_EQ(mkfifo((dir + "/_tarko__.tmp").c_str(), 0666), 0); }, nullptr,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = MakeGame("nolog");
        std::remove((dir + "/tarko.log").c_str());
        ASSERT_NO_FATAL_FAILURE(c.make(dir));
        const std::string kept = c.kept ? shelltest::ReadFile(dir + "/" + c.kept) : "";
        struct stat before;
        const std::string special = dir + (c.says ? "/tarko.log" : "/_tarko__.tmp");
        ASSERT_EQ(lstat(special.c_str(), &before), 0);
        tkt::ToolOptions options;
        options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=60"};
        options.mergeErr = true;
        options.timeoutSeconds = 120;
        const tkt::ToolRun run = tkt::RunTool(
            "tarko", {"-nosound", "-p1", "basic", "-p2", "second", "-s", "stage0"}, dir, options);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        if (c.says) {
            EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        }
        struct stat after;
        ASSERT_EQ(lstat(special.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (c.kept) {
            EXPECT_EQ(shelltest::ReadFile(dir + "/" + c.kept), kept);
        }
        EXPECT_FALSE(tkt::FileExists(dir + "/later.txt"));
        if (!c.says) {
            EXPECT_NE(Log(dir).find("Successful program termination.\n"), std::string::npos);
        }
        for (const std::string &name : tkt::ListDir(dir))
            EXPECT_NE(name.rfind("_tarko__.tmp-", 0), 0u) << name;
        tkt::RemoveTree(dir);
    }
}

// A fighter named on the command line that cannot be opened ends the run with the reason in
// the status log and exit code 1, as a missing stage does; no round is played.
TEST(TarkoRun, QuickVersusWithAFighterThatCannotBeOpenedFails) {
    std::string dir = MakeGame("nofighter");
    const struct {
        const char *args;
        const char *path;
        int player;
    } cases[] = {
        {"-p1 nosuchchar -p2 basic -s stage0 -rounds 1", "chars/nosuchchar/nosuchchar.def", 1},
        {"-p1 basic -p2 nobody/x.def -rounds 1", "chars/nobody/x.def", 2},
        {"basic ghost", "chars/ghost/ghost.def", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = RunTarko(dir, std::string("-nosound ") + c.args, {}, 3000);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        const std::string log = Log(dir);
        ExpectInOrder(log, {"Playing quick VS.\n", "Error detected.\n\n",
                            (std::string("Can't open ") + c.path + ": No such file or directory\n").c_str(),
                            ("Error loading p" + std::to_string(c.player) + "\n").c_str(),
                            "Exit with an error.\n"});
        EXPECT_EQ(log.find("Round 1 state"), std::string::npos) << log;
    }
}

// A character file the engine refuses is named in the status log with the reason: a file it may
// not read (as a user without the right; the superuser reads everything, so a test run as root
// runs the engine as nobody), a sprite archive too large to read whole, a device or a FIFO named
// as the state file.
TEST(TarkoRun, RefusedFilesAreNamedWithTheirReason) {
    const struct {
        const char *name;
        std::function<void(const std::string &dir)> damage;
        const char *reason;
    } cases[] = {
        {"no_right",
         [](const std::string &dir) { ASSERT_EQ(chmod((dir + "/chars/basic/basic.cns").c_str(), 0), 0); },
         "Can't read file: basic.cns: Permission denied\n"},
        {"huge_archive",
         [](const std::string &dir) {
             ASSERT_EQ(truncate((dir + "/chars/basic/basic.sff").c_str(), 3LL << 30), 0);
         },
         "Can't load basic.sff: too large: 3221225472 bytes, more than the 1024 MB a file read whole may "
         "hold\n"},
        {"device_states",
         [](const std::string &dir) {
             const std::string def = dir + "/chars/basic/basic.def";
             std::string text = shelltest::ReadFile(def);
             ASSERT_NE(text.find("st = basic.cns"), std::string::npos);
             text.replace(text.find("st = basic.cns"), 14, "st = /dev/zero");
             shelltest::WriteFile(def, text);
         },
         "Could not open file: /dev/zero: not a regular file (character device)\n"},
        {"fifo_states",
         [](const std::string &dir) {
             const std::string def = dir + "/chars/basic/basic.def";
             std::string text = shelltest::ReadFile(def);
             text.replace(text.find("st = basic.cns"), 14, "st = pipe.cns");
             shelltest::WriteFile(def, text);
             ASSERT_EQ(mkfifo((dir + "/chars/basic/pipe.cns").c_str(), 0666), 0);
         },
         "Could not open file: pipe.cns: not a regular file (FIFO)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeGame(c.name);
        ASSERT_NO_FATAL_FAILURE(c.damage(dir));
        std::string program = "tarko";
        std::vector<std::string> args = {"-nosound", "-p1",    "basic",   "-p2", "second",
                                         "-s",       "stage0", "-rounds", "1"};
        if (geteuid() == 0) {
            ASSERT_EQ(chmod(dir.c_str(), 0777), 0); // for the status log
            args.insert(args.begin(),
                        {"--reuid=65534", "--regid=65534", "--clear-groups", TK_BIN_DIR "/tarko"});
            program = "/usr/bin/setpriv";
        }
        tkt::ToolOptions options;
        options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=3000"};
        options.mergeErr = true;
        options.timeoutSeconds = 60;
        const tkt::ToolRun run = tkt::RunTool(program, args, dir, options);
        EXPECT_EQ(run.exitCode, 1) << run.out;
        ExpectInOrder(Log(dir), {"Playing quick VS.\n", "Error detected.\n\n", c.reason, "Error loading p1\n",
                                 "Exit with an error.\n"});
    }
}

// Each message of the status log stands on a line of its own: a definition whose common states
// cannot be found gives two errors, the file not found and the definition that does not load,
// each on its line of the report (the first once ran on into the second), and the step that
// failed leaves its line before the character's verdict.
TEST(TarkoRun, EveryMessageOfTheLogStandsOnALineOfItsOwn) {
    const std::string dir = MakeGame("gone_common");
    const std::string def = dir + "/chars/basic/basic.def";
    std::string text = shelltest::ReadFile(def);
    const size_t at = text.find("stcommon = common.cns");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 21, "stcommon = gone_common.cns");
    shelltest::WriteFile(def, text);
    const RunResult r = RunTarko(dir, "-nosound -p1 basic -p2 second -s stage0 -rounds 1", {}, 3000);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    ExpectInOrder(Log(dir),
                  {"\n  Loading common states gone_common.cns...\nCharacter basic.def failed to load\n",
                   "Error detected.\n\nCan't find file gone_common.cns\nError loading "
                   "chars/basic/basic.def\nError loading p1\n",
                   "Exit with an error.\n"});
    // the report shown says it alike
    EXPECT_NE(r.output.find("\nCan't find file gone_common.cns\nError loading chars/basic/basic.def\n"),
              std::string::npos)
        << r.output;
}

// A fatal error met during the match (a state that changes to itself without end) is written to
// the status log in full, not only to standard error; the run ends with exit code 1.
TEST(TarkoRun, AFatalErrorInTheMatchReachesTheLog) {
    std::string dir = MakeGame("stuckloop");
    const std::string states = dir + "/chars/basic/common.cns";
    std::string text = shelltest::ReadFile(states);
    const size_t at = text.find("[State 0, anim]");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "[State 0, again]\ntype = ChangeState\ntrigger1 = 1\nvalue = 0\n\n");
    shelltest::WriteFile(states, text);
    RunResult r = RunTarko(dir, "-nosound -p1 basic -p2 second -s stage0 -rounds 1", {}, 3000);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const char *message = "State machine stuck in loop (stopped after 2500 loops): 0 for basic\n";
    EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
    ExpectInOrder(Log(dir), {"Playing quick VS.\n", "Error detected.\n", message,
                             "Check your states for infinite ChangeState loops.", "Exit with an error.\n"});
}

// Content that loads but cannot all be used is named in the status log, once: a stage tune or
// the menus' tune that cannot be decoded, a sprite whose compression code has no decoder.
TEST(TarkoRun, DamagedMusicAndSpritesAreNamedInTheLog) {
    const std::string noise(3000, '\x5a');
    const struct {
        const char *name;
        const char *file; // damaged
        const char *args;
        int quitTick;
        const char *warning;
    } cases[] = {
        {"stage_tune", "sound/stage0.wav", "-p1 basic -p2 second -s stage0 -rounds 1 -speedtest", 300,
         "Warning: music sound/stage0.wav cannot be played: "},
        {"menu_tune", "sound/menu.wav", "-speedtest", 700,
         "Warning: music sound/menu.wav cannot be played: "},
        {"sprite_code", "chars/basic/basic.sff", "-p1 basic -p2 second -s stage0 -rounds 1 -speedtest", 150,
         "Warning: SFF chars/basic/basic.sff: sprite 0,0 (#1) "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = MakeGame(c.name);
        const std::string path = dir + "/" + c.file;
        std::string bytes = shelltest::ReadFile(path);
        ASSERT_GT(bytes.size(), 600u);
        if (std::string(c.file).find(".sff") != std::string::npos) {
            // the first sprite node's compression code (offset 14 of the node) becomes 7
            const uint32_t nodes = (uint8_t)bytes[36] | (uint8_t)bytes[37] << 8 | (uint8_t)bytes[38] << 16 |
                                   (uint32_t)(uint8_t)bytes[39] << 24;
            ASSERT_LT(nodes + 14, bytes.size());
            bytes[nodes + 14] = 7;
        } else {
            bytes = bytes.substr(0, 44) + noise; // a RIFF header over data that is none
            bytes.replace(8, 4, "JUNK");
        }
        shelltest::WriteFile(path, bytes);
        // The music worker names a track when it opens it; the run ends at its quit tick once the
        // worker has run what it was asked, however far behind the unpaced run it is.
        RunResult r = RunTarko(dir, c.args, {}, c.quitTick);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const std::string log = Log(dir);
        const size_t first = log.find(c.warning);
        EXPECT_NE(first, std::string::npos) << log;
        if (first != std::string::npos) {
            EXPECT_EQ(log.find(c.warning, first + 1), std::string::npos) << "said once\n" << log;
        }
        EXPECT_NE(log.find("Successful program termination.\n"), std::string::npos);
    }
}

// A run that ends at its quit tick ends once the music worker has run what it was asked before
// it. Here the worker is far behind: the intro's tune comes from a decoder that takes a second
// over each read, so the title's (damaged) tune waits in the queue while the unpaced run reaches
// its quit tick; the title's tune is still named in the log.
TEST(TarkoRun, MusicAskedForBeforeTheQuitTickIsRunBeforeTheEnd) {
    std::string dir = MakeGame("music_behind");
    std::string cfg = shelltest::ReadFile(dir + "/data/tarko.cfg");
    const std::string sonrel = "plugin = sonrel, sonrel.dll\n";
    ASSERT_NE(cfg.find(sonrel), std::string::npos);
    cfg.replace(cfg.find(sonrel), sonrel.size(),
                sonrel + "plugin = sine, " TK_BIN_DIR "/music_sine.dll\nreaddelay = 1000\n");
    shelltest::WriteFile(dir + "/data/tarko.cfg", cfg);
    shelltest::WriteFile(dir + "/data/slow.sine", "440 441000 44100\n");
    std::string intro = shelltest::ReadFile(dir + "/data/intro.sb");
    const std::string scene = "[Scene 1]\n";
    ASSERT_NE(intro.find(scene), std::string::npos);
    intro.insert(intro.find(scene) + scene.size(), "bgm = slow.sine\n");
    shelltest::WriteFile(dir + "/data/intro.sb", intro);
    const std::string menu = dir + "/sound/menu.wav";
    std::string bytes = shelltest::ReadFile(menu);
    ASSERT_GT(bytes.size(), 44u);
    bytes.replace(8, 4, "JUNK"); // a RIFF file that is no WAV
    shelltest::WriteFile(menu, bytes);

    RunResult r = RunTarko(dir, "-speedtest", {}, 700);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string log = Log(dir);
    // the intro's tune plays through the slow decoder
    ExpectInOrder(log, {"Initializing BGM...  Plugin sonrel loaded from ./libsonrel.so\n"
                        "Plugin sine loaded from " TK_BIN_DIR "/libmusic_sine.so\nOK\n",
                        "Playing storyboard intro.sb"});
    EXPECT_EQ(log.find("slow.sine cannot be played"), std::string::npos) << log;
    // the title's is named before the game ends
    ExpectInOrder(log, {"Warning: music sound/menu.wav cannot be played: ", "Returned from gameflow loop",
                        "Successful program termination.\n"});
}

// A whole match from the command line: two players of the kit's character on the kit's stage,
// one round needed, a fixed session seed. Nobody presses anything, so each round ends by time
// over; two draws give each side a round and the match ends. The rounds are the kit's own, 99
// seconds of game time: the speed test plays them as fast as it can, and its report's time comes
// from a clock that counts hundredths of a second, within which an optimised build can play
// rounds of a few seconds (rounds of a minute took three to four hundredths here).
TEST(TarkoRun, QuickMatchPlaysToItsEnd) {
    std::string dir = MakeGame("quickmatch");
    // The quit tick is only a safety net: the match ends long before it. The run may take at most
    // four minutes; a run still going then is ended (and fails).
    const unsigned limit = 240;
    RunResult r = RunTarko(dir, "-p1 basic -p2 basic -s stage0 -rounds 1 -sessionseed 7 -speedtest -nosound",
                           {}, 20000, limit);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string log = Log(dir);
    // The speed test's report: the match loop's time in seconds (within the time the run was
    // given), and its rates over that time within 5 % (the time is printed to a hundredth of a
    // second).
    double seconds = -1, gameRate = -1, frameRate = -1;
    unsigned frames = 0, skipped = 0;
    const size_t summary = log.find("Total time: ");
    ASSERT_NE(summary, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + summary,
                          "Total time: %lfs\nTotal frames: %u \tSkipped frames: %u\nAvg game rate: %lf\n"
                          "Avg frame rate: %lf",
                          &seconds, &frames, &skipped, &gameRate, &frameRate),
              5)
        << log.substr(summary, 200);
    EXPECT_GT(frames, 200u);
    EXPECT_GT(seconds, 0.0);
    EXPECT_LE(seconds, double(limit));
    EXPECT_NEAR(gameRate, frames / seconds, 0.05 * gameRate);
    EXPECT_NEAR(frameRate, (frames - skipped) / seconds, 0.05 * frameRate);
    ExpectInOrder(log, {"Gameflow 11\n", "Loading match assets...\n", "Loading stage...\n",
                        "Match RNG seed: 117650\n", "Character basic.def loaded OK\n", "Resetting round\n",
                        "Match assets initialized OK\n", "Round 1 state 1 at tick", "Round 1 state 2 at tick",
                        "Round 1 state 3 at tick", "Round 1 state 4 at tick", "Resetting round\n",
                        "Round 2 state 4 at tick", "End of match loop\n", "Finishing match\n",
                        "Freeing players\n", "Match RNG closed\n", "Returned from gameflow loop"});
    EXPECT_EQ(log.find("Round 3 state"), std::string::npos) << log;
    EXPECT_EQ(log.find("CloseWindow"), std::string::npos) << log;
}

// A quick match without -s is played on the start stage of the configuration: the kit's
// configuration names a stage the kit ships, and the match is played to its end; a start stage
// that cannot be loaded ends the run with its name and the reason.
TEST(TarkoRun, AQuickMatchWithoutAStagePlaysOnTheStartStage) {
    const char *args = "-p1 basic -p2 second -p1.ai 1 -p2.ai 1 -rounds 1 -sessionseed 7 -speedtest -nosound";
    {
        std::string dir = MakeGame("startstage", "Time = 99", "Time = 2");
        RunResult r = RunTarko(dir, args, {}, 20000);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        ExpectInOrder(Log(dir), {"No stage named (-s): the start stage stages/stage0.def of data/tarko.cfg\n",
                                 "Loading stage...\n", "Stage loaded OK\n", "Round 1 state 2 at tick",
                                 "End of match loop\n", "Successful program termination.\n"});
    }
    {
        std::string dir =
            MakeGame("nostartstage", "StartStage = stages/stage0.def", "StartStage = stages/training.def");
        RunResult r = RunTarko(dir, args, {}, 20000);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        const std::string log = Log(dir);
        ExpectInOrder(log, {"No stage named (-s): the start stage stages/training.def of data/tarko.cfg\n",
                            "Error detected.\n\n",
                            "Can't open stage: stages/training.def: No such file or directory\n",
                            "Error loading stage: stages/training.def\n", "Exit with an error.\n"});
        EXPECT_EQ(log.find("Round 1 state"), std::string::npos) << log;
    }
}

// The status log without the lines that measure time (load times, rates, elapsed time).
std::string LogWithoutTimes(const std::string &log) {
    std::string out, line;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        line = log.substr(at, end - at);
        at = end + 1;
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower.find("time") != std::string::npos || lower.find("rate") != std::string::npos ||
            lower.find("tps:") != std::string::npos)
            continue;
        out += line + "\n";
    }
    return out;
}

// Two computer players fight a round without a time limit to a KO. The AI draws only from the
// match generator: a run with the same session seed repeats the log and every tick's hash, a
// run with another seed plays another match. The runs share one game folder, as a player's do:
// an unseeded run between them saves what the computer players learned into the characters' AI
// files, which a seeded run neither reads nor writes.
TEST(TarkoRun, ComputerPlayersFightToAKnockOutTheSameForTheSameSeed) {
    struct Run {
        std::string log, hashes;
    };
    const std::string dir = MakeGame("aimatch", "Time = 99", "Time = -1");
    const std::vector<std::string> learned = {dir + "/chars/basic/basic.aib",
                                              dir + "/chars/second/second.aib"};
    auto play = [&dir](const std::string &seed) {
        std::string hashFile = dir + "/ticks.txt";
        std::remove(hashFile.c_str());
        std::remove((dir + "/tarko.log").c_str());
        RunResult r =
            RunTarko(dir,
                     "-p1 basic -p2 second -p1.ai 1 -p2.ai 1 -s stage0 -rounds 1" +
                         (seed.empty() ? std::string() : " -sessionseed " + seed) + " -speedtest -nosound",
                     {"TK_TEST_TICK_HASH=" + hashFile}, 30000);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::string log = Log(dir);
        ExpectInOrder(log, {"Match RNG seed: ", "Round 1 state 2 at tick", "Round 1 state 3 at tick",
                            "Round 1 state 4 at tick", "End of match loop\n", "Finishing match\n"});
        EXPECT_EQ(log.find("CloseWindow"), std::string::npos) << "the round ended by itself\n" << log;
        // A seeded match is known to end in one round; an unseeded one may end its first round in a
        // double KO, a draw, and play another.
        if (!seed.empty()) {
            EXPECT_EQ(log.find("Round 2 state"), std::string::npos) << log;
        }
        std::string hashes = shelltest::ReadFile(hashFile);
        EXPECT_GT(std::count(hashes.begin(), hashes.end(), '\n'), 300) << "one line per tick";
        return Run{LogWithoutTimes(log), hashes};
    };
    Run first = play("42");
    for (const std::string &file : learned)
        EXPECT_FALSE(std::filesystem::exists(file)) << file << ": a seeded session saves no learned AI";
    EXPECT_NE(first.log.find("Learned AI basic.aib neither read nor saved: the session is seeded\n"),
              std::string::npos)
        << first.log;
    play("");
    std::vector<std::string> saved;
    for (const std::string &file : learned) {
        saved.push_back(shelltest::ReadFile(file));
        EXPECT_FALSE(saved.back().empty()) << file << ": an unseeded session saves what was learned";
    }
    Run again = play("42");
    Run other = play("43");
    EXPECT_EQ(first.log, again.log);
    EXPECT_TRUE(first.hashes == again.hashes) << "the same seed plays the same ticks";
    EXPECT_FALSE(first.hashes == other.hashes) << "another seed plays another match";
    for (size_t i = 0; i < learned.size(); ++i)
        EXPECT_TRUE(shelltest::ReadFile(learned[i]) == saved[i])
            << learned[i] << " changed by a seeded session";
}

// The long unattended run: 100 demo matches one after the other in one process (computer
// players on both sides, fighters chosen by the select screen's automatic choice, sound on the
// dummy driver), made short through the game folder's demo settings: the title waits 10 frames,
// a fight ends after 420 ticks. Every tick of every match is played, but the run never waits for
// the clock (Speedup) and draws one frame in 101 (-stresstest 100: after the first match the
// screens between matches skip their frames too), so that a match costs its load, its ticks and
// its free. It ends cleanly with no sanitizer report and no warning in the log, meets both
// characters and both stages, and the allocator holds no more after the last matches than after
// matches 10 to 19. The session is seeded: the run is the same every time.
TEST(TarkoRun, AHundredDemoMatchesRunCleanlyWithFlatMemory) {
    std::string dir = MakeGame("demorun");
    std::string system = shelltest::ReadFile(dir + "/data/system.def");
    size_t from = system.find("[Demo Mode]"), to = system.find("\n[", from + 1);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    system.replace(from, to + 1 - from,
                   "[Demo Mode]\nenabled = 1\nselect.enabled = 1\nvsscreen.enabled = 0\ntitle.waittime = 10\n"
                   "fight.endtime = 420\nfight.playbgm = 1\nfight.stopbgm = 0\nfight.bars.display = 1\n"
                   "intro.waitcycles = 1000\ndebuginfo = 0\n\n");
    shelltest::WriteFile(dir + "/data/system.def", system);
    std::string memFile = dir + "/memory.txt";
    // The quit tick is only a safety net: the run asks to close after its 100th match.
    RunResult r = RunTarko(dir, "-stresstest 100 -sessionseed 7",
                           {"TK_TEST_QUIT_MATCHES=100", "TK_TEST_MEMSTATS=" + memFile}, 400000);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
    std::string log = Log(dir);
    size_t matches = 0;
    for (size_t at = log.find("Finishing match\n"); at != std::string::npos;
         at = log.find("Finishing match\n", at + 1))
        ++matches;
    EXPECT_EQ(matches, 100u);
    ExpectInOrder(log, {"Initializing sound...OK", "Round 1 state 2 at tick", "Finishing match\n",
                        "Successful program termination."});
    for (const char *word : {"Warning", "warning", "Error", "error", "invalid", "Can't"})
        EXPECT_EQ(log.find(word), std::string::npos) << word << "\n" << log.substr(0, 20000);
    for (const char *fighter : {"Save persist vars P00 basic", "Save persist vars P00 second"})
        EXPECT_NE(log.find(fighter), std::string::npos) << "both characters fought: " << fighter;
    // Both stages: a match on the stage of the match before keeps it ("Stage already loaded"),
    // one on the other stage loads it afresh. More than one fresh load means the demo did not
    // stay on one stage; the stages named are the game's two.
    size_t loads = 0;
    for (size_t at = log.find("Loading stage...\n"); at != std::string::npos;
         at = log.find("Loading stage...\n", at + 1))
        ++loads;
    EXPECT_GE(loads, 2u) << "the demo matches stayed on one stage";
    for (size_t at = log.find("Stage already loaded: "); at != std::string::npos;
         at = log.find("Stage already loaded: ", at + 1)) {
        const std::string stage = log.substr(at + 22, log.find('\n', at) - at - 22);
        EXPECT_TRUE(stage == "stages/stage0.def" || stage == "stages/stage1.def") << stage;
    }
    // The allocator's bytes in use after each match.
    std::vector<long long> bytes(101, -1);
    std::string mem = shelltest::ReadFile(memFile);
    for (size_t at = 0; at < mem.size();) {
        int n = 0;
        long long b = 0;
        if (std::sscanf(mem.c_str() + at, "%d %lld", &n, &b) == 2 && n >= 1 && n <= 100) bytes[n] = b;
        size_t end = mem.find('\n', at);
        at = end == std::string::npos ? mem.size() : end + 1;
    }
    // The stage of the last match stays loaded until the next match needs another: the bytes in
    // use after a match take one level for each stage. The largest of matches 10 to 19 and of
    // matches 91 to 100 (both stages within ten matches) are compared.
    long long early = -1, late = -1;
    for (int n = 10; n < 20; ++n)
        early = std::max(early, bytes[n]);
    for (int n = 91; n <= 100; ++n)
        late = std::max(late, bytes[n]);
    ASSERT_GT(early, 0) << mem;
    ASSERT_GT(late, 0) << mem;
    EXPECT_LE(late - early, 64 * 1024) << "memory grew from match 10 to match 100\n" << mem;
}

// A run of tarko in dir (headless, sound through SDL's dummy driver unless the arguments or env
// say otherwise) ended from outside as a user's desktop or a crash ends it: once the marker file
// shows (a screen the run captured: the screen file appears only once written whole), the signal
// ("TERM", "SEGV", ...) goes, and the end is waited for, at most a minute. Without a marker the
// run is only waited for. The shell's exit code is tarko's (128 + the signal that ended it), or 3
// when tarko ended before the marker showed, 4 when the marker did not show within 200 s, 5 when
// tarko ran on a minute after the signal (each killed then, and said in the output). Nothing is
// dumped on a crash.
tkt::ToolRun RunUntilShownThenSignal(const std::string &dir, const std::string &marker,
                                     const std::string &signal, const std::vector<std::string> &tarkoArgs,
                                     const std::vector<std::string> &env) {
    const char *script =
        "cd \"$1\" || exit 2\n"
        "tarko=$2 marker=$3 signal=$4\n"
        "shift 4\n"
        "ulimit -c 0\n"
        "alive() { [ -e /proc/$1 ] && ! grep -qs '^State:[[:space:]]*Z' /proc/$1/status; }\n"
        "\"$tarko\" \"$@\" &\n"
        "pid=$!\n"
        "n=0\n"
        "while [ -n \"$marker\" ] && [ ! -e \"$marker\" ]; do\n"
        "  if ! alive $pid; then wait $pid; echo \"tarko ended before $marker showed ($?)\"; exit 3; fi\n"
        "  n=$((n + 1))\n"
        "  if [ $n -gt 2000 ]; then kill -KILL $pid; wait $pid; echo \"no $marker\"; exit 4; fi\n"
        "  sleep 0.1\n"
        "done\n"
        "[ -n \"$marker\" ] && kill -$signal $pid\n"
        "n=0\n"
        "while alive $pid; do\n"
        "  n=$((n + 1))\n"
        "  if [ $n -gt 600 ] && [ -n \"$marker\" ] || [ $n -gt 2000 ]; then\n"
        "    kill -KILL $pid; wait $pid; echo 'it ran on'; exit 5\n"
        "  fi\n"
        "  sleep 0.1\n"
        "done\n"
        "wait $pid\n";
    tkt::ToolOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.mergeErr = true;
    std::vector<std::string> args = {"-c", script, "bash", dir, TK_BIN_DIR "/tarko", marker, signal};
    args.insert(args.end(), tarkoArgs.begin(), tarkoArgs.end());
    return tkt::RunTool("/bin/bash", args, dir, options);
}

// Closing the window ends the program on every screen and in every state. The window is asked
// to close as a user's desktop does on logout (SIGTERM, which SDL turns into the close event)
// once the state shows: the run captures a screen when it reaches it (the first screen file
// appears only once written whole), then the signal goes. The run must end at once, cleanly,
// with a status log of its usual size: the console held a screen's logic, so an arcade fight
// closed with the console open went from screen to screen for good, a thousand log lines a
// second. The frames are counted from each screen's start: the arcade fight starts at game tick
// 521, the training fight at 435 (a pause holds the frame count where it was).
struct CloseCase {
    const char *name;
    std::string keys;
    const char *capture; // the screen (by its loop mode) and its frame where the state shows
    std::vector<std::string> args;
    const char *shown; // what the log says before the close
};
class ClosingTheWindow : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ClosingTheWindow, EndsTheRunCleanly) {
    const CloseCase &c = GetParam();
    const std::string dir = MakeGame(std::string("close_") + c.name);
    std::vector<std::string> args = {"-nosound"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const tkt::ToolRun run =
        RunUntilShownThenSignal(dir, "tarko000.png", "TERM", args,
                                {"TK_TEST_KEYS=" + c.keys, std::string("TK_TEST_CAPTURE=") + c.capture});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::string log = Log(dir);
    ExpectInOrder(log, {c.shown, "Successful program termination.\n", "Log file successfully closed.\n"});
    EXPECT_LE(Count(log, "CloseWindow event forced common loop quit.\n"), 1u);
    EXPECT_LT(log.size(), 64u * 1024) << log.substr(log.size() - std::min<size_t>(log.size(), 2000));
}

const char *const kTrainingKeys = "300:274,304:274,308:274,312:274,316:274,320:274,324:274,330:13,360:122,"
                                  "380:122,400:122,420:122";
INSTANTIATE_TEST_SUITE_P(
    ScreensAndStates, ClosingTheWindow,
    ::testing::Values(
        CloseCase{"TitleWithTheConsole", "300:^116", "1:200", {}, "Entering mode select.\n"},
        CloseCase{"SelectWithTheConsole", "300:13,400:^116", "2:200", {}, "Entering character select.\n"},
        CloseCase{"ArcadeFightWithTheConsole", "300:13,340:122,1000:^116", "4:600", {}, "Round 1 state 2"},
        CloseCase{"PausedArcadeFight", "300:13,340:122,1000:19", "4:479", {}, "Round 1 state 2"},
        CloseCase{"TrainingMenu", std::string(kTrainingKeys) + ",1000:19", "4:565", {}, "Round 1 state 2"},
        CloseCase{"ContinueScreen",
                  "300:13,340:122",
                  "8:60",
                  {"-p1.life", "1", "-sessionseed", "5"},
                  "Entering continue screen.\n"},
        CloseCase{"Storyboard", "", "10:30", {}, "Playing storyboard "},
        CloseCase{"OptionsScreen",
                  "300:274,304:274,308:274,312:274,316:274,320:274,324:274,328:274,332:274,340:13",
                  "3:60",
                  {},
                  "Entering options screen.\n"}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// The title menu at game tick 300 (the title has shown for a while): Return chooses, also when
// it is let go within the same frame (a press shorter than a frame is still seen once, as is a
// button tapped on the select screen); the Return of Alt+Enter is the engine's full-screen key
// and chooses nothing.
TEST(TarkoRun, TheMenusSeeEveryPressButNotTheEnginesKeys) {
    const struct {
        const char *what;
        const char *keys;
        std::vector<std::string> said, notSaid; // in the status log
    } cases[] = {
        {"Return", "300:13", {"Entering character select.\n"}, {"Fullscreen toggle"}},
        {"Return pressed and let go within one frame", "300:*13", {"Entering character select.\n"}, {}},
        {"A tapped on the select screen",
         "300:13,400:*122",
         {"Entering character select.\n", "Selected char "},
         {}},
        {"Alt+Enter", "300:~13", {"Fullscreen toggle 1\n"}, {"Entering character select.\n"}},
        // As a macro or a remote desktop sends a combination: every key down and up within one
        // poll, the modifier let go before the events are read.
        {"Alt+Enter tapped", "300:~*13", {"Fullscreen toggle 1\n"}, {"Entering character select.\n"}},
        // Ctrl+T tapped on the select screen opens the console, whose line the z and Return
        // typed then are: its T is not player 2's Y, which would choose a fighter.
        {"Ctrl+T tapped on the select screen",
         "300:13,400:^*116,450:*122,452:*13,470:^*116",
         {"Entering character select.\n", "[string \"z\"]:1:"},
         {"Selected char "}},
    };
    const std::string dir = MakeGame("menukeys");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = RunTarko(dir, "-nosound", {std::string("TK_TEST_KEYS=") + c.keys}, 600);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const std::string log = Log(dir);
        std::vector<std::string> said = {"Entering mode select.\n"};
        said.insert(said.end(), c.said.begin(), c.said.end());
        said.push_back("Successful program termination.\n");
        ExpectInOrder(log, said);
        for (const std::string &text : c.notSaid)
            EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
    }
}

// The information box F1 opens on the title says "Press F1 to continue": Escape closes it too, and
// the menu is back (the first capture shows the box, the second the menu without it); Escape on
// the menu then ends the program, exit code 0, before the run's own end at its quit tick.
TEST(TarkoRun, EscapeClosesTheInformationBoxThenLeavesFromTheMenu) {
    const std::string dir = MakeGame("infobox");
    const RunResult r =
        RunTarko(dir, "-nosound", {"TK_TEST_KEYS=300:282,400:27,520:27", "TK_TEST_CAPTURE=1:150,1:270"}, 900);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string log = Log(dir);
    ExpectInOrder(log,
                  {"Mode select init\n", "End of mode select loop\n", "Successful program termination.\n"});
    EXPECT_EQ(log.find("CloseWindow"), std::string::npos) << "the second Escape did not end the program\n"
                                                          << log;
    // The box's two outlines, (86, 118, 168) and (64, 96, 148), as the 5-6-5 screen shows them.
    auto outline = [](const tkt::Picture &p) {
        long n = 0;
        const int step = p.bpp / 8;
        for (size_t at = 0; at + 2 < p.pixels.size(); at += step) {
            const int c[3] = {p.pixels[at], p.pixels[at + 1], p.pixels[at + 2]};
            const bool first =
                std::abs(c[0] - 82) <= 4 && std::abs(c[1] - 117) <= 4 && std::abs(c[2] - 172) <= 4;
            const bool second =
                std::abs(c[0] - 65) <= 4 && std::abs(c[1] - 97) <= 4 && std::abs(c[2] - 148) <= 4;
            n += first || second;
        }
        return n;
    };
    tkt::Picture shown, closed;
    ASSERT_TRUE(tkt::ReadPNG(dir + "/tarko000.png", &shown)) << "no picture of the box\n" << log;
    ASSERT_TRUE(tkt::ReadPNG(dir + "/tarko001.png", &closed))
        << "no picture of the title after Escape: the program ended\n"
        << log;
    EXPECT_GT(outline(shown), 1500) << "the box is not shown after F1";
    EXPECT_EQ(outline(closed), 0) << "the box is still shown after Escape";
}

// Text typed into the console goes to the console alone. In a fight (two people playing, the
// console open from tick 250 to 280): "tri" and Return, where t, r and i are keys of player 2's
// and Return player 1's Start, run as a Lua line and move no fighter: the fight goes tick by tick
// as with the console opened and closed without a key between. On the select screen, where the
// console works as over every screen, the buttons typed into it pick no fighter.
TEST(TarkoRun, TextTypedIntoTheConsoleGoesToTheConsoleAlone) {
    const std::string dir = MakeGame("consoletyping");
    const auto fight = [&](const std::string &keys, const std::string &hashes) {
        RunResult r = RunTarko(dir, "-nosound -p1 basic -p2 second -s stage0 -sessionseed 7",
                               {"TK_TEST_KEYS=" + keys, "TK_TEST_TICK_HASH=" + hashes}, 400);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return shelltest::ReadFile(hashes);
    };
    const std::string typed = fight("250:^116,260:116,262:114,264:105,266:13,280:^116", dir + "/typed.txt");
    ExpectInOrder(Log(dir), {"Round 1 state 2", "[string \"tri\"]:1: '=' expected near '<eof>'\n",
                             "Successful program termination.\n"});
    const std::string untyped = fight("250:^116,280:^116", dir + "/untyped.txt");
    EXPECT_GT(Count(typed, "\n"), 300u);
    EXPECT_EQ(typed, untyped) << "the typed keys moved a fighter";

    // Arcade: the select screen from about tick 320, where the console opens at 400: "ztri" and
    // Return run as a Lua line (z is player 1's A), and B (x) typed in the frame where Ctrl+T
    // closes the console is the console's too.
    RunResult r = RunTarko(
        dir, "-nosound",
        {"TK_TEST_KEYS=300:13,400:^116,450:*122,452:*116,454:*114,456:*105,458:*13,470:*120,470:^116"}, 600);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string log = Log(dir);
    ExpectInOrder(log, {"Entering character select.\n", "[string \"ztri\"]:1: '=' expected near '<eof>'\n",
                        "Successful program termination.\n"});
    EXPECT_EQ(log.find("Selected char "), std::string::npos) << log;
}

// A storyboard named on the command line that cannot be played ends the run with exit code 1 and
// the reason on standard error (and in the status log), whatever it is: not there, not a
// storyboard, not a regular file; the game flow never starts.
TEST(TarkoRun, AStoryboardThatCannotBePlayedEndsTheRunSayingWhy) {
    std::string dir = MakeGame("storyboard");
    ASSERT_EQ(mkfifo((dir + "/pipe.sb").c_str(), 0666), 0);
    ASSERT_EQ(mkdir((dir + "/folder.sb").c_str(), 0777), 0);
    shelltest::WriteFile(dir + "/empty.sb", "");
    const struct {
        const char *storyboard;
        const char *says; // after "Can't play the storyboard <storyboard>: "
    } cases[] = {
        {"nosuch.def", "No such file or directory"},
        {"data/tarko.cfg", "Can't access group SceneDef"},
        {"chars/basic/basic.def", "Can't access group SceneDef"},
        {"empty.sb", "Can't access group SceneDef"},
        {"pipe.sb", "not a regular file (FIFO)"},
        {"folder.sb", "not a regular file (folder)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.storyboard);
        tkt::ToolOptions options;
        options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=360"};
        options.timeoutSeconds = 120; // a FIFO waited on would end the run here (a crash)
        const tkt::ToolRun run =
            tkt::RunTool("tarko", {"-nosound", "-storyboard", c.storyboard}, dir, options);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::string message = std::string("Can't play the storyboard ") + c.storyboard + ": ";
        const size_t at = run.err.find(message);
        ASSERT_NE(at, std::string::npos) << run.err;
        EXPECT_NE(run.err.substr(at).find(c.says), std::string::npos) << run.err;
        const std::string log = Log(dir);
        ExpectInOrder(log, {"Set up graphics...timer...OK\n", "Playing storyboard ", "Error detected.\n",
                            message.c_str(), "Exit with an error.\n"});
        EXPECT_EQ(log.find("Entering gameflow loop"), std::string::npos);
    }
}

// The kit's intro named on the command line plays through both scenes (230 frames at 60 a
// second) and the run ends without the game flow.
TEST(TarkoRun, IntroStoryboardPlaysToItsEnd) {
    std::string dir = MakeGame("intro");
    RunResult r = RunTarko(dir, "-nosound -storyboard data/intro.sb");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string log = Log(dir);
    ExpectInOrder(log, {"Set up graphics...timer...OK\n", "Playing storyboard data/intro.sb: scene\n",
                        "Finished playing storyboard data/intro.sb: scene\n", "Deinitializing...\n",
                        "Frames      : 230\n", "Successful program termination.\n"});
    EXPECT_EQ(log.find("Error loading storyboard"), std::string::npos) << log;
    EXPECT_EQ(log.find("Entering gameflow loop"), std::string::npos);
}

TEST(TarkoRun, MissingInputGroupIsFatal) {
    std::string dir = MakeGame("noinput", "[Input]", "[NoInput]");
    RunResult r = RunTarko(dir, "-nosound");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    std::string log = Log(dir);
    ExpectInOrder(log, {"Reading configuration file data/tarko.cfg in ", "Error detected.\n\n",
                        "Can't access [Input]\n", "Error reading data/tarko.cfg\n", "Clipboard tail:\n",
                        "Exit with an error.\n"});
    EXPECT_EQ(log.find("Initializing timer"), std::string::npos);
}

TEST(TarkoRun, FailedGameVariablesKeepTheirReason) {
    std::string dir = MakeGame("novars", "SpriteDecompressionBufferSize = 16384",
                               "SpriteDecompressionBufferSize = 9000000");
    RunResult r = RunTarko(dir, "-nosound");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    ExpectInOrder(Log(dir), {"Initializing game variables...", "Error detected.\n\n",
                             "Can't allocate sprite decompression buffer.\n", "Exit with an error.\n"});
}

// Without a display to open, the engine says so with the reason, on standard error and in the
// status log, and ends with status 1: with no video driver named it opens a window on the X
// display or nowhere (SDL would otherwise play the game as characters in the terminal it was
// started from); a driver named in SDL_VIDEODRIVER is the one tried.
TEST(TarkoRun, NoDisplayIsAClearError) {
    std::string dir = MakeGame("nodisplay");
    const struct {
        const char *name;
        std::vector<std::string> unset, env;
        const char *reason;
    } cases[] = {
        {"no driver named, no DISPLAY",
         {"SDL_VIDEODRIVER", "DISPLAY"},
         {"TERM=xterm"},
         "there is no X display to open the window on (DISPLAY is not set)"},
        {"no driver named, a DISPLAY nobody serves",
         {"SDL_VIDEODRIVER"},
         {"DISPLAY=:4711", "TERM=xterm"},
         "cannot connect to the X display \":4711\""},
        {"x11 named, no DISPLAY",
         {"DISPLAY"},
         {"SDL_VIDEODRIVER=x11"},
         "there is no X display to open the window on (DISPLAY is not set)"},
        {"a driver SDL does not have",
         {},
         {"SDL_VIDEODRIVER=nosuch"},
         "the video driver \"nosuch\" that SDL_VIDEODRIVER names is not available"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((dir + "/tarko.log").c_str());
        // Unset through env(1): a variable set empty is a variable set.
        std::vector<std::string> args;
        for (const std::string &u : c.unset) {
            args.push_back("-u");
            args.push_back(u);
        }
        args.push_back(TK_BIN_DIR "/tarko");
        args.push_back("-nosound");
        tkt::ToolOptions options;
        options.env = {"SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=360", "ASAN_OPTIONS=detect_leaks=0"};
        options.env.insert(options.env.end(), c.env.begin(), c.env.end());
        options.timeoutSeconds = 120;
        const tkt::ToolRun r = tkt::RunTool("/usr/bin/env", args, dir, options);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        const std::string message = std::string("Can't open the display: ") + c.reason;
        // Once, in the report, without the log's last lines (the log keeps them).
        EXPECT_EQ(Count(r.err, message), 1u) << r.err;
        EXPECT_EQ(r.err.find("Clipboard tail"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("The status log " + dir + "/tarko.log tells what the run did.\n"),
                  std::string::npos)
            << r.err;
        ExpectInOrder(Log(dir), {"Initializing...\n", "Error detected.\n\n", message.c_str(),
                                 "Clipboard tail:\n", "Exit with an error.\n"});
    }
}

// Started in a folder that is no game folder (the kit's own folder holds a data/tarko.cfg but no
// fonts), or in one whose configuration or fonts are missing or damaged, the engine says on
// standard error and in the status log which folder it runs in, which configuration it read,
// and the path of the file it could not load from that folder, with the reason; the error once.
// (The status log names the folder and the configuration where start-up reads it.)
TEST(TarkoRun, AStartOutsideAGameFolderNamesTheFolderTheConfigurationAndTheFile) {
    const struct {
        const char *name;
        std::function<void(const std::string &dir)> make;
        std::vector<std::string> errors; // as shown and logged
        bool configRead;
    } cases[] = {
        {"a configuration, no fonts",
         [](const std::string &dir) {
             shelltest::WriteFile(dir + "/data/tarko.cfg",
                                  shelltest::ReadFile(TK_GAME_DIR "/data/tarko.cfg"));
         },
         {"Error loading font/sys-small.def: No such file or directory\n"},
         true},
        {"a large font that is no font",
         [](const std::string &dir) {
             ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, dir));
             shelltest::WriteFile(dir + "/font/sys-large.def", "[Def]\nthis is no font\n");
         },
         {"Error loading font/sys-large.def: it is not a font the engine can read\n"},
         true},
        {"no configuration",
         [](const std::string &) {},
         {"Can't open config file data/tarko.cfg: No such file or directory\n",
          "Error reading data/tarko.cfg\n"},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char cwd[1024];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        const std::string dir = std::string(cwd) + "/outside-" + std::to_string(&c - cases);
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        c.make(dir);
        tkt::ToolOptions options;
        options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=360"};
        options.timeoutSeconds = 120;
        const tkt::ToolRun r = tkt::RunTool("tarko", {"-nosound"}, dir, options);
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        const std::string note = c.configRead ? "tarko runs in " + dir +
                                                    "/ and read its configuration from "
                                                    "data/tarko.cfg there.\n"
                                              : "tarko runs in " + dir + "/.\n";
        std::vector<std::string> shown = {"==== T.A.R.K.O Error ====\n", "Error detected.\n\n"};
        shown.insert(shown.end(), c.errors.begin(), c.errors.end());
        shown.push_back(note);
        shown.push_back("The status log " + dir + "/tarko.log tells what the run did.\n");
        ExpectInOrder(r.err, shown);
        for (const std::string &e : c.errors)
            EXPECT_EQ(Count(r.err, e), 1u) << r.err;
        EXPECT_EQ(r.err.find("Clipboard tail"), std::string::npos) << r.err;
        const std::string log = Log(dir);
        std::vector<std::string> logged = {"Reading configuration file data/tarko.cfg in " + dir + "/...",
                                           "Error detected.\n\n"};
        logged.insert(logged.end(), c.errors.begin(), c.errors.end());
        logged.insert(logged.end(), {"Clipboard tail:\n", "Exit with an error.\n"});
        ExpectInOrder(log, logged);
        EXPECT_EQ(log.find(note), std::string::npos) << "the log names the folder where start-up reads";
    }
}

// A window the video driver cannot open (render mode 2 asks the headless driver for OpenGL) is
// named in the report with SDL's reason, not only as a failed video mode.
TEST(TarkoRun, AWindowThatCannotBeOpenedIsNamedWithTheReason) {
    std::string dir = MakeGame("nowindow", "RenderMode = system ", "RenderMode = opengl ");
    RunResult r = RunTarko(dir, "-nosound");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    ExpectInOrder(Log(dir), {"Initializing graphics...", "Error detected.\n\n",
                             "Can't open the game's 640x480 window (depth ",
                             "render mode 2): OpenGL not available\n", "Exit with an error.\n"});
}

TEST(TarkoRun, MissingGameFolderIsFatal) {
    std::string dir = MakeGame("nogamedir");
    RunResult r = RunTarko(dir, "-nosound -gamedir does/not/exist");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    ExpectInOrder(Log(dir), {"Error detected.\n\n", "Could not change to gamedir does/not/exist\n"});
}

// Peak signal-to-noise ratio of two RGB or RGBA pictures of one size, over the colour
// channels of the rows from `firstRow` down, in dB (1000 for equal pictures).
double Psnr(const tkt::Picture &a, const tkt::Picture &b, int firstRow = 0) {
    const int ca = a.bpp / 8, cb = b.bpp / 8;
    double sum = 0;
    long n = 0;
    for (long i = (long)firstRow * a.width; i < (long)a.width * a.height; ++i)
        for (int c = 0; c < 3; ++c, ++n) {
            const double d = double(a.pixels[i * ca + c]) - double(b.pixels[i * cb + c]);
            sum += d * d;
        }
    if (sum == 0) return 1000;
    return 10 * std::log10(255.0 * 255.0 / (sum / n));
}

// The picture brought to the 5-6-5 precision of the software render modes, expanded back as
// the software mode's screenshot expands it (SDL: value * 255 / largest value).
void To565(tkt::Picture *p) {
    const int step = p->bpp / 8;
    for (size_t i = 0; i + 2 < p->pixels.size(); i += step) {
        const int r = p->pixels[i] >> 3, g = p->pixels[i + 1] >> 2, b = p->pixels[i + 2] >> 3;
        p->pixels[i] = static_cast<uint8_t>(r * 255 / 31);
        p->pixels[i + 1] = static_cast<uint8_t>(g * 255 / 63);
        p->pixels[i + 2] = static_cast<uint8_t>(b * 255 / 31);
    }
}

// The title screen of a running tarko on the X display: F12 writes the screen to tarko000.png,
// the picture of the title over the default motif; Escape then leaves the title and the program
// (a run that sees no key ends itself after 30 seconds). The software
// mode gives the golden picture exactly; the software picture shown through an OpenGL texture
// (render mode 1) and the OpenGL mode (Mesa's software rasteriser) give it within 40 dB.
struct ScreenRun {
    const char *name;
    const char *renderMode; // RenderMode of the configuration
    double minPsnr;         // 0: pixel for pixel
};
class TarkoScreen : public ::testing::TestWithParam<ScreenRun> {};

TEST_P(TarkoScreen, F12WritesTheRunningTitleScreen) {
    const ScreenRun &m = GetParam();
    const std::string missing = m.minPsnr != 0 ? tkt::NoOpenGL() : tkt::NoXDisplay();
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::string dir =
        MakeGame("screenshot", "RenderMode = system ", std::string("RenderMode = ") + m.renderMode + " ");
    // The title's box cursor pulses with the frame counter: without it the picture does not
    // depend on the moment of the key press.
    std::string motif = shelltest::ReadFile(dir + "/data/system.def");
    const std::string cursor = "menu.boxcursor.visible = 1";
    ASSERT_NE(motif.find(cursor), std::string::npos);
    motif.replace(motif.find(cursor), cursor.size(), "menu.boxcursor.visible = 0");
    shelltest::WriteFile(dir + "/data/system.def", motif);
    // F12 and then Escape go to tarko's window at set game ticks (the title has shown for two
    // seconds, its fade-in long over), so that the picture is that of one frame however busy the
    // machine is. The OpenGL picture is compared at the software mode's colour precision.
    const char *script = "cd \"$1\" || exit 2\n"
                         "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy TK_TEST_QUIT_TICK=1800 "
                         "TK_TEST_KEYS=360:293,380:27 \"$2\" -nosound\n";
    tkt::ToolOptions options;
    options.mergeErr = true;
    // The OpenGL driver is unloaded before the leak check can name what it keeps.
    if (m.minPsnr != 0) options.env.push_back("ASAN_OPTIONS=detect_leaks=0");
    tkt::ToolRun run =
        tkt::RunTool("/bin/bash", {"-c", script, "bash", dir, TK_BIN_DIR "/tarko"}, dir, options);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    ExpectInOrder(Log(dir), {"Entering mode select.\n", "Successful program termination.\n"});

    tkt::Picture shot, golden;
    ASSERT_TRUE(tkt::ReadPNG(dir + "/tarko000.png", &shot)) << "no screen file\n" << run.out;
    const std::string goldenPath = TK_SOURCE_DIR "/tests/e2e/golden/title_f12.png";
    if (std::getenv("TK_UPDATE_GOLDEN") && m.minPsnr == 0) tkt::WritePNG(goldenPath, shot);
    ASSERT_TRUE(tkt::ReadPNG(goldenPath, &golden));
    ASSERT_EQ(shot.width, golden.width);
    ASSERT_EQ(shot.height, golden.height);
    ASSERT_GE(shot.bpp, 24);
    // The development banner (rows 0 to 11) is centred at a half pixel, which the software
    // rasteriser truncates and OpenGL rounds up: the OpenGL picture is compared below it.
    if (m.minPsnr != 0) To565(&shot);
    const double psnr = Psnr(shot, golden, m.minPsnr != 0 ? 12 : 0);
    const bool same =
        m.minPsnr == 0 ? shot.bpp == golden.bpp && shot.pixels == golden.pixels : psnr >= m.minPsnr;
    if (!same) tkt::WritePNG(dir + "/title_f12.actual.png", shot);
    EXPECT_TRUE(same) << "the screen differs from " << goldenPath << " (PSNR " << psnr << " dB); see " << dir
                      << "/title_f12.actual.png";
}

INSTANTIATE_TEST_SUITE_P(Modes, TarkoScreen,
                         ::testing::Values(ScreenRun{"software", "system", 0},
                                           ScreenRun{"openglscreen", "openglscreen", 40},
                                           ScreenRun{"opengl", "opengl", 40}),
                         [](const ::testing::TestParamInfo<ScreenRun> &info) {
                             return std::string(info.param.name);
                         });

// tarko -stresstest 3, headless with sound off: player 1 types Down and A on the title (VS
// Mode); from then on nobody presses anything. The select screen chooses both sides by itself,
// the versus screen shows them, the computer-controlled fighters play the match (rounds of two
// seconds end by time over unless one side knocks the other out), the victory screen shows the
// winner and its quote, and the series starts again at the select screen. After three matches
// the test's close request goes through the screens to the title, which leaves the program.
// The first frame chosen of each screen is captured and compared with its golden picture (the
// kit shows no frame rate in a match). The fight is captured twice, 20 ticks
// apart: each fighter is animated (its half of the screen between the bars changes) while the
// camera holds (the stage's edges are the same in both).
TEST(TarkoRun, StressTestPlaysMatchesThroughEveryScreen) {
    std::string dir = MakeGame("stresstest", "Time = 99", "Time = 2");
    const RunResult r =
        RunTarko(dir, "-nosound -stresstest 3 -sessionseed 7",
                 {"TK_TEST_KEYS=300:274,320:122", "TK_TEST_CAPTURE=1:40,2:30,9:30,4:130,4:150,5:30"}, 7800);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string log = Log(dir);
    ExpectInOrder(log, {"Mode select init\n", "End of mode select loop\n", "Gameflow 6\n"});
    // Three whole cycles of select, versus, match and victory, one after the other.
    size_t at = log.find("End of mode select loop\n");
    for (int match = 1; match <= 3 && at != std::string::npos; ++match) {
        SCOPED_TRACE(match);
        for (const char *step : {"Charsel init\n", "End of charsel loop\n", "Versus screen init\n",
                                 "Match loop init\n", "Round 1 state 2 at tick", "End of match loop\n",
                                 "Finishing match\n", "Victory screen init\n", "Gameflow 6\n"}) {
            at = log.find(step, at);
            EXPECT_NE(at, std::string::npos) << step << "\n" << log;
            if (at == std::string::npos) break;
        }
    }
    ExpectInOrder(log, {"CloseWindow event forced common loop quit.\n",
                        "The window was closed: the game flow ends.\n", "Returned from gameflow loop",
                        "Successful program termination.\n"});

    const char *const screens[] = {"title", "select", "versus", "fight", "fight_later", "victory"};
    tkt::Picture fights[2];
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(screens[i]);
        char name[32];
        std::snprintf(name, sizeof name, "/tarko%03d.png", i);
        tkt::Picture shot, golden;
        ASSERT_TRUE(tkt::ReadPNG(dir + name, &shot)) << "no screen file " << name;
        const std::string goldenPath =
            std::string(TK_SOURCE_DIR "/tests/e2e/golden/stress_") + screens[i] + ".png";
        if (std::getenv("TK_UPDATE_GOLDEN")) tkt::WritePNG(goldenPath, shot);
        ASSERT_TRUE(tkt::ReadPNG(goldenPath, &golden));
        ASSERT_EQ(shot.width, golden.width);
        ASSERT_EQ(shot.height, golden.height);
        ASSERT_EQ(shot.bpp, golden.bpp);
        const bool same = shot.pixels == golden.pixels;
        const std::string actual = dir + "/stress_" + screens[i] + ".actual.png";
        if (!same) tkt::WritePNG(actual, shot);
        EXPECT_TRUE(same) << "the screen differs from " << goldenPath << "; see " << actual;
        if (i == 3 || i == 4) fights[i - 3] = shot;
    }
    // Pixels that differ between the two fight frames in columns [x0, x1) of the rows between
    // the life bars and the power bars.
    const tkt::Picture &a = fights[0], &b = fights[1];
    ASSERT_FALSE(a.pixels.empty());
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    auto changed = [&](int x0, int x1) {
        const int step = a.bpp / 8;
        long n = 0;
        for (int y = 100; y < 440 && y < a.height; ++y)
            for (int x = x0; x < x1 && x < a.width; ++x) {
                const size_t at = ((size_t)y * a.width + x) * step;
                if (!std::equal(a.pixels.begin() + at, a.pixels.begin() + at + 3, b.pixels.begin() + at)) ++n;
            }
        return n;
    };
    EXPECT_EQ(changed(0, 60), 0) << "the camera moved: the left edge of the stage changed";
    EXPECT_EQ(changed(a.width - 60, a.width), 0) << "the camera moved: the right edge of the stage changed";
    const long left = changed(60, a.width / 2), right = changed(a.width / 2, a.width - 60);
    EXPECT_GT(left, 200) << "the left fighter is not animated";
    EXPECT_GT(right, 200) << "the right fighter is not animated";
    std::printf("changed pixels between the fight frames: left %ld, right %ld\n", left, right);
}

// A mirror match as a player meets it, played with held keys: player 1 throws the energy ball
// (down, down-forward, forward + A) at a standing player 2, walks in and lands a two-hit combo
// (X, then Y on contact); player 2 answers with its own two-hit combo; a second energy ball
// knocks player 2 out (it starts with 140 life). The frames that show the round call, the fight
// call, the ball hitting, both sides' combo texts, the knockout call and the winner's line are
// compared with their golden pictures, the fighters of the mirror match in their two colours
// throughout (side 2's text reads left to right, one count per combo). No frame rate, no
// development banner as the kit ships.
struct FightFrame {
    const char *name;
    int frame; // of the match loop
};
const FightFrame kFightFrames[] = {{"round", 65},   {"fight", 190}, {"ball_hit", 237},
                                   {"combos", 450}, {"ko", 530},    {"winner", 700}};
const char *const kFightKeys = "200:274:6,203:275:8,208:122,260:275:65,340:97,346:115,390:114,396:116,"
                               "460:274:6,463:275:8,468:122";

std::string FightCaptures() {
    std::string c;
    for (const FightFrame &f : kFightFrames)
        c += (c.empty() ? "4:" : ",4:") + std::to_string(f.frame);
    return c;
}

TEST(TarkoRun, AMirrorMatchShowsCallsColoursTheEnergyBallAndCombos) {
    std::string dir = MakeGame("playerfight");
    const RunResult r =
        RunTarko(dir, "-p1 basic -p2 basic -s stage0 -rounds 1 -p2.life 140 -sessionseed 7 -nosound",
                 {"TK_TEST_KEYS=" + std::string(kFightKeys), "TK_TEST_CAPTURE=" + FightCaptures()}, 3000);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string log = Log(dir);
    ExpectInOrder(log, {"Round 1 state 2 at tick", "Round 1 state 3 at tick", "Round 1 state 4 at tick",
                        "End of match loop\n"});
    EXPECT_EQ(log.find("CloseWindow"), std::string::npos) << "the knockout ended the match\n" << log;
    tkt::Picture shots[6];
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kFightFrames[i].name);
        char name[32];
        std::snprintf(name, sizeof name, "/tarko%03d.png", i);
        tkt::Picture golden;
        ASSERT_TRUE(tkt::ReadPNG(dir + name, &shots[i])) << "no screen file " << name;
        const std::string goldenPath =
            std::string(TK_SOURCE_DIR "/tests/e2e/golden/fight_") + kFightFrames[i].name + ".png";
        if (std::getenv("TK_UPDATE_GOLDEN")) tkt::WritePNG(goldenPath, shots[i]);
        ASSERT_TRUE(tkt::ReadPNG(goldenPath, &golden));
        const bool same = shots[i].width == golden.width && shots[i].height == golden.height &&
                          shots[i].bpp == golden.bpp && shots[i].pixels == golden.pixels;
        const std::string actual = dir + "/fight_" + kFightFrames[i].name + ".actual.png";
        if (!same) tkt::WritePNG(actual, shots[i]);
        EXPECT_TRUE(same) << "the screen differs from " << goldenPath << "; see " << actual;
    }
    // The two fighters of the mirror match: the suit of each (the most frequent colour of its
    // half below the bars that is neither the stage's nor the fight screen's) differs.
    const tkt::Picture &a = shots[0];
    ASSERT_FALSE(a.pixels.empty());
    auto colourAt = [&](int x, int y) {
        const size_t at = ((size_t)y * a.width + x) * (a.bpp / 8);
        return (uint32_t)a.pixels[at] << 16 | (uint32_t)a.pixels[at + 1] << 8 | a.pixels[at + 2];
    };
    auto suit = [&](int x0, int x1) {
        std::map<uint32_t, int> seen;
        for (int y = 240; y < 440; ++y)
            for (int x = x0; x < x1; ++x)
                ++seen[colourAt(x, y)];
        // Colours found only on this side's half: the fighter's own.
        std::map<uint32_t, int> other;
        const int o0 = x0 == 0 ? a.width / 2 : 0, o1 = x0 == 0 ? a.width : a.width / 2;
        for (int y = 240; y < 440; ++y)
            for (int x = o0; x < o1; ++x)
                ++other[colourAt(x, y)];
        int best = 0;
        for (const auto &c : seen)
            if (!other.count(c.first) && c.second > best) best = c.second;
        return best;
    };
    EXPECT_GT(suit(0, a.width / 2), 500)
        << "player 1 has no colours of its own: the same palette on both sides";
    EXPECT_GT(suit(a.width / 2, a.width), 500) << "player 2 has no colours of its own";
}

// A round that runs out of time on the shrine: the "Time over" call, and the fight screen above
// the stage's front layer (the posts and rope in front of the fighters pass under the power
// bars). Nobody presses anything; the round lasts two counts.
TEST(TarkoRun, TimeOverIsCalledAndTheBarsStayAboveTheForeground) {
    std::string dir = MakeGame("timeover", "Time = 99", "Time = 2");
    const RunResult r = RunTarko(dir, "-p1 basic -p2 basic -s stage1 -rounds 1 -sessionseed 7 -nosound",
                                 {"TK_TEST_CAPTURE=4:330"}, 1200);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // nobody was hit: the round is a draw (the log says so)
    ExpectInOrder(Log(dir), {"Round 1 state 2 at tick", "Round 1 state 3 at tick", "Round 1 state 4 at tick",
                             "Round 1 drawn (time over)\n"});
    tkt::Picture shot, golden;
    ASSERT_TRUE(tkt::ReadPNG(dir + "/tarko000.png", &shot)) << "no screen file\n" << r.output;
    const std::string goldenPath = TK_SOURCE_DIR "/tests/e2e/golden/fight_timeover.png";
    if (std::getenv("TK_UPDATE_GOLDEN")) tkt::WritePNG(goldenPath, shot);
    ASSERT_TRUE(tkt::ReadPNG(goldenPath, &golden));
    const bool same = shot.width == golden.width && shot.height == golden.height && shot.bpp == golden.bpp &&
                      shot.pixels == golden.pixels;
    if (!same) tkt::WritePNG(dir + "/fight_timeover.actual.png", shot);
    EXPECT_TRUE(same) << "the screen differs from " << goldenPath << "; see " << dir
                      << "/fight_timeover.actual.png";
}

// The chosen colours as a game maker changes them: pal3.act rewritten in magenta gives player 2
// (colour 3) a magenta suit in the running game; pal1.act rewritten the same way changes nothing
// for player 1 (colour 1), whose palette the sprite archive keeps as its own (1,1).
TEST(TarkoRun, APaletteFileGivesItsColourUnlessTheArchiveHasItsOwn) {
    std::string dir = MakeGame("palettes");
    std::vector<tkt::Rgb> magenta(256, tkt::Rgb{255, 0, 255});
    magenta[0] = tkt::Rgb{0, 0, 0};
    tkt::WriteACT(dir + "/chars/basic/pal1.act", magenta);
    tkt::WriteACT(dir + "/chars/basic/pal3.act", magenta);
    const RunResult r = RunTarko(
        dir, "-p1 basic -p2 basic -p1.color 1 -p2.color 3 -s stage0 -rounds 1 -sessionseed 7 -nosound",
        {"TK_TEST_CAPTURE=4:65"}, 600);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    tkt::Picture a;
    ASSERT_TRUE(tkt::ReadPNG(dir + "/tarko000.png", &a)) << "no screen file\n" << r.output;
    auto magentaIn = [&](int x0, int x1) {
        long n = 0;
        for (int y = 100; y < 440; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t *p = &a.pixels[((size_t)y * a.width + x) * (a.bpp / 8)];
                if (p[0] > 240 && p[1] < 16 && p[2] > 240) ++n;
            }
        return n;
    };
    EXPECT_EQ(magentaIn(0, a.width / 2), 0) << "player 1 took pal1.act over the archive's own palette";
    EXPECT_GT(magentaIn(a.width / 2, a.width), 2000) << "player 2 is not drawn in pal3.act";
}

// The mirror match played as above in render mode 2 (OpenGL, Mesa's software rasteriser on the
// virtual display), each frame compared with render mode 0's picture of it (the golden pictures
// above, which the software mode draws pixel for pixel) at the software mode's colour precision:
// within 40 dB. A frame of old pictures left on the screen (trails of a walking fighter), shadows
// drawn in the wrong colour, a bar, text or fighter out of place would each bring it far below.
// The software mode's screenshot is the window as last shown, the frame before the one drawn
// when the capture is due; the OpenGL mode reads the frame it is about to show: its captures are
// asked one frame earlier.
TEST(TarkoRun, RenderModeTwoShowsTheMirrorMatchAsTheSoftwareModeDoes) {
    if (const std::string missing = tkt::NoOpenGL(); !missing.empty()) GTEST_SKIP() << missing;
    const std::string args = "-p1 basic -p2 basic -s stage0 -rounds 1 -p2.life 140 -sessionseed 7 -nosound";
    std::string gl = MakeGame("fightmode2", "RenderMode = system ", "RenderMode = opengl ");
    std::string earlier;
    for (const FightFrame &f : kFightFrames)
        earlier += (earlier.empty() ? "4:" : ",4:") + std::to_string(f.frame - 1);
    // The OpenGL driver is unloaded before the leak check can name what it keeps.
    const RunResult r2 = RunTarko(gl, args,
                                  {"SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0",
                                   "TK_TEST_KEYS=" + std::string(kFightKeys), "TK_TEST_CAPTURE=" + earlier},
                                  3000);
    ASSERT_EQ(r2.exitCode, 0) << r2.output;
    ExpectInOrder(Log(gl), {"render mode 2_", "Round 1 state 3 at tick", "End of match loop\n"});
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kFightFrames[i].name);
        char name[32];
        std::snprintf(name, sizeof name, "/tarko%03d.png", i);
        const std::string softPath =
            std::string(TK_SOURCE_DIR "/tests/e2e/golden/fight_") + kFightFrames[i].name + ".png";
        tkt::Picture a, b;
        ASSERT_TRUE(tkt::ReadPNG(softPath, &a)) << "no picture " << softPath;
        ASSERT_TRUE(tkt::ReadPNG(gl + name, &b)) << "no screen file " << name;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        To565(&b);
        const double psnr = Psnr(b, a);
        std::printf("%s: %.1f dB\n", kFightFrames[i].name, psnr);
        const std::string actual = gl + "/mode2_" + kFightFrames[i].name + ".png";
        if (psnr < 40) tkt::WritePNG(actual, b);
        EXPECT_GE(psnr, 40) << "render mode 2 differs from mode 0 (" << softPath << "); see " << actual;
    }
}

// A VS match whose every round is drawn (nobody presses anything; rounds of two counts end by
// time over): the third draw gives both sides the two wins they need, and nobody won the match,
// so no victory screen shows for either player: the series goes back to the select screen.
TEST(TarkoRun, ADrawnVersusMatchShowsNoVictory) {
    std::string dir = MakeGame("drawnmatch", "Time = 99", "Time = 2");
    const RunResult r = RunTarko(
        dir, "-nosound -sessionseed 7",
        {"TK_TEST_KEYS=300:274,320:122,400:122,420:102,460:122,480:102", "TK_TEST_CAPTURE=2:30,5:30,2:30"},
        2600);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::string log = Log(dir);
    ExpectInOrder(log, {"Charsel init\n", "Versus screen init\n", "Round 1 drawn (time over)\n",
                        "Round 2 drawn (time over)\n", "Round 3 drawn (time over)\n", "Finishing match\n",
                        "Entering victory screen.\n", "The match was drawn: no victory screen.\n",
                        "Charsel init\n"});
    EXPECT_EQ(log.find("Victory screen init\n"), std::string::npos) << log;
    // The screens as the players saw them: the select screen, then (no victory) the select screen
    // again, alike but for its cursors.
    tkt::Picture first, second;
    ASSERT_TRUE(tkt::ReadPNG(dir + "/tarko000.png", &first)) << log;
    ASSERT_TRUE(tkt::ReadPNG(dir + "/tarko001.png", &second)) << log;
    EXPECT_FALSE(tkt::ReadPNG(dir + "/tarko002.png", &second)) << "a victory screen was captured";
    ASSERT_TRUE(tkt::ReadPNG(dir + "/tarko001.png", &second));
    ASSERT_EQ(first.pixels.size(), second.pixels.size());
    EXPECT_GT(Psnr(first, second), 20) << "the screen after the match is not the select screen";
}

// ---- the music plug-in at the game's name, and the program's end by a signal ---------------------

// The title as a run shows it (its screen captured: the marker of RunUntilShownThenSignal).
const char kTitleShown[] = "TK_TEST_CAPTURE=1:30";

// The game's plug-in (the game's copy of the built one) replaced by these bytes: the file taken
// away first, so that nothing is written through whatever was at the name.
void PutPlugin(const std::string &dir, const std::string &bytes) {
    std::remove((dir + "/libsonrel.so").c_str());
    ASSERT_TRUE(tkt::WriteFile(dir + "/libsonrel.so", bytes));
}

// What lies at the game's plug-in name and is no whole library of this system (a copy cut short by
// an interrupted copy, wherever it was cut, a text file, an empty file) is refused before the
// loader reads it, with the reason in tarko.log: the loader read past the end of a cut copy, and
// that crash froze the engine at "Initializing BGM..." (no window, deaf to SIGTERM). The game goes
// on without music: the title shows, and SIGTERM closes it as the window's close button does.
TEST(TarkoPlugin, ACutShortOrForeignPluginIsRefusedWithItsReasonAndTheGameGoesOn) {
    const std::string whole = tkt::ReadFile(TK_BIN_DIR "/libsonrel.so");
    ASSERT_GT(whole.size(), 8192u) << "libsonrel.so is not built";
    const std::string cut = "./libsonrel.so: the library is cut short: the file holds ";
    const size_t half = whole.size() / 2, most = whole.size() - 1;
    const struct {
        const char *what;
        std::string bytes;
        std::string said; // after "Unrecognized plugin: sonrel ("
    } cases[] = {
        {"cut at 4096 bytes", whole.substr(0, 4096), cut + "4096 bytes, its headers announce "},
        {"cut at half", whole.substr(0, half), cut + std::to_string(half) + " bytes, its headers announce "},
        {"cut short of its last byte", whole.substr(0, most),
         cut + std::to_string(most) + " bytes, its headers announce " + std::to_string(whole.size()) + ")"},
        {"a text file", "[Music]\nplugin = sonrel\n",
         "./libsonrel.so: not a shared library: the file has no ELF header)"},
        {"an empty file", "", "./libsonrel.so: not a shared library: the file is empty)"},
        {"a library of another kind (the file-system fault library, which does nothing unasked)",
         tkt::ReadFile(TK_FSFAULTS),
         "no getBGMSubsystem: ./libsonrel.so: undefined symbol: getBGMSubsystem)"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = MakeGame("plugin" + std::to_string(++n));
        PutPlugin(dir, c.bytes);
        const tkt::ToolRun run = RunUntilShownThenSignal(dir, "tarko000.png", "TERM", {}, {kTitleShown});
        EXPECT_EQ(run.exitCode, 0) << run.out << Log(dir);
        ExpectInOrder(Log(dir),
                      {"Initializing BGM...  Unrecognized plugin: sonrel (" + c.said, "OK\n",
                       "Entering mode select.\n",
                       "Warning: music sound/menu.wav cannot be played: no music plug-in plays it\n",
                       "SIGTERM: the program closes.\n", "Successful program termination.\n"});
    }
}

// The plug-in replaced while the game starts, as an update or a copy made in another window does:
// swapped at its name between the whole library and a copy cut short (each put in place by a
// rename; 14 of 30 starts froze), or rewritten in place (emptied, then written a block at a time).
// Each start takes the whole library or refuses what it read, and goes on to the title either way.
void StartsWhileThePluginIsReplaced(bool renamed) {
    const std::string whole = tkt::ReadFile(TK_BIN_DIR "/libsonrel.so");
    ASSERT_GT(whole.size(), 8192u) << "libsonrel.so is not built";
    const std::string cut = whole.substr(0, whole.size() / 2);
    std::map<std::string, int> outcomes;
    for (int start = 0; start < 6; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const std::string dir = MakeGame("replaced" + std::to_string(start));
        const std::string name = dir + "/libsonrel.so";
        ASSERT_TRUE(tkt::WriteFile(dir + "/whole.keep", whole));
        ASSERT_TRUE(tkt::WriteFile(dir + "/cut.keep", cut));
        std::atomic<bool> stop{false};
        std::thread replacing([&] {
            for (long round = 0; !stop; ++round) {
                if (renamed) {
                    const std::string from = dir + (round % 2 ? "/cut.keep" : "/whole.keep");
                    const std::string temporary = dir + "/swap.tmp";
                    std::remove(temporary.c_str());
                    if (link(from.c_str(), temporary.c_str()) == 0) rename(temporary.c_str(), name.c_str());
                    continue;
                }
                const int fd = open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                if (fd < 0) continue;
                for (size_t at = 0; at < whole.size() && !stop; at += 16384) {
                    const size_t size = std::min<size_t>(16384, whole.size() - at);
                    if (write(fd, whole.data() + at, size) != (ssize_t)size) break;
                    sched_yield();
                }
                close(fd);
            }
        });
        const tkt::ToolRun run = RunUntilShownThenSignal(dir, "tarko000.png", "TERM", {}, {kTitleShown});
        stop = true;
        replacing.join();
        EXPECT_EQ(run.exitCode, 0) << run.out << Log(dir);
        const std::string log = Log(dir);
        ExpectInOrder(log, {"Initializing BGM...  ", "Entering mode select.\n",
                            "SIGTERM: the program closes.\n", "Successful program termination.\n"});
        bool known = false;
        for (const char *outcome :
             {"Plugin sonrel loaded from ./libsonrel.so\n",
              "Unrecognized plugin: sonrel (./libsonrel.so: the library is cut short: ",
              "Unrecognized plugin: sonrel (./libsonrel.so: not a shared library: the file is empty)",
              "Unrecognized plugin: sonrel (./libsonrel.so: not a shared library: the file has no ELF "
              "header)"}) {
            if (log.find(outcome) == std::string::npos) continue;
            known = true;
            outcomes[outcome]++;
        }
        EXPECT_TRUE(known) << log;
    }
    for (const auto &[outcome, count] : outcomes)
        std::printf("%d starts: %s\n", count, outcome.c_str());
}

TEST(TarkoPlugin, APluginSwappedByRenamesWhileTheGameStartsNeverStopsIt) {
    StartsWhileThePluginIsReplaced(true);
}

TEST(TarkoPlugin, APluginRewrittenInPlaceWhileTheGameStartsNeverStopsIt) {
    StartsWhileThePluginIsReplaced(false);
}

// The game folder's own plug-in comes before any library of the same name that the system's
// search finds (one on LD_LIBRARY_PATH here, the sine-tone test plug-in under the WAV plug-in's
// name): the configured name is looked for in the game folder first, and handed to the system's
// search only when the folder has none. tarko.log names the file loaded, and the title's tune plays
// only through the WAV plug-in.
TEST(TarkoPlugin, TheGameFoldersOwnPluginComesBeforeTheSystems) {
    const std::string system = tkt::CurrentDir() + "/system";
    ASSERT_TRUE(tkt::WriteFile(system + "/libsonrel.so", tkt::ReadFile(TK_BIN_DIR "/libmusic_sine.so")));
    const struct {
        const char *what;
        bool own;
        std::string said;
    } cases[] = {
        {"the game folder has its own", true, "Plugin sonrel loaded from ./libsonrel.so\n"},
        {"the game folder has none", false, "Plugin sonrel loaded from " + system + "/libsonrel.so\n"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = MakeGame("searched" + std::to_string(++n));
        if (!c.own) {
            ASSERT_EQ(std::remove((dir + "/libsonrel.so").c_str()), 0);
        }
        const RunResult r = RunTarko(dir, "", {"LD_LIBRARY_PATH=" + system}, 360, 300);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        const std::string log = Log(dir);
        ExpectInOrder(log, {"Initializing BGM...  " + c.said, "Successful program termination.\n"});
        EXPECT_EQ(Count(log, "Plugin sonrel loaded from "), 1u) << log;
        // the game's own plays the title's tune; the sine-tone plug-in plays no WAV file
        EXPECT_EQ(log.find("Warning: music sound/menu.wav cannot be played") == std::string::npos, c.own)
            << log;
    }
}

// SIGTERM closes the program whenever it comes, tarko.log saying so: sent as the program starts
// (from a library loaded ahead of it, whose constructor the loader runs before the program's own
// constructors and main: the program's start took a quarter of a second in a sanitizer build,
// and a SIGTERM then ended it without a word), and from outside as soon as tarko.log shows. The
// run is asked to quit at no tick of its own: only the signal ends it.
TEST(TarkoSignals, ASigtermRightAfterTheStartClosesTheProgramWithItsLine) {
    {
        SCOPED_TRACE("sent as the program starts");
        const std::string dir = MakeGame("termatstart");
        const RunResult r =
            RunTarko(dir, "",
                     {std::string("LD_PRELOAD=") + TK_STARTSIGNAL, "ASAN_OPTIONS=verify_asan_link_order=0",
                      "TK_START_SIGNAL=" + std::to_string(SIGTERM)},
                     1000000000, 120);
        EXPECT_EQ(r.exitCode, 0) << r.output << Log(dir);
        ExpectInOrder(Log(dir), {"Parsing command line...\n", "SIGTERM: the program closes.\n",
                                 "Successful program termination.\n"});
    }
    {
        SCOPED_TRACE("sent once tarko.log shows");
        const std::string dir = MakeGame("termatlog");
        const tkt::ToolRun run = RunUntilShownThenSignal(dir, "tarko.log", "TERM", {}, {});
        EXPECT_EQ(run.exitCode, 0) << run.out << Log(dir);
        ExpectInOrder(Log(dir), {"Parsing command line...\n", "SIGTERM: the program closes.\n",
                                 "Successful program termination.\n"});
    }
}

// A crash ends the program at once wherever it happens, its last words the last line of tarko.log
// and said on standard error: at the title (the signal sent from outside, as a fault of any of
// its threads is delivered) and inside the library loader as a plug-in starts, where the loader
// holds its locks (SDL's own handler shut SDL down from within the signal and waited for the audio
// thread, which waited for those locks: the program froze for good). The handlers are the
// program's own, as in a build without sanitizers (a sanitizer's report would take their place).
TEST(TarkoSignals, ACrashAtAnyMomentEndsTheProgramAtOnce) {
    const struct {
        const char *what;
        const char *marker;
        const char *signal;
        std::vector<std::string> env;
        int status; // the shell's: 128 + the signal that ended tarko
        const char *said;
    } cases[] = {
        {"SIGSEGV at the title",
         "tarko000.png",
         "SEGV",
         {kTitleShown},
         128 + SIGSEGV,
         "Fatal signal SIGSEGV (segmentation fault): the program ends.\n"},
        {"SIGBUS at the title",
         "tarko000.png",
         "BUS",
         {kTitleShown},
         128 + SIGBUS,
         "Fatal signal SIGBUS (bus error): the program ends.\n"},
        {"a bus error inside the loader as a plug-in starts",
         "",
         "",
         {"TK_SINE_CRASH=SIGBUS"},
         128 + SIGBUS,
         "Fatal signal SIGBUS (bus error): the program ends.\n"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir =
            MakeGame("crash" + std::to_string(++n), "plugin = sonrel, sonrel.dll\n",
                     "plugin = sonrel, sonrel.dll\nplugin = sine, " TK_BIN_DIR "/music_sine.dll\n");
        std::vector<std::string> env = c.env;
        env.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0");
        const tkt::ToolRun run = RunUntilShownThenSignal(dir, c.marker, c.signal, {}, env);
        EXPECT_EQ(run.exitCode, c.status) << run.out << Log(dir);
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        const std::string log = Log(dir);
        const std::string last = std::string("\n") + c.said;
        ASSERT_GE(log.size(), last.size()) << log;
        EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
    }
}

} // namespace
