// The select screen's settings of the motif ([Select Info]) and what the select screen keeps
// between its runs. For now the grid (rows and columns, whose cells the roster fills) and the
// remembered cursor cells and team-menu choices that the title screen clears; the select
// screen's own keys come with it. Main thread only.
#pragma once

struct TxtParse;

enum { SELECT_SIDES = 2, SELECT_SLOTS = 4 };

struct SelectInfo {
    int rows, columns;
    // Per side and member slot: the cell the cursor stood on (column, row), -1 none.
    int rememberedCell[SELECT_SIDES][SELECT_SLOTS][2];
    // Per side: the team-menu choice (item, value), -1 none.
    int rememberedTeamMenu[SELECT_SIDES][2];
};
extern SelectInfo g_SelectInfo;

// Reads [Select Info] (the parser on that group) and makes the roster's grid of rows x
// columns: 1, or 0 with the reason in the error ring (rows or columns below 1, a grid too large,
// out of memory), which fails the motif's load.
int Select_ReadInfo(TxtParse *parser);
// Frees what Select_ReadInfo made.
void Select_FreeInfo(void);
// Forgets the remembered cursor cells and team-menu choices of both sides.
void Select_ForgetChoices(void);
