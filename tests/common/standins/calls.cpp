// STAND-IN for the fight screen in tests: the call log (see calls.h).
#include "tests/common/standins/calls.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/records/fight.h"

// The hooks ignore which fight record called, so calls from several records share this log in call
// order.
static std::vector<std::string> g_calls;
static bool g_recording = true;

void StandIn_Record(const char *fmt, ...) {
    if (!g_recording) return;
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // A line longer than 511 characters is cut, its terminating zero kept.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    g_calls.emplace_back(buf);
}

int StandIn_CallCount(void) {
    return (int)g_calls.size();
}

const char *StandIn_Call(int i) {
    // The pointer leads into the log's own string: a later record or clear can invalidate it.
    return i >= 0 && i < (int)g_calls.size() ? g_calls[(size_t)i].c_str() : nullptr;
}

void StandIn_ClearCalls(void) {
    g_calls.clear();
}

void StandIn_SetRecording(int on) {
    // Lines already logged stay; the flag is read at each record, so hooks installed earlier obey
    // it too.
    g_recording = on != 0;
}

void StandIn_InstallFightHooks(FightRec *world) {
    world->comboAdd = [](FightRec *, int side, int hits) {
        StandIn_Record("Fight_ComboAdd(%d, %d)", side, hits);
    };
    world->addWinIcon = [](FightRec *, int side, int loserSide, int attr) {
        StandIn_Record("Fight_AddWinIcon(%d, %d, %d)", side, loserSide, attr);
    };
    world->setWinIconType = [](FightRec *, int side, int type, int flag) {
        StandIn_Record("Fight_SetWinIconType(%d, %d, %d)", side, type, flag);
    };
}
