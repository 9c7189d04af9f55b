// The LZ5 decoder and encoder as they stood before they were reworked for speed, kept as the
// reference that the reworked ones must match byte for byte (names in namespace lz5ref).
// Changes: the enclosing namespace and the names of the two entry points.
#include "tests/graphics/codecs_reference.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lz5ref {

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

int DecodeLZ5(const uint8_t *src, size_t len, uint8_t *dst, size_t cap, size_t *written) {
    size_t o = 0, i = 0;
    unsigned packet = 0;
    uint8_t ctrl = 0;
    unsigned shortCount = 0;
    uint8_t recycled = 0;
    if (written) *written = 0;
    while (i < len) {
        if ((packet & 7) == 0) {
            ctrl = src[i++];
            if (i >= len) break;
        }
        bool backref = (ctrl >> (packet & 7)) & 1;
        packet++;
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
        size_t l = b & 0x3F;
        size_t h = b >> 6;
        size_t dist, n;
        if (l == 0) {
            if (len - i < 2) break;
            dist = (h << 8 | src[i]) + 1;
            n = (size_t)src[i + 1] + 3;
            i += 2;
        } else {
            n = l + 1;
            if (shortCount == 3) {
                dist = (size_t)(recycled | h) + 1;
                recycled = 0;
                shortCount = 0;
            } else {
                if (i >= len) break;
                dist = (size_t)src[i++] + 1;
                recycled |= (uint8_t)(h << (6 - 2 * shortCount));
                shortCount++;
            }
        }
        if (dist > o) return 0; // reaches before the start of the picture
        if (n > cap - o) return 0;
        copy_back(dst + o, dist, n);
        o += n;
    }
    if (written) *written = o;
    return 1;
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

// LZ5: cost-minimal parse computed from the last pixel backwards.
//
// For each position the options are tried in a fixed order and one replaces the current
// choice only when strictly cheaper: runs from the longest down, then the earlier positions
// with the same two leading pixels, nearest first, each with its lengths from the longest
// down. Keeping this fast without changing a single choice:
//  * "the cheapest of the lengths lo..hi, the longest among equals" is one query on a
//    table of range minima over the costs already computed (positions pos+1 .. pos+263);
//  * a candidate matters only when it matches more than the longest match so far, so
//    candidates that provably cannot are skipped: after the first match of two pixels only
//    positions with the same three, then four, leading pixels are visited; inside a run
//    the candidates of one earlier run of the same colour land on at most three distinct
//    places (below), and once the run's length is matched only earlier runs followed by
//    the same pixel are visited;
//  * matches of runs are measured from the run lengths, the rest a word at a time.
namespace {
enum { TOK_SHORT_RUN = 0, TOK_LONG_RUN = 1, TOK_SHORT_REF = 2, TOK_LONG_REF = 3 };
struct Lz5Choice {
    uint32_t cost;
    uint16_t len;
    uint16_t dist; // 0 for runs
    uint8_t mode;
};

// Range minima of plan costs over a window of 512 positions, filled from the end of the
// picture backwards. An entry packs (cost, ~position) so that the minimum is the cheapest
// cost and, among equal costs, the farthest position (the longest length).
class Lz5CostMinima {
  public:
    Lz5CostMinima() : t_(kLevels * kRing, UINT64_MAX) {}
    void Add(uint32_t i, uint32_t cost) {
        t_[i & kMask] = (uint64_t)cost << 32 | (uint32_t)~i;
        // A span reaching past the end of the picture reads slots no position has been added
        // to yet (they still hold the maximum): its minimum is that of the part inside.
        for (unsigned k = 1; k < kLevels; k++) {
            uint64_t a = t_[(k - 1) * kRing + (i & kMask)];
            uint64_t b = t_[(k - 1) * kRing + ((i + (1u << (k - 1))) & kMask)];
            t_[k * kRing + (i & kMask)] = a < b ? a : b;
        }
    }
    // Cheapest of positions lo..hi (lo <= hi, hi - lo < 256, all added): its cost and position.
    void Min(uint32_t lo, uint32_t hi, uint32_t *cost, uint32_t *at) const {
        uint32_t len = hi - lo + 1;
        unsigned k = 31 - (unsigned)__builtin_clz(len);
        uint64_t a = t_[k * kRing + (lo & kMask)];
        uint64_t b = t_[k * kRing + ((hi - (1u << k) + 1) & kMask)];
        uint64_t v = a < b ? a : b;
        *cost = (uint32_t)(v >> 32);
        *at = ~(uint32_t)v;
    }

  private:
    static const unsigned kLevels = 9; // spans 1 .. 256
    static const uint32_t kRing = 512;
    static const uint32_t kMask = kRing - 1;
    std::vector<uint64_t> t_;
};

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
} // namespace

uint8_t *EncodeLZ5(const uint8_t *px, int width, int height, int *outLen) {
    uint32_t n;
    if (outLen) *outLen = 0;
    if (!px || !pixel_count(width, height, &n)) return nullptr;
    // 8 bytes of padding (never a colour) let matches compare whole words
    std::vector<uint8_t> p(n + 8, 0xFF);
    for (uint32_t k = 0; k < n; k++)
        p[k] = px[k] & 0x1F;
    std::vector<Lz5Choice> plan(n + 1);
    // runLen[k]: equal pixels starting at k (uncapped); runStart[k]: first pixel of k's run
    std::vector<uint32_t> runLen(n), runStart(n);
    for (uint32_t k = n; k-- > 0;)
        runLen[k] = (k + 1 < n && p[k + 1] == p[k]) ? runLen[k + 1] + 1 : 1;
    for (uint32_t k = 0; k < n; k++)
        runStart[k] = (k > 0 && p[k - 1] == p[k]) ? runStart[k - 1] : k;
    // For a position whose two pixels differ: the nearest earlier position with the same two
    // pixels, with the same three, and with the same hash of four. For the start of each run of two or more
    // pixels: the start of the previous such run of its colour, and of its colour followed by the same pixel.
    // (The same-key positions of a pair of equal pixels are exactly the pixels of the runs of that colour but
    // their last.)
    std::vector<int32_t> nearest(n, -1), nearest3(n, -1), nearest4(n, -1), prevRun(n, -1), prevRunNext(n, -1);
    {
        std::vector<int32_t> last(1024, -1), last3(32768, -1), last4(65536, -1), lastRun(32, -1),
            lastRunNext(1024, -1);
        for (uint32_t k = 0; k + 1 < n; k++) {
            unsigned key = (unsigned)p[k] << 5 | p[k + 1];
            if (p[k] != p[k + 1]) {
                nearest[k] = last[key];
                last[key] = (int32_t)k;
                if (k + 2 < n) {
                    unsigned key3 = key << 5 | p[k + 2];
                    nearest3[k] = last3[key3];
                    last3[key3] = (int32_t)k;
                }
                if (k + 3 < n) {
                    unsigned h4 = ((key << 10 | (unsigned)p[k + 2] << 5 | p[k + 3]) * 2654435761u) >> 16;
                    nearest4[k] = last4[h4];
                    last4[h4] = (int32_t)k;
                }
            } else if (runStart[k] == k) {
                prevRun[k] = lastRun[p[k]];
                lastRun[p[k]] = (int32_t)k;
                uint32_t e = k + runLen[k];
                if (e < n) {
                    unsigned next = (unsigned)p[k] << 5 | p[e];
                    prevRunNext[k] = lastRunNext[next];
                    lastRunNext[next] = (int32_t)k;
                }
            }
        }
    }
    Lz5CostMinima minima;
    plan[n].cost = 0;
    minima.Add(n, 0);
    plan[n - 1] = Lz5Choice{9, 1, 0, TOK_SHORT_RUN};
    minima.Add(n - 1, 9);
    for (uint32_t pos = n - 1; pos-- > 0;) {
        Lz5Choice best{plan[pos + 1].cost + 9, 1, 0, TOK_SHORT_RUN};
        // the cheapest length in lo..hi at `extra` bits replaces the choice when strictly cheaper
        auto tryLengths = [&](uint32_t lo, uint32_t hi, uint32_t extra, uint16_t dist, uint8_t mode) {
            uint32_t cost, at;
            minima.Min(pos + lo, pos + hi, &cost, &at);
            if (cost + extra < best.cost) best = Lz5Choice{cost + extra, (uint16_t)(at - pos), dist, mode};
        };
        uint32_t R = runLen[pos];
        uint32_t r = R < 263 ? R : 263;
        if (r >= 8) tryLengths(8, r, 17, 0, TOK_LONG_RUN);
        if (r >= 2) tryLengths(2, r < 7 ? r : 7, 9, 0, TOK_SHORT_RUN);
        uint32_t maxLen = n - pos < 258 ? n - pos : 258;
        uint32_t longest = 1;
        // one candidate (already slid), tried only while a longer match is possible
        auto tryCandidate = [&](uint32_t cand) {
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
                if (lo <= top) tryLengths(lo, top, 15, (uint16_t)dist, TOK_SHORT_REF);
            }
            uint32_t lo = longest + 1;
            if (lo < 3) lo = 3;
            if (lo < r + 1) lo = r + 1;
            if (dist <= 256 && lo < 65) lo = 65;
            if (lo <= m) tryLengths(lo, m, 25, (uint16_t)dist, TOK_LONG_REF);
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
            // the nearest pixel matches R (or maxLen) and no other one can do better.
            uint32_t S = runStart[pos];
            if (S < pos) tryCandidate(pos - 1);
            // Once R pixels match, only a run followed by the same pixel as this run (at pos + R)
            // can match more: from then on the walk follows the runs of this colour and that next
            // pixel, the chain of this run.
            int32_t rs = longest >= R ? prevRunNext[S] : prevRun[S];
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
                rs = prevRun[rs];
                // after a switch on a run followed by another pixel: on to the first one that fits
                while (longest >= R && rs >= 0 && p[rs + runLen[rs]] != p[pos + R]) {
                    if (pos - (rs + runLen[rs] - 2) > 1024) {
                        rs = -1;
                        break;
                    }
                    rs = prevRun[rs];
                }
            }
        }
        plan[pos] = best;
        minima.Add(pos, best.cost);
    }

    // write the tokens from the first pixel on
    std::vector<Lz5Choice> toks;
    for (uint32_t pos = 0; pos < n;) {
        const Lz5Choice &t = plan[pos];
        if (t.len == 0) {
            fprintf(stderr, "Fatal error: table length 0 (mode %d) at offset %d (of %d)\n", t.mode, (int)pos,
                    (int)n);
            return nullptr;
        }
        Lz5Choice w = t;
        if (w.mode == TOK_SHORT_REF && (w.len > 64 || w.dist > 256)) w.mode = TOK_LONG_REF;
        toks.push_back(w);
        pos += t.len;
    }
    bool ok = true;
    // short references: every fourth spreads its distance over the top bits of the four
    std::vector<uint8_t> shortTop(toks.size(), 0);
    std::vector<bool> shortNoDist(toks.size(), false);
    {
        std::vector<size_t> group;
        for (size_t k = 0; k < toks.size(); k++) {
            if (toks[k].mode != TOK_SHORT_REF) continue;
            group.push_back(k);
            if (group.size() == 4) {
                uint8_t rr = (uint8_t)(toks[group[3]].dist - 1);
                shortTop[group[0]] = rr & 0xC0;
                shortTop[group[1]] = (uint8_t)((rr & 0x30) << 2);
                shortTop[group[2]] = (uint8_t)((rr & 0x0C) << 4);
                shortTop[group[3]] = (uint8_t)((rr & 0x03) << 6);
                shortNoDist[group[3]] = true;
                group.clear();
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
                ok = OutBuf_PutByte(&w, (uint8_t)(shortTop[k] | (t.len - 1)));
                if (ok && !shortNoDist[k]) ok = OutBuf_PutByte(&w, (uint8_t)(t.dist - 1));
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

} // namespace lz5ref
