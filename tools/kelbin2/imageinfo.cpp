// kelbin2: PCX and PNG headers.
#include "tools/kelbin2/imageinfo.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/graphics/codecs.h"
#include "engine/graphics/pcx.h"
#include "engine/support/platform.h"
#include "engine/support/util.h"

static int ReadPCXInfo(const uint8_t *data, size_t n, ImageInfo *info) {
    PcxHeader h;
    if (!Pcx_ReadHeader(data, n, &h) || h.manufacturer != 10) return -1;
    int bits = h.bitsPerPixel, planes = h.planes;
    info->width = (int)h.xmax - (int)h.xmin + 1;
    info->height = (int)h.ymax - (int)h.ymin + 1;
    info->bpp = bits * planes;
    info->loadBpp = info->bpp;
    info->supported = bits == 8 && (planes == 1 || planes == 3) && info->width > 0 && info->height > 0;
    return 0;
}

int PNGChannels(int colourType) {
    // grey, -, RGB, palette, grey + alpha, -, RGBA
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    return colourType >= 0 && colourType <= 6 ? kChannels[colourType] : 0;
}

int PNGChunksBeforePixels(const uint8_t *data, size_t length,
                          const std::function<bool(const PNGChunk &)> &visit, PNGChunk *pixels) {
    for (size_t at = 8;;) {
        if (length < at || length - at < 8) return 0;
        PNGChunk chunk;
        chunk.length = (uint32_t)data[at] << 24 | (uint32_t)data[at + 1] << 16 | (uint32_t)data[at + 2] << 8 |
                       data[at + 3];
        chunk.type = data + at + 4;
        chunk.data = data + at + 8;
        if (memcmp(chunk.type, "IDAT", 4) == 0) {
            if (pixels) *pixels = chunk;
            return 1;
        }
        if ((uint64_t)chunk.length + 12 > length - at) return 0;
        if (visit && !visit(chunk)) return -1;
        at += (size_t)chunk.length + 12;
    }
}

static int ReadPNGInfo(const uint8_t *h, size_t n, ImageInfo *info) {
    CodecPngInfo png;
    if (!Codec_PngInfo(h, n, &png)) return -1;
    const int c = PNGChannels(png.colourType);
    info->width = (int)png.width;
    info->height = (int)png.height;
    info->bpp = c * png.bitDepth;
    // The image loader gives 8-bit indices for palette and grey pictures of any depth (grey
    // with a grey palette), 24-bit RGB for RGB and 32-bit RGBA for pictures with alpha; 16-bit
    // channels are cut to 8: the kind of sprite each colour type becomes.
    info->loadBpp = Codec_PngSpriteDepth(png.colourType);
    info->supported = info->loadBpp != 0;
    return 0;
}

int PNGFitsItsData(const uint8_t *data, size_t length, char *why, size_t whySize) {
    CodecPngInfo png;
    if (!Codec_PngInfo(data, length, &png)) return 1;
    const int c = PNGChannels(png.colourType);
    const uint64_t rowBytes = ((uint64_t)png.width * (uint64_t)c * (uint64_t)png.bitDepth + 7) / 8 + 1;
    const uint64_t rows = rowBytes * png.height;
    if (c != 0 && rows > (uint64_t)length * 1032) {
        snprintf(why, whySize, "a picture of %ux%u announced by %zu bytes", png.width, png.height, length);
        return 0;
    }
    // The image loader reads past the end of a file cut before its pixel data as if the last
    // chunk came again and again, for ever: such a file is refused here.
    if (PNGChunksBeforePixels(data, length, nullptr) != 1) {
        snprintf(why, whySize, "the file is cut short before its pixel data (%zu bytes)", length);
        return 0;
    }
    return 1;
}

int Image_ReadInfo(const char *path, ImageInfo *info) {
    memset(info, 0, sizeof *info);
    FILE *f = Platform_FOpen(path, "rb");
    if (!f) return -1;
    uint8_t header[128];
    size_t n = fread(header, 1, sizeof header, f);
    fclose(f);
    switch (GetFileType(path)) {
    case FILETYPE_PCX:
        return ReadPCXInfo(header, n, info);
    case FILETYPE_PNG:
        return ReadPNGInfo(header, n, info);
    default:
        return -1;
    }
}
