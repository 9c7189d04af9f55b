// The round machine (round.cpp): a round's steps from its intro to its end, what a button press
// skips, the win icons and perfect marks, the end-of-match test, the counters a match starts
// from. Each function is handed what the round machine reads and changes (RoundMachine); the
// round's start, which every part of the match takes its share of, and the next round are the
// match's (Match_ResetRound, Match_NextRound: matchown.h), which run Round_Reset and the sides'
// next round. Main thread only.
#pragma once

#include <cstdint>

#include "engine/match/arcade.h"
#include "engine/match/fightscreen.h"
#include "engine/match/matchconfig.h"
#include "engine/match/stage.h"

// What the round machine reads and changes: the round's values; of the fight, the controllers'
// special flags of the tick (MatchAssertFlag: read, and Intro asserted in the first round's
// intro) and, read as the record is made, whether a screen poses the players and the round's
// times the players read (round.time and over.wintime); the fight screen (the round's settings,
// the timer's count and the sounds; its explods emptied when the intro is skipped), the player
// table, the sides' teams and the match copy of each side's record in play (two), the roster (its
// arcade list, from which the round's end pre-caches the next opponents), the stage (the
// players' start positions), the rules (sound, the time limit, the team rules, the mode) and the
// import table (the fades, the screen, the host). The match makes it afresh for every call
// (Match_RoundMachine, matchstate.h); a test makes one of its own records.
struct RoundMachine {
    RoundState *round;
    uint8_t *specialFlags; // MATCH_ASSERT_FLAGS of them
    int playersPosed;
    int roundTime;
    int overWinTime;
    FightVars *fightScreen;
    PlayerTable *players;
    MatchTeams *teams;
    const TeamRec *teamCopies;
    const RosterTable *roster;
    const StageVars *stage;
    const MatchRules *rules;
    const MatchImports *imports;
};

// One step of the round: 0 while it goes on; when it ended this tick, 1 when the match is over,
// 2 when the next round is to start (its screen cleared and presented; the caller starts it:
// Match_NextRound). The round's end is its last state's: the round's result counted, the match's
// end tested (Round_MatchOver), the winner's life recovered (Team_RecoveryAmount).
int Round_Advance(const RoundMachine &rm);
// The round's own values at its start (Match_ResetRound, matchown.h, runs it with the other
// parts' shares): its phase, timers, winner and slow motion; its timer full (Round_FullTimer).
void Round_Reset(const RoundMachine &rm);
// The ticks a round's timer starts from: (Time + 1) x the frames of one count - 1, or -1 when
// the round has no time limit (an infinite Time, training, survival, the demo).
int Round_FullTimer(const RoundMachine &rm);
// The end-of-match test of the round's values and the sides' teams, `overHitTime` ticks into the
// round's end (over.hittime): 0 not over, 1 side 1 wins, 2 side 2 wins.
int Round_MatchOver(const RoundState *round, const MatchTeams *teams, int overHitTime);
// The life a side that won a round recovers, in thousandths of its members' maximum.
int Team_RecoveryAmount(const RoundMachine &rm, int sideIndex);

// A human player's button press (the fight record's skipByButton hook): during the intro (or
// the pre-intro after its first ticks) not yet counted past round.time + 2 it asks once for the
// intro skip, which the next round step makes (the screen fades in over 12 ticks in the first
// round, 6 later); in the round's last state after over.wintime it moves the state timer to 17
// ticks before the round's end and marks the end as skipped (AssertSpecial's RoundNotOver no
// longer holds it). Nothing on the screens after a match.
void Round_SkipByButton(const RoundMachine &rm);

// The win icon of side 1 or 2's coming win (the slot of its wins so far, up to 10; not while
// the round is in its pre-over state): the type, or for -1 the type the attributes of the last
// hit give (throw, special, hyper, else normal), with the perfect mark when the side's root
// players are at full life.
void Round_SetWinIcon(const RoundMachine &rm, int side, int type, int attributes);
// A KO by a hit (the fight record's addWinIcon hook): the attacker's side gets the icon of the
// hit's attributes; a side that knocked out itself gives the other side the teammate icon.
void Round_AddWinIcon(const RoundMachine &rm, int attackerSide, int victimSide, int attributes);
// 1 when every root player of the side (1 or 2) in the table is at full life.
int Match_TeamAtFullLife(const PlayerTable *players, int side);

// The round counters a match starts from: round 1, no round wins, draws, win icons or perfect
// marks, no intro skip asked.
void Round_ClearMatchCounters(RoundState *round);
