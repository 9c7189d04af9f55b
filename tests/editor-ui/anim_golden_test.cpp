// The main window with the animations editor current, arranged by the shipped
// Classic preset: the punch's second frame with its own boxes on the canvas
// and the frame's controls in the left panel, grabbed and compared with the
// picture looked at when it was made (TK_UPDATE_GOLDEN=1 makes it anew).
#include <QApplication>
#include <QTabBar>

#include "editor/settings/qiconsetmanager.h"
#include "editor/widgets/qpresetmanager.h"
#include "tests/editor-ui/animeditor_support.h"

using namespace animtest;

TEST(AnimationsEditorGolden, FrameWithBoxesAndItsControls) {
    QIconsetManager icons(QStringLiteral(TK_BIN_DIR "/iconsets"));
    QPresetManager presets(QStringLiteral(TK_BIN_DIR));
    AnimWindow w(fixtureText(), QString(), [] {
        QMap<QString, QVariant> &s = tarkoModel()->settings;
        s["preset"] = QStringLiteral("Classic");
        s["show_left_panel"] = true;
        s["show_right_panel"] = false;
        s["window_left"] = 0;
        s["window_top"] = 0;
        s["window_width"] = 900;
        s["window_height"] = 990;
    });
    w.window->setWindowTitle(QStringLiteral("Pelmora"));
    // New projects are counted over the whole process: name the tab as in a run of its own.
    w.frame->tabs()->setTabText(0, QStringLiteral("Project 1"));
    w.window->show();
    w.canvas().setZoomLevel(3); // 2:1
    // A dark ground, so that the additive frame shows.
    w.canvas().setBackground(QColor(60, 64, 88), QColor(20, 22, 34), 1, -213, -208, QString());
    w.canvas().setClsnColors(Qt::red, Qt::magenta, Qt::blue, Qt::darkBlue, 60);
    w.select(1, 1);
    emit w.canvas().cursorChanged(QPoint(15, -55));
    QApplication::processEvents();
    EXPECT_TRUE(w.prompt.boxes.isEmpty());
    goldentest::expectGolden(w.window->grab().toImage().convertToFormat(QImage::Format_RGB32),
                             QStringLiteral("animations_editor_frame"));
}
