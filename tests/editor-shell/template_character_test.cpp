// A character made in the program's window from the Basic template, followed
// to the files its save writes, to the project opened again and to the copy
// the engine is run on: sounds added in the sounds editor are named by the
// definition (one undo step of it), the problem check names what the
// definition leaves out, the template's text is where undo starts and every
// heading of what no file holds yet shows its change.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QTabWidget>
#include <QTextCursor>

#include "editor/frame/qinterfaceeditor.h"
#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/scripting/projdlg.h"
#include "editor/widgets/qpanelwidget.h"
#include "editor/widgets/qtexteditor.h"
#include "tests/editor-common/dialogscript.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-project/project_support.h"
#include "tests/editor-shell/mainwindow_support.h"

namespace {

// The program's window with a new project made from the template Character/Basic.
struct NewCharacter {
    ScriptedPrompt prompt;
    ProgramSetup program;
    std::unique_ptr<MainWindow> window;
    QInterface *frame = nullptr;
    QProject *project = nullptr;

    NewCharacter() {
        tkt::CopyTree(TK_BIN_DIR "/scripts/project", program.folder.toStdString() + "/scripts/project");
        tarkoModel()->settings["show_left_panel"] = true;
        tarkoModel()->settings["show_addsound_dialog"] = false;
        window = std::make_unique<MainWindow>();
        frame = window->frame();
        window->show();
        whenModal<ProjDlg>([](ProjDlg *dialog) {
            auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabs"));
            for (int t = 0; t < tabs->count(); ++t)
                if (tabs->widget(t)->whatsThis() == QLatin1String("Character")) tabs->setCurrentIndex(t);
            auto *list = qobject_cast<QListWidget *>(tabs->currentWidget()->children().first());
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->whatsThis() == QLatin1String("Basic")) list->item(i)->setSelected(true);
            dialog->accept();
        });
        const int before = frame->projectCount();
        action("file_new")->trigger();
        if (frame->projectCount() > before) project = frame->project(before);
    }
    QAction *action(const char *name) const {
        QAction *a = frame->actions()->findAction(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    QString heading() const {
        QApplication::processEvents();
        return frame->panel(false)->panelTitle();
    }
    // The problem check (F7): the lines of the issues list.
    QStringList check() const {
        action("file_check_errors")->trigger();
        QStringList lines;
        QMessageList *list = frame->current()->messages();
        for (int i = 0; i < list->rowCount(); ++i)
            lines << list->data(list->index(i, 0), Qt::DisplayRole).toString();
        return lines;
    }
    // Sounds, Add: the file dialog answered with `wav`.
    void addSound(const QString &wav) {
        frame->switchEditor(QProjectFileType::SndFile);
        whenModal<QFileDialog>([wav](QFileDialog *d) {
            d->selectFile(wav);
            static_cast<QDialog *>(d)->accept();
        });
        action("snd_add")->trigger();
    }
};

QStringList containing(const QStringList &lines, const char *part) {
    return lines.filter(QLatin1String(part));
}

} // namespace

// Sounds added in the sounds editor, before the first save or after it: the
// save writes the archive and the definition names it (an undo step of the
// definition); F7 names the archive while the definition does not; the
// project opened again holds every sound, and the copy of an engine run
// (F5) carries the archive, named by the copy's definition.
TEST(TemplateCharacter, SoundsAddedInTheEditorReachTheEngine) {
    for (const bool beforeFirstSave : {true, false}) {
        SCOPED_TRACE(beforeFirstSave ? "sounds added before the first save" : "sounds added after it");
        NewCharacter w;
        ASSERT_NE(w.project, nullptr);
        const QString here = QString::fromStdString(tkt::ScratchDir());
        const QString hero = here + "/chars/hero";
        QDir(hero).removeRecursively();
        QDir().mkpath(hero);
        const QString wav = here + "/tone.wav";
        fixture::writeFile(wav, fixture::wav(600, 3));
        EXPECT_TRUE(containing(w.check(), "sound archive").isEmpty());

        DialogScript dialogs;
        auto firstSave = [&](bool withSounds) {
            dialogs.file(hero + "/hero.def");
            dialogs.then<SaveSpr>(chooseVersion(QSprites::Version_201));
            for (const char *name : {"basic.sff", "basic.air", "basic.cmd", "basic.cns"})
                dialogs.file(hero + "/" + name);
            if (withSounds) dialogs.file(hero + "/hero.snd");
            w.action("file_save")->trigger();
        };
        if (beforeFirstSave) {
            w.addSound(wav);
            ASSERT_EQ(w.project->sounds()->count(), 1);
            EXPECT_EQ(containing(w.check(), "sound archive"),
                      QStringList({"DEF(10): The definition does not name the sound archive (not saved yet): "
                                   "the engine does not load it."}));
            firstSave(true);
        } else {
            firstSave(false);
            ASSERT_FALSE(QFileInfo::exists(hero + "/hero.snd"));
            w.addSound(wav);
            dialogs.file(hero + "/hero.snd");
            w.action("file_save")->trigger();
        }
        ASSERT_TRUE(dialogs.finished());
        QStringList boxes;
        for (const ScriptedPrompt::Box &b : w.prompt.boxes)
            boxes << b.text;
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

        // the definition on disk names the archive in [Files]
        const QByteArray written = fixture::readFile(hero + "/hero.def");
        EXPECT_TRUE(written.contains("anim = basic.air\r\nsound = hero.snd\r\n")) << written.toStdString();
        EXPECT_TRUE(QFileInfo(hero + "/hero.snd").isFile());
        EXPECT_TRUE(containing(w.check(), "sound archive").isEmpty());
        // the naming is one undo step of the definition
        w.frame->switchEditor(QProjectFileType::DefFile);
        EXPECT_EQ(w.heading(), QStringLiteral("Definitions"));
        w.action("edit_undo")->trigger();
        EXPECT_FALSE(w.project->definitions()->toPlainText().contains("sound ="));
        EXPECT_EQ(w.heading(), QStringLiteral("Definitions*"));
        w.action("edit_redo")->trigger();
        EXPECT_TRUE(w.project->definitions()->toPlainText().contains("\nsound = hero.snd\n"));
        EXPECT_EQ(w.heading(), QStringLiteral("Definitions"));

        // opened again: every sound
        w.frame->openProject(hero + "/hero.def");
        QProject *again = w.frame->current();
        ASSERT_NE(again, w.project);
        ASSERT_EQ(again->sounds()->count(), 1);
        EXPECT_EQ(again->sounds()->sample(0), fixture::wav(600, 3));
        EXPECT_EQ(again->sounds()->fileName(), hero + "/hero.snd");

        // F5: the copy the engine runs on holds the archive, named by its definition
        const QString engine = here + "/engine";
        QDir(engine).removeRecursively();
        fixture::writeFile(engine + "/data/tarko.cfg", "[Config]\n");
        fixture::writeFile(
            engine + "/engine.sh",
            "#!/bin/sh\n{ (cd chars/$1 && find . -type f | sort); cat chars/$1/$1.def; } > run.log\n"
            "cp chars/$1/hero.snd copied.snd\n");
        QFile::setPermissions(engine + "/engine.sh",
                              QFile::permissions(engine + "/engine.sh") | QFileDevice::ExeOwner);
        tarkoModel()->clearEntries();
        tarkoModel()->addEntry("Fake", engine + "/engine.sh", "%0", QString());
        w.action("file_run_tarko")->trigger();
        const QString log = QString::fromUtf8(fixture::readFile(engine + "/run.log"));
        EXPECT_TRUE(log.contains("./hero.snd\n")) << log.toStdString();
        EXPECT_TRUE(log.contains("sound = hero.snd")) << log.toStdString();
        EXPECT_EQ(fixture::readFile(engine + "/copied.snd"), fixture::readFile(hero + "/hero.snd"));
    }
}

// A sound archive the definition does not name, in a character already
// saved: F7 names it, with its file, until a save names it.
TEST(TemplateCharacter, TheProblemCheckNamesWhatTheDefinitionLeavesOut) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    const QString hero = QString::fromStdString(tkt::ScratchDir()) + "/hero";
    const QString def = fixture::writeCharacter(hero);
    // the definition without its sound line, the archive beside it
    QByteArray text = fixture::readFile(def);
    text.replace("sound = hero.snd\r\n", "");
    fixture::writeFile(def, text);
    MainWindow window;
    window.frame()->openProject(def);
    QProject *p = window.frame()->current();
    ASSERT_EQ(p->definitions()->fileName(), def);
    ASSERT_TRUE(p->sounds()->open(hero + "/hero.snd", QProjectFile::OpenOptions{}, nullptr));
    auto lines = [&] {
        window.frame()->actions()->findAction(QStringLiteral("file_check_errors"))->trigger();
        QStringList out;
        for (int i = 0; i < p->messages()->rowCount(); ++i)
            out << p->messages()->data(p->messages()->index(i, 0), Qt::DisplayRole).toString();
        return out.filter(QStringLiteral("the engine"));
    };
    EXPECT_EQ(lines(), QStringList({"DEF(6): The definition does not name the sound archive (" + hero +
                                    "/hero.snd): the engine does not load it."}));
    // a state file the definition does not name either
    QSyntaxTextEditor *extra = p->addState(QStringLiteral("more.cns"));
    QTextCursor(extra->document()).insertText(QStringLiteral("; more states\n"));
    extra->updateHierarchy();
    EXPECT_EQ(lines(), QStringList({"DEF(6): The definition does not name the state file more.cns (not saved "
                                    "yet): the engine does not load it.",
                                    "DEF(6): The definition does not name the sound archive (" + hero +
                                        "/hero.snd): the engine does not load it."}));
    // a save names both
    p->sounds()->setSubItem(0, QSubItem(7, 7));
    DialogScript dialogs;
    dialogs.file(hero + "/more.cns");
    window.frame()->actions()->findAction(QStringLiteral("file_save"))->trigger();
    EXPECT_TRUE(dialogs.finished());
    EXPECT_EQ(lines(), QStringList());
    const QByteArray saved = fixture::readFile(def);
    EXPECT_TRUE(saved.contains("sound = hero.snd\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("st0 = more.cns\r\n")) << saved.toStdString();
}

// Project, New, Basic: the template's text is where undo starts (Undo in the
// commands takes nothing away), and every heading of a document that holds
// something shows its change until the project is saved.
TEST(TemplateCharacter, UndoStartsAtTheTemplateAndEveryHeadingShowsItsChange) {
    NewCharacter w;
    ASSERT_NE(w.project, nullptr);
    const struct {
        QProjectFileType editor;
        const char *heading;
    } headings[] = {
        {QProjectFileType::DefFile, "Definitions*"}, {QProjectFileType::SffFile, "Sprites*"},
        {QProjectFileType::AirFile, "Animations*"},  {QProjectFileType::CmdFile, "Commands*"},
        {QProjectFileType::StateFile, "States*"},    {QProjectFileType::SndFile, "Sounds"},
    };
    for (const auto &h : headings) {
        w.frame->switchEditor(h.editor);
        EXPECT_EQ(w.heading(), QLatin1String(h.heading));
    }
    // Commands, a click in the text, Ctrl+Z: the template's text stays, and so does its mark
    w.frame->switchEditor(QProjectFileType::CmdFile);
    const QString commands = w.project->commands()->toPlainText();
    ASSERT_FALSE(commands.isEmpty());
    auto *text = qobject_cast<QTextWorkspace *>(w.frame->workspace(QWorkspaceType::Text));
    ASSERT_NE(text, nullptr);
    QTextEditor *edit = text->textEditor();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    w.action("edit_undo")->trigger();
    EXPECT_EQ(w.project->commands()->toPlainText(), commands);
    EXPECT_EQ(w.heading(), QStringLiteral("Commands*"));
    // typed and undone: back at the template's text, still not saved
    QTextCursor(w.project->commands()->document()).insertText(QStringLiteral("; typed\n"));
    w.action("edit_undo")->trigger();
    EXPECT_EQ(w.project->commands()->toPlainText(), commands);
    EXPECT_EQ(w.heading(), QStringLiteral("Commands*"));
    // the sprites' history starts at the template's sprites too
    w.frame->switchEditor(QProjectFileType::SffFile);
    const int sprites = w.project->sprites()->count();
    w.action("edit_undo")->trigger();
    EXPECT_EQ(w.project->sprites()->count(), sprites);
    EXPECT_EQ(w.heading(), QStringLiteral("Sprites*"));
    EXPECT_TRUE(w.prompt.boxes.isEmpty()) << w.prompt.boxes.value(0).text.toStdString();
}
