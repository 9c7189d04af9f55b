// Character cache and pre-caching thread.
//
// Loaded characters are kept and shared: each roster entry (RosterEntry, engine/records/rosterrec.h)
// holds the cache fields of its character (reference count, last-use stamp, the loaded
// CharData). Match set-up takes one reference per player and gives it back when the player is
// freed. When the cache is full, the least recently used character that nobody references is
// purged (its learned AI hints saved first); when every cached character is referenced the
// capacity grows by one instead.
//
// A worker thread loads characters ahead of need ("pre-caching") while the select and versus
// screens run: up to four roster indexes wait in a queue; the worker loads each through the cache
// (taking a reference), and when the job ends it gives its references back with a stamp four
// uses ahead, so that pre-cached characters outlive the next few plain releases.
//
// Threads: the worker calls the cache without the pre-cache mutex, so the main thread calls
// Precache_Wait (after Precache_Cancel where a job must stop) before any cache operation of its
// own, and queues only through the functions below (they take the mutex and never read the cache
// while a job runs). The loader may run on the worker; it touches no Lua state. Work that must
// happen on the main thread once a character is loaded (its Lua table) or before it is freed goes
// through the hooks below: the cache runs them on the main thread only, for a load made by the
// worker when the main thread waits for the job (Precache_Wait).
#ifndef TK_ENGINE_CHARACTERS_CHARCACHE_H
#define TK_ENGINE_CHARACTERS_CHARCACHE_H

#include "engine/records/chardata.h"
#include "engine/records/rosterrec.h"
#include "engine/records/teams.h"

// What the cache calls to load, free and keep a character: Char_Load, CharData_Free and
// Char_SaveAIHints unless replaced (tests replace them).
struct CharCacheLoader {
    CharData *(*load)(const char *base, const char *defName);
    void (*free)(CharData *chr);
    // Writes the character's hints within its folder: 1, or 0 when they cannot be written.
    int (*saveHints)(const char *base, const CharData *chr);
};
// Installs a loader (copied); null restores the default one.
void Char_CacheSetLoader(const CharCacheLoader *loader);

// Main-thread hooks (each can be null). loaded: once for every character the cache loaded,
// before the main thread gets it (at once for its own loads, in Precache_Wait for the worker's).
// freeing: right before the cache frees a character (a character purged on the worker is freed
// in Precache_Wait).
struct CharCacheHooks {
    void (*loaded)(CharData *chr);
    void (*freeing)(CharData *chr);
};
// Installs the hooks (copied); null removes them.
void Char_CacheSetHooks(const CharCacheHooks *hooks);

// The roster whose entries hold the cache fields (the roster's set-up attaches it; null detaches).
void Char_CacheAttach(RosterTable *roster);
// The configuration: the capacity becomes [Misc] playercache + 2 (2 when the value is 0 or below)
// and the flag that the game folder is writable decides whether hints are saved.
void Char_CacheConfigure(int playerCache, int writable);
int Char_CacheCapacity(void);
// Raises the capacity to at least `capacity` (the select screen's team sizes).
void Char_CacheRaiseCapacity(int capacity);
// The number of cached characters, and the use counter that stamps releases.
int Char_CacheCount(void);
int Char_CacheUseCounter(void);

// The character of a roster entry with one more reference, loaded when it is not cached ("New
// char %s loaded into cache: (%i/%i cached) Load time: %.3fms\n"); null when the index is not
// a roster entry or the load fails ("Error loading %s\n" with the definition's path).
CharData *Char_CacheLoad(int index);
// Drops one reference; when none is left the entry is stamped with the use counter + bonus and
// the counter advances.
void Char_CacheRelease(int index, int bonus);
// 1 when the cache is below its capacity or some cached character has no reference.
int Char_CacheHasRoom(void);
// Saves the hints of and frees every cached character (a pending pre-cache job is stopped and
// waited for first).
void Char_CacheFlush(void);

// Pre-caching. Precache_Init is called when the roster is set up: 1, or 0 when the mutex cannot
// be made. A previous job is stopped and waited for; the queue is emptied.
int Precache_Init(int enabled);
// The setting Precache_Init was given.
int Precache_Enabled(void);
// Queues a roster index: 1 when queued (or already queued), or, while no job runs, when the
// character is cached already (only its stamp is refreshed to the use counter + 4); 0 when the
// queue is full, the index is not a roster entry, or pre-caching is off. Takes the mutex.
int Precache_QueueChar(int index);
// Queues every member's roster index of the record (members with -1 skipped): 1, or 0 at the
// first that could not be queued or when pre-caching is off. Takes the mutex.
int Precache_QueueList(const TeamRec *team);
// Starts a job for the queue: 1 when one was started or runs already, 0 when pre-caching is
// off, the queue is empty or the thread cannot be created.
int Precache_StartThread(void);
// Asks a pending job to stop after the character it loads.
void Precache_Cancel(void);
// Waits until a pending job is done and clears its flags; then the main-thread hooks of what the
// job loaded run, and characters it purged are freed.
void Precache_Wait(void);
// 1 from the start of a job until Precache_Wait has seen it finish.
int Precache_Pending(void);
// The roster indexes waiting in the queue (at most 4) into out; their number.
int Precache_Queued(int out[4]);
// Stops and waits for a pending job and releases the mutex (engine shutdown).
void Precache_Shutdown(void);

#endif
