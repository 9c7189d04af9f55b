// Command line: the options table, its clamps and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/config/cmdline.h"

namespace {

struct Parsed {
    LaunchOptions o;
    int ok;
    std::string error;
};

Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tarko");
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(&a[0]);
    Parsed p;
    char error[600];
    std::memset(&p.o, 0x5A, sizeof p.o); // the parser clears the record itself
    p.ok = LaunchOptions_Parse(&p.o, (int)argv.size(), argv.data(), error);
    p.error = error;
    return p;
}

TEST(CommandLine, DefaultsWithoutArguments) {
    Parsed p = Parse({});
    ASSERT_EQ(p.ok, LAUNCH_RUN);
    EXPECT_EQ(p.o.rounds, 1000000);
    EXPECT_EQ(p.o.speed, 999);
    EXPECT_EQ(p.o.aiLevel, 0);
    EXPECT_EQ(p.o.sessionSeed, 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.o.overrides.ai[i], -1);
        EXPECT_EQ(p.o.color[i], -1);
        EXPECT_EQ(p.o.overrides.life[i], -1);
        EXPECT_EQ(p.o.overrides.power[i], -1);
        EXPECT_STREQ(p.o.playerName[i], "");
    }
    EXPECT_STREQ(p.o.motifPath, "");
    EXPECT_STREQ(p.o.storyboard, "");
}

// One option line and the field it must set.
struct ValueCase {
    std::vector<std::string> args;
    const char *field;
    int expected;
};

int Field(const LaunchOptions &o, const std::string &f) {
    if (f == "rounds") return o.rounds;
    if (f == "speed") return o.speed;
    if (f == "aiLevel") return o.aiLevel;
    if (f == "sessionSeed") return o.sessionSeed;
    if (f == "speedTest") return o.speedTest;
    if (f == "stressTest") return o.stressTest;
    if (f == "soundOff") return o.soundOff;
    if (f == "musicOff") return o.musicOff;
    if (f == "joyOff") return o.joyOff;
    if (f == "ai3") return o.overrides.ai[2];
    if (f == "color1") return o.color[0];
    if (f == "life4") return o.overrides.life[3];
    if (f == "power2") return o.overrides.power[1];
    if (f == "matchLog") return o.matchLog;
    ADD_FAILURE() << "unknown field " << f;
    return 0;
}

TEST(CommandLine, NumericOptionsAndClamps) {
    const ValueCase cases[] = {
        {{"-rounds", "0"}, "rounds", 1},
        {{"-rounds", "1"}, "rounds", 1},
        {{"-rounds", "-7"}, "rounds", 1},
        {{"-rounds", "3"}, "rounds", 3},
        {{"-rounds", "abc"}, "rounds", 1},
        {{"-speed", "12"}, "speed", 999},
        {{"-speed", "-10"}, "speed", 999},
        {{"-speed", "-9"}, "speed", -9},
        {{"-speed", "9"}, "speed", 9},
        {{"-speed", "0"}, "speed", 0},
        {{"-ailevel", "0"}, "aiLevel", 4},
        {{"-ailevel", "10"}, "aiLevel", 4},
        {{"-ailevel", "7"}, "aiLevel", 7},
        {{"-ailevel", "1x"}, "aiLevel", 1},
        {{"-sessionseed", "12345"}, "sessionSeed", 12345},
        {{"-sessionseed", "99999999999"}, "sessionSeed", 2147483647},
        {{"-speedtest"}, "speedTest", 1},
        {{"-stresstest", "5"}, "stressTest", 5},
        {{"-nosound"}, "soundOff", 1},
        {{"-nomusic"}, "musicOff", 1},
        {{"-nojoy"}, "joyOff", 1},
        {{"-p3.ai", "1"}, "ai3", 1},
        {{"-p1.color", "3"}, "color1", 2},
        {{"-p4.life", "500"}, "life4", 500},
        {{"-p2.power", "3000"}, "power2", 3000},
        {{"-log", "match.txt"}, "matchLog", 1},
    };
    for (const ValueCase &c : cases) {
        std::string line;
        for (auto &a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        Parsed p = Parse(c.args);
        ASSERT_EQ(p.ok, LAUNCH_RUN);
        EXPECT_EQ(Field(p.o, c.field), c.expected);
    }
}

TEST(CommandLine, MotifPathGetsSystemDef) {
    const struct {
        const char *given;
        const char *expected;
    } cases[] = {
        {"mymotif", "mymotif/system.def"},
        {"mymotif/other.DEF", "mymotif/other.DEF"},
        {".def", ".def"},
        {"def", "def/system.def"},
        {"a/b.txt", "a/b.txt/system.def"},
        // 63 characters at most: the suffix is cut rather than overflowing.
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123",
         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123/system"},
    };
    for (auto &c : cases) {
        for (const char *opt : {"-r", "-rubric"}) {
            SCOPED_TRACE(std::string(opt) + " " + c.given);
            Parsed p = Parse({opt, c.given});
            ASSERT_EQ(p.ok, LAUNCH_RUN);
            EXPECT_STREQ(p.o.motifPath, c.expected);
        }
    }
}

TEST(CommandLine, NamesStageStoryboardAndPositionals) {
    Parsed p = Parse({"-log", "m.log", "hero", "villain", "third", "-p3", "guest", "-s", "dojo",
                      "-storyboard", "intro.def", "-gamedir", "/tmp/game"});
    ASSERT_EQ(p.ok, LAUNCH_RUN);
    EXPECT_STREQ(p.o.matchLogPath, "m.log");
    EXPECT_STREQ(p.o.playerName[0], "hero");
    EXPECT_STREQ(p.o.playerName[1], "villain");
    EXPECT_STREQ(p.o.playerName[2], "guest"); // the third positional is ignored
    EXPECT_STREQ(p.o.stageName, "dojo");
    EXPECT_STREQ(p.o.storyboard, "intro.def");
    EXPECT_STREQ(p.o.gameDir, "/tmp/game");

    Parsed stage = Parse({"-stage", "arena"});
    EXPECT_STREQ(stage.o.stageName, "arena");

    std::string longName(100, 'n');
    Parsed cut = Parse({longName});
    EXPECT_EQ(std::strlen(cut.o.playerName[0]), 63u);
    EXPECT_EQ(p.o.matchLogCut, 0);

    // A cut keeps whole UTF-8 characters (2, 3 and 4 bytes): a name of "é" is cut to 31 of them
    // (62 bytes), one of "€" to 21 (63 bytes), one of a 4-byte character to 15 (60 bytes); a
    // match log's path longer than its field is known as cut (start-up refuses it).
    const struct {
        std::string character;
        size_t kept;
    } characters[] = {{"\xC3\xA9", 62}, {"\xE2\x82\xAC", 63}, {"\xF0\x9D\x84\x9E", 60}};
    for (const auto &c : characters) {
        std::string name, path;
        for (int i = 0; i < 40; ++i)
            name += c.character;
        for (int i = 0; i < 300; ++i)
            path += c.character;
        Parsed utf8 = Parse({"-log", path, name});
        ASSERT_EQ(utf8.ok, LAUNCH_RUN);
        EXPECT_EQ(std::string(utf8.o.playerName[0]), name.substr(0, c.kept));
        EXPECT_EQ(std::strlen(utf8.o.matchLogPath) % c.character.size(), 0u);
        EXPECT_GE(std::strlen(utf8.o.matchLogPath), 508u);
        EXPECT_EQ(utf8.o.matchLogCut, 1);
    }
}

TEST(CommandLine, IgnoredOptions) {
    // -g with another word takes no value; -m, -q, -t are ignored in any form.
    Parsed p = Parse({"-gx", "hero", "-m", "-quiet", "-twhatever", "villain"});
    ASSERT_EQ(p.ok, LAUNCH_RUN);
    EXPECT_STREQ(p.o.playerName[0], "hero");
    EXPECT_STREQ(p.o.playerName[1], "villain");
    EXPECT_STREQ(p.o.gameDir, "");
}

TEST(CommandLine, HelpAskedAndMalformedOptions) {
    // The help asked for.
    for (const char *arg : {"-h", "-help", "-?", "-?x"}) {
        SCOPED_TRACE(arg);
        Parsed p = Parse({arg});
        EXPECT_EQ(p.ok, LAUNCH_HELP);
        EXPECT_EQ(p.error, "");
    }
    // A known letter with a wrong word, a missing value or a bad player digit: malformed,
    // without a message of its own.
    const std::vector<std::vector<std::string>> malformed = {
        {"-p5", "x"}, {"-p0", "x"},    {"-p1x", "x"},     {"-p1.aix", "1"}, {"-p1.ai"},   {"-p1"},
        {"-rounds"},  {"-r"},          {"-speed"},        {"-ailevel"},     {"-log"},     {"-storyboard"},
        {"-s"},       {"-stresstest"}, {"-sessionseed"},  {"-gamedir"},     {"-nothing"}, {"-ai"},
        {"-rx", "1"}, {"-sx"},         {"-logfile", "x"},
    };
    for (auto &args : malformed) {
        SCOPED_TRACE(args[0]);
        Parsed p = Parse(args);
        EXPECT_EQ(p.ok, LAUNCH_MALFORMED);
        EXPECT_EQ(p.error, "");
    }
}

TEST(CommandLine, UnknownLetterNamesTheOption) {
    for (const char *arg : {"-x", "-", "-Z", "-1", "--help"}) {
        SCOPED_TRACE(arg);
        Parsed p = Parse({"hero", arg});
        EXPECT_EQ(p.ok, LAUNCH_MALFORMED);
        EXPECT_EQ(p.error, std::string("Error: Invalid option ") + arg + "\n\n");
    }
}

TEST(CommandLine, HelpTextStartsWithTheBanner) {
    std::string text = LaunchOptions_HelpText();
    EXPECT_EQ(text.rfind("T.A.R.K.O ver 1.10 (2026.12.01)\n\nOptions (case sensitive):\n", 0), 0u);
    EXPECT_NE(text.find(" -p<n>.power <power> Sets player n's power to <power>\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), "\n\n\n");
}

// The options a list names, each with whether the list writes a value after it: the words
// beginning with "-" in the option column of its lines (`column` characters wide).
std::map<std::string, bool> OptionsOf(const std::vector<std::string> &columns) {
    std::map<std::string, bool> options;
    for (const std::string &column : columns) {
        std::istringstream words(column);
        std::string word, option;
        while (words >> word) {
            if (word[0] == '-') {
                option = word;
                options[option] = false;
            } else if (!option.empty()) {
                options[option] = true;
            }
        }
    }
    return options;
}

// The help's option lines: those beginning " -", the options in their first 21 characters.
std::vector<std::string> HelpColumns() {
    std::vector<std::string> columns;
    std::istringstream text(LaunchOptions_HelpText());
    std::string line;
    while (std::getline(text, line))
        if (line.rfind(" -", 0) == 0) columns.push_back(line.substr(0, 21));
    return columns;
}

// The README's table of the engine's options: the first cell of each row under its heading
// (several options in a cell apart by commas).
std::vector<std::string> ReadmeColumns() {
    std::ifstream in(TK_SOURCE_DIR "/README.md");
    EXPECT_TRUE(in.good());
    std::vector<std::string> columns;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) inSection = line == "### Command-line options";
        if (!inSection || line.rfind("| `-", 0) != 0) continue;
        const size_t end = line.find('|', 1);
        std::string cell = line.substr(1, end - 1);
        cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
        std::replace(cell.begin(), cell.end(), ',', ' ');
        columns.push_back(cell);
    }
    return columns;
}

std::set<std::string> Names(const std::map<std::string, bool> &options) {
    std::set<std::string> names;
    for (const auto &o : options)
        names.insert(o.first);
    return names;
}

// The help and the README list every option the parser takes, and nothing else; each option
// as the help writes it (player 2 for <n>, 3 for a value) is one the parser follows.
TEST(CommandLine, TheHelpAndTheReadmeListEveryOptionTheParserTakes) {
    std::set<std::string> taken = {"-h", "-?"};
    for (int i = 0; i < LaunchOptions_WordCount(); ++i)
        taken.insert(std::string("-") + LaunchOptions_Word(i));
    EXPECT_EQ(LaunchOptions_Word(LaunchOptions_WordCount()), nullptr);
    EXPECT_TRUE(taken.count("-sessionseed"));
    const std::map<std::string, bool> help = OptionsOf(HelpColumns());
    EXPECT_EQ(Names(help), taken) << "the options -h lists";
    EXPECT_EQ(Names(OptionsOf(ReadmeColumns())), taken) << "the options the README lists";

    const LaunchOptions defaults = Parse({}).o;
    for (const auto &[option, hasValue] : help) {
        SCOPED_TRACE(option);
        if (option == "-h" || option == "-?") {
            EXPECT_EQ(Parse({option}).ok, LAUNCH_HELP);
            continue;
        }
        std::string word = option;
        const size_t n = word.find("<n>");
        if (n != std::string::npos) word.replace(n, 3, "2");
        std::vector<std::string> args = {word};
        if (hasValue) args.push_back("3");
        const Parsed p = Parse(args);
        ASSERT_EQ(p.ok, LAUNCH_RUN);
        EXPECT_NE(std::memcmp(&p.o, &defaults, sizeof defaults), 0) << "the option changed nothing";
        EXPECT_STREQ(p.o.playerName[0], "") << "a value the option does not take was left over";
    }
}

} // namespace
