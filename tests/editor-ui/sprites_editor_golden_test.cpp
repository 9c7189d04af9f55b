// The editor window with the sprites editor current, arranged by the shipped
// Classic preset: a sprite of the fixture with the onion skin on (another
// sprite of its group behind it) and the status texts of the pointer, grabbed
// and compared with the picture looked at when it was made.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QScrollBar>
#include <QTabBar>

#include "editor/settings/qcolorset.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/widgets/qpresetmanager.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-ui/golden_support.h"
#include "tests/editor-ui/sprites_editor_support.h"

TEST(SpritesEditorWindow, OnionSkinMatchesTheGolden) {
    tarkoModel()->loadDefaults();
    ScriptedPrompt prompt;
    QIconsetManager icons(QStringLiteral(TK_BIN_DIR "/iconsets"));
    QColorsetManager colours(QStringLiteral(TK_BIN_DIR "/colorsets"));
    QPresetManager presets(QStringLiteral(TK_BIN_DIR));
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    s["preset"] = QStringLiteral("Classic");
    s["show_left_panel"] = true;
    s["show_right_panel"] = true;
    s["window_left"] = 0;
    s["window_top"] = 0;
    s["window_width"] = 820;
    s["window_height"] = 600;

    SpritesWindow w(writeSpritesFixture());
    w.window->setWindowTitle(QStringLiteral("Pelmora"));
    // the tab's default name counts the projects of the whole test program; the
    // definition's outline, due a second after its last change, names the tab
    // too: it is brought up to date first, so that a slow run does not rename it
    w.frame->current()->definitions()->updateHierarchy();
    w.frame->tabs()->setTabText(0, QStringLiteral("kit"));
    w.window->show();
    w.frame->switchEditor(QProjectFileType::SffFile);
    w.canvas()->setZoomLevel(7);
    w.canvas()->setAxisPos(260, 220);
    w.editor->definePos(16); // 10,11: 13 x 7 with a transparent border
    w.control<QCheckBox>("spr_onion_skin")->setChecked(true);
    w.control<QScrollBar>("spr_onion_sel")->setValue(4); // 0,4 behind it
    emit w.canvas()->cursorChanged(QPoint(12, -7));
    QApplication::processEvents();
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_EQ(w.frame->statusText(0), QStringLiteral("Position: 12, -7"));

    goldentest::expectGolden(w.window->grab().toImage().convertToFormat(QImage::Format_RGB32),
                             QStringLiteral("sprites_editor"));
}
