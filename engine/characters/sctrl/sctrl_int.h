// Internal: what the controller reader, the dispatcher and the controller families share
// (reading helpers, warnings that name the controller's line, evaluation shorthands).
#ifndef TK_CHARACTERS_SCTRL_SCTRL_INT_H
#define TK_CHARACTERS_SCTRL_SCTRL_INT_H

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/statelang/params.h"
#include "engine/characters/hitint.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/support/satmath.h"

struct TxtParse;

// One controller group being read.
struct SCRead {
    TxtParse *tp;
    StateController *c;
    CharData *chr;
    const char *name; // the lower-cased type name
    // 1 when the group holds none of the keys the reads ask for (see SC_HasKeysFrom): each read
    // gives its default without searching the group.
    int noKeys = 0;
    // The group's key filter (null: none): a read of a key the filter rules out gives its
    // default without a search. A controller group is asked for many keys, most of them absent.
    const TxtKeyFilter *filter = nullptr;

    // The hashes of the keys the type's row lists (sorted; null: not checked, as in an optimised
    // build), and the first key read that the row does not list (empty: none). Every read passes
    // through Absent.
    const std::vector<uint32_t> *listed = nullptr;
    mutable char unlisted[64] = {};

    // filter: the key filter of the current group of tp (TP_GetKeyFilter), which outlives the
    // read; null when there is none.
    SCRead(TxtParse *tp, StateController *c, CharData *chr, const char *name, const TxtKeyFilter *filter)
        : tp(tp), c(c), chr(chr), name(name), filter(filter) {}
    // Whether a read of key finds nothing, known without a search.
    bool Absent(const TxtKey &key) const {
        if (listed && !unlisted[0] && !std::binary_search(listed->begin(), listed->end(), key.hash))
            snprintf(unlisted, sizeof unlisted, "%.*s", (int)key.length, key.text);
        return noKeys || (filter && !filter->MayHold(key));
    }
    // The unlisted key of a read within this one's group.
    void TakeUnlisted(const SCRead &inner) {
        if (!unlisted[0] && inner.unlisted[0]) memcpy(unlisted, inner.unlisted, sizeof unlisted);
    }
};

// ---- reading (each returns 1, or 0 when the group is to be rejected)
//
// Keys are TxtKeys: a literal key's hash is worked out at compile time; a key made at run time
// is TxtKey::Of(text).

// 1 when a line of the current group of tp begins with prefix (without ASCII case): only then
// can the group hold a key that begins with it. filter: the group's key filter, or null.
int SC_HasKeysFrom(TxtParse *tp, const TxtKeyFilter *filter, const char *prefix);
// (In line: a controller's reader asks for many keys, most of which its group does not hold.)
// Value of key in the group, or null.
inline const char *SC_Value(SCRead &r, const TxtKey &key) {
    return r.Absent(key) ? nullptr : TP_GetValue(r.tp, key);
}
// The expression of a value SC_Value found (null: absent) compiled as int / float over the
// default (absent: the default).
inline int SC_IntOf(SCRead &r, const char *value, Expr *target, int32_t def) {
    return Param_CompileInt(value, target, r.chr, def);
}
inline int SC_FloatOf(SCRead &r, const char *value, Expr *target, float def) {
    return Param_CompileFloat(value, target, r.chr, def);
}
// The same for the value of key.
inline int SC_Int(SCRead &r, const TxtKey &key, Expr *target, int32_t def) {
    return SC_IntOf(r, SC_Value(r, key), target, def);
}
inline int SC_Float(SCRead &r, const TxtKey &key, Expr *target, float def) {
    return SC_FloatOf(r, SC_Value(r, key), target, def);
}
// out = prefix (null: none) + key, cut to size - 1 characters; the key of the readers below that
// take a prefix.
void SC_JoinKey(char *out, size_t size, const char *prefix, const char *key);
// As above, the key being prefix + key.
int SC_IntP(SCRead &r, const char *prefix, const char *key, Expr *target, int32_t def);
int SC_FloatP(SCRead &r, const char *prefix, const char *key, Expr *target, float def);
// The comma-separated list of key (format of Param_ReadList) into targets; *got values read
// (0 when the key is absent). The whole value must be used: text after the values rejects.
int SC_List(SCRead &r, const TxtKey &key, const char *fmt, Expr *const *targets, int *got);
int SC_ListOf(SCRead &r, const char *value, const char *fmt, Expr *const *targets, int *got);
int SC_ListP(SCRead &r, const char *prefix, const char *key, const char *fmt, Expr *const *targets, int *got);
// Int defaults into n expressions.
void SC_SetInts(Expr *e, int n, int32_t v);
void SC_SetFloats(Expr *e, int n, float v);
// Copies src into dst (dst freed first); 0 after an allocation failure.
int SC_Copy(Expr *dst, const Expr *src);
void SC_FreeN(Expr *e, int n);

// Parameter groups shared by several types (prefix: the key prefix, "" for none).
int SC_ReadHitDefParams(SCRead &r, HitDefParams *rec);
int SC_ReadAfterImageParams(SCRead &r, AfterImageParams *rec, const char *prefix);
// A hit's palette effect (palfx.* keys) and screen shakes (prefix "envshake.", "fall.envshake.") of
// the group outer reads, each read with its own key search (most groups hold none of them).
int SC_ReadPalFXGroup(SCRead &outer, PalFXParams *rec);
int SC_ReadEnvShakeGroup(SCRead &outer, const char *prefix, EnvShakeParams *rec);

// ---- the controllers: the reader, runner and release each row of the type table
// (sctrl_types.inc) names

#define SCTRL_TYPE(id, name, code, read, run, release, minVersion, params)                                   \
    int SC_Read##read(SCRead &r);                                                                            \
    int SC_Run##run(PlayerRec *p, StateController *c, PlayerRelations *ctx);                                 \
    void SC_Free##release(StateController *c);
#include "engine/characters/sctrl/sctrl_types.inc"
#undef SCTRL_TYPE

// Frees the per-type record of c (by its type's row) and sets params to null.
void SC_FreeParams(StateController *c);
// A zeroed per-type record of size bytes, set as c's params (from the state table's arena
// while one reads); null (out of memory marked) when memory runs out.
void *SC_NewParams(StateController *c, size_t size);

// ---- running

// Player warning naming the controller's line: "%-4i: Warning: Player %s (%i) in state %i
// (line %i): %s\n" (without the line when the controller has no source record).
void SC_Warn(PlayerRec *p, const StateController *c, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// ---- evaluation
//
// The numbers a controller computes with come through SC_EvalI: an int parameter's value held to
// -SC_INT_LIMIT .. SC_INT_LIMIT, so that a controller's sum of two of them, its "+ 1", its
// negation and its doubling never overflow, whatever number the character file holds (a time of
// 2147483647 ticks lasts no longer than one of 1073741823). SC_EvalIOrUnset does the same for a
// parameter whose default marks it as not given (SCTRL_UNSET_INT, kept as it is). A value a
// controller only keeps or compares as it is given (a variable's value, an ID, a number written
// to the clipboard) is read whole with SC_EvalWhole.
enum : int32_t { SC_INT_LIMIT = 0x3FFFFFFF };

inline int32_t SC_HoldInt(int32_t v) {
    return v > SC_INT_LIMIT ? SC_INT_LIMIT : v < -SC_INT_LIMIT ? -SC_INT_LIMIT : v;
}
inline int32_t SC_EvalI(PlayerRec *p, const Expr *e) {
    return SC_HoldInt(Expr_EvalInt(p, e, 1));
}
inline int32_t SC_EvalI(PlayerRec *p, const Expr &e) {
    return SC_EvalI(p, &e);
}
inline int32_t SC_EvalIOrUnset(PlayerRec *p, const Expr *e) {
    const int32_t v = Expr_EvalInt(p, e, 1);
    return v == SCTRL_UNSET_INT ? v : SC_HoldInt(v);
}
inline int32_t SC_EvalIOrUnset(PlayerRec *p, const Expr &e) {
    return SC_EvalIOrUnset(p, &e);
}
inline int32_t SC_EvalWhole(PlayerRec *p, const Expr *e) {
    return Expr_EvalInt(p, e, 1);
}
inline int32_t SC_EvalWhole(PlayerRec *p, const Expr &e) {
    return Expr_EvalInt(p, &e, 1);
}
inline float SC_EvalF(PlayerRec *p, const Expr *e) {
    return Expr_EvalFloat(p, e);
}
inline float SC_EvalF(PlayerRec *p, const Expr &e) {
    return Expr_EvalFloat(p, &e);
}
// A float parameter a controller keeps as a whole number: truncated toward zero, held to the int
// range (NaN gives 0).
inline int32_t SC_EvalFTrunc(PlayerRec *p, const Expr *e) {
    return SatTrunc(Expr_EvalFloat(p, e));
}

#endif
