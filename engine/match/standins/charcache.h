// STAND-IN for the character cache's load and release, until the cache lands (another issue
// replaces this file with the real cache in engine/characters, under the same names): a
// reference-counted load of a roster entry's character, freed when its last reference goes.
#pragma once

struct CharData;

// The roster entry's character, loaded on its first reference; null when the index is outside
// the roster or the character does not load (the loader's message is in the error ring).
CharData *Char_CacheLoad(int rosterIndex);
// Drops one reference (the stamp bonus is the cache's recency bonus; kept for the real cache).
void Char_CacheRelease(int rosterIndex, int stampBonus);
