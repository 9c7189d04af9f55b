// STAND-IN for the characters and players: their game-wide record now, their calls below
// until the module lands.
#pragma once

#include "engine/records/afterimage.h"
#include "engine/records/explod.h"

struct SDL_mutex;
struct SoundSet;

// Character information, pre-cache block, system explods, object lists and the player
// table: GameVars->chars.
struct CharVars {
    void *charInfo;
    void *charInfoCompanion;
    struct {
        int threadExists;
        SDL_mutex *mutex;
        int busy;
        int stopRequest;
    } precache;
    ExplodList *sysExplods; // engine/characters/explod.h
    ExplodList *playerExplods;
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
void Char_CacheFlush(void);
void Precache_Cancel(void);
void Precache_Wait(void);
