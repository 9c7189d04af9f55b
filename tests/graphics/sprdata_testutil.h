// Shared helpers of the sprite data tests: loading from bytes, a pool for a test.
#pragma once

#include <string>

#include "engine/graphics/decomppool.h"
#include "engine/graphics/sprarchive.h"
#include "engine/support/stream.h"
#include "tests/common/log_capture.h"
#include "tests/graphics/sprdata_sffwriter.h"

namespace sfftest {

using tkt::LogCapture;

inline SprSet *LoadBytes(const Bytes &b, const SffSelect *list = nullptr) {
    Stream *s = Stream_OpenMemory(b.data(), long(b.size()));
    if (!s) return nullptr;
    SprSet *set = list ? SFF_ReadSelected(s, list) : SFF_Read(s);
    Stream_Close(s);
    return set;
}

// A pool for the duration of a test.
struct PoolScope {
    explicit PoolScope(uint32_t size = 8u << 20) {
        previous = g_DecompPool;
        g_DecompPool = DecompPool_Create(size);
    }
    ~PoolScope() {
        DecompPool_Free(g_DecompPool);
        g_DecompPool = previous;
    }
    DecompPool *previous;
};

} // namespace sfftest
