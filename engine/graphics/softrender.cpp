// Software sprite rasteriser: selection, pixel operations, unscaled, scaled and rotated
// blits into 16-bit 5-6-5 targets, 16.16 fixed point inside every row.
//
// One template instance per geometry, flip and pixel operation, so that the inner loop
// holds only the colour-index test and the operation. Placement and clipping are decided
// before the sprite's pixels are fetched, so a clipped sprite costs no decompression.
#include "engine/graphics/softrender.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TK_SW_AVX2 1
#endif

#include "engine/graphics/drawparams.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/support/util.h"
#include "engine/support/satmath.h"

namespace {

enum OpKind { K_NORMAL, K_OPAQUE, K_ADD, K_SUB, K_WEIGHTED };

// ---------------------------------------------------------------- source and target --

struct Src {
    const SpriteRec *rec;
    int w, h, ax, ay, ncol;
};

struct Ctx {
    const uint8_t *spix;
    const int32_t *srows;
    uint8_t *dbase;
    const int32_t *drows;
    int dpitch;
    const uint16_t *tab;
    uint16_t S[256];
    uint32_t T32[256]; // the table the rows look up, widened for the gathering rows
};

inline uint16_t *dstRow(const Ctx &c, int y) {
    return reinterpret_cast<uint16_t *>(c.dbase +
                                        (c.drows ? c.drows[y] : static_cast<ptrdiff_t>(y) * c.dpitch));
}
inline const uint8_t *srcRow(const Ctx &c, int v) {
    return c.spix + c.srows[v];
}

inline int floorInt(double v) {
    return SatTrunc(std::floor(v));
}
// Truncation to a 64-bit fixed-point value, limited to +-2^46 so that sums and products of
// a few thousand steps cannot overflow (only absurd scales or positions reach the limit).
inline int64_t fix64(double v) {
    const double lim = 70368744177664.0; // 2^46
    if (!(v == v)) return 0;
    if (v >= lim) return static_cast<int64_t>(lim);
    if (v <= -lim) return -static_cast<int64_t>(lim);
    return static_cast<int64_t>(v);
}

// The sprite record of an indexed sprite that can be drawn, or false.
bool srcInfo(SprSet *set, int index, Src &s) {
    const SpriteRec *rec = SprSet_GetSprite(set, index);
    if (!rec) return false;
    if (rec->depth < 1 || rec->depth > 8 || rec->width <= 0 || rec->height <= 0) return false;
    s.rec = rec;
    s.w = rec->width;
    s.h = rec->height;
    s.ax = rec->axisX;
    s.ay = rec->axisY;
    s.ncol = rec->colourCount;
    return true;
}

// Fetches source pixels, target pixels and the colour table. A sprite whose palette slot
// resolves to no palette is not drawn.
bool setup(SprSet *set, int index, const Src &s, Ctx &c) {
    if (g_RenderTarget.bytesPerPixel != 2) return false;
    c.srows = s.rec->rows;
    if (!c.srows) return false;
    c.spix = static_cast<const uint8_t *>(Sprite_GetPixels(set, index));
    if (!c.spix) return false;
    if (!Render_TargetPixels(&c.dbase, &c.drows, &c.dpitch)) return false;
    // Every member needs a colour table: a sprite whose palette does not resolve is skipped.
    Palette *pal = Sprite_DrawPalette(set, index);
    if (!pal) return false;
    c.tab = pal->colourTable;
    return true;
}

// ---------------------------------------------------------------- pixel operations --

inline uint16_t add565(uint32_t d, uint32_t p) {
    uint32_t r = (d & 0xF800) + (p & 0xF800);
    uint32_t g = (d & 0x07E0) + (p & 0x07E0);
    uint32_t b = (d & 0x001F) + (p & 0x001F);
    if (r > 0xF800) r = 0xF800;
    if (g > 0x07E0) g = 0x07E0;
    if (b > 0x001F) b = 0x001F;
    return static_cast<uint16_t>(r | g | b);
}
inline uint16_t sub565(uint32_t d, uint32_t p) {
    int32_t r = static_cast<int32_t>(d & 0xF800) - static_cast<int32_t>(p & 0xF800);
    int32_t g = static_cast<int32_t>(d & 0x07E0) - static_cast<int32_t>(p & 0x07E0);
    int32_t b = static_cast<int32_t>(d & 0x001F) - static_cast<int32_t>(p & 0x001F);
    if (r < 0) r = 0;
    if (g < 0) g = 0;
    if (b < 0) b = 0;
    return static_cast<uint16_t>(r | g | b);
}

// Each operation: op(d, c) applies it to target pixel d for colour index c; op.nz(d, c) does the
// same for a c known not to be 0. kSkipsZero: index 0 leaves the target unchanged.
struct OpNormal {
    static constexpr bool kSkipsZero = true, kLookup = true;
    const uint16_t *t;
    const uint32_t *t32; // the same table widened, or null (see drawRow)
    void nz(uint16_t &d, uint8_t c) const { d = t[c]; }
    void operator()(uint16_t &d, uint8_t c) const {
        if (c) d = t[c];
    }
};
struct OpOpaque {
    static constexpr bool kSkipsZero = false, kLookup = true;
    const uint16_t *t;
    const uint32_t *t32;
    void nz(uint16_t &d, uint8_t c) const { d = t[c]; }
    void operator()(uint16_t &d, uint8_t c) const { d = t[c]; }
};
struct OpAdd {
    static constexpr bool kSkipsZero = true, kLookup = false;
    const uint16_t *t;
    void nz(uint16_t &d, uint8_t c) const { d = add565(d, t[c]); }
    void operator()(uint16_t &d, uint8_t c) const {
        if (c) d = add565(d, t[c]);
    }
};
struct OpSub {
    static constexpr bool kSkipsZero = true, kLookup = false;
    const uint16_t *t;
    void nz(uint16_t &d, uint8_t c) const { d = sub565(d, t[c]); }
    void operator()(uint16_t &d, uint8_t c) const {
        if (c) d = sub565(d, t[c]);
    }
};
// Weighted with dstF 0: the scaled colour replaces the target.
struct OpW0 {
    static constexpr bool kSkipsZero = true, kLookup = true;
    const uint16_t *t;
    const uint32_t *t32;
    void nz(uint16_t &d, uint8_t c) const { d = t[c]; }
    void operator()(uint16_t &d, uint8_t c) const {
        if (c) d = t[c];
    }
};
// Weighted, the target taken at dstF = 128 (halved) or any other factor.
template <bool Half, bool Limit> struct OpW {
    static constexpr bool kSkipsZero = true, kLookup = false;
    const uint16_t *S;
    uint32_t dstF;
    void operator()(uint16_t &d, uint8_t c) const {
        if (c) nz(d, c);
    }
    void nz(uint16_t &d, uint8_t c) const {
        uint32_t s = S[c];
        uint32_t D = d;
        uint32_t r, g, b;
        if (Half) {
            uint32_t T = (D >> 1) & 0x7BEF;
            r = (s & 0xF800) + (T & 0xF800);
            g = (s & 0x07E0) + (T & 0x07E0);
            b = (s & 0x001F) + (T & 0x001F);
        } else {
            r = (s & 0xF800) + ((((D & 0xF800) * dstF) >> 8) & 0xF800);
            g = (s & 0x07E0) + ((((D & 0x07E0) * dstF) >> 8) & 0x07E0);
            b = (s & 0x001F) + ((((D & 0x001F) * dstF) >> 8) & 0x001F);
        }
        if (Limit) {
            if (r > 0xF800) r = 0xF800;
            if (g > 0x07E0) g = 0x07E0;
            if (b > 0x001F) b = 0x001F;
        }
        d = static_cast<uint16_t>(r | g | b);
    }
};

#if TK_SW_AVX2
// Whether the rows of table look-ups may gather with AVX2: the processor has it and it is allowed
// (by default on Intel's processors only: AMD's run a gather as a sequence of plain loads, and the
// rows of plain look-ups draw a dense sprite there in about three quarters of the time).
bool swAvx2() {
    static const bool have = __builtin_cpu_supports("avx2") != 0;
    static const bool quick = __builtin_cpu_is("intel") != 0;
    return have && (g_SWAllowAvx2 > 0 || (g_SWAllowAvx2 < 0 && quick));
}

// A row of table look-ups with AVX2 gathers, 16 pixels at a time: d[k] = t[c] for every source
// index c (Masked: except c = 0, which leaves d[k]); the tail goes pixel by pixel.
template <bool Rev, bool Masked>
__attribute__((target("avx2"))) void gatherRow(const uint8_t *sp, uint16_t *d, int n, const uint32_t *t32,
                                               const uint16_t *t) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int j = 0;
    for (; j + 16 <= n; j += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Rev ? sp - j - 15 : sp + j));
        if (Rev) c = _mm_shuffle_epi8(c, reverse);
        const __m128i transparent = _mm_cmpeq_epi8(c, zero);
        const int m = Masked ? _mm_movemask_epi8(transparent) : 0;
        if (m == 0xFFFF) continue;
        const __m256i lo =
            _mm256_i32gather_epi32(reinterpret_cast<const int *>(t32), _mm256_cvtepu8_epi32(c), 4);
        const __m256i hi = _mm256_i32gather_epi32(reinterpret_cast<const int *>(t32),
                                                  _mm256_cvtepu8_epi32(_mm_srli_si128(c, 8)), 4);
        __m256i px = _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
        __m256i *q = reinterpret_cast<__m256i *>(d + j);
        if (m != 0) px = _mm256_blendv_epi8(px, _mm256_loadu_si256(q), _mm256_cvtepi8_epi16(transparent));
        _mm256_storeu_si256(q, px);
    }
    for (; j < n; ++j) {
        const uint8_t c = Rev ? sp[-j] : sp[j];
        if (!Masked || c) d[j] = t[c];
    }
}
#else
bool swAvx2() {
    return false;
}
#endif

// The widened copy of a colour table for the gathering rows.
void widenTable(const uint16_t *t, uint32_t *t32) {
    for (int i = 0; i < 256; ++i)
        t32[i] = t[i];
}

// One row of n target pixels d[0..n-1] from n source indices: sp[k] for pixel k, or sp[-k] when
// Rev (a horizontally flipped sprite read right to left). Sprites are mostly runs of transparent
// background and of opaque body, so the row goes in blocks of 16 (8 without SSE2): a block of
// index 0 only is skipped, a block without index 0 is drawn without testing, and only the mixed
// blocks test every pixel. Operations that are a plain table look-up gather 16 pixels at once
// when the draw gave them the widened table. The result is that of applying op to every pixel
// in order.
template <bool Rev, class Op> inline void drawRow(const uint8_t *sp, uint16_t *d, int n, const Op &op) {
#if TK_SW_AVX2
    if constexpr (Op::kLookup) {
        if (op.t32) {
            gatherRow<Rev, Op::kSkipsZero>(sp, d, n, op.t32, op.t);
            return;
        }
    }
#endif
    int j = 0;
    if constexpr (Op::kSkipsZero) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; j + 16 <= n; j += 16) {
            const uint8_t *block = Rev ? sp - j - 15 : sp + j;
            const int m = _mm_movemask_epi8(
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(block)), zero));
            if (m == 0xFFFF) continue;
            uint16_t *q = d + j;
            if (m == 0) {
#pragma GCC unroll 16
                for (int k = 0; k < 16; ++k)
                    op.nz(q[k], Rev ? sp[-j - k] : sp[j + k]);
            } else {
#pragma GCC unroll 16
                for (int k = 0; k < 16; ++k)
                    op(q[k], Rev ? sp[-j - k] : sp[j + k]);
            }
        }
#else
        for (; j + 8 <= n; j += 8) {
            uint64_t w;
            memcpy(&w, Rev ? sp - j - 7 : sp + j, 8);
            if (w == 0) continue;
            uint16_t *q = d + j;
            if (((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) == 0) {
#pragma GCC unroll 8
                for (int k = 0; k < 8; ++k)
                    op.nz(q[k], Rev ? sp[-j - k] : sp[j + k]);
            } else {
#pragma GCC unroll 8
                for (int k = 0; k < 8; ++k)
                    op(q[k], Rev ? sp[-j - k] : sp[j + k]);
            }
        }
#endif
    }
    for (; j < n; ++j)
        op(d[j], Rev ? sp[-j] : sp[j]);
}

// The scaled colour table of a weighted draw (built once per visible draw).
void buildScaledTable(Ctx &c, int ncol, int srcF) {
    (void)ncol;
    // Every entry of the 256-entry table is scaled, so that indices at or above the colour
    // count show what a Normal draw would show for them, scaled.
    if (srcF == 256) {
        memcpy(c.S, c.tab, sizeof(c.S));
        return;
    }
    c.S[0] = 0;
    if (srcF == 0) {
        memset(c.S, 0, sizeof(c.S));
        return;
    }
    const uint32_t f = static_cast<uint32_t>(srcF);
    for (int i = 1; i < 256; ++i) {
        uint32_t P = c.tab[i];
        if (srcF == 128) {
            c.S[i] = static_cast<uint16_t>((P >> 1) & 0x7BEF);
        } else {
            c.S[i] = static_cast<uint16_t>(((((P & 0xF800) * f) >> 8) & 0xF800) |
                                           ((((P & 0x07E0) * f) >> 8) & 0x07E0) |
                                           ((((P & 0x001F) * f) >> 8) & 0x001F));
        }
    }
}

// Calls loop(op) with the pixel operation of kind K (the weighted one built for srcF, dstF).
// rows: the loop draws rows (drawRow) of `pixels` target pixels in all, so that a table look-up
// may gather when that pays for widening the table.
template <int K, class Loop>
void withOp(Ctx &c, const Src &s, int srcF, int dstF, Loop &&loop, bool rows = false, int64_t pixels = 0) {
    const bool gather = rows && pixels >= 1024 && swAvx2();
    if constexpr (K == K_NORMAL || K == K_OPAQUE) {
        const uint32_t *t32 = nullptr;
        if (gather) {
            widenTable(c.tab, c.T32);
            t32 = c.T32;
        }
        if constexpr (K == K_NORMAL)
            loop(OpNormal{c.tab, t32});
        else
            loop(OpOpaque{c.tab, t32});
    } else if constexpr (K == K_ADD) {
        loop(OpAdd{c.tab});
    } else if constexpr (K == K_SUB) {
        loop(OpSub{c.tab});
    } else {
        buildScaledTable(c, s.ncol, srcF);
        // Without limiting only when the two weights cannot overflow a field.
        const bool limit = !(srcF >= 0 && dstF >= 0 && srcF + dstF <= 256);
        const uint32_t df = static_cast<uint32_t>(dstF);
        if (dstF == 0) {
            const uint32_t *t32 = nullptr;
            if (gather) {
                widenTable(c.S, c.T32);
                t32 = c.T32;
            }
            loop(OpW0{c.S, t32});
        } else if (dstF == 128) {
            if (limit)
                loop(OpW<true, true>{c.S, df});
            else
                loop(OpW<true, false>{c.S, df});
        } else {
            if (limit)
                loop(OpW<false, true>{c.S, df});
            else
                loop(OpW<false, false>{c.S, df});
        }
    }
}

// Weighted shortcuts: 1 when the pair was handled (drawn by another member or skipped).
enum Shortcut { SC_NONE, SC_NORMAL, SC_ADD, SC_SKIP };
inline Shortcut weightedShortcut(int srcF, int dstF) {
    if (srcF == 256 && dstF == 0) return SC_NORMAL;
    if (srcF == 256 && dstF == 256) return SC_ADD;
    if (srcF == 0 && dstF == 256) return SC_SKIP;
    return SC_NONE;
}

// ---------------------------------------------------------------- unscaled blits --

struct UGeo {
    int r0, r1, skipR;
    int c0, c1, skipC;
};

template <bool FH, bool FV, class Op> void loopUnscaled(const Ctx &c, const Src &s, const UGeo &g, Op op) {
    const int rows = g.r1 - g.r0 + 1;
    const int cols = g.c1 - g.c0 + 1;
    for (int k = 0; k < rows; ++k) {
        const int sv = FV ? s.h - 1 - g.skipR - k : g.skipR + k;
        const uint8_t *sr = srcRow(c, sv);
        uint16_t *dr = dstRow(c, g.r0 + k) + g.c0;
        drawRow<FH>(FH ? sr + (s.w - 1 - g.skipC) : sr + g.skipC, dr, cols, op);
    }
}

// Placement and clipping of an unscaled blit; false when nothing is visible.
bool unscaledGeometry(const Src &s, int x, int y, bool FH, bool FV, UGeo &g) {
    const RenderClip &cl = g_RenderClip;
    const int64_t left = FH ? static_cast<int64_t>(x) + s.ax - s.w + 1 : static_cast<int64_t>(x) - s.ax;
    const int64_t top = FV ? static_cast<int64_t>(y) + s.ay - s.h + 1 : static_cast<int64_t>(y) - s.ay;
    if (top >= cl.y2 || top + s.h <= cl.y1 || left >= cl.x2 || left + s.w <= cl.x1) return false;
    int64_t r0 = top, skipR = 0;
    if (top < cl.y1) {
        skipR = cl.y1 - top;
        r0 = cl.y1;
    }
    int64_t r1 = top + s.h - 1;
    if (r1 > cl.y2 - 1) r1 = cl.y2 - 1;
    int64_t c0 = left, skipC = 0;
    if (left < cl.x1) {
        skipC = cl.x1 - left;
        c0 = cl.x1;
    }
    int64_t c1 = left + s.w - 1;
    if (c1 > cl.x2 - 1) c1 = cl.x2 - 1;
    if (r1 - r0 + 1 <= 0 || c1 - c0 + 1 <= 0) return false;
    g.r0 = static_cast<int>(r0);
    g.r1 = static_cast<int>(r1);
    g.skipR = static_cast<int>(skipR);
    g.c0 = static_cast<int>(c0);
    g.c1 = static_cast<int>(c1);
    g.skipC = static_cast<int>(skipC);
    return true;
}

template <int K, bool FH, bool FV>
void blitUnscaled(SprSet *set, int index, int x, int y, int srcF = 256, int dstF = 0) {
    if constexpr (K == K_WEIGHTED) {
        switch (weightedShortcut(srcF, dstF)) {
        case SC_NORMAL:
            blitUnscaled<K_NORMAL, FH, FV>(set, index, x, y);
            return;
        case SC_ADD:
            blitUnscaled<K_ADD, FH, FV>(set, index, x, y);
            return;
        case SC_SKIP:
            return;
        default:
            break;
        }
    }
    Src s;
    if (!srcInfo(set, index, s)) return;
    UGeo g;
    if (!unscaledGeometry(s, x, y, FH, FV, g)) return;
    Ctx c;
    if (!setup(set, index, s, c)) return;
    withOp<K>(
        c, s, srcF, dstF, [&](auto op) { loopUnscaled<FH, FV>(c, s, g, op); }, true,
        static_cast<int64_t>(g.r1 - g.r0 + 1) * (g.c1 - g.c0 + 1));
}

// ---------------------------------------------------------------- scaled blits --

struct SGeo {
    int r0, rEnd, c0, cEnd;
    int baseRow, baseCol;
    int64_t F, H;
    int64_t stepX, stepY;
};

// Computes the first row (column), its 16.16 source fraction and the last row (column)
// along one axis. Returns false when nothing of that axis is visible.
bool scaledAxis(float top, float dh, int height, int clipLo, int clipHi, int64_t step, int &r0out,
                int &rEndOut, int &baseOut, int64_t &Fout) {
    int64_t r0 = floorInt(top);
    int64_t F = 0;
    if (top > static_cast<float>(r0)) {
        if (top - 0.5f > static_cast<float>(r0)) r0 += 1;
        float f =
            static_cast<float>(static_cast<float>(r0) - top) * static_cast<float>(height) / dh * 65536.0f;
        F = fix64(std::floor(static_cast<double>(f)));
    }
    if (r0 < clipLo) {
        float q = static_cast<float>(static_cast<double>((clipLo - r0) * static_cast<int64_t>(height))) / dh;
        float f = q * 65536.0f;
        F += fix64(std::floor(static_cast<double>(f)));
        r0 = clipLo;
    }
    int64_t rEnd = CeilToInt(top + dh - 1.0f);
    if (rEnd > clipHi - 1) rEnd = clipHi - 1;
    if (rEnd < r0) return false;
    while (F < 0 && r0 <= rEnd) {
        F += step;
        r0 += 1;
    }
    if (rEnd - r0 + 1 <= 0) return false;
    baseOut = static_cast<int>(F >> 16);
    Fout = F & 0xFFFF;
    r0out = static_cast<int>(r0);
    rEndOut = static_cast<int>(rEnd);
    return true;
}

// The source column of every destination column is the same on every row: it is stepped once
// per draw. Each source row the scaling shows is expanded once into a row of destination width,
// and every destination row showing it is drawn from that row like an unscaled one.
template <bool FH, bool FV, class Op> void loopScaled(const Ctx &c, const Src &s, const SGeo &g, Op op) {
    const int n = g.cEnd - g.c0 + 1;
    static std::vector<int32_t> s_cols; // main thread only, like every draw
    static std::vector<uint8_t> s_row;
    if (s_cols.size() < static_cast<size_t>(n)) {
        s_cols.resize(static_cast<size_t>(n));
        s_row.resize(static_cast<size_t>(n));
    }
    int32_t *cols = s_cols.data();
    uint8_t *row = s_row.data();
    {
        int64_t h = g.H;
        int col = FH ? s.w - 1 - g.baseCol : g.baseCol;
        for (int x = 0; x < n; ++x) {
            cols[x] = col;
            h += g.stepX;
            if (FH)
                col -= static_cast<int>(h >> 16);
            else
                col += static_cast<int>(h >> 16);
            h &= 0xFFFF;
        }
    }
    int64_t F = g.F;
    int expanded = -1; // the source row held in row[]
    for (int r = g.r0; r <= g.rEnd; ++r) {
        while (g.baseRow + (F >> 16) >= s.h)
            F -= 65536;
        int sv = static_cast<int>(g.baseRow + (F >> 16));
        if (FV) sv = s.h - 1 - sv;
        if (sv != expanded) {
            const uint8_t *sr = srcRow(c, sv);
            for (int x = 0; x < n; ++x)
                row[x] = sr[cols[x]];
            expanded = sv;
        }
        drawRow<false>(row, dstRow(c, r) + g.c0, n, op);
        F += g.stepY;
    }
}

// Placement, clipping and 16.16 stepping of a scaled blit; false when nothing is visible.
bool scaledGeometry(const Src &s, float x, float y, float dw, float dh, bool FH, bool FV, SGeo &g) {
    const float wf = static_cast<float>(s.w), hf = static_cast<float>(s.h);
    const RenderClip &cl = g_RenderClip;
    const float left =
        FH ? x - static_cast<float>(s.w - s.ax) * dw / wf + 1.0f : x - static_cast<float>(s.ax) * dw / wf;
    const float top =
        FV ? y - static_cast<float>(s.h - s.ay) * dh / hf + 1.0f : y - static_cast<float>(s.ay) * dh / hf;
    if (top >= static_cast<float>(cl.y2) || top + dh - 0.5f <= static_cast<float>(cl.y1) ||
        left >= static_cast<float>(cl.x2) || left + dw - 0.5f <= static_cast<float>(cl.x1))
        return false;
    g.stepX = fix64(static_cast<float>(static_cast<int64_t>(s.w) * 65536) / dw);
    g.stepY = fix64(static_cast<float>(static_cast<int64_t>(s.h) * 65536) / dh);
    if (!scaledAxis(top, dh, s.h, cl.y1, cl.y2, g.stepY, g.r0, g.rEnd, g.baseRow, g.F)) return false;
    if (!scaledAxis(left, dw, s.w, cl.x1, cl.x2, g.stepX, g.c0, g.cEnd, g.baseCol, g.H)) return false;
    int64_t cols = static_cast<int64_t>(g.cEnd) - g.c0 + 1;
    const int64_t rows = static_cast<int64_t>(g.rEnd) - g.r0 + 1;
    if (g.baseCol + (((cols - 1) * g.stepX + g.H) >> 16) >= s.w) g.stepX -= 1;
    if (g.baseRow + (((rows - 1) * g.stepY + g.F) >> 16) >= s.h) g.stepY -= 1;
    if (g.stepX < 0) g.stepX = 0;
    if (g.stepY < 0) g.stepY = 0;
    // Columns that would still sample past the sprite's right edge are dropped, so that no
    // read leaves the row.
    if (g.baseCol >= s.w) return false;
    while (cols > 0 && g.baseCol + (((cols - 1) * g.stepX + g.H) >> 16) >= s.w) {
        --cols;
        --g.cEnd;
    }
    if (cols <= 0) return false;
    return true;
}

template <int K, bool FH, bool FV>
void blitScaled(SprSet *set, int index, float x, float y, float dw, float dh, int srcF = 256, int dstF = 0) {
    if (!(dw > 0.0f) || !(dh > 0.0f)) return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dw) || !std::isfinite(dh)) return;
    if constexpr (K == K_WEIGHTED) {
        switch (weightedShortcut(srcF, dstF)) {
        case SC_NORMAL:
            blitScaled<K_NORMAL, FH, FV>(set, index, x, y, dw, dh);
            return;
        case SC_ADD:
            blitScaled<K_ADD, FH, FV>(set, index, x, y, dw, dh);
            return;
        case SC_SKIP:
            return;
        default:
            break;
        }
    }
    Src s;
    if (!srcInfo(set, index, s)) return;
    const float wf = static_cast<float>(s.w), hf = static_cast<float>(s.h);
    if (std::fabs(wf - dw) < 0.001f && std::fabs(hf - dh) < 0.001f) {
        blitUnscaled<K, FH, FV>(set, index, SatTrunc(x), SatTrunc(y), srcF, dstF);
        return;
    }
    SGeo g;
    if (!scaledGeometry(s, x, y, dw, dh, FH, FV, g)) return;
    Ctx c;
    if (!setup(set, index, s, c)) return;
    withOp<K>(
        c, s, srcF, dstF, [&](auto op) { loopScaled<FH, FV>(c, s, g, op); }, true,
        static_cast<int64_t>(g.rEnd - g.r0 + 1) * (g.cEnd - g.c0 + 1));
}

// ---------------------------------------------------------------- rotated blits --

template <int K>
void drawAxisForRotated(SprSet *set, int index, float x, float y, float sx, float sy, int srcF, int dstF) {
    if constexpr (K == K_NORMAL) {
        Sprite_DrawScaled(index, set, x, y, sx, sy);
    } else if constexpr (K == K_ADD) {
        Sprite_DrawScaledAdd(index, set, x, y, sx, sy);
    } else if constexpr (K == K_SUB) {
        Sprite_DrawScaledSub(index, set, x, y, sx, sy);
    } else {
        Sprite_DrawScaledAddFactors(index, set, x, y, sx, sy, srcF, dstF);
    }
}

// The turned rectangle of a rotated blit: anchor, fixed-point sine and cosine, per-pixel source
// steps, the rows it spans and its left and right edges (16.16 columns relative to the anchor).
enum { RG_NOTHING, RG_AXIS, RG_ROTATED };
struct RGeo {
    float axisSx, axisSy; // RG_AXIS: the scales of the axis-aligned draw that replaces the turn
    int X0, Y0, SX, SY;
    int64_t sinT, cosT, du, dv;
    int64_t rowT, rowL, rowR, rowB; // rows of the top, left, right and bottom vertices
    int64_t slopeL, slopeR;
    int64_t leftE0, rightE0; // edges at the top vertex's row
    int64_t rFirst, rLast;   // rows drawn (clipped)
    int64_t leftE, rightE;   // edges at row rFirst
};

// RG_NOTHING when nothing is drawn, RG_AXIS when the angle is drawn without turning (axisSx and
// axisSy set), RG_ROTATED for the scan.
int rotatedGeometry(SprSet *set, int index, float x, float y, float angle, float scaleX, float scaleY,
                    float ssx, float ssy, bool Mirror, RGeo &g) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) return RG_NOTHING;
    const int X0 = floorInt(static_cast<float>(x + 0.5f));
    const int Y0 = floorInt(static_cast<float>(y + 0.5f));
    const int SX = SatTrunc(scaleX * 1024.0f);
    const int SY = SatTrunc(scaleY * 1024.0f);
    if (SX == 0 || SY == 0) return RG_NOTHING;
    // A zero (or negative, or unusable) screen scale draws nothing: the scan divides by it.
    if (!(ssx > 0.0f) || !(ssy > 0.0f) || !std::isfinite(ssx) || !std::isfinite(ssy)) return RG_NOTHING;
    int A = SatTrunc(angle * 8.0f) % 2880;
    if (A < 0) A += 2880;
    if (A == 0 || A == 1440) {
        float sx = scaleX * ssx, sy = scaleY * ssy;
        if (A == 1440) {
            if (Mirror) {
                sy = -sy;
            } else {
                sx = -sx;
                sy = -sy;
            }
        } else if (Mirror) {
            sx = -sx;
        }
        g.axisSx = sx;
        g.axisSy = sy;
        return RG_AXIS;
    }
    Src s;
    if (!srcInfo(set, index, s)) return RG_NOTHING;
    const int32_t *sine = g_SineTable;
    if (!sine) return RG_NOTHING;
    const int64_t sinT = sine[A];
    const int64_t cosT = sine[(A + 720) % 2880];
    const float cf = static_cast<float>(cosT) / 1024.0f;
    const float sf = static_cast<float>(sinT) / 1024.0f;
    g.X0 = X0;
    g.Y0 = Y0;
    g.SX = SX;
    g.SY = SY;
    g.sinT = sinT;
    g.cosT = cosT;
    g.du = fix64(static_cast<double>((cosT * 65536) / SX) / ssx);
    g.dv = fix64(static_cast<double>((sinT * 65536) / SY) / ssx);

    struct Corner {
        float xs;
        int row;
    };
    auto corner = [&](int px, int py) {
        float X = static_cast<float>(px) * scaleX;
        float Y = static_cast<float>(py) * scaleY;
        Corner k;
        k.xs = X * cf + Y * sf;
        k.row = RoundToInt((Y * cf - X * sf) * ssy);
        return k;
    };
    Corner P[4] = {corner(-s.ax, -s.ay), corner(s.w - 1 - s.ax, -s.ay),
                   corner(s.w - 1 - s.ax, s.h - 1 - s.ay), corner(-s.ax, s.h - 1 - s.ay)};
    const int q = A / 720;
    const Corner &L = P[q % 4];
    const Corner &T = P[(q + 1) % 4];
    const Corner &R = P[(q + 2) % 4];
    const Corner &B = P[(q + 3) % 4];

    int64_t slopeL, slopeR, leftE, rightE;
    if (T.row == L.row || T.row == R.row) {
        slopeL = slopeR = 0;
        leftE = fix64(static_cast<double>(ssx) * 65536.0 * L.xs);
        rightE = fix64(static_cast<double>(ssx) * 65536.0 * R.xs);
    } else {
        slopeL = std::llabs(
            fix64(static_cast<double>(T.xs - L.xs) * 65536.0 * ssx / (static_cast<double>(T.row) - L.row)));
        slopeR = std::llabs(
            fix64(static_cast<double>(R.xs - T.xs) * 65536.0 * ssx / (static_cast<double>(T.row) - R.row)));
        leftE = rightE = fix64(static_cast<double>(ssx) * 65536.0 * T.xs);
    }
    g.rowT = T.row;
    g.rowL = L.row;
    g.rowR = R.row;
    g.rowB = B.row;
    g.slopeL = slopeL;
    g.slopeR = slopeR;
    g.leftE0 = leftE;
    g.rightE0 = rightE;
    const RenderClip &cl = g_RenderClip;
    int64_t rFirst = T.row;
    int64_t rLast = B.row;
    if (rLast > static_cast<int64_t>(cl.y2) - Y0 - 1) rLast = static_cast<int64_t>(cl.y2) - Y0 - 1;
    // Rows above the clip rectangle: the edges are stepped in one go.
    const int64_t clipTopRow = static_cast<int64_t>(cl.y1) - Y0;
    if (rFirst < clipTopRow) {
        const int64_t n = clipTopRow - rFirst;
        int64_t aL = L.row - rFirst; // steps taken while r < row(L)
        if (aL < 0) aL = 0;
        if (aL > n) aL = n;
        int64_t aR = R.row - rFirst;
        if (aR < 0) aR = 0;
        if (aR > n) aR = n;
        leftE = fix64(static_cast<double>(leftE) - static_cast<double>(slopeL) * aL +
                      static_cast<double>(slopeR) * (n - aL));
        rightE = fix64(static_cast<double>(rightE) + static_cast<double>(slopeR) * aR -
                       static_cast<double>(slopeL) * (n - aR));
        rFirst = clipTopRow;
    }
    if (rFirst > rLast) return RG_NOTHING;
    g.rFirst = rFirst;
    g.rLast = rLast;
    g.leftE = leftE;
    g.rightE = rightE;
    return RG_ROTATED;
}

template <int K, bool Mirror>
void blitRotated(SprSet *set, int index, float x, float y, float angle, float scaleX, float scaleY, float ssx,
                 float ssy, int srcF = 256, int dstF = 0) {
    if constexpr (K == K_WEIGHTED) {
        switch (weightedShortcut(srcF, dstF)) {
        case SC_NORMAL:
            blitRotated<K_NORMAL, Mirror>(set, index, x, y, angle, scaleX, scaleY, ssx, ssy);
            return;
        case SC_ADD:
            blitRotated<K_ADD, Mirror>(set, index, x, y, angle, scaleX, scaleY, ssx, ssy);
            return;
        case SC_SKIP:
            return;
        default:
            break;
        }
    }
    RGeo g;
    const int kind = rotatedGeometry(set, index, x, y, angle, scaleX, scaleY, ssx, ssy, Mirror, g);
    if (kind == RG_AXIS) {
        drawAxisForRotated<K>(set, index, x, y, g.axisSx, g.axisSy, srcF, dstF);
        return;
    }
    if (kind != RG_ROTATED) return;
    Src s;
    if (!srcInfo(set, index, s)) return;
    const int X0 = g.X0, Y0 = g.Y0, SX = g.SX, SY = g.SY;
    const int64_t sinT = g.sinT, cosT = g.cosT, du = g.du, dv = g.dv;
    const int64_t rFirst = g.rFirst, rLast = g.rLast;
    const RenderClip &cl = g_RenderClip;
    Ctx c;
    if (!setup(set, index, s, c)) return;

    const int64_t w = s.w, h = s.h;
    const double axU = static_cast<double>(s.ax) * 65536.0;
    const double axV = static_cast<double>(s.ay) * 65536.0;
    auto inside = [&](int64_t u, int64_t v) {
        return (v >> 16) >= 0 && (v >> 16) < h && (u >> 16) >= 0 && (u >> 16) < w;
    };

    withOp<K>(c, s, srcF, dstF, [&](auto op) {
        int64_t le = g.leftE, re = g.rightE;
        for (int64_t r = rFirst; r <= rLast; ++r) {
            int64_t xl = le >> 16, xr = re >> 16;
            if (Mirror) {
                if (xl < static_cast<int64_t>(X0) - cl.x2 + 1) xl = static_cast<int64_t>(X0) - cl.x2 + 1;
                if (xr > static_cast<int64_t>(X0) - cl.x1) xr = static_cast<int64_t>(X0) - cl.x1;
            } else {
                if (xl < static_cast<int64_t>(cl.x1) - X0) xl = static_cast<int64_t>(cl.x1) - X0;
                if (xr > static_cast<int64_t>(cl.x2) - X0 - 1) xr = static_cast<int64_t>(cl.x2) - X0 - 1;
            }
            if (xl <= xr) {
                const double Xp = static_cast<double>(xl) / ssx;
                const double Yp = static_cast<double>(r) / ssy;
                int64_t u =
                    fix64(axU) +
                    fix64((static_cast<double>(cosT) * Xp - static_cast<double>(sinT) * Yp) * 65536.0 / SX);
                int64_t v =
                    fix64(axV) +
                    fix64((static_cast<double>(sinT) * Xp + static_cast<double>(cosT) * Yp) * 65536.0 / SY);
                while (xr >= xl && !inside(u + (xr - xl) * du, v + (xr - xl) * dv))
                    --xr;
                while (xl <= xr && !inside(u, v)) {
                    ++xl;
                    u += du;
                    v += dv;
                }
                if (xl <= xr) {
                    uint16_t *dr = dstRow(c, static_cast<int>(Y0 + r));
                    for (int64_t px = xl; px <= xr; ++px) {
                        const uint8_t *sr = srcRow(c, static_cast<int>(v >> 16));
                        const int64_t tx = Mirror ? X0 - px : X0 + px;
                        op(dr[tx], sr[u >> 16]);
                        u += du;
                        v += dv;
                    }
                }
            }
            if (r < g.rowL)
                le -= g.slopeL;
            else
                le += g.slopeR;
            if (r < g.rowR)
                re += g.slopeR;
            else
                re -= g.slopeL;
        }
    });
}

// ---------------------------------------------------------------- quadrant dispatch --

template <int K>
void drawAxis(SprSet *set, int index, float x, float y, float sx, float sy, int srcF = 256, int dstF = 0) {
    const SpriteRec *rec = SprSet_GetSprite(set, index);
    if (!rec) return;
    const float dw = static_cast<float>(rec->width) * sx;
    const float dh = static_cast<float>(rec->height) * sy;
    constexpr int KF = (K == K_OPAQUE) ? K_NORMAL : K; // flipped draws are always transparent
    if (dw > 0 && dh > 0)
        blitScaled<K, false, false>(set, index, x, y, dw, dh, srcF, dstF);
    else if (dw < 0 && dh > 0)
        blitScaled<KF, true, false>(set, index, x, y, -dw, dh, srcF, dstF);
    else if (dw > 0 && dh < 0)
        blitScaled<KF, false, true>(set, index, x, y, dw, -dh, srcF, dstF);
    else if (dw < 0 && dh < 0)
        blitScaled<KF, true, true>(set, index, x, y, -dw, -dh, srcF, dstF);
}

// The placement of an axis-aligned draw with combined signed scales sx, sy, as the quadrant
// dispatch and the blits decide it.
bool axisPlacement(SprSet *set, int index, float x, float y, float sx, float sy, SWPlacement &out) {
    Src s;
    if (!srcInfo(set, index, s)) return false;
    float dw = static_cast<float>(s.w) * sx;
    float dh = static_cast<float>(s.h) * sy;
    if (!(dw != 0) || !(dh != 0)) return false;
    const bool FH = dw < 0, FV = dh < 0;
    dw = std::fabs(dw);
    dh = std::fabs(dh);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dw) || !std::isfinite(dh)) return false;
    out.cols.flip = FH;
    out.rows.flip = FV;
    const float wf = static_cast<float>(s.w), hf = static_cast<float>(s.h);
    if (std::fabs(wf - dw) < 0.001f && std::fabs(hf - dh) < 0.001f) {
        UGeo g;
        if (!unscaledGeometry(s, SatTrunc(x), SatTrunc(y), FH, FV, g)) return false;
        out.cols.first = g.c0;
        out.cols.last = g.c1;
        out.cols.base = g.skipC;
        out.rows.first = g.r0;
        out.rows.last = g.r1;
        out.rows.base = g.skipR;
        out.cols.frac = out.rows.frac = 0;
        out.cols.step = out.rows.step = 65536;
    } else {
        SGeo g;
        if (!scaledGeometry(s, x, y, dw, dh, FH, FV, g)) return false;
        out.cols.first = g.c0;
        out.cols.last = g.cEnd;
        out.cols.base = g.baseCol;
        out.cols.frac = g.H;
        out.cols.step = g.stepX;
        out.rows.first = g.r0;
        out.rows.last = g.rEnd;
        out.rows.base = g.baseRow;
        out.rows.frac = g.F;
        out.rows.step = g.stepY;
    }
    out.kind = SW_PLACE_AXIS;
    return true;
}

} // namespace

// ==================================================================== public members ==

int g_SWAllowAvx2 = -1;

int CeilToInt(float v) {
    return SatTrunc(std::ceil(static_cast<double>(v)));
}

void SW_DrawSprite(const DrawParams *params, SprSet *set, int index) {
    if (!params || !set) return;
    const int srcF = SatTrunc(params->srcFactor * 256.0f);
    const int dstF = SatTrunc(params->dstFactor * 256.0f);
    if (params->angle == 0.0f) {
        float sx = params->screenScaleX * params->scaleX;
        float sy = params->screenScaleY * params->scaleY;
        if (params->flip & 1) sx = -sx;
        if (params->screenFlip & 1) sx = -sx;
        if (params->flip & 2) sy = -sy;
        if (params->screenFlip & 2) sy = -sy;
        switch (params->blendOp) {
        case 0:
            if (params->alphaBlend)
                SW_DrawAxisNormal(set, index, params->offsetX, params->offsetY, sx, sy);
            else
                SW_DrawAxisOpaque(set, index, params->offsetX, params->offsetY, sx, sy);
            break;
        case 1:
            SW_DrawAxisWeighted(set, index, params->offsetX, params->offsetY, sx, sy, srcF, dstF);
            break;
        case 2:
            SW_DrawAxisSub(set, index, params->offsetX, params->offsetY, sx, sy);
            break;
        default:
            break;
        }
        return;
    }
    DrawParams p = *params;
    DrawParams_FoldIntoAngle(&p);
    const bool mirror = (p.screenFlip & 1) != 0;
    switch (p.blendOp) {
    case 0:
        (mirror ? SW_BlitNormalRotatedMirror : SW_BlitNormalRotated)(
            set, index, p.offsetX, p.offsetY, p.angle, p.scaleX, p.scaleY, p.screenScaleX, p.screenScaleY);
        break;
    case 1:
        (mirror ? SW_BlitWeightedRotatedMirror
                : SW_BlitWeightedRotated)(set, index, p.offsetX, p.offsetY, p.angle, p.scaleX, p.scaleY,
                                          p.screenScaleX, p.screenScaleY, srcF, dstF);
        break;
    case 2:
        (mirror ? SW_BlitSubRotatedMirror : SW_BlitSubRotated)(
            set, index, p.offsetX, p.offsetY, p.angle, p.scaleX, p.scaleY, p.screenScaleX, p.screenScaleY);
        break;
    default:
        break;
    }
}

int SW_Placement(const DrawParams *params, SprSet *set, int index, SWPlacement *out) {
    if (!out) return SW_PLACE_NONE;
    *out = SWPlacement{};
    if (!params || !set) return SW_PLACE_NONE;
    if (params->blendOp < 0 || params->blendOp > 2) return SW_PLACE_NONE;
    if (params->angle == 0.0f) {
        float sx = params->screenScaleX * params->scaleX;
        float sy = params->screenScaleY * params->scaleY;
        if (params->flip & 1) sx = -sx;
        if (params->screenFlip & 1) sx = -sx;
        if (params->flip & 2) sy = -sy;
        if (params->screenFlip & 2) sy = -sy;
        axisPlacement(set, index, params->offsetX, params->offsetY, sx, sy, *out);
        return out->kind;
    }
    DrawParams p = *params;
    DrawParams_FoldIntoAngle(&p);
    const bool mirror = (p.screenFlip & 1) != 0;
    RGeo g;
    const int kind = rotatedGeometry(set, index, p.offsetX, p.offsetY, p.angle, p.scaleX, p.scaleY,
                                     p.screenScaleX, p.screenScaleY, mirror, g);
    if (kind == RG_AXIS) {
        // Drawn through a record of its own: offset and scale, everything else at the defaults.
        axisPlacement(set, index, p.offsetX, p.offsetY, g.axisSx, g.axisSy, *out);
        return out->kind;
    }
    if (kind != RG_ROTATED) return SW_PLACE_NONE;
    SWRotation &r = out->rot;
    r.x0 = g.X0;
    r.y0 = g.Y0;
    r.mirror = mirror;
    r.sx1024 = g.SX;
    r.sy1024 = g.SY;
    r.sinT = g.sinT;
    r.cosT = g.cosT;
    r.du = g.du;
    r.dv = g.dv;
    r.screenScaleX = p.screenScaleX;
    r.screenScaleY = p.screenScaleY;
    r.rowTop = g.rowT;
    r.rowLeft = g.rowL;
    r.rowRight = g.rowR;
    r.rowBottom = g.rowB;
    r.slopeL = g.slopeL;
    r.slopeR = g.slopeR;
    r.leftEdge = g.leftE0;
    r.rightEdge = g.rightE0;
    const RenderClip &cl = g_RenderClip;
    r.spanMin = mirror ? static_cast<int64_t>(g.X0) - cl.x2 + 1 : static_cast<int64_t>(cl.x1) - g.X0;
    r.spanMax = mirror ? static_cast<int64_t>(g.X0) - cl.x1 : static_cast<int64_t>(cl.x2) - g.X0 - 1;
    out->kind = SW_PLACE_ROTATED;
    return out->kind;
}

void SW_DrawAxisNormal(SprSet *set, int index, float x, float y, float sx, float sy) {
    drawAxis<K_NORMAL>(set, index, x, y, sx, sy);
}
void SW_DrawAxisOpaque(SprSet *set, int index, float x, float y, float sx, float sy) {
    drawAxis<K_OPAQUE>(set, index, x, y, sx, sy);
}
void SW_DrawAxisSub(SprSet *set, int index, float x, float y, float sx, float sy) {
    drawAxis<K_SUB>(set, index, x, y, sx, sy);
}
void SW_DrawAxisWeighted(SprSet *set, int index, float x, float y, float sx, float sy, int srcF, int dstF) {
    drawAxis<K_WEIGHTED>(set, index, x, y, sx, sy, srcF, dstF);
}

#define TK_UNSCALED(name, K, FH, FV)                                                                         \
    void name(SprSet *set, int index, int x, int y) {                                                        \
        blitUnscaled<K, FH, FV>(set, index, x, y);                                                           \
    }
TK_UNSCALED(SW_BlitNormal, K_NORMAL, false, false)
TK_UNSCALED(SW_BlitNormalFlipH, K_NORMAL, true, false)
TK_UNSCALED(SW_BlitNormalFlipV, K_NORMAL, false, true)
TK_UNSCALED(SW_BlitNormalFlipHV, K_NORMAL, true, true)
TK_UNSCALED(SW_BlitOpaque, K_OPAQUE, false, false)
TK_UNSCALED(SW_BlitAdd, K_ADD, false, false)
TK_UNSCALED(SW_BlitAddFlipH, K_ADD, true, false)
TK_UNSCALED(SW_BlitAddFlipV, K_ADD, false, true)
TK_UNSCALED(SW_BlitAddFlipHV, K_ADD, true, true)
TK_UNSCALED(SW_BlitSub, K_SUB, false, false)
TK_UNSCALED(SW_BlitSubFlipH, K_SUB, true, false)
TK_UNSCALED(SW_BlitSubFlipV, K_SUB, false, true)
TK_UNSCALED(SW_BlitSubFlipHV, K_SUB, true, true)
#undef TK_UNSCALED

#define TK_UNSCALED_W(name, FH, FV)                                                                          \
    void name(SprSet *set, int index, int x, int y, int srcF, int dstF) {                                    \
        blitUnscaled<K_WEIGHTED, FH, FV>(set, index, x, y, srcF, dstF);                                      \
    }
TK_UNSCALED_W(SW_BlitWeighted, false, false)
TK_UNSCALED_W(SW_BlitWeightedFlipH, true, false)
TK_UNSCALED_W(SW_BlitWeightedFlipV, false, true)
TK_UNSCALED_W(SW_BlitWeightedFlipHV, true, true)
#undef TK_UNSCALED_W

#define TK_SCALED(name, K, FH, FV)                                                                           \
    void name(SprSet *set, int index, float x, float y, float dw, float dh) {                                \
        blitScaled<K, FH, FV>(set, index, x, y, dw, dh);                                                     \
    }
TK_SCALED(SW_BlitNormalScaled, K_NORMAL, false, false)
TK_SCALED(SW_BlitNormalScaledFlipH, K_NORMAL, true, false)
TK_SCALED(SW_BlitNormalScaledFlipV, K_NORMAL, false, true)
TK_SCALED(SW_BlitNormalScaledFlipHV, K_NORMAL, true, true)
TK_SCALED(SW_BlitOpaqueScaled, K_OPAQUE, false, false)
TK_SCALED(SW_BlitAddScaled, K_ADD, false, false)
TK_SCALED(SW_BlitAddScaledFlipH, K_ADD, true, false)
TK_SCALED(SW_BlitAddScaledFlipV, K_ADD, false, true)
TK_SCALED(SW_BlitAddScaledFlipHV, K_ADD, true, true)
TK_SCALED(SW_BlitSubScaled, K_SUB, false, false)
TK_SCALED(SW_BlitSubScaledFlipH, K_SUB, true, false)
TK_SCALED(SW_BlitSubScaledFlipV, K_SUB, false, true)
TK_SCALED(SW_BlitSubScaledFlipHV, K_SUB, true, true)
#undef TK_SCALED

#define TK_SCALED_W(name, FH, FV)                                                                            \
    void name(SprSet *set, int index, float x, float y, float dw, float dh, int srcF, int dstF) {            \
        blitScaled<K_WEIGHTED, FH, FV>(set, index, x, y, dw, dh, srcF, dstF);                                \
    }
TK_SCALED_W(SW_BlitWeightedScaled, false, false)
TK_SCALED_W(SW_BlitWeightedScaledFlipH, true, false)
TK_SCALED_W(SW_BlitWeightedScaledFlipV, false, true)
TK_SCALED_W(SW_BlitWeightedScaledFlipHV, true, true)
#undef TK_SCALED_W

#define TK_ROTATED(name, K, M)                                                                               \
    void name(SprSet *set, int index, float x, float y, float angle, float scaleX, float scaleY, float ssx,  \
              float ssy) {                                                                                   \
        blitRotated<K, M>(set, index, x, y, angle, scaleX, scaleY, ssx, ssy);                                \
    }
TK_ROTATED(SW_BlitNormalRotated, K_NORMAL, false)
TK_ROTATED(SW_BlitNormalRotatedMirror, K_NORMAL, true)
TK_ROTATED(SW_BlitAddRotated, K_ADD, false)
TK_ROTATED(SW_BlitAddRotatedMirror, K_ADD, true)
TK_ROTATED(SW_BlitSubRotated, K_SUB, false)
TK_ROTATED(SW_BlitSubRotatedMirror, K_SUB, true)
#undef TK_ROTATED

void SW_BlitWeightedRotated(SprSet *set, int index, float x, float y, float angle, float scaleX, float scaleY,
                            float ssx, float ssy, int srcF, int dstF) {
    blitRotated<K_WEIGHTED, false>(set, index, x, y, angle, scaleX, scaleY, ssx, ssy, srcF, dstF);
}
void SW_BlitWeightedRotatedMirror(SprSet *set, int index, float x, float y, float angle, float scaleX,
                                  float scaleY, float ssx, float ssy, int srcF, int dstF) {
    blitRotated<K_WEIGHTED, true>(set, index, x, y, angle, scaleX, scaleY, ssx, ssy, srcF, dstF);
}
