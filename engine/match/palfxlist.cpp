// The palette-effect list.
#include "engine/match/palfxlist.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/palette.h"
#include "engine/match/matchhost.h"
#include "engine/match/stage.h"
#include "engine/characters/player.h"
#include "engine/records/hitdef.h"
#include "engine/records/playerrec.h"
#include "engine/records/fight.h"
#include "engine/support/log.h"
#include "engine/support/satmath.h"

namespace {

// Collects pointers to palette-effect records, each with a bit mask, and alters the records that
// timers select by mask. Init fills the list through Add; the masked operations share one walk,
// ForMasked, which picks entries and restamps what it changed. Per frame, AdvanceTimers moves the
// clocks and ApplyTimers passes each timer to Tick, which computes its values and calls the masked
// operations or writes g_PalFXGlobal. Changes accumulate on whatever the records hold, so ResetAll
// has to come first in each frame. Expiry spans both passes: Advance sets resetPending and the
// next Tick consumes it.
enum { INITIAL_CAPACITY = 64, GROWTH = 16 };

bool Shares(const uint32_t *a, const uint32_t *b) {
    for (int i = 0; i < PALFX_MASK_WORDS; ++i)
        if (a[i] & b[i]) return true;
    return false;
}

bool IsZero(const uint32_t *m) {
    for (int i = 0; i < PALFX_MASK_WORDS; ++i)
        if (m[i]) return false;
    return true;
}

// A record registered under two masks that both match is changed twice, once per entry. The stamp
// is renewed even if the change leaves the values as they were, which is why the callers return
// early on neutral arguments.
template <typename Change> void ForMasked(PalFXList *list, const uint32_t *mask, Change change) {
    for (int i = 0; i < list->count; ++i) {
        PalFXListEntry &e = list->entries[i];
        if (!e.target || !Shares(e.mask, mask)) continue;
        change(e.target);
        e.target->stamp = PalFX_NewStamp();
    }
}

// Multiplies in 8.8 fixed point, where 256 is one: 128 by 128 gives 16384 >> 8 = 64. The 64-bit
// product keeps large factors from overflowing before the shift.
int Mul8(int a, int b) {
    return (int)(((long long)a * b) >> 8);
}

} // namespace

// Entries must be null or a heap block on entry, since they go to free. The records themselves are
// left alone.
void PalFXList_Clear(PalFXList *list, StageVars *stage) {
    stage->bgPalFXActive = 0;
    std::free(list->entries);
    list->entries = nullptr;
    list->capacity = 0;
    list->count = 0;
}

int PalFXList_Add(PalFXList *list, PalFX *target, const uint32_t mask[PALFX_MASK_WORDS]) {
    if (!target || !mask) return 0;
    for (int i = 0; i < list->count; ++i) {
        const PalFXListEntry &e = list->entries[i];
        if (e.target == target && std::memcmp(e.mask, mask, sizeof e.mask) == 0) return 1;
    }
    if (list->count >= list->capacity) {
        // Grows in steps of 16, so a full list of 64 becomes 80. After Clear the entries are null
        // and realloc acts as a plain allocation.
        int capacity = list->capacity + GROWTH;
        void *grown = std::realloc(list->entries, sizeof(PalFXListEntry) * (size_t)capacity);
        // On failure the old block is still valid and still owned by the list, so entries is
        // overwritten only after this check.
        if (!grown) {
            LogOutOfMemory();
            return 0;
        }
        list->entries = (PalFXListEntry *)grown;
        list->capacity = capacity;
    }
    PalFXListEntry &e = list->entries[list->count++];
    e.target = target;
    std::memcpy(e.mask, mask, sizeof e.mask);
    return 1;
}

void PalFXList_Init(PalFXList *list, PlayerTable *players, StageVars *stage, PalFX *screenFx) {
    PalFXList_Clear(list, stage);
    list->entries = (PalFXListEntry *)std::calloc(INITIAL_CAPACITY, sizeof(PalFXListEntry));
    if (!list->entries) {
        LogOutOfMemory();
        return;
    }
    list->capacity = INITIAL_CAPACITY;
    for (int slot = 1; slot < PLAYER_TABLE_SLOTS; ++slot) {
        PlayerRec *p = players->slots[slot];
        // A zero mask can share no bit with any timer, so such an entry would never be selected.
        if (!p || !p->palFx || IsZero(p->slotMask)) continue;
        PalFXList_Add(list, p->palFx, p->slotMask);
    }
    // Background and screen bits sit in word 0, while PalFXList_SlotMask writes only from word 1
    // on, so they cannot collide with its slot bits.
    const uint32_t bg[PALFX_MASK_WORDS] = {PALFX_MASK_BG, 0, 0, 0, 0};
    const uint32_t all[PALFX_MASK_WORDS] = {PALFX_MASK_ALL, 0, 0, 0, 0};
    // The stage draws with its record while the list holds it.
    stage->bgPalFXActive = PalFXList_Add(list, &stage->bgPalFX, bg);
    PalFXList_Add(list, screenFx, all);
}

void PalFXList_ResetAll(PalFXList *list) {
    for (int i = 0; i < list->count; ++i)
        if (list->entries[i].target) PalFX_Init(list->entries[i].target, nullptr);
}

void PalFXList_AddMasked(PalFXList *list, const uint32_t mask[PALFX_MASK_WORDS], int r, int g, int b) {
    if (r == 0 && g == 0 && b == 0) return;
    ForMasked(list, mask, [&](PalFX *fx) {
        fx->addR += r;
        fx->addG += g;
        fx->addB += b;
    });
}

void PalFXList_MulMasked(PalFXList *list, const uint32_t mask[PALFX_MASK_WORDS], int r, int g, int b) {
    if (r == 256 && g == 256 && b == 256) return;
    ForMasked(list, mask, [&](PalFX *fx) {
        fx->mulR = Mul8(fx->mulR, r);
        fx->mulG = Mul8(fx->mulG, g);
        fx->mulB = Mul8(fx->mulB, b);
    });
}

// The flag toggles instead of setting, so two inverting timers on one record in the same frame
// cancel out.
void PalFXList_InvertMasked(PalFXList *list, const uint32_t mask[PALFX_MASK_WORDS], int flag) {
    if (!flag) return;
    ForMasked(list, mask, [](PalFX *fx) { fx->invert = !fx->invert; });
}

void PalFXList_ColorMasked(PalFXList *list, const uint32_t mask[PALFX_MASK_WORDS], int value) {
    if (value == 256) return;
    ForMasked(list, mask, [&](PalFX *fx) { fx->colour = Mul8(fx->colour, value); });
}

void PalFXList_ResetMasked(PalFXList *list, const uint32_t mask[PALFX_MASK_WORDS]) {
    ForMasked(list, mask, [](PalFX *fx) { PalFX_Init(fx, nullptr); });
}

void PalFXList_Tick(PalFXList *list, const MatchHost *host, PalFXTimer *t,
                    const uint32_t mask[PALFX_MASK_WORDS], int global) {
    if (!t) return;
    // Must precede the time test: an expired timer already has time 0 and would otherwise never
    // deliver its reset. For the global timer the flag is just cleared, as its effect is not a
    // list entry.
    if (t->resetPending) {
        if (!global && mask) PalFXList_ResetMasked(list, mask);
        t->resetPending = 0;
    }
    if (t->time == 0) return;
    int add[3] = {t->addR, t->addG, t->addB};
    if (t->period != 0) {
        // 2.0 makes the whole expression floating point, so elapsed / period is not truncated.
        // With period 60, elapsed 15 gives sine 1 and adds the full amplitude; elapsed 45
        // subtracts it.
        float s = (float)std::sin(2.0 * M_PI * t->elapsed / t->period);
        const int sine[3] = {t->sinR, t->sinG, t->sinB};
        for (int c = 0; c < 3; ++c)
            add[c] = SatTrunc(add[c] + sine[c] * s);
    }
    // The global branch returns before the frame-stepping test, so that test holds back record
    // timers only.
    if (global) {
        PalFX &fx = g_PalFXGlobal;
        if (add[0] || add[1] || add[2]) {
            fx.addR += add[0];
            fx.addG += add[1];
            fx.addB += add[2];
            fx.stamp = PalFX_NewStamp();
        }
        PalFX_ScaleGlobalMul(t->mulR, t->mulG, t->mulB);
        if (t->invertAll) {
            fx.invert = !fx.invert;
            fx.stamp = PalFX_NewStamp();
        }
        if (t->colour != 256) {
            fx.colour = Mul8(fx.colour, t->colour);
            fx.stamp = PalFX_NewStamp();
        }
        return;
    }
    if (Host_FrameStepping(host) || !mask) return;
    PalFXList_AddMasked(list, mask, add[0], add[1], add[2]);
    PalFXList_MulMasked(list, mask, t->mulR, t->mulG, t->mulB);
    PalFXList_InvertMasked(list, mask, t->invertAll);
    PalFXList_ColorMasked(list, mask, t->colour);
}

void PalFXList_SlotMask(int n, uint32_t mask[PALFX_MASK_WORDS]) {
    std::memset(mask, 0, sizeof(uint32_t) * PALFX_MASK_WORDS);
    // Out-of-range slots leave the mask all zero, which matches nothing.
    if (n < 1 || n > 32 * (PALFX_MASK_WORDS - 1)) return;
    // Slot 32 sets bit 31 of word 1; slot 33 gives 32 / 32 = 1 and sets bit 0 of word 2.
    mask[1 + (n - 1) / 32] = 1u << ((n - 1) % 32);
}

namespace {

void Advance(PalFXTimer *t) {
    if (t->time == 0) return;
    // An endless timer (time -1) keeps counting, so the count stops at the largest int instead of
    // overflowing.
    if (t->elapsed < 2147483647) ++t->elapsed;
    // With time 3 the first two calls return here and the third ends the timer.
    if (t->time == -1 || t->elapsed < t->time) return;
    std::memset(t, 0, sizeof *t);
    // The neutral factor is 256, not the zero memset leaves, which would multiply colours to
    // nothing. The pending flag is also set after the memset, or it would be wiped.
    t->colour = 256;
    t->mulR = t->mulG = t->mulB = 256;
    t->resetPending = 1;
}

} // namespace

void PalFXList_AdvanceTimers(FightRec *fight, PlayerTable *players, int pauseIndex) {
    FightRec *w = fight;
    Advance(&w->bgPalFX);
    PlayerTable_ForActive(players, [pauseIndex](PlayerRec *p) {
        // The index is checked first because -1 must not reach pauseMoveTime.
        if ((pauseIndex == 0 || pauseIndex == 1) && p->pauseMoveTime[pauseIndex] == 0) return;
        Advance(&p->palTimer);
    });
    Advance(&w->allPalFX);
}

void PalFXList_ApplyTimers(PalFXList *list, const MatchHost *host, FightRec *fight, PlayerTable *players,
                           const uint32_t frameMask[PALFX_MASK_WORDS]) {
    FightRec *w = fight;
    const uint32_t bg[PALFX_MASK_WORDS] = {PALFX_MASK_BG, 0, 0, 0, 0};
    PalFXList_Tick(list, host, &w->bgPalFX, bg, 0);
    PlayerTable_ForActive(
        players,
        [list, host](PlayerRec *p) {
            if (!IsZero(p->slotMask)) PalFXList_Tick(list, host, &p->palTimer, p->slotMask, 0);
        },
        true);
    PalFXList_Tick(list, host, &w->allPalFX, frameMask, 1);
}

void PalFXList_ResetRound(PalFXList *list, FightRec *fight, PlayerTable *players) {
    FightRec *w = fight;
    // All-zero is enough to stop a timer: Tick leaves at time 0 before reading the zeroed factors,
    // and any pending reset is dropped, since ResetAll below resets the records anyway.
    std::memset(&w->bgPalFX, 0, sizeof w->bgPalFX);
    std::memset(&w->allPalFX, 0, sizeof w->allPalFX);
    PlayerTable *t = players;
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i)
        if (t->slots[i]) std::memset(&t->slots[i]->palTimer, 0, sizeof t->slots[i]->palTimer);
    PalFXList_ResetAll(list);
}
