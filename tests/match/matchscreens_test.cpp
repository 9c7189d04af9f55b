// The screens around a match over the kit's default motif and roster (the two generated
// characters, copied from the game folder): versus, victory, continue, result and win. Their
// callbacks are driven frame by frame with the input a test gives; the posing screens work on
// players of the generated characters in the player table; each screen runs once through the
// frame loop and its picture is compared with a golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/characters/charcache.h"
#include "engine/characters/charload.h"
#include "engine/characters/player.h"
#include "engine/graphics/palette.h"
#include "engine/match/arcade.h"
#include "engine/scene/bg.h"
#include "engine/match/camera.h"
#include "engine/match/fightscreen.h"
#include "engine/match/palfxlist.h"
#include "engine/match/roster.h"
#include "engine/match/match.h"
#include "engine/match/stage.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/loop/matchlayer.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/screens/matchscreens.h"
#include "engine/runtime/base/matchvars.h"
#include "tests/match/name_letters.h"
#include "tests/match/screen_fixture.h"
#include "tests/match/screen_players.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

using namespace screentest;

// The teams and results of the match the screens show.
namespace teams {
void Reset() {
    MatchState *ms = &tkt::Match();
    ms->teams = MatchTeams{};
    ms->round = RoundState{};
    if (GameVars) SharedScreen().reselectOnContinue = 1;
}
// One single-member record on a side (0 or 1).
void Single(int side, int rosterIndex, int palette) {
    MatchState *ms = &tkt::Match();
    TeamSide &t = ms->teams.side[side];
    t.count = 1;
    t.selected = 1;
    TeamRec &r = t.records[0];
    r.mode = TEAM_SINGLE;
    r.memberCount = 1;
    r.members[0] = TeamMember{side + 1, rosterIndex, palette, side, 0};
}
// A record of two members (simul) on a side.
void Pair(int side, int firstRoster, int secondRoster) {
    Single(side, firstRoster, 0);
    TeamRec &r = tkt::Match().teams.side[side].records[0];
    r.mode = TEAM_SIMUL;
    r.memberCount = 2;
    r.members[1] = TeamMember{side + 3, secondRoster, 1, side, 1};
    tkt::Match().teams.side[side].selected = 2;
}
void SetArcade(int side) {
    MatchState *ms = &tkt::Match();
    ms->teams.arcadeSide = side;
}
void SetSurvival(int side) {
    MatchState *ms = &tkt::Match();
    ms->teams.survivalSide = side;
}
} // namespace teams

// ---- the number format ----------------------------------------------------------------

// The posing screens darken the scene: the effects registered with a bit in the first flag word
// (the background's, the fight screen's) have their multipliers halved with a new stamp, every
// call; a player's effect (its bit in another word) keeps its colours.
TEST(MatchScreens, DarkenHalvesTheSceneEffects) {
    MatchState *ms = &tkt::Match();
    PalFX bg, fight, player;
    for (PalFX *fx : {&bg, &fight, &player}) {
        PalFX_Init(fx, nullptr);
        fx->mulR = fx->mulG = fx->mulB = 256;
        fx->stamp = 0;
    }
    const uint32_t bgMask[PALFX_MASK_WORDS] = {PALFX_MASK_BG, 0, 0, 0, 0};
    const uint32_t fightMask[PALFX_MASK_WORDS] = {PALFX_MASK_ALL, 0, 0, 0, 0};
    const uint32_t playerMask[PALFX_MASK_WORDS] = {0, 1, 0, 0, 0};
    PalFXList_Clear(&ms->palFX, &ms->stage);
    ASSERT_EQ(PalFXList_Add(&ms->palFX, &bg, bgMask), 1);
    ASSERT_EQ(PalFXList_Add(&ms->palFX, &fight, fightMask), 1);
    ASSERT_EQ(PalFXList_Add(&ms->palFX, &player, playerMask), 1);
    fight.mulG = 200;
    Screen_DarkenPalFX(&tkt::Match());
    EXPECT_EQ(bg.mulR, 128);
    EXPECT_EQ(bg.mulG, 128);
    EXPECT_EQ(bg.mulB, 128);
    EXPECT_EQ(fight.mulG, 100);
    EXPECT_NE(bg.stamp, 0);
    const int stamp = bg.stamp;
    Screen_DarkenPalFX(&tkt::Match());
    EXPECT_EQ(bg.mulR, 64);
    EXPECT_NE(bg.stamp, stamp);
    EXPECT_EQ(player.mulR, 256);
    EXPECT_EQ(player.mulG, 256);
    EXPECT_EQ(player.stamp, 0);
    PalFXList_Clear(&ms->palFX, &ms->stage);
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
using MatchTick = int (*)(MatchState *ms, MatchLoop *loop, int paused, const int *keys, int keyCount);
template <int slot> int KnockOut(MatchState *ms, MatchLoop *loop, int paused, const int *keys, int keyCount) {
    if (ms->round.state == RoundPhase::Fight) screenplayers::SetLife(slot, 0);
    return Match_Exports()->tick(ms, loop, paused, keys, keyCount);
}

class MatchScreensTest : public ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Select_LoadDef("select.def"), 1) << shelltest::ErrorText();
        ASSERT_EQ(Roster_Read(tkt::Match().imports.host), 1) << shelltest::ErrorText();
        Char_CacheConfigure(0, 0);
        teams::Reset();
        shelltest::TakeLog();
    }
    void TearDown() override {
        MatchState *ms = &tkt::Match();
        GameVars->matchExports = Match_Exports();
        Match_ReleasePlayers(ms);
        FreePlayers();
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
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
        MatchState *ms = &tkt::Match();
        std::snprintf(ms->stage.selectedPath, sizeof ms->stage.selectedPath, "stages/stage0.def");
        ASSERT_EQ(Stage_ReadDef(Match_StageScene(ms), &ms->stage.stage), 1) << shelltest::ErrorText();
        ASSERT_EQ(Stage_Activate(Match_StageScene(ms), &ms->stage.stage), 1) << shelltest::ErrorText();
        // The view the last match left.
        Camera_Reset(Match_CameraScene(ms));
        Camera_SetPos(Match_CameraScene(ms), 40, 0);
        Camera_UpdateVertical(Match_CameraScene(ms));
        Stage_UpdateBG(Match_StageScene(ms), 0, 0);
    }

    // A match of the kit's two characters in a series whose human side is side 1 (one round to
    // win, one second a round, nobody pressing anything) through the match loop; its answer. The
    // player knockedOut (1 or 2) is knocked out as the fight begins; with 0 the round ends by
    // time over and the computer's side wins (arcade play only: a survival round has no time
    // limit). The series is a survival series played from the side `survival` names (1 or 2), or
    // with 0 arcade play with one opponent left. The players stay held for the screen that poses
    // them. A tick given replaces the match's.
    GameflowState PlayMatch(int knockedOut, int survival, MatchTick tick = nullptr) {
        MatchState *ms = &tkt::Match();
        GameVarsRec *g = GameVars;
        teams::Reset();
        teams::Single(0, 0, 0);
        teams::Single(1, 1, 2);
        if (survival)
            teams::SetSurvival(survival);
        else
            teams::SetArcade(1);
        MatchVars *m = g->match;
        m->seriesRunning = 1;
        m->survival = survival ? 1 : 0;
        m->humanSide = survival ? survival : 1;
        m->opponentsLeft = 1;
        m->nextTeamSize = 1;
        m->winningSide = 0;
        g->rules->timeOption = 1;
        ms->fightScreen.screen.round.matchWins = 1;
        std::snprintf(ms->stage.selectedPath, sizeof ms->stage.selectedPath, "stages/stage0.def");
        Continue_Info(g->motif).enabled = WinScreen_Info(g->motif).enabled = Result_Info(g->motif).enabled =
            1;
        DriveWith(tick              ? tick
                  : knockedOut == 1 ? KnockOut<1>
                  : knockedOut == 2 ? KnockOut<2>
                                    : Match_Exports()->tick);
        const GameflowState next = Gameflow_Row(GAMEFLOW_MATCH)->run(*ScreenFor(GAMEFLOW_MATCH));
        GameVars->matchExports = Match_Exports();
        return next;
    }
    // The match's own table with the tick given.
    MatchExports exports{};
    void DriveWith(MatchTick tick) {
        exports = *Match_Exports();
        exports.tick = tick;
        GameVars->matchExports = &exports;
    }
    // What is left of the match once the screen after it has ended.
    void EndMatch() {
        MatchState *ms = &tkt::Match();
        Match_ReleasePlayers(ms); // nothing is held any more: nothing is freed twice
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
        shelltest::Running().matchLoaded = 0;
    }

    // A screen's context and record, its init run.
    struct Run {
        LoopContext ctx;
        explicit Run(GameflowState state) {
            EXPECT_EQ(MatchScreen_InitContext(state, &ctx, ScreenFor(state)), 1);
            EXPECT_EQ(ctx.init(&ctx, ctx.user), 1);
        }
        ~Run() { std::free(ctx.user); }
        template <class T> T *s() { return (T *)ctx.user; }
        void Exit() { ctx.exit(&ctx, ctx.user); }
    };

    CharData *chars[2] = {nullptr, nullptr};
};

// ---- the table of the screens around a match ----------------------------------------

// Each screen around a match is a row: its loop context draws over its own background without
// the match layer (versus, victory) or keeps the match and poses its players (continue, result,
// win), takes the motif's fades where the screen has them (result, win), and runs the screen's
// callbacks. The motif's switch of a screen shows it, and only a shown screen that poses the
// players keeps them after the match. A state without a row has no context.
TEST_F(MatchScreensTest, EveryScreenAroundAMatchIsARowOfOneTable) {
    MotifVars *m = GameVars->motif;
    const struct Row {
        GameflowState state;
        bool poses;
        int fadeIn, fadeOut; // -1: the loop's own
        LoopCallback init, draw;
        int *shownBy; // the motif's switch, or null
    } rows[] = {
        {GAMEFLOW_VERSUS, false, -1, -1, Versus_Init, Versus_Draw, nullptr},
        {GAMEFLOW_VICTORY, false, -1, -1, Victory_Init, Victory_Draw, &Victory_Info(m).enabled},
        {GAMEFLOW_CONTINUE, true, -1, -1, Continue_Init, Continue_Draw, &Continue_Info(m).enabled},
        {GAMEFLOW_RESULT, true, Result_Info(m).fadeInTime, Result_Info(m).fadeOutTime, Result_Init,
         Result_Draw, &Result_Info(m).enabled},
        {GAMEFLOW_WIN, true, WinScreen_Info(m).fadeInTime, WinScreen_Info(m).fadeOutTime, WinScreen_Init,
         WinScreen_Draw, &WinScreen_Info(m).enabled},
    };
    LoopContext plain;
    ASSERT_EQ(Screen_MakeContext(&plain, ScreenFor(GAMEFLOW_VERSUS), 1), 1);
    std::free(plain.user);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.state);
        LoopContext ctx;
        ASSERT_EQ(MatchScreen_InitContext(r.state, &ctx, ScreenFor(r.state)), 1);
        EXPECT_EQ(ctx.posesPlayers, r.poses ? 1 : 0);
        EXPECT_EQ(ctx.noMatchLayer, r.poses ? 0 : 1);
        EXPECT_EQ(ctx.mode, Gameflow_Row(r.state)->loopMode);
        EXPECT_EQ(ctx.fadeInTime, r.fadeIn >= 0 ? r.fadeIn : plain.fadeInTime);
        EXPECT_EQ(ctx.fadeOutTime, r.fadeOut >= 0 ? r.fadeOut : plain.fadeOutTime);
        EXPECT_EQ(ctx.init, r.init);
        EXPECT_EQ(ctx.draw, r.draw);
        EXPECT_NE(ctx.exit, nullptr);
        EXPECT_NE(ctx.logic, nullptr);
        EXPECT_NE(ctx.update, nullptr);
        std::free(ctx.user);
        const int kept = r.shownBy ? *r.shownBy : 0;
        for (int shown = 0; shown <= 1; ++shown) {
            if (r.shownBy) *r.shownBy = shown;
            const bool expectShown = !r.shownBy || shown;
            EXPECT_EQ(MatchScreen_Shown(m, r.state), expectShown) << shown;
            EXPECT_EQ(MatchScreen_PosesPlayers(m, r.state), r.poses && expectShown) << shown;
        }
        if (r.shownBy) *r.shownBy = kept;
    }
    LoopContext none;
    EXPECT_EQ(MatchScreen_InitContext(GAMEFLOW_TITLE, &none, ScreenFor(GAMEFLOW_TITLE)), 0);
    EXPECT_FALSE(MatchScreen_Shown(m, GAMEFLOW_MATCH));
    EXPECT_FALSE(MatchScreen_PosesPlayers(m, GAMEFLOW_MATCH));
}

// Whether a screen poses the last match's players is said by its row alone, and every part
// that behaves so follows it. After a real match, under the loop of each screen that has a row
// (every game-flow state is tried), the match ticked by the runtime holds the players and the
// stage as after a match (a player facing away from its enemy stays so, the stage's background
// does not move), and while the screen's loop runs the scripts' test of a screen after a match
// answers yes, exactly when the row poses the players.
TEST_F(MatchScreensTest, EveryPartFollowsTheRowOnWhetherAScreenPosesThePlayers) {
    MatchState *ms = &tkt::Match();
    MotifVars *m = GameVars->motif;
    ASSERT_EQ(PlayMatch(0, 0), GAMEFLOW_CONTINUE) << shelltest::ErrorText();
    Victory_Info(m).enabled = 1;
    ASSERT_NE(ms->stage.currentBG, nullptr);
    ASSERT_NE(ms->stage.stage.autoTurn, 0);
    struct Row {
        GameflowState state;
        bool poses;
    };
    std::vector<Row> rows;
    for (int s = GAMEFLOW_START; s < GAMEFLOW_EXIT; ++s) {
        const GameflowState state = (GameflowState)s;
        LoopContext ctx;
        if (!MatchScreen_InitContext(state, &ctx, ScreenFor(state))) continue;
        std::free(ctx.user);
        rows.push_back({state, MatchScreen_PosesPlayers(m, state)});
    }
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Row &r) { return r.poses; }), 3);
    // One tick of the match under each screen's loop, the player in slot 1 standing (a state
    // that turns) and facing away from its enemy.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.state);
        LoopContext ctx;
        ASSERT_EQ(MatchScreen_InitContext(r.state, &ctx, ScreenFor(r.state)), 1);
        for (int slot = 1; slot <= 2; ++slot) {
            PlayerRec *p = screenplayers::Slot(slot);
            p->pos.x = slot == 1 ? -60 : 60;
            p->facing = slot == 1 ? -1 : 1;
            Player_ChangeState(0, p);
        }
        const int bgTick = ms->stage.currentBG->tick;
        ctx.frameCount = 5;
        MatchRun_Tick(&ctx);
        EXPECT_EQ(ms->stage.currentBG->tick - bgTick, r.poses ? 0 : 1) << "the stage's background";
        EXPECT_EQ(Slot(1).facing, r.poses ? -1 : 1) << "the player facing away";
        std::free(ctx.user);
    }
    // One frame of each screen's loop, its own callbacks left out.
    static int seenPosed;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.state);
        LoopContext ctx;
        ASSERT_EQ(MatchScreen_InitContext(r.state, &ctx, ScreenFor(r.state)), 1);
        ctx.init = ctx.exit = ctx.update = ctx.draw = [](LoopContext *, void *) { return 1; };
        ctx.logic = [](LoopContext *c, void *) {
            seenPosed = InPostMatchScreen();
            c->finishing = 1;
            c->fadeOutCount = 0;
            return 1;
        };
        seenPosed = -1;
        RunLoop(&ctx);
        EXPECT_EQ(seenPosed, r.poses ? 1 : 0) << "the scripts' test";
        std::free(ctx.user);
    }
    EndMatch();
}

// ---- versus -------------------------------------------------------------------------

// A button of either player fades out over the motif's fade-out time; without one the screen
// fades out by itself after its time; Escape cancels (answered 6 by the run) after stopping the
// pre-cache job, which Versus_Run waits for in any case.
TEST_F(MatchScreensTest, VersusEnds) {
    teams::Single(0, 0, 0);
    teams::Single(1, 1, 2);
    const VSScreenInfo &v = Versus_Info(GameVars->motif);
    {
        Run run(GAMEFLOW_VERSUS);
        EXPECT_EQ(run.s<PortraitScreenState>()->cells[0][0], &Roster_Writable()->cells[0]);
        EXPECT_EQ(run.s<PortraitScreenState>()->cells[1][0], &Roster_Writable()->cells[1]);
        EXPECT_EQ(run.s<PortraitScreenState>()->cells[0][1], nullptr);
        Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 0);
        Frame(&run.ctx, 0x20 | kPlayer2);
        EXPECT_EQ(run.ctx.finishing, 1);
        EXPECT_EQ(run.ctx.fadeOutCount, v.fadeOutTime - 1);
    }
    {
        Run run(GAMEFLOW_VERSUS);
        for (int i = 0; i < v.time; ++i)
            Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 0);
        Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 1) << "after its time";
        EXPECT_EQ(run.ctx.result, 0);
    }
    {
        // Escape (the runner marks the quit request): the fade-out takes 10 frames.
        Run run(GAMEFLOW_VERSUS);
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
    EXPECT_EQ(Versus_Run(*ScreenFor(GAMEFLOW_VERSUS)), 11);
    g_CloseWindow = 0;
    EXPECT_EQ(Precache_Pending(), 0);
    EXPECT_NE(Roster_Writable()->entries[0].cached, nullptr);
    EXPECT_EQ(Roster_Writable()->entries[0].cacheRefs, 0) << "the job gave its references back";
    const std::string log = shelltest::TakeLog();
    EXPECT_NE(log.find("Entering versus screen.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Versus screen init\n"), std::string::npos) << log;
    EXPECT_NE(log.find("New char basic loaded into cache"), std::string::npos) << log;

    // Escape on the first frame, the characters to load again: the job is asked to stop and has
    // ended, its references given back, before the series start is answered.
    // (The key goes in as the first frame is shown, the runner reading it on the next.)
    Char_CacheFlush();
    Render_PrePresentHook = [](void *, SprSet *, int) {
        PushKey(KEY_ESCAPE);
        Render_PrePresentHook = nullptr;
    };
    EXPECT_EQ(Versus_Run(*ScreenFor(GAMEFLOW_VERSUS)), 6);
    Render_PrePresentHook = nullptr;
    EXPECT_EQ(Precache_Pending(), 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Roster_Writable()->entries[i].cacheRefs, 0) << i;
    const std::string canceled = shelltest::TakeLog();
    // The pre-cache job logs from its own thread: its lines may come between the screen's two.
    const size_t entered = canceled.find("Entering versus screen.\n");
    ASSERT_NE(entered, std::string::npos) << canceled;
    EXPECT_NE(canceled.find("Versus screen init\n", entered), std::string::npos) << canceled;
    EXPECT_NE(canceled.find("Canceled versus screen.\n"), std::string::npos) << canceled;
}

// Versus in arcade play: both portraits facing each other, the names and the match number.
TEST_F(MatchScreensTest, VersusPicture) {
    MatchState *ms = &tkt::Match();
    teams::Single(0, 0, 0);
    teams::Single(1, 1, 2);
    teams::SetArcade(1);
    ms->round.seriesMatch = 3;
    Script script({30});
    script.at[40] = [](LoopContext *ctx) { ctx->menuCommands = 0x10; };
    LoopContext ctx;
    ASSERT_EQ(MatchScreen_InitContext(GAMEFLOW_VERSUS, &ctx, ScreenFor(GAMEFLOW_VERSUS)), 1);
    script.Run(&ctx);
    EXPECT_EQ(ctx.result, 0);
    script.Expect(30, "versus");
}

// The versus screen's picture on its 30th frame with single members or teams of two (compared
// with the golden of that name when one is given); the caller frees it.
SDL_Surface *VersusShot(bool pairs, const char *golden) {
    teams::Reset();
    if (pairs) {
        teams::Pair(0, 0, 1);
        teams::Pair(1, 1, 0);
    } else {
        teams::Single(0, 0, 0);
        teams::Single(1, 1, 0);
    }
    Script script({30});
    script.at[40] = [](LoopContext *ctx) { ctx->menuCommands = 0x10; };
    LoopContext ctx;
    EXPECT_EQ(MatchScreen_InitContext(GAMEFLOW_VERSUS, &ctx, ScreenFor(GAMEFLOW_VERSUS)), 1);
    script.Run(&ctx);
    if (golden) script.Expect(30, golden);
    SDL_Surface *shot = script.shots[30];
    script.shots[30] = nullptr;
    return shot;
}

// Versus of two teams of two: each side's names one under the other below its portrait, the
// second as whole as the first. The picture differs from that of the single members only in the
// second names: below the portraits (sprite 9000,1 of 140 rows from the motif's y 63, at the
// motif's scale of 2), and within the screen.
TEST_F(MatchScreensTest, VersusPictureOfTeams) {
    SDL_Surface *single = VersusShot(false, nullptr), *team = VersusShot(true, "versus_team");
    ASSERT_NE(single, nullptr);
    ASSERT_NE(team, nullptr);
    ASSERT_EQ(single->h, team->h);
    const int portraitBottom = (63 + 140) * 2;
    int first = -1, last = -1, pixels = 0;
    for (int y = 0; y < team->h; ++y) {
        const uint8_t *a = (const uint8_t *)single->pixels + (size_t)y * single->pitch;
        const uint8_t *b = (const uint8_t *)team->pixels + (size_t)y * team->pitch;
        for (int x = 0; x < team->w * team->format->BytesPerPixel; x += team->format->BytesPerPixel) {
            if (std::memcmp(a + x, b + x, team->format->BytesPerPixel) == 0) continue;
            if (first < 0) first = y;
            last = y;
            ++pixels;
        }
    }
    SDL_FreeSurface(single);
    SDL_FreeSurface(team);
    EXPECT_GT(pixels, 500) << "no second names";
    EXPECT_GE(first, portraitBottom) << "a second name is drawn over a portrait (row " << first << ")";
    EXPECT_LT(last, 478) << "a second name reaches the screen's edge";
}

// Versus of single members and of two teams of two: each name's box (the rectangle around its
// letters and shadow) lies clear of the portraits and of the other names, inside the screen.
// A name's pixels are the difference its text makes to the picture with no names; the
// portraits' pixels, the difference they make to the picture with neither. The pictures with
// every name are written to versus_names_<single|team>.png (kept when the test fails).
TEST_F(MatchScreensTest, VersusNamesCoverNoPortraitNorEachOther) {
    struct Shot {
        std::vector<uint8_t> pixels;
        int w = 0, h = 0, bpp = 0;
    };
    // The picture with the names of the cells in `named` (bit per cell) and with or without
    // the portraits.
    auto shoot = [](bool pairs, int named, bool portraits, const char *png) {
        char names[2][ROSTER_CELL_NAME];
        SprSet *sprites[2];
        for (int c = 0; c < 2; ++c) {
            std::memcpy(names[c], Roster_Writable()->cells[c].name, sizeof names[c]);
            sprites[c] = Roster_Writable()->cells[c].sprites;
            if (!(named >> c & 1)) Roster_Writable()->cells[c].name[0] = 0;
            if (!portraits) Roster_Writable()->cells[c].sprites = nullptr;
        }
        SDL_Surface *s = VersusShot(pairs, nullptr);
        for (int c = 0; c < 2; ++c) {
            std::memcpy(Roster_Writable()->cells[c].name, names[c], sizeof names[c]);
            Roster_Writable()->cells[c].sprites = sprites[c];
        }
        Shot shot;
        if (!s) return shot;
        if (png) rt::writePng565(png, s);
        shot.w = s->w;
        shot.h = s->h;
        shot.bpp = s->format->BytesPerPixel;
        for (int y = 0; y < s->h; ++y) {
            const uint8_t *row = (const uint8_t *)s->pixels + (size_t)y * s->pitch;
            shot.pixels.insert(shot.pixels.end(), row, row + s->w * shot.bpp);
        }
        SDL_FreeSurface(s);
        return shot;
    };
    auto differs = [](const Shot &a, const Shot &b, int x, int y) {
        const size_t at = ((size_t)y * a.w + x) * a.bpp;
        return std::memcmp(&a.pixels[at], &b.pixels[at], a.bpp) != 0;
    };
    for (bool pairs : {false, true}) {
        SCOPED_TRACE(pairs ? "teams of two" : "single members");
        const Shot bare = shoot(pairs, 0, true, nullptr);
        const Shot empty = shoot(pairs, 0, false, nullptr);
        shoot(pairs, 3, true, pairs ? "versus_names_team.png" : "versus_names_single.png");
        ASSERT_FALSE(bare.pixels.empty());
        ASSERT_FALSE(empty.pixels.empty());
        const int w = bare.w, h = bare.h;
        struct Box {
            int x1, y1, x2, y2;
        };
        std::vector<Box> boxes[2]; // per side
        for (int c = 0; c < 2; ++c) {
            const Shot one = shoot(pairs, 1 << c, true, nullptr);
            ASSERT_EQ(one.pixels.size(), bare.pixels.size());
            for (int side = 0; side < 2; ++side) {
                Box b{w, h, -1, -1};
                for (int y = 0; y < h; ++y)
                    for (int x = side * w / 2; x < (side + 1) * w / 2; ++x)
                        if (differs(one, bare, x, y)) {
                            b.x1 = std::min(b.x1, x);
                            b.y1 = std::min(b.y1, y);
                            b.x2 = std::max(b.x2, x);
                            b.y2 = std::max(b.y2, y);
                        }
                if (b.x2 < 0) continue; // the cell is not on this side
                SCOPED_TRACE("side " + std::to_string(side + 1) + ", cell " + std::to_string(c));
                int covered = 0, firstX = -1, firstY = -1;
                for (int y = b.y1; y <= b.y2; ++y)
                    for (int x = b.x1; x <= b.x2; ++x)
                        if (differs(bare, empty, x, y) && covered++ == 0) firstX = x, firstY = y;
                EXPECT_EQ(covered, 0) << "the name (" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2
                                      << ") covers a portrait, first at " << firstX << "," << firstY;
                EXPECT_TRUE(b.x1 > 0 && b.y1 > 0 && b.x2 < w - 1 && b.y2 < h - 1)
                    << "the name reaches the screen's edge";
                for (const Box &o : boxes[side])
                    EXPECT_TRUE(b.x2 < o.x1 || o.x2 < b.x1 || b.y2 < o.y1 || o.y2 < b.y1)
                        << "the names touch: (" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2
                        << ") and (" << o.x1 << "," << o.y1 << ")-(" << o.x2 << "," << o.y2 << ")";
                boxes[side].push_back(b);
            }
        }
        for (int side = 0; side < 2; ++side)
            EXPECT_EQ((int)boxes[side].size(), pairs ? 2 : 1) << "side " << side + 1;
    }
}

// A display name with letters beyond ASCII, written in the character's definition in UTF-8 or in
// Latin-1, is drawn by its letters on the versus and the victory screens: "Élodie Ñandú Ω" shows
// its accented letters (Ω, which the kit's fonts lack, as a blank), the same in either writing,
// and within the screen. The pictures are written to versus_name_letters.png and
// victory_name_letters.png.
TEST_F(MatchScreensTest, ANameInUtf8OrLatin1IsDrawnByItsLetters) {
    struct Shot {
        std::vector<uint16_t> pixels;
        int w = 0, h = 0;
    };
    auto take = [](SDL_Surface *s, const char *png) {
        Shot shot;
        if (!s) return shot;
        if (png) rt::writePng565(png, s);
        shot.w = s->w;
        shot.h = s->h;
        for (int y = 0; y < s->h; ++y) {
            const uint16_t *row = (const uint16_t *)((const uint8_t *)s->pixels + (size_t)y * s->pitch);
            shot.pixels.insert(shot.pixels.end(), row, row + s->w);
        }
        return shot;
    };
    // The victory screen of player 2's win.
    auto victory = []() -> SDL_Surface * {
        MatchState *ms = &tkt::Match();
        teams::Reset();
        teams::Single(0, 0, 0);
        teams::Single(1, 1, 2);
        ms->round.matchWinner = 2;
        ms->round.winnerRecord = 0;
        Script script({20});
        script.at[30] = [](LoopContext *c) { c->menuCommands = 0x10; };
        LoopContext ctx;
        EXPECT_EQ(MatchScreen_InitContext(GAMEFLOW_VICTORY, &ctx, ScreenFor(GAMEFLOW_VICTORY)), 1);
        script.Run(&ctx);
        SDL_Surface *shot = script.shots[20];
        script.shots[20] = nullptr;
        return shot;
    };
    const struct Screen {
        const char *name;
        std::function<SDL_Surface *()> shoot;
        bool secondHalf; // the name lies on player 2's half
    } screens[] = {
        {"versus", [] { return VersusShot(false, nullptr); }, true},
        {"victory", victory, false},
    };
    for (const Screen &screen : screens) {
        SCOPED_TRACE(screen.name);
        auto shoot = [&](const std::string &name, const char *png = nullptr) {
            RenameSecond(name);
            SDL_Surface *s = screen.shoot();
            Shot shot = take(s, png);
            if (s) SDL_FreeSurface(s);
            return shot;
        };
        nameletters::ExpectDrawnByItsLetters([&](const std::string &name) { return shoot(name).pixels; });
        const std::string png = std::string(screen.name) + "_name_letters.png";
        const Shot named = shoot(nameletters::kUtf8, png.c_str()), none = shoot("");
        ASSERT_FALSE(named.pixels.empty());
        ASSERT_EQ(none.pixels.size(), named.pixels.size());
        int x1 = named.w, x2 = -1, y1 = named.h, y2 = -1;
        for (size_t i = 0; i < named.pixels.size(); ++i)
            if (named.pixels[i] != none.pixels[i]) {
                const int x = (int)(i % named.w), y = (int)(i / named.w);
                x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
            }
        ASSERT_GE(x2, 0) << "player 2's name is drawn";
        if (screen.secondHalf) {
            EXPECT_GT(x1, named.w / 2) << "the name starts on player 2's half";
        }
        EXPECT_TRUE(x1 > 0 && y1 > 0 && x2 < named.w - 1 && y2 < named.h - 1)
            << "the name (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") reaches the screen's edge";
    }
}

// ---- victory ------------------------------------------------------------------------

// The winner's first member of the winning record: its portrait, its name and the quote of the
// match. A portrait sprite the character lacks is reported once and (9000,1) stands in; without
// that either only the name and the quote show. Arcade play answers 8, else 6; a disabled screen
// does not run.
TEST_F(MatchScreensTest, Victory) {
    MatchState *ms = &tkt::Match();
    teams::Single(0, 0, 0);
    teams::Single(1, 1, 2);
    ms->round.matchWinner = 2;
    ms->round.winnerRecord = 0;
    std::snprintf(ms->round.victoryQuote, sizeof ms->round.victoryQuote,
                  "A quote longer than the sixty-three characters that a display element's own text holds.");
    Script script({20});
    LoopContext ctx;
    ASSERT_EQ(MatchScreen_InitContext(GAMEFLOW_VICTORY, &ctx, ScreenFor(GAMEFLOW_VICTORY)), 1);
    script.at[30] = [](LoopContext *c) { c->menuCommands = 0x10; };
    script.Run(&ctx);
    script.Expect(20, "victory");

    Victory_Info(GameVars->motif).player.number = 7;
    shelltest::TakeLog();
    Run run(GAMEFLOW_VICTORY);
    for (int i = 0; i < 3; ++i) {
        Victory_Draw(&run.ctx, run.ctx.user);
        Frame(&run.ctx);
    }
    const std::string messages = shelltest::TakeLog();
    const std::string info = "Info: Second has no victory portrait. Using 9000,1.\n";
    ASSERT_NE(messages.find(info), std::string::npos) << messages;
    EXPECT_EQ(messages.find(info, messages.find(info) + 1), std::string::npos) << "once per screen";

    // A character without (9000,1) either: no portrait, but the name and the quote as before.
    Victory_Info(GameVars->motif).player.number = 1;
    SprSet *const sprites = Roster_Writable()->cells[1].sprites;
    Roster_Writable()->cells[1].sprites = nullptr;
    {
        Script bare({20});
        LoopContext c;
        ASSERT_EQ(MatchScreen_InitContext(GAMEFLOW_VICTORY, &c, ScreenFor(GAMEFLOW_VICTORY)), 1);
        bare.at[30] = [](LoopContext *l) { l->menuCommands = 0x10; };
        bare.Run(&c);
        Roster_Writable()->cells[1].sprites = sprites;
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
    EXPECT_EQ(Victory_Run(*ScreenFor(GAMEFLOW_VICTORY)), 6);
    g_CloseWindow = 0;
    teams::SetArcade(2);
    Victory_Info(GameVars->motif).enabled = 0;
    shelltest::TakeLog();
    EXPECT_EQ(Victory_Run(*ScreenFor(GAMEFLOW_VICTORY)), 8);
    EXPECT_EQ(shelltest::TakeLog(), "Entering victory screen.\n") << "a disabled screen does not run";
}

// A motif names ten fonts, font0 to font9: a screen's element drawn with the last of them shows
// its text as with any other. The victory screen's quote in font 9 (the same font file as the
// kit's font 2) is drawn as the golden picture of the screen shows it in font 2.
TEST_F(MatchScreensTest, AnElementInTheMotifsLastFontShowsItsText) {
    std::string def = tkt::ReadFile("data/system.def");
    for (const auto &edit :
         {std::make_pair(std::string("font4 = sys-small.def\n"),
                         std::string("font4 = sys-small.def\nfont9 = sys-large.def\n")),
          std::make_pair(std::string("winquote.font = 2,0,1"), std::string("winquote.font = 9,0,1"))}) {
        const size_t at = def.find(edit.first);
        ASSERT_NE(at, std::string::npos) << edit.first;
        def.replace(at, edit.first.size(), edit.second);
    }
    ASSERT_TRUE(tkt::WriteFile("data/system.def", def));
    Motif_Unload(&tkt::Match());
    ASSERT_EQ(LoadMotif(&tkt::Match(), Gameflow_MotifSections()), 1) << shelltest::ErrorText();
    ASSERT_NE(GameVars->motif->fonts[9], nullptr);

    MatchState *ms = &tkt::Match();
    teams::Single(0, 0, 0);
    teams::Single(1, 1, 2);
    ms->round.matchWinner = 2;
    ms->round.winnerRecord = 0;
    std::snprintf(ms->round.victoryQuote, sizeof ms->round.victoryQuote,
                  "A quote longer than the sixty-three characters that a display element's own text holds.");
    Script script({20});
    LoopContext ctx;
    ASSERT_EQ(MatchScreen_InitContext(GAMEFLOW_VICTORY, &ctx, ScreenFor(GAMEFLOW_VICTORY)), 1);
    script.at[30] = [](LoopContext *c) { c->menuCommands = 0x10; };
    script.Run(&ctx);
    ASSERT_NE(script.shots[20], nullptr);
    int w = 0, h = 0;
    std::vector<uint16_t> golden;
    ASSERT_TRUE(rt::readPng565(std::string(TK_SOURCE_DIR) + "/tests/match/golden/victory.png", w, h, golden));
    const SDL_Surface *shot = script.shots[20];
    ASSERT_EQ(w, shot->w);
    ASSERT_EQ(h, shot->h);
    // the quote's lines (the name above them is drawn in the motif's font 1)
    int differing = 0;
    for (int y = 245; y < 340; ++y)
        for (int x = 290; x < 640; ++x)
            differing +=
                ((const uint16_t *)((const uint8_t *)shot->pixels + y * shot->pitch))[x] != golden[y * w + x];
    EXPECT_EQ(differing, 0) << "the quote as font 2 draws it";
}

// ---- continue -----------------------------------------------------------------------

// The arcade side's leader and partner pose in state 5500 around the camera's x, the other side's
// players go inactive; only the arcade side's player chooses: left Yes, right No, a button ends;
// Escape is No. The choice becomes the series' continued flag, and the run's answer follows it.
TEST_F(MatchScreensTest, Continue) {
    MatchState *ms = &tkt::Match();
    MakePlayers();
    teams::SetArcade(1);
    ms->teams.sideInput[0] = 1; // side 1 plays with the second player's input
    ms->camera.x = 40;
    const float d = 640.0f * 50 / 320;
    {
        Run run(GAMEFLOW_CONTINUE);
        PoseScreenState *s = run.s<PoseScreenState>();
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
        // Pressing on once it shows: nothing, until the player has pressed no button for a
        // quarter of a second (15 frames).
        Frame(&run.ctx, kRight | kPlayer2);
        Frame(&run.ctx, kA | kPlayer2);
        EXPECT_EQ(s->choice, 1);
        EXPECT_EQ(run.ctx.finishing, 0);
        for (int i = 0; i < 14; ++i)
            Frame(&run.ctx, i % 2 ? kRight | kPlayer2 : 0);
        Frame(&run.ctx, kA | kPlayer2);
        EXPECT_EQ(s->choice, 1) << "a button 14 frames after the last";
        EXPECT_EQ(run.ctx.finishing, 0);
        for (int i = 0; i < 15; ++i)
            Frame(&run.ctx, kA); // the other player's button does not count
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
        EXPECT_EQ(ms->round.continued, 1);
    }
    {
        Run run(GAMEFLOW_CONTINUE);
        Frame(&run.ctx, 0, KEY_ESCAPE);
        EXPECT_EQ(run.s<PoseScreenState>()->choice, 0);
        EXPECT_EQ(run.ctx.finishing, 1);
        run.Exit();
        EXPECT_EQ(ms->round.continued, 0);
    }
    EXPECT_NE(shelltest::TakeLog().find("Continue screen init\n"), std::string::npos);
    // The run: cancelled by a closed window, it is game over.
    g_CloseWindow = 1;
    EXPECT_EQ(Continue_Run(*ScreenFor(GAMEFLOW_CONTINUE)), 14);
    g_CloseWindow = 0;
}

// The pad of player 1 as the shipped configuration sets it ([P1 Joystick]: its first button is
// A), and the keys remapped with it.
void UsePad() {
    GameVarsRec *g = GameVars;
    g->input->usesJoystick[0] = 1;
    std::memcpy(g->input->joyActive[0], g->input->joyConfigured[0], sizeof(KeySet));
    Joy_AttachLayout(0, 2, 1, 12);
    ASSERT_EQ(RemapKeys(), 1);
}

void PushPadButton(int button, bool down) {
    SDL_Event ev;
    std::memset(&ev, 0, sizeof ev);
    ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    ev.jbutton.which = 0;
    ev.jbutton.button = (Uint8)button;
    SDL_PushEvent(&ev);
}

// A key event of a test: a key of the keyboard, or with pad set the pad's button of that number.
struct KeyAt {
    int frame, key;
    bool down;
    bool pad = false;
};
void Push(const KeyAt &k) {
    if (k.pad)
        PushPadButton(k.key, k.down);
    else
        PushKeyEvent(k.key, k.down);
}
// Presses (down, then up on the next frame) of a key every `every` frames from `from` to `to`.
std::vector<KeyAt> PressedEvery(int key, int from, int to, int every) {
    std::vector<KeyAt> keys;
    for (int f = from; f <= to; f += every) {
        keys.push_back({f, key, true});
        keys.push_back({f + 1, key, false});
    }
    return keys;
}
// A held key (or pad button) that comes up and goes down again within one frame every `every`
// frames from `from` to `to`, as a keyboard's repeat or a pad's bounce can make it.
std::vector<KeyAt> Bouncing(int key, int from, int to, int every, bool pad = false) {
    std::vector<KeyAt> keys;
    for (int f = from; f <= to; f += every) {
        keys.push_back({f, key, false, pad});
        keys.push_back({f, key, true, pad});
    }
    return keys;
}
std::vector<KeyAt> Joined(std::initializer_list<std::vector<KeyAt>> parts) {
    std::vector<KeyAt> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The continue screen through the frame loop, with the keyboard's and a pad's events: it takes
// the player's input once the question has shown and the player has let go of every button for
// a quarter of a second. Buttons held as the fight ended choose nothing, neither while held nor
// as they bounce (up and down in one frame, as a keyboard's repeat or a pad can make them); nor
// do presses during the fade-in or presses kept up after it. A press once the player paused
// chooses: Right No, z (A) ends.
TEST_F(MatchScreensTest, ContinueTakesOnlyPressesMadeWhileItShows) {
    MakePlayers();
    teams::SetArcade(1);
    UsePad();
    enum { R = 275, Z = 'z', PadA = 0 };
    const struct Case {
        const char *name;
        std::vector<KeyAt> heldBefore;
        std::vector<KeyAt> keys; // read on the frame after the one given
        int endsAt;              // the frame that sees the fade-out begun (2 after the press), or -1
        int choice;              // when it ends
    } cases[] = {
        {"held from the fight", {{0, R, true}, {0, Z, true}}, {{20, Z, false}, {22, R, false}}, -1, 1},
        {"held from the fight, through the fade-in", {{0, R, true}, {0, Z, true}}, {}, -1, 1},
        {"pressed during the fade-in", {}, {{2, R, true}, {3, R, false}, {5, Z, true}, {6, Z, false}}, -1, 1},
        {"pressed on through the fade-in and after it", {}, PressedEvery(Z, 1, 70, 6), -1, 1},
        {"pressed on, paused, pressed", {}, Joined({PressedEvery(Z, 1, 30, 6), {{47, Z, true}}}), 49, 1},
        {"pressed once it shows, after a pause", {}, {{16, R, true}, {17, R, false}, {19, Z, true}}, 21, 0},
        {"held, let go and pressed again at once",
         {{0, Z, true}},
         {{20, Z, false}, {22, Z, true}, {23, Z, false}, {45, Z, true}},
         47,
         1},
        {"held from the fight, its key repeating", {{0, Z, true}}, Bouncing(Z, 12, 70, 4), -1, 1},
        {"a pad's button held from the fight, bouncing",
         {{0, PadA, true, true}},
         Bouncing(PadA, 12, 70, 3, true),
         -1,
         1},
        {"a pad's button held, let go, pressed after a pause",
         {{0, PadA, true, true}},
         {{20, PadA, false, true}, {36, PadA, true, true}},
         38,
         1},
        {"A alone: Yes", {}, {{30, Z, true}, {31, Z, false}}, 32, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const KeyAt &k : c.heldBefore)
            Push(k);
        Script script({});
        int endedAt = -1, choice = -1;
        // Each frame: its events, whether the screen has begun to end, and its choice then; at
        // frame 80 the window is closed, which ends a screen still waiting.
        for (int f = 0; f <= 80; ++f) {
            std::vector<KeyAt> now;
            for (const KeyAt &k : c.keys)
                if (k.frame == f) now.push_back(k);
            script.at[f] = [now, f, &endedAt, &choice](LoopContext *l) {
                for (const KeyAt &k : now)
                    Push(k);
                if (endedAt < 0 && l->finishing) {
                    endedAt = f;
                    choice = ((PoseScreenState *)l->user)->choice;
                }
                if (f == 80) g_CloseWindow = 1;
            };
        }
        LoopContext ctx;
        ASSERT_EQ(MatchScreen_InitContext(GAMEFLOW_CONTINUE, &ctx, ScreenFor(GAMEFLOW_CONTINUE)), 1);
        script.Run(&ctx);
        g_CloseWindow = 0;
        EXPECT_EQ(endedAt, c.endsAt) << "choosing " << choice;
        if (c.endsAt >= 0) {
            EXPECT_EQ(choice, c.choice);
        }
        // Nothing stays held for the next case.
        for (int key : {R, Z})
            PushKeyEvent(key, false);
        PushPadButton(PadA, false);
        Input_PollEvents();
        Input_MergeKeyStates();
    }
}

// Input given from the KO on, through the win pose and the match's fade-out, into the continue
// screen: in the match, frames counted from the KO; on the screen, its own frames.
std::function<void(bool onScreen, int frame)> g_acrossInput;
int g_sinceKO = -1, g_endedAt = -1;
int AcrossTheKO(MatchState *ms, MatchLoop *loop, int paused, const int *keys, int keyCount) {
    if (loop->loopMode == LoopMode::Match) {
        const int r = KnockOut<1>(ms, loop, paused, keys, keyCount);
        if (g_sinceKO >= 0 || ms->round.state >= RoundPhase::PreOver) g_acrossInput(false, ++g_sinceKO);
        return r;
    }
    if (loop->loopMode == LoopMode::Continue) {
        if (g_endedAt < 0 && *loop->exitFlag) g_endedAt = loop->frame;
        g_acrossInput(true, loop->frame);
        if (loop->frame == 120) g_CloseWindow = 1;
    }
    return Match_Exports()->tick(ms, loop, paused, keys, keyCount);
}

// A lost arcade match (the human side knocked out as the fight begins) and its continue screen,
// with the presses a player makes as the fight ends: buttons pressed on or held from the KO
// through the win pose (a button there skips to the round's end) and the fade, on the keyboard
// or a pad, held keys bouncing. None of them answers the screen: it waits until the window is
// closed at its frame 120 (read on frame 121: game over). A press once the player paused answers: A Yes (the
// select screen), Right and A No (game over, before the window closes).
TEST_F(MatchScreensTest, ContinueAfterALostMatchTakesNoPressMadeForTheFight) {
    enum { R = 275, Z = 'z', PadA = 0 };
    UsePad();
    const struct Case {
        const char *name;
        std::function<void(bool onScreen, int frame)> input;
        int endedAt; // the screen's frame that read the answer; 121: the closed window
        GameflowState next;
    } cases[] = {
        {"A pressed every 6 frames until the screen's frame 60",
         [](bool onScreen, int f) {
             if (onScreen && f > 60) return;
             if (f % 6 == 0) PushKeyEvent(Z, true);
             if (f % 6 == 1) PushKeyEvent(Z, false);
         },
         121, GAMEFLOW_GAME_OVER},
        {"A held",
         [](bool onScreen, int f) {
             if (!onScreen && f == 0) PushKeyEvent(Z, true);
         },
         121, GAMEFLOW_GAME_OVER},
        {"A held, its key repeating",
         [](bool onScreen, int f) {
             if (!onScreen && f == 0) PushKeyEvent(Z, true);
             if (f > 0 && f % 4 == 0) {
                 PushKeyEvent(Z, false);
                 PushKeyEvent(Z, true);
             }
         },
         121, GAMEFLOW_GAME_OVER},
        {"the pad's A held, bouncing",
         [](bool onScreen, int f) {
             if (!onScreen && f == 0) PushPadButton(PadA, true);
             if (f > 0 && f % 3 == 0) {
                 PushPadButton(PadA, false);
                 PushPadButton(PadA, true);
             }
         },
         121, GAMEFLOW_GAME_OVER},
        {"A pressed through the match's end, then at the screen's frame 40",
         [](bool onScreen, int f) {
             if (!onScreen && f % 6 == 0) PushKeyEvent(Z, true);
             if (!onScreen && f % 6 == 1) PushKeyEvent(Z, false);
             if (onScreen && f == 0) PushKeyEvent(Z, false);
             if (onScreen && f == 40) PushKeyEvent(Z, true);
         },
         41, GAMEFLOW_SELECT},
        {"pad's A held through the match's end, let go; Right and A on the screen",
         [](bool onScreen, int f) {
             if (!onScreen && f == 0) PushPadButton(PadA, true);
             if (onScreen && f == 5) PushPadButton(PadA, false);
             if (onScreen && f == 30) PushKeyEvent(R, true);
             if (onScreen && f == 33) PushKeyEvent(Z, true);
         },
         34, GAMEFLOW_GAME_OVER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_acrossInput = c.input;
        g_sinceKO = g_endedAt = -1;
        ASSERT_EQ(PlayMatch(1, 0, AcrossTheKO), GAMEFLOW_CONTINUE) << shelltest::ErrorText();
        EXPECT_GT(g_sinceKO, 0) << "the KO came";
        DriveWith(AcrossTheKO);
        EXPECT_EQ(Continue_Run(*ScreenFor(GAMEFLOW_CONTINUE)), c.next);
        GameVars->matchExports = Match_Exports();
        g_CloseWindow = 0;
        EXPECT_EQ(g_endedAt, c.endedAt);
        EndMatch();
        // Nothing stays held for the next case.
        for (int key : {R, Z})
            PushKeyEvent(key, false);
        PushPadButton(PadA, false);
        Input_PollEvents();
        Input_MergeKeyStates();
    }
    g_acrossInput = nullptr;
}

// ---- result and win -------------------------------------------------------------------

// The survival side poses in state 170 below the motif's rounds to win and 180 from them on, its
// players active and kept from commands, the other side's players inactive; the win screen poses
// the arcade side in 180 the same way. A button of the posing side's player ends them; so do
// their times (show.time 0: the first frame).
TEST_F(MatchScreensTest, ResultAndWin) {
    MatchState *ms = &tkt::Match();
    MakePlayers();
    screenplayers::SetActive(2, 0);
    teams::SetSurvival(2);
    const int roundsToWin = Result_Info(GameVars->motif).roundsToWin;
    const struct {
        int wins, state;
    } cases[] = {{roundsToWin - 1, 170}, {roundsToWin, 180}, {roundsToWin + 3, 180}};
    for (const auto &c : cases) {
        ms->round.seriesWins[2] = c.wins;
        Run run(GAMEFLOW_RESULT);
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
        EXPECT_EQ(run.ctx.fadeOutCount, Result_Info(GameVars->motif).fadeOutTime - 1);
    }
    Result_Info(GameVars->motif).showTime = 0;
    {
        Run run(GAMEFLOW_RESULT);
        Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 1) << "show.time 0 fades out on the first frame";
    }
    teams::SetArcade(1);
    {
        Run run(GAMEFLOW_WIN);
        EXPECT_EQ(Slot(1).state, 180);
        EXPECT_EQ(Slot(3).state, 180);
        EXPECT_EQ(Slot(1).noCommands, 1);
        EXPECT_EQ(Slot(1).enabled, 1);
        EXPECT_EQ(Slot(2).enabled, 0);
        EXPECT_EQ(Slot(4).enabled, 0);
        const int poseTime = WinScreen_Info(GameVars->motif).poseTime;
        for (int i = 0; i < poseTime; ++i)
            Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 0);
        Frame(&run.ctx);
        EXPECT_EQ(run.ctx.finishing, 1) << "after the pose time";
        EXPECT_EQ(run.ctx.fadeOutCount, WinScreen_Info(GameVars->motif).fadeOutTime)
            << "started by the update";
    }
    const std::string log = shelltest::TakeLog();
    EXPECT_NE(log.find("Result screen init\n"), std::string::npos);
    EXPECT_NE(log.find("Win screen init\n"), std::string::npos);
    g_CloseWindow = 1;
    EXPECT_EQ(Result_Run(*ScreenFor(GAMEFLOW_RESULT)), 6);
    EXPECT_EQ(WinScreen_Run(*ScreenFor(GAMEFLOW_WIN)), 17);
    g_CloseWindow = 0;
}

// The result screen over the stage: the rounds survived.
TEST_F(MatchScreensTest, ResultPicture) {
    MatchState *ms = &tkt::Match();
    LoadStage();
    teams::SetSurvival(1);
    ms->round.seriesWins[1] = 12;
    Script script({40});
    script.at[50] = [](LoopContext *c) { c->menuCommands = 0x10; };
    LoopContext ctx;
    ASSERT_EQ(MatchScreen_InitContext(GAMEFLOW_RESULT, &ctx, ScreenFor(GAMEFLOW_RESULT)), 1);
    script.Run(&ctx);
    script.Expect(40, "result");
}

// The match tick of a survival series from side 2 that survives two rounds: player 1 is knocked
// out as the fight of rounds 1 and 2 begins, player 2 in round 3.
int SideTwoSurvivesTwoRounds(MatchState *ms, MatchLoop *loop, int paused, const int *keys, int keyCount) {
    if (ms->round.state == RoundPhase::Fight) screenplayers::SetLife(ms->round.roundNo <= 2 ? 1 : 2, 0);
    return Match_Exports()->tick(ms, loop, paused, keys, keyCount);
}

// A survival series played from side 2, through real rounds: side 2 wins two rounds and falls in
// the third. The result screen counts side 2's rounds, not side 1's one: it shows "Rounds
// survived: 2" and, with the motif's rounds to win at 2, poses side 2's player as a winner.
TEST_F(MatchScreensTest, TheResultScreenCountsTheRoundsOfASurvivalFromSideTwo) {
    MatchState *ms = &tkt::Match();
    Result_Info(GameVars->motif).roundsToWin = 2;
    ASSERT_EQ(PlayMatch(0, 2, SideTwoSurvivesTwoRounds), GAMEFLOW_RESULT) << shelltest::ErrorText();
    EXPECT_EQ(ms->round.roundNo, 3);
    int pose = -1;
    Script script({40});
    script.at[30] = [&pose](LoopContext *) { pose = Slot(2).state; };
    script.at[50] = [](LoopContext *c) { c->menuCommands = kA | kPlayer2; };
    LoopContext ctx;
    ASSERT_EQ(MatchScreen_InitContext(GAMEFLOW_RESULT, &ctx, ScreenFor(GAMEFLOW_RESULT)), 1);
    script.Run(&ctx);
    EXPECT_EQ(pose, 180) << "side 2's player poses as a winner";
    script.Expect(40, "result_side2");
    EndMatch();
}

// A real match of the generated characters (one round to win, one second a round, nobody pressing
// anything) ends on the screen that poses its players: lost in arcade play (time over, draws:
// the computer's side wins), the continue screen; the arcade's last opponent knocked out, the win
// screen. The match loop's exit keeps the players; the screen poses them over the stage with its
// own texts, and as it ends they are freed, their characters given back to the cache.
TEST_F(MatchScreensTest, AMatchEndsOnTheScreenThatPosesItsPlayers) {
    MatchState *ms = &tkt::Match();
    const struct Case {
        const char *golden;
        int knockedOut, state;
        uint64_t menu; // before the picture, once the screen shows (right: No on the continue screen)
    } cases[] = {
        {"continue", 0, 13, kRight},
        {"win", 2, 16, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        ASSERT_EQ(PlayMatch(c.knockedOut, 0), c.state) << shelltest::ErrorText();
        ASSERT_EQ(Match_PlayersHeld(ms), 1);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(Roster_Writable()->entries[i].cacheRefs, 1)
                << "the match's players hold their characters";
        ASSERT_NE(screenplayers::Slot(1), nullptr);
        ASSERT_NE(screenplayers::Slot(2), nullptr);

        Script script({40});
        const uint64_t menu = c.menu;
        script.at[15] = [menu](LoopContext *l) { l->menuCommands = menu; };
        script.at[50] = [](LoopContext *l) { l->menuCommands = kA; };
        LoopContext ctx;
        ASSERT_EQ(MatchScreen_InitContext((GameflowState)c.state, &ctx, ScreenFor((GameflowState)c.state)),
                  1);
        script.Run(&ctx);
        script.Expect(40, c.golden);
        EXPECT_EQ(Match_PlayersHeld(ms), 0) << "freed as the screen ended";
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(screenplayers::Slot(n), nullptr) << n;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(Roster_Writable()->entries[i].cacheRefs, 0) << "the characters are given back";
        EXPECT_EQ(ms->round.assetsLoaded, 0);
        EndMatch();
    }
}

// The win and result screens wait for a button of their side's player: besides the presses the
// screen reads (the frame's last key), a press the match takes from the keys of the posing human
// player ends it, so that a press followed in its frame by another key's release ends it too. A
// release alone does not: the screen waits until the window closes (frame 40).
TEST_F(MatchScreensTest, APosingScreenEndsOnAButtonOfItsPlayer) {
    MatchState *ms = &tkt::Match();
    enum { R = 275, Z = 'z' };
    struct KeyAt {
        int frame, key;
        bool down;
    };
    const struct Screen {
        const char *name;
        int knockedOut; // the arcade's last opponent, or the survival side's player
        int survival;
        int state;
    } screens[] = {{"win", 2, 0, 16}, {"result", 1, 1, 15}};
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
            ASSERT_EQ(Match_PlayersHeld(ms), 1);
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
            ASSERT_EQ(MatchScreen_InitContext((GameflowState)screen.state, &ctx,
                                              ScreenFor((GameflowState)screen.state)),
                      1);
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
