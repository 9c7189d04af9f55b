// Match set-up, teams and teardown (see match.h).
#include "engine/match/match.h"
#include "engine/support/satmath.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/projectile.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/bg.h"
#include "engine/match/camera.h"
#include "engine/match/round.h"
#include "engine/match/elemdraw.h"
#include "engine/match/fightdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/match/palfxlist.h"
#include "engine/match/roster.h"
#include "engine/match/stage.h"
#include "engine/characters/charcache.h"
#include "engine/records/chardata.h"
#include "engine/records/fight.h"
#include "engine/graphics/sprarchive.h"
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/match/matchstate.h"

MatchState *MatchState_Create(const MatchImports *imports) {
    MatchState *ms = new (std::nothrow) MatchState();
    if (!ms) return nullptr;
    if (imports && imports->version != MATCH_IMPORTS_VERSION) {
        delete ms;
        FatalErrorf("The import table handed to the match is of version %d; the match reads version %d\n",
                    imports->version, (int)MATCH_IMPORTS_VERSION);
    }
    if (imports) ms->imports = *imports;
    ms->imports.host = MatchHost_Or(ms->imports.host);
    MatchConfig_Init(&ms->config);
    PlayerTable_Clear(&ms->players);
    ms->camera.zoom = ms->camera.zoomFactor = 1.0f;
    ms->frameMask[0] = 0xFFFFFFFFu;
    // The match's fight points at the match's own records from the start; until the match sets
    // it up (Match_InstallFight) it holds the neutral values.
    Match_WireFight(ms);
    return ms;
}

void MatchState_Free(MatchState *ms) {
    if (!ms) return;
    // The records still in the table (the helpers' records; the players a finished match freed
    // are gone): their characters may already be gone with the cache, so what they learned is
    // not handed back.
    for (PlayerRec *&p : ms->players.slots) {
        if (!p) continue;
        p->chr = nullptr;
        Player_Free(p);
        p = nullptr;
    }
    delete ms;
}

MatchState *MatchState_OfFight(const FightRec *fight) {
    return static_cast<MatchState *>(fight->host);
}

void Match_Configure(MatchState *ms, const MatchConfig *config) {
    ms->config = *config;
}

void MatchConfig_Init(MatchConfig *c) {
    std::memset(c, 0, sizeof *c);
    MatchRules_InitNeutral(&c->rules);
    for (int i = 0; i < 4; ++i)
        c->launch.ai[i] = c->launch.life[i] = c->launch.power[i] = -1;
    c->gameWidth = 320;
    c->sessionModulus = 2147483647u;
}

namespace {

// What a team member keeps between rounds and matches goes into the block of its side, team
// record and member (nothing for a player of no team member).
void SavePersistVars(MatchState *ms, PlayerRec *p) {
    if (p->teamSide >= 1 && p->teamSide <= 2 && p->teamSideIndex >= 0 && p->teamSideIndex < TEAM_RECORDS &&
        p->teamMember >= 0 && p->teamMember < TEAM_MEMBERS)
        Player_SavePersistVars(
            p, Player_PersistBlock(&ms->persist, p->teamSide, p->teamSideIndex, p->teamMember));
}

// The player table's entry of slot n (slots 1..4 are the root players; entry 0 stays empty).
PlayerRec *&SlotRef(MatchState *ms, int n) {
    return ms->players.slots[n];
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

void SetShownLife(MatchState *ms, PlayerRec *p) {
    if (p->slot >= 1 && p->slot <= 4) {
        FightBarValues &b = ms->fightScreen.bars[p->slot - 1];
        b.shownLife = b.redLife = p->life;
    }
    p->lifeCopy[0] = p->lifeCopy[1] = p->life;
}

void SetShownPower(MatchState *ms, PlayerRec *p, int power) {
    if (p->slot >= 1 && p->slot <= 4) {
        FightBarValues &b = ms->fightScreen.bars[p->slot - 1];
        b.shownPower = power;
        b.powerLevel = power / 1000;
    }
}

} // namespace

// ---------------------------------------------------------------- generator

unsigned Match_Seed(MatchState *ms, unsigned seed) {
    RoundState &rs = ms->round;
    unsigned given = seed;
    uint64_t state = ms->imports.sessionNext ? ms->imports.sessionNext() : 0;
    if (seed == 0) {
        uint64_t m = ms->config.sessionModulus ? ms->config.sessionModulus : 2147483647u;
        seed = (unsigned)((((uint64_t)(uint32_t)state) + 1) % m);
    }
    unsigned stored = seed == 0 || seed >= 2147483647u ? 1u : seed;
    rs.rngSeed = rs.rngState = stored;
    rs.rngModulus = 2147483647;
    rs.rngMultiplier = 16807;
    StatusLog_Printf("Match RNG seed: %u\n", given == 0 ? seed : given);
    rs.rngOpen = 1;
    return stored;
}

int Match_Rand(MatchState *ms) {
    RoundState &rs = ms->round;
    rs.rngState = rs.rngState * 16807u % 2147483647u;
    return (int)(uint32_t)rs.rngState;
}

// ---------------------------------------------------------------- life

void Team_SetLife(MatchState *ms, TeamSide *side, int force) {
    int si = side == &ms->teams.side[1] ? 1 : 0;
    const TeamRec &rec = ms->teamCopies[si];
    for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
        PlayerRec *p = Match_RootPlayer(ms, rec.members[m].slot);
        if (!p || !p->chr) continue;
        int max = Player_LifeMaximum(p, ms->config.rules.lifeOption, side->lifeRatio);
        p->lifeMax = max;
        if (p->life > max || force) {
            p->life = max;
            SetShownLife(ms, p);
        }
    }
}

void Match_LifeRatios(MatchState *ms) {
    float strength[2];
    int pct = Clamp(ms->config.rules.team1VS2Life, 100, 300);
    for (int s = 0; s < 2; ++s) {
        const TeamRec &r = ms->teams.side[s].records[0];
        int wins = ms->teams.side[s].winsNeeded > 0 ? ms->teams.side[s].winsNeeded : 1;
        strength[s] = (float)r.memberCount / (float)wins;
        if (r.mode == TEAM_SIMUL) strength[s] *= (float)pct / 200.0f;
    }
    if (strength[1] <= 0) return;
    float ratio = strength[0] / strength[1];
    if (ratio >= 1.0f)
        ms->teams.side[0].lifeRatio = 1.0f / ratio;
    else if (ratio > 0)
        ms->teams.side[1].lifeRatio = ratio;
}

// ---------------------------------------------------------------- players

int Team_CreatePlayers(MatchState *ms, int si) {
    TeamSide &side = ms->teams.side[si];
    if (side.current < 0 || side.current >= TEAM_RECORDS) return 0;
    const TeamRec &rec = side.records[side.current];
    CharData *chars[TEAM_MEMBERS] = {};
    for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
        const TeamMember &mem = rec.members[m];
        if (mem.rosterIndex < 0) continue;
        chars[m] = Char_CacheLoad(mem.rosterIndex);
        if (!chars[m]) {
            ErrorPrintf("Error loading p%i\n", mem.slot);
            for (int k = 0; k < m; ++k)
                if (chars[k]) Char_CacheRelease(rec.members[k].rosterIndex, 0);
            return 0;
        }
    }
    PlayerTable *t = &ms->players;
    for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
        const TeamMember &mem = rec.members[m];
        if (!chars[m] || mem.slot < 1 || mem.slot > 4) continue;
        PlayerRec *p = Player_Create(chars[m], &ms->fight);
        if (!p) {
            ErrorPrintf("Can't create player %i\n", mem.slot);
            for (int k = m; k < rec.memberCount && k < TEAM_MEMBERS; ++k)
                if (chars[k]) Char_CacheRelease(rec.members[k].rosterIndex, 0);
            return 0;
        }
        int n = mem.slot;
        p->index = n;
        p->slot = n;
        p->kind = PlayerKind::Root;
        p->teamSide = si + 1;
        p->teamSideIndex = side.current;
        p->teamMember = m;
        Player_LoadPersistVars(p, Player_PersistBlock(&ms->persist, si + 1, side.current, m));
        p->aiOn = mem.computer;
        p->palNo = mem.palette < 0 ? 0 : mem.palette;
        const int *keys =
            mem.controller == 0 || mem.controller == 1 ? ms->config.keySets[mem.controller] : nullptr;
        if (keys) std::memcpy(p->keySet, keys, sizeof p->keySet);
        PalFXList_SlotMask(n, p->slotMask);
        SlotRef(ms, n) = p;
        if (m == 0) t->leaders[si] = p;
        if (t->maxIndex < n) t->maxIndex = n;
        Player_SetActive(&ms->players, n, 1);
        Char_CheckRequired(p);
    }
    return 1;
}

int Team_FreePlayers(MatchState *ms, int si) {
    const TeamRec &rec = ms->teamCopies[si];
    PlayerTable *t = &ms->players;
    for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
        int n = rec.members[m].slot;
        if (n < 1 || n > 4) continue;
        PlayerRec *p = SlotRef(ms, n);
        if (!p) continue;
        if (p->enabled) Player_SetActive(&ms->players, n, 0);
        SavePersistVars(ms, p);
        Player_Unlink(p);
        if (t->leaders[si] == p) t->leaders[si] = nullptr;
        Player_Free(p);
        Char_CacheRelease(rec.members[m].rosterIndex, 0);
        SlotRef(ms, n) = nullptr;
    }
    return 1;
}

int Team_LoadSide(MatchState *ms, int si) {
    Precache_Wait(); // the side's characters come from the cache
    PlayerRec *first = Match_RootPlayer(ms, si + 1);
    int hadPower = first != nullptr && first->power != nullptr;
    int power = hadPower ? *first->power : 0;
    PalFXList_Clear(ms);
    Team_FreePlayers(ms, si);
    ms->teamCopies[si] = ms->teams.side[si].records[ms->teams.side[si].current];
    if (!Team_CreatePlayers(ms, si)) return 0;
    PalFXList_Init(ms);
    PlayerRec *p = Match_RootPlayer(ms, si + 1);
    if (hadPower && p && p->power) {
        *p->power = power;
        SetShownPower(ms, p, power);
    }
    if (Host_StressTest(ms->imports.host) || Host_DemoMode(ms->imports.host))
        for (int s = 0; s < 2; ++s) {
            TeamRec &r = ms->teams.side[s].records[ms->teams.side[s].current];
            for (int m = 0; m < r.memberCount && m < TEAM_MEMBERS; ++m) {
                r.members[m].computer = 1;
                PlayerRec *q = Match_RootPlayer(ms, r.members[m].slot);
                if (q) q->aiOn = 1;
            }
            ms->teamCopies[s] = r;
        }
    return 1;
}

// ---------------------------------------------------------------- start and rounds

void Match_PlaceRootPlayers(MatchState *ms) {
    const StageRec &st = ms->stage.stage;
    double f = Stage_CoordFactor(ms);
    for (int n = 1; n <= 4; ++n) {
        PlayerRec *p = Match_RootPlayer(ms, n);
        if (!p) continue;
        p->vel = ScaledVec_Make2D(0, 0);
        int facing = st.facing[n - 1] < 0 ? -1 : 1;
        if (p->facing != facing) {
            p->facing = facing;
            PlayerInput_SetMirror(&p->input, facing < 0);
        }
        p->pos.x = st.startX[n - 1] * f;
        p->pos.y = st.startY[n - 1] * f;
    }
}

void Team_NextRound(MatchState *ms, int winner) {
    for (int s = 0; s < 2; ++s) {
        if (winner == s + 1) continue;
        TeamSide &t = ms->teams.side[s];
        if (t.current + 1 < t.count && t.current + 1 < TEAM_RECORDS) {
            if (ms->imports.clearAndPresent) ms->imports.clearAndPresent(1);
            ++t.current;
            if (!Team_LoadSide(ms, s)) FatalErrorf("Can't load side %i\n", s + 1);
        }
        Team_SetLife(ms, &t, 1);
    }
    if (ms->teams.survivalSide == 1 || ms->teams.survivalSide == 2) {
        StatusLog_Printf("Match RNG closed\n");
        ms->round.rngOpen = 0;
        // The survival side meets the next opponents: the list moves on and refills.
        const int other = ms->teams.survivalSide == 1 ? 1 : 0;
        Select_FillRandomTeam(ms, &ms->teams.side[other], other, 0);
        Match_Seed(ms, (unsigned)ms->config.matchSeed);
    }
}

void Team_ResetRound(MatchState *ms, bool refill) {
    const MatchConfig &c = ms->config;
    PlayerTable *t = &ms->players;
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i) {
        PlayerRec *p = t->slots[i];
        if (!p) continue;
        // The input locks the last round's end set (every player's, and only the winners' were
        // lifted) end with it: both sides, and the helpers made later, play the new round.
        p->inputLock = 0;
        if (!p->chr) continue;
        if (p->kind != PlayerKind::Root) {
            if (p->enabled) Player_SetActive(&ms->players, i, 0);
            continue;
        }
        int power = p->power ? *p->power : 0;
        int computer = p->aiOn;
        int life = p->life;
        Player_Reset(p);
        Player_ChangeState(5900, p); // a missing state is entered with a warning
        PlayerInput_Poll(p->fight, &p->input, p->keySet);
        p->aiOn = computer;
        if (p->power) *p->power = power;
        int si = p->teamSide - 1;
        if (si >= 0 && si < 2 && !ms->teams.side[si].refillLife && !refill) p->life = life;
        p->lifeCopy[0] = p->lifeCopy[1] = p->life;
    }
    Team_SetLife(ms, &ms->teams.side[0], 0);
    Team_SetLife(ms, &ms->teams.side[1], 0);
    Match_PlaceRootPlayers(ms);
    for (int s = 0; s < 2; ++s) {
        const TeamRec &r = ms->teamCopies[s];
        double sum = 0;
        int n = 0;
        for (int m = 0; m < r.memberCount && m < TEAM_MEMBERS; ++m) {
            PlayerRec *p = Match_RootPlayer(ms, r.members[m].slot);
            if (!p) continue;
            sum += (double)p->life / (p->lifeMax > 0 ? p->lifeMax : 1);
            ++n;
        }
        ms->teams.side[s].startLife = n ? (float)(sum / n) : 0.0f;
    }
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i)
        if (t->slots[i]) t->slots[i]->ctrl = 0;
    for (int n = 1; n <= 4; ++n) {
        PlayerRec *p = Match_RootPlayer(ms, n);
        if (!p) continue;
        if (c.launch.ai[n - 1] >= 0) p->aiOn = 1;
        if (c.launch.life[n - 1] >= 0) {
            int life = c.launch.life[n - 1] < 1 ? 1 : c.launch.life[n - 1];
            p->life = p->lifeMax = life;
            SetShownLife(ms, p);
        }
        if (c.launch.power[n - 1] >= 0 && p->power) {
            // No more than the fighter holds: the command line's number is taken as its most.
            int power = c.launch.power[n - 1];
            const int most = p->powerMax ? *p->powerMax : power;
            if (power > most) {
                StatusLog_Printf("Warning: -p%i.power %i is more than %s holds: %i\n", n, power, p->name,
                                 most);
                power = most;
            }
            *p->power = power;
            SetShownPower(ms, p, power);
        }
    }
}

namespace {

// The match's generator seeded; what the members of each side that is not the arcade player's
// keep between matches cleared; both sides' players made.
void LoadSides(MatchState *ms) {
    Match_Seed(ms, (unsigned)ms->config.matchSeed);
    for (int s = 0; s < 2; ++s)
        if (!(ms->teams.arcadeSide && ms->teams.arcadeSide == s + 1))
            Player_ResetPersistVars(&ms->persist, s + 1);
    for (int s = 0; s < 2; ++s)
        if (!Team_LoadSide(ms, s)) FatalErrorf("Can't load side %i\n", s + 1);
}

// Each side's rules of the match: the round wins it needs, the draws it may have, the life it
// recovers between rounds and its life ratio, by the fight screen's [Round], the sides' team
// sizes, survival and the quick match.
void SetSideRules(MatchState *ms) {
    const FightRound &r = Match_RoundSettings(ms);
    for (int s = 0; s < 2; ++s) {
        TeamSide &t = ms->teams.side[s];
        t.recoveryBase = 0;
        t.recoveryBonus = 0;
        t.recoveryWeight = 0;
        t.refillLife = 1;
        t.lifeRatio = 1.0f;
        t.winsNeeded = r.matchWins;
        t.maxDraws = r.maxDrawGames;
    }
    if (ms->teams.side[0].count >= 2 || ms->teams.side[1].count >= 2) {
        for (int s = 0; s < 2; ++s) {
            TeamSide &t = ms->teams.side[s];
            t.recoveryBase = 125;
            t.recoveryBonus = 275.0f;
            t.recoveryWeight = 0.6f;
            t.refillLife = 0;
            t.maxDraws = 0;
        }
        for (int s = 0; s < 2; ++s)
            if (ms->teams.side[1 - s].count >= 2) ms->teams.side[s].winsNeeded = ms->teams.side[1 - s].count;
    }
    Match_LifeRatios(ms);
    if (ms->teams.survivalSide == 1 || ms->teams.survivalSide == 2) {
        TeamSide &t = ms->teams.side[ms->teams.survivalSide - 1];
        t.winsNeeded = 999999;
        if (t.count < 2) {
            ms->teams.side[2 - ms->teams.survivalSide].winsNeeded = 1;
        } else {
            t.lifeRatio = 1.0f - 0.1f * (float)(t.count - 1);
            t.recoveryBase = (int)(t.recoveryBase / t.count);
            t.recoveryBonus = t.recoveryBonus / ((float)t.count - 0.5f);
        }
    }
    if (Host_QuickMatch(ms->imports.host)) ms->teams.side[0].lifeRatio = ms->teams.side[1].lifeRatio = 1.0f;
}

// Every player's power empty and its rounds not counted yet.
void ClearPlayersPower(MatchState *ms) {
    PlayerTable *pt = &ms->players;
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i) {
        PlayerRec *p = pt->slots[i];
        if (!p) continue;
        if (p->power) *p->power = 0;
        SetShownPower(ms, p, 0);
        p->roundsExisted = 0;
    }
}

// The match's own counters from the start beside the round machine's (Round_ClearMatchCounters):
// no hit counted, no victory quote chosen.
void ResetMatchCounters(MatchState *ms) {
    RoundState &rs = ms->round;
    rs.matchOver = 0;
    rs.demoTimer = 0;
    Round_ClearMatchCounters(ms);
    ms->fight.hitSerial = 0;
    rs.victoryQuote[0] = '\0';
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < ms->teams.side[s].count && k < TEAM_RECORDS; ++k)
            for (int m = 0; m < TEAM_MEMBERS; ++m)
                ms->teams.side[s].persist[k][m].quoteIndex = -1;
}

// The hit phase on, the match's music made ready (the round's start placed the camera at the
// stage's start and ended the screen shake).
void StartHitsAndMusic(MatchState *ms) {
    ms->round.hitPhase = 1;
    if (ms->imports.prebufferMusic &&
        !(Host_DemoMode(ms->imports.host) && Host_DemoFightPlayBgm(ms->imports.host) != 1))
        ms->imports.prebufferMusic();
}

} // namespace

void Match_Start(MatchState *ms) {
    LoadSides(ms);
    SetSideRules(ms);
    ClearPlayersPower(ms);
    Match_ResetRound(ms);
    ResetMatchCounters(ms);
    StartHitsAndMusic(ms);
}

void Match_Begin(MatchState *ms) {
    RoundState &rs = ms->round;
    for (int s = 0; s < 2; ++s) {
        ms->teams.side[s].current = 0;
        ms->teamCopies[s] = ms->teams.side[s].records[0];
    }
    Match_InstallFight(ms);
    Match_Start(ms);
    rs.assetsLoaded = 1;
}

// ---------------------------------------------------------------- teardown

void Match_PickVictoryQuote(MatchState *ms) {
    RoundState &rs = ms->round;
    if (rs.victoryQuote[0] || rs.matchWinner < 1 || rs.matchWinner > 2) return;
    const TeamSide &t = ms->teams.side[rs.matchWinner - 1];
    int rec = rs.winnerRecord;
    if (rec < 0 || rec >= TEAM_RECORDS) return;
    const TeamMember &mem = t.records[rec].members[0];
    if (t.records[rec].memberCount < 1 || mem.rosterIndex < 0) return;
    PlayerRec *p = Match_RootPlayer(ms, mem.slot);
    const CharData *chr = p ? p->chr : nullptr;
    if (!chr) return;
    int index = t.persist[rec][0].quoteIndex;
    if (index < 0 || index >= CHAR_QUOTE_COUNT || !chr->quotes[index]) {
        // A random quote among those the character has; a character without quotes keeps the
        // buffer empty (the draw would divide by zero and the search never end).
        int count = 0;
        for (int i = 0; i < CHAR_QUOTE_COUNT; ++i)
            if (chr->quotes[i]) ++count;
        if (count == 0) return;
        int r = (int)((unsigned)Match_Rand(ms) % (unsigned)count) + 1;
        index = -1;
        int i = 0;
        while (r > 0) {
            if (chr->quotes[i]) {
                index = i;
                --r;
            }
            i = (i + 1) % CHAR_QUOTE_COUNT;
        }
    }
    std::snprintf(rs.victoryQuote, sizeof rs.victoryQuote, "%s", chr->quotes[index]);
}

void Match_ClearSeries(MatchState *ms) {
    RoundState &rs = ms->round;
    Match_ResetPersistVars(ms);
    rs.seriesMatch = 0;
    rs.continued = 0;
    rs.seriesWins[0] = rs.seriesWins[1] = rs.seriesWins[2] = 0;
}

void Match_Finish(MatchState *ms) {
    RoundState &rs = ms->round;
    StatusLog_Printf("Finishing match\n");
    if (rs.matchOver) {
        rs.continued = 0;
        Match_PickVictoryQuote(ms);
    }
    if (ms->config.keepPlayers && rs.assetsLoaded) {
        ms->playersHeld = true;
    } else {
        Match_FreePlayers(ms);
    }
    StatusLog_Printf("Match RNG closed\n");
    rs.rngOpen = 0;
    if (ms->playersHeld) return;
    rs.assetsLoaded = 0;
    Match_UninstallFight(ms);
}

void Match_ReleasePlayers(MatchState *ms) {
    if (!ms->playersHeld) return;
    Match_FreePlayers(ms);
    ms->round.assetsLoaded = 0;
    Match_UninstallFight(ms);
}

void Match_Unload(MatchState *ms) {
    StatusLog_Printf("Unloading match assets\n");
    PalFXList_Clear(ms);
    Match_FreeAnimSlots(ms);
    Match_FreePlayers(ms);
    Stage_Unload(ms, &ms->stage.stage);
}

void Match_ResetPersistVars(MatchState *ms) {
    Player_ResetPersistVars(&ms->persist, 1);
    Player_ResetPersistVars(&ms->persist, 2);
}

int Match_PlayersHeld(MatchState *ms) {
    return ms->playersHeld ? 1 : 0;
}

void Match_FreePlayers(MatchState *ms) {
    StatusLog_Printf("Freeing players\n");
    ms->playersHeld = false;
    // The players give their characters back to the cache: a pre-cache job that still runs (one
    // started as the last round ended) finishes first, so that only one thread uses the cache.
    Precache_Wait();
    PlayerTable *t = &ms->players;
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i) {
        PlayerRec *p = t->slots[i];
        if (!p) continue;
        if (p->enabled) Player_SetActive(&ms->players, i, 0);
        if (p->kind == PlayerKind::Root) SavePersistVars(ms, p);
        int roster = -1;
        if (p->kind == PlayerKind::Root && p->chr && p->teamSide >= 1 && p->teamSide <= 2) {
            const TeamRec &r = ms->teamCopies[p->teamSide - 1];
            if (p->teamMember >= 0 && p->teamMember < r.memberCount)
                roster = r.members[p->teamMember].rosterIndex;
        }
        int bonus = ms->teams.arcadeSide && p->teamSide == ms->teams.arcadeSide
                        ? ms->teams.side[0].selected + ms->teams.side[1].selected
                        : 0;
        Player_Free(p);
        if (roster >= 0) Char_CacheRelease(roster, bonus);
        t->slots[i] = nullptr;
    }
    t->leaders[0] = t->leaders[1] = nullptr;
    t->firstActive = 0;
    t->lastActive = -1;
    t->activeCount = 0;
}

void Match_FreeAnimSlots(MatchState *ms) {
    for (TeammateFaces &f : ms->teammateFaces)
        for (int k = 0; k < TEAM_RECORDS; ++k) {
            if (f.sets[k]) SprSet_Free(f.sets[k]);
            f.sets[k] = nullptr;
        }
}

// ---------------------------------------------------------------- assets

void Match_RandomTeams(MatchState *ms) {
    ms->config.rules.mode = MatchMode::Ordinary;
    ms->teams.arcadeSide = 0;
    for (int i = 0; i < 2; ++i) {
        TeamSide &t = ms->teams.side[i];
        t.count = 1;
        t.current = 0;
        std::memset(&t.records[0], 0, sizeof t.records[0]);
    }
    for (int i = 0; i < 2; ++i) {
        TeamSide &t = ms->teams.side[i];
        TeamRec &r = t.records[0];
        TeamMember &m = r.members[0];
        m.slot = i + 1;
        m.controller = i;
        ms->teams.sideInput[i] = i;
        uint32_t pick = ms->imports.sessionNext ? (uint32_t)ms->imports.sessionNext() : 0;
        m.rosterIndex = g_Roster.count > 0 ? (int)(pick % (uint32_t)g_Roster.count) : -1;
        uint32_t palette = ms->imports.sessionNext ? (uint32_t)ms->imports.sessionNext() : 0;
        m.palette = m.rosterIndex >= 0 ? Select_ReservePalette((int)(palette % 12u), m.rosterIndex) : 0;
        ++r.memberCount;
        ++t.selected;
    }
    for (int i = 0; i < 2; ++i)
        ms->teamCopies[i] = ms->teams.side[i].records[0];
}

int Match_LoadTeammateFaces(MatchState *ms) {
    Match_FreeAnimSlots(ms);
    for (int s = 0; s < 2; ++s) {
        const TeamSide &t = ms->teams.side[s];
        // A side of one record has no teammates; the opponent list of a survival side shows none.
        if (t.count <= 1 || (ms->teams.survivalSide && ms->teams.survivalSide != s + 1)) continue;
        const DisplayElem &face = ms->fightScreen.screen.faceTurns[s].teammateFace;
        if (face.kind != ELEM_SPRITE) continue;
        for (int k = 0; k < t.count && k < TEAM_RECORDS; ++k) {
            const TeamRec &r = t.records[k];
            int ri = r.memberCount > 0 ? r.members[0].rosterIndex : -1;
            if (ri < 0 || ri >= g_Roster.count || !g_Roster.entries) continue;
            const RosterEntry &e = g_Roster.entries[ri];
            char def[TK_PATH_MAX * 2];
            std::snprintf(def, sizeof def, "%s%s", e.folder, e.defName);
            TxtParse *tp = TP_Open(def);
            if (!tp) continue; // unreadable: the set stays empty
            char sprite[TK_PATH_MAX] = "";
            if (TP_FindGroup(tp, "Files") >= 0) TP_GetString(tp, "sprite", sprite, sizeof sprite);
            TP_Free(tp);
            if (!sprite[0]) continue;
            char path[TK_PATH_MAX * 2];
            std::snprintf(path, sizeof path, "%s%s", e.folder, sprite);
            Stream *stream = Stream_OpenFile(path, "rb");
            if (!stream) continue;
            const SffSelect select[2] = {{face.group, face.number}, {-1, 0}};
            ms->teammateFaces[s].sets[k] = SFF_ReadSelectedNamed(stream, select, path);
            Stream_Close(stream);
            float scale = 1.0f;
            if (e.cell >= 0 && g_Roster.cells && e.cell < g_Roster.rows * g_Roster.columns)
                scale = g_Roster.cells[e.cell].scale;
            ms->teammateFaces[s].scale[k] = scale > 0 ? scale : 1.0f;
        }
    }
    return 1;
}

void Match_LoadAssets(MatchState *ms) {
    // Players a finished match still holds go first: the new match's copies of the teams replace
    // the records their characters are given back by.
    Match_ReleasePlayers(ms);
    RoundState &rs = ms->round;
    rs.nextPlayerId = 0;
    StatusLog_Printf("Loading match assets...\n");
    if (!Stage_ReadDef(ms, &ms->stage.stage))
        FatalErrorf("Error loading stage: %s\n", ms->stage.selectedPath);
    if (!Stage_Activate(ms, &ms->stage.stage))
        FatalErrorf("Error activating stage: %s\n", ms->stage.selectedPath);
    if (!Match_LoadTeammateFaces(ms)) return;
    Match_AllocHelpers(ms);
    Match_Begin(ms);
    StatusLog_Printf("Match assets initialized OK\n\n");
}

// ---------------------------------------------------------------- what the engine around it reads and sets

PlayerTable *Match_Players(MatchState *ms) {
    return &ms->players;
}

const PlayerTable *Match_Players(const MatchState *ms) {
    return &ms->players;
}

TeamSide *Match_Team(MatchState *ms, int side) {
    return &ms->teams.side[side];
}

const TeamSide *Match_Team(const MatchState *ms, int side) {
    return &ms->teams.side[side];
}

int Match_ArcadeSide(const MatchState *ms) {
    return ms->teams.arcadeSide;
}

int Match_SurvivalSide(const MatchState *ms) {
    return ms->teams.survivalSide;
}

void Match_SetSeriesSides(MatchState *ms, int arcadeSide, int survivalSide) {
    ms->teams.arcadeSide = arcadeSide;
    ms->teams.survivalSide = survivalSide;
}

int Match_SideInput(const MatchState *ms, int side) {
    return ms->teams.sideInput[side];
}

void Match_SetSideInput(MatchState *ms, int side, int player) {
    ms->teams.sideInput[side] = player;
}

int Match_RoundTimer(const MatchState *ms) {
    return ms->round.roundTimer;
}

void Match_SetRoundTimer(MatchState *ms, int ticks) {
    ms->round.roundTimer = ticks;
}

int Match_ToggleFullPower(MatchState *ms) {
    ms->fight.fullPower = !ms->fight.fullPower;
    return ms->fight.fullPower;
}

int Match_SeriesMatch(const MatchState *ms) {
    return ms->round.seriesMatch;
}

int Match_Continued(const MatchState *ms) {
    return ms->round.continued;
}

void Match_SetContinued(MatchState *ms, int continued) {
    ms->round.continued = continued;
}

int Match_SeriesRoundWins(const MatchState *ms, int side) {
    return side == 1 || side == 2 ? ms->round.seriesWins[side] : 0;
}

void Match_CountNextMatch(MatchState *ms) {
    if (!ms->round.continued) ++ms->round.seriesMatch;
    ++ms->round.matchCount;
}

int Match_Ended(const MatchState *ms) {
    return ms->round.matchOver;
}

int Match_Winner(const MatchState *ms) {
    return ms->round.matchWinner;
}

int Match_WinnerRecord(const MatchState *ms) {
    return ms->round.winnerRecord;
}

const char *Match_VictoryQuote(const MatchState *ms) {
    return ms->round.victoryQuote;
}

int Match_Running(const MatchState *ms) {
    return ms->round.assetsLoaded;
}

uint64_t Match_TickHash(const MatchState *ms) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](int64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (uint64_t)(v >> (8 * i)) & 0xff;
            hash *= 1099511628211ull;
        }
    };
    const RoundState &rs = ms->round;
    mix(rs.roundNo), mix((int64_t)rs.state), mix(rs.stateTimer), mix(rs.roundTimer),
        mix((int64_t)rs.rngState);
    PlayerTable_ForActive(&ms->players, [&mix](const PlayerRec *p) {
        mix(p->index), mix(SatTrunc64(p->pos.x * 1000)), mix(SatTrunc64(p->pos.y * 1000)), mix(p->life);
        mix(p->stateno), mix(p->ctrl), mix(p->facing), mix(Proj_Count(p->projs));
    });
    return hash;
}

void Match_WaitForButton(MatchState *ms) {
    ms->fight.waitState = 1;
    ms->fight.waitTimer = 0;
}

int Match_ButtonTaken(const MatchState *ms) {
    return ms->fight.waitState == 2;
}

void Match_EndWait(MatchState *ms) {
    ms->fight.waitState = 0;
    ms->fight.waitTimer = 0;
}
