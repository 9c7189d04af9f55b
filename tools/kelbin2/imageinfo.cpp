// kelbin2: PCX and PNG headers.
#include "tools/kelbin2/imageinfo.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/graphics/codecs.h"
#include "engine/support/platform.h"
#include "engine/support/util.h"

static int ReadPCXInfo(const uint8_t *h, size_t n, ImageInfo *info) {
    if (n < 128 || h[0] != 10) return -1;
    int xmin = h[4] | h[5] << 8, ymin = h[6] | h[7] << 8;
    int xmax = h[8] | h[9] << 8, ymax = h[10] | h[11] << 8;
    int bits = h[3], planes = h[65];
    info->width = xmax - xmin + 1;
    info->height = ymax - ymin + 1;
    info->bpp = bits * planes;
    info->supported = bits == 8 && (planes == 1 || planes == 3) && info->width > 0 && info->height > 0;
    return 0;
}

static int ReadPNGInfo(const uint8_t *h, size_t n, ImageInfo *info) {
    CodecPngInfo png;
    if (!Codec_PngInfo(h, n, &png)) return -1;
    static const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    int c = png.colourType >= 0 && png.colourType <= 6 ? channels[png.colourType] : 0;
    info->width = (int)png.width;
    info->height = (int)png.height;
    info->bpp = c * png.bitDepth;
    info->supported = png.bytesPerPixel != 0;
    return 0;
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
