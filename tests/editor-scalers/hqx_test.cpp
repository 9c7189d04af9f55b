// hqx magnifiers: the colour key, the blends, the published rule entries,
// borders and alpha, and symmetry under the rotations and reflections.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "editor/scalers/hqx.h"

namespace {

// Each component must lie in 0..255. Nothing is masked, so a larger value would spill into the
// channel above it. Casting before the shift keeps an alpha of 128 or more out of the sign bit.
uint32_t argb(int a, int r, int g, int b) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// The cases come in pairs on either side of each limit: a luma step of 48, a U step of 7 and a V
// step of 6 still count as equal, and one more counts as different. Black against (0, 0, 40) moves
// Y by only 10 and V by 5, so U alone has to decide it.
TEST(HqxKey, ThresholdsAndAlpha) {
    struct Case {
        uint32_t p, q;
        bool differ;
        const char *what;
    };
    // Y = (r + g + b) / 4, U = 128 + (r - b) / 4, V = 128 + (2g - r - b) / 8
    const Case cases[] = {
        {argb(255, 10, 20, 30), argb(0, 10, 20, 30), false, "alpha only"},
        {argb(255, 0, 0, 0), argb(255, 0, 0, 40), true, "black and dark blue: U moves by 10"},
        {argb(255, 0, 0, 0), argb(255, 64, 64, 64), false, "Y by 48"},
        {argb(255, 0, 0, 0), argb(255, 65, 66, 65), true, "Y by 49"},
        {argb(255, 100, 100, 100), argb(255, 128, 100, 100), false, "U by 7"},
        {argb(255, 100, 100, 100), argb(255, 132, 100, 100), true, "U by 8 (Y by 8)"},
        {argb(255, 100, 100, 100), argb(255, 100, 124, 100), false, "V by 6"},
        {argb(255, 100, 100, 100), argb(255, 100, 128, 100), true, "V by 7"},
        {argb(255, 7, 7, 7), argb(255, 7, 7, 7), false, "itself"},
    };
    // Each pair is tried both ways round, since the key must not depend on which pixel is the
    // centre.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hqxDiff(c.p, c.q), c.differ);
        EXPECT_EQ(hqxDiff(c.q, c.p), c.differ);
    }
}

// Checks the blends first on hand-worked values and then on random inputs against plain integer
// arithmetic done one channel at a time.
TEST(HqxBlend, ReducedPrecisionAndAlpha) {
    const uint32_t white = hqxReduce(0xFFFFFFFFu);
    // The reduction drops the alpha byte and the low bits of each channel, which is why blends
    // take their alphas as a separate array.
    EXPECT_EQ(white, 0xF8FCF8u);
    // Three equal inputs must come back unchanged from every kind, which holds only if the weights
    // add up to the divisor. The loop relies on the kinds being consecutive values from HqxCopy to
    // HqxInterp10.
    for (int kind = HqxCopy; kind <= HqxInterp10; ++kind) {
        SCOPED_TRACE(kind);
        const uint32_t c[3] = {white, white, white}, a[3] = {255, 255, 255};
        EXPECT_EQ(hqxBlend(kind, c, a), 0xFFF8FCF8u);
    }
    // Red reduces to 248 and Interp1 weighs its inputs 3:1, so red becomes 248 * 3 / 4 = 186.
    // Alpha keeps its full 255 and becomes 765 / 4 = 191, rounded down.
    const uint32_t c[3] = {hqxReduce(0xFFFF0000u), hqxReduce(0x00000000u), 0}, a[3] = {255, 0, 0};
    const uint32_t one = hqxBlend(HqxInterp1, c, a);
    EXPECT_EQ(one >> 24, 191u);
    EXPECT_EQ((one >> 16) & 0xFF, 186u);
    // Green is 252 after the reduction and has 14 parts of 16, so 220.5 is floored to 220.
    const uint32_t g[3] = {hqxReduce(0xFF00FC00u), 0, 0}, ga[3] = {255, 255, 255};
    EXPECT_EQ((hqxBlend(HqxInterp10, g, ga) >> 8) & 0xFF, 220u);
    // the packed arithmetic equals the per-channel floor for every kind
    static const int w[11][3] = {{1, 0, 0}, {3, 1, 0}, {2, 1, 1}, {7, 1, 0}, {2, 7, 7}, {1, 1, 0},
                                 {5, 2, 1}, {6, 1, 1}, {5, 3, 0}, {2, 3, 3}, {14, 1, 1}};
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        // The kind's numeric value is also its row in the weight table, so the table must follow
        // the enum's order.
        const int kind = int(rng() % 11);
        uint32_t cs[3], as[3];
        for (int i = 0; i < 3; ++i) {
            cs[i] = hqxReduce(rng());
            as[i] = rng() & 0xFF;
        }
        const int W = w[kind][0] + w[kind][1] + w[kind][2];
        const uint32_t got = hqxBlend(kind, cs, as);
        // The shifts visit blue, green and red. A carry leaking from one channel into its
        // neighbour in the packed word would show up as a wrong quotient here.
        for (int shift : {0, 8, 16}) {
            int sum = 0;
            for (int i = 0; i < 3; ++i)
                sum += w[kind][i] * int((cs[i] >> shift) & 0xFF);
            ASSERT_EQ(int((got >> shift) & 0xFF), sum / W) << kind;
        }
        // Alpha uses the same weights and the same flooring, but on values of full eight-bit
        // precision.
        int alpha = 0;
        for (int i = 0; i < 3; ++i)
            alpha += w[kind][i] * int(as[i]);
        ASSERT_EQ(int(got >> 24), alpha / W) << kind;
    }
}

// A rule as text with the inputs of equal weight in order.
std::string blendText(const HqxBlendRef &b) {
    // A copy is named without its inputs, so the expected texts need not list any.
    if (b.kind == HqxCopy) return "copy";
    std::vector<int> args;
    // A zero argument marks an unused input, as neighbours are numbered from 1.
    for (int i = 0; i < 3; ++i)
        if (b.args[i]) args.push_back(b.args[i]);
    // Only inputs of equal weight may be reordered. Interp5 weighs both of its inputs alike, so
    // all are sorted. The other three-input kinds have equal second and third weights, so the
    // first stays in place. Interp6 weighs 5:2:1, so I6(5,2,4) and I6(5,4,2) are different blends
    // and must stay distinct.
    if (b.kind == HqxInterp5)
        std::sort(args.begin(), args.end());
    else if (args.size() == 3 && b.kind != HqxInterp6)
        std::sort(args.begin() + 1, args.end());
    std::string s = "I" + std::to_string(b.kind) + "(";
    for (size_t i = 0; i < args.size(); ++i)
        s += (i ? "," : "") + std::to_string(args[i]);
    return s + ")";
}

std::string ruleText(int scale, int pattern, int row, int col) {
    const HqxRule r = hqxRule(scale, pattern, row, col);
    // A zero testA means the pixel has no edge test, and its one blend is then held in ifDiff.
    if (!r.testA) return blendText(r.ifDiff);
    // The test between two neighbours is symmetric, so the smaller number is written first
    // whichever way the rule stores them.
    const int a = std::min(r.testA, r.testB), b = std::max(r.testA, r.testB);
    return "D(" + std::to_string(a) + "," + std::to_string(b) + ")?" + blendText(r.ifDiff) + ":" +
           blendText(r.ifSame);
}

TEST(HqxRules, PublishedEntries) {
    struct Entry {
        int scale, pattern, row, col;
        const char *rule;
    };
    // Rows and columns count from 0 at the top left of the block. Pattern 10 sets bits 1 and 3, so
    // w2 and w4 differ from the centre; 255 means that all eight neighbours do. The blend before
    // the colon applies when the two tested neighbours differ. New entries must be written in the
    // sorted form that blendText produces, or they fail although the rule is right.
    const Entry entries[] = {
        // hq2x
        {2, 0, 0, 0, "I2(5,2,4)"},
        {2, 0, 0, 1, "I2(5,2,6)"},
        {2, 0, 1, 0, "I2(5,4,8)"},
        {2, 0, 1, 1, "I2(5,6,8)"},
        {2, 10, 0, 0, "D(2,4)?I1(5,1):I2(5,2,4)"},
        {2, 10, 0, 1, "I2(5,3,6)"},
        {2, 10, 1, 0, "I2(5,7,8)"},
        {2, 10, 1, 1, "I2(5,6,8)"},
        {2, 255, 0, 0, "D(2,4)?copy:I10(5,2,4)"},
        {2, 255, 0, 1, "D(2,6)?copy:I10(5,2,6)"},
        {2, 255, 1, 0, "D(4,8)?copy:I10(5,4,8)"},
        {2, 255, 1, 1, "D(6,8)?copy:I10(5,6,8)"},
        // hq3x
        {3, 0, 0, 0, "I2(5,2,4)"},
        {3, 0, 0, 2, "I2(5,2,6)"},
        {3, 0, 2, 0, "I2(5,4,8)"},
        {3, 0, 2, 2, "I2(5,6,8)"},
        {3, 0, 0, 1, "I1(5,2)"},
        {3, 0, 1, 0, "I1(5,4)"},
        {3, 0, 1, 2, "I1(5,6)"},
        {3, 0, 2, 1, "I1(5,8)"},
        {3, 0, 1, 1, "copy"},
        {3, 10, 0, 0, "D(2,4)?I1(5,1):I4(5,2,4)"},
        {3, 10, 0, 1, "D(2,4)?copy:I3(5,2)"},
        {3, 10, 1, 0, "D(2,4)?copy:I3(5,4)"},
        {3, 10, 0, 2, "I1(5,3)"},
        {3, 10, 2, 0, "I1(5,7)"},
        {3, 10, 1, 2, "I1(5,6)"},
        {3, 10, 2, 1, "I1(5,8)"},
        {3, 10, 2, 2, "I2(5,6,8)"},
        {3, 10, 1, 1, "copy"},
        {3, 255, 0, 0, "D(2,4)?copy:I2(5,2,4)"},
        {3, 255, 2, 2, "D(6,8)?copy:I2(5,6,8)"},
        {3, 255, 0, 1, "copy"},
        {3, 255, 1, 2, "copy"},
        {3, 255, 1, 1, "copy"},
        // hq4x
        {4, 0, 0, 0, "I2(5,2,4)"},
        {4, 0, 0, 1, "I6(5,2,4)"},
        {4, 0, 1, 0, "I6(5,4,2)"},
        {4, 0, 1, 1, "I7(5,2,4)"},
        {4, 0, 0, 3, "I2(5,2,6)"},
        {4, 0, 0, 2, "I6(5,2,6)"},
        {4, 0, 1, 3, "I6(5,6,2)"},
        {4, 0, 2, 2, "I7(5,6,8)"},
        {4, 10, 0, 0, "D(2,4)?I8(5,1):I5(2,4)"},
        {4, 10, 0, 1, "D(2,4)?I1(5,1):I5(2,5)"},
        {4, 10, 1, 0, "D(2,4)?I1(5,1):I5(4,5)"},
        {4, 10, 1, 1, "D(2,4)?I3(5,1):copy"},
        {4, 10, 0, 2, "I1(5,3)"},
        {4, 10, 0, 3, "I8(5,3)"},
        {4, 10, 1, 2, "I3(5,3)"},
        {4, 10, 1, 3, "I6(5,6,3)"},
        {4, 10, 2, 0, "I1(5,7)"},
        {4, 10, 2, 1, "I3(5,7)"},
        {4, 10, 3, 0, "I8(5,7)"},
        {4, 10, 3, 1, "I6(5,8,7)"},
        {4, 10, 2, 2, "I7(5,6,8)"},
        {4, 10, 2, 3, "I6(5,6,8)"},
        {4, 10, 3, 2, "I6(5,8,6)"},
        {4, 10, 3, 3, "I2(5,6,8)"},
        {4, 255, 0, 0, "D(2,4)?copy:I2(5,2,4)"},
        {4, 255, 3, 3, "D(6,8)?copy:I2(5,6,8)"},
        {4, 255, 0, 1, "copy"},
        {4, 255, 1, 1, "copy"},
        {4, 255, 2, 3, "copy"},
        {4, 6, 1, 2, "I3(5,6)"},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(std::to_string(e.scale) + "x pattern " + std::to_string(e.pattern) + " pixel " +
                     std::to_string(e.row) + std::to_string(e.col));
        EXPECT_EQ(ruleText(e.scale, e.pattern, e.row, e.col), e.rule);
    }
}

// Goes through every pixel of every pattern at all three scales, checking the shape of the tests
// rather than particular blends.
TEST(HqxRules, TestsStayWithinTheirPixelsAndPairs) {
    for (int scale = 2; scale <= 4; ++scale)
        for (int p = 0; p < 256; ++p) {
            int tests = 0;
            std::vector<std::pair<int, int>> pairs;
            for (int r = 0; r < scale; ++r)
                for (int c = 0; c < scale; ++c) {
                    HqxRule rule = hqxRule(scale, p, r, c);
                    if (!rule.testA) continue;
                    // Ordering the pair lets (4,2) and (2,4) count as the same test.
                    const std::pair<int, int> pair(std::min(int(rule.testA), int(rule.testB)),
                                                   std::max(int(rule.testA), int(rule.testB)));
                    // Only edge neighbours that meet at a corner of the centre pixel may be
                    // compared. Opposite edges such as (2,8) and any pair with a corner neighbour
                    // are rejected.
                    const bool adjacent = pair == std::make_pair(2, 4) || pair == std::make_pair(2, 6) ||
                                          pair == std::make_pair(4, 8) || pair == std::make_pair(6, 8);
                    ASSERT_TRUE(adjacent) << scale << " " << p;
                    // Several pixels of a block may share a test, so distinct pairs are counted,
                    // not conditional pixels.
                    if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
                        pairs.push_back(pair), ++tests;
                    // The middle pixel of the 3x block touches no corner, so its rule must be
                    // unconditional.
                    if (scale == 3) {
                        ASSERT_FALSE(r == 1 && c == 1);
                    }
                }
            ASSERT_LE(tests, 4);
        }
}

using Magnifier = void (*)(const uint32_t *, uint32_t *, int, int, int);
// Indexed by scale - 2, so the scale must be 2, 3 or 4.
const Magnifier magnifiers[3] = {hq2x, hq3x, hq4x};

std::vector<uint32_t> magnify(int scale, const std::vector<uint32_t> &src, int w, int h) {
    // The filler value makes an output pixel that was never written stand out in the comparisons.
    std::vector<uint32_t> dst(size_t(w) * scale * size_t(h) * scale, 0xDEADBEEFu);
    // The last argument is the length of an output row in bytes, four to a pixel.
    magnifiers[scale - 2](src.data(), dst.data(), w, h, w * scale * 4);
    return dst;
}

TEST(HqxMagnify, SinglePixelUniformAndEmpty) {
    for (int scale = 2; scale <= 4; ++scale) {
        SCOPED_TRACE(scale);
        const uint32_t px = argb(77, 201, 133, 7);
        // Blending equal inputs changes nothing, so each output pixel keeps alpha 77 exactly, and
        // the colour changes only by the reduction. With a 1 x 1 picture this also covers
        // neighbours that lie outside the picture on every side.
        const uint32_t want = (77u << 24) | hqxReduce(px);
        for (uint32_t v : magnify(scale, {px}, 1, 1))
            ASSERT_EQ(v, want);
        std::vector<uint32_t> uniform(5 * 3, px);
        for (uint32_t v : magnify(scale, uniform, 5, 3))
            ASSERT_EQ(v, want);
        // With a width or a height of zero nothing may be written, so the marker values must
        // survive both calls.
        std::vector<uint32_t> none(4, 0x12345678u);
        magnifiers[scale - 2](uniform.data(), none.data(), 0, 3, 0);
        magnifiers[scale - 2](uniform.data(), none.data(), 3, 0, 12);
        for (uint32_t v : none)
            ASSERT_EQ(v, 0x12345678u);
    }
}

TEST(HqxMagnify, AlphaIsBlendedWhereColoursAgree) {
    // only alpha differs: pattern 0 everywhere; hq2x block pixels take
    // (2 x centre + the two edge neighbours) / 4 of the alphas
    const int w = 3, h = 3;
    std::vector<uint32_t> src;
    // The alphas run from 0 to 240 in steps of 30, so every pixel has its own and a wrong
    // neighbour changes the result.
    for (int i = 0; i < w * h; ++i)
        src.push_back(argb(i * 30, 40, 80, 120));
    const std::vector<uint32_t> out = magnify(2, src, w, h);
    auto alphaAt = [&](int x, int y) { return int(src[size_t(y * w + x)] >> 24); };
    // centre pixel (1,1): its top-left block pixel blends with w2 (1,0) and w4 (0,1)
    EXPECT_EQ(int(out[size_t(2 * (2 * w) + 2)] >> 24),
              (2 * alphaAt(1, 1) + alphaAt(1, 0) + alphaAt(0, 1)) / 4);
    // bottom-right block pixel of (1,1) with w6 (2,1) and w8 (1,2)
    EXPECT_EQ(int(out[size_t(3 * (2 * w) + 3)] >> 24),
              (2 * alphaAt(1, 1) + alphaAt(2, 1) + alphaAt(1, 2)) / 4);
}

TEST(HqxMagnify, Hq4xPattern6Pixel12) {
    // centre with w2 and w3 different (pattern 6): pixel 12 is Interp3(w5, w6)
    const uint32_t bg = argb(200, 60, 60, 60), other = argb(255, 250, 250, 250);
    // w6 has the centre's colour and differs only in alpha, so it leaves the pattern at 6 while
    // its share in the blend can still be read from the alpha.
    std::vector<uint32_t> src = {bg, other, other, bg, bg, argb(100, 60, 60, 60), bg, bg, bg};
    const std::vector<uint32_t> out = magnify(4, src, 3, 3);
    // Pixel 12 means row 1, column 2 of the block. The centre's block starts at row 4, column 4 of
    // an output 12 wide, so this is row 5, column 6.
    const uint32_t got = out[size_t((4 + 1) * 12 + 4 + 2)];
    // The weights 7:1 give 1500 / 8, floored to 187. Taking any other neighbour, all of which have
    // alpha 200 or 255, would give at least 200.
    EXPECT_EQ(int(got >> 24), (7 * 200 + 100) / 8);
    EXPECT_EQ(got & 0xFFFFFF, hqxReduce(bg));
}

enum Transform { Identity, Rot90, Rot180, Rot270, FlipX, FlipY, Transpose, AntiTranspose };

// Position (x, y) of a w x h grid after the transform, and the new width.
void transformPoint(Transform t, int w, int h, int x, int y, int &nx, int &ny) {
    // Maps a source position to its destination, with w and h the size before the transform. Under
    // Rot90 a 3 x 2 grid sends (0, 0) to (1, 0), the top right of the 2 x 3 result, so the turn is
    // clockwise.
    switch (t) {
    case Identity:
        nx = x, ny = y;
        break;
    case Rot90:
        nx = h - 1 - y, ny = x;
        break;
    case Rot180:
        nx = w - 1 - x, ny = h - 1 - y;
        break;
    case Rot270:
        nx = y, ny = w - 1 - x;
        break;
    case FlipX:
        nx = w - 1 - x, ny = y;
        break;
    case FlipY:
        nx = x, ny = h - 1 - y;
        break;
    case Transpose:
        nx = y, ny = x;
        break;
    case AntiTranspose:
        // Reflects across the diagonal from bottom left to top right, so (0, 0) lands in the far
        // corner.
        nx = h - 1 - y, ny = w - 1 - x;
        break;
    }
}

std::vector<uint32_t> transformed(Transform t, const std::vector<uint32_t> &src, int w, int h, int &nw,
                                  int &nh) {
    // These four exchange rows and columns, so the result's width is the source's height.
    const bool swap = t == Rot90 || t == Rot270 || t == Transpose || t == AntiTranspose;
    nw = swap ? h : w, nh = swap ? w : h;
    std::vector<uint32_t> out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int nx = 0, ny = 0;
            transformPoint(t, w, h, x, y, nx, ny);
            // The mapping is one to one, so every output cell is filled exactly once. The row
            // stride must be the new width, not w.
            out[size_t(ny * nw + nx)] = src[size_t(y * w + x)];
        }
    return out;
}

// Magnifying a turned picture must equal turning the magnified one, pixel for pixel. This checks
// the rules of all four corners against each other without listing them. Two of the reds differ
// only in alpha, and (204, 44, 40) is within the key's limits of them, so blends between pixels
// that count as equal are covered too.
TEST(HqxMagnify, SymmetricUnderRotationAndReflection) {
    // pictures of a few colours (some close enough to count as equal) and alphas
    const uint32_t colours[] = {argb(255, 0, 0, 0),     argb(255, 250, 250, 250), argb(255, 200, 40, 40),
                                argb(128, 200, 40, 40), argb(255, 204, 44, 40),   argb(255, 40, 40, 200)};
    std::mt19937 rng(11);
    for (int round = 0; round < 12; ++round) {
        // Widths run from 3 to 9 and heights from 2 to 7, so most pictures are not square and a
        // mix-up of width and height shows.
        const int w = 3 + int(rng() % 7), h = 2 + int(rng() % 6);
        std::vector<uint32_t> src(size_t(w * h));
        for (uint32_t &p : src)
            p = colours[rng() % 6];
        for (int scale = 2; scale <= 4; ++scale) {
            const std::vector<uint32_t> big = magnify(scale, src, w, h);
            // Identity is left out because it would compare a result with itself.
            for (Transform t : {Rot90, Rot180, Rot270, FlipX, FlipY, Transpose, AntiTranspose}) {
                SCOPED_TRACE(std::to_string(scale) + "x transform " + std::to_string(int(t)) + " round " +
                             std::to_string(round));
                int nw, nh, bw, bh;
                const std::vector<uint32_t> turned = transformed(t, src, w, h, nw, nh);
                const std::vector<uint32_t> a = magnify(scale, turned, nw, nh);
                // The magnified picture is turned at its own size, w * scale by h * scale.
                const std::vector<uint32_t> b = transformed(t, big, w * scale, h * scale, bw, bh);
                ASSERT_EQ(a, b);
            }
        }
    }
}

} // namespace
