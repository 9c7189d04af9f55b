// The round machine's own functions (round.cpp) that the rest of the match asks: what a button
// press skips, the win icons and perfect marks, the counters a match starts from. The round's
// step, its end and the next round's start are declared with the match's own functions
// (matchown.h).
// Main thread only.
#pragma once

struct MatchState;

// A human player's button press (the fight record's skipByButton hook): during the intro (or
// the pre-intro after its first ticks) not yet counted past round.time + 2 it asks once for the
// intro skip, which the next round step makes (the screen fades in over 12 ticks in the first
// round, 6 later); in the round's last state after over.wintime it moves the state timer to 17
// ticks before the round's end and marks the end as skipped (AssertSpecial's RoundNotOver no
// longer holds it). Nothing on the screens after a match.
void Round_SkipByButton(MatchState *ms);

// The win icon of side 1 or 2's coming win (the slot of its wins so far, up to 10; not while
// the round is in its pre-over state): the type, or for -1 the type the attributes of the last
// hit give (throw, special, hyper, else normal), with the perfect mark when the side's root
// players are at full life.
void Round_SetWinIcon(MatchState *ms, int side, int type, int attributes);
// A KO by a hit (the fight record's addWinIcon hook): the attacker's side gets the icon of the
// hit's attributes; a side that knocked out itself gives the other side the teammate icon.
void Round_AddWinIcon(MatchState *ms, int attackerSide, int victimSide, int attributes);
// 1 when every root player of the side (1 or 2) is at full life.
int Match_TeamAtFullLife(MatchState *ms, int side);

// The round counters a match starts from: round 1, no round wins, draws, win icons or perfect
// marks, no intro skip asked.
void Round_ClearMatchCounters(MatchState *ms);
