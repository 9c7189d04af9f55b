// The image editor window as the user sees it: a 64 x 48 indexed picture made
// through the canvas, the actual-size pane beside the zoomed one and the pen's
// brush size in the tool bar; and the PalFX editor with its preview running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QAction>
#include <QFont>
#include <QListView>
#include <QMainWindow>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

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
#include "editor/editors/image/qimagecanvas.h"
#include "tests/editor-common/dialogscript.h"
#include "tests/editor-common/keywindow.h"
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

namespace {

// The image editor over a main window of its own, shown as the user opens it (without a project:
// a blank 320 x 240 picture), with a dot painted on it: a change not saved yet.
struct PaintedEditor {
    QMainWindow main;
    std::unique_ptr<ImgEdit> window;
    PaintedEditor() {
        main.resize(400, 300);
        main.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        window = std::make_unique<ImgEdit>(&main);
        window->retranslate();
        window->show();
        EXPECT_TRUE(waitUntilKeysGoTo(window.get()));
        QImageCanvas &canvas = window->renderer()->imageCanvas();
        QImageLayer *layer = canvas.layers().layer(0);
        canvas.setCurrentLayer(layer);
        canvas.pushEdit(layer);
        canvas.painter()->setColor(200);
        canvas.painter()->plotBrush(QPoint(10, 10));
        window->renderer()->layerChanged();
    }
};

} // namespace

// On a display without a window manager the window has no close button: Escape closes it as its
// close button does. However it is closed, a picture with changes not saved asks to save them,
// drop them or keep the window (Cancel, the box's close button), before anything else; Save asks
// where (the picture has no file yet) and writes the picture there, a save cancelled keeps the
// window. A picture without changes closes at once. Once closed, the window it was opened over
// takes input again.
TEST(ImageWindow, ClosingAPictureWithChangesOffersToSaveThem) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    const QString saved = QDir::currentPath() + QStringLiteral("/painted.png");
    struct Way {
        const char *name;
        std::function<void(ImgEdit *)> close;
    } const ways[] = {
        {"Escape", [](ImgEdit *w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"the close button", [](ImgEdit *w) { w->close(); }},
    };
    struct Case {
        const char *name;
        QList<QUserPrompt::Button> answers;
        QString file; // the file the save question is answered with ("": cancelled); null: none asked
        bool closed;
    } const cases[] = {
        {"Cancel", {QUserPrompt::Cancel}, QString(), false},
        {"the box closed", {QUserPrompt::NoButton}, QString(), false},
        {"Discard", {QUserPrompt::Discard}, QString(), true},
        {"Save, its file question cancelled", {QUserPrompt::Save}, QStringLiteral(""), false},
        {"Save", {QUserPrompt::Save}, saved, true},
    };
    for (const Way &way : ways)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.name);
            QFile::remove(saved);
            ScriptedPrompt prompt;
            PaintedEditor e;
            ImgEdit *window = e.window.get();
            ASSERT_EQ(QApplication::activeModalWidget(), window);
            prompt.answers = c.answers;
            DialogScript script;
            if (!c.file.isNull()) script.file(c.file);
            way.close(window);
            EXPECT_TRUE(QTest::qWaitFor([&] { return script.finished(); }, 20000));
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Close"));
            EXPECT_EQ(prompt.boxes[0].buttons,
                      QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
            EXPECT_EQ(window->isVisible(), !c.closed);
            EXPECT_EQ(QApplication::activeModalWidget(), c.closed ? nullptr : window);
            if (!c.closed) {
                // the picture stays as it was, its change still to be saved
                const QImage kept = window->renderer()->imageCanvas().flatten();
                EXPECT_EQ(kept.pixelIndex(10, 10), 200);
                EXPECT_FALSE(window->renderer()->imageCanvas().undoStack().isClean());
            }
            if (c.file == saved) {
                const QImage written(saved);
                ASSERT_FALSE(written.isNull()) << "nothing written to " << saved.toStdString();
                EXPECT_EQ(written.size(), QSize(320, 240));
                // the dot in its colour on the blank picture's (colours compared without alpha)
                const QRgb dot = window->paletteGrid()->palette()->color(200).toQRgb() & 0xffffff;
                const QRgb blank = window->paletteGrid()->palette()->color(0).toQRgb() & 0xffffff;
                ASSERT_NE(dot, blank);
                EXPECT_EQ(written.pixel(10, 10) & 0xffffff, dot);
                EXPECT_EQ(written.pixel(100, 100) & 0xffffff, blank);
            } else {
                EXPECT_FALSE(QFile::exists(saved));
            }
            window->renderer()->imageCanvas().undoStack().setClean();
        }

    // a picture without changes closes at once, however it is closed
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        ScriptedPrompt prompt;
        PaintedEditor e;
        e.window->renderer()->imageCanvas().undoStack().setClean();
        way.close(e.window.get());
        EXPECT_TRUE(prompt.boxes.isEmpty());
        EXPECT_FALSE(e.window->isVisible());
    }
}

// The commands that replace the picture ask about its changes first, before their own questions:
// New before the canvas size, Open before the file. Cancel ends the command there; Discard goes on
// to the command's own question.
TEST(ImageWindow, ACommandReplacingAPictureWithChangesAsksFirst) {
    if (!haveDisplay()) GTEST_SKIP() << "no X display";
    struct Command {
        const char *name;
        int key;
        const char *title;
    } const commands[] = {{"New", Qt::Key_N, "New"}, {"Open", Qt::Key_O, "Open image"}};
    for (const Command &command : commands)
        for (const QUserPrompt::Button answer : {QUserPrompt::Cancel, QUserPrompt::Discard}) {
            SCOPED_TRACE(std::string(command.name) +
                         (answer == QUserPrompt::Cancel ? ", Cancel" : ", Discard"));
            ScriptedPrompt prompt;
            PaintedEditor e;
            prompt.answers = {answer};
            // the command's own question (a dialog over the editor) is turned down as it comes;
            // how many boxes came before it is told
            int asked = -1;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!d || !d->isVisible() || asked >= 0) return;
                asked = prompt.boxes.size();
                QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
            });
            watch.start(5);
            // (the command runs to its end within the key's handling)
            QTest::keyClick(e.window.get(), Qt::Key(command.key), Qt::ControlModifier);
            watch.stop();
            if (answer == QUserPrompt::Discard)
                EXPECT_EQ(asked, 1) << "the command's own question came before the one about the changes";
            else
                EXPECT_EQ(asked, -1) << "the command went on to its own question after Cancel";
            EXPECT_EQ(prompt.boxes.size(), 1);
            if (!prompt.boxes.isEmpty()) {
                EXPECT_EQ(prompt.boxes[0].title, QLatin1String(command.title));
                EXPECT_EQ(prompt.boxes[0].buttons,
                          QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
            }
            // the picture is kept whichever way: Discard went on to a question the user turned down
            EXPECT_EQ(e.window->renderer()->imageCanvas().flatten().pixelIndex(10, 10), 200);
            e.window->renderer()->imageCanvas().undoStack().setClean();
            e.window->close();
        }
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
