// Trigger compiler: names, redirections, arguments, comparison forms.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/records/playerrec.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/numscan.h"
#include "engine/statelang/params.h"
#include "engine/statelang/sl_alloc.h"
#include "engine/statelang/sl_report.h"
#include "engine/support/namehash.h"
#include "engine/support/util.h"

namespace {

// TF_FLOAT is the starting value of an item's isFloat, which decides how its comparison numbers
// are read. TF_AXIS makes Trig_Compile demand an axis letter after the name, as in "vel x".
enum { TF_FLOAT = 1, TF_AXIS = 2 };

// One row of the name tables. A row only seeds a TriggerItem: Trig_Compile may later replace the
// code (numhelper followed by a parenthesis), the param (win, stagevar) or the float flag (const,
// gethitvar).
struct TrigName {
    const char *name;
    int code;
    int flags;
    // Tells apart names that share one code: frontedgedist and frontedgebodydist both compile to
    // TRIG_FRONTEDGEDIST, with param 0 and 1.
    int param;
};

// Names must be written in lower case, since ReadIdent lowers what it reads before the look-up and
// the comparison is exact. Two names may share a code (time and statetime, name and p1name). The
// position of a row is also the index that Trig_Name takes, so reordering rows changes what that
// function gives for an index.
const TrigName kNames[] = {
    {"time", TRIG_TIME, 0, 0},
    {"statetime", TRIG_TIME, 0, 0},
    {"animtime", TRIG_ANIMTIME, 0, 0},
    {"animelem", TRIG_ANIMELEM, 0, 0},
    {"anim", TRIG_ANIM, 0, 0},
    {"pos", TRIG_POS, TF_FLOAT | TF_AXIS, 0},
    {"screenpos", TRIG_SCREENPOS, TF_FLOAT | TF_AXIS, 0},
    {"vel", TRIG_VEL, TF_FLOAT | TF_AXIS, 0},
    {"timemod", TRIG_TIMEMOD, 0, 0},
    {"p2dist", TRIG_P2DIST, TF_FLOAT | TF_AXIS, 0},
    {"p2bodydist", TRIG_P2BODYDIST, TF_FLOAT | TF_AXIS, 0},
    {"p2life", TRIG_P2LIFE, 0, 0},
    {"frontedgedist", TRIG_FRONTEDGEDIST, 0, 0},
    {"frontedgebodydist", TRIG_FRONTEDGEDIST, 0, 1},
    {"backedgedist", TRIG_BACKEDGEDIST, 0, 0},
    {"backedgebodydist", TRIG_BACKEDGEDIST, 0, 1},
    {"life", TRIG_LIFE, 0, 0},
    {"lifemax", TRIG_LIFEMAX, 0, 0},
    {"power", TRIG_POWER, 0, 0},
    {"powermax", TRIG_POWERMAX, 0, 0},
    {"alive", TRIG_ALIVE, 0, 0},
    {"command", TRIG_COMMAND, 0, 0},
    {"camerapos", TRIG_CAMERAPOS, TF_FLOAT | TF_AXIS, 0},
    {"camerazoom", TRIG_CAMERAZOOM, TF_FLOAT, 0},
    {"ailevel", TRIG_AILEVEL, 0, 0},
    {"hitcount", TRIG_HITCOUNT, 0, 0},
    {"uniqhitcount", TRIG_UNIQHITCOUNT, 0, 0},
    {"movehit", TRIG_MOVEHIT, 0, 0},
    {"moveguarded", TRIG_MOVEGUARDED, 0, 0},
    {"movecontact", TRIG_MOVECONTACT, 0, 0},
    {"movereversed", TRIG_MOVEREVERSED, 0, 0},
    {"inguarddist", TRIG_INGUARDDIST, 0, 0},
    {"stateno", TRIG_STATENO, 0, 0},
    {"prevstateno", TRIG_PREVSTATENO, 0, 0},
    {"p2stateno", TRIG_P2STATENO, 0, 0},
    {"statetype", TRIG_STATETYPE, 0, 0},
    {"p2statetype", TRIG_P2STATETYPE, 0, 0},
    {"movetype", TRIG_MOVETYPE, 0, 0},
    {"p2movetype", TRIG_P2MOVETYPE, 0, 0},
    {"ctrl", TRIG_CTRL, 0, 0},
    {"hitdefattr", TRIG_HITDEFATTR, 0, 0},
    {"random", TRIG_RANDOM, 0, 0},
    {"numproj", TRIG_NUMPROJ, 0, 0},
    {"p1name", TRIG_NAME, 0, 0},
    {"name", TRIG_NAME, 0, 0},
    {"p2name", TRIG_P2NAME, 0, 0},
    {"p3name", TRIG_P3NAME, 0, 0},
    {"p4name", TRIG_P4NAME, 0, 0},
    {"authorname", TRIG_AUTHORNAME, 0, 0},
    {"numpartner", TRIG_NUMPARTNER, 0, 0},
    {"numenemy", TRIG_NUMENEMY, 0, 0},
    {"id", TRIG_ID, 0, 0},
    {"facing", TRIG_FACING, 0, 0},
    {"hitfall", TRIG_HITFALL, 0, 0},
    {"hitshakeover", TRIG_HITSHAKEOVER, 0, 0},
    {"hitover", TRIG_HITOVER, 0, 0},
    {"hitvel", TRIG_HITVEL, TF_FLOAT | TF_AXIS, 0},
    {"hitpausetime", TRIG_HITPAUSETIME, 0, 0},
    {"canrecover", TRIG_CANRECOVER, 0, 0},
    {"palno", TRIG_PALNO, 0, 0},
    {"winperfect", TRIG_WINPERFECT, 0, 0},
    {"drawgame", TRIG_DRAWGAME, 0, 0},
    {"matchover", TRIG_MATCHOVER, 0, 0},
    {"gametime", TRIG_GAMETIME, 0, 0},
    {"roundno", TRIG_ROUNDNO, 0, 0},
    {"roundstate", TRIG_ROUNDSTATE, 0, 0},
    {"matchno", TRIG_MATCHNO, 0, 0},
    {"roundsexisted", TRIG_ROUNDSEXISTED, 0, 0},
    {"teamside", TRIG_TEAMSIDE, 0, 0},
    {"teammode", TRIG_TEAMMODE, 0, 0},
    {"ishometeam", TRIG_ISHOMETEAM, 0, 0},
    {"numexplod", TRIG_NUMEXPLOD, 0, 0},
    {"numtarget", TRIG_NUMTARGET, 0, 0},
    {"gethitvar", TRIG_GETHITVAR, 0, 0},
    {"const", TRIG_CONST, 0, 0},
    {"stagevar", TRIG_STAGEVAR, 0, 0},
    {"tickspersecond", TRIG_TICKSPERSECOND, 0, 0},
    {"ishelper", TRIG_ISHELPER, 0, 0},
    {"numhelper", TRIG_NUMHELPER, 0, 0},
    {"parentdist", TRIG_PARENTDIST, TF_FLOAT | TF_AXIS, 0},
    {"rootdist", TRIG_ROOTDIST, TF_FLOAT | TF_AXIS, 0},
    {"standby", TRIG_STANDBY, 0, 0},
    {"gamewidth", TRIG_GAMEWIDTH, TF_FLOAT, 0},
    {"gameheight", TRIG_GAMEHEIGHT, TF_FLOAT, 0},
    {"screenwidth", TRIG_SCREENWIDTH, TF_FLOAT, 0},
    {"screenheight", TRIG_SCREENHEIGHT, TF_FLOAT, 0},
    {"backedge", TRIG_BACKEDGE, TF_FLOAT, 0},
    {"frontedge", TRIG_FRONTEDGE, TF_FLOAT, 0},
    {"leftedge", TRIG_LEFTEDGE, TF_FLOAT, 0},
    {"rightedge", TRIG_RIGHTEDGE, TF_FLOAT, 0},
    {"topedge", TRIG_TOPEDGE, TF_FLOAT, 0},
    {"bottomedge", TRIG_BOTTOMEDGE, TF_FLOAT, 0},
    {"pi", TRIG_PI, TF_FLOAT, 0},
    {"e", TRIG_E, TF_FLOAT, 0},
    {"ifelse", TRIG_IFELSE, 0, 0},
    {"log", TRIG_LOG, TF_FLOAT, 0},
    {"sin", TRIG_SIN, TF_FLOAT, 0},
    {"cos", TRIG_COS, TF_FLOAT, 0},
    {"tan", TRIG_TAN, TF_FLOAT, 0},
    {"asin", TRIG_ASIN, TF_FLOAT, 0},
    {"acos", TRIG_ACOS, TF_FLOAT, 0},
    {"atan", TRIG_ATAN, TF_FLOAT, 0},
    {"exp", TRIG_EXP, TF_FLOAT, 0},
    {"ln", TRIG_LN, TF_FLOAT, 0},
    {"abs", TRIG_ABS, 0, 0},
    {"floor", TRIG_FLOOR, 0, 0},
    {"ceil", TRIG_CEIL, 0, 0},
    {"animelemtime", TRIG_ANIMELEMTIME, 0, 0},
    {"animexist", TRIG_ANIMEXIST, 0, 0},
    {"selfanimexist", TRIG_SELFANIMEXIST, 0, 0},
    {"playeridexist", TRIG_PLAYERIDEXIST, 0, 0},
    {"projhittime", TRIG_PROJHITTIME, 0, 0},
    {"projguardedtime", TRIG_PROJGUARDEDTIME, 0, 0},
    {"projcontacttime", TRIG_PROJCONTACTTIME, 0, 0},
    {"numprojid", TRIG_NUMPROJID, 0, 0},
    {"var", TRIG_VAR, 0, 0},
    {"fvar", TRIG_FVAR, TF_FLOAT, 0},
    {"sysvar", TRIG_SYSVAR, 0, 0},
    {"sysfvar", TRIG_SYSFVAR, TF_FLOAT, 0},
    {"projcanceltime", TRIG_PROJCANCELTIME, 0, 0},
    {"animelemno", TRIG_ANIMELEMNO, 0, 0},
    {"const240p", TRIG_CONST240P, TF_FLOAT, 0},
    {"const480p", TRIG_CONST480P, TF_FLOAT, 0},
    {"const720p", TRIG_CONST720P, TF_FLOAT, 0},
    {"cond", TRIG_COND, 0, 0},
};

// Names followed by a parameter written into the name (wintime, projhit1200).
const TrigName kPrefixNames[] = {
    {"win", TRIG_WIN, 0, 0},
    {"lose", TRIG_LOSE, 0, 0},
    {"projhit", TRIG_PROJHIT, 0, 0},
    {"projguarded", TRIG_PROJGUARDED, 0, 0},
    {"projcontact", TRIG_PROJCONTACT, 0, 0},
};

// The order is part of the contract: the position here is the operand compiled for const(...), and
// Const_IsFloat and Const_IsScaled test these positions as bare numbers. Inserting a name in the
// middle shifts all later ones and both functions must follow. The list has to fill CONST_COUNT
// entries, because a missing one would be a null pointer that reaches strlen when the index is
// built.
const char *const kConstNames[CONST_COUNT] = {
    "data.life",
    "data.power",
    "data.attack",
    "size.attack.z.width.front",
    "size.attack.z.width.back",
    "data.airjuggle",
    "size.attack.dist",
    "size.proj.attack.dist",
    "data.defence",
    "data.fall.defence_mul",
    "data.liedown.time",
    "size.xscale",
    "size.yscale",
    "size.ground.back",
    "size.ground.front",
    "size.air.back",
    "size.air.front",
    "size.height",
    "size.proj.doscale",
    "size.head.pos.x",
    "size.head.pos.y",
    "size.mid.pos.x",
    "size.mid.pos.y",
    "size.shadowoffset",
    "velocity.walk.fwd.x",
    "velocity.walk.back.x",
    "velocity.walk.up.x",
    "velocity.walk.down.x",
    "velocity.run.fwd.x",
    "velocity.run.fwd.y",
    "velocity.run.back.x",
    "velocity.run.back.y",
    "velocity.run.down.x",
    "velocity.run.down.y",
    "velocity.run.up.x",
    "velocity.run.up.y",
    "velocity.jump.y",
    "velocity.jump.neu.x",
    "velocity.jump.fwd.x",
    "velocity.jump.back.x",
    "velocity.jump.up.x",
    "velocity.jump.down.x",
    "velocity.runjump.y",
    "velocity.runjump.fwd.x",
    "velocity.runjump.back.x",
    "velocity.runjump.up.x",
    "velocity.runjump.down.x",
    "movement.airjump.num",
    "movement.airjump.height",
    "velocity.airjump.y",
    "velocity.airjump.neu.x",
    "velocity.airjump.fwd.x",
    "velocity.airjump.back.x",
    "velocity.airjump.up.x",
    "velocity.airjump.down.x",
    "movement.yaccel",
    "movement.stand.friction",
    "movement.crouch.friction",
    "data.sparkno",
    "data.guard.sparkno",
    "data.ko.echo",
    "size.draw.offset.x",
    "size.draw.offset.y",
    "data.intpersistindex",
    "data.floatpersistindex",
    "velocity.air.gethit.groundrecover.x",
    "velocity.air.gethit.groundrecover.y",
    "velocity.air.gethit.airrecover.mul.x",
    "velocity.air.gethit.airrecover.mul.y",
    "velocity.air.gethit.airrecover.add.x",
    "velocity.air.gethit.airrecover.add.y",
    "velocity.air.gethit.airrecover.back",
    "velocity.air.gethit.airrecover.fwd",
    "velocity.air.gethit.airrecover.up",
    "velocity.air.gethit.airrecover.down",
    "movement.stand.friction.threshold",
    "movement.crouch.friction.threshold",
    "movement.air.gethit.groundlevel",
    "movement.air.gethit.groundrecover.ground.threshold",
    "movement.air.gethit.groundrecover.groundlevel",
    "movement.air.gethit.airrecover.threshold",
    "movement.air.gethit.airrecover.yaccel",
    "movement.air.gethit.trip.groundlevel",
    "movement.down.bounce.offset.x",
    "movement.down.bounce.offset.y",
    "movement.down.bounce.yaccel",
    "movement.down.bounce.groundlevel",
    "movement.down.friction.threshold",
};

// Per byte: 1 for a blank (' ', '\t', '\r', '\n'): a look-up, asked of every blank skipped.
struct BlankBytes {
    bool v[256];
    // The casts to unsigned char matter where plain char is signed: a byte above 127 would
    // otherwise give a negative index. The zero byte stays unmarked, which is what stops
    // SkipBlanks at the end of a string.
    constexpr BlankBytes() : v() {
        v[(unsigned char)' '] = v[(unsigned char)'\t'] = v[(unsigned char)'\r'] = v[(unsigned char)'\n'] =
            true;
    }
};
constexpr BlankBytes kBlankByte;
bool IsBlank(char c) {
    return kBlankByte.v[(unsigned char)c];
}
// Per byte: the identifier character in lower case, or 0 for a byte that is none (a look-up
// rather than four ranges: every trigger name of a load is read through it); with `dot`, '.' is
// a name character too (the names in const(...), gethitvar(...) and stagevar(...)).
struct IdentBytes {
    char v[256];
    // Each entry holds the lowered character itself, so one look-up both tests and converts: 'A'
    // gives 'a', '_' gives '_', and '-' gives 0. The zero byte maps to 0 too, so loops that read
    // through the table end at the terminator.
    constexpr explicit IdentBytes(bool dot) : v() {
        for (int c = 0; c < 256; ++c)
            v[c] = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || (dot && c == '.') ? (char)c
                   : (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A'))
                                            : (char)0;
    }
};
constexpr IdentBytes kIdentByte(false);
constexpr IdentBytes kNameByte(true);
// ASCII letters, digits and '_' (what isalnum gives in the "C" locale the engine runs in, without
// a call per character).
bool IsIdent(char c) {
    return kIdentByte.v[(unsigned char)c] != 0;
}
const char *SkipBlanks(const char *s) {
    while (IsBlank(*s))
        s++;
    return s;
}
bool EqNoCase(const char *a, const char *b) {
    // The loop ends at the first terminator of either string, and the last comparison is then true
    // only if both ended together: "simul" against "simulx" compares 0 with 'x' and fails.
    for (; *a && *b; a++, b++)
        if (ToLowerAscii(*a) != ToLowerAscii(*b)) return false;
    return *a == *b;
}

// A name read into a buffer is compared with the names of an index a word at a time: the
// buffer has a word of room after the longest name it takes (what lies there past the name's
// end is not looked at).
constexpr size_t kNameRoom = 8;
// The longest name in const(...), gethitvar(...), stagevar(...) and teammode's value, with its
// end.
constexpr size_t kNameCap = 128;

// Reads an identifier of at most TRIG_MAX_IDENT characters into out (lower case; out has
// TRIG_MAX_IDENT + 1 + kNameRoom bytes), its length into *len and the hash of what it wrote into
// *hash (NameHash_Step from kNameHashSeed). Returns the end, or null for an over-long identifier (with a
// message).
const char *ReadIdent(const char *s, char *out, size_t *len, uint32_t *hash) {
    // The loop accepts zero characters as well: text that begins with no identifier character
    // gives an empty name, length 0 and the bare seed as hash, and the return value equals s.
    // Callers find out through the failed look-up or test IsIdent first.
    int n = 0;
    const char *start = s;
    uint32_t h = kNameHashSeed;
    while (const char lower = kIdentByte.v[(unsigned char)*s]) {
        // Tested before the store, so exactly TRIG_MAX_IDENT characters are accepted and the
        // terminator still has its byte in out.
        if (n >= TRIG_MAX_IDENT) {
            SL_ErrorRing("Identifier too long (over %d characters): %.40s...\n", TRIG_MAX_IDENT, start);
            SL_SetError("Identifier too long: %.40s...", start);
            return nullptr;
        }
        out[n++] = lower;
        h = NameHash_Step(h, (unsigned char)lower);
        ++s;
    }
    out[n] = 0;
    *len = (size_t)n;
    *hash = h;
    return s;
}

// Whether the first len bytes at a and b are the same, compared a word at a time: both are
// readable in whole words up to len (rounded up).
inline bool SameWords(const char *a, const char *b, size_t len) {
    // Whole words are compared while more than 8 bytes remain; the last 1 to 8 go through the
    // mask. For len 11 the first word must match entirely, then len becomes 3. Because len <= 8 is
    // tested before the subtraction, the unsigned length cannot wrap.
    for (;; a += 8, b += 8, len -= 8) {
        // memcpy loads the words without asking for alignment, which a name buffer of plain chars
        // does not promise.
        uint64_t x, y;
        memcpy(&x, a, 8);
        memcpy(&y, b, 8);
        if (len <= 8) {
            // the bytes of the name only: the first len bytes in memory order
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            const uint64_t mask = len == 8 ? ~(uint64_t)0 : ~(~(uint64_t)0 >> (len * 8));
#else
            // For len 3 this is (1 << 24) - 1, which keeps the three lowest bytes, the first three
            // in memory on a little-endian machine. Length 8 is separate because shifting a 64-bit
            // value by 64 is undefined.
            const uint64_t mask = len == 8 ? ~(uint64_t)0 : ((uint64_t)1 << (len * 8)) - 1;
#endif
            return ((x ^ y) & mask) == 0;
        }
        if (x != y) return false;
    }
}

// Whether two names are the same, compared in line: names are a few characters, shorter than a
// call to strcmp costs.
bool SameName(const char *a, const char *b) {
    // Testing *a is enough to stop at either end: if b ends first, *a == *b fails there.
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// The redirection a name of length len is (REDIR_*), or 0: only the keywords of its first
// letter and length are compared.
int LookupRedirect(const char *id, size_t len) {
    // The name must already be in lower case, as ReadIdent leaves it. An empty name has a zero
    // first byte and ends in the default. The keywords under 'p' and 'e' differ in length, so at
    // most one SameName call is made for a name.
    switch (id[0]) {
    case 'p':
        return len == 6 && SameName(id, "parent")     ? REDIR_PARENT
               : len == 7 && SameName(id, "partner")  ? REDIR_PARTNER
               : len == 8 && SameName(id, "playerid") ? REDIR_PLAYERID
                                                      : 0;
    case 'r':
        return len == 4 && SameName(id, "root") ? REDIR_ROOT : 0;
    case 'h':
        return len == 6 && SameName(id, "helper") ? REDIR_HELPER : 0;
    case 't':
        return len == 6 && SameName(id, "target") ? REDIR_TARGET : 0;
    case 'e':
        return len == 5 && SameName(id, "enemy")       ? REDIR_ENEMY
               : len == 9 && SameName(id, "enemynear") ? REDIR_ENEMYNEAR
                                                       : 0;
    default:
        return 0;
    }
}

// Names to table indexes, open-addressed over 2^Bits slots and made once (a state file looks a
// name up for every trigger and constant it holds): a short multiplicative hash of the name and
// one comparison in most lookups, without the division a bucket count costs. The index keeps
// each name in words of its own, zero after the name, for SameWords.
template <int Bits> class NameIndex {
  public:
    // Keeps the first index of a name (the one a scan in table order finds).
    void Add(const char *name, int index) {
        // A linear probe from the hashed slot to the first free one. It relies on the table never
        // filling up, which the static_asserts beside the two uses ensure. memcmp is used here
        // instead of SameWords because the incoming name is an ordinary string with no readable
        // room promised after it.
        const size_t len = strlen(name);
        const uint32_t h = Raw(name);
        size_t at = Spread(h) & kMask;
        while (slots[at].used) {
            if (slots[at].len == len && !memcmp(Text(slots[at]), name, len)) return;
            at = (at + 1) & kMask;
        }
        const size_t word = words_.size();
        // len / 8 + 1 words leave at least one zero byte after the name: 4 characters take one
        // word, 8 characters take two. The slot stores a word offset, not a pointer, because this
        // resize may move the storage of the names added before.
        words_.resize(word + len / 8 + 1, 0);
        memcpy(words_.data() + word, name, len);
        slots[at] = {h, (uint32_t)word, (uint32_t)len, index, true};
    }
    // The index of the name of length len at name (readable in whole words past its end, as
    // kNameRoom gives), or -1; raw is its hash (NameHash_Step over its characters from kNameHashSeed).
    int Find(const char *name, size_t len, uint32_t raw) const {
        // Follows the same probe sequence as Add, so reaching an unused slot proves that the name
        // is absent. The full hash and the length are checked first, which spares reading the
        // stored words for most slots that merely collided.
        for (size_t at = Spread(raw) & kMask;; at = (at + 1) & kMask) {
            const Slot &s = slots[at];
            if (!s.used) return -1;
            if (s.raw == raw && s.len == len && SameWords(Text(s), name, len)) return s.index;
        }
    }

  private:
    static constexpr size_t kMask = ((size_t)1 << Bits) - 1;
    // Has to agree with folding NameHash_Step over the characters from kNameHashSeed, which is how
    // the callers of Find compute raw; if the two differed, the stored names would not be found.
    static uint32_t Raw(const char *s) { return NameHash_Of(s); }
    // The mask keeps only the low Bits bits, so the next higher bits are folded in first. With
    // Bits 9, bits 9 and up of the hash are shifted down and mixed into the nine that choose the
    // slot.
    static size_t Spread(uint32_t h) { return (size_t)(h ^ (h >> Bits)); }
    struct Slot {
        uint32_t raw;
        uint32_t word; // where the name's words begin
        uint32_t len;
        int index;
        bool used;
    };
    const char *Text(const Slot &s) const { return (const char *)(words_.data() + s.word); }
    // Value-initialized so that each slot starts with used false, the state that ends a probe.
    Slot slots[(size_t)1 << Bits] = {};
    std::vector<uint64_t> words_;
};

const TrigName *FindWholeName(const char *id, size_t len, uint32_t hash) {
    constexpr int kCount = (int)(sizeof kNames / sizeof kNames[0]);
    // Under half of the 512 slots may be taken. That keeps probes short and guarantees the free
    // slot on which Find ends for an unknown name. If the table outgrows this, raise the 9 and the
    // 512 together.
    static_assert(kCount * 2 < 512, "the name index needs free slots");
    // Built on the first call; the language makes the initialization of a local static happen once
    // even when threads race to it. After that the index is only read.
    static const NameIndex<9> byName = [] {
        NameIndex<9> m;
        for (int i = 0; i < kCount; i++)
            m.Add(kNames[i].name, i);
        return m;
    }();
    const int i = byName.Find(id, len, hash);
    return i < 0 ? nullptr : &kNames[i];
}

// The name id (of length len and hash `hash`, as ReadIdent gives them).
const TrigName *LookupName(const char *id, size_t len, uint32_t hash, int *prefixParamLen) {
    *prefixParamLen = -1;
    // Whole names go first because some of them begin with a prefix name: "winperfect" would
    // otherwise be taken as "win" with the rest "perfect", and "projhittime" as "projhit" with
    // "time". A whole match leaves *prefixParamLen at -1.
    if (const TrigName *t = FindWholeName(id, len, hash)) return t;
    // No prefix name begins another, so the order of this table does not decide the match. For
    // "projhit1200" the returned length is 7, and Trig_Compile reads the parameter from there on
    // in the identifier; "win" alone matches too, with nothing after the prefix.
    for (const TrigName &t : kPrefixNames) {
        size_t len = strlen(t.name);
        if (!strncmp(id, t.name, len)) {
            *prefixParamLen = (int)len;
            return &t;
        }
    }
    return nullptr;
}

// "=" or "!=" after blanks; sets *ne. Null when neither.
const char *ReadEqNe(const char *s, int *ne) {
    // The result points just past the operator, with the blanks after it still unread. A single
    // '!' gives null, as does any other character.
    s = SkipBlanks(s);
    if (*s == '=') {
        *ne = 0;
        return s + 1;
    }
    if (s[0] == '!' && s[1] == '=') {
        *ne = 1;
        return s + 2;
    }
    return nullptr;
}

// Number for a comparison: a float when isFloat, else an int. Null when none.
const char *ReadCmpNumber(const char *s, int isFloat, int32_t *i, float *f) {
    s = SkipBlanks(s);
    char *e = nullptr;
    const char *scanned = nullptr;
    // Num_ScanDouble is tried only while the decimal point is a dot; if it declines the text, or
    // the locale uses another point, strtod decides. Only *f is written in this branch and only *i
    // in the other, so callers set both to zero beforehand where they use both.
    if (isFloat) {
        double d;
        if (Num_DecimalPointIsDot() && Num_ScanDouble(s, &d, &scanned))
            e = (char *)scanned;
        else
            d = strtod(s, &e);
        if (e == s) return nullptr;
        *f = (float)d;
    } else {
        long long v;
        if (Num_ScanLong(s, &v, &scanned))
            e = (char *)scanned;
        else
            v = strtoll(s, &e, 10);
        // strtoll leaves its end pointer at the start when it finds no digits, which is how a
        // missing number is told from a real zero.
        if (e == s) return nullptr;
        // Values beyond 32 bits are clamped rather than wrapped: 3000000000 becomes 2147483647.
        // strtoll itself saturates at the limits of long long, so longer digit strings end at the
        // same clamp.
        if (v > INT32_MAX) v = INT32_MAX;
        if (v < INT32_MIN) v = INT32_MIN;
        *i = (int32_t)v;
    }
    return e;
}

// "(" name ")" for const, gethitvar and stagevar. Writes the lower-cased name (out has cap +
// kNameRoom bytes), its length into *len and its hash (NameHash_Step from kNameHashSeed) into *hash.
const char *ReadNameArg(const char *s, const char *trig, char *out, size_t cap, const char *whole,
                        size_t *len, uint32_t *hash) {
    // Blanks are accepted before the parenthesis and on both sides of the name, but not within it.
    // An empty name passes here and is left for the caller's look-up to judge. On success the
    // result points just after the closing parenthesis.
    s = SkipBlanks(s);
    if (*s != '(') {
        SL_ErrorRing("Need to specify %s(varname): %s\n", trig, whole);
        return nullptr;
    }
    s = SkipBlanks(s + 1);
    size_t n = 0;
    uint32_t h = kNameHashSeed;
    while (const char lower = kNameByte.v[(unsigned char)*s]) {
        // Keeps one byte of cap for the terminator, so with kNameCap the longest name accepted has
        // 127 characters. The kNameRoom bytes beyond cap are for the word reads of
        // NameIndex::Find, not for characters.
        if (n + 1 >= cap) {
            SL_ErrorRing("Name too long in: %s\n", whole);
            return nullptr;
        }
        out[n++] = lower;
        h = NameHash_Step(h, (unsigned char)lower);
        ++s;
    }
    out[n] = 0;
    *len = n;
    *hash = h;
    s = SkipBlanks(s);
    if (*s != ')') {
        SL_ErrorRing("Missing closing parenthesis: %s\n", whole);
        return nullptr;
    }
    return s + 1;
}

// Gives how many parenthesized arguments a code takes, and the format handed to Param_ReadArgItems
// with one 'n' for each; Trig_Compile compares the count read with this result. For 0, *fmt is
// left as it was. The numeric range means that any trigger code given a value from 320 to 351 is
// compiled as taking one argument, so new codes must be numbered with that in mind.
int ArgFormat(int code, const char **fmt) {
    if (code >= 320 && code <= 351) {
        *fmt = "n:)";
        return 1;
    }
    if (code == TRIG_LOG) {
        *fmt = "nn:)";
        return 2;
    }
    if (code == TRIG_IFELSE) {
        *fmt = "nnn:)";
        return 3;
    }
    return 0;
}

// Only triggers that depend on the version are listed; an unlisted one is accepted for all
// versions. Since versions from 1.1 on have returned already, the second group is refused for
// whatever gets this far.
bool VersionAllowed(int code, uint32_t version) {
    if (version >= TK_VERSION_1_1) return true; // every trigger (most characters)
    switch (code) {
    case TRIG_AILEVEL:
    case TRIG_STAGEVAR:
        return version >= TK_VERSION_1_0;
    case TRIG_CAMERAZOOM:
    case TRIG_SCREENWIDTH:
    case TRIG_SCREENHEIGHT:
    case TRIG_BACKEDGE:
    case TRIG_FRONTEDGE:
    case TRIG_LEFTEDGE:
    case TRIG_RIGHTEDGE:
    case TRIG_TOPEDGE:
    case TRIG_BOTTOMEDGE:
        return version >= TK_VERSION_1_1;
    default:
        return true;
    }
}

} // namespace

// ---------------------------------------------------------------- constants

const char *Const_Name(int index) {
    return (index >= 0 && index < CONST_COUNT) ? kConstNames[index] : nullptr;
}

// Indexes into kConstNames. For example 24 to 46 are the walk, run, jump and run-jump velocities,
// while 47 (movement.airjump.num) and 48 (movement.airjump.height) are integers and sit in the gap
// before 49. The result becomes isFloat of a const(...) item.
int Const_IsFloat(int i) {
    return i == 9 || i == 11 || i == 12 || (i >= 24 && i <= 46) || (i >= 49 && i <= 57) ||
           (i >= 65 && i <= 87);
}

// Independent of Const_IsFloat: 13 (size.ground.back) is scaled but an integer, and 11
// (size.xscale) is a float but not scaled. The gaps are deliberate positions in kConstNames, such
// as 47, a jump count, 56 and 57, the two frictions, and 67 and 68, the airrecover multipliers.
int Const_IsScaled(int i) {
    return i == 3 || i == 4 || i == 6 || i == 7 || (i >= 13 && i <= 17) || (i >= 19 && i <= 46) ||
           (i >= 48 && i <= 55) || i == 61 || i == 62 || i == 65 || i == 66 || (i >= 69 && i <= 87);
}

namespace {

// The constant named lowerName, of length len and hash `hash` (NameHash_Step over it from kNameHashSeed),
// in a buffer with kNameRoom bytes of room after it.
int ConstLookup(const char *lowerName, size_t len, uint32_t hash, int *index, int *isFloat) {
    // The index of each name (its first, as a scan finds), made once: a state file names
    // constants in many of its expressions.
    static_assert(CONST_COUNT * 2 < 256, "the name index needs free slots");
    // As in FindWholeName, the index is built on first use and only read afterwards. On a miss
    // *index and *isFloat are left untouched.
    static const NameIndex<8> byName = [] {
        NameIndex<8> m;
        for (int i = 0; i < CONST_COUNT; i++)
            m.Add(kConstNames[i], i);
        return m;
    }();
    const int i = byName.Find(lowerName, len, hash);
    if (i < 0) return 0;
    *index = i;
    *isFloat = Const_IsFloat(i);
    return 1;
}

} // namespace

// For callers with an ordinary string. ConstLookup reads the name in whole words, which could run
// past the end of the caller's string, so the name is copied and hashed on the way. The case is
// not changed: a name with capitals is not found. Names of 127 characters or more are refused at
// once.
int Const_Lookup(const char *lowerName, int *index, int *isFloat) {
    // a copy with room after it; every constant's name is shorter than the copy takes
    char name[kNameCap + kNameRoom];
    uint32_t h = kNameHashSeed;
    size_t len = 0;
    for (; lowerName[len]; ++len) {
        if (len + 1 >= kNameCap) return 0;
        name[len] = lowerName[len];
        h = NameHash_Step(h, (unsigned char)lowerName[len]);
    }
    name[len] = 0;
    return ConstLookup(name, len, h, index, isFloat);
}

// ---------------------------------------------------------------- items

const char *Trig_Name(int index, int *prefix) {
    // Numbers the two tables as one list: plain names first, then the prefix names with *prefix
    // set to 1. The index equal to the count of plain names gives "win". Null past the end lets a
    // caller walk the list from 0 without knowing its size.
    const int plain = (int)(sizeof kNames / sizeof kNames[0]);
    const int prefixed = (int)(sizeof kPrefixNames / sizeof kPrefixNames[0]);
    if (prefix) *prefix = 0;
    if (index < 0) return nullptr;
    if (index < plain) return kNames[index].name;
    if (index - plain < prefixed) {
        if (prefix) *prefix = 1;
        return kPrefixNames[index - plain].name;
    }
    return nullptr;
}

// Releases an item together with what it owns: its data and the redirection argument. What data
// points to depends on code: for TRIG_COND an array of three expressions, otherwise a string, both
// from malloc or calloc. The argument items of a function trigger are not owned here; they stand
// as separate entries in vals.
void TrigItem_Free(TriggerItem *item) {
    if (!item) return;
    if (item->data) {
        if (item->code == TRIG_COND) {
            Expr *br = (Expr *)item->data;
            for (int i = 0; i < 3; i++)
                Expr_Free(&br[i]);
        }
        free(item->data);
    }
    Expr_Free(&item->redirArg);
    SL_Release(item, item->inArena);
}

int TrigItem_Copy(const TriggerItem *src, TriggerItem *dst) {
    // inArena tells where the memory of dst itself came from, so it must survive the assignment
    // from src; TrigItem_Free hands it to SL_Release later.
    const int32_t inArena = dst->inArena;
    *dst = *src;
    dst->inArena = inArena;
    // The assignment has also copied src's redirection argument and data pointer. Both are cleared
    // before anything can fail, so that dst never holds src's string or branches and freeing one
    // item does not free the other's.
    dst->redirArg.count = 0;
    dst->data = nullptr;
    // Undoes the part already copied but leaves dst itself to the caller, with data still null
    // because it is only set once its copy is complete.
    auto oom = [&]() {
        Expr_Free(&dst->redirArg);
        SL_OutOfMemory();
        SL_SetError("Out of memory while attempting trigcpy");
        return 0;
    };
    if (!Expr_Copy(&dst->redirArg, &src->redirArg)) return oom();
    if (!src->data) return 1;
    if (src->code == TRIG_COND) {
        Expr *br = (Expr *)calloc(3, sizeof(Expr));
        if (!br) return oom();
        const Expr *sb = (const Expr *)src->data;
        for (int i = 0; i < 3; i++)
            if (!Expr_Copy(&br[i], &sb[i])) {
                // All three are freed, whichever one failed: calloc left the branches not yet
                // reached zeroed, so they count as empty expressions.
                for (int k = 0; k < 3; k++)
                    Expr_Free(&br[k]);
                free(br);
                return oom();
            }
        dst->data = br;
    } else {
        char *s = strdup((const char *)src->data);
        if (!s) return oom();
        dst->data = s;
    }
    return 1;
}

// The three params are those Trig_Compile stores for info.name, info.displayname and info.author.
// A new string variable must be added in both places.
int Trig_IsStringStageVar(const TriggerItem *item) {
    return item && item->code == TRIG_STAGEVAR && (item->param == 0 || item->param == 1 || item->param == 4);
}

// Finds the command whose label starts at text, just after the opening quote. The comparison is
// case-sensitive, and of equal labels the first wins. *cmdIndex is the mapped index where chr has
// a cmdIndex table, otherwise the position in the label list.
int Cmd_FindLabel(const char *text, int *cmdIndex, CharData *chr, const char **end) {
    char label[64];
    int n = 0;
    const char *s = text;
    while (*s && *s != '"') {
        // 63 characters and the terminator fill the buffer. A longer label returns before *end is
        // set, so the caller may look at *end only after success.
        if (n >= 63) return 0;
        label[n++] = *s++;
    }
    label[n] = 0;
    // Points at the closing quote, or at the terminator if the quote is missing; the caller has to
    // check which.
    if (end) *end = s;
    if (!chr || !chr->cmdLabels) return 0;
    // the first characters compared before the call: most labels differ there
    for (int i = 0; i < chr->cmdCount; i++)
        if (chr->cmdLabels[i] && chr->cmdLabels[i][0] == label[0] && !strcmp(chr->cmdLabels[i], label)) {
            *cmdIndex = chr->cmdIndex ? chr->cmdIndex[i] : i;
            return 1;
        }
    return 0;
}

// Reads an optional comparison into t and returns 1 when there is one, 0 when the text begins none
// and -1 when it is malformed. *end is written only for 1, and the comparison fields of t change
// only then. t->isFloat must be settled before the call, as it selects whether the numbers go to
// operand or to fOperand; the other pair becomes 0.
int Trig_ParseCompare(const char *text, TriggerItem *t, const char **end) {
    const char *s = SkipBlanks(text);
    int op;
    if (*s == '=') {
        s = SkipBlanks(s + 1);
        // A range. Each bracket decides on its own whether its bound belongs to it: "= [0,10)"
        // gives CMP_RANGE_CO with operand 0 and operand2 10. Ranges are recognized only after '=';
        // after any other operator a bracket is not a number and the result is -1.
        if (*s == '[' || *s == '(') {
            char open = *s;
            int32_t lo = 0, hi = 0;
            float flo = 0, fhi = 0;
            s = ReadCmpNumber(s + 1, t->isFloat, &lo, &flo);
            if (!s) return -1;
            s = SkipBlanks(s);
            if (*s != ',') return -1;
            s = ReadCmpNumber(s + 1, t->isFloat, &hi, &fhi);
            if (!s) return -1;
            s = SkipBlanks(s);
            if (*s != ']' && *s != ')') return -1;
            char close = *s++;
            if (open == '[')
                t->cmpOp = close == ']' ? CMP_RANGE_CC : CMP_RANGE_CO;
            else
                t->cmpOp = close == ']' ? CMP_RANGE_OC : CMP_RANGE_OO;
            t->operand = lo;
            t->operand2 = hi;
            t->fOperand = flo;
            t->fOperand2 = fhi;
            if (end) *end = SkipBlanks(s);
            return 1;
        }
        op = CMP_EQ;
    } else if (*s == '!') {
        if (s[1] != '=') return -1;
        op = CMP_NE;
        s += 2;
    } else if (*s == '>') {
        op = s[1] == '=' ? CMP_GE : CMP_GT;
        s += s[1] == '=' ? 2 : 1;
    } else if (*s == '<') {
        op = s[1] == '=' ? CMP_LE : CMP_LT;
        s += s[1] == '=' ? 2 : 1;
    } else if (isdigit((unsigned char)*s) || *s == '-' || *s == '.') {
        op = CMP_EQ;
    } else {
        return 0;
    }
    int32_t v = 0;
    float fv = 0;
    s = ReadCmpNumber(s, t->isFloat, &v, &fv);
    if (!s) return -1;
    t->cmpOp = op;
    t->operand = v;
    t->fOperand = fv;
    if (end) *end = SkipBlanks(s);
    return 1;
}

// ---------------------------------------------------------------- compiling

namespace {

// What a trigger that does not compile made goes: its argument items and its own item. 0.
// (Functions rather than lambdas in Trig_Compile, whose closures would be made on every call
// for the failures alone.)
int FailTrigger(TriggerItem *t, ExprVal *vals, uint8_t *types, int nItems) {
    // Only entries typed EXPR_TRIG own memory through this path. nItems must be the number of
    // entries written so far, or items would leak or unset entries would be freed.
    for (int i = 0; i < nItems; i++)
        if (types[i] == EXPR_TRIG) TrigItem_Free(vals[i].trig);
    TrigItem_Free(t);
    return 0;
}

// "= value" or "!= value" at s: sets the comparison of t and returns where it ends; reports the
// syntax error of text and returns null otherwise.
const char *ReadEquality(const char *s, TriggerItem *t, const char *text) {
    // Only the operator is consumed; what follows is checked by the caller, since a command label,
    // a state letter and a hit attribute each have their own form.
    int ne = 0;
    s = ReadEqNe(s, &ne);
    if (!s) {
        SL_ErrorRing("Invalid trigger syntax: %s\n", text);
        return nullptr;
    }
    t->cmpOp = ne ? CMP_NE : CMP_EQ;
    return s;
}

} // namespace

// Compiles one trigger at text into vals and types. Items of its arguments come first and the
// trigger itself last, so an operand precedes what uses it; the return value is the number of
// entries, 1 for "vel x". On failure it returns 0 and has freed all it made. An ordinary
// comparison is not consumed: for "time = 5", *end is left at "= 5".
int Trig_Compile(const char *text, CharData *chr, ExprVal *vals, uint8_t *types, int room, const char **end) {
    int inArena = 0;
    TriggerItem *t = (TriggerItem *)SL_Alloc(sizeof(TriggerItem), &inArena);
    if (!t) {
        SL_OutOfMemory();
        return 0;
    }
    *t = TriggerItem{}; // zeroed in line (its size is known here)
    // Set right after the item is zeroed, before the first path that can fail, because FailTrigger
    // ends in SL_Release, which needs it. The zeroing also gives a null data pointer, so an early
    // failure has nothing else to free.
    t->inArena = inArena;
    int nItems = 0;
    // Without a character the newest rules apply, and VersionAllowed accepts every trigger.
    const uint32_t version = chr ? chr->tarkoversion : TK_VERSION_1_1;
    char id[TRIG_MAX_IDENT + 1 + kNameRoom];
    size_t idLen = 0;
    uint32_t idHash = 0;
    const char *s = ReadIdent(text, id, &idLen, &idHash);
    if (!s) return FailTrigger(t, vals, types, nItems);

    int redir = LookupRedirect(id, idLen);
    if (redir) {
        t->redirect = redir;
        // Relies on the order of the REDIR_ values: those from REDIR_HELPER up take an argument,
        // as in "enemy(1), life". For lower ones a parenthesis is left unread and fails the comma
        // test below. The parenthesis must follow the keyword directly, as no blanks are skipped
        // here.
        if (redir >= REDIR_HELPER) {
            if (*s == '(') {
                const char *e = nullptr;
                if (!Expr_Compile(s + 1, &t->redirArg, chr, &e, EXPR_KIND_INT) || *e != ')') {
                    SL_ErrorRing("Malformed redirection: %s\n", text);
                    return FailTrigger(t, vals, types, nItems);
                }
                s = e + 1;
            } else if (redir == REDIR_PLAYERID) {
                SL_ErrorRing("Malformed redirection: %s\n", text);
                return FailTrigger(t, vals, types, nItems);
            } else {
                // The argument is filled in when none is written, so redirArg has a value for each
                // of these redirections: -1 for target, 0 for the others. playerid has no such
                // default and is refused above.
                Expr_SetInt(&t->redirArg, redir == REDIR_TARGET ? -1 : 0);
            }
        }
        s = SkipBlanks(s);
        if (*s != ',') {
            SL_ErrorRing("Malformed redirection: %s\n", text);
            return FailTrigger(t, vals, types, nItems);
        }
        s = SkipBlanks(s + 1);
        // ReadIdent would accept an empty name, so its absence is caught here and reported as a
        // bad redirection. The name read now replaces the keyword in id and is looked up only as a
        // trigger, so a second redirection keyword ends in "Invalid trigger".
        if (!IsIdent(*s)) {
            SL_ErrorRing("Malformed redirection: %s\n", text);
            return FailTrigger(t, vals, types, nItems);
        }
        s = ReadIdent(s, id, &idLen, &idHash);
        if (!s) return FailTrigger(t, vals, types, nItems);
    }

    int prefixLen;
    const TrigName *tn = LookupName(id, idLen, idHash, &prefixLen);
    if (!tn) {
        SL_ErrorRing("Invalid trigger: %s\n", id);
        return FailTrigger(t, vals, types, nItems);
    }
    t->code = tn->code;
    t->isFloat = (tn->flags & TF_FLOAT) ? 1 : 0;
    t->param = tn->param;
    if (!VersionAllowed(t->code, version)) {
        SL_ErrorRing("Trigger not valid for tarkoversion of character: %s\n", id);
        return FailTrigger(t, vals, types, nItems);
    }

    // Function forms with an argument in parentheses.
    const char *a = SkipBlanks(s);
    // Some names have one code for the bare form and another for the form with an argument:
    // "numhelper" against "numhelper(10)". The switch has to come before ArgFormat, which goes by
    // the code. From here on t->code may differ from tn->code, while tn->flags still describes the
    // name.
    if (*a == '(') {
        if (t->code == TRIG_NUMEXPLOD)
            t->code = TRIG_NUMEXPLOD_ID;
        else if (t->code == TRIG_NUMTARGET)
            t->code = TRIG_NUMTARGET_ID;
        else if (t->code == TRIG_ISHELPER)
            t->code = TRIG_ISHELPER_ID;
        else if (t->code == TRIG_NUMHELPER)
            t->code = TRIG_NUMHELPER_ID;
    }
    const char *fmt = nullptr;
    int nargs = ArgFormat(t->code, &fmt);
    if (nargs) {
        if (*a != '(') {
            SL_ErrorRing("Missing parenthesis after %s\n", id);
            return FailTrigger(t, vals, types, nItems);
        }
        const char *e = nullptr;
        int items = 0;
        // One slot is held back for the trigger itself, which follows its arguments at the end.
        int got = Param_ReadArgItems(a + 1, fmt, chr, &e, vals, types, room - 1, &items);
        // Taken over before the result is checked, so that FailTrigger also frees the items read
        // ahead of a syntax error.
        nItems = items;
        if (got != nargs || *e != ')') {
            SL_ErrorRing("Missing parenthesis after %s\n", id);
            return FailTrigger(t, vals, types, nItems);
        }
        s = e + 1;
    }

    char name[kNameCap + kNameRoom];
    size_t nameLen = 0;
    uint32_t nameHash = 0;
    int ne = 0;
    // Handles the triggers with a syntax of their own; each case moves s past what it read. The
    // rest fall to the default and leave s after the name, or after the argument list if there was
    // one.
    switch (t->code) {
    case TRIG_COND: {
        if (*a != '(') {
            SL_ErrorRing("Missing parenthesis after %s\n", id);
            return FailTrigger(t, vals, types, nItems);
        }
        const char *e = nullptr;
        Expr *br = nullptr;
        if (Param_ReadCondArgs(a + 1, chr, &e, &br) != 3) return FailTrigger(t, vals, types, nItems);
        // Handed to the item before the closing parenthesis is checked: from here TrigItem_Free
        // releases the three branches on a failure, recognizing them by the TRIG_COND code.
        t->data = br;
        t->operand = 3;
        if (*e != ')') {
            SL_ErrorRing("Missing parenthesis after %s\n", id);
            return FailTrigger(t, vals, types, nItems);
        }
        s = e + 1;
        break;
    }
    case TRIG_PROJHIT:
    case TRIG_PROJGUARDED:
    case TRIG_PROJCONTACT:
    case TRIG_WIN:
    case TRIG_LOSE:
        if (prefixLen >= 0) {
            const char *rest = id + prefixLen;
            // The outcome is written into the name, so nothing more is read from the text. A bare
            // "win" gives param -1, "winko" 1 and "wintime" 3; only the first two letters after
            // the prefix are compared.
            if (t->code == TRIG_WIN || t->code == TRIG_LOSE) {
                if (!*rest)
                    t->param = -1;
                else if (!strncmp(rest, "ko", 2))
                    t->param = 1;
                else if (!strncmp(rest, "ti", 2))
                    t->param = 3;
                else {
                    SL_ErrorRing(
                        t->code == TRIG_WIN ? "Invalid win trigger: %s\n" : "Invalid lose trigger: %s\n", id);
                    return FailTrigger(t, vals, types, nItems);
                }
                break;
            }
            // projectile id digits after the prefix
            const char *d = rest;
            long v = 0;
            while (isdigit((unsigned char)*d)) {
                // Digits stop counting once v has reached 100000000, so v stays at or below
                // 999999999 and fits the 32-bit param. For "projhit1200" it goes 1, 12, 120, 1200;
                // with no digits at all it stays 0.
                if (v < 100000000) v = v * 10 + (*d - '0');
                d++;
            }
            if (*d) {
                SL_ErrorRing("Invalid trigger: %s\n", id);
                return FailTrigger(t, vals, types, nItems);
            }
            t->param = (int32_t)v;
            // The form is "projhit1200 = 1, < 5": the number after '=' goes into value, and the
            // part after the comma becomes the comparison, here CMP_LT with operand 5.
            s = SkipBlanks(s);
            if (*s != '=') {
                SL_ErrorRing("Invalid trigger syntax: %s\n", text);
                return FailTrigger(t, vals, types, nItems);
            }
            int32_t v2 = 0;
            float dummy;
            const char *e = ReadCmpNumber(s + 1, 0, &v2, &dummy);
            if (!e) {
                SL_ErrorRing("Invalid trigger syntax: %s\n", text);
                return FailTrigger(t, vals, types, nItems);
            }
            t->value = v2;
            s = SkipBlanks(e);
            // The default when no comparison follows is the closed range from 0 to 0, which only 0
            // meets. Trig_ParseCompare overwrites it only if it finds a comparison; for a result
            // of 0, s stays at the comma, which is left to the caller of Trig_Compile.
            t->cmpOp = CMP_RANGE_CC;
            t->operand = t->operand2 = 0;
            if (*s == ',') {
                int r = Trig_ParseCompare(s + 1, t, &e);
                if (r < 0) {
                    SL_ErrorRing("Invalid comparison: %s\n", text);
                    return FailTrigger(t, vals, types, nItems);
                }
                if (r > 0) s = e;
            }
        }
        break;
    case TRIG_ANIMELEM:
    case TRIG_TIMEMOD: {
        s = SkipBlanks(s);
        if (*s != '=') {
            SL_ErrorRing("Invalid trigger syntax: %s\n", text);
            return FailTrigger(t, vals, types, nItems);
        }
        s = SkipBlanks(s + 1);
        // Asking for a digit here rules out a sign, so strtol cannot return a negative number and
        // only zero is left to refuse below.
        if (!isdigit((unsigned char)*s)) {
            SL_ErrorRing("Invalid trigger syntax: %s\n", text);
            return FailTrigger(t, vals, types, nItems);
        }
        long v = strtol(s, nullptr, 10);
        // long has 64 bits on some platforms, so the value is clamped before it is narrowed to 32
        // bits.
        if (v > 0x7fffffff) v = 0x7fffffff;
        if (v == 0) {
            SL_ErrorRing(t->code == TRIG_ANIMELEM ? "Anim must be > 0\n" : "Invalid timemod divisor: %s\n",
                         text);
            return FailTrigger(t, vals, types, nItems);
        }
        // The element is counted from 1 in the text and from 0 in param: "animelem = 2, >= 3"
        // gives param 1, CMP_GE and operand 3. For timemod the divisor is stored as written,
        // "timemod = 4, 1" giving param 4, CMP_EQ and operand 1.
        t->param = t->code == TRIG_ANIMELEM ? (int32_t)v - 1 : (int32_t)v;
        while (isdigit((unsigned char)*s) || IsBlank(*s))
            s++;
        int r = 0;
        if (*s == ',') {
            const char *e = nullptr;
            r = Trig_ParseCompare(s + 1, t, &e);
            if (r < 0) {
                SL_ErrorRing("Invalid comparison: %s\n", text);
                return FailTrigger(t, vals, types, nItems);
            }
            if (r > 0) s = e;
        }
        // No comparison was given. animelem then uses the closed range from 0 to 0, but timemod
        // needs a remainder to compare with and is refused.
        if (r == 0) {
            if (t->code == TRIG_TIMEMOD) {
                SL_ErrorRing("Invalid trigger syntax: %s\n", text);
                return FailTrigger(t, vals, types, nItems);
            }
            t->cmpOp = CMP_RANGE_CC;
            t->operand = t->operand2 = 0;
        }
        break;
    }
    case TRIG_COMMAND: {
        if (!(s = ReadEquality(s, t, text))) return FailTrigger(t, vals, types, nItems);
        s = SkipBlanks(s);
        if (*s != '"') {
            SL_ErrorRing("Invalid trigger syntax: %s\n", text);
            return FailTrigger(t, vals, types, nItems);
        }
        const char *e = nullptr;
        int idx = 0;
        // The order of the two tests matters: Cmd_FindLabel leaves e null for an over-long label,
        // and the short circuit keeps it from being read then. A null chr has no labels, so any
        // command trigger fails without a character.
        if (!Cmd_FindLabel(s + 1, &idx, chr, &e) || *e != '"') {
            // The label is read again for the message alone, cut to 63 characters to fit the
            // buffer.
            char label[64];
            size_t k = 0;
            for (const char *q = s + 1; *q && *q != '"' && k < 63; q++)
                label[k++] = *q;
            label[k] = 0;
            SL_ErrorRing("Undefined command label: \"%s\".\nIf not misspelling in CNS, check CMD\n", label);
            return FailTrigger(t, vals, types, nItems);
        }
        t->operand = idx;
        s = e + 1;
        break;
    }
    case TRIG_STATETYPE:
    case TRIG_P2STATETYPE:
    case TRIG_MOVETYPE:
    case TRIG_P2MOVETYPE: {
        if (!(s = ReadEquality(s, t, text))) return FailTrigger(t, vals, types, nItems);
        s = SkipBlanks(s);
        char c = (char)ToLowerAscii(*s);
        bool st = t->code == TRIG_STATETYPE || t->code == TRIG_P2STATETYPE;
        int v = -1;
        if (st)
            v = c == 's' ? 1 : c == 'c' ? 2 : c == 'a' ? 3 : c == 'l' ? 4 : -1;
        else
            v = c == 'i' ? 0 : c == 'a' ? 1 : c == 'h' ? 2 : -1;
        // The value is a single letter in either case, so "statetype = A" gives 3 while "statetype
        // = air" is refused for the letter after it. At the end of the text v is -1, and s[1]
        // beyond the terminator is not read.
        if (v < 0 || IsIdent(s[1])) {
            SL_ErrorRing(st ? "Invalid statetype: %s\n" : "Invalid movetype: %s\n", text);
            return FailTrigger(t, vals, types, nItems);
        }
        t->operand = v;
        s++;
        break;
    }
    case TRIG_HITDEFATTR: {
        if (!(s = ReadEquality(s, t, text))) return FailTrigger(t, vals, types, nItems);
        const char *e = nullptr;
        int attr = Hit_ParseAttr(SkipBlanks(s), &e);
        if (attr < 0) {
            SL_ErrorRing("Invalid hit attribute: %s\n", text);
            return FailTrigger(t, vals, types, nItems);
        }
        t->operand = attr;
        s = e;
        break;
    }
    case TRIG_TEAMMODE: {
        if (!(s = ReadEquality(s, t, text))) return FailTrigger(t, vals, types, nItems);
        s = SkipBlanks(s);
        size_t k = 0;
        // The value is unquoted and ends at a blank, comma, closing parenthesis or the end of the
        // text. Characters beyond the buffer are passed over without being stored; a name cut that
        // way is far longer than any mode and matches none.
        while (*s && !IsBlank(*s) && *s != ',' && *s != ')') {
            if (k + 1 < kNameCap) name[k++] = *s;
            s++;
        }
        name[k] = 0;
        if (EqNoCase(name, "single"))
            t->operand = 0;
        else if (EqNoCase(name, "simul"))
            t->operand = 1;
        else if (EqNoCase(name, "turns"))
            t->operand = 3;
        else {
            SL_ErrorRing("Invalid TeamMode %s in %s\n", name, text);
            return FailTrigger(t, vals, types, nItems);
        }
        break;
    }
    case TRIG_GETHITVAR: {
        s = ReadNameArg(s, "gethitvar", name, kNameCap, text, &nameLen, &nameHash);
        if (!s) return FailTrigger(t, vals, types, nItems);
        int idx, fl;
        if (!GetHitVar_Lookup(name, version < TK_VERSION_1_0, &idx, &fl)) {
            SL_ErrorRing("Invalid varname %s in: %s\n", name, text);
            return FailTrigger(t, vals, types, nItems);
        }
        t->operand = idx;
        // The type depends on the variable named, so it replaces the flag from kNames, which is 0
        // for gethitvar.
        t->isFloat = fl;
        break;
    }
    case TRIG_CONST: {
        s = ReadNameArg(s, "const", name, kNameCap, text, &nameLen, &nameHash);
        if (!s) return FailTrigger(t, vals, types, nItems);
        int idx, fl;
        if (!ConstLookup(name, nameLen, nameHash, &idx, &fl)) {
            SL_ErrorRing("Invalid cnstname %s in: %s\n", name, text);
            return FailTrigger(t, vals, types, nItems);
        }
        // The operand is the position in kConstNames: "const(size.height)" gives 17 with isFloat
        // 0, "const(velocity.walk.fwd.x)" gives 24 with isFloat 1.
        t->operand = idx;
        t->isFloat = fl;
        break;
    }
    case TRIG_STAGEVAR: {
        s = ReadNameArg(s, "stagevar", name, kNameCap, text, &nameLen, &nameHash);
        if (!s) return FailTrigger(t, vals, types, nItems);
        if (!strcmp(name, "info.name"))
            t->param = 0;
        else if (!strcmp(name, "info.displayname"))
            t->param = 1;
        else if (!strcmp(name, "info.author"))
            t->param = 4;
        else {
            SL_ErrorRing("Invalid varname %s in: %s\n", name, text);
            return FailTrigger(t, vals, types, nItems);
        }
    }
        // The accepted stage variables are all strings, so the comparison with a quoted value is
        // read exactly as for the name triggers, from the s that ReadNameArg left after the
        // parenthesis.
        [[fallthrough]];
    case TRIG_NAME:
    case TRIG_P2NAME:
    case TRIG_P3NAME:
    case TRIG_P4NAME:
    case TRIG_AUTHORNAME: {
        const char *q = ReadEqNe(s, &ne);
        if (q) q = SkipBlanks(q);
        // The string runs to the next quote, with no escape for a quote within it. close is
        // non-null only if operator, opening and closing quote are all present, so this one test
        // covers each of them.
        const char *close = (q && *q == '"') ? strchr(q + 1, '"') : nullptr;
        if (!close) {
            SL_SetError("String trigger needs to be in the form trig = \"string value\".");
            return FailTrigger(t, vals, types, nItems);
        }
        t->cmpOp = ne ? CMP_NE : CMP_EQ;
        // For "abc" in quotes, close is 4 past q and len is 3; an empty pair of quotes gives 0 and
        // a string of just the terminator.
        size_t len = (size_t)(close - q - 1);
        char *str = (char *)malloc(len + 1);
        if (!str) {
            SL_OutOfMemory();
            return FailTrigger(t, vals, types, nItems);
        }
        memcpy(str, q + 1, len);
        str[len] = 0;
        // From here the item owns the string, and it must come from malloc because TrigItem_Free
        // passes it to free.
        t->data = str;
        t->operand = 1;
        s = close + 1;
        break;
    }
    default:
        break;
    }

    // Goes by the flags of the table row and runs after the switch, with s behind the name. The
    // letter is stored as 0, 1 or 2 in operand; z is accepted only for versions before 1.0. The
    // comparison after it, as in "vel x > 2", is left unread.
    if (tn->flags & TF_AXIS) {
        s = SkipBlanks(s);
        char c = (char)ToLowerAscii(*s);
        if (c == 'x')
            t->operand = 0;
        else if (c == 'y')
            t->operand = 1;
        else if (c == 'z' && version < TK_VERSION_1_0)
            t->operand = 2;
        else {
            SL_ErrorRing("Invalid axis in: %s\n", text);
            return FailTrigger(t, vals, types, nItems);
        }
        // The axis must be one letter on its own: "vel xy" is refused here, not read as x with
        // something left over.
        if (IsIdent(s[1])) {
            SL_ErrorRing("Invalid axis in: %s\n", text);
            return FailTrigger(t, vals, types, nItems);
        }
        s++;
    }

    // For a trigger without arguments this is the first time room is looked at. Once the item is
    // stored in vals it belongs to the caller, who frees it with TrigItem_Free, so nothing after
    // this point may fail.
    if (nItems + 1 > room) return FailTrigger(t, vals, types, nItems);
    vals[nItems].trig = t;
    types[nItems] = EXPR_TRIG;
    if (end) *end = SkipBlanks(s);
    return nItems + 1;
}
