// What the window tells the user where a command has nothing to show: the
// reference documentation that cannot be opened says why in a box, the Issues
// box of a project without problems says so, and the action list shows the
// commands that cannot be used greyed, as the menus do.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QListView>
#include <QTest>

#include "editor/editors/common/shareddialogs.h"
#include "editor/model/qmessages.h"
#include "editor/project/qproject.h"
#include "editor/settings/qactionmanager.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/mainwindow_support.h"

namespace {

// Runs `act` with a search path that finds no program (no web browser either),
// the variables that could name one left out.
template <class F> void withoutPrograms(F act) {
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER"),
                     preferred = qgetenv("DEFAULT_BROWSER");
    const QString empty = QDir::currentPath() + "/no-programs";
    QDir().mkpath(empty);
    qputenv("PATH", empty.toLocal8Bit());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    act();
    qputenv("PATH", path);
    if (!browser.isEmpty()) qputenv("BROWSER", browser);
    if (!preferred.isEmpty()) qputenv("DEFAULT_BROWSER", preferred);
}

} // namespace

// Help, Reference Documentation: a page that is missing, and a page that no browser can show,
// each say why in a box that names the page.
TEST(WindowReplies, ReferenceDocumentationThatCannotOpenSaysWhy) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    MainWindow window;
    QAction *docs = window.frame()->actions()->findAction("ref_docs");
    ASSERT_NE(docs, nullptr);
    const QString page = program.folder + "/docs/en-us/index.html";

    docs->trigger();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Reference Documentation"));
    EXPECT_EQ(
        prompt.boxes[0].text,
        QStringLiteral("The reference documentation cannot be shown: the file %1 does not exist.").arg(page));

    prompt.boxes.clear();
    QDir().mkpath(QFileInfo(page).path());
    ASSERT_TRUE(tkt::WriteFile(page.toStdString(), "<html><body>Reference</body></html>\n"));
    withoutPrograms([&] { docs->trigger(); });
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_EQ(
        prompt.boxes[0].text,
        QStringLiteral("The reference documentation cannot be shown: no web browser was found to open %1. "
                       "Install a browser, or open the file in one yourself.")
            .arg(page));
}

// F7 on a project without problems: the Issues box says that there are none; once the project
// has one, the box lists it.
TEST(WindowReplies, TheIssuesBoxOfAProjectWithoutProblemsSaysSo) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    MainWindow window;
    window.show();
    QInterface *frame = window.frame();
    frame->actions()->findAction("file_check_errors")->trigger();
    auto *issues = window.findChild<ErrorDlg *>();
    ASSERT_NE(issues, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(issues));
    EXPECT_EQ(frame->current()->messages()->rowCount(), 0);
    auto *none = issues->findChild<QLabel *>(QStringLiteral("noIssues"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isVisible());
    EXPECT_EQ(none->text(), QStringLiteral("No issues found: the project has no errors and no warnings."));
    EXPECT_FALSE(issues->list()->isVisible());

    QMessages found(0, frame->current()->messages());
    found.add(1, QStringLiteral("a warning"));
    frame->current()->messages()->recount();
    QApplication::processEvents();
    EXPECT_FALSE(none->isVisible());
    EXPECT_TRUE(issues->list()->isVisible());
    EXPECT_EQ(issues->list()->model()->rowCount(), 1);
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// The sounds editor of an empty project: Delete and Play have no sound to act on. Their rows in
// the action list are drawn greyed (as the row of an available command is not), a click on them
// does nothing, and they come back to life with the command.
TEST(WindowReplies, TheActionListGreysTheCommandsThatCannotBeUsed) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    tarkoModel()->settings["show_actions"] = true;
    MainWindow window;
    window.show();
    QInterface *frame = window.frame();
    frame->switchEditor(QProjectFileType::SndFile);
    auto *list = window.findChild<QListView *>(QStringLiteral("actList"));
    ASSERT_NE(list, nullptr);
    if (!list->isVisible()) frame->actions()->findAction("view_actions")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QActionList *rows = frame->actions()->contextList();
    auto rowOf = [&](const char *name) {
        for (int r = 0; r < rows->rowCount(); ++r)
            if (QActionInfo::of(rows->actionAt(r))->name == QLatin1String(name)) return r;
        return -1;
    };
    auto picture = [&](int row) {
        const QModelIndex index = rows->index(row);
        list->scrollTo(index);
        QApplication::processEvents();
        return list->viewport()
            ->grab(list->visualRect(index))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // the darkest pixel of a row: its text
    auto darkest = [](const QImage &image) {
        int least = 255 * 3;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                least = std::min(least, qRed(p) + qGreen(p) + qBlue(p));
            }
        return least;
    };
    for (const char *name : {"snd_delete", "snd_play"}) {
        SCOPED_TRACE(name);
        const int row = rowOf(name);
        ASSERT_GE(row, 0);
        QAction *command = rows->actionAt(row);
        ASSERT_FALSE(command->isEnabled());
        const QImage greyed = picture(row);
        int triggered = 0;
        QObject::connect(command, &QAction::triggered, [&] { ++triggered; });
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(rows->index(row)).center());
        EXPECT_EQ(triggered, 0);

        command->setEnabled(true);
        const QImage usable = picture(row);
        EXPECT_NE(greyed, usable);
        EXPECT_GT(darkest(greyed), darkest(usable) + 60) << "the greyed row's text is no lighter";
        command->setEnabled(false);
        EXPECT_EQ(picture(row), greyed);
    }
    EXPECT_TRUE(prompt.boxes.isEmpty());
}
