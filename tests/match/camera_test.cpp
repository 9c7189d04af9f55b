// The camera: the vertical split, following, zoom limits, round ticks, conversions, a golden
// track of a scripted pair of players, and player references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/match/camera.h"
#include "engine/match/stage.h"
#include "engine/characters/player.h"
#include "engine/match/match.h"
#include "tests/match/match_fixture.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

// A stage of local size w x h with the reader's defaults.
void SetStage(int w, int h) {
    MatchState *ms = &tkt::Match();
    StageRec &s = ms->stage.stage;
    std::memset(&s, 0, sizeof s);
    s.loaded = 1;
    s.localW = w, s.localH = h;
    s.boundLeft = -75, s.boundRight = 75, s.boundHigh = -25, s.boundLow = 0;
    s.cutLow = 0;
    s.verticalFollow = 0.2f;
    s.tension = 50;
    s.zoomOut = s.zoomIn = s.startZoom = 1.0f;
    s.zOffset = 190;
}

class CameraTest : public ::testing::Test {
  protected:
    MatchState *ms = &tkt::Match();

  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        std::memset(&ms->camera, 0, sizeof ms->camera);
        ms->camera.zoom = 1.0f;
        ms->camera.zoomFactor = 1.0f;
        ms->stage.screenZOffset = 190;
        SetStage(320, 240);
        ms->round.tickCount = 0, ms->round.state = RoundPhase::Fight;
        chr.localcoordW = 320;
        for (int i = 0; i < 2; ++i) {
            PlayerRec &p = players[i];
            std::memset(&p, 0, sizeof p);
            p.chr = &chr;
            p.id = 56 + i;
            p.index = i;
            p.enabled = 1;
            p.moveCameraX = p.moveCameraY = 1;
            p.consts.v[CONST_SIZE_GROUND_FRONT].i = 16;
            p.consts.v[CONST_SIZE_GROUND_BACK].i = 15;
            p.facing = i == 0 ? 1 : -1;
        }
        Table(2);
    }
    void TearDown() override {
        MatchState *ms = &tkt::Match();
        PlayerTable *t = &tkt::Match().players;
        std::memset(t, 0, sizeof *t);
        t->lastActive = -1;
        std::memset(&ms->stage.stage, 0, sizeof ms->stage.stage);
        ms->round.tickCount = 0, ms->round.state = RoundPhase::PreIntro;
    }
    // The first n players in the table.
    void Table(int n) {
        MatchState *ms = &tkt::Match();
        PlayerTable *t = &tkt::Match().players;
        std::memset(t, 0, sizeof *t);
        for (int i = 0; i < n; ++i)
            t->slots[i] = &players[i], players[i].fight = &ms->fight;
        t->firstActive = 0;
        t->lastActive = n - 1;
        t->activeCount = n;
    }
    void Tick(int n = 1) {
        MatchState *ms = &tkt::Match();
        for (int i = 0; i < n; ++i) {
            Camera_Update(Match_CameraScene(ms));
            Camera_UpdateZoom(Match_CameraScene(ms), ZoomRequest{});
            ++ms->round.tickCount;
        }
    }

    mt::TestHost host{320, 240};
    CharData chr{};
    PlayerRec players[2];
};

TEST_F(CameraTest, VerticalSplitOfTheStageSurplus) {
    MatchState *ms = &tkt::Match();
    struct Case {
        const char *what;
        int localH;
        double screenH;
        int cutHigh, cutLow, overdrawLow;
        int top, bottom;
    } cases[] = {
        {"no surplus", 240, 240, 0, 0, 0, 0, 0},
        {"taller, no cuts: the whole surplus to the top", 480, 360, 0, 0, 0, 120, 0},
        {"taller, shared by the cut ratio", 480, 360, 30, 90, 0, 30, 90},
        {"taller, bottom at most cutlow", 480, 360, 10, 30, 0, 90, 30},
        {"shorter: half and half", 200, 240, 0, 0, 100, -20, -20},
        {"shorter: the bottom at most overdrawlow", 200, 240, 0, 0, 10, -30, -10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetStage(320, c.localH);
        StageRec &s = ms->stage.stage;
        s.cutHigh = c.cutHigh, s.cutLow = c.cutLow, s.overdrawLow = c.overdrawLow;
        host.height = c.screenH;
        ms->camera.shakeOffset = 3;
        Camera_UpdateVertical(Match_CameraScene(ms));
        EXPECT_EQ(ms->camera.cutTop, c.top);
        EXPECT_EQ(ms->camera.cutBottom, c.bottom);
        EXPECT_FLOAT_EQ(ms->camera.screenOffsetY, (float)(3 + c.top)) << "shake + top";
    }
    // Without a stage there is nothing to split.
    std::memset(&ms->stage.stage, 0, sizeof ms->stage.stage);
    ms->camera.shakeOffset = 0;
    Camera_UpdateVertical(Match_CameraScene(ms));
    EXPECT_EQ(ms->camera.cutTop, 0);
    EXPECT_EQ(ms->camera.screenOffsetY, 0.0f);
}

TEST_F(CameraTest, ResetTakesTheStageStart) {
    MatchState *ms = &tkt::Match();
    StageRec &s = ms->stage.stage;
    s.cameraStartX = 40, s.cameraStartY = -10, s.startZoom = 2.0f;
    ms->camera.shakeOffset = 7;
    Camera_Reset(Match_CameraScene(ms));
    EXPECT_FLOAT_EQ(ms->camera.zoom, 2.0f);
    EXPECT_FLOAT_EQ(ms->camera.x, 40);
    EXPECT_FLOAT_EQ(ms->camera.y, -10);
    EXPECT_FLOAT_EQ(ms->camera.targetY, -10);
    EXPECT_FLOAT_EQ(ms->camera.left, 40 - 80); // 320 / 2 / 2
    EXPECT_FLOAT_EQ(ms->camera.right, 40 + 80);
    EXPECT_FLOAT_EQ(ms->camera.targetLeft, ms->camera.left);
    EXPECT_EQ(ms->camera.shakeOffset, 0);
}

TEST_F(CameraTest, RoundTicksZeroAndOneKeepTheResetAndTickTwoJumps) {
    MatchState *ms = &tkt::Match();
    StageRec &s = ms->stage.stage;
    s.boundLeft = -400, s.boundRight = 400;
    Camera_Reset(Match_CameraScene(ms));
    players[0].pos.x = 150, players[1].pos.x = 250; // far to the right of the start
    ms->round.tickCount = 0;
    Tick(2);
    EXPECT_FLOAT_EQ(ms->camera.x, 0) << "ticks 0 and 1 keep the reset position";
    EXPECT_FLOAT_EQ(ms->camera.left, -160);
    ASSERT_EQ(ms->round.tickCount, 2);
    Tick();
    EXPECT_FLOAT_EQ(ms->camera.left, ms->camera.targetLeft) << "tick 2 jumps";
    EXPECT_FLOAT_EQ(ms->camera.right, ms->camera.targetRight);
    // Players 100 apart plus their widths and the tension fit in the screen: the window of
    // the old target slides just enough to hold the rightmost margin (250 + 15 + 50).
    EXPECT_FLOAT_EQ(ms->camera.right, 315);
    EXPECT_FLOAT_EQ(ms->camera.left, -5);
    EXPECT_FLOAT_EQ(ms->camera.x, 155);
}

TEST_F(CameraTest, EqualZoomLimitsOnlyPan) {
    MatchState *ms = &tkt::Match();
    StageRec &s = ms->stage.stage;
    s.boundLeft = -1000, s.boundRight = 1000;
    Camera_Reset(Match_CameraScene(ms));
    ms->round.tickCount = 2;
    // Players further apart than the screen, then close, then walking away: the width stays.
    const double spreads[] = {600, 20, 300, 900};
    for (double spread : spreads) {
        players[0].pos.x = -spread / 2 + 37;
        players[1].pos.x = spread / 2 + 37;
        for (int i = 0; i < 40; ++i) {
            Tick();
            ASSERT_NEAR(ms->camera.right - ms->camera.left, 320.0f, 1e-3) << spread << " tick " << i;
            ASSERT_FLOAT_EQ(ms->camera.zoom, 1.0f);
        }
    }
}

TEST_F(CameraTest, ZoomOutWidensToTheLimitAndBoundsHold) {
    MatchState *ms = &tkt::Match();
    StageRec &s = ms->stage.stage;
    s.zoomOut = 0.5f; // at most 640 wide
    s.boundLeft = -100, s.boundRight = 100;
    Camera_Reset(Match_CameraScene(ms));
    ms->round.tickCount = 2;
    players[0].pos.x = -400, players[1].pos.x = 400;
    Tick(200);
    EXPECT_NEAR(ms->camera.right - ms->camera.left, 640.0f, 1e-2)
        << "never wider than the game width / zoomout";
    EXPECT_NEAR(ms->camera.zoom, 0.5f, 1e-4);
    EXPECT_GE(ms->camera.left, -100 - 320 - 1e-3) << "the left limit is boundleft - the widest view / 2";
    EXPECT_LE(ms->camera.right, 100 + 320 + 1e-3);
    // Both players far right: the view stops at the right limit.
    players[0].pos.x = 900, players[1].pos.x = 1000;
    Tick(300);
    EXPECT_NEAR(ms->camera.right, 420.0f, 1e-2);
}

// Held by the tension limits (no "verticalfollow"), the view is at least as wide as the screen
// needs to hold the players' vertical span: from the top player's height less tensionhigh to the
// bottom player's plus tensionlow, in the screen's proportions (width = 320 x span / 240), between
// the widths of zoomin and zoomout. Two players side by side, one of them high up.
TEST_F(CameraTest, HeldByTheTensionLimitsTheViewWidensToHoldThePlayersHeights) {
    MatchState *ms = &tkt::Match();
    struct Case {
        double high;  // the higher player's height
        double width; // the view's width it comes to
    } cases[] = {
        {-100, 320},               // span 160: the screen holds it
        {-200, 320.0 * 260 / 240}, // span 260
        {-400, 320.0 * 460 / 240}, // span 460
        {-600, 640},               // span 660: no wider than zoomout 0.5 allows
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("higher player at " + std::to_string(c.high));
        SetStage(320, 240);
        StageRec &s = ms->stage.stage;
        s.verticalFollow = -1;
        s.tensionHigh = 40, s.tensionLow = 20;
        s.zoomOut = 0.5f, s.zoomIn = 1.0f;
        s.boundHigh = -1000;
        Camera_Reset(Match_CameraScene(ms));
        ms->round.tickCount = 2;
        players[0].pos.x = -20, players[1].pos.x = 20;
        players[0].pos.y = 0, players[1].pos.y = c.high;
        Tick(300);
        EXPECT_NEAR(ms->camera.right - ms->camera.left, c.width, 1e-2);
        EXPECT_NEAR(ms->camera.zoom, 320 / c.width, 1e-4);
        EXPECT_NEAR(ms->camera.x, 0, 1e-3) << "around the players";
    }
}

// Two players running side by side toward a stage bound take the view along until its edge
// reaches the bound's limit (the bound less half the widest view), and there it stays.
TEST_F(CameraTest, RunningPlayersTakeTheViewToEachStageBound) {
    MatchState *ms = &tkt::Match();
    struct Case {
        int direction;
        float zoomOut;
    } cases[] = {{-1, 1.0f}, {1, 1.0f}, {-1, 0.5f}, {1, 0.5f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.direction) + ", zoomout " + std::to_string(c.zoomOut));
        StageRec &s = ms->stage.stage;
        s.zoomOut = c.zoomOut;
        Camera_Reset(Match_CameraScene(ms));
        ms->round.tickCount = 2;
        const float wMax = 320 / c.zoomOut;
        const float leftLimit = -75 - wMax / 2, rightLimit = 75 + wMax / 2;
        for (int i = 0; i < 2; ++i) {
            players[i].pos.x = i * 60;
            players[i].facing = c.direction;
            players[i].vel.x = 4.6 * c.direction;
        }
        for (int t = 0; t < 200; ++t) {
            for (PlayerRec &p : players)
                p.pos.x += p.vel.x;
            Tick();
            ASSERT_GE(ms->camera.left, leftLimit - 1e-3f) << "tick " << t;
            ASSERT_LE(ms->camera.right, rightLimit + 1e-3f) << "tick " << t;
        }
        const float edge = c.direction < 0 ? leftLimit : rightLimit - 320;
        EXPECT_NEAR(ms->camera.left, edge, 1e-3);
        EXPECT_NEAR(ms->camera.right, edge + 320, 1e-3);
        EXPECT_NEAR(ms->camera.x, edge + 160, 1e-3);
        if (c.zoomOut == 1.0f) {
            EXPECT_NEAR(ms->camera.x, 75 * c.direction, 1e-3) << "at the bound itself";
        }
    }
}

// Each of the stage's four bounds stops the camera: two players move together past it (running
// off a side, flung high, sinking below the floor line), the view follows them up to the bound
// and there it stays while they go on, its target beyond the bound. Vertically in both modes:
// following with "verticalfollow" and held by the tension limits. A view that starts beyond a
// side's bound (the stage's start position there, the round past its first ticks, as after a
// pause) is brought inside at once.
TEST_F(CameraTest, EachStageBoundStopsTheCameraThePlayersPushAgainst) {
    MatchState *ms = &tkt::Match();
    enum Bound { Left, Right, High, Low };
    struct Case {
        const char *what;
        Bound bound;
        float verticalFollow; // -1: tension mode
        double dx, dy;        // the players' move per tick
        int startX;           // the stage's start position
        int tick;             // the round tick of the first update
    } cases[] = {
        {"running left", Left, 0.2f, -4.5, 0, 0, 2},
        {"running right", Right, 0.2f, 4.5, 0, 0, 2},
        {"flung high, following", High, 0.2f, 0, -6, 0, 2},
        {"sinking below the floor, following", Low, 0.2f, 0, 6, 0, 2},
        {"flung high, tension limits", High, -1.0f, 0, -6, 0, 2},
        {"standing, tension limits", Low, -1.0f, 0, 0, 0, 2},
        {"starting beyond the left bound", Left, 0.2f, -4.5, 0, -300, 3},
        {"starting beyond the right bound", Right, 0.2f, 4.5, 0, 300, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetStage(320, 240);
        StageRec &s = ms->stage.stage;
        s.boundLeft = -75, s.boundRight = 75, s.boundHigh = -25, s.boundLow = 10;
        s.verticalFollow = c.verticalFollow;
        s.tensionHigh = 40, s.tensionLow = 20; // used in tension mode only
        s.cameraStartX = c.startX;
        Camera_Reset(Match_CameraScene(ms));
        ms->round.tickCount = c.tick;
        for (int i = 0; i < 2; ++i) {
            players[i].pos.x = c.startX + i * 60 - 30;
            players[i].pos.y = 0;
            players[i].vel.x = c.dx;
            players[i].vel.y = c.dy;
        }
        // The bound's limit: the stage bound, less half the view for the sides.
        const double limit = c.bound == Left    ? -75 - 160
                             : c.bound == Right ? 75 + 160
                             : c.bound == High  ? -25
                                                : 10;
        auto at = [&] {
            return c.bound == Left ? ms->camera.left : c.bound == Right ? ms->camera.right : ms->camera.y;
        };
        // beyond the limit: below it for Left and High (smaller values), above it otherwise
        const double outward = c.bound == Left || c.bound == High ? -1 : 1;
        ASSERT_GT(std::fabs(limit - at()), 5) << "the view starts away from the bound";
        for (int t = 0; t < 300; ++t) {
            for (PlayerRec &p : players) {
                p.pos.x += p.vel.x;
                p.pos.y += p.vel.y;
            }
            Tick();
            ASSERT_LE((at() - limit) * outward, 1e-3) << "past the bound at tick " << t;
        }
        EXPECT_NEAR(at(), limit, 1e-3) << "the view rests on the bound";
        if (c.bound == Left || c.bound == Right) {
            EXPECT_NEAR(ms->camera.right - ms->camera.left, 320, 1e-3) << "the view keeps its width";
            EXPECT_NEAR(ms->camera.x, c.bound == Left ? -75 : 75, 1e-3) << "centred on the bound";
        }
        // the players still pull the view on (the outer player's edge with the tension margin,
        // the vertical target): what stops it is the bound
        const double pull = c.bound == Left    ? players[0].pos.x - 15 - 50
                            : c.bound == Right ? players[1].pos.x + 15 + 50
                                               : ms->camera.targetY;
        EXPECT_GT((pull - limit) * outward, 5) << "the players' pull " << pull;
    }
}

TEST_F(CameraTest, MissingFollowersKeepTheTargets) {
    MatchState *ms = &tkt::Match();
    StageRec &s = ms->stage.stage;
    s.boundLeft = -400, s.boundRight = 400;
    Camera_Reset(Match_CameraScene(ms));
    ms->round.tickCount = 3;
    players[0].pos.x = 200, players[1].pos.x = 260;
    players[0].moveCameraX = players[1].moveCameraX = 0;
    Tick(30);
    EXPECT_FLOAT_EQ(ms->camera.targetLeft, -160);
    EXPECT_FLOAT_EQ(ms->camera.left, -160) << "no horizontal follower: the view stays";
    players[0].moveCameraX = players[1].moveCameraX = 1;
    players[0].moveCameraY = players[1].moveCameraY = 0;
    Tick(30);
    EXPECT_FLOAT_EQ(ms->camera.left, -160) << "no vertical follower: the view stays too";
    // One following player is both the leftmost and the rightmost.
    players[0].moveCameraY = 1;
    Table(1);
    Tick(200);
    EXPECT_GT(ms->camera.x, 50.0f);
    EXPECT_FLOAT_EQ(ms->camera.targetRight, 200 + 16 + 50) << "facing right: its front width";
}

TEST_F(CameraTest, ConversionsAreInverse) {
    MatchState *ms = &tkt::Match();
    StageRec &s = ms->stage.stage;
    s.localW = 160; // coordinate factor 2
    ms->camera.x = 33, ms->camera.y = -12, ms->camera.zoom = 1.25f;
    ms->camera.drawOffsetX = 4, ms->camera.screenOffsetY = 6, ms->camera.shakeOffset = 2;
    ms->stage.screenZOffset = 180;
    ScaledVec w = Camera_ScreenToWorld(Match_StageView(ms), 100, 70);
    ScaledVec back = Camera_WorldToScreen(Match_StageView(ms), w.x, w.y);
    EXPECT_NEAR(back.x, 100, 1e-9);
    EXPECT_NEAR(back.y, 70, 1e-9);
    EXPECT_EQ(w.scale, 1.0);
    EXPECT_EQ(w.dimension, 2);
    // The screen centre is the camera x plus the draw offset in game units.
    EXPECT_NEAR(Camera_ScreenToWorld(Match_StageView(ms), 160, 0).x, 33 + 2 * 4, 1e-9);
    // The edge form leaves out the draw offset and the shake.
    ScaledVec e = Camera_ScreenToWorldEdge(ms, 160, 0);
    EXPECT_NEAR(e.x, 33, 1e-9);
    EXPECT_NEAR(e.y, (0 - (180 - (-12 * 1.25 + 2 * 4))) / 1.25, 1e-9);
    EXPECT_NEAR(Camera_ScreenToWorld(Match_StageView(ms), 160, 0).y,
                (0 - (180 - (-12 * 1.25 + 2 * 6))) / 1.25, 1e-9);
    ScaledVec d = Camera_DivideByZoom(&ms->camera, 10, 5);
    EXPECT_NEAR(d.x, 8, 1e-9);
    ms->camera.zoom = 0;
    d = Camera_DivideByZoom(&ms->camera, 10, 5);
    EXPECT_EQ(d.x, 10) << "a zoom of 0 leaves the values";
}

// Each match reads the screen of the host its import table handed it when it was made: the
// stage position under the camera lands at the centre of that screen, whatever the other
// matches' hosts say; a match made without a host keeps the neutral 320-wide screen.
TEST_F(CameraTest, EachMatchTakesTheScreenOfTheHostItWasMadeWith) {
    double wideWidth = 640, wideHeight = 480;
    tkt::HostValues wideValues = host.values;
    wideValues.screenWidth = &wideWidth;
    wideValues.screenHeight = &wideHeight;
    MatchHost wide = host.host;
    tkt::ReadHostValues(&wide, &wideValues);
    MatchImports imports{};
    imports.version = MATCH_IMPORTS_VERSION;
    imports.host = &wide;
    const struct Case {
        const char *what;
        const MatchImports *imports;
        double centre;
    } cases[] = {{"a 640-wide host", &imports, 320}, {"no import table", nullptr, 160}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MatchState *other = MatchState_Create(c.imports);
        ASSERT_NE(other, nullptr);
        EXPECT_DOUBLE_EQ(Camera_WorldToScreen(Match_StageView(other), 0, 0).x, c.centre);
        EXPECT_DOUBLE_EQ(Camera_ScreenToWorldEdge(other, c.centre, 0).x, 0);
        MatchState_Free(other);
    }
    Camera_SetPos(Match_CameraScene(&tkt::Match()), 0, 0);
    EXPECT_DOUBLE_EQ(Camera_WorldToScreen(Match_StageView(&tkt::Match()), 0, 0).x, 160)
        << "the test's own match: 320 wide";
}

// The zoom window (scale 2: half the view's width) is centred on the requested point (x times
// the scale from the camera's centre) and kept inside the view: a point far to a side puts the
// window against that edge. A lag of 0 keeps nothing of the current window: the target at once.
TEST_F(CameraTest, ZoomWindowNarrowsAndReturnsToNeutral) {
    MatchState *ms = &tkt::Match();
    struct Case {
        const char *what;
        float x;
        float left; // the window's left edge in the view [-160, 160]
    } cases[] = {
        {"far right: against the right edge", 200, 0},
        {"far left: against the left edge", -200, -160},
        {"near the centre: around the point", 10, 20 - 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Camera_Reset(Match_CameraScene(ms));
        ASSERT_FLOAT_EQ(ms->camera.left, -160);
        ASSERT_FLOAT_EQ(ms->camera.right, 160);
        ZoomRequest request{};
        request.active = 1;
        request.scale = 2;
        request.x = c.x;
        request.y = 10;
        request.lag = 0.0f;
        Camera_UpdateZoom(Match_CameraScene(ms), request);
        EXPECT_EQ(ms->camera.zoomActive, 1);
        EXPECT_FLOAT_EQ(ms->camera.zoomLeft, c.left);
        EXPECT_FLOAT_EQ(ms->camera.zoomRight, c.left + 160);
        EXPECT_FLOAT_EQ(ms->camera.zoomFactor, 2.0f);
        EXPECT_FLOAT_EQ(ms->camera.zoomOffsetX, c.left + 80) << "the window's centre from the camera's";
        EXPECT_FLOAT_EQ(ms->camera.zoomOffsetY, 10.0f);
        request.active = 0;
        Camera_UpdateZoom(Match_CameraScene(ms), request);
        EXPECT_EQ(ms->camera.zoomActive, 0);
        EXPECT_EQ(ms->camera.zoomFactor, 1.0f);
        EXPECT_EQ(ms->camera.zoomOffsetX, 0.0f);
        EXPECT_EQ(ms->camera.zoomLeft, ms->camera.left);
        EXPECT_EQ(ms->camera.zoomRight, ms->camera.right);
    }
}

// A view that is not at its target eases toward it: each tick each edge moves 0.1 (per 320 of
// the screen's width) toward its target plus a twentieth of what is left, and lands on the target
// once that is nearer than the step. The players stand still: their speed does not drive it.
TEST_F(CameraTest, AViewEasesTowardItsTargetAFixedStepAndATwentiethOfTheRest) {
    MatchState *ms = &tkt::Match();
    ms->stage.stage.boundLeft = -1000, ms->stage.stage.boundRight = 1000;
    for (const double side : {1.0, -1.0}) {
        SCOPED_TRACE(side > 0 ? "target to the right" : "target to the left");
        Camera_Reset(Match_CameraScene(ms));
        ms->round.tickCount = 3; // past the jump to the targets
        players[0].pos.x = side * 300, players[1].pos.x = side * 300 + 40;
        const auto eased = [](double edge, double target) {
            const double step = (target > edge ? 0.1 : target < edge ? -0.1 : 0) + (target - edge) / 20;
            return std::fabs(target - edge) <= std::fabs(step) ? target : edge + step;
        };
        int landed = -1;
        for (int t = 0; t < 400 && landed < 0; ++t) {
            const double left = ms->camera.left, right = ms->camera.right;
            Tick();
            const double tl = ms->camera.targetLeft, tr = ms->camera.targetRight;
            if (t == 0) {
                ASSERT_GT(side * (tl - left), 200) << "a target far to the side";
            }
            ASSERT_NEAR(ms->camera.left, eased(left, tl), 1e-3) << "tick " << t;
            ASSERT_NEAR(ms->camera.right, eased(right, tr), 1e-3) << "tick " << t;
            if (ms->camera.left == ms->camera.targetLeft) landed = t;
        }
        EXPECT_GT(landed, 50) << "the twentieth keeps it from landing early";
    }
}

// Following vertically, a target that moves more than 1 is taken 15 % of the way a tick; the
// view's height goes toward it 0.5 a tick (per 320 of the width), and when still more than 5
// away from it also verticalfollow / 10 of the rest.
TEST_F(CameraTest, AFollowedJumpIsTakenFifteenPercentATick) {
    MatchState *ms = &tkt::Match();
    StageRec &s = ms->stage.stage;
    s.boundHigh = -500;
    ASSERT_FLOAT_EQ(s.verticalFollow, 0.2f);
    Camera_Reset(Match_CameraScene(ms));
    ms->round.tickCount = 3;
    players[0].pos.x = -20, players[1].pos.x = 20;
    Tick();
    for (PlayerRec &p : players)
        p.pos.y = -200; // both high up: the target is 0.2 of the way there
    double target = ms->camera.targetY, y = ms->camera.y;
    for (int t = 0; t < 120; ++t) {
        const double wanted = 0.2 * -200;
        target = (float)(std::fabs(wanted - target) > 1 ? target * 0.85 + wanted * 0.15 : wanted);
        if (std::fabs(target - y) <= 0.5) {
            y = target;
        } else {
            y += target > y ? 0.5 : -0.5;
            if (std::fabs(target - y) > 5) y += 0.2 * (target - y) / 10;
        }
        y = (float)y;
        Tick();
        ASSERT_NEAR(ms->camera.targetY, target, 1e-3) << "tick " << t;
        ASSERT_NEAR(ms->camera.y, y, 1e-3) << "tick " << t;
    }
    EXPECT_NEAR(ms->camera.y, -40, 1e-3) << "there in the end";
}

// A scripted pair of players: both walk apart, one jumps, they meet again. The camera's
// position, edges and zoom for every tick are compared with the recorded track.
TEST_F(CameraTest, GoldenTrackOfAScriptedPair) {
    MatchState *ms = &tkt::Match();
    StageRec &s = ms->stage.stage;
    s.boundLeft = -300, s.boundRight = 300, s.boundHigh = -200, s.boundLow = 0;
    s.zoomOut = 0.8f;
    s.tension = 40;
    Camera_Reset(Match_CameraScene(ms));
    ms->round.tickCount = 0;
    players[0].pos.x = -60, players[1].pos.x = 60;
    std::string track = "tick x y left right zoom\n";
    for (int t = 0; t < 180; ++t) {
        PlayerRec &a = players[0], &b = players[1];
        a.vel.x = t < 60 ? -3 : t < 120 ? 0 : 4;
        b.vel.x = t < 90 ? 4 : -5;
        a.pos.x += a.vel.x;
        b.pos.x += b.vel.x;
        // Player 2 jumps from tick 40 to 80: up and down a parabola.
        b.pos.y = t >= 40 && t < 80 ? -0.3 * (t - 40) * (80 - t) : 0;
        Tick();
        char line[160];
        std::snprintf(line, sizeof line, "%d %.3f %.3f %.3f %.3f %.4f\n", t, ms->camera.x, ms->camera.y,
                      ms->camera.left, ms->camera.right, ms->camera.zoom);
        track += line;
    }
    mt::ExpectTextGolden("camera_track.txt", track);
}

TEST_F(CameraTest, PlayerReferences) {
    PlayerRef ref{};
    EXPECT_EQ(PlayerRef_Init(&ref, nullptr, 0), 0);
    EXPECT_EQ(ref.valid, 0) << "left unchanged";
    players[1].enabled = 0;
    EXPECT_EQ(PlayerRef_Init(&ref, &players[1], 0), 0) << "an inactive player";
    players[1].enabled = 1;
    ASSERT_EQ(PlayerRef_Init(&ref, &players[1], 0), 1);
    EXPECT_EQ(ref.valid, 1);
    EXPECT_EQ(ref.id, 57);
    EXPECT_EQ(ref.slot, 1);
    EXPECT_EQ(PlayerRef_IsValid(&tkt::Match().players, &ref, nullptr), 1);
    EXPECT_EQ(PlayerRef_IsValid(&tkt::Match().players, &ref, &players[1]), 1);
    EXPECT_EQ(PlayerRef_IsValid(&tkt::Match().players, &ref, &players[0]), 0) << "another player's id";
    players[1].pos.x = 12, players[1].pos.y = -3, players[1].drawOffset.x = 5, players[1].drawOffset.y = 1;
    float x = 0, y = 0;
    int facing = 0;
    ASSERT_EQ(PlayerRef_GetPos(&tkt::Match().players, &ref, &x, &y, &facing), 1);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -3);
    EXPECT_EQ(facing, -1);
    PlayerRef byId{};
    ASSERT_EQ(PlayerRef_InitById(&tkt::Match().players, &byId, 57), 1);
    EXPECT_EQ(byId.value, 1);
    ASSERT_EQ(PlayerRef_GetPos(&tkt::Match().players, &byId, &x, nullptr, nullptr), 1);
    EXPECT_EQ(x, 17) << "value 1 adds the draw offset";
    EXPECT_EQ(PlayerRef_InitById(&tkt::Match().players, &byId, 999), 0);
    // The slot taken by another player (the same slot, a new id) makes the reference stale.
    players[1].id = 80;
    EXPECT_EQ(PlayerRef_IsValid(&tkt::Match().players, &ref, nullptr), 0);
    players[1].id = 57;
    players[1].enabled = 0;
    EXPECT_EQ(PlayerRef_IsValid(&tkt::Match().players, &ref, nullptr), 0);
    ref.slot = 500;
    EXPECT_EQ(PlayerRef_IsValid(&tkt::Match().players, &ref, nullptr), 0);
    EXPECT_EQ(PlayerRef_GetPos(&tkt::Match().players, &ref, &x, &y, &facing), 0);
}

} // namespace
