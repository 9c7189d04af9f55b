// Options screen.
#include "engine/characters/gamesnd.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/screens/optionsscreen.h"
#include "engine/records/fight.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/runtime/config/config.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/screens/keyconfig.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/loop/screenctx.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

// Masks for the low 32 bits of ctx->menuCommands, as Options_Logic splits them. The eight bits of
// kButtons count alike as a choice.
const uint64_t kUp = 0x1, kRight = 0x2, kDown = 0x4, kLeft = 0x8, kButtons = 0xFF0;

// Kept between visits to the screen: Options_Exit does not free it. The flag marks a font borrowed
// from GameVars, which Options_FreeFont must not free.
Font *g_font = nullptr;
bool g_fontIsSystem = false;

// The fixed shape of a page. Layout turns it into pixels and LineOf places the items. A new item
// needs its name, its blank-line bit and the box height in gaps and lines changed together, or the
// last lines run out of the box.
struct PageInfo {
    const char *title;
    int items, columns;
    int widthChars;       // box width in characters
    int gaps, lines;      // box height: gaps x line gap + lines x line height
    int firstLine;        // line of the first item (the input page's first line heads the columns)
    unsigned blankBefore; // bit i: an empty line before item i
    const char *const *names;
};

// Indexed by the OPT_ item numbers, so the order must match them; the same holds for the two lists
// below.
const char *const kMainNames[OPT_MAIN_ITEMS] = {
    "Difficulty", "Life",         "Time Limit",       "Game Speed", "Master Volume",  "Wave/SFX Volume",
    "BGM Volume", "Input Config", "Team Mode Config", "Load/Save",  "Default Values", "Return to Main Menu"};
const char *const kInputNames[OPT_INPUT_ITEMS] = {"Key Config", "Joystick", "Joystick Config",
                                                  "Default Values", "Return to Options"};
const char *const kTeamNames[OPT_TEAM_ITEMS] = {"Single VS Simul Advantage", "If player KOed",
                                                "Default Values", "Return to Options"};

// Indexed by OptionsState::page. The main page's twelve names and two empty lines take 14 line
// steps, and one more line height pays for the half lines kept free above and below: 14 gaps, 15
// lines. The input page has no such margin: one heading line, five items and three empty lines
// make 9 lines with 8 gaps between them.
const PageInfo kPages[3] = {
    {"OPTIONS", OPT_MAIN_ITEMS, 1, 26, 14, 15, 0, (1u << OPT_LOAD_SAVE) | (1u << OPT_RETURN_MAIN),
     kMainNames},
    {"INPUT CONFIG", OPT_INPUT_ITEMS, 2, 40, 8, 9, 1,
     (1u << OPT_KEY_CONFIG) | (1u << OPT_JOYSTICK) | (1u << OPT_INPUT_DEFAULTS), kInputNames},
    {"TEAM MODE CONFIG", OPT_TEAM_ITEMS, 1, 32, 5, 6, 0, 1u << OPT_TEAM_RETURN, kTeamNames},
};

// The hint beside an item, or null.
const char *HintOf(int page, int item) {
    // The hints name the shortcut keys that Options_Logic handles on the same page, so the two
    // must change together. An item with a hint gets no value drawn beside it.
    if (page == OPTIONS_PAGE_MAIN)
        return item == OPT_INPUT_CONFIG  ? "(F1)"
               : item == OPT_TEAM_CONFIG ? "(F2)"
               : item == OPT_RETURN_MAIN ? "(Esc)"
                                         : nullptr;
    if (page == OPTIONS_PAGE_INPUT)
        return item == OPT_KEY_CONFIG     ? "(F1)"
               : item == OPT_JOY_CONFIG   ? "(F2)"
               : item == OPT_INPUT_RETURN ? "(Esc)"
                                          : nullptr;
    return item == OPT_TEAM_RETURN ? "(Esc)" : nullptr;
}

OptionsState *StateOf(void *user) {
    return (OptionsState *)user;
}

void PlaySound(const MotifVars *motif, const MotifSound &sound) {
    GameSnd_Play(FightRec_Neutral(), sound.group, sound.number, 100, motif->sounds, -1);
}

uint32_t Colour(int r, int g, int b) {
    return Video_MapRGB(r, g, b);
}

// The line of an item on its page (empty lines counted).
int LineOf(int page, int item) {
    const PageInfo &p = kPages[page];
    int line = p.firstLine;
    for (int i = 0; i <= item; ++i)
        if (p.blankBefore & (1u << i)) ++line;
    return line + item;
}

// Needs the font measures that Options_Init stores, and runs again at each page change because the
// pages differ in size. With characters 8 wide, the main page's box is 26 * 8 = 208 wide and
// starts at x = 56 on a target 320 wide.
void Layout(OptionsState *s) {
    const PageInfo &p = kPages[s->page];
    const int c = s->charWidth, h = s->lineHeight, g = s->lineGap;
    s->itemCount = p.items;
    s->columns = p.columns;
    s->boxWidth = p.widthChars * c;
    s->boxHeight = p.gaps * g + p.lines * h;
    s->lineStep = h + g;
    s->columnWidth = s->boxWidth / p.columns;
    s->boxX = (g_RenderTarget.width - s->boxWidth) / 2;
    s->boxY = h + 40;
}

void OpenPage(OptionsState *s, int page) {
    s->page = page;
    // Both players' cursors go to the first item, so a caller that wants another position has to
    // set it after this call, as BackToMain does.
    s->cursor[0] = s->cursor[1] = 0;
    // Makes the next Options_Draw call draw nothing and clear the flag.
    s->pageChanged = 1;
    Layout(s);
}

void BackToMain(OptionsState *s) {
    OpenPage(s, OPTIONS_PAGE_MAIN);
    s->cursor[0] = s->savedCursor[0];
    s->cursor[1] = s->savedCursor[1];
}

// Moves a value one step and stops at the limit instead of wrapping: 295 up by 10 with a high of
// 300 gives 300. A value already beyond a limit is not moved further out, but can step back: 310
// down by 10 gives 300.
int Step(int value, int direction, int step, int low, int high) {
    if (direction > 0 && value < high) value = value + step > high ? high : value + step;
    if (direction < 0 && value > low) value = value - step < low ? low : value - step;
    return value;
}

// The joystick types changed: every player's joystick set and use follow its type, and the
// joysticks are closed or opened as they are now needed.
void ApplyJoystickTypes(void) {
    GameVarsRec *g = GameVars;
    InputVars *in = g->input;
    for (int p = 0; p < 2; ++p) {
        in->usesJoystick[p] = in->joystickType[p] != 0;
        if (in->usesJoystick[p]) {
            // The active set is a copy, so the configured keys survive switching the joystick off
            // and come back when it is switched on again.
            std::memcpy(in->joyActive[p], in->joyConfigured[p], sizeof(KeySet));
        } else {
            for (int k = 0; k < KEYSET_SLOTS; ++k)
                in->joyActive[p][k] = KEY_NONE_JOYSTICK;
            in->joystickType[p] = 0;
        }
    }
    // The joysticks are opened and closed for both players together: they stay open while either
    // one still uses them.
    const bool used = in->usesJoystick[0] || in->usesJoystick[1];
    if (!used && Joy_IsOpen()) {
        Joy_CloseAll();
    } else if (used && !Joy_IsOpen() && !g->joyOff) {
        // The keys are remapped only after a fresh opening. When opening fails, both players' use
        // is cleared but their types stay, so the page still shows the chosen type, dimmed.
        if (Joy_OpenAll()) {
            StatusLog_Printf("Setting up input\n");
            RemapKeys();
        } else {
            in->usesJoystick[0] = in->usesJoystick[1] = 0;
        }
    }
}

// Changes go straight into GameVars, with no confirmation and no way back except another change, a
// load or the defaults. Items without a value fall through to the default case, so left and right
// do nothing on them.
void ChangeMainValue(OptionsState *s, int item, int d) {
    GameVarsRec *g = GameVars;
    switch (item) {
    case OPT_DIFFICULTY:
        g->rules->difficulty = Step(g->rules->difficulty, d, 1, 1, 8);
        break;
    case OPT_LIFE:
        g->rules->lifeOption = Step(g->rules->lifeOption, d, 10, 30, 300);
        break;
    case OPT_TIME:
        g->rules->timeOption = Options_StepTime(g->rules->timeOption, d);
        break;
    case OPT_SPEED:
        g->gameSpeedOption = Step(g->gameSpeedOption, d, 1, -9, 9);
        break;
    case OPT_MASTER_VOLUME:
        // The volumes run one step past 0 to 100 at both ends: Options_ValueText shows -1 as "Off"
        // and 101 as "Max".
        g->optMasterVolume = Step(g->optMasterVolume, d, 1, -1, 101);
        break;
    case OPT_WAV_VOLUME:
        g->optWavVolume = Step(g->optWavVolume, d, 1, -1, 101);
        break;
    case OPT_BGM_VOLUME:
        g->optBgmVolume = Step(g->optBgmVolume, d, 1, -1, 101);
        break;
    case OPT_LOAD_SAVE:
        // Left and right only pick which action the item stands for; ChooseMain carries it out
        // when a button is pressed.
        s->loadSave = d > 0 ? 1 : 0;
        break;
    default:
        break;
    }
}

// Acts on the item under the cursor of the player who pressed. Each path but the return to the
// main menu clears the chosen flag; a flag left set tells Options_Logic to fade the screen out.
void ChooseMain(OptionsState *s, LoopContext *ctx) {
    const OptionInfo &o = Options_Info(ctx->screen->motif);
    switch (s->cursor[s->chooser]) {
    case OPT_INPUT_CONFIG:
    case OPT_TEAM_CONFIG: {
        PlaySound(ctx->screen->motif, o.cursorDone);
        // Saved before OpenPage resets the cursors, so that BackToMain can return to the item the
        // player left from.
        s->savedCursor[0] = s->cursor[0];
        s->savedCursor[1] = s->cursor[1];
        OpenPage(s, s->cursor[s->chooser] == OPT_INPUT_CONFIG ? OPTIONS_PAGE_INPUT : OPTIONS_PAGE_TEAM);
        break;
    }
    case OPT_LOAD_SAVE:
        PlaySound(ctx->screen->motif, o.cursorDone);
        // Emptied first, because DrawDialog takes any text here after a save as a refusal; the
        // reason of an earlier failed save would otherwise show again.
        s->saveError[0] = 0;
        if (s->loadSave)
            Options_Save(s->saveError, (int)sizeof s->saveError);
        else
            Options_Load();
        s->dialog = OPT_DIALOG_MESSAGE;
        s->dialogAnswered = 0;
        // The next logic call drops its menu commands and key, so input arriving right behind the
        // choice does not close the message.
        s->swallow = 1;
        break;
    case OPT_DEFAULTS:
        PlaySound(ctx->screen->motif, o.cursorDone);
        s->dialog = OPT_DIALOG_DEFAULTS;
        // The question opens on "No", so pressing the button twice in a row resets nothing.
        s->dialogAnswer = 0;
        s->dialogAnswered = 0;
        break;
    case OPT_RETURN_MAIN:
        return; // the chosen flag stays: the screen ends
    default:
        break;
    }
    s->chosen = 0;
}

void ChooseInput(OptionsState *s, LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    const OptionInfo &o = Options_Info(ctx->screen->motif);
    // On this page the cursor and the joystick type belong to the player who pressed, so "Default
    // Values" switches off that player's joystick and leaves the other's alone.
    const int player = s->chooser;
    switch (s->cursor[player]) {
    case OPT_KEY_CONFIG:
        PlaySound(ctx->screen->motif, o.cursorDone);
        StatusLog_Printf("Config keys menu\n");
        // The frame counter is handed over and taken back, so this loop goes on from the count the
        // key screen returns. The third argument is 0 here for keys and 1 below for pads.
        ctx->frameCount = KeyConfig_Run(ctx->screen->motif, ctx->match->state, 0, ctx->frameCount);
        StatusLog_Printf("Return from config keys menu\n");
        PlaySound(ctx->screen->motif, o.cancel);
        break;
    case OPT_JOY_CONFIG:
        // With no player using a joystick there is nothing to configure: the choice is dropped
        // without a sound, and the flag is still cleared below.
        if (!g->input->usesJoystick[0] && !g->input->usesJoystick[1]) break;
        PlaySound(ctx->screen->motif, o.cursorDone);
        StatusLog_Printf("Config pads menu\n");
        ctx->frameCount = KeyConfig_Run(ctx->screen->motif, ctx->match->state, 1, ctx->frameCount);
        StatusLog_Printf("Return from config pads menu\n");
        PlaySound(ctx->screen->motif, o.cancel);
        break;
    case OPT_INPUT_DEFAULTS:
        PlaySound(ctx->screen->motif, o.cursorDone);
        // Applied only on a real change, so a player whose joystick is already disabled does not
        // set off another pass over the joystick state.
        if (g->input->joystickType[player] != 0) {
            g->input->joystickType[player] = 0;
            ApplyJoystickTypes();
        }
        break;
    case OPT_INPUT_RETURN:
        PlaySound(ctx->screen->motif, o.cancel);
        BackToMain(s);
        break;
    default:
        break;
    }
    s->chosen = 0;
}

void ChooseTeam(OptionsState *s, LoopContext *ctx) {
    GameVarsRec *g = GameVars;
    const OptionInfo &o = Options_Info(ctx->screen->motif);
    switch (s->cursor[s->chooser]) {
    case OPT_TEAM_DEFAULTS:
        PlaySound(ctx->screen->motif, o.cursorDone);
        // Unlike the main page's defaults, these two are reset without a question. They read
        // "200%" and "Team loses" on the page.
        g->rules->team1VS2Life = 200;
        g->rules->teamLoseOnKO = 0;
        break;
    case OPT_TEAM_RETURN:
        PlaySound(ctx->screen->motif, o.cancel);
        BackToMain(s);
        break;
    default:
        break;
    }
    s->chosen = 0;
}

// The additive highlight bar of a current item: a grey that pulses with the frame counter.
int PulseLevel(int frame) {
    // Rises and falls in steps of 4 over a cycle of 32 frames: frame 0 gives 32, frame 15 gives
    // 92, frame 16 gives 95, frame 31 gives 35, and frame 32 starts again at 32.
    const int d = 4 * frame;
    return d % 128 > 63 ? 95 - d % 64 : d % 64 + 32;
}

void DrawBox(int x1, int y1, int x2, int y2, uint32_t fill, uint32_t border) {
    // The renderer's entries may be null, so each is checked by itself; a missing one leaves out
    // its part of the box.
    if (g_Render.Fill) g_Render.Fill(x1, y1, x2, y2, fill);
    if (g_Render.Rect) g_Render.Rect(x1, y1, x2, y2, border);
}

void DrawDialog(const OptionsState *s, int frame) {
    const int c = s->charWidth;
    // A refused save names its reason on a second line, in a box as wide as it needs (up to the
    // screen's width).
    const bool refused = s->dialog == OPT_DIALOG_MESSAGE && s->loadSave && s->saveError[0];
    int w = 32 * c;
    // With characters 8 wide the box starts at 256. A reason 400 wide asks for 400 + 16 = 416,
    // which a target 640 wide grants; one 320 wide cuts the box to 312.
    if (refused)
        w = std::min(std::max(w, Font_TextWidth(s->saveError, s->font) + 2 * c), g_RenderTarget.width - 8);
    const int x = (g_RenderTarget.width - w) / 2;
    // Below the items; on a screen too short for that, as low as it fits.
    const int h = (refused ? 4 : 3) * s->lineStep;
    int y = s->boxY + s->boxHeight + s->lineStep;
    // The box may then cover part of the items, which is why Options_Draw draws the dialog last.
    if (y + h >= g_RenderTarget.height - 4) y = g_RenderTarget.height - 4 - h;
    DrawBox(x, y, x + w, y + h, Colour(84, 84, 136), Colour(56, 56, 96));
    const int top = y + s->lineStep, base = Font_Baseline(s->font, top);
    if (refused) {
        Font_Print("Options Not Saved", s->font, x + w / 2, base, FONT_ALIGN_CENTER, 0, 256, 256, 256);
        // (what the box cannot hold is left out: the status log has the whole reason)
        char line[sizeof s->saveError];
        // The count must not go below 0: printf takes a negative precision as none given and would
        // write the whole text.
        const int fit = std::max(0, Font_FitChars(s->saveError, s->font, w - 2 * c, 0));
        std::snprintf(line, sizeof line, "%.*s", fit, s->saveError);
        Font_Print(line, s->font, x + c, Font_Baseline(s->font, top + s->lineStep), FONT_ALIGN_LEFT, 0, 256,
                   256, 256);
        return;
    }
    if (s->dialog == OPT_DIALOG_MESSAGE) {
        Font_Print(s->loadSave ? "Options Saved" : "Options Loaded", s->font, x + w / 2, base,
                   FONT_ALIGN_CENTER, 0, 256, 256, 256);
        return;
    }
    Font_Print("Reset default values?", s->font, x + c, base, FONT_ALIGN_LEFT, 0, 256, 256, 256);
    // Measured from the right edge: "Yes" is three characters wide, so starting four from the edge
    // leaves a margin of one. The highlight below is three characters wide for either answer.
    const int noX = x + w - 8 * c, yesX = x + w - 4 * c;
    const int answerX = s->dialogAnswer ? yesX : noX;
    if (g_Render.FillAdd) {
        const int level = PulseLevel(frame);
        g_Render.FillAdd(answerX - 5, top, answerX + 3 * c + 4, top + s->lineHeight - 1,
                         Colour(level, level, level));
    }
    const int on = 256, off = 192;
    const int no = s->dialogAnswer ? off : on, yes = s->dialogAnswer ? on : off;
    Font_Print("No", s->font, noX, base, FONT_ALIGN_LEFT, 0, no, no, no);
    Font_Print("Yes", s->font, yesX, base, FONT_ALIGN_LEFT, 0, yes, yes, yes);
}

} // namespace

// Walks 20, 40, 60, 80, 99 and then -1, shown as "None", without wrapping: left at 20 and right at
// -1 change nothing. 99 and -1 do not fit the step of 20 and are handled before the sums.
int Options_StepTime(int time, int direction) {
    if (direction < 0) {
        if (time == 99) return 80;
        if (time == -1) return 99;
        return time > 20 ? time - 20 : time;
    }
    if (direction > 0) {
        // Without this test -1 would count as below 80 and step to 19.
        if (time == -1) return -1;
        if (time == 99) return -1;
        if (time == 80) return 99;
        return time < 80 ? time + 20 : time;
    }
    return time;
}

void Options_ValueText(int page, int item, int player, char *out, int size) {
    GameVarsRec *g = GameVars;
    // Items without a value leave the text empty, and Options_Draw prints it as it is. The buffer
    // therefore needs room for at least one character.
    out[0] = 0;
    auto volume = [&](int v) {
        if (v == -1)
            std::snprintf(out, (size_t)size, "Off");
        else if (v == 101)
            std::snprintf(out, (size_t)size, "Max");
        else
            std::snprintf(out, (size_t)size, "%i", v);
    };
    if (page == OPTIONS_PAGE_MAIN) {
        switch (item) {
        case OPT_DIFFICULTY: {
            const int d = g->rules->difficulty;
            // Levels 1 and 2 read "Easy", 3 to 5 "Medium", and from 6 up "Hard", each with its
            // number.
            std::snprintf(out, (size_t)size, "%s %i", d <= 2 ? "Easy" : d <= 5 ? "Medium" : "Hard", d);
            break;
        }
        case OPT_LIFE:
            std::snprintf(out, (size_t)size, "%i%%", g->rules->lifeOption);
            break;
        case OPT_TIME:
            if (g->rules->timeOption == -1)
                std::snprintf(out, (size_t)size, "None");
            else
                std::snprintf(out, (size_t)size, "%i", g->rules->timeOption);
            break;
        case OPT_SPEED:
            if (g->gameSpeedOption == 0)
                std::snprintf(out, (size_t)size, "Normal");
            else
                std::snprintf(out, (size_t)size, "%s %i", g->gameSpeedOption > 0 ? "Fast" : "Slow",
                              g->gameSpeedOption > 0 ? g->gameSpeedOption : -g->gameSpeedOption);
            break;
        case OPT_MASTER_VOLUME:
            volume(g->optMasterVolume);
            break;
        case OPT_WAV_VOLUME:
            volume(g->optWavVolume);
            break;
        case OPT_BGM_VOLUME:
            volume(g->optBgmVolume);
            break;
        default:
            break;
        }
    } else if (page == OPTIONS_PAGE_INPUT) {
        // Only the joystick type has a value on this page, and player picks whose it is; a player
        // other than 0 or 1 gets the empty text.
        if (item != OPT_JOYSTICK || player < 0 || player > 1) return;
        const int t = g->input->joystickType[player];
        if (t == 0)
            std::snprintf(out, (size_t)size, "Disabled");
        else if (t == 1)
            std::snprintf(out, (size_t)size, "Enabled");
        else if (t >= 4 && t <= 8)
            std::snprintf(out, (size_t)size, "%i button", t);
        else if (t >= 20 && t <= 23)
            std::snprintf(out, (size_t)size, "Pad %c", 'A' + (t - 20));
        else
            std::snprintf(out, (size_t)size, "%i", t);
    } else {
        if (item == OPT_TEAM_LIFE) {
            std::snprintf(out, (size_t)size, "%i%%", g->rules->team1VS2Life);
        } else if (item == OPT_TEAM_KO) {
            static const char *const kTexts[3] = {"Team loses", "AI keeps fighting", "Control AI"};
            const int v = g->rules->teamLoseOnKO;
            // Guards the table's index; a number outside it is shown as it stands.
            if (v >= 0 && v <= 2)
                std::snprintf(out, (size_t)size, "%s", kTexts[v]);
            else
                std::snprintf(out, (size_t)size, "%i", v);
        }
    }
}

// Loads on the first call and hands out the same font until Options_FreeFont, so a later change of
// the game height does not resize it by itself. The result is null when neither the file nor a
// system font is there, and the next call then tries again.
Font *Options_GetFont(void) {
    if (g_font) return g_font;
    GameVarsRec *g = GameVars;
    // The size grows with the game height above 240 lines: 480 gives 20. At 240 or less it stays
    // at 10.
    const int size = g->gameHeight > 240 ? g->gameHeight * 10 / 240 : 10;
    g_font = Font_Load("font/options.def", size);
    g_fontIsSystem = g_font == nullptr;
    if (!g_font) g_font = g->systemFont[1] ? g->systemFont[1] : g->systemFont[0];
    return g_font;
}

void Options_FreeFont(void) {
    // A borrowed system font is only forgotten. OptionsState keeps its own copy of the pointer
    // from Options_Init, so this must not run while the options loop does.
    if (g_font && !g_fontIsSystem) Font_Free(g_font);
    g_font = nullptr;
    g_fontIsSystem = false;
}

// Makes the context with a working record the size of OptionsState. The record belongs to the
// caller, who frees ctx->user after the loop, as Options_Run does.
int Options_InitContext(LoopContext *ctx, ScreenContext *screen) {
    if (!Screen_MakeContext(ctx, screen, sizeof(OptionsState))) return 0;
    ctx->noMatchLayer = 1;
    ctx->init = Options_Init;
    ctx->exit = Options_Exit;
    ctx->logic = Options_Logic;
    ctx->update = Screen_NoOpCallback;
    ctx->draw = Options_Draw;
    return 1;
}

OptionInfo &Options_Info(MotifVars *motif) {
    return Motif_Settings<OptionInfo>(motif, GAMEFLOW_OPTIONS);
}

int Options_ReadMotif(TxtParse *tp, MotifVars *motif) {
    // A missing group ends the read before any setting is touched.
    if (!Motif_RequiredGroup(tp, "Option Info")) return 0;
    OptionInfo *o = &Options_Info(motif);
    // Set before the two keys are read into the same fields.
    o->fadeInTime = o->fadeOutTime = 10;
    TP_GetInt(tp, "fadein.time", &o->fadeInTime);
    TP_GetInt(tp, "fadeout.time", &o->fadeOutTime);
    MotifSound_Read(tp, "cursor.move.snd", &o->cursorMove);
    MotifSound_Read(tp, "cursor.done.snd", &o->cursorDone);
    MotifSound_Read(tp, "cancel.snd", &o->cancel);
    Elem_Read("title", &o->title, tp, motif->elemSerial);
    StatusLog_Printf("OK\n");
    return 1;
}

GameflowState Options_Run(ScreenContext &screen) {
    StatusLog_Printf("Entering options screen.\n");
    LoopContext ctx;
    if (!Options_InitContext(&ctx, &screen)) return GAMEFLOW_EXIT;
    int ran = RunLoop(&ctx);
    // Freed only after the loop has ended, since the callbacks, Options_Exit among them, work on
    // this record.
    std::free(ctx.user);
    return ran ? GAMEFLOW_TITLE : GAMEFLOW_EXIT;
}

int Options_Init(LoopContext *ctx, void *user) {
    OptionsState *s = StateOf(user);
    std::memset(s, 0, sizeof *s);
    s->font = Options_GetFont();
    // Without a font nothing could be measured or drawn, so the screen refuses to start.
    if (!s->font) return 0;
    s->lineHeight = s->font->sizeHeight + s->font->spacingY;
    // The digit 0 stands in for the width of any character; box widths and margins are multiples
    // of it.
    s->charWidth = Font_CharWidth('0', s->font) + s->font->spacingX;
    // A negative spacing in the font could bring the width to 0 or less and collapse the box.
    if (s->charWidth < 1) s->charWidth = 1;
    s->lineGap = s->lineHeight / 6;
    s->fillColour = Colour(128, 96, 64);
    s->borderColour = Colour(64, 48, 32);
    OpenPage(s, OPTIONS_PAGE_MAIN);
    // OpenPage has just set this flag; cleared here, the first frame of the screen is drawn and
    // not skipped.
    s->pageChanged = 0;
    s->loadSave = 0;
    ctx->background = ctx->screen->motif->backgrounds[MOTIF_BG_OPTION];
    ctx->backgroundScale = (float)ctx->screen->motif->motifScale;
    ctx->music = nullptr;
    ctx->fadeInTime = Options_Info(ctx->screen->motif).fadeInTime;
    StatusLog_Printf("Options screen init\n");
    return 1;
}

int Options_Exit(LoopContext *, void *user) {
    // Clears the record but does not free it, and leaves the font loaded for the next visit.
    std::memset(StateOf(user), 0, sizeof(OptionsState));
    StatusLog_Printf("End of options screen loop\n");
    return 1;
}

// Works in a fixed order: input is taken in, then the cursor moves, then an open dialog takes what
// is left, then the page acts, and last a choice still standing ends the screen. Each stage clears
// what it has used, so one press does not act twice.
int Options_Logic(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    OptionsState *s = StateOf(user);
    const OptionInfo &o = Options_Info(ctx->screen->motif);
    if (ctx->finishing) return 1;
    uint64_t menu = ctx->menuCommands & 0xFFFFFFFFu;
    int key = ctx->key;
    const bool close = g_CloseWindow != 0;
    // Bit 32 tells which player gave the commands: 0 or 1, used as the index of that player's
    // cursor.
    const int p = (int)((ctx->menuCommands >> 32) & 1);
    // The request to close the window is read apart from the key, so it is not dropped here.
    if (s->swallow > 0) {
        menu = 0;
        key = 0;
        --s->swallow;
    }
    // The cursor of the player who gave the input.
    const bool message = s->dialog == OPT_DIALOG_MESSAGE && s->page == OPTIONS_PAGE_MAIN;
    // The defaults question holds the cursor still until it is answered, while a message closes as
    // soon as the cursor moves.
    if ((s->dialog == OPT_DIALOG_NONE || message) && (menu & (kUp | kDown))) {
        const int n = s->itemCount;
        // Adding n - 1 steps back without going negative: on twelve items, up from 0 gives 11, the
        // last one.
        s->cursor[p] = (s->cursor[p] + ((menu & kUp) ? n - 1 : 1)) % n;
        // With one column the players share one cursor; on the input page each moves in a column
        // of its own.
        if (s->columns == 1) s->cursor[1 - p] = s->cursor[p];
        PlaySound(ctx->screen->motif, o.cursorMove);
        s->dialog = OPT_DIALOG_NONE;
    }
    s->chosen = (menu & kButtons) ? 1 : 0;
    if (s->chosen) s->chooser = p;
    int d = (menu & kRight) ? 1 : (menu & kLeft) ? -1 : 0;
    if (s->dialog != OPT_DIALOG_NONE) {
        if ((menu & kLeft) || key == KEY_ESCAPE) s->dialogAnswer = 0;
        if (menu & kRight) s->dialogAnswer = 1;
        if (s->chosen || key == KEY_ESCAPE || close) {
            s->dialogAnswered = 1;
            // The press is used up by the answer; left set, it would also choose the item under
            // the cursor.
            s->chosen = 0;
        }
        // Escape answers the dialog and must not also count as the shortcut that leaves the page.
        if (key == KEY_ESCAPE) key = 0;
        // Left and right belong to the answer while a dialog is open, so the value behind it stays
        // unchanged.
        d = 0;
    }

    switch (s->page) {
    case OPTIONS_PAGE_MAIN:
        if (d) ChangeMainValue(s, s->cursor[p], d);
        if (s->dialog != OPT_DIALOG_NONE) {
            if (s->dialogAnswered) {
                // Reached by a message too, so both the kind of dialog and the answer are checked
                // before anything is reset.
                if (s->dialog == OPT_DIALOG_DEFAULTS && s->dialogAnswer == 1) Options_SetDefaults();
                s->dialog = OPT_DIALOG_NONE;
            }
        } else if (key == KEY_ESCAPE || close || key == OPT_KEY_F1 || key == OPT_KEY_F2) {
            const int item = key == OPT_KEY_F1   ? OPT_INPUT_CONFIG
                             : key == OPT_KEY_F2 ? OPT_TEAM_CONFIG
                                                 : OPT_RETURN_MAIN;
            // A shortcut puts the cursor on its item and counts as a press there, so it takes the
            // same path through ChooseMain as a button. Closing the window chooses the return to
            // the main menu.
            s->cursor[0] = s->cursor[1] = item;
            s->chosen = 1;
            s->chooser = p;
        }
        if (s->chosen) ChooseMain(s, ctx);
        break;
    case OPTIONS_PAGE_INPUT:
        if (d && s->cursor[p] == OPT_JOYSTICK) {
            int &type = g->input->joystickType[p];
            const int before = type;
            if (d < 0) type = 0;
            // Right only turns a disabled joystick on, so a type such as 6 ("6 button") is kept.
            // Left followed by right turns it into 1, plain "Enabled".
            if (d > 0 && type == 0) type = 1;
            if (type != before) ApplyJoystickTypes();
        }
        if (key == KEY_ESCAPE || close || key == OPT_KEY_F1 || key == OPT_KEY_F2) {
            // Only this player's cursor moves, as the columns are separate. Closing the window
            // from here leads back to the main page first, not straight out of the screen.
            s->cursor[p] = key == OPT_KEY_F1   ? OPT_KEY_CONFIG
                           : key == OPT_KEY_F2 ? OPT_JOY_CONFIG
                                               : OPT_INPUT_RETURN;
            s->chosen = 1;
            s->chooser = p;
        }
        if (s->chosen) ChooseInput(s, ctx);
        break;
    default:
        if (d && s->cursor[p] == OPT_TEAM_LIFE)
            g->rules->team1VS2Life = Step(g->rules->team1VS2Life, d, 10, 100, 300);
        if (d && s->cursor[p] == OPT_TEAM_KO)
            g->rules->teamLoseOnKO = Step(g->rules->teamLoseOnKO, d, 1, 0, 1);
        if (key == KEY_ESCAPE || close) {
            s->cursor[0] = s->cursor[1] = OPT_TEAM_RETURN;
            s->chosen = 1;
            s->chooser = p;
        }
        if (s->chosen) ChooseTeam(s, ctx);
        break;
    }

    // Only the main page's return item leaves the flag set this far. The check against the
    // previous call starts the fade and its sound once, not again on each call while the flag
    // stays set.
    if (s->chosen && !s->chosenBefore && !ctx->finishing) {
        Screen_FadeOut(ctx, o.fadeOutTime);
        PlaySound(ctx->screen->motif, o.cancel);
    }
    s->chosenBefore = s->chosen;
    return 1;
}

// The page's title in the text element's font, bank, alignment and colours at its offset (the
// element's own text gives way to the page's).
static void DrawTitleText(const MotifVars *motif, const MatchState *ms, const DisplayElem &title,
                          const char *text) {
    FontSpec spec;
    FontSpec_Clear(&spec);
    // For a text element the group is the font's number in the motif and the number its bank. A
    // group outside 0 to 9 becomes -1.
    spec.index = title.group >= 0 && title.group <= 9 ? title.group : -1;
    spec.bank = title.number;
    spec.alignment = title.alignment;
    spec.red = title.red;
    spec.green = title.green;
    spec.blue = title.blue;
    FontSpec_Draw(motif, ms, &spec, text, title.offsetX, title.offsetY);
}

int Options_Draw(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    OptionsState *s = StateOf(user);
    // Tested before skipDrawing, so the flag is used up by the next call even when that frame
    // would not be drawn anyway.
    if (s->pageChanged) {
        s->pageChanged = 0;
        return 1;
    }
    if (g->skipDrawing || !s->font) return 1;
    const PageInfo &page = kPages[s->page];
    const int c = s->charWidth;
    // Item text starts at boxX and values end one character short of the box's right edge, so the
    // extra character on the left makes the margins equal.
    DrawBox(s->boxX - c, s->boxY - 14, s->boxX + s->boxWidth, s->boxY + s->boxHeight, s->fillColour,
            s->borderColour);
    const DisplayElem &title = Options_Info(ctx->screen->motif).title;
    if (title.kind == ELEM_TEXT)
        DrawTitleText(ctx->screen->motif, ctx->match->state, title, page.title);
    else
        Font_Print(page.title, s->font, g_RenderTarget.width / 2,
                   Font_Baseline(s->font, s->boxY - 30 - s->lineHeight / 2), FONT_ALIGN_CENTER, 0, 256, 256,
                   256);
    // One-column pages keep half a line free above and below their items.
    const int top = s->boxY + (page.columns == 1 ? s->lineStep / 2 : 0);
    if (s->page == OPTIONS_PAGE_INPUT) {
        const int base = Font_Baseline(s->font, top);
        // A quarter and three quarters of the width are the middles of the two columns.
        Font_Print("PLAYER 1", s->font, s->boxX + s->boxWidth / 4, base, FONT_ALIGN_CENTER, 0, 128, 256, 256);
        Font_Print("PLAYER 2", s->font, s->boxX + s->boxWidth * 3 / 4, base, FONT_ALIGN_CENTER, 0, 256, 128,
                   128);
    }
    char value[64];
    // On the input page the column is also the player: it picks the cursor, the joystick type and
    // its dimming.
    for (int col = 0; col < page.columns; ++col) {
        const int left = s->boxX + col * s->columnWidth;
        const int right = left + s->columnWidth - c;
        for (int i = 0; i < page.items; ++i) {
            const int lineTop = top + LineOf(s->page, i) * s->lineStep;
            const int base = Font_Baseline(s->font, lineTop);
            // On a one-column page cursor 0 is enough, since Options_Logic keeps both cursors
            // equal there.
            const bool current = s->cursor[col] == i && (page.columns == 2 || col == 0);
            if (current && g_Render.FillAdd) {
                const int level = PulseLevel(ctx->frameCount);
                g_Render.FillAdd(left - 5, lineTop, right + 4, lineTop + s->lineHeight - 1,
                                 Colour(level, level, level));
            }
            const int grey = current ? 256 : 192;
            Font_Print(page.names[i], s->font, left, base, FONT_ALIGN_LEFT, 0, grey, grey, grey);
            if (const char *hint = HintOf(s->page, i)) {
                Font_Print(hint, s->font, right, base, FONT_ALIGN_RIGHT, 0, 256, 256, 128);
                continue;
            }
            // Load or Save is a choice held in the screen's own record, not a setting in GameVars,
            // so Options_ValueText does not know it.
            if (s->page == OPTIONS_PAGE_MAIN && i == OPT_LOAD_SAVE)
                std::snprintf(value, sizeof value, "%s", s->loadSave ? "Save" : "Load");
            else
                Options_ValueText(s->page, i, col, value, (int)sizeof value);
            // A joystick type for a player without a joystick is dimmed: dark on the box's
            // brown, which a mid grey would melt into.
            int shade = grey;
            if (s->page == OPTIONS_PAGE_INPUT && i == OPT_JOYSTICK && !g->input->usesJoystick[col])
                shade = 32;
            Font_Print(value, s->font, right, base, FONT_ALIGN_RIGHT, 0, shade, shade, shade);
        }
    }
    if (s->dialog != OPT_DIALOG_NONE) DrawDialog(s, ctx->frameCount);
    return 1;
}
