// The match's rounds around the round machine (see matchown.h): a round's start, where each part
// of the match resets its own share, the next round, a side's load, and the round machine's
// answers the rest of the match and the engine around it ask for, each handed the match's
// records (round.h, sides.h).
#include "engine/match/matchstate.h"

#include "engine/characters/charcache.h"
#include "engine/graphics/anim.h"
#include "engine/match/matchown.h"
#include "engine/match/matchrng.h"
#include "engine/match/round.h"
#include "engine/match/sides.h"
#include "engine/support/log.h"

namespace {

// A round's start (its steps and their order: Match_ResetRound, matchown.h). Followed from the
// round machine's end state to the next round, it turns back to three files it has passed:
// - round.cpp, by Round_Reset: the end state only answers that the round is over, and the round's
//   step (Round_Step) calls the next round; the start resets the machine's values for it, as it
//   does for the match's first round and for a reset on request, where no end state came before;
// - sides.cpp, by Team_ResetRound: the sides moved on to their next team records before the
//   start (Match_NextRound says why);
// - stage.cpp, twice before its own reset: the camera's reset and the players' placement each
//   ask the stage's coordinate factor (Stage_CoordFactor, the stage's units per screen pixel),
//   which they read where they use it rather than being handed it; then Stage_ResetRound resets
//   the stage's own share.
void StartRound(MatchState *ms, bool refill) {
    StatusLog_Printf("Resetting round\n");
    if (ms->imports.stopSounds) ms->imports.stopSounds();
    Round_Reset(Match_RoundMachine(ms));
    Camera_Reset(Match_CameraScene(ms));
    Team_ResetRound(Match_SideScene(ms), refill);
    if (ms->config.animList) AnimObjList_Clear(ms->config.animList);
    Match_ClearFightRequests(ms);
    Stage_ResetRound(&ms->stage);
    PalFXList_ResetRound(&ms->palFX, &ms->fight, &ms->players);
    Fight_ResetRound(&ms->fightScreen, &ms->players);
}

// The sides' part of the next round, before its start: each side but the round's winner (1 or 2;
// 0 none) goes on to its next team record when it has one (the screen cleared and presented
// once, the record's players loaded; fatal when they cannot be) and gets its life back in full;
// the survival side's next opponents are drawn and the match's generator seeded again.
void SidesNextRound(MatchState *ms, int winner) {
    for (int s = 0; s < 2; ++s) {
        if (winner == s + 1) continue;
        TeamSide &t = ms->teams.side[s];
        if (t.current + 1 < t.count && t.current + 1 < TEAM_RECORDS) {
            if (ms->imports.clearAndPresent) ms->imports.clearAndPresent(1);
            ++t.current;
            if (!Match_LoadSide(ms, s)) FatalErrorf("Can't load side %i\n", s + 1);
        }
        Team_SetLife(Match_SideScene(ms), &t, 1);
    }
    if (ms->teams.survivalSide == 1 || ms->teams.survivalSide == 2) {
        StatusLog_Printf("Match RNG closed\n");
        ms->round.rng.open = 0;
        // The survival side meets the next opponents: the list moves on and refills.
        const int other = ms->teams.survivalSide == 1 ? 1 : 0;
        Select_FillRandomTeam(Match_ArcadeRules(ms), &ms->teams.side[other], other, 0);
        Match_Seed(ms, (unsigned)ms->config.matchSeed);
    }
}

} // namespace

int Round_Step(MatchState *ms, MatchLoop *) {
    const int ended = Round_Advance(Match_RoundMachine(ms));
    if (ended == 2) Match_NextRound(ms);
    return ended != 0 ? 1 : 0;
}

int Match_IsOver(const MatchState *ms) {
    return Round_MatchOver(&ms->round, &ms->teams, Match_RoundSettings(ms).overHitTime);
}

int Match_FullRoundTimer(MatchState *ms) {
    return Round_FullTimer(Match_RoundMachine(ms));
}

int Match_EndedInADraw(const MatchState *ms) {
    const RoundState &rs = ms->round;
    return rs.matchOver && rs.wins[1] >= ms->teams.side[0].winsNeeded &&
           rs.wins[2] >= ms->teams.side[1].winsNeeded;
}

int Match_LoadSide(MatchState *ms, int sideIndex) {
    PalFXList_Clear(&ms->palFX, &ms->stage);
    if (!Team_LoadSide(Match_SideScene(ms), sideIndex)) return 0;
    PalFXList_Init(&ms->palFX, &ms->players, &ms->stage, &ms->fightScreen.palFX);
    return 1;
}

// The next round: its number, the sides move on (SidesNextRound), then the round starts
// (StartRound). The walk turns back to the sides once: the round's start, the same for the
// match's first round and a requested reset, resets them in its own order (after the round's
// values and the camera: Team_ResetRound), while their move to the next team record comes
// before the whole start, whose log line ("Resetting round") follows the new member's loading
// and the survival opponents' seed.
void Match_NextRound(MatchState *ms) {
    RoundState &rs = ms->round;
    ++rs.roundNo;
    SidesNextRound(ms, rs.winner);
    Match_ResetRound(ms);
    if (ms->imports.restartTiming) ms->imports.restartTiming();
}

void Match_ResetRound(MatchState *ms) {
    StartRound(ms, false);
}

void Match_ResetRoundOnRequest(MatchState *ms) {
    StartRound(ms, true);
}
