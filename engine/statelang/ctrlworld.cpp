// The controller world (see ctrlworld.h).
#include "engine/statelang/ctrlworld.h"

#include <cstring>

// ---------------------------------------------------------------- the world

static SCtrlWorld *g_world = nullptr;

void SCtrlWorld_Init(SCtrlWorld *w) {
    // Zeroing also clears the pointers and the fight screen hooks, so call this before filling the
    // record, not after.
    std::memset(w, 0, sizeof *w);
    w->coordScaleFactor = 1.0;
    w->fightFxScale = 1.0f;
    w->masterVolume = 100.0;
    w->sfxVolume = 100.0;
    w->attackLifeToPowerMul = 3.0f;
    w->getHitLifeToPowerMul = 2.0f;
    w->superTargetDefenceMul = 1.0f;
    w->zoom.scale = 1.0f;
}

void SCtrl_SetWorld(SCtrlWorld *w) {
    // The record is neither copied nor freed here, so its owner must install another or null
    // before destroying it.
    g_world = w;
}

// The neutral record, made once (also when a character first loads on the pre-caching thread).
static SCtrlWorld *NeutralWorld() {
    // The initialiser of a local static runs once even when two threads arrive together; the later
    // one waits for the filled record.
    static SCtrlWorld *neutral = [] {
        static SCtrlWorld w;
        SCtrlWorld_Init(&w);
        return &w;
    }();
    return neutral;
}

SCtrlWorld *SCtrl_GetWorld(void) {
    // The neutral record is shared and writable: what callers store in it stays there for later
    // callers.
    return g_world ? g_world : NeutralWorld();
}

void SCtrl_ComboAdd(int side, int hits) {
    const SCtrlWorld *w = SCtrl_GetWorld();
    if (w->comboAdd) w->comboAdd(side, hits);
}

void SCtrl_AddWinIcon(int side, int loserSide, int attr) {
    const SCtrlWorld *w = SCtrl_GetWorld();
    if (w->addWinIcon) w->addWinIcon(side, loserSide, attr);
}

void SCtrl_SetWinIconType(int side, int type, int flag) {
    const SCtrlWorld *w = SCtrl_GetWorld();
    if (w->setWinIconType) w->setWinIconType(side, type, flag);
}
