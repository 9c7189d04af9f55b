// Storyboards: text lengths in letters as drawn, the reader's refusals, scene values carried
// over, the tick through scenes and layers, fades, and the kit's intro drawn at two moments.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstring>
#include <string>

#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/scene/storyboard.h"
#include "engine/support/log.h"
#include "tests/common/files.h"
#include "tests/common/render_fixture.h"
#include "tests/common/testmatch.h"
#include "tests/match/match_fixture.h"

namespace {

// Exercises the storyboard module from text measurement up to drawn pixels. Most tests build a
// definition text, which Loaded writes to disk, loads and later frees; they then tick it and read
// its fields, the global palette effect or the screen. Ticking comes first because fades and
// drawing show the state the last tick left. The fade, palette and clip state is global, so tests
// that read fades reset the effect before each one. The drawing tests also need a renderer and a
// host set up before they load anything.
TEST(StoryboardTextLen, CountsLettersAsTheFontReadsThem) {
    // The literal is split because a hex escape takes every hex digit after it: "\x80B" would be
    // read as one escape, not as byte 0x80 and the letter B.
    const char *ideo = "A\xE3\x80\x80"
                       "B";                     // A, ideographic space, B
    const char *accented = "\xC3\xA9t\xC3\xA9"; // é t é
    // Each row gives a text, the number of letters wanted and the bytes they take. For ideo with n
    // = 2 that is 1 (A) + 3 (the space) + 1 (B) = 5; "hello" with n = 9 stops at its 5 bytes.
    struct Case {
        const char *text;
        int n;
        size_t bytes;
    } cases[] = {
        {"hello", 0, 0},
        {"hello", 3, 3},
        {"hello", 9, 5},
        {accented, 1, 2},
        {accented, 2, 3},
        {accented, 3, 5},
        {"\xE6\x97\xA5\xE6\x9C\xAC", 1, 3}, // two three-byte characters
        {"\xF0\x9F\x98\x80x", 1, 4},        // a four-byte character
        // The ideographic space comes with the character after it.
        {ideo, 1, 1},
        {ideo, 2, 5},
        {"\xE3\x80\x80X", 0, 0},
        {"\xE3\x80\x80X", 1, 4},
        // Any byte that starts no valid sequence is a Latin-1 letter of its own, as drawn:
        // "Élodie" written in Latin-1 types out a letter a tick as in UTF-8.
        {"\xC9lodie", 1, 1},
        {"\xC9lodie", 2, 2},
        {"\xC3\x89lodie", 1, 2},
        {"\xBFQu\xE9?", 1, 1},
        {"\xBFQu\xE9?", 4, 4},
        {"\xE3\x80", 1, 1}, // a sequence cut short: its bytes are letters
        {"\x80\x80Z", 1, 1},
        {"", 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " n=" + std::to_string(c.n));
        EXPECT_EQ(Storyboard_TextLen(c.text, c.n), c.bytes);
    }
    EXPECT_EQ(Storyboard_TextLen(nullptr, 3), 0u);
}

// A storyboard's pictures: 0,0 an 8 x 8 square of colour 5, 1,0 a 4 x 4 square of colour 9.
void WriteSprites() {
    // A failed ASSERT leaves only this helper, but since it is called from SetUp, googletest then
    // skips the test body, so no test runs without its pictures.
    ASSERT_TRUE(mt::WriteSff("sb.sff", {mt::Solid(0, 0, 8, 8, 0, 0, 5), mt::Solid(1, 0, 4, 4, 0, 0, 9)}));
}

// The text ends inside [SceneDef], so a test can add keys such as startscene or font0 directly
// after it, before its first [Scene] header.
const char *kHead = "[Info]\nlocalcoord = 320,240\n[SceneDef]\nspr = sb.sff\n";

// Owns one loaded storyboard for the length of a test's scope. The screen comes from the host of
// the global match, so it is made only in fixtures that hold a TestHost.
struct Loaded {
    Storyboard *sb = nullptr;
    std::string error;
    explicit Loaded(const std::string &text, const char *path = "sb.def") {
        tkt::WriteFile(path, text);
        // Cleared before the load and copied right after it, so error holds what this load
        // reported and later library calls cannot change it.
        LibError_Clear();
        const SceneScreen screen = mt::ScreenOf(tkt::Match().imports.host);
        sb = Storyboard_Load(path, nullptr, &screen);
        error = LibError_Text();
    }
    // Also runs with a null pointer, after each refused load.
    ~Loaded() { Storyboard_Free(sb); }
};

class StoryboardTest : public ::testing::Test {
  protected:
    void SetUp() override { WriteSprites(); }
    mt::TestHost host;
};

TEST_F(StoryboardTest, RefusalsNameTheirReason) {
    // A complete scene, added to the broken definitions so that the refusal comes from the one
    // thing each case gets wrong.
    const std::string scene = "[Scene 1]\nend.time = 10\n";
    struct Case {
        const char *what;
        std::string text;
        const char *message;
    } cases[] = {
        {"no scene definition", "[Info]\n" + scene, "Can't access group SceneDef"},
        {"no sprites", "[SceneDef]\n" + scene, "Error: sff file must be specified"},
        {"missing sprites", "[SceneDef]\nspr = none.sff\n" + scene, "Error reading sprite none.sff"},
        {"no scene", std::string(kHead), "Need at least one [Scene] type act"},
        {"no end time", std::string(kHead) + "[Scene first]\nclearcolor = 0,0,0\n",
         "In Scene first: end.time not specified."},
        {"a broken action", std::string(kHead) + scene + "[Begin Action 5]\n0,0\n", "Error loading anim."},
        {"a missing background", std::string(kHead) + "[Scene 1]\nbg.name = Nowhere\nend.time = 10\n",
         "Error reading background Nowhere in Scene 1"},
        // The start scene must name a scene: the tick reads the scene it names.
        {"a start scene past the scenes", std::string(kHead) + "startscene = 1\n" + scene,
         "startscene = 1 names no scene"},
        {"a negative start scene", std::string(kHead) + "startscene = -3\n" + scene,
         "startscene = -3 names no scene"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(c.text);
        EXPECT_EQ(l.sb, nullptr);
        EXPECT_NE(l.error.find(c.message), std::string::npos) << l.error;
        // The reason is followed by a line naming the storyboard's file, whatever the cause.
        EXPECT_NE(l.error.find("\nCutscene error reading sb.def"), std::string::npos) << l.error;
    }
    // The earlier refusals left their text behind. Here the whole text is compared, so a file that
    // cannot be opened reports just that, with no "Cutscene error" line after it.
    LibError_Clear();
    EXPECT_EQ(Storyboard_Load("absent.def", nullptr, nullptr), nullptr);
    EXPECT_STREQ(LibError_Text(), "TXTPARSE error opening absent.def: No such file or directory");
}

TEST_F(StoryboardTest, ScenesCarryClearColourWindowAndLayerPosition) {
    // Scene b sets nothing but its end time, so its other values show what is carried over. Scene
    // c has an empty bgm key where b has none, and the windows of c and d each break one rule of a
    // valid window.
    Loaded l(std::string(kHead) +
             "startscene = 1\n"
             "[Scene a]\nclearcolor = 10,20,30\nwindow = 1,2,100,50\nlayerall.pos = 5,6\n"
             "bgm = tune.wav\nbgm.volume = 80\nend.time = 3\n"
             "[Scene b]\nend.time = 3\n"
             "[Scene c]\nclearcolor = 1,1,1\nwindow = -1,0,10,10\nbgm =\nend.time = 3\n"
             "[Scene d]\nwindow = 20,0,10,10\nlayerall.pos = 0,1\nend.time = -1\n");
    ASSERT_NE(l.sb, nullptr) << l.error;
    ASSERT_EQ(l.sb->sceneCount, 4);
    const StoryboardScene *s = l.sb->scenes;
    EXPECT_EQ(s[0].clearR, 10);
    EXPECT_EQ(s[0].window, 1);
    EXPECT_EQ(s[0].layerAllY, 6);
    EXPECT_STREQ(s[0].music.path, "tune.wav") << "joined with the storyboard's (empty) folder";
    EXPECT_EQ(s[0].music.volume, 80);
    EXPECT_EQ(s[0].stopMusic, 1) << "the first scene always stops the music";
    EXPECT_EQ(s[1].clearR, 10) << "kept from the previous scene";
    EXPECT_EQ(s[1].clearB, 30);
    EXPECT_EQ(s[1].window, 1);
    // The third number of window is a right edge, not a width: 1,2,100,50 gives x2 = 100.
    EXPECT_EQ(s[1].windowX2, 100);
    EXPECT_EQ(s[1].layerAllX, 5);
    EXPECT_EQ(s[1].stopMusic, 0) << "no bgm key";
    // Music is not carried over as the colour and the window are; otherwise the tune would start
    // again with scene b.
    EXPECT_EQ(s[1].music.path[0], 0);
    EXPECT_EQ(s[2].clearR, 1);
    EXPECT_EQ(s[2].window, 0) << "x1 = -1";
    EXPECT_EQ(s[2].stopMusic, 1) << "an empty bgm key stops the music too";
    // 20,0,10,10 has x1 = 20 and x2 = 10, so the window is off instead of being kept from an
    // earlier scene.
    EXPECT_EQ(s[3].window, 0) << "x2 < x1";
    EXPECT_EQ(s[3].layerAllY, 1);
    EXPECT_EQ(s[3].endTime, -1);
    // Scenes count from 0, so startscene = 1 is scene b.
    EXPECT_EQ(l.sb->scene, 1) << "restarted at the start scene";
    EXPECT_EQ(l.sb->active, 1);
}

TEST_F(StoryboardTest, TicksThroughScenesAndLayers) {
    Loaded l(std::string(kHead) +
             "[Scene one]\nlayer0.anim = 3\nlayer0.starttime = 2\nlayer0.endtime = 5\n"
             "layer1.text = \"Hello\"\nlayer1.font = 12,0,0\nlayer1.starttime = 1\nlayer1.textdelay = 4\n"
             "sound0.value = 1,0\nsound0.volumescale = 150\nsound1.value = 7\nend.time = 6\n"
             "[Scene two]\nend.time = 2\n"
             "[Begin Action 3]\n0,0, 0,0, 2\n1,0, 0,0, 2\n");
    ASSERT_NE(l.sb, nullptr) << l.error;
    Storyboard *sb = l.sb;
    const StoryboardScene &one = sb->scenes[0];
    EXPECT_EQ(one.layers[0].kind, SBLAYER_ANIM);
    EXPECT_EQ(one.layers[1].kind, SBLAYER_TEXT);
    EXPECT_STREQ(one.layers[1].text, "Hello");
    // The bad index does not refuse the storyboard: the layer stays a text layer, without a font.
    EXPECT_EQ(one.layers[1].font, -1) << "a font index outside 0..9";
    EXPECT_EQ(one.layers[1].red, 255);
    EXPECT_EQ(one.layers[2].kind, SBLAYER_NONE);
    EXPECT_EQ(one.soundCount, 1) << "a sound needs both numbers";
    EXPECT_EQ(one.sounds[0].volumeScale, 150);
    int active[6];
    // End time 6 gives six ticks that all return 0; the sixth still leaves the storyboard in the
    // first scene.
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(Storyboard_Tick(sb), 0) << t;
        active[t] = sb->layerActive[0];
    }
    // The start time is included and the end time is not: a layer from 2 to 5 is active in ticks
    // 2, 3 and 4.
    const int want[6] = {0, 0, 1, 1, 1, 0};
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(active[t], want[t]) << "tick " << t;
    EXPECT_EQ(sb->scene, 0);
    // The seventh tick both changes the scene and plays the new scene's first tick, so time is
    // already 1 after it.
    EXPECT_EQ(Storyboard_Tick(sb), 0) << "the second scene starts";
    EXPECT_EQ(sb->scene, 1);
    EXPECT_EQ(sb->time, 1);
    EXPECT_EQ(Storyboard_Tick(sb), 1) << "the last scene's end";
    // A finished storyboard goes on returning 1 until it is restarted.
    EXPECT_EQ(Storyboard_Tick(sb), 1);
    EXPECT_EQ(Storyboard_SceneRunning(sb), 0);
    Storyboard_Restart(sb);
    EXPECT_EQ(Storyboard_SceneRunning(sb), 1);
    EXPECT_EQ(sb->scene, 0);
    EXPECT_EQ(sb->time, 0);
}

TEST_F(StoryboardTest, EndlessSceneNeverEnds) {
    Loaded l(std::string(kHead) + "[Scene a]\nend.time = 2\n[Scene b]\nend.time = -1\n");
    ASSERT_NE(l.sb, nullptr) << l.error;
    // Scene a takes the first two ticks; the other 998 all fall in scene b.
    for (int t = 0; t < 1000; ++t)
        ASSERT_EQ(Storyboard_Tick(l.sb), 0) << t;
    EXPECT_EQ(l.sb->scene, 1);
}

TEST_F(StoryboardTest, FadesOnTheGlobalPaletteEffect) {
    Loaded l(std::string(kHead) + "[Scene black]\nfadein.time = 10\nfadeout.time = 4\nend.time = 20\n"
                                  "[Scene white]\nfadein.time = 8\nfadein.col = 255\nend.time = 20\n"
                                  "[Scene none]\nend.time = 20\n");
    ASSERT_NE(l.sb, nullptr) << l.error;
    // Fading in from black scales mul by (time - 1) / fadein.time: at time 6, 256 * 5 / 10 = 128.
    // Fading out uses the ticks left: at time 17 of 20 with a fade of 4, 256 * 3 / 4 = 192. A
    // white fade leaves mul at 256 and lowers add: at time 5 of 8, 256 * 4 / 8 = 128.
    struct Want {
        int scene, time;
        int mul, add; // after the tick that reaches the time
    } wants[] = {
        {0, 1, 0, 0},     {0, 6, 128, 0},   {0, 11, 256, 0}, {0, 17, 192, 0}, {0, 20, 0, 0},
        {1, 1, 256, 256}, {1, 5, 256, 128}, {1, 9, 256, 0},  {2, 1, 256, 0},  {2, 10, 256, 0},
    };
    // Counts ticks over the whole table, not per row, so the rows must stay in playing order. The
    // last row is reached after 20 + 20 + 10 = 50 ticks; the limit of 100 stops a search for a
    // moment already passed.
    int t = 0;
    for (const Want &w : wants) {
        SCOPED_TRACE(std::to_string(w.scene) + " at " + std::to_string(w.time));
        while (!(l.sb->scene == w.scene && l.sb->time == w.time) && t < 100) {
            Storyboard_Tick(l.sb);
            ++t;
        }
        ASSERT_LT(t, 100);
        // The effect is global, so it is put back to neutral before each fade and, after the loop,
        // for the tests that follow.
        PalFX_ResetGlobal();
        Storyboard_ApplyFade(l.sb);
        EXPECT_EQ(g_PalFXGlobal.mulR, w.mul);
        EXPECT_EQ(g_PalFXGlobal.addG, w.add);
    }
    PalFX_ResetGlobal();
}

class StoryboardDrawTest : public rt::RenderEnv {
  protected:
    void SetUp() override {
        // The base class sets up rendering first; px() in the tests reads what was drawn there.
        rt::RenderEnv::SetUp();
        WriteSprites();
    }
    mt::TestHost host;
};

TEST_F(StoryboardDrawTest, LayersDrawAtTheirTimes) {
    Loaded l(std::string(kHead) + "[Scene a]\nclearcolor = 0,0,255\nlayerall.pos = 10,20\n"
                                  "layer0.anim = 3\nlayer0.offset = 5,5\nlayer0.starttime = 1\n"
                                  "window = 0,0,160,120\nbg.name = BackBG\nend.time = 30\n"
                                  "[BackBGdef]\n[BackBG sq]\ntype = normal\nspriteno = 1,0\nstart = -160,0\n"
                                  "[Begin Action 3]\n0,0, 0,0, -1\n");
    ASSERT_NE(l.sb, nullptr) << l.error;
    Storyboard_SetScale(l.sb, 2, -1);
    EXPECT_EQ(l.sb->scaleY, 1.0f) << "a scale not above 0 becomes 1";
    // Back to 1 to 1, so the pixel positions below equal the storyboard's own coordinates.
    Storyboard_SetScale(l.sb, 1, 1);
    Storyboard_Tick(l.sb); // time 0: the layer waits for its start time
    Storyboard_Draw(l.sb);
    // This point lies outside the 160 x 120 window, so the clear colour fills the whole screen and
    // not just the window. Blue 255 becomes 31 in the five blue bits of a 16-bit pixel.
    EXPECT_EQ(px(300, 200), rt::rgb(0, 0, 31)) << "the clear colour";
    EXPECT_EQ(px(0, 0), mt::Colour565(9)) << "the background at its place";
    EXPECT_EQ(px(15, 25), rt::rgb(0, 0, 31)) << "no layer yet";
    Storyboard_Tick(l.sb);
    Storyboard_Draw(l.sb);
    // The square starts at 10 + 5 = 15 and 20 + 5 = 25. Being 8 x 8 it ends at 22,32, so 23,33
    // shows the clear colour again.
    EXPECT_EQ(px(15, 25), mt::Colour565(5)) << "layer 0 at layerall.pos + its offset";
    EXPECT_EQ(px(22, 32), mt::Colour565(5));
    EXPECT_EQ(px(23, 33), rt::rgb(0, 0, 31));
    EXPECT_EQ(g_RenderClip.x2, 320) << "the clip comes back after the window";
}

// A text that types itself out in a font without some of its letters (the kit's fonts hold
// those of Latin-1, not "\xCE\xA9" nor "\xE2\x82\xAC") is named once in the status log, whole, as
// it is drawn part by part; the control characters it holds (a tab, a byte 0x01, a C1 code read
// from a byte of another code page) are written out, never as raw bytes.
TEST_F(StoryboardDrawTest, ATypedTextNamesTheLettersItsFontLacksOnce) {
    // The byte 0x85 stands alone, starts no valid UTF-8 sequence and so counts as one letter,
    // U+0085. The tab and 0x01 are control characters too, but the log only escapes them in the
    // quoted text and does not list them as lacking letters.
    const std::string typed = "\xCE\xA9mega\tcosts 5 \xE2\x82\xAC\x01 \x85 now";
    Loaded l(std::string(kHead) + "font0 = " TK_GAME_DIR "/font/sys-small.def\n" +
             "[Scene a]\nlayer0.text = \"" + typed +
             "\"\nlayer0.font = 0\nlayer0.starttime = 0\nlayer0.textdelay = 1\nend.time = 60\n");
    ASSERT_NE(l.sb, nullptr) << l.error;
    ASSERT_NE(l.sb->fonts[0], nullptr);
    ASSERT_STREQ(l.sb->scenes[0].layers[0].text, typed.c_str());
    ASSERT_TRUE(StatusLog_Open());
    // The text has 22 letters and gains one a tick, so 40 ticks type it out whole and draw it many
    // times more, while staying below the scene's end at 60.
    for (int t = 0; t < 40; ++t) {
        Storyboard_Tick(l.sb);
        Storyboard_Draw(l.sb);
    }
    // Closed before the file is read back, so that all that was logged is in it.
    StatusLog_Close();
    const std::string log = tkt::ReadFile("tarko.log");
    const std::string said =
        "has no letters \"\xCE\xA9\", \"\xE2\x82\xAC\", \"\\u0085\" of "
        "\"\xCE\xA9mega\\x09costs 5 \xE2\x82\xAC\\x01 \\u0085 now\": they show as blanks\n";
    const size_t at = log.find(said);
    EXPECT_NE(at, std::string::npos) << log;
    // The first and the last match are the same place only if the message occurs once.
    EXPECT_EQ(log.find("has no letters"), log.rfind("has no letters")) << "said once: " << log;
    // The cast matters: where char is signed, the bytes of UTF-8 letters are negative and would
    // fail the comparison with 0x20.
    for (char c : log)
        ASSERT_TRUE((unsigned char)c >= 0x20 || c == '\n')
            << "a raw control byte " << (int)c << " in: " << log;
}

// The kit's intro at 640 x 480 (its 320 x 240 space drawn at scale 2): the first scene while
// its second line types itself out, the second scene with the turning emblem.
TEST(DefaultIntro, TwoMomentsOfTheKitsIntro) {
    // The last argument 0 keeps a video driver already chosen in the environment; otherwise the
    // dummy one lets the test run without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_EQ(Render_Init(), 1);
    Render_SelectBackend(RENDERMODE_SYSTEM);
    ASSERT_EQ(Video_SetMode(640, 0, 480, 640, 480, 16), 1);
    SprSet *target = RenderTarget_Create(16, 640, 480);
    ASSERT_NE(target, nullptr);
    // From here drawing goes to the off-screen target, whose surface is compared with the stored
    // pictures.
    ASSERT_EQ(Render_SelectTarget(target, 0), 1);
    mt::TestHost host(640, 480);
    LibError_Clear();
    const SceneScreen screen = mt::ScreenOf(&host.host);
    Storyboard *sb = Storyboard_Load(TK_GAME_DIR "/data/intro.sb", TK_GAME_DIR "/font/", &screen);
    ASSERT_NE(sb, nullptr) << LibError_Text();
    EXPECT_EQ(sb->sceneCount, 2);
    ASSERT_NE(sb->fonts[1], nullptr);
    ASSERT_NE(sb->fonts[2], nullptr);
    Storyboard_SetScale(sb, 2, 2);
    struct Shot {
        const char *name;
        int scene, time;
    } shots[] = {{"intro_scene1", 0, 55}, {"intro_scene2", 1, 40}};
    for (const Shot &s : shots) {
        SCOPED_TRACE(s.name);
        // The shots must be in playing order, since the storyboard only moves forward. If it ended
        // before a shot's moment, the tick would return 1 and the assertion would end the loop.
        while (!(sb->scene == s.scene && sb->time == s.time))
            ASSERT_EQ(Storyboard_Tick(sb), 0);
        PalFX_ResetGlobal();
        Storyboard_ApplyFade(sb);
        Storyboard_Draw(sb);
        rt::expectGolden(s.name, RenderTarget_GetSurface(target, 0), "match/golden");
    }
    int ticks = 0;
    // The limit makes an intro that never ends fail the test instead of hanging it.
    while (!Storyboard_Tick(sb) && ticks < 1000)
        ++ticks;
    EXPECT_LT(ticks, 1000) << "the intro ends";
    PalFX_ResetGlobal();
    Storyboard_Free(sb);
    // The target is deselected before it is freed, so the renderer is not left pointing at freed
    // memory, and both come before the renderer shuts down.
    Render_SelectTarget(nullptr, 0);
    SprSet_Free(target);
    Render_Shutdown();
    SDL_Quit();
}

} // namespace

namespace {

// Times at the ends of the int range: the storyboard ticks, fades and draws its text in a child
// process without a sanitizer report.
TEST_F(StoryboardDrawTest, EdgeTimesAreSafe) {
    // In this style the child runs the test binary again from the start of this test instead of
    // going on from a fork, so the load below happens in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string text =
        std::string(kHead) +
        "font0 = " TK_GAME_DIR "/font/sys-small.def\n"
        "[Scene a]\nfadein.time = 2147483647\nfadeout.time = 2147483647\nfadeout.col = 255\n"
        "layer0.text = \"abc\"\nlayer0.font = 0\nlayer0.starttime = -2147483648\n"
        "layer0.textdelay = 1\nlayer0.endtime = 2147483647\n"
        "layer1.anim = 3\nlayer1.starttime = 2147483647\nlayer1.endtime = -2147483648\n"
        "sound0.value = 1,0\nsound0.starttime = -2147483648\nend.time = 5\n"
        "[Scene b]\nfadein.time = 3\nfadeout.time = 2147483647\nend.time = -2147483648\n"
        "[Scene c]\nfadeout.time = 1\nend.time = 2147483647\n"
        "[Begin Action 3]\n0,0, 0,0, -1\n";
    Loaded l(text);
    ASSERT_NE(l.sb, nullptr) << l.error;
    // Without a font the text layer would not exercise its drawing at these times, and the test
    // would pass for nothing.
    ASSERT_NE(l.sb->fonts[0], nullptr) << "the text is drawn";
    auto run = [&]() {
        // Forty ticks go past scene a's end at 5, so the fades of scene b are computed as well.
        for (int t = 0; t < 40; ++t) {
            Storyboard_Tick(l.sb);
            PalFX_ResetGlobal();
            Storyboard_ApplyFade(l.sb);
            Storyboard_Draw(l.sb);
        }
    };
    // The child must reach exit(0) by itself. A hang is ended by the alarm's signal after 20
    // seconds, which is not an exit with code 0 and so fails the test.
    EXPECT_EXIT(
        {
            alarm(20);
            run();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
