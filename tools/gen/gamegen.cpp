// gamegen: draws and synthesises the engine's default data for the build.
//
//   gamegen <folder>
//
// Writes into the folder:
//   font/sys-small.def, font/sys-large.def  the system fonts (bitmap font files, "VandelorFnt",
//                                           16 colour banks), 3 x 5 and 5 x 7 pixel alphabets
//   font/menu.fnt                           the menu font: the 5 x 7 alphabet doubled, with a
//                                           drop shadow in the bank's second colour
//   font/sans.def                           a TrueType font definition naming "DejaVuSans.ttf"
//   sprites/*.pcx, <set>-sff.def            pictures of the motif and the fight screen with the
//                                           definition files kelbin2 builds system.sff,
//                                           fight.sff and fightfx.sff from
//   sounds/*.wav, <set>-snd.txt             synthesised sounds with the answer lists tolvek
//                                           builds system.snd, fight.snd and common.snd from
//   chars/basic/                            the default character's sources (chargen.h), from
//                                           which kelbin2 and tolvek build its archives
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

struct SpriteEntry {
    int group, number;
    std::string file;
    int axisX, axisY;
};

void WriteSpriteSet(const std::string &name, const std::vector<std::pair<SpriteEntry, Image>> &sprites,
                    const std::vector<Rgb> &pal) {
    std::string def = "; Built by kelbin2 from the pictures gamegen draws.\n[Output]\nfilename = " + name +
                      ".sff\n\n[Sprite]\n";
    for (const auto &s : sprites) {
        WriteBytes("sprites/" + s.first.file, EncodePCX(s.second, pal));
        char line[256];
        std::snprintf(line, sizeof line, "%i,%i, sprites/%s, %i,%i\n", s.first.group, s.first.number,
                      s.first.file.c_str(), s.first.axisX, s.first.axisY);
        def += line;
    }
    WriteText(name + "-sff.def", def);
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
// two colours of every bank) and the text part mapping each character to its columns.
void WriteBitmapFont(const std::string &rel, int glyphW, int glyphH, int scale, bool shadow, int sizeW,
                     int sizeH, int spacingX, int spacingY) {
    int cellW = glyphW * scale + (shadow ? 1 : 0) + 1;
    int stripH = glyphH * scale + (shadow ? 1 : 0);
    Image strip(cellW * 95, stripH);
    std::string map;
    for (int c = 33; c <= 126; ++c) {
        int base = (c - 32) * cellW;
        int minCol = glyphW, maxCol = -1;
        for (int pass = 0; pass < (shadow ? 2 : 1); ++pass) {
            int off = shadow && pass == 0 ? 1 : 0;
            int v = shadow && pass == 0 ? 242 : 241;
            for (int r = 0; r < glyphH; ++r)
                for (int col = 0; col < glyphW; ++col) {
                    bool on = glyphW == 5 ? (gen::kGlyphs5x7[c - 32][r] & (0x10 >> col)) != 0
                                          : (gen::kGlyphs3x5[c - 32][r] & (0x4 >> col)) != 0;
                    if (!on) continue;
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
        "[Def]\nsize = %i,%i\nspacing = %i,%i\ncolors = 16\noffset = 0,0\ntype = variable\n\n[Map]\n", sizeW,
        sizeH, spacingX, spacingY);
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

    // The motif's pictures: the five screen backgrounds, the select screen's cells and
    // cursors, the title menu's box cursor.
    std::vector<Rgb> pal = MotifPalette();
    std::vector<std::pair<SpriteEntry, Image>> sys;
    sys.push_back({{0, 0, "title.pcx", 0, 0}, Background(RAMP_BLUE, "TARKO", 40, ACC_YELLOW)});
    sys.push_back({{100, 0, "select.pcx", 0, 0}, Background(RAMP_GREEN, "SELECT", 12, ACC_WHITE)});
    sys.push_back({{150, 0, "cell.pcx", 0, 0}, Box(27, 27, 225 + 12, 225 + 2)});
    Image random = Box(27, 27, 225 + 12, 225 + 2);
    DrawWord(random, "?", 9, 6, 2, ACC_YELLOW, ACC_DARK);
    sys.push_back({{151, 0, "random.pcx", 0, 0}, random});
    sys.push_back({{160, 0, "p1active.pcx", 0, 0}, Box(27, 27, ACC_RED, 0)});
    sys.push_back({{160, 1, "p1done.pcx", 0, 0}, Box(27, 27, ACC_YELLOW, 0)});
    sys.push_back({{161, 0, "p2active.pcx", 0, 0}, Box(27, 27, ACC_BLUE, 0)});
    sys.push_back({{161, 1, "p2done.pcx", 0, 0}, Box(27, 27, ACC_GREEN, 0)});
    sys.push_back({{200, 0, "versus.pcx", 0, 0}, Background(RAMP_RED, "VERSUS", 12, ACC_WHITE)});
    sys.push_back({{300, 0, "options.pcx", 0, 0}, Background(RAMP_VIOLET, "OPTIONS", 12, ACC_WHITE)});
    sys.push_back({{400, 0, "victory.pcx", 0, 0}, Background(RAMP_RED, "VICTORY", 12, ACC_YELLOW)});
    WriteSpriteSet("system", sys, pal);

    // The fight screen's pictures: bar frames and fills, a face frame, a hit spark.
    std::vector<std::pair<SpriteEntry, Image>> fight;
    fight.push_back({{10, 0, "barframe.pcx", 0, 0}, Box(122, 10, 225 + 12, 225 + 1)});
    Image life(118, 6);
    life.fill(0, 0, 117, 5, ACC_YELLOW);
    fight.push_back({{11, 0, "lifefill.pcx", 0, 0}, life});
    Image power(118, 6);
    power.fill(0, 0, 117, 5, ACC_BLUE);
    fight.push_back({{12, 0, "powerfill.pcx", 0, 0}, power});
    fight.push_back({{20, 0, "faceframe.pcx", 0, 0}, Box(26, 26, 225 + 12, 225 + 3)});
    WriteSpriteSet("fight", fight, pal);
    std::vector<std::pair<SpriteEntry, Image>> fx;
    Image spark(15, 15);
    for (int i = 0; i < 15; ++i)
        spark.set(i, 7, ACC_YELLOW), spark.set(7, i, ACC_YELLOW), spark.set(i, i, ACC_WHITE),
            spark.set(14 - i, i, ACC_WHITE);
    fx.push_back({{0, 0, "spark.pcx", 7, 7}, spark});
    WriteSpriteSet("fightfx", fx, pal);

    // Sounds: menu moves, choices and cancels; the fight screen's round call and hit.
    WriteSoundSet("", "system",
                  {{"move.wav", 100, 0, ToneWav(880, 990, 0.06, 0.5)},
                   {"done.wav", 100, 1, ToneWav(660, 1320, 0.18, 0.6)},
                   {"cancel.wav", 100, 2, ToneWav(440, 220, 0.15, 0.6)}});
    WriteSoundSet("", "fight", {{"round.wav", 0, 0, ToneWav(520, 780, 0.4, 0.6)}});
    WriteSoundSet("", "common", {{"hit.wav", 0, 0, ToneWav(300, 80, 0.12, 0.7)}});

    // The default game's character, and the common states for characters without their own.
    WriteCharacter("chars/basic", CharOptions());
    WriteText("common.cns", CommonStatesText());
    return OutputFailed() ? 1 : 0;
}
