// STAND-IN for the characters and players: their game-wide record until the module holds it.
#pragma once

#include "engine/records/explod.h"

// Character information, system explods, object lists and the player table: GameVars->chars.
// (The pre-cache block is the character cache's, engine/characters/charcache.h.)
struct CharVars {
    void *charInfo;
    void *charInfoCompanion;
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
