// Writes tovrin's two bitmap fonts from the pixel alphabet of glyphs.inc:
//   mkfont <small.fnt> <large.fnt>
// The small font draws each glyph pixel once, the large one as a 2 x 2 block. A font file
// is a 64-byte header ("VandelorFnt", version 0x100, offsets and sizes of its two parts),
// a PCX glyph image (8-bit, one strip of all glyphs, ink in colour 255) and the definition
// text (groups [Def] and [Map], one map line per character: code, start column, width).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "animedit/fontgen/glyphs.inc"
#include "engine/graphics/pcx.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

// The glyph strip's PCX writing: plane lines of an even number of bytes, 72 dots per inch.
const PcxWriteRules kFontPcxWrite = {
    .evenLines = 1,
    .resolution = 72,
};

// An 8-bit run-length PCX with a 256-colour palette: 0 black paper, 255 white ink.
Bytes pcx(int w, int h, const Bytes &pixels) {
    uint8_t rgb[768] = {};
    rgb[765] = rgb[766] = rgb[767] = 255;
    const PcxSource source = {pixels.data(), size_t(w), 1, {0, 0, 0, 0}, w, h, 1};
    Bytes out;
    Pcx_Encode(source, rgb, 256, kFontPcxWrite, &out);
    return out;
}

Bytes font(int scale) {
    int width = 0;
    for (auto &g : kGlyphs)
        width += int(std::string(g[0]).size()) * scale;
    int height = 5 * scale;
    Bytes pixels(size_t(width) * size_t(height), 0);
    std::string text;
    char line[256];
    snprintf(line, sizeof line,
             "[Def]\nsize = %d,%d\nspacing = %d,%d\ncolors = 2\noffset = 0,0\ntype = variable\n", 3 * scale,
             height, scale, scale);
    text += line;
    text += "\n[Map]\n";
    int x = 0;
    for (int c = 0; c < 94; c++) {
        const char *const *g = kGlyphs[c];
        int w = int(std::string(g[0]).size());
        for (int row = 0; row < 5; row++)
            for (int col = 0; col < w; col++)
                if (g[row][col] == '#')
                    for (int dy = 0; dy < scale; dy++)
                        for (int dx = 0; dx < scale; dx++)
                            pixels[size_t(row * scale + dy) * size_t(width) + size_t(x + col * scale + dx)] =
                                255;
        snprintf(line, sizeof line, "0x%02X %d %d\n", 33 + c, x, w * scale);
        text += line;
        x += w * scale;
    }
    Bytes image = pcx(width, height, pixels);
    Bytes out = {'V', 'a', 'n', 'd', 'e', 'l', 'o', 'r', 'F', 'n', 't', 0};
    put32(out, 0x100);
    put32(out, 64);
    put32(out, uint32_t(image.size()));
    put32(out, uint32_t(64 + image.size()));
    put32(out, uint32_t(text.size()));
    out.resize(64, 0);
    out.insert(out.end(), image.begin(), image.end());
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Whole or not at all: the bytes go to a temporary file that replaces the target.
bool write(const char *path, const Bytes &bytes) {
    std::string temp = std::string(path) + ".part";
    FILE *f = fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fclose(f) == 0 && ok;
    if (ok && rename(temp.c_str(), path) == 0) return true;
    remove(temp.c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: mkfont <small.fnt> <large.fnt>\n");
        return 2;
    }
    if (!write(argv[1], font(1)) || !write(argv[2], font(2))) {
        fprintf(stderr, "mkfont: cannot write the fonts\n");
        return 1;
    }
    return 0;
}
