#include "bench/bench_pictures.h"

namespace tkb {

std::vector<uint8_t> CharacterPicture(int colours, int W, int H) {
    struct Part {
        int cx, cy, rx, ry; // ellipse
        int base;           // first of four shading colours
        int detail;         // 0 flat, 1 fine detail, 2 dither
    };
    static const Part parts[] = {
        {320, 95, 62, 72, 8, 1},     // head (hair)
        {320, 250, 125, 130, 12, 0}, // torso
        {190, 230, 45, 125, 16, 0},  // left arm
        {455, 215, 50, 115, 16, 2},  // right arm (dithered sleeve)
        {265, 385, 55, 95, 20, 0},   // left leg
        {375, 385, 55, 95, 20, 1},   // right leg (armour)
        {545, 150, 90, 26, 24, 0},   // weapon
    };
    const int detailColours = colours < 64 ? 6 : 24;
    const double sx = 640.0 / W, sy = 480.0 / H;
    std::vector<uint8_t> px(size_t(W) * H, 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // the layout point of this pixel (the pixel itself at 640 x 480)
            const int lx = W == 640 ? x : int(x * sx), ly = H == 480 ? y : int(y * sy);
            int hit = -1;
            double edge = 0;
            for (int k = int(sizeof parts / sizeof parts[0]) - 1; k >= 0 && hit < 0; k--) {
                const Part &p = parts[k];
                double dx = double(lx - p.cx) / p.rx, dy = double(ly - p.cy) / p.ry;
                double d = dx * dx + dy * dy;
                if (d <= 1.0) {
                    hit = k;
                    edge = (1.0 - d) * (p.rx < p.ry ? p.rx : p.ry) / 2 / (sx > sy ? sx : sy);
                }
            }
            if (hit < 0) continue;
            const Part &p = parts[hit];
            uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            h ^= h >> 15;
            int c;
            if (edge < 1.5)
                c = 1; // outline
            else if (p.detail == 1)
                c = p.base + 4 +
                    int(((uint32_t(x / 2) * 2654435761u ^ uint32_t(y / 2) * 40503u) >> 7) % detailColours);
            else if (p.detail == 2 && ((x + y) & 1))
                c = p.base + 3;
            else
                c = p.base + ((x + 2 * y) / 23 + (h % 32 == 0)) % 4;
            if (h % 97 == 0) c = 2; // stray highlight
            px[size_t(y) * W + x] = uint8_t(c % colours ? c % colours : 1);
        }
    return px;
}

} // namespace tkb
