// STAND-IN for the built-in AI of the characters module: what the controller run wrapper
// calls after a command-driven state change, and what the players call of the AI block
// (creation, reset, release, the forced commands of the command step), under the names the
// characters module gives them. Recorded (calls.h); the real module replaces them (calls.h
// says how).
#ifndef TK_STATELANG_STANDINS_AI_H
#define TK_STATELANG_STANDINS_AI_H

struct PlayerRec;
struct AIHints;

void AI_RecordState(PlayerRec *p);
void AI_PostObservation(PlayerRec *p);
// Stand-in: gives the player a zeroed AI block holding room for its own hints (their lists
// are the caller's to create) and the level 4; 1, or 0 when memory runs out.
int AI_Enable(PlayerRec *p);
// Stand-in: the player's own hints, or null without an AI block.
AIHints *AI_PlayerHints(PlayerRec *p);
// Stand-in: frees the player's AI block (none: nothing); its hint lists are freed before.
void AI_Release(PlayerRec *p);
// Stand-ins: recorded only.
void AI_ResetBlock(PlayerRec *p);
void AI_ApplyForcedCommands(PlayerRec *p);

#endif
