// STAND-IN for the built-in AI of the characters module: what the controller run wrapper
// calls after a command-driven state change, under the names the characters module gives
// them. Recorded (calls.h); the real module replaces them (calls.h says how).
#ifndef TK_STATELANG_STANDINS_AI_H
#define TK_STATELANG_STANDINS_AI_H

struct PlayerRec;

void AI_RecordState(PlayerRec *p);
void AI_PostObservation(PlayerRec *p);

#endif
