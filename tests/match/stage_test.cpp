// Stages: the reader's clamps, defaults and messages, activation, the background's step and
// view, the rows outside the stage, shadows and reflections, and the kit's default stage
// rendered at three camera positions.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/bgm.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/bg.h"
#include "engine/match/camera.h"
#include "engine/match/stage.h"
#include "engine/characters/player.h"
#include "engine/match/match.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"
#include "tests/common/files.h"
#include "tests/common/render_fixture.h"
#include "tests/match/match_fixture.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

// Copies the ring's tail into a static 64 KB buffer, which keeps that much off the stack, and
// returns it as a std::string, so a caller's text survives the next call. The buffer is emptied
// first, so a null ring gives an empty string.
std::string RingText(const TextRing *ring) {
    static char buffer[65536];
    buffer[0] = 0;
    if (ring) TextRing_CopyTail((int)sizeof buffer, -1, ring, buffer);
    return buffer;
}

// A whole stage definition; `extra` is added to the group its first word names (or at the end).
std::string StageText(const std::string &camera = "", const std::string &stageInfo = "",
                      const std::string &more = "") {
    // `camera` and `stageInfo` go in as the last lines of their groups, and `more` goes between
    // [StageInfo] and [BGdef], so it must bring its own group headers. The text ends inside [BG
    // floor]: a line appended to the result becomes a key of that element, which the window and
    // delta tests rely on. The fixed numbers, such as bounds of -100 and 100 and zoffset 190, are
    // the base of the values expected below.
    return "[Info]\nname = \"Test stage\"\ntarkoversion = 1.1\n\n"
           "[Camera]\nstartx = 0\nboundleft = -100\nboundright = 100\n" +
           camera +
           "\n[PlayerInfo]\np1startx = -70\np1starty = 0\np2startx = 70\np2starty = 0\n"
           "p1facing = 1\np2facing = -1\nleftbound = -1000\nrightbound = 1000\n"
           "\n[Bound]\nscreenleft = 15\nscreenright = 15\n"
           "\n[StageInfo]\nzoffset = 190\n" +
           stageInfo + "\n" + more + "\n[BGdef]\nspr = st.sff\n\n[BG floor]\ntype = normal\nspriteno = 0,0\n";
}

// Fixture for tests that go through the stage reader. The match state is shared by all tests, so
// SetUp zeroes its stage and camera and TearDown unloads the stage and puts the round's fields
// back. Read() is the usual way in: it writes a definition, selects its path, reads it and keeps
// the messages in errorText.
class StageTest : public ::testing::Test {
  protected:
    MatchState *ms = &tkt::Match();

  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        // The status log outlives a single test, so it is opened only if an earlier test has not
        // done so; the error ring below is made afresh for each test.
        if (!StatusLog_Get()) StatusLog_Open();
        Log_SetMessageRing(StatusLog_Ring());
        errors = TextRing_Create(32, 1024);
        Log_SetErrorRing(errors);
        // Holds one sprite, 0,0, the one that [BG floor] in StageText asks for. Any other spriteno
        // makes the background fail to read, as the 9,9 case below does.
        ASSERT_TRUE(mt::WriteSff("st.sff", {mt::Solid(0, 0, 320, 40, 160, 0, 5)}));
        std::memset(&ms->stage, 0, sizeof ms->stage);
        std::memset(&ms->camera, 0, sizeof ms->camera);
        // The memset leaves both factors at 0, which would scale everything to nothing; 1 is the
        // neutral zoom.
        ms->camera.zoom = ms->camera.zoomFactor = 1.0f;
    }
    void TearDown() override {
        MatchState *ms = &tkt::Match();
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
        // The log must let go of the ring before it is freed, or the next error message would be
        // written into freed memory.
        Log_SetErrorRing(nullptr);
        TextRing_Free(errors);
        ms->round.tickCount = 0, ms->round.state = RoundPhase::PreIntro, ms->round.pauseHoldsBG = 0,
        ms->round.slowPhase = 0;
    }
    // Writes the definition and reads it; the error ring's text afterwards.
    int Read(const std::string &text, const char *path = "st.def") {
        MatchState *ms = &tkt::Match();
        // Sets the ring's text anew, so that messages from an earlier Read in the same test do not
        // show up in errorText.
        TextRing_SetPrintf("%s", errors, "");
        tkt::WriteFile(path, text);
        // Stage_ReadDef takes its file from selectedPath, not from an argument. While the stage at
        // that path is loaded it returns 1 without reading, so a test that reads the same path
        // again after a success must call Stage_Unload first.
        std::snprintf(ms->stage.selectedPath, sizeof ms->stage.selectedPath, "%s", path);
        int ok = Stage_ReadDef(Match_StageScene(ms), &ms->stage.stage);
        errorText = RingText(errors);
        return ok;
    }
    mt::TestHost host{320, 240};
    TextRing *errors = nullptr;
    std::string errorText;
};

TEST_F(StageTest, DefaultsOfAMinimalStage) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Read(StageText()), 1) << errorText;
    const StageRec &s = ms->stage.stage;
    EXPECT_EQ(s.loaded, 1);
    EXPECT_STREQ(s.name, "Test stage");
    EXPECT_STREQ(s.displayName, "Test stage") << "the name when not given";
    EXPECT_STREQ(s.path, "st.def");
    // The version is packed from the top byte down: 1.1 gives 0x01 for the major and 0x01 for the
    // minor number.
    EXPECT_EQ(s.engineVersion, 0x01010000u);
    EXPECT_EQ(s.localW, 320);
    EXPECT_EQ(s.localH, 240);
    // One less than half of the local size: 320 / 2 - 1 = 159, and 240 / 2 - 1 = 119 for the
    // height.
    EXPECT_EQ(s.localHalfW, 159);
    EXPECT_EQ(s.localHalfH, 119);
    EXPECT_EQ(s.resetBG, 1);
    EXPECT_EQ(s.boundHigh, -25);
    EXPECT_EQ(s.boundLow, 0);
    EXPECT_EQ(s.tension, 50);
    EXPECT_FLOAT_EQ(s.verticalFollow, 0.2f);
    EXPECT_EQ(s.zoomOut, 1.0f);
    EXPECT_EQ(s.zoomIn, 1.0f);
    EXPECT_EQ(s.startZoom, 1.0f);
    EXPECT_EQ(s.zOffsetLink, -1);
    // With zoffset 190 and height 240 this comes to 38; the 12 is 240 / 20.
    EXPECT_EQ(s.cutLow, 240 - 190 - 12) << "computed: height - zoffset - height / 20";
    EXPECT_EQ(s.autoTurn, 0) << "no automatic turning unless asked";
    EXPECT_EQ(s.xScale, 1.0f);
    EXPECT_EQ(s.shadowIntensity, 128);
    EXPECT_FLOAT_EQ(s.shadowYScale, 0.4f);
    EXPECT_EQ(s.reflectionIntensity, 0);
    // Players 3 and 4 beside 1 and 2.
    EXPECT_EQ(s.startX[2], -95);
    // The default places are 25 units further out than the given ones: -70 - 25 = -95 and 70 + 25
    // = 95. The facings are those of players 1 and 2.
    EXPECT_EQ(s.startX[3], 95);
    EXPECT_EQ(s.facing[2], 1);
    EXPECT_EQ(s.facing[3], -1);
    ASSERT_NE(s.background, nullptr);
    EXPECT_EQ(s.background->oldVersion, 0);
}

// Each case reads a whole definition with a few lines added and checks just the fields those lines
// affect. The checks are lambdas without captures, since only those convert to a plain function
// pointer.
TEST_F(StageTest, ClampsAndDefaults) {
    MatchState *ms = &tkt::Match();
    struct Case {
        const char *what;
        std::string text;
        void (*check)(const StageRec &);
    } cases[] = {
        {"tensionlow switches to tension mode", StageText("verticalfollow = 0.7\ntensionlow = 40\n"),
         [](const StageRec &s) {
             // The -1 replaces the 0.7 given in the same group: once tensionlow is present,
             // verticalfollow has no say, and the negative value marks the mode.
             EXPECT_EQ(s.verticalFollow, -1.0f);
             EXPECT_EQ(s.tensionLow, 40);
         }},
        {"localcoord 0,0 is 1,1", StageText("", "localcoord = 0,0\n"),
         [](const StageRec &s) {
             EXPECT_EQ(s.localW, 1);
             EXPECT_EQ(s.localH, 1);
         }},
        {"zoomout 0 becomes 0.001 and raises zoomin", StageText("zoomout = 0\nzoomin = 0\n"),
         [](const StageRec &s) {
             // The lower limit is applied to zoomout first, and zoomin is then raised to at least
             // zoomout, so a zoomin of 0 also ends at 0.001.
             EXPECT_FLOAT_EQ(s.zoomOut, 0.001f);
             EXPECT_FLOAT_EQ(s.zoomIn, 0.001f);
         }},
        {"zoomin below zoomout", StageText("zoomout = 0.8\nzoomin = 0.5\n"),
         [](const StageRec &s) { EXPECT_FLOAT_EQ(s.zoomIn, 0.8f); }},
        {"hires halves the scale", StageText("", "hires = 1\n"),
         [](const StageRec &s) {
             EXPECT_EQ(s.xScale, 0.5f);
             EXPECT_EQ(s.yScale, 0.5f);
         }},
        {"a z offset link keeps a negative cutlow at 0", StageText("cutlow = -5\n", "zoffsetlink = 3\n"),
         [](const StageRec &s) { EXPECT_EQ(s.cutLow, 0); }},
        {"shadow, reflection and music groups",
         StageText("", "",
                   "[Shadow]\ncolor = 10,20,30\nintensity = 64\nfade.range = -80,-10\n"
                   "[Reflection]\nintensity = 40\n[Music]\nbgmusic = tune.wav\nbgmvolume = 70\n"),
         [](const StageRec &s) {
             // The third number of color = 10,20,30 is blue. In fade.range = -80,-10 the first
             // number is the start, the end further from the floor.
             EXPECT_EQ(s.shadowB, 30);
             EXPECT_EQ(s.shadowIntensity, 64);
             EXPECT_EQ(s.shadowFadeStart, -80);
             EXPECT_EQ(s.reflectionIntensity, 40);
             EXPECT_STREQ(s.music.path, "tune.wav");
             EXPECT_EQ(s.music.volume, 70);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the path st.def, so without the unload the second read would find the
        // stage already loaded and the check would see the first case's values.
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
        ASSERT_EQ(Read(c.text), 1) << errorText;
        c.check(ms->stage.stage);
    }
}

TEST_F(StageTest, ForcedZoomOutWidensTheBoundsUnlessTheStageZooms) {
    MatchState *ms = &tkt::Match();
    // The host's zoom applies to a stage that gives no zoom keys of its own. The left bound moves
    // right by S and the right bound moves left by S, giving 60 and -60 here; the reader does not
    // reorder the pair.
    host.zoomOut = 0.5f;
    ASSERT_EQ(Read(StageText()), 1);
    // S = (1 / 0.5 - 1) x 320 x 0.5 = 160.
    EXPECT_EQ(ms->stage.stage.boundLeft, -100 + 160);
    EXPECT_EQ(ms->stage.stage.boundRight, 100 - 160);
    EXPECT_EQ(ms->stage.stage.zoomOut, 0.5f);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    // Giving zoomin is enough to count as a stage that zooms, even at the neutral value 1, so the
    // host's 0.5 is ignored and the bounds stay as written.
    ASSERT_EQ(Read(StageText("zoomin = 1\n")), 1);
    EXPECT_EQ(ms->stage.stage.boundLeft, -100);
    EXPECT_EQ(ms->stage.stage.zoomOut, 1.0f);
}

TEST_F(StageTest, InfoNamesAndOldVersions) {
    MatchState *ms = &tkt::Match();
    const std::string longName(60, 'x');
    std::string text = StageText();
    const std::string info = "name = \"Test stage\"\ntarkoversion = 1.1\n";
    // Takes out both the name and the version line, so one read covers the fallback name and the
    // handling of a stage without a version.
    text.replace(text.find(info), info.size(),
                 "displayname = \"" + longName + "\"\nauthor = Someone\nversiondate = 2009,09,01\n");
    text += "window = 0,0,99,99\n"; // a window for the background's element
    TextRing_SetPrintf("%s", StatusLog_Ring(), "");
    ASSERT_EQ(Read(text), 1) << errorText;
    const StageRec &s = ms->stage.stage;
    // A definition without a name still loads: the reader logs the missing parameter and uses this
    // text.
    EXPECT_STREQ(s.name, "Undefined");
    EXPECT_NE(errorText.find("Cannot find parameter: name"), std::string::npos) << errorText;
    // Display names are cut to 47 characters, and the log line below shows the cut name too, not
    // the 60 characters in the file.
    EXPECT_EQ(std::string(s.displayName), longName.substr(0, 47));
    EXPECT_STREQ(s.author, "Someone");
    // The date is packed into decimal digits: 2009 x 10000 + 9 x 100 + 1.
    EXPECT_EQ(s.versionDate, 20090901);
    EXPECT_EQ(s.engineVersion, 0u);
    EXPECT_NE(RingText(StatusLog_Ring())
                  .find("Info: stage " + longName.substr(0, 47) + " loading in pre-1.0 compatible mode\n"),
              std::string::npos);
    // An old stage's background is marked, its windows shifted by half the local width.
    ASSERT_NE(s.background, nullptr);
    EXPECT_EQ(s.background->oldVersion, 1);
    // The window's left edge is 0 in the file, and 0 - 320 / 2 = -160.
    EXPECT_EQ(s.background->elems[0].winX1, -160);
    EXPECT_EQ(s.background->elems[0].windowShifted, 1);
}

// Each case spoils one part of a valid definition, by renaming a group so that the reader can't
// find it, dropping a key, or asking for a sprite the archive lacks. The read must fail with its
// own message and leave nothing half loaded.
TEST_F(StageTest, MissingPartsGiveTheirMessage) {
    MatchState *ms = &tkt::Match();
    struct Case {
        const char *what;
        std::string from, to;
        const char *message;
    } cases[] = {
        {"no camera", "[Camera]", "[NoCamera]", "Missing camera info: st.def\n"},
        {"no player info", "[PlayerInfo]", "[NoPlayers]", "Missing player info: st.def\n"},
        {"a player key missing", "p2facing = -1\n", "", "Can't read player info: st.def\n"},
        {"no bounds", "[Bound]", "[NoBound]", "Missing bound info: st.def\n"},
        {"a bound missing", "screenright = 15\n", "", "Can't read bound info: st.def\n"},
        {"no stage info", "[StageInfo]", "[NoStageInfo]", "Missing stage info: st.def\n"},
        {"a bad background", "spriteno = 0,0", "spriteno = 9,9", "BG error reading st.def\n"},
        {"no background definition", "[BGdef]", "[NoBGdef]", "BG error reading st.def\n"},
    };
    // No unload is needed between these cases: a failed read leaves loaded at 0 and the background
    // null, which the last two checks of each round confirm.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = StageText();
        size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        EXPECT_EQ(Read(text), 0);
        EXPECT_NE(errorText.find(c.message), std::string::npos) << errorText;
        EXPECT_EQ(ms->stage.stage.loaded, 0);
        EXPECT_EQ(ms->stage.stage.background, nullptr);
    }
    // Read() would create the file, so the path is set by hand here. errorText is not refreshed
    // this way either, hence the direct look into the ring.
    std::snprintf(ms->stage.selectedPath, sizeof ms->stage.selectedPath, "%s", "none.def");
    EXPECT_EQ(Stage_ReadDef(Match_StageScene(ms), &ms->stage.stage), 0);
    EXPECT_NE(RingText(errors).find("Can't open stage: none.def: No such file or directory\n"),
              std::string::npos);
}

TEST_F(StageTest, TheLoadedStageIsNotReadAgain) {
    MatchState *ms = &tkt::Match();
    ASSERT_EQ(Read(StageText()), 1);
    BGDef *bg = ms->stage.stage.background;
    TextRing_SetPrintf("%s", StatusLog_Ring(), "");
    EXPECT_EQ(Stage_ReadDef(Match_StageScene(ms), &ms->stage.stage), 1);
    // The same pointer shows that the background was kept rather than freed and built again.
    EXPECT_EQ(ms->stage.stage.background, bg);
    EXPECT_NE(RingText(StatusLog_Ring()).find("Stage already loaded: st.def\n"), std::string::npos);
}

TEST_F(StageTest, SpritesOfStagesFolderPathsComeFromTheGameFolder) {
    MatchState *ms = &tkt::Match();
    tkt::MakeDirs("stages");
    ASSERT_TRUE(mt::WriteSff("stages/own.sff", {mt::Solid(0, 0, 8, 8, 0, 0, 5)}));
    std::string text = StageText();
    // The lengths 12 and 20 are those of the strings searched for, and must change along with
    // them. This first path is written from the game folder, although the definition itself lies
    // in stages.
    text.replace(text.find("spr = st.sff"), 12, "spr = stages/own.sff");
    ASSERT_EQ(Read(text, "stages/a.def"), 1) << errorText;
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    // A bare file name, with own.sff present only in stages, so this read succeeds only if the
    // definition's own folder is searched.
    text.replace(text.find("spr = stages/own.sff"), 20, "spr = own.sff");
    ASSERT_EQ(Read(text, "stages/b.def"), 1) << errorText << " (the stage's folder)";
}

TEST_F(StageTest, ActivateAndUnload) {
    MatchState *ms = &tkt::Match();
    EXPECT_EQ(Stage_Activate(Match_StageScene(ms), &ms->stage.stage), 0) << "nothing loaded";
    // Static because the lambda below is stored as a plain function pointer and so can't capture a
    // local.
    static double aspect[3];
    host.host.setScreenAspect = [](double w, double h, int fit) {
        aspect[0] = w, aspect[1] = h, aspect[2] = fit;
        return 1;
    };
    host.stageFit = 1;
    // Twice the stage's local width of 320, giving a coordinate factor of 2; the height stays 240,
    // so it is the width that decides. The factor turns zoffset 190 into 380.
    host.width = 640;
    ASSERT_EQ(Read(StageText()), 1);
    ASSERT_EQ(Stage_Activate(Match_StageScene(ms), &ms->stage.stage), 1);
    EXPECT_EQ(aspect[0], 320);
    EXPECT_EQ(aspect[1], 240);
    EXPECT_EQ(aspect[2], 1);
    EXPECT_EQ(ms->stage.screenZOffset, 380) << "zoffset x the coordinate factor 2";
    EXPECT_EQ(ms->stage.screenZOffsetBase, 380);
    EXPECT_EQ(ms->stage.currentBG, ms->stage.stage.background);
    EXPECT_DOUBLE_EQ(Stage_CoordFactor(&ms->stage, ms->imports.host), 2.0);
    host.soundOn = 1; // the music host is not running: nothing is queued, nothing fails
    EXPECT_EQ(Stage_Activate(Match_StageScene(ms), &ms->stage.stage), 1);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    EXPECT_EQ(ms->stage.currentBG, nullptr);
    EXPECT_EQ(ms->stage.stage.loaded, 0);
    // With no stage loaded there is no local width to divide by, and the factor falls back to 1.
    EXPECT_DOUBLE_EQ(Stage_CoordFactor(&ms->stage, ms->imports.host), 1.0);
    Stage_Unload(Match_StageScene(ms), &ms->stage.stage); // twice is harmless
}

// Two parts: first, which loop states let the background's tick advance, then how the camera's
// position reaches the elements.
TEST_F(StageTest, BackgroundStepFollowsTheLoopAndTheCamera) {
    MatchState *ms = &tkt::Match();
    std::string text = StageText();
    // Lands in [BG floor], the last group of the text.
    text += "delta = 0.5,1\n";
    ASSERT_EQ(Read(text), 1) << errorText;
    ASSERT_EQ(Stage_Activate(Match_StageScene(ms), &ms->stage.stage), 1);
    BGDef *bg = ms->stage.currentBG;
    struct Case {
        const char *what;
        int frame, posed, paused, frozen, slow;
        bool ticks;
    } cases[] = {
        {"a match tick", 5, 0, 0, 0, 0, true},
        {"the first tick holds nothing", 0, 1, 1, 1, 1, true},
        {"a screen posing the players", 5, 1, 0, 0, 0, false},
        {"paused", 5, 0, 1, 0, 0, false},
        {"a pause holding the background", 5, 0, 0, 1, 0, false},
        {"slow motion", 5, 0, 0, 0, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.paused = c.paused;
        ms->round.pauseHoldsBG = c.frozen;
        ms->round.slowPhase = c.slow;
        // The tick keeps counting through the cases, so each one compares the change and not the
        // total.
        int before = bg->tick;
        Stage_UpdateBG(Match_StageScene(ms), c.frame, c.posed);
        EXPECT_EQ(bg->tick - before, c.ticks ? 1 : 0);
    }
    host.paused = 0;
    // The last case leaves slow motion on, and its hold would carry over into the view check.
    ms->round.tickCount = 0, ms->round.state = RoundPhase::PreIntro, ms->round.pauseHoldsBG = 0,
    ms->round.slowPhase = 0;
    // The view: camera x 40 (game units) moves the element by -delta x 40.
    ms->camera.x = 40;
    Stage_UpdateBG(Match_StageScene(ms), 1, 0);
    EXPECT_FLOAT_EQ(bg->elems[0].x, -20);
    EXPECT_EQ(bg->elems[0].drawScaleX, 1.0f);
}

// Fixture for drawing into a 320 x 240 target. It fills in the stage record by hand instead of
// reading a definition, and the local size equals the host's, so stage units and pixels are the
// same in the expected rows.
class StageDrawTest : public rt::RenderEnv {
  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        rt::RenderEnv::SetUp();
        std::memset(&ms->stage, 0, sizeof ms->stage);
        std::memset(&ms->camera, 0, sizeof ms->camera);
        ms->camera.zoom = ms->camera.zoomFactor = 1.0f;
        StageRec &s = ms->stage.stage;
        s.loaded = 1;
        s.localW = 320, s.localH = 240;
        s.shadowIntensity = 128;
        s.shadowYScale = 0.4f;
        ms->stage.screenZOffset = 200;
    }
    void TearDown() override {
        MatchState *ms = &tkt::Match();
        // currentBG may still point to a background that the test has freed; clearing the shared
        // state keeps the next test from following it.
        std::memset(&ms->stage, 0, sizeof ms->stage);
        rt::RenderEnv::TearDown();
    }
    mt::TestHost host{320, 240};
};

TEST_F(StageDrawTest, RowsTheStageDoesNotCover) {
    MatchState *ms = &tkt::Match();
    ASSERT_TRUE(mt::WriteSff("st.sff", {mt::Solid(0, 0, 8, 8, 0, 0, 5)}));
    // A dummy element draws nothing, so the black rows are the only change Stage_DrawBack makes to
    // the target.
    TxtParse *tp = mt::OpenText("bg.def", "[BGdef]\nspr = st.sff\n[BG a]\ntype = dummy\n");
    const SceneScreen screen = mt::ScreenOf(ms->imports.host);
    ms->stage.currentBG = BG_ReadDef(tp, "BG", "", nullptr, nullptr, &screen);
    TP_Free(tp);
    ASSERT_NE(ms->stage.currentBG, nullptr);
    struct Case {
        const char *what;
        // The expected rows follow from the other numbers, with negative results counted as 0.
        // Above: -top - shake - overdrawHigh, as in 20 - 5 = 15. Below: shake - bottom -
        // overdrawLow, as in 10 - 3 = 7.
        int shake, top, bottom, overdrawHigh, overdrawLow;
        int topRows, bottomRows;
    } cases[] = {
        {"covered", 0, 0, 0, 0, 0, 0, 0},
        {"a shorter stage: black above", 0, -20, 0, 0, 0, 20, 0},
        {"overdrawhigh shrinks it", 0, -20, 0, 5, 0, 15, 0},
        {"shaken up: black below", 6, 0, 0, 0, 0, 0, 6},
        {"a negative bottom cut", 0, 0, -10, 0, 3, 0, 7},
        {"shaken down", -4, 0, 0, 0, 0, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // White can't be mistaken for the black fill, so a row that was left alone ends the
        // counting below.
        fillTarget(rt::rgb(31, 63, 31));
        ms->camera.shakeOffset = c.shake;
        ms->camera.cutTop = c.top;
        ms->camera.cutBottom = c.bottom;
        ms->stage.stage.overdrawHigh = c.overdrawHigh;
        ms->stage.stage.overdrawLow = c.overdrawLow;
        Stage_DrawBack(Match_StageScene(ms));
        int top = 0, bottom = 0;
        // Counts black rows inwards from each edge in column 10. The limit of 240 ends the loop if
        // the whole column is black.
        while (top < 240 && px(10, top) == 0)
            ++top;
        while (bottom < 240 && px(10, 239 - bottom) == 0)
            ++bottom;
        EXPECT_EQ(top, c.topRows);
        EXPECT_EQ(bottom, c.bottomRows);
        // Column 319 shows that the fill reaches the right edge: the last black row at the top is
        // tested, or row 120, which must still be white, when there is none.
        EXPECT_EQ(px(319, c.topRows ? c.topRows - 1 : 120), c.topRows ? 0 : rt::rgb(31, 63, 31));
    }
    BG_Free(ms->stage.currentBG);
}

// A 10 x 20 sprite standing 30 pixels above the floor line (y 150): its shadow lies flattened
// on the floor at 150 + 30 x 0.4, 8 rows high; its reflection mirrored at 150 + 30.
TEST_F(StageDrawTest, ShadowAndReflection) {
    MatchState *ms = &tkt::Match();
    // The axis is at 5,20, the middle of the bottom edge. Drawn at x 160, the sprite covers
    // columns 155 to 164, which the column checks below use.
    ASSERT_TRUE(mt::WriteSff("fig.sff", {mt::Solid(0, 0, 10, 20, 5, 20, 5)}));
    SprSet *sprites = SFF_Load("fig.sff");
    ASSERT_NE(sprites, nullptr);
    TxtParse *tp = mt::OpenText("fig.air", "[Begin Action 0]\n0,0, 0,0, -1\n");
    AnimSet *anims = AIR_Parse(tp);
    TP_Free(tp);
    ASSERT_NE(anims, nullptr);
    AnimInst inst{};
    inst.set = anims;
    inst.sprites = sprites;
    ASSERT_EQ(AnimInst_SetAction(&inst, 0), 1);
    AnimInst_Advance(&inst); // the first tick finds the sprite
    DrawParams p;
    DrawParams_Init(&p);
    p.offsetX = 160, p.offsetY = 120;
    ms->stage.screenZOffset = 150;
    const uint16_t white = rt::rgb(31, 63, 31);
    struct Case {
        const char *what;
        // drawShadows is the host's switch and turns off both effects, while shadow is the
        // argument for this one figure and leaves its reflection alone. In the fade case the
        // height of -50 lies beyond the start at -40, so no shadow is drawn.
        int drawShadows, shadow, reflection, fadeStart, fadeEnd;
        float height;
        // The shadow's line is at 162 and the reflection's at 180; the changed rows begin one
        // below, so 8 rows end at 170 and 20 rows end at 200.
        int shadowTop, shadowBottom; // rows changed by the shadow (-1: none)
        int mirrorTop, mirrorBottom; // rows of the reflection (-1: none)
    } cases[] = {
        {"shadow only", 1, 1, 0, 0, 0, -30, 163, 170, -1, -1},
        {"shadow and reflection", 1, 1, 128, 0, 0, -30, 163, 170, 181, 200},
        {"the reflection without the shadow (NoShadow)", 1, 0, 128, 0, 0, -30, -1, -1, 181, 200},
        {"too high for the fade range", 1, 1, 0, -40, -10, -50, -1, -1, -1, -1},
        {"shadows off", 0, 1, 128, 0, 0, -30, -1, -1, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fillTarget(white);
        host.drawShadows = c.drawShadows;
        ms->stage.stage.reflectionIntensity = c.reflection;
        ms->stage.stage.shadowFadeStart = c.fadeStart;
        ms->stage.stage.shadowFadeEnd = c.fadeEnd;
        Stage_DrawShadowReflection(Match_StageView(ms), &inst, &p, c.reflection, c.height, 0, 0, 1, 1,
                                   c.shadow);
        int first = -1, last = -1, mirrorFirst = -1, mirrorLast = -1;
        for (int y = 0; y < 240; ++y) {
            bool changed = false;
            for (int x = 0; x < 320; ++x)
                changed |= px(x, y) != white;
            if (!changed) continue;
            // Splits the changed rows at the expected top of the reflection. When no reflection is
            // expected, every changed row counts as shadow, so an unwanted reflection shows up as
            // a wrong last row.
            if (y < 240 && (c.mirrorTop < 0 || y < c.mirrorTop)) {
                if (first < 0) first = y;
                last = y;
            } else {
                if (mirrorFirst < 0) mirrorFirst = y;
                mirrorLast = y;
            }
        }
        EXPECT_EQ(first, c.shadowTop);
        EXPECT_EQ(last, c.shadowBottom);
        EXPECT_EQ(mirrorFirst, c.mirrorTop);
        EXPECT_EQ(mirrorLast, c.mirrorBottom);
        if (c.shadowTop >= 0) {
            // Half of white and half of the black shadow colour, across the sprite's columns.
            const uint16_t v = px(160, c.shadowTop + 2);
            // Intensity 128 is half of 256: red goes from 31 to about 15 and green from 63 to
            // about 31, with 1 allowed for rounding.
            EXPECT_NEAR((v >> 11) & 31, 15, 1);
            EXPECT_NEAR((v >> 5) & 63, 31, 1);
            // Columns 154 and 165 lie just outside the sprite, 155 and 164 are its first and last,
            // so the shadow must be neither wider nor shifted.
            EXPECT_EQ(px(154, c.shadowTop + 2), white);
            EXPECT_NE(px(155, c.shadowTop + 2), white);
            EXPECT_NE(px(164, c.shadowTop + 2), white);
            EXPECT_EQ(px(165, c.shadowTop + 2), white);
        }
        if (c.mirrorTop >= 0) {
            // Half of the sprite's colour added over white saturates: the reflection is not the
            // sprite's colour and not white everywhere.
            EXPECT_NE(px(160, c.mirrorTop + 5), mt::Colour565(5));
        }
    }
    // Inside the fade range the shadow is lighter.
    host.drawShadows = 1;
    // A height of -50 is 50 / 90 of the way from the start at -100 to the end at -10, so the
    // shadow is weaker than at full strength but present.
    ms->stage.stage.shadowFadeStart = -100, ms->stage.stage.shadowFadeEnd = -10;
    fillTarget(white);
    Stage_DrawShadowReflection(Match_StageView(ms), &inst, &p, 0, -50, 0, 0, 1, 1, 1);
    // The full shadow was allowed 14 to 16 above, so more than 17 means lighter; below 31 means
    // that row 165 was shaded at all.
    EXPECT_GT((px(160, 165) >> 11) & 31, 17);
    EXPECT_LT((px(160, 165) >> 11) & 31, 31);
    // The animation instance only points to both sets, so they are freed after the last draw.
    AnimSet_Free(anims);
    SprSet_Free(sprites);
}

// The kit's stages at 640 x 480, back and front layers: their left bound, the middle and
// their right bound a little up. The second stage's clouds drift and its lanterns flicker
// between the pictures.
TEST(KitStages, LayersAtThreeCameraPositions) {
    MatchState *ms = &tkt::Match();
    // Must come before SDL_Init, which reads it. The last argument of 0 keeps a driver that is
    // already set in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_EQ(Render_Init(), 1);
    Render_SelectBackend(RENDERMODE_SYSTEM);
    ASSERT_EQ(Video_SetMode(640, 0, 480, 640, 480, 16), 1);
    SprSet *target = RenderTarget_Create(16, 640, 480);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(Render_SelectTarget(target, 0), 1);
    mt::TestHost host(640, 480);
    struct Shot {
        const char *name;
        float x, y;
    };
    struct Case {
        const char *def;
        const char *displayName;
        const char *music;
        std::vector<Shot> shots;
    } cases[] = {
        {"stage0.def",
         "Kit Plains",
         "sound/stage0.wav",
         {{"stage0_left", -200, 0}, {"stage0_centre", 0, 0}, {"stage0_right_up", 200, -20}}},
        {"stage1.def",
         "Lantern Shrine",
         "sound/stage1.wav",
         {{"stage1_left", -240, 0}, {"stage1_centre", 0, 0}, {"stage1_right_up", 240, -40}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.def);
        // Drops whatever pointers the shared state holds, which is why each round ends with
        // Stage_Unload.
        std::memset(&ms->stage, 0, sizeof ms->stage);
        std::memset(&ms->camera, 0, sizeof ms->camera);
        std::snprintf(ms->stage.selectedPath, sizeof ms->stage.selectedPath, "%s/stages/%s", TK_GAME_DIR,
                      c.def);
        ASSERT_EQ(Stage_ReadDef(Match_StageScene(ms), &ms->stage.stage), 1);
        ASSERT_EQ(Stage_Activate(Match_StageScene(ms), &ms->stage.stage), 1);
        EXPECT_STREQ(ms->stage.stage.displayName, c.displayName);
        EXPECT_STREQ(BGMDesc_Path(&ms->stage.stage.music), c.music);
        Camera_Reset(Match_CameraScene(ms));
        // Counts on through all shots of a stage: the pictures are taken after 12, 24 and 36
        // steps. Reordering the shots or changing the step count therefore changes the golden
        // pictures of anything animated.
        int frame = 0;
        for (const Shot &s : c.shots) {
            SCOPED_TRACE(s.name);
            // The camera is placed before the background steps, because Stage_UpdateBG is what
            // passes its position on to the elements.
            Camera_SetPos(Match_CameraScene(ms), s.x, s.y);
            Camera_UpdateVertical(Match_CameraScene(ms));
            for (int i = 0; i < 12; ++i) // the animations move on between the pictures
                Stage_UpdateBG(Match_StageScene(ms), frame++, 0);
            // Back before front, so that the front layer covers the back one in the picture.
            Stage_DrawBack(Match_StageScene(ms));
            Stage_DrawFront(Match_StageScene(ms));
            rt::expectGolden(s.name, RenderTarget_GetSurface(target, 0), "match/golden");
        }
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
    }
    // The renderer must stop using the target before it is freed.
    Render_SelectTarget(nullptr, 0);
    SprSet_Free(target);
    Render_Shutdown();
    SDL_Quit();
}

} // namespace

namespace {

// Stages whose numbers are edge values read, follow two players, step and draw their back
// layer in a child process without a sanitizer report.
TEST_F(StageTest, EdgeValuesFromTheFileAreSafe) {
    MatchState *ms = &tkt::Match();
    // In this style the child starts the test program again and runs this test from the top, so
    // the stages read before EXPECT_EXIT must come out the same in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *values[] = {"0", "-1", "2147483647", "-2147483648", "1e30", "-1e30", "0.0001", "1000000"};
    const char *cameraKeys[] = {"startx",      "starty",        "boundleft",   "boundright",   "boundhigh",
                                "boundlow",    "tension",       "tensionhigh", "floortension", "cuthigh",
                                "cutlow",      "zoomout",       "zoomin",      "startzoom",    "overdrawhigh",
                                "overdrawlow", "verticalfollow"};
    const char *infoKeys[] = {"zoffset", "localcoord", "xscale", "yscale", "zoffsetlink"};
    // A fixed seed gives the same twelve files in every run, in the parent as well as the child.
    uint32_t seed = 7;
    // The low bits of such a generator repeat after very few steps, the lowest one simply
    // alternating, and % 2 would pick them up; the shift drops them. Unsigned arithmetic makes the
    // overflow wrap.
    auto next = [&]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    const int n = (int)(sizeof values / sizeof values[0]);
    for (int file = 0; file < 12; ++file) {
        std::string camera, info;
        for (const char *k : cameraKeys)
            if (next() % 2) camera += std::string(k) + " = " + values[next() % n] + "\n";
        // Files 0, 3, 6 and 9 also go through the tension mode; the last file, 11, which the child
        // plays, does not.
        if (file % 3 == 0) camera += std::string("tensionlow = ") + values[next() % n] + "\n";
        for (const char *k : infoKeys)
            if (next() % 2)
                info += std::string(k) + " = " + values[next() % n] + "," + values[next() % n] + "\n";
        Stage_Unload(Match_StageScene(ms), &ms->stage.stage);
        // Extreme numbers must not make the read fail: only absent parts do that.
        ASSERT_EQ(Read(StageText(camera, info)), 1) << errorText;
    }
    // The last one, with players and every step of a few ticks.
    auto run = [&]() {
        MatchState *ms = &tkt::Match();
        // An exit code of its own tells a failed activation apart from a crash.
        if (!Stage_Activate(Match_StageScene(ms), &ms->stage.stage)) std::exit(2);
        CharData chr{};
        PlayerRec p[2];
        std::memset(p, 0, sizeof p);
        for (int i = 0; i < 2; ++i) {
            p[i].chr = &chr;
            p[i].fight = &ms->fight;
            p[i].enabled = 1;
            p[i].moveCameraX = p[i].moveCameraY = 1;
            p[i].index = i;
            // The players stand at opposite ends, far beyond the range of an int, so the camera
            // has to limit these positions before it can use them as whole numbers.
            p[i].pos.x = i ? 1e30 : -1e30;
            // The slots point to locals of run(). It is called only in the child, which exits
            // straight after, so the parent's match never holds these addresses.
            tkt::Match().players.slots[i] = &p[i];
        }
        tkt::Match().players.firstActive = 0;
        tkt::Match().players.lastActive = 1;
        Camera_Reset(Match_CameraScene(ms));
        // Each tick moves the camera, then its zoom, then the background, and draws last, so every
        // step works on the extreme values left by the one before.
        for (int t = 0; t < 5; ++t) {
            ms->round.tickCount = t;
            Camera_Update(Match_CameraScene(ms));
            Camera_UpdateZoom(Match_CameraScene(ms), ZoomRequest{});
            Stage_UpdateBG(Match_StageScene(ms), t, 0);
            Stage_DrawBack(Match_StageScene(ms));
            (void)Camera_ScreenToWorld(Match_StageView(ms), 10, 10);
        }
    };
    // The alarm ends a child that hangs after 20 seconds. Death by that signal is not an exit with
    // code 0, so a hang fails the test just as a crash does.
    EXPECT_EXIT(
        {
            alarm(20);
            run();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
