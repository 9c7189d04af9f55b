// The image editor's tools driven through the view's mouse, key and wheel
// events: pan with Ctrl, pen strokes and Shift lines, the eraser's remap, the
// selections, picker, fill and replace at the press point, the selection
// mover's arrow keys, brush sizes; the view's pane mapping and wheel zoom.
#include <QCursor>
#include <QSlider>

#include "editor/editors/image/qimagepainter.h"
#include "tests/editor-ui/image_view_support.h"

using namespace imageviewtest;

namespace {

enum Tool { Pan, SelMove, RectSel, FreeSel, Picker, Pen, Eraser, Replace, Fill };

QImage blank(int w, int h, int value = 7) {
    return filledIndexed(w, h, value);
}

} // namespace

// ---------------------------------------------------------------------------
// Pan

TEST(ImageTools, CtrlDragPansWhateverToolIsCurrentAndTheToolGetsNothing) {
    for (int tool : {Pen, RectSel, Fill, Pan}) {
        SCOPED_TRACE(tool);
        View v(blank(16, 12), tool);
        const QPoint start = v.canvas().position();
        const QImage before = v.picture().copy();
        const QPoint from = v.at(QPoint(3, 3));
        v.pressAt(from, Qt::LeftButton, Qt::ControlModifier);
        v.moveAt(from + QPoint(30, 20), Qt::LeftButton, Qt::ControlModifier);
        EXPECT_EQ(v.canvas().position(), start + QPoint(30, 20));
        EXPECT_EQ(v.host.cursor().shape(), Qt::ClosedHandCursor);
        // Ctrl let go before the button: the drag still pans to the release
        v.moveAt(from + QPoint(40, 25), Qt::LeftButton, Qt::NoModifier);
        v.releaseAt(from + QPoint(40, 25), Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(v.canvas().position(), start + QPoint(40, 25));
        EXPECT_EQ(v.picture(), before);
        EXPECT_EQ(v.steps(), 0);
        // the next drag without Ctrl belongs to the current tool again
        EXPECT_FALSE(v.render.tool(Pan)->isPressed());
    }
}

// ---------------------------------------------------------------------------
// Pen and eraser

TEST(ImageTools, PenPaintsForegroundAndBackgroundAndJoinsShiftClicksToTheLastStroke) {
    View v(blank(8, 6, 7), Pen);
    v.palette.fg = 200;
    v.palette.bg = 3;
    // a Shift click before any stroke starts at (0, 0)
    v.click(QPoint(2, 0), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(rowsOf(v.picture().copy(0, 0, 4, 1)), "200 200 200 7");
    v.drag({QPoint(3, 3), QPoint(5, 3)}, Qt::RightButton);
    EXPECT_EQ(rowsOf(v.picture().copy(2, 3, 5, 1)), "7 3 3 3 7");
    // the stroke ended at (5, 3): a Shift click at (5, 5) draws (5, 3) .. (5, 5)
    v.click(QPoint(5, 5), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(rowsOf(v.picture().copy(5, 3, 1, 3)), "200/200/200");
    // one undo step per press
    EXPECT_EQ(v.steps(), 3);
    v.canvas().undoStack().undo();
    EXPECT_EQ(rowsOf(v.picture().copy(5, 3, 1, 3)), "3/7/7");
}

TEST(ImageTools, PenStrokeDrawsTheLineBetweenMovesWithTheBrushSize) {
    View v(blank(10, 6, 0), Pen);
    v.palette.fg = 9;
    v.key('+');
    EXPECT_EQ(v.tool<QBasePenTool>(Pen)->sizeSlider()->value(), 2);
    v.drag({QPoint(1, 1), QPoint(5, 1)});
    EXPECT_EQ(rowsOf(v.picture().copy(0, 0, 8, 4)),
              "0 0 0 0 0 0 0 0/0 9 9 9 9 9 9 0/0 9 9 9 9 9 9 0/0 0 0 0 0 0 0 0");
}

TEST(ImageTools, EraserLeftClearsEverythingRightOnlyTheForegroundIndex) {
    const QImage stripes = indexed({{5, 9, 5, 9}, {9, 5, 9, 5}});
    struct Case {
        Qt::MouseButton button;
        const char *rows;
    };
    const Case cases[] = {{Qt::LeftButton, "1 1 1 1/9 5 9 5"}, {Qt::RightButton, "5 1 5 1/9 5 9 5"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        View v(stripes, Eraser);
        v.palette.fg = 9;
        v.palette.bg = 1;
        v.drag({QPoint(0, 0), QPoint(3, 0)}, c.button);
        EXPECT_EQ(rowsOf(v.picture()), c.rows);
        EXPECT_EQ(v.steps(), 1);
        // the remap lasts for the stroke only
        EXPECT_TRUE(v.canvas().painter()->remap().isEmpty());
    }
}

TEST(ImageTools, PenToolsDoNothingOnAHiddenLayerOrWithoutOne) {
    for (int tool : {Pen, Eraser, Replace}) {
        SCOPED_TRACE(tool);
        View v(blank(6, 6, 7), tool);
        v.layer->setVisible(false);
        v.drag({QPoint(1, 1), QPoint(4, 4)});
        EXPECT_EQ(v.picture(), blank(6, 6, 7));
        EXPECT_EQ(v.steps(), 0);
        v.layer->setVisible(true);
        v.render.setCurrentLayer(nullptr);
        v.drag({QPoint(1, 1), QPoint(4, 4)});
        EXPECT_EQ(v.picture(), blank(6, 6, 7));
        EXPECT_EQ(v.steps(), 0);
    }
}

TEST(ImageTools, SizeKeysStopAtTheirLimits) {
    struct Case {
        int start;
        int key;
        int after;
    };
    const Case cases[] = {{1, '+', 2}, {23, '+', 24}, {24, '+', 24}, {2, '-', 1}, {1, '-', 1}, {12, 'x', 12}};
    for (int tool : {FreeSel, Pen, Eraser, Replace})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << tool << " " << c.start << " " << char(c.key));
            View v(blank(4, 4), tool);
            QSlider *slider = v.tool<QBasePenTool>(tool)->sizeSlider();
            slider->setValue(c.start);
            EXPECT_EQ(v.render.tool(tool)->keyPress(0, c.key), c.after != c.start);
            EXPECT_EQ(slider->value(), c.after);
        }
}

// ---------------------------------------------------------------------------
// Selections

TEST(ImageTools, RectangleSelectionFromTheDragOrEverythingOnAClick) {
    struct Case {
        QPoint from, to;
        QRect selected;
    };
    const Case cases[] = {
        {QPoint(2, 1), QPoint(5, 4), QRect(QPoint(2, 1), QPoint(4, 3))},
        // dragged up and left: columns and rows 4 to 10
        {QPoint(10, 10), QPoint(5, 5), QRect(QPoint(4, 4), QPoint(10, 10))},
        {QPoint(3, 3), QPoint(3, 3), QRect(0, 0, 12, 12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to.x());
        View v(blank(12, 12), RectSel);
        v.canvas().selection().setRect(QRect(0, 0, 1, 1));
        v.drag({c.from, c.to});
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(v.canvas().selection().value(x, y), c.selected.contains(x, y) ? 1 : 0)
                    << x << "," << y;
        EXPECT_EQ(v.steps(), 0);
    }
}

TEST(ImageTools, FreeSelectionAddsWithTheLeftButtonAndRemovesWithTheRight) {
    View v(blank(6, 3), FreeSel);
    QImageSelection &sel = v.canvas().selection();
    sel.setRect(QRect());
    v.drag({QPoint(0, 1), QPoint(4, 1)});
    EXPECT_EQ(rowsOf(sel.mask()), "0 0 0 0 0 0/1 1 1 1 1 0/0 0 0 0 0 0");
    EXPECT_FALSE(sel.clip);
    v.drag({QPoint(1, 0), QPoint(1, 2)}, Qt::RightButton);
    EXPECT_EQ(rowsOf(sel.mask()), "0 0 0 0 0 0/1 0 1 1 1 0/0 0 0 0 0 0");
    EXPECT_TRUE(sel.clip);
    EXPECT_EQ(v.steps(), 0);
    // leaving the tool turns clipping back on
    sel.setClip(false);
    v.render.setTool(Pen);
    EXPECT_TRUE(sel.clip);
}

TEST(ImageTools, FreeSelectionFollowsACanvasSizeChangeWhileCurrent) {
    View v(blank(6, 4), FreeSel);
    // the canvas grows (a resize, the next sprite, an undo of a crop ...)
    // while the tool is current; the view resets it
    ASSERT_TRUE(v.canvas().setSize(QSize(9, 5), QPoint(0, 0), true));
    v.canvas().selection().setRect(QRect());
    v.drag({QPoint(7, 4), QPoint(8, 4)});
    const QImage mask = v.canvas().selection().mask();
    ASSERT_EQ(mask.size(), QSize(9, 5));
    EXPECT_EQ(rowsOf(mask.copy(6, 3, 3, 2)), "0 0 0/0 1 1");
}

TEST(ImageTools, FreeSelectionStartsFromTheSelectionAsTheMenuLeftIt) {
    View v(blank(4, 2), FreeSel);
    // Select > Deselect while the tool is current, then a stroke: only the
    // stroke is selected, the earlier selection does not come back
    v.canvas().selection().setRect(QRect());
    v.click(QPoint(1, 0));
    EXPECT_EQ(rowsOf(v.canvas().selection().mask()), "0 1 0 0/0 0 0 0");
}

TEST(ImageTools, MovingTheSelectionWithTheMouseAndTheArrowKeys) {
    View v(indexed({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}), SelMove);
    v.palette.bg = 0;
    v.canvas().selection().setRect(QRect(QPoint(1, 0), QPoint(2, 1)));
    v.render.setTool(SelMove); // takes the selection as it is now
    v.key(Qt::Key_Right);
    EXPECT_EQ(rowsOf(v.picture()), "1 0 2 3/5 0 6 7/9 10 11 12");
    v.key(Qt::Key_Down);
    EXPECT_EQ(rowsOf(v.picture()), "1 0 0 4/5 0 2 3/9 10 6 7");
    EXPECT_EQ(v.steps(), 2);
    // a drag of two canvas pixels to the left (20 view pixels at zoom 10)
    // continues from the keys' offset
    v.press(QPoint(1, 1));
    v.move(QPoint(-1, 1));
    v.release(QPoint(-1, 1));
    EXPECT_EQ(rowsOf(v.picture()), "1 0 0 4/2 3 0 8/6 7 11 12");
    EXPECT_EQ(v.steps(), 3);
    // the mask itself stays where it was
    EXPECT_EQ(v.canvas().selection().value(1, 0), 1);
    EXPECT_EQ(v.canvas().selection().value(1, 2), 0);
}

TEST(ImageTools, MovingTheSelectionOnAHiddenLayerDoesNothing) {
    View v(indexed({{1, 2}, {3, 4}}), SelMove);
    v.layer->setVisible(false);
    for (int k : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
        EXPECT_FALSE(v.render.tool(SelMove)->keyPress(0, k));
    v.drag({QPoint(0, 0), QPoint(1, 1)});
    EXPECT_EQ(rowsOf(v.picture()), "1 2/3 4");
    EXPECT_EQ(v.steps(), 0);
}

// ---------------------------------------------------------------------------
// Picker, fill and replace

TEST(ImageTools, PickerAndFillActAtThePressPoint) {
    const QImage picture = indexed({{4, 4, 6}, {4, 6, 6}, {8, 8, 8}});
    {
        View v(picture, Picker);
        v.press(QPoint(0, 2));
        v.release(QPoint(2, 0));
        EXPECT_EQ(v.palette.fg, 8);
        v.press(QPoint(1, 1), Qt::RightButton);
        v.release(QPoint(0, 0), Qt::RightButton);
        EXPECT_EQ(v.palette.bg, 6);
        EXPECT_EQ(v.steps(), 0);
    }
    {
        View v(picture, Fill);
        v.palette.fg = 1;
        // any button fills with the foreground, at the press
        v.press(QPoint(0, 0), Qt::RightButton);
        v.release(QPoint(2, 2), Qt::RightButton);
        EXPECT_EQ(rowsOf(v.picture()), "1 1 6/1 6 6/8 8 8");
        EXPECT_EQ(v.steps(), 1);
    }
}

TEST(ImageTools, PickerFillAndReplacePickOutsideThePictureDoNothing) {
    const QImage picture = indexed({{4, 5}, {6, 7}});
    for (QPoint outside : {QPoint(-2, 0), QPoint(0, -1), QPoint(2, 1), QPoint(1, 3)}) {
        SCOPED_TRACE(outside.x() * 10 + outside.y());
        {
            View v(picture, Picker);
            v.palette.fg = 200;
            v.palette.bg = 201;
            v.click(outside);
            v.click(outside, Qt::RightButton);
            EXPECT_EQ(v.palette.fg, 200);
            EXPECT_EQ(v.palette.bg, 201);
        }
        {
            View v(picture, Fill);
            v.click(outside);
            EXPECT_EQ(rowsOf(v.picture()), "4 5/6 7");
            EXPECT_EQ(v.steps(), 0);
        }
        {
            View v(picture, Replace);
            QPalRemapWidget *remap = v.tool<QReplaceTool>(Replace)->remapWidget();
            remap->setPair(0, 30, 31);
            v.click(outside, Qt::LeftButton, Qt::ShiftModifier);
            v.click(outside, Qt::RightButton, Qt::ShiftModifier);
            EXPECT_EQ(remap->pair(0).source, 30);
            EXPECT_EQ(remap->pair(0).destination, 31);
        }
    }
}

TEST(ImageTools, ReplacePaintsWithItsPairsBothWays) {
    const QImage picture = indexed({{5, 9, 5, 0}, {9, 2, 9, 0}});
    struct Case {
        Qt::MouseButton button;
        const char *rows;
    };
    // pairs 5 -> 9 and 2 -> 3; the right button maps destination to source
    const Case cases[] = {{Qt::LeftButton, "9 9 9 0/9 3 9 0"}, {Qt::RightButton, "5 5 5 0/5 2 5 0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        View v(picture, Replace);
        auto *tool = v.tool<QReplaceTool>(Replace);
        // pairs set through palette clicks: left the source, right the destination
        EXPECT_TRUE(tool->paletteClicked(false, 5));
        EXPECT_TRUE(tool->paletteClicked(true, 9));
        EXPECT_TRUE(v.render.tool(Replace)->keyPress(0, Qt::Key_Down));
        tool->paletteClicked(false, 2);
        tool->paletteClicked(true, 3);
        v.drag({QPoint(0, 0), QPoint(3, 0), QPoint(3, 1), QPoint(0, 1)}, c.button);
        EXPECT_EQ(rowsOf(v.picture()), c.rows);
        EXPECT_EQ(v.steps(), 1);
    }
}

TEST(ImageTools, ReplaceWithItsFirstPairsChangesNothingAndShiftPicksWithoutUndo) {
    View v(indexed({{0, 4}, {6, 8}}), Replace);
    auto *tool = v.tool<QReplaceTool>(Replace);
    v.drag({QPoint(0, 0), QPoint(1, 1)});
    EXPECT_EQ(rowsOf(v.picture()), "0 4/6 8");
    EXPECT_EQ(v.steps(), 1);
    // Shift+left picks the source of the current pair, Shift+right its
    // destination, and records nothing
    v.click(QPoint(1, 0), Qt::LeftButton, Qt::ShiftModifier);
    v.click(QPoint(0, 1), Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(tool->remapWidget()->pair(0).source, 4);
    EXPECT_EQ(tool->remapWidget()->pair(0).destination, 6);
    EXPECT_EQ(rowsOf(v.picture()), "0 4/6 8");
    EXPECT_EQ(v.steps(), 1);
    // the pair keys stay within the five pairs
    EXPECT_FALSE(tool->keyPress(0, Qt::Key_Up));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(tool->keyPress(0, Qt::Key_Down));
    EXPECT_FALSE(tool->keyPress(0, Qt::Key_Down));
    EXPECT_EQ(tool->remapWidget()->current(), 4);
}

TEST(ImageTools, AnRGBACanvasPaintsPaletteColoursAndPicksNearestIndexes) {
    QImage picture = filledRGBA(4, 2, 0u);
    View v(picture, Pen);
    v.palette.fg = 40;
    v.drag({QPoint(0, 0), QPoint(2, 0)});
    EXPECT_EQ(rgbaAt(v.picture(), 2, 0), v.palette.color(40));
    EXPECT_EQ(rgbaAt(v.picture(), 3, 0), 0u);
    v.render.setTool(Picker);
    v.click(QPoint(1, 0), Qt::RightButton);
    EXPECT_EQ(v.palette.bg, 40);
}

// ---------------------------------------------------------------------------
// The view

TEST(ImageView, SplitPanesMapTheirOwnHalves) {
    View v(blank(20, 10), Pen);
    v.render.setViewMode(true, true);
    v.render.resize();
    ASSERT_EQ(v.render.paneWidth(), 200);
    // x = 250 lies in the zoomed pane, at x' = 50 of it
    EXPECT_TRUE(v.render.inZoomedPane(QPoint(250, 40)));
    const QRect z = v.render.zoomedRect();
    const double s = v.canvas().zoom();
    EXPECT_EQ(v.render.canvasPixel(QPoint(250, 40), true),
              QPoint(qRound((50 - z.left()) / s), qRound((40 - z.top()) / s)));
    // x = 150 in the actual-size pane, pixel for pixel
    EXPECT_FALSE(v.render.inZoomedPane(QPoint(150, 40)));
    const QRect a = v.render.actualRect();
    EXPECT_EQ(a, QRect(100 - 10, 150 - 5, 20, 10));
    EXPECT_EQ(v.render.canvasPixel(QPoint(150, 40), false), QPoint(150 - a.left(), 40 - a.top()));
    // a press in one pane keeps its mapping for the whole drag
    v.palette.fg = 3;
    v.pressAt(QPoint(a.left() + 2, a.top() + 2));
    v.moveAt(QPoint(a.left() + 4, a.top() + 2));
    v.releaseAt(QPoint(a.left() + 4, a.top() + 2));
    EXPECT_EQ(rowsOf(v.picture().copy(1, 2, 5, 1)), "7 3 3 3 7");
    // the zoomed pane alone takes the whole width
    v.render.setViewMode(false, true);
    EXPECT_EQ(v.render.paneWidth(), 400);
    EXPECT_TRUE(v.render.inZoomedPane(QPoint(10, 10)));
}

TEST(ImageView, WheelNotchesDoubleAndHalveTheZoomWithinTheCanvasLimits) {
    View v(blank(100, 80), Pen);
    v.canvas().setZoom(1.0);
    struct Step {
        int delta;
        double zoom;
    };
    const Step steps[] = {{120, 2.0},      {120, 4.0},      {240, 10.0},      {-120, 5.0},
                          {-240, 5.0 / 3}, {-120, 5.0 / 6}, {-120, 50.0 / 80}};
    for (const Step &s : steps) {
        v.wheel(s.delta);
        EXPECT_NEAR(v.canvas().zoom(), s.zoom, 1e-6) << s.delta;
    }
}

TEST(ImageView, ResizingTheHostRecentresTheCanvasInEachPane) {
    View v(blank(20, 10), Pen);
    v.render.setViewMode(true, true);
    v.host.resize(600, 200);
    v.render.resize();
    EXPECT_EQ(v.canvas().position(), QPoint(150, 100));
    EXPECT_EQ(v.render.actualRect().center(), QPoint(149, 99));
    EXPECT_EQ(v.render.zoomedRect(), QRect(150 - 100, 100 - 50, 200, 100));
}

TEST(ImageView, CompositeShowsTheLayersOverTheCheckerboardAndDarkensTheUnselected) {
    View v(indexed({{0, 9}, {0, 9}}), Pen);
    v.canvas().setSize(QSize(16, 8), QPoint(0, 0), true);
    v.render.layerChanged();
    const QImage &c = v.render.composite();
    ASSERT_EQ(c.size(), QSize(16, 8));
    // index 0 is transparent: the checkerboard shows grey, then white
    EXPECT_EQ(c.pixel(0, 1), QColor(Qt::lightGray).rgb());
    EXPECT_EQ(c.pixel(8, 1), qRgb(255, 255, 255));
    EXPECT_EQ(c.pixel(1, 1), v.palette.color(9) | 0xFF000000u);
    // only column 0 selected: the rest is darkened
    v.canvas().selection().setRect(QRect(0, 0, 1, 8));
    v.render.layerChanged();
    EXPECT_EQ(c.pixel(0, 1), QColor(Qt::lightGray).rgb());
    EXPECT_LT(qRed(c.pixel(9, 0)), 200);
    // while locked nothing is rebuilt
    v.render.lock();
    v.canvas().selection().setRect(QRect(0, 0, 16, 8));
    v.render.layerChanged();
    EXPECT_LT(qRed(c.pixel(9, 0)), 200);
    v.render.unlock();
    EXPECT_EQ(c.pixel(9, 0), qRgb(255, 255, 255));
}

TEST(ImageView, ThePenToolsRebuildOnlyWhatTheyTouchedAndThatMatchesAFullRebuild) {
    // three layers: a pattern with holes, marks of a half-transparent colour,
    // and the current layer on top; a selection that leaves a band out
    auto pattern = [](int salt) {
        QImage img = filledIndexed(40, 30, 0);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                img.scanLine(y)[x] = uchar(salt == 0 ? ((x + 3 * y) % 90 < 30 ? 0 : 10 + (x + 3 * y) % 90)
                                                     : ((x / 5 + y / 3) % 3 == 0 ? salt : 0));
        return img;
    };
    struct Stroke {
        int tool;
        int size;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        std::initializer_list<QPoint> points;
    };
    const Stroke strokes[] = {
        {Pen, 1, Qt::LeftButton, Qt::NoModifier, {QPoint(3, 4), QPoint(20, 9), QPoint(22, 25)}},
        // a thick brush over the edges
        {Pen, 7, Qt::RightButton, Qt::NoModifier, {QPoint(-3, -2), QPoint(36, 27), QPoint(39, 2)}},
        // a Shift line from where the last stroke ended
        {Pen, 3, Qt::LeftButton, Qt::ShiftModifier, {QPoint(2, 28)}},
        {Eraser, 4, Qt::RightButton, Qt::NoModifier, {QPoint(30, 1), QPoint(5, 20)}},
        // over the first stroke, whose colour it replaces
        {Replace, 5, Qt::LeftButton, Qt::NoModifier, {QPoint(1, 2), QPoint(18, 7)}},
        {FreeSel, 6, Qt::LeftButton, Qt::NoModifier, {QPoint(12, 3), QPoint(16, 26)}},
        {FreeSel, 2, Qt::RightButton, Qt::NoModifier, {QPoint(0, 15), QPoint(39, 14)}},
    };
    for (int format : {QImageCanvas::Indexed, QImageCanvas::RGBA}) {
        SCOPED_TRACE(format);
        View v(pattern(0), Pen);
        v.palette.table[5].alpha = 128;
        v.palette.fg = 5;
        v.palette.bg = 44;
        v.canvas().addLayer(nullptr);
        const QImage marks = pattern(5);
        QImageLayer *middle = v.canvas().addLayer(&marks);
        QImageLayer *top = v.canvas().addLayer(nullptr);
        v.canvas().layers().removeLayer(2, false); // the blank one added first
        if (format == QImageCanvas::RGBA) {
            v.canvas().setFormat(QImageCanvas::RGBA, true);
            middle->setBlendMode(13, false);
            middle->setOpacity(0.5, false);
        }
        v.render.setCurrentLayer(top);
        v.canvas().selection().setRect(QRect(QPoint(0, 0), QPoint(39, 20)));
        auto *replace = v.tool<QReplaceTool>(Replace);
        replace->paletteClicked(false, 5);
        replace->paletteClicked(true, 60);
        v.render.layerChanged();
        for (const Stroke &s : strokes) {
            SCOPED_TRACE(testing::Message() << "tool " << s.tool << " size " << s.size);
            v.render.setTool(s.tool);
            v.tool<QBasePenTool>(s.tool)->sizeSlider()->setValue(s.size);
            const QImage before = v.render.composite().copy();
            v.drag(s.points, s.button, s.modifiers);
            const QImage partial = v.render.composite().copy();
            EXPECT_NE(partial, before);
            v.render.layerChanged();
            ASSERT_EQ(partial, v.render.composite());
        }
    }
}
