// The game's second stage, "Lantern Shrine" (see stage1.h).
#include "tools/gen/stage1.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gen/genfiles.h"

namespace gen {

namespace {

// The palette: 1..28 the sky from indigo to violet, 29..48 violet to the orange horizon,
// 49..60 moon and star whites, 61..76 the far mountains, 77..92 the shrines' dark wood and
// roofs, 93..100 lit windows and lantern glow (dim to bright), 101..132 the floor's boards,
// 133..144 clouds lit from below, 145..152 the lanterns' stone, 153..160 the front posts,
// 161..164 the rope.
std::vector<Rgb> Palette() {
    std::vector<Rgb> pal(256, Rgb{0, 0, 0});
    auto ramp = [&](int first, int count, Rgb lo, Rgb hi) {
        for (int i = 0; i < count; ++i) {
            double t = count > 1 ? (double)i / (count - 1) : 0;
            pal[(size_t)(first + i)] =
                Rgb{(uint8_t)(lo.r + (hi.r - lo.r) * t), (uint8_t)(lo.g + (hi.g - lo.g) * t),
                    (uint8_t)(lo.b + (hi.b - lo.b) * t)};
        }
    };
    ramp(1, 28, {14, 8, 40}, {96, 44, 112});
    ramp(29, 20, {96, 44, 112}, {250, 150, 80});
    ramp(49, 12, {150, 150, 170}, {255, 250, 220});
    ramp(61, 16, {24, 16, 52}, {84, 60, 116});
    ramp(77, 16, {20, 8, 18}, {110, 40, 44});
    ramp(93, 8, {150, 60, 10}, {255, 236, 150});
    ramp(101, 32, {44, 24, 16}, {184, 120, 70});
    ramp(133, 12, {70, 40, 96}, {240, 150, 130});
    ramp(145, 8, {40, 36, 48}, {150, 140, 160});
    ramp(153, 8, {18, 14, 24}, {90, 80, 100});
    ramp(161, 4, {90, 60, 30}, {200, 160, 90});
    return pal;
}

enum {
    SKY = 1,
    MOON = 49,
    MOUNT = 61,
    WOOD = 77,
    GLOW = 93,
    BOARD = 101,
    CLOUD = 133,
    STONE = 145,
    POST = 153,
    ROPE = 161
};

uint32_t g_seed;
int Random(int n) {
    g_seed = g_seed * 1103515245u + 12345u;
    return (int)((g_seed >> 8) % (uint32_t)n);
}

// 800 x 380: the dusk gradient, stars in its upper half and a moon.
Image Sky() {
    Image img(800, 380);
    for (int y = 0; y < 380; ++y)
        for (int x = 0; x < 800; ++x)
            img.set(x, y, SKY + y * 47 / 379);
    g_seed = 777;
    for (int i = 0; i < 220; ++i) {
        int x = Random(800), y = Random(190);
        img.set(x, y, MOON + 4 + Random(8));
        if (i % 9 == 0) img.set(x + 1, y, MOON + 6), img.set(x, y + 1, MOON + 6);
    }
    for (int y = 60; y < 150; ++y)
        for (int x = 200; x < 300; ++x) {
            double d = std::hypot(x - 250.0, y - 104.0);
            if (d < 36) {
                // A few darker seas, and a rim of halo.
                double s1 = std::hypot(x - 240.0, y - 96.0), s2 = std::hypot(x - 262.0, y - 114.0);
                int v = 11 - (s1 < 10 ? 3 : 0) - (s2 < 7 ? 2 : 0) - (d > 33 ? 1 : 0);
                img.set(x, y, MOON + v);
            } else if (d < 40 && img.get(x, y) < MOON) {
                img.set(x, y, SKY + 20 + (int)(40 - d));
            }
        }
    return img;
}

// 400 x 60, seamless across its width: long thin clouds lit orange from below.
Image Clouds() {
    Image img(400, 60);
    const int clouds[][4] = {{60, 22, 70, 7}, {190, 40, 90, 6}, {330, 16, 60, 5}};
    for (const auto &c : clouds)
        for (int y = c[1] - c[3]; y <= c[1] + c[3]; ++y)
            for (int dx = -c[2]; dx <= c[2]; ++dx) {
                double fx = dx / (double)c[2], fy = (y - c[1]) / (double)c[3];
                if (fx * fx + fy * fy > 1) continue;
                int x = ((c[0] + dx) % 400 + 400) % 400;
                img.set(x, y, CLOUD + (fy > 0.2 ? 9 + (fy > 0.6 ? 2 : 0) : 3 + (int)((fy + 1) * 3)));
            }
    return img;
}

// 320 x 150, seamless: two ridges of mountains; the 20 rows below the axis (130) stay behind
// the floor.
Image Mountains() {
    Image img(320, 150);
    for (int x = 0; x < 320; ++x) {
        double a = 2 * M_PI * x / 320;
        int back = (int)(40 - 22 * std::sin(a + 0.5) - 12 * std::sin(2 * a + 2) - 5 * std::sin(5 * a));
        int front = (int)(86 - 18 * std::sin(3 * a + 1) - 8 * std::sin(4 * a));
        for (int y = back; y < 150; ++y)
            img.set(x, y, MOUNT + 10 - (y - back) * 6 / 110);
        for (int y = front; y < 150; ++y)
            img.set(x, y, MOUNT + 4 - (y - front) * 4 / 64);
        // Snow on the highest peaks catches the last light.
        if (back < 24)
            for (int y = back; y < back + (24 - back) / 3 + 1; ++y)
                img.set(x, y, MOUNT + 15);
    }
    return img;
}

// A roof tier centred on cx: its eaves on row y, half as wide as `half`, narrowing upward over
// `h` rows, with upturned ends.
void Roof(Image &img, int cx, int y, int half, int h) {
    for (int r = 0; r < h; ++r) {
        int w = half - (half - half / 3) * r / h;
        int lift = r == 0 ? 3 : r == 1 ? 1 : 0;
        img.fill(cx - w, y - r, cx + w, y - r, WOOD + 2);
        img.fill(cx - w - lift, y - r - lift, cx - w - lift, y - r, WOOD + 2);
        img.fill(cx + w + lift, y - r - lift, cx + w + lift, y - r, WOOD + 2);
    }
    img.fill(cx - half, y, cx + half, y, WOOD + 6);
}

// 480 x 200, seamless: a three-tier pagoda with lit windows, a gate and a low wall; the 20
// rows below the axis (180) stay behind the floor.
Image Shrines() {
    Image img(480, 200);
    // The wall along the whole width.
    img.fill(0, 160, 479, 199, WOOD + 1);
    img.fill(0, 158, 479, 159, WOOD + 4);
    for (int x = 0; x < 480; x += 24)
        img.fill(x, 160, x, 199, WOOD + 0);
    // The pagoda.
    const int cx = 130;
    const int tiers[3][3] = {{150, 52, 24}, {108, 42, 20}, {70, 32, 18}}; // eaves row, half width, body
    for (const auto &t : tiers) {
        img.fill(cx - t[1] + 12, t[0], cx + t[1] - 12, t[0] + t[2] + 10, WOOD + 4);
        for (int k = -1; k <= 1; ++k) {
            int wx = cx + k * 16;
            img.fill(wx - 4, t[0] + 8, wx + 4, t[0] + 18, GLOW + (k == 0 ? 7 : 5));
            img.fill(wx, t[0] + 8, wx, t[0] + 18, WOOD + 3);
        }
        Roof(img, cx, t[0], t[1], 10);
    }
    img.fill(cx - 1, 30, cx + 1, 60, WOOD + 6); // the spire
    for (int r = 0; r < 5; ++r)
        img.fill(cx - 4, 34 + r * 6, cx + 4, 35 + r * 6, WOOD + 8);
    // The gate: two posts, two beams, the top one curved up at its ends.
    const int gx = 350;
    img.fill(gx - 44, 100, gx - 36, 180, WOOD + 12);
    img.fill(gx + 36, 100, gx + 44, 180, WOOD + 12);
    img.fill(gx - 50, 110, gx + 50, 115, WOOD + 11);
    for (int x = -62; x <= 62; ++x) {
        int lift = (x * x) / 400;
        img.fill(gx + x, 92 - lift, gx + x, 99 - lift, WOOD + 13);
    }
    img.fill(gx - 6, 100, gx + 6, 110, WOOD + 9);
    return img;
}

// One frame of a stone lantern, 32 x 64, axis at the bottom centre: a base, a post, a fire
// box whose light flickers over four frames, and a cap.
Image StoneLantern(int frame) {
    Image img(32, 64);
    img.fill(6, 58, 25, 63, STONE + 3);
    img.fill(12, 34, 19, 57, STONE + 4);
    img.fill(13, 34, 13, 57, STONE + 6);
    img.fill(8, 30, 23, 33, STONE + 5);
    img.fill(8, 16, 23, 29, STONE + 2);
    const int glow[4] = {6, 7, 5, 7};
    const int size[4] = {3, 4, 3, 4};
    img.fill(12, 19, 19, 27, GLOW + glow[frame] - 3);
    img.fill(16 - size[frame], 23 - size[frame], 15 + size[frame], 23 + size[frame] / 2, GLOW + glow[frame]);
    for (int r = 0; r < 8; ++r)
        img.fill(4 + r, 15 - r, 27 - r, 15 - r, STONE + 5 - r / 3);
    img.fill(14, 4, 17, 7, STONE + 6);
    return img;
}

// 640 x 180, seamless across its width: boards running toward the viewer with dark seams,
// grain and knots, darker toward the far (top) edge.
Image Floor() {
    Image img(640, 180);
    g_seed = 4242;
    int knots[10][2];
    for (auto &k : knots)
        k[0] = Random(640), k[1] = 8 + Random(170);
    for (int y = 0; y < 180; ++y) {
        int depth = 4 + y * 20 / 179;
        for (int x = 0; x < 640; ++x) {
            int board = x / 40, inBoard = x % 40;
            int v = depth + (board % 3 == 0 ? 2 : board % 3 == 1 ? 0 : -1);
            if (((x * 7 + y / 5 * 3 + board * 11) % 17) == 0) v -= 2; // grain
            if (inBoard == 0 || inBoard == 39) v = depth - 6;         // seam
            if (y < 4) v = 2;                                         // the far edge's shadow
            img.set(x, y, BOARD + (v < 0 ? 0 : v > 31 ? 31 : v));
        }
    }
    for (const auto &k : knots)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (dx * dx + dy * dy * 2 <= 9 && (k[0] + dx) % 40 > 1) {
                    int v = img.get(k[0] + dx, k[1] + dy) - 3;
                    img.set(k[0] + dx, k[1] + dy, v < BOARD ? BOARD : v);
                }
    return img;
}

// 640 x 40, seamless, axis at its bottom: two short stone posts with a sagging rope between
// them, drawn in front of the fighters at the bottom edge.
Image FrontPosts() {
    Image img(640, 40);
    for (int p = 0; p < 2; ++p) {
        int x0 = 150 + p * 320;
        img.fill(x0, 8, x0 + 17, 39, POST + 3);
        img.fill(x0, 8, x0 + 2, 39, POST + 6);
        img.fill(x0 - 2, 4, x0 + 19, 8, POST + 5);
    }
    for (int x = 0; x < 640; ++x) {
        int u = (x - 168 + 640) % 320; // from one post's right side to the next post
        if (u > 302) continue;
        double t = u / 302.0;
        int y = 12 + (int)(14 * 4 * t * (1 - t));
        img.set(x, y, ROPE + 2);
        img.set(x, y + 1, ROPE + 1);
    }
    return img;
}

const char *const kDef =
    R"(; The kit's second stage, written by the kit's generator (tools/gen): a shrine at dusk
; under the moon, with drifting clouds, mountains, a pagoda and a gate, stone lanterns on a
; wooden floor, and posts with a rope in front of the fighters. Its space is 640 x 480 units.
[Info]
name = "Stage 1"
displayname = "Lantern Shrine"
author = "The Tarko kit"
versiondate = 2024,01,01
tarkoversion = 1.1

[Camera]
startx = 0
starty = 0
boundleft = -240
boundright = 240
boundhigh = -40
boundlow = 0
tension = 100
verticalfollow = 0.2
floortension = 0
zoomout = 1
zoomin = 1

[PlayerInfo]
p1startx = -140
p1starty = 0
p1facing = 1
p2startx = 140
p2starty = 0
p2facing = -1
leftbound = -1000
rightbound = 1000

[Bound]
screenleft = 30
screenright = 30

[StageInfo]
zoffset = 420
localcoord = 640,480
autoturn = 1
resetbg = 1
xscale = 1
yscale = 1

[Shadow]
intensity = 128
color = 16,0,32
yscale = 0.3

[Reflection]
intensity = 0

[Music]
bgmusic = sound/stage1.wav
bgmvolume = 100

[BGdef]
spr = stage1.sff
debugbg = 0

; The sky and the moon barely move.
[BG Sky]
type = normal
spriteno = 0,0
layerno = 0
start = 0,-40
delta = 0.1,0.2
mask = 0

; Clouds drift to the left on their own.
[BG Clouds]
type = normal
spriteno = 1,0
layerno = 0
start = 0,70
delta = 0.15,0.2
velocity = -0.25,0
mask = 1
tile = 1,0

[BG Mountains]
type = normal
spriteno = 2,0
layerno = 0
start = 0,300
delta = 0.3,0.5
mask = 1
tile = 1,0

[BG Shrines]
type = normal
spriteno = 3,0
layerno = 0
start = 0,300
delta = 0.6,0.75
mask = 1
tile = 1,0

; The floor: its far edge 640 units wide, its near edge 1100, repeating sideways; the row on
; the fighters' line moves with the camera.
[BG Floor]
type = parallax
spriteno = 4,0
layerno = 0
start = 0,300
delta = 0.676,1
width = 640,1100
tile = 1,0
mask = 0

; Stone lanterns on the floor's far edge.
[BG Lantern Left]
type = anim
actionno = 10
layerno = 0
start = -230,302
delta = 0.676,1

[BG Lantern Right]
type = anim
actionno = 10
layerno = 0
start = 210,302
delta = 0.676,1

; In front of the fighters, below their feet.
[BG Posts]
type = normal
spriteno = 6,0
layerno = 1
start = 0,480
delta = 1.4,1
mask = 1
tile = 1,0

[Begin Action 10]
5,0, 0,0, 6
5,1, 0,0, 5
5,2, 0,0, 7
5,3, 0,0, 4
)";

} // namespace

void WriteLanternShrine() {
    MakeDir("stages");
    std::vector<std::pair<SpriteEntry, Image>> sprites;
    sprites.push_back({{0, 0, "stage1-sky.pcx", 400, 0}, Sky()});
    sprites.push_back({{1, 0, "stage1-clouds.pcx", 0, 0}, Clouds()});
    sprites.push_back({{2, 0, "stage1-mountains.pcx", 0, 130}, Mountains()});
    sprites.push_back({{3, 0, "stage1-shrines.pcx", 0, 180}, Shrines()});
    sprites.push_back({{4, 0, "stage1-floor.pcx", 320, 0}, Floor()});
    for (int f = 0; f < 4; ++f)
        sprites.push_back({{5, f, "stage1-lantern" + std::to_string(f) + ".pcx", 16, 64}, StoneLantern(f)});
    sprites.push_back({{6, 0, "stage1-posts.pcx", 0, 40}, FrontPosts()});
    WriteSpriteSet("stage1", sprites, Palette());
    WriteText("stages/stage1.def", kDef);
}

} // namespace gen
