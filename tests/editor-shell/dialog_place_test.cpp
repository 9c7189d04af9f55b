// Where the editor's dialogs open, on a large screen (1600 x 1000, a virtual X
// server of the test's own) with the main window away from the screen's
// middle: every dialog and window opens centred over the main window, those
// the menus open and the boxes of the program's prompt as well; a dialog the
// user moved keeps its place the next time it is shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <memory>

#include "editor/shell/qmessageboxprompt.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-common/xdisplayenvironment.h"
#include "tests/editor-shell/every_dialog.h"
#include "tests/editor-shell/mainwindow_support.h"

namespace {

::testing::Environment *const largeScreen =
    ::testing::AddGlobalTestEnvironment(new XDisplayEnvironment("editor-place", false, "1600x1000x24"));

// The window as a first start makes it, then moved towards the screen's top
// left corner (as a user leaves it), so that its middle is not the screen's.
struct PlacedWindow {
    ScriptedPrompt prompt;
    ProgramSetup program;
    std::unique_ptr<MainWindow> window;
    QInterface *frame = nullptr;

    PlacedWindow() {
        MainWindowStart start;
        start.firstStart = true;
        window = std::make_unique<MainWindow>(start);
        frame = window->frame();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->move(60, 40);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry().topLeft() == QPoint(60, 40); }, 5000));
    }
    QAction *action(const char *name) const { return frame->actions()->findAction(QLatin1String(name)); }
};

// How far the middle of `w` lies from the middle of the main window, or an
// empty text when it lies on it (within the pixel that halving an odd size
// leaves).
QString offCentre(const char *name, const QWidget *w, const QWidget *window) {
    const QPoint away = w->geometry().center() - window->geometry().center();
    if (qAbs(away.x()) <= 1 && qAbs(away.y()) <= 1) return QString();
    return QStringLiteral("%1: %2x%3 at %4,%5, its middle %6,%7 from the window's")
        .arg(QLatin1String(name))
        .arg(w->width())
        .arg(w->height())
        .arg(w->x())
        .arg(w->y())
        .arg(away.x())
        .arg(away.y());
}

} // namespace

TEST(DialogPlace, EveryDialogOpensCentredOverTheWindow) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    PlacedWindow w;
    QWidget *window = w.window.get();
    ASSERT_NE(window->geometry().center(), QRect(0, 0, 1600, 1000).center());
    QMap<QString, QString> paths;
    QStringList faults;
    for (const NamedWindow &d : everyDialog(window, w.frame->current(), paths, w.program.folder)) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<QWidget> dialog(d.make());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        const QString fault = offCentre(d.name, dialog.get(), window);
        if (!fault.isEmpty()) faults << fault;
        dialog->close();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The dialogs as the user opens them: the calculator from the View menu, the
// about box from the Help menu, and a question of the program's own prompt
// (a box without a parent) over the window the user works in. The calculator,
// moved by the user, opens where it was left.
TEST(DialogPlace, WhatTheMenusAndThePromptOpenComesOverTheWindow) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    PlacedWindow w;
    QWidget *window = w.window.get();
    QApplication::setActiveWindow(window);
    QStringList faults;

    w.action("view_calculator")->trigger();
    auto *calculator = window->findChild<Calculator *>();
    ASSERT_NE(calculator, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calculator));
    const QString fault = offCentre("calculator", calculator, window);
    if (!fault.isEmpty()) faults << fault;
    calculator->move(900, 700);
    calculator->close();
    w.action("view_calculator")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calculator));
    EXPECT_EQ(calculator->pos(), QPoint(900, 700));
    calculator->close();
    QApplication::setActiveWindow(window);

    bool aboutShown = false;
    whenModal<AboutDlg>([&](AboutDlg *about) {
        aboutShown = true;
        const QString fault = offCentre("about", about, window);
        if (!fault.isEmpty()) faults << fault;
        about->reject();
    });
    w.action("help_about")->trigger();
    EXPECT_TRUE(aboutShown);

    // the program's own prompt, as main() installs it
    QMessageBoxPrompt boxes;
    bool boxShown = false;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        boxShown = true;
        const QString fault = offCentre("message box", box, window);
        if (!fault.isEmpty()) faults << fault;
        box->done(QMessageBox::No);
    });
    boxes.ask(QUserPrompt::Question, QStringLiteral("Question"), QStringLiteral("Go on?"),
              QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::No);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}
