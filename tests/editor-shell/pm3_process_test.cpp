// The shipped pm3 as a process, over a program folder and a runtime folder of
// the test's own: the palette-editor switch, a second instance handing its
// file to the running one, two arguments that hand nothing over, a file
// handed to an instance that goes away before taking it, and a handed file
// opened by the running instance and kept in its history. Each test runs the
// program on a virtual X display of its own, so that windows of tests running
// side by side never cover each other.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <functional>
#include <memory>
#include <unistd.h>

#include "editor/shell/startup/qsingleinstance.h"
#include "tests/common/virtualdisplay.h"
#include "tests/common/tool_runner.h"
#include "tests/editor-shell/mainwindow_support.h"
#include "tests/editor-common/xdotool.h"
#include "tests/editor-ui/golden_support.h"

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Pm3Process : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        here = QString::fromStdString(tkt::ScratchDir());
        display = std::make_unique<VirtualDisplay>(96, (here + "/xvfb.log").toStdString());
        ASSERT_FALSE(display->name().empty()) << "no virtual X display";
        previousDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", QByteArray::fromStdString(display->name()));
        app = here + "/app";
        layOutProgramData(app);
        // The program's folder is where its executable lies: a hard link of the built one.
        if (::link(TK_BIN_DIR "/pm3", (app + "/pm3").toLocal8Bit().constData()) != 0)
            ASSERT_TRUE(QFile::copy(QStringLiteral(TK_BIN_DIR "/pm3"), app + "/pm3"));
        runtime = here + "/runtime";
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(here, QFile::permissions(here) | QFile::ReadOwner | QFile::WriteOwner);
        handoff = runtime + "/pm3/open.pm3";
        document = here + "/hero.def";
        ASSERT_TRUE(QFile(document).open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        for (auto &p : running) {
            p->kill();
            p->waitForFinished(5000);
        }
        running.clear();
        if (display) {
            display.reset();
            qputenv("DISPLAY", previousDisplay);
        }
    }

    // The program's environment: its runtime folder and the display's platform. No OpenGL
    // integration: the program draws nothing with OpenGL here, and the software OpenGL driver Qt
    // would load for it keeps an allocation it never frees, unloaded before the leak check can
    // name it.
    tkt::ToolOptions options() const {
        tkt::ToolOptions o;
        o.env = {"XDG_RUNTIME_DIR=" + runtime.toStdString(), "QT_QPA_PLATFORM=xcb",
                 "QT_XCB_GL_INTEGRATION=none"};
        o.timeoutSeconds = 60;
        return o;
    }
    QProcess *start(const QStringList &args) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const std::string &set : options().env) {
            const size_t eq = set.find('=');
            env.insert(QString::fromStdString(set.substr(0, eq)), QString::fromStdString(set.substr(eq + 1)));
        }
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(here);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(app + "/pm3", args);
        running.emplace_back(p);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    bool markerHeld() const { return QSingleInstance(runtime + "/pm3").heldByAnyone(); }
    // The process's main window once it is shown (empty when it is not within a minute).
    QString mainWindowOf(QProcess *p) {
        QString window;
        waitFor(
            [&] {
                window = xdotool({"search", "--all", "--onlyvisible", "--pid",
                                  QString::number(p->processId()), "--name", "^Nemquist Pelmora$"})
                             .split('\n', Qt::SkipEmptyParts)
                             .value(0);
                return !window.isEmpty();
            },
            60000);
        return window;
    }
    // The window's picture once painting has settled (two grabs in a row alike), or the last
    // one taken when it has not within ten seconds.
    QImage settledPicture(const QString &window) {
        const QString file = here + "/grab.png";
        QImage picture, last;
        for (int i = 0; i < 40 && (picture.isNull() || picture != last); ++i) {
            QThread::msleep(250);
            last = picture;
            QFile::remove(file);
            if (QProcess::execute(TK_BIN_DIR "/pm3_test_window_grab", {window, file}) != 0) return QImage();
            picture = QImage(file).convertToFormat(QImage::Format_RGB32);
        }
        return picture;
    }
    tkt::ToolRun runToEnd(const std::vector<std::string> &args) {
        return tkt::RunTool((app + "/pm3").toStdString(), args, here.toStdString(), options());
    }

    QString here, app, runtime, handoff, document;
    std::unique_ptr<VirtualDisplay> display;
    QByteArray previousDisplay;
    std::vector<std::unique_ptr<QProcess>> running;
};

} // namespace

// "-ape" shows the advanced palette editor and no main window, and the
// program ends with the dialog, writing no configuration.
TEST_F(Pm3Process, PaletteEditorSwitchShowsTheDialogAloneAndEndsWithIt) {
    QProcess *p = start({"-ape"});
    QString id;
    ASSERT_TRUE(waitFor(
        [&] {
            id = xdotool({"search", "--onlyvisible", "--name", "^Advanced palette editor$"}).trimmed();
            return !id.isEmpty() && !id.contains('\n');
        },
        60000))
        << "the dialog never came up";
    const QStringList shown = xdotool({"search", "--onlyvisible", "--pid", QString::number(p->processId())})
                                  .split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(shown, QStringList({id})) << "the dialog is the program's only window";

    // its picture, once painting has settled
    const QImage picture = settledPicture(id);
    ASSERT_FALSE(picture.isNull()) << "the dialog's picture could not be taken";
    goldentest::expectGolden(picture, "pm3_ape");

    xdotool({"windowfocus", "--sync", id});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(p->waitForFinished(30000)) << "the program did not end with its dialog";
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(app + "/config.xml"));
    EXPECT_FALSE(QFile::exists(app + "/history.xml"));
}

TEST_F(Pm3Process, ASecondInstanceHandsItsFileToTheRunningOne) {
    QProcess *first = start({});
    ASSERT_TRUE(waitFor([&] { return markerHeld(); }, 60000)) << "the first instance never took the marker";

    QElapsedTimer clock;
    clock.start();
    const tkt::ToolRun second = runToEnd({document.toStdString()});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(first->state(), QProcess::Running);
    // The record went through the hand-off file (the running instance may have taken it already).
    EXPECT_TRUE(readAll(handoff).isEmpty() || readAll(handoff) == document.toLocal8Bit() + "\n")
        << readAll(handoff).constData();

    // Two arguments: nothing is handed over, a window of its own starts.
    QFile(handoff).resize(0);
    QProcess *third = start({document, document});
    EXPECT_FALSE(mainWindowOf(third).isEmpty()) << "no window of its own";
    EXPECT_EQ(third->state(), QProcess::Running);
    EXPECT_TRUE(readAll(handoff).isEmpty());
}

TEST_F(Pm3Process, AHandOffNobodyTakesIsOpenedByTheHandingProcess) {
    // An instance holds the marker, then goes away without taking the file.
    auto holder = std::make_unique<QSingleInstance>(runtime + "/pm3");
    ASSERT_TRUE(holder->acquire());
    QProcess *p = start({document});
    ASSERT_TRUE(waitFor([&] { return !readAll(handoff).isEmpty(); }, 60000)) << "nothing was handed over";
    holder.reset();
    // The handing process takes the marker and runs the editor itself.
    EXPECT_TRUE(waitFor([&] { return markerHeld(); }, 60000));
    EXPECT_FALSE(mainWindowOf(p).isEmpty()) << "the handing process shows no window";
    EXPECT_EQ(p->state(), QProcess::Running);
}

TEST_F(Pm3Process, AHandOffThatCannotBeWrittenIsAFailure) {
    QSingleInstance holder(runtime + "/pm3");
    ASSERT_TRUE(holder.acquire());
    ASSERT_TRUE(QDir().mkpath(handoff)); // not a file: the record cannot be appended
    const tkt::ToolRun run = runToEnd({document.toStdString()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Cannot write"), std::string::npos) << run.err;
}

// The hand-off from end to end: a first pm3 opens a character, a second start
// with another character hands it over and ends; the first opens it in a tab
// of its own and keeps it in the recent files it writes when it closes.
TEST_F(Pm3Process, AHandedFileOpensInTheRunningInstanceAndGoesIntoItsHistory) {
    // Closing asks nothing, so that Ctrl+Q ends the program.
    tarkoModel()->loadDefaults();
    tarkoModel()->settings["confirm_close"] = false;
    ASSERT_TRUE(tarkoModel()->save(app + "/config.xml"));
    const QString hero = here + "/hero.def", villain = here + "/villain.def";
    for (const QString &path : {hero, villain}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Info]\nname = \"" + QFileInfo(path).baseName().toLatin1() + "\"\n\n[Files]\n");
    }
    QProcess *first = start({hero});
    ASSERT_TRUE(waitFor([&] { return markerHeld(); }, 60000)) << "the first instance never took the marker";
    const QString window = mainWindowOf(first);
    ASSERT_FALSE(window.isEmpty()) << "no window of the first instance";
    const QImage before = settledPicture(window);
    ASSERT_FALSE(before.isNull());

    const tkt::ToolRun second = runToEnd({villain.toStdString()});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    // The running instance takes the record and opens the file: its window shows a project more.
    EXPECT_TRUE(waitFor([&] { return readAll(handoff).isEmpty(); }, 30000)) << readAll(handoff).constData();
    QImage after;
    EXPECT_TRUE(waitFor(
        [&] {
            after = settledPicture(window);
            return !after.isNull() && after != before;
        },
        60000))
        << "the running instance's window did not change";
    EXPECT_EQ(first->state(), QProcess::Running);

    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"),
                                                            window, QStringLiteral("ctrl+q")}),
              0);
    ASSERT_TRUE(first->waitForFinished(60000)) << "Ctrl+Q did not end the first instance";
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    const QByteArray history = readAll(app + "/history.xml");
    EXPECT_TRUE(history.contains("<entry file=\"" + villain.toLocal8Bit() + "\"/>")) << history.constData();
    EXPECT_TRUE(history.contains("<entry file=\"" + hero.toLocal8Bit() + "\"/>")) << history.constData();
}
