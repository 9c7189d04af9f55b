// What the running tarko shows of a fight, frame by frame: a palette effect that a character's
// PalFX controller runs, the training menu of a paused training match and what each of its
// settings makes the dummy do, the collision boxes and the bars switched from the console, the
// combo counters, the debug overlay's player lines, the stage's floor in render mode 2 against
// mode 0, a match reloaded from a key binding, and the demo's versus screen. Each run is a copy of the kit's
// game folder; frames are the screen files that TK_TEST_CAPTURE and F12 write. Runs in render mode 2 need the
// X display that scripts/test gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/display_probe.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/tool_runner.h"
#include "tests/e2e/fight_fixtures.h"
#include "tests/graphics/sprdata_sffwriter.h"

namespace {

using namespace fightfixtures;

// A quick match of the kit's stage from the command line, seeded; the frame `frame` of the
// match captured. The software modes' screen file holds the picture presented before the frame
// that asks for it, the OpenGL mode's the picture presented with it: the software run asks one
// frame later, so that both show the same frame.
GameRun QuickMatch(const std::string &dir, const std::string &p1, bool opengl, int frame,
                   const std::string &keys = "") {
    std::vector<std::string> env = {"TK_TEST_QUIT_TICK=" + std::to_string(frame + 60),
                                    "TK_TEST_CAPTURE=4:" + std::to_string(opengl ? frame : frame + 1)};
    if (!keys.empty()) env.push_back("TK_TEST_KEYS=" + keys);
    return RunTarko(
        dir, {"-p1", p1, "-p2", "basic", "-s", "stage0", "-rounds", "1", "-sessionseed", "7", "-nosound"},
        opengl, env);
}

// The pixels whose channels differ in the rectangle [x0, x1) x [y0, y1) of two pictures.
int Differing(const tkt::Picture &a, const tkt::Picture &b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
                if (At(a, x, y)[c] != At(b, x, y)[c]) {
                    ++n;
                    break;
                }
    return n;
}

// Mean of one channel over a rectangle.
double Mean(const tkt::Picture &p, int channel, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += At(p, x, y)[channel];
    return sum / ((double)(x1 - x0) * (y1 - y0));
}

// The picture brought to the 5-6-5 precision of the software render modes.
tkt::Picture To565(tkt::Picture p) {
    const int step = p.bpp / 8;
    for (size_t i = 0; i + 2 < p.pixels.size(); i += step) {
        const int r = p.pixels[i] >> 3, g = p.pixels[i + 1] >> 2, b = p.pixels[i + 2] >> 3;
        p.pixels[i] = (uint8_t)(r * 255 / 31);
        p.pixels[i + 1] = (uint8_t)(g * 255 / 63);
        p.pixels[i + 2] = (uint8_t)(b * 255 / 31);
    }
    return p;
}

// Peak signal-to-noise ratio over the colour channels of a rectangle, in dB (1000 when equal).
double Psnr(const tkt::Picture &a, const tkt::Picture &b, int x0, int y0, int x1, int y1) {
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c, ++n) {
                const double d = double(At(a, x, y)[c]) - double(At(b, x, y)[c]);
                sum += d * d;
            }
    if (sum == 0) return 1000;
    return 10 * std::log10(255.0 * 255.0 / (sum / n));
}

// The pixels of a that differ from b in red over a darkened copy of a.
tkt::Picture DiffPicture(const tkt::Picture &a, const tkt::Picture &b) {
    tkt::Picture d = a;
    const int step = a.bpp / 8;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            uint8_t *q = &d.pixels[((size_t)y * a.width + x) * step];
            const bool differs = At(a, x, y)[0] != At(b, x, y)[0] || At(a, x, y)[1] != At(b, x, y)[1] ||
                                 At(a, x, y)[2] != At(b, x, y)[2];
            for (int c = 0; c < 3; ++c)
                q[c] = differs ? (c == 0 ? 255 : 0) : (uint8_t)(q[c] / 4);
        }
    return d;
}

// The frame-rate text in the top right corner depends on the machine: it is taken from the
// golden picture before the comparison.
void TakeFrameRateCorner(tkt::Picture *shot, const tkt::Picture &golden) {
    const int step = shot->bpp / 8;
    for (int y = 0; y < 24 && y < shot->height; ++y)
        for (int x = shot->width - 64; x < shot->width; ++x)
            for (int c = 0; c < step; ++c)
                shot->pixels[((size_t)y * shot->width + x) * step + c] =
                    golden.pixels[((size_t)y * golden.width + x) * step + c];
}

// The software frame against tests/e2e/golden/<name>.png pixel for pixel (TK_UPDATE_GOLDEN
// rewrites it), the frame-rate corner aside; the OpenGL frame against the same golden within
// `minPsnr` dB at the software modes' colour precision.
void ExpectGolden(const std::string &name, tkt::Picture shot, bool opengl, double minPsnr = 40) {
    const std::string path = TK_SOURCE_DIR "/tests/e2e/golden/" + name + ".png";
    if (!opengl && std::getenv("TK_UPDATE_GOLDEN")) tkt::WritePNG(path, shot);
    tkt::Picture golden;
    ASSERT_TRUE(tkt::ReadPNG(path, &golden)) << path;
    ASSERT_EQ(shot.width, golden.width);
    ASSERT_EQ(shot.height, golden.height);
    ASSERT_GE(shot.bpp, 24);
    if (opengl) shot = To565(shot);
    if (shot.bpp != golden.bpp) {
        tkt::Picture rgb = shot;
        rgb.bpp = golden.bpp;
        rgb.pixels.assign((size_t)shot.width * shot.height * (golden.bpp / 8), 255);
        for (int i = 0; i < shot.width * shot.height; ++i)
            for (int c = 0; c < 3; ++c)
                rgb.pixels[(size_t)i * (golden.bpp / 8) + c] = shot.pixels[(size_t)i * (shot.bpp / 8) + c];
        shot = rgb;
    }
    TakeFrameRateCorner(&shot, golden);
    const std::string actual = tkt::CurrentDir() + "/" + name + (opengl ? ".opengl" : "") + ".actual.png";
    if (!opengl) {
        const bool same = shot.pixels == golden.pixels;
        if (!same) tkt::WritePNG(actual, shot);
        EXPECT_TRUE(same) << "the screen differs from " << path << "; see " << actual;
        return;
    }
    const double psnr = Psnr(shot, golden, 0, 12, shot.width, shot.height);
    if (psnr < minPsnr) tkt::WritePNG(actual, shot);
    EXPECT_GE(psnr, minPsnr) << "the OpenGL screen against " << path << "; see " << actual;
}

class FightDisplay : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!GetParam()) return;
        if (const std::string missing = tkt::NoOpenGL(); !missing.empty()) GTEST_SKIP() << missing;
    }
    bool gl() const { return GetParam(); }
};

// Player 1 runs a green PalFX every tick: in the frame of the fight its half of the screen is
// green where the same match without the controller shows it in its own colours, and player 2's
// half is the same in both. A pause of several frames keeps the tint as it was (the effect does
// not add up while the match is held).
TEST_P(FightDisplay, APaletteEffectShowsOnItsPlayer) {
    const std::string dir = MakeGame("palfx", gl());
    AddCharacter(dir, "tinted",
                 "[Statedef -2]\n\n[State -2, tint]\ntype = PalFX\ntrigger1 = 1\ntime = 2\n"
                 "add = 0, 96, 0\nmul = 128, 256, 128\n");
    // At game tick 200: Pause, four idle keys (paused frames), F12 (the paused frame), Pause.
    const std::string pause = "200:19,200:113,200:114,200:115,200:116,200:293,200:19";
    const GameRun tinted = QuickMatch(dir, "tinted", gl(), 150, pause);
    ASSERT_EQ(tinted.exitCode, 0) << tinted.output;
    ASSERT_EQ(tinted.shots.size(), 2u) << tinted.output;
    const GameRun plain = QuickMatch(MakeGame("plain", gl()), "basic", gl(), 150);
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    ASSERT_EQ(plain.shots.size(), 1u);
    const tkt::Picture &a = tinted.shots[0], &b = plain.shots[0];
    // Player 1 stands left of the middle, player 2 right of it, between the bars.
    EXPECT_GT(Differing(a, b, 60, 200, 300, 440), 3000) << "player 1 is tinted";
    EXPECT_EQ(Differing(a, b, 340, 200, 580, 440), 0) << "player 2 keeps its colours";
    EXPECT_GT(Mean(a, 1, 140, 220, 240, 430) - Mean(b, 1, 140, 220, 240, 430), 20) << "greener";
    EXPECT_LT(Mean(a, 0, 140, 220, 240, 430), Mean(b, 0, 140, 220, 240, 430)) << "less red";
    // The paused frame: as green as a running one, not washed out.
    const tkt::Picture &held = tinted.shots[1];
    EXPECT_NEAR(Mean(held, 1, 140, 220, 240, 430), Mean(a, 1, 140, 220, 240, 430), 12);
    ExpectGolden("fight_palfx", a, gl());
}

// A character's display name written in its definition in UTF-8 or in Latin-1 shows its letters on
// the fight screen's plate, in capitals as every name there: the frames of the same seeded match
// are the same with either writing, and differ from those of the name without its accents in
// player 1's plate alone (the kit's plate at (31, 23) of 60 x 9, on a screen twice the fight
// screen's size), where the accents add to the letters (each accented capital is its letter
// under its accent: a blank in its place would take pixels away). The plates are written to
// fight_name_plates.png, one under the other.
TEST(FightNames, ANameInUtf8OrLatin1ShowsItsLettersOnThePlate) {
    const struct Writing {
        const char *folder, *displayname;
    } writings[] = {{"utf8", "\xC3\x89lodie \xC3\x91"
                             "and\xC3\xBA"},
                    {"latin1", "\xC9lodie \xD1"
                               "and\xFA"},
                    {"bare", "Elodie Nandu"}};
    std::vector<tkt::Picture> frames;
    for (const Writing &w : writings) {
        SCOPED_TRACE(w.folder);
        const std::string dir = MakeGame(w.folder, false);
        AddCharacter(dir, "elodie", "");
        const std::string defPath = dir + "/chars/elodie/elodie.def";
        std::string def = tkt::ReadFile(defPath);
        const size_t at = def.find("displayname = \"Basic\"");
        ASSERT_NE(at, std::string::npos) << def;
        def.replace(at, std::strlen("displayname = \"Basic\""),
                    std::string("displayname = \"") + w.displayname + "\"");
        ASSERT_TRUE(tkt::WriteFile(defPath, def));
        const GameRun run = QuickMatch(dir, "elodie", false, 150);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_EQ(run.shots.size(), 1u) << run.output;
        frames.push_back(run.shots[0]);
    }
    const int px1 = 62, py1 = 46, px2 = 182, py2 = 64;
    tkt::Picture plates;
    plates.width = px2 - px1;
    plates.height = 3 * (py2 - py1);
    plates.bpp = 24;
    for (const tkt::Picture &f : frames)
        for (int y = py1; y < py2; ++y)
            for (int x = px1; x < px2; ++x)
                plates.pixels.insert(plates.pixels.end(), At(f, x, y), At(f, x, y) + 3);
    tkt::WritePNG("fight_name_plates.png", plates);
    // the frame less the corner of the frame rate, which depends on the machine
    auto apart = [](const tkt::Picture &a, const tkt::Picture &b) {
        return Differing(a, b, 0, 24, kW, kH) + Differing(a, b, 0, 0, kW - 64, 24);
    };
    EXPECT_EQ(apart(frames[0], frames[1]), 0) << "the name in Latin-1 shows otherwise than in UTF-8";
    const int inPlate = Differing(frames[0], frames[2], px1, py1, px2, py2);
    EXPECT_GT(inPlate, 0) << "the accents are not drawn";
    int darker = 0; // pixels of the plate where the accented name shows less than the bare one
    for (int y = py1; y < py2; ++y)
        for (int x = px1; x < px2; ++x) {
            const uint8_t *a = At(frames[0], x, y), *b = At(frames[2], x, y);
            darker += a[0] + a[1] + a[2] < b[0] + b[1] + b[2];
        }
    EXPECT_EQ(darker, 0) << "letters of the name are missing under their accents";
    EXPECT_EQ(apart(frames[0], frames[2]), inPlate) << "the name changes the frame beyond its plate";
}

// Player 1 makes the fight effects' big spark above its head every 10 ticks (GameMakeAnim):
// the animation shows there, over the same frame of the match without it.
TEST_P(FightDisplay, AnAnimationOfTheFightEffectsShowsWhereItWasMade) {
    const std::string dir = MakeGame("gameanim", gl());
    AddCharacter(dir, "sparker",
                 "[Statedef -2]\n\n[State -2, spark]\ntype = GameMakeAnim\ntrigger1 = GameTime % 10 = 6\n"
                 "value = 2\npos = 0, -110\n");
    const GameRun sparks = QuickMatch(dir, "sparker", gl(), 150);
    ASSERT_EQ(sparks.exitCode, 0) << sparks.output;
    ASSERT_EQ(sparks.shots.size(), 1u);
    const GameRun plain = QuickMatch(MakeGame("plain", gl()), "basic", gl(), 150);
    ASSERT_EQ(plain.shots.size(), 1u);
    const tkt::Picture &a = sparks.shots[0], &b = plain.shots[0];
    EXPECT_GT(Differing(a, b, 100, 60, 300, 240), 60) << "the spark above player 1";
    EXPECT_EQ(Differing(a, b, 340, 60, 580, 440), 0) << "nothing on player 2's side";
    ExpectGolden("fight_gameanim", a, gl());
}

// A rectangle [x0, x1) x [y0, y1) and how many of its pixels differ.
struct Region {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, count = 0;
};

// The smallest rectangle holding the pixels of a that differ from b inside the rectangle given.
Region DifferingRegion(const tkt::Picture &a, const tkt::Picture &b, int x0, int y0, int x1, int y1) {
    Region box;
    box.x0 = x1;
    box.y0 = y1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (!std::memcmp(At(a, x, y), At(b, x, y), 3)) continue;
            ++box.count;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x + 1);
            box.y1 = std::max(box.y1, y + 1);
        }
    return box;
}

std::ostream &operator<<(std::ostream &out, const Region &b) {
    return out << b.count << " pixels in [" << b.x0 << ", " << b.x1 << ") x [" << b.y0 << ", " << b.y1 << ")";
}

// The frame `frame` of a quick match in a game folder of its own: player 1 the kit's character
// with `states` added to its state file (the kit's character itself when there are none).
tkt::Picture FightFrame(const std::string &name, const std::string &states, int frame) {
    const std::string dir = MakeGame(name, false);
    if (!states.empty()) AddCharacter(dir, "fighter", "[Statedef -2]\n\n" + states);
    const GameRun r = QuickMatch(dir, states.empty() ? "basic" : "fighter", false, frame);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.shots.size(), 1u) << r.output;
    return r.shots.empty() ? tkt::Picture{} : r.shots[0];
}

// The fight effects' spark that player 1 makes above its head every 10 ticks keeps its height
// once the camera has panned: player 1 held far to the right of player 2 pulls the camera to the
// right, and the sparks show at the rows where they show with the camera at the stage's middle
// (both players stand on the floor, so the camera never moves up or down).
TEST(FightEffects, AnAnimationOfTheFightEffectsKeepsItsHeightWhenTheCameraPans) {
    const std::string sparks = "[State -2, spark]\ntype = GameMakeAnim\ntrigger1 = GameTime % 10 = 6\n"
                               "value = 2\npos = 0, -110\n\n";
    const std::string right = "[State -2, right]\ntype = PosSet\ntrigger1 = 1\nx = 260\n";
    const tkt::Picture still = FightFrame("sparks", sparks, 150), plain = FightFrame("plain", "", 150);
    const tkt::Picture panned = FightFrame("sparksright", sparks + right, 150);
    const tkt::Picture moved = FightFrame("right", right, 150);
    ASSERT_FALSE(HasFailure());
    // Above the floor and below the bars.
    const Region unmoved = DifferingRegion(still, plain, 0, 50, kW, 380);
    const Region after = DifferingRegion(panned, moved, 0, 50, kW, 380);
    ASSERT_GT(unmoved.count, 60) << unmoved;
    ASSERT_GT(after.count, 60) << after;
    EXPECT_EQ(after.y0, unmoved.y0) << "with the camera at the middle: " << unmoved << "; panned: " << after;
    EXPECT_EQ(after.y1, unmoved.y1) << "with the camera at the middle: " << unmoved << "; panned: " << after;
    // The camera did pan: player 1 stands right of the middle, where it stood left of it.
    EXPECT_GT(after.x0, kW / 2) << after;
    EXPECT_LT(unmoved.x1, kW / 2) << unmoved;
}

// A PalFX sine (sinadd) pulses the colours it names: a blue sine started on player 1 shows its
// half of the screen bluer, its red and green as they are without it.
TEST(FightEffects, APaletteSineTintsTheColourItNames) {
    const tkt::Picture a =
        FightFrame("palsine",
                   "[State -2, pulse]\ntype = PalFX\ntrigger1 = GameTime = 100\ntime = 200\n"
                   "sinadd = 0, 0, 160, 40\n",
                   150);
    const tkt::Picture b = FightFrame("plain", "", 150);
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(Mean(a, 2, 140, 220, 240, 430) - Mean(b, 2, 140, 220, 240, 430), 30) << "bluer";
    EXPECT_NEAR(Mean(a, 0, 140, 220, 240, 430), Mean(b, 0, 140, 220, 240, 430), 0.01) << "red as it is";
    EXPECT_NEAR(Mean(a, 1, 140, 220, 240, 430), Mean(b, 1, 140, 220, 240, 430), 0.01) << "green as it is";
    EXPECT_EQ(Differing(a, b, 340, 200, 580, 440), 0) << "player 2 keeps its colours";
}

// A projectile that player 1 fires up and to the right slows down upwards by the y factor of its
// velmul alone: fired with x factors 1 and 0.9 and the same y factor, it reaches the same height,
// at another distance.
TEST(FightEffects, AProjectileSlowsUpwardsByItsYFactor) {
    auto shot = [](const char *velmul) {
        return std::string("[State -2, shot]\ntype = Projectile\ntrigger1 = GameTime = 150\nprojanim = 1110\n"
                           "offset = 0, -60\nvelocity = 1, -4\nvelmul = ") +
               velmul + "\n";
    };
    const tkt::Picture even = FightFrame("even", shot("0.9, 0.9"), 185);
    const tkt::Picture uneven = FightFrame("uneven", shot("1, 0.9"), 185);
    const tkt::Picture plain = FightFrame("plain", "", 185);
    ASSERT_FALSE(HasFailure());
    // Above the floor (the projectile's shadow lies on it).
    const Region a = DifferingRegion(even, plain, 0, 0, kW, 380);
    const Region b = DifferingRegion(uneven, plain, 0, 0, kW, 380);
    ASSERT_GT(a.count, 20) << a;
    ASSERT_GT(b.count, 20) << b;
    EXPECT_EQ(b.y0, a.y0) << "x factor 0.9: " << a << "; x factor 1: " << b;
    EXPECT_EQ(b.y1, a.y1) << "x factor 0.9: " << a << "; x factor 1: " << b;
    EXPECT_GT(b.x0, a.x0) << "x factor 1 flies further: " << b << " against " << a;
}

// A character whose only sprite is a true-colour picture (an RGB PNG that kelbin2 makes a 24-bit
// sprite of), shown by every frame of its animations. The OpenGL mode draws it; the software mode
// draws indexed sprites only, and names the sprite once in tarko.log, with its archive and the mode
// that draws it. The frame of the seeded match at tick 200 shows it, or does not.
TEST_P(FightDisplay, ATrueColourSpriteIsDrawnOrNamedInTheLog) {
    const std::string dir = MakeGame("truecolour", gl());
    AddCharacter(dir, "rgb", "");
    const std::string folder = dir + "/chars/rgb";
    tkt::Picture picture;
    picture.width = 40;
    picture.height = 90;
    picture.bpp = 24;
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.pixels.insert(picture.pixels.end(), {250, 20, 200});
    tkt::WritePNG(folder + "/rgb.png", picture);
    ASSERT_TRUE(tkt::WriteFile(folder + "/rgb-sff.def",
                               "[Output]\nfilename = basic.sff\n\n[Sprite]\n0, 0, rgb.png, 20, 89\n"));
    const tkt::ToolRun built = tkt::RunTool("kelbin2", {"rgb-sff.def"}, folder);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    // every element of every action shows sprite (0, 0)
    std::istringstream air(tkt::ReadFile(folder + "/basic.air"));
    std::string line, out;
    while (std::getline(air, line)) {
        size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos && (std::isdigit((unsigned char)line[at]) || line[at] == '-')) {
            const size_t second = line.find(',', line.find(',', at) + 1);
            if (second != std::string::npos) line = "0,0" + line.substr(second);
        }
        out += line + "\n";
    }
    ASSERT_TRUE(tkt::WriteFile(folder + "/basic.air", out));

    const GameRun r = QuickMatch(dir, "rgb", gl(), 200);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.shots.size(), 1u) << r.output;
    const std::string named =
        "Warning: SFF chars/rgb/basic.sff: sprite 0,0 (#1) is a 24-bit true-colour sprite: "
        "render mode system draws indexed sprites only (RenderMode = opengl draws it)\n";
    int magenta = 0;
    const tkt::Picture &shot = r.shots[0];
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t *c = At(shot, x, y);
            magenta += c[0] > 220 && c[1] < 60 && c[2] > 160;
        }
    const std::string picturePath = tkt::CurrentDir() + (gl() ? "/truecolour.opengl.png" : "/truecolour.png");
    // the sprite at twice its size (the character's 320 x 240 in a 640 x 480 screen), or nothing
    const bool shown = gl() ? magenta > 40 * 90 * 4 * 9 / 10 : magenta == 0;
    if (!shown) tkt::WritePNG(picturePath, shot);
    EXPECT_TRUE(shown) << magenta << " pixels of the sprite; see " << picturePath;
    if (gl()) {
        EXPECT_EQ(r.log.find("true-colour"), std::string::npos) << r.log;
    } else {
        const size_t at = r.log.find(named);
        EXPECT_NE(at, std::string::npos) << r.log;
        EXPECT_EQ(r.log.find("true-colour", at + named.size()), std::string::npos) << "named once\n" << r.log;
    }
}

// A version-1.01 archive beside a definition that names some of the palette files: colour n is
// drawn in the file of pal<n> whether or not pal1 is there, colour 1 without pal1 in the archive's
// own colours, and a colour whose file the definition does not name as colour 1.
TEST(CharacterColours, AVersion1ArchiveIsDrawnInThePaletteFileOfTheColourChosen) {
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, Rgb>> pals;
        int colour;
        Rgb drawn;
    } cases[] = {
        {"pal2 alone, colour 2", {{"pal2", kGreen}}, 2, kGreen},
        {"pal2 alone, colour 1", {{"pal2", kGreen}}, 1, kBlue},
        {"pal2 alone, colour 3", {{"pal2", kGreen}}, 3, kBlue},
        {"pal3, pal5, pal12, colour 5", {{"pal3", kGreen}, {"pal5", kPink}, {"pal12", kViolet}}, 5, kPink},
        {"pal3, pal5, pal12, colour 12",
         {{"pal3", kGreen}, {"pal5", kPink}, {"pal12", kViolet}},
         12,
         kViolet},
        {"pal3, pal5, pal12, colour 4", {{"pal3", kGreen}, {"pal5", kPink}, {"pal12", kViolet}}, 4, kBlue},
        {"pal1 and pal2, colour 1", {{"pal1", kPink}, {"pal2", kGreen}}, 1, kPink},
        {"pal1 and pal2, colour 2", {{"pal1", kPink}, {"pal2", kGreen}}, 2, kGreen},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = MakeGame("colours", false);
        AddBlueCharacter(dir, "hero", c.pals);
        const int frame = 200;
        const GameRun r = RunTarko(dir,
                                   {"-p1", "hero", "-p1.color", std::to_string(c.colour), "-p2", "basic",
                                    "-s", "stage0", "-rounds", "1", "-sessionseed", "7", "-nosound"},
                                   false,
                                   {"TK_TEST_QUIT_TICK=" + std::to_string(frame + 60),
                                    "TK_TEST_CAPTURE=4:" + std::to_string(frame + 1)});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_EQ(r.shots.size(), 1u) << r.output;
        const tkt::Picture &shot = r.shots[0];
        std::vector<std::pair<const char *, Rgb>> all = {
            {"blue", kBlue}, {"green", kGreen}, {"pink", kPink}, {"violet", kViolet}};
        std::ostringstream counts;
        for (const auto &a : all)
            counts << a.first << " " << PixelsOf(shot, a.second) << " ";
        const std::string picture = tkt::CurrentDir() + "/colours_" + std::to_string(&c - cases) + ".png";
        tkt::WritePNG(picture, shot);
        // the figure at twice its size, most of it in sight; no other of the colours
        for (const auto &a : all) {
            const bool drawn = a.second.r == c.drawn.r && a.second.g == c.drawn.g && a.second.b == c.drawn.b;
            if (drawn)
                EXPECT_GT(PixelsOf(shot, a.second), 48L * 128 * 3 / 4) << counts.str() << picture;
            else
                EXPECT_EQ(PixelsOf(shot, a.second), 0) << a.first << ": " << counts.str() << picture;
        }
    }
}

// The kit's character taken apart by dravik and built again by kelbin2, as the README's recipe for
// a character of one's own does: each colour of the rebuilt archive is drawn as the kit's archive
// draws it, frame for frame of the same seeded match; dravik keeps the archive's palette numbers.
TEST(CharacterColours, AnArchiveTakenApartAndBuiltAgainDrawsEveryColourAsBefore) {
    const std::string dir = MakeGame("rebuilt", false);
    AddCharacter(dir, "again", "");
    const std::string folder = dir + "/chars/again";
    const tkt::ToolRun apart = tkt::RunTool("dravik", {"basic.sff", "parts/again"}, folder);
    ASSERT_EQ(apart.exitCode, 0) << apart.out << apart.err;
    tkt::RemoveTree(folder + "/basic.sff");
    std::string def = tkt::ReadFile(folder + "/parts/again-sff.def");
    const std::string output = "filename = parts/again.sff";
    ASSERT_NE(def.find(output), std::string::npos) << def;
    def.replace(def.find(output), output.size(), "filename = basic.sff");
    ASSERT_TRUE(tkt::WriteFile(folder + "/parts/again-sff.def", def));
    const tkt::ToolRun built = tkt::RunTool("kelbin2", {"parts/again-sff.def"}, folder);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    // the kit's archive holds its colour 1 as palette 1,1: dravik lists it so, and changes no number
    EXPECT_NE(def.find("\n1,1, parts/againpal1_1.act, 0,"), std::string::npos) << def;
    EXPECT_EQ(apart.out.find("is listed as palette"), std::string::npos) << apart.out;
    for (int colour : {1, 2, 6}) {
        SCOPED_TRACE(colour);
        const int frame = 200;
        auto run = [&](const char *who) {
            tkt::RemoveTree(dir + "/tarko000.png");
            return RunTarko(dir,
                            {"-p1", who, "-p1.color", std::to_string(colour), "-p2", "basic", "-s", "stage0",
                             "-rounds", "1", "-sessionseed", "7", "-nosound"},
                            false,
                            {"TK_TEST_QUIT_TICK=" + std::to_string(frame + 60),
                             "TK_TEST_CAPTURE=4:" + std::to_string(frame + 1)});
        };
        const GameRun kit = run("basic");
        ASSERT_EQ(kit.exitCode, 0) << kit.output;
        ASSERT_EQ(kit.shots.size(), 1u);
        const GameRun again = run("again");
        ASSERT_EQ(again.exitCode, 0) << again.output;
        ASSERT_EQ(again.shots.size(), 1u);
        const int differing = Differing(kit.shots[0], again.shots[0], 0, 0, kW, kH);
        if (differing) {
            tkt::WritePNG(tkt::CurrentDir() + "/rebuilt_kit.png", kit.shots[0]);
            tkt::WritePNG(tkt::CurrentDir() + "/rebuilt_again.png", again.shots[0]);
        }
        EXPECT_EQ(differing, 0) << "see rebuilt_kit.png and rebuilt_again.png in " << tkt::CurrentDir();
    }
}

// A version-1.01 archive taken apart: the palette of its first sprite, the character's own (colour
// 1), is listed as palette 1,1 of the version-2 archive built again, and dravik says so; rebuilt,
// colour 2 of the definition's palette files reaches the sprites as before.
TEST(CharacterColours, AVersion1ArchiveTakenApartKeepsItsOwnPaletteAsColour1) {
    const std::string dir = MakeGame("rebuilt_v1", false);
    AddBlueCharacter(dir, "hero", {{"pal2", kGreen}});
    const std::string folder = dir + "/chars/hero";
    const tkt::ToolRun apart = tkt::RunTool("dravik", {"basic.sff", "parts/hero"}, folder);
    ASSERT_EQ(apart.exitCode, 0) << apart.out << apart.err;
    EXPECT_NE(
        apart.out.find("Palette 0,0 of the version-1.01 archive (that of sprite 0,0: the character's own "
                       "palette, colour 1) is listed as palette 1,1, the number colour 1 has in a "
                       "version-2 archive.\n"),
        std::string::npos)
        << apart.out;
    std::string def = tkt::ReadFile(folder + "/parts/hero-sff.def");
    def.replace(def.find("filename = parts/hero.sff"), 25, "filename = basic.sff");
    ASSERT_TRUE(tkt::WriteFile(folder + "/parts/hero-sff.def", def));
    const tkt::ToolRun built = tkt::RunTool("kelbin2", {"parts/hero-sff.def"}, folder);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    const GameRun r = RunTarko(dir,
                               {"-p1", "hero", "-p1.color", "2", "-p2", "basic", "-s", "stage0", "-rounds",
                                "1", "-sessionseed", "7", "-nosound"},
                               false, {"TK_TEST_QUIT_TICK=260", "TK_TEST_CAPTURE=4:201"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.shots.size(), 1u);
    EXPECT_GT(PixelsOf(r.shots[0], kGreen), 48L * 128 * 3 / 4);
    EXPECT_EQ(PixelsOf(r.shots[0], kBlue), 0);
}

// A version-1.01 character taken apart by dravik and built again by kelbin2 as the README's recipe
// says: every colour is drawn as before, frame for frame of the same seeded match. The engine draws
// the sprites that share the palette of sprite 0,0 or of the portrait 9000,0 in the character's
// colour, whose colour 1 is the definition's pal1 (pink, which the archive does not hold), or
// without pal1 the palette of sprite 0,0 (blue); in two cases the portrait carries a palette of its
// own (violet) that the sprites after it take. Given the definition, dravik takes pal1 as the
// engine does; given the archive alone, it names the step that keeps pal1's colours.
TEST(CharacterColours, AVersion1CharacterTakenApartAndBuiltAgainDrawsEveryColourAsBefore) {
    const struct Case {
        const char *name;
        std::vector<std::pair<std::string, Rgb>> pals;
        bool ownPortrait; // the portrait 9000,0 carries a violet palette of its own
        bool definition;  // dravik is given the definition, else the archive
        std::vector<int> colours;
    } cases[] = {
        {"pal1 and pal2, the definition given", {{"pal1", kPink}, {"pal2", kGreen}}, false, true, {1, 2, 3}},
        {"pal1 and pal2, the portrait's own palette, the definition given",
         {{"pal1", kPink}, {"pal2", kGreen}},
         true,
         true,
         {1, 2}},
        {"pal2 alone, the portrait's own palette, the archive given",
         {{"pal2", kGreen}},
         true,
         false,
         {1, 2}},
    };
    const std::string step = "give dravik the character's definition in place of its archive";
    // each case on its own: one that stops leaves the others to run
    auto rebuild = [&](const Case &c) {
        const std::string name = "rebuilt_v1_" + std::to_string(&c - cases);
        const std::string dir = MakeGame(name, false);
        AddBlueCharacter(dir, "hero", c.pals, 1, c.ownPortrait ? &kViolet : nullptr);
        const std::string folder = dir + "/chars/hero";
        const int frame = 200;
        auto run = [&](int colour) {
            tkt::RemoveTree(dir + "/tarko000.png");
            return RunTarko(dir,
                            {"-p1", "hero", "-p1.color", std::to_string(colour), "-p2", "basic", "-s",
                             "stage0", "-rounds", "1", "-sessionseed", "7", "-nosound"},
                            false,
                            {"TK_TEST_QUIT_TICK=" + std::to_string(frame + 60),
                             "TK_TEST_CAPTURE=4:" + std::to_string(frame + 1)});
        };
        std::vector<tkt::Picture> before;
        for (int colour : c.colours) {
            const GameRun r = run(colour);
            ASSERT_EQ(r.exitCode, 0) << r.output;
            ASSERT_EQ(r.shots.size(), 1u) << r.output;
            // the figure is in sight, in one of the colours
            long figure = 0;
            for (Rgb colour : {kBlue, kGreen, kPink, kViolet})
                figure += PixelsOf(r.shots[0], colour);
            EXPECT_GT(figure, 48L * 128 * 3 / 4);
            before.push_back(r.shots[0]);
        }
        // the recipe, run in the character's folder
        const tkt::ToolRun apart =
            tkt::RunTool("dravik", {c.definition ? "hero.def" : "basic.sff", "parts/hero"}, folder);
        ASSERT_EQ(apart.exitCode, 0) << apart.out << apart.err;
        EXPECT_EQ(apart.out.find(step) != std::string::npos, !c.definition) << apart.out;
        std::string def = tkt::ReadFile(folder + "/parts/hero-sff.def");
        const std::string output = "filename = parts/hero.sff";
        ASSERT_NE(def.find(output), std::string::npos) << def;
        def.replace(def.find(output), output.size(), "filename = basic.sff");
        ASSERT_TRUE(tkt::WriteFile(folder + "/parts/hero-sff.def", def));
        const tkt::ToolRun built = tkt::RunTool("kelbin2", {"parts/hero-sff.def"}, folder);
        ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
        for (size_t k = 0; k < c.colours.size(); ++k) {
            SCOPED_TRACE("colour " + std::to_string(c.colours[k]));
            const GameRun after = run(c.colours[k]);
            ASSERT_EQ(after.exitCode, 0) << after.output;
            ASSERT_EQ(after.shots.size(), 1u) << after.output;
            const int differing = Differing(before[k], after.shots[0], 0, 0, kW, kH);
            const std::string pictures = tkt::CurrentDir() + "/" + name + "_" + std::to_string(c.colours[k]);
            if (differing) {
                tkt::WritePNG(pictures + "_before.png", before[k]);
                tkt::WritePNG(pictures + "_after.png", after.shots[0]);
            }
            EXPECT_EQ(differing, 0) << "pink " << PixelsOf(before[k], kPink) << " to "
                                    << PixelsOf(after.shots[0], kPink) << ", blue "
                                    << PixelsOf(before[k], kBlue) << " to " << PixelsOf(after.shots[0], kBlue)
                                    << ", violet " << PixelsOf(before[k], kViolet) << " to "
                                    << PixelsOf(after.shots[0], kViolet) << "; see " << pictures << "_*.png\n"
                                    << apart.out;
        }
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rebuild(c);
    }
}

// A training match chosen on the title (the select screen chooses by itself in a stress test):
// paused twice to step the menu (Down to "Guard mode", Right to "Auto"), and paused a third time
// for the picture of the menu (four keys of nobody's, q, e, o and p, take a frame each before
// F12, so that the menu has been drawn).
TEST_P(FightDisplay, TheTrainingMenuOpensInAPausedTrainingMatch) {
    const std::string dir = MakeGame("training", gl());
    const std::string keys = "300:274,304:274,308:274,312:274,316:274,320:274,324:274,330:122,"
                             "1000:19,1000:274,1000:19,1010:19,1010:275,1010:19,"
                             "1020:19,1020:113,1020:101,1020:111,1020:112,1020:293,1020:19";
    const GameRun r = RunTarko(dir, {"-nosound", "-stresstest", "3", "-sessionseed", "7"}, gl(),
                               {"TK_TEST_QUIT_TICK=1300", "TK_TEST_KEYS=" + keys});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.log.find("Match loop init"), std::string::npos) << r.log;
    ASSERT_EQ(r.shots.size(), 1u) << r.output;
    ExpectGolden("fight_training_menu", r.shots[0], gl());
}

// The console's start-up lines switch the collision boxes on (half filled) and the bars off:
// the boxes show where the players stand, and the bars' rows show the stage.
TEST_P(FightDisplay, TheConsoleSwitchesTheBoxesAndTheBars) {
    const std::string dir = MakeGame(
        "boxes", gl(),
        {{"[Console Init]\n", "[Console Init]\ntarko.toggleclsndisplay()\ntarko.togglebardisplay()\n"}});
    const GameRun boxes = QuickMatch(dir, "basic", gl(), 150);
    ASSERT_EQ(boxes.exitCode, 0) << boxes.output;
    ASSERT_EQ(boxes.shots.size(), 1u);
    const GameRun plain = QuickMatch(MakeGame("plain", gl()), "basic", gl(), 150);
    ASSERT_EQ(plain.shots.size(), 1u);
    const tkt::Picture &a = boxes.shots[0], &b = plain.shots[0];
    EXPECT_GT(Differing(a, b, 100, 200, 300, 440), 2000) << "player 1's boxes";
    EXPECT_GT(Differing(a, b, 340, 200, 540, 440), 2000) << "player 2's boxes";
    EXPECT_GT(Differing(a, b, 60, 20, 300, 40), 1000) << "no life bar";
    ExpectGolden("fight_boxes", a, gl());
}

// Player 1 walks in and lands a two-hit combo (X, then Y on contact), and player 2 answers with its
// own: each side's counter reads "2 hits" in the frame after the second combo.
TEST_P(FightDisplay, TheComboCountersShowATwoHitComboOnEachSide) {
    const std::string dir = MakeGame("combos", gl());
    const GameRun r = QuickMatch(dir, "basic", gl(), 450, "260:275:65,340:97,346:115,390:114,396:116");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.shots.size(), 1u) << r.output;
    // The counters' yellow digits and letters, left and right below the bars.
    auto yellow = [&](int x0, int x1) {
        int n = 0;
        for (int y = 130; y < 175; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t *c = At(r.shots[0], x, y);
                n += c[0] > 200 && c[1] > 170 && c[2] < 120;
            }
        return n;
    };
    EXPECT_GT(yellow(0, 120), 100) << "side 1's counter";
    EXPECT_GT(yellow(kW - 120, kW), 100) << "side 2's counter";
    ExpectGolden("fight_combo_counters", r.shots[0], gl());
}

// Ctrl+D with debug mode allowed turns the debug overlay on for player 1: its lines name the
// player, its animation and its state. Ctrl+D held, and tapped as a macro or a remote desktop
// sends it (Ctrl, D down and up within one poll: the key the frame reads keeps its Ctrl).
TEST(FightDebug, TheDebugOverlayShowsThePlayer) {
    for (const char *keys : {"120:^100", "120:^*100"}) {
        SCOPED_TRACE(keys);
        const std::string dir = MakeGame(keys[4] == '*' ? "debugtapped" : "debug", false,
                                         {{"AllowDebugMode = 0", "AllowDebugMode = 1"}});
        const GameRun r = QuickMatch(dir, "basic", false, 150, keys);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_EQ(r.shots.size(), 1u);
        tkt::Picture shot = r.shots[0];
        // The message lines at the top hold load times, and the first player line counts frames
        // and frames a second: the machine's. Both bands are taken from the golden picture.
        const int step = shot.bpp / 8;
        tkt::Picture golden;
        if (tkt::ReadPNG(TK_SOURCE_DIR "/tests/e2e/golden/fight_debug.png", &golden) &&
            golden.width == shot.width && golden.height == shot.height && golden.bpp == shot.bpp)
            for (int y = 0; y < kH; ++y) {
                if (!((y >= 36 && y < 140) || (y >= kH - 46 && y < kH - 32))) continue;
                for (int x = 0; x < kW; ++x)
                    for (int c = 0; c < step; ++c)
                        shot.pixels[((size_t)y * kW + x) * step + c] =
                            golden.pixels[((size_t)y * kW + x) * step + c];
            }
        ExpectGolden("fight_debug", shot, false);
    }
}

// The stage's parallax floor in render mode 2 against mode 0: the same frame of the same
// seeded match, its floor within 40 dB.
TEST(FightFloor, RenderModeTwoDrawsTheFloorOfModeZero) {
    if (const std::string missing = tkt::NoOpenGL(); !missing.empty()) GTEST_SKIP() << missing;
    const GameRun soft = QuickMatch(MakeGame("floor0", false), "basic", false, 150);
    const GameRun gl = QuickMatch(MakeGame("floor2", true), "basic", true, 150);
    ASSERT_EQ(soft.shots.size(), 1u) << soft.output;
    ASSERT_EQ(gl.shots.size(), 1u) << gl.output;
    const tkt::Picture a = soft.shots[0], b = To565(gl.shots[0]);
    // The floor from the hills' foot down to the power bars, with the fighters on it.
    const double floor = Psnr(a, b, 0, 300, kW, 440);
    std::printf("floor PSNR %.1f dB\n", floor);
    EXPECT_GE(floor, 40.0);
    tkt::WritePNG(tkt::CurrentDir() + "/floor.mode0.png", a);
    tkt::WritePNG(tkt::CurrentDir() + "/floor.mode2.png", b);
    tkt::WritePNG(tkt::CurrentDir() + "/floor.diff.png", DiffPicture(a, b));
}

// A key binding of the console's start-up lines asks for a match reload in the middle of a quick
// match: the match loop ends, the match assets go, both sides' persistent variables are reset,
// and the same match is loaded and fought again.
TEST(FightReload, AMatchReloadResetsThePersistentVariablesAndFightsAgain) {
    const std::string dir = MakeGame(
        "reload", false,
        {{"[Console Init]\n", "[Console Init]\ntarko.keybindadd(\"f5\", \"tarko.matchreload()\")\n"}});
    // F5 (286) in the fight.
    const GameRun r = RunTarko(
        dir,
        {"-p1", "basic", "-p2", "basic", "-s", "stage0", "-rounds", "1", "-sessionseed", "7", "-nosound"},
        false, {"TK_TEST_QUIT_TICK=450", "TK_TEST_KEYS=150:286"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const char *const order[] = {
        "Match loop init\n",           "Round 1 state 2 at tick",     "Requesting match reload\n",
        "End of match loop\n",         "Reloading match\n",           "Unloading match assets\n",
        "Reset persist vars team 1\n", "Reset persist vars team 2\n", "Match assets initialized OK\n",
        "Match loop init\n",           "Round 1 state 2 at tick"};
    size_t at = 0;
    for (const char *line : order) {
        const size_t found = r.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << line << "\" after offset " << at << "\n" << r.log;
        at = found + std::strlen(line);
    }
}

// The demo that starts when the title has waited: its fight is preceded by the versus screen
// only when the motif's [Demo Mode] asks for it (vsscreen.enabled), and the game flow goes back
// to the title after it.
class DemoRun : public ::testing::TestWithParam<int> {};

TEST_P(DemoRun, TheVersusScreenShowsOnlyWhenTheDemoAsksForIt) {
    const int versus = GetParam();
    const std::string dir = MakeGame("demo" + std::to_string(versus), false);
    std::string system = tkt::ReadFile(dir + "/data/system.def");
    const size_t from = system.find("[Demo Mode]"), to = system.find("\n[", from + 1);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    system.replace(
        from, to + 1 - from,
        "[Demo Mode]\nenabled = 1\nselect.enabled = 1\nvsscreen.enabled = " + std::to_string(versus) +
            "\ntitle.waittime = 10\nfight.endtime = 200\nfight.bars.display = 1\n\n");
    ASSERT_TRUE(tkt::WriteFile(dir + "/data/system.def", system));
    const GameRun r = RunTarko(dir, {"-nosound", "-sessionseed", "7"}, false,
                               {"TK_TEST_QUIT_MATCHES=1", "TK_TEST_QUIT_TICK=5000"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const size_t select = r.log.find("Gameflow 10\n"), match = r.log.find("Gameflow 11\n");
    ASSERT_NE(select, std::string::npos) << r.log;
    ASSERT_NE(match, std::string::npos) << r.log;
    const bool shown = r.log.find("Entering versus screen.\n", select) < match;
    EXPECT_EQ(shown, versus == 1) << r.log.substr(select, match - select);
    const size_t end = r.log.find("Finishing match\n", match);
    ASSERT_NE(end, std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Gameflow 4\n", end), std::string::npos) << "back to the title\n" << r.log;
}

INSTANTIATE_TEST_SUITE_P(VersusEnabled, DemoRun, ::testing::Values(0, 1));

// ---------------------------------------------------------------- the training dummy

// A training match chosen on the title and the select screen with player 1's keys: Basic in
// its first colours (red) as the human, Second in its third (pink) as the dummy. At game tick
// 990 both stand where the round put them (the first screen file); from tick 1000 the menu is
// typed, one key per pause; then the match runs with the further keys and a screen file is
// written every 20 ticks from 1040 to 1200.
GameRun TrainingMatch(const std::string &name, const std::vector<int> &menu, const std::string &keys) {
    const std::string dir = MakeGame(name, false);
    std::string k = "300:274,304:274,308:274,312:274,316:274,320:274,324:274,330:122,"
                    "450:122,500:99,550:122,990:293";
    int tick = 1000;
    for (int key : menu) {
        k += "," + std::to_string(tick) + ":19," + std::to_string(tick) + ":" + std::to_string(key) + "," +
             std::to_string(tick) + ":19";
        tick += 4;
    }
    for (int t = 1040; t <= 1200; t += 20)
        k += "," + std::to_string(t) + ":293";
    if (!keys.empty()) k += "," + keys;
    return RunTarko(dir, {"-nosound", "-sessionseed", "7"}, false,
                    {"TK_TEST_QUIT_TICK=1230", "TK_TEST_KEYS=" + k});
}

// Where a fighter is on a screen file: the box of the pixels of its colours between the bars
// (rows with fewer than two left out, and the outer hundredth of them on each side, so that a
// stray pixel does not stretch it); `pixels` 0 when none shows.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int pixels = 0;
};

Box FindBox(const tkt::Picture &p, bool (*colour)(const uint8_t *)) {
    Box b;
    std::vector<int> xs;
    bool any = false;
    for (int y = 70; y < 425; ++y) {
        int n = 0;
        const size_t before = xs.size();
        for (int x = 0; x < p.width; ++x)
            if (colour(At(p, x, y))) {
                ++n;
                xs.push_back(x);
            }
        if (n < 2) {
            xs.resize(before);
            continue;
        }
        if (!any) b.y0 = y;
        b.y1 = y;
        any = true;
    }
    if (!any) return b;
    std::sort(xs.begin(), xs.end());
    const size_t cut = xs.size() / 100;
    b.x0 = xs[cut];
    b.x1 = xs[xs.size() - 1 - cut];
    b.pixels = (int)xs.size();
    return b;
}

// The dummy's pink and purple; the human's red; the yellow of the dummy's life bar.
bool DummyColour(const uint8_t *c) {
    return c[0] >= c[1] + 40 && c[2] >= c[1] + 25;
}
bool HumanColour(const uint8_t *c) {
    return c[0] >= c[1] + 90 && c[0] >= c[2] + 90;
}
int DummyLife(const tkt::Picture &p) {
    int n = 0;
    for (int y = 25; y < 40; ++y)
        for (int x = kW / 2 + 30; x < kW - 65; ++x) {
            const uint8_t *c = At(p, x, y);
            n += c[0] > 200 && c[1] > 180 && c[2] < 100;
        }
    return n;
}

struct DummyFrame {
    Box dummy, human;
    int life = 0;
};

// The frames of a training match: [0] before the menu, then one every 20 ticks.
struct DummyRun {
    std::vector<DummyFrame> frames;
    const DummyFrame &before() const { return frames[0]; }
    // How far the dummy's feet rose above where they stood, at most (the whole height when it
    // left the screen).
    int HighestLift() const {
        int lift = 0;
        for (const DummyFrame &f : frames)
            lift = std::max(lift, f.dummy.pixels ? before().dummy.y1 - f.dummy.y1 : before().dummy.y1);
        return lift;
    }
    int LowestLife() const {
        int life = before().life;
        for (const DummyFrame &f : frames)
            life = std::min(life, f.life);
        return life;
    }
};

struct DummyCase {
    const char *name;
    std::vector<int> menu; // player 1's keys typed into the menu
    const char *keys;      // keys of the match after it
    void (*expect)(const DummyRun &);
};

enum { kUp = 273, kDown = 274, kRight = 275, kLeft = 276 };

// Player 1 walks up to the dummy and punches (X).
const char *const kWalkInAndPunch = "1030:275:60,1092:97";

const DummyCase kDummyCases[] = {
    {"Stand",
     {},
     "",
     [](const DummyRun &r) {
         for (const DummyFrame &f : r.frames) {
             EXPECT_NEAR(f.dummy.x0, r.before().dummy.x0, 4);
             EXPECT_NEAR(f.dummy.x1, r.before().dummy.x1, 4);
             EXPECT_NEAR(f.dummy.y0, r.before().dummy.y0, 4);
             EXPECT_NEAR(f.dummy.y1, r.before().dummy.y1, 4);
         }
     }},
    {"Crouch",
     {kDown, kDown, kRight},
     "",
     [](const DummyRun &r) {
         for (size_t i = 1; i < r.frames.size(); ++i) {
             EXPECT_GE(r.frames[i].dummy.y0, r.before().dummy.y0 + 25) << "crouched in frame " << i;
             EXPECT_NEAR(r.frames[i].dummy.y1, r.before().dummy.y1, 4) << "on the ground in frame " << i;
         }
     }},
    // The kit's character jumps some 160 pixels high; an air jump at the top takes it off the
    // screen.
    {"Jump",
     {kDown, kDown, kRight, kRight},
     "",
     [](const DummyRun &r) {
         EXPECT_GT(r.HighestLift(), 60);
         EXPECT_LT(r.HighestLift(), 250) << "one jump at a time";
     }},
    {"WJump", {kDown, kDown, kLeft}, "", [](const DummyRun &r) { EXPECT_GE(r.HighestLift(), 250); }},
    {"GuardNone",
     {},
     kWalkInAndPunch,
     [](const DummyRun &r) { EXPECT_LE(r.LowestLife(), r.before().life - 40) << "the punch hit"; }},
    {"GuardAuto",
     {kDown, kRight},
     kWalkInAndPunch,
     [](const DummyRun &r) {
         int closest = kW;
         for (const DummyFrame &f : r.frames)
             closest = std::min(closest, f.dummy.x0 - f.human.x1);
         EXPECT_LT(closest, 20) << "player 1 reached the dummy";
         EXPECT_GE(r.LowestLife(), r.before().life - 20) << "the punch was guarded";
     }},
    {"DistanceClose",
     {kDown, kDown, kDown, kRight},
     "",
     [](const DummyRun &r) {
         EXPECT_GT(r.before().dummy.x0 - r.before().human.x1, 150);
         EXPECT_LT(r.frames.back().dummy.x0 - r.frames.back().human.x1, 60) << "it walked up";
     }},
    {"DistanceFar",
     {kDown, kDown, kDown, kLeft},
     "",
     [](const DummyRun &r) {
         EXPECT_GT(r.frames.back().dummy.x0 - r.frames.back().human.x1,
                   r.before().dummy.x0 - r.before().human.x1 + 150)
             << "it walked away";
     }},
    {"ButtonJamA",
     {kUp, kRight},
     "",
     [](const DummyRun &r) {
         bool struck = false;
         for (const DummyFrame &f : r.frames)
             struck |= f.dummy.x0 <= r.before().dummy.x0 - 40 &&
                       std::abs(f.dummy.x1 - r.before().dummy.x1) <= 10 &&
                       std::abs(f.dummy.y1 - r.before().dummy.y1) <= 4;
         EXPECT_TRUE(struck) << "a move reaching out towards player 1, from where it stands";
     }},
    {"ComputerControl",
     {kRight},
     "",
     [](const DummyRun &r) {
         int moved = 0;
         for (const DummyFrame &f : r.frames)
             moved = std::max({moved, std::abs(f.dummy.x0 - r.before().dummy.x0),
                               std::abs(f.dummy.y0 - r.before().dummy.y0)});
         EXPECT_GT(moved, 20) << "the computer player acts";
     }},
    // Side 2's own Left key (j) held from tick 1050.
    {"Manual",
     {kLeft},
     "1050:106:60",
     [](const DummyRun &r) {
         EXPECT_LE(r.frames.back().dummy.x0, r.before().dummy.x0 - 150) << "its own side's keys walk it";
     }},
};

void PrintTo(const DummyCase &c, std::ostream *os) {
    *os << c.name;
}

class TrainingDummy : public ::testing::TestWithParam<DummyCase> {};

// Each setting of the training menu changes what the dummy does in the running match; the same
// match without a setting (Stand) keeps it where it stands.
TEST_P(TrainingDummy, TheMenuSettingChangesWhatItDoes) {
    const DummyCase &c = GetParam();
    const GameRun r = TrainingMatch(std::string("dummy") + c.name, c.menu, c.keys);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.log.find("Match loop init"), std::string::npos) << r.log;
    ASSERT_EQ(r.shots.size(), 10u) << r.output;
    DummyRun run;
    for (const tkt::Picture &p : r.shots)
        run.frames.push_back({FindBox(p, DummyColour), FindBox(p, HumanColour), DummyLife(p)});
    const DummyFrame &b = run.before();
    ASSERT_GT(b.dummy.pixels, 2000) << "the dummy shows in its colours";
    ASSERT_GT(b.human.pixels, 2000) << "player 1 shows in its colours";
    ASSERT_GT(b.dummy.x0, b.human.x1) << "the dummy on the right";
    ASSERT_GT(b.life, 1000) << "the dummy's life bar";
    c.expect(run);
}

INSTANTIATE_TEST_SUITE_P(Settings, TrainingDummy, ::testing::ValuesIn(kDummyCases),
                         [](const ::testing::TestParamInfo<DummyCase> &info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Modes, FightDisplay, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "opengl" : "software");
                         });

} // namespace
