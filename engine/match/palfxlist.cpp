// The palette-effect list.
#include "engine/match/palfxlist.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/palette.h"
#include "engine/match/fightscreen.h"
#include "engine/match/stage.h"
#include "engine/characters/player.h"
#include "engine/records/hitdef.h"
#include "engine/records/playerrec.h"
#include "engine/records/fight.h"
#include "engine/support/log.h"
#include "engine/support/satmath.h"
#include "engine/match/matchstate.h"

namespace {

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

template <typename Change> void ForMasked(MatchState *ms, const uint32_t *mask, Change change) {
    for (int i = 0; i < ms->palFX.count; ++i) {
        PalFXListEntry &e = ms->palFX.entries[i];
        if (!e.target || !Shares(e.mask, mask)) continue;
        change(e.target);
        e.target->stamp = PalFX_NewStamp();
    }
}

int Mul8(int a, int b) {
    return (int)(((long long)a * b) >> 8);
}

} // namespace

void PalFXList_Clear(MatchState *ms) {
    ms->stage.bgPalFXActive = 0;
    std::free(ms->palFX.entries);
    ms->palFX.entries = nullptr;
    ms->palFX.capacity = 0;
    ms->palFX.count = 0;
}

int PalFXList_Add(MatchState *ms, PalFX *target, const uint32_t mask[PALFX_MASK_WORDS]) {
    if (!target || !mask) return 0;
    for (int i = 0; i < ms->palFX.count; ++i) {
        const PalFXListEntry &e = ms->palFX.entries[i];
        if (e.target == target && std::memcmp(e.mask, mask, sizeof e.mask) == 0) return 1;
    }
    if (ms->palFX.count >= ms->palFX.capacity) {
        int capacity = ms->palFX.capacity + GROWTH;
        void *grown = std::realloc(ms->palFX.entries, sizeof(PalFXListEntry) * (size_t)capacity);
        if (!grown) {
            LogOutOfMemory();
            return 0;
        }
        ms->palFX.entries = (PalFXListEntry *)grown;
        ms->palFX.capacity = capacity;
    }
    PalFXListEntry &e = ms->palFX.entries[ms->palFX.count++];
    e.target = target;
    std::memcpy(e.mask, mask, sizeof e.mask);
    return 1;
}

void PalFXList_Init(MatchState *ms) {
    PalFXList_Clear(ms);
    ms->palFX.entries = (PalFXListEntry *)std::calloc(INITIAL_CAPACITY, sizeof(PalFXListEntry));
    if (!ms->palFX.entries) {
        LogOutOfMemory();
        return;
    }
    ms->palFX.capacity = INITIAL_CAPACITY;
    const PlayerTable *table = &ms->players;
    for (int slot = 1; slot < PLAYER_TABLE_SLOTS; ++slot) {
        PlayerRec *p = table->slots[slot];
        if (!p || !p->palFx || IsZero(p->slotMask)) continue;
        PalFXList_Add(ms, p->palFx, p->slotMask);
    }
    const uint32_t bg[PALFX_MASK_WORDS] = {PALFX_MASK_BG, 0, 0, 0, 0};
    const uint32_t all[PALFX_MASK_WORDS] = {PALFX_MASK_ALL, 0, 0, 0, 0};
    // The stage draws with its record while the list holds it.
    ms->stage.bgPalFXActive = PalFXList_Add(ms, &ms->stage.bgPalFX, bg);
    PalFXList_Add(ms, &ms->fightScreen.palFX, all);
}

void PalFXList_ResetAll(MatchState *ms) {
    for (int i = 0; i < ms->palFX.count; ++i)
        if (ms->palFX.entries[i].target) PalFX_Init(ms->palFX.entries[i].target, nullptr);
}

void PalFXList_AddMasked(MatchState *ms, const uint32_t mask[PALFX_MASK_WORDS], int r, int g, int b) {
    if (r == 0 && g == 0 && b == 0) return;
    ForMasked(ms, mask, [&](PalFX *fx) {
        fx->addR += r;
        fx->addG += g;
        fx->addB += b;
    });
}

void PalFXList_MulMasked(MatchState *ms, const uint32_t mask[PALFX_MASK_WORDS], int r, int g, int b) {
    if (r == 256 && g == 256 && b == 256) return;
    ForMasked(ms, mask, [&](PalFX *fx) {
        fx->mulR = Mul8(fx->mulR, r);
        fx->mulG = Mul8(fx->mulG, g);
        fx->mulB = Mul8(fx->mulB, b);
    });
}

void PalFXList_InvertMasked(MatchState *ms, const uint32_t mask[PALFX_MASK_WORDS], int flag) {
    if (!flag) return;
    ForMasked(ms, mask, [](PalFX *fx) { fx->invert = !fx->invert; });
}

void PalFXList_ColorMasked(MatchState *ms, const uint32_t mask[PALFX_MASK_WORDS], int value) {
    if (value == 256) return;
    ForMasked(ms, mask, [&](PalFX *fx) { fx->colour = Mul8(fx->colour, value); });
}

void PalFXList_ResetMasked(MatchState *ms, const uint32_t mask[PALFX_MASK_WORDS]) {
    ForMasked(ms, mask, [](PalFX *fx) { PalFX_Init(fx, nullptr); });
}

void PalFXList_Tick(MatchState *ms, PalFXTimer *t, const uint32_t mask[PALFX_MASK_WORDS], int global) {
    if (!t) return;
    if (t->resetPending) {
        if (!global && mask) PalFXList_ResetMasked(ms, mask);
        t->resetPending = 0;
    }
    if (t->time == 0) return;
    int add[3] = {t->addR, t->addG, t->addB};
    if (t->period != 0) {
        float s = (float)std::sin(2.0 * M_PI * t->elapsed / t->period);
        const int sine[3] = {t->sinR, t->sinG, t->sinB};
        for (int c = 0; c < 3; ++c)
            add[c] = SatTrunc(add[c] + sine[c] * s);
    }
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
    if (Host_FrameStepping(ms->imports.host) || !mask) return;
    PalFXList_AddMasked(ms, mask, add[0], add[1], add[2]);
    PalFXList_MulMasked(ms, mask, t->mulR, t->mulG, t->mulB);
    PalFXList_InvertMasked(ms, mask, t->invertAll);
    PalFXList_ColorMasked(ms, mask, t->colour);
}

void PalFXList_SlotMask(int n, uint32_t mask[PALFX_MASK_WORDS]) {
    std::memset(mask, 0, sizeof(uint32_t) * PALFX_MASK_WORDS);
    if (n < 1 || n > 32 * (PALFX_MASK_WORDS - 1)) return;
    mask[1 + (n - 1) / 32] = 1u << ((n - 1) % 32);
}

namespace {

void Advance(PalFXTimer *t) {
    if (t->time == 0) return;
    if (t->elapsed < 2147483647) ++t->elapsed;
    if (t->time == -1 || t->elapsed < t->time) return;
    std::memset(t, 0, sizeof *t);
    t->colour = 256;
    t->mulR = t->mulG = t->mulB = 256;
    t->resetPending = 1;
}

} // namespace

void PalFXList_AdvanceTimers(MatchState *ms, int pauseIndex) {
    FightRec *w = &ms->fight;
    Advance(&w->bgPalFX);
    PlayerTable_ForActive(&ms->players, [pauseIndex](PlayerRec *p) {
        if ((pauseIndex == 0 || pauseIndex == 1) && p->pauseMoveTime[pauseIndex] == 0) return;
        Advance(&p->palTimer);
    });
    Advance(&w->allPalFX);
}

void PalFXList_ApplyTimers(MatchState *ms, const uint32_t frameMask[PALFX_MASK_WORDS]) {
    FightRec *w = &ms->fight;
    const uint32_t bg[PALFX_MASK_WORDS] = {PALFX_MASK_BG, 0, 0, 0, 0};
    PalFXList_Tick(ms, &w->bgPalFX, bg, 0);
    PlayerTable_ForActive(
        &ms->players,
        [ms](PlayerRec *p) {
            if (!IsZero(p->slotMask)) PalFXList_Tick(ms, &p->palTimer, p->slotMask, 0);
        },
        true);
    PalFXList_Tick(ms, &w->allPalFX, frameMask, 1);
}

void PalFXList_ResetRound(MatchState *ms) {
    FightRec *w = &ms->fight;
    std::memset(&w->bgPalFX, 0, sizeof w->bgPalFX);
    std::memset(&w->allPalFX, 0, sizeof w->allPalFX);
    const PlayerTable *t = &ms->players;
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i)
        if (t->slots[i]) std::memset(&t->slots[i]->palTimer, 0, sizeof t->slots[i]->palTimer);
    PalFXList_ResetAll(ms);
}

void Match_DarkenPlayers(MatchState *ms) {
    const uint32_t firstWord[PALFX_MASK_WORDS] = {0xFFFFFFFFu, 0, 0, 0, 0};
    PalFXList_MulMasked(ms, firstWord, 128, 128, 128);
}
