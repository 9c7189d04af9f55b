// The sides of a match in play (sides.cpp): the players of each side's team record in play,
// their life, the move to the next team record between rounds and the sides' part of a round's
// start. The match's set-up (match.cpp) and the round machine (round.cpp) call it; it calls
// neither of them. Main thread only.
#pragma once

struct MatchState;
struct PlayerRec;
struct TeamSide;

// The players of side index `sideIndex`'s team record in play made from the character cache
// into their slots (1..4) and made active: 1, or 0 (with the message in the error ring and the
// characters given back) when a character cannot be loaded or a player made.
int Team_CreatePlayers(MatchState *ms, int sideIndex);
// The side's players of the match copy of its record saved (what they keep between rounds and
// matches), freed and their characters given back: 1.
int Team_FreePlayers(MatchState *ms, int sideIndex);
// The side's record in play loaded: the pre-cache job waited for, the palette effects and the
// side's old players freed, the match copy of the record taken, its players made, the first
// player's power handed on to the new first player (its power bar showing it at once), every
// member computer-controlled in a stress test or the demo. 1, or 0 when its players cannot be
// made.
int Team_LoadSide(MatchState *ms, int sideIndex);
// What a team member keeps between rounds and matches goes into the block of its side, team
// record and member (nothing for a player of no team member).
void Team_SavePersistVars(MatchState *ms, PlayerRec *p);
// Life maximum of each member of the side's record in play (at least 1); force sets life too.
void Team_SetLife(MatchState *ms, TeamSide *side, int force);
// The life ratio of each side from its first record's strength (Team.1VS2Life within 100..300).
void Match_LifeRatios(MatchState *ms);
// The root players placed at the stage's start positions and facings, standing still.
void Match_PlaceRootPlayers(MatchState *ms);

// The sides' part of the next round, before its start: each side but the round's winner (1 or 2;
// 0 none) goes on to its next team record when it has one (the screen cleared and presented
// once, the record's players loaded; fatal when they cannot be) and gets its life back in full;
// the survival side's next opponents are drawn and the match's generator seeded again.
void Team_NextRound(MatchState *ms, int winner);
// The sides' part of a round's start (its place among the other parts: Match_ResetRound,
// matchown.h): the root players reset into the round's start and placed, their life kept where
// the side keeps it between rounds (refilled whatever the side's settings with `refill`: the
// round reset the console asks for), the command line's values put back (a power given there
// shown by the power bar at once), every player without control; the helpers deactivated; every
// input lock lifted.
void Team_ResetRound(MatchState *ms, bool refill);
