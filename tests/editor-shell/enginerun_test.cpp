// Testing projects in the engine: the placeholder pass, the folder removal, the
// run command driven with fake engines (shell scripts that log their working
// folder, their arguments and what the engine's folders hold while they run),
// and one run of the real tarko on a character the test makes.
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "editor/shell/qenginerun.h"
#include "editor/settings/qkitsavefile.h"
#include "editor/shell/qmessageboxprompt.h"
#include "editor/shell/tarkodlg.h"
#include "tests/common/files.h"
#include "tests/editor-project/project_support.h"

using namespace fixture;

namespace {

bool copyTree(const QString &from, const QString &to) {
    return tkt::CopyTree(from.toStdString(), to.toStdString());
}

QString here() {
    return QDir::currentPath();
}

// Removes a folder of the test's with everything in it (links removed, never followed): true when
// nothing is there afterwards.
bool removeTree(const QString &path) {
    tkt::RemoveTree(path.toStdString());
    return !QFileInfo::exists(path);
}

// The game data an engine looks for in its folder.
void writeGameData(const QString &folder) {
    writeFile(folder + "/data/tarko.cfg", "[Config]\n");
}

// A fake engine in `folder` (with game data beside it) that writes "cwd <folder>", one
// "[argument]" line per argument and the listings of its chars and stages folders into
// `folder`/run.log, after `before` (shell commands run first in the engine's folder), and ends
// with exit code 0.
QString writeEngine(const QString &folder, const QString &before = QString()) {
    writeGameData(folder);
    const QString exe = folder + "/engine.sh";
    writeFile(exe, ("#!/bin/sh\n" + before +
                    "\n{ echo \"cwd $(pwd -P)\"; for a in \"$@\"; do echo \"[$a]\"; done;"
                    " echo chars:; ls -A chars 2>/dev/null; echo stages:; ls -A stages 2>/dev/null; } > "
                    "run.log\nexit 0\n")
                       .toUtf8());
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    return exe;
}

// What a fake engine does first to run until the test lets it end: it waits in its folder for
// the file "go" (half a minute at most), however long the machine takes to get there.
const char kWaitForGo[] = "i=0; while [ ! -e go ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i + 1)); done";

void letGo(const QString &engineFolder) {
    writeFile(engineFolder + "/go", QByteArray());
}

QStringList runLog(const QString &folder) {
    QFile f(folder + "/run.log");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The "[argument]" lines of a log.
QStringList loggedArguments(const QStringList &log) {
    QStringList args;
    for (const QString &line : log)
        if (line.startsWith('[')) args << line.mid(1, line.size() - 2);
    return args;
}

// The listing lines of a log: "chars:" and "stages:" with the names under them.
QStringList loggedListing(const QStringList &log) {
    const int at = log.indexOf("chars:");
    return at < 0 ? QStringList() : log.mid(at);
}

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

struct Projects {
    QProject hero{0, false};
    QProject forest{0, false};
    Projects() {
        const QString def = writeCharacter(here() + "/projects/hero");
        EXPECT_TRUE(hero.fromFile(def, codecIndex("UTF-8"), false, false));
        const QString stage = writeStage(here() + "/projects/forest");
        EXPECT_TRUE(forest.fromFile(stage, codecIndex("UTF-8"), false, false));
    }
};

// Closes every modal dialog that shows up while alive: accepted with the given
// row chosen, or rejected for a negative row; counts them.
struct DialogAnswer {
    int row;
    int seen = 0;
    QTimer timer;
    explicit DialogAnswer(int row) : row(row) {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<TarkoRunDlg *>(QApplication::activeModalWidget());
            if (!dialog) return;
            ++seen;
            if (this->row < 0) return dialog->reject();
            dialog->form()->list->setCurrentIndex(dialog->form()->list->model()->index(this->row, 0));
            dialog->accept();
        });
        timer.start(5);
    }
};

struct Session {
    QTarkoModel store;
    AnswerPrompt prompt;
    QEngineRunner runner{nullptr, &store};
    QList<bool> running;
    int ended = 0;
    Session() {
        QObject::connect(&runner, &QEngineRunner::runningChanged, [this](bool on) { running << on; });
        QObject::connect(&runner, &QEngineRunner::runEnded, [this] { ++ended; });
    }
};

} // namespace

TEST(EnginePlaceholders, OnePassFromLeftToRight) {
    const QMap<int, QString> names{{0, "pm3_0"}, {1, "A"}, {2, "B"}, {5, "F"}, {12, "L"}};
    const struct {
        const char *line;
        QList<int> numbers;
        const char *replaced;
    } cases[] = {
        {"%0 %0", {0}, "pm3_0 pm3_0"},
        {"%2 %1 -s %2", {2, 1}, "B A -s B"},
        // a one-digit number never rewrites the front of a two-digit one
        {"%1 %12", {1, 12}, "A L"},
        // a leading zero is the same number, and it is replaced
        {"%05 x%5", {5}, "F xF"},
        // three digits: two of them are the number, the third stays
        {"%123", {12}, "L3"},
        // numbers without a name stay as written
        {"%1 %3 %99", {1, 3, 99}, "A %3 %99"},
        {"100% -p2.ai 1 %x", {}, "100% -p2.ai 1 %x"},
        {"", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(placeholderNumbers(c.line), c.numbers);
        EXPECT_EQ(replacePlaceholders(c.line, names), c.replaced);
    }
    EXPECT_EQ(splitParameters("a  b -x "), QStringList({"a", "", "b", "-x", ""}));
}

// What a run made goes, and only that, through the folders it made: each file it wrote while it is
// still that file, then the folders it made, the deepest first, each while its name still refers to
// it and it holds nothing more. A file or folder put in place of one the run made stays, and so does
// what a link put there names; each is named with why, and so is a folder that holds what the run did
// not write (a folder that holds only what is named already is not named again).
TEST(EngineRemoval, RemovesWhatTheRunMadeAndNamesWhatItLeaves) {
    const QString root = here() + "/removal";
    removeTree(root);
    writeFile(root + "/outside/keep.txt", "keep");
    writeFile(root + "/outside/d.txt", "the user's d");
    const QString made = root + "/made";
    QKitMadeFiles run;
    QString why;
    ASSERT_TRUE(run.makeFolder(made, &why)) << why.toStdString();
    // a folder that is there is never made again
    EXPECT_FALSE(run.makeFolder(root + "/outside", &why));
    EXPECT_EQ(why, "File exists");
    const QStringList written = {"a.txt",      "deep/er/b.txt", "other/c.txt", "to-file",
                                 "was-a-file", "replaced.txt",  "sub/d.txt"};
    for (const QString &name : written) {
        writeFile(made + "/" + name, name.toUtf8());
        run.noteWritten(made + "/" + name);
    }
    run.noteWritten(made + "/never-written.txt");
    run.noteExpected(made + "/learned.aib");
    // what other programs do meanwhile
    writeFile(made + "/learned.aib", "learned");
    writeFile(made + "/other/notes.txt", "the user's");
    ASSERT_TRUE(QFile::remove(made + "/to-file"));
    ASSERT_TRUE(QFile::link(root + "/outside/keep.txt", made + "/to-file"));
    ASSERT_TRUE(QFile::remove(made + "/was-a-file"));
    ASSERT_TRUE(QDir().mkpath(made + "/was-a-file"));
    ASSERT_TRUE(QFile::remove(made + "/replaced.txt"));
    writeFile(made + "/replaced.txt", "the user's own");
    ASSERT_TRUE(QFile::rename(made + "/sub", root + "/sub-moved"));
    ASSERT_TRUE(QFile::link(root + "/outside", made + "/sub"));

    const QStringList left = run.remove();
    const QString moved = QFileInfo(root + "/sub-moved").canonicalFilePath();
    EXPECT_EQ(left, QStringList({made + "/to-file: a symbolic link (to " + root +
                                     "/outside/keep.txt) in place of the file the test wrote",
                                 made + "/was-a-file: a folder in place of the file the test wrote",
                                 made + "/replaced.txt: a file in place of the file the test wrote",
                                 made + "/sub: a symbolic link (to " + root +
                                     "/outside) in place of the folder the test made (which is left at " +
                                     moved + ")",
                                 made + "/other: notes.txt"}))
        << left.join('\n').toStdString();
    EXPECT_EQ(entries(made), QStringList({"other", "replaced.txt", "sub", "to-file", "was-a-file"}));
    EXPECT_EQ(entries(made + "/other"), QStringList({"notes.txt"}));
    EXPECT_EQ(QString::fromUtf8(readFile(made + "/other/notes.txt")), "the user's");
    EXPECT_EQ(QString::fromUtf8(readFile(made + "/replaced.txt")), "the user's own");
    // the file the run wrote is gone from the folder it made, wherever that folder went
    EXPECT_EQ(entries(root + "/sub-moved"), QStringList());
    EXPECT_EQ(entries(root + "/outside"), QStringList({"d.txt", "keep.txt"}));
    EXPECT_EQ(readFile(root + "/outside/keep.txt"), "keep");
    EXPECT_EQ(QString::fromUtf8(readFile(root + "/outside/d.txt")), "the user's d");
}

TEST(EngineRun, CopiesWhatThePlaceholdersNameForTheRunOnly) {
    Projects p;
    const struct {
        const char *params;
        QList<QProject *> tabs;
        bool currentIsStage;
        QStringList arguments;
        QStringList listing;     // what the engine found in its folders
        const char *stageParams; // the entry's line for a stage; null: the default one
    } cases[] = {
        {"%0 %0", {&p.hero}, false, {"pm3_0", "pm3_0"}, {"chars:", "pm3_0", "stages:"}, nullptr},
        // the second tab's project takes the first name
        {"%2 %1",
         {&p.hero, &p.forest},
         false,
         {"pm3_0", "pm3_1"},
         {"chars:", "pm3_1", "stages:", "pm3_0.def", "pm3_0.sff"},
         nullptr},
        // a number beyond the open projects stays as written and copies nothing (an empty
        // stage line: the entry's line serves a stage too)
        {"%1 %2", {&p.forest}, true, {"pm3_0", "%2"}, {"chars:", "stages:", "pm3_0.def", "pm3_0.sff"}, ""},
        // one project named twice is copied twice; two spaces give an empty argument
        {"%0  %1 -rounds 1",
         {&p.hero},
         false,
         {"pm3_0", "", "pm3_1", "-rounds", "1"},
         {"chars:", "pm3_0", "pm3_1", "stages:"},
         nullptr},
        // a stage where the line puts a fighter: the entry's stage line plays it as the stage
        {"%0 basic -p2.ai 1",
         {&p.forest},
         true,
         {"basic", "basic", "-p2.ai", "1", "-s", "pm3_0"},
         {"chars:", "stages:", "pm3_0.def", "pm3_0.sff"},
         nullptr},
        {"%0 basic",
         {&p.forest},
         true,
         {"one", "-s", "pm3_0"},
         {"chars:", "stages:", "pm3_0.def", "pm3_0.sff"},
         "one -s %0"},
        // a line that names the stage as the stage is kept, with either option word
        {"mine mine -s %0",
         {&p.forest},
         true,
         {"mine", "mine", "-s", "pm3_0"},
         {"chars:", "stages:", "pm3_0.def", "pm3_0.sff"},
         nullptr},
        {"-stage %0 mine mine",
         {&p.forest},
         true,
         {"-stage", "pm3_0", "mine", "mine"},
         {"chars:", "stages:", "pm3_0.def", "pm3_0.sff"},
         nullptr},
        // a character never takes the stage line
        {"%0 basic", {&p.hero}, false, {"pm3_0", "basic"}, {"chars:", "pm3_0", "stages:"}, "one -s %0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.params);
        const QString engine = here() + "/engine";
        removeTree(engine);
        QDir().mkpath(engine + "/chars");
        QDir().mkpath(engine + "/stages");
        Session r;
        QTarkoEntry entry{"Fake", writeEngine(engine), c.params, QString()};
        if (c.stageParams) entry.stageParams = QLatin1String(c.stageParams);
        r.store.addEntry(entry);
        QProject *current = c.currentIsStage ? &p.forest : &p.hero;
        EXPECT_EQ(r.runner.run(current, c.tabs), QEngineRunner::Ran);
        const QStringList log = runLog(engine);
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.first(), "cwd " + QFileInfo(engine).canonicalFilePath());
        EXPECT_EQ(loggedArguments(log), c.arguments);
        EXPECT_EQ(loggedListing(log), c.listing);
        // the copies are gone, the engine's folder is as it was
        EXPECT_EQ(entries(engine), QStringList({"chars", "data", "engine.sh", "run.log", "stages"}));
        EXPECT_EQ(entries(engine + "/chars"), QStringList());
        EXPECT_EQ(entries(engine + "/stages"), QStringList());
        EXPECT_EQ(r.running, QList<bool>({true, false}));
        EXPECT_EQ(r.ended, 1);
        EXPECT_TRUE(r.prompt.texts.isEmpty()) << r.prompt.texts.join('\n').toStdString();
    }
}

TEST(EngineRun, ACharacterCopyHoldsTheProjectsFiles) {
    Projects p;
    const QString engine = here() + "/engine";
    Session r;
    r.store.addEntry("Fake", writeEngine(engine, "cp -r chars/pm3_0 seen"), "%0", QString());
    EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::Ran);
    QStringList files;
    QDirIterator it(engine + "/seen", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(engine.size() + 6);
    files.sort();
    EXPECT_EQ(files, QStringList({"hero.air", "hero.cmd", "hero.cns", "hero.sff", "hero.snd", "pal/hero1.act",
                                  "pal/hero2.act", "pm3_0.def", "states/extra.cns"}));
}

TEST(EngineRun, WarnsWithoutAnEngineOrAPlaceholder) {
    Projects p;
    const QString engine = here() + "/engine";
    for (const char *params : {"", "bzo bzo -rounds 1", "100%"}) {
        SCOPED_TRACE(params);
        Session r;
        r.store.addEntry("Fake", writeEngine(engine), params, QString());
        EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::WrongParameters);
        EXPECT_EQ(r.prompt.titles, QStringList({"Warning!"}));
        EXPECT_EQ(r.prompt.texts,
                  QStringList({"Oops, wrong parameters on the T.A.R.K.O. configuration. Check it "
                               "in the Tools / Options."}));
        EXPECT_TRUE(r.running.isEmpty());
    }
    Session none;
    EXPECT_EQ(none.runner.run(&p.hero, {&p.hero}), QEngineRunner::NoEngine);
    EXPECT_EQ(none.prompt.texts,
              QStringList({"Oops, you need to configure a T.A.R.K.O. first. Do it in the Tools / Options."}));
    EXPECT_FALSE(QFileInfo::exists(engine + "/run.log"));
    EXPECT_FALSE(QFileInfo::exists(engine + "/chars"));
}

TEST(EngineRun, AskForTheEngineOnlyWhenThereAreSeveral) {
    Projects p;
    const QString first = here() + "/first", second = here() + "/second";
    {
        Session r;
        r.store.addEntry("First", writeEngine(first), "%0", QString());
        DialogAnswer answer(-1);
        EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::Ran);
        EXPECT_EQ(answer.seen, 0);
        EXPECT_EQ(loggedArguments(runLog(first)), QStringList({"pm3_0"}));
    }
    Session r;
    r.store.addEntry("First", writeEngine(first), "%0", QString());
    r.store.addEntry(QTarkoEntry{"Second", writeEngine(second), "%0 second", QString(), "second -s %0"});
    {
        // cancelled: nothing starts, the last choice stays
        QFile::remove(first + "/run.log");
        r.store.setValue("last_tarko", 0);
        DialogAnswer answer(-1);
        EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::Cancelled);
        EXPECT_EQ(answer.seen, 1);
        EXPECT_FALSE(QFileInfo::exists(first + "/run.log"));
        EXPECT_FALSE(QFileInfo::exists(second + "/run.log"));
        EXPECT_EQ(r.store.value("last_tarko").toInt(), 0);
        EXPECT_TRUE(r.running.isEmpty());
    }
    {
        DialogAnswer answer(1);
        EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::Ran);
        EXPECT_EQ(answer.seen, 1);
        EXPECT_EQ(loggedArguments(runLog(second)), QStringList({"pm3_0", "second"}));
        EXPECT_FALSE(QFileInfo::exists(first + "/run.log"));
        EXPECT_EQ(r.store.value("last_tarko").toInt(), 1);
    }
    {
        // a stage takes the chosen engine's stage line
        DialogAnswer answer(1);
        EXPECT_EQ(r.runner.run(&p.forest, {&p.forest}), QEngineRunner::Ran);
        EXPECT_EQ(answer.seen, 1);
        EXPECT_EQ(loggedArguments(runLog(second)), QStringList({"second", "-s", "pm3_0"}));
    }
}

TEST(EngineRun, AnEngineThatCannotStartEndsTheRunAndCleansUp) {
    Projects p;
    const QString engine = here() + "/engine";
    QDir().mkpath(engine + "/chars");
    writeGameData(engine);
    const struct {
        const char *name;
        QString exe;
    } cases[] = {
        {"missing", engine + "/nothing.sh"},
        {"not executable", engine + "/plain.sh"},
        {"a folder", engine + "/chars"},
    };
    writeFile(engine + "/plain.sh", "#!/bin/sh\ntouch ran\n");
    // a wait that never ends fails here rather than at the test's time limit
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "the run is still waiting for an engine that never started\n");
        std::_Exit(1);
    });
    watchdog.start(30000);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Session r;
        r.store.addEntry("Broken", c.exe, "%0 %0", QString());
        EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::NotStarted);
        ASSERT_EQ(r.prompt.texts.size(), 1);
        EXPECT_TRUE(r.prompt.texts[0].startsWith("could not start " + c.exe))
            << r.prompt.texts[0].toStdString();
        EXPECT_EQ(entries(engine + "/chars"), QStringList());
        EXPECT_EQ(r.running, QList<bool>({true, false}));
        EXPECT_EQ(r.ended, 1);
    }
    EXPECT_FALSE(QFileInfo::exists(engine + "/ran"));
}

TEST(EngineRun, ASecondRunDuringARunIsRefused) {
    Projects p;
    const QString engine = here() + "/engine";
    Session r;
    r.store.addEntry("Slow", writeEngine(engine, kWaitForGo), "%0", QString());
    QEngineRunner::Result second = QEngineRunner::Ran;
    QList<bool> runningThen;
    QTimer::singleShot(200, [&] {
        runningThen << r.runner.isRunning();
        second = r.runner.run(&p.hero, {&p.hero});
        letGo(engine);
    });
    EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::Ran);
    EXPECT_EQ(runningThen, QList<bool>({true}));
    EXPECT_EQ(second, QEngineRunner::Busy);
    EXPECT_EQ(r.running, QList<bool>({true, false}));
    EXPECT_EQ(r.ended, 1);
    EXPECT_FALSE(r.runner.isRunning());
    EXPECT_EQ(loggedListing(runLog(engine)), QStringList({"chars:", "pm3_0", "stages:"}));
}

TEST(EngineRun, EachRunWaitsForItsOwnEngine) {
    Projects p;
    const QString slow = here() + "/slow", fast = here() + "/fast";
    QEngineRun a(writeEngine(slow, kWaitForGo), "%0");
    QEngineRun b(writeEngine(fast), "%0");
    a.copyProjects(&p.hero, {});
    // the fast engine starts and ends while the slow one runs
    bool bStarted = false;
    QTimer::singleShot(100, [&] {
        b.copyProjects(&p.hero, {});
        bStarted = b.execute();
        b.cleanUp();
        letGo(slow);
    });
    EXPECT_TRUE(a.execute());
    EXPECT_TRUE(bStarted);
    // the slow engine still found its copy when it looked, after the fast one had ended
    EXPECT_EQ(loggedListing(runLog(slow)), QStringList({"chars:", "pm3_0", "stages:"}));
    EXPECT_EQ(loggedListing(runLog(fast)), QStringList({"chars:", "pm3_0", "stages:"}));
    a.cleanUp();
    EXPECT_EQ(entries(slow + "/chars"), QStringList());
}

TEST(EngineRun, NeverWritesOverOrDeletesWhatWasThere) {
    Projects p;
    const QString engine = here() + "/engine";
    // a character of the user's own under the first name, a stage left by a killed run under the second
    writeFile(engine + "/chars/pm3_0/pm3_0.def", "[Info]\nname = \"Mine\"\n");
    writeFile(engine + "/stages/pm3_1.def", "[Info]\nname = \"Left\"\n");
    ASSERT_TRUE(QFile::link(here() + "/nowhere", engine + "/chars/pm3_3"));
    Session r;
    r.store.addEntry("Fake", writeEngine(engine), "%0 %1", QString());
    EXPECT_EQ(r.runner.run(&p.hero, {&p.forest}), QEngineRunner::Ran);
    const QStringList log = runLog(engine);
    EXPECT_EQ(loggedArguments(log), QStringList({"pm3_2", "pm3_4"}));
    EXPECT_EQ(loggedListing(log), QStringList({"chars:", "pm3_0", "pm3_2", "pm3_3", "stages:", "pm3_1.def",
                                               "pm3_4.def", "pm3_4.sff"}));
    EXPECT_EQ(entries(engine + "/chars"), QStringList({"pm3_0", "pm3_3"}));
    EXPECT_EQ(entries(engine + "/chars/pm3_0"), QStringList({"pm3_0.def"}));
    EXPECT_EQ(readFile(engine + "/chars/pm3_0/pm3_0.def"), "[Info]\nname = \"Mine\"\n");
    EXPECT_EQ(entries(engine + "/stages"), QStringList({"pm3_1.def"}));
    EXPECT_TRUE(QFileInfo(engine + "/chars/pm3_3").isSymLink());
}

// The clean-up takes away the copy's own files and leaves what the engine put into the copy's
// folder during the run (its learned AI, a link to a folder outside, a file in a folder of the
// copy), and a box names the folders that stay with what they hold; what a link names is never
// touched.
TEST(EngineRun, TheCleanUpLeavesWhatTheRunPutInTheCopyAndNamesIt) {
    Projects p;
    const QString engine = here() + "/engine";
    const QString outside = here() + "/outside";
    writeFile(outside + "/keep.txt", "keep");
    Session r;
    r.store.addEntry(
        "Fake",
        writeEngine(engine, "ln -s " + outside + " chars/pm3_0/linked; ln -s " + outside +
                                "/keep.txt chars/pm3_0/pal/keep.txt; echo learned > chars/pm3_0/hero.aib"),
        "%0", QString());
    EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::Ran);
    const QString copy = engine + "/chars/pm3_0";
    EXPECT_EQ(entries(engine + "/chars"), QStringList({"pm3_0"}));
    EXPECT_EQ(entries(copy), QStringList({"hero.aib", "linked", "pal"}));
    EXPECT_EQ(entries(copy + "/pal"), QStringList({"keep.txt"}));
    EXPECT_EQ(readFile(copy + "/hero.aib"), "learned\n");
    EXPECT_EQ(entries(outside), QStringList({"keep.txt"}));
    EXPECT_EQ(readFile(outside + "/keep.txt"), "keep");
    ASSERT_EQ(r.prompt.texts.size(), 1) << r.prompt.texts.join('\n').toStdString();
    EXPECT_TRUE(
        r.prompt.texts[0].endsWith(":\n" + copy + "/pal: keep.txt\n" + copy + ": hero.aib, linked and pal/"))
        << r.prompt.texts[0].toStdString();
}

// Another program replaces, while the engine runs, what the copy made: its folder by a link to a
// folder of files named as the copy's, one file of the copy by a file of the user's, a folder of the
// copy by a link. The clean-up removes the copy's files through the folders it made, never through
// a link or a name replaced: every file of the linked folder and the user's file stay, and the box
// names what was left and why.
TEST(EngineRun, TheCleanUpNeverRemovesThroughANameAnotherProgramReplaced) {
    Projects p;
    const QString engine = here() + "/engine";
    const QString victim = here() + "/victim";
    const QString copy = engine + "/chars/pm3_0";
    const QStringList copied = {"hero.air",      "hero.cmd",      "hero.cns",  "hero.sff",        "hero.snd",
                                "pal/hero1.act", "pal/hero2.act", "pm3_0.def", "states/extra.cns"};
    const QStringList victims =
        copied + QStringList({"notes.txt", "pal/notes.txt", "states/more.cns", "x.def"});
    const struct {
        const char *name;
        QString before;        // what the other program does while the engine runs
        QString box;           // the lines that name what was left
        QStringList copyHolds; // what chars/pm3_0 holds afterwards (through a link: what it names)
        QString movedAway;     // where the copy's own folder went, emptied by the clean-up
    } cases[] = {
        {"the copy's folder replaced by a link to a folder of files",
         "mv chars/pm3_0 moved && ln -s " + victim + " chars/pm3_0",
         copy + ": a symbolic link (to " + victim +
             ") in place of the folder the test made (which is left at %1)",
         {"hero.air", "hero.cmd", "hero.cns", "hero.sff", "hero.snd", "notes.txt", "pal", "pm3_0.def",
          "states", "x.def"},
         "moved"},
        {"a file of the copy replaced by a file of the user's",
         "rm chars/pm3_0/hero.cns && echo mine > chars/pm3_0/hero.cns",
         copy + "/hero.cns: a file in place of the file the test wrote",
         {"hero.cns"},
         QString()},
        {"a folder of the copy replaced by a link to a folder of files",
         "mv chars/pm3_0/pal palmoved && ln -s " + victim + "/pal chars/pm3_0/pal",
         copy + "/pal: a symbolic link (to " + victim +
             "/pal) in place of the folder the test made (which is left "
             "at %1)",
         {"pal"},
         "palmoved"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        removeTree(engine);
        removeTree(victim);
        for (const QString &name : victims)
            writeFile(victim + "/" + name, "the user's " + name.toUtf8());
        Session r;
        r.store.addEntry("Fake", writeEngine(engine, c.before), "%0", QString());
        EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::Ran);
        // the engine saw the copy
        EXPECT_EQ(loggedListing(runLog(engine)), QStringList({"chars:", "pm3_0", "stages:"}));
        for (const QString &name : victims)
            EXPECT_EQ(QString::fromUtf8(readFile(victim + "/" + name)), "the user's " + name);
        EXPECT_EQ(entries(copy), c.copyHolds);
        if (c.copyHolds == QStringList({"hero.cns"})) {
            EXPECT_EQ(QString::fromUtf8(readFile(copy + "/hero.cns")), "mine\n");
        }
        QString box = c.box;
        if (!c.movedAway.isEmpty()) {
            const QString moved = engine + "/" + c.movedAway;
            EXPECT_EQ(entries(moved), QStringList());
            box = box.arg(QFileInfo(moved).canonicalFilePath());
        }
        // one box, whose last lines name what was left
        EXPECT_EQ(r.prompt.texts.size(), 1) << r.prompt.texts.join('\n').toStdString();
        EXPECT_TRUE(r.prompt.texts.value(0).endsWith(":\n" + box)) << r.prompt.texts.join('\n').toStdString();
    }
}

// A folder the copy goes into that cannot be made or held (the engine's "chars" is a file) takes
// nothing: nothing is written through it, and a box names it with why.
TEST(EngineRun, AFolderTheCopyCannotBeMadeInIsNamedAndNothingIsCopied) {
    Projects p;
    const QString engine = here() + "/engine";
    removeTree(engine);
    writeFile(engine + "/chars", "the user's");
    Session r;
    r.store.addEntry("Fake", writeEngine(engine), "%0", QString());
    EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::Ran);
    EXPECT_EQ(QString::fromUtf8(readFile(engine + "/chars")), "the user's");
    EXPECT_EQ(
        r.prompt.texts,
        QStringList({"These folders for the test copies could not be made or held, and nothing was copied "
                     "into them:\n" +
                     engine + "/chars: Not a directory"}));
}

TEST(EngineRun, NamesLeavingTheProjectFolderAreSkippedWithAMessage) {
    const QString engine = here() + "/engine";
    writeFile(engine + "/outside.cns", "[Statedef 1]\n");
    const QString def = writeCharacter(here() + "/projects/hero", "st2 = ../../outside.cns\n",
                                       "pal1 = pal/hero1.act\npal2 = ../../outside.act\n");
    QProject hero(0, false);
    ASSERT_TRUE(hero.fromFile(def, codecIndex("UTF-8"), false, false));
    Session r;
    r.store.addEntry("Fake", writeEngine(engine, "ls -A chars/pm3_0 > copy.log"), "%0", QString());
    EXPECT_EQ(r.runner.run(&hero, {&hero}), QEngineRunner::Ran);
    ASSERT_EQ(r.prompt.texts.size(), 1);
    // in the order the copy takes the files: the palettes before the state files
    EXPECT_TRUE(r.prompt.texts[0].endsWith("\npm3_0: ../../outside.act\npm3_0: ../../outside.cns"))
        << r.prompt.texts[0].toStdString();
    // nothing was written beside the copy's folder
    EXPECT_EQ(readFile(engine + "/outside.cns"), "[Statedef 1]\n");
    EXPECT_EQ(readFile(engine + "/copy.log"),
              "hero.air\nhero.cmd\nhero.cns\nhero.sff\nhero.snd\npal\npm3_0.def\nstates\n");
    EXPECT_EQ(entries(engine + "/chars"), QStringList());
}

TEST(EngineRun, StoryboardAndFontCopiesGoToTheRunsFolderAndAreRemoved) {
    Projects p;
    const QString engine = here() + "/engine";
    for (QProjectType type : {QProjectType::Storyboard, QProjectType::Font}) {
        SCOPED_TRACE(int(type));
        p.forest.setType(type);
        QEngineRun run(writeEngine(engine), "%0");
        run.copyProjects(&p.forest, {});
        ASSERT_EQ(run.madeRoots().size(), 1);
        const QString folder = run.madeRoots().first();
        EXPECT_TRUE(folder.endsWith('/'));
        EXPECT_TRUE(folder.startsWith(QDir::tempPath() + "/pm3_run-")) << folder.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder + "pm3_0.def"));
        EXPECT_EQ(run.arguments(), QStringList({"pm3_0"}));
        EXPECT_TRUE(run.execute());
        run.cleanUp();
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_FALSE(QFileInfo::exists("pm3_0.def"));
        EXPECT_EQ(entries(engine), QStringList({"data", "engine.sh", "run.log"}));
    }
}

TEST(EngineRun, AnEngineThatCannotFindItsGameDataIsRefusedBeforeAnythingIsWritten) {
    Projects p;
    const QString bin = here() + "/bin";
    const QString exe = writeEngine(bin);
    ASSERT_TRUE(removeTree(bin + "/data"));
    Session r;
    r.store.addEntry("Program folder", exe, "%0 basic", QString());
    EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::NoGameData);
    ASSERT_EQ(r.prompt.texts.size(), 1);
    EXPECT_EQ(r.prompt.texts[0], exe + " cannot find its game data: it runs in " + bin +
                                     ", which has no data/tarko.cfg. Choose the tarko of a game folder (the "
                                     "kit's is build/release/game/tarko).");
    // not started, nothing copied: no chars folder, no log in the program's folder
    EXPECT_EQ(entries(bin), QStringList({"engine.sh"}));
    EXPECT_TRUE(r.running.isEmpty());
}

// A "chars" or "stages" folder that the copies made is gone with them; one the engine put
// something into stays.
TEST(EngineRun, TheFoldersTheCopiesMadeGoWithThem) {
    Projects p;
    const struct {
        const char *name, *before;
        QStringList left;
    } cases[] = {
        {"empty again", "", {"data", "engine.sh", "run.log"}},
        {"the engine's own file in chars", "touch chars/kept.txt", {"chars", "data", "engine.sh", "run.log"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString engine = here() + "/engine";
        removeTree(engine);
        Session r;
        r.store.addEntry("Fake", writeEngine(engine, c.before), "%0 %1", QString());
        EXPECT_EQ(r.runner.run(&p.hero, {&p.forest}), QEngineRunner::Ran);
        EXPECT_EQ(loggedListing(runLog(engine)).mid(0, 2),
                  QStringList({"chars:", c.before[0] ? "kept.txt" : "pm3_0"}));
        EXPECT_EQ(entries(engine), c.left);
    }
}

// An engine that ends with an error: the box names how it ended, the error lines of the log
// it wrote (the report from its cause to "Clipboard tail:") and where the log is; a log the
// run did not write is not read.
TEST(EngineRun, AnEngineThatEndsWithAnErrorIsShownWithTheErrorLinesOfItsLog) {
    Projects p;
    const QString report = "printf 'Loading stage...\\nError detected.\\n\\nCannot find stage "
                           "stages/nowhere.def\\nError loading stage\\n\\nClipboard tail:\\nLoading "
                           "stage...\\nExit with an error.\\n' > tarko.log";
    const struct {
        const char *name;
        QString before;   // what the engine does
        bool staleLog;    // a log of an earlier run lies in the folder
        QString expected; // the text of the box, before the log's path
    } cases[] = {
        {"exit code 1 with the engine's report", report + "; exit 1", false,
         "T.A.R.K.O. ended with an error (exit code 1).\n\nCannot find stage stages/nowhere.def\n"
         "Error loading stage"},
        {"a crash, no log", "kill -SEGV $$", false, "T.A.R.K.O. stopped unexpectedly."},
        {"exit code 2, the log of another run", "exit 2", true,
         "T.A.R.K.O. ended with an error (exit code 2)."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString engine = here() + "/engine";
        removeTree(engine);
        if (c.staleLog) writeFile(engine + "/tarko.log", "Error detected.\n\nOld error\n\nClipboard tail:\n");
        Session r;
        r.store.addEntry("Fake", writeEngine(engine, c.before), "%0", QString());
        EXPECT_EQ(r.runner.run(&p.hero, {&p.hero}), QEngineRunner::EndedWithError);
        EXPECT_EQ(r.prompt.titles, QStringList({"Run in T.A.R.K.O."}));
        EXPECT_EQ(r.prompt.texts, QStringList({c.expected + "\n\nIts log: " + engine + "/tarko.log"}));
        // the copy is gone all the same
        EXPECT_EQ(entries(engine + "/chars"), QStringList());
        EXPECT_EQ(r.ended, 1);
    }
}

// The error lines of the engine's own reports, as it writes them into tarko.log.
TEST(EngineLog, ErrorLinesAreTheReportBeforeTheClipboardTail) {
    const struct {
        const char *name, *log;
        QStringList errors;
    } cases[] = {
        {"no configuration",
         "Reading configuration file...\nError detected.\n\nCan't open config file data/tarko.cfg.\nError "
         "reading data/tarko.cfg\n\nClipboard tail:\n---\nReading configuration file...Exit with an "
         "error.\n\nLog file successfully closed.\n",
         {"Can't open config file data/tarko.cfg.", "Error reading data/tarko.cfg"}},
        {"a cause and the library's message",
         "Initializing...\n\nLibrary (built in) message: Can't init graphics.\n\nLibrary error message: No "
         "video device\n\nOut of memory error.\n\nError detected.\n\nSetting video mode\n\nClipboard "
         "tail:\nInitializing...\nExit with an error.\n",
         {"Library (built in) message: Can't init graphics.", "Library error message: No video device",
          "Out of memory error.", "Setting video mode"}},
        {"the status log of a run that went well",
         "Round 1 state 2 at tick 111\nEnd of match loop\nSuccessful program termination.\n",
         {}},
        {"nothing", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engineLogErrors(c.log), c.errors);
    }
}

// The kit's engine beside the editor as the build lays it out: bin/pm3 and game/tarko with the
// game's data. With no engine configured it is the editor's engine.
TEST(EngineEntries, TheKitsEngineIsTheEngineOfAnEditorWithoutOne) {
    EXPECT_EQ(kitEnginePath(TK_BIN_DIR), TK_GAME_DIR "/tarko");
    const QString kit = here() + "/kit";
    writeEngine(kit + "/game");
    ASSERT_TRUE(QFile::rename(kit + "/game/engine.sh", kit + "/game/tarko"));
    QDir().mkpath(kit + "/bin");
    {
        QTarkoModel store;
        EXPECT_TRUE(addKitEngine(&store, kit + "/bin"));
        ASSERT_EQ(store.rowCount(), 1);
        const QTarkoEntry e = store.entry(0);
        EXPECT_EQ(QStringList({e.name, e.exe, e.params, e.icon, e.stageParams}),
                  QStringList({"T.A.R.K.O.", kit + "/game/tarko", "%0 basic -p2.ai 1", "",
                               "basic basic -p2.ai 1 -s %0"}));
    }
    {
        // engines of the user's own choosing stay the only ones
        QTarkoModel store;
        store.addEntry("Mine", kit + "/game/tarko", "%0", QString());
        EXPECT_FALSE(addKitEngine(&store, kit + "/bin"));
        EXPECT_EQ(store.rowCount(), 1);
    }
    {
        // no game folder beside the editor, or one without its data: nothing to add
        QTarkoModel store;
        EXPECT_FALSE(addKitEngine(&store, here() + "/elsewhere/bin"));
        ASSERT_TRUE(removeTree(kit + "/game/data"));
        EXPECT_FALSE(addKitEngine(&store, kit + "/bin"));
        EXPECT_EQ(store.rowCount(), 0);
    }
}

// The real engine of the build, as the game folder holds it, on a character the test makes
// from the kit's own: one headless round, the character's copy loaded by its test name and
// gone afterwards.
TEST(EngineRun, RunsTheBuiltEngineOnTheCurrentCharacter) {
    const QString game = here() + "/game";
    ASSERT_TRUE(copyTree(TK_GAME_DIR, game));
    QByteArray cfg = readFile(TK_SOURCE_DIR "/data/tarko.cfg");
    ASSERT_TRUE(cfg.contains("Time = 99"));
    writeFile(game + "/data/tarko.cfg", cfg.replace("Time = 99", "Time = 2"));
    ASSERT_TRUE(copyTree(game + "/chars/basic", here() + "/projects/hero"));

    QProject hero(0, false);
    ASSERT_TRUE(hero.fromFile(here() + "/projects/hero/basic.def", codecIndex("UTF-8"), false, false));
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
    Session r;
    r.store.addEntry("tarko", game + "/tarko",
                     "-p1 %0 -p2 basic -s stage0 -rounds 1 -sessionseed 7 -speedtest -nosound", QString());
    EXPECT_EQ(r.runner.run(&hero, {&hero}), QEngineRunner::Ran);
    const QString log = QString::fromUtf8(readFile(game + "/tarko.log"));
    EXPECT_TRUE(log.contains("Character pm3_0.def loaded OK\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("End of match loop\n")) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(game + "/chars/pm3_0"));
    EXPECT_TRUE(QFileInfo::exists(game + "/chars/basic/basic.def"));
    EXPECT_TRUE(r.prompt.texts.isEmpty()) << r.prompt.texts.join('\n').toStdString();
}

// The error lines of a run that ended with an error name the user's own files, not the test copy
// the engine played, which is gone after the run: the build's engine on a character whose
// definition names a palette file it does not have.
TEST(EngineRun, TheErrorLinesNameTheUsersCharacterNotTheTestCopy) {
    const QString game = here() + "/game";
    ASSERT_TRUE(copyTree(TK_GAME_DIR, game));
    const QString folder = here() + "/projects/hero";
    ASSERT_TRUE(copyTree(game + "/chars/basic", folder));
    QByteArray def = readFile(folder + "/basic.def");
    ASSERT_TRUE(def.contains("pal3 = pal3.act"));
    writeFile(folder + "/basic.def", def.replace("pal3 = pal3.act", "pal3 = missing.act"));
    QProject hero(0, false);
    ASSERT_TRUE(hero.fromFile(folder + "/basic.def", codecIndex("UTF-8"), false, false));
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
    Session r;
    r.store.addEntry("tarko", game + "/tarko", "-p1 %0 -p2 basic -s stage0 -rounds 1 -nosound", QString());
    EXPECT_EQ(r.runner.run(&hero, {&hero}), QEngineRunner::EndedWithError);
    ASSERT_EQ(r.prompt.texts.size(), 1);
    const QString text = r.prompt.texts[0];
    // the engine's log says "Error loading chars/pm3_0/pm3_0.def"
    EXPECT_TRUE(
        QString::fromUtf8(readFile(game + "/tarko.log")).contains("Error loading chars/pm3_0/pm3_0.def"));
    EXPECT_TRUE(text.contains("\nCan't open missing.act: No such file or directory\nError loading " +
                              QDir::toNativeSeparators(folder + "/basic.def") + "\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("pm3_")) << text.toStdString();
}

// The box of an engine that ended with an error, as the editor shows it: the build's engine in a
// game folder named as an entry names it (here from the working folder), told to play a
// character the game does not have. Grabbed and compared with the picture looked at when it was
// made (TK_UPDATE_GOLDEN=1 makes it anew).
TEST(EngineRun, TheEngineErrorBoxMatchesTheGolden) {
    ASSERT_TRUE(copyTree(TK_GAME_DIR, here() + "/game"));
    ASSERT_TRUE(copyTree(TK_GAME_DIR "/chars/basic", here() + "/projects/hero"));
    QProject hero(0, false);
    ASSERT_TRUE(hero.fromFile(here() + "/projects/hero/basic.def", codecIndex("UTF-8"), false, false));
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
    qputenv("TK_TEST_QUIT_TICK", "600");
    QMessageBoxPrompt boxes;
    QUserPrompt::install(&boxes);
    QImage shot;
    QString text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        text = box->text();
        shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        box->accept();
    });
    poll.start(5);
    QTarkoModel store;
    QEngineRunner runner(nullptr, &store);
    store.addEntry("Kit", "game/tarko", "-p1 %0 -p2 nobody -nosound", QString());
    EXPECT_EQ(runner.run(&hero, {&hero}), QEngineRunner::EndedWithError);
    QUserPrompt::install(nullptr);
    EXPECT_EQ(text, "T.A.R.K.O. ended with an error (exit code 1).\n\nCan't open chars/nobody/nobody.def: No "
                    "such file or directory\n"
                    "Error loading p2\n\nIts log: game/tarko.log");
    EXPECT_FALSE(QFileInfo::exists(here() + "/game/chars/pm3_0"));

    ASSERT_FALSE(shot.isNull()) << "no box";
    const QString golden = QStringLiteral(TK_SOURCE_DIR "/tests/editor-shell/golden/engine_error_box.png");
    if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDEN")) {
        ASSERT_TRUE(shot.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
    if (shot != expected) {
        shot.save(QStringLiteral("engine_error_box.actual.png"));
        FAIL() << "the box differs from " << golden.toStdString() << "; see "
               << QDir::current().filePath(QStringLiteral("engine_error_box.actual.png")).toStdString();
    }
}
