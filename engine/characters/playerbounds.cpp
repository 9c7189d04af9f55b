// Push, stage and screen bounds, binds (see playerbounds.h); the shared geometry helpers of
// playergeom.h.
#include "engine/characters/playerbounds.h"
#include "engine/support/satmath.h"

#include <climits>
#include <cmath>

#include "engine/characters/player.h"
#include "engine/characters/playergeom.h"
#include "engine/characters/playerint.h"
#include "engine/statelang/expr.h"
#include "engine/characters/playerdraw.h"
#include "engine/records/fight.h"

// ---------------------------------------------------------------- the stage and the camera

PlayerCamera Players_Camera(const FightRec *fight) {
    const CameraVars *c = fight->camera;
    if (!c) {
        // At a game width of 320 this view runs from -160 to 160.
        float half = (float)(Players_GameWidth(fight) * 0.5);
        return PlayerCamera{-half, half, 0, 1};
    }
    return PlayerCamera{c->left, c->right, c->x, Players_CameraScale(fight)};
}

float Players_CameraScale(const FightRec *fight) {
    const CameraVars *c = fight->camera;
    if (!c) return 1.0f;
    // Zoom and window factor each count as 1 when not positive, so the scale stays above 0. Zoom 2
    // with factor 1.5 gives 3.
    float zoom = c->zoom > 0 ? c->zoom : 1.0f;
    return zoom * (c->zoomFactor > 0 ? c->zoomFactor : 1.0f);
}

void Players_ZoomShift(const FightRec *fight, double *x, double *y) {
    const CameraVars *c = fight->camera;
    if (c && c->zoomActive) {
        *x = c->zoomOffsetX * c->zoomFactor;
        *y = c->zoomOffsetY * c->zoomFactor;
    } else {
        *x = *y = 0;
    }
}

double Players_StageFactor(const FightRec *fight) {
    // With a stage 1280 wide and a game 320 wide the factor is 0.25, so a stage bound of 400 lies
    // at 100 game units.
    double w = fight->stageLocalW;
    return w > 0 ? Players_GameWidth(fight) / w : 1.0;
}

int Players_RoundWins(const FightRec *fight, int side) {
    // The wins array is indexed by the side number itself, not by side - 1 as the table's leaders
    // are.
    return side == 1 || side == 2 ? fight->round->wins[side] : 0;
}

// ---------------------------------------------------------------- shared geometry

namespace playergeom {

int WholeGameUnits(const PlayerRec *p, int localWidth) {
    // Floor after adding 0.5 rounds halves upward: 15 local units at scale 0.5 give 7.5, so 8.
    return SatTrunc(std::floor((float)(Players_OwnScale(p) * localWidth) + 0.5f));
}

int SizeWidth(const PlayerRec *p, bool front) {
    // Only the air state type takes the air widths; the other types share the ground ones.
    bool air = p->stateType == StateType::Air;
    int i = air ? (front ? CONST_SIZE_AIR_FRONT : CONST_SIZE_AIR_BACK)
                : (front ? CONST_SIZE_GROUND_FRONT : CONST_SIZE_GROUND_BACK);
    return p->consts.v[i].i;
}

bool GameTypeM(const FightRec *fight) {
    return fight->gameTypeM != 0;
}

} // namespace playergeom

using namespace playergeom;

// ---------------------------------------------------------------- push

void Player_PushPair(PlayerRec *a, PlayerRec *b) {
    if (!a->playerPush || !b->playerPush) return;
    if (!Overlap(a, Boxes(a, 2), b, Boxes(b, 2))) return;
    // In an "m..." game a pair with a dead member is not separated, though the clamps below still
    // run. The order b, a matters only when both stand at the same x, where Player_SeparatePair
    // breaks the tie by argument.
    if ((a->alive && b->alive) || !GameTypeM(a->fight)) Player_SeparatePair(b, a);
    Player_ClampToStage(a);
    Player_ClampToStage(b);
    if (a->screenBound) Player_ClampToScreen(a);
    if (b->screenBound) Player_ClampToScreen(b);
}

namespace {

// q stands and p is above it by more than q's height.
bool Above(const PlayerRec *p, const PlayerRec *q) {
    // Y grows downward, so a positive difference means p is higher. With a height of 60 at scale
    // 1, p at -70 clears a standing q at 0.
    return q->stateType == StateType::Stand &&
           q->pos.y - p->pos.y > q->consts.v[CONST_SIZE_HEIGHT].i * Players_OwnScale(q);
}

bool AttackingOrInAir(const PlayerRec *p) {
    return p->moveType == MoveType::Attack || p->stateType == StateType::Air;
}

// The width a player turns toward the other, in whole game units: its front when it faces
// the other, else its back, plus the matching per-tick player width.
int WidthToward(const PlayerRec *p, bool front) {
    // Both parts are local units and are summed before the rounding, so they are rounded only
    // once.
    int w = SatAdd(SizeWidth(p, front), front ? p->bodyWidthFront : p->bodyWidthBack);
    return WholeGameUnits(p, w);
}

} // namespace

void Player_SeparatePair(PlayerRec *p, PlayerRec *q) {
    // 1. One jumped over the other.
    if (Above(p, q) || Above(q, p)) return;
    // 2. p is the left one.
    if (q->pos.x < p->pos.x) {
        // Swaps only the local pointers; from here on p is the left player and q the right one.
        std::swap(p, q);
    } else if (q->pos.x == p->pos.x) {
        // At equal x the facing decides. If they face opposite ways, the one facing right goes
        // left, so they look at each other. If both face the same way, an attacking or airborne p
        // (facing right) or q (facing left) keeps its place behind the other; otherwise the two
        // change places.
        bool swap;
        if (p->facing != q->facing)
            swap = p->facing != 1;
        else if (p->facing != 1)
            swap = !AttackingOrInAir(q);
        else
            swap = !AttackingOrInAir(p);
        if (swap) std::swap(p, q);
    }
    // 3. The widths they turn toward each other.
    int w = SatAdd(WidthToward(p, p->facing == 1), WidthToward(q, q->facing != 1));
    // 4-6.
    float d = (float)(q->pos.x - p->pos.x);
    int gw = (int)Players_GameWidth(p->fight);
    // Players closer than 10 units (at width 320) are first set 5 units to each side of their
    // midpoint, which gives even a pair at the same x a definite left and right.
    if (d < (float)(gw * 10 / 320)) {
        float m = (float)((p->pos.x + q->pos.x) * 0.5);
        p->pos.x = m - (float)(gw * 5 / 320);
        q->pos.x = m + (float)(gw * 5 / 320);
    }
    if (d < (float)w) {
        // The distance d is the one from before the step above. With p at 100, q at 104 and w 30,
        // that step gives 97 and 107, then h is 13 and they end at 84 and 120. A pair 20 apart
        // skips it and moves 5 each.
        float h = (float)(((float)w - d) * 0.5);
        p->pos.x -= h;
        q->pos.x += h;
    }
}

// ---------------------------------------------------------------- bounds

void Player_ClampToStage(PlayerRec *p) {
    // A record without a character follows the rule for old characters and is clamped even when
    // not screen bound.
    bool old = !p->chr || p->chr->tarkoversion < TK_VERSION_1_1;
    if (!old && !p->screenBound) return;
    if (GameTypeM(p->fight) && !p->alive) return;
    const FightRec *fight = p->fight;
    double ks = Players_StageFactor(fight);
    // The bounds are in stage units and positions in game units, so they are scaled before
    // comparing.
    double left = fight->leftBound * ks, right = fight->rightBound * ks;
    if (p->pos.x < left) p->pos.x = left;
    if (p->pos.x > right) p->pos.x = right;
}

void Player_StoreScreenLimits(PlayerRec *p) {
    const FightRec *fight = p->fight;
    PlayerCamera c = Players_Camera(fight);
    double ks = Players_StageFactor(fight);
    // Only the margins need scaling, as the camera's edges are game units already. A left edge of
    // -160 with a margin of 15 at factor 1 gives -145.
    p->screenLeft = (float)(fight->screenLeft * ks + c.left);
    p->screenRight = (float)(c.right - fight->screenRight * ks);
}

void Player_ClampToScreen(PlayerRec *p) {
    // Returning here or on the next line leaves the stored screen limits as they were.
    if (!p->screenBound) return;
    if (GameTypeM(p->fight) && !p->alive) return;
    // 1. Edge widths: the front one on the side the player faces.
    int left = WholeGameUnits(p, p->facing == 1 ? p->edgeWidthBack : p->edgeWidthFront);
    // Edge widths belong to front and back, so they change sides with the facing.
    int right = WholeGameUnits(p, p->facing == 1 ? p->edgeWidthFront : p->edgeWidthBack);
    // 2-3.
    Player_StoreScreenLimits(p);
    // Reads the limits stored just above, because the camera may have moved since they were last
    // taken. A limit of -145 with an edge width of 10 stops the player at -135.
    double lo = (double)left + p->screenLeft;
    double hi = (double)p->screenRight - right;
    if (p->pos.x < lo) p->pos.x = lo;
    if (p->pos.x > hi) p->pos.x = hi;
}

// ---------------------------------------------------------------- binds

void Player_ApplyBind(PlayerRec *p) {
    if (p->bindTime == 0) return;
    const PlayerRef &r = p->bindTarget;
    PlayerRec *t = nullptr;
    if (r.valid && r.slot >= 0 && r.slot < PLAYER_TABLE_SLOTS) {
        PlayerRec *s = Player_TableOf(p->fight)->slots[r.slot];
        // The id is compared as well as the slot, since a slot can come to hold a different player
        // after the bind was made.
        if (Player_IsEnabled(s) && s->id == r.id) t = s;
    }
    if (!t) {
        // The player stays where it is; only the bind's own fields are cleared, so the next call
        // returns at once.
        p->bindTime = 0;
        p->bindX = p->bindY = 0;
        p->bindFacing = 0;
        p->bindTarget.valid = 0;
        return;
    }
    float tx = (float)t->pos.x, ty = (float)t->pos.y;
    if (r.value) {
        tx += (float)t->drawOffset.x;
        ty += (float)t->drawOffset.y;
    }
    // A bindFacing of 1 copies the target's facing and -1 opposes it; 0 leaves the player's own.
    if (p->bindFacing) p->facing = p->bindFacing * t->facing;
    // The x offset is mirrored with the target: 20 units from a target at 100 facing -1 gives 80.
    // The y offset is not mirrored.
    p->pos.x = p->bindX * t->facing + tx;
    p->pos.y = p->bindY + ty;
    // Counted after the move, so a bind time of 1 still places the player once. A negative time is
    // not counted down and lasts until the target is gone or the bind is changed elsewhere.
    if (p->bindTime > 0) p->bindTime--;
    // The stage bounds win over the bind point. The camera and drawing updates come afterwards so
    // that they work from the final position.
    Player_ClampToStage(p);
    FightRec_CameraUpdate(p->fight);
    Player_UpdateDrawParams(p, 1);
}
