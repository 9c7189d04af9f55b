// The image editor's canvas: the selection record, layers and their list
// model, every undo command, the whole-picture operations (format, size,
// rotate, resize, crop, flip, flatten, remap), zoom limits and how long
// layers live.
#include <QPainter>
#include <QSignalSpy>

#include <memory>
#include <random>
#include <vector>

#include "editor/editors/image/qimagepainter.h"
#include "editor/model/qimageutils.h"
#include "tests/editor-model/image_support.h"

using namespace imagetest;

namespace {

// The palette is declared before the canvas because the canvas is given its address. Members are
// destroyed in reverse order, so the palette also outlives the canvas.
struct Canvas {
    TablePalette palette;
    QImageCanvas canvas{&palette};

    // An indexed (0) or RGBA (1) canvas of the size, without layers.
    Canvas(int format, QSize size) {
        // The last argument false keeps both settings out of the undo history, so a test starts
        // with no steps.
        canvas.setFormat(format, false);
        canvas.setSize(size, QPoint(0, 0), false);
    }
    QImageLayer *add(const QImage &image, const QString &name = QString()) {
        // Adding a layer pushes one undo step and puts the layer on top, at row 0. The name is
        // then set without a step, so the whole call counts as one.
        QImageLayer *l = canvas.addLayer(&image);
        l->setName(name, false);
        return l;
    }
    QImageLayer *layer(int row) { return canvas.layers().layer(row); }
    int steps() { return canvas.undoStack().count(); }
    // The children of the last step (a macro's commands).
    int lastStepChildren() {
        // With an empty history the index is -1, for which QUndoStack returns null, and the result
        // is -1 and not 0 children.
        const QUndoCommand *c = canvas.undoStack().command(steps() - 1);
        return c ? c->childCount() : -1;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Selection

TEST(ImageSelection, ResetSelectsEverythingWithTheTwoMaskColours) {
    QImageSelection sel;
    sel.reset(QSize(3, 2));
    const QImage m = sel.mask();
    EXPECT_EQ(m.format(), QImage::Format_Indexed8);
    EXPECT_EQ(m.size(), QSize(3, 2));
    EXPECT_EQ(rowsOf(m), "1 1 1/1 1 1");
    // Mask index 0, the unselected pixels, is black with alpha 0x64 (100 of 255), and index 1, the
    // selected ones, is fully transparent. Drawn over the picture, the mask would darken what is
    // not selected.
    EXPECT_EQ(m.colorTable(), (QVector<QRgb>{0x64000000u, 0x00FFFFFFu}));
    EXPECT_TRUE(sel.selectsAll());
}

TEST(ImageSelection, RectanglesAreNormalisedAndClipped) {
    struct Case {
        QRect rect;
        const char *rows;
        bool all;
    };
    // A QRect built from two points contains both corners, so (1,0) to (2,1) selects columns 1 and
    // 2 of rows 0 and 1. In the third case (-5,2) to (1,9) is clipped to columns 0 and 1 of the
    // last row. The full selection is recognised after clipping, as the rectangle from (-1,-1) to
    // (9,9) shows.
    const Case cases[] = {
        {QRect(QPoint(1, 0), QPoint(2, 1)), "0 1 1 0/0 1 1 0/0 0 0 0", false},
        // given from the bottom right to the top left
        {QRect(QPoint(2, 2), QPoint(0, 0)), "1 1 1 0/1 1 1 0/1 1 1 0", false},
        {QRect(QPoint(-5, 2), QPoint(1, 9)), "0 0 0 0/0 0 0 0/1 1 0 0", false},
        {QRect(QPoint(-1, -1), QPoint(9, 9)), "1 1 1 1/1 1 1 1/1 1 1 1", true},
        // outside the mask: nothing stays selected
        {QRect(QPoint(6, 6), QPoint(8, 8)), "0 0 0 0/0 0 0 0/0 0 0 0", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        QImageSelection sel;
        sel.reset(QSize(4, 3));
        sel.setRect(c.rect);
        EXPECT_EQ(rowsOf(sel.mask()), c.rows);
        EXPECT_EQ(sel.selectsAll(), c.all);
    }
}

TEST(ImageSelection, SetMaskTakesOnlyAnEightBitMaskOfTheCanvasSize) {
    QImageSelection sel;
    sel.reset(QSize(3, 2));
    QImage same = indexed({{1, 0, 1}, {0, 0, 1}});
    EXPECT_TRUE(sel.setMask(same));
    EXPECT_EQ(rowsOf(sel.mask()), "1 0 1/0 0 1");
    EXPECT_EQ(sel.mask().colorCount(), 2);
    EXPECT_FALSE(sel.selectsAll());

    // another size, or not an 8-bit picture: refused, the mask stays
    const QImage refused[] = {filledIndexed(4, 2, 1), filledIndexed(3, 1, 1), filledIndexed(30, 20, 1),
                              filledRGBA(3, 2, 0xFFFFFFFF), QImage()};
    // Each refused mask is followed by a check of size and content, since a refusal must not leave
    // the mask partly replaced.
    for (const QImage &m : refused) {
        SCOPED_TRACE(m.width());
        EXPECT_FALSE(sel.setMask(m));
        EXPECT_EQ(sel.mask().size(), QSize(3, 2));
        EXPECT_EQ(rowsOf(sel.mask()), "1 0 1/0 0 1");
    }
}

TEST(ImageSelection, ApplyKeepsOrCutsTheSelection) {
    QImageSelection sel;
    sel.reset(QSize(3, 1));
    sel.setRect(QRect(1, 0, 1, 1));
    const QImage img = indexed({{4, 5, 6}});
    // Only column 1 is selected. With true the selection is kept and the rest becomes 9; with
    // false the selected pixel is the one that becomes 9.
    EXPECT_EQ(rowsOf(sel.apply(img, true, 9)), "9 5 9");
    EXPECT_EQ(rowsOf(sel.apply(img, false, 9)), "4 9 6");
    const QImage rgba = filledRGBA(3, 1, 0xFF102030);
    // The fill value is read in the picture's own terms: a palette index for an 8-bit picture, an
    // ARGB value for a 32-bit one.
    const QImage kept = sel.apply(rgba, true, 0x11223344u);
    EXPECT_EQ(rgbaAt(kept, 0, 0), 0x11223344u);
    EXPECT_EQ(rgbaAt(kept, 1, 0), 0xFF102030u);
    // another size than the mask: unchanged copy
    EXPECT_EQ(rowsOf(sel.apply(indexed({{4, 5}}), true, 9)), "4 5");
    // The source picture is left alone; apply works on a copy.
    EXPECT_EQ(rowsOf(img), "4 5 6");
}

// ---------------------------------------------------------------------------
// Canvas basics, layers and the layer list

TEST(ImageCanvas, NewCanvasStartsEmptyInRGBA) {
    TablePalette palette;
    QImageCanvas canvas(&palette);
    EXPECT_EQ(canvas.position(), QPoint(0, 0));
    EXPECT_EQ(canvas.size(), QSize(0, 0));
    EXPECT_EQ(canvas.zoom(), 1.0);
    EXPECT_EQ(canvas.format(), 1);
    EXPECT_EQ(canvas.layers().count(), 0);
    EXPECT_EQ(canvas.currentLayer(), nullptr);
    EXPECT_EQ(canvas.painter(), nullptr);
}

TEST(ImageCanvas, PainterMatchesTheFormatAndBindsTheCurrentLayer) {
    Canvas c(0, QSize(2, 2));
    QImageLayer *l = c.add(filledIndexed(2, 2, 3));
    // Knowing the format is not enough for a painter: until a current layer is set there is
    // nothing to bind it to, and the result is null.
    EXPECT_EQ(c.canvas.painter(), nullptr); // no current layer
    c.canvas.setCurrentLayer(l);
    QImagePainter *p = c.canvas.painter();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<QIndexPainter *>(p), nullptr);
    // The painter points at the layer's own picture and not at a copy, so strokes land directly in
    // the layer.
    EXPECT_EQ(p->targetImage(), &l->image());
    // Changing the format has to replace the painter too, because the indexed one cannot draw on a
    // 32-bit picture. The current layer stays selected.
    c.canvas.setFormat(1, false);
    EXPECT_NE(dynamic_cast<QRGBAPainter *>(c.canvas.painter()), nullptr);
    // The caller owns what createImagePainter returns, hence the smart pointers. A painter made
    // this way has no target until one is set.
    std::unique_ptr<QImagePainter> indexed(createImagePainter(&c.canvas, 0, &c.palette));
    EXPECT_NE(dynamic_cast<QIndexPainter *>(indexed.get()), nullptr);
    std::unique_ptr<QImagePainter> rgba(createImagePainter(&c.canvas, 1, &c.palette));
    EXPECT_NE(dynamic_cast<QRGBAPainter *>(rgba.get()), nullptr);
    EXPECT_EQ(rgba->targetImage(), nullptr);
}

TEST(ImageCanvas, AddLayerMakesBlankOrConvertedPictures) {
    Canvas rgba(1, QSize(3, 2));
    // A null picture asks for a blank layer in the canvas's size and format. In RGBA its pixels
    // are 0, fully transparent.
    QImageLayer *blank = rgba.canvas.addLayer(nullptr);
    EXPECT_EQ(blank->image().format(), QImage::Format_ARGB32);
    EXPECT_EQ(blank->image().size(), QSize(3, 2));
    EXPECT_EQ(rgbaAt(blank->image(), 2, 1), 0u);
    QImage rgb(3, 2, QImage::Format_RGB32);
    rgb.fill(0xFF336699);
    EXPECT_EQ(rgba.add(rgb)->image().format(), QImage::Format_ARGB32);
    EXPECT_EQ(rgba.canvas.layers().layer(0)->image().pixel(0, 0), 0xFF336699u);

    Canvas ix(0, QSize(3, 2));
    EXPECT_EQ(ix.canvas.addLayer(nullptr)->image().format(), QImage::Format_Indexed8);
    QImage withTable = filledIndexed(3, 2, 7);
    withTable.setColorTable(QVector<QRgb>(256, 0xFF000000));
    QImageLayer *kept = ix.add(withTable);
    EXPECT_EQ(kept->image().format(), QImage::Format_Indexed8);
    // The picture's own colour table is dropped while its indices stay as they are, since the
    // canvas palette gives the indices their colours.
    EXPECT_EQ(kept->image().colorCount(), 0);
    EXPECT_EQ(rowsOf(kept->image()), "7 7 7/7 7 7");
    // each added layer goes on top, one undo step each
    EXPECT_EQ(ix.canvas.layers().layer(0), kept);
    EXPECT_EQ(ix.steps(), 2);
}

TEST(ImageCanvas, CloneCopiesPictureAndSettings) {
    Canvas c(0, QSize(2, 1));
    QImageLayer *l = c.add(indexed({{1, 2}}), QStringLiteral("ink"));
    l->setBlendMode(14, false);
    l->setOpacity(0.25, false);
    l->setVisible(false);
    // Layers are counted by reference and are given back with release, so the smart pointer needs
    // a deleter of its own instead of delete.
    std::unique_ptr<QImageLayer, void (*)(QImageLayer *)> copy(l->clone(),
                                                               [](QImageLayer *p) { p->release(); });
    EXPECT_EQ(copy->name(), QStringLiteral("ink"));
    EXPECT_EQ(copy->blendMode(), 14);
    EXPECT_EQ(copy->opacity(), 0.25);
    EXPECT_FALSE(copy->isVisible());
    EXPECT_EQ(rowsOf(copy->image()), "1 2");
    // Writing to the copy must not reach the original, so the clone has pixels of its own.
    copy->image().scanLine(0)[0] = 9;
    EXPECT_EQ(rowsOf(l->image()), "1 2");
}

TEST(ImageLayers, RowsShowNamesAndVisibility) {
    Canvas c(0, QSize(1, 1));
    c.add(filledIndexed(1, 1, 0), QStringLiteral("bottom"));
    c.add(filledIndexed(1, 1, 0), QStringLiteral("top"));
    QImageLayers &m = c.canvas.layers();
    // Row 0 is the top layer, so the layer added last comes first in the list.
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.data(m.index(0), Qt::DisplayRole).toString(), QStringLiteral("top"));
    EXPECT_EQ(m.data(m.index(1), Qt::EditRole).toString(), QStringLiteral("bottom"));
    EXPECT_EQ(m.data(m.index(0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(m.data(m.index(0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(m.data(m.index(5), Qt::DisplayRole).isValid());
    EXPECT_EQ(m.flags(m.index(0)),
              Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    EXPECT_EQ(m.flags(QModelIndex()), Qt::ItemIsEnabled);

    // hiding: layerChanged always, changed only when the visibility changed
    QSignalSpy layerChanged(&c.canvas, &QImageCanvas::layerChanged);
    QSignalSpy changed(&m, &QImageLayers::changed);
    EXPECT_TRUE(m.setData(m.index(1), int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_FALSE(c.layer(1)->isVisible());
    // Hiding a layer that is already hidden still succeeds and still asks for a redraw, which
    // makes two layerChanged signals. The changed signal stays at one because the visibility
    // differed only the first time.
    EXPECT_TRUE(m.setData(m.index(1), int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_EQ(layerChanged.count(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m.data(m.index(1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // renaming is one undo step
    const int before = c.steps();
    EXPECT_TRUE(m.setData(m.index(0), QStringLiteral("ink"), Qt::EditRole));
    EXPECT_EQ(c.layer(0)->name(), QStringLiteral("ink"));
    EXPECT_EQ(c.steps(), before + 1);
    c.canvas.undoStack().undo();
    EXPECT_EQ(c.layer(0)->name(), QStringLiteral("top"));
    EXPECT_FALSE(m.setData(m.index(0), 1, Qt::ToolTipRole));
    // Row 9 does not exist, so index returns an invalid index and setData has to refuse it.
    EXPECT_FALSE(m.setData(m.index(9), QStringLiteral("x"), Qt::EditRole));
}

// ---------------------------------------------------------------------------
// Undo commands

TEST(ImageUndo, EveryCommandSwapsOnUndoAndRedoButNotOnPush) {
    // Each case makes one change that pushes its command, then checks the
    // state after the push (the change as made, not made twice), after undo
    // and after redo.
    struct Case {
        // The state function turns what the command touches into text, so the same four checks
        // serve every command. The before and after texts are what it must return on each side of
        // the change.
        const char *name;
        std::function<void(Canvas &)> change;
        std::function<std::string(Canvas &)> state;
        const char *before, *after;
    };
    auto pixels = [](Canvas &c) { return rowsOf(c.layer(0)->image()); };
    const Case cases[] = {
        {"RasterLayerEdit",
         [](Canvas &c) {
             // pushEdit comes before the pixel is written, because the command has to hold the old
             // picture. Undo then exchanges it with the painted one, and redo exchanges them back.
             c.canvas.pushEdit(c.layer(0));
             c.layer(0)->image().scanLine(0)[1] = 9;
         },
         pixels, "1 2", "1 9"},
        {"ImageLayerName", [](Canvas &c) { c.layer(0)->setName(QStringLiteral("new"), true); },
         [](Canvas &c) { return c.layer(0)->name().toStdString(); }, "old", "new"},
        {"ImageLayerBlend", [](Canvas &c) { c.layer(0)->setBlendMode(12, true); },
         [](Canvas &c) { return std::to_string(c.layer(0)->blendMode()); }, "0", "12"},
        {"ImageLayerOpacity", [](Canvas &c) { c.layer(0)->setOpacity(0.5, true); },
         [](Canvas &c) { return std::to_string(c.layer(0)->opacity()); }, "1.000000", "0.500000"},
        {"ImageCanvasSize", [](Canvas &c) { c.canvas.setSize(QSize(3, 1), QPoint(1, 0), true); },
         [](Canvas &c) {
             // The text lists the canvas size, the mask width and the pixels, so all three must
             // change together. The offset (1, 0) moves 1 2 one column to the right and fills the
             // gap with 0.
             return std::to_string(c.canvas.width()) + "x" + std::to_string(c.canvas.height()) + " " +
                    std::to_string(c.canvas.selection().mask().width()) + " " + rowsOf(c.layer(0)->image());
         },
         "2x1 2 1 2", "3x1 3 0 1 2"},
        {"ImageCanvasFormat", [](Canvas &c) { c.canvas.setFormat(1, true); },
         [](Canvas &c) {
             return std::to_string(c.canvas.format()) + " " + std::to_string(c.layer(0)->image().depth());
         },
         "0 8", "1 32"},
        {"RasterLayerAdd", [](Canvas &c) { c.canvas.addLayer(nullptr); },
         [](Canvas &c) { return std::to_string(c.canvas.layers().count()); }, "1", "2"},
        {"RasterLayerDel", [](Canvas &c) { c.canvas.layers().removeLayer(0, true); },
         [](Canvas &c) { return std::to_string(c.canvas.layers().count()); }, "1", "0"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c(0, QSize(2, 1));
        c.add(indexed({{1, 2}}), QStringLiteral("old"));
        // The history is emptied after the setup, so the only step counted afterwards is the one
        // under test.
        c.canvas.undoStack().clear();
        ASSERT_EQ(k.state(c), k.before);
        k.change(c);
        EXPECT_EQ(c.steps(), 1);
        // QUndoStack calls redo on a command while pushing it. The change is already made by then,
        // so a command that swapped on that first call would take it back.
        EXPECT_EQ(k.state(c), k.after);
        c.canvas.undoStack().undo();
        EXPECT_EQ(k.state(c), k.before);
        c.canvas.undoStack().redo();
        EXPECT_EQ(k.state(c), k.after);
        // A second undo after the redo shows that the swap has kept both states and can go on in
        // either direction.
        c.canvas.undoStack().undo();
        EXPECT_EQ(k.state(c), k.before);
    }
}

TEST(ImageUndo, CommandsNeverMerge) {
    Canvas c(0, QSize(1, 1));
    QImageLayer *l = c.add(filledIndexed(1, 1, 0));
    c.canvas.undoStack().clear();
    // QUndoStack can merge neighbouring commands of the same kind. Here each value must stay its
    // own step, so one undo goes from 0.7 back to 0.8 and not to 1.
    for (double o : {0.9, 0.8, 0.7})
        l->setOpacity(o, true);
    EXPECT_EQ(c.steps(), 3);
    c.canvas.undoStack().undo();
    EXPECT_EQ(l->opacity(), 0.8);
}

TEST(ImageUndo, BlendAndOpacityUndoTellTheView) {
    Canvas c(0, QSize(1, 1));
    QImageLayer *l = c.add(filledIndexed(1, 1, 0));
    QSignalSpy spy(&c.canvas, &QImageCanvas::layerChanged);
    l->setBlendMode(13, true);
    l->setOpacity(0.5, true);
    // Blend mode and opacity each signal once when set and once when undone, so the count goes
    // from 2 to 4. A name does not affect the picture, so neither renaming nor its undo adds to
    // it.
    EXPECT_EQ(spy.count(), 2);
    c.canvas.undoStack().undo();
    c.canvas.undoStack().undo();
    EXPECT_EQ(spy.count(), 4);
    l->setName(QStringLiteral("n"), true);
    c.canvas.undoStack().undo();
    EXPECT_EQ(spy.count(), 4);
}

TEST(ImageUndo, UndoingADeletionPutsTheLayerBackOnTop) {
    Canvas c(0, QSize(1, 1));
    QImageLayer *bottom = c.add(filledIndexed(1, 1, 1));
    c.add(filledIndexed(1, 1, 2));
    c.add(filledIndexed(1, 1, 3));
    // The layer starts at row 2 below two others. Undo restores it at row 0, so its former
    // position is not kept.
    c.canvas.layers().removeLayer(bottom, true);
    EXPECT_EQ(c.canvas.layers().rowOf(bottom), -1);
    c.canvas.undoStack().undo();
    EXPECT_EQ(c.canvas.layers().rowOf(bottom), 0);
    EXPECT_EQ(c.canvas.layers().count(), 3);
    // a layer that is not in the list is ignored
    const int steps = c.steps();
    // This layer belongs to the canvas but was never inserted into the list. Removing it, like
    // removing row 7, must push no step and take nothing out.
    QRasterLayer stray(&c.canvas, QSize(1, 1), 0);
    c.canvas.layers().removeLayer(&stray, true);
    c.canvas.layers().removeLayer(7, true);
    EXPECT_EQ(c.steps(), steps);
    EXPECT_EQ(c.canvas.layers().count(), 3);
}

// ---------------------------------------------------------------------------
// Layer lifetime

TEST(ImageLayerLife, EveryLayerIsDeletedOnceWhenNothingReachesIt) {
    struct Case {
        const char *name;
        std::function<void(Canvas &, QImageLayer *)> steps;
        // A layer lives as long as the list or an undo step refers to it. The count is 0 where one
        // of them still does and 1 where the last reference has gone while the canvas still
        // exists.
        int deletedBeforeCanvasGoes;
    };
    const Case cases[] = {
        {"kept by the list", [](Canvas &, QImageLayer *) {}, 0},
        {"add undone, then the redo step dropped",
         [](Canvas &c, QImageLayer *) {
             // Undoing the add takes the layer out of the list, and the undone step is then its
             // only holder. Pushing any new step discards that one and the layer with it.
             c.canvas.undoStack().undo();
             c.add(filledIndexed(2, 2, 0)); // the new step drops the undone one
         },
         1},
        {"deleted with undo, history cleared",
         [](Canvas &c, QImageLayer *l) {
             // After the removal only the add and delete steps hold the layer, so clearing the
             // history frees it.
             c.canvas.layers().removeLayer(l, true);
             c.canvas.undoStack().clear();
         },
         1},
        {"deleted, undone, then every layer cleared",
         [](Canvas &c, QImageLayer *l) {
             // Undo brings the layer back into the list. Clearing the layers then empties both
             // list and history, so no reference is left.
             c.canvas.layers().removeLayer(l, true);
             c.canvas.undoStack().undo();
             c.canvas.layers().clear();
         },
         1},
        {"deleted and redone, history kept",
         [](Canvas &c, QImageLayer *l) {
             // The layer is out of the list at the end, but the steps in the history still need it
             // for a later undo.
             c.canvas.layers().removeLayer(l, true);
             c.canvas.undoStack().undo();
             c.canvas.undoStack().redo();
         },
         0},
        {"painted, deleted, history cleared",
         [](Canvas &c, QImageLayer *l) {
             c.canvas.pushEdit(l);
             l->setName(QStringLiteral("x"), true);
             c.canvas.layers().removeLayer(l, true);
             c.canvas.undoStack().clear();
         },
         1},
        {"taken out without undo, with no history",
         [](Canvas &c, QImageLayer *l) {
             // With the history gone the list is the only holder, so a removal without an undo
             // step deletes the layer at once.
             c.canvas.undoStack().clear();
             c.canvas.layers().removeLayer(l, false);
         },
         1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The counter is shared by all counting layers and carries over between cases, so it is
        // set back first.
        CountingLayer::deleted() = 0;
        {
            Canvas c(0, QSize(2, 2));
            auto *l = new CountingLayer(&c.canvas, QSize(2, 2), 0);
            c.canvas.layers().insertLayer(l, true);
            EXPECT_EQ(l->references(), 2); // the list and the add step
            // Being the current layer does not keep a layer alive: in the cases that delete it, it
            // was still the current one.
            c.canvas.setCurrentLayer(l);
            k.steps(c, l);
            EXPECT_EQ(CountingLayer::deleted(), k.deletedBeforeCanvasGoes);
            if (CountingLayer::deleted()) {
                // the canvas forgets a current layer that is gone
                EXPECT_EQ(c.canvas.currentLayer(), nullptr);
                EXPECT_EQ(c.canvas.painter(), nullptr);
            }
        }
        // The canvas has been destroyed by now. A count of 0 would be a leak and 2 a double
        // deletion, so exactly 1 is expected in every case.
        EXPECT_EQ(CountingLayer::deleted(), 1);
    }
}

TEST(ImageLayerLife, ClearEmptiesHistoryAndList) {
    Canvas c(0, QSize(2, 2));
    c.add(filledIndexed(2, 2, 1));
    c.add(filledIndexed(2, 2, 2));
    QSignalSpy changed(&c.canvas.layers(), &QImageLayers::changed);
    c.canvas.layers().clear();
    EXPECT_EQ(c.canvas.layers().count(), 0);
    EXPECT_EQ(c.steps(), 0);
    // Two layers leave with a single changed signal, and clearing the empty list afterwards sends
    // none.
    EXPECT_EQ(changed.count(), 1);
    c.canvas.layers().clear();
    EXPECT_EQ(changed.count(), 1);
}

// ---------------------------------------------------------------------------
// Format

TEST(ImageCanvasFormat, ConvertsEveryLayerThroughThePalette) {
    Canvas c(1, QSize(3, 1));
    QImage rgba(3, 1, QImage::Format_ARGB32);
    rgba.setPixel(0, 0, c.palette.color(7));
    rgba.setPixel(1, 0, qRgba(100, 156, 146, 255)); // nearest: entry 100 (100, 155, 144)
    rgba.setPixel(2, 0, 0x00000000);
    c.add(rgba);
    c.add(filledRGBA(3, 1, c.palette.color(200)));
    QSignalSpy spy(&c.canvas, &QImageCanvas::formatChanged);
    c.canvas.setFormat(0, true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(c.canvas.format(), 0);
    // The first layer added is at row 1. Its transparent pixel becomes whatever index the palette
    // search gives for a transparent colour, so the test asks the palette instead of fixing a
    // number.
    EXPECT_EQ(rowsOf(c.layer(1)->image()), "7 100 " + std::to_string(c.palette.indexOf(QColor::fromRgba(0))));
    EXPECT_EQ(rowsOf(c.layer(0)->image()), "200 200 200");
    EXPECT_EQ(c.layer(0)->image().colorCount(), 0);
    EXPECT_EQ(c.lastStepChildren(), 3); // the format and one edit per layer

    // back to RGBA: each index becomes its colour, alpha included
    c.canvas.setFormat(1, true);
    EXPECT_EQ(rgbaAt(c.layer(1)->image(), 0, 0), c.palette.color(7));
    c.layer(0)->setImage(filledIndexed(3, 1, 0));
    c.canvas.setFormat(0, false);
    c.canvas.setFormat(1, true);
    EXPECT_EQ(rgbaAt(c.layer(0)->image(), 0, 0), c.palette.color(0));
    // Entry 0 is transparent in the palette, and its alpha has to survive the conversion; an
    // opaque pixel would show where nothing was drawn.
    EXPECT_EQ(qAlpha(rgbaAt(c.layer(0)->image(), 0, 0)), 0);

    // the same format records no layer edit
    c.canvas.setFormat(1, true);
    EXPECT_EQ(c.lastStepChildren(), 1);
}

TEST(ImageCanvasFormat, OneSearchPerColourGivesThePerPixelAnswer) {
    // many colours, each several times, in a random order
    TablePalette palette;
    // 97 x 61 gives 5917 pixels for 700 colours, about eight pixels for each, so remembered
    // answers are used often. The colours include random alpha values.
    QImage img(97, 61, QImage::Format_ARGB32);
    std::mt19937 rng(54);
    std::vector<QRgb> colours(700);
    for (QRgb &c : colours)
        c = rng();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, colours[rng() % colours.size()]);
    // The converter searches once per colour and reuses the result. It is compared with a fresh
    // palette search for each pixel, and none may differ.
    const QImage memo = indexedThroughPalette(img, &palette);
    ASSERT_EQ(memo.size(), img.size());
    int differing = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            differing += memo.constScanLine(y)[x] != palette.indexOf(QColor::fromRgba(img.pixel(x, y)));
    EXPECT_EQ(differing, 0);
}

// ---------------------------------------------------------------------------
// Size

TEST(ImageCanvasSize, LayersMoveByTheOffsetOverTheBackground) {
    struct Case {
        QSize size;
        QPoint offset;
        const char *rows;
    };
    // A positive offset moves the layer right and down. Centring 3 x 2 in 5 x 4 gives (1, 1). For
    // 2 x 1 the halves of -1 are rounded down to -1 on both axes, so column 0 and row 0 fall away
    // and 5 6 remains. An offset of (5, 5) pushes the whole layer out and leaves only background.
    const Case cases[] = {
        {QSize(5, 4), QImageCanvas::centred(), "9 9 9 9 9/9 1 2 3 9/9 4 5 6 9/9 9 9 9 9"},
        // centring a smaller size floors the odd half: the top and left are cut
        {QSize(2, 1), QImageCanvas::centred(), "5 6"},
        {QSize(2, 2), QPoint(-1, 0), "2 3/5 6"},
        {QSize(4, 2), QPoint(1, 1), "9 9 9 9/9 1 2 3"},
        {QSize(2, 2), QPoint(5, 5), "9 9/9 9"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.rows);
        Canvas c(0, QSize(3, 2));
        c.palette.setBackground(9);
        c.add(indexed({{1, 2, 3}, {4, 5, 6}}));
        QSignalSpy spy(&c.canvas, &QImageCanvas::sizeChanged);
        c.canvas.setSize(k.size, k.offset, true);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(c.canvas.size(), k.size);
        EXPECT_EQ(c.canvas.selection().mask().size(), k.size);
        // The mask takes the new size and selects everything again, so an earlier selection does
        // not survive a resize.
        EXPECT_TRUE(c.canvas.selection().selectsAll());
        EXPECT_EQ(rowsOf(c.layer(0)->image()), k.rows);
    }
}

TEST(ImageCanvasSize, RGBAFillIsTheBackgroundColour) {
    Canvas c(1, QSize(1, 1));
    c.palette.setBackground(3);
    c.add(filledRGBA(1, 1, 0xFF010203));
    c.canvas.setSize(QSize(2, 1), QPoint(0, 0), true);
    EXPECT_EQ(rgbaAt(c.layer(0)->image(), 0, 0), 0xFF010203u);
    // In RGBA the gap is filled with the colour of the background entry and not with its number.
    EXPECT_EQ(rgbaAt(c.layer(0)->image(), 1, 0), c.palette.color(3));
}

TEST(ImageCanvasSize, TheSameSizeIsAStepWithoutLayerEdits) {
    Canvas c(0, QSize(2, 2));
    c.add(filledIndexed(2, 2, 1));
    const int steps = c.steps();
    QSignalSpy spy(&c.canvas, &QImageCanvas::sizeChanged);
    // The offset (1, 1) has no effect because the size does not change. The step still exists and
    // sizeChanged is still sent, but its only child is the size command.
    c.canvas.setSize(QSize(2, 2), QPoint(1, 1), true);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.lastStepChildren(), 1);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(rowsOf(c.layer(0)->image()), "1 1/1 1");
}

// ---------------------------------------------------------------------------
// Rotate, resize, flip

TEST(ImageCanvasRotate, QuarterTurnResizesTheCanvasAndUndoes) {
    Canvas c(0, QSize(4, 2));
    const QImage before = indexed({{1, 2, 3, 4}, {5, 6, 7, 8}});
    c.add(before);
    c.add(filledIndexed(4, 2, 3));
    const float angle = float(90 * 0.017453292519943295);
    // The expected picture comes from rotateImage with the same angle and fill. The test is
    // therefore about how the canvas applies and records the turn, not about the rotation itself.
    const QImage expected = rotateImage(before, angle, c.canvas.backgroundFill());
    QSignalSpy sized(&c.canvas, &QImageCanvas::sizeChanged);
    c.canvas.rotate(angle, 0);
    EXPECT_EQ(c.canvas.size(), QSize(2, 4));
    // Two layers are turned, yet the size is announced once.
    EXPECT_EQ(sized.count(), 1);
    EXPECT_EQ(c.layer(1)->image().size(), QSize(2, 4));
    EXPECT_EQ(c.layer(1)->image(), expected);
    EXPECT_EQ(c.steps(), 3); // the two adds and one rotation
    // A single undo has to restore the canvas size and the pictures together, as a size that did
    // not match its layers would be left otherwise.
    c.canvas.undoStack().undo();
    EXPECT_EQ(c.canvas.size(), QSize(4, 2));
    EXPECT_EQ(rowsOf(c.layer(1)->image()), "1 2 3 4/5 6 7 8");
    c.canvas.undoStack().redo();
    EXPECT_EQ(c.canvas.size(), QSize(2, 4));
    EXPECT_EQ(c.layer(1)->image(), expected);
}

TEST(ImageCanvasRotate, NoTurnKeepsTheSizeButRecordsEachLayer) {
    Canvas c(0, QSize(3, 2));
    c.add(indexed({{1, 2, 3}, {4, 5, 6}}));
    c.add(filledIndexed(3, 2, 1));
    QSignalSpy sized(&c.canvas, &QImageCanvas::sizeChanged);
    QSignalSpy changed(&c.canvas, &QImageCanvas::layerChanged);
    c.canvas.rotate(0.0f, 0);
    EXPECT_EQ(c.canvas.size(), QSize(3, 2));
    EXPECT_EQ(sized.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    // Two layers give two edit commands. No size command joins them, in contrast to setSize and
    // resize with an unchanged size.
    EXPECT_EQ(c.lastStepChildren(), 2);
    EXPECT_EQ(rowsOf(c.layer(1)->image()), "1 2 3/4 5 6");
}

TEST(ImageCanvasRotate, FilteredTurnScalesUpTurnsAndScalesBack) {
    Canvas c(1, QSize(5, 3));
    c.add(filledRGBA(5, 3, 0xFF808080));
    c.canvas.rotate(float(90 * 0.017453292519943295), 1);
    // 10 x 6 turned is 6 x 10 (the corners truncated), halved 3 x 5
    EXPECT_EQ(c.canvas.size(), QSize(3, 5));
    EXPECT_EQ(c.layer(0)->image().size(), QSize(3, 5));
    // The checked pixel is the middle of the 3 x 5 result, away from the borders where the filter
    // could mix in background.
    EXPECT_EQ(rgbaAt(c.layer(0)->image(), 1, 2), 0xFF808080u);
}

TEST(ImageCanvasRotate, ATurnThatLeavesNoPixelKeepsThePicture) {
    // a single pixel turned by 45 degrees has no whole pixel left
    ASSERT_TRUE(rotateImage(filledIndexed(1, 1, 4), float(45 * 0.017453292519943295), 0).isNull());
    Canvas c(0, QSize(1, 1));
    c.add(filledIndexed(1, 1, 4));
    // rotateImage has no picture to return for this turn, so the canvas must keep the old one. A
    // layer left with a null picture would no longer fit the canvas, which is why flatten is tried
    // as well.
    c.canvas.rotate(float(45 * 0.017453292519943295), 0);
    EXPECT_EQ(c.layer(0)->image().size(), QSize(1, 1));
    EXPECT_EQ(rowsOf(c.layer(0)->image()), "4");
    EXPECT_EQ(c.canvas.size(), QSize(1, 1));
    EXPECT_EQ(rowsOf(c.canvas.flatten()), "4");
}

TEST(ImageCanvasResize, ScalesEveryLayerWithTheFilter) {
    Canvas c(0, QSize(2, 2));
    c.add(indexed({{1, 2}, {3, 4}}));
    QSignalSpy sized(&c.canvas, &QImageCanvas::sizeChanged);
    c.canvas.resize(QSize(4, 4), 0);
    EXPECT_EQ(sized.count(), 1);
    EXPECT_EQ(c.canvas.size(), QSize(4, 4));
    EXPECT_EQ(c.canvas.selection().mask().size(), QSize(4, 4));
    // Mode 0 repeats the nearest pixel, so each source pixel becomes a block of 2 x 2 and no new
    // index appears.
    EXPECT_EQ(rowsOf(c.layer(0)->image()), "1 1 2 2/1 1 2 2/3 3 4 4/3 3 4 4");
    c.canvas.undoStack().undo();
    EXPECT_EQ(c.canvas.size(), QSize(2, 2));
    EXPECT_EQ(rowsOf(c.layer(0)->image()), "1 2/3 4");
    // the same size: a step, no layer edit
    c.canvas.resize(QSize(2, 2), 1);
    // Resizing to the present size records only the size command, whatever the mode.
    EXPECT_EQ(c.lastStepChildren(), 1);
}

// EPX to twice, three and four times the size: Scale2x, Scale3x and Scale2x twice, each taken
// as it is (no step to the target size after it). A figure of two colours on a blank border; the
// pictures are rows of colour indices.
TEST(ImageCanvasResize, EPXGivesItsOwnPictureAtEachWholeFactor) {
    // In the doubled picture, take the 1 at column 1, row 1. It has 0 above and to its left but 1
    // to its right and below, so its upper left quarter turns into 0. Output columns 2 and 3
    // therefore read 01 in row 2 and 11 in row 3, which rounds the corner.
    const QImage figure =
        indexed({{0, 0, 0, 0, 0}, {0, 1, 1, 0, 0}, {0, 1, 2, 2, 0}, {0, 0, 2, 0, 0}, {0, 0, 0, 0, 0}});
    struct Case {
        int factor;
        std::vector<const char *> rows;
    } cases[] = {
        {2,
         {"0000000000", "0000000000", "0001100000", "0011110000", "0011122200", "0001222200", "0000222000",
          "0000220000", "0000000000", "0000000000"}},
        {3,
         {"000000000000000", "000000000000000", "000000000000000", "000001100000000", "000011110000000",
          "000111111000000", "000111112222000", "000011122222000", "000001222222000", "000000222200000",
          "000000222000000", "000000222000000", "000000000000000", "000000000000000", "000000000000000"}},
        {4, {"00000000000000000000", "00000000000000000000", "00000000000000000000", "00000000000000000000",
             "00000001100000000000", "00000111111000000000", "00000111111000000000", "00001111111100000000",
             "00001111111222200000", "00000111122222220000", "00000111122222220000", "00000001222222200000",
             "00000000222222200000", "00000000222220000000", "00000000222220000000", "00000000022000000000",
             "00000000000000000000", "00000000000000000000", "00000000000000000000", "00000000000000000000"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.factor);
        const int side = 5 * k.factor;
        QImage expected(side, side, QImage::Format_Indexed8);
        expected.setColorCount(0);
        // The row count is asserted before the loop below indexes the rows, so a table of the
        // wrong length ends the test instead of being read past its end.
        ASSERT_EQ(int(k.rows.size()), side);
        // Each character is one pixel, and subtracting '0' gives its palette index.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                expected.scanLine(y)[x] = uchar(k.rows[size_t(y)][x] - '0');
        Canvas c(0, QSize(5, 5));
        c.add(figure);
        ASSERT_TRUE(c.canvas.resize(QSize(side, side), 2));
        EXPECT_EQ(rowsOf(c.layer(0)->image()), rowsOf(expected));
    }
}

TEST(ImageCanvasResize, HQModesUseTheMagnifiers) {
    // a diagonal edge, where the hq magnifiers blend
    QImage img(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixel(x, y, x > y ? 0xFFFF0000 : 0xFF0000FF);
    // The target of 12 x 12 is three times the source, a whole factor for the magnifiers.
    for (int mode : {2, 4, 5}) {
        SCOPED_TRACE(mode);
        Canvas c(1, QSize(4, 4));
        c.add(img);
        QRGBPal table;
        c.palette.colors(table.colors);
        c.canvas.resize(QSize(12, 12), mode);
        // resizeImage needs the palette as a table, so the canvas colours are copied into one
        // first. The second comparison, against mode 0, shows that the mode was really passed on
        // and not replaced by plain pixel repetition.
        EXPECT_EQ(c.layer(0)->image(), resizeImage(img, QSize(12, 12), &table, mode));
        EXPECT_NE(c.layer(0)->image(), resizeImage(img, QSize(12, 12), &table, 0));
    }
}

TEST(ImageCanvasFlip, MirrorsEveryLayer) {
    struct Case {
        bool h, v;
        const char *rows;
    };
    // The first flag reverses the columns and the second the rows. With both, the picture is
    // turned by half: 6 5 4 over 3 2 1.
    const Case cases[] = {
        {true, false, "3 2 1/6 5 4"}, {false, true, "4 5 6/1 2 3"}, {true, true, "6 5 4/3 2 1"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.rows);
        Canvas c(0, QSize(3, 2));
        c.add(indexed({{1, 2, 3}, {4, 5, 6}}));
        QSignalSpy spy(&c.canvas, &QImageCanvas::layerChanged);
        c.canvas.flip(k.h, k.v);
        EXPECT_EQ(rowsOf(c.layer(0)->image()), k.rows);
        EXPECT_EQ(spy.count(), 1);
        c.canvas.undoStack().undo();
        EXPECT_EQ(rowsOf(c.layer(0)->image()), "1 2 3/4 5 6");
    }
}

// ---------------------------------------------------------------------------
// Crop

TEST(ImageCanvasCrop, RemovesTheBordersOfAllLayersHiddenOnesToo) {
    Canvas c(0, QSize(6, 5));
    QImage a = filledIndexed(6, 5, 0);
    a.scanLine(1)[2] = 7;
    a.scanLine(2)[3] = 7;
    QImage b = filledIndexed(6, 5, 0);
    b.scanLine(3)[4] = 8;
    c.add(a);
    c.add(b)->setVisible(false);
    // The first layer has content at (2,1) and (3,2), the hidden one at (4,3). The common box is
    // columns 2 to 4 and rows 1 to 3, so the size is 3 x 3 and the offset is (-2,-1). Without the
    // hidden layer the box would be only 2 x 2, and its 8 would be lost.
    const QPoint offset = c.canvas.crop();
    EXPECT_EQ(offset, QPoint(-2, -1));
    EXPECT_EQ(c.canvas.size(), QSize(3, 3));
    EXPECT_EQ(rowsOf(c.layer(1)->image()), "7 0 0/0 7 0/0 0 0");
    EXPECT_EQ(rowsOf(c.layer(0)->image()), "0 0 0/0 0 0/0 0 8");
    // Size and pictures come back with one undo, and the restored picture equals the original
    // including the borders that were cut.
    c.canvas.undoStack().undo();
    EXPECT_EQ(c.canvas.size(), QSize(6, 5));
    EXPECT_EQ(c.layer(1)->image(), a);
}

TEST(ImageCanvasCrop, RGBAContentDiffersFromTheCorner) {
    Canvas c(1, QSize(4, 3));
    QImage a = filledRGBA(4, 3, 0x00000000);
    a.setPixel(1, 1, 0xFFFFFFFF);
    a.setPixel(2, 1, 0xFFFFFFFF);
    c.add(a);
    // The two white pixels at (1,1) and (2,1) are the only ones unlike the transparent corner,
    // which leaves 2 x 1 and moves the picture by (-1,-1).
    EXPECT_EQ(c.canvas.crop(), QPoint(-1, -1));
    EXPECT_EQ(c.canvas.size(), QSize(2, 1));
}

TEST(ImageCanvasCrop, NoContentAnywhereChangesNothing) {
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        Canvas c(format, QSize(4, 3));
        c.canvas.addLayer(nullptr);
        c.canvas.addLayer(nullptr)->setVisible(false);
        const int steps = c.steps();
        QSignalSpy spy(&c.canvas, &QImageCanvas::sizeChanged);
        EXPECT_EQ(c.canvas.crop(), QPoint(0, 0));
        EXPECT_EQ(c.canvas.size(), QSize(4, 3));
        EXPECT_EQ(c.layer(0)->image().size(), QSize(4, 3));
        EXPECT_EQ(c.steps(), steps);
        EXPECT_EQ(spy.count(), 0);
        // This confirms that the canvas still has a usable size: on an empty canvas setZoom would
        // leave the zoom at 1. The shorter side is 3, so the asked 2.0 is raised to 50 / 3. The
        // expected value is computed in float and then widened, as an exact comparison needs the
        // same rounding.
        c.canvas.setZoom(2.0);
        EXPECT_EQ(c.canvas.zoom(), double(50.0f / 3.0f));
    }
    // no layer at all
    Canvas empty(0, QSize(4, 3));
    EXPECT_EQ(empty.canvas.crop(), QPoint(0, 0));
    EXPECT_EQ(empty.canvas.size(), QSize(4, 3));
    EXPECT_EQ(empty.steps(), 0);
}

// ---------------------------------------------------------------------------
// Flatten

TEST(ImageCanvasFlatten, IndexedStacksHalfTransparentColours) {
    Canvas c(0, QSize(6, 1));
    QRGBPal &t = c.palette.table;
    // Entries 3 and 10 have the same colour. An opaque pixel on top must keep its own index 10,
    // whereas a search by colour could return 3.
    t[10] = QRGBAColor(201, 0, 0, 255);
    t[3] = t[10]; // the same colour earlier in the palette
    t[20] = QRGBAColor(0, 0, 200, 128);
    t[30] = QRGBAColor(0, 200, 0, 128);
    // 20 over 10: (201 + ((0 - 201) >> 1), 0, 0 + (200 >> 1), 255 + ((128 - 255) >> 1))
    t[40] = QRGBAColor(100, 0, 100, 191);
    t[41] = QRGBAColor(101, 0, 100, 191); // what a division instead of the shift would give
    // 30 over that
    t[42] = QRGBAColor(50, 100, 50, 159);
    // Column 0 is only the opaque bottom, column 1 has 20 over 10, and column 2 has 30 over both.
    // Column 4 has 20 over nothing and keeps its index. The topmost layer is hidden and must not
    // contribute anywhere.
    c.add(indexed({{10, 10, 10, 0, 0, 0}}), QStringLiteral("bottom"));
    c.add(indexed({{0, 20, 20, 0, 0, 0}}), QStringLiteral("middle"));
    c.add(indexed({{0, 0, 30, 0, 20, 0}}), QStringLiteral("top"));
    c.add(filledIndexed(6, 1, 3), QStringLiteral("hidden"))->setVisible(false);
    QString name;
    const QImage flat = c.canvas.flatten(&name);
    EXPECT_EQ(flat.format(), QImage::Format_Indexed8);
    EXPECT_EQ(flat.colorTable(), paletteColorTable(&c.palette));
    // opaque top keeps its index; 20 over 10; 30 over 20 over 10; nothing; 20 alone; hidden only
    EXPECT_EQ(rowsOf(flat), "10 40 42 0 20 0");
    EXPECT_EQ(name, QStringLiteral("bottom"));
    // Row 3 is the lowest of the four layers. Once it is hidden, the name handed back is that of
    // the next visible layer above it.
    c.layer(3)->setVisible(false);
    c.canvas.flatten(&name);
    EXPECT_EQ(name, QStringLiteral("middle"));
}

TEST(ImageCanvasFlatten, RGBAComposesWithBlendModesAndOpacity) {
    Canvas c(1, QSize(3, 1));
    c.add(filledRGBA(3, 1, 0xFF640000), QStringLiteral("bottom"));
    QImage top = filledRGBA(3, 1, 0x00000000);
    top.setPixel(0, 0, 0xFF0000FF);
    top.setPixel(1, 0, 0xFF320000);
    QImageLayer *half = c.add(top);
    half->setOpacity(0.5, false);
    QImage plus = filledRGBA(3, 1, 0x00000000);
    plus.setPixel(2, 0, 0xFF320000);
    c.add(plus)->setBlendMode(QPainter::CompositionMode_Plus, false);
    c.add(filledRGBA(3, 1, 0xFFFFFFFF))->setVisible(false);
    const QImage flat = c.canvas.flatten();
    EXPECT_EQ(flat.format(), QImage::Format_ARGB32);
    // Blending may round either way, so each colour channel can be off by one. The alpha must
    // match exactly.
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
               std::abs(qBlue(a) - qBlue(b)) <= 1 && qAlpha(a) == qAlpha(b);
    };
    // Pixel 0 is blue at half opacity over red 100, which gives red 50 and blue about 127. Pixel 1
    // mixes red 50 and red 100 to 75. Pixel 2 adds 50 to 100 in Plus mode and gives 150. The
    // hidden white layer would turn all three white if it counted.
    EXPECT_PRED2(near, rgbaAt(flat, 0, 0), qRgba(50, 0, 127, 255));
    EXPECT_PRED2(near, rgbaAt(flat, 1, 0), qRgba(75, 0, 0, 255));
    EXPECT_PRED2(near, rgbaAt(flat, 2, 0), qRgba(150, 0, 0, 255));
}

// ---------------------------------------------------------------------------
// Remap and zoom

TEST(ImageLayerRemap, IndicesFollowTheirColoursIntoTheNewPalette) {
    Canvas c(0, QSize(4, 1));
    QImageLayer *l = c.add(indexed({{0, 1, 2, 3}}));
    QRGBAColor old[256];
    c.palette.colors(old);
    QRGBPal reversed;
    // The new palette holds the same colours in reverse, so each index i has to become 255 - i to
    // keep its colour.
    for (int i = 0; i < 256; ++i)
        reversed[i] = old[255 - i];
    l->remapColors(old, &reversed);
    EXPECT_EQ(rowsOf(l->image()), "255 254 253 252");
    EXPECT_EQ(c.steps(), 1); // the add; the remap records nothing

    // a drawn pixel never lands on the transparent 0, however near its colour
    // (black itself included); the transparent one stays on the nearest
    QRGBAColor dark[256];
    QRGBPal grey;
    for (int i = 0; i < 256; ++i) {
        dark[i] = QRGBAColor(0, 0, 0);
        grey[i] = QRGBAColor(0xF0, 0xF0, 0xF0);
    }
    // Index 1 has the colour 0x10, which is 0x10 away from entry 0 and 0x20 from entry 7. It still
    // goes to 7, because entry 0 is closed to drawn pixels. Indices 2 and 3 are exactly the black
    // of entry 0 and go to 7 as well. Index 0 may stay on 0.
    dark[1] = QRGBAColor(0x10, 0x10, 0x10);
    grey[0] = QRGBAColor(0, 0, 0);
    grey[7] = QRGBAColor(0x30, 0x30, 0x30);
    QImageLayer *d = c.add(indexed({{0, 1, 2, 3}}));
    d->remapColors(dark, &grey);
    EXPECT_EQ(rowsOf(d->image()), "0 7 7 7");

    Canvas rgba(1, QSize(1, 1));
    QImageLayer *r = rgba.add(filledRGBA(1, 1, 0xFF010203));
    // An RGBA layer stores colours and not indices, so a change of palette leaves its pixels
    // alone.
    r->remapColors(old, &reversed);
    EXPECT_EQ(rgbaAt(r->image(), 0, 0), 0xFF010203u);
}

TEST(ImageCanvasZoom, KeepsTheShorterSideAtFiftyPixelsAndAtMostTen) {
    struct Case {
        QSize size;
        double asked, zoom;
    };
    // The lower limit is 50 divided by the shorter side, and the upper limit is 10. For 4 x 4 the
    // lower limit is 12.5, above the ceiling, and it wins. For 400 x 80 the shorter side is 80, so
    // 0.25 is raised to 0.625.
    const Case cases[] = {
        {QSize(4, 4), 100, 12.5},    // the floor wins over the ceiling
        {QSize(100, 100), 20, 10},   // the ceiling
        {QSize(100, 400), 0.1, 0.5}, // 50 / 100
        {QSize(400, 80), 0.25, double(50.0f / 80.0f)},
        {QSize(200, 200), 3, 3},
        {QSize(200, 200), 0.25, 0.25},
        {QSize(0, 0), 3, 1}, // no picture yet: nothing to scale, the zoom stays
        {QSize(0, 0), 30, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.asked);
        Canvas c(0, k.size);
        QSignalSpy spy(&c.canvas, &QImageCanvas::zoomChanged);
        c.canvas.setZoom(k.asked);
        EXPECT_EQ(c.canvas.zoom(), k.zoom);
        // An empty canvas has no shorter side to divide by. The request is ignored there, and no
        // signal is sent.
        EXPECT_EQ(spy.count(), k.size.isEmpty() ? 0 : 1);
    }
    Canvas c(0, QSize(8, 8));
    // A negative zoom is ignored and not raised to the lower limit, which would be 50 / 8 = 6.25
    // here.
    c.canvas.setZoom(-2);
    EXPECT_EQ(c.canvas.zoom(), 1.0);
}

TEST(ImageCanvas, PositionAndPaletteTable) {
    Canvas c(0, QSize(1, 1));
    QSignalSpy spy(&c.canvas, &QImageCanvas::positionChanged);
    c.canvas.setPosition(QPoint(30, 40));
    EXPECT_EQ(c.canvas.position(), QPoint(30, 40));
    EXPECT_EQ(spy.count(), 1);
    const QVector<QRgb> table = paletteColorTable(&c.palette);
    ASSERT_EQ(table.size(), 256);
    EXPECT_EQ(table[5], c.palette.color(5));
    // Entry 0 is taken over with its alpha like the others; the table does not make it opaque.
    EXPECT_EQ(table[0], c.palette.color(0));
}
