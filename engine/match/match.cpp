// The match's set-up and teardown, and what the engine around it reads and sets of the match (see
// match.h); the sides' players are sides.cpp's.
#include "engine/match/match.h"
#include "engine/support/namehash.h"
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
#include "engine/match/sides.h"
#include "engine/match/stage.h"
#include "engine/characters/charcache.h"
#include "engine/records/chardata.h"
#include "engine/records/fight.h"
#include "engine/graphics/sprarchive.h"
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/match/matchown.h"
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
    for (DeepPtr<PlayerRec> &p : ms->players.slots) {
        if (!p) continue;
        p->chr = nullptr;
        Player_Free(p);
        p = nullptr;
    }
    delete ms;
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

// The match's generator seeded; what the members of each side that is not the arcade player's
// keep between matches cleared; both sides' players made.
void LoadSides(MatchState *ms) {
    Match_Seed(ms, (unsigned)ms->config.matchSeed);
    for (int s = 0; s < 2; ++s)
        if (!(ms->teams.arcadeSide && ms->teams.arcadeSide == s + 1))
            Player_ResetPersistVars(&ms->persist, s + 1);
    for (int s = 0; s < 2; ++s)
        if (!Match_LoadSide(ms, s)) FatalErrorf("Can't load side %i\n", s + 1);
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
    Match_LifeRatios(&ms->teams, ms->config.rules.team1VS2Life);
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

// Every player's power empty (its bar shows it from the round's start, Fight_ResetRound) and its
// rounds not counted yet.
void ClearPlayersPower(MatchState *ms) {
    PlayerTable *pt = &ms->players;
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i) {
        PlayerRec *p = pt->slots[i];
        if (!p) continue;
        if (p->power) *p->power = 0;
        Fight_ShowPower(&ms->fightScreen, p->slot, 0);
        p->roundsExisted = 0;
    }
}

// The match's own counters from the start beside the round machine's (Round_ClearMatchCounters):
// no hit counted, no victory quote chosen.
void ResetMatchCounters(MatchState *ms) {
    RoundState &rs = ms->round;
    rs.matchOver = 0;
    rs.demoTimer = 0;
    Round_ClearMatchCounters(&ms->round);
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
    rs.rng.open = 0;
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
    PalFXList_Clear(&ms->palFX, &ms->stage);
    Match_FreeAnimSlots(ms);
    Match_FreePlayers(ms);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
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
        if (p->kind == PlayerKind::Root) Team_SavePersistVars(&ms->persist, p);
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
        const RosterTable &roster = *Roster_Table();
        m.rosterIndex = roster.count > 0 ? (int)(pick % (uint32_t)roster.count) : -1;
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
    const RosterTable &roster = *Roster_Table();
    for (int s = 0; s < 2; ++s) {
        const TeamSide &t = ms->teams.side[s];
        // A side of one record has no teammates; the opponent list of a survival side shows none.
        if (t.count <= 1 || (ms->teams.survivalSide && ms->teams.survivalSide != s + 1)) continue;
        const DisplayElem &face = ms->fightScreen.screen.faceTurns[s].teammateFace;
        if (face.kind != ELEM_SPRITE) continue;
        for (int k = 0; k < t.count && k < TEAM_RECORDS; ++k) {
            const TeamRec &r = t.records[k];
            int ri = r.memberCount > 0 ? r.members[0].rosterIndex : -1;
            if (ri < 0 || ri >= roster.count || !roster.entries) continue;
            const RosterEntry &e = roster.entries[ri];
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
            if (e.cell >= 0 && roster.cells && e.cell < roster.rows * roster.columns)
                scale = roster.cells[e.cell].scale;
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
    if (!Stage_ReadDef(Match_StageScene(ms), &ms->stage.stage))
        FatalErrorf("Error loading stage: %s\n", ms->stage.selectedPath);
    if (!Stage_Activate(Match_StageScene(ms), &ms->stage.stage))
        FatalErrorf("Error activating stage: %s\n", ms->stage.selectedPath);
    if (!Match_LoadTeammateFaces(ms)) return;
    Match_AllocHelpers(ms);
    Match_Begin(ms);
    StatusLog_Printf("Match assets initialized OK\n\n");
}

// ---------------------------------------------------------------- what the engine around it reads and sets

const PlayerTable *Match_Players(const MatchState *ms) {
    return &ms->players;
}

void Match_SetPlayerActive(MatchState *ms, int index, int on) {
    Player_SetActive(&ms->players, index, on);
}

const TeamSide *Match_Team(const MatchState *ms, int side) {
    return &ms->teams.side[side];
}

void Match_SetTeam(MatchState *ms, int side, const TeamSide *team) {
    ms->teams.side[side] = *team;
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
    // The hash's own start value: the tick hashes that test runs wrote go by it.
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](int64_t v) {
        for (int i = 0; i < 8; ++i)
            hash = NameHash64_Step(hash, (unsigned char)(v >> (8 * i)));
    };
    const RoundState &rs = ms->round;
    mix(rs.roundNo), mix((int64_t)rs.state), mix(rs.stateTimer), mix(rs.roundTimer),
        mix((int64_t)rs.rng.state);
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
