// kelbin2: sprite processing: duplicate linking, image decoding, colour removal,
// cropping, compression and the sprite nodes.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <md5.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/codecs.h"
#include "engine/graphics/sprarchive.h"
#include "engine/support/slotarray.h"
#include "engine/support/stream.h"
#include "engine/support/util.h"
#include "tools/kelbin2/imageinfo.h"
#include "tools/kelbin2/kelbin2.h"

static SprDefEntry *SprAt(int position) {
    return (SprDefEntry *)SlotArray_At(g_builder->sprites, position);
}

void FreeBuildImage(BuildImage *image) {
    if (!image) return;
    free(image->pixels);
    free(image);
}

static BuildImage *NewBuildImage(int width, int height, int bpp) {
    BuildImage *image = (BuildImage *)calloc(1, sizeof(BuildImage));
    if (!image) return nullptr;
    image->width = width;
    image->height = height;
    image->bpp = bpp;
    image->size = (long)width * height * ((bpp + 7) / 8);
    image->pixels = (uint8_t *)malloc(image->size > 0 ? (size_t)image->size : 1);
    if (!image->pixels) {
        free(image);
        return nullptr;
    }
    return image;
}

// ---- decoding ----------------------------------------------------------------------

// Why the last image could not be read ("" when no reason is known).
static char s_imageError[256];

static BuildImage *LoadPCXImage(Stream *stream) {
    int width = 0, height = 0, depth = 0;
    int size = 0;
    uint8_t *pixels = PCX_Read(nullptr, stream, 0, &width, &height, &depth, &size);
    if (!pixels) {
        snprintf(s_imageError, sizeof s_imageError, "%s",
                 "not an 8- or 24-bit PCX picture, or its data is cut short or damaged");
        return nullptr;
    }
    BuildImage *image = (BuildImage *)calloc(1, sizeof(BuildImage));
    if (!image) {
        free(pixels);
        return nullptr;
    }
    image->pixels = pixels;
    image->width = width;
    image->height = height;
    image->bpp = depth;
    image->size = size;
    if (depth == 24) {
        // The reader leaves true-colour pixels as blue, green, red; sprites keep red first.
        for (long i = 0; i + 2 < size; i += 3) {
            uint8_t t = pixels[i];
            pixels[i] = pixels[i + 2];
            pixels[i + 2] = t;
        }
    }
    return image;
}

// Loads a PNG with SDL_image, packing the rows and keeping the palette;
// true colour comes out as R, G, B or R, G, B, A bytes.
static BuildImage *LoadPNGImage(Stream *stream) {
    const uint8_t *data = (const uint8_t *)Stream_Data(stream);
    const long length = Stream_Size(stream);
    if (!PNGFitsItsData(data, (size_t)length, s_imageError, sizeof s_imageError)) return nullptr;
    SDL_RWops *rw = SDL_RWFromMem((void *)data, (int)length);
    if (!rw) return nullptr;
    SDL_Surface *s = IMG_LoadPNG_RW(rw);
    SDL_RWclose(rw);
    if (!s) {
        snprintf(s_imageError, sizeof s_imageError, "%s", IMG_GetError());
        return nullptr;
    }
    SDL_PixelFormat *f = s->format;
    int bpp = f->BitsPerPixel;
    BuildImage *image = nullptr;
    if (bpp == 8 || bpp == 24 || bpp == 32) image = NewBuildImage(s->w, s->h, bpp);
    if (!image) {
        // Other depths are reported by the caller with the image's depth.
        if (bpp != 8 && bpp != 24 && bpp != 32) {
            image = (BuildImage *)calloc(1, sizeof(BuildImage));
            if (image) image->bpp = bpp;
        }
        SDL_FreeSurface(s);
        return image;
    }
    SDL_LockSurface(s);
    const uint8_t *rows = (const uint8_t *)s->pixels;
    int bytes = bpp / 8;
    for (int y = 0; y < s->h; y++) {
        const uint8_t *src = rows + (size_t)y * s->pitch;
        uint8_t *dst = image->pixels + (size_t)y * s->w * bytes;
        if (bpp == 8) {
            memcpy(dst, src, (size_t)s->w);
            continue;
        }
        for (int x = 0; x < s->w; x++) {
            uint32_t px = 0;
            memcpy(&px, src + (size_t)x * bytes, (size_t)bytes);
            Uint8 r, g, b, a;
            SDL_GetRGBA(px, f, &r, &g, &b, &a);
            dst[x * bytes] = r;
            dst[x * bytes + 1] = g;
            dst[x * bytes + 2] = b;
            if (bytes == 4) dst[x * bytes + 3] = f->Amask ? a : 255;
        }
    }
    SDL_UnlockSurface(s);
    if (f->palette) {
        int n = f->palette->ncolors < 256 ? f->palette->ncolors : 256;
        for (int i = 0; i < n; i++) {
            image->palette[i][0] = f->palette->colors[i].r;
            image->palette[i][1] = f->palette->colors[i].g;
            image->palette[i][2] = f->palette->colors[i].b;
            image->palette[i][3] = 255;
        }
    }
    SDL_FreeSurface(s);
    return image;
}

void InvertImageIndices(BuildImage *image) {
    if (image->bpp != 8) return;
    for (long i = 0; i < image->size; i++)
        image->pixels[i] = (uint8_t)(255 - image->pixels[i]);
}

int RemoveColorRange(BuildImage *image, int first, int last) {
    int n = last - first + 1;
    int removed = 0;
    for (long i = 0; i < image->size; i++) {
        int v = image->pixels[i];
        if (v > last) {
            image->pixels[i] = (uint8_t)(v - n);
        } else if (v >= first) {
            image->pixels[i] = 0;
            removed++;
        }
    }
    image->bpp = ColorCountBits(256 - n);
    return removed;
}

// ---- cropping ----------------------------------------------------------------------

int CropImage(BuildImage *image, int x1, int y1, int x2, int y2, int *shiftX, int *shiftY) {
    *shiftX = 0;
    *shiftY = 0;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    // A rectangle that misses the picture entirely leaves nothing to keep.
    if (x2 < 0 || y2 < 0 || x1 >= image->width || y1 >= image->height) return 0;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > image->width - 1) x2 = image->width - 1;
    if (y2 > image->height - 1) y2 = image->height - 1;
    if (x1 == 0 && y1 == 0 && x2 == image->width - 1 && y2 == image->height - 1) return 1;
    int bytes = (image->bpp + 7) / 8;
    int w = x2 - x1 + 1, h = y2 - y1 + 1;
    uint8_t *block = (uint8_t *)malloc((size_t)w * h * bytes);
    if (!block) return 0;
    for (int y = 0; y < h; y++)
        memcpy(block + (size_t)y * w * bytes, image->pixels + ((size_t)(y + y1) * image->width + x1) * bytes,
               (size_t)w * bytes);
    free(image->pixels);
    image->pixels = block;
    image->width = w;
    image->height = h;
    image->size = (long)w * h * bytes;
    *shiftX = -x1;
    *shiftY = -y1;
    return 1;
}

static int PixelEmpty(const BuildImage *image, int x, int y) {
    if (image->bpp <= 8) return image->pixels[(size_t)y * image->width + x] == 0;
    return image->pixels[((size_t)y * image->width + x) * 4 + 3] == 0;
}

// Finds the rectangle of non-empty pixels and crops to it.
static int AutocropBy(BuildImage *image, int *shiftX, int *shiftY, long *removed) {
    int w = image->width, h = image->height;
    int bottom = -1;
    for (int y = h - 1; y >= 0 && bottom < 0; y--)
        for (int x = 0; x < w; x++)
            if (!PixelEmpty(image, x, y)) {
                bottom = y;
                break;
            }
    int left = 0, right = 0, top = 0;
    if (bottom < 0) {
        // Nothing visible: keep the last pixel of the first row.
        left = right = w - 1;
        top = bottom = 0;
    } else {
        left = w;
        right = -1;
        for (int y = 0; y <= bottom; y++)
            for (int x = 0; x < w; x++)
                if (!PixelEmpty(image, x, y)) {
                    if (x < left) left = x;
                    if (x > right) right = x;
                }
        top = -1;
        for (int y = 0; y <= bottom && top < 0; y++)
            for (int x = left; x <= right; x++)
                if (!PixelEmpty(image, x, y)) {
                    top = y;
                    break;
                }
    }
    long before = (long)w * h;
    if (!CropImage(image, left, top, right, bottom, shiftX, shiftY)) return 0;
    *removed = before - (long)image->width * image->height;
    return 1;
}

int AutocropImage(BuildImage *image, int *shiftX, int *shiftY, long *removed) {
    *shiftX = 0;
    *shiftY = 0;
    *removed = 0;
    if (image->bpp <= 8 || image->bpp == 32) return AutocropBy(image, shiftX, shiftY, removed);
    return 1;
}

// ---- duplicates --------------------------------------------------------------------

// A sprite may take over the data of an earlier one only when the earlier
// one's pixels are the whole picture in the same colours: a hand-cropped
// sprite or one with another colour removal would hand over other pixels.
static int CanShareData(const SprDefEntry *from, const SprDefEntry *to) {
    if (to->opt.handCrop) return 0;
    if (from->opt.removeFirst != to->opt.removeFirst) return 0;
    if (from->opt.removeFirst != -1 && from->opt.removeLast != to->opt.removeLast) return 0;
    if (from->opt.invertPngIndices != to->opt.invertPngIndices) return 0;
    return 1;
}

static std::string DigestKey(const SprDefEntry *e) {
    return std::string((const char *)e->md5, 16) + std::to_string(e->fileSize);
}

// Links are 16-bit positions: later sprites are never link targets.
static const int kMaxLinkTarget = 65535;

static int FindDuplicateSprite(int self, Stream **streamOut) {
    BuilderRecord *b = g_builder;
    SprDefEntry *e = SprAt(self);
    b->dupByContents = 0;
    *streamOut = nullptr;
    if (!e->opt.handCrop) {
        auto it = b->spritesByPath.find(e->path);
        if (it != b->spritesByPath.end())
            for (int i : it->second)
                if (i <= kMaxLinkTarget && CanShareData(e, SprAt(i))) return i;
    }
    Stream *stream = Stream_LoadFile(e->path);
    if (!stream) {
        snprintf(s_imageError, sizeof s_imageError, "%s", Platform_FileError());
        return -1;
    }
    e->fileSize = Stream_Size(stream);
    if (!e->opt.handCrop && e->opt.detectDuplicates) {
        MD5_CTX ctx;
        MD5Init(&ctx);
        MD5Update(&ctx, Stream_Data(stream), (size_t)e->fileSize);
        MD5Final(e->md5, &ctx);
        e->hasDigest = 1;
        auto it = b->spritesByDigest.find(DigestKey(e));
        if (it != b->spritesByDigest.end())
            for (int i : it->second)
                if (i <= kMaxLinkTarget && CanShareData(e, SprAt(i))) {
                    Stream_Close(stream);
                    b->dupByContents = 1;
                    return i;
                }
    }
    *streamOut = stream;
    return -1;
}

// ---- the whole step ----------------------------------------------------------------

// Gives an indexed sprite's node the palette its line names (or the image file's own).
static int AttachPalette(SprDefEntry *e, SffSpriteNode *node) {
    int bpp = node->depth;
    if (bpp > 8) return 1;
    if (e->opt.palGroup == -1) {
        // An indexed sprite whose image file gave no palette: stored with none it would be black.
        PrintError("Error: sprite %s (%i,%i) is %i-bit but has no palette (give one with usepal).\n", e->path,
                   e->group, e->index, bpp);
        return 0;
    }
    int p = PalettePosition(e->opt.palGroup, e->opt.palIndex);
    if (p < 0) {
        PrintError("Palette %i,%i not found.\n", e->opt.palGroup, e->opt.palIndex);
        return 0;
    }
    const PalDefEntry *pal = (const PalDefEntry *)SlotArray_At(g_builder->palettes, p);
    int colors = pal->lastColor - pal->firstColor + 1;
    if (colors != (1 << bpp)) {
        PrintError("Sprite %i,%i (%i-bit) different color depth from palette %i,%i (%i-bit).\n", e->group,
                   e->index, bpp, pal->group, pal->index, ColorCountBits(colors));
        return 0;
    }
    while (p >= 0 && ((const PalDefEntry *)SlotArray_At(g_builder->palettes, p))->discarded)
        p = ((const PalDefEntry *)SlotArray_At(g_builder->palettes, p))->duplicateOf;
    node->palette = (uint16_t)KeptPaletteIndex(p);
    return 1;
}

// The axis a node stores: the line's axis moved by the crop. It must still fit
// the node's 16-bit fields.
static int AxisFits(const SprDefEntry *e, int shiftX, int shiftY) {
    int x = shiftX + e->axisX, y = shiftY + e->axisY;
    if (x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767) return 1;
    PrintError("Error: sprite %s (%i,%i): axis %i,%i after cropping lies outside %i..%i\n", e->path, e->group,
               e->index, x, y, -32768, 32767);
    return 0;
}

static const char *CodeName(int code) {
    switch (code) {
    case 2:
        return "rle8";
    case 3:
        return "rle5";
    case 4:
        return "lz5";
    case 10:
        return "png8";
    case 11:
        return "png24";
    case 12:
        return "png32";
    default:
        return "?";
    }
}

// Whether a compression code stores the image's pixels unchanged: the run-length
// and LZ5 codes take one byte a pixel (RLE5 and LZ5 only colours 0..31), each
// PNG code one colour depth.
static int CodeSuitsImage(int code, const BuildImage *image) {
    switch (code) {
    case 2:
    case 10:
        return image->bpp <= 8;
    case 3:
    case 4: {
        if (image->bpp > 8) return 0;
        // (the high bits of all pixels gathered, with no exit in the loop: a word at a time)
        uint8_t high = 0;
        for (long i = 0; i < image->size; i++)
            high |= image->pixels[i];
        return (high & 0xE0) == 0;
    }
    case 11:
        return image->bpp == 24;
    case 12:
        return image->bpp == 32;
    default:
        return 0;
    }
}

// Room in a data area for `adding` more bytes, the sprite at `position` of `count`. When the area
// lacks it, it is sized for the bytes a sprite took so far times the sprites in all, an eighth
// more: a build moves the area a few times instead of at each doubling (each move copies all of
// it into fresh pages). The step is at least a doubling and at most sixteen times the bytes
// needed, never past the 32-bit offsets; a size that cannot be had is left to the area's own
// growth.
static void MakeRoom(std::vector<uint8_t> &area, size_t adding, int position, int count) {
    const size_t need = area.size() + adding;
    if (need <= area.capacity()) return;
    size_t want = need / (size_t)(position + 1) * (size_t)count;
    want += want / 8;
    want = std::min(std::max(want, 2 * area.capacity()), 16 * need);
    want = std::max(std::min(want, (size_t)UINT32_MAX), need);
    try {
        area.reserve(want);
    } catch (const std::exception &) {
    }
}

// Decodes, reduces, crops and stores one sprite that is not a duplicate (the sprite at
// `position` of `count`), its node last in the archive.
static int StoreUniqueSprite(SprDefEntry *e, Stream *stream, int position, int count) {
    BuildStats &st = g_builder->stats;
    st.uniqueSprites++;
    if (e->opt.detectDuplicates && !e->hasDigest && !e->opt.handCrop) {
        MD5_CTX ctx;
        MD5Init(&ctx);
        MD5Update(&ctx, Stream_Data(stream), (size_t)e->fileSize);
        MD5Final(e->md5, &ctx);
        e->hasDigest = 1;
    }
    int type = GetFileType(e->path);
    s_imageError[0] = 0;
    BuildImage *image = type == FILETYPE_PCX ? LoadPCXImage(stream) : LoadPNGImage(stream);
    if (!image) {
        Stream_Close(stream);
        PrintError("Error reading image file %s: %s\n", e->path,
                   s_imageError[0] ? s_imageError : "out of memory");
        return 0;
    }
    if (type == FILETYPE_PNG && e->opt.invertPngIndices) InvertImageIndices(image);
    Stream_Close(stream);
    if (image->bpp != 8 && image->bpp != 24 && image->bpp != 32) {
        PrintError("Error: %s is %i-bit; Only 8, 24 or 32-bit image files supported at this time.\n", e->path,
                   image->bpp);
        FreeBuildImage(image);
        return 0;
    }

    if (e->opt.removeFirst != -1) {
        if (image->bpp != 8) {
            PrintError("Error: %s is %i-bit; sprite.removecolors needs an 8-bit image.\n", e->path,
                       image->bpp);
            FreeBuildImage(image);
            return 0;
        }
        int removed = RemoveColorRange(image, e->opt.removeFirst, e->opt.removeLast);
        if (removed > 0)
            PrintWarning("%s: %i pixels removed in color reduction\n", DisplayName(e->path), removed);
    }
    st.uniqueByBits[image->bpp]++;

    if (e->opt.handCrop) {
        int sx, sy;
        if (!CropImage(image, e->opt.cropX1, e->opt.cropY1, e->opt.cropX2, e->opt.cropY2, &sx, &sy)) {
            PrintError("Error: crop rectangle %i,%i,%i,%i lies outside sprite %s (%i,%i)\n", e->opt.cropX1,
                       e->opt.cropY1, e->opt.cropX2, e->opt.cropY2, e->path, e->group, e->index);
            FreeBuildImage(image);
            return 0;
        }
        e->cropShiftX = sx;
        e->cropShiftY = sy;
        PrintAtLevel(8, "Manually cropping sprite %s (%i,%i)\n", DisplayName(e->path), e->group, e->index);
    }
    if (e->opt.autocrop) {
        if (image->bpp >= 9 && image->bpp <= 31)
            PrintWarning("Autocrop not supported for bit depth %i.\n", image->bpp);
        int oldW = image->width, oldH = image->height, sx, sy;
        long removed;
        if (!AutocropImage(image, &sx, &sy, &removed)) {
            PrintError("Out of memory.\n");
            FreeBuildImage(image);
            return 0;
        }
        if (removed == 0) {
            PrintAtLevel(9, "Autocrop sprite %s (%i,%i) did not detect anything to crop\n",
                         DisplayName(e->path), e->group, e->index);
        } else {
            e->cropShiftX += sx;
            e->cropShiftY += sy;
            st.cropped++;
            st.croppedPixels += removed;
            st.croppedBytes += removed * ((image->bpp + 7) / 8);
            PrintAtLevel(8, "Autocrop sprite %s (%i,%i) %ix%i to %ix%i\n", DisplayName(e->path), e->group,
                         e->index, oldW, oldH, image->width, image->height);
        }
    }

    if (!AxisFits(e, e->cropShiftX, e->cropShiftY)) {
        FreeBuildImage(image);
        return 0;
    }
    int code = e->opt.compress[image->bpp];
    // Every sprite record of a version-2 archive, raw ones included, leads with its decoded
    // size (the codecs' records hold it already); the readers skip those four bytes.
    uint32_t decodedSize = (uint32_t)image->size;
    const uint8_t *data = image->pixels;
    long length = image->size;
    uint8_t *encoded = nullptr;
    int inTdata = 0;
    if (code != 0) {
        int outLen = 0;
        SpriteEncodeFn encode = code > 0 && code < CODEC_COUNT ? g_spriteCodecs.encode[code] : nullptr;
        if (!CodeSuitsImage(code, image)) {
            // The codec would store other pixels than the picture's.
            PrintError("Error: compression %s cannot store the %i-bit sprite %s%s\n", CodeName(code),
                       image->bpp, e->path,
                       (code == 3 || code == 4) && image->bpp <= 8 ? " (colors above 31)" : "");
            encode = nullptr;
        }
        if (encode) encoded = encode(image->pixels, image->width, image->height, &outLen);
        if (!encoded || !Codec_RecordSize(encoded, (size_t)outLen, &decodedSize)) {
            PrintError("Error compressing sprite %s\n", e->path);
            free(encoded);
            FreeBuildImage(image);
            return 0;
        }
        data = encoded + 4;
        length = outLen - 4;
        inTdata = e->opt.decompressOnLoad ? 1 : 0;
    }
    SffSpriteNode node = {};
    node.group = (uint16_t)e->group;
    node.number = (uint16_t)e->index;
    node.width = (uint16_t)image->width;
    node.height = (uint16_t)image->height;
    node.axisX = (int16_t)(e->cropShiftX + e->axisX);
    node.axisY = (int16_t)(e->cropShiftY + e->axisY);
    node.format = (uint8_t)code;
    node.depth = (uint8_t)image->bpp;
    node.flags = (uint16_t)inTdata;
    MakeRoom(inTdata ? g_builder->archive.tdata : g_builder->archive.ldata, 4 + (size_t)length, position,
             count);
    // Sizes are 16-bit fields of the archive, offsets and lengths 32-bit ones.
    if (image->width > 65535 || image->height > 65535 ||
        !Sff2_AddSprite(&g_builder->archive, node, -1, decodedSize, data, (size_t)length,
                        kKelbin2Sff2Write)) {
        PrintError("Error: sprite %s (%i,%i) does not fit in a sprite archive\n", e->path, e->group,
                   e->index);
        free(encoded);
        FreeBuildImage(image);
        return 0;
    }
    const long stored = (long)g_builder->archive.sprites.back().length;

    st.rawSum += (double)image->size;
    st.storedSum += (double)stored;
    if (inTdata) st.tdataRawSum += image->size;
    st.heightSum4 += (long)image->height * 4;
    if (code != 0) {
        st.compressed++;
        st.compressedSaved += image->size - stored;
    }
    free(encoded);
    FreeBuildImage(image);
    return 1;
}

int ProcessSprites() {
    BuilderRecord *b = g_builder;
    int count = b->sprites->usedCount;
    for (int i = 0; i < count; i++) {
        SprDefEntry *e = SprAt(i);
        PrintProgress("Processing sprites", (double)i * 100 / count);
        int type = GetFileType(e->path);
        if (type != FILETYPE_PCX && type != FILETYPE_PNG) {
            PrintError("Error: Only PCX and PNG files supported as input image formats: %s\n", e->path);
            return 0;
        }
        Stream *stream = nullptr;
        int d = FindDuplicateSprite(i, &stream);
        if (d >= 0) {
            const SprDefEntry *dup = SprAt(d);
            const std::vector<SffSpriteNode> &nodes = b->archive.sprites; // one a line so far
            // When d links too, its data length is that of the sprite it shares.
            long bytes = (long)nodes[(size_t)d].length;
            for (int at = d; bytes == 0 && at != nodes[(size_t)at].linked;) {
                at = nodes[(size_t)at].linked;
                bytes = (long)nodes[(size_t)at].length;
            }
            if (b->dupByContents) {
                b->stats.dupByContents++;
                b->stats.dupByContentsBytes += bytes;
                PrintAtLevel(8, "Linking sprite %s (%i,%i): ", DisplayName(e->path), e->group, e->index);
                PrintAtLevel(8, "same as %s (%i,%i)\n", DisplayName(dup->path), dup->group, dup->index);
            } else {
                b->stats.dupByName++;
                b->stats.dupByNameBytes += bytes;
                PrintAtLevel(8, "Linking sprite %s (%i,%i): same name as (%i,%i)\n", DisplayName(e->path),
                             e->group, e->index, dup->group, dup->index);
            }
            e->cropShiftX = dup->cropShiftX;
            e->cropShiftY = dup->cropShiftY;
            if (!AxisFits(e, e->cropShiftX, e->cropShiftY)) return 0;
            // The link takes the size, picture and place of the node it links to.
            SffSpriteNode node = {};
            node.group = (uint16_t)e->group;
            node.number = (uint16_t)e->index;
            node.axisX = (int16_t)(dup->cropShiftX + e->axisX);
            node.axisY = (int16_t)(dup->cropShiftY + e->axisY);
            if (!Sff2_AddSprite(&b->archive, node, d, 0, nullptr, 0, kKelbin2Sff2Write)) {
                PrintError("Error: sprite %s (%i,%i) does not fit in a sprite archive\n", e->path, e->group,
                           e->index);
                return 0;
            }
        } else {
            if (!stream) {
                PrintError("Error reading %s file %s: %s\n", type == FILETYPE_PCX ? "pcx" : "png", e->path,
                           s_imageError);
                return 0;
            }
            if (!StoreUniqueSprite(e, stream, i, count)) return 0;
        }
        if (!AttachPalette(e, &b->archive.sprites.back())) return 0;
        b->spritesByPath[e->path].push_back(i);
        if (e->hasDigest) b->spritesByDigest[DigestKey(e)].push_back(i);
    }
    PrintInfo("Processing sprites: done.                                      \n");
    return 1;
}
