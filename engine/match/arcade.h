// Arcade rules: the arcade opponent list built from the roster's order groups and match counts,
// the computer-controlled teams of arcade and survival series, and the palette reservation that
// keeps two copies of a character in different palettes. The select screen calls them when it
// starts and ends; the match's stage choice and the pre-caching call them between matches.
// Random numbers come from the match's generator (matchrng.h). What the engine around the match
// calls of them is declared in match.h (the Select_ functions there hand the arcade rules the
// match's teams, generator, roster and host); here the rules themselves, each handed the records
// it reads and changes. Main thread only.
#pragma once

#include <cstdint>

#include "engine/match/matchhost.h"
#include "engine/records/fight.h"
#include "engine/records/rosterrec.h"
#include "engine/records/teams.h"

// The teams of the coming series and the roles of the sides: the select screen fills them, the
// arcade rules and the match read them.
struct MatchTeams {
    TeamSide side[2];
    int arcadeSide;   // side number (1, 2) of the arcade player, 0 outside arcade play
    int survivalSide; // side number of the survival player, 0 outside survival play
    // The input assignment of each side (side index 0, 1): the player (0 or 1) whose buttons the
    // continue, result and win screens take for that side. The select screen sets it from the
    // player who chose the side, the demo teams give side i the player i.
    int sideInput[2] = {0, 1};
};

// What the arcade rules read and change: the sides' teams, the match's generator (kept in the
// round's values), the roster (its entries with their palettes, the arcade list and the match
// counts) and the host (ai.randomcolor).
struct ArcadeRules {
    MatchTeams *teams;
    MatchRng *rng;
    RosterTable *roster;
    const MatchHost *host;
};

// Builds `list` from the roster: the roster indexes shuffled (five passes, each position swapped
// with a random one), sorted by order group (a stable sort), then per order group 0..29 up to
// teamSize x counts[group] of its entries, and random repeats of the group until the count
// taken is a multiple of the team size; order -1 never enters. Ends with -1 (the list holds
// roster capacity + 90 entries; nothing is written past them); position 0.
void Select_BuildArcadeOrder(const ArcadeRules &ar, ArcadeOrder *list, int teamSize,
                             const int32_t counts[ROSTER_ORDER_GROUPS]);
// The roster indexes of the next opponent team (of the one after it when `next` is set) of the
// roster's arcade list into out (room for TEAM_RECORDS x TEAM_MEMBERS); their number, 0 when the
// list is exhausted.
int Select_NextTeamChars(const MatchTeams *teams, const RosterTable *roster, int *out, int next);
// The arcade list for the side opposite the arcade side (Select_StartArcadeOrder, match.h), the
// opponents filled from it (Select_FillArcadeOpponents), the next opponent team's size
// (Select_NextTeamSize), the first survival opponents of side index `side`
// (Select_FillSurvivalTeam).
void Arcade_StartOrder(const ArcadeRules &ar);
int Arcade_FillOpponents(const ArcadeRules &ar);
int Arcade_NextTeamSize(const MatchTeams *teams, const RosterTable *roster);
void Arcade_FillSurvivalTeam(const ArcadeRules &ar, int side);
// Survival opponents for `team` on side index `side`: two records of random characters with
// reserved palettes, as many members each as the team's first record has. With `first` both
// records are filled; between matches record 1 (with its persistent variables) becomes record 0
// and only record 1 is filled again, the palettes of the opponents just met given back.
void Select_FillRandomTeam(const ArcadeRules &ar, TeamSide *team, int side, int first);
// In arcade play, the characters of the next opponent team (of the one after it when `next` is
// set) queued for the character cache's pre-caching thread (precacheteam.cpp; Precache_QueueTeam,
// match.h, says how many and when).
int Arcade_PrecacheTeam(const MatchTeams *teams, const RosterTable *roster, int next);
// The palettes of the roster's entries: one reserved (Select_ReservePalette, match.h, says which
// is granted), one given back (only one of the entry's palettes), every one available again.
int Arcade_ReservePalette(RosterTable *roster, int palette, int rosterIndex);
void Arcade_UnreservePalette(RosterTable *roster, int rosterIndex, int palette);
void Arcade_UnreserveAll(RosterTable *roster);
