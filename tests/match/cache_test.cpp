// The character cache and its pre-caching thread: first over a fake loader that records what it
// is asked and can hold a load until the test lets it go (purge order, capacity growth, stamps,
// the queue, cancel, failures, the main-thread hooks), then over the generated characters of the
// game folder. The whole suite also runs under ThreadSanitizer (scripts/test, build/tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/characters/aihints.h"
#include "engine/characters/charcache.h"
#include "engine/characters/charload.h"
#include "engine/match/arcade.h"
#include "engine/match/fightscreen.h"
#include "engine/match/match.h"
#include "engine/match/roster.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"
#include "tests/common/testfight.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/common/files.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

// ---- the fake loader ------------------------------------------------------------

// What the fake loader was asked, with the thread of each call; a load of `holdAt` waits until
// Let() is called. With `looseHold` the load says so and waits through relaxed flags instead
// (WaitHoldingLoose, LetLoose), which order nothing between the threads: ThreadSanitizer then
// sees whether the pre-cache block itself is shared only under its mutex.
struct Fake {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> loads, frees, saves;
    std::vector<std::thread::id> loadThreads, freeThreads;
    std::set<std::string> failing;
    std::string holdAt;
    bool holding = false, let = false;
    int saveResult = 1;
    bool withHints = true;
    bool looseHold = false;
    std::atomic<bool> looseHolding{false}, looseLet{false};

    void WaitHolding() {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return holding; });
    }
    void Let() {
        std::lock_guard<std::mutex> lock(m);
        let = true;
        cv.notify_all();
    }
    void LetLoose() { looseLet.store(true, std::memory_order_relaxed); }
    void WaitHoldingLoose() {
        while (!looseHolding.load(std::memory_order_relaxed))
            std::this_thread::yield();
    }
    std::vector<std::string> Loads() {
        std::lock_guard<std::mutex> lock(m);
        return loads;
    }
};
Fake *g_fake = nullptr;

// "chars/c3/" "c3.def" -> "c3".
std::string Stem(const char *def) {
    std::string s(def);
    return s.substr(0, s.find('.'));
}

CharData *FakeLoad(const char *, const char *def) {
    Fake &f = *g_fake;
    const std::string name = Stem(def);
    {
        std::unique_lock<std::mutex> lock(f.m);
        f.loads.push_back(name);
        f.loadThreads.push_back(std::this_thread::get_id());
        if (f.failing.count(name)) return nullptr;
        if (name == f.holdAt && !f.looseHold) {
            f.holding = true;
            f.cv.notify_all();
            f.cv.wait(lock, [&f] { return f.let; });
        }
    }
    if (name == f.holdAt && f.looseHold) {
        f.looseHolding.store(true, std::memory_order_relaxed);
        while (!f.looseLet.load(std::memory_order_relaxed))
            std::this_thread::yield();
    }
    CharData *chr = (CharData *)std::calloc(1, sizeof(CharData));
    std::snprintf(chr->name, sizeof chr->name, "%s", name.c_str());
    if (f.withHints) {
        std::snprintf(chr->aiFileName, sizeof chr->aiFileName, "%s.aib", name.c_str());
        AIHints_Init(&chr->aiHints);
    }
    chr->rosterIndex = -1;
    return chr;
}

void FakeFree(CharData *chr) {
    {
        std::lock_guard<std::mutex> lock(g_fake->m);
        g_fake->frees.push_back(chr->name);
        g_fake->freeThreads.push_back(std::this_thread::get_id());
    }
    AIHints_Free(&chr->aiHints);
    std::free(chr);
}

int FakeSave(const char *, const CharData *chr) {
    std::lock_guard<std::mutex> lock(g_fake->m);
    g_fake->saves.push_back(chr->name);
    return g_fake->saveResult;
}

// The hooks record the characters and the thread they ran on.
struct HookLog {
    std::vector<std::string> loaded, freeing;
    std::vector<std::thread::id> threads;
};
HookLog *g_hooks = nullptr;
void HookLoaded(CharData *chr) {
    g_hooks->loaded.push_back(chr->name);
    g_hooks->threads.push_back(std::this_thread::get_id());
}
void HookFreeing(CharData *chr) {
    g_hooks->freeing.push_back(chr->name);
    g_hooks->threads.push_back(std::this_thread::get_id());
}

// ---- the fixture ----------------------------------------------------------------

// A roster of `count` entries c0 .. c<count-1> (folders chars/cN/), the cache attached to it with
// capacity 2 and a writable game folder, the fake loader and hooks installed, pre-caching on.
class CacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_fake = &fake;
        g_hooks = &hooks;
        MakeRoster(8);
        Char_CacheConfigure(0, 1);
        CharCacheLoader loader = {.load = FakeLoad, .free = FakeFree, .saveHints = FakeSave};
        Char_CacheSetLoader(&loader);
        CharCacheHooks h = {.loaded = HookLoaded, .freeing = HookFreeing};
        Char_CacheSetHooks(&h);
        ASSERT_EQ(Precache_Init(1), 1);
        counterAtStart = Char_CacheUseCounter();
    }
    void TearDown() override {
        MatchState *ms = &tkt::Match();
        fake.Let();
        fake.LetLoose();
        Char_CacheFlush();
        Precache_Shutdown();
        Char_CacheSetHooks(nullptr);
        Char_CacheSetLoader(nullptr);
        Char_CacheAttach(nullptr);
        CharInfo_Free();
        ms->teams = MatchTeams{};
        g_fake = nullptr;
        g_hooks = nullptr;
    }

    void MakeRoster(int count) {
        CharInfo_Free();
        RosterTable &r = *Roster_Writable();
        r.capacity = count;
        r.entries = (RosterEntry *)std::calloc((size_t)count, sizeof(RosterEntry));
        r.order.entries = (int32_t *)std::calloc((size_t)count + ROSTER_ORDER_EXTRA, sizeof(int32_t));
        r.order.entries[0] = -1;
        for (int i = 0; i < count; ++i) {
            std::snprintf(r.entries[i].folder, sizeof r.entries[i].folder, "chars/c%i/", i);
            std::snprintf(r.entries[i].defName, sizeof r.entries[i].defName, "c%i.def", i);
        }
        r.count = count;
        Char_CacheAttach(&r);
    }

    static RosterEntry &E(int i) { return Roster_Writable()->entries[i]; }
    static std::vector<int> Queue() {
        int q[4];
        int n = Precache_Queued(q);
        return std::vector<int>(q, q + n);
    }
    // Stamps relative to the use counter at the start of the test.
    int Stamp(int i) const { return E(i).cacheStamp - counterAtStart; }
    int Counter() const { return Char_CacheUseCounter() - counterAtStart; }

    Fake fake;
    HookLog hooks;
    chartest::Capture capture;
    int counterAtStart = 0;
};

// ---- the cache on the main thread ---------------------------------------------------

// A third character purges the unreferenced one with the smallest stamp (the first on a tie);
// when every cached character is referenced the capacity grows instead.
TEST_F(CacheTest, PurgeOrderAndCapacityGrowth) {
    ASSERT_EQ(Char_CacheCapacity(), 2);
    ASSERT_NE(Char_CacheLoad(0), nullptr);
    ASSERT_NE(Char_CacheLoad(1), nullptr);
    Char_CacheRelease(1, 0); // stamp 0
    Char_CacheRelease(0, 0); // stamp 1
    EXPECT_EQ(Stamp(1), 0);
    EXPECT_EQ(Stamp(0), 1);
    EXPECT_EQ(Counter(), 2);
    CharData *c2 = Char_CacheLoad(2);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->rosterIndex, 2);
    EXPECT_EQ(E(1).cached, nullptr) << "c1 had the smaller stamp";
    EXPECT_NE(E(0).cached, nullptr);
    EXPECT_EQ(fake.frees, std::vector<std::string>{"c1"});
    EXPECT_EQ(fake.saves, std::vector<std::string>{"c1"}) << "the purged character's hints are saved";
    EXPECT_EQ(Char_CacheCount(), 2);

    // A tie: c0 (stamp 1) against c2 released with a bonus to the same stamp: the first found.
    Char_CacheRelease(2, -1); // stamp 2 - 1 = 1
    EXPECT_EQ(Stamp(2), 1);
    ASSERT_NE(Char_CacheLoad(3), nullptr);
    EXPECT_EQ(E(0).cached, nullptr) << "on a tie the first entry is purged";
    EXPECT_NE(E(2).cached, nullptr);

    // c2 and c3 referenced: the capacity grows to 3 and c4 loads without a purge.
    ASSERT_NE(Char_CacheLoad(2), nullptr);
    EXPECT_EQ(E(2).cacheRefs, 1);
    ASSERT_NE(Char_CacheLoad(4), nullptr);
    EXPECT_EQ(Char_CacheCapacity(), 3);
    EXPECT_EQ(Char_CacheCount(), 3);
    EXPECT_EQ(fake.frees.size(), 2u);
    EXPECT_EQ(Char_CacheHasRoom(), 0);
    Char_CacheRelease(4, 0);
    EXPECT_EQ(Char_CacheHasRoom(), 1);

    const std::string log = capture.Log();
    EXPECT_NE(log.find("New char c0 loaded into cache: (1/2 cached) Load time: "), std::string::npos) << log;
    EXPECT_NE(log.find("Player c1 purged from cache: " + std::to_string(E(1).cacheStamp)), std::string::npos);
    EXPECT_NE(log.find("New char c4 loaded into cache: (3/3 cached)"), std::string::npos);
    EXPECT_NE(log.find("Player c4 cache count reduced: 0\n"), std::string::npos);
}

// The capacity is playercache + 2 (at most the largest int); the select screen only raises it.
TEST_F(CacheTest, Capacity) {
    const struct {
        int playerCache, capacity;
    } cases[] = {{0, 2}, {-5, 2}, {1, 3}, {2147483647, 2147483647}, {2147483646, 2147483647}, {10, 12}};
    for (const auto &c : cases) {
        Char_CacheConfigure(c.playerCache, 1);
        EXPECT_EQ(Char_CacheCapacity(), c.capacity) << c.playerCache;
    }
    Char_CacheRaiseCapacity(4);
    EXPECT_EQ(Char_CacheCapacity(), 12);
    Char_CacheConfigure(0, 1);
    Char_CacheRaiseCapacity(4);
    EXPECT_EQ(Char_CacheCapacity(), 4);
}

// A cached character is only referenced again; a release below zero changes nothing; a failed
// load names the definition and caches nothing.
TEST_F(CacheTest, ReferencesAndFailures) {
    CharData *a = Char_CacheLoad(0);
    EXPECT_EQ(Char_CacheLoad(0), a);
    EXPECT_EQ(fake.Loads(), std::vector<std::string>{"c0"});
    EXPECT_EQ(E(0).cacheRefs, 2);
    EXPECT_NE(capture.Log().find("Player c0 cache count increased: 2\n"), std::string::npos);
    Char_CacheRelease(0, 0);
    Char_CacheRelease(0, 0);
    Char_CacheRelease(0, 0);
    EXPECT_EQ(E(0).cacheRefs, 0);
    EXPECT_EQ(Counter(), 1) << "only the release that reached 0 stamps";

    fake.failing = {"c5"};
    EXPECT_EQ(Char_CacheLoad(5), nullptr);
    EXPECT_EQ(E(5).cached, nullptr);
    EXPECT_EQ(Char_CacheCount(), 1);
    EXPECT_NE(capture.Errors().find("Error loading chars/c5/c5.def\n"), std::string::npos)
        << capture.Errors();
    EXPECT_EQ(Char_CacheLoad(-1), nullptr);
    EXPECT_EQ(Char_CacheLoad(8), nullptr);
    EXPECT_EQ(fake.Loads().size(), 2u);
}

// Hints are saved when a character leaves the cache only with a writable game folder, an AI file
// name and hint lists; a failed save is reported and the character goes anyway.
TEST_F(CacheTest, HintsOnPurgeAndFlush) {
    const struct {
        const char *what;
        int writable, withHints, saveResult;
        bool saved, reported;
    } cases[] = {
        {"saved", 1, 1, 1, true, false},
        {"read-only game folder", 0, 1, 1, false, false},
        {"no AI file", 1, 0, 1, false, false},
        {"write error", 1, 1, 0, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Char_CacheConfigure(0, c.writable);
        fake.withHints = c.withHints != 0;
        fake.saveResult = c.saveResult;
        fake.saves.clear();
        fake.frees.clear();
        capture.ClearErrors();
        Char_CacheLoad(0);
        Char_CacheLoad(1);
        Char_CacheRelease(0, 0);
        Char_CacheRelease(1, 0);
        Char_CacheLoad(2); // purges c0
        EXPECT_EQ(fake.saves, c.saved ? std::vector<std::string>{"c0"} : std::vector<std::string>{});
        EXPECT_EQ(fake.frees, std::vector<std::string>{"c0"});
        const bool reported = capture.Messages().find("Cannot save AI info for c0.def") != std::string::npos;
        EXPECT_EQ(reported, c.reported);
        Char_CacheFlush();
        EXPECT_EQ(fake.saves.size(), c.saved ? 3u : 0u) << "the flush saves c1 and c2 alike";
        EXPECT_EQ(Char_CacheCount(), 0);
        EXPECT_EQ(E(2).cached, nullptr);
        EXPECT_EQ(E(2).cacheRefs, 0);
    }
}

// The loaded hook runs for every load of the main thread, the freeing hook before every free.
TEST_F(CacheTest, MainThreadHooks) {
    Char_CacheLoad(0);
    EXPECT_EQ(hooks.loaded, std::vector<std::string>{"c0"});
    Char_CacheLoad(0);
    EXPECT_EQ(hooks.loaded.size(), 1u) << "a cached character is not completed again";
    Char_CacheFlush();
    EXPECT_EQ(hooks.freeing, std::vector<std::string>{"c0"});
}

// ---- the queue ---------------------------------------------------------------------

// An index is queued once; a fifth fails; a cached character only gets its stamp refreshed to
// the use counter + 4; indexes outside the roster are refused; with pre-caching off nothing is
// queued.
TEST_F(CacheTest, QueueRules) {
    EXPECT_EQ(Precache_QueueChar(3), 1);
    EXPECT_EQ(Precache_QueueChar(3), 1);
    EXPECT_EQ(Queue(), (std::vector<int>{3}));
    EXPECT_EQ(Precache_QueueChar(1), 1);
    EXPECT_EQ(Precache_QueueChar(5), 1);
    EXPECT_EQ(Precache_QueueChar(6), 1);
    EXPECT_EQ(Precache_QueueChar(7), 0) << "four are queued";
    EXPECT_EQ(Precache_QueueChar(5), 1) << "already queued";
    EXPECT_EQ(Queue(), (std::vector<int>{3, 1, 5, 6}));
    EXPECT_EQ(Precache_QueueChar(-1), 0);
    EXPECT_EQ(Precache_QueueChar(8), 0);

    ASSERT_EQ(Precache_Init(1), 1);
    EXPECT_TRUE(Queue().empty()) << "the set-up empties the queue";
    Char_CacheLoad(2);
    Char_CacheRelease(2, 0);
    Char_CacheLoad(4);
    Char_CacheRelease(4, 0);
    EXPECT_EQ(Stamp(2), 0);
    EXPECT_EQ(Precache_QueueChar(2), 1);
    EXPECT_EQ(Stamp(2), Counter() + 4);
    EXPECT_EQ(Counter(), 2) << "a refresh does not advance the counter";
    EXPECT_TRUE(Queue().empty()) << "a cached character starts no load";
    EXPECT_EQ(Precache_StartThread(), 0) << "nothing to load";

    ASSERT_EQ(Precache_Init(0), 1);
    EXPECT_EQ(Precache_QueueChar(3), 0);
    TeamRec team{};
    team.memberCount = 1;
    team.members[0].rosterIndex = 3;
    EXPECT_EQ(Precache_QueueList(&team), 0);
    EXPECT_EQ(Precache_StartThread(), 0);
    EXPECT_TRUE(Queue().empty());
}

// A team record queues its members in order, skipping members without a character, and stops at
// the first that does not fit.
TEST_F(CacheTest, QueueList) {
    TeamRec team{};
    team.memberCount = 3;
    team.members[0].rosterIndex = 4;
    team.members[1].rosterIndex = -1;
    team.members[2].rosterIndex = 1;
    EXPECT_EQ(Precache_QueueList(&team), 1);
    EXPECT_EQ(Queue(), (std::vector<int>{4, 1}));
    team.members[1].rosterIndex = 6;
    team.members[2].rosterIndex = 7;
    EXPECT_EQ(Precache_QueueList(&team), 1);
    team.members[0].rosterIndex = 0;
    team.members[1].rosterIndex = 2;
    EXPECT_EQ(Precache_QueueList(&team), 0);
    EXPECT_EQ(Queue(), (std::vector<int>{4, 1, 6, 7}));
}

// In arcade play the next opponent team's characters are queued (the one after it with `next`),
// at most as many as the computer's first record has members; outside arcade play nothing.
TEST_F(CacheTest, QueueTeam) {
    MatchState *ms = &tkt::Match();
    RosterTable &r = *Roster_Writable();
    const int order[] = {5, 2, 6, 1, 3, -1};
    std::memcpy(r.order.entries, order, sizeof order);
    r.order.length = 5;
    r.order.position = 1;
    EXPECT_EQ(Precache_QueueTeam(ms, 0), 1);
    EXPECT_TRUE(Queue().empty()) << "no arcade side";

    ms->teams.arcadeSide = 1;
    TeamSide &cpu = ms->teams.side[1];
    cpu.count = 1;
    cpu.records[0].memberCount = 2;
    EXPECT_EQ(Precache_QueueTeam(ms, 0), 1);
    EXPECT_EQ(Queue(), (std::vector<int>{2, 6}));
    ASSERT_EQ(Precache_Init(1), 1);
    EXPECT_EQ(Precache_QueueTeam(ms, 1), 1);
    EXPECT_EQ(Queue(), (std::vector<int>{1, 3}));
    ASSERT_EQ(Precache_Init(1), 1);
    ms->teams.arcadeSide = 2;
    ms->teams.side[0].count = 1;
    ms->teams.side[0].records[0].memberCount = 1;
    EXPECT_EQ(Precache_QueueTeam(ms, 0), 1);
    EXPECT_EQ(Queue(), (std::vector<int>{2}));
}

// ---- jobs -------------------------------------------------------------------------

// A job loads the queue on the worker; its references go back with a stamp four uses ahead;
// the loaded hook runs on the main thread when it waits for the job.
TEST_F(CacheTest, JobLoadsAndStampsAhead) {
    Char_CacheConfigure(4, 1);
    Precache_QueueChar(3);
    Precache_QueueChar(1);
    fake.holdAt = "c1"; // the job is still running when it is asked to start again
    ASSERT_EQ(Precache_StartThread(), 1);
    fake.WaitHolding();
    EXPECT_EQ(Precache_Pending(), 1);
    EXPECT_EQ(Precache_StartThread(), 1) << "a running job is running";
    fake.Let();
    Precache_Wait();
    EXPECT_EQ(Precache_Pending(), 0);
    EXPECT_EQ(fake.Loads(), (std::vector<std::string>{"c3", "c1"}));
    for (std::thread::id id : fake.loadThreads)
        EXPECT_NE(id, std::this_thread::get_id()) << "loads run on the worker";
    ASSERT_NE(E(3).cached, nullptr);
    ASSERT_NE(E(1).cached, nullptr);
    EXPECT_EQ(E(3).cacheRefs, 0);
    EXPECT_EQ(E(1).cacheRefs, 0);
    EXPECT_EQ(Stamp(3), 4);
    EXPECT_EQ(Stamp(1), 5);
    EXPECT_EQ(Counter(), 2);
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(hooks.loaded, (std::vector<std::string>{"c3", "c1"}));
    for (std::thread::id id : hooks.threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // A plain release after the job is purged before the pre-cached characters.
    Char_CacheLoad(0);
    Char_CacheRelease(0, 0); // stamp 2
    Char_CacheConfigure(1, 1);
    Char_CacheLoad(6);
    EXPECT_EQ(E(0).cached, nullptr);
    EXPECT_NE(E(3).cached, nullptr);
    // A second job runs on a new worker.
    Precache_QueueChar(5);
    ASSERT_EQ(Precache_StartThread(), 1);
    Precache_Wait();
    EXPECT_NE(E(5).cached, nullptr);
    EXPECT_EQ(capture.Log().find("Error"), std::string::npos);
}

// Cancelling during a job lets the current character finish loading; the worker then gives its
// references back and ends with the queue empty.
TEST_F(CacheTest, CancelFinishesTheCurrentLoad) {
    fake.holdAt = "c2";
    Precache_QueueChar(1);
    Precache_QueueChar(2);
    Precache_QueueChar(3);
    ASSERT_EQ(Precache_StartThread(), 1);
    fake.WaitHolding();
    Precache_Cancel();
    fake.Let();
    Precache_Wait();
    EXPECT_EQ(fake.Loads(), (std::vector<std::string>{"c1", "c2"}));
    ASSERT_NE(E(2).cached, nullptr);
    EXPECT_EQ(E(1).cacheRefs, 0);
    EXPECT_EQ(E(2).cacheRefs, 0);
    EXPECT_EQ(E(3).cached, nullptr);
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(Precache_Pending(), 0);
    Precache_Cancel();
    EXPECT_EQ(Precache_QueueChar(3), 1);
    ASSERT_EQ(Precache_StartThread(), 1) << "a cancel without a job leaves the next one alone";
    Precache_Wait();
    EXPECT_NE(E(3).cached, nullptr);
}

// A failed load ends the job ("Error while precaching"); what was loaded before keeps no
// reference, what was queued after it is not loaded.
TEST_F(CacheTest, FailedLoadEndsTheJob) {
    Char_CacheConfigure(4, 1);
    fake.failing = {"c2"};
    for (int i : {1, 2, 3})
        Precache_QueueChar(i);
    ASSERT_EQ(Precache_StartThread(), 1);
    Precache_Wait();
    EXPECT_EQ(fake.Loads(), (std::vector<std::string>{"c1", "c2"}));
    EXPECT_EQ(E(1).cacheRefs, 0);
    EXPECT_EQ(E(3).cached, nullptr);
    EXPECT_TRUE(Queue().empty());
    const std::string errors = capture.Errors();
    EXPECT_NE(errors.find("Error loading chars/c2/c2.def\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Error while precaching\n"), std::string::npos) << errors;
}

// A full cache whose characters are all referenced skips the queued character (it loads later
// on demand) and the job goes on.
TEST_F(CacheTest, FullCacheSkips) {
    Char_CacheLoad(0);
    Char_CacheLoad(1);
    Precache_QueueChar(2);
    ASSERT_EQ(Precache_StartThread(), 1);
    Precache_Wait();
    EXPECT_EQ(E(2).cached, nullptr);
    EXPECT_EQ(fake.Loads().size(), 2u);
    EXPECT_EQ(capture.Errors(), "");
}

// A character purged on the worker is freed on the main thread when it waits, after its hints
// were saved; its freeing hook runs there too.
TEST_F(CacheTest, PurgeOnTheWorkerFreesOnTheMainThread) {
    Char_CacheLoad(0);
    Char_CacheLoad(1);
    Char_CacheRelease(0, 0);
    Char_CacheRelease(1, 0);
    Precache_QueueChar(2);
    ASSERT_EQ(Precache_StartThread(), 1);
    Precache_Wait();
    EXPECT_EQ(E(0).cached, nullptr);
    EXPECT_EQ(fake.frees, std::vector<std::string>{"c0"});
    EXPECT_EQ(fake.saves, std::vector<std::string>{"c0"});
    ASSERT_EQ(fake.freeThreads.size(), 1u);
    EXPECT_EQ(fake.freeThreads[0], std::this_thread::get_id());
    EXPECT_EQ(hooks.freeing, std::vector<std::string>{"c0"});
    EXPECT_EQ(hooks.loaded, (std::vector<std::string>{"c0", "c1", "c2"}));
    for (std::thread::id id : hooks.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

// While a job runs the queueing functions do not read the cache: a cached character is queued
// (the worker references and releases it, which stamps it four ahead), not refreshed from the
// main thread while the worker may write the cache.
TEST_F(CacheTest, QueueingDuringAJobLeavesTheCacheAlone) {
    Char_CacheConfigure(4, 1);
    Char_CacheLoad(0);
    Char_CacheRelease(0, 0);
    fake.holdAt = "c1";
    Precache_QueueChar(1);
    ASSERT_EQ(Precache_StartThread(), 1);
    fake.WaitHolding();
    EXPECT_EQ(Precache_QueueChar(0), 1);
    EXPECT_EQ(Queue(), (std::vector<int>{1, 0})) << "queued, not refreshed";
    TeamRec team{};
    team.memberCount = 1;
    team.members[0].rosterIndex = 0;
    EXPECT_EQ(Precache_QueueList(&team), 1);
    EXPECT_EQ(Queue(), (std::vector<int>{1, 0}));
    fake.Let();
    Precache_Wait();
    EXPECT_EQ(fake.Loads(), (std::vector<std::string>{"c0", "c1"})) << "c0 was not loaded again";
    EXPECT_EQ(E(0).cacheRefs, 0);
    EXPECT_EQ(Counter(), 3);
    EXPECT_EQ(Stamp(1), 1 + 4);
    EXPECT_EQ(Stamp(0), 2 + 4) << "stamped by the worker's release";
}

// The main thread queues while the worker loads (nothing else orders the two threads): the
// queue is shared under the mutex, so ThreadSanitizer reports nothing, and the job loads what
// was queued meanwhile.
TEST_F(CacheTest, QueueingWhileTheWorkerLoads) {
    Char_CacheConfigure(4, 1);
    fake.holdAt = "c2";
    fake.looseHold = true;
    Precache_QueueChar(1);
    Precache_QueueChar(2);
    ASSERT_EQ(Precache_StartThread(), 1);
    fake.WaitHoldingLoose(); // the worker has moved the queue on past c1
    EXPECT_EQ(Precache_QueueChar(3), 1);
    EXPECT_EQ(Precache_QueueChar(4), 1);
    fake.LetLoose();
    Precache_Wait();
    EXPECT_EQ(fake.Loads(), (std::vector<std::string>{"c1", "c2", "c3", "c4"}));
    EXPECT_TRUE(Queue().empty());
}

// A character queued again after the worker loaded it in the same job is not referenced twice:
// every reference the job takes is given back.
TEST_F(CacheTest, RequeuedCharacterKeepsNoReference) {
    Char_CacheConfigure(4, 1);
    fake.holdAt = "c2";
    Precache_QueueChar(1);
    Precache_QueueChar(2);
    ASSERT_EQ(Precache_StartThread(), 1);
    fake.WaitHolding();
    EXPECT_EQ(Queue(), (std::vector<int>{2}));
    EXPECT_EQ(Precache_QueueChar(1), 1);
    EXPECT_EQ(Queue(), (std::vector<int>{2, 1}));
    fake.Let();
    Precache_Wait();
    EXPECT_EQ(E(1).cacheRefs, 0) << "the job's references all went back";
    EXPECT_EQ(E(2).cacheRefs, 0);
    EXPECT_EQ(Char_CacheHasRoom(), 1);
}

// The main thread queues while jobs run and end; every queued character ends up cached without
// a reference. Under ThreadSanitizer this shows that queueing and the worker share the queue
// only under the mutex.
TEST_F(CacheTest, QueueingRacesWithJobs) {
    MakeRoster(64);
    Char_CacheConfigure(70, 1);
    int next = 0, full = 0;
    while (next < 64) {
        if (Precache_QueueChar(next)) {
            ++next;
            continue;
        }
        // The queue is full: a job runs (or starts), and every other time the main thread waits.
        Precache_StartThread();
        if (++full % 2 == 0) Precache_Wait();
    }
    while (!Queue().empty()) {
        Precache_StartThread();
        Precache_Wait();
    }
    Precache_Wait();
    EXPECT_EQ(next, 64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_NE(E(i).cached, nullptr) << i;
        EXPECT_EQ(E(i).cacheRefs, 0) << i;
    }
    EXPECT_EQ(hooks.loaded.size(), 64u);
}

// A flush stops a pending job and waits for it before it frees anything.
TEST_F(CacheTest, FlushWaitsForTheJob) {
    fake.holdAt = "c1";
    Precache_QueueChar(1);
    Precache_QueueChar(2);
    ASSERT_EQ(Precache_StartThread(), 1);
    fake.WaitHolding();
    std::thread letGo([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fake.Let();
    });
    Char_CacheFlush();
    letGo.join();
    EXPECT_EQ(Precache_Pending(), 0);
    EXPECT_EQ(Char_CacheCount(), 0);
    EXPECT_EQ(fake.frees, std::vector<std::string>{"c1"});
    EXPECT_EQ(fake.Loads(), std::vector<std::string>{"c1"}) << "cancelled after the current character";
}

// The round machine starts pre-caching what follows the round at over.hittime: the next team
// record of a side that did not win, or, when the arcade player wins the match, the next
// opponent team; nothing when neither comes. The characters load on the worker.
TEST_F(CacheTest, TheRoundPreCachesWhatFollows) {
    MatchState *ms = &tkt::Match();
    tkt::TestFight fight;
    FightRound &round = ms->fightScreen.screen.round;
    const FightRound savedRound = round;
    round = FightRound{};
    round.overHitTime = 10;
    round.overWaitTime = 100; // the round stays in state 3
    struct Case {
        const char *name;
        int arcadeSide, winner, nextRecordOf; // side index with a second record, -1 none
        std::vector<std::string> loads;
    } cases[] = {
        {"a losing side's next record", 0, 1, 1, {"c3"}},
        {"the winner's next record waits", 0, 2, 1, {}},
        {"the arcade player wins the match: the next opponents", 1, 1, -1, {"c5"}},
        {"a single-record match that goes on", 0, 0, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Char_CacheFlush();
        fake.loads.clear();
        ms->teams = MatchTeams{};
        ms->teams.arcadeSide = c.arcadeSide;
        for (int s = 0; s < 2; ++s) {
            TeamSide &t = ms->teams.side[s];
            t.count = s == c.nextRecordOf ? 2 : 1;
            t.winsNeeded = c.winner ? 1 : 2;
            for (int k = 0; k < 2; ++k) {
                t.records[k].memberCount = 1;
                t.records[k].members[0] = TeamMember{s + 1, k == 0 ? s : 3, 0, s, 0};
            }
            ms->teamCopies[s] = t.records[0];
        }
        Roster_Writable()->order.entries[0] = 5;
        Roster_Writable()->order.entries[1] = -1;
        Roster_Writable()->order.length = 1;
        Roster_Writable()->order.position = 0;
        ms->round = RoundState{};
        ms->round.roundNo = 1;
        ms->round.pauseIndex = -1;
        ms->round.state = RoundPhase::PreOver;
        ms->round.stateTimer = 10;
        ms->round.winner = c.winner;
        ms->round.winType = c.winner ? WinType::KO : WinType::None;
        Round_Step(ms, nullptr);
        EXPECT_EQ(ms->round.state, RoundPhase::PreOver);
        EXPECT_EQ(Precache_Pending(), c.loads.empty() ? 0 : 1);
        Precache_Wait();
        EXPECT_EQ(fake.Loads(), c.loads);
        EXPECT_TRUE(Queue().empty());
    }
    ms->round = RoundState{};
    ms->teams.side[0] = ms->teams.side[1] = TeamSide{};
    ms->teamCopies[0] = ms->teamCopies[1] = TeamRec{};
    round = savedRound;
}

// A job started as the last round ended may still run when the match frees its players: the
// teardown waits for it before it gives characters back to the cache.
TEST_F(CacheTest, TheMatchTeardownWaitsForTheJob) {
    MatchState *ms = &tkt::Match();
    fake.holdAt = "c3";
    Precache_QueueChar(3);
    ASSERT_EQ(Precache_StartThread(), 1);
    fake.WaitHolding();
    std::thread letGo([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fake.Let();
    });
    Match_FreePlayers(ms);
    const int pending = Precache_Pending();
    letGo.join();
    EXPECT_EQ(pending, 0);
    EXPECT_NE(E(3).cached, nullptr);
    EXPECT_EQ(E(3).cacheRefs, 0);
}

// ---- the generated characters -------------------------------------------------------

// The generated characters of the game folder in chars/, a roster over them, the real loader.
class RealCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        chartest::CopyBasic("chars/basic");
        chartest::CopyBasic("chars/third");
        ASSERT_TRUE(tkt::CopyTree(std::string(TK_GAME_DIR) + "/chars/second", "chars/second"));
        chartest::CopyDataCommon();
        CharInfo_Free();
        RosterTable &r = *Roster_Writable();
        r.capacity = 3;
        r.entries = (RosterEntry *)std::calloc(3, sizeof(RosterEntry));
        r.order.entries = (int32_t *)std::calloc(3 + ROSTER_ORDER_EXTRA, sizeof(int32_t));
        const char *const names[3][2] = {
            {"chars/basic/", "basic.def"}, {"chars/second/", "second.def"}, {"chars/third/", "basic.def"}};
        for (int i = 0; i < 3; ++i) {
            std::snprintf(r.entries[i].folder, sizeof r.entries[i].folder, "%s", names[i][0]);
            std::snprintf(r.entries[i].defName, sizeof r.entries[i].defName, "%s", names[i][1]);
        }
        r.count = 3;
        Char_CacheAttach(&r);
        Char_CacheSetLoader(nullptr);
        Char_CacheConfigure(0, 1);
        ASSERT_EQ(Precache_Init(1), 1);
    }
    void TearDown() override {
        Char_CacheFlush();
        Precache_Shutdown();
        Char_CacheAttach(nullptr);
        CharInfo_Free();
    }
    chartest::Capture capture;
};

// Both generated characters load on the worker while the main thread reads an animation file and
// logs; the main thread then references them, and a third character purges one, whose learned
// hints are written into its own folder.
TEST_F(RealCacheTest, PrecacheThenPurge) {
    Precache_QueueChar(0);
    Precache_QueueChar(1);
    ASSERT_EQ(Precache_StartThread(), 1);
    for (int i = 0; i < 5; ++i) {
        TxtParse *tp = TP_Open("chars/basic/basic.air");
        ASSERT_NE(tp, nullptr);
        EXPECT_GE(TP_CountGroups(tp, "begin action"), 10);
        TP_Free(tp);
        StatusLog_Printf("main thread %i\n", i);
    }
    Precache_Wait();
    ASSERT_NE(Roster_Writable()->entries[0].cached, nullptr) << capture.Errors();
    ASSERT_NE(Roster_Writable()->entries[1].cached, nullptr) << capture.Errors();
    EXPECT_STREQ(Roster_Writable()->entries[0].cached->name, "basic");
    EXPECT_STREQ(Roster_Writable()->entries[1].cached->name, "second");
    EXPECT_EQ(Roster_Writable()->entries[1].cached->rosterIndex, 1);

    // The job stamped basic 0 + 4 and second 1 + 4; a plain use of second stamps it 2.
    CharData *second = Char_CacheLoad(1);
    EXPECT_EQ(second, Roster_Writable()->entries[1].cached);
    Char_CacheRelease(1, 0);
    EXPECT_FALSE(tkt::FileExists("chars/second/second.aib"));
    ASSERT_NE(Char_CacheLoad(2), nullptr) << capture.Errors();
    EXPECT_EQ(Roster_Writable()->entries[1].cached, nullptr) << "second had the smaller stamp";
    EXPECT_NE(Roster_Writable()->entries[0].cached, nullptr);
    EXPECT_TRUE(tkt::FileExists("chars/second/second.aib")) << "hints written in the character's folder";
    EXPECT_EQ(capture.Messages().find("Cannot save AI info"), std::string::npos);
}

// A character whose definition names a hints file outside its folder never gets it written
// there, neither when it is purged nor when the cache is flushed; the cache says so.
TEST_F(RealCacheTest, HintsStayInTheCharacterFolder) {
    chartest::Replace("chars/third/basic.def", "ai = basic.aib", "ai = ../../escaped.aib");
    chartest::Replace("chars/basic/basic.def", "ai = basic.aib",
                      "ai = /tmp/../" + tkt::CurrentDir() + "/abs.aib");
    ASSERT_NE(Char_CacheLoad(2), nullptr) << capture.Errors();
    Char_CacheRelease(2, 0);
    ASSERT_NE(Char_CacheLoad(1), nullptr);
    ASSERT_NE(Char_CacheLoad(0), nullptr); // purges "third"
    EXPECT_EQ(Roster_Writable()->entries[2].cached, nullptr);
    EXPECT_FALSE(tkt::FileExists("escaped.aib"));
    EXPECT_NE(capture.Messages().find("Cannot save AI info for basic.def"), std::string::npos)
        << capture.Messages();
    Char_CacheFlush();
    EXPECT_FALSE(tkt::FileExists("abs.aib"));
    EXPECT_TRUE(tkt::FileExists("chars/second/second.aib"));
}

} // namespace
