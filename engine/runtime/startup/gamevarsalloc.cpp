// The GameVars record and its regions: allocation and release.
#include "engine/runtime/startup/gamevarsalloc.h"

#include <cstdlib>

#include "engine/runtime/base/gamevars.h"

#include "engine/records/fight.h"
#include "engine/match/match.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/motif/motif.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/support/version.h"

namespace {

// Builds the game-wide record with its separately allocated regions, and frees them together.
// Allocation also fills the host table, through which the match reads the game's values without
// knowing this record. Its callbacks get the record back as an untyped pointer, which G casts, and
// look the value up at each call, so later changes show at once. The pointers stored in the host
// and scene screen lead back to the record, so it must stay at its address while they are in use.
const GameVarsRec &G(const void *user) {
    return *static_cast<const GameVarsRec *>(user);
}

// The game screen's logical size, which the match and the scenes ask at every use.
double ScreenWidth(const void *u) {
    return G(u).gameWidthF;
}
double ScreenHeight(const void *u) {
    return G(u).gameHeightF;
}

// The host record the match reads the game's values through: each value read from the record
// g at every use.
void FillMatchHost(MatchHost *h, GameVarsRec *g) {
    h->user = g;
    h->screenWidth = ScreenWidth;
    h->screenHeight = ScreenHeight;
    // These lambdas capture nothing, which lets them convert to plain function pointers; whatever
    // they need has to come through u.
    h->paused = [](const void *u) { return G(u).paused; };
    h->soundOn = [](const void *u) { return G(u).rules->soundOn; };
    h->drawShadows = [](const void *u) { return G(u).drawShadows; };
    h->forceStageZoomOut = [](const void *u) { return G(u).forceStageZoomOut; };
    h->stageFit = [](const void *u) { return G(u).stageFit; };
    h->demoMode = [](const void *u) { return G(u).match->demoMode; };
    h->demoFightPlayBgm = [](const void *u) { return G(u).motif->demo.fightPlayBgm; };
    h->demoFightEndTime = [](const void *u) { return G(u).motif->demo.fightEndTime; };
    h->setScreenAspect = SetScreenAspect;
    h->parseVersion = ParseTarkoVersion;
    h->parseDate = ParseVersionTriple;
    h->quickMatch = [](const void *u) { return G(u).match->quickVersus; };
    h->stressTest = [](const void *u) { return G(u).stressTest; };
    h->selectPath = [](const void *u) -> const char * { return G(u).motif->selectPath; };
    h->precache = [](const void *u) { return G(u).precacheEnabled; };
    h->motifLocalWidth = [](const void *u) { return G(u).motif->motifLocalW; };
    h->aiRandomColor = [](const void *u) { return G(u).aiRandomColor; };
    h->motifSprites = [](const void *u) { return G(u).motif->sprites; };
    h->motifAnims = [](const void *u) { return G(u).motif->anims; };
    // The index is used as given, so the caller keeps it within the font table.
    h->motifFont = [](const void *u, int index) { return G(u).motif->fonts[index]; };
    h->motifFactor = [](const void *u) { return G(u).motif->motifScale; };
    h->fightScale = [](const void *u) { return G(u).motif->motifScale; };
    h->skipDrawing = [](const void *u) { return G(u).skipDrawing; };
    h->soundOpen = [](const void *u) { return G(u).mixerOpen; };
    h->explodMax = [](const void *u) { return G(u).explodMax; };
    h->sysExplodMax = [](const void *u) { return G(u).sysExplodMax; };
    h->debug = [](const void *u) { return G(u).debug; };
    h->defaultFont = [](const void *u) { return G(u).systemFont[0]; };
    h->motifDir = [](const void *u) -> const char * { return G(u).motif->motifDir; };
    // Frame-stepped: held by the pause or the frame step.
    h->frameStepping = [](const void *u) { return G(u).paused; };
    h->elemSerial = [](const void *u) { return G(u).elemSerial; };
    // The one callback here that writes to the record, hence the pointer without const. It sets
    // the same counter that the motif reaches through its elemSerial pointer.
    h->setElemSerial = [](void *u, int count) { static_cast<GameVarsRec *>(u)->elemSerial = count; };
}

} // namespace

GameVarsRec *GameVars_Alloc(void) {
    // Zeroed memory matters for the failure path: regions that were not obtained stay null, and
    // GameVars_Release can free a half-built record.
    GameVarsRec *g = (GameVarsRec *)std::calloc(1, sizeof(GameVarsRec));
    if (!g) return nullptr;
    g->input = (InputVars *)std::calloc(1, sizeof(InputVars));
    g->fade = (ScreenFadeRec *)std::calloc(1, sizeof(ScreenFadeRec));
    g->motif = (MotifVars *)std::calloc(1, sizeof(MotifVars));
    g->match = (MatchVars *)std::calloc(1, sizeof(MatchVars));
    g->matchHost = (MatchHost *)std::calloc(1, sizeof(MatchHost));
    g->rules = (MatchRules *)std::calloc(1, sizeof(MatchRules));
    // Not allocated here, so it is left out of the check below and is not freed in
    // GameVars_Release.
    g->matchExports = Match_Exports();
    if (!g->input || !g->fade || !g->motif || !g->match || !g->matchHost || !g->rules) {
        GameVars_Release(g);
        return nullptr;
    }
    // Runs only after the check, because it writes straight into matchHost.
    FillMatchHost(g->matchHost, g);
    g->sceneScreen = SceneScreen{g, ScreenWidth, ScreenHeight};
    // Shares the counter by address instead of copying it, so the motif and the match host count
    // on one series.
    g->motif->elemSerial = &g->elemSerial;
    return g;
}

// Accepts null and a partly allocated record. The regions go first, since their pointers are held
// in the record itself.
void GameVars_Release(GameVarsRec *g) {
    if (!g) return;
    std::free(g->matchHost);
    std::free(g->input);
    std::free(g->fade);
    // Must come before the motif record is freed, as it works on that record; the test covers an
    // allocation that failed.
    if (g->motif) Motif_FreeScreenSettings(g->motif);
    std::free(g->motif);
    std::free(g->match);
    std::free(g->rules);
    std::free(g);
}
