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

// Each number at the ends of its range is taken as given (with players 1 and 2 named, which the
// options of the quick match need).
TEST(CommandLine, NumericOptionsWithinTheirRanges) {
    const ValueCase cases[] = {
        {{"-rounds", "1"}, "rounds", 1},
        {{"-rounds", "3"}, "rounds", 3},
        {{"-rounds", "2147483647"}, "rounds", 2147483647},
        {{"-speed", "-9"}, "speed", -9},
        {{"-speed", "9"}, "speed", 9},
        {{"-speed", "0"}, "speed", 0},
        {{"-speed", "+4"}, "speed", 4},
        {{"-ailevel", "1"}, "aiLevel", 1},
        {{"-ailevel", "9"}, "aiLevel", 9},
        {{"-sessionseed", "12345"}, "sessionSeed", 12345},
        {{"-sessionseed", "-2147483648"}, "sessionSeed", -2147483647 - 1},
        {{"-sessionseed", "2147483647"}, "sessionSeed", 2147483647},
        {{"-speedtest"}, "speedTest", 1},
        {{"-stresstest", "1"}, "stressTest", 1},
        {{"-stresstest", "5"}, "stressTest", 5},
        {{"-nosound"}, "soundOff", 1},
        {{"-nomusic"}, "musicOff", 1},
        {{"-nojoy"}, "joyOff", 1},
        {{"-p3.ai", "1"}, "ai3", 1},
        {{"-p3.ai", "0"}, "ai3", -1}, // player 3's keys play it, as without the option
        {{"-p1.color", "1"}, "color1", 0},
        {{"-p1.color", "12"}, "color1", 11},
        {{"-p4.life", "1"}, "life4", 1},
        {{"-p4.life", "500"}, "life4", 500},
        {{"-p2.power", "0"}, "power2", 0},
        {{"-p2.power", "3000"}, "power2", 3000},
        {{"-log", "match.txt"}, "matchLog", 1},
    };
    for (const ValueCase &c : cases) {
        std::string line;
        for (auto &a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        std::vector<std::string> args = {"hero", "villain"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Parsed p = Parse(args);
        ASSERT_EQ(p.ok, LAUNCH_RUN) << p.error;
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
    Parsed p = Parse({"-log", "m.log", "hero", "villain", "-p3", "guest", "-s", "dojo", "-storyboard",
                      "intro.def", "-gamedir", "/tmp/game"});
    ASSERT_EQ(p.ok, LAUNCH_RUN);
    EXPECT_STREQ(p.o.matchLogPath, "m.log");
    EXPECT_STREQ(p.o.playerName[0], "hero");
    EXPECT_STREQ(p.o.playerName[1], "villain");
    EXPECT_STREQ(p.o.playerName[2], "guest");
    EXPECT_STREQ(p.o.stageName, "dojo");
    EXPECT_STREQ(p.o.storyboard, "intro.def");
    EXPECT_STREQ(p.o.gameDir, "/tmp/game");

    Parsed stage = Parse({"-p1", "hero", "-stage", "arena", "-p2", "villain"});
    ASSERT_EQ(stage.ok, LAUNCH_RUN) << stage.error;
    EXPECT_STREQ(stage.o.stageName, "arena");

    std::string longName(100, 'n');
    Parsed cut = Parse({longName, "villain"});
    ASSERT_EQ(cut.ok, LAUNCH_RUN) << cut.error;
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
        Parsed utf8 = Parse({"-log", path, name, "villain"});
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

TEST(CommandLine, HelpAskedFor) {
    for (const char *arg : {"-h", "-help", "-?", "-?x"}) {
        SCOPED_TRACE(arg);
        Parsed p = Parse({"hero", arg, "-bogus"});
        EXPECT_EQ(p.ok, LAUNCH_HELP);
        EXPECT_EQ(p.error, "");
    }
}

// Every command line the engine cannot follow says what is wrong: an unknown option, a player
// number out of range, a missing value, a number that is none or out of its option's range.
TEST(CommandLine, EveryErrorSaysWhatIsWrong) {
    const struct {
        std::vector<std::string> args;
        const char *error;
    } cases[] = {
        // unknown options, of a letter the parser knows or not
        {{"-bogus"}, "Error: Invalid option -bogus"},
        {{"-x"}, "Error: Invalid option -x"},
        {{"-"}, "Error: Invalid option -"},
        {{"--help"}, "Error: Invalid option --help"},
        {{"-nothing"}, "Error: Invalid option -nothing"},
        {{"-ai"}, "Error: Invalid option -ai"},
        {{"-rx", "1"}, "Error: Invalid option -rx"},
        {{"-sx"}, "Error: Invalid option -sx"},
        {{"-logfile", "x"}, "Error: Invalid option -logfile"},
        {{"-p1x", "x"}, "Error: Invalid option -p1x"},
        {{"-p1.aix", "1"}, "Error: Invalid option -p1.aix"},
        // a player other than 1 to 4
        {{"-p5", "basic"}, "Error: -p5 names no player: the players are 1 to 4"},
        {{"-p0", "basic"}, "Error: -p0 names no player: the players are 1 to 4"},
        {{"-p9.ai", "1"}, "Error: -p9.ai names no player: the players are 1 to 4"},
        // a value missing at the end, or an option in its place
        {{"-p1"}, "Error: -p1 needs a value: -p1 <playername>"},
        {{"-p1", "-nosound"}, "Error: -p1 needs a value: -p1 <playername>"},
        {{"-p1.ai"}, "Error: -p1.ai needs a value: -p1.ai 1"},
        {{"-rounds"}, "Error: -rounds needs a value: -rounds <num>"},
        {{"-r"}, "Error: -r needs a value: -r <sysfile>"},
        {{"-speed"}, "Error: -speed needs a value: -speed <speed>"},
        {{"-ailevel"}, "Error: -ailevel needs a value: -ailevel <level>"},
        {{"-log"}, "Error: -log needs a value: -log <logfile>"},
        {{"-log", "-nosound"}, "Error: -log needs a value: -log <logfile>"},
        {{"-storyboard"}, "Error: -storyboard needs a value: -storyboard <file>"},
        {{"-s"}, "Error: -s needs a value: -s <stagename>"},
        {{"-stresstest"}, "Error: -stresstest needs a value: -stresstest <skip>"},
        {{"-sessionseed"}, "Error: -sessionseed needs a value: -sessionseed <seed>"},
        {{"-gamedir"}, "Error: -gamedir needs a value: -gamedir <folder>"},
        // numbers out of their ranges, one past each end
        {{"-speed", "99"}, "Error: -speed 99 is out of range: -9 to 9"},
        {{"-speed", "10"}, "Error: -speed 10 is out of range: -9 to 9"},
        {{"-speed", "-10"}, "Error: -speed -10 is out of range: -9 to 9"},
        {{"-ailevel", "0"}, "Error: -ailevel 0 is out of range: 1 to 9"},
        {{"-ailevel", "10"}, "Error: -ailevel 10 is out of range: 1 to 9"},
        {{"-p1.color", "99"}, "Error: -p1.color 99 is out of range: 1 to 12"},
        {{"-p1.color", "13"}, "Error: -p1.color 13 is out of range: 1 to 12"},
        {{"-p2.color", "0"}, "Error: -p2.color 0 is out of range: 1 to 12"},
        {{"-p3.ai", "2"}, "Error: -p3.ai 2 is out of range: 0 to 1"},
        {{"-rounds", "0"}, "Error: -rounds 0 is out of range: 1 or more"},
        {{"-rounds", "-7"}, "Error: -rounds -7 is out of range: 1 or more"},
        {{"-rounds", "2147483648"}, "Error: -rounds 2147483648 is out of range: 1 or more"},
        {{"-p4.life", "0"}, "Error: -p4.life 0 is out of range: 1 or more"},
        {{"-p2.power", "-1"}, "Error: -p2.power -1 is out of range: 0 or more"},
        {{"-stresstest", "0"}, "Error: -stresstest 0 is out of range: 1 or more"},
        {{"-sessionseed", "99999999999"},
         "Error: -sessionseed 99999999999 is out of range: -2147483648 to 2147483647"},
        // values that are no whole numbers
        {{"-speed", "fast"}, "Error: -speed takes a whole number, not \"fast\""},
        {{"-rounds", "abc"}, "Error: -rounds takes a whole number, not \"abc\""},
        {{"-ailevel", "1x"}, "Error: -ailevel takes a whole number, not \"1x\""},
        {{"-p1.life", "1.5"}, "Error: -p1.life takes a whole number, not \"1.5\""},
        {{"-p1.power", ""}, "Error: -p1.power takes a whole number, not \"\""},
        {{"-speed", "-"}, "Error: -speed takes a whole number, not \"-\""},
    };
    for (const auto &c : cases) {
        std::string line;
        for (auto &a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        // what comes before is taken; the first error ends the parse
        std::vector<std::string> args = {"hero", "-nosound"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Parsed p = Parse(args);
        EXPECT_EQ(p.ok, LAUNCH_MALFORMED);
        EXPECT_EQ(p.error, std::string(c.error) + "\n\n");
    }
}

// What would be taken and do nothing is refused with the reason: an empty argument or value, a
// third name without an option, a player's name or an option only the quick match reads (colour,
// stage, rounds) without the match's players 1 and 2 (the game flow would start as without
// them). A player's AI, life and power hold for the menus' matches too. The same options with
// players 1 and 2 named, in any order, make the match.
TEST(CommandLine, NothingIsTakenThatWouldDoNothing) {
    const std::string needsPlayers =
        " asks for a match from the command line, which needs players 1 and 2: eg. -p1 basic -p2 second (or "
        "basic second)";
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{""}, "Error: argument 1 is empty: it names no player and no option"},
        {{"hero", "", "villain"}, "Error: argument 2 is empty: it names no player and no option"},
        {{"-nosound", ""}, "Error: argument 2 is empty: it names no player and no option"},
        {{"-p1", ""}, "Error: -p1 needs a value: -p1 <playername>"},
        {{"hero", "villain", "-s", ""}, "Error: -s needs a value: -s <stagename>"},
        {{"-log", ""}, "Error: -log needs a value: -log <logfile>"},
        {{"-gamedir", ""}, "Error: -gamedir needs a value: -gamedir <folder>"},
        {{"-r", ""}, "Error: -r needs a value: -r <sysfile>"},
        {{"-storyboard", ""}, "Error: -storyboard needs a value: -storyboard <file>"},
        {{"hero", "villain", "third"},
         "Error: third is a third name: the names without an option are players 1 and 2 (-p3 <playername> "
         "and "
         "-p4 <playername> name players 3 and 4)"},
        {{"-p3", "guest", "hero", "villain", "fourth"},
         "Error: fourth is a third name: the names without an option are players 1 and 2 (-p3 <playername> "
         "and "
         "-p4 <playername> name players 3 and 4)"},
        {{"hero"}, "Error: hero" + needsPlayers},
        {{"-p1", "hero"}, "Error: -p1" + needsPlayers},
        {{"-p2", "villain"}, "Error: -p2" + needsPlayers},
        {{"-p3", "basic"}, "Error: -p3" + needsPlayers},
        {{"-p1", "hero", "-p4", "basic"}, "Error: -p1" + needsPlayers},
        {{"-nosound", "-p1.color", "3"}, "Error: -p1.color" + needsPlayers},
        {{"-p1.life", "5", "-p1", "hero"}, "Error: -p1" + needsPlayers},
        {{"-p2.ai", "1", "-p4.color", "2"}, "Error: -p4.color" + needsPlayers},
        {{"-rounds", "2"}, "Error: -rounds" + needsPlayers},
        {{"-s", "stage0"}, "Error: -s" + needsPlayers},
        {{"-stage", "stage0", "villain"}, "Error: -stage" + needsPlayers},
    };
    for (const auto &c : cases) {
        std::string line;
        for (auto &a : c.args)
            line += "'" + a + "' ";
        SCOPED_TRACE(line);
        Parsed p = Parse(c.args);
        EXPECT_EQ(p.ok, LAUNCH_MALFORMED);
        EXPECT_EQ(p.error, c.error + "\n\n");
    }
    const std::vector<std::string> matches[] = {
        {"hero", "villain"},
        {"-p1", "hero", "-p2", "villain"},
        {"-p3", "guest", "-p1.ai", "1", "-s", "stage0", "hero", "-rounds", "2", "-p2", "villain"},
        {"-p2", "villain", "-p4", "guest", "-p1", "hero", "-p3", "other", "-p4.life", "9"},
    };
    for (const auto &args : matches) {
        Parsed p = Parse(args);
        EXPECT_EQ(p.ok, LAUNCH_RUN) << p.error;
        EXPECT_STREQ(p.o.playerName[0], "hero");
        EXPECT_STREQ(p.o.playerName[1], "villain");
    }
    Parsed menus = Parse({"-p1.ai", "1", "-p2.life", "5", "-p1.power", "0"});
    EXPECT_EQ(menus.ok, LAUNCH_RUN) << menus.error;
    EXPECT_EQ(menus.o.overrides.ai[0], 1);
    EXPECT_EQ(menus.o.overrides.life[1], 5);
    EXPECT_EQ(menus.o.overrides.power[0], 0);
}

TEST(CommandLine, HelpTextStartsWithTheBanner) {
    std::string text = LaunchOptions_HelpText();
    EXPECT_EQ(text.rfind("T.A.R.K.O ver 1.10 (2026.12.01)\n\nOptions (case sensitive):\n", 0), 0u);
    EXPECT_NE(text.find(" -p<n>.power <power> Sets player n's power to <power>\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), "\n\n\n");
}

// The options a list names, each with the value the list writes after it ("" for none): the
// words beginning with "-" in the option column of its lines (`column` characters wide).
std::map<std::string, std::string> OptionsOf(const std::vector<std::string> &columns) {
    std::map<std::string, std::string> options;
    for (const std::string &column : columns) {
        std::istringstream words(column);
        std::string word, option;
        while (words >> word) {
            if (word[0] == '-') {
                option = word;
                options[option] = "";
            } else if (!option.empty()) {
                options[option] = word;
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

std::set<std::string> Names(const std::map<std::string, std::string> &options) {
    std::set<std::string> names;
    for (const auto &o : options)
        names.insert(o.first);
    return names;
}

// The help and the README list every option the parser takes, and nothing else; each option
// as the help writes it (player 2 for <n>; its value when it writes a number, else 3) is one the
// parser follows.
TEST(CommandLine, TheHelpAndTheReadmeListEveryOptionTheParserTakes) {
    std::set<std::string> taken = {"-h", "-?"};
    for (int i = 0; i < LaunchOptions_WordCount(); ++i)
        taken.insert(std::string("-") + LaunchOptions_Word(i));
    EXPECT_EQ(LaunchOptions_Word(LaunchOptions_WordCount()), nullptr);
    EXPECT_TRUE(taken.count("-sessionseed"));
    const std::map<std::string, std::string> help = OptionsOf(HelpColumns());
    EXPECT_EQ(Names(help), taken) << "the options -h lists";
    EXPECT_EQ(Names(OptionsOf(ReadmeColumns())), taken) << "the options the README lists";

    // The options of the quick match are given with its players 1 and 2 (which -p2 then names
    // again).
    const std::vector<std::string> players = {"-p1", "one", "-p2", "two"};
    const LaunchOptions defaults = Parse({}).o, withPlayers = Parse(players).o;
    bool quickMatch = false;
    std::istringstream lines(LaunchOptions_HelpText());
    std::map<std::string, bool> ofQuickMatch;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Quick VS Options:", 0) == 0) quickMatch = true;
        if (line.rfind("Debug Options:", 0) == 0) quickMatch = false;
        for (const auto &[option, value] : OptionsOf({line.substr(0, std::min<size_t>(21, line.size()))}))
            ofQuickMatch[option] = quickMatch;
    }
    for (const auto &[option, value] : help) {
        SCOPED_TRACE(option);
        if (option == "-h" || option == "-?") {
            EXPECT_EQ(Parse({option}).ok, LAUNCH_HELP);
            continue;
        }
        std::string word = option;
        const size_t n = word.find("<n>");
        if (n != std::string::npos) word.replace(n, 3, "2");
        std::vector<std::string> args = {word};
        if (!value.empty())
            args.push_back(value.find_first_not_of("0123456789") == std::string::npos ? value : "3");
        const bool match = ofQuickMatch[option];
        if (match) args.insert(args.begin(), players.begin(), players.end());
        const Parsed p = Parse(args);
        ASSERT_EQ(p.ok, LAUNCH_RUN) << p.error;
        const LaunchOptions &before = match ? withPlayers : defaults;
        EXPECT_NE(std::memcmp(&p.o, &before, sizeof before), 0) << "the option changed nothing";
        EXPECT_STREQ(p.o.playerName[0], match ? "one" : "")
            << "a value the option does not take was left over";
    }
}

} // namespace
