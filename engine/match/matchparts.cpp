// What the engine around the match asks of the match's parts (declared in match.h), each part
// handed the records it works on out of the match's state. The parts include no state of the
// match (scripts/check-layers refuses matchstate.h there).
#include "engine/match/matchstate.h"

#include <cstdio>

#include "engine/characters/explod.h"
#include "engine/match/elemdraw.h"
#include "engine/match/matchrng.h"
#include "engine/match/roster.h"
#include "engine/match/training.h"

// ---------------------------------------------------------------- the training menu

namespace {

// The human is the root player of the configuration's training side, the dummy the other side's.
PlayerRec *TrainingHuman(MatchState *ms) {
    // A trainingSide of 1 picks slot 2, and anything else, 0 included, picks slot 1. The answer is
    // null when that slot is empty.
    return Match_RootPlayer(ms, ms->config.trainingSide == 1 ? 2 : 1);
}

// The same test as TrainingHuman with the slots swapped, so the two never name the same slot.
PlayerRec *TrainingDummy(MatchState *ms) {
    return Match_RootPlayer(ms, ms->config.trainingSide == 1 ? 1 : 2);
}

} // namespace

void Training_Begin(MatchState *ms) {
    Training_Start(&ms->training);
}

int Training_MenuStep(MatchState *ms, int keyCode) {
    // Both players are looked up again at each step, so the menu works on the records that are in
    // the slots now; either may be null.
    return Training_Step(&ms->training, ms->imports.host, TrainingHuman(ms), TrainingDummy(ms), keyCode);
}

int Training_MenuShown(MatchState *ms) {
    return ms->training.shown;
}

void Training_DrawMenu(MatchState *ms, const Font *font) {
    Training_Draw(&ms->training, (int)Host_ScreenWidth(ms->imports.host), font);
}

// ---------------------------------------------------------------- the display elements

int Elem_DrawMotif(MatchState *ms, const DisplayElem *e, float x, float y) {
    // The array holds nothing until Elem_MotifFonts fills it, so that call must stay ahead of the
    // drawing. It lives only for this one draw.
    Font *fonts[10];
    Elem_MotifFonts(ms->imports.host, fonts);
    return Elem_DrawAt(Match_ElemDrawing(ms), 0, Host_MotifAnims(ms->imports.host),
                       Host_MotifSprites(ms->imports.host), ms->fightScreen.sysExplods, e, fonts, x, y, 1.0f,
                       1.0f);
}

int Elem_DrawSprites(MatchState *ms, SprSet *sprites, const DisplayElem *e, Font *const *fonts, float x,
                     float y, float extraScale) {
    // Unlike Elem_DrawMotif, no animation set is handed over, and the sprites and fonts are the
    // caller's. The caller's extraScale takes the place of the last 1.0.
    return Elem_DrawAt(Match_ElemDrawing(ms), 0, nullptr, sprites, ms->fightScreen.sysExplods, e, fonts, x, y,
                       1.0f, extraScale);
}

// ---------------------------------------------------------------- the fight screen

int Fight_ReadDef(MatchState *ms, const char *path) {
    // The serial is handed by address, so the count lives in the match's state and not in the
    // loader.
    return Fight_Load(&ms->fightScreen, ms->imports.host, &ms->elemSerial, path);
}

void Fight_Free(MatchState *ms) {
    Fight_Release(&ms->fightScreen);
}

void Fight_UpdateSystemExplods(MatchState *ms) {
    // This list is apart from playerExplods, which Match_TickBody updates itself.
    Explod_UpdateAll(Match_Fight(ms), ms->fightScreen.sysExplods);
}

void Fight_DrawSystemExplods(MatchState *ms) {
    Explod_DrawLayer(Match_Fight(ms), ms->fightScreen.sysExplods, -1);
}

void Fight_ClearSystemExplods(MatchState *ms) {
    // Match_BeginLoop clears the same list, so system explods do not pass from one loop to the
    // next.
    Explod_ClearList(ms->fightScreen.sysExplods);
}

const Font *Fight_Font(const MatchState *ms, int index) {
    // Indexes 0 to 9 are read from the table; -1 or 10 gives null instead of a read outside it, so
    // callers must be ready for null.
    return index >= 0 && index < 10 ? ms->fightScreen.screen.fonts[index] : nullptr;
}

void Fight_SetMatchWins(MatchState *ms, int rounds) {
    // Written into the record that Match_RoundSettings answers from, so later readers of the
    // round's settings see the new count.
    ms->fightScreen.screen.round.matchWins = rounds;
}

// ---------------------------------------------------------------- the palette effects

void Match_DarkenPlayers(MatchState *ms) {
    // The full first word also covers the bits Match_Tick uses for the stage and the fight screen
    // (2816), so more than the players is multiplied. Match_Tick resets the list on every unpaused
    // frame, so the effect must be asked for again to last.
    const uint32_t firstWord[PALFX_MASK_WORDS] = {0xFFFFFFFFu, 0, 0, 0, 0};
    PalFXList_MulMasked(&ms->palFX, firstWord, 128, 128, 128);
}

// ---------------------------------------------------------------- the camera

float Camera_OriginX(const MatchState *ms, double unitsPerScreen) {
    // The offset is turned from screen to stage units before the camera's x is added: 0.5 units,
    // an offset of 10 and x 100 give 105. The zoom takes no part here, unlike in Camera_OriginY.
    return (float)(unitsPerScreen * ms->camera.drawOffsetX + ms->camera.x);
}

float Camera_OriginY(const MatchState *ms, double unitsPerScreen) {
    // Here the camera's y is multiplied by the zoom: 0.5 units, an offset of 20, zoom 2 and y -30
    // give 10 - 60 = -50. The sum is made in double and narrowed once at the end.
    return (float)(unitsPerScreen * ms->camera.screenOffsetY + (double)ms->camera.zoom * ms->camera.y);
}

float Camera_Zoom(const MatchState *ms) {
    return ms->camera.zoom;
}

ScaledVec Camera_ScreenToWorldEdge(const MatchState *ms, double sx, double sy) {
    // The tick's TopEdge and BottomEdge hooks answer through this function too, so a change here
    // moves the triggers' edges.
    return Camera_ScreenEdgeToWorld(Match_StageView(ms), sx, sy);
}

// ---------------------------------------------------------------- the stage

void Stage_SetNextPath(MatchState *ms, const char *path) {
    // A path longer than the buffer is cut and still terminated. It must not be null or point into
    // selectedPath itself (as Stage_NextPath's answer does), since snprintf may not copy between
    // overlapping buffers.
    std::snprintf(ms->stage.selectedPath, sizeof ms->stage.selectedPath, "%s", path);
}

const char *Stage_NextPath(const MatchState *ms) {
    // Points into the match's state: the text changes with the next Stage_SetNextPath, so copy it
    // to keep it.
    return ms->stage.selectedPath;
}

void Stage_SetNextMusic(MatchState *ms, const char *music) {
    std::snprintf(ms->stage.musicOverride, sizeof ms->stage.musicOverride, "%s", music);
}

// ---------------------------------------------------------------- the generator

unsigned Match_Seed(MatchState *ms, unsigned seed) {
    // The session is asked even when the given seed is nonzero and the answer goes unused. Without
    // the import the state is 0, so a seed of 0 ends up as 1.
    const uint64_t state = ms->imports.sessionNext ? ms->imports.sessionNext() : 0;
    return MatchRng_Seed(&ms->round.rng, seed, state, ms->config.sessionModulus);
}

int Match_Rand(MatchState *ms) {
    // The arcade rules and the triggers' random value draw from this same generator, so one more
    // draw anywhere shifts all the numbers after it.
    return MatchRng_Next(&ms->round.rng);
}

// ---------------------------------------------------------------- the arcade rules

void Select_StartArcadeOrder(MatchState *ms) {
    // The rules record is made afresh for the call but holds pointers, so what is changed through
    // it lands in the match's teams and generator and the run's roster.
    Arcade_StartOrder(Match_ArcadeRules(ms));
}

int Select_FillArcadeOpponents(MatchState *ms) {
    return Arcade_FillOpponents(Match_ArcadeRules(ms));
}

int Select_NextTeamSize(MatchState *ms) {
    // Handed the teams and the read-only roster but not the generator, unlike the functions that
    // take Match_ArcadeRules.
    return Arcade_NextTeamSize(&ms->teams, Roster_Table());
}

void Select_FillSurvivalTeam(MatchState *ms, int side) {
    Arcade_FillSurvivalTeam(Match_ArcadeRules(ms), side);
}

int Precache_QueueTeam(MatchState *ms, int next) {
    return Arcade_PrecacheTeam(&ms->teams, Roster_Table(), next);
}

// ---------------------------------------------------------------- the roster's palettes

int Select_ReservePalette(int palette, int rosterIndex) {
    // No match is handed in: reservations go into the run's roster, not into a match's state.
    return Arcade_ReservePalette(Roster_Writable(), palette, rosterIndex);
}

void Select_UnreserveAll(void) {
    Arcade_UnreserveAll(Roster_Writable());
}
