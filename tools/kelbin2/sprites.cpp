// kelbin2: sprite processing: duplicate linking, image decoding, colour removal,
// cropping, compression and the sprite nodes.
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>
#include <md5.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// The loaders say in `why` why an image could not be read (left empty when no reason is known).
static BuildImage *LoadPCXImage(Stream *stream, std::string &why) {
    int width = 0, height = 0, depth = 0;
    int size = 0;
    uint8_t *pixels = PCX_Read(nullptr, stream, 0, &width, &height, &depth, &size);
    if (!pixels) {
        why = "not an 8- or 24-bit PCX picture, or its data is cut short or damaged";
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

// SDL_image keeps its error for the whole process (and sets itself up at its first call): the
// pictures that the sprites' workers read go through it one at a time.
static std::mutex s_sdlImageLock;

// A plain 8-bit palette picture (not interlaced, no transparency chunk: the kind SDL_image gives
// as it is stored, indices and palette unchanged) is decoded by libpng straight into the image,
// on any thread at once. Null for a picture of another kind and for one the decode refuses: SDL_image
// then reads it (and says why it cannot).
static BuildImage *LoadPlainIndexedPNG(const uint8_t *data, size_t length) {
    CodecPngInfo info;
    if (!Codec_PngInfo(data, length, &info) || info.colourType != 3 || info.bitDepth != 8 || data[28] != 0)
        return nullptr;
    const uint8_t *plte = nullptr;
    uint32_t colours = 0;
    const int walked = PNGChunksBeforePixels(data, length, [&](const PNGChunk &chunk) {
        if (memcmp(chunk.type, "tRNS", 4) == 0) return false;
        if (memcmp(chunk.type, "PLTE", 4) == 0) {
            plte = chunk.data;
            colours = chunk.length / 3;
            if (chunk.length % 3 != 0 || colours < 1 || colours > 256) return false;
        }
        return true;
    });
    if (walked != 1 || !plte || info.width < 1 || info.height < 1 || info.width > 65535 ||
        info.height > 65535)
        return nullptr;
    BuildImage *image = NewBuildImage((int)info.width, (int)info.height, 8);
    if (!image) return nullptr;
    if (!Codec_DecodePNG(data, length, image->pixels, (size_t)image->size, nullptr, nullptr)) {
        FreeBuildImage(image);
        return nullptr;
    }
    for (uint32_t i = 0; i < colours; i++) {
        image->palette[i][0] = plte[3 * i];
        image->palette[i][1] = plte[3 * i + 1];
        image->palette[i][2] = plte[3 * i + 2];
        image->palette[i][3] = 255;
    }
    return image;
}

// Loads a PNG with SDL_image, packing the rows and keeping the palette;
// true colour comes out as R, G, B or R, G, B, A bytes.
static BuildImage *LoadPNGImage(Stream *stream, std::string &why) {
    const uint8_t *data = (const uint8_t *)Stream_Data(stream);
    const long length = Stream_Size(stream);
    char fits[256];
    if (!PNGFitsItsData(data, (size_t)length, fits, sizeof fits)) {
        why = fits;
        return nullptr;
    }
    if (BuildImage *plain = LoadPlainIndexedPNG(data, (size_t)length)) return plain;
    SDL_Surface *s;
    {
        std::lock_guard<std::mutex> lock(s_sdlImageLock);
        SDL_RWops *rw = SDL_RWFromMem((void *)data, (int)length);
        if (!rw) return nullptr;
        s = IMG_LoadPNG_RW(rw);
        SDL_RWclose(rw);
        if (!s) {
            char text[256]; // (the reason as it always was cut)
            snprintf(text, sizeof text, "%s", IMG_GetError());
            why = text;
        }
    }
    if (!s) return nullptr;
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

// The earlier sprite whose data the sprite at `self` takes by its path, or -1.
static int SameNameAs(int self) {
    const SprDefEntry *e = SprAt(self);
    if (e->opt.handCrop) return -1;
    auto it = g_builder->spritesByPath.find(e->path);
    if (it != g_builder->spritesByPath.end())
        for (int i : it->second)
            if (i <= kMaxLinkTarget && CanShareData(e, SprAt(i))) return i;
    return -1;
}

// Whether the sprite's file is compared with the earlier ones' by its contents.
static int LinksByContents(const SprDefEntry *e) {
    return !e->opt.handCrop && e->opt.detectDuplicates;
}

// The sprite's file whole, or null with the reason in `why`.
static Stream *LoadSpriteFile(const SprDefEntry *e, std::string &why) {
    Stream *stream = Stream_LoadFile(e->path);
    if (!stream) {
        char text[256]; // (the reason as it always was cut)
        snprintf(text, sizeof text, "%s", Platform_FileError());
        why = text;
    }
    return stream;
}

// The earlier sprite with the same file contents as the sprite at `self` (its digest made from
// `stream`), or -1.
static int SameContentsAs(int self, Stream *stream) {
    BuilderRecord *b = g_builder;
    SprDefEntry *e = SprAt(self);
    e->fileSize = Stream_Size(stream);
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, Stream_Data(stream), (size_t)e->fileSize);
    MD5Final(e->md5, &ctx);
    e->hasDigest = 1;
    auto it = b->spritesByDigest.find(DigestKey(e));
    if (it != b->spritesByDigest.end())
        for (int i : it->second)
            if (i <= kMaxLinkTarget && CanShareData(e, SprAt(i))) return i;
    return -1;
}

// ---- what the work on a sprite says ------------------------------------------------

// The messages of a sprite's work, kept in the order they were made: the work may run on another
// thread, and its messages are printed when the sprite's turn comes, as a build on one core
// prints them.
class SpriteNotes {
  public:
    void Error(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, format);
        Add(kError, 3, format, ap);
        va_end(ap);
    }
    void Warning(const char *format, ...) __attribute__((format(printf, 2, 3))) {
        va_list ap;
        va_start(ap, format);
        Add(kWarning, 5, format, ap);
        va_end(ap);
    }
    void At(int level, const char *format, ...) __attribute__((format(printf, 3, 4))) {
        va_list ap;
        va_start(ap, format);
        Add(kLevel, level, format, ap);
        va_end(ap);
    }
    // Prints the messages kept (an error keeps its place as the run's reason) and forgets them.
    void Print() {
        for (const Note &n : notes_) {
            if (n.kind == kError)
                PrintError("%s", n.text.c_str());
            else if (n.kind == kWarning)
                PrintWarning("%s", n.text.c_str());
            else
                PrintAtLevel(n.level, "%s", n.text.c_str());
        }
        notes_.clear();
    }

  private:
    enum Kind { kError, kWarning, kLevel };
    struct Note {
        Kind kind;
        int level;
        std::string text;
    };
    void Add(Kind kind, int level, const char *format, va_list ap) {
        va_list size;
        va_copy(size, ap);
        const int n = vsnprintf(nullptr, 0, format, size);
        va_end(size);
        std::string text(n > 0 ? (size_t)n : 0, '\0');
        if (n > 0) vsnprintf(&text[0], (size_t)n + 1, format, ap);
        notes_.push_back(Note{kind, level, std::move(text)});
    }
    std::vector<Note> notes_;
};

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
static int AxisFits(const SprDefEntry *e, int shiftX, int shiftY, SpriteNotes &notes) {
    int x = shiftX + e->axisX, y = shiftY + e->axisY;
    if (x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767) return 1;
    notes.Error("Error: sprite %s (%i,%i): axis %i,%i after cropping lies outside %i..%i\n", e->path,
                e->group, e->index, x, y, -32768, 32767);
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

// One sprite that is not a duplicate: its file's bytes in, and what its work made out: the
// picture decoded, reduced and cropped, its record encoded, the crop's shift and the counts of
// the statistics, or the failure. The work reads the sprite's line and writes only here, so
// that it can run on any thread.
struct SpriteJob {
    int position = 0;
    Stream *stream = nullptr;
    // made by the work
    SpriteNotes notes;
    int ok = 0;
    BuildImage *image = nullptr;
    int code = 0;
    uint8_t *encoded = nullptr; // the codec's record ([u32 decoded size][packets]), null for raw
    int encodedLength = 0;
    uint32_t decodedSize = 0;
    int cropShiftX = 0, cropShiftY = 0;
    int depth = 0;           // the picture's bits a pixel (after a colour removal), 0 when not read
    long croppedPixels = -1; // what the automatic crop removed; -1 when it did not crop
    // where the job stands among the workers (SpriteWorkers, under its lock)
    enum State { kNew, kQueued, kTaken, kFinished };
    State state = kNew;

    ~SpriteJob() {
        if (stream) Stream_Close(stream);
        FreeBuildImage(image);
        free(encoded);
    }
};

// Decodes, reduces, crops and encodes the sprite of the job. On any thread.
static void WorkOnSprite(SpriteJob &job) {
    const SprDefEntry *e = SprAt(job.position);
    SpriteNotes &notes = job.notes;
    job.cropShiftX = e->cropShiftX;
    job.cropShiftY = e->cropShiftY;
    int type = GetFileType(e->path);
    std::string why;
    if (!job.stream) job.stream = LoadSpriteFile(e, why);
    if (!job.stream) {
        notes.Error("Error reading %s file %s: %s\n", type == FILETYPE_PCX ? "pcx" : "png", e->path,
                    why.c_str());
        return;
    }
    BuildImage *image = type == FILETYPE_PCX ? LoadPCXImage(job.stream, why) : LoadPNGImage(job.stream, why);
    if (!image) {
        notes.Error("Error reading image file %s: %s\n", e->path,
                    !why.empty() ? why.c_str() : "out of memory");
        return;
    }
    job.image = image;
    if (type == FILETYPE_PNG && e->opt.invertPngIndices) InvertImageIndices(image);
    Stream_Close(job.stream);
    job.stream = nullptr;
    if (image->bpp != 8 && image->bpp != 24 && image->bpp != 32) {
        notes.Error("Error: %s is %i-bit; Only 8, 24 or 32-bit image files supported at this time.\n",
                    e->path, image->bpp);
        return;
    }

    if (e->opt.removeFirst != -1) {
        if (image->bpp != 8) {
            notes.Error("Error: %s is %i-bit; sprite.removecolors needs an 8-bit image.\n", e->path,
                        image->bpp);
            return;
        }
        int removed = RemoveColorRange(image, e->opt.removeFirst, e->opt.removeLast);
        if (removed > 0)
            notes.Warning("%s: %i pixels removed in color reduction\n", DisplayName(e->path), removed);
    }
    job.depth = image->bpp;

    if (e->opt.handCrop) {
        int sx, sy;
        if (!CropImage(image, e->opt.cropX1, e->opt.cropY1, e->opt.cropX2, e->opt.cropY2, &sx, &sy)) {
            notes.Error("Error: crop rectangle %i,%i,%i,%i lies outside sprite %s (%i,%i)\n", e->opt.cropX1,
                        e->opt.cropY1, e->opt.cropX2, e->opt.cropY2, e->path, e->group, e->index);
            return;
        }
        job.cropShiftX = sx;
        job.cropShiftY = sy;
        notes.At(8, "Manually cropping sprite %s (%i,%i)\n", DisplayName(e->path), e->group, e->index);
    }
    if (e->opt.autocrop) {
        if (image->bpp >= 9 && image->bpp <= 31)
            notes.Warning("Autocrop not supported for bit depth %i.\n", image->bpp);
        int oldW = image->width, oldH = image->height, sx, sy;
        long removed;
        if (!AutocropImage(image, &sx, &sy, &removed)) {
            notes.Error("Out of memory.\n");
            return;
        }
        if (removed == 0) {
            notes.At(9, "Autocrop sprite %s (%i,%i) did not detect anything to crop\n", DisplayName(e->path),
                     e->group, e->index);
        } else {
            job.cropShiftX += sx;
            job.cropShiftY += sy;
            job.croppedPixels = removed;
            notes.At(8, "Autocrop sprite %s (%i,%i) %ix%i to %ix%i\n", DisplayName(e->path), e->group,
                     e->index, oldW, oldH, image->width, image->height);
        }
    }

    if (!AxisFits(e, job.cropShiftX, job.cropShiftY, notes)) return;
    job.code = e->opt.compress[image->bpp];
    // Every sprite record of a version-2 archive, raw ones included, leads with its decoded
    // size (the codecs' records hold it already); the readers skip those four bytes.
    job.decodedSize = (uint32_t)image->size;
    if (job.code != 0) {
        const int code = job.code;
        SpriteEncodeFn encode = code > 0 && code < CODEC_COUNT ? g_spriteCodecs.encode[code] : nullptr;
        if (!CodeSuitsImage(code, image)) {
            // The codec would store other pixels than the picture's.
            notes.Error("Error: compression %s cannot store the %i-bit sprite %s%s\n", CodeName(code),
                        image->bpp, e->path,
                        (code == 3 || code == 4) && image->bpp <= 8 ? " (colors above 31)" : "");
            encode = nullptr;
        }
        if (encode) job.encoded = encode(image->pixels, image->width, image->height, &job.encodedLength);
        if (!job.encoded || !Codec_RecordSize(job.encoded, (size_t)job.encodedLength, &job.decodedSize)) {
            notes.Error("Error compressing sprite %s\n", e->path);
            return;
        }
    }
    job.ok = 1;
}

// Prints what the job's work said and stores its sprite, its node last in the archive (the
// sprite at `position` of `count`), in the definition's order. 0 when the work or the storing
// failed.
static int StoreSprite(SprDefEntry *e, SpriteJob &job, int count) {
    BuildStats &st = g_builder->stats;
    job.notes.Print();
    if (job.depth) st.uniqueByBits[job.depth]++;
    if (!job.ok) return 0;
    const BuildImage *image = job.image;
    e->cropShiftX = job.cropShiftX;
    e->cropShiftY = job.cropShiftY;
    if (job.croppedPixels >= 0) {
        st.cropped++;
        st.croppedPixels += job.croppedPixels;
        st.croppedBytes += job.croppedPixels * ((image->bpp + 7) / 8);
    }
    const uint8_t *data = job.encoded ? job.encoded + 4 : image->pixels;
    const long length = job.encoded ? job.encodedLength - 4 : image->size;
    const int inTdata = job.encoded && e->opt.decompressOnLoad ? 1 : 0;
    SffSpriteNode node = {};
    node.group = (uint16_t)e->group;
    node.number = (uint16_t)e->index;
    node.width = (uint16_t)image->width;
    node.height = (uint16_t)image->height;
    node.axisX = (int16_t)(e->cropShiftX + e->axisX);
    node.axisY = (int16_t)(e->cropShiftY + e->axisY);
    node.format = (uint8_t)job.code;
    node.depth = (uint8_t)image->bpp;
    node.flags = (uint16_t)inTdata;
    MakeRoom(inTdata ? g_builder->archive.tdata : g_builder->archive.ldata, 4 + (size_t)length, job.position,
             count);
    // Sizes are 16-bit fields of the archive, offsets and lengths 32-bit ones.
    if (image->width > 65535 || image->height > 65535 ||
        !Sff2_AddSprite(&g_builder->archive, node, -1, job.decodedSize, data, (size_t)length,
                        kKelbin2Sff2Write)) {
        PrintError("Error: sprite %s (%i,%i) does not fit in a sprite archive\n", e->path, e->group,
                   e->index);
        return 0;
    }
    const long stored = (long)g_builder->archive.sprites.back().length;

    st.rawSum += (double)image->size;
    st.storedSum += (double)stored;
    if (inTdata) st.tdataRawSum += image->size;
    st.heightSum4 += (long)image->height * 4;
    if (job.code != 0) {
        st.compressed++;
        st.compressedSaved += image->size - stored;
    }
    return 1;
}

// ---- the work on other processors ----------------------------------------------------

// The processors this run may use (the set it is bound to), at least 1.
static int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? (int)n : 1;
}

// How many of the `usable` processors stand idle: the threads the system had ready to run over
// the last minute (its load average), spread over every processor online, taken off the ones
// this run may use, its own thread among them.
static int IdleCores(int usable) {
    double load = 0;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (getloadavg(&load, 1) != 1 || online < 1) return 0;
    const double busy = load * usable / (double)(online > usable ? online : usable);
    const int idle = usable - (int)std::ceil(busy > 1 ? busy : 1);
    return idle > 0 ? idle : 0;
}

// Processor time of the calling thread, in seconds.
static double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// A worker pays for its start (a thread, the working memory of its own decoder and encoder: a
// few milliseconds) and for the processor time a build on several processors spends beyond what
// one spends (handing the sprites over, caches filled twice) only when it takes this much work
// off the build's own thread, and only on a processor that would otherwise stand idle: on a
// processor other programs keep busy a worker makes the build no quicker and spends more.
static const double kWorkerSeconds = 0.05;

// The workers a build of `count` sprites starts once it has worked `done` of them in
// `doneSeconds` of processor time (the work of the first sprites tells what the rest will
// take): as many as the work left keeps busy for kWorkerSeconds each, on processors that stand
// idle, never more than the processors the run may use beside its own.
static int WorkersWorthStarting(int usable, int count, int done, double doneSeconds) {
    if (usable < 2 || done < 1 || done >= count) return 0;
    const double left = doneSeconds / done * (count - done);
    const int worth = (int)(left / kWorkerSeconds);
    if (worth < 1) return 0;
    return std::min(std::min(worth, usable - 1), IdleCores(usable));
}

// Threads that work on the sprites' jobs in the order they are given; the jobs' results are
// taken in the definition's order (Wait). Before any thread is started, and without threads, a
// job is worked on when it is waited for. A thread that finds no job waits without spinning; the
// build's own thread, while the job it waits for is still being worked on, works on the last job
// given instead of sleeping, and is woken only for the job it waits for. Jobs are given in
// batches (GiveAll), a sleeping thread woken once for each.
class SpriteWorkers {
  public:
    ~SpriteWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        for (std::thread &t : threads_)
            t.join();
    }
    // Starts `threads` threads (as many as can be made: the jobs are worked on by those there are).
    void Start(int threads) {
        for (int k = 0; k < threads; k++) {
            try {
                threads_.emplace_back([this] { Serve(); });
            } catch (const std::exception &) {
                break;
            }
        }
    }
    int Threads() const { return (int)threads_.size(); }
    // Hands the jobs over at once.
    void GiveAll(const std::vector<SpriteJob *> &jobs) {
        if (threads_.empty() || jobs.empty()) return;
        int waking = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (SpriteJob *job : jobs) {
                job->state = SpriteJob::kQueued;
                queue_.push_back(job);
            }
            waking = std::min(idle_, (int)jobs.size());
        }
        for (int k = 0; k < waking; k++)
            wake_.notify_one();
    }
    // Returns once the job's work is done (doing it here when no thread has taken it).
    void Wait(SpriteJob *job) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (job->state == SpriteJob::kQueued) {
            queue_.erase(std::find(queue_.begin(), queue_.end(), job));
            WorkHere(job, lock);
            return;
        }
        while (job->state == SpriteJob::kTaken) {
            if (!queue_.empty()) {
                SpriteJob *other = queue_.back();
                queue_.pop_back();
                WorkHere(other, lock);
                continue;
            }
            waiting_ = job;
            done_.wait(lock, [&] { return job->state != SpriteJob::kTaken; });
            waiting_ = nullptr;
        }
        // never handed over (no threads): worked on here
        if (job->state == SpriteJob::kNew) WorkHere(job, lock);
    }

  private:
    // Works on the job on the calling thread, the lock (held on entry and on return) let go
    // meanwhile.
    void WorkHere(SpriteJob *job, std::unique_lock<std::mutex> &lock) {
        job->state = SpriteJob::kTaken;
        lock.unlock();
        WorkOnSprite(*job);
        lock.lock();
        job->state = SpriteJob::kFinished;
    }
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (!stop_ && queue_.empty()) {
                idle_++;
                wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                idle_--;
            }
            if (stop_) return;
            SpriteJob *job = queue_.front();
            queue_.pop_front();
            WorkHere(job, lock);
            if (waiting_ == job) done_.notify_one();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<SpriteJob *> queue_;
    SpriteJob *waiting_ = nullptr; // the job the build's own thread sleeps for
    int idle_ = 0;                 // threads waiting for a job
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// A sprite of the definition between its look-up and its storing: a duplicate (dup >= 0, the
// earlier sprite it links to), a sprite whose file could not be taken (its message), or a job.
struct SpriteTurn {
    int dup = -1;
    int byContents = 0;
    std::string failure;
    std::unique_ptr<SpriteJob> job;
};

// Looks the sprite up (the file's type, a duplicate of an earlier one: by its path, or by its
// contents, for which its file is read here) in the definition's order, ahead of the sprites
// stored; its messages wait for its turn. The file of a sprite that is not compared by its
// contents is read by its job.
static SpriteTurn TakeSprite(int position) {
    BuilderRecord *b = g_builder;
    SprDefEntry *e = SprAt(position);
    SpriteTurn turn;
    int type = GetFileType(e->path);
    if (type != FILETYPE_PCX && type != FILETYPE_PNG) {
        turn.failure =
            std::string("Error: Only PCX and PNG files supported as input image formats: ") + e->path + "\n";
        return turn;
    }
    turn.dup = SameNameAs(position);
    if (turn.dup < 0) {
        Stream *stream = nullptr;
        if (LinksByContents(e)) {
            std::string why;
            stream = LoadSpriteFile(e, why);
            if (!stream) {
                turn.failure = std::string("Error reading ") + (type == FILETYPE_PCX ? "pcx" : "png") +
                               " file " + e->path + ": " + why + "\n";
                return turn;
            }
            turn.dup = SameContentsAs(position, stream);
            turn.byContents = turn.dup >= 0;
        }
        if (turn.dup >= 0) {
            Stream_Close(stream);
        } else {
            turn.job.reset(new SpriteJob());
            turn.job->position = position;
            turn.job->stream = stream;
        }
    }
    // later sprites find this one by its path and its contents
    b->spritesByPath[e->path].push_back(position);
    if (e->hasDigest) b->spritesByDigest[DigestKey(e)].push_back(position);
    return turn;
}

// Stores a duplicate: a link to the node of the earlier sprite it shares, with the crop shift
// of that sprite.
static int StoreLink(SprDefEntry *e, const SpriteTurn &turn) {
    BuilderRecord *b = g_builder;
    const int d = turn.dup;
    const SprDefEntry *dup = SprAt(d);
    const std::vector<SffSpriteNode> &nodes = b->archive.sprites; // one a line so far
    // When d links too, its data length is that of the sprite it shares.
    long bytes = (long)nodes[(size_t)d].length;
    for (int at = d; bytes == 0 && at != nodes[(size_t)at].linked;) {
        at = nodes[(size_t)at].linked;
        bytes = (long)nodes[(size_t)at].length;
    }
    if (turn.byContents) {
        b->stats.dupByContents++;
        b->stats.dupByContentsBytes += bytes;
        PrintAtLevel(8, "Linking sprite %s (%i,%i): ", DisplayName(e->path), e->group, e->index);
        PrintAtLevel(8, "same as %s (%i,%i)\n", DisplayName(dup->path), dup->group, dup->index);
    } else {
        b->stats.dupByName++;
        b->stats.dupByNameBytes += bytes;
        PrintAtLevel(8, "Linking sprite %s (%i,%i): same name as (%i,%i)\n", DisplayName(e->path), e->group,
                     e->index, dup->group, dup->index);
    }
    e->cropShiftX = dup->cropShiftX;
    e->cropShiftY = dup->cropShiftY;
    SpriteNotes notes;
    const int fits = AxisFits(e, e->cropShiftX, e->cropShiftY, notes);
    notes.Print();
    if (!fits) return 0;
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
    return 1;
}

// The sprites in the definition's order. Their decoding, reduction, cropping and encoding (most
// of the build's time) start on the build's own thread; once the first sprites show that the
// rest is work enough for workers on idle processors (WorkersWorthStarting), those start, and
// the sprites are taken a few a processor ahead, in batches; each is printed about and stored in its turn, so
// that the archive, the messages and the first error are those of a build on one processor.
int ProcessSprites() {
    BuilderRecord *b = g_builder;
    const int count = b->sprites->usedCount;
    const int cores = UsableCores();
    std::deque<SpriteTurn> turns; // (outlives the workers, which may be at work on its jobs)
    SpriteWorkers workers;
    std::vector<SpriteJob *> given;
    int ahead = 1, taken = 0;
    // (for the tests only: workers from the start, as many as TK_TEST_KELBIN2_WORKERS says)
    const char *forced = getenv("TK_TEST_KELBIN2_WORKERS");
    if (forced && *forced) {
        workers.Start(std::max(0, std::min(atoi(forced), 64)));
        ahead = 8 * (workers.Threads() + 1);
    }
    // whether workers are still to be thought of (a build bound to one processor has none)
    bool open = workers.Threads() == 0 && cores > 1;
    const double startSeconds = open ? ThreadSeconds() : 0;
    for (int i = 0; i < count; i++) {
        // the sprites ahead are taken (and handed over) in batches: once fewer than half the
        // sprites ahead are left, as many as ahead
        if (taken < count && taken < i + std::max(1, ahead / 2)) {
            given.clear();
            for (; taken < count && taken < i + ahead; taken++) {
                turns.push_back(TakeSprite(taken));
                if (turns.back().job) given.push_back(turns.back().job.get());
            }
            workers.GiveAll(given);
        }
        SpriteTurn &turn = turns.front();
        SprDefEntry *e = SprAt(i);
        PrintProgress("Processing sprites", (double)i * 100 / count);
        if (!turn.failure.empty()) {
            PrintError("%s", turn.failure.c_str());
            return 0;
        }
        if (turn.job) {
            b->stats.uniqueSprites++;
            workers.Wait(turn.job.get());
            if (!StoreSprite(e, *turn.job, count)) return 0;
        } else if (!StoreLink(e, turn)) {
            return 0;
        }
        if (!AttachPalette(e, &b->archive.sprites.back())) return 0;
        turns.pop_front();
        // the work so far (the build's own processor time) tells whether workers would pay for
        // the rest: asked after every 16 sprites (the first ones' work, which starts the decoders,
        // tells too little alone), until they start or the work passes four times a worker's
        if (open && i % 16 == 15) {
            const double work = ThreadSeconds() - startSeconds;
            const int start = WorkersWorthStarting(cores, count, i + 1, work);
            if (start > 0) {
                workers.Start(start);
                ahead = 8 * (workers.Threads() + 1);
                open = false;
            } else if (work > kWorkerSeconds * 4) {
                open = false; // (the machine stays as busy as it was: no more looking)
            }
        }
    }
    PrintInfo("Processing sprites: done.                                      \n");
    return 1;
}
