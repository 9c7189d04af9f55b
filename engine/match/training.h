// The training menu: while a training match is paused it sets how the training dummy (the
// first player of the side opposite the human's) behaves: who controls it (Cooperative, AI or
// Manual), its guard, its stance, the distance it keeps, a button it jams, and its AI level.
// The settings live here for the whole run and are written into the dummy's fields every frame
// the menu is shown; the built-in AI (engine/characters/ai.h) acts on them.
//
// The match loop calls Training_Begin as a training match loop starts, Training_MenuStep every
// frame with the frame's last input event, and Training_DrawMenu while paused with the menu
// shown (Training_MenuShown), all four declared in match.h. The human is the root player of the
// configuration's trainingSide. Main thread only.
#pragma once

#include "engine/match/match.h"

struct MatchState;
struct Font;

enum { TRAINING_COOPERATIVE = 0, TRAINING_AI = 1, TRAINING_MANUAL = 2 };
enum { TRAINING_MAX_ITEMS = 5 };

struct TrainingMenu {
    int control;                       // 0 Cooperative, 1 AI, 2 Manual
    int item;                          // the current item of the control's list
    int value;                         // the value being edited (the current item's)
    int shown;                         // the menu is shown while paused
    int values[3][TRAINING_MAX_ITEMS]; // one value array per control; [0] is the control
};

// The number of items of a control's list and an item's name and value texts (for the drawing
// and the tests).
int Training_ItemCount(int control);
const char *Training_ItemName(int control, int item);
const char *Training_ValueText(int control, int item, int value);
