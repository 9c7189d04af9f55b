// The characters' Lua const tables (see luaconst.h).
#include "engine/runtime/lua/luaconst.h"

#include <string>

#include "engine/characters/charload.h"
#include "engine/characters/cnsread.h"
#include "engine/records/chardata.h"
#include "engine/runtime/lua/luastate.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

// Fills a character's Lua const table from the Data, Size, Velocity and Movement groups of its
// constants text. LuaConst_ReadAll takes the Lua lock, resets the table and runs one function per
// group, all working through a single LuaConstReader. An entry usually starts from a default, may
// be replaced by the text's value, is clamped where it has limits and is then stored by a LuaConst
// setter. The reader's ok flag carries a failure through the remaining calls, so the group
// functions need no test after each entry. Order matters in Velocity, where later entries take
// defaults from stored ones.
const double kNoMin = -1e300, kNoMax = 1e300;

// Limits are inclusive. A NaN fails both comparisons and is returned as it is.
double Clamp(double v, double lo, double hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// One read of the constants text into the character's const table; `ok` turns false at the
// first setter that fails, after which nothing more is written.
struct LuaConstReader {
    // Each group function calls Group on this before it reads a value.
    CnsRead in;
    CharData *chr;
    double scale; // gamewidth / localcoord width: the unitsize of the scaled entries
    bool ok;

    // A default given per 320, in local units; truncated for the block's integer entries.
    double L(double v, bool integer = false) const { return in.Local(v, integer); }

    // Integer entries.
    void Const_ReadInt(const char *key, const char *name, int def, double lo = kNoMin, double hi = kNoMax) {
        // Holds the default, which stands unless the read writes over it.
        int v = def;
        in.Int(key, &v);
        // The clamp is done in double because the open limits of 1e300 do not fit an int; the cast
        // comes after it. A "life" of 0 with a lower limit of 1 is stored as 1.
        if (ok) ok = LuaConst_SetInt(chr, nullptr, name, (int)Clamp(v, lo, hi)) != 0;
    }
    // Plain numbers.
    void Const_ReadNumber(const char *key, const char *name, double def, double lo = kNoMin,
                          double hi = kNoMax) {
        double v = def;
        in.Number(key, &v);
        // Limits apply to the value from the text as well as to the default: a friction of 1.5
        // with an upper limit of 1 is stored as 1.
        if (ok) ok = LuaConst_SetNumber(name, Clamp(v, lo, hi), chr, nullptr) != 0;
    }
    // A length, speed or acceleration in local units: a one-dimensional vector.
    void Const_ReadScaled(const char *key, const char *name, double def, double lo = kNoMin) {
        double v = def;
        in.Number(key, &v);
        // The lower limit is applied in local units, before any scaling. The value is not
        // multiplied by scale here; the scale is stored beside it in the vector.
        ScaledVec s = ScaledVec_Make2D(Clamp(v, lo, kNoMax), 0);
        s.dimension = 1;
        s.scale = scale;
        if (ok) ok = LuaConst_SetVectorXYZ(chr, nullptr, name, &s) != 0;
    }
    // A pair "%lf,%lf": a two-dimensional vector of the given unitsize; the components the
    // value does not give keep their defaults.
    void Pair(const char *key, const char *name, double x, double y, double unitsize) {
        // x and y are copies that already hold the defaults, so the read can write straight into
        // them. Pairs have no limits, and negative components are kept.
        in.NumberPair(key, &x, &y);
        ScaledVec s = ScaledVec_Make2D(x, y);
        s.scale = unitsize;
        if (ok) ok = LuaConst_SetVectorXYZ(chr, nullptr, name, &s) != 0;
    }
    void Const_ReadScaledPair(const char *key, const char *name, double x, double y) {
        Pair(key, name, x, y, scale);
    }
    // The air recovery's velocity multipliers: unit-free.
    void Const_ReadAirRecoverMul(const char *key, const char *name, double x, double y) {
        Pair(key, name, x, y, 1.0);
    }
    // An entry written before (the default of a later one); (0, 0) when it cannot be read.
    ScaledVec Const_GetVector(const char *name) {
        ScaledVec v = ScaledVec_Make2D(0, 0);
        // A nonzero result means failure here, the opposite of the setters, which return 0 when
        // they fail. The vector is made again so that a failed read leaves nothing of its own
        // behind.
        if (ok && LuaConst_GetVector(chr, &v, nullptr, name) != 0) v = ScaledVec_Make2D(0, 0);
        return v;
    }
    // The existing entry has to be written first, so aliases come after the entries they name.
    void Const_Alias(const char *name, const char *existing) {
        if (ok) ok = LuaConst_Alias(chr, nullptr, name, existing) != 0;
    }
};

bool ReadData(LuaConstReader &r) {
    if (!r.in.Group("Data")) return false;
    r.Const_ReadInt("life", "data.life", 1000, 1);
    r.Const_ReadInt("power", "data.power", 3000, 0);
    r.Const_ReadInt("attack", "data.attack", 100, 0);
    r.Const_ReadInt("defence", "data.defence", 100, 0);
    // The text gives a percentage but the table holds a multiplier: 50 is stored as 100 / 150,
    // about 0.667, and the default 0 as 1.
    double up = 0;
    r.in.Number("fall.defence_up", &up);
    if (r.ok) r.ok = LuaConst_SetNumber("data.fall.defence_mul", 100.0 / (100.0 + up), r.chr, nullptr) != 0;
    r.Const_ReadInt("liedown.time", "data.liedown.time", 60, 0);
    r.Const_ReadInt("airjuggle", "data.airjuggle", 15, 0);
    r.Const_ReadInt("sparkno", "data.sparkno", 0);
    r.Const_ReadInt("guard.sparkno", "data.guard.sparkno", 0);
    r.Const_ReadInt("ko.echo", "data.ko.echo", 0, 0, 1);
    // Both persist indexes are capped at their own defaults, so 75 here becomes 60.
    r.Const_ReadInt("IntPersistIndex", "data.intpersistindex", 60, 0, 60);
    r.Const_ReadInt("FloatPersistIndex", "data.floatpersistindex", 40, 0, 40);
    return r.ok;
}

bool ReadSize(LuaConstReader &r) {
    if (!r.in.Group("Size")) return false;
    r.Const_ReadNumber("xscale", "size.xscale", 1.0, 0);
    r.Const_ReadNumber("yscale", "size.yscale", 1.0, 0);
    // One text key fills two entries, stored as plain numbers without a unitsize. The default 4 is
    // per 320, so it becomes 8 in a local space 640 wide.
    double front = r.L(4, true), back = r.L(4, true);
    r.in.NumberPair("attack.z.width", &front, &back);
    if (r.ok) r.ok = LuaConst_SetNumber("size.attack.z.width.front", front, r.chr, nullptr) != 0;
    if (r.ok) r.ok = LuaConst_SetNumber("size.attack.z.width.back", back, r.chr, nullptr) != 0;
    r.Const_ReadScaled("ground.back", "size.ground.back", r.L(15, true), 0);
    r.Const_ReadScaled("ground.front", "size.ground.front", r.L(15, true), 0);
    r.Const_ReadScaled("air.back", "size.air.back", r.L(15, true), 0);
    r.Const_ReadScaled("air.front", "size.air.front", r.L(15, true), 0);
    r.Const_ReadScaled("height", "size.height", r.L(60, true), 0);
    r.Const_ReadScaled("attack.dist", "size.attack.dist", r.L(160, true), 0);
    // This default is a plain 0, not the value read for attack.dist.
    r.Const_ReadScaled("proj.attack.dist", "size.proj.attack.dist", 0, 0);
    r.Const_ReadInt("proj.doscale", "size.proj.doscale", 0, 0, 1);
    r.Const_ReadScaledPair("head.pos", "size.head.pos", r.L(-5, true), r.L(-90, true));
    r.Const_ReadScaledPair("mid.pos", "size.mid.pos", r.L(-5, true), r.L(-60, true));
    // No lower limit is passed, unlike the widths and distances above, so a negative offset is
    // kept.
    r.Const_ReadScaled("shadowoffset", "size.shadowoffset", 0);
    r.Const_ReadScaledPair("draw.offset", "size.draw.offset", 0, 0);
    return r.ok;
}

bool ReadVelocity(LuaConstReader &r) {
    if (!r.in.Group("Velocity")) return false;
    static const char *const kWalk[] = {"fwd", "back", "up", "down"};
    for (const char *d : kWalk) {
        // The text key and the table name differ only by the prefix: "walk.fwd" is stored as
        // "velocity.walk.fwd".
        std::string key = std::string("walk.") + d;
        r.Const_ReadScaledPair(key.c_str(), ("velocity." + key).c_str(), 0, 0);
    }
    for (const char *d : kWalk) {
        std::string key = std::string("run.") + d;
        r.Const_ReadScaledPair(key.c_str(), ("velocity." + key).c_str(), 0, 0);
    }
    // The jumps first: the run and air jumps take their defaults from them.
    r.Const_ReadScaledPair("jump.neu", "velocity.jump.neu", 0, 0);
    // Read back from the table, so it is the text's value when one was given. With jump.neu at
    // 0,-8 a jump.fwd of just 2.5 becomes (2.5, -8).
    double jumpY = r.Const_GetVector("velocity.jump.neu").y;
    for (const char *d : kWalk) {
        std::string key = std::string("jump.") + d;
        r.Const_ReadScaledPair(key.c_str(), ("velocity." + key).c_str(), 0, jumpY);
    }
    for (const char *d : kWalk) {
        // Both components come from the jump in the same direction, so a text without run jumps
        // gets run jumps equal to its jumps.
        ScaledVec j = r.Const_GetVector((std::string("velocity.jump.") + d).c_str());
        std::string key = std::string("runjump.") + d;
        r.Const_ReadScaledPair(key.c_str(), ("velocity." + key).c_str(), j.x, j.y);
    }
    // Air jumps have a neutral entry too, which the run jumps lack; hence the separate list.
    static const char *const kAir[] = {"neu", "fwd", "back", "up", "down"};
    for (const char *d : kAir) {
        ScaledVec j = r.Const_GetVector((std::string("velocity.jump.") + d).c_str());
        std::string key = std::string("airjump.") + d;
        r.Const_ReadScaledPair(key.c_str(), ("velocity." + key).c_str(), j.x, j.y);
    }
    r.Const_Alias("velocity.jump", "velocity.jump.neu");
    // Points to the forward entry because no neutral run jump is written.
    r.Const_Alias("velocity.runjump", "velocity.runjump.fwd");
    r.Const_Alias("velocity.airjump", "velocity.airjump.neu");
    // Velocity defaults are not truncated: as an integer, -0.15 would become 0.
    r.Const_ReadScaledPair("air.gethit.groundrecover", "velocity.air.gethit.groundrecover", r.L(-0.15),
                           r.L(-3.5));
    // Uses unitsize 1, since a multiplier must not change with the local coordinate width.
    r.Const_ReadAirRecoverMul("air.gethit.airrecover.mul", "velocity.air.gethit.airrecover.mul", 0.5, 0.2);
    r.Const_ReadScaledPair("air.gethit.airrecover.add", "velocity.air.gethit.airrecover.add", 0, r.L(-4.5));
    r.Const_ReadScaled("air.gethit.airrecover.back", "velocity.air.gethit.airrecover.back", r.L(-1));
    r.Const_ReadScaled("air.gethit.airrecover.fwd", "velocity.air.gethit.airrecover.fwd", 0);
    r.Const_ReadScaled("air.gethit.airrecover.up", "velocity.air.gethit.airrecover.up", r.L(-2));
    r.Const_ReadScaled("air.gethit.airrecover.down", "velocity.air.gethit.airrecover.down", r.L(1.5));
    return r.ok;
}

bool ReadMovement(LuaConstReader &r) {
    if (!r.in.Group("Movement")) return false;
    r.Const_ReadInt("airjump.num", "movement.airjump.num", 0, 0);
    r.Const_ReadScaled("airjump.height", "movement.airjump.height", 0, 0);
    r.Const_ReadScaled("yaccel", "movement.yaccel", 0);
    // Both frictions are limited to 0 to 1 and carry no unitsize, while the thresholds in the
    // table below are scaled.
    r.Const_ReadNumber("stand.friction", "movement.stand.friction", 0, 0, 1);
    r.Const_ReadNumber("crouch.friction", "movement.crouch.friction", 0, 0, 1);
    struct Scaled {
        const char *key;
        double def; // per 320
    };
    // Each key serves as the text key and, after "movement.", as the table name, so a new scaled
    // entry needs only a row here.
    static const Scaled kScaled[] = {
        {"stand.friction.threshold", 2},
        {"crouch.friction.threshold", 0},
        {"air.gethit.groundlevel", 10},
        {"air.gethit.groundrecover.ground.threshold", -20},
        {"air.gethit.groundrecover.groundlevel", 10},
        {"air.gethit.airrecover.threshold", -1},
        {"air.gethit.airrecover.yaccel", 0.35},
        {"air.gethit.trip.groundlevel", 15},
        {"down.bounce.yaccel", 0.4},
        {"down.bounce.groundlevel", 12},
        {"down.friction.threshold", 0.05},
    };
    // The defaults are converted without truncation, so 0.35 stays a fraction. No lower limit is
    // passed, which lets the thresholds of -20 and -1 through.
    for (const Scaled &s : kScaled)
        r.Const_ReadScaled(s.key, (std::string("movement.") + s.key).c_str(), r.L(s.def));
    r.Const_ReadScaledPair("down.bounce.offset", "movement.down.bounce.offset", 0, r.L(20));
    return r.ok;
}

} // namespace

int LuaConst_ReadAll(TxtParse *tp, CharData *chr) {
    if (!tp || !chr) return 0;
    // One hold of the lock for the whole table: no script sees it half made.
    LuaLockGuard guard;
    // Done under the lock and before any read, so entries from an earlier load do not mix with the
    // new ones.
    if (!LuaConst_Reset(chr)) return 0;
    CharLoadSettings settings;
    Char_GetLoadSettings(&settings);
    const CnsRead in = CnsRead::For(tp, chr);
    // The values follow the order of the struct's fields, so moving a field means changing this
    // line. A game width of 640 over a local width of 320 gives a scale of 2.
    LuaConstReader r{in, chr, settings.gameWidth / in.localW, true};
    // Stops at the first group that fails and returns 0; entries stored up to then are not taken
    // back here.
    return ReadData(r) && ReadSize(r) && ReadVelocity(r) && ReadMovement(r) ? 1 : 0;
}
