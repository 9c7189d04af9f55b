// STAND-IN for the character cache's load and release (see charcache.h).
#include "engine/match/standins/charcache.h"

#include <map>

#include "engine/characters/charload.h"
#include "engine/match/roster.h"

namespace {
// Shares loaded characters by roster index: the first load stores the data with one reference,
// later loads return the same pointer, and each successful load needs one release, the last of
// which frees the data.
struct Held {
    CharData *chr;
    int refs;
};
std::map<int, Held> g_held;
} // namespace

CharData *Char_CacheLoad(int rosterIndex) {
    if (rosterIndex < 0 || rosterIndex >= g_Roster.count || !g_Roster.entries) return nullptr;
    auto it = g_held.find(rosterIndex);
    if (it != g_held.end()) {
        ++it->second.refs;
        return it->second.chr;
    }
    const RosterEntry &e = g_Roster.entries[rosterIndex];
    CharData *chr = Char_Load(e.folder, e.defName);
    // A failed load is not remembered, so the next request tries again.
    if (!chr) return nullptr;
    g_held[rosterIndex] = Held{chr, 1};
    return chr;
}

void Char_CacheRelease(int rosterIndex, int) {
    auto it = g_held.find(rosterIndex);
    if (it == g_held.end()) return;
    if (--it->second.refs > 0) return;
    CharData_Free(it->second.chr);
    g_held.erase(it);
}
