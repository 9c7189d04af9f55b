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

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "editor/frame/qinterface.h"
#include "editor/frame/qinterfaceeditor.h"
#include "editor/settings/qlockmarker.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/shell/pm3run.h"
#include "editor/shell/window/mainwindow.h"
#include "editor/widgets/qtexteditor.h"
#include "tests/editor-common/fifoguard.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-project/project_support.h"
#include "tests/editor-shell/mainwindow_support.h"
#include "tests/editor-common/qtfiles.h"

// As the kit writes a definition (CR LF), and as another editor may have left
// it: carriage returns alone, UTF-8 with a Latin-1 byte on another line.
TEST(EditorEndToEnd, TypedDefinitionTextIsSavedExactlyAndNothingElseChanges) {
    const QString scratch = QString::fromStdString(tkt::ScratchDir());
    // the single-instance marker of this run only
    ScratchProgram run(scratch);
    const QString program = run.program;
    struct Case {
        const char *what;
        std::function<QByteArray(QByteArray)> rewrite;
        const char *shot; // where the window's picture is kept, to be looked at
    };
    const Case cases[] = {
        {"as the kit writes it", [](QByteArray def) { return def; }, "editor_window.png"},
        {"carriage returns alone, UTF-8 and a Latin-1 byte",
         [](QByteArray def) {
             def.replace("\r\n", "\r");
             def.insert(def.indexOf('\r') + 1, "; \xC3\xA9tat debout, \xC3\xA9lan\r; caf\xE9\r");
             return def;
         },
         "editor_window_cr.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = scratch + QStringLiteral("/hero-") + QString::number(&c - cases);
        const QString def = fixture::writeCharacter(folder);
        writeAll(def, c.rewrite(readAll(def)));
        const char *others[] = {"hero.cmd", "hero.cns", "hero.air",
                                "hero.sff", "hero.snd", "states/extra.cns"};
        QMap<QString, QByteArray> before;
        for (const char *name : others)
            before[name] = readAll(folder + QStringLiteral("/") + QLatin1String(name));
        const QByteArray defBefore = readAll(def);
        ASSERT_FALSE(defBefore.isEmpty());

        ScriptedPrompt prompt;
        QImage shot;
        bool reached = false, closed = false;
        const int code = runPm3(*qApp, program, {QStringLiteral("pm3")}, [&](MainWindow &window) {
            QTimer::singleShot(0, &window, [&] {
                QInterface *frame = window.frame();
                frame->openProject(def);
                frame->switchEditor(QProjectFileType::DefFile);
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
                closed = closeUnasked(window);
            });
        });
        EXPECT_EQ(code, 0);
        ASSERT_TRUE(reached);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(shot.isNull());
        // kept in the test program's folder (the scratch folder goes when the test passes)
        shot.save(QDir::current().filePath(QStringLiteral("../../") + QLatin1String(c.shot)));
        // the definition gained exactly the typed text at its end; the rest is untouched
        EXPECT_EQ(readAll(def).toHex(' ').toStdString(),
                  (defBefore + QByteArray("; typed")).toHex(' ').toStdString());
        for (const char *name : others)
            EXPECT_EQ(readAll(folder + QStringLiteral("/") + QLatin1String(name)), before[name]) << name;
        for (const auto &box : prompt.boxes)
            ADD_FAILURE() << qPrintable(box.title) << ": " << qPrintable(box.text);
        // closing wrote the recent files with the character in them
        EXPECT_TRUE(readAll(program + QStringLiteral("/history.xml")).contains(def.toLocal8Bit()));
    }
}

// A character whose definition is a second name (a hard link) of a file elsewhere: the text typed
// into it and saved by the menu action is not written, as the definition's other name would keep
// the old text; the window says why in a box, and the project's save says it was not complete.
// Both names keep the one file as it was.
TEST(EditorEndToEnd, AFileWithOtherNamesIsNotSavedAndTheWindowSaysWhy) {
    const QString scratch = QString::fromStdString(tkt::ScratchDir());
    ScratchProgram run(scratch);
    const QString program = run.program;
    const QString folder = scratch + QStringLiteral("/hero");
    const QString def = fixture::writeCharacter(folder);
    const QString shared = scratch + QStringLiteral("/shared/hero.def");
    ASSERT_TRUE(QDir().mkpath(scratch + QStringLiteral("/shared")));
    ASSERT_EQ(::link(QFile::encodeName(def).constData(), QFile::encodeName(shared).constData()), 0);
    const QByteArray before = readAll(def);
    ScriptedPrompt prompt;
    bool reached = false;
    const int code = runPm3(*qApp, program, {QStringLiteral("pm3")}, [&](MainWindow &window) {
        QTimer::singleShot(0, &window, [&] {
            QInterface *frame = window.frame();
            frame->openProject(def);
            frame->switchEditor(QProjectFileType::DefFile);
            QTextEditor *text =
                static_cast<QTextWorkspace *>(frame->workspace(QWorkspaceType::Text))->textEditor();
            if (text) {
                text->setFocus();
                QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
                QTest::keyClicks(text, QStringLiteral("; typed"));
                frame->actions()->action(QStringLiteral("file_save"))->trigger();
                reached = true;
            }
            // the unsaved change is given up at the close (the box's answer: No to saving it)
            closeUnasked(window);
        });
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached);
    EXPECT_EQ(readAll(def), before);
    EXPECT_EQ(readAll(shared), before);
    struct stat a, b;
    ASSERT_EQ(::stat(QFile::encodeName(def).constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino) << "the names were split";
    ASSERT_GE(prompt.boxes.size(), 2);
    // one box says what the save did not write, the file and the reason; the close then asks
    // about the change it keeps
    EXPECT_EQ(prompt.boxes.at(0).title, QStringLiteral("Save"));
    EXPECT_EQ(
        prompt.boxes.at(0).text,
        QStringLiteral("The project was not saved completely; the documents that were not written keep "
                       "their changes.\n%1: it has other names (2 hard links), which would keep the old "
                       "file")
            .arg(def));
    EXPECT_EQ(prompt.boxes.at(1).title, QStringLiteral("Close project"));
}

namespace {

// A run of pm3 as main() makes it, over `program`, whose window closes as soon
// as it shows; the boxes it showed on the way.
QList<ScriptedPrompt::Box> runAndClose(const QString &program, const QString &runtime) {
    const ProgramFolders folders(program, runtime);
    ScriptedPrompt prompt;
    const int code = runPm3(*qApp, program, {QStringLiteral("pm3")}, [&](MainWindow &window) {
        QTimer::singleShot(0, &window, [&window] { closeUnasked(window); });
    });
    EXPECT_EQ(code, 0);
    return prompt.boxes;
}

QString boxesText(const QList<ScriptedPrompt::Box> &boxes) {
    QString all;
    for (const ScriptedPrompt::Box &box : boxes)
        all += box.title + QStringLiteral(": ") + box.text + QLatin1Char('\n');
    return all;
}

} // namespace

// What the configuration's load refused or changed is told in a box once the
// window shows (not only on the terminal): a damaged file with the line and
// column of the damage, one that is no regular file, numbers out of range (one
// past 64 bits included) and names that lead out of their folder, each with
// what is used instead. At the close, a damaged file is kept as config.xml.bad
// and one that is no regular file could not be replaced, which is said too.
TEST(EditorEndToEnd, ConfigurationProblemsAreToldInTheWindow) {
    const QString scratch = QString::fromStdString(tkt::ScratchDir());
    const QString runtime = makeSessionFolder(scratch + QStringLiteral("/runtime"));
    const QByteArray head = "<!DOCTYPE ZWQConfigML>\n<configuration>\n";
    struct Case {
        const char *what;
        std::function<void(const QString &config)> make;
        QStringList said; // in the Configuration box at the start
        QString atClose;  // the title of the box at the close; empty: none
    };
    const QString fallback = QStringLiteral("pm3 starts with its default settings");
    const Case cases[] = {
        {"cut short",
         [&head](const QString &config) { writeAll(config, head + "    <config name=\"undo"); },
         {QStringLiteral("/config.xml, line 3, column 23: "), fallback,
          QStringLiteral("When it closes, the file is kept beside it under a name of its own (")},
         QStringLiteral("Configuration")},
        {"a folder",
         [](const QString &config) { QDir().mkpath(config); },
         {QStringLiteral("/config.xml is not a regular file"), QStringLiteral("leaves the file as it is")},
         QStringLiteral("Settings")},
        {"a link to /dev/zero",
         [](const QString &config) { QFile::link(QStringLiteral("/dev/zero"), config); },
         {QStringLiteral("/config.xml is not a regular file")},
         QStringLiteral("Settings")},
        {"numbers past 32 and 64 bits",
         [&head](const QString &config) {
             writeAll(config, head +
                                  "    <config name=\"max_history\" value=\"9223372036854775808\"/>\n"
                                  "    <config name=\"window_width\" value=\"4294967296\"/>\n"
                                  "    <config name=\"confirm_close\" value=\"false\"/>\n</configuration>\n");
         },
         {QStringLiteral(": max_history 9223372036854775808 is out of range (0 to 1000), using 30"),
          QStringLiteral(": window_width 4294967296 is out of range (0 to 16384), using 580"),
          QStringLiteral("The rest of the configuration is used as it stands.")},
         QString()},
        {"a colour set outside its folder",
         [&head](const QString &config) {
             writeAll(config,
                      head + "    <config name=\"colorset\" value=\"../somefifo\"/>\n</configuration>\n");
         },
         {QStringLiteral(
             ": colorset '../somefifo' is not a plain name (it may not lead out of its folder), using "
             "the preset's")},
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = scratch + QStringLiteral("/app-") + QString::number(&c - cases);
        layOutProgramData(program);
        const QString config = program + QStringLiteral("/config.xml");
        c.make(config);
        const QByteArray before =
            QFileInfo(config).isFile() && !QFileInfo(config).isSymLink() ? readAll(config) : QByteArray();
        const QList<ScriptedPrompt::Box> boxes = runAndClose(program, runtime);
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_EQ(boxes[0].title, QStringLiteral("Configuration"));
        EXPECT_TRUE(
            boxes[0].text.startsWith(QStringLiteral("Some settings of %1 could not be used:").arg(config)))
            << boxes[0].text.toStdString();
        for (const QString &part : c.said)
            EXPECT_TRUE(boxes[0].text.contains(part)) << boxes[0].text.toStdString();
        if (c.atClose.isEmpty()) {
            EXPECT_EQ(boxes.size(), 1) << boxesText(boxes).toStdString();
            continue;
        }
        ASSERT_EQ(boxes.size(), 2) << boxesText(boxes).toStdString();
        EXPECT_EQ(boxes[1].title, c.atClose);
        if (!before.isEmpty()) {
            EXPECT_EQ(readAll(config + QStringLiteral(".bad")), before);
        }
    }
}

// A window over a program folder whose settings another pm3 holds says so
// when it shows, naming the holder, and writes none of the settings files.
TEST(EditorEndToEnd, ASecondWindowOverTheFolderSaysItKeepsNoSettings) {
    const QString scratch = QString::fromStdString(tkt::ScratchDir());
    const QString runtime = makeSessionFolder(scratch + QStringLiteral("/runtime"));
    const QString program = scratch + QStringLiteral("/app");
    layOutProgramData(program);
    const QByteArray config = "<!DOCTYPE ZWQConfigML>\n<configuration>\n    <config name=\"undo";
    writeAll(program + QStringLiteral("/config.xml"), config);
    const QByteArray shortcuts = readAll(program + QStringLiteral("/shortcuts.xml"));
    QLockMarker holder(program + QStringLiteral("/settings.lock"), 0644);
    ASSERT_EQ(holder.take("4242\nmaker\nworkshop\n"), QLockMarker::Taken);

    const QList<ScriptedPrompt::Box> boxes = runAndClose(program, runtime);
    ASSERT_EQ(boxes.size(), 2) << boxesText(boxes).toStdString();
    EXPECT_EQ(boxes[0].title, QStringLiteral("Configuration"));
    EXPECT_TRUE(
        boxes[0].text.endsWith(QStringLiteral("pm3 starts with its default settings and leaves the file as "
                                              "it is.")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].title, QStringLiteral("Settings"));
    EXPECT_TRUE(
        boxes[1].text.startsWith(QStringLiteral("Another pm3 (process 4242 of maker on workshop) is using "
                                                "the settings of %1.")
                                     .arg(program)))
        << boxes[1].text.toStdString();
    EXPECT_EQ(readAll(program + QStringLiteral("/config.xml")), config);
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/config.xml.bad")));
    EXPECT_EQ(readAll(program + QStringLiteral("/shortcuts.xml")), shortcuts);
    EXPECT_FALSE(QFile::exists(program + QStringLiteral("/history.xml")));
}

// Something that is no lock file in the place of the settings lock (a folder, a
// FIFO, a link): no window can tell whether another writes the settings, so
// each says so when it shows, naming what lies there, and none writes the
// settings files when it closes (a second window after the first included).
TEST(EditorEndToEnd, WindowsOverALockTheyCannotUseSayItAndKeepNoSettings) {
    const QString scratch = QString::fromStdString(tkt::ScratchDir());
    const QString runtime = makeSessionFolder(scratch + QStringLiteral("/runtime"));
    const QString elsewhere = scratch + QStringLiteral("/elsewhere.lock");
    writeAll(elsewhere, "kept\n");
    std::unique_ptr<FifoGuard> fifo;
    struct Case {
        const char *what;
        std::function<void(const QString &lock)> make;
        const char *lies;
    };
    const Case cases[] = {
        {"a folder", [](const QString &lock) { QDir().mkpath(lock); }, "is a folder"},
        {"a FIFO", [&fifo](const QString &lock) { fifo = std::make_unique<FifoGuard>(lock); }, "is a FIFO"},
        {"a link", [&elsewhere](const QString &lock) { QFile::link(elsewhere, lock); }, "is a symbolic link"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = scratch + QStringLiteral("/app-") + QString::number(&c - cases);
        layOutProgramData(program);
        const QString lock = program + QStringLiteral("/settings.lock");
        c.make(lock);
        // a configuration the close would write again (confirm_close changes before it)
        const QByteArray config = "<!DOCTYPE ZWQConfigML>\n<configuration>\n"
                                  "    <config name=\"undo_limit\" value=\"12\"/>\n</configuration>\n";
        writeAll(program + QStringLiteral("/config.xml"), config);
        const QByteArray shortcuts = readAll(program + QStringLiteral("/shortcuts.xml"));
        for (int window = 1; window <= 2; ++window) {
            SCOPED_TRACE(window);
            const QList<ScriptedPrompt::Box> boxes = runAndClose(program, runtime);
            EXPECT_EQ(readAll(program + QStringLiteral("/config.xml")), config);
            EXPECT_EQ(readAll(program + QStringLiteral("/shortcuts.xml")), shortcuts);
            EXPECT_FALSE(QFile::exists(program + QStringLiteral("/history.xml")));
            ASSERT_EQ(boxes.size(), 1) << boxesText(boxes).toStdString();
            EXPECT_EQ(boxes[0].title, QStringLiteral("Settings"));
            EXPECT_TRUE(boxes[0].text.startsWith(
                QStringLiteral("The settings lock %1 %2, not a lock file pm3 can use, so pm3 cannot tell "
                               "whether another pm3 is using the settings of %3. This window reads them but "
                               "does not save them")
                    .arg(lock, QLatin1String(c.lies), program)))
                << boxes[0].text.toStdString();
        }
        EXPECT_FALSE(QFileInfo(lock).isFile() && !QFileInfo(lock).isSymLink()) << "left as it was";
    }
    EXPECT_FALSE(fifo->waited());
    EXPECT_EQ(readAll(elsewhere), QByteArray("kept\n"));
}
