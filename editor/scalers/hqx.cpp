#include "editor/scalers/hqx.h"

#include <cstdlib>

bool hqxDiff(uint32_t p, uint32_t q) {
    auto yuv = [](uint32_t v) {
        const int r = int((v >> 16) & 0xFF), g = int((v >> 8) & 0xFF), b = int(v & 0xFF);
        const int y = (r + g + b) >> 2;
        const int u = 128 + ((r - b) >> 2);
        const int w = 128 + ((2 * g - r - b) >> 3);
        return uint32_t((y << 16) | (u << 8) | w);
    };
    const uint32_t a = yuv(p), b = yuv(q);
    if (std::abs(int(a & 0xFF0000) - int(b & 0xFF0000)) > 0x300000) return true;
    if (std::abs(int(a & 0xFF00) - int(b & 0xFF00)) > 0x700) return true;
    return std::abs(int(a & 0xFF) - int(b & 0xFF)) > 6;
}

namespace {

struct Weights {
    uint32_t w[3];
    int shift; // W = 1 << shift
};
const Weights weightsOf[11] = {
    {{1, 0, 0}, 0},  // copy
    {{3, 1, 0}, 2},  // Interp1
    {{2, 1, 1}, 2},  // Interp2
    {{7, 1, 0}, 3},  // Interp3
    {{2, 7, 7}, 4},  // Interp4
    {{1, 1, 0}, 1},  // Interp5
    {{5, 2, 1}, 3},  // Interp6
    {{6, 1, 1}, 3},  // Interp7
    {{5, 3, 0}, 3},  // Interp8
    {{2, 3, 3}, 3},  // Interp9
    {{14, 1, 1}, 4}, // Interp10
};

} // namespace

uint32_t hqxBlend(int kind, const uint32_t *c, const uint32_t *a) {
    const Weights &k = weightsOf[kind];
    const int n = k.w[2] ? 3 : k.w[1] ? 2 : 1;
    uint32_t alpha = 0;
    for (int i = 0; i < n; ++i)
        alpha += k.w[i] * a[i];
    alpha >>= k.shift;
    if (k.shift <= 2) {
        // reduced colours leave room below every channel for the carries
        uint32_t sum = 0;
        for (int i = 0; i < n; ++i)
            sum += k.w[i] * c[i];
        return (alpha << 24) | (sum >> k.shift);
    }
    uint32_t green = 0, redBlue = 0;
    for (int i = 0; i < n; ++i) {
        green += k.w[i] * (c[i] & 0xff00);
        redBlue += k.w[i] * (c[i] & 0xff00ff);
    }
    if (k.shift == 3) return (alpha << 24) | (((green & 0x7f800) + (redBlue & 0x7f807f8)) >> 3);
    return (alpha << 24) | (((green & 0xff000) + (redBlue & 0xff00ff0)) >> 4);
}

// --- rule tables ----------------------------------------------------------------
//
// Every table is symmetric under the eight rotations and reflections of the
// square, so a block pixel's rule is written once for the top-left quarter of
// the block in terms of its corner neighbour C, its two edge neighbours E1 (the
// edge the pixel's row or column runs along first) and E2, and the far corners;
// the other quarters follow by turning those names. Pattern bits are read
// through the same names.

namespace {

int neighbour(int dx, int dy) {
    return (dy + 1) * 3 + (dx + 1) + 1;
}

// Pattern bit of neighbour number w (1..9, not 5).
bool bitOf(int pattern, int w) {
    static const int bit[10] = {-1, 0, 1, 2, 3, -1, 4, 5, 6, 7};
    return (pattern >> bit[w]) & 1;
}

HqxBlendRef B(int kind, int a0 = 0, int a1 = 0, int a2 = 0) {
    return HqxBlendRef{uint8_t(kind), {uint8_t(a0), uint8_t(a1), uint8_t(a2)}};
}
HqxRule plain(HqxBlendRef b) {
    return HqxRule{0, 0, b, b};
}
HqxRule tested(int a, int b, HqxBlendRef d, HqxBlendRef s) {
    return HqxRule{uint8_t(a), uint8_t(b), d, s};
}
const HqxBlendRef copy = HqxBlendRef{HqxCopy, {5, 0, 0}};

// A quarter of the block seen from its corner: sx, sy the directions (+1/-1).
struct Quarter {
    int C, E1, E2, F1, F2; // corner, vertical-edge and horizontal-edge neighbours, far corners
    bool c, e1, e2, f1, f2;
    Quarter(int pattern, int sx, int sy) {
        C = neighbour(sx, sy);
        E1 = neighbour(0, sy);   // above or below
        E2 = neighbour(sx, 0);   // left or right
        F1 = neighbour(-sx, sy); // the other corner on E1's side
        F2 = neighbour(sx, -sy); // the other corner on E2's side
        c = bitOf(pattern, C), e1 = bitOf(pattern, E1), e2 = bitOf(pattern, E2);
        f1 = bitOf(pattern, F1), f2 = bitOf(pattern, F2);
    }
};

HqxRule rule2(const Quarter &q) {
    if (!q.e1 && !q.e2) return plain(B(HqxInterp2, 5, q.E1, q.E2));
    if (q.e1 != q.e2) {
        const int same = q.e1 ? q.E2 : q.E1;
        return q.c ? plain(B(HqxInterp1, 5, same)) : plain(B(HqxInterp2, 5, q.C, same));
    }
    if (!q.c) return tested(q.E1, q.E2, B(HqxInterp1, 5, q.C), B(HqxInterp2, 5, q.E1, q.E2));
    const int far = int(q.f1) + int(q.f2);
    const int kind = far == 0 ? HqxInterp2 : far == 1 ? HqxInterp7 : HqxInterp10;
    return tested(q.E1, q.E2, copy, B(kind, 5, q.E1, q.E2));
}

HqxRule rule3Corner(const Quarter &q) {
    if (!q.e1 && !q.e2) return plain(B(HqxInterp2, 5, q.E1, q.E2));
    if (q.e1 != q.e2) {
        const int same = q.e1 ? q.E2 : q.E1;
        return q.c ? plain(B(HqxInterp1, 5, same)) : plain(B(HqxInterp1, 5, q.C));
    }
    if (!q.c) return tested(q.E1, q.E2, B(HqxInterp1, 5, q.C), B(HqxInterp4, 5, q.E1, q.E2));
    return tested(q.E1, q.E2, copy, B(HqxInterp2, 5, q.E1, q.E2));
}

// Middle pixel of one side of the 3 x 3 block: edge neighbour E between the
// sides (Ea, Ca) and (Eb, Cb).
HqxRule rule3Edge(int pattern, int E, int Ea, int Ca, int Eb, int Cb) {
    if (!bitOf(pattern, E)) return plain(B(HqxInterp1, 5, E));
    const bool a = bitOf(pattern, Ea) && !bitOf(pattern, Ca);
    const bool b = bitOf(pattern, Eb) && !bitOf(pattern, Cb);
    if (a == b) return plain(copy);
    return tested(E, a ? Ea : Eb, copy, B(HqxInterp3, 5, E));
}

// role: 0 corner, 1 next to the corner along E1, 2 along E2, 3 inner.
HqxRule rule4(const Quarter &q, int role) {
    if (!q.e1 && !q.e2) {
        switch (role) {
        case 0:
            return plain(B(HqxInterp2, 5, q.E1, q.E2));
        case 1:
            return plain(B(HqxInterp6, 5, q.E1, q.E2));
        case 2:
            return plain(B(HqxInterp6, 5, q.E2, q.E1));
        default:
            return plain(B(HqxInterp7, 5, q.E1, q.E2));
        }
    }
    if (q.e1 != q.e2) {
        const int same = q.e1 ? q.E2 : q.E1;
        const bool alongDiffering = (role == 1 && q.e1) || (role == 2 && q.e2);
        if (!q.c) {
            switch (role) {
            case 0:
                return plain(B(HqxInterp8, 5, q.C));
            case 3:
                return plain(B(HqxInterp3, 5, q.C));
            default:
                return alongDiffering ? plain(B(HqxInterp1, 5, q.C)) : plain(B(HqxInterp6, 5, same, q.C));
            }
        }
        switch (role) {
        case 0:
            return plain(B(HqxInterp8, 5, same));
        case 3:
            return plain(B(HqxInterp3, 5, same));
        default:
            return alongDiffering ? plain(B(HqxInterp3, 5, same)) : plain(B(HqxInterp1, 5, same));
        }
    }
    if (!q.c) {
        switch (role) {
        case 0:
            return tested(q.E1, q.E2, B(HqxInterp8, 5, q.C), B(HqxInterp5, q.E1, q.E2));
        case 1:
            return tested(q.E1, q.E2, B(HqxInterp1, 5, q.C), B(HqxInterp5, 5, q.E1));
        case 2:
            return tested(q.E1, q.E2, B(HqxInterp1, 5, q.C), B(HqxInterp5, 5, q.E2));
        default:
            return tested(q.E1, q.E2, B(HqxInterp3, 5, q.C), copy);
        }
    }
    if (role == 0) return tested(q.E1, q.E2, copy, B(HqxInterp2, 5, q.E1, q.E2));
    return plain(copy);
}

} // namespace

HqxRule hqxRule(int scale, int pattern, int row, int column) {
    // position relative to the block centre, doubled: -(s-1) .. s-1
    const int u = 2 * column - (scale - 1), v = 2 * row - (scale - 1);
    if (scale == 3 && (u == 0 || v == 0)) {
        if (u == 0 && v == 0) return plain(copy);
        if (u == 0) {
            const int sy = v < 0 ? -1 : 1;
            return rule3Edge(pattern, neighbour(0, sy), neighbour(-1, 0), neighbour(-1, sy), neighbour(1, 0),
                             neighbour(1, sy));
        }
        const int sx = u < 0 ? -1 : 1;
        return rule3Edge(pattern, neighbour(sx, 0), neighbour(0, -1), neighbour(sx, -1), neighbour(0, 1),
                         neighbour(sx, 1));
    }
    const Quarter q(pattern, u < 0 ? -1 : 1, v < 0 ? -1 : 1);
    if (scale == 2) return rule2(q);
    if (scale == 3) return rule3Corner(q);
    const bool outerX = u == -3 || u == 3, outerY = v == -3 || v == 3;
    const int role = outerX && outerY ? 0 : outerY ? 1 : outerX ? 2 : 3;
    return rule4(q, role);
}

// --- magnifiers -------------------------------------------------------------------

namespace {

struct Table {
    HqxRule rules[256][16];
    explicit Table(int s) {
        for (int p = 0; p < 256; ++p)
            for (int r = 0; r < s; ++r)
                for (int c = 0; c < s; ++c)
                    rules[p][r * s + c] = hqxRule(s, p, r, c);
    }
};

template <int S> const Table &tableFor() {
    static const Table t(S);
    return t;
}

template <int S> void magnify(const uint32_t *src, uint32_t *dst, int width, int height, int bpl) {
    if (height <= 0 || width <= 0) return;
    const Table &table = tableFor<S>();
    const int stride = bpl / 4;
    for (int y = 0; y < height; ++y) {
        const uint32_t *above = src + size_t(y > 0 ? y - 1 : y) * size_t(width);
        const uint32_t *line = src + size_t(y) * size_t(width);
        const uint32_t *below = src + size_t(y < height - 1 ? y + 1 : y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const int xl = x > 0 ? x - 1 : x, xr = x < width - 1 ? x + 1 : x;
            uint32_t w[10] = {0,       above[xl], above[x],  above[xr], line[xl],
                              line[x], line[xr],  below[xl], below[x],  below[xr]};
            int pattern = 0;
            static const int order[8] = {1, 2, 3, 4, 6, 7, 8, 9};
            for (int k = 0; k < 8; ++k) {
                const uint32_t n = w[order[k]];
                if (n != w[5] && hqxDiff(w[5], n)) pattern |= 1 << k;
            }
            uint32_t c[10], a[10];
            for (int k = 1; k <= 9; ++k) {
                c[k] = hqxReduce(w[k]);
                a[k] = w[k] >> 24;
            }
            uint32_t *block = dst + size_t(y) * S * size_t(stride) + size_t(x) * S;
            const HqxRule *rules = table.rules[pattern];
            for (int r = 0; r < S; ++r)
                for (int col = 0; col < S; ++col) {
                    const HqxRule &rule = rules[r * S + col];
                    const HqxBlendRef &b = (rule.testA == 0 || hqxDiff(c[rule.testA], c[rule.testB]))
                                               ? rule.ifDiff
                                               : rule.ifSame;
                    uint32_t bc[3] = {c[b.args[0]], b.args[1] ? c[b.args[1]] : 0,
                                      b.args[2] ? c[b.args[2]] : 0};
                    uint32_t ba[3] = {a[b.args[0]], b.args[1] ? a[b.args[1]] : 0,
                                      b.args[2] ? a[b.args[2]] : 0};
                    block[size_t(r) * size_t(stride) + size_t(col)] = hqxBlend(b.kind, bc, ba);
                }
        }
    }
}

} // namespace

void hq2x(const uint32_t *src, uint32_t *dst, int width, int height, int bpl) {
    magnify<2>(src, dst, width, height, bpl);
}
void hq3x(const uint32_t *src, uint32_t *dst, int width, int height, int bpl) {
    magnify<3>(src, dst, width, height, bpl);
}
void hq4x(const uint32_t *src, uint32_t *dst, int width, int height, int bpl) {
    magnify<4>(src, dst, width, height, bpl);
}
