// The sprite canvas's view: zoom steps, geometry of sprites, flipped frames,
// onion skin and crosshairs, ruler ticks, the hit test, drags of the axis, and
// how true-colour and indexed sprites are painted.
#include "tests/editor-ui/canvas_support.h"

#include <QSignalSpy>
#include <QTextDocument>

#include "tests/editor-common/unusablepictures.h"

using namespace canvastest;
using Access = QSprRenderTestAccess;

namespace {

// Three frames of the same 33 x 17 sprite: mirrored across with an offset, mirrored up and down,
// and plain.
const char *const FlipText = "[Begin Action 0]\n"
                             "0,0, 3,-2, 5, H\n"
                             "0,0, 0,0, 5, V\n"
                             "0,0, 0,0, 5\n";

TEST(CanvasZoom, FactorsOfEveryLevelInBothModes) {
    // Rows are the zoom modes and columns the levels. The factors are multiples of a quarter,
    // which a float holds exactly, so the comparison needs no tolerance.
    const float factors[2][12] = {{0.25f, 0.5f, 0.75f, 1, 1.5f, 2, 2.25f, 2.5f, 2.75f, 3, 3.5f, 4},
                                  {0.25f, 0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    Canvas c;
    for (int mode = 0; mode < 2; ++mode) {
        c.render.setZoomMode(uchar(mode));
        for (int level = 0; level < 12; ++level) {
            SCOPED_TRACE(QStringLiteral("mode %1 level %2").arg(mode).arg(level).toStdString());
            c.render.setZoomLevel(uchar(level));
            EXPECT_EQ(c.render.zoomFactor(), factors[mode][level]);
        }
        // The level for 1:1 depends on the mode: 3 in mode 0 and 2 in mode 1.
        c.render.zoomActual();
        EXPECT_EQ(c.render.zoomFactor(), 1.0f);
    }
    // A level past the table is limited to the last one.
    c.render.setZoomLevel(200);
    EXPECT_EQ(c.render.zoomLevel(), 11);
}

TEST(CanvasZoom, CentreModeOneKeepsThePixelUnderTheWidgetCentre) {
    struct Case {
        int centreMode;
        int from, to;
        QPoint axis;
    };
    // widget centre (320, 240), axis (250, 250): 70 pixels left of and 10 below it at 1:1
    const Case cases[] = {
        {0, 2, 5, QPoint(250, 250)}, // the axis stays
        {1, 2, 5, QPoint(40, 280)},  // 1:1 to 4:1
        {1, 2, 0, QPoint(303, 243)}, // 1:1 to 1:4: nearest(-17.5) = -17, nearest(2.5) = 3
        {1, 2, 2, QPoint(250, 250)},
    };
    // In centre mode 1 the distance from centre to axis is scaled. At 1:1 it is (-70, 10), at 4:1
    // it is (-280, 40), and 320 - 280 = 40 with 240 + 40 = 280 gives the second row. Setting the
    // same level again, as in the last row, must not move the axis.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.centreMode * 100 + k.to);
        Canvas c;
        c.render.setZoomCenter(k.centreMode);
        c.render.setAxisPos(250, 250);
        c.render.setZoomLevel(uchar(k.from));
        c.render.setZoomLevel(uchar(k.to));
        EXPECT_EQ(c.render.axisPos(), k.axis);
    }
}

// zoomOut() stops where the sprite's shorter side would fall under one view pixel: sprite 1, 3
// wide, stops at level 1 (1.5 pixels) and sprite 2, 1 wide, at level 2. The wheel is not held by
// this, so sprite 2 goes from 2 to 1. It counts whole steps of 120, so +60 does nothing and -250
// is two steps. Turning it up ends at level 9, even from 11.
TEST(CanvasZoom, StepsStopAtTheEndsAndSmallSpritesRefuseToShrink) {
    struct Case {
        int sprite; // archive position, -1 none
        int start;
        const char *action; // "in", "out", "wheel+N" or "wheel-N"
        int level;
    };
    const Case cases[] = {
        {-1, 0, "out", 0},       {-1, 11, "in", 11},      {-1, 5, "in", 6},        {-1, 5, "out", 4},
        {1, 1, "out", 1},        {1, 2, "out", 1},        {2, 2, "out", 2},        {2, 3, "out", 2},
        {0, 1, "out", 0},        {-1, 8, "wheel+240", 9}, {-1, 9, "wheel+120", 9}, {-1, 11, "wheel+120", 9},
        {-1, 3, "wheel-600", 0}, {2, 2, "wheel-120", 1},  {-1, 4, "wheel+60", 4},  {-1, 4, "wheel-250", 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(
            QStringLiteral("sprite %1 level %2 %3").arg(k.sprite).arg(k.start).arg(k.action).toStdString());
        Canvas c;
        // Showing a tiny sprite can raise the zoom by itself, so the start level is set after the
        // item.
        if (k.sprite >= 0) c.render.setItem(uint(k.sprite));
        c.render.setZoomLevel(uchar(k.start));
        // For the wheel rows, mid(5) cuts off "wheel" and leaves the signed delta, such as +240 or
        // -600, which toInt() reads with its sign.
        const QString action = QLatin1String(k.action);
        if (action == QLatin1String("in"))
            c.render.zoomIn();
        else if (action == QLatin1String("out"))
            c.render.zoomOut();
        else
            c.wheel(action.mid(5).toInt());
        EXPECT_EQ(c.render.zoomLevel(), k.level);
    }
}

TEST(CanvasZoom, ShowingATinySpriteRaisesTheZoom) {
    struct Case {
        int sprite, start, level;
    };
    // The level is raised just far enough and never lowered: sprite 2, one pixel wide, goes from 0
    // or 1 to level 2 (1:1) but stays at 4, and sprite 1, three pixels wide, needs only level 1.
    const Case cases[] = {{2, 0, 2}, {2, 1, 2}, {2, 4, 4}, {1, 0, 1}, {1, 1, 1}, {0, 0, 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sprite * 100 + k.start);
        Canvas c;
        c.render.setZoomLevel(uchar(k.start));
        c.render.setItem(uint(k.sprite));
        EXPECT_EQ(c.render.zoomLevel(), k.level);
    }
}

TEST(CanvasGeometry, SpriteFramesOnionAndCrosshairs) {
    Canvas c{QLatin1String(FlipText)};
    c.render.setZoomLevel(3); // 2:1
    c.render.setItem(0);      // 33 x 17, axis (20, 40)
    // The axis (20, 40) doubled is (40, 80), so the top left corner is (250 - 40, 250 - 80) =
    // (210, 170). The size is 66 x 34, and a QRect's second corner is inclusive, hence (275, 203).
    EXPECT_EQ(Access::spriteRect(c.render), QRect(QPoint(210, 170), QPoint(275, 203)));
    // the sprite crosshair (15 x 15) doubled, centred on the axis
    EXPECT_EQ(Access::crossRect(c.render, 0), QRect(236, 236, 30, 30));
    // extra crosshair (11 x 11) at (100, -100)
    EXPECT_EQ(Access::crossRect(c.render, 2), QRect(440, 40, 22, 22));

    c.render.setOnion(true, 1, 50);
    c.render.setOnionSprite(1); // 3 x 10, axis (1, 1)
    // The onion sprite hangs on the same canvas axis with its own axis point: 250 - 1 * 2 = 248,
    // and 3 x 10 doubles to 6 x 20.
    EXPECT_EQ(Access::onionRect(c.render), QRect(248, 248, 6, 20));
    // A position without a sprite clears the rectangle, so the previous onion sprite does not
    // linger.
    c.render.setOnionSprite(99);
    EXPECT_TRUE(Access::onionRect(c.render).isNull());

    struct Case {
        int frame;
        // Frame 0 is drawn from axis (9, 42), so it starts at (250 - 18, 250 - 84) = (232, 166).
        // In frame 1 the flipped axis y of -24 puts the top below the axis, at 250 + 48 = 298.
        QRect sprite;
        // The animation crosshair follows the frame's offset: (3, -2) at 2:1 moves it by 6 and -4,
        // from (236, 236) to (242, 232).
        QRect animationCross;
    };
    // horizontal flip: sprite pixel 33 - 20 - 1 = 12 on the axis, then the
    // offset (3, -2): drawn axis (9, 42); vertical flip: 17 - 40 - 1 = -24
    const Case cases[] = {{0, QRect(232, 166, 66, 34), QRect(242, 232, 30, 30)},
                          {1, QRect(210, 298, 66, 34), QRect(236, 236, 30, 30)},
                          {2, QRect(210, 170, 66, 34), QRect(236, 236, 30, 30)}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.frame);
        c.showFrame(0, k.frame);
        EXPECT_EQ(Access::spriteRect(c.render), k.sprite);
        EXPECT_EQ(Access::crossRect(c.render, 1), k.animationCross);
    }
    // the frame's pixels are mirrored: pixel (x, y) of the picture shows at (32 - x, y)
    c.render.setBackground(Qt::black, Qt::black, 0, 0, 0, QString());
    // The loop ended on the plain frame, so the mirrored one is shown again before painting.
    c.showFrame(0, 0);
    const QImage shown = c.paint();
    const QImage source = c.sprites.at(0)->image(QSpriteImagePalette::Default);
    for (const QPoint p : {QPoint(1, 1), QPoint(5, 9), QPoint(31, 15)}) {
        SCOPED_TRACE(p.x() * 100 + p.y());
        // Picture pixel (1, 1) is looked up at 232 + 31 * 2 = 294 across and 166 + 2 = 168 down.
        // The three points avoid the sprite's transparent border, where the background would show.
        const QPoint at(232 + (32 - p.x()) * 2, 166 + p.y() * 2);
        // paint() returns an RGB32 picture, whose pixels read as opaque, so the source gets full
        // alpha before the two are compared.
        EXPECT_EQ(shown.pixel(at), source.pixel(p) | 0xff000000u);
    }
}

TEST(CanvasPaint, OnionSkinEffectsAndOpacity) {
    struct Case {
        int effect, opacity;
        QRgb expected; // pixel (1, 1) of sprite 1: palette entry 4 = (4, 251, 16), over black
    };
    // From (4, 251, 16), effect 1 takes the mean, 271 / 3 = 90. Effect 2 adds 32 to each channel
    // and effect 3 subtracts 32, both clamped, as with green 283 becoming 255 and red -28 becoming
    // 0. Opacity 50 over black halves the colour. Effect 5 gives the same picture as effect 0.
    const Case cases[] = {{0, 100, qRgb(4, 251, 16)}, {1, 100, qRgb(90, 90, 90)}, {2, 100, qRgb(36, 255, 48)},
                          {3, 100, qRgb(0, 219, 0)},  {0, 50, qRgb(2, 125, 8)},   {5, 100, qRgb(4, 251, 16)}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.effect * 1000 + k.opacity);
        Canvas c;
        c.render.setZoomLevel(3);
        c.render.setOnion(true, k.effect, k.opacity);
        c.render.setOnionSprite(1);
        // At 2:1 an offset of (2, 2) from the corner is the first view pixel of sprite pixel (1,
        // 1).
        const QRgb got = c.paint().pixel(Access::onionRect(c.render).topLeft() + QPoint(2, 2));
        // Blending may round either way, so a difference of one level is accepted.
        EXPECT_NEAR(qRed(got), qRed(k.expected), 1);
        EXPECT_NEAR(qGreen(got), qGreen(k.expected), 1);
        EXPECT_NEAR(qBlue(got), qBlue(k.expected), 1);
        // a new effect reaches the picture only with the next onion sprite
        c.render.setOnion(true, k.effect == 3 ? 1 : 3, k.opacity);
        EXPECT_EQ(c.paint().pixel(Access::onionRect(c.render).topLeft() + QPoint(2, 2)), got);
        // off: nothing drawn
        c.render.setOnion(false, 0, 100);
        c.render.updateGeometry();
        // This is the same view pixel as sampled above, 248 + 2, so black here means that the
        // onion sprite is gone and the background shows.
        EXPECT_EQ(c.paint().pixel(QPoint(250, 250)), qRgb(0, 0, 0));
    }
}

TEST(CanvasGeometry, BackgroundPictureFollowsTheAxisAndZoom) {
    Canvas c;
    c.render.setZoomLevel(3);
    // The offset (-213, -208) counts picture pixels from the axis and grows with the zoom: -426
    // and -416 at 2:1.
    c.render.setBackground(Qt::white, Qt::gray, 1, -213, -208, QString());
    c.render.updateGeometry();
    // 240p is 427 x 240
    EXPECT_EQ(Access::backgroundRect(c.render), QRect(250 - 426, 250 - 416, 854, 480));
    // Kind 5 takes its picture from the path. A path that leads nowhere leaves an empty rectangle.
    c.render.setBackground(Qt::white, Qt::gray, 5, 0, 0, QStringLiteral("no/such/picture.png"));
    c.render.updateGeometry();
    EXPECT_TRUE(Access::backgroundRect(c.render).isNull());
    c.paint(); // a missing picture is simply not drawn
}

// A background or crosshair file the views cannot take (a FIFO, a folder, a link
// to /dev/zero, a file past the size limit, a picture of more pixels than any
// view needs) is never read: no background, the built-in crosshairs, no wait.
TEST(CanvasGeometry, PicturesTheViewCannotTakeAreNotRead) {
    UnusablePictures unusable(QDir::current().absoluteFilePath(QStringLiteral("pictures")));
    Canvas c;
    // With kind 0 and no paths the canvas uses its built-in crosshairs, so this image is the
    // reference for the refused files below.
    c.render.setCrosshairImages(0, QString(), QString(), QString());
    const QImage builtIn = Access::crossImage(c.render, 2);
    for (const UnusablePictures::Case &u : unusable.cases) {
        SCOPED_TRACE(u.what);
        // A background that works is set first, so the empty rectangle below shows that a refused
        // file also removes the earlier picture.
        c.render.setBackground(Qt::white, Qt::gray, 1, 0, 0, QString());
        c.render.setBackground(Qt::white, Qt::gray, 5, 0, 0, u.path);
        c.render.updateGeometry();
        EXPECT_TRUE(Access::backgroundRect(c.render).isNull());
        c.render.setCrosshairImages(2, u.path, u.path, u.path);
        EXPECT_EQ(Access::crossImage(c.render, 2), builtIn);
    }
    EXPECT_FALSE(unusable.waited());
}

// The ticks of the top ruler, read from a painted canvas: the x of every tick
// and whether it is long.
QList<QPair<int, bool>> topRulerTicks(Canvas &c) {
    // The last argument turns the rulers on. With a plain white background and hidden content, the
    // dark pixels found in the sampled rows belong to the ruler.
    c.render.setClsnVisibility(true, true, true, true, true);
    c.render.setBackground(Qt::white, Qt::white, 0, 0, 0, QString());
    c.render.setContentHidden(true);
    const QImage shown = c.paint();
    QList<QPair<int, bool>> ticks;
    // The scan starts at x 30, past the ruler on the left. Long and short ticks both cross row 27,
    // but only long ones reach row 21, so the second sample tells the length.
    for (int x = 30; x < 640; ++x)
        if (qGray(shown.pixel(x, 27)) < 60) ticks.append({x, qGray(shown.pixel(x, 21)) < 60});
    return ticks;
}

TEST(CanvasRulers, TickSpacingFollowsTheZoom) {
    struct Case {
        int mode, level;
        int axisX;
        // At the largest and smallest factor here the spacing is 10 for opposite reasons: at 10
        // one sprite pixel is 10 view pixels wide, and at 0.25 it takes a step of 40 sprite
        // pixels.
        int spacing;
    };
    // step = trunc(10 / z) sprite pixels, spacing = trunc(step * z) view pixels
    const Case cases[] = {{0, 2, 250, 9},  // 0.75: step 13, spacing 9
                          {1, 2, 250, 10}, // 1:1
                          {1, 5, 253, 8},  // 4: step 2, spacing 8
                          {1, 11, 251, 10},
                          {0, 0, 250, 10}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.mode * 100 + k.level);
        Canvas c;
        c.render.setZoomMode(uchar(k.mode));
        c.render.setZoomLevel(uchar(k.level));
        // The axis column differs between the rows, which shows that ticks are laid out from the
        // axis and not from the widget's edge.
        c.render.setAxisPos(k.axisX, 250);
        const auto ticks = topRulerTicks(c);
        // Without a fair number of ticks the spacing loop would pass with little or nothing to
        // compare. At spacing 10 the scanned 610 pixels hold about 61.
        ASSERT_GT(ticks.size(), 20);
        for (int i = 1; i < ticks.size(); ++i)
            ASSERT_EQ(ticks[i].first - ticks[i - 1].first, k.spacing) << "tick " << i;
        // a tick on the axis, long, and every fifth tick long
        int onAxis = -1;
        for (int i = 0; i < ticks.size(); ++i)
            if (ticks[i].first == k.axisX) onAxis = i;
        ASSERT_GE(onAxis, 0);
        // Ticks left of the axis have a negative distance. A C++ remainder may be negative, but it
        // is still 0 at multiples of five, so the test holds on both sides.
        for (int i = 0; i < ticks.size(); ++i)
            EXPECT_EQ(ticks[i].second, (i - onAxis) % 5 == 0) << "tick " << i;
    }
}

// One pointer position, the switches that decide what lies on top there, and the zone the hit test
// must return.
struct HitCase {
    QPoint point;
    bool guides, spriteOverGuides, boxesOverCross, extra, animationCross, spriteCross, locked, drawing;
    // As the cases show, 0 is nothing, 1 the sprite, 2 the frame's crosshair, 3 the extra
    // crosshair, 4 the horizontal guide, 5 the vertical guide and 6 a box.
    int zone;
};

// Guides win over crosshairs and boxes, and the vertical one wins where both cross. The sprite
// comes below the guides unless spriteOverGuides is set, and a box beats the sprite. Crosshairs
// cover boxes unless boxesOverCross is set. In a frame view the sprite crosshair alone covers the
// box without being a target, so (255, 248) gives 0.
TEST(CanvasHitTest, PrecedenceOfGuidesCrosshairsBoxesAndSprite) {
    // zoom 2, axis (250, 250): sprite (210,170)-(275,203); the Clsn1 box
    // (0,-80)-(20,0) at (250,90)-(291,251); both frame crosshairs over
    // (236,236)-(265,265); extra crosshair (440,40)-(461,61); guides through
    // the axis, 4 pixels thick for hits (249 to 252)
    const HitCase cases[] = {
        {{5, 200}, false, false, false, false, false, false, false, false, 0},  // ruler band
        {{400, 20}, false, false, false, false, false, false, false, false, 0}, // ruler band
        {{400, 400}, false, false, false, false, false, false, false, false, 0},
        {{215, 180}, false, false, false, false, false, false, false, false, 1},
        {{270, 200}, false, false, false, false, false, false, false, false, 6},
        {{270, 200}, false, false, true, false, false, false, false, false, 6},
        {{250, 250}, true, false, true, true, true, true, false, false, 5},
        {{255, 250}, true, false, true, true, true, true, false, false, 4},
        {{255, 248}, false, false, true, false, true, true, false, false, 6},
        {{255, 248}, false, false, false, false, true, true, false, false, 2},
        {{255, 248}, false, false, false, false, false, true, false, false, 0},
        {{255, 248}, false, false, false, false, false, false, false, false, 6},
        {{450, 50}, false, false, false, true, false, false, false, false, 3},
        {{450, 50}, false, false, false, false, false, false, false, false, 0},
        {{251, 400}, true, true, false, false, false, false, false, false, 5},
        {{251, 400}, false, true, false, false, false, false, false, false, 0},
        {{400, 250}, true, false, false, false, false, false, false, false, 4},
        {{249, 180}, true, true, false, false, false, false, false, false, 1},
        {{249, 180}, true, false, false, false, false, false, false, false, 5},
        {{215, 180}, false, false, false, false, false, false, true, false, 0},
        {{251, 180}, true, false, false, false, false, false, true, false, 0},
        {{215, 180}, false, false, false, false, false, false, false, true, 0},
        {{270, 200}, false, false, false, false, false, false, false, true, 0},
        {{251, 400}, true, false, false, false, false, false, false, true, 5},
    };
    for (const HitCase &k : cases) {
        SCOPED_TRACE(QStringLiteral("(%1,%2) guides %3/%4 boxesOver %5 crosses %6%7%8 locked %9 drawing %10")
                         .arg(k.point.x())
                         .arg(k.point.y())
                         .arg(k.guides)
                         .arg(k.spriteOverGuides)
                         .arg(k.boxesOverCross)
                         .arg(k.extra)
                         .arg(k.animationCross)
                         .arg(k.spriteCross)
                         .arg(k.locked)
                         .arg(k.drawing)
                         .toStdString());
        Canvas c(QStringLiteral("[Begin Action 0]\nClsn1: 1\n  Clsn1[0] = 0, -80, 20, 0\n0,0, 0,0, 5\n"));
        c.render.setZoomLevel(3);
        c.showFrame(0, 0);
        c.render.setGuidesVisible(k.guides);
        c.render.setDrawOrder(k.boxesOverCross, k.spriteOverGuides);
        c.render.setExtraCrossVisible(k.extra);
        c.render.setCrossVisibility(k.spriteCross, k.animationCross);
        // A lock takes away every target tried here, guides included: (251, 180) gives 0 with
        // guides shown.
        c.render.setLocked(k.locked);
        // Draw mode takes away sprite and box, so that a press there can start a new box, but
        // keeps the guides: (251, 400) still gives 5.
        c.render.setClsnDrawMode(k.drawing, 0);
        EXPECT_EQ(c.render.hitTest(k.point), k.zone);
    }
}

// During the drag the canvas moves its own picture and reports the axis through the signal. The
// sprite itself is changed at release, so a drag of several steps is a single undo step.
TEST(CanvasDrag, SpriteAxisMovesByWholeZoomedPixelsAndIsWrittenOnceAtRelease) {
    Canvas c;
    c.render.setZoomLevel(5); // 4:1; the sprite covers (170,90)-(301,157)
    c.render.setItem(0);
    QSprite *s = c.sprites.at(0);
    QSignalSpy axis(&c.render, &QSprRender::axisChanged);
    const int steps = c.sprites.undoStack()->count();
    c.press(QPoint(200, 120));
    c.move(QPoint(203, 120)); // less than one zoomed pixel
    EXPECT_EQ(axis.count(), 0);
    c.move(QPoint(204, 121));
    ASSERT_EQ(axis.count(), 1);
    // Four view pixels are one sprite pixel at 4:1. Moving the picture right moves the axis left
    // within it, so x goes from 20 to 19 and the rectangle from 170 to 174. The single pixel down
    // is too little for a step.
    EXPECT_EQ(axis.at(0).at(0).toPoint(), QPoint(19, 40));
    EXPECT_EQ(Access::spriteRect(c.render).topLeft(), QPoint(174, 90));
    EXPECT_EQ(s->offsetX(), 20); // nothing written while dragging
    c.move(QPoint(207, 125));    // 3 and 4 more view pixels past the last whole step
    ASSERT_EQ(axis.count(), 2);
    // The 3 pixels across stay below a step, while the 4 down make one, so y goes from 40 to 39.
    EXPECT_EQ(axis.at(1).at(0).toPoint(), QPoint(19, 39));
    c.release(QPoint(207, 125));
    EXPECT_EQ(QPoint(s->offsetX(), s->offsetY()), QPoint(19, 39));
    EXPECT_EQ(c.sprites.undoStack()->count(), steps + 1);

    // a press and release without movement writes nothing
    c.click(QPoint(200, 120));
    EXPECT_EQ(c.sprites.undoStack()->count(), steps + 1);
}

// A frame's offset follows the pointer, unlike a sprite's axis, which runs against it: 8 and 4
// view pixels at 4:1 add 2 and 1, turning (3, -2) into (5, -1).
TEST(CanvasDrag, FrameOffsetIsOneUndoStepOfTheAnimationText) {
    Canvas c(QStringLiteral("[Begin Action 0]\n0,0, 3,-2, 5\n"));
    c.render.setZoomLevel(5);
    c.showFrame(0, 0);
    QSignalSpy axis(&c.render, &QSprRender::axisChanged);
    const QString before = c.anim.plain();
    // The frame has no boxes and crosshairs are off, so its centre hits the sprite itself.
    const QPoint start = Access::spriteRect(c.render).center();
    c.press(start);
    c.move(start + QPoint(8, 0));
    c.move(start + QPoint(8, 4));
    // Both moves complete a whole step and are reported, while the text stays as it was until
    // release.
    EXPECT_EQ(axis.count(), 2);
    EXPECT_EQ(c.anim.plain(), before);
    c.release(start + QPoint(8, 4));
    EXPECT_EQ(c.anim.plain(), QStringLiteral("[Begin Action 0]\n0,0, 5,-1, 5\n"));
    c.anim.doc()->undo(); // one undo step
    EXPECT_EQ(c.anim.plain(), before);
}

TEST(CanvasDrag, PanningGuidesExtraCrossAndCtrl) {
    Canvas c;
    c.render.setZoomLevel(5); // 4:1
    c.render.setItem(0);
    c.render.setGuidesVisible(true);
    c.render.setExtraCrossVisible(true);
    c.render.setCrossVisibility(true, false);
    QSignalSpy extra(&c.render, &QSprRender::extraAxisChanged);
    QSignalSpy cursor(&c.render, &QSprRender::cursorChanged);

    // the sprite crosshair pans (view pixels)
    c.press(QPoint(245, 245));
    c.move(QPoint(248, 246));
    c.release(QPoint(248, 246));
    // Panning is not rounded to sprite pixels: the pointer's 3 and 1 view pixels are added to
    // (250, 250) as they are.
    EXPECT_EQ(c.render.axisPos(), QPoint(253, 251));
    ASSERT_FALSE(cursor.isEmpty());
    EXPECT_EQ(cursor.last().at(0).toPoint(), QPoint(248 - 250, 246 - 250)); // before the pan applies

    // Ctrl pans over the sprite too
    c.press(QPoint(200, 120), Qt::LeftButton, Qt::ControlModifier);
    c.move(QPoint(190, 120), Qt::LeftButton, Qt::ControlModifier);
    c.release(QPoint(190, 120));
    // The pointer went 10 to the left, so the axis goes from 253 to 243. The sprite's own offset
    // must stay at 20, because the same drag without Ctrl would have changed it.
    EXPECT_EQ(c.render.axisPos(), QPoint(243, 251));
    EXPECT_EQ(c.sprites.at(0)->offsetX(), 20);

    // the extra crosshair moves in sprite pixels
    const QPoint cross = Access::crossRect(c.render, 2).center();
    c.press(cross);
    c.move(cross + QPoint(8, -4));
    c.release(cross + QPoint(8, -4));
    // From (100, -100), a drag of (8, -4) at 4:1 is (2, -1) sprite pixels.
    EXPECT_EQ(c.render.extraCrossPos(), QPoint(102, -101));
    EXPECT_EQ(extra.count(), 1);

    // the vertical guide moves only across
    const QPoint guide(c.render.axisPos().x() + 1, 400);
    ASSERT_EQ(c.render.hitTest(guide), int(QSprRender::VerticalGuide));
    c.press(guide);
    c.move(guide + QPoint(12, 30));
    c.release(guide + QPoint(12, 30));
    // The guide moved 12 across, so the point that was 1 beside the axis is now at 13. Trying it
    // at another height shows that the guide still runs upright, and the 30 down had no effect.
    EXPECT_EQ(c.render.hitTest(QPoint(c.render.axisPos().x() + 13, 100)), int(QSprRender::VerticalGuide));

    // a locked canvas pans but nothing else reacts
    c.render.setLocked(true);
    c.press(QPoint(200, 120));
    c.move(QPoint(204, 120));
    c.release(QPoint(204, 120));
    EXPECT_EQ(c.sprites.at(0)->offsetX(), 20);
    // With the lock on, the same kind of press on the sprite pans instead: 243 + 4 = 247.
    EXPECT_EQ(c.render.axisPos(), QPoint(247, 251));
}

TEST(CanvasColours, CaptureReportsThePaletteIndexUnderThePointer) {
    Canvas c;
    c.render.setZoomLevel(5);
    c.render.setItem(0); // (170,90) at 4:1
    c.render.setColorPickMode(true);
    QSignalSpy captured(&c.render, &QSprRender::colorCaptured);
    // The sprite's corner is at (170, 90), so the press lands on the first view pixel of picture
    // pixel (5, 3), whose index is 1 + 11 = 12.
    c.press(QPoint(170 + 4 * 5, 90 + 4 * 3)); // pixel (5, 3)
    ASSERT_EQ(captured.count(), 1);
    EXPECT_EQ(captured.at(0).at(0).value<uchar>(), uchar(1 + (5 + 6) % 200));
    c.move(QPoint(170 + 4 * 7, 90 + 4 * 2));
    // Pixel (7, 2) also holds index 12, so the second signal shows that a move reports again even
    // when the index is unchanged.
    ASSERT_EQ(captured.count(), 2);
    EXPECT_EQ(captured.at(1).at(0).value<uchar>(), uchar(1 + (7 + 4) % 200));
    c.release(QPoint(170 + 4 * 7, 90 + 4 * 2));
    EXPECT_EQ(c.sprites.at(0)->offsetX(), 20); // capturing does not drag
}

TEST(CanvasPaint, TransparentColourAndTrueColourSprites) {
    struct Case {
        int sprite;
        bool transShown;
        QPoint pixel;
        QRgb expected;
    };
    const QVector<QRgb> ramp = rampColors();
    const Case cases[] = {
        {0, false, {0, 0}, qRgb(0, 0, 0)},        // index 0 is transparent: the black background
        {0, true, {0, 0}, ramp[0] | 0xff000000u}, // shown as its colour
        {0, true, {3, 2}, ramp[1 + (3 + 4) % 200]},
        {3, false, {2, 1}, qRgb(80, 60, 200)},
        {3, true, {2, 1}, qRgb(80, 60, 200)},
        {3, true, {0, 0}, qRgb(0, 0, 0)}, // a true-colour picture keeps its alpha
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sprite * 1000 + k.transShown * 100 + k.pixel.x() * 10 + k.pixel.y());
        Canvas c;
        c.render.setZoomLevel(3);
        c.render.setItem(uint(k.sprite));
        // The switch affects palette index 0: the corner of sprite 0 turns from the black
        // background to entry 0, (0, 255, 0). The true-colour sprite 3 looks the same either way.
        c.render.setShowTransColor(k.transShown);
        const QImage shown = c.paint();
        // The zoom is 2:1, so picture pixel (3, 2) starts 6 across and 4 down from the sprite's
        // corner.
        const QPoint at = Access::spriteRect(c.render).topLeft() + k.pixel * 2;
        EXPECT_EQ(shown.pixel(at), k.expected);
    }
}

TEST(CanvasPaint, BlendedTrueColourFramesUseCompositionOnTheirPixels) {
    Canvas c(QStringLiteral("[Begin Action 0]\n"
                            "3,0, 0,0, 5, , A\n"
                            "3,0, 0,0, 5, , S\n"));
    // A middle grey leaves room in both directions: adding 80 or subtracting 60 stays in range,
    // while the sprite's blue of 200 runs into the limit at either end.
    c.render.setBackground(QColor(100, 100, 100), QColor(100, 100, 100), 0, 0, 0, QString());
    c.render.setZoomLevel(3);
    struct Case {
        int frame;
        bool transShown;
        QPoint pixel;
        QRgb expected;
    };
    const Case cases[] = {
        {0, false, {2, 1}, qRgb(180, 160, 255)}, // 100 + (80, 60, 200), clamped
        {1, false, {2, 1}, qRgb(20, 40, 0)},     // 100 - (80, 60, 200), clamped at 0
        {0, false, {0, 0}, qRgb(100, 100, 100)}, // transparent pixel: nothing added
        {0, true, {0, 0}, qRgb(0, 0, 0)},        // the transparent area as a solid block
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.frame * 100 + k.pixel.x() * 10 + k.pixel.y());
        c.showFrame(0, k.frame);
        c.render.setShowTransColor(k.transShown);
        const QImage shown = c.paint();
        // The rectangle is read after showFrame(), as it belongs to the frame on show.
        const QPoint at = Access::spriteRect(c.render).topLeft() + k.pixel * 2;
        const QRgb got = shown.pixel(at);
        EXPECT_NEAR(qRed(got), qRed(k.expected), 1);
        EXPECT_NEAR(qGreen(got), qGreen(k.expected), 1);
        EXPECT_NEAR(qBlue(got), qBlue(k.expected), 1);
    }
}

} // namespace
