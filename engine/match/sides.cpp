// The sides of a match in play: their players made from the team records in play, loaded and
// freed, their life and their part of a round's start (see sides.h). Below the match's set-up
// and the round machine, which call it; it calls neither.
#include "engine/match/sides.h"

#include <cstring>

#include "engine/characters/charcache.h"
#include "engine/characters/player.h"
#include "engine/characters/playerinput.h"
#include "engine/match/fightscreen.h"
#include "engine/match/palfxlist.h"
#include "engine/match/stage.h"
#include "engine/records/chardata.h"
#include "engine/support/log.h"
#include "engine/support/util.h"

namespace {

// The player table's entry of slot n (slots 1..4 are the root players; entry 0 stays empty).
DeepPtr<PlayerRec> &SlotRef(const SideScene &sc, int n) {
    return sc.players->slots[n];
}

// The root player of slot 1..4, or null.
PlayerRec *Root(PlayerTable *players, int slot) {
    return slot >= 1 && slot <= 4 ? players->slots[slot].get() : nullptr;
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The player's life set outright: its copies follow at once (the life bars show it from the
// fight screen's reset at the round's start, Fight_ResetRound).
void CopyLife(PlayerRec *p) {
    p->lifeCopy[0] = p->lifeCopy[1] = p->life;
}

} // namespace

void Team_SavePersistVars(PersistVars *persist, PlayerRec *p) {
    if (p->teamSide >= 1 && p->teamSide <= 2 && p->teamSideIndex >= 0 && p->teamSideIndex < TEAM_RECORDS &&
        p->teamMember >= 0 && p->teamMember < TEAM_MEMBERS)
        Player_SavePersistVars(p, Player_PersistBlock(persist, p->teamSide, p->teamSideIndex, p->teamMember));
}

// ---------------------------------------------------------------- life

void Team_SetLife(const SideScene &sc, TeamSide *side, int force) {
    int si = side == &sc.teams->side[1] ? 1 : 0;
    const TeamRec &rec = sc.teamCopies[si];
    for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
        PlayerRec *p = Root(sc.players, rec.members[m].slot);
        if (!p || !p->chr) continue;
        int max = Player_LifeMaximum(p, sc.config->rules.lifeOption, side->lifeRatio);
        p->lifeMax = max;
        if (p->life > max || force) {
            p->life = max;
            CopyLife(p);
        }
    }
}

void Match_LifeRatios(MatchTeams *teams, int team1VS2Life) {
    float strength[2];
    int pct = Clamp(team1VS2Life, 100, 300);
    for (int s = 0; s < 2; ++s) {
        const TeamRec &r = teams->side[s].records[0];
        int wins = teams->side[s].winsNeeded > 0 ? teams->side[s].winsNeeded : 1;
        strength[s] = (float)r.memberCount / (float)wins;
        if (r.mode == TEAM_SIMUL) strength[s] *= (float)pct / 200.0f;
    }
    if (strength[1] <= 0) return;
    float ratio = strength[0] / strength[1];
    if (ratio >= 1.0f)
        teams->side[0].lifeRatio = 1.0f / ratio;
    else if (ratio > 0)
        teams->side[1].lifeRatio = ratio;
}

// ---------------------------------------------------------------- players

int Team_CreatePlayers(const SideScene &sc, int si) {
    TeamSide &side = sc.teams->side[si];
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
    PlayerTable *t = sc.players;
    for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
        const TeamMember &mem = rec.members[m];
        if (!chars[m] || mem.slot < 1 || mem.slot > 4) continue;
        PlayerRec *p = Player_Create(chars[m], sc.fight);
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
        Player_LoadPersistVars(p, Player_PersistBlock(sc.persist, si + 1, side.current, m));
        p->aiOn = mem.computer;
        p->palNo = mem.palette < 0 ? 0 : mem.palette;
        const int *keys =
            mem.controller == 0 || mem.controller == 1 ? sc.config->keySets[mem.controller] : nullptr;
        if (keys) std::memcpy(p->keySet, keys, sizeof p->keySet);
        PalFXList_SlotMask(n, p->slotMask);
        SlotRef(sc, n) = p;
        if (m == 0) t->leaders[si] = p;
        if (t->maxIndex < n) t->maxIndex = n;
        Player_SetActive(sc.players, n, 1);
        Char_CheckRequired(p);
    }
    return 1;
}

int Team_FreePlayers(const SideScene &sc, int si) {
    const TeamRec &rec = sc.teamCopies[si];
    PlayerTable *t = sc.players;
    for (int m = 0; m < rec.memberCount && m < TEAM_MEMBERS; ++m) {
        int n = rec.members[m].slot;
        if (n < 1 || n > 4) continue;
        PlayerRec *p = SlotRef(sc, n);
        if (!p) continue;
        if (p->enabled) Player_SetActive(sc.players, n, 0);
        Team_SavePersistVars(sc.persist, p);
        Player_Unlink(p);
        if (t->leaders[si] == p) t->leaders[si] = nullptr;
        Player_Free(p);
        Char_CacheRelease(rec.members[m].rosterIndex, 0);
        SlotRef(sc, n) = nullptr;
    }
    return 1;
}

int Team_LoadSide(const SideScene &sc, int si) {
    Precache_Wait(); // the side's characters come from the cache
    PlayerRec *first = Root(sc.players, si + 1);
    int hadPower = first != nullptr && first->power != nullptr;
    int power = hadPower ? *first->power : 0;
    Team_FreePlayers(sc, si);
    sc.teamCopies[si] = sc.teams->side[si].records[sc.teams->side[si].current];
    if (!Team_CreatePlayers(sc, si)) return 0;
    PlayerRec *p = Root(sc.players, si + 1);
    if (hadPower && p && p->power) {
        *p->power = power;
        // (shown at once by the fight screen's reset at the round's start that follows)
        Fight_ShowPower(sc.fightScreen, p->slot, power);
    }
    if (Host_StressTest(sc.host) || Host_DemoMode(sc.host))
        for (int s = 0; s < 2; ++s) {
            TeamRec &r = sc.teams->side[s].records[sc.teams->side[s].current];
            for (int m = 0; m < r.memberCount && m < TEAM_MEMBERS; ++m) {
                r.members[m].computer = 1;
                PlayerRec *q = Root(sc.players, r.members[m].slot);
                if (q) q->aiOn = 1;
            }
            sc.teamCopies[s] = r;
        }
    return 1;
}

// ---------------------------------------------------------------- start and rounds

void Match_PlaceRootPlayers(PlayerTable *players, const StageVars *stage, const MatchHost *host) {
    const StageRec &st = stage->stage;
    double f = Stage_CoordFactor(stage, host);
    for (int n = 1; n <= 4; ++n) {
        PlayerRec *p = Root(players, n);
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

// A round's start calls into the players' files more than once here: each root player's reset
// and its round's steps (below), the sides' life (Team_SetLife, the life maximum), then the
// placing (Match_PlaceRootPlayers, which mirrors the keys of a player it turns round).
void Team_ResetRound(const SideScene &sc, bool refill) {
    const MatchConfig &c = *sc.config;
    PlayerTable *t = sc.players;
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i) {
        PlayerRec *p = t->slots[i];
        if (!p) continue;
        // The input locks the last round's end set (every player's, and only the winners' were
        // lifted) end with it: both sides, and the helpers made later, play the new round.
        p->inputLock = 0;
        if (!p->chr) continue;
        if (p->kind != PlayerKind::Root) {
            if (p->enabled) Player_SetActive(sc.players, i, 0);
            continue;
        }
        int power = p->power ? *p->power : 0;
        int computer = p->aiOn;
        int life = p->life;
        // The player's own reset (which sets its animation and clears its keys), then the
        // round's steps a reset outside a round (a helper's, a posed player's) does not take: the
        // round's first state and the keys held now.
        Player_Reset(p);
        Player_ChangeState(5900, p); // a missing state is entered with a warning
        PlayerInput_Poll(p->fight, &p->input, p->keySet);
        p->aiOn = computer;
        if (p->power) *p->power = power;
        int si = p->teamSide - 1;
        if (si >= 0 && si < 2 && !sc.teams->side[si].refillLife && !refill) p->life = life;
        p->lifeCopy[0] = p->lifeCopy[1] = p->life;
    }
    Team_SetLife(sc, &sc.teams->side[0], 0);
    Team_SetLife(sc, &sc.teams->side[1], 0);
    Match_PlaceRootPlayers(sc.players, sc.stage, sc.host);
    for (int s = 0; s < 2; ++s) {
        const TeamRec &r = sc.teamCopies[s];
        double sum = 0;
        int n = 0;
        for (int m = 0; m < r.memberCount && m < TEAM_MEMBERS; ++m) {
            PlayerRec *p = Root(sc.players, r.members[m].slot);
            if (!p) continue;
            sum += (double)p->life / (p->lifeMax > 0 ? p->lifeMax : 1);
            ++n;
        }
        sc.teams->side[s].startLife = n ? (float)(sum / n) : 0.0f;
    }
    for (int i = 0; i < PLAYER_TABLE_SLOTS; ++i)
        if (t->slots[i]) t->slots[i]->ctrl = 0;
    for (int n = 1; n <= 4; ++n) {
        PlayerRec *p = Root(sc.players, n);
        if (!p) continue;
        if (c.launch.ai[n - 1] >= 0) p->aiOn = 1;
        if (c.launch.life[n - 1] >= 0) {
            int life = c.launch.life[n - 1] < 1 ? 1 : c.launch.life[n - 1];
            p->life = p->lifeMax = life;
            CopyLife(p);
        }
        if (c.launch.power[n - 1] >= 0 && p->power) {
            // No more than the fighter holds: the command line's number is taken as its most.
            int power = c.launch.power[n - 1];
            const int most = p->powerMax ? *p->powerMax : power;
            if (power > most) {
                StatusLog_Message("Warning: -p%i.power %i is more than %s holds: %i\n", n, power, p->name,
                                  most);
                power = most;
            }
            *p->power = power;
            // (the fight screen's reset, the round's start's last step, shows it at once)
            Fight_ShowPower(sc.fightScreen, p->slot, power);
        }
    }
}
