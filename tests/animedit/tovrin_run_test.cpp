// Whole-program runs of tovrin. On a virtual display of its own the editor opens an archive
// and an animation made by the test, its window is captured and compared with a golden
// picture, and an input script sets two box slots, presses Set, saves and leaves; the saved
// animation file reads back with the new boxes. Without its font folder tovrin reports the
// missing fonts and ends with status 1. The runs go through the shared tool runner: any
// sanitizer report fails them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "animedit/base/boxlist.h"
#include "animedit/data/animset.h"
#include "animedit/data/spritecodecs.h"
#include "tests/animedit/fixtures.h"
#include "tests/animedit/xcapture.h"
#include "tests/e2e/xwindowclose.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/tool_runner.h"
#include "tests/common/virtualdisplay.h"
#include "tests/common/windowmanager.h"

using namespace aetest;

namespace {

const std::string kGame = std::string(TK_BIN_DIR) + "/../game";
const std::string kGolden = std::string(TK_SOURCE_DIR) + "/tests/animedit/golden/";

std::string Slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Copy(const std::string &from, const std::string &to) {
    std::string bytes = Slurp(from);
    ASSERT_FALSE(bytes.empty()) << from;
    tkt::WriteFile(to, bytes);
}

// A figure of 40 x 60 pixels on a 16-colour palette: head, body, arms and legs.
Bytes FigurePixels(int *w, int *h) {
    *w = 40;
    *h = 60;
    Bytes px(40 * 60, 0);
    auto fill = [&](int x1, int y1, int x2, int y2, uint8_t c) {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                px[size_t(y * 40 + x)] = c;
    };
    fill(14, 2, 25, 13, 3);  // head
    fill(17, 6, 18, 7, 1);   // eye
    fill(21, 6, 22, 7, 1);   // eye
    fill(12, 15, 27, 36, 5); // body
    fill(4, 16, 11, 20, 7);  // arm
    fill(28, 16, 35, 20, 7); // arm
    fill(13, 37, 18, 58, 9); // leg
    fill(21, 37, 26, 58, 9); // leg
    return px;
}

Bytes Palette16() {
    const uint8_t rgb[16][3] = {{0, 0, 0}, {20, 20, 30},  {0, 0, 0}, {240, 200, 160},
                                {0, 0, 0}, {200, 40, 40}, {0, 0, 0}, {230, 180, 90},
                                {0, 0, 0}, {40, 60, 200}, {0, 0, 0}, {0, 0, 0},
                                {0, 0, 0}, {0, 0, 0},     {0, 0, 0}, {0, 0, 0}};
    Bytes rgba;
    for (int i = 0; i < 256; i++) {
        const uint8_t *c = rgb[i < 16 ? i : 0];
        rgba.insert(rgba.end(), {c[0], c[1], c[2], 0});
    }
    return rgba;
}

void WriteFixtures(const std::string &dir) {
    int w, h;
    Bytes px = FigurePixels(&w, &h);
    int32_t len = 0;
    uint8_t *rle = SpriteCodecs_Encode(2, px.data(), w, h, &len);
    ASSERT_NE(rle, nullptr);
    Bytes packed(rle, rle + len);
    free(rle);
    std::vector<V2Palette> pals = {{1, 0, 256, Palette16()}};
    std::vector<V2Sprite> sprs = {
        {200, 0, w, h, 20, 58, 2, 8, packed, 0, 0},
        {200, 1, w, h, 18, 58, 0, 8, px, 0, 0},
    };
    WriteBytes(dir + "/test.sff", MakeSffV2(pals, sprs));
    WriteText(dir + "/test.air", "; made by the test\n"
                                 "[Begin Action 0]\n"
                                 "Clsn2Default: 1\n"
                                 " Clsn2[0] = -12, -60, 10, 0\n"
                                 "200,0, 0,0, 5\n"
                                 "200,1, 0,0, 5\n"
                                 "\n"
                                 "[Begin Action 200]\n"
                                 "200,1, 5,0, -1\n");
}

// The display a run uses and the report of a run that had to be kept apart from the rest.
tkt::ToolOptions OnDisplay(const std::string &display) {
    tkt::ToolOptions o;
    o.env = {"DISPLAY=" + display};
    o.timeoutSeconds = 200; // a run that hangs fails instead of holding the test
    return o;
}

bool WaitForFile(const std::string &path, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool SamePicture(const tkt::Picture &a, const tkt::Picture &b) {
    return a.width == b.width && a.height == b.height && a.bpp == b.bpp && a.pixels == b.pixels;
}

// The picture of tovrin's window on the display, once it is the golden one (the window shows
// what was drawn when the display has flushed it) or when 30 seconds have passed: whether it
// is; *actual is the last picture taken. False with nothing taken when the window is not there.
::testing::AssertionResult ShowsGolden(const std::string &display, const tkt::Picture *golden,
                                       tkt::Picture *actual, bool *same) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        if (!CaptureWindow(display, "Tovrin", &actual->width, &actual->height, &actual->pixels))
            return ::testing::AssertionFailure() << "no window named Tovrin on " << display;
        actual->bpp = 24;
        *same = golden && SamePicture(*golden, *actual);
        if (*same || std::chrono::steady_clock::now() > deadline) return ::testing::AssertionSuccess();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// A game folder for tovrin in dir: its configuration (the shipped one, or the text given) and
// fonts.
void MakeGameFolder(const std::string &dir, const std::string &config = "") {
    for (const char *file : {"data/tovrin.cfg", "font/sys-small.fnt", "font/sys-large.fnt"}) {
        tkt::MakeDirs(dir + "/" + std::string(file).substr(0, std::string(file).rfind('/')));
        Copy(kGame + "/" + file, dir + "/" + file);
    }
    if (!config.empty()) tkt::WriteFile(dir + "/data/tovrin.cfg", config);
}

// Runs tovrin_scripted in dir on the display with the script and the files named; at each of the
// script's captures the window is compared with the golden picture tovrin_<name>.png (on a
// difference the picture taken is kept beside the run and named in the failure), or, when given,
// atCapture looks at it. The run.
tkt::ToolRun RunCapturing(const VirtualDisplay &display, const std::string &dir, const std::string &script,
                          const std::vector<std::string> &files, const std::vector<std::string> &shots,
                          const std::function<void(const std::string &)> &atCapture = nullptr) {
    tkt::WriteFile(dir + "/script.txt", script);
    std::vector<std::string> args = {"script.txt"};
    args.insert(args.end(), files.begin(), files.end());
    tkt::ToolRun run;
    std::thread program([&] { run = tkt::RunTool("tovrin_scripted", args, dir, OnDisplay(display.name())); });
    struct Join {
        std::thread &t;
        ~Join() {
            if (t.joinable()) t.join();
        }
    } join{program};
    for (const std::string &shot : shots) {
        SCOPED_TRACE(shot);
        if (!WaitForFile(dir + "/" + shot + ".ready", 60)) {
            program.join();
            ADD_FAILURE() << "the script stopped before the capture; exit " << run.exitCode << "\n"
                          << run.out << run.err;
            return run;
        }
        if (atCapture) {
            atCapture(shot);
            tkt::WriteFile(dir + "/" + shot + ".go", "");
            continue;
        }
        tkt::Picture golden, actual;
        const std::string goldenPath = kGolden + "tovrin_" + shot + ".png";
        const bool haveGolden = tkt::ReadPNG(goldenPath, &golden);
        bool same = false;
        EXPECT_TRUE(ShowsGolden(display.name(), haveGolden ? &golden : nullptr, &actual, &same));
        const std::string actualPath = dir + "/tovrin_" + shot + ".actual.png";
        if (!same) tkt::WritePNG(actualPath, actual);
        EXPECT_TRUE(same) << "the window differs from " << goldenPath << "; it is in " << actualPath;
        tkt::WriteFile(dir + "/" + shot + ".go", "");
    }
    program.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(tkt::CrashReason(run), "") << run.err;
    return run;
}

} // namespace

TEST(TovrinRun, OpensRendersSetsTwoBoxesSavesAndLeaves) {
    std::string dir = tkt::ScratchDir();
    MakeGameFolder(dir);
    WriteFixtures(dir);
    // The view lies at (2, 15), its axis at (120, 154) on the screen; the slot buttons at
    // y 235, SAVE1 from x 2 and SAVE2 from x 30; the Clsn1 Set button at (242, 116). Keys
    // are pressed with the pointer over the view, where no object takes the focus.
    // Each change of the pointer is followed by a wait for what it does.
    std::string script = "wait 400\n"
                         "move 150 120\nwait 100\ncapture shown\n"
                         "move 110 100\nwait 30\ndown\nband 108 85 108 85\n"
                         "move 140 150\nband 108 85 138 135\nup\nwait 30\n"
                         "move 16 235\nwait 30\ndown\nwait 30\nup\nslot 0 -10 -54 20 -4\n"
                         "move 100 130\nwait 30\ndown\nband 98 115 98 115\n"
                         "move 125 160\nband 98 115 123 145\nup\nwait 30\n"
                         "move 44 235\nwait 30\ndown\nwait 30\nup\nslot 1 -20 -24 5 6\n"
                         "move 250 121\nwait 30\ndown\nwait 30\nup\n"
                         "status Set Clsn1: 2 boxes\nwait 100\n"
                         "move 150 120\nwait 100\ncapture set\n"
                         "key 19 19\n"
                         "status File saved: test.air\nwait 50\n"
                         "key 27 59\nwait 100000\n";
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    RunCapturing(display, dir, script, {"test.sff", "test.air"}, {"shown", "set"});

    // the saved file holds the two boxes as Clsn1 of element 1; no working copy is left
    EXPECT_FALSE(tkt::FileExists(dir + "/test.tmp"));
    AnimationSet *set = AnimationSet_Load((dir + "/test.air").c_str());
    ASSERT_NE(set, nullptr) << Slurp(dir + "/test.air");
    AnimationElement *e = AnimationAction_ElementAt(AnimationSet_ActionAt(set, 0), 0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->clsn1, nullptr) << Slurp(dir + "/test.air");
    ASSERT_EQ(e->clsn1->count, 2);
    // slots in sprite pixels from the axis (120, 154): (110,100)-(140,150), (100,130)-(125,160)
    const Box want[2] = {{-10, -54, 20, -4}, {-20, -24, 5, 6}};
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(e->clsn1->boxes[i].x1, want[i].x1);
        EXPECT_EQ(e->clsn1->boxes[i].y1, want[i].y1);
        EXPECT_EQ(e->clsn1->boxes[i].x2, want[i].x2);
        EXPECT_EQ(e->clsn1->boxes[i].y2, want[i].y2);
    }
    ASSERT_NE(e->clsn2, nullptr);
    EXPECT_EQ(e->clsn2->count, 1);
    AnimationSet_Free(set);
}

TEST(TovrinRun, MissingFontsEndWithTheReportAndStatusOne) {
    std::string dir = tkt::ScratchDir();
    mkdir((dir + "/data").c_str(), 0755);
    Copy(kGame + "/data/tovrin.cfg", dir + "/data/tovrin.cfg");
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    tkt::ToolRun run = tkt::RunTool("tovrin", {}, dir, OnDisplay(display.name()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(tkt::CrashReason(run), "") << run.err;
    const std::string &err = run.err;
    EXPECT_NE(
        err.find(
            "T.A.R.K.O Error: Library (built in) message: Can't load fonts.\n\n"
            "Error message: Couldn't load fonts.\nYou must run this in the same directory as TARKO.\n\n"),
        std::string::npos)
        << err;
}

// A window size that is no number, 0, or one no screen can show ends the start-up in the
// error report with the configuration's reason and status 1 (not an abort in the drivers).
TEST(TovrinRun, UnusableWindowSizesEndWithTheReport) {
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    const char *const sizes[][3] = {
        {"0", "240", "width = 0 is not a whole number from 320 to 7680"},
        {"100000", "100000", "width = 100000 is not a whole number from 320 to 7680"},
        {"wide", "240", "width = wide is not a whole number from 320 to 7680"},
        {"320", "-1", "height = -1 is not a whole number from 240 to 4320"}};
    for (const auto &size : sizes) {
        SCOPED_TRACE(std::string(size[0]) + " x " + size[1]);
        std::string dir = tkt::ScratchDir();
        mkdir((dir + "/data").c_str(), 0755);
        tkt::WriteFile(dir + "/data/tovrin.cfg", std::string("[Video Win]\nwidth = ") + size[0] +
                                                     "\nheight = " + size[1] +
                                                     "\ndepth = 16\ndxmode = window\n");
        tkt::ToolRun run = tkt::RunTool("tovrin", {}, dir, OnDisplay(display.name()));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(tkt::CrashReason(run), "") << run.err;
        EXPECT_NE(run.err.find(std::string("T.A.R.K.O Error: Error message: Can't read video config: ") +
                               size[2] + "\n\n"),
                  std::string::npos)
            << run.err;
    }
}

// The files named on the command line that cannot be loaded end the start-up in the error report
// with the file's name and why: no such file, not a sprite archive, a damaged archive, an
// animation file that cannot be opened (the reader's reason, as the library message).
TEST(TovrinRun, FilesThatCannotBeLoadedEndWithTheirReason) {
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    const std::string archive = Slurp(kGame + "/chars/basic/basic.sff");
    ASSERT_GT(archive.size(), 2000u);
    // a version-1 archive whose second subfile names itself as the next one, with as many
    // subfiles announced as the file has room for: each would be its picture read again
    const aetest::Bytes pcx =
        aetest::MakePcx(40, 30, aetest::MakePixels(40, 30, 3, 256), aetest::MakeRgbPalette(3));
    aetest::Bytes round = aetest::MakeSffV1({{0, 0, 0, 0, pcx}, {0, 1, 0, 0, pcx}});
    const uint32_t second = uint32_t(512 + 32 + pcx.size());
    aetest::Set32(round, second, second);
    aetest::Set32(round, 20, uint32_t((round.size() - 512) / 32));
    const struct {
        const char *sff, *air;
        std::string sffBytes; // written as the archive unless empty
        const char *report;
    } cases[] = {
        {"missing.sff", "basic.air", "",
         "Error message: Can't load missing.sff: No such file or directory\n\n"},
        {"v1.sff", "basic.air", "[Begin Action 0]\n",
         "Error message: Can't load v1.sff: not a sprite archive\n\n"},
        {"v1.sff", "basic.air", archive.substr(0, 1000),
         "Error message: Can't load v1.sff: a damaged sprite archive (a part of it lies outside the file or "
         "cannot be decoded)\n\n"},
        {"round.sff", "basic.air", std::string(round.begin(), round.end()),
         "Error message: Can't load round.sff: a damaged sprite archive: subfile 2 is subfile 1 again (the "
         "chain of subfiles goes round)\n\n"},
        {"basic.sff", "missing.air", "",
         "Error message: Can't load missing.air\n\nLibrary error message: \nTXTPARSE error opening "
         "missing.air: No such file or directory\n\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        std::string dir = tkt::ScratchDir();
        for (const char *file : {"data/tovrin.cfg", "font/sys-small.fnt", "font/sys-large.fnt"}) {
            tkt::MakeDirs(dir + "/" + std::string(file).substr(0, std::string(file).rfind('/')));
            Copy(kGame + "/" + file, dir + "/" + file);
        }
        Copy(kGame + "/chars/basic/basic.sff", dir + "/basic.sff");
        Copy(kGame + "/chars/basic/basic.air", dir + "/basic.air");
        if (!c.sffBytes.empty()) tkt::WriteFile(dir + "/" + c.sff, c.sffBytes);
        tkt::ToolRun run = tkt::RunTool("tovrin", {c.sff, c.air}, dir, OnDisplay(display.name()));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(tkt::CrashReason(run), "") << run.err;
        EXPECT_NE(run.err.find(std::string("T.A.R.K.O Error: ") + c.report), std::string::npos) << run.err;
    }
}

// A command that cannot act on what is shown says why on the status line: Clsn1 Option on an
// element without Clsn1 boxes (the action has default Clsn2 boxes only), and Clsn1 Option and Play
// Anim with no animation open. Each message is seen in the window.
TEST(TovrinRun, ACommandThatCannotActSaysWhy) {
    // Clsn1's Option button at (286, 116), Play Anim at (242, 92); a click, then the pointer back
    // over the view for the picture
    auto click = [](int x, int y, const std::string &status, const std::string &shot) {
        return "move " + std::to_string(x) + " " + std::to_string(y) +
               "\nwait 30\ndown\nwait 30\nup\nstatus " + status + "\nmove 150 120\nwait 100\ncapture " +
               shot + "\n";
    };
    const struct {
        const char *name;
        std::vector<std::string> files;
        std::string script;
        std::vector<std::string> shots;
    } runs[] = {
        {"an element without Clsn1 boxes",
         {"test.sff", "test.air"},
         click(300, 121, "Clsn1 Option: no Clsn1 boxes here (Set writes them)", "why_no_clsn1"),
         {"why_no_clsn1"}},
        {"no animation open",
         {},
         click(300, 121, "Clsn1 Option: no animation is open", "why_option_nothing_open") +
             click(279, 97, "Play Anim: no animation is open", "why_play_nothing_open"),
         {"why_option_nothing_open", "why_play_nothing_open"}},
        // a name alone, or more than two, open nothing either: the start is the empty one
        {"a name alone",
         {"test.sff"},
         click(300, 121, "Clsn1 Option: no animation is open", "why_option_nothing_open"),
         {"why_option_nothing_open"}},
        {"three names",
         {"test.sff", "test.air", "test.air"},
         click(300, 121, "Clsn1 Option: no animation is open", "why_option_nothing_open"),
         {"why_option_nothing_open"}},
    };
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        const std::string dir = tkt::FreshDir(run.shots[0]); // each run's pictures kept apart
        MakeGameFolder(dir);
        WriteFixtures(dir);
        const tkt::ToolRun done = RunCapturing(
            display, dir, "wait 400\nmove 150 120\nwait 100\n" + run.script + "key 27 59\nwait 100000\n",
            run.files, run.shots);
        // the names it did not open are said, and nothing else is
        std::string names;
        for (const std::string &f : run.files)
            names += " " + f;
        const std::string said = "Warning: not opened:" + names +
                                 " (tovrin opens a sprite archive and an animation file given together); it "
                                 "starts empty, and File, Open chooses them\n";
        const bool ignored = run.files.size() == 1 || run.files.size() > 2;
        EXPECT_EQ(done.err.find("Warning: not opened") != std::string::npos, ignored) << done.err;
        if (ignored) {
            EXPECT_NE(done.err.find(said), std::string::npos) << done.err;
        }
    }
}

// As the README's step 3 says: in the game folder, tovrin opens the kit's own character
// (its version-2.01 archive, as the build writes it) and shows its first animation.
TEST(TovrinRun, OpensTheKitsCharacter) {
    std::string dir = tkt::ScratchDir();
    MakeGameFolder(dir);
    for (const char *file : {"chars/basic/basic.sff", "chars/basic/basic.air"}) {
        tkt::MakeDirs(dir + "/chars/basic");
        Copy(kGame + "/" + file, dir + "/" + file);
    }
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    RunCapturing(display, dir,
                 "wait 400\nmove 150 120\nwait 100\ncapture kit_basic\nkey 27 59\nwait 100000\n",
                 {"chars/basic/basic.sff", "chars/basic/basic.air"}, {"kit_basic"});
}

// The navigator, the status line and the view tell of the file shown: after File, Revert, Revert (the
// player rebuilt from the file while the view stays on its element), after Ctrl+S with nothing to
// save, and after File, Open of another animation (the rubber band drawn over the previous one
// goes with it).
TEST(TovrinRun, TheViewAgreesWithTheFileAfterRevertSaveAndOpen) {
    std::string dir = tkt::ScratchDir();
    MakeGameFolder(dir);
    WriteFixtures(dir);
    tkt::WriteFile(dir + "/other.air", "[Begin Action 7]\n200,1, 0,0, 4\n");
    // The navigator's "Elem >" at (310, 85); File on the menu bar at (10, 5), its items 12 pixels
    // apart from Open at (30, 23).
    auto menu = [](const std::string &item) {
        const int y = 23 + 12 * (item == "Save" ? 1 : item == "Revert" ? 2 : item == "Exit" ? 3 : 0);
        return "move 10 5\nwait 30\ndown\nwait 30\nup\nwait 100\nmove 30 " + std::to_string(y) +
               "\nwait 30\ndown\nwait 30\nup\nwait 30\n";
    };
    const std::string band = "move 110 100\nwait 30\ndown\nband 108 85 108 85\n"
                             "move 140 150\nband 108 85 138 135\nup\nwait 30\n";
    std::string script = "wait 400\nmove 150 120\nwait 100\n"
                         "move 310 85\nwait 30\ndown\nwait 30\nup\nwait 30\n" +
                         band +
                         "move 16 235\nwait 30\ndown\nwait 30\nup\nslot 0 -10 -54 20 -4\n"
                         "move 250 121\nwait 30\ndown\nwait 30\nup\n"
                         "status Set Clsn1: 1 box\nwait 100\n" +
                         menu("Revert") +
                         "key 114 18\n" // Revert: the edits are thrown away
                         "status File reloaded: test.air\nwait 100\n"
                         "move 150 120\nwait 100\ncapture reverted\n"
                         "key 19 19\nstatus Nothing to save: test.air\nwait 100\ncapture nothing\n" +
                         band + "select test.sff\nselect other.air\n" + menu("Open") +
                         "status File opened: other.air\nwait 100\n"
                         "move 150 120\nwait 100\ncapture opened\n"
                         "key 27 59\nwait 100000\n";
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    RunCapturing(display, dir, script, {"test.sff", "test.air"}, {"reverted", "nothing", "opened"});
    EXPECT_FALSE(tkt::FileExists(dir + "/test.tmp")) << "the edits were reverted";
}

// As the kit's other tools: -h (or -?, --help) prints the usage on standard output and ends with
// 0; an option tovrin does not know is named on standard error with the usage, status 1. Neither
// opens a window (there is no display to open one on).
TEST(TovrinRun, OptionsGiveTheUsage) {
    const std::string dir = tkt::ScratchDir();
    tkt::ToolOptions noDisplay;
    noDisplay.env = {"DISPLAY="};
    noDisplay.timeoutSeconds = 60;
    for (const char *help : {"-h", "-?", "--help"}) {
        SCOPED_TRACE(help);
        tkt::ToolRun run = tkt::RunTool("tovrin", {help}, dir, noDisplay);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(tkt::CrashReason(run), "") << run.err;
        EXPECT_EQ(run.out.rfind("\nUsage: tovrin [<sff> <air>]\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find(" -h -?  Prints this help message\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
    for (const char *option : {"-x", "--zoom"}) {
        SCOPED_TRACE(option);
        tkt::ToolRun run = tkt::RunTool("tovrin", {"test.sff", option}, dir, noDisplay);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(tkt::CrashReason(run), "") << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(std::string("Error: Invalid option ") + option +
                                    "\n\nUsage: tovrin [<sff> <air>]\n",
                                0),
                  0u)
            << run.err;
    }
}

// The keyboard reaches every button: Tab moves a focus that is drawn (a dotted rectangle) through
// the dialog's objects in their order, Enter or Space presses the button that has it. A rubber
// band is drawn with the mouse; the slot takes it, Set writes it and Ctrl+S saves, from the keys.
TEST(TovrinRun, TheKeyboardPressesTheFocusedButton) {
    std::string dir = tkt::ScratchDir();
    MakeGameFolder(dir);
    WriteFixtures(dir);
    // Tab visits the navigator (6), Play Anim (7), Set and Option (11 to 14), the three check
    // boxes (16, 18, 20), SAVE1 to SAVE0 (27 to 36) and CLEAR (37), then the navigator again.
    auto tabs = [](int n) {
        std::string keys;
        for (int i = 0; i < n; i++)
            keys += "key 9 64\nwait 10\n";
        return keys;
    };
    std::string script = "wait 400\nmove 150 120\nwait 100\n"
                         "move 110 100\nwait 30\ndown\nband 108 85 108 85\n"
                         "move 140 150\nband 108 85 138 135\nup\nwait 30\n"
                         "move 150 120\nwait 50\n" +
                         tabs(7) + "focus 16\nwait 50\ncapture focus_check\n" + tabs(3) +
                         "focus 27\nwait 50\ncapture focus\n" +
                         "key 13 67\nslot 0 -10 -54 20 -4\n" +                              // Enter on SAVE1
                         tabs(13) + "focus 11\n" + "key 32 75\nstatus Set Clsn1: 1 box\n" + // Space on Set
                         "key 19 19\nstatus File saved: test.air\nwait 50\n"
                         "key 27 59\nwait 100000\n";
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    RunCapturing(display, dir, script, {"test.sff", "test.air"}, {"focus_check", "focus"});
    AnimationSet *set = AnimationSet_Load((dir + "/test.air").c_str());
    ASSERT_NE(set, nullptr);
    AnimationElement *e = AnimationAction_ElementAt(AnimationSet_ActionAt(set, 0), 0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->clsn1, nullptr) << Slurp(dir + "/test.air");
    EXPECT_EQ(e->clsn1->count, 1);
    EXPECT_EQ(e->clsn1->boxes[0].x1, -10);
    EXPECT_EQ(e->clsn1->boxes[0].y2, -4);
    AnimationSet_Free(set);
}

// The fixtures in a game folder whose data/tovrin.cfg asks for a window of 1024 x 768, and the
// display (a 1024 x 768 screen) started.
void AskFor1024x768(const std::string &dir, const VirtualDisplay &display) {
    MakeGameFolder(dir, "[Video Win]\nwidth = 1024\nheight = 768\ndepth = 16\ndxmode = window\n");
    WriteFixtures(dir);
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
}

// A window no larger than the desktop shows whole: with the work area a desktop's panel leaves
// (1024 x 720 of a 1024 x 768 screen) and data/tovrin.cfg asking for 1024 x 768, the window is made
// 1024 x 720 and laid out for it: the box slots along its bottom take a rubber band and Set writes
// it.
TEST(TovrinRun, TheWindowFitsTheWorkArea) {
    const std::string dir = tkt::ScratchDir();
    VirtualDisplay display(96, "xvfb.log", "1024x768x24");
    ASSERT_NO_FATAL_FAILURE(AskFor1024x768(dir, display));
    ASSERT_TRUE(SetWorkArea(display.name(), 0, 0, 1024, 720));
    // Laid out for 1024 x 720: the view at (2, 15) of 941 x 695, its axis at (472, 466) on the
    // screen; SAVE1 at (2, 710), the Clsn1 Set button at (946, 116).
    const std::string script = "wait 400\nmove 500 300\nwait 100\n"
                               "move 440 400\nwait 30\ndown\nband 438 385 438 385\n"
                               "move 500 460\nband 438 385 498 445\nup\nwait 30\n"
                               "move 16 715\nwait 30\ndown\nwait 30\nup\nslot 0 -32 -66 28 -6\n"
                               "move 954 121\nwait 30\ndown\nwait 30\nup\n"
                               "status Set Clsn1: 1 box\nwait 100\n"
                               "move 500 300\nwait 100\ncapture fit\n"
                               "key 19 19\nstatus File saved: test.air\nwait 50\n"
                               "key 27 59\nwait 100000\n";
    tkt::ToolRun run = RunCapturing(display, dir, script, {"test.sff", "test.air"}, {"fit"});
    EXPECT_NE(run.out.find("The window is 1024x720, as much as the desktop shows (data/tovrin.cfg asks for "
                           "1024x768).\n"),
              std::string::npos)
        << run.out;
    AnimationSet *set = AnimationSet_Load((dir + "/test.air").c_str());
    ASSERT_NE(set, nullptr);
    AnimationElement *e = AnimationAction_ElementAt(AnimationSet_ActionAt(set, 0), 0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->clsn1, nullptr) << Slurp(dir + "/test.air");
    EXPECT_EQ(e->clsn1->boxes[0].x1, -32);
    EXPECT_EQ(e->clsn1->boxes[0].y1, -66);
    AnimationSet_Free(set);
}

// Under a window manager, whose frame (a title bar) a window needs besides its inside, the window
// of 1024 x 768 asked for on a 1024 x 768 screen is made smaller: it lies whole on the screen, its
// frame too, so that its bottom row of controls can be reached.
TEST(TovrinRun, TheWindowAndItsFrameFitTheScreen) {
    const std::string dir = tkt::ScratchDir();
    VirtualDisplay display(96, "xvfb.log", "1024x768x24");
    ASSERT_NO_FATAL_FAILURE(AskFor1024x768(dir, display));
    tkt::MakeDirs(dir + "/wm");
    WindowManager manager(display.name(), dir + "/wm", [&] { return HasWindowManager(display.name()); });
    ASSERT_TRUE(manager.running()) << "openbox did not start (scripts/install-deps installs it):\n"
                                   << tkt::ReadFile(dir + "/wm/openbox.log");
    RunCapturing(display, dir, "wait 400\nmove 500 300\nwait 100\ncapture placed\nkey 27 59\nwait 100000\n",
                 {"test.sff", "test.air"}, {"placed"}, [&](const std::string &) {
                     // the window manager places the window once it is shown
                     int inside[4] = {};
                     long frame[4] = {};
                     const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                     while ((!WindowPlace(display.name(), "Tovrin", inside, frame) || frame[2] == 0) &&
                            std::chrono::steady_clock::now() < deadline)
                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                     tkt::Picture screen;
                     if (CaptureScreen(display.name(), &screen.width, &screen.height, &screen.pixels)) {
                         screen.bpp = 24;
                         tkt::WritePNG(dir + "/screen.png", screen);
                     }
                     SCOPED_TRACE("the window's inside at " + std::to_string(inside[0]) + "," +
                                  std::to_string(inside[1]) + " of " + std::to_string(inside[2]) + "x" +
                                  std::to_string(inside[3]) + ", its frame " + std::to_string(frame[0]) +
                                  " " + std::to_string(frame[1]) + " " + std::to_string(frame[2]) + " " +
                                  std::to_string(frame[3]) + "; the screen is in " + dir + "/screen.png");
                     EXPECT_GT(frame[2], 0) << "the window manager framed the window";
                     EXPECT_GE(inside[0] - frame[0], 0);
                     EXPECT_GE(inside[1] - frame[2], 0);
                     EXPECT_LE(inside[0] + inside[2] + frame[1], 1024);
                     EXPECT_LE(inside[1] + inside[3] + frame[3], 768);
                     EXPECT_GE(inside[3], 700) << "as large as the screen shows";
                 });
}

namespace {

// ---- tovrin as a user drives it: its own window on the display, keys and the mouse through
// xdotool, the window's close button as the window manager sends it ----------------------------

// Waits until the condition holds, at most `seconds` (a busy machine is slow, never this slow).
bool WaitUntil(const std::function<bool()> &condition, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The process of ours running the program named (a child of the test: RunTool started it).
pid_t ChildNamed(const std::string &name) {
    pid_t found = 0;
    DIR *proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent *e = readdir(proc)) {
        const pid_t pid = (pid_t)atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string status = Slurp("/proc/" + std::string(e->d_name) + "/status");
        if (status.find("Name:\t" + name + "\n") != std::string::npos &&
            status.find("\nPPid:\t" + std::to_string(getpid()) + "\n") != std::string::npos)
            found = pid;
    }
    closedir(proc);
    return found;
}

// A region of the window: x, y, w, h in its pixels.
struct Area {
    int x, y, w, h;
};

class LiveTovrin {
  public:
    LiveTovrin(const VirtualDisplay &display, const std::string &dir, const std::vector<std::string> &args)
        : display_(display.name()), dir_(dir) {
        program_ =
            std::thread([this, args] { run_ = tkt::RunTool("tovrin", args, dir_, OnDisplay(display_)); });
        WaitUntil([this] { return (pid_ = ChildNamed("tovrin")) > 0 || ended(); });
        shown_ = WaitUntil([this] { return Picture(nullptr) || ended(); }) && !ended();
    }
    ~LiveTovrin() {
        if (program_.joinable()) {
            if (pid_ > 0 && !ended()) kill(pid_, SIGTERM); // a run the test gave up on
            program_.join();
        }
    }
    bool shown() const { return shown_; }
    pid_t pid() const { return pid_; }
    bool ended() const { return pid_ > 0 && kill(pid_, 0) != 0 && errno == ESRCH; }

    // Runs xdotool on the display (the pointer over the window, its keys go to it).
    bool Xdo(const std::vector<std::string> &args) const {
        tkt::ToolOptions o = OnDisplay(display_);
        o.timeoutSeconds = 60;
        return tkt::RunTool("/usr/bin/xdotool", args, dir_, o).exitCode == 0;
    }
    bool Keys(const std::vector<std::string> &keys) const {
        std::vector<std::string> args = {"key", "--delay", "50"};
        args.insert(args.end(), keys.begin(), keys.end());
        return Xdo(args);
    }
    bool MoveTo(int x, int y) const { return Xdo({"mousemove", std::to_string(x), std::to_string(y)}); }
    bool Press(int x, int y) const { return MoveTo(x, y) && Xdo({"mousedown", "1"}); }
    bool Release() const { return Xdo({"mouseup", "1"}); }
    // The window's close button, as the window manager sends it.
    bool AskToClose() const {
        const std::string id = WindowId(display_, "Tovrin");
        const char *was = getenv("DISPLAY");
        const std::string saved = was ? was : "";
        setenv("DISPLAY", display_.c_str(), 1);
        const bool sent = !id.empty() && AskWindowToClose(id);
        if (was)
            setenv("DISPLAY", saved.c_str(), 1);
        else
            unsetenv("DISPLAY");
        return sent;
    }

    // The window's picture, or the area of it, when the window is there.
    bool Picture(std::vector<uint8_t> *rgb, Area area = {0, 0, 0, 0}) const {
        int w = 0, h = 0;
        std::vector<uint8_t> all;
        if (!CaptureWindow(display_, "Tovrin", &w, &h, &all)) return false;
        if (!rgb) return true;
        if (area.w == 0) area = {0, 0, w, h};
        rgb->clear();
        for (int y = area.y; y < area.y + area.h && y < h; y++)
            for (int x = area.x; x < area.x + area.w && x < w; x++)
                rgb->insert(rgb->end(), all.begin() + (y * w + x) * 3, all.begin() + (y * w + x) * 3 + 3);
        return true;
    }
    std::vector<uint8_t> Shows(Area area) const {
        std::vector<uint8_t> rgb;
        Picture(&rgb, area);
        return rgb;
    }
    // Waits until the dialog is drawn in the area (more than one colour there).
    bool Drawn(Area area) const {
        return WaitUntil([&] {
            const std::vector<uint8_t> rgb = Shows(area);
            for (size_t i = 3; i + 2 < rgb.size(); i += 3)
                if (memcmp(&rgb[i], &rgb[0], 3) != 0) return true;
            return false;
        });
    }
    // What the area shows once it stays the same for a moment (the pointer drawn where it went).
    std::vector<uint8_t> Settled(Area area) const {
        std::vector<uint8_t> now = Shows(area);
        WaitUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::vector<uint8_t> later = Shows(area);
            const bool same = later == now;
            now = later;
            return same;
        });
        return now;
    }
    // Waits until the area shows what it showed (or, with `same` false, anything else).
    bool Becomes(Area area, const std::vector<uint8_t> &look, bool same = true, int seconds = 60) const {
        return WaitUntil([&] { return (Shows(area) == look) == same; }, seconds);
    }

    // Keeps the window's picture beside the run (for a failure to name): its path.
    std::string Keep(const std::string &name) const {
        tkt::Picture p;
        p.bpp = 24;
        if (!CaptureWindow(display_, "Tovrin", &p.width, &p.height, &p.pixels)) return "(no window)";
        tkt::WritePNG(dir_ + "/" + name + ".png", p);
        return dir_ + "/" + name + ".png";
    }
    // Waits for the program's end: how it ended.
    tkt::ToolRun Finish() {
        if (program_.joinable()) program_.join();
        return run_;
    }

  private:
    std::string display_, dir_;
    std::thread program_;
    tkt::ToolRun run_;
    pid_t pid_ = 0;
    bool shown_ = false;
};

// Processor time (user and system, in clock ticks) and voluntary context switches of each thread
// of a process.
struct ThreadUse {
    long ticks = 0, switches = 0;
};
std::map<std::string, ThreadUse> ThreadsOf(pid_t pid) {
    std::map<std::string, ThreadUse> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir) return out;
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string stat = Slurp(tasks + "/" + e->d_name + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::vector<std::string> f;
        for (std::string v; fields >> v;)
            f.push_back(v);
        ThreadUse use;
        if (f.size() > 12) use.ticks = atol(f[11].c_str()) + atol(f[12].c_str()); // utime, stime
        const std::string status = Slurp(tasks + "/" + e->d_name + "/status");
        const size_t at = status.find("voluntary_ctxt_switches:\t");
        if (at != std::string::npos) use.switches = atol(status.c_str() + at + 25);
        out[e->d_name] = use;
    }
    closedir(dir);
    return out;
}

// What tovrin spends while the user does nothing for `seconds`: the share of a processor its own
// thread takes, and the threads that woke more than 300 times a second.
struct IdleUse {
    double mainShare = 0;
    int busyThreads = 0;
    std::string detail;
};
IdleUse MeasureIdle(pid_t pid, int seconds) {
    const auto before = ThreadsOf(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds)); // the span measured
    const auto after = ThreadsOf(pid);
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    IdleUse use;
    const double hz = (double)sysconf(_SC_CLK_TCK);
    for (const auto &[tid, now] : after) {
        auto was = before.find(tid);
        if (was == before.end()) continue;
        const double share = (now.ticks - was->second.ticks) / hz / span;
        const double wakes = (now.switches - was->second.switches) / span;
        if (tid == std::to_string(pid)) use.mainShare = share;
        if (wakes > 300) use.busyThreads++;
        use.detail += "thread " + tid + ": " + std::to_string(int(share * 100)) + " % of a processor, " +
                      std::to_string(int(wakes)) + " wake-ups a second\n";
    }
    return use;
}

// On the shipped 320 x 240 window with the test's archive: the Play Anim button, the view's title
// strip, the view and the Clsn2 Options dialog.
const Area kPlayButton = {242, 92, 74, 10};
const Area kViewTitle = {3, 16, 120, 7};
const Area kView = {3, 24, 234, 200};
const Area kOptions = {199, 105, 120, 80};
// The dialog's lower frame, over an empty stretch of the window: the window's look there does not
// hang on which object has the focus once the dialog is gone (the view takes it when the pointer
// comes onto it, and the window sees the pointer come from Cancel or not as its moves are read).
const Area kOptionsLowerFrame = {199, 145, 120, 40};

} // namespace

// Whatever a key starts, a key and the mouse stop: Play Anim pressed by Enter or Space (after Tab,
// Tab) plays, the frames advancing, until Esc, Space, Enter, a click on Stop Anim or a click in the
// view; the Clsn2 Options dialog opened by Enter closes by Esc or by its Cancel button; and the
// window's close button ends a play and the program.
TEST(TovrinRun, WhatAKeyStartsAKeyAndTheMouseStop) {
    const std::string dir = tkt::ScratchDir();
    MakeGameFolder(dir);
    WriteFixtures(dir);
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    LiveTovrin tovrin(display, dir, {"test.sff", "test.air"});
    ASSERT_TRUE(tovrin.shown()) << tovrin.Finish().err;
    ASSERT_TRUE(tovrin.MoveTo(150, 120)); // over the view, which takes no focus
    ASSERT_TRUE(tovrin.Drawn(kPlayButton));
    const std::vector<uint8_t> unfocused = tovrin.Shows(kPlayButton);
    ASSERT_TRUE(tovrin.Keys({"Tab", "Tab"}));
    ASSERT_TRUE(tovrin.Becomes(kPlayButton, unfocused, false)) << "Play Anim takes the focus";
    const std::vector<uint8_t> idle = tovrin.Shows(kPlayButton), still = tovrin.Shows(kViewTitle);

    // plays: the button reads Stop Anim, the view's title strip changes, and the frames advance
    auto plays = [&]() -> ::testing::AssertionResult {
        if (!tovrin.Becomes(kPlayButton, idle, false)) return ::testing::AssertionFailure() << "no Stop Anim";
        if (!tovrin.Becomes(kViewTitle, still, false)) return ::testing::AssertionFailure() << "not playing";
        const std::vector<uint8_t> frame = tovrin.Shows(kView);
        if (!tovrin.Becomes(kView, frame, false)) return ::testing::AssertionFailure() << "the frames stand";
        return ::testing::AssertionSuccess();
    };
    // stopped: the view's title strip as before the play, Play Anim on the button (with the focus, or
    // without it after the pointer moved onto the view, which takes the focus away)
    auto stopped = [&] {
        return tovrin.Becomes(kViewTitle, still) && WaitUntil([&] {
                   const std::vector<uint8_t> button = tovrin.Shows(kPlayButton);
                   return button == idle || button == unfocused;
               });
    };
    // Tab, one object at a time, until Play Anim has the focus (wherever the pointer left it)
    auto focusPlay = [&] {
        for (int i = 0; i < 40; i++) {
            const std::vector<uint8_t> before = tovrin.Shows({0, 0, 320, 240});
            if (tovrin.Shows(kPlayButton) == idle) return true;
            if (!tovrin.Keys({"Tab"}) || !tovrin.Becomes({0, 0, 320, 240}, before, false)) return false;
        }
        return false;
    };
    auto click = [&](int x, int y, Area button) {
        // the pointer over the button, then held down until the press shows, as a hand holds it
        if (!tovrin.MoveTo(x, y)) return false;
        const std::vector<uint8_t> up = tovrin.Settled(button);
        return tovrin.Xdo({"mousedown", "1"}) && tovrin.Becomes(button, up, false) && tovrin.Release();
    };
    const struct {
        const char *name, *start;
        std::function<bool()> stop;
    } plays_[] = {
        {"Enter, then Esc", "Return", [&] { return tovrin.Keys({"Escape"}); }},
        {"Space, then Space", "space", [&] { return tovrin.Keys({"space"}); }},
        {"Enter, then Enter", "Return", [&] { return tovrin.Keys({"Return"}); }},
        {"Space, then Stop Anim", "space",
         [&] { return click(279, 97, kPlayButton) && tovrin.MoveTo(150, 120); }},
        {"Enter, then a click in the view", "Return",
         [&] { return tovrin.Press(100, 100) && stopped() && tovrin.Release() && tovrin.MoveTo(150, 120); }},
    };
    for (const auto &c : plays_) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(focusPlay());
        ASSERT_TRUE(tovrin.Keys({c.start}));
        ASSERT_TRUE(plays());
        ASSERT_TRUE(c.stop());
        ASSERT_TRUE(stopped()) << "the play goes on: " << tovrin.Keep("playing");
    }

    // Tab four times from Play Anim: the Option button of Clsn2 (the element has body boxes); Enter
    // opens its dialog
    ASSERT_TRUE(focusPlay());
    ASSERT_TRUE(tovrin.Keys({"Tab", "Tab", "Tab", "Tab"}));
    ASSERT_TRUE(tovrin.Becomes(kPlayButton, idle, false)) << "the focus leaves Play Anim";
    const std::vector<uint8_t> noOptions = tovrin.Shows(kOptions),
                               noLowerFrame = tovrin.Shows(kOptionsLowerFrame);
    const struct {
        const char *name;
        std::function<bool()> close;
    } options[] = {
        {"Esc", [&] { return tovrin.Keys({"Escape"}); }},
        {"Cancel",
         [&] {
             return click(288, 134, {261, 126, 55, 16}) && tovrin.MoveTo(150, 120);
         }},
    };
    for (const auto &c : options) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tovrin.Keys({"Return"}));
        ASSERT_TRUE(tovrin.Becomes(kOptions, noOptions, false)) << "the Clsn2 Options dialog opens";
        ASSERT_TRUE(c.close());
        ASSERT_TRUE(tovrin.Becomes(kOptionsLowerFrame, noLowerFrame))
            << "the dialog stays: " << tovrin.Keep("stays");
    }

    // playing, the window's close button ends the play and the program (nothing to save)
    ASSERT_TRUE(focusPlay()) << tovrin.Keep("focus");
    ASSERT_TRUE(tovrin.Keys({"Return"}));
    ASSERT_TRUE(plays());
    ASSERT_TRUE(tovrin.AskToClose());
    EXPECT_TRUE(WaitUntil([&] { return tovrin.ended(); })) << "the window stays";
    const tkt::ToolRun run = tovrin.Finish();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(tkt::CrashReason(run), "") << run.err;
}

// Waiting for the user, tovrin takes next to no processor time: its own thread sleeps until
// input comes (in the window, before and after a play, with a question or a dialog of its own
// open, and with the File menu or the file selector open, which are Allegro's own), and nothing of
// its own wakes a thread hundreds of times a second (the tick counter runs only while an animation
// plays, and stops with it). Allegro's input thread polls the display a thousand times a second
// whatever a program does: it is the one thread allowed to wake that often.
TEST(TovrinRun, WaitsForInputWithoutSpendingTheProcessor) {
    const std::string dir = tkt::ScratchDir();
    MakeGameFolder(dir);
    WriteFixtures(dir);
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    LiveTovrin tovrin(display, dir, {"test.sff", "test.air"});
    ASSERT_TRUE(tovrin.shown()) << tovrin.Finish().err;
    ASSERT_TRUE(tovrin.MoveTo(150, 120));
    ASSERT_TRUE(tovrin.Drawn(kPlayButton));
    const std::vector<uint8_t> window = tovrin.Shows({0, 0, 320, 240});
    const std::vector<uint8_t> still = tovrin.Shows(kViewTitle);
    // A play started by a click on Play Anim and ended by Esc: it played (the view's title strip
    // changes, the frames advance) and has stopped (the strip as before), the pointer back on the view.
    auto playOnce = [&]() -> ::testing::AssertionResult {
        if (!tovrin.MoveTo(279, 97)) return ::testing::AssertionFailure() << "xdotool";
        const std::vector<uint8_t> up = tovrin.Settled(kPlayButton);
        if (!tovrin.Xdo({"mousedown", "1"}) || !tovrin.Becomes(kPlayButton, up, false) || !tovrin.Release())
            return ::testing::AssertionFailure() << "Play Anim is not pressed";
        if (!tovrin.Becomes(kViewTitle, still, false)) return ::testing::AssertionFailure() << "no play";
        const std::vector<uint8_t> frame = tovrin.Shows(kView);
        if (!tovrin.Becomes(kView, frame, false)) return ::testing::AssertionFailure() << "the frames stand";
        if (!tovrin.Keys({"Escape"}) || !tovrin.Becomes(kViewTitle, still))
            return ::testing::AssertionFailure() << "the play goes on: " << tovrin.Keep("playing");
        if (!tovrin.MoveTo(150, 120)) return ::testing::AssertionFailure() << "xdotool";
        return ::testing::AssertionSuccess();
    };
    const struct {
        const char *name;
        std::vector<std::string> keys;                      // what opens it
        std::function<::testing::AssertionResult()> before; // done first, when given
    } states[] = {
        {"the window", {}, nullptr},
        // the ticks that paced the frames stop with the play
        {"the window after a play", {}, playOnce},
        {"Action/Elem Select", {"a"}, nullptr},
        {"the question of File, Save", {"Escape", "alt+f", "s"}, nullptr},
        {"the File menu", {"Escape", "alt+f"}, nullptr},
        {"the file selector", {"o"}, nullptr},
        // an action the file does not have, typed in Action/Elem Select: the status line says so
        {"an action that is not there", {"Escape", "a", "BackSpace", "9", "Return"}, nullptr},
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.name);
        if (state.before) {
            ASSERT_TRUE(state.before());
        }
        if (!state.keys.empty()) {
            ASSERT_TRUE(tovrin.Keys(state.keys));
            ASSERT_TRUE(tovrin.Becomes({0, 0, 320, 240}, window, false)) << "it opens";
        }
        // what it drew goes to the screen; then the user does nothing
        tovrin.Settled({0, 0, 320, 240});
        const IdleUse use = MeasureIdle(tovrin.pid(), 3);
        EXPECT_LT(use.mainShare, 0.03) << use.detail;
        EXPECT_LE(use.busyThreads, 1) << use.detail;
    }
    ASSERT_TRUE(tovrin.AskToClose());
    const tkt::ToolRun run = tovrin.Finish();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(tkt::CrashReason(run), "") << run.err;
}

// Every click stops a play, however short: a press and its release a millisecond apart (sooner
// than tovrin looks at the buttons between two frames), in the view or on Stop Anim, end the play
// each time, as a click held until it shows does.
TEST(TovrinRun, AClickStopsAPlayHoweverShort) {
    const std::string dir = tkt::ScratchDir();
    MakeGameFolder(dir);
    WriteFixtures(dir);
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    LiveTovrin tovrin(display, dir, {"test.sff", "test.air"});
    ASSERT_TRUE(tovrin.shown()) << tovrin.Finish().err;
    ASSERT_TRUE(tovrin.MoveTo(150, 120));
    ASSERT_TRUE(tovrin.Drawn(kPlayButton));
    const std::vector<uint8_t> still = tovrin.Settled(kViewTitle);
    const struct {
        const char *where;
        int x, y;
    } clicks[] = {{"in the view", 100, 100}, {"on Stop Anim", 279, 97}};
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.where);
        int lost = 0;
        for (int i = 0; i < 6; ++i) {
            // Play Anim, clicked as a hand clicks it (held until it shows pressed)
            ASSERT_TRUE(tovrin.MoveTo(279, 97));
            const std::vector<uint8_t> up = tovrin.Settled(kPlayButton);
            ASSERT_TRUE(tovrin.Xdo({"mousedown", "1"}));
            ASSERT_TRUE(tovrin.Becomes(kPlayButton, up, false)) << "Play Anim is not pressed";
            ASSERT_TRUE(tovrin.Release());
            ASSERT_TRUE(tovrin.Becomes(kViewTitle, still, false)) << "no play";
            const std::vector<uint8_t> frame = tovrin.Shows(kView);
            ASSERT_TRUE(tovrin.Becomes(kView, frame, false)) << "the frames stand";
            // the short click: one run of xdotool sends the press and the release at once
            ASSERT_TRUE(tovrin.Xdo({"mousemove", std::to_string(click.x), std::to_string(click.y),
                                    "mousedown", "1", "mouseup", "1"}));
            if (!tovrin.Becomes(kViewTitle, still, true, 10)) {
                ++lost;
                ASSERT_TRUE(tovrin.Keys({"Escape"}));
                ASSERT_TRUE(tovrin.Becomes(kViewTitle, still)) << "Esc stops the play";
            }
        }
        EXPECT_EQ(lost, 0) << "clicks of 6 that left the animation playing";
    }
    ASSERT_TRUE(tovrin.AskToClose());
    const tkt::ToolRun run = tovrin.Finish();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(tkt::CrashReason(run), "") << run.err;
}

// The window's title names the animation file and says while it has edits not saved; the
// questions fit the window tovrin opens at first (320 x 240, as shipped): the one Save asks when
// the file changed on disk, and Revert's, which says that the edits are thrown away, and throws
// them away (the file on disk stays as the other program left it).
TEST(TovrinRun, TheTitleSaysTheEditsAndTheQuestionsFitTheWindow) {
    std::string dir = tkt::ScratchDir();
    MakeGameFolder(dir);
    WriteFixtures(dir);
    const std::string changed = Slurp(dir + "/test.air") + "; changed by another program\n";
    // File on the menu bar at (10, 5), Revert its third item at (30, 47)
    std::string script =
        "wait 400\nmove 150 120\nwait 100\ncapture title_opened\n"
        "move 110 100\nwait 30\ndown\nband 108 85 108 85\n"
        "move 140 150\nband 108 85 138 135\nup\nwait 30\n"
        "move 16 235\nwait 30\ndown\nwait 30\nup\nslot 0 -10 -54 20 -4\n"
        "move 250 121\nwait 30\ndown\nwait 30\nup\n"
        "status Set Clsn1: 1 box\nwait 100\nmove 150 120\nwait 100\ncapture title_edited\n"
        "key 19 19\nwait 100\ncapture changed_on_disk\n"
        "key 99 3\nstatus Not saved: test.air changed on disk\n"
        "move 10 5\nwait 30\ndown\nwait 30\nup\nwait 100\nmove 30 47\nwait 30\ndown\nwait 30\nup\n"
        "wait 100\ncapture revert\n"
        "key 114 18\nstatus File reloaded: test.air\nwait 100\ncapture title_reverted\n"
        "key 27 59\nwait 100000\n";
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    RunCapturing(
        display, dir, script, {"test.sff", "test.air"},
        {"title_opened", "title_edited", "changed_on_disk", "revert", "title_reverted"},
        [&](const std::string &shot) {
            // The title reaches the display through the X connection's own flush, which a busy
            // machine may hold back after the program stops for the capture: waited for, up to
            // ten seconds.
            const auto titleOnDisplay = [&](const std::string &want) {
                std::string title;
                for (int i = 0; i < 500; i++) {
                    title = WindowTitle(display.name(), "Tovrin");
                    if (title == want) break;
                    usleep(20000);
                }
                return title;
            };
            if (shot == "title_opened" || shot == "title_reverted") {
                EXPECT_EQ(titleOnDisplay("Tovrin - test.air"), "Tovrin - test.air");
            }
            if (shot == "title_edited") {
                EXPECT_EQ(titleOnDisplay("Tovrin - test.air (edited)"), "Tovrin - test.air (edited)");
                tkt::WriteFile(dir + "/test.air", changed); // another program writes the file
            }
            if (shot == "changed_on_disk" || shot == "revert") {
                tkt::Picture golden, actual;
                const std::string goldenPath = kGolden + "tovrin_" + shot + ".png";
                const bool haveGolden = tkt::ReadPNG(goldenPath, &golden);
                bool same = false;
                EXPECT_TRUE(ShowsGolden(display.name(), haveGolden ? &golden : nullptr, &actual, &same));
                const std::string actualPath = dir + "/tovrin_" + shot + ".actual.png";
                if (!same) tkt::WritePNG(actualPath, actual);
                EXPECT_TRUE(same) << "the window differs from " << goldenPath << "; it is in " << actualPath;
            }
        });
    EXPECT_EQ(Slurp(dir + "/test.air"), changed) << "Revert leaves the file as it is on disk";
    EXPECT_FALSE(tkt::FileExists(dir + "/test.tmp")) << "the edits are thrown away";
}

// The rubber band keeps to the pixels of the sprite it was drawn over, at any zoom: drawn at 100 %,
// it is drawn twice as large around the axis at 200 % and half as large at 50 %, the Info box
// shows it in the sprite's pixels, and a slot takes it as it is drawn; the file saved holds it.
// Drawn at 200 %, its corners snap to the sprite's pixels (halves rounded up); a band of odd
// coordinates, which 50 % draws half a view pixel off, goes into a slot at 50 % as it was drawn.
TEST(TovrinRun, TheRubberBandKeepsToTheSpriteAtAnyZoom) {
    std::string dir = tkt::ScratchDir();
    MakeGameFolder(dir);
    WriteFixtures(dir);
    // The view's axis at (118, 139) of the view (the window's pixels less 2, 15): the band from
    // (108, 85) to (138, 135) of the view is (-10, -54) to (20, -4) in the sprite's pixels. At 200 %
    // the band dragged from (95, 32) to (159, 132) of the view, (-11.5, -53.5) to (20.5, -3.5) in
    // the sprite's pixels, is (-11, -53) to (21, -3), drawn from (96, 33) to (160, 133); at 50 % it
    // lies from (112, 112) to (128, 137).
    std::string script = "wait 400\nmove 150 120\nwait 100\n"
                         "move 110 100\nwait 30\ndown\nband 108 85 108 85\n"
                         "move 140 150\nband 108 85 138 135\nup\nwait 30\nmove 150 120\nwait 30\n"
                         "key 43 89\nband 98 31 158 131\nwait 100\ncapture zoomed\n"
                         "move 16 235\nwait 30\ndown\nwait 30\nup\nslot 0 -10 -54 20 -4\n"
                         "move 150 120\nwait 30\nkey 45 88\nkey 45 88\nband 113 112 128 137\n"
                         "move 44 235\nwait 30\ndown\nwait 30\nup\nslot 1 -10 -54 20 -4\n"
                         "move 150 120\nwait 30\nkey 43 89\nkey 43 89\nband 98 31 158 131\n"
                         "move 97 47\nwait 30\ndown\nband 96 33 96 33\n"
                         "move 161 147\nband 96 33 160 133\nup\nwait 30\nmove 150 120\nwait 100\n"
                         "capture drawn_zoomed\n"
                         "move 72 235\nwait 30\ndown\nwait 30\nup\nslot 2 -11 -53 21 -3\n"
                         "move 150 120\nwait 30\nkey 45 88\nkey 45 88\nband 112 112 128 137\n"
                         "move 100 235\nwait 30\ndown\nwait 30\nup\nslot 3 -11 -53 21 -3\n"
                         "move 250 121\nwait 30\ndown\nwait 30\nup\nstatus Set Clsn1: 4 boxes\n"
                         "move 150 120\nwait 30\nkey 19 19\nstatus File saved: test.air\nwait 50\n"
                         "key 27 59\nwait 100000\n";
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    RunCapturing(display, dir, script, {"test.sff", "test.air"}, {"zoomed", "drawn_zoomed"});
    std::unique_ptr<AnimationSet, void (*)(AnimationSet *)> set(
        AnimationSet_Load((dir + "/test.air").c_str()), AnimationSet_Free);
    ASSERT_NE(set, nullptr) << Slurp(dir + "/test.air");
    AnimationElement *e = AnimationAction_ElementAt(AnimationSet_ActionAt(set.get(), 0), 0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->clsn1, nullptr) << Slurp(dir + "/test.air");
    const std::vector<std::vector<int>> boxes = {
        {-10, -54, 20, -4}, {-10, -54, 20, -4}, {-11, -53, 21, -3}, {-11, -53, 21, -3}};
    ASSERT_EQ(e->clsn1->count, (int)boxes.size()) << Slurp(dir + "/test.air");
    for (size_t i = 0; i < boxes.size(); i++) {
        SCOPED_TRACE(i);
        const Box &b = e->clsn1->boxes[i];
        EXPECT_EQ(std::vector<int>({b.x1, b.y1, b.x2, b.y2}), boxes[i]);
    }
}

// The window can always be closed: its close button ends tovrin from the window and from whatever
// is open over it (a play, Action/Elem Select, a question, a menu, the file selector), asking first
// when there are edits not saved.
TEST(TovrinRun, TheWindowCanAlwaysBeClosed) {
    VirtualDisplay display(96, "xvfb.log", "640x480x24");
    ASSERT_FALSE(display.name().empty()) << "no virtual display:\n" << tkt::ReadFile("xvfb.log");
    const struct {
        const char *name;
        std::vector<std::string> keys; // what opens it
        bool edits;                    // boxes set before: the close asks to save them, No answers
    } states[] = {
        {"the window", {}, false},
        {"a play", {"Tab", "Tab", "Return"}, false},
        {"Action/Elem Select", {"a"}, false},
        {"the File menu", {"alt+f"}, false},
        {"the file selector", {"alt+f", "o"}, false},
        {"the question of File, Save", {"alt+f", "s"}, false},
        {"a play, with edits", {"Tab", "Tab", "Return"}, true},
        {"the File menu, with edits", {"alt+f"}, true},
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.name);
        const std::string dir = tkt::ScratchDir();
        MakeGameFolder(dir);
        WriteFixtures(dir);
        LiveTovrin tovrin(display, dir, {"test.sff", "test.air"});
        ASSERT_TRUE(tovrin.shown()) << tovrin.Finish().err;
        ASSERT_TRUE(tovrin.MoveTo(150, 120));
        ASSERT_TRUE(tovrin.Drawn(kPlayButton));
        if (state.edits) {
            // CLEAR, then Set beside Clsn1: an edit (the element has no Clsn1 boxes to take out)
            const std::vector<uint8_t> status = tovrin.Shows({98, 0, 222, 7});
            for (const auto &at : {std::make_pair(300, 235), std::make_pair(250, 121)}) {
                const std::vector<uint8_t> up = tovrin.Settled({at.first - 8, at.second - 4, 16, 8});
                ASSERT_TRUE(tovrin.Press(at.first, at.second));
                ASSERT_TRUE(tovrin.Becomes({at.first - 8, at.second - 4, 16, 8}, up, false));
                ASSERT_TRUE(tovrin.Release());
            }
            ASSERT_TRUE(tovrin.Becomes({98, 0, 222, 7}, status, false)) << "Set says what it did";
            ASSERT_TRUE(tovrin.MoveTo(150, 120));
        }
        const std::vector<uint8_t> window = tovrin.Settled({0, 0, 320, 240});
        if (!state.keys.empty()) {
            ASSERT_TRUE(tovrin.Keys(state.keys));
            ASSERT_TRUE(tovrin.Becomes({0, 0, 320, 240}, window, false)) << "it opens";
        }
        const std::vector<uint8_t> open = tovrin.Settled({0, 0, 320, 240});
        ASSERT_TRUE(tovrin.AskToClose());
        if (state.edits) {
            ASSERT_TRUE(tovrin.Becomes({0, 0, 320, 240}, open, false))
                << "Save changes? " << tovrin.Keep("asked");
            tovrin.Settled({0, 0, 320, 240});
            ASSERT_TRUE(tovrin.Keys({"n"}));
        }
        EXPECT_TRUE(WaitUntil([&] { return tovrin.ended(); }))
            << "the window stays: " << tovrin.Keep("stays");
        const tkt::ToolRun run = tovrin.Finish();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(tkt::CrashReason(run), "") << run.err;
        EXPECT_FALSE(tkt::FileExists(dir + "/test.tmp")) << "the edits not saved go";
    }
}
