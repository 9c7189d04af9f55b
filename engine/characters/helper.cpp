// Helpers (see helper.h).
#include "engine/characters/helper.h"

#include <cstdio>
#include <cstring>

#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerint.h"
#include "engine/characters/playerqueries.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/sprite.h"
#include "engine/records/afterimagerec.h"
#include "engine/records/playerrec.h"
#include "engine/records/projrec.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/params.h"
#include "engine/records/fight.h"
#include "engine/statelang/statedef.h"

// Takes helpers out of a fight and looks them up by family. Destroying one first cuts what other
// records hold on it, such as targets, explods, binds and shared palettes, then clears its own
// links and deactivates its record last. The lookups compare root pointers, so a helper and its
// root see the same family.
void Helper_Destroy(PlayerRec *h, int recursive, int removeExplods) {
    // 1.
    if (!h || h->kind != PlayerKind::Helper) return;
    // 2.
    Player_ReleaseTargets(h, nullptr);
    // 3.
    ExplodList *explods = h->fight->explods;
    // Removal comes first, so only the explods that stay need unlinking. The unlinking also covers
    // explods of other owners.
    if (removeExplods) Explod_RemoveById(explods, h->id, -1);
    Explod_UnlinkPlayer(h, explods);
    // 4.
    PlayerTable *t = Player_TableOf(h->fight);
    for (int i = t->firstActive; i <= t->lastActive && i < PLAYER_TABLE_SLOTS; i++) {
        PlayerRec *q = i >= 0 ? t->slots[i].get() : nullptr;
        if (!Player_IsEnabled(q) || q == h) continue;
        // The id check keeps binds to other players intact, and a bind that has already run out is
        // left alone.
        if (q->bindTarget.valid && q->bindTarget.id == h->id && q->bindTime != 0) {
            std::memset(&q->bindTarget, 0, sizeof q->bindTarget);
            q->bindTime = 0;
            q->bindX = q->bindY = 0;
        }
        if (q->parent == h) {
            // A child may point straight at this record's palette effect or remap list. It gets a
            // copy now, because the record can later be filled by another helper.
            if (q->palFx == &h->ownPalFx) {
                q->ownPalFx = h->ownPalFx;
                q->palFx = &q->ownPalFx;
            }
            if (q->remap == &h->ownRemap) {
                q->ownRemap = h->ownRemap;
                q->remap = &q->ownRemap;
            }
            // The child goes through the same steps, so its own children follow. The loop reads
            // lastActive again on each turn, as the nested call deactivates records.
            if (recursive) Helper_Destroy(q, recursive, removeExplods);
        }
    }
    // 5.
    Players_DetachAfterImage(h);
    h->sprites = nullptr;
    if (h->animInst) h->animInst->sprites = nullptr;
    h->helperId = h->parentId = 0;
    h->parent = h->root = nullptr;
    h->helperType = 0;
    // Comes last because Explod_UnlinkPlayer needs the record to be still enabled.
    Player_SetActive(h->fight->players, h->index, 0);
}

int Helper_Count(const PlayerRec *p, int id) {
    // a helper counts its family through its root
    const PlayerRec *root = !p ? nullptr : p->kind == PlayerKind::Helper ? p->root.get() : p;
    // Also covers a helper whose root link is already cleared.
    if (!root) return 0;
    int n = 0;
    PlayerTable_ForActive(Player_TableOf(p->fight), [root, id, &n](const PlayerRec *q) {
        if (q->kind == PlayerKind::Helper && q->root == root && (id == 0 || q->helperId == id)) n++;
        return true;
    });
    return n;
}

PlayerRec *Helper_FindById(PlayerRec *p, int id) {
    if (!p) return nullptr;
    PlayerRec *root = Player_RootOf(p);
    PlayerRec *found = nullptr;
    PlayerTable_ForActive(Player_TableOf(p->fight), [root, id, &found](PlayerRec *q) {
        if (q->kind == PlayerKind::Helper && q->root == root && (id == 0 || q->helperId == id)) found = q;
        // Returning false ends the walk, so the first match in table order is kept.
        return found == nullptr;
    });
    return found;
}
