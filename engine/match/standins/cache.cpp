// STAND-IN for the character cache's pre-caching set-up (see cache.h).
#include "engine/match/standins/cache.h"

namespace {
int g_enabled = 0;
}

int Precache_Init(int enabled) {
    g_enabled = enabled;
    return 1;
}

int Precache_Enabled(void) {
    return g_enabled;
}
