// Command line of the engine: fills the launch-options record.
#include "engine/runtime/config/cmdline.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/records/rosterrec.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/version.h"

LaunchOptions *g_LaunchOptions = nullptr;

namespace {

void CopyCut(char *dst, size_t cap, const char *src) {
    std::snprintf(dst, cap, "%s", src);
    // A cut keeps whole UTF-8 characters: the bytes of one it ended inside go.
    size_t n = std::strlen(dst);
    if (n + 1 < cap || std::strlen(src) <= n) return;
    size_t start = n;
    while (start > 0 && n - start < 4 && ((unsigned char)dst[start - 1] & 0xC0) == 0x80)
        --start;
    if (start == 0 || n - start >= 4) return;
    const unsigned char lead = (unsigned char)dst[start - 1];
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (n - (start - 1) < length) dst[start - 1] = 0;
}

int EndsWithDefNoCase(const char *s) {
    size_t n = std::strlen(s);
    if (n < 4) return 0;
    const char *e = s + n - 4;
    const char *want = ".def";
    for (int i = 0; i < 4; ++i) {
        char c = e[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != want[i]) return 0;
    }
    return 1;
}

void SetMotifPath(LaunchOptions *o, const char *value) {
    CopyCut(o->motifPath, sizeof o->motifPath, value);
    if (!EndsWithDefNoCase(o->motifPath)) {
        size_t len = std::strlen(o->motifPath);
        size_t room = sizeof o->motifPath - 1 - len;
        std::strncat(o->motifPath, "/system.def", room);
    }
}

void SetDefaults(LaunchOptions *o) {
    std::memset(o, 0, sizeof *o);
    o->rounds = 1000000;
    for (int i = 0; i < 4; ++i) {
        o->overrides.ai[i] = -1;
        o->color[i] = -1;
        o->overrides.life[i] = -1;
        o->overrides.power[i] = -1;
    }
    o->aiLevel = 0;
    o->speed = 999;
}

const char kHelpLines[] =
    "Options (case sensitive):\n"
    " -h -?               Help\n"
    " -log <logfile>      Records match data to <logfile>\n"
    " -r <sysfile>        Loads motif <sysfile>. eg. -r motifdir or -r motifdir/system.def\n"
    " -rubric <sysfile>   Loads motif <sysfile>, as -r does\n"
    " -gamedir <folder>   Runs in the game folder <folder>\n"
    " -storyboard <file>  Plays the storyboard <file> instead of the game\n"
    " -ailevel <level>    Sets the computer players' level to <level> (1 to 9)\n"
    " -speed <speed>      Sets the game speed to <speed> (-9 to 9)\n"
    " -sessionseed <seed> Seeds the session's random numbers with <seed> (0: the clock)\n"
    "\n"
    "Quick VS Options:\n"
    " -p<n> <playername>  Loads player n, eg. -p2 second\n"
    " -p<n>.ai 1          Enables AI for player n, eg. -p2.ai 1\n"
    " -p<n>.color <col>   Set player n's color to <col>\n"
    " -p<n>.life <life>   Sets player n's life to <life>\n"
    " -p<n>.power <power> Sets player n's power to <power>\n"
    " -rounds <num>       Plays for <num> rounds, and then quits\n"
    " -s <stagename>      Loads stage <stagename>\n"
    " -stage <stagename>  Loads stage <stagename>, as -s does\n"
    "\n"
    "Debug Options:\n"
    " -nojoy              Disables joysticks\n"
    " -nomusic            Disables music\n"
    " -nosound            Disables all sound effects and music\n"
    " -speedtest          Plays 30000 ticks as fast as it can, then quits\n"
    " -stresstest <skip>  Computer-only matches, unpaced, drawing 1 frame in <skip>+1\n"
    "\n"
    "\n";

// The option words the parser takes (the text after "-"; "p<n>" is any of p1 to p4). An
// option is looked up here before it is read: a word that is not in this table is not taken.
enum OptionId {
    OPT_AILEVEL,
    OPT_GAMEDIR,
    OPT_LOG,
    OPT_NOMUSIC,
    OPT_NOSOUND,
    OPT_NOJOY,
    OPT_PLAYER,
    OPT_PLAYER_AI,
    OPT_PLAYER_COLOR,
    OPT_PLAYER_LIFE,
    OPT_PLAYER_POWER,
    OPT_MOTIF,
    OPT_ROUNDS,
    OPT_STAGE,
    OPT_SPEEDTEST,
    OPT_STORYBOARD,
    OPT_STRESSTEST,
    OPT_SPEED,
    OPT_SESSIONSEED,
};

// Values: none, a text (a name or a path) or a whole number within [min, max].
enum ValueKind { VALUE_NONE, VALUE_TEXT, VALUE_NUMBER };

// Where an option is taken: anywhere, or only with a match from the command line (players 1
// and 2 named): the names, the colours, the stage and the rounds, which no other match reads.
// The AI, life and power of a player hold for every match of the run, the menus' too.
enum OptionScope { ANY_RUN, QUICK_MATCH };

struct OptionWord {
    const char *word;
    OptionId id;
    ValueKind value;
    const char *valueName; // as the help writes it
    int min, max;          // the numbers taken (VALUE_NUMBER)
    OptionScope scope;
};

const OptionWord kOptionWords[] = {
    {"ailevel", OPT_AILEVEL, VALUE_NUMBER, "<level>", 1, 9, ANY_RUN},
    {"gamedir", OPT_GAMEDIR, VALUE_TEXT, "<folder>", 0, 0, ANY_RUN},
    {"log", OPT_LOG, VALUE_TEXT, "<logfile>", 0, 0, ANY_RUN},
    {"nomusic", OPT_NOMUSIC, VALUE_NONE, "", 0, 0, ANY_RUN},
    {"nosound", OPT_NOSOUND, VALUE_NONE, "", 0, 0, ANY_RUN},
    {"nojoy", OPT_NOJOY, VALUE_NONE, "", 0, 0, ANY_RUN},
    {"p<n>", OPT_PLAYER, VALUE_TEXT, "<playername>", 0, 0, QUICK_MATCH},
    {"p<n>.ai", OPT_PLAYER_AI, VALUE_NUMBER, "1", 0, 1, ANY_RUN},
    {"p<n>.color", OPT_PLAYER_COLOR, VALUE_NUMBER, "<col>", 1, ROSTER_PALETTES, QUICK_MATCH},
    {"p<n>.life", OPT_PLAYER_LIFE, VALUE_NUMBER, "<life>", 1, INT_MAX, ANY_RUN},
    {"p<n>.power", OPT_PLAYER_POWER, VALUE_NUMBER, "<power>", 0, INT_MAX, ANY_RUN},
    {"r", OPT_MOTIF, VALUE_TEXT, "<sysfile>", 0, 0, ANY_RUN},
    {"rubric", OPT_MOTIF, VALUE_TEXT, "<sysfile>", 0, 0, ANY_RUN},
    {"rounds", OPT_ROUNDS, VALUE_NUMBER, "<num>", 1, INT_MAX, QUICK_MATCH},
    {"s", OPT_STAGE, VALUE_TEXT, "<stagename>", 0, 0, QUICK_MATCH},
    {"stage", OPT_STAGE, VALUE_TEXT, "<stagename>", 0, 0, QUICK_MATCH},
    {"speedtest", OPT_SPEEDTEST, VALUE_NONE, "", 0, 0, ANY_RUN},
    {"storyboard", OPT_STORYBOARD, VALUE_TEXT, "<file>", 0, 0, ANY_RUN},
    {"stresstest", OPT_STRESSTEST, VALUE_NUMBER, "<skip>", 1, INT_MAX, ANY_RUN},
    {"speed", OPT_SPEED, VALUE_NUMBER, "<speed>", -9, 9, ANY_RUN},
    {"sessionseed", OPT_SESSIONSEED, VALUE_NUMBER, "<seed>", INT_MIN, INT_MAX, ANY_RUN},
};
const int kOptionWordCount = (int)(sizeof kOptionWords / sizeof kOptionWords[0]);

// The table entry of an option word, null when the parser does not take it. A player
// option's digit is looked up as "<n>" and returned in *player (0 to 3; it stays -1 when the
// digit names no player, and for an option of no player).
const OptionWord *FindOptionWord(const char *word, int *player) {
    char key[64];
    *player = -1;
    if (word[0] == 'p' && word[1] >= '0' && word[1] <= '9' && (word[2] == '\0' || word[2] == '.')) {
        if (word[1] >= '1' && word[1] <= '4') *player = word[1] - '1';
        std::snprintf(key, sizeof key, "p<n>%s", word + 2);
        word = key;
    }
    for (const OptionWord &w : kOptionWords)
        if (std::strcmp(w.word, word) == 0) return &w;
    return nullptr;
}

// The option as the help writes it with its value ("-p2 <playername>", "-speed <speed>").
void Usage(const char *arg, const OptionWord *w, char *out, size_t size) {
    std::snprintf(out, size, "%.80s%s%s", arg, w->value == VALUE_NONE ? "" : " ", w->valueName);
}

// The whole number a value writes (an optional sign and digits, nothing else) within the
// option's range: 1, or 0 with the reason in errorText.
int ReadWholeNumber(const char *arg, const OptionWord *w, const char *value, int *out, char *errorText) {
    const char *p = value;
    if (*p == '+' || *p == '-') ++p;
    bool digits = *p != 0;
    for (; *p; ++p)
        if (*p < '0' || *p > '9') digits = false;
    if (!digits) {
        if (errorText)
            std::snprintf(errorText, 600, "Error: %.80s takes a whole number, not \"%.200s\"\n\n", arg,
                          value);
        return 0;
    }
    errno = 0;
    const long long v = std::strtoll(value, nullptr, 10);
    if (errno == ERANGE || v < w->min || v > w->max) {
        if (!errorText) return 0;
        if (w->min == INT_MIN && w->max == INT_MAX)
            std::snprintf(errorText, 600, "Error: %.80s %.200s is out of range: %i to %i\n\n", arg, value,
                          INT_MIN, INT_MAX);
        else if (w->max == INT_MAX)
            std::snprintf(errorText, 600, "Error: %.80s %.200s is out of range: %i or more\n\n", arg, value,
                          w->min);
        else
            std::snprintf(errorText, 600, "Error: %.80s %.200s is out of range: %i to %i\n\n", arg, value,
                          w->min, w->max);
        return 0;
    }
    *out = (int)v;
    return 1;
}

} // namespace

const char *LaunchOptions_HelpText(void) {
    static char text[4096];
    if (!text[0]) {
        std::snprintf(text, sizeof text, "T.A.R.K.O ver %s\n\n%s", Version_EngineText(), kHelpLines);
    }
    return text;
}

int LaunchOptions_WordCount(void) {
    return kOptionWordCount;
}

const char *LaunchOptions_Word(int index) {
    return index >= 0 && index < kOptionWordCount ? kOptionWords[index].word : nullptr;
}

int LaunchOptions_Parse(LaunchOptions *o, int argc, char **argv, char *errorText) {
    if (errorText) errorText[0] = '\0';
    SetDefaults(o);
    int positional = 0;
    // The first argument that asks for a match from the command line (a player's name, an option
    // of the quick match): the match needs players 1 and 2.
    const char *matchArg = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!arg) continue;
        if (arg[0] == '\0') {
            // An empty argument (as '' or an empty variable in a shell line) names nothing.
            if (errorText)
                std::snprintf(errorText, 600,
                              "Error: argument %i is empty: it names no player and no option\n\n", i);
            return LAUNCH_MALFORMED;
        }
        if (arg[0] != '-') {
            // The names without an option are players 1 and 2; the others have theirs.
            if (positional >= 2) {
                if (errorText)
                    std::snprintf(errorText, 600,
                                  "Error: %.200s is a third name: the names without an option are players 1 "
                                  "and 2 (-p3 <playername> and -p4 <playername> name players 3 and 4)\n\n",
                                  arg);
                return LAUNCH_MALFORMED;
            }
            CopyCut(o->playerName[positional], sizeof o->playerName[0], arg);
            ++positional;
            if (!matchArg) matchArg = arg;
            continue;
        }
        const char *word = arg + 1;
        // Any word of these letters: the help, or accepted and ignored.
        if (word[0] == 'h' || word[0] == '?') return LAUNCH_HELP;
        if (word[0] == 'm' || word[0] == 'q' || word[0] == 't') continue;
        int n = -1;
        const OptionWord *w = FindOptionWord(word, &n);
        if (!w) {
            if (word[0] == 'g') continue; // any other "g" word is ignored and takes no value
            if (errorText) std::snprintf(errorText, 600, "Error: Invalid option %.500s\n\n", arg);
            return LAUNCH_MALFORMED;
        }
        char usage[128];
        Usage(arg, w, usage, sizeof usage);
        if (n < 0 && std::strncmp(w->word, "p<n>", 4) == 0) {
            if (errorText)
                std::snprintf(errorText, 600, "Error: %.80s names no player: the players are 1 to 4\n\n",
                              arg);
            return LAUNCH_MALFORMED;
        }
        // Value options take the next argument. A name or a path is no option: "-p1 -nosound"
        // lacks the name.
        const char *value = nullptr;
        if (w->value != VALUE_NONE) {
            const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
            if (!next || (w->value == VALUE_TEXT && (next[0] == '-' || next[0] == '\0'))) {
                if (errorText)
                    std::snprintf(errorText, 600, "Error: %.80s needs a value: %s\n\n", arg, usage);
                return LAUNCH_MALFORMED;
            }
            value = argv[++i];
        }
        int number = 0;
        if (w->value == VALUE_NUMBER && !ReadWholeNumber(arg, w, value, &number, errorText))
            return LAUNCH_MALFORMED;
        if (w->scope == QUICK_MATCH && !matchArg) matchArg = arg;
        switch (w->id) {
        case OPT_AILEVEL:
            o->aiLevel = number;
            break;
        case OPT_GAMEDIR:
            CopyCut(o->gameDir, sizeof o->gameDir, value);
            break;
        case OPT_LOG:
            o->matchLog = 1;
            CopyCut(o->matchLogPath, sizeof o->matchLogPath, value);
            o->matchLogCut = std::strlen(value) >= sizeof o->matchLogPath;
            break;
        case OPT_NOMUSIC:
            o->musicOff = 1;
            break;
        case OPT_NOSOUND:
            o->soundOff = 1;
            break;
        case OPT_NOJOY:
            o->joyOff = 1;
            break;
        case OPT_PLAYER:
            CopyCut(o->playerName[n], sizeof o->playerName[0], value);
            break;
        case OPT_PLAYER_AI:
            // 1: the computer plays the player; 0: its keys do, as without the option.
            o->overrides.ai[n] = number == 1 ? 1 : -1;
            break;
        case OPT_PLAYER_COLOR:
            o->color[n] = number - 1;
            break;
        case OPT_PLAYER_LIFE:
            o->overrides.life[n] = number;
            break;
        case OPT_PLAYER_POWER:
            o->overrides.power[n] = number;
            break;
        case OPT_MOTIF:
            SetMotifPath(o, value);
            break;
        case OPT_ROUNDS:
            o->rounds = number;
            break;
        case OPT_STAGE:
            CopyCut(o->stageName, sizeof o->stageName, value);
            break;
        case OPT_SPEEDTEST:
            o->speedTest = 1;
            break;
        case OPT_STORYBOARD:
            CopyCut(o->storyboard, sizeof o->storyboard, value);
            break;
        case OPT_STRESSTEST:
            o->stressTest = number;
            break;
        case OPT_SPEED:
            o->speed = number;
            break;
        case OPT_SESSIONSEED:
            o->sessionSeed = number;
            break;
        }
    }
    // Without players 1 and 2 there is no match from the command line, and the game flow starts
    // as without the arguments: they would be taken and do nothing.
    if (matchArg && (!o->playerName[0][0] || !o->playerName[1][0])) {
        if (errorText)
            std::snprintf(
                errorText, 600,
                "Error: %.200s asks for a match from the command line, which needs players 1 and 2: "
                "eg. -p1 basic -p2 second (or basic second)\n\n",
                matchArg);
        return LAUNCH_MALFORMED;
    }
    return LAUNCH_RUN;
}

namespace {
// The help asked for is the run's output (standard output); after a command line the engine
// cannot follow it comes with the error, on standard error.
[[noreturn]] void ShowHelpAndExit(int code) {
    if (code == 0)
        ShowAskedTextDialog(LaunchOptions_HelpText(), "T.A.R.K.O Command line options");
    else
        ShowTextDialog(LaunchOptions_HelpText(), "T.A.R.K.O Command line options");
    std::exit(code);
}
} // namespace

void ShowHelpDialog(void) {
    ShowHelpAndExit(0);
}

void ParseCommandLine(int argc, char **argv) {
    StatusLog_Printf("Command line: %s", argc > 0 && argv[0] ? argv[0] : "");
    for (int i = 1; i < argc; ++i)
        StatusLog_Printf(" %s", argv[i]);
    StatusLog_Printf("\n");
    char error[600] = "";
    const int result = LaunchOptions_Parse(g_LaunchOptions, argc, argv, error);
    if (result == LAUNCH_RUN) return;
    // The help asked for ends the run successfully.
    if (result == LAUNCH_HELP) ShowHelpDialog();
    // A command line the engine cannot follow: what is wrong, on standard error and in the status
    // log, then the help; the run failed.
    std::fputs(error, stderr);
    std::fflush(stderr);
    StatusLog_Printf("%s", error);
    ShowHelpAndExit(1);
}
