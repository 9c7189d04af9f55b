// The editor as a person uses it, in this process: pm3 starts through the run
// main() makes, over a program folder in the scratch folder; a character is
// opened, text is typed into the definitions editor, the project is saved by
// its menu action, and the window closes. The files on disk change exactly by
// what was typed.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "editor/frame/qinterface.h"
#include "editor/frame/qinterfaceeditor.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/shell/pm3run.h"
#include "editor/shell/window/mainwindow.h"
#include "editor/widgets/qtexteditor.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-project/project_support.h"
#include "tests/editor-shell/mainwindow_support.h"
#include "tests/editor-common/qtfiles.h"

TEST(EditorEndToEnd, TypedDefinitionTextIsSavedExactlyAndNothingElseChanges) {
    const QString scratch = QString::fromStdString(tkt::ScratchDir());
    const QString program = scratch + QStringLiteral("/app");
    layOutProgramData(program);
    QInterface::setProgramFolder(program);
    // the single-instance marker of this run only
    const QString runtime = scratch + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    const QString def = fixture::writeCharacter(scratch + QStringLiteral("/hero"));
    const char *others[] = {"hero.cmd", "hero.cns", "hero.air", "hero.sff", "hero.snd", "states/extra.cns"};
    QMap<QString, QByteArray> before;
    for (const char *name : others)
        before[name] = readAll(scratch + QStringLiteral("/hero/") + QLatin1String(name));
    const QByteArray defBefore = readAll(def);
    ASSERT_FALSE(defBefore.isEmpty());

    ScriptedPrompt prompt;
    QImage shot;
    bool reached = false, closed = false;
    const int code = runPm3(*qApp, program, {QStringLiteral("pm3")}, [&](MainWindow &window) {
        QTimer::singleShot(0, &window, [&] {
            QInterface *frame = window.frame();
            frame->openProject(def);
            frame->switchEditor(QEditorType::Definitions);
            QTextEditor *text =
                static_cast<QTextWorkspace *>(frame->workspace(QWorkspaceType::Text))->textEditor();
            if (text) {
                text->setFocus();
                QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
                QTest::keyClicks(text, QStringLiteral("; typed"));
                frame->actions()->action(QStringLiteral("file_save"))->trigger();
                shot = window.grab().toImage();
                reached = true;
            }
            // the user's setting not to be asked on closing
            tarkoModel()->settings["confirm_close"] = false;
            closed = window.close();
            // a window that stayed open must not leave the test waiting
            if (!closed) qApp->quit();
        });
    });
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(shot.isNull());
    // kept in the test program's folder (the scratch folder goes when the test passes), to be looked at
    shot.save(QDir::current().filePath(QStringLiteral("../../editor_window.png")));
    // the definition gained exactly the typed text at its end; the rest is untouched
    EXPECT_EQ(readAll(def), defBefore + QByteArray("; typed"));
    for (const char *name : others)
        EXPECT_EQ(readAll(scratch + QStringLiteral("/hero/") + QLatin1String(name)), before[name]) << name;
    for (const auto &box : prompt.boxes)
        ADD_FAILURE() << qPrintable(box.title) << ": " << qPrintable(box.text);
    // closing wrote the recent files with the character in them
    EXPECT_TRUE(readAll(program + QStringLiteral("/history.xml")).contains(def.toLocal8Bit()));
    QInterface::setProgramFolder(QString());
}
