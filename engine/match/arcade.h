// Arcade rules: the arcade opponent list built from the roster's order groups and match counts,
// the computer-controlled teams of arcade and survival series, and the palette reservation that
// keeps two copies of a character in different palettes. The select screen calls them when it
// starts and ends; the match's stage choice and the pre-caching call them between matches.
// Random numbers come from the match generator (Match_Rand). Main thread only.
#pragma once

#include <cstdint>

#include "engine/records/rosterrec.h"
#include "engine/records/teams.h"

struct MatchState;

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

// Builds the roster's arcade list for the side opposite the arcade side: its team size is that
// side's selected count, its counts team.maxmatches when its first record is not a single or it
// has more than one record, else arcade.maxmatches.
void Select_StartArcadeOrder(MatchState *ms);
// Builds `list` from the roster: the roster indexes shuffled (five passes, each position swapped
// with a random one), sorted by order group (a stable sort), then per order group 0..29 up to
// teamSize x counts[group] of its entries, and random repeats of the group until the count
// taken is a multiple of the team size; order -1 never enters. Ends with -1 (the list holds
// roster capacity + 90 entries; nothing is written past them); position 0.
void Select_BuildArcadeOrder(MatchState *ms, ArcadeOrder *list, int teamSize,
                             const int32_t counts[ROSTER_ORDER_GROUPS]);
// Fills every member of the opponent side's records from the arcade list's position (not
// advanced) while the list goes on: roster index, a reserved palette (random with
// ai.randomcolor, else the character's first default), computer-controlled. The last roster
// index placed, or -1.
int Select_FillArcadeOpponents(MatchState *ms);
// The number of arcade list entries the next opponent team takes from the position.
int Select_NextTeamSize(MatchState *ms);
// The roster indexes of the next opponent team (of the one after it when `next` is set) into
// out (room for TEAM_RECORDS x TEAM_MEMBERS); their number, 0 when the list is exhausted.
int Select_NextTeamChars(MatchState *ms, int *out, int next);
// Survival opponents for `team` on side index `side`: two records of random characters with
// reserved palettes, as many members each as the team's first record has. With `first` both
// records are filled; between matches record 1 (with its persistent variables) becomes record 0
// and only record 1 is filled again, the palettes of the opponents just met given back.
void Select_FillRandomTeam(MatchState *ms, TeamSide *team, int side, int first);
// Reserves a palette (0-based) of a roster entry: the one asked for when it is free, else the
// one six lower, else the next free one of the first six counting on from the request, then of
// the last six; palette 0 when none is free. Returns the palette granted.
int Select_ReservePalette(int palette, int rosterIndex);
// Gives a palette back (only one of the entry's palettes).
void Select_UnreservePalette(int rosterIndex, int palette);
// Every palette of every roster entry becomes available again ("Unreserved all palettes\n").
void Select_UnreserveAll(void);
