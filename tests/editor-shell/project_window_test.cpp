// A character's project in the program's window: a backup loaded back into
// it (whole or not at all, every document it replaces a change that undo takes
// back, one save then writing the backup's project), and the sprites the
// engine would not draw in its default render mode, named by the problem
// check and by the save.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include "editor/frame/backupsdlg.h"
#include "editor/shell/options.h"
#include "editor/shell/optionsform.h"
#include "editor/project/qfilewatchermanager.h"
#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/widgets/qpanelwidget.h"
#include "tests/editor-common/dialogscript.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-project/project_support.h"
#include "tests/editor-shell/mainwindow_support.h"

namespace {

void typeAtStart(QSyntaxTextEditor *document, const QString &text) {
    QTextCursor(document->document()).insertText(text);
}

// What a project holds, document by document, as text: the texts, and the
// archives' items with their bytes' digests.
QStringList contents(QProject *p) {
    QStringList out;
    out << p->definitions()->toPlainText() << p->animationText()->toPlainText()
        << p->commands()->toPlainText();
    for (int i = 0; i < p->statesCount(); ++i)
        out << p->states(i)->documentTitle() + ": " + p->states(i)->toPlainText();
    for (int i = 0; i < p->sprites()->count(); ++i) {
        const QSprite *s = p->sprites()->at(uint(i));
        const QImage image = s->image(0);
        out << QStringLiteral("sprite %1,%2 at %3,%4 palette %5: %6")
                   .arg(s->itemGroup())
                   .arg(s->itemIndex())
                   .arg(s->offsetX())
                   .arg(s->offsetY())
                   .arg(s->palette() ? s->palette()->index() : -1)
                   .arg(qHash(QByteArray(reinterpret_cast<const char *>(image.constBits()),
                                         int(image.sizeInBytes()))));
    }
    for (int i = 0; i < p->sprites()->paletteCount(); ++i)
        out << QStringLiteral("palette %1,%2: %3")
                   .arg(p->sprites()->paletteAt(uint(i))->itemGroup())
                   .arg(p->sprites()->paletteAt(uint(i))->itemIndex())
                   .arg(qHash(p->sprites()->paletteAt(uint(i))->colors()));
    for (int i = 0; i < p->sounds()->count(); ++i)
        out << QStringLiteral("sound %1,%2: %3")
                   .arg(p->sounds()->subItem(i).group)
                   .arg(p->sounds()->subItem(i).number)
                   .arg(qHash(p->sounds()->sample(i)));
    return out;
}

struct CharacterWindow {
    ScriptedPrompt prompt;
    ProgramSetup program;
    QString hero, def;
    std::unique_ptr<MainWindow> window;
    QInterface *frame = nullptr;
    QProject *project = nullptr;

    CharacterWindow() {
        tarkoModel()->settings["show_left_panel"] = true;
        tarkoModel()->settings["backup_onload"] = false;
        hero = QString::fromStdString(tkt::ScratchDir()) + "/hero";
        def = fixture::writeCharacter(hero);
        window = std::make_unique<MainWindow>();
        frame = window->frame();
        window->show();
        frame->openProject(def);
        project = frame->current();
    }
    void trigger(const char *name) {
        QAction *a = frame->actions()->findAction(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
        QApplication::processEvents();
    }
    QString heading(QProjectFileType editor) {
        frame->switchEditor(editor);
        QApplication::processEvents();
        return frame->panel(false)->panelTitle();
    }
    // Project, Load backup, the first backup of the list.
    void loadBackup() {
        whenModal<BakDlg>([](BakDlg *d) {
            d->listView->setCurrentIndex(d->listView->model()->index(0, 0));
            d->accept();
        });
        trigger("file_load_backup");
    }
};

const struct {
    QProjectFileType editor;
    const char *heading;
} editors[] = {
    {QProjectFileType::DefFile, "Definitions"}, {QProjectFileType::SffFile, "Sprites"},
    {QProjectFileType::AirFile, "Animations"},  {QProjectFileType::CmdFile, "Commands"},
    {QProjectFileType::StateFile, "States"},    {QProjectFileType::SndFile, "Sounds"},
};

} // namespace

// An edit of a document made elsewhere (a script, another window) while its
// editor is shown: the editor's heading follows it with the modified mark.
TEST(ProjectWindow, TheShownEditorsHeadingFollowsAnEditMadeElsewhere) {
    CharacterWindow w;
    ASSERT_NE(w.project, nullptr);
    QProject *p = w.project;
    const struct {
        QProjectFileType editor;
        const char *heading;
        std::function<void()> edit;
    } cases[] = {
        {QProjectFileType::DefFile, "Definitions", [p] { typeAtStart(p->definitions(), "; later\n"); }},
        {QProjectFileType::SffFile, "Sprites",
         [p] { p->sprites()->at(0)->setOffsetX(p->sprites()->at(0)->offsetX() + 5); }},
        {QProjectFileType::AirFile, "Animations", [p] { typeAtStart(p->animationText(), "; later\n"); }},
        {QProjectFileType::CmdFile, "Commands", [p] { typeAtStart(p->commands(), "; later\n"); }},
        {QProjectFileType::StateFile, "States", [p] { typeAtStart(p->states(0), "; later\n"); }},
        {QProjectFileType::SndFile, "Sounds", [p] { p->sounds()->setSubItem(0, QSubItem(9, 9)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.heading);
        ASSERT_EQ(w.heading(c.editor), QLatin1String(c.heading));
        c.edit();
        QApplication::processEvents();
        EXPECT_EQ(w.frame->panel(false)->panelTitle(), QLatin1String(c.heading) + "*");
    }
}

// A backup made, every document changed and saved since, the backup loaded
// back: each document holds the backup's contents and shows as changed; Close
// asks before dropping them; one Save writes the backup's project whole, which
// opens as the backup does; before that, Undo in each editor gives back what
// the document held before the load.
TEST(ProjectWindow, ALoadedBackupIsTheWholeProjectAsChangesThatUndo) {
    CharacterWindow w;
    ASSERT_NE(w.project, nullptr);
    QProject *p = w.project;
    w.trigger("file_backup");
    const QStringList made = fixture::backupFolders(w.hero);
    ASSERT_EQ(made.size(), 1);
    const QString backup = w.hero + "/backup/" + made.first();
    QProject kept(0, false);
    ASSERT_TRUE(kept.fromFile(backup + "/hero.def", 0, false, false));
    const QStringList backedUp = contents(&kept);
    w.prompt.boxes.clear();

    // every document changed and saved: the project no longer is its backup
    typeAtStart(p->definitions(), QStringLiteral("; later\n"));
    p->sprites()->at(0)->setOffsetX(p->sprites()->at(0)->offsetX() + 5);
    typeAtStart(p->animationText(), QStringLiteral("; later\n"));
    typeAtStart(p->commands(), QStringLiteral("; later\n"));
    typeAtStart(p->states(0), QStringLiteral("; later\n"));
    p->sounds()->setSubItem(0, QSubItem(9, 9));
    w.trigger("file_save");
    ASSERT_TRUE(w.prompt.boxes.isEmpty()) << w.prompt.boxes.value(0).text.toStdString();
    const QStringList later = contents(p);
    ASSERT_NE(later, backedUp);

    w.loadBackup();
    EXPECT_TRUE(w.prompt.boxes.isEmpty()) << w.prompt.boxes.value(0).text.toStdString();
    EXPECT_EQ(contents(p), backedUp);
    for (const auto &e : editors) {
        SCOPED_TRACE(e.heading);
        EXPECT_EQ(w.heading(e.editor), QLatin1String(e.heading) + "*");
        EXPECT_TRUE(p->document(e.editor)->isModified());
    }
    // the state file that held what the backup holds is no change; each document keeps its own file
    EXPECT_FALSE(p->states(1)->isModified());
    EXPECT_EQ(p->sounds()->fileName(), w.hero + "/hero.snd");
    EXPECT_EQ(p->states(1)->fileName(), w.hero + "/states/extra.cns");

    // Close asks; Cancel keeps the project
    w.prompt.answers = {QUserPrompt::Cancel};
    w.trigger("file_close");
    ASSERT_EQ(w.frame->current(), p);
    ASSERT_FALSE(w.prompt.boxes.isEmpty());
    EXPECT_EQ(w.prompt.boxes[0].title, QStringLiteral("Close project"));
    w.prompt.boxes.clear();

    // Undo in each editor gives back what the document held before the load, Redo the backup's
    for (const auto &e : editors) {
        SCOPED_TRACE(e.heading);
        w.frame->switchEditor(e.editor);
        w.trigger("edit_undo");
    }
    EXPECT_EQ(contents(p), later);
    for (const auto &e : editors) {
        SCOPED_TRACE(e.heading);
        EXPECT_EQ(w.heading(e.editor), QLatin1String(e.heading)) << "back at what the files hold";
        w.trigger("edit_redo");
    }
    EXPECT_EQ(contents(p), backedUp);

    // one save writes the backup's project: the project's own files are the backup's
    w.trigger("file_save");
    EXPECT_TRUE(w.prompt.boxes.isEmpty()) << w.prompt.boxes.value(0).text.toStdString();
    for (const char *file : {"hero.def", "hero.air", "hero.cmd", "hero.cns", "states/extra.cns"})
        EXPECT_EQ(fixture::readFile(w.hero + "/" + file), fixture::readFile(backup + "/" + file)) << file;
    QProject reopened(0, false);
    ASSERT_TRUE(reopened.fromFile(w.def, 0, false, false));
    EXPECT_EQ(contents(&reopened), backedUp);
}

// The file watcher ticked in Options and applied: every change made to the
// open project's definition from outside is asked about, before the first save,
// after a save made while the watcher was off and after each save made with it
// on; Yes reads it in and the next save keeps it; the saves themselves (each
// puts a new file in place of the old by a rename) ask nothing.
TEST(ProjectWindow, TheFileWatcherAsksForEveryOutsideChangeBeforeAndAfterSaves) {
    CharacterWindow w;
    ASSERT_NE(w.project, nullptr);
    QSyntaxTextEditor *def = w.project->definitions();
    // Tools, Options, General: the watcher's box set and applied
    auto setWatcher = [&w](bool on) {
        whenModal<Options>([on](Options *options) {
            Ui::Options *ui = options->form();
            if (ui->fileW->isChecked() != on) ui->fileW->click();
            ui->pushButton_2->click(); // Apply
            options->reject();
        });
        w.trigger("tools_options");
        ASSERT_EQ(tarkoModel()->value("enable_file_watcher").toBool(), on);
    };
    ASSERT_NE(QFileWatcherManager::instance(), nullptr);
    QSignalSpy heard(&QFileWatcherManager::instance()->fileWatcher(), &QFileSystemWatcher::fileChanged);
    const QString defPath = QFileInfo(w.def).absoluteFilePath();
    // an edit saved: the save's own notification asks nothing
    auto editAndSave = [&](const QString &edit) {
        heard.clear();
        typeAtStart(def, edit + "\n");
        w.trigger("file_save");
        ASSERT_FALSE(def->isModified());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 10000)) << "the save was not heard";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !def->ignoreNextChange; }, 10000))
            << "the save's own notification was never passed over";
        EXPECT_TRUE(w.prompt.boxes.isEmpty()) << w.prompt.boxes.value(0).text.toStdString();
        w.prompt.boxes.clear();
    };
    // a line appended from outside, as a shell's ">>" does: asked, and read in on Yes
    auto appendIsAsked = [&](const QString &line) {
        {
            QFile f(defPath);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write((line + "\r\n").toUtf8());
        }
        w.prompt.answers = {QUserPrompt::Yes};
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.prompt.boxes.isEmpty(); }, 10000)) << "not asked";
        ASSERT_EQ(w.prompt.boxes.size(), 1);
        EXPECT_EQ(w.prompt.boxes[0].title, QStringLiteral("File modified"));
        EXPECT_TRUE(w.prompt.boxes[0].text.contains(defPath)) << w.prompt.boxes[0].text.toStdString();
        w.prompt.boxes.clear();
        EXPECT_TRUE(def->toPlainText().contains(line)) << def->toPlainText().toStdString();
    };
    w.prompt.boxes.clear();

    {
        SCOPED_TRACE("before any save");
        setWatcher(true);
        appendIsAsked("; outside 0");
    }
    {
        SCOPED_TRACE("after a save made while the watcher was off");
        setWatcher(false);
        editAndSave("; edit 1");
        setWatcher(true);
        appendIsAsked("; outside 1");
    }
    for (int round = 2; round < 4; ++round) {
        SCOPED_TRACE("after a save made with the watcher on");
        editAndSave(QStringLiteral("; edit %1").arg(round));
        appendIsAsked(QStringLiteral("; outside %1").arg(round));
    }
    // the next save keeps every line read in
    typeAtStart(def, QStringLiteral("; last\n"));
    w.trigger("file_save");
    const QString saved = QString::fromUtf8(fixture::readFile(defPath));
    for (int round = 0; round < 4; ++round)
        EXPECT_TRUE(saved.contains(QStringLiteral("; outside %1").arg(round))) << saved.toStdString();
    tarkoModel()->setValue("enable_file_watcher", false);
}

// A backup of which one file cannot be read takes nothing in: the project
// stays as it was, unchanged, and a box names the file.
TEST(ProjectWindow, ABackupThatCannotBeReadWholeLeavesTheProjectAsItWas) {
    CharacterWindow w;
    ASSERT_NE(w.project, nullptr);
    QProject *p = w.project;
    w.trigger("file_backup");
    const QStringList made = fixture::backupFolders(w.hero);
    ASSERT_EQ(made.size(), 1);
    const QString backup = w.hero + "/backup/" + made.first();
    QByteArray text = fixture::readFile(backup + "/hero.def");
    text.replace("cmd = hero.cmd", "cmd = other.cmd");
    fixture::writeFile(backup + "/hero.def", text);
    fixture::writeFile(backup + "/hero.snd", "VandelorSnd\0 not an archive");
    w.prompt.boxes.clear();
    const QStringList before = contents(p);

    w.loadBackup();
    EXPECT_EQ(contents(p), before);
    for (const auto &e : editors) {
        SCOPED_TRACE(e.heading);
        EXPECT_EQ(w.heading(e.editor), QLatin1String(e.heading));
    }
    QStringList titles;
    for (const ScriptedPrompt::Box &b : w.prompt.boxes)
        titles << b.title;
    ASSERT_EQ(titles, QStringList({"Sound loading error", "Load backup"}));
    EXPECT_EQ(w.prompt.boxes[1].icon, QUserPrompt::Critical);
    EXPECT_TRUE(w.prompt.boxes[1].text.contains("hero.snd")) << w.prompt.boxes[1].text.toStdString();
    EXPECT_TRUE(w.prompt.boxes[1].text.contains("The project stays as it was"));
}

// A backup one of whose files (a palette too) is there but is no regular file (a FIFO, a folder,
// a link to a device, a link in a loop) takes nothing in either, and nothing waits on it: the
// project keeps every document as it was (its two state files and its palettes too), and the last
// box names the file.
TEST(ProjectWindow, ABackupWithAFileThatIsNoRegularFileLeavesTheProjectAsItWas) {
    const struct {
        const char *file;
        std::function<void(const QString &path)> make;
    } cases[] = {
        {"hero.cns",
         [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); }},
        {"hero.air", [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }},
        {"hero.sff",
         [](const QString &path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }},
        {"hero.snd", [](const QString &path) { ASSERT_TRUE(QFile::link(QFileInfo(path).fileName(), path)); }},
        {"states/extra.cns",
         [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); }},
        {"pal/hero1.act",
         [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); }},
        {"pal/hero2.act", [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        CharacterWindow w;
        ASSERT_NE(w.project, nullptr);
        QProject *p = w.project;
        w.trigger("file_backup");
        const QStringList made = fixture::backupFolders(w.hero);
        ASSERT_EQ(made.size(), 1);
        const QString backup = w.hero + "/backup/" + made.first();
        w.prompt.boxes.clear();
        // the project moves on from its backup
        typeAtStart(p->definitions(), QStringLiteral("; later\n"));
        typeAtStart(p->animationText(), QStringLiteral("; later\n"));
        typeAtStart(p->states(0), QStringLiteral("; later\n"));
        typeAtStart(p->states(1), QStringLiteral("; later\n"));
        w.trigger("file_save");
        ASSERT_TRUE(w.prompt.boxes.isEmpty()) << w.prompt.boxes.value(0).text.toStdString();
        const QString planted = backup + "/" + c.file;
        ASSERT_TRUE(QFile::remove(planted));
        c.make(planted);
        const QStringList before = contents(p);
        ASSERT_EQ(p->statesCount(), 2);

        w.loadBackup();
        EXPECT_EQ(contents(p), before);
        EXPECT_EQ(p->statesCount(), 2);
        for (const auto &e : editors) {
            SCOPED_TRACE(e.heading);
            EXPECT_EQ(w.heading(e.editor), QLatin1String(e.heading));
        }
        ASSERT_FALSE(w.prompt.boxes.isEmpty());
        const ScriptedPrompt::Box &box = w.prompt.boxes.last();
        EXPECT_EQ(box.title, QStringLiteral("Load backup"));
        EXPECT_EQ(box.icon, QUserPrompt::Critical);
        EXPECT_TRUE(box.text.contains(QLatin1String(c.file))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("The project stays as it was")) << box.text.toStdString();
    }
}

// True-colour sprites in a 2.01 archive: the problem check (F7) names each (by its group, number
// and place, as tarko.log does) as a sprite the engine does not draw in its default render mode,
// and a save
// of the archive lists them in a box; indexed sprites are named by neither,
// and an archive saved as 1.01 (made indexed on the way) shows no such box.
TEST(ProjectWindow, SpritesTheEngineDoesNotDrawInItsDefaultModeAreNamed) {
    CharacterWindow w;
    ASSERT_NE(w.project, nullptr);
    QSprites *sprites = w.project->sprites();
    auto notDrawn = [&] {
        w.trigger("file_check_errors");
        QStringList lines;
        for (int i = 0; i < w.project->messages()->rowCount(); ++i)
            lines << w.project->messages()
                         ->data(w.project->messages()->index(i, 0), Qt::DisplayRole)
                         .toString();
        return lines.filter(QStringLiteral("not drawn"));
    };
    EXPECT_EQ(notDrawn(), QStringList());
    QImage rgb(6, 4, QImage::Format_RGB32), argb(5, 5, QImage::Format_ARGB32);
    rgb.fill(qRgb(10, 200, 30));
    argb.fill(qRgba(200, 10, 30, 128));
    fixture::addSprite(*sprites, 7, 1, QPoint(0, 0), nullptr, rgb);
    fixture::addSprite(*sprites, 7, 2, QPoint(0, 0), nullptr, argb);
    const QString text =
        QStringLiteral("True-colour sprite (%1 bits): the engine draws it only in the render "
                       "mode opengl; in its default mode (RenderMode = system) it is not drawn.");
    // each named as tarko.log and the save's box name it
    EXPECT_EQ(notDrawn(),
              QStringList({"SFF sprite 7,1 (#5): " + text.arg(24), "SFF sprite 7,2 (#6): " + text.arg(32)}));

    w.trigger("file_save");
    ASSERT_EQ(w.prompt.boxes.size(), 1);
    EXPECT_EQ(w.prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_EQ(w.prompt.boxes[0].title, QStringLiteral("Save SFF"));
    EXPECT_EQ(w.prompt.boxes[0].text,
              QStringLiteral("The engine draws true-colour sprites only in its render mode opengl. In its "
                             "default mode (RenderMode = system) it does not draw these sprites of the "
                             "archive:\nsprite 7,1 (#5, 24 bits)\nsprite 7,2 (#6, 32 bits)"));
    EXPECT_FALSE(sprites->isModified());

    // saved as 1.01 from the sprites editor: made indexed, drawn
    w.prompt.boxes.clear();
    w.frame->switchEditor(QProjectFileType::SffFile);
    DialogScript dialogs;
    dialogs.then<SaveSpr>(chooseVersion(QSprites::Version_101));
    dialogs.file(w.hero + "/old.sff");
    w.trigger("spr_saveas");
    EXPECT_TRUE(dialogs.finished());
    for (const ScriptedPrompt::Box &b : w.prompt.boxes)
        EXPECT_FALSE(b.text.contains("not drawn")) << b.text.toStdString();
}
