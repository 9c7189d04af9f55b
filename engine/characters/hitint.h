// Internal: what the hit phase's files (playerhits.cpp, reversal.cpp) and the controllers that arm
// or clear a hit share: small steps over the player record. Not for other modules.
#pragma once

#include <climits>
#include <cstring>

#include "engine/characters/player.h"
#include "engine/characters/playerqueries.h"
#include "engine/support/satmath.h"

namespace hitphase {

// a - b held to the int range; a subtrahend of the lowest int counts as the highest one.
inline int SatMinus(int a, int b) {
    return SatAdd(a, b == INT_MIN ? INT_MAX : -b);
}

// Whether two hit attributes share a state bit (S, C, A) and a class bit.
inline bool AttrMatch(int a, int b) {
    int m = a & b;
    return (m & 7) && (m & 4088);
}

// The player's power plus amount, through the power setter (nothing without a power gauge).
inline void AddPower(PlayerRec *p, int amount) {
    if (p->power) Player_SetPower(p, SatAdd(*p->power, amount));
}

// Keeps the triggers' view of the active hit equal to the record.
inline void SyncView(PlayerRec *p) {
    p->hitDefView.active = p->hitDef.active;
    p->hitDefView.attr = p->hitDef.attr;
    p->hitDefView.juggle = p->hitDef.juggle;
    p->hitDefView.guardDist = p->hitDef.guardDist;
}

// The defender's entry of a per-attacker table (by the attacker's table index), or null.
inline int *AttackerEntry(int *table, const PlayerRec *defender, const PlayerRec *attacker) {
    if (!table || attacker->index < 0 || attacker->index >= defender->attackerTableSize) return nullptr;
    return &table[attacker->index];
}

// The player's target entry of `target`: the one it has, else the first free one made for it
// (its juggle points from the player's constants), else null.
inline TargetEntry *FindOrAddTarget(PlayerRec *p, PlayerRec *target) {
    if (TargetEntry *e = TargetList_Find(p->targets, target)) return e;
    for (TargetEntry &e : p->targets)
        if (!e.target) {
            std::memset(&e, 0, sizeof e);
            e.target = target;
            e.juggle = p->consts.v[CONST_DATA_AIRJUGGLE].i;
            return &e;
        }
    return nullptr;
}

// The first active HitOverride slot of the defender whose attributes match attr, or -1.
inline int OverrideSlot(const PlayerRec *d, int attr) {
    for (int i = 0; i < 8; i++)
        if (d->hitOverride[i].active && AttrMatch(d->hitOverride[i].attr, attr)) return i;
    return -1;
}

// Guard or hit, kill or not: the first decision on a hit that reaches the defender d from the
// attacker a (for a projectile, its owner) with the hit record h. Guarded when d guards, h's
// guard flags fit d's posture, a's unguardable flag is off and the guard damage leaves d some
// life; a guard that damage would break is a killing hit instead (a's side gets the
// guard-break win icon while the round is not over and has fewer than 10 wins). Unguarded, a
// hit whose damage takes d's last life kills (a's side gets the win icon of h's attribute); a
// helper only when `helpersDie`. Nothing kills in a round without KOs.
struct GuardOrKill {
    bool guarded = false;
    bool kill = false;
};
GuardOrKill DecideGuardOrKill(PlayerRec *a, PlayerRec *d, const HitDefRec &h, bool helpersDie);

} // namespace hitphase
