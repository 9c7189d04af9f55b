// The shipped pm3 as a process, over a program folder and a runtime folder of
// the test's own: the palette-editor switch, a second instance handing its
// file to the running one, two arguments that hand nothing over, and the
// hand-off in each case that could lose a file: a fresh runtime folder, a
// marker left by a killed instance, an instance that goes away or takes
// nothing within the wait, a hand-off file that cannot be written, and two
// users. Each test runs the program on a virtual X display of its own, so that
// windows of tests running side by side never cover each other.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <functional>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

#include "editor/shell/startup/qsingleinstance.h"
#include "tests/common/virtualdisplay.h"
#include "tests/common/tool_runner.h"
#include "tests/editor-shell/mainwindow_support.h"
#include "tests/editor-common/xdotool.h"
#include "tests/editor-ui/golden_support.h"
#include "tests/editor-common/qtfiles.h"

namespace {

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
        if (::link(TK_BIN_DIR "/pm3", (app + "/pm3").toLocal8Bit().constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(TK_BIN_DIR "/pm3"), app + "/pm3"));
        }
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
    // The process's main window once the program has drawn it and waits for events: its
    // picture has settled and shows more than one colour (empty when it does not within two
    // minutes). A start that hands a file over gives the running instance ten seconds to take
    // it, which an instance still starting on a busy machine can miss.
    QString readyWindowOf(QProcess *p) {
        const QString window = mainWindowOf(p);
        if (window.isEmpty()) return QString();
        const bool drawn = waitFor(
            [&] {
                const QImage picture = settledPicture(window);
                if (picture.isNull()) return false;
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x)
                        if (picture.pixel(x, y) != picture.pixel(0, 0)) return true;
                return false;
            },
            60000);
        return drawn ? window : QString();
    }
    // Closing asks nothing, so that Ctrl+Q ends the program.
    void quietClose(const QString &folder) {
        tarkoModel()->loadDefaults();
        tarkoModel()->settings["confirm_close"] = false;
        ASSERT_TRUE(tarkoModel()->save(folder + "/config.xml"));
    }
    // A definition of a character named after the file, in the test's folder or in `folder`.
    QString character(const QString &name, const QString &folder = QString()) {
        const QString path = (folder.isEmpty() ? here : folder) + "/" + name + ".def";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Info]\nname = \"" + name.toLatin1() + "\"\n\n[Files]\n");
        return path;
    }
    // The first window of the process with this title, once it is there.
    static QString windowOf(QProcess *p, const QString &title, int ms = 60000) {
        QString id;
        waitFor(
            [&] {
                id = xdotool({"search", "--all", "--pid", QString::number(p->processId()), "--name",
                              "^" + title + "$"})
                         .split('\n')
                         .value(0);
                return !id.isEmpty();
            },
            ms);
        return id;
    }
    // Ends the program by Ctrl+Q and gives the recent files it wrote into `folder`.
    QByteArray quitAndReadHistory(QProcess *p, const QString &folder) {
        const QString window = windowOf(p, "Nemquist Pelmora");
        EXPECT_FALSE(window.isEmpty()) << "no main window";
        // the keys go to the window in focus, as a person's do
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "ctrl+q"});
        EXPECT_TRUE(p->waitForFinished(60000)) << "Ctrl+Q did not end the program";
        EXPECT_EQ(p->exitCode(), 0);
        return readAll(folder + "/history.xml");
    }
    // The visible windows of the process titled `title`.
    static QStringList shownWindows(QProcess *p, const QString &title) {
        return xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()),
                        "--name", "^" + title + "$"})
            .split('\n', Qt::SkipEmptyParts);
    }
    // Answers the message box of the process titled `title` with one Return, once it shows
    // and has the keyboard; true when it came and went. Qt gives a key to the window that has
    // its focus: a key sent before the box has it, or after the box has gone, would reach the
    // main window (a line break in the editor, and a question when the program closes).
    static bool closeBox(QProcess *p, const QString &title) {
        QString box;
        if (!waitFor(
                [&] {
                    const QStringList boxes = shownWindows(p, title);
                    box = boxes.value(0);
                    return boxes.size() == 1 && xdotool({"getwindowfocus"}).trimmed() == box;
                },
                90000))
            return false;
        xdotool({"key", "--window", box, "Return"});
        return waitFor([&] { return shownWindows(p, title).isEmpty(); }, 30000);
    }
    static QByteArray entry(const QString &path) { return "<entry file=\"" + path.toLocal8Bit() + "\"/>"; }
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
    ASSERT_FALSE(readyWindowOf(first).isEmpty()) << "the first instance never drew its window";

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

// A hand-off that cannot be written: the start opens its file in a window of
// its own and says why, in the window and on the terminal.
TEST_F(Pm3Process, AHandOffThatCannotBeWrittenOpensTheFileHereAndSaysWhy) {
    quietClose(app);
    QSingleInstance holder(runtime + "/pm3");
    ASSERT_TRUE(holder.acquire());
    ASSERT_TRUE(QDir().mkpath(handoff)); // not a file: the record cannot be appended
    const QString hero = character("hero");
    QProcess *p = start({hero});
    ASSERT_TRUE(closeBox(p, "Open")) << "no message in the window";
    EXPECT_TRUE(quitAndReadHistory(p, app).contains(entry(hero)));
}

// A file of the user's at the hand-off file's name (a second name of it, a hard link) is not the
// program's own: a first start, which empties the hand-off file it finds, leaves it as it was, and
// a later start while another instance runs hands nothing through it: it opens its file in a
// window of its own and says why.
TEST_F(Pm3Process, AFileOfTheUsersAtTheHandOffNameIsNeverEmptied) {
    quietClose(app);
    ASSERT_TRUE(QDir().mkpath(runtime + "/pm3"));
    const QString notes = here + "/notes.txt";
    const QByteArray kept = "33 bytes of the user's own notes\n";
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kept);
    }
    ASSERT_EQ(::link(QFile::encodeName(notes).constData(), QFile::encodeName(handoff).constData()), 0);
    QProcess *first = start({});
    ASSERT_FALSE(readyWindowOf(first).isEmpty()) << "the first start shows no window";
    EXPECT_EQ(readAll(notes), kept);
    quitAndReadHistory(first, app);
    QSingleInstance holder(runtime + "/pm3");
    ASSERT_TRUE(holder.acquire());
    const QString hero = character("hero");
    QProcess *second = start({hero});
    ASSERT_TRUE(closeBox(second, "Open")) << "no message in the window";
    EXPECT_TRUE(quitAndReadHistory(second, app).contains(entry(hero)));
    EXPECT_EQ(readAll(notes), kept);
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
    const QString window = readyWindowOf(first);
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

// The running instance started in a fresh runtime folder (as after a login:
// no hand-off file yet) takes the files later starts hand over.
TEST_F(Pm3Process, AFreshRuntimeFolderTakesHandOffs) {
    quietClose(app);
    ASSERT_FALSE(QFile::exists(runtime + "/pm3"));
    QProcess *first = start({});
    ASSERT_FALSE(readyWindowOf(first).isEmpty()) << "the first instance shows no window";
    const QString villain = character("villain");
    const tkt::ToolRun second = runToEnd({villain.toStdString()});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err.find("did not take"), std::string::npos) << second.err;
    EXPECT_TRUE(quitAndReadHistory(first, app).contains(entry(villain)));
}

// A marker left by an instance that was killed: the next start with a file
// becomes the running instance, opens its file and takes later hand-offs.
TEST_F(Pm3Process, AMarkerLeftByACrashIsTakenOver) {
    quietClose(app);
    QProcess *crashed = start({});
    ASSERT_TRUE(waitFor([&] { return markerHeld(); }, 60000));
    ASSERT_FALSE(windowOf(crashed, "Nemquist Pelmora").isEmpty());
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(runtime + "/pm3/Pelmora3.lock")) << "the killed instance leaves its marker";
    EXPECT_FALSE(markerHeld());

    const QString hero = character("hero"), villain = character("villain");
    QProcess *next = start({hero});
    ASSERT_TRUE(waitFor([&] { return markerHeld(); }, 60000)) << "the next start did not take the marker";
    ASSERT_FALSE(readyWindowOf(next).isEmpty());
    const tkt::ToolRun handing = runToEnd({villain.toStdString()});
    EXPECT_EQ(handing.exitCode, 0) << handing.err;
    const QByteArray history = quitAndReadHistory(next, app);
    EXPECT_TRUE(history.contains(entry(hero))) << history.constData();
    EXPECT_TRUE(history.contains(entry(villain))) << history.constData();
}

// A running instance that takes nothing within the wait: the new start opens
// the file in a window of its own, says so, and leaves no record behind.
TEST_F(Pm3Process, AHandOffNobodyTakesInTimeOpensInTheNewStart) {
    quietClose(app);
    QSingleInstance holder(runtime + "/pm3"); // alive, but never reads the file
    ASSERT_TRUE(holder.acquire());
    const QString hero = character("hero");
    QProcess *p = start({hero});
    // The start waits for the running instance first: its record waits in the hand-off file
    // while no message shows yet.
    bool waited = false;
    ASSERT_TRUE(waitFor(
        [&] {
            const bool pending = holder.isPending(hero), box = !shownWindows(p, "Open").isEmpty();
            waited = waited || (pending && !box);
            return box;
        },
        90000))
        << "no message in the window";
    EXPECT_TRUE(waited) << "the start did not wait for the running instance";
    ASSERT_TRUE(closeBox(p, "Open")) << "no message in the window";
    EXPECT_FALSE(holder.isPending(hero)) << "the record stays behind";
    EXPECT_TRUE(quitAndReadHistory(p, app).contains(entry(hero)));
}

// Two users on one machine sharing the temporary folder (no runtime folder):
// each has a running instance of their own, and hand-offs go to their own.
TEST_F(Pm3Process, TwoUsersEachHaveTheirOwnInstance) {
    if (getuid() != 0) GTEST_SKIP() << "needs root, to run the second user's pm3 as nobody";
    const QStringList asNobody = {"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    auto nobodyEnters = [&](const QString &folder) {
        return QProcess::execute("setpriv", asNobody + QStringList({"test", "-x", folder})) == 0;
    };
    // The other user's program folder and files, and the temporary folder the two share, lie in
    // the test's own folder, which that user must be able to reach: a build in a home folder of
    // mode 700 keeps them out, and the test writes nowhere else.
    ASSERT_EQ(::chmod(here.toLocal8Bit().constData(), 0755), 0);
    const QString shared = here;
    if (!nobodyEnters(here))
        GTEST_SKIP() << "needs a build folder other users can enter, to run the second user's pm3 from it: "
                     << "nobody cannot enter " << here.toStdString();
    const QString temp = shared + "/tmp";
    ASSERT_TRUE(QDir().mkpath(temp));
    ASSERT_EQ(::chmod(temp.toLocal8Bit().constData(), 01777), 0);
    const QString other = shared + "/other";
    layOutProgramData(other);
    if (::link(TK_BIN_DIR "/pm3", (other + "/pm3").toLocal8Bit().constData()) != 0) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TK_BIN_DIR "/pm3"), other + "/pm3"));
    }
    quietClose(app);
    quietClose(other);
    const QString hero = character("hero"), villain = character("villain", shared),
                  ghost = character("ghost", shared);
    for (const QString &f : {villain, ghost})
        ASSERT_EQ(::chmod(f.toLocal8Bit().constData(), 0644), 0);
    // The leak check reads its suppressions when the program ends: the other user reads a copy.
    QProcessEnvironment theirEnv = QProcessEnvironment::systemEnvironment();
    QString lsan = theirEnv.value("LSAN_OPTIONS");
    const QRegularExpression suppressions(QStringLiteral("(^|:)suppressions=([^:]*)"));
    const QRegularExpressionMatch named = suppressions.match(lsan);
    if (named.hasMatch()) {
        ASSERT_TRUE(QFile::copy(named.captured(2), other + "/lsan.supp")) << named.captured(2).toStdString();
        lsan.replace(named.capturedStart(2), named.capturedLength(2), other + "/lsan.supp");
        theirEnv.insert("LSAN_OPTIONS", lsan);
    }
    ASSERT_EQ(QProcess::execute("chown", {"-R", "nobody:nogroup", other}), 0);

    auto startAs = [&](bool nobody, const QString &file) {
        auto *p = new QProcess;
        QProcessEnvironment env = nobody ? theirEnv : QProcessEnvironment::systemEnvironment();
        env.remove("XDG_RUNTIME_DIR");
        env.insert("TMPDIR", temp);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_XCB_GL_INTEGRATION", "none");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(nobody ? other : here);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList args = file.isEmpty() ? QStringList() : QStringList({file});
        if (nobody)
            p->start("setpriv", asNobody + QStringList({other + "/pm3"}) + args);
        else
            p->start(app + "/pm3", args);
        running.emplace_back(p);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    };
    QProcess *mine = startAs(false, hero);
    ASSERT_FALSE(readyWindowOf(mine).isEmpty());
    // The other user's start does not hand its file to this user's window.
    QProcess *theirs = startAs(true, villain);
    ASSERT_FALSE(readyWindowOf(theirs).isEmpty()) << "the other user got no window";
    QProcess *theirSecond = startAs(true, ghost);
    ASSERT_TRUE(theirSecond->waitForFinished(60000)) << "the other user's second start did not hand over";
    EXPECT_EQ(theirSecond->exitCode(), 0);

    const QByteArray myHistory = quitAndReadHistory(mine, app);
    EXPECT_TRUE(myHistory.contains(entry(hero))) << myHistory.constData();
    EXPECT_FALSE(myHistory.contains(entry(villain))) << myHistory.constData();
    const QByteArray theirHistory = quitAndReadHistory(theirs, other);
    EXPECT_TRUE(theirHistory.contains(entry(villain))) << theirHistory.constData();
    EXPECT_TRUE(theirHistory.contains(entry(ghost))) << theirHistory.constData();
    EXPECT_TRUE(QFileInfo(temp + QString("/pm3-%1").arg(getuid())).isDir());
    EXPECT_TRUE(QFileInfo(temp + "/pm3-65534").isDir());
}

// The first start (no configuration saved yet) on a 1024 x 768 screen: the
// window fits the screen, every menu stands in the menu bar and the action
// list is docked on the right.
// On a display without a session bus pm3 never has D-Bus start one (which it
// then waited for, seconds before the window showed): a dbus-launch on the
// path, which would take its time, is never run, and the window shows.
TEST_F(Pm3Process, WithoutASessionBusNoneIsStarted) {
    const QString tools = here + "/tools", marker = here + "/dbus-launch-ran";
    ASSERT_TRUE(QDir().mkpath(tools));
    {
        QFile launcher(tools + "/dbus-launch");
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.write(("#!/bin/sh\ntouch '" + marker + "'\nsleep 20\nexit 1\n").toUtf8());
    }
    ASSERT_TRUE(QFile::setPermissions(tools + "/dbus-launch",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH"), bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool hadBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    qputenv("PATH", (tools + ":").toUtf8() + path);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QProcess *p = start({});
    qputenv("PATH", path);
    if (hadBus) qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    EXPECT_FALSE(mainWindowOf(p).isEmpty()) << "the window never showed";
    EXPECT_FALSE(QFile::exists(marker)) << "pm3 had a session bus started";
}

TEST_F(Pm3Process, TheFirstStartShowsEveryMenuAndTheActionList) {
    // the screen of a small laptop, on which the first window must fit
    display = std::make_unique<VirtualDisplay>(96, (here + "/xvfb-laptop.log").toStdString(), "1024x768x24");
    ASSERT_FALSE(display->name().empty());
    qputenv("DISPLAY", QByteArray::fromStdString(display->name()));
    ASSERT_FALSE(QFile::exists(app + "/config.xml"));
    QProcess *p = start({});
    const QString window = windowOf(p, "Nemquist Pelmora");
    ASSERT_FALSE(window.isEmpty());
    const QString file = here + "/first.png";
    QImage picture, last;
    for (int i = 0; i < 40 && (picture.isNull() || picture != last); ++i) {
        QThread::msleep(250);
        last = picture;
        ASSERT_EQ(QProcess::execute(TK_BIN_DIR "/pm3_test_window_grab", {window, file}), 0);
        picture = QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    EXPECT_LE(picture.width(), 1024);
    EXPECT_LE(picture.height(), 768);
    EXPECT_GE(picture.width(), 1000);
    goldentest::expectGolden(picture, "pm3_first_start");
}
