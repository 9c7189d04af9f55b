// The host record of the fight screen and the display elements.
#include "engine/match/fighthost.h"

namespace {

// Value-initialised, so each member is null and each getter below gives its own fallback. g_host
// starts here and returns here, so it is not null and the getters test only the members.
const FightHost kNeutral{};
const FightHost *g_host = &kNeutral;

} // namespace

// Keeps the pointer and copies nothing, so the record must stay alive while it is installed.
void FightHost_Install(const FightHost *host) {
    g_host = host ? host : &kNeutral;
}

SprSet *FightHost_MotifSprites(void) {
    return g_host->motifSprites ? *g_host->motifSprites : nullptr;
}

AnimSet *FightHost_MotifAnims(void) {
    return g_host->motifAnims ? *g_host->motifAnims : nullptr;
}

Font *FightHost_MotifFont(int index) {
    if (!g_host->motifFonts || index < 0 || index > 9) return nullptr;
    return g_host->motifFonts[index];
}

// A factor of 0 or less counts as not set, so the result is above 0.
double FightHost_MotifFactor(void) {
    return g_host->motifFactor && *g_host->motifFactor > 0 ? *g_host->motifFactor : 1.0;
}

// Falls back twice: with a fight scale of 0 and a motif factor of 2.0 it gives 2.0, with neither
// set 1.0.
double FightHost_FightScale(void) {
    return g_host->fightScale && *g_host->fightScale > 0 ? *g_host->fightScale : FightHost_MotifFactor();
}

int FightHost_SkipDrawing(void) {
    return g_host->skipDrawing ? *g_host->skipDrawing : 0;
}

int FightHost_SoundOpen(void) {
    return g_host->soundOpen ? *g_host->soundOpen : 0;
}

int FightHost_ExplodMax(void) {
    return g_host->explodMax ? *g_host->explodMax : 256;
}

int FightHost_SysExplodMax(void) {
    return g_host->sysExplodMax ? *g_host->sysExplodMax : 128;
}

int FightHost_Debug(void) {
    return g_host->debug ? *g_host->debug : 0;
}

Font *FightHost_DefaultFont(void) {
    return g_host->defaultFont ? *g_host->defaultFont : nullptr;
}

const char *FightHost_MotifDir(void) {
    return g_host->motifDir ? g_host->motifDir : "";
}

int FightHost_FrameStepping(void) {
    return g_host->frameStepping ? *g_host->frameStepping : 0;
}
