// Character constants (see constants.h).
#include "engine/characters/constants.h"

#include <cstdio>
#include <cstdlib>

#include "engine/characters/cnsread.h"
#include "engine/support/log.h"
#include "engine/support/satmath.h"
#include "engine/support/txtparse.h"

namespace {

// Reads keys of the selected group into the constant block.
struct Reader {
    // Holds the width used to scale defaults, taken when the reader is made; the character's
    // localcoord must be set by then.
    CnsRead in;
    ConstBlock *c;
    TxtParse *tp;

    // The setters store defaults and must run before the key is read: a key that is present
    // overwrites the default, an absent one leaves it. SetIL and SetFL scale to the character's
    // width, SetI and SetF store the number as given.
    void SetI(int i, int v) { c->v[i].i = v; }
    void SetF(int i, double v) { c->v[i].f = (float)v; }
    void SetIL(int i, double v) { c->v[i].i = SatTrunc(in.Local(v, true)); }
    void SetFL(int i, double v) { c->v[i].f = (float)in.Local(v); }

    // Keys made at compile time ("life"_key): a hundred constants are read at every load.
    bool Int(const TxtKey &key, int i) { return in.Int(key, &c->v[i].i); }
    bool Float(const TxtKey &key, int i) { return in.Float(key, &c->v[i].f); }
    // Pairs fill as many components as the value gives.
    void IntPair(const TxtKey &key, int first, int second) {
        in.IntPair(key, &c->v[first].i, &c->v[second].i);
    }
    void FloatPair(const TxtKey &key, int first, int second) {
        in.FloatPair(key, &c->v[first].f, &c->v[second].f);
    }
};

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

bool ReadData(Reader &r, CharData *chr) {
    // Selecting the group comes first because every later lookup works on the selected group.
    if (!r.in.Group("Data")) {
        ErrorPrintf("Can't access [Data]\n");
        return false;
    }
    bool all = r.Int("life"_key, 0);
    // The read stands left of && so that it runs even after an earlier key was missing; the other
    // way round, the first gap would skip the remaining reads.
    all = r.Int("attack"_key, 2) && all;
    all = r.Int("defence"_key, 8) && all;
    all = r.Float("fall.defence_up"_key, 9) && all;
    all = r.Int("liedown.time"_key, 10) && all;
    all = r.Int("airjuggle"_key, 5) && all;
    if (!all) {
        ErrorPrintf("Can't load Data constants\n");
        return false;
    }
    // The volume scale goes to the character itself, not into the constant block.
    TP_GetDoubleDef(100.0, r.tp, "volumescale", &chr->soundVolume);
    r.SetI(CONST_DATA_POWER, 3000);
    r.SetI(CONST_DATA_SPARKNO, 0);
    r.SetI(CONST_DATA_GUARD_SPARKNO, 0);
    r.SetI(CONST_DATA_KO_ECHO, 1);
    r.SetI(CONST_DATA_INTPERSISTINDEX, 60);
    r.SetI(CONST_DATA_FLOATPERSISTINDEX, 40);
    r.Int("power"_key, CONST_DATA_POWER);
    r.Int("sparkno"_key, CONST_DATA_SPARKNO);
    r.Int("guard.sparkno"_key, CONST_DATA_GUARD_SPARKNO);
    r.Int("ko.echo"_key, CONST_DATA_KO_ECHO);
    r.Int("IntPersistIndex"_key, CONST_DATA_INTPERSISTINDEX);
    r.Int("FloatPersistIndex"_key, CONST_DATA_FLOATPERSISTINDEX);
    ConstValue *v = r.c->v;
    // Turns the percentage just read into a damage factor, so it must run exactly once after the
    // read: 50 gives 100 / 150, about 0.667, and 0 gives 1.
    v[CONST_DATA_FALL_DEFENCE_MUL].f = 100.0f / (100.0f + v[CONST_DATA_FALL_DEFENCE_MUL].f);
    // The upper limits equal the defaults set above: an index of 75 becomes 60, and -1 becomes 0.
    v[CONST_DATA_INTPERSISTINDEX].i = Clamp(v[CONST_DATA_INTPERSISTINDEX].i, 0, 60);
    v[CONST_DATA_FLOATPERSISTINDEX].i = Clamp(v[CONST_DATA_FLOATPERSISTINDEX].i, 0, 40);
    // Life and defence divide later (life bars, damage): never below 1.
    if (v[CONST_DATA_LIFE].i < 1) v[CONST_DATA_LIFE].i = 1;
    if (v[CONST_DATA_DEFENCE].i < 1) v[CONST_DATA_DEFENCE].i = 1;
    return true;
}

// Only the defaults are scaled; a value in the text counts as already being in the character's
// units. At a width of 640 a missing height becomes 120, while "height = 60" stays 60.
bool ReadSize(Reader &r) {
    if (!r.in.Group("Size")) {
        ErrorPrintf("Can't access [Size]\n");
        return false;
    }
    r.SetF(CONST_SIZE_XSCALE, 1.0);
    r.SetF(CONST_SIZE_YSCALE, 1.0);
    r.SetIL(CONST_SIZE_ATTACK_DIST, 160);
    r.SetIL(CONST_SIZE_PROJ_ATTACK_DIST, 90);
    r.SetIL(CONST_SIZE_ATTACK_Z_WIDTH_FRONT, 4);
    r.SetIL(CONST_SIZE_ATTACK_Z_WIDTH_BACK, 4);
    r.SetIL(CONST_SIZE_HEIGHT, 60);
    r.SetIL(19, -5);
    r.SetIL(20, -90);
    r.SetIL(21, -5);
    r.SetIL(22, -60);
    r.SetI(CONST_SIZE_PROJ_DOSCALE, 0);
    r.SetI(23, 0);
    r.SetI(CONST_SIZE_DRAW_OFFSET_X, 0);
    r.SetI(CONST_SIZE_DRAW_OFFSET_Y, 0);
    // These four have no default, so a text that lacks one of them fails the load.
    bool all = r.Int("ground.back"_key, CONST_SIZE_GROUND_BACK);
    all = r.Int("ground.front"_key, CONST_SIZE_GROUND_FRONT) && all;
    all = r.Int("air.back"_key, CONST_SIZE_AIR_BACK) && all;
    all = r.Int("air.front"_key, CONST_SIZE_AIR_FRONT) && all;
    if (!all) {
        ErrorPrintf("Can't load Size constants\n");
        return false;
    }
    r.Int("height"_key, CONST_SIZE_HEIGHT);
    r.Float("xscale"_key, CONST_SIZE_XSCALE);
    r.Float("yscale"_key, CONST_SIZE_YSCALE);
    r.IntPair("draw.offset"_key, CONST_SIZE_DRAW_OFFSET_X, CONST_SIZE_DRAW_OFFSET_Y);
    r.IntPair("attack.z.width"_key, CONST_SIZE_ATTACK_Z_WIDTH_FRONT, CONST_SIZE_ATTACK_Z_WIDTH_BACK);
    r.Int("attack.dist"_key, CONST_SIZE_ATTACK_DIST);
    r.Int("proj.attack.dist"_key, CONST_SIZE_PROJ_ATTACK_DIST);
    r.Int("proj.doscale"_key, CONST_SIZE_PROJ_DOSCALE);
    // A value with one component, such as "head.pos = 10", sets 19 only, and 20 keeps its scaled
    // -90.
    r.IntPair("head.pos"_key, 19, 20);
    r.IntPair("mid.pos"_key, 21, 22);
    r.Int("shadowoffset"_key, 23);
    return true;
}

// No key of this group is required: a velocity that is missing stays 0 or takes its default below,
// and only a missing group fails.
bool ReadVelocity(Reader &r) {
    if (!r.in.Group("Velocity")) {
        ErrorPrintf("Can't access [Velocity]\n");
        return false;
    }
    // The two air jump constants are skipped because they are integers that ReadMovement fills;
    // every other index in this range is a float velocity.
    for (int i = 24; i <= 54; ++i)
        if (i != CONST_MOVEMENT_AIRJUMP_NUM && i != CONST_MOVEMENT_AIRJUMP_HEIGHT) r.SetF(i, 0.0);
    r.Float("walk.fwd"_key, 24);
    r.Float("walk.back"_key, 25);
    r.Float("walk.up"_key, 26);
    r.Float("walk.down"_key, 27);
    r.FloatPair("run.fwd"_key, 28, 29);
    r.FloatPair("run.back"_key, 30, 31);
    r.FloatPair("run.down"_key, 32, 33);
    r.FloatPair("run.up"_key, 34, 35);
    r.FloatPair("jump.neu"_key, CONST_VELOCITY_JUMP_NEU_X, CONST_VELOCITY_JUMP_Y);
    r.Float("jump.fwd"_key, 38);
    r.Float("jump.back"_key, 39);
    r.Float("jump.up"_key, 40);
    r.Float("jump.down"_key, 41);
    // Run jumps and air jumps default to the jump of the same direction.
    ConstValue *v = r.c->v;
    // This must stand between the jump keys above and the run jump and air jump keys below. With
    // "jump.fwd = 2.5" both 43 and 51 become 2.5, and "airjump.fwd = 3" then changes 51 alone.
    v[49] = v[36];
    v[50] = v[37];
    v[43] = v[51] = v[38];
    v[44] = v[52] = v[39];
    v[45] = v[53] = v[40];
    v[46] = v[54] = v[41];
    // The indexes run backwards here and for airjump.neu: "runjump.fwd = 4,-8" puts 4 in 43 and -8
    // in 42.
    r.FloatPair("runjump.fwd"_key, 43, 42);
    r.Float("runjump.back"_key, 44);
    r.Float("runjump.up"_key, 45);
    r.Float("runjump.down"_key, 46);
    r.FloatPair("airjump.neu"_key, 50, 49);
    r.Float("airjump.fwd"_key, 51);
    r.Float("airjump.back"_key, 52);
    r.Float("airjump.up"_key, 53);
    r.Float("airjump.down"_key, 54);
    // Speeds scale with the character's width, so -3.5 becomes -7 at 640. The pair 67 and 68 holds
    // plain factors, which are the same at any width and stay unscaled.
    r.SetFL(65, -0.15);
    r.SetFL(66, -3.5);
    r.SetF(67, 0.5);
    r.SetF(68, 0.2);
    r.SetF(69, 0.0);
    r.SetFL(70, -4.5);
    r.SetFL(71, -1.0);
    r.SetF(72, 0.0);
    r.SetFL(73, -2.0);
    r.SetFL(74, 1.5);
    r.FloatPair("air.gethit.groundrecover"_key, 65, 66);
    r.FloatPair("air.gethit.airrecover.mul"_key, 67, 68);
    r.FloatPair("air.gethit.airrecover.add"_key, 69, 70);
    r.Float("air.gethit.airrecover.back"_key, 71);
    r.Float("air.gethit.airrecover.fwd"_key, 72);
    r.Float("air.gethit.airrecover.up"_key, 73);
    r.Float("air.gethit.airrecover.down"_key, 74);
    return true;
}

bool ReadMovement(Reader &r) {
    if (!r.in.Group("Movement")) {
        ErrorPrintf("Can't access [Movement]\n");
        return false;
    }
    // Gravity and the two frictions are required; everything read after them has a default.
    bool all = r.Float("yaccel"_key, CONST_MOVEMENT_YACCEL);
    all = r.Float("stand.friction"_key, CONST_MOVEMENT_STAND_FRICTION) && all;
    all = r.Float("crouch.friction"_key, CONST_MOVEMENT_CROUCH_FRICTION) && all;
    if (!all) {
        ErrorPrintf("Can't load movement constants\n");
        return false;
    }
    // ReadVelocity leaves these two untouched, so their defaults have to be set here.
    r.SetI(CONST_MOVEMENT_AIRJUMP_NUM, 0);
    r.SetI(CONST_MOVEMENT_AIRJUMP_HEIGHT, 0);
    r.Int("airjump.num"_key, CONST_MOVEMENT_AIRJUMP_NUM);
    r.Int("airjump.height"_key, CONST_MOVEMENT_AIRJUMP_HEIGHT);
    // As in the other groups, the defaults are scaled and the values from the text are not: at
    // 640, index 75 defaults to 4 and index 85 to 0.8.
    r.SetFL(75, 2.0);
    r.SetF(76, 0.0);
    r.SetFL(77, 10.0);
    r.SetFL(78, -20.0);
    r.SetFL(79, 10.0);
    r.SetFL(80, -1.0);
    r.SetFL(81, 0.35);
    r.SetFL(82, 15.0);
    r.SetF(83, 0.0);
    r.SetFL(84, 20.0);
    r.SetFL(85, 0.4);
    r.SetFL(86, 12.0);
    r.SetFL(87, 0.05);
    r.Float("stand.friction.threshold"_key, 75);
    r.Float("crouch.friction.threshold"_key, 76);
    r.Float("air.gethit.groundlevel"_key, 77);
    r.Float("air.gethit.groundrecover.ground.threshold"_key, 78);
    r.Float("air.gethit.groundrecover.groundlevel"_key, 79);
    r.Float("air.gethit.airrecover.threshold"_key, 80);
    r.Float("air.gethit.airrecover.yaccel"_key, 81);
    r.Float("air.gethit.trip.groundlevel"_key, 82);
    r.FloatPair("down.bounce.offset"_key, 83, 84);
    r.Float("down.bounce.yaccel"_key, 85);
    r.Float("down.bounce.groundlevel"_key, 86);
    r.Float("down.friction.threshold"_key, 87);
    return true;
}

void ReadQuotes(TxtParse *tp, CharData *chr) {
    // Quotes from an earlier read are freed first, so reading again into the same character does
    // not leak them. Each slot must therefore be null or a heap string.
    for (char *&q : chr->quotes) {
        std::free(q);
        q = nullptr;
    }
    chr->quoteCount = 0;
    // Quotes are optional: without the group the character simply has none, and the load goes on.
    if (TP_FindGroup(tp, "Quotes") < 0) return;
    // The group's key filter turns away the quotes it lacks (most of the hundred) before a lookup.
    TxtKeyFilter filter;
    const bool filtered = TP_GetKeyFilter(tp, &filter) != 0;
    static_assert(CHAR_QUOTE_COUNT <= 100, "quote keys have at most two digits");
    for (int i = 0; i < CHAR_QUOTE_COUNT; ++i) {
        char key[16] = "victory"; // "victory<i>", written without a format
        char *d = key + 7;
        // The tens digit is written only from 10 on: 7 gives "victory7" and 42 gives "victory42".
        if (i >= 10) *d++ = (char)('0' + i / 10);
        *d++ = (char)('0' + i % 10);
        *d = 0;
        // The filter can only rule a key out. One it lets through may still be absent, which is
        // why the result of the lookup is checked before counting; without a filter every key is
        // looked up.
        if (filtered && !filter.MayHold(TxtKey::Of(key))) continue;
        chr->quotes[i] = TP_DupString(tp, key);
        if (chr->quotes[i]) ++chr->quoteCount;
    }
}

} // namespace

// Stops at the first group that fails, with its message already logged and the values read so far
// left in the character. Quotes come last, so they are read only when all four constant groups
// succeeded.
int Const_ReadAll(TxtParse *tp, CharData *chr) {
    Reader r{CnsRead::For(tp, chr), &chr->consts, tp};
    if (!ReadData(r, chr) || !ReadSize(r) || !ReadVelocity(r) || !ReadMovement(r)) return 0;
    ReadQuotes(tp, chr);
    return 1;
}
