// Explod, afterimage and screen-effect controllers: Explod, ModifyExplod, RemoveExplod,
// ExplodBindTime, AfterImage, AfterImageTime, EnvShake, FallEnvShake, EnvColor,
// GameMakeAnim and MakeDust; and the afterimage and shake parameter groups that HitDef and
// Projectile read with a key prefix.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/characters/afterimage.h"
#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerqueries.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/drawparams.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/records/afterimagerec.h"
#include "engine/records/explodrec.h"
#include "engine/records/playerrec.h"
#include "engine/statelang/params.h"
#include "engine/statelang/sl_report.h"
#include "engine/support/satmath.h"
#include "engine/support/slotarray.h"

namespace {

// Returns a pointer into the same string, so the caller's text is not copied. It stops at the
// terminating zero because that is neither a space nor a tab.
const char *SkipBlanks(const char *s) {
    while (*s == ' ' || *s == '\t')
        s++;
    return s;
}

// A trans name with its alpha pair: the kind (-2 for a name the parser does not know), and
// the alpha factors, which default to those of the name.
int ReadTrans(SCRead &r, const char *prefix, int *kind, Expr *alpha, int defKind, int defSrc, int defDst) {
    *kind = defKind;
    // The defaults are stored first because both early returns below report success: a group with
    // no keys, or with no trans key, still leaves a kind and two factors that can be evaluated. An
    // alpha key given without trans is therefore not read.
    Expr_SetInt(&alpha[0], defSrc);
    Expr_SetInt(&alpha[1], defDst);
    if (r.noKeys) return 1;
    char key[128];
    SC_JoinKey(key, sizeof key, prefix, "trans");
    const char *v = SC_Value(r, TxtKey::Of(key));
    if (!v) return 1;
    // These starting factors stand in for any that the parser leaves alone.
    int src = 256, dst = 0;
    *kind = Render_ParseTrans(v, &src, &dst);
    // The name's own factors replace the defaults before the alpha list is read, so an explicit
    // alpha pair has the last word over both.
    Expr_SetInt(&alpha[0], src);
    Expr_SetInt(&alpha[1], dst);
    Expr *t[2] = {&alpha[0], &alpha[1]};
    int got = 0;
    return SC_ListP(r, prefix, "alpha", "ii", t, &got);
}

// Fills one record for both controllers, with modify choosing the defaults. Explod gets working
// values. ModifyExplod mostly gets the unset markers, which ApplyExplodParams tests before it
// writes a field. Any return of 0 rejects the group, and the expressions read so far stay in the
// record for SCtrl_FreeExplod.
int ReadExplodParams(SCRead &r, ExplodParams *e, int modify) {
    const int32_t U = SCTRL_UNSET_INT;
    const float UF = PARAM_NOVALUE_FLOAT;
    int got = 0;
    e->modify = modify;
    // For ModifyExplod the id is a selector and -1 matches every explod of the owner; for Explod
    // it is the number the new explod receives.
    if (!SC_Int(r, "id"_key, &e->id, modify ? -1 : 0)) return 0;
    // The default is 0 for ModifyExplod too, without harm, since its run path never evaluates
    // anim.
    Expr_SetInt(&e->anim, 0);
    if (const char *v = SC_Value(r, "anim"_key)) {
        v = SkipBlanks(v);
        // The prefix letter is cut off before compiling: "F120" sets animFight and leaves "120" as
        // the expression.
        if (*v == 'F' || *v == 'f') {
            e->animFight = 1;
            v++;
        }
        // Compiling into a temporary keeps the default in place if compilation fails. On success
        // the default is freed first and the plain copy hands the new expression over to the
        // record, so tmp must not be freed as well.
        Expr tmp{};
        if (!Expr_Compile(v, &tmp, r.chr, nullptr, EXPR_KIND_INT)) return 0;
        Expr_Free(&e->anim);
        e->anim = tmp;
    }
    // For Explod, -1 is settled at run time from the position type. A word that matches none of
    // the three names leaves this default standing.
    e->space = modify ? U : -1;
    if (const char *v = SC_Value(r, "space"_key)) {
        v = SkipBlanks(v);
        if (!strcasecmp(v, "screen"))
            e->space = 1;
        else if (!strcasecmp(v, "stage"))
            e->space = 0;
        else if (!strcasecmp(v, "auto"))
            e->space = -1;
    }
    // These four groups get plain zeros even for ModifyExplod, because ApplyExplodParams evaluates
    // them only when a position type applies. Giving postype thus replaces position, velocity,
    // acceleration and random spread together.
    SC_SetFloats(e->pos, 2, 0);
    SC_SetFloats(e->vel, 2, 0);
    SC_SetFloats(e->accel, 2, 0);
    SC_SetInts(e->random, 2, 0);
    Expr *pos[2] = {&e->pos[0], &e->pos[1]};
    Expr *vel[2] = {&e->vel[0], &e->vel[1]};
    Expr *accel[2] = {&e->accel[0], &e->accel[1]};
    Expr *random[2] = {&e->random[0], &e->random[1]};
    if (!SC_List(r, "pos"_key, "ff", pos, &got)) return 0;
    // When both spellings are present, vel is read and velocity is ignored.
    if (!SC_List(r, SC_Value(r, "vel"_key) ? "vel"_key : "velocity"_key, "ff", vel, &got)) return 0;
    if (!SC_List(r, "accel"_key, "ff", accel, &got) || !SC_List(r, "random"_key, "ii", random, &got))
        return 0;
    // A removetime of -2 asks for the length of the animation, which ApplyExplodParams works out
    // once the explod exists.
    if (!SC_Int(r, "supermove"_key, &e->superMove, modify ? U : 0) ||
        !SC_Int(r, "supermovetime"_key, &e->superMoveTime, modify ? U : 0) ||
        !SC_Int(r, "pausemovetime"_key, &e->pauseMoveTime, modify ? U : 0) ||
        !SC_Int(r, "removetime"_key, &e->removeTime, modify ? U : -2))
        return 0;
    SC_SetFloats(e->scale, 2, modify ? UF : 1.0f);
    Expr *scale[2] = {&e->scale[0], &e->scale[1]};
    if (!SC_List(r, "scale"_key, "ff", scale, &got)) return 0;
    // The default position type depends on the character's version: from 1.1 on it is
    // POSTYPE_NONE, while older characters, and reads without a character, get POSTYPE_P1.
    e->posType =
        modify ? U : ((r.chr ? r.chr->tarkoversion : 0) >= TK_VERSION_1_1 ? POSTYPE_NONE : POSTYPE_P1);
    if (const char *v = SC_Value(r, "postype"_key)) {
        e->posType = PosType_Parse(v);
        if (e->posType == POSTYPE_BAD) {
            SL_ErrorRing("Illegal postype: %s\n", v);
            return 0;
        }
    }
    if (!SC_Float(r, "angle"_key, &e->angle, modify ? UF : 0) ||
        !SC_Float(r, "yangle"_key, &e->yAngle, modify ? UF : 0) ||
        !SC_Float(r, "xangle"_key, &e->xAngle, modify ? UF : 0))
        return 0;
    // A bindid of -2 means no binding, which is why -1 can stand for the player itself. The two
    // facings default to 1 in both modes, since they are evaluated only inside the position step.
    if (!SC_Int(r, "bindid"_key, &e->bindId, modify ? U : -2) ||
        !SC_Int(r, "bindtime"_key, &e->bindTime, modify ? U : 1) ||
        !SC_Int(r, "sprpriority"_key, &e->sprPriority, modify ? U : 0) ||
        !SC_Int(r, "ontop"_key, &e->onTop, modify ? U : 0) || !SC_Int(r, "facing"_key, &e->facing, 1) ||
        !SC_Int(r, "vfacing"_key, &e->vFacing, 1))
        return 0;
    // Only the first component carries the unset marker. The run side tests it before evaluating
    // the other two, so zeros are enough for them.
    Expr_SetInt(&e->shadow[0], modify ? U : 0);
    SC_SetInts(e->shadow + 1, 2, 0);
    Expr *shadow[3] = {&e->shadow[0], &e->shadow[1], &e->shadow[2]};
    if (!SC_List(r, "shadow"_key, "iii", shadow, &got)) return 0;
    // The default follows animFight, so fight-effect animations own their palette unless told
    // otherwise. This needs the anim key to have been read already.
    if (!SC_Int(r, "ownpal"_key, &e->ownPal, modify ? U : e->animFight)) return 0;
    // A group of -1 means that no remap was asked for; SpawnExplod then copies the player's
    // current one.
    Expr_SetInt(&e->remapPal[0], modify ? U : -1);
    Expr_SetInt(&e->remapPal[1], 0);
    Expr *remap[2] = {&e->remapPal[0], &e->remapPal[1]};
    if (!SC_List(r, "remappal"_key, "ii", remap, &got)) return 0;
    if (!SC_Int(r, "removeongethit"_key, &e->removeOnGetHit, modify ? U : 0) ||
        !SC_Int(r, "ignorehitpause"_key, &e->ignoreHitPause, modify ? U : 1))
        return 0;
    return ReadTrans(r, "", &e->trans, e->alpha, modify ? U : -1, modify ? U : 256, modify ? U : 0);
}

// Reads the group either bare, with an empty prefix, or as part of another controller, where the
// prefix is joined to each key. Every field gets a default, so a group without any keys still
// yields a complete record.
int ReadAfterImageParams(SCRead &r, AfterImageParams *a, const char *prefix) {
    int got = 0;
    if (!SC_IntP(r, prefix, "time", &a->time, 1) || !SC_IntP(r, prefix, "length", &a->length, 20) ||
        !SC_IntP(r, prefix, "timegap", &a->timegap, 1) || !SC_IntP(r, prefix, "framegap", &a->framegap, 4) ||
        !SC_IntP(r, prefix, "palcolor", &a->palcolor, 256) ||
        !SC_IntP(r, prefix, "palinvertall", &a->palinvertall, 0))
        return 0;
    // Each row ties a key to its three target expressions and their default components, so the
    // loop below handles all the integer colour triples alike.
    struct {
        const char *key;
        Expr *e;
        int d[3];
    } triples[] = {{"palbright", a->palbright, {30, 30, 30}},
                   {"palcontrast", a->palcontrast, {120, 120, 220}},
                   {"palpostbright", a->palpostbright, {0, 0, 0}},
                   {"paladd", a->paladd, {10, 10, 25}}};
    for (auto &t : triples) {
        // The defaults go in before the list is read, so a missing key leaves a complete triple:
        // palcontrast, for example, stays 120, 120, 220.
        for (int i = 0; i < 3; i++)
            Expr_SetInt(&t.e[i], t.d[i]);
        Expr *targets[3] = {&t.e[0], &t.e[1], &t.e[2]};
        if (!SC_ListP(r, prefix, t.key, "iii", targets, &got)) return 0;
    }
    // The multipliers are fractions, so they are read with a float list and cannot join the
    // integer table above.
    Expr_SetFloat(&a->palmul[0], 0.65f);
    Expr_SetFloat(&a->palmul[1], 0.65f);
    Expr_SetFloat(&a->palmul[2], 0.75f);
    Expr *mul[3] = {&a->palmul[0], &a->palmul[1], &a->palmul[2]};
    if (!SC_ListP(r, prefix, "palmul", "fff", mul, &got)) return 0;
    // Unlike an explod, an afterimage defaults to kind 0 with both factors at 256.
    return ReadTrans(r, prefix, &a->trans, a->alpha, 0, 256, 256);
}

int ReadEnvShakeParams(SCRead &r, EnvShakeParams *s, const char *prefix) {
    // Stays 1 when the group has no keys, in which case the lookup below is skipped.
    s->noPhase = 1;
    if (!r.noKeys) {
        // Presence has to be recorded separately because an absent phase and an explicit 0 both
        // end up as the value 0. SCtrl_ApplyEnvShake replaces the phase only in the absent case.
        char key[128];
        SC_JoinKey(key, sizeof key, prefix, "phase");
        s->noPhase = SC_Value(r, TxtKey::Of(key)) == nullptr;
    }
    return SC_IntP(r, prefix, "time", &s->time, 0) && SC_IntP(r, prefix, "dir", &s->dir, 0) &&
           SC_IntP(r, prefix, "ampl", &s->ampl, -4) && SC_FloatP(r, prefix, "freq", &s->freq, 60.0f) &&
           SC_FloatP(r, prefix, "phase", &s->phase, 0.0f);
}

// Gives the controller a parameter record of type T, which the run and free functions later cast
// back from c->params, so all three must name the same type. The result can be null and is checked
// by the callers. ReadExplodParams relies on the record starting zeroed: it writes animFight only
// for an F prefix but reads it in any case.
template <class T> T *NewParams(StateController *c) {
    return (T *)SC_NewParams(c, sizeof(T));
}

} // namespace

// ---------------------------------------------------------------- shared readers

int SC_ReadAfterImageParams(SCRead &r, AfterImageParams *rec, const char *prefix) {
    return ReadAfterImageParams(r, rec, prefix);
}

// Releases the expressions held in the record but not the record's own memory. An expression added
// to ExplodParams has to be added here too, or it would stay allocated after the controller is
// released.
void SCtrl_FreeExplod(ExplodParams *e) {
    Expr *all[] = {
        &e->id,    &e->anim,   &e->superMove, &e->superMoveTime, &e->pauseMoveTime,  &e->removeTime,
        &e->angle, &e->yAngle, &e->xAngle,    &e->bindId,        &e->bindTime,       &e->sprPriority,
        &e->onTop, &e->facing, &e->vFacing,   &e->ownPal,        &e->removeOnGetHit, &e->ignoreHitPause};
    for (Expr *x : all)
        Expr_Free(x);
    SC_FreeN(e->pos, 2);
    SC_FreeN(e->vel, 2);
    SC_FreeN(e->accel, 2);
    SC_FreeN(e->random, 2);
    SC_FreeN(e->scale, 2);
    SC_FreeN(e->shadow, 3);
    SC_FreeN(e->remapPal, 2);
    SC_FreeN(e->alpha, 2);
}

// As with explods, only the expressions are released, so this also suits a record embedded in, or
// owned by, another one.
void SCtrl_FreeAfterImage(AfterImageParams *a) {
    Expr *all[] = {&a->time, &a->length, &a->timegap, &a->framegap, &a->palcolor, &a->palinvertall};
    for (Expr *x : all)
        Expr_Free(x);
    SC_FreeN(a->palbright, 3);
    SC_FreeN(a->palcontrast, 3);
    SC_FreeN(a->palpostbright, 3);
    SC_FreeN(a->paladd, 3);
    SC_FreeN(a->palmul, 3);
    SC_FreeN(a->alpha, 2);
}

// Reads the shake keys of an enclosing controller through a second reader that shares its text,
// character and filter. The results go into rec, and the outer reader takes back what the inner
// one noted as unlisted.
int SC_ReadEnvShakeGroup(SCRead &outer, const char *prefix, EnvShakeParams *rec) {
    // A blank controller on the stack fills the reader's controller field. That is enough because
    // ReadEnvShakeParams writes to the record alone, and nothing may keep a pointer to it after
    // the return.
    StateController none;
    memset(&none, 0, sizeof none);
    SCRead r{outer.tp, &none, outer.chr, "envshake", outer.filter};
    r.listed = outer.listed;
    // Within another controller (a hit's envshake.* keys), most groups have none of them.
    r.noKeys = !SC_HasKeysFrom(outer.tp, outer.filter, prefix);
    const int ok = ReadEnvShakeParams(r, rec, prefix);
    // Done before the result is returned, so the outer reader receives the notes even when a shake
    // parameter failed.
    outer.TakeUnlisted(r);
    return ok;
}

void SCtrl_FreeEnvShake(EnvShakeParams *s) {
    Expr *all[] = {&s->time, &s->dir, &s->ampl, &s->freq, &s->phase};
    for (Expr *x : all)
        Expr_Free(x);
}

// ---------------------------------------------------------------- evaluation

void SCtrl_ApplyAfterImage(PlayerRec *p, const AfterImageParams *a, AfterImage *ai, AnimInst *source,
                           const StateController *c) {
    // Each value is checked straight after evaluation, and an illegal one is replaced with a
    // warning, so the controller still takes effect. For time, -1 is legal and anything lower
    // becomes 1.
    int time = SC_EvalI(p, &a->time);
    if (time < -1) {
        SC_Warn(p, c, "illegal time for afterimage");
        time = 1;
    }
    int length = SC_EvalI(p, &a->length);
    if (length <= 0) {
        SC_Warn(p, c, "illegal length for afterimage");
        length = 20;
    }
    // This check comes after the substitution above, so the fallback of 20 is also held to the
    // capacity of the frame buffer. With a capacity of 15, a length of 0 first becomes 20 and then
    // 15.
    if (length > ai->frameCapacity) {
        SC_Warn(p, c, "length for afterimage exceeds maximum of %i", ai->frameCapacity);
        length = ai->frameCapacity;
    }
    int timegap = SC_EvalI(p, &a->timegap);
    if (timegap < 1) {
        SC_Warn(p, c, "illegal timegap for afterimage");
        timegap = 1;
    }
    int framegap = SC_EvalI(p, &a->framegap);
    if (framegap < 1) {
        SC_Warn(p, c, "illegal framegap for afterimage");
        framegap = 4;
    }
    ai->time = time;
    ai->length = length;
    ai->timegap = timegap;
    ai->framegap = framegap;
    ai->palColor = SC_EvalI(p, &a->palcolor);
    ai->palInvertAll = SC_EvalI(p, &a->palinvertall);
    for (int i = 0; i < 3; i++) {
        ai->palBright[i] = SC_EvalI(p, &a->palbright[i]);
        ai->palContrast[i] = SC_EvalI(p, &a->palcontrast[i]);
        ai->palPostBright[i] = SC_EvalI(p, &a->palpostbright[i]);
        ai->palAdd[i] = SC_EvalI(p, &a->paladd[i]);
        ai->palMul[i] = SC_EvalF(p, &a->palmul[i]);
    }
    // The blend kind was fixed at load time, whereas the two factors are expressions and are
    // evaluated on each run.
    ai->trans = a->trans;
    ai->alphaSrc = SC_EvalI(p, &a->alpha[0]);
    ai->alphaDst = SC_EvalI(p, &a->alpha[1]);
    // Resetting both indices and the clock restarts the trail from nothing, so running the
    // controller again does not continue from frames recorded earlier.
    ai->oldest = 0;
    ai->next = 0;
    ai->clock = 0;
    ai->active = 1;
    // Only the pointer is kept, so the trail depends on this animation instance staying valid
    // while it is active.
    ai->source = source;
}

void SCtrl_ApplyEnvShake(const EnvShakeParams *s, EnvShake *shake, PlayerRec *p, const StateController *c) {
    int time = SC_EvalI(p, &s->time);
    // The amplitude is a whole number in the character's own coordinates and is scaled to game
    // coordinates here, so that characters of different resolutions shake the screen comparably.
    float ampl = (float)Player_LocalToGame(p, SC_EvalI(p, &s->ampl));
    float phase = SC_EvalF(p, &s->phase);
    float freq = SC_EvalF(p, &s->freq);
    // The stored frequency always ends up above zero for ordinary numbers: 0 becomes 0.001
    // silently, while a negative one is flipped with a warning.
    if (freq == 0) {
        freq = 0.001f;
    } else if (freq < 0) {
        SC_Warn(p, c, "negative freq for EnvShake");
        freq = -freq;
    }
    // This has to follow the sign correction. A freq of -120 without a phase key becomes 120 and
    // so gets phase 90, while an explicit phase is kept at any frequency.
    if (s->noPhase && freq >= 90) phase = 90.0f;
    // Clearing the counter starts the shake from its beginning and replaces whatever shake the
    // target was still running.
    shake->counter = 0;
    shake->time = time;
    shake->freq = freq;
    shake->ampl = ampl;
    shake->phase = phase;
}

// ---------------------------------------------------------------- the controllers

namespace {

int ReadExplodRecord(SCRead &r, int modify) {
    ExplodParams *e = NewParams<ExplodParams>(r.c);
    return e && ReadExplodParams(r, e, modify);
}

// AfterImageTime's time (or value), given by one of the two keys.
int ReadTimeOrValue(SCRead &r) {
    // time wins when both keys are present. With neither, v is null and the group is rejected, so
    // the default of 1 does not make the key optional.
    const char *v = SC_Value(r, "time"_key);
    if (!v) v = SC_Value(r, "value"_key);
    return v && SC_IntOf(r, v, &r.c->e[0], 1);
}

} // namespace

int SC_ReadExplod(SCRead &r) {
    return ReadExplodRecord(r, 0);
}

int SC_ReadModifyExplod(SCRead &r) {
    return ReadExplodRecord(r, 1);
}

int SC_ReadRemoveExplod(SCRead &r) {
    return SC_Int(r, "id"_key, &r.c->e[0], -1);
}

int SC_ReadExplodBindTime(SCRead &r) {
    StateController *c = r.c;
    // Without an id the value is -1, the lowest id that SC_RunExplodBindTime accepts without a
    // warning.
    if (!SC_Int(r, "id"_key, &c->e[0], -1)) return 0;
    // Here too time is preferred over value, but having neither is not tested for: the null goes
    // on to SC_IntOf together with the default of 1.
    const char *v = SC_Value(r, "time"_key);
    return SC_IntOf(r, v ? v : SC_Value(r, "value"_key), &c->e[1], 1);
}

int SC_ReadAfterImage(SCRead &r) {
    AfterImageParams *a = NewParams<AfterImageParams>(r.c);
    if (!a) return 0;
    // The message added here names the controller; partly read expressions remain in the record
    // for SC_FreeAfterImage.
    if (!ReadAfterImageParams(r, a, "")) {
        SL_ErrorRing("Error parsing AfterImage\n");
        return 0;
    }
    return 1;
}

int SC_ReadAfterImageTime(SCRead &r) {
    return ReadTimeOrValue(r);
}

int SC_ReadEnvShake(SCRead &r) {
    EnvShakeParams *s = NewParams<EnvShakeParams>(r.c);
    if (!s) return 0;
    if (!ReadEnvShakeParams(r, s, "")) {
        SL_ErrorRing("Error parsing EnvShake\n");
        return 0;
    }
    return 1;
}

int SC_ReadEnvColor(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    // The simple controllers keep their parameters in numbered slots, and DoEnvColor must use the
    // same ones: 1 for time, 2 for under, 3 to 5 for the colour. Without a value key the colour is
    // white.
    SC_SetInts(c->e + 3, 3, 255);
    Expr *rgb[3] = {&c->e[3], &c->e[4], &c->e[5]};
    if (!SC_List(r, "value"_key, "iii", rgb, &got)) return 0;
    // A colour must be complete when given: "255,0" sets got to 2 and rejects the group, whereas a
    // missing key is accepted.
    if (SC_Value(r, "value"_key) && got != 3) return 0;
    return SC_Int(r, "time"_key, &c->e[1], 1) && SC_Int(r, "under"_key, &c->e[2], 0);
}

int SC_ReadGameMakeAnim(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    // Slot layout shared with DoGameMakeAnim: 0 the action, 1 under, 2 the random range, 3 and 4
    // the position.
    SC_SetFloats(c->e + 3, 2, 0);
    Expr *pos[2] = {&c->e[3], &c->e[4]};
    return SC_Int(r, "value"_key, &c->e[0], 0) && SC_Int(r, "under"_key, &c->e[1], 0) &&
           SC_List(r, "pos"_key, "ff", pos, &got) && SC_Int(r, "random"_key, &c->e[2], 0);
}

// Slots 0 and 1 hold the first position as integers, 2 the spacing, 3 and 4 the second position as
// floats, and 5 a flag saying whether the second position was given.
int SC_ReadMakeDust(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    Expr *pos[2] = {&c->e[0], &c->e[1]};
    Expr *pos2[2] = {&c->e[3], &c->e[4]};
    SC_SetFloats(c->e + 3, 2, 0);
    Expr_SetFloat(&c->e[5], 0.0f);
    if (!SC_List(r, "pos"_key, "ii", pos, &got) || !SC_List(r, "pos2"_key, "ff", pos2, &got)) return 0;
    // got still holds the count from pos2 because that list was read last. Swapping the two reads
    // would tie the flag to pos instead.
    if (got) Expr_SetFloat(&c->e[5], 1.0f);
    return SC_Int(r, "spacing"_key, &c->e[2], 3);
}

namespace {

void DoGameMakeAnim(PlayerRec *p, StateController *c) {
    FightRec *w = p->fight;
    // Brought up to date before p->screenPos is used for the placement below.
    Player_UpdateDrawParams(p, 0);
    int action = SC_EvalI(p, &c->e[0]);
    if (action < 0) {
        SC_Warn(p, c, "made negative gameanim");
        action = 0;
    }
    int under = SC_EvalI(p, &c->e[1]);
    float px = SC_EvalF(p, &c->e[3]);
    float py = SC_EvalF(p, &c->e[4]);
    double originX = 0, originY = 0;
    // The camera callback is optional; without one the origin stays at 0, 0.
    if (w->cameraOrigin) w->cameraOrigin(w, &originX, &originY);
    // The horizontal offset is multiplied by the facing, so a positive value points forward: 10
    // local units move the animation left when the player faces left. The vertical offset is not
    // mirrored.
    int x = SatTrunc(originX + Player_LocalToGame(p, px) * p->facing + p->screenPos.x);
    int y = SatTrunc(originY + Player_LocalToGame(p, py) + p->screenPos.y);
    int r = SC_EvalI(p, &c->e[2]);
    if (r > 0) {
        // For r = 10 the remainder runs from 0 to 9, giving an offset of -5 to 4. The sum is
        // formed in 64 bits before SatInt brings it back to int. x draws its random number before
        // y, and changing that order would change the outcome for the same random sequence.
        x = SatInt(x + ((int64_t)(Trig_Rand(p->fight) % (unsigned)r) - r / 2) * p->facing);
        y = SatInt(y + (int64_t)(Trig_Rand(p->fight) % (unsigned)r) - r / 2);
    } else if (r < 0) {
        SC_Warn(p, c, "negative random param for GameMakeAnim");
    }
    int index =
        AnimObjList_Spawn(x, y, p->facing < 0, w->fightFxList, w->fightFxAnims, w->fightFxSprites, action);
    // A negative index means no object was created, so there is no slot to adjust.
    if (index < 0) return;
    SlotArray *objects = w->fightFxList->objects;
    objects->slots[index].group = under ? 2 : 1;
    // The group was changed directly in the slot, so what the array has cached about its slots
    // must be dropped.
    SlotArray_ClearCache(objects);
    AnimObj *o = (AnimObj *)SlotArray_At(objects, index);
    o->scaleX = o->scaleY = (float)(w->fightFxScale * w->coordScaleFactor);
}

// Total ticks of the explod's current action (-1 endless or none).
int ActionTicks(const Explod *e) {
    // The pointers are tested in the order they are followed, so an explod without an animation, a
    // set or a current element gives -1 instead of a bad access.
    const AnimInst *a = e->anim;
    if (!a || !a->set || !a->set->actions || !a->cur) return -1;
    const AnimAction *act = (const AnimAction *)SlotArray_At(a->set->actions, a->actionSlot);
    return act ? act->totalTicks : -1;
}

void MakeOneDust(PlayerRec *p, double px, double py) {
    FightRec *w = p->fight;
    // The jitter is a remainder of 0 to 2 less 1, so -1, 0 or 1 on each axis. The base is the
    // player's stage position, unlike GameMakeAnim, which works from the screen position.
    int x = SatTrunc(Player_LocalToGame(p, px) * p->facing + p->pos.x + (Trig_Rand(p->fight) % 3) - 1);
    int y = SatTrunc(Player_LocalToGame(p, py) + p->pos.y + (Trig_Rand(p->fight) % 3) - 1);
    int index = Explod_AllocAnim(w->fightFxSprites, w->explods, 120, w->fightFxAnims);
    if (index < 0) return;
    Explod *e = &w->explods->items[index];
    e->pos = ScaledVec_Make2D(x, y);
    e->sprites = w->fightFxSprites;
    // In front of the fighters (by its priority in the layered sprite list), for its animation,
    // as the engine's own dust is.
    if (e->anim) {
        e->anim->drawPriority = 10;
        e->anim->drawList = g_SprList;
    }
    // The dust lasts exactly one pass of its action; if no length can be found the value is -1.
    e->removeTime = ActionTicks(e);
    e->scaleX = e->scaleY = w->fightFxScale * w->coordScaleFactor;
}

void DoMakeDust(PlayerRec *p, StateController *c) {
    int spacing = SC_EvalI(p, &c->e[2]);
    // This correction must come before the remainder below, since a spacing of 0 would divide by
    // zero.
    if (spacing < 1) {
        SC_Warn(p, c, "makedust spacing <= 0");
        spacing = 1;
    }
    // Dust appears only on fight ticks divisible by the spacing: with 3, on ticks 0, 3, 6 and so
    // on. The fight's clock is used, so the rhythm does not restart when the player enters a
    // state.
    if (p->fight->tick % spacing != 0) return;
    Player_UpdateDrawParams(p, 0);
    MakeOneDust(p, SC_EvalI(p, &c->e[0]), SC_EvalI(p, &c->e[1]));
    if (SC_EvalF(p, &c->e[5]) != 0) MakeOneDust(p, SC_EvalF(p, &c->e[3]), SC_EvalF(p, &c->e[4]));
}

void DoEnvColor(PlayerRec *p, StateController *c) {
    ScreenColour &s = p->fight->screenColour;
    int r = SC_EvalI(p, &c->e[3]), g = SC_EvalI(p, &c->e[4]), b = SC_EvalI(p, &c->e[5]);
    s.colour = Video_MapRGB(r, g, b);
    int t = SC_EvalI(p, &c->e[1]);
    // A time of -1 is stored as it is, while other times are stored one higher, so 5 becomes 6.
    int stored = t == -1 ? -1 : t + 1;
    if (stored < -1) {
        SC_Warn(p, c, "set illegal envcolortime");
        stored = 1;
    }
    s.time = stored;
    s.under = SC_EvalI(p, &c->e[2]) != 0;
}

} // namespace

// ---------------------------------------------------------------- Explod and ModifyExplod

namespace {

// A parameter counts as given unless it equals the marker exactly, so negative values and 0 still
// count as given.
bool Set(int v) {
    return v != SCTRL_UNSET_INT;
}
bool SetF(float v) {
    return v != PARAM_NOVALUE_FLOAT;
}

// The parameters' values applied to an explod (modify: only the parameters that were given).
void ApplyExplodParams(PlayerRec *p, Explod *e, const ExplodParams *s, PlayerRec *p2, int modify,
                       const StateController *c) {
    // 1. Identity.
    if (!modify) {
        // Only a new explod receives an id and an owner. ModifyExplods later finds it by exactly
        // these two fields, so a modification must not touch them.
        int id = SC_EvalWhole(p, s->id);
        if (id < 0) {
            WarnPlayerLinef(c, p, "negative explod ID");
            id = 0;
        }
        e->explodId = id;
        e->ownerId = p->id;
    }
    // 2. Position, only with a position type.
    if (!modify || Set(s->posType)) {
        const int posType = s->posType;
        if (Set(s->space)) {
            // With auto, position types 1 to 4 give screen space and the others stage space. The
            // result is stored before Player_PosTypeOrigin is called because that call takes
            // e->space. A ModifyExplod without space keeps the explod's current one.
            int space = s->space;
            if (space == -1) space = posType >= 1 && posType <= 4 ? 1 : 0;
            e->space = space;
        }
        float ox = 0, oy = 0, offX = 0, offY = 0;
        int originFacing = 1;
        Player_PosTypeOrigin(&e->bind, p, posType, p2, e->space, &ox, &oy, &offX, &offY, &originFacing);
        // For this type the origin's facing is ignored, so offset, velocity and acceleration are
        // not mirrored.
        if (posType == POSTYPE_FRONT) originFacing = 1;
        e->posType = posType;
        int facing = SC_EvalI(p, s->facing);
        if (facing != 1 && facing != -1) {
            WarnPlayerLinef(c, p, "explod facing param must be 1 or -1");
            facing = 1;
        }
        int vfacing = SC_EvalI(p, s->vFacing);
        if (vfacing != 1 && vfacing != -1) {
            WarnPlayerLinef(c, p, "explod vfacing param must be 1 or -1");
            vfacing = 1;
        }
        // The two horizontal facings multiply, so a facing of -1 on an origin that also faces -1
        // cancels out and the picture is not flipped.
        e->flip = (facing * originFacing == -1 ? DP_FLIP_H : 0) | (vfacing == -1 ? DP_FLIP_V : 0);
        e->offsetX = (float)(Player_LocalToGame(p, SC_EvalF(p, s->pos[0])) * originFacing + offX);
        e->offsetY = (float)(Player_LocalToGame(p, SC_EvalF(p, s->pos[1])) + offY);
        float *offsets[2] = {&e->offsetX, &e->offsetY};
        for (int axis = 0; axis < 2; ++axis) {
            int r = SC_EvalI(p, s->random[axis]);
            if (r < 0) {
                WarnPlayerLinef(c, p, "negative explod random param");
                r = 0;
            }
            // One number is drawn per axis even when the range is 0, so the range does not affect
            // how many random numbers are used.
            int v = Trig_Rand(p->fight);
            // For r = 10, v % 11 gives 0 to 10 and 11 >> 1 is 5, so the spread is -5 to 5; for r =
            // 0 it is 0. Widening to 64 bits first keeps r + 1 from overflowing at the largest
            // int.
            long long spread = (long long)v % ((long long)r + 1) - (((long long)r + 1) >> 1);
            *offsets[axis] += (float)Player_LocalToGame(p, (double)spread);
        }
        // The offsets also stay in the explod, separate from the origin, so the position can be
        // rebuilt from an origin that has moved.
        e->pos = ScaledVec_Make2D((double)ox + e->offsetX, (double)oy + e->offsetY);
        e->vel = ScaledVec_Make2D(Player_LocalToGame(p, SC_EvalF(p, s->vel[0])) * originFacing,
                                  Player_LocalToGame(p, SC_EvalF(p, s->vel[1])));
        e->accel = ScaledVec_Make2D(Player_LocalToGame(p, SC_EvalF(p, s->accel[0])) * originFacing,
                                    Player_LocalToGame(p, SC_EvalF(p, s->accel[1])));
        // An explod whose binding had run out gets one more tick for its new position. A bindtime
        // parameter, handled in step 4, overrides this.
        if (modify && e->bindTime == 0) e->bindTime = 1;
    }
    // 3. Scale and angles.
    float sx = SC_EvalF(p, s->scale[0]), sy = SC_EvalF(p, s->scale[1]);
    if (SetF(sx)) e->scaleX = Player_LocalToGame(p, sx) * e->coordScale;
    if (SetF(sy)) e->scaleY = Player_LocalToGame(p, sy) * e->coordScale;
    float angle = SC_EvalF(p, s->angle), yAngle = SC_EvalF(p, s->yAngle), xAngle = SC_EvalF(p, s->xAngle);
    if (SetF(angle)) e->angle = angle;
    if (SetF(yAngle)) e->yAngle = yAngle;
    if (SetF(xAngle)) e->xAngle = xAngle;
    // 4. Bind time.
    int bindTime = SC_EvalIOrUnset(p, s->bindTime);
    if (Set(bindTime)) {
        if (bindTime < -1) {
            WarnPlayerLinef(c, p, "Illegal bindtime for explod");
            bindTime = -1;
        }
        e->bindTime = bindTime;
    }
    // 5. Bound player.
    int bindId = SC_EvalWhole(p, s->bindId);
    // Both the unset marker and -2 leave the reference as the position step set it up. In screen
    // space the request is refused with a warning and the reference likewise stays.
    if (Set(bindId) && bindId != -2) {
        if (e->space == 1) {
            WarnPlayerLinef(c, p, "Explod in screen space cannot be bound to a player");
        } else if (bindId == -1) {
            PlayerRef_Init(&e->bind, p, 1);
        } else if (bindId >= 0) {
            // The active player of that id, the reference adding its draw offset.
            const PlayerTable *players = Player_TableOf(p->fight);
            int slot = Player_IndexById(players, bindId);
            if (slot < 0 || !PlayerRef_Init(&e->bind, players->slots[slot], 1))
                WarnPlayerLinef(c, p, "bindid %i not found for explod", bindId);
        }
    }
    // 6. Layer.
    int onTop = SC_EvalIOrUnset(p, s->onTop);
    // The layer must be settled before step 10, which picks the draw list by it.
    if (Set(onTop)) e->layer = onTop ? 2 : 0;
    // 7. Remove time.
    int removeTime = SC_EvalIOrUnset(p, s->removeTime);
    if (Set(removeTime)) {
        if (removeTime < -2) {
            WarnPlayerLinef(c, p, "Illegal removetime for explod");
            removeTime = -2;
        }
        // The age is subtracted, so a 40-tick action on an explod of age 15 gives 25. An endless
        // action gives -1 less the age, which is -1 at age 0.
        if (removeTime == -2) {
            int total = ActionTicks(e);
            removeTime = total < 0 ? -1 - e->age : total - e->age;
        }
        e->removeTime = removeTime;
    }
    // 8. Move time in a SuperPause.
    int superMove = SC_EvalIOrUnset(p, s->superMove);
    int superMoveTime = SC_EvalIOrUnset(p, s->superMoveTime);
    // A nonzero supermovetime comes first, with -2 meaning the whole remove time; then a nonzero
    // supermove, which means the same; then an explicit 0, which clears it. With both unset the
    // old value stays. This must follow step 7, since e->removeTime is copied from there.
    if (Set(superMoveTime) && superMoveTime != 0)
        e->superMoveTime = superMoveTime == -2 ? e->removeTime : superMoveTime;
    else if (Set(superMove) && superMove != 0)
        e->superMoveTime = e->removeTime;
    else if (superMoveTime == 0)
        e->superMoveTime = 0;
    // 9. Move time in a Pause.
    int pauseMoveTime = SC_EvalIOrUnset(p, s->pauseMoveTime);
    if (Set(pauseMoveTime)) e->pauseMoveTime = pauseMoveTime == -2 ? e->removeTime : pauseMoveTime;
    // 10. Draw list of layer 0.
    int priority = SC_EvalIOrUnset(p, s->sprPriority);
    // An explod on another layer is taken off the shared sprite list, so its sprite priority has
    // no effect there.
    if (e->anim) {
        if (e->layer != 0) {
            e->anim->drawList = nullptr;
        } else if (Set(priority)) {
            e->anim->drawPriority = priority;
            e->anim->drawList = g_SprList;
        }
    }
    // 11. Shadow.
    int r = SC_EvalIOrUnset(p, s->shadow[0]);
    if (Set(r)) {
        int g = SC_EvalI(p, s->shadow[1]), b = SC_EvalI(p, s->shadow[2]);
        // One component outside -1 to 255 discards the whole colour: 300,0,0 stores -1, just as a
        // first component of -1 does.
        if (r < -1 || r > 255 || g < -1 || g > 255 || b < -1 || b > 255) {
            WarnPlayerLinef(c, p, "Illegal shadow color");
            e->shadow = -1;
        } else if (r == -1) {
            e->shadow = -1;
        } else {
            e->shadow = (int32_t)Video_MapRGB(r, g, b);
        }
    }
    // 12. The rest.
    int removeOnGetHit = SC_EvalIOrUnset(p, s->removeOnGetHit);
    if (Set(removeOnGetHit)) e->removeOnGetHit = removeOnGetHit;
    int ignoreHitPause = SC_EvalIOrUnset(p, s->ignoreHitPause);
    if (Set(ignoreHitPause)) e->ignoreHitPause = ignoreHitPause;
    if (Set(s->trans)) e->trans = s->trans;
    int alphaSrc = SC_EvalIOrUnset(p, s->alpha[0]), alphaDst = SC_EvalIOrUnset(p, s->alpha[1]);
    // Factors are limited to 0 to 256 without a warning, so 300 becomes 256 and -5 becomes 0.
    if (Set(alphaSrc)) e->alphaSrc = alphaSrc < 0 ? 0 : alphaSrc > 256 ? 256 : alphaSrc;
    if (Set(alphaDst)) e->alphaDst = alphaDst < 0 ? 0 : alphaDst > 256 ? 256 : alphaDst;
}

// Explod: a new explod on the players' list.
void SpawnExplod(PlayerRec *p, const ExplodParams *s, PlayerRelations *ctx, const StateController *c) {
    int action = SC_EvalI(p, s->anim);
    if (action < 0) {
        WarnPlayerLinef(c, p, "illegal explod animno");
        action = 0;
    }
    Explod *e = Explod_NewForPlayer(p, action, s->animFight);
    // The palette expressions are evaluated before the null test below, so they run whether or not
    // an explod could be made.
    int ownPal = SC_EvalI(p, s->ownPal);
    int remapGroup = SC_EvalI(p, s->remapPal[0]);
    int remapNumber = SC_EvalI(p, s->remapPal[1]);
    if (!e) return;
    ApplyExplodParams(p, e, s, ctx ? ctx->p2 : nullptr, 0, c);
    if (!ownPal) {
        // Without its own palette the explod points at the player's effect and remap, so later
        // changes to them show on the explod too.
        e->palFXSource = p->palFx;
        e->remap = p->remap;
        return;
    }
    e->palFXSource = nullptr;
    // remappal is not applied to animations from the fight effects.
    if (s->animFight) return;
    if (remapGroup == -1) {
        // The remap is copied by value, so the explod keeps the player's palettes as they are at
        // this moment and does not follow later changes.
        if (p->remap) e->ownRemap = *p->remap;
        e->remap = &e->ownRemap;
    } else if (SprSet_FindPalette(e->sprites, remapGroup, remapNumber)) {
        // The table is cleared first, so that the entry set below is the only remap in force.
        std::memset(&e->ownRemap, 0, sizeof e->ownRemap);
        PalRemapEntry entry = {-1, 0, remapGroup, remapNumber};
        PalRemap_Set(&e->ownRemap, &entry);
        e->remap = &e->ownRemap;
    } else {
        WarnPlayerLinef(c, p, "Explod invalid remappal %i,%i", remapGroup, remapNumber);
        e->remap = &e->ownRemap;
    }
}

// ModifyExplod: the owner's explods of the id (-1: all) changed by the parameters.
void ModifyExplods(PlayerRec *p, const ExplodParams *s, PlayerRelations *ctx, const StateController *c) {
    // The list is shared by the players, so the owner test below is what keeps one player from
    // changing another's explods. Parameters are evaluated anew for each match, so a random
    // expression can give each explod a different value.
    ExplodList *list = p->fight->explods;
    int id = SC_EvalWhole(p, s->id);
    for (int i = Explod_NextLive(list, -1); i >= 0; i = Explod_NextLive(list, i)) {
        Explod *e = &list->items[i];
        if (e->ownerId == p->id && (id == -1 || e->explodId == id))
            ApplyExplodParams(p, e, s, ctx ? ctx->p2 : nullptr, 1, c);
    }
}

} // namespace

int SC_RunExplod(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    SpawnExplod(p, (const ExplodParams *)c->params, ctx, c);
    return 0;
}

int SC_RunModifyExplod(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    ModifyExplods(p, (const ExplodParams *)c->params, ctx, c);
    return 0;
}

int SC_RunRemoveExplod(PlayerRec *p, StateController *c, PlayerRelations *) {
    int id = SC_EvalWhole(p, &c->e[0]);
    // An id such as -5 is treated as -1, the same value as when no id was given.
    if (id < -1) {
        SC_Warn(p, c, "removal of illegal explod ID");
        id = -1;
    }
    Explod_RemoveById(p->fight->explods, p->id, id);
    return 0;
}

int SC_RunExplodBindTime(PlayerRec *p, StateController *c, PlayerRelations *) {
    int id = SC_EvalWhole(p, &c->e[0]);
    if (id < -1) {
        SC_Warn(p, c, "illegal ID to explodbindtime");
        id = -1;
    }
    int time = SC_EvalI(p, &c->e[1]);
    if (time < -1) {
        SC_Warn(p, c, "illegal explodbindtime");
        time = -1;
    }
    Explod_SetBindTime(p->fight->explods, time, id, p->id);
    return 0;
}

int SC_RunAfterImage(PlayerRec *p, StateController *c, PlayerRelations *) {
    // A player keeps its afterimage once it has one, and it is only set up again. If the pool
    // hands out none, the controller does nothing.
    if (!p->afterImage) p->afterImage = AfterImage_Acquire(p->fight->afterImagePool);
    if (p->afterImage)
        SCtrl_ApplyAfterImage(p, (const AfterImageParams *)c->params, p->afterImage, p->animInst, c);
    return 0;
}

int SC_RunAfterImageTime(PlayerRec *p, StateController *c, PlayerRelations *) {
    // Evaluated before the check for an afterimage, so the expression runs even when there is
    // nothing to change.
    int time = SC_EvalI(p, &c->e[0]);
    if (!p->afterImage) return 0;
    if (time < -1) {
        SC_Warn(p, c, "set illegal afterimagetime");
        time = 1;
    }
    // Resetting the clock makes the new time count from now. The recorded frames and the colour
    // settings are left alone.
    p->afterImage->clock = 0;
    p->afterImage->time = time;
    return 0;
}

int SC_RunEnvShake(PlayerRec *p, StateController *c, PlayerRelations *) {
    // The target is the fight's single shake record, so the latest EnvShake from any player
    // replaces the one before.
    SCtrl_ApplyEnvShake((const EnvShakeParams *)c->params, &p->fight->shake, p, c);
    return 0;
}

int SC_RunFallEnvShake(PlayerRec *p, StateController *, PlayerRelations *) {
    // Uses the fall shake values stored in the player's ghv record, and needs a time of at least
    // 1. They are copied without the checks that SCtrl_ApplyEnvShake makes.
    if (p->ghv.fallEnvshakeTime >= 1) {
        FightRec *w = p->fight;
        w->shake.counter = 0;
        w->shake.time = p->ghv.fallEnvshakeTime;
        w->shake.freq = p->ghv.fallEnvshakeFreq;
        w->shake.ampl = p->ghv.fallEnvshakeAmpl;
        w->shake.phase = p->ghv.fallEnvshakePhase;
        // Clearing the time uses the shake up, so running the controller again does nothing until
        // a new time is stored.
        p->ghv.fallEnvshakeTime = 0;
    }
    return 0;
}

int SC_RunEnvColor(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoEnvColor(p, c);
    return 0;
}

int SC_RunGameMakeAnim(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoGameMakeAnim(p, c);
    return 0;
}

int SC_RunMakeDust(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoMakeDust(p, c);
    return 0;
}

void SC_FreeExplod(StateController *c) {
    SCtrl_FreeExplod((ExplodParams *)c->params);
}

void SC_FreeAfterImage(StateController *c) {
    SCtrl_FreeAfterImage((AfterImageParams *)c->params);
}

void SC_FreeEnvShake(StateController *c) {
    SCtrl_FreeEnvShake((EnvShakeParams *)c->params);
}
