// What the end-to-end tests of tarko's frames share: a copy of the kit's game folder to run in,
// the kit's character copied under another name, a run of tarko whose screen files are read back,
// and a character drawn in one colour whose palette files the test names.
#ifndef TK_TESTS_E2E_FIGHT_FIXTURES_H
#define TK_TESTS_E2E_FIGHT_FIXTURES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/sff2.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/tool_runner.h"
#include "tests/e2e/blue_archive.h"
#include "tests/graphics/sprdata_sffwriter.h"

namespace fightfixtures {

enum { kW = 640, kH = 480 };

// A copy of the kit's game folder in the test's folder, its configuration with the
// replacements given, render mode 2 when `opengl`. The runs go as fast as they can without
// skipping the drawing of a frame (Speedup), so that a screen file holds the same frame on any
// machine.
inline std::string MakeGame(const std::string &name, bool opengl,
                            const std::vector<std::pair<std::string, std::string>> &edits = {}) {
    const std::string dir = tkt::CurrentDir() + "/" + name;
    tkt::RemoveTree(dir);
    EXPECT_TRUE(tkt::CopyTree(TK_GAME_DIR, dir));
    std::string cfg = tkt::ReadFile(TK_SOURCE_DIR "/data/tarko.cfg");
    std::vector<std::pair<std::string, std::string>> all = edits;
    all.push_back({"Speedup = 0", "Speedup = 1"});
    if (opengl) all.push_back({"RenderMode = system ", "RenderMode = opengl "});
    for (const auto &e : all) {
        const size_t at = cfg.find(e.first);
        EXPECT_NE(at, std::string::npos) << e.first;
        if (at != std::string::npos) cfg.replace(at, e.first.size(), e.second);
    }
    EXPECT_TRUE(tkt::WriteFile(dir + "/data/tarko.cfg", cfg));
    return dir;
}

// The kit's character as `name`, its state file ending with `states`.
inline void AddCharacter(const std::string &dir, const std::string &name, const std::string &states) {
    ASSERT_TRUE(tkt::CopyTree(dir + "/chars/basic", dir + "/chars/" + name));
    ASSERT_TRUE(tkt::WriteFile(dir + "/chars/" + name + "/" + name + ".def",
                               tkt::ReadFile(dir + "/chars/basic/basic.def")));
    tkt::RemoveTree(dir + "/chars/" + name + "/basic.def");
    const std::string cns = tkt::ReadFile(dir + "/chars/" + name + "/basic.cns");
    ASSERT_FALSE(cns.empty());
    ASSERT_TRUE(tkt::WriteFile(dir + "/chars/" + name + "/basic.cns", cns + "\n" + states));
}

struct GameRun {
    int exitCode = -1;
    std::string output, log;
    std::vector<tkt::Picture> shots; // tarko000.png, tarko001.png ... as written
};

// Runs tarko headless in the folder (render mode 2 on the X display), until the close the
// environment asks for; reads the screen files it wrote.
inline GameRun RunTarko(const std::string &dir, const std::vector<std::string> &args, bool opengl,
                        const std::vector<std::string> &env) {
    tkt::ToolOptions options;
    options.env = {"SDL_AUDIODRIVER=dummy"};
    if (opengl) {
        options.env.push_back("SDL_VIDEODRIVER=x11");
        // The OpenGL driver is unloaded before the leak check can name what it keeps.
        options.env.push_back("ASAN_OPTIONS=detect_leaks=0");
    } else {
        options.env.push_back("SDL_VIDEODRIVER=dummy");
    }
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.mergeErr = true;
    options.timeoutSeconds = 600;
    const tkt::ToolRun run = tkt::RunTool("tarko", args, dir, options);
    GameRun r;
    r.exitCode = run.exitCode;
    r.output = run.out;
    r.log = tkt::ReadFile(dir + "/tarko.log");
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/tarko%03d.png", i);
        tkt::Picture p;
        if (!tkt::ReadPNG(dir + name, &p)) break;
        r.shots.push_back(p);
    }
    return r;
}

// The channels of pixel (x, y) of a picture.
inline const uint8_t *At(const tkt::Picture &p, int x, int y) {
    return &p.pixels[((size_t)y * p.width + x) * (size_t)(p.bpp / 8)];
}

// The kit's character as `name` with an archive of every sprite its animations show, each a
// figure of colour 1 in blue. Of version 1.01 (`body` 1): the first sprite (0,0) carries a palette
// with colour 1 blue and the others take the palette before them; of version 2.01 (`body` 2): the
// archive's one palette, 1,1, has colour 1 blue and every sprite takes it. Its definition names
// the palette files `pals` (key, colour). With `portrait` (version 1.01), the portrait 9000,0
// carries a palette of its own in that colour, which the sprites after it take.
inline void AddBlueCharacter(const std::string &dir, const std::string &name,
                             const std::vector<std::pair<std::string, Rgb>> &pals, int body = 1,
                             const Rgb *portrait = nullptr) {
    AddCharacter(dir, name, "");
    const std::string folder = dir + "/chars/" + name + "/";
    const std::vector<std::pair<int, int>> ids = SpritesShown(tkt::ReadFile(folder + "basic.air"));
    if (body == 1) {
        ASSERT_TRUE(tkt::WriteFile(folder + "basic.sff", BlueArchiveV1(ids, portrait)));
    } else {
        sfftest::Pal2 own{1, 1, 256, sfftest::Bytes(256 * 4, 0)};
        for (size_t c = 1; c < 256; ++c)
            own.rgba[c * 4 + 3] = 255; // opaque but colour 0, as a version-2.01 archive keeps alpha
        own.rgba[4] = kBlue.r, own.rgba[5] = kBlue.g, own.rgba[6] = kBlue.b;
        std::vector<sfftest::Spr2> sprites;
        for (const auto &id : ids) {
            sfftest::Spr2 s{};
            s.group = uint16_t(id.first), s.number = uint16_t(id.second), s.axisX = 12, s.axisY = 64;
            s.width = 24, s.height = 64, s.format = CODEC_RAW, s.depth = 8;
            s.pixels.assign(size_t(s.width) * s.height, 1);
            s.palette = 0;
            s.link = -1;
            sprites.push_back(s);
        }
        ASSERT_TRUE(tkt::WriteFile(folder + "basic.sff", sfftest::WriteV2(SFF_VERSION_201, {own}, sprites)));
    }
    std::string def = tkt::ReadFile(folder + name + ".def");
    const size_t from = def.find("pal1 = pal1.act"), to = def.find("ai = ");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
    std::string keys;
    for (const auto &p : pals) {
        keys += p.first + " = " + p.first + ".act\n";
        ASSERT_TRUE(tkt::WriteFile(folder + p.first + ".act", ColourOne(p.second, true)));
    }
    def.replace(from, to - from, keys);
    ASSERT_TRUE(tkt::WriteFile(folder + name + ".def", def));
}

// The pixels of the left half of the frame (the first player's side) within 12 of `colour`.
inline long PixelsOf(const tkt::Picture &shot, Rgb colour) {
    long n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width / 2; ++x) {
            const uint8_t *c = At(shot, x, y);
            n += std::abs(c[0] - colour.r) <= 12 && std::abs(c[1] - colour.g) <= 12 &&
                 std::abs(c[2] - colour.b) <= 12;
        }
    return n;
}

} // namespace fightfixtures

#endif
