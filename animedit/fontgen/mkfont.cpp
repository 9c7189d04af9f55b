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

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes &b, unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

// An 8-bit run-length PCX with a 256-colour palette: 0 black paper, 255 white ink.
Bytes pcx(int w, int h, const Bytes &pixels) {
    Bytes out;
    out.push_back(10);
    out.push_back(5);
    out.push_back(1);
    out.push_back(8);
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(w - 1));
    put16(out, unsigned(h - 1));
    put16(out, 72);
    put16(out, 72);
    out.resize(65, 0);
    out.push_back(1); // planes
    int bpl = (w + 1) & ~1;
    put16(out, unsigned(bpl));
    put16(out, 1);
    out.resize(128, 0);
    for (int y = 0; y < h; y++) {
        Bytes line(size_t(bpl), 0);
        for (int x = 0; x < w; x++)
            line[size_t(x)] = pixels[size_t(y) * size_t(w) + size_t(x)];
        for (int x = 0; x < bpl;) {
            int n = 1;
            while (x + n < bpl && n < 63 && line[size_t(x + n)] == line[size_t(x)])
                n++;
            uint8_t v = line[size_t(x)];
            if (n > 1 || v >= 0xC0) out.push_back(uint8_t(0xC0 | n));
            out.push_back(v);
            x += n;
        }
    }
    out.push_back(12);
    for (int i = 0; i < 256; i++) {
        uint8_t c = i == 255 ? 255 : 0;
        out.push_back(c);
        out.push_back(c);
        out.push_back(c);
    }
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
