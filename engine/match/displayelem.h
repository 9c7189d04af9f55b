// Display elements: one visual item of a screen or fight-screen definition (an animation, a
// single sprite or a text) with its offset, facing, layer, scale, angles, clip window and
// display time, read from the keys that share a prefix ("p1.bg0.spr", "p1.bg0.offset" ...).
// Elements are never drawn directly: each is spawned as an explod of the system explod list
// and drawn through it, so that animations keep running across frames and an element with a
// display time stays on screen by itself; its screen finds it again by its serial number.
//
// Units: offsets and positions are in the local units of the definition (the motif's); the
// spawners scale what they spawn into screen pixels by the motif factor. Main thread only.
#pragma once

#include <cstdint>

struct MatchState;
struct TxtParse;
struct ExplodList;
struct SprSet;
struct AnimSet;
struct Font;

enum { ELEM_EMPTY = 0, ELEM_ANIM = 1, ELEM_SPRITE = 2, ELEM_TEXT = 3 };

struct DisplayElem {
    int32_t kind;             // ELEM_*
    int32_t group;            // action number, sprite group or font index
    int32_t number;           // sprite number or font bank
    int32_t alignment;        // text: -1 right, 0 centre, 1 left
    int32_t red, green, blue; // text colour, 256 each: the font's own
    int32_t displayTime;      // ticks; -1 until removed; animations: -2 the action's length
    float offsetX, offsetY;
    int32_t layer;
    int32_t owner;           // 0
    int32_t serial;          // unique per read element
    int32_t facing, vfacing; // -1 mirrors
    float scaleX, scaleY;
    float angle, yAngle, xAngle;
    char text[64];
    const char *longText; // not owned; drawn instead of text when set (fight-screen names)
    int32_t window[4];    // x1, y1, x2, y2, inclusive; all -1: none
    int32_t textWrap;     // 0 none, 1 at any character, 2 at word boundaries
};

// Reads element `prefix` from the parser's current group: "%s.spr" (exactly two values), else
// "%s.anim", else "%s.font" with "%s.text"; none of them leaves the element empty and reads
// nothing else. Every read takes the next number of the counter it is handed (the run's, which
// numbers the motif's and the fight screen's elements in one sequence) as its serial. Returns 1.
int Elem_Read(const char *prefix, DisplayElem *element, TxtParse *parser, int *serial);

// The live explod of the element in the list (found by serial number and owner), or a new one
// made from the assets; then placed at the element's offset + (x, y). -1 for an empty element,
// a missing action, sprite, font or text, or a full list.
int Elem_Spawn(const DisplayElem *element, ExplodList *list, SprSet *sprites, AnimSet *anims,
               Font *const *fonts, float x, float y);
// Scales an explod of the system explod list: position and velocity by f, scale by f x e,
// offset and window corners by f rounded to whole pixels (inclusive edges stay inclusive).
void Elem_ScaleExplod(MatchState *ms, int slot, float f, float e);
// Draws a spawned element once (a new animation takes its first tick first) unless drawing is
// skipped this frame; an element whose display time has run out is released (-1), one that
// stays keeps its slot.
int Elem_DrawOnce(MatchState *ms, ExplodList *list, int slot);
// Spawn in the system list with the fight screen's or the motif's assets, scaled by the motif
// factor.
int Elem_SpawnFight(MatchState *ms, const DisplayElem *element, float x, float y);
int Elem_SpawnMotif(MatchState *ms, const DisplayElem *element, float x, float y);
// When the element's layer is `layer` (or `layer` is -1): spawned with the fight screen's
// assets, scaled and drawn once. Else -1.
int Elem_DrawFightLayer(MatchState *ms, const DisplayElem *element, int layer, float x, float y);
// The same for any assets, scaled by factor x the motif factor and the extra scale.
int Elem_DrawAt(MatchState *ms, int layer, AnimSet *anims, SprSet *sprites, ExplodList *list,
                const DisplayElem *element, Font *const *fonts, float x, float y, float factor,
                float extraScale);
// Elem_DrawAt with layer 0, the motif's assets, the system list, factor 1 and extra scale 1.
int Elem_DrawMotif(MatchState *ms, const DisplayElem *element, float x, float y);
