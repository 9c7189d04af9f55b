// Key configuration: lets both players redefine their eleven keyboard keys, or their eleven
// joystick buttons, from the options screen. It runs its own modal frame loop over the options
// background and changes only the key sets in memory (the options screen's Save writes them to
// the configuration file). Main thread only.
#pragma once

struct MatchState;
struct MotifVars;

enum {
    KEYCONFIG_ENTRIES = 11,
    KEYCONFIG_ROW_CONFIG_ALL = 0,
    KEYCONFIG_ROW_DEFAULT = 12,
    KEYCONFIG_ROW_EXIT = 13
};

// Runs the menu for the keyboard sets (joystick 0) or the joystick sets (1) over the motif's
// options background and the match's fight screen (its system explods) until Exit; returns the
// frame counter advanced by the frames it ran.
int KeyConfig_Run(const MotifVars *motif, MatchState *ms, int joystick, int frameCounter);
// The key-set slot of each of the menu's entries: Up, Down, Left, Right, A, B, C, X, Y, Z, Start.
extern const int kKeyConfigSlots[KEYCONFIG_ENTRIES];
// The text an entry shows for a code: the key's name (codes up to 322), "A-01" for joystick A's
// button 1, "Not used" for the not-used code of the menu.
void KeyConfig_CodeText(int joystick, int code, char *out, int size);
