// Shared helpers of the sprite data tests: leveled-log capture, loading from bytes.
#pragma once

#include <cstdio>
#include <string>

#include "engine/graphics/decomppool.h"
#include "engine/graphics/sprarchive.h"
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "tests/graphics/sprdata_sffwriter.h"

namespace sfftest {

// Collects the leveled diagnostics up to maxLevel written while it lives.
class LogCapture {
  public:
    explicit LogCapture(int maxLevel = 9) {
        file_ = tmpfile();
        log_.file = file_;
        log_.flush = 1;
        log_.maxLevel = maxLevel;
        log_.closeOnFree = 0;
        log_.ring = nullptr;
        log_.ringOwned = 0;
        previous_ = Log_DiagnosticLog();
        Log_SetDiagnosticLog(&log_);
    }
    ~LogCapture() {
        Log_SetDiagnosticLog(previous_);
        if (file_) fclose(file_);
    }
    std::string Text() {
        if (!file_) return {};
        fflush(file_);
        long end = ftell(file_);
        std::string s(size_t(end > 0 ? end : 0), '\0');
        rewind(file_);
        size_t got = fread(&s[0], 1, s.size(), file_);
        s.resize(got);
        fseek(file_, 0, SEEK_END);
        return s;
    }

  private:
    FILE *file_;
    LogFile log_{};
    LogFile *previous_;
};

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
