// The match the runtime runs: the match's state (made by start-up with the runtime's import
// table, freed by start-up at shutdown) and what the runtime keeps beside it while it runs a
// match: whether the match's assets are loaded, the requests of the console and the scripts, the
// match layer's switches and the console's. Start-up hands the record to the game flow (whose
// screen context every screen gets, and whose loop contexts point at it), to the Lua state and to
// the console when it makes them; nothing else reaches it.
#pragma once

#include "engine/records/modes.h"

struct MatchState;

// What the developer console's services and the engine's Lua module switch in the match: the
// training switch (the match set-up takes it over) and the training values it clears, the fight
// screen's bar display and the collision-box display mode. The max-power switch is the match's
// own (Match_ToggleFullPower), and so are the round's values (Match_RoundTimer,
// Match_FullRoundTimer).
struct ScriptMatch {
    MatchMode matchMode; // ordinary or training
    int barDisplay;      // 1: the fight screen's bars are shown
    int clsnDisplay;     // collision-box display mode 0, 1, 2
    int trainingValue;   // the training value cleared by the training switch
    int trainingValueP2; // its counterpart of the second player
    int trainingExtra[2];
    int trainingFromMatch; // 1: the switch went into training while a match was running
};

struct RunningMatch {
    MatchState *state; // never null while the record is handed round
    // The match's players, stage and animations are loaded (the match layer's begin to its
    // unload).
    int matchLoaded;
    // Requests of the console and the scripts, taken by the frame loop and the match layer.
    int roundResetRequest;
    int matchReloadRequest;
    // The match layer's switches: the training pause menu, the debug display and the player whose
    // state the debug overlay shows (0: none).
    int trainingMenuActive;
    int debugDisplay;
    int overlayPlayer;
    // The console's and the scripts' switches.
    ScriptMatch script;
};

// The record of a match state as a run starts: nothing loaded or requested, an ordinary match
// with the bars shown.
inline RunningMatch RunningMatch_Make(MatchState *state) {
    RunningMatch m{};
    m.state = state;
    m.script.matchMode = MatchMode::Ordinary;
    m.script.barDisplay = 1;
    return m;
}
