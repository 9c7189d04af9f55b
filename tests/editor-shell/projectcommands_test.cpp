// The project commands of the interface over a character the test writes:
// open, the hand-off file, the close commands, the tab name and the project
// type, the status bar, save and save as with their questions, the palettes
// of group 1, backups and their reload.
#include <algorithm>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include "editor/frame/backupsdlg.h"
#include "editor/frame/qclickablelabel.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/scripting/qprojecttemplate.h"
#include "editor/scripting/qscriptmanager.h"
#include "tests/editor-shell/projectcommands_support.h"

using namespace fixture;

namespace {

class ProjectCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        freshSettings();
        parts.handoff = dir.filePath("open.pm3");
    }
    void TearDown() override { QInterface::setParts(QInterfaceParts()); }

    // The window with the parts installed, started.
    TestWindow &start() {
        parts.install();
        window.reset(new TestWindow);
        window->frame->init();
        return *window;
    }
    QInterface *frame() { return window->frame; }
    QStringList tabNames() {
        QStringList names;
        for (int i = 0; i < frame()->tabs()->count(); ++i)
            names << frame()->tabs()->tabText(i);
        return names;
    }
    // The one box a backup that worked shows: the folder it wrote, one of
    // `folders` in the folder "backup" of `project`. The box is taken away.
    void expectBackupTold(const QString &project, const QStringList &folders) {
        ASSERT_EQ(prompt.boxes.size(), 1) << prompt.boxes.value(1).text.toStdString();
        const ScriptedPrompt::Box box = prompt.boxes.takeFirst();
        EXPECT_EQ(box.icon, QUserPrompt::Information);
        EXPECT_EQ(box.title, QStringLiteral("Backup"));
        bool named = false;
        for (const QString &folder : folders)
            named = named ||
                    box.text == QStringLiteral("The backup of the project was written into the folder %1.")
                                    .arg(project + "/backup/" + folder);
        EXPECT_TRUE(named) << box.text.toStdString();
    }
    QStringList boxTitles() const {
        QStringList titles;
        for (const ScriptedPrompt::Box &b : prompt.boxes)
            titles << b.title;
        return titles;
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    CommandParts parts;
    std::unique_ptr<TestWindow> window;
};

// Appends text at the end of a text document, as typing does.
void type(QSyntaxTextEditor *document, const QString &text) {
    QTextCursor cursor(document->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

QByteArray actBytes(int salt) {
    QTemporaryDir scratch;
    writePalette(scratch.filePath("p.act"), salt);
    return readFile(scratch.filePath("p.act"));
}

// Replaces the definition text and refreshes its outline at once (typing
// refreshes it a second later).
void setDefinition(QProject *project, const QString &text) {
    project->definitions()->document()->setPlainText(text);
    project->definitions()->updateHierarchy();
}

void setPalette(QProject *project, quint32 number, int salt) {
    const int at = project->sprites()->findPalette(0, 1, number);
    ASSERT_GE(at, 0) << number;
    const QRGBPal colours = palette(salt);
    project->sprites()->paletteAt(uint(at))->setPal(&colours, QSpriteShareMode::NoShare);
}

} // namespace

// --- open ---------------------------------------------------------------------

TEST_F(ProjectCommands, OpenNamesTheTabShowsTheStatusAndReplacesTheStartProject) {
    const QString def = writeCharacter(dir.filePath("hero"));
    start();
    frame()->openProject(def);
    // the untouched start-up project gave way
    EXPECT_EQ(tabNames(), QStringList({"Hero"}));
    QProject *p = frame()->current();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->sprites()->count(), 4);
    EXPECT_EQ(p->statesCount(), 2);
    EXPECT_EQ(frame()->statusText(3), QStringLiteral("Project: Character, Version: T.A.R.K.O. 1.1"));
    EXPECT_EQ(parts.history, QStringList({def}));
    EXPECT_EQ(tarkoModel()->settings["proj_path"].toString(), dir.filePath("hero"));
    EXPECT_EQ(p->lastPath("proj_path"), dir.filePath("hero"));
    // the issues list shows the current project's messages
    EXPECT_EQ(parts.issues->model, p->messages());
    EXPECT_TRUE(prompt.boxes.isEmpty());

    // a start-up project that holds something stays beside the opened one
    frame()->newProject();
    QRGBPal colours = palette(3);
    frame()->current()->sprites()->addRGBPalette(&colours, false, 1, 1);
    frame()->openProject(def);
    EXPECT_EQ(tabNames(), QStringList({"Hero", "Project 2", "Hero"}));

    // a definition that cannot be read: a box with the reason, no tab
    frame()->openProject(dir.filePath("missing.def"));
    frame()->openProject(dir.path());
    EXPECT_EQ(tabNames(), QStringList({"Hero", "Project 2", "Hero"}));
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Open project"));
    EXPECT_TRUE(prompt.boxes[0].text.endsWith("missing.def could not be opened: there is no such file."));
    EXPECT_TRUE(prompt.boxes[1].text.endsWith("could not be opened: it is not a regular file."));
    EXPECT_EQ(parts.history, QStringList({def, def}));
    // a definition its code page cannot read (UTF-16 with a byte over): that reason, in one box
    {
        QFile odd(dir.filePath("odd.def"));
        ASSERT_TRUE(odd.open(QIODevice::WriteOnly));
        odd.write(QByteArray("\xFE\xFF\0[\0I\0n\0f\0o\0]x", 15));
    }
    frame()->openProject(dir.filePath("odd.def"));
    EXPECT_EQ(tabNames(), QStringList({"Hero", "Project 2", "Hero"}));
    ASSERT_EQ(prompt.boxes.size(), 3);
    EXPECT_EQ(prompt.boxes[2].title, QStringLiteral("Open file"));
    EXPECT_EQ(prompt.boxes[2].text,
              QStringLiteral("\"odd.def\" can't be read in the code page UTF-16BE: its 13 bytes "
                             "after the byte-order mark are not a whole number of 2-byte units."));

    // the open dialog starts in the remembered folder and opens what is chosen
    DialogScript dialogs;
    QString folder;
    dialogs.then<QFileDialog>([&](QFileDialog *d) {
        folder = d->directory().absolutePath();
        dialogs.captions << d->windowTitle();
        d->selectFile(def);
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    frame()->fileOpen();
    EXPECT_EQ(dialogs.captions, QStringList({"Open project"}));
    EXPECT_EQ(folder, dir.filePath("hero"));
    EXPECT_EQ(tabNames(), QStringList({"Hero", "Project 2", "Hero", "Hero"}));
}

TEST_F(ProjectCommands, StatusTextAndIssueIndicator) {
    start();
    QProject *p = frame()->current();
    struct Version {
        const char *line;
        const char *shown;
    };
    for (const Version &v : {Version{"tarkoversion = 1.1", "Version: T.A.R.K.O. 1.1"},
                             Version{"tarkoversion = 1.0.7", "Version: T.A.R.K.O. 1.0"},
                             Version{"tarkoversion = beta", "Version: T.A.R.K.O. Beta"}}) {
        SCOPED_TRACE(v.line);
        setDefinition(p, QStringLiteral("[Info]\nname = \"A\"\n") + v.line + "\n[Files]\n");
        EXPECT_EQ(frame()->statusText(3), QStringLiteral("Project: Character, ") + v.shown);
    }
    setDefinition(p, "[Info]\nname = \"A\"\n[BGdef]\nspr = a.sff\n");
    EXPECT_TRUE(frame()->statusText(3).startsWith("Project: Stage, "));

    struct Counts {
        int errors, warnings;
        const char *tip;
    };
    for (const Counts &c : {Counts{2, 5, "2 error(s) found!"}, Counts{0, 1, "1 warnings found!"},
                            Counts{0, 3, "3 warnings found!"}, Counts{0, 0, "No issues found!"}}) {
        SCOPED_TRACE(c.tip);
        QMessages &messages = p->sprites()->messages;
        messages.beginUpdate();
        for (int i = 0; i < c.errors; ++i)
            messages.add(0, "error");
        for (int i = 0; i < c.warnings; ++i)
            messages.add(1, "warning");
        messages.endUpdate();
        EXPECT_EQ(frame()->statusLabel(4)->toolTip(), QString::fromLatin1(c.tip));
    }
    // clicking the indicator shows the issues list, empty or not
    ASSERT_FALSE(parts.issues->isVisible());
    emit frame()->statusLabel(4)->clicked();
    EXPECT_TRUE(parts.issues->isVisible());
}

// --- the hand-off file --------------------------------------------------------

TEST_F(ProjectCommands, HandOffOpensEachLineBySuffix) {
    const QString hero = dir.filePath("hero");
    writeCharacter(hero);
    QFile::copy(hero + "/hero.sff", hero + "/COPY.SFF");
    start();
    writeFile(parts.handoff, (hero + "/COPY.SFF\n" +                                // into project 1
                              hero + "/hero.sff\n" +                                // project 2
                              hero + "/hero.air\n" + hero + "/hero.cmd\n" +         // into project 2
                              hero + "/extra.st\n" + "\n" + hero + "/none.txt\n" +  // ignored
                              hero + "/hero.cns\n" + hero + "/states/extra.cns\n" + // project 2, then 3
                              hero + "/hero.snd\n" + hero + "/hero.def\n")          // project 3, then open
                                 .toLocal8Bit());
    frame()->openPendingFiles();
    ASSERT_EQ(tabNames(), QStringList({"Project 1", "Project 2", "Project 3", "Hero"}));
    QProject *p1 = frame()->project(0), *p2 = frame()->project(1), *p3 = frame()->project(2);
    EXPECT_EQ(p1->sprites()->count(), 4);
    // a handed-off archive keeps its (empty) name, so its next save asks for one
    EXPECT_EQ(p1->sprites()->fileName(), QString());
    EXPECT_EQ(p2->sprites()->count(), 4);
    EXPECT_EQ(p2->animations()->count(), 2);
    EXPECT_EQ(p2->commands()->commandCount(), 1);
    EXPECT_EQ(p2->commands()->fileName(), hero + "/hero.cmd");
    ASSERT_EQ(p2->statesCount(), 1);
    EXPECT_EQ(p2->states(0)->document()->objectName(), hero + "/hero.cns");
    ASSERT_EQ(p3->statesCount(), 1);
    EXPECT_TRUE(p3->states(0)->toPlainText().startsWith("[Statedef 20]"));
    EXPECT_EQ(p3->sounds()->count(), 2);
    EXPECT_EQ(p1->statesCount() + p1->sounds()->count() + p1->animations()->count(), 0);
    // the file is emptied, and the read that its emptying causes opens nothing
    EXPECT_EQ(QFileInfo(parts.handoff).size(), 0);
    frame()->openPendingFiles();
    EXPECT_EQ(frame()->projectCount(), 4);
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST_F(ProjectCommands, HandOffTakesThePendingPathsFromTheSingleInstance) {
    const QString hero = dir.filePath("hero");
    const QString def = writeCharacter(hero);
    int takes = 0;
    parts.takePending = [&] {
        ++takes;
        return takes == 1 ? QStringList({hero + "/hero.snd", def}) : QStringList();
    };
    writeFile(parts.handoff, "untouched\n");
    parts.install();
    // the first instance opens what waits at its start
    QInterfaceParts installed = QInterface::parts();
    installed.firstInstance = [] { return true; };
    QInterface::setParts(installed);
    window.reset(new TestWindow);
    frame()->init();
    EXPECT_EQ(takes, 1);
    EXPECT_EQ(tabNames(), QStringList({"Project 1", "Hero"}));
    EXPECT_EQ(frame()->project(0)->sounds()->count(), 2);
    EXPECT_EQ(readFile(parts.handoff), QByteArray("untouched\n"));
}

// --- closing ------------------------------------------------------------------

TEST_F(ProjectCommands, CloseCommands) {
    // Projects are numbered for the whole run: 1 is the first project of a case.
    struct Case {
        const char *name;
        int projects;
        int current;
        int refusing; // a project with changes whose discard question is answered No; -1 none
        void (QInterface::*command)();
        QList<int> left;
        int current_;
    };
    const Case cases[] = {
        {"close the only", 1, 0, -1, &QInterface::fileClose, {2}, 2},
        {"close the current", 3, 1, -1, &QInterface::fileClose, {1, 3}, 3},
        {"close refused", 2, 1, 1, &QInterface::fileClose, {1, 2}, 2},
        {"close all", 3, 2, -1, &QInterface::fileCloseAll, {4}, 4},
        // Cancel in one project's question ends Close all there, on that project
        {"close all, one refuses", 3, 0, 1, &QInterface::fileCloseAll, {1, 2}, 2},
        {"close the others", 3, 1, -1, &QInterface::fileCloseAllCurr, {2}, 2},
        {"close the others, one refuses", 3, 2, 0, &QInterface::fileCloseAllCurr, {1, 3}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        const int first = frame()->tabs()->tabText(0).mid(8).toInt();
        auto named = [first](int n) { return QStringLiteral("Project %1").arg(first + n - 1); };
        QStringList left;
        for (int n : c.left)
            left << named(n);
        for (int i = 1; i < c.projects; ++i)
            frame()->newProject();
        if (c.refusing >= 0) {
            type(frame()->project(c.refusing)->commands(), "; changed");
            prompt.answers = {QUserPrompt::No};
        }
        frame()->tabs()->setCurrentIndex(c.current);
        (frame()->*c.command)();
        EXPECT_EQ(tabNames(), left);
        EXPECT_EQ(frame()->projectCount(), left.size());
        EXPECT_EQ(frame()->tabs()->tabText(frame()->tabs()->currentIndex()), named(c.current_));
        EXPECT_EQ(frame()->current(), frame()->project(frame()->tabs()->currentIndex()));
        // every editor shows the current project
        EXPECT_EQ(window->set->plain(1)->project, frame()->current());
        EXPECT_EQ(parts.issues->model, frame()->current()->messages());
        EXPECT_EQ(prompt.boxes.size(), c.refusing >= 0 ? 1 : 0);
        prompt.boxes.clear();
        window.reset();
    }
}

// --- name, type, places -------------------------------------------------------

TEST_F(ProjectCommands, RenameTypeChangeAndNavigation) {
    start();
    frame()->newProject();
    QProject *p = frame()->current();
    setDefinition(p, "[Info]\nname = \"Renamed\"\n[Files]\n");
    EXPECT_EQ(tabNames(), QStringList({"Project 1", "Renamed"}));
    // an empty name leaves the title
    emit p->definitions()->nameChanged(p, QString());
    EXPECT_EQ(tabNames(), QStringList({"Project 1", "Renamed"}));

    // a character shows all six editors; a stage hides the ones of characters only
    auto visible = [&] {
        QString shown;
        for (int t = 0; t < 6; ++t)
            shown += frame()->editorAction(QProjectFileType(t))->isVisible() ? '1' : '0';
        return shown;
    };
    EXPECT_EQ(visible(), "111111");
    frame()->switchEditor(QProjectFileType::CmdFile);
    setDefinition(p, "[Info]\nname = \"Forest\"\n[BGdef]\nspr = forest.sff\n");
    EXPECT_EQ(visible(), "111000");
    EXPECT_EQ(frame()->currentEditorType(), QProjectFileType::DefFile); // the commands editor went
    EXPECT_TRUE(frame()->statusText(3).startsWith("Project: Stage"));

    // a place in a kind of file whose editor is hidden shows nothing; another switches
    QMetaObject::invokeMethod(frame(), "navigateTo", Q_ARG(QProjectFileType, QProjectFileType::CmdFile),
                              Q_ARG(int, 0), Q_ARG(int, 0), Q_ARG(int, 2));
    EXPECT_EQ(frame()->currentEditorType(), QProjectFileType::DefFile);
    emit parts.issues->navigateTo(QProjectFileType::AirFile, 0, 0, 1);
    EXPECT_EQ(frame()->currentEditorType(), QProjectFileType::AirFile);
    // the project of another tab does not change what is shown
    frame()->tabs()->setCurrentIndex(0);
    setDefinition(p, "[Info]\nname = \"Hero\"\n[Files]\n");
    EXPECT_EQ(visible(), "111111");
    EXPECT_EQ(tabNames(), QStringList({"Project 1", "Hero"}));
}

TEST_F(ProjectCommands, MissingCharacterPaletteIsAskedFor) {
    writePalette(dir.filePath("chosen.act"), 40);
    start();
    DialogScript dialogs;
    dialogs.file(dir.filePath("chosen.act"));
    QRGBPal colours = palette(0);
    emit frame()->current()->sprites()->charPalette(&colours);
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Palette warning!"));
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_EQ(dialogs.captions, QStringList({"Open palette"}));
    const QRGBPal expected = palette(40);
    for (int i = 1; i < 256; ++i)
        ASSERT_TRUE(colours.colors[i].toRGB() == expected.colors[i].toRGB()) << i;

    // a cancelled question leaves the colours
    dialogs.file(QString());
    const QRGBPal before = colours;
    emit frame()->current()->sprites()->charPalette(&colours);
    EXPECT_EQ(std::memcmp(&before, &colours, sizeof colours), 0);
}

// --- saving -------------------------------------------------------------------

// Closing everything (as quitting does) with changes in two projects asks once
// per project, naming the project and its changed documents; Save writes the
// project and closes it, Discard closes it as it is on disk, Cancel keeps it
// open and asks no more.
TEST_F(ProjectCommands, ClosingAsksOncePerProjectNamingItWithSave) {
    const QString hero = dir.filePath("hero"), kid = dir.filePath("kid");
    start();
    frame()->openProject(writeCharacter(hero));
    frame()->openProject(writeCharacter(kid));
    ASSERT_EQ(frame()->projectCount(), 2);
    QProject *heroProject = frame()->project(0);
    QProject *kidProject = frame()->project(1);
    const QString heroTab = frame()->tabs()->tabText(0), kidTab = frame()->tabs()->tabText(1);
    auto change = [](QProject *p) {
        type(p->commands(), "\n; changed");
        type(p->states(0), "\n; changed");
        type(p->states(1), "\n; changed too");
    };
    change(heroProject);
    change(kidProject);
    const QString heroBefore = readFile(hero + "/hero.cmd");
    const QString kidCommands = kidProject->commands()->toPlainText();

    // Cancel on the last project: it stays, with its changes, and nothing more is asked
    prompt.answers = {QUserPrompt::Cancel};
    frame()->fileCloseAll();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(frame()->projectCount(), 2);
    EXPECT_TRUE(kidProject->commands()->isModified());

    prompt.boxes.clear();
    prompt.answers = {QUserPrompt::Save, QUserPrompt::Discard};
    frame()->fileCloseAll();
    ASSERT_EQ(prompt.boxes.size(), 2) << boxTitles().join(QLatin1Char('|')).toStdString();
    const QString asked[] = {kidTab, heroTab};
    for (int i = 0; i < 2; ++i) {
        const ScriptedPrompt::Box &box = prompt.boxes[i];
        SCOPED_TRACE(asked[i].toStdString());
        EXPECT_EQ(box.title, QStringLiteral("Close project"));
        EXPECT_TRUE(box.text.contains(QStringLiteral("\"%1\"").arg(asked[i]))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QStringLiteral("- commands ")) &&
                    box.text.contains(QStringLiteral("- state file ")))
            << box.text.toStdString();
        EXPECT_EQ(box.buttons, QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
        EXPECT_EQ(box.defaultButton, QUserPrompt::Save);
    }
    // the kid saved, the hero's files as they were; every project closed (a new empty one left)
    EXPECT_EQ(readFile(kid + "/hero.cmd"), crlf(kidCommands));
    EXPECT_EQ(readFile(hero + "/hero.cmd"), heroBefore);
    EXPECT_EQ(frame()->projectCount(), 1);
}

TEST_F(ProjectCommands, SaveWritesTheChangedDocuments) {
    const QString hero = dir.filePath("hero");
    const QString def = writeCharacter(hero);
    start();
    frame()->openProject(def);
    QProject *p = frame()->current();
    ageFiles(hero);
    type(p->commands(), "\n; saved");
    type(p->states(1), "\n; saved too");
    p->animations()->at(1)->frameAt(1)->setTime(9);
    frame()->fileSave();
    EXPECT_EQ(writtenSince2001(hero), QStringList({"hero.air", "hero.cmd", "states/extra.cns"}));
    EXPECT_EQ(readFile(hero + "/hero.cmd"), crlf(p->commands()->toPlainText()));
    EXPECT_EQ(readFile(hero + "/states/extra.cns"), crlf(p->states(1)->toPlainText()));
    EXPECT_TRUE(readFile(hero + "/hero.air").contains("0,0, 2,0, 9"));
    EXPECT_FALSE(p->commands()->isModified());
    // a 2.01 archive: no palette question
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST_F(ProjectCommands, SaveAsAsksEveryNameThroughTheDialogs) {
    const QString hero = dir.filePath("hero");
    const QString def = writeCharacter(hero);
    start();
    frame()->openProject(def);
    QProject *p = frame()->current();
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    DialogScript dialogs;
    dialogs.file(out + "/new.def");
    dialogs.then<SaveSpr>(chooseVersion(QSprites::Version_201));
    for (const char *name : {"new.sff", "new.air", "new.cmd", "new.cns", "extra.cns", "new.snd"})
        dialogs.file(out + "/" + name);
    // the character's text is plain ASCII: UTF-8 or not, the same bytes, and no question
    frame()->fileSaveAs();
    EXPECT_EQ(boxTitles(), QStringList());
    EXPECT_EQ(dialogs.captions,
              QStringList({"Save project", "Save", "Save", "Save", "Save", "Save", "Save"}));
    EXPECT_EQ(filesUnder(out),
              QStringList({"extra.cns", "new.air", "new.cmd", "new.cns", "new.def", "new.sff", "new.snd"}));
    for (const auto &same :
         {std::make_pair("new.air", "hero.air"), std::make_pair("new.cmd", "hero.cmd"),
          std::make_pair("new.cns", "hero.cns"), std::make_pair("extra.cns", "states/extra.cns")})
        EXPECT_EQ(readFile(out + "/" + same.first), readFile(hero + "/" + same.second)) << same.first;
    // the new definition names the new files: the project saved is the one loaded back
    EXPECT_EQ(readFile(out + "/new.def"), readFile(hero + "/hero.def")
                                              .replace("cmd = hero.cmd", "cmd = new.cmd")
                                              .replace("cns = hero.cns", "cns = new.cns")
                                              .replace("st = states\\extra.cns", "st = extra.cns")
                                              .replace("sprite = hero.sff", "sprite = new.sff")
                                              .replace("anim = hero.air", "anim = new.air")
                                              .replace("sound = hero.snd", "sound = new.snd"));
    QProject back(0, false);
    ASSERT_TRUE(back.fromFile(out + "/new.def", 0, false, false));
    EXPECT_EQ(back.sprites()->count(), 4);
    EXPECT_EQ(back.sounds()->count(), 2);
    EXPECT_EQ(back.animations()->count(), 2);
    EXPECT_EQ(back.commands()->fileName(), out + "/new.cmd");
    ASSERT_EQ(back.statesCount(), 2);
    EXPECT_EQ(back.states(1)->fileName(), out + "/extra.cns");
    // the documents now name the new files, and the project's questions open in
    // its new folder; the folder remembered for opening projects and the history stay
    EXPECT_EQ(p->sprites()->fileName(), out + "/new.sff");
    EXPECT_EQ(p->commands()->fileName(), out + "/new.cmd");
    EXPECT_EQ(parts.history, QStringList({def}));
    EXPECT_EQ(p->lastPath("proj_path"), out);
    EXPECT_EQ(tarkoModel()->settings["proj_path"].toString(), hero);

    // cancelling the first name writes nothing
    dialogs.file(QString());
    prompt.boxes.clear();
    frame()->fileSaveAs();
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_EQ(filesUnder(out).size(), 7);

    // nor does cancelling a later one: the definition is not written either
    dialogs.file(out + "/other.def");
    dialogs.then<SaveSpr>(chooseVersion(QSprites::Version_201));
    dialogs.file(out + "/other.sff");
    dialogs.file(QString());
    frame()->fileSaveAs();
    EXPECT_EQ(boxTitles(), QStringList());
    EXPECT_EQ(filesUnder(out).size(), 7);
    EXPECT_EQ(p->definitions()->fileName(), out + "/new.def");
}

// The first save of a project whose documents have no files yet: the progress
// says it saves, a definition named without a suffix gets ".def", and each
// question after it starts in the definition's folder with the name its
// [Files] gives (the definition's own name where it gives none).
TEST_F(ProjectCommands, TheQuestionsOfAFirstSaveStartBesideTheDefinition) {
    const QString source = writeCharacter(dir.filePath("source"));
    start();
    QProject *p = frame()->current();
    ASSERT_TRUE(p->fromFile(source, 0, false, true)); // content, but no file names
    ASSERT_EQ(p->commands()->fileName(), QString());
    setDefinition(p, p->definitions()->toPlainText().remove(QStringLiteral("sound = hero.snd")));
    const QString kid = dir.filePath("chars/kid");
    QDir().mkpath(kid + "/states");

    DialogScript dialogs;
    QStringList suggested, progress, covering;
    // The save's progress is there while each question is asked, but out of its way.
    auto progressTitle = [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->inherits("QProgressDialog")) continue;
            progress << w->windowTitle();
            if (w->isVisible()) covering << w->windowTitle();
        }
    };
    dialogs.then<QFileDialog>([&](QFileDialog *d) {
        progressTitle();
        d->selectFile(kid + "/kid");
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    dialogs.then<SaveSpr>(chooseVersion(QSprites::Version_201));
    for (int i = 0; i < 6; ++i)
        dialogs.then<QFileDialog>([&](QFileDialog *d) {
            progressTitle();
            const QString offered = d->selectedFiles().value(0);
            suggested << offered;
            // a question that offers no file name is answered with one, so that the save goes on
            if (offered.isEmpty() || QFileInfo(offered).isDir())
                d->selectFile(kid + QStringLiteral("/unnamed%1").arg(suggested.size()));
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
    frame()->fileSave();
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
    EXPECT_EQ(suggested, QStringList({kid + "/hero.sff", kid + "/hero.air", kid + "/hero.cmd",
                                      kid + "/hero.cns", kid + "/states/extra.cns", kid + "/kid.snd"}));
    EXPECT_EQ(filesUnder(kid), QStringList({"hero.air", "hero.cmd", "hero.cns", "hero.sff", "kid.def",
                                            "kid.snd", "states/extra.cns"}));
    EXPECT_EQ(p->definitions()->fileName(), kid + "/kid.def");
    ASSERT_FALSE(progress.isEmpty());
    for (const QString &title : progress)
        EXPECT_EQ(title, QStringLiteral("Saving project..."));
    EXPECT_EQ(covering, QStringList()) << "a progress box stood over a question";
}

// A new stage's first save, while a character opened from another folder was
// the last place a file dialog went: a question the user cancels (Escape)
// ends the whole save, with nothing written and nothing more asked; answered,
// the questions after the definition open in the definition's folder.
TEST_F(ProjectCommands, ACancelledQuestionCancelsTheWholeSave) {
    const QString source = writeStage(dir.filePath("source"));
    const QString hero = writeCharacter(dir.filePath("hero"));
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    start();
    frame()->openProject(hero);
    auto cancel = [](QDialog *d) { QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection); };
    struct Case {
        const char *name;
        int answered; // the questions answered before the one cancelled; 3: none cancelled
        QStringList written;
    };
    const Case cases[] = {
        {"the definition's name cancelled", 0, {}},
        {"the sprite archive's format cancelled", 1, {}},
        {"the sprite archive's name cancelled", 2, {}},
        {"every question answered", 3, {"forest.def", "forest.sff"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frame()->newProject();
        QProject *p = frame()->current();
        ASSERT_TRUE(p->fromFile(source, 0, false, true)); // content, but no file names
        ASSERT_EQ(p->type(), QProjectType::Stage);
        DialogScript dialogs;
        QString spriteFolder, spriteOffered;
        if (c.answered == 0) {
            dialogs.then<QFileDialog>(cancel);
        } else {
            dialogs.file(out + "/forest.def");
            if (c.answered == 1) {
                dialogs.then<SaveSpr>(cancel);
            } else {
                dialogs.then<SaveSpr>(chooseVersion(QSprites::Version_201));
                dialogs.then<QFileDialog>([&](QFileDialog *d) {
                    spriteFolder = d->directory().absolutePath();
                    spriteOffered = d->selectedFiles().value(0);
                    if (c.answered == 2) {
                        d->reject();
                    } else {
                        d->selectFile(out + "/forest.sff");
                        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
                    }
                });
            }
        }
        frame()->fileSave(); // any further question is an unexpected dialog of the script
        EXPECT_EQ(filesUnder(out), c.written);
        EXPECT_EQ(p->definitions()->fileName().isEmpty(), c.answered < 3);
        if (c.answered >= 2) {
            // beside the definition, named after it
            EXPECT_EQ(spriteFolder, out);
            EXPECT_EQ(spriteOffered, out + "/forest.sff");
        }
        EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
    }
}

TEST_F(ProjectCommands, NewArchiveAsksItsVersionAndName) {
    const QString hero = dir.filePath("hero");
    writeCharacter(hero);
    start();
    writeFile(parts.handoff, (hero + "/hero.sff\n").toLocal8Bit());
    frame()->openPendingFiles();
    QProject *p = frame()->current();
    ASSERT_EQ(p->sprites()->count(), 4);
    ASSERT_EQ(p->sprites()->version(), quint32(QSprites::Version_201));
    DialogScript dialogs;
    quint32 offered = 0;
    dialogs.then<SaveSpr>([&](SaveSpr *d) {
        offered = d->version();
        chooseVersion(QSprites::Version_101)(d);
    });
    dialogs.file(dir.filePath("written.sff"));
    frame()->fileSave();
    EXPECT_EQ(offered, quint32(QSprites::Version_201));
    EXPECT_EQ(dialogs.captions, QStringList({"Save"}));
    const QByteArray written = readFile(dir.filePath("written.sff"));
    ASSERT_GE(written.size(), 16);
    EXPECT_EQ(qFromLittleEndian<quint32>(written.constData() + 12), quint32(QSprites::Version_101));
    // now a 1.01 character: the palette question comes (answered No)
    EXPECT_EQ(boxTitles(), QStringList({"Save as..."}));
}

// The palette question after a save, and which palette file gets which palette: the colour its key
// names, as the engine numbers them, whatever the order of the keys.
TEST_F(ProjectCommands, PalettesOfGroupOneFollowTheKeysOfTheDefinition) {
    const QString hero = dir.filePath("hero");
    const QString def = writeOldCharacter(hero, "pal3 = pal/hero2.act\npal1 = pal/hero1.act\n");
    start();
    frame()->openProject(def);
    QProject *p = frame()->current();
    ASSERT_EQ(p->sprites()->version(), quint32(QSprites::Version_101));
    setPalette(p, 1, 50);
    setPalette(p, 3, 60);
    // the archive's save says first that its sprites take colour 1's new colours
    prompt.answers = {QUserPrompt::Ok, QUserPrompt::Yes};
    frame()->fileSave();
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Save SFF"));
    EXPECT_TRUE(prompt.boxes[0].text.contains(QStringLiteral("palette 1,1")))
        << prompt.boxes[0].text.toStdString();
    EXPECT_EQ(prompt.boxes[1].title, QStringLiteral("Save as..."));
    EXPECT_EQ(prompt.boxes[1].text,
              QStringLiteral("Do you want to save the palettes of the group 1 based on the "
                             "definitions (palette 1,x = palx in DEF)?\nChoose No to "
                             "ignore palettes."));
    EXPECT_EQ(prompt.boxes[1].defaultButton, QUserPrompt::No);
    EXPECT_EQ(readFile(hero + "/pal/hero1.act"), actBytes(50));
    EXPECT_EQ(readFile(hero + "/pal/hero2.act"), actBytes(60));

    // No writes nothing; the question is not asked when switched off, for a stage, or for a 2.01
    // archive (which does not hold the palette files' colours) unless a palette of the files was
    // changed
    struct Case {
        const char *name;
        std::function<void()> set;
        bool change;
        int boxes;
    };
    const Case cases[] = {
        {"answered No", [] {}, true, 1},
        {"switched off", [] { tarkoModel()->settings["ask_save_palettes"] = false; }, true, 0},
        {"2.01 archive", [p] { p->sprites()->setVersion(QSprites::Version_201); }, false, 0},
        {"2.01 archive, a palette of the files changed",
         [p] { p->sprites()->setVersion(QSprites::Version_201); }, true, 1},
        {"stage", [p] { p->setType(QProjectType::Stage); }, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshSettings();
        p->sprites()->setVersion(QSprites::Version_101);
        p->setType(QProjectType::Character);
        c.set();
        if (c.change) setPalette(p, 1, 70);
        prompt.boxes.clear();
        frame()->fileSave();
        const auto questions = std::count_if(prompt.boxes.begin(), prompt.boxes.end(), [](const auto &box) {
            return box.title == QStringLiteral("Save as...");
        });
        EXPECT_EQ(questions, c.boxes);
        EXPECT_EQ(readFile(hero + "/pal/hero1.act"), actBytes(50));
        setPalette(p, 1, 50); // as its file holds it
    }
}

// A palette file named outside the definition's folder is never written: the
// definition is outside input. Outside are also the files a link leads to in a
// folder beside it, even one whose name begins with the character folder's
// (hero2 beside hero).
TEST_F(ProjectCommands, PaletteFilesOutsideTheFolderAreNotWritten) {
    const QString hero = dir.filePath("game/chars/hero");
    const QString outside = dir.filePath("game/outside");
    const QString sibling = dir.filePath("game/chars/hero2");
    QDir().mkpath(outside);
    QDir().mkpath(sibling);
    writePalette(outside + "/profile.act", 9);
    const QString def = writeOldCharacter(hero, "pal1 = pal/hero1.act\n"
                                                "pal2 = ../../outside/profile.act\n"
                                                "pal3 = " +
                                                    outside +
                                                    "/absolute.act\n"
                                                    "pal4 = linked/through.act\n"
                                                    "pal5 = pal/new/fresh.act\n"
                                                    "pal6 = next/door.act\n");
    ASSERT_TRUE(QFile::link(outside, hero + "/linked"));
    ASSERT_TRUE(QFile::link(sibling, hero + "/next"));
    const QByteArray profile = readFile(outside + "/profile.act");
    start();
    frame()->openProject(def);
    QProject *p = frame()->current();
    for (quint32 n = 1; n <= 6; ++n) {
        if (p->sprites()->findPalette(0, 1, n) < 0) {
            QRGBPal colours = palette(int(n));
            p->sprites()->addRGBPalette(&colours, false, 1, qint32(n));
        }
        setPalette(p, n, 80 + int(n));
    }
    // the archive's save says that its sprites take colour 1's new colours; then the question
    prompt.answers = {QUserPrompt::Ok, QUserPrompt::Yes};
    frame()->fileSave();
    // inside: written, the new folder made
    EXPECT_EQ(readFile(hero + "/pal/hero1.act"), actBytes(81));
    EXPECT_EQ(readFile(hero + "/pal/new/fresh.act"), actBytes(85));
    // outside: untouched, and named in a warning
    EXPECT_EQ(readFile(outside + "/profile.act"), profile);
    EXPECT_EQ(filesUnder(outside), QStringList({"profile.act"}));
    EXPECT_EQ(filesUnder(sibling), QStringList());
    ASSERT_EQ(prompt.boxes.size(), 3);
    EXPECT_EQ(prompt.boxes[1].title, QStringLiteral("Save as..."));
    EXPECT_EQ(prompt.boxes[2].icon, QUserPrompt::Warning);
    EXPECT_EQ(prompt.boxes[2].text,
              "These palette files lie outside the folder of the definition and were not "
              "written:\n../../outside/profile.act\n" +
                  outside + "/absolute.act\nlinked/through.act\nnext/door.act");
}

TEST_F(ProjectCommands, AFailedSaveSaysSoAndKeepsTheChanges) {
    start();
    QProject *p = frame()->current();
    type(p->commands(), "[Command]\nname = \"x\"\ncommand = a\n");
    DialogScript dialogs;
    dialogs.file(dir.filePath("no/such/folder/x.cmd"));
    frame()->fileSave();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Save"));
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Critical);
    EXPECT_TRUE(p->commands()->isModified());
    EXPECT_EQ(p->commands()->fileName(), QString());

    // the same in save as (the new project's documents are UTF-8 already: no question of it)
    prompt.boxes.clear();
    dialogs.file(dir.filePath("project.def"));
    dialogs.file(dir.filePath("no/such/folder/x.cmd"));
    frame()->fileSaveAs();
    EXPECT_EQ(boxTitles(), QStringList({"Save"}));
    EXPECT_TRUE(p->commands()->isModified());
}

// Save of a character whose sprite archive cannot be written (it has grown past what the disk
// takes, here the files' size limit): one box tells that the project was not saved completely,
// which file and why; the archive keeps its changes and its file stays as it was, while the
// other changed documents are written.
TEST_F(ProjectCommands, ASaveThatCannotWriteTheSpriteArchiveSaysWhy) {
    const QString hero = dir.filePath("hero");
    const QString def = writeCharacter(hero);
    start();
    frame()->openProject(def);
    QProject *p = frame()->current();
    ASSERT_NE(p, nullptr);
    // a sprite of noise: far larger than the limit below, as the other documents are not
    QImage noise(160, 160, QImage::Format_Indexed8);
    quint32 state = 99;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1103515245u + 12345u;
            noise.scanLine(y)[x] = uchar(1 + (state >> 16) % 255);
        }
    addSprite(*p->sprites(), 300, 0, QPoint(0, 0), p->sprites()->paletteAt(0), noise);
    type(p->commands(), "\n; saved");
    ageFiles(hero);
    const QByteArray archive = readFile(hero + "/hero.sff");

    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 8192;
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    frame()->fileSave();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    ASSERT_EQ(boxTitles(), QStringList({"Save"}));
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Critical);
    EXPECT_EQ(prompt.boxes[0].text,
              QStringLiteral("The project was not saved completely; the documents that were not written keep "
                             "their changes.\nAn error occurred when writing the file %1.\n%2")
                  .arg(hero + "/hero.sff", QString::fromLocal8Bit(strerror(EFBIG))));
    EXPECT_TRUE(p->sprites()->isModified());
    EXPECT_EQ(readFile(hero + "/hero.sff"), archive);
    EXPECT_EQ(writtenSince2001(hero), QStringList({"hero.cmd"}));
    EXPECT_FALSE(p->commands()->isModified());

    // once there is room, Save writes it and says nothing
    prompt.boxes.clear();
    frame()->fileSave();
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_FALSE(p->sprites()->isModified());
    QSprites back(nullptr, 0, false);
    ASSERT_TRUE(back.fromFile(hero + "/hero.sff"));
    EXPECT_EQ(back.count(), 5);
}

// Save of a character whose state file cannot be written: the box names the file and says why,
// whatever stops the writer (a write-protected file and one with other names, for every user; a
// disk that takes no more, here the files' size limit; a folder this user cannot write into, for
// a user other than root). The state file keeps its changes and stays as it was; the other changed
// documents are written.
TEST_F(ProjectCommands, ASaveThatCannotWriteAFileNamesItAndTheReason) {
    struct Case {
        const char *name;
        std::function<void(const QString &hero, const QString &cns)> stop;
        QString why;     // after the file's name
        bool limited;    // saved under a files' size limit
        bool notForRoot; // root writes into any folder
    } const cases[] = {
        {"write-protected",
         [](const QString &, const QString &cns) { QFile::setPermissions(cns, QFile::ReadOwner); },
         QStringLiteral(" could not be written: it is write-protected (mode 0400)"), false, false},
        {"a file with other names",
         [](const QString &hero, const QString &cns) {
             ASSERT_EQ(::link(QFile::encodeName(cns).constData(),
                              QFile::encodeName(hero + "/shared.cns").constData()),
                       0);
         },
         QStringLiteral(": it has other names (2 hard links), which would keep the old file"), false, false},
        {"a full disk", [](const QString &, const QString &) {},
         QStringLiteral(" could not be written: ") + QString::fromLocal8Bit(strerror(EFBIG)), true, false},
        {"a folder that cannot be written",
         [](const QString &hero, const QString &) {
             QFile::setPermissions(hero, QFile::ReadOwner | QFile::ExeOwner);
         },
         QStringLiteral(" could not be written: "), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.notForRoot && geteuid() == 0) continue;
        const QString hero =
            dir.filePath(QStringLiteral("hero-") + QString::fromLatin1(c.name).replace(' ', '-'));
        const QString def = writeCharacter(hero);
        const QString cns = hero + QStringLiteral("/hero.cns");
        start();
        frame()->openProject(def);
        QProject *p = frame()->current();
        ASSERT_NE(p, nullptr);
        // the state file far larger than the size limit below, the commands not
        type(p->states(0), QStringLiteral("\n") + QString(20000, QLatin1Char(';')));
        type(p->commands(), "\n; saved");
        ageFiles(hero);
        c.stop(hero, cns);
        const QByteArray before = readFile(cns);
        prompt.boxes.clear();
        if (c.limited) {
            struct rlimit old;
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            struct rlimit small = old;
            small.rlim_cur = 8192;
            void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            frame()->fileSave();
            setrlimit(RLIMIT_FSIZE, &old);
            signal(SIGXFSZ, previous);
        } else {
            frame()->fileSave();
        }
        QFile::setPermissions(hero, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_EQ(boxTitles(), QStringList({"Save"}));
        EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Critical);
        const QString text = prompt.boxes[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The project was not saved completely")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\n") + cns + c.why)) << text.toStdString();
        EXPECT_TRUE(p->states(0)->isModified());
        EXPECT_EQ(readFile(cns), before);
        if (!c.notForRoot) {
            EXPECT_FALSE(p->commands()->isModified()) << "the other documents are written";
        }
    }
}

TEST_F(ProjectCommands, SaveFileNameQuestions) {
    start();
    struct Case {
        QProjectFileType kind;
        const char *caption;
        const char *filter;
    };
    const Case cases[] = {
        {QProjectFileType::DefFile, "Save project", "Definitions (*.def)"},
        {QProjectFileType::SffFile, "Save", "Sprites (*.sff)"},
        {QProjectFileType::AirFile, "Save", "Animations (*.air)"},
        {QProjectFileType::CmdFile, "Save", "Commands (*.cmd)"},
        {QProjectFileType::StateFile, "Save", "Constants (*.cns)"},
        {QProjectFileType::SndFile, "Save", "Sounds (*.snd)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        DialogScript dialogs;
        QString filter;
        dialogs.then<QFileDialog>([&](QFileDialog *d) {
            filter = d->nameFilters().value(0);
            dialogs.captions << d->windowTitle();
            d->selectFile(dir.filePath("chosen"));
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
        // a name typed without a suffix gets the one of its kind
        const QString suffix = QString::fromLatin1(c.filter).section(QStringLiteral("*"), 1).chopped(1);
        EXPECT_EQ(frame()->saveFileName(c.kind, dir.path()), dir.filePath(QStringLiteral("chosen") + suffix));
        EXPECT_EQ(dialogs.captions, QStringList({c.caption}));
        EXPECT_EQ(filter, QString::fromLatin1(c.filter));
    }
    // another kind: empty, without a dialog
    EXPECT_EQ(frame()->saveFileName(QProjectFileType(6), dir.path()), QString());
}

// --- backups ------------------------------------------------------------------

TEST_F(ProjectCommands, BackupIsMadeAndLoadedBack) {
    const QString hero = dir.filePath("hero");
    const QString def = writeCharacter(hero);
    start();
    // a project never saved has no folder: the command says so
    frame()->fileBackup();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].text,
              QStringLiteral("Backup not created: the project has no folder yet. Save it "
                             "first."));
    prompt.boxes.clear();

    frame()->openProject(def);
    QProject *p = frame()->current();
    const int palettes = p->sprites()->paletteCount();
    type(p->commands(), "\n; in the backup");
    // three backups at once: each in a folder of its own, which a box names
    for (int i = 0; i < 3; ++i)
        frame()->fileBackup();
    const QStringList made = backupFolders(hero);
    ASSERT_EQ(made.size(), 3);
    ASSERT_EQ(prompt.boxes.size(), 3);
    QStringList told;
    for (const ScriptedPrompt::Box &box : prompt.boxes) {
        EXPECT_EQ(box.icon, QUserPrompt::Information);
        EXPECT_EQ(box.title, QStringLiteral("Backup"));
        for (const QString &folder : made)
            if (box.text == QStringLiteral("The backup of the project was written into the folder %1.")
                                .arg(hero + "/backup/" + folder))
                told << folder;
    }
    told.sort();
    EXPECT_EQ(told, made) << prompt.boxes[0].text.toStdString();
    prompt.boxes.clear();
    for (const QString &folder : made)
        EXPECT_EQ(filesUnder(hero + "/backup/" + folder),
                  QStringList({"hero.air", "hero.cmd", "hero.cns", "hero.def", "hero.sff", "hero.snd",
                               "pal/hero1.act", "pal/hero2.act", "states/extra.cns"}));
    EXPECT_TRUE(readFile(hero + "/backup/" + made.first() + "/hero.cmd").endsWith("; in the backup"));

    // later changes are undone by loading the backup, once the user lets them go
    const QString backedUp = p->commands()->toPlainText();
    type(p->commands(), "\n; after");
    p->sprites()->remove(0);
    DialogScript dialogs;
    dialogs.then<BakDlg>([](BakDlg *d) {
        EXPECT_EQ(d->listView->model()->rowCount(), 3);
        d->listView->setCurrentIndex(d->listView->model()->index(0, 0));
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    prompt.answers = {QUserPrompt::Yes, QUserPrompt::Yes};
    frame()->fileLoadBackup();
    EXPECT_EQ(boxTitles(), QStringList({"Discard changes", "Discard changes"}));
    prompt.boxes.clear();
    EXPECT_EQ(p->commands()->toPlainText(), backedUp);
    EXPECT_EQ(p->sprites()->count(), 4);
    // nothing twice, and every document keeps its own file
    EXPECT_EQ(p->statesCount(), 2);
    EXPECT_EQ(p->sprites()->paletteCount(), palettes);
    EXPECT_EQ(p->definitions()->fileName(), def);
    EXPECT_EQ(p->sprites()->fileName(), hero + "/hero.sff");
    EXPECT_EQ(p->sounds()->fileName(), hero + "/hero.snd");
    EXPECT_EQ(p->commands()->fileName(), hero + "/hero.cmd");
    EXPECT_EQ(p->states(1)->fileName(), hero + "/states/extra.cns");
    EXPECT_EQ(window->set->plain(1)->project, p);

    // a backup folder without its definition: the load says so and the project stays (the
    // backup taken in shows as changes, which the load asks about first)
    QDir().mkpath(hero + "/backup/01-01-2000 1-1-1 am");
    dialogs.then<BakDlg>([](BakDlg *d) {
        d->listView->setCurrentIndex(d->listView->model()->index(0, 0));
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    prompt.answers = {QUserPrompt::Yes, QUserPrompt::Yes};
    frame()->fileLoadBackup();
    EXPECT_EQ(boxTitles(), QStringList({"Discard changes", "Discard changes", "Load backup"}));
    ASSERT_EQ(prompt.boxes.size(), 3);
    EXPECT_TRUE(prompt.boxes[2].text.contains("01-01-2000 1-1-1 am/hero.def"));
    EXPECT_EQ(frame()->current(), p);
    EXPECT_EQ(p->commands()->toPlainText(), backedUp);

    // a cancelled dialog, or none chosen, loads nothing
    type(p->commands(), "\n; kept");
    const QString kept = p->commands()->toPlainText();
    dialogs.then<BakDlg>([](BakDlg *d) { QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection); });
    frame()->fileLoadBackup();
    dialogs.then<BakDlg>([](BakDlg *d) { QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection); });
    frame()->fileLoadBackup();
    EXPECT_EQ(p->commands()->toPlainText(), kept);
}

// A backup whose folder cannot be made says which folder and why, whoever runs the editor: a
// file named "backup" stands where the folder of the backups goes, or a link there leads nowhere.
TEST_F(ProjectCommands, ABackupThatCannotBeMadeSaysWhy) {
    const QString hero = dir.filePath("hero");
    const QString def = writeCharacter(hero);
    const QString at = hero + "/backup";
    const struct {
        const char *what;
        std::function<void()> make;
        QString reason;
    } cases[] = {
        {"a file", [&] { writeFile(at, "the user's notes"); }, at + " is not a folder"},
        {"a link leading nowhere",
         [&] {
             ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("gone")).constData(),
                                 QFile::encodeName(at).constData()),
                       0);
         },
         ": " + QString::fromLocal8Bit(strerror(ENOENT))},
    };
    start();
    frame()->openProject(def);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(at);
        c.make();
        prompt.boxes.clear();
        frame()->fileBackup();
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Critical);
        const QString text = prompt.boxes[0].text;
        EXPECT_TRUE(text.contains(at + ": the folder of the backup could not be made: "))
            << text.toStdString();
        EXPECT_TRUE(text.trimmed().endsWith(c.reason)) << text.toStdString();
        EXPECT_FALSE(QFileInfo(at).isDir());
    }
}

// A backup's folder is named year first ("2026-12-15 18-43-08"), so that the
// names sort by the time they were made; the load dialog lists the backups
// by that time, those named the older way ("15-12-2026 6-43-8 pm") among
// them, and folders of other names after them.
TEST_F(ProjectCommands, BackupsAreNamedAndListedByTheirTime) {
    const QString hero = dir.filePath("hero");
    const QString def = writeCharacter(hero);
    start();
    frame()->openProject(def);
    frame()->fileBackup();
    const QStringList made = backupFolders(hero);
    ASSERT_EQ(made.size(), 1);
    const QRegularExpression stamp(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch m = stamp.match(made.first());
    ASSERT_TRUE(m.hasMatch()) << made.first().toStdString();
    const QDateTime when = QDateTime::fromString(made.first(), QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    EXPECT_TRUE(when.isValid());
    EXPECT_LE(qAbs(when.secsTo(QDateTime::currentDateTime())), 120);

    // older backups, named either way, and a folder of the user's own
    for (const char *name : {"30-12-2011 11-59-59 pm", "05-03-2012 10-0-0 am", "12-01-2012 2-5-9 pm",
                             "2012-02-01 08-00-00 (2)", "2012-02-01 08-00-00", "01-01-2013 12-0-0 pm",
                             "01-01-2013 12-30-0 am", "01-01-2013 1-0-0 am", "notes", ".hidden"})
        ASSERT_TRUE(QDir().mkpath(hero + "/backup/" + QLatin1String(name)));
    QStringList listed;
    DialogScript dialogs;
    dialogs.then<BakDlg>([&](BakDlg *d) {
        for (int row = 0; row < d->listView->model()->rowCount(); ++row)
            listed << d->listView->model()->index(row, 0).data().toString();
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    });
    frame()->fileLoadBackup();
    EXPECT_EQ(listed, QStringList({"30-12-2011 11-59-59 pm", "12-01-2012 2-5-9 pm", "2012-02-01 08-00-00",
                                   "2012-02-01 08-00-00 (2)", "05-03-2012 10-0-0 am", "01-01-2013 12-30-0 am",
                                   "01-01-2013 1-0-0 am", "01-01-2013 12-0-0 pm", made.first(), "notes"}));
}

// A new project has its folder from its first save on: the backup goes beside
// the definition just written, after a second save too, and after a save under
// another name beside that one.
TEST_F(ProjectCommands, ANewProjectIsBackedUpOnceSaved) {
    const QString source = writeCharacter(dir.filePath("source"));
    start();
    QProject *p = frame()->current();
    ASSERT_TRUE(p->fromFile(source, 0, false, true)); // content, but no file names
    ASSERT_EQ(p->definitions()->fileName(), QString());
    const QString hero = dir.filePath("chars/hero");
    QDir().mkpath(hero + "/states");
    const QStringList files = {"hero.air", "hero.cmd", "hero.cns",        "hero.def",
                               "hero.sff", "hero.snd", "states/extra.cns"};

    DialogScript dialogs;
    dialogs.file(hero + "/hero.def");
    dialogs.then<SaveSpr>(chooseVersion(QSprites::Version_201));
    for (const char *name : {"hero.sff", "hero.air", "hero.cmd", "hero.cns", "states/extra.cns", "hero.snd"})
        dialogs.file(hero + "/" + name);
    frame()->fileSave();
    ASSERT_EQ(filesUnder(hero), files);
    ASSERT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();

    frame()->fileBackup();
    QStringList made = backupFolders(hero);
    ASSERT_EQ(made.size(), 1);
    expectBackupTold(hero, made);
    EXPECT_EQ(filesUnder(hero + "/backup/" + made.first()), files);

    // a second save, of a change, then a backup of what was saved
    type(p->commands(), "\n; second save");
    frame()->fileSave();
    frame()->fileBackup();
    made = backupFolders(hero);
    ASSERT_EQ(made.size(), 2);
    expectBackupTold(hero, made);
    for (const QString &folder : made)
        EXPECT_EQ(filesUnder(hero + "/backup/" + folder), files);

    // saved under another name in another folder: the backups go there
    const QString other = dir.filePath("chars/other");
    QDir().mkpath(other + "/states");
    dialogs.file(other + "/other.def");
    dialogs.then<SaveSpr>(chooseVersion(QSprites::Version_201));
    for (const char *name : {"hero.sff", "hero.air", "hero.cmd", "hero.cns", "states/extra.cns", "hero.snd"})
        dialogs.file(other + "/" + name);
    frame()->fileSaveAs();
    prompt.boxes.clear();
    frame()->fileBackup();
    EXPECT_EQ(backupFolders(hero).size(), 2);
    made = backupFolders(other);
    ASSERT_EQ(made.size(), 1);
    expectBackupTold(other, made);
    EXPECT_EQ(filesUnder(other + "/backup/" + made.first()),
              QStringList({"hero.air", "hero.cmd", "hero.cns", "hero.sff", "hero.snd", "other.def",
                           "states/extra.cns"}));
}

// After a backup was loaded, a save writes each changed document into the
// project's own file, asking nothing, and leaves the backup as it was.
TEST_F(ProjectCommands, ABackupLoadedIntoTheProjectIsSavedUnderTheProjectsNames) {
    const QString hero = dir.filePath("hero");
    const QString def = writeCharacter(hero);
    start();
    frame()->openProject(def);
    QProject *p = frame()->current();
    frame()->fileBackup();
    const QStringList made = backupFolders(hero);
    ASSERT_EQ(made.size(), 1);
    expectBackupTold(hero, made);
    const QString backup = hero + "/backup/" + made.first();
    DialogScript dialogs;
    dialogs.then<BakDlg>([](BakDlg *d) {
        d->listView->setCurrentIndex(d->listView->model()->index(0, 0));
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    frame()->fileLoadBackup();
    ASSERT_TRUE(prompt.boxes.isEmpty());

    struct Case {
        const char *file;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"hero.def", [p] { type(p->definitions(), "\n; edited"); }},
        {"hero.sff", [p] { p->sprites()->remove(0); }},
        {"hero.air", [p] { type(p->animationText(), "\n; edited"); }},
        {"hero.cmd", [p] { type(p->commands(), "\n; edited"); }},
        {"hero.cns", [p] { type(p->states(0), "\n; edited"); }},
        {"states/extra.cns", [p] { type(p->states(1), "\n; edited"); }},
        {"hero.snd", [p] { p->sounds()->remove(0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray before = readFile(hero + "/" + c.file);
        c.edit();
        frame()->fileSave(); // any file question is an unexpected dialog of the script
        EXPECT_NE(readFile(hero + "/" + c.file), before) << "the project's own file is written";
        EXPECT_EQ(readFile(backup + "/" + c.file), before) << "the backup stays as it was";
        EXPECT_TRUE(prompt.boxes.isEmpty());
    }
    EXPECT_EQ(p->animationText()->fileName(), hero + "/hero.air");
    EXPECT_EQ(filesUnder(hero).filter(QRegularExpression("^[^/]*$")),
              QStringList({"hero.air", "hero.cmd", "hero.cns", "hero.def", "hero.sff", "hero.snd"}));
}

// A project whose definition names no file for one of its documents (a character without
// sounds, a stage, which has no commands or sounds) is backed up and its backup loads again:
// the document the definition leaves unnamed is no file of the backup that cannot be read.
TEST_F(ProjectCommands, ABackupOfAProjectThatNamesNoFileForADocumentLoads) {
    struct Case {
        const char *name;
        std::function<QString(const QString &)> write;
        const char *edited; // a file of the project changed after the backup
    };
    const Case cases[] = {
        {"a character without sounds",
         [](const QString &folder) {
             const QString def = fixture::writeCharacter(folder);
             QString text = QString::fromLatin1(readFile(def));
             text.remove(QStringLiteral("sound = hero.snd\r\n"));
             writeFile(def, text.toLatin1());
             QFile::remove(folder + "/hero.snd");
             return def;
         },
         "hero.cmd"},
        {"a stage", [](const QString &folder) { return fixture::writeStage(folder); }, "forest.def"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
        QDir().mkpath(folder);
        const QString def = c.write(folder);
        ASSERT_FALSE(readFile(def).contains("sound =")) << "the definition names no sounds";
        start();
        frame()->openProject(def);
        QProject *p = frame()->current();
        frame()->fileBackup();
        ASSERT_EQ(backupFolders(folder).size(), 1);
        prompt.boxes.clear();
        QSyntaxTextEditor *edited = QString::fromLatin1(c.edited).endsWith(".def")
                                        ? static_cast<QSyntaxTextEditor *>(p->definitions())
                                        : static_cast<QSyntaxTextEditor *>(p->commands());
        const QString saved = edited->toPlainText();
        type(edited, "\n; after the backup");
        DialogScript dialogs;
        dialogs.then<BakDlg>([](BakDlg *d) {
            d->listView->setCurrentIndex(d->listView->model()->index(0, 0));
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
        prompt.answers = {QUserPrompt::Yes, QUserPrompt::Yes};
        frame()->fileLoadBackup();
        for (const ScriptedPrompt::Box &box : prompt.boxes)
            EXPECT_NE(box.title.toStdString(), "Load backup") << box.text.toStdString();
        EXPECT_EQ(edited->toPlainText(), saved) << "the backup's text is taken in";
        prompt.boxes.clear();
    }
}

// Loading a backup replaces what the project holds: with unsaved changes it
// asks first, as closing does, and No keeps them; without any it asks nothing.
TEST_F(ProjectCommands, LoadingABackupAsksBeforeDroppingUnsavedChanges) {
    const QString hero = dir.filePath("hero");
    const QString def = writeCharacter(hero);
    start();
    frame()->openProject(def);
    QProject *p = frame()->current();
    frame()->fileBackup();
    ASSERT_EQ(backupFolders(hero).size(), 1);
    const QString saved = p->commands()->toPlainText();
    struct Case {
        const char *name;
        bool edited;
        QUserPrompt::Button answer;
        bool loaded;
    };
    const Case cases[] = {
        {"an unsaved edit, No", true, QUserPrompt::No, false},
        {"an unsaved edit, Yes", true, QUserPrompt::Yes, true},
        {"nothing unsaved", false, QUserPrompt::No, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.edited) type(p->commands(), "\n; not saved");
        const QString before = p->commands()->toPlainText();
        DialogScript dialogs;
        dialogs.then<BakDlg>([](BakDlg *d) {
            d->listView->setCurrentIndex(d->listView->model()->index(0, 0));
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
        prompt.boxes.clear();
        prompt.answers = {c.answer};
        frame()->fileLoadBackup();
        EXPECT_EQ(boxTitles(), c.edited ? QStringList({"Discard changes"}) : QStringList());
        EXPECT_EQ(p->commands()->toPlainText(), c.loaded ? saved : before);
        EXPECT_EQ(p->commands()->isModified(), !c.loaded);
    }
}

// A file handed over does not go into a document that holds unsaved changes,
// even an emptied one: it opens in a new project.
TEST_F(ProjectCommands, AHandedOverFileLeavesUnsavedChangesAlone) {
    const QString hero = dir.filePath("hero");
    writeCharacter(hero);
    start();
    QProject *first = frame()->current();
    // typed, then all deleted: nothing in it, but changed since it was made
    type(first->commands(), "; typed");
    QTextCursor all(first->commands()->document());
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    ASSERT_TRUE(first->commands()->isEmpty());
    ASSERT_TRUE(first->commands()->isModified());
    writeFile(parts.handoff, (hero + "/hero.cmd\n").toLocal8Bit());
    frame()->openPendingFiles();
    ASSERT_EQ(frame()->projectCount(), 2);
    EXPECT_TRUE(first->commands()->isEmpty());
    EXPECT_EQ(frame()->project(1)->commands()->fileName(), hero + "/hero.cmd");
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST(BackupList, FoldersInTimeOrderWithoutHiddenOnes) {
    QTemporaryDir dir;
    for (const char *name : {"12-01-2012 3-4-5 pm", "05-03-2012 10-0-0 am", "30-12-2011 2-0-0 am", ".hidden",
                             "05-03-2012 2-0-0 am"})
        QDir().mkpath(dir.filePath(QStringLiteral("backup/") + name));
    writeFile(dir.filePath("backup/a file"), "not a folder");
    QBakManager list(dir.filePath("hero.def"));
    EXPECT_EQ(list.backups, QStringList({"30-12-2011 2-0-0 am", "12-01-2012 3-4-5 pm", "05-03-2012 2-0-0 am",
                                         "05-03-2012 10-0-0 am"}));
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.data(list.index(2), Qt::DisplayRole).toString(), QStringLiteral("05-03-2012 2-0-0 am"));
    EXPECT_FALSE(list.data(list.index(2), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(list.data(list.index(9), Qt::DisplayRole).isValid());
    EXPECT_EQ(list.backupFile(1),
              QFileInfo(dir.path()).canonicalFilePath() + "/backup/12-01-2012 3-4-5 pm/hero.def");

    BakDlg dialog(nullptr, dir.filePath("hero.def"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Load backup"));
    EXPECT_EQ(dialog.selectedFile(), QString());
    dialog.listView->setCurrentIndex(dialog.listView->model()->index(3, 0));
    EXPECT_TRUE(dialog.selectedFile().endsWith("/backup/05-03-2012 10-0-0 am/hero.def"));

    // no backup folder at all
    QBakManager none(dir.filePath("sub/hero.def"));
    EXPECT_EQ(none.rowCount(), 0);
}

// --- new projects from templates ------------------------------------------------

// The template dialog is a stand-in that picks a name; the scripts run through
// the script manager over a scripts folder the test writes.
TEST_F(ProjectCommands, NewProjectFromATemplate) {
    const QString program = dir.filePath("program");
    struct Script {
        const char *name;
        const char *text;
    };
    for (const Script &s : {
             Script{"Keep", "function template(p) p.type = Project.Stage; return true end"},
             Script{"Drop", "function template(p) return false end"},
             Script{"Nil", "function template(p) end"},
             Script{"Raises", "function template(p) error('no stage here') end"},
             Script{"Number", "function template(p) return 1 end"},
         })
        writeFile(program + "/scripts/project/Test/" + s.name + ".lua", s.text);
    QScriptManager manager(nullptr, program);
    QString chosen;
    bool accepted = true;
    parts.chooseTemplate = [&](QWidget *parent, QString *name) {
        EXPECT_EQ(parent, window->window);
        *name = chosen;
        return accepted;
    };
    parts.runTemplate = [&](QProject *project, const QString &name, QString *error) {
        return runProjectTemplate(&manager, project, name, error);
    };
    start();

    struct Case {
        const char *name;
        bool accepted;
        const char *chosen;
        bool opens;
        const char *error; // a part of the box's text; null: no box
    };
    const Case cases[] = {
        {"kept", true, "Test/Keep", true, nullptr},
        {"dropped", true, "Test/Drop", false, nullptr},
        {"no answer", true, "Test/Nil", false, "unable to make cast"},
        {"a number", true, "Test/Number", false, "unable to make cast"},
        {"an error", true, "Test/Raises", false, "Raises.lua:1: no stage here"},
        {"no such script", true, "Test/Missing", false, "Missing.lua"},
        {"cancelled", false, "Test/Keep", false, nullptr},
        {"none chosen", true, "", true, nullptr},
    };
    int opened = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        accepted = c.accepted;
        chosen = QString::fromLatin1(c.chosen);
        prompt.boxes.clear();
        frame()->fileNew();
        if (c.opens) ++opened;
        ASSERT_EQ(frame()->projectCount(), opened);
        // discarded projects take no number
        EXPECT_EQ(frame()->tabs()->tabText(opened - 1), QStringLiteral("Project %1").arg(opened));
        if (c.error) {
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Template script error"));
            EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Critical);
            EXPECT_EQ(prompt.boxes[0].text.count(QString::fromLatin1(c.error)), 1)
                << "said once: " << prompt.boxes[0].text.toStdString();
        } else {
            EXPECT_TRUE(prompt.boxes.isEmpty());
        }
        EXPECT_EQ(manager.state(), nullptr); // every run is closed
    }
    // the kept template made a stage: the current one then was the second tab
    EXPECT_EQ(frame()->project(1)->type(), QProjectType::Stage);
    EXPECT_EQ(frame()->project(2)->type(), QProjectType::Character);
}

// A character whose palettes come from the files the definition names (a 1.01
// archive holds none of its own): loading its backup reads them once more
// instead of beside the ones held.
TEST_F(ProjectCommands, LoadingABackupKeepsOneSetOfPalettes) {
    const QString hero = dir.filePath("hero");
    const QString def = writeOldCharacter(hero, "pal1 = pal/hero1.act\npal2 = pal/hero2.act\n");
    start();
    frame()->openProject(def);
    QProject *p = frame()->current();
    const int palettes = p->sprites()->paletteCount();
    ASSERT_GE(p->sprites()->findPalette(0, 1, 2), 0);
    frame()->fileBackup();
    expectBackupTold(hero, backupFolders(hero));
    DialogScript dialogs;
    dialogs.then<BakDlg>([](BakDlg *d) {
        d->listView->setCurrentIndex(d->listView->model()->index(0, 0));
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    frame()->fileLoadBackup();
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_EQ(p->sprites()->paletteCount(), palettes);
    EXPECT_EQ(p->sprites()->findPalette(p->sprites()->findPalette(0, 1, 1) + 1, 1, 1), -1);
}
