// STAND-IN for the screens around the match that have not landed (see match.h).
#include "engine/runtime/standins/match.h"

#include "engine/runtime/gamevars.h"
#include "engine/runtime/motif.h"

// Answers calls made around the match, mostly by reporting the call's name to an optional hook, so
// that whoever sets g_MatchTrace can follow their order. With the hook null the traced calls have
// no effect. Only the demo's versus-screen answer comes from real motif settings.
void (*g_MatchTrace)(const char *step) = nullptr;
static void Trace(const char *step) {
    if (g_MatchTrace) g_MatchTrace(step);
}
int Demo_ShowsVersusScreen(void) {
    return GameVars->motif && GameVars->motif->demo.versusEnabled;
}
int Training_MenuStep(int) {
    Trace("Training_MenuStep");
    return 0;
}
void Training_MenuDraw(void) {
    Trace("Training_MenuDraw");
}
void PalFXList_ResetFrame(void) {
    Trace("PalFXList_ResetFrame");
}
void PalFXList_AdvanceTimers(void) {
    Trace("PalFXList_AdvanceTimers");
}
void PalFXList_ApplyAll(int) {
    Trace("PalFXList_ApplyAll");
}
void Match_DrawPersistentAnims(int layer) {
    // Only layer 2 has its own label; every other value is reported as 1.
    Trace(layer == 2 ? "Match_DrawPersistentAnims 2" : "Match_DrawPersistentAnims 1");
}
void Match_ResetPersistVars(void) {}
