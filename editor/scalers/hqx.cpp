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
    {.w = {1, 0, 0}, .shift = 0},  // copy
    {.w = {3, 1, 0}, .shift = 2},  // Interp1
    {.w = {2, 1, 1}, .shift = 2},  // Interp2
    {.w = {7, 1, 0}, .shift = 3},  // Interp3
    {.w = {2, 7, 7}, .shift = 4},  // Interp4
    {.w = {1, 1, 0}, .shift = 1},  // Interp5
    {.w = {5, 2, 1}, .shift = 3},  // Interp6
    {.w = {6, 1, 1}, .shift = 3},  // Interp7
    {.w = {5, 3, 0}, .shift = 3},  // Interp8
    {.w = {2, 3, 3}, .shift = 3},  // Interp9
    {.w = {14, 1, 1}, .shift = 4}, // Interp10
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
// square, so the rules are written for the top-left quarter of the block only:
// the corner pixel (00), for hq3x and hq4x the pixel beside it on the top row
// (01), and for hq4x the inner pixel (11). Pixel 10 is pixel 01 reflected on
// the diagonal, hq3x's centre is always a copy, and the other quarters are
// these turned. Each quarter pixel has a short list of rules and, for every
// pattern 0 to 255, the letter of its rule in that list. Neighbours are
// numbered 1 to 9 (5 the centre), blend arguments in weight order.

namespace {

HqxBlendRef B(int kind, int a0 = 0, int a1 = 0, int a2 = 0) {
    return HqxBlendRef{.kind = uint8_t(kind), .args = {uint8_t(a0), uint8_t(a1), uint8_t(a2)}};
}
HqxRule plain(HqxBlendRef b) {
    return HqxRule{.testA = 0, .testB = 0, .ifDiff = b, .ifSame = b};
}
HqxRule tested(int a, int b, HqxBlendRef d, HqxBlendRef s) {
    return HqxRule{.testA = uint8_t(a), .testB = uint8_t(b), .ifDiff = d, .ifSame = s};
}
const HqxBlendRef copy = HqxBlendRef{.kind = HqxCopy, .args = {5, 0, 0}};

const HqxRule hq2xCornerRules[] = {
    plain(B(HqxInterp2, 5, 2, 4)),                             // a
    plain(B(HqxInterp2, 5, 1, 4)),                             // b
    plain(B(HqxInterp1, 5, 4)),                                // c
    plain(B(HqxInterp2, 5, 1, 2)),                             // d
    plain(B(HqxInterp1, 5, 2)),                                // e
    tested(2, 4, B(HqxInterp1, 5, 1), B(HqxInterp2, 5, 2, 4)), // f
    tested(2, 4, copy, B(HqxInterp2, 5, 2, 4)),                // g
    tested(2, 4, B(HqxInterp1, 5, 1), B(HqxInterp9, 5, 2, 4)), // h
    tested(2, 4, copy, B(HqxInterp9, 5, 2, 4)),                // i
    tested(2, 6, B(HqxInterp1, 5, 4), B(HqxInterp6, 5, 2, 4)), // j
    plain(B(HqxInterp1, 5, 1)),                                // k
    tested(2, 4, B(HqxInterp1, 5, 1), B(HqxInterp7, 5, 2, 4)), // l
    tested(2, 4, copy, B(HqxInterp10, 5, 2, 4)),               // m
    tested(4, 8, B(HqxInterp1, 5, 2), B(HqxInterp6, 5, 4, 2)), // n
};
const char hq2xCornerOf[] = // pattern 0 to 255
    "aabcaabcdefgdehiaabjaabjdeggdekg"
    "aabcaabcdehidelmaabjaabjdelgdekm"
    "aabcaabcdnggdnlgaabcaabcdelgdelg"
    "aabcaabcdnkgdnkmaabcaabjdelgdnkm"
    "aabcaabcdefgdehiaabcaabcdelgdelg"
    "aabcaabcdehidelmaabcaabcdelidekm"
    "aabcaabcdelgdeliaabcaabcdelgdekg"
    "aabcaabcdelgdekmaabcaabcdekgdekm";
const HqxRule hq3xCornerRules[] = {
    plain(B(HqxInterp2, 5, 2, 4)),                             // a
    plain(B(HqxInterp1, 5, 1)),                                // b
    plain(B(HqxInterp1, 5, 4)),                                // c
    plain(B(HqxInterp1, 5, 2)),                                // d
    tested(2, 4, B(HqxInterp1, 5, 1), B(HqxInterp4, 5, 2, 4)), // e
    tested(2, 4, copy, B(HqxInterp4, 5, 2, 4)),                // f
    tested(2, 4, B(HqxInterp1, 5, 1), B(HqxInterp5, 2, 4)),    // g
    tested(2, 4, copy, B(HqxInterp5, 2, 4)),                   // h
    tested(2, 6, B(HqxInterp1, 5, 4), B(HqxInterp2, 5, 2, 4)), // i
    tested(2, 4, B(HqxInterp1, 5, 1), B(HqxInterp2, 5, 2, 4)), // j
    tested(2, 4, copy, B(HqxInterp2, 5, 2, 4)),                // k
    tested(4, 8, B(HqxInterp1, 5, 2), B(HqxInterp2, 5, 2, 4)), // l
};
const char hq3xCornerOf[] = // pattern 0 to 255
    "aabcaabcbdefbdghaabiaabibdffbdbf"
    "aabcaabcbdghbdjkaabiaabibdjfbdbk"
    "aabcaabcblffbljfaabcaabcbdjfbdjf"
    "aabcaabcblbfblbkaabcaabibdjfblbk"
    "aabcaabcbdefbdghaabcaabcbdjfbdjf"
    "aabcaabcbdghbdjkaabcaabcbdjhbdbk"
    "aabcaabcbdjfbdjhaabcaabcbdjfbdbf"
    "aabcaabcbdjfbdbkaabcaabcbdbfbdbk";
const HqxRule hq3xEdgeRules[] = {
    plain(B(HqxInterp1, 5, 2)),              // a
    plain(copy),                             // b
    tested(2, 4, copy, B(HqxInterp3, 5, 2)), // c
    tested(2, 4, copy, B(HqxInterp1, 2, 5)), // d
    tested(2, 6, copy, B(HqxInterp3, 5, 2)), // e
    tested(2, 6, copy, B(HqxInterp1, 2, 5)), // f
    tested(2, 4, copy, B(HqxInterp1, 5, 2)), // g
    tested(2, 6, copy, B(HqxInterp1, 5, 2)), // h
};
const char hq3xEdgeOf[] = // pattern 0 to 255
    "aabbaabbaaccaaddaaefaaefaabcaaeb"
    "aabbaabbaaggaabbaaefaaefaabcaaeb"
    "aabbaabbaaccaabcaaebaaeeaabcaaeb"
    "aabbaabbaabcaabbaabbaaefaabcaaec"
    "aabbaabbaaccaaddaahbaahbaabcaaeb"
    "aabbaabbaaggaabbaahbaahbaabgaahb"
    "aabbaabbaabcaabdaabbaaebaabcaaee"
    "aabbaabbaabcaabbaabbaaebaabcaaeb";
const HqxRule hq4xCornerRules[] = {
    plain(B(HqxInterp2, 5, 2, 4)),                             // a
    plain(B(HqxInterp8, 5, 1)),                                // b
    plain(B(HqxInterp8, 5, 4)),                                // c
    plain(B(HqxInterp8, 5, 2)),                                // d
    tested(2, 4, B(HqxInterp8, 5, 1), B(HqxInterp5, 2, 4)),    // e
    tested(2, 4, copy, B(HqxInterp5, 2, 4)),                   // f
    tested(2, 6, B(HqxInterp8, 5, 4), B(HqxInterp1, 5, 2)),    // g
    tested(2, 4, B(HqxInterp8, 5, 1), B(HqxInterp2, 5, 2, 4)), // h
    tested(2, 4, copy, B(HqxInterp2, 5, 2, 4)),                // i
    tested(4, 8, B(HqxInterp8, 5, 2), B(HqxInterp1, 5, 4)),    // j
};
const char hq4xCornerOf[] = // pattern 0 to 255
    "aabcaabcbdefbdefaabgaabgbdffbdbf"
    "aabcaabcbdefbdhiaabgaabgbdhfbdbi"
    "aabcaabcbjffbjhfaabcaabcbdhfbdhf"
    "aabcaabcbjbfbjbiaabcaabgbdhfbjbi"
    "aabcaabcbdefbdefaabcaabcbdhfbdhf"
    "aabcaabcbdefbdhiaabcaabcbdhfbdbi"
    "aabcaabcbdhfbdhfaabcaabcbdhfbdbf"
    "aabcaabcbdhfbdbiaabcaabcbdbfbdbi";
const HqxRule hq4xEdgeRules[] = {
    plain(B(HqxInterp6, 5, 2, 4)),                             // a
    plain(B(HqxInterp1, 5, 1)),                                // b
    plain(B(HqxInterp3, 5, 4)),                                // c
    plain(B(HqxInterp6, 5, 2, 1)),                             // d
    plain(B(HqxInterp8, 5, 2)),                                // e
    tested(2, 4, B(HqxInterp1, 5, 1), B(HqxInterp5, 2, 5)),    // f
    tested(2, 4, copy, B(HqxInterp5, 2, 5)),                   // g
    tested(2, 4, B(HqxInterp1, 5, 1), B(HqxInterp8, 2, 4)),    // h
    tested(2, 4, copy, B(HqxInterp8, 2, 4)),                   // i
    tested(2, 6, B(HqxInterp3, 5, 4), B(HqxInterp1, 2, 5)),    // j
    tested(2, 4, B(HqxInterp1, 5, 1), B(HqxInterp2, 2, 4, 5)), // k
    tested(2, 4, copy, B(HqxInterp2, 2, 4, 5)),                // l
    tested(2, 4, B(HqxInterp1, 5, 1), B(HqxInterp1, 5, 2)),    // m
    plain(copy),                                               // n
};
const char hq4xEdgeOf[] = // pattern 0 to 255
    "aabcaabcdefgdehiaabjaabjdeggdebg"
    "aabcaabcdekldemnaabjaabjdemgdebn"
    "aabcaabcdeggdemgaabcaabcdemgdemg"
    "aabcaabcdebgdebnaabcaabjdemgdebn"
    "aabcaabcdefgdehiaabcaabcdemgdemg"
    "aabcaabcdekldemnaabcaabcdemldebn"
    "aabcaabcdemgdemiaabcaabcdemgdebg"
    "aabcaabcdemgdebnaabcaabcdebgdebn";
const HqxRule hq4xInnerRules[] = {
    plain(B(HqxInterp7, 5, 2, 4)),                             // a
    plain(B(HqxInterp3, 5, 1)),                                // b
    plain(B(HqxInterp3, 5, 4)),                                // c
    plain(B(HqxInterp3, 5, 2)),                                // d
    tested(2, 4, B(HqxInterp3, 5, 1), copy),                   // e
    plain(copy),                                               // f
    tested(2, 4, B(HqxInterp3, 5, 1), B(HqxInterp7, 5, 2, 4)), // g
    tested(2, 4, copy, B(HqxInterp7, 5, 2, 4)),                // h
};
const char hq4xInnerOf[] = // pattern 0 to 255
    "aabcaabcbdefbdghaabcaabcbdffbdbf"
    "aabcaabcbdghbdefaabcaabcbdefbdbf"
    "aabcaabcbdffbdefaabcaabcbdefbdef"
    "aabcaabcbdbfbdbfaabcaabcbdefbdbf"
    "aabcaabcbdefbdghaabcaabcbdefbdef"
    "aabcaabcbdghbdefaabcaabcbdehbdbf"
    "aabcaabcbdefbdehaabcaabcbdefbdbf"
    "aabcaabcbdefbdbfaabcaabcbdbfbdbf";

// One of the eight rotations and reflections: (x, y) -> (xx x + xy y, yx x + yy y).
struct Turn {
    int xx, xy, yx, yy;
    void apply(int &x, int &y) const {
        const int nx = xx * x + xy * y, ny = yx * x + yy * y;
        x = nx, y = ny;
    }
    Turn inverse() const { return Turn{.xx = xx, .xy = yx, .yx = xy, .yy = yy}; } // orthogonal: the transpose
};
const Turn turns[8] = {{.xx = 1, .xy = 0, .yx = 0, .yy = 1},   {.xx = 0, .xy = -1, .yx = 1, .yy = 0},
                       {.xx = -1, .xy = 0, .yx = 0, .yy = -1}, {.xx = 0, .xy = 1, .yx = -1, .yy = 0},
                       {.xx = -1, .xy = 0, .yx = 0, .yy = 1},  {.xx = 1, .xy = 0, .yx = 0, .yy = -1},
                       {.xx = 0, .xy = 1, .yx = 1, .yy = 0},   {.xx = 0, .xy = -1, .yx = -1, .yy = 0}};

// Neighbour number (1 to 9) turned.
int turnNeighbour(const Turn &t, int w) {
    if (w == 0) return 0;
    int x = (w - 1) % 3 - 1, y = (w - 1) / 3 - 1;
    t.apply(x, y);
    return (y + 1) * 3 + (x + 1) + 1;
}

// Pattern turned: the bit of each neighbour moves to the bit of its image.
int turnPattern(const Turn &t, int pattern) {
    static const int neighbourOfBit[8] = {1, 2, 3, 4, 6, 7, 8, 9};
    static const int bitOfNeighbour[10] = {-1, 0, 1, 2, 3, -1, 4, 5, 6, 7};
    int turned = 0;
    for (int bit = 0; bit < 8; ++bit)
        if ((pattern >> bit) & 1) turned |= 1 << bitOfNeighbour[turnNeighbour(t, neighbourOfBit[bit])];
    return turned;
}

HqxBlendRef turnBlend(const Turn &t, HqxBlendRef b) {
    for (uint8_t &a : b.args)
        a = uint8_t(turnNeighbour(t, a));
    return b;
}

HqxRule turnRule(const Turn &t, const HqxRule &r) {
    return HqxRule{.testA = uint8_t(turnNeighbour(t, r.testA)),
                   .testB = uint8_t(turnNeighbour(t, r.testB)),
                   .ifDiff = turnBlend(t, r.ifDiff),
                   .ifSame = turnBlend(t, r.ifSame)};
}

// Rule of a top-left quarter pixel: (u, v) doubled coordinates from the block centre.
HqxRule quarterRule(int scale, int pattern, int u, int v) {
    auto pick = [pattern](const HqxRule *rules, const char *letters) {
        return rules[letters[pattern] - 'a'];
    };
    if (u == 0 && v == 0) return plain(copy); // hq3x's centre
    if (u == v) {
        if (scale == 2) return pick(hq2xCornerRules, hq2xCornerOf);
        if (scale == 3) return pick(hq3xCornerRules, hq3xCornerOf);
        return u == -3 ? pick(hq4xCornerRules, hq4xCornerOf) : pick(hq4xInnerRules, hq4xInnerOf);
    }
    return scale == 3 ? pick(hq3xEdgeRules, hq3xEdgeOf) : pick(hq4xEdgeRules, hq4xEdgeOf);
}

} // namespace

HqxRule hqxRule(int scale, int pattern, int row, int column) {
    // position relative to the block centre, doubled: -(s-1) .. s-1
    const int u = 2 * column - (scale - 1), v = 2 * row - (scale - 1);
    // the turn that brings the pixel into the top-left quarter, on or above its diagonal
    for (const Turn &t : turns) {
        int tu = u, tv = v;
        t.apply(tu, tv);
        if (tu > 0 || tv > 0 || -tv < -tu) continue;
        const HqxRule r = quarterRule(scale, turnPattern(t, pattern), tu, tv);
        return turnRule(t.inverse(), r);
    }
    return plain(copy); // not reached: every pixel has such a turn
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
