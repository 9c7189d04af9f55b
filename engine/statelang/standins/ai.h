// What the controller run wrapper and the players call of the built-in AI, declared under the
// names the characters module gives them (the real functions: engine/characters/ai.h, which
// declares the rest of the AI).
#ifndef TK_STATELANG_STANDINS_AI_H
#define TK_STATELANG_STANDINS_AI_H

struct PlayerRec;
struct AIHints;

// The player entered a state by a command: its learned record of the state becomes current and,
// with hints, a new record starts filling.
void AI_RecordState(PlayerRec *p);
// Tells the other computer-controlled players that the player entered a state.
void AI_PostObservation(PlayerRec *p);
// Gives the player a zeroed AI block (its hint lists are the caller's to create) and the level
// 4; 1, or 0 when memory runs out.
int AI_Enable(PlayerRec *p);
// The player's own hints, or null without an AI block.
AIHints *AI_PlayerHints(PlayerRec *p);
// Frees the player's AI block (none: nothing); its hint lists are freed before.
void AI_Release(PlayerRec *p);
// Zeroes the AI block except the hints, the learning and the level.
void AI_ResetBlock(PlayerRec *p);
// During command recognition: switches on the labels the AI forced this tick.
void AI_ApplyForcedCommands(PlayerRec *p);

#endif
