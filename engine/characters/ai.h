// The built-in AI: a computer-controlled root player (PlayerRec::aiOn) presses and releases
// keys in its input ring as a person would, and may switch command labels on directly. Its
// decisions come from a five-state machine (0 idle, 1 move, 2 perform, 3 guard, 4 fight) whose
// transitions are draws from the match random generator (Trig_Rand) weighted by the level,
// the distances and what the players learned: every player fills a learned record (AIRecord)
// for each state it enters by a command, and computer players are told when their opponents
// enter a state, so that they can look the move up and guard or counter it.
//
// The match tick calls AI_Step for every player before command recognition and AI_LearnStep
// for every player that takes part in the tick; the state runner calls AI_RecordState and
// AI_PostObservation. Main thread only; all
// randomness comes from the match generator (Trig_Rand), so a recorded seed replays the same
// decisions.
#ifndef TK_ENGINE_CHARACTERS_AI_H
#define TK_ENGINE_CHARACTERS_AI_H

#include "engine/records/chardata.h"
#include "engine/records/playerrec.h"

struct PlayerRec;
struct AIHints;

enum { AI_OBSERVATIONS = 10, AI_CANDIDATES = 50, AI_KEY_RING = 30 };

// What an opponent did: kind 0 entered a state, 1 finished a move, 2 consumed.
struct AIObservation {
    PlayerRec *poster;
    int kind;
    int stateno;
    int list; // -1 none
};

// The AI block of a player (PlayerRec::ai).
struct AIBlock {
    AIHints hints; // the player's own learned records
    int aiState, prevAiState;
    int stateTicks;
    int crouchIdle;
    int idleTicks;
    int legMode, legTicks, legStartX, legStartY;
    struct {
        int mode, x, y;
    } waypoints[2];
    int waypoint;
    const AIRecord *chosenMove;
    StateType requiredStateType;
    int performed;
    const AIRecord *currentRecord;
    PlayerRec *watchedOpponent;
    AIRecord watchedRecord;
    int watching, watchTicks, quietTicks;
    int cooldown;
    int guardLow;
    int waitKind;
    const AIRecord *candidates[AI_CANDIDATES];
    int candidateCount;
    AIObservation observations[AI_OBSERVATIONS];
    int observationCount;
    int posted;
    int trainingAi, dummyStance, dummyGuard, dummyDistance, dummyRange, dummyButton, dummyHold;
    int aiKeys[AI_KEY_RING];
    int keyRead, keyWrite;
    int threatened;
    // The record being filled while the player performs a move.
    struct {
        int phase; // 0 none, 1 started, 2 attack seen
        int ticks;
        StateType stateType;
        double startX, startY;
        int facing;
        int lastSerial;
        int contactKind;
        AIRecord record;
    } learning;
    int forcedCommands[AI_MAX_LABELS + 1];
};

// One tick of the computer player, before command recognition.
void AI_Step(PlayerRec *p);
// Posts an observation to every other active computer-controlled player whose queue has room;
// how many took it.
int AI_Broadcast(PlayerRec *poster, int kind, int stateno, int list);
// The match tick posts kind 1 for a player that had posted and is now idle with control, in a
// custom state or being hit.
void AI_PostMoveEnd(PlayerRec *p);
// Once per tick for every active player: extends and completes the record being filled.
// `updated`: the player's state machine ran this tick.
void AI_LearnStep(PlayerRec *p, int updated);
// Plans the movement to (x, y) in game units: a walk leg on the ground; for a target above the
// ground one jump leg when the jump reaches it, else a walk to the take-off point and a jump.
void AI_PlanMove(PlayerRec *p, double x, double y);
// 1 when the attacker's move (its record, or its current one for null) would reach the
// defender now (100 in the AI's scoring), else 0.
int AI_CanBeHit(PlayerRec *defender, PlayerRec *attacker, const AIRecord *record);
// -1-terminated lists of at most AI_MAX_LABELS values: 0 when full.
int IdList_Append(int *list, int value);
void IdList_Copy(const int *from, int *to);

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
