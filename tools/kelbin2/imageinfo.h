// kelbin2: reading the header of a PCX or PNG image without decoding it.
#ifndef TOOLS_KELBIN2_IMAGEINFO_H
#define TOOLS_KELBIN2_IMAGEINFO_H

#include <cstddef>
#include <cstdint>
#include <functional>

struct ImageInfo {
    int width;
    int height;
    int bpp;       // bits per pixel of the picture as stored
    int loadBpp;   // bits per pixel of the picture as the builder loads it (0: cannot be loaded)
    int supported; // 1 when the builder can take the picture as a sprite
};

// 0 when the header of a PCX or PNG file was read into info, -1 when the file
// cannot be opened or its header cannot be read.
int Image_ReadInfo(const char *path, ImageInfo *info);

// Whether the picture a PNG file announces can come from its bytes: its rows, with their
// filter bytes, may hold at most 1032 bytes for every byte of the file (deflate's largest
// expansion), checked before the image loader allocates the picture, and its pixel data begins
// within the file (the chunks before it are whole). Otherwise the reason is written to why
// (whySize bytes) and 0 is returned; a file that is no PNG passes (the loader refuses it with
// its own reason).
int PNGFitsItsData(const uint8_t *data, size_t length, char *why, size_t whySize);

// The channels of a pixel of a PNG colour type (grey 1, RGB 3, palette 1, grey + alpha 2,
// RGBA 4), 0 for a type PNG does not have.
int PNGChannels(int colourType);

// One chunk of a PNG file: its four-letter type and its data.
struct PNGChunk {
    const uint8_t *type;
    const uint8_t *data;
    uint32_t length;
};

// Walks the chunks of a PNG file (those after its 8-byte signature) that come before its pixel
// data, giving each to `visit` (when there is one) in the file's order; every chunk given lies
// whole within the file (its length, type, data and check value). Returns 1 when the walk
// reaches the first pixel data chunk ("IDAT"), given in *pixels when asked (its data may run
// past the end of the file); 0 when the file ends, or a chunk runs past its end, before it; -1
// as soon as `visit` returns false.
int PNGChunksBeforePixels(const uint8_t *data, size_t length,
                          const std::function<bool(const PNGChunk &)> &visit, PNGChunk *pixels = nullptr);

#endif
