// The image editor window: its actions, shortcuts and menus, the tool switch,
// the layer list with the blend and opacity controls, the view, undo and
// selection commands, closing; and its three dialogs with the sizes they
// refuse.
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedLayout>

#include <memory>

#include "editor/editors/image/imgdialogs.h"
#include "editor/editors/image/imgedit.h"
#include "editor/editors/image/qimagepainter.h"
#include "editor/editors/image/qimagerender.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/editors/image/qimagetools.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-model/image_support.h"

using namespace imagetest;

namespace {

// The window over a canvas of the format with the layers given, bottom first,
// so that row 0 is the last one.
struct Editor {
    // Declared before the window, so it is constructed first and destroyed after it: a question
    // the window asks at any point of its life meets the scripted prompt.
    ScriptedPrompt prompt;
    ImgEdit window{nullptr};

    // Sets the canvas up directly instead of through the window's commands. Format and size have
    // to be in place before the layers are added.
    Editor(int format, QSize size, int layers = 1) {
        window.retranslate();
        QImageCanvas &c = canvas();
        c.setFormat(format, false);
        c.setSize(size, QPoint(0, 0), false);
        for (int i = 0; i < layers; ++i)
            c.addLayer(nullptr)->setName(QStringLiteral("layer %1").arg(i), false);
        // Whatever the setup left on the stack goes, so that steps() starts at 0 and a test counts
        // its own commands only.
        c.undoStack().clear();
    }
    QImageCanvas &canvas() { return window.renderer()->imageCanvas(); }
    // Most tests use the result without a check, so a name passed here has to be one the window
    // registers. The shortcut table below is where a missing name shows as a failed assertion.
    QAction *action(const char *name) { return window.actions()->findAction(QLatin1String(name)); }
    // Goes through the list's selection model rather than setting the canvas's layer, so that the
    // tests run the window's own reaction to a selection. ClearAndSelect drops the former row
    // first, which leaves exactly one selected.
    void selectRow(int row) {
        QListView *list = window.layerList();
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
    int steps() { return canvas().undoStack().count(); }
};

// An action without info, without a shortcut or with an empty key sequence gives an empty string
// in each case, so the tests can't tell these apart. PortableText keeps the key names the same on
// every platform and in every language.
QString keysOf(QAction *a) {
    const QActionInfo *info = QActionInfo::of(a);
    return info && info->shortcut ? info->shortcut->shortcut().toString(QKeySequence::PortableText)
                                  : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// Actions

TEST(ImageEditor, ActionsCarryTheirShortcutsTextsAndMenus) {
    Editor e(QImageCanvas::Indexed, QSize(8, 8));
    // Empty keys mean that the action must have no shortcut. A null text means that the wording is
    // left open and the text only has to be non-empty.
    struct Case {
        const char *name;
        const char *keys;
        const char *text;
    };
    const Case cases[] = {
        {"imgedit_canvasmove", "M", "Move canvas"},
        {"imgedit_selmove", "V", "Move selection"},
        {"imgedit_rectsel", "S", "Rectangle selection"},
        {"imgedit_freesel", "F", "Free selection"},
        {"imgedit_picker", "C", "Color picker"},
        {"imgedit_pen", "P", "Pen"},
        {"imgedit_remap_pen", "R", "Remap pen"},
        {"imgedit_eraser", "E", "Eraser"},
        {"imgedit_paintbucket", "B", "Paint bucket"},
        {"imgedit_new", "Ctrl+N", nullptr},
        {"imgedit_open_file", "Ctrl+O", nullptr},
        {"imgedit_open_prev", "Ctrl+Shift+Left", "Previous sprite"},
        {"imgedit_open_next", "Ctrl+Shift+Right", "Next sprite"},
        {"imgedit_open_grp", "", "Current group"},
        {"imgedit_save", "Ctrl+S", nullptr},
        {"imgedit_save_file", "Ctrl+Shift+S", nullptr},
        {"imgedit_save_sprnew", "", "New sprite"},
        {"imgedit_save_sprgrp", "", "Layers as sprites"},
        {"imgedit_undo", "Ctrl+Z", nullptr},
        {"imgedit_redo", "Ctrl+Y", nullptr},
        {"imgedit_cut", "Ctrl+X", nullptr},
        {"imgedit_copy", "Ctrl+C", nullptr},
        {"imgedit_paste", "Ctrl+V", nullptr},
        {"imgedit_view_original", "Ctrl+Shift+O", "Original"},
        {"imgedit_zoom_actual", "Ctrl+0", nullptr},
        {"imgedit_zoom_out", "Ctrl+-", nullptr},
        {"imgedit_zoom_in", "Ctrl++", nullptr},
        {"imgedit_image_properties", "Ctrl+P", "Properties"},
        {"imgedit_image_resize", "Ctrl+Shift+R", "Resize"},
        {"imgedit_image_rotate", "Ctrl+R", "Rotate"},
        {"imgedit_image_fliph", "", "Flip horizontally"},
        {"imgedit_image_flipv", "", "Flip vertically"},
        {"imgedit_image_crop", "Ctrl+Shift+C", "Crop"},
        {"imgedit_select_all", "", "All"},
        {"imgedit_select_none", "", "Deselect"},
        {"imgedit_select_invert", "", "Invert"},
        {"imgedit_layer_add", "Ctrl+A", nullptr},
        {"imgedit_layer_addspr", "", "Add from sprite..."},
        {"imgedit_layer_del", "Ctrl+Del", nullptr},
        {"imgedit_layer_clone", "Ctrl+D", nullptr},
        {"imgedit_layer_mergevis", "", "Merge visible"},
        {"imgedit_layer_mergeall", "", "Merge all"},
        {"imgedit_palette_new", "", nullptr},
        {"imgedit_palette_open", "", nullptr},
        {"imgedit_palette_save", "", nullptr},
        {"imgedit_palette_edit", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QAction *a = e.action(c.name);
        // Has to be an assertion: the lines after it dereference the action, so a missing one must
        // end the test here.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(keysOf(a), QLatin1String(c.keys));
        EXPECT_FALSE(a->text().isEmpty());
        // Compares the beginning only, because an action's text may go on after the name, for
        // instance with a tab and more text, which the File menu check below cuts off.
        if (c.text) {
            EXPECT_TRUE(a->text().startsWith(QLatin1String(c.text))) << a->text().toStdString();
        }
    }
    EXPECT_EQ(e.action("imgedit_select_invert")->toolTip(), QStringLiteral("Invert the current selection"));
    // the menus in their order, with the submenus' titles
    QStringList menus;
    for (QAction *m : e.window.menuBar()->actions())
        menus << m->text();
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "View", "Select", "Image", "Layer", "Palette"}));
    QStringList file;
    // Keeps the part of each text before the first tab. A text without a tab stays whole, so
    // submenu titles such as "Open from" pass through unchanged.
    for (QAction *a : e.window.menuBar()->actions().first()->menu()->actions())
        file << a->text().section(QLatin1Char('\t'), 0, 0);
    // The whole list is compared, so order and number count too: an added entry fails here, and so
    // does a separator, which would come in as an empty string.
    EXPECT_EQ(file, (QStringList{e.action("imgedit_new")->text().section('\t', 0, 0), "Open from",
                                 e.action("imgedit_save")->text().section('\t', 0, 0), "Save as"}));
    EXPECT_EQ(e.window.windowTitle(), QStringLiteral("Image editor"));
}

TEST(ImageEditor, ToolActionsSwitchTheViewsToolAndWhereThePaletteClicksGo) {
    Editor e(QImageCanvas::Indexed, QSize(8, 8));
    QImageRender *r = e.window.renderer();
    EXPECT_EQ(r->currentToolIndex(), 0);
    EXPECT_TRUE(e.action("imgedit_canvasmove")->isChecked());
    struct Case {
        const char *name;
        int tool;
    };
    // The indices are the renderer's tool numbers, which needn't follow the order of the actions.
    // The last case goes back to tool 0, so returning to the tool the window starts with is tried
    // as well.
    const Case cases[] = {{"imgedit_pen", 5},         {"imgedit_remap_pen", 7}, {"imgedit_eraser", 6},
                          {"imgedit_paintbucket", 8}, {"imgedit_freesel", 3},   {"imgedit_canvasmove", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        e.action(c.name)->trigger();
        EXPECT_EQ(r->currentToolIndex(), c.tool);
        // One trigger has to move three things together: the renderer's current tool, the tool the
        // palette offers its clicks to, and the options page. If the palette lagged behind, a
        // click on a colour would reach the former tool.
        EXPECT_EQ(e.window.editorPalette()->tool(), r->tool(c.tool));
        // The stacked area holds its pages at the same indices as the tools, and the next line
        // checks that the page there really belongs to the tool.
        EXPECT_EQ(r->optionsArea()->currentIndex(), c.tool);
        EXPECT_EQ(r->optionsArea()->currentWidget(), r->tool(c.tool)->optionsPage());
    }
    // a palette click with the replace tool sets its pair, not the colours
    e.action("imgedit_remap_pen")->trigger();
    // Read before the click, so that the comparison holds whatever foreground the window starts
    // with.
    const uchar fg = e.window.editorPalette()->foreground();
    e.window.editorPalette()->colorClicked(17, Qt::LeftButton);
    EXPECT_EQ(e.window.editorPalette()->foreground(), fg);
    // The cast is valid only while tool 7 is the replace tool, the one imgedit_remap_pen selects.
    // After a reordering of the tools it would be undefined behaviour rather than a plain failure,
    // so the index must be changed along with them.
    EXPECT_EQ(static_cast<QReplaceTool *>(r->tool(7))->remapWidget()->pair(0).source, 17);
    // code that picks a tool checks its action as well
    e.window.selectTool(5);
    EXPECT_TRUE(e.action("imgedit_pen")->isChecked());
    EXPECT_EQ(r->currentToolIndex(), 5);
}

// ---------------------------------------------------------------------------
// Layers: blend mode and opacity

TEST(ImageEditor, SelectingALayerShowsItsBlendAndOpacityWithoutAnUndoStep) {
    Editor e(QImageCanvas::RGBA, QSize(8, 8), 2);
    QImageLayer *top = e.canvas().layers().layer(0);
    // Index 0 of the combo is mode 0, and an index i from 1 to 12 stands for mode i + 11. Mode 13
    // therefore has to show as index 2.
    top->setBlendMode(13, false);
    top->setOpacity(0.999, false);
    e.selectRow(0);
    EXPECT_EQ(e.canvas().currentLayer(), top);
    EXPECT_EQ(e.window.blendCombo()->currentIndex(), 2);
    EXPECT_EQ(e.window.blendCombo()->currentText(), QStringLiteral("Multiply"));
    // The percentage is cut, not rounded: 0.999 is 99.9 percent and shows as 99.
    EXPECT_EQ(e.window.opacityBox()->value(), 99);
    EXPECT_EQ(top->blendMode(), 13);
    // The box shows 99, but the layer must keep 0.999. If filling the controls ran their change
    // handlers, the layer would drop to 0.99 merely by being selected.
    EXPECT_DOUBLE_EQ(top->opacity(), 0.999);
    // Moves to a layer with the default values, so both controls have to change again. This time a
    // handler that ran by mistake would write to the layer just selected.
    e.selectRow(1);
    EXPECT_EQ(e.canvas().currentLayer(), e.canvas().layers().layer(1));
    EXPECT_EQ(e.window.blendCombo()->currentIndex(), 0);
    EXPECT_EQ(e.window.opacityBox()->value(), 100);
    // Two selections have changed both controls twice, and none of that may count as an edit.
    EXPECT_EQ(e.steps(), 0);
}

TEST(ImageEditor, TheBlendComboAndOpacityBoxSetTheCurrentLayerWithUndo) {
    Editor e(QImageCanvas::RGBA, QSize(8, 8), 1);
    e.selectRow(0);
    QImageLayer *l = e.canvas().currentLayer();
    ASSERT_NE(l, nullptr);
    struct Case {
        int index;
        int mode;
    };
    // Each index differs from the one before it, starting from the combo's 0, because a combo box
    // signals only a real change; a repeated index would add no step. The pairs cover both ends of
    // the range: 1 gives 1 + 11 = 12 and 12 gives 23.
    const Case cases[] = {{1, 12}, {12, 23}, {2, 13}, {11, 22}, {0, 0}};
    int steps = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        e.window.blendCombo()->setCurrentIndex(c.index);
        EXPECT_EQ(l->blendMode(), c.mode);
        EXPECT_EQ(e.steps(), ++steps);
    }
    // The box counts in percent and the layer in fractions, so 40 becomes 0.4.
    e.window.opacityBox()->setValue(40);
    EXPECT_DOUBLE_EQ(l->opacity(), 0.4);
    EXPECT_EQ(e.steps(), ++steps);
    // Takes back the opacity alone, as it was a step of its own. The blend mode stays at 0, which
    // the last check relies on.
    e.window.editUndo();
    EXPECT_DOUBLE_EQ(l->opacity(), 1.0);
    // without a current layer the controls change nothing
    e.window.renderer()->setCurrentLayer(nullptr);
    // The combo itself does move to 3 here. What must not happen is that the change reaches the
    // layer that was current before, or that a null layer is dereferenced.
    e.window.blendCombo()->setCurrentIndex(3);
    EXPECT_EQ(l->blendMode(), 0);
}

TEST(ImageEditor, TheBlendControlsShowOnlyForAnRGBACanvas) {
    Editor e(QImageCanvas::Indexed, QSize(8, 8), 1);
    // The window is never shown in this test, so isVisible() would be false for both formats.
    // isHidden() tells whether the control itself has been hidden, which doesn't depend on the
    // window.
    EXPECT_TRUE(e.window.blendCombo()->isHidden());
    EXPECT_TRUE(e.window.opacityBox()->isHidden());
    // The format is changed on the canvas and not by a command of the window, so the window has to
    // follow the canvas for the controls to appear.
    e.canvas().setFormat(QImageCanvas::RGBA, true);
    EXPECT_FALSE(e.window.blendCombo()->isHidden());
    EXPECT_FALSE(e.window.opacityBox()->isHidden());
}

TEST(ImageEditor, ARetranslationShowsNormalButKeepsTheLayersMode) {
    Editor e(QImageCanvas::RGBA, QSize(8, 8), 1);
    e.selectRow(0);
    // Index 4 is mode 4 + 11 = 15, the value that must still be there at the end.
    e.window.blendCombo()->setCurrentIndex(4);
    const int steps = e.steps();
    e.window.retranslate();
    // The items must be replaced, not appended: a second filling on top of the first would give
    // 26.
    EXPECT_EQ(e.window.blendCombo()->count(), 13);
    EXPECT_EQ(e.window.blendCombo()->currentText(), QStringLiteral("Normal"));
    // Combo and layer disagree at this point. The combo is back at its first item, but that reset
    // must neither write mode 0 to the layer nor push an undo step.
    EXPECT_EQ(e.canvas().currentLayer()->blendMode(), 15);
    EXPECT_EQ(e.steps(), steps);
}

TEST(ImageEditor, AnEmptyLayerSelectionShowsRowZeroWithNoCurrentLayer) {
    Editor e(QImageCanvas::Indexed, QSize(8, 8), 2);
    // Starts from row 1, so that finding row 0 selected afterwards can only come from the window's
    // reaction to the clearing.
    e.selectRow(1);
    e.window.layerList()->selectionModel()->clearSelection();
    EXPECT_TRUE(e.window.layerList()->selectionModel()->isRowSelected(0, QModelIndex()));
    // A selected row is therefore no proof of a current layer: code that works on the current
    // layer has to test it for null even while the list shows a selection.
    EXPECT_EQ(e.canvas().currentLayer(), nullptr);
}

// ---------------------------------------------------------------------------
// View, undo and selection commands

TEST(ImageEditor, ZoomAndViewCommands) {
    // The size matters for the zoom floor: with 100 pixels a side, one halving is allowed and a
    // second is not.
    Editor e(QImageCanvas::Indexed, QSize(100, 100));
    e.action("imgedit_zoom_actual")->trigger();
    EXPECT_DOUBLE_EQ(e.canvas().zoom(), 1.0);
    e.action("imgedit_zoom_in")->trigger();
    EXPECT_DOUBLE_EQ(e.canvas().zoom(), 2.0);
    // Back to 1 from 2, so that the next step out starts at the actual size.
    e.window.viewZoomActual();
    e.action("imgedit_zoom_out")->trigger();
    EXPECT_DOUBLE_EQ(e.canvas().zoom(), 0.5);
    // the canvas's floor: the shorter side stays at 50 pixels at least
    e.action("imgedit_zoom_out")->trigger();
    // At 0.5 the side is 100 x 0.5 = 50 pixels, exactly the floor. Another halving would make it
    // 25, so the command leaves the zoom alone.
    EXPECT_DOUBLE_EQ(e.canvas().zoom(), 0.5);
    QImageRender *r = e.window.renderer();
    EXPECT_FALSE(r->showsActual());
    EXPECT_FALSE(e.action("imgedit_view_original")->isChecked());
    e.action("imgedit_view_original")->trigger();
    EXPECT_TRUE(r->showsActual());
    // The original is shown beside the zoomed view and doesn't replace it.
    EXPECT_TRUE(r->showsZoomed());
    e.action("imgedit_view_original")->trigger();
    EXPECT_FALSE(r->showsActual());
}

TEST(ImageEditor, UndoAndRedoRebuildTheComposite) {
    Editor e(QImageCanvas::Indexed, QSize(4, 4), 1);
    e.selectRow(0);
    // Gives entry 9 a colour that can be recognised in the composite, since the layer stores only
    // indices.
    e.window.editorPalette()->paletteWidget()->palette()->setColor(9, QRGBAColor(10, 20, 30, 255));
    QImageCanvas &c = e.canvas();
    // Has to come before the fill: it records the layer as it is now, and this is the state undo
    // goes back to.
    c.pushEdit(c.currentLayer());
    c.currentLayer()->image().fill(9);
    // The fill wrote straight into the layer's image, so the renderer has to be told to rebuild
    // its composite. After undo and redo below the test makes no such call: those commands must do
    // it themselves.
    e.window.renderer()->layerChanged();
    EXPECT_EQ(e.window.renderer()->composite().pixel(1, 1), qRgb(10, 20, 30));
    e.action("imgedit_undo")->trigger();
    EXPECT_NE(e.window.renderer()->composite().pixel(1, 1), qRgb(10, 20, 30));
    e.action("imgedit_redo")->trigger();
    EXPECT_EQ(e.window.renderer()->composite().pixel(1, 1), qRgb(10, 20, 30));
}

TEST(ImageEditor, SelectionCommands) {
    // The mask strings give the rows from top to bottom, separated by a slash: three columns and
    // two rows here.
    Editor e(QImageCanvas::Indexed, QSize(3, 2), 1);
    QImageSelection &sel = e.canvas().selection();
    e.action("imgedit_select_none")->trigger();
    EXPECT_EQ(rowsOf(sel.mask()), "0 0 0/0 0 0");
    sel.setRect(QRect(0, 0, 2, 1));
    e.action("imgedit_select_invert")->trigger();
    // The rectangle covers the first two pixels of the top row, a mask of 1 1 0/0 0 0, and the
    // inversion turns each value round.
    EXPECT_EQ(rowsOf(sel.mask()), "0 0 1/1 1 1");
    e.action("imgedit_select_all")->trigger();
    EXPECT_EQ(rowsOf(sel.mask()), "1 1 1/1 1 1");
    // Changing the selection is not an edit: no step is pushed for any of the commands.
    EXPECT_EQ(e.steps(), 0);
}

// ---------------------------------------------------------------------------
// Closing

// Closing a picture with changes asks whether to save them, whatever the setting asking before
// closing says (the changes would go with the window): Cancel keeps the window and the picture,
// Discard closes it; a picture without changes closes at once.
TEST(ImageEditor, ClosingAPictureWithChangesAsksWhateverTheSetting) {
    // The answer is used only where a question is expected. In the two cases without changes it is
    // Cancel, so a question asked by mistake would also keep the window open and fail the case.
    struct Case {
        bool confirm;
        bool changed;
        QUserPrompt::Button answer;
        bool closes;
    };
    const Case cases[] = {
        {true, true, QUserPrompt::Cancel, false},  {true, true, QUserPrompt::Discard, true},
        {false, true, QUserPrompt::Cancel, false}, {false, true, QUserPrompt::Discard, true},
        {true, false, QUserPrompt::Cancel, true},  {false, false, QUserPrompt::Cancel, true}};
    // The setting belongs to the model shared by the whole program. It is changed through this
    // reference and its former value put back at the end, so that later tests don't inherit the
    // last case's.
    QVariant &setting = tarkoModel()->settings[QStringLiteral("confirm_close")];
    const QVariant kept = setting;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.confirm << " " << c.changed << " " << c.answer);
        setting = c.confirm;
        Editor e(QImageCanvas::Indexed, QSize(4, 4), 2);
        // Recording an edit is enough to count as a change, though no pixel differs. It also
        // accounts for the one step expected when the window stays.
        if (c.changed) e.canvas().pushEdit(e.canvas().layers().layer(0));
        QSignalSpy closed(&e.window, &ImgEdit::closed);
        e.prompt.answers = {c.answer};
        EXPECT_EQ(e.window.close(), c.closes);
        EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
        // A close that goes through empties the canvas, layers and undo stack alike. A cancelled
        // one must leave both layers and the recorded step in place.
        EXPECT_EQ(e.canvas().layers().count(), c.closes ? 0 : 2);
        EXPECT_EQ(e.steps(), c.closes ? 0 : 1);
        // An assertion, because the checks below read boxes[0], which exists only if the question
        // was asked.
        ASSERT_EQ(e.prompt.boxes.size(), c.changed ? 1 : 0);
        if (c.changed) {
            EXPECT_EQ(e.prompt.boxes[0].title, QStringLiteral("Close"));
            EXPECT_EQ(e.prompt.boxes[0].text,
                      QStringLiteral(
                          "The image has changes not saved into its sprite or a file. Save them first?"));
            EXPECT_EQ(e.prompt.boxes[0].buttons,
                      QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
            EXPECT_EQ(e.prompt.boxes[0].defaultButton, QUserPrompt::Save);
        }
    }
    setting = kept;
}

// ---------------------------------------------------------------------------
// Dialogs

TEST(ImageDialogs, PropertiesShowAndReturnFormatAndSize) {
    // The 1 is the index in the format list, not a QImage format; result() translates it. Index 1
    // comes back as Format_ARGB32 and index 0 as Format_Indexed8.
    ImgInfoDlg d(nullptr, 1, QSize(64, 48));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Properties"));
    // The fields are found by their object names, so these are part of what the tests depend on: a
    // renamed field comes back as null.
    auto *fmt = d.findChild<QComboBox *>(QStringLiteral("fmt"));
    auto *wid = d.findChild<QSpinBox *>(QStringLiteral("wid"));
    auto *hei = d.findChild<QSpinBox *>(QStringLiteral("hei"));
    ASSERT_TRUE(fmt && wid && hei);
    EXPECT_EQ(fmt->currentText(), QStringLiteral("RGBA"));
    EXPECT_EQ(wid->value(), 64);
    EXPECT_EQ(hei->value(), 48);
    EXPECT_EQ(d.result().format, int(QImage::Format_ARGB32));
    fmt->setCurrentIndex(0);
    EXPECT_EQ(fmt->currentText(), QStringLiteral("RGBA (indexed color)"));
    wid->setValue(0); // below the range
    const ImgInfoDlg::Result r = d.result();
    EXPECT_EQ(r.format, int(QImage::Format_Indexed8));
    // The spin box raises 0 to its minimum of 1, so the dialog can't return an empty width. The
    // height wasn't touched and keeps 48.
    EXPECT_EQ(r.width, 1);
    EXPECT_EQ(r.height, 48);
    // This is only the range of the field. Two sides within it can still make a picture too large,
    // which accept() refuses.
    EXPECT_EQ(wid->maximum(), 65535);
}

TEST(ImageDialogs, ResizeAndRotateReturnTheirFilterCodes) {
    ImgResizeDlg resize(nullptr, QSize(30, 20));
    auto *filter = resize.findChild<QComboBox *>(QStringLiteral("filter"));
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->count(), 6);
    EXPECT_EQ(filter->currentIndex(), 0);
    filter->setCurrentIndex(3);
    EXPECT_EQ(filter->currentText(), QStringLiteral("EPX + Bilinear"));
    // Here the filter code equals the item's index, unlike in the rotate dialog below.
    EXPECT_EQ(resize.result().filter, 3);
    EXPECT_EQ(resize.result().size, QSize(30, 20));

    RotImgDlg rotate(nullptr);
    auto *rotFilter = rotate.findChild<QComboBox *>(QStringLiteral("filter"));
    auto *angle = rotate.findChild<QDoubleSpinBox *>(QStringLiteral("angle"));
    ASSERT_TRUE(rotFilter && angle);
    EXPECT_EQ(angle->value(), 0.0);
    // The rotate dialog doesn't offer "EPX + Bilinear", code 3 in the resize dialog, so its fourth
    // item is index 3 but code 4. Returning the bare index would pick the wrong filter.
    const int codes[] = {0, 1, 2, 4};
    const char *items[] = {"Nearest Neighbor", "Bilinear", "EPX", "HQ"};
    for (int i = 0; i < 4; ++i) {
        rotFilter->setCurrentIndex(i);
        EXPECT_EQ(rotFilter->currentText(), QLatin1String(items[i]));
        EXPECT_EQ(rotate.result().filter, codes[i]);
    }
    angle->setValue(90);
    EXPECT_EQ(rotate.result().angle, 90.0f);
    // The dialog returns degrees. Converted to radians in double precision and then narrowed to
    // float, 90 gives 1.5707964, half of pi.
    EXPECT_EQ(float(rotate.result().angle * 0.017453292519943295), 1.5707964f);
    // Beyond the range, so the field holds it at its maximum of 360; it isn't wrapped round to
    // 140.
    angle->setValue(500);
    EXPECT_EQ(rotate.result().angle, 360.0f);
}

// A size past the image editor's limit is refused with a box that names the
// limit (not the memory, which is not what ran out).
TEST(ImageDialogs, ASizeThatCannotBeHeldIsRefusedWithAMessage) {
    // The limit is on the product of the sides. 8193 x 8193 is 67125249, just 16385 pixels over
    // it, and 9000 x 9000 is 81000000. 65535 x 65535 is 4294836225, which doesn't fit in a signed
    // 32-bit integer: a product taken in int would overflow and could pass the comparison.
    const struct {
        const char *dialog;
        QSize size;
    } cases[] = {
        {"properties", QSize(65535, 65535)},
        {"properties", QSize(9000, 9000)},
        {"resize", QSize(9000, 9000)},
        {"resize", QSize(8193, 8193)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dialog << " " << c.size.width() << "x" << c.size.height());
        // New for each case, so that the count of boxes starts at 0.
        ScriptedPrompt prompt;
        // Held as a QDialog on purpose: both dialogs have a result() of their own that returns the
        // entered values, and through this type the call gives the dialog's accept or reject code
        // instead.
        std::unique_ptr<QDialog> d;
        if (QLatin1String(c.dialog) == QLatin1String("properties"))
            d = std::make_unique<ImgInfoDlg>(nullptr, 1, c.size);
        else
            d = std::make_unique<ImgResizeDlg>(nullptr, c.size, QImage::Format_Indexed8);
        d->accept();
        EXPECT_NE(d->result(), int(QDialog::Accepted));
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
        EXPECT_EQ(
            prompt.boxes[0].text.toStdString(),
            QStringLiteral("An image of %1 x %2 pixels is too large: the image editor holds images of at "
                           "most 67108864 pixels (8192 x 8192).")
                .arg(c.size.width())
                .arg(c.size.height())
                .toStdString());
        // a size that can be held is accepted
        for (QSpinBox *side : d->findChildren<QSpinBox *>())
            side->setValue(48);
        // The refusal must leave the dialog usable: with its sides at 48, the same object accepts,
        // and the count of boxes stays at the one from before.
        d->accept();
        EXPECT_EQ(d->result(), int(QDialog::Accepted));
        EXPECT_EQ(prompt.boxes.size(), 1);
    }
}

TEST(ImageDialogs, TheCanvasRefusesASizeItCannotHoldAndStaysAsItWas) {
    for (int format : {QImageCanvas::Indexed, QImageCanvas::RGBA}) {
        SCOPED_TRACE(format);
        // Declared before the canvas that keeps a pointer to it, so it is destroyed after it.
        TablePalette palette;
        QImageCanvas canvas(&palette);
        canvas.setFormat(format, false);
        canvas.setSize(QSize(3, 2), QPoint(0, 0), false);
        QImageLayer *l = canvas.addLayer(nullptr);
        canvas.undoStack().clear();
        // Attached after the setup, so that only signals from the refused calls are counted.
        QSignalSpy sized(&canvas, &QImageCanvas::sizeChanged);
        EXPECT_FALSE(canvas.setSize(QSize(65535, 65535), QPoint(0, 0), true));
        EXPECT_FALSE(canvas.resize(QSize(65535, 65535), 0));
        // A refusal has to come before anything is changed. Canvas, layer and mask must keep one
        // common size; a failure halfway would leave them apart, or leave an undo step for a
        // change that never took place.
        EXPECT_EQ(canvas.size(), QSize(3, 2));
        EXPECT_EQ(l->image().size(), QSize(3, 2));
        EXPECT_EQ(canvas.selection().mask().size(), QSize(3, 2));
        EXPECT_EQ(canvas.undoStack().count(), 0);
        EXPECT_EQ(sized.count(), 0);
        // The refused calls leave nothing behind that blocks a later one: the layer follows from 3
        // x 2 to 6 x 4.
        EXPECT_TRUE(canvas.resize(QSize(6, 4), 0));
        EXPECT_EQ(l->image().size(), QSize(6, 4));
    }
}
