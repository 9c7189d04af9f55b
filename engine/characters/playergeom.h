// Internal: what the push, bounds, hit and query files share about a player's place and
// shape (not for other modules).
#ifndef TK_ENGINE_CHARACTERS_PLAYERGEOM_H
#define TK_ENGINE_CHARACTERS_PLAYERGEOM_H

#include <cmath>

#include "engine/graphics/anim.h"
#include "engine/graphics/clsn.h"
#include "engine/records/playerrec.h"

struct ProjRec;

namespace playergeom {

// The collision boxes of the player's current animation element: 1 attack boxes, 2 body
// boxes; null when it has none.
inline const ClsnList *Boxes(const PlayerRec *p, int which) {
    const AnimInst *a = p->animInst;
    if (!a || !a->cur) return nullptr;
    return which == 1 ? a->cur->clsn1 : a->cur->clsn2;
}

// Whether a box of `la` (owner a) overlaps a box of `lb` (owner b), each list placed at its
// owner's position plus draw offset and mirrored when its owner faces left. Clsn_Overlap
// takes the second owner's flip first.
inline bool Overlap(const PlayerRec *a, const ClsnList *la, const PlayerRec *b, const ClsnList *lb) {
    if (!la || !lb) return false;
    double dx = (b->pos.x + b->drawOffset.x) - (a->pos.x + a->drawOffset.x);
    double dy = (b->pos.y + b->drawOffset.y) - (a->pos.y + a->drawOffset.y);
    if (!(std::fabs(dx) < 1e9 && std::fabs(dy) < 1e9)) return false;
    return Clsn_Overlap(b->facing < 0 ? 1 : 0, a->facing < 0 ? 1 : 0, la, lb, (int)dx, (int)dy) != 0;
}

// A width of the player in local units turned into whole game units: floor((float)(k x w) +
// 0.5), k = gamewidth / its own localcoord width.
int WholeGameUnits(const PlayerRec *p, int localWidth);
// Front or back width of the player's size (air in state type A, else ground), local units.
int SizeWidth(const PlayerRec *p, bool front);
// Whether the two players are on different sides, both of them on a side (0 takes no part).
inline bool Enemies(const PlayerRec *a, const PlayerRec *b) {
    return a->teamSide != 0 && b->teamSide != 0 && a->teamSide != b->teamSide;
}
// Game type "m...": the fight record says so.
bool GameTypeM(const FightRec *fight);

} // namespace playergeom

#endif
