// The training menu: while a training match is paused it sets how the training dummy (the
// first player of the side opposite the human's) behaves: who controls it (Cooperative, AI or
// Manual), its guard, its stance, the distance it keeps, a button it jams, and its AI level.
// The settings live here for the whole run and are written into the dummy's fields every frame
// the menu is shown; the built-in AI (engine/characters/ai.h) acts on them.
//
// The match loop calls Training_Begin as a training match loop starts, Training_MenuStep every
// frame with the frame's last input event, and Training_DrawMenu while paused with the menu
// shown (Training_MenuShown), all four declared in match.h; the match hands them the menu it
// keeps, the human (the root player of the configuration's trainingSide) and the dummy to the
// functions below. Main thread only.
#pragma once

#include "engine/match/matchhost.h"

struct Font;
struct PlayerRec;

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

// The start of a training match loop: current item and value 0, the menu shown.
void Training_Start(TrainingMenu *menu);
// One frame with the frame's last input event (a code of the input layer's queue, 0x1000 marks a
// release), only while the host says the game is paused: the human's Z toggles the menu; with
// the menu shown, Left and Right change the current item's value, Up and Down move between the
// items, the other buttons, Start and Escape ask to end the pause; the values are then written
// into the dummy (can be null). 1 when the pause is to end; 0 without a human.
int Training_Step(TrainingMenu *menu, const MatchHost *host, PlayerRec *human, PlayerRec *dummy, int keyCode);
// The menu box with its items, centred on a screen `screenWidth` pixels wide, texts in `font`
// (the box alone without one).
void Training_Draw(const TrainingMenu *menu, int screenWidth, const Font *font);
