// Backgrounds: the reader and its refusals, controllers and the tick, the view, parallax row
// preparation, and drawing into a software target (tiling, windows, parallax rows).
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <unistd.h>

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprarchive.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/bg.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"
#include "tests/common/log_capture.h"
#include "tests/common/render_fixture.h"
#include "tests/common/testmatch.h"
#include "tests/match/match_fixture.h"

namespace {

// The sprites every background here uses: 0,0 an 8 x 8 square of colour 5 (axis 0,0); 1,0 an
// 8 x 4 picture whose rows have the colours 1 .. 4 (axis 4,0); 2,0 a 16 x 16 square of colour 7
// (axis 8,8); 3,0 a 1-row picture 8 wide (colour 1); 4,0 a 10 x 6 square with colour 0 on its
// left half and 9 on its right.
const char *kSprites = "bg.sff";
void WriteSprites() {
    mt::Pic half = mt::Solid(4, 0, 10, 6, 0, 0, 9);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x)
            half.pixels[(size_t)y * 10 + x] = 0;
    ASSERT_TRUE(mt::WriteSff(kSprites, {mt::Solid(0, 0, 8, 8, 0, 0, 5), mt::Rows(1, 0, 8, 4, 4, 0),
                                        mt::Solid(2, 0, 16, 16, 8, 8, 7), mt::Rows(3, 0, 8, 1, 0, 0), half}));
}

const char *kActions = "[Begin Action 10]\n0,0, 0,0, 3\n2,0, 0,0, 3\n\n[Begin Action 11]\n2,0, 0,0, -1\n";

// A background file: a definition group with spr = bg.sff, then the text.
std::string File(const std::string &text) {
    return "[BGdef]\nspr = bg.sff\n\n" + text + "\n" + kActions;
}

// What a read says: the status log's lines, then the error ring's (where a file that cannot be
// read is said with its reason, for the report that ends the run).
struct Loaded {
    TxtParse *tp = nullptr;
    BGDef *bg = nullptr;
    std::string log;
    explicit Loaded(const std::string &text, const char *prefix = "BG",
                    const MatchHost *host = tkt::Match().imports.host) {
        tkt::LogCapture capture(3);
        TextRing *errors = TextRing_Create(16, 512);
        TextRing *previous = Log_ErrorRing();
        Log_SetErrorRing(errors);
        tp = mt::OpenText("bg.def", text);
        const SceneScreen screen = host ? mt::ScreenOf(host) : SceneScreen{};
        if (tp) bg = BG_ReadDef(tp, prefix, "", nullptr, nullptr, host ? &screen : nullptr);
        Log_SetErrorRing(previous);
        std::string said(16 * 513 + 1, '\0');
        TextRing_CopyTail((int)said.size(), -1, errors, &said[0]);
        said.resize(std::strlen(said.c_str()));
        TextRing_Free(errors);
        log = capture.Text() + said;
    }
    ~Loaded() {
        BG_Free(bg);
        TP_Free(tp);
    }
    BGElem &E(int i) { return bg->elems[i]; }
};

class BGReadTest : public ::testing::Test {
  protected:
    void SetUp() override { WriteSprites(); }
    mt::TestHost host;
};

TEST_F(BGReadTest, RefusalsNameTheirReason) {
    struct Case {
        const char *what;
        std::string text;
        const char *message;
    } cases[] = {
        {"no element", File("[BGCtrlDef x]\n"), "Need at least one [BG] type bg"},
        {"no definition", "[BG a]\ntype = normal\nspriteno = 0,0\n", "Can't access group BGdef"},
        {"no sprites at all", "[BGdef]\n[BG a]\ntype = normal\nspriteno = 0,0\n",
         "Error: sff file must be specified"},
        {"missing archive", "[BGdef]\nspr = none.sff\n[BG a]\ntype = normal\nspriteno = 0,0\n",
         "Error reading the sprite file none.sff: No such file or directory"},
        {"no type", File("[BG a]\nspriteno = 0,0\n"), "Missing type in BG a"},
        {"a type beginning with s", File("[BG a]\ntype = sprite\nspriteno = 0,0\n"),
         "Invalid type: sprite in BG a"},
        {"one sprite number", File("[BG a]\ntype = normal\nspriteno = 5\n"),
         "Invalid number of args for spriteno in BG a"},
        {"neither sprite nor action", File("[BG a]\ntype = parallax\nwidth = 10,20\n"),
         "Either spriteno or actionno must be specified in BG a"},
        {"unknown transparency", File("[BG a]\ntype = normal\nspriteno = 0,0\ntrans = glow\n"),
         "Invalid argument: trans = glow in BG a"},
        {"missing sprite", File("[BG a]\ntype = normal\nspriteno = 9,9\n"),
         "Sprite doesn't exist: 9,9\nError adding BG sprite 9,9 for BG a"},
        {"missing action", File("[BG a]\ntype = anim\nactionno = 77\n"), "Error adding BG anim 77 for BG a"},
        {"parallax without widths", File("[BG a]\ntype = parallax\nspriteno = 1,0\n"),
         "Missing or invalid width or xscale for parallax in BG a."},
        {"animated parallax by xscale", File("[BG a]\ntype = parallax\nactionno = 10\nxscale = 1,2\n"),
         "Animated parallax not supported when using xscale parameter in BG a."},
        {"controller without type", File("[BG a]\ntype = dummy\n[BGCtrlDef c]\n[BGCtrl x]\ntime = 1\n"),
         "1/1 BGCtrl x: Missing \"type\" parameter.\nError reading bg control data"},
        {"unknown controller type", File("[BG a]\ntype = dummy\n[BGCtrlDef c]\n[BGCtrl x]\ntype = wiggle\n"),
         "Invalid ctrl type: wiggle\nError reading bg control data"},
        // Sizes from the file are bounded before they size the parallax rows.
        {"parallax rows too wide",
         File("[BG a]\ntype = parallax\nspriteno = 1,0\nwidth = 100000000,100000000\n"),
         "Can't init parallax in BG a."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(c.text);
        EXPECT_EQ(l.bg, nullptr);
        EXPECT_NE(l.log.find(c.message), std::string::npos) << l.log;
    }
}

TEST_F(BGReadTest, ElementKindsAndDefaults) {
    Loaded l(File("[BG a]\ntype = Nonsense\nspriteno = 0,0\n"
                  "[BG b]\ntype = normal\nactionno = 10\n"
                  "[BG c]\ntype = anim\nspriteno = 2,0\n"
                  "[BG d]\ntype = high\nspriteno = 2,0\n"
                  "[BG e]\ntype = h\nactionno = 11\n"
                  "[BG f]\ntype = dummy\n"
                  "[BG g]\ntype = normal\nspriteno = 0,0\ntrans = add\nlayerno = 1\nid = 4\n"
                  "[BG h]\ntype = normal\nspriteno = 0,0\ntrans = sub\nmask = 0\nalpha = 100,50\n"
                  "[BG i]\ntype = normal\nspriteno = 0,0\nwindow = 10,20,5,8\n"
                  "[BG j]\ntype = normal\nspriteno = 0,0\nmaskwindow = 10,20,5,8\n"
                  "[BG k]\ntype = parallax\nspriteno = 1,0\nxscale = 1,3\n"
                  "[BG l]\ntype = anim\nactionno = 10\ntile = 1,1\ntilespacing = 0,4\n"
                  "[BGdefinitely not an element]\n"));
    ASSERT_NE(l.bg, nullptr) << l.log;
    ASSERT_EQ(l.bg->elemCount, 12);
    EXPECT_EQ(l.E(0).kind, BGELEM_NORMAL) << "any type beginning with n";
    EXPECT_EQ(l.E(0).deltaX, -1.0f) << "delta defaults to 1, stored negated";
    EXPECT_EQ(l.E(0).scaleStartX, 1.0f);
    EXPECT_EQ(l.E(0).zoomDelta, 1.0f);
    EXPECT_EQ(l.E(0).trans, -1) << "the sprite's own blending";
    EXPECT_EQ(l.E(0).mask, 0);
    EXPECT_EQ(l.E(0).spriteW, 8);
    EXPECT_EQ(l.E(0).enabled, 1);
    EXPECT_EQ(l.E(1).kind, BGELEM_ANIM) << "normal with only an action";
    EXPECT_EQ(l.E(1).hasAnim, 1);
    EXPECT_EQ(l.E(2).kind, BGELEM_NORMAL) << "anim with only a sprite";
    EXPECT_EQ(l.E(3).kind, BGELEM_KIND2);
    EXPECT_EQ(l.E(3).spriteSlot >= 0, true);
    EXPECT_EQ(l.E(4).hasAnim, 1);
    EXPECT_EQ(l.E(5).kind, BGELEM_DUMMY);
    EXPECT_EQ(l.E(5).spriteSlot, -1);
    EXPECT_EQ(l.E(6).trans, BLEND_ADDFACTORS);
    EXPECT_EQ(l.E(6).alphaSrc, 256);
    EXPECT_EQ(l.E(6).alphaDst, 256);
    EXPECT_EQ(l.E(6).mask, 1) << "masked by default when added";
    EXPECT_EQ(l.E(6).layer, 1);
    EXPECT_EQ(l.E(6).id, 4);
    EXPECT_EQ(l.E(7).trans, BLEND_SUB);
    EXPECT_EQ(l.E(7).mask, 0);
    EXPECT_EQ(l.E(7).alphaSrc, 100);
    EXPECT_EQ(l.E(7).alphaDst, 50);
    // window = 10,20,5,8: corners sorted, the far ones exclusive.
    EXPECT_EQ(l.E(8).window, 1);
    EXPECT_EQ(l.E(8).windowFromKey, 1);
    EXPECT_EQ(l.E(8).winX1, 5);
    EXPECT_EQ(l.E(8).winX2, 11);
    EXPECT_EQ(l.E(8).winY1, 8);
    EXPECT_EQ(l.E(8).winY2, 21);
    // maskwindow is taken as it is.
    EXPECT_EQ(l.E(9).windowFromKey, 0);
    EXPECT_EQ(l.E(9).winX1, 10);
    EXPECT_EQ(l.E(9).winX2, 5);
    // xscale: widths of the sprite's width, rows copied; no vertical tiling.
    EXPECT_EQ(l.E(10).topWidth, 8);
    EXPECT_EQ(l.E(10).bottomWidth, 24);
    EXPECT_EQ(l.E(10).widthRatio, 3);
    EXPECT_EQ(l.E(10).directWidth, 0);
    EXPECT_EQ(l.E(10).centreAnchor, 1);
    ASSERT_EQ(l.E(10).rows.count, 4);
    EXPECT_EQ(l.E(10).rows.width[3], 8);
    // An animation with a spacing below 1 does not tile in that axis.
    EXPECT_EQ(l.E(11).tileX, 0);
    EXPECT_EQ(l.E(11).tileY, 1);
}

// A background keeps at most 1024 elements: 20 000 tiled ones (heavy but legal content) would
// take seconds a frame to draw. The status log says how many there were.
TEST_F(BGReadTest, AtMost1024ElementsAreKept) {
    if (!StatusLog_Get()) {
        ASSERT_EQ(StatusLog_Open(), 1);
    }
    for (int count : {1024, 1025, 20000}) {
        SCOPED_TRACE(count);
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "[BG e" + std::to_string(i) +
                    "]\ntype = normal\nspriteno = 0,0\ntile = 1,1\nid = " + std::to_string(i) + "\n";
        TextRing_SetPrintf("%s", StatusLog_Ring(), "");
        Loaded l(File(text));
        ASSERT_NE(l.bg, nullptr) << l.log;
        EXPECT_EQ(l.bg->elemCount, 1024);
        EXPECT_EQ(l.E(1023).id, 1023);
        char log[4096] = "";
        TextRing_CopyTail(sizeof log, -1, StatusLog_Ring(), log);
        const std::string warning = "Warning: the background [BGDef] has " + std::to_string(count) +
                                    " elements; the first 1024 are kept\n";
        EXPECT_EQ(std::string(log).find(warning) != std::string::npos, count > 1024) << log;
    }
}

TEST_F(BGReadTest, CallerSetsAndClearColour) {
    {
        Loaded l(File("[BG a]\ntype = normal\nspriteno = 0,0\n"));
        ASSERT_NE(l.bg, nullptr);
        EXPECT_EQ(l.bg->ownsSprites, 1);
        EXPECT_EQ(l.bg->ownsAnims, 1) << "the file's own actions";
        EXPECT_EQ(l.bg->clearR, -1);
    }
    {
        Loaded l("[BGdef]\nspr = bg.sff\nbgclearcolor = 10,20,30\n[BG a]\ntype = dummy\n");
        ASSERT_NE(l.bg, nullptr);
        EXPECT_EQ(l.bg->clearR, 10);
        EXPECT_EQ(l.bg->clearB, 30);
        EXPECT_EQ(l.bg->anims, nullptr) << "no action groups";
    }
    {
        Loaded l("[BGdef]\nspr = bg.sff\nbgclearcolor = 10,20,30\ndebugbg = 1\n[BG a]\ntype = dummy\n");
        ASSERT_NE(l.bg, nullptr);
        EXPECT_EQ(l.bg->clearR, 255) << "debugbg sets magenta and bgclearcolor is not read";
        EXPECT_EQ(l.bg->clearG, 0);
        EXPECT_EQ(l.bg->clearB, 255);
    }
    // The motif's way: its own sprite set and no spr.
    SprSet *set = SFF_Load(kSprites);
    ASSERT_NE(set, nullptr);
    TxtParse *tp = mt::OpenText("m.def", "[TitleBGdef]\n[TitleBG x]\ntype = normal\nspriteno = 2,0\n");
    const SceneScreen screen = mt::ScreenOf(tkt::Match().imports.host);
    BGDef *bg = BG_ReadDef(tp, "TitleBG", "data/", set, nullptr, &screen);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->sprites, set);
    EXPECT_EQ(bg->ownsSprites, 0);
    BG_Free(bg);
    TP_Free(tp);
    SprSet_Free(set);
}

// Rows of a directly given parallax: row i of h takes top + (bottom - top) x i / (h - 1), source
// pixel (width x x) / row width; a sprite one row high takes the top width.
TEST_F(BGReadTest, ParallaxRowPreparation) {
    Loaded l(
        File("[BG a]\ntype = parallax\nspriteno = 1,0\nwidth = 16,40\n"
             "[BG b]\ntype = parallax\nspriteno = 3,0\nparalwidth = 12,30\n"
             "[BG c]\ntype = parallax\nspriteno = 1,0\nwidth = 4,-4\nyscalestart = 50\nyscaledelta = 10\n"));
    ASSERT_NE(l.bg, nullptr) << l.log;
    const BGParallaxRows &r = l.E(0).rows;
    ASSERT_EQ(r.count, 4);
    const int widths[] = {16, 24, 32, 40};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(r.width[i], widths[i]);
        const uint8_t *row = r.pixels + r.start[i];
        for (int x = 0; x < r.width[i]; ++x)
            ASSERT_EQ(row[x], i + 1) << "every pixel of row i has the row's colour";
    }
    EXPECT_EQ(l.E(0).directWidth, 1);
    EXPECT_EQ(l.E(0).centreAnchor, 1);
    EXPECT_FLOAT_EQ(l.E(0).widthRatio, 2.5f);
    // One row: the top width, not a division by zero.
    ASSERT_EQ(l.E(1).rows.count, 1);
    EXPECT_EQ(l.E(1).rows.width[0], 12);
    EXPECT_EQ(l.E(1).centreAnchor, 0);
    // Widths below 1 make empty rows.
    const int shrinking[] = {4, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(l.E(2).rows.width[i], shrinking[i]) << i;
    EXPECT_FLOAT_EQ(l.E(2).yScaleStart, 0.5f);
    EXPECT_FLOAT_EQ(l.E(2).yScaleDelta, -0.1f);
}

// ---- controllers and the tick ----------------------------------------------------------

TEST_F(BGReadTest, ControllersAndTheTick) {
    Loaded l(File("[BG a]\ntype = anim\nactionno = 10\nid = 1\n"
                  "[BG b]\ntype = dummy\nid = 2\n"
                  "[BG c]\ntype = dummy\nid = 3\nsin.x = 10,8,0\n"
                  "[BGCtrlDef once]\nctrlid = 2\n"
                  "[BGCtrl first]\ntype = posadd\ntime = -1\nx = 5\n"
                  "[BGCtrl later]\ntype = posset\ntime = -1\nx = 100\n"
                  "[BGCtrlDef loop]\nlooptime = 4\n"
                  "[BGCtrl blink]\ntype = visible\nctrlid = 1\ntime = 1,2\nvalue = 0\n"
                  "[BGCtrl shove]\ntype = velset\nctrlid = 3\ntime = 0\nx = 2\ny = 1\n"
                  "[BGCtrl stop]\ntype = enable\nctrlid = 1, 3\ntime = 3\nvalue = 0\n"));
    ASSERT_NE(l.bg, nullptr) << l.log;
    ASSERT_EQ(l.bg->ctrlCount, 5);
    BGDef *bg = l.bg;
    EXPECT_EQ(bg->ctrls[0].ids[0], 2) << "the definition's ctrlid";
    EXPECT_EQ(bg->ctrls[0].loopTime, -1);
    EXPECT_EQ(bg->ctrls[2].loopTime, 4);
    EXPECT_EQ(bg->ctrls[4].ids[1], 3);
    EXPECT_EQ(bg->ctrls[4].ids[2], -1);
    BG_Tick(bg); // tick 0: the time -1 controllers, the velocity set at time 0
    EXPECT_EQ(l.E(1).ctrlOffsetX, 100) << "the later posset overrides the earlier posadd";
    EXPECT_EQ(l.E(0).ctrlOffsetX, 0) << "only the listed ids";
    EXPECT_EQ(l.E(2).ctrlOffsetX, 2) << "the velocity moves it at once";
    EXPECT_EQ(l.E(2).sinTimeX, 1);
    BG_Tick(bg); // timer 1: invisible
    EXPECT_EQ(l.E(0).visible, 0);
    EXPECT_EQ(l.E(1).ctrlOffsetX, 100) << "time -1 acts on the first tick only";
    BG_Tick(bg); // timer 2
    BG_Tick(bg); // timer 3: disabled
    EXPECT_EQ(l.E(0).enabled, 0);
    EXPECT_EQ(l.E(2).enabled, 0);
    const int clock = l.E(0).anim.clock, sine = l.E(2).sinTimeX;
    const float moved = l.E(2).ctrlOffsetX;
    BG_Tick(bg); // the loop of 4 starts again at 0
    EXPECT_EQ(l.E(0).anim.clock, clock) << "a disabled element's animation stands";
    EXPECT_EQ(l.E(2).sinTimeX, sine) << "and its sine time";
    EXPECT_EQ(l.E(2).ctrlOffsetX, moved + 2) << "but it still moves by its controller velocity";
    EXPECT_EQ(bg->ctrls[2].timer, 1) << "looptime 4 wrapped the timer";
    EXPECT_EQ(bg->tick, 5);
    // A reset brings everything back, and the time -1 controllers act again.
    BG_Reset(bg);
    EXPECT_EQ(l.E(0).enabled, 1);
    EXPECT_EQ(l.E(0).visible, 1);
    EXPECT_EQ(l.E(2).ctrlOffsetX, 0);
    EXPECT_EQ(l.E(2).ctrlVelX, 0);
    EXPECT_EQ(l.E(2).sinTimeX, 0);
    EXPECT_EQ(bg->tick, 0);
    BG_Tick(bg);
    EXPECT_EQ(l.E(1).ctrlOffsetX, 100);
}

TEST_F(BGReadTest, AnimAndSineControllers) {
    Loaded l(File("[BG a]\ntype = anim\nactionno = 10\n"
                  "[BGCtrlDef d]\n[BGCtrl swap]\ntype = anim\ntime = 2\nvalue = 11\n"
                  "[BGCtrl wave]\ntype = siny\ntime = 0\nvalue = 4,20,5\n"));
    ASSERT_NE(l.bg, nullptr) << l.log;
    BG_Tick(l.bg);
    EXPECT_EQ(l.E(0).sinAmpY, 4);
    EXPECT_EQ(l.E(0).sinPeriodY, 20);
    EXPECT_EQ(l.E(0).sinPhaseY, 5);
    EXPECT_EQ(l.E(0).action, 10);
    BG_Tick(l.bg);
    BG_Tick(l.bg);
    EXPECT_EQ(l.E(0).action, 11);
    EXPECT_EQ(l.E(0).anim.clock, 1) << "switched, rewound and advanced once";
}

TEST_F(BGReadTest, ViewOfTheCamera) {
    Loaded l(File("[BG a]\ntype = normal\nspriteno = 0,0\nstart = 10,20\ndelta = 0.5,0.25\nvelocity = 1,0\n"
                  "scaledelta = 0.01,0\nwindow = 0,0,99,49\nwindowdelta = 1,0\n"
                  "[BG b]\ntype = normal\nspriteno = 0,0\nstart = 3,4\npositionlink = 1\n"
                  "[BG c]\ntype = normal\nspriteno = 0,0\nsin.y = 6,8,2\n"
                  "[BG d]\ntype = parallax\nspriteno = 1,0\nwidth = 8,8\nyscalestart = 50\nyscaledelta = 10\n"
                  "[BG e]\ntype = normal\nspriteno = 0,0\nstart = 40,0\nzoomdelta = 0.5\n"));
    ASSERT_NE(l.bg, nullptr) << l.log;
    BGDef *bg = l.bg;
    bg->tick = 4;
    BG_UpdateView(bg, 100, 40, 1, 2, 1, 0, 0);
    // x = start + velocity x tick - delta x camera + the call's offset.
    EXPECT_FLOAT_EQ(l.E(0).x, 10 + 4 - 50 + 1);
    EXPECT_FLOAT_EQ(l.E(0).y, 20 - 10 + 2);
    EXPECT_FLOAT_EQ(l.E(0).scaleX, 1 - 0.01f * (4 - 50)) << "scale grows against the movement";
    EXPECT_FLOAT_EQ(l.E(0).viewX1, 1 + (0 - 100));
    EXPECT_FLOAT_EQ(l.E(0).viewX2, 1 + (100 - 100));
    // Linked: the last unlinked element's start + movement, plus its own start.
    EXPECT_FLOAT_EQ(l.E(1).x, (10 + 4 - 50) + 3 + 1);
    EXPECT_FLOAT_EQ(l.E(1).y, (20 - 10) + 4 + 2);
    // sin(2 pi (time + phase) / period) x amplitude: time 0, phase 2 of 8 is a quarter turn.
    EXPECT_NEAR(l.E(2).y, 6 - 40 + 2, 1e-4);
    // y-scale factor 1 / (yscalestart + camera y x yscaledelta).
    EXPECT_FLOAT_EQ(l.E(3).yScaleFactor, 1 / (0.5f + 40 * 0.1f));
    BG_UpdateView(bg, 0, -5, 0, 0, 1, 0, 0);
    EXPECT_EQ(l.E(3).yScaleFactor, 1000000.0f) << "a factor at or below 0";
    // Zoom about its centre, scaled by zoomdelta: E = (2 - 1) x 0.5 + 1.
    BG_UpdateView(bg, 0, 0, 0, 0, 2, 10, 0);
    EXPECT_FLOAT_EQ(l.E(4).x, 10 + 1.5f * (40 - 10));
    EXPECT_FLOAT_EQ(l.E(4).scaleX, 1.5f);
    BG_SetCamera(bg, 2, 3);
    EXPECT_EQ(l.E(4).drawScaleY, 3);
    // Old stages: their windows move to centre-relative.
    BG_MarkOldVersion(bg);
    BG_ShiftWindows(160, bg);
    EXPECT_EQ(bg->oldVersion, 1);
    EXPECT_EQ(l.E(0).oldVersion, 1);
    EXPECT_EQ(l.E(0).winX1, -160);
    EXPECT_EQ(l.E(0).windowShifted, 1);
    EXPECT_EQ(BG_FindElemById(bg, 0), &l.E(0));
    EXPECT_EQ(BG_FindElemById(bg, 9), nullptr);
}

TEST(BGTileFmod, RemainderInTheHalfOpenRangeBelowZero) {
    struct Case {
        float a, b, want;
    } cases[] = {{0, 10, 0},    {5, 10, -5},  {25, 10, -5}, {-5, 10, -5},
                 {-25, 10, -5}, {-20, 10, 0}, {3, -4, -1}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(BG_TileFmod(c.a, c.b), c.want) << c.a << " by " << c.b;
}

// ---- drawing ----------------------------------------------------------------------

class BGDrawTest : public rt::RenderEnv {
  protected:
    void SetUp() override {
        rt::RenderEnv::SetUp();
        WriteSprites();
    }
    // Loads, views at the origin with draw scale 1, and draws layer 0.
    void Draw(Loaded &l) {
        ASSERT_NE(l.bg, nullptr) << l.log;
        BG_UpdateView(l.bg, 0, 0, 0, 0, 1, 0, 0);
        BG_SetCamera(l.bg, 1, 1);
        BG_DrawLayer(l.bg, 0);
    }
    int CountColour(int index) const {
        const uint16_t want = mt::Colour565(index);
        int n = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                n += px(x, y) == want;
        return n;
    }
    mt::TestHost host{320, 240};
};

TEST_F(BGDrawTest, ElementsArePlacedFromTheScreenCentre) {
    Loaded l(File("[BG a]\ntype = normal\nspriteno = 2,0\nstart = 10,50\n"
                  "[BG front]\ntype = normal\nspriteno = 0,0\nlayerno = 1\n"));
    Draw(l);
    int x1, y1, x2, y2;
    ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
    // The 16 x 16 square's axis (8, 8) lands at (160 + 10, 50).
    EXPECT_EQ(x1, 162);
    EXPECT_EQ(y1, 42);
    EXPECT_EQ(x2, 177);
    EXPECT_EQ(y2, 57);
    EXPECT_EQ(CountColour(5), 0) << "layer 1 is not drawn with layer 0";
    BG_DrawLayer(l.bg, 1);
    EXPECT_EQ(CountColour(5), 64);
}

// A background is laid out across the screen it was read with (a screen's, a
// storyboard's or a stage's), whatever host the match has: the square at start 10, 50 lands
// from the centre of that screen.
TEST_F(BGDrawTest, EachBackgroundTakesTheScreenOfTheHostItWasReadWith) {
    double narrowWidth = 200;
    tkt::HostValues narrowValues = host.values;
    narrowValues.screenWidth = &narrowWidth;
    MatchHost narrow = host.host; // the match keeps the fixture's 320-wide screen
    tkt::ReadHostValues(&narrow, &narrowValues);
    const struct Case {
        const char *what;
        const MatchHost *host;
        int left;
    } cases[] = {{"a 320-wide screen", &host.host, 162},
                 {"a 200-wide screen", &narrow, 102},
                 {"no host: the neutral 320-wide screen", nullptr, 162}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fillTarget(0);
        Loaded l(File("[BG a]\ntype = normal\nspriteno = 2,0\nstart = 10,50\n"), "BG", c.host);
        Draw(l);
        int x1, y1, x2, y2;
        ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
        EXPECT_EQ(x1, c.left);
        EXPECT_EQ(x2, c.left + 15);
    }
}

// A posadd controller moves its elements by its x and y on every tick its time window covers,
// and the moves add up: the element is drawn that much farther after each such tick and stays
// where it got to outside the window. A looptime (the definition's, or the third value of
// `time`) opens the window again; an axis the controller leaves out does not move; two posadds
// in one tick both add; one of time -1 adds once; one for another id moves nothing. The
// element, the 8 x 8 square at start 0, 20, is drawn from 160 + x, 20 + y.
TEST_F(BGDrawTest, PosAddMovesTheElementOnEveryTickOfItsWindow) {
    struct Case {
        const char *what;
        const char *controllers;
        std::vector<std::pair<int, int>> moved; // x, y after each tick
    };
    const Case cases[] = {
        {"every tick",
         "[BGCtrlDef d]\n[BGCtrl c]\ntype = posadd\ntime = 0, 100\nx = 3\ny = 2\n",
         {{3, 2}, {6, 4}, {9, 6}, {12, 8}, {15, 10}}},
        {"ticks 2 to 4",
         "[BGCtrlDef d]\n[BGCtrl c]\ntype = posadd\ntime = 2, 4\nx = 5\ny = -1\n",
         {{0, 0}, {0, 0}, {5, -1}, {10, -2}, {15, -3}, {15, -3}, {15, -3}}},
        {"tick 0 of every 3 (the definition's looptime)",
         "[BGCtrlDef d]\nlooptime = 3\n[BGCtrl c]\ntype = posadd\ntime = 0\nx = 4\n",
         {{4, 0}, {4, 0}, {4, 0}, {8, 0}, {8, 0}, {8, 0}, {12, 0}}},
        {"ticks 1 and 2 of every 4 (looptime in time)",
         "[BGCtrlDef d]\n[BGCtrl c]\ntype = posadd\ntime = 1, 2, 4\nx = -2\ny = 1\n",
         {{0, 0}, {-2, 1}, {-4, 2}, {-4, 2}, {-4, 2}, {-6, 3}, {-8, 4}, {-8, 4}}},
        {"x alone",
         "[BGCtrlDef d]\n[BGCtrl c]\ntype = posadd\ntime = 0, 100\nx = 2\n",
         {{2, 0}, {4, 0}, {6, 0}}},
        {"y alone",
         "[BGCtrlDef d]\n[BGCtrl c]\ntype = posadd\ntime = 0, 100\ny = 3\n",
         {{0, 3}, {0, 6}, {0, 9}}},
        {"two in one tick",
         "[BGCtrlDef d]\n[BGCtrl one]\ntype = posadd\ntime = 0, 100\nx = 1\n"
         "[BGCtrl ten]\ntype = posadd\ntime = 0, 100\nx = 10\n",
         {{11, 0}, {22, 0}, {33, 0}}},
        {"time -1", "[BGCtrlDef d]\n[BGCtrl c]\ntype = posadd\ntime = -1\nx = 7\n", {{7, 0}, {7, 0}, {7, 0}}},
        {"another id",
         "[BGCtrlDef d]\nctrlid = 2\n[BGCtrl c]\ntype = posadd\ntime = 0, 100\nx = 7\n",
         {{0, 0}, {0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(File(std::string("[BG a]\ntype = normal\nspriteno = 0,0\nstart = 0,20\nid = 1\n") +
                      c.controllers));
        ASSERT_NE(l.bg, nullptr) << l.log;
        for (size_t tick = 0; tick < c.moved.size(); ++tick) {
            SCOPED_TRACE(::testing::Message() << "after tick " << tick + 1);
            BG_Tick(l.bg);
            fillTarget(0);
            Draw(l);
            int x1, y1, x2, y2;
            ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
            EXPECT_EQ(x1, 160 + c.moved[tick].first);
            EXPECT_EQ(y1, 20 + c.moved[tick].second);
            EXPECT_EQ(x2 - x1, 7);
            EXPECT_EQ(y2 - y1, 7);
        }
        // A reset puts the element back where it started.
        BG_Reset(l.bg);
        fillTarget(0);
        Draw(l);
        int x1, y1, x2, y2;
        ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
        EXPECT_EQ(x1, 160);
        EXPECT_EQ(y1, 20);
    }
}

TEST_F(BGDrawTest, DisabledAndInvisibleElementsDrawNothing) {
    Loaded l(File("[BG a]\ntype = normal\nspriteno = 0,0\n"
                  "[BG b]\ntype = normal\nspriteno = 0,0\ntile = 1,1\n"
                  "[BG c]\ntype = parallax\nspriteno = 1,0\nwidth = 8,16\n"
                  "[BG d]\ntype = anim\nactionno = 11\n"));
    ASSERT_NE(l.bg, nullptr) << l.log;
    for (int hide = 0; hide < 2; ++hide) {
        SCOPED_TRACE(hide ? "invisible" : "disabled");
        for (int i = 0; i < l.bg->elemCount; ++i) {
            l.E(i).enabled = hide ? 1 : 0;
            l.E(i).visible = hide ? 0 : 1;
        }
        fillTarget(0);
        Draw(l);
        EXPECT_EQ(countNot(0), 0);
    }
}

TEST_F(BGDrawTest, ClearColourAndWindows) {
    Loaded l("[BGdef]\nspr = bg.sff\nbgclearcolor = 255,0,0\n"
             "[BG a]\ntype = normal\nspriteno = 0,0\ntile = 1,1\nmaskwindow = -10,20,9,29\n");
    Draw(l);
    // Cleared red, the tiled squares only inside the window: a maskwindow is centre-relative and
    // taken as it is (x 150 up to 169, y 20 up to 29, the far corners exclusive).
    EXPECT_EQ(px(0, 0), rt::rgb(31, 0, 0));
    EXPECT_EQ(CountColour(5), 19 * 9);
    EXPECT_EQ(px(150, 20), mt::Colour565(5));
    EXPECT_EQ(px(168, 28), mt::Colour565(5));
    EXPECT_EQ(px(149, 20), rt::rgb(31, 0, 0));
    EXPECT_EQ(px(169, 20), rt::rgb(31, 0, 0));
    EXPECT_EQ(g_RenderClip.x2, 320) << "the clip comes back";
}

TEST_F(BGDrawTest, TilingCases) {
    struct Case {
        const char *what;
        const char *keys;
        int pixels; // of colour 5
    } cases[] = {
        {"one copy", "tile = 0,0", 64},
        {"three copies across", "tile = 3,0\ntilespacing = 2,0", 3 * 64},
        {"endless across one row", "tile = 1,0\nstart = 0,100", 320 * 8},
        {"endless both ways", "tile = 1,1", 320 * 240},
        {"endless with a gap", "tile = 1,0\ntilespacing = 8,0\nstart = -3,100", 160 * 8},
        {"a step below one pixel draws nothing", "tile = 1,0\nscalestart = 0.05,1", 0},
        {"the second copy beyond the edge: one copy", "tile = 3,0\nstart = 155,0\ntilespacing = 10,0", 5 * 8},
        {"finite copies walking left", "tile = 4,0\ntilespacing = -18,0\nstart = 0,100", 4 * 64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(File(std::string("[BG a]\ntype = normal\nspriteno = 0,0\nmask = 1\n") + c.keys + "\n"));
        fillTarget(0);
        Draw(l);
        EXPECT_EQ(CountColour(5), c.pixels);
    }
}

// Steps and counts from the file cannot make the drawing walk forever: a step pointing left
// repeats endlessly on the same lattice, and copies that never reach the screen are not visited.
// Each case draws in a child process that must finish within seconds with the pixels counted.
TEST_F(BGDrawTest, TiledWalksEndOnTheirOwn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char *what;
        const char *keys;
        int pixels; // of colour 5
    } cases[] = {
        {"endless with a negative step", "tile = 1,0\ntilespacing = -16,0\nstart = 0,100", 320 * 8},
        {"two billion copies from far left", "tile = 2000000000,0\nstart = -100000000,50", 320 * 8},
        {"two billion copies walking left from far right",
         "tile = 2000000000,0\ntilespacing = -16,0\n"
         "start = 100000000,50",
         320 * 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(File(std::string("[BG a]\ntype = normal\nspriteno = 0,0\n") + c.keys + "\n"));
        ASSERT_NE(l.bg, nullptr) << l.log;
        EXPECT_EXIT(
            {
                alarm(10);
                fillTarget(0);
                Draw(l);
                std::exit(CountColour(5) == c.pixels ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(BGDrawTest, ParallaxRowsFollowTheCamera) {
    Loaded l(File("[BG a]\ntype = parallax\nspriteno = 1,0\nstart = 0,100\nwidth = 16,40\n"));
    ASSERT_NE(l.bg, nullptr) << l.log;
    // Row i (colour i + 1) is 16 + 8i wide; its centre moves by A x w_i / w_0 (A = -camera x).
    for (float camera : {0.0f, 10.0f}) {
        SCOPED_TRACE(camera);
        fillTarget(0);
        BG_UpdateView(l.bg, camera, 0, 0, 0, 1, 0, 0);
        BG_SetCamera(l.bg, 1, 1);
        BG_DrawLayer(l.bg, 0);
        for (int i = 0; i < 4; ++i) {
            const int w = 16 + 8 * i;
            const double centre = 160 - camera * w / 16.0;
            const int start = (int)(centre - w / 2.0);
            SCOPED_TRACE(i);
            EXPECT_EQ(px(start, 100 + i), mt::Colour565(i + 1));
            EXPECT_EQ(px(start + w - 1, 100 + i), mt::Colour565(i + 1));
            EXPECT_EQ(px(start - 1, 100 + i), 0);
            EXPECT_EQ(px(start + w, 100 + i), 0);
        }
        EXPECT_EQ(countNot(0), 16 + 24 + 32 + 40);
    }
}

TEST_F(BGDrawTest, ParallaxScaleTileAndMask) {
    // Drawn at scale 2: each sprite row takes two screen rows and twice its width.
    Loaded l(
        File("[BG a]\ntype = parallax\nspriteno = 1,0\nstart = 0,20\nwidth = 8,8\n"
             "[BG b]\ntype = parallax\nspriteno = 4,0\nstart = 0,100\nwidth = 10,10\ntile = 1,0\nmask = 1\n"
             "[BG c]\ntype = parallax\nspriteno = 4,0\nstart = 0,110\nwidth = 10,10\nmask = 0\n"));
    ASSERT_NE(l.bg, nullptr) << l.log;
    BG_UpdateView(l.bg, 0, 0, 0, 0, 1, 0, 0);
    BG_SetCamera(l.bg, 2, 2);
    const uint16_t blue = rt::rgb(0, 0, 31);
    fillTarget(blue);
    BG_DrawLayer(l.bg, 0);
    for (int y = 40; y < 48; ++y) {
        EXPECT_EQ(px(152, y), mt::Colour565((y - 40) / 2 + 1)) << y;
        EXPECT_EQ(px(167, y), mt::Colour565((y - 40) / 2 + 1)) << y;
    }
    EXPECT_EQ(px(151, 40), blue);
    EXPECT_EQ(px(168, 40), blue);
    EXPECT_EQ(px(160, 48), blue);
    // Tiled with the mask: every 20-pixel period shows 10 pixels of colour 9 and keeps the blue
    // under the other 10.
    int nine = 0, kept = 0;
    for (int x = 0; x < 320; ++x) {
        nine += px(x, 200) == mt::Colour565(9);
        kept += px(x, 200) == blue;
    }
    EXPECT_EQ(nine, 160);
    EXPECT_EQ(kept, 160);
    // Without the mask colour 0 is drawn too, once.
    EXPECT_EQ(px(150, 225), mt::Colour565(0));
    EXPECT_EQ(px(159, 225), mt::Colour565(0));
    EXPECT_EQ(px(160, 225), mt::Colour565(9));
    EXPECT_EQ(px(169, 225), mt::Colour565(9));
    EXPECT_EQ(px(149, 225), blue);
    EXPECT_EQ(px(170, 225), blue);
}

TEST_F(BGDrawTest, SoftwareParallaxOnlyFor8BitSpritesOn16BitTargets) {
    Loaded l(File("[BG a]\ntype = parallax\nactionno = 11\nstart = 0,100\nwidth = 8,16\n"
                  "[BG b]\ntype = parallax\nspriteno = 1,0\nstart = 0,100\nwidth = 8,16\n"));
    ASSERT_NE(l.bg, nullptr) << l.log;
    l.E(1).enabled = 0;
    Draw(l);
    EXPECT_EQ(countNot(0), 0) << "an animated parallax element";
    l.E(0).enabled = 0;
    l.E(1).enabled = 1;
    SpriteRec *rec = SprSet_GetSprite(l.bg->sprites, l.E(1).spriteSlot);
    rec->depth = 24;
    Draw(l);
    EXPECT_EQ(countNot(0), 0) << "a sprite that is not indexed";
    rec->depth = 8;
    SprSet *wide = RenderTarget_Create(32, 320, 240);
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(Render_SelectTarget(wide, 0), 1);
    SDL_Surface *s = RenderTarget_GetSurface(wide, 0);
    SDL_FillRect(s, nullptr, 0);
    Draw(l);
    int drawn = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            drawn += ((const uint32_t *)((const uint8_t *)s->pixels + y * s->pitch))[x] != 0;
    EXPECT_EQ(drawn, 0) << "a 32-bit target";
    Render_SelectTarget(target, 0);
    SprSet_Free(wide);
    Draw(l);
    EXPECT_GT(countNot(0), 0) << "and the same element on the 16-bit target";
}

} // namespace

namespace {

// Backgrounds whose numbers are edge values (huge, tiny, negative, zero) read, tick, view and
// draw in a child process that must finish within seconds without a sanitizer report. Files
// that are refused name their reason; the test needs most of them to load.
TEST_F(BGDrawTest, EdgeValuesFromTheFileAreSafe) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *values[] = {"0",      "1",          "-1",          "0.5",        "3",
                            "-7",     "1000000000", "-1000000000", "2147483647", "-2147483648",
                            "0.0001", "1e30",       "-1e30",       "65535"};
    const int n = (int)(sizeof values / sizeof values[0]);
    const char *keys[] = {"start",      "delta",       "tile",     "tilespacing", "scalestart",
                          "scaledelta", "velocity",    "window",   "maskwindow",  "sin.x",
                          "sin.y",      "windowdelta", "zoomdelta"};
    static const char *types[] = {"normal\nspriteno = 0,0",
                                  "normal\nspriteno = 4,0",
                                  "anim\nactionno = 10",
                                  "parallax\nspriteno = 1,0\nwidth",
                                  "parallax\nspriteno = 4,0\nparalwidth",
                                  "parallax\nspriteno = 1,0\nxscale"};
    uint32_t seed = 2024;
    auto next = [&]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    std::vector<std::unique_ptr<Loaded>> loaded;
    int refused = 0;
    for (int file = 0; file < 40; ++file) {
        std::string text = "[BGdef]\nspr = bg.sff\n";
        for (int i = 0; i < 4; ++i) {
            const int t = (int)(next() % 6);
            text += "[BG e" + std::to_string(i) + "]\ntype = " + types[t];
            if (t >= 3) text += std::string(" = ") + values[next() % n] + "," + values[next() % n];
            text += "\n";
            for (const char *k : keys)
                if (next() % 3 == 0)
                    text += std::string(k) + " = " + values[next() % n] + "," + values[next() % n] + "," +
                            values[next() % n] + "," + values[next() % n] + "\n";
            text += "mask = " + std::to_string(next() % 2) + "\n";
        }
        text += "[BGCtrlDef c]\nlooptime = 7\n[BGCtrl v]\ntype = veladd\ntime = 0,3\nx = 1e30\ny = -1e30\n"
                "[BGCtrl s]\ntype = sinx\ntime = 2\nvalue = 1e9,0.0001,-1e9\n";
        text += kActions;
        auto l = std::make_unique<Loaded>(text);
        if (l->bg)
            loaded.push_back(std::move(l));
        else {
            ++refused;
            EXPECT_FALSE(l->log.empty()) << "a refusal names its reason";
        }
    }
    EXPECT_GE(loaded.size(), 15u) << refused << " refused";
    auto run = [&]() {
        const float cameras[4][2] = {{0, 0}, {1e9f, -1e9f}, {-300, 40}, {1e30f, 1e30f}};
        for (auto &l : loaded)
            for (const auto &c : cameras) {
                BG_Tick(l->bg);
                BG_UpdateView(l->bg, c[0], c[1], 0, 0, 1, 0, 0);
                BG_SetCamera(l->bg, 2, 2);
                BG_DrawLayer(l->bg, 0);
                BG_UpdateView(l->bg, c[0], c[1], 3, -2, 1.5f, 10, 100);
                BG_DrawLayer(l->bg, 0);
            }
    };
    EXPECT_EXIT(
        {
            alarm(30);
            run();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
