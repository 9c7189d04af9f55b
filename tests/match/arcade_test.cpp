// The arcade rules over rosters made by the tests, with the match generator seeded: the arcade
// opponent list, the opponents it places, the survival teams and the palette reservation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/match/arcade.h"
#include "engine/match/matchhost.h"
#include "engine/match/roster.h"
#include "engine/match/match.h"
#include "engine/support/log.h"
#include "tests/match/match_fixture.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

class ArcadeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        if (!StatusLog_Get()) StatusLog_Open();
        host.values.aiRandomColor = &randomColour;
        host.Install();
        ms->teams = MatchTeams{};
        Match_Seed(ms, 12345);
    }
    void TearDown() override { CharInfo_Free(); }

    // A roster of characters in these order groups, every palette usable, pal.defaults 3,2,1,4.
    void MakeRoster(const std::vector<int> &orders, uint32_t mask = 0xFFF) {
        ASSERT_EQ(Roster_Init(tkt::Match().imports.host), 1);
        ASSERT_LE(orders.size(), (size_t)Roster_Writable()->capacity);
        for (size_t i = 0; i < orders.size(); ++i) {
            RosterEntry &e = Roster_Writable()->entries[i];
            std::snprintf(e.defName, sizeof e.defName, "c%zu.def", i);
            e.order = orders[i];
            e.paletteMask = e.availablePalettes = mask;
            const int defaults[4] = {3, 2, 1, 4};
            std::memcpy(e.defaultPalettes, defaults, sizeof defaults);
        }
        Roster_Writable()->count = (int)orders.size();
    }
    std::vector<int> List() const {
        std::vector<int> out;
        for (int i = 0; Roster_Writable()->order.entries[i] != -1; ++i)
            out.push_back(Roster_Writable()->order.entries[i]);
        return out;
    }
    std::vector<int> Build(int teamSize, std::vector<int32_t> counts) {
        MatchState *ms = &tkt::Match();
        counts.resize(ROSTER_ORDER_GROUPS, 0);
        Select_BuildArcadeOrder(Match_ArcadeRules(ms), &Roster_Writable()->order, teamSize, counts.data());
        EXPECT_EQ(Roster_Writable()->order.position, 0);
        std::vector<int> list = List();
        EXPECT_EQ(Roster_Writable()->order.length, (int)list.size());
        return list;
    }
    void SetOpponent(int records, int members, int mode = TEAM_SINGLE) {
        MatchState *ms = &tkt::Match();
        ms->teams.arcadeSide = 1;
        TeamSide &side = ms->teams.side[1];
        side.count = records;
        side.selected = records * members;
        for (int r = 0; r < records; ++r) {
            side.records[r].mode = mode;
            side.records[r].memberCount = members;
            for (int k = 0; k < members; ++k)
                side.records[r].members[k] = TeamMember{2 + 2 * k, -1, -1, 1, 1};
        }
    }
    uint32_t Available(int i) const { return Roster_Writable()->entries[i].availablePalettes; }

    mt::TestHost host;
    int randomColour = 0;
};

// The order list: groups in ascending order, up to team size x the group's count of each, with
// random repeats of the group up to a multiple of the team size; order -1 never enters.
TEST_F(ArcadeTest, ArcadeOrderList) {
    struct Case {
        const char *what;
        std::vector<int> orders;
        int teamSize;
        std::vector<int32_t> counts;
        std::vector<int> perGroup; // entries taken from groups 0, 1, 2 ...
    } cases[] = {
        {"team of 3, count 2, five of group 0: all five and one repeat", {0, 0, 0, 0, 0}, 3, {2}, {6}},
        {"team of 2, count 1, three of group 0: two, no repeat", {0, 0, 0}, 2, {1}, {2}},
        {"order -1 stays out", {-1, 0, -1, 0}, 1, {5}, {2}},
        {"groups in order, each up to its count", {2, 0, 1, 1, 0, 1}, 1, {1, 2, 5}, {1, 2, 1}},
        {"a group counted 0 gives none", {0, 1, 1, 2}, 1, {1, 0, 1}, {1, 0, 1}},
        {"a team of 0 counts as 1", {0, 0, 0}, 0, {2}, {2}},
        {"team of 4, count 1, one of group 3: three repeats",
         {3, 5},
         4,
         {0, 0, 0, 1, 0, 9},
         {0, 0, 0, 4, 0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MakeRoster(c.orders);
        std::vector<int> list = Build(c.teamSize, c.counts);
        size_t at = 0;
        for (size_t g = 0; g < c.perGroup.size(); ++g) {
            std::set<int> distinct;
            for (int k = 0; k < c.perGroup[g]; ++k, ++at) {
                ASSERT_LT(at, list.size());
                EXPECT_EQ(Roster_Writable()->entries[list[at]].order, (int)g) << "entry " << at;
                distinct.insert(list[at]);
            }
            // Repeats only once every entry of the group that the count allows has been taken.
            int members = (int)std::count(c.orders.begin(), c.orders.end(), (int)g);
            int allowed = std::max(c.teamSize, 1) * (g < c.counts.size() ? c.counts[g] : 0);
            EXPECT_EQ((int)distinct.size(), std::min(members, std::min(allowed, c.perGroup[g])));
        }
        EXPECT_EQ(at, list.size());
    }
}

// The list depends on the seed only: the same seed gives the same list, the shuffle differs
// between seeds.
TEST_F(ArcadeTest, ArcadeOrderFollowsTheSeed) {
    MatchState *ms = &tkt::Match();
    MakeRoster(std::vector<int>(12, 0));
    std::set<std::vector<int>> lists;
    for (unsigned seed : {1u, 2u, 3u, 77u}) {
        Match_Seed(ms, seed);
        std::vector<int> a = Build(1, {12});
        Match_Seed(ms, seed);
        EXPECT_EQ(Build(1, {12}), a) << seed;
        lists.insert(a);
    }
    EXPECT_EQ(lists.size(), 4u);
}

// Thirty groups with a team of four: every group padded to four stays inside the list.
TEST_F(ArcadeTest, ArcadeOrderStaysInsideItsList) {
    std::vector<int> orders;
    for (int i = 0; i < 32; ++i)
        orders.push_back(i < 30 ? i : 0);
    MakeRoster(orders);
    std::vector<int> list = Build(4, std::vector<int32_t>(ROSTER_ORDER_GROUPS, 9));
    EXPECT_EQ(list.size(), 4u * 30u);
    EXPECT_LE((int)list.size() + 1, Roster_Writable()->capacity + ROSTER_ORDER_EXTRA);
}

// The opponent's team decides the counts: a single fighter meets arcade.maxmatches, a simul team
// or a list of records team.maxmatches.
TEST_F(ArcadeTest, StartArcadeOrderChoosesTheCounts) {
    MatchState *ms = &tkt::Match();
    MakeRoster(std::vector<int>(8, 0));
    Roster_Writable()->arcadeMaxMatches[0] = 3;
    Roster_Writable()->teamMaxMatches[0] = 2;
    struct Case {
        int records, members, mode;
        size_t length;
    } cases[] = {{1, 1, TEAM_SINGLE, 3}, {1, 2, TEAM_SIMUL, 4}, {3, 1, TEAM_SINGLE, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.records * 10 + c.members);
        SetOpponent(c.records, c.members, c.mode);
        Select_StartArcadeOrder(ms);
        EXPECT_EQ(List().size(), c.length);
    }
}

// Opponents from the list's position: roster index, the first default palette (or a random one
// with ai.randomcolor) reserved, computer-controlled; earlier palettes are given back; the
// position does not move.
TEST_F(ArcadeTest, FillArcadeOpponents) {
    MatchState *ms = &tkt::Match();
    MakeRoster({0, 0, 0, 0});
    SetOpponent(1, 2, TEAM_SIMUL);
    const int32_t list[] = {2, 3, 2, -1};
    std::memcpy(Roster_Writable()->order.entries, list, sizeof list);
    TeamRec &rec = ms->teams.side[1].records[0];
    rec.members[0].rosterIndex = 1;
    rec.members[0].palette = Select_ReservePalette(5, 1);
    EXPECT_EQ(Available(1), 0xFFFu & ~(1u << 5));

    EXPECT_EQ(Select_FillArcadeOpponents(ms), 3);
    EXPECT_EQ(Available(1), 0xFFFu) << "the earlier palette is given back";
    EXPECT_EQ(rec.members[0].rosterIndex, 2);
    EXPECT_EQ(rec.members[1].rosterIndex, 3);
    EXPECT_EQ(rec.members[0].palette, 2);
    EXPECT_EQ(rec.members[1].palette, 2);
    EXPECT_EQ(Available(2), 0xFFFu & ~(1u << 2));
    EXPECT_EQ(rec.members[0].computer, 1);
    EXPECT_EQ(Roster_Writable()->order.position, 0);

    // From position 2 the list ends after one character: the second member keeps its place.
    Roster_Writable()->order.position = 2;
    EXPECT_EQ(Select_FillArcadeOpponents(ms), 2);
    EXPECT_EQ(rec.members[0].rosterIndex, 2);
    EXPECT_EQ(rec.members[0].palette, 2) << "its own palette was given back first";
    EXPECT_EQ(rec.members[1].rosterIndex, 3);

    // Random colours come from the match generator.
    randomColour = 1;
    Roster_Writable()->order.position = 0;
    Select_UnreserveAll();
    Match_Seed(ms, 99);
    const unsigned first = Match_Rand(ms) % 12, second = Match_Rand(ms) % 12;
    Match_Seed(ms, 99);
    EXPECT_EQ(Select_FillArcadeOpponents(ms), 3);
    EXPECT_EQ(rec.members[0].palette, (int)first);
    EXPECT_EQ(rec.members[1].palette, (int)second);

    Roster_Writable()->order.entries[0] = -1;
    EXPECT_EQ(Select_FillArcadeOpponents(ms), -1);
}

// The next opponent team (or the one after it) takes as many list entries as the opponent side
// has members.
TEST_F(ArcadeTest, NextTeams) {
    MatchState *ms = &tkt::Match();
    MakeRoster({0, 0, 0, 0, 0});
    SetOpponent(2, 1);
    const int32_t list[] = {4, 3, 2, 1, 0, -1};
    std::memcpy(Roster_Writable()->order.entries, list, sizeof list);
    int out[16];
    struct Case {
        int position, next;
        std::vector<int> chars;
    } cases[] = {{0, 0, {4, 3}}, {0, 1, {2, 1}}, {4, 0, {0}}, {4, 1, {}}, {5, 0, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position * 10 + c.next);
        Roster_Writable()->order.position = c.position;
        if (!c.next) {
            EXPECT_EQ(Select_NextTeamSize(ms), (int)c.chars.size());
        }
        int n = Select_NextTeamChars(&ms->teams, Roster_Table(), out, c.next);
        EXPECT_EQ(std::vector<int>(out, out + n), c.chars);
    }
}

// Palette reservation: the palette asked for, the one six lower, the next free one of the first
// six, then of the last six, else palette 0.
TEST_F(ArcadeTest, PaletteReservation) {
    struct Case {
        const char *what;
        uint32_t mask;  // usable palettes
        uint32_t taken; // reserved before
        int request, granted;
    } cases[] = {
        {"free: granted", 0xFFF, 0, 4, 4},
        {"last six taken: six lower", 0xFFF, 1u << 8, 8, 2},
        {"both taken: on from the request in the first six", 0xFFF, (1u << 8) | (1u << 2), 8, 3},
        {"first six wrap round", 0xFFF, (1u << 5) | 1u, 5, 1},
        {"then the last six, from the request's place", 0xFC0 | 0x03F, 0x03F | (1u << 10), 10, 11},
        {"the last six wrap round", 0xFFF, 0x03F | (1u << 9) | (1u << 10) | (1u << 11), 9, 6},
        {"none free: palette 0", 0xFFF, 0xFFF, 7, 0},
        {"only palette 0, free", 0x001, 0, 6, 0},
        {"only palette 0, taken", 0x001, 0x001, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MakeRoster({0}, c.mask);
        Roster_Writable()->entries[0].availablePalettes = c.mask & ~c.taken;
        EXPECT_EQ(Select_ReservePalette(c.request, 0), c.granted);
        EXPECT_EQ(Available(0), c.mask & ~c.taken & ~(1u << c.granted));
    }
    // Two players choosing the same character with the same button get different palettes.
    MakeRoster({0});
    EXPECT_EQ(Select_ReservePalette(0, 0), 0);
    EXPECT_EQ(Select_ReservePalette(0, 0), 1);
    // Giving back: only a usable palette returns; everything returns when the select screen starts.
    MakeRoster({0}, 0x00F);
    Select_ReservePalette(1, 0);
    Select_ReservePalette(2, 0);
    Arcade_UnreservePalette(Roster_Writable(), 0, 9);
    EXPECT_EQ(Available(0), 0x009u);
    Arcade_UnreservePalette(Roster_Writable(), 0, 1);
    EXPECT_EQ(Available(0), 0x00Bu);
    Select_UnreserveAll();
    EXPECT_EQ(Available(0), 0x00Fu);
}

// Survival opponents: at select exit both records are filled; between matches the next team
// moves up with its persistent variables and only the one after it is drawn again.
TEST_F(ArcadeTest, SurvivalTeams) {
    MatchState *ms = &tkt::Match();
    MakeRoster({0, 0, 0, 0, 0, 0, 0, 0});
    TeamSide side;
    std::memset(&side, 0, sizeof side);
    side.records[0].memberCount = 2;
    Match_Seed(ms, 4242);
    Select_FillRandomTeam(Match_ArcadeRules(ms), &side, 1, 1);
    EXPECT_EQ(side.count, 2);
    EXPECT_EQ(side.selected, 4);
    EXPECT_EQ(side.current, 0);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(side.records[r].mode, TEAM_SIMUL);
        EXPECT_EQ(side.records[r].partnerControl, PARTNER_ALL_COMPUTER);
        EXPECT_EQ(side.records[r].memberCount, 2);
        for (int k = 0; k < 2; ++k) {
            const TeamMember &m = side.records[r].members[k];
            EXPECT_EQ(m.slot, 2 + 2 * k);
            EXPECT_EQ(m.controller, 1);
            EXPECT_EQ(m.computer, 1);
            ASSERT_GE(m.rosterIndex, 0);
            ASSERT_LT(m.rosterIndex, 8);
            EXPECT_EQ(Available(m.rosterIndex) & (1u << m.palette), 0u) << "reserved";
        }
    }
    // The same seed draws the same teams.
    TeamSide again;
    std::memset(&again, 0, sizeof again);
    again.records[0].memberCount = 2;
    Select_UnreserveAll();
    Match_Seed(ms, 4242);
    Select_FillRandomTeam(Match_ArcadeRules(ms), &again, 1, 1);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(again.records[r].members[k].rosterIndex, side.records[r].members[k].rosterIndex);

    // Between matches.
    const TeamRec next = side.records[1];
    side.persist[1][0].vars[3] = 77;
    side.persist[0][0].vars[3] = 5;
    const TeamMember met = side.records[0].members[0];
    Select_FillRandomTeam(Match_ArcadeRules(ms), &side, 1, 0);
    EXPECT_EQ(std::memcmp(&side.records[0], &next, sizeof next), 0);
    EXPECT_EQ(side.persist[0][0].vars[3], 77);
    EXPECT_EQ(side.persist[1][0].vars[3], 0);
    EXPECT_EQ(side.records[1].memberCount, 2);
    EXPECT_NE(Available(met.rosterIndex) & (1u << met.palette), 0u)
        << "the opponent just met gives its palette back";

    // A single-member team, and an empty roster.
    std::memset(&side, 0, sizeof side);
    side.records[0].memberCount = 1;
    Select_FillRandomTeam(Match_ArcadeRules(ms), &side, 0, 1);
    EXPECT_EQ(side.records[1].mode, TEAM_SINGLE);
    EXPECT_EQ(side.records[1].members[0].slot, 1);
    EXPECT_EQ(side.selected, 2);
    MakeRoster({});
    Select_FillRandomTeam(Match_ArcadeRules(ms), &side, 0, 1);
    EXPECT_EQ(side.records[0].members[0].rosterIndex, -1);
    EXPECT_EQ(side.records[0].members[0].palette, -1);
}

} // namespace
