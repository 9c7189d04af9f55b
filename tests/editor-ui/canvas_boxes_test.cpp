// Collision boxes on the sprite canvas: the boxes of a frame and the Default
// boxes it inherits, view rectangles and their conversion back, hit test and
// selection, moving and resizing by handles, drawing new boxes, Delete,
// converting kinds, and the clipboard text.
#include "tests/editor-ui/canvas_support.h"

#include <QClipboard>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QTextDocument>

using namespace canvastest;
using Access = QSprRenderTestAccess;

namespace {

// Writes a declaration as the animation text holds it, so a test can use the same helper for its
// input and for the text it expects. For kind Clsn2Default and the box (0,0)-(10,10) it gives the
// header "Clsn2Default: 1" and the row "Clsn2[0] = 0, 0, 10, 10".
QString boxLines(const QString &kind, const QList<QBoxRect> &rects) {
    QString text = QStringLiteral("%1: %2\n").arg(kind).arg(rects.size());
    // Rows name the family without the Default suffix, so the first five characters are cut out:
    // Clsn2Default becomes Clsn2, and Clsn1 stays as it is.
    const QString family = kind.left(5);
    for (int i = 0; i < rects.size(); ++i)
        text += QStringLiteral("  %1[%2] = %3, %4, %5, %6\n")
                    .arg(family)
                    .arg(i)
                    .arg(rects[i].x1)
                    .arg(rects[i].y1)
                    .arg(rects[i].x2)
                    .arg(rects[i].y2);
    return text;
}

// One selected box whose view rectangle at 1:1 is (100,100)-(120,120).
const char *const OneBox = "[Begin Action 0]\n"
                           "Clsn1: 1\n"
                           "  Clsn1[0] = -150, -150, -130, -130\n"
                           "0,0, 0,0, 5\n";

// Own boxes replace the Default boxes of their own family and leave the other family inherited.
// Frame 1 declares Clsn1 and so loses the Clsn1 default but keeps the Clsn2 one; frame 2 is back
// on both defaults. Action 1 declares nothing and must stay empty, as defaults end with their
// action.
TEST(CanvasBoxes, FrameBoxesAndInheritedDefaults) {
    const QString text = QStringLiteral("[Begin Action 0]\n"
                                        "Clsn2Default: 1\n"
                                        "  Clsn2[0] = -10, -60, 10, 0\n"
                                        "Clsn1Default: 1\n"
                                        "  Clsn1[0] = 0, -50, 30, -40\n"
                                        "0,0, 0,0, 5\n"
                                        "Clsn1: 2\n"
                                        "  Clsn1[0] = 1, 2, 3, 4\n"
                                        "  Clsn1[1] = 5, 6, 7, 8\n"
                                        "0,0, 0,0, 5\n"
                                        "0,0, 0,0, 5\n"
                                        "[Begin Action 1]\n"
                                        "0,0, 0,0, 5\n");
    struct Case {
        int action, frame;
        QList<QBoxRect> rects; // in list order
    };
    // The list puts Clsn1 entries before Clsn2 entries, even though the text declares Clsn2Default
    // first. The indices used with the canvas further down follow this list order, not the order
    // of the text.
    const Case cases[] = {
        {0, 0, {QBoxRect(0, -50, 30, -40), QBoxRect(-10, -60, 10, 0)}},
        {0, 1, {QBoxRect(1, 2, 3, 4), QBoxRect(5, 6, 7, 8), QBoxRect(-10, -60, 10, 0)}},
        {0, 2, {QBoxRect(0, -50, 30, -40), QBoxRect(-10, -60, 10, 0)}},
        {1, 0, {}},
    };
    Canvas c(text);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.action * 10 + k.frame);
        c.showFrame(k.action, k.frame);
        // A fatal check, because the loop below indexes the expected list by the canvas's own
        // count.
        ASSERT_EQ(c.boxes(), k.rects.size());
        for (int i = 0; i < c.boxes(); ++i)
            EXPECT_EQ(Access::box(c.render, i)->rect(), k.rects[i]) << "entry " << i;
    }

    // an inherited box moved on frame 2 is edited in frame 0's declaration
    c.showFrame(0, 2);
    // The point is (15,-45) from the axis at (250,250). The inherited Clsn2 box ends at x = 10, so
    // entry 0 is the one box under the mouse.
    c.click(QPoint(265, 205)); // inside (0,-50)-(30,-40) at 1:1
    ASSERT_TRUE(Access::selected(c.render, 0));
    // Each arrow key moves the box by one sprite pixel, and up is negative y: (0,-50)-(30,-40)
    // becomes (1,-51)-(31,-41).
    c.key(Qt::Key_Right);
    c.key(Qt::Key_Up);
    EXPECT_TRUE(c.anim.plain().contains(QStringLiteral("Clsn1Default: 1\n  Clsn1[0] = 1, -51, 31, -41\n")))
        << c.anim.plain().toStdString();
    EXPECT_EQ(c.view(0), QRect(QPoint(251, 199), QPoint(281, 209)));
}

// Guards against a fixed limit on the number of boxes per frame: all sixty must be listed, hit,
// drawn and deleted like a single one.
TEST(CanvasBoxes, AFrameHoldsAsManyBoxesAsItDeclares) {
    QString text = QStringLiteral("[Begin Action 0]\nClsn1: 60\n");
    // Boxes are five pixels wide and start six apart, so neighbours don't overlap and a point
    // belongs to one box. Number 59 spans 59 * 6 - 200 = 154 to 158.
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("  Clsn1[%1] = %2, 0, %3, 4\n").arg(i).arg(i * 6 - 200).arg(i * 6 - 196);
    text += QStringLiteral("0,0, 0,0, 5\n");
    Canvas c(text);
    c.showFrame(0, 0);
    ASSERT_EQ(c.boxes(), 60);
    // the last box is on screen and reacts like the first
    const QRect last = c.view(59);
    EXPECT_EQ(last, QRect(QPoint(250 + 154, 250), QPoint(250 + 158, 254)));
    // The hit test also records which box is hovered, so the index is read right after the call
    // that sets it.
    EXPECT_EQ(c.render.hitTest(last.center()), int(QSprRender::Box));
    EXPECT_EQ(Access::hovered(c.render), 59);
    const QImage shown = c.paint();
    EXPECT_EQ(shown.pixel(last.topLeft()), QColor(Qt::red).rgb());
    c.click(last.center());
    c.key(Qt::Key_Delete);
    EXPECT_EQ(c.boxes(), 59);
    // Removing the last row needs no renumbering, but the count in the header has to follow, from
    // 60 to 59.
    EXPECT_TRUE(c.anim.plain().startsWith(QStringLiteral("[Begin Action 0]\nClsn1: 59\n")));
}

TEST(CanvasBoxes, ViewRectanglesAndTheirConversionBack) {
    struct Case {
        int mode, level;
        QBoxRect box;
        QRect view;
    };
    const Case cases[] = {
        {1, 2, QBoxRect(0, -80, 20, 0), QRect(QPoint(250, 170), QPoint(270, 250))},
        {1, 5, QBoxRect(0, -80, 20, 0), QRect(QPoint(250, -70), QPoint(333, 253))},
        {1, 3, QBoxRect(-3, -3, -1, -1), QRect(QPoint(244, 244), QPoint(249, 249))},
        {0, 2, QBoxRect(-7, 5, 6, 9), QRect(QPoint(244, 253), QPoint(253, 255))}, // 0.75
        {1, 1, QBoxRect(-9, -9, 10, 10), QRect(QPoint(245, 245), QPoint(254, 254))},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.mode * 100 + k.level);
        Canvas c(QStringLiteral("[Begin Action 0]\nClsn2: 1\n  Clsn2[0] = %1, %2, %3, %4\n0,0, 0,0, 5\n")
                     .arg(k.box.x1)
                     .arg(k.box.y1)
                     .arg(k.box.x2)
                     .arg(k.box.y2));
        c.render.setZoomMode(uchar(k.mode));
        c.render.setZoomLevel(uchar(k.level));
        c.showFrame(0, 0);
        ASSERT_EQ(c.boxes(), 1);
        EXPECT_EQ(c.view(0), k.view);
        // Below 1:1 several sprite pixels fall on one view pixel, so the original corners can't be
        // recovered and the exact round trip is checked from 1:1 upwards.
        if (c.render.zoomFactor() >= 1.0f) {
            EXPECT_EQ(Access::viewToBoxRect(c.render, k.view), k.box);
        }
        // corners in any order give the same box
        const QRect flipped(QPoint(k.view.right(), k.view.bottom()), QPoint(k.view.left(), k.view.top()));
        // QRect keeps its two points as given, so the flipped one has its right edge left of its
        // left edge, as when a drag goes up and to the left. This must hold at the reduced zooms
        // too.
        EXPECT_EQ(Access::viewToBoxRect(c.render, flipped), Access::viewToBoxRect(c.render, k.view));
    }
}

// The hit test carries state: repeated at one point, it steps through the boxes lying there and
// wraps round. The calls below therefore depend on their order, and an extra hit test in between
// would shift the expected indices.
TEST(CanvasBoxes, HoverAlternatesOverOverlappingBoxes) {
    Canvas c(QStringLiteral("[Begin Action 0]\n"
                            "Clsn1: 2\n"
                            "  Clsn1[0] = 0, 0, 20, 20\n"
                            "  Clsn1[1] = 10, 10, 30, 30\n"
                            "Clsn2: 1\n"
                            "  Clsn2[0] = 100, 100, 110, 110\n"
                            "0,0, 0,0, 5\n"));
    c.showFrame(0, 0);
    // This is (15,15) from the axis, inside both (0,0)-(20,20) and (10,10)-(30,30).
    const QPoint both(265, 265);
    const int expected[] = {0, 1, 0, 1};
    for (int h : expected) {
        EXPECT_EQ(c.render.hitTest(both), int(QSprRender::Box));
        EXPECT_EQ(Access::hovered(c.render), h);
    }
    // At (5,5) box 0 lies alone. The loop left box 1 hovered, so this call has to move the hover,
    // and the repeated one has to keep it rather than step on.
    EXPECT_EQ(c.render.hitTest(QPoint(255, 255)), int(QSprRender::Box));
    EXPECT_EQ(Access::hovered(c.render), 0);
    EXPECT_EQ(c.render.hitTest(QPoint(255, 255)), int(QSprRender::Box)); // the hovered one again
    EXPECT_EQ(Access::hovered(c.render), 0);
    // a hidden kind is neither hit nor drawn
    c.render.setClsnVisibility(true, false, true, true, false);
    // The second flag hides the Clsn2 box, which covers 350 to 360 on both axes, so a point in its
    // middle now counts as background.
    EXPECT_EQ(c.render.hitTest(QPoint(355, 355)), int(QSprRender::Background));
    EXPECT_NE(c.paint().pixel(350, 350), QColor(Qt::blue).rgb());
    c.render.setClsnVisibility(true, true, true, true, false);
    // Showing the kind again proves that (350,350) really lies on the drawn box; without this the
    // check for a missing blue pixel could pass at a wrong position.
    EXPECT_EQ(c.paint().pixel(350, 350), QColor(Qt::blue).rgb());
}

TEST(CanvasBoxes, ClickShiftClickAndBackgroundSelect) {
    Canvas c(QStringLiteral("[Begin Action 0]\n"
                            "Clsn1: 2\n"
                            "  Clsn1[0] = 0, 0, 10, 10\n"
                            "  Clsn1[1] = 50, 0, 60, 10\n"
                            "Clsn2: 1\n"
                            "  Clsn2[0] = 100, 0, 110, 10\n"
                            "0,0, 0,0, 5\n"));
    c.showFrame(0, 0);
    // Gives one character per box in list order, x for selected, so that one comparison covers the
    // whole selection, including boxes that should have stayed unselected.
    auto selection = [&c] {
        QString s;
        for (int i = 0; i < c.boxes(); ++i)
            s += Access::selected(c.render, i) ? QLatin1Char('x') : QLatin1Char('.');
        return s;
    };
    c.click(QPoint(255, 255));
    EXPECT_EQ(selection(), QStringLiteral("x.."));
    c.click(QPoint(305, 255), Qt::ShiftModifier);
    EXPECT_EQ(selection(), QStringLiteral("xx."));
    c.click(QPoint(255, 255)); // a plain click on a selected box keeps the selection
    EXPECT_EQ(selection(), QStringLiteral("xx."));
    // handles around both: (250,250)-(310,260)
    EXPECT_EQ(Access::handle(c.render, 0), QPoint(250, 250));
    // Handles sit on the bounds of the whole selection, not on single boxes. Number 3 is the
    // middle of the right edge, with y = (250 + 260) / 2 = 255, and number 6 the middle of the
    // bottom edge, with x = (250 + 310) / 2 = 280.
    EXPECT_EQ(Access::handle(c.render, 3), QPoint(310, 255));
    EXPECT_EQ(Access::handle(c.render, 6), QPoint(280, 260));
    c.click(QPoint(355, 255)); // a plain click on an unselected box replaces it
    EXPECT_EQ(selection(), QStringLiteral("..x"));
    c.click(QPoint(500, 400)); // the background clears it
    EXPECT_EQ(selection(), QStringLiteral("..."));
    EXPECT_FALSE(Access::hasSelection(c.render));
}

// During a drag the boxes move on screen while the text stays as it was; the release writes both
// boxes in a single edit, which one undo takes back.
TEST(CanvasBoxes, MovingSelectedBoxesIsOneUndoStepWrittenAtRelease) {
    Canvas c(QStringLiteral("[Begin Action 0]\n"
                            "Clsn1: 2\n"
                            "  Clsn1[0] = 0, 0, 10, 10\n"
                            "  Clsn1[1] = 50, 0, 60, 10\n"
                            "0,0, 0,0, 5\n"));
    c.render.setZoomLevel(5); // 4:1
    c.showFrame(0, 0);
    c.click(QPoint(260, 260));
    c.click(QPoint(460, 260), Qt::ShiftModifier);
    const QString before = c.anim.plain();
    // Pressing on a box that is already selected keeps the selection, so the drag carries both
    // boxes.
    c.press(QPoint(260, 260));
    // The drag totals (12,-9) view pixels, at 4:1 3 sprite pixels right and 2 up, as -2.25 is cut
    // to -2. The moves go 3, 5 and 4 pixels right; cutting each one by itself would give 0 + 1 + 1
    // = 2, so the remainder has to carry over.
    c.move(QPoint(263, 262)); // under one zoomed pixel
    c.move(QPoint(268, 255));
    c.move(QPoint(272, 251));
    EXPECT_EQ(c.anim.plain(), before);
    EXPECT_EQ(c.view(0).topLeft(), QPoint(262, 242));
    c.release(QPoint(272, 251));
    EXPECT_EQ(c.anim.plain(), QStringLiteral("[Begin Action 0]\n"
                                             "Clsn1: 2\n"
                                             "  Clsn1[0] = 3, -2, 13, 8\n"
                                             "  Clsn1[1] = 53, -2, 63, 8\n"
                                             "0,0, 0,0, 5\n"));
    EXPECT_FALSE(c.render.isEditingBoxes());
    c.anim.doc()->undo(); // one undo step
    EXPECT_EQ(c.anim.plain(), before);
}

// A corner handle changes both directions, an edge handle just its own: dragging the bottom middle
// to (140,125) ignores the 140, and dragging the left middle to (90,200) ignores the 200.
TEST(CanvasBoxes, ResizingByHandles) {
    struct Case {
        QPoint handle, to;
        QRect view;
        QBoxRect box;
    };
    // The drag bounds are 20 wide, the box 21 pixels. Pulling the top left corner to (110,110)
    // halves the bounds, and 21 * 0.5 = 10.5 is cut to 10 pixels, 110 to 119. So the far corner
    // moves from 120 to 119 although it wasn't dragged.
    const Case cases[] = {
        // the far corner follows the scaled inclusive size
        {{120, 120}, {130, 130}, QRect(QPoint(100, 100), QPoint(130, 130)), QBoxRect(-150, -150, -120, -120)},
        {{100, 100}, {110, 110}, QRect(QPoint(110, 110), QPoint(119, 119)), QBoxRect(-140, -140, -131, -131)},
        {{110, 120}, {140, 125}, QRect(QPoint(100, 100), QPoint(120, 125)), QBoxRect(-150, -150, -130, -125)},
        {{100, 110}, {90, 200}, QRect(QPoint(90, 100), QPoint(120, 120)), QBoxRect(-160, -150, -130, -130)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.handle.x() * 1000 + k.handle.y());
        // Braces are needed here: with parentheses the line would declare a function named c that
        // takes a QLatin1String parameter called OneBox.
        Canvas c{QLatin1String(OneBox)};
        c.showFrame(0, 0);
        // The handles belong to a selection, so the box is clicked in its middle before a handle
        // can be pressed.
        c.click(QPoint(110, 110));
        ASSERT_EQ(c.view(0), QRect(QPoint(100, 100), QPoint(120, 120)));
        c.press(k.handle);
        c.move(k.to);
        EXPECT_EQ(c.view(0), k.view);
        c.release(k.to);
        EXPECT_EQ(Access::box(c.render, 0)->rect(), k.box);
    }
}

// Bounds without extent in a direction give no ratio to scale by, so the box is shifted in that
// direction instead. The other direction still scales: in the second case x moves from 100 to 95,
// while the height bounds grow from 20 to 24 and the bottom stays at 120.
TEST(CanvasBoxes, ResizingBoundsWithoutWidthOrHeightTranslates) {
    struct Case {
        const char *box;
        QPoint handle, to;
        QRect view;
    };
    // a box one pixel wide (and one high) at 1:1 and at 1:2: its drag bounds have no width
    const Case cases[] = {
        {"-150, -150, -150, -130", {100, 110}, {110, 110}, QRect(QPoint(110, 100), QPoint(110, 120))},
        {"-150, -150, -150, -130", {100, 100}, {95, 96}, QRect(QPoint(95, 96), QPoint(95, 120))},
        {"-150, -150, -150, -150", {100, 100}, {120, 90}, QRect(QPoint(120, 90), QPoint(120, 90))},
        {"-150, -150, -150, -150", {100, 100}, {80, 130}, QRect(QPoint(80, 130), QPoint(80, 130))},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.to.x() * 1000 + k.to.y());
        Canvas c(QStringLiteral("[Begin Action 0]\nClsn1: 1\n  Clsn1[0] = %1\n0,0, 0,0, 5\n")
                     .arg(QLatin1String(k.box)));
        c.showFrame(0, 0);
        c.click(QPoint(100, 100));
        ASSERT_TRUE(Access::hasSelection(c.render));
        c.press(k.handle);
        c.move(k.to);
        EXPECT_EQ(c.view(0), k.view);
        c.release(k.to);
        const QBoxRect r = Access::box(c.render, 0)->rect();
        // Whatever way the handle went, the stored corners must stay in order; a one-pixel box has
        // equal corners, which is allowed.
        EXPECT_LE(r.x1, r.x2);
        EXPECT_LE(r.y1, r.y2);
    }
}

TEST(CanvasBoxes, DrawingNewBoxes) {
    Canvas c(QStringLiteral("[Begin Action 0]\n0,0, 0,0, 5\n"));
    c.render.setZoomLevel(5); // 4:1
    c.showFrame(0, 0);
    // The second argument picks the kind to draw; with 1 the new box is written as Clsn2.
    c.render.setClsnDrawMode(true, 1);
    // a press starts on the 4-pixel grid
    c.press(QPoint(253, 250));
    ASSERT_EQ(c.boxes(), 1);
    EXPECT_EQ(c.view(0), QRect(QPoint(252, 248), QPoint(252, 248)));
    // The box is in the list from the press on, as the count of 1 above shows. A release at the
    // same place has to take it out again and leave the text untouched.
    c.release(QPoint(253, 250)); // no movement: nothing added
    EXPECT_EQ(c.boxes(), 0);
    EXPECT_EQ(c.anim.plain(), QStringLiteral("[Begin Action 0]\n0,0, 0,0, 5\n"));

    c.press(QPoint(253, 250));
    c.move(QPoint(261, 258));
    EXPECT_EQ(c.view(0), QRect(QPoint(252, 248), QPoint(260, 256)));
    // The view rectangle (252,248)-(260,256) starts half a sprite pixel off the axis grid. Its
    // left edge 2 / 4 = 0.5 becomes 1, its top -2 / 4 = -0.5 becomes 0, and its 9 view pixels hold
    // two whole sprite pixels, hence (1,0)-(2,1).
    c.release(QPoint(261, 258));
    EXPECT_EQ(c.anim.plain(), QStringLiteral("[Begin Action 0]\nClsn2: 1\n  Clsn2[0] = 1, 0, 2, 1\n0,0, 0,0, 5\n"));
    ASSERT_EQ(c.boxes(), 1);
    EXPECT_EQ(Access::box(c.render, 0)->rect(), QBoxRect(1, 0, 2, 1));

    // a right-button release ends drawing mode
    QSignalSpy exit(&c.render, &QSprRender::clsnModeExit);
    c.press(QPoint(400, 400), Qt::RightButton);
    c.release(QPoint(400, 400), Qt::RightButton);
    EXPECT_EQ(exit.count(), 1);
    c.press(QPoint(300, 300));
    c.move(QPoint(340, 340));
    c.release(QPoint(340, 340));
    EXPECT_EQ(c.boxes(), 1); // the background panned instead
}

// The selection spans two declarations. Clsn2 loses its last box, so its header goes as well,
// while the remaining Clsn1 box is renumbered from 1 to 0 and its count lowered. One undo must
// restore both.
TEST(CanvasBoxes, DeleteIsOneUndoStep) {
    const QString text = QStringLiteral("[Begin Action 0]\n"
                                        "Clsn2: 1\n"
                                        "  Clsn2[0] = 100, 0, 110, 10\n"
                                        "Clsn1: 2\n"
                                        "  Clsn1[0] = 0, 0, 10, 10\n"
                                        "  Clsn1[1] = 50, 0, 60, 10\n"
                                        "0,0, 0,0, 5\n");
    Canvas c(text);
    c.showFrame(0, 0);
    c.click(QPoint(255, 255));
    c.click(QPoint(355, 255), Qt::ShiftModifier);
    c.key(Qt::Key_Delete, Qt::ControlModifier); // with a modifier: nothing
    EXPECT_EQ(c.anim.plain(), text);
    c.key(Qt::Key_Delete);
    EXPECT_EQ(c.anim.plain(), QStringLiteral("[Begin Action 0]\n"
                                             "Clsn1: 1\n"
                                             "  Clsn1[0] = 50, 0, 60, 10\n"
                                             "0,0, 0,0, 5\n"));
    ASSERT_EQ(c.boxes(), 1);
    EXPECT_FALSE(Access::hasSelection(c.render));
    c.anim.doc()->undo(); // one undo step
    EXPECT_EQ(c.anim.plain(), text);
}

// Without the toggle the family changes and the Default suffix is kept; with it the suffix changes
// and the family is kept. The cases cover both operations, each from an own and a Default kind.
TEST(CanvasBoxes, ConvertingKinds) {
    struct Case {
        const char *kind;
        bool toggleDefault;
        const char *result;
    };
    const Case cases[] = {{"Clsn1", false, "Clsn2"},
                          {"Clsn1", true, "Clsn1Default"},
                          {"Clsn2Default", true, "Clsn2"},
                          {"Clsn1Default", false, "Clsn2Default"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.kind) + (k.toggleDefault ? " default" : " family"));
        const QString kind = QLatin1String(k.kind);
        Canvas c(QStringLiteral("[Begin Action 0]\n") + boxLines(kind, {QBoxRect(0, 0, 10, 10)}) +
                 QStringLiteral("0,0, 0,0, 5\n"));
        c.showFrame(0, 0);
        c.click(QPoint(255, 255));
            c.render.convertSelectedBoxes(k.toggleDefault);
        EXPECT_EQ(c.anim.plain(), QStringLiteral("[Begin Action 0]\n") +
                                      boxLines(QLatin1String(k.result), {QBoxRect(0, 0, 10, 10)}) +
                                      QStringLiteral("0,0, 0,0, 5\n"));
        // The conversion rewrites the text, so the box is looked up afresh and checked before it
        // is dereferenced below.
        ASSERT_NE(Access::box(c.render, 0), nullptr);
        // The type is two bits: the lower one is the family, the upper one Default. Clsn1 is 0,
        // Clsn2 is 1, Clsn1Default is 2 and Clsn2Default is 3. Character 4 of the name is the
        // family digit.
        const int family = k.result[4] == '2' ? 1 : 0;
        const int defaultBit = QLatin1String(k.result).endsWith(QLatin1String("Default")) ? 2 : 0;
        EXPECT_EQ(Access::box(c.render, 0)->hitBoxes->type(), family | defaultBit);
        c.anim.doc()->undo(); // one undo step
        EXPECT_EQ(c.anim.plain(), QStringLiteral("[Begin Action 0]\n") + boxLines(kind, {QBoxRect(0, 0, 10, 10)}) +
                                      QStringLiteral("0,0, 0,0, 5\n"));
    }
}

TEST(CanvasBoxes, CopiedText) {
    Canvas c(QStringLiteral("[Begin Action 0]\n"
                            "Clsn2Default: 1\n"
                            "  Clsn2[0] = -10, -60, 10, 0\n"
                            "Clsn1: 2\n"
                            "  Clsn1[0] = 0, -80, 20, 0\n"
                            "  Clsn1[1] = 5, 6, 7, 8\n"
                            "0,0, 0,0, 5\n"));
    c.showFrame(0, 0); // list: Clsn1 (0,-80)-(20,0), Clsn1 (5,6)-(7,8), Clsn2Default
    EXPECT_FALSE(c.render.copyBoxes());
    // Selects by index without the mouse. Later calls add to the selection, so after entries 1 and
    // 2 all three are copied.
    Access::select(c.render, 0);
    ASSERT_TRUE(c.render.copyBoxes());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Clsn1: 1\n  Clsn1[0] = 0, -80, 20, 0\n"));
    Access::select(c.render, 1);
    Access::select(c.render, 2);
    ASSERT_TRUE(c.render.copyBoxes());
    // The blocks don't follow the list order: Clsn2Default, last in the list, comes first here.
    // Each block has its own count and numbers its rows from 0.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Clsn2Default: 1\n"
                                                                   "  Clsn2[0] = -10, -60, 10, 0\n"
                                                                   "Clsn1: 2\n"
                                                                   "  Clsn1[0] = 0, -80, 20, 0\n"
                                                                   "  Clsn1[1] = 5, 6, 7, 8\n"));
}

// One line that isn't box text, such as an action header, refuses the whole clipboard, even when
// valid boxes follow. Lower case is accepted, and the pasted text is still written with the usual
// capitals.
TEST(CanvasBoxes, PasteAcceptsBoxTextOnly) {
    struct Case {
        const char *clipboard;
        bool pasted;
    };
    const Case cases[] = {
        {"Clsn2: 1\n  Clsn2[0] = 1, 2, 3, 4\n", true},
        {"clsn2: 1\n  clsn2[0] = 1, 2, 3, 4\n", true},
        {"[Begin Action 5]\nClsn2: 1\n  Clsn2[0] = 1, 2, 3, 4\n", false},
        {"BEGIN\nClsn2: 1\n  Clsn2[0] = 1, 2, 3, 4\n", false},
        {"0,0, 0,0, 5\n", false},
        {"", false},
    };
    const QString text = QStringLiteral("[Begin Action 0]\n0,0, 0,0, 5\n");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.clipboard);
        Canvas c(text);
        c.showFrame(0, 0);
        // The clipboard is shared by the whole process, so each case sets its own text and doesn't
        // rely on what an earlier test left there.
        QGuiApplication::clipboard()->setText(QLatin1String(k.clipboard));
        EXPECT_EQ(c.render.pasteBoxes(), k.pasted);
        if (k.pasted) {
            EXPECT_EQ(c.anim.plain(),
                      QStringLiteral("[Begin Action 0]\nClsn2: 1\n  Clsn2[0] = 1, 2, 3, 4\n0,0, 0,0, 5\n"));
            ASSERT_EQ(c.boxes(), 1);
            EXPECT_EQ(Access::box(c.render, 0)->rect(), QBoxRect(1, 2, 3, 4));
        } else {
            EXPECT_EQ(c.anim.plain(), text);
        }
    }
    // without a frame nothing is pasted
    Canvas c(text);
    c.render.setViewMode(1);
    c.render.setItem(0);
    // The text is the one accepted in the first case, so the refusal can come from the changed
    // view alone.
    QGuiApplication::clipboard()->setText(QLatin1String(cases[0].clipboard));
    EXPECT_FALSE(c.render.pasteBoxes());
    EXPECT_EQ(c.anim.plain(), text);
}

} // namespace
