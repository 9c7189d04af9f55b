// The training menu (see training.h).
#include "engine/match/training.h"

#include <cstring>

#include "engine/characters/ai.h"
#include "engine/characters/playerinput.h"
#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/match/matchconfig.h"
#include "engine/records/playerrec.h"

namespace {

enum { KEY_ESCAPE = 27 };

struct Item {
    const char *name;
    int count;
    const char *const *values;
};

// The order matters: an index here is the control number, matching TRAINING_COOPERATIVE,
// TRAINING_AI, TRAINING_MANUAL and the order of kLists.
const char *const kControls[] = {"Cooperative", "AI", "Manual"};
const char *const kGuard[] = {"None", "Auto"};
// Stance and button indices are stored unchanged in dummyStance and dummyButton, so reordering
// these texts changes what a choice does.
const char *const kStance[] = {"Stand", "Crouch", "Jump", "W Jump"};
const char *const kDistance[] = {"Any", "Close", "Medium", "Far"};
const char *const kButton[] = {"None", "A", "B", "C", "X", "Y", "Z", "Start"};
const char *const kLevel[] = {"1", "2", "3", "4", "5", "6", "7", "8"};

// Item 0 of each list has to be the control choice, because Training_Step reads values[0] as the
// control. Each count must match its text array, and a list may not exceed TRAINING_MAX_ITEMS.
const Item kCooperative[] = {{"Dummy control", 3, kControls},
                             {"Guard mode", 2, kGuard},
                             {"Dummy mode", 4, kStance},
                             {"Distance", 4, kDistance},
                             {"Button jam", 8, kButton}};
const Item kAI[] = {{"Dummy control", 3, kControls}, {"AI Level", 8, kLevel}};
const Item kManual[] = {{"Dummy control", 3, kControls}};

struct ItemList {
    const Item *items;
    int count;
};
const ItemList kLists[3] = {{kCooperative, 5}, {kAI, 2}, {kManual, 1}};

// The distance choices as (approach, keep away) in 320-wide units.
const int kDistancePairs[4][2] = {{0, 0}, {50, 0}, {150, 100}, {0, 280}};

int ClampControl(int c) {
    return c < 0 || c > 2 ? 0 : c;
}

const Item *ItemOf(int control, int item) {
    const ItemList &l = kLists[ClampControl(control)];
    return item >= 0 && item < l.count ? &l.items[item] : nullptr;
}

// Inverse of kDistancePairs: (0, 0) gives 0, (150, 100) gives 2, and a pair that matches no
// earlier test, such as (0, 280), reads as Far.
int DistanceIndex(int approach, int keepAway) {
    if (approach == 0 && keepAway == 0) return 0;
    if (approach == 50) return 1;
    if (approach == 150) return 2;
    return 3;
}

// The dummy's fields into the value array of the current control.
void Refresh(TrainingMenu *t, const PlayerRec *dummy) {
    // Indexed without a check, so callers clamp the control first. v[0] is left alone, and Manual
    // has nothing else to load.
    int *v = t->values[t->control];
    if (!dummy || !dummy->ai) return;
    const AIBlock *b = dummy->ai;
    if (t->control == TRAINING_COOPERATIVE) {
        v[1] = b->dummyGuard ? 1 : 0;
        v[2] = b->dummyStance >= 0 && b->dummyStance <= 3 ? b->dummyStance : 0;
        v[3] = DistanceIndex(b->dummyDistance, b->dummyRange);
        v[4] = b->dummyButton >= 0 && b->dummyButton <= 7 ? b->dummyButton : 0;
    } else if (t->control == TRAINING_AI) {
        // Levels count from 1 and choices from 0: level 8 is choice 7, and a level of 0 or below
        // shows as choice 0.
        const int level = dummy->aiLevel - 1;
        v[1] = level < 0 ? 0 : level > 7 ? 7 : level;
    }
}

// The settings of the current control into the dummy.
void Store(const TrainingMenu *t, PlayerRec *dummy) {
    if (!dummy) return;
    const int *v = t->values[t->control];
    if (t->control == TRAINING_MANUAL) {
        // Only the switch is cleared; the other dummy fields keep their values, so Refresh finds
        // them again when the player leaves Manual.
        dummy->aiOn = 0;
        return;
    }
    dummy->aiOn = 1;
    AIBlock *b = dummy->ai;
    if (!b) return;
    b->trainingAi = t->control == TRAINING_AI;
    if (t->control == TRAINING_COOPERATIVE) {
        b->dummyGuard = v[1];
        b->dummyStance = v[2];
        // v[3] must be 0..3; Refresh and the wrapping in Training_Step keep it there.
        b->dummyDistance = kDistancePairs[v[3]][0];
        b->dummyRange = kDistancePairs[v[3]][1];
        b->dummyButton = v[4];
    } else {
        dummy->aiLevel = v[1] + 1;
    }
}

// Releases every held key slot 1..11 of the dummy's input ring.
void ReleaseHeld(PlayerRec *dummy) {
    if (!dummy) return;
    // Goes through the input ring as release events instead of clearing the held flags directly.
    for (int slot = 1; slot <= KEYSLOT_START; ++slot)
        if (dummy->input.held[slot]) PlayerInput_Push(&dummy->input, slot | KEYCODE_RELEASE);
}

} // namespace

// The control and the value arrays survive from the previous training match; only the cursor and
// visibility restart.
void Training_Start(TrainingMenu *t) {
    t->item = 0;
    t->value = 0;
    t->shown = 1;
    t->control = ClampControl(t->control);
}

int Training_ItemCount(int control) {
    return kLists[ClampControl(control)].count;
}

const char *Training_ItemName(int control, int item) {
    const Item *i = ItemOf(control, item);
    return i ? i->name : "";
}

const char *Training_ValueText(int control, int item, int value) {
    const Item *i = ItemOf(control, item);
    return i && value >= 0 && value < i->count ? i->values[value] : "";
}

int Training_Step(TrainingMenu *menu, const MatchHost *host, PlayerRec *human, PlayerRec *dummy,
                  int keyCode) {
    if (!Host_Paused(host)) return 0;
    if (!human) return 0;
    // A press of one of the human's keys (releases are not typed keys).
    int slot = 0;
    if (keyCode != 0 && !(keyCode & 0x1000)) slot = PlayerInput_MapKey(keyCode, human->keySet);
    // Tested before the shown check, so that Z can also bring a hidden menu back. The dummy is not
    // written on this frame.
    if (slot == KEYSLOT_Z) {
        menu->shown = !menu->shown;
        return 0;
    }
    if (!menu->shown) return 0;
    TrainingMenu &t = *menu;
    t.control = ClampControl(t.control);
    const int count = Training_ItemCount(t.control);
    if (t.item < 0 || t.item >= count) t.item = 0;
    // The dummy's fields are the source each frame: they are loaded first, one value is edited,
    // then Store writes them all back. Without this load, stale menu values would overwrite
    // changes made elsewhere.
    Refresh(&t, dummy);
    int *values = t.values[t.control];
    values[0] = t.control;
    t.value = values[t.item];
    const int choices = ItemOf(t.control, t.item)->count;
    bool changed = false, end = false;
    switch (slot) {
    case 4: // left
        // Wraps at both ends: with 4 choices, Left from 0 gives 3 and Right from 3 gives 0.
        t.value = t.value > 0 ? t.value - 1 : choices - 1;
        changed = true;
        break;
    case 2: // right
        t.value = t.value + 1 < choices ? t.value + 1 : 0;
        changed = true;
        break;
    case 1: // up
        t.item = t.item > 0 ? t.item - 1 : count - 1;
        t.value = values[t.item];
        break;
    case 3: // down
        t.item = t.item + 1 < count ? t.item + 1 : 0;
        t.value = values[t.item];
        break;
    default:
        // Z has already returned above, so it never ends the pause. Escape is compared by key code
        // because it need not be mapped to a slot.
        end = (slot >= KEYSLOT_A && slot <= KEYSLOT_START) || keyCode == KEY_ESCAPE;
        break;
    }
    // After Up or Down this rewrites the value just read from the new item, so moving the cursor
    // changes no setting.
    values[t.item] = t.value;
    // True only when item 0 was edited: Left on Cooperative stores 2 in values[0], which selects
    // Manual.
    if (values[0] != t.control) {
        // Another control: its own list starts at its first item.
        t.control = values[0];
        t.values[t.control][0] = t.control;
        t.item = 0;
        t.value = t.control;
        // The new control's array may be old, so it is loaded from the dummy before Store runs; a
        // dummy at AI level 5 then enters the AI list at choice 4 and is written back as 5.
        Refresh(&t, dummy);
    }
    Store(&t, dummy);
    // Keys held under the previous setting would otherwise stay down after the change.
    if (changed) ReleaseHeld(dummy);
    return end ? 1 : 0;
}

void Training_Draw(const TrainingMenu *menu, int screenWidth, const Font *font) {
    const int w = screenWidth;
    const int cx = w / 2;
    if (g_Render.FillWeighted)
        g_Render.FillWeighted(cx - 90, 30, cx + 90, 150, Video_MapRGB(0, 0, 24), 256, 128);
    if (g_Render.Rect) {
        g_Render.Rect(cx - 91, 29, cx + 91, 151, Video_MapRGB(80, 80, 128));
        g_Render.Rect(cx - 90, 30, cx + 90, 150, Video_MapRGB(192, 192, 240));
    }
    if (!font) return;
    // The black copy one pixel down and right goes first, so the coloured text lies over its
    // shadow.
    auto shadowed = [font](const char *text, int x, int y, int alignment, int r, int g, int b) {
        Font_Print(text, font, x + 1, y + 1, alignment, 0, 0, 0, 0);
        Font_Print(text, font, x, y, alignment, 0, r, g, b);
    };
    shadowed("Training Menu", cx, 40, FONT_ALIGN_CENTER, 256, 256, 256);
    const TrainingMenu &t = *menu;
    const int control = ClampControl(t.control);
    for (int i = 0; i < Training_ItemCount(control); ++i) {
        // Five rows, the longest list, start at 60, 80, 100, 120 and 140, above the box bottom at
        // 150.
        const int y = 60 + 20 * i;
        const bool current = i == t.item;
        const int value = current ? t.value : t.values[control][i];
        if (current) {
            shadowed(Training_ItemName(control, i), cx - 70, y, FONT_ALIGN_LEFT, 256, 256, 256);
            shadowed(Training_ValueText(control, i, value), cx + 20, y, FONT_ALIGN_LEFT, 256, 256, 200);
        } else {
            shadowed(Training_ItemName(control, i), cx - 70, y, FONT_ALIGN_LEFT, 128, 128, 128);
            shadowed(Training_ValueText(control, i, value), cx + 20, y, FONT_ALIGN_LEFT, 256, 256, 0);
        }
    }
}
