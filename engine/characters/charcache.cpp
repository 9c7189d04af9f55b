// Character cache and pre-caching thread (see charcache.h).
#include "engine/characters/charcache.h"
#include "engine/support/satmath.h"

#include <pthread.h>

#include <cstring>
#include <vector>

#include "engine/characters/charload.h"
#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/util.h"

namespace {

// The loader the cache uses unless a test installs its own.
const CharCacheLoader kCharLoader = {.load = Char_Load, .free = CharData_Free, .saveHints = Char_SaveAIHints};

enum { QUEUE_SLOTS = 4 };
// Worker thread states.
enum { WORKER_NONE = 0, WORKER_STARTED = 1, WORKER_ACKNOWLEDGED = 2, WORKER_RUNNING = 3 };

struct Cache {
    RosterTable *roster = nullptr;
    int count = 0;    // cached characters
    int capacity = 2; // playercache + 2
    int writable = 0; // the game folder is writable
    int useCounter = 0;
    CharCacheLoader loader = kCharLoader;
    CharCacheHooks hooks = {};
};
Cache g_cache;

// The pre-cache block. Every field below `mutex` is guarded by it; `changed` is signalled
// whenever the worker's state or `done` changes, so that each side sleeps until the other has
// moved instead of looking again and again.
struct Precache {
    int enabled = 0;
    bool mutexReady = false;
    pthread_mutex_t mutex;
    pthread_cond_t changed;
    int pending = 0;
    int threadState = WORKER_NONE;
    int done = 0;
    int cancel = 0;
    int queue[QUEUE_SLOTS + 1] = {-1, -1, -1, -1, -1};
    // The worker thread that ran last and has not been joined yet.
    bool joinable = false;
    pthread_t thread;
    // What the worker loaded and purged, for the main thread's hooks and frees.
    std::vector<CharData *> loaded;
    std::vector<CharData *> purged;
};
Precache g_pre;

// Set while the worker runs a load (only the worker reads and writes it).
thread_local bool t_onWorker = false;

void Lock(void) {
    pthread_mutex_lock(&g_pre.mutex);
}
void Unlock(void) {
    pthread_mutex_unlock(&g_pre.mutex);
}
// With the mutex held: sleeps until the other side signals a change.
void WaitLocked(void) {
    pthread_cond_wait(&g_pre.changed, &g_pre.mutex);
}
void SignalLocked(void) {
    pthread_cond_broadcast(&g_pre.changed);
}

RosterEntry *Entry(int index) {
    RosterTable *r = g_cache.roster;
    if (!r || !r->entries || index < 0 || index >= r->count) return nullptr;
    return &r->entries[index];
}

// The hints of a character that leaves the cache, written within its folder when the game
// folder is writable and the character has hints to write.
void SaveHints(const RosterEntry *e) {
    const CharData *chr = e->cached;
    if (!g_cache.writable || !chr->aiFileName[0] || !chr->aiHints.lists[0] || !chr->aiHints.lists[1]) return;
    if (!g_cache.loader.saveHints || !g_cache.loader.saveHints(e->folder, chr))
        MessagePrintf("Cannot save AI info for %s\n", e->defName);
}

// Frees a character on the main thread (its freeing hook first).
void FreeNow(CharData *chr) {
    if (g_cache.hooks.freeing) g_cache.hooks.freeing(chr);
    if (g_cache.loader.free) g_cache.loader.free(chr);
}

// A character leaves the cache: freed at once on the main thread, kept for Precache_Wait on the
// worker (its hooks run on the main thread).
void Retire(CharData *chr) {
    if (t_onWorker) {
        Lock();
        g_pre.purged.push_back(chr);
        Unlock();
    } else {
        FreeNow(chr);
    }
}

// Drops one reference, stamping the entry with the use counter + bonus when none is left.
void Release(RosterEntry *e, int bonus) {
    if (e->cacheRefs <= 0) return;
    --e->cacheRefs;
    StatusLog_Printf("Player %s cache count reduced: %i\n", e->cached ? e->cached->name : e->defName,
                     e->cacheRefs);
    if (e->cacheRefs == 0) {
        e->cacheStamp = g_cache.useCounter + bonus;
        ++g_cache.useCounter;
    }
}

// Makes room for one more character: purges the unreferenced one with the smallest stamp, or
// grows the capacity when every cached character is referenced.
void MakeRoom(void) {
    RosterTable *r = g_cache.roster;
    RosterEntry *victim = nullptr;
    for (int i = 0; i < r->count; ++i) {
        RosterEntry *e = &r->entries[i];
        if (e->cached && e->cacheRefs == 0 && (!victim || e->cacheStamp < victim->cacheStamp)) victim = e;
    }
    if (!victim) {
        ++g_cache.capacity;
        return;
    }
    StatusLog_Printf("Player %s purged from cache: %i\n", victim->cached->name, victim->cacheStamp);
    SaveHints(victim);
    CharData *chr = victim->cached;
    victim->cached = nullptr;
    --g_cache.count;
    Retire(chr);
}

CharData *Load(int index) {
    RosterEntry *e = Entry(index);
    if (!e) return nullptr;
    if (e->cached) {
        ++e->cacheRefs;
        StatusLog_Printf("Player %s cache count increased: %i\n", e->cached->name, e->cacheRefs);
        return e->cached;
    }
    if (g_cache.count >= g_cache.capacity) MakeRoom();
    const int64_t start = Platform_Counter();
    CharData *chr = g_cache.loader.load ? g_cache.loader.load(e->folder, e->defName) : nullptr;
    if (!chr) {
        std::vector<char> path(std::strlen(e->folder) + std::strlen(e->defName) + 2);
        JoinPath(e->defName, e->folder, path.data());
        ErrorPrintf("Error loading %s\n", path.data());
        return nullptr;
    }
    const double ms = (double)(Platform_Counter() - start) * 1000.0 / (double)Platform_CounterFrequency();
    chr->rosterIndex = index;
    e->cached = chr;
    e->cacheRefs = 1;
    ++g_cache.count;
    StatusLog_Printf("New char %s loaded into cache: (%i/%i cached) Load time: %.3fms\n", chr->name,
                     g_cache.count, g_cache.capacity, ms);
    if (t_onWorker) {
        Lock();
        g_pre.loaded.push_back(chr);
        Unlock();
    } else if (g_cache.hooks.loaded) {
        g_cache.hooks.loaded(chr);
    }
    return chr;
}

// Queues an index with the mutex held: 1 queued (or a cached character's stamp refreshed while
// no job runs), 0 when the queue is full or the index is not a roster entry.
int QueueLocked(int index) {
    if (!Entry(index)) return 0;
    // While a job runs the worker writes the cache without the mutex: the character is queued
    // (the worker takes and gives back a reference to a cached one, which stamps it alike).
    if (g_pre.threadState == WORKER_NONE) {
        RosterEntry *e = Entry(index);
        if (e->cached) {
            e->cacheStamp = g_cache.useCounter + 4;
            return 1;
        }
    }
    int n = 0;
    while (n < QUEUE_SLOTS && g_pre.queue[n] != -1) {
        if (g_pre.queue[n] == index) return 1;
        ++n;
    }
    if (n >= QUEUE_SLOTS) return 0;
    g_pre.queue[n] = index;
    g_pre.queue[n + 1] = -1;
    return 1;
}

void *Worker(void *) {
    t_onWorker = true;
    std::vector<int> held;
    Lock();
    g_pre.threadState = WORKER_STARTED;
    SignalLocked();
    while (g_pre.threadState == WORKER_STARTED)
        WaitLocked();
    g_pre.threadState = WORKER_RUNNING;
    while (g_pre.queue[0] != -1) {
        const int index = g_pre.queue[0];
        Unlock();
        bool failed = false;
        // A character this job holds is loaded and referenced already; a second reference would
        // never be given back.
        bool holding = false;
        for (int h : held)
            holding = holding || h == index;
        if (!holding && Char_CacheHasRoom()) {
            if (Load(index))
                held.push_back(index);
            else
                failed = true;
        }
        if (failed) {
            ErrorPrintf("Error while precaching\n");
            Lock();
            g_pre.done = 1;
            g_pre.queue[0] = -1;
            break;
        }
        Lock();
        if (g_pre.cancel) {
            g_pre.queue[0] = -1;
            break;
        }
        std::memmove(g_pre.queue, g_pre.queue + 1, QUEUE_SLOTS * sizeof g_pre.queue[0]);
        g_pre.queue[QUEUE_SLOTS] = -1;
    }
    // The mutex is held: the references go back with a stamp four uses ahead.
    for (int index : held)
        if (RosterEntry *e = Entry(index)) Release(e, 4);
    g_pre.done = 1;
    g_pre.cancel = 0;
    g_pre.threadState = WORKER_NONE;
    SignalLocked();
    Unlock();
    return nullptr;
}

// Joins the worker that ended last (it has left the mutex behind when its state went to none).
void JoinFinished(void) {
    if (!g_pre.joinable) return;
    pthread_join(g_pre.thread, nullptr);
    g_pre.joinable = false;
}

} // namespace

void Char_CacheSetLoader(const CharCacheLoader *loader) {
    g_cache.loader = loader ? *loader : kCharLoader;
}

void Char_CacheSetHooks(const CharCacheHooks *hooks) {
    g_cache.hooks = hooks ? *hooks : CharCacheHooks{};
}

void Char_CacheAttach(RosterTable *roster) {
    g_cache.roster = roster;
}

void Char_CacheConfigure(int playerCache, int writable) {
    g_cache.capacity = SatAdd(playerCache > 0 ? playerCache : 0, 2);
    g_cache.writable = writable ? 1 : 0;
}

int Char_CacheCapacity(void) {
    return g_cache.capacity;
}

void Char_CacheRaiseCapacity(int capacity) {
    if (capacity > g_cache.capacity) g_cache.capacity = capacity;
}

int Char_CacheCount(void) {
    return g_cache.count;
}

int Char_CacheUseCounter(void) {
    return g_cache.useCounter;
}

CharData *Char_CacheLoad(int index) {
    return Load(index);
}

void Char_CacheRelease(int index, int bonus) {
    if (RosterEntry *e = Entry(index)) Release(e, bonus);
}

int Char_CacheHasRoom(void) {
    if (g_cache.count < g_cache.capacity) return 1;
    RosterTable *r = g_cache.roster;
    for (int i = 0; r && r->entries && i < r->count; ++i)
        if (r->entries[i].cached && r->entries[i].cacheRefs == 0) return 1;
    return 0;
}

void Char_CacheFlush(void) {
    Precache_Cancel();
    Precache_Wait();
    RosterTable *r = g_cache.roster;
    for (int i = 0; r && r->entries && i < r->count; ++i) {
        RosterEntry *e = &r->entries[i];
        if (!e->cached) continue;
        SaveHints(e);
        CharData *chr = e->cached;
        e->cached = nullptr;
        e->cacheRefs = 0;
        --g_cache.count;
        FreeNow(chr);
    }
}

int Precache_Init(int enabled) {
    if (!g_pre.mutexReady) {
        if (pthread_mutex_init(&g_pre.mutex, nullptr) != 0) return 0;
        if (pthread_cond_init(&g_pre.changed, nullptr) != 0) {
            pthread_mutex_destroy(&g_pre.mutex);
            return 0;
        }
        g_pre.mutexReady = true;
    }
    Precache_Cancel();
    Precache_Wait();
    Lock();
    g_pre.enabled = enabled ? 1 : 0;
    g_pre.queue[0] = -1;
    Unlock();
    return 1;
}

int Precache_Enabled(void) {
    if (!g_pre.mutexReady) return 0;
    Lock();
    int enabled = g_pre.enabled;
    Unlock();
    return enabled;
}

int Precache_QueueChar(int index) {
    if (!g_pre.mutexReady) return 0;
    Lock();
    int queued = g_pre.enabled ? QueueLocked(index) : 0;
    Unlock();
    return queued;
}

int Precache_QueueList(const TeamRec *team) {
    if (!g_pre.mutexReady || !team) return 0;
    Lock();
    int queued = g_pre.enabled;
    for (int k = 0; queued && k < team->memberCount && k < TEAM_MEMBERS; ++k)
        if (team->members[k].rosterIndex != -1) queued = QueueLocked(team->members[k].rosterIndex);
    Unlock();
    return queued;
}

int Precache_StartThread(void) {
    if (!g_pre.mutexReady) return 0;
    Lock();
    if (!g_pre.enabled) {
        Unlock();
        return 0;
    }
    if (g_pre.threadState != WORKER_NONE && g_pre.threadState != WORKER_STARTED) {
        Unlock();
        return 1;
    }
    if (g_pre.queue[0] == -1) {
        Unlock();
        return 0;
    }
    if (g_pre.threadState != WORKER_STARTED) {
        // A worker that ended has set its state and left: joining it takes no time.
        if (g_pre.joinable) {
            Unlock();
            JoinFinished();
            Lock();
        }
        if (pthread_create(&g_pre.thread, nullptr, Worker, nullptr) != 0) {
            Unlock();
            return 0;
        }
        g_pre.joinable = true;
    }
    g_pre.pending = 1;
    g_pre.done = 0;
    g_pre.cancel = 0;
    while (g_pre.threadState != WORKER_STARTED)
        WaitLocked();
    g_pre.threadState = WORKER_ACKNOWLEDGED;
    SignalLocked();
    Unlock();
    return 1;
}

void Precache_Cancel(void) {
    if (!g_pre.mutexReady) return;
    Lock();
    if (g_pre.pending) g_pre.cancel = 1;
    Unlock();
}

void Precache_Wait(void) {
    if (!g_pre.mutexReady) return;
    std::vector<CharData *> loaded, purged;
    Lock();
    if (g_pre.pending) {
        while (!g_pre.done)
            WaitLocked();
        g_pre.pending = g_pre.done = g_pre.cancel = 0;
    }
    loaded.swap(g_pre.loaded);
    purged.swap(g_pre.purged);
    const bool join = g_pre.threadState == WORKER_NONE;
    Unlock();
    if (join) JoinFinished();
    // A character loaded and purged again within the job gets no completion.
    for (CharData *chr : loaded) {
        bool gone = false;
        for (CharData *p : purged)
            gone = gone || p == chr;
        if (!gone && g_cache.hooks.loaded) g_cache.hooks.loaded(chr);
    }
    for (CharData *chr : purged)
        FreeNow(chr);
}

int Precache_Pending(void) {
    if (!g_pre.mutexReady) return 0;
    Lock();
    int pending = g_pre.pending;
    Unlock();
    return pending;
}

int Precache_Queued(int out[4]) {
    if (!g_pre.mutexReady) return 0;
    Lock();
    int n = 0;
    while (n < QUEUE_SLOTS && g_pre.queue[n] != -1) {
        out[n] = g_pre.queue[n];
        ++n;
    }
    Unlock();
    return n;
}

void Precache_Shutdown(void) {
    if (!g_pre.mutexReady) return;
    Precache_Cancel();
    Precache_Wait();
    Lock();
    g_pre.enabled = 0;
    g_pre.queue[0] = -1;
    Unlock();
    JoinFinished();
    pthread_cond_destroy(&g_pre.changed);
    pthread_mutex_destroy(&g_pre.mutex);
    g_pre.mutexReady = false;
}
