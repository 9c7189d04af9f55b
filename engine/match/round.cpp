// The round state machine (see round.h).
#include "engine/match/round.h"

#include "engine/support/satmath.h"

#include "engine/characters/explod.h"
#include "engine/characters/gamesnd.h"
#include "engine/characters/player.h"
#include "engine/match/fightdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/match/arcade.h"
#include "engine/match/sides.h"
#include "engine/records/fight.h"
#include "engine/characters/helper.h"
#include "engine/graphics/anim.h"
#include "engine/support/log.h"
#include "engine/characters/charcache.h"

namespace {

// The root player of slot 1..4, or null.
PlayerRec *Root(PlayerTable *players, int slot) {
    return slot >= 1 && slot <= 4 ? players->slots[slot].get() : nullptr;
}

// Never below 1, because Team_RecoveryAmount divides by it and Round_FullTimer multiplies by it.
int FramesPerCount(const RoundMachine &rm) {
    int f = rm.fightScreen->screen.time.framesPerCount;
    return f < 1 ? 1 : f;
}

int Flag(const RoundMachine &rm, int f) {
    return rm.specialFlags[f] != 0;
}

int MatchOver(const RoundMachine &rm) {
    return Round_MatchOver(rm.round, rm.teams, rm.fightScreen->screen.round.overHitTime);
}

// A fight-screen sound on the first idle channel (key -1), at the master and effect volumes.
void PlaySound(const RoundMachine &rm, const FightSound &s) {
    const MatchRules &rules = *rm.rules;
    if (s.group == -1 || !rules.soundOn || !Host_SoundOpen(rm.imports->host) ||
        !rm.fightScreen->screen.sounds)
        return;
    // The two percentages are multiplied: a master volume of 80 and an effect volume of 50 give
    // 40. The result is held to 0..100.
    double volume = rules.masterVolume / 100.0 * rules.sfxVolume / 100.0 * 100.0;
    volume = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
    GameSnd_PlayByRules(rm.rules, s.group, s.number, volume, rm.fightScreen->screen.sounds, -1);
}

void PlayOverSound(const RoundMachine &rm, WinType winType) {
    const FightRound &r = rm.fightScreen->screen.round;
    if (winType == WinType::KO) PlaySound(rm, r.koSnd);
    if (winType == WinType::DoubleKO) PlaySound(rm, r.dkoSnd);
    if (winType == WinType::TimeOver) PlaySound(rm, r.toSnd);
}

// The fade import is optional. Without it nothing fades and FadeRunning answers false, so whatever
// waits for a fade goes on at once.
void StartFade(const RoundMachine &rm, int frames, int out) {
    if (rm.imports->startFade) rm.imports->startFade(frames, out);
}

bool FadeRunning(const RoundMachine &rm) {
    return rm.imports->fadeRunning && rm.imports->fadeRunning();
}

// Team status: the average life in thousandths and whether the side is down (1), up (0) or
// absent (-1).
int SideStatus(const RoundMachine &rm, int si, int *average) {
    const TeamRec &rec = rm.teamCopies[si];
    int64_t sum = 0;
    int members = 0;
    bool present = false, up = false;
    const PlayerRec *prev = nullptr;
    for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
        const PlayerRec *p = Root(rm.players, rec.members[m].slot);
        ++members;
        if (p) {
            int max = p->lifeMax > 0 ? p->lifeMax : 1;
            // Life is scaled to thousandths in 64 bits, and a living player gets one more: 500 of
            // 1000 gives 501. That point keeps a living player whose life rounds down to 0 ahead
            // of a fallen one.
            sum += (int64_t)p->life * 1000 / max + (p->alive ? 1 : 0);
        }
        if (p && p->enabled && p->kind == PlayerKind::Root) {
            present = true;
            bool partner = rec.mode == TEAM_SIMUL && m > 0 && !rm.rules->teamLoseOnKO && p->aiOn &&
                           !(prev && prev->aiOn);
            if (p->alive && !partner) up = true;
        }
        prev = p;
    }
    *average = members ? SatInt(sum / members) : 0;
    if (!present) return -1;
    return up ? 0 : 1;
}

// Runs on every tick from Round_Advance without looking at the state, so a KO still turns into a
// double KO when the other side goes down while the round is ending. Falls come before the clock:
// a time over is declared only with both sides up.
void Decide(const RoundMachine &rm) {
    RoundState &rs = *rm.round;
    int avg[2];
    int down[2] = {SideStatus(rm, 0, &avg[0]), SideStatus(rm, 1, &avg[1])};
    if (down[0] < 0 || down[1] < 0) return;
    if (down[0] && down[1]) {
        rs.winType = WinType::DoubleKO;
        rs.winner = 0;
    } else if (down[0]) {
        rs.winType = WinType::KO;
        rs.winner = 2;
    } else if (down[1]) {
        rs.winType = WinType::KO;
        rs.winner = 1;
    } else if (rs.roundTimer == 0) {
        rs.winType = WinType::TimeOver;
        if (avg[0] != avg[1]) {
            int w = avg[0] > avg[1] ? 1 : 2;
            rs.winner = w;
            Round_SetWinIcon(rm, w, WINICON_TIME, 0);
        } else {
            Round_SetWinIcon(rm, 1, WINICON_TIME, 0);
            Round_SetWinIcon(rm, 2, WINICON_TIME, 0);
            rs.winner = 0;
        }
    }
}

void IntroSkip(const RoundMachine &rm) {
    RoundState &rs = *rm.round;
    rs.introSkip = 0;
    rs.state = RoundPhase::Fight;
    Match_PlaceRootPlayers(rm.players, rm.stage, rm.imports->host);
    // Round_Advance goes on to the Fight state in this same tick and adds 1 afterwards, so the
    // Fight state's clock stands at 0 on the next tick.
    rs.stateTimer = -1;
    StartFade(rm, 12, 0);
    PlayerTable_ForActive(rm.players, [](PlayerRec *p) {
        if (p->kind != PlayerKind::Root) return;
        Player_ChangeState(0, p);
        p->stateTime = 0;
    });
    PlayerTable_ForActive(rm.players, [](PlayerRec *p) { p->held = 0; });
    // Everything that is not a root player goes, and the explods after it, so that nothing started
    // by the interrupted intro lasts into the fight.
    PlayerTable_ForActive(rm.players, [](PlayerRec *p) {
        if (p->kind != PlayerKind::Root) Helper_Destroy(p, 1, 1);
    });
    Fight_ClearExplods(rm.fightScreen);
}

// Each state: 1 when it changed the state (the new one is processed at once), 0 when it
// waits, 2 when the round ended the match, 3 when it ended and the next round is to start.
int State0(const RoundMachine &rm) {
    RoundState &rs = *rm.round;
    // Round_Advance sets this to 1 before each state function, so a state that wants it off has to
    // clear it on every tick.
    rs.hitPhase = 0;
    if (rs.stateTimer == 0) StartFade(rm, 16, 0);
    if (rs.stateTimer < rm.fightScreen->screen.round.startWaitTime) return 0;
    rs.state = RoundPhase::Intro;
    rs.stateTimer = 0;
    return 1;
}

int State1(const RoundMachine &rm) {
    RoundState &rs = *rm.round;
    const FightRound &r = rm.fightScreen->screen.round;
    bool introAssert = false;
    if (rs.roundNo == 1) {
        if (rs.stateTimer < 0)
            rm.specialFlags[ASSERT_INTRO] = 1;
        else
            PlayerTable_ForActive(rm.players, [](PlayerRec *p) {
                if (p->kind == PlayerKind::Root) p->held = 0;
            });
    }
    introAssert = Flag(rm, ASSERT_INTRO);
    // As long as the intro flag is raised the counter is held at 0. The round call and the change
    // to the fight are therefore timed from the end of the characters' intros.
    if (introAssert) rs.introCounter = 0;
    // The counter grows by one a tick, so the equality holds once. The test of the round number
    // keeps the index within the numbered round sounds, and from round 10 on none is played.
    if (rs.introCounter == r.roundSndTime + 1 && rs.roundNo < 10 && !Host_DemoMode(rm.imports->host))
        PlaySound(rm, r.roundSnd[rs.roundNo]);
    if (rs.introCounter < r.introTime) {
        ++rs.introCounter;
        return 0;
    }
    rs.state = RoundPhase::Fight;
    rs.stateTimer = 0;
    Match_PlaceRootPlayers(rm.players, rm.stage, rm.imports->host);
    return 1;
}

int State2(const RoundMachine &rm) {
    RoundState &rs = *rm.round;
    const FightRound &r = rm.fightScreen->screen.round;
    // The clock stands still during a pause and while the slow motion is active. It starts only at
    // ctrlTime, when the players get control.
    if (rs.pauseIndex < 0 && rs.slowPhase == 0) {
        if (rs.stateTimer >= r.ctrlTime && rs.roundTimer > 0 && !Flag(rm, ASSERT_TIMERFREEZE)) {
            --rs.roundTimer;
            if (rs.roundTimer == 0 && rs.stateTimer > r.ctrlTime) {
                rs.state = RoundPhase::PreOver;
                rs.stateTimer = 0;
                return 1;
            }
        }
    }
    if (rs.stateTimer == r.fightSndTime && !Host_DemoMode(rm.imports->host)) PlaySound(rm, r.fightSnd);
    if (rs.stateTimer == r.ctrlTime)
        PlayerTable_ForActive(rm.players, [](PlayerRec *p) {
            if (p->kind != PlayerKind::Root || !p->alive) return;
            p->ctrl = 1;
            // A player already in state 0 is left alone, so that the state does not start over.
            if (p->stateno != 0) {
                Player_ChangeState(0, p);
                p->stateTime = 0;
            }
        });
    // A decided round still goes on while the NOKO flag is raised or until control has been given.
    // Only ticks that stay in the fight are counted in fightTicks, which later shortens the time
    // bonus in Team_RecoveryAmount.
    if (rs.winType == WinType::None || Flag(rm, ASSERT_NOKO) || rs.stateTimer <= r.ctrlTime) {
        ++rs.fightTicks;
        return 0;
    }
    rs.state = RoundPhase::PreOver;
    rs.stateTimer = 0;
    if (rs.winType != WinType::TimeOver && !Flag(rm, ASSERT_NOKOSLOW)) {
        rs.slowTimer = r.slowTime;
        rs.slowRate = rs.slowPhase = 500;
    }
    return 1;
}

int State3(const RoundMachine &rm) {
    RoundState &rs = *rm.round;
    const FightRound &r = rm.fightScreen->screen.round;
    rs.overMark = rs.stateTimer;
    int t = rs.stateTimer;
    if (t == r.koSndTime) PlayOverSound(rm, rs.winType);
    if (rs.winType != WinType::TimeOver) {
        // The slow motion changes in steps at fixed shares of slowTime. With 60 ticks the rate
        // becomes 200 at tick 5, 100 at 30, 50 at 42 and 25 at 54. With 10 ticks or fewer the
        // first step is left out. If no slow timer is running, Round_Advance clears the rate again
        // in the same tick.
        int s = r.slowTime;
        int rate = -1;
        if (t == 5 && 5 < s * 5 / 10) rate = 200;
        if (t == s * 5 / 10) rate = 100;
        if (t == s * 7 / 10) rate = 50;
        if (t == s * 9 / 10) rate = 25;
        if (rate > 0) rs.slowRate = rs.slowPhase = rate;
    }
    // Input is locked at overWaitTime, but at once when the clock ran out.
    if (t == r.overWaitTime || (t == 0 && rs.roundTimer == 0))
        PlayerTable_ForActive(rm.players, [](PlayerRec *p) { p->inputLock = 1; });
    // The characters of what comes next load on the pre-cache thread while the round ends: a
    // losing side's next team record, the next arcade opponents when the arcade player wins the
    // match, the computer team again when it wins.
    if (Precache_Enabled() && t == r.overHitTime) {
        // This tick is the earliest at which Round_MatchOver gives an answer in this state; before
        // overHitTime it says 0. The equality queues the characters once per round. After a draw
        // there is no winner to skip, so both sides are looked at.
        const int arcade = rm.teams->arcadeSide;
        for (int i = 0; i < 2; ++i) {
            if (rs.winner == i + 1) continue;
            const TeamSide &side = rm.teams->side[i];
            if (side.current + 1 < side.count && side.current + 1 < TEAM_RECORDS) {
                TextRing_Printf(Log_MessageRing(), "start pre-caching team %i next %i\n", i + 1,
                                side.current + 1);
                Precache_QueueList(&side.records[side.current + 1]);
            } else if (arcade && i == 2 - arcade && MatchOver(rm) == 2 - i) {
                // The index 2 - arcade is the computer's side: 1 for arcade side 1, 0 for arcade
                // side 2. A match winner of 2 - i is then the arcade player.
                Arcade_PrecacheTeam(rm.teams, rm.roster, 0);
            } else if (arcade && i == arcade && MatchOver(rm) == i + 1 && side.current >= 0 &&
                       side.current < TEAM_RECORDS) {
                Precache_QueueList(&side.records[side.current]);
            }
        }
        // Started after the loop, when both sides' characters are queued. State4 waits for the
        // loading before the next round.
        Precache_StartThread();
    }
    if (t >= r.overWaitTime + 180) rs.hitPhase = 0;
    // The state ends when each root player either stands idle with control or has been in state
    // 5150 for a tick. After 900 ticks it no longer waits for them, and before overWaitTime it
    // never ends. Control must not be taken away earlier, since the idle test needs it.
    bool ready = true;
    PlayerTable_ForActive(rm.players, [&ready](PlayerRec *p) {
        if (p->kind != PlayerKind::Root) return;
        bool idle = p->ctrl && p->stateType == StateType::Stand && p->moveType == MoveType::Idle;
        bool down = p->stateno == 5150 && p->stateTime >= 1;
        if (!idle && !down) ready = false;
    });
    if ((t < 900 && !ready) || t < r.overWaitTime) return 0;
    PlayerTable_ForActive(rm.players, [](PlayerRec *p) {
        if (p->kind == PlayerKind::Root) p->ctrl = 0;
    });
    rs.state = RoundPhase::Over;
    rs.stateTimer = 0;
    // With the timer at 0 Round_Advance clears the slow rate in this same tick, so no slow motion
    // is left over for the Over state.
    rs.slowTimer = 0;
    return 1;
}

int State4(const RoundMachine &rm) {
    RoundState &rs = *rm.round;
    const FightRound &r = rm.fightScreen->screen.round;
    rs.hitPhase = 0;
    // The timer began again at 0 with this state, while koSndTime is measured from the start of
    // the previous one, so overWaitTime is added back before comparing.
    if (rs.stateTimer + r.overWaitTime == r.koSndTime) PlayOverSound(rm, rs.winType);
    // The equality makes sure the result is counted once per round. The winners get their input
    // back and go to state 180, living losers go to 170, and after a draw the living go to 175.
    if (rs.stateTimer == r.overWinTime) {
        int winner = rs.winner;
        // (here and below the player table's walk, PlayerTable_ForActive, calls back the lambdas)
        PlayerTable_ForActive(rm.players, [winner](PlayerRec *p) {
            if (p->kind != PlayerKind::Root) return;
            if (winner != 0 && p->teamSide == winner) {
                p->inputLock = 0;
                if (p->alive) Player_ChangeState(180, p);
            } else if (winner == 0) {
                if (p->alive) Player_ChangeState(175, p);
            } else if (p->alive) {
                Player_ChangeState(170, p);
            }
        });
        if (winner == 0) {
            // The draw is counted first and then compared. With maxDraws 1 the first draw gives no
            // win and the second gives one to each such side. Round_MatchOver applies the same
            // rule ahead of time with drawCount + 1.
            ++rs.drawCount;
            for (int s = 0; s < 2; ++s)
                if (rm.teams->side[s].maxDraws < rs.drawCount) ++rs.wins[s + 1];
        } else {
            ++rs.wins[winner];
            // The end test counts this round's win once: it is in the wins now.
            rs.resultCounted = 1;
            // Life is restored only when another round follows.
            if (MatchOver(rm) == 0) {
                int amount = Team_RecoveryAmount(rm, winner - 1);
                const TeamRec &rec = rm.teams->side[winner - 1].records[rm.teams->side[winner - 1].current];
                for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
                    PlayerRec *p = Root(rm.players, rec.members[m].slot);
                    // The amount is in thousandths of the full life: 250 gives 200 points to a
                    // player whose lifeMax is 800.
                    if (p) Player_SetLife(p->life + amount * p->lifeMax / 1000, p);
                }
            }
        }
        rs.resultCounted = 1;
        rs.seriesWins[1] = rs.wins[1];
        rs.seriesWins[2] = rs.wins[2];
        // The round's result, for whoever reads the log after the run.
        const char *how = rs.winType == WinType::KO         ? "KO"
                          : rs.winType == WinType::DoubleKO ? "double KO"
                          : rs.winType == WinType::TimeOver ? "time over"
                                                            : "no decision";
        if (winner != 0)
            StatusLog_Printf("Round %i won by side %i (%s)\n", rs.roundNo, winner, how);
        else
            StatusLog_Printf("Round %i drawn (%s)\n", rs.roundNo, how);
    }
    // While the flag is raised the end is kept 19 ticks ahead, which is too far off for the
    // closing fade to start. Once the player has skipped ahead the flag no longer has any effect.
    if (Flag(rm, ASSERT_ROUNDNOTOVER) && !rs.overSkip) rs.roundEndTick = rs.stateTimer + 19;
    // The fade starts with 15 ticks left. Asking whether one is running keeps it from starting
    // again on each of the remaining ticks.
    if (rs.roundEndTick - rs.stateTimer < 16 && !FadeRunning(rm)) StartFade(rm, 16, 1);
    if (rs.stateTimer < rs.roundEndTick) return 0;
    int over = MatchOver(rm);
    if (over) {
        // (the match loop runs on while its screen fades out)
        if (!rs.matchOver) StatusLog_Printf("Match won by side %i\n", over);
        rs.matchWinner = over;
        rs.matchOver = 1;
        rs.winnerRecord = rm.teams->side[over - 1].current;
    } else {
        PlayerTable_ForActive(rm.players, [](PlayerRec *p) {
            if (p->kind == PlayerKind::Root) ++p->roundsExisted;
        });
        // The characters queued in State3 may still be loading; the next round must not be set up
        // while that job runs.
        Precache_Wait();
        if (rm.imports->clearAndPresent) rm.imports->clearAndPresent(2);
        return 3;
    }
    return 2;
}

} // namespace

int Team_RecoveryAmount(const RoundMachine &rm, int w) {
    if (w < 0 || w > 1) return 0;
    const TeamSide &t = rm.teams->side[w];
    const int fpc = FramesPerCount(rm);
    // The bonus shrinks by a hundredth per clock count. 1200 fight ticks at 60 a count are 20
    // counts and give 0.8; after 100 counts only recoveryBase is left.
    float time = (100.0f - (float)(rm.round->fightTicks / fpc)) / 100.0f;
    if (time < 0) time = 0;
    float opponent = rm.teams->side[1 - w].startLife;
    // With a weight of 0.5 and an opponent startLife of 0.5 the factor is 0.75. A bonus of 200 at
    // time 0.8 then gives 120, and a base of 50 makes 170.
    return (int)(((1.0f - t.recoveryWeight) + t.recoveryWeight * opponent) * t.recoveryBonus * time +
                 (float)t.recoveryBase);
}

void Round_SkipByButton(const RoundMachine &rm) {
    RoundState &rs = *rm.round;
    if (rm.playersPosed) return;
    const RoundPhase state = rs.state;
    const bool intro = state == RoundPhase::Intro || (state == RoundPhase::PreIntro && rs.stateTimer > 2);
    // This only records the wish to skip. Round_Advance carries it out through IntroSkip when no
    // fade is running, and the flag keeps repeated presses from starting the fade again.
    if (intro && rs.introCounter <= rm.roundTime + 2 && !rs.introSkip) {
        rs.introSkip = 1;
        StartFade(rm, rs.roundNo <= 1 ? 12 : 6, 0);
    }
    // Skipping is allowed only after overWinTime, because State4 counts the result on exactly that
    // tick and a jump across it would lose the result. With an end at 200 the timer jumps to 183,
    // which leaves room for the closing fade. The upper limit keeps the jump from going backwards.
    if (state == RoundPhase::Over && rs.stateTimer > rm.overWinTime && rs.stateTimer < rs.roundEndTick - 17) {
        rs.stateTimer = rs.roundEndTick - 17;
        rs.overSkip = 1;
    }
}

int Match_TeamAtFullLife(const PlayerTable *players, int team) {
    // A team without an active root player counts as being at full life.
    bool full = true;
    PlayerTable_ForActive(players, [team, &full](const PlayerRec *p) {
        if (p->kind == PlayerKind::Root && p->teamSide == team && p->life != p->lifeMax) full = false;
        return full;
    });
    return full ? 1 : 0;
}

void Round_SetWinIcon(const RoundMachine &rm, int side, int type, int attributes) {
    if (side < 1 || side > 2) return;
    RoundState &rs = *rm.round;
    int wins = rs.wins[side];
    // The icon goes into the slot numbered by the wins so far, so it must be set before State4
    // adds the win. There are ten slots per side, hence the range check.
    if (wins < 0 || wins >= 10 || rs.state == RoundPhase::PreOver) return;
    if (type == -1) {
        type = WINICON_NORMAL;
        // The later tests override the earlier one: 0x40 matches only the throw mask, 0x80 is in
        // the throw mask and in the special mask and ends as special, and 0x100 ends as hyper.
        if (attributes & 0x1C0) type = WINICON_THROW;
        if (attributes & 0x490)
            type = WINICON_SPECIAL;
        else if (attributes & 0x920)
            type = WINICON_HYPER;
    }
    rs.winIcons[side - 1][wins] = type;
    rs.perfect[side - 1][wins] = Match_TeamAtFullLife(rm.players, side) ? WINICON_PERFECT : -1;
}

void Round_AddWinIcon(const RoundMachine &rm, int attackerSide, int victimSide, int attributes) {
    // When a side brings down its own member the icon goes to the other side, 3 - 1 = 2 or 3 - 2 =
    // 1. The range check leaves out a victim that belongs to neither side.
    if (attackerSide == victimSide) {
        if (victimSide == 1 || victimSide == 2) Round_SetWinIcon(rm, 3 - victimSide, WINICON_TEAMMATE, 0);
        return;
    }
    Round_SetWinIcon(rm, attackerSide, -1, attributes);
}

void Round_ClearMatchCounters(RoundState *round) {
    RoundState &rs = *round;
    rs.introSkip = 0;
    rs.roundNo = 1;
    rs.wins[0] = rs.wins[1] = rs.wins[2] = 0;
    rs.drawCount = 0;
    // The slots are set to -1, the value Round_SetWinIcon also writes for a win that was not
    // perfect.
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 10; ++k)
            rs.winIcons[s][k] = rs.perfect[s][k] = -1;
}

// Prepares a single round: wins, draws and the round number are kept, since they belong to
// Round_ClearMatchCounters. The end tick has to be set anew because State4 may have moved it.
void Round_Reset(const RoundMachine &rm) {
    RoundState &rs = *rm.round;
    rs.resultCounted = 0;
    rs.overSkip = 0;
    rs.roundEndTick = rm.fightScreen->screen.round.overTime;
    rs.slowTimer = rs.slowRate = rs.slowPhase = 0;
    rs.introCounter = rs.overMark = 0;
    rs.state = RoundPhase::PreIntro;
    rs.winner = 0;
    rs.winType = WinType::None;
    rs.stateTimer = rs.tickCount = rs.fightTicks = 0;
    rs.roundTimer = Round_FullTimer(rm);
}

int Round_Advance(const RoundMachine &rm) {
    RoundState &rs = *rm.round;
    Decide(rm);
    // Has to follow Decide, which would otherwise set the win type again. The fight can then end
    // only through its clock.
    if (rm.round->noKO) rs.winType = WinType::None;
    if (rs.state >= RoundPhase::Fight) rs.introSkip = 0;
    // Done before the loop so that the Fight state it selects is already handled in this tick.
    if (rs.introSkip && !FadeRunning(rm)) IntroSkip(rm);
    // A state that hands over returns 1 and its successor runs in the same tick with its timer at
    // 0. States only move forward and the last one never returns 1, so the loop ends.
    for (;;) {
        rs.hitPhase = 1;
        int r = 0;
        switch (rs.state) {
        case RoundPhase::PreIntro:
            r = State0(rm);
            break;
        case RoundPhase::Intro:
            r = State1(rm);
            break;
        case RoundPhase::Fight:
            r = State2(rm);
            break;
        case RoundPhase::PreOver:
            r = State3(rm);
            break;
        default:
            r = State4(rm);
            break;
        }
        // Both endings leave before the timers advance. After the end of the match the state stays
        // as it is, and further calls arrive here again.
        if (r == 2) return 1;
        if (r == 3) return 2;
        if (r == 0) break;
        StatusLog_Printf("Round %i state %i at tick %i\n", rs.roundNo, (int)rs.state, rs.tickCount);
    }
    if (rs.slowTimer > 0) --rs.slowTimer;
    if (rs.slowTimer == 0 && rs.slowRate) rs.slowRate = rs.slowPhase = 0;
    ++rs.stateTimer;
    ++rs.tickCount;
    return 0;
}

int Round_FullTimer(const RoundMachine &rm) {
    const MatchRules &rules = *rm.rules;
    bool unlimited = rules.mode == MatchMode::Training || rules.mode == MatchMode::Survival ||
                     Host_DemoMode(rm.imports->host) || rm.teams->survivalSide != 0;
    // One is taken off so that the full count shows from the first tick: 99 at 60 frames a count
    // gives 5999, and 5999 / 60 is 99. A time option of -1 gives -1, which is unlimited too.
    return unlimited ? -1 : SatInt(((int64_t)rules.timeOption + 1) * FramesPerCount(rm) - 1);
}

int Round_MatchOver(const RoundState *round, const MatchTeams *teams, int overHitTime) {
    const RoundState &rs = *round;
    if (rs.state < RoundPhase::PreOver || (rs.state == RoundPhase::PreOver && rs.stateTimer < overHitTime))
        return 0;
    bool through[2];
    for (int s = 0; s < 2; ++s) {
        int wins = rs.wins[s + 1];
        // Until State4 has counted this round its result is added here, so the answer is the same
        // before and after the counting. With one win, two needed and this round won, the side is
        // already through.
        if (!rs.resultCounted && (rs.winner == s + 1 || (rs.winner == 0 && rs.winType != WinType::None &&
                                                         rs.drawCount + 1 > teams->side[s].maxDraws)))
            ++wins;
        through[s] = wins >= teams->side[s].winsNeeded;
    }
    if (through[0] && !through[1]) return 1;
    if (through[1] && !through[0]) return 2;
    // Both sides can get through together after a draw. In arcade play the computer's side then
    // takes the match, side 2 for an arcade player on side 1; otherwise side 1 does.
    if (through[0] && through[1]) return teams->arcadeSide ? 3 - teams->arcadeSide : 1;
    return 0;
}
