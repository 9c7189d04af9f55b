// The match's fight record as the match's parts reach it: the match whose record it is, the fight
// in force (the match's record, else the neutral one) and the requests the controllers made of
// the match ended at a round's start (see match.h, matchown.h and matchstate.h).
#include "engine/match/matchstate.h"

#include <cstring>

#include "engine/records/fight.h"

MatchState *MatchState_OfFight(FightRec *fight) {
    return static_cast<MatchState *>(fight->host.get());
}

const MatchState *MatchState_OfFight(const FightRec *fight) {
    return static_cast<const MatchState *>(fight->host.get());
}

FightRec *Match_FightInForce(MatchState *ms) {
    return ms->fightInForce ? &ms->fight : FightRec_NeutralForPlayers();
}

const FightRec *Match_Fight(const MatchState *ms) {
    return ms->fightInForce ? &ms->fight : FightRec_Neutral();
}

void Match_ClearFightRequests(MatchState *ms) {
    FightRec *w = &ms->fight;
    std::memset(w->specialFlags, 0, sizeof w->specialFlags);
    ms->round.pauseIndex = -1;
    w->pause[0].time = w->pause[1].time = 0;
    std::memset(&w->shake, 0, sizeof w->shake);
}
