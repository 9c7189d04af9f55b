// STAND-IN for the characters and players: their game-wide record now, their calls below
// until the module lands.
#pragma once

#include <cstdint>

#include "engine/records/afterimage.h"

struct SoundSet;

// Character information, system explods, object lists and the player table: GameVars->chars.
// (The pre-cache block is the character cache's, engine/characters/charcache.h.)
struct CharVars {
    void *charInfo;
    void *charInfoCompanion;
    void *sysExplods;
    void *playerExplods;
    int sysDataPresent;
    int playerSlots; // helpers + 4
    int helperSlots;
    int rootSlots; // 4

    // Player table.
    int firstActive;
    int lastActive;
    int teamValues[4]; // 1, 1, 0, 0
};

int AfterImage_Init(AfterImage *rec);
void AfterImage_FreeFrames(AfterImage *rec);
void PalFXList_Clear(void);
// The palette-effect list's multiply of every registered effect whose mask shares a bit with
// `mask` (each multiplier x value >> 8, a fresh stamp); nothing here while no list exists.
void PalFXList_MulMasked(const uint32_t mask[5], int r, int g, int b);
void Explod_ClearList(void *list);
void SysExplods_UpdateAll(void *list);
void GameSnd_SetMasterVolume(double volume);
// A sound of the set on the channel of `key` (-1: any free channel) at volume x master / 100 x
// effects / 100, held to 0..100; nothing while sound is off, for a null set or for group -1.
// Returns the channel slot, or -1.
int GameSnd_Play(int group, int number, int volume, SoundSet *set, int key);
