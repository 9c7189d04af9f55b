// STAND-IN for the motif loader (see motif.h).
#include "engine/runtime/standins/motif.h"

#include "engine/runtime/gamevars.h"

// The default motif's local coordinate space; no screens, fonts or sounds.
int LoadMotif(void) {
    GameVars->motif->motifLocalW = 320.0;
    GameVars->motif->motifLocalH = 240.0;
    return 1;
}
void Motif_Unload(void) {}
void Motif_Reload(void) {}
void Motif_UnloadForMatch(void) {}
void SetScreenAspect(double, double, int) {}
