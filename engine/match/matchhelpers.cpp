// The helpers' records of the player table (see match.h).
#include "engine/characters/helper.h"
#include "engine/characters/player.h"
#include "engine/match/match.h"
#include "engine/match/palfxlist.h"
#include "engine/records/playerrec.h"
#include "engine/support/log.h"
#include "engine/match/matchstate.h"

void Match_AllocHelpers(MatchState *ms) {
    StatusLog_Printf("  Allocating helpers...");
    PlayerTable *t = &ms->players;
    int count = ms->config.rules.helperMax < 4
                    ? 4
                    : (ms->config.rules.helperMax > 56 ? 56 : ms->config.rules.helperMax);
    int last = HELPER_FIRST_SLOT + count - 1;
    if (last > 63) last = 63;
    // The per-attacker tables of every player made from now on have a place for each helper.
    if (t->maxIndex < last) t->maxIndex = last;
    for (int n = HELPER_FIRST_SLOT; n <= last; ++n) {
        PlayerRec *p = t->slots[n];
        if (p) {
            if (p->enabled) Player_SetActive(t, n, 0);
            p->chr = nullptr;
            continue;
        }
        p = Player_Create(nullptr, nullptr); // takes its spawner's fight when spawned
        if (!p) FatalErrorf("Can't create helper characters\n");
        p->index = n;
        PalFXList_SlotMask(n, p->slotMask);
        t->slots[n] = p;
    }
    StatusLog_Printf("OK\n");
}
