// The select screen's settings and remembered choices.
#include "engine/runtime/selectinfo.h"

#include "engine/match/roster.h"
#include "engine/support/txtparse.h"

SelectInfo g_SelectInfo;

int Select_ReadInfo(TxtParse *parser) {
    SelectInfo &s = g_SelectInfo;
    s.rows = s.columns = 0;
    TP_GetInt(parser, "rows", &s.rows);
    TP_GetInt(parser, "columns", &s.columns);
    return Roster_MakeGrid(s.rows, s.columns);
}

void Select_FreeInfo(void) {
    Roster_FreeGrid();
}

void Select_ForgetChoices(void) {
    SelectInfo &s = g_SelectInfo;
    for (auto &side : s.rememberedCell)
        for (auto &slot : side)
            slot[0] = slot[1] = -1;
    for (auto &side : s.rememberedTeamMenu)
        side[0] = side[1] = -1;
}
