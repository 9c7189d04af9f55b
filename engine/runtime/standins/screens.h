// STAND-IN for the display elements, and the screens' game-wide record: the record now, the
// element reading and text drawing below until the display elements land (their drawing:
// elemdraw.h). The screens are real (titlescreen.h, optionsscreen.h, keyconfig.h,
// selectscreen.h, matchscreens.h), and so are the select settings and the roster (selectinfo.h,
// engine/match/roster.h).
#pragma once

// Select, roster and title data: GameVars->screens.
struct ScreenVars {
    void *selectBuffer;
    double stageCoordScale;
    int continueFlag;  // read by the continue screen, starts at 1
    int selectLoop[2]; // start at 1 and 2
    int playMode;
    int gameMode;   // the title's choice: 0 Arcade .. 8 Watch, 9 options, 10 exit
    int startSide;  // side index of the player who chose it
    int titleShown; // a title screen ran in this run
};

struct TxtParse;

// Display element of a screen definition: the keys <name>.spr, .anim, .font with .text,
// .offset, .facing, .layerno, .scale, .window, .textwrap (the rest comes with the display
// elements).
enum { ELEM_EMPTY = 0, ELEM_ANIM = 1, ELEM_SPRITE = 2, ELEM_TEXT = 3 };
struct DisplayElem {
    int kind;
    int group;  // action number, sprite group or font index
    int number; // sprite number or font bank
    int alignment;
    int red, green, blue;
    int displayTime;
    float offsetX, offsetY;
    int layer;
    int facing;
    float scaleX, scaleY;
    char text[64];
    const char *longText; // drawn instead of text when set (not owned)
    int window[4];        // x1, y1, x2, y2 (inclusive, local units); all -1: none
    int textWrap;         // 0 none, 1 at any character, 2 at word boundaries
};
// Reads element `name` from the parser's current group; an element the group does not give
// keeps kind ELEM_EMPTY.
void Elem_Read(const char *name, TxtParse *parser, DisplayElem *elem);
// Draws a text element with the motif's font it names, its text replaced by `text` when that
// is not null, at its offset from (x, y) in motif units (nothing for other kinds, or when its
// layer is not 0).
void Elem_DrawText(const DisplayElem *elem, const char *text, float x, float y);
