// The program's start-up pieces: the single-instance marker with its stale
// and foreign cases, the hand-off file under concurrent writers, and the
// recent-files list with its limit, its menu, its file and its questions.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "editor/settings/qlockmarker.h"
#include "editor/settings/qsettingsfiles.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/shell/startup/qhistorymanager.h"
#include "editor/shell/startup/qsingleinstance.h"
#include "tests/common/tool_runner.h"
#include "tests/editor-common/fifoguard.h"
#include "tests/editor-common/scriptedprompt.h"

namespace {

QString scratch() {
    return QString::fromStdString(tkt::ScratchDir());
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---------------------------------------------------------------------------
// Single instance.

TEST(SingleInstance, FirstHoldsTheMarkerUntilItEnds) {
    const QString dir = scratch() + "/run";
    {
        QSingleInstance first(dir);
        ASSERT_TRUE(first.acquire());
        EXPECT_TRUE(first.isFirst());
        QSingleInstance second(dir); // another open of the marker: a second process
        EXPECT_FALSE(second.acquire());
        EXPECT_FALSE(second.isFirst());
        EXPECT_TRUE(second.heldByAnyone());
    }
    EXPECT_FALSE(QFile::exists(dir + "/Pelmora3.lock"));
    QSingleInstance later(dir);
    EXPECT_TRUE(later.acquire());
}

TEST(SingleInstance, StaleMarkerLeftByACrashIsTakenOver) {
    const QString dir = scratch() + "/run";
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(dir + "/Pelmora3.lock", "999999\n"); // nobody holds its lock
    QSingleInstance start(dir);
    EXPECT_FALSE(start.heldByAnyone());
    EXPECT_TRUE(start.acquire());
}

TEST(SingleInstance, FolderThatIsALinkIsRefused) {
    const QString dir = scratch();
    ASSERT_TRUE(QDir().mkpath(dir + "/elsewhere"));
    ASSERT_TRUE(QFile::link(dir + "/elsewhere", dir + "/run"));
    QSingleInstance start(dir + "/run");
    QString error;
    EXPECT_FALSE(start.acquire(&error));
    EXPECT_TRUE(error.contains("not a folder of this user")) << error.toStdString();
    EXPECT_FALSE(start.handOff("a.def"));
    EXPECT_FALSE(QFile::exists(dir + "/elsewhere/Pelmora3.lock"));
}

TEST(SingleInstance, DefaultFolderIsTheUsersRuntimeFolder) {
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", scratch().toLocal8Bit());
    EXPECT_EQ(QSingleInstance().handoffPath(), scratch() + "/pm3/open.pm3");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(QSingleInstance().folder(), QDir::tempPath() + QString("/pm3-%1").arg(getuid()));
    if (!old.isEmpty()) qputenv("XDG_RUNTIME_DIR", old);
}

// ---------------------------------------------------------------------------
// The settings files of a program folder.

// One pm3 at a time writes a program folder's settings: the first that claims
// them. Another over the same folder (here another object, which holds the
// lock through an open of its own, as another process would) reads them only,
// and its notice names the holder and the folder. The holder's lock goes with
// it, and the next start writes.
TEST(SettingsFiles, OneProgramAtATimeWritesTheFoldersSettings) {
    const QString dir = scratch() + "/app";
    ASSERT_TRUE(QDir().mkpath(dir));
    {
        QSettingsFiles first(dir);
        EXPECT_EQ(QSettingsFiles::instance(), &first);
        ASSERT_TRUE(first.claim());
        EXPECT_TRUE(first.writes());
        EXPECT_TRUE(QSettingsFiles::mayWrite());
        EXPECT_TRUE(first.notice().isEmpty());
        QSettingsFiles second(dir);
        EXPECT_FALSE(second.claim());
        EXPECT_FALSE(second.writes());
        EXPECT_TRUE(second.lockError().isEmpty());
        EXPECT_TRUE(second.notice().startsWith(QString("Another pm3 (process %1 of ").arg(getpid())))
            << second.notice().toStdString();
        EXPECT_TRUE(second.notice().contains(" is using the settings of " + dir + "."))
            << second.notice().toStdString();
        EXPECT_TRUE(QSettingsFiles::mayWrite()) << "the running program is the first";
    }
    EXPECT_EQ(QSettingsFiles::instance(), nullptr);
    EXPECT_TRUE(QSettingsFiles::mayWrite());
    EXPECT_FALSE(QFile::exists(dir + "/settings.lock"));
    QSettingsFiles later(dir);
    EXPECT_TRUE(later.claim());
}

// A running program whose folder another pm3 holds writes none of its settings,
// and says who holds them.
TEST(SettingsFiles, ARunningProgramThatDoesNotHoldThemWritesNone) {
    const QString dir = scratch() + "/app";
    ASSERT_TRUE(QDir().mkpath(dir));
    QLockMarker other(dir + "/settings.lock", 0644);
    ASSERT_EQ(other.take("4242\nmaker\nworkshop\n"), QLockMarker::Taken);
    QSettingsFiles running(dir);
    EXPECT_FALSE(running.claim());
    EXPECT_FALSE(QSettingsFiles::mayWrite());
    EXPECT_TRUE(running.notice().startsWith(
        "Another pm3 (process 4242 of maker on workshop) is using the settings of " + dir +
        ". This window reads them but does not save them"))
        << running.notice().toStdString();
    other.release();
    EXPECT_TRUE(running.claim()) << "claimed again once the other has gone";
    EXPECT_TRUE(QSettingsFiles::mayWrite());
}

// A lock left by a pm3 that was killed is taken over. What lies in the lock's
// place and is no lock file (a FIFO, a folder, a link) is left alone and never
// waited on; since no pm3 can tell then whether another writes the settings,
// the program writes none, and its notice (the box its window shows) says what
// lies there and what to do.
TEST(SettingsFiles, AStaleLockIsTakenOverAndWhatIsNoLockFileIsLeftAlone) {
    struct Case {
        const char *what;
        std::function<void(const QString &lock)> make;
        const char *lies; // empty: taken over, else refused with what lies there
    };
    std::unique_ptr<FifoGuard> fifo;
    const QString here = scratch();
    const QString elsewhere = here + "/elsewhere.lock";
    writeFile(elsewhere, "kept\n");
    const Case cases[] = {
        {"left by a killed pm3", [](const QString &lock) { writeFile(lock, "999999\nmaker\nworkshop\n"); },
         ""},
        {"a FIFO", [&fifo](const QString &lock) { fifo = std::make_unique<FifoGuard>(lock); }, "is a FIFO"},
        {"a folder", [](const QString &lock) { QDir().mkpath(lock); }, "is a folder"},
        {"a link", [&elsewhere](const QString &lock) { QFile::link(elsewhere, lock); }, "is a symbolic link"},
        {"a dangling link", [&here](const QString &lock) { QFile::link(here + "/gone.lock", lock); },
         "is a symbolic link"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = here + "/app-" + QString::number(&c - cases);
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString lock = dir + "/settings.lock";
        c.make(lock);
        QSettingsFiles files(dir);
        if (!*c.lies) {
            EXPECT_TRUE(files.claim());
            EXPECT_TRUE(files.notice().isEmpty());
            EXPECT_TRUE(files.lockError().isEmpty());
            EXPECT_TRUE(readFile(lock).startsWith(QByteArray::number(qint64(getpid())) + "\n"));
            continue;
        }
        EXPECT_FALSE(files.claim());
        EXPECT_FALSE(files.writes());
        EXPECT_FALSE(QSettingsFiles::mayWrite());
        EXPECT_EQ(files.lockError(), "'" + lock + "' is not a regular file");
        EXPECT_EQ(files.notice(),
                  QString("The settings lock %1 %2, not a lock file pm3 can use, so pm3 cannot tell whether "
                          "another pm3 is using the settings of %3. This window reads them but does not save "
                          "them: the options, shortcuts, recent files and window layout you change here are "
                          "not kept. Remove %1 (pm3 makes its lock itself), then start pm3 again.")
                      .arg(lock, c.lies, dir));
        EXPECT_FALSE(QFileInfo(lock).isFile() && !QFileInfo(lock).isSymLink());
    }
    EXPECT_FALSE(fifo->waited());
    EXPECT_EQ(readFile(elsewhere), QByteArray("kept\n"));
    EXPECT_FALSE(QFile::exists(here + "/gone.lock"));
}

// Starts that race for one marker (each through an open of its own, as
// processes would), over no marker or one left by a killed process: exactly one
// takes it each time, and the file at the path is the one it holds.
TEST(LockMarker, OneOfManyRacingStartsTakesIt) {
    const QString path = scratch() + "/settings.lock";
    const int starts = 6;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        if (round % 2) writeFile(path, "999999\n"); // left by a killed process: nobody holds it
        std::vector<std::unique_ptr<QLockMarker>> markers;
        for (int i = 0; i < starts; ++i)
            markers.push_back(std::make_unique<QLockMarker>(path));
        std::atomic<int> ready{0};
        std::vector<QLockMarker::Result> results(starts, QLockMarker::Failed);
        std::vector<std::thread> threads;
        for (int i = 0; i < starts; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < starts) {
                }
                results[i] = markers[i]->take(QByteArray::number(i) + "\n");
            });
        for (std::thread &t : threads)
            t.join();
        int taken = -1, count = 0;
        for (int i = 0; i < starts; ++i) {
            EXPECT_NE(results[i], QLockMarker::Failed) << i;
            if (results[i] == QLockMarker::Taken) {
                taken = i;
                ++count;
            }
        }
        ASSERT_EQ(count, 1);
        EXPECT_EQ(readFile(path), QByteArray::number(taken) + "\n");
        markers.clear();
        EXPECT_FALSE(QFile::exists(path));
    }
}

// A marker another start has just made and not locked yet (empty and new) is
// never taken for one left by a killed process: it is held by that start.
// Empty and older than a moment, it was left by a start killed while making it.
TEST(LockMarker, AMarkerJustMadeByAnotherStartIsNotTakenForStale) {
    const QString path = scratch() + "/settings.lock";
    const QByteArray name = QFile::encodeName(path);
    const int other = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(other, 0);
    ::close(other);
    struct stat made;
    ASSERT_EQ(::stat(name.constData(), &made), 0);
    QLockMarker start(path);
    EXPECT_EQ(start.take("mine\n"), QLockMarker::Held);
    struct stat now;
    ASSERT_EQ(::stat(name.constData(), &now), 0);
    EXPECT_EQ(now.st_ino, made.st_ino) << "the other start's marker was removed";
    EXPECT_EQ(readFile(path), QByteArray());

    const struct timeval old[2] = {{made.st_mtime - 60, 0}, {made.st_mtime - 60, 0}};
    ASSERT_EQ(::utimes(name.constData(), old), 0);
    EXPECT_EQ(start.take("mine\n"), QLockMarker::Taken);
    EXPECT_EQ(readFile(path), QByteArray("mine\n"));
}

TEST(HandOff, RecordsComeBackInOrderAndTheFileIsEmptied) {
    QSingleInstance run(scratch() + "/run");
    EXPECT_TRUE(run.takePending().isEmpty()); // no file yet
    ASSERT_TRUE(run.handOff("chars/kfm/kfm.def"));
    ASSERT_TRUE(run.handOff("/abs/folder"));
    EXPECT_EQ(readFile(run.handoffPath()), QByteArray("chars/kfm/kfm.def\n/abs/folder\n"));
    EXPECT_EQ(run.takePending(), QStringList({"chars/kfm/kfm.def", "/abs/folder"}));
    EXPECT_EQ(readFile(run.handoffPath()), QByteArray());
    EXPECT_TRUE(run.takePending().isEmpty());
    run.handOff("x.sff");
    run.clearPending();
    EXPECT_TRUE(run.takePending().isEmpty());
}

// The first instance's emptying at start: it makes the file in a fresh folder
// (so that it can be watched), and keeps the records of a start that still
// waits for them to be taken.
TEST(HandOff, StartEmptiesTheFileButKeepsTheRecordsOfAWaitingStart) {
    const QString dir = scratch() + "/fresh";
    QSingleInstance first(dir);
    ASSERT_TRUE(first.acquire());
    ASSERT_FALSE(QFile::exists(first.handoffPath()));
    first.clearPending();
    EXPECT_TRUE(QFileInfo(first.handoffPath()).isFile()) << "a fresh folder gets a hand-off file to watch";

    QSingleInstance waiting(dir);
    ASSERT_TRUE(waiting.handOff("hero.def"));
    waiting.beginWait();
    first.clearPending();
    EXPECT_EQ(readFile(first.handoffPath()), QByteArray("hero.def\n")) << "the waiting start's record stays";
    waiting.endWait();
    first.clearPending();
    EXPECT_EQ(readFile(first.handoffPath()), QByteArray())
        << "a record nobody waits for is left from an old run";
}

// A start whose wait ran out takes its own record back, and only its own; a
// record already taken cannot be taken back.
TEST(HandOff, AStartWithdrawsOnlyItsOwnRecord) {
    QSingleInstance run(scratch() + "/run");
    EXPECT_FALSE(run.withdraw("hero.def")); // no file yet
    ASSERT_TRUE(run.handOff("a.def"));
    ASSERT_TRUE(run.handOff("hero.def"));
    ASSERT_TRUE(run.handOff("b.def"));
    EXPECT_TRUE(run.isPending("hero.def"));
    EXPECT_FALSE(run.isPending("hero"));
    EXPECT_TRUE(run.withdraw("hero.def"));
    EXPECT_FALSE(run.isPending("hero.def"));
    EXPECT_EQ(readFile(run.handoffPath()), QByteArray("a.def\nb.def\n"));
    EXPECT_FALSE(run.withdraw("hero.def"));
    EXPECT_EQ(run.takePending(), QStringList({"a.def", "b.def"}));
    EXPECT_FALSE(run.withdraw("a.def")) << "taken by the running instance";
}

// A writer appending while the reader reads and empties the file loses nothing.
TEST(HandOff, NoRecordIsLostBetweenReadAndEmptying) {
    QSingleInstance run(scratch() + "/run");
    ASSERT_TRUE(run.handOff("start"));
    run.takePending();
    const int count = 1500;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < count; ++i)
            run.handOff(QString("file%1.def").arg(i));
        done = true;
    });
    QStringList got;
    while (!done)
        got += run.takePending();
    writer.join();
    got += run.takePending();
    ASSERT_EQ(got.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(got[i], QString("file%1.def").arg(i));
}

// ---------------------------------------------------------------------------
// Recent files.

QStringList menuTexts(QMenu &menu) {
    QStringList texts;
    for (QAction *a : menu.actions())
        texts << (a->isSeparator() ? QString("|") : a->text());
    return texts;
}

QStringList numbered(int n, const QString &prefix = "/p/f") {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << prefix + QString::number(i) + ".def";
    return out;
}

void writeHistory(const QString &path, const QStringList &entries) {
    QByteArray xml = "<!DOCTYPE ZWQHistoryML>\n<history>\n";
    for (const QString &e : entries)
        xml += "    <entry file=\"" + e.toUtf8() + "\"/>\n";
    writeFile(path, xml + "</history>\n");
}

TEST(RecentFiles, AddingKeepsTheListWithinTheMaximum) {
    struct Case {
        const char *name;
        int loaded, max;
        QString added;
        int expectedSize;
    };
    const Case cases[] = {
        {"full list drops the oldest", 30, 30, "/new.def", 30},
        {"longer list from the file comes back to the maximum", 40, 30, "/new.def", 30},
        {"lowered maximum", 10, 3, "/new.def", 3},
        {"room left", 5, 30, "/new.def", 6},
        {"present entry only moves", 30, 30, "/p/f7.def", 30},
    };
    QTarkoModel *settings = tarkoModel();
    const QVariant oldMax = settings->settings["max_history"];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = scratch() + "/history.xml";
        writeHistory(file, numbered(c.loaded));
        settings->settings["max_history"] = c.max;
        QMenu menu;
        QHistoryManager history(&menu, file);
        ASSERT_TRUE(history.load());
        EXPECT_EQ(history.list().size(), std::min(c.loaded, c.max)); // read up to the maximum
        history.addEntry(c.added);
        EXPECT_EQ(history.list().size(), c.expectedSize);
        EXPECT_EQ(history.list().first(), c.added);
        if (c.added.startsWith("/p/"))
            EXPECT_EQ(history.list().count(c.added), 1);
        else
            EXPECT_EQ(history.list().value(1), "/p/f0.def");
        EXPECT_EQ(menu.actions().size(), c.expectedSize + 3);
    }
    settings->settings["max_history"] = oldMax;
}

// A history file is read only up to the maximum: one of 200 000 entries (6.5 MB)
// costs no more than one of 30, and what lies past the maximum, damaged or not,
// is never looked at, so it neither fails the load nor is kept aside at the
// save, which writes the list it read.
TEST(RecentFiles, ALongHistoryIsReadOnlyToTheMaximum) {
    const QString file = scratch() + "/history.xml";
    QByteArray xml = "<!DOCTYPE ZWQHistoryML>\n<history>\n";
    for (int i = 0; i < 200000; ++i)
        xml += "    <entry file=\"/home/maker/chars/c" + QByteArray::number(i) + "/c.def\"/>\n";
    xml += "    <entry file=\"cut"; // and no end
    writeFile(file, xml);
    QTarkoModel *settings = tarkoModel();
    const QVariant oldMax = settings->settings["max_history"];
    settings->settings["max_history"] = 30;
    ScriptedPrompt prompt;
    QMenu menu;
    QHistoryManager history(&menu, file);
    ASSERT_TRUE(history.load());
    ASSERT_EQ(history.list().size(), 30);
    EXPECT_EQ(history.list().first(), "/home/maker/chars/c0/c.def");
    EXPECT_EQ(history.list().last(), "/home/maker/chars/c29/c.def");
    EXPECT_EQ(menu.actions().size(), 30 + 3);
    ASSERT_TRUE(history.save());
    EXPECT_FALSE(QFile::exists(file + ".bad"));
    EXPECT_TRUE(prompt.boxes.isEmpty());
    QHistoryManager again(nullptr, file);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.list(), history.list());
    settings->settings["max_history"] = oldMax;
}

TEST(RecentFiles, SaveAndLoadRoundTripAndBadFiles) {
    const QString file = scratch() + "/history.xml";
    QMenu menu;
    QHistoryManager history(&menu, file);
    EXPECT_FALSE(history.load()); // missing
    history.addEntry("/a/one.def");
    history.addEntry("/b/one.def");
    history.addEntry("/a/two.x.def");
    ASSERT_TRUE(history.save());
    const QByteArray saved = readFile(file);
    EXPECT_TRUE(saved.startsWith("<!DOCTYPE ZWQHistoryML>\n<history>\n    <entry file=\"/a/two.x.def\"/>"));
    EXPECT_EQ(menuTexts(menu), QStringList({"two.x", "one", "one", "|", "Open all", "Clear"}));
    EXPECT_EQ(menu.actions()[1]->data().toString(), "/b/one.def");

    QHistoryManager again(nullptr, file);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.list(), history.list());

    writeFile(file, "<!DOCTYPE ZWQHistoryML>\n<other><entry file=\"x\"/></other>\n");
    QHistoryManager other(nullptr, file);
    EXPECT_FALSE(other.load());
    EXPECT_TRUE(other.list().isEmpty());

    ScriptedPrompt prompt;
    writeFile(file, "<history><entry file=");
    QHistoryManager broken(nullptr, file);
    EXPECT_FALSE(broken.load());
    EXPECT_EQ(prompt.boxes.size(), 1);
}

// A history file that exists but did not load starts an empty list and is
// never written over: the save at exit first keeps it as "<file>.bad", byte
// for byte, and says so. A FIFO in its place is refused without waiting on it
// and is left as it is.
TEST(RecentFiles, AHistoryItCouldNotReadIsKeptAndTheListStartsEmpty) {
    const QByteArray good = "<!DOCTYPE ZWQHistoryML>\n<history>\n    <entry file=\"/a/one.def\"/>\n"
                            "    <entry file=\"/b/two.def\"/>\n</history>\n";
    struct Case {
        const char *what;
        QByteArray content;
        bool fifo;
        QString said; // what the load's box says after the file's name
    };
    const Case cases[] = {
        {"cut short", good.left(60), false, QStringLiteral(", line 3, column ")},
        {"another root", "<entries/>", false, QStringLiteral(" is not a history file")},
        {"nested 50 000 deep", "<history>" + QByteArray("<entry>").repeated(50000), false,
         QStringLiteral(", line 1, column ")},
        {"a FIFO", QByteArray(), true, QStringLiteral(" is not a regular file")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = scratch() + "/history.xml";
        const QString bad = file + ".bad";
        QFile::remove(file);
        QFile::remove(bad);
        std::unique_ptr<FifoGuard> guard;
        if (c.fifo)
            guard = std::make_unique<FifoGuard>(file);
        else
            writeFile(file, c.content);

        ScriptedPrompt prompt;
        QMenu menu;
        QHistoryManager history(&menu, file);
        EXPECT_FALSE(history.load());
        if (guard) {
            EXPECT_FALSE(guard->waited());
        }
        EXPECT_TRUE(history.list().isEmpty());
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, "XML");
        EXPECT_TRUE(prompt.boxes[0].text.startsWith(file + c.said)) << prompt.boxes[0].text.toStdString();

        history.addEntry("/c/three.def");
        if (c.fifo) {
            EXPECT_FALSE(history.save());
            EXPECT_FALSE(QFileInfo(file).isFile());
            EXPECT_FALSE(QFile::exists(bad));
            EXPECT_EQ(prompt.boxes.size(), 1);
            continue;
        }
        ASSERT_TRUE(history.save());
        EXPECT_EQ(readFile(bad), c.content);
        ASSERT_EQ(prompt.boxes.size(), 2);
        EXPECT_EQ(prompt.boxes[1].icon, QUserPrompt::Warning);
        EXPECT_TRUE(prompt.boxes[1].text.contains(bad)) << prompt.boxes[1].text.toStdString();
        QHistoryManager again(nullptr, file);
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again.list(), QStringList{"/c/three.def"});
    }
}

TEST(RecentFiles, MissingFileAsksAndOpenAllKeepsOrder) {
    const QString dir = scratch();
    for (const char *n : {"a.def", "b.def"})
        writeFile(dir + "/" + n, "[Info]\n");
    QMenu menu;
    QHistoryManager history(&menu, dir + "/history.xml");
    history.addEntry(dir + "/gone.def");
    history.addEntry(dir + "/b.def");
    history.addEntry(dir + "/a.def");
    QSignalSpy opened(&history, SIGNAL(entryTriggered(QString)));
    QObject::connect(&history, &QHistoryManager::entryTriggered, &history,
                     [&history](const QString &p) { history.addEntry(p); });

    ScriptedPrompt prompt;
    prompt.answers << QUserPrompt::No;
    history.openEntry(dir + "/gone.def");
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, "File not found!");
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::Yes);
    EXPECT_EQ(history.list().size(), 3);
    EXPECT_EQ(opened.count(), 0);

    const QStringList before = history.list();
    prompt.answers << QUserPrompt::Yes;
    menu.actions()[menu.actions().size() - 2]->trigger(); // Open all
    EXPECT_EQ(opened.count(), 2);
    EXPECT_EQ(opened[0][0].toString(), dir + "/a.def");
    EXPECT_EQ(opened[1][0].toString(), dir + "/b.def");
    EXPECT_EQ(history.list(), QStringList({dir + "/a.def", dir + "/b.def"})); // order kept, gone removed

    menu.actions()[1]->trigger(); // b.def through its action
    EXPECT_EQ(history.list().first(), dir + "/b.def");

    menu.actions().last()->trigger(); // Clear
    EXPECT_EQ(menuTexts(menu), QStringList({"|", "Open all", "Clear"}));
}

} // namespace
