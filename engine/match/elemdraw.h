// Display elements as the match spawns and draws them (the record and its reader:
// engine/scene/displayelem.h). Elements are never drawn directly: each is spawned as an explod
// of the system explod list and drawn through it, so that animations keep running across frames
// and an element with a display time stays on screen by itself; its screen finds it again by
// its serial number. The spawners scale what they spawn from the definition's local units into
// screen pixels by the motif factor. What the screens call (Elem_DrawMotif, Elem_DrawSprites) is
// in match.h. Main thread only.
#pragma once

#include "engine/match/fightscreen.h"
#include "engine/scene/displayelem.h"

struct ExplodList;
struct SprSet;
struct AnimSet;
struct Font;
struct FightRec;

// What drawing an element reads: the host (whether this frame is drawn, the motif factor), the
// fight the explods step and draw with (the fight in force), and the fight screen (its system
// explod list and its assets).
struct ElemDrawing {
    const MatchHost *host;
    const FightRec *fight;
    FightVars *fightScreen;
};

// The motif's fonts of slots 0..9, as the host gives them.
void Elem_MotifFonts(const MatchHost *host, Font *fonts[10]);

// The live explod of the element in the list (found by serial number and owner), or a new one
// made from the assets; then placed at the element's offset + (x, y). -1 for an empty element,
// a missing action, sprite, font or text, or a full list.
int Elem_Spawn(const DisplayElem *element, ExplodList *list, SprSet *sprites, AnimSet *anims,
               Font *const *fonts, float x, float y);
// Scales an explod of the list: position and velocity by f, scale by f x e, offset and window
// corners by f rounded to whole pixels (inclusive edges stay inclusive).
void Elem_ScaleExplod(ExplodList *list, int slot, float f, float e);
// Draws a spawned element once (a new animation takes its first tick first) unless drawing is
// skipped this frame; an element whose display time has run out is released (-1), one that
// stays keeps its slot.
int Elem_DrawOnce(const ElemDrawing &d, ExplodList *list, int slot);
// Spawn in the system list with the fight screen's or the motif's assets, scaled by the motif
// factor.
int Elem_SpawnFight(const ElemDrawing &d, const DisplayElem *element, float x, float y);
int Elem_SpawnMotif(const ElemDrawing &d, const DisplayElem *element, float x, float y);
// When the element's layer is `layer` (or `layer` is -1): spawned with the fight screen's
// assets, scaled and drawn once. Else -1.
int Elem_DrawFightLayer(const ElemDrawing &d, const DisplayElem *element, int layer, float x, float y);
// The element spawned in `list` with the assets (the live explod found again by its serial),
// placed at its offset + (x, y), scaled by factor x the motif factor and the extra scale, and
// drawn once when its layer is `layer` (or `layer` is -1). The explod's slot while it stays, or
// -1 (another layer, an empty element, missing assets, a full list, or its display time ran out
// and it was released).
int Elem_DrawAt(const ElemDrawing &d, int layer, AnimSet *anims, SprSet *sprites, ExplodList *list,
                const DisplayElem *element, Font *const *fonts, float x, float y, float factor,
                float extraScale);
