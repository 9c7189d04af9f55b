// The match: set-up, the round state machine and the tick. A seeded match of two players of the
// kit's character on the kit's stage with the kit's fight screen (from the game folder) runs
// to its end with a per-tick trace compared with a golden; a frame of it is a picture golden.
// Tables of edge cases drive the rules without characters: life ratios, the match generator,
// the end-of-match test, the round timeline (slow motion, the 900-tick limit, noko,
// timerfreeze), recovery, life maximums and victory quotes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/characters/afterimage.h"
#include "engine/characters/explod.h"
#include "engine/characters/ai.h"
#include "engine/characters/charcache.h"
#include "engine/characters/player.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/projectile.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/decomppool.h"
#include "engine/graphics/sprite.h"
#include "engine/support/namehash.h"
#include "engine/support/slotarray.h"
#include "engine/scene/bg.h"
#include "engine/match/camera.h"
#include "engine/match/fightdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/match/match.h"
#include "engine/match/roster.h"
#include "engine/match/palfxlist.h"
#include "engine/match/stage.h"
#include "engine/match/training.h"
#include "engine/characters/sctrl/sctrl.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/statedef.h"
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "tests/common/sctrl_params.h"
#include "tests/common/testfight.h"
#include "tests/common/files.h"
#include "tests/common/render_fixture.h"
#include "tests/match/fight_fixture.h"
#include "tests/match/match_fixture.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

enum { FLAG_NOKO = 2, FLAG_NOKOSLOW = 4, FLAG_TIMERFREEZE = 7 };

uint64_t g_session = 0;
uint64_t SessionNext() {
    g_session = g_session * 16807u % 2147483647u;
    return g_session;
}

void ResetMatchRecords() {
    MatchState *ms = &tkt::Match();
    std::memset(&ms->round, 0, sizeof ms->round);
    ms->teams = MatchTeams{};
    std::memset(ms->teamCopies, 0, sizeof ms->teamCopies);
    MatchConfig_Init(&ms->config);
    const MatchHost *host = ms->imports.host;
    ms->imports = MatchImports{};
    ms->imports.host = host;
    ms->imports.sessionNext = SessionNext;
}

// A 1 against 1 versus of roster entry 0 on both sides.
void VersusTeams() {
    MatchState *ms = &tkt::Match();
    for (int s = 0; s < 2; ++s) {
        TeamSide &t = ms->teams.side[s];
        t.count = 1;
        t.records[0].memberCount = 1;
        t.records[0].members[0] = TeamMember{s + 1, 0, s, s, 0};
        ms->teamCopies[s] = t.records[0];
    }
}

std::string RingText(const TextRing *ring) {
    return ft::RingText(ring);
}

// ---------------------------------------------------------------- a whole match

// A pool of afterimage records for the match (start-up makes the program's), freed with its rings.
class AfterImagePool {
  protected:
    MatchState *ms = &tkt::Match();

  public:
    explicit AfterImagePool(int count) {
        pool_ = SlotArray_Create(count, (int)sizeof(AfterImage));
        for (int i = 0; pool_ && i < count; ++i) {
            AfterImage rec;
            if (!AfterImage_Init(&rec)) break;
            SlotArray_Add(pool_, &rec, 0, i);
        }
    }
    ~AfterImagePool() {
        if (!pool_) return;
        for (void *e = SlotArray_First(pool_); e; e = SlotArray_Next(pool_))
            AfterImage_FreeFrames((AfterImage *)e);
        SlotArray_Free(pool_);
    }
    SlotArray *get() const { return pool_; }
    int count() const { return pool_ ? pool_->usedCount : 0; }

  private:
    SlotArray *pool_ = nullptr;
};

class MatchRun : public rt::RenderEnv {
  protected:
    MatchState *ms = &tkt::Match();

  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        rt::RenderEnv::SetUp();
        if (!StatusLog_Get()) StatusLog_Open();
        errors = TextRing_Create(32, 1024);
        Log_SetErrorRing(errors);
        pool = g_DecompPool;
        g_DecompPool = DecompPool_Create(1 << 22);
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(TK_GAME_DIR), 0);
        ResetMatchRecords();
        std::memset(&ms->stage, 0, sizeof ms->stage);
        std::memset(&ms->camera, 0, sizeof ms->camera);
        ft::ClearTable();
        ASSERT_EQ(Fight_ReadDef(ms, "data/fight.def"), 1) << RingText(errors);
        ASSERT_EQ(Roster_Init(tkt::Match().imports.host), 1);
        RosterEntry &e = Roster_Writable()->entries[Roster_Writable()->count++];
        std::memset(&e, 0, sizeof e);
        std::snprintf(e.folder, sizeof e.folder, "chars/basic/");
        std::snprintf(e.defName, sizeof e.defName, "basic.def");
        VersusTeams();
        std::snprintf(ms->stage.selectedPath, sizeof ms->stage.selectedPath, "stages/stage0.def");
        g_session = 7;
        ms->config.rules.timeOption = 3; // three seconds: the round ends by time over
        ms->config.gameWidth = 320;
        ms->fightScreen.screen.round.matchWins = 1;
    }
    void TearDown() override {
        MatchState *ms = &tkt::Match();
        if (ms->round.assetsLoaded) Match_Finish(ms);
        Char_CacheFlush(); // the cache keeps the characters the match no longer holds
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
        Fight_Free(ms);
        CharInfo_Free();
        ft::ClearTable();
        if (cwd[0]) {
            EXPECT_EQ(chdir(cwd), 0);
        }
        DecompPool_Free(g_DecompPool);
        g_DecompPool = pool;
        Log_SetErrorRing(nullptr);
        TextRing_Free(errors);
        ResetMatchRecords();
        rt::RenderEnv::TearDown();
    }
    // The match's afterimage records: `count` of them, kept until the test's match is finished.
    void UseAfterImages(int count) {
        MatchState *ms = &tkt::Match();
        afterImages = std::make_unique<AfterImagePool>(count);
        ASSERT_EQ(afterImages->count(), count);
        ms->config.afterImagePool = afterImages->get();
    }
    // Runs the match until it is over or `ticks` have passed; the trace holds one line per 60
    // ticks and the hash of every tick's state.
    std::string Run(int ticks, int *ran = nullptr) {
        MatchState *ms = &tkt::Match();
        Match_LoadAssets(ms);
        EXPECT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
        std::string trace;
        uint64_t hash = 1469598103934665603ull;
        auto mix = [&hash](int64_t v) {
            for (int i = 0; i < 8; ++i)
                hash = NameHash64_Step(hash, (unsigned char)(v >> (8 * i)));
        };
        int exitFlag = 0, exitValue = 0;
        int t = 0;
        for (; t < ticks && !exitFlag; ++t) {
            MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, t, 0};
            Match_FrameHook(ms, 0);
            Match_TickBody(ms, &loop, 0, nullptr, 0);
            const RoundState &rs = ms->round;
            mix((int64_t)rs.state), mix(rs.stateTimer), mix(rs.roundTimer), mix(rs.roundNo),
                mix(rs.slowPhase);
            mix((int64_t)(ms->camera.x * 1000));
            for (int n = 1; n <= 2; ++n) {
                const PlayerRec *p = Match_RootPlayer(&tkt::Match(), n);
                if (!p) continue;
                mix((int64_t)(p->pos.x * 1000)), mix((int64_t)(p->pos.y * 1000)), mix(p->life),
                    mix(p->stateno), mix(p->ctrl), mix(p->facing);
            }
            if (t % 60 == 0) {
                char line[160];
                const PlayerRec *a = Match_RootPlayer(&tkt::Match(), 1),
                                *b = Match_RootPlayer(&tkt::Match(), 2);
                std::snprintf(line, sizeof line, "%5d round %d state %d timer %d p1 %d x %.1f p2 %d x %.1f\n",
                              t, rs.roundNo, (int)rs.state, rs.roundTimer, a ? a->stateno : -1,
                              a ? a->pos.x : 0.0, b ? b->stateno : -1, b ? b->pos.x : 0.0);
                trace += line;
            }
        }
        char end[160];
        std::snprintf(end, sizeof end, "end at %d: over %d winner %d wins %d-%d draws %d hash %016llx\n", t,
                      ms->round.matchOver, ms->round.matchWinner, ms->round.wins[1], ms->round.wins[2],
                      ms->round.drawCount, (unsigned long long)hash);
        if (ran) *ran = t;
        return trace + end;
    }

    // Roster entry 0 becomes a copy of the kit's character (in the test's own folder) whose state
    // file ends with the given states.
    void UseKitCharacterWith(const char *name, const std::string &states) {
        std::string folder = std::string(cwd) + "/" + name + "/";
        tkt::RemoveTree(folder);
        ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR "/chars/basic", folder));
        std::string cns = tkt::ReadFile(folder + "basic.cns");
        ASSERT_FALSE(cns.empty());
        ASSERT_TRUE(tkt::WriteFile(folder + "basic.cns", cns + "\n" + states));
        std::snprintf(Roster_Writable()->entries[0].folder, sizeof Roster_Writable()->entries[0].folder, "%s",
                      folder.c_str());
    }
    // One tick as the match loop runs it; 1 when the round machine ended the frame.
    int Tick(int tick) {
        int exitFlag = 0, exitValue = 0;
        MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, tick, 0};
        Match_FrameHook(ms, 0);
        return Match_TickBody(ms, &loop, 0, nullptr, 0);
    }

    TextRing *errors = nullptr;
    DecompPool *pool = nullptr;
    char cwd[4096] = {};
    std::unique_ptr<AfterImagePool> afterImages; // freed after TearDown has finished the match
};

// The match takes an import table of its own version only: another version is a fatal error
// that names both.
TEST(MatchImportTable, ATableOfAnotherVersionIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MatchImports imports{};
    imports.version = MATCH_IMPORTS_VERSION;
    MatchState *ms = MatchState_Create(&imports);
    EXPECT_NE(ms, nullptr);
    MatchState_Free(ms);
    for (int version : {0, (int)MATCH_IMPORTS_VERSION + 1}) {
        imports.version = version;
        EXPECT_EXIT(MatchState_Create(&imports), ::testing::ExitedWithCode(1),
                    "The import table handed to the match is of version " + std::to_string(version) +
                        "; the match reads version " + std::to_string(MATCH_IMPORTS_VERSION));
    }
}

TEST_F(MatchRun, ASeededMatchRunsToItsEndTheSameEveryTime) {
    MatchState *ms = &tkt::Match();
    int ran = 0;
    std::string first = Run(5000, &ran);
    EXPECT_EQ(ms->round.matchOver, 1);
    EXPECT_LT(ran, 5000);
    Match_Finish(ms);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    g_session = 7;
    ResetMatchRecords();
    g_session = 7;
    ms->config.rules.timeOption = 3;
    ms->fightScreen.screen.round.matchWins = 1;
    VersusTeams();
    std::string second = Run(5000);
    EXPECT_EQ(first, second);
    ASSERT_EQ(chdir(cwd), 0);
    cwd[0] = '\0';
    mt::ExpectTextGolden("match_trace.txt", first);
}

// Two computer players fight a round without a time limit to a KO. The AI draws only from the
// match generator: the same seed replays the same match tick by tick, another plays another.
TEST_F(MatchRun, TwoComputerPlayersFightToAKnockOut) {
    const int kLimit = 30000;
    auto play = [this, kLimit](unsigned seed, int *winType) {
        MatchState *ms = &tkt::Match();
        ResetMatchRecords();
        g_session = 7;
        ms->config.matchSeed = (int)seed;
        ms->config.rules.timeOption = -1;
        ms->config.launch.ai[0] = ms->config.launch.ai[1] = 1;
        ms->fightScreen.screen.round.matchWins = 1;
        VersusTeams();
        int ran = 0;
        std::string trace = Run(kLimit, &ran);
        EXPECT_LT(ran, kLimit) << "seed " << seed << " did not end\n" << trace;
        EXPECT_EQ(ms->round.matchOver, 1);
        for (int n = 1; n <= 2; ++n)
            EXPECT_EQ(Match_RootPlayer(&tkt::Match(), n)->aiOn, 1);
        // The side left standing wins.
        const int winner = ms->round.matchWinner;
        if (ms->round.winType == WinType::KO && (winner == 1 || winner == 2)) {
            EXPECT_GT(Match_RootPlayer(&tkt::Match(), winner)->life, 0) << "seed " << seed;
            EXPECT_EQ(Match_RootPlayer(&tkt::Match(), 3 - winner)->life, 0) << "seed " << seed;
        }
        *winType = (int)ms->round.winType;
        Match_Finish(ms);
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
        return trace;
    };
    int kind = 0;
    std::string first = play(42, &kind);
    EXPECT_TRUE(kind == 1 || kind == 2) << "a KO, not a time over or a draw by time: " << kind << "\n"
                                        << first;
    std::string again = play(42, &kind);
    EXPECT_EQ(first, again);
    std::string other = play(43, &kind);
    EXPECT_TRUE(kind == 1 || kind == 2) << kind << "\n" << other;
    EXPECT_NE(first, other);
}

// A throw at the right edge of the screen that knocks the thrown fighter out (the kit's throw
// takes 70 of the 70 life left): through the hold, the flight, the fall and the lying that
// follow, and the win pose, every screen-bound fighter's position keeps the bounds the
// screen gives it: from the screen's left edge plus the stage's margin and the fighter's edge
// width at that side, to its right edge less the same. (What the bounds hold is the position:
// a lying or flying fighter's picture reaches further from its feet than the kit's stages'
// margin of 30 units, and is drawn past the edge.)
TEST_F(MatchRun, AThrowAndAKnockOutAtTheScreenEdgeKeepTheFightersInTheirBounds) {
    MatchState *ms = &tkt::Match();
    ms->config.rules.timeOption = -1;
    Match_LoadAssets(ms);
    ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
    PlayerRec *p1 = Match_RootPlayer(&tkt::Match(), 1), *p2 = Match_RootPlayer(&tkt::Match(), 2);
    ASSERT_NE(p1, nullptr);
    ASSERT_NE(p2, nullptr);
    int t = 0;
    for (; t < 1000 && !(ms->round.state == RoundPhase::Fight && p1->ctrl && p2->ctrl); ++t)
        Tick(t);
    ASSERT_TRUE(p1->ctrl && p2->ctrl) << "the fight began";
    // Both far to the right: the stage's bound and the screen hold them there, the second at the
    // screen's right edge.
    for (int still = 0, i = 0; still < 30 && i < 3000; ++i) {
        const double before = p2->pos.x;
        p2->pos.x = 10000;
        Tick(t++);
        p1->pos.x = p2->pos.x - 30;
        still = p2->pos.x == before ? still + 1 : 0;
    }
    Tick(t++);
    ASSERT_EQ(p2->edgeWidthFront, 0) << "the kit's characters declare no edge widths";
    ASSERT_EQ(p2->edgeWidthBack, 0);
    EXPECT_FLOAT_EQ((float)p2->pos.x, p2->screenRight) << "at the right edge";
    Player_SetLife(70, p2);
    ASSERT_EQ(Player_ChangeState(800, p1), 1);
    auto edge = [](PlayerRec *p, int width) { return std::floor(Player_LocalToGame(p, width) + 0.5); };
    std::vector<int> states;
    for (int i = 0; i < 1500 && !ms->round.matchOver; ++i) {
        Tick(t++);
        for (PlayerRec *p : {p1, p2}) {
            if (!p->screenBound) continue;
            SCOPED_TRACE("tick " + std::to_string(t) + ", player " + std::to_string(p == p1 ? 1 : 2) +
                         " in state " + std::to_string(p->stateno));
            const double leftEdge = edge(p, p->facing == 1 ? p->edgeWidthBack : p->edgeWidthFront);
            const double rightEdge = edge(p, p->facing == 1 ? p->edgeWidthFront : p->edgeWidthBack);
            EXPECT_GE(p->pos.x, p->screenLeft + leftEdge - 1e-3);
            EXPECT_LE(p->pos.x, p->screenRight - rightEdge + 1e-3);
        }
        if (states.empty() || states.back() != p2->stateno) states.push_back(p2->stateno);
    }
    EXPECT_EQ(ms->round.matchOver, 1);
    EXPECT_EQ(ms->round.matchWinner, 1);
    EXPECT_EQ(p2->alive, 0);
    auto saw = [&states](int s) { return std::find(states.begin(), states.end(), s) != states.end(); };
    EXPECT_TRUE(saw(820) && saw(5050) && saw(5150))
        << "held, thrown and lying knocked out: " << testing::PrintToString(states);
    EXPECT_GT(p2->pos.x, p1->pos.x) << "thrown against the right edge";
}

// The helpers' records are made bare when the match loads (helpermax of them from slot 5); a
// helper that the root player makes during the state machines runs its first state in the same
// tick although its slot lies beyond the players the pass had started with.
TEST_F(MatchRun, AHelperRunsItsFirstStateInTheTickItIsMadeIn) {
    MatchState *ms = &tkt::Match();
    UseKitCharacterWith(
        "helperchar",
        "[Statedef -2]\n\n"
        "[State -2, helper]\ntype = Helper\ntrigger1 = NumHelper(7) = 0 && RoundState = 2\n"
        "id = 7\nstateno = 9000\n\n"
        "[Statedef 9000]\ntype = S\nmovetype = I\nphysics = N\nanim = 0\nctrl = 0\n\n"
        "[State 9000, first run]\ntype = VarSet\ntrigger1 = Time = 0\nv = 0\nvalue = GameTime\n");
    ms->config.rules.helperMax = 4;
    Match_LoadAssets(ms);
    ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
    PlayerTable *t = &tkt::Match().players;
    EXPECT_EQ(t->maxIndex, 8);
    for (int n = 5; n <= 9; ++n) {
        SCOPED_TRACE(n);
        if (n <= 8) {
            ASSERT_NE(t->slots[n], nullptr);
            EXPECT_EQ(t->slots[n]->chr, nullptr) << "bare";
            EXPECT_EQ(t->slots[n]->enabled, 0);
            EXPECT_EQ(t->slots[n]->index, n);
        } else {
            EXPECT_EQ(t->slots[n], nullptr) << "helpermax 4";
        }
    }
    PlayerRec *helper = nullptr;
    for (int tick = 0; tick < 400 && !helper; ++tick) {
        Tick(tick);
        for (int n = 5; n <= 8 && !helper; ++n)
            if (t->slots[n]->enabled) helper = t->slots[n];
    }
    ASSERT_NE(helper, nullptr) << "the root made its helper once the fight began\n" << RingText(errors);
    EXPECT_EQ(helper->index, 5) << "the first free record";
    EXPECT_EQ(helper->kind, PlayerKind::Helper);
    EXPECT_EQ(helper->stateno, 9000);
    EXPECT_EQ(helper->lastRunTick, Match_RootPlayer(&tkt::Match(), 1)->lastRunTick)
        << "it ran in the tick it was made in";
    EXPECT_NE(helper->var[0], 0) << "its first state's controllers ran";
}

// The tick moves the players' projectiles (until they leave the view and are removed) and
// captures the frames of a player's afterimage.
TEST_F(MatchRun, ProjectilesFlyAndAfterimagesCaptureInTheTick) {
    MatchState *ms = &tkt::Match();
    UseKitCharacterWith("projchar",
                        "[Statedef -2]\n\n"
                        "[State -2, fire]\ntype = Projectile\ntrigger1 = RoundState = 2 && var(1) = 0\n"
                        "projid = 5\nprojanim = 0\nvelocity = 6, 0\noffset = 0, -40\n\n"
                        "[State -2, trail]\ntype = AfterImage\ntrigger1 = RoundState = 2 && var(1) = 0\n"
                        "time = -1\nlength = 10\n\n"
                        "[State -2, once]\ntype = VarSet\ntrigger1 = RoundState = 2\nv = 1\nvalue = 1\n");
    UseAfterImages(4);
    Match_LoadAssets(ms);
    ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
    PlayerRec *p1 = Match_RootPlayer(&tkt::Match(), 1);
    int tick = 0;
    for (; tick < 400 && Proj_Count(p1->projs) == 0; ++tick)
        Tick(tick);
    ASSERT_EQ(Proj_Count(p1->projs), 1) << RingText(errors);
    auto flying = [p1]() -> const ProjRec * {
        for (void *e = SlotArray_First(p1->projs->projs); e; e = SlotArray_Next(p1->projs->projs))
            if (((ProjRec *)e)->state == PROJ_FLYING) return (ProjRec *)e;
        return nullptr;
    };
    ASSERT_NE(flying(), nullptr);
    double x0 = flying()->pos.x;
    ASSERT_NE(p1->afterImage, nullptr);
    Tick(tick++);
    Tick(tick++);
    ASSERT_NE(flying(), nullptr);
    EXPECT_NEAR(flying()->pos.x - x0, 12.0, 0.01) << "two ticks of flight";
    EXPECT_EQ(p1->afterImage->next, 3) << "a capture every tick";
    int removedAt = -1;
    for (int k = 0; k < 600 && removedAt < 0; ++k, ++tick) {
        Tick(tick);
        if (Proj_Count(p1->projs) == 0) removedAt = k;
    }
    EXPECT_GE(removedAt, 0) << "a projectile that leaves the view is removed";
    EXPECT_EQ(p1->afterImage->oldest, (p1->afterImage->next + 1) % 10) << "the ring of 10 is full";
    Match_Finish(ms);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
}

TEST_F(MatchRun, AFrameOfTheFight) {
    MatchState *ms = &tkt::Match();
    Run(200);
    ASSERT_EQ(ms->round.state, RoundPhase::Fight);
    fillTarget(0);
    Stage_DrawBack(Match_StageScene(ms));
    Fight_DrawBars(Match_FightDrawing(ms), 0);
    for (int n = 1; n <= 2; ++n)
        Player_Draw(Match_RootPlayer(&tkt::Match(), n));
    Fight_DrawBars(Match_FightDrawing(ms), 1);
    Stage_DrawFront(Match_StageScene(ms));
    Fight_DrawBars(Match_FightDrawing(ms), 2);
    ASSERT_EQ(chdir(cwd), 0);
    cwd[0] = '\0';
    rt::expectGolden("match_frame", surface, "match/golden");
}

TEST_F(MatchRun, ATurnsSideReadsItsTeammatesFaces) {
    MatchState *ms = &tkt::Match();
    TeamSide &t = ms->teams.side[0];
    t.count = 2;
    t.records[1] = t.records[0];
    t.records[1].members[0].palette = 1;
    TeamSide &other = ms->teams.side[1];
    other.count = 1;
    Match_LoadTeammateFaces(ms);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(ms->teammateFaces[0].sets[k], nullptr);
        EXPECT_EQ(ms->teammateFaces[0].sets[k]->sprites->usedCount, 1) << "the face sprite alone";
    }
    EXPECT_EQ(ms->teammateFaces[0].sets[2], nullptr);
    EXPECT_EQ(ms->teammateFaces[1].sets[0], nullptr) << "a side of one record has no teammates";
    Roster_Writable()->entries[0].folder[0] = 'x'; // an unreadable character leaves the set empty
    Match_LoadTeammateFaces(ms);
    EXPECT_EQ(ms->teammateFaces[0].sets[0], nullptr);
    Match_FreeAnimSlots(ms);
}

TEST_F(MatchRun, LaunchLifeOfZeroKeepsAMaximumOfOne) {
    MatchState *ms = &tkt::Match();
    ms->config.launch.life[0] = 0;
    ms->config.launch.life[1] = 500;
    Run(1);
    EXPECT_EQ(Match_RootPlayer(&tkt::Match(), 1)->lifeMax, 1);
    EXPECT_EQ(Match_RootPlayer(&tkt::Match(), 1)->life, 1);
    EXPECT_EQ(Match_RootPlayer(&tkt::Match(), 2)->lifeMax, 500);
}

// Each root player plays with its input controller's keys, and the players' world reads the held
// keys through the configuration's key-held function (the input layer's merged states): a
// Right key held as the round is reset walks player 1 forward once the fight gives control;
// its release stops it and an injected press walks it again. Player 2 keeps its own keys and
// stands.
int g_heldCode = 0;
int HeldKey(int code) {
    return code != 0 && code == g_heldCode;
}

TEST_F(MatchRun, TheKeysOfItsControllerMoveAPlayer) {
    MatchState *ms = &tkt::Match();
    enum { P1_RIGHT = 275, P2_RIGHT = 108 };
    static int keys[2][KEYSLOT_COUNT] = {};
    keys[0][KEYSLOT_FORWARD] = P1_RIGHT;
    keys[1][KEYSLOT_FORWARD] = P2_RIGHT;
    ms->config.keySets[0] = keys[0];
    ms->config.keySets[1] = keys[1];
    ms->imports.keyHeld = HeldKey;
    ms->config.rules.timeOption = 30;
    g_heldCode = P1_RIGHT;
    Match_LoadAssets(ms);
    ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
    PlayerRec *one = Match_RootPlayer(&tkt::Match(), 1), *two = Match_RootPlayer(&tkt::Match(), 2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->keySet[KEYSLOT_FORWARD], P1_RIGHT);
    EXPECT_EQ(two->keySet[KEYSLOT_FORWARD], P2_RIGHT);
    int exitFlag = 0, exitValue = 0, t = 0;
    auto tick = [&](int code) {
        MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, t++, 0};
        Match_FrameHook(ms, 0);
        Match_TickBody(ms, &loop, 0, &code, code ? 1 : 0);
    };
    const int ctrl = ms->fightScreen.screen.round.ctrlTime;
    while (t < 1000 && !(ms->round.state == RoundPhase::Fight && ms->round.stateTimer > ctrl))
        tick(0);
    ASSERT_EQ(ms->round.state, RoundPhase::Fight);
    const double start1 = one->pos.x, start2 = two->pos.x;
    for (int i = 0; i < 20; ++i)
        tick(0);
    EXPECT_GT(one->pos.x, start1 + 20) << "held at the reset: player 1 walks forward";
    EXPECT_DOUBLE_EQ(two->pos.x, start2);
    g_heldCode = 0;
    tick(P1_RIGHT | 0x1000);
    for (int i = 0; i < 10; ++i)
        tick(0);
    const double stopped = one->pos.x;
    for (int i = 0; i < 10; ++i)
        tick(0);
    EXPECT_DOUBLE_EQ(one->pos.x, stopped) << "released: player 1 stands";
    tick(P1_RIGHT);
    for (int i = 0; i < 20; ++i)
        tick(0);
    EXPECT_GT(one->pos.x, stopped + 20) << "pressed again: player 1 walks";
    EXPECT_DOUBLE_EQ(two->pos.x, start2);
}

// A round ended by a knock-out eases out in slow motion: the fighters move on in only some of the
// frames that follow. A round ended by time over, whether the clock ran out or a script set the
// time left to 0 (as tarko.setroundtimeleft(0) does), goes on at full speed: they move in every
// frame.
TEST_F(MatchRun, AKnockOutEndsInSlowMotionATimeOverAtFullSpeed) {
    MatchState *ms = &tkt::Match();
    struct Case {
        const char *what;
        int timeOption;
        std::function<void(PlayerRec *loser)> end;
        WinType winType;
        bool slow;
    } cases[] = {
        {"a knock-out", -1, [](PlayerRec *loser) { Player_SetLife(0, loser); }, WinType::KO, true},
        {"the clock runs out", 1, [](PlayerRec *) {}, WinType::TimeOver, false},
        {"a script sets the time left to 0", -1, [ms](PlayerRec *) { ms->round.roundTimer = 0; },
         WinType::TimeOver, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetMatchRecords();
        VersusTeams();
        ms->config.rules.timeOption = c.timeOption;
        ms->fightScreen.screen.round.matchWins = 1;
        Match_LoadAssets(ms);
        ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
        PlayerRec *winner = Match_RootPlayer(&tkt::Match(), 1);
        int t = 0;
        while (t < 1000 && !(ms->round.state == RoundPhase::Fight && winner->ctrl))
            Tick(t++);
        ASSERT_TRUE(winner->ctrl) << "the fight began";
        c.end(Match_RootPlayer(&tkt::Match(), 2));
        while (t < 5000 && ms->round.state == RoundPhase::Fight)
            Tick(t++);
        ASSERT_EQ(ms->round.state, RoundPhase::PreOver) << "the round ended";
        int moved = 0;
        for (int frame = 0; frame < 60; ++frame) {
            Tick(t++);
            moved += winner->lastRunTick == ms->fight.tick;
        }
        EXPECT_EQ(ms->round.winType, c.winType);
        if (c.slow)
            EXPECT_LT(moved, 30) << "frames of 60 in which the fighters moved";
        else
            EXPECT_EQ(moved, 60) << "frames of 60 in which the fighters moved";
        Match_Finish(ms);
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    }
}

// A simul team of a human and a computer partner: when the human falls, Team.LoseOnKO 0 ("Team
// loses") ends the round with the team's loss, 1 ("AI keeps fighting") lets the partner fight on.
// A fallen partner never ends the round while the human stands.
TEST_F(MatchRun, TeamLoseOnKODecidesWhetherAFallenHumanEndsTheRound) {
    MatchState *ms = &tkt::Match();
    struct Case {
        int loseOnKO;
        int falls; // player slot: 1 the human, 3 the computer partner
        bool ends;
    } cases[] = {{0, 1, true}, {1, 1, false}, {0, 3, false}, {1, 3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("Team.LoseOnKO ") + std::to_string(c.loseOnKO) + ", " +
                     (c.falls == 1 ? "the human falls" : "the partner falls"));
        ResetMatchRecords();
        VersusTeams();
        TeamRec &team = ms->teams.side[0].records[0];
        team.mode = TEAM_SIMUL;
        team.memberCount = 2;
        team.members[0] = TeamMember{1, 0, 0, 0, 0};
        team.members[1] = TeamMember{3, 0, 1, 0, 1};
        ms->teamCopies[0] = team;
        ms->config.rules.timeOption = -1;
        ms->config.rules.teamLoseOnKO = c.loseOnKO;
        ms->fightScreen.screen.round.matchWins = 1;
        Match_LoadAssets(ms);
        ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
        PlayerRec *human = Match_RootPlayer(&tkt::Match(), 1), *partner = Match_RootPlayer(&tkt::Match(), 3);
        ASSERT_NE(human, nullptr);
        ASSERT_NE(partner, nullptr);
        ASSERT_EQ(human->aiOn, 0);
        ASSERT_EQ(partner->aiOn, 1);
        int t = 0;
        while (t < 1000 && !(ms->round.state == RoundPhase::Fight && human->ctrl))
            Tick(t++);
        ASSERT_TRUE(human->ctrl) << "the fight began";
        PlayerRec *fallen = Match_RootPlayer(&tkt::Match(), c.falls);
        Player_SetLife(0, fallen);
        for (int k = 0; k < 120 && ms->round.state == RoundPhase::Fight; ++k)
            Tick(t++);
        EXPECT_EQ(fallen->alive, 0);
        if (c.ends) {
            EXPECT_EQ(ms->round.state, RoundPhase::PreOver);
            EXPECT_EQ(ms->round.winType, WinType::KO);
            EXPECT_EQ(ms->round.winner, 2);
        } else {
            EXPECT_EQ(ms->round.state, RoundPhase::Fight) << "the round goes on";
            EXPECT_EQ(ms->round.winType, WinType::None);
        }
        Match_Finish(ms);
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    }
}

// Between the rounds of a survival series the opponents move on: the side that lost the round
// brings in its next record, which becomes its first, and a fresh record of computer opponents
// is drawn behind it.
TEST_F(MatchRun, ASurvivalSideMeetsFreshOpponents) {
    MatchState *ms = &tkt::Match();
    ms->teams.survivalSide = 1;
    Select_FillRandomTeam(Match_ArcadeRules(ms), &ms->teams.side[1], 1, 1);
    ASSERT_EQ(ms->teams.side[1].count, 2);
    const TeamRec next = ms->teams.side[1].records[1];
    Run(1);
    ASSERT_EQ(ms->round.assetsLoaded, 1);
    ms->round.winner = 1;
    Match_NextRound(ms);
    const TeamSide &opponents = ms->teams.side[1];
    EXPECT_EQ(ms->round.roundNo, 2);
    EXPECT_EQ(opponents.count, 2);
    EXPECT_EQ(opponents.current, 0) << "the record brought in is the first of the list now";
    EXPECT_EQ(opponents.records[0].members[0].rosterIndex, next.members[0].rosterIndex);
    EXPECT_EQ(opponents.records[0].members[0].palette, next.members[0].palette);
    EXPECT_EQ(opponents.records[1].memberCount, 1);
    EXPECT_EQ(opponents.records[1].members[0].computer, 1);
    EXPECT_EQ(ms->round.rng.open, 1) << "the generator is seeded again";
    EXPECT_NE(Match_RootPlayer(&tkt::Match(), 2), nullptr);
}

// The stage music starts held paused as the match starts, except in a demo whose fight plays no
// music of its own ("fight.playbgm" other than 1).
int g_prebuffers = 0;
void CountPrebuffer() {
    ++g_prebuffers;
}

TEST_F(MatchRun, TheStageMusicIsPrebuffered) {
    MatchState *ms = &tkt::Match();
    struct Case {
        const char *name;
        int demo, playBgm, expected;
    } cases[] = {{"a match", 0, 0, 1}, {"a demo without fight music", 1, 0, 0}, {"a demo with it", 1, 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_prebuffers = 0;
        ResetMatchRecords();
        VersusTeams();
        ms->imports.prebufferMusic = CountPrebuffer;
        mt::TestHost host(320, 240);
        host.demoMode = c.demo;
        host.demoPlayBgm = c.playBgm;
        Run(1);
        EXPECT_EQ(g_prebuffers, c.expected);
        Match_Finish(ms);
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    }
}

TEST_F(MatchRun, TheSetUpAndTheEndAreLogged) {
    MatchState *ms = &tkt::Match();
    char *buffer = nullptr;
    size_t size = 0;
    FILE *log = open_memstream(&buffer, &size);
    ASSERT_NE(log, nullptr);
    LogFile *status = StatusLog_Get();
    ASSERT_NE(status, nullptr);
    FILE *old = status->file;
    status->file = log;
    Run(5000);
    Match_Finish(ms);
    status->file = old;
    std::fclose(log);
    std::string text(buffer, size);
    std::free(buffer);
    for (const char *line :
         {"Loading match assets...\n", "Match RNG seed: ", "Resetting round\n",
          "Match assets initialized OK\n", "Round 1 state 2 at tick", "Round 1 state 4 at tick",
          "Finishing match\n", "Freeing players\n", "Match RNG closed\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// ---------------------------------------------------------------- palette effects

// One frame of the palette effects around the tick, in the match layer's order: the records
// back to identity, the timers one tick on, the tick (whose controllers start timers), the
// timers applied. While paused the records keep the picture of the paused frame.
void PalFXFrame(int tick, int paused) {
    MatchState *ms = &tkt::Match();
    if (!paused) PalFXList_ResetAll(&ms->palFX);
    const int pause = Match_FrameHook(ms, paused);
    if (!paused && ms->round.slowPhase <= 0) PalFXList_AdvanceTimers(&ms->fight, &ms->players, pause);
    int exitFlag = 0, exitValue = 0;
    MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, tick, 0};
    Match_TickBody(ms, &loop, paused, nullptr, 0);
    const uint32_t frame[PALFX_MASK_WORDS] = {0xFFFFFFFFu, 0, 0, 0, 0};
    PalFXList_ApplyTimers(&ms->palFX, ms->imports.host, &ms->fight, &ms->players, frame);
}

// A PalFX controller tints its player for its time and no longer; a BGPalFX the stage's record
// alone, never a player or a helper (the slot masks keep the players out of the flag word); an
// AllPalFX the global effect; a paused frame keeps the records as they were.
TEST_F(MatchRun, PaletteEffectsLastTheirTimeOnTheRecordsTheyName) {
    MatchState *ms = &tkt::Match();
    UseKitCharacterWith("palfxchar",
                        "[Statedef -2]\n\n"
                        "[State -2, tint]\ntype = PalFX\ntrigger1 = RoundState = 2 && var(59) = 0\n"
                        "time = 10\nadd = 100, 0, 0\nmul = 256, 128, 128\n\n"
                        "[State -2, stage]\ntype = BGPalFX\ntrigger1 = RoundState = 2 && var(59) = 0\n"
                        "time = 30\nadd = 0, 60, 0\n\n"
                        "[State -2, screen]\ntype = AllPalFX\ntrigger1 = RoundState = 2 && var(59) = 0\n"
                        "time = 20\nadd = 0, 0, 40\n\n"
                        "[State -2, once]\ntype = VarSet\ntrigger1 = RoundState = 2\nv = 59\nvalue = 1\n");
    mt::TestHost host(320, 240);
    ft::TestFightHost fightHost;
    ms->config.rules.helperMax = 8;
    Match_LoadAssets(ms);
    ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
    PlayerTable *t = &tkt::Match().players;
    PlayerRec *p1 = Match_RootPlayer(&tkt::Match(), 1);
    PlayerRec *helper9 = t->slots[9];
    ASSERT_NE(helper9, nullptr);
    EXPECT_EQ(p1->slotMask[0], 0u) << "the flag word is the stage's and the fight screen's";
    EXPECT_EQ(p1->slotMask[1], 1u);
    EXPECT_EQ(helper9->slotMask[1], 1u << 8);
    int tick = 0;
    while (tick < 1000 && p1->palTimer.time == 0)
        PalFXFrame(tick++, 0);
    ASSERT_EQ(p1->palTimer.time, 10) << RingText(errors);
    std::vector<int> tinted;
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        const PalFX &fx = *p1->palFx;
        tinted.push_back(fx.addR);
        if (k < 10) {
            EXPECT_EQ(fx.addR, 100);
            EXPECT_EQ(fx.mulG, 128);
        } else {
            EXPECT_EQ(fx.addR, 0);
            EXPECT_EQ(fx.mulG, 256);
        }
        EXPECT_EQ(ms->stage.bgPalFX.addG, k < 30 ? 60 : 0);
        EXPECT_EQ(g_PalFXGlobal.addB, k < 20 ? 40 : 0);
        EXPECT_EQ(helper9->ownPalFx.addG, 0) << "a helper's record is not the stage's";
        EXPECT_EQ(fx.addG, 0);
        if (k == 4) {
            // Paused frames: nothing runs on and nothing adds up.
            fightHost.frameStepping = 1;
            for (int f = 0; f < 5; ++f) {
                PalFX_ResetGlobal();
                PalFXFrame(tick, 1);
            }
            fightHost.frameStepping = 0;
            EXPECT_EQ(p1->palFx->addR, 100) << "the paused frames kept the record";
            EXPECT_EQ(p1->palTimer.elapsed, 4);
        }
        PalFX_ResetGlobal();
        PalFXFrame(tick++, 0);
    }
    EXPECT_TRUE(ms->stage.bgPalFXActive) << "the stage draws with its record";
    Match_Finish(ms);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
}

// The round reset stops every palette-effect timer (the records back to identity) and empties
// the animation object list, whose animations a GameMakeAnim placed in the round before.
TEST_F(MatchRun, TheRoundResetStopsTheEffectsAndClearsTheAnimations) {
    MatchState *ms = &tkt::Match();
    UseKitCharacterWith(
        "resetchar",
        "[Statedef -2]\n\n"
        "[State -2, tint]\ntype = PalFX\ntrigger1 = RoundState = 2\ntime = 100\nadd = 50, 0, 0\n\n"
        "[State -2, stage]\ntype = BGPalFX\ntrigger1 = RoundState = 2\ntime = 100\nadd = 0, 50, 0\n\n"
        "[State -2, spark]\ntype = GameMakeAnim\ntrigger1 = RoundState = 2\nvalue = 0\n");
    mt::TestHost host(320, 240);
    AnimObjList *anims = AnimObjList_Create();
    ASSERT_NE(anims, nullptr);
    ms->config.animList = anims;
    Match_LoadAssets(ms);
    ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
    PlayerRec *p1 = Match_RootPlayer(&tkt::Match(), 1);
    for (int tick = 0; tick < 1000 && p1->palTimer.time == 0; ++tick)
        PalFXFrame(tick, 0);
    ASSERT_EQ(p1->palTimer.time, 100) << RingText(errors);
    EXPECT_GT(anims->objects->usedCount, 0);
    EXPECT_EQ(p1->palFx->addR, 50);
    Match_ResetRound(ms);
    EXPECT_EQ(p1->palTimer.time, 0);
    EXPECT_EQ(Match_Fight(ms)->bgPalFX.time, 0);
    EXPECT_EQ(p1->palFx->addR, 0);
    EXPECT_EQ(ms->stage.bgPalFX.addG, 0);
    EXPECT_EQ(anims->objects->usedCount, 0);
    Match_Finish(ms);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    ms->config.animList = nullptr;
    AnimObjList_Free(anims);
}

// ---------------------------------------------------------------- the training dummy

// A training match of the kit's character: the human on side 1, the dummy on side 2. The menu
// is typed while paused with the human's keys, then the match runs and the dummy is watched.
struct DummyWatch {
    MatchState *ms = &tkt::Match();
    bool crouched = false, airborne = false, airJumped = false, guarded = false, hit = false, punched = false,
         moved = false;
    double startApart = 0, endApart = 0;
};

enum { K_UP = 273, K_DOWN = 274, K_LEFT = 276, K_RIGHT = 275, K_A = 122, K_X = 97, K_Z = 100, K_START = 13 };
enum { K2_RIGHT = 108, K2_LEFT = 106 };

class TrainingRun : public MatchRun {
  protected:
    MatchState *ms = &tkt::Match();

  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        MatchRun::SetUp();
        SetUpKeys();
        ms->training = TrainingMenu{};
    }
    // The human's keys (controller 0) and side 2's (controller 1); a training match.
    void SetUpKeys() {
        MatchState *ms = &tkt::Match();
        static int keys[2][KEYSLOT_COUNT];
        const int human[KEYSLOT_COUNT] = {0,  K_UP, K_RIGHT, K_DOWN, K_LEFT,  K_A, 120,
                                          99, K_X,  115,     K_Z,    K_START, 0};
        const int other[KEYSLOT_COUNT] = {0,   105, K2_RIGHT, 107, K2_LEFT, 102, 103,
                                          104, 114, 116,      121, 117,     0};
        std::memcpy(keys[0], human, sizeof human);
        std::memcpy(keys[1], other, sizeof other);
        ms->config.keySets[0] = keys[0];
        ms->config.keySets[1] = keys[1];
        ms->config.rules.mode = MatchMode::Training;
        ms->config.trainingSide = 0;
    }
    void TearDown() override {
        MatchState *ms = &tkt::Match();
        ms->training = TrainingMenu{};
        MatchRun::TearDown();
    }
    // Types the human's keys into the menu as paused frames; the last answer.
    int Type(std::initializer_list<int> codes) {
        host.paused = 1;
        int answer = 0;
        for (int code : codes)
            answer = Training_MenuStep(ms, code);
        host.paused = 0;
        return answer;
    }
    void Step(int code = 0) {
        int exitFlag = 0, exitValue = 0;
        MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, tick++, 0};
        Match_FrameHook(ms, 0);
        Match_TickBody(ms, &loop, 0, &code, code ? 1 : 0);
    }
    void UntilTheFight() {
        MatchState *ms = &tkt::Match();
        const int ctrl = ms->fightScreen.screen.round.ctrlTime;
        while (tick < 1000 && !(ms->round.state == RoundPhase::Fight && ms->round.stateTimer > ctrl))
            Step();
    }
    mt::TestHost host{320, 240};
    int tick = 0;
};

TEST_F(TrainingRun, EachSettingChangesWhatTheDummyDoes) {
    MatchState *ms = &tkt::Match();
    struct Case {
        const char *name;
        std::initializer_list<int> menu; // the human's keys typed into the menu
        double apart;                    // distance the fight starts from (0: the stage's)
        bool attack;                     // the human punches from up close
        bool sideTwoWalks;               // side 2's own Right key is held
        std::function<void(const DummyWatch &, const PlayerRec *)> expect;
    };
    const Case cases[] = {
        {"stand",
         {},
         0,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *d) {
             EXPECT_EQ(d->aiOn, 1);
             EXPECT_FALSE(w.moved || w.crouched || w.airborne || w.punched);
         }},
        {"crouch",
         {K_DOWN, K_DOWN, K_RIGHT},
         0,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *) {
             EXPECT_TRUE(w.crouched);
             EXPECT_FALSE(w.airborne);
         }},
        {"jump",
         {K_DOWN, K_DOWN, K_RIGHT, K_RIGHT},
         0,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *) {
             EXPECT_TRUE(w.airborne);
             EXPECT_FALSE(w.airJumped) << "one jump at a time";
         }},
        {"w jump",
         {K_DOWN, K_DOWN, K_LEFT},
         0,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *) {
             EXPECT_TRUE(w.airborne);
             EXPECT_TRUE(w.airJumped) << "up again while falling";
         }},
        {"guard none",
         {},
         30,
         true,
         false,
         [](const DummyWatch &w, const PlayerRec *) {
             EXPECT_TRUE(w.hit);
             EXPECT_FALSE(w.guarded);
         }},
        {"guard auto",
         {K_DOWN, K_RIGHT},
         30,
         true,
         false,
         [](const DummyWatch &w, const PlayerRec *) {
             EXPECT_TRUE(w.guarded);
             EXPECT_FALSE(w.hit);
         }},
        {"close",
         {K_DOWN, K_DOWN, K_DOWN, K_RIGHT},
         0,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *) {
             EXPECT_GT(w.startApart, 100);
             EXPECT_LE(w.endApart, 55) << "it walked up to the human";
         }},
        {"medium, from up close",
         {K_DOWN, K_DOWN, K_DOWN, K_RIGHT, K_RIGHT},
         40,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *) {
             EXPECT_GE(w.endApart, 100) << "it backed away";
             EXPECT_LE(w.endApart, 150) << "and stopped within the approach distance";
         }},
        {"far",
         {K_DOWN, K_DOWN, K_DOWN, K_LEFT},
         0,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *) {
             EXPECT_GT(w.endApart, w.startApart + 50) << "it keeps away";
         }},
        {"button jam x",
         {K_UP, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT},
         0,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *) { EXPECT_TRUE(w.punched); }},
        {"ai level",
         {K_RIGHT, K_DOWN, K_RIGHT},
         0,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *d) {
             EXPECT_EQ(d->aiOn, 1);
             EXPECT_EQ(d->ai->trainingAi, 1);
             EXPECT_EQ(d->aiLevel, 5) << "one step up from the level it had";
             EXPECT_TRUE(w.moved || w.punched || w.airborne) << "the computer player acts";
         }},
        // Left from each item's second value goes back to its first
        {"stand again after crouch",
         {K_DOWN, K_DOWN, K_RIGHT, K_LEFT},
         0,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *d) {
             EXPECT_EQ(d->ai->dummyStance, 0);
             EXPECT_FALSE(w.crouched || w.airborne) << "it stands";
         }},
        {"cooperative again after ai",
         {K_RIGHT, K_LEFT},
         0,
         false,
         false,
         [](const DummyWatch &w, const PlayerRec *d) {
             EXPECT_EQ(d->aiOn, 1);
             EXPECT_EQ(d->ai->trainingAi, 0);
             EXPECT_FALSE(w.moved || w.punched || w.airborne) << "the dummy holds its stance";
         }},
        {"manual",
         {K_LEFT},
         0,
         false,
         true,
         [](const DummyWatch &w, const PlayerRec *d) {
             MatchState *ms = &tkt::Match();
             EXPECT_EQ(d->aiOn, 0);
             EXPECT_EQ(Training_ItemCount(ms->training.control), 1) << "Manual has no other items";
             EXPECT_TRUE(w.moved) << "its own side's keys walk it";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetMatchRecords();
        g_session = 7;
        ms->config.rules.timeOption = -1;
        SetUpKeys();
        ms->fightScreen.screen.round.matchWins = 1;
        VersusTeams();
        ms->training = TrainingMenu{};
        tick = 0;
        Match_LoadAssets(ms);
        ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
        PlayerRec *human = Match_RootPlayer(&tkt::Match(), 1), *dummy = Match_RootPlayer(&tkt::Match(), 2);
        ASSERT_NE(dummy->ai, nullptr);
        Training_Begin(ms);
        // The first paused frame shows the menu and writes its settings into the dummy.
        Type({0});
        Type(c.menu);
        UntilTheFight();
        ASSERT_EQ(ms->round.state, RoundPhase::Fight);
        if (c.apart > 0) {
            human->pos.x = dummy->pos.x - c.apart;
            human->p2 = dummy;
        }
        DummyWatch w;
        w.startApart = std::fabs(dummy->pos.x - human->pos.x);
        const double x0 = dummy->pos.x;
        for (int k = 0; k < 300; ++k) {
            int code = 0;
            if (c.attack && k == 2) code = K_X;
            if (c.attack && k == 3) code = K_X | 0x1000;
            if (c.sideTwoWalks && k == 0) code = K2_LEFT;
            Step(code);
            w.crouched |= dummy->stateType == StateType::Crouch;
            w.airborne |= dummy->pos.y < -1;
            w.airJumped |= dummy->stateno == 45;
            w.guarded |= dummy->stateno >= 120 && dummy->stateno <= 155;
            w.hit |= dummy->stateno >= 5000 && dummy->stateno < 5200;
            w.punched |= dummy->stateno >= 200 && dummy->stateno < 1200;
            w.moved |= std::fabs(dummy->pos.x - x0) > 5;
        }
        w.endApart = std::fabs(dummy->pos.x - human->pos.x);
        c.expect(w, dummy);
        Match_Finish(ms);
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    }
}

// How a round ends with the two fighters of the kit's character present: once the fight gives
// control, the lives of the case are set (0 is a knockout, which the fighter's own state machine
// carries out) and, for a time over, the round timer is put on its last tick; then the match
// runs until the round ends. The poses are read when the round shows them (over.wintime), the
// results as the round ends, and the lives as the next round starts.
TEST_F(MatchRun, RoundDecisionsWithFightersPresent) {
    MatchState *ms = &tkt::Match();
    struct Given {
        const char *name;
        int life[2];
        int timeOver; // 1: the round timer on its last tick once the fighters have control; 2:
                      // on the tick control is given
        int maxDraws, winsNeeded, lifeOption;
        bool recovery; // side 1 recovers the multi-team base (125 thousandths), lives carry over
        bool crouch;   // side 2 crouches as the round ends
    };
    struct Want {
        int winner, winType;
        int poses[2]; // the fighters' states at over.wintime
        int wins[2], draws;
        int icon[2], perfect[2]; // each side's first win icon and perfect marker
        int matchWinner;         // 0: the match goes on
        int nextLife[2];         // the lives the next round starts with (when it goes on)
    };
    struct Case {
        Given given;
        Want want;
    } cases[] = {
        {{"side 2 knocked out", {1000, 0}, false, 1, 1, 100, false, false},
         {1, 1, {180, 5150}, {1, 0}, 0, {-1, -1}, {-1, -1}, 1, {0, 0}}},
        {{"side 1 knocked out", {0, 1000}, false, 1, 1, 100, false, false},
         {2, 1, {5150, 180}, {0, 1}, 0, {-1, -1}, {-1, -1}, 2, {0, 0}}},
        {{"a knockout in a match that goes on", {600, 0}, false, 1, 2, 100, false, false},
         {1, 1, {180, 5150}, {1, 0}, 0, {-1, -1}, {-1, -1}, 0, {1000, 1000}}},
        {{"time over, side 1 ahead", {700, 400}, true, 1, 1, 100, false, false},
         {1, 3, {180, 170}, {1, 0}, 0, {4, -1}, {-1, -1}, 1, {0, 0}}},
        {{"time over, side 2 ahead and untouched: perfect", {400, 1000}, true, 1, 1, 100, false, false},
         {2, 3, {170, 180}, {0, 1}, 0, {-1, 4}, {-1, 8}, 2, {0, 0}}},
        {{"time over with equal life: a draw with time icons", {600, 600}, true, 1, 1, 100, false, false},
         {0, 3, {175, 175}, {0, 0}, 1, {4, 4}, {-1, -1}, 0, {1000, 1000}}},
        {{"time over at full life on both sides: both perfect", {1000, 1000}, true, 1, 1, 100, false, false},
         {0, 3, {175, 175}, {0, 0}, 1, {4, 4}, {8, 8}, 0, {1000, 1000}}},
        {{"a double knockout within the draws allowed", {0, 0}, false, 1, 1, 100, false, false},
         {0, 2, {5150, 5150}, {0, 0}, 1, {-1, -1}, {-1, -1}, 0, {1000, 1000}}},
        {{"a double knockout beyond the draws: a win each", {0, 0}, false, 0, 1, 100, false, false},
         {0, 2, {5150, 5150}, {1, 1}, 1, {-1, -1}, {-1, -1}, 1, {0, 0}}},
        {{"time over while side 2 crouches: it stands up", {700, 400}, true, 1, 1, 100, false, true},
         {1, 3, {180, 170}, {1, 0}, 0, {4, -1}, {-1, -1}, 1, {0, 0}}},
        {{"the time runs out as control is given", {700, 400}, 2, 1, 1, 100, false, false},
         {1, 3, {180, 170}, {1, 0}, 0, {4, -1}, {-1, -1}, 1, {0, 0}}},
        {{"recovery with a life maximum of 500", {300, 0}, false, 1, 2, 50, true, false},
         {1, 1, {180, 5150}, {1, 0}, 0, {-1, -1}, {-1, -1}, 0, {300 + 125 * 500 / 1000, 500}}},
    };
    const FightRound &r = ms->fightScreen.screen.round;
    for (const Case &k : cases) {
        const Given &c = k.given;
        const Want &w = k.want;
        SCOPED_TRACE(c.name);
        ResetMatchRecords();
        g_session = 7;
        ms->config.rules.timeOption = 99;
        ms->config.gameWidth = 320;
        ms->config.rules.lifeOption = c.lifeOption;
        VersusTeams();
        Match_LoadAssets(ms);
        ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
        for (int s = 0; s < 2; ++s) {
            ms->teams.side[s].maxDraws = c.maxDraws;
            ms->teams.side[s].winsNeeded = c.winsNeeded;
            if (c.recovery) ms->teams.side[s].refillLife = 0;
        }
        if (c.recovery) ms->teams.side[0].recoveryBase = 125;
        RoundState &rs = ms->round;
        int t = 0;
        const int from = c.timeOver == 2 ? r.ctrlTime : r.ctrlTime + 2;
        while (t < 1000 && !(rs.state == RoundPhase::Fight && rs.stateTimer >= from))
            Tick(t++);
        ASSERT_EQ(rs.state, RoundPhase::Fight);
        ASSERT_EQ(rs.stateTimer, from);
        PlayerRec *one = Match_RootPlayer(&tkt::Match(), 1), *two = Match_RootPlayer(&tkt::Match(), 2);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(one->lifeMax, 1000 * c.lifeOption / 100);
        if (c.crouch) {
            PlayerInput_Push(&two->input, KEYSLOT_DOWN);
            for (int n = 0; n < 10; ++n)
                Tick(t++);
            ASSERT_EQ(two->stateno, 11);
        }
        one->life = c.life[0];
        two->life = c.life[1];
        if (c.timeOver) rs.roundTimer = 1;
        // The round as it stood on its last tick, and the fighters' poses.
        RoundState last = rs;
        int poses[2] = {-1, -1}, overFrom = -1, overTo = -1;
        // What the end test (a character's MatchOver) answers from over.hittime on: the match's
        // winner before the round's result is counted as after.
        std::vector<int> endTest;
        bool ended = false;
        for (int n = 0; n < 5000 && !ended; ++n) {
            ended = Tick(t++) != 0;
            if (ended) break;
            if (rs.state == RoundPhase::PreOver && overFrom < 0) overFrom = t;
            if (rs.state == RoundPhase::Over && overTo < 0) overTo = t;
            last = rs;
            if (rs.state == RoundPhase::Over && rs.stateTimer == r.overWinTime + 1)
                poses[0] = one->stateno, poses[1] = two->stateno;
            if ((rs.state == RoundPhase::PreOver && rs.stateTimer >= r.overHitTime) ||
                rs.state == RoundPhase::Over) {
                const int over = Match_IsOver(ms);
                if (endTest.empty() || endTest.back() != over) endTest.push_back(over);
            }
        }
        ASSERT_TRUE(ended) << "the round ends";
        EXPECT_EQ(endTest, std::vector<int>{w.matchWinner}) << "the end test's answers in turn";
        EXPECT_LT(overTo - overFrom, 600)
            << "the fighters got ready for the end (the round waits 900 ticks at most)";
        EXPECT_EQ(last.winner, w.winner);
        EXPECT_EQ((int)last.winType, w.winType);
        EXPECT_EQ(poses[0], w.poses[0]);
        EXPECT_EQ(poses[1], w.poses[1]);
        EXPECT_EQ(rs.wins[1], w.wins[0]);
        EXPECT_EQ(rs.wins[2], w.wins[1]);
        EXPECT_EQ(rs.drawCount, w.draws);
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(rs.winIcons[s][0], w.icon[s]) << "side " << s + 1;
            EXPECT_EQ(rs.perfect[s][0], w.perfect[s]) << "side " << s + 1;
        }
        EXPECT_EQ(rs.matchOver, w.matchWinner ? 1 : 0);
        EXPECT_EQ(rs.matchWinner, w.matchWinner);
        if (!w.matchWinner) {
            EXPECT_EQ(rs.roundNo, 2);
            EXPECT_EQ(rs.state, RoundPhase::PreIntro);
            EXPECT_EQ(one->life, w.nextLife[0]);
            EXPECT_EQ(two->life, w.nextLife[1]);
        }
        Match_Finish(ms);
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    }
}

// Draws are counted per match. With one draw allowed and one win needed, two rounds that end by
// time over at equal life end the first match: the second draw is beyond the one allowed and gives
// each side its win. The next match of the run (the match is not made anew between them) starts
// with no draw: its first drawn round is within the one allowed, and its second round follows.
TEST_F(MatchRun, EachMatchCountsItsOwnDrawnRounds) {
    MatchState *ms = &tkt::Match();
    ms->fightScreen.screen.round.maxDrawGames = 1;
    const RoundState &rs = ms->round;
    int ran = 0;
    const std::string first = Run(20000, &ran);
    ASSERT_EQ(rs.matchOver, 1) << first;
    EXPECT_EQ(rs.roundNo, 2) << first;
    EXPECT_EQ(rs.drawCount, 2) << first;
    EXPECT_EQ(rs.wins[1], 1) << first;
    EXPECT_EQ(rs.wins[2], 1) << first;
    EXPECT_EQ(Match_EndedInADraw(ms), 1) << first;
    Match_Finish(ms);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);

    Match_LoadAssets(ms);
    ASSERT_EQ(rs.assetsLoaded, 1) << RingText(errors);
    int t = 0;
    while (t < 20000 && rs.roundNo == 1 && !rs.matchOver)
        Tick(t++);
    EXPECT_EQ(rs.matchOver, 0) << "one drawn round does not end the match";
    EXPECT_EQ(rs.roundNo, 2);
    EXPECT_EQ(rs.drawCount, 1);
    EXPECT_EQ(rs.wins[1], 0);
    EXPECT_EQ(rs.wins[2], 0);
}

// The menu itself: Z shows and hides it, Up and Down move between the items and wrap, Left and
// Right change the value and wrap, a button or Start ends the pause; values come back from the
// dummy; nothing happens while the match runs.
TEST_F(TrainingRun, TheMenuStepsItsItems) {
    MatchState *ms = &tkt::Match();
    Match_LoadAssets(ms);
    ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
    PlayerRec *dummy = Match_RootPlayer(&tkt::Match(), 2);
    Training_Begin(ms);
    EXPECT_EQ(Training_MenuShown(ms), 1);
    EXPECT_EQ(Training_MenuStep(ms, K_DOWN), 0) << "not paused: the keys are the match's";
    EXPECT_EQ(ms->training.item, 0);
    EXPECT_EQ(Type({K_Z}), 0);
    EXPECT_EQ(Training_MenuShown(ms), 0);
    EXPECT_EQ(Type({K_DOWN}), 0);
    EXPECT_EQ(ms->training.item, 0) << "hidden: no items move";
    Type({K_Z});
    EXPECT_EQ(Training_MenuShown(ms), 1);
    Type({K_UP});
    EXPECT_EQ(ms->training.item, 4) << "up from the first item wraps";
    Type({K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT});
    EXPECT_EQ(ms->training.value, 0) << "eight buttons: right eight times wraps";
    EXPECT_EQ(dummy->ai->dummyButton, 0);
    Type({K_LEFT});
    EXPECT_EQ(dummy->ai->dummyButton, 7) << "left from None is Start";
    EXPECT_STREQ(Training_ValueText(0, 4, 7), "Start");
    // Distances as pairs, and back from the dummy.
    Type({K_UP, K_RIGHT, K_RIGHT});
    EXPECT_EQ(dummy->ai->dummyDistance, 150);
    EXPECT_EQ(dummy->ai->dummyRange, 100);
    dummy->ai->dummyDistance = 0;
    dummy->ai->dummyRange = 280;
    Type({0});
    EXPECT_EQ(ms->training.value, 3) << "Far, read back from the dummy";
    for (int code : {K_A, K_X, K_START}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Type({code}), 1) << "a button ends the pause";
    }
    EXPECT_EQ(Type({K_A | 0x1000}), 0) << "a release is no typed key";
    Match_Finish(ms);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
}

// Left on each item's second value gives its first value, not its last (which only Left from the
// first value wraps to): the value the menu shows and the setting the dummy gets.
TEST_F(TrainingRun, LeftFromTheSecondValueGivesTheFirst) {
    MatchState *ms = &tkt::Match();
    Match_LoadAssets(ms);
    ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
    PlayerRec *dummy = Match_RootPlayer(&tkt::Match(), 2);
    ASSERT_NE(dummy->ai, nullptr);
    struct Case {
        const char *item;
        std::initializer_list<int> toSecond; // from the first item of Cooperative, with every value first
        int control, itemIndex;              // where that leaves the menu
        std::function<int(const PlayerRec *)> setting; // the dummy's setting of the item, as its value
    };
    const Case cases[] = {
        {"Dummy control",
         {K_RIGHT},
         1,
         0,
         [](const PlayerRec *d) { return !d->aiOn            ? 2
                                         : d->ai->trainingAi ? 1
                                                             : 0; }},
        {"Guard mode", {K_DOWN, K_RIGHT}, 0, 1, [](const PlayerRec *d) { return d->ai->dummyGuard; }},
        {"Dummy mode",
         {K_DOWN, K_DOWN, K_RIGHT},
         0,
         2,
         [](const PlayerRec *d) { return d->ai->dummyStance; }},
        {"Distance",
         {K_DOWN, K_DOWN, K_DOWN, K_RIGHT},
         0,
         3,
         [](const PlayerRec *d) {
             return d->ai->dummyDistance == 50                            ? 1
                    : d->ai->dummyDistance == 0 && d->ai->dummyRange == 0 ? 0
                                                                          : -1;
         }},
        {"Button jam", {K_UP, K_RIGHT}, 0, 4, [](const PlayerRec *d) { return d->ai->dummyButton; }},
        {"AI Level", {K_RIGHT, K_DOWN, K_RIGHT}, 1, 1, [](const PlayerRec *d) { return d->aiLevel - 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        ms->training = TrainingMenu{};
        dummy->ai->dummyGuard = dummy->ai->dummyStance = dummy->ai->dummyButton = 0;
        dummy->ai->dummyDistance = dummy->ai->dummyRange = 0;
        dummy->aiLevel = 1;
        Training_Begin(ms);
        Type({0});
        Type(c.toSecond);
        const bool atSecond = ms->training.control == c.control && ms->training.item == c.itemIndex &&
                              ms->training.value == 1 && c.setting(dummy) == 1;
        EXPECT_TRUE(atSecond) << "control " << ms->training.control << ", item " << ms->training.item
                              << ", value " << ms->training.value << ", the dummy's " << c.setting(dummy);
        if (!atSecond) continue;
        Type({K_LEFT});
        EXPECT_EQ(ms->training.value, 0);
        EXPECT_STREQ(Training_ValueText(ms->training.control, c.itemIndex, ms->training.value),
                     Training_ValueText(c.control, c.itemIndex, 0));
        EXPECT_EQ(c.setting(dummy), 0);
    }
    Match_Finish(ms);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
}

// A character without the start state and the win pose: each is still entered and warned once
// per entry (the round reset's 5900 for both fighters, the winner's 180 after a knockout).
TEST_F(MatchRun, AMissingRoundStateIsWarnedOnce) {
    MatchState *ms = &tkt::Match();
    UseKitCharacterWith("noposes", "");
    const std::string common = std::string(cwd) + "/noposes/common.cns";
    std::string text = tkt::ReadFile(common);
    for (std::string state : {"180]", "5900]"}) {
        size_t at = text.find("[Statedef " + state);
        ASSERT_NE(at, std::string::npos) << state;
        text.insert(at + 10, "9"); // renumbered out of the way
    }
    ASSERT_TRUE(tkt::WriteFile(common, text));
    TextRing *messages = TextRing_Create(256, 1024), *saved = Log_MessageRing();
    ASSERT_NE(messages, nullptr);
    Log_SetMessageRing(messages);
    ms->config.rules.timeOption = 99;
    Match_LoadAssets(ms);
    ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
    const FightRound &r = ms->fightScreen.screen.round;
    RoundState &rs = ms->round;
    int t = 0;
    while (t < 1000 && !(rs.state == RoundPhase::Fight && rs.stateTimer > r.ctrlTime + 1))
        Tick(t++);
    Match_RootPlayer(&tkt::Match(), 2)->life = 0;
    while (t < 5000 && !(rs.state == RoundPhase::Over && rs.stateTimer > r.overWinTime))
        Tick(t++);
    ASSERT_EQ(rs.state, RoundPhase::Over);
    EXPECT_EQ(Match_RootPlayer(&tkt::Match(), 1)->stateno, 180) << "entered all the same";
    const std::string warnings = RingText(messages);
    auto count = [&warnings](const std::string &what) {
        int n = 0;
        for (size_t at = warnings.find(what); at != std::string::npos; at = warnings.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("changed to invalid state 5900 "), 2) << warnings;
    EXPECT_EQ(count("changed to invalid state 180 "), 1) << warnings;
    Log_SetMessageRing(saved);
    TextRing_Free(messages);
}

// A recognised command in the match through a Pause or SuperPause that the first fighter starts
// (time 7): its buffer timer (5) runs down by one a tick, but not below 2 for a fighter that may
// not move while the pause lasts; the pause runs out in the match's frame before the tick, so
// that the tick after its seventh the timer runs down again.
TEST_F(MatchRun, ARecognisedCommandOutlastsAPauseTheFighterCannotMoveIn) {
    MatchState *ms = &tkt::Match();
    // A state that starts the pause at its first tick with the first fighter's move time.
    auto pausing = [](int state, const char *type, int moveTime) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "\n[Statedef %d]\ntype = S\nmovetype = I\nctrl = 0\nanim = 0\n"
                      "[State %d, pause]\ntype = %s\ntrigger1 = Time = 0\ntime = 7\nmovetime = %d\n"
                      "anim = -1\nsound = -1\ndarken = 0\n",
                      state, state, type, moveTime);
        return std::string(text);
    };
    UseKitCharacterWith("pausing", pausing(1900, "Pause", 0) + pausing(1901, "SuperPause", 0) +
                                       pausing(1902, "SuperPause", 7));
    const std::string cmdPath = std::string(cwd) + "/pausing/basic.cmd";
    std::string cmd = tkt::ReadFile(cmdPath);
    const size_t at = cmd.find("[Statedef -1]");
    ASSERT_NE(at, std::string::npos);
    cmd.insert(at, "[Command]\nname = \"held\"\ncommand = z\ntime = 1\nbuffer.time = 5\n\n");
    ASSERT_TRUE(tkt::WriteFile(cmdPath, cmd));
    struct Case {
        const char *what;
        int state;     // the pause's state: 1900 a Pause, 1901 a SuperPause, 1902 one its starter moves in
        int whose;     // the fighter whose command it is
        int timers[9]; // from the tick the pause starts in
    } cases[] = {
        {"a SuperPause its starter may not move in", 1901, 1, {4, 3, 2, 2, 2, 2, 2, 1, 0}},
        {"a SuperPause its starter moves in", 1902, 1, {4, 3, 2, 1, 0, 0, 0, 0, 0}},
        {"the other fighter in that SuperPause", 1902, 2, {4, 3, 2, 2, 2, 2, 2, 1, 0}},
        {"a Pause its starter may not move in", 1900, 1, {4, 3, 2, 2, 2, 2, 2, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ResetMatchRecords();
        g_session = 7;
        ms->config.rules.timeOption = 99;
        ms->config.gameWidth = 320;
        VersusTeams();
        Match_LoadAssets(ms);
        ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
        const FightRound &r = ms->fightScreen.screen.round;
        RoundState &rs = ms->round;
        int t = 0;
        while (t < 1000 && !(rs.state == RoundPhase::Fight && rs.stateTimer > r.ctrlTime + 1))
            Tick(t++);
        ASSERT_EQ(rs.state, RoundPhase::Fight);
        PlayerRec *starter = Match_RootPlayer(&tkt::Match(), 1),
                  *owner = Match_RootPlayer(&tkt::Match(), c.whose);
        ASSERT_NE(starter, nullptr);
        ASSERT_NE(owner, nullptr);
        int label = -1;
        for (int i = 0; i < owner->commands->count; i++)
            if (!std::strcmp(owner->commands->names[i], "held")) label = owner->commands->entries[i].labelId;
        ASSERT_GE(label, 0);
        PlayerInput_Push(&owner->input, KEYSLOT_Z);
        for (int n = 0; n < 5 && owner->cmdActive[label] != 5; n++)
            Tick(t++);
        ASSERT_EQ(owner->cmdActive[label], 5) << "recognised";
        Player_ChangeState(c.state, starter);
        std::vector<int> timers;
        const int kind = c.state == 1900 ? 0 : 1;
        for (int n = 0; n < 9; n++) {
            Tick(t++);
            timers.push_back(owner->cmdActive[label]);
            if (n == 0) {
                EXPECT_EQ(Match_Fight(ms)->pause[kind].time, 7) << "started";
            }
        }
        EXPECT_EQ(timers, std::vector<int>(c.timers, c.timers + 9));
        EXPECT_EQ(Match_Fight(ms)->pause[kind].time, 0) << "the pause has run out";
        Match_Finish(ms);
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    }
}

// ---------------------------------------------------------------- what the states ask of the match

// States that the tests of this section set going through the player's variables: var(30) 1
// asks for a zoom of scale fvar(30), lag fvar(31) at pos fvar(32), fvar(33); fvar(34) and
// fvar(35) read the topedge and bottomedge triggers every tick; var(31) 1 changes to state 0.
const char *const kRequestStates =
    "[Statedef -2]\n\n"
    "[State -2, zoom]\ntype = Zoom\ntrigger1 = var(30) = 1\n"
    "pos = fvar(32), fvar(33)\nscale = fvar(30)\nlag = fvar(31)\n\n"
    "[State -2, top]\ntype = VarSet\ntrigger1 = 1\nfv = 34\nvalue = TopEdge\n\n"
    "[State -2, bottom]\ntype = VarSet\ntrigger1 = 1\nfv = 35\nvalue = BottomEdge\n\n"
    "[State -2, stand]\ntype = ChangeState\ntrigger1 = var(31) = 1\nvalue = 0\n\n"
    "[State -2, shake]\ntype = EnvShake\ntrigger1 = var(33) = 1\ntime = 6\nampl = 8\nfreq = 60\n"
    "phase = 90\n\n"
    "[State -2, pause]\ntype = Pause\ntrigger1 = var(34) > 0\ntime = 10\npausebg = var(34) - 1\n";

class StateRequests : public MatchRun {
  protected:
    // The match of the kit's character with kRequestStates, run until the fight gives control
    // (nobody presses anything: the fighters stand, the camera stays where it is).
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        MatchRun::SetUp();
        if (HasFatalFailure()) return;
        UseKitCharacterWith("camerastates", kRequestStates);
        ms->config.rules.timeOption = 99;
        Match_LoadAssets(ms);
        ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
        const FightRound &r = ms->fightScreen.screen.round;
        const RoundState &rs = ms->round;
        while (t < 1000 && !(rs.state == RoundPhase::Fight && rs.stateTimer > r.ctrlTime + 1))
            Tick(t++);
        ASSERT_EQ(rs.state, RoundPhase::Fight);
        one = Match_RootPlayer(&tkt::Match(), 1);
        two = Match_RootPlayer(&tkt::Match(), 2);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
    }
    void AskZoom(float scale, float lag, float x, float y) {
        one->var[30] = 1;
        one->fvar[30] = scale;
        one->fvar[31] = lag;
        one->fvar[32] = x;
        one->fvar[33] = y;
    }
    int t = 0;
    PlayerRec *one = nullptr, *two = nullptr;
};

// The Zoom controller's request is the camera's zoom window of that tick: the view narrows by
// the scale about the camera's centre moved by pos x times the scale, kept inside the visible
// edges, eased toward by the lag (0: at once), for as long as the controller runs; the tick
// after it stops the whole view is back at once. A scale below 1 is taken as 1.
TEST_F(StateRequests, TheZoomControllerNarrowsTheView) {
    MatchState *ms = &tkt::Match();
    const struct Case {
        const char *name;
        float scale, lag, x;
        float left, right; // the window's edges it reaches, from the camera's centre
    } cases[] = {
        {"scale 2 about the centre", 2, 0, 0, -80, 80},
        {"scale 4 to the right", 4, 0, 10, 0, 80},
        {"a window beyond the view is shifted in", 2, 0, 200, 0, 160},
        {"scale 2 eased by a lag of 0.5", 2, 0.5f, 0, -80, 80},
        {"a scale below 1 is taken as 1", 0.5f, 0, 0, -160, 160},
    };
    const CameraVars &c = ms->camera;
    ASSERT_FLOAT_EQ(c.right - c.left, 320) << "the stage shows the whole game width";
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AskZoom(k.scale, k.lag, k.x, 0);
        Tick(t++);
        EXPECT_EQ(c.zoomActive, 1);
        const float wanted = 320 / (k.right - k.left);
        if (k.lag > 0) {
            EXPECT_GT(c.zoomFactor, 1.0f) << "on its way";
            EXPECT_LT(c.zoomFactor, wanted) << "on its way";
            for (int n = 0; n < 60 && c.zoomFactor != wanted; ++n)
                Tick(t++);
        }
        EXPECT_FLOAT_EQ(c.zoomFactor, wanted);
        EXPECT_FLOAT_EQ(c.zoomLeft - c.x, k.left);
        EXPECT_FLOAT_EQ(c.zoomRight - c.x, k.right);
        EXPECT_FLOAT_EQ(c.zoomOffsetX, (k.left + k.right) / 2);
        Tick(t++);
        EXPECT_FLOAT_EQ(c.zoomFactor, wanted) << "held while the controller runs";
        one->var[30] = 0;
        Tick(t++);
        EXPECT_EQ(c.zoomActive, 0);
        EXPECT_FLOAT_EQ(c.zoomFactor, 1) << "the whole view again";
        EXPECT_FLOAT_EQ(c.zoomLeft, c.left);
        EXPECT_FLOAT_EQ(c.zoomOffsetX, 0);
    }
}

// topedge and bottomedge are the stage heights that the screen's top and bottom rows show: the
// camera draws them at rows 0 and 240 of the 320 x 240 screen, a screen's height apart at the
// camera's zoom and half of it while a Zoom of scale 2 runs.
TEST_F(StateRequests, TheEdgeTriggersReadTheScreensTopAndBottom) {
    MatchState *ms = &tkt::Match();
    const struct Case {
        const char *name;
        float scale;
        float span;
    } cases[] = {{"the whole view", 1, 240}, {"a zoom of scale 2", 2, 120}, {"the whole view again", 1, 240}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        if (k.scale != 1)
            AskZoom(k.scale, 0, 0, 0);
        else
            one->var[30] = 0;
        // The triggers read the camera the tick before: a second tick reads it as it stands.
        Tick(t++);
        Tick(t++);
        const double top = one->fvar[34], bottom = one->fvar[35];
        EXPECT_NEAR(bottom - top, k.span, 0.01);
        EXPECT_NEAR(Camera_WorldToScreen(Match_StageView(ms), ms->camera.x, top).y, 0, 0.01);
        EXPECT_NEAR(Camera_WorldToScreen(Match_StageView(ms), ms->camera.x, bottom).y, 240, 0.01);
        EXPECT_LT(top, 0) << "the screen's top is above the ground";
        EXPECT_FLOAT_EQ(two->fvar[34], one->fvar[34]) << "the same for every player";
    }
}

// ChangeState turns a standing fighter with control toward its enemy during the fight; not
// while the screens after a match (win, result, continue) run its players. The fighter faces
// away from its enemy as the tick runs its change to state 0 in the loop mode of the case.
TEST_F(StateRequests, ChangeStateTurnsTowardTheEnemyOnlyDuringTheFight) {
    const struct Case {
        const char *name;
        LoopMode loopMode;
        int posed;  // the loop's screen poses the players
        int facing; // after the change
    } cases[] = {{"the match", LoopMode::Match, 0, 1},
                 {"the win screen", LoopMode::Win, 1, -1},
                 {"the result screen", LoopMode::Result, 1, -1},
                 {"the continue screen", LoopMode::Continue, 1, -1},
                 {"the match again", LoopMode::Match, 0, 1}};
    ASSERT_LT(one->pos.x, two->pos.x);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        one->facing = -1;
        one->var[31] = 1;
        int exitFlag = 0, exitValue = 0;
        MatchLoop loop{k.loopMode, &exitFlag, &exitValue, t++, k.posed};
        Match_FrameHook(ms, 0);
        Match_TickBody(ms, &loop, 0, nullptr, 0);
        one->var[31] = 0;
        EXPECT_EQ(one->stateno, 0);
        EXPECT_EQ(one->facing, k.facing);
    }
}

// The tick keeps each fighter's current enemy: the p2 it had, while p2 is found again every
// tick; an enemy lying down is no p2 but stays the current enemy.
TEST_F(StateRequests, TheTickKeepsEachFightersCurrentEnemy) {
    EXPECT_EQ(one->p2, two);
    EXPECT_EQ(one->enemyNear, two);
    EXPECT_EQ(two->enemyNear, one);
    Player_ChangeState(5150, two);
    Tick(t++);
    Tick(t++);
    ASSERT_EQ(two->stateno, 5150);
    EXPECT_EQ(one->p2, nullptr) << "an enemy lying down is no p2";
    EXPECT_EQ(one->enemyNear, two);
}

// Once the round is decided a winner standing with its back to the enemy lying down turns to face
// it: the enemy is no p2 then, and the tick turns the fighter toward its current enemy.
TEST_F(StateRequests, AWinnerTurnsToTheEnemyLyingDown) {
    const RoundState &rs = ms->round;
    two->life = 0;
    for (int n = 0; n < 600 && rs.state != RoundPhase::PreOver; ++n)
        Tick(t++);
    ASSERT_EQ(rs.state, RoundPhase::PreOver) << "the KO decides the round";
    Player_ChangeState(5150, two);
    for (int n = 0; n < 600 && two->stateTime < 2; ++n)
        Tick(t++);
    ASSERT_EQ(two->stateno, 5150);
    ASSERT_EQ(rs.state, RoundPhase::PreOver);
    ASSERT_EQ(one->p2, nullptr) << "an enemy lying down is no p2";
    ASSERT_LT(one->pos.x, two->pos.x);
    Player_ChangeState(0, one);
    one->ctrl = 1;
    one->facing = -1;
    const int ran = one->stateTime;
    for (int n = 0; n < 600 && one->stateTime <= ran + 1; ++n)
        Tick(t++);
    ASSERT_EQ(one->stateno, 0);
    EXPECT_EQ(one->facing, 1);
}

// A fighter with control that stands, crouches (down held), walks or starts a jump turns to face
// its enemy when it finds itself facing away (the enemy has crossed over it); one getting up
// from a crouch keeps its facing until it stands. The fighter faces away as the tick starts in
// the state of the case.
TEST_F(StateRequests, AFighterTurnsToItsEnemyInTheStatesThatTurn) {
    enum { P1_DOWN = 274 };
    const struct Case {
        const char *name;
        int state;
        bool down;  // held through the tick
        int facing; // after the tick
    } cases[] = {{"standing", 0, false, 1},     {"crouching", 11, true, 1},
                 {"walking", 20, false, 1},     {"starting a jump", 40, false, 1},
                 {"getting up", 12, false, -1}, {"standing again", 0, false, 1}};
    one->keySet[KEYSLOT_DOWN] = P1_DOWN;
    auto key = [&](int code) {
        int exitFlag = 0, exitValue = 0;
        MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, t++, 0};
        Match_FrameHook(ms, 0);
        Match_TickBody(ms, &loop, 0, &code, 1);
    };
    ASSERT_LT(one->pos.x, two->pos.x);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Player_ChangeState(k.state, one);
        if (k.down) key(P1_DOWN);
        ASSERT_EQ(one->stateno, k.state);
        one->ctrl = 1;
        one->facing = -1;
        Tick(t++);
        EXPECT_EQ(one->facing, k.facing);
        if (k.down) {
            EXPECT_EQ(one->stateno, k.state) << "still crouching";
            key(P1_DOWN | 0x1000);
        }
    }
}

// An EnvShake of time 6 moves the screen up and down (ampl 8, a sixth of a turn a tick from the
// top of its swing, so that no tick of it falls on the middle) as the frames of its first five
// ticks are drawn; its sixth tick ends it, and that frame and the ones after it show the screen in
// place.
// A bind moves the view with the player it moves: the bind step lets the camera follow the
// bound player where the bind put it, and the tick's end follows once more, so the tick of a
// bind takes the view as far as two ticks take it after the same move made outside a bind.
TEST_F(StateRequests, ABindMovesTheViewWithTheBoundPlayer) {
    const CameraVars &c = ms->camera;
    ASSERT_LT(one->pos.x, two->pos.x);
    ASSERT_EQ(two->facing, -1);
    const double home = one->pos.x, away = home - 60; // toward the left edge, still on screen
    struct View {
        float left, right, x;
    };
    auto view = [&c] { return View{c.left, c.right, c.x}; };
    auto same = [](const View &a, const View &b) {
        return a.left == b.left && a.right == b.right && a.x == b.x;
    };
    // The view at rest, with the first fighter at home.
    auto settle = [&] {
        View before = view();
        for (int still = 0, n = 0; still < 30 && n < 1200; ++n) {
            one->pos.x = home;
            Tick(t++);
            still = same(view(), before) ? still + 1 : 0;
            before = view();
        }
        return view();
    };
    const View rest = settle();
    const CameraVars atRest = ms->camera;
    // The first fighter put at `away` before two ticks.
    one->pos.x = away;
    Tick(t++);
    const View movedOnce = view();
    one->pos.x = away;
    Tick(t++);
    const View movedTwice = view();
    ASSERT_LT(movedOnce.left, rest.left) << "the view follows the fighter to the left";
    ASSERT_LT(movedTwice.left, movedOnce.left);
    // The same move from the same view made by a bind to the second fighter (facing left: the
    // offset counts to its left as positive) for one tick.
    one->pos.x = home;
    ms->camera = atRest;
    ASSERT_EQ(PlayerRef_Init(&one->bindTarget, two, 0), 1);
    one->bindTime = 1;
    one->bindX = (float)(two->pos.x - away);
    one->bindY = 0;
    one->bindFacing = 0;
    Tick(t++);
    EXPECT_DOUBLE_EQ(one->pos.x, away) << "where the bind put it";
    EXPECT_EQ(one->bindTime, 0);
    const View bound = view();
    EXPECT_FLOAT_EQ(bound.left, movedTwice.left) << "the camera followed at the bind and at the tick's end";
    EXPECT_FLOAT_EQ(bound.right, movedTwice.right);
    EXPECT_FLOAT_EQ(bound.x, movedTwice.x);
}

TEST_F(StateRequests, TheScreenShakesForTheTimeOfTheShake) {
    MatchState *ms = &tkt::Match();
    const float still = ms->camera.screenOffsetY;
    one->var[33] = 1;
    std::vector<int> shaken;
    for (int k = 0; k < 12; ++k) {
        Tick(t++);
        one->var[33] = 0;
        shaken.push_back(ms->camera.screenOffsetY != still);
    }
    EXPECT_EQ(shaken, (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ms->camera.shakeOffset, 0);
}

// A Pause holds the stage's background with pausebg 1 (its default) and lets it run with 0: the
// frames of the stage's back layer drawn at each tick of a pause of 10 ticks are all the frame of
// its start, or some show the beacon's animation gone on.
TEST_F(StateRequests, APauseHoldsTheStageBackgroundAsItsPausebgSays) {
    MatchState *ms = &tkt::Match();
    // the back layer as the frame shows it (the whole 320 x 240 target)
    auto frame = [&] {
        fillTarget(0);
        Stage_DrawBack(Match_StageScene(ms));
        std::vector<uint16_t> pixels;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                pixels.push_back(px(x, y));
        return pixels;
    };
    for (int pausebg : {1, 0}) {
        SCOPED_TRACE(pausebg);
        one->var[34] = pausebg + 1;
        Tick(t++);
        one->var[34] = 0;
        ASSERT_GT(Match_Fight(ms)->pause[0].time, 0) << "the pause began";
        const std::vector<uint16_t> first = frame();
        ASSERT_GT(std::count_if(first.begin(), first.end(), [](uint16_t p) { return p != 0; }), 0)
            << "the stage draws its background";
        int changed = 0;
        for (int k = 0; k < 8; ++k) {
            Tick(t++);
            changed += frame() != first;
        }
        ASSERT_GT(Match_Fight(ms)->pause[0].time, 0) << "every frame compared was drawn in the pause";
        if (pausebg) {
            EXPECT_EQ(changed, 0) << "the background stands still";
        } else {
            EXPECT_GT(changed, 0) << "the background goes on";
        }
        for (int k = 0; k < 12; ++k)
            Tick(t++);
        EXPECT_EQ(Match_Fight(ms)->pause[0].time, 0) << "the pause ended";
    }
}

// ---------------------------------------------------------------- numbers at their extremes

// Every parameter of every state controller, every setting of a state and every trigger with a
// number in it, given numbers at the extremes a character file can hold (the 32-bit limits, -1,
// 0, numbers past them, large and tiny floats, infinities, texts that read as NaN and
// expressions that overflow or give NaN), played by both fighters of a match (where their hits
// meet each other) under UndefinedBehaviorSanitizer, which ends the run at the first signed
// overflow or float converted to an int it does not fit (NaN included). The controllers are
// walked through the type table and the triggers through the trigger table, so a new one is
// covered (and one without its parameters or forms below fails the test). The first seeds give
// every number of a parameter the same value (kSeedValues: the maximum, the minimum, -1, 0, the
// infinities, NaN and a float past the int range, each as an expression that an int parameter
// takes too); the others draw each number from the whole list.
namespace extremes {

const char *const kSeedValues[] = {"2147483647",   "-2147483648",       "-1",       "0", "1.0e300 + 0",
                                   "-1.0e300 + 0", "1.0e300 - 1.0e300", "3.0e9 + 0"};
const int kSeedValueCount = (int)(sizeof kSeedValues / sizeof kSeedValues[0]);

const char *const kValues[] = {"2147483647",
                               "-2147483648",
                               "-1",
                               "0",
                               "1",
                               "2147483646",
                               "-2147483647",
                               "4294967296",
                               "99999999999999",
                               "1.0e300",
                               "-1.0e300",
                               "1.0e300 - 1.0e300",
                               "1.0e300 * 0.0",
                               "3.0e9",
                               "-3.0e9",
                               "2147483648.0",
                               "-2147483904.0",
                               "floor(1.0e300)",
                               "ceil(-1.0e300)",
                               "floor(1.0e300 - 1.0e300)",
                               "floor(1.0e300) % 3",
                               "var(1.0e300) := 1",
                               "fvar(-1.0e300) := 1.0e300",
                               "var(0) := -1.0e300",
                               "1e38",
                               "-1e38",
                               "3.4e38",
                               "1e39",
                               "-1e39",
                               "1e-45",
                               "nan",
                               "NaN",
                               "inf",
                               "-inf",
                               "2147483647.0",
                               "-2147483649.0",
                               "2147483647 + 1",
                               "-2147483648 - 1",
                               "2147483647 * 2147483647",
                               "(-2147483648) / -1",
                               "(-2147483648) % -1",
                               "-(-2147483648)",
                               "1e38 * 1e38",
                               "-1e38 * 10",
                               "ln(0.0)",
                               "acos(2.0)",
                               "0.0 / 0.0",
                               "e ** 1000",
                               "2147483647 ** 2"};
const int kValueCount = (int)(sizeof kValues / sizeof kValues[0]);
const int kWholeCount = 9; // the first ones: whole numbers

// What a parameter's line holds around its numbers ('#'), by the kind of value the reader
// takes (tests/common/sctrl_params.h); kinds without a number are given none.
const char *Template(const std::string &kind) {
    static const std::map<std::string, const char *> templates = {
        {"int", "#"},           {"float", "#"},           {"varint", "#"},       {"varfloat", "#"},
        {"int2", "#, #"},       {"float2", "#, #"},       {"vel", "#, #"},       {"params", "#, #"},
        {"int3", "#, #, #"},    {"float3", "#, #, #"},    {"exact3", "#, #, #"}, {"int3or4", "#, #, #, #"},
        {"spark", "S#"},        {"animf", "F#"},          {"soundvalue", "S#"},  {"sound", "S#, #"},
        {"priority", "#, Hit"}, {"bindpos", "#, #, Mid"},
    };
    auto t = templates.find(kind);
    return t == templates.end() ? nullptr : t->second;
}

// The forms of each trigger with numbers in them ('#'); a trigger that reads no number of its
// own is given in arithmetic with one. Every trigger name of the table needs an entry.
const std::map<std::string, std::vector<std::string>> &TriggerForms() {
    static const std::map<std::string, std::vector<std::string>> forms = [] {
        std::map<std::string, std::vector<std::string>> f;
        for (const char *plain : {"time",
                                  "statetime",
                                  "animtime",
                                  "anim",
                                  "p2life",
                                  "frontedgedist",
                                  "frontedgebodydist",
                                  "backedgedist",
                                  "backedgebodydist",
                                  "life",
                                  "lifemax",
                                  "power",
                                  "powermax",
                                  "alive",
                                  "camerazoom",
                                  "ailevel",
                                  "hitcount",
                                  "uniqhitcount",
                                  "movehit",
                                  "moveguarded",
                                  "movecontact",
                                  "movereversed",
                                  "inguarddist",
                                  "stateno",
                                  "prevstateno",
                                  "p2stateno",
                                  "ctrl",
                                  "random",
                                  "numproj",
                                  "numpartner",
                                  "numenemy",
                                  "id",
                                  "facing",
                                  "hitfall",
                                  "hitshakeover",
                                  "hitover",
                                  "hitpausetime",
                                  "canrecover",
                                  "palno",
                                  "winperfect",
                                  "drawgame",
                                  "matchover",
                                  "gametime",
                                  "roundno",
                                  "roundstate",
                                  "matchno",
                                  "roundsexisted",
                                  "teamside",
                                  "ishometeam",
                                  "tickspersecond",
                                  "standby",
                                  "gamewidth",
                                  "gameheight",
                                  "screenwidth",
                                  "screenheight",
                                  "backedge",
                                  "frontedge",
                                  "leftedge",
                                  "rightedge",
                                  "topedge",
                                  "bottomedge",
                                  "pi",
                                  "e"})
            f[plain] = {std::string(plain) + " = #", "(" + std::string(plain) + ") * #",
                        "(" + std::string(plain) + ") + #"};
        for (const char *axis : {"pos", "screenpos", "vel", "p2dist", "p2bodydist", "camerapos", "hitvel",
                                 "parentdist", "rootdist"})
            f[axis] = {std::string(axis) + " x * #", std::string(axis) + " y + #",
                       std::string(axis) + " x = #"};
        for (const char *arg : {"animelemtime",
                                "animexist",
                                "selfanimexist",
                                "playeridexist",
                                "projhittime",
                                "projguardedtime",
                                "projcontacttime",
                                "numprojid",
                                "var",
                                "fvar",
                                "sysvar",
                                "sysfvar",
                                "projcanceltime",
                                "animelemno",
                                "const240p",
                                "const480p",
                                "const720p",
                                "numexplod",
                                "numtarget",
                                "ishelper",
                                "numhelper",
                                "sin",
                                "cos",
                                "tan",
                                "asin",
                                "acos",
                                "atan",
                                "exp",
                                "ln",
                                "abs",
                                "floor",
                                "ceil"})
            f[arg] = {std::string(arg) + "(#)", std::string(arg) + "(#) * #"};
        f["animelem"] = {"animelem = #", "animelem = #, >= #", "animelem = #, = [#, #)", "animelem = #, # "};
        f["timemod"] = {"timemod = #, #", "timemod = #, != #", "timemod = #, > #"};
        f["log"] = {"log(#, #)"};
        f["ifelse"] = {"ifelse(#, #, #)"};
        f["cond"] = {"cond(#, #, #)"};
        f["command"] = {"(command = \"a\") * #"};
        for (const char *kind : {"statetype", "p2statetype"})
            f[kind] = {std::string("(") + kind + " = S) * #"};
        for (const char *kind : {"movetype", "p2movetype"})
            f[kind] = {std::string("(") + kind + " = A) * #"};
        f["hitdefattr"] = {"(hitdefattr = SCA, NA, HP) * #"};
        for (const char *name : {"p1name", "name", "p2name", "p3name", "p4name", "authorname"})
            f[name] = {std::string("(") + name + " = \"x\") * #"};
        f["teammode"] = {"(teammode = single) * #"};
        f["gethitvar"] = {"gethitvar(damage) * #", "gethitvar(xvel) * #", "gethitvar(hittime) + #",
                          "gethitvar(fall.envshake.ampl) * #"};
        f["const"] = {"const(data.life) * #", "const(size.xscale) * #", "const(velocity.walk.fwd.x) + #",
                      "const(movement.airjump.num) * #"};
        f["stagevar"] = {"(stagevar(info.name) = \"x\") * #"};
        f["win"] = {"win * #", "winko * #"};
        f["lose"] = {"lose * #", "losetime * #"};
        f["projhit"] = {"projhit# = 1", "projhit# = 1, < #", "projhit = #"};
        f["projguarded"] = {"projguarded# = 1", "projguarded# = 0, >= #"};
        f["projcontact"] = {"projcontact# = 1", "projcontact# = 1, = #"};
        // the redirections and their numbers
        f[" redirection"] = {"helper(#), time",    "target(#), life",   "playerid(#), life", "enemy(#), life",
                             "enemynear(#), life", "partner, life * #", "parent, var(#)",    "root, fvar(#)"};
        return f;
    }();
    return forms;
}

// The text with each '#' replaced by a value the pick gives.
std::string Fill(const std::string &form, const std::function<const char *()> &pick) {
    std::string out;
    for (char c : form) {
        if (c != '#') {
            out += c;
            continue;
        }
        const std::string v = pick();
        // a number after a letter or in a suffix stays a number only when it is a plain one
        const bool needsBrackets = v.find_first_of(" */%+(") != std::string::npos && !out.empty() &&
                                   (std::isalnum((unsigned char)out.back()) || out.back() == ' ' ||
                                    out.back() == ',' || out.back() == '=' || out.back() == '(');
        out += needsBrackets ? "(" + v + ")" : v;
    }
    return out;
}

struct Item {
    std::string what;  // for the report
    std::string type;  // the controller type, or "" for a trigger's controller
    std::string key;   // the trigger name for a trigger's controller
    std::string lines; // the controller's lines after its trigger
    std::string trigger = "1";
    int order = 0;     // 0 first, 1 pauses, 2 controllers that end the state's run
    std::string state; // a state the item changes to (its settings at extremes), or ""
};

// The settings of a state that hold numbers, and their templates.
const std::pair<const char *, const char *> kStateSettings[] = {
    {"juggle", "#"},         {"velset", "#, #"},       {"ctrl", "#"},   {"anim", "#"},
    {"poweradd", "#"},       {"sprpriority", "#"},     {"facep2", "#"}, {"hitdefpersist", "#"},
    {"movehitpersist", "#"}, {"hitcountpersist", "#"},
};

// A minimal character of version 1.1 that knows the command "a" (as the kit's character does),
// for the reader: whether it takes a state text.
class Reader {
  public:
    Reader() {
        ring_ = TextRing_Create(8, 1024);
        previous_ = Log_ErrorRing();
        Log_SetErrorRing(ring_);
        std::memset(&chr_, 0, sizeof chr_);
        chr_.tarkoversion = TK_VERSION_1_1;
        chr_.localcoordW = 320;
        chr_.localcoordH = 240;
        chr_.cmdCount = 1;
        chr_.cmdLabels = labels_;
        chr_.cmdIndex = indexes_;
    }
    ~Reader() {
        Log_SetErrorRing(previous_);
        TextRing_Free(ring_);
    }
    bool Takes(const std::string &text) {
        Stream *s = Stream_OpenMemory(text.data(), (long)text.size());
        TxtParse *tp = s ? TP_Load(s, TP_MODE_PLAIN) : nullptr;
        if (s) Stream_Close(s);
        StateTable *t = tp ? State_ReadAll(tp, &chr_, SCtrl_Reader()) : nullptr;
        const bool ok = t != nullptr;
        State_FreeTable(t);
        if (tp) TP_Free(tp);
        return ok;
    }

  private:
    TextRing *ring_ = nullptr, *previous_ = nullptr;
    CharData chr_;
    char label_[2] = "a";
    char *labels_[1] = {label_};
    int indexes_[1] = {1};
};

// The item's controller; in the match it runs once the fight has begun (an item's every tick
// would hold a fighter's intro for good).
std::string ControllerText(const Item &item, int index, bool inFight = false) {
    return "[State -2, " + std::to_string(index) + "]\ntype = " + (item.type.empty() ? "Null" : item.type) +
           (inFight ? "\ntriggerall = roundstate = 2" : "") + "\ntrigger1 = " + item.trigger +
           "\nignorehitpause = 1\n" + item.lines;
}

// The items of one seed: each controller parameter with numbers and each trigger form. A text
// the reader refuses (a number of the wrong kind for it) is read, and replaced by the same form
// with other numbers from the list, a few times, before it is left out; `typesCovered` and
// `triggersCovered` get the names that have an item the reader takes.
std::vector<Item> MakeItems(int seed, std::set<std::string> *typesCovered,
                            std::set<std::string> *triggersCovered) {
    std::mt19937 rng((unsigned)seed * 7919u + 17u);
    int attempt = 0;
    // the seed's numbers first; then any of the list; then whole numbers only (what a form
    // that takes a plain number takes)
    auto pick = [&]() -> const char * {
        if (attempt == 0 && seed < kSeedValueCount) return kSeedValues[seed];
        return kValues[rng() % (attempt < 16 ? kValueCount : kWholeCount)];
    };
    auto join = [](const std::vector<std::string> &lines) {
        std::string out;
        for (const std::string &l : lines)
            out += l + "\n";
        return out;
    };
    Reader reader;
    std::vector<Item> taken;
    // the first of a few fills of the item that the reader takes
    auto take = [&](const std::function<Item()> &fill) {
        for (attempt = 0; attempt < 32; ++attempt) {
            Item item = fill();
            if (!reader.Takes("[Statedef -2]\n\n" + ControllerText(item, 0))) continue;
            (item.type.empty() ? triggersCovered : typesCovered)
                ->insert(item.type.empty() ? item.key : item.type);
            taken.push_back(item);
            return;
        }
    };
    const auto &table = tkt::ControllerParamTable();
    for (int i = 0; i < SCtrl_TypeNameCount(); ++i) {
        const std::string type = SCtrl_TypeName(i);
        auto entry = table.find(type);
        EXPECT_NE(entry, table.end())
            << "the controller " << type << " has no parameters in tests/common/sctrl_params.cpp";
        if (entry == table.end()) continue;
        const int order = type == "pause" || type == "superpause"                         ? 1
                          : type == "changestate" || type == "selfstate" || type == "tag" ? 2
                                                                                          : 0;
        take([&] {
            return Item{type + " as it is needed", type, "", join(entry->second.base), "1", order, ""};
        });
        for (const tkt::ControllerParam &p : entry->second.params) {
            const char *form = Template(p.kind);
            if (!form) continue;
            const bool indexed = p.kind == "varint" || p.kind == "varfloat";
            take([&] {
                const std::string line =
                    p.key + (indexed ? "(" + std::string(pick()) + ")" : "") + " = " + Fill(form, pick);
                std::vector<std::string> lines = entry->second.LinesBeside(p.key);
                // a hit definition that can hit: what it needs for that (a projectile, a frame
                // that hits: the punch's), unless the item gives it
                if (type == "hitdef" || type == "projectile")
                    for (const char *needed : {"attr = S, NA", "hitflag = MAFD", "projanim = 200"})
                        if (tkt::KeyOfLine(needed) != p.key && (type == "projectile" || needed[0] != 'p'))
                            lines.push_back(needed);
                return Item{type + ": " + line, type, p.key, join(lines) + line + "\n", "1", order, ""};
            });
        }
    }
    // a state for each setting, which the fighter enters and leaves at once
    int number = 9700;
    for (const auto &setting : kStateSettings) {
        for (attempt = 0; attempt < 32; ++attempt) {
            const std::string line = std::string(setting.first) + " = " + Fill(setting.second, pick);
            const std::string state = "[Statedef " + std::to_string(number) + "]\n" + line + "\n\n[State " +
                                      std::to_string(number) +
                                      ", out]\ntype = ChangeState\ntrigger1 = 1\nvalue = 0\n\n";
            if (!reader.Takes(state)) continue;
            taken.push_back({"state " + line, "changestate", "", "value = " + std::to_string(number) + "\n",
                             "1", 2, state});
            ++number;
            break;
        }
    }
    for (int i = 0; const char *name = Trig_Name(i, nullptr); ++i)
        EXPECT_TRUE(TriggerForms().count(name)) << "the trigger " << name << " has no forms";
    for (const auto &forms : TriggerForms())
        for (const std::string &form : forms.second)
            take([&] {
                Item item;
                item.key = forms.first;
                item.trigger = Fill(form, pick);
                item.what = "trigger " + item.trigger;
                return item;
            });
    // mixed, so that what one item sets meets what others read (a width and the edge triggers);
    // the pauses and the state changes last
    std::shuffle(taken.begin(), taken.end(), rng);
    std::stable_sort(taken.begin(), taken.end(),
                     [](const Item &a, const Item &b) { return a.order < b.order; });
    return taken;
}

// The items run in groups, each in matches of its own: the controllers and the triggers, with
// the pauses and the controllers that end the state's run taking turns (one a tick: a pause on
// every tick would hold the round's clock); and the hit definitions, the projectiles and the
// reversals, each taking its turn (with the controllers that scale hits) in a fight where the
// fighters stand close in the frame of their punch that hits, so that what they define meets the
// other fighter (a reversal meets the second fighter's own hit definition, which it defines on
// every tick).
struct Group {
    const char *what;
    std::function<bool(const Item &)> holds;
    bool allTakeTurns;
    std::string foe; // lines of the second fighter's states
};

bool IsHit(const Item &item) {
    return item.type == "hitdef" || item.type == "reversaldef" || item.type == "projectile";
}
// What scales the hits the fighters give and take: played among the hits too.
bool ScalesHits(const Item &item) {
    return item.type == "attackmulset" || item.type == "defencemulset";
}

// What every fighter's states start and end with: no knock-out ends the round, the values of
// the last hit taken are read (what the hit definitions at extremes gave them), and on even
// ticks (after every item but the pauses and the state changes) the fighters stand close
// together in a state of their punch's frame that hits, so that the hit definitions meet; odd
// ticks keep what the items did.
const char *const kFirst =
    "[State -2, noko]\ntype = AssertSpecial\ntrigger1 = 1\nignorehitpause = 1\n"
    "flag = noko\nflag2 = nokoslow\n\n"
    "[State -2, hit values]\ntype = Null\nignorehitpause = 1\ntrigger1 = 0 * (gethitvar(xveladd) + "
    "gethitvar(yveladd) + gethitvar(xoff) + gethitvar(yoff) + gethitvar(xvel) + gethitvar(yvel) + "
    "gethitvar(yaccel) + gethitvar(fall.xvel) + gethitvar(fall.yvel) + gethitvar(fall.envshake.ampl) + "
    "gethitvar(fall.envshake.freq) + gethitvar(fall.envshake.phase) + gethitvar(damage) + "
    "gethitvar(hittime) + gethitvar(slidetime) + gethitvar(ctrltime) + hitvel x + hitvel y) = 1\n\n";
const char *const kClose =
    "[State -2, close]\ntype = PosSet\ntriggerall = roundstate = 2\ntrigger1 = gametime % 2 = 0\n"
    "ignorehitpause = 1\nx = ifelse(teamside = 1, -20, 20)\ny = 0\n\n"
    "[State -2, punch]\ntype = ChangeState\ntriggerall = roundstate = 2 && stateno != 9600\n"
    "trigger1 = gametime % 2 = 0\nignorehitpause = 1\nvalue = 9600\n\n";
const char *const kPunch =
    "[Statedef 9600]\ntype = S\nmovetype = A\nphysics = S\nanim = 200\nctrl = 0\n"
    "hitdefpersist = 1\n\n"
    "[State 9600, frame]\ntype = ChangeAnim\ntrigger1 = animelemno(0) != 2\nvalue = 200\n"
    "elem = 2\n\n";

} // namespace extremes

// The fighters' sprites (their afterimages among them) go through a layer of sprites sorted by
// priority, drawn once a frame.
class ExtremeValues : public MatchRun, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        MatchRun::SetUp();
        previousLayer = g_SprList;
        g_SprList = layer;
    }
    void TearDown() override {
        MatchRun::TearDown();
        g_SprList = previousLayer;
        SprList_Free(layer);
    }
    SprList *layer = SprList_Create(1024), *previousLayer = nullptr;
};

TEST_P(ExtremeValues, EveryControllerAndTriggerTakesThemWithoutOverflow) {
    MatchState *ms = &tkt::Match();
    using namespace extremes;
    std::set<std::string> types, triggers;
    const std::vector<Item> items = MakeItems(GetParam(), &types, &triggers);
    // every type and every trigger has something to run
    for (int i = 0; i < SCtrl_TypeNameCount(); ++i)
        EXPECT_TRUE(types.count(SCtrl_TypeName(i))) << "nothing of " << SCtrl_TypeName(i) << " was read";
    for (int i = 0; const char *name = Trig_Name(i, nullptr); ++i)
        EXPECT_TRUE(triggers.count(name)) << "no form of " << name << " was read";
    const Group groups[] = {
        {"the controllers and the triggers", [](const Item &i) { return !IsHit(i); }, false, ""},
        {"the hit definitions", [](const Item &i) { return i.type == "hitdef" || ScalesHits(i); }, true, ""},
        {"the projectiles", [](const Item &i) { return i.type == "projectile" || ScalesHits(i); }, true, ""},
        {"the reversals", [](const Item &i) { return i.type == "reversaldef" || ScalesHits(i); }, true,
         "[State -2, foe]\ntype = HitDef\ntriggerall = roundstate = 2\ntrigger1 = teamside = 2\n"
         "ignorehitpause = 1\nattr = S, NA\nhitflag = MAFD\n\n"},
    };
    ms->config.rules.timeOption = 99;
    // what the afterimage controllers and the projectiles' afterimages take
    UseAfterImages(16);
    for (const Group &group : groups) {
        std::vector<Item> held;
        for (const Item &item : items)
            if (group.holds(item)) held.push_back(item);
        // in states of at most 400 controllers, each played in a match of its own for as many
        // ticks as it takes every item that takes turns to have had its turn
        const size_t kChunk = 400;
        for (size_t first = 0; first < held.size(); first += kChunk) {
            const size_t end = std::min(held.size(), first + kChunk);
            auto takesTurns = [&](const Item &item) { return group.allTakeTurns || item.order > 0; };
            int turns = 0;
            for (size_t i = first; i < end; ++i)
                turns += takesTurns(held[i]);
            turns |= 1; // odd: each turn falls on even ticks and on odd ones
            std::string states = std::string("[Statedef -2]\n\n") + kFirst + group.foe, entered;
            bool closed = false;
            for (size_t i = first, turn = 0; i < end; ++i) {
                Item item = held[i];
                if (item.order > 0 && !closed) {
                    states += kClose;
                    closed = true;
                }
                if (takesTurns(item))
                    item.trigger = std::string(group.foe.empty() ? "" : "teamside = 1 && ") + "gametime % " +
                                   std::to_string(turns) + " = " + std::to_string(turn++);
                states += ControllerText(item, (int)i, true) + "\n";
                entered += item.state;
            }
            if (!closed) states += kClose;
            states += entered + kPunch;
            SCOPED_TRACE(std::string(group.what) + ", items " + std::to_string(first) + " to " +
                         std::to_string(end - 1) + ", the first: " + held[first].what);
            UseKitCharacterWith("extremes", states);
            Match_LoadAssets(ms);
            ASSERT_EQ(ms->round.assetsLoaded, 1) << RingText(errors);
            // the fight (where hits count) begins, then each turn falls on an even tick and an odd one
            const RoundState &rs = ms->round;
            int t = 0;
            while (t < 1000 && rs.state != RoundPhase::Fight)
                Tick(t++);
            ASSERT_EQ(rs.state, RoundPhase::Fight) << "the fight never began";
            const int ticks = 40 + 2 * turns;
            int ran = 0, hit = 0;
            for (int n = 0; n < ticks; ++n, ++t) {
                if (Tick(t)) break;
                ++ran;
                for (int k = 1; k <= 2; ++k)
                    if (PlayerRec *p = Match_RootPlayer(&tkt::Match(), k))
                        hit += p->moveType == MoveType::Hit;
                // what the fighters asked of the match has been seen: pauses end so that the
                // next tick runs the states again
                for (PauseRec &pause : Match_FightInForce(ms)->pause)
                    pause.time = 0;
                // the frame as the match draws it, with everything the fighters made (helpers,
                // projectiles, explods, after-images, shadows) and their boxes
                PlayerTable *table = &tkt::Match().players;
                auto each = [table](const std::function<void(PlayerRec *)> &f) {
                    for (int i = 0; i < PLAYER_TABLE_SLOTS && i <= table->lastActive; ++i)
                        if (Player_IsEnabled(table->slots[i])) f(table->slots[i]);
                };
                fillTarget(0);
                Stage_DrawBack(Match_StageScene(ms));
                Fight_DrawBars(Match_FightDrawing(ms), 0);
                each([](PlayerRec *p) {
                    Player_DrawShadow(p);
                    Proj_DrawShadows(p->fight, p->projs);
                });
                Explod_DrawShadows(Match_Fight(ms), ms->fightScreen.playerExplods);
                each([](PlayerRec *p) {
                    Player_Draw(p);
                    Proj_Draw(p->projs);
                });
                Explod_DrawLayer(Match_Fight(ms), ms->fightScreen.playerExplods, 0);
                each([](PlayerRec *p) {
                    if (p->afterImage) AfterImage_Draw(p->fight, p->afterImage, p->sprPriority);
                    Proj_DrawAfterImages(p->fight, p->projs);
                });
                SprList_Draw(layer);
                SprList_Clear(layer);
                Explod_DrawLayer(Match_Fight(ms), ms->fightScreen.playerExplods, 1);
                Fight_DrawBars(Match_FightDrawing(ms), 1);
                Stage_DrawFront(Match_StageScene(ms));
                Explod_DrawLayer(Match_Fight(ms), ms->fightScreen.playerExplods, 2);
                each([](PlayerRec *p) {
                    Player_DrawDebug(p, 1, 1);
                    Proj_DrawDebug(p->fight, p->projs, 1);
                });
                Fight_DrawBars(Match_FightDrawing(ms), 2);
            }
            EXPECT_EQ(ran, ticks) << "the match ended before its states had all run";
            if (group.allTakeTurns) {
                EXPECT_GT(hit, 0) << "no hit met a fighter";
            }
            Match_Finish(ms);
            Char_CacheFlush();
            Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ExtremeValues, ::testing::Range(0, extremes::kSeedValueCount + 4));

// ---------------------------------------------------------------- rules without characters

class MatchRules : public ::testing::Test {
  protected:
    MatchState *ms = &tkt::Match();

  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        if (!StatusLog_Get()) StatusLog_Open();
        ResetMatchRecords();
        std::memset(&ms->fightScreen.screen.round, 0, sizeof ms->fightScreen.screen.round);
        ms->fightScreen.screen.time.framesPerCount = 60;
        ft::ClearTable();
    }
    void TearDown() override {
        ft::ClearTable();
        ResetMatchRecords();
    }
    FightRec &ctl = ms->fight;
};

TEST_F(MatchRules, LifeRatios) {
    MatchState *ms = &tkt::Match();
    struct Case {
        const char *name;
        int members[2], mode[2], wins[2], pct;
        float ratio[2];
    } cases[] = {
        {"single against single", {1, 1}, {0, 0}, {2, 2}, 150, {1.0f, 1.0f}},
        {"simul of two against one, 1VS2Life 150", {2, 1}, {1, 0}, {2, 2}, 150, {2.0f / 3.0f, 1.0f}},
        {"one against a simul of two", {1, 2}, {0, 1}, {2, 2}, 150, {1.0f, 2.0f / 3.0f}},
        {"1VS2Life below its range counts as 100", {2, 1}, {1, 0}, {2, 2}, 10, {1.0f, 1.0f}},
        {"1VS2Life above its range counts as 300", {2, 1}, {1, 0}, {2, 2}, 1000, {1.0f / 3.0f, 1.0f}},
        {"a single needing 3 wins against turns needing 2", {1, 1}, {0, 0}, {3, 2}, 100, {1.0f, 2.0f / 3.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ms->config.rules.team1VS2Life = c.pct;
        for (int s = 0; s < 2; ++s) {
            ms->teams.side[s].records[0].memberCount = c.members[s];
            ms->teams.side[s].records[0].mode = c.mode[s];
            ms->teams.side[s].winsNeeded = c.wins[s];
            ms->teams.side[s].lifeRatio = 1.0f;
        }
        Match_LifeRatios(&ms->teams, ms->config.rules.team1VS2Life);
        EXPECT_FLOAT_EQ(ms->teams.side[0].lifeRatio, c.ratio[0]);
        EXPECT_FLOAT_EQ(ms->teams.side[1].lifeRatio, c.ratio[1]);
    }
}

TEST_F(MatchRules, MatchGenerator) {
    MatchState *ms = &tkt::Match();
    g_session = 0;
    EXPECT_EQ(Match_Seed(ms, 0), 1u) << "a session state of 0 gives seed 1";
    EXPECT_EQ(ms->round.rng.open, 1);
    struct Case {
        unsigned seed, stored;
        unsigned values[3];
    } cases[] = {
        {1, 1, {16807u, 282475249u, 1622650073u}},
        {2147483647u, 1, {16807u, 282475249u, 1622650073u}},
        {4000000000u, 1, {16807u, 282475249u, 1622650073u}},
        {42, 42, {705894u, 1126542223u, 1579310009u}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed);
        EXPECT_EQ(Match_Seed(ms, c.seed), c.stored);
        for (unsigned v : c.values)
            EXPECT_EQ((unsigned)Match_Rand(ms), v);
    }
    g_session = 7;
    unsigned expected = (unsigned)((7u * 16807u) % 2147483647u + 1);
    EXPECT_EQ(Match_Seed(ms, 0), expected) << "seed 0 takes the session generator's next state + 1";
}

TEST_F(MatchRules, IsOver) {
    MatchState *ms = &tkt::Match();
    ms->fightScreen.screen.round.overHitTime = 10;
    struct Case {
        const char *name;
        int state, timer, winner, winType, counted, wins1, wins2, draws, maxDraws, arcade;
        int expected;
    } cases[] = {
        {"fighting", 2, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0},
        {"before over.hittime", 3, 9, 1, 1, 0, 1, 0, 0, 1, 0, 0},
        {"side 1 wins its second round", 3, 10, 1, 1, 0, 1, 0, 0, 1, 0, 1},
        {"side 2 wins its second round", 4, 0, 2, 1, 0, 0, 1, 0, 1, 0, 2},
        {"a counted result is not counted twice", 4, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0},
        {"one win each is not the end", 3, 20, 2, 1, 0, 1, 0, 0, 1, 0, 0},
        {"a draw within the draws allowed", 3, 20, 0, 2, 0, 1, 1, 0, 1, 0, 0},
        {"a draw beyond the draws: both through, side 1 in versus", 3, 20, 0, 2, 0, 1, 1, 1, 1, 0, 1},
        {"both through with an arcade side 1: the computer's side", 3, 20, 0, 2, 0, 1, 1, 1, 1, 1, 2},
        {"both through with an arcade side 2", 3, 20, 0, 2, 0, 1, 1, 1, 1, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RoundState &rs = ms->round;
        rs.state = (RoundPhase)c.state, rs.stateTimer = c.timer, rs.winner = c.winner,
        rs.winType = (WinType)(c.winType);
        rs.resultCounted = c.counted, rs.wins[1] = c.wins1, rs.wins[2] = c.wins2, rs.drawCount = c.draws;
        for (TeamSide &t : ms->teams.side)
            t.winsNeeded = 2, t.maxDraws = c.maxDraws;
        ms->teams.arcadeSide = c.arcade;
        EXPECT_EQ(Match_IsOver(ms), c.expected);
    }
}

// The round timeline without fighters (no side is present, so nothing is decided by life).
class RoundTimeline : public MatchRules {
  protected:
    MatchState *ms = &tkt::Match();

  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        MatchRules::SetUp();
        FightRound &r = ms->fightScreen.screen.round;
        r.startWaitTime = 3;
        r.introTime = 5;
        r.ctrlTime = 2;
        r.slowTime = 60;
        r.overWaitTime = 10;
        r.overHitTime = 10;
        r.overWinTime = 5;
        r.overTime = 30;
        r.fightSndTime = -1;
        r.koSndTime = -1;
        ms->round.roundNo = 1;
        ms->round.roundTimer = 100;
        ms->round.pauseIndex = -1;
        for (TeamSide &t : ms->teams.side)
            t.winsNeeded = 2;
    }
    // Steps until the state is `state` (at most `limit` steps); the number of steps.
    int StepUntil(RoundPhase state, int limit = 2000) {
        MatchState *ms = &tkt::Match();
        int n = 0;
        while (ms->round.state != state && n < limit) {
            Round_Step(ms, nullptr);
            ++n;
        }
        return n;
    }
};

TEST_F(RoundTimeline, TheStatesFollowTheirTimes) {
    MatchState *ms = &tkt::Match();
    EXPECT_EQ(StepUntil(RoundPhase::Intro), 4) << "start.waittime 3";
    EXPECT_EQ(StepUntil(RoundPhase::Fight), 5) << "intro.time 5";
    int fight = StepUntil(RoundPhase::PreOver);
    EXPECT_EQ(ms->round.roundTimer, 0);
    EXPECT_EQ(fight, 101) << "the timer runs from ctrl.time on (state timer 2 to 101)";
    EXPECT_EQ(ms->round.slowRate, 0) << "no slow motion on time over";
}

TEST_F(RoundTimeline, AnIntroSkipGoesStraightToTheFight) {
    MatchState *ms = &tkt::Match();
    StepUntil(RoundPhase::Intro);
    Round_Step(ms, nullptr);
    ms->round.introSkip = 1;
    Round_Step(ms, nullptr);
    EXPECT_EQ(ms->round.state, RoundPhase::Fight);
    EXPECT_EQ(ms->round.stateTimer, 0) << "-1 after the skip, then the tick's count";
    EXPECT_EQ(ms->round.introSkip, 0);
    ms->round.introSkip = 1;
    Round_Step(ms, nullptr);
    EXPECT_EQ(ms->round.introSkip, 0) << "dropped once the fight runs";
    EXPECT_EQ(ms->round.stateTimer, 1);
}

// A human's button press reaches the round machine through the fight record's hook: it asks
// for the intro skip once (the fade-in of 12 ticks in the first round, 6 later) while the intro
// is not counted past round.time + 2, and after over.wintime it moves the round's end to 17
// ticks before it; on the screens after a match it skips nothing.
TEST_F(RoundTimeline, AButtonSkipsTheIntroOnceAndTheRoundsEnd) {
    MatchState *ms = &tkt::Match();
    static int fades[2];
    fades[0] = fades[1] = -1;
    const MatchImports saved = ms->imports;
    FightRec savedFight = ms->fight;
    const bool inForce = ms->fightInForce;
    ms->imports.startFade = [](int frames, int out) { fades[0] = frames, fades[1] = out; };
    Match_InstallFight(ms); // as a match starts
    ASSERT_NE(ms->fight.skipByButton, nullptr);
    const auto press = [ms] { ms->fight.skipByButton(&ms->fight); };
    ms->fight.roundTime = 30;
    ms->round.state = RoundPhase::Intro;
    ms->round.introCounter = 33;
    press();
    EXPECT_EQ(ms->round.introSkip, 0) << "the intro counted past round.time + 2";
    ms->round.introCounter = 32;
    press();
    EXPECT_EQ(ms->round.introSkip, 1);
    EXPECT_EQ(fades[0], 12) << "first round";
    EXPECT_EQ(fades[1], 0);
    fades[0] = -1;
    press();
    EXPECT_EQ(fades[0], -1) << "once asked, nothing more";
    ms->round.introSkip = 0;
    ms->round.roundNo = 2;
    ms->round.state = RoundPhase::PreIntro;
    ms->round.stateTimer = 2;
    press();
    EXPECT_EQ(ms->round.introSkip, 0) << "the pre-intro's first ticks";
    ms->round.stateTimer = 3;
    press();
    EXPECT_EQ(ms->round.introSkip, 1);
    EXPECT_EQ(fades[0], 6) << "a later round";
    // The round's end: the state timer jumps to 17 ticks before it.
    ms->fight.overWinTime = 40;
    ms->round.roundEndTick = 200;
    ms->round.state = RoundPhase::Over;
    ms->round.stateTimer = 40;
    press();
    EXPECT_EQ(ms->round.stateTimer, 40) << "not before over.wintime";
    EXPECT_EQ(ms->round.overSkip, 0);
    ms->fight.playersPosed = 1;
    ms->round.stateTimer = 50;
    press();
    EXPECT_EQ(ms->round.stateTimer, 50) << "the screens after a match skip nothing";
    ms->fight.playersPosed = 0;
    press();
    EXPECT_EQ(ms->round.stateTimer, 183);
    EXPECT_EQ(ms->round.overSkip, 1);
    press();
    EXPECT_EQ(ms->round.stateTimer, 183) << "already at its end";
    ms->imports = saved;
    ms->fight = savedFight;
    ms->fightInForce = inForce;
}

TEST_F(RoundTimeline, SlowMotionAfterAKO) {
    MatchState *ms = &tkt::Match();
    ms->fightScreen.screen.round.overWaitTime = 100; // the round stays in state 3 while it eases out
    StepUntil(RoundPhase::Fight);
    for (int i = 0; i < 3; ++i)
        Round_Step(ms, nullptr);
    ms->round.winType = WinType::KO; // a KO decided by the hit code
    ms->round.winner = 1;
    Round_Step(ms, nullptr);
    ASSERT_EQ(ms->round.state, RoundPhase::PreOver);
    EXPECT_EQ(ms->round.slowRate, 500);
    EXPECT_EQ(ms->round.slowTimer, 59) << "slow.time, counted down on the same tick";
    struct Step {
        int timer, rate;
    } steps[] = {{5, 200}, {30, 100}, {42, 50}, {54, 25}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.timer);
        while (ms->round.stateTimer < s.timer)
            Round_Step(ms, nullptr);
        Round_Step(ms, nullptr);
        EXPECT_EQ(ms->round.slowRate, s.rate);
    }
}

TEST_F(RoundTimeline, NokoslowKeepsFullSpeed) {
    MatchState *ms = &tkt::Match();
    StepUntil(RoundPhase::Fight);
    for (int i = 0; i < 3; ++i)
        Round_Step(ms, nullptr);
    ms->round.winType = WinType::KO;
    ctl.specialFlags[FLAG_NOKOSLOW] = 1;
    Round_Step(ms, nullptr);
    EXPECT_EQ(ms->round.state, RoundPhase::PreOver);
    EXPECT_EQ(ms->round.slowRate, 0);
}

TEST_F(RoundTimeline, NokoHoldsTheFightAndTimerfreezeTheTimer) {
    MatchState *ms = &tkt::Match();
    StepUntil(RoundPhase::Fight);
    for (int i = 0; i < 3; ++i)
        Round_Step(ms, nullptr);
    ms->round.winType = WinType::KO;
    int timer = ms->round.roundTimer;
    for (int i = 0; i < 50; ++i) {
        ctl.specialFlags[FLAG_NOKO] = 1;
        ctl.specialFlags[FLAG_TIMERFREEZE] = 1;
        Round_Step(ms, nullptr);
    }
    EXPECT_EQ(ms->round.state, RoundPhase::Fight);
    EXPECT_EQ(ms->round.roundTimer, timer);
    std::memset(ctl.specialFlags, 0, sizeof ctl.specialFlags);
    Round_Step(ms, nullptr);
    EXPECT_EQ(ms->round.state, RoundPhase::PreOver) << "without noko the KO ends the fight";
}

TEST_F(RoundTimeline, FightersThatNeverGetReadyLeaveAfter900Ticks) {
    MatchState *ms = &tkt::Match();
    ft::TestPlayer one(1, "One", 0, 1000), two(2, "Two", 1000, 1000);
    one.rec.stateType = two.rec.stateType = StateType::Air; // in the air: never ready
    ft::SeatPlayers({&one, &two});
    ms->round.state = RoundPhase::PreOver;
    ms->round.winType = WinType::KO;
    ms->round.winner = 2;
    ms->round.roundEndTick = 1000;
    int n = StepUntil(RoundPhase::Over);
    EXPECT_EQ(n, 901);
    ft::ClearTable();
}

TEST_F(RoundTimeline, RecoveryAmount) {
    MatchState *ms = &tkt::Match();
    TeamSide &w = ms->teams.side[0];
    w.recoveryBase = 125;
    w.recoveryBonus = 275.0f;
    w.recoveryWeight = 0.6f;
    ms->teams.side[1].startLife = 0.5f;
    struct Case {
        int framesPerCount, fightTicks, amount;
    } cases[] = {
        {60, 0, (int)((0.4f + 0.6f * 0.5f) * 275.0f + 125)},
        {60, 3000, (int)((0.4f + 0.6f * 0.5f) * 275.0f * 0.5f + 125)},
        {60, 60000, 125},                                            // past 100 counts only the base is left
        {0, 600, (int)((0.4f + 0.6f * 0.5f) * 275.0f * 0.0f + 125)}, // framespercount 0 counts as 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.framesPerCount);
        ms->fightScreen.screen.time.framesPerCount = c.framesPerCount;
        ms->round.fightTicks = c.fightTicks;
        EXPECT_EQ(Team_RecoveryAmount(Match_RoundMachine(ms), 0), c.amount);
    }
}

TEST_F(MatchRules, TeamSetLifeKeepsAMaximumOfAtLeastOne) {
    MatchState *ms = &tkt::Match();
    ft::TestPlayer one(1, "One", 50, 1000);
    ft::SeatPlayers({&one});
    ms->teamCopies[0].memberCount = 1;
    ms->teamCopies[0].members[0].slot = 1;
    struct Case {
        int constLife, option, force, lifeBefore;
        float ratio;
        int max, life;
    } cases[] = {
        {1000, 100, 0, 50, 1.0f, 1000, 50}, {1000, 100, 1, 50, 1.0f, 1000, 1000},
        {1000, 50, 0, 900, 1.0f, 500, 500}, {0, 100, 1, 50, 1.0f, 1, 1},
        {1000, 100, 1, 50, 0.0f, 1, 1},     {1000, 0, 0, 50, 1.0f, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.constLife * 1000 + c.option);
        one.rec.consts.v[CONST_DATA_LIFE].i = c.constLife;
        one.rec.life = c.lifeBefore;
        ms->config.rules.lifeOption = c.option;
        ms->teams.side[0].lifeRatio = c.ratio;
        Team_SetLife(Match_SideScene(ms), &ms->teams.side[0], c.force);
        EXPECT_EQ(one.rec.lifeMax, c.max);
        EXPECT_EQ(one.rec.life, c.life);
    }
}

TEST_F(MatchRules, VictoryQuotes) {
    MatchState *ms = &tkt::Match();
    ft::TestPlayer one(1, "One", 1000, 1000);
    ft::SeatPlayers({&one});
    char q3[] = "third", q7[] = "seventh";
    TeamSide &t = ms->teams.side[0];
    t.count = 1;
    t.records[0].memberCount = 1;
    t.records[0].members[0] = TeamMember{1, 0, 0, 0, 0};
    struct Case {
        const char *name;
        bool quotes;
        int stored;
        const char *expected[2]; // either is a right pick of a random quote
    } cases[] = {
        {"no quotes: nothing is picked", false, 100, {"", ""}},
        {"no quotes and none stored", false, -1, {"", ""}},
        {"the stored quote", true, 7, {"seventh", "seventh"}},
        {"a stored index of 100 draws one", true, 100, {"third", "seventh"}},
        {"a stored quote that does not exist draws one", true, 5, {"third", "seventh"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(one.chr.quotes, 0, sizeof one.chr.quotes);
        if (c.quotes) one.chr.quotes[3] = q3, one.chr.quotes[7] = q7;
        t.persist[0][0].quoteIndex = c.stored;
        ms->round.victoryQuote[0] = '\0';
        ms->round.matchWinner = 1;
        ms->round.winnerRecord = 0;
        Match_Seed(ms, 5);
        Match_PickVictoryQuote(ms);
        std::string got = ms->round.victoryQuote;
        EXPECT_TRUE(got == c.expected[0] || got == c.expected[1]) << got;
    }
    std::memset(one.chr.quotes, 0, sizeof one.chr.quotes);
}

int g_fades[2]; // frames and direction of the last fade started
void RecordFade(int frames, int out) {
    g_fades[0] = frames, g_fades[1] = out;
}
int g_demoFightsEnded = 0;
void CountDemoFight(void) {
    ++g_demoFightsEnded;
}

TEST_F(MatchRules, ADemoFightEndsAtItsEndTime) {
    MatchState *ms = &tkt::Match();
    mt::TestHost host;
    host.demoMode = 1;
    host.demoFightEndTime = 200;
    g_demoFightsEnded = 0;
    ms->imports.demoFightEnded = CountDemoFight;
    ms->imports.startFade = RecordFade;
    for (int demo = 1; demo <= 2; ++demo) {
        SCOPED_TRACE(demo);
        ms->round.demoTimer = 0;
        g_fades[0] = g_fades[1] = 0;
        int exitFlag = 0, exitValue = 5, ended = 0, fadeAt = -1;
        MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, 0, 0};
        ms->round.state = RoundPhase::Intro;
        EXPECT_EQ(Match_DemoTick(ms, &loop), 0);
        EXPECT_EQ(ms->round.demoTimer, 0) << "the timer counts in the fight only";
        ms->round.state = RoundPhase::Fight;
        for (int t = 0; t <= 300 && !ended; ++t) {
            int timer = ms->round.demoTimer;
            ended = Match_DemoTick(ms, &loop);
            if (g_fades[0] && fadeAt < 0) fadeAt = timer;
        }
        EXPECT_EQ(fadeAt, 80) << "a fade-out 120 ticks before the end";
        EXPECT_EQ(g_fades[0], 120);
        EXPECT_EQ(g_fades[1], 1);
        EXPECT_EQ(ms->round.demoTimer, 200);
        EXPECT_EQ(exitFlag, 1);
        EXPECT_EQ(exitValue, 0);
        EXPECT_EQ(g_demoFightsEnded, demo) << "the engine is told of each demo fight's end";
    }
    ms->imports.demoFightEnded = nullptr;
}

TEST_F(MatchRules, DemoTeamsAreOneRandomFighterASide) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Roster_Init(tkt::Match().imports.host), 1);
    for (int k = 0; k < 3; ++k) {
        RosterEntry &e = Roster_Writable()->entries[Roster_Writable()->count++];
        std::memset(&e, 0, sizeof e);
        e.paletteMask = e.availablePalettes = 0xfff;
    }
    g_session = 7;
    ms->teams.arcadeSide = 1;
    ms->teams.sideInput[0] = 1;
    ms->teams.sideInput[1] = 0;
    Match_RandomTeams(ms);
    EXPECT_EQ(ms->teams.arcadeSide, 0);
    EXPECT_EQ(ms->teams.sideInput[0], 0) << "side 1 plays with the first player's buttons";
    EXPECT_EQ(ms->teams.sideInput[1], 1);
    for (int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const TeamSide &t = ms->teams.side[s];
        EXPECT_EQ(t.count, 1);
        EXPECT_EQ(t.selected, 1);
        ASSERT_EQ(t.records[0].memberCount, 1);
        const TeamMember &m = t.records[0].members[0];
        EXPECT_EQ(m.slot, s + 1);
        EXPECT_EQ(m.controller, s);
        EXPECT_GE(m.rosterIndex, 0);
        EXPECT_LT(m.rosterIndex, 3);
        EXPECT_GE(m.palette, 0);
        EXPECT_LT(m.palette, 12);
        EXPECT_EQ(ms->teamCopies[s].members[0].rosterIndex, m.rosterIndex);
    }
    // The session generator from state 7: 117649 % 3 = 1 for side 1's character.
    EXPECT_EQ(ms->teams.side[0].records[0].members[0].rosterIndex, 117649 % 3);
    CharInfo_Free();
}

// The series counters that the screens read: a new series clears them (the persistent
// variables with them), a finished match clears the continued flag only when it is over.
TEST_F(MatchRules, SeriesCounters) {
    MatchState *ms = &tkt::Match();
    RoundState &rs = ms->round;
    rs.seriesMatch = 3;
    rs.continued = 1;
    rs.seriesWins[1] = 4;
    rs.seriesWins[2] = 2;
    Match_ClearSeries(ms);
    EXPECT_EQ(rs.seriesMatch, 0);
    EXPECT_EQ(rs.continued, 0);
    EXPECT_EQ(rs.seriesWins[1], 0);
    EXPECT_EQ(rs.seriesWins[2], 0);
    for (int over : {0, 1}) {
        SCOPED_TRACE(over);
        rs.continued = 1;
        rs.matchOver = over;
        rs.matchWinner = over ? 1 : 0;
        rs.assetsLoaded = 1;
        Match_Finish(ms);
        EXPECT_EQ(rs.continued, over ? 0 : 1);
        EXPECT_EQ(rs.assetsLoaded, 0);
    }
}

TEST_F(MatchRules, KeyEventsReachThePlayers) {
    MatchState *ms = &tkt::Match();
    enum { LEFT_KEY = 276, A_KEY = 97 };
    struct Case {
        const char *name;
        int paused, facing, code;
        int expected; // the code in the ring, 0 none
    } cases[] = {
        {"a press facing right", 0, 1, LEFT_KEY, 4},
        {"a mirrored player's Left is forward", 0, -1, LEFT_KEY, 2},
        {"a mirrored player's release of Left", 0, -1, LEFT_KEY | 0x1000, 2 | 16},
        {"a button is not mirrored", 0, -1, A_KEY, 5},
        {"paused: a press is dropped", 1, 1, A_KEY, 0},
        {"paused: a release still arrives", 1, 1, A_KEY | 0x1000, 5 | 16},
        {"an unmapped key", 0, 1, 1234, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ft::TestPlayer one(1, "One", 1000, 1000);
        one.rec.keySet[KEYSLOT_BACK] = LEFT_KEY;
        one.rec.keySet[KEYSLOT_A] = A_KEY;
        one.rec.facing = c.facing;
        ft::SeatPlayers({&one});
        ms->round.state = RoundPhase::Fight;
        ms->round.stateTimer = 7;
        ms->round.pauseIndex = -1;
        ms->round.slowPhase = 100; // slow motion holds the rest of the tick
        int exitFlag = 0, exitValue = 0;
        MatchLoop loop{LoopMode::Match, &exitFlag, &exitValue, 0, 0};
        Match_TickBody(ms, &loop, c.paused, &c.code, 1);
        EXPECT_EQ(PlayerInput_Next(&one.rec.input), c.expected);
        EXPECT_EQ(ms->round.stateTimer, 7) << "nothing else of the match advanced";
        ft::ClearTable();
    }
}

} // namespace
