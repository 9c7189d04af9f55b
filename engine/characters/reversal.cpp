// Reversals (see reversal.h).
#include "engine/characters/reversal.h"

#include "engine/characters/hitint.h"
#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playergeom.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerqueries.h"
#include "engine/records/playerrec.h"
#include "engine/records/fight.h"
#include "engine/characters/playerdraw.h"
#include "engine/support/satmath.h"

using namespace playergeom;
using namespace hitphase;

// ---------------------------------------------------------------- reversals

int Hit_CanReverse(PlayerRec *r, PlayerRec *a) {
    const HitDefRec &hr = r->hitDef, &ha = a->hitDef;
    if (!hr.active || !ha.active || !hr.reversalAttr) return 0;
    // A serial equal to the other side's present HitDef rules the pair out, checked in both
    // directions; a null entry rules out nothing.
    if (int *s = AttackerEntry(r->lastHitSerial, r, a); s && *s == ha.serial) return 0;
    if (int *s = AttackerEntry(a->lastHitSerial, a, r); s && *s == hr.serial) return 0;
    if (!Overlap(r, Boxes(r, 1), a, Boxes(a, 1))) return 0;
    return AttrMatch(hr.reversalAttr, ha.attr) ? 1 : 0;
}

void Hit_ApplyReversal(PlayerRec *r, PlayerRec *a) {
    HitDefRec &h = r->hitDef;
    HitDefRec &ah = a->hitDef;
    const FightRec *fight = a->fight;
    // 1.
    if (h.hitOnce) {
        // A hitOnce ReversalDef that is already used leaves here, before either player has been
        // changed.
        if (h.onceUsed) return;
        Player_ReleaseTargets(r, a);
        h.onceUsed = 1;
    }
    // 2.
    int slot = h.p2StateNo != -1 ? OverrideSlot(a, h.attr) : -1;
    bool overridden = slot >= 0;
    TargetEntry *entry = nullptr;
    if (!overridden) {
        entry = FindOrAddTarget(r, a);
        if (entry) {
            entry->bindX = entry->bindY = 0;
            entry->bindTime = 0;
            entry->hitSerial = h.serial;
        }
    }
    // 3. Sprite priorities and the spark's place.
    r->sprPriority = h.p1SprPriority;
    a->sprPriority = h.p2SprPriority;
    double s = Player_LocalToGame(a, ah.sparkX) + Player_LocalToGame(r, h.sparkX);
    // The offset is counted along r's facing, and the next statement turns it into a stage
    // position. With no draw offset, s 5, a width of 20 and r at x 100 facing 1, an opposed
    // attacker gives 100 + 25 = 125, one facing the same way 100 - 25 = 75.
    double off = r->facing == a->facing ? -s - WholeGameUnits(r, SizeWidth(r, false))
                                        : s + WholeGameUnits(r, SizeWidth(r, true));
    int sparkX = SatTrunc((off - r->drawOffset.x) * r->facing + r->pos.x);
    int sparkY = SatTrunc(Player_LocalToGame(a, ah.sparkY) + Player_LocalToGame(r, h.sparkY) + a->pos.y -
                          a->drawOffset.y);
    // 4.
    if (!overridden) {
        Player_TakeHit(-1, a, r, &h, r->pos.x, r->pos.y, r->facing, 0);
        // The entry can be null even without an override, so it is tested before the juggle points
        // are charged.
        if (entry && r->juggleCost > 0 && (a->ghv.fall || (h.hitFlag & 1))) {
            entry->juggle = SatSub(entry->juggle, r->juggleCost);
            h.juggle = 0;
            r->hitDefView.juggle = 0;
        }
        if (h.p1Flip) r->pendingFacing = -r->facing;
    }
    // 5.
    r->pendingHitPause = h.p1PauseTime;
    a->pendingHitPause = h.p2ShakeTime;
    // Only the power gain depends on the round state; the lines after it run in every phase.
    if (fight->round->state != RoundPhase::PreOver && fight->round->state != RoundPhase::Over)
        AddPower(r, h.getPower);
    a->moveContact = 4;
    a->moveContactTime = 0;
    a->ghv.hitByAttr[0] = a->ghv.hitByAttr[1] = 4095;
    a->ghv.hitByTime[0] = a->ghv.hitByTime[1] = 0;
    // The lock is one more than r's pause: a p1PauseTime of 8 gives 9. The reverser gets the same
    // lock only if the attr has a throw class.
    a->ghv.hitOnceLock = h.p1PauseTime + 1;
    if (h.attr & HIT_THROW_CLASSES) r->ghv.hitOnceLock = h.p1PauseTime + 1;
    r->comboHits = SatAdd(r->comboHits, h.numHits);
    r->hitCount = SatAdd(r->hitCount, h.numHits);
    r->uniqHitCount = SatAdd(r->uniqHitCount, h.numHits);
    r->moveContact = 2;
    r->moveContactTime = 0;
    FightRec_ComboAdd(r->fight, r->teamSide, h.numHits);
    // 6.
    if (!overridden) {
        // A time of -1 counts as set too; with 0 the attacker's palTimer stays as it was.
        if (h.palFX.time > 0 || h.palFX.time == -1) a->palTimer = h.palFX;
        Player_SpawnHitSpark(h.sparkNo, r, sparkX, sparkY, h.sparkOwn, a->facing < 0 ? 1 : 0, 0);
    }
    Hit_ApplyStates(r, a, h, slot, entry);
    // 7.
    ah.active = 0;
    SyncView(a);
    if (h.hitOnce) h.onceUsed = 1;
    SyncView(r);
}
