// Engine configuration file: required groups, defaults and clamps, render
// modes, the side a sound is heard on, key sets, options load and the in-place
// options save.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/characters/gamesnd.h"
#include "engine/match/match.h"
#include "engine/match/matchstate.h"
#include "engine/runtime/config/config.h"
#include "engine/runtime/input/input.h"
#include "engine/support/txtparse.h"
#include "tests/runtime/shell_test_support.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/motif/motif.h"
#include "tests/common/sound_capture.h"
#include "tests/common/testmatch.h"

namespace {

// A configuration file built group by group.
struct Cfg {
    // The order of groups and of lines within a group is kept, since Text writes them as they
    // stand here. A group may hold the same key twice.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;

    // Starts with every group the tests touch by default and just three settings. Tests that need
    // another value for one of those three overwrite element 0 of its group, so the setting must
    // stay first in its list.
    Cfg() {
        groups = {
            {"Rules", {"GameType = VS"}},
            {"Config", {"Language = en"}},
            {"Debug", {}},
            {"Video", {}},
            {"Sound", {}},
            {"Music", {}},
            {"Misc", {}},
            {"Arcade", {}},
            {"Input", {}},
            {"Options", {"motif = data/system.def"}},
        };
    }
    // Finds a group by name and appends an empty one when there is none, so a name never occurs
    // twice. The pointer goes into the vectors: a later call that adds a group, or a Drop, can
    // leave it dangling, so use it at once.
    std::vector<std::string> *Group(const std::string &name) {
        for (auto &g : groups)
            if (g.first == name) return &g.second;
        groups.push_back({name, {}});
        return &groups.back().second;
    }
    // Appends the line after those already there and does not replace an earlier line with the
    // same key. Returning the object lets calls be chained, also on a temporary Cfg.
    Cfg &Set(const std::string &group, const std::string &line) {
        Group(group)->push_back(line);
        return *this;
    }
    // Removes the header together with its lines, which differs from clearing the lines through
    // Group: the latter leaves an empty "[Rules]" in the file. A name that is not there changes
    // nothing.
    Cfg &Drop(const std::string &name) {
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i].first == name) groups.erase(groups.begin() + (long)i);
        return *this;
    }
    // Writes each group as a "[name]" line followed by its lines, so a group without lines still
    // gives its header. Tests also use the text as the expected file content.
    std::string Text() const {
        std::string t = "; test configuration\n";
        for (auto &g : groups) {
            t += "[" + g.first + "]\n";
            for (auto &l : g.second)
                t += l + "\n";
        }
        return t;
    }
    // The path is relative, so the file lands in the folder SetUp changed into.
    void Write() const { shelltest::WriteFile(CONFIG_FILE, Text()); }
};

// The game variables are a member, so they exist before SetUp runs and until after TearDown. They
// live through the whole test: several reads in one test work on the same GameVars, and a test
// that needs a field cleared between reads does so itself.
class ConfigTest : public ::testing::Test {
  protected:
    // The result of mkdir is not checked, because a folder left by an earlier run serves as well.
    // The chdir is asserted, since without it the test would write its file into the folder shared
    // with the others. The data folder has to exist before the first Write, as the configuration
    // lies in it.
    void SetUp() override {
        // Each test works in a folder of its own (tests may run in parallel).
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::string("cfg_") + info->name();
        mkdir(dir.c_str(), 0755);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        mkdir("data", 0755);
        shelltest::ClearErrors();
    }
    // Input is shut down first because a failed ASSERT leaves the function at once. Going back up
    // matters when several tests run in one process: the next SetUp makes its folder relative to
    // the current one and would otherwise nest it in this one.
    void TearDown() override {
        Input_Shutdown();
        ASSERT_EQ(chdir(".."), 0);
    }
    // Clears the errors after writing and just before reading, so ErrorText afterwards holds the
    // messages of this read alone. The result is 1 for an accepted file and 0 for a refused one.
    int Read(const Cfg &cfg) {
        cfg.Write();
        shelltest::ClearErrors();
        return ReadConfig();
    }
    std::string dir;
    shelltest::ScopedGameVars vars;
};

// The file holds just a game type, a language and a motif, so the numbers checked here come from
// the reader's own defaults.
TEST_F(ConfigTest, MinimalFileGetsTheDefaults) {
    ASSERT_EQ(Read(Cfg()), 1) << shelltest::ErrorText();
    GameVarsRec *g = GameVars;
    EXPECT_EQ(g->rules->gameType, 0);
    EXPECT_FLOAT_EQ(g->rules->attackLifeToPowerMul, 3.0f);
    EXPECT_FLOAT_EQ(g->rules->getHitLifeToPowerMul, 2.0f);
    EXPECT_FLOAT_EQ(g->rules->superTargetDefenceMul, 1.0f);
    EXPECT_EQ(g->gameSpeed, 60);
    EXPECT_EQ(g->gameWidth, 640);
    EXPECT_EQ(g->gameHeight, 480);
    // The middle of pixel columns 0 to 639, that is (640 - 1) / 2.
    EXPECT_DOUBLE_EQ(g->centerX, 319.5);
    EXPECT_EQ(g->windowWidth, 640);
    EXPECT_EQ(g->renderMode, 0);
    EXPECT_EQ(g->depth, 16);
    EXPECT_EQ(g->keepAspect, 1);
    EXPECT_EQ(g->rules->soundOn, 1);
    EXPECT_EQ(g->rules->panningWidth, 160);
    EXPECT_EQ(g->sfxResampleMethod, 1);
    EXPECT_DOUBLE_EQ(g->rules->masterVolume, 100.0);
    EXPECT_EQ(g->sampleRate, 44100);
    EXPECT_EQ(g->channels, 2);
    EXPECT_EQ(g->bitDepth, 16);
    EXPECT_EQ(g->bufferSize, 11);
    EXPECT_EQ(g->wavChannels, 8);
    EXPECT_EQ(g->sfxBackgroundMode, 1);
    EXPECT_EQ(g->bgmBackgroundMode, 2);
    EXPECT_EQ(g->input->forceFeedback, 0);
    EXPECT_EQ(g->hideDevBanner, 0);
    EXPECT_EQ(g->showFrameRate, 1) << "the match's frame rate shows unless [Debug] ShowFrameRate is 0";
    // Keyboard sets not in use hold "none"; joystick sets their defaults.
    for (int s = 1; s <= 12; ++s)
        EXPECT_EQ(g->input->keysConfigured[0][s], KEY_NONE_KEYBOARD);
    // The four directions do not map in a straight row: entries 1 to 4 hold 1, 4, 2 and 3. From
    // entry 5 on, the first button, there is no default.
    EXPECT_EQ(g->input->joyConfigured[0][1], 1);
    EXPECT_EQ(g->input->joyConfigured[0][2], 4);
    EXPECT_EQ(g->input->joyConfigured[0][3], 2);
    EXPECT_EQ(g->input->joyConfigured[0][4], 3);
    EXPECT_EQ(g->input->joyConfigured[0][5], KEY_NONE_JOYSTICK);
    // The configured table keeps its defaults even when no joystick is in use, while the active
    // table then holds the "none" value.
    EXPECT_EQ(g->input->joyActive[1][1], KEY_NONE_JOYSTICK);
}

TEST_F(ConfigTest, ConfigValuesAreClamped) {
    const struct {
        const char *line;
        // A function instead of a plain pointer, so that the address is worked out after each read
        // and not when the table is built.
        int *(*field)();
        int expected;
    } cases[] = {
        {"HelperMax = 0", [] { return &GameVars->rules->helperMax; }, 4},
        {"HelperMax = 100", [] { return &GameVars->rules->helperMax; }, 56},
        {"HelperMax = 30", [] { return &GameVars->rules->helperMax; }, 30},
        {"HelperMax = -9", [] { return &GameVars->rules->helperMax; }, 4},
        {"LayeredSpriteMax = 10", [] { return &GameVars->layeredSpriteMax; }, 32},
        {"LayeredSpriteMax = 300", [] { return &GameVars->layeredSpriteMax; }, 300},
        {"AfterImageMax = 0", [] { return &GameVars->afterImageMax; }, 1},
        {"SpriteDecompressionBufferSize = 5", [] { return &GameVars->decompBufferKb; }, 128},
        {"ExplodMax = 0", [] { return &GameVars->explodMax; }, 8},
        {"SysExplodMax = 3", [] { return &GameVars->sysExplodMax; }, 8},
        {"PlayerProjectileMax = 1", [] { return &GameVars->rules->projectileMax; }, 5},
        {"PlayerPalMax = 2", [] { return &GameVars->palMax; }, 12},
        {"GameSpeed = 75", [] { return &GameVars->gameSpeed; }, 75},
        {"GameWidth = 320", [] { return &GameVars->gameWidth; }, 320},
    };
    // Each case writes a fresh file with a single extra line, so no case sees another's setting.
    // HelperMax, for example, has the range 4 to 56: -9 and 0 give 4, 100 gives 56 and 30 is kept.
    for (auto &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(Read(Cfg().Set("Config", c.line)), 1) << shelltest::ErrorText();
        EXPECT_EQ(*c.field(), c.expected);
    }
    // Absent keys give the lower bounds too.
    ASSERT_EQ(Read(Cfg()), 1);
    EXPECT_EQ(GameVars->rules->helperMax, 4);
    EXPECT_EQ(GameVars->layeredSpriteMax, 32);
    EXPECT_EQ(GameVars->decompBufferKb, 128);
}

// Numbers that would size memory, the window or the mixer beyond what works, or overflow the
// arithmetic they feed (the 32-bit limits among them), are held to their ranges, and the status
// log names the key. Values inside the ranges pass without a word.
TEST_F(ConfigTest, NumbersAreHeldToTheirRangesWithAWarning) {
    // A number beyond its range mostly goes to the nearer bound, but some rows expect the default
    // instead. A window Width of 0 gives 640 and a Height of -5 gives 480, although the lower
    // bound is 1, and a volume of nan gives 100. A window Width that is too large still goes to
    // the bound, 7680.
    const struct {
        const char *group, *line;
        // Every 32-bit integer fits a double exactly, so one column and one comparison serve
        // integer and floating-point settings alike.
        double (*value)();
        double expected;
        const char *warning; // null: none
    } cases[] = {
        {"Config", "GameWidth = 2147483647", [] { return double(GameVars->gameWidth); }, 7680,
         "Warning: [Config] gamewidth 2147483647 is out of range (320 to 7680), using 7680\n"},
        {"Config", "GameHeight = 2147483647", [] { return double(GameVars->gameHeight); }, 4320,
         "Warning: [Config] gameheight 2147483647 is out of range (240 to 4320), using 4320\n"},
        {"Config", "GameWidth = 0", [] { return double(GameVars->gameWidth); }, 320,
         "gamewidth 0 is out of range"},
        {"Config", "GameWidth = 1280", [] { return double(GameVars->gameWidth); }, 1280, nullptr},
        {"Config", "GameSpeed = -2147483648", [] { return double(GameVars->gameSpeed); }, 1,
         "gamespeed -2147483648 is out of range (1 to 1000), using 1"},
        {"Config", "AfterImageMax = 1000000", [] { return double(GameVars->afterImageMax); }, 256,
         "afterimagemax 1000000 is out of range (1 to 256), using 256"},
        {"Config", "ExplodMax = 100000", [] { return double(GameVars->explodMax); }, 4096,
         "explodmax 100000"},
        {"Config", "SysExplodMax = 1000000", [] { return double(GameVars->sysExplodMax); }, 4096,
         "sysexplodmax 1000000"},
        {"Config", "PlayerProjectileMax = 1000000", [] { return double(GameVars->rules->projectileMax); },
         256, "playerprojectilemax 1000000"},
        {"Config", "LayeredSpriteMax = 2147483647", [] { return double(GameVars->layeredSpriteMax); }, 65536,
         "layeredspritemax 2147483647"},
        {"Config", "PlayerPalMax = 99999", [] { return double(GameVars->palMax); }, 256,
         "playerpalmax 99999"},
        {"Config", "ExplodMax = 300", [] { return double(GameVars->explodMax); }, 300, nullptr},
        {"Video", "Width = 2147483647", [] { return double(GameVars->windowWidth); }, 7680,
         "[Video] width 2147483647 is out of range (1 to 7680), using 7680"},
        {"Video", "Height = -5", [] { return double(GameVars->windowHeight); }, 480,
         "[Video] height -5 is out of range (1 to 4320), using 480"},
        {"Video", "Width = 0", [] { return double(GameVars->windowWidth); }, 640, "[Video] width 0"},
        {"Video", "Width = 800", [] { return double(GameVars->windowWidth); }, 800, nullptr},
        {"Sound", "WavChannels = 2147483647", [] { return double(GameVars->wavChannels); }, 256,
         "[Sound] wavchannels 2147483647 is out of range (1 to 256), using 256"},
        {"Sound", "WavChannels = 100000000", [] { return double(GameVars->wavChannels); }, 256,
         "wavchannels"},
        {"Sound", "WavChannels = 0", [] { return double(GameVars->wavChannels); }, 1, "wavchannels 0"},
        {"Sound", "SampleRate = 2147483647", [] { return double(GameVars->sampleRate); }, 192000,
         "samplerate"},
        {"Sound", "Channels = 9", [] { return double(GameVars->channels); }, 2, "channels 9"},
        {"Sound", "BufferSize = 40", [] { return double(GameVars->bufferSize); }, 15, "buffersize 40"},
        {"Sound", "BitDepth = 24", [] { return double(GameVars->bitDepth); }, 16,
         "[Sound] bitdepth 24 is neither 8 nor 16, using 16"},
        {"Sound", "PanningWidth = -2147483648", [] { return double(GameVars->rules->panningWidth); }, 0,
         "panningwidth"},
        {"Sound", "MasterVolume = 1e308", [] { return GameVars->rules->masterVolume; }, 100,
         "mastervolume 1e+308"},
        {"Sound", "WavVolume = -3", [] { return GameVars->rules->sfxVolume; }, 0, "wavvolume -3"},
        {"Sound", "BGMVolume = nan", [] { return GameVars->bgmVolume; }, 100, "bgmvolume nan"},
        {"Sound", "WavVolume = 37.5", [] { return GameVars->rules->sfxVolume; }, 37.5, nullptr},
        {"Misc", "PlayerCache = 2147483647", [] { return double(GameVars->playerCache); }, 64,
         "[Misc] playercache 2147483647 is out of range (0 to 64), using 64"},
        {"Misc", "ForceStageZoomOut = -1", [] { return double(GameVars->forceStageZoomOut); }, 0,
         "forcestagezoomout -1"},
        {"Input", "InputDirMode = 1", [] { return double(GameVars->rules->inputDirMode); }, 1, nullptr},
        {"Rules", "Default.Attack.LifeToPowerMul = 1e30",
         [] { return double(GameVars->rules->attackLifeToPowerMul); }, 1000, "default.attack.lifetopowermul"},
        {"Rules", "Super.TargetDefenceMul = nan",
         [] { return double(GameVars->rules->superTargetDefenceMul); }, 1, "super.targetdefencemul nan"},
        {"Arcade", "arcade.AIramp.start = 2147483647,-2147483648",
         [] { return double(GameVars->rules->aiRamps[0].start); }, 10000,
         "arcade.AIramp.start 2147483647 is out of range (-10000 to 10000)"},
        {"Arcade", "arcade.AIramp.start = 2147483647,-2147483648",
         [] { return double(GameVars->rules->aiRamps[0].startOffset); }, -8,
         "arcade.AIramp.start -2147483648 is out of range (-8 to 8)"},
    };
    // The warning is looked for as a part of the log, so a row may give the whole line or just the
    // piece that matters. The reader names most keys in lower case whatever the file uses, and the
    // rows are spelled to match.
    for (auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Empties the log, so that the text taken after the read belongs to this case.
        shelltest::TakeLog();
        ASSERT_EQ(Read(Cfg().Set(c.group, c.line)), 1) << shelltest::ErrorText();
        EXPECT_DOUBLE_EQ(c.value(), c.expected);
        // Taken once and kept, because taking the log also empties it, and both the check and its
        // failure message need the text.
        const std::string log = shelltest::TakeLog();
        if (c.warning)
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    }
    // The options: the ranges of the options screen.
    const struct {
        const char *line;
        int (*value)();
        int expected;
        // Told apart from the value because the result alone does not show it: Time = -1 is in
        // range and passes silently, while Time = -2147483648 ends at the same -1 with a warning.
        bool warned;
    } options[] = {
        {"Difficulty = 2147483647", [] { return GameVars->rules->difficulty; }, 8, true},
        {"Difficulty = -3", [] { return GameVars->rules->difficulty; }, 1, true},
        {"Life = 2147483647", [] { return GameVars->rules->lifeOption; }, 300, true},
        {"Time = 2147483647", [] { return GameVars->rules->timeOption; }, 99, true},
        {"Time = -1", [] { return GameVars->rules->timeOption; }, -1, false},
        {"Time = -2147483648", [] { return GameVars->rules->timeOption; }, -1, true},
        {"GameSpeed = 2147483647", [] { return GameVars->gameSpeedOption; }, 9, true},
        {"Team.1VS2Life = -2147483648", [] { return GameVars->rules->team1VS2Life; }, 100, true},
    };
    // The option values are not applied by ReadConfig but by Options_Load, so each case runs read,
    // defaults and load in that order. With the defaults set last, they would overwrite what was
    // loaded.
    for (auto &o : options) {
        SCOPED_TRACE(o.line);
        Cfg cfg;
        cfg.Set("Options", o.line).Write();
        ASSERT_EQ(ReadConfig(), 1);
        Options_SetDefaults();
        // Drops whatever the read and the defaults logged, leaving the warnings of Options_Load.
        shelltest::TakeLog();
        Options_Load();
        EXPECT_EQ(o.value(), o.expected);
        const std::string log = shelltest::TakeLog();
        // The key is cut from the line up to its first space: "Life = 2147483647" gives "Warning:
        // [Options] Life ". Each line in the table therefore needs a space after its key, and the
        // key's case must be that of the warning.
        const std::string warning =
            "Warning: [Options] " + std::string(o.line, std::strchr(o.line, ' ')) + " ";
        // Comparing the two truth values covers both directions: a missing warning fails, and so
        // does one that should not be there.
        EXPECT_EQ(log.find(warning) != std::string::npos, o.warned) << log;
    }
}

// [Rules] reaches what reads it: the character loader (a HitDef's power without getpower or
// givepower) and the match's fight (SuperPause's defence divisor).
TEST_F(ConfigTest, RulesReachTheLoaderAndTheFight) {
    Cfg cfg;
    // The three values differ from the defaults 3, 2 and 1, so a default that slipped through on
    // the way would be noticed.
    cfg.Set("Rules", "Default.Attack.LifeToPowerMul = 1.5")
        .Set("Rules", "Default.GetHit.LifeToPowerMul = 0.5")
        .Set("Rules", "Super.TargetDefenceMul = 4");
    ASSERT_EQ(Read(cfg), 1) << shelltest::ErrorText();
    // The first path: the loader gets its settings as a struct filled from GameVars, so it is
    // built after the read.
    const CharLoadSettings load = Config_CharLoadSettings(GameVars, 0);
    EXPECT_FLOAT_EQ(load.attackLifeToPowerMul, 1.5f);
    EXPECT_FLOAT_EQ(load.getHitLifeToPowerMul, 0.5f);
    EXPECT_DOUBLE_EQ(load.gameWidth, GameVars->gameWidthF);
    MatchState *ms = &tkt::Match();
    // The second path: the match is configured from the running game before the fight is
    // installed, and the fight's rules are then checked through the match itself rather than
    // through GameVars.
    MatchRun_Configure(&shelltest::Running(), nullptr);
    Match_InstallFight(ms);
    EXPECT_FLOAT_EQ(ms->fight.rules->superTargetDefenceMul, 4.0f);
    Match_UninstallFight(ms);
}

TEST_F(ConfigTest, EachRequiredGroupHasItsMessage) {
    // Dropping from a new Cfg each time leaves exactly one group missing, so the message can be
    // compared whole.
    for (const char *group : {"Rules", "Config", "Video", "Sound", "Misc", "Arcade", "Input"}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(Read(Cfg().Drop(group)), 0);
        EXPECT_EQ(shelltest::ErrorText(), std::string("Can't access [") + group + "]\n");
    }
    // These three may be missing altogether, and the read still succeeds.
    for (const char *group : {"Debug", "Music", "Options"}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(Read(Cfg().Drop(group)), 1) << shelltest::ErrorText();
    }
    // ReadConfig is called directly here, because Read would write the file again. The errors
    // therefore have to be cleared by hand.
    shelltest::ClearErrors();
    std::remove(CONFIG_FILE);
    EXPECT_EQ(ReadConfig(), 0);
    EXPECT_EQ(shelltest::ErrorText(), "Can't open config file data/tarko.cfg: No such file or directory\n");
}

TEST_F(ConfigTest, GameTypeMustBeKnown) {
    Cfg noType;
    // The group header stays in the file, so the read gets past the check for [Rules] and fails on
    // the key itself.
    noType.Group("Rules")->clear();
    EXPECT_EQ(Read(noType), 0);
    EXPECT_EQ(shelltest::ErrorText(), "Can't get gametype.\n");

    // The message repeats the value as it is written in the file, capital letter included.
    Cfg bad;
    (*bad.Group("Rules"))[0] = "GameType = Quest";
    EXPECT_EQ(Read(bad), 0);
    EXPECT_EQ(shelltest::ErrorText(), "Invalid gametype: Quest\n");

    // Both key and value are in lower case here while other tests write "GameType = VS", so case
    // counts in neither. VS gives 0 and match gives 1.
    Cfg match;
    (*match.Group("Rules"))[0] = "gametype = match";
    ASSERT_EQ(Read(match), 1);
    EXPECT_EQ(GameVars->rules->gameType, 1);
}

TEST_F(ConfigTest, RenderModeNames) {
    const struct {
        const char *value;
        // The last number is the masked result of videoFlags & 4, so it is 4 or 0 and not 1 or 0.
        int mode, depth, flag4;
    } cases[] = {
        {"system", 0, 16, 0}, {"SYSTEM", 0, 16, 0},  {"openglscreen", 1, 16, 0},
        {"OpenGL", 2, 32, 4}, {"directx", 0, 16, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Cleared for each case, so that a bit set by the case before cannot pass for this one's.
        GameVars->videoFlags = 0;
        ASSERT_EQ(Read(Cfg()
                           .Set("Video", std::string("RenderMode = ") + c.value)
                           .Set("Video", "Depth = 24")
                           .Set("Misc", "Precache = 1")),
                  1)
            << shelltest::ErrorText();
        EXPECT_EQ(GameVars->renderMode, c.mode);
        // Every case asks for a depth of 24 and none gets it: modes 0 and 1 end at 16, mode 2 at
        // 32.
        EXPECT_EQ(GameVars->depth, c.depth);
        EXPECT_EQ(GameVars->videoFlags & 4, c.flag4);
        EXPECT_EQ(GameVars->videoFlags & 1, 0); // no video-driver switch for "directx"
        // The file asks for precaching each time, and mode 2 turns it off all the same.
        EXPECT_EQ(GameVars->precacheEnabled, c.mode == 2 ? 0 : 1);
    }
    // The whole name has to match: "opengl" at the start is not enough. An unknown render or blit
    // mode refuses the file, unlike an unknown resample method, which is replaced.
    EXPECT_EQ(Read(Cfg().Set("Video", "RenderMode = opengl2")), 0);
    EXPECT_EQ(shelltest::ErrorText(), "Invalid RenderMode: opengl2\n");
    EXPECT_EQ(Read(Cfg().Set("Video", "BlitMode = xor")), 0);
    EXPECT_EQ(shelltest::ErrorText(), "Invalid BlitMode: xor\n");
    ASSERT_EQ(Read(Cfg().Set("Video", "BlitMode = PageFlip").Set("Video", "FullScreen = 1")), 1);
    // The whole word is compared here, not a single bit, so a flag left over from the reads above
    // would fail the test.
    EXPECT_EQ(GameVars->videoFlags, 4 | 2);
}

TEST_F(ConfigTest, SafeModeInOpenGLClearsTheExtras) {
    Cfg cfg;
    // The extras are switched on in the same file, so the zeros below show that safe mode
    // overrules them and not merely that they were absent.
    cfg.Set("Video", "RenderMode = opengl").Set("Video", "SafeMode = 1").Set("Video", "Resizable = 1");
    cfg.Set("Video", "StageFit = 1").Set("Video", "SystemFit = 1");
    ASSERT_EQ(Read(cfg), 1);
    // Bit 16 belongs to Resizable, as the second half shows, where the same line without OpenGL
    // sets it.
    EXPECT_EQ(GameVars->videoFlags & 16, 0);
    EXPECT_EQ(GameVars->stageFit, 0);
    EXPECT_EQ(GameVars->systemFit, 0);
    EXPECT_EQ(GameVars->noScreenBuffer, 1);
    // Safe mode is read in render mode 2 only.
    GameVars->noScreenBuffer = 0;
    Cfg soft;
    soft.Set("Video", "SafeMode = 1").Set("Video", "Resizable = 1");
    ASSERT_EQ(Read(soft), 1);
    EXPECT_EQ(GameVars->safeMode, 0);
    EXPECT_EQ(GameVars->videoFlags & 16, 16);
}

TEST_F(ConfigTest, SoundAndMiscTexts) {
    Cfg cfg;
    // A quality is given for both methods, to show that whether it is read depends on the method
    // chosen beside it.
    cfg.Set("Sound", "SFXResampleMethod = sdl").Set("Sound", "SFXResampleQuality = 3");
    cfg.Set("Sound", "BGMResampleMethod = whatever").Set("Sound", "BGMResampleQuality = 2");
    cfg.Set("Sound", "MasterVolume = 37.25").Set("Sound", "SampleRate = fast");
    cfg.Set("Misc", "SFXBackgroundMode = MUTE").Set("Misc", "BGMBackgroundMode = pause");
    ASSERT_EQ(Read(cfg), 1);
    EXPECT_EQ(GameVars->sfxResampleMethod, 0);
    EXPECT_EQ(GameVars->sfxResampleQuality, 0); // read only for libresample
    // An unknown name is not an error. It gives method 1, and the quality that goes with that
    // method is then read as well.
    EXPECT_EQ(GameVars->bgmResampleMethod, 1);
    EXPECT_EQ(GameVars->bgmResampleQuality, 2);
    EXPECT_DOUBLE_EQ(GameVars->rules->masterVolume, 37.25);
    EXPECT_EQ(GameVars->sampleRate, 44100); // "%d" must match
    // Both keys move away from their defaults, 1 for effects and 2 for music, and "MUTE" shows
    // that case does not matter.
    EXPECT_EQ(GameVars->sfxBackgroundMode, 0);
    EXPECT_EQ(GameVars->bgmBackgroundMode, 0);
}

// A sound effect placed on the left of the screen is heard on the left, one on the right on the
// right, one in the middle on both alike; [Sound] reversestereo = 1 swaps the sides, and
// stereoeffects = 0 plays every sound in the middle. The configuration is read as the engine
// reads it, a match takes its sound settings, and a sound is played at a screen x (as hit
// sounds are, at the defender's screen x); what the disk audio device wrote is measured.
TEST_F(ConfigTest, SoundsAreHeardOnTheSideOfTheScreenTheyArePlayedOn) {
    // The expected side is the one that is heard, after any swap, so with reversestereo = 1 the
    // sound at x = 40 is expected on the right.
    enum Side { Left, Right, Both };
    struct Case {
        const char *what;
        const char *setting; // a [Sound] line, or null
        double x;            // screen x in pixels, of 640
        Side heard;
    };
    const Case cases[] = {
        {"left", nullptr, 40, Left},
        {"right", nullptr, 600, Right},
        {"middle", nullptr, 320, Both},
        {"left, reversestereo = 0", "reversestereo = 0", 40, Left},
        {"left, reversestereo = 1", "reversestereo = 1", 40, Right},
        {"right, reversestereo = 1", "reversestereo = 1", 600, Left},
        {"middle, reversestereo = 1", "reversestereo = 1", 320, Both},
        {"left, stereoeffects = 0", "stereoeffects = 0", 40, Both},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The sign is set through a call of its own and not by making new game variables, so it is
        // put back for each case: a swap from the case before must not reach this one.
        Sound_SetStereoSign(1); // as at the engine's start
        Cfg cfg;
        // Fixes the screen at the 640 pixels the x values in the table are meant for.
        cfg.Set("Config", "GameWidth = 640").Set("Config", "GameHeight = 480");
        if (c.setting) cfg.Set("Sound", c.setting);
        ASSERT_EQ(Read(cfg), 1) << shelltest::ErrorText();
        const sfxtest::Capture cap = sfxtest::RunCapture(
            "stereo", sfxtest::MakeWav(22050, 8, 1, sfxtest::SineU8(2205, 22050, 441, 100)),
            [&](SoundSet *set) {
                // Configuring comes after the read, so that the match takes the settings of this
                // case, and the fight has to be installed before the sound is played because the
                // call goes through it. The whole sequence runs inside the capture.
                MatchState *ms = &tkt::Match();
                MatchRun_Configure(&shelltest::Running(), nullptr);
                Match_InstallFight(ms);
                GameSnd_PlayPanned(&ms->fight, 1, set, c.x, 2, 100);
                Match_UninstallFight(ms);
            });
        double left = 0, right = 0;
        // The samples lie in pairs, left then right. Testing i + 1 also covers an empty capture
        // and a single sample left at the end. Absolute values are added because the positive and
        // negative halves of a wave would cancel each other out.
        for (size_t i = 0; i + 1 < cap.out.size(); i += 2) {
            left += std::abs((double)cap.out[i]);
            right += std::abs((double)cap.out[i + 1]);
        }
        // Without this, silence would reach the comparisons below, and the middle case would
        // divide zero by zero.
        ASSERT_GT(left + right, 0) << "nothing was heard";
        switch (c.heard) {
        case Left:
            // More than three times the other side means that over three quarters of the total is
            // heard on the left, well beyond a small imbalance.
            EXPECT_GT(left, 3 * right);
            break;
        case Right:
            EXPECT_GT(right, 3 * left);
            break;
        case Both:
            // The middle allows a difference of two percent between the sides.
            EXPECT_NEAR(left / right, 1.0, 0.02);
            break;
        }
    }
}

TEST_F(ConfigTest, ArcadeRampsNeedBothNumbers) {
    Cfg cfg;
    // A lone number sets nothing: "7" leaves the end at 0 together with its offset, instead of
    // taking half of the pair.
    cfg.Set("Arcade", "arcade.AIramp.start = 2,3").Set("Arcade", "arcade.AIramp.end = 7");
    // A blank before the comma makes the pair unreadable too, so the team start stays 0, while
    // "-1,4" is taken with its sign.
    cfg.Set("Arcade", "team.AIramp.start = 1 , 2").Set("Arcade", "survival.AIramp.end = -1,4");
    ASSERT_EQ(Read(cfg), 1);
    // The ramps are indexed in the order arcade, team, survival.
    EXPECT_EQ(GameVars->rules->aiRamps[0].start, 2);
    EXPECT_EQ(GameVars->rules->aiRamps[0].startOffset, 3);
    EXPECT_EQ(GameVars->rules->aiRamps[0].end, 0);
    EXPECT_EQ(GameVars->rules->aiRamps[0].endOffset, 0);
    EXPECT_EQ(GameVars->rules->aiRamps[1].start, 0);
    EXPECT_EQ(GameVars->rules->aiRamps[2].end, -1);
    EXPECT_EQ(GameVars->rules->aiRamps[2].endOffset, 4);
}

TEST_F(ConfigTest, KeySets) {
    Cfg missing;
    // Turning a keyboard set on makes its key group required: there is no [P2 Keys] here, so the
    // read is refused.
    missing.Set("Input", "P2.UseKeyboard = 1");
    EXPECT_EQ(Read(missing), 0);
    EXPECT_EQ(shelltest::ErrorText(), "Can't read p2 key config.\n");

    Cfg cfg;
    cfg.Set("Input", "P1.UseKeyboard = 1").Set("Input", "P1.Joystick.type = 1");
    // A key of 0 stands for no key and is stored as the "none" value, the same as a key the group
    // does not mention, such as entry 12 below.
    cfg.Set("P1 Keys", "Jump = 0").Set("P1 Keys", "A = 122").Set("P1 Keys", "Start = 13");
    cfg.Set("P1 Joystick", "A = 9");
    ASSERT_EQ(Read(cfg), 1) << shelltest::ErrorText();
    EXPECT_EQ(GameVars->input->keysConfigured[0][1], KEY_NONE_KEYBOARD);
    EXPECT_EQ(GameVars->input->keysConfigured[0][5], 122);
    EXPECT_EQ(GameVars->input->keysConfigured[0][11], 13);
    EXPECT_EQ(GameVars->input->keysConfigured[0][12], KEY_NONE_KEYBOARD);
    // The group names one button and leaves the rest to the defaults, so A becomes 9 while entry 1
    // keeps its 1. Player 2 has no joystick turned on and stays at "none".
    EXPECT_EQ(GameVars->input->joyActive[0][5], 9);
    EXPECT_EQ(GameVars->input->joyActive[0][1], 1);
    EXPECT_EQ(GameVars->input->joyActive[1][1], KEY_NONE_JOYSTICK);
    // No line in the file names force feedback. It is 0 with the minimal file and becomes 1
    // through the input settings given here.
    EXPECT_EQ(GameVars->input->forceFeedback, 1);
}

TEST_F(ConfigTest, LanguageFromFileOrLocale) {
    Cfg empty;
    (*empty.Group("Config"))[0] = "Language =";
    // LC_ALL takes precedence over the other locale variables, so the result does not depend on
    // the machine the test runs on. From "de_DE.UTF-8" the two letters "de" are taken.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    shelltest::TakeLog();
    ASSERT_EQ(Read(empty), 1);
    EXPECT_STREQ(GameVars->language, "de");
    EXPECT_NE(shelltest::TakeLog().find("Autodetected system language. Setting language \"de\".\n"),
              std::string::npos);
    // Two letters and the terminating null.
    char lang[3];
    GetEngineLanguage(lang);
    EXPECT_STREQ(lang, "de");

    // "C" names no language, so detection fails and English is used.
    setenv("LC_ALL", "C", 1);
    Cfg absent;
    absent.Group("Config")->clear();
    ASSERT_EQ(Read(absent), 1);
    EXPECT_STREQ(GameVars->language, "en");
    // A missing key leaves an error text although the read succeeds, so here a message does not
    // mean refusal.
    EXPECT_EQ(shelltest::ErrorText(), "Cannot find parameter: language");
    EXPECT_NE(shelltest::TakeLog().find("Unable to detect system language. Setting language \"en\".\n"),
              std::string::npos);
    // The environment belongs to the whole process, and tests that run later in it would otherwise
    // see this locale.
    unsetenv("LC_ALL");
}

TEST_F(ConfigTest, FirstRunIsClearedInTheFile) {
    Cfg cfg;
    // The odd spacing and the trailing comment are there to show that the rewrite leaves both
    // alone.
    cfg.Set("Config", "FirstRun = 1   ; set by the installer");
    ASSERT_EQ(Read(cfg), 1);
    std::string text = shelltest::ReadFile(CONFIG_FILE);
    EXPECT_NE(text.find("FirstRun = 0   ; set by the installer\n"), std::string::npos) << text;
    std::string expected = cfg.Text();
    // 13 is the length of "FirstRun = 1 " with its closing blank. The replacement is just as long,
    // so the comparison shows that a single character of the file has changed.
    expected.replace(expected.find("FirstRun = 1 "), 13, "FirstRun = 0 ");
    EXPECT_EQ(text, expected);
}

TEST_F(ConfigTest, OptionsLoadReadsVolumesAndMotif) {
    const struct {
        double volume;
        int option;
    } volumes[] = {{0.0, -1}, {100.0, 101}, {37.25, 37}, {37.75, 38}, {99.5, 100}, {0.4, 0}};
    // Both ends have option values of their own: 0 gives -1 for silence and 100 gives 101. Between
    // them the volume is rounded to the nearest whole number, so 0.4 gives 0, which is not
    // silence, and 99.5 gives 100, which is not the top.
    for (auto &v : volumes) {
        SCOPED_TRACE(v.volume);
        EXPECT_EQ(Options_VolumeFromConfig(v.volume), v.option);
    }
    Cfg cfg;
    cfg.Set("Sound", "MasterVolume = 100").Set("Sound", "WavVolume = 37.25").Set("Sound", "BGMVolume = 0");
    (*cfg.Group("Options"))[0] = "motif = data/neon/neon.def";
    cfg.Set("Options", "Difficulty = 6").Set("Options", "Team.1VS2Life = 150");
    ASSERT_EQ(Read(cfg), 1);
    Options_SetDefaults();
    // Checked before Options_Load on purpose: the defaults already take the volumes from the
    // configuration that was read.
    EXPECT_EQ(GameVars->optWavVolume, 37);
    Options_Load();
    EXPECT_EQ(GameVars->optMasterVolume, 101);
    EXPECT_EQ(GameVars->optWavVolume, 37);
    EXPECT_EQ(GameVars->optBgmVolume, -1);
    EXPECT_EQ(GameVars->rules->difficulty, 6);
    // Life and Time are not in the file, so Options_Load leaves what Options_SetDefaults put
    // there.
    EXPECT_EQ(GameVars->rules->lifeOption, 100);
    EXPECT_EQ(GameVars->rules->timeOption, 99);
    EXPECT_EQ(GameVars->rules->team1VS2Life, 150);
    // The motif path is split after its last slash. The folder keeps the slash, so joining the two
    // parts gives the path again.
    EXPECT_STREQ(GameVars->motif->motifDir, "data/neon/");
    EXPECT_STREQ(GameVars->motif->motifFile, "neon.def");
    EXPECT_EQ(GameVars->optionsLoaded, 1);
    EXPECT_NE(Input_RemapTable(), nullptr);
}

TEST_F(ConfigTest, OptionsSaveRewritesValuesInPlace) {
    // Written out as text instead of built with Cfg, because the test is about exact bytes: values
    // with and without blanks around the sign, with and without a comment behind them.
    const std::string original =
        "[Rules]\nGameType = VS\n[Config]\nLanguage = en\n[Video]\n[Misc]\n[Arcade]\n"
        "[Sound]\n"
        "MasterVolume = 37.25      ; master\n"
        "WavVolume = 100 ; effects\n"
        "BGMVolume=80\n"
        "[Input]\n"
        "P1.UseKeyboard = 1\n"
        "P1.Joystick.type = 0\n"
        "[Options]\n"
        "; user options\n"
        "Difficulty = 4             ; 1 to 8\n"
        "Life = 100\n"
        "motif = data/system.def\n"
        "[P1 Keys]\n"
        "Jump = 0\n"
        "A = 122\n";
    shelltest::WriteFile(CONFIG_FILE, original);
    ASSERT_EQ(ReadConfig(), 1) << shelltest::ErrorText();
    Options_SetDefaults();
    Options_Load();
    // The option shows 37 for a stored 37.25. It is not touched below, and the save must then
    // leave 37.25 in the file instead of writing the rounded number.
    EXPECT_EQ(GameVars->optMasterVolume, 37);
    GameVars->rules->difficulty = 7;
    GameVars->gameSpeedOption = 3; // not in the file: not added
    GameVars->optWavVolume = 40;   // 100 moved to 40
    GameVars->optBgmVolume = -1;   // to silence
    // Entry 5 is the A key of player 1, which goes from 122 to 97.
    GameVars->input->keysConfigured[0][5] = 97;
    ASSERT_EQ(Options_Save(nullptr, 0), 1);
    // Only the values differ. Where a comment follows, a shorter value is filled up with blanks so
    // that the comment keeps its column: "100 ;" becomes "40  ;". Without a comment the line
    // simply gets shorter, as with "A = 97". Jump is held in memory as "none" and goes back as 0.
    const std::string expected =
        "[Rules]\nGameType = VS\n[Config]\nLanguage = en\n[Video]\n[Misc]\n[Arcade]\n"
        "[Sound]\n"
        "MasterVolume = 37.25      ; master\n"
        "WavVolume = 40  ; effects\n"
        "BGMVolume=0\n"
        "[Input]\n"
        "P1.UseKeyboard = 1\n"
        "P1.Joystick.type = 0\n"
        "[Options]\n"
        "; user options\n"
        "Difficulty = 7             ; 1 to 8\n"
        "Life = 100\n"
        "motif = data/system.def\n"
        "[P1 Keys]\n"
        "Jump = 0\n"
        "A = 97\n";
    EXPECT_EQ(shelltest::ReadFile(CONFIG_FILE), expected);
    // The save also brings the volumes in memory into line with the file, so no new read is
    // needed.
    EXPECT_DOUBLE_EQ(GameVars->rules->masterVolume, 37.25);
    EXPECT_DOUBLE_EQ(GameVars->rules->sfxVolume, 40.0);
    EXPECT_DOUBLE_EQ(GameVars->bgmVolume, 0.0);
}

TEST_F(ConfigTest, SavedVolumeKeepsItsFraction) {
    const struct {
        int option;
        // An option that still matches the rounded old volume returns the old one untouched: 38
        // from 37.75 gives 37.75. A moved option keeps the fraction, so 40 from 37.25 gives 40.25.
        // The end values drop it: 101 from 12.5 gives exactly 100.
        double old, saved;
    } cases[] = {
        {37, 37.25, 37.25}, {40, 37.25, 40.25}, {38, 37.75, 37.75}, {101, 100.0, 100.0},
        {-1, 0.0, 0.0},     {50, 50.0, 50.0},   {101, 12.5, 100.0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " from " << c.old);
        EXPECT_DOUBLE_EQ(Options_VolumeToConfig(c.option, c.old), c.saved);
    }
}

// Random values of every kind in every key: reading never crashes, and a
// successful read leaves the clamped values in their ranges.
TEST_F(ConfigTest, HostileValuesAreReadSafely) {
    // Some of these keys decide whether the file is accepted at all, such as GameType and
    // RenderMode, and others are merely clamped, so both outcomes turn up. The two P1 groups are
    // not in a plain Cfg and are added when picked.
    const char *keys[][2] = {
        {"Config", "HelperMax"},
        {"Config", "GameWidth"},
        {"Config", "GameHeight"},
        {"Config", "Language"},
        {"Config", "AfterImageMax"},
        {"Config", "LayeredSpriteMax"},
        {"Video", "RenderMode"},
        {"Video", "BlitMode"},
        {"Video", "Width"},
        {"Sound", "MasterVolume"},
        {"Sound", "SampleRate"},
        {"Sound", "SFXResampleMethod"},
        {"Misc", "BGMBackgroundMode"},
        {"Arcade", "arcade.AIramp.start"},
        {"Input", "P1.UseKeyboard"},
        {"P1 Keys", "Jump"},
        {"P1 Joystick", "A"},
        {"Rules", "GameType"},
    };
    const char *values[] = {
        "",      "0",   "-1",       "2147483647", "-2147483648", "99999999999999999999",
        "1e308", "nan", "opengl",   "\"quoted\"", "\"",          "x,y",
        "1,2,3", ",",   "\xff\xfe", "system",     "p",           "m",
        "  7  ",
    };
    // The fixed seed gives the same 200 files in each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    std::string longValue(5000, 'z');
    int accepted = 0;
    for (int round = 0; round < 200; ++round) {
        Cfg cfg;
        for (int n = 0; n < 6; ++n) {
            auto &k = keys[rng() % (sizeof keys / sizeof keys[0])];
            // The index may be one past the end of the table, and that extra pick stands for the
            // long value: with 19 entries, 0 to 18 choose from the table and 19 chooses the 5000
            // letters.
            size_t vi = rng() % (sizeof values / sizeof values[0] + 1);
            std::string v = vi < sizeof values / sizeof values[0] ? values[vi] : longValue;
            // Put at the front, ahead of the group's ordinary lines such as "GameType = VS", where
            // Set would add it behind them. Calling Group twice is fine: whichever call comes
            // first adds a missing group, and the other finds it.
            cfg.Group(k[0])->insert(cfg.Group(k[0])->begin(), std::string(k[1]) + " = " + v);
        }
        // A failure prints the complete file that caused it.
        SCOPED_TRACE(cfg.Text());
        if (Read(cfg)) {
            ++accepted;
            EXPECT_GE(GameVars->rules->helperMax, 4);
            EXPECT_LE(GameVars->rules->helperMax, 56);
            EXPECT_GE(GameVars->gameWidth, 1);
            EXPECT_GE(GameVars->gameHeight, 1);
            EXPECT_GE(GameVars->layeredSpriteMax, 32);
            // The language is copied from the file into a fixed array, so its length has to leave
            // room for the terminating null even after the long value.
            EXPECT_LT(std::strlen(GameVars->language), sizeof GameVars->language);
        } else {
            EXPECT_FALSE(shelltest::ErrorText().empty()); // a refusal always says why
        }
    }
    // Guards the test itself: if nearly all files were refused, or none, one of the two branches
    // above would hardly be tried.
    EXPECT_GT(accepted, 20);
    EXPECT_LT(accepted, 200);
}

} // namespace
