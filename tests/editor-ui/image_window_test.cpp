// The image editor window as the user sees it: a 64 x 48 indexed picture made
// through the canvas, the actual-size pane beside the zoomed one and the pen's
// brush size in the tool bar; and the PalFX editor with its preview running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QFont>
#include <QListView>
#include <QMainWindow>
#include <QSlider>
#include <QTest>

#include "editor/editors/image/imgedit.h"
#include "editor/editors/palettes/palfxdlg.h"
#include "editor/editors/image/qimagepainter.h"
#include "editor/editors/image/qimagepalette.h"
#include "editor/editors/image/qimagerender.h"
#include "editor/editors/image/qimagetools.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/model/qsprites.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-ui/golden_support.h"

namespace {

bool haveDisplay() {
    return QApplication::instance() != nullptr;
}

// Sky, ground, a sun and a diagonal in the editor's default colours.
void paintPicture(QImageCanvas &canvas) {
    QImageLayer *layer = canvas.addLayer(nullptr);
    canvas.setCurrentLayer(layer);
    QImagePainter *p = canvas.painter();
    p->setColor(20);
    p->floodFill(QPoint(0, 0));
    p->setBrushSize(8);
    p->setColor(100);
    for (int x = 0; x < 64; x += 8)
        p->drawLine(QPoint(x, 36), QPoint(x, 40));
    p->setBrushSize(6);
    p->setColor(60);
    p->plotBrush(QPoint(46, 6));
    p->setBrushSize(2);
    p->setColor(255);
    p->drawLine(QPoint(4, 30), QPoint(40, 8));
    p->setBrushSize(1);
    p->setColor(0);
    p->drawLine(QPoint(0, 47), QPoint(63, 47));
}

} // namespace

TEST(ImageWindow, SplitViewWithThePenOptions) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(font);

    ImgEdit window(nullptr);
    window.retranslate();
    window.actions()->findAction(QStringLiteral("imgedit_pen"))->trigger();
    static_cast<QBasePenTool *>(window.renderer()->tool(5))->sizeSlider()->setValue(4);
    window.actions()->findAction(QStringLiteral("imgedit_view_original"))->trigger();
    // shown without a project, the window starts on a blank picture; the
    // picture of the test replaces it
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QRGBPal colours;
    imageEditorDefaultPalette(&colours);
    window.paletteGrid()->palette()->setColors(&colours);
    window.paletteGrid()->resetHistory();
    // the swatches show the colours as they are now
    window.editorPalette()->setForeground(255);
    window.editorPalette()->setBackground(0);

    QImageCanvas &canvas = window.renderer()->imageCanvas();
    canvas.layers().clear();
    canvas.setFormat(QImageCanvas::Indexed, false);
    canvas.setSize(QSize(64, 48), QPoint(0, 0), false);
    paintPicture(canvas);
    window.renderer()->layerChanged();
    canvas.layers().layer(0)->setName(QStringLiteral("Background"), false);
    canvas.undoStack().clear();
    window.layerList()->selectionModel()->select(window.layerList()->model()->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect);
    canvas.setZoom(2.0);
    QTest::qWait(50);
    QApplication::processEvents();

    // what the window shows: the pen's size slider among the tool options
    auto *slider = static_cast<QBasePenTool *>(window.renderer()->tool(5))->sizeSlider();
    EXPECT_TRUE(slider->isVisible());
    EXPECT_TRUE(window.renderer()->showsActual());
    EXPECT_EQ(window.renderer()->composite().size(), QSize(64, 48));

    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    goldentest::expectGolden(shot, QStringLiteral("image_editor_window"));
}

TEST(ImageWindow, KeysReachTheActionsThroughTheirShortcuts) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ImgEdit window(nullptr);
    window.retranslate();
    QImageCanvas &canvas = window.renderer()->imageCanvas();
    // shown without a project: a blank 320 x 240 picture of one layer
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int tool;
    };
    const Case tools[] = {{Qt::Key_P, Qt::NoModifier, 5},
                          {Qt::Key_R, Qt::NoModifier, 7},
                          {Qt::Key_E, Qt::NoModifier, 6},
                          {Qt::Key_B, Qt::NoModifier, 8},
                          {Qt::Key_M, Qt::NoModifier, 0}};
    for (const Case &c : tools) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(&window, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(window.renderer()->currentToolIndex(), c.tool);
    }
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window.renderer()->showsActual());
    canvas.setZoom(1.0);
    QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(canvas.zoom(), 2.0);
    EXPECT_EQ(canvas.size(), QSize(320, 240));
    // Ctrl+A adds a layer (it does not select all): the selection stays as it is
    canvas.selection().setRect(QRect(0, 0, 3, 3));
    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(canvas.layers().count(), 2);
    EXPECT_FALSE(canvas.selection().selectsAll());
}

// On a display without a window manager the window has no close button: Escape
// closes it, asking first as closing does when its picture has changes, and the
// window it was opened over takes input again.
TEST(ImageWindow, EscapeClosesTheWindowWithoutAWindowManager) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    ScriptedPrompt prompt;
    // the setting as the other tests find it, however this one ends
    struct Confirm {
        QVariant &setting = tarkoModel()->settings[QStringLiteral("confirm_close")];
        const QVariant kept = setting;
        ~Confirm() { setting = kept; }
    } confirm;
    confirm.setting = true;
    QMainWindow main;
    main.resize(400, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ImgEdit window(&main);
    window.retranslate();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::activeModalWidget(), &window);
    window.layerAdd();
    prompt.answers = {QUserPrompt::No};
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Close"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.renderer()->imageCanvas().layers().count(), 2);
    prompt.answers = {QUserPrompt::Yes};
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(prompt.boxes.size(), 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The PalFX editor over a sprite of 32 colour bands, the shipped "Fire"
// template chosen, the preview twice the size after ten ticks of the effect.
TEST(ImageWindow, PalFXEditorWithThePreviewRunning) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(font);

    QSprites sprites(nullptr, 0, false);
    QRGBPal colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = QRGBAColor(quint8(i), quint8((i * 3) / 4), quint8(255 - i), 255);
    QSpritePalette *pal = sprites.addRGBPalette(&colours, false, 1, 1);
    QImage bands(96, 64, QImage::Format_Indexed8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            bands.scanLine(y)[x] = uchar(((x / 3) * 8 + y / 8) & 255);
    QSprite *s = sprites.add();
    s->setInfo(QSubItem(0, 0), QPoint(0, 0), pal, 0);
    s->setImage(bands, QSpriteShareMode::NoShare, false, QSpritePaletteMode::Ignore, QSubItem());
    sprites.setCurrentIndex(0);

    PalFXDlg dialog(nullptr, &sprites, QStringLiteral(TK_BIN_DIR "/palFX"));
    dialog.findChild<QSlider *>(QStringLiteral("horizontalSlider"))->setValue(3);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QPalFXModel *model = dialog.templateModel();
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->name(i) == QLatin1String("Fire")) {
            dialog.findChild<QListView *>(QStringLiteral("templates"))->setCurrentIndex(model->index(i));
            dialog.templClick(model->index(i));
        }
    // the choice starts the preview afresh; the ticks then by hand, so the
    // picture is the same on every run
    dialog.previewTimer()->stop();
    for (int i = 0; i < 10; ++i)
        dialog.timerOut();
    EXPECT_EQ(dialog.time(), 10);
    EXPECT_EQ(dialog.params().addR, 100);
    QApplication::processEvents();
    const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    goldentest::expectGolden(shot, QStringLiteral("palfx_editor"));
}
