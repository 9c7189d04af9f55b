// STAND-IN for the fight screen in tests of the players and the state language: the call log.
// The fight screen's hooks of the fight record (FightRec::comboAdd, addWinIcon,
// setWinIconType), installed by StandIn_InstallFightHooks, append one line per call
// ("Fight_ComboAdd(1, 2)") so that tests see what the controllers and the hit phase told the
// match.
#ifndef TK_TESTS_COMMON_STANDINS_CALLS_H
#define TK_TESTS_COMMON_STANDINS_CALLS_H

#include <cstdarg>

struct FightRec;

void StandIn_Record(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int StandIn_CallCount(void);
const char *StandIn_Call(int i); // null outside 0..count-1
void StandIn_ClearCalls(void);
// Turns the log off (benchmarks); on by default.
void StandIn_SetRecording(int on);
// Sets the fight record's fight screen hooks to recorders of the log.
void StandIn_InstallFightHooks(FightRec *fight);

#endif
