// PCX pictures: the 128-byte header, the checks of what a picture's bytes can hold, the
// run-length decoding of its plane lines and its 256-colour palette, over a byte span.
//
// Plain C++: no stream, no SDL, Qt or Allegro, no allocation but the written file. Every program
// reads PCX through this: the engine into its sprites (sprarchive.cpp), tovrin into its sprite
// entries (animedit/data/sffread.cpp) and the editor into a QImage (editor/model/pcximage.cpp).
// Where the programs differ (which pictures they take, how much data a picture may announce, what
// a cut file gives), the difference is a field of PcxRules that each program fills once. The
// editor (pcximage.cpp) and the content generator (tools/gen/genfiles.cpp) write PCX through
// Pcx_Encode, their choices fields of PcxWriteRules.
//
// Use: Pcx_Inspect checks the header against the rules and the bytes that follow it; the caller
// allocates the pixels and Pcx_Decode fills them; Pcx_Palette reads the palette after them.
#ifndef TK_ENGINE_GRAPHICS_PCX_H
#define TK_ENGINE_GRAPHICS_PCX_H

#include <cstddef>
#include <cstdint>
#include <vector>

enum { PCX_HEADER_SIZE = 128, PCX_PALETTE_MARK = 12 };

struct PcxHeader {
    uint8_t manufacturer, version, encoding, bitsPerPixel;
    uint16_t xmin, ymin, xmax, ymax;
    uint16_t hres, vres;
    uint8_t palette16[48]; // the 16-colour palette of the header, RGB
    uint8_t reserved, planes;
    uint16_t bytesPerLine, paletteInfo;
};

// The plane layouts a program may take: bits per pixel x planes.
enum {
    PCX_LAYOUT_8x1 = 1,  // 8-bit indexes
    PCX_LAYOUT_8x3 = 2,  // 24-bit colour, one plane of red, green, blue each
    PCX_LAYOUT_8x4 = 4,  // 32-bit colour with an alpha plane
    PCX_LAYOUT_5x1 = 8,  // 5-bit indexes in one plane
    PCX_LAYOUT_1x5 = 16, // 5-bit indexes, one bit in each of five planes
};

// Why a picture is refused.
enum PcxError {
    PCX_OK = 0,
    PCX_SHORT,     // fewer than 128 bytes
    PCX_NOT_PCX,   // manufacturer 10 and version 5 required, and not found
    PCX_LAYOUT,    // bits per pixel and planes of a layout the rules do not take
    PCX_NO_SIZE,   // no picture size (a maximum below the minimum, or no bytes a line)
    PCX_WIDER,     // wider than its plane lines hold
    PCX_TOO_LARGE, // more bytes than the data after the header can produce, or than a size_t holds
    PCX_CUT,       // the data ends before the picture (rules that refuse cut pictures)
};

// What a program takes, and how it reads what it takes.
struct PcxRules {
    int requireVersion5; // manufacturer 10 and version 5 are required
    int layouts;         // PCX_LAYOUT_* the program takes
    // A picture without a size of its own (a maximum below the minimum) is one pixel of index 0
    // that is not decoded; else it is refused.
    int emptyIsOnePixel;
    // The most decoded line bytes that `per` encoded bytes after the header may produce, plus
    // `slack` (one run of two bytes gives at most 63): a picture announcing more is refused
    // before anything is allocated.
    int64_t decodedPer, per, slack;
    // Largest picture in bytes (0: no limit of its own).
    int64_t maxBytes;
    // A run goes on into the next row (else what passes the end of a row of all planes is
    // dropped and the next row starts with a byte of its own).
    int runsCrossRows;
    // Data ending before the picture is complete refuses it (else the rest stays zero).
    int cutIsError;
    // The palette's mark is searched for anywhere after the pixels (else it must follow a
    // complete picture at once, with at least one byte after it).
    int searchPalette;
    // A palette cut short gives only its whole colours (else 256, the missing ones black).
    int paletteWholeEntries;
};

// What Pcx_Inspect found.
struct PcxInfo {
    PcxHeader header;
    int width, height;
    int layout;        // PCX_LAYOUT_*
    int depth;         // bits per pixel of the picture: 8, 24, 32 or 5
    int decode;        // 0 for the one-pixel picture of emptyIsOnePixel
    int64_t lineBytes; // bytes of one line of all planes
};

// The header of the first 128 bytes (0 when there are fewer).
int Pcx_ReadHeader(const uint8_t *data, size_t size, PcxHeader *header);
// Checks the header and the announced size against the rules and the bytes after the header.
PcxError Pcx_Inspect(const uint8_t *data, size_t size, const PcxRules &rules, PcxInfo *info);

// Where the decoded pixels go: row y at pixels + y x stride; pixel x of a colour picture at
// x x pixelBytes, its plane p (red, green, blue, alpha) at byte channel[p] of the pixel. Indexed
// pictures take one byte a pixel (the five bit planes OR their bit into it).
struct PcxTarget {
    uint8_t *pixels;
    size_t stride;
    int pixelBytes;
    int channel[4];
};
// Decodes the pixels of an inspected picture into a zeroed target. PCX_OK with *end the offset
// of the first byte after the pixel data, or PCX_CUT (rules that refuse cut pictures).
PcxError Pcx_Decode(const uint8_t *data, size_t size, const PcxRules &rules, const PcxInfo &info,
                    const PcxTarget &target, size_t *end, int *complete);

// The 256-colour palette after the pixel data (`end` and `complete` from Pcx_Decode) into rgb
// (768 bytes): the number of colours given (256 when a cut palette keeps black entries), or 0
// when there is none.
int Pcx_Palette(const uint8_t *data, size_t size, const PcxRules &rules, size_t end, int complete,
                uint8_t rgb[768]);

// ---- writing

// What a writer chooses where the format leaves a choice.
struct PcxWriteRules {
    // Plane lines are filled up with zeros to an even number of bytes, coded with the line (else
    // a line holds the width).
    int evenLines;
    uint16_t resolution; // dots per inch in the header
};

// A picture to write: pixel x of row y at pixels + y x stride + x x pixelBytes, its plane p
// (the index, or red, green, blue and alpha) at byte channel[p] of the pixel.
struct PcxSource {
    const uint8_t *pixels;
    size_t stride;
    int pixelBytes;
    int channel[4];
    int width, height;
    int planes; // 1 (8-bit indexes), 3 (24-bit colour) or 4 (32-bit colour)
};

// Appends the picture to out: the header (version 5, run-length coded, 8 bits a plane), every
// row's plane lines coded in runs of at most 63 bytes that end with their line (a byte below
// 0xC0 alone is written bare), and after a one-plane picture the palette mark and 256 colours:
// the first `colours` (at most 256) of rgb, three bytes each, the rest black. 0, with nothing
// appended, for a picture the header cannot hold: no pixels, a side above 65535, or planes other
// than 1, 3 and 4.
int Pcx_Encode(const PcxSource &source, const uint8_t *rgb, int colours, const PcxWriteRules &rules,
               std::vector<uint8_t> *out);

#endif
