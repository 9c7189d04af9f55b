// STAND-IN for the match module: its random generator, the fight screen's combo counter and win icons
// and player references, under the names, arguments and results the match module gives
// them. The real module replaces them (calls.h says how).
#ifndef TK_STATELANG_STANDINS_MATCH_H
#define TK_STATELANG_STANDINS_MATCH_H

#include "engine/records/playerref.h"

struct PlayerRec;

// Stand-in: the rand callback of the triggers' world (Trig_GetWorld), 0 without one; not
// recorded.
int Match_Rand(void);
// Stand-ins: recorded only.
void Fight_ComboAdd(int side, int hits);
// The round's win icon: the winner's side, the loser's side and the attribute of the last
// hit; or the winner's side, an icon type and a flag.
void Fight_AddWinIcon(int side, int loserSide, int attr);
void Fight_SetWinIconType(int side, int type, int flag);
// Stand-in (playerref.cpp, its own group): for an enabled player fills the reference {1, id, index, value}
// and returns 1; else 0 and the reference untouched. Recorded.
int PlayerRef_Init(PlayerRef *ref, PlayerRec *p, int value);

#endif
