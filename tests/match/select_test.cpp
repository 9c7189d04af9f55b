// The select screen over the kit's default motif and roster (the two generated characters, the
// random cell and the default stage, copied from the game folder): the scripts of every game
// mode, the cursor's moves over the grid, palette choice and reservation, random select, the
// team menu, the stage line, automatic choosing, cancel, and what the screen hands to the match;
// its callbacks are driven frame by frame with the menu input a test gives, and a whole run goes
// through the frame loop with key events and is compared with a golden picture.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/characters/charcache.h"
#include "engine/characters/explod.h"
#include "engine/graphics/font.h"
#include "engine/match/arcade.h"
#include "engine/match/fightscreen.h"
#include "engine/match/roster.h"
#include "engine/match/match.h"
#include "engine/match/stage.h"
#include "engine/runtime/config/cmdline.h"
#include "engine/runtime/loop/matchrun.h"
#include "engine/runtime/loop/fade.h"
#include "engine/runtime/screens/gameflow.h"
#include "engine/runtime/screens/selectinfo.h"
#include "engine/runtime/screens/selectscreen.h"
#include "engine/runtime/base/matchvars.h"
#include "tests/match/name_letters.h"
#include "tests/match/screen_fixture.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

using namespace screentest;

constexpr uint64_t kB = 0x20, kC = 0x40, kX = 0x80, kY = 0x100;

// The default roster: row 0 holds basic, second and the random cell; the rest is empty.
enum { BASIC = 0, SECOND = 1 };

class SelectTest : public ScreenFixture {
  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        ScreenFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Select_LoadDef("select.def"), 1) << shelltest::ErrorText();
        ASSERT_EQ(Roster_Read(tkt::Match().imports.host), 1) << shelltest::ErrorText();
        ASSERT_EQ(Roster_Writable()->count, 2);
        Select_ForgetChoices(GameVars->motif);
        Char_CacheConfigure(0, 0);
        ms->teams = MatchTeams{};
        ms->round = RoundState{};
        ms->stage.selectedPath[0] = 0;
        SessionRng_Seed(7);
        shelltest::TakeLog();
    }
    void TearDown() override {
        MatchState *ms = &tkt::Match();
        Char_CacheFlush();
        ms->teams = MatchTeams{};
        ms->round = RoundState{};
        ScreenFixture::TearDown();
    }

    // A select screen's context and state for a game mode and starting side, its init run.
    struct Run {
        LoopContext ctx;
        SelectState *s() { return (SelectState *)ctx.user; }
        Run(int mode, int side = 0) {
            SharedScreen().gameMode = mode;
            SharedScreen().startSide = side;
            EXPECT_EQ(Select_InitContext(&ctx, ScreenFor(GAMEFLOW_SELECT)), 1);
            EXPECT_EQ(Select_Init(&ctx, ctx.user), 1);
        }
        ~Run() { std::free(ctx.user); }
        void Exit() { Select_Exit(&ctx, ctx.user); }
        // Frames until the loop is done (at most `limit`).
        int Finish(int limit = 200) {
            int n = 0;
            while (!(ctx.finishing && ctx.fadeOutCount == 0) && n < limit) {
                Frame(&ctx);
                ++n;
            }
            return n;
        }
    };

    static const TeamMember &Member(int side, int record, int member) {
        MatchState *ms = &tkt::Match();
        return ms->teams.side[side].records[record].members[member];
    }
};

// ---- scripts ----------------------------------------------------------------------

std::string Kinds(const SelectScript &sc) {
    std::string out;
    for (int i = 0; i < sc.count; ++i)
        out += (char)('0' + sc.actions[i].kind);
    return out;
}

// The scripts of each game mode (action kinds: 1 team menu, 2 character select, 3 team set-up,
// 4 stage, 0 the closing no-op) for the starting side 1 and 2; the sides the actions fill.
TEST(SelectScripts, EveryMode) {
    const struct {
        int mode;
        const char *starter, *other;
        int firstSide; // side of the starter's first character select or set-up
    } cases[] = {
        {0, "230", "0", 0},     {1, "240", "240", 0}, {2, "12130", "0", 0},
        {3, "1240", "1240", 0}, {4, "2130", "0", 0},  {5, "121340", "0", 0},
        {6, "21340", "0", 0},   {7, "2240", "0", 0},  {8, "121240", "0", 0},
    };
    for (const auto &c : cases)
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE("mode " + std::to_string(c.mode) + " side " + std::to_string(side));
            SelectState s{};
            Select_BuildScript(&s, c.mode, side);
            // Versus modes are the same for both players whoever started.
            const bool both = c.mode == 1 || c.mode == 3;
            const int starter = both ? 0 : side;
            EXPECT_EQ(Kinds(s.scripts[starter]), c.starter);
            EXPECT_EQ(Kinds(s.scripts[1 - starter]), c.other);
            for (const SelectAction &a : s.scripts[starter].actions)
                if (a.kind == SELECT_CHARACTERS || a.kind == SELECT_TEAM_SETUP) {
                    EXPECT_EQ(a.p[1], both ? 0 : side);
                    break;
                }
        }
    // Team Arcade: the menus configure the starter's side, then the other side, each rewriting
    // the action after it; the computer's team is all computer-controlled.
    SelectState s{};
    Select_BuildScript(&s, 2, 1);
    const SelectScript &sc = s.scripts[1];
    EXPECT_EQ(sc.actions[0].p[6], 11);
    EXPECT_EQ(sc.actions[0].p[7], 1);
    EXPECT_EQ(sc.actions[0].p[8], 1);
    EXPECT_EQ(sc.actions[0].p[9], 1);
    EXPECT_EQ(sc.actions[2].p[8], 0);
    EXPECT_EQ(sc.actions[2].p[9], 3);
    EXPECT_EQ(sc.actions[3].p[1], 0);
    EXPECT_EQ(sc.actions[3].p[4], PARTNER_ALL_COMPUTER);
    // Survival offers the computer side only Single and Simul.
    Select_BuildScript(&s, 5, 0);
    EXPECT_EQ(s.scripts[0].actions[2].p[6], 3);
    EXPECT_EQ(std::string(Select_ModeTitle(6)), "Survival Cooperative");
}

// The stage cursor over 12 stages: left and right step and pass through random at both ends, up
// and down step by 10, up stopping at random and down at the last stage.
TEST(SelectScripts, StageCursor) {
    const struct {
        int from, move, to;
    } cases[] = {{-1, 10, 9}, {9, 10, 11},   {3, -10, -1}, {-1, -1, 11}, {0, -1, -1}, {11, 1, -1},
                 {-1, 1, 0},  {-1, -10, -1}, {11, 10, 11}, {5, 1, 6},    {5, -1, 4},  {15, -10, 5}};
    for (const auto &c : cases)
        EXPECT_EQ(Select_MoveStageCursor(c.from, c.move, 12), c.to) << c.from << " " << c.move;
    EXPECT_EQ(Select_MoveStageCursor(-1, 1, 0), -1) << "no stages";
}

// ---- the cursor -------------------------------------------------------------------

// The cursor steps over the row and stops at its end (empty cells are not entered); down finds
// only an empty row and stays; with wrapping it goes round; with moveoveremptyboxes it enters
// empty cells. Each move plays the move sound.
TEST_F(SelectTest, CursorMoves) {
    const struct {
        const char *what;
        int wrapping, overEmpty;
        uint64_t moves[4];
        int column, row;
    } cases[] = {
        {"right twice", 0, 0, {kRight, kRight}, 2, 0},
        {"past the last character", 0, 0, {kRight, kRight, kRight}, 2, 0},
        {"left at the edge", 0, 0, {kLeft}, 0, 0},
        {"down onto an empty row", 0, 0, {kDown}, 0, 0},
        {"wrapping round the row", 1, 0, {kLeft}, 2, 0},
        {"wrapping past the empty cells", 1, 0, {kRight, kRight, kRight}, 0, 0},
        {"wrapping down an empty column", 1, 0, {kDown, kUp}, 0, 0},
        {"over empty boxes", 0, 1, {kDown, kRight, kRight, kRight}, 3, 1},
        {"over empty boxes to the end", 1, 1, {kLeft, kUp}, 5, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Select_Info(GameVars->motif).wrapping = c.wrapping;
        Select_Info(GameVars->motif).moveOverEmptyBoxes = c.overEmpty;
        Run run(1);
        for (uint64_t m : c.moves)
            if (m) Frame(&run.ctx, m);
        EXPECT_EQ(run.s()->cursors[0].column, c.column);
        EXPECT_EQ(run.s()->cursors[0].row, c.row);
        if (c.column != 2 || c.row != 0) {
            EXPECT_EQ(run.s()->cursors[0].hlColumn, run.s()->cursors[0].column) << "the highlight follows";
        }
    }
    Select_Info(GameVars->motif).wrapping = 0;
    Select_Info(GameVars->motif).moveOverEmptyBoxes = 0;
    // Player 2's cursor starts on its own start cell (here 0,5, an empty cell) and moves with
    // its own input only.
    const int keptRow = Select_Info(GameVars->motif).startCell[1][0],
              keptColumn = Select_Info(GameVars->motif).startCell[1][1];
    Select_Info(GameVars->motif).startCell[1][0] = 0;
    Select_Info(GameVars->motif).startCell[1][1] = 5;
    Run run(1);
    Frame(&run.ctx);
    EXPECT_EQ(run.s()->cursors[1].column, 5);
    Frame(&run.ctx, kLeft);
    EXPECT_EQ(run.s()->cursors[1].column, 5) << "player 1's input";
    Frame(&run.ctx, kLeft | kPlayer2);
    EXPECT_EQ(run.s()->cursors[1].column, 2) << "to the random cell past the empty ones";
    Select_Info(GameVars->motif).startCell[1][0] = keptRow;
    Select_Info(GameVars->motif).startCell[1][1] = keptColumn;
}

// Every cursor the kit's motif shows, on either side, stands on a cell that holds something to
// choose whenever it is active, in the modes where one player or two choose both sides (player 1
// presses A now and then; the second side's cursor appears after the first choice in Training
// and Watch). A cursor starting on an empty cell would leave nothing to pick until it moves.
TEST_F(SelectTest, ActiveCursorsStandOnACharacter) {
    const struct {
        const char *what;
        int mode, side;
    } cases[] = {{"versus", 1, 0}, {"training", 7, 0}, {"watch", 8, 0}, {"versus from player 2", 1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Select_ForgetChoices(GameVars->motif);
        Run run(c.mode, c.side);
        bool seen[2] = {false, false}, empty = false;
        for (int f = 0; f < 60 && !empty; ++f) {
            Frame(&run.ctx, f % 20 == 19 ? kA : 0);
            for (int side = 0; side < 2; ++side)
                for (const SelectCursorShown &k : run.s()->shown[side]) {
                    if (k.state != 1 || empty) continue;
                    seen[side] = true;
                    ASSERT_TRUE(k.row >= 0 && k.row < Roster_Writable()->rows && k.column >= 0 &&
                                k.column < Roster_Writable()->columns);
                    empty =
                        Roster_Writable()->cells[k.row * Roster_Writable()->columns + k.column].rosterIndex ==
                        CELL_EMPTY;
                    EXPECT_FALSE(empty) << "side " << side + 1 << "'s cursor on the empty cell " << k.row
                                        << "," << k.column << " at frame " << f;
                }
        }
        EXPECT_TRUE(empty || (seen[0] && seen[1])) << "both sides' cursors were active";
    }
}

// A button chooses the highlighted character with the palette its key maps to (A 1 .. Z 6, with
// Start held 7 .. 12); a second copy of a character gets another palette; the member, the
// remembered cell and the cell flash are set, and the cursor of a chosen member is done.
TEST_F(SelectTest, PaletteChoice) {
    Run run(1);
    SelectState *s = run.s();
    // Player 2 walks to the second character (over the random cell) first.
    for (int i = 0; i < 4; ++i)
        Frame(&run.ctx, kLeft | kPlayer2);
    EXPECT_EQ(s->cursors[1].column, 0) << "over the random cell to basic";
    Frame(&run.ctx, kRight | kPlayer2);
    Frame(&run.ctx, kRight);
    Frame(&run.ctx, kB);
    ASSERT_EQ(s->teams[0].count, 1);
    const TeamMember &m = s->teams[0].records[0].members[0];
    EXPECT_EQ(m.rosterIndex, SECOND);
    EXPECT_EQ(m.palette, 1) << "B is palette 2";
    EXPECT_EQ(m.slot, 1);
    EXPECT_EQ(m.controller, 0);
    EXPECT_EQ(m.computer, 0);
    EXPECT_EQ(s->teams[0].selected, 1);
    EXPECT_EQ(s->teamDone[0], 1);
    EXPECT_EQ(s->shown[0][0].state, 2);
    EXPECT_EQ(Select_Info(GameVars->motif).rememberedCell[0][0][0], 1);
    EXPECT_EQ(Select_Info(GameVars->motif).rememberedCell[0][0][1], 0);
    EXPECT_EQ(s->flashes[0].counter, SELECT_FLASH_TIME) << "5, counted down once";
    EXPECT_NE(shelltest::TakeLog().find("Selected char 1 on teamslot 0.0\n"), std::string::npos);
    EXPECT_EQ(Roster_Writable()->entries[SECOND].availablePalettes & 2u, 0u) << "palette 2 is reserved";

    // Player 2 asks for the same character and palette on the next frame: it gets the next free
    // palette, and its flash takes the second slot while the first one runs.
    Frame(&run.ctx, kB | kPlayer2);
    EXPECT_EQ(s->teams[1].records[0].members[0].rosterIndex, SECOND);
    EXPECT_EQ(s->teams[1].records[0].members[0].palette, 2) << "palette 2 was taken";
    EXPECT_EQ(s->teams[1].records[0].members[0].slot, 2);
    EXPECT_EQ(s->flashes[1].counter, SELECT_FLASH_TIME);
    EXPECT_EQ(s->flashes[0].counter, SELECT_FLASH_TIME - 1);
}

TEST_F(SelectTest, StartHeldChoosesTheSecondSixPalettes) {
    // The generated characters have six palettes: Z with Start asks for palette 12, which is not
    // there, and the request falls back to palette 6.
    Run run(1);
    const int start = GameVars->input->keysDefault[0][11];
    Input_OnKey(start, 1);
    Frame(&run.ctx, kY);
    Input_OnKey(start, 0);
    EXPECT_EQ(run.s()->teams[0].records[0].members[0].palette, 4) << "Y + Start asks for 11, then 5";
}

// On the random cell the highlight jumps between the characters every switch time (player 2 half
// a switch time later); a button chooses the highlighted one; the name shown is "Random".
TEST_F(SelectTest, RandomSelect) {
    Run run(1);
    Frame(&run.ctx, kRight);
    Frame(&run.ctx, kRight);
    SelectState *s = run.s();
    EXPECT_EQ(Roster_Writable()->cells[2].rosterIndex, CELL_RANDOM);
    ASSERT_EQ(s->cursors[0].column, 2);
    std::vector<int> seen;
    for (int i = 0; i < 16; ++i) {
        Frame(&run.ctx);
        const SelectCell *hl =
            &Roster_Writable()
                 ->cells[s->cursors[0].hlRow * Roster_Writable()->columns + s->cursors[0].hlColumn];
        ASSERT_GE(hl->rosterIndex, 0) << "the highlight holds a character";
        if (seen.empty() || seen.back() != hl->rosterIndex) seen.push_back(hl->rosterIndex);
    }
    EXPECT_GE(seen.size(), 4u) << "the highlight changes every switch time, to another character";
    Frame(&run.ctx, kC);
    EXPECT_EQ(s->teams[0].records[0].members[0].rosterIndex,
              Roster_Writable()->cells[s->cursors[0].hlColumn].rosterIndex);
    EXPECT_EQ(s->teams[0].records[0].members[0].palette, 2);
    EXPECT_EQ(Select_Info(GameVars->motif).rememberedCell[0][0][0], 2)
        << "versus remembers the cursor's cell";
    EXPECT_EQ(s->shown[0][0].column, s->cursors[0].hlColumn) << "the done cursor sits on the chosen cell";
}

// ---- team menu, stage, finish ---------------------------------------------------------

// Team Versus: up and down move the item (wrapping), left and right change a value within its
// bounds (mirrored for side 2), a button takes it and rewrites the character select; the choice
// is remembered for the next select screen.
TEST_F(SelectTest, TeamMenu) {
    {
        Run run(3);
        SelectState *s = run.s();
        Frame(&run.ctx);
        ASSERT_EQ(s->menus[0].active, 1);
        EXPECT_EQ(s->menus[0].itemCount, 3) << "Single, Simul, Turns";
        EXPECT_EQ(s->menus[0].item, 1) << "Simul first";
        Frame(&run.ctx, kDown);
        EXPECT_STREQ(s->menus[0].items[s->menus[0].item].name, "Turns");
        Frame(&run.ctx, kRight);
        Frame(&run.ctx, kRight);
        Frame(&run.ctx, kRight);
        EXPECT_EQ(s->menus[0].items[2].value, 4) << "held to the maximum";
        Frame(&run.ctx, kDown);
        EXPECT_EQ(s->menus[0].item, 0) << "wraps";
        Frame(&run.ctx, kUp);
        Frame(&run.ctx, kA);
        EXPECT_EQ(s->menus[0].active, 0);
        EXPECT_EQ(s->scripts[0].index, 1);
        EXPECT_EQ(s->scripts[0].actions[1].p[2], TEAM_TURNS);
        EXPECT_EQ(s->scripts[0].actions[1].p[3], 4);
        // Player 2's menu: right lowers the value on side 2.
        Frame(&run.ctx, kDown | kPlayer2);
        Frame(&run.ctx, kRight | kPlayer2);
        EXPECT_EQ(s->menus[1].items[2].value, 2) << "already at its minimum";
        Frame(&run.ctx, kLeft | kPlayer2);
        EXPECT_EQ(s->menus[1].items[2].value, 3);
        Frame(&run.ctx, kX | kPlayer2);
        EXPECT_EQ(s->scripts[1].actions[1].p[3], 3);

        // Turns: every chosen member closes its own single record.
        for (uint64_t b : {kA, kB, kA, kC}) {
            Frame(&run.ctx, b);
            Frame(&run.ctx, kRight);
        }
        EXPECT_EQ(s->teams[0].count, 4);
        EXPECT_EQ(s->teams[0].selected, 4);
        EXPECT_EQ(s->teams[0].records[3].mode, TEAM_SINGLE);
        EXPECT_EQ(s->teams[0].records[3].memberCount, 1);
        EXPECT_EQ(s->teamDone[0], 1);
    }
    EXPECT_EQ(Select_Info(GameVars->motif).rememberedTeamMenu[0][0], 2);
    EXPECT_EQ(Select_Info(GameVars->motif).rememberedTeamMenu[0][1], 4);
    Run again(3);
    Frame(&again.ctx);
    EXPECT_EQ(again.s()->menus[0].item, 2) << "the remembered item";
    EXPECT_EQ(again.s()->menus[0].items[2].value, 4);
    EXPECT_EQ(again.s()->menus[1].items[2].value, 3);
}

// Versus to the end: both players choose, both see the stage line, one chooses a stage; the
// flashes run out, the screen fades out and hands both teams and the stage to the match.
TEST_F(SelectTest, VersusToTheEnd) {
    MatchState *ms = &tkt::Match();
    Run run(1);
    SelectState *s = run.s();
    Frame(&run.ctx, kA);
    EXPECT_EQ(s->stageShown, 1) << "player 1 is at the stage select";
    ASSERT_GE(Roster_Writable()->stageCount, 1);
    for (int i = 0; i < Roster_Writable()->stageCount; ++i) {
        Frame(&run.ctx, kRight);
        EXPECT_EQ(s->stage, i);
    }
    Frame(&run.ctx, kRight);
    EXPECT_EQ(s->stage, -1) << "past the last stage it is random again";
    Frame(&run.ctx, kDown | kPlayer2);
    EXPECT_EQ(s->stage, -1) << "player 2 still selects its character";
    Frame(&run.ctx, kLeft | kPlayer2);
    Frame(&run.ctx, kLeft | kPlayer2);
    Frame(&run.ctx, kLeft | kPlayer2);
    Frame(&run.ctx, kX | kPlayer2);
    EXPECT_EQ(s->teamDone[1], 1);
    Frame(&run.ctx, kRight | kPlayer2);
    EXPECT_EQ(s->stage, 0);
    Frame(&run.ctx, kStart | kPlayer2);
    EXPECT_EQ(s->stageChosen, 1);
    EXPECT_EQ(s->phase, 0) << "player 1's stage select sees the choice on the next frame";
    Frame(&run.ctx);
    EXPECT_EQ(s->phase, 1);
    EXPECT_EQ(run.ctx.finishing, 0) << "the flash still runs";
    const int frames = run.Finish();
    EXPECT_LT(frames, 20);
    EXPECT_EQ(s->phase, 2);
    EXPECT_EQ(GameVars->fade->fadeOut, 1);
    run.Exit();
    EXPECT_EQ(run.ctx.result, 0);
    EXPECT_EQ(Member(0, 0, 0).rosterIndex, BASIC);
    EXPECT_EQ(Member(1, 0, 0).rosterIndex, BASIC);
    EXPECT_EQ(Member(1, 0, 0).palette, 3) << "X is palette 4";
    EXPECT_EQ(ms->teams.side[1].count, 1);
    EXPECT_STREQ(ms->stage.selectedPath, Roster_Writable()->stages[0].path);
    EXPECT_EQ(ms->teams.arcadeSide, 0);
    EXPECT_NE(shelltest::TakeLog().find("End of charsel loop\n"), std::string::npos);
}

// Arcade: the player chooses, the computer's side is set up without characters; at the exit the
// arcade opponents are ordered and, with pre-caching on, the first opponent is loaded ahead.
TEST_F(SelectTest, ArcadeHandsOnTheOpponents) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Precache_Init(1), 1);
    Run run(0, 1);
    SelectState *s = run.s();
    EXPECT_EQ(ms->teams.arcadeSide, 2);
    Frame(&run.ctx);
    EXPECT_EQ(s->cursors[1].column, 1) << "the second player's start cell (the kit's second character)";
    for (int i = 0; i < 5; ++i)
        Frame(&run.ctx, kLeft | kPlayer2);
    Frame(&run.ctx, kA | kPlayer2);
    EXPECT_EQ(s->teams[1].records[0].members[0].rosterIndex, BASIC);
    EXPECT_EQ(s->teams[0].count, 1);
    EXPECT_EQ(s->teams[0].records[0].members[0].computer, 1);
    EXPECT_EQ(s->teams[0].records[0].members[0].rosterIndex, -1);
    run.Finish();
    run.Exit();
    Precache_Wait();
    EXPECT_GT(Roster_Writable()->order.length, 0);
    EXPECT_EQ(Roster_Writable()->order.position, 0);
    // The game flow runs an arcade series for the second player's side, every opponent ahead.
    EXPECT_EQ(GameVars->match->seriesRunning, 1);
    EXPECT_EQ(GameVars->match->humanSide, 2);
    EXPECT_EQ(GameVars->match->survival, 0);
    EXPECT_EQ(GameVars->match->opponentsLeft, Roster_Writable()->order.length);
    const int first = Roster_Writable()->order.entries[0];
    EXPECT_NE(Roster_Writable()->entries[first].cached, nullptr) << "the first opponent was pre-cached";
    EXPECT_NE(Roster_Writable()->entries[BASIC].cached, nullptr) << "the chosen character was pre-cached";
    EXPECT_EQ(Char_CacheCapacity(), 2);
}

// Continuing after a lost arcade match: the remembered team-menu choice is taken at once and the
// arcade order is kept.
TEST_F(SelectTest, ContinueKeepsTheChoices) {
    MatchState *ms = &tkt::Match();
    Select_Info(GameVars->motif).rememberedTeamMenu[0][0] = 0;
    ms->round.continued = 1;
    Roster_Writable()->order.entries[0] = 1;
    Roster_Writable()->order.entries[1] = -1;
    Roster_Writable()->order.length = 1;
    Roster_Writable()->order.position = 0;
    Run run(2);
    Frame(&run.ctx);
    EXPECT_EQ(run.s()->menus[0].active, 0) << "taken at once";
    EXPECT_EQ(run.s()->scripts[0].index, 1);
    EXPECT_EQ(run.s()->scripts[0].actions[1].p[2], TEAM_SINGLE);
    Frame(&run.ctx, kA);
    EXPECT_EQ(run.s()->scripts[0].index, 5) << "the computer's menu is taken at once too";
    run.Finish();
    run.Exit();
    EXPECT_EQ(Roster_Writable()->order.length, 1) << "the order is kept";
    EXPECT_EQ(ms->teams.side[1].records[0].memberCount, 2) << "Simul, the computer's first item";
}

// Survival: the computer's side becomes a list of two random teams at the exit.
TEST_F(SelectTest, SurvivalFillsTheComputerTeams) {
    MatchState *ms = &tkt::Match();
    Run run(5);
    Frame(&run.ctx, kA);
    EXPECT_EQ(run.s()->scripts[0].actions[1].p[2], TEAM_SINGLE) << "Single, the first item";
    Frame(&run.ctx, kA);
    Frame(&run.ctx, kA);
    Frame(&run.ctx, kA);
    run.Finish();
    run.Exit();
    EXPECT_EQ(ms->teams.survivalSide, 1);
    EXPECT_EQ(SharedScreen().matchMode, MatchMode::Survival);
    const TeamSide &cpu = ms->teams.side[1];
    EXPECT_EQ(cpu.count, 2);
    EXPECT_GE(cpu.records[0].members[0].rosterIndex, 0);
    EXPECT_GE(cpu.records[1].members[0].rosterIndex, 0);
    EXPECT_EQ(cpu.records[0].memberCount, 1) << "Single, the item the player took for the computer";
}

// A match named on the command line takes each player's palette from the character's
// pal.defaults (a value outside 1..12 falls back to its position's default), unless
// -pN.color gave one.
TEST_F(SelectTest, CommandLinePalettesComeFromTheCharacter) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(mkdir("chars/pals", 0755), 0);
    shelltest::WriteFile("chars/pals/pals.def", "[Info]\nname = \"Pals\"\npal.defaults = 5, 7, 13, 2\n");
    LaunchOptions options;
    std::memset(&options, 0, sizeof options);
    for (int i = 0; i < 4; ++i) {
        std::snprintf(options.playerName[i], sizeof options.playerName[i], "pals");
        options.color[i] = -1;
    }
    options.color[3] = 9;
    LaunchOptions *saved = g_LaunchOptions;
    g_LaunchOptions = &options;
    const int before = Roster_Writable()->count;
    EXPECT_EQ(MatchRun_SetupFromCommandLine(&tkt::Match()), 1) << shelltest::ErrorText();
    g_LaunchOptions = saved;
    ASSERT_EQ(Roster_Writable()->count, before + 1) << "one entry for the name given four times";
    EXPECT_EQ(ms->teams.side[0].records[0].members[0].palette, 4) << "p1: pal.defaults 5";
    EXPECT_EQ(ms->teams.side[1].records[0].members[0].palette, 6) << "p2: 7";
    EXPECT_EQ(ms->teams.side[0].records[0].members[1].palette, 2) << "p3: 13 is no palette, its default 3";
    EXPECT_EQ(ms->teams.side[1].records[0].members[1].palette, 9) << "p4: -p4.color";
    ms->teams.side[0] = ms->teams.side[1] = TeamSide{};
}

// The human side's first chosen character gives the series its intro and ending storyboards:
// the ending in the character's folder when that file is there, else as written.
TEST_F(SelectTest, StoryboardsOfTheHumanSidesCharacter) {
    MatchState *ms = &tkt::Match();
    RosterEntry &basic = Roster_Writable()->entries[BASIC];
    std::snprintf(basic.introStoryboard, sizeof basic.introStoryboard, "intro.def");
    std::snprintf(basic.endingStoryboard, sizeof basic.endingStoryboard, "ending.def");
    TeamSide &human = ms->teams.side[1];
    human.count = 1;
    human.records[0].memberCount = 1;
    human.records[0].members[0] = TeamMember{2, BASIC, 0, 1, 0};
    char path[512], dir[512];
    GameVars->match->humanSide = 0;
    EXPECT_EQ(MatchRun_FirstCharIntro(&tkt::Match(), path, sizeof path), 0) << "no human side";
    EXPECT_EQ(MatchRun_HumanSideFirstEnding(&tkt::Match(), path, (int)sizeof path), 0);
    GameVars->match->humanSide = 2;
    ASSERT_EQ(MatchRun_FirstCharIntro(&tkt::Match(), path, sizeof path), 1);
    EXPECT_STREQ(path, "intro.def");
    ASSERT_EQ(MatchRun_FirstCharDir(&tkt::Match(), dir, sizeof dir), 1);
    EXPECT_STREQ(dir, basic.folder);
    ASSERT_EQ(MatchRun_HumanSideFirstEnding(&tkt::Match(), path, (int)sizeof path), 1);
    EXPECT_STREQ(path, "ending.def") << "not in the folder: as written";
    shelltest::WriteFile(std::string(basic.folder) + "ending.def", "[SceneDef]\n");
    ASSERT_EQ(MatchRun_HumanSideFirstEnding(&tkt::Match(), path, (int)sizeof path), 1);
    EXPECT_EQ(std::string(path), std::string(basic.folder) + "ending.def");
    basic.endingStoryboard[0] = 0;
    EXPECT_EQ(MatchRun_HumanSideFirstEnding(&tkt::Match(), path, (int)sizeof path), 0)
        << "a character without an ending";
    GameVars->match->humanSide = 0;
}

// The stage choice before an arcade match: the next opponent from the arcade order takes the
// opponent side (computer-controlled) with its stage and music, and the match number of the
// series goes up; a continued series keeps its number and the stage it had.
TEST_F(SelectTest, StageChoiceOfAnArcadeMatch) {
    MatchState *ms = &tkt::Match();
    RosterEntry &second = Roster_Writable()->entries[SECOND];
    std::snprintf(second.stage, sizeof second.stage, "stages/second.def");
    std::snprintf(second.music, sizeof second.music, "sound/second.wav");
    ms->teams.arcadeSide = 1;
    TeamSide &opponent = ms->teams.side[1];
    opponent.count = 1;
    opponent.records[0].memberCount = 1;
    opponent.records[0].members[0] = TeamMember{2, -1, -1, 1, 0};
    Roster_Writable()->order.entries[0] = SECOND;
    Roster_Writable()->order.entries[1] = -1;
    Roster_Writable()->order.length = 1;
    Roster_Writable()->order.position = 0;
    MatchRun_SelectStage(&tkt::Match());
    EXPECT_EQ(GameVars->match->nextTeamSize, 1);
    EXPECT_EQ(opponent.records[0].members[0].rosterIndex, SECOND);
    EXPECT_EQ(opponent.records[0].members[0].computer, 1);
    EXPECT_STREQ(ms->stage.selectedPath, "stages/second.def");
    EXPECT_STREQ(ms->stage.musicOverride, "sound/second.wav");
    EXPECT_EQ(ms->round.seriesMatch, 1);
    ms->round.continued = 1;
    std::snprintf(ms->stage.selectedPath, sizeof ms->stage.selectedPath, "stages/kept.def");
    MatchRun_SelectStage(&tkt::Match());
    EXPECT_STREQ(ms->stage.selectedPath, "stages/kept.def");
    EXPECT_EQ(ms->round.seriesMatch, 1) << "a continued match keeps its number";
    ms->round.continued = 0;
    MatchRun_SelectStage(&tkt::Match());
    EXPECT_EQ(ms->round.seriesMatch, 2);
    EXPECT_STREQ(ms->stage.selectedPath, "stages/second.def");
}

// In a stress test (and in demo mode) the screen chooses everything by itself, random stage
// included.
TEST_F(SelectTest, AutomaticChoosing) {
    MatchState *ms = &tkt::Match();
    GameVars->stressTest = 3;
    for (int mode : {1, 3, 8}) {
        SCOPED_TRACE(mode);
        ms->stage.selectedPath[0] = 0;
        ms->teams.sideInput[0] = 1;
        ms->teams.sideInput[1] = 0;
        Run run(mode);
        const int frames = run.Finish(2000);
        EXPECT_LT(frames, 2000);
        run.Exit();
        EXPECT_EQ(run.ctx.result, 0);
        if (mode == 1) {
            // Each side plays with the buttons of the player who chose it.
            EXPECT_EQ(ms->teams.sideInput[0], 0);
            EXPECT_EQ(ms->teams.sideInput[1], 1);
        }
        for (int side = 0; side < 2; ++side) {
            const TeamSide &t = ms->teams.side[side];
            ASSERT_GE(t.count, 1);
            for (int r = 0; r < t.count; ++r)
                for (int k = 0; k < t.records[r].memberCount; ++k)
                    EXPECT_GE(t.records[r].members[k].rosterIndex, 0);
        }
        bool listed = false;
        for (int i = 0; i < Roster_Writable()->stageCount; ++i)
            listed = listed || std::strcmp(ms->stage.selectedPath, Roster_Writable()->stages[i].path) == 0;
        EXPECT_TRUE(listed) << ms->stage.selectedPath << ": the random stage is one of the list";
    }
    GameVars->stressTest = 0;
}

// Escape cancels (answered by 4 from the run, with the cancel sound); in demo mode any input
// cancels; a loop that ends before the teams are complete counts as canceled.
TEST_F(SelectTest, Cancel) {
    {
        Run run(1);
        Frame(&run.ctx, 0, KEY_ESCAPE);
        EXPECT_EQ(run.s()->canceled, 1);
        run.Finish();
        run.Exit();
        EXPECT_EQ(run.ctx.result, 1);
    }
    {
        GameVars->match->demoMode = 1;
        Run run(1);
        Frame(&run.ctx);
        EXPECT_EQ(run.s()->canceled, 0);
        Frame(&run.ctx, kRight | kPlayer2);
        EXPECT_EQ(run.s()->canceled, 1);
        EXPECT_EQ(run.ctx.menuCommands, 0u) << "the input is consumed";
        GameVars->match->demoMode = 0;
    }
    Run run(1);
    Frame(&run.ctx, kA);
    run.Exit();
    EXPECT_EQ(run.ctx.result, 1) << "player 2 had not chosen";
    g_CloseWindow = 1;
    EXPECT_EQ(Select_Run(*ScreenFor(GAMEFLOW_SELECT)), 4);
    g_CloseWindow = 0;
    const std::string log = shelltest::TakeLog();
    EXPECT_NE(log.find("Entering character select.\n"), std::string::npos);
    EXPECT_NE(log.find("Canceled character select.\n"), std::string::npos);
}

// ---- the picture ---------------------------------------------------------------------

// Key events down on one frame, up on the next.
void Press(Script &script, int frame, int key) {
    script.at[frame] = [key](LoopContext *) { PushKeyEvent(key, true); };
    script.at[frame + 1] = [key](LoopContext *) { PushKeyEvent(key, false); };
}

// Versus mode through the frame loop with the players' keys: player 1 moves to the second
// character, chooses it with B and moves the stage line to the first stage; player 2 moves onto
// the random cell, whose highlight shows a random character's portrait under the name "Random";
// the picture shows both portraits, the cursors, the names, the stage line and the mode's title.
TEST_F(SelectTest, Picture) {
    SharedScreen().gameMode = 1;
    SharedScreen().startSide = 0;
    Script script({40});
    // The keys of data/tarko.cfg: player 1 right and B (x), then right at the stage select;
    // player 2 left (j) onto the random cell.
    Press(script, 12, 275);
    Press(script, 16, 'x');
    Press(script, 20, 'j');
    Press(script, 24, 275);
    script.at[60] = [](LoopContext *ctx) { ctx->key = KEY_ESCAPE; };
    LoopContext ctx;
    ASSERT_EQ(Select_InitContext(&ctx, ScreenFor(GAMEFLOW_SELECT)), 1);
    script.Run(&ctx);
    EXPECT_EQ(ctx.result, 1);
    script.Expect(40, "select");
}

// The select screen draws the system explods that no element draws: a text explod put into the
// system list while the screen runs shows on its picture, and nothing else changes.
TEST_F(SelectTest, DrawsTheSystemExplods) {
    SharedScreen().gameMode = 1;
    SharedScreen().startSide = 0;
    auto run = [](bool withExplod) {
        Script script({12});
        if (withExplod)
            script.at[5] = [](LoopContext *) {
                MatchState *ms = &tkt::Match();
                Font *font = GameVars->motif->fonts[1];
                ASSERT_NE(font, nullptr);
                ExplodList *list = ms->fightScreen.sysExplods;
                int slot = Explod_AllocText(list, "SYSTEM", font, 0, 1, 256, 256, 256);
                ASSERT_GE(slot, 0);
                Explod &e = list->items[slot];
                e.space = 1;
                e.removeTime = -1;
                e.pos = ScaledVec_Make2D(20, 460);
            };
        script.at[20] = [](LoopContext *ctx) { ctx->key = KEY_ESCAPE; };
        LoopContext ctx;
        EXPECT_EQ(Select_InitContext(&ctx, ScreenFor(GAMEFLOW_SELECT)), 1);
        script.Run(&ctx);
        SDL_Surface *shot = script.shots[12];
        script.shots[12] = nullptr;
        return shot;
    };
    SDL_Surface *plain = run(false);
    SDL_Surface *withExplod = run(true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(withExplod, nullptr);
    int inside = 0, outside = 0;
    for (int y = 0; y < plain->h; ++y)
        for (int x = 0; x < plain->w; ++x) {
            const uint16_t a = ((const uint16_t *)((const uint8_t *)plain->pixels + y * plain->pitch))[x];
            const uint16_t b =
                ((const uint16_t *)((const uint8_t *)withExplod->pixels + y * withExplod->pitch))[x];
            if (a == b) continue;
            if (x >= 10 && x < 200 && y >= 400 && y < 480)
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 20) << "the explod's text";
    EXPECT_EQ(outside, 0);
    SDL_FreeSurface(plain);
    SDL_FreeSurface(withExplod);
}

// Team Versus through the frame loop: both team menus, player 1 on Turns with three members
// (the arrow, the item fonts and the value squares), player 2 on Simul.
TEST_F(SelectTest, TeamMenuPicture) {
    SharedScreen().gameMode = 3;
    SharedScreen().startSide = 0;
    Script script({30});
    Press(script, 12, 274); // player 1 down to Turns
    Press(script, 16, 275); // and right: three members
    script.at[60] = [](LoopContext *ctx) { ctx->key = KEY_ESCAPE; };
    LoopContext ctx;
    ASSERT_EQ(Select_InitContext(&ctx, ScreenFor(GAMEFLOW_SELECT)), 1);
    script.Run(&ctx);
    script.Expect(30, "select_team");
}

// ---- the names -----------------------------------------------------------------------

// A picture's pixels, row after row.
struct Shot {
    std::vector<uint16_t> pixels;
    int w = 0, h = 0;
    uint16_t at(int x, int y) const { return pixels[(size_t)y * w + x]; }
};

// The picture, also written to `png` when one is named.
Shot Take(SDL_Surface *s, const char *png = nullptr) {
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
}

// The rectangle around the pixels where two pictures differ, within columns x1..x2 - 1.
struct Box {
    int x1, y1, x2, y2;
    bool empty() const { return x2 < 0; }
};
Box Difference(const Shot &a, const Shot &b, int x1, int x2) {
    Box box{a.w, a.h, -1, -1};
    for (int y = 0; y < a.h; ++y)
        for (int x = x1; x < x2; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                box.x1 = std::min(box.x1, x);
                box.y1 = std::min(box.y1, y);
                box.x2 = std::max(box.x2, x);
                box.y2 = std::max(box.y2, y);
            }
    return box;
}

std::ostream &operator<<(std::ostream &o, const Box &b) {
    return o << "(" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2 << ")";
}

// A display name with letters beyond ASCII, written in the character's definition in UTF-8 or in
// Latin-1, is drawn by its letters: "Élodie Ñandú Ω" shows its accented letters (Ω, which the kit's
// fonts lack, as a blank), the same in either writing. Player 2's name, right-aligned at the
// screen's right side, lies within the screen. The picture is written to select_name_letters.png.
TEST_F(SelectTest, ANameInUtf8OrLatin1IsDrawnByItsLetters) {
    SharedScreen().gameMode = 1;
    SharedScreen().startSide = 0;
    auto shoot = [](const std::string &name, const char *png = nullptr) {
        RenameSecond(name);
        Script script({20});
        script.at[30] = [](LoopContext *ctx) { ctx->key = KEY_ESCAPE; };
        LoopContext ctx;
        EXPECT_EQ(Select_InitContext(&ctx, ScreenFor(GAMEFLOW_SELECT)), 1);
        script.Run(&ctx);
        return Take(script.shots[20], png);
    };
    nameletters::ExpectDrawnByItsLetters([&](const std::string &name) { return shoot(name).pixels; });
    const Shot named = shoot(nameletters::kUtf8, "select_name_letters.png"), none = shoot("");
    ASSERT_FALSE(named.pixels.empty());
    ASSERT_FALSE(none.pixels.empty());
    const Box name = Difference(named, none, 0, named.w);
    ASSERT_FALSE(name.empty()) << "player 2's name is drawn";
    EXPECT_GT(name.x1, named.w / 2) << name;
    EXPECT_LT(name.x2, named.w - 1) << name << " reaches the screen's right edge";
    EXPECT_GT(name.y1, 0) << name << " reaches the screen's top";
}

// Team Versus with player 1's team of four taking turns and player 2's simultaneous team of two,
// every member chosen: the names under each side's cursors lie clear of the portraits (the large
// face and the grid's), of the other side's names and of the screen's edges, one name per row
// band (none runs into the next). A side's names are the difference the cells' names make to
// the picture; the portraits, the difference the characters' small sprites make to the picture
// without names. The picture with everything is written to select_team_names.png.
TEST_F(SelectTest, TeamNamesCoverNoPortrait) {
    SharedScreen().gameMode = 3;
    SharedScreen().startSide = 0;
    auto shoot = [](bool names, bool portraits, const char *png = nullptr) {
        Select_ForgetChoices(GameVars->motif); // each run from the same team menus and cells
        char kept[2][ROSTER_CELL_NAME];
        SprSet *sprites[2];
        for (int c = 0; c < 2; ++c) {
            std::memcpy(kept[c], Roster_Writable()->cells[c].name, sizeof kept[c]);
            sprites[c] = Roster_Writable()->cells[c].sprites;
            if (!names) Roster_Writable()->cells[c].name[0] = 0;
            if (!portraits) Roster_Writable()->cells[c].sprites = nullptr;
        }
        Script script({90});
        // Player 1 (arrows, z): Turns, four members, each chosen; player 2 (f): Simul, both
        // members chosen.
        Press(script, 10, 274);
        Press(script, 14, 275);
        Press(script, 18, 275);
        Press(script, 22, 'z');
        Press(script, 26, 'f');
        for (int k = 0; k < 4; ++k)
            Press(script, 30 + 4 * k, 'z');
        for (int k = 0; k < 2; ++k)
            Press(script, 50 + 4 * k, 'f');
        script.at[100] = [](LoopContext *ctx) { ctx->key = KEY_ESCAPE; };
        LoopContext ctx;
        EXPECT_EQ(Select_InitContext(&ctx, ScreenFor(GAMEFLOW_SELECT)), 1);
        script.Run(&ctx);
        for (int c = 0; c < 2; ++c) {
            std::memcpy(Roster_Writable()->cells[c].name, kept[c], sizeof kept[c]);
            Roster_Writable()->cells[c].sprites = sprites[c];
        }
        return Take(script.shots[90], png);
    };
    const Shot all = shoot(true, true, "select_team_names.png");
    const Shot bare = shoot(false, true), empty = shoot(false, false);
    ASSERT_FALSE(all.pixels.empty());
    ASSERT_FALSE(bare.pixels.empty());
    ASSERT_FALSE(empty.pixels.empty());
    const int w = all.w, h = all.h;
    const int members[2] = {4, 2};
    Box boxes[2];
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE("side " + std::to_string(side + 1));
        const Box b = boxes[side] = Difference(all, bare, side * w / 2, (side + 1) * w / 2);
        ASSERT_FALSE(b.empty()) << "no names";
        int covered = 0, firstX = -1, firstY = -1;
        for (int y = b.y1; y <= b.y2; ++y)
            for (int x = b.x1; x <= b.x2; ++x)
                if (bare.at(x, y) != empty.at(x, y) && covered++ == 0) firstX = x, firstY = y;
        EXPECT_EQ(covered, 0) << "the names " << b << " cover a portrait, first at " << firstX << ","
                              << firstY;
        EXPECT_TRUE(b.x1 > 0 && b.y1 > 0 && b.x2 < w - 1 && b.y2 < h - 1)
            << b << " reaches the screen's edge";
        int bands = 0;
        bool inBand = false;
        for (int y = b.y1; y <= b.y2; ++y) {
            bool named = false;
            for (int x = b.x1; x <= b.x2 && !named; ++x)
                named = all.at(x, y) != bare.at(x, y);
            if (named && !inBand) ++bands;
            inBand = named;
        }
        EXPECT_EQ(bands, members[side]) << "a name per member, each on rows of its own";
    }
    EXPECT_TRUE(boxes[0].x2 < boxes[1].x1 || boxes[1].x2 < boxes[0].x1 || boxes[0].y2 < boxes[1].y1 ||
                boxes[1].y2 < boxes[0].y1)
        << "the sides' names touch: " << boxes[0] << " and " << boxes[1];
}

} // namespace
