// Engine-wide helpers: version codes, the session random generator and the
// coordinate conversions.
#include <gtest/gtest.h>

#include "engine/match/camera.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/base/screencoords.h"
#include "engine/runtime/loop/screenctx.h"
#include "engine/runtime/screens/gameflow.h"
#include "tests/runtime/shell_test_support.h"
#include "engine/runtime/base/matchvars.h"
#include "engine/support/version.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

TEST(Versions, ParseTarkoVersion) {
    const struct {
        const char *text;
        uint32_t code;
    } cases[] = {
        {"1.0", 0x01000000u},
        {"1.1", 0x01010000u},
        {"1.15", 0x01010500u}, // digits from the text: a double would give 1.14
        {"1.01", 0x01000100u},
        {"2.29", 0x02020900u},
        {"1.999", 0x01090900u},
        {"1", 0x01000000u},
        {"1.0a", 0u},
        {"", 0u},
        {"0,0,0", 0u},
        {"1.2.3", 0x01020000u},
        {"2002,04,14", 2002u * 10000 + 4 * 100 + 14 - 16777216u},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseTarkoVersion(c.text), c.code);
    }
    EXPECT_EQ(ParseTarkoVersion(nullptr), 0u);
    EXPECT_LT(ParseTarkoVersion("2002,04,14"), 0x01000000u);
}

TEST(Versions, StrictBounds) {
    EXPECT_EQ(ParseTarkoVersionStrict("2011,11,11"), 0u);
    EXPECT_EQ(ParseTarkoVersionStrict("2009,09,00"), 20090900u - 16777216u);
    EXPECT_EQ(ParseTarkoVersionStrict("100.0"), 0u);
    EXPECT_EQ(ParseTarkoVersionStrict("99.0"), 99u << 24);
    EXPECT_EQ(ParseTarkoVersionStrict("1.1"), 0x01010000u);
}

TEST(Versions, Helpers) {
    EXPECT_EQ(IsVersionNumber("1.0"), 1);
    EXPECT_EQ(IsVersionNumber("."), 1);
    EXPECT_EQ(IsVersionNumber(""), 0);
    EXPECT_EQ(IsVersionNumber("1,0"), 0);
    EXPECT_EQ(ParseVersionTriple("1,2,3"), 10203);
    EXPECT_EQ(ParseVersionTriple("1,2"), 0);
    EXPECT_EQ(ParseVersionTriple("2009,09,08"), 20090908); // leading zeros are decimal
}

TEST(SessionRng, ParkMillerSequence) {
    shelltest::ScopedGameVars vars;
    EXPECT_EQ(SessionRng_Seed(1), 1u);
    EXPECT_EQ(SessionRng_Next(), 16807u);
    EXPECT_EQ(SessionRng_Next(), 282475249u);
    for (uint32_t bad : {2147483647u, 4000000000u}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(SessionRng_Seed(bad), bad);
        EXPECT_EQ(GameVars->sessionRng.seed, 1u);
        EXPECT_EQ(SessionRng_Next(), 16807u);
    }
    uint32_t t = SessionRng_Seed(0);
    EXPECT_NE(t, 0u);
    EXPECT_EQ(GameVars->sessionRng.modulus, 2147483647u);
}

TEST(Coordinates, Scale) {
    MatchState *ms = &tkt::Match();
    shelltest::ScopedGameVars vars;
    GameVars->gameWidth = 640;
    EXPECT_FLOAT_EQ(ScaleFrom320(10.0f), 20.0f);
    GameVars->stageCoordScale = 320.0;
    // The camera's factors are its draw offsets.
    const CameraVars saved = ms->camera;
    ms->camera.drawOffsetX = 0.5f;
    ms->camera.x = 10.0f;
    ms->camera.screenOffsetY = 0.5f;
    ms->camera.shakeOffset = 1;
    ms->camera.y = 3.0f;
    ms->camera.zoom = 1.0f;
    EXPECT_FLOAT_EQ(Camera_OriginX(ms), 11.0f); // 640 / 320 * 0.5 + 10
    EXPECT_FLOAT_EQ(Camera_OriginY(ms), 4.0f);  // 2 * 0.5 + 1 * 3
    ms->camera = saved;
}

} // namespace

// Every state the game flow can be in has one row of its table, with a step; the exit has none
// (it ends the run), and nor has a state the flow does not know. A screen's row names the loop
// mode it runs in (the number scripts read as the game mode), and a run's screen context starts
// with it and with nothing chosen.
TEST(GameflowTable, OneRowForEachState) {
    for (int state = GAMEFLOW_START; state < GAMEFLOW_EXIT; ++state) {
        const ScreenRow *row = Gameflow_Row((GameflowState)state);
        ASSERT_NE(row, nullptr) << state;
        EXPECT_EQ(row->state, state);
        EXPECT_NE(row->run, nullptr) << state;
    }
    EXPECT_EQ(Gameflow_Row(GAMEFLOW_EXIT), nullptr);
    EXPECT_EQ(Gameflow_Row((GameflowState)99), nullptr);
    const struct {
        GameflowState state;
        LoopMode mode;
    } screens[] = {
        {GAMEFLOW_TITLE, LoopMode::Title},     {GAMEFLOW_SELECT, LoopMode::Select},
        {GAMEFLOW_OPTIONS, LoopMode::Options}, {GAMEFLOW_MATCH, LoopMode::Match},
        {GAMEFLOW_VICTORY, LoopMode::Victory}, {GAMEFLOW_WIN, LoopMode::Win},
        {GAMEFLOW_RESULT, LoopMode::Result},   {GAMEFLOW_CONTINUE, LoopMode::Continue},
        {GAMEFLOW_VERSUS, LoopMode::Versus},
    };
    for (const auto &c : screens) {
        EXPECT_EQ(Gameflow_Row(c.state)->loopMode, c.mode) << c.state;
        const ScreenContext screen = Gameflow_ScreenContext(c.state, &shelltest::Running());
        EXPECT_EQ(screen.loopMode, c.mode) << c.state;
        EXPECT_EQ(screen.match, &shelltest::Running()) << c.state;
        EXPECT_EQ(screen.gameMode, 0);
        EXPECT_EQ(screen.titleShown, 0);
        EXPECT_EQ(screen.reselectOnContinue, 1);
        EXPECT_EQ(screen.matchMode, MatchMode::Ordinary);
    }
}
