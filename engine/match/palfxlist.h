// The palette-effect list: the registry of the effect records that the palette-effect timers
// may touch (every player's own record, the stage background's and the fight screen's, which
// is the record for everything else), each with a 160-bit mask. A timer applies to every record
// whose mask shares a bit with the timer's mask, or, for the whole-screen timer, to the global
// palette effect instead. Every frame starts from identity (PalFXList_ResetAll) and then ticks
// the running timers, so the records always show the sum of the timers of that frame.
//
// Masks: a player's has one bit for its player-table slot (slots 1..32 in word 1, 33 and up in
// word 2); the background's is word 0 = 0x100, the fight screen's word 0 = 0x200. The list
// holds pointers it does not own. Main thread only.
//
// The timers: every player's own (PalFX controller, a hit's palfx), the background's (BGPalFX)
// and the whole screen's (AllPalFX). The match's frame (Match_Tick) runs them: PalFXList_ResetAll,
// PalFXList_AdvanceTimers, the match tick (which may start timers), PalFXList_ApplyTimers.
#pragma once

#include <cstdint>

#include "engine/match/matchhost.h"

struct PalFX;
struct PalFXTimer;
struct PlayerTable;
struct FightRec;
struct StageVars;

enum { PALFX_MASK_WORDS = 5 };
enum : uint32_t { PALFX_MASK_BG = 0x100, PALFX_MASK_ALL = 0x200 };

struct PalFXListEntry {
    PalFX *target;
    uint32_t mask[PALFX_MASK_WORDS];
};

struct PalFXList {
    PalFXListEntry *entries;
    int32_t capacity;
    int32_t count;
};

// Clears the list and registers the own record of every player of the player table whose mask
// is not zero, then the stage background's (in force while the list holds it: the stage's flag)
// and the fight screen's (screenFx). Out of memory: the flag is set and the list stays empty.
void PalFXList_Init(PalFXList *list, PlayerTable *players, StageVars *stage, PalFX *screenFx);
// 1 when registered (or already there with the same mask); 0 for a null target or when the
// list cannot grow. The same record with another mask gets a second entry.
int PalFXList_Add(PalFXList *list, PalFX *target, const uint32_t mask[PALFX_MASK_WORDS]);
// Frees the entries: count and capacity 0; the stage background's record is no longer in force.
void PalFXList_Clear(PalFXList *list, StageVars *stage);
// Every registered record back to identity with a fresh stamp.
void PalFXList_ResetAll(PalFXList *list);
// A round's start: every timer stops (the background's and the whole screen's, which the fight
// record holds, each player's of the table) and the records go back to identity.
void PalFXList_ResetRound(PalFXList *list, FightRec *fight, PlayerTable *players);

// Over the entries whose mask shares a bit with `mask`; each changed record gets a fresh stamp.
void PalFXList_AddMasked(PalFXList *list, const uint32_t mask[PALFX_MASK_WORDS], int r, int g, int b);
void PalFXList_MulMasked(PalFXList *list, const uint32_t mask[PALFX_MASK_WORDS], int r, int g, int b);
void PalFXList_InvertMasked(PalFXList *list, const uint32_t mask[PALFX_MASK_WORDS], int flag);
void PalFXList_ColorMasked(PalFXList *list, const uint32_t mask[PALFX_MASK_WORDS], int value);
void PalFXList_ResetMasked(PalFXList *list, const uint32_t mask[PALFX_MASK_WORDS]);

// One frame of a timer: onto the records of `mask`, or onto the global effect when `global`.
// A record timer does nothing while the game is paused (the records keep the paused frame).
void PalFXList_Tick(PalFXList *list, const MatchHost *host, PalFXTimer *timer,
                    const uint32_t mask[PALFX_MASK_WORDS], int global);

// The slot mask of player-table slot n (1..63): one bit in word 1 (slots 1..32) or word 2.
void PalFXList_SlotMask(int n, uint32_t mask[PALFX_MASK_WORDS]);
// One tick of the running timers: the background's (the fight record's), every active player's
// of the table unless the active
// pause holds it (pauseIndex 0 Pause, 1 SuperPause, -1 none; held: the player's move time of
// that pause is 0), and the whole screen's. A timer whose time reaches its duration (not -1)
// ends: neutral, time 0, and its records reset once at the next PalFXList_ApplyTimers.
void PalFXList_AdvanceTimers(FightRec *fight, PlayerTable *players, int pauseIndex);
// Applies the timers of the frame in order: the background's (mask 0x100), every active
// player's from the last table slot down (its own mask), the whole screen's onto the global
// effect (frameMask is the frame's palette mask).
void PalFXList_ApplyTimers(PalFXList *list, const MatchHost *host, FightRec *fight, PlayerTable *players,
                           const uint32_t frameMask[PALFX_MASK_WORDS]);
