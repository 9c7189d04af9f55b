// gamegen: draws and synthesises the engine's default data for the build.
//
//   gamegen <folder>
//
// Writes into the folder:
//   font/sys-small.def, font/sys-large.def  the system fonts (bitmap font files, "VandelorFnt",
//                                           16 colour banks), 3 x 5 and 5 x 7 pixel alphabets
//                                           of printable ASCII and the Latin-1 letters
//   font/menu.fnt                           the menu font: the 5 x 7 alphabet doubled, with a
//                                           drop shadow in the bank's second colour
//   font/sans.def                           a TrueType font definition naming "DejaVuSans.ttf"
//   font/options.def                        the options screens' font: the same TrueType file,
//                                           sized by the engine to the screen's height
//   sprites/*.pcx, <set>-sff.def            pictures of the motif and the fight screen with the
//                                           definition files kelbin2 builds system.sff,
//                                           fight.sff and fightfx.sff from
//   sounds/*.wav, <set>-snd.txt             synthesised sounds with the answer lists tolvek
//                                           builds system.snd, fight.snd and common.snd from
//   stages/stage0.def, stage0-sff.def       the default stage (a sky, a tiled row of hills, an
//                                           animated beacon, a parallax floor) and its pictures
//   stages/stage1.def, stage1-sff.def       the second stage, "Lantern Shrine" (stage1.h)
//   sound/*.wav                             the music: short looping tunes (music.h) for the
//                                           menus (menu.wav: title, select and versus), the
//                                           victory screen and each stage
//   intro-sff.def, intro-snd.txt            the pictures and sounds of the intro storyboard
//                                           (data/intro.sb)
//   chars/basic/, chars/second/             the default characters' sources (chargen.h), from
//                                           which kelbin2 and tolvek build their archives
//   common.cns                              the common states, for the game's data folder
// Exit code 0, or 1 with a message when a file cannot be written.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tools/gen/chargen.h"
#include "tools/gen/genfiles.h"
#include "tools/gen/glyphs.h"
#include "tools/gen/music.h"
#include "tools/gen/stage1.h"

using namespace gen;

namespace {

// Draws text with the 5 x 7 alphabet, each pixel a scale x scale block.
void DrawWord(Image &img, const char *text, int x, int y, int scale, int colour, int shadow) {
    for (int pass = 0; pass < 2; ++pass) {
        int pen = x;
        for (const char *p = text; *p; ++p) {
            int c = (unsigned char)*p;
            if (c >= 32 && c <= 126) {
                const unsigned char *rows = gen::kGlyphs5x7[c - 32];
                for (int r = 0; r < 7; ++r)
                    for (int col = 0; col < 5; ++col)
                        if (rows[r] & (0x10 >> col)) {
                            int ox = pass == 0 ? scale / 2 + 1 : 0;
                            int v = pass == 0 ? shadow : colour;
                            img.fill(pen + col * scale + ox, y + r * scale + ox,
                                     pen + (col + 1) * scale - 1 + ox, y + (r + 1) * scale - 1 + ox, v);
                        }
            }
            pen += 6 * scale;
        }
    }
}

int WordWidth(const char *text, int scale) {
    int n = (int)std::strlen(text);
    return n > 0 ? n * 6 * scale - scale : 0;
}

// The motif's palette: four ramps of 56 colours, greys and accents.
//   1..56 blue, 57..112 red, 113..168 green, 169..224 violet, 225..239 greys, 240..255 accents.
std::vector<Rgb> MotifPalette() {
    std::vector<Rgb> pal(256, Rgb{0, 0, 0});
    const Rgb lo[4] = {{8, 12, 40}, {40, 8, 12}, {6, 32, 16}, {28, 8, 40}};
    const Rgb hi[4] = {{90, 140, 240}, {250, 130, 70}, {110, 230, 140}, {200, 120, 250}};
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 56; ++i) {
            double t = i / 55.0;
            pal[(size_t)(1 + r * 56 + i)] = Rgb{(uint8_t)(lo[r].r + (hi[r].r - lo[r].r) * t),
                                                (uint8_t)(lo[r].g + (hi[r].g - lo[r].g) * t),
                                                (uint8_t)(lo[r].b + (hi[r].b - lo[r].b) * t)};
        }
    for (int i = 0; i < 15; ++i) {
        uint8_t v = (uint8_t)(16 + i * 16);
        pal[(size_t)(225 + i)] = Rgb{v, v, v};
    }
    const Rgb accents[16] = {{255, 255, 255}, {255, 220, 64}, {255, 80, 64},   {96, 232, 96},
                             {96, 176, 255},  {20, 20, 28},   {255, 160, 32},  {200, 100, 255},
                             {255, 255, 160}, {64, 64, 80},   {240, 240, 255}, {255, 200, 200},
                             {180, 255, 255}, {120, 90, 30},  {0, 0, 0},       {255, 255, 255}};
    for (int i = 0; i < 16; ++i)
        pal[(size_t)(240 + i)] = accents[i];
    return pal;
}

enum { RAMP_BLUE = 1, RAMP_RED = 57, RAMP_GREEN = 113, RAMP_VIOLET = 169 };
enum { ACC_WHITE = 240, ACC_YELLOW = 241, ACC_RED = 242, ACC_GREEN = 243, ACC_BLUE = 244, ACC_DARK = 245 };

// A screen background: a vertical gradient of the ramp, a floor of bands, diagonal light
// stripes, a frame and the screen's name in large letters.
Image Background(int ramp, const char *word, int wordY, int wordColour) {
    Image img(320, 240);
    for (int y = 0; y < 240; ++y) {
        int shade = y < 160 ? y * 40 / 160 : 40 - (y - 160) * 10 / 80;
        for (int x = 0; x < 320; ++x) {
            int v = shade;
            if (((x + y) / 12) % 5 == 0 && y < 160) v += 6;
            if (y >= 160 && ((y - 160) / 8 + x / 40) % 2 == 0) v += 8;
            if (v > 55) v = 55;
            img.set(x, y, ramp + v);
        }
    }
    img.frame(0, 0, 319, 239, 225 + 8);
    img.frame(2, 2, 317, 237, 225 + 4);
    int scale = (int)std::strlen(word) > 6 ? 5 : 8;
    DrawWord(img, word, (320 - WordWidth(word, scale)) / 2, wordY, scale, wordColour, ACC_DARK);
    return img;
}

Image Box(int w, int h, int border, int inner) {
    Image img(w, h);
    img.frame(0, 0, w - 1, h - 1, border);
    if (inner) img.fill(2, 2, w - 3, h - 3, inner);
    return img;
}

// A bar's fill: 118 x 6, a light top row over the body colour.
Image BarFill(int body, int light) {
    Image img(118, 6);
    img.fill(0, 0, 117, 5, body);
    img.fill(0, 0, 117, 0, light);
    return img;
}

// A 7 x 7 win icon: a letter of the 3 x 5 alphabet in a frame (the perfect mark has none).
Image WinIcon(char letter, int colour, bool bare) {
    Image img(7, 7);
    if (!bare) img.frame(0, 0, 6, 6, ACC_DARK);
    const unsigned char *rows = gen::kGlyphs3x5[letter - 32];
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            if (rows[r] & (0x4 >> c)) img.set(2 + c, 1 + r, colour);
    return img;
}

// 31 x 31, axis at the centre: eight rays of length r with a core.
Image Spark(int r, int core, int rays) {
    Image img(31, 31);
    for (int k = 0; k < 8; ++k) {
        double a = k * M_PI / 4;
        for (int t = 0; t <= r; ++t)
            img.set(15 + (int)std::lround(t * std::cos(a)), 15 + (int)std::lround(t * std::sin(a)), rays);
    }
    int c = r / 3;
    img.fill(15 - c, 15 - c, 15 + c, 15 + c, core);
    return img;
}

// 31 x 31, axis at the centre: a ring of radius r open toward the attacker.
Image GuardSpark(int r, int colour) {
    Image img(31, 31);
    for (int k = 0; k < 64; ++k) {
        double a = k * 2 * M_PI / 64;
        if (std::cos(a) < -0.5) continue;
        img.set(15 + (int)std::lround(r * std::cos(a)), 15 + (int)std::lround(r * std::sin(a)), colour);
    }
    img.fill(14, 14, 16, 16, ACC_WHITE);
    return img;
}

// 31 x 31, axis at the bottom centre: a puff of dust rising and thinning out.
Image Dust(int frame) {
    Image img(31, 31);
    int r = 3 + frame * 2;
    int cy = 29 - frame * 3;
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 31; ++x) {
            int dx = x - 15, dy = y - cy;
            if (dx * dx + dy * dy * 2 > r * r) continue;
            if (((x + y + frame) % (frame + 2)) != 0) img.set(x, y, 225 + 9 - frame);
        }
    return img;
}

// ---- fonts ----

// Colours of the 16 banks: body (bank colour 1) and shadow (bank colour 2).
const Rgb kBankBody[16] = {{255, 255, 255}, {255, 220, 64},  {255, 80, 64},   {96, 232, 96},
                           {96, 176, 255},  {160, 160, 160}, {255, 160, 32},  {200, 100, 255},
                           {255, 255, 160}, {64, 224, 224},  {255, 128, 192}, {128, 128, 255},
                           {192, 255, 128}, {255, 192, 128}, {96, 96, 96},    {32, 32, 32}};

std::vector<Rgb> FontPalette() {
    std::vector<Rgb> pal(256, Rgb{0, 0, 0});
    for (int k = 0; k < 16; ++k) {
        int first = 256 - (k + 1) * 16;
        Rgb body = kBankBody[k];
        pal[(size_t)(first + 1)] = body;
        pal[(size_t)(first + 2)] = Rgb{(uint8_t)(body.r / 5), (uint8_t)(body.g / 5), (uint8_t)(body.b / 5)};
    }
    return pal;
}

// A bitmap font file: the glyph strip (pixel 241 for the body, 242 for the shadow, the first
// two colours of every bank) and the text part mapping each character to its columns: the
// printable ASCII characters and the Latin-1 letters (0xC0 .. 0xFF). Rows a letter takes above
// the cell (the 3 x 5 alphabet's accents) lie at the strip's top, and the offset lifts the strip
// by them, so that every cell stands where it would without them.
void WriteBitmapFont(const std::string &rel, int glyphW, int glyphH, int scale, bool shadow, int sizeW,
                     int sizeH, int spacingX, int spacingY) {
    const bool small = glyphW == 3;
    const int above = small ? gen::kLatinRowsAbove3x5 : 0, below = small ? gen::kLatinRowsBelow3x5 : 0;
    const int rows = above + glyphH + below;
    std::vector<int> codes;
    for (int c = 33; c <= 126; ++c)
        codes.push_back(c);
    for (int c = 0xC0; c <= 0xFF; ++c)
        codes.push_back(c);
    // the rows of a character over the strip's height, bits from the leftmost column down
    auto glyph = [&](int c, std::vector<unsigned char> &out) {
        out.assign((size_t)rows, 0);
        if (c >= 0xC0) {
            unsigned char latin[8] = {};
            if (small)
                gen::LatinGlyph3x5(c, latin);
            else
                gen::LatinGlyph5x7(c, latin);
            for (int r = 0; r < rows; ++r)
                out[(size_t)r] = latin[r];
            return;
        }
        for (int r = 0; r < glyphH; ++r)
            out[(size_t)(above + r)] = small ? gen::kGlyphs3x5[c - 32][r] : gen::kGlyphs5x7[c - 32][r];
    };
    int cellW = glyphW * scale + (shadow ? 1 : 0) + 1;
    int stripH = rows * scale + (shadow ? 1 : 0);
    Image strip(cellW * (int)codes.size(), stripH);
    std::string map;
    std::vector<unsigned char> bits;
    for (size_t i = 0; i < codes.size(); ++i) {
        const int c = codes[i];
        glyph(c, bits);
        int base = (int)i * cellW;
        int minCol = glyphW, maxCol = -1;
        for (int pass = 0; pass < (shadow ? 2 : 1); ++pass) {
            int off = shadow && pass == 0 ? 1 : 0;
            int v = shadow && pass == 0 ? 242 : 241;
            for (int r = 0; r < rows; ++r)
                for (int col = 0; col < glyphW; ++col) {
                    if (!(bits[(size_t)r] & ((1 << (glyphW - 1)) >> col))) continue;
                    if (col < minCol) minCol = col;
                    if (col > maxCol) maxCol = col;
                    strip.fill(base + col * scale + off, r * scale + off, base + (col + 1) * scale - 1 + off,
                               (r + 1) * scale - 1 + off, v);
                }
        }
        if (maxCol < 0) continue;
        int x = base + minCol * scale;
        int width = (maxCol - minCol + 1) * scale + (shadow ? 1 : 0);
        char line[64];
        std::snprintf(line, sizeof line, "0x%02X %i %i\n", c, x, width);
        map += line;
    }
    char def[256];
    std::snprintf(
        def, sizeof def,
        "[Def]\nsize = %i,%i\nspacing = %i,%i\ncolors = 16\noffset = 0,%i\ntype = variable\n\n[Map]\n", sizeW,
        sizeH, spacingX, spacingY, above * scale);
    std::string text = std::string("; Made by the kit's font generator.\n") + def + map;
    std::vector<uint8_t> pcx = EncodePCX(strip, FontPalette());
    const char sig[12] = "VandelorFnt";
    std::vector<uint8_t> file(sig, sig + 12);
    Put32(file, 0x100);
    Put32(file, 64);
    Put32(file, (uint32_t)pcx.size());
    Put32(file, (uint32_t)(64 + pcx.size()));
    Put32(file, (uint32_t)text.size());
    while (file.size() < 64)
        file.push_back(0);
    file.insert(file.end(), pcx.begin(), pcx.end());
    file.insert(file.end(), text.begin(), text.end());
    WriteBytes(rel, file);
}

// ---- the default stage ----

// The stage's palette: 1..64 the sky from deep blue to the warm horizon, 65..96 the hills from
// dark to light green, 97..128 and 129..160 the floor's two stones, 161..168 the beacon's post,
// 169..176 its light (dark to bright), 177..184 the sun and cloud whites.
std::vector<Rgb> StagePalette() {
    std::vector<Rgb> pal(256, Rgb{0, 0, 0});
    auto ramp = [&](int first, int count, Rgb lo, Rgb hi) {
        for (int i = 0; i < count; ++i) {
            double t = count > 1 ? (double)i / (count - 1) : 0;
            pal[(size_t)(first + i)] =
                Rgb{(uint8_t)(lo.r + (hi.r - lo.r) * t), (uint8_t)(lo.g + (hi.g - lo.g) * t),
                    (uint8_t)(lo.b + (hi.b - lo.b) * t)};
        }
    };
    ramp(1, 40, {12, 24, 72}, {110, 150, 220});
    ramp(41, 24, {110, 150, 220}, {250, 190, 130});
    ramp(65, 32, {14, 48, 24}, {90, 170, 80});
    ramp(97, 32, {70, 56, 40}, {190, 160, 120});
    ramp(129, 32, {60, 60, 66}, {170, 170, 178});
    ramp(161, 8, {40, 36, 44}, {120, 116, 128});
    ramp(169, 8, {80, 20, 10}, {255, 240, 120});
    ramp(177, 8, {220, 220, 228}, {255, 255, 255});
    return pal;
}

enum { SKY = 1, HILLS = 65, STONE_A = 97, STONE_B = 129, POST = 161, LIGHT = 169, WHITE = 177 };

// 800 x 380: the gradient, a sun low on the horizon and a few clouds.
Image StageSky() {
    Image img(800, 380);
    for (int y = 0; y < 380; ++y)
        for (int x = 0; x < 800; ++x)
            img.set(x, y, SKY + y * 63 / 379);
    for (int y = 0; y < 380; ++y)
        for (int x = 0; x < 800; ++x) {
            double d = std::hypot(x - 590.0, y - 300.0);
            if (d < 46) img.set(x, y, WHITE + (d < 40 ? 7 : 4));
        }
    const int clouds[][4] = {{120, 90, 70, 16}, {330, 60, 90, 14}, {520, 130, 60, 12}, {700, 80, 80, 15}};
    for (const auto &c : clouds)
        for (int y = c[1] - c[3]; y <= c[1] + c[3]; ++y)
            for (int x = c[0] - c[2]; x <= c[0] + c[2]; ++x) {
                double dx = (x - c[0]) / (double)c[2], dy = (y - c[1]) / (double)c[3];
                if (dx * dx + dy * dy <= 1) img.set(x, y, WHITE + (dy < 0 ? 6 : 2));
            }
    return img;
}

// 160 x 120, seamless across its width: hills whose height repeats every 160 pixels, colour 0
// above them; the 20 rows below the axis (100) stay behind the floor until the camera rises.
Image StageHills() {
    Image img(160, 120);
    for (int x = 0; x < 160; ++x) {
        double a = 2 * M_PI * x / 160;
        int top = (int)(46 - 26 * std::sin(a) - 10 * std::sin(3 * a + 1));
        for (int y = top; y < 120; ++y) {
            int shade = 31 - (y - top) * 24 / 100 - ((x / 8 + y / 6) % 3 == 0 ? 3 : 0);
            img.set(x, y, HILLS + (shade < 0 ? 0 : shade));
        }
    }
    return img;
}

// 640 x 180, seamless across its width: rows of stones of two kinds, 64 pixels wide, darker
// toward the far (top) edge.
Image StageFloor() {
    Image img(640, 180);
    for (int y = 0; y < 180; ++y) {
        int band = y < 6 ? 0 : (y - 6) / 24;
        int depth = 8 + y * 23 / 179;
        for (int x = 0; x < 640; ++x) {
            int cell = ((x + (band % 2) * 32) / 64 + band) % 2;
            bool joint = y < 6 || (y - 6) % 24 == 0 || (x + (band % 2) * 32) % 64 == 0;
            int v = joint ? depth - 8 : depth;
            img.set(x, y, (cell ? STONE_A : STONE_B) + (v < 0 ? 0 : v));
        }
    }
    return img;
}

// One frame of the beacon, 24 x 48: a post with a lamp whose light pulses over four frames.
Image StageBeacon(int frame) {
    Image img(24, 48);
    img.fill(10, 16, 13, 47, POST + 5);
    img.fill(10, 16, 10, 47, POST + 7);
    img.fill(6, 8, 17, 15, POST + 3);
    const int glow[4] = {1, 4, 7, 4};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x) {
            double d = std::hypot(x - 11.5, y - 5.0);
            if (d < 3 + frame % 2 * 2) img.set(x, y, LIGHT + glow[frame]);
        }
    return img;
}

const char *const kStageDef =
    R"(; The kit's default stage, written by the kit's generator (tools/gen): a sky, a tiled row of
; hills with a beacon, and a parallax floor. Its space is 640 x 480 units.
[Info]
name = "Stage 0"
displayname = "Kit Plains"
author = "The Tarko kit"
versiondate = 2024,01,01
tarkoversion = 1.1

[Camera]
startx = 0
starty = 0
boundleft = -200
boundright = 200
boundhigh = -20
boundlow = 0
tension = 100
verticalfollow = 0.2
floortension = 0
zoomout = 1
zoomin = 1

[PlayerInfo]
p1startx = -140
p1starty = 0
p1facing = 1
p2startx = 140
p2starty = 0
p2facing = -1
leftbound = -1000
rightbound = 1000

[Bound]
screenleft = 30
screenright = 30

[StageInfo]
zoffset = 420
localcoord = 640,480
autoturn = 1
resetbg = 1
xscale = 1
yscale = 1

[Shadow]
intensity = 96
color = 0,0,24
yscale = 0.4

[Reflection]
intensity = 0

[Music]
bgmusic = sound/stage0.wav
bgmvolume = 100

[BGdef]
spr = stage0.sff
debugbg = 0

; The sky drifts slowly with the camera.
[BG Sky]
type = normal
spriteno = 0,0
layerno = 0
start = 0,-40
delta = 0.2,0.2
mask = 0

; The hills repeat across the screen.
[BG Hills]
type = normal
spriteno = 1,0
layerno = 0
start = 0,300
delta = 0.5,0.7
mask = 1
tile = 1,0

[BG Beacon]
type = anim
actionno = 10
layerno = 0
start = 120,300
delta = 0.5,0.7

; The floor: its far edge 640 units wide, its near edge 1024, repeating sideways; the row on
; the fighters' line moves with the camera.
[BG Floor]
type = parallax
spriteno = 2,0
layerno = 0
start = 0,300
delta = 0.714,1
width = 640,1024
tile = 1,0
mask = 0

[Begin Action 10]
3,0, 0,0, 8
3,1, 0,0, 8
3,2, 0,0, 8
3,3, 0,0, 8
)";

// ---- the intro storyboard ----

// 320 x 240 with its axis at the top centre: a night sky of fixed stars.
Image IntroStars() {
    Image img(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            img.set(x, y, RAMP_BLUE + y * 14 / 239);
    uint32_t seed = 12345;
    for (int i = 0; i < 160; ++i) {
        seed = seed * 1103515245u + 12345u;
        int x = (int)((seed >> 8) % 320);
        seed = seed * 1103515245u + 12345u;
        int y = (int)((seed >> 8) % 240);
        img.set(x, y, i % 7 == 0 ? ACC_YELLOW : 225 + 10 + i % 5);
    }
    return img;
}

// 320 x 240: violet rays from the centre.
Image IntroRays() {
    Image img(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            double a = std::atan2(y - 120.0, x - 160.0);
            int ray = (int)((a + M_PI) / (2 * M_PI) * 24) % 2;
            int d = (int)std::hypot(x - 160.0, y - 120.0) / 8;
            int v = 30 - d + (ray ? 8 : 0);
            img.set(x, y, RAMP_VIOLET + (v < 0 ? 0 : v > 55 ? 55 : v));
        }
    return img;
}

// 64 x 64, axis at its centre: a diamond outline turned by frame x 22.5 degrees.
Image IntroEmblem(int frame) {
    Image img(64, 64);
    double turn = frame * M_PI / 8;
    for (int side = 0; side < 4; ++side) {
        double a0 = turn + side * M_PI / 2, a1 = a0 + M_PI / 2;
        for (int k = 0; k <= 200; ++k) {
            double t = k / 200.0;
            double x = 32 + 26 * ((1 - t) * std::cos(a0) + t * std::cos(a1));
            double y = 32 + 26 * ((1 - t) * std::sin(a0) + t * std::sin(a1));
            img.fill((int)x - 1, (int)y - 1, (int)x + 1, (int)y + 1, ACC_YELLOW);
        }
    }
    img.fill(29, 29, 34, 34, ACC_WHITE);
    return img;
}

// The tunes: the menus' bright march, the victory fanfare, a brisk tune for the plains and a
// slow one on a hollow flute for the shrine. Four bars each, so that each loops after a few
// seconds.
void WriteMusic() {
    MakeDir("sound");
    Tune menu;
    menu.bpm = 132;
    menu.melody = "E5 - G5 - C6 - B5 A5  G5 - E5 - D5 - C5 D5  E5 - G5 - A5 - G5 E5  D5 - - - . . G4 .";
    menu.bass = "C3 - C3 . G2 - C3 .  A2 - A2 . E2 - A2 .  F2 - F2 . C3 - F2 .  G2 - G2 . D3 - G2 B2";
    menu.drums = "k h s h k k s h";
    WriteBytes("sound/menu.wav", TuneWav(menu));
    Tune victory;
    victory.bpm = 100;
    victory.timbre = 1;
    victory.melody = "C5 F5 A5 - C6 - A5 -  Bb5 - G5 - E5 - C5 -  F5 - A5 - G5 F5 E5 G5  F5 - - - . . . .";
    victory.bass = "F2 - C3 - F2 - C3 -  Bb2 - F2 - C3 - C2 -  F2 - D3 - C3 - C2 -  F2 - C3 - F2 - . .";
    victory.drums = "k . h . s . h h";
    WriteBytes("sound/victory.wav", TuneWav(victory));
    Tune plains;
    plains.bpm = 140;
    plains.melody = "G5 - D5 G5 A5 - B5 -  C6 - B5 A5 G5 - D5 -  E5 - G5 - F#5 - A5 -  G5 - - - D5 . B4 D5";
    plains.bass = "G2 - D3 - G2 - D3 -  C3 - G2 - C3 - G2 -  E2 - B2 - D3 - A2 -  G2 - D3 - G2 . D2 -";
    plains.drums = "k h s h k k s h";
    WriteBytes("sound/stage0.wav", TuneWav(plains));
    Tune shrine;
    shrine.bpm = 108;
    shrine.timbre = 2;
    shrine.echo = 0.35;
    shrine.melody = "D5 - F5 G5 A5 - - -  C6 - A5 G5 F5 - D5 -  F5 - G5 - A5 - C6 D6  A5 - - - G5 F5 D5 -";
    shrine.bass = "D2 - A2 - D3 - A2 -  Bb1 - F2 - Bb2 - F2 -  C2 - G2 - C3 - G2 -  A1 - E2 - A2 - C3 -";
    shrine.drums = "k . . k s . h .";
    WriteBytes("sound/stage1.wav", TuneWav(shrine));
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gamegen <folder>\n");
        return 1;
    }
    SetOutputRoot(argv[1]);
    MakeDir("");
    MakeDir("font");
    MakeDir("sprites");
    MakeDir("sounds");

    // Fonts.
    WriteBitmapFont("font/sys-small.def", 3, 5, 1, false, 3, 5, 1, 1);
    WriteBitmapFont("font/sys-large.def", 5, 7, 1, false, 5, 7, 1, 2);
    WriteBitmapFont("font/menu.fnt", 5, 7, 2, true, 8, 14, 2, 3);
    WriteText("font/sans.def", "; A TrueType font: DejaVu Sans from Debian's fonts-dejavu-core.\n"
                               "[FNT v2]\nname = \"Sans\"\n\n[Def]\ntype = truetype\nsize = 8,12\n"
                               "spacing = 0,2\noffset = 0,0\nblend = 1\nfile = DejaVuSans.ttf\n");
    WriteText("font/options.def",
              "; The options screens' font: DejaVu Sans, 10 pixels high on a 240-line screen.\n"
              "[FNT v2]\nname = \"Options\"\n\n[Def]\ntype = truetype\nsize = 7,10\n"
              "spacing = 0,0\noffset = 0,0\nblend = 1\nfile = DejaVuSans.ttf\n");

    // The motif's pictures: the five screen backgrounds (their axis at the top centre: background
    // elements are placed from the screen's centre), the select screen's cells, cursors and team
    // menu icons.
    std::vector<Rgb> pal = MotifPalette();
    std::vector<std::pair<SpriteEntry, Image>> sys;
    sys.push_back({{0, 0, "title.pcx", 160, 0}, Background(RAMP_BLUE, "TARKO", 40, ACC_YELLOW)});
    sys.push_back({{100, 0, "select.pcx", 160, 0}, Background(RAMP_GREEN, "", 12, ACC_WHITE)});
    sys.push_back({{150, 0, "cell.pcx", 0, 0}, Box(27, 27, 225 + 12, 225 + 2)});
    Image random = Box(27, 27, 225 + 12, 225 + 2);
    DrawWord(random, "?", 9, 6, 2, ACC_YELLOW, ACC_DARK);
    sys.push_back({{151, 0, "random.pcx", 0, 0}, random});
    sys.push_back({{160, 0, "p1active.pcx", 0, 0}, Box(27, 27, ACC_RED, 0)});
    sys.push_back({{160, 1, "p1done.pcx", 0, 0}, Box(27, 27, ACC_YELLOW, 0)});
    sys.push_back({{161, 0, "p2active.pcx", 0, 0}, Box(27, 27, ACC_BLUE, 0)});
    sys.push_back({{161, 1, "p2done.pcx", 0, 0}, Box(27, 27, ACC_GREEN, 0)});
    // The team menu's value icons (a full and an empty square) and its item cursor (an arrow).
    sys.push_back({{170, 0, "teamvalue.pcx", 0, 5}, Box(6, 6, ACC_DARK, ACC_YELLOW)});
    sys.push_back({{170, 1, "teamempty.pcx", 0, 5}, Box(6, 6, 225 + 8, 0)});
    Image arrow(5, 7);
    for (int i = 0; i < 4; ++i)
        arrow.fill(i, i, i, 6 - i, ACC_YELLOW);
    sys.push_back({{171, 0, "teamcursor.pcx", 0, 6}, arrow});
    sys.push_back({{200, 0, "versus.pcx", 160, 0}, Background(RAMP_RED, "VERSUS", 6, ACC_WHITE)});
    sys.push_back({{300, 0, "options.pcx", 160, 0}, Background(RAMP_VIOLET, "", 12, ACC_WHITE)});
    sys.push_back({{400, 0, "victory.pcx", 160, 0}, Background(RAMP_RED, "VICTORY", 12, ACC_YELLOW)});
    WriteSpriteSet("system", sys, pal);

    // The fight screen's pictures (data/fight.def places them): bar frames and fills, a face
    // frame, the timer's plate, the win icons and their empty slot, the names' plate; the hit effects
    // (sparks, guard sparks, the super spark, dust; data/fightfx.air animates them).
    std::vector<std::pair<SpriteEntry, Image>> fight;
    fight.push_back({{10, 0, "barframe.pcx", 0, 0}, Box(122, 10, 225 + 12, 225 + 1)});
    fight.push_back({{11, 0, "lifefill.pcx", 0, 0}, BarFill(ACC_YELLOW, RAMP_RED + 50)});
    fight.push_back({{12, 0, "powerfill.pcx", 0, 0}, BarFill(ACC_BLUE, RAMP_BLUE + 30)});
    fight.push_back({{13, 0, "redfill.pcx", 0, 0}, BarFill(ACC_RED, RAMP_RED + 20)});
    fight.push_back({{20, 0, "faceframe.pcx", 0, 0}, Box(26, 26, 225 + 12, 225 + 3)});
    fight.push_back({{30, 0, "timeplate.pcx", 15, 0}, Box(31, 19, 225 + 12, 225 + 2)});
    fight.push_back({{40, 0, "iconslot.pcx", 3, 3}, Box(7, 7, 225 + 10, 225 + 2)});
    // The plate under a fighter's name: light names stay readable over a light sky.
    Image namePlate(60, 9);
    namePlate.fill(0, 0, 59, 8, ACC_DARK);
    namePlate.fill(1, 1, 58, 7, 225 + 1);
    fight.push_back({{50, 0, "nameplate.pcx", 0, 0}, namePlate});
    static const char kIconLetters[9] = {'V', 'S', 'H', 'C', 'T', 'X', '!', 'F', 'P'};
    static const int kIconColours[9] = {ACC_WHITE, ACC_YELLOW, ACC_RED,   ACC_GREEN, ACC_BLUE,
                                        ACC_WHITE, ACC_RED,    ACC_GREEN, ACC_YELLOW};
    for (int i = 0; i < 9; ++i)
        fight.push_back({{41, i, "icon" + std::to_string(i) + ".pcx", 3, 3},
                         WinIcon(kIconLetters[i], kIconColours[i], i == 8)});
    WriteSpriteSet("fight", fight, pal);
    std::vector<std::pair<SpriteEntry, Image>> fx;
    for (int f = 0; f < 4; ++f) {
        const std::string n = std::to_string(f);
        static const int kSmall[4] = {3, 6, 8, 5}, kBig[4] = {5, 9, 13, 9};
        fx.push_back({{0, f, "spark" + n + ".pcx", 15, 15},
                      Spark(kSmall[f], f == 3 ? ACC_YELLOW : ACC_WHITE, ACC_YELLOW)});
        fx.push_back(
            {{1, f, "bigspark" + n + ".pcx", 15, 15}, Spark(kBig[f], f == 3 ? ACC_RED : ACC_WHITE, ACC_RED)});
        fx.push_back({{40, f, "guard" + n + ".pcx", 15, 15},
                      GuardSpark(kSmall[f] + 2, f == 3 ? ACC_BLUE : ACC_WHITE)});
        fx.push_back(
            {{60, f, "super" + n + ".pcx", 15, 15}, Spark(kBig[f] + 1, ACC_WHITE, RAMP_VIOLET + 50)});
        fx.push_back({{120, f, "dust" + n + ".pcx", 15, 30}, Dust(f)});
    }
    WriteSpriteSet("fightfx", fx, pal);

    // Sounds: menu moves, choices and cancels; the fight screen's round call and hit.
    WriteSoundSet("", "system",
                  {{"move.wav", 100, 0, ToneWav(880, 990, 0.06, 0.5)},
                   {"done.wav", 100, 1, ToneWav(660, 1320, 0.18, 0.6)},
                   {"cancel.wav", 100, 2, ToneWav(440, 220, 0.15, 0.6)}});
    // The fight screen's calls (data/fight.def names them): round and fight, KO, double KO,
    // time over, win, lose and draw, and the power levels.
    WriteSoundSet("", "fight",
                  {{"round.wav", 0, 0, ToneWav(520, 780, 0.4, 0.6)},
                   {"fight.wav", 0, 1, ToneWav(780, 1170, 0.3, 0.7)},
                   {"ko.wav", 1, 0, ToneWav(400, 100, 0.6, 0.7)},
                   {"dko.wav", 1, 1, ToneWav(300, 75, 0.7, 0.7)},
                   {"timeover.wav", 1, 2, ToneWav(600, 300, 0.5, 0.6)},
                   {"win.wav", 2, 0, ToneWav(660, 990, 0.5, 0.6)},
                   {"lose.wav", 2, 1, ToneWav(440, 330, 0.5, 0.6)},
                   {"draw.wav", 2, 2, ToneWav(550, 550, 0.4, 0.6)},
                   {"level1.wav", 3, 1, ToneWav(880, 1100, 0.2, 0.5)},
                   {"level2.wav", 3, 2, ToneWav(990, 1320, 0.2, 0.5)},
                   {"level3.wav", 3, 3, ToneWav(1100, 1540, 0.25, 0.5)}});
    // Hits and guards of the fight effects.
    WriteSoundSet("", "common",
                  {{"hit.wav", 0, 0, ToneWav(300, 80, 0.12, 0.7)},
                   {"hit2.wav", 0, 1, ToneWav(240, 60, 0.16, 0.8)},
                   {"hit3.wav", 0, 2, ToneWav(180, 45, 0.22, 0.9)},
                   {"guard.wav", 1, 0, ToneWav(1200, 900, 0.08, 0.5)}});

    // The default stage: its pictures with their own palette, and its definition.
    MakeDir("stages");
    std::vector<std::pair<SpriteEntry, Image>> stage;
    stage.push_back({{0, 0, "stage-sky.pcx", 400, 0}, StageSky()});
    stage.push_back({{1, 0, "stage-hills.pcx", 0, 100}, StageHills()});
    stage.push_back({{2, 0, "stage-floor.pcx", 320, 0}, StageFloor()});
    for (int f = 0; f < 4; ++f)
        stage.push_back({{3, f, "stage-beacon" + std::to_string(f) + ".pcx", 12, 48}, StageBeacon(f)});
    WriteSpriteSet("stage0", stage, StagePalette());
    WriteText("stages/stage0.def", kStageDef);
    WriteLanternShrine();

    // The music (system.def's [Music] and the stages' bgmusic name the files).
    WriteMusic();

    // The intro storyboard's pictures and sounds (data/intro.sb names them).
    std::vector<std::pair<SpriteEntry, Image>> intro;
    intro.push_back({{0, 0, "intro-stars.pcx", 160, 0}, IntroStars()});
    intro.push_back({{0, 1, "intro-rays.pcx", 160, 0}, IntroRays()});
    for (int f = 0; f < 4; ++f)
        intro.push_back({{1, f, "intro-emblem" + std::to_string(f) + ".pcx", 32, 32}, IntroEmblem(f)});
    WriteSpriteSet("intro", intro, pal);
    WriteSoundSet(
        "", "intro",
        {{"chime.wav", 1, 0, ToneWav(660, 990, 0.5, 0.5)}, {"rise.wav", 1, 1, ToneWav(200, 800, 0.4, 0.5)}});

    // The default game's two characters (each with its own look and six palettes), and the
    // common states for characters without their own.
    WriteCharacter("chars/basic", CharOptions());
    CharOptions second;
    second.name = "second";
    second.displayName = "Second";
    second.look = LOOK_HEAVY;
    WriteCharacter("chars/second", second);
    WriteText("common.cns", CommonStatesText());
    return OutputFailed() ? 1 : 0;
}
