// STAND-IN support: the call log of the state language's stand-ins. Each stand-in of this
// folder appends one line per call ("Player_ChangeState(200, p1)" with the player's id as
// p<id>), so that tests see what the controllers asked of the modules not built yet.
//
// How the stand-ins go away: they are the library tk_statelang_standins, which the
// statelang tests and benchmarks link beside tk_statelang. The characters and match modules
// define the same functions (same names, arguments and results) in their own libraries;
// a program then links those instead of tk_statelang_standins (tk_statelang itself never
// links the stand-ins), and the tests that read this log move to the fakes of those modules.
#ifndef TK_STATELANG_STANDINS_CALLS_H
#define TK_STATELANG_STANDINS_CALLS_H

#include <cstdarg>

void StandIn_Record(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int StandIn_CallCount(void);
const char *StandIn_Call(int i); // null outside 0..count-1
void StandIn_ClearCalls(void);
// Turns the log off (benchmarks); on by default.
void StandIn_SetRecording(int on);

#endif
