/*
 * Draws a repeatable sprite of colour indices from a table of ellipses. The parts are first moved
 * and stretched for the pose, then each output pixel is mapped back to the 640 x 480 layout and
 * tested against them. The part it hits and its distance from the edge choose the colour. All
 * variation comes from integer hashing, so equal arguments give equal pictures.
 */
#include "bench/bench_pictures.h"

namespace tkb {

namespace {

uint32_t Scatter(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

} // namespace

std::vector<uint8_t> CharacterPicture(int colours, int W, int H, int pose) {
    struct Part {
        int cx, cy, rx, ry; // ellipse
        int base;           // first of four shading colours
        int detail;         // 0 flat, 1 fine detail, 2 dither
    };
    static const Part standing[] = {
        {320, 95, 62, 72, 8, 1},     // head (hair)
        {320, 250, 125, 130, 12, 0}, // torso
        {190, 230, 45, 125, 16, 0},  // left arm
        {455, 215, 50, 115, 16, 2},  // right arm (dithered sleeve)
        {265, 385, 55, 95, 20, 0},   // left leg
        {375, 385, 55, 95, 20, 1},   // right leg (armour)
        {545, 150, 90, 26, 24, 0},   // weapon
    };
    const int partCount = int(sizeof standing / sizeof standing[0]);
    Part parts[sizeof standing / sizeof standing[0]];
    // a number from -range to range for the pose, the part and what it moves
    auto swing = [pose](int part, int what, int range) {
        // The remainder runs from 0 to 2 * range and is then shifted down. The head's rx of 62
        // gives a range of 24, so % 49 yields 0 to 48 and the result is -24 to 24.
        return pose == 0 ? 0
                         : int(Scatter(uint32_t(pose) * 7919u + uint32_t(part) * 31u + uint32_t(what)) %
                               uint32_t(2 * range + 1)) -
                               range;
    };
    for (int k = 0; k < partCount; k++) {
        const Part &s = standing[k];
        parts[k] = {s.cx + swing(k, 0, s.rx * 2 / 5),
                    s.cy + swing(k, 1, s.ry * 2 / 5),
                    s.rx + swing(k, 2, s.rx / 5),
                    s.ry + swing(k, 3, s.ry / 5),
                    s.base,
                    s.detail};
    }
    const uint32_t salt = pose == 0 ? 0 : Scatter(uint32_t(pose));
    // partCount is one past the last real part, so these draws do not reuse a part's numbers. The
    // slope is 1 to 3, and 2 when standing.
    const int slope = 2 + swing(partCount, 0, 1), phase = swing(partCount, 1, 11);
    // With 32 colours the armoured leg, base 20, uses indices 24 to 29 and so stays within the
    // palette.
    const int detailColours = colours < 64 ? 6 : 24;
    const double sx = 640.0 / W, sy = 480.0 / H;
    std::vector<uint8_t> px(size_t(W) * H, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // the layout point of this pixel (the pixel itself at 640 x 480)
            const int lx = W == 640 ? x : int(x * sx), ly = H == 480 ? y : int(y * sy);
            int hit = -1;
            double edge = 0;
            // Searched from the last part to the first, so later table entries cover earlier ones.
            for (int k = partCount - 1; k >= 0 && hit < 0; k--) {
                const Part &p = parts[k];
                double dx = double(lx - p.cx) / p.rx, dy = double(ly - p.cy) / p.ry;
                double d = dx * dx + dy * dy;
                if (d <= 1.0) {
                    hit = k;
                    // Approximate distance to the outline in output pixels. For the standing head
                    // at full size it is (1 - d) * 31, so the outline covers d above about 0.95.
                    edge = (1.0 - d) * (p.rx < p.ry ? p.rx : p.ry) / 2 / (sx > sy ? sx : sy);
                }
            }
            if (hit < 0) continue;
            const Part &p = parts[hit];
            uint32_t h = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) + salt;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            h ^= h >> 15;
            // In the shading case, 23 * 4 * 64 is a whole number of four-band cycles: it keeps the
            // sum positive under a negative phase without shifting the bands.
            int c;
            if (edge < 1.5)
                c = 1; // outline
            else if (p.detail == 1)
                c = p.base + 4 +
                    int((((uint32_t(x / 2) * 2654435761u ^ uint32_t(y / 2) * 40503u) + salt) >> 7) %
                        detailColours);
            else if (p.detail == 2 && ((x + y) & 1))
                c = p.base + 3;
            else
                c = p.base + ((x + slope * y + 23 * 4 * 64 + phase) / 23 + (h % 32 == 0)) % 4;
            if (h % 97 == 0) c = 2; // stray highlight
            // Index 0 is kept for the background, so a figure colour that wraps to 0 becomes 1.
            px[size_t(y) * W + x] = uint8_t(c % colours ? c % colours : 1);
        }
    return px;
}

} // namespace tkb
