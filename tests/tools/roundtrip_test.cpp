// The archive round trip: generated pictures -> kelbin2 -> dravik -> kelbin2
// gives sprites equal to their sources (relative to the axis where autocrop
// trimmed empty edges), and a second dravik -> kelbin2 cycle gives a
// byte-identical archive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/tools/engine_reader.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/bytes.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"

using namespace tkt;
using namespace tooltest;

namespace {

struct Source {
    int group, index, axisX, axisY;
    std::string file;
    Picture pic; // palette: the colours the sprite is drawn with
};

// No index 0 (transparent) inside: only the borders made on purpose are empty.
Picture Opaque(Picture p) {
    if (p.bpp == 8) {
        for (uint8_t &v : p.pixels)
            if (v == 0) v = 1;
    } else if (p.bpp == 32) {
        for (size_t i = 3; i < p.pixels.size(); i += 4)
            if (p.pixels[i] == 0) p.pixels[i] = 1;
    }
    return p;
}

bool Empty(const Picture &p, int x, int y) {
    size_t i = size_t(y) * size_t(p.width) + size_t(x);
    if (p.bpp == 8) return p.pixels[i] == 0;
    if (p.bpp == 32) return p.pixels[i * 4 + 3] == 0;
    return false;
}

// Every source pixel is either the sprite's pixel at the same place relative
// to the axes, or empty and trimmed away; the sprite holds nothing else.
void ExpectSameRelativeToAxis(const EngineSprite &s, const Source &src) {
    const Picture &p = src.pic;
    int bytes = p.bpp / 8;
    int dx = s.axisX - src.axisX, dy = s.axisY - src.axisY; // sprite = source + (dx, dy)
    ASSERT_LE(s.width, p.width);
    ASSERT_LE(s.height, p.height);
    ASSERT_TRUE(dx <= 0 && dy <= 0 && -dx + s.width <= p.width && -dy + s.height <= p.height)
        << "sprite rectangle lies outside its source";
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            int sx = x + dx, sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) {
                ASSERT_TRUE(Empty(p, x, y)) << "visible pixel " << x << "," << y << " was cropped";
                continue;
            }
            for (int b = 0; b < bytes; b++)
                ASSERT_EQ(s.pixels[(size_t(sy) * size_t(s.width) + size_t(sx)) * size_t(bytes) + size_t(b)],
                          p.pixels[(size_t(y) * size_t(p.width) + size_t(x)) * size_t(bytes) + size_t(b)])
                    << "pixel " << x << "," << y;
        }
    if (p.bpp == 8) {
        ASSERT_EQ(s.palette.size(), 1024u);
        for (size_t i = 0; i < 256; i++)
            for (size_t c = 0; c < 3; c++)
                ASSERT_EQ(s.palette[i * 4 + c], p.palette.at(i)[c]) << "colour " << i;
    } else {
        EXPECT_EQ(s.depth, p.bpp);
    }
}

void ExpectArchiveMatches(const std::string &path, const std::vector<Source> &sources) {
    std::vector<EngineSprite> sprites;
    ASSERT_TRUE(EngineReadArchive(path, &sprites)) << path;
    ASSERT_EQ(sprites.size(), sources.size());
    for (size_t k = 0; k < sources.size(); k++) {
        SCOPED_TRACE(sources[k].file);
        EXPECT_EQ(sprites[k].group, sources[k].group);
        EXPECT_EQ(sprites[k].index, sources[k].index);
        ExpectSameRelativeToAxis(sprites[k], sources[k]);
    }
}

} // namespace

TEST(ArchiveRoundTrip, KelbinDravikKelbin) {
    std::string dir = ScratchDir();
    std::vector<Rgb> shared = MakePalette(100), other = MakePalette(200);

    std::vector<Source> src;
    auto add8 = [&](int g, int i, int ax, int ay, const char *file, Picture p, const std::vector<Rgb> &pal) {
        p.palette = pal;
        src.push_back({g, i, ax, ay, file, p});
    };
    add8(0, 0, 0, 0, "one.png", Opaque(MakeIndexed(1, 1, 1)), shared);
    add8(0, 1, 3, 7, "odd.png", Opaque(MakeIndexed(13, 7, 2)), shared);
    add8(0, 2, -32768, 32767, "extreme.png", Opaque(MakeIndexed(5, 3, 3)), other);
    add8(65535, 65535, 32767, -32768, "far.png", Opaque(MakeIndexed(9, 1, 4)), other);
    {
        // A transparent border of uneven width: autocrop trims it.
        Picture p = Opaque(MakeIndexed(15, 11, 5));
        for (int y = 0; y < 11; y++)
            for (int x = 0; x < 15; x++)
                if (x < 2 || x > 11 || y < 3 || y > 9) p.pixels[size_t(y * 15 + x)] = 0;
        add8(7, 0, 20, 30, "border.png", p, shared);
    }
    add8(7, 1, -5, 5, "picture.pcx", Opaque(MakeIndexed(11, 6, 6)), other);
    src.push_back({8, 0, 1, 2, "rgb.png", MakeTrueColour(7, 5, 24, 7)});
    {
        Picture p = Opaque(MakeTrueColour(9, 6, 32, 8));
        for (int x = 0; x < 9; x++)
            p.pixels[size_t(x) * 4 + 3] = 0;     // a transparent top row
        p.pixels[size_t(3 * 9 + 4) * 4 + 3] = 0; // and one hole inside
        src.push_back({8, 1, 4, 4, "rgba.png", p});
    }

    // Two palettes: ACT files that the sprites name with usepal; the pictures
    // carry other colours of their own.
    WriteACT(dir + "/shared.act", shared);
    WriteACT(dir + "/other.act", other);
    std::string def =
        "[Output]\nfilename = first.sff\n"
        "[Option]\nsprite.compress.8 = rle8\nsprite.compress.24 = png24\nsprite.compress.32 = png32\n"
        "[Pal]\n1,0, shared.act\n1,1, other.act\n[Sprite]\n";
    for (const Source &s : src) {
        Picture stored = s.pic;
        if (stored.bpp == 8) stored.palette = MakePalette(unsigned(s.group + s.index + 7));
        if (s.file == "picture.pcx")
            WritePCX(dir + "/" + s.file, stored);
        else
            WritePNG(dir + "/" + s.file, stored);
        std::string options;
        if (s.pic.bpp == 8) options = s.pic.palette == shared ? " ?usepal = 1,0" : " ?usepal = 1,1";
        if (s.file == "border.png") options += " ?autocrop = 1";
        def += std::to_string(s.group) + "," + std::to_string(s.index) + ", " + s.file + ", " +
               std::to_string(s.axisX) + ", " + std::to_string(s.axisY) + options + "\n";
    }
    WriteFile(dir + "/first.def", def);
    ToolRun r = RunTool("kelbin2", {"first.def"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    ExpectArchiveMatches(dir + "/first.sff", src);

    // Unpack and rebuild from the extractor's own definition file.
    ASSERT_EQ(mkdir((dir + "/one").c_str(), 0777), 0);
    r = RunTool("dravik", {"first.sff", "one/x"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    r = RunTool("kelbin2", {"one/x-sff.def"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    ExpectArchiveMatches(dir + "/one/x.sff", src);

    // A second cycle changes nothing.
    ASSERT_EQ(mkdir((dir + "/two").c_str(), 0777), 0);
    r = RunTool("dravik", {"one/x.sff", "two/x"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    r = RunTool("kelbin2", {"two/x-sff.def"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::string second = ReadFile(dir + "/two/x.sff");
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(second == ReadFile(dir + "/one/x.sff")) << "the second cycle changed the archive";
}
