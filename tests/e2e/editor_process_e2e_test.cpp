// The shipped pm3 driven from outside, as a person at the keyboard drives it:
// the program of the build runs on an X display of the test's own, over a
// program folder, a runtime folder and a game folder of the test's own, and
// every key goes through the X server (xdotool). A first instance opens a
// character; a second start hands it a command file and ends; F5 plays the
// character in the build's tarko; the person changes the window's layout and
// Ctrl+Q closes it; the files of the program folder hold the session, and a
// restart comes back with the same layout. Each step's picture is compared
// with its golden.
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

#include "editor/settings/qtarkomodel.h"
#include "editor/shell/startup/qsingleinstance.h"
#include "tests/common/files.h"
#include "tests/common/tool_runner.h"
#include "tests/common/virtualdisplay.h"
#include "tests/editor-common/xdotool.h"
#include "tests/editor-shell/mainwindow_support.h"
#include "tests/editor-ui/golden_support.h"
#include "tests/editor-common/qtfiles.h"

namespace {

// Pictures of the running program against their goldens: the text cursor
// blinks, so a few pixels may differ; a changed label or panel is far more.
const goldentest::Tolerance shotTolerance{24, 80};

const char *const windowTitle = "^Nemquist Pelmora$";
// The engine's parameter line: tab 1's character against the kit's own on
// the kit's stage, one round, as fast as the machine goes, without sound.
const char *const engineLine = "-p1 %1 -p2 basic -s stage0 -rounds 1 -speedtest -nosound";

// "x,y widthxheight", as the failures print it.
std::string text(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
std::string text(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// The shortcuts a shortcuts file binds, one "action=keys" line each, by action.
std::string shortcutsIn(const QString &path) {
    QMap<QString, QString> keys;
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) return std::string();
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("shortcut")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("shortcut")))
        keys.insert(e.attribute(QStringLiteral("action")), e.attribute(QStringLiteral("keys")));
    QStringList lines;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n');
    return lines.join(QString()).toStdString();
}

// The files a history file lists.
QStringList historyIn(const QString &path) {
    QStringList files;
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) return files;
    const QDomNodeList entries = doc.elementsByTagName(QStringLiteral("entry"));
    for (int i = 0; i < entries.size(); ++i)
        files << entries.at(i).toElement().attribute(QStringLiteral("file"));
    return files;
}

class EditorProcessWalk : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        here = QString::fromStdString(tkt::ScratchDir());
        display = std::make_unique<VirtualDisplay>(96, (here + "/xvfb.log").toStdString());
        ASSERT_FALSE(display->name().empty()) << "no virtual X display";
        previousDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", QByteArray::fromStdString(display->name()));
        // The pointer rests outside every window, so that nothing shows a hover.
        xdotool({"mousemove", "799", "599"});

        // The program folder: the shipped data and a hard link of the built program.
        app = here + "/app";
        layOutProgramData(app);
        if (::link(TK_BIN_DIR "/pm3", (app + "/pm3").toLocal8Bit().constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(TK_BIN_DIR "/pm3"), app + "/pm3"));
        }
        runtime = here + "/runtime";
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The game folder the engine runs in: the kit's game with the built engine in it, rounds
        // of two seconds.
        game = here + "/game";
        ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, game.toStdString()));
        ASSERT_TRUE(QFileInfo(game + "/tarko").isExecutable()) << "the game folder holds no engine";
        QByteArray cfg = readAll(game + "/data/tarko.cfg");
        ASSERT_TRUE(cfg.contains("Time = 99")) << "the round time of the game's configuration";
        cfg.replace("Time = 99", "Time = 2");
        ASSERT_TRUE(tkt::WriteFile((game + "/data/tarko.cfg").toStdString(), cfg.toStdString()));
        QFile::remove(game + "/tarko.log");

        // The character the person works on: the kit's character, in a folder of the test's own.
        hero = here + "/hero";
        ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR "/chars/basic", hero.toStdString()));
        ASSERT_TRUE(QFile::rename(hero + "/basic.def", hero + "/hero.def"));
    }
    void TearDown() override {
        if (grabber) {
            grabber->closeWriteChannel();
            if (!grabber->waitForFinished(10000)) grabber->kill();
            EXPECT_EQ(grabber->exitCode(), 0) << "the grabbing program";
            grabber.reset();
        }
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

    // Starts pm3 with its output (and the engine's, which it passes on) in a file of its own;
    // the sanitizers end it with their own exit codes.
    QProcess *start(const QStringList &args) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "xcb");
        // No OpenGL integration: nothing here is drawn with OpenGL, and the software OpenGL
        // driver Qt would load for it keeps an allocation it never frees, unloaded before the
        // leak check can name it.
        env.insert("QT_XCB_GL_INTEGRATION", "none");
        env.insert("SDL_VIDEODRIVER", "dummy");
        env.insert("SDL_AUDIODRIVER", "dummy");
        // The engine's safety net: a match that never ends closes its window at this tick.
        env.insert("TK_TEST_QUIT_TICK", "20000");
        for (const char *sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            env.insert(sanitizer, QString::fromStdString(tkt::SanitizerOptionsWithExitCode(sanitizer)));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(here);
        p->setProcessChannelMode(QProcess::MergedChannels);
        const QString output = QStringLiteral("%1/pm3_%2.out").arg(here).arg(outputs.size() + 1);
        outputs << output;
        p->setStandardOutputFile(output);
        p->start(app + "/pm3", args);
        running.emplace_back(p);
        EXPECT_TRUE(p->waitForStarted(10000)) << "pm3 did not start";
        return p;
    }
    // The visible windows of the process (its main window, dialogs, an open menu).
    QStringList visibleWindowsOf(QProcess *p) {
        return xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId())})
            .split('\n', Qt::SkipEmptyParts);
    }
    // The main window of the process, once it is shown.
    QString mainWindowOf(QProcess *p) {
        QString id;
        waitFor(
            [&] {
                id = xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()),
                              "--name", windowTitle})
                         .split('\n', Qt::SkipEmptyParts)
                         .value(0);
                return !id.isEmpty();
            },
            60000);
        return id;
    }
    // The window's picture, through one grabbing program that serves every grab of the test.
    QImage grab(const QString &window) {
        const QString file = here + "/shot.png";
        QFile::remove(file);
        if (!grabber) {
            grabber = std::make_unique<QProcess>();
            grabber->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            grabber->start(TK_BIN_DIR "/pm3_test_window_grab", QStringList());
            if (!grabber->waitForStarted(10000)) {
                grabber.reset();
                return QImage();
            }
        }
        grabber->write((window + QLatin1Char(' ') + file + QLatin1Char('\n')).toLocal8Bit());
        while (!grabber->canReadLine())
            if (!grabber->waitForReadyRead(30000)) return QImage();
        if (grabber->readLine().trimmed() != "0") return QImage();
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    // The window's picture once painting has settled: three grabs in a row that agree
    // within the tolerance. Null when it never settled.
    QImage settled(const QString &window) {
        QImage last, picture;
        int agreeing = 0;
        for (int i = 0; i < 80 && agreeing < 2; ++i) {
            QThread::msleep(250);
            last = picture;
            picture = grab(window);
            const int changed = goldentest::changedPixels(picture, last, shotTolerance.channel);
            agreeing =
                !picture.isNull() && changed >= 0 && changed <= shotTolerance.pixels ? agreeing + 1 : 0;
        }
        return agreeing >= 2 ? picture : QImage();
    }
    void expectShot(const QString &window, const char *name) {
        const QImage picture = settled(window);
        ASSERT_FALSE(picture.isNull()) << "the window's picture never settled (" << name << ")";
        goldentest::expectGolden(picture, QLatin1String(name), QStringLiteral("e2e/golden"), shotTolerance);
    }
    // Sends keys to the window the way a keyboard does: the window takes the focus, and the
    // keys go through the X server's input.
    void press(const QString &window, const QString &keys) {
        int code = -1;
        xdotool({"windowfocus", "--sync", window}, &code);
        ASSERT_EQ(code, 0) << "the window did not take the focus";
        xdotool({"key", "--clearmodifiers", keys}, &code);
        ASSERT_EQ(code, 0) << "xdotool could not press " << keys.toStdString();
    }
    QRect geometryOf(const QString &window) {
        QMap<QString, int> v;
        for (const QString &line : xdotool({"getwindowgeometry", "--shell", window}).split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0) v.insert(line.left(eq), line.mid(eq + 1).toInt());
        }
        return QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"));
    }
    // Ctrl+Q, the question answered with its Yes key, and the program's end.
    void quit(QProcess *p, const QString &window) {
        ASSERT_NO_FATAL_FAILURE(press(window, "ctrl+q"));
        QString question;
        ASSERT_TRUE(waitFor(
            [&] {
                question = xdotool({"search", "--all", "--onlyvisible", "--pid",
                                    QString::number(p->processId()), "--name", "^Close$"})
                               .split('\n', Qt::SkipEmptyParts)
                               .value(0);
                return !question.isEmpty();
            },
            30000))
            << "Ctrl+Q asked nothing";
        ASSERT_NO_FATAL_FAILURE(press(question, "y"));
        ASSERT_TRUE(p->waitForFinished(60000)) << "pm3 did not end after Ctrl+Q";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << readAll(outputs.last()).constData();
    }
    void expectNoSanitizerReport() {
        for (const QString &output : outputs) {
            const std::string report = tkt::SanitizerReport(readAll(output).toStdString());
            EXPECT_EQ(report, "") << output.toStdString();
        }
    }

    QString here, app, runtime, game, hero;
    QStringList outputs;
    std::unique_ptr<VirtualDisplay> display;
    QByteArray previousDisplay;
    std::vector<std::unique_ptr<QProcess>> running;
    std::unique_ptr<QProcess> grabber;
};

} // namespace

TEST_F(EditorProcessWalk, OpenHandOverPlayCloseAndComeBack) {
    // The program folder's settings: the engine of the game folder, and a window that fits
    // the screen. Closing asks, as it does by default.
    QTarkoModel *settings = tarkoModel();
    settings->loadDefaults();
    settings->clearEntries();
    ASSERT_TRUE(settings->addEntry("Tarko", game + "/tarko", engineLine, QString()));
    // (the window's top below the room a window manager's title bar takes, so that it stays)
    for (const auto &v : {std::make_pair("window_left", 10), std::make_pair("window_top", 40),
                          std::make_pair("window_width", 660), std::make_pair("window_height", 500)})
        settings->settings[v.first] = v.second;
    ASSERT_TRUE(settings->save(app + "/config.xml")) << settings->errorString().toStdString();
    const QString definition = hero + "/hero.def", commands = here + "/moves.cmd";
    ASSERT_TRUE(tkt::WriteFile(commands.toStdString(),
                               "; Moves handed over by a second start.\n"
                               "[Command]\nname = \"dash\"\ncommand = F, F\ntime = 10\n"));

    // 1. The first instance opens the character.
    QProcess *first = start({definition});
    const QString window = mainWindowOf(first);
    ASSERT_FALSE(window.isEmpty()) << "no main window of the first instance";
    EXPECT_TRUE(QSingleInstance(runtime + "/pm3").heldByAnyone()) << "the first instance holds no marker";
    EXPECT_EQ(text(geometryOf(window)), "10,40 660x500") << "the window where the settings place it";
    expectShot(window, "pm3_walk_opened");

    // 2. A second start hands a command file over and ends; the running instance opens it in
    // a project of its own (the character's project holds commands already), and the commands
    // editor (Alt+4) shows it.
    tkt::ToolOptions handing;
    handing.env = {"XDG_RUNTIME_DIR=" + runtime.toStdString(), "QT_QPA_PLATFORM=xcb",
                   "QT_XCB_GL_INTEGRATION=none"};
    handing.timeoutSeconds = 60;
    const tkt::ToolRun second =
        tkt::RunTool((app + "/pm3").toStdString(), {commands.toStdString()}, here.toStdString(), handing);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(waitFor([&] { return readAll(runtime + "/pm3/open.pm3").isEmpty(); }, 30000))
        << "the running instance never took the handed file";
    ASSERT_EQ(first->state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(press(window, "alt+4"));
    expectShot(window, "pm3_walk_handed");

    // 3. F5 saves a test copy of tab 1's character into the engine's folder, runs the engine
    // there and deletes the copy once it has ended.
    ASSERT_NO_FATAL_FAILURE(press(window, "F5"));
    const QString log = game + "/tarko.log";
    ASSERT_TRUE(waitFor([&] { return readAll(log).contains("Successful program termination."); }, 120000))
        << "the engine did not run to its end:\n"
        << readAll(log).constData() << readAll(outputs.last()).constData();
    const QByteArray engineLog = readAll(log);
    // The engine played tab 1's copy, saved under the first free name.
    EXPECT_TRUE(engineLog.contains("/tarko -p1 pm3_0 -p2 basic -s stage0 -rounds 1 -speedtest -nosound\n"))
        << engineLog.constData();
    EXPECT_TRUE(engineLog.contains("Playing quick VS.")) << engineLog.constData();
    EXPECT_TRUE(engineLog.contains("Loading character chars/pm3_0/pm3_0.def...")) << engineLog.constData();
    EXPECT_TRUE(engineLog.contains("Character pm3_0.def loaded OK")) << engineLog.constData();
    EXPECT_TRUE(engineLog.contains("End of match loop")) << engineLog.constData();
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(game + "/chars/pm3_0"); }, 30000))
        << "the test copy stayed in the engine's folder";
    EXPECT_EQ(text(QDir(game + "/chars").entryList(QDir::AllEntries | QDir::NoDotAndDotDot)),
              "basic\nbasic.zip\nsecond");
    ASSERT_EQ(first->state(), QProcess::Running);
    expectShot(window, "pm3_walk_after_run");

    // 4. The person moves and widens the window, hides the left panel and docks the action
    // list, then Ctrl+Q.
    int code = -1;
    xdotool({"windowmove", "--sync", window, "40", "30"}, &code);
    EXPECT_EQ(code, 0);
    xdotool({"windowsize", "--sync", window, "720", "540"}, &code);
    EXPECT_EQ(code, 0);
    ASSERT_NO_FATAL_FAILURE(press(window, "ctrl+alt+l"));
    // View, Action list: the menu by the mouse, its fourth entry by the keys once the menu is
    // open (a window more of the program's).
    const int windowsBefore = visibleWindowsOf(first).size();
    xdotool({"mousemove", "--window", window, "118", "9", "click", "1"}, &code);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(waitFor([&] { return visibleWindowsOf(first).size() > windowsBefore; }, 30000))
        << "the View menu did not open";
    xdotool({"key", "Down", "Down", "Down", "Down", "Return"}, &code);
    EXPECT_EQ(code, 0);
    xdotool({"mousemove", "799", "599"});
    expectShot(window, "pm3_walk_layout");
    ASSERT_NO_FATAL_FAILURE(quit(first, window));

    settings->clearEntries();
    ASSERT_TRUE(settings->load(app + "/config.xml")) << settings->errorString().toStdString();
    EXPECT_EQ(
        text(QRect(settings->settings["window_left"].toInt(), settings->settings["window_top"].toInt(),
                   settings->settings["window_width"].toInt(), settings->settings["window_height"].toInt())),
        "40,30 720x540");
    EXPECT_FALSE(settings->settings["show_left_panel"].toBool());
    EXPECT_TRUE(settings->settings["show_right_panel"].toBool());
    EXPECT_TRUE(settings->settings["show_action_list"].toBool());
    EXPECT_TRUE(settings->settings["confirm_close"].toBool());
    ASSERT_EQ(settings->rowCount(), 1) << "the engine entry";
    EXPECT_EQ(settings->entry(0).exe.toStdString(), (game + "/tarko").toStdString());
    EXPECT_EQ(settings->entry(0).params.toStdString(), engineLine);
    // The opened character is in the history; the handed command file opened no project.
    EXPECT_EQ(text(historyIn(app + "/history.xml")), definition.toStdString());
    // The shortcuts are written back as they were loaded.
    const std::string shipped = shortcutsIn(TK_BIN_DIR "/shortcuts.xml");
    ASSERT_NE(shipped.find("file_run_tarko=F5\n"), std::string::npos) << shipped;
    EXPECT_EQ(shortcutsIn(app + "/shortcuts.xml"), shipped);

    // 5. A restart comes back where the window was, without the left panel, with the action
    // list docked.
    QProcess *again = start({});
    const QString restarted = mainWindowOf(again);
    ASSERT_FALSE(restarted.isEmpty()) << "no main window after the restart";
    EXPECT_EQ(text(geometryOf(restarted)), "40,30 720x540");
    expectShot(restarted, "pm3_walk_restarted");
    ASSERT_NO_FATAL_FAILURE(quit(again, restarted));
    settings->clearEntries();
    ASSERT_TRUE(settings->load(app + "/config.xml"));
    EXPECT_FALSE(settings->settings["show_left_panel"].toBool());
    EXPECT_TRUE(settings->settings["show_action_list"].toBool());
    EXPECT_EQ(text(historyIn(app + "/history.xml")), definition.toStdString());
    expectNoSanitizerReport();
    settings->loadDefaults();
    settings->clearEntries();
}

// The Calculator opened over the sprites editor: wherever the Calculator does not lie, the window
// shows what it showed before (the canvas with the character's sprite stays drawn).
TEST_F(EditorProcessWalk, TheCanvasStaysDrawnUnderTheCalculator) {
    QTarkoModel *settings = tarkoModel();
    settings->loadDefaults();
    settings->clearEntries();
    settings->settings["confirm_close"] = false;
    for (const auto &v : {std::make_pair("window_left", 10), std::make_pair("window_top", 40),
                          std::make_pair("window_width", 660), std::make_pair("window_height", 500)})
        settings->settings[v.first] = v.second;
    ASSERT_TRUE(settings->save(app + "/config.xml")) << settings->errorString().toStdString();

    QProcess *pm3 = start({hero + "/hero.def"});
    const QString window = mainWindowOf(pm3);
    ASSERT_FALSE(window.isEmpty()) << "no main window";
    ASSERT_NO_FATAL_FAILURE(press(window, "alt+2"));
    const QImage before = settled(window);
    ASSERT_FALSE(before.isNull()) << "the sprites editor's picture never settled";

    // View, Calculator: the menu by the mouse, its fifth entry by the keys.
    const QStringList windowsBefore = visibleWindowsOf(pm3);
    int code = -1;
    xdotool({"mousemove", "--window", window, "118", "9", "click", "1"}, &code);
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(waitFor([&] { return visibleWindowsOf(pm3).size() > windowsBefore.size(); }, 30000))
        << "the View menu did not open";
    xdotool({"key", "Down", "Down", "Down", "Down", "Down", "Return"}, &code);
    EXPECT_EQ(code, 0);
    xdotool({"mousemove", "799", "599"});
    QString calculator;
    ASSERT_TRUE(waitFor(
        [&] {
            calculator = xdotool({"search", "--all", "--onlyvisible", "--pid",
                                  QString::number(pm3->processId()), "--name", "^Calculator$"})
                             .split('\n', Qt::SkipEmptyParts)
                             .value(0);
            return !calculator.isEmpty();
        },
        30000))
        << "the Calculator did not open";
    // (the Calculator away from the canvas's middle, where the sprite stands)
    xdotool({"windowmove", "--sync", calculator, "420", "380"}, &code);
    EXPECT_EQ(code, 0);
    const QImage over = settled(window);
    ASSERT_FALSE(over.isNull()) << "the window's picture under the Calculator never settled";
    ASSERT_EQ(over.size(), before.size());
    const QRect main = geometryOf(window), calc = geometryOf(calculator);
    ASSERT_TRUE(main.intersects(calc)) << "the Calculator does not lie over the window";
    const QRect covered = calc.translated(-main.topLeft()).adjusted(-2, -2, 2, 2);
    int changed = 0;
    for (int y = 0; y < over.height(); ++y)
        for (int x = 0; x < over.width(); ++x)
            if (!covered.contains(x, y)) {
                const QRgb a = over.pixel(x, y), b = before.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) > shotTolerance.channel ||
                    std::abs(qGreen(a) - qGreen(b)) > shotTolerance.channel ||
                    std::abs(qBlue(a) - qBlue(b)) > shotTolerance.channel)
                    ++changed;
            }
    if (changed > shotTolerance.pixels) {
        over.save(here + "/under_calculator.png");
        before.save(here + "/before_calculator.png");
    }
    EXPECT_LE(changed, shotTolerance.pixels)
        << "pixels outside the Calculator that changed (pictures in " << here.toStdString() << ")";

    ASSERT_NO_FATAL_FAILURE(press(window, "ctrl+q"));
    ASSERT_TRUE(pm3->waitForFinished(60000)) << "pm3 did not end after Ctrl+Q";
    expectNoSanitizerReport();
    settings->loadDefaults();
    settings->clearEntries();
}
