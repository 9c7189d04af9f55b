// The match's state: one record owns the round, the camera, the stage, the two sides' teams
// and their copies in play, the players (the player table, the hit phase's scratch, what the
// team members keep between matches), the configuration with the rules, the fight record (the
// requests the controllers make of the match), the palette-effect list, the fight screen and
// the training menu. Main thread only.
//
// Who owns what (the one statement of the rule; match.h and docs/architecture.md point here):
// the match makes the record (MatchState_Create) and every match function of match.h and
// matchown.h is handed it; its members are the match's own. Within the match, this header is
// included by its top floor alone: the set-up and teardown (match.cpp), the tick (matchtick.cpp),
// the picture (matchdraw.cpp), the rounds around the round machine (matchround.cpp), what the
// engine around the match asks of the parts (matchparts.cpp) and the small match*.cpp helpers.
// The parts (the round machine, the sides, the arcade rules and the pre-caching, the camera, the
// stage, the fight screen and its drawing, the display elements, the palette-effect list, the
// training menu, the generator, the roster) never include it: each is handed the records it
// works on, or a small record of exactly those pointers declared in its own header (RoundMachine,
// SideScene, ArcadeRules, CameraScene, StageScene, FightDrawing, ElemDrawing), which the
// functions below make from the state. Outside the match only the tests and the benchmarks
// include it (scripts/check-layers refuses it anywhere else, and in the parts), and so is
// matchown.h, the match's own functions and its roster. The runtime keeps the record in the
// record of the running match (RunningMatch) and hands it on to the match, the screens and the
// Lua binding; it drives the match through the export table (MatchExports) and reads and sets
// what else it needs through the functions of match.h, the one header of the match it includes
// (with the host record it fills, matchhost.h, which match.h includes): what it asks of the
// camera, the next stage, the fight screen, the roster reader, the arcade rules, the display
// elements' drawing, the palette effects and the training menu is declared there, and the teams
// of the series are read as read-only views and set as whole values through functions
// (Match_Team, Match_SetTeam, Match_ArcadeSide ...), never through MatchTeams. It reads and
// writes no member of the fight record (match.h answers for the fight in force, the record's own
// functions for a player's) and names no global of the match (check-layers refuses an include of
// any other header of the match, and both names). The backgrounds, storyboards and the
// display-element record are no part of the match: they are the scenes' (engine/scene), which
// the match and the runtime both use. The players, their controllers and the triggers read the
// match through the fight record they are handed (the match's hooks find the state again
// through the record).
#pragma once

#include "engine/characters/playerhits.h"
#include "engine/match/arcade.h"
#include "engine/match/camera.h"
#include "engine/match/fightdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/match/matchhost.h"
#include "engine/match/match.h"
#include "engine/match/palfxlist.h"
#include "engine/match/roster.h"
#include "engine/match/round.h"
#include "engine/match/sides.h"
#include "engine/match/stage.h"
#include "engine/match/training.h"

struct MatchState {
    RoundState round;
    CameraVars camera;
    StageVars stage;
    MatchTeams teams;      // the two sides' team lists (teams.side[0], teams.side[1])
    TeamRec teamCopies[2]; // the match copy of each side's record in play
    TeammateFaces teammateFaces[2];
    // The match's players: root players in slots 1..4, the helpers' records from slot 5 on.
    // The fight record points at it (FightRec::players).
    PlayerTable players;
    HitScratch hitScratch; // the hit phase's (FightRec::hitScratch)
    PersistVars persist;   // what the team members keep between rounds and matches
    MatchImports imports;  // what the match asks of the engine around it (imports.host never null)
    MatchConfig config;
    FightRec fight; // what the players, controllers and triggers read of the match
    PalFXList palFX;
    FightVars fightScreen;
    TrainingMenu training; // kept from match to match for the whole run
    // The match's fight is in force (Match_InstallFight .. Match_UninstallFight); a finished
    // match holds its players for the screens that pose them (Match_Finish).
    bool fightInForce;
    bool playersHeld;
    // The tick's bookkeeping per player-table slot: the player runs this tick, its x before it.
    int runs[PLAYER_TABLE_SLOTS];
    int lastX[PLAYER_TABLE_SLOTS];
    // The count of the display elements the fight screen reads when the host keeps none.
    int elemSerial;
    // The mask of the records the palette-effect timers apply to this frame: all of them from
    // a loop's beginning (Match_BeginLoop), the stage and the fight screen after a darkening
    // pause (Match_Tick).
    uint32_t frameMask[PALFX_MASK_WORDS];
};

// The fight record's wiring: it points at the match's own records (the round, the camera, the
// copies of the teams, the players, the hit phase's scratch, the rules) and back at the match,
// and holds the neutral values beside them (FightRec_Init). At the state's making and at each
// match's start (Match_InstallFight, which then fills the match's values in).
void Match_WireFight(MatchState *ms);

// The match state whose fight record this is (the match's hooks are handed the record).
// (Outside the match the record is read only, and a hook that changes the match is handed a
// record that may be changed.)
MatchState *MatchState_OfFight(FightRec *fight);
const MatchState *MatchState_OfFight(const FightRec *fight);

// The round's settings of the fight screen ([Round]: the wait and over times, the match wins, the
// announcements' sounds).
inline const FightRound &Match_RoundSettings(const MatchState *ms) {
    return ms->fightScreen.screen.round;
}

// The root player of match slot 1..4 (the table's entry of the slot), or null.
inline PlayerRec *Match_RootPlayer(MatchState *ms, int slot) {
    return slot >= 1 && slot <= 4 ? ms->players.slots[slot] : nullptr;
}

// What the display elements and the fight screen are handed of the match: the host, the fight in
// force, the fight screen's record; the players, the round, the teams, the teammates' faces.
inline ElemDrawing Match_ElemDrawing(MatchState *ms) {
    return ElemDrawing{ms->imports.host, Match_Fight(ms), &ms->fightScreen};
}
inline FightDrawing Match_FightDrawing(MatchState *ms) {
    return FightDrawing{Match_ElemDrawing(ms), &ms->players,     &ms->round, &ms->teams,
                        ms->teammateFaces,     &ms->config.rules};
}

// What the camera is handed of the match: its values, the stage, the players, the round, the host.
inline CameraScene Match_CameraScene(MatchState *ms) {
    return CameraScene{&ms->camera, &ms->stage, &ms->players, &ms->round, ms->imports.host};
}

// What the stage is handed of the match: its values, the camera, the round, the host.
inline StageScene Match_StageScene(MatchState *ms) {
    return StageScene{&ms->stage, &ms->camera, &ms->round, ms->imports.host};
}

// What the drawing over the stage and the camera's conversions read of the match: the stage, the
// camera, the host.
inline StageView Match_StageView(const MatchState *ms) {
    return StageView{&ms->stage, &ms->camera, ms->imports.host};
}

// What the arcade rules are handed of the match: the teams, the generator (the round's), the
// run's roster, the host.
inline ArcadeRules Match_ArcadeRules(MatchState *ms) {
    return ArcadeRules{&ms->teams, &ms->round.rng, Roster_Writable(), ms->imports.host};
}

// What the round machine is handed of the match: the round, of the fight record the special
// flags, the posing and the round's times, the fight screen, the players, the teams and their
// copies in play, the roster, the stage, the rules, the imports.
inline RoundMachine Match_RoundMachine(MatchState *ms) {
    const FightRec &f = ms->fight;
    return RoundMachine{&ms->round,     ms->fight.specialFlags, f.playersPosed, f.roundTime,
                        f.overWinTime,  &ms->fightScreen,       &ms->players,   &ms->teams,
                        ms->teamCopies, Roster_Table(),         &ms->stage,     &ms->config.rules,
                        &ms->imports};
}

// What the sides are handed of the match: the teams and their copies in play, the players, what
// the members keep, the fight record, the fight screen, the stage, the configuration, the host.
inline SideScene Match_SideScene(MatchState *ms) {
    return SideScene{&ms->teams,       ms->teamCopies, &ms->players, &ms->persist,    &ms->fight,
                     &ms->fightScreen, &ms->stage,     &ms->config,  ms->imports.host};
}

// What the controllers asked of the match ends: the AssertSpecial flags, the pauses and the
// screen shake (matchtick.cpp).
void Match_ClearFightRequests(MatchState *ms);
