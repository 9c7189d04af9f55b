// Keyed slot array: slot choice, removal, lookups through the cache, growth, iteration, and a
// comparison with a reference model under random adds, removes and finds.
#include "engine/support/slotarray.h"

#include <gtest/gtest.h>

#include <limits.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {
struct Arr {
    SlotArray *a;
    Arr(int cap, int size) : a(SlotArray_Create(cap, size)) {}
    ~Arr() { SlotArray_Free(a); }
    operator SlotArray *() const { return a; }
    SlotArray *operator->() const { return a; }
};

// Checks the invariants that every operation keeps.
void CheckInvariants(const SlotArray *a) {
    int used = 0, lo = -1, hi = -1;
    for (int i = 0; i < a->capacity; ++i) {
        if (!a->slots[i].used) continue;
        ++used;
        if (lo < 0) lo = i;
        hi = i;
    }
    ASSERT_EQ(a->usedCount, used);
    if (used) {
        EXPECT_EQ(a->firstUsed, lo);
        EXPECT_EQ(a->lastUsed, hi);
    } else {
        EXPECT_EQ(a->firstUsed, 0);
        EXPECT_EQ(a->lastUsed, 0);
    }
}
} // namespace

TEST(SlotArray, SlotChoiceFollowsTheUsedRange) {
    Arr a(3, sizeof(int));
    int v = 1;
    EXPECT_EQ(SlotArray_Add(a, &v, 0, 0), 0);
    EXPECT_EQ(SlotArray_Add(a, &v, 0, 1), 1);
    EXPECT_EQ(SlotArray_Add(a, &v, 0, 2), 2);
    EXPECT_EQ(SlotArray_Add(a, &v, 0, 3), -1);
    EXPECT_EQ(a->usedCount, 3);
    SlotArray_Remove(0, a);
    EXPECT_EQ(SlotArray_Add(a, &v, 0, 4), 0);
    SlotArray_Remove(1, a);
    EXPECT_EQ(SlotArray_FindFree(a), 1);
    EXPECT_EQ(SlotArray_Add(a, &v, 0, 5), 1);
    CheckInvariants(a);

    // Removing the only element resets the range.
    Arr b(4, sizeof(int));
    SlotArray_Add(b, &v, 1, 1);
    SlotArray_Add(b, &v, 1, 2);
    SlotArray_Remove(0, b);
    EXPECT_EQ(b->firstUsed, 1);
    SlotArray_Remove(1, b);
    EXPECT_EQ(b->usedCount, 0);
    EXPECT_EQ(b->firstUsed, 0);
    EXPECT_EQ(b->lastUsed, 0);
    EXPECT_EQ(SlotArray_Add(b, &v, 1, 3), 0);
    // Removing an index that is not in use changes nothing.
    SlotArray_Remove(3, b);
    SlotArray_Remove(-1, b);
    SlotArray_Remove(99, b);
    EXPECT_EQ(b->usedCount, 1);
    CheckInvariants(b);
}

TEST(SlotArray, ElementsAreCopiedAndKeysKept) {
    struct Rec {
        int a;
        double b;
    };
    Arr arr(4, sizeof(Rec));
    Rec r{7, 2.5};
    int i = SlotArray_Add(arr, &r, 10, -20);
    r.a = 99;
    Rec *found = (Rec *)SlotArray_Find(arr, 10, -20);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->a, 7);
    EXPECT_EQ(found->b, 2.5);
    EXPECT_EQ(found, SlotArray_At(arr, i));
    EXPECT_EQ(SlotArray_KeyGroup(arr, i), 10);
    EXPECT_EQ(SlotArray_KeyNumber(arr, i), -20);
    EXPECT_EQ(arr->slots[i].serial, 0);
    EXPECT_EQ(arr->addSerial, 1);
    EXPECT_EQ(SlotArray_KeyGroup(arr, 5), 0);
    EXPECT_EQ(SlotArray_At(arr, 4), nullptr);
}

TEST(SlotArray, DuplicateKeysFindTheLowestSlot) {
    Arr a(4, sizeof(int));
    int x = 1, y = 2;
    SlotArray_Add(a, &x, 5, 5);
    SlotArray_Add(a, &y, 5, 5);
    EXPECT_EQ(SlotArray_FindIndex(a, 5, 5), 0);
    SlotArray_Remove(0, a);
    EXPECT_EQ(SlotArray_FindIndex(a, 5, 5), 1);
    EXPECT_EQ(*(int *)SlotArray_Find(a, 5, 5), 2);
}

TEST(SlotArray, AbsentKeysAreCachedUntilTheNextAdd) {
    for (bool gaps : {false, true}) {
        SCOPED_TRACE(gaps ? "with gaps" : "contiguous");
        Arr a(8, sizeof(int));
        int v = 0;
        for (int n = 0; n < 5; ++n)
            SlotArray_Add(a, &v, 1, n);
        if (gaps) SlotArray_Remove(2, a);
        EXPECT_EQ(SlotArray_FindIndex(a, 9, 9), -1);
        EXPECT_EQ(a->cache[a->cachePos].group, 9);
        EXPECT_EQ(a->cache[a->cachePos].index, -1);
        // The second lookup is answered by the cache: poison the slot records to prove it.
        int pos = a->cachePos;
        a->slots[a->firstUsed].group = 9;
        a->slots[a->firstUsed].number = 9;
        EXPECT_EQ(SlotArray_FindIndex(a, 9, 9), -1);
        EXPECT_EQ(a->cachePos, pos);
        a->slots[a->firstUsed].group = 1;
        a->slots[a->firstUsed].number = 0;
        int i = SlotArray_Add(a, &v, 9, 9);
        EXPECT_EQ(SlotArray_FindIndex(a, 9, 9), i);
        // The scan never looks beyond the last used slot, and the sentinel record is restored.
        EXPECT_EQ(a->slots[a->lastUsed + 1].group, 0);
    }
}

TEST(SlotArray, CacheClearMarkerKey) {
    Arr a(4, sizeof(int));
    int v = 0;
    SlotArray_Add(a, &v, INT_MAX, INT_MIN);
    // Right after a clear the empty cache entries carry this key.
    EXPECT_EQ(SlotArray_FindIndex(a, INT_MAX, INT_MIN), -1);
    // An empty array answers without touching the cache.
    Arr e(4, sizeof(int));
    EXPECT_EQ(SlotArray_FindIndex(e, 1, 1), -1);
    EXPECT_EQ(e->cachePos, 0);
    EXPECT_EQ(e->cache[0].group, INT_MAX);
}

TEST(SlotArray, CacheKeepsSixteenRecentLookups) {
    Arr a(40, sizeof(int));
    int v = 0;
    for (int n = 0; n < 40; ++n)
        SlotArray_Add(a, &v, 0, n);
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(SlotArray_FindIndex(a, 0, n), n);
    std::set<int> cached;
    for (const auto &e : a->cache)
        cached.insert(e.number);
    EXPECT_EQ(cached, (std::set<int>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(a->cache[a->cachePos].number, 19);
}

TEST(SlotArray, GrowKeepsIndicesAndZeroFills) {
    Arr a(2, sizeof(int));
    int v = 5;
    SlotArray_Add(a, &v, 0, 0);
    SlotArray_Add(a, &v, 0, 1);
    EXPECT_EQ(SlotArray_Grow(2, a), 1);
    EXPECT_EQ(SlotArray_Grow(1, a), 0);
    EXPECT_EQ(SlotArray_Add(a, &v, 0, 2), -1);
    ASSERT_EQ(SlotArray_Grow(a->capacity + a->growStep, a), 1);
    EXPECT_EQ(*(int *)SlotArray_At(a, 2), 0);
    EXPECT_EQ(SlotArray_Add(a, &v, 0, 2), 2);
    EXPECT_EQ(SlotArray_FindIndex(a, 0, 1), 1);
    // the elements and keys added before the growth are still there
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(*(int *)SlotArray_At(a, i), 5);
        EXPECT_EQ(SlotArray_KeyNumber(a, i), i);
    }

    a->growStep = 10;
    EXPECT_EQ(SlotArray_AddGrow(a, &v, 0, 3), 3);
    EXPECT_EQ(a->capacity, 13);

    // Capacity 0 refuses every add until grown.
    Arr z(0, sizeof(int));
    ASSERT_NE(z.a, nullptr);
    EXPECT_EQ(SlotArray_Add(z, &v, 0, 0), -1);
    EXPECT_EQ(SlotArray_AddGrow(z, &v, 0, 0), 0);
    EXPECT_EQ(SlotArray_Create(-1, 4), nullptr);
}

TEST(SlotArray, AnArrayInAGivenBlockLeavesTheBlockToItsOwner) {
    EXPECT_EQ(SlotArray_BlockBytes(-1, 4), 0u);
    EXPECT_EQ(SlotArray_BlockBytes(4, -1), 0u);
    EXPECT_EQ(SlotArray_BlockBytes(INT_MAX, INT_MAX), 0u);
    EXPECT_EQ(SlotArray_CreateIn(nullptr, 2, 4), nullptr);
    Arr own(3, sizeof(int)); // an array in a block of its own has its elements zeroed
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*(int *)SlotArray_At(own, i), 0);
    for (int grow = 0; grow < 2; ++grow) {
        SCOPED_TRACE(grow ? "grown out of the block" : "in the block");
        const size_t bytes = SlotArray_BlockBytes(3, sizeof(int));
        ASSERT_GT(bytes, 0u);
        // the owner's block (from new[]: a free() of it would be reported), not zeroed: the
        // record and its slot records are made afresh, the elements are written by the adds
        std::unique_ptr<std::max_align_t[]> block(
            new std::max_align_t[(bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]);
        std::memset(block.get(), 0xA5, bytes);
        SlotArray *a = SlotArray_CreateIn(block.get(), 3, sizeof(int));
        ASSERT_EQ((void *)a, (void *)block.get());
        EXPECT_EQ(a->external, 1);
        EXPECT_EQ(a->usedCount, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(a->slots[i].used, 0);
        EXPECT_EQ(SlotArray_First(a), nullptr);
        EXPECT_EQ(SlotArray_FindIndex(a, 1, 1), -1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(SlotArray_Add(a, &i, 7, i), i);
        EXPECT_EQ(SlotArray_Add(a, &bytes, 7, 3), -1);
        if (grow) {
            int v = 3;
            ASSERT_EQ(SlotArray_AddGrow(a, &v, 7, 3), 3);
            EXPECT_EQ(a->inBlock, 0);
        }
        for (int i = 0; i < 3 + grow; ++i)
            EXPECT_EQ(*(int *)SlotArray_Find(a, 7, i), i);
        SlotArray_Free(a); // frees what growing made; the block stays its owner's
        EXPECT_EQ(((SlotArray *)block.get())->capacity, 3 + grow);
    }
}

TEST(SlotArray, IterationSurvivesRemovalAtTheCursor) {
    Arr a(12, sizeof(int));
    int v = 0;
    for (int n = 0; n < 10; ++n) {
        v = n;
        SlotArray_Add(a, &v, 0, n);
    }
    for (int n : {0, 1, 3, 4, 6, 7, 8})
        SlotArray_Remove(n, a);
    std::vector<int> seen;
    for (int *p = (int *)SlotArray_First(a); p; p = (int *)SlotArray_Next(a))
        seen.push_back(a->cursor);
    EXPECT_EQ(seen, (std::vector<int>{2, 5, 9}));

    seen.clear();
    for (int *p = (int *)SlotArray_First(a); p; p = (int *)SlotArray_Next(a)) {
        seen.push_back(*p);
        SlotArray_Remove(a->cursor, a);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(a->usedCount, 0);
    EXPECT_EQ(SlotArray_First(a), nullptr);
    EXPECT_EQ(SlotArray_Next(a), nullptr);
}

// The cursorless walk, changed while it runs: it sees what a scan of every slot would see at
// each step (a slot taken behind its position is met, one freed ahead is skipped), and two
// walks of one array nest.
TEST(SlotArray, CursorlessWalkFollowsChangesAndNests) {
    Arr a(16, sizeof(int));
    int v = 0;
    for (int n = 0; n < 8; ++n)
        SlotArray_Add(a, &v, 0, n);
    for (int n : {0, 2, 3, 5})
        SlotArray_Remove(n, a);
    // Used: 1 4 6 7.
    std::vector<int> seen;
    for (int i = SlotArray_NextUsed(a, -1); i >= 0; i = SlotArray_NextUsed(a, i)) {
        seen.push_back(i);
        if (i == 1) SlotArray_Remove(6, a); // ahead: skipped
        if (i == 4) SlotArray_Remove(i, a); // itself
        if (i == 7) {
            // The adds fill the gaps 2 to 6, then slot 0 before the first used one (all
            // behind: not met), then slot 8 past the last used one (met).
            for (int k = 0; k < 7; ++k)
                SlotArray_Add(a, &v, 1, k);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 4, 7, 8}));
    std::vector<std::pair<int, int>> pairs;
    for (int i = SlotArray_NextUsed(a, -1); i >= 0; i = SlotArray_NextUsed(a, i))
        for (int j = SlotArray_NextUsed(a, -1); j >= 0 && j < 3; j = SlotArray_NextUsed(a, j))
            if (i < 3) pairs.push_back({i, j});
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{
                         {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(SlotArray_NextUsed(nullptr, -1), -1);
    Arr empty(4, sizeof(int));
    EXPECT_EQ(SlotArray_NextUsed(empty, -1), -1);
}

// Random adds, removes and finds against a reference model of the same rules.
TEST(SlotArray, MatchesReferenceModel) {
    for (unsigned seed : {1u, 7u, 42u, 2024u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const int cap = 64;
        Arr a(cap, sizeof(int));
        std::map<int, std::pair<int, int>> model; // slot -> key
        std::map<int, int> values;
        for (int step = 0; step < 20000; ++step) {
            int op = (int)(rng() % 10);
            int g = (int)(rng() % 4), n = (int)(rng() % 24);
            if (op < 4) {
                int v = (int)rng();
                int expectSlot = SlotArray_FindFree(a);
                int slot = SlotArray_Add(a, &v, g, n);
                ASSERT_EQ(slot, expectSlot);
                if ((int)model.size() == cap) {
                    ASSERT_EQ(slot, -1);
                } else {
                    ASSERT_GE(slot, 0);
                    ASSERT_EQ(model.count(slot), 0u);
                    model[slot] = {g, n};
                    values[slot] = v;
                }
            } else if (op < 7) {
                if (model.empty()) continue;
                auto it = model.begin();
                std::advance(it, rng() % model.size());
                SlotArray_Remove(it->first, a);
                values.erase(it->first);
                model.erase(it);
            } else {
                int expect = -1;
                for (const auto &m : model)
                    if (m.second == std::make_pair(g, n)) {
                        expect = m.first;
                        break;
                    }
                ASSERT_EQ(SlotArray_FindIndex(a, g, n), expect);
                int *p = (int *)SlotArray_Find(a, g, n);
                if (expect < 0)
                    ASSERT_EQ(p, nullptr);
                else
                    ASSERT_EQ(*p, values[expect]);
            }
            if (step % 97 == 0) {
                CheckInvariants(a);
                std::vector<int> walk, want;
                for (void *p = SlotArray_First(a); p; p = SlotArray_Next(a))
                    walk.push_back(a->cursor);
                for (const auto &m : model)
                    want.push_back(m.first);
                ASSERT_EQ(walk, want);
                walk.clear();
                for (int i = SlotArray_NextUsed(a, -1); i >= 0; i = SlotArray_NextUsed(a, i))
                    walk.push_back(i);
                ASSERT_EQ(walk, want);
            }
        }
    }
}
