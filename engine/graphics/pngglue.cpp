// PNG glue: screenshots and PNG pictures from streams.
#include "engine/graphics/pngglue.h"

#include <SDL.h>
#include <png.h>

#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "engine/support/log.h"
#include "engine/support/stream.h"

namespace {
struct SaveCtx {
    jmp_buf jb;
};
} // namespace

static void save_error(png_structp png, png_const_charp msg) {
    Log_Printf(3, "libpng: error: %s\n", msg);
    longjmp(((SaveCtx *)png_get_error_ptr(png))->jb, 1);
}
static void save_warning(png_structp, png_const_charp msg) {
    Log_Printf(5, "libpng: warning: %s\n", msg);
}

// The body keeps no objects with destructors: libpng errors leave it by longjmp.
static int save_body(SaveCtx *ctx, SDL_Surface *s, FILE *file, png_bytep rowBuf, png_colorp pal) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, ctx, save_error, save_warning);
    if (!png) {
        Log_Printf(3, "libpng: png_create_write_struct error\n");
        fclose(file);
        return -1;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        Log_Printf(3, "libpng: png_create_info_struct error\n");
        fclose(file);
        return -1;
    }
    if (setjmp(ctx->jb)) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return -1;
    }
    SDL_PixelFormat *f = s->format;
    bool indexed = f->palette != nullptr && f->BitsPerPixel == 8;
    bool alpha = !indexed && f->Amask != 0;
    int ctype = indexed ? PNG_COLOR_TYPE_PALETTE : alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)s->w, (png_uint_32)s->h, 8, ctype, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
        int n = f->palette->ncolors;
        if (n > 256) n = 256;
        for (int i = 0; i < n; i++) {
            pal[i].red = f->palette->colors[i].r;
            pal[i].green = f->palette->colors[i].g;
            pal[i].blue = f->palette->colors[i].b;
        }
        png_set_PLTE(png, info, pal, n > 0 ? n : 1);
    }
    png_write_info(png, info);
    int bpp = f->BytesPerPixel;
    for (int y = 0; y < s->h; y++) {
        const uint8_t *row = (const uint8_t *)s->pixels + (size_t)y * s->pitch;
        if (indexed) {
            png_write_row(png, (png_bytep)row);
            continue;
        }
        // rows at the surface's pitch, channels taken through its format
        for (int x = 0; x < s->w; x++) {
            const uint8_t *p = row + (size_t)x * bpp;
            Uint32 v = 0;
            switch (bpp) {
            case 1:
                v = *p;
                break;
            case 2:
                v = *(const Uint16 *)p;
                break;
            case 3:
                v = SDL_BYTEORDER == SDL_LIL_ENDIAN ? (p[0] | p[1] << 8 | p[2] << 16)
                                                    : (p[2] | p[1] << 8 | p[0] << 16);
                break;
            default:
                v = *(const Uint32 *)p;
                break;
            }
            Uint8 r, g, b, a;
            SDL_GetRGBA(v, f, &r, &g, &b, &a);
            png_bytep o = rowBuf + (size_t)x * (alpha ? 4 : 3);
            o[0] = r, o[1] = g, o[2] = b;
            if (alpha) o[3] = a;
        }
        png_write_row(png, rowBuf);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // the last buffered bytes reach the file only now: a failure here is a failed write
    if (fclose(file) != 0) {
        Log_Printf(3, "libpng: error: %s\n", "Write Error");
        return -1;
    }
    return 0;
}

int PNG_SaveSurface(SDL_Surface *s, FILE *file) {
    if (!file) return -1;
    if (!s || s->w < 1 || s->h < 1 || !s->pixels || (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)) {
        fclose(file);
        return -1;
    }
    std::vector<png_byte> rowBuf((size_t)s->w * 4);
    std::vector<png_color> pal(256);
    SaveCtx *ctx = new SaveCtx();
    int r = save_body(ctx, s, file, rowBuf.data(), pal.data());
    delete ctx;
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return r;
}

int PNG_ReadPixels(Stream *stream, uint8_t *out, size_t cap, const CodecPngInfo *expect, CodecPngInfo *got) {
    if (!stream || !out) return -1;
    long pos = Stream_Tell(stream), size = Stream_Size(stream);
    if (pos < 0 || size < pos) return -1;
    std::vector<uint8_t> bytes((size_t)(size - pos));
    if (!bytes.empty() && Stream_Read(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return -1;
    return Codec_DecodePNG(bytes.data(), bytes.size(), out, cap, expect, got) ? 0 : -1;
}

int PNG_SaveSurfaceToOutput(SDL_Surface *s, SafeOutput *out) {
    // The PNG writer closes the file it is given: it gets its own descriptor of the temporary
    // file, which stays open for the commit.
    const int fd = out && out->file ? dup(fileno(out->file)) : -1;
    FILE *f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (out) snprintf(out->error, sizeof out->error, "%s", strerror(errno));
        if (fd >= 0) close(fd);
        return -1;
    }
    // Buffered: a write that fails when the buffer is flushed makes the writer's close of the
    // file fail, which it reports like any other failed write.
    errno = 0;
    if (PNG_SaveSurface(s, f) != 0) {
        snprintf(out->error, sizeof out->error, "%s", errno ? strerror(errno) : "the PNG writer failed");
        return -1;
    }
    return 0;
}
