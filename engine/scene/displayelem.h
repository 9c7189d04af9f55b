// Display elements: one visual item of a screen or fight-screen definition (an animation, a
// single sprite or a text) with its offset, facing, layer, scale, angles, clip window and
// display time, read from the keys that share a prefix ("p1.bg0.spr", "p1.bg0.offset" ...).
// The record and its reader serve every screen, with or without a match; the match spawns and
// draws elements as explods of its system explod list (engine/match/elemdraw.h; the screens
// draw through Elem_DrawAt and Elem_DrawMotif of match.h). Units: offsets and positions are in
// the local units of the definition (the motif's). Main thread only.
#pragma once

#include <cstdint>

struct TxtParse;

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
