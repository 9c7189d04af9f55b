/*
 * Makes pictures by arithmetic on a seed, so that equal arguments give equal bytes, and stores
 * them as PNG, PCX or ACT files. The makers fill a Picture, the writers take one, and ReadPNG
 * gives one back for comparison. WritePNG and WritePNGOfType only describe the layout and supply
 * rows; the libpng calls for writing are in WritePNGRows. ParseSff reads an archive's header and
 * tables into an SffFile that keeps its own copy of the bytes, from which SpriteData and
 * PaletteData later cut the stored blocks.
 */
#include "tests/common/image_fixtures.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tests/common/bytes.h"
#include "tests/common/files.h"

namespace tkt {

// Spreads the input's bits over the whole word, so that neighbours such as i and i + 1 give unlike
// values. Each step can be undone (xor with a shift, multiplication by an odd number), so
// different inputs give different results; 0 stays 0.
static uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

std::vector<Rgb> MakePalette(unsigned seed, int colours) {
    std::vector<Rgb> pal(static_cast<size_t>(colours));
    for (int i = 0; i < colours; i++) {
        // A colour depends on the seed and its index only, so a palette of 16 equals the first 16
        // colours of the 256 made from the same seed.
        uint32_t v = Mix(seed * 1000003u + uint32_t(i));
        pal[size_t(i)] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
    }
    return pal;
}

Picture MakeIndexed(int w, int h, unsigned seed, int colours) {
    Picture p;
    p.width = w;
    p.height = h;
    p.bpp = 8;
    p.pixels.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < p.pixels.size(); i++) {
        // Runs of equal pixels, so that the run-length codecs have work to do.
        uint32_t v = Mix(seed * 7919u + uint32_t(i / 5));
        // The remainder keeps indices below `colours`: with 16 they are 0 to 15. More than 256
        // would not fit the byte.
        p.pixels[i] = uint8_t(v % uint32_t(colours));
    }
    // The full 256 entries, even when the pixels use fewer, give every possible index byte a
    // colour.
    p.palette = MakePalette(seed, 256);
    return p;
}

Picture MakeTrueColour(int w, int h, int bpp, unsigned seed) {
    Picture p;
    p.width = w;
    p.height = h;
    p.bpp = bpp;
    p.pixels.resize(size_t(w) * size_t(h) * size_t(bpp / 8));
    // Each byte is mixed from its own position, so unlike MakeIndexed this makes no deliberate
    // runs.
    for (size_t i = 0; i < p.pixels.size(); i++)
        p.pixels[i] = uint8_t(Mix(seed * 31u + uint32_t(i)));
    return p;
}

void WritePNGRows(const std::string &path, const PngLayout &layout,
                  const std::function<const uint8_t *(int y)> &row) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_color> pal;
    for (const Rgb &c : layout.palette)
        pal.push_back({c[0], c[1], c[2]});
    // libpng reports an error by jumping back to this setjmp, so it stands before the first call
    // that writes. The null checks come first because png_jmpbuf needs a valid structure. `pal` is
    // filled before and not changed after, so it is still intact after a jump.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        throw std::runtime_error("libpng failed writing " + path);
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth,
                 layout.colourType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!pal.empty()) png_set_PLTE(png, info, pal.data(), int(pal.size()));
    // All zero, the key names sample value 0 in each channel. When the layout has alphas too, they
    // are used and the key is not.
    png_color_16 key{};
    if (!layout.alphas.empty())
        png_set_tRNS(png, info, layout.alphas.data(), int(layout.alphas.size()), nullptr);
    else if (layout.transparentKey)
        png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    if (layout.packing) png_set_packing(png);
    // 7 for an interlaced picture, else 1. Every pass must be given all rows; libpng picks the
    // pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; pass++)
        for (int y = 0; y < layout.height; y++)
            png_write_row(png, row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show only here.
    if (fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

void WritePNG(const std::string &path, const Picture &p) {
    PngLayout layout;
    layout.width = p.width;
    layout.height = p.height;
    // A depth other than 8 or 24 counts as RGBA. The bit depth stays at the layout's default of 8
    // bits a sample.
    layout.colourType = p.bpp == 8    ? PNG_COLOR_TYPE_PALETTE
                        : p.bpp == 24 ? PNG_COLOR_TYPE_RGB
                                      : PNG_COLOR_TYPE_RGBA;
    if (p.bpp == 8) layout.palette = p.palette;
    const size_t row = size_t(p.width) * size_t(p.bpp / 8);
    WritePNGRows(path, layout, [&](int y) { return p.pixels.data() + size_t(y) * row; });
}

void WritePNGOfType(const std::string &path, int width, int height, int colourType, int bitDepth,
                    unsigned seed, bool transparent) {
    // Samples per pixel, indexed by PNG colour type: grey 1, RGB 3, palette 1, grey with alpha 2,
    // RGBA 4. The zeros stand at 1 and 5, which PNG does not define, and lead to the exception
    // below.
    static const int channelsOf[7] = {1, 0, 3, 1, 2, 0, 4};
    const int channels = colourType >= 0 && colourType <= 6 ? channelsOf[colourType] : 0;
    if (channels == 0) throw std::runtime_error("no such PNG colour type");
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitDepth = bitDepth;
    layout.colourType = colourType;
    const int colours = bitDepth >= 8 ? 256 : 1 << bitDepth;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        layout.palette = MakePalette(seed, colours);
        if (transparent)
            for (int i = 0; i < colours; ++i)
                layout.alphas.push_back(png_byte(i == 0 ? 0 : 255));
    } else {
        // PNG allows no tRNS chunk for types that have an alpha channel, so `transparent` has no
        // effect on them.
        layout.transparentKey =
            transparent && (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_RGB);
    }
    // Rounded up to whole bytes: 5 pixels of one 2-bit sample are 10 bits, (10 + 7) / 8 = 2 bytes.
    const size_t row = (size_t(width) * size_t(channels) * size_t(bitDepth) + 7) / 8;
    std::vector<png_byte> line(row);
    // One buffer serves all rows, since WritePNGRows hands each to libpng before it asks for the
    // next. The bytes depend on seed, y and i only, so a row asked for again comes out the same.
    WritePNGRows(path, layout, [&](int y) {
        for (size_t i = 0; i < row; i++)
            line[i] = png_byte(Mix(seed * 131u + uint32_t(y) * 977u + uint32_t(i)));
        return line.data();
    });
}

// `out` is assigned only after the last row is read, so a false return leaves it as it was.
bool ReadPNG(const std::string &path, Picture *out) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    int type = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    // No conversion is asked of libpng, so only the layouts a Picture can hold pass: grey pictures
    // and samples of other than 8 bits are refused.
    if (depth != 8 ||
        (type != PNG_COLOR_TYPE_PALETTE && type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGBA)) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    Picture p;
    p.width = int(png_get_image_width(png, info));
    p.height = int(png_get_image_height(png, info));
    p.bpp = type == PNG_COLOR_TYPE_PALETTE ? 8 : type == PNG_COLOR_TYPE_RGB ? 24 : 32;
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp pal = nullptr;
        int n = 0;
        png_get_PLTE(png, info, &pal, &n);
        for (int i = 0; i < n; i++)
            p.palette.push_back({pal[i].red, pal[i].green, pal[i].blue});
    }
    size_t row = size_t(p.width) * size_t(p.bpp / 8);
    p.pixels.resize(row * size_t(p.height));
    for (int y = 0; y < p.height; y++)
        png_read_row(png, p.pixels.data() + size_t(y) * row, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    *out = p;
    return true;
}

void WritePCX(const std::string &path, const Picture &p) {
    std::string b(128, '\0');
    // PCX rows have an even length: a width of 5 is stored as 6 bytes, the last one 0.
    int bytesPerLine = p.width + (p.width & 1);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    auto put16 = [&](size_t off, int v) {
        b[off] = char(v & 0xFF);
        b[off + 1] = char((v >> 8) & 0xFF);
    };
    // The header holds the last column and row, not the size: a width of 320 is stored as 319.
    put16(8, p.width - 1);
    put16(10, p.height - 1);
    put16(12, 72);
    put16(14, 72);
    b[65] = 1;
    put16(66, bytesPerLine);
    put16(68, 1);
    for (int y = 0; y < p.height; y++) {
        std::vector<uint8_t> line(size_t(bytesPerLine), 0);
        memcpy(line.data(), p.pixels.data() + size_t(y) * size_t(p.width), size_t(p.width));
        for (size_t x = 0; x < line.size();) {
            size_t run = 1;
            // The count has six bits, hence at most 63. Runs end with the row, as each row is
            // encoded by itself.
            while (x + run < line.size() && run < 63 && line[x + run] == line[x])
                run++;
            // A byte with both top bits set is read as a count, so a single value from 0xC0 up
            // needs a count of 1 before it: C5 becomes C1 C5. Four bytes of 07 become C4 07, and a
            // single 07 stays as it is.
            if (run > 1 || line[x] >= 0xC0) b += char(0xC0 | run);
            b += char(line[x]);
            x += run;
        }
    }
    // The byte 12 announces the 256-colour palette that ends the file; colours the picture lacks
    // are written black.
    b += char(12);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            b += char(size_t(i) < p.palette.size() ? p.palette[size_t(i)][size_t(c)] : 0);
    WriteFile(path, b);
}

void WriteACT(const std::string &path, const std::vector<Rgb> &colours) {
    std::string b;
    // Always 768 bytes: a list of 16 colours gives 240 black entries first, then colours 15 down
    // to 0.
    for (int i = 255; i >= 0; i--)
        for (int c = 0; c < 3; c++)
            b += char(size_t(i) < colours.size() ? colours[size_t(i)][size_t(c)] : 0);
    WriteFile(path, b);
}

bool ParseSff(const std::string &b, SffFile *out) {
    // The length 12 is given because the signature contains a zero byte, at which a plain C string
    // would end. The 512 bytes also cover every header field read below.
    if (b.size() < 512 || b.compare(0, 12, std::string("VandelorSpr\0", 12)) != 0) return false;
    SffFile f;
    f.bytes = b;
    f.version = GetU32(b, 12);
    f.compatVersion = GetU32(b, 24);
    f.spriteOffset = GetU32(b, 36);
    f.spriteCount = GetU32(b, 40);
    f.palOffset = GetU32(b, 44);
    f.palCount = GetU32(b, 48);
    f.ldataOffset = GetU32(b, 52);
    f.ldataLength = GetU32(b, 56);
    f.tdataOffset = GetU32(b, 60);
    f.tdataLength = GetU32(b, 64);
    // Both tables must lie inside the bytes before any entry is read. The counts are widened
    // first, so that a large one does not wrap at 32 bits.
    if (size_t(f.palOffset) + size_t(f.palCount) * 16 > b.size()) return false;
    if (size_t(f.spriteOffset) + size_t(f.spriteCount) * 28 > b.size()) return false;
    for (uint32_t i = 0; i < f.palCount; i++) {
        size_t o = f.palOffset + i * 16;
        f.pals.push_back({GetU16(b, o), GetU16(b, o + 2), GetU16(b, o + 4), GetU16(b, o + 6),
                          GetU32(b, o + 8), GetU32(b, o + 12)});
    }
    for (uint32_t i = 0; i < f.spriteCount; i++) {
        size_t o = f.spriteOffset + i * 28;
        // The values follow the member order of SffSprite, so the two must be changed together.
        // The axis is read as signed, since it may lie outside the picture.
        f.sprites.push_back({GetU16(b, o), GetU16(b, o + 2), GetU16(b, o + 4), GetU16(b, o + 6),
                             GetS16(b, o + 8), GetS16(b, o + 10), GetU16(b, o + 12), uint8_t(b[o + 14]),
                             uint8_t(b[o + 15]), GetU32(b, o + 16), GetU32(b, o + 20), GetU16(b, o + 24),
                             GetU16(b, o + 26)});
    }
    *out = f;
    return true;
}

std::string SffFile::SpriteData(size_t i) const {
    const SffSprite *s = &sprites.at(i);
    // Length 0 means the data is another sprite's: if sprite 5 is empty and links to 2, the data
    // of 2 is returned. The guard ends a circle of links, which then gives an empty string; a link
    // outside the table makes at() throw.
    for (int guard = 0; s->length == 0 && guard < 100000; guard++)
        s = &sprites.at(size_t(s->link));
    // Bit 0 of the flags chooses the block that the sprite's offset counts from.
    size_t base = (s->flags & 1) ? tdataOffset : ldataOffset;
    return bytes.substr(base + s->offset, s->length);
}

std::string SffFile::PaletteData(size_t i) const {
    const SffPal *p = &pals.at(i);
    for (int guard = 0; p->length == 0 && guard < 100000; guard++)
        p = &pals.at(size_t(p->link));
    // Palettes have no such flag; their offsets count from the ldata block.
    return bytes.substr(ldataOffset + p->offset, p->length);
}

} // namespace tkt
