// The match's parts, each handed a record the test makes of its own records alone, without a
// match state: the round machine (a button's skip, the end-of-match test, the round's timer, the
// win icons, a round run from its intro to its end under the controllers' flags), the arcade
// rules over a roster and a generator of their own, the sides' life over teams and players of
// their own, the camera following players of its own
// table on a stage of its own, the camera's conversions and the fight screen's combo counter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/characters/player.h"
#include "engine/match/arcade.h"
#include "engine/match/camera.h"
#include "engine/match/fightdraw.h"
#include "engine/match/matchhost.h"
#include "engine/match/matchrng.h"
#include "engine/match/roster.h"
#include "engine/match/round.h"
#include "engine/match/sides.h"
#include "engine/match/stage.h"
#include "engine/records/chardata.h"
#include "engine/records/playerrec.h"

namespace {

// What the round machine asks of the engine around it: the fades it starts (frames, out), the
// screens it clears and presents.
struct Loop {
    static std::vector<std::pair<int, int>> fades;
    static int presented;
    static void StartFade(int frames, int out) { fades.emplace_back(frames, out); }
    static int FadeRunning(void) { return 0; }
    static void ClearAndPresent(int times) { presented += times; }
};
std::vector<std::pair<int, int>> Loop::fades;
int Loop::presented = 0;

// A round machine over records of its own: the round, the controllers' flags, a fight screen of
// the given times, an empty player table (or the test's players), the two sides' teams (one
// record of one member each, two round wins needed, no draw allowed), an empty roster and
// stage, the rules of a fight without a match.
struct Round {
    RoundState round{};
    uint8_t flags[MATCH_ASSERT_FLAGS] = {};
    std::unique_ptr<FightVars> fightScreen{new FightVars{}};
    PlayerTable players{};
    MatchTeams teams{};
    TeamRec copies[2]{};
    RosterTable roster{};
    StageVars stage{};
    MatchRules rules{};
    MatchImports imports{};
    int playersPosed = 0, roundTime = 0, overWinTime = 45;

    Round() {
        PlayerTable_Clear(&players);
        MatchRules_InitNeutral(&rules);
        imports.version = MATCH_IMPORTS_VERSION;
        imports.startFade = Loop::StartFade;
        imports.fadeRunning = Loop::FadeRunning;
        imports.clearAndPresent = Loop::ClearAndPresent;
        imports.host = MatchHost_Neutral();
        FightRound &r = fightScreen->screen.round;
        r.startWaitTime = 2;
        r.introTime = 3;
        r.ctrlTime = 1;
        r.overWaitTime = 5;
        r.overHitTime = 10;
        r.overWinTime = overWinTime;
        r.overTime = 60;
        r.slowTime = 0;
        fightScreen->screen.time.framesPerCount = 4;
        for (int s = 0; s < 2; ++s) {
            TeamSide &side = teams.side[s];
            side.count = 1;
            side.records[0].memberCount = 1;
            side.records[0].members[0].slot = s + 1;
            side.winsNeeded = 2;
            copies[s] = side.records[0];
        }
        round.roundNo = 1;
        round.pauseIndex = -1;
        Loop::fades.clear();
        Loop::presented = 0;
    }
    RoundMachine Machine() {
        return RoundMachine{&round, flags,  playersPosed, roundTime, overWinTime, fightScreen.get(), &players,
                            &teams, copies, &roster,      &stage,    &rules,      &imports};
    }
};

// A button press skips the intro once (the fade in shorter after the first round) and moves the
// round's end on to 17 ticks before its last; on a screen that poses the players it does nothing.
TEST(RoundMachineAlone, ButtonSkipsTheIntroOnceAndTheRoundsEnd) {
    struct Case {
        const char *name;
        RoundPhase state;
        int stateTimer, introCounter, roundNo, introSkip, posed;
        int skipAsked, fade; // introSkip after, the fade asked (0 none)
        int stateTimerAfter, overSkip;
    } cases[] = {
        {"in the first round's intro", RoundPhase::Intro, 5, 0, 1, 0, 0, 1, 12, 5, 0},
        {"in a later round's intro", RoundPhase::Intro, 5, 0, 2, 0, 0, 1, 6, 5, 0},
        {"before the pre-intro's third tick", RoundPhase::PreIntro, 2, 0, 1, 0, 0, 0, 0, 2, 0},
        {"after it", RoundPhase::PreIntro, 3, 0, 1, 0, 0, 1, 12, 3, 0},
        {"once the round's call is past", RoundPhase::Intro, 5, 3, 1, 0, 0, 0, 0, 5, 0},
        {"once already asked", RoundPhase::Intro, 5, 0, 1, 1, 0, 1, 0, 5, 0},
        {"while the players are posed", RoundPhase::Intro, 5, 0, 1, 0, 1, 0, 0, 5, 0},
        {"at the round's end past the win pose", RoundPhase::Over, 50, 0, 1, 0, 0, 0, 0, 83, 1},
        {"before the win pose", RoundPhase::Over, 45, 0, 1, 0, 0, 0, 0, 45, 0},
        {"in its last 17 ticks", RoundPhase::Over, 90, 0, 1, 0, 0, 0, 0, 90, 0},
        {"in the fight", RoundPhase::Fight, 50, 0, 1, 0, 0, 0, 0, 50, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Round r;
        r.round.state = c.state;
        r.round.stateTimer = c.stateTimer;
        r.round.introCounter = c.introCounter;
        r.round.roundNo = c.roundNo;
        r.round.introSkip = c.introSkip;
        r.round.roundEndTick = 100;
        r.playersPosed = c.posed;
        Round_SkipByButton(r.Machine());
        EXPECT_EQ(r.round.introSkip, c.skipAsked);
        if (c.fade)
            EXPECT_EQ(Loop::fades, (std::vector<std::pair<int, int>>{{c.fade, 0}}));
        else
            EXPECT_TRUE(Loop::fades.empty());
        EXPECT_EQ(r.round.stateTimer, c.stateTimerAfter);
        EXPECT_EQ(r.round.overSkip, c.overSkip);
    }
}

// The end-of-match test counts the round just decided once, whether or not its result is in the
// wins yet, and only from over.hittime into the round's end; a draw counts for a side past its
// draws; when both sides are through, the side opposite the arcade side wins (side 1 outside
// arcade play).
TEST(RoundMachineAlone, MatchOverCountsTheRoundOnce) {
    struct Case {
        const char *name;
        RoundPhase state;
        int stateTimer, wins1, wins2, winner, counted, drawCount, arcadeSide;
        WinType winType;
        int expected;
    } cases[] = {
        {"a fight going on", RoundPhase::Fight, 0, 1, 1, 1, 0, 0, 0, WinType::KO, 0},
        {"before over.hittime", RoundPhase::PreOver, 9, 1, 0, 1, 0, 0, 0, WinType::KO, 0},
        {"the second win not counted yet", RoundPhase::PreOver, 10, 1, 0, 1, 0, 0, 0, WinType::KO, 1},
        {"the second win counted", RoundPhase::Over, 0, 2, 0, 1, 1, 0, 0, WinType::KO, 1},
        {"counted once only", RoundPhase::Over, 0, 1, 0, 1, 1, 0, 0, WinType::KO, 0},
        {"side 2's second win", RoundPhase::Over, 0, 1, 1, 2, 0, 0, 0, WinType::TimeOver, 2},
        {"a draw past the draws allowed", RoundPhase::Over, 0, 1, 1, 0, 0, 0, 0, WinType::DoubleKO, 1},
        {"a draw in arcade play", RoundPhase::Over, 0, 1, 1, 0, 0, 0, 1, WinType::DoubleKO, 2},
        {"no result", RoundPhase::Over, 0, 1, 1, 0, 0, 0, 0, WinType::None, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Round r;
        r.round.state = c.state;
        r.round.stateTimer = c.stateTimer;
        r.round.wins[1] = c.wins1;
        r.round.wins[2] = c.wins2;
        r.round.winner = c.winner;
        r.round.resultCounted = c.counted;
        r.round.drawCount = c.drawCount;
        r.round.winType = c.winType;
        r.teams.arcadeSide = c.arcadeSide;
        EXPECT_EQ(Round_MatchOver(&r.round, &r.teams, r.fightScreen->screen.round.overHitTime), c.expected);
    }
}

// A round's timer starts from (Time + 1) counts less one tick; training, survival and a survival
// side have no time limit.
TEST(RoundMachineAlone, FullTimerFromTheRulesAndTheCount) {
    struct Case {
        const char *name;
        MatchMode mode;
        int timeOption, framesPerCount, survivalSide;
        int expected;
    } cases[] = {
        {"99 seconds of 60 frames", MatchMode::Ordinary, 99, 60, 0, 5999},
        {"one second of four", MatchMode::Ordinary, 1, 4, 0, 7},
        {"a count of no frames counts as one", MatchMode::Ordinary, 2, 0, 0, 2},
        {"training", MatchMode::Training, 99, 60, 0, -1},
        {"survival", MatchMode::Survival, 99, 60, 0, -1},
        {"a survival side", MatchMode::Ordinary, 99, 60, 2, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Round r;
        r.rules.mode = c.mode;
        r.rules.timeOption = c.timeOption;
        r.fightScreen->screen.time.framesPerCount = c.framesPerCount;
        r.teams.survivalSide = c.survivalSide;
        EXPECT_EQ(Round_FullTimer(r.Machine()), c.expected);
    }
}

// Two root players of the test's own table, standing idle at full life, of no character.
struct TwoPlayers {
    PlayerRec p[2]{};
    explicit TwoPlayers(PlayerTable *table) {
        for (int s = 0; s < 2; ++s) {
            p[s].fight = FightRec_NeutralForPlayers();
            p[s].stateType = StateType::Stand;
            p[s].moveType = MoveType::Idle;
            p[s].kind = PlayerKind::Root;
            p[s].slot = s + 1;
            p[s].index = s + 1;
            p[s].teamSide = s + 1;
            p[s].life = p[s].lifeMax = 1000;
            p[s].alive = 1;
            table->slots[s + 1] = &p[s];
            Player_SetActive(table, s + 1, 1);
        }
    }
};

// A KO's win icon is the attacker side's, of the type the hit's attributes give, with the perfect
// mark while that side is at full life; a side that knocks itself out gives the other side the
// teammate icon; a win's slot is the side's count of wins.
TEST(RoundMachineAlone, WinIconsFromTheHitAndTheSidesLife) {
    struct Case {
        const char *name;
        int attacker, victim, attributes, attackerLife, wins;
        int side, slot, type, perfect;
    } cases[] = {
        {"a normal hit at full life", 1, 2, 0, 1000, 0, 1, 0, WINICON_NORMAL, WINICON_PERFECT},
        {"a throw, hurt", 2, 1, 0x40, 600, 1, 2, 1, WINICON_THROW, -1},
        {"a special", 1, 2, 0x10, 1000, 0, 1, 0, WINICON_SPECIAL, WINICON_PERFECT},
        {"a hyper", 1, 2, 0x20, 999, 0, 1, 0, WINICON_HYPER, -1},
        {"a side knocking itself out", 2, 2, 0, 1000, 0, 1, 0, WINICON_TEAMMATE, WINICON_PERFECT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Round r;
        TwoPlayers two(&r.players);
        two.p[c.side - 1].life = c.attackerLife;
        r.round.wins[c.side] = c.wins;
        Round_AddWinIcon(r.Machine(), c.attacker, c.victim, c.attributes);
        EXPECT_EQ(r.round.winIcons[c.side - 1][c.slot], c.type);
        EXPECT_EQ(r.round.perfect[c.side - 1][c.slot], c.perfect);
    }
}

// A round of two idle fighters runs from its wait and intro to a time-over draw: the timer holds
// while the controllers assert TimerFreeze in the flags the machine is handed, the round's start
// and end fade in and out, and at its end the draw is counted and the next round asked for.
TEST(RoundMachineAlone, RoundRunsToATimeOverUnderTheControllersFlags) {
    Round r;
    TwoPlayers two(&r.players);
    r.rules.timeOption = 1;
    const RoundMachine rm = r.Machine();
    Round_Reset(rm);
    ASSERT_EQ(r.round.roundTimer, 7);
    int ticks = 0;
    while (r.round.state != RoundPhase::Fight && ticks < 100) {
        ASSERT_EQ(Round_Advance(rm), 0);
        ++ticks;
    }
    ASSERT_EQ(r.round.state, RoundPhase::Fight) << "the wait and the intro end";
    EXPECT_EQ(Loop::fades.front(), std::make_pair(16, 0)) << "the round fades in";
    // Frozen: the timer holds however long the flag is asserted.
    for (int i = 0; i < 20; ++i) {
        r.flags[ASSERT_TIMERFREEZE] = 1;
        ASSERT_EQ(Round_Advance(rm), 0);
    }
    EXPECT_EQ(r.round.roundTimer, 7);
    EXPECT_EQ(r.round.state, RoundPhase::Fight);
    r.flags[ASSERT_TIMERFREEZE] = 0;
    int result = 0;
    for (ticks = 0; ticks < 1000 && result == 0; ++ticks)
        result = Round_Advance(rm);
    EXPECT_EQ(result, 2) << "the next round is to start";
    EXPECT_EQ(r.round.roundTimer, 0);
    EXPECT_EQ(r.round.winType, WinType::TimeOver);
    EXPECT_EQ(r.round.winner, 0);
    EXPECT_EQ(r.round.drawCount, 1);
    EXPECT_EQ(r.round.wins[1], 1) << "no draw allowed: each side takes the win";
    EXPECT_EQ(r.round.wins[2], 1);
    EXPECT_EQ(r.round.winIcons[0][0], WINICON_TIME);
    EXPECT_EQ(Loop::fades.back(), std::make_pair(16, 1)) << "the round fades out";
    EXPECT_EQ(Loop::presented, 2);
}

// The arcade rules work on the roster and the generator they are handed: the list is built from
// that roster, the opponents are placed from it with palettes reserved in it, and the run's roster
// is left as it was; the same seed gives the same opponents.
TEST(ArcadeRulesAlone, OpponentsAndPalettesOfTheirOwnRoster) {
    const int runCount = Roster_Table()->count;
    const RosterEntry *const runEntries = Roster_Table()->entries;
    const int32_t *const runOrder = Roster_Table()->order.entries;
    struct Own {
        std::vector<RosterEntry> entries = std::vector<RosterEntry>(6);
        std::vector<int32_t> order;
        RosterTable roster{};
        MatchTeams teams{};
        MatchRng rng{};
        explicit Own(unsigned seed) {
            for (size_t i = 0; i < entries.size(); ++i) {
                RosterEntry &e = entries[i];
                e.order = (int)i % 2; // two order groups
                e.paletteMask = e.availablePalettes = 0xFFF;
                e.defaultPalettes[0] = 3;
            }
            roster.entries = entries.data();
            roster.count = roster.capacity = (int)entries.size();
            order.assign(entries.size() + ROSTER_ORDER_EXTRA, -1);
            roster.order.entries = order.data();
            roster.arcadeMaxMatches[0] = roster.arcadeMaxMatches[1] = 2;
            teams.arcadeSide = 1;
            TeamSide &opponent = teams.side[1];
            opponent.count = opponent.selected = 1;
            opponent.records[0].memberCount = 1;
            opponent.records[0].members[0] = TeamMember{2, -1, -1, 1, 1};
            MatchRng_Seed(&rng, seed, 0, 0);
        }
        ArcadeRules Rules() { return ArcadeRules{&teams, &rng, &roster, MatchHost_Neutral()}; }
    };
    Own a(4242), b(4242);
    Arcade_StartOrder(a.Rules());
    Arcade_StartOrder(b.Rules());
    ASSERT_EQ(a.roster.order.length, 4) << "two of each order group";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.order[i], b.order[i]) << "the same seed, the same list";
        EXPECT_EQ(a.roster.entries[a.order[i]].order, i < 2 ? 0 : 1) << "group 0 first";
    }
    const int first = Arcade_FillOpponents(a.Rules());
    ASSERT_EQ(first, a.order[0]);
    const TeamMember &m = a.teams.side[1].records[0].members[0];
    EXPECT_EQ(m.rosterIndex, a.order[0]);
    EXPECT_EQ(m.palette, 2) << "the character's first default palette";
    EXPECT_EQ(a.entries[first].availablePalettes, 0xFFFu & ~(1u << 2)) << "reserved in the roster handed";
    EXPECT_EQ(b.entries[first].availablePalettes, 0xFFFu) << "not in another";
    EXPECT_EQ(Arcade_NextTeamSize(&a.teams, &a.roster), 1);
    int chars[TEAM_RECORDS * TEAM_MEMBERS];
    ASSERT_EQ(Select_NextTeamChars(&a.teams, &a.roster, chars, 1), 1);
    EXPECT_EQ(chars[0], a.order[1]) << "the team after the next one";
    const RosterTable &run = *Roster_Table();
    EXPECT_EQ(run.count, runCount);
    EXPECT_EQ(run.entries, runEntries);
    EXPECT_EQ(run.order.entries, runOrder);
}

// The sides' life works on the teams, the match copies, the players and the rules it is handed:
// a simultaneous pair against one fighter gets the life ratio Team.1VS2Life gives (held to 100 ..
// 300), each member's life maximum is the character's life by that ratio and the Life option,
// and a life above it (or any life, when forced) is set to it with the copies the bars show.
TEST(SideSceneAlone, LifeMaximumFromTheTeamsStrengthAndTheLifeOption) {
    struct Case {
        const char *name;
        int team1VS2Life, lifeOption, force;
        int max0, max1;   // the pair's members', the single fighter's
        int life0, life1; // after, from 1000 and 600
    } cases[] = {
        {"a pair at three times the strength", 300, 100, 0, 333, 1000, 333, 600},
        {"a pair at twice, forced", 200, 100, 1, 500, 1000, 500, 1000},
        {"a pair as strong as one, life at 150 %", 100, 150, 0, 1500, 1500, 1000, 600},
        {"below 100 counts as 100, forced", 20, 150, 1, 1500, 1500, 1500, 1500},
        {"above 300 counts as 300", 900, 100, 0, 333, 1000, 333, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CharData chr{};
        PlayerTable table{};
        PlayerTable_Clear(&table);
        PlayerRec p[3]{};
        MatchTeams teams{};
        TeamRec copies[2]{};
        // side index 0: two members in slots 1 and 3; side index 1: one in slot 2
        const int slots[3] = {1, 3, 2};
        for (int i = 0; i < 3; ++i) {
            p[i].fight = FightRec_NeutralForPlayers();
            p[i].chr = &chr;
            p[i].kind = PlayerKind::Root;
            p[i].slot = p[i].index = slots[i];
            p[i].consts.v[CONST_DATA_LIFE].i = 1000;
            p[i].life = i < 2 ? 1000 : 600;
            p[i].lifeCopy[0] = p[i].lifeCopy[1] = -1;
            table.slots[slots[i]] = &p[i];
        }
        for (int s = 0; s < 2; ++s) {
            TeamSide &side = teams.side[s];
            side.count = 1;
            side.winsNeeded = 2;
            side.lifeRatio = 1.0f;
            TeamRec &r = side.records[0];
            r.mode = s == 0 ? TEAM_SIMUL : TEAM_SINGLE;
            r.memberCount = s == 0 ? 2 : 1;
            r.members[0].slot = s + 1;
            r.members[1].slot = s + 3;
            copies[s] = r;
        }
        MatchConfig config{};
        config.rules.lifeOption = c.lifeOption;
        const SideScene sc{&teams,
                           copies,
                           &table,
                           nullptr,
                           FightRec_NeutralForPlayers(),
                           nullptr,
                           nullptr,
                           &config,
                           MatchHost_Neutral()};
        Match_LifeRatios(&teams, c.team1VS2Life);
        Team_SetLife(sc, &teams.side[0], c.force);
        Team_SetLife(sc, &teams.side[1], c.force);
        EXPECT_EQ(p[0].lifeMax, c.max0);
        EXPECT_EQ(p[1].lifeMax, c.max0);
        EXPECT_EQ(p[2].lifeMax, c.max1);
        EXPECT_EQ(p[0].life, c.life0);
        EXPECT_EQ(p[1].life, c.life0);
        EXPECT_EQ(p[2].life, c.life1);
        for (int i = 0; i < 3; ++i) {
            const bool set = p[i].life != (i < 2 ? 1000 : 600);
            EXPECT_EQ(p[i].lifeCopy[0], set ? p[i].life : -1)
                << "the copies follow a life set, slot " << slots[i];
            EXPECT_EQ(p[i].lifeCopy[1], p[i].lifeCopy[0]);
        }
    }
}

// The camera moves its own values after the players of the table it is handed, within the stage
// it is handed: a reset takes that stage's start, and two players running off one side take the
// view to that stage's bound; a second scene over the same players with a stage of other bounds
// stops at those, its camera moved apart from the first.
TEST(CameraSceneAlone, FollowsItsOwnPlayersToItsOwnStagesBound) {
    struct Scene {
        CameraVars camera{};
        StageVars stage{};
        RoundState round{};
        Scene(int bound, float startX) {
            camera.zoom = camera.zoomFactor = 1.0f;
            stage.screenZOffset = 190;
            StageRec &s = stage.stage;
            s.loaded = 1;
            s.localW = 320, s.localH = 240;
            s.boundLeft = -bound, s.boundRight = bound, s.boundHigh = -25, s.boundLow = 0;
            s.verticalFollow = 0.2f;
            s.tension = 50;
            s.zoomOut = s.zoomIn = s.startZoom = 1.0f;
            s.zOffset = 190;
            s.cameraStartX = startX;
            round.state = RoundPhase::Fight;
        }
        CameraScene Of(PlayerTable *players) {
            return CameraScene{&camera, &stage, players, &round, MatchHost_Neutral()};
        }
    };
    for (const int direction : {1, -1}) {
        SCOPED_TRACE(direction > 0 ? "running right" : "running left");
        CharData chr{};
        chr.localcoordW = 320;
        PlayerTable table{};
        PlayerTable_Clear(&table);
        PlayerRec p[2]{};
        for (int i = 0; i < 2; ++i) {
            p[i].fight = FightRec_NeutralForPlayers();
            p[i].chr = &chr;
            p[i].kind = PlayerKind::Root;
            p[i].slot = i + 1;
            p[i].index = i + 1;
            p[i].moveCameraX = p[i].moveCameraY = 1;
            p[i].consts.v[CONST_SIZE_GROUND_FRONT].i = 16;
            p[i].consts.v[CONST_SIZE_GROUND_BACK].i = 15;
            p[i].facing = direction;
            p[i].pos.x = i * 60 * direction;
            table.slots[i + 1] = &p[i];
            Player_SetActive(&table, i + 1, 1);
        }
        Scene narrow(75, 20), wide(200, -40);
        Camera_Reset(narrow.Of(&table));
        Camera_Reset(wide.Of(&table));
        EXPECT_FLOAT_EQ(narrow.camera.x, 20) << "its stage's start";
        EXPECT_FLOAT_EQ(wide.camera.x, -40) << "its stage's start";
        narrow.round.tickCount = wide.round.tickCount = 2;
        for (int t = 0; t < 300; ++t) {
            for (PlayerRec &q : p)
                q.pos.x += 4.6 * direction;
            for (Scene *sc : {&narrow, &wide}) {
                Camera_Update(sc->Of(&table));
                Camera_UpdateZoom(sc->Of(&table), ZoomRequest{});
                ++sc->round.tickCount;
            }
            ASSERT_LE(std::fabs(narrow.camera.x), 75 + 1e-3f) << "tick " << t;
            ASSERT_LE(std::fabs(wide.camera.x), 200 + 1e-3f) << "tick " << t;
        }
        for (const auto &[sc, bound] : {std::make_pair(&narrow, 75), std::make_pair(&wide, 200)}) {
            EXPECT_NEAR(sc->camera.x, bound * direction, 1e-3) << "at the bound of " << bound;
            EXPECT_NEAR(sc->camera.left, bound * direction - 160, 1e-3);
            EXPECT_NEAR(sc->camera.right, bound * direction + 160, 1e-3);
        }
    }
}

// The camera's conversions read the camera, the stage and the host alone: a stage position and
// its screen position are each other's, at any zoom, draw offset and floor line.
TEST(StageViewAlone, ScreenAndStagePositionsAreEachOthers) {
    struct Case {
        const char *name;
        float x, y, zoom, zoomFactor, drawOffsetX, screenOffsetY;
        int floor;
    } cases[] = {
        {"centred", 0, 0, 1, 1, 0, 0, 200},
        {"moved and zoomed in", 40, -12, 1.5f, 1, 3, 6, 180},
        {"zoomed out with a zoom window", -70, 0, 0.75f, 1.25f, -2, 0, 220},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CameraVars camera{};
        camera.x = c.x;
        camera.y = c.y;
        camera.zoom = c.zoom;
        camera.zoomFactor = c.zoomFactor;
        camera.drawOffsetX = c.drawOffsetX;
        camera.screenOffsetY = c.screenOffsetY;
        StageVars stage{};
        stage.screenZOffset = c.floor;
        const StageView v{&stage, &camera, MatchHost_Neutral()};
        for (const ScaledVec &p :
             {ScaledVec_Make2D(0, 0), ScaledVec_Make2D(55, -30), ScaledVec_Make2D(-120, 8)}) {
            const ScaledVec s = Camera_WorldToScreen(v, p.x, p.y);
            const ScaledVec back = Camera_ScreenToWorld(v, s.x, s.y);
            EXPECT_NEAR(back.x, p.x, 1e-9);
            EXPECT_NEAR(back.y, p.y, 1e-9);
        }
        const ScaledVec centre = Camera_WorldToScreen(v, c.x + c.drawOffsetX, 0);
        EXPECT_NEAR(centre.x, 160, 1e-9)
            << "the camera's place (moved by its draw offset) is the screen's middle";
    }
}

// The fight screen's combo counter shows from a side's second hit, at the side's start place, for
// the counter's display time; a single hit shows nothing.
TEST(FightDrawingAlone, ComboShownFromTheSecondHit) {
    std::unique_ptr<FightVars> fs(new FightVars{});
    fs->screen.combo[1].startX = -40;
    fs->screen.combo[1].displayTime = 90;
    PlayerTable players{};
    PlayerTable_Clear(&players);
    RoundState round{};
    MatchTeams teams{};
    TeammateFaces faces[2]{};
    MatchRules rules{};
    MatchRules_InitNeutral(&rules);
    const FightDrawing fd{ElemDrawing{MatchHost_Neutral(), FightRec_Neutral(), fs.get()},
                          &players,
                          &round,
                          &teams,
                          faces,
                          &rules};
    Fight_ComboAdd(fd, 2, 1);
    EXPECT_EQ(fs->combos[1].shown, 0);
    Fight_ComboAdd(fd, 2, 2);
    EXPECT_EQ(fs->combos[1].shown, 3);
    EXPECT_EQ(fs->combos[1].displayTimer, 90);
    EXPECT_EQ(fs->combos[0].shown, 0) << "the other side's counter";
    Fight_ComboAdd(fd, 3, 5);
    EXPECT_EQ(fs->combos[0].hits + fs->combos[1].hits, 3) << "no side 3";
}

} // namespace
