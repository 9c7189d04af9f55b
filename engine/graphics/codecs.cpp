// Sprite codecs: decoders and encoders of the sprite archive pixel formats.
#include "engine/graphics/codecs.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static std::atomic<CodecLogFn> s_logHook{nullptr};

void Codec_SetLogHook(CodecLogFn fn) {
    s_logHook.store(fn);
}

static void codec_log(int level, const char *fmt, const char *arg) {
    CodecLogFn fn = s_logHook.load();
    if (!fn) return;
    char line[512];
    snprintf(line, sizeof line, fmt, arg);
    fn(level, line);
}

static uint32_t rd32(const uint8_t *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// ---------------------------------------------------------------------------------
// Stream decoders
//
// Every packet's capacity is checked once, before it writes; the writes themselves are
// exact (no byte past the packet's last pixel is touched, so a stream that ends early
// leaves the rest of the output as the caller had it). Short fills and copies use
// overlapping word stores instead of a byte loop. Only a whole sprite's LZ5 decode, whose
// caller zeroes what the stream leaves, lets a packet write past its last pixel
// (lz5_decode_loose).
// ---------------------------------------------------------------------------------

static inline uint64_t ld64(const uint8_t *p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}
static inline uint32_t ld32(const uint8_t *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
static inline void st64(uint8_t *p, uint64_t v) {
    memcpy(p, &v, 8);
}
static inline void st32(uint8_t *p, uint32_t v) {
    memcpy(p, &v, 4);
}

// 16-byte blocks for fills and copies longer than 16 bytes (SSE2 on x86-64; two words
// elsewhere). Written out rather than left to memset/memcpy: for the bounded lengths of
// these packets the compiler would otherwise inline string instructions with a high start-up
// cost.
#if defined(__SSE2__)
typedef __m128i Block16;
static inline Block16 ld128(const uint8_t *p) {
    return _mm_loadu_si128((const __m128i *)p);
}
static inline void st128(uint8_t *p, Block16 v) {
    _mm_storeu_si128((__m128i *)p, v);
}
static inline Block16 splat128(uint8_t v) {
    return _mm_set1_epi8((char)v);
}
#else
struct Block16 {
    uint64_t a, b;
};
static inline Block16 ld128(const uint8_t *p) {
    return Block16{ld64(p), ld64(p + 8)};
}
static inline void st128(uint8_t *p, Block16 v) {
    st64(p, v.a);
    st64(p + 8, v.b);
}
static inline Block16 splat128(uint8_t v) {
    uint64_t pat = 0x0101010101010101ull * v;
    return Block16{pat, pat};
}
#endif

// Writes exactly n bytes of value v at d.
static inline void fill_exact(uint8_t *d, uint8_t v, size_t n) {
    if (n > 16) {
        Block16 pat = splat128(v);
        for (size_t k = 0; k + 16 < n; k += 16)
            st128(d + k, pat);
        st128(d + n - 16, pat);
    } else if (n >= 8) {
        uint64_t pat = 0x0101010101010101ull * v;
        st64(d, pat);
        st64(d + n - 8, pat);
    } else if (n >= 4) {
        uint32_t pat = 0x01010101u * v;
        st32(d, pat);
        st32(d + n - 4, pat);
    } else if (n) {
        d[0] = v;
        d[n >> 1] = v;
        d[n - 1] = v;
    }
}

// Copies exactly n bytes from s to d; the ranges must not overlap.
static inline void copy_exact(uint8_t *d, const uint8_t *s, size_t n) {
    if (n > 16) {
        Block16 last = ld128(s + n - 16);
        for (size_t k = 0; k + 16 < n; k += 16)
            st128(d + k, ld128(s + k));
        st128(d + n - 16, last);
    } else if (n >= 8) {
        uint64_t a = ld64(s), b = ld64(s + n - 8);
        st64(d, a);
        st64(d + n - 8, b);
    } else if (n >= 4) {
        uint32_t a = ld32(s), b = ld32(s + n - 4);
        st32(d, a);
        st32(d + n - 4, b);
    } else if (n) {
        uint8_t a = s[0], b = s[n >> 1], c = s[n - 1];
        d[0] = a;
        d[n >> 1] = b;
        d[n - 1] = c;
    }
}

// d[k] = d[k - dist] for k in [0, n): a back-reference that may overlap its own output.
static inline void copy_back(uint8_t *d, size_t dist, size_t n) {
    if (dist >= n) {
        copy_exact(d, d - dist, n);
        return;
    }
    if (dist == 1) {
        fill_exact(d, d[-1], n);
        return;
    }
    // Once `dist` bytes are copied the output repeats with period dist, so any multiple of
    // it is a valid distance too: double it until whole words can be read from final bytes.
    while (dist < 8) {
        copy_exact(d, d - dist, dist);
        d += dist;
        n -= dist;
        dist *= 2;
        if (dist >= n) {
            copy_exact(d, d - dist, n);
            return;
        }
    }
    // n > dist >= 8: each word reads bytes that are already written
    size_t k = 0;
    if (dist >= 16) {
        for (; k + 16 <= n; k += 16)
            st128(d + k, ld128(d + k - dist));
    } else {
        for (; k + 8 <= n; k += 8)
            st64(d + k, ld64(d + k - dist));
    }
    if (k < n) {
        if (n >= 16 && dist >= 16)
            st128(d + n - 16, ld128(d + n - 16 - dist));
        else
            st64(d + n - 8, ld64(d + n - 8 - dist));
    }
}

// Number of leading bytes of w (in memory order) that are not RLE8 run markers
// ((b & 0xC0) == 0x40); 8 when there is none.
static inline size_t rle8_literals(uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__GNUC__)
    uint64_t m = (w << 1) & ~w & 0x8080808080808080ull; // bit 6 set, bit 7 clear
    return m ? (size_t)__builtin_ctzll(m) >> 3 : 8;
#else
    uint8_t b[8];
    memcpy(b, &w, 8);
    size_t k = 0;
    while (k < 8 && (b[k] & 0xC0) != 0x40)
        k++;
    return k;
#endif
}

int Codec_DecodeRLE8(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, size_t *written) {
    size_t o = 0, i = 0;
    if (written) *written = 0;
    while (i < len) {
        uint8_t b = src[i++];
        if ((b & 0xC0) == 0x40) {
            if (i >= len) break; // a run marker without its value: the data ends here
            uint8_t v = src[i++];
            size_t n = b & 0x3F;
            if (n > cap - o) return 0;
            fill_exact(dst + o, v, n);
            o += n;
        } else {
            if (o >= cap) return 0;
            dst[o++] = b;
        }
    }
    if (written) *written = o;
    return 1;
}

int Codec_DecodeRLE5(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, size_t *written) {
    size_t o = 0, i = 0;
    if (written) *written = 0;
    while (i < len) {
        size_t run = (size_t)src[i++] + 1;
        if (i >= len) break;
        uint8_t d = src[i++];
        uint8_t colour = 0;
        if (d & 0x80) {
            if (i >= len) break;
            colour = src[i++] & 0x1F;
        }
        if (run > cap - o) return 0;
        fill_exact(dst + o, colour, run);
        o += run;
        size_t count = d & 0x7F;
        if (count > len - i) count = len - i; // the data ends inside the run list
        if (count * 8 <= cap - o) {
            // the whole run list fits whatever its lengths: no check per byte. Runs are written
            // as whole words while the rest of the list still covers the bytes past the run.
            const uint8_t *p = src + i;
            size_t total = count;
            for (size_t k = 0; k < count; k++)
                total += p[k] >> 5;
            size_t end = o + total;
            for (size_t k = 0; k < count; k++) {
                uint8_t b = p[k];
                size_t n = (size_t)(b >> 5) + 1;
                uint8_t v = b & 0x1F;
                if (end - o >= 8)
                    st64(dst + o, 0x0101010101010101ull * v);
                else
                    fill_exact(dst + o, v, n);
                o += n;
            }
            i += count;
        } else {
            for (size_t k = 0; k < count; k++) {
                uint8_t b = src[i++];
                size_t n = (size_t)(b >> 5) + 1;
                if (n > cap - o) return 0;
                fill_exact(dst + o, b & 0x1F, n);
                o += n;
            }
        }
    }
    if (written) *written = o;
    return 1;
}

// One LZ5 back-reference: its length and distance from the packet byte b and the bytes after it.
// Returns the number of bytes after b that it uses. `spread` carries the spread distance bits of
// the short references from one to the next: a marker bit above the bits of the group of four
// so far (1 before the first; 4 to 7 after it, 16 to 31 after the second, 64 to 127 after the
// third, whose next is the fourth).
static inline size_t lz5_reference(uint8_t b, const uint8_t *next, unsigned &spread, size_t &dist,
                                   size_t &n) {
    size_t l = b & 0x3F;
    size_t h = b >> 6;
    if (l == 0) {
        dist = (h << 8 | next[0]) + 1;
        n = (size_t)next[1] + 3;
        return 2;
    }
    n = l + 1;
    const unsigned bits = spread << 2 | (unsigned)h;
    if (spread >= 64) {
        dist = (size_t)(bits & 0xFF) + 1;
        spread = 1;
        return 0;
    }
    dist = (size_t)next[0] + 1;
    spread = bits;
    return 1;
}

// Where an LZ5 decode stands between packets: the input and output positions, the packet's
// place in its group of eight with the group's control byte, and the short references' spread
// distance bits (lz5_reference).
struct Lz5Cursor {
    size_t i = 0, o = 0;
    unsigned packet = 0;
    uint8_t ctrl = 0;
    unsigned spread = 1;
};

// Whole groups of eight packets (a control byte and at most 24 packet bytes) while the input
// holds one and the output has room for eight of the longest packets (263 pixels): no packet
// of the group needs a check of its length against the input or the output. Every write is
// exact. 0 when a reference reaches before the start of the picture.
static int lz5_groups_exact(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, Lz5Cursor &c) {
    size_t o = c.o, i = c.i;
    unsigned spread = c.spread;
    while (len - i >= 25 && cap - o >= 8 * 263) {
        unsigned bits = src[i++];
        for (int k = 0; k < 8; k++, bits >>= 1) {
            const uint8_t b = src[i++];
            if (!(bits & 1)) {
                size_t n = b >> 5;
                if (n == 0) n = (size_t)src[i++] + 8;
                fill_exact(dst + o, b & 0x1F, n);
                o += n;
                continue;
            }
            size_t dist, n;
            i += lz5_reference(b, src + i, spread, dist, n);
            if (dist > o) return 0; // reaches before the start of the picture
            copy_back(dst + o, dist, n);
            o += n;
        }
    }
    c.o = o;
    c.i = i;
    c.spread = spread;
    return 1;
}

// The packets one by one, every length checked against the input and the output, every write
// exact: until the data ends, or until the output position is at least `stop` at the start of
// a group of eight.
static int lz5_packets(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, Lz5Cursor &c,
                       size_t stop = SIZE_MAX) {
    size_t o = c.o, i = c.i;
    while (i < len) {
        if ((c.packet & 7) == 0) {
            if (o >= stop) break;
            c.ctrl = src[i++];
            if (i >= len) break;
        }
        bool backref = (c.ctrl >> (c.packet & 7)) & 1;
        c.packet++;
        uint8_t b = src[i++];
        if (!backref) {
            size_t n = b >> 5;
            if (n == 0) {
                if (i >= len) break;
                n = (size_t)src[i++] + 8;
            }
            if (n > cap - o) return 0;
            fill_exact(dst + o, b & 0x1F, n);
            o += n;
            continue;
        }
        // the reference's bytes after b: 2 for a long one, 1 or 0 (the fourth) for a short one
        const bool isLong = (b & 0x3F) == 0;
        if (len - i < (isLong ? 2u : c.spread >= 64 ? 0u : 1u)) break;
        size_t dist, n;
        i += lz5_reference(b, src + i, c.spread, dist, n);
        if (dist > o) return 0; // reaches before the start of the picture
        if (n > cap - o) return 0;
        copy_back(dst + o, dist, n);
        o += n;
    }
    c.o = o;
    c.i = i;
    return 1;
}

int Codec_DecodeLZ5(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, size_t *written) {
    if (written) *written = 0;
    Lz5Cursor c;
    if (!lz5_groups_exact(src, len, dst, cap, c) || !lz5_packets(src, len, dst, cap, c)) return 0;
    if (written) *written = c.o;
    return 1;
}

// ---- a whole sprite's LZ5 decode ----------------------------------------------------
//
// What costs an LZ5 decode its time is the choice between a packet's kinds: whether it is a run
// or a reference stands in its control bit, its form (a short or a long run; a long, a short or
// a group's fourth short reference) in its first byte, and a sprite's packets take them in no
// order a branch predictor learns (a predictor that has learnt one sprite's packets decoding it
// again and again decodes a branching reading fast; a game decodes each sprite once). So the
// packets of whole groups are read with no branch on them: every packet's values as a run and as
// a reference are worked out, and its own are picked without a jump (lz5_pick); the next packet's
// place is worked out first, the rest of the packet meanwhile. A run copies its pixels from a row
// of its colour (kLz5Rows) as a reference copies them from before it, both in the same whole
// 16-byte blocks: 64 bytes for any packet of up to 64 pixels, 272 for a longer one, past its last
// pixel (the next packet writes over them; the caller zeroes what the data leaves). A reference
// nearer than 16 pixels, whose blocks would read pixels not yet written, takes a branch of its
// own: its first 16 pixels are made in registers from the pixels before it (kLz5Near), the rest
// copied from a whole number of its periods before them.

// `ifSet` when c is not 0, else `otherwise`, with no jump (a conditional move where the compiler
// would choose a branch).
static inline size_t lz5_pick(size_t c, size_t ifSet, size_t otherwise) {
#if defined(__GNUC__) && defined(__x86_64__)
    __asm__("test %2, %2\n\tcmovnz %1, %0" : "+r"(otherwise) : "r"(ifSet), "r"(c) : "cc");
    return otherwise;
#else
    return c ? ifSet : otherwise;
#endif
}

// The most a packet of the loose groups writes from its first pixel.
static const size_t kLz5Reach = 272;

// One row of each colour, for the runs' blocks (a run of 263 reads 272 bytes).
struct Lz5Rows {
    alignas(64) uint8_t row[32][288];
};
static const Lz5Rows kLz5Rows = [] {
    Lz5Rows r{};
    for (int c = 0; c < 32; c++)
        memset(r.row[c], c, sizeof r.row[c]);
    return r;
}();

// How a reference at distance 1 to 15 makes its first 16 pixels from the 16 bytes from dist
// before it, read as the words x0 (all pixels of the period when dist is at least 8) and x1:
// lo = (x0 & keep) * repeat (the period, repeated through the word); hi = (x1 & keepNext) |
// ((lo >> right) & fromLo) | (lo << left) (the period on from where lo ends: for dist below 8, lo
// turned by 8 mod dist pixels; from 8, the rest of the period in x1, then lo). Its pixels past
// 16 are copied in blocks from `back` before them, the whole periods that reach at least 16.
struct Lz5Near {
    uint64_t keep, repeat, keepNext, fromLo;
    uint8_t right, left, back;
};
static const struct Lz5NearTable {
    Lz5Near at[16];
} kLz5Near = [] {
    Lz5NearTable t{};
    for (unsigned dist = 1; dist < 16; dist++) {
        Lz5Near &e = t.at[dist];
        if (dist < 8) {
            const unsigned r = 8 % dist;
            e.keep = (1ull << (8 * dist)) - 1;
            for (unsigned m = 0; m < 8; m += dist)
                e.repeat |= 1ull << (8 * m);
            e.fromLo = ~0ull;
            e.right = (uint8_t)(8 * r);
            e.left = (uint8_t)(8 * (dist - r));
        } else {
            e.keep = ~0ull;
            e.repeat = 1;
            e.keepNext = dist == 8 ? 0 : (1ull << (8 * (dist - 8))) - 1;
            e.left = (uint8_t)(8 * (dist - 8));
        }
        e.back = (uint8_t)((16 + dist - 1) / dist * dist);
    }
    return t;
}();

// Whole groups of eight packets without a branch on their kinds, while the input holds a group
// and the bytes after it read ahead, the output has room for what the group's packets may write
// and at least 1024 pixels are decoded (so no reference reaches before the start of the picture).
static void lz5_groups_loose(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, Lz5Cursor &c) {
    const uint8_t *s = src + c.i;
    uint8_t *d = dst + c.o;
    size_t spread = c.spread;
    const uint8_t *const end = src + len;
    uint8_t *const room = dst + cap;
    const uint8_t *const rows = &kLz5Rows.row[0][0];
    while (end - s >= 26 && room - d >= (ptrdiff_t)(7 * 263 + kLz5Reach)) {
        for (size_t bits = *s++ | 0x100; bits != 1; bits >>= 1) {
            const uint32_t w = ld32(s); // the packet byte and the three after it
            const size_t b = w & 0xFF, next = (w >> 8) & 0xFF;
            const size_t ref = bits & 1;
            // the next packet's place: a run takes 1 or 2 bytes, a reference 3 (long), 2 (short)
            // or 1 (the fourth short one)
            const size_t fourth = spread >= 64;
            const size_t isLong = (b & 0x3F) == 0;
            const uint8_t *const at = s;
            s += lz5_pick(ref, lz5_pick(isLong, 3, 2 - fourth), 1 + (b < 32));
            // as a reference
            const size_t bits4 = spread * 4 + (b >> 6);
            const size_t dist =
                1 + lz5_pick(isLong, (b >> 6) << 8 | next, lz5_pick(fourth, bits4 & 0xFF, next));
            spread = lz5_pick(ref & (isLong ^ 1), lz5_pick(fourth, 1, bits4), spread);
            const size_t n = lz5_pick(ref, lz5_pick(isLong, (size_t)at[2] + 3, (b & 0x3F) + 1),
                                      lz5_pick(b < 32, next + 8, b >> 5));
            if (__builtin_expect(lz5_pick(ref, dist, 16) < 16, 0)) {
                const Lz5Near &e = kLz5Near.at[dist];
                const uint64_t lo = (ld64(d - dist) & e.keep) * e.repeat;
                const uint64_t hi =
                    (ld64(d - dist + 8) & e.keepNext) | ((lo >> e.right) & e.fromLo) | (lo << e.left);
                st64(d, lo);
                st64(d + 8, hi);
                for (size_t k = 16; k < n; k += 16)
                    st128(d + k, ld128(d + k - e.back));
            } else {
                const uint8_t *from =
                    (const uint8_t *)lz5_pick(ref, (size_t)(d - dist), (size_t)(rows + (b & 0x1F) * 288));
                st128(d, ld128(from));
                st128(d + 16, ld128(from + 16));
                st128(d + 32, ld128(from + 32));
                st128(d + 48, ld128(from + 48));
                if (__builtin_expect(n > 64, 0))
                    for (size_t k = 64; k < kLz5Reach; k += 16)
                        st128(d + k, ld128(from + k));
            }
            d += n;
        }
    }
    c.o = (size_t)(d - dst);
    c.i = (size_t)(s - src);
    c.spread = (unsigned)spread;
}

// Codec_DecodeLZ5 for an output whose bytes after the decoded pixels (up to cap) the caller
// sets itself: they may hold anything.
static int lz5_decode_loose(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, size_t *written) {
    *written = 0;
    Lz5Cursor c;
    if (!lz5_packets(src, len, dst, cap, c, 1024)) return 0;
    if (c.i < len && (c.packet & 7) == 0) lz5_groups_loose(src, len, dst, cap, c);
    if (!lz5_packets(src, len, dst, cap, c)) return 0;
    *written = c.o;
    return 1;
}

// ---------------------------------------------------------------------------------
// PNG: all libpng state lives in the call's own records.
// ---------------------------------------------------------------------------------

namespace {
struct PngReadCtx {
    const uint8_t *src;
    size_t len;
    size_t pos;
    jmp_buf jb;
};
struct PngWriteCtx {
    std::vector<uint8_t> *out;
    bool failed;
    jmp_buf jb;
};
} // namespace

static void png_read_cb(png_structp png, png_bytep data, png_size_t n) {
    PngReadCtx *c = (PngReadCtx *)png_get_io_ptr(png);
    if (n > c->len - c->pos) png_error(png, "read past the end of the data");
    memcpy(data, c->src + c->pos, n);
    c->pos += n;
}
static void png_err_read(png_structp png, png_const_charp msg) {
    codec_log(3, "libpng: error: %s\n", msg);
    PngReadCtx *c = (PngReadCtx *)png_get_error_ptr(png);
    longjmp(c->jb, 1);
}
static void png_err_write(png_structp png, png_const_charp msg) {
    codec_log(3, "libpng: error: %s\n", msg);
    PngWriteCtx *c = (PngWriteCtx *)png_get_error_ptr(png);
    longjmp(c->jb, 1);
}
static void png_warn(png_structp, png_const_charp msg) {
    codec_log(5, "libpng: warning: %s\n", msg);
}

static int png_bpp_of(int colourType, int bitDepth) {
    if (bitDepth > 8) return 0;
    switch (colourType) {
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_RGB:
        return bitDepth == 8 ? 3 : 0;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return bitDepth == 8 ? 4 : 0;
    default:
        return 0;
    }
}

int Codec_PngInfo(const uint8_t *src, size_t len, CodecPngInfo *info) {
    // signature (8), IHDR length (4), "IHDR" (4), width, height, depth, colour type
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!src || len < 8 + 8 + 13 || memcmp(src, sig, 8) != 0) return 0;
    if (memcmp(src + 12, "IHDR", 4) != 0) return 0;
    const uint8_t *h = src + 16;
    CodecPngInfo r;
    r.width = (uint32_t)h[0] << 24 | (uint32_t)h[1] << 16 | (uint32_t)h[2] << 8 | h[3];
    r.height = (uint32_t)h[4] << 24 | (uint32_t)h[5] << 16 | (uint32_t)h[6] << 8 | h[7];
    r.bitDepth = h[8];
    r.colourType = h[9];
    r.bytesPerPixel = png_bpp_of(r.colourType, r.bitDepth);
    if (info) *info = r;
    return 1;
}

int Codec_PngSpriteDepth(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 8;
    case PNG_COLOR_TYPE_RGB:
        return 24;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 32;
    default:
        return 0;
    }
}

// The decoding body; kept free of C++ objects with destructors because of longjmp.
static int png_decode_body(PngReadCtx *ctx, uint8_t *dst, size_t cap, const CodecPngInfo *expect,
                           CodecPngInfo *got, png_bytep *rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, ctx, png_err_read, png_warn);
    if (!png) {
        codec_log(3, "libpng: %s error\n", "png_create_read_struct");
        return 0;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        codec_log(3, "libpng: %s error\n", "png_create_info_struct");
        return 0;
    }
    if (setjmp(ctx->jb)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    png_set_user_limits(png, 65535, 65535);
    png_set_read_fn(png, ctx, png_read_cb);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, ctype = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &ctype, &interlace, nullptr, nullptr);
    int bpp = png_bpp_of(ctype, depth);
    if (got) {
        got->width = w;
        got->height = h;
        got->bitDepth = depth;
        got->colourType = ctype;
        got->bytesPerPixel = bpp;
    }
    bool ok = bpp != 0 && w > 0 && h > 0;
    if (ok && expect) {
        if (expect->width && expect->width != w) ok = false;
        if (expect->height && expect->height != h) ok = false;
        if (expect->bytesPerPixel && expect->bytesPerPixel != bpp) ok = false;
    }
    size_t stride = (size_t)w * (size_t)bpp;
    if (ok && (h == 0 || stride > cap / h)) ok = false;
    if (!ok) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    if (depth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != stride) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    for (png_uint_32 y = 0; y < h; y++)
        rows[y] = dst + (size_t)y * stride;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
}

int Codec_DecodePNG(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, const CodecPngInfo *expect,
                    CodecPngInfo *got) {
    CodecPngInfo head;
    if (!Codec_PngInfo(src, len, &head)) return 0;
    if (got) *got = head;
    if (head.bytesPerPixel == 0 || head.width == 0 || head.height == 0 || head.width > 65535 ||
        head.height > 65535)
        return 0;
    if (expect) {
        if ((expect->width && expect->width != head.width) ||
            (expect->height && expect->height != head.height) ||
            (expect->bytesPerPixel && expect->bytesPerPixel != head.bytesPerPixel))
            return 0;
    }
    if ((size_t)head.width * head.bytesPerPixel > cap / head.height) return 0;
    std::vector<png_bytep> rows(head.height);
    PngReadCtx *ctx = new PngReadCtx();
    ctx->src = src;
    ctx->len = len;
    ctx->pos = 0;
    int ok = png_decode_body(ctx, dst, cap, expect, got, rows.data());
    delete ctx;
    return ok;
}

static void png_write_cb(png_structp png, png_bytep data, png_size_t n) {
    PngWriteCtx *c = (PngWriteCtx *)png_get_io_ptr(png);
    c->out->insert(c->out->end(), data, data + n);
}
static void png_flush_cb(png_structp) {}

static int png_encode_body(PngWriteCtx *ctx, const uint8_t *pixels, int width, int height, int bpp,
                           png_bytep *rows, png_color *pal) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, ctx, png_err_write, png_warn);
    if (!png) {
        codec_log(3, "libpng: %s error\n", "png_create_write_struct");
        return 0;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        codec_log(3, "libpng: %s error\n", "png_create_info_struct");
        return 0;
    }
    if (setjmp(ctx->jb)) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, ctx, png_write_cb, png_flush_cb);
    int ctype = bpp == 1 ? PNG_COLOR_TYPE_PALETTE : bpp == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, ctype, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (bpp == 1) png_set_PLTE(png, info, pal, 256);
    png_write_info(png, info);
    size_t stride = (size_t)width * bpp;
    for (int y = 0; y < height; y++)
        rows[y] = (png_bytep)(pixels + (size_t)y * stride);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 1;
}

uint8_t *Codec_EncodePNG(const uint8_t *pixels, int width, int height, int bytesPerPixel, size_t *outLen) {
    if (outLen) *outLen = 0;
    if (!pixels || width < 1 || height < 1 || width > 65535 || height > 65535) return nullptr;
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return nullptr;
    std::vector<uint8_t> out;
    out.reserve(32768);
    std::vector<png_bytep> rows((size_t)height);
    std::vector<png_color> pal(256);
    for (auto &c : pal)
        c.red = c.green = c.blue = 0;
    PngWriteCtx *ctx = new PngWriteCtx();
    ctx->out = &out;
    ctx->failed = false;
    int ok = png_encode_body(ctx, pixels, width, height, bytesPerPixel, rows.data(), pal.data());
    delete ctx;
    if (!ok || out.empty()) return nullptr;
    uint8_t *r = (uint8_t *)malloc(out.size());
    if (!r) return nullptr;
    memcpy(r, out.data(), out.size());
    if (outLen) *outLen = out.size();
    return r;
}

// ---------------------------------------------------------------------------------
// Output buffer
// ---------------------------------------------------------------------------------

OutBuf *OutBuf_Create(int32_t capacity) {
    if (capacity < 0) return nullptr;
    OutBuf *b = (OutBuf *)calloc(1, sizeof(OutBuf));
    if (!b) return nullptr;
    b->step = 1024;
    if (capacity > 0) {
        b->data = (uint8_t *)calloc((size_t)capacity, 1);
        if (!b->data) {
            free(b);
            return nullptr;
        }
        b->capacity = capacity;
    }
    return b;
}

int OutBuf_Resize(OutBuf *b, int32_t n) {
    if (!b || n < 0) return 0;
    if (n > b->capacity) {
        int64_t step = b->step > 0 ? b->step : 1024;
        int64_t cap = ((int64_t)n + step - 1) / step * step;
        if (cap > INT32_MAX) return 0;
        uint8_t *d = (uint8_t *)realloc(b->data, (size_t)cap);
        if (!d) return 0;
        memset(d + b->capacity, 0, (size_t)(cap - b->capacity));
        b->data = d;
        b->capacity = (int32_t)cap;
        return 1;
    }
    if (n == 0) {
        free(b->data);
        b->data = nullptr;
        b->capacity = 0;
        return 1;
    }
    uint8_t *d = (uint8_t *)realloc(b->data, (size_t)n);
    if (!d) return 0;
    b->data = d;
    b->capacity = n;
    return 1;
}

int OutBuf_PutByte(OutBufWriter *w, uint8_t byte) {
    if (!w || !w->buf || w->pos < 0) return 0;
    if ((int64_t)w->pos + 2 > w->buf->capacity) {
        if (w->pos > INT32_MAX - 2) return 0;
        if (!OutBuf_Resize(w->buf, w->pos + 2)) return 0;
    }
    w->buf->data[w->pos++] = byte;
    return 1;
}

void OutBuf_Free(OutBuf *b) {
    if (!b) return;
    free(b->data);
    free(b);
}

// Starts an encoder frame: buffer sized from the pixel count, size prefix written.
static OutBuf *frame_begin(OutBufWriter *w, uint32_t n) {
    int64_t blocks = (int64_t)n / 3072;
    int64_t cap = blocks > 3 ? blocks * 1024 : 4096;
    OutBuf *b = OutBuf_Create((int32_t)cap);
    if (!b) return nullptr;
    b->step = 8192;
    w->buf = b;
    w->pos = 0;
    for (int k = 0; k < 4; k++)
        if (!OutBuf_PutByte(w, (uint8_t)(n >> (8 * k)))) {
            OutBuf_Free(b);
            return nullptr;
        }
    return b;
}

// Cuts the buffer to its length and hands the bytes to the caller.
static uint8_t *frame_end(OutBufWriter *w, int *outLen) {
    OutBuf *b = w->buf;
    if (!OutBuf_Resize(b, w->pos)) {
        OutBuf_Free(b);
        return nullptr;
    }
    uint8_t *data = b->data;
    if (outLen) *outLen = w->pos;
    b->data = nullptr;
    OutBuf_Free(b);
    return data;
}

static bool pixel_count(int width, int height, uint32_t *n) {
    if (width < 1 || height < 1) return false;
    uint64_t c = (uint64_t)width * (uint64_t)height;
    if (c > 0x7FFFFFF0u) return false;
    *n = (uint32_t)c;
    return true;
}

// ---------------------------------------------------------------------------------
// Record codecs
// ---------------------------------------------------------------------------------

int Codec_RecordSize(const uint8_t *rec, size_t len, uint32_t *size) {
    if (!rec || len < 4) return 0;
    if (size) *size = rd32(rec);
    return 1;
}

typedef int (*StreamDecodeFn)(const uint8_t *, size_t, uint8_t *, size_t, size_t *);

static long record_decode(StreamDecodeFn fn, const uint8_t *rec, size_t len, uint8_t *out, size_t cap) {
    uint32_t size;
    if (!out || !Codec_RecordSize(rec, len, &size)) return -1;
    if (size > cap || size > (uint32_t)INT32_MAX) return -1;
    size_t written = 0;
    if (!fn(rec + 4, len - 4, out, size, &written)) return -1;
    return (long)written;
}

long RLE8_Decode(const uint8_t *rec, size_t len, uint8_t *out, size_t cap) {
    return record_decode(Codec_DecodeRLE8, rec, len, out, cap);
}
long RLE5_Decode(const uint8_t *rec, size_t len, uint8_t *out, size_t cap) {
    return record_decode(Codec_DecodeRLE5, rec, len, out, cap);
}
long LZ5_Decode(const uint8_t *rec, size_t len, uint8_t *out, size_t cap) {
    return record_decode(Codec_DecodeLZ5, rec, len, out, cap);
}

long PNG_Decode(const uint8_t *rec, size_t len, uint8_t *out, size_t cap, const CodecPngInfo *expect) {
    uint32_t size;
    if (!out || !Codec_RecordSize(rec, len, &size)) return -1;
    if (size > cap) return -1;
    CodecPngInfo got;
    if (!Codec_DecodePNG(rec + 4, len - 4, out, size, expect, &got)) return -1;
    return (long)((size_t)got.width * got.height * got.bytesPerPixel);
}

static long dec_rle8(const uint8_t *r, size_t l, uint8_t *o, size_t c, const CodecPngInfo *) {
    return RLE8_Decode(r, l, o, c);
}
static long dec_rle5(const uint8_t *r, size_t l, uint8_t *o, size_t c, const CodecPngInfo *) {
    return RLE5_Decode(r, l, o, c);
}
static long dec_lz5(const uint8_t *r, size_t l, uint8_t *o, size_t c, const CodecPngInfo *) {
    return LZ5_Decode(r, l, o, c);
}

uint8_t *RLE8_Encode(const uint8_t *px, int width, int height, int *outLen) {
    uint32_t n;
    if (outLen) *outLen = 0;
    if (!px || !pixel_count(width, height, &n)) return nullptr;
    OutBufWriter w;
    if (!frame_begin(&w, n)) return nullptr;
    uint32_t i = 0;
    while (i < n) {
        uint8_t c = px[i];
        uint32_t run = 1;
        while (i + run < n && run < 63 && px[i + run] == c)
            run++;
        bool ok;
        if (run == 1 && (c & 0xC0) != 0x40)
            ok = OutBuf_PutByte(&w, c);
        else
            ok = OutBuf_PutByte(&w, (uint8_t)(0x40 | run)) && OutBuf_PutByte(&w, c);
        if (!ok) {
            OutBuf_Free(w.buf);
            return nullptr;
        }
        i += run;
    }
    return frame_end(&w, outLen);
}

uint8_t *RLE5_Encode(const uint8_t *px, int width, int height, int *outLen) {
    uint32_t n;
    if (outLen) *outLen = 0;
    if (!px || !pixel_count(width, height, &n)) return nullptr;
    OutBufWriter w;
    if (!frame_begin(&w, n)) return nullptr;
    uint32_t i = 0;
    bool ok = true;
    while (i < n && ok) {
        int32_t head = w.pos;
        ok = OutBuf_PutByte(&w, 0) && OutBuf_PutByte(&w, 0);
        if (!ok) break;
        uint8_t c = px[i] & 0x1F;
        uint32_t lead = 1;
        while (i + lead < n && lead < 256 && (px[i + lead] & 0x1F) == c)
            lead++;
        w.buf->data[head] = (uint8_t)(lead - 1);
        if (c != 0) {
            w.buf->data[head + 1] |= 0x80;
            ok = OutBuf_PutByte(&w, c);
        }
        i += lead;
        if (i >= n || !ok) break;
        // run-list region: up to 128 pixels, ending before a run too long for it
        uint32_t limit = n - i < 128 ? n - i : 128;
        uint32_t region = 0;
        while (region < limit) {
            uint8_t rc = px[i + region] & 0x1F;
            uint32_t r = 1;
            while (i + region + r < n && (px[i + region + r] & 0x1F) == rc)
                r++;
            if (r > (rc == 0 ? 9u : 17u)) break;
            region += r < limit - region ? r : limit - region;
        }
        // count the bytes; 128 bytes would not fit the 7-bit count
        uint32_t bytes = 0;
        for (uint32_t k = 0; k < region;) {
            uint8_t rc = px[i + k] & 0x1F;
            uint32_t r = 1;
            while (k + r < region && r < 8 && (px[i + k + r] & 0x1F) == rc)
                r++;
            bytes++;
            k += r;
        }
        if (bytes > 127) region--;
        uint32_t count = 0;
        for (uint32_t k = 0; k < region && ok;) {
            uint8_t rc = px[i + k] & 0x1F;
            uint32_t r = 1;
            while (k + r < region && r < 8 && (px[i + k + r] & 0x1F) == rc)
                r++;
            ok = OutBuf_PutByte(&w, (uint8_t)(((r - 1) << 5) | rc));
            count++;
            k += r;
        }
        w.buf->data[head + 1] |= (uint8_t)count;
        i += region;
    }
    if (!ok) {
        OutBuf_Free(w.buf);
        return nullptr;
    }
    return frame_end(&w, outLen);
}

#if defined(__GNUC__)
#define TK_ALWAYS_INLINE __attribute__((always_inline))
#else
#define TK_ALWAYS_INLINE
#endif

// LZ5: cost-minimal parse computed from the last pixel backwards.
//
// For each position the options are tried in a fixed order and one replaces the current
// choice only when strictly cheaper: runs from the longest down, then the earlier positions
// with the same two leading pixels, nearest first, each with its lengths from the longest
// down. Keeping this fast without changing a single choice:
//  * "the cheapest of the lengths lo..hi, the longest among equals" is always hi: the cost of
//    the rest of the picture never rises from one position to the next (see tryLengths);
//  * a candidate matters only when it matches more than the longest match so far, so
//    candidates that provably cannot are skipped: after the first match of two pixels only
//    positions with the same three, then four, leading pixels are visited; inside a run
//    the candidates of one earlier run of the same colour land on at most three distinct
//    places (below), and once the run's length is matched only earlier runs followed by
//    the same pixel are visited;
//  * inside a run, once no run of its chain lasts as long as the rest of it the runs alone are
//    the options, and while the rest is short and every match of the chain ends within 64
//    pixels, each option from one pixel is the same one from the pixel after, one longer, at
//    the same cost;
//  * matches of runs are measured from the run lengths, the rest a word at a time.
namespace {
enum { TOK_SHORT_RUN = 0, TOK_LONG_RUN = 1, TOK_SHORT_REF = 2, TOK_LONG_REF = 3 };
struct Lz5Choice {
    uint32_t cost;
    uint16_t len;
    uint16_t dist; // 0 for runs
    uint8_t mode;
};

// The plan keeps each position's token in one word (its cost is in the array of costs): the
// length (up to 263) in bits 0-8, the distance (up to 1024) in bits 9-19, the mode in 20-21.
inline uint32_t lz5_token(uint32_t len, uint32_t dist, uint32_t mode) {
    return len | dist << 9 | mode << 20;
}

// Number of equal leading bytes of a and b, at most maxLen; both may be read 8 bytes past
// maxLen.
inline uint32_t lz5_match(const uint8_t *a, const uint8_t *b, uint32_t maxLen) {
    uint32_t m = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__GNUC__)
    while (m < maxLen) {
        uint64_t x, y;
        memcpy(&x, a + m, 8);
        memcpy(&y, b + m, 8);
        if (x != y) {
            m += (uint32_t)__builtin_ctzll(x ^ y) >> 3;
            break;
        }
        m += 8;
    }
    return m < maxLen ? m : maxLen;
#else
    while (m < maxLen && a[m] == b[m])
        m++;
    return m;
#endif
}

// The end of the run of equal bytes at p[at]: the first position after it. The run must end
// before 8 bytes that hold no colour (the padding after the picture).
inline uint32_t lz5_run_end(const uint8_t *p, uint32_t at) {
    const uint8_t c = p[at];
    uint32_t e = at + 1;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__GNUC__)
    const uint64_t all = 0x0101010101010101ull * c;
    for (;; e += 8) {
        uint64_t x;
        memcpy(&x, p + e, 8);
        if (x != all) return e + ((uint32_t)__builtin_ctzll(x ^ all) >> 3);
    }
#else
    while (p[e] == c)
        e++;
    return e;
#endif
}
} // namespace

// An earlier run in the chain of a run: its length, its distance (from its end to the end of the
// run), and how many pixels after its end equal those after the end of the run (at most 258).
struct Lz5Chained {
    uint32_t len, dist, ext;
};

// Working arrays of one encoding, kept per thread for the next picture (cleared as each encoding
// needs them, not wholesale): a builder encodes thousands of sprites in a row. Pictures above
// kKeepPixels get arrays of their own.
struct Lz5Scratch {
    static const uint32_t kKeepPixels = 1u << 18;
    std::vector<uint8_t> p;
    std::vector<uint32_t> plan;
    std::vector<uint32_t> cost, runLen, runFirst;
    std::vector<int32_t> nearest, nearest3, nearest4, prevRun, prevRunNext;
    // Last positions by key of three pixels and by hash of four: an entry below `base` is empty,
    // so that one encoding empties them for the next by raising base past its positions. The hash
    // table is kept small enough to stay in the nearest cache: positions sharing a slot only
    // lengthen the chain the parse walks, which checks the four pixels of each.
    std::vector<uint32_t> last3, last4;
    uint32_t base = 1;
    std::vector<Lz5Chained> chain;
    std::vector<Lz5Choice> toks;
    std::vector<uint8_t> shortTop;

    void Size(uint32_t n) {
        if (p.size() < n + 8) {
            p.resize(n + 8);
            plan.resize(n + 1);
            cost.resize(n + 1);
            runLen.resize(n + 3);
            runFirst.resize(n);
            nearest.resize(n);
            nearest3.resize(n);
            nearest4.resize(n);
            prevRun.resize(n);
            prevRunNext.resize(n);
        }
        if (last3.empty()) {
            last3.assign(32768, 0);
            last4.assign(4096, 0);
        }
        if (base > UINT32_MAX - n - 1) {
            std::fill(last3.begin(), last3.end(), 0);
            std::fill(last4.begin(), last4.end(), 0);
            base = 1;
        }
    }
};

uint8_t *LZ5_Encode(const uint8_t *px, int width, int height, int *outLen) {
    uint32_t n;
    if (outLen) *outLen = 0;
    if (!px || !pixel_count(width, height, &n)) return nullptr;
    static thread_local Lz5Scratch kept;
    Lz5Scratch own;
    Lz5Scratch &sc = n <= Lz5Scratch::kKeepPixels ? kept : own;
    sc.Size(n);
    // 8 bytes of padding (never a colour) let matches compare whole words
    uint8_t *p = sc.p.data();
    for (uint32_t k = 0; k < n; k++)
        p[k] = px[k] & 0x1F;
    memset(p + n, 0xFF, 8);
    uint32_t *plan = sc.plan.data(); // the token chosen at each position (lz5_token)
    uint32_t *C = sc.cost.data();    // the cost in bits of the rest of the picture from each position
    // runLen[k]: equal pixels starting at k (uncapped); runFirst[k] for the last pixel k of a run:
    // its first pixel.
    // For a position whose two pixels differ (the last of a run): the nearest earlier position
    // with the same two pixels, with the same three, and with the same hash of four (-1: none).
    // For the start of each run of two or more pixels: the start of the previous such run of its
    // colour, and of its colour followed by the same pixel. (The same-key positions of a pair of
    // equal pixels are exactly the pixels of the runs of that colour but their last.) Only the
    // entries the parse reads are written; the picture is walked run by run.
    uint32_t *runLen = sc.runLen.data(), *runFirst = sc.runFirst.data();
    int32_t *nearest = sc.nearest.data(), *nearest3 = sc.nearest3.data(), *nearest4 = sc.nearest4.data();
    int32_t *prevRun = sc.prevRun.data(), *prevRunNext = sc.prevRunNext.data();
    {
        int32_t last[1024], lastRun[32], lastRunNext[1024];
        std::fill(last, last + 1024, -1);
        std::fill(lastRun, lastRun + 32, -1);
        std::fill(lastRunNext, lastRunNext + 1024, -1);
        uint32_t *last3 = sc.last3.data(), *last4 = sc.last4.data();
        const uint32_t base = sc.base;
        auto take = [base](uint32_t *slot, uint32_t k) {
            uint32_t v = *slot;
            *slot = base + k;
            return v >= base ? (int32_t)(v - base) : -1;
        };
        for (uint32_t S = 0, E; S < n; S = E) {
            const uint8_t c = p[S];
            E = lz5_run_end(p, S);
#if defined(__SSE2__)
            // four at a time: the ones past the run are written again by the next run (or lie
            // in the room after the picture's)
            __m128i left = _mm_sub_epi32(_mm_set1_epi32((int)(E - S)), _mm_setr_epi32(0, 1, 2, 3));
            for (uint32_t k = S; k < E; k += 4) {
                _mm_storeu_si128((__m128i *)&runLen[k], left);
                left = _mm_sub_epi32(left, _mm_set1_epi32(4));
            }
#else
            for (uint32_t k = S; k < E; k++)
                runLen[k] = E - k;
#endif
            runFirst[E - 1] = S;
            if (E - S >= 2) {
                prevRun[S] = lastRun[c];
                lastRun[c] = (int32_t)S;
                prevRunNext[S] = -1;
                if (E < n) {
                    unsigned next = (unsigned)c << 5 | p[E];
                    prevRunNext[S] = lastRunNext[next];
                    lastRunNext[next] = (int32_t)S;
                }
            }
            const uint32_t k = E - 1;
            if (E < n) {
                unsigned key = (unsigned)c << 5 | p[E];
                nearest[k] = last[key];
                last[key] = (int32_t)k;
                nearest3[k] = k + 2 < n ? take(&last3[key << 5 | p[k + 2]], k) : -1;
                nearest4[k] =
                    k + 3 < n
                        ? take(&last4[((key << 10 | (unsigned)p[k + 2] << 5 | p[k + 3]) * 2654435761u) >> 20],
                               k)
                        : -1;
            }
        }
        sc.base = base + n + 1;
    }
    plan[n - 1] = lz5_token(1, 0, TOK_SHORT_RUN);
    C[n] = 0;
    C[n - 1] = 9;
    std::vector<Lz5Chained> &chain = sc.chain;
    for (uint32_t pos = n - 1; pos-- > 0;) {
        const uint32_t R = runLen[pos];
        const uint32_t maxLen = n - pos < 258 ? n - pos : 258;
        if (R >= 2 && pos > 0 && p[pos - 1] == p[pos]) {
            // Inside a run, not at its start: the walk meets the run's pixels E - 2 down to S + 1
            // one after the other, and takes them here in one go. At each: the runs, the previous
            // pixel (distance 1, matching the rest of the run, or 258 pixels), then, while the match
            // can grow, the earlier runs of the same colour followed by the same pixel (the chain of
            // this run), each aligned on its end: exactly the options the general search below
            // finds here, in its order.
            // (the position in a local of its own: the general search's lambdas keep `pos` in memory)
            uint32_t at = pos;
            const uint32_t E = at + R;
            const uint32_t S = runFirst[E - 1];
            // The chain, with how far the pixels after each run match those after this one. Its
            // run ending at e lies at the distance E - e from every pixel of this run (aligned on
            // the ends), so only the runs within 1024 of E are kept: the nearest first, and each
            // in reach of every pixel of this run. (A run that stops at the picture's end has none.)
            chain.clear();
            if (E < n) {
                const uint32_t most = n - E < 258 ? n - E : 258;
                for (int32_t rs = prevRunNext[S]; rs >= 0; rs = prevRunNext[rs]) {
                    const uint32_t e = (uint32_t)rs + runLen[rs];
                    if (E - e > 1024) break;
                    const Lz5Chained c{e - (uint32_t)rs, E - e, lz5_match(&p[e], &p[E], most)};
                    // a run that a nearer one matches as far and outlasts never offers anything:
                    // whenever it is reached, the nearer one has made the longest match at least
                    // as long as its own
                    bool covered = false;
                    for (const Lz5Chained &k : chain)
                        covered |= k.ext >= c.ext && k.len >= c.len;
                    if (!covered) chain.push_back(c);
                }
            }
            // the runs of the chain still as long as the rest of this one (R only grows)
            Lz5Chained *const chainBegin = chain.data();
            Lz5Chained *chainEnd = chainBegin + chain.size();
            uint32_t shortest = UINT32_MAX, widest = 0; // and the farthest any matches after it
            for (const Lz5Chained *c = chainBegin; c != chainEnd; c++) {
                shortest = c->len < shortest ? c->len : shortest;
                widest = c->ext > widest ? c->ext : widest;
            }
            uint32_t next = C[at + 1];
            bool chained = true;
            for (;; at--) {
                const uint32_t R = E - at;
                if (R > shortest) {
                    Lz5Chained *to = chainBegin;
                    shortest = UINT32_MAX;
                    widest = 0;
                    for (const Lz5Chained *c = chainBegin; c != chainEnd; c++)
                        if (c->len >= R) {
                            *to++ = *c;
                            shortest = c->len < shortest ? c->len : shortest;
                            widest = c->ext > widest ? c->ext : widest;
                        }
                    chainEnd = to;
                }
                // no run of the chain lasts as long as the rest of this one, nor will farther on
                if (chainEnd == chainBegin) break;
                const uint32_t maxLen = n - at < 258 ? n - at : 258;
                // the options after the first (one pixel as a run): the first cheapest of them
                // replaces that one when strictly cheaper, as it would one after the other. The cost
                // from the pixel after is the one just found, which all of this does not wait for.
                uint32_t cost = UINT32_MAX, token = 0;
                auto offer = [&](uint32_t len, uint32_t extra, uint32_t withToken) {
                    const uint32_t c = C[at + len] + extra;
                    const bool cheaper = c < cost;
                    cost = cheaper ? c : cost;
                    token = cheaper ? withToken : token;
                };
                if (R >= 8) {
                    const uint32_t r = R < 263 ? R : 263;
                    offer(r, 17, lz5_token(r, 0, TOK_LONG_RUN));
                    offer(7, 9, lz5_token(7, 0, TOK_SHORT_RUN));
                    const uint32_t s = R < 64 ? R : 64;
                    offer(s, 15, lz5_token(s, 1, TOK_SHORT_REF));
                } else {
                    offer(R, 9, lz5_token(R, 0, TOK_SHORT_RUN));
                }
                // R < maxLen here whenever the chain has runs (E < n, and R < 258 as maxLen <= 258);
                // as the match is at least R the shortest new lengths are always longest + 1
                uint32_t longest = R;
                for (const Lz5Chained *c = chainBegin; c != chainEnd && longest < maxLen; c++) {
                    const uint32_t ext = c->ext < maxLen - R ? c->ext : maxLen - R;
                    const uint32_t m = R + ext;
                    if (m <= longest) continue;
                    if (c->dist <= 256) {
                        if (longest < 64) {
                            const uint32_t top = m < 64 ? m : 64;
                            offer(top, 15, lz5_token(top, c->dist, TOK_SHORT_REF));
                        }
                        if (m >= 65) offer(m, 25, lz5_token(m, c->dist, TOK_LONG_REF));
                    } else {
                        offer(m, 25, lz5_token(m, c->dist, TOK_LONG_REF));
                    }
                    longest = m;
                }
                // the first offer within the run (a run to its end, or one of seven) costs no
                // more than the pixel alone, as the cost of the rest never rises: the pixel alone
                // only keeps its place on a tie, and the cost does not wait for the one before
                const bool other = cost < next + 9;
                const uint32_t won = token;
                token = other ? token : lz5_token(1, 0, TOK_SHORT_RUN);
                next = cost;
                plan[at] = token;
                C[at] = cost;
                if (at == S + 1) {
                    chained = false;
                    break;
                }
                // While the rest of the run is under 8 pixels, every run of the chain lasts as long
                // and every match stays within 64 pixels, each option from the next pixel ends where
                // the same one from this pixel does, one pixel longer, at the same cost: the same
                // option wins, and the pixel alone no longer ties with it.
                if (R < 8 && R <= shortest && R + widest <= 64) {
                    for (uint32_t r = R + 1; r < 8 && r <= shortest && r + widest <= 64; r++) {
                        at--;
                        plan[at] = won + (r - R);
                        C[at] = cost;
                        if (at == S + 1) break;
                    }
                    if (at == S + 1) {
                        chained = false;
                        break;
                    }
                }
            }
            if (!chained) {
                pos = at;
                continue;
            }
            // The rest of the run without the chain: the same choice among the runs alone. Under 8
            // pixels the run to the end of this one always costs the bits after it and 9.
            const uint32_t toEnd = C[E] + 9;
            for (;; at--) {
                const uint32_t R = E - at;
                uint32_t cost, token;
                if (R < 8) {
                    cost = toEnd;
                    token = lz5_token(R, 0, TOK_SHORT_RUN);
                } else if (R <= 64) {
                    // the reference to the pixel before costs 2 bits less than the long run to the
                    // same end, and replaces seven pixels as a run only when strictly cheaper
                    const uint32_t seven = C[at + 7] + 9;
                    const bool short7 = seven <= toEnd + 6;
                    cost = short7 ? seven : toEnd + 6;
                    token = short7 ? lz5_token(7, 0, TOK_SHORT_RUN) : lz5_token(R, 1, TOK_SHORT_REF);
                } else {
                    const uint32_t r = R < 263 ? R : 263, s = R < 64 ? R : 64;
                    cost = C[at + r] + 17;
                    token = lz5_token(r, 0, TOK_LONG_RUN);
                    const uint32_t seven = C[at + 7] + 9;
                    if (seven < cost) {
                        cost = seven;
                        token = lz5_token(7, 0, TOK_SHORT_RUN);
                    }
                    const uint32_t near = C[at + s] + 15;
                    if (near < cost) {
                        cost = near;
                        token = lz5_token(s, 1, TOK_SHORT_REF);
                    }
                }
                token = cost < next + 9 ? token : lz5_token(1, 0, TOK_SHORT_RUN);
                next = cost;
                plan[at] = token;
                C[at] = cost;
                if (at == S + 1) break;
            }
            pos = at;
            continue;
        }
        Lz5Choice best{C[pos + 1] + 9, 1, 0, TOK_SHORT_RUN};
        // The cheapest of the lengths lo..hi at `extra` bits (the longest among equals) replaces
        // the choice when strictly cheaper. The plan never costs more from a later position than
        // from an earlier one (a token from pos shortened by its first pixel is an option from
        // pos + 1 at no more bits, or two one-pixel runs for a three-pixel long reference), so
        // that length is hi.
        auto tryLengths = [&](uint32_t hi, uint32_t extra, uint16_t dist, uint8_t mode) {
            const uint32_t cost = C[pos + hi] + extra;
            if (cost < best.cost) best = Lz5Choice{cost, (uint16_t)hi, dist, mode};
        };
        uint32_t r = R < 263 ? R : 263;
        if (r >= 8) tryLengths(r, 17, 0, TOK_LONG_RUN);
        if (r >= 2) tryLengths(r < 7 ? r : 7, 9, 0, TOK_SHORT_RUN);
        uint32_t longest = 1;
        // one candidate (already slid), tried only while a longer match is possible
        auto tryCandidate = [&](uint32_t cand) TK_ALWAYS_INLINE {
            uint32_t dist = pos - cand;
            // quick rejection: the byte at the current best length must match
            if (p[cand + longest] != p[pos + longest]) return;
            // both start with the same colour: runs of different lengths match as far as the
            // shorter one, runs of the same length go on comparing after them
            uint32_t rc = runLen[cand], m;
            if (rc != R)
                m = rc < R ? rc : R;
            else
                m = R >= maxLen ? maxLen : R + lz5_match(&p[cand + R], &p[pos + R], maxLen - R);
            if (m > maxLen) m = maxLen;
            if (m <= longest) return;
            // short references first (within 256, up to 64), then long ones; lengths up to 7
            // within the run are left to the runs, and so are all lengths within it at 25 bits
            if (dist <= 256) {
                uint32_t top = m < 64 ? m : 64;
                uint32_t lo = longest + 1 > (r < 7 ? r : 7) + 1 ? longest + 1 : (r < 7 ? r : 7) + 1;
                if (lo <= top) tryLengths(top, 15, (uint16_t)dist, TOK_SHORT_REF);
            }
            uint32_t lo = longest + 1;
            if (lo < 3) lo = 3;
            if (lo < r + 1) lo = r + 1;
            if (dist <= 256 && lo < 65) lo = 65;
            if (lo <= m) tryLengths(m, 25, (uint16_t)dist, TOK_LONG_REF);
            longest = m;
        };
        if (R == 1) {
            // two different pixels: no candidate slides. Each candidate with the same two pixels
            // matches two or more, so after the first only those with the same three can do
            // better, and after one of those only those with the same four (a hashed chain,
            // checked). `done`: the candidates from there on are tried.
            auto inReach = [&](int32_t q) { return q >= 0 && pos - (uint32_t)q <= 1024 && longest < maxLen; };
            int32_t done = (int32_t)pos;
            for (int32_t q = nearest[pos]; inReach(q) && longest < 2; q = nearest[q]) {
                tryCandidate((uint32_t)q);
                done = q;
            }
            int32_t q = nearest3[pos];
            while (q >= done)
                q = nearest3[q];
            for (; inReach(q) && longest < 3; q = nearest3[q]) {
                tryCandidate((uint32_t)q);
                done = q;
            }
            uint32_t four;
            memcpy(&four, &p[pos], 4);
            q = nearest4[pos];
            while (q >= done)
                q = nearest4[q];
            for (; inReach(q); q = nearest4[q]) {
                uint32_t other;
                memcpy(&other, &p[q], 4);
                if (other == four) tryCandidate((uint32_t)q);
            }
        } else {
            // Inside a run of R pixels the candidates are the pixels of earlier runs of the same
            // colour but their last. A candidate q of a run [S, E) whose rest E - q is shorter than
            // R slides back to max(E - R, S, pos - lim), lim 256 when q is within 256 and 1024
            // otherwise: all such q of one run land on at most two places, the first of each
            // group decides. The candidate X = E - R matches R pixels or more, so once it is tried
            // the farther ones of the run (R or fewer) cannot beat it. In the run of pos itself
            // the nearest pixel matches R (or maxLen) and no other one can do better. (Here pos
            // is the start of its run: the pixels after it are taken above.)
            // Once R pixels match, only a run followed by the same pixel as this run (at pos + R)
            // can match more: from then on the walk follows the runs of this colour and that next
            // pixel, the chain of this run (`next`: the first of the chain not yet passed).
            int32_t rs = prevRun[pos], next = prevRunNext[pos];
            while (rs >= 0 && longest < maxLen) {
                int64_t s = rs, e = s + runLen[rs], at = pos;
                int64_t qmax = e - 2;
                if (at - qmax > 1024) break;
                int64_t qmin = s > at - 1024 ? s : at - 1024;
                int64_t x = e - (int64_t)R;
                int64_t lo = qmin > x + 1 ? qmin : x + 1; // candidates that slide: x < q
                // a slid candidate matches fewer than R pixels unless it lands on x, tried next
                if (lo <= qmax && longest < R) {
                    int64_t base = x > s ? x : s;
                    if (at - qmax <= 256) {
                        int64_t c = base > at - 256 ? base : at - 256;
                        tryCandidate((uint32_t)c);
                    }
                    int64_t far = qmax < at - 257 ? qmax : at - 257;
                    if (far >= lo && longest < maxLen) {
                        int64_t c = base > at - 1024 ? base : at - 1024;
                        tryCandidate((uint32_t)c);
                    }
                }
                if (x >= qmin && x <= qmax && longest < maxLen) tryCandidate((uint32_t)x);
                if (longest >= R && p[e] == p[pos + R]) {
                    rs = prevRunNext[rs];
                    continue;
                }
                if (longest < R) {
                    rs = prevRun[rs];
                    continue;
                }
                // after a switch on a run followed by another pixel: on to the nearest farther one
                // that fits (if a run on the way is out of reach, so is that one)
                while (next >= rs)
                    next = prevRunNext[next];
                rs = next;
            }
        }
        plan[pos] = lz5_token(best.len, best.dist, best.mode);
        C[pos] = best.cost;
    }

    // write the tokens from the first pixel on
    std::vector<Lz5Choice> &toks = sc.toks;
    toks.clear();
    for (uint32_t pos = 0; pos < n;) {
        const uint32_t token = plan[pos];
        Lz5Choice t{0, (uint16_t)(token & 0x1FF), (uint16_t)(token >> 9 & 0x7FF), (uint8_t)(token >> 20)};
        if (t.len == 0) {
            fprintf(stderr, "Fatal error: table length 0 (mode %d) at offset %d (of %d)\n", t.mode, (int)pos,
                    (int)n);
            return nullptr;
        }
        if (t.mode == TOK_SHORT_REF && (t.len > 64 || t.dist > 256)) t.mode = TOK_LONG_REF;
        toks.push_back(t);
        pos += t.len;
    }
    bool ok = true;
    // short references: every fourth spreads its distance over the top bits of the four
    // (shortTop: those bits of each, and bit 0 set on the fourth, which has no distance byte)
    std::vector<uint8_t> &shortTop = sc.shortTop;
    shortTop.assign(toks.size(), 0);
    {
        size_t group[4];
        int inGroup = 0;
        for (size_t k = 0; k < toks.size(); k++) {
            if (toks[k].mode != TOK_SHORT_REF) continue;
            group[inGroup++] = k;
            if (inGroup == 4) {
                uint8_t rr = (uint8_t)(toks[group[3]].dist - 1);
                shortTop[group[0]] = rr & 0xC0;
                shortTop[group[1]] = (uint8_t)((rr & 0x30) << 2);
                shortTop[group[2]] = (uint8_t)((rr & 0x0C) << 4);
                shortTop[group[3]] = (uint8_t)((rr & 0x03) << 6 | 1);
                inGroup = 0;
            }
        }
    }
    OutBufWriter w;
    if (!frame_begin(&w, n)) return nullptr;
    uint32_t at = 0;
    for (size_t g = 0; g < toks.size() && ok; g += 8) {
        size_t end = g + 8 < toks.size() ? g + 8 : toks.size();
        uint8_t ctrl = 0;
        for (size_t k = g; k < end; k++)
            if (toks[k].mode >= TOK_SHORT_REF) ctrl |= (uint8_t)(1u << (k - g));
        ok = OutBuf_PutByte(&w, ctrl);
        for (size_t k = g; k < end && ok; k++) {
            const Lz5Choice &t = toks[k];
            switch (t.mode) {
            case TOK_SHORT_RUN:
                ok = OutBuf_PutByte(&w, (uint8_t)(t.len << 5 | p[at]));
                break;
            case TOK_LONG_RUN:
                ok = OutBuf_PutByte(&w, p[at]) && OutBuf_PutByte(&w, (uint8_t)(t.len - 8));
                break;
            case TOK_SHORT_REF:
                ok = OutBuf_PutByte(&w, (uint8_t)((shortTop[k] & 0xC0) | (t.len - 1)));
                if (ok && !(shortTop[k] & 1)) ok = OutBuf_PutByte(&w, (uint8_t)(t.dist - 1));
                break;
            case TOK_LONG_REF:
                ok = OutBuf_PutByte(&w, (uint8_t)(((t.dist - 1) >> 2) & 0xC0)) &&
                     OutBuf_PutByte(&w, (uint8_t)((t.dist - 1) & 0xFF)) &&
                     OutBuf_PutByte(&w, (uint8_t)(t.len - 3));
                break;
            default:
                fprintf(stderr, "Got bad mode number %d: shouldn't get here!\n", t.mode);
                ok = false;
            }
            at += t.len;
        }
    }
    if (!ok) {
        OutBuf_Free(w.buf);
        return nullptr;
    }
    return frame_end(&w, outLen);
}

uint8_t *PNG_Encode(const uint8_t *pixels, int width, int height, int depth, int *outLen) {
    if (outLen) *outLen = 0;
    if (depth != 8 && depth != 24 && depth != 32) return nullptr;
    int bpp = (depth + 7) / 8;
    uint64_t size = (uint64_t)(width > 0 ? width : 0) * (uint64_t)bpp * (uint64_t)(height > 0 ? height : 0);
    if (size > 0xFFFFFFFFu) return nullptr;
    size_t pngLen = 0;
    uint8_t *png = Codec_EncodePNG(pixels, width, height, bpp, &pngLen);
    if (!png) return nullptr;
    if (pngLen > (size_t)INT32_MAX - 4) {
        free(png);
        return nullptr;
    }
    uint8_t *rec = (uint8_t *)malloc(pngLen + 4);
    if (!rec) {
        free(png);
        return nullptr;
    }
    for (int k = 0; k < 4; k++)
        rec[k] = (uint8_t)(size >> (8 * k));
    memcpy(rec + 4, png, pngLen);
    free(png);
    if (outLen) *outLen = (int)(pngLen + 4);
    return rec;
}

uint8_t *PNG8_Encode(const uint8_t *px, int w, int h, int *outLen) {
    return PNG_Encode(px, w, h, 8, outLen);
}
uint8_t *PNG24_Encode(const uint8_t *px, int w, int h, int *outLen) {
    return PNG_Encode(px, w, h, 24, outLen);
}
uint8_t *PNG32_Encode(const uint8_t *px, int w, int h, int *outLen) {
    return PNG_Encode(px, w, h, 32, outLen);
}

// Filled by compression code; the codes without a codec stay null.
const SpriteCodecTable g_spriteCodecs = []() constexpr {
    SpriteCodecTable t{};
    t.encode[CODEC_RLE8] = RLE8_Encode;
    t.encode[CODEC_RLE5] = RLE5_Encode;
    t.encode[CODEC_LZ5] = LZ5_Encode;
    t.encode[CODEC_PNG8] = PNG8_Encode;
    t.encode[CODEC_PNG24] = PNG24_Encode;
    t.encode[CODEC_PNG32] = PNG32_Encode;
    t.decode[CODEC_RLE8] = dec_rle8;
    t.decode[CODEC_RLE5] = dec_rle5;
    t.decode[CODEC_LZ5] = dec_lz5;
    t.decode[CODEC_PNG8] = PNG_Decode;
    t.decode[CODEC_PNG24] = PNG_Decode;
    t.decode[CODEC_PNG32] = PNG_Decode;
    return t;
}
();

int Codec_PlausibleSize(int code, size_t encLen, uint64_t announced) {
    if (encLen < 4) return 0;
    uint64_t factor;
    switch (code) {
    case CODEC_RAW:
        factor = 1;
        break;
    case CODEC_RLE8:
        factor = 32;
        break;
    case CODEC_RLE5:
        factor = 128;
        break;
    case CODEC_LZ5:
        factor = 132;
        break;
    case CODEC_PNG8:
    case CODEC_PNG24:
    case CODEC_PNG32:
        factor = 1100;
        break;
    default:
        return 0;
    }
    return announced <= (uint64_t)(encLen - 4) * factor + 64 ? 1 : 0;
}

long Codec_DecodeSprite(int code, const uint8_t *rec, size_t len, uint8_t *out, size_t cap, int width,
                        int height) {
    if (code < 0 || code >= CODEC_COUNT || !g_spriteCodecs.decode[code]) return -1;
    if (width < 1 || height < 1) return -1;
    uint32_t size;
    if (!Codec_RecordSize(rec, len, &size)) return -1;
    uint64_t limit = (uint64_t)width * (uint64_t)height * 4u;
    if (size > limit || size > cap || !Codec_PlausibleSize(code, len, size)) return -1;
    CodecPngInfo expect{(uint32_t)width, (uint32_t)height, 0, 0, 0};
    if (code >= CODEC_PNG8) {
        expect.bytesPerPixel = code == CODEC_PNG8 ? 1 : code == CODEC_PNG24 ? 3 : 4;
        if ((uint64_t)width * height * expect.bytesPerPixel != size) return -1;
    }
    // the bytes after what the stream gives are zeroed below: LZ5 may write them freely
    long got = code == CODEC_LZ5 ? record_decode(lz5_decode_loose, rec, len, out, size)
                                 : g_spriteCodecs.decode[code](rec, len, out, size, &expect);
    if (got < 0) return -1;
    if ((uint32_t)got < size) memset(out + got, 0, size - (uint32_t)got);
    return (long)size;
}
