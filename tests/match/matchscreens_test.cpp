// The screens around a match over the kit's default motif and roster (the two generated
// characters, copied from the game folder): versus, victory, continue, result and win. Their
// callbacks are driven frame by frame with the input a test gives; the posing screens work on
// players of the generated characters in the player table; each screen runs once through the
// frame loop and its picture is compared with a golden.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/characters/charcache.h"
#include "engine/characters/charload.h"
#include "engine/graphics/palette.h"
#include "engine/match/arcade.h"
#include "engine/match/camera.h"
#include "engine/match/fightscreen.h"
#include "engine/match/palfxlist.h"
#include "engine/match/roster.h"
#include "engine/match/match.h"
#include "engine/match/stage.h"
#include "engine/runtime/fade.h"
#include "engine/runtime/gameflow.h"
#include "engine/runtime/matchlayer.h"
#include "engine/runtime/matchrun.h"
#include "engine/runtime/matchscreens.h"
#include "engine/runtime/matchvars.h"
#include "tests/match/screen_fixture.h"
#include "tests/match/screen_players.h"

namespace {

using namespace screentest;

// The teams and results of the match the screens show.
namespace teams {
void Reset() {
    g_MatchTeams = MatchTeams{};
    g_RoundState = RoundState{};
    if (GameVars) GameVars->screens->continueFlag = 1;
}
// One single-member record on a side (0 or 1).
void Single(int side, int rosterIndex, int palette) {
    TeamSide &t = g_MatchTeams.side[side];
    t.count = 1;
    t.selected = 1;
    TeamRec &r = t.records[0];
    r.mode = TEAM_SINGLE;
    r.memberCount = 1;
    r.members[0] = TeamMember{side + 1, rosterIndex, palette, side, 0};
}
void SetArcade(int side) {
    g_MatchTeams.arcadeSide = side;
}
void SetSurvival(int side) {
    g_MatchTeams.survivalSide = side;
}
} // namespace teams

// ---- the number format ----------------------------------------------------------------

// The posing screens darken the scene: the effects registered with a bit in the first flag word
// (the background's, the fight screen's) have their multipliers halved with a new stamp, every
// call; a player's effect (its bit in another word) keeps its colours.
TEST(MatchScreens, DarkenHalvesTheSceneEffects) {
    PalFX bg, fight, player;
    for (PalFX *fx : {&bg, &fight, &player}) {
        PalFX_Init(fx, nullptr);
        fx->mulR = fx->mulG = fx->mulB = 256;
        fx->stamp = 0;
    }
    const uint32_t bgMask[PALFX_MASK_WORDS] = {PALFX_MASK_BG, 0, 0, 0, 0};
    const uint32_t fightMask[PALFX_MASK_WORDS] = {PALFX_MASK_ALL, 0, 0, 0, 0};
    const uint32_t playerMask[PALFX_MASK_WORDS] = {0, 1, 0, 0, 0};
    PalFXList_Clear();
    ASSERT_EQ(PalFXList_Add(&bg, bgMask), 1);
    ASSERT_EQ(PalFXList_Add(&fight, fightMask), 1);
    ASSERT_EQ(PalFXList_Add(&player, playerMask), 1);
    fight.mulG = 200;
    Screen_DarkenPalFX();
    EXPECT_EQ(bg.mulR, 128);
    EXPECT_EQ(bg.mulG, 128);
    EXPECT_EQ(bg.mulB, 128);
    EXPECT_EQ(fight.mulG, 100);
    EXPECT_NE(bg.stamp, 0);
    const int stamp = bg.stamp;
    Screen_DarkenPalFX();
    EXPECT_EQ(bg.mulR, 64);
    EXPECT_NE(bg.stamp, stamp);
    EXPECT_EQ(player.mulR, 256);
    EXPECT_EQ(player.mulG, 256);
    EXPECT_EQ(player.stamp, 0);
    PalFXList_Clear();
}

// A motif text is a format for one number and nothing else: conversions other than the first %i
// (or %d) stay as written, so a text cannot read what is not there.
TEST(MatchScreens, FormatNumber) {
    const struct {
        const char *format;
        const char *out;
        size_t size;
    } cases[] = {
        {"Match %i", "Match 7", 64},
        {"Rounds survived: %d", "Rounds survived: 7", 64},
        {"%s %n %x %i", "%s %n %x 7", 64},
        {"%i of %i", "7 of %i", 64},
        {"100%% %i", "100% 7", 64},
        {"No number", "No number", 64},
        {"%i%%", "7%", 64},
        {"Match %i", "Mat", 4},
        {"", "", 64},
    };
    for (const auto &c : cases) {
        char out[64];
        Screen_FormatNumber(c.format, 7, out, c.size);
        EXPECT_STREQ(out, c.out) << c.format;
    }
}

// The match tick, with player 1 or 2 knocked out as the fight begins (its life taken to 0).
template <int slot> int KnockOut(LoopContext *ctx) {
    if (g_RoundState.state == RoundPhase::Fight) screenplayers::SetLife(slot, 0);
    return Match_Tick(ctx);
}

class MatchScreensTest : public ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Select_LoadDef("select.def"), 1) << shelltest::ErrorText();
        ASSERT_EQ(Roster_Read(), 1) << shelltest::ErrorText();
        Char_CacheConfigure(0, 0);
        teams::Reset();
        shelltest::TakeLog();
    }
    void TearDown() override {
        MatchEntries_Reset();
        Match_ReleasePlayers();
        FreePlayers();
        Stage_Unload(&g_StageVars.stage);
        Char_CacheFlush();
        teams::Reset();
        ScreenFixture::TearDown();
    }

    // Four players: basic in slots 1 and 3 (side 1), second in 2 and 4 (side 2), all active.
    void MakePlayers() {
        for (int i = 0; i < 2; ++i) {
            chars[i] = Char_CacheLoad(i);
            ASSERT_NE(chars[i], nullptr) << shelltest::ErrorText();
        }
        ASSERT_TRUE(screenplayers::Make(chars[0], chars[1]));
    }
    void FreePlayers() {
        screenplayers::Free();
        for (int i = 0; i < 2; ++i)
            if (chars[i]) Char_CacheRelease(i, 0);
        chars[0] = chars[1] = nullptr;
    }
    static screenplayers::Look Slot(int slot) { return screenplayers::Of(slot); }

    // The default stage behind the posing screens, the camera at x = 40.
    void LoadStage() {
        std::snprintf(g_StageVars.selectedPath, sizeof g_StageVars.selectedPath, "stages/stage0.def");
        ASSERT_EQ(Stage_ReadDef(&g_StageVars.stage), 1) << shelltest::ErrorText();
        ASSERT_EQ(Stage_Activate(&g_StageVars.stage), 1) << shelltest::ErrorText();
        // The view the last match left.
        Camera_Reset();
        Camera_SetPos(40, 0);
        Camera_UpdateVertical();
        Stage_UpdateBG(0, 4);
    }

    // A match of the kit's two characters in a series whose human side is side 1 (one round to
    // win, one second a round, nobody pressing anything) through the match loop; its answer. The
    // player knockedOut (1 or 2) is knocked out as the fight begins; with 0 the round ends by
    // time over and the computer's side wins (arcade play only: a survival round has no time
    // limit). The series is a survival series, or arcade play with one opponent left. The
    // players stay held for the screen that poses them.
    GameflowState PlayMatch(int knockedOut, bool survival) {
        GameVarsRec *g = GameVars;
        teams::Reset();
        teams::Single(0, 0, 0);
        teams::Single(1, 1, 2);
        if (survival)
            teams::SetSurvival(1);
        else
            teams::SetArcade(1);
        MatchVars *m = g->match;
        m->seriesRunning = 1;
        m->survival = survival ? 1 : 0;
        m->humanSide = 1;
        m->opponentsLeft = 1;
        m->nextTeamSize = 1;
        m->winningSide = 0;
        g->time = 1;
        for (int i = 0; i < 4; ++i)
            g->launchAi[i] = g->launchLife[i] = g->launchPower[i] = -1;
        g_FightVars.screen.round.matchWins = 1;
        std::snprintf(g_StageVars.selectedPath, sizeof g_StageVars.selectedPath, "stages/stage0.def");
        g->motif->continueScreenEnabled = g->motif->winScreenEnabled = g->motif->resultScreenEnabled = 1;
        g_MatchEntries.tick = knockedOut == 1 ? KnockOut<1> : knockedOut == 2 ? KnockOut<2> : Match_Tick;
        const GameflowState next = Match_Run();
        MatchEntries_Reset();
        return next;
    }
    // What is left of the match once the screen after it has ended.
    void EndMatch() {
        Match_ReleasePlayers(); // nothing is held any more: nothing is freed twice
        Stage_Unload(&g_StageVars.stage);
        GameVars->match->matchLoaded = 0;
    }

    // A screen's context and record, its init run.
    struct Run {
        LoopContext ctx;
        explicit Run(int (*make)(LoopContext *)) {
            EXPECT_EQ(make(&ctx), 1);
            EXPECT_EQ(ctx.init(&ctx, ctx.user), 1);
        }
        ~Run() { std::free(ctx.user); }
        template <class T> T *s() { return (T *)ctx.user; }
        void Exit() { ctx.exit(&ctx, ctx.user); }
    };

    CharData *chars[2] = {nullptr, nullptr};
};

// ---- versus -------------------------------------------------------------------------

// A button of either player fades out over the motif's fade-out time; without one the screen
// fades out by itself after its time; Escape cancels (answered 6 by the run) after stopping the
// pre-cache job, which Versus_Run waits for in any case.
TEST_F(MatchScreensTest, VersusEnds) {
    teams::Single(0, 0, 0);
    teams::Single(1, 1, 2);
    const VSScreenInfo &v = GameVars->motif->versus;
    {
        Run run(Versus_InitContext);
        EXPECT_EQ(run.s<PortraitScreenState>()->cells[0][0], &g_Roster.cells[0]);
        EXPECT_EQ(run.s<PortraitScreenState>()->cells[1][0], &g_Roster.cells[1]);
        EXPECT_EQ(run.s<PortraitScreenState>()->cells[0][1], nullptr);
        Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 0);
        Frame(&run.ctx, 0x20 | kPlayer2);
        EXPECT_EQ(run.ctx.finishing, 1);
        EXPECT_EQ(run.ctx.fadeOutCount, v.fadeOutTime - 1);
    }
    {
        Run run(Versus_InitContext);
        for (int i = 0; i < v.time; ++i)
            Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 0);
        Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 1) << "after its time";
        EXPECT_EQ(run.ctx.result, 0);
    }
    {
        // Escape (the runner marks the quit request): the fade-out takes 10 frames.
        Run run(Versus_InitContext);
        run.ctx.quitRequested = 1;
        Frame(&run.ctx, 0, KEY_ESCAPE);
        EXPECT_EQ(run.ctx.result, 1);
        EXPECT_EQ(run.ctx.finishing, 1);
        EXPECT_EQ(run.ctx.fadeOutCount, 10);
        // Escape again during the fade-out ends the screen at once.
        Frame(&run.ctx, 0, KEY_ESCAPE);
        EXPECT_EQ(run.ctx.fadeOutCount, 0);
    }
    // Through the runner with pre-caching on: the teams are queued and loading starts before the
    // screen; a closed window ends the screen like its time (the runner then stops the job after
    // the character it loads), and the job is waited for before the answer.
    ASSERT_EQ(Precache_Init(1), 1);
    g_CloseWindow = 1;
    EXPECT_EQ(Versus_Run(), 11);
    g_CloseWindow = 0;
    EXPECT_EQ(Precache_Pending(), 0);
    EXPECT_NE(g_Roster.entries[0].cached, nullptr);
    EXPECT_EQ(g_Roster.entries[0].cacheRefs, 0) << "the job gave its references back";
    const std::string log = shelltest::TakeLog();
    EXPECT_NE(log.find("Entering versus screen.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Versus screen init\n"), std::string::npos) << log;
    EXPECT_NE(log.find("New char basic loaded into cache"), std::string::npos) << log;

    // Escape on the first frame, the characters to load again: the job is asked to stop and has
    // ended, its references given back, before the series start is answered.
    // (The key goes in as the first frame is shown, the runner reading it on the next.)
    Char_CacheFlush();
    Render_PrePresentHook = [](SprSet *, int) {
        PushKey(KEY_ESCAPE);
        Render_PrePresentHook = nullptr;
    };
    EXPECT_EQ(Versus_Run(), 6);
    Render_PrePresentHook = nullptr;
    EXPECT_EQ(Precache_Pending(), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(g_Roster.entries[i].cacheRefs, 0) << i;
    const std::string canceled = shelltest::TakeLog();
    // The pre-cache job logs from its own thread: its lines may come between the screen's two.
    const size_t entered = canceled.find("Entering versus screen.\n");
    ASSERT_NE(entered, std::string::npos) << canceled;
    EXPECT_NE(canceled.find("Versus screen init\n", entered), std::string::npos) << canceled;
    EXPECT_NE(canceled.find("Canceled versus screen.\n"), std::string::npos) << canceled;
}

// Versus in arcade play: both portraits facing each other, the names and the match number.
TEST_F(MatchScreensTest, VersusPicture) {
    teams::Single(0, 0, 0);
    teams::Single(1, 1, 2);
    teams::SetArcade(1);
    g_RoundState.seriesMatch = 3;
    Script script({30});
    script.at[40] = [](LoopContext *ctx) { ctx->menuCommands = 0x10; };
    LoopContext ctx;
    ASSERT_EQ(Versus_InitContext(&ctx), 1);
    script.Run(&ctx);
    EXPECT_EQ(ctx.result, 0);
    script.Expect(30, "versus");
}

// ---- victory ------------------------------------------------------------------------

// The winner's first member of the winning record: its portrait, its name and the quote of the
// match. A portrait sprite the character lacks is reported once and (9000,1) stands in; without
// that either only the name and the quote show. Arcade play answers 8, else 6; a disabled screen
// does not run.
TEST_F(MatchScreensTest, Victory) {
    teams::Single(0, 0, 0);
    teams::Single(1, 1, 2);
    g_RoundState.matchWinner = 2;
    g_RoundState.winnerRecord = 0;
    std::snprintf(g_RoundState.victoryQuote, sizeof g_RoundState.victoryQuote,
                  "A quote longer than the sixty-three characters that a display element's own text holds.");
    Script script({20});
    LoopContext ctx;
    ASSERT_EQ(Victory_InitContext(&ctx), 1);
    script.at[30] = [](LoopContext *c) { c->menuCommands = 0x10; };
    script.Run(&ctx);
    script.Expect(20, "victory");

    GameVars->motif->victory.player.number = 7;
    shelltest::TakeLog();
    Run run(Victory_InitContext);
    for (int i = 0; i < 3; ++i) {
        Victory_Draw(&run.ctx, run.ctx.user);
        Frame(&run.ctx);
    }
    const std::string messages = shelltest::TakeLog();
    const std::string info = "Info: Second has no victory portrait. Using 9000,1.\n";
    ASSERT_NE(messages.find(info), std::string::npos) << messages;
    EXPECT_EQ(messages.find(info, messages.find(info) + 1), std::string::npos) << "once per screen";

    // A character without (9000,1) either: no portrait, but the name and the quote as before.
    GameVars->motif->victory.player.number = 1;
    SprSet *const sprites = g_Roster.cells[1].sprites;
    g_Roster.cells[1].sprites = nullptr;
    {
        Script bare({20});
        LoopContext c;
        ASSERT_EQ(Victory_InitContext(&c), 1);
        bare.at[30] = [](LoopContext *l) { l->menuCommands = 0x10; };
        bare.Run(&c);
        g_Roster.cells[1].sprites = sprites;
        ASSERT_NE(bare.shots[20], nullptr);
        int w = 0, h = 0;
        std::vector<uint16_t> golden;
        ASSERT_TRUE(
            rt::readPng565(std::string(TK_SOURCE_DIR) + "/tests/match/golden/victory.png", w, h, golden));
        const SDL_Surface *shot = bare.shots[20];
        ASSERT_EQ(w, shot->w);
        ASSERT_EQ(h, shot->h);
        // Pixels that differ from the picture with the portrait, inside a rectangle.
        auto differing = [&](int x0, int y0, int x1, int y1) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    n += ((const uint16_t *)((const uint8_t *)shot->pixels + y * shot->pitch))[x] !=
                         golden[y * w + x];
            return n;
        };
        EXPECT_GT(differing(40, 144, 280, 424), 10000) << "no portrait";
        EXPECT_EQ(differing(290, 180, 640, 340), 0) << "the name and the quote";
    }
    const std::string bareLog = shelltest::TakeLog();
    EXPECT_NE(bareLog.find("Info: Second has no victory portrait"), std::string::npos)
        << "the sprite it names is missing";

    g_CloseWindow = 1;
    EXPECT_EQ(Victory_Run(), 6);
    g_CloseWindow = 0;
    teams::SetArcade(2);
    GameVars->motif->victory.enabled = 0;
    shelltest::TakeLog();
    EXPECT_EQ(Victory_Run(), 8);
    EXPECT_EQ(shelltest::TakeLog(), "Entering victory screen.\n") << "a disabled screen does not run";
}

// ---- continue -----------------------------------------------------------------------

// The arcade side's leader and partner pose in state 5500 around the camera's x, the other side's
// players go inactive; only the arcade side's player chooses: left Yes, right No, a button ends;
// Escape is No. The choice becomes the series' continued flag, and the run's answer follows it.
TEST_F(MatchScreensTest, Continue) {
    MakePlayers();
    teams::SetArcade(1);
    g_MatchTeams.sideInput[0] = 1; // side 1 plays with the second player's input
    g_Camera.x = 40;
    const float d = 640.0f * 50 / 320;
    {
        Run run(Continue_InitContext);
        PoseScreenState *s = run.s<PoseScreenState>();
        EXPECT_EQ(s->leader, screenplayers::Slot(1));
        EXPECT_EQ(s->partner, screenplayers::Slot(3));
        EXPECT_EQ(Slot(1).state, 5500);
        EXPECT_EQ(Slot(3).state, 5500);
        EXPECT_FLOAT_EQ((float)Slot(1).x, 40 - d);
        EXPECT_FLOAT_EQ((float)Slot(3).x, 40 + d);
        EXPECT_EQ(Slot(1).facing, 1);
        EXPECT_EQ(Slot(3).facing, -1) << "the partner faces the leader";
        EXPECT_EQ(Slot(2).enabled, 0);
        EXPECT_EQ(Slot(4).enabled, 0);
        EXPECT_EQ(Slot(1).enabled, 1);
        EXPECT_EQ(s->choice, 1);
        ASSERT_EQ(run.ctx.fadeInTime, 10);
        for (int i = 0; i < run.ctx.fadeInTime; ++i)
            Frame(&run.ctx, i % 2 ? kA | kPlayer2 : kRight | kPlayer2);
        EXPECT_EQ(s->choice, 1) << "pressed during the fade-in, before the question shows";
        EXPECT_EQ(run.ctx.finishing, 0);
        Frame(&run.ctx, 0x2);
        EXPECT_EQ(s->choice, 1) << "the other side's player (input 0) is ignored";
        Frame(&run.ctx, 0x2 | kPlayer2);
        EXPECT_EQ(s->choice, 0);
        Frame(&run.ctx, 0x8 | kPlayer2);
        EXPECT_EQ(s->choice, 1);
        Frame(&run.ctx, 0x10);
        EXPECT_EQ(run.ctx.finishing, 0);
        Frame(&run.ctx, 0x10 | kPlayer2);
        EXPECT_EQ(run.ctx.finishing, 1);
        EXPECT_EQ(run.ctx.fadeOutCount, 10 - 1);
        run.Exit();
        EXPECT_EQ(g_RoundState.continued, 1);
    }
    {
        Run run(Continue_InitContext);
        Frame(&run.ctx, 0, KEY_ESCAPE);
        EXPECT_EQ(run.s<PoseScreenState>()->choice, 0);
        EXPECT_EQ(run.ctx.finishing, 1);
        run.Exit();
        EXPECT_EQ(g_RoundState.continued, 0);
    }
    EXPECT_NE(shelltest::TakeLog().find("Continue screen init\n"), std::string::npos);
    // The run: cancelled by a closed window, it is game over.
    g_CloseWindow = 1;
    EXPECT_EQ(Continue_Run(), 14);
    g_CloseWindow = 0;
}

// The continue screen through the frame loop, with the keyboard's events: only presses made
// while it shows answer it. Keys held as the fight ended (down before the screen began) choose
// nothing, neither while held nor as they are let go; nor do presses during its fade-in. A key
// let go and pressed again, or pressed once the question shows, chooses: Right No, z (A) ends.
TEST_F(MatchScreensTest, ContinueTakesOnlyPressesMadeWhileItShows) {
    MakePlayers();
    teams::SetArcade(1);
    enum { R = 275, Z = 'z' };
    struct KeyAt {
        int frame, key;
        bool down;
    };
    const struct Case {
        const char *name;
        std::vector<int> heldBefore;
        std::vector<KeyAt> keys; // read on the frame after the one given
        bool ends;
        int choice; // when it ends
    } cases[] = {
        {"held from the fight", {R, Z}, {{20, Z, false}, {22, R, false}}, false, 1},
        {"held from the fight, through the fade-in", {R, Z}, {}, false, 1},
        {"pressed during the fade-in",
         {},
         {{2, R, true}, {3, R, false}, {5, Z, true}, {6, Z, false}},
         false,
         1},
        {"pressed once it shows",
         {},
         {{12, R, true}, {13, R, false}, {15, Z, true}, {16, Z, false}},
         true,
         0},
        {"held, let go and pressed again",
         {R},
         {{12, R, false}, {14, R, true}, {15, R, false}, {17, Z, true}},
         true,
         0},
        {"A alone: Yes", {}, {{12, Z, true}, {13, Z, false}}, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int key : c.heldBefore)
            PushKeyEvent(key, true);
        Script script({});
        int endedAt = -1, choice = -1;
        for (const KeyAt &k : c.keys) {
            const KeyAt at = k;
            script.at[at.frame] = [at](LoopContext *) { PushKeyEvent(at.key, at.down); };
        }
        // Each frame: whether the screen has begun to end, and its choice then; at frame 40 the
        // window is closed, which ends a screen still waiting.
        for (int f = 0; f <= 40; ++f) {
            auto before = script.at.count(f) ? script.at[f] : std::function<void(LoopContext *)>();
            script.at[f] = [before, f, &endedAt, &choice](LoopContext *l) {
                if (before) before(l);
                if (endedAt < 0 && l->finishing) {
                    endedAt = f;
                    choice = ((PoseScreenState *)l->user)->choice;
                }
                if (f == 40) g_CloseWindow = 1;
            };
        }
        LoopContext ctx;
        ASSERT_EQ(Continue_InitContext(&ctx), 1);
        script.Run(&ctx);
        g_CloseWindow = 0;
        if (c.ends) {
            EXPECT_GE(endedAt, 0) << "the screen did not end";
            EXPECT_EQ(choice, c.choice);
        } else {
            EXPECT_EQ(endedAt, -1) << "ended at frame " << endedAt << " choosing " << choice;
        }
        // Nothing stays held for the next case.
        for (int key : {R, Z})
            PushKeyEvent(key, false);
        Input_PollEvents();
        Input_MergeKeyStates();
    }
}

// ---- result and win -------------------------------------------------------------------

// The survival side poses in state 170 below the motif's rounds to win and 180 from them on, its
// players active and kept from commands, the other side's players inactive; the win screen poses
// the arcade side in 180 the same way. A button of the posing side's player ends them; so do
// their times (show.time 0: the first frame).
TEST_F(MatchScreensTest, ResultAndWin) {
    MakePlayers();
    screenplayers::SetActive(2, 0);
    teams::SetSurvival(2);
    const int roundsToWin = GameVars->motif->survival.roundsToWin;
    const struct {
        int wins, state;
    } cases[] = {{roundsToWin - 1, 170}, {roundsToWin, 180}, {roundsToWin + 3, 180}};
    for (const auto &c : cases) {
        g_RoundState.seriesWins[2] = c.wins;
        Run run(Result_InitContext);
        EXPECT_EQ(Slot(2).state, c.state);
        EXPECT_EQ(Slot(4).state, c.state);
        EXPECT_EQ(Slot(2).enabled, 1) << "made active";
        EXPECT_EQ(Slot(1).enabled, 0) << "the other side leaves the scene";
        EXPECT_EQ(Slot(3).enabled, 0);
        EXPECT_EQ(Slot(2).noCommands, 1);
        EXPECT_EQ(Slot(4).noCommands, 1);
        EXPECT_EQ(run.s<PoseScreenState>()->roundWins, c.wins);
        Frame(&run.ctx, 0x10);
        EXPECT_EQ(run.ctx.finishing, 0) << "input 0 is side 1's";
        Frame(&run.ctx, 0x10 | kPlayer2);
        EXPECT_EQ(run.ctx.finishing, 1);
        EXPECT_EQ(run.ctx.fadeOutCount, GameVars->motif->survival.fadeOutTime - 1);
    }
    GameVars->motif->survival.showTime = 0;
    {
        Run run(Result_InitContext);
        Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 1) << "show.time 0 fades out on the first frame";
    }
    teams::SetArcade(1);
    {
        Run run(WinScreen_InitContext);
        EXPECT_EQ(Slot(1).state, 180);
        EXPECT_EQ(Slot(3).state, 180);
        EXPECT_EQ(Slot(1).noCommands, 1);
        EXPECT_EQ(Slot(1).enabled, 1);
        EXPECT_EQ(Slot(2).enabled, 0);
        EXPECT_EQ(Slot(4).enabled, 0);
        const int poseTime = GameVars->motif->win.poseTime;
        for (int i = 0; i < poseTime; ++i)
            Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 0);
        Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 1) << "after the pose time";
        EXPECT_EQ(run.ctx.fadeOutCount, GameVars->motif->win.fadeOutTime) << "started by the update";
    }
    const std::string log = shelltest::TakeLog();
    EXPECT_NE(log.find("Result screen init\n"), std::string::npos);
    EXPECT_NE(log.find("Win screen init\n"), std::string::npos);
    g_CloseWindow = 1;
    EXPECT_EQ(Result_Run(), 6);
    EXPECT_EQ(WinScreen_Run(), 17);
    g_CloseWindow = 0;
}

// The result screen over the stage: the rounds survived.
TEST_F(MatchScreensTest, ResultPicture) {
    LoadStage();
    teams::SetSurvival(1);
    g_RoundState.seriesWins[1] = 12;
    Script script({40});
    script.at[50] = [](LoopContext *c) { c->menuCommands = 0x10; };
    LoopContext ctx;
    ASSERT_EQ(Result_InitContext(&ctx), 1);
    script.Run(&ctx);
    script.Expect(40, "result");
}

// A real match of the generated characters (one round to win, one second a round, nobody pressing
// anything) ends on the screen that poses its players: lost in arcade play (time over, draws:
// the computer's side wins), the continue screen; the arcade's last opponent knocked out, the win
// screen. The match loop's exit keeps the players; the screen poses them over the stage with its
// own texts, and as it ends they are freed, their characters given back to the cache.
TEST_F(MatchScreensTest, AMatchEndsOnTheScreenThatPosesItsPlayers) {
    const struct Case {
        const char *golden;
        int knockedOut, state;
        int (*make)(LoopContext *);
        uint64_t menu; // before the picture, once the screen shows (right: No on the continue screen)
    } cases[] = {
        {"continue", 0, 13, Continue_InitContext, kRight},
        {"win", 2, 16, WinScreen_InitContext, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        ASSERT_EQ(PlayMatch(c.knockedOut, false), c.state) << shelltest::ErrorText();
        ASSERT_EQ(Match_PlayersHeld(), 1);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(g_Roster.entries[i].cacheRefs, 1) << "the match's players hold their characters";
        ASSERT_NE(screenplayers::Slot(1), nullptr);
        ASSERT_NE(screenplayers::Slot(2), nullptr);

        Script script({40});
        const uint64_t menu = c.menu;
        script.at[15] = [menu](LoopContext *l) { l->menuCommands = menu; };
        script.at[50] = [](LoopContext *l) { l->menuCommands = kA; };
        LoopContext ctx;
        ASSERT_EQ(c.make(&ctx), 1);
        script.Run(&ctx);
        script.Expect(40, c.golden);
        EXPECT_EQ(Match_PlayersHeld(), 0) << "freed as the screen ended";
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(screenplayers::Slot(n), nullptr) << n;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(g_Roster.entries[i].cacheRefs, 0) << "the characters are given back";
        EXPECT_EQ(g_RoundState.assetsLoaded, 0);
        EndMatch();
    }
}

// The win and result screens wait for a button of their side's player: besides the presses the
// screen reads (the frame's last key), a press the match takes from the keys of the posing human
// player ends it, so that a press followed in its frame by another key's release ends it too. A
// release alone does not: the screen waits until the window closes (frame 40).
TEST_F(MatchScreensTest, APosingScreenEndsOnAButtonOfItsPlayer) {
    enum { R = 275, Z = 'z' };
    struct KeyAt {
        int frame, key;
        bool down;
    };
    const struct Screen {
        const char *name;
        int knockedOut; // the arcade's last opponent, or the survival side's player
        bool survival;
        int state;
        int (*make)(LoopContext *);
    } screens[] = {{"win", 2, false, 16, WinScreen_InitContext}, {"result", 1, true, 15, Result_InitContext}};
    const struct Keys {
        const char *name;
        std::vector<KeyAt> keys; // read on the frame after the one given
        bool ends;
    } presses[] = {
        {"A", {{15, Z, true}, {16, Z, false}}, true},
        {"A, then Right let go in its frame",
         {{10, R, true}, {15, Z, true}, {15, R, false}, {17, Z, false}},
         true},
        {"Right let go", {{10, R, true}, {15, R, false}}, false},
    };
    for (const Screen &screen : screens) {
        for (const Keys &k : presses) {
            SCOPED_TRACE(std::string(screen.name) + ": " + k.name);
            ASSERT_EQ(PlayMatch(screen.knockedOut, screen.survival), screen.state) << shelltest::ErrorText();
            ASSERT_EQ(Match_PlayersHeld(), 1);
            Script script({});
            int endedAt = -1;
            for (int f = 0; f <= 40; ++f) {
                std::vector<KeyAt> now;
                for (const KeyAt &at : k.keys)
                    if (at.frame == f) now.push_back(at);
                script.at[f] = [now, f, &endedAt](LoopContext *l) {
                    for (const KeyAt &at : now)
                        PushKeyEvent(at.key, at.down);
                    if (endedAt < 0 && l->finishing) endedAt = f;
                    if (f == 40) g_CloseWindow = 1;
                };
            }
            LoopContext ctx;
            ASSERT_EQ(screen.make(&ctx), 1);
            script.Run(&ctx);
            g_CloseWindow = 0;
            if (k.ends)
                EXPECT_EQ(endedAt, 17) << "it fades out on the frame that reads the press";
            else
                EXPECT_EQ(endedAt, -1) << "ended at frame " << endedAt;
            EndMatch();
            for (int key : {R, Z})
                PushKeyEvent(key, false);
            Input_PollEvents();
            Input_MergeKeyStates();
        }
    }
}

} // namespace
