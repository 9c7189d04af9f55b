// Arcade rules: opponent list, computer teams and palette reservation.
#include "engine/match/arcade.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/match/matchrng.h"
#include "engine/support/log.h"

namespace {

// Draws up the order of computer opponents, fills the opposing side's team records from it and
// tracks which palettes of each character are free. Select_BuildArcadeOrder writes a list ending
// in -1; the functions that read it start at its position and leave that unmoved. Characters
// placed in a team take their palette through Arcade_ReservePalette, which clears a bit in the
// roster entry that Arcade_UnreservePalette can set again. Random choices draw on the one
// generator in ArcadeRules.
RosterEntry *Entry(RosterTable *roster, int index) {
    return index >= 0 && index < roster->count && roster->entries ? &roster->entries[index] : nullptr;
}

bool Available(const RosterEntry *e, int palette) {
    return palette >= 0 && palette < ROSTER_PALETTES && ((e->availablePalettes >> palette) & 1u);
}

// The side the arcade player meets.
TeamSide *OpponentSide(const ArcadeRules &ar) {
    // Any arcadeSide but 2, 0 included, gives side index 1.
    return &ar.teams->side[ar.teams->arcadeSide == 2 ? 0 : 1];
}
const TeamSide *OpponentSide(const MatchTeams *teams) {
    return &teams->side[teams->arcadeSide == 2 ? 0 : 1];
}

// The palette a computer-controlled character asks for.
int ComputerPalette(const ArcadeRules &ar, int rosterIndex) {
    if (Host_AIRandomColor(ar.host)) return (int)(MatchRng_Next(ar.rng) % ROSTER_PALETTES);
    const RosterEntry *e = Entry(ar.roster, rosterIndex);
    // Stored defaults count from 1, so 1 becomes palette 0. A stored 0 gives -1, which
    // Arcade_ReservePalette treats as a request for 0.
    return e ? e->defaultPalettes[0] - 1 : 0;
}

int ListCapacity(const RosterTable *roster) {
    return roster->capacity + ROSTER_ORDER_EXTRA;
}

// The number of members the side's records hold.
int MembersOf(const TeamSide *side) {
    int total = 0;
    for (int r = 0; r < side->count && r < TEAM_RECORDS; ++r)
        total += side->records[r].memberCount;
    return total;
}

void GiveBack(const ArcadeRules &ar, const TeamMember &m) {
    if (m.rosterIndex >= 0 && m.palette >= 0) Arcade_UnreservePalette(ar.roster, m.rosterIndex, m.palette);
}

void FillRandomRecord(const ArcadeRules &ar, TeamRec *rec, int members, int side) {
    rec->mode = members != 1 ? TEAM_SIMUL : TEAM_SINGLE;
    rec->partnerControl = members == 2 ? PARTNER_ALL_COMPUTER : PARTNER_COMPUTER;
    rec->memberCount = members;
    for (int k = 0; k < members; ++k) {
        TeamMember &m = rec->members[k];
        m.controller = side;
        // The two sides take alternate slots: side 0 gets 1, 3 and so on, side 1 gets 2, 4 and so
        // on.
        m.slot = side + 1 + 2 * k;
        m.rosterIndex = ar.roster->count > 0 ? (int)(MatchRng_Next(ar.rng) % (unsigned)ar.roster->count) : -1;
        m.palette = m.rosterIndex >= 0
                        ? Arcade_ReservePalette(ar.roster, ComputerPalette(ar, m.rosterIndex), m.rosterIndex)
                        : -1;
        m.computer = 1;
    }
}

} // namespace

void Arcade_StartOrder(const ArcadeRules &ar) {
    const TeamSide *opponent = OpponentSide(ar);
    // Either a non-single mode or a second record makes the opponents a team, which selects the
    // team match counts.
    const bool team = opponent->records[0].mode != TEAM_SINGLE || opponent->count > 1;
    Select_BuildArcadeOrder(ar, &ar.roster->order, opponent->selected,
                            team ? ar.roster->teamMaxMatches : ar.roster->arcadeMaxMatches);
}

void Select_BuildArcadeOrder(const ArcadeRules &ar, ArcadeOrder *list, int teamSize,
                             const int32_t counts[ROSTER_ORDER_GROUPS]) {
    if (!list || !list->entries) return;
    const RosterTable &roster = *ar.roster;
    const int n = roster.entries ? roster.count : 0;
    const int a = teamSize > 0 ? teamSize : 1;
    std::vector<int> idx((size_t)n);
    for (int i = 0; i < n; ++i)
        idx[(size_t)i] = i;
    for (int pass = 0; pass < 5; ++pass)
        for (int i = 0; i < n; ++i)
            std::swap(idx[(size_t)i], idx[MatchRng_Next(ar.rng) % (unsigned)n]);
    auto order = [&](int i) { return roster.entries[idx[(size_t)i]].order; };
    // Only a strictly smaller order moves forward, so entries of equal order keep their shuffled
    // sequence and the choice within a group stays random.
    for (int end = n - 1; end > 0; --end)
        for (int i = 0; i < end; ++i)
            if (order(i + 1) < order(i)) std::swap(idx[(size_t)i], idx[(size_t)i + 1]);

    // The last entry is kept for the end mark.
    const int room = ListCapacity(&roster) - 1;
    int length = 0, at = 0;
    for (int g = 0; g < ROSTER_ORDER_GROUPS && at < n; ++g) {
        // Passes over orders below the current group; at g = 0 these are the negative ones.
        while (at < n && order(at) < g)
            ++at;
        const int first = at;
        while (at < n && order(at) == g)
            ++at;
        const int members = at - first;
        if (members == 0) continue;
        // Multiplied in 64 bits so that the product cannot overflow; a count of zero or less wants
        // nothing.
        const long long wanted = (long long)a * (counts[g] > 0 ? counts[g] : 0);
        int taken = 0;
        for (int i = first; i < at && taken < wanted && length < room; ++i, ++taken)
            list->entries[length++] = idx[(size_t)i];
        // Completes the group's last team: with a = 2, counts[g] = 3 and 5 members, 6 are wanted,
        // 5 are taken, and one random repeat makes 6. A full list ends this early.
        while (taken % a != 0 && length < room) {
            list->entries[length++] = idx[(size_t)first + MatchRng_Next(ar.rng) % (unsigned)members];
            ++taken;
        }
    }
    list->entries[length] = -1;
    list->length = length;
    list->position = 0;
}

int Arcade_FillOpponents(const ArcadeRules &ar) {
    TeamSide *opponent = OpponentSide(ar);
    const ArcadeOrder &list = ar.roster->order;
    if (!list.entries) return -1;
    // A copy of the position, so calling again without moving it fills in the same opponents.
    int at = list.position, last = -1;
    for (int r = 0; r < opponent->count && r < TEAM_RECORDS; ++r) {
        TeamRec &rec = opponent->records[r];
        for (int k = 0; k < rec.memberCount && k < TEAM_MEMBERS; ++k) {
            // The list can end inside a team; members not reached keep their earlier character and
            // palette.
            if (at < 0 || at >= ListCapacity(ar.roster) || list.entries[at] == -1) return last;
            TeamMember &m = rec.members[k];
            // Given back before the new request, so a character who returns can get the same
            // palette again.
            GiveBack(ar, m);
            m.rosterIndex = list.entries[at++];
            m.palette = Arcade_ReservePalette(ar.roster, ComputerPalette(ar, m.rosterIndex), m.rosterIndex);
            m.computer = 1;
            last = m.rosterIndex;
        }
    }
    return last;
}

int Arcade_NextTeamSize(const MatchTeams *teams, const RosterTable *roster) {
    const ArcadeOrder &list = roster->order;
    if (!list.entries) return 0;
    const int members = MembersOf(OpponentSide(teams));
    int size = 0;
    // Near the end of the list this can come out smaller than the present team, down to 0 at the
    // end mark.
    for (int at = list.position;
         size < members && at >= 0 && at < ListCapacity(roster) && list.entries[at] != -1; ++at)
        ++size;
    return size;
}

int Select_NextTeamChars(const MatchTeams *teams, const RosterTable *roster, int *out, int next) {
    const ArcadeOrder &list = roster->order;
    if (!list.entries || !out) return 0;
    // With next set, the coming team is skipped: at position 4 with two members, reading starts at
    // 6.
    int at = list.position + (next ? Arcade_NextTeamSize(teams, roster) : 0);
    const int members = MembersOf(OpponentSide(teams));
    int n = 0;
    for (; n < members && n < TEAM_RECORDS * TEAM_MEMBERS && at >= 0 && at < ListCapacity(roster) &&
           list.entries[at] != -1;
         ++at)
        out[n++] = list.entries[at];
    return n;
}

void Select_FillRandomTeam(const ArcadeRules &ar, TeamSide *team, int side, int first) {
    if (!team) return;
    int members = team->records[0].memberCount;
    members = members < 0 ? 0 : members > TEAM_MEMBERS ? TEAM_MEMBERS : members;
    team->count = 2;
    team->selected = 2 * members;
    team->current = 0;
    if (first) {
        FillRandomRecord(ar, &team->records[0], members, side);
    } else {
        // Must run before record 0 is overwritten, as the record holds the palettes to give back.
        for (int k = 0; k < team->records[0].memberCount && k < TEAM_MEMBERS; ++k)
            GiveBack(ar, team->records[0].members[k]);
        team->records[0] = team->records[1];
        std::memcpy(team->persist[0], team->persist[1], sizeof team->persist[0]);
        std::memset(team->persist[1], 0, sizeof team->persist[1]);
    }
    // Between matches the old palettes of record 1 are not given back, because record 0 now holds
    // those same members.
    FillRandomRecord(ar, &team->records[1], members, side);
}

void Arcade_FillSurvivalTeam(const ArcadeRules &ar, int side) {
    Select_FillRandomTeam(ar, &ar.teams->side[side], side, 1);
}

int Arcade_ReservePalette(RosterTable *roster, int palette, int rosterIndex) {
    RosterEntry *e = Entry(roster, rosterIndex);
    if (!e) return 0;
    int n = palette >= 0 && palette < ROSTER_PALETTES ? palette : 0;
    StatusLog_Printf("Char %s (%i) request pal %i %X (%X) ->", e->defName, rosterIndex, palette,
                     e->paletteMask, e->availablePalettes);
    // A taken palette from the upper six falls back to its counterpart in the lower six, 8 to 2
    // for example. From here on n is below 6 unless it can be granted at once, which the loops
    // rely on.
    if (!Available(e, n) && n >= 6) n -= 6;
    int granted = -1;
    if (Available(e, n)) granted = n;
    // The first six counting on from the request, then the last six from its place there.
    for (int step = 0, k = n; granted < 0 && step < 6; ++step) {
        k = k + 1 == 6 ? 0 : k + 1;
        if (Available(e, k)) granted = k;
    }
    // With n = 2 this tries 9, 10, 11, 6, 7 and 8.
    for (int step = 0, k = n + 6; granted < 0 && step < 6; ++step) {
        k = k + 1 == 12 ? 6 : k + 1;
        if (Available(e, k)) granted = k;
    }
    // With nothing free, palette 0 is granted again and shared; clearing its bit then changes
    // nothing.
    if (granted < 0) granted = 0;
    e->availablePalettes &= ~(1u << granted);
    StatusLog_Printf(" reserved %i (%X)\n", granted, e->availablePalettes);
    return granted;
}

void Arcade_UnreservePalette(RosterTable *roster, int rosterIndex, int palette) {
    RosterEntry *e = Entry(roster, rosterIndex);
    if (!e) return;
    StatusLog_Printf("Char %s (%i) unreserve pal %i %X %X -> ", e->defName, rosterIndex, palette,
                     e->paletteMask, e->availablePalettes);
    // Only palettes in the entry's mask come back, so a 0 granted as the last resort to an entry
    // without palette 0 does not become available.
    if (palette >= 0 && palette < ROSTER_PALETTES && ((e->paletteMask >> palette) & 1u))
        e->availablePalettes |= 1u << palette;
    StatusLog_Printf("%X\n", e->availablePalettes);
}

void Arcade_UnreserveAll(RosterTable *roster) {
    // Restores the full mask whether or not team members still hold a palette.
    for (int i = 0; i < roster->count && roster->entries; ++i)
        roster->entries[i].availablePalettes = roster->entries[i].paletteMask;
    StatusLog_Printf("Unreserved all palettes\n");
}
