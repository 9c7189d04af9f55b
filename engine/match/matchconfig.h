// What a match is made with and set up with, which the match's parts read as well as the engine
// around the match: the import table the match is handed as it is made (MatchImports, with the
// host record of the game-wide values, matchhost.h), the values of a match (MatchConfig), the
// teammates' faces the match keeps and the size of the next stage's path. match.h, the engine's
// face of the match, includes it; the parts of the match include it instead of match.h, whose
// functions are the match's top floor's. Data only, with MatchConfig_Init.
#pragma once

#include <cstdint>

#include "engine/match/matchhost.h"
#include "engine/records/fight.h"
#include "engine/records/teams.h"

struct MatchState;
struct SprSet;
struct AnimObjList;
struct SlotArray;

// The version of the import table: the match refuses a table of another version (a fatal error
// naming both versions). It covers the host record the table hands over (matchhost.h).
enum { MATCH_IMPORTS_VERSION = 2 };

// The longest path of the next match's stage and of its music (with the end mark).
enum { STAGE_PATH_MAX = 512 };

// The teammates' faces of a turns side (one sprite set per team record, owned by the match).
struct TeammateFaces {
    SprSet *sets[TEAM_RECORDS];
    float scale[TEAM_RECORDS];
};

// What the match asks of the engine around it, handed to MatchState_Create and kept by the
// match for its whole life. Every entry can be null (nothing done, 0 answered).
struct MatchImports {
    // MATCH_IMPORTS_VERSION; MatchState_Create refuses another.
    int version;
    // The session generator: advances it once and answers the new state.
    uint64_t (*sessionNext)(void);
    // The loop around the match: a fade of that many frames (out: 1 fade-out), whether one
    // runs, clearing and presenting the screen, restarting the frame timing.
    void (*startFade)(int frames, int out);
    int (*fadeRunning)(void);
    void (*clearAndPresent)(int times);
    void (*restartTiming)(void);
    // Stops every sound channel.
    void (*stopSounds)(void);
    // The stage position of the screen's reference point, from which the engine draws the
    // animations that GameMakeAnim places on the screen (so that they keep their place on the
    // stage as the camera moves), for the match that asks; null: (0, 0).
    void (*cameraOrigin)(const MatchState *ms, double *x, double *y);
    // Whether the key of a code is held (the input layer's merged states).
    int (*keyHeld)(int code);
    // Starts the loaded stage music held paused so that its buffer fills (the music host's
    // prebuffer command, when the host runs). Demo mode, the command line's match and the
    // demo's settings are the host record's.
    void (*prebufferMusic)(void);
    // A demo fight reached its end time (the engine counts the demo's cycles).
    void (*demoFightEnded)(void);
    // The game-wide values the match reads (matchhost.h: functions only, a part of this table);
    // null: the neutral host, which the match keeps instead.
    const MatchHost *host;
};

// The values of a match. Zero-filled it is a versus match of the default options
// (MatchConfig_Init).
struct MatchConfig {
    // The rules the fight record points at (life, input, the computer players, sound).
    MatchRules rules;
    int trainingSide;          // training: the human's side index (the side that started the mode)
    int matchSeed;             // the match-seed launch value (0: from the session generator)
    LaunchOverrides launch;    // the command line's overrides of the player slots
    int gameWidth;             // game units (320)
    int matchNo;               // the match number of the series
    AnimObjList *animList;     // the engine's animation object list (hit sparks), can be null
    SlotArray *afterImagePool; // can be null
    // The session generator's modulus (the generator is the import table's).
    uint64_t sessionModulus;
    // The in-match key set (13 slots, codes as the input layer keeps them) of input controller
    // 0 and 1, which a root player takes from its team member's controller; can be null (no
    // keys).
    const int *keySets[2];
    // The players outlive the match loop's exit: the screens after the match (continue, result,
    // win) pose them over the last scene, and Match_ReleasePlayers frees them.
    int keepPlayers;
};
void MatchConfig_Init(MatchConfig *c);
