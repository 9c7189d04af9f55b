// AI hints and the AI hints file (see aihints.h).
#include "engine/characters/aihints.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"

namespace {

const char kSignature[12] = "VandelorAIB";
const int kCapacity[2] = {AI_GROUND_CAPACITY, AI_AIR_CAPACITY};

void MarkNothingSeen(AIExtent *e) {
    std::memset(e, 0, sizeof *e);
    e->left.mean = AI_NOTHING_SEEN;
    e->top.mean = AI_NOTHING_SEEN;
    e->right.mean = AI_NOTHING_SEEN;
    e->bottom.mean = AI_NOTHING_SEEN;
}

bool HasSeen(const AIExtent &e) {
    return e.left.mean != AI_NOTHING_SEEN;
}

// A mean that reads as a non-zero integer (NaN and fractions below one read as zero).
bool NonZeroTicks(float mean) {
    return std::fabs(mean) >= 1.0f;
}

void FoldStat(AIStat *old, const AIStat &added) {
    float diff = std::fabs(added.mean - old->mean);
    old->mean = 0.05f * added.mean + 0.95f * old->mean;
    if (added.min < old->min) old->min = added.min;
    if (added.max > old->max) old->max = added.max;
    old->dev = 0.05f * diff + 0.95f * old->dev;
}

void FoldMoment(AIMoment *old, const AIMoment &added) {
    if (!NonZeroTicks(added.ticks.mean)) return;
    if (NonZeroTicks(old->ticks.mean)) {
        FoldStat(&old->ticks, added.ticks);
        FoldStat(&old->dx, added.dx);
        FoldStat(&old->dy, added.dy);
    } else {
        *old = added;
    }
}

void FoldExtent(AIExtent *old, const AIExtent &added) {
    if (!HasSeen(added)) return;
    if (!HasSeen(*old)) {
        *old = added;
        return;
    }
    FoldStat(&old->left, added.left);
    FoldStat(&old->top, added.top);
    FoldStat(&old->right, added.right);
    FoldStat(&old->bottom, added.bottom);
}

int ClampLinks(int count) {
    return count < 0 ? 0 : count > AI_MAX_LINKS ? AI_MAX_LINKS : count;
}

// The record and the file hold the same 301 little-endian 32-bit words.
enum { kRecordWords = AIFILE_RECORD_SIZE / 4 };
static_assert(sizeof(AIRecord) == AIFILE_RECORD_SIZE, "record size");

uint32_t GetLE32(const uint8_t *b) {
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}
void PutLE32(uint8_t *b, uint32_t v) {
    b[0] = (uint8_t)v;
    b[1] = (uint8_t)(v >> 8);
    b[2] = (uint8_t)(v >> 16);
    b[3] = (uint8_t)(v >> 24);
}

void DecodeWords(const uint8_t *in, void *out, int words) {
    for (int i = 0; i < words; ++i) {
        uint32_t w = GetLE32(in + 4 * i);
        std::memcpy((uint8_t *)out + 4 * i, &w, 4);
    }
}
void EncodeWords(const void *in, uint8_t *out, int words) {
    for (int i = 0; i < words; ++i) {
        uint32_t w;
        std::memcpy(&w, (const uint8_t *)in + 4 * i, 4);
        PutLE32(out + 4 * i, w);
    }
}

bool ReadExact(FILE *f, void *buffer, size_t size) {
    return std::fread(buffer, 1, size, f) == size;
}

// Reads one list: its count, then each record. 1 on success, 0 on failure (after a message
// when the list is full or a record is invalid; silently for a file cut short).
int ReadList(FILE *f, SlotArray *list) {
    uint8_t word[4];
    if (!ReadExact(f, word, 4)) return 0;
    int32_t count = (int32_t)GetLE32(word);
    uint8_t bytes[AIFILE_RECORD_SIZE];
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadExact(f, bytes, sizeof bytes)) return 0;
        AIRecord rec;
        DecodeWords(bytes, &rec, kRecordWords);
        // Every walk of a record trusts these two: a count the links cannot hold is refused,
        // and the label list always ends.
        if (rec.linkCount < 0 || rec.linkCount > AI_MAX_LINKS) {
            ErrorPrintf("Invalid learned record in AI file (state %i)\n", rec.stateno);
            return 0;
        }
        rec.labels[AI_MAX_LABELS] = -1;
        if (SlotArray_Add(list, &rec, 0, rec.stateno) < 0) {
            ErrorPrintf("Out of AI learning space\n");
            return 0;
        }
    }
    return 1;
}

} // namespace

int AIHints_Init(AIHints *hints) {
    std::memset(hints, 0, sizeof *hints);
    for (int i = 0; i < 2; ++i) {
        // Every reader of the lists reads added records only: the 120 records of 1204 bytes a
        // character starts with are not zeroed at each load.
        hints->lists[i] = SlotArray_CreateUnzeroed(kCapacity[i], (int)sizeof(AIRecord));
        if (!hints->lists[i]) {
            AIHints_Free(hints);
            return 0;
        }
    }
    for (AIExtent &e : hints->summary)
        MarkNothingSeen(&e);
    return 1;
}

void AIHints_Free(AIHints *hints) {
    if (!hints) return;
    SlotArray_Free(hints->lists[0]);
    SlotArray_Free(hints->lists[1]);
    std::memset(hints, 0, sizeof *hints);
}

void AIHints_Clear(AIHints *hints) {
    for (SlotArray *list : hints->lists) {
        if (!list) continue;
        for (int i = 0; i < list->capacity; ++i)
            if (list->slots[i].used) SlotArray_Remove(i, list);
        SlotArray_ClearCache(list);
    }
}

void AIRecord_Merge(AIRecord *existing, const AIRecord *added, int contactKind) {
    AIRecord &e = *existing;
    const AIRecord &n = *added;
    int have = ClampLinks(e.linkCount);
    const int incoming = ClampLinks(n.linkCount);
    for (int i = 0; i < incoming && have < AI_MAX_LINKS; ++i) {
        bool known = false;
        for (int j = 0; j < have && !known; ++j)
            known = e.links[j].stateno == n.links[i].stateno;
        if (!known) e.links[have++] = n.links[i];
    }
    e.linkCount = have;
    e.labels[0] = n.labels[0];
    e.labels[1] = -1;

    FoldStat(&e.activeTicks, n.activeTicks);
    FoldStat(&e.activeDx, n.activeDx);
    FoldStat(&e.activeDy, n.activeDy);
    FoldStat(&e.damage, n.damage);

    for (int k = 0; k < AI_CONTACT_KINDS; ++k) {
        if (contactKind == -1 || contactKind == k) {
            FoldMoment(&e.attackEnd[k], n.attackEnd[k]);
            FoldMoment(&e.ctrlBack[k], n.ctrlBack[k]);
        }
        FoldMoment(&e.leave[k], n.leave[k]);
    }

    FoldExtent(&e.attackBoxes, n.attackBoxes);
    FoldExtent(&e.hurtBoxes, n.hurtBoxes);

    if (e.hitFlags != n.hitFlags) e.hitFlags = -1;
    if (e.guardFlags != n.guardFlags) e.guardFlags = -1;
    if (e.hitAttr && n.hitAttr && e.hitAttr != n.hitAttr) e.hitAttr = -1;
    if (e.reversalAttr && n.reversalAttr && e.reversalAttr != n.reversalAttr) e.reversalAttr = -1;
}

int AIHints_Merge(AIHints *destination, const AIHints *source) {
    for (int l = 0; l < 2; ++l) {
        const SlotArray *from = source->lists[l];
        if (!from) continue;
        if (!destination->lists[l]) {
            destination->lists[l] = SlotArray_CreateUnzeroed(kCapacity[l], (int)sizeof(AIRecord));
            if (!destination->lists[l]) return 0;
        }
        SlotArray *to = destination->lists[l];
        for (int i = 0; i < from->capacity; ++i) {
            if (!from->slots[i].used) continue;
            const AIRecord *rec = (const AIRecord *)(from->elements + (size_t)i * from->elementSize);
            AIRecord *have = (AIRecord *)SlotArray_Find(to, 0, rec->stateno);
            if (have)
                AIRecord_Merge(have, rec, -1);
            else
                SlotArray_Add(to, rec, 0, rec->stateno);
        }
    }
    return 1;
}

int AIHints_Read(const char *path, AIHints *hints) {
    AIHints_Free(hints);
    if (!AIHints_Init(hints)) return 0;
    FILE *f = Platform_FOpen(path, "rb");
    if (!f) return 0;
    int ok = 0;
    uint8_t header[AIFILE_HEADER_SIZE];
    if (!ReadExact(f, header, sizeof header)) {
        ErrorPrintf("Error reading file header\n");
    } else if (std::memcmp(header, kSignature, sizeof kSignature) != 0) {
        ErrorPrintf("Not an AI file\n");
    } else if (GetLE32(header + 12) != AIFILE_VERSION) {
        ErrorPrintf("Incorrect AI version\n");
    } else {
        int year = header[16] | header[17] << 8;
        int month = header[18], day = header[19];
        if (year != AIFILE_YEAR || month != AIFILE_MONTH || day != AIFILE_DAY) {
            ErrorPrintf("Different TARKO version for AI hints: %i.%02i.%02i\n", year, month, day);
        } else if (ReadList(f, hints->lists[0]) && ReadList(f, hints->lists[1])) {
            uint8_t summary[AIFILE_SUMMARY_SIZE];
            if (ReadExact(f, summary, sizeof summary)) {
                DecodeWords(summary, hints->summary, AIFILE_SUMMARY_SIZE / 4);
                ok = 1;
            }
        }
    }
    std::fclose(f);
    return ok;
}

int AIHints_Write(const char *path, const AIHints *hints) {
    if (!hints->lists[0] || !hints->lists[1]) return 0;
    SafeOutput out;
    if (!SafeOutput_OpenOwn(&out, path, "wb")) {
        Platform_SetFileError("%s", out.error);
        return 0;
    }
    bool ok = true;
    auto put = [&](const void *bytes, size_t size) {
        if (ok && std::fwrite(bytes, 1, size, out.file) != size) ok = false;
    };
    uint8_t header[AIFILE_HEADER_SIZE] = {};
    std::memcpy(header, kSignature, sizeof kSignature);
    PutLE32(header + 12, AIFILE_VERSION);
    header[16] = (uint8_t)(AIFILE_YEAR & 0xFF);
    header[17] = (uint8_t)(AIFILE_YEAR >> 8);
    header[18] = AIFILE_MONTH;
    header[19] = AIFILE_DAY;
    put(header, sizeof header);
    for (const SlotArray *list : hints->lists) {
        uint8_t word[4];
        PutLE32(word, (uint32_t)list->usedCount);
        put(word, 4);
        uint8_t bytes[AIFILE_RECORD_SIZE];
        for (int i = 0; i < list->capacity; ++i) {
            if (!list->slots[i].used) continue;
            EncodeWords(list->elements + (size_t)i * list->elementSize, bytes, kRecordWords);
            put(bytes, sizeof bytes);
        }
    }
    uint8_t summary[AIFILE_SUMMARY_SIZE];
    EncodeWords(hints->summary, summary, AIFILE_SUMMARY_SIZE / 4);
    put(summary, sizeof summary);
    if (!ok) {
        Platform_SetFileError("%s", strerror(errno));
        SafeOutput_Discard(&out);
        return 0;
    }
    if (!SafeOutput_Commit(&out)) {
        Platform_SetFileError("%s", out.error);
        return 0;
    }
    return 1;
}

int AIHints_FileKind(const char *path) {
    char resolved[4096];
    if (!path) return -1;
    Platform_ResolvePath(path, resolved, sizeof resolved);
    if (!resolved[0]) return -1;
    struct stat st;
    if (lstat(resolved, &st) != 0) return errno == ENOENT ? 0 : -1;
    if (!S_ISREG(st.st_mode)) return -1;
    FILE *f = Platform_FOpen(resolved, "rb");
    if (!f) return -1;
    char head[sizeof kSignature];
    const bool ai = std::fread(head, 1, sizeof head, f) == sizeof head &&
                    std::memcmp(head, kSignature, sizeof kSignature) == 0;
    std::fclose(f);
    return ai ? 1 : -1;
}
