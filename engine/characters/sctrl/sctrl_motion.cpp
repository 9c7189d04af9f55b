// Position, velocity, drawing and attribute controllers: LifeSet, LifeAdd, PowerSet,
// PowerAdd, PosSet, PosAdd, PosFreeze, VelSet, VelAdd, VelMul, Gravity, Offset, Width,
// ScreenBound, SprPriority, AngleDraw, AngleSet, AngleAdd, AngleMul, Trans, AttackDist,
// PlayerPush, AttackMulSet, DefenceMulSet, StateTypeSet, HitBy, NotHitBy, MoveHitReset,
// HitFallSet, HitFallDamage, HitFallVel, HitVelSet, HitAdd, AssertSpecial and Zoom.
#include <cstdint>
#include <cstring>

#include "engine/characters/player.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/support/satmath.h"
#include "engine/graphics/drawparams.h"
#include "engine/records/playerrec.h"
#include "engine/statelang/sl_report.h"

namespace {

// Rejects the controller when the key is absent, where a plain SC_Int would quietly take its
// default. The value is looked up once and passed on to SC_IntOf, so the group is not searched a
// second time.
int Required(SCRead &r, const TxtKey &key, Expr *target) {
    const char *v = SC_Value(r, key);
    return v && SC_IntOf(r, v, target, 0);
}

// The float counterpart of Required, for types whose value has no sensible default.
int RequiredF(SCRead &r, const TxtKey &key, Expr *target) {
    const char *v = SC_Value(r, key);
    return v && SC_FloatOf(r, v, target, 0);
}

// x, y (and z) into E4, E5 (E6) with the written flags in E1, E2 (E3).
int ReadComponents(SCRead &r, int n) {
    // Index i ties the three together: keys[i] sets the flag e[i] and the value e[3 + i]. For y, i
    // is 1, so the flag is e[1] and the value e[4], the pair that MoveOf reads back.
    static constexpr TxtKey keys[] = {"x"_key, "y"_key, "z"_key};
    StateController *c = r.c;
    for (int i = 0; i < n; i++) {
        const char *v = SC_Value(r, keys[i]);
        // An absent key is no error. Its flag is left alone, so the runner relies on an expression
        // nobody set evaluating to 0.
        if (!v) continue;
        if (!SC_FloatOf(r, v, &c->e[3 + i], 0)) return 0;
        // The flag is raised only after the value compiled, so a raised flag stands for a usable
        // expression.
        Expr_SetInt(&c->e[i], 1);
    }
    return 1;
}

// Fills the edge pair e[0], e[1] and the player pair e[2], e[3] that SC_RunWidth stores. The keys
// "edge" and "player" win over "value": once either is present, "value" is not looked at. With
// none of the three the controller is rejected.
int ReadWidth(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    Expr *edge[2] = {&c->e[0], &c->e[1]};
    Expr *player[2] = {&c->e[2], &c->e[3]};
    const char *edgeValue = SC_Value(r, "edge"_key), *playerValue = SC_Value(r, "player"_key);
    if (edgeValue && !SC_ListOf(r, edgeValue, "ii", edge, &got)) return 0;
    if (playerValue && !SC_ListOf(r, playerValue, "ii", player, &got)) return 0;
    if (edgeValue || playerValue) return 1;
    const char *v = SC_Value(r, "value"_key);
    if (!v || !SC_ListOf(r, v, "ii", edge, &got)) return 0;
    // "value" stands for both pairs: "value = 10, 20" gives edge 10, 20 and then player 10, 20.
    // The expressions are copied with SC_Copy and not by assignment, since each one is freed on
    // its own.
    return SC_Copy(&c->e[2], &c->e[0]) && SC_Copy(&c->e[3], &c->e[1]);
}

// Turns the three letters into enum codes at load time, so DoStateTypeSet only has to cast them. A
// kind whose key is absent keeps the -1 set first, while a key with an unknown letter rejects the
// whole controller.
int ReadStateTypeSet(SCRead &r) {
    StateController *c = r.c;
    SC_SetInts(c->e, 3, -1); // each kind Unchanged
    const char *v = SC_Value(r, "statetype"_key);
    // "value" is a second spelling of "statetype", consulted only when "statetype" is absent.
    if (!v) v = SC_Value(r, "value"_key);
    if (v) {
        char l = Param_Letter(v);
        StateType t = l == 'S'   ? StateType::Stand
                      : l == 'C' ? StateType::Crouch
                      : l == 'A' ? StateType::Air
                      : l == 'L' ? StateType::LieDown
                                 : StateType::Unchanged;
        // Unchanged doubles as "no letter matched" in the chain above. Mapping it to -2 keeps a
        // mistyped value apart from a key that was left out, which stays at -1.
        int code = t == StateType::Unchanged ? -2 : (int)t;
        if (code == -2) {
            SL_ErrorRing("State type \"%s\" not valid\n", v);
            return 0;
        }
        Expr_SetInt(&c->e[0], code);
    }
    if ((v = SC_Value(r, "movetype"_key))) {
        char l = Param_Letter(v);
        MoveType m = l == 'I'   ? MoveType::Idle
                     : l == 'A' ? MoveType::Attack
                     : l == 'H' ? MoveType::Hit
                                : MoveType::Unchanged;
        int code = m == MoveType::Unchanged ? -2 : (int)m;
        if (code == -2) {
            SL_ErrorRing("State movetype \"%s\" not valid\n", v);
            return 0;
        }
        Expr_SetInt(&c->e[1], code);
    }
    if ((v = SC_Value(r, "physics"_key))) {
        char l = Param_Letter(v);
        Physics ph = l == 'N'   ? Physics::None
                     : l == 'S' ? Physics::Stand
                     : l == 'C' ? Physics::Crouch
                     : l == 'A' ? Physics::Air
                                : Physics::Unchanged;
        int code = ph == Physics::Unchanged ? -2 : (int)ph;
        if (code == -2) {
            SL_ErrorRing("State physics \"%s\" not valid\n", v);
            return 0;
        }
        Expr_SetInt(&c->e[2], code);
    }
    return 1;
}

// Stores the attribute mask in e[0], the time in e[1] and the slot in e[2]. "value" selects slot
// 0; "value2" selects slot 1 and is looked at only when "value" is absent, so one controller fills
// one slot.
int ReadHitBy(SCRead &r, bool invert) {
    StateController *c = r.c;
    const char *v = SC_Value(r, "value"_key);
    int slot = 0;
    if (!v) {
        v = SC_Value(r, "value2"_key);
        slot = 1;
    }
    if (!v) return 0;
    int attr = Hit_ParseAttr(v, nullptr);
    // This test has to come before the inversion: ~(-1) & 4095 is 0, which would pass for a valid
    // mask.
    if (attr < 0) return 0;
    // NotHitBy is stored as the HitBy mask of everything else, so both types share SC_RunHitBy.
    // The complement is held to the low 12 bits: a mask of 5 becomes 4090.
    if (invert) attr = ~attr & 4095;
    Expr_SetInt(&c->e[0], attr);
    Expr_SetInt(&c->e[2], slot);
    return SC_Int(r, "time"_key, &c->e[1], 1);
}

// Stores up to three flags as a number in e[i] and a group in e[3 + i]. The numbers start at -1,
// which DoAssertSpecial skips, so unused places do nothing.
int ReadAssertSpecial(SCRead &r) {
    static constexpr TxtKey keys[] = {"flag"_key, "flag2"_key, "flag3"_key};
    StateController *c = r.c;
    SC_SetInts(c->e, 3, -1);
    SC_SetInts(c->e + 3, 3, 0);
    // "flag" is required even when "flag2" or "flag3" is given.
    if (!SC_Value(r, "flag"_key)) {
        SL_ErrorRing("AssertSpecial flag parameter missing\n");
        return 0;
    }
    for (int i = 0; i < 3; i++) {
        const char *v = SC_Value(r, keys[i]);
        if (!v) continue;
        int group = 0, number = 0;
        if (!SpecialFlag_Parse(v, &group, &number)) {
            SL_ErrorRing("AssertSpecial %s \"%s\" not valid\n", keys[i].text, v);
            return 0;
        }
        // The name is resolved to numbers here, once, so running the controller needs no text
        // comparison.
        Expr_SetInt(&c->e[i], number);
        Expr_SetInt(&c->e[3 + i], group);
    }
    return 1;
}

} // namespace

// Shared by types that need nothing but an int "value"; it lands in e[0], where their runners look
// for it.
int SC_ReadRequiredValue(SCRead &r) {
    return Required(r, "value"_key, &r.c->e[0]);
}

// Only "value" is required. Without the other keys, kill is 1 and absolute is 0.
int SC_ReadLifeAdd(SCRead &r) {
    StateController *c = r.c;
    return Required(r, "value"_key, &c->e[0]) && SC_Int(r, "kill"_key, &c->e[1], 1) &&
           SC_Int(r, "absolute"_key, &c->e[2], 0);
}

int SC_ReadXYZ(SCRead &r) {
    return ReadComponents(r, 3);
}

int SC_ReadXY(SCRead &r) {
    return ReadComponents(r, 2);
}

int SC_ReadPosFreeze(SCRead &r) {
    return SC_Int(r, "value"_key, &r.c->e[0], 1);
}

int SC_ReadWidth(SCRead &r) {
    return ReadWidth(r);
}

// The two movecamera expressions get no default here, so without the key they keep what the
// controller started with.
int SC_ReadScreenBound(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    Expr *cam[2] = {&c->e[1], &c->e[2]};
    return SC_Int(r, "value"_key, &c->e[0], 0) && SC_List(r, "movecamera"_key, "ii", cam, &got);
}

int SC_ReadSprPriority(SCRead &r) {
    return SC_Int(r, "value"_key, &r.c->e[0], 0);
}

int SC_ReadAngleDraw(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    // The scale defaults must be in place before the list is read, because SC_List leaves its
    // targets alone when the key is absent. A factor of 1 makes the multiplication in
    // SC_RunAngleDraw harmless.
    SC_SetFloats(c->e + 4, 2, 1.0f);
    Expr *scale[2] = {&c->e[4], &c->e[5]};
    // The default is a marker and not an angle: it tells SC_RunAngleDraw to keep the angle the
    // player already has.
    return SC_Float(r, "value"_key, &c->e[3], PARAM_NOVALUE_FLOAT) &&
           SC_List(r, "scale"_key, "ff", scale, &got);
}

int SC_ReadAngleValue(SCRead &r) {
    return SC_Float(r, "value"_key, &r.c->e[3], 0);
}

// The trans type supplies a kind and a pair of blend numbers, and "alpha" may then replace the
// pair. With neither key the controller holds kind -1 with 256 and 0.
int SC_ReadTrans(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    int src = 256, dst = 0, kind = -1;
    if (const char *v = SC_Value(r, "trans"_key)) {
        kind = Render_ParseTrans(v, &src, &dst);
        if (kind == -2) {
            SL_ErrorRing("Invalid trans type: %s\n", v);
            return 0;
        }
    }
    Expr_SetInt(&c->e[0], kind);
    // The pair is written before "alpha" is read into the same two expressions; the other way
    // round it would overwrite the numbers the character file gives.
    Expr_SetInt(&c->e[1], src);
    Expr_SetInt(&c->e[2], dst);
    Expr *alpha[2] = {&c->e[1], &c->e[2]};
    return SC_List(r, "alpha"_key, "ii", alpha, &got);
}

int SC_ReadMulValue(SCRead &r) {
    return RequiredF(r, "value"_key, &r.c->e[3]);
}

int SC_ReadStateTypeSet(SCRead &r) {
    return ReadStateTypeSet(r);
}

int SC_ReadHitBy(SCRead &r) {
    return ReadHitBy(r, false);
}

int SC_ReadNotHitBy(SCRead &r) {
    return ReadHitBy(r, true);
}

int SC_ReadHitFallSet(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    // The marker lets SC_RunHitFallSet tell an omitted velocity from a velocity of 0, which is a
    // legal setting. In the same way, "value" uses -1 for not given.
    SC_SetFloats(c->e + 3, 2, PARAM_NOVALUE_FLOAT);
    Expr *vel[2] = {&c->e[3], &c->e[4]};
    return SC_Int(r, "value"_key, &c->e[0], -1) && SC_List(r, "velocity"_key, "ff", vel, &got);
}

// Here x and y are switches and not speeds: SC_RunHitVelSet tests them for nonzero and takes the
// speeds from the hit the player received.
int SC_ReadHitVelSet(SCRead &r) {
    StateController *c = r.c;
    return SC_Int(r, "x"_key, &c->e[0], 0) && SC_Int(r, "y"_key, &c->e[1], 0);
}

int SC_ReadAssertSpecial(SCRead &r) {
    return ReadAssertSpecial(r);
}

int SC_ReadZoom(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    SC_SetFloats(c->e, 2, 1.0f);
    // The position uses e[0] and e[1], while scale and lag use e[3] and e[4]. DoZoom reads the
    // same indices, so the two must be changed together.
    Expr *pos[2] = {&c->e[0], &c->e[1]};
    return SC_List(r, "pos"_key, "ff", pos, &got) && SC_Float(r, "scale"_key, &c->e[3], 1.0f) &&
           SC_Float(r, "lag"_key, &c->e[4], 0.0f);
}

// ---------------------------------------------------------------- executors

namespace {

// Holds v to lo .. hi, bounds included, and warns with the parameter's name when it had to change
// the value. A lag of 1.5 with bounds 0 and 1 comes back as 1.
float Clamped(PlayerRec *p, const StateController *c, const char *param, float v, float lo, float hi) {
    if (v < lo) {
        SC_Warn(p, c, "clamping value %s.%s %f to minimum allowed %f", "zoom", param, v, lo);
        return lo;
    }
    if (v > hi) {
        SC_Warn(p, c, "clamping value %s.%s %f to maximum allowed %f", "zoom", param, v, hi);
        return hi;
    }
    return v;
}

// The x and y a move controller gives (E1, E2: whether each was written; E4, E5: the values).
struct Move {
    bool hasX, hasY;
    double x, y;
};

// Evaluates a move controller's x and y without touching the player. Both are worked out before
// the caller writes anything, so the y expression still sees the state from before the x change.
// Callers must test hasX and hasY: the 0 filled in for an omitted component looks the same as a
// written 0.
Move MoveOf(PlayerRec *p, StateController *c) {
    Move m;
    m.hasX = SC_EvalI(p, &c->e[0]) != 0;
    m.hasY = SC_EvalI(p, &c->e[1]) != 0;
    m.x = m.hasX ? SC_EvalF(p, &c->e[3]) : 0;
    m.y = m.hasY ? SC_EvalF(p, &c->e[4]) : 0;
    return m;
}

void DoTrans(PlayerRec *p, StateController *c) {
    int kind = SC_EvalI(p, &c->e[0]);
    int a = SC_EvalI(p, &c->e[1]);
    int b = SC_EvalI(p, &c->e[2]);
    // Both blend numbers are held to 0 .. 256, as the expressions can give any number at run time:
    // 300 becomes 256 and -5 becomes 0.
    a = a < 0 ? 0 : a > 256 ? 256 : a;
    b = b < 0 ? 0 : b > 256 ? 256 : b;
    DrawParams_SetBlend(p->drawParams, kind, a, b);
}

// All three codes are evaluated before the first one is stored, so no expression sees a
// half-changed state. A kind that equals Unchanged leaves its field as it was.
void DoStateTypeSet(PlayerRec *p, StateController *c) {
    int t = SC_EvalI(p, &c->e[0]);
    int m = SC_EvalI(p, &c->e[1]);
    int ph = SC_EvalI(p, &c->e[2]);
    if (t != (int)StateType::Unchanged) p->stateType = (StateType)t;
    if (m != (int)MoveType::Unchanged) p->moveType = (MoveType)m;
    if (ph != (int)Physics::Unchanged) p->physics = (Physics)ph;
}

// The group decides the owner of the flag: nonzero sets it on the player, zero on the fight, where
// it is shared by everyone in it. Flags are only ever raised here, not cleared.
void DoAssertSpecial(PlayerRec *p, StateController *c) {
    FightRec *w = p->fight;
    for (int i = 0; i < 3; i++) {
        int n = SC_EvalI(p, &c->e[i]);
        if (n == -1) continue;
        if (SC_EvalI(p, &c->e[3 + i])) {
            // The bound uses sizeof as an element count, which holds only while specialFlags has
            // one-byte elements.
            if (n < 0 || n >= (int)sizeof p->specialFlags) continue;
            p->specialFlags[n] = 1;
        } else if (n >= 0 && n < (int)sizeof w->specialFlags) {
            w->specialFlags[n] = 1;
        }
    }
}

// Writes the fight's single zoom request, so when several controllers run, the last one decides.
// The position is converted from the player's own coordinates to the game's; scale and lag are
// plain numbers and are not.
void DoZoom(PlayerRec *p, StateController *c) {
    float x = SC_EvalF(p, &c->e[0]);
    float y = SC_EvalF(p, &c->e[1]);
    // The upper bound is the largest finite float, so an infinite scale is brought back to a
    // finite one. The lower bound means that a request cannot zoom out past 1.
    float scale = Clamped(p, c, "scale", SC_EvalF(p, &c->e[3]), 1.0f, 3.4028235e38f);
    float lag = Clamped(p, c, "lag", SC_EvalF(p, &c->e[4]), 0.0f, 1.0f);
    ZoomRequest &z = p->fight->zoom;
    z.active = 1.0f;
    z.scale = scale;
    z.x = (float)Player_LocalToGame(p, x);
    z.y = (float)Player_LocalToGame(p, y);
    z.lag = lag;
}

} // namespace

int SC_RunLifeSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    Player_SetLife(SC_EvalI(p, &c->e[0]), p);
    return 0;
}

int SC_RunLifeAdd(PlayerRec *p, StateController *c, PlayerRelations *) {
    int32_t v = SC_EvalI(p, &c->e[0]);
    int kill = SC_EvalI(p, &c->e[1]);
    int absolute = SC_EvalI(p, &c->e[2]);
    Player_LifeAdd(p, v, kill, absolute); // the value as given: the players add it
    return 0;
}

int SC_RunPowerSet(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    // Power may be kept by another player than the one running the controller; ctx names that
    // player, and null means p itself. ctx must not be null here.
    PlayerRec *owner = ctx->powerOwner ? ctx->powerOwner : p;
    Player_SetPower(owner, SC_EvalI(p, &c->e[0]));
    return 0;
}

int SC_RunPowerAdd(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    PlayerRec *owner = ctx->powerOwner ? ctx->powerOwner : p;
    int32_t v = SC_EvalI(p, &c->e[0]);
    // The sum is made in unsigned arithmetic, where overflow wraps and is not undefined as it
    // would be for signed ints. A player without a power counter counts as having 0.
    Player_SetPower(owner, (int32_t)((uint32_t)(owner->power ? *owner->power : 0) + (uint32_t)v));
    return 0;
}

int SC_RunPosSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    const Move m = MoveOf(p, c);
    // x is measured from the camera's centre and is not mirrored by facing: a converted x of 20
    // with the camera at 100 puts the player at 120. y is stored without any camera term.
    if (m.hasX) p->pos.x = Player_LocalToGame(p, m.x) + p->fight->cameraCentreX;
    if (m.hasY) p->pos.y = Player_LocalToGame(p, m.y);
    return 0;
}

int SC_RunPosAdd(PlayerRec *p, StateController *c, PlayerRelations *) {
    const Move m = MoveOf(p, c);
    // x counts forward from the player, so it is multiplied by facing: x = 10 with facing -1 moves
    // by -10 before conversion. y has no such mirroring.
    if (m.hasX) p->pos.x += Player_LocalToGame(p, m.x * p->facing);
    if (m.hasY) p->pos.y += Player_LocalToGame(p, m.y);
    return 0;
}

int SC_RunVelSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    const Move m = MoveOf(p, c);
    // The same forward-facing rule as SC_RunPosAdd: a positive x is a speed ahead, whichever way
    // the player looks.
    if (m.hasX) p->vel.x = Player_LocalToGame(p, m.x * p->facing);
    if (m.hasY) p->vel.y = Player_LocalToGame(p, m.y);
    return 0;
}

int SC_RunVelAdd(PlayerRec *p, StateController *c, PlayerRelations *) {
    const Move m = MoveOf(p, c);
    if (m.hasX) p->vel.x += Player_LocalToGame(p, m.x * p->facing);
    if (m.hasY) p->vel.y += Player_LocalToGame(p, m.y);
    return 0;
}

int SC_RunVelMul(PlayerRec *p, StateController *c, PlayerRelations *) {
    const Move m = MoveOf(p, c);
    // The numbers are pure factors, so neither facing nor the coordinate conversion applies; the
    // speed already has both in it.
    if (m.hasX) p->vel.x *= m.x;
    if (m.hasY) p->vel.y *= m.y;
    return 0;
}

int SC_RunOffset(PlayerRec *p, StateController *c, PlayerRelations *) {
    const Move m = MoveOf(p, c);
    if (m.hasX) p->drawOffset.x = Player_LocalToGame(p, m.x);
    if (m.hasY) p->drawOffset.y = Player_LocalToGame(p, m.y);
    return 0;
}

int SC_RunPosFreeze(PlayerRec *p, StateController *c, PlayerRelations *) {
    p->posFreeze = SC_EvalI(p, &c->e[0]) != 0;
    return 0;
}

int SC_RunGravity(PlayerRec *p, StateController *, PlayerRelations *) {
    // Adds the character's own acceleration once per run, converted like any other length. It adds
    // to the velocity, so running it twice in a tick pulls twice as hard.
    p->vel.y += Player_LocalToGame(p, p->consts.v[CONST_MOVEMENT_YACCEL].f);
    return 0;
}

int SC_RunWidth(PlayerRec *p, StateController *c, PlayerRelations *) {
    p->edgeWidthFront = SC_EvalI(p, &c->e[0]);
    p->edgeWidthBack = SC_EvalI(p, &c->e[1]);
    p->bodyWidthFront = SC_EvalI(p, &c->e[2]);
    p->bodyWidthBack = SC_EvalI(p, &c->e[3]);
    return 0;
}

int SC_RunScreenBound(PlayerRec *p, StateController *c, PlayerRelations *) {
    p->screenBound = SC_EvalI(p, &c->e[0]) != 0;
    p->moveCameraX = SC_EvalI(p, &c->e[1]) != 0;
    p->moveCameraY = SC_EvalI(p, &c->e[2]) != 0;
    return 0;
}

int SC_RunSprPriority(PlayerRec *p, StateController *c, PlayerRelations *) {
    p->sprPriority = SC_EvalI(p, &c->e[0]);
    return 0;
}

// Asks for the player to be drawn with angle and scale. The scale multiplies what is already in
// the draw parameters, so two runs with a scale of 2 give 4, while a given angle replaces the old
// one.
int SC_RunAngleDraw(PlayerRec *p, StateController *c, PlayerRelations *) {
    DrawParams *d = p->drawParams;
    float value = SC_EvalF(p, &c->e[3]);
    float sx = SC_EvalF(p, &c->e[4]);
    float sy = SC_EvalF(p, &c->e[5]);
    // The expressions come first, so they are evaluated whether or not the player has draw
    // parameters.
    if (!d) return 0;
    d->partMask |= DP_SCALE | DP_ANGLE;
    if (value != PARAM_NOVALUE_FLOAT) d->angle = value;
    d->scaleX *= sx;
    d->scaleY *= sy;
    return 0;
}

int SC_RunAngleSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    float v = SC_EvalF(p, &c->e[3]);
    // Only the stored angle changes; the mask bit that goes with it is set by SC_RunAngleDraw.
    if (p->drawParams) p->drawParams->angle = v;
    return 0;
}

int SC_RunAngleAdd(PlayerRec *p, StateController *c, PlayerRelations *) {
    float v = SC_EvalF(p, &c->e[3]);
    if (p->drawParams) p->drawParams->angle += v;
    return 0;
}

int SC_RunAngleMul(PlayerRec *p, StateController *c, PlayerRelations *) {
    float v = SC_EvalF(p, &c->e[3]);
    if (p->drawParams) p->drawParams->angle *= v;
    return 0;
}

int SC_RunTrans(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoTrans(p, c);
    return 0;
}

int SC_RunAttackDist(PlayerRec *p, StateController *c, PlayerRelations *) {
    p->hitDef.guardDist = SC_EvalI(p, &c->e[0]);
    // The sync has to follow the write, or it would run with the old distance.
    hitphase::SyncView(p);
    return 0;
}

int SC_RunPlayerPush(PlayerRec *p, StateController *c, PlayerRelations *) {
    p->playerPush = SC_EvalI(p, &c->e[0]) != 0;
    return 0;
}

int SC_RunAttackMulSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    // The character's attack constant is a percentage: a value of 1.5 with a constant of 120 gives
    // 1.8.
    p->attackMul = SC_EvalF(p, &c->e[3]) * (float)p->consts.v[CONST_DATA_ATTACK].i / 100.0f;
    return 0;
}

int SC_RunDefenceMulSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    int defence = p->consts.v[CONST_DATA_DEFENCE].i;
    // The defence constant divides where the attack constant multiplies: a value of 2 with a
    // constant of 50 gives 4. A constant of 0 is taken as 100, which avoids a division by zero.
    p->defenceMul = SC_EvalF(p, &c->e[3]) * 100.0f / (float)(defence ? defence : 100);
    return 0;
}

int SC_RunStateTypeSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoStateTypeSet(p, c);
    return 0;
}

// Serves NotHitBy as well, whose mask was inverted when it was read. The new mask and time replace
// whatever the slot held, and the other slot is left alone.
int SC_RunHitBy(PlayerRec *p, StateController *c, PlayerRelations *) {
    int attr = SC_EvalI(p, &c->e[0]);
    int time = SC_EvalI(p, &c->e[1]);
    int slot = SC_EvalI(p, &c->e[2]) ? 1 : 0;
    p->ghv.hitByAttr[slot] = attr;
    p->ghv.hitByTime[slot] = time;
    return 0;
}

int SC_RunMoveHitReset(PlayerRec *p, StateController *, PlayerRelations *) {
    p->moveContact = 0;
    p->moveContactTime = 0;
    return 0;
}

// Changes only the parts that were given. The -1 and PARAM_NOVALUE_FLOAT tests match the defaults
// set in SC_ReadHitFallSet.
int SC_RunHitFallSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    int v = SC_EvalI(p, &c->e[0]);
    if (v != -1) p->ghv.fall = v;
    float x = SC_EvalF(p, &c->e[3]);
    if (x != PARAM_NOVALUE_FLOAT) p->ghv.fallXvel = x;
    float y = SC_EvalF(p, &c->e[4]);
    if (y != PARAM_NOVALUE_FLOAT) p->ghv.fallYvel = y;
    return 0;
}

int SC_RunHitFallDamage(PlayerRec *p, StateController *, PlayerRelations *) {
    Player_SetLife(p->life - p->ghv.fallDamage, p);
    // Cleared once it has been taken, so a second run costs nothing: with life 500 and fall damage
    // 70, life goes to 430 and stays there.
    p->ghv.fallDamage = 0;
    return 0;
}

int SC_RunHitFallVel(PlayerRec *p, StateController *, PlayerRelations *) {
    // The fall velocity counts forward, hence the facing, and it is used without the coordinate
    // conversion that VelSet applies. A component holding the marker leaves the current speed
    // alone.
    if (p->ghv.fallXvel != PARAM_NOVALUE_FLOAT) p->vel.x = p->facing * p->ghv.fallXvel;
    if (p->ghv.fallYvel != PARAM_NOVALUE_FLOAT) p->vel.y = p->ghv.fallYvel;
    return 0;
}

int SC_RunHitVelSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    int x = SC_EvalI(p, &c->e[0]);
    int y = SC_EvalI(p, &c->e[1]);
    // The speed is the hit's own velocity plus the extra part kept beside it, used without facing
    // or conversion.
    if (x) p->vel.x = p->ghv.xvel + p->ghv.xveladd;
    if (y) p->vel.y = p->ghv.yvel + p->ghv.yveladd;
    return 0;
}

int SC_RunHitAdd(PlayerRec *p, StateController *c, PlayerRelations *) {
    int32_t v = SC_EvalI(p, &c->e[0]);
    // counts that add up tick after tick saturate
    p->comboHits = SatAdd(p->comboHits, v);
    p->hitCount = SatAdd(p->hitCount, v);
    p->uniqHitCount = SatAdd(p->uniqHitCount, v);
    // The team side's combo count gets the same amount as the player's own counters, to keep them
    // in step.
    FightRec_ComboAdd(p->fight, p->teamSide, v);
    return 0;
}

int SC_RunAssertSpecial(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoAssertSpecial(p, c);
    return 0;
}

int SC_RunZoom(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoZoom(p, c);
    return 0;
}
