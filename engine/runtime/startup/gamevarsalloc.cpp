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

GameVarsRec *GameVars_Alloc(void) {
    GameVarsRec *g = (GameVarsRec *)std::calloc(1, sizeof(GameVarsRec));
    if (!g) return nullptr;
    g->input = (InputVars *)std::calloc(1, sizeof(InputVars));
    g->fade = (ScreenFadeRec *)std::calloc(1, sizeof(ScreenFadeRec));
    g->motif = (MotifVars *)std::calloc(1, sizeof(MotifVars));
    g->match = (MatchVars *)std::calloc(1, sizeof(MatchVars));
    g->matchHost = (MatchHost *)std::calloc(1, sizeof(MatchHost));
    g->rules = (MatchRules *)std::calloc(1, sizeof(MatchRules));
    g->matchExports = Match_Exports();
    if (!g->input || !g->fade || !g->motif || !g->match || !g->matchHost || !g->rules) {
        GameVars_Release(g);
        return nullptr;
    }
    MatchHost *h = g->matchHost;
    h->screenWidth = &g->gameWidthF;
    h->screenHeight = &g->gameHeightF;
    h->paused = &g->paused;
    h->soundOn = &g->rules->soundOn;
    h->drawShadows = &g->drawShadows;
    h->forceStageZoomOut = &g->forceStageZoomOut;
    h->stageFit = &g->stageFit;
    h->demoMode = &g->match->demoMode;
    h->demoFightPlayBgm = &g->motif->demo.fightPlayBgm;
    h->demoFightEndTime = &g->motif->demo.fightEndTime;
    h->demoIntroWaitCycles = &g->motif->demo.introWaitCycles;
    h->setScreenAspect = SetScreenAspect;
    h->parseVersion = ParseTarkoVersion;
    h->parseDate = ParseVersionTriple;
    h->quickMatch = &g->match->quickVersus;
    h->stressTest = &g->stressTest;
    h->selectPath = g->motif->selectPath;
    h->precache = &g->precacheEnabled;
    h->motifLocalWidth = &g->motif->motifLocalW;
    h->aiRandomColor = &g->aiRandomColor;
    h->motifSprites = &g->motif->sprites;
    h->motifAnims = &g->motif->anims;
    h->motifFonts = g->motif->fonts;
    h->motifFactor = &g->motif->motifScale;
    h->fightScale = &g->motif->motifScale;
    h->skipDrawing = &g->skipDrawing;
    h->soundOpen = &g->mixerOpen;
    h->explodMax = &g->explodMax;
    h->sysExplodMax = &g->sysExplodMax;
    h->debug = &g->debug;
    h->defaultFont = &g->systemFont[0];
    h->motifDir = g->motif->motifDir;
    h->frameStepping = &g->paused; // frame-stepped: held by the pause or the frame step
    h->elemSerial = &g->elemSerial;
    g->sceneScreen = SceneScreen{&g->gameWidthF, &g->gameHeightF};
    g->motif->elemSerial = &g->elemSerial;
    return g;
}

void GameVars_Release(GameVarsRec *g) {
    if (!g) return;
    std::free(g->matchHost);
    std::free(g->input);
    std::free(g->fade);
    if (g->motif) Motif_FreeScreenSettings(g->motif);
    std::free(g->motif);
    std::free(g->match);
    std::free(g->rules);
    std::free(g);
}
