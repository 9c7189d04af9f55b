// The round state machine (see match.h).
#include "engine/match/match.h"
#include "engine/support/satmath.h"

#include "engine/characters/explod.h"
#include "engine/characters/gamesnd.h"
#include "engine/characters/player.h"
#include "engine/match/fightdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/match/round.h"
#include "engine/match/sides.h"
#include "engine/records/fight.h"
#include "engine/characters/helper.h"
#include "engine/graphics/anim.h"
#include "engine/support/log.h"
#include "engine/characters/charcache.h"
#include "engine/match/matchown.h"
#include "engine/match/matchstate.h"

namespace {

int FramesPerCount(MatchState *ms) {
    int f = ms->fightScreen.screen.time.framesPerCount;
    return f < 1 ? 1 : f;
}

int Flag(MatchState *ms, int f) {
    return ms->fight.specialFlags[f] != 0;
}

// A fight-screen sound on the first idle channel (key -1), at the master and effect volumes.
void PlaySound(MatchState *ms, const FightSound &s) {
    const MatchConfig &c = ms->config;
    if (s.group == -1 || !c.rules.soundOn || !Host_SoundOpen(ms->imports.host) ||
        !ms->fightScreen.screen.sounds)
        return;
    double volume = c.rules.masterVolume / 100.0 * c.rules.sfxVolume / 100.0 * 100.0;
    volume = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
    GameSnd_Play(&ms->fight, s.group, s.number, volume, ms->fightScreen.screen.sounds, -1);
}

void PlayOverSound(MatchState *ms, WinType winType) {
    const FightRound &r = Match_RoundSettings(ms);
    if (winType == WinType::KO) PlaySound(ms, r.koSnd);
    if (winType == WinType::DoubleKO) PlaySound(ms, r.dkoSnd);
    if (winType == WinType::TimeOver) PlaySound(ms, r.toSnd);
}

void StartFade(MatchState *ms, int frames, int out) {
    if (ms->imports.startFade) ms->imports.startFade(frames, out);
}

bool FadeRunning(MatchState *ms) {
    return ms->imports.fadeRunning && ms->imports.fadeRunning();
}

// Team status: the average life in thousandths and whether the side is down (1), up (0) or
// absent (-1).
int SideStatus(MatchState *ms, int si, int *average) {
    const TeamRec &rec = ms->teamCopies[si];
    int64_t sum = 0;
    int members = 0;
    bool present = false, up = false;
    const PlayerRec *prev = nullptr;
    for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
        const PlayerRec *p = Match_RootPlayer(ms, rec.members[m].slot);
        ++members;
        if (p) {
            int max = p->lifeMax > 0 ? p->lifeMax : 1;
            sum += (int64_t)p->life * 1000 / max + (p->alive ? 1 : 0);
        }
        if (p && p->enabled && p->kind == PlayerKind::Root) {
            present = true;
            bool partner = rec.mode == TEAM_SIMUL && m > 0 && !ms->config.rules.teamLoseOnKO && p->aiOn &&
                           !(prev && prev->aiOn);
            if (p->alive && !partner) up = true;
        }
        prev = p;
    }
    *average = members ? SatInt(sum / members) : 0;
    if (!present) return -1;
    return up ? 0 : 1;
}

void Decide(MatchState *ms) {
    RoundState &rs = ms->round;
    int avg[2];
    int down[2] = {SideStatus(ms, 0, &avg[0]), SideStatus(ms, 1, &avg[1])};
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
            Round_SetWinIcon(ms, w, WINICON_TIME, 0);
        } else {
            Round_SetWinIcon(ms, 1, WINICON_TIME, 0);
            Round_SetWinIcon(ms, 2, WINICON_TIME, 0);
            rs.winner = 0;
        }
    }
}

void IntroSkip(MatchState *ms) {
    RoundState &rs = ms->round;
    rs.introSkip = 0;
    rs.state = RoundPhase::Fight;
    Match_PlaceRootPlayers(ms);
    rs.stateTimer = -1;
    StartFade(ms, 12, 0);
    PlayerTable_ForActive(&ms->players, [](PlayerRec *p) {
        if (p->kind != PlayerKind::Root) return;
        Player_ChangeState(0, p);
        p->stateTime = 0;
    });
    PlayerTable_ForActive(&ms->players, [](PlayerRec *p) { p->held = 0; });
    PlayerTable_ForActive(&ms->players, [](PlayerRec *p) {
        if (p->kind != PlayerKind::Root) Helper_Destroy(p, 1, 1);
    });
    Fight_ClearExplods(ms);
}

// A round's start: the round's own values, its timer full.
void ResetRoundState(MatchState *ms) {
    RoundState &rs = ms->round;
    rs.resultCounted = 0;
    rs.overSkip = 0;
    rs.roundEndTick = Match_RoundSettings(ms).overTime;
    rs.slowTimer = rs.slowRate = rs.slowPhase = 0;
    rs.introCounter = rs.overMark = 0;
    rs.state = RoundPhase::PreIntro;
    rs.winner = 0;
    rs.winType = WinType::None;
    rs.stateTimer = rs.tickCount = rs.fightTicks = 0;
    rs.roundTimer = Match_FullRoundTimer(ms);
}

// A round's start (its steps and their order: Match_ResetRound, matchown.h). Two kinds of call
// go back to a file the start has passed: the camera's reset and the sides' placing of their
// players ask the stage its coordinate factor (Stage_CoordFactor) before the stage's own step,
// a value of the stage's definition that the step (Stage_ResetRound: the background starts
// again) leaves as it is; and every part reads the round's settings, the root players and the
// host's values through the accessors of the match's records (matchstate.h, matchhost.h) and
// counts with the saturating arithmetic (satmath.h).
void StartRound(MatchState *ms, bool refill) {
    StatusLog_Printf("Resetting round\n");
    if (ms->imports.stopSounds) ms->imports.stopSounds();
    ResetRoundState(ms);
    Camera_Reset(ms);
    Team_ResetRound(ms, refill);
    if (ms->config.animList) AnimObjList_Clear(ms->config.animList);
    Match_ClearFightRequests(ms);
    Stage_ResetRound(ms);
    PalFXList_ResetRound(ms);
    Fight_ResetRound(ms);
}

// Each state: 1 when it changed the state (the new one is processed at once), 0 when it
// waits, 2 when the round ended.
int State0(MatchState *ms) {
    RoundState &rs = ms->round;
    rs.hitPhase = 0;
    if (rs.stateTimer == 0) StartFade(ms, 16, 0);
    if (rs.stateTimer < Match_RoundSettings(ms).startWaitTime) return 0;
    rs.state = RoundPhase::Intro;
    rs.stateTimer = 0;
    return 1;
}

int State1(MatchState *ms) {
    RoundState &rs = ms->round;
    const FightRound &r = Match_RoundSettings(ms);
    bool introAssert = false;
    if (rs.roundNo == 1) {
        if (rs.stateTimer < 0)
            ms->fight.specialFlags[ASSERT_INTRO] = 1;
        else
            PlayerTable_ForActive(&ms->players, [](PlayerRec *p) {
                if (p->kind == PlayerKind::Root) p->held = 0;
            });
    }
    introAssert = Flag(ms, ASSERT_INTRO);
    if (introAssert) rs.introCounter = 0;
    if (rs.introCounter == r.roundSndTime + 1 && rs.roundNo < 10 && !Host_DemoMode(ms->imports.host))
        PlaySound(ms, r.roundSnd[rs.roundNo]);
    if (rs.introCounter < r.introTime) {
        ++rs.introCounter;
        return 0;
    }
    rs.state = RoundPhase::Fight;
    rs.stateTimer = 0;
    Match_PlaceRootPlayers(ms);
    return 1;
}

int State2(MatchState *ms) {
    RoundState &rs = ms->round;
    const FightRound &r = Match_RoundSettings(ms);
    if (rs.pauseIndex < 0 && rs.slowPhase == 0) {
        if (rs.stateTimer >= r.ctrlTime && rs.roundTimer > 0 && !Flag(ms, ASSERT_TIMERFREEZE)) {
            --rs.roundTimer;
            if (rs.roundTimer == 0 && rs.stateTimer > r.ctrlTime) {
                rs.state = RoundPhase::PreOver;
                rs.stateTimer = 0;
                return 1;
            }
        }
    }
    if (rs.stateTimer == r.fightSndTime && !Host_DemoMode(ms->imports.host)) PlaySound(ms, r.fightSnd);
    if (rs.stateTimer == r.ctrlTime)
        PlayerTable_ForActive(&ms->players, [](PlayerRec *p) {
            if (p->kind != PlayerKind::Root || !p->alive) return;
            p->ctrl = 1;
            if (p->stateno != 0) {
                Player_ChangeState(0, p);
                p->stateTime = 0;
            }
        });
    if (rs.winType == WinType::None || Flag(ms, ASSERT_NOKO) || rs.stateTimer <= r.ctrlTime) {
        ++rs.fightTicks;
        return 0;
    }
    rs.state = RoundPhase::PreOver;
    rs.stateTimer = 0;
    if (rs.winType != WinType::TimeOver && !Flag(ms, ASSERT_NOKOSLOW)) {
        rs.slowTimer = r.slowTime;
        rs.slowRate = rs.slowPhase = 500;
    }
    return 1;
}

int State3(MatchState *ms) {
    RoundState &rs = ms->round;
    const FightRound &r = Match_RoundSettings(ms);
    rs.overMark = rs.stateTimer;
    int t = rs.stateTimer;
    if (t == r.koSndTime) PlayOverSound(ms, rs.winType);
    if (rs.winType != WinType::TimeOver) {
        int s = r.slowTime;
        int rate = -1;
        if (t == 5 && 5 < s * 5 / 10) rate = 200;
        if (t == s * 5 / 10) rate = 100;
        if (t == s * 7 / 10) rate = 50;
        if (t == s * 9 / 10) rate = 25;
        if (rate > 0) rs.slowRate = rs.slowPhase = rate;
    }
    if (t == r.overWaitTime || (t == 0 && rs.roundTimer == 0))
        PlayerTable_ForActive(&ms->players, [](PlayerRec *p) { p->inputLock = 1; });
    // The characters of what comes next load on the pre-cache thread while the round ends: a
    // losing side's next team record, the next arcade opponents when the arcade player wins the
    // match, the computer team again when it wins.
    if (Precache_Enabled() && t == r.overHitTime) {
        const int arcade = ms->teams.arcadeSide;
        for (int i = 0; i < 2; ++i) {
            if (rs.winner == i + 1) continue;
            const TeamSide &side = ms->teams.side[i];
            if (side.current + 1 < side.count && side.current + 1 < TEAM_RECORDS) {
                TextRing_Printf(Log_MessageRing(), "start pre-caching team %i next %i\n", i + 1,
                                side.current + 1);
                Precache_QueueList(&side.records[side.current + 1]);
            } else if (arcade && i == 2 - arcade && Match_IsOver(ms) == 2 - i) {
                Precache_QueueTeam(ms, 0);
            } else if (arcade && i == arcade && Match_IsOver(ms) == i + 1 && side.current >= 0 &&
                       side.current < TEAM_RECORDS) {
                Precache_QueueList(&side.records[side.current]);
            }
        }
        Precache_StartThread();
    }
    if (t >= r.overWaitTime + 180) rs.hitPhase = 0;
    bool ready = true;
    PlayerTable_ForActive(&ms->players, [&ready](PlayerRec *p) {
        if (p->kind != PlayerKind::Root) return;
        bool idle = p->ctrl && p->stateType == StateType::Stand && p->moveType == MoveType::Idle;
        bool down = p->stateno == 5150 && p->stateTime >= 1;
        if (!idle && !down) ready = false;
    });
    if ((t < 900 && !ready) || t < r.overWaitTime) return 0;
    PlayerTable_ForActive(&ms->players, [](PlayerRec *p) {
        if (p->kind == PlayerKind::Root) p->ctrl = 0;
    });
    rs.state = RoundPhase::Over;
    rs.stateTimer = 0;
    rs.slowTimer = 0;
    return 1;
}

int State4(MatchState *ms) {
    RoundState &rs = ms->round;
    const FightRound &r = Match_RoundSettings(ms);
    rs.hitPhase = 0;
    if (rs.stateTimer + r.overWaitTime == r.koSndTime) PlayOverSound(ms, rs.winType);
    if (rs.stateTimer == r.overWinTime) {
        int winner = rs.winner;
        // (here and below the player table's walk, PlayerTable_ForActive, calls back the lambdas)
        PlayerTable_ForActive(&ms->players, [winner](PlayerRec *p) {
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
            ++rs.drawCount;
            for (int s = 0; s < 2; ++s)
                if (ms->teams.side[s].maxDraws < rs.drawCount) ++rs.wins[s + 1];
        } else {
            ++rs.wins[winner];
            // The end test counts this round's win once: it is in the wins now.
            rs.resultCounted = 1;
            if (Match_IsOver(ms) == 0) {
                int amount = Team_RecoveryAmount(ms, winner - 1);
                const TeamRec &rec = ms->teams.side[winner - 1].records[ms->teams.side[winner - 1].current];
                for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
                    PlayerRec *p = Match_RootPlayer(ms, rec.members[m].slot);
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
    if (Flag(ms, ASSERT_ROUNDNOTOVER) && !rs.overSkip) rs.roundEndTick = rs.stateTimer + 19;
    if (rs.roundEndTick - rs.stateTimer < 16 && !FadeRunning(ms)) StartFade(ms, 16, 1);
    if (rs.stateTimer < rs.roundEndTick) return 0;
    int over = Match_IsOver(ms);
    if (over) {
        // (the match loop runs on while its screen fades out)
        if (!rs.matchOver) StatusLog_Printf("Match won by side %i\n", over);
        rs.matchWinner = over;
        rs.matchOver = 1;
        rs.winnerRecord = ms->teams.side[over - 1].current;
    } else {
        PlayerTable_ForActive(&ms->players, [](PlayerRec *p) {
            if (p->kind == PlayerKind::Root) ++p->roundsExisted;
        });
        Precache_Wait();
        if (ms->imports.clearAndPresent) ms->imports.clearAndPresent(2);
        Match_NextRound(ms);
    }
    return 2;
}

} // namespace

int Team_RecoveryAmount(MatchState *ms, int w) {
    if (w < 0 || w > 1) return 0;
    const TeamSide &t = ms->teams.side[w];
    const int fpc = FramesPerCount(ms);
    float time = (100.0f - (float)(ms->round.fightTicks / fpc)) / 100.0f;
    if (time < 0) time = 0;
    float opponent = ms->teams.side[1 - w].startLife;
    return (int)(((1.0f - t.recoveryWeight) + t.recoveryWeight * opponent) * t.recoveryBonus * time +
                 (float)t.recoveryBase);
}

void Round_SkipByButton(MatchState *ms) {
    RoundState &rs = ms->round;
    const FightRec &f = ms->fight;
    if (f.playersPosed) return;
    const RoundPhase state = rs.state;
    const bool intro = state == RoundPhase::Intro || (state == RoundPhase::PreIntro && rs.stateTimer > 2);
    if (intro && rs.introCounter <= f.roundTime + 2 && !rs.introSkip) {
        rs.introSkip = 1;
        StartFade(ms, rs.roundNo <= 1 ? 12 : 6, 0);
    }
    if (state == RoundPhase::Over && rs.stateTimer > f.overWinTime && rs.stateTimer < rs.roundEndTick - 17) {
        rs.stateTimer = rs.roundEndTick - 17;
        rs.overSkip = 1;
    }
}

int Match_TeamAtFullLife(MatchState *ms, int team) {
    bool full = true;
    PlayerTable_ForActive(&ms->players, [team, &full](const PlayerRec *p) {
        if (p->kind == PlayerKind::Root && p->teamSide == team && p->life != p->lifeMax) full = false;
        return full;
    });
    return full ? 1 : 0;
}

void Round_SetWinIcon(MatchState *ms, int side, int type, int attributes) {
    if (side < 1 || side > 2) return;
    RoundState &rs = ms->round;
    int wins = rs.wins[side];
    if (wins < 0 || wins >= 10 || rs.state == RoundPhase::PreOver) return;
    if (type == -1) {
        type = WINICON_NORMAL;
        if (attributes & 0x1C0) type = WINICON_THROW;
        if (attributes & 0x490)
            type = WINICON_SPECIAL;
        else if (attributes & 0x920)
            type = WINICON_HYPER;
    }
    rs.winIcons[side - 1][wins] = type;
    rs.perfect[side - 1][wins] = Match_TeamAtFullLife(ms, side) ? WINICON_PERFECT : -1;
}

void Round_AddWinIcon(MatchState *ms, int attackerSide, int victimSide, int attributes) {
    if (attackerSide == victimSide) {
        if (victimSide == 1 || victimSide == 2) Round_SetWinIcon(ms, 3 - victimSide, WINICON_TEAMMATE, 0);
        return;
    }
    Round_SetWinIcon(ms, attackerSide, -1, attributes);
}

void Round_ClearMatchCounters(MatchState *ms) {
    RoundState &rs = ms->round;
    rs.introSkip = 0;
    rs.roundNo = 1;
    rs.wins[0] = rs.wins[1] = rs.wins[2] = 0;
    rs.drawCount = 0;
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 10; ++k)
            rs.winIcons[s][k] = rs.perfect[s][k] = -1;
}

int Round_Step(MatchState *ms, MatchLoop *) {
    RoundState &rs = ms->round;
    Decide(ms);
    if (ms->round.noKO) rs.winType = WinType::None;
    if (rs.state >= RoundPhase::Fight) rs.introSkip = 0;
    if (rs.introSkip && !FadeRunning(ms)) IntroSkip(ms);
    for (;;) {
        rs.hitPhase = 1;
        int r = 0;
        switch (rs.state) {
        case RoundPhase::PreIntro:
            r = State0(ms);
            break;
        case RoundPhase::Intro:
            r = State1(ms);
            break;
        case RoundPhase::Fight:
            r = State2(ms);
            break;
        case RoundPhase::PreOver:
            r = State3(ms);
            break;
        default:
            r = State4(ms);
            break;
        }
        if (r == 2) return 1;
        if (r == 0) break;
        StatusLog_Printf("Round %i state %i at tick %i\n", rs.roundNo, (int)rs.state, rs.tickCount);
    }
    if (rs.slowTimer > 0) --rs.slowTimer;
    if (rs.slowTimer == 0 && rs.slowRate) rs.slowRate = rs.slowPhase = 0;
    ++rs.stateTimer;
    ++rs.tickCount;
    return 0;
}

int Match_FullRoundTimer(MatchState *ms) {
    const MatchConfig &c = ms->config;
    bool unlimited = c.rules.mode == MatchMode::Training || c.rules.mode == MatchMode::Survival ||
                     Host_DemoMode(ms->imports.host) || ms->teams.survivalSide != 0;
    return unlimited ? -1 : SatInt(((int64_t)c.rules.timeOption + 1) * FramesPerCount(ms) - 1);
}

int Match_IsOver(MatchState *ms) {
    const RoundState &rs = ms->round;
    if (rs.state < RoundPhase::PreOver ||
        (rs.state == RoundPhase::PreOver && rs.stateTimer < Match_RoundSettings(ms).overHitTime))
        return 0;
    bool through[2];
    for (int s = 0; s < 2; ++s) {
        int wins = rs.wins[s + 1];
        if (!rs.resultCounted && (rs.winner == s + 1 || (rs.winner == 0 && rs.winType != WinType::None &&
                                                         rs.drawCount + 1 > ms->teams.side[s].maxDraws)))
            ++wins;
        through[s] = wins >= ms->teams.side[s].winsNeeded;
    }
    if (through[0] && !through[1]) return 1;
    if (through[1] && !through[0]) return 2;
    if (through[0] && through[1]) return ms->teams.arcadeSide ? 3 - ms->teams.arcadeSide : 1;
    return 0;
}

int Match_EndedInADraw(const MatchState *ms) {
    const RoundState &rs = ms->round;
    return rs.matchOver && rs.wins[1] >= ms->teams.side[0].winsNeeded &&
           rs.wins[2] >= ms->teams.side[1].winsNeeded;
}

// The next round: its number, the sides move on (Team_NextRound, sides.cpp), then the round
// starts (StartRound). The walk turns back to the sides once: the round's start, the same for
// the match's first round and a requested reset, resets them in its own order (after the
// round's values and the camera: Team_ResetRound), while their move to the next team record
// comes before the whole start, whose log line ("Resetting round") follows the new member's
// loading and the survival opponents' seed.
void Match_NextRound(MatchState *ms) {
    RoundState &rs = ms->round;
    ++rs.roundNo;
    Team_NextRound(ms, rs.winner);
    Match_ResetRound(ms);
    if (ms->imports.restartTiming) ms->imports.restartTiming();
}

void Match_ResetRound(MatchState *ms) {
    StartRound(ms, false);
}

void Match_ResetRoundOnRequest(MatchState *ms) {
    StartRound(ms, true);
}
