// Key configuration.
#include "engine/characters/explod.h"
#include "engine/runtime/screens/keyconfig.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/scene/bg.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/match/match.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/screens/optionsscreen.h"
#include "engine/runtime/base/timer.h"
#include "engine/support/log.h"

// Runs the screen on which both players' keys or joystick buttons are reassigned, as a loop of its
// own that returns when the player leaves. KeyConfig_Run copies the configured sets into a
// KeyConfigState, and each frame passes at most one key and one joystick entry to HandleInput
// before Draw paints the result. Edits touch that working copy alone until the loop ends; then
// they are written back and the input is mapped anew. The copy is in menu order while the sets are
// indexed by slot, so both transfers go through this table.
const int kKeyConfigSlots[KEYCONFIG_ENTRIES] = {1, 3, 4, 2, 5, 6, 7, 8, 9, 10, 11};

namespace {

// The key codes are SDL 1.2 key numbers, which lets KeyConfig_CodeText cast a code to SDLKey. A
// release carries an extra bit (Up is 273 pressed, 273 + 512 = 785 released), so comparing with a
// plain code never matches a release.
enum {
    KEY_SPACE = 32,
    KEY_UP = 273,
    KEY_DOWN = 274,
    KEY_RIGHT = 275,
    KEY_LEFT = 276,
    KEY_F1 = 282,
    KEY_F2 = 283,
    KEY_F3 = 284,
    KEY_F4 = 285,
    KEY_LAST_NAMED = 322,
    JOY_RELEASE = 256,       // a joystick queue entry with this bit is a release
    KEY_RELEASE_BIT = 0x200, // a keyboard queue entry with this bit is a release
};

// The default sets in the menu's order (Up, Down, Left, Right, A, B, C, X, Y, Z, Start).
const int kDefaults[2][2][KEYCONFIG_ENTRIES] = {
    {{273, 274, 276, 275, 44, 46, 47, 108, 59, 39, 13},
     {119, 115, 97, 100, 102, 103, 104, 114, 116, 121, 117}},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}},
};

const char *const kEntryNames[KEYCONFIG_ENTRIES] = {"Up", "Down", "Left", "Right", "A",    "B",
                                                    "C",  "X",    "Y",    "Z",     "Start"};

// Lives on the stack of KeyConfig_Run and starts zeroed: left column, nothing being assigned. The
// entries are in menu order, not slot order, and the measures are in pixels.
struct KeyConfigState {
    int joystick;
    Font *font;
    int lineHeight, lineGap, lineStep, charWidth;
    int boxX, boxY, boxWidth, boxHeight;
    int entries[2][KEYCONFIG_ENTRIES]; // working copy
    int saved[KEYCONFIG_ENTRIES];      // the column's entries before "Config all"
    int row, column;
    int assigning; // 1 while entries are being assigned
    int entry;     // the entry being assigned
    int frame;     // frames run
};

uint32_t Colour(int r, int g, int b) {
    return Video_MapRGB(r, g, b);
}

// Returns the live set itself, indexed by slot, so a write through the pointer changes the
// configuration at once.
int *SetOf(int joystick, int player) {
    InputVars *in = GameVars->input;
    return joystick ? in->joyConfigured[player] : in->keysConfigured[player];
}

// The line of a row: an empty line before "Config all" and before "Default" (the first line
// heads the columns).
int LineOfRow(int row) {
    if (row <= KEYCONFIG_ENTRIES) return row + 2;
    return row + 3;
}

void StartAssigning(KeyConfigState *s, int column) {
    s->column = column;
    s->row = KEYCONFIG_ROW_CONFIG_ALL;
    // Taken before the first entry changes, so that Esc can bring back the whole column, however
    // many entries were already stored.
    std::memcpy(s->saved, s->entries[column], sizeof s->saved);
    s->assigning = 1;
    s->entry = 0;
}

void SetDefaults(KeyConfigState *s, int column) {
    s->column = column;
    s->row = KEYCONFIG_ROW_DEFAULT;
    // Replaces the column at once and leaves the saved entries alone, so Esc does not undo it. The
    // joystick flag is an index here and must be 0 or 1.
    std::memcpy(s->entries[column], kDefaults[s->joystick][column], sizeof s->entries[column]);
}

void Store(KeyConfigState *s, int code) {
    s->entries[s->column][s->entry] = code;
    // Moves on to the next entry by itself; storing the eleventh ends the assignment. Codes are
    // not compared with the other entries, so one key may serve two of them.
    if (++s->entry >= KEYCONFIG_ENTRIES) s->assigning = 0;
}

// One frame's input: 1 when Exit was chosen.
int HandleInput(KeyConfigState *s, int key, int joy) {
    const int none = s->joystick ? KEY_NONE_JOYSTICK : KEY_NONE_KEYBOARD;
    const bool joyPress = joy > 0 && !(joy & JOY_RELEASE);
    // While assigning, every input is consumed here, so Esc cancels the assignment instead of
    // leaving the screen, and the function keys can be assigned like other keys. Esc and the space
    // bar are tested first and therefore can't be assigned themselves; both also work when a
    // joystick is being configured.
    if (s->assigning) {
        if (key == KEY_ESCAPE) {
            std::memcpy(s->entries[s->column], s->saved, sizeof s->saved);
            s->assigning = 0;
        } else if (key == KEY_SPACE) {
            Store(s, none);
        } else if (!s->joystick && key > 0 && !(key & KEY_RELEASE_BIT)) {
            Store(s, key);
        } else if (s->joystick && joyPress) {
            Store(s, joy);
        }
        return 0;
    }
    // The remainder makes codes that differ by a multiple of JOY_CODES act alike in the menu. 1 to
    // 4 are the directions and 5 to 31 confirm; 0 means no press.
    const int k = joyPress ? joy % JOY_CODES : 0;
    if (key == KEY_ESCAPE) return 1;
    if (key == KEY_F1 || key == KEY_F2) {
        StartAssigning(s, key == KEY_F1 ? 0 : 1);
        return 0;
    }
    if (key == KEY_F3 || key == KEY_F4) {
        SetDefaults(s, key == KEY_F3 ? 0 : 1);
        return 0;
    }
    // The cursor visits just three rows, in a ring: Config all, Default, Exit. The entry rows are
    // skipped because entries are assigned in sequence, not singly.
    if (key == KEY_UP || k == 1)
        s->row = s->row == KEYCONFIG_ROW_CONFIG_ALL ? KEYCONFIG_ROW_EXIT
                 : s->row == KEYCONFIG_ROW_EXIT     ? KEYCONFIG_ROW_DEFAULT
                                                    : KEYCONFIG_ROW_CONFIG_ALL;
    else if (key == KEY_DOWN || k == 2)
        s->row = s->row == KEYCONFIG_ROW_CONFIG_ALL ? KEYCONFIG_ROW_DEFAULT
                 : s->row == KEYCONFIG_ROW_DEFAULT  ? KEYCONFIG_ROW_EXIT
                                                    : KEYCONFIG_ROW_CONFIG_ALL;
    else if (key == KEY_LEFT || k == 3)
        s->column = 0;
    else if (key == KEY_RIGHT || k == 4)
        s->column = 1;
    else if (key == KEY_RETURN || (k >= 5 && k <= 31)) {
        if (s->row == KEYCONFIG_ROW_EXIT) return 1;
        if (s->row == KEYCONFIG_ROW_DEFAULT)
            SetDefaults(s, s->column);
        else
            StartAssigning(s, s->column);
    }
    return 0;
}

// A triangle wave between 32 and 95 that repeats every 32 frames: frame 0 gives 32, frame 15 gives
// 92, frame 16 gives 95 and frame 31 gives 35.
int Pulse(int frame) {
    const int d = 4 * frame;
    return d % 128 > 63 ? 95 - d % 64 : d % 64 + 32;
}

void Draw(const KeyConfigState *s, const MotifVars *motif) {
    BGDef *bg = motif->backgrounds[MOTIF_BG_OPTION];
    const float scale = (float)motif->motifScale;
    if (bg) {
        BG_SetCamera(bg, scale, scale);
        BG_DrawLayer(bg, 0);
    }
    const int c = s->charWidth;
    if (g_Render.Fill)
        g_Render.Fill(s->boxX - c, s->boxY - 14, s->boxX + s->boxWidth, s->boxY + s->boxHeight,
                      Colour(128, 96, 64));
    if (g_Render.Rect)
        g_Render.Rect(s->boxX - c, s->boxY - 14, s->boxX + s->boxWidth, s->boxY + s->boxHeight,
                      Colour(64, 48, 32));
    Font *f = s->font;
    Font_Print(s->joystick ? "JOYSTICK CONFIG" : "KEY CONFIG", f, g_RenderTarget.width / 2,
               Font_Baseline(f, s->boxY - 30 - s->lineHeight / 2), FONT_ALIGN_CENTER, 0, 256, 256, 256);
    static const int kColumnColours[2][3] = {{128, 256, 256}, {256, 128, 128}};
    const int half = s->boxWidth / 2;
    for (int col = 0; col < 2; ++col)
        Font_Print(col ? "PLAYER 2" : "PLAYER 1", f, s->boxX + half / 2 + col * half,
                   Font_Baseline(f, s->boxY), FONT_ALIGN_CENTER, 0, kColumnColours[col][0],
                   kColumnColours[col][1], kColumnColours[col][2]);
    char text[64];
    for (int row = 0; row <= KEYCONFIG_ROW_EXIT; ++row) {
        const int top = s->boxY + LineOfRow(row) * s->lineStep;
        const int base = Font_Baseline(f, top);
        for (int col = 0; col < 2; ++col) {
            if (row == KEYCONFIG_ROW_EXIT && col == 1) break;
            // Each column ends one character short of its half. With 8-pixel characters the box is
            // 256 wide: the left column runs from 0 to 120 and the right one from 128 to 248.
            const int left = s->boxX + col * half, right = left + half - c;
            const bool current = row == s->row;
            if (current && col == s->column && g_Render.FillAdd) {
                // The "Config all" row glows steadily during an assignment, so that only the entry
                // awaiting a key pulses.
                const int level = s->assigning ? 96 : Pulse(s->frame);
                g_Render.FillAdd(left - 5, top, right + 4, top + s->lineHeight - 1,
                                 Colour(level, level, level));
            }
            if (s->assigning && col == s->column && row == s->entry + 1 && g_Render.FillAdd) {
                const int t = Pulse(s->frame);
                // The pulse never exceeds 95, so no component goes negative: 32 gives (32, 64, 80)
                // and 95 gives (95, 1, 49).
                g_Render.FillAdd(left - 5, top, right + 4, top + s->lineHeight - 1,
                                 Colour(t, 96 - t, 96 - t / 2));
            }
            const int *colour = kColumnColours[col];
            const int r = current ? colour[0] : 192, gr = current ? colour[1] : 192,
                      b = current ? colour[2] : 192;
            const char *name = row == KEYCONFIG_ROW_CONFIG_ALL ? "Config all"
                               : row == KEYCONFIG_ROW_DEFAULT  ? "Default"
                               : row == KEYCONFIG_ROW_EXIT     ? "Exit"
                                                               : kEntryNames[row - 1];
            Font_Print(name, f, left, base, FONT_ALIGN_LEFT, 0, r, gr, b);
            const char *hint = nullptr;
            if (row == KEYCONFIG_ROW_CONFIG_ALL) hint = col ? "(F2)" : "(F1)";
            if (row == KEYCONFIG_ROW_DEFAULT) hint = col ? "(F4)" : "(F3)";
            if (row == KEYCONFIG_ROW_EXIT) hint = "(Esc)";
            // Just the entry rows have no hint, which keeps row - 1 within the entries below.
            if (hint) {
                Font_Print(hint, f, right, base, FONT_ALIGN_RIGHT, 0, 256, 256, 128);
            } else {
                KeyConfig_CodeText(s->joystick, s->entries[col][row - 1], text, (int)sizeof text);
                Font_Print(text, f, right, base, FONT_ALIGN_RIGHT, 0, r, gr, b);
            }
        }
    }
    if (s->assigning) {
        static const char *const kHelp[3] = {"Press a key to assign to entry",
                                             "Press spacebar to disable entry", "Press esc to cancel"};
        // Each line stays for 150 frames, 2.5 seconds at 60 frames a second; frame 310 shows the
        // third.
        const char *help = kHelp[(s->frame % 450) / 150];
        const int base = Font_Baseline(f, s->boxY + s->boxHeight + s->lineGap);
        if (s->column == 0)
            Font_Print(help, f, s->boxX, base, FONT_ALIGN_LEFT, 0, 256, 256, 256);
        else
            Font_Print(help, f, s->boxX + s->boxWidth - c, base, FONT_ALIGN_RIGHT, 0, 256, 256, 256);
    }
    // Drawn last, so this layer of the background covers the menu.
    if (bg) BG_DrawLayer(bg, 1);
}

} // namespace

void KeyConfig_CodeText(int joystick, int code, char *out, int size) {
    const int none = joystick ? KEY_NONE_JOYSTICK : KEY_NONE_KEYBOARD;
    if (code == none) {
        std::snprintf(out, (size_t)size, "Not used");
    } else if (joystick) {
        // Bits 5 and 6 give the letter and the low five bits the number: code 1 reads "A-01" and
        // code 43 reads "B-11".
        std::snprintf(out, (size_t)size, "%c-%02i", 'A' + ((code >> 5) & 3), code & 31);
    } else if (code >= 0 && code <= KEY_LAST_NAMED) {
        std::snprintf(out, (size_t)size, "%s", SDL_GetKeyName((SDLKey)code));
    } else {
        // Other codes give an empty text; the buffer must hold at least one character.
        out[0] = 0;
    }
}

int KeyConfig_Run(const MotifVars *motif, MatchState *ms, int joystick, int frameCounter) {
    GameVarsRec *g = GameVars;
    KeyConfigState s;
    std::memset(&s, 0, sizeof s);
    s.joystick = joystick ? 1 : 0;
    s.font = Options_GetFont();
    // Without a font the screen doesn't open; this comes before the frame rate and queues are
    // touched, so nothing needs restoring.
    if (!s.font) return frameCounter;
    s.lineHeight = s.font->sizeHeight + s.font->spacingY;
    s.lineGap = s.lineHeight / 6;
    s.lineStep = s.lineHeight + s.lineGap;
    s.charWidth = Font_CharWidth('0', s.font) + s.font->spacingX;
    if (s.charWidth < 1) s.charWidth = 1;
    s.boxWidth = 32 * s.charWidth;
    s.boxHeight = (LineOfRow(KEYCONFIG_ROW_EXIT) + 1) * s.lineStep;
    s.boxX = (g_RenderTarget.width - s.boxWidth) / 2;
    s.boxY = s.lineHeight + 40;
    // Turns slot order into menu order: Down, the second entry, comes from slot 3, and Right, the
    // fourth, from slot 2.
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < KEYCONFIG_ENTRIES; ++i)
            s.entries[p][i] = SetOf(s.joystick, p)[kKeyConfigSlots[i]];

    // Kept to be restored on the way out, with 60 standing in for a rate that is not positive. The
    // screen itself runs at 60, which sets the pace of the pulse and the help lines.
    const int rate = g_Timer.frameRate > 0 ? g_Timer.frameRate : 60;
    Timer_SetFrameRate(60);
    Timer_MarkFrame();
    // Input queued before the screen opened would otherwise be taken as a choice in it.
    KeyQueue_Clear();
    Joy_QueueClear();
    Input_QueueClear();
    Fight_ClearSystemExplods(ms);
    BGDef *bg = motif->backgrounds[MOTIF_BG_OPTION];
    for (;;) {
        Input_PollEvents();
        int key = Keyboard_IsSetUp() ? KeyQueue_Pop() : 0;
        const int joy = Joy_IsOpen() && Joy_EventQueued() ? Joy_QueuePop() : 0;
        // A closed window and Exit both lead to the write-back below; no way out of the loop
        // discards the working copy.
        if (g_CloseWindow || HandleInput(&s, key, joy)) break;
        if (bg) {
            BG_UpdateView(bg, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
            BG_Tick(bg);
        }
        // Skipping the drawing leaves the input, the background's ticks and the frame count
        // running.
        if (!g->skipDrawing) Draw(&s, motif);
        EndFrame();
        ++s.frame;
    }
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < KEYCONFIG_ENTRIES; ++i)
            SetOf(s.joystick, p)[kKeyConfigSlots[i]] = s.entries[p][i];
    // Players who use a joystick also get the new set copied into their active one; the others'
    // active joystick sets stay as they are.
    if (s.joystick)
        for (int p = 0; p < 2; ++p)
            if (g->input->usesJoystick[p])
                std::memcpy(g->input->joyActive[p], g->input->joyConfigured[p], sizeof(KeySet));
    StatusLog_Printf("Setting up input\n");
    RemapKeys();
    Timer_SetFrameRate(rate);
    Timer_MarkFrame();
    // The caller's counter advances by the frames completed here; the pass that leaves the loop is
    // not counted.
    return frameCounter + s.frame;
}
