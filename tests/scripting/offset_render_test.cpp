// The two-animation view: where the two animations and their crosshairs land
// for a scale, offset, flip and zoom; what lies under a point; the wheel and
// the zoom floor of tiny sprites; dragging either animation and panning the
// scene; and the pictures it paints, with additive and subtractive frames.
#include "tests/scripting/offset_support.h"

#include "tests/editor-project/animations_support.h"

#include <QSignalSpy>

#include "tests/editor-common/unusablepictures.h"

#include <cmath>

using namespace offsettest;

namespace {

// Crosshair pictures of known sizes: 9 x 9 for the first animation, 7 x 5
// for the second; `clear` is one transparent pixel, for pictures without them.
struct CrossFiles {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/crosshairs-XXXXXX")};
    QString first, second, clear;
    CrossFiles() {
        first = dir.filePath(QStringLiteral("first.png"));
        second = dir.filePath(QStringLiteral("second.png"));
        clear = dir.filePath(QStringLiteral("clear.png"));
        solid(9, 9, qRgb(255, 255, 0)).save(first);
        solid(7, 5, qRgb(0, 255, 255)).save(second);
        solid(1, 1, qRgba(0, 0, 0, 0)).save(clear);
    }
};

// A view in a raster host of 640 x 480 that is never shown, over the test's
// sprites and an animation text: action 0 and action 1 hold the frames given.
struct View {
    QSprites sprites{nullptr, 0, false};
    AnimationDocument anim;
    CrossFiles cross;
    QSprOffRender render;
    QRenderWidget host{&render, nullptr};

    View(const QString &first, const QString &second)
        : anim(QStringLiteral("[Begin Action 0]\n") + first + QStringLiteral("\n[Begin Action 1]\n") +
               second) {
        host.resize(640, 480);
        buildSprites(sprites);
        render.setBackground(QColor(200, 200, 200), QColor(200, 200, 200), 5, QString());
        render.setCrosshairImages(2, cross.first, cross.second);
        for (int slot = 0; slot < 2; ++slot) {
            render.setSprites(slot, &sprites);
            render.setAnimations(slot, &anim.model);
        }
        // 640 x 480 for a local height of 240: two view pixels per local unit.
        render.setResolution(640, 480);
        render.setAxisPos(250, 250);
        for (int slot = 0; slot < 2; ++slot)
            render.setScale(slot, QSize(320, 240), 1, 1, false);
        render.setOffset(100, 0);
        show(0, 0);
        show(1, 1);
    }
    explicit View(const QString &both = frameLine(0)) : View(both, both) {}
    // Frame 0 of action `action` in the slot.
    void show(int slot, int action, uint frame = 0) {
        render.setAnimation(slot, uint(action));
        render.setFrame(slot, frame);
        render.refresh();
    }
    QRect sprite(int slot) const { return render.slotView(slot).spriteRect; }
    QRect crosshair(int slot) const { return render.slotView(slot).crossRect; }
};

QRect rect(int l, int t, int r, int b) {
    return QRect(QPoint(l, t), QPoint(r, b));
}

TEST(OffsetRender, StartsAtAxis250AtZoomOneWithNothingGrabbed) {
    QSprOffRender render;
    EXPECT_EQ(render.axisPos(), QPoint(250, 250));
    EXPECT_EQ(render.offset(), QPointF(0, 0));
    EXPECT_EQ(render.zoomIndex(), 2);
    EXPECT_FLOAT_EQ(render.zoomFactor(), 1.0f);
    EXPECT_FALSE(render.backgroundRect().isValid());
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(render.slotView(slot).spriteRect, QRect()); // corners (0, 0) and (-1, -1)
        EXPECT_FALSE(render.slotView(slot).crosshair.isNull()) << "built-in crosshair of slot " << slot;
        EXPECT_EQ(render.animation(slot), nullptr);
    }
    EXPECT_EQ(render.itemAt(QPoint(0, 0)), QSprOffRender::Scene);
}

TEST(OffsetRender, ScaleFollowsResolutionLocalHeightAndCharacterScale) {
    struct Case {
        QSize resolution, local;
        float xscale, yscale;
        bool wide;
        float factor, x, y;
    };
    const Case cases[] = {
        {{640, 480}, {320, 240}, 1, 1, false, 2, 2, 2},
        // wide: the 16:9 height of the width (360) stands for the local height
        {{640, 480}, {320, 240}, 1, 1, true, 1.5f, 1.5f, 1.5f},
        {{1280, 720}, {640, 480}, 0.5f, 0.75f, false, 1.5f, 0.75f, 1.125f},
        {{1920, 1080}, {1280, 720}, 1, 1, true, 1.5f, 1.5f, 1.5f},
        // a definition giving a local height of 0 counts as 240, not a division by zero
        {{640, 480}, {640, 0}, 1, 1, false, 2, 2, 2},
        {{640, 480}, {0, 0}, 1, 1, true, 1.5f, 1.5f, 1.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.resolution.width() << "x" << c.resolution.height() << " local "
                                        << c.local.width() << "x" << c.local.height() << " wide " << c.wide);
        QSprOffRender render;
        render.setResolution(c.resolution.width(), c.resolution.height());
        render.setScale(1, c.local, c.xscale, c.yscale, c.wide);
        EXPECT_TRUE(std::isfinite(render.scaleFactor()));
        EXPECT_FLOAT_EQ(render.scaleFactor(), c.factor);
        EXPECT_FLOAT_EQ(render.slotView(1).xScale, c.x);
        EXPECT_FLOAT_EQ(render.slotView(1).yScale, c.y);
    }
}

TEST(OffsetRender, GeometryPlacesBothAnimationsAndCrosshairs) {
    // The figure is 40 x 64 with its axis at (20, 63); two view pixels per
    // local unit; the offset (100, 0) puts the second axis 200 pixels right.
    struct Case {
        const char *what;
        int wheelDelta;
        QString frame;
        QRect sprite0, sprite1, cross0, cross1;
    };
    const Case cases[] = {
        {"zoom 1", 0, frameLine(0), rect(210, 124, 289, 251), rect(410, 124, 489, 251),
         rect(246, 246, 254, 254), rect(447, 248, 453, 252)},
        // at zoom 2 the crosshairs are drawn twice their size, shifted by half that factor
        {"zoom 2", 120, frameLine(0), rect(420, 248, 579, 503), rect(820, 248, 979, 503),
         rect(492, 492, 509, 509), rect(894, 496, 907, 505)},
        {"zoom 0.5", -120, frameLine(0), rect(105, 62, 144, 125), rect(205, 62, 244, 125),
         rect(121, 121, 129, 129), rect(222, 123, 228, 127)},
        // mirrored: the axis inside the picture moves to 40 - 20 - 1; the frame's offset shifts it
        {"flipped with offset", 0, frameLine(0, 5, -3, QAnimationFrame::Horizontally),
         rect(222, 118, 301, 245), rect(422, 118, 501, 245), rect(246, 246, 254, 254),
         rect(447, 248, 453, 252)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        View v(c.frame);
        if (c.wheelDelta) wheel(v.render, c.wheelDelta);
        EXPECT_EQ(v.sprite(0), c.sprite0);
        EXPECT_EQ(v.sprite(1), c.sprite1);
        EXPECT_EQ(v.crosshair(0), c.cross0);
        EXPECT_EQ(v.crosshair(1), c.cross1);
    }
}

TEST(OffsetRender, WideScaleAndHalfPixelOffsetsRound) {
    View v;
    v.render.setScale(0, QSize(320, 240), 1, 1, true);
    v.render.setScale(1, QSize(320, 240), 1, 1, true);
    // 1.5 view pixels per unit: the anchor (20, 63) becomes (30, 94), the
    // offset 101 becomes 151.5, rounded up
    v.render.setOffset(101, 0);
    v.render.refresh();
    EXPECT_EQ(v.sprite(0), rect(220, 156, 279, 251));
    EXPECT_EQ(v.sprite(1), rect(372, 156, 431, 251));
}

TEST(OffsetRender, HitTestPrefersCrosshairsThenTheFirstAnimation) {
    View v;
    struct Case {
        QPoint at;
        int item;
    };
    const Case apart[] = {
        {{250, 250}, QSprOffRender::FirstCross},  {{220, 200}, QSprOffRender::FirstSprite},
        {{289, 251}, QSprOffRender::FirstSprite}, // edges belong to the rectangle
        {{450, 250}, QSprOffRender::SecondCross}, {{420, 200}, QSprOffRender::SecondSprite},
        {{290, 200}, QSprOffRender::Scene},       {{100, 100}, QSprOffRender::Scene},
    };
    for (const Case &c : apart) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(v.render.itemAt(c.at), c.item);
    }
    // overlapping: the second figure 20 pixels right of the first
    v.render.setOffset(10, 0);
    v.render.refresh();
    EXPECT_EQ(v.render.itemAt(QPoint(240, 200)), QSprOffRender::FirstSprite);
    EXPECT_EQ(v.render.itemAt(QPoint(300, 200)), QSprOffRender::SecondSprite);
    // the first figure covers the second crosshair: the first animation wins
    EXPECT_EQ(v.render.itemAt(QPoint(270, 250)), QSprOffRender::FirstSprite);
    EXPECT_EQ(v.render.itemAt(QPoint(450, 250)), QSprOffRender::Scene);
}

TEST(OffsetRender, WheelMovesWholeStepsInsideTheTable) {
    struct Case {
        std::vector<int> deltas;
        int index;
    };
    const Case cases[] = {
        {{60}, 2},   {{-119}, 2}, {{240}, 4},       {{-120}, 1},
        {{-600}, 0}, {{1200}, 9}, {{1200, 120}, 9}, {{60, 60}, 2},
    };
    for (const Case &c : cases) {
        View v;
        for (int d : c.deltas)
            wheel(v.render, d);
        EXPECT_EQ(v.render.zoomIndex(), c.index) << "first delta " << c.deltas.front();
    }
}

TEST(OffsetRender, TinySpritesRaiseTheZoomButNeverLowerIt) {
    struct Case {
        const char *what;
        int group;      // sprite group of the frame loaded into slot 0
        int startDelta; // wheel before the load
        int index;
    };
    const Case cases[] = {
        {"missing sprite", 99, -240, 2}, {"1 x 5", 2, -240, 2},   {"3 x 3", 1, -240, 1},
        {"3 x 3 at zoom 4", 1, 240, 4},  {"40 x 64", 0, -240, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // both slots first hold the large figure, so only the loaded frame counts
        View v(frameLine(c.group), frameLine(0));
        v.show(0, 1);
        wheel(v.render, c.startDelta);
        v.show(0, 0);
        EXPECT_EQ(v.render.zoomIndex(), c.index);
    }
}

TEST(OffsetRender, FramesAndAnimationsPastTheEndBlankTheSlot) {
    View v;
    QAnimation *before = v.render.animation(1);
    v.render.setAnimation(1, 7);
    EXPECT_EQ(v.render.animation(1), before) << "the animation shown before stays";
    EXPECT_TRUE(v.render.slotView(1).image.isNull());

    v.show(0, 0, 3);
    EXPECT_EQ(v.render.slotSource(0).frame, nullptr);
    EXPECT_TRUE(v.render.slotView(0).image.isNull());
    // with no frame, only the crosshair of slot 0 is drawn: the figure's body
    // left of the axis shows the background
    const QImage picture = paintView(v.render);
    EXPECT_EQ(picture.pixel(235, 200), qRgb(200, 200, 200));
}

TEST(OffsetRender, SecondFlipTogglesOnTopOfTheFramesOwnFlip) {
    struct Case {
        int frameFlip;
        bool h, v;
        quint32 flip;
    };
    const Case cases[] = {
        {0, true, false, 2}, {2, true, false, 0},  {1, true, false, 3},
        {3, true, true, 0},  {0, false, false, 0}, {2, false, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "frame flip " << c.frameFlip << " h " << c.h << " v " << c.v);
        View v(frameLine(0, 0, 0, c.frameFlip));
        v.render.flipSecond(c.h, c.v);
        // twice: the frame is reloaded first, so the result does not pile up
        v.render.flipSecond(c.h, c.v);
        EXPECT_EQ(v.render.slotView(1).flip, c.flip);
        const QImage own = v.sprites.at(0)->image(QSpriteImagePalette::Remapped);
        EXPECT_EQ(v.render.slotView(1).image, own.mirrored(c.flip & 2, c.flip & 1));
    }
}

TEST(OffsetRender, DraggingMovesTheOffsetAndPanningTheScene) {
    struct Case {
        const char *what;
        int wheelDelta;
        QPoint from, by;
        QPointF offset;
        QPoint axis, backPos;
        int emitted;
    };
    const Case cases[] = {
        // 30 view pixels at two pixels per unit
        {"second right", 0, {420, 200}, {30, 0}, {115, 0}, {250, 250}, {0, 0}, 1},
        {"first right", 0, {220, 200}, {30, 0}, {85, 0}, {280, 250}, {0, 0}, 1},
        {"first crosshair", 0, {250, 250}, {-10, 4}, {105, -2}, {240, 254}, {0, 0}, 1},
        // zoom 2: the first moves in whole scene pixels, the second may go fractional
        {"first at zoom 2", 120, {430, 300}, {5, 3}, {99, -0.5}, {252, 251}, {0, 0}, 1},
        {"second at zoom 2", 120, {830, 300}, {5, 3}, {101.25, 0.75}, {250, 250}, {0, 0}, 1},
        // panning follows the raw mouse distance at any zoom, with no signal
        {"pan at zoom 2", 120, {50, 50}, {10, 6}, {100, 0}, {260, 256}, {10, 6}, 0},
        {"pan at zoom 0.5", -120, {5, 5}, {10, 6}, {100, 0}, {260, 256}, {10, 6}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        View v;
        if (c.wheelDelta) wheel(v.render, c.wheelDelta);
        QSignalSpy spy(&v.render, &QSprOffRender::offsetChanged);
        drag(v.render, c.from, c.by);
        EXPECT_FALSE(v.render.isDragging());
        EXPECT_DOUBLE_EQ(v.render.offset().x(), c.offset.x());
        EXPECT_DOUBLE_EQ(v.render.offset().y(), c.offset.y());
        EXPECT_EQ(v.render.axisPos(), c.axis);
        EXPECT_EQ(v.render.backgroundPos(), c.backPos);
        ASSERT_EQ(spy.count(), c.emitted);
        if (c.emitted) {
            EXPECT_EQ(spy.at(0).at(0).toPointF(), v.render.offset());
        }
    }
}

TEST(OffsetRender, DraggingTheFirstLeavesTheSecondInPlace) {
    View v;
    const QRect second = v.sprite(1);
    drag(v.render, QPoint(220, 200), QPoint(30, 0));
    EXPECT_EQ(v.sprite(0), v.sprite(1).translated(-200 + 30, 0));
    EXPECT_EQ(v.sprite(1), second);
}

TEST(OffsetRender, MovesWithoutAButtonOnlyChangeTheCursor) {
    View v;
    QSignalSpy spy(&v.render, &QSprOffRender::offsetChanged);
    struct Case {
        QPoint at;
        Qt::CursorShape shape;
    };
    const Case cases[] = {{{420, 200}, Qt::SizeAllCursor}, {{100, 100}, Qt::OpenHandCursor}};
    for (const Case &c : cases) {
        move(v.render, c.at, Qt::NoButton);
        EXPECT_EQ(v.host.cursor().shape(), c.shape);
    }
    press(v.render, QPoint(100, 100));
    move(v.render, QPoint(120, 100));
    EXPECT_EQ(v.host.cursor().shape(), Qt::ClosedHandCursor);
    release(v.render, QPoint(120, 100));
    EXPECT_EQ(v.host.cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(v.render.offset(), QPointF(100, 0));
    EXPECT_EQ(spy.count(), 0);
}

TEST(OffsetRender, ResizeAnchorsTheBackgroundBottomRight) {
    View v;
    v.render.setBackground(Qt::white, Qt::black, 0, QString());
    const QSize picture = QImage(QStringLiteral(":/imgs/Imgs/480p.png")).size();
    ASSERT_FALSE(picture.isEmpty());
    v.render.resize();
    EXPECT_EQ(v.render.backgroundPos(), QPoint(640 - picture.width(), 480 - picture.height()));
    v.render.refresh();
    EXPECT_EQ(v.render.backgroundRect(), QRect(v.render.backgroundPos(), picture));
    // a file that cannot be read leaves no picture
    v.render.setBackground(Qt::white, Qt::black, 5, QStringLiteral("/no/such/picture.png"));
    v.render.refresh();
    EXPECT_FALSE(v.render.backgroundRect().isValid());
}

// A background or crosshair file the view cannot take (a FIFO, a folder, a link
// to /dev/zero, a file past the size limit, a picture of more pixels than any
// view needs) is never read: no background, the built-in crosshairs, no wait.
TEST(OffsetRender, PicturesTheViewCannotTakeAreNotRead) {
    UnusablePictures unusable(QDir::current().absoluteFilePath(QStringLiteral("pictures")));
    View v;
    const QImage builtIn(QStringLiteral(":/imgs/Imgs/extra.png"));
    ASSERT_NE(v.render.slotView(1).crosshair, builtIn);
    for (const UnusablePictures::Case &u : unusable.cases) {
        SCOPED_TRACE(u.what);
        v.render.setBackground(Qt::white, Qt::black, 5, u.path);
        v.render.refresh();
        EXPECT_FALSE(v.render.backgroundRect().isValid());
        v.render.setCrosshairImages(2, u.path, u.path);
        EXPECT_EQ(v.render.slotView(1).crosshair, builtIn);
    }
    EXPECT_FALSE(unusable.waited());
}

TEST(OffsetRender, CrosshairTypesChooseTheirPictures) {
    CrossFiles files;
    QSprOffRender render;
    const QImage builtIn0 = render.slotView(0).crosshair;
    render.setCrosshairImages(2, files.first, QString());
    EXPECT_EQ(render.slotView(0).crosshair.size(), QSize(9, 9));
    EXPECT_EQ(render.slotView(1).crosshair, QImage(QStringLiteral(":/imgs/Imgs/extra.png")))
        << "an empty name falls back to the built-in picture";
    render.setCrosshairImages(3, QString(), QString());
    EXPECT_EQ(render.slotView(0).crosshair.size(), QSize(9, 9)) << "type 3 keeps what was loaded";
    render.setCrosshairImages(1, QString(), QString());
    EXPECT_EQ(render.slotView(0).crosshair, QImage(QStringLiteral(":/imgs/Imgs/cruz2.png")));
    render.setCrosshairImages(0, QString(), QString());
    EXPECT_EQ(render.slotView(0).crosshair, builtIn0);
}

// ------------------------------------------------------------------ painting

TEST(OffsetRender, BlendedFramesCompositeOverTheBackground) {
    // A true-colour square (0, 0, 100) over a grey of 120, alone in the view.
    // Qt's additive mode saturates before it weighs by the opacity, so the
    // values stay below 255.
    struct Case {
        const char *what;
        int group, blend;
        QBlendTarget target;
        QRgb expected;
    };
    const Case cases[] = {
        {"none", 3, 0, {}, qRgb(0, 0, 100)},
        {"add full", 3, 1, {256, 256}, qRgb(120, 120, 220)},
        // the darkening pass uses the destination factor as colour: half the
        // grey, then the square added
        {"add, destination half", 3, 1, {256, 128}, qRgb(60, 60, 160)},
        {"add, source half", 3, 1, {128, 256}, qRgb(120, 120, 170)},
        {"add, nothing of the destination", 3, 1, {256, 0}, qRgb(0, 0, 100)},
        {"subtract", 3, 2, {}, qRgb(120, 120, 20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        View v(frameLine(c.group, 0, 0, 0, c.blend, c.target), frameLine(99));
        v.render.setCrosshairImages(2, v.cross.clear, v.cross.clear);
        v.render.setBackground(QColor(120, 120, 120), QColor(120, 120, 120), 5, QString());
        const QColor got = QColor(paintView(v.render).pixel(252, 254));
        const QColor want = QColor(c.expected);
        EXPECT_NEAR(got.red(), want.red(), 2);
        EXPECT_NEAR(got.green(), want.green(), 2);
        EXPECT_NEAR(got.blue(), want.blue(), 2);
    }
}

TEST(OffsetRender, IndexedAdditiveFrameDarkensWithAGreyTable) {
    // Disc colour at the centre: index 20, (20, 235, 80); half the grey of 200 first.
    View v(frameLine(4, 0, 0, 0, 1, QBlendTarget(256, 128)), frameLine(99));
    v.render.setBackground(QColor(200, 200, 200), QColor(200, 200, 200), 5, QString());
    v.render.setCrosshairImages(2, v.cross.clear, v.cross.clear);
    const QColor got = QColor(paintView(v.render).pixel(250 + 3, 250 + 3));
    EXPECT_NEAR(got.red(), 100 + 20, 3);
    EXPECT_NEAR(got.green(), 255, 3);
    EXPECT_NEAR(got.blue(), 100 + 80, 3);
}

TEST(OffsetRender, AngleTurnsCounterClockwiseAboutTheAxis) {
    // A red bar 20 x 4 starting at the axis; at one view pixel per local unit.
    View v(frameLine(5, 0, 0, 0, 0, QBlendTarget(), 90), frameLine(99));
    v.render.setResolution(320, 240);
    v.render.setScale(0, QSize(320, 240), 1, 1, false);
    v.render.setCrosshairImages(2, v.cross.clear, v.cross.clear);
    v.render.refresh();
    const QImage picture = paintView(v.render);
    EXPECT_EQ(picture.pixel(252, 240), qRgb(255, 0, 0)) << "the bar points up";
    EXPECT_EQ(picture.pixel(260, 251), qRgb(200, 200, 200)) << "not to the right";
}

// Golden pictures: the first animation, a disc, blended over the second
// animation's figure and the built-in screen, at zoom 2.
TEST(OffsetRender, GoldenAdditiveAndSubtractiveScenes) {
    struct Case {
        const char *name;
        int blend;
        QBlendTarget target;
    };
    const Case cases[] = {
        {"offset_add", 1, QBlendTarget(256, 128)},
        {"offset_subtract", 2, QBlendTarget()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        View v(frameLine(4, -10, -20, 0, c.blend, c.target), frameLine(0));
        v.render.setBackground(QColor(230, 236, 250), QColor(90, 100, 140), 0, QString());
        v.render.setCrosshairImages(0, QString(), QString());
        v.render.resize();
        v.render.setAxisPos(120, 150);
        v.render.setOffset(25, -5);
        v.render.flipSecond(true, false);
        wheel(v.render, 120);
        v.render.refresh();
        expectGolden(paintView(v.render), QLatin1String(c.name));
    }
}

} // namespace
