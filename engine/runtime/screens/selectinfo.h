// The select screen's settings of the motif ([Select Info]) and what the select screen keeps
// between its runs: the grid (rows and columns, whose cells the roster fills), the cursor, cell,
// name, stage and team-menu looks and sounds, and the remembered cursor cells and team-menu
// choices that the title screen clears. The record is the one the motif keeps for the select
// screen (Motif_ScreenSettings), so that the choices last as long as the motif record. Main
// thread only.
#pragma once

#include "engine/runtime/motif/motif.h"

struct TxtParse;

enum { SELECT_SIDES = 2, SELECT_SLOTS = 4 };

// The team menu of one side (the p1. or p2. keys of the menu that configures that side).
struct TeamMenuInfo {
    int posX, posY;
    DisplayElem bg, selfTitle, enemyTitle;
    MotifSound move, value, done;
    FontSpec itemFont, itemActiveFont, itemActive2Font;
    int itemOffsetX, itemOffsetY;
    int itemSpacingX, itemSpacingY;
    DisplayElem itemCursor, valueIcon, valueEmptyIcon;
    int valueSpacingX, valueSpacingY;
};

struct SelectInfo {
    int rows, columns;
    int fadeInTime, fadeOutTime; // at least 1
    int wrapping;
    int posX, posY; // top-left of the grid
    int showEmptyBoxes, moveOverEmptyBoxes;
    int startCell[SELECT_SIDES][2]; // row, column of each side's first cursor
    int p2CursorBlink;
    int cellWidth, cellHeight, cellSpacing;
    DisplayElem portrait;
    int titleOffsetX, titleOffsetY;
    FontSpec titleFont;
    MotifSound cursorMoveSnd[SELECT_SIDES], cursorDoneSnd[SELECT_SIDES], randomMoveSnd[SELECT_SIDES];
    int randomMoveCancel; // random.move.snd.cancel
    MotifSound stageMove, stageDone, cancel;
    DisplayElem cellBg, cellRandom;
    int randomSwitchTime; // at least 1
    DisplayElem cursorActive[SELECT_SIDES], cursorDone[SELECT_SIDES];
    DisplayElem face[SELECT_SIDES];
    int nameOffsetX[SELECT_SIDES], nameOffsetY[SELECT_SIDES];
    FontSpec nameFont[SELECT_SIDES];
    int nameSpacingX[SELECT_SIDES], nameSpacingY[SELECT_SIDES];
    int stagePosX, stagePosY;
    FontSpec stageActiveFont, stageActive2Font, stageDoneFont;
    int teamMenuWrapping;
    TeamMenuInfo teamMenu[SELECT_SIDES];
    DisplayElem sysExplod0;

    // Kept between select screens. Per side and member slot: the cell the cursor stood on
    // (column, row), -1 none.
    int rememberedCell[SELECT_SIDES][SELECT_SLOTS][2];
    // Per side: the team-menu choice (item, value), -1 none.
    int rememberedTeamMenu[SELECT_SIDES][2];
};

// The select screen's settings in the motif record (zeroed until [Select Info] is read).
SelectInfo &Select_Info(MotifVars *motif);
// Reads [Select Info] (the parser on that group) into `info` and makes the roster's grid of rows
// x columns (the motif's unload frees it): 1, or 0 with the reason in the error ring (rows or
// columns below 1, a grid too large, out of memory), which fails the motif's load. The
// remembered choices are kept; the display elements take their serials from the counter
// `serial` (Elem_Read).
int Select_ReadInfo(TxtParse *parser, SelectInfo *info, int *serial);
// The game flow's reader of [Select Info], which is required: "Can't access [Select Info]" when it
// is missing, else Select_ReadInfo on it into the motif's settings with the motif's counter. 1,
// or 0 with the reason in the error ring.
int Select_ReadMotif(TxtParse *parser, MotifVars *motif);
// Forgets the remembered cursor cells and team-menu choices of both sides.
void Select_ForgetChoices(MotifVars *motif);
