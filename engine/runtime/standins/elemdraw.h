// STAND-IN for the drawing of display elements, until the display elements land (they spawn
// each element as an explod of the system explod list and draw it through the explod code):
// the two drawing calls the screens use, under their names and arguments. Here an element is
// drawn at once: a sprite element with its sprite of the given set, a text element with its
// font of the given fonts; an animation element draws nothing.
#pragma once

#include "engine/runtime/standins/screens.h"

struct AnimSet;
struct SprSet;
struct Font;

// Draws the element when its layer equals `layer` (or `layer` is -1): placed at its offset +
// (x, y), both times factor x the motif factor, and scaled by its scale x factor x the motif
// factor x extraScale; facing -1 mirrors it. Nothing on frames whose drawing is skipped. 0 when
// drawn, -1 when not. `list` is the explod list the real elements go to (unused here).
int Elem_DrawAt(int layer, AnimSet *anims, SprSet *sprites, void *list, const DisplayElem *elem, Font **fonts,
                float x, float y, float factor, float extraScale);
// Elem_DrawAt with layer 0, the motif's sprites, animations and fonts, factor 1, extra scale 1.
int Elem_DrawMotif(const DisplayElem *elem, float x, float y);
