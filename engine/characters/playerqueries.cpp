// Player queries (see playerqueries.h).
#include "engine/characters/playerqueries.h"

#include "engine/characters/projectile.h"

#include <cmath>

#include "engine/characters/helper.h"
#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playergeom.h"
#include "engine/characters/playerint.h"
#include "engine/graphics/anim.h"
#include "engine/records/projrec.h"
#include "engine/support/slotarray.h"
#include "engine/statelang/expr.h"
#include "engine/records/fight.h"
#include "engine/characters/playerdraw.h"
#include "engine/support/satmath.h"

using namespace playergeom;

namespace {

bool LyingDead(const PlayerRec *p) {
    // On the first tick of state 5150 stateTime is still 0, and the player still counts as an
    // opponent.
    return p->stateno == 5150 && p->stateTime > 0;
}

// A candidate for p2 of a player whose root is on side `side`.
bool FightableEnemy(const PlayerRec *p, const PlayerRec *q, int side) {
    // Players on side 0 neither have nor are opponents. Among helpers only those with helperType 1
    // can be chosen.
    return q != p && side != 0 && q->teamSide != 0 && q->teamSide != side &&
           (q->kind == PlayerKind::Root || q->helperType == 1) && !LyingDead(q);
}

// Front (or back) width of the player's size in game units.
double GameWidthOf(const PlayerRec *p, bool front) {
    return SizeWidth(p, front) * Players_OwnScale(p);
}

// Walks the active players in table order; n counts from 0, and returning false from the callback
// ends the walk. Helpers are passed over, and so are p and its own root, so a helper does not find
// its root as a partner. A negative n, or one beyond the last match, gives null.
PlayerRec *NthRoot(PlayerRec *p, int n, bool partner) {
    PlayerRec *root = Player_RootOf(p);
    PlayerRec *found = nullptr;
    int seen = 0;
    PlayerTable_ForActive(Player_TableOf(p->fight), [&](PlayerRec *q) {
        if (q->kind != PlayerKind::Root || q == p || q == root) return true;
        bool match = partner ? q->teamSide == root->teamSide : Enemies(root, q);
        if (!match) return true;
        if (seen++ == n) {
            found = q;
            return false;
        }
        return true;
    });
    return found;
}

// Uses the same filter as NthRoot, so the valid indices there are 0 to this count minus 1. A
// change to one filter has to be made in the other.
int CountRoots(const PlayerRec *p, bool partner) {
    const PlayerRec *root = Player_RootOf(p);
    int n = 0;
    PlayerTable_ForActive(Player_TableOf(p->fight), [&](const PlayerRec *q) {
        if (q->kind == PlayerKind::Root && q != p && q != root &&
            (partner ? q->teamSide == root->teamSide : Enemies(root, q)))
            n++;
        return true;
    });
    return n;
}

} // namespace

// ---------------------------------------------------------------- relations

PlayerRec *Player_FindP2(PlayerRec *p) {
    int side = Player_RootOf(p)->teamSide;
    PlayerRec *best = nullptr;
    float bestDist = 0;
    auto consider = [&](PlayerRec *q) {
        if (!Player_IsEnabled(q) || !FightableEnemy(p, q, side)) return;
        float d = std::fabs(Player_BodyDistX(p, q));
        // The strict comparison keeps the first candidate on a tie. Because of the absolute value,
        // bodies overlapping by 10 count as just as far away as bodies 10 apart.
        if (!best || d < bestDist) {
            best = q;
            bestDist = d;
        }
    };
    // An attacking player prefers the nearest of the players it has as targets; the search through
    // all active players is used only when none of them qualifies.
    if (p->moveType == MoveType::Attack) {
        for (TargetEntry &e : p->targets)
            if (e.target) consider(e.target);
        if (best) return best;
    }
    PlayerTable_ForActive(Player_TableOf(p->fight), [&](PlayerRec *q) {
        consider(q);
        return true;
    });
    return best;
}

void Player_UpdateP2(PlayerRec *p) {
    // Must run before p2 is replaced: enemyNear takes over the p2 of the previous update. If that
    // was a helper or is not enabled, enemyNear keeps its older value.
    if (Player_IsEnabled(p->p2) && p->p2->kind != PlayerKind::Helper) p->enemyNear = p->p2;
    p->p2 = Player_FindP2(p);
}

PlayerRec *Player_GetPartner(PlayerRec *p, int n) {
    return NthRoot(p, n, true);
}

int Player_NumPartner(const PlayerRec *p) {
    return CountRoots(p, true);
}

PlayerRec *Player_GetEnemy(PlayerRec *p, int n) {
    return NthRoot(p, n, false);
}

int Player_NumEnemy(const PlayerRec *p) {
    return CountRoots(p, false);
}

PlayerRec *Player_GetEnemyNear(PlayerRec *p, int n) {
    if (n >= 2 || n < 0) return nullptr;
    int side = Player_RootOf(p)->teamSide;
    if (side != 1 && side != 2) return nullptr;
    // Each side's two members sit in slots two apart: for side 1 the opponents are in slots 2 and
    // 4, for side 2 in slots 1 and 3.
    int other = 3 - side;
    FightRec *w = p->fight;
    PlayerRec *leader = FightRec_SlotPlayer(w, other);
    PlayerRec *second = FightRec_SlotPlayer(w, other + 2);
    if (!Player_IsEnabled(leader)) leader = nullptr;
    if (!Player_IsEnabled(second)) second = nullptr;
    if (!leader && !second) return nullptr;
    // A single remaining opponent answers only for n = 0; asking for the second one gives null.
    if (!leader || !second) return n == 0 ? (leader ? leader : second) : nullptr;
    float dl = std::fabs(Player_DistX(p, leader)), ds = std::fabs(Player_DistX(p, second));
    if (n == 1) return ds > dl ? second : leader; // the farther; the leader on a tie
    return dl < ds ? leader : second;             // the nearer; the second member on a tie
}

// ---------------------------------------------------------------- distances and edges

ScaledVec Player_ScreenPos(PlayerRec *p) {
    // The draw parameters are brought up to date first, because the position is worked out from
    // them: an offset of 200 at scale 2 with a draw offset of 10 gives 90.
    Player_UpdateDrawParams(p, 0);
    float scale = Players_Camera(p->fight).scale;
    if (scale == 0) scale = 1;
    return ScaledVec_Make2D(p->drawPersist.offsetX / scale - p->drawOffset.x,
                            p->drawPersist.offsetY / scale - p->drawOffset.y);
}

// The distance is positive inside the screen and negative past the edge. Facing right at x = 100
// with the right limit at 160 and e = 20, the front gives (20 + 100 - 160) * -1 = 40. With the
// left limit at -160, the back gives 100 - 20 + 160 = 240.
double Player_EdgeDist(int body, PlayerRec *p, int front) {
    Player_StoreScreenLimits(p);
    int e = 0;
    if (body) {
        // The body's inset is one unit larger in the air and two larger when lying down, on top of
        // the edge width.
        e = p->stateType == StateType::Air ? 1 : p->stateType == StateType::LieDown ? 2 : 0;
        e += WholeGameUnits(p, front ? p->edgeWidthFront : p->edgeWidthBack);
    }
    double x = p->pos.x;
    int f = p->facing;
    if (front) {
        double limit = f == 1 ? p->screenRight : p->screenLeft;
        return (e * f + x - limit) * -f;
    }
    double limit = f == 1 ? p->screenLeft : p->screenRight;
    return f * (x - e * f - limit);
}

float Player_DistX(PlayerRec *p, PlayerRec *q) {
    // Positive when q is in front of p, negative when it is behind.
    return (float)((q->pos.x - p->pos.x) * p->facing);
}

// Measures from p's front edge to the side of q that is turned towards p. With p at 0 facing
// right, q at 100 facing left and both front widths 15, the edges lie at 15 and 85, which gives
// 70. Overlapping bodies give a negative value. p's front edge is used even when q is behind it.
float Player_BodyDistX(PlayerRec *p, PlayerRec *q) {
    double front = p->pos.x + p->facing * GameWidthOf(p, true);
    double nearPoint = (p->pos.x - q->pos.x) * q->facing > 0 ? q->pos.x + q->facing * GameWidthOf(q, true)
                                                             : q->pos.x - q->facing * GameWidthOf(q, false);
    return (float)p->facing * ((float)nearPoint - (float)front);
}

int Player_InGuardDist(const PlayerRec *a, const PlayerRec *p) {
    // Guard distances are in the units of the attacker's character, so they are scaled by its
    // factor and not by that of p.
    double k = Players_OwnScale(a);
    if (a->moveType == MoveType::Attack) {
        double d = (p->pos.x - a->pos.x) * a->facing;
        // Only the range in front of the attacker counts: from 0 up to, but not including, the
        // guard distance.
        if (d >= 0 && d < a->hitDef.guardDist * k) return 1;
    }
    if (a->projs && a->projs->projs) {
        SlotArray *arr = a->projs->projs;
        for (int i = SlotArray_NextUsed(arr, -1); i >= 0; i = SlotArray_NextUsed(arr, i)) {
            const ProjRec *r = (const ProjRec *)SlotArray_At(arr, i);
            // Projectiles are tested whatever their owner is doing, each from its own position and
            // facing. One without an active hit threatens nobody.
            if (!r->hit.active) continue;
            double d = (p->pos.x - r->pos.x) * r->facing;
            if (d >= 0 && d < r->hit.guardDist * k) return 1;
        }
    }
    return 0;
}

int Player_EnemyInGuardDist(const PlayerRec *p) {
    int in = 0;
    PlayerTable_ForActive(Player_TableOf(p->fight), [&](const PlayerRec *q) {
        if (q != p && Enemies(p, q) && Player_InGuardDist(q, p)) in = 1;
        return !in;
    });
    return in;
}

int AffectTeam_MatchSide2(const HitDefRec *h, int side) {
    int m = h->affectTeam;
    // Exchanges the two lowest bits before testing: affectTeam 1 becomes 2 and matches side 2,
    // while 3 matches either side. The result is the matching bit itself, not necessarily 1.
    int swapped = ((m & 1) << 1) | ((m & 2) >> 1);
    return swapped & side;
}

// ---------------------------------------------------------------- actions and targets

int Player_AnimExist(const PlayerRec *p, int action) {
    // Looks in the set the player is animating from at the moment, whereas Player_SelfAnimExist
    // asks its own character's set.
    AnimSet *set = p->animInst ? p->animInst->set : nullptr;
    return set && AnimSet_FindAction(set, action) ? 1 : 0;
}

int Player_SelfAnimExist(const PlayerRec *p, int action) {
    AnimSet *set = p->chr ? p->chr->anims : p->anims;
    return set && AnimSet_FindAction(set, action) ? 1 : 0;
}

TargetEntry *TargetList_Find(TargetEntry *list, PlayerRec *q) {
    for (int i = 0; i < PLAYER_MAX_TARGETS; i++)
        if (list[i].target && list[i].target == q) return &list[i];
    return nullptr;
}

int TargetEntry_HitId(const TargetEntry *e) {
    // The id is read from the target's current hit data, so it can change while the entry stays in
    // the list. An empty entry gives -1, the same value that TargetEntry_HitBy takes as "any id";
    // for that reason the test there checks for a target first.
    return e->target ? e->target->ghv.chainid : -1;
}

int TargetEntry_HitBy(const TargetEntry *e, int id) {
    return e->target && (id == -1 || TargetEntry_HitId(e) == id);
}

TargetEntry *Player_FindTarget(TargetEntry *list, int id) {
    for (int i = 0; i < PLAYER_MAX_TARGETS; i++)
        if (TargetEntry_HitBy(&list[i], id)) return &list[i];
    return nullptr;
}

int Player_NumTarget(const TargetEntry *list, int id) {
    int n = 0;
    for (int i = 0; i < PLAYER_MAX_TARGETS; i++)
        if (TargetEntry_HitBy(&list[i], id)) n++;
    return n;
}

int Player_ScaleDamage(PlayerRec *p, int value) {
    // Rounds halves upwards: 10 * 0.25 = 2.5 gives 3. A positive value that would round to 0 still
    // does 1 damage, as with 1 * 0.2, unless the multiplier itself is 0.
    int d = SatTrunc(std::floor((float)(value * p->attackMul) + 0.5f));
    if (value > 0 && d == 0 && p->attackMul != 0) d = 1;
    return d;
}

// ---------------------------------------------------------------- position types

void Player_PosTypeOrigin(PlayerRef *ref, PlayerRec *p, int posType, PlayerRec *p2, int screenSpace,
                          float *originX, float *originY, float *offsetX, float *offsetY, int *facing) {
    // The position comes back in two parts, an origin and an offset, and the caller adds them. An
    // unknown type leaves both at 0 and the facing at 1.
    float ox = 0, oy = 0, ex = 0, ey = 0;
    int f = 1;
    switch (posType) {
    case 5: // p2
    case 0: {
        PlayerRec *o = p;
        if (posType == 5) {
            if (p2)
                o = p2;
            else
                WarnPlayer(p, "tried to use relative pos of non-existent p2");
        }
        f = o->facing;
        // Only types 0 and 5 bind the reference to a player; the screen edge types leave it as it
        // was.
        if (ref) PlayerRef_Init(ref, o, 0);
        if (screenSpace) {
            ScaledVec s = Player_ScreenPos(o);
            ex = (float)s.x;
            ey = (float)s.y;
        } else {
            ox = (float)o->pos.x;
            oy = (float)o->pos.y;
        }
        break;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
        f = posType <= 2 ? p->facing : 1;
        // Types 1 and 2 are the edges in front of and behind the player, so they swap with its
        // facing; 3 is the left and 4 the right edge.
        bool left = posType == 3 || (posType == 2 && p->facing == 1) || (posType == 1 && p->facing != 1);
        if (screenSpace) {
            ex = left ? 0.0f : (float)((int)Players_GameWidth(p->fight) - 1);
        } else {
            PlayerCamera c = Players_Camera(p->fight);
            float scale = c.scale != 0 ? c.scale : 1.0f;
            // A larger camera scale shows less of the stage: a width of 320 at scale 2 covers 160
            // units, so the edges lie at -80 and 79 from the camera's x.
            int w = (int)((int)Players_GameWidth(p->fight) / scale);
            ox = c.x;
            ex = left ? (float)(-w / 2) : (float)(w / 2 - 1);
        }
        break;
    }
    default:
        break;
    }
    if (originX) *originX = ox;
    if (originY) *originY = oy;
    if (offsetX) *offsetX = ex;
    if (offsetY) *offsetY = ey;
    if (facing) *facing = f;
}

// ---------------------------------------------------------------- the triggers' callbacks

namespace {

// Gives the action being played, or null if any link on the way to it is missing. The animation
// callbacks below test this before they touch animInst.
const AnimAction *Playing(const PlayerRec *p) {
    const AnimInst *a = p->animInst;
    if (!a || !a->set || !a->set->actions || !a->cur) return nullptr;
    return (const AnimAction *)SlotArray_At(a->set->actions, a->actionSlot);
}

int TrigAnimNo(PlayerRec *p) {
    if (!Playing(p)) return -1;
    return SlotArray_KeyNumber(p->animInst->set->actions, p->animInst->actionSlot);
}

// Ticks since the action's end: negative while it runs; -1 for an action that never ends.
int TrigAnimTime(PlayerRec *p) {
    const AnimAction *act = Playing(p);
    if (!act || act->totalTicks < 0) return -1;
    // With 30 ticks in total, 10 elapsed ticks give -20 and the end gives 0. A result of -1 can
    // thus also mean one tick before the end.
    return p->animInst->elapsed - act->totalTicks;
}

// The return value tells whether there is an answer; on 0, *out is left untouched and must not be
// read.
int TrigAnimElemTime(PlayerRec *p, int elem0, int32_t *out) {
    if (!Playing(p)) return 0;
    int start = AnimInst_ElementStart(elem0, p->animInst);
    if (start < 0) return 0;
    *out = p->animInst->elapsed - start;
    return 1;
}

int TrigAnimElemNo(PlayerRec *p, int t, int32_t *out) {
    if (!Playing(p)) return 0;
    int n = AnimInst_ElementAtTime(p->animInst, t);
    if (n < 0) return 0;
    *out = n;
    return 1;
}

int TrigAnimExist(PlayerRec *p, int action, int self) {
    return self ? Player_SelfAnimExist(p, action) : Player_AnimExist(p, action);
}

int TrigScreenPos(PlayerRec *p, double *x, double *y) {
    ScaledVec s = Player_ScreenPos(p);
    *x = s.x;
    *y = s.y;
    return 1;
}

double TrigBodyDistX(PlayerRec *p, PlayerRec *q) {
    // Widens the float result, because the callback slot needs a function that returns double.
    return Player_BodyDistX(p, q);
}

} // namespace

int Player_NumProj(const PlayerRec *player, int id) {
    // Only flying projectiles count: those playing their hit, cancel or remove animation do not.
    return id == -1 ? Proj_Count(player->projs) : Proj_CountById(player->projs, id);
}

// Registers the queries as callbacks in the fight record, which has to happen before anything
// calls through these pointers. Functions with a fitting signature are stored directly; the Trig
// functions adapt the rest.
void Players_FillTriggerQueries(FightRec *w) {
    w->animNo = TrigAnimNo;
    w->animTime = TrigAnimTime;
    w->animElemTime = TrigAnimElemTime;
    w->animElemNo = TrigAnimElemNo;
    w->animExist = TrigAnimExist;
    w->projCount = Player_NumProj;
    w->screenPos = TrigScreenPos;
    w->edgeDist = Player_EdgeDist;
    w->bodyDistX = TrigBodyDistX;
    w->enemyInGuardDist = Player_EnemyInGuardDist;
    w->enemyNear = Player_GetEnemyNear;
    w->findTarget = Player_FindTarget;
    w->numTarget = Player_NumTarget;
    w->partner = Player_GetPartner;
    w->numPartner = Player_NumPartner;
    w->enemy = Player_GetEnemy;
    w->numEnemy = Player_NumEnemy;
    w->fromId = Player_FromId;
    w->findHelper = Helper_FindById;
    w->helperCount = Helper_Count;
}
