// Hit definitions: HitDef, ReversalDef and HitOverride. HitDef reads its some seventy
// parameters into a record of compiled expressions once, and evaluates them into the
// player's active hit each time it runs; the Projectile controller uses the same reader and
// evaluation for its own hit.
#include <cstdlib>
#include <cstring>

#include "engine/characters/charload.h"
#include "engine/characters/playerqueries.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/characters/player.h"
#include "engine/records/playerrec.h"
#include "engine/statelang/sl_report.h"
#include "engine/support/txtparse.h"

namespace {

// A letter value by its first letter; -2 for another letter.
int LetterOf(const char *v, const char *letters, const int *codes) {
    // The letters string and the codes array run in parallel: the index where the letter matches
    // picks the code. With "HMD" and {0, 1, 2}, M matches at index 1 and gives 1.
    char l = Param_Letter(v);
    for (int i = 0; letters[i]; i++)
        if (letters[i] == l) return codes[i];
    // No table in use holds a negative code, so -2 can't be mistaken for a result.
    return -2;
}

// Each table pairs by position with the letters string its caller passes ("HLNT", "LMHBUD",
// "BEF"). Reordering one without the other silently changes what a letter means: here L is second
// and gives 2, N is third and gives 0.
const int kGroundCodes[] = {1, 2, 0, 3};     // H L N T
const int kAnimCodes[] = {0, 1, 2, 3, 4, 5}; // L M H B U D
const int kTeamCodes[] = {3, 2, 1};          // B E F

// An absent key succeeds and leaves *out alone, so the caller must store the default first. An
// unknown letter is reported through msg, whose %s takes the value text, and fails the read.
int ReadLetter(SCRead &r, const TxtKey &key, const char *letters, const int *codes, int *out,
               const char *msg) {
    const char *v = SC_Value(r, key);
    if (!v) return 1;
    int code = LetterOf(v, letters, codes);
    if (code == -2) {
        SL_ErrorRing(msg, v);
        return 0;
    }
    *out = code;
    return 1;
}

// An int expression with an optional leading S (any case): the own-animations mark.
int ReadSpark(SCRead &r, const TxtKey &key, Expr *target, int *own) {
    // The default goes in before the lookup, so an absent key leaves -2, which is also the lowest
    // spark number SCtrl_ApplyHitDef accepts.
    Expr_SetInt(target, -2);
    const char *v = SC_Value(r, key);
    if (!v) return 1;
    while (*v == ' ' || *v == '\t')
        v++;
    // The mark is a prefix of the number, not part of the expression, so it has to be stepped over
    // before compiling: "S7000" sets *own and compiles "7000". Without the mark *own is not
    // written.
    if (*v == 'S' || *v == 's') {
        *own = 1;
        v++;
    }
    // Compiling goes into a temporary, so a failure leaves the default in target. On success
    // target takes over the contents of tmp by plain assignment, which is why tmp is not freed.
    Expr tmp{};
    if (!Expr_Compile(v, &tmp, r.chr, nullptr, EXPR_KIND_INT)) return 0;
    Expr_Free(target);
    *target = tmp;
    return 1;
}

// Reads a number and an optional letter after a comma. "5, M" gives priority 5 and type 1; "5"
// alone keeps type 0; an absent key gives 4 and type 0.
int ReadPriority(SCRead &r, HitDefParams *h) {
    Expr_SetInt(&h->priority, 4);
    h->priorityType = 0;
    const char *v = SC_Value(r, "priority"_key);
    if (!v) return 1;
    Expr *t[1] = {&h->priority};
    const char *end = nullptr;
    // Only one value is asked of the list reader, which reports through end where it stopped, so
    // the letter part can be read by hand below.
    if (Param_ReadList(v, "i", r.chr, &end, t) != 1) return 0;
    if (!*end) return 1;
    // Anything but a comma after the number is an error, not ignored text.
    if (*end != ',') return 0;
    static const int codes[] = {0, 1, 2};
    // The search starts past the comma; an unknown letter, or none, comes back as -2 and fails.
    int type = LetterOf(end + 1, "HMD", codes);
    if (type == -2) return 0;
    h->priorityType = type;
    return 1;
}

// Sets both defaults before the lookup: fight mark 1 and the pair -1, -1. The mark goes to
// Param_ReadSoundPair by pointer because it is decided by the value's text, not by an expression,
// and so is fixed at load time.
int ReadSound(SCRead &r, const TxtKey &key, Expr *pair, int *fight) {
    *fight = 1;
    SC_SetInts(pair, 2, -1);
    const char *v = SC_Value(r, key);
    if (!v) return 1;
    return Param_ReadSoundPair(v, fight, &pair[0], &pair[1], r.chr);
}

// An absent key leaves 0, 0. The two halves are handed over as separate targets, x first.
int ReadVelPair(SCRead &r, const TxtKey &key, Expr *pair) {
    SC_SetFloats(pair, 2, 0.0f);
    const char *v = SC_Value(r, key);
    if (!v) return 1;
    return Param_ReadVelPair(&pair[0], v, &pair[1], r.chr);
}

// When the group holds key: its value compiled into target as an int (IntIfGiven) or a float,
// over a default of 0, as SC_Int and SC_Float do; target unchanged otherwise. One search.
int CompileIfGiven(SCRead &r, const TxtKey &key, Expr *target, int kind) {
    // Callers put a derived default into target first, usually with CopyDefault, and rely on an
    // absent key leaving it untouched.
    const char *v = SC_Value(r, key);
    if (!v) return 1;
    if (kind == EXPR_KIND_INT)
        Expr_SetInt(target, 0);
    else
        Expr_SetFloat(target, 0.0f);
    // If the compile fails, target holds the 0 set above and no longer the copied default; the
    // caller stops reading at that point.
    Expr tmp{};
    if (!Expr_Compile(v, &tmp, r.chr, nullptr, kind)) return 0;
    *target = tmp;
    return 1;
}
int IntIfGiven(SCRead &r, const TxtKey &key, Expr *target) {
    return CompileIfGiven(r, key, target, EXPR_KIND_INT);
}
int FloatIfGiven(SCRead &r, const TxtKey &key, Expr *target) {
    return CompileIfGiven(r, key, target, EXPR_KIND_FLOAT);
}

// dst = a copy of src (when key is absent), optionally times a factor.
int CopyDefault(Expr *dst, const Expr *src, float factor = 1.0f) {
    // The copy is of the expression, not of a value, so a derived default is evaluated anew at
    // each run, just like its source.
    if (!SC_Copy(dst, src)) return 0;
    // A factor of exactly 1 skips the multiplication, so a plain copy stays the expression it was,
    // and an int default is not turned into a float product.
    return factor == 1.0f ? 1 : Expr_MulFloat(dst, factor);
}

// The pair is the power for a hit and for a guarded hit. By default the first is damage times mul
// and the second is half the first: damage 100 with a multiplier of 0.5 gives 50 and 25. The
// damage must have been read already.
int ReadPowerPair(SCRead &r, const TxtKey &key, Expr *pair, const Expr *damage, float mul) {
    if (!CopyDefault(&pair[0], damage, mul) || !SC_Copy(&pair[1], &pair[0]) || !Expr_Halve(&pair[1]))
        return 0;
    const char *v = SC_Value(r, key);
    if (!v) return 1;
    Expr *t[2] = {&pair[0], &pair[1]};
    int got = 0;
    if (!SC_ListOf(r, v, "ii", t, &got)) return 0;
    // With a single value given, the second still holds half of the damage-based default, so it is
    // derived again from the new first value: "getpower = 30" gives 30 and 15.
    if (got == 1) return SC_Copy(&pair[1], &pair[0]) && Expr_Halve(&pair[1]);
    return 1;
}

} // namespace

// Fills h from the group and returns 0 at the first bad parameter, leaving the rest of the record
// unread. The order of the reads matters: many defaults are copies of parameters read further up
// (guard times from ground times, power from damage, corner pushes from guard velocity), so moving
// a read above its source would copy an unset expression.
int SC_ReadHitDefParams(SCRead &r, HitDefParams *h) {
    CharData *chr = r.chr;
    // A missing character counts as version 0 and so takes the older rules.
    bool old = (chr ? chr->tarkoversion : 0) < TK_VERSION_1_0;
    // Read as a character loads, outside any fight: the loader's multipliers.
    CharLoadSettings load;
    Char_GetLoadSettings(&load);
    int got = 0;
    // attr comes early because the defaults of hitonce and of the ground corner push test its
    // bits. A negative result from the parser means the text was not valid.
    if (const char *v = SC_Value(r, "attr"_key)) {
        h->attr = Hit_ParseAttr(v, nullptr);
        if (h->attr < 0) return 0;
    }
    // 2 is the code of E in kTeamCodes.
    h->affectTeam = 2;
    if (!ReadLetter(r, "affectteam"_key, "BEF", kTeamCodes, &h->affectTeam, "Invalid affectteam value: %s\n"))
        return 0;
    if (!SC_Int(r, "id"_key, &h->id, 0) || !SC_Int(r, "chainid"_key, &h->chainId, -1)) return 0;
    SC_SetInts(h->noChainId, 2, -1);
    Expr *nochain[2] = {&h->noChainId[0], &h->noChainId[1]};
    if (!SC_List(r, "nochainid"_key, "ii", nochain, &got)) return 0;
    if (!ReadSpark(r, "sparkno"_key, &h->sparkNo, &h->sparkOwn)) return 0;
    if (!ReadSpark(r, "guard.sparkno"_key, &h->guardSparkNo, &h->guardSparkOwn)) return 0;
    SC_SetInts(h->sparkXY, 2, 0);
    Expr *sparkxy[2] = {&h->sparkXY[0], &h->sparkXY[1]};
    if (!SC_List(r, "sparkxy"_key, "ii", sparkxy, &got)) return 0;
    SC_SetInts(h->pauseTime, 2, 0);
    Expr *pause[2] = {&h->pauseTime[0], &h->pauseTime[1]};
    if (!SC_List(r, "pausetime"_key, "ii", pause, &got)) return 0;
    // Both guard pause times start as copies of pausetime, so this must stay between the two list
    // reads. "pausetime = 8, 10" with no guard.pausetime gives 8, 10 for guards too.
    if (!SC_Copy(&h->guardPauseTime[0], &h->pauseTime[0]) ||
        !SC_Copy(&h->guardPauseTime[1], &h->pauseTime[1]))
        return 0;
    Expr *gpause[2] = {&h->guardPauseTime[0], &h->guardPauseTime[1]};
    if (!SC_List(r, "guard.pausetime"_key, "ii", gpause, &got)) return 0;
    if (!SC_Int(r, "kill"_key, &h->kill, 1) || !SC_Int(r, "guard.kill"_key, &h->guardKill, 1) ||
        !SC_Int(r, "fall.kill"_key, &h->fallKill, 1))
        return 0;
    // The default is 1 when attr has at least one of the three bits HA_NT, HA_ST and HA_HT, and 0
    // otherwise. A given hitonce wins over both.
    if (!SC_Int(r, "hitonce"_key, &h->hitOnce, (h->attr & (HA_NT | HA_ST | HA_HT)) ? 1 : 0)) return 0;
    if (!SC_Int(r, "numhits"_key, &h->numHits, 1)) return 0;
    SC_SetInts(h->damage, 2, 0);
    Expr *damage[2] = {&h->damage[0], &h->damage[1]};
    if (!SC_List(r, "damage"_key, "ii", damage, &got)) return 0;
    // Both power pairs start from damage[0], the damage of an unguarded hit, each with its own
    // multiplier.
    if (!ReadPowerPair(r, "getpower"_key, h->getPower, &h->damage[0], load.attackLifeToPowerMul)) return 0;
    if (!ReadPowerPair(r, "givepower"_key, h->givePower, &h->damage[0], load.getHitLifeToPowerMul)) return 0;
    if (!ReadPriority(r, h)) return 0;
    if (!ReadSound(r, "hitsound"_key, h->hitSound, &h->hitSoundFight)) return 0;
    if (!ReadSound(r, "guardsound"_key, h->guardSound, &h->guardSoundFight)) return 0;
    // 1 is the code of H. The air type then starts from whatever the ground type turned out to be,
    // so ground.type alone sets both.
    h->groundType = 1;
    if (!ReadLetter(r, "ground.type"_key, "HLNT", kGroundCodes, &h->groundType, "Invalid ground.type: %s\n"))
        return 0;
    h->airType = h->groundType;
    if (!ReadLetter(r, "air.type"_key, "HLNT", kGroundCodes, &h->airType, "Invalid air.type: %s\n")) return 0;
    h->animType = 0;
    if (!ReadLetter(r, "animtype"_key, "LMHBUD", kAnimCodes, &h->animType, "Invalid animtype: %s\n"))
        return 0;
    h->airAnimType = h->animType;
    if (!ReadLetter(r, "air.animtype"_key, "LMHBUD", kAnimCodes, &h->airAnimType,
                    "Invalid air.animtype: %s\n"))
        return 0;
    // The fall animation inherits the air one only for codes 4 and 5 (U and D); all others fall
    // back to 3 (B). With just "animtype = M", air becomes 1 and fall 3; with "air.animtype = U",
    // fall becomes 4.
    h->fallAnimType = (h->airAnimType == 4 || h->airAnimType == 5) ? h->airAnimType : 3;
    if (!ReadLetter(r, "fall.animtype"_key, "LMHBUD", kAnimCodes, &h->fallAnimType,
                    "Invalid fall.animtype %s\n"))
        return 0;
    if (!SC_Int(r, "ground.slidetime"_key, &h->groundSlideTime, 0) ||
        !SC_Int(r, "ground.hittime"_key, &h->groundHitTime, 0))
        return 0;
    if (!ReadVelPair(r, "ground.velocity"_key, h->groundVel) ||
        !ReadVelPair(r, "air.velocity"_key, h->airVel))
        return 0;
    if (!SC_Int(r, "air.juggle"_key, &h->airJuggle, -1) || !SC_Int(r, "air.hittime"_key, &h->airHitTime, 20))
        return 0;
    // snap: x, y (an ignored z before 1.0), time; x and y are both the min and the max distance.
    SC_SetInts(h->minDist, 2, -1025);
    SC_SetInts(h->maxDist, 2, -1025);
    Expr_SetInt(&h->p2BindTime, 0);
    // snap is read before mindist and maxdist, so those keys, where given, replace what snap has
    // set.
    if (const char *v = SC_Value(r, "snap"_key)) {
        Expr snap[4] = {};
        SC_SetInts(snap, 4, -1025);
        Expr *t[4] = {&snap[0], &snap[1], &snap[2], &snap[3]};
        // The version decides both the number of values and where the time stands. "10, 0, 0, 5"
        // in an older character takes the time 5 from index 3 and drops the third value; from 1.0
        // on, "10, 0, 5" takes it from index 2.
        int ok = SC_ListOf(r, v, old ? "iiii" : "iii", t, &got);
        int timeAt = old ? 3 : 2;
        // The bind time is copied only when the list reached it; otherwise it keeps its 0 and does
        // not take the -1025 filler. An omitted y does take the filler.
        if (ok)
            ok = SC_Copy(&h->minDist[0], &snap[0]) && SC_Copy(&h->minDist[1], &snap[1]) &&
                 SC_Copy(&h->maxDist[0], &snap[0]) && SC_Copy(&h->maxDist[1], &snap[1]) &&
                 (got <= timeAt || SC_Copy(&h->p2BindTime, &snap[timeAt]));
        // The fields hold copies, so the four temporaries are freed on success and on failure
        // alike, before the result is looked at.
        SC_FreeN(snap, 4);
        if (!ok) return 0;
    }
    // Takes the third value that older characters may write in mindist and maxdist. It belongs to
    // no field, so it is freed here, ahead of the failure check.
    Expr ignored{};
    Expr *mind[3] = {&h->minDist[0], &h->minDist[1], &ignored};
    Expr *maxd[3] = {&h->maxDist[0], &h->maxDist[1], &ignored};
    int ok = SC_List(r, "mindist"_key, old ? "iii" : "ii", mind, &got) &&
             SC_List(r, "maxdist"_key, old ? "iii" : "ii", maxd, &got);
    Expr_Free(&ignored);
    if (!ok) return 0;
    // p1sprpriority wins when both spellings are given. If neither is there, SC_IntOf gets a null
    // text and the default 1 applies.
    const char *p1spr = SC_Value(r, "p1sprpriority"_key);
    if (!p1spr) p1spr = SC_Value(r, "sprpriority"_key);
    if (!SC_IntOf(r, p1spr, &h->p1SprPriority, 1) || !SC_Int(r, "p2sprpriority"_key, &h->p2SprPriority, 0))
        return 0;
    if (!SC_Int(r, "p1facing"_key, &h->p1Facing, 0) ||
        !SC_Int(r, "p1getp2facing"_key, &h->p1GetP2Facing, 0) || !SC_Int(r, "p2facing"_key, &h->p2Facing, 0))
        return 0;
    // The text is kept because the default of p2getp1state depends on whether p2stateno was
    // written at all, not on its value: "p2stateno = -1" still makes that default 1.
    const char *p2stateno = SC_Value(r, "p2stateno"_key);
    if (!SC_Int(r, "p1stateno"_key, &h->p1StateNo, -1) || !SC_IntOf(r, p2stateno, &h->p2StateNo, -1))
        return 0;
    if (!SC_Int(r, "p2getp1state"_key, &h->p2GetP1State, p2stateno ? 1 : 0)) return 0;
    const char *forcestand = SC_Value(r, "forcestand"_key);
    // Whether the key was written is recorded apart from its value, because SCtrl_ApplyHitDef
    // turns forceStand on by itself only when the key is absent.
    h->forceStandGiven = forcestand != nullptr;
    if (!SC_IntOf(r, forcestand, &h->forceStand, 0) || !SC_Int(r, "forcenofall"_key, &h->forceNoFall, 0))
        return 0;
    if (!SC_Int(r, "fall"_key, &h->fall, 0)) return 0;
    // A plain "fall = 1" therefore counts in the air too, unless air.fall says otherwise.
    if (!CopyDefault(&h->airFall, &h->fall)) return 0;
    if (!IntIfGiven(r, "air.fall"_key, &h->airFall)) return 0;
    // The default fall speed is defined for a width of 320 and scales with the character's own
    // width: 320 gives -4.5, 640 gives -9. A missing character or a width of 0 counts as 320.
    double localW = chr && chr->localcoordW > 0 ? chr->localcoordW : 320.0;
    if (!SC_Int(r, "fall.damage"_key, &h->fallDamage, 0) ||
        !SC_Float(r, "fall.xvelocity"_key, &h->fallXVel, PARAM_NOVALUE_FLOAT) ||
        !SC_Float(r, "fall.yvelocity"_key, &h->fallYVel, (float)(-4.5 * localW / 320.0)) ||
        !SC_Int(r, "fall.recover"_key, &h->fallRecover, 1) ||
        !SC_Int(r, "fall.recovertime"_key, &h->fallRecoverTime, 4) ||
        !SC_Float(r, "yaccel"_key, &h->yAccel, PARAM_NOVALUE_FLOAT))
        return 0;
    // down.velocity starts from air.velocity, component by component, so a list with only an x
    // keeps the air y.
    if (!SC_Copy(&h->downVel[0], &h->airVel[0]) || !SC_Copy(&h->downVel[1], &h->airVel[1])) return 0;
    Expr *down[2] = {&h->downVel[0], &h->downVel[1]};
    if (!SC_List(r, "down.velocity"_key, "ff", down, &got)) return 0;
    if (!SC_Int(r, "down.bounce"_key, &h->downBounce, 0) ||
        !SC_Int(r, "down.hittime"_key, &h->downHitTime, 20))
        return 0;
    // From here the guard values form a chain, each link starting from an earlier one after that
    // one's own key was read. With only "ground.slidetime = 8", the guard slide time, guard
    // control time and air guard control time all end up as 8.
    if (!CopyDefault(&h->guardSlideTime, &h->groundSlideTime) ||
        !IntIfGiven(r, "guard.slidetime"_key, &h->guardSlideTime))
        return 0;
    if (!CopyDefault(&h->guardHitTime, &h->groundHitTime) ||
        !IntIfGiven(r, "guard.hittime"_key, &h->guardHitTime))
        return 0;
    // Only the x of the ground velocity is inherited, since a guard velocity has a single
    // component.
    if (!CopyDefault(&h->guardVel, &h->groundVel[0]) || !FloatIfGiven(r, "guard.velocity"_key, &h->guardVel))
        return 0;
    if (!CopyDefault(&h->guardCtrlTime, &h->guardSlideTime) ||
        !IntIfGiven(r, "guard.ctrltime"_key, &h->guardCtrlTime))
        return 0;
    // -1 stays in the record as the mark for "not given"; RunHit replaces it with the distance the
    // player's hit already had.
    if (!SC_Int(r, "guard.dist"_key, &h->guardDist, -1)) return 0;
    // With the HA_A bit the default push is 0; otherwise it is 1.3 times the guard velocity, so -4
    // gives -5.2. ground.cornerpush.veloff overrides either.
    if (h->attr & HA_A) {
        Expr_SetFloat(&h->groundCornerPush, 0.0f);
    } else if (!CopyDefault(&h->groundCornerPush, &h->guardVel, 1.3f)) {
        return 0;
    }
    if (!FloatIfGiven(r, "ground.cornerpush.veloff"_key, &h->groundCornerPush)) return 0;
    // The rows must stay in this order: the last one copies guardCornerPush, which the row before
    // it fills.
    struct {
        TxtKey key;
        Expr *target;
        const Expr *from;
    } pushes[] = {
        {"air.cornerpush.veloff"_key, &h->airCornerPush, &h->groundCornerPush},
        {"down.cornerpush.veloff"_key, &h->downCornerPush, &h->groundCornerPush},
        {"guard.cornerpush.veloff"_key, &h->guardCornerPush, &h->groundCornerPush},
        {"airguard.cornerpush.veloff"_key, &h->airGuardCornerPush, &h->guardCornerPush},
    };
    for (auto &push : pushes) {
        // Copy and override happen together for each row, so a later row sees the overridden value
        // of its source and not just its default.
        if (!CopyDefault(push.target, push.from)) return 0;
        if (!FloatIfGiven(r, push.key, push.target)) return 0;
    }
    // The air guard velocity is 1.5 times the air x and half the air y: "air.velocity = -4, -6"
    // gives -6, -3.
    if (!CopyDefault(&h->airGuardVel[0], &h->airVel[0], 1.5f) ||
        !CopyDefault(&h->airGuardVel[1], &h->airVel[1], 0.5f))
        return 0;
    Expr *ag[2] = {&h->airGuardVel[0], &h->airGuardVel[1]};
    if (!SC_List(r, "airguard.velocity"_key, "ff", ag, &got)) return 0;
    if (!CopyDefault(&h->airGuardCtrlTime, &h->guardCtrlTime) ||
        !IntIfGiven(r, "airguard.ctrltime"_key, &h->airGuardCtrlTime))
        return 0;
    // An absent guardflag gives no flags at all, while an absent hitflag is parsed as if "MAF" had
    // been written.
    const char *gf = SC_Value(r, "guardflag"_key);
    h->guardFlag = gf ? Hit_ParseFlags(gf) : 0;
    const char *hf = SC_Value(r, "hitflag"_key);
    h->hitFlag = Hit_ParseFlags(hf ? hf : "MAF");
    if (!SC_ReadPalFXGroup(r, &h->palFX)) return 0;
    if (!SC_ReadEnvShakeGroup(r, "envshake.", &h->envShake)) return 0;
    if (!SC_ReadEnvShakeGroup(r, "fall.envshake.", &h->fallEnvShake)) return 0;
    return 1;
}

namespace {

// Returns 0 on the first bad parameter. A bad attr is reported here with its text, and
// SC_ReadHitOverride adds its general message after it.
int ReadHitOverride(SCRead &r, HitOverrideParams *h) {
    if (const char *v = SC_Value(r, "attr"_key)) {
        h->attr = Hit_ParseAttr(v, nullptr);
        if (h->attr < 0) {
            SL_ErrorRing("Invalid attr: %s\n", v);
            return 0;
        }
    }
    // The slot is kept in the controller's own e[0], not in the record: it only selects where the
    // record is applied, and SC_RunHitOverride evaluates it first.
    return SC_Int(r, "stateno"_key, &h->stateNo, -1) && SC_Int(r, "time"_key, &h->time, 1) &&
           SC_Int(r, "forceair"_key, &h->forceAir, 0) && SC_Int(r, "slot"_key, &r.c->e[0], 0);
}

} // namespace

// Releases what the record's expressions hold, but not the record itself. An Expr added to
// HitDefParams has to be added to this list too. Letter codes, flags and attributes are plain ints
// and need nothing.
void SCtrl_FreeHitDef(HitDefParams *h) {
    Expr *all[] = {&h->id,
                   &h->chainId,
                   &h->noChainId[0],
                   &h->noChainId[1],
                   &h->sparkNo,
                   &h->guardSparkNo,
                   &h->sparkXY[0],
                   &h->sparkXY[1],
                   &h->pauseTime[0],
                   &h->pauseTime[1],
                   &h->guardPauseTime[0],
                   &h->guardPauseTime[1],
                   &h->kill,
                   &h->guardKill,
                   &h->fallKill,
                   &h->hitOnce,
                   &h->numHits,
                   &h->damage[0],
                   &h->damage[1],
                   &h->getPower[0],
                   &h->getPower[1],
                   &h->givePower[0],
                   &h->givePower[1],
                   &h->priority,
                   &h->hitSound[0],
                   &h->hitSound[1],
                   &h->guardSound[0],
                   &h->guardSound[1],
                   &h->groundSlideTime,
                   &h->groundHitTime,
                   &h->groundVel[0],
                   &h->groundVel[1],
                   &h->airVel[0],
                   &h->airVel[1],
                   &h->airJuggle,
                   &h->airHitTime,
                   &h->minDist[0],
                   &h->minDist[1],
                   &h->maxDist[0],
                   &h->maxDist[1],
                   &h->p2BindTime,
                   &h->p1SprPriority,
                   &h->p2SprPriority,
                   &h->p1Facing,
                   &h->p1GetP2Facing,
                   &h->p2Facing,
                   &h->p1StateNo,
                   &h->p2StateNo,
                   &h->p2GetP1State,
                   &h->forceStand,
                   &h->forceNoFall,
                   &h->fall,
                   &h->airFall,
                   &h->fallDamage,
                   &h->fallXVel,
                   &h->fallYVel,
                   &h->fallRecover,
                   &h->fallRecoverTime,
                   &h->yAccel,
                   &h->downVel[0],
                   &h->downVel[1],
                   &h->downBounce,
                   &h->downHitTime,
                   &h->guardSlideTime,
                   &h->guardHitTime,
                   &h->guardVel,
                   &h->guardCtrlTime,
                   &h->guardDist,
                   &h->groundCornerPush,
                   &h->airCornerPush,
                   &h->downCornerPush,
                   &h->guardCornerPush,
                   &h->airGuardCornerPush,
                   &h->airGuardVel[0],
                   &h->airGuardVel[1],
                   &h->airGuardCtrlTime};
    for (Expr *e : all)
        Expr_Free(e);
    // The palette and shake groups keep their expressions inside their own structures, so they are
    // released by their own functions.
    SCtrl_FreePalFX(&h->palFX);
    SCtrl_FreeEnvShake(&h->envShake);
    SCtrl_FreeEnvShake(&h->fallEnvShake);
}

// ---------------------------------------------------------------- evaluation

void SCtrl_ApplyHitDef(PlayerRec *p, const HitDefParams *h, HitDefRec *hit, const StateController *c) {
    // Every expression is evaluated against p at this moment, so the same controller can give a
    // different hit each run. Out-of-range results are not errors: most are warned about and
    // replaced, and the evaluation goes on. Damage scaling, the serial and the -1 guard distance
    // are left to the caller.
    bool old = (p->chr ? p->chr->tarkoversion : 0) < TK_VERSION_1_0;
    // 1. team and attributes
    hit->affectTeam = h->affectTeam;
    hit->attr = h->attr;
    hit->reversalAttr = h->reversalAttr;
    // 2. ids
    hit->id = SC_EvalWhole(p, &h->id);
    if (hit->id < 0) {
        SC_Warn(p, c, "assigned negative hitID");
        hit->id = 0;
    }
    hit->chainId = SC_EvalWhole(p, &h->chainId);
    // -1 is a legal value meaning no id, so only lower numbers are warned about; the same holds
    // for the two nochainids.
    if (hit->chainId < -1) {
        SC_Warn(p, c, "specified negative chainID");
        hit->chainId = -1;
    }
    for (int i = 0; i < 2; i++) {
        hit->noChainId[i] = SC_EvalWhole(p, &h->noChainId[i]);
        if (hit->noChainId[i] < -1) {
            SC_Warn(p, c, i ? "specified negative nochainID2" : "specified negative nochainID");
            hit->noChainId[i] = -1;
        }
    }
    // A chain id that is also forbidden contradicts itself, so all three are dropped: chainid 200
    // with nochainid 200, 300 leaves -1 everywhere, the 300 included. The test for -1 keeps an
    // unset chainid from matching an unset nochainid and wiping out a valid other one.
    if (hit->chainId != -1 && (hit->chainId == hit->noChainId[0] || hit->chainId == hit->noChainId[1]))
        hit->chainId = hit->noChainId[0] = hit->noChainId[1] = -1;
    // 3. flags and juggle
    hit->kill = SC_EvalI(p, &h->kill) != 0;
    hit->guardKill = SC_EvalI(p, &h->guardKill) != 0;
    hit->fallKill = SC_EvalI(p, &h->fallKill) != 0;
    hit->hitOnce = SC_EvalI(p, &h->hitOnce) != 0;
    hit->juggle = SC_EvalI(p, &h->airJuggle);
    if (hit->juggle < -1) {
        SC_Warn(p, c, "illegal juggle points");
        hit->juggle = -1;
    }
    // 4. damage, power, pause times (the power defaults are float products: no truncation warning)
    hit->damage = SC_EvalI(p, &h->damage[0]);
    hit->guardDamage = SC_EvalI(p, &h->damage[1]);
    hit->getPower = SC_HoldInt(Expr_EvalInt(p, &h->getPower[0], 0));
    hit->getPowerGuard = SC_HoldInt(Expr_EvalInt(p, &h->getPower[1], 0));
    hit->givePower = SC_HoldInt(Expr_EvalInt(p, &h->givePower[0], 0));
    hit->givePowerGuard = SC_HoldInt(Expr_EvalInt(p, &h->givePower[1], 0));
    // pauseTime[0] is the pause of the attacking side and pauseTime[1] the shake of the side that
    // is hit; guardPauseTime is laid out the same way.
    hit->p2ShakeTime = SC_EvalI(p, &h->pauseTime[1]);
    if (hit->p2ShakeTime < 0) {
        SC_Warn(p, c, "specified negative p2shaketime");
        hit->p2ShakeTime = 0;
    }
    hit->p1PauseTime = SC_EvalI(p, &h->pauseTime[0]);
    if (hit->p1PauseTime < 0) {
        SC_Warn(p, c, "specified negative pausetime");
        hit->p1PauseTime = 0;
    }
    // Characters before 1.0 get one tick less: 8 becomes 7 and 0 stays 0. A ReversalDef keeps its
    // full pause, and so does a call without a controller.
    if (old && c && c->type != SCT_REVERSALDEF && hit->p1PauseTime > 0) hit->p1PauseTime--;
    // 5. hits, sounds, flags, priority
    hit->numHits = SC_EvalI(p, &h->numHits);
    struct {
        int *field;
        const Expr *e;
        const char *msg;
    } sounds[] = {{&hit->hitSoundGroup, &h->hitSound[0], "specified illegal sound group"},
                  {&hit->hitSoundNumber, &h->hitSound[1], "specified illegal sound no"},
                  {&hit->guardSoundGroup, &h->guardSound[0], "specified illegal gsound group"},
                  {&hit->guardSoundNumber, &h->guardSound[1], "specified illegal gsound no"}};
    // Group and number are checked separately, so one can fall back to -1 while the other keeps
    // its value.
    for (auto &s : sounds) {
        *s.field = SC_EvalI(p, s.e);
        if (*s.field < -1) {
            // The text goes through "%s" because it is a variable and the argument before it is a
            // format.
            SC_Warn(p, c, "%s", s.msg);
            *s.field = -1;
        }
    }
    hit->hitSoundFight = h->hitSoundFight;
    hit->guardSoundFight = h->guardSoundFight;
    hit->guardFlag = h->guardFlag;
    // The flags are copied afresh on each run, which also clears the fall bit that an earlier run
    // may have added below.
    hit->hitFlag = h->hitFlag;
    hit->priority = SC_EvalI(p, &h->priority);
    if (hit->priority < 0) {
        SC_Warn(p, c, "specified negative hit priority");
        hit->priority = 0;
    }
    hit->priorityType = h->priorityType;
    // 6. states
    hit->p1StateNo = SC_EvalI(p, &h->p1StateNo);
    if (hit->p1StateNo < -1) {
        SC_Warn(p, c, "specified negative p1stateno");
        hit->p1StateNo = -1;
    }
    hit->p2StateNo = SC_EvalI(p, &h->p2StateNo);
    if (hit->p2StateNo < -1) {
        SC_Warn(p, c, "specified negative p2stateno");
        hit->p2StateNo = -1;
    }
    hit->p2GetP1State = SC_EvalI(p, &h->p2GetP1State) != 0;
    // The owner is written only when the flag is set; otherwise p2StateOwner keeps its former
    // content, so it means something only together with p2GetP1State.
    if (hit->p2GetP1State) Player_GetStateOwner(p, &hit->p2StateOwner);
    hit->p2BindTime = SC_EvalI(p, &h->p2BindTime);
    // -1 is accepted; anything lower becomes 1, not the 0 that an absent time gives.
    if (hit->p2BindTime < -1) {
        SC_Warn(p, c, "specified illegal p2bindtime");
        hit->p2BindTime = 1;
    }
    // 7. priorities, types, fall
    hit->p1SprPriority = SC_EvalI(p, &h->p1SprPriority);
    hit->p2SprPriority = SC_EvalI(p, &h->p2SprPriority);
    hit->animType = h->animType;
    hit->forceStand = SC_EvalI(p, &h->forceStand) != 0;
    hit->forceNoFall = SC_EvalI(p, &h->forceNoFall) != 0;
    // A true fall is stored as bit 1 of hitFlag, so this has to come after hitFlag is copied from
    // the record.
    if (SC_EvalI(p, &h->fall)) hit->hitFlag |= 1;
    hit->fallDamage = SC_EvalI(p, &h->fallDamage);
    hit->fallAnimType = h->fallAnimType;
    hit->fallXVel = SC_EvalF(p, &h->fallXVel);
    hit->fallYVel = SC_EvalF(p, &h->fallYVel);
    hit->fallRecover = SC_EvalI(p, &h->fallRecover) != 0;
    hit->fallRecoverTime = SC_EvalI(p, &h->fallRecoverTime);
    // The replacement is the same 4 that an absent fall.recovertime gets, not 0.
    if (hit->fallRecoverTime < 0) {
        SC_Warn(p, c, "specified negative recovertime");
        hit->fallRecoverTime = 4;
    }
    // 8. sparks
    hit->sparkNo = SC_EvalI(p, &h->sparkNo);
    if (hit->sparkNo < -2) {
        SC_Warn(p, c, "illegal spark no");
        hit->sparkNo = -2;
    }
    hit->guardSparkNo = SC_EvalI(p, &h->guardSparkNo);
    if (hit->guardSparkNo < -2) {
        SC_Warn(p, c, "illegal gspark no");
        hit->guardSparkNo = -2;
    }
    hit->sparkOwn = h->sparkOwn;
    hit->guardSparkOwn = h->guardSparkOwn;
    hit->sparkX = SC_EvalI(p, &h->sparkXY[0]);
    hit->sparkY = SC_EvalI(p, &h->sparkXY[1]);
    // 9. facing and distances
    hit->p1Flip = SC_EvalI(p, &h->p1Facing) < 0;
    // Only the sign is kept, so 5 counts as 1. A non-zero value also overrules p1facing: with
    // p1facing -1 and p1getp2facing 1, p1Flip ends as 0.
    int g = SC_EvalI(p, &h->p1GetP2Facing);
    hit->p1GetP2Facing = g > 0 ? 1 : g < 0 ? -1 : 0;
    if (g) hit->p1Flip = 0;
    hit->minDistX = SC_EvalI(p, &h->minDist[0]);
    hit->minDistY = SC_EvalI(p, &h->minDist[1]);
    hit->maxDistX = SC_EvalI(p, &h->maxDist[0]);
    hit->maxDistY = SC_EvalI(p, &h->maxDist[1]);
    hit->p2Facing = SC_EvalI(p, &h->p2Facing);
    // Unlike p1GetP2Facing, an out-of-range number is not cut down to its sign but dropped: 2
    // gives 0, not 1.
    if (hit->p2Facing < -1 || hit->p2Facing > 1) {
        SC_Warn(p, c, "Illegal p2facing parameter");
        hit->p2Facing = 0;
    }
    // 10. ground
    hit->groundType = h->groundType;
    hit->groundHitTime = SC_EvalI(p, &h->groundHitTime);
    if (hit->groundHitTime < 0) {
        SC_Warn(p, c, "negative ground.p2hittime");
        hit->groundHitTime = 0;
    }
    hit->groundSlideTime = SC_EvalI(p, &h->groundSlideTime);
    if (hit->groundSlideTime < 0) {
        SC_Warn(p, c, "negative ground.p2slidetime");
        hit->groundSlideTime = 0;
    }
    hit->groundVelX = SC_EvalF(p, &h->groundVel[0]);
    hit->groundVelY = SC_EvalF(p, &h->groundVel[1]);
    // A hit with vertical ground velocity makes the target stand unless forcestand was written,
    // even as 0. This must follow the evaluation of forceStand further up, which would otherwise
    // overwrite it.
    if (hit->groundVelY != 0 && !h->forceStandGiven) hit->forceStand = 1;
    hit->groundCornerPush = SC_EvalF(p, &h->groundCornerPush);
    // 11. air
    hit->airType = h->airType;
    hit->airAnimType = h->airAnimType;
    hit->airHitTime = SC_EvalI(p, &h->airHitTime);
    if (hit->airHitTime < 0) {
        SC_Warn(p, c, "negative air.p2hittime");
        hit->airHitTime = 0;
    }
    hit->airFall = SC_EvalFTrunc(p, &h->airFall);
    hit->airVelX = SC_EvalF(p, &h->airVel[0]);
    hit->airVelY = SC_EvalF(p, &h->airVel[1]);
    hit->airCornerPush = SC_EvalF(p, &h->airCornerPush);
    // 12. down
    hit->downBounce = SC_EvalI(p, &h->downBounce) != 0;
    hit->downHitTime = SC_EvalI(p, &h->downHitTime);
    if (hit->downHitTime < 0) {
        SC_Warn(p, c, "negative down.p2hittime");
        hit->downHitTime = 0;
    }
    hit->downVelX = SC_EvalF(p, &h->downVel[0]);
    hit->downVelY = SC_EvalF(p, &h->downVel[1]);
    hit->downCornerPush = SC_EvalF(p, &h->downCornerPush);
    // 13. guard
    hit->guardVel = SC_EvalF(p, &h->guardVel);
    struct {
        int *field;
        const Expr *e;
        const char *msg;
    } guards[] = {{&hit->guardHitTime, &h->guardHitTime, "negative guard.p2hittime"},
                  {&hit->guardSlideTime, &h->guardSlideTime, "negative guard.p2slidetime"},
                  {&hit->guardCtrlTime, &h->guardCtrlTime, "negative guard.p2ctrltime"}};
    // Same scheme as the sounds, but a negative time falls back to 0.
    for (auto &s : guards) {
        *s.field = SC_EvalI(p, s.e);
        if (*s.field < 0) {
            SC_Warn(p, c, "%s", s.msg);
            *s.field = 0;
        }
    }
    hit->guardDist = SC_EvalI(p, &h->guardDist);
    hit->guardP2ShakeTime = SC_EvalI(p, &h->guardPauseTime[1]);
    if (hit->guardP2ShakeTime < 0) {
        SC_Warn(p, c, "negative guard.p2shaketime");
        hit->guardP2ShakeTime = 0;
    }
    hit->guardP1PauseTime = SC_EvalI(p, &h->guardPauseTime[0]);
    if (hit->guardP1PauseTime < 0) {
        SC_Warn(p, c, "negative guard.p1pausetime");
        hit->guardP1PauseTime = 0;
    }
    // The one-tick reduction for older characters comes after the negative check, so the result
    // can't drop below 0. No controller type is tested here.
    if (old && hit->guardP1PauseTime > 0) hit->guardP1PauseTime--;
    hit->guardCornerPush = SC_EvalF(p, &h->guardCornerPush);
    hit->airGuardVelX = SC_EvalF(p, &h->airGuardVel[0]);
    hit->airGuardVelY = SC_EvalF(p, &h->airGuardVel[1]);
    hit->airGuardCtrlTime = SC_EvalI(p, &h->airGuardCtrlTime);
    if (hit->airGuardCtrlTime < 0) {
        SC_Warn(p, c, "negative airguard.p2ctrltime");
        hit->airGuardCtrlTime = 0;
    }
    hit->airGuardCornerPush = SC_EvalF(p, &h->airGuardCornerPush);
    hit->yAccel = SC_EvalF(p, &h->yAccel);
    // 14. palette effect and shakes
    SCtrl_ApplyPalFX(&hit->palFX, &h->palFX, p, c);
    SCtrl_ApplyEnvShake(&h->envShake, &hit->envShake, p, c);
    SCtrl_ApplyEnvShake(&h->fallEnvShake, &hit->fallEnvShake, p, c);
}

// slot indexes the player's array directly and must already be from 0 to 7; SC_RunHitOverride sees
// to that. Whatever the slot held in these fields is replaced.
void SCtrl_ApplyHitOverride(int slot, PlayerRec *p, const HitOverrideParams *h, const StateController *c) {
    HitOverrideSlot &s = p->hitOverride[slot];
    s.active = 1;
    s.attr = h->attr;
    s.stateno = SC_EvalI(p, &h->stateNo);
    if (s.stateno < -1) {
        SC_Warn(p, c, "Illegal hitoverride stateno.");
        s.stateno = -1;
    }
    s.time = SC_EvalI(p, &h->time);
    // -1 is accepted as given; a lower time becomes 1, which is also the default.
    if (s.time < -1) {
        SC_Warn(p, c, "Illegal hitoverride time.");
        s.time = 1;
    }
    s.forceAir = SC_EvalI(p, &h->forceAir);
}

// ---------------------------------------------------------------- the controllers

namespace {

// The hit parameters of HitDef and ReversalDef into a new record (ReversalDef's reversal.attr
// read first, when reversal is set).
int ReadHit(SCRead &r, bool reversal) {
    // The record is attached to the controller, where RunHit later finds it as c->params. On a
    // failure below it is not released here.
    HitDefParams *h = (HitDefParams *)SC_NewParams(r.c, sizeof(HitDefParams));
    if (!h) return 0;
    if (reversal) {
        // reversal.attr is required, unlike the plain attr, which the shared reader treats as
        // optional. Both end up in the record, in separate fields.
        const char *v = SC_Value(r, "reversal.attr"_key);
        if (!v) {
            SL_ErrorRing("Missing reversal.attr parameter\n");
            return 0;
        }
        h->reversalAttr = Hit_ParseAttr(v, nullptr);
        if (h->reversalAttr < 0) {
            SL_ErrorRing("Invalid reversal.attr: %s\n", v);
            return 0;
        }
    }
    if (!SC_ReadHitDefParams(r, h)) {
        SL_ErrorRing(reversal ? "Error parsing Reversaldef\n" : "Error parsing Hitdef\n");
        return 0;
    }
    return 1;
}

// Evaluates the controller's record straight into the player's active hit, then applies what
// SCtrl_ApplyHitDef leaves open.
void RunHit(PlayerRec *p, StateController *c, bool reversal) {
    HitDefRec *hit = &p->hitDef;
    // Both values are saved first because the evaluation overwrites them in place.
    int juggle = hit->juggle;
    int guardDist = hit->guardDist;
    SCtrl_ApplyHitDef(p, (const HitDefParams *)c->params, hit, c);
    hit->active = 1;
    // Only a ReversalDef clears this mark; a HitDef leaves it as it stands.
    if (reversal) hit->onceUsed = 0;
    hit->juggle = juggle; // a HitDef's air.juggle never replaces the state's juggle points
    // Scaling works on the freshly evaluated damage, so running the controller again does not
    // scale an already scaled number.
    hit->damage = Player_ScaleDamage(p, hit->damage);
    hit->guardDamage = Player_ScaleDamage(p, hit->guardDamage);
    // A guard.dist that was left out, or that evaluates to -1, keeps the earlier distance: with
    // 160 in place before, 160 stays.
    if (hit->guardDist == -1) hit->guardDist = guardDist;
    FightRec *w = p->fight;
    // The counter belongs to the fight, so hits of different players draw from one sequence. At 41
    // this hit gets 41 and the next one 42.
    hit->serial = w->hitSerial++;
    // Comes last, when the hit's fields have their final values.
    hitphase::SyncView(p);
}

} // namespace

// Returns 1 when the whole record was read and 0 otherwise, as do the other two readers.
int SC_ReadHitDef(SCRead &r) {
    return ReadHit(r, false);
}

int SC_ReadReversalDef(SCRead &r) {
    return ReadHit(r, true);
}

int SC_ReadHitOverride(SCRead &r) {
    HitOverrideParams *h = (HitOverrideParams *)SC_NewParams(r.c, sizeof(HitOverrideParams));
    if (!h) return 0;
    if (!ReadHitOverride(r, h)) {
        SL_ErrorRing("Error parsing HitOverride\n");
        return 0;
    }
    return 1;
}

int SC_RunHitDef(PlayerRec *p, StateController *c, PlayerRelations *) {
    RunHit(p, c, false);
    return 0;
}

int SC_RunReversalDef(PlayerRec *p, StateController *c, PlayerRelations *) {
    RunHit(p, c, true);
    return 0;
}

// The slot is checked here, before it is used as an index: 8 or -1 gives a warning and then acts
// on slot 0.
int SC_RunHitOverride(PlayerRec *p, StateController *c, PlayerRelations *) {
    int slot = SC_EvalI(p, &c->e[0]);
    if (slot < 0 || slot > 7) {
        SC_Warn(p, c, "illegal override slot: 0 assumed");
        slot = 0;
    }
    SCtrl_ApplyHitOverride(slot, p, (const HitOverrideParams *)c->params, c);
    return 0;
}

void SC_FreeHitDef(StateController *c) {
    SCtrl_FreeHitDef((HitDefParams *)c->params);
}

// Releases the three expressions of the record; the slot expression lives in the controller's e[0]
// and is not touched here.
void SC_FreeHitOverride(StateController *c) {
    HitOverrideParams *h = (HitOverrideParams *)c->params;
    Expr_Free(&h->stateNo);
    Expr_Free(&h->time);
    Expr_Free(&h->forceAir);
}
