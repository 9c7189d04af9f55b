// Versus, victory, continue, result and win screens (see matchscreens.h).
#include "engine/runtime/screens/matchscreens.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio/bgm.h"
#include "engine/characters/charcache.h"
#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/match/match.h"
#include "engine/records/playerrec.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/loop/frameloop.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/screens/optionsscreen.h"
#include "engine/runtime/loop/screenctx.h"
#include "engine/runtime/base/screencoords.h"
#include "engine/scene/displayelem.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

// A, B, C, X, Y, Z and Start of the runner's menu bits; left and right.
const uint32_t kButtons = 0x7F0, kLeft = 0x8, kRight = 0x2;
// The continue screen answers only after its chooser has let go of every button for a quarter of
// a second (see Continue_Logic).
const int kContinueQuietFrames = 15;

bool Canceled(const LoopContext *ctx) {
    return ctx->key == KEY_ESCAPE || ctx->quitRequested || g_CloseWindow;
}

// The screen's context (Screen_MakeContext) with the no-op post-draw of the screens around a
// match.
bool MakeContext(LoopContext *ctx, ScreenContext *screen, size_t userSize) {
    if (!Screen_MakeContext(ctx, screen, userSize)) return false;
    ctx->postDraw = Screen_NoOpCallback;
    return true;
}

const SelectCell *CellOf(int rosterIndex) {
    const RosterTable &r = *Roster_Table();
    if (rosterIndex < 0 || rosterIndex >= r.count || !r.entries || !r.cells) return nullptr;
    const int cell = r.entries[rosterIndex].cell;
    return cell >= 0 && cell < r.rows * r.columns ? &r.cells[cell] : nullptr;
}

// The cells of the members of record `record` of both sides.
void TakeCells(const MatchState *ms, PortraitScreenState *s, int record) {
    for (int side = 0; side < 2; ++side) {
        const TeamSide &team = *Match_Team(ms, side);
        for (int k = 0; k < 4; ++k)
            s->cells[side][k] = nullptr;
        if (record < 0 || record >= TEAM_RECORDS) continue;
        const TeamRec &rec = team.records[record];
        for (int k = 0; k < rec.memberCount && k < TEAM_MEMBERS; ++k)
            s->cells[side][k] = CellOf(rec.members[k].rosterIndex);
    }
}

bool HasSprite(const SelectCell *cell, int group, int number) {
    return cell && cell->sprites && SprSet_FindSprite(cell->sprites, group, number) >= 0;
}

// ---- versus and victory ----------------------------------------------------------------

// The shared logic and update of the versus and victory screens: a button of either player fades
// out; cancel stops a running pre-cache job and fades out over 10 frames; after `time` frames the
// screen fades out by itself.
int PortraitLogic(LoopContext *ctx, int fadeOutTime) {
    if (ctx->finishing) {
        if (ctx->fadeOutCount > 0 && (ctx->key == KEY_ESCAPE || g_CloseWindow)) ctx->fadeOutCount = 0;
        return 1;
    }
    if (ctx->menuCommands & kButtons) Screen_FadeOut(ctx, fadeOutTime);
    return 1;
}

int PortraitUpdate(LoopContext *ctx, int time, int fadeOutTime) {
    if (ctx->quitRequested) {
        if (!ctx->finishing) {
            Precache_Cancel();
            ctx->result = 1;
            Screen_FadeOut(ctx, 10);
        }
    } else if (ctx->frameCount >= time && !ctx->finishing) {
        Screen_FadeOut(ctx, fadeOutTime);
    }
    return 1;
}

// The versus and victory screens begin: the cells of team record `record` of both sides, the
// motif's background and music of the screen, its fade-in.
void BeginPortraits(LoopContext *ctx, void *user, int record, int background, int music, int fadeInTime) {
    MotifVars *m = ctx->screen->motif;
    TakeCells(ctx->match->state, (PortraitScreenState *)user, record);
    ctx->background = m->backgrounds[background];
    ctx->backgroundScale = (float)m->motifScale;
    BGMDesc *track = &m->music[music];
    ctx->music = BGMDesc_Path(track)[0] ? track : nullptr;
    ctx->fadeInTime = fadeInTime;
}

// ---- continue, result and win ----------------------------------------------------------

// The other side leaves; the side's players pose into `state`, 50 of the 320-wide screen apart
// (Match_PoseSide).
void Pose(MatchState *ms, PoseScreenState *s, int side, int state, bool activate, bool noCommands) {
    Match_DeactivateSide(ms, 3 - side);
    s->side = side;
    Match_PoseSide(ms, side, state, ScaleFrom320(50.0f), activate, noCommands);
}

// The input player of a side (its input assignment), 0 or 1.
int InputPlayerOf(const MatchState *ms, int side) {
    const int i = Match_SideInput(ms, side == 2 ? 1 : 0);
    return i == 1 ? 1 : 0;
}

bool FromPlayer(const LoopContext *ctx, int player) {
    return (int)((ctx->menuCommands >> 32) & 1) == player;
}

// Whether an input player holds one of its buttons (A, B, C, X, Y, Z, Start) now, on the keyboard
// or a pad (the merged states, under the player's default keys).
bool HoldsAButton(int player) {
    const int *keys = GameVars->input->keysDefault[player == 1 ? 1 : 0];
    for (int slot = KEYSLOT_A; slot <= KEYSLOT_START; ++slot)
        if (Input_MergedState(KeyCode_Normalize(keys[slot]))) return true;
    return false;
}

int PoseExit(LoopContext *, void *user) {
    std::memset(user, 0, sizeof(PoseScreenState));
    return 1;
}

// The result and win screens wait for a button of their posing human player: they set the fight's
// wait state to 1, and the match's command step (which runs between the screen's logic and its
// update) takes it to 2 on that player's button press, one the frame's last key (what the
// screen's logic reads itself) may hide.
void WaitForButton(MatchState *ms) {
    Match_WaitForButton(ms);
}

// Result and win: a button of the posing side's player, or cancel, fades out.
int PoseLogic(LoopContext *ctx, void *user, int fadeOutTime) {
    PoseScreenState *s = (PoseScreenState *)user;
    if (ctx->finishing) {
        if (ctx->fadeOutCount > 0 && (ctx->key == KEY_ESCAPE || g_CloseWindow)) ctx->fadeOutCount = 0;
        return 1;
    }
    const bool button =
        (ctx->menuCommands & kButtons) && FromPlayer(ctx, InputPlayerOf(ctx->match->state, s->side));
    if (button || Canceled(ctx)) Screen_FadeOut(ctx, fadeOutTime);
    return 1;
}

// Fades out on the frame `time`, or once the match has taken a button of the posing player (if
// not done already), then darkens the scene.
int PoseUpdate(LoopContext *ctx, int time, int fadeOutTime) {
    MatchState *ms = ctx->match->state;
    const bool button = Match_ButtonTaken(ms);
    if ((ctx->frameCount == time || button) && !ctx->finishing) Screen_FadeOut(ctx, fadeOutTime);
    Screen_DarkenPalFX(ms);
    return 1;
}

// The part of the game flow's row of a state that runs a screen around a match, or null.
const MatchScreenLoop *AroundOf(GameflowState state) {
    const ScreenRow *row = Gameflow_Row(state);
    return row && row->around.name ? &row->around : nullptr;
}

// A text and its black copy one pixel lower right, in the large system font at motif (x, y).
void PrintShadowed(const MotifVars *motif, const char *text, float x, float y, int alignment, int grey) {
    GameVarsRec *g = GameVars;
    Font *font = g->systemFont[1] ? g->systemFont[1] : g->systemFont[0];
    if (!font) return;
    const float k = (float)motif->motifScale;
    Font_PrintScaled(text, font, x * k + 1, y * k + 1, k, k, alignment, 0, 0, 0, 0);
    Font_PrintScaled(text, font, x * k, y * k, k, k, alignment, 0, grey, grey, grey);
}

// "Entering <name> screen.", then the row's screen unless `shown` is false: -1 when its loop
// context cannot be made, 0 when it is not shown, else what its loop answered, with the screen's
// result (1: canceled) in *result.
int RunRow(GameflowState state, ScreenContext &screen, bool shown = true, int *result = nullptr) {
    const MatchScreenLoop &row = *AroundOf(state);
    StatusLog_Printf("Entering %s screen.\n", row.name);
    if (!shown) return 0;
    LoopContext ctx;
    if (!MatchScreen_InitContext(state, &ctx, &screen)) return -1;
    const int ran = RunLoop(&ctx);
    std::free(ctx.user);
    if (result) *result = ctx.result;
    return ran;
}

// A screen that poses the players and then goes on to `next`: the music is unloaded first, and a
// screen the motif does not show goes on at once; the title when its loop did not run, and when
// its context could not be made the players it would have posed go.
GameflowState RunPosing(GameflowState state, GameflowState next, ScreenContext &screen) {
    BGMUnload();
    if (!MatchScreen_Shown(screen.motif, state)) return next;
    const int ran = RunRow(state, screen);
    if (ran < 0) Match_ReleasePlayers(screen.match->state);
    return ran > 0 ? next : GAMEFLOW_TITLE;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The rows' callbacks and switches (the game flow's table, gameflow.cpp)
// ---------------------------------------------------------------------------------------

int Versus_Logic(LoopContext *ctx, void *) {
    return PortraitLogic(ctx, Versus_Info(ctx->screen->motif).fadeOutTime);
}

int Versus_Update(LoopContext *ctx, void *) {
    const VSScreenInfo &v = Versus_Info(ctx->screen->motif);
    return PortraitUpdate(ctx, v.time, v.fadeOutTime);
}

int Victory_Logic(LoopContext *ctx, void *) {
    return PortraitLogic(ctx, Victory_Info(ctx->screen->motif).fadeOutTime);
}

int Victory_Update(LoopContext *ctx, void *) {
    const VictoryScreenInfo &v = Victory_Info(ctx->screen->motif);
    return PortraitUpdate(ctx, v.time, v.fadeOutTime);
}

int Portrait_Exit(LoopContext *, void *user) {
    std::memset(user, 0, sizeof(PortraitScreenState));
    return 1;
}

int Continue_Update(LoopContext *ctx, void *) {
    Screen_DarkenPalFX(ctx->match->state);
    return 1;
}

int Result_Logic(LoopContext *ctx, void *user) {
    return PoseLogic(ctx, user, Result_Info(ctx->screen->motif).fadeOutTime);
}

int Result_Update(LoopContext *ctx, void *) {
    const SurvivalResultsInfo &r = Result_Info(ctx->screen->motif);
    return PoseUpdate(ctx, r.showTime, r.fadeOutTime);
}

int WinScreen_Logic(LoopContext *ctx, void *user) {
    return PoseLogic(ctx, user, WinScreen_Info(ctx->screen->motif).fadeOutTime);
}

int WinScreen_Update(LoopContext *ctx, void *) {
    const WinScreenInfo &w = WinScreen_Info(ctx->screen->motif);
    return PoseUpdate(ctx, w.poseTime, w.fadeOutTime);
}

int Pose_WaitExit(LoopContext *ctx, void *user) {
    Match_EndWait(ctx->match->state);
    return PoseExit(ctx, user);
}

int Victory_Shown(MotifVars *motif) {
    return Victory_Info(motif).enabled;
}

int Continue_Shown(MotifVars *motif) {
    return Continue_Info(motif).enabled;
}

int Result_Shown(MotifVars *motif) {
    return Result_Info(motif).enabled;
}

int WinScreen_Shown(MotifVars *motif) {
    return WinScreen_Info(motif).enabled;
}

void Result_Fades(MotifVars *motif, int *fadeIn, int *fadeOut) {
    const SurvivalResultsInfo &r = Result_Info(motif);
    *fadeIn = r.fadeInTime;
    *fadeOut = r.fadeOutTime;
}

void WinScreen_Fades(MotifVars *motif, int *fadeIn, int *fadeOut) {
    const WinScreenInfo &w = WinScreen_Info(motif);
    *fadeIn = w.fadeInTime;
    *fadeOut = w.fadeOutTime;
}

// ---------------------------------------------------------------------------------------
// Shared
// ---------------------------------------------------------------------------------------

int MatchScreen_InitContext(GameflowState state, LoopContext *ctx, ScreenContext *screen) {
    const MatchScreenLoop *row = AroundOf(state);
    if (!row) return 0;
    if (!MakeContext(ctx, screen, row->posesPlayers ? sizeof(PoseScreenState) : sizeof(PortraitScreenState)))
        return 0;
    if (row->posesPlayers)
        ctx->posesPlayers = 1;
    else
        ctx->noMatchLayer = 1;
    if (row->fades) row->fades(screen->motif, &ctx->fadeInTime, &ctx->fadeOutTime);
    ctx->init = row->init;
    ctx->exit = row->exit;
    ctx->logic = row->logic;
    ctx->update = row->update;
    ctx->draw = row->draw;
    return 1;
}

bool MatchScreen_Shown(MotifVars *motif, GameflowState state) {
    const MatchScreenLoop *row = AroundOf(state);
    return row && (!row->shown || (motif && row->shown(motif)));
}

bool MatchScreen_PosesPlayers(MotifVars *motif, GameflowState state) {
    const MatchScreenLoop *row = AroundOf(state);
    return motif && row && row->posesPlayers && MatchScreen_Shown(motif, state);
}

void Screen_DarkenPalFX(MatchState *ms) {
    Match_DarkenPlayers(ms);
}

void Screen_FormatNumber(const char *format, int value, char *out, size_t size) {
    if (!out || size == 0) return;
    size_t n = 0;
    bool used = false;
    auto put = [&](char c) {
        if (n + 1 < size) out[n++] = c;
    };
    for (const char *p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else if (!used && p[0] == '%' && (p[1] == 'i' || p[1] == 'd')) {
            char number[16];
            std::snprintf(number, sizeof number, "%i", value);
            for (const char *q = number; *q; ++q)
                put(*q);
            used = true;
            ++p;
        } else {
            put(*p);
        }
    }
    out[n] = 0;
}

// ---------------------------------------------------------------------------------------
// Versus screen
// ---------------------------------------------------------------------------------------

int Versus_Skipped(const MotifVars *motif) {
    const bool demoVersus = motif && motif->demo.versusEnabled;
    return GameVars->match->quickVersus || (GameVars->match->demoMode && !demoVersus);
}

GameflowState Versus_Run(ScreenContext &screen) {
    if (Versus_Skipped(screen.motif)) return GAMEFLOW_MATCH;
    MatchState *ms = screen.match->state;
    if (Precache_Enabled()) {
        for (int i = 0; i < 2; ++i) {
            const TeamSide &side = *Match_Team(ms, i);
            Precache_QueueList(
                &side.records[side.current >= 0 && side.current < TEAM_RECORDS ? side.current : 0]);
        }
        Precache_StartThread();
    }
    int canceled = 0;
    GameflowState next = GAMEFLOW_TITLE;
    if (RunRow(GAMEFLOW_VERSUS, screen, true, &canceled) > 0) {
        next = canceled ? GAMEFLOW_SERIES : GAMEFLOW_MATCH;
        if (canceled) StatusLog_Printf("Canceled versus screen.\n");
    }
    Precache_Wait();
    return next;
}

VSScreenInfo &Versus_Info(MotifVars *motif) {
    return Motif_Settings<VSScreenInfo>(motif, GAMEFLOW_VERSUS);
}

int Versus_ReadMotif(TxtParse *tp, MotifVars *motif) {
    if (!Motif_RequiredGroup(tp, "VS Screen")) return 0;
    VSScreenInfo *v = &Versus_Info(motif);
    v->time = 150;
    v->fadeInTime = v->fadeOutTime = 0;
    TP_GetInt(tp, "time", &v->time);
    TP_GetInt(tp, "fadein.time", &v->fadeInTime);
    TP_GetInt(tp, "fadeout.time", &v->fadeOutTime);
    for (int i = 0; i < 2; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "p%i", i + 1);
        Elem_Read(key, &v->player[i], tp, motif->elemSerial);
        if (v->player[i].kind == ELEM_EMPTY) {
            // The character's own large portrait, facing the middle.
            DisplayElem &e = v->player[i];
            e.kind = ELEM_SPRITE;
            e.group = 9000;
            e.number = 1;
            e.facing = i == 0 ? 1 : -1;
            e.scaleX = e.scaleY = 1.0f;
            std::snprintf(key, sizeof key, "p%i.scale", i + 1);
            TP_GetTuple(tp, key, "%f,%f", &e.scaleX, &e.scaleY);
            std::snprintf(key, sizeof key, "p%i.pos", i + 1);
            TP_GetTuple(tp, key, "%f,%f", &e.offsetX, &e.offsetY);
        }
        v->nameOffsetX[i] = v->nameOffsetY[i] = 0;
        std::snprintf(key, sizeof key, "p%i.name.offset", i + 1);
        Motif_ReadPair(tp, key, &v->nameOffsetX[i], &v->nameOffsetY[i]);
        std::snprintf(key, sizeof key, "p%i.name.pos", i + 1);
        Motif_ReadPair(tp, key, &v->nameOffsetX[i], &v->nameOffsetY[i]);
        std::snprintf(key, sizeof key, "p%i.name.font", i + 1);
        FontSpec_Read(&v->nameFont[i], tp, key);
        v->nameSpacingX[i] = v->nameSpacingY[i] = 0;
        std::snprintf(key, sizeof key, "p%i.name.spacing", i + 1);
        Motif_ReadPair(tp, key, &v->nameSpacingX[i], &v->nameSpacingY[i]);
    }
    Elem_Read("match", &v->match, tp, motif->elemSerial);
    StatusLog_Printf("OK\n");
    return 1;
}

int Versus_Init(LoopContext *ctx, void *user) {
    BeginPortraits(ctx, user, 0, MOTIF_BG_VERSUS, MOTIF_BGM_VERSUS,
                   Versus_Info(ctx->screen->motif).fadeInTime);
    StatusLog_Printf("Versus screen init\n");
    return 1;
}

int Versus_Draw(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    MatchState *ms = ctx->match->state;
    if (g->skipDrawing) return 1;
    const PortraitScreenState *s = (const PortraitScreenState *)user;
    const VSScreenInfo &v = Versus_Info(ctx->screen->motif);
    for (int side = 0; side < 2; ++side) {
        const TeamRec &rec = Match_Team(ms, side)->records[0];
        if (rec.memberCount < 1 || rec.memberCount > 2) continue;
        const SelectCell *first = s->cells[side][0];
        if (HasSprite(first, 9000, 1))
            Elem_DrawSprites(ms, first->sprites, &v.player[side], ctx->screen->motif->fonts, 0, 0,
                             first->scale);
        for (int k = 0; k < rec.memberCount; ++k) {
            const SelectCell *cell = s->cells[side][k];
            if (!cell) continue;
            FontSpec_Draw(ctx->screen->motif, ms, &v.nameFont[side], cell->name,
                          (float)(v.nameOffsetX[side] + k * v.nameSpacingX[side]),
                          (float)(v.nameOffsetY[side] + k * v.nameSpacingY[side]));
        }
    }
    if (Match_ArcadeSide(ms)) {
        DisplayElem match = v.match;
        Screen_FormatNumber(v.match.text, Match_SeriesMatch(ms), match.text, sizeof match.text);
        Elem_DrawMotif(ms, &match, 0, 0);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Victory screen
// ---------------------------------------------------------------------------------------

VictoryScreenInfo &Victory_Info(MotifVars *motif) {
    return Motif_Settings<VictoryScreenInfo>(motif, GAMEFLOW_VICTORY);
}

int Victory_ReadMotif(TxtParse *tp, MotifVars *motif) {
    VictoryScreenInfo *v = &Victory_Info(motif);
    StatusLog_Printf("  Load [Victory Screen]...");
    if (TP_FindGroup(tp, "Victory Screen") < 0) {
        StatusLog_Printf("Couldn't load\n");
    } else {
        v->time = 150;
        TP_GetInt(tp, "enabled", &v->enabled);
        TP_GetInt(tp, "time", &v->time);
        TP_GetInt(tp, "fadein.time", &v->fadeInTime);
        TP_GetInt(tp, "fadeout.time", &v->fadeOutTime);
        Elem_Read("p1", &v->player, tp, motif->elemSerial);
        Motif_ReadPair(tp, "p1.name.offset", &v->nameOffsetX, &v->nameOffsetY);
        FontSpec_Read(&v->nameFont, tp, "p1.name.font");
        Motif_ReadPair(tp, "p1.name.spacing", &v->nameSpacingX, &v->nameSpacingY);
        Elem_Read("winquote", &v->winQuote, tp, motif->elemSerial);
        StatusLog_Printf("OK\n");
    }
    return 1;
}

GameflowState Victory_Run(ScreenContext &screen) {
    if (Versus_Skipped(screen.motif)) return GAMEFLOW_INTRO;
    MatchState *ms = screen.match->state;
    // A drawn match has a winner for the game flow's sake, but nobody won it: no victory is shown.
    const bool drawn = Match_EndedInADraw(ms);
    RunRow(GAMEFLOW_VICTORY, screen, !drawn && MatchScreen_Shown(screen.motif, GAMEFLOW_VICTORY));
    if (drawn) StatusLog_Printf("The match was drawn: no victory screen.\n");
    return Match_ArcadeSide(ms) ? GAMEFLOW_STAGE : GAMEFLOW_SERIES;
}

int Victory_Init(LoopContext *ctx, void *user) {
    BeginPortraits(ctx, user, Match_WinnerRecord(ctx->match->state), MOTIF_BG_VICTORY, MOTIF_BGM_VICTORY,
                   Victory_Info(ctx->screen->motif).fadeInTime);
    StatusLog_Printf("Victory screen init\n");
    return 1;
}

int Victory_Draw(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    MatchState *ms = ctx->match->state;
    const int winner = Match_Winner(ms);
    if ((winner != 1 && winner != 2) || g->skipDrawing) return 1;
    const PortraitScreenState *s = (const PortraitScreenState *)user;
    const VictoryScreenInfo &v = Victory_Info(ctx->screen->motif);
    const SelectCell *cell = s->cells[winner - 1][0];
    if (cell) {
        DisplayElem portrait = v.player;
        bool draw = true;
        if (portrait.kind == ELEM_SPRITE && !HasSprite(cell, portrait.group, portrait.number)) {
            if (ctx->frameCount == 0)
                MessagePrintf("Info: %s has no victory portrait. Using 9000,1.\n", cell->name);
            portrait.group = 9000;
            portrait.number = 1;
            draw = HasSprite(cell, 9000, 1);
        }
        if (draw && cell->sprites)
            Elem_DrawSprites(ms, cell->sprites, &portrait, ctx->screen->motif->fonts, 0, 0, cell->scale);
        FontSpec_Draw(ctx->screen->motif, ms, &v.nameFont, cell->name, (float)v.nameOffsetX,
                      (float)v.nameOffsetY);
    }
    DisplayElem quote = v.winQuote;
    if (Match_VictoryQuote(ms)[0]) quote.longText = Match_VictoryQuote(ms);
    Elem_DrawMotif(ms, &quote, 0, 0);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Continue screen
// ---------------------------------------------------------------------------------------

ContinueScreenInfo &Continue_Info(MotifVars *motif) {
    return Motif_Settings<ContinueScreenInfo>(motif, GAMEFLOW_CONTINUE);
}

int Continue_ReadMotif(TxtParse *tp, MotifVars *motif) {
    if (!Motif_OptionalGroup(tp, "Continue Screen")) return 1;
    ContinueScreenInfo *c = &Continue_Info(motif);
    TP_GetInt(tp, "enabled", &c->enabled);
    Motif_ReadString(tp, "storyboard", c->storyboard, (int)sizeof c->storyboard);
    c->storyboardEnabled = c->storyboard[0] != 0;
    c->posX = 159;
    c->posY = 40;
    Motif_ReadPair(tp, "pos", &c->posX, &c->posY);
    Elem_Read("continue", &c->cont, tp, motif->elemSerial);
    Elem_Read("yes", &c->yes, tp, motif->elemSerial);
    Elem_Read("no", &c->no, tp, motif->elemSerial);
    Elem_Read("yes.active", &c->yesActive, tp, motif->elemSerial);
    Elem_Read("no.active", &c->noActive, tp, motif->elemSerial);
    StatusLog_Printf("OK\n");
    return 1;
}

GameflowState Continue_Run(ScreenContext &screen) {
    if (!MatchScreen_Shown(screen.motif, GAMEFLOW_CONTINUE)) return GAMEFLOW_GAME_OVER;
    MatchState *ms = screen.match->state;
    RunRow(GAMEFLOW_CONTINUE, screen);
    Match_ReleasePlayers(ms); // also when the screen could not run
    if (!Match_Continued(ms)) return GAMEFLOW_GAME_OVER;
    return screen.reselectOnContinue ? GAMEFLOW_SELECT : GAMEFLOW_VERSUS;
}

int Continue_Init(LoopContext *ctx, void *user) {
    MatchState *ms = ctx->match->state;
    PoseScreenState *s = (PoseScreenState *)user;
    const int side = Match_ArcadeSide(ms) == 2 ? 2 : 1;
    Pose(ms, s, side, 5500, false, false);
    s->choice = 1;
    StatusLog_Printf("Continue screen init\n");
    return 1;
}

int Continue_Exit(LoopContext *ctx, void *user) {
    MatchState *ms = ctx->match->state;
    PoseScreenState *s = (PoseScreenState *)user;
    Match_SetContinued(ms, s->choice);
    StatusLog_Printf("End of continue screen loop\n");
    return PoseExit(nullptr, user);
}

int Continue_Logic(LoopContext *ctx, void *user) {
    PoseScreenState *s = (PoseScreenState *)user;
    if (ctx->finishing) {
        if (ctx->fadeOutCount > 0 && (ctx->key == KEY_ESCAPE || g_CloseWindow)) ctx->fadeOutCount = 0;
        return 1;
    }
    // The screen takes the choosing player's input once the question has shown (its fade-in is
    // over) and the player has let go of every button for a quarter of a second. Buttons pressed
    // or held as the fight ended (at the KO, through the win pose and the fade) were meant for
    // the fight: a player pressing on answers nothing until pausing, a held button nothing until
    // let go. Nor does a held key that comes up and goes down again at once (a keyboard's
    // repeat, a pad's bounce), which a screen taking any press after its fade-in took as a Yes.
    const int player = InputPlayerOf(ctx->match->state, s->side);
    const uint32_t bits = FromPlayer(ctx, player) ? (uint32_t)(ctx->menuCommands & 0xFFF) : 0;
    const bool taken = ctx->frameCount >= ctx->fadeInTime && s->quietFrames >= kContinueQuietFrames;
    if ((bits & kButtons) || HoldsAButton(player))
        s->quietFrames = 0;
    else if (s->quietFrames < kContinueQuietFrames)
        ++s->quietFrames;
    bool end = false;
    if (taken) {
        if (bits & kLeft) s->choice = 1;
        if (bits & kRight) s->choice = 0;
        end = (bits & kButtons) != 0;
    }
    if (Canceled(ctx)) {
        s->choice = 0;
        end = true;
    }
    if (end) Screen_FadeOut(ctx, ctx->fadeOutTime);
    return 1;
}

int Continue_Draw(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    MatchState *ms = ctx->match->state;
    if (g->skipDrawing) return 1;
    const PoseScreenState *s = (const PoseScreenState *)user;
    const ContinueScreenInfo &c = Continue_Info(ctx->screen->motif);
    const float x = (float)c.posX, y = (float)c.posY;
    if (c.cont.kind == ELEM_EMPTY)
        PrintShadowed(ctx->screen->motif, "Continue?", x, y, FONT_ALIGN_CENTER, 256);
    else
        Elem_DrawMotif(ms, &c.cont, x, y);
    if (c.yes.kind == ELEM_EMPTY) {
        PrintShadowed(ctx->screen->motif, "Yes", x - 10, y + 20, FONT_ALIGN_RIGHT, s->choice ? 256 : 128);
        PrintShadowed(ctx->screen->motif, "No", x + 10, y + 20, FONT_ALIGN_LEFT, s->choice ? 128 : 256);
    } else if (s->choice) {
        Elem_DrawMotif(ms, &c.yesActive, x, y);
        Elem_DrawMotif(ms, &c.no, x, y);
    } else {
        Elem_DrawMotif(ms, &c.yes, x, y);
        Elem_DrawMotif(ms, &c.noActive, x, y);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Result screen
// ---------------------------------------------------------------------------------------

SurvivalResultsInfo &Result_Info(MotifVars *motif) {
    return Motif_Settings<SurvivalResultsInfo>(motif, GAMEFLOW_RESULT);
}

int Result_ReadMotif(TxtParse *tp, MotifVars *motif) {
    if (!Motif_OptionalGroup(tp, "Survival Results Screen")) return 1;
    SurvivalResultsInfo *r = &Result_Info(motif);
    TP_GetInt(tp, "enabled", &r->enabled);
    Elem_Read("winstext", &r->winsText, tp, motif->elemSerial);
    TP_GetInt(tp, "fadein.time", &r->fadeInTime);
    TP_GetInt(tp, "show.time", &r->showTime);
    TP_GetInt(tp, "fadeout.time", &r->fadeOutTime);
    TP_GetInt(tp, "roundstowin", &r->roundsToWin);
    StatusLog_Printf("OK\n");
    return 1;
}

GameflowState Result_Run(ScreenContext &screen) {
    return RunPosing(GAMEFLOW_RESULT, GAMEFLOW_SERIES, screen);
}

int Result_Init(LoopContext *ctx, void *user) {
    MatchState *ms = ctx->match->state;
    PoseScreenState *s = (PoseScreenState *)user;
    const int side = Match_SurvivalSide(ms) == 2 ? 2 : 1;
    s->roundWins = Match_SeriesRoundWins(ms, side);
    const int state = s->roundWins < Result_Info(ctx->screen->motif).roundsToWin ? 170 : 180;
    Pose(ms, s, side, state, true, true);
    WaitForButton(ms);
    StatusLog_Printf("Result screen init\n");
    return 1;
}

int Result_Draw(LoopContext *ctx, void *user) {
    GameVarsRec *g = GameVars;
    MatchState *ms = ctx->match->state;
    if (g->skipDrawing) return 1;
    const PoseScreenState *s = (const PoseScreenState *)user;
    DisplayElem wins = Result_Info(ctx->screen->motif).winsText;
    Screen_FormatNumber(Result_Info(ctx->screen->motif).winsText.text, s->roundWins, wins.text,
                        sizeof wins.text);
    Elem_DrawMotif(ms, &wins, 0, 0);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Win screen
// ---------------------------------------------------------------------------------------

WinScreenInfo &WinScreen_Info(MotifVars *motif) {
    return Motif_Settings<WinScreenInfo>(motif, GAMEFLOW_WIN);
}

int WinScreen_ReadMotif(TxtParse *tp, MotifVars *motif) {
    if (!Motif_OptionalGroup(tp, "Win Screen")) return 1;
    WinScreenInfo *w = &WinScreen_Info(motif);
    TP_GetInt(tp, "enabled", &w->enabled);
    Elem_Read("wintext", &w->winText, tp, motif->elemSerial);
    TP_GetInt(tp, "fadein.time", &w->fadeInTime);
    TP_GetInt(tp, "pose.time", &w->poseTime);
    TP_GetInt(tp, "fadeout.time", &w->fadeOutTime);
    StatusLog_Printf("OK\n");
    return 1;
}

GameflowState WinScreen_Run(ScreenContext &screen) {
    return RunPosing(GAMEFLOW_WIN, GAMEFLOW_DEFAULT_ENDING, screen);
}

int WinScreen_Init(LoopContext *ctx, void *user) {
    MatchState *ms = ctx->match->state;
    PoseScreenState *s = (PoseScreenState *)user;
    const int side = Match_ArcadeSide(ms) == 2 ? 2 : 1;
    Pose(ms, s, side, 180, true, true);
    WaitForButton(ms);
    StatusLog_Printf("Win screen init\n");
    return 1;
}

int WinScreen_Draw(LoopContext *ctx, void *) {
    GameVarsRec *g = GameVars;
    MatchState *ms = ctx->match->state;
    if (g->skipDrawing) return 1;
    Elem_DrawMotif(ms, &WinScreen_Info(ctx->screen->motif).winText, 0, 0);
    return 1;
}
