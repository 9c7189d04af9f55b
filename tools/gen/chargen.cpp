// The character generator (see chargen.h).
#include "tools/gen/chargen.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/gen/genfiles.h"

namespace gen {

namespace {

// ---------------------------------------------------------------- colours

// Palette layout of the figure: 0 transparent, 1 outline, 2-4 skin, 5-7 the suit, 8-10 belt,
// gloves and boots, 11 white, 12-13 hair, 16-47 the large portrait's backdrop.
enum {
    // The skin, suit and gear entries are bases of three-step ramps: base + 0 is the dark shade, +
    // 1 the plain one, + 2 the light one. A new colour must therefore stay out of 2 to 10,
    // although only 2, 5 and 8 have names.
    C_OUTLINE = 1,
    C_SKIN = 2,
    C_SUIT = 5,
    C_GEAR = 8,
    C_WHITE = 11,
    // Takes two entries: the hair colour itself and, at + 1, a lighter one that the crest uses.
    C_HAIR = 12,
    // First of 32 consecutive entries. Entries 14, 15 and 48 upward are not assigned by
    // FigurePalette and stay black.
    C_BACKDROP = 16,
};

// The base colours that change from one palette to the next. Outline, skin and white are the same
// in every scheme, so they are set in FigurePalette instead.
struct Scheme {
    Rgb suit, gear, hair;
};

// Indexed by scheme number, two to a line. The count of 12 is repeated as the modulus in
// FigurePalette and as the upper limit in WriteCharacter, and index 6 is where the heavy look
// starts, so adding or reordering rows means changing those too.
const Scheme kSchemes[12] = {
    {{200, 40, 40}, {245, 235, 210}, {40, 30, 20}},     {{40, 80, 200}, {250, 200, 60}, {20, 20, 25}},
    {{40, 150, 70}, {230, 230, 230}, {120, 70, 30}},    {{230, 190, 40}, {60, 60, 70}, {200, 160, 80}},
    {{140, 60, 190}, {240, 120, 40}, {220, 220, 230}},  {{60, 60, 66}, {220, 40, 40}, {150, 30, 20}},
    {{240, 240, 240}, {40, 40, 40}, {60, 40, 30}},      {{30, 170, 190}, {250, 250, 120}, {30, 30, 30}},
    {{240, 120, 160}, {100, 40, 120}, {250, 230, 120}}, {{120, 80, 40}, {200, 180, 120}, {20, 20, 20}},
    {{20, 30, 80}, {200, 200, 255}, {200, 200, 200}},   {{255, 140, 20}, {20, 80, 160}, {90, 50, 20}},
};

// Scales the three channels by the same factor, rounding to the nearest integer and holding the
// result within 0 to 255. A channel of 200 at 0.72 gives 144; one of 240 at 1.12 gives 269 and is
// held at 255.
Rgb Shade(Rgb c, double k) {
    auto ch = [k](int v) {
        int r = (int)std::lround(v * k);
        // The limit has to come before the narrowing: 269 cast straight to uint8_t would wrap to
        // 13 and turn a highlight nearly black.
        return (uint8_t)(r < 0 ? 0 : r > 255 ? 255 : r);
    };
    return Rgb{ch(c.r), ch(c.g), ch(c.b)};
}

// The first colour scheme of each look: the heavy fighter's palettes start at the seventh.
int FirstScheme(int look) {
    // An index into kSchemes, counted from 0. With twelve palettes the heavy look runs from 6 to
    // 17, and FigurePalette wraps 12 to 17 back to 0 to 5.
    return look == LOOK_HEAVY ? 6 : 0;
}

// Builds the 256 colours for one scheme number, which must not be negative. Since pixels hold
// indices and not colours, the same drawing works with any palette made here.
std::vector<Rgb> FigurePalette(int scheme) {
    // Wraps round the table, so scheme 12 gives the same colours as scheme 0.
    const Scheme &s = kSchemes[scheme % 12];
    std::vector<Rgb> pal(256, Rgb{0, 0, 0});
    pal[C_OUTLINE] = Rgb{24, 18, 22};
    const Rgb skin{232, 180, 140};
    for (int i = 0; i < 3; ++i) {
        // The order dark, plain, light is what DrawFigure relies on: it takes + 0 for the back
        // limbs, + 1 for the trunk and + 2 for the front limbs.
        const double k = i == 0 ? 0.72 : i == 1 ? 1.0 : 1.12;
        pal[(size_t)(C_SKIN + i)] = Shade(skin, k);
        pal[(size_t)(C_SUIT + i)] = Shade(s.suit, k);
        pal[(size_t)(C_GEAR + i)] = Shade(s.gear, k);
    }
    pal[C_WHITE] = Rgb{250, 250, 250};
    pal[C_HAIR] = s.hair;
    pal[C_HAIR + 1] = Shade(s.hair, 1.4);
    // A ramp of the suit colour from a quarter of its brightness at i = 0 to three quarters at i =
    // 31, so the portrait's backdrop follows the scheme.
    for (int i = 0; i < 32; ++i)
        pal[(size_t)(C_BACKDROP + i)] = Shade(s.suit, 0.25 + 0.5 * i / 31.0);
    return pal;
}

// ---------------------------------------------------------------- the figure

// A pose of the figure, facing right. Angles in degrees: limbs are measured from straight
// down, positive toward the front; knees and elbows bend by their own angle; rot turns the
// whole figure about the hip (negative: falling backwards).
struct Pose {
    // Lengths are in figure units, multiplied by the scale when drawn. 44 is the length of a
    // straight leg, 22 for the thigh and 22 for the shin, so with all leg angles at 0 the foot
    // lands exactly on the feet line. A pose that bends the knees must lower the hip itself;
    // nothing pulls the feet to the ground.
    double hipX = 0, hipY = 44; // hip above the feet line
    double torso = 0;           // lean, positive forward
    // Added to the torso's lean, not measured from upright: with torso 10 and head 5 the head sits
    // at 15 degrees forward.
    double head = 0;
    // The elbow's angle is added to the upper arm's. The defaults 20 and 90 put the forearm at 110
    // degrees, in front and a little above level.
    double armF = 20, elbowF = 90; // front arm
    double armB = -10, elbowB = 100;
    // The knee's bend is taken off the thigh's angle, the reverse of the elbow, so the shin folds
    // backward: thigh 12 and bend 8 leave the shin at 4 degrees.
    double legF = 12, kneeF = 8; // front leg: thigh angle, knee bend
    double legB = -12, kneeB = 8;
    // Applied to the finished joints when they are drawn, so it turns the posed figure as a rigid
    // whole without changing the limb angles.
    double rot = 0;
    // Changes only the size of the front hand; the back hand is drawn the same either way.
    bool fist = true;
};

struct P {
    double x, y;
};

// The point at distance len from o in the direction deg. Image y grows downward, so 0 points down,
// 90 to the front (right) and 180 up. This is why the trunk and head use 180 minus their lean: a
// lean of 10 becomes 170, which is up and slightly forward.
P At(P o, double len, double deg) {
    const double a = deg * M_PI / 180.0;
    return P{o.x + len * std::sin(a), o.y + len * std::cos(a)};
}

// Filled capsule (a thick segment with round ends).
void Capsule(Image &img, P a, P b, double r, int colour) {
    // The box around the segment, widened by the radius and rounded outward so that no edge pixel
    // is missed. It is not cut to the picture: the portraits place much of the body below their
    // lower edge, and set is called for those coordinates as well.
    const int x1 = (int)std::floor(std::min(a.x, b.x) - r), x2 = (int)std::ceil(std::max(a.x, b.x) + r);
    const int y1 = (int)std::floor(std::min(a.y, b.y) - r), y2 = (int)std::ceil(std::max(a.y, b.y) + r);
    // The squared length is 0 when both ends are the same point, as in each call from Disc.
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            // Position of the pixel's projection along the segment, 0 at a and 1 at b. The test on
            // len2 avoids dividing by zero for a disc.
            double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
            // Holding t within the segment is what makes the ends round: beyond an end, the
            // distance is measured to the end point. For a segment from (0,0) to (10,0) with
            // radius 2, the pixel (12,0) has t = 1.2, held at 1, and lies at distance 2, just
            // inside.
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
            // Compares squares, which saves a root for every pixel; a pixel exactly on the radius
            // is filled.
            if (ex * ex + ey * ey <= r * r) img.set(x, y, colour);
        }
}

// A capsule of no length; it depends on Capsule treating equal ends as t = 0.
void Disc(Image &img, P c, double r, int colour) {
    Capsule(img, c, c, r, colour);
}

// One part: its outline first, then its fill, so that parts in front keep a dark edge.
void Part(Image &img, P a, P b, double r, int colour) {
    // The margin of 1.2 is in pixels and is not scaled, so the outline has the same width in the
    // sprites and in the enlarged portraits. Swapping these two calls would hide the fill under
    // the outline.
    Capsule(img, a, b, r + 1.2, C_OUTLINE);
    Capsule(img, a, b, r, colour);
}

// What differs between the looks: limb thickness, the reach of the shoulders and the hair.
struct Build {
    // Multiplies thickness only, never the limb lengths. The head, hair and eye are drawn without
    // it, so the heavy look has the same head on a thicker body, and the poses work for both
    // looks.
    double bulk;     // limb and body radius factor
    // In figure units along the trunk. The neck starts at 30 for both looks, so the shoulders must
    // stay below that.
    double shoulder; // shoulder height over the hip
    bool crest;      // a crest of hair over the top of the head instead of long hair
};
// Any look other than LOOK_HEAVY gets the ordinary build, the same rule as in FirstScheme.
Build BuildOf(int look) {
    return look == LOOK_HEAVY ? Build{1.3, 27, true} : Build{1.0, 26, false};
}

// Draws the figure with its feet line at (ox, oy), scale s.
void DrawFigure(Image &img, const Pose &p, double ox, double oy, double s, int look) {
    // There is no depth test: a later part simply paints over an earlier one. The drawing order is
    // back limbs, trunk, head, front limbs, and moving a call changes what covers what. The joints
    // are worked out first for the unturned figure, and turn is applied only as they are drawn.
    const Build b = BuildOf(look);
    const double k = s * b.bulk; // radius scale
    // hipY counts upward from the feet line while image y counts downward, hence the minus.
    const P hip{ox + p.hipX * s, oy - p.hipY * s};
    // Every point is turned about the hip by rot.
    auto turn = [&](P q) {
        // The hip is the fixed point. With rot = -90, a head straight above the hip moves to the
        // same distance behind it, on the left, and the feet move to the right: the figure lies on
        // its back.
        const double a = p.rot * M_PI / 180.0;
        const double dx = q.x - hip.x, dy = q.y - hip.y;
        return P{hip.x + dx * std::cos(a) - dy * std::sin(a), hip.y + dx * std::sin(a) + dy * std::cos(a)};
    };
    const P neck = At(hip, 30 * s, 180 - p.torso);
    // Continues from the neck in the direction of the torso plus the head's own angle, so a
    // leaning trunk carries the head along.
    const P headC = At(neck, 11 * s, 180 - p.torso - p.head);
    const P shoulder = At(hip, b.shoulder * s, 180 - p.torso);
    // Yields elbow and hand from the two angles. In the Stand pose, 35 + 105 puts the forearm at
    // 140 degrees, with the hand raised in front of the body.
    auto arm = [&](double a, double e, P *elbow, P *hand) {
        *elbow = At(shoulder, 16 * s, a);
        *hand = At(*elbow, 15 * s, a + e);
    };
    // Yields knee and foot. In the full crouch, thigh 70 and bend 110 give a shin at -40, so the
    // foot ends up back under the body.
    auto leg = [&](double a, double bend, P *knee, P *foot) {
        *knee = At(hip, 22 * s, a);
        *foot = At(*knee, 22 * s, a - bend);
    };
    // First letter: elbow, hand, knee or foot. Second letter: back or front limb.
    P eB, hB, eF, hF, kB, fB, kF, fF;
    arm(p.armB, p.elbowB, &eB, &hB);
    arm(p.armF, p.elbowF, &eF, &hF);
    leg(p.legB, p.kneeB, &kB, &fB);
    leg(p.legF, p.kneeF, &kF, &fF);

    // Back limbs in the darker shades.
    Part(img, turn(hip), turn(kB), 5.2 * k, C_SUIT);
    Part(img, turn(kB), turn(fB), 4.6 * k, C_SUIT);
    // The foot is a short stub that reaches 6 units ahead of the ankle. The offset is added before
    // the turn, so the foot keeps its direction relative to the leg when the figure falls.
    Part(img, turn(fB), turn(P{fB.x + 6 * s, fB.y}), 3.2 * k, C_GEAR);
    Part(img, turn(shoulder), turn(eB), 4.2 * k, C_SUIT);
    Part(img, turn(eB), turn(hB), 3.6 * k, C_SKIN);
    // The hands are two plain discs instead of a Part, so their dark rim grows with the scale and
    // the build.
    Disc(img, turn(hB), 4.4 * k, C_OUTLINE);
    Disc(img, turn(hB), 3.6 * k, C_GEAR);
    // Body, belt and head.
    Part(img, turn(At(hip, 4 * s, 180 - p.torso)), turn(At(hip, 22 * s, 180 - p.torso)), 8.5 * k, C_SUIT + 1);
    // An open strip of skin on the chest. It is a bare capsule without an outline, because it lies
    // inside the trunk already drawn, and its radius leaves out the bulk factor.
    Capsule(img, turn(At(hip, 9 * s, 180 - p.torso)), turn(At(hip, 21 * s, 180 - p.torso)), 3.0 * s,
            C_SKIN + 1);
    // The belt has the same radius as the trunk and therefore covers its full width without
    // spilling over the outline.
    Capsule(img, turn(At(hip, 4 * s, 180 - p.torso)), turn(At(hip, 5 * s, 180 - p.torso)), 8.5 * k,
            C_GEAR + 1);
    Part(img, turn(neck), turn(At(neck, 3 * s, 180 - p.torso)), 3.5 * k, C_SKIN + 1);
    // The outline disc must come before the face, and both before the hair, which overlaps them.
    Disc(img, turn(headC), 9.5 * s, C_OUTLINE);
    Disc(img, turn(headC), 8.4 * s, C_SKIN + 1);
    // Hair (long over the back and top of the head with a headband, or a crest over the top),
    // an eye toward the front.
    if (b.crest) {
        // Angles are about the centre of the head, with 180 at its top and larger values toward
        // the back. The nine discs run from 30 degrees in front of the top to 50 behind it.
        for (int deg = 150; deg <= 230; deg += 10)
            Disc(img, turn(At(headC, 8.5 * s, deg - p.torso - p.head)), 3.0 * s, C_HAIR + 1);
    } else {
        // Twenty-one overlapping discs from near the face, over the top, to the back of the head.
        // At distance 5.5 with radius 4.2 they reach 9.7 units, just past the head's outline of
        // 9.5.
        for (int deg = 100; deg <= 260; deg += 8)
            Disc(img, turn(At(headC, 5.5 * s, deg - p.torso - p.head)), 4.2 * s, C_HAIR);
        // The headband is laid over the hair, so it has to follow the loop above.
        Capsule(img, turn(At(headC, 6 * s, 250 - p.torso - p.head)),
                turn(At(headC, 6.5 * s, 110 - p.torso - p.head)), 1.6 * s, C_GEAR + 2);
    }
    // 80 degrees is just below level on the side the figure faces; the torso and head angles are
    // taken off so that the eye moves with the face.
    const P eye = At(headC, 4.5 * s, 80 - p.torso - p.head);
    Disc(img, turn(eye), 1.9 * s, C_WHITE);
    // The pupil is a single pixel. Its shift of 0.6 is added after the turn, so it goes to the
    // right in the picture even when the figure is upside down.
    img.set((int)std::lround(turn(eye).x + 0.6 * s), (int)std::lround(turn(eye).y), C_OUTLINE);
    // Front limbs in the lighter shades.
    Part(img, turn(hip), turn(kF), 5.4 * k, C_SUIT + 2);
    // The front limbs are slightly thicker than the back ones, 4.8 against 4.6 for the shin, and
    // come last so that they cover the trunk; the arm follows the leg and covers it in turn.
    Part(img, turn(kF), turn(fF), 4.8 * k, C_SUIT + 2);
    Part(img, turn(fF), turn(P{fF.x + 6 * s, fF.y}), 3.4 * k, C_GEAR + 2);
    Part(img, turn(shoulder), turn(eF), 4.4 * k, C_SUIT + 2);
    Part(img, turn(eF), turn(hF), 3.8 * k, C_SKIN + 2);
    // An open hand is drawn smaller than a fist; the rim is 0.8 wider than the fill in both cases,
    // as for the back hand.
    Disc(img, turn(hF), (p.fist ? 4.8 : 4.0) * k, C_OUTLINE);
    Disc(img, turn(hF), (p.fist ? 4.0 : 3.2) * k, C_GEAR + 2);
}

// ---------------------------------------------------------------- poses

Pose Stand(int i) {
    // The guard-ready pose, and the starting point of most others, which call it with i = 0 and
    // then replace what differs. A change here therefore shows in nearly the whole sprite set.
    Pose p;
    // Breathing: over frames 0 to 3 the hip stands at 44, 43.2, 43.5 and 43.2.
    p.hipY = 44 - (i % 2) * 0.8 - (i == 2 ? 0.5 : 0);
    p.armF = 35 + (i % 2) * 3;
    p.elbowF = 105;
    p.armB = 15;
    p.elbowB = 115;
    return p;
}
// Blends linearly from Stand(0) at depth 0 to a full crouch at 1, so the in-between depths serve
// as the steps of crouching, jump start and landing.
Pose Crouch(double depth) { // 0 standing .. 1 crouched
    Pose p = Stand(0);
    // The hip drops to 26 at full depth. That figure goes with the leg angles below, whose folded
    // height is about 24 to 26 units; changing one without the other lifts the feet off the ground
    // or sinks them into it.
    p.hipY = 44 - 18 * depth;
    p.legF = 12 + 58 * depth;
    p.kneeF = 8 + 102 * depth;
    p.legB = -12 + 40 * depth;
    p.kneeB = 8 + 92 * depth;
    p.torso = 12 * depth;
    return p;
}
// Frame i of an n-frame cycle. Frame n would equal frame 0, so the frames loop without a repeated
// picture.
Pose Walk(int i, int n) {
    Pose p = Stand(0);
    const double t = 2 * M_PI * i / n;
    p.legF = 22 * std::sin(t);
    p.legB = -22 * std::sin(t);
    // Each knee bends only while its own thigh swings forward, which is when the cosine has that
    // leg's sign; the rest of the time it stays at 10 degrees.
    p.kneeF = 10 + 18 * std::max(0.0, std::cos(t));
    p.kneeB = 10 + 18 * std::max(0.0, -std::cos(t));
    // The hip is highest, 44.5, when the legs pass each other, and lowest, 43, at full stride.
    p.hipY = 43 + std::fabs(std::cos(t)) * 1.5;
    // The arms swing against the legs: the front arm goes back as the front leg goes forward.
    p.armF = 30 - 10 * std::sin(t);
    p.armB = 10 + 10 * std::sin(t);
    return p;
}
// tuck runs from 0, legs hanging, to 1, knees drawn up. The arms do not depend on it.
Pose Air(double tuck) {
    Pose p = Stand(0);
    p.hipY = 40;
    p.legF = 30 + 40 * tuck;
    p.kneeF = 40 + 70 * tuck;
    p.legB = 5 + 30 * tuck;
    p.kneeB = 60 + 50 * tuck;
    p.armF = 60;
    p.armB = -30;
    return p;
}
Pose Run(int i) {
    Pose p = Walk(i, 4);
    p.torso = 18;
    p.legF *= 1.8;
    p.legB *= 1.8;
    // Replaces the walk's arm swing with a wider one in the same phase.
    p.armF = 50 - 30 * std::sin(2 * M_PI * i / 4);
    p.armB = -20 + 30 * std::sin(2 * M_PI * i / 4);
    return p;
}
Pose Guard(int kind) { // 0 stand, 1 crouch, 2 air
    Pose p = kind == 1 ? Crouch(1) : kind == 2 ? Air(0.6) : Stand(0);
    // Upper arm 70 plus elbow 110 gives 180, a forearm that stands straight up in front of the
    // face; the back arm ends at 175, almost the same.
    p.armF = 70;
    p.elbowF = 110;
    p.armB = 55;
    p.elbowB = 120;
    // Subtracted, not set, so the crouched guard keeps part of its forward lean: 12 - 6 = 6.
    p.torso -= 6;
    p.head = -8;
    return p;
}
// reach 0 is the drawn-back fist and 1 the full blow: the upper arm comes to 35 + 55 = 90, level,
// and the elbow straightens to 0.
Pose Punch(double reach, bool crouch) {
    Pose p = crouch ? Crouch(1) : Stand(0);
    p.armF = 35 + 55 * reach;
    p.elbowF = 105 * (1 - reach);
    // Added to the base pose, so a crouched punch leans 12 + 10 = 22 degrees at full reach.
    p.torso += 10 * reach;
    p.armB = 10 - 20 * reach;
    p.legF += 6 * reach;
    return p;
}
// At reach 1 the thigh is level at 90 and the knee straight, while the trunk leans back 14
// degrees. Below that the knee stays bent.
Pose Kick(double reach, bool air) {
    Pose p = air ? Air(0.3) : Stand(0);
    p.legF = 20 + 70 * reach;
    p.kneeF = 60 * (1 - reach);
    p.torso = -14 * reach;
    p.armF = 40 - 20 * reach;
    p.armB = -20 - 20 * reach;
    // On the ground the back leg carries the body and is set nearly upright; in the air it keeps
    // the tucked angle from Air.
    if (!air) p.legB = -8;
    return p;
}
// Hit and fall poses: lean back by `lean`, the whole body turned by rot.
Pose Hurt(double lean, double rot, bool low) {
    Pose p = Stand(0);
    // A high hit throws the trunk back and a low one folds it forward: for lean 18 the torso is
    // -18 or 27.2. The head follows, back by half the lean or forward by a fixed 10.
    p.torso = low ? 20 + lean * 0.4 : -lean;
    p.head = low ? 10 : -lean * 0.5;
    p.armF = -20 - lean * 0.6;
    p.elbowF = 40;
    p.armB = -40 - lean * 0.5;
    p.elbowB = 30;
    p.legF = 8;
    p.kneeF = 10 + lean * 0.3;
    p.fist = false;
    p.rot = rot;
    // A body off its feet gets loosely bent legs instead of the standing ones set above, so this
    // block must come after them.
    if (rot != 0) {
        p.legF = 30;
        p.kneeF = 40;
        p.legB = -10;
        p.kneeB = 20;
    }
    return p;
}
// Flat on the back, the hip 8 units above the feet line plus lift. Used with a lift for the first
// frame after an impact and with 0 for the body at rest.
Pose Lying(double lift) {
    Pose p = Hurt(0, -90, false);
    p.hipY = 8 + lift;
    // The head lies behind the hip and the feet in front of it, so moving the hip back by 10
    // affects where the whole body lies over the axis.
    p.hipX = -10;
    // Hurt with a turn has set dangling limbs; the lines from here on straighten them for a body
    // on the ground.
    p.torso = 0;
    p.head = 0;
    p.armF = 20;
    p.elbowF = 10;
    p.armB = -15;
    p.elbowB = 5;
    p.legF = 10;
    p.kneeF = 4;
    p.legB = -5;
    p.kneeB = 2;
    return p;
}
Pose GetUp(double t) { // 0 lying .. 1 standing
    Pose p = Crouch(1 - t);
    // The turn fades with the square, faster than the crouch opens: halfway up only -22.5 of the
    // -90 degrees is left.
    p.rot = -90 * (1 - t) * (1 - t);
    // Blends from the lying height of 8 to the height of the crouch for this t. At t = 0.5 the
    // crouch gives 35 and the hip stands at 21.5. It reads the hipY that Crouch has set, so it
    // cannot be moved before that call.
    p.hipY = 8 + (p.hipY - 8) * t;
    return p;
}
// One arm raised almost straight up, swinging between 170 and 160 degrees on alternate frames.
Pose Win(int i) {
    Pose p = Stand(0);
    p.armF = 170 - 10 * (i % 2);
    p.elbowF = 10;
    p.armB = 20;
    p.head = -6;
    return p;
}

// ---------------------------------------------------------------- sprites

struct Sprite {
    // The pair that names a sprite in the archive and in the animation text; it must be unique in
    // the list, as the picture's file name is made from it too.
    int group, number;
    Pose pose;
};

// Sprite canvas: wide enough for a figure lying down; the axis sits at the feet line.
enum { SPR_W = 160, SPR_H = 124, AXIS_X = 80, AXIS_Y = 116 };

// The list is the same for every look. AnimationText refers to these sprites by group and number,
// so removing or renumbering one here means changing the actions that show it.
std::vector<Sprite> FigureSprites() {
    std::vector<Sprite> v;
    for (int i = 0; i < 4; ++i)
        v.push_back({0, i, Stand(i)});
    Pose turn = Stand(0);
    turn.armF = 5;
    turn.armB = -5;
    v.push_back({5, 0, turn});
    Pose cturn = Crouch(1);
    cturn.armF = 5;
    v.push_back({6, 0, cturn});
    v.push_back({10, 0, Crouch(0.5)});
    v.push_back({11, 0, Crouch(1)});
    // The count of 6 must agree with the n given to Walk, or the cycle would not close.
    for (int i = 0; i < 6; ++i)
        v.push_back({20, i, Walk(i, 6)});
    v.push_back({40, 0, Crouch(0.35)});
    v.push_back({41, 0, Air(0.2)});
    v.push_back({41, 1, Air(0.8)});
    Pose fwd = Air(1);
    fwd.torso = 20;
    v.push_back({42, 0, fwd});
    Pose back = Air(0.5);
    back.torso = -15;
    v.push_back({43, 0, back});
    v.push_back({47, 0, Crouch(0.4)});
    for (int i = 0; i < 4; ++i)
        v.push_back({100, i, Run(i)});
    Pose hop = Air(0.4);
    hop.torso = -20;
    v.push_back({105, 0, hop});
    v.push_back({120, 0, Guard(0)});
    v.push_back({121, 0, Guard(1)});
    v.push_back({122, 0, Guard(2)});
    Pose gh = Guard(0);
    gh.torso -= 8;
    v.push_back({150, 0, gh});
    Pose cgh = Guard(1);
    cgh.torso -= 8;
    v.push_back({151, 0, cgh});
    Pose agh = Guard(2);
    agh.torso -= 10;
    v.push_back({152, 0, agh});
    Pose lose = Stand(0);
    lose.head = 25;
    lose.torso = 10;
    lose.armF = 0;
    lose.armB = -5;
    lose.elbowF = lose.elbowB = 5;
    v.push_back({170, 0, lose});
    for (int i = 0; i < 2; ++i)
        v.push_back({180, i, Win(i)});
    Pose bow = Stand(0);
    bow.torso = 35;
    bow.head = 10;
    bow.armF = bow.armB = 0;
    bow.elbowF = bow.elbowB = 10;
    v.push_back({190, 0, bow});
    // Frame 1 is the full blow and frames 0 and 2 the way there and back. The attack actions put
    // their attack box on the second frame for this reason.
    for (int i = 0; i < 3; ++i)
        v.push_back({200, i, Punch(i == 1 ? 1.0 : 0.35, false)});
    // Unlike the light punch, it winds up further, at 0.1, and recovers from a half-stretched arm,
    // at 0.5.
    for (int i = 0; i < 3; ++i)
        v.push_back({210, i, Punch(i == 1 ? 1.0 : i == 0 ? 0.1 : 0.5, false)});
    for (int i = 0; i < 3; ++i)
        v.push_back({230, i, Kick(i == 1 ? 1.0 : 0.4, false)});
    for (int i = 0; i < 2; ++i)
        v.push_back({400, i, Punch(i == 1 ? 1.0 : 0.3, true)});
    for (int i = 0; i < 2; ++i)
        v.push_back({600, i, Kick(i == 1 ? 1.0 : 0.3, true)});
    Pose rush = Punch(1.0, false);
    rush.torso = 25;
    rush.legB = -40;
    rush.legF = 30;
    v.push_back({1000, 0, rush});
    // The get-hit sprites every character has: groups 5000-5072.
    for (int g = 0; g < 3; ++g) {
        // Strength of the hit: factor 1, 1.5 or 2 for light, medium and hard.
        const double k = 1 + 0.5 * g;
        for (int n = 0; n < 3; ++n) {
            // The three pictures show the first jolt, the furthest lean and the recovery. For the
            // hardest hit, g = 2, the leans are 20, 36 and 12 degrees.
            const double lean = (n == 0 ? 10 : n == 1 ? 18 : 6) * k;
            v.push_back({5000 + g, n * 10, Hurt(lean, 0, false)});
            // Each lean is drawn twice, as a high hit in 5000 to 5002 and as a low one in 5010 to
            // 5012, under numbers 0, 10 and 20.
            v.push_back({5010 + g, n * 10, Hurt(lean, 0, true)});
        }
    }
    for (int n = 0; n < 3; ++n) {
        // A crouching hit joins the upper body of Hurt to the legs of the full crouch.
        Pose c = Hurt(10 + 6 * n, 0, false);
        Pose cr = Crouch(1);
        // The hip height has to be copied with the leg angles; with the standing height the bent
        // legs would hang above the ground.
        c.hipY = cr.hipY, c.legF = cr.legF, c.kneeF = cr.kneeF, c.legB = cr.legB, c.kneeB = cr.kneeB;
        v.push_back({5020, n * 10, c});
    }
    // Numbers 0 to 50 turn the body from -15 to -80 degrees, the path from upright to nearly flat;
    // the next groups go on from there with -80 and beyond.
    for (int g = 0; g < 3; ++g)
        for (int n = 0; n <= 5; ++n)
            v.push_back({5030 + g, n * 10, Hurt(20 + 4 * g, -15 - 13 * n, false)});
    for (int g = 0; g < 3; ++g)
        for (int n = 0; n < 3; ++n)
            v.push_back({5040 + g, n * 10, Hurt(10, -80 - 10 * n - 5 * g, false)});
    // Two pictures for each group: number 0 is still lifted off the ground, by 6, 9 or 12 units,
    // and number 10 lies flat.
    for (int g = 0; g < 3; ++g)
        for (int n = 0; n < 2; ++n)
            v.push_back({5060 + g, n * 10, Lying(n == 0 ? 6 + 3 * g : 0)});
    for (int g = 0; g < 3; ++g)
        for (int n = 0; n < 3; ++n) {
            // A positive turn: tripping pitches the body forward, unlike the other falls.
            Pose trip = Hurt(8, 40 + 15 * n, false);
            trip.legF = 60;
            // Only group 5070 shows the trip; 5071 and 5072 hold the rise to the feet, at t =
            // 0.35, 0.60, 0.85 and 0.45, 0.70, 0.95.
            v.push_back({5070 + g, n * 10, g == 0 ? trip : GetUp((n + 1) / 4.0 + 0.1 * g)});
        }
    for (int i = 0; i < 4; ++i) {
        Pose flip = Air(0.9);
        // A backward somersault in quarter turns: 0, -90, -180 and -270 degrees.
        flip.rot = -90 * i;
        v.push_back({5200, i, flip});
    }
    Pose dizzy = Stand(0);
    dizzy.head = 18;
    dizzy.torso = 8;
    dizzy.armF = dizzy.armB = -5;
    v.push_back({5300, 0, dizzy});
    return v;
}

Image DrawSprite(const Pose &pose, int look) {
    Image img(SPR_W, SPR_H);
    DrawFigure(img, pose, AXIS_X, AXIS_Y, 1.0, look);
    return img;
}

// The small portrait (9000, 0): the head and shoulders, 25 x 25 on the backdrop colour.
Image SmallPortrait(int look) {
    Image img(25, 25);
    // The whole field gets one shade, the ninth of the backdrop ramp.
    img.fill(0, 0, 24, 24, C_BACKDROP + 8);
    Pose p = Stand(0);
    p.armF = p.armB = 0;
    // The feet line lies far below the picture so that only the top shows: the hip is at 114 - 44
    // x 1.2 = 61.2 and the centre of the head 41 x 1.2 = 49.2 above it, at y = 12.
    DrawFigure(img, p, 10, 114, 1.2, look);
    // Drawn after the figure, so the border stays unbroken where the body runs out of the picture.
    img.frame(0, 0, 24, 24, C_OUTLINE);
    return img;
}

// The large portrait (9000, 1): 120 x 140, head, shoulders and guarding fists over a backdrop.
Image LargePortrait(int look) {
    Image img(120, 140);
    // Brightness rises by 24 steps from top to bottom, and diagonal bands 10 pixels wide, one in
    // three, are 4 steps lighter. The largest offset is 23 + 4 = 27, which stays within the 32
    // entries of the ramp.
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 120; ++x)
            img.set(x, y, C_BACKDROP + (y * 24) / 140 + ((x + y) / 10 % 3 == 0 ? 4 : 0));
    Pose p = Guard(0);
    p.head = 0;
    // At scale 2.1 the hip comes to y = 129.6, near the lower edge, and the head's centre to about
    // (43, 44), a little left of x = 52 because the guard leans back.
    DrawFigure(img, p, 52, 222, 2.1, look);
    img.frame(0, 0, 119, 139, C_OUTLINE);
    return img;
}

// The energy ball (group 1100), in the figure's colours: frames 0-3 a glowing ball whose rim
// turns, 4-5 the ball bursting. 36 x 36, the axis at the centre.
enum { BALL_SIZE = 36, BALL_AXIS = 18 };
// Colours each pixel by its distance from the centre and its angle. Pixels outside the shape are
// skipped and keep the value of a new image.
Image EnergyBall(int frame) {
    Image img(BALL_SIZE, BALL_SIZE);
    // 17.5, the true middle of 36 pixels, which keeps the ball symmetrical; the sprite's axis is
    // the whole pixel 18.
    const double c = (BALL_SIZE - 1) / 2.0;
    for (int y = 0; y < BALL_SIZE; ++y)
        for (int x = 0; x < BALL_SIZE; ++x) {
            const double dx = x - c, dy = y - c, r = std::sqrt(dx * dx + dy * dy);
            // Adding 0.8 radians for each frame shifts the angular pattern, which is what makes
            // the rim appear to turn.
            const double turn = std::atan2(dy, dx) + frame * 0.8;
            if (frame < 4) {
                // Alternates between 14 and 15 so that the ball pulses as it flies.
                const double radius = 14 + (frame % 2);
                if (r > radius) continue;
                // The tests go from the rim inward and the last one that holds wins, so their
                // order matters. At radius 14 the light rim covers 12 to 14, the turning pattern 8
                // to 12, the dark gear colour 4 to 8 and white the core below 4.
                int v = C_SUIT + 2;
                // Cuts the circle into six sectors of 60 degrees in alternating colours. floor is
                // needed because the angle can be negative: a plain cast rounds toward zero and
                // would make the sector at zero twice as wide.
                if (r < radius - 2) v = ((int)std::floor(turn * 3 / 3.14159) & 1) ? C_SUIT + 1 : C_GEAR + 1;
                if (r < radius - 6) v = C_GEAR;
                if (r < radius - 10) v = C_WHITE;
                img.set(x, y, v);
            } else {
                // Bursting: a thin broken ring that grows.
                const double radius = frame == 4 ? 12 : 16;
                // A ring 3 pixels thick, kept in every second of eight sectors. The larger one
                // reaches 16 + 1.5 = 17.5, the edge of the picture.
                if (std::fabs(r - radius) <= 1.5 && ((int)std::floor(turn * 4 / 3.14159) & 1))
                    img.set(x, y, frame == 4 ? C_GEAR : C_SUIT + 1);
            }
        }
    return img;
}

// ---------------------------------------------------------------- animations

struct Frame {
    // One element of an action: the sprite to show and its time in ticks, where -1 holds it until
    // the action changes. The offsets come last so that the lists below can leave them out.
    int group, number, time;
    int x = 0, y = 0;
};
struct Box {
    // Two opposite corners relative to the sprite's axis at the feet; y is negative above the
    // ground.
    int x1, y1, x2, y2;
};

// Writes a count line and then one line for each box. The count has to match the lines that
// follow, so both come from the same vector.
std::string BoxLines(const char *kind, const std::vector<Box> &boxes) {
    std::string s = std::string(kind) + ": " + std::to_string(boxes.size()) + "\n";
    // the boxes of a default list are written as "Clsn2[0]" too, as editors expect
    const std::string name = std::string(kind).substr(0, 5);
    // The five-letter cut makes "Clsn2Default: 1" be followed by " Clsn2[0] = -13, -92, 14, 0".
    for (size_t i = 0; i < boxes.size(); ++i) {
        char line[96];
        std::snprintf(line, sizeof line, " %s[%zu] = %d, %d, %d, %d\n", name.c_str(), i, boxes[i].x1,
                      boxes[i].y1, boxes[i].x2, boxes[i].y2);
        s += line;
    }
    return s;
}

// The body boxes are set by hand to suit the drawn poses at scale 1; they do not follow changes
// made to Pose or to DrawFigure.
const Box kStandBody = {-13, -92, 14, 0};
const Box kCrouchBody = {-15, -62, 16, 0};
// Ends 4 above the axis, as the legs are drawn up in the air.
const Box kAirBody = {-13, -84, 14, -4};
const Box kLyingBody = {-46, -20, 30, 0};

// An action: a default body box, then its frames; `hit` gives attack boxes to one frame.
std::string Action(int number, const char *comment, Box body, const std::vector<Frame> &frames,
                   int hitFrame = -1, Box hit = {0, 0, 0, 0}, int loopStart = -1) {
    std::string s = "; " + std::string(comment) + "\n[Begin Action " + std::to_string(number) + "]\n";
    // The default box holds for every frame of the action, so the frames need no body boxes of
    // their own.
    s += BoxLines("Clsn2Default", {body});
    for (size_t i = 0; i < frames.size(); ++i) {
        // The marker goes before the frame it names; the default of -1 matches no index, and the
        // action then loops from its start.
        if ((int)i == loopStart) s += "Loopstart\n";
        // Attack boxes apply to the next frame line only, so they must stand directly before it.
        // hitFrame counts positions in the list, not sprite numbers: in action 1000, position 1 is
        // sprite 1000,0.
        if ((int)i == hitFrame) s += BoxLines("Clsn1", {hit});
        const Frame &f = frames[i];
        char line[64];
        // The file's order is group, number, x, y, time, whereas Frame is initialised as group,
        // number, time.
        std::snprintf(line, sizeof line, "%d,%d, %d,%d, %d\n", f.group, f.number, f.x, f.y, f.time);
        s += line;
    }
    return s + "\n";
}

std::string AnimationText() {
    std::string s = "; Animations of the generated character: every action the engine requires,\n"
                    "; with body boxes (Clsn2) and attack boxes (Clsn1).\n\n";
    s += Action(0, "Stand", kStandBody, {{0, 0, 12}, {0, 1, 10}, {0, 2, 12}, {0, 3, 10}});
    s += Action(5, "Turn while standing", kStandBody, {{5, 0, 6}});
    s += Action(6, "Turn while crouching", kCrouchBody, {{6, 0, 6}});
    s += Action(10, "Stand to crouch", kCrouchBody, {{10, 0, 4}});
    s += Action(11, "Crouch", kCrouchBody, {{11, 0, -1}});
    // Rising reuses the half-crouch sprite of action 10; no separate picture is drawn.
    s += Action(12, "Crouch to stand", kCrouchBody, {{10, 0, 4}});
    s += Action(20, "Walk forward", kStandBody,
                {{20, 0, 5}, {20, 1, 5}, {20, 2, 5}, {20, 3, 5}, {20, 4, 5}, {20, 5, 5}});
    // The walk's sprites in reverse, each a tick longer.
    s += Action(21, "Walk back", kStandBody,
                {{20, 5, 6}, {20, 4, 6}, {20, 3, 6}, {20, 2, 6}, {20, 1, 6}, {20, 0, 6}});
    s += Action(40, "Jump start", kStandBody, {{40, 0, 3}});
    // The last frame is held with -1, so the pose lasts however long the jump takes. Actions whose
    // state waits for AnimTime = 0 must have no such frame, or the state would never end.
    s += Action(41, "Jump up", kAirBody, {{41, 0, 6}, {41, 1, -1}});
    s += Action(42, "Jump forward", kAirBody, {{41, 0, 5}, {42, 0, -1}});
    s += Action(43, "Jump back", kAirBody, {{41, 0, 5}, {43, 0, -1}});
    s += Action(44, "Jump up, falling", kAirBody, {{41, 1, -1}});
    s += Action(45, "Air jump", kAirBody, {{41, 0, 4}, {41, 1, -1}});
    s += Action(47, "Landing", kStandBody, {{47, 0, 4}});
    s += Action(100, "Run forward", kStandBody, {{100, 0, 5}, {100, 1, 5}, {100, 2, 5}, {100, 3, 5}});
    s += Action(105, "Hop back", kAirBody, {{105, 0, -1}});
    s += Action(120, "Start guarding, standing", kStandBody, {{120, 0, 3}});
    s += Action(121, "Start guarding, crouching", kCrouchBody, {{121, 0, 3}});
    s += Action(122, "Start guarding, in the air", kAirBody, {{122, 0, 3}});
    s += Action(130, "Guard, standing", kStandBody, {{120, 0, -1}});
    s += Action(131, "Guard, crouching", kCrouchBody, {{121, 0, -1}});
    s += Action(132, "Guard, in the air", kAirBody, {{122, 0, -1}});
    s += Action(140, "Stop guarding, standing", kStandBody, {{120, 0, 3}});
    s += Action(141, "Stop guarding, crouching", kCrouchBody, {{121, 0, 3}});
    s += Action(142, "Stop guarding, in the air", kAirBody, {{122, 0, 3}});
    s += Action(150, "Guard hit, standing", kStandBody, {{150, 0, -1}});
    s += Action(151, "Guard hit, crouching", kCrouchBody, {{151, 0, -1}});
    s += Action(152, "Guard hit, in the air", kAirBody, {{152, 0, -1}});
    s += Action(170, "Lose", kStandBody, {{170, 0, -1}});
    s += Action(175, "Draw", kStandBody, {{0, 0, -1}});
    // The no-attack arguments are spelled out only to reach the last one, which starts the loop at
    // the first frame.
    s += Action(180, "Win", kStandBody, {{180, 0, 8}, {180, 1, 8}}, -1, {0, 0, 0, 0}, 0);
    s += Action(190, "Intro", kStandBody, {{190, 0, 30}, {0, 0, 10}});
    s += Action(200, "Light punch", kStandBody, {{200, 0, 3}, {200, 1, 4}, {200, 2, 5}}, 1,
                {12, -80, 52, -66});
    s += Action(210, "Strong punch", kStandBody, {{210, 0, 5}, {210, 1, 6}, {210, 2, 8}}, 1,
                {12, -82, 56, -64});
    s += Action(230, "Kick", kStandBody, {{230, 0, 4}, {230, 1, 6}, {230, 2, 6}}, 1, {10, -58, 58, -38});
    s += Action(400, "Crouching punch", kCrouchBody, {{400, 0, 3}, {400, 1, 5}, {400, 0, 4}}, 1,
                {12, -52, 52, -38});
    s += Action(600, "Air kick", kAirBody, {{600, 0, 3}, {600, 1, 12}, {600, 0, -1}}, 1, {8, -40, 52, -20});
    s += Action(1000, "Rushing punch", kStandBody, {{210, 0, 6}, {1000, 0, 14}, {210, 2, 10}}, 1,
                {10, -84, 58, -62});
    // The energy ball hits with every frame of its flight (Clsn1Default).
    s += "; Energy ball, flying\n[Begin Action 1110]\n" + BoxLines("Clsn2Default", {{-12, -12, 12, 12}}) +
         BoxLines("Clsn1Default", {{-12, -12, 12, 12}}) + "1100,0, 0,0, 3\n1100,1, 0,0, 3\n1100,2, 0,0, 3\n" +
         "1100,3, 0,0, 3\n\n";
    // Shown when the projectile hits, is removed or is cancelled: state 1100 names action 1111 for
    // all three.
    s += Action(1111, "Energy ball, bursting", {-12, -12, 12, 12}, {{1100, 4, 3}, {1100, 5, 3}});
    s += Action(800, "Throw, reaching", kStandBody, {{200, 0, 3}, {200, 1, 5}, {200, 0, 6}}, 1,
                {8, -82, 30, -50});
    // The first frame's 14 ticks are how long the opponent is held: state 810 binds the target
    // until the second element begins and throws it there.
    s += Action(810, "Throw, throwing", kStandBody, {{200, 1, 14}, {210, 1, 8}, {210, 2, 8}});
    // Actions 820 and 821 are played by the caught opponent, whose states switch to them with
    // ChangeAnim2, using this character's sprites.
    s += Action(820, "Thrown, held", kStandBody, {{5000, 0, 4}, {5000, 10, -1}});
    s += Action(821, "Thrown, flying", kAirBody, {{5030, 0, 4}, {5030, 10, -1}});
    // Get-hit actions: standing high (5000-5007), low (5010-5017), crouching (5020-5027).
    for (int base : {5000, 5010}) {
        for (int k = 0; k < 3; ++k) {
            s += Action(base + k, "Hit", kStandBody, {{base + k, 0, 3}, {base + k, 10, -1}});
            // The recovery has to sit exactly 5 above its hit action, because common state 5001
            // moves on with Anim + 5.
            s += Action(base + 5 + k, "Hit, recovering", kStandBody,
                        {{base + k, 10, 4}, {base + k, 20, 6}, {0, 0, -1}});
        }
    }
    for (int k = 0; k < 3; ++k) {
        // Three action numbers for the three strengths, all with the same sprites, since group
        // 5020 is the only crouching one drawn.
        s += Action(5020 + k, "Crouching hit", kCrouchBody, {{5020, 0, 3}, {5020, 10, -1}});
        s += Action(5025 + k, "Crouching hit, recovering", kCrouchBody,
                    {{5020, 10, 4}, {5020, 20, 6}, {11, 0, -1}});
    }
    s += Action(5030, "Hit in the air", kAirBody, {{5030, 0, 4}, {5030, 10, 4}, {5030, 20, -1}});
    s += Action(5035, "Hit in the air, turning", kAirBody, {{5030, 30, 4}, {5030, 40, -1}});
    s += Action(5040, "Recovering in the air", kAirBody, {{5030, 20, -1}});
    s += Action(5050, "Falling", kAirBody, {{5030, 50, 4}, {5040, 0, 4}, {5040, 10, -1}});
    s += Action(5060, "Falling, hit", kAirBody, {{5040, 20, -1}});
    s += Action(5070, "Tripped", kAirBody, {{5070, 0, 4}, {5070, 10, 4}, {5070, 20, -1}});
    s += Action(5080, "Hit while lying", kLyingBody, {{5060, 0, -1}});
    s += Action(5090, "Hit while lying, recovering", kLyingBody, {{5060, 10, -1}});
    s += Action(5100, "Hitting the ground", kLyingBody, {{5060, 0, 3}, {5060, 10, 3}});
    s += Action(5110, "Lying", kLyingBody, {{5060, 10, -1}});
    // Four finite frames, 22 ticks in all, in rising order of GetUp's t: 0.35, 0.60, 0.85 and
    // 0.95. State 5120 stands the character up when they have run out.
    s += Action(5120, "Getting up", kCrouchBody, {{5071, 0, 6}, {5071, 10, 6}, {5071, 20, 6}, {5072, 20, 4}});
    s += Action(5160, "Bouncing off the ground", kLyingBody, {{5061, 0, 3}, {5061, 10, -1}});
    s += Action(5170, "Bouncing, hit", kLyingBody, {{5062, 0, -1}});
    s += Action(5200, "Recovering near the ground", kAirBody,
                {{5200, 0, 3}, {5200, 1, 3}, {5200, 2, 3}, {5200, 3, 3}, {41, 1, -1}});
    s += Action(5210, "Recovering in the air", kAirBody,
                {{5200, 0, 3}, {5200, 1, 3}, {5200, 2, 3}, {5200, 3, 3}, {41, 1, -1}});
    s += Action(5300, "Dizzy", kStandBody, {{5300, 0, -1}});
    return s;
}

// ---------------------------------------------------------------- text files

std::string DefinitionText(const CharOptions &o, const std::string &cmdName) {
    // The file names are put together from the character's name in the same way as in
    // WriteCharacter; a change to one needs the same change in the other. The entries for cns and
    // st name the same file, which holds both the constants and the states.
    std::string s = "; A character generated by the kit: a figure with head, arms and legs.\n"
                    "[Info]\nname = \"" +
                    o.name + "\"\ndisplayname = \"" + o.displayName +
                    "\"\nversiondate = 2026,12,01\ntarkoversion = 1.1\nauthor = \"Tarko kit\"\n"
                    "localcoord = " +
                    std::to_string(o.localcoordW) + "," + std::to_string(o.localcoordH) +
                    "\npal.defaults = 1,2,3,4\n\n[Files]\ncmd = " + cmdName + "\ncns = " + o.name +
                    ".cns\nst = " + o.name + ".cns\nstcommon = common.cns\nsprite = " + o.name +
                    ".sff\nanim = " + o.name + ".air\nsound = " + o.name + ".snd\n";
    for (int i = 1; i <= o.palettes; ++i)
        s += "pal" + std::to_string(i) + " = pal" + std::to_string(i) + ".act\n";
    s += "ai = " + o.name + ".aib\n\n[Arcade]\n";
    return s;
}

std::string ConstantsText() {
    // The states read several of these back by name, for example const(velocity.walk.fwd.x) for
    // walk.fwd, so renaming a line here breaks the states that use it. The blank line at the end
    // separates the constants from the states that WriteCharacter appends.
    return R"(; Constants of the generated character.
[Data]
life = 1000
power = 3000
attack = 100
defence = 100
fall.defence_up = 50
liedown.time = 60
airjuggle = 15
sparkno = 2
guard.sparkno = 40
KO.echo = 0
volumescale = 100
IntPersistIndex = 60
FloatPersistIndex = 40

[Size]
xscale = 1
yscale = 1
ground.back = 15
ground.front = 16
air.back = 12
air.front = 12
height = 60
attack.dist = 160
proj.attack.dist = 90
proj.doscale = 0
head.pos = -5, -90
mid.pos = -5, -60
shadowoffset = 0
draw.offset = 0,0

[Velocity]
walk.fwd = 2.4
walk.back = -2.2
run.fwd = 4.6, 0
run.back = -4.5, -3.8
jump.neu = 0, -8.4
jump.back = -2.55
jump.fwd = 2.5
runjump.back = -2.55
runjump.fwd = 4, -8.1
airjump.neu = 0, -8.1
airjump.back = -2.55
airjump.fwd = 2.5
air.gethit.groundrecover = -0.15, -3.5
air.gethit.airrecover.mul = 0.5, 0.2
air.gethit.airrecover.add = 0, -4.5
air.gethit.airrecover.back = -1
air.gethit.airrecover.fwd = 0
air.gethit.airrecover.up = -2
air.gethit.airrecover.down = 1.5

[Movement]
airjump.num = 1
airjump.height = 35
yaccel = 0.44
stand.friction = 0.85
crouch.friction = 0.82
stand.friction.threshold = 2
crouch.friction.threshold = 0.05
air.gethit.groundlevel = 25
air.gethit.groundrecover.ground.threshold = -20
air.gethit.groundrecover.groundlevel = 10
air.gethit.airrecover.threshold = -1
air.gethit.airrecover.yaccel = 0.35
air.gethit.trip.groundlevel = 15
down.bounce.offset = 0, 20
down.bounce.yaccel = 0.4
down.bounce.groundlevel = 12
down.friction.threshold = 0.05

[Quotes]
victory0 = "Plain moves, done well."
victory1 = "Again? I was just warming up."
victory2 = "You fought with style. Not enough, though."
victory3 = "Every line of me was written by code."

)";
}

// One attack state: a HitDef at the start, the end at the end of its animation. The hit holds
// the attacker for `pause` ticks and shakes the opponent for `shake`.
std::string AttackState(int number, const char *comment, const char *type, int anim, int damage,
                        const char *attr, const char *animtype, const char *groundType, const char *physics,
                        int pause, int shake) {
    char s[2048];
    // Some values follow from the damage by whole-number division: a punch of 60 adds 30 power and
    // takes 7 when guarded. The HitDef is set at tick 0, but contact waits for the animation frame
    // that carries an attack box. The text holds no way out of the state, so the caller must
    // append a ChangeState. The placeholders and arguments must stay in step, as number is used
    // three times.
    std::snprintf(s, sizeof s,
                  "; %s\n[Statedef %d]\ntype = %s\nmovetype = A\nphysics = %s\njuggle = 2\nctrl = 0\n"
                  "anim = %d\npoweradd = %d\nsprpriority = 2\n\n"
                  "[State %d, swing]\ntype = PlaySnd\ntrigger1 = Time = 1\nvalue = 0, 0\n\n"
                  "[State %d, hit]\ntype = HitDef\ntrigger1 = Time = 0\nattr = %s\ndamage = %d, %d\n"
                  "animtype = %s\nguardflag = MA\nhitflag = MAF\npriority = 3, Hit\npausetime = %d, %d\n"
                  "sparkno = 0\nsparkxy = -10, -70\nhitsound = S1, 0\nguardsound = S2, 0\n"
                  "ground.type = %s\nground.slidetime = 6\nground.hittime = 12\nground.velocity = -4\n"
                  "air.velocity = -2.5, -4\nair.fall = 1\n\n",
                  comment, number, type, physics, anim, damage / 2, number, number, attr, damage, damage / 8,
                  animtype, pause, shake, groundType);
    return s;
}

// The throw: a grab at close range (it neither guards nor trades: priority 1, Miss). An
// opponent it catches runs this character's states 820 and 821 (held, then thrown away).
std::string ThrowStates() {
    // On a catch the attacker goes to 810 and the opponent to 820; on a miss, 800 ends with its
    // animation. In 810 the second animation element takes 70 life and sends the target to 821.
    // There SelfState stands last because it leaves the state at once: the velocity and the fall
    // flag must be set before it returns the opponent to its own state 5050.
    return R"(; Throw
[Statedef 800]
type = S
movetype = A
physics = S
juggle = 0
ctrl = 0
anim = 800
velset = 0, 0
sprpriority = 2

[State 800, grab]
type = HitDef
trigger1 = Time = 0
attr = S, NT
hitflag = M-
priority = 1, Miss
sparkno = -1
pausetime = 0, 0
p1sprpriority = 2
p2sprpriority = 1
p1facing = 1
p2facing = 1
p1stateno = 810
p2stateno = 820
fall = 1

[State 800, missed]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1

[Statedef 810]
type = S
movetype = A
physics = S
anim = 810
ctrl = 0
poweradd = 40

[State 810, close]
type = PlayerPush
trigger1 = 1
value = 0

[State 810, hold]
type = TargetBind
trigger1 = AnimElemTime(2) < 0
pos = 26, 0

[State 810, throw]
type = TargetLifeAdd
trigger1 = AnimElem = 2
value = -70

[State 810, over]
type = TargetState
trigger1 = AnimElem = 2
value = 821

[State 810, end]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1

; Thrown (the opponent runs these states): held, then flying away into a fall.
[Statedef 820]
type = S
movetype = H
physics = N
velset = 0, 0

[State 820, anim]
type = ChangeAnim2
trigger1 = Time = 0
value = 820

[Statedef 821]
type = A
movetype = H
physics = N

[State 821, anim]
type = ChangeAnim2
trigger1 = Time = 0
value = 821

[State 821, fly]
type = VelSet
trigger1 = Time = 0
x = -3.5
y = -6

[State 821, falling]
type = HitFallSet
trigger1 = Time = 0
value = 1

[State 821, own states]
type = SelfState
trigger1 = Time = 0
value = 5050

)";
}

// Controllers belong to the Statedef above them, so each piece added after an AttackState call
// completes that state. Inserting another state between the two would move its ending to the wrong
// one.
std::string OwnStatesText(size_t extraBytes) {
    std::string s = "; The generated character's own states.\n\n";
    s += AttackState(200, "Light punch", "S", 200, 25, "S, NA", "Light", "High", "S", 8, 8);
    s += "[State 200, stop]\ntype = VelSet\ntrigger1 = Time = 0\nx = 0\n\n"
         "[State 200, end]\ntype = ChangeState\ntrigger1 = AnimTime = 0\nvalue = 0\nctrl = 1\n\n";
    s += AttackState(210, "Strong punch", "S", 210, 60, "S, NA", "Medium", "High", "S", 11, 14);
    s += "[State 210, step]\ntype = PosAdd\ntrigger1 = AnimElem = 2\nx = 6\n\n"
         "[State 210, end]\ntype = ChangeState\ntrigger1 = AnimTime = 0\nvalue = 0\nctrl = 1\n\n";
    s += AttackState(230, "Kick", "S", 230, 50, "S, NA", "Medium", "Low", "S", 7, 12);
    s += "[State 230, end]\ntype = ChangeState\ntrigger1 = AnimTime = 0\nvalue = 0\nctrl = 1\n\n";
    s += AttackState(400, "Crouching punch", "C", 400, 22, "C, NA", "Light", "Low", "C", 8, 8);
    // Returns to the crouch, state 11, instead of standing up.
    s += "[State 400, end]\ntype = ChangeState\ntrigger1 = AnimTime = 0\nvalue = 11\nctrl = 1\n\n";
    s += AttackState(600, "Air kick", "A", 600, 40, "A, NA", "Medium", "High", "A", 8, 8);
    // Ends on landing and not with the animation, whose last frame is held without limit.
    s += "[State 600, land]\ntype = ChangeState\ntrigger1 = Vel Y > 0 && Pos Y >= 0\nvalue = 52\n\n";
    s += AttackState(1000, "Rushing punch", "S", 1000, 90, "S, SA", "Hard", "High", "S", 12, 16);
    // The dash starts with the second animation element, the one with the attack box, and is cut
    // to 0.4 of its speed at the third.
    s += "[State 1000, rush]\ntype = VelSet\ntrigger1 = AnimElem = 2\nx = 7\n\n"
         "[State 1000, stop]\ntype = VelMul\ntrigger1 = AnimElem = 3\nx = 0.4\n\n"
         "[State 1000, end]\ntype = ChangeState\ntrigger1 = AnimTime = 0\nvalue = 0\nctrl = 1\n\n";
    // Reuses animation 210 but sets no HitDef, so the hit comes from the projectile alone. It
    // leaves at the second element, when the arm is stretched out.
    s += R"(; Energy ball: a projectile thrown from the hand of the strong punch
[Statedef 1100]
type = S
movetype = A
physics = S
juggle = 2
ctrl = 0
anim = 210
velset = 0, 0
sprpriority = 2

[State 1100, fire]
type = Projectile
trigger1 = AnimElem = 2
projid = 1100
projanim = 1110
projhitanim = 1111
projremanim = 1111
projcancelanim = 1111
offset = 40, -60
velocity = 4
attr = S, SP
damage = 40, 4
animtype = Medium
guardflag = MA
hitflag = MAF
pausetime = 6, 6
sparkno = 0
sparkxy = 0, 0
ground.type = High
ground.slidetime = 8
ground.hittime = 12
ground.velocity = -5
air.velocity = -2.5, -4
air.fall = 1

[State 1100, end]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1

)";
    s += ThrowStates();
    // Filler states for load benchmarks: each a small attack with several controllers.
    const size_t own = s.size();
    // Adds whole states until at least extraBytes have been written, so the text may run over by
    // part of one state; 0 adds none. The size is measured from after the real states. No command
    // in CommandsText leads to the numbers from 3000 up.
    for (int n = 3000; extraBytes > 0 && s.size() < own + extraBytes; ++n) {
        // The damage varies from 10 to 59 with the state number.
        s += AttackState(n, "Filler move", "S", 210, 10 + n % 50, "S, NA", "Light", "High", "S", 8, 8);
        char more[512];
        // The numbers vary so that the states are not all alike, and they depend only on n, so the
        // same size gives the same text. State 3001 tests var(1) > 5, moves at 2.5 times the
        // walking speed and may be left by a command after tick 9. The variable index stays within
        // 0 to 59.
        std::snprintf(more, sizeof more,
                      "[State %d, move]\ntype = VelSet\ntrigger1 = Time = 0 && var(%d) > %d\n"
                      "x = const(velocity.walk.fwd.x) * %d.5\n\n"
                      "[State %d, count]\ntype = VarAdd\ntrigger1 = MoveHit = 1\nvar(%d) = 1\n\n"
                      "[State %d, end]\ntype = ChangeState\ntrigger1 = AnimTime = 0 || (command = \"x\" && "
                      "Time > %d)\nvalue = 0\nctrl = 1\n\n",
                      n, n % 60, n % 7, 1 + n % 3, n, n % 60, n, 5 + n % 9);
        s += more;
    }
    return s;
}

std::string CommandsText() {
    // Both the states below and the common states find commands by these names; a misspelt name
    // would never match its trigger.
    std::string s = R"(; Commands of the generated character.
[Remap]
x = x
y = y
z = z
a = a
b = b
c = c
s = s

[Defaults]
command.time = 15
command.buffer.time = 1

[Command]
name = "QCF_x"
command = ~D, DF, F, x

[Command]
name = "FF"
command = F, F
time = 10

[Command]
name = "BB"
command = B, B
time = 10

[Command]
name = "recovery"
command = x+y
time = 1

)";
    // One command for each button, under the button's own name.
    for (const char *b : {"a", "b", "c", "x", "y", "z", "s"})
        s += std::string("[Command]\nname = \"") + b + "\"\ncommand = " + b + "\ntime = 1\n\n";
    // Each entry is a name and a direction joined by a colon. "fwd:F" becomes the command holdfwd
    // with /$F, true while forward is held, diagonals included; down and forward together
    // therefore satisfy both holddown and holdfwd.
    for (const char *d : {"fwd:F", "back:B", "up:U", "down:D"}) {
        std::string t(d);
        s += "[Command]\nname = \"hold" + t.substr(0, t.find(':')) + "\"\ncommand = /$" +
             t.substr(t.find(':') + 1) + "\ntime = 1\n\n";
    }
    s += "[Command]\nname = \"QCF_a\"\ncommand = ~D, DF, F, a\n\n";
    // The order is the priority, as the first ChangeState that fires is taken. The motions ending
    // in x or a come before the plain buttons, and the throw before the strong punch, which also
    // uses y. Standing and crouching punches share x and are told apart by holddown. Lines with
    // the same trigger number must all hold; the strong punch's trigger2 is a second way in, from
    // a light punch that made contact.
    s += R"(; What the commands start: checked every tick.
[Statedef -1]

[State -1, energy ball]
type = ChangeState
value = 1100
triggerall = command = "QCF_a"
trigger1 = statetype = S
trigger1 = ctrl

[State -1, rushing punch]
type = ChangeState
value = 1000
triggerall = command = "QCF_x"
trigger1 = statetype = S
trigger1 = ctrl

[State -1, run forward]
type = ChangeState
value = 100
trigger1 = command = "FF"
trigger1 = statetype = S
trigger1 = ctrl

[State -1, hop back]
type = ChangeState
value = 105
trigger1 = command = "BB"
trigger1 = statetype = S
trigger1 = ctrl

[State -1, light punch]
type = ChangeState
value = 200
triggerall = command = "x"
triggerall = command != "holddown"
trigger1 = statetype = S
trigger1 = ctrl

[State -1, throw]
type = ChangeState
value = 800
triggerall = command = "y"
triggerall = command = "holdfwd"
trigger1 = statetype = S
trigger1 = ctrl
trigger1 = p2bodydist X < 12
trigger1 = p2statetype != A
trigger1 = p2movetype != H

[State -1, strong punch]
type = ChangeState
value = 210
triggerall = command = "y"
trigger1 = statetype = S
trigger1 = ctrl
trigger2 = stateno = 200 && MoveContact

[State -1, kick]
type = ChangeState
value = 230
triggerall = command = "a" || command = "b"
trigger1 = statetype = S
trigger1 = ctrl

[State -1, crouching punch]
type = ChangeState
value = 400
triggerall = command = "x"
triggerall = command = "holddown"
trigger1 = statetype = C
trigger1 = ctrl

[State -1, air kick]
type = ChangeState
value = 600
triggerall = command = "a" || command = "b"
trigger1 = statetype = A
trigger1 = ctrl
)";
    return s;
}

} // namespace

// These states lean on the other texts: action numbers from AnimationText, commands such as
// holdfwd and recovery from CommandsText, and constants from ConstantsText. A hit first freezes in
// one state until HitShakeOver and then moves in the next: 5000 leads to 5001, or to 5030 when the
// hit has upward speed. A fall goes through 5050, 5100, the bounce in 5101 and 5110, where a dead
// character passes to 5150.
std::string CommonStatesText() {
    // Several animation numbers are computed. In state 5000 a low hit, ground type 2, of animation
    // type 1 gives 5010 + 1 = 5011, and state 5001 then continues with 5016 if it exists; types
    // above 2 count as 2. Guarding adds 1 for crouching or 2 for air to its base, so 120 becomes
    // 121 or 122. Renumbering actions breaks these sums without any direct mention of the number.
    return R"(; Common states: what every character does in the states the engine enters by number.

; ---------------------------------------------------------------- standing, crouching, walking
[Statedef 0]
type = S
physics = S
sprpriority = 0

[State 0, anim]
type = ChangeAnim
trigger1 = Anim != 0 && Anim != 5
trigger2 = Anim = 5 && AnimTime = 0
value = 0

[State 0, land]
type = VelSet
trigger1 = Time = 0
y = 0

[State 0, stop]
type = VelSet
trigger1 = Time = 4
trigger2 = abs(vel x) < 2
x = 0

[State 0, dead]
type = ChangeState
trigger1 = !alive
value = 5050

[Statedef 10]
type = C
physics = C
anim = 10

[State 10, slow]
type = VelMul
trigger1 = Time = 0
x = 0.75

[State 10, down]
type = ChangeState
trigger1 = AnimTime = 0
value = 11

[Statedef 11]
type = C
physics = C
anim = 11
sprpriority = 0

[State 11, turned]
type = ChangeAnim
trigger1 = Anim = 6 && AnimTime = 0
value = 11

; Stands up once down is no longer held, also when the round's end locks the keys.
[State 11, up]
type = ChangeState
trigger1 = command != "holddown"
value = 12

[Statedef 12]
type = S
physics = S
anim = 12

[State 12, up]
type = ChangeState
trigger1 = AnimTime = 0
value = 0

[Statedef 20]
type = S
physics = S
sprpriority = 0

[State 20, forward]
type = VelSet
trigger1 = command = "holdfwd"
x = const(velocity.walk.fwd.x)

[State 20, back]
type = VelSet
trigger1 = command = "holdback"
x = const(velocity.walk.back.x)

[State 20, anim forward]
type = ChangeAnim
trigger1 = vel x > 0 && Anim != 20 && Anim != 5
value = 20

[State 20, anim back]
type = ChangeAnim
trigger1 = vel x < 0 && Anim != 21 && Anim != 5
value = 21

; ---------------------------------------------------------------- jumping
[Statedef 40]
type = S
physics = S
anim = 40
ctrl = 0
sprpriority = 1

[State 40, up]
type = VelSet
trigger1 = AnimTime = 0
x = const(velocity.jump.neu.x)
y = const(velocity.jump.y)

[State 40, forward]
type = VelSet
trigger1 = AnimTime = 0 && command = "holdfwd"
x = const(velocity.jump.fwd.x)

[State 40, back]
type = VelSet
trigger1 = AnimTime = 0 && command = "holdback"
x = const(velocity.jump.back.x)

[State 40, off]
type = ChangeState
trigger1 = AnimTime = 0
value = 50
ctrl = 1

[Statedef 45]
type = A
physics = N
anim = 45
ctrl = 0

[State 45, up]
type = VelSet
trigger1 = Time = 0
x = const(velocity.airjump.neu.x)
y = const(velocity.airjump.y)

[State 45, forward]
type = VelSet
trigger1 = Time = 0 && command = "holdfwd"
x = const(velocity.airjump.fwd.x)

[State 45, back]
type = VelSet
trigger1 = Time = 0 && command = "holdback"
x = const(velocity.airjump.back.x)

[State 45, on]
type = ChangeState
trigger1 = Time = 1
value = 50
ctrl = 1

[Statedef 50]
type = A
physics = A

[State 50, anim]
type = ChangeAnim
trigger1 = Time = 0
value = ifelse(vel x = 0, 41, ifelse(vel x > 0, 42, 43))

[Statedef 51]
type = A
physics = A

[State 51, anim]
type = ChangeAnim
trigger1 = Time = 0
value = 44

[Statedef 52]
type = S
physics = S
ctrl = 0
anim = 47

[State 52, stop]
type = VelSet
trigger1 = Time = 0
y = 0

[State 52, ground]
type = PosSet
trigger1 = Time = 0
y = 0

[State 52, control]
type = CtrlSet
trigger1 = Time = 3
value = 1

[State 52, stand]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1

; ---------------------------------------------------------------- running
[Statedef 100]
type = S
physics = S
anim = 100
sprpriority = 1

[State 100, speed]
type = VelSet
trigger1 = 1
x = const(velocity.run.fwd.x)

[State 100, no walking]
type = AssertSpecial
trigger1 = 1
flag = NoWalk
flag2 = NoAutoTurn

[State 100, stop]
type = ChangeState
trigger1 = command != "holdfwd"
value = 0

[Statedef 105]
type = A
physics = A
ctrl = 0
anim = 105
sprpriority = 1

[State 105, hop]
type = VelSet
trigger1 = Time = 0
x = const(velocity.run.back.x)
y = const(velocity.run.back.y)

[State 105, land]
type = ChangeState
trigger1 = Vel Y > 0 && Pos Y >= 0
value = 106

[Statedef 106]
type = S
physics = S
ctrl = 0
anim = 47

[State 106, stop]
type = VelSet
trigger1 = Time = 0
y = 0

[State 106, ground]
type = PosSet
trigger1 = Time = 0
y = 0

[State 106, stand]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1

; ---------------------------------------------------------------- guarding
; Guarding holds control (walking does not cut in); guard end gives it back.
[Statedef 120]
type = U
physics = U
ctrl = 0

[State 120, anim]
type = ChangeAnim
trigger1 = Time = 0
value = 120 + (statetype = C) + (statetype = A) * 2

[State 120, crouch]
type = StateTypeSet
trigger1 = statetype = S && command = "holddown"
statetype = C
physics = C

[State 120, stand]
type = StateTypeSet
trigger1 = statetype = C && command != "holddown"
statetype = S
physics = S

[State 120, guard]
type = ChangeState
trigger1 = AnimTime = 0
value = 130 + (statetype = C) + (statetype = A) * 2

[State 120, stop]
type = ChangeState
trigger1 = command != "holdback"
trigger2 = !inguarddist
value = 140

[Statedef 130]
type = S
physics = S
ctrl = 0

[State 130, anim]
type = ChangeAnim
trigger1 = Anim != 130
value = 130

[State 130, crouch]
type = ChangeState
trigger1 = command = "holddown"
value = 131

[State 130, stop]
type = ChangeState
trigger1 = command != "holdback"
trigger2 = !inguarddist
value = 140

[Statedef 131]
type = C
physics = C
ctrl = 0

[State 131, anim]
type = ChangeAnim
trigger1 = Anim != 131
value = 131

[State 131, stand]
type = ChangeState
trigger1 = command != "holddown"
value = 130

[State 131, stop]
type = ChangeState
trigger1 = command != "holdback"
trigger2 = !inguarddist
value = 140

[Statedef 132]
type = A
physics = N
ctrl = 0

[State 132, anim]
type = ChangeAnim
trigger1 = Anim != 132
value = 132

[State 132, fall]
type = VelAdd
trigger1 = 1
y = const(movement.yaccel)

[State 132, land]
type = ChangeState
trigger1 = Vel Y > 0 && Pos Y >= 0
value = 52

[State 132, stop]
type = ChangeState
trigger1 = command != "holdback"
trigger2 = !inguarddist
value = 140

[Statedef 140]
type = U
physics = U
ctrl = 1

[State 140, anim]
type = ChangeAnim
trigger1 = Time = 0
value = 140 + (statetype = C) + (statetype = A) * 2

[Statedef 150]
type = S
movetype = H
physics = N
velset = 0, 0

[State 150, anim]
type = ChangeAnim
trigger1 = 1
value = 150

[State 150, pushed]
type = ChangeState
trigger1 = HitShakeOver
value = 151

[Statedef 151]
type = S
movetype = H
physics = S
anim = 150

[State 151, push]
type = HitVelSet
trigger1 = Time = 0
x = 1

[State 151, slide]
type = VelSet
trigger1 = Time = GetHitVar(slidetime)
trigger2 = HitOver
x = 0

[State 151, control]
type = CtrlSet
trigger1 = Time = GetHitVar(ctrltime)
value = 1

[State 151, guard]
type = ChangeState
trigger1 = HitOver
value = 130
ctrl = 1

[Statedef 152]
type = C
movetype = H
physics = N
velset = 0, 0

[State 152, anim]
type = ChangeAnim
trigger1 = 1
value = 151

[State 152, pushed]
type = ChangeState
trigger1 = HitShakeOver
value = 153

[Statedef 153]
type = C
movetype = H
physics = C
anim = 151

[State 153, push]
type = HitVelSet
trigger1 = Time = 0
x = 1

[State 153, slide]
type = VelSet
trigger1 = Time = GetHitVar(slidetime)
trigger2 = HitOver
x = 0

[State 153, control]
type = CtrlSet
trigger1 = Time = GetHitVar(ctrltime)
value = 1

[State 153, guard]
type = ChangeState
trigger1 = HitOver
value = 131
ctrl = 1

[Statedef 154]
type = A
movetype = H
physics = N
velset = 0, 0

[State 154, anim]
type = ChangeAnim
trigger1 = 1
value = 152

[State 154, pushed]
type = ChangeState
trigger1 = HitShakeOver
value = 155

[Statedef 155]
type = A
movetype = H
physics = N
anim = 152

[State 155, push]
type = HitVelSet
trigger1 = Time = 0
x = 1
y = 1

[State 155, fall]
type = VelAdd
trigger1 = 1
y = const(movement.yaccel)

[State 155, control]
type = CtrlSet
trigger1 = Time = GetHitVar(ctrltime)
value = 1

[State 155, land]
type = ChangeState
trigger1 = Vel Y > 0 && Pos Y >= 0
value = 52

; ---------------------------------------------------------------- round start and end
[Statedef 170]
type = S
ctrl = 0
anim = 170
velset = 0, 0

[State 170, still]
type = VelSet
trigger1 = Time = 0
x = 0

[Statedef 175]
type = S
ctrl = 0
anim = 175
velset = 0, 0

[State 175, still]
type = VelSet
trigger1 = Time = 0
x = 0

[Statedef 180]
type = S
ctrl = 0
anim = 180
velset = 0, 0

[State 180, still]
type = VelSet
trigger1 = Time = 0
x = 0

[Statedef 190]
type = S
ctrl = 0
anim = 190
velset = 0, 0

[State 190, intro]
type = AssertSpecial
trigger1 = 1
flag = Intro

[State 190, done]
type = ChangeState
trigger1 = AnimTime = 0
value = 0

[Statedef 5900]
type = S

[State 5900, intro]
type = ChangeState
trigger1 = RoundNo = 1
value = 190

[State 5900, stand]
type = ChangeState
trigger1 = 1
value = 0

; ---------------------------------------------------------------- getting hit
[Statedef 5000]
type = S
movetype = H
physics = N
velset = 0, 0

[State 5000, anim]
type = ChangeAnim
trigger1 = Time = 0
value = ifelse(GetHitVar(groundtype) = 2, 5010, 5000) + ifelse(GetHitVar(animtype) > 2, 2, GetHitVar(animtype))

[State 5000, knocked back]
type = ChangeState
trigger1 = HitShakeOver && GetHitVar(yvel) = 0
value = 5001

[State 5000, knocked up]
type = ChangeState
trigger1 = HitShakeOver
value = 5030

[Statedef 5001]
type = S
movetype = H
physics = S

[State 5001, push]
type = HitVelSet
trigger1 = Time = 0
x = 1

[State 5001, anim]
type = ChangeAnim
trigger1 = Time = 0 && SelfAnimExist(Anim + 5)
value = Anim + 5

[State 5001, slide]
type = VelSet
trigger1 = Time = GetHitVar(slidetime)
trigger2 = HitOver
x = 0

[State 5001, control]
type = CtrlSet
trigger1 = Time = GetHitVar(ctrltime)
value = 1

[State 5001, stand]
type = ChangeState
trigger1 = HitOver
value = 0
ctrl = 1

[Statedef 5010]
type = C
movetype = H
physics = N
velset = 0, 0

[State 5010, anim]
type = ChangeAnim
trigger1 = Time = 0
value = 5020 + ifelse(GetHitVar(animtype) > 2, 2, GetHitVar(animtype))

[State 5010, knocked back]
type = ChangeState
trigger1 = HitShakeOver
value = 5011

[Statedef 5011]
type = C
movetype = H
physics = C

[State 5011, push]
type = HitVelSet
trigger1 = Time = 0
x = 1

[State 5011, anim]
type = ChangeAnim
trigger1 = Time = 0 && SelfAnimExist(Anim + 5)
value = Anim + 5

[State 5011, slide]
type = VelSet
trigger1 = Time = GetHitVar(slidetime)
trigger2 = HitOver
x = 0

[State 5011, control]
type = CtrlSet
trigger1 = Time = GetHitVar(ctrltime)
value = 1

[State 5011, crouch]
type = ChangeState
trigger1 = HitOver
value = 11
ctrl = 1

[Statedef 5020]
type = A
movetype = H
physics = N
velset = 0, 0

[State 5020, anim]
type = ChangeAnim
trigger1 = Time = 0
value = 5030

[State 5020, thrown]
type = ChangeState
trigger1 = HitShakeOver
value = 5030

[Statedef 5030]
type = A
movetype = H
physics = N

[State 5030, thrown]
type = HitVelSet
trigger1 = Time = 0
x = 1
y = 1

[State 5030, gravity]
type = VelAdd
trigger1 = 1
y = GetHitVar(yaccel)

[State 5030, anim]
type = ChangeAnim
trigger1 = Time = 0 && Anim != 5030
value = 5030

[State 5030, recover]
type = ChangeState
trigger1 = CanRecover && command = "recovery" && Vel Y > -1 && alive
value = 5210

[State 5030, falling]
type = ChangeState
trigger1 = HitFall && Vel Y > 0
value = 5050

[State 5030, land]
type = ChangeState
trigger1 = Vel Y > 0 && Pos Y >= 0
value = 52

[Statedef 5050]
type = A
movetype = H
physics = N

[State 5050, anim]
type = ChangeAnim
trigger1 = Time = 0 && Anim != 5050
value = 5050

[State 5050, gravity]
type = VelAdd
trigger1 = 1
y = GetHitVar(yaccel)

[State 5050, recover]
type = ChangeState
trigger1 = CanRecover && command = "recovery" && Vel Y > -1 && alive
value = 5210

[State 5050, ground]
type = ChangeState
trigger1 = Vel Y > 0 && Pos Y >= const(movement.air.gethit.groundlevel)
value = 5100

[Statedef 5070]
type = A
movetype = H
physics = N
velset = 0, 0

[State 5070, anim]
type = ChangeAnim
trigger1 = Time = 0
value = 5070

[State 5070, tripped]
type = ChangeState
trigger1 = HitShakeOver
value = 5071

[Statedef 5071]
type = A
movetype = H
physics = N

[State 5071, thrown]
type = HitVelSet
trigger1 = Time = 0
x = 1
y = 1

[State 5071, gravity]
type = VelAdd
trigger1 = 1
y = GetHitVar(yaccel)

[State 5071, ground]
type = ChangeState
trigger1 = Vel Y > 0 && Pos Y >= const(movement.air.gethit.trip.groundlevel)
value = 5100

[Statedef 5080]
type = L
movetype = H
physics = N
velset = 0, 0

[State 5080, anim]
type = ChangeAnim
trigger1 = Time = 0
value = 5080

[State 5080, pushed]
type = ChangeState
trigger1 = HitShakeOver
value = 5081

[Statedef 5081]
type = L
movetype = H
physics = N

[State 5081, push]
type = HitVelSet
trigger1 = Time = 0
x = 1
y = 1

[State 5081, gravity]
type = VelAdd
trigger1 = Vel Y != 0
y = GetHitVar(yaccel)

[State 5081, slide]
type = VelMul
trigger1 = Vel Y = 0
x = 0.85

[State 5081, lie]
type = ChangeState
trigger1 = Vel Y > 0 && Pos Y >= 0
trigger2 = HitOver && Vel Y = 0
value = 5110

; ---------------------------------------------------------------- down and up again
[Statedef 5100]
type = L
movetype = H
physics = N
anim = 5100

[State 5100, ground]
type = PosSet
trigger1 = Time = 0
y = 0

[State 5100, stop]
type = VelSet
trigger1 = Time = 0
y = 0

[State 5100, damage]
type = HitFallDamage
trigger1 = Time = 0

[State 5100, slow]
type = VelMul
trigger1 = Time = 0
x = 0.5

[State 5100, bounce]
type = ChangeState
trigger1 = AnimTime = 0
value = 5101

[Statedef 5101]
type = L
movetype = H
physics = N
anim = 5160

[State 5101, up]
type = VelSet
trigger1 = Time = 0
y = -3

[State 5101, gravity]
type = VelAdd
trigger1 = 1
y = const(movement.down.bounce.yaccel)

[State 5101, down]
type = ChangeState
trigger1 = Vel Y > 0 && Pos Y >= const(movement.down.bounce.groundlevel)
value = 5110

[Statedef 5110]
type = L
movetype = H
physics = N
anim = 5110

[State 5110, still]
type = VelSet
trigger1 = Time = 0
x = 0
y = 0

[State 5110, ground]
type = PosSet
trigger1 = Time = 0
y = 0

[State 5110, dead]
type = ChangeState
trigger1 = !alive
value = 5150

[Statedef 5120]
type = L
movetype = I
physics = S
anim = 5120

[State 5120, safe]
type = NotHitBy
trigger1 = 1
value = SCA
time = 1

[State 5120, stand]
type = ChangeState
trigger1 = AnimTime = 0
value = 0
ctrl = 1

[Statedef 5150]
type = L
movetype = H
physics = N
anim = 5110
velset = 0, 0
ctrl = 0

[State 5150, still]
type = CtrlSet
trigger1 = 1
value = 0

[Statedef 5200]
type = A
movetype = I
physics = N
anim = 5200
ctrl = 0

[State 5200, flip]
type = VelSet
trigger1 = Time = 0
x = const(velocity.air.gethit.groundrecover.x)
y = const(velocity.air.gethit.groundrecover.y)

[State 5200, gravity]
type = VelAdd
trigger1 = 1
y = const(movement.yaccel)

[State 5200, land]
type = ChangeState
trigger1 = Vel Y > 0 && Pos Y >= 0
value = 52

[Statedef 5210]
type = A
movetype = I
physics = N
anim = 5210
ctrl = 0

[State 5210, slow]
type = VelMul
trigger1 = Time = 0
x = const(velocity.air.gethit.airrecover.mul.x)
y = const(velocity.air.gethit.airrecover.mul.y)

[State 5210, push]
type = VelAdd
trigger1 = Time = 0
x = const(velocity.air.gethit.airrecover.add.x)
y = const(velocity.air.gethit.airrecover.add.y)

[State 5210, gravity]
type = VelAdd
trigger1 = 1
y = const(movement.air.gethit.airrecover.yaccel)

[State 5210, control]
type = CtrlSet
trigger1 = Time = 8
value = 1

[State 5210, land]
type = ChangeState
trigger1 = Vel Y > 0 && Pos Y >= 0
value = 52
)";
}

// Writes the texts, palettes, pictures and sounds of one character into folder. The sprite archive
// itself is not made here: the pictures and the -sff.def file are the input from which kelbin2
// builds it.
void WriteCharacter(const std::string &folder, const CharOptions &o) {
    const std::string dir = folder + "/";
    // The folder has to exist before its sprites subfolder, and both before the files that go into
    // them.
    MakeDir(folder);
    MakeDir(dir + "sprites");
    WriteText(dir + o.name + ".def", DefinitionText(o, o.name + ".cmd"));
    // Constants first, then the states, in the one file that the definition names twice.
    WriteText(dir + o.name + ".cns", ConstantsText() + OwnStatesText(o.extraStateBytes));
    WriteText(dir + o.name + ".cmd", CommandsText());
    WriteText(dir + o.name + ".air", AnimationText());
    WriteText(dir + "common.cns", CommonStatesText());

    // At least one, since the archive's definition takes its palette from pal1.act, and at most
    // twelve, after which the schemes would repeat.
    const int palettes = o.palettes < 1 ? 1 : o.palettes > 12 ? 12 : o.palettes;
    for (int i = 1; i <= palettes; ++i)
        WriteBytes(dir + "pal" + std::to_string(i) + ".act",
                   EncodeACT(FigurePalette(FirstScheme(o.look) + i - 1)));

    // The pictures carry the first colour scheme; the archive keeps it as palette (1,1) and
    // every sprite uses it (the other schemes come from the palette files).
    const std::vector<Rgb> pal = FigurePalette(FirstScheme(o.look));
    // Paths in this text are relative to the character's folder. It ends with the [Sprite] heading
    // because add appends one line for each picture; any further section would have to go before
    // it or after the last add.
    std::string def =
        "; Built by kelbin2 from the pictures the character generator draws.\n[Output]\nfilename = " +
        o.name +
        ".sff\n\n[Option]\nsprite.usepal = 1,1\nsprite.compress.8 = rle8\n\n[Pal]\n1,1, pal1.act\n\n"
        "[Sprite]\n";
    // Writes one picture and records it with its axis, so that a file and its line in the
    // definition cannot drift apart.
    auto add = [&](int group, int number, const Image &img, int ax, int ay) {
        char name[64], line[160];
        // Zero-padded from group and number: sprite 5000,10 becomes s5000_10.pcx.
        std::snprintf(name, sizeof name, "s%04d_%02d.pcx", group, number);
        WriteBytes(dir + "sprites/" + name, EncodePCX(img, pal));
        std::snprintf(line, sizeof line, "%d,%d, sprites/%s, %d,%d\n", group, number, name, ax, ay);
        def += line;
    };
    // The axis passed on is the point at which DrawSprite placed the feet line, so the sprites
    // line up when the animation changes.
    for (const Sprite &s : FigureSprites())
        add(s.group, s.number, DrawSprite(s.pose, o.look), AXIS_X, AXIS_Y);
    // Six frames: 0 to 3 for the flight in action 1110, 4 and 5 for the burst in 1111.
    for (int f = 0; f < 6; ++f)
        add(1100, f, EnergyBall(f), BALL_AXIS, BALL_AXIS);
    // The portraits are placed by their top left corner, not by a feet line.
    add(9000, 0, SmallPortrait(o.look), 0, 0);
    add(9000, 1, LargePortrait(o.look), 0, 0);
    // Must follow the last add, which is still extending def.
    WriteText(dir + o.name + "-sff.def", def);

    // The two numbers after each file name are the sound's group and index, and the states play
    // them by these: 0,0 for the swing, S1,0 for a hit and S2,0 for a guarded one.
    WriteSoundSet(folder, o.name,
                  {{"swing.wav", 0, 0, ToneWav(900, 300, 0.10, 0.35)},
                   {"hit.wav", 1, 0, ToneWav(240, 60, 0.14, 0.8)},
                   {"guard.wav", 2, 0, ToneWav(1400, 1100, 0.08, 0.5)},
                   {"ko.wav", 11, 0, ToneWav(520, 90, 0.8, 0.7)}});
}

} // namespace gen
