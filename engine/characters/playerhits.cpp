// The hit phase: hit detection and get-hit handling (see playerhits.h).
#include "engine/characters/playerhits.h"

#include <cmath>
#include <cstring>

#include "engine/audio/sound.h"
#include "engine/characters/hitint.h"
#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playergeom.h"
#include "engine/characters/playerint.h"
#include "engine/characters/playerqueries.h"
#include "engine/records/projrec.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/params.h"
#include "engine/records/fight.h"
#include "engine/characters/explod.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/projectile.h"
#include "engine/characters/reversal.h"
#include "engine/characters/gamesnd.h"
#include "engine/statelang/statedef.h"
#include "engine/support/satmath.h"

using namespace playergeom;
using namespace hitphase;

namespace {

using Extent = HitScratch::Extent;
using Spot = HitScratch::Spot;

// The bounds of a list's boxes with their count (none: count 0).
inline Extent ExtentOf(const ClsnList *l) {
    // An inactive list counts as empty. With count 0 ExtentTest answers at once, so the zero
    // bounds are not taken for a box at the origin.
    if (!l || !l->active || l->filled < 1) return Extent{0, 0, 0, 0, 0};
    return Extent{l->boundX1, l->boundX2, l->boundY1, l->boundY2, l->filled};
}

// Takes the copy that ExtentTest reads in place of the player. It goes stale when the player
// moves, so it has to be taken again after a push. The affects mask is not set here;
// Player_ResolveHits fills it from AffectsOf.
void RefreshSpot(HitScratch &s, int i) {
    const PlayerRec *p = s.parts[i];
    s.spot[i].x = p->pos.x + p->drawOffset.x;
    s.spot[i].y = p->pos.y + p->drawOffset.y;
    s.spot[i].facing = p->facing;
    s.spot[i].side = p->teamSide;
}

// The box test of two lists (of participants i and j) on their holding boxes, placed as
// Clsn_Overlap places boxes (j at the owners' distance truncated to whole units, each mirrored
// by its owner's facing, edges touching count): 0 when no box can meet, 1 when two single
// boxes meet, 2 when the lists must be tested box by box.
inline int ExtentTest(const HitScratch &s, int i, const Extent &ea, int j, const Extent &eb) {
    const Spot &a = s.spot[i], &b = s.spot[j];
    if (!ea.count || !eb.count) return 0;
    double dxd = b.x - a.x, dyd = b.y - a.y;
    // Written as a negated test so that a NaN distance is refused too. The limit also keeps the
    // casts to int below within range.
    if (!(std::fabs(dxd) < 1e9 && std::fabs(dyd) < 1e9)) return 0;
    long long dx = (int)dxd, dy = (int)dyd;
    // Facing left turns a span around its owner: 5 to 20 becomes -20 to -5, which is why x2
    // supplies the lower end. The wide type keeps the negation and the added distance from
    // overflowing.
    long long a1 = a.facing < 0 ? -(long long)ea.x2 : ea.x1, a2 = a.facing < 0 ? -(long long)ea.x1 : ea.x2;
    long long b1 = dx + (b.facing < 0 ? -(long long)eb.x2 : eb.x1);
    long long b2 = dx + (b.facing < 0 ? -(long long)eb.x1 : eb.x2);
    if (!(a1 <= b2 && b1 <= a2 && ea.y1 <= eb.y2 + dy && eb.y1 + dy <= ea.y2)) return 0;
    // Bounds that meet prove a hit only when each is a single box. With more boxes the gap between
    // them could be what meets, so the caller has to look closer.
    return ea.count == 1 && eb.count == 1 ? 1 : 2;
}

// A velocity component that keeps the current velocity.
bool Keep(float v) {
    return v <= PARAM_NOVALUE_FLOAT;
}

// The per-attacker table entry of `attacker` in the defender's table, or null when the
// attacker's index lies outside it.
bool HasLiveProjectiles(const PlayerRec *p) {
    if (!p->projs || !p->projs->projs) return false;
    return p->projs->projs->usedCount > 0;
}

// D's side in A's affectteam mask (own side and other side exchanged for an A of side 2, as
// AffectTeam_MatchSide2 does).
inline bool TeamAffected(const PlayerRec *a, const HitDefRec &h, const PlayerRec *d) {
    // For an attacker of side 2 the two low bits change places: 1 becomes 2, 2 becomes 1, and 3
    // stays 3. The result is tested against teamSide as a bit, so a defender of side 0 is never
    // affected.
    int m = h.affectTeam;
    if (a->teamSide == 2) m = ((m & 1) << 1) | ((m & 2) >> 1);
    return (m & d->teamSide) != 0;
}

// Taking a hit or a guard gives such a helper no power.
bool NonPlayerHelper(const PlayerRec *p) {
    return p->kind == PlayerKind::Helper && p->helperType != 1;
}

// The target entry of `target` in the player's list, added when missing (juggle points from
// data.airjuggle); null when the list is full.
// The first active HitOverride slot of the defender whose attributes match, or -1.
void PlayHitSound(PlayerRec *d, PlayerRec *a, int group, int number, int fight) {
    // A negative group means no sound. The samples come from the fight effects or from the
    // attacker's character, but the pan follows where the defender is drawn.
    if (group < 0) return;
    double x = d->drawPersist.offsetX;
    if (fight)
        GameSnd_PlayPanned(d->fight, group, d->fight->fightFxSounds, x, number, 100.0);
    else if (a->chr)
        GameSnd_PlayPanned(a->fight, group, a->chr->sounds, x, number, a->chr->soundVolume);
}

// Everything a hit or guard takes from the defender's get-hit data alike.
void NoteAttacker(PlayerRec *d, PlayerRec *a, const HitDefRec *h) {
    d->ghv.lastAttacker = a;
    d->ghv.lastHitAttr = h->attr;
    // Storing the serial is what makes CanConnect refuse a second hit by the same activation. A
    // serial of -1 is not stored.
    if (h->serial != -1)
        if (int *s = AttackerEntry(d->lastHitSerial, d, a)) *s = h->serial;
    d->ghv.chainid = h->id;
    // Cleared here because not every branch that follows sets both: a guard on the ground writes
    // only xvel.
    d->ghv.xvel = d->ghv.yvel = 0;
}

} // namespace

// Gives the list left by the latest Player_ResolveHits, which stays until the next call rebuilds
// it. Without a scratch record the result is null and the count 0.
const DeepPtr<PlayerRec> *Hit_Participants(const FightRec *fight, int *count) {
    const HitScratch *s = fight->hitScratch;
    if (count) *count = s ? s->partCount : 0;
    return s ? s->parts : nullptr;
}

// ---------------------------------------------------------------- rules

namespace {

// Each condition must hold by itself. The state type needs its bit: 4 standing, 8 crouching, 0x10
// in the air, 0x40 lying down. A player already in a get-hit move also needs 2, and a falling one
// 0x20. 0x100 narrows the match to players who are being hit and are not guarding. So 0x1C matches
// a player standing free, but not the same player in the middle of a hit.
inline int FlagsMatch(const PlayerRec *p, int flags) {
    if (p->stateType == StateType::LieDown && !(flags & 0x40)) return 0;
    if (p->moveType == MoveType::Hit) {
        if (!(flags & 2)) return 0;
        if (p->guarding && (flags & 0x100)) return 0;
    } else if (flags & 0x100) {
        return 0;
    }
    if (p->ghv.fall && !(flags & 0x20)) return 0;
    switch (p->stateType) {
    case StateType::Stand:
        return (flags & 4) != 0;
    case StateType::Crouch:
        return (flags & 8) != 0;
    case StateType::Air:
        return (flags & 0x10) != 0;
    case StateType::LieDown:
        return (flags & 0x40) != 0;
    default:
        return 0;
    }
}

} // namespace

int Hit_FlagsMatch(PlayerRec *p, int flags) {
    return FlagsMatch(p, flags);
}

int Hit_AttrAllowed(PlayerRec *p, int attr) {
    return AttrMatch(attr, p->ghv.hitByAttr[0] & p->ghv.hitByAttr[1]) ? 1 : 0;
}

// Replaces the low three bits by the state type of this moment, so a move begun standing counts as
// an air attack once the player is in the air. Lying down leaves no bit set. The view's copy is
// kept equal.
void HitDef_SetStateTypeBits(PlayerRec *p) {
    int bits = p->stateType == StateType::Stand    ? 1
               : p->stateType == StateType::Crouch ? 2
               : p->stateType == StateType::Air    ? 4
                                                   : 0;
    p->hitDef.attr = (p->hitDef.attr & ~7) | bits;
    p->hitDefView.attr = p->hitDef.attr;
}

// The distance is absolute, so a player up to 5 units beyond an edge counts as well.
int Player_NearScreenEdge(PlayerRec *p) {
    return std::fabs(p->pos.x - p->screenLeft) < 5 || std::fabs(p->pos.x - p->screenRight) < 5;
}

// Rounds to the nearest whole number: 25 at a defenceMul of 0.5 is 12.5, plus 0.5 gives 13.
// Positive damage costs at least 1. Without kill, a living player keeps 1 point after what this
// phase has already gathered: life 100 with 90 gathered allows at most 9. The amount is only
// returned; nothing is taken from life here.
int Player_DamageAmount(PlayerRec *p, int damage, int kill) {
    int d = SatTrunc(p->defenceMul * (float)damage + 0.5f);
    if (damage >= 1 && d < 1) d = 1;
    if (!kill && p->alive) {
        int most = SatMinus(SatMinus(p->life, p->ghv.damage), 1);
        // A hit that already emptied the bar in this phase is not undone by a later one.
        if (most < 0) most = 0;
        if (d > most) d = most;
    }
    return d;
}

// Only losses are scaled, and they round away from zero: -25 at a defenceMul of 0.5 gives -12.5 -
// 0.5 = -13, and never less than one point. Gains and absolute values go in as they are.
void Player_LifeAdd(PlayerRec *p, int value, int kill, int absolute) {
    if (!absolute && value < 0) {
        int v = SatTrunc(p->defenceMul * (float)value - 0.5f);
        if (v > -1) v = -1;
        value = v;
    }
    // Added in 64 bits and brought back into the int range before the cast, so extreme values
    // cannot wrap. Without kill the result is at least 1.
    long long life = (long long)p->life + value;
    if (life < 1 && !kill) life = 1;
    if (life > 2147483647LL) life = 2147483647LL;
    if (life < -2147483647LL) life = -2147483647LL;
    Player_SetLife((int)life, p);
}

// ---------------------------------------------------------------- can connect

namespace {

// meet: what the holding boxes said of a's attack boxes on d's body boxes (ExtentTest), or 2
// (test box by box).
inline int CanConnect(PlayerRec *d, PlayerRec *a, int meet = 2) {
    // Taken by reference, and not only read: the test stores the attacker's juggleCost and
    // rewrites the state type bits of its HitDef. Asking whether a hit connects therefore changes
    // the attacker.
    HitDefRec &h = a->hitDef;
    // 1-3.
    if (!h.active || a->moveType == MoveType::Idle || h.reversalAttr) return 0;
    if (d->ghv.hitOnceLock > 0 || !(d->ghv.hitByAttr[0] & d->ghv.hitByAttr[1])) return 0;
    if (!TeamAffected(a, h, d)) return 0;
    // 4. Chains.
    if (h.chainId != -1 && (d->ghv.chainid != h.chainId || d->ghv.lastAttacker != a)) return 0;
    // The reverse rule: after a hit by this attacker with one of the listed ids, this one is
    // refused. Entries of -1 are unused.
    if (d->ghv.lastAttacker == a)
        for (int id : h.noChainId)
            if (id != -1 && d->ghv.chainid == id) return 0;
    // 5, 8, 6, 7: one hit per activation, the flags, the boxes, the juggle points (the cheap
    // tests first; none of them changes anything but the captured juggle cost).
    if (int *s = AttackerEntry(d->lastHitSerial, d, a); s && *s == h.serial) return 0;
    if (!FlagsMatch(d, h.hitFlag)) return 0;
    // A meet of 0 refuses at once and 1 has already proved that two single boxes touch; only 2
    // pays for the test box by box.
    if (!meet || (meet == 2 && !Overlap(a, Boxes(a, 1), d, Boxes(d, 2)))) return 0;
    TargetEntry *entry = TargetList_Find(a->targets, d);
    // The target entry remembers the activation too, so a repeat is refused even when the
    // defender's table has no place for this attacker.
    if (entry && entry->hitSerial == h.serial) return 0;
    if (!a->specialFlags[ASSERT_NOJUGGLECHECK]) {
        // The cost is kept for Hit_ApplyHitDef, which takes it off the target's points. With 5
        // points left, a cost of 6 gives -1 and the hit is refused, while a cost of 5 passes. A
        // defender that is not yet a target is not limited here, and -1 skips the test.
        a->juggleCost = h.juggle;
        if (entry && h.juggle != -1 && (int64_t)entry->juggle - h.juggle < 0) return 0;
    }
    // 9.
    HitDef_SetStateTypeBits(a);
    // Must come after the bits were renewed above, since attr is what is compared.
    return Hit_AttrAllowed(d, h.attr);
}

} // namespace

int Hit_CanConnect(PlayerRec *d, PlayerRec *a) {
    return CanConnect(d, a);
}

// ---------------------------------------------------------------- taking a hit

int Player_TakeHit(int slot, PlayerRec *d, PlayerRec *a, HitDefRec *h, double ax, double ay, int dir,
                   int kill) {
    // Horizontal values are given relative to the attacker, and c turns them into stage direction.
    // With the attacker facing right, dir is 1 and c is -1, so a groundVelX of -4 becomes 4 and
    // drives the defender away to the right.
    const float c = (float)-dir;
    const bool reversal = h->reversalAttr != 0;
    auto conv = [&](float v) { return (float)Player_LocalToGame(a, v); };
    // 1.
    d->cornerPush = 0;
    if (slot >= 0 && slot < 8 && d->hitOverride[slot].forceAir) d->stateType = StateType::Air;
    // 2-3.
    PlayHitSound(d, a, h->hitSoundGroup, h->hitSoundNumber, h->hitSoundFight);
    // A p2Facing of 1 turns a defender that faces the same way as dir, -1 one that faces against
    // it. The turn is only noted as pending; facing itself stays as it is here.
    if (h->p2Facing != 0 && h->p2Facing == d->facing * dir) d->pendingFacing = -d->facing;
    // 4.
    NoteAttacker(d, a, h);
    d->ghv.guarded = 0;
    d->ghv.groundtype = h->groundType;
    d->ghv.airtype = h->airType;
    // A killing hit makes the defender fall whatever forceNoFall says. When neither branch
    // applies, fall keeps the value it had from earlier hits.
    if ((h->hitFlag & 1) || kill)
        d->ghv.fall = 1;
    else if (h->forceNoFall)
        d->ghv.fall = 0;
    d->ghv.animtype = d->ghv.fall ? h->fallAnimType : h->animType;
    // 5. The get-hit state by the state type.
    bool changed = false, keepFall = true;
    // Writes the state numbers directly instead of calling Player_ChangeState. If no branch calls
    // this and the hit is no reversal, the function returns 0 at step 7, before damage or pauses
    // are applied.
    auto enter = [&](int state) {
        d->prevstateno = d->stateno;
        d->stateno = state;
        changed = true;
    };
    float per320 = (float)Players_Per320(d->fight, 1.0);
    if (d->stateType == StateType::Stand || d->stateType == StateType::Crouch) {
        if (h->groundType != 0 && !reversal) {
            if (h->forceStand || kill) d->stateType = StateType::Stand;
            // Reads the state type after forceStand or kill may have changed it, so a crouching
            // defender of a killing hit goes to 5000 and not 5010.
            enter(h->groundType == 3 ? 5070 : d->stateType == StateType::Stand ? 5000 : 5010);
            float xv = Keep(h->groundVelX) ? (float)d->vel.x : conv(h->groundVelX) * c;
            float yv = Keep(h->groundVelY) ? (float)d->vel.y : conv(h->groundVelY);
            d->cornerPush = conv(h->groundCornerPush);
            // A killing hit throws harder. With per320 at 1, a converted speed of 4 and a
            // groundVelY of 0, xv becomes 4 * 0.66 = 2.64, then 5.14; yv goes from 0 to -2 and on
            // to the least throw of -6.
            if (kill) {
                if (h->groundVelY == 0) xv *= 0.66f;
                if (xv != 0) xv += Math_Sign(xv) * 2.5f * per320;
                if (yv <= 0) {
                    yv -= 2.0f * per320;
                    if (yv > -6.0f * per320) yv = -6.0f * per320;
                }
            }
            // A falling defender must count as leaving the ground: this tiny speed sends it into
            // the branch with airHitTime below, where 0 would make it slide.
            if (d->ghv.fall && yv == 0) yv = -0.001f;
            d->ghv.xvel = xv;
            d->ghv.yvel = yv;
            if (yv != 0) {
                d->ghv.hittime = h->airHitTime;
            } else {
                d->ghv.hittime = h->groundHitTime;
                d->ghv.slidetime = h->groundSlideTime;
                if (d->ghv.animtype == 3) d->ghv.animtype = 2;
            }
        }
    } else if (d->stateType == StateType::LieDown && d->pos.y == 0) {
        // Reached only when lying with pos.y at 0; a defender lying above or below that takes the
        // air branch.
        if (h->groundType != 0 && !reversal) {
            enter(5080);
            float xv, yv;
            if (Keep(h->downVelX)) {
                xv = (float)d->vel.x;
                yv = (float)d->vel.y;
            } else {
                xv = conv(h->downVelX) * c;
                yv = conv(h->downVelY);
            }
            d->ghv.xvel = xv;
            d->ghv.yvel = yv;
            d->cornerPush = conv(h->downCornerPush);
            if (yv != 0) {
                d->ghv.yoff += 15.0f * per320;
                d->ghv.hittime = h->airHitTime;
                // With downBounce at 0 the fall velocities are wiped in step 8, so no further
                // bounce follows from them.
                keepFall = h->downBounce != 0;
            } else {
                d->ghv.hittime = h->downHitTime;
            }
        }
    } else if (h->airType != 0 && !reversal) {
        enter(h->airType == 3 ? 5070 : 5020);
        float xv = Keep(h->airVelX) ? (float)d->vel.x : conv(h->airVelX) * c;
        float yv = Keep(h->airVelY) ? (float)d->vel.y : conv(h->airVelY);
        d->cornerPush = conv(h->airCornerPush);
        d->ghv.hittime = h->airHitTime;
        // airFall can set fall after the animation type was first chosen, so the type is chosen
        // again on the next line.
        if (h->airFall) d->ghv.fall = 1;
        d->ghv.animtype = d->ghv.fall ? h->fallAnimType : h->airAnimType;
        if (kill) {
            if (xv != 0) xv += Math_Sign(xv) * 2.5f * per320;
            // The same boost as on the ground, but the least throw is 3 units instead of 6, and xv
            // is not reduced first.
            if (yv <= 0) {
                yv -= 2.0f * per320;
                if (yv > -3.0f * per320) yv = -3.0f * per320;
            }
        }
        d->ghv.xvel = xv;
        d->ghv.yvel = yv;
    }
    // 6. From behind: high and low swap.
    int newFacing = d->pendingFacing ? d->pendingFacing : d->facing;
    // The facing at which no swap is needed: towards the attacker, or away from it when p2Facing
    // is -1. With dir 1 this is -1 by default, so a defender that stays at facing 1 is struck from
    // behind and types 1 and 2 change places.
    int toward = h->p2Facing == -1 ? (int)-c : (int)c;
    if (newFacing != toward && d->ghv.animtype >= 0 && d->ghv.animtype <= 2) {
        auto swapHL = [](int t) { return t == 1 ? 2 : t == 2 ? 1 : t; };
        d->ghv.groundtype = swapHL(d->ghv.groundtype);
        d->ghv.airtype = swapHL(d->ghv.airtype);
    }
    // 7.
    if (!changed && !reversal) return 0;
    // 8. Fall and shake values.
    d->ghv.yaccel = Keep(h->yAccel) ? (float)Players_Per320(d->fight, 0.35) : conv(h->yAccel);
    // The fight holds one shake, so a new one replaces whatever is running and starts its count
    // from 0. A time of 0 leaves the running one alone.
    if (h->envShake.time != 0) {
        FightRec *fight = d->fight;
        fight->shake = h->envShake;
        fight->shake.counter = 0;
    }
    d->ghv.fallXvel = Keep(h->fallXVel) ? PARAM_NOVALUE_FLOAT : conv(h->fallXVel);
    d->ghv.fallYvel = conv(h->fallYVel);
    d->ghv.fallRecover = h->fallRecover;
    d->ghv.fallRecovertime = h->fallRecoverTime;
    d->ghv.fallTime = 0;
    d->ghv.fallKill = h->fallKill;
    d->ghv.fallEnvshakeTime = h->fallEnvShake.time;
    d->ghv.fallEnvshakeFreq = h->fallEnvShake.freq;
    d->ghv.fallEnvshakeAmpl = h->fallEnvShake.ampl;
    d->ghv.fallEnvshakePhase = h->fallEnvShake.phase;
    if (!keepFall) {
        d->ghv.fallXvel = PARAM_NOVALUE_FLOAT;
        d->ghv.fallYvel = 0;
    }
    d->ghv.fallDamage = h->fallDamage;
    // A reversal stops here: the values above are taken over, but targets, pauses, distance
    // limits, damage and power are left untouched.
    if (reversal) return 1;
    // 9. The defender lets go of everything and is hit.
    Player_ReleaseTargets(d, nullptr);
    Explod_RemoveOnGetHit(d->fight->explods, d->id);
    Sound_Stop(d->index + 1000);
    Player_ClearCustomState(d);
    // Starts a new run of hits: both life copies take the life from before this damage and the
    // count begins again. While the defender is still in a get-hit move, or within a tick of one,
    // the run goes on.
    if (d->moveType != MoveType::Hit && d->ticksSinceHit > 1) {
        d->lifeCopy[0] = d->lifeCopy[1] = d->life;
        d->ghv.hitcount = 0;
    }
    d->ghv.hitcount++;
    d->guarding = 0;
    d->moveType = MoveType::Hit;
    d->airJumps = 0;
    d->stateTime = 0;
    d->ctrl = 0;
    d->ghv.hitshaketime = h->p2ShakeTime;
    int pause = d->fight->round->pauseIndex;
    // During a pause of either kind the defender must be able to move for at least the length of
    // its shake, or the shake would stand still.
    if ((pause == 0 || pause == 1) && d->pauseMoveTime[pause] < h->p2ShakeTime)
        d->pauseMoveTime[pause] = h->p2ShakeTime;
    d->hitPauseTime = d->pendingHitPause = 0;
    // 10. Snap to the attacker.
    if (h->minDistX != -1025) {
        // A limit of -1025 means not given. With the attacker at 100, dir 1 and a minimum of 30, a
        // defender at 110 is too near: xoff grows by 100 + 30 - 110 = 20, which leads to 130. The
        // shift is gathered in the get-hit data; pos is not changed here.
        float m = conv((float)h->minDistX);
        if (m > std::fabs(d->pos.x - ax)) d->ghv.xoff += (float)(ax - m * c - d->pos.x);
    }
    if (h->minDistY != -1025) {
        float n = conv((float)h->minDistY);
        if (n > d->pos.y - ay) d->ghv.yoff += (float)(n + ay - d->pos.y);
    }
    if (h->maxDistX != -1025) {
        // The maximum works the other way: with 50 in the same place, a defender at 180 gets 150 -
        // 180 = -30.
        float m = conv((float)h->maxDistX);
        if (m < std::fabs(ax - d->pos.x)) d->ghv.xoff += (float)(ax - m * c - d->pos.x);
    }
    if (h->maxDistY != -1025) {
        float n = conv((float)h->maxDistY);
        if (d->pos.y - ay > n) d->ghv.yoff += (float)(n + ay - d->pos.y);
    }
    // 11. Damage and power.
    d->ghv.damage = SatAdd(d->ghv.damage, Player_DamageAmount(d, h->damage, kill));
    // Replaces the gathered sum by the whole life, so that a kill empties it exactly, whatever the
    // amounts were.
    if (kill) d->ghv.damage = d->life;
    if (!NonPlayerHelper(d)) AddPower(d, h->givePower);
    return 1;
}

// The guarded counterpart of Player_TakeHit. It also writes the state number directly, and only
// standing, crouching and air have a guard state; any other state type is reported and ends in
// FatalErrorExit, so callers must have ruled it out.
void Player_TakeGuard(PlayerRec *d, PlayerRec *a, HitDefRec *h, int dir) {
    PlayHitSound(d, a, h->guardSoundGroup, h->guardSoundNumber, h->guardSoundFight);
    NoteAttacker(d, a, h);
    d->ghv.guarded = 1;
    Player_ClearCustomState(d);
    switch (d->stateType) {
    case StateType::Stand:
        d->stateno = 150;
        break;
    case StateType::Crouch:
        d->stateno = 152;
        break;
    case StateType::Air:
        d->stateno = 154;
        break;
    default:
        ErrorPrintf("Guard state error: wrong move type\n");
        FatalErrorExit();
    }
    d->ghv.hitshaketime = h->guardP2ShakeTime;
    // As in a hit, the life copies are taken only when no get-hit move is running; the hit count
    // is left alone by a guard.
    if (d->moveType != MoveType::Hit) d->lifeCopy[0] = d->lifeCopy[1] = d->life;
    d->guarding = 1;
    d->moveType = MoveType::Hit;
    d->airJumps = 0;
    d->stateTime = 0;
    d->ctrl = 0;
    d->hitPauseTime = d->pendingHitPause = 0;
    auto conv = [&](float v) { return (float)Player_LocalToGame(a, v); };
    // The two branches do not set the same fields: in the air hittime and slidetime keep their
    // earlier values, and on the ground yvel stays at the 0 set by NoteAttacker.
    if (d->stateType != StateType::Air) {
        d->ghv.hittime = h->guardHitTime;
        d->ghv.slidetime = h->guardSlideTime;
        d->ghv.xvel = conv(h->guardVel) * (float)-dir;
        d->ghv.ctrltime = h->guardCtrlTime;
        d->cornerPush = conv(h->guardCornerPush);
    } else {
        d->ghv.xvel = conv(h->airGuardVelX) * (float)-dir;
        d->ghv.yvel = conv(h->airGuardVelY);
        d->ghv.ctrltime = h->airGuardCtrlTime;
        d->cornerPush = conv(h->airGuardCornerPush);
    }
    d->ghv.damage = SatAdd(d->ghv.damage, Player_DamageAmount(d, h->guardDamage, h->guardKill));
    if (!NonPlayerHelper(d)) AddPower(d, h->givePowerGuard);
}

// ---------------------------------------------------------------- applying a HitDef

void Hit_ApplyStates(PlayerRec *attacker, PlayerRec *d, const HitDefRec &h, int slot, TargetEntry *entry) {
    // An override takes the place of all the state changes of the HitDef: the attacker stays in
    // its state and no bind is made. An override state of -1 leaves the defender's state as well.
    if (slot >= 0) {
        if (d->hitOverride[slot].stateno != -1) Player_ChangeState(d->hitOverride[slot].stateno, d);
        return;
    }
    if (h.p1StateNo != -1) Player_ChangeState(h.p1StateNo, attacker);
    // The owner is set before the change to p2StateNo, so that the change already runs under it.
    if (h.p2GetP1State) {
        Player_SetCustomState(d, &h.p2StateOwner);
        d->moveType = MoveType::Hit;
    }
    if (h.p2StateNo != -1) {
        Player_ReleaseTargets(d, nullptr);
        Explod_RemoveOnGetHit(d->fight->explods, d->id);
        Player_ChangeState(h.p2StateNo, d);
        // Taken away after the change of state, so control set by the new state does not last.
        d->ctrl = 0;
    }
    if (!entry) return; // the attacker's target list was full
    entry->bindTime = h.p2BindTime;
    // A maxdist that was not given binds at no offset.
    entry->bindX = h.maxDistX != -1025 ? SatTrunc(Player_LocalToGame(attacker, h.maxDistX)) : 0;
    entry->bindY = h.maxDistY != -1025 ? SatTrunc(Player_LocalToGame(attacker, h.maxDistY)) : 0;
}

// Leaves the defender unchanged; only win icons go to the fight. A guard that would use up the
// life becomes a kill: life 100 with 95 gathered and a guard damage of 5 leaves 0. Without
// guardKill the amount is held to 4 while the defender is alive, 1 point remains and it stays a
// guard.
GuardOrKill hitphase::DecideGuardOrKill(PlayerRec *a, PlayerRec *d, const HitDefRec &h, bool helpersDie) {
    const FightRec *w = d->fight;
    GuardOrKill out;
    if (d->guarding && Hit_FlagsMatch(d, h.guardFlag) && !a->specialFlags[ASSERT_UNGUARDABLE]) {
        int gd = Player_DamageAmount(d, h.guardDamage, h.guardKill);
        if (SatMinus(SatMinus(d->life, d->ghv.damage), gd) > 0) {
            out.guarded = true;
        } else {
            out.kill = true;
            int wins = Players_RoundWins(d->fight, a->teamSide);
            if (w->round->state != RoundPhase::PreOver && wins < 10)
                FightRec_SetWinIconType(a->fight, a->teamSide, 3, 0);
        }
    } else if (SatMinus(SatMinus(d->life, d->ghv.damage), Player_DamageAmount(d, h.damage, h.kill)) <= 0 &&
               (helpersDie || d->kind != PlayerKind::Helper)) {
        out.kill = true;
        FightRec_AddWinIcon(a->fight, a->teamSide, d->teamSide, h.attr);
    }
    // Stands after both branches because either of them can have set kill.
    if (w->round->noKO) out.kill = false;
    return out;
}

// Carries out one hit that step 5 of Player_ResolveHits has marked. Hits applied earlier in the
// same phase may have changed both players since that test, so the lock is checked again first,
// and guard, kill and override are decided from the present state.
void Hit_ApplyHitDef(PlayerRec *a, PlayerRec *d) {
    HitDefRec &h = a->hitDef;
    FightRec *w = d->fight;
    // 1.
    if (d->ghv.hitOnceLock > 0) return;
    // Such a HitDef switches itself off at the end of this function. If several defenders were
    // marked, the first one applied is hit and the rest return here.
    if (h.hitOnce) {
        if (!h.active) return;
        Player_ReleaseTargets(a, d);
    }
    // 2. Guard or hit, kill or not.
    GuardOrKill decided = DecideGuardOrKill(a, d, h, false);
    bool guarded = decided.guarded, kill = decided.kill;
    // 3. HitOverride.
    int slot = OverrideSlot(d, h.attr);
    bool overridden = slot >= 0;
    TargetEntry *entry = nullptr;
    if (overridden) {
        guarded = kill = false;
        // A HitDef that sends the attacker to a state, or puts the defender under its owner's
        // states, does nothing at all against an override: no spark, no pause, no count.
        if (h.p2GetP1State || h.p1StateNo != -1) return;
    } else {
        // 4.
        entry = FindOrAddTarget(a, d);
        // No place in the target list means no hit. From here on entry is null only when the hit
        // was overridden, which the juggle code below relies on.
        if (!entry) return;
        entry->bindX = entry->bindY = 0;
        entry->bindTime = 0;
        entry->hitSerial = h.serial;
    }
    // 5. Sprite priorities.
    a->sprPriority = h.p1SprPriority;
    d->sprPriority = h.p2SprPriority;
    // 6. Spark position.
    int spark[2];
    {
        double sx = Player_LocalToGame(a, h.sparkX), sy = Player_LocalToGame(a, h.sparkY);
        // Measures from the side of the defender's body that is nearest to the attacker: the front
        // when they face each other, the back when they face the same way. With a sparkX of -10, a
        // front width of 16 and a defender at 200 facing left, off is 6 and the spark lands at
        // 194.
        double off = a->facing == d->facing ? -sx - WholeGameUnits(d, SizeWidth(d, false))
                                            : sx + WholeGameUnits(d, SizeWidth(d, true));
        spark[0] = SatTrunc((off - d->drawOffset.x) * d->facing + d->pos.x);
        spark[1] = SatTrunc(sy - a->drawOffset.y + a->pos.y);
    }
    const int flip = a->facing < 0 ? 1 : 0;
    bool taken = false;
    if (guarded) {
        // 7.
        a->moveContact = 1;
        a->moveContactTime = 0;
        a->pendingHitPause = h.guardP1PauseTime;
        Player_TakeGuard(d, a, &h, a->facing);
        AddPower(a, h.getPowerGuard);
        Player_SpawnHitSpark(h.guardSparkNo, a, spark[0], spark[1], h.guardSparkOwn, flip, 1);
        taken = true;
    } else {
        // 8.
        if (!overridden && a->juggleCost > 0 &&
            (d->ghv.fall || (h.hitFlag & 1) || (h.airFall && d->stateType == StateType::Air))) {
            // Only a defender that falls, or is made to fall by this hit, pays points. Setting the
            // HitDef's own cost to 0 makes later tests of the same activation capture a cost of 0.
            entry->juggle = SatMinus(entry->juggle, a->juggleCost);
            h.juggle = 0;
            a->hitDefView.juggle = 0;
        }
        if (h.p1Flip) a->pendingFacing = -a->facing;
        if (h.p1GetP2Facing == 1 && a->facing != d->facing) a->pendingFacing = -a->facing;
        if (h.p1GetP2Facing == -1 && a->facing == d->facing) a->pendingFacing = -a->facing;
        // Read after the three possible turns above, because the direction of the throw follows
        // the way the attacker will face and not the way it faces now.
        int dir = a->pendingFacing ? a->pendingFacing : a->facing;
        int hit = Player_TakeHit(slot, d, a, &h, a->pos.x, a->pos.y, dir, kill ? 1 : 0);
        // An overridden hit counts for the attacker even when Player_TakeHit returned 0. taken
        // follows the return value alone, so the corner push does not.
        if (hit || overridden) {
            a->pendingHitPause = h.p1PauseTime;
            AddPower(a, h.getPower);
            a->comboHits = SatAdd(a->comboHits, h.numHits);
            // lastHitTick is written at the end of this function, so hitCount rises once a tick,
            // while uniqHitCount rises for each defender: three struck in one tick with numHits 1
            // add 1 and 3.
            if (a->lastHitTick != w->tick) a->hitCount = SatAdd(a->hitCount, h.numHits);
            a->uniqHitCount = SatAdd(a->uniqHitCount, h.numHits);
            a->moveContact = 2;
            a->moveContactTime = 0;
            FightRec_ComboAdd(a->fight, a->teamSide, h.numHits);
            if (!overridden) {
                if (h.palFX.time > 0 || h.palFX.time == -1) d->palTimer = h.palFX;
                // Throws lock both players against further hits. The lock is counted down at the
                // start of each phase they take part in, before any test, so p1PauseTime 8 stores
                // 9 and covers the next 8 phases.
                if (h.attr & HIT_THROW_CLASSES) a->ghv.hitOnceLock = d->ghv.hitOnceLock = h.p1PauseTime + 1;
            }
            Player_SpawnHitSpark(h.sparkNo, a, spark[0], spark[1], h.sparkOwn, flip, 0);
            Hit_ApplyStates(a, d, h, slot, entry);
            taken = hit != 0;
        }
    }
    // 9. Corner push.
    if (taken && Player_NearScreenEdge(d)) {
        // cornerPush was worked out on the defender, but the attacker slides: a defender at the
        // screen edge has no room to be driven back.
        a->slideVel = ScaledVec_Make2D(d->cornerPush * a->facing, 0);
        a->slideMulX = 0.7f;
        a->slideThreshold = 1.0f;
        a->slideTime = -1;
    }
    // 10.
    a->lastHitTick = w->tick;
    if (h.hitOnce) h.active = 0;
    SyncView(a);
}

// ---------------------------------------------------------------- the phase

namespace {

// Visits each pair once. A push may move both players, so their spots are renewed before a later
// pair is measured against them; with old spots the quick test could pass over players who now
// touch.
void PushAll(HitScratch &s) {
    for (int i = 0; i < s.partCount; i++)
        for (int j = i + 1; j < s.partCount; j++) {
            PlayerRec *a = s.parts[i], *b = s.parts[j];
            // The push's own first test, here to spare the call for players apart.
            if (!Enemies(a, b) || !a->playerPush || !b->playerPush ||
                !ExtentTest(s, i, s.extent[i][1], j, s.extent[j][1]))
                continue;
            Player_PushPair(a, b);
            RefreshSpot(s, i);
            RefreshSpot(s, j);
        }
}

// Whether x's hit wins against y's (both known to connect or not).
bool Wins(const PlayerRec *x, bool xConnects, const PlayerRec *y, bool yConnects) {
    // A hit alone wins, then the higher priority. At equal priority x wins only with type 0
    // against a type other than 2. Two of type 0 therefore both win and strike each other, 0 beats
    // 1, and 0 against 2 or 1 against 1 gives no hit at all.
    if (!xConnects) return false;
    if (!yConnects) return true;
    const HitDefRec &hx = x->hitDef, &hy = y->hitDef;
    if (hx.priority != hy.priority) return hx.priority > hy.priority;
    return hx.priorityType == 0 && hy.priorityType != 2;
}

// A pair without an entry in the defender's table is passed over, so its hit is not applied.
void SetPending(PlayerRec *defender, PlayerRec *attacker, bool on) {
    if (int *e = AttackerEntry(defender->hitPending, defender, attacker)) *e = on ? 1 : 0;
}

// Which of the participant's hits are armed against which sides (0: none): step 5's mask.
inline int AffectsOf(const PlayerRec *p) {
    // Repeats the first tests of CanConnect and the exchange of TeamAffected as one mask, so that
    // step 5 can drop a pair by a single AND. A change to those rules has to be made here as well.
    const HitDefRec &h = p->hitDef;
    bool armed = h.active && p->moveType != MoveType::Idle && !h.reversalAttr;
    int m = h.affectTeam;
    if (p->teamSide == 2) m = ((m & 1) << 1) | ((m & 2) >> 1);
    return armed ? m : 0;
}

} // namespace

// Runs the whole hit phase of one tick on the participants collected in the scratch record.
// Choosing and applying are kept apart: step 5 only marks the winners in the defenders'
// hitPending, and step 6 acts on the marks, so two players who strike each other in the same tick
// can both be hit. Without a scratch record the phase is skipped.
void Player_ResolveHits(FightRec *fight) {
    if (!fight->hitScratch) return;
    HitScratch &s = *fight->hitScratch;
    // 1. Participants, with what the steps below read of each (its projectiles, whether it
    // reverses, its holding boxes and spot, which sides its hit is armed against); 2. each
    // participant's hit-once lock and juggle cost. One pass over the table.
    s.partCount = 0;
    bool anyProjs = false, anyReversal = false;
    PlayerTable_ForActive(Player_TableOf(fight), [&](PlayerRec *p) {
        if (s.partCount >= HIT_PARTICIPANTS_MAX) return;
        const bool projs = HasLiveProjectiles(p);
        const ClsnList *attack = Boxes(p, 1), *body = Boxes(p, 2);
        // Without boxes or live projectiles a player can neither hit nor be hit. It is left out
        // altogether, so its hit-once lock does not run down on this tick either.
        if (!attack && !body && !projs) return;
        const int k = s.partCount++;
        s.parts[k] = p;
        s.projs[k] = projs;
        const HitDefRec &h = p->hitDef;
        s.reverses[k] = h.active && h.reversalAttr;
        s.extent[k][0] = ExtentOf(attack);
        s.extent[k][1] = ExtentOf(body);
        RefreshSpot(s, k);
        s.spot[k].affects = AffectsOf(p);
        anyReversal = anyReversal || s.reverses[k];
        anyProjs = anyProjs || projs;
        // Runs before any test of this phase, so a lock of 1 is already open again for the hits
        // below.
        if (p->ghv.hitOnceLock > 0) p->ghv.hitOnceLock--;
        p->juggleCost = 0;
    });
    // Ends the list for readers that go without the count. It needs one place beyond
    // HIT_PARTICIPANTS_MAX in the array.
    s.parts[s.partCount] = nullptr;
    // 3. Push.
    PushAll(s);
    // 4. Reversals (only a ReversalDef can reverse).
    if (anyReversal) {
        for (int i = 0; i < s.partCount; i++)
            for (int j = i + 1; j < s.partCount; j++) {
                PlayerRec *a = s.parts[i], *b = s.parts[j];
                if (!Enemies(a, b)) continue;
                if (s.reverses[i] && Hit_CanReverse(a, b)) Hit_ApplyReversal(a, b);
                // Tested only after a reversal in the other direction has been applied, so it sees
                // what that one changed.
                if (s.reverses[j] && Hit_CanReverse(b, a)) Hit_ApplyReversal(b, a);
            }
        // a reversal may have disarmed a HitDef: the armed hits again
        for (int i = 0; i < s.partCount; i++)
            s.spot[i].affects = AffectsOf(s.parts[i]);
    }
    // 5. Which armed hits connect, by priority. The side and the holding boxes first, from the
    // participants' spots; then the whole test.
    bool anyPending = false; // only this step sets pending hits; step 6 clears each it finds
    // Sets a's attack boxes, extent 0, against d's body boxes, extent 1. The 0, 1 or 2 it returns
    // is handed to CanConnect as meet, so single boxes are not tested twice.
    auto mayHit = [&s](int a, int d) -> int {
        if (!(s.spot[a].affects & s.spot[d].side)) return 0;
        return ExtentTest(s, a, s.extent[a][0], d, s.extent[d][1]);
    };
    for (int i = 0; i < s.partCount; i++)
        for (int j = i + 1; j < s.partCount; j++) {
            int mxy = mayHit(i, j), myx = mayHit(j, i);
            if (!mxy && !myx) continue; // both 0, as every flag already is
            PlayerRec *x = s.parts[i], *y = s.parts[j];
            // Both directions are settled before either is stored, since Wins has to know whether
            // the other hit connects as well.
            bool xy = mxy && CanConnect(y, x, mxy) != 0;
            bool yx = myx && CanConnect(x, y, myx) != 0;
            // Every flag is 0 here (step 6 clears those it finds set): only a win is stored.
            if (xy && Wins(x, xy, y, yx)) SetPending(y, x, true), anyPending = true;
            if (yx && Wins(y, yx, x, xy)) SetPending(x, y, true), anyPending = true;
        }
    // 6. Applying: defenders forward on odd ticks, backward on even ones.
    bool odd = (fight->tick & 1) != 0;
    for (int n = 0; anyPending && n < s.partCount; n++) {
        // With three participants the defenders are taken as 0, 1, 2 on an odd tick and as 2, 1, 0
        // on an even one. For each, the attackers come in list order.
        PlayerRec *d = s.parts[odd ? n : s.partCount - 1 - n];
        for (int m = 0; m < s.partCount; m++) {
            PlayerRec *a = s.parts[m];
            int *e = AttackerEntry(d->hitPending, d, a);
            // The mark is cleared before the hit is applied, whatever becomes of it. Step 5 counts
            // on finding zeros and would otherwise bring an old hit back on a later tick.
            if (!e || !*e) continue;
            *e = 0;
            Hit_ApplyHitDef(a, d);
        }
    }
    // 7-10. Projectiles: a step whose owner has none does nothing, so only pairs with one run.
    if (anyProjs) {
        // The order of the projectile steps matters: players first attack the other side's
        // projectiles, then projectiles meet players, and only after all pairs are done are the
        // results applied and projectiles set against each other.
        for (int i = 0; i < s.partCount; i++)
            for (int j = i + 1; j < s.partCount; j++) {
                if (s.projs[j]) Hit_AttackProjectiles(s.parts[i], s.parts[j]);
                if (s.projs[i]) Hit_AttackProjectiles(s.parts[j], s.parts[i]);
            }
        for (int i = 0; i < s.partCount; i++)
            for (int j = i + 1; j < s.partCount; j++) {
                PlayerRec *a = s.parts[i], *b = s.parts[j];
                // The filters are read again here because hits applied in step 6 may have changed
                // them. When the two share no bit, nothing can hit the player and the call is
                // spared.
                if (s.projs[i] && (b->ghv.hitByAttr[0] & b->ghv.hitByAttr[1])) Hit_ProjectilesOnPlayer(a, b);
                if (s.projs[j] && (a->ghv.hitByAttr[0] & a->ghv.hitByAttr[1])) Hit_ProjectilesOnPlayer(b, a);
            }
        for (int i = 0; i < s.partCount; i++)
            if (s.projs[i]) Proj_ApplyHitResults(s.parts[i]);
        for (int i = 0; i < s.partCount; i++)
            for (int j = i + 1; j < s.partCount; j++)
                if (s.projs[i] && s.projs[j]) Proj_CancelPair(s.parts[i], s.parts[j]);
    }
    // 11. Push again.
    PushAll(s);
}
