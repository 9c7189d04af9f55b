// Command line of the engine: fills the launch-options record.
#include "engine/runtime/config/cmdline.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/support/log.h"
#include "engine/support/platform.h"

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

// Leading number the C library's way; out-of-range values saturate.
int ReadNumber(const char *text) {
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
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

struct OptionWord {
    const char *word;
    OptionId id;
    bool takesValue;
};

const OptionWord kOptionWords[] = {
    {"ailevel", OPT_AILEVEL, true},
    {"gamedir", OPT_GAMEDIR, true},
    {"log", OPT_LOG, true},
    {"nomusic", OPT_NOMUSIC, false},
    {"nosound", OPT_NOSOUND, false},
    {"nojoy", OPT_NOJOY, false},
    {"p<n>", OPT_PLAYER, true},
    {"p<n>.ai", OPT_PLAYER_AI, true},
    {"p<n>.color", OPT_PLAYER_COLOR, true},
    {"p<n>.life", OPT_PLAYER_LIFE, true},
    {"p<n>.power", OPT_PLAYER_POWER, true},
    {"r", OPT_MOTIF, true},
    {"rubric", OPT_MOTIF, true},
    {"rounds", OPT_ROUNDS, true},
    {"s", OPT_STAGE, true},
    {"stage", OPT_STAGE, true},
    {"speedtest", OPT_SPEEDTEST, false},
    {"storyboard", OPT_STORYBOARD, true},
    {"stresstest", OPT_STRESSTEST, true},
    {"speed", OPT_SPEED, true},
    {"sessionseed", OPT_SESSIONSEED, true},
};
const int kOptionWordCount = (int)(sizeof kOptionWords / sizeof kOptionWords[0]);

// The table entry of an option word, null when the parser does not take it. A player
// option's digit (1 to 4) is looked up as "<n>" and returned in *player.
const OptionWord *FindOptionWord(const char *word, int *player) {
    char key[64];
    *player = -1;
    if (word[0] == 'p' && word[1] >= '1' && word[1] <= '4' && (word[2] == '\0' || word[2] == '.')) {
        *player = word[1] - '1';
        std::snprintf(key, sizeof key, "p<n>%s", word + 2);
        word = key;
    }
    for (const OptionWord &w : kOptionWords)
        if (std::strcmp(w.word, word) == 0) return &w;
    return nullptr;
}

// The letters whose words the parser knows: any other word of these letters is malformed
// without a message of its own.
bool KnownLetter(char c) {
    return std::strchr("aglnprs", c) != nullptr && c != '\0';
}

} // namespace

const char *LaunchOptions_HelpText(void) {
    static char text[4096];
    if (!text[0]) {
        std::snprintf(text, sizeof text, "T.A.R.K.O ver %i.%i%i (%i.%02i.%02i)\n\n%s", 1, 1, 0, 2026, 12, 1,
                      kHelpLines);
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
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!arg) continue;
        if (arg[0] != '-') {
            if (positional < 2) CopyCut(o->playerName[positional], sizeof o->playerName[0], arg);
            ++positional;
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
            if (KnownLetter(word[0])) return LAUNCH_MALFORMED;
            if (errorText) std::snprintf(errorText, 600, "Error: Invalid option %.500s\n\n", arg);
            return LAUNCH_MALFORMED;
        }
        // Value options take the next argument; a missing one shows the help.
        const char *value = nullptr;
        if (w->takesValue) {
            if (i + 1 >= argc || !argv[i + 1]) return LAUNCH_MALFORMED;
            value = argv[++i];
        }
        switch (w->id) {
        case OPT_AILEVEL:
            o->aiLevel = ReadNumber(value);
            if (o->aiLevel < 1 || o->aiLevel > 9) o->aiLevel = 4;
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
            o->overrides.ai[n] = ReadNumber(value);
            break;
        case OPT_PLAYER_COLOR: {
            const int v = ReadNumber(value);
            o->color[n] = v == INT_MIN ? INT_MIN : v - 1;
            break;
        }
        case OPT_PLAYER_LIFE:
            o->overrides.life[n] = ReadNumber(value);
            break;
        case OPT_PLAYER_POWER:
            o->overrides.power[n] = ReadNumber(value);
            break;
        case OPT_MOTIF:
            SetMotifPath(o, value);
            break;
        case OPT_ROUNDS: {
            const int v = ReadNumber(value);
            o->rounds = v > 1 ? v : 1;
            break;
        }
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
            o->stressTest = ReadNumber(value);
            break;
        case OPT_SPEED: {
            const int v = ReadNumber(value);
            o->speed = (v < -9 || v > 9) ? 999 : v;
            break;
        }
        case OPT_SESSIONSEED:
            o->sessionSeed = ReadNumber(value);
            break;
        }
    }
    return LAUNCH_RUN;
}

namespace {
[[noreturn]] void ShowHelpAndExit(int code) {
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
    if (error[0]) {
        std::fputs(error, stdout);
        std::fflush(stdout);
    }
    // A run that ends here says why in the status log too.
    if (result != LAUNCH_HELP) StatusLog_Printf("%s", error[0] ? error : "Error: Invalid command line\n\n");
    // The help asked for ends the run successfully; a command line the engine cannot follow
    // shows the help too, but the run failed.
    if (result == LAUNCH_HELP) ShowHelpDialog();
    ShowHelpAndExit(1);
}
