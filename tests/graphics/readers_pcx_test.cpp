// The shared PCX reader under the rules of each program that reads pictures through it: the
// engine's sprites, tovrin's sprite entries and the editor's images. One picture made here per
// case, and what each program's rules make of it: the reason it is refused, or its pixels and the
// colours of its palette.
#include "engine/graphics/pcx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animedit/data/sffread.h"
#include "editor/model/pcximage.h"
#include "engine/graphics/sprarchive.h"
#include "tools/gen/genfiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encoded pixel data: a literal byte (escaped as a run of one when it looks like a run) and a
// run of n equal bytes.
Bytes Lit(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        if (v >= 0xC0) out.push_back(0xC1);
        out.push_back(uint8_t(v));
    }
    return out;
}
Bytes RunOf(int n, int value) {
    return {uint8_t(0xC0 | n), uint8_t(value)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The palette bytes of the fixtures.
uint8_t PaletteByte(size_t i) {
    return uint8_t(i * 7 + 3);
}
// A palette mark and the first n palette bytes.
Bytes Palette(size_t n) {
    Bytes out = {PCX_PALETTE_MARK};
    for (size_t i = 0; i < n; ++i)
        out.push_back(PaletteByte(i));
    return out;
}

struct Picture {
    int manufacturer = 10, version = 5;
    int bits = 8, planes = 1;
    int xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    int bytesPerLine = 0;
    Bytes data;      // everything after the header
    size_t keep = 0; // bytes of the file kept (0: all)
};

Bytes Encode(const Picture &p) {
    Bytes b(PCX_HEADER_SIZE, 0);
    b[0] = uint8_t(p.manufacturer);
    b[1] = uint8_t(p.version);
    b[2] = 1;
    b[3] = uint8_t(p.bits);
    const int words[] = {p.xmin, p.ymin, p.xmax, p.ymax};
    for (int i = 0; i < 4; ++i) {
        b[4 + 2 * i] = uint8_t(words[i]);
        b[5 + 2 * i] = uint8_t(words[i] >> 8);
    }
    b[65] = uint8_t(p.planes);
    b[66] = uint8_t(p.bytesPerLine);
    b[67] = uint8_t(p.bytesPerLine >> 8);
    b.insert(b.end(), p.data.begin(), p.data.end());
    if (p.keep) b.resize(p.keep);
    return b;
}

// An 8-bit picture of w x h with lines of w bytes.
Picture Indexed(int w, int h, Bytes data) {
    Picture p;
    p.xmax = w - 1;
    p.ymax = h - 1;
    p.bytesPerLine = w;
    p.data = std::move(data);
    return p;
}

// What one program's rules make of a picture.
struct Want {
    PcxError error = PCX_OK; // from the inspection, else from the decoding
    int width = 0, height = 0;
    Bytes pixels;    // row by row; colour pictures as red, green, blue (and alpha) per pixel
    int colours = 0; // of the palette (8-bit pictures)
};
Want Refused(PcxError e) {
    Want w;
    w.error = e;
    return w;
}
Want Read(int w, int h, Bytes pixels, int colours = 0) {
    Want r;
    r.width = w;
    r.height = h;
    r.pixels = std::move(pixels);
    r.colours = colours;
    return r;
}

struct Case {
    const char *name;
    Picture picture;
    Want engine, tovrin, editor;
    size_t paletteBytes = 0; // palette bytes the fixture gives after the mark
};

// The 4 x 2 picture most cases build on: runs, an escaped literal, and its pixels.
const Bytes kRunsData = Cat({RunOf(3, 7), Lit({0xC5, 1, 2}), RunOf(2, 3)});
const Bytes kRunsPixels = {7, 7, 7, 0xC5, 1, 2, 3, 3};

Picture WithHeader(Picture p, int manufacturer, int version) {
    p.manufacturer = manufacturer;
    p.version = version;
    return p;
}

Picture Layout(int bits, int planes, int w, int bytesPerLine, Bytes data) {
    Picture p;
    p.bits = bits;
    p.planes = planes;
    p.xmax = w - 1;
    p.bytesPerLine = bytesPerLine;
    p.data = std::move(data);
    return p;
}

void Check(const Bytes &file, const PcxRules &rules, const Want &want, size_t paletteBytes) {
    PcxInfo info;
    PcxError e = Pcx_Inspect(file.data(), file.size(), rules, &info);
    if (e != PCX_OK) {
        EXPECT_EQ(e, want.error) << "refused at the inspection";
        return;
    }
    if (want.error == PCX_OK) {
        EXPECT_EQ(info.width, want.width);
        EXPECT_EQ(info.height, want.height);
    }
    const int bpp = info.depth > 8 ? info.depth / 8 : 1;
    Bytes pixels((size_t)info.width * info.height * bpp, 0);
    const PcxTarget target = {pixels.data(), (size_t)info.width * bpp, bpp, {0, 1, 2, 3}};
    size_t end = 0;
    int complete = 0;
    e = Pcx_Decode(file.data(), file.size(), rules, info, target, &end, &complete);
    EXPECT_EQ(e, want.error) << "at the decoding";
    if (e != PCX_OK) return;
    EXPECT_EQ(pixels, want.pixels);
    if (info.depth != 8) return;
    uint8_t rgb[768];
    std::memset(rgb, 0xEE, sizeof rgb);
    const int colours = Pcx_Palette(file.data(), file.size(), rules, end, complete, rgb);
    EXPECT_EQ(colours, want.colours) << "palette colours";
    for (int i = 0; i < colours * 3; ++i) {
        const uint8_t expect = (size_t)i < paletteBytes ? PaletteByte((size_t)i) : 0;
        ASSERT_EQ(rgb[i], expect) << "palette byte " << i;
    }
}

TEST(PcxReader, EachProgramsRulesTakeOrRefuseThePictures) {
    const Want runs256 = Read(4, 2, kRunsPixels, 256);
    const Case cases[] = {
        {"runs, an escaped literal and the palette right after", Indexed(4, 2, Cat({kRunsData, Palette(768)})),
         runs256, runs256, runs256, 768},
        {"another maker and version 3",
         WithHeader(Indexed(4, 2, Cat({kRunsData, Palette(768)})), 0, 3), runs256, runs256,
         Refused(PCX_NOT_PCX), 768},
        {"fewer bytes than a header",
         [] {
             Picture p = Indexed(4, 2, kRunsData);
             p.keep = PCX_HEADER_SIZE - 1;
             return p;
         }(),
         Refused(PCX_SHORT), Refused(PCX_SHORT), Refused(PCX_SHORT)},
        {"24-bit colour", Layout(8, 3, 2, 2, Lit({10, 20, 30, 40, 50, 60})),
         Read(2, 1, {10, 30, 50, 20, 40, 60}), Read(2, 1, {10, 30, 50, 20, 40, 60}),
         Read(2, 1, {10, 30, 50, 20, 40, 60})},
        {"32-bit colour with an alpha plane", Layout(8, 4, 2, 2, Lit({10, 20, 30, 40, 50, 60, 70, 80})),
         Refused(PCX_LAYOUT), Refused(PCX_LAYOUT), Read(2, 1, {10, 30, 50, 70, 20, 40, 60, 80})},
        {"5-bit indexes in one plane", Layout(5, 1, 3, 3, Lit({1, 2, 31})), Refused(PCX_LAYOUT),
         Refused(PCX_LAYOUT), Read(3, 1, {1, 2, 31})},
        // planes 0 to 4 hold bit 0 to 4 of each index, eight pixels a byte from the top bit
        {"five bit planes", Layout(1, 5, 3, 1, Lit({0xA0, 0x40, 0x00, 0x20, 0x80})), Refused(PCX_LAYOUT),
         Refused(PCX_LAYOUT), Read(3, 1, {17, 2, 9})},
        {"five bit planes wider than a line holds", Layout(1, 5, 9, 1, Lit({1, 1, 1, 1, 1, 1, 1, 1, 1, 1})),
         Refused(PCX_LAYOUT), Refused(PCX_LAYOUT), Refused(PCX_WIDER)},
        {"2-bit indexes", Layout(2, 1, 4, 1, Lit({0x1B})), Refused(PCX_LAYOUT), Refused(PCX_LAYOUT),
         Refused(PCX_LAYOUT)},
        // the maximum below the minimum: the engine's one blank pixel, the palette after the header
        {"no size of its own",
         [] {
             Picture p = Indexed(1, 1, Palette(768));
             p.xmin = 5;
             p.xmax = 4;
             return p;
         }(),
         Read(1, 1, {0}, 256), Refused(PCX_NO_SIZE), Refused(PCX_NO_SIZE), 768},
        {"no bytes a line",
         [] {
             Picture p = Indexed(2, 1, Lit({1, 2}));
             p.bytesPerLine = 0;
             return p;
         }(),
         Refused(PCX_NO_SIZE), Refused(PCX_NO_SIZE), Refused(PCX_NO_SIZE)},
        {"wider than its lines",
         [] {
             Picture p = Indexed(5, 1, Lit({1, 2, 3, 4}));
             p.bytesPerLine = 4;
             return p;
         }(),
         Refused(PCX_WIDER), Refused(PCX_WIDER), Refused(PCX_WIDER)},
        // 40 bytes from one: more than the engine's 63 for every two bytes allow, within tovrin's 63
        // for each (then the data ends), within the editor's 32 for each plus 64 (the rest stays 0)
        {"a line of 40 from one byte", Indexed(40, 1, Lit({5})), Refused(PCX_TOO_LARGE), Refused(PCX_CUT),
         Read(40, 1,
              [] {
                  Bytes px(40, 0);
                  px[0] = 5;
                  return px;
              }(),
              0)},
        {"4 GB announced by a tiny file", Indexed(65535, 65535, RunOf(63, 1)), Refused(PCX_TOO_LARGE),
         Refused(PCX_TOO_LARGE), Refused(PCX_TOO_LARGE)},
        // a run of 6 on rows of 4: the engine and tovrin drop the 2 past the row; the editor goes on
        // into the next row, ends the picture before the 3 and 4, and finds no palette mark there
        {"a run past the end of a row", Indexed(4, 2, Cat({RunOf(6, 9), Lit({1, 2, 3, 4}), Palette(768)})),
         Read(4, 2, {9, 9, 9, 9, 1, 2, 3, 4}, 256), Read(4, 2, {9, 9, 9, 9, 1, 2, 3, 4}, 256),
         Read(4, 2, {9, 9, 9, 9, 9, 9, 1, 2}, 0), 768},
        {"data cut inside a run", Indexed(4, 2, Cat({Lit({1, 2, 3, 4, 5}), Bytes{0xC3}})), Refused(PCX_CUT),
         Refused(PCX_CUT), Read(4, 2, {1, 2, 3, 4, 5, 0, 0, 0}, 0)},
        {"the palette mark after two other bytes", Indexed(4, 2, Cat({kRunsData, Bytes{0, 0}, Palette(768)})),
         runs256, runs256, Read(4, 2, kRunsPixels, 0), 768},
        // a palette of ten bytes: the engine and the editor keep 256 colours, black past the tenth
        // byte; tovrin keeps the three whole colours
        {"a palette cut short", Indexed(4, 2, Cat({kRunsData, Palette(10)})), runs256,
         Read(4, 2, kRunsPixels, 3), runs256, 10},
        {"the mark and nothing after it", Indexed(4, 2, Cat({kRunsData, Palette(0)})), runs256,
         Read(4, 2, kRunsPixels, 0), Read(4, 2, kRunsPixels, 0)},
        {"no palette", Indexed(4, 2, kRunsData), Read(4, 2, kRunsPixels, 0), Read(4, 2, kRunsPixels, 0),
         Read(4, 2, kRunsPixels, 0)},
    };
    struct Program {
        const char *name;
        const PcxRules &rules;
        Want Case::*want;
    };
    const Program programs[] = {
        {"engine", kEnginePcx, &Case::engine},
        {"tovrin", kTovrinPcx, &Case::tovrin},
        {"editor", kEditorPcx, &Case::editor},
    };
    for (const Case &c : cases) {
        const Bytes file = Encode(c.picture);
        for (const Program &p : programs) {
            SCOPED_TRACE(std::string(c.name) + " (" + p.name + ")");
            Check(file, p.rules, c.*p.want, c.paletteBytes);
        }
    }
}

// ---- writing

struct Writer {
    const char *name;
    const PcxWriteRules &rules;
};
const Writer kWriters[] = {{"editor", kEditorPcxWrite}, {"generator", gen::kGenPcxWrite}};

// An indexed picture of w x h (rows of w bytes).
PcxSource IndexedSource(const Bytes &pixels, int w, int h) {
    return {pixels.data(), size_t(w), 1, {0, 0, 0, 0}, w, h, 1};
}

// The header each writer gives a 3 x 2 picture, its run-coded lines and its palette: the editor
// writes lines as wide as the picture and no resolution; the generator fills each line up to an
// even number of bytes (coded with it) and writes 72 dots per inch.
TEST(PcxWriter, EachWritersHeaderLinesAndPalette) {
    const Bytes pixels = {1, 1, 1, 0xC5, 2, 2};
    const uint8_t rgb[] = {10, 20, 30, 40, 50, 60};
    struct Case {
        const char *writer;
        int bytesPerLine, resolution;
        Bytes data;
    };
    const Case cases[] = {
        {"editor", 3, 0, {0xC3, 1, 0xC1, 0xC5, 0xC2, 2}},
        {"generator", 4, 72, {0xC3, 1, 0, 0xC1, 0xC5, 0xC2, 2, 0}},
    };
    for (size_t k = 0; k < 2; ++k) {
        const Case &c = cases[k];
        SCOPED_TRACE(c.writer);
        Bytes out = {0xEE}; // the picture is appended
        ASSERT_EQ(Pcx_Encode(IndexedSource(pixels, 3, 2), rgb, 2, kWriters[k].rules, &out), 1);
        ASSERT_EQ(out.size(), 1 + PCX_HEADER_SIZE + c.data.size() + 1 + 768);
        EXPECT_EQ(out[0], 0xEE);
        const Bytes file(out.begin() + 1, out.end());
        Bytes header(PCX_HEADER_SIZE, 0);
        const uint8_t start[] = {10, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0};
        std::memcpy(header.data(), start, sizeof start);
        header[12] = header[14] = uint8_t(c.resolution);
        header[65] = 1;
        header[66] = uint8_t(c.bytesPerLine);
        header[68] = 1;
        EXPECT_EQ(Bytes(file.begin(), file.begin() + PCX_HEADER_SIZE), header);
        EXPECT_EQ(Bytes(file.begin() + PCX_HEADER_SIZE, file.begin() + PCX_HEADER_SIZE + c.data.size()),
                  c.data);
        Bytes palette(769, 0);
        palette[0] = PCX_PALETTE_MARK;
        std::memcpy(palette.data() + 1, rgb, sizeof rgb);
        EXPECT_EQ(Bytes(file.end() - 769, file.end()), palette);
    }
}

// Runs hold at most 63 bytes, end with their line, and a lone byte of 0xC0 or more is escaped;
// colour pictures are written a plane line at a time (red, green, blue, alpha) without a palette.
TEST(PcxWriter, RunsAndPlanes) {
    struct Case {
        const char *name;
        Bytes pixels;
        int w, h, pixelBytes, planes;
        Bytes data;
    };
    // colour pixels lie blue, green, red, alpha in memory
    const Case cases[] = {
        {"64 of 5", Bytes(64, 5), 64, 1, 1, 1, {0xFF, 5, 5}},
        {"a lone 0xC0 and 0xBF", {0xC0, 0xBF}, 2, 1, 1, 1, {0xC1, 0xC0, 0xBF}},
        {"a run never crosses a line", {5, 5, 5, 5}, 2, 2, 1, 1, {0xC2, 5, 0xC2, 5}},
        {"24-bit colour", {30, 20, 10, 0, 60, 50, 40, 0}, 2, 1, 4, 3, {10, 40, 20, 50, 30, 60}},
        {"32-bit colour", {30, 20, 10, 70, 60, 50, 40, 80}, 2, 1, 4, 4, {10, 40, 20, 50, 30, 60, 70, 80}},
    };
    for (const Writer &wr : kWriters) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " (" + wr.name + ")");
            const int first = c.planes == 1 ? 0 : 2; // the index, or red
            const PcxSource src = {
                c.pixels.data(), size_t(c.w * c.pixelBytes), c.pixelBytes, {first, 1, 0, 3}, c.w, c.h,
                c.planes};
            Bytes out;
            ASSERT_EQ(Pcx_Encode(src, nullptr, 0, wr.rules, &out), 1);
            EXPECT_EQ(out[65], c.planes);
            EXPECT_EQ(Bytes(out.begin() + PCX_HEADER_SIZE, out.begin() + PCX_HEADER_SIZE + c.data.size()),
                      c.data);
            // a one-plane picture ends with the palette: no colours given, all black
            const size_t after = out.size() - PCX_HEADER_SIZE - c.data.size();
            if (c.planes == 1) {
                EXPECT_EQ(after, 769u);
                EXPECT_EQ(out[PCX_HEADER_SIZE + c.data.size()], PCX_PALETTE_MARK);
                EXPECT_EQ(Bytes(out.end() - 768, out.end()), Bytes(768, 0));
            } else {
                EXPECT_EQ(after, 0u);
            }
        }
    }
}

TEST(PcxWriter, PicturesTheHeaderCannotHoldAreRefused) {
    const Bytes pixels(16, 1);
    struct Case {
        const char *name;
        const uint8_t *pixels;
        int w, h, planes;
    };
    const Case cases[] = {
        {"no pixels", nullptr, 2, 2, 1},
        {"no width", pixels.data(), 0, 2, 1},
        {"no height", pixels.data(), 2, 0, 1},
        {"two planes", pixels.data(), 2, 2, 2},
        {"wider than 65535", pixels.data(), 65536, 1, 1},
        {"taller than 65535", pixels.data(), 1, 65536, 1},
    };
    for (const Writer &wr : kWriters)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " (" + wr.name + ")");
            const PcxSource src = {c.pixels, 0, 1, {0, 1, 2, 3}, c.w, c.h, c.planes};
            Bytes out = {1, 2};
            EXPECT_EQ(Pcx_Encode(src, nullptr, 0, wr.rules, &out), 0);
            EXPECT_EQ(out, (Bytes{1, 2}));
        }
}

// What each writer writes, each reader reads back: the pixels of an odd width and the palette.
TEST(PcxWriter, EveryReaderReadsWhatEachWriterWrites) {
    const int w = 5, h = 3;
    Bytes indexed((size_t)w * h);
    for (size_t i = 0; i < indexed.size(); ++i)
        indexed[i] = uint8_t(i % 3 == 0 ? 0xC7 : i * 11);
    uint8_t rgb[768];
    for (int i = 0; i < 768; ++i)
        rgb[i] = uint8_t(255 - i);
    Bytes colour((size_t)w * h * 3);
    for (size_t i = 0; i < colour.size(); ++i)
        colour[i] = uint8_t(i < 9 ? 0xFF : i * 7);
    struct Reader {
        const char *name;
        const PcxRules &rules;
    };
    const Reader readers[] = {{"engine", kEnginePcx}, {"tovrin", kTovrinPcx}, {"editor", kEditorPcx}};
    for (const Writer &wr : kWriters)
        for (int planes : {1, 3}) {
            const Bytes &pixels = planes == 1 ? indexed : colour;
            const PcxSource src = {pixels.data(), size_t(w * planes), planes, {0, 1, 2, 3}, w, h, planes};
            Bytes file;
            ASSERT_EQ(Pcx_Encode(src, rgb, 256, wr.rules, &file), 1);
            for (const Reader &rd : readers) {
                SCOPED_TRACE(std::string(wr.name) + " to " + rd.name + ", planes " + std::to_string(planes));
                PcxInfo info;
                ASSERT_EQ(Pcx_Inspect(file.data(), file.size(), rd.rules, &info), PCX_OK);
                ASSERT_EQ(info.width, w);
                ASSERT_EQ(info.height, h);
                Bytes read(pixels.size(), 0);
                const PcxTarget target = {read.data(), size_t(w * planes), planes, {0, 1, 2, 3}};
                size_t end = 0;
                int complete = 0;
                ASSERT_EQ(Pcx_Decode(file.data(), file.size(), rd.rules, info, target, &end, &complete),
                          PCX_OK);
                EXPECT_TRUE(complete);
                EXPECT_EQ(read, pixels);
                if (planes != 1) continue;
                uint8_t back[768] = {};
                ASSERT_EQ(Pcx_Palette(file.data(), file.size(), rd.rules, end, complete, back), 256);
                EXPECT_EQ(std::memcmp(back, rgb, 768), 0);
            }
        }
}

} // namespace
