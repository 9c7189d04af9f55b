// Slot-array look-ups against std::unordered_map over the same keys: repeated keys (answered by
// the lookup cache) and a cycle of more keys than the cache holds (every look-up scans).
// Each iteration runs both; the counter "ratio" is slot-array time / unordered_map time.
#include "bench/bench_main.h"
#include "engine/support/slotarray.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {
struct Key {
    int group, number;
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// elements: the table size (sprites of a character); distinct: keys cycled through.
void RunLookups(benchmark::State &state, int elements, int distinct) {
    SlotArray *arr = SlotArray_Create(elements, sizeof(int));
    std::unordered_map<uint64_t, int> map;
    for (int i = 0; i < elements; ++i) {
        int g = i / 10, n = i % 10;
        SlotArray_Add(arr, &i, g, n);
        map[((uint64_t)(uint32_t)g << 32) | (uint32_t)n] = i;
    }
    // Keys spread over the table so that misses scan a fair part of it.
    std::vector<Key> keys;
    for (int k = 0; k < distinct; ++k) {
        int i = (int)((int64_t)k * 7919 % elements);
        keys.push_back({i / 10, i % 10});
    }
    const int kPerIteration = 4096;
    double slot = 0, base = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int64_t sumMap = 0;
        for (int j = 0; j < kPerIteration; ++j) {
            const Key &k = keys[(size_t)(j % distinct)];
            auto it = map.find(((uint64_t)(uint32_t)k.group << 32) | (uint32_t)k.number);
            sumMap += it->second;
        }
        benchmark::DoNotOptimize(sumMap);
        auto t1 = std::chrono::steady_clock::now();
        int64_t sumSlot = 0;
        for (int j = 0; j < kPerIteration; ++j) {
            const Key &k = keys[(size_t)(j % distinct)];
            sumSlot += *(int *)SlotArray_Find(arr, k.group, k.number);
        }
        benchmark::DoNotOptimize(sumSlot);
        auto t2 = std::chrono::steady_clock::now();
        if (sumSlot != sumMap) state.SkipWithError("different results");
        base += Seconds(t0, t1);
        slot += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    state.counters["ratio"] = slot / base;
    state.SetItemsProcessed((int64_t)state.iterations() * kPerIteration);
    SlotArray_Free(arr);
}

void BM_SlotArrayCacheHit(benchmark::State &state) {
    RunLookups(state, (int)state.range(0), 8);
}
void BM_SlotArrayCacheMiss(benchmark::State &state) {
    RunLookups(state, (int)state.range(0), 64);
}

BENCHMARK(BM_SlotArrayCacheHit)->Arg(64)->Arg(512)->UseManualTime();
BENCHMARK(BM_SlotArrayCacheMiss)->Arg(64)->Arg(512)->UseManualTime();

} // namespace

TKB_MAIN()
