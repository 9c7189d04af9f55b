// Command line of the engine: fills the launch-options record.
#include "engine/runtime/cmdline.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/support/log.h"
#include "engine/support/platform.h"

// Turns the arguments into the launch-options record, or ends the run. ParseCommandLine logs the
// arguments and calls LaunchOptions_Parse, which resets the record to its defaults and reads from
// left to right, so a later option overwrites an earlier one. The parser only returns a result
// code and perhaps an error text; showing the help and exiting is left to its caller.
// g_LaunchOptions starts null and must point to a record before ParseCommandLine runs.
LaunchOptions *g_LaunchOptions = nullptr;

namespace {

// The capacity counts the terminator, so a longer source is cut to cap - 1 bytes and still ends in
// zero.
void CopyCut(char *dst, size_t cap, const char *src) {
    std::snprintf(dst, cap, "%s", src);
}

// Leading number the C library's way; out-of-range values saturate.
int ReadNumber(const char *text) {
    errno = 0;
    // Text without a leading number reads as 0, and "12x" reads as 12. Where long is no wider than
    // int, strtol has already saturated and the two tests below change nothing.
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int)v;
}

int EndsWithDefNoCase(const char *s) {
    size_t n = std::strlen(s);
    // A shorter string would put the pointer below before its first character.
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
    // A value that does not name a .def file is taken as a folder: "motifdir" becomes
    // "motifdir/system.def", while "my.DEF" stays as it is.
    if (!EndsWithDefNoCase(o->motifPath)) {
        size_t len = std::strlen(o->motifPath);
        // strncat writes its terminator beyond the count it is given, so one byte is held back
        // here; a path that fills the buffer leaves room 0 and gets nothing appended.
        size_t room = sizeof o->motifPath - 1 - len;
        std::strncat(o->motifPath, "/system.def", room);
    }
}

void SetDefaults(LaunchOptions *o) {
    // Zero leaves the switches off and the texts empty; the lines below set the fields whose unset
    // value is something else.
    std::memset(o, 0, sizeof *o);
    o->rounds = 1000000;
    for (int i = 0; i < 4; ++i) {
        o->ai[i] = -1;
        o->color[i] = -1;
        o->life[i] = -1;
        o->power[i] = -1;
    }
    o->aiLevel = 0;
    // This lies outside the -9 to 9 that the option accepts, so it marks a speed that was not set.
    o->speed = 999;
}

const char kHelpLines[] =
    "Options (case sensitive):\n"
    " -h -?               Help\n"
    " -log <logfile>      Records match data to <logfile>\n"
    " -r <sysfile>        Loads motif <sysfile>. eg. -r motifdir or -r motifdir/system.def\n"
    "\n"
    "Quick VS Options:\n"
    " -p<n> <playername>  Loads player n, eg. -p2 second\n"
    " -p<n>.ai 1          Enables AI for player n, eg. -p2.ai 1\n"
    " -p<n>.color <col>   Set player n's color to <col>\n"
    " -p<n>.life <life>   Sets player n's life to <life>\n"
    " -p<n>.power <power> Sets player n's power to <power>\n"
    " -rounds <num>       Plays for <num> rounds, and then quits\n"
    " -s <stagename>      Loads stage <stagename>\n"
    "\n"
    "Debug Options:\n"
    " -nojoy              Disables joysticks\n"
    " -nomusic            Disables music\n"
    " -nosound            Disables all sound effects and music\n"
    "\n"
    "\n";

} // namespace

const char *LaunchOptions_HelpText(void) {
    static char text[2048];
    // The text is built on the first call and kept, so the returned pointer stays valid for the
    // run.
    if (!text[0]) {
        std::snprintf(text, sizeof text, "T.A.R.K.O ver %i.%i%i (%i.%02i.%02i)\n\n%s", 1, 1, 0, 2026, 12, 1,
                      kHelpLines);
    }
    return text;
}

// errorText may be null; otherwise it must hold at least 600 bytes. Parsing stops at the first
// argument it rejects, which leaves the record filled only up to that point.
int LaunchOptions_Parse(LaunchOptions *o, int argc, char **argv, char *errorText) {
    if (errorText) errorText[0] = '\0';
    SetDefaults(o);
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!arg) continue;
        if (arg[0] != '-') {
            // Names without an option fill players 1 and 2 in order; further ones are counted but
            // not stored.
            if (positional < 2) CopyCut(o->playerName[positional], sizeof o->playerName[0], arg);
            ++positional;
            continue;
        }
        const char *word = arg + 1;
        // Value options take the next argument; a missing one shows the help.
        const char *value = (i + 1 < argc) ? argv[i + 1] : nullptr;
        // The first letter picks the case, so any word that starts with h asks for help, and a
        // bare "-" falls through to the default.
        switch (word[0]) {
        case 'h':
        case '?':
            return LAUNCH_HELP;
        case 'a':
            if (std::strcmp(word, "ailevel") != 0 || !value) return LAUNCH_MALFORMED;
            o->aiLevel = ReadNumber(value);
            // Any level outside 1 to 9 becomes 4, so "-ailevel 12" gives 4 and a stored 0 still
            // means the option was absent.
            if (o->aiLevel < 1 || o->aiLevel > 9) o->aiLevel = 4;
            ++i;
            break;
        case 'g':
            if (std::strcmp(word, "gamedir") == 0) {
                if (!value) return LAUNCH_MALFORMED;
                CopyCut(o->gameDir, sizeof o->gameDir, value);
                ++i;
            }
            break; // any other "g" word is ignored and takes no value
        case 'l':
            if (std::strcmp(word, "log") != 0 || !value) return LAUNCH_MALFORMED;
            o->matchLog = 1;
            CopyCut(o->matchLogPath, sizeof o->matchLogPath, value);
            ++i;
            break;
        // Words with these letters are accepted and ignored. They take no value, so an argument
        // after one is read on its own and may count as a player name.
        case 'm':
        case 'q':
        case 't':
            break;
        case 'n':
            if (std::strcmp(word, "nomusic") == 0)
                o->musicOff = 1;
            else if (std::strcmp(word, "nosound") == 0)
                o->soundOff = 1;
            else if (std::strcmp(word, "nojoy") == 0)
                o->joyOff = 1;
            else
                return LAUNCH_MALFORMED;
            break;
        case 'p': {
            char digit = word[1];
            if (digit < '1' || digit > '4') return LAUNCH_MALFORMED;
            // Players are numbered from 1 on the command line and from 0 in the arrays: "-p3"
            // gives index 2.
            int n = digit - '1';
            if (word[2] == '\0') {
                if (!value) return LAUNCH_MALFORMED;
                CopyCut(o->playerName[n], sizeof o->playerName[0], value);
                ++i;
                break;
            }
            // Only a dot may follow the digit here, which also rejects words such as "p12".
            if (word[2] != '.') return LAUNCH_MALFORMED;
            const char *sub = word + 3;
            int *field = nullptr;
            int minusOne = 0;
            if (std::strcmp(sub, "ai") == 0)
                field = &o->ai[n];
            else if (std::strcmp(sub, "color") == 0) {
                field = &o->color[n];
                minusOne = 1;
            } else if (std::strcmp(sub, "life") == 0)
                field = &o->life[n];
            else if (std::strcmp(sub, "power") == 0)
                field = &o->power[n];
            if (!field || !value) return LAUNCH_MALFORMED;
            // Colors are given from 1 and stored from 0, so "-p2.color 3" stores 2. INT_MIN is
            // kept as it is because subtracting 1 would overflow.
            int v = ReadNumber(value);
            *field = minusOne ? (v == INT_MIN ? INT_MIN : v - 1) : v;
            ++i;
            break;
        }
        case 'r':
            if (std::strcmp(word, "r") == 0 || std::strcmp(word, "rubric") == 0) {
                if (!value) return LAUNCH_MALFORMED;
                SetMotifPath(o, value);
                ++i;
            } else if (std::strcmp(word, "rounds") == 0) {
                if (!value) return LAUNCH_MALFORMED;
                int v = ReadNumber(value);
                // Zero, negative and non-numeric values all end up as 1 round.
                o->rounds = v > 1 ? v : 1;
                ++i;
            } else {
                return LAUNCH_MALFORMED;
            }
            break;
        case 's':
            if (std::strcmp(word, "s") == 0 || std::strcmp(word, "stage") == 0) {
                if (!value) return LAUNCH_MALFORMED;
                CopyCut(o->stageName, sizeof o->stageName, value);
                ++i;
            } else if (std::strcmp(word, "speedtest") == 0) {
                o->speedTest = 1;
            } else if (std::strcmp(word, "storyboard") == 0) {
                if (!value) return LAUNCH_MALFORMED;
                CopyCut(o->storyboard, sizeof o->storyboard, value);
                ++i;
            } else if (std::strcmp(word, "stresstest") == 0) {
                if (!value) return LAUNCH_MALFORMED;
                o->stressTest = ReadNumber(value);
                ++i;
            } else if (std::strcmp(word, "speed") == 0) {
                if (!value) return LAUNCH_MALFORMED;
                int v = ReadNumber(value);
                // An out-of-range speed counts as no speed given: 10 stores the default 999, while
                // -9 is kept.
                o->speed = (v < -9 || v > 9) ? 999 : v;
                ++i;
            } else if (std::strcmp(word, "sessionseed") == 0) {
                if (!value) return LAUNCH_MALFORMED;
                o->sessionSeed = ReadNumber(value);
                ++i;
            } else {
                return LAUNCH_MALFORMED;
            }
            break;
        default:
            // Only this case writes an error text. The cut at 500 characters keeps the whole
            // message within the 600 bytes.
            if (errorText) std::snprintf(errorText, 600, "Error: Invalid option %.500s\n\n", arg);
            return LAUNCH_MALFORMED;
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

// Returns only when the options are to be run with; otherwise the process exits from here.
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
        // Flushed now so that the message is out before the help dialog opens.
        std::fflush(stdout);
    }
    // A run that ends here says why in the status log too.
    if (result != LAUNCH_HELP) StatusLog_Printf("%s", error[0] ? error : "Error: Invalid command line\n\n");
    // The help asked for ends the run successfully; a command line the engine cannot follow
    // shows the help too, but the run failed.
    if (result == LAUNCH_HELP) ShowHelpDialog();
    // Reached only for a malformed line, since ShowHelpDialog does not return.
    ShowHelpAndExit(1);
}
