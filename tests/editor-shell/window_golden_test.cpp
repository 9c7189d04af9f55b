// The editor window as the interface builds it, arranged by the shipped
// Classic preset, with the definitions editor current: grabbed and compared
// with the picture looked at when it was made (TK_UPDATE_GOLDEN=1 makes it
// anew).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QFileInfo>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>

#include "editor/frame/qclickablelabel.h"
#include "editor/settings/qiconsetmanager.h"
#include "editor/widgets/qpresetmanager.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/interface_support.h"

TEST(InterfaceWindow, MatchesTheGolden) {
    freshSettings();
    ScriptedPrompt prompt;
    QIconsetManager icons(QStringLiteral(TK_BIN_DIR "/iconsets"));
    QPresetManager presets(QStringLiteral(TK_BIN_DIR));
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    s["preset"] = QStringLiteral("Classic");
    s["show_left_panel"] = true;
    s["show_right_panel"] = true;
    s["show_quicksearch"] = true;
    s["window_left"] = 0;
    s["window_top"] = 0;
    s["window_width"] = 820;
    s["window_height"] = 540;

    TestWindow w(false);
    w.window->setWindowTitle(QStringLiteral("Pelmora"));
    w.frame->init();
    w.frame->retranslate();
    w.window->show();
    w.frame->current()->definitions()->document()->setPlainText(
        QStringLiteral("[Info]\nname = \"Kit\"\n\n[Files]\nsprite = kit.sff\n"));
    w.frame->newProject();
    w.frame->tabs()->setCurrentIndex(0);
    w.frame->switchEditor(QProjectFileType::CmdFile); // commands: the organizer on the right
    w.frame->switchEditor(QProjectFileType::DefFile);
    // The cursor on the name line: the status fields tell its place.
    w.set->text->editor->setTextCursor(
        QTextCursor(w.frame->current()->definitions()->document()->findBlockByNumber(1)));
    w.frame->findBar()->findField()->setText(QStringLiteral("name"));
    w.frame->setStatusText(3, QStringLiteral("ready"));
    QApplication::processEvents();
    EXPECT_TRUE(prompt.boxes.isEmpty());

    const QImage actual = w.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString golden = QStringLiteral(TK_SOURCE_DIR "/tests/editor-shell/golden/interface_window.png");
    if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(golden).path());
        ASSERT_TRUE(actual.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
    if (actual != expected) {
        actual.save(QStringLiteral("interface_window.actual.png"));
        FAIL() << "the window differs from " << golden.toStdString() << "; see "
               << QDir::current().filePath(QStringLiteral("interface_window.actual.png")).toStdString();
    }
}
