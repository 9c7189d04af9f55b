// The blitters against a slow reference of this test's own, on random sprites, palettes,
// backdrops, clip rectangles, positions, sizes, angles and factors. The reference works
// pixel by pixel from the target side: for every pixel of the clip rectangle it finds the
// source pixel (unscaled: by the axis and mirroring; scaled: by the 16.16 offset of its
// row and column, computed outright; rotated: by the source point of the pixel, computed
// outright from the row's point and the steps) and applies the blend rule channel by
// channel as the rule is written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "animedit/base/lib.h"
#include "animedit/data/spriteset.h"
#include "animedit/gfx/blit.h"
#include "animedit/gfx/draw.h"
#include "animedit/gfx/gfx.h"
#include "animedit/gfx/target.h"
#include "tests/animedit/render_util.h"

using namespace aetest;

namespace {

// Everything the reference needs for one draw: the sprite's size, axis and indices, its device
// colours, the clip and the buffer to paint. The indices are copied in, while dev and dst are
// borrowed and must outlive the Ref.
struct Ref {
    // The axis is the sprite pixel that lands on the draw position. It may lie outside the sprite,
    // so ax and ay can be negative or beyond w and h.
    int w, h, ax, ay;
    std::vector<uint8_t> px;
    const uint16_t *dev;
    int colours;
    // All four edges are inclusive: left 5 and right 5 is a clip one pixel wide.
    ClipRect clip;
    std::vector<uint16_t> *dst;
    int stride;
};

// The red, green and blue fields of a 5-6-5 pixel. Channels are worked on in place, not shifted
// down, so each mask is also the largest value of its channel.
const int kMask[3] = {0xF800, 0x07E0, 0x001F};

// The rules, channel by channel.
enum Mode { PLAIN, OPAQUE, ADD, SUB, ALPHA, SHADOW, MONO };

// Gives the new target pixel for target d and index i. S and D count in 256ths and matter to ALPHA
// only; k is the fixed colour of MONO and SHADOW, which use the index only to tell whether the
// pixel is drawn.
uint16_t Rule(Mode m, uint16_t d, uint8_t i, const uint16_t *dev, int S, int D, uint16_t k) {
    // Index 0 is transparent in every mode but OPAQUE, which paints its palette colour.
    if (m != OPAQUE && i == 0) return d;
    uint16_t c = dev ? dev[i] : 0;
    int out = 0;
    for (int ch = 0; ch < 3; ch++) {
        int M = kMask[ch];
        int dc = d & M, cc = c & M, v = 0;
        switch (m) {
        case PLAIN:
        case OPAQUE:
            v = cc;
            break;
        case MONO:
            v = k & M;
            break;
        case ADD:
            // Saturates within the channel: green 0x0600 + 0x0400 is 0x0A00, which is cut to
            // 0x07E0 and so does not carry into red.
            v = std::min(dc + cc, M);
            break;
        case SUB:
            v = std::max(dc - cc, 0);
            break;
        case SHADOW:
            v = std::max(dc - (k & M), 0);
            break;
        case ALPHA: {
            // The source share. The mask after the multiplication drops the fraction that falls
            // below the channel: red 0xF800 at S 64 gives 0x3E00, masked to 0x3800, so 31 becomes
            // 7. At 128 the shift moves each channel's lowest bit into its neighbour, and 0x7BEF
            // clears those bits.
            int t = S == 256   ? cc
                    : S == 128 ? ((c >> 1) & 0x7BEF) & M
                    : S > 0    ? (int)(((int64_t)cc * S >> 8) & M)
                               : 0;
            // With D 0 the target counts for nothing and the result is the source share alone.
            if (D == 0) {
                v = t;
            } else {
                int dd = D == 128 ? ((d >> 1) & 0x7BEF) & M : (int)(((int64_t)dc * D >> 8) & M);
                v = dd + t;
                // Only factors adding up to more than 256 can push the sum over the channel's
                // maximum. Up to 256 the two truncated shares together stay within M, so no clamp
                // is needed.
                if (S + D > 256) v = std::min(v, M);
            }
            break;
        }
        }
        // Each v stays inside its own mask, so the three channels can be joined with a plain OR.
        out |= v;
    }
    return (uint16_t)out;
}

// Blends one index into the reference image, and does nothing outside the clip. The result depends
// on the pixel already there, so a caller may visit a target pixel only once per draw.
void Put(Ref &r, int x, int y, uint8_t i, Mode m, int S, int D, uint16_t k) {
    if (x < r.clip.left || x > r.clip.right || y < r.clip.top || y > r.clip.bottom) return;
    uint16_t &d = (*r.dst)[size_t(y * r.stride + x)];
    d = Rule(m, d, i, r.dev, S, D, k);
}

// Walks the clip and asks which sprite pixel falls on each target pixel. With ax 3 and x 10,
// target column 12 shows sprite column 5, or column 1 when mirrored; column 10 shows the axis
// column 3 both ways.
void RefUnscaled(Ref &r, int x, int y, bool fx, bool fy, Mode m, int S = 0, int D = 0, uint16_t k = 0) {
    for (int ty = r.clip.top; ty <= r.clip.bottom; ty++)
        for (int tx = r.clip.left; tx <= r.clip.right; tx++) {
            int sc = fx ? r.ax - (tx - x) : r.ax + (tx - x);
            int sr = fy ? r.ay - (ty - y) : r.ay + (ty - y);
            // Target pixels that fall outside the sprite keep the backdrop.
            if (sc >= 0 && sc < r.w && sr >= 0 && sr < r.h)
                Put(r, tx, ty, r.px[size_t(sr * r.w + sc)], m, S, D, k);
        }
}

// One axis of a scaled draw as the rule states it: the first covered row (a half rounding
// down), its 16.16 offset, the clip, and the step.
struct Axis {
    bool ok;
    int first, last;
    // Both are 16.16 source positions: offset belongs to the target pixel first, and step is added
    // for each pixel after it.
    int64_t offset, step;
};

// Maps n source pixels, stretched over the length N from position p, to the target pixels lo to
// hi. For p 4.5, n 6, N 3 and a wide clip, first starts at 4 with offset -1.0 and step 2.0; the
// loop moves it to 5 with offset 1.0, and pixels 5, 6 and 7 show source 1, 3 and 5.
Axis ScaledAxis(double p, int n, double N, int lo, int hi) {
    Axis a{false, 0, 0, 0, 0};
    double fl = std::floor(p);
    // A fraction over one half moves the start to the next pixel: 4.5 starts at 4, 4.6 at 5.
    double first = fl + (p - 0.5 > fl ? 1 : 0), last = std::min(std::floor(p + N - 0.5), double(hi));
    int64_t offset = (int64_t)((first - p) * ((double)n / N) * 65536.0);
    if (first < lo) {
        // The clipped part is truncated to 16.16 apart from the offset above. Folding both into
        // one product, or adding step repeatedly, could change the last bit and so pick another
        // source pixel.
        offset += (int64_t)((lo - first) * (double)n / N * 65536.0);
        first = lo;
    }
    a.step = (int64_t)((double)n * 65536.0 / N);
    // A negative offset lies before the first source pixel, so those target pixels are passed
    // over. This may run past last, which leaves the axis empty and ok false.
    while (offset < 0 && first <= last) {
        offset += a.step;
        first++;
    }
    a.first = int(first);
    a.last = int(last);
    a.offset = offset;
    a.ok = first <= last;
    return a;
}

// Finds the edges of the stretched sprite, lets ScaledAxis settle rows and columns separately,
// then samples each covered pixel. W and H are the full target sizes, not factors.
void RefScaled(Ref &r, double x, double y, double W, double H, bool fx, bool fy, Mode m, int S = 0, int D = 0,
               uint16_t k = 0) {
    // Mirrored, the axis is counted from the opposite edge. With w 10, ax 2, W 20 and x 50 the
    // left edge is 46, or 36 when mirrored.
    double left = fx ? x - (r.w - r.ax - 1) * W / r.w : x - r.ax * W / r.w;
    double top = fy ? y - (r.h - r.ay - 1) * H / r.h : y - r.ay * H / r.h;
    // Drops draws that miss the clip. The equal case matters: when top + H - 0.5 is exactly the
    // clip's top, ScaledAxis alone would still find that row.
    if (top > r.clip.bottom || top + H - 0.5 <= r.clip.top || left > r.clip.right ||
        left + W - 0.5 <= r.clip.left)
        return;
    Axis rows = ScaledAxis(top, r.h, H, r.clip.top, r.clip.bottom);
    Axis cols = ScaledAxis(left, r.w, W, r.clip.left, r.clip.right);
    if (!rows.ok || !cols.ok) return;
    for (int ty = rows.first; ty <= rows.last; ty++) {
        // Multiplied out from the first row, so the row's offset does not depend on how the loop
        // got there.
        int64_t sr = (rows.offset + (int64_t)(ty - rows.first) * rows.step) >> 16;
        if (sr >= r.h) continue;
        for (int tx = cols.first; tx <= cols.last; tx++) {
            int64_t sc = (cols.offset + (int64_t)(tx - cols.first) * cols.step) >> 16;
            if (sc >= r.w) continue;
            // Mirroring flips only the index that is read; the walk over the target is the same.
            // At w 10, offset column 0 reads sprite column 9.
            int col = fx ? r.w - 1 - int(sc) : int(sc), row = fy ? r.h - 1 - int(sr) : int(sr);
            Put(r, tx, ty, r.px[size_t(row * r.w + col)], m, S, D, k);
        }
    }
}

// Rotation with positive scales, an angle not at 0 or 180 degrees and px, py > 0.
void RefRotated(Ref &r, double x, double y, double angle, double sx, double sy, double px, double py,
                bool mirror, Mode m, int S = 0, int D = 0, uint16_t k = 0) {
    // The scales are cut to whole 1024ths: 1.5 becomes 1536.
    int isx = int(sx * 1024), isy = int(sy * 1024);
    double a = std::fmod(angle, 360.0);
    if (a < 0) a += 360;
    // The table has eight entries per degree, so -90 becomes 270 and index 2160. The remainder
    // catches a tiny negative angle that rounds up to exactly 360. The cosine is the sine 720
    // entries, a quarter turn, further on.
    int index = int(a * 8) % 2880;
    double cosT = g_gfx.sine[(index + 720) % 2880], sinT = g_gfx.sine[index];
    // The position is rounded to the nearest pixel, halves upwards: 2.5 gives 3 and -2.5 gives -2.
    int xi = int(std::floor(x + 0.5)), yi = int(std::floor(y + 0.5));
    // A mirrored draw is computed as if the sprite were already flipped, so the axis is flipped
    // here and the column is turned back just before the pixel is read.
    double axisX = mirror ? r.w - 1 - r.ax : r.ax;
    // How far the source point moves for one target pixel to the right. Both steps are truncated
    // once here, and the products with the column distance are then exact.
    int64_t du = (int64_t)(cosT * 65536.0 / ((double)isx * px));
    int64_t dv = (int64_t)(sinT * 65536.0 / ((double)isy * px));
    for (int ty = r.clip.top; ty <= r.clip.bottom; ty++) {
        double bp = double(ty - yi) / py;
        // The row's source point is taken at target column xi, not at the clip's left edge, so a
        // different clip does not change which source pixels are hit.
        int64_t u0 = (int64_t)((axisX + (-bp * sinT) / isx) * 65536.0);
        int64_t v0 = (int64_t)((r.ay + (bp * cosT) / isy) * 65536.0);
        for (int tx = r.clip.left; tx <= r.clip.right; tx++) {
            int64_t u = u0 + (int64_t)(tx - xi) * du, v = v0 + (int64_t)(tx - xi) * dv;
            // The shift rounds down, so a point just left of the sprite gives -1 and is rejected;
            // a division would round it to column 0.
            int64_t col = u >> 16, row = v >> 16;
            if (col < 0 || col >= r.w || row < 0 || row >= r.h) continue;
            int c = mirror ? r.w - 1 - int(col) : int(col);
            Put(r, tx, ty, r.px[size_t(row * r.w + c)], m, S, D, k);
        }
    }
}

} // namespace

// Each round makes one random scene, lists a case for every blitter member, and draws each case
// from the same backdrop with both the member and the reference. The test stops at the first
// difference.
TEST(BlitProperty, EveryMemberMatchesTheReference) {
    // RefRotated reads this shared table too, so it has to exist before the first round.
    if (!g_gfx.sine) g_gfx.sine = Gfx_BuildSineTable();
    // The fixed seed makes a reported round repeatable. Adding, removing or moving a random draw
    // changes every value after it.
    std::mt19937 rng(20261123);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto rndf = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    int compared = 0;
    for (int round = 0; round < 400; round++) {
        int w = rnd(1, 19), h = rnd(1, 19);
        std::vector<uint8_t> px(size_t(w * h));
        // A quarter of the pixels are index 0, so transparent pixels turn up often even in small
        // sprites.
        for (uint8_t &p : px)
            p = rnd(0, 3) == 0 ? 0 : uint8_t(rnd(1, 255));
        std::vector<uint8_t> rgb(768);
        for (uint8_t &c : rgb)
            c = uint8_t(rnd(0, 255));
        int ax = rnd(-5, w + 5), ay = rnd(-5, h + 5);
        SpriteSet *spr = MakeSprite(w, h, ax, ay, px, rgb);
        const int TW = 48, TH = 40;
        std::vector<uint16_t> backdrop(TW * TH);
        for (uint16_t &c : backdrop)
            c = uint16_t(rnd(0, 0xFFFF));
        // Left and top are chosen first and the other edges start from them, so the clip holds at
        // least one pixel and stays within the target.
        ClipRect clip{rnd(0, 20), 0, rnd(0, 18), 0};
        clip.right = rnd(clip.left, TW - 1);
        clip.bottom = rnd(clip.top, TH - 1);
        // Positions reach far enough out that some sprites miss the target or the clip altogether.
        int x = rnd(-25, TW + 5), y = rnd(-25, TH + 5);
        double fxp = x + rndf(-0.99, 0.99), fyp = y + rndf(-0.99, 0.99);
        double W = rndf(0.3, 3.0) * w, H = rndf(0.3, 3.0) * h;
        // 128 for either factor and 0 for D are drawn more often because Rule has a branch of its
        // own for them. S lies in 1 to 255 and D in 0 to 256.
        int S = rnd(0, 3) == 0 ? 128 : rnd(1, 255), D = rnd(0, 3) == 0   ? 128
                                                        : rnd(0, 3) == 0 ? 0
                                                                         : rnd(1, 256);
        uint16_t k = uint16_t(rnd(1, 0xFFFF));
        double angle = rndf(-400, 400), sx = rndf(0.4, 2.5), sy = rndf(0.4, 2.5), pxs = rndf(0.5, 1.5),
               pys = rndf(0.5, 1.5);
        // RefRotated does not cover table entries 0 and 1440, which are 0 and 180 degrees. An
        // angle of 180.05 falls on entry 1440 and is moved to 181.05.
        if (int(std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0) * 8) % 1440 == 0) angle += 1.0;

        // One member with its reference. The closures run after the loops that make them have
        // ended, so they must capture by value.
        struct Case {
            const char *name;
            std::function<void()> draw;
            std::function<void(Ref &)> ref;
        };
        std::vector<Case> cases;
        // The order has to match the function tables below: normal, H, V, HV.
        const bool F[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
        typedef void (*U)(const SpriteSet *, int32_t, int32_t, int32_t);
        const U plain[4] = {Blit_Normal, Blit_H, Blit_V, Blit_HV},
                add[4] = {Blit_AddNormal, Blit_AddH, Blit_AddV, Blit_AddHV},
                sub[4] = {Blit_SubNormal, Blit_SubH, Blit_SubV, Blit_SubHV};
        typedef void (*A)(const SpriteSet *, int32_t, int32_t, int32_t, int32_t, int32_t);
        const A alpha[4] = {Blit_AlphaNormal, Blit_AlphaH, Blit_AlphaV, Blit_AlphaHV};
        typedef void (*SC)(const SpriteSet *, int32_t, float, float, float, float);
        const SC splain[4] = {Blit_ScaledNormal, Blit_ScaledH, Blit_ScaledV, Blit_ScaledHV},
                 sadd[4] = {Blit_AddScaledNormal, Blit_AddScaledH, Blit_AddScaledV, Blit_AddScaledHV},
                 ssub[4] = {Blit_SubScaledNormal, Blit_SubScaledH, Blit_SubScaledV, Blit_SubScaledHV};
        typedef void (*SA)(const SpriteSet *, int32_t, float, float, float, float, int32_t, int32_t);
        const SA salpha[4] = {Blit_AlphaScaledNormal, Blit_AlphaScaledH, Blit_AlphaScaledV,
                              Blit_AlphaScaledHV};
        typedef void (*SK)(const SpriteSet *, int32_t, float, float, float, float, uint16_t);
        const SK sshadow[4] = {Blit_ShadowScaledNormal, Blit_ShadowScaledH, Blit_ShadowScaledV,
                               Blit_ShadowScaledHV};
        for (int f = 0; f < 4; f++) {
            bool fx = F[f][0], fy = F[f][1];
            cases.push_back({"plain", [=] { plain[f](spr, 0, x, y); },
                             [=](Ref &r) { RefUnscaled(r, x, y, fx, fy, PLAIN); }});
            cases.push_back(
                {"add", [=] { add[f](spr, 0, x, y); }, [=](Ref &r) { RefUnscaled(r, x, y, fx, fy, ADD); }});
            cases.push_back(
                {"sub", [=] { sub[f](spr, 0, x, y); }, [=](Ref &r) { RefUnscaled(r, x, y, fx, fy, SUB); }});
            cases.push_back({"alpha", [=] { alpha[f](spr, 0, x, y, S, D); },
                             [=](Ref &r) { RefUnscaled(r, x, y, fx, fy, ALPHA, S, D); }});
            // The members take floats, so the reference gets the same rounded floats. Handing it
            // the doubles could move an edge or an offset across a pixel boundary.
            float fxf = float(fxp), fyf = float(fyp), Wf = float(W), Hf = float(H);
            cases.push_back({"scaled plain", [=] { splain[f](spr, 0, fxf, fyf, Wf, Hf); },
                             [=](Ref &r) { RefScaled(r, fxf, fyf, Wf, Hf, fx, fy, PLAIN); }});
            cases.push_back({"scaled add", [=] { sadd[f](spr, 0, fxf, fyf, Wf, Hf); },
                             [=](Ref &r) { RefScaled(r, fxf, fyf, Wf, Hf, fx, fy, ADD); }});
            cases.push_back({"scaled sub", [=] { ssub[f](spr, 0, fxf, fyf, Wf, Hf); },
                             [=](Ref &r) { RefScaled(r, fxf, fyf, Wf, Hf, fx, fy, SUB); }});
            cases.push_back({"scaled alpha", [=] { salpha[f](spr, 0, fxf, fyf, Wf, Hf, S, D); },
                             [=](Ref &r) { RefScaled(r, fxf, fyf, Wf, Hf, fx, fy, ALPHA, S, D); }});
            cases.push_back({"scaled shadow", [=] { sshadow[f](spr, 0, fxf, fyf, Wf, Hf, k); },
                             [=](Ref &r) { RefScaled(r, fxf, fyf, Wf, Hf, fx, fy, SHADOW, 0, 0, k); }});
        }
        cases.push_back({"opaque", [=] { Blit_Opaque(spr, 0, x, y); },
                         [=](Ref &r) { RefUnscaled(r, x, y, false, false, OPAQUE); }});
        cases.push_back({"mono", [=] { Blit_Mono(spr, 0, x, y, k); },
                         [=](Ref &r) { RefUnscaled(r, x, y, false, false, MONO, 0, 0, k); }});
        float fxf = float(fxp), fyf = float(fyp), Wf = float(W), Hf = float(H);
        cases.push_back({"scaled opaque", [=] { Blit_ScaledOpaque(spr, 0, fxf, fyf, Wf, Hf); },
                         [=](Ref &r) { RefScaled(r, fxf, fyf, Wf, Hf, false, false, OPAQUE); }});
        float af = float(angle), sxf = float(sx), syf = float(sy), pxf = float(pxs), pyf = float(pys);
        for (bool mirror : {false, true}) {
            cases.push_back(
                {"rotate",
                 [=] {
                     (mirror ? Blit_RotateMirror : Blit_Rotate)(spr, 0, fxf, fyf, af, sxf, syf, pxf, pyf);
                 },
                 [=](Ref &r) { RefRotated(r, fxf, fyf, af, sxf, syf, pxf, pyf, mirror, PLAIN); }});
            cases.push_back({"rotate add",
                             [=] {
                                 (mirror ? Blit_AddRotateMirror : Blit_AddRotate)(spr, 0, fxf, fyf, af, sxf,
                                                                                  syf, pxf, pyf);
                             },
                             [=](Ref &r) { RefRotated(r, fxf, fyf, af, sxf, syf, pxf, pyf, mirror, ADD); }});
            cases.push_back({"rotate sub",
                             [=] {
                                 (mirror ? Blit_SubRotateMirror : Blit_SubRotate)(spr, 0, fxf, fyf, af, sxf,
                                                                                  syf, pxf, pyf);
                             },
                             [=](Ref &r) { RefRotated(r, fxf, fyf, af, sxf, syf, pxf, pyf, mirror, SUB); }});
            cases.push_back(
                {"rotate alpha",
                 [=] {
                     (mirror ? Blit_AlphaRotateMirror : Blit_AlphaRotate)(spr, 0, fxf, fyf, af, sxf, syf, pxf,
                                                                          pyf, S, D);
                 },
                 [=](Ref &r) { RefRotated(r, fxf, fyf, af, sxf, syf, pxf, pyf, mirror, ALPHA, S, D); }});
            cases.push_back(
                {"rotate shadow",
                 [=] {
                     (mirror ? Blit_ShadowRotateMirror : Blit_ShadowRotate)(spr, 0, fxf, fyf, af, sxf, syf,
                                                                            pxf, pyf, k);
                 },
                 [=](Ref &r) { RefRotated(r, fxf, fyf, af, sxf, syf, pxf, pyf, mirror, SHADOW, 0, 0, k); }});
        }

        Target16 t(TW, TH);
        for (const Case &c : cases) {
            // Most rules read the target, so every case has to start from the untouched backdrop
            // and not from the last case's result.
            t.Load(backdrop);
            // The members take neither a target nor a clip as arguments; both are set beforehand
            // as shared state.
            Target_Select(t.set, 0);
            Clip_Set(clip.left, clip.top, clip.right, clip.bottom);
            c.draw();
            std::vector<uint16_t> want = backdrop;
            Ref r{w, h, ax, ay, px, DeviceColours(spr), 256, clip, &want, TW};
            // the shortcuts of the alpha members reach other members: the reference follows
            bool alphaCase = std::string(c.name).find("alpha") != std::string::npos;
            if (!(alphaCase && S == 0 && D == 256)) c.ref(r);
            std::vector<uint16_t> got = t.Pixels();
            // The whole target is compared, not just the clip, so a write outside the clip
            // rectangle fails as well.
            if (got != want) {
                int at = 0;
                // Ends without a bounds check because the images are known to differ.
                while (got[size_t(at)] == want[size_t(at)])
                    at++;
                ADD_FAILURE() << c.name << " round " << round << ": sprite " << w << "x" << h << " axis "
                              << ax << "," << ay << " at " << x << "," << y << " (" << fxp << "," << fyp
                              << ") size " << W << "x" << H << " S " << S << " D " << D << " angle " << angle
                              << ": first difference at (" << at % TW << "," << at / TW << ") "
                              << got[size_t(at)] << " != " << want[size_t(at)];
                SpriteSet_Free(spr);
                return;
            }
            compared++;
        }
        SpriteSet_Free(spr);
    }
    // A round has 49 cases: 9 for each of 4 mirrorings, 3 single ones and 5 for each of 2
    // rotations. A full run compares 19600 images, so this catches loops that were cut short.
    EXPECT_GT(compared, 10000);
}
