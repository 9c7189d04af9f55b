// The sides of a match in play (sides.cpp): the players of each side's team record in play,
// their life, a side's load (which the move to the next team record between rounds runs too)
// and the sides' part of a round's start. The match's set-up and next round (match.cpp,
// matchround.cpp) and the round machine (round.cpp) call it, handing it what it works on
// (SideScene); it calls neither of them. Main thread only.
#pragma once

#include "engine/match/arcade.h"
#include "engine/match/fightscreen.h"
#include "engine/match/matchconfig.h"
#include "engine/match/stage.h"

struct PlayerRec;
struct TeamSide;
struct PersistVars;

// What the sides' players are made from and set up with: the sides' teams and the match copy of
// each side's record in play (two), the player table, what the team members keep between rounds
// and matches, the fight record every player made takes part in (handed on to Player_Create: the
// sides read and change nothing of it themselves), the fight screen (the power bars shown at
// once), the stage (the start positions), the configuration (the rules, the key sets, the
// command line's values) and the host (stress test, demo, the screen's width).
struct SideScene {
    MatchTeams *teams;
    TeamRec *teamCopies;
    PlayerTable *players;
    PersistVars *persist;
    FightRec *fight;
    FightVars *fightScreen;
    const StageVars *stage;
    const MatchConfig *config;
    const MatchHost *host;
};

// The players of side index `sideIndex`'s team record in play made from the character cache
// into their slots (1..4) and made active: 1, or 0 (with the message in the error ring and the
// characters given back) when a character cannot be loaded or a player made.
int Team_CreatePlayers(const SideScene &sc, int sideIndex);
// The side's players of the match copy of its record saved (what they keep between rounds and
// matches), freed and their characters given back: 1.
int Team_FreePlayers(const SideScene &sc, int sideIndex);
// The side's record in play loaded: the pre-cache job waited for, the side's old players freed,
// the match copy of the record taken, its players made, the first
// player's power handed on to the new first player (its power bar showing it at once), every
// member computer-controlled in a stress test or the demo. 1, or 0 when its players cannot be
// made.
// The palette-effect list is the caller's to empty before and to fill again after (Match_LoadSide,
// matchown.h).
int Team_LoadSide(const SideScene &sc, int sideIndex);
// What a team member keeps between rounds and matches goes into the block of its side, team
// record and member (nothing for a player of no team member).
void Team_SavePersistVars(PersistVars *persist, PlayerRec *p);
// Life maximum of each member of the side's record in play (at least 1); force sets life too.
void Team_SetLife(const SideScene &sc, TeamSide *side, int force);
// The life ratio of each side from its first record's strength (Team.1VS2Life within 100..300).
void Match_LifeRatios(MatchTeams *teams, int team1VS2Life);
// The root players of the table placed at the stage's start positions and facings (in game
// units: the host's screen width), standing still.
void Match_PlaceRootPlayers(PlayerTable *players, const StageVars *stage, const MatchHost *host);

// The sides' part of a round's start (its place among the other parts: Match_ResetRound,
// matchown.h): the root players reset into the round's start and placed, their life kept where
// the side keeps it between rounds (refilled whatever the side's settings with `refill`: the
// round reset the console asks for), the command line's values put back (a power given there
// shown by the power bar at once), every player without control; the helpers deactivated; every
// input lock lifted.
void Team_ResetRound(const SideScene &sc, bool refill);
