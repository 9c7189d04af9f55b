// Hit definitions, projectiles, helpers, binds and targets on fake players: the default
// chains of HitDef, the checks of its evaluation, the projectile record handed to the
// owner's array, the helper parameters handed to the spawn, and the target controllers.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/palette.h"
#include "engine/graphics/sprite.h"
#include "engine/records/afterimagerec.h"
#include "engine/records/projrec.h"
#include "engine/support/slotarray.h"
#include "engine/statelang/params.h"
#include "engine/characters/charload.h"
#include "engine/characters/helper.h"
#include "tests/statelang/statelang_fixture.h"

namespace {

// Runs state controllers from short text snippets on fake fighters and checks the records they
// leave behind: the active hit, override slots, projectiles, helper parameters, binds and targets.
// The fixture makes the attacker p and the opponent p2, and the derived fixtures give p a
// projectile array or three targets. The attacker's state carries over from one run to the next
// inside a test, and so do the logged messages until ClearRings. Checks on a result therefore have
// to come before the next run, and checks for silence need a clear first.
class HitTest : public SlTest {
  protected:
    void SetUp() override {
        SlTest::SetUp();
        chr = NewChar();
        // The two distances differ on purpose of the checks: a projectile's hit must end up with a
        // guard distance of 90, and finding 160 there would mean that the fighter's own attack
        // distance was used.
        chr->consts.v[CONST_SIZE_ATTACK_DIST].i = 160;
        chr->consts.v[7].i = 90; // size.proj.attack.dist
        p = NewFighter(chr, 1, 1, 1);
        p2 = NewFighter(chr, 2, 2, 2);
        p->p2 = p2;
    }
    // Runs a HitDef (or ReversalDef) with the lines and returns the player's active hit.
    const HitDefRec &Hit(const std::string &lines, const char *type = "HitDef") {
        EXPECT_EQ(RunOne(p, std::string("type = ") + type + "\n" + lines), 0);
        return p->hitDef;
    }
    CharData *chr = nullptr;
    PlayerRec *p = nullptr;
    PlayerRec *p2 = nullptr;
};

TEST_F(HitTest, DefaultChainsOfAHitDef) {
    // With 40 damage the expected 120 and 80 power mean multipliers of 3 and 2, and the guard
    // values 60 and 40 are half of those. The guard damage of 8 plays no part in them.
    const HitDefRec &h = Hit("attr = S, NA\ndamage = 40, 8");
    EXPECT_EQ(h.active, 1);
    // The attribute is a bit mask: standing is 1 and a normal attack is 8, which gives 9. The same
    // bits return in later tests, where S, AA is 56 + 1 = 57.
    EXPECT_EQ(h.attr, 9);
    EXPECT_EQ(h.affectTeam, 2);
    EXPECT_EQ(h.getPower, 120) << "damage times default.attack.lifetopowermul";
    EXPECT_EQ(h.getPowerGuard, 60);
    EXPECT_EQ(h.givePower, 80) << "damage times default.gethit.lifetopowermul";
    EXPECT_EQ(h.givePowerGuard, 40);
    EXPECT_EQ(h.kill, 1);
    EXPECT_EQ(h.hitOnce, 0);
    EXPECT_EQ(h.numHits, 1);
    EXPECT_EQ(h.priority, 4);
    EXPECT_EQ(h.priorityType, 0);
    EXPECT_EQ(h.hitSoundGroup, -1);
    EXPECT_EQ(h.hitSoundFight, 1);
    EXPECT_EQ(h.groundType, 1);
    EXPECT_EQ(h.airType, 1);
    EXPECT_EQ(h.animType, 0);
    EXPECT_EQ(h.fallAnimType, 3);
    EXPECT_EQ(h.airHitTime, 20);
    EXPECT_EQ(h.downHitTime, 20);
    EXPECT_EQ(h.minDistX, -1025);
    EXPECT_EQ(h.maxDistY, -1025);
    EXPECT_EQ(h.p1SprPriority, 1);
    EXPECT_EQ(h.p1StateNo, -1);
    EXPECT_EQ(h.p2GetP1State, 0);
    EXPECT_EQ(h.fallRecover, 1);
    EXPECT_EQ(h.fallRecoverTime, 4);
    EXPECT_FLOAT_EQ(h.fallXVel, PARAM_NOVALUE_FLOAT);
    EXPECT_FLOAT_EQ(h.fallYVel, -4.5f);
    EXPECT_FLOAT_EQ(h.yAccel, PARAM_NOVALUE_FLOAT);
    EXPECT_EQ(h.hitFlag, 62) << "M, A and F";
    EXPECT_EQ(h.guardFlag, 0);
    EXPECT_EQ(h.sparkNo, -2);
    EXPECT_EQ(h.palFX.colour, 256);
    EXPECT_EQ(h.palFX.mulR, 256);
    EXPECT_FLOAT_EQ(h.envShake.ampl, -4.0f);
    EXPECT_FLOAT_EQ(h.envShake.freq, 60.0f);
    // Arming a hit also fills hitDefView, so its active flag and attribute must agree with the
    // full record.
    EXPECT_EQ(p->hitDefView.active, 1);
    EXPECT_EQ(p->hitDefView.attr, 9);

    // A character is read outside any fight: the loader's multipliers (the configuration's
    // [Rules]) are the ones applied.
    CharLoadSettings saved;
    // These settings are shared by whatever loads characters afterwards, so they are saved here
    // and put back at the end of the test. The checks in between are EXPECTs, which do not leave
    // the test on failure, so the restore is still reached.
    Char_GetLoadSettings(&saved);
    CharLoadSettings load = saved;
    load.attackLifeToPowerMul = 1.5f;
    load.getHitLifeToPowerMul = 0.5f;
    Char_SetLoadSettings(&load);
    const HitDefRec &g = Hit("damage = 40\ngetpower = 30");
    // Both fields of g must be read before the next Hit call, because g refers to the player's
    // live record.
    EXPECT_EQ(g.getPower, 30);
    EXPECT_EQ(g.getPowerGuard, 15) << "one value: guard is that value halved";
    EXPECT_EQ(Hit("damage = 40").getPower, 60);
    // 41 times 1.5 is 61.5, and half of that is 30.75. The expected 30 shows that the fraction is
    // dropped, not rounded.
    EXPECT_EQ(Hit("damage = 41").getPowerGuard, 30);
    EXPECT_EQ(Hit("damage = 40").givePower, 20);
    // If the fight's rules were read, 40 damage would give 40 * 2.5 = 100 power. The unchanged 60
    // comes from the loader's 1.5.
    rules.attackLifeToPowerMul = 2.5f;
    EXPECT_EQ(Hit("damage = 40").getPower, 60) << "the rules of the test's fight are not read";
    Char_SetLoadSettings(&saved);
}

// One run and its four expected times: p1 and p2 are the attacker's pause and the opponent's shake
// on a hit, g1 and g2 the same pair on a guarded hit.
struct PauseCase {
    const char *lines;
    uint32_t version;
    const char *type;
    int p1, p2, g1, g2;
};

TEST_F(HitTest, PauseTimesAndTheirGuardDefaults) {
    // Missing guard times are copied from pausetime one by one, so guard.pausetime = 8 gives 8,
    // 15. Characters of version 0x00090000 lose one tick of the attacker's pause, 12 becoming 11,
    // but a 0 stays 0 and does not turn negative. A ReversalDef of that version keeps its 12 on a
    // hit, while the guard default still comes out as 11.
    const PauseCase cases[] = {
        {"pausetime = 12, 15", TK_VERSION_1_1, "HitDef", 12, 15, 12, 15},
        {"pausetime = 12, 15\nguard.pausetime = 8", TK_VERSION_1_1, "HitDef", 12, 15, 8, 15},
        {"pausetime = 12, 15\nguard.pausetime = 8, 9", TK_VERSION_1_1, "HitDef", 12, 15, 8, 9},
        {"pausetime = 12, 15", 0x00090000u, "HitDef", 11, 15, 11, 15},
        {"pausetime = 12, 15\nreversal.attr = SCA", 0x00090000u, "ReversalDef", 12, 15, 11, 15},
        {"pausetime = 0, 0", 0x00090000u, "HitDef", 0, 0, 0, 0},
    };
    for (const PauseCase &c : cases) {
        SCOPED_TRACE(c.lines);
        // The version belongs to the character, so p gets a fresh one for each row before the
        // controller is loaded and run.
        p->chr = NewChar(c.version);
        const HitDefRec &h = Hit(c.lines, c.type);
        EXPECT_EQ(h.p1PauseTime, c.p1);
        EXPECT_EQ(h.p2ShakeTime, c.p2);
        EXPECT_EQ(h.guardP1PauseTime, c.g1);
        EXPECT_EQ(h.guardP2ShakeTime, c.g2);
    }
}

struct CheckCase {
    const char *lines;
    const char *warning; // or null
    // A pointer to member lets one loop check a different int field of the hit for each row, read
    // as h.*c.field.
    int HitDefRec::*field;
    int want;
};

// A rejected value does not stop the controller: the run still returns 0, a warning is logged and
// a usable value is stored. The substitute depends on the key: a negative id becomes 0, a negative
// chainid -1, a bad snap bind time 1 and a bad fall.recovertime the usual 4.
TEST_F(HitTest, BadValuesWarnAndTakeTheirSubstitute) {
    // Rows without a warning follow values derived from other keys. A chainid is dropped when
    // nochainid lists the same number, so 5 against "4, 5" gives -1 but against "4" stays 5. A
    // nonzero p1getp2facing cancels the flip from p1facing. A vertical ground velocity turns
    // forcestand on unless the key says 0. One ground.slidetime of 6 reaches as far as the air
    // guard control time, and fall = 1 raises the hit flags from 62 to 63.
    const CheckCase cases[] = {
        {"id = -3", "assigned negative hitID", &HitDefRec::id, 0},
        {"chainid = -2", "specified negative chainID", &HitDefRec::chainId, -1},
        {"chainid = 5\nnochainid = 5", nullptr, &HitDefRec::chainId, -1},
        {"chainid = 5\nnochainid = 4, 5", nullptr, &HitDefRec::chainId, -1},
        {"chainid = 5\nnochainid = 4", nullptr, &HitDefRec::chainId, 5},
        {"pausetime = -1, 3", "specified negative pausetime", &HitDefRec::p1PauseTime, 0},
        {"pausetime = 3, -1", "specified negative p2shaketime", &HitDefRec::p2ShakeTime, 0},
        {"hitsound = 5, -3", "specified illegal sound no", &HitDefRec::hitSoundNumber, -1},
        {"guardsound = -9, 1", "specified illegal gsound group", &HitDefRec::guardSoundGroup, -1},
        {"priority = -1, Miss", "specified negative hit priority", &HitDefRec::priority, 0},
        {"priority = 5, dodge", nullptr, &HitDefRec::priorityType, 2},
        {"p1stateno = -4", "specified negative p1stateno", &HitDefRec::p1StateNo, -1},
        {"snap = 10, 20, -5", "specified illegal p2bindtime", &HitDefRec::p2BindTime, 1},
        {"snap = 10, 20, 7", nullptr, &HitDefRec::maxDistY, 20},
        {"fall.recovertime = -1", "specified negative recovertime", &HitDefRec::fallRecoverTime, 4},
        {"sparkno = -3", "illegal spark no", &HitDefRec::sparkNo, -2},
        {"sparkno = S2", nullptr, &HitDefRec::sparkOwn, 1},
        {"sparkno = 2", nullptr, &HitDefRec::sparkOwn, 0},
        {"guard.sparkno = s7", nullptr, &HitDefRec::guardSparkNo, 7},
        {"p1facing = -1", nullptr, &HitDefRec::p1Flip, 1},
        {"p1facing = -1\np1getp2facing = -7", nullptr, &HitDefRec::p1Flip, 0},
        {"p1getp2facing = -7", nullptr, &HitDefRec::p1GetP2Facing, -1},
        {"p2facing = 2", "Illegal p2facing parameter", &HitDefRec::p2Facing, 0},
        {"ground.hittime = -1", "negative ground.p2hittime", &HitDefRec::groundHitTime, 0},
        {"ground.velocity = -4, -3", nullptr, &HitDefRec::forceStand, 1},
        {"ground.velocity = -4, -3\nforcestand = 0", nullptr, &HitDefRec::forceStand, 0},
        {"ground.velocity = -4", nullptr, &HitDefRec::forceStand, 0},
        {"air.hittime = -2", "negative air.p2hittime", &HitDefRec::airHitTime, 0},
        {"fall = 1\nair.fall = 0", nullptr, &HitDefRec::airFall, 0},
        {"fall = 1", nullptr, &HitDefRec::airFall, 1},
        {"fall = 1", nullptr, &HitDefRec::hitFlag, 63},
        {"down.hittime = -1", "negative down.p2hittime", &HitDefRec::downHitTime, 0},
        {"guard.ctrltime = -1", "negative guard.p2ctrltime", &HitDefRec::guardCtrlTime, 0},
        {"guard.slidetime = 5", nullptr, &HitDefRec::guardCtrlTime, 5},
        {"ground.slidetime = 6", nullptr, &HitDefRec::airGuardCtrlTime, 6},
        {"airguard.ctrltime = -1", "negative airguard.p2ctrltime", &HitDefRec::airGuardCtrlTime, 0},
        {"animtype = Up", nullptr, &HitDefRec::fallAnimType, 4},
        {"animtype = heavy\nair.animtype = diagup", nullptr, &HitDefRec::fallAnimType, 5},
        {"animtype = back", nullptr, &HitDefRec::airAnimType, 3},
        {"ground.type = Low", nullptr, &HitDefRec::airType, 2},
        {"affectteam = F", nullptr, &HitDefRec::affectTeam, 1},
        {"attr = S, NT", nullptr, &HitDefRec::hitOnce, 1},
        {"hitflag = H", nullptr, &HitDefRec::hitFlag, 6},
        {"guardflag = MA-", nullptr, &HitDefRec::guardFlag, 28},
        {"hitsound = S3, 4", nullptr, &HitDefRec::hitSoundFight, 0},
        {"hitsound = 3, 4", nullptr, &HitDefRec::hitSoundFight, 1},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.lines);
        // Messages pile up across runs, so without this clear a warning from an earlier row would
        // break the rows that expect an empty log, or satisfy a row whose own warning is absent.
        ClearRings();
        const HitDefRec &h = Hit(c.lines);
        EXPECT_EQ(h.*c.field, c.want);
        if (c.warning) {
            EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
        } else {
            EXPECT_EQ(Messages(), "");
        }
    }
}

TEST_F(HitTest, VelocityAndCornerPushDefaults) {
    // The "n" leaves the y velocity unset, which is kept apart from 0. The four corner pushes are
    // 1.3 * -4 = -5.2. The air velocity -2, -6 is taken over as the down velocity, and for air
    // guard it becomes -2 * 1.5 = -3 across and -6 / 2 = -3 vertically.
    const HitDefRec &h = Hit("ground.velocity = -4, n\nair.velocity = -2, -6");
    EXPECT_FLOAT_EQ(h.groundVelX, -4);
    EXPECT_FLOAT_EQ(h.groundVelY, PARAM_NOVALUE_FLOAT);
    EXPECT_FLOAT_EQ(h.guardVel, -4);
    EXPECT_FLOAT_EQ(h.groundCornerPush, -5.2f);
    EXPECT_FLOAT_EQ(h.airCornerPush, -5.2f);
    EXPECT_FLOAT_EQ(h.guardCornerPush, -5.2f);
    EXPECT_FLOAT_EQ(h.airGuardCornerPush, -5.2f);
    EXPECT_FLOAT_EQ(h.downVelX, -2);
    EXPECT_FLOAT_EQ(h.downVelY, -6);
    EXPECT_FLOAT_EQ(h.airGuardVelX, -3);
    EXPECT_FLOAT_EQ(h.airGuardVelY, -3);
    // Explicit keys replace defaults one component at a time: down.velocity = 7 sets x, while y
    // still comes from the air velocity's 4, and airguard.velocity = 1 leaves y at 4 / 2 = 2. A
    // given guard corner push of 9 is passed on to the air guard one.
    const HitDefRec &a = Hit("attr = A, NA\nground.velocity = -4\nguard.velocity = -1\ndown.velocity = 7\n"
                             "airguard.velocity = 1\nair.velocity = 2, 4\nguard.cornerpush.veloff = 9");
    EXPECT_FLOAT_EQ(a.groundCornerPush, 0) << "aerial attacks push nothing by default";
    EXPECT_FLOAT_EQ(a.guardVel, -1);
    EXPECT_FLOAT_EQ(a.downVelX, 7);
    EXPECT_FLOAT_EQ(a.downVelY, 4);
    EXPECT_FLOAT_EQ(a.airGuardVelX, 1);
    EXPECT_FLOAT_EQ(a.airGuardVelY, 2);
    EXPECT_FLOAT_EQ(a.guardCornerPush, 9);
    EXPECT_FLOAT_EQ(a.airGuardCornerPush, 9);
}

TEST_F(HitTest, ArmingKeepsJuggleGuardDistanceAndTakesASerial) {
    // The hit takes the counter's present value, 41, and leaves 42 behind for the next one. The
    // juggle points and guard distance are put into the record beforehand because arming has to
    // carry them over while it rewrites the rest.
    fight.hitSerial = 41;
    p->hitDef.juggle = 3;
    p->hitDef.guardDist = 120;
    p->attackMul = 1.5f;
    const HitDefRec &h = Hit("air.juggle = 7\ndamage = 30, 5");
    EXPECT_EQ(h.juggle, 3) << "air.juggle never replaces the state's juggle points";
    EXPECT_EQ(h.guardDist, 120);
    EXPECT_EQ(h.serial, 41);
    EXPECT_EQ(fight.hitSerial, 42);
    // 30 * 1.5 is 45 exactly, but 5 * 1.5 is 7.5 and is stored as 8, so scaled damage is rounded,
    // unlike the halved power, which is cut.
    EXPECT_EQ(h.damage, 45) << "both damages scaled by the attack multiplier";
    EXPECT_EQ(h.guardDamage, 8);
    p->attackMul = 1.0f;
    EXPECT_EQ(Hit("guard.dist = 80").guardDist, 80);
    // The guard.dist run just before took serial 42, which is why this one gets 43. Another Hit
    // call placed above would shift the number.
    EXPECT_EQ(Hit("").serial, 43);
    // The flag is set by hand to show that arming a new hit clears it.
    p->hitDef.onceUsed = 1;
    const HitDefRec &r = Hit("reversal.attr = S, AA\np1stateno = 900", "ReversalDef");
    EXPECT_EQ(r.reversalAttr, 57);
    EXPECT_EQ(r.onceUsed, 0);
    EXPECT_EQ(r.p1StateNo, 900);
    // p2stateno turns p2getp1state on, with this player's states as the owner.
    StateTable *t = LoadStates(OneController("type = Null"), chr);
    p->ownStates = t;
    // An index of 6 is unlike the other numbers given to this player, so the owner check cannot
    // pass by picking up the wrong one.
    p->index = 6;
    const HitDefRec &s = Hit("p2stateno = 880");
    EXPECT_EQ(s.p2GetP1State, 1);
    EXPECT_EQ(s.p2StateOwner.playerNo, 6);
    EXPECT_EQ(s.p2StateOwner.states, t);
    // The automatic p2getp1state = 1 is a default, and a written 0 wins over it.
    EXPECT_EQ(Hit("p2stateno = 880\np2getp1state = 0").p2GetP1State, 0);
}

TEST_F(HitTest, PaletteEffectAndShakesOfAHit) {
    // The fourth number of palfx.sinadd is the period of the sine. Both shakes use a frequency of
    // 120, so they differ in the phase key: without it the phase is 90, and a written 0 is kept.
    // The reader must therefore tell a missing key from a zero.
    const HitDefRec &h = Hit("palfx.time = 10\npalfx.add = 50, 60, 70\npalfx.sinadd = 1, 2, 3, 40\n"
                             "envshake.time = 8\nenvshake.freq = 120\nenvshake.ampl = 6\n"
                             "fall.envshake.time = 3\nfall.envshake.phase = 0\nfall.envshake.freq = 120");
    EXPECT_EQ(h.palFX.time, 10);
    EXPECT_EQ(h.palFX.addG, 60);
    EXPECT_EQ(h.palFX.sinB, 3);
    EXPECT_EQ(h.palFX.period, 40);
    EXPECT_EQ(h.envShake.time, 8);
    EXPECT_FLOAT_EQ(h.envShake.phase, 90) << "no phase key and a frequency of 90 or more";
    EXPECT_FLOAT_EQ(h.envShake.ampl, 6);
    EXPECT_EQ(h.fallEnvShake.time, 3);
    EXPECT_FLOAT_EQ(h.fallEnvShake.phase, 0);
}

// The effects' keys are found in any case, and only whole: a hit with none of a prefix's keys
// (or only keys of a longer one) keeps that effect's defaults.
TEST_F(HitTest, EffectKeysOfAHitByTheirPrefix) {
    // This has to be a copy. A reference would follow p->hitDef through the loop, and the defaults
    // would then be compared with themselves.
    const HitDefRec none = Hit("damage = 1");
    // Expected times per row, with fields of none where an effect must stay untouched. A
    // fall.envshake key must not leak into envshake, and palfxtime without its dot must not count
    // as palfx.time.
    struct Case {
        const char *lines;
        int palTime, shakeTime, fallShakeTime;
    } cases[] = {
        {"PALFX.Time = 10\nEnvShake.TIME = 8\nFall.EnvShake.time = 3", 10, 8, 3},
        {"fall.envshake.time = 3", none.palFX.time, none.envShake.time, 3},
        {"palfxtime = 10\nenvshaketime = 8", none.palFX.time, none.envShake.time, none.fallEnvShake.time},
        {"envshake.time = 8", none.palFX.time, 8, none.fallEnvShake.time},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        const HitDefRec &h = Hit(c.lines);
        EXPECT_EQ(h.palFX.time, c.palTime);
        EXPECT_EQ(h.envShake.time, c.shakeTime);
        EXPECT_EQ(h.fallEnvShake.time, c.fallShakeTime);
        // Giving one key of an effect must leave its other fields at their defaults, so the
        // amplitude and the red multiplier are compared in each row.
        EXPECT_FLOAT_EQ(h.envShake.ampl, none.envShake.ampl);
        EXPECT_EQ(h.palFX.mulR, none.palFX.mulR);
    }
}

TEST_F(HitTest, HitOverrideFillsASlot) {
    EXPECT_EQ(
        RunOne(p, "type = HitOverride\nattr = SA, AA\nslot = 3\nstateno = 700\ntime = -1\nforceair = 1"), 0);
    const HitOverrideSlot &s = p->hitOverride[3];
    EXPECT_EQ(s.active, 1);
    // Spelled out in bits: 4 for aerial, 1 for standing and 56 for the attack class AA, together
    // 61.
    EXPECT_EQ(s.attr, 4 | 56 | 1);
    EXPECT_EQ(s.stateno, 700);
    EXPECT_EQ(s.time, -1);
    EXPECT_EQ(s.forceAir, 1);
    // In these rows the override lands in slot 0, whether the slot is out of range or not given.
    // An omitted or refused stateno is stored as -1, and an omitted or refused time as 1.
    struct Case {
        const char *lines;
        const char *warning;
        int stateno, time;
    } cases[] = {
        {"slot = 9\nstateno = 5", "illegal override slot: 0 assumed", 5, 1},
        {"slot = -1\nstateno = -2", "Illegal hitoverride stateno.", -1, 1},
        {"time = -5", "Illegal hitoverride time.", -1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        RunOne(p, std::string("type = HitOverride\nattr = SCA\n") + c.lines);
        EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
        EXPECT_EQ(p->hitOverride[0].stateno, c.stateno);
        EXPECT_EQ(p->hitOverride[0].time, c.time);
    }
}

// ---------------------------------------------------------------- projectiles

class ProjTest : public HitTest {
  protected:
    void SetUp() override {
        HitTest::SetUp();
        array.projs = SlotArray_Create(2, (int)sizeof(ProjRec));
        p->projs = &array;
    }
    void TearDown() override {
        SlotArray_Free(array.projs);
        HitTest::TearDown();
    }
    // Returns the used slot with the highest index, or null when the array is empty. It looks at
    // slot positions, not at the order of firing, so tests start from a fresh array when they need
    // to be sure which record they read.
    const ProjRec *Last() {
        const ProjRec *last = nullptr;
        for (int i = 0; i < array.projs->capacity; i++)
            if (array.projs->slots[i].used) last = (const ProjRec *)SlotArray_At(array.projs, i);
        return last;
    }
    ProjArray array{};
};

TEST_F(ProjTest, TheRecordHandedToTheOwnersArray) {
    // The player faces left, so x values are mirrored: 100 - 20 = 80 for the position, -4 for the
    // velocity, -2 for the removal velocity and -0.5 for the acceleration. The y values are not,
    // giving -10 - 30 = -40, and the velocity multiplier keeps its sign as well.
    p->pos.x = 100;
    p->pos.y = -10;
    p->facing = -1;
    ClearCalls();
    EXPECT_EQ(
        RunOne(p,
               "type = Projectile\nprojid = 7\nprojanim = 400\nprojhitanim = 401\noffset = 20, -30\n"
               "velocity = 4, 1\nremvelocity = 2, 0\naccel = 0.5, 0\nvelmul = 1.5, 1\nprojremovetime = 60\n"
               "attr = S, SP\ndamage = 50\nprojpriority = 2\nprojsprpriority = 5"),
        0);
    EXPECT_EQ(array.projs->usedCount, 1) << "one projectile in the owner's array";
    const ProjRec *r = Last();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id, 7);
    EXPECT_EQ(r->state, PROJ_FLYING);
    EXPECT_EQ(r->side, 1);
    EXPECT_EQ(r->hitAnim, 401);
    EXPECT_EQ(r->remAnim, 401) << "projremanim defaults to projhitanim";
    EXPECT_EQ(r->cancelAnim, 401) << "projcancelanim defaults to projremanim";
    EXPECT_EQ(r->hitsLeft, 1);
    EXPECT_EQ(r->priority, 2);
    EXPECT_EQ(r->removeTime, 60);
    EXPECT_EQ(r->removeOnHit, 1);
    EXPECT_EQ(r->missTime, 0);
    EXPECT_EQ(r->shadow, 0);
    EXPECT_EQ(r->facing, -1);
    EXPECT_DOUBLE_EQ(r->pos.x, 80);
    EXPECT_DOUBLE_EQ(r->pos.y, -40);
    EXPECT_DOUBLE_EQ(r->vel.x, -4);
    EXPECT_DOUBLE_EQ(r->vel.y, 1);
    EXPECT_DOUBLE_EQ(r->remVel.x, -2);
    EXPECT_DOUBLE_EQ(r->accel.x, -0.5);
    EXPECT_DOUBLE_EQ(r->velMulX, 1.5);
    EXPECT_DOUBLE_EQ(r->scaleX, 1.0);
    EXPECT_EQ(r->sprPriority, 5);
    EXPECT_EQ(r->edgeBound, 40);
    EXPECT_EQ(r->stageBox[1], -240);
    EXPECT_EQ(r->stageBox[3], 1);
    // A projectile's hit is armed and carries its damage but holds -1 as its serial, unlike a
    // player's HitDef, which takes the fight's counter.
    EXPECT_EQ(r->hit.serial, -1);
    EXPECT_EQ(r->hit.active, 1);
    EXPECT_EQ(r->hit.damage, 50);
    EXPECT_EQ(r->hit.guardDist, 90) << "size.proj.attack.dist";
    EXPECT_EQ(p->projLastId, 7);
    EXPECT_EQ(p->hitDef.active, 0) << "a projectile's hit is its own";
}

TEST_F(ProjTest, PlacementShadowsBoundsAndFullArrays) {
    // These bounds feed the stage box checked in the loop: 300 plus the default edge bound of 40
    // plus 160, half of the 320 wide screen, puts its sides at -500 and 500.
    fight.stageBoundLeft = -300;
    fight.stageBoundRight = 300;
    fight.screenWidthStage = 320;
    // A height of -50 shows which origin was used. With an offset of -5, postype back ignores the
    // player and gives -5, while p1 gives -55. Rows without an offset stay at -50.
    p->pos.y = -50;
    struct Case {
        const char *lines;
        const char *warning;
        double y;
        int shadow; // 0 none, 1 drawn
    } cases[] = {
        {"postype = back\noffset = 0, -5", nullptr, -5, 0},
        {"postype = p1\noffset = 0, -5", nullptr, -55, 0},
        {"projshadow = 0, 0, -1", nullptr, -50, 0},
        {"projshadow = 300, 0, 0", "illegal shadowcolor", -50, 0},
        {"projremovetime = -3", "illegal projremovetime", -50, 0},
        {"projmisstime = -1", "negative projectile miss time", -50, 0},
        {"projhits = -1", "negative # of projectile hits", -50, 0},
        {"projhitanim = -2", "illegal projhit actionid", -50, 0},
        {"projremanim = -2", "illegal projremove actionid", -50, 0},
        {"projanim = -5", "illegal projanim", -50, 0},
        {"projid = -1", "negative projectile ID", -50, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        ClearRings();
        // The array holds two records, so without a new one for each row the third row could fire
        // nothing and Last would return an old projectile.
        SlotArray_Free(array.projs);
        array.projs = SlotArray_Create(2, (int)sizeof(ProjRec));
        RunOne(p, std::string("type = Projectile\n") + c.lines);
        const ProjRec *r = Last();
        ASSERT_NE(r, nullptr);
        EXPECT_DOUBLE_EQ(r->pos.y, c.y);
        if (c.warning) {
            EXPECT_NE(Messages().find(c.warning), std::string::npos) << Messages();
        } else {
            EXPECT_EQ(Messages(), "");
        }
        EXPECT_EQ(r->stageBox[0], -300 - 40 - 160);
        EXPECT_EQ(r->stageBox[2], 300 + 40 + 160);
    }
    ClearRings();
    // This is the second projectile in the last row's array, which fills it for the check below.
    // It also shows that several bad values in one controller are replaced independently: -3
    // becomes 1, -1 becomes 2 for the miss time and 1 for the hits, and -2 becomes -1.
    RunOne(p, "type = Projectile\nprojremovetime = -3\nprojmisstime = -1\nprojhits = -1\nprojhitanim = -2");
    const ProjRec *r = Last();
    EXPECT_EQ(r->removeTime, 1);
    EXPECT_EQ(r->missTime, 2);
    EXPECT_EQ(r->hitsLeft, 1);
    EXPECT_EQ(r->hitAnim, -1);
    // The array is full now: nothing is fired and nothing else happens.
    p->projLastId = 0;
    ClearCalls();
    // Firing into a full array still returns 0, so the return value does not tell whether a
    // projectile was made. The unchanged projLastId does.
    EXPECT_EQ(RunOne(p, "type = Projectile\nprojid = 4"), 0);
    EXPECT_EQ(array.projs->usedCount, array.projs->capacity);
    EXPECT_EQ(p->projLastId, 0);
}

TEST_F(ProjTest, AHelpersProjectileGoesIntoItsRootsArray) {
    PlayerRec *h = NewFighter(chr, 9, 1, 0, PlayerKind::Helper);
    h->parent = h->root = p;
    h->parentId = p->id;
    // The helper gets an empty array of its own, and Last looks into the root's. Finding the
    // record there shows that the helper's array was passed over, although projLastId is kept on
    // the helper that fired.
    ProjArray own{};
    h->projs = &own;
    RunOne(h, "type = Projectile\nprojid = 12");
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->id, 12);
    EXPECT_EQ(h->projLastId, 12);
}

TEST_F(ProjTest, OwnPaletteAndAfterimage) {
    SprSet *sprites = SprSet_Create(4, 4);
    uint8_t rgba[4 * 256] = {};
    Palette pal{};
    ASSERT_EQ(Pal_Init(&pal, 256, rgba, PAL_COPY), 1);
    ASSERT_EQ(SprSet_AddPalette(sprites, &pal, 1, 2), 1); // the set owns it now
    p->sprites = sprites;
    PalRemapList remap{};
    // Maps palette 1,1 to 1,5. The 5 serves as a marker later: finding it in a projectile's own
    // list shows that the player's list was copied.
    PalRemapEntry e{1, 1, 1, 5};
    PalRemap_Set(&remap, &e);
    p->remap = &remap;
    PalFX fx{};
    p->palFx = &fx;
    RunOne(p, "type = Projectile");
    // Without ownpal the projectile shares the player's palette effect and remap list by pointer,
    // so later changes to them reach it too.
    EXPECT_EQ(Last()->palFX, &fx);
    EXPECT_EQ(Last()->remap, &remap);
    RunOne(p, "type = Projectile\nownpal = 1\nremappal = 1, 2");
    const ProjRec *r = Last();
    EXPECT_EQ(r->palFX, nullptr);
    // The pointer must lead to the list inside the stored record itself, not to one in a temporary
    // record used while building it. The new 1,2 replaces the copied entry for the same source, so
    // the count stays 1.
    EXPECT_EQ(r->remap, &r->ownRemap);
    ASSERT_EQ(r->ownRemap.count, 1);
    EXPECT_EQ(r->ownRemap.entries[0].dstNumber, 2);
    SlotArray_Free(array.projs);
    array.projs = SlotArray_Create(2, (int)sizeof(ProjRec));
    ClearRings();
    // The sprite set holds palette 1,2 and no 3,4, so the remap is refused with a warning.
    RunOne(p, "type = Projectile\nownpal = 1\nremappal = 3, 4");
    r = Last();
    EXPECT_NE(Messages().find("Projectile invalid remappal 3,4"), std::string::npos) << Messages();
    ASSERT_EQ(r->ownRemap.count, 1) << "the player's remap list stays as copied";
    EXPECT_EQ(r->ownRemap.entries[0].dstNumber, 5);
    // An afterimage of its own, from the pool, following the projectile's animation.
    SlotArray *pool = SlotArray_Create(1, (int)sizeof(AfterImage));
    AfterImage rec{};
    rec.frameCapacity = 60;
    SlotArray_Add(pool, &rec, 0, 0);
    fight.afterImagePool = pool;
    SlotArray_Free(array.projs);
    array.projs = SlotArray_Create(2, (int)sizeof(ProjRec));
    RunOne(p, "type = Projectile\nafterimage.time = 15\nafterimage.length = 12");
    r = Last();
    ASSERT_NE(r->afterImage, nullptr);
    EXPECT_EQ(r->afterImage->time, 15);
    EXPECT_EQ(r->afterImage->length, 12);
    EXPECT_EQ(r->afterImage->framegap, 4);
    // The source is the address of the animation inside the projectile's slot, so it is valid only
    // as long as that record stays in place.
    EXPECT_EQ(r->afterImage->source, &r->anim);
    SlotArray_Free(pool);
    SprSet_Free(sprites);
}

// ---------------------------------------------------------------- helpers, binds and targets

TEST_F(HitTest, HelperParametersGoToTheSpawn) {
    // The parameters as the reader stores them for the spawn (the controller's record).
    auto params = [&](const std::string &lines) -> const HelperParams * {
        // Loads the controller and hands out its parameter record without running it, or null when
        // loading fails, which the callers catch with ASSERT_NE. The cast holds only for lines of
        // type Helper, and the record belongs to the loaded state, not to the caller.
        StateTable *t = LoadStates(OneController(lines));
        StateController *c = t ? Controller(t, 200) : nullptr;
        return c ? (const HelperParams *)c->params : nullptr;
    };
    const HelperParams *h = params(
        "type = Helper\nhelpertype = Projectile\nname = \"Buddy\"\nid = 3\npos = 10, -5\npostype = front\n"
        "stateno = 1000\nkeyctrl = 1\nsize.xscale = 2\nsize.mid.pos = 4, 5");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->helperType, 2) << "only the first four letters count";
    EXPECT_STREQ(h->name, "Buddy");
    EXPECT_EQ(h->posType, POSTYPE_FRONT);
    // The numbers are stored as expressions and are worked out against a player when needed. Keys
    // that were left out evaluate to an unset marker instead of 0, so the spawn can tell them from
    // a written 0.
    EXPECT_EQ(Expr_EvalInt(p, &h->id, 0), 3);
    EXPECT_FLOAT_EQ(Expr_EvalFloat(p, &h->pos[0]), 10);
    EXPECT_EQ(Expr_EvalInt(p, &h->stateNo, 0), 1000);
    EXPECT_EQ(Expr_EvalInt(p, &h->keyCtrl, 0), 1);
    EXPECT_FLOAT_EQ(Expr_EvalFloat(p, &h->xScale), 2);
    EXPECT_FLOAT_EQ(Expr_EvalFloat(p, &h->yScale), PARAM_NOVALUE_FLOAT) << "unset: the parent's";
    EXPECT_EQ(Expr_EvalInt(p, &h->height, 0), SCTRL_UNSET_INT);
    EXPECT_EQ(Expr_EvalInt(p, &h->midPos[1], 0), 5);
    EXPECT_EQ(Expr_EvalInt(p, &h->headPos[0], 0), SCTRL_UNSET_INT);
    // The type is matched in any letter case. The quoted name is 62 characters long and is cut to
    // 46, and taking off the two quotes leaves 44.
    h = params("type = Helper\nhelpertype = PLAYER\nname = \"" + std::string(60, 'n') + "\"");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->helperType, 1);
    EXPECT_EQ(std::string(h->name), std::string(44, 'n')) << "the quotes count in the 46";
    h = params("type = Helper");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->helperType, 0);
    EXPECT_STREQ(h->name, "");
    EXPECT_EQ(h->posType, POSTYPE_P1);
    // Run: without a free helper record in the player table nothing is spawned, silently.
    ClearRings();
    EXPECT_EQ(RunOne(p, "type = Helper"), 0);
    EXPECT_EQ(Messages(), "");
}

TEST_F(HitTest, DestroySelfAndBindsOfHelpers) {
    PlayerRec *h = NewFighter(chr, 9, 1, 0, PlayerKind::Helper);
    h->parent = h->root = p;
    h->parentId = p->id;
    ClearCalls();
    h->helperId = 4;
    // Destroying a helper makes the run return 2, where the root player's refused DestroySelf
    // below returns 0.
    EXPECT_EQ(RunOne(h, "type = DestroySelf\nrecursive = 1"), 2);
    EXPECT_EQ(h->parent, nullptr) << "the helper's identity is cleared";
    EXPECT_EQ(h->helperId, 0);
    // The destroy has just cleared the links to the parent and root, so they must be set again
    // before the binds can find p.
    h->parent = h->root = p;
    h->parentId = p->id;
    EXPECT_EQ(RunOne(p, "type = DestroySelf"), 0);
    EXPECT_NE(Messages().find("destroyself called for non-helper"), std::string::npos);
    // Binds of a helper to its parent or root.
    ClearRings();
    EXPECT_EQ(RunOne(p, "type = BindToParent"), 0);
    EXPECT_EQ(Messages(), "") << "a root player's bind does nothing";
    // A facing that is not 1, -1 or 0 is reported and then reduced to its sign: 2 is stored as 1,
    // and the -4 further down as -1.
    RunOne(h, "type = BindToParent\ntime = 30\nfacing = 2\npos = 8, -4");
    EXPECT_NE(Messages().find("bind's facing param not +/-1 or 0"), std::string::npos);
    EXPECT_EQ(h->bindTarget.valid, 1);
    EXPECT_EQ(h->bindTarget.id, 1);
    EXPECT_EQ(h->bindTime, 30);
    EXPECT_EQ(h->bindFacing, 1);
    EXPECT_FLOAT_EQ(h->bindX, 8);
    EXPECT_FLOAT_EQ(h->bindY, -4);
    ClearRings();
    RunOne(h, "type = BindToRoot\ntime = -3\nfacing = -4");
    EXPECT_NE(Messages().find("illegal helper bindtime"), std::string::npos);
    EXPECT_EQ(h->bindTime, 1);
    EXPECT_EQ(h->bindFacing, -1);
    ClearRings();
    // The parent pointer still leads to p, but the stored id no longer matches. The bind must fail
    // on that, since a player record alone does not prove that it still holds the same player.
    h->parentId = 55;
    RunOne(h, "type = BindToParent");
    EXPECT_NE(Messages().find("No parent for bindtoparent"), std::string::npos);
    h->root = nullptr;
    RunOne(h, "type = BindToRoot");
    EXPECT_NE(Messages().find("No root for bindtoroot"), std::string::npos);
}

// Adds three targets that cover the selection rules: t[0] was last hit by id 3, t[1] also by id 3
// but is guarding, and t[2] by id 5. A test that uses id 3 can thus tell a match, a guarded match
// and a mismatch apart.
class TargetTest : public HitTest {
  protected:
    void SetUp() override {
        HitTest::SetUp();
        for (int i = 0; i < 3; i++) {
            t[i] = NewFighter(chr, 20 + i, 2, 0);
            p->targets[i].target = t[i];
            t[i]->ghv.chainid = i == 2 ? 5 : 3; // the id of the hit each took last
        }
        t[1]->guarding = 1;
    }
    PlayerRec *t[3] = {};
};

TEST_F(TargetTest, SelectionByIdAndGuard) {
    RunOne(p, "type = TargetBind\nid = 3\ntime = 12\npos = 10, 4");
    EXPECT_EQ(p->targets[0].bindTime, 12);
    EXPECT_EQ(p->targets[0].bindX, 10);
    EXPECT_EQ(p->targets[0].bindY, 4);
    EXPECT_EQ(p->targets[1].bindTime, 0) << "guarding";
    EXPECT_EQ(p->targets[2].bindTime, 0) << "hit by id 5";
    // Without an id the hit's number is ignored, so t[2] is selected as well. The refused time of
    // -4 is stored as 1.
    RunOne(p, "type = TargetBind\ntime = -4");
    EXPECT_EQ(p->targets[0].bindTime, 1);
    EXPECT_EQ(p->targets[2].bindTime, 1);
    EXPECT_NE(Messages().find("set illegal target bindtime"), std::string::npos);
    RunOne(p, "type = TargetPowerAdd\nvalue = 30\nid = 5");
    EXPECT_EQ(*t[2]->power, 30);
    EXPECT_EQ(*t[0]->power, 0);
    RunOne(p, "type = TargetLifeAdd\nvalue = -25\nkill = 0");
    EXPECT_EQ(t[0]->life, 975) << "the value is added to every selected target's life";
    EXPECT_EQ(t[1]->life, 1000) << "guarding";
    EXPECT_EQ(t[2]->life, 975);
    // The x velocity is taken in the target's own facing, so 3 becomes -3 on a target facing left.
    // The 1 set beforehand shows that the value is replaced, not added to, and the omitted y comes
    // out as 0.
    t[0]->facing = -1;
    t[0]->vel.x = 1;
    RunOne(p, "type = TargetVelSet\nx = 3\nid = 3");
    EXPECT_DOUBLE_EQ(t[0]->vel.x, -3);
    EXPECT_DOUBLE_EQ(t[0]->vel.y, 0);
    RunOne(p, "type = TargetVelAdd\ny = -2");
    EXPECT_DOUBLE_EQ(t[0]->vel.y, -2);
    EXPECT_DOUBLE_EQ(t[2]->vel.y, -2);
    EXPECT_DOUBLE_EQ(t[1]->vel.y, 0);
}

TEST_F(TargetTest, TargetStateTargetFacingAndTargetDrop) {
    StateTable *states = LoadStates(OneController("type = Null", 5000), chr);
    p->ownStates = states;
    RunOne(p, "type = TargetState\nvalue = 5000\nid = 5");
    EXPECT_EQ(t[2]->stateno, 5000);
    EXPECT_EQ(t[2]->customStates, states);
    EXPECT_EQ(t[0]->customOwner, -1);
    // A negative state is refused with a warning, and the target stays in the state it was in.
    RunOne(p, "type = TargetState\nvalue = -1\nid = 3");
    EXPECT_EQ(t[0]->stateno, 0);
    EXPECT_NE(Messages().find("attempted targetstate to negative"), std::string::npos);
    // TargetFacing also turns guarding targets.
    t[0]->facing = 1;
    t[1]->facing = -1;
    t[2]->facing = -1;
    // The facing is set outright, not flipped: t[0] already has 1 and keeps it, while t[1] turns
    // from -1 to 1.
    RunOne(p, "type = TargetFacing\nvalue = 1\nid = 3");
    EXPECT_EQ(t[0]->facing, 1);
    EXPECT_EQ(t[1]->facing, 1);
    EXPECT_EQ(t[2]->facing, -1);
    RunOne(p, "type = TargetFacing\nvalue = -1");
    EXPECT_EQ(t[0]->facing, -1);
    EXPECT_EQ(t[1]->facing, -1);
    EXPECT_EQ(t[2]->facing, -1);
    // TargetDrop with excludeID 3 and keepone: only the first target hit by id 3 stays.
    RunOne(p, "type = TargetDrop\nexcludeid = 3");
    EXPECT_EQ(p->targets[0].target, t[0]);
    EXPECT_EQ(p->targets[1].target, nullptr);
    EXPECT_EQ(p->targets[2].target, nullptr);
    RunOne(p, "type = TargetDrop");
    EXPECT_EQ(p->targets[0].target, nullptr);
}

TEST_F(TargetTest, BindToTargetPlacesThePlayer) {
    t[0]->pos.x = 200;
    t[0]->pos.y = -20;
    t[0]->facing = -1;
    t[0]->consts.v[21].i = 12; // size.mid.pos
    t[0]->consts.v[22].i = -40;
    // Mid adds the target's middle position to the offset, 10 + 12 = 22, mirrored because the
    // target faces left: 200 - 22 = 178. The height is -20 - 40 = -60. The target slot keeps the
    // opposite view, the target as seen from the player: 200 - 178 = 22 and -20 + 60 = 40.
    RunOne(p, "type = BindToTarget\ntime = 6\npos = 10, 0, Mid");
    EXPECT_DOUBLE_EQ(p->pos.x, 200 - 22);
    EXPECT_DOUBLE_EQ(p->pos.y, -60);
    EXPECT_EQ(p->targets[0].bindTime, 6);
    EXPECT_EQ(p->targets[0].bindX, 22);
    EXPECT_EQ(p->targets[0].bindY, 40);
    // Moving the player to 0, 0 separates the two possible heights: an unset y must leave 0, and
    // taking the target's would give -20. With no Mid the offset is used alone, so x is 200 - 5 =
    // 195.
    p->pos.x = p->pos.y = 0;
    RunOne(p, "type = BindToTarget\npos = 5");
    EXPECT_DOUBLE_EQ(p->pos.x, 195);
    EXPECT_DOUBLE_EQ(p->pos.y, 0) << "an unset y keeps the player's";
}

} // namespace
