/*
 * Builds the inputs that match tests run on and checks their text output. A TestHost points the
 * host record at its own fields, so a test changes a setting by assigning a member. Solid and Rows
 * make pictures that WriteSff stores under one shared palette, and Colour565 gives the pixel value
 * to expect from that palette. ExpectTextGolden compares a finished trace with its stored copy.
 */
#include "tests/match/match_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/graphics/codecs.h"
#include "engine/support/txtparse.h"
#include "tests/common/files.h"
#include "tests/common/render_fixture.h"
#include "tests/common/testmatch.h"
#include "tests/graphics/sprdata_sffwriter.h"

namespace mt {

TestHost::TestHost(double w, double h) : width(w), height(h) {
    values.screenWidth = &width;
    values.screenHeight = &height;
    values.paused = &paused;
    values.soundOn = &soundOn;
    values.drawShadows = &drawShadows;
    values.forceStageZoomOut = &zoomOut;
    values.stageFit = &stageFit;
    values.demoMode = &demoMode;
    values.demoFightPlayBgm = &demoPlayBgm;
    values.demoFightEndTime = &demoFightEndTime;
    host.parseVersion = [](const char *text) -> uint32_t {
        // "a.b" as the engine packs it: major in the top byte, the digit after the point below.
        int a = 0, b = 0;
        // A missing minor part stays 0: "1.1" gives 0x01010000 and "1" gives 0x01000000.
        if (std::sscanf(text, "%d.%d", &a, &b) < 1) return 0;
        return (uint32_t)((a << 24) | (b << 16));
    };
    host.parseDate = [](const char *text) -> int {
        int y = 0, m = 0, d = 0;
        // All three fields must parse, otherwise the result is 0.
        return std::sscanf(text, "%d,%d,%d", &y, &m, &d) == 3 ? y * 10000 + m * 100 + d : 0;
    };
    // Comes last, once the pointers and parsers above are set.
    Install();
}

Pic Solid(int group, int number, int w, int h, int axisX, int axisY, uint8_t index) {
    return Pic{group, number, w, h, axisX, axisY, std::vector<uint8_t>((size_t)w * h, index)};
}

Pic Rows(int group, int number, int w, int h, int axisX, int axisY) {
    Pic p{group, number, w, h, axisX, axisY, std::vector<uint8_t>((size_t)w * h)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels[(size_t)y * w + x] = (uint8_t)(y + 1);
    return p;
}

bool WriteSff(const std::string &path, const std::vector<Pic> &pics) {
    sfftest::Pal2 pal{1, 1, 256, rt::makePalette(rt::testColour)};
    std::vector<sfftest::Spr2> sprites;
    for (const Pic &p : pics) {
        // Sizes and axes narrow to 16 bits, and the pixels go in uncompressed, one byte each.
        sfftest::Spr2 s{(uint16_t)p.group, (uint16_t)p.number, (uint16_t)p.w, (uint16_t)p.h,
                        (int16_t)p.axisX,  (int16_t)p.axisY,   CODEC_RAW,     8,
                        p.pixels};
        sprites.push_back(s);
    }
    return tkt::WriteFile(path, sfftest::WriteV2(0x02000100u, {pal}, sprites));
}

TxtParse *OpenText(const std::string &path, const std::string &text) {
    if (!tkt::WriteFile(path, text)) return nullptr;
    return TP_Open(path.c_str());
}

uint16_t Colour565(int i) {
    const uint32_t c = rt::testColour(i);
    // Keeps the top 5, 6 and 5 bits: 0xFF8040 becomes 31, 32 and 8, packed as 0xFC08.
    return (uint16_t)((((c >> 16) & 0xFF) >> 3) << 11 | (((c >> 8) & 0xFF) >> 2) << 5 | ((c & 0xFF) >> 3));
}

void ExpectTextGolden(const std::string &name, const std::string &text) {
    const std::string golden = std::string(TK_SOURCE_DIR) + "/tests/match/golden/" + name;
    if (std::getenv("TK_UPDATE_GOLDEN")) {
        // A failed ASSERT leaves only this function; the calling test runs on.
        ASSERT_TRUE(tkt::WriteFile(golden, text)) << golden;
        return;
    }
    const std::string want = tkt::ReadFile(golden);
    if (want != text) {
        // The path is relative, so tests that changed folder go back before calling.
        tkt::WriteFile(name + ".actual", text);
        ADD_FAILURE() << "the text differs from " << golden << "; see " << tkt::CurrentDir() << "/" << name
                      << ".actual";
    }
}

} // namespace mt
