// Command line and launch options of the engine.
#pragma once

#include "engine/records/fight.h" // LaunchOverrides

// Everything the process arguments can set. Filled once before start-up and
// read-only afterwards; start-up copies what it needs into GameVars, the
// quick-versus set-up reads the player names, the stage and the round count.
struct LaunchOptions {
    char playerName[4][64]; // positional arguments fill 1 and 2, -p1 .. -p4
    char stageName[64];     // -s, -stage
    char motifPath[64];     // -r, -rubric (always ends in a .def file)
    int matchLog;           // -log given
    char matchLogPath[512];
    int matchLogCut;           // the path given with -log was longer than matchLogPath holds (it is refused)
    char gameDir[512];         // -gamedir
    int soundOff;              // -nosound
    int musicOff;              // -nomusic
    int joyOff;                // -nojoy
    int rounds;                // -rounds (1 or more), 1000000 when not given
    LaunchOverrides overrides; // -pN.ai (1; 0 is not given), -pN.life (1 or more), -pN.power (0 or
                               // more), -1 when not given
    int color[4];              // -pN.color (1..12) minus 1, -1 when not given
    int aiLevel;               // -ailevel (1..9), 0 when not given
    int speed;                 // -speed (-9..9), 999 when not given
    int sessionSeed;           // -sessionseed, 0 = take the clock
    int speedTest;             // -speedtest
    int stressTest;            // -stresstest (1 or more), 0 when not given
    char storyboard[64];       // -storyboard
};

// The one launch-options record of the run (allocated by EngineMain).
extern LaunchOptions *g_LaunchOptions;

// Results of LaunchOptions_Parse.
enum { LAUNCH_MALFORMED = -1, LAUNCH_HELP = 0, LAUNCH_RUN = 1 };

// Fills *opts from the arguments (clearing it first and setting the defaults).
// Returns LAUNCH_RUN when the run may go on, LAUNCH_HELP for -h and -? (the help was asked
// for), LAUNCH_MALFORMED for a command line the engine cannot follow: an unknown option, a
// player number other than 1 to 4, a missing or empty value, a number that is none or out of
// the option's range (each option's range is in the options table; nothing is clamped), an
// empty argument, a third name without an option, a name or an option only the quick match
// reads (-p<n>, -p<n>.color, -rounds, -s) without players 1 and 2. Then
// errorText (at least 600 bytes, may be null) receives what is wrong, beginning with "Error: "
// ("Error: Invalid option %s\n\n" for an unknown option); otherwise it is left empty.
int LaunchOptions_Parse(LaunchOptions *opts, int argc, char **argv, char *errorText);

// Logs the command line and fills g_LaunchOptions. -h and -? show the help on standard output
// and end the process with exit code 0; a malformed command line prints what is wrong on
// standard error (and in the status log), shows the help there too and ends the process with
// exit code 1.
void ParseCommandLine(int argc, char **argv);

// The help text, banner line included.
const char *LaunchOptions_HelpText(void);

// The option words the parser takes, as written after the "-" ("p<n>" standing for p1 to p4),
// besides -h and -? and the letters it ignores (-m, -q, -t and -g with another word than
// gamedir): LaunchOptions_Word(0 .. count - 1), null outside.
int LaunchOptions_WordCount(void);
const char *LaunchOptions_Word(int index);

// Shows the help text in the text dialog, on standard output, and ends the process with code 0.
[[noreturn]] void ShowHelpDialog(void);
