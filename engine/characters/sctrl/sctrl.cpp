// State controllers: the type table, the reader of a controller group, the dispatch of the
// executor, the run wrapper with the AI's bookkeeping, and the release of a controller.
#include "engine/characters/sctrl/sctrl.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/records/playerrec.h"
#include "engine/support/log.h"
#include "engine/support/namehash.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtcore.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/characters/ai.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/statelang/sl_alloc.h"
#include "engine/statelang/sl_report.h"

// ---------------------------------------------------------------- the type table

namespace {

// A row of the type table: what reads, runs and releases controllers of one type name.
struct TypeEntry {
    const char *name; // null: a handler no type name reads to
    int code;
    int (*read)(SCRead &r);
    int (*run)(PlayerRec *p, StateController *c, PlayerRelations *ctx);
    void (*release)(StateController *c);
    uint32_t minVersion;
    const char *params; // "key:kind" and "prefix@group" entries
};

constexpr TypeEntry kTypes[] = {
#define SCTRL_TYPE(id, name, code, read, run, release, minVersion, params)                                   \
    {name, id, SC_Read##read, SC_Run##run, SC_Free##release, minVersion, params},
#include "engine/characters/sctrl/sctrl_types.inc"
#undef SCTRL_TYPE
};
constexpr int kTypeCount = (int)(sizeof kTypes / sizeof kTypes[0]);

// A second name of a type (a row with the code of an earlier row) runs and is released as the
// type's first row: the runner and the release go by the code.
constexpr bool SecondNamesRunAsTheFirst() {
    for (int i = 0; i < kTypeCount; i++)
        for (int j = 0; j < i; j++)
            if (kTypes[j].code == kTypes[i].code &&
                (kTypes[j].run != kTypes[i].run || kTypes[j].release != kTypes[i].release))
                return false;
    return true;
}
static_assert(SecondNamesRunAsTheFirst(), "a second name of a type must name the type's runner and release");

// The row of each code (the first row that has it), -1 for a number that is no code.
constexpr int CodeLimit() {
    int limit = 0;
    for (const TypeEntry &t : kTypes)
        if (t.code >= limit) limit = t.code + 1;
    return limit;
}
struct CodeIndex {
    short row[CodeLimit()];
};
constexpr CodeIndex MakeCodeIndex() {
    CodeIndex index{};
    for (int code = 0; code < CodeLimit(); code++)
        index.row[code] = -1;
    for (int i = kTypeCount - 1; i >= 0; i--)
        index.row[kTypes[i].code] = (short)i;
    return index;
}
constexpr CodeIndex kRowOfCode = MakeCodeIndex();

const TypeEntry *RowOfCode(int code) {
    if (code < 0 || code >= CodeLimit() || kRowOfCode.row[code] < 0) return nullptr;
    return &kTypes[kRowOfCode.row[code]];
}

// The parameter groups several types share: a row's "prefix@group" entry stands for the group's
// entries, each key after the prefix.
struct ParamGroup {
    const char *name;
    const char *params;
};

constexpr ParamGroup kParamGroups[] = {
    {"hit", "attr:attr affectteam:team id:int chainid:int nochainid:int2 sparkno:spark "
            "guard.sparkno:spark sparkxy:int2 pausetime:int2 guard.pausetime:int2 kill:int guard.kill:int "
            "fall.kill:int hitonce:int numhits:int damage:int2 getpower:int2 givepower:int2 "
            "priority:priority hitsound:sound guardsound:sound ground.type:groundtype air.type:groundtype "
            "animtype:animtype air.animtype:animtype fall.animtype:animtype ground.slidetime:int "
            "ground.hittime:int ground.velocity:vel air.velocity:vel air.juggle:int air.hittime:int "
            "snap:int3 mindist:int2 maxdist:int2 p1sprpriority:int sprpriority:int p2sprpriority:int "
            "p1facing:int p1getp2facing:int p2facing:int p1stateno:int p2stateno:int p2getp1state:int "
            "forcestand:int forcenofall:int fall:int air.fall:int fall.damage:int fall.xvelocity:float "
            "fall.yvelocity:float fall.recover:int fall.recovertime:int yaccel:float down.velocity:float2 "
            "down.bounce:int down.hittime:int guard.slidetime:int guard.hittime:int guard.velocity:float "
            "guard.ctrltime:int guard.dist:int ground.cornerpush.veloff:float air.cornerpush.veloff:float "
            "down.cornerpush.veloff:float guard.cornerpush.veloff:float airguard.cornerpush.veloff:float "
            "airguard.velocity:float2 airguard.ctrltime:int guardflag:anyword hitflag:anyword "
            "palfx.@palfx envshake.@shake fall.envshake.@shake"},
    {"palfx", "time:int color:int invertall:int add:exact3 mul:exact3 sinadd:int3or4"},
    {"shake", "time:int dir:int ampl:int freq:float phase:float"},
    {"afterimage",
     "time:int length:int timegap:int framegap:int palcolor:int palinvertall:int palbright:int3 "
     "palcontrast:int3 palpostbright:int3 paladd:int3 palmul:float3 trans:anyword alpha:int2"},
    {"explod", "id:int anim:animf space:anyword pos:float2 vel:float2 velocity:float2 accel:float2 "
               "random:int2 supermove:int supermovetime:int pausemovetime:int removetime:int scale:float2 "
               "postype:postype angle:float yangle:float xangle:float bindid:int bindtime:int "
               "sprpriority:int ontop:int facing:int vfacing:int shadow:int3 ownpal:int remappal:int2 "
               "removeongethit:int ignorehitpause:int trans:anyword alpha:int2"},
    {"pause", "time:int movetime:int endcmdbuftime:int pausebg:int"},
    {"var", "v:int fv:int value:int var:varint fvar:varfloat"},
};

const char *GroupParams(const char *name, size_t n) {
    for (const ParamGroup &g : kParamGroups)
        if (strlen(g.name) == n && !strncmp(g.name, name, n)) return g.params;
    return nullptr;
}

#ifndef NDEBUG
// The check of a reader's keys against its row is a check of the code, which only a change to a
// reader or a row can fail: the builds that run the tests make it, an optimised build skips its
// cost (a lookup for every key every reader asks for).

// The keys of a parameter list (groups expanded, each key after prefix) into keys; 0 for a group
// that is not in the table.
int ExpandParams(const char *params, const std::string &prefix, std::vector<std::string> &keys) {
    for (const char *s = params; *s;) {
        while (*s == ' ')
            s++;
        const char *end = s;
        while (*end && *end != ' ')
            end++;
        if (end == s) break;
        const char *at = (const char *)memchr(s, '@', (size_t)(end - s));
        if (at) {
            const char *group = GroupParams(at + 1, (size_t)(end - at - 1));
            if (!group || !ExpandParams(group, prefix + std::string(s, at), keys)) return 0;
        } else {
            const char *colon = (const char *)memchr(s, ':', (size_t)(end - s));
            keys.push_back(prefix + std::string(s, colon ? colon : end));
        }
        s = end;
    }
    return 1;
}

// The sorted hashes of the keys of each row (by the row's index).
const std::vector<std::vector<uint32_t>> &ListedKeys() {
    static const std::vector<std::vector<uint32_t>> listed = [] {
        std::vector<std::vector<uint32_t>> all(kTypeCount);
        for (int i = 0; i < kTypeCount; i++) {
            std::vector<std::string> keys;
            if (!ExpandParams(kTypes[i].params, "", keys))
                SL_Fatal("Unknown parameter group in %s\n", kTypes[i].params);
            for (const std::string &k : keys)
                all[(size_t)i].push_back(TxtKey::Of(k.c_str()).hash);
            std::sort(all[(size_t)i].begin(), all[(size_t)i].end());
        }
        return all;
    }();
    return listed;
}
#endif

// The type names to their rows, open-addressed over 256 slots and made at compile time (every
// controller of a load looks its type up): the first row of a name, as a scan in table order
// finds it.
constexpr uint32_t NameFinish(uint32_t h) {
    return h ^ (h >> 8);
}
constexpr uint32_t NameHash(const char *s) {
    return NameFinish(NameHash_Of(s));
}
constexpr bool SameTypeName(const char *a, const char *b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}
constexpr uint8_t NameLength(const char *s) {
    uint8_t n = 0;
    while (s[n])
        ++n;
    return n;
}
struct TypeIndex {
    static constexpr uint32_t kMask = 255;
    short row[kMask + 1];
    uint32_t hash[kMask + 1];  // the NameHash of the slot's name
    uint8_t length[kMask + 1]; // and its length
};
static_assert(kTypeCount * 2 <= (int)TypeIndex::kMask + 1, "the type index needs free slots");
constexpr TypeIndex MakeTypeIndex() {
    TypeIndex index{};
    for (short &r : index.row)
        r = -1;
    for (int i = 0; i < kTypeCount; i++) {
        if (!kTypes[i].name) continue;
        for (uint32_t at = NameHash(kTypes[i].name) & TypeIndex::kMask;; at = (at + 1) & TypeIndex::kMask) {
            if (index.row[at] < 0) {
                index.row[at] = (short)i;
                index.hash[at] = NameHash(kTypes[i].name);
                index.length[at] = NameLength(kTypes[i].name);
                break;
            }
            if (SameTypeName(kTypes[index.row[at]].name, kTypes[i].name)) break;
        }
    }
    return index;
}
constexpr TypeIndex kRowOfName = MakeTypeIndex();

static_assert(
    [] {
        for (const TypeEntry &t : kTypes)
            if (t.name && NameLength(t.name) > SCTRL_MAX_TYPE_NAME) return false;
        return true;
    }(),
    "a type name is longer than the reader takes");

// The row of the type name of n characters in lower case whose NameHash is hash, or null.
const TypeEntry *FindType(const char *lowerName, size_t n, uint32_t hash) {
    for (uint32_t at = hash & TypeIndex::kMask;; at = (at + 1) & TypeIndex::kMask) {
        const int row = kRowOfName.row[at];
        if (row < 0) return nullptr;
        if (kRowOfName.hash[at] == hash && kRowOfName.length[at] == n &&
            !memcmp(kTypes[row].name, lowerName, n))
            return &kTypes[row];
    }
}

const TypeEntry *FindType(const char *lowerName) {
    return FindType(lowerName, strlen(lowerName), NameHash(lowerName));
}

// What ends a key where a line is looked up by its key: a blank, a tab, a carriage return or "=".
bool EndsKey(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '=';
}

// The trigger group of a cleaned line, matched as a key lookup matches a key: "triggerall" (-1) or
// "trigger<k>" with k >= 1 written as a number is printed (no sign, no leading zero), in any
// case, followed by a blank, a tab, a carriage return or "="; 0 for any other line. The value
// is the text past the line's first "=" (or its end) and the blanks after it.
int TriggerLineOf(const char *line, const char **value) {
    static const char kPrefix[] = "trigger";
    for (int i = 0; i < 7; i++)
        if (ToLowerAscii(line[i]) != kPrefix[i]) return 0;
    const char *s = line + 7;
    int group = 0;
    if (ToLowerAscii(s[0]) == 'a' && ToLowerAscii(s[1]) == 'l' && ToLowerAscii(s[2]) == 'l') {
        group = -1;
        s += 3;
    } else {
        if (*s < '1' || *s > '9') return 0;
        long k = 0;
        for (; *s >= '0' && *s <= '9'; s++) {
            k = k * 10 + (*s - '0');
            if (k > 1000000) return 0;
        }
        group = (int)k;
    }
    if (!EndsKey(*s)) return 0;
    // the first '=' or the end, looked for in line (it is a character or two on)
    const char *eq = s;
    while (*eq && *eq != '=')
        eq++;
    const char *v = *eq ? eq + 1 : eq;
    while (*v == ' ' || *v == '\t' || *v == '\r')
        v++;
    *value = v;
    return group;
}

struct TriggerLine {
    int group; // -1 triggerall, else the trigger number
    const char *value;
};

// The value of a "type" line, matched as a key lookup matches the key (in any case, followed by
// a blank, a tab, a carriage return or "="): the text past the line's first "=" (or its end)
// and the blanks after it, as the lookup gives it; null for any other line.
const char *TypeValueOf(const char *line) {
    static const char kKey[] = "type";
    for (int i = 0; i < 4; i++)
        if (ToLowerAscii(line[i]) != kKey[i]) return nullptr;
    if (!EndsKey(line[4])) return nullptr;
    const char *v = line + 4;
    while (*v && *v != '=')
        v++;
    if (!*v) return v;
    v++;
    while (TxtCore_IsBlank(*v))
        v++;
    return v;
}

} // namespace

int SCtrl_TypeCode(const char *lowerName) {
    const TypeEntry *t = lowerName ? FindType(lowerName) : nullptr;
    return t ? t->code : -1;
}

int SCtrl_TypeAllowed(int type, uint32_t version) {
    const TypeEntry *t = RowOfCode(type);
    return !t || version >= t->minVersion;
}

int SCtrl_TypeNameCount(void) {
    int n = 0;
    for (const TypeEntry &t : kTypes)
        n += t.name != nullptr;
    return n;
}

const char *SCtrl_TypeName(int i) {
    for (const TypeEntry &t : kTypes)
        if (t.name && i-- == 0) return t.name;
    return nullptr;
}

const char *SCtrl_TypeParams(const char *lowerName) {
    const TypeEntry *t = lowerName ? FindType(lowerName) : nullptr;
    return t ? t->params : nullptr;
}

const char *SCtrl_ParamGroup(const char *name) {
    return name ? GroupParams(name, strlen(name)) : nullptr;
}

// ---------------------------------------------------------------- reading

namespace {

// The value of key in the current group of tp, or null; a key the group's key filter rules out
// (filter: null for none) is not searched for.
const char *GroupValue(TxtParse *tp, const TxtKeyFilter *filter, const TxtKey &key) {
    return filter && !filter->MayHold(key) ? nullptr : TP_GetValue(tp, key);
}

// The type of the controller group (value: its "type" value, null when the group has none) and
// what the type reads; clearE: E1..E6 are set to int 0 (what they held freed) once the type
// name is read, else they are so already.
int ReadType(TxtParse *tp, StateController *c, CharData *chr, const TxtKeyFilter *filter, const char *value,
             bool clearE) {
    if (!value) return 0;
    char name[SCTRL_MAX_TYPE_NAME + 1];
    // the name in lower case and its hash, in one pass
    uint32_t hash = kNameHashSeed;
    size_t n = 0;
    for (; value[n]; n++) {
        if (n == SCTRL_MAX_TYPE_NAME) {
            SL_ErrorRing("Controller type name longer than %d characters: %.40s...\n", SCTRL_MAX_TYPE_NAME,
                         value);
            return 0;
        }
        name[n] = (char)ToLowerAscii(value[n]);
        hash = NameHash_Step(hash, (unsigned char)name[n]);
    }
    name[n] = 0;
    if (clearE)
        for (Expr &e : c->e)
            Expr_SetInt(&e, 0); // frees what the expression held first
    const TypeEntry *t = FindType(name, n, NameFinish(hash));
    if (!t) {
        SL_ErrorRing("Not a valid elem type: %s\n", name);
        return 0;
    }
    c->type = t->code;
    SCRead r{tp, c, chr, t->name, filter};
#ifndef NDEBUG
    r.listed = &ListedKeys()[(size_t)(t - kTypes)];
#endif
    int ok = t->read(r);
    if (r.unlisted[0]) {
        SL_ErrorRing("Controller %s reads the key %s, which its row of the type table does not list\n", name,
                     r.unlisted);
        return 0;
    }
    if (!ok) return 0;
    if (!SCtrl_TypeAllowed(c->type, chr ? chr->tarkoversion : 0)) {
        SL_ErrorRing("Controller not valid for tarkoversion of character: %s\n", name);
        return 0;
    }
    return 1;
}

// Up to N entries in place, more on the heap: the lists a controller's trigger lines are sorted
// with (a group holds a few such lines, and a list made for each group costs more than the
// lines).
template <class T, size_t N> class ShortList {
  public:
    ShortList() = default;
    ShortList(const ShortList &) = delete;
    ShortList &operator=(const ShortList &) = delete;
    T *Data() { return data_; }
    size_t Size() const { return size_; }
    T &operator[](size_t i) { return data_[i]; }
    void Push(const T &v) {
        if (size_ == capacity_) Reserve(2 * capacity_);
        data_[size_++] = v;
    }
    // n entries, each v
    void Assign(size_t n, const T &v) {
        if (n > capacity_) Reserve(n);
        size_ = n;
        std::fill(data_, data_ + n, v);
    }

  private:
    void Reserve(size_t n) {
        spill_.resize(n);
        if (data_ == local_) std::copy(local_, local_ + size_, spill_.begin());
        data_ = spill_.data();
        capacity_ = n;
    }
    T local_[N];
    std::vector<T> spill_;
    T *data_ = local_;
    size_t size_ = 0, capacity_ = N;
};

// The trigger lines of the controller's group, compiled into c->triggers in the order
// TrigGroups_Test walks them: the triggerall lines, then the lines of trigger1, trigger2 ... up to
// the first number without a line, each in the order of the file. The lines are sorted by their
// group in one pass (a count per number), so that reading costs the same for every line however
// many groups there are. *type: the group's "type" value as TP_GetValue gives it (the walk
// passes its line), or null.
int ReadTriggers(TxtParse *tp, StateController *c, CharData *chr, const char **type) {
    ShortList<TriggerLine, 32> lines;
    *type = nullptr;
    // The group's lines as TP_FirstLine and TP_NextLine walk them (the cursor is not used).
    for (int i = tp->groupFirstLine; TP_InGroupWalk(tp, i); i++) {
        const char *line = tp->lines[i];
        // Only keys beginning with "trigger" matter here.
        if (line[0] != 't' && line[0] != 'T') continue;
        const char *value = nullptr;
        int g = TriggerLineOf(line, &value);
        if (g != 0)
            lines.Push({g, value});
        else if (!*type)
            *type = TypeValueOf(line);
    }
    // starts[k]: the lines of group k (0 for triggerall, k for trigger<k>); a group numbered
    // beyond the count of lines cannot follow an unbroken run of groups from 1
    const size_t most = lines.Size();
    ShortList<int, 34> starts;
    starts.Assign(most + 2, 0);
    for (size_t i = 0; i < most; i++) {
        const size_t k = lines[i].group == -1 ? 0 : (size_t)lines[i].group;
        if (k <= most) starts[k]++;
    }
    // Numbered groups: trigger1, trigger2 ... up to the first number without a line.
    int groups = 0;
    while ((size_t)groups < most && starts[(size_t)groups + 1] != 0)
        groups++;
    if (groups == 0) {
        SL_ErrorRing("Need at least 1 trigger\n");
        return 0;
    }
    // counts to starting places, then the lines placed in order
    int total = 0;
    for (int k = 0; k <= groups; k++) {
        const int n = starts[(size_t)k];
        starts[(size_t)k] = total;
        total += n;
    }
    // the numbered groups start past the triggerall lines
    const int allLines = starts[1];
    ShortList<const TriggerLine *, 32> order;
    order.Assign((size_t)total, nullptr);
    for (size_t i = 0; i < most; i++) {
        const TriggerLine &l = lines[i];
        const int k = l.group == -1 ? 0 : l.group;
        if (k <= groups) order[(size_t)starts[(size_t)k]++] = &l;
    }
    // Compiled as the groups are read: the numbered ones from trigger1 on, then the triggerall
    // lines, so that of two lines that fail the first numbered one is named.
    ShortList<Expr, 16> exprs;
    exprs.Assign((size_t)total, Expr{});
    const int numbered = total - allLines;
    auto placeOf = [&](int n) { return (size_t)(n < numbered ? allLines + n : n - numbered); };
    for (int n = 0; n < total; n++) {
        const size_t at = placeOf(n);
        const TriggerLine &l = *order[(size_t)at];
        if (!Expr_Compile(l.value, &exprs[at], chr, nullptr, EXPR_KIND_ANY)) {
            if (l.group == -1)
                SL_ErrorRing("Error parsing triggerall\n");
            else
                SL_ErrorRing("Error parsing trigger%d, %i\n", l.group,
                             (int)at - starts[(size_t)l.group - 1] + 1);
            for (int m = 0; m < n; m++)
                Expr_Free(&exprs[placeOf(m)]);
            return 0;
        }
        if (chr) chr->trigExprCount++;
    }
    c->triggers = SL_NewSlotArray(total, (int)sizeof(Expr));
    if (!c->triggers) {
        for (int at = 0; at < total; at++)
            Expr_Free(&exprs[(size_t)at]);
        SL_OutOfMemory();
        return 0;
    }
    c->groupCount = groups;
    // held in the order the test walks them: triggerall first
    int index = 0;
    for (int at = 0; at < total; at++) {
        const TriggerLine &l = *order[(size_t)at];
        if (at > 0 && l.group != order[(size_t)at - 1]->group) index = 0;
        if (SlotArray_Add(c->triggers, &exprs[(size_t)at], l.group == -1 ? -1 : l.group - 1, index) < 0) {
            for (int m = at; m < total; m++)
                Expr_Free(&exprs[(size_t)m]);
            return 0;
        }
        index++;
    }
    return 1;
}

// A controller as the reader starts one: zeroed, E1..E6 int 0 (ReadType's clearing of them).
StateController FreshController() {
    StateController c;
    memset(&c, 0, sizeof c);
    for (Expr &e : c.e)
        Expr_SetInt(&e, 0);
    return c;
}
const StateController kFreshController = FreshController();

} // namespace

int SCtrl_ReadType(TxtParse *tp, StateController *c, CharData *chr) {
    TxtKeyFilter filter;
    const TxtKeyFilter *f = TP_GetKeyFilter(tp, &filter) ? &filter : nullptr;
    return ReadType(tp, c, chr, f, GroupValue(tp, f, "type"_key), true);
}

int SCtrl_Read(TxtParse *tp, StateDef *def, int position, CharData *chr) {
    // Read in place, in the slot the add below takes (the array's next free one), so that the
    // record is not copied there; with the array full (never, as the statedef reader sizes it)
    // it is read into a record of its own, which the add refuses.
    StateController own;
    const int slot = SlotArray_FindFree(def->controllers);
    StateController *c = slot >= 0 ? (StateController *)SlotArray_At(def->controllers, slot) : &own;
    *c = kFreshController;
    TP_RewindGroup(tp);
    if (State_KeepLineNumbers()) {
        c->source = (SCtrlSource *)SL_Alloc(sizeof(SCtrlSource), &c->sourceInArena);
        if (!c->source) {
            c->sourceInArena = 0;
            SL_OutOfMemory();
            return 0;
        }
        c->source->def = def;
        int raw = tp->currentGroup >= 0 && tp->currentGroup < tp->groupCount
                      ? TP_RawLineIndex(tp->groups[tp->currentGroup], tp)
                      : -1;
        c->source->line = raw >= 0 ? raw + 1 : 0;
    }
    const char *type = nullptr;
    int ok = ReadTriggers(tp, c, chr, &type);
    if (ok) {
        // The group's key filter: most of the keys a group is asked for are not in it.
        TxtKeyFilter filter;
        const TxtKeyFilter *f = TP_GetKeyFilter(tp, &filter) ? &filter : nullptr;
        const char *v = GroupValue(tp, f, "persistent"_key);
        c->persistent = v ? atoi(v) : 1;
        v = GroupValue(tp, f, "ignorehitpause"_key);
        c->ignorehitpause = v ? atoi(v) : 0;
        ok = ReadType(tp, c, chr, f, type, false);
    }
    if (ok && SlotArray_Add(def->controllers, nullptr, c->type, position) < 0) ok = 0;
    if (!ok) SCtrl_Free(c);
    return ok;
}

namespace {

const SCtrlReader kReader = {
    .read = SCtrl_Read,
    .release = SCtrl_Free,
};

} // namespace

const SCtrlReader *SCtrl_Reader(void) {
    return &kReader;
}

// ---------------------------------------------------------------- running

int PlayerSCtrlApplyElem(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    const TypeEntry *t = RowOfCode(c->type);
    if (!t) SL_Fatal("PlayerSCtrlApplyElem not recognised\n");
    return t->run(p, c, ctx);
}

int SCtrl_Run(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    p->before.stateno = p->stateno;
    p->before.stateType = p->stateType;
    p->before.moveType = p->moveType;
    p->before.ctrl = p->ctrl;
    bool ownStates = p->customOwner < 0;
    int r = PlayerSCtrlApplyElem(p, c, ctx);
    if (p->enabled && (r & SCTRL_STATE_CHANGED) && ownStates && p->customOwner < 0 &&
        p->matchedCmds[0] != -1) {
        int i = 0;
        for (; i < 9 && p->matchedCmds[i] != -1; i++)
            p->aiEnterCmds[i] = p->matchedCmds[i];
        p->aiEnterCmds[i] = -1;
        p->aiEnterTick = p->fight->tick;
        AI_RecordState(p);
        AI_PostObservation(p);
    }
    return r;
}

// ---------------------------------------------------------------- release

void SCtrl_Free(StateController *c) {
    if (!c) return;
    ExprSet_Free(c->triggers);
    c->triggers = nullptr;
    SC_FreeN(c->e, 6);
    SC_FreeParams(c);
    SL_Release(c->source, c->sourceInArena);
    c->source = nullptr;
    c->sourceInArena = 0;
}

void SC_FreeParams(StateController *c) {
    if (!c->params) return;
    const TypeEntry *t = RowOfCode(c->type);
    if (t) t->release(c);
    SL_Release(c->params, c->paramsInArena);
    c->params = nullptr;
    c->paramsInArena = 0;
}

void *SC_NewParams(StateController *c, size_t size) {
    void *rec = SL_Calloc(size, &c->paramsInArena);
    if (!rec) {
        c->paramsInArena = 0;
        SL_OutOfMemory();
        return nullptr;
    }
    c->params = rec;
    return rec;
}

// ---------------------------------------------------------------- shared helpers

int SC_HasKeysFrom(TxtParse *tp, const TxtKeyFilter *filter, const char *prefix) {
    // The group's key filter rules out most prefixes its lines do not begin with.
    if (filter && !filter->MayHoldKeysFrom(TxtKey::Of(prefix))) return 0;
    const size_t n = strlen(prefix);
    for (int i = tp->groupFirstLine; TP_InGroupWalk(tp, i); i++) {
        const char *line = tp->lines[i];
        size_t k = 0;
        while (k < n && line[k] && ToLowerAscii(line[k]) == ToLowerAscii(prefix[k]))
            k++;
        if (k == n) return 1;
    }
    return 0;
}

void SC_JoinKey(char *out, size_t size, const char *prefix, const char *key) {
    if (!size) return;
    size_t used = 0;
    for (const char *part : {prefix ? prefix : "", key}) {
        size_t n = strnlen(part, size - 1 - used);
        memcpy(out + used, part, n);
        used += n;
    }
    out[used] = 0;
}

// The readers with a prefix give their default at once when the group holds no key of the
// prefix, without joining the key.

int SC_IntP(SCRead &r, const char *prefix, const char *key, Expr *target, int32_t def) {
    if (r.noKeys) {
        Expr_SetInt(target, def);
        return 1;
    }
    char k[128];
    SC_JoinKey(k, sizeof k, prefix, key);
    return SC_Int(r, TxtKey::Of(k), target, def);
}

int SC_FloatP(SCRead &r, const char *prefix, const char *key, Expr *target, float def) {
    if (r.noKeys) {
        Expr_SetFloat(target, def);
        return 1;
    }
    char k[128];
    SC_JoinKey(k, sizeof k, prefix, key);
    return SC_Float(r, TxtKey::Of(k), target, def);
}

int SC_List(SCRead &r, const TxtKey &key, const char *fmt, Expr *const *targets, int *got) {
    *got = 0;
    return SC_ListOf(r, SC_Value(r, key), fmt, targets, got);
}

int SC_ListOf(SCRead &r, const char *v, const char *fmt, Expr *const *targets, int *got) {
    *got = 0;
    if (!v) return 1;
    const char *end = nullptr;
    int n = Param_ReadList(v, fmt, r.chr, &end, targets);
    if (n < 1 || !end || *end) return 0;
    *got = n;
    return 1;
}

int SC_ListP(SCRead &r, const char *prefix, const char *key, const char *fmt, Expr *const *targets,
             int *got) {
    if (r.noKeys) {
        *got = 0;
        return 1;
    }
    char k[128];
    SC_JoinKey(k, sizeof k, prefix, key);
    return SC_List(r, TxtKey::Of(k), fmt, targets, got);
}

void SC_SetInts(Expr *e, int n, int32_t v) {
    for (int i = 0; i < n; i++)
        Expr_SetInt(&e[i], v);
}

void SC_SetFloats(Expr *e, int n, float v) {
    for (int i = 0; i < n; i++)
        Expr_SetFloat(&e[i], v);
}

int SC_Copy(Expr *dst, const Expr *src) {
    return Expr_Copy(dst, src);
}

void SC_FreeN(Expr *e, int n) {
    for (int i = 0; i < n; i++)
        Expr_Free(&e[i]);
}

void SC_Warn(PlayerRec *p, const StateController *c, const char *fmt, ...) {
    if (!p) return;
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    int line = c && c->source && c->source->line > 0 ? c->source->line : -1;
    WarnPlayerText(p->fight->tick, p->name, p->id, p->stateno, line, text);
}
