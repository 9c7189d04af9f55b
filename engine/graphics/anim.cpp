// Animation reader (.air text through TXTPARSE) and playback.
#include "engine/graphics/anim.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/airtext.h"
#include "engine/graphics/clsn.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/sprite.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtcore.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/support/satmath.h"

AnimObjList *g_AnimObjList = nullptr;

// A block of an animation set's records, carved from its start; linked to the block made
// before it.
struct AnimBlock {
    AnimBlock *next;
    size_t size; // bytes after the head
    size_t used;
};

// The engine's rules for animation lines: ten element fields, a comma at the end of an element
// line opens an empty field, real offsets, the blend's letter opens its field, "AS<n>D<m>" reads a
// destination without a source and factors held within the int range, any blank before a box
// count.
const AirRules kEngineAir = {
    .maxFields = 10,
    .emptyLastField = 1,
    .offsetLimit = 0,
    .blendLetterFirst = 1,
    .destAfterSource = 0,
    .factorStop = 0,
    .anyBlankBeforeCount = 1,
};

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// StrNEqualNoCase(header + 1, "begin action ", 13), in line (every group of an animation file
// is asked): a letter of either case is the lower case one with the 0x20 bit set, the blanks
// are compared as they are.
bool IsActionHeader(const char *header) {
    static const char kWord[] = "begin action ";
    for (int i = 0; i < 13; ++i) {
        const char c = header[1 + i];
        if (kWord[i] == ' ' ? c != ' ' : (char)(c | 0x20) != kWord[i]) return false;
    }
    return true;
}

constexpr size_t kBlockHead = (sizeof(AnimBlock) + 15) & ~(size_t)15;
constexpr size_t kBlockBytes = 32 << 10;

// bytes (16-aligned) from the set's blocks, or null when memory runs out. A record too large for
// a quarter of a block gets a block of its own, linked in behind the current one.
void *Carve(AnimSet *set, size_t bytes) {
    if (bytes > SIZE_MAX / 2) return nullptr;
    bytes = (bytes + 15) & ~(size_t)15;
    AnimBlock *b = set->blocks;
    if (b && b->size - b->used >= bytes) {
        void *p = reinterpret_cast<unsigned char *>(b) + kBlockHead + b->used;
        b->used += bytes;
        return p;
    }
    const bool own = bytes > kBlockBytes / 4;
    const size_t size = own ? bytes : kBlockBytes;
    AnimBlock *n = static_cast<AnimBlock *>(malloc(kBlockHead + size));
    if (!n) return nullptr;
    n->size = size;
    n->used = bytes;
    if (own && b) {
        n->next = b->next;
        b->next = n;
    } else {
        n->next = b;
        set->blocks = n;
    }
    return reinterpret_cast<unsigned char *>(n) + kBlockHead;
}

void *CarveForSet(size_t bytes, void *set) {
    return Carve(static_cast<AnimSet *>(set), bytes);
}

AnimElem *elemAt(const AnimAction *a, int i) {
    if (!a || i < 0 || i >= a->elementCount) return nullptr;
    return static_cast<AnimElem *>(SlotArray_At(a->elements, i));
}

AnimAction *currentAction(const AnimInst *inst) {
    if (!inst->set || !inst->set->actions) return nullptr;
    if (inst->actionSlot < 0 || inst->actionSlot >= inst->set->actions->capacity) return nullptr;
    if (!inst->set->actions->slots[inst->actionSlot].used) return nullptr;
    return static_cast<AnimAction *>(SlotArray_At(inst->set->actions, inst->actionSlot));
}

void freeAction(AnimAction *a) {
    if (!a || !a->elements) return;
    for (int i = 0; i < a->elements->capacity; ++i) {
        if (!a->elements->slots[i].used) continue;
        AnimElem *e = static_cast<AnimElem *>(SlotArray_At(a->elements, i));
        ClsnList_Release(e->clsn1);
        ClsnList_Release(e->clsn2);
    }
    SlotArray_Free(a->elements);
    a->elements = nullptr;
}

// Truncation of a drawing position to an int, saturating.
float truncPos(float v) {
    return static_cast<float>(SatTrunc(v));
}

// The element line; the number of fields read (the element is filled from them when there are at
// least five).
int parseElementLine(const char *line, AnimElem *e) {
    AirFrame f;
    const int n = Air_ReadFrame(line, kEngineAir, &f);
    if (n < 5) return n;
    e->sprGroup = f.group;
    e->sprNumber = f.number;
    e->params.offsetX = f.x;
    e->params.offsetY = f.y;
    e->params.partMask |= DP_OFFSET;
    e->ticks = f.ticks;
    if (n > 5) {
        e->params.flip = (f.flip & AIR_FLIP_H ? DP_FLIP_H : 0) | (f.flip & AIR_FLIP_V ? DP_FLIP_V : 0);
        e->params.partMask |= DP_FLIP;
    }
    DrawParams *p = &e->params;
    switch (f.blend) {
    case AIR_BLEND_ADD:
        p->srcFactor = 1.0f;
        p->dstFactor = 1.0f;
        break;
    case AIR_BLEND_ADD1:
        p->srcFactor = 1.0f;
        p->dstFactor = 0.5f;
        break;
    case AIR_BLEND_ADDALPHA:
        p->srcFactor = f.source >= 0 ? static_cast<float>(f.source) / 256.0f : 1.0f;
        p->dstFactor = f.dest >= 0 ? static_cast<float>(f.dest) / 256.0f : 0.0f;
        break;
    case AIR_BLEND_SUB:
        p->srcFactor = 1.0f;
        p->dstFactor = 1.0f;
        break;
    default:
        break;
    }
    if (f.blend != AIR_BLEND_NONE) {
        p->blendOp = f.blend == AIR_BLEND_SUB ? BLENDOP_SUB : BLENDOP_ADD;
        p->partMask |= DP_BLEND;
    }
    // A scale field left blank (the editor writes one before a later field it gives) is not given:
    // the element keeps scale 1 there, and with both blank it draws as a line without them. A
    // number, 0 included, is the scale.
    const bool givenX = n > 7 && !(f.blank & 1 << 7);
    const bool givenY = n > 8 && !(f.blank & 1 << 8);
    if (givenX) p->scaleX = f.scaleX;
    if (givenY) p->scaleY = f.scaleY;
    if (givenX || givenY) p->partMask |= DP_SCALE;
    if (n > 9) {
        p->angle = f.angle;
        p->partMask |= DP_ANGLE;
    }
    return n;
}

// "Interpolate <kind>": 1 and the flag set, 0 for a malformed line, -1 for an unknown kind
// (reported).
int parseInterpolate(const char *line, AnimElem *e) {
    const char *p = line + 11;
    if (!isBlank(*p)) return 0;
    while (isBlank(*p))
        ++p;
    const char *w = p;
    while (*p && !isBlank(*p))
        ++p;
    const size_t len = static_cast<size_t>(p - w);
    const char *rest = p;
    while (isBlank(*rest))
        ++rest;
    char word[32];
    const size_t copy = len < sizeof(word) - 1 ? len : sizeof(word) - 1;
    memcpy(word, w, copy);
    word[copy] = 0;
    int32_t *flag = nullptr;
    if (len == 6 && StrNEqualNoCase(w, "offset", 6))
        flag = &e->interpOffset;
    else if (len == 5 && StrNEqualNoCase(w, "blend", 5))
        flag = &e->interpBlend;
    else if (len == 5 && StrNEqualNoCase(w, "scale", 5))
        flag = &e->interpScale;
    else if (len == 5 && StrNEqualNoCase(w, "angle", 5))
        flag = &e->interpAngle;
    if (!flag) {
        Log_Printf(3, "Unrecognized Interpolate type: %s\n", word);
        return -1;
    }
    if (*rest) return 0;
    *flag = 1;
    return 1;
}

// Sets the action's default list, which holds a reference of its own, so that replacing the
// list of the element that declared it keeps the default valid.
void setDefault(ClsnList **slot, ClsnList *list) {
    if (list) list->refs++;
    ClsnList_Release(*slot);
    *slot = list;
}

// Tick sums of absurd element times stay in the int range.
int32_t clampTicks(int64_t v) {
    if (v > 2147483647) return 2147483647;
    if (v < -2147483647 - 1) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

enum ParseResult { PARSE_OK, PARSE_FAIL };

// An element as the reader starts one: zeroed, the draw parameters' defaults, no part given.
AnimElem FreshElement() {
    AnimElem e;
    memset(&e, 0, sizeof(e));
    DrawParams_Init(&e.params);
    e.params.partMask = DP_MARK1000;
    return e;
}

// Reads one action from the selected group into records of set's blocks. Fills `a`; on failure
// the library error text is set and everything the action holds has been released.
ParseResult parseAction(TxtParse *tp, AnimSet *set, const char *header, AnimAction *a, int count,
                        float clsnScaleX, float clsnScaleY) {
    // Not zeroed: the elements are added in order from slot 0 and only those added are read
    // (elemAt stops at elementCount).
    const size_t bytes = SlotArray_BlockBytes(count, sizeof(AnimElem));
    void *block = bytes ? Carve(set, bytes) : nullptr;
    a->elements = block ? SlotArray_CreateIn(block, count, sizeof(AnimElem)) : nullptr;
    if (!a->elements) {
        LibError_Set("Out of memory.");
        return PARSE_FAIL;
    }
    a->elementCount = 0;
    a->totalTicks = 0;
    a->loopStartTick = 0;
    a->loopStartElement = 0;
    ClsnList *def1 = nullptr;
    ClsnList *def2 = nullptr;
    int prevStart = 0, prevTicks = 0;
    bool forever = false;
    TP_RewindGroup(tp);
    static const AnimElem kFresh = FreshElement();
    for (int i = 0; i < count; ++i) {
        // Read in place, in slot i, which the add below takes (the elements are added in order
        // from slot 0), so that the element is not copied there.
        AnimElem &e = *static_cast<AnimElem *>(SlotArray_At(a->elements, i));
        e = kFresh;
        bool loopStart = false;
        const char *line = nullptr;
        bool failed = false;
        int isDefault = 0;
        for (;;) {
            line = TP_NextLine(tp);
            if (!line) {
                LibError_Set("Error reading line in %s elem %i", header, i + 1);
                failed = true;
                break;
            }
            // each word asked for only of a line that begins with its letter (in either case)
            const char first = (char)(line[0] | 0x20);
            if (first == 'l' && StrNEqualNoCase(line, "loopstart", 9)) {
                loopStart = true;
            } else if (first == 'i' && StrNEqualNoCase(line, "interpolate", 11)) {
                if (parseInterpolate(line, &e) != 1) {
                    LibError_Set("Error reading line in %s elem %i", header, i + 1);
                    failed = true;
                    break;
                }
            } else if (const int kind = first == 'c' ? Air_BoxHeader(line, &isDefault) : 0) {
                const bool one = kind == 1;
                ClsnList **own = one ? &e.clsn1 : &e.clsn2;
                ClsnList_Release(*own);
                *own = Clsn_ParseCarved(line, tp, clsnScaleX, clsnScaleY, CarveForSet, set);
                if (!*own) {
                    LibError_Set(one ? "Error in clsn1 in %s elem %i" : "Error in clsn2 in %s elem %i",
                                 header, i);
                    failed = true;
                    break;
                }
                if (isDefault) {
                    setDefault(one ? &def1 : &def2, *own);
                    e.defaultFlags |= one ? ANIMELEM_DEFAULT_CLSN1 : ANIMELEM_DEFAULT_CLSN2;
                }
            } else if (Air_IsElementLine(line)) {
                break;
            }
        }
        if (!failed) {
            const int n = parseElementLine(line, &e);
            if (n < 5) {
                LibError_Set("Too few arguments on element %i of %s:\n%s (%i)", i + 1, header, line, n);
                failed = true;
            }
        }
        if (failed) {
            ClsnList_Release(e.clsn1);
            ClsnList_Release(e.clsn2);
            ClsnList_Release(def1);
            ClsnList_Release(def2);
            freeAction(a);
            return PARSE_FAIL;
        }
        if (!e.clsn1 && def1) {
            e.clsn1 = def1;
            def1->refs++;
        }
        if (!e.clsn2 && def2) {
            e.clsn2 = def2;
            def2->refs++;
        }
        e.startTick = i == 0 ? 0 : clampTicks(static_cast<int64_t>(prevStart) + prevTicks);
        if (loopStart) {
            a->loopStartTick = e.startTick;
            a->loopStartElement = i;
        }
        // Once an element lasts forever the action has no end.
        if (e.ticks == -1) forever = true;
        a->totalTicks = forever ? -1 : clampTicks(static_cast<int64_t>(a->totalTicks) + e.ticks);
        prevStart = e.startTick;
        prevTicks = e.ticks;
        if (SlotArray_Add(a->elements, nullptr, 0, i) < 0) {
            ClsnList_Release(e.clsn1);
            ClsnList_Release(e.clsn2);
            ClsnList_Release(def1);
            ClsnList_Release(def2);
            LibError_Set("Out of memory.");
            freeAction(a);
            return PARSE_FAIL;
        }
        a->elementCount = i + 1;
    }
    ClsnList_Release(def1);
    ClsnList_Release(def2);
    return PARSE_OK;
}

void rewind(AnimInst *inst, AnimAction *a) {
    inst->elapsed = 0;
    inst->clock = 0;
    inst->curIndex = 0;
    inst->cur = elemAt(a, 0);
    inst->next = inst->cur;
    inst->spriteSlot = -1;
    if (inst->cur) inst->params = inst->cur->params;
    AnimInst_FindElement(inst);
}

} // namespace

// ==================================================================== reading ==

AnimSet *AIR_Parse(TxtParse *tp) {
    return AIR_ParseScaled(tp, 1.0f, 1.0f);
}

AnimSet *AIR_ParseScaled(TxtParse *tp, float clsnScaleX, float clsnScaleY) {
    if (!tp) return nullptr;
    // TP_CountGroups(tp, "begin action "), each header told by IsActionHeader (a header ends in
    // ']', which the prefix does not hold, before its end), the selection as that walk leaves it
    // (the action groups are kept for the reading below)
    std::vector<int> actionGroups;
    for (int g = 0; g < tp->groupCount; ++g)
        if (IsActionHeader(tp->lines[tp->groups[g]])) actionGroups.push_back(g);
    const int groups = (int)actionGroups.size();
    const int saved = tp->currentGroup;
    if (tp->groupCount > 0) TP_SelectGroup(tp, tp->groupCount - 1);
    tp->currentGroup = saved;
    if (groups <= 0) {
        LibError_Set("Need at least one action");
        return nullptr;
    }
    AnimSet *set = static_cast<AnimSet *>(Mem_Calloc(1, sizeof(AnimSet)));
    if (!set) {
        LibError_Set("Out of memory.");
        return nullptr;
    }
    set->groupCount = groups;
    set->actions = SlotArray_Create(groups, sizeof(AnimAction));
    if (!set->actions) {
        free(set);
        SetOutOfMemory();
        LibError_Set("Out of memory.");
        return nullptr;
    }
    for (const int g : actionGroups) {
        if (TP_SelectGroup(tp, g) < 0) continue;
        const char *header = tp->lines[tp->groups[g]];
        const int number = AtoiPlain(header + 1 + 13);
        // the group's lines as TP_FirstLine and TP_NextLine walk them (parseAction rewinds)
        int count = 0;
        for (int i = tp->groupFirstLine; TP_InGroupWalk(tp, i); ++i)
            if (Air_StartsElement(tp->lines[i])) ++count;
        if (count == 0) {
            Log_Printf(5, "Action %i must have at least 1 element.", number);
            continue;
        }
        AnimAction a;
        memset(&a, 0, sizeof(a));
        if (parseAction(tp, set, header, &a, count, clsnScaleX, clsnScaleY) != PARSE_OK) {
            AnimSet_Free(set);
            return nullptr;
        }
        if (SlotArray_Add(set->actions, &a, 0, number) < 0) {
            freeAction(&a);
            AnimSet_Free(set);
            LibError_Set("Out of memory.");
            return nullptr;
        }
    }
    return set;
}

AnimSet *AIR_Load(const char *path) {
    TxtParse *tp = TP_Open(path);
    if (!tp) {
        LibError_Append("\nTXTPARSE error opening %s: %s", path, Platform_FileError());
        return nullptr;
    }
    AnimSet *set = AIR_Parse(tp);
    if (!set) LibError_Append("\nAnim error reading %s", path);
    TP_Free(tp);
    return set;
}

void AnimSet_Free(AnimSet *set) {
    if (!set) return;
    if (set->actions) {
        for (int i = 0; i < set->actions->capacity; ++i) {
            if (!set->actions->slots[i].used) continue;
            freeAction(static_cast<AnimAction *>(SlotArray_At(set->actions, i)));
        }
        SlotArray_Free(set->actions);
    }
    for (AnimBlock *b = set->blocks; b;) { // after every record that lies in them
        AnimBlock *next = b->next;
        free(b);
        b = next;
    }
    free(set);
}

AnimAction *AnimSet_FindAction(AnimSet *set, int action) {
    if (!set || !set->actions) return nullptr;
    return static_cast<AnimAction *>(SlotArray_Find(set->actions, 0, action));
}

// ==================================================================== playback ==

int AnimInst_SetAction(AnimInst *inst, int action) {
    if (!inst || !inst->set || !inst->set->actions) return 0;
    if (inst->actionSlot >= inst->set->groupCount || inst->actionSlot < 0) {
        inst->actionSlot = 0;
        AnimAction *a0 = currentAction(inst);
        if (a0) rewind(inst, a0);
    }
    const int slot = SlotArray_FindIndex(inst->set->actions, 0, action);
    if (slot < 0) return 0;
    if (slot == inst->actionSlot && inst->cur) return 1;
    inst->actionSlot = slot;
    rewind(inst, currentAction(inst));
    return 1;
}

void AnimInst_Restart(AnimInst *inst) {
    AnimAction *a = inst ? currentAction(inst) : nullptr;
    if (a) rewind(inst, a);
}

int AnimInst_SetElement(AnimInst *inst, int element) {
    AnimAction *a = inst ? currentAction(inst) : nullptr;
    if (!a || element < 0 || element >= a->elementCount) return 0;
    const AnimElem *target = elemAt(a, element);
    // An element that starts at or after the action's end is never reached: the action loops
    // first.
    if (a->totalTicks != -1 && target->startTick >= a->totalTicks) return 0;
    rewind(inst, a);
    inst->clock = target->startTick;
    inst->elapsed = target->startTick;
    AnimInst_FindElement(inst);
    if (inst->curIndex != element) {
        rewind(inst, a);
        return 0;
    }
    return 1;
}

void AnimInst_FindElement(AnimInst *inst) {
    AnimAction *a = inst ? currentAction(inst) : nullptr;
    if (!a || a->elementCount == 0) return;
    int i = inst->curIndex;
    if (i < 0 || i >= a->elementCount) i = 0;
    for (;;) {
        const AnimElem *e = elemAt(a, i);
        // An element that lasts forever is never left.
        if (e->ticks == -1 || i + 1 >= a->elementCount) break;
        if (elemAt(a, i + 1)->startTick > inst->clock) break;
        ++i;
    }
    inst->curIndex = i;
    inst->cur = elemAt(a, i);
    inst->next = (i + 1 < a->elementCount) ? elemAt(a, i + 1) : elemAt(a, a->loopStartElement);
}

void AnimInst_Interpolate(AnimInst *inst) {
    const AnimElem *p = inst->cur;
    const AnimElem *q = inst->next;
    if (!p || !q || p == q || p->ticks <= 0) return;
    const float t =
        static_cast<float>(static_cast<int64_t>(inst->clock) - p->startTick) / static_cast<float>(p->ticks);
    const float u = 1.0f - t;
    DrawParams &d = inst->params;
    if (q->interpOffset) {
        d.offsetX = t * q->params.offsetX + u * p->params.offsetX;
        d.offsetY = t * q->params.offsetY + u * p->params.offsetY;
    }
    if (q->interpScale) {
        d.scaleX = t * q->params.scaleX + u * p->params.scaleX;
        d.scaleY = t * q->params.scaleY + u * p->params.scaleY;
        d.partMask |= DP_SCALE;
    }
    if (q->interpAngle) {
        d.angle = t * q->params.angle + u * p->params.angle;
        d.partMask |= DP_ANGLE;
    }
    if (q->interpBlend && p->params.blendOp == q->params.blendOp) {
        d.srcFactor = t * q->params.srcFactor + u * p->params.srcFactor;
        d.dstFactor = t * q->params.dstFactor + u * p->params.dstFactor;
        d.partMask |= DP_BLEND;
    }
}

int AnimInst_Advance(AnimInst *inst) {
    AnimAction *a = inst ? currentAction(inst) : nullptr;
    if (!a) return 0;
    int wrapped = 0;
    AnimInst_FindElement(inst);
    if (a->totalTicks != -1 && inst->clock >= a->totalTicks) {
        inst->clock = a->loopStartTick;
        inst->curIndex = 0;
        inst->cur = elemAt(a, 0);
        AnimInst_FindElement(inst);
        wrapped = 1;
    }
    if (inst->cur) {
        inst->spriteSlot =
            inst->sprites ? SprSet_FindSprite(inst->sprites, inst->cur->sprGroup, inst->cur->sprNumber) : -1;
        inst->params = inst->cur->params;
        AnimInst_Interpolate(inst);
    }
    // The counters stop at the int limit instead of wrapping (a clock can start near it
    // through an element of absurd start time).
    if (inst->elapsed < 2147483647) inst->elapsed++;
    if (inst->clock < 2147483647) inst->clock++;
    return wrapped;
}

void AnimInst_Draw(AnimInst *inst, const DrawParams *params, float offsetFactorX, float offsetFactorY) {
    AnimAction *a = inst ? currentAction(inst) : nullptr;
    if (!a || !params) return;
    const int t = inst->clock > 0 ? inst->clock - 1 : 0;
    bool shown = false;
    for (int i = 0; i < a->elementCount; ++i) {
        const AnimElem *e = elemAt(a, i);
        if (e->startTick > t) break;
        if (e->ticks == -1 || t <= static_cast<int64_t>(e->startTick) + e->ticks - 1) {
            shown = true;
            break;
        }
    }
    if (!shown || inst->spriteSlot < 0 || !inst->sprites) return;
    DrawParams d = inst->params;
    DrawParams_TransformOffset(&d, params);
    d.offsetX *= offsetFactorX;
    d.offsetY *= offsetFactorY;
    DrawParams_Compose(&d, params);
    if (inst->drawList) {
        SprListItem item;
        memset(&item, 0, sizeof(item));
        item.priority = inst->drawPriority;
        item.set = inst->sprites;
        item.index = inst->spriteSlot;
        item.palFX = g_PalFXCurrent;
        item.remap = g_PalRemapCurrent;
        item.params = d;
        SprList_Add(&item, inst->drawList);
    } else {
        Sprite_Draw(&d, inst->spriteSlot, inst->sprites);
    }
}

void AnimInst_DrawAt(AnimInst *inst, float x, float y, float scaleX, float scaleY, float offsetFactorX,
                     float offsetFactorY, int flip) {
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = x;
    p.offsetY = y;
    p.scaleX = scaleX;
    p.scaleY = scaleY;
    p.flip = flip;
    p.partMask = DP_OFFSET | DP_FLIP | DP_SCALE;
    AnimInst_Draw(inst, &p, offsetFactorX, offsetFactorY);
}

int AnimInst_ElementStart(int element, const AnimInst *inst) {
    AnimAction *a = inst ? currentAction(inst) : nullptr;
    const AnimElem *e = elemAt(a, element);
    return e ? e->startTick : -1;
}

int AnimInst_ElementAtTime(const AnimInst *inst, int dt) {
    AnimAction *a = inst ? currentAction(inst) : nullptr;
    if (!a || a->elementCount == 0) return 0;
    const int64_t c = inst->clock, T = a->totalTicks, L = a->loopStartTick;
    const int64_t D = T - L;
    int64_t t = c + dt;
    if (t < 0) {
        if (c < T) return -1;
        t = c - dt + D;
    }
    if (T != -1 && t >= T) {
        // A loop part of no ticks (loop start at the total) cannot be divided by: the clock
        // stands at the loop start for good.
        if (D <= 0) return a->loopStartElement + 1;
        t = L + (t - L) % D;
    }
    int n = 0;
    for (int i = 0; i < a->elementCount; ++i)
        if (elemAt(a, i)->startTick <= t) ++n;
    return n;
}

// ==================================================================== objects ==

AnimObjList *AnimObjList_Create(void) {
    AnimObjList *list = static_cast<AnimObjList *>(Mem_Calloc(1, sizeof(AnimObjList)));
    if (!list) return nullptr;
    list->objects = SlotArray_Create(ANIMOBJLIST_CAPACITY, sizeof(AnimObj));
    if (!list->objects) {
        SetOutOfMemory();
        free(list);
        return nullptr;
    }
    return list;
}

void AnimObjList_Free(AnimObjList *list) {
    if (!list) return;
    SlotArray_Free(list->objects);
    free(list);
}

int AnimObjList_Spawn(int x, int y, int flip, AnimObjList *list, AnimSet *anims, SprSet *sprites,
                      int action) {
    if (!list || !list->objects || !anims) return -1;
    AnimObj obj;
    memset(&obj, 0, sizeof(obj));
    obj.x = x;
    obj.y = y;
    obj.flip = flip;
    obj.scaleX = 1.0f;
    obj.scaleY = 1.0f;
    obj.inst.set = anims;
    obj.inst.sprites = sprites;
    obj.inst.spriteSlot = -1;
    if (!AnimInst_SetAction(&obj.inst, action)) return -1;
    return SlotArray_Add(list->objects, &obj, 1, 0);
}

void AnimObjList_Update(AnimObjList *list) {
    if (!list || !list->objects) return;
    for (AnimObj *o = static_cast<AnimObj *>(SlotArray_First(list->objects)); o;
         o = static_cast<AnimObj *>(SlotArray_Next(list->objects))) {
        if (AnimInst_Advance(&o->inst)) SlotArray_Remove(list->objects->cursor, list->objects);
    }
}

void AnimObjList_Clear(AnimObjList *list) {
    if (!list || !list->objects) return;
    SlotArray *arr = list->objects;
    for (int i = 0; i < arr->capacity; ++i)
        if (arr->slots[i].used) SlotArray_Remove(i, arr);
}

void AnimObjList_Draw(AnimObjList *list, float x, float y, int layerMask, float scale) {
    if (!list || !list->objects) return;
    SlotArray *arr = list->objects;
    for (int i = arr->firstUsed; arr->usedCount > 0 && i <= arr->lastUsed; ++i) {
        if (!arr->slots[i].used || !(arr->slots[i].group & layerMask)) continue;
        AnimObj *o = static_cast<AnimObj *>(SlotArray_At(arr, i));
        AnimInst_DrawAt(&o->inst, truncPos(scale * (x + static_cast<float>(o->x))),
                        truncPos(scale * (y + static_cast<float>(o->y))), scale * o->scaleX,
                        scale * o->scaleY, scale, scale, o->flip);
    }
}
