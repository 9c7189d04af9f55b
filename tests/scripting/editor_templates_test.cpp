// Project templates: the template dialog over a scripts tree made by the test,
// the New Project command's run of the chosen template, and the shipped
// templates making a character and a stage that the engine loads.
#include "tests/scripting/editor_model_support.h"

#include "editor/frame/qinterface.h"
#include "editor/model/qmessages.h"
#include "editor/model/qsprites.h"
#include "editor/project/qanimations.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/scripting/projdlg.h"
#include "editor/scripting/qprojecttemplate.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/shell/qenginerun.h"
#include "tests/common/files.h"
#include "tests/common/match_log.h"
#include "tests/common/tool_runner.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class TemplatesTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        scriptManager = &scripts();
        // The interface keeps its shortcuts beside the program: here the test's own folder.
        QInterface::setProgramFolder(QString::fromStdString(program));
    }
    void TearDown() override {
        frame.reset();
        window.reset();
        QInterface::setParts(savedParts);
        QInterface::setProgramFolder(QString());
        scriptManager = nullptr;
        ModelTest::TearDown();
    }
    // The program's template steps, as pm3 installs them.
    static QInterfaceParts templateParts(QInterfaceParts parts) {
        parts.chooseTemplate = chooseProjectTemplate;
        parts.runTemplate = [](QProject *project, const QString &name, QString *error) {
            return runProjectTemplate(scriptManager, project, name, error);
        };
        return parts;
    }
    void picture(const std::string &relative) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(0xFF2040A0);
        ASSERT_TRUE(image.save(QString::fromStdString(program + "/scripts/" + relative)));
    }
    // Writes project/<name>.lua whose `template` returns `result` and rescans.
    void templateScript(const std::string &name, const std::string &result) {
        write("project/" + name + ".lua",
              "function template(p) p.definitions:insertText('[Info]') return " + result + " end");
        scripts().scanScripts();
    }
    // Picks `name` ("group/name") in the dialog about to come up and presses OK
    // (Cancel when the name is empty).
    static void choose(const QString &name) {
        whenModal<ProjDlg>([name](ProjDlg *dialog) {
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabs"));
            const QStringList parts = name.split(QLatin1Char('/'));
            for (int t = 0; t < tabs->count(); ++t)
                if (tabs->widget(t)->whatsThis() == parts.at(0)) tabs->setCurrentIndex(t);
            auto *list = qobject_cast<QListWidget *>(tabs->currentWidget()->children().first());
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->whatsThis() == parts.value(1)) list->item(i)->setSelected(true);
            dialog->accept();
        });
    }
    // The project the New Project command opens in an interface window (which
    // keeps it), or null when it opens none.
    QProject *newProject(const QString &choice) {
        if (!frame) {
            savedParts = QInterface::parts();
            QInterface::setParts(templateParts(savedParts));
            window = std::make_unique<QMainWindow>();
            window->setCentralWidget(new QWidget);
            for (const char *title : {"Project", "Edit", "View", "Tools", "Help"})
                window->menuBar()->addMenu(QString::fromLatin1(title));
            frame = std::make_unique<QInterface>(window.get(), nullptr, nullptr);
        }
        const int before = frame->projectCount();
        choose(choice);
        frame->fileNew();
        return frame->projectCount() > before ? frame->project(before) : nullptr;
    }
    // The editor's own checks report no error and no warning in the project
    // (the failure lists what they found).
    static void expectNoIssues(QProject *project) {
        const QMessageList *issues = project->messages();
        QStringList found;
        for (int row = 0; row < issues->rowCount(); ++row) {
            int document = 0;
            found << QMessageList::prefixedText(issues->message(row, document), document);
        }
        EXPECT_EQ(issues->errors() + issues->warnings(), 0u) << found.join(QLatin1Char('\n')).toStdString();
    }
    QInterfaceParts savedParts;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<QInterface> frame;
};

TEST_F(TemplatesTest, TheDialogShowsOneTabPerGroupWithThePictures) {
    write("project/Character/Basic.lua", "");
    write("project/Character/Empty.lua", "");
    write("project/Stage/Plain.lua", "");
    write("project/char/Small.lua", "");
    // Lying outside any group folder: left out.
    write("project/Loose.lua", "");
    write("tool/Other.lua", "");
    picture("project/Character/Basic.png");
    picture("project/Stage/Plain.png");
    scripts().scanScripts();

    ProjDlg dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), "ProjDlg");
    EXPECT_EQ(dialog.windowTitle(), "Project template");
    EXPECT_EQ(dialog.size(), QSize(400, 300));
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabs"));
    ASSERT_NE(tabs, nullptr);
    const struct {
        const char *group;
        QStringList names;
        QList<bool> pictures;
    } expected[] = {
        {"Character", {"Basic", "Empty"}, {true, false}},
        {"Stage", {"Plain"}, {true}},
        {"char", {"Small"}, {false}},
    };
    ASSERT_EQ(tabs->count(), 3);
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(expected[t].group);
        EXPECT_EQ(tabs->tabText(t), expected[t].group);
        EXPECT_EQ(tabs->widget(t)->whatsThis(), expected[t].group);
        auto *list = qobject_cast<QListWidget *>(tabs->widget(t)->children().first());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->viewMode(), QListView::IconMode);
        EXPECT_EQ(list->iconSize(), QSize(64, 64));
        ASSERT_EQ(list->count(), expected[t].names.size());
        for (int i = 0; i < list->count(); ++i) {
            EXPECT_EQ(list->item(i)->text(), expected[t].names.at(i));
            EXPECT_EQ(list->item(i)->whatsThis(), expected[t].names.at(i));
            EXPECT_EQ(!list->item(i)->icon().isNull(), expected[t].pictures.at(i)) << i;
        }
    }
    // Only the current tab's selection counts.
    EXPECT_EQ(dialog.templateName(), "");
    tabs->setCurrentIndex(1);
    qobject_cast<QListWidget *>(tabs->widget(1)->children().first())->item(0)->setSelected(true);
    EXPECT_EQ(dialog.templateName(), "Stage/Plain");
    tabs->setCurrentIndex(0);
    EXPECT_EQ(dialog.templateName(), "");
}

TEST_F(TemplatesTest, NoTemplatesGiveNoTabsAndAnEmptyName) {
    ProjDlg dialog(nullptr);
    EXPECT_EQ(dialog.findChild<QTabWidget *>(QStringLiteral("tabs"))->count(), 0);
    EXPECT_EQ(dialog.templateName(), "");
}

// The New Project command: true keeps the project the template filled, false
// discards it quietly, anything else discards it with the error box.
TEST_F(TemplatesTest, NewProjectRunsTheChosenTemplate) {
    ScriptedPrompt prompt;
    templateScript("Group/Keep", "true");
    QProject *kept = newProject(QStringLiteral("Group/Keep"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->definitions()->toPlainText(), "[Info]");
    EXPECT_EQ(currentScriptName, "project/Group/Keep");
    EXPECT_EQ(scripts().state(), nullptr); // closed after the run

    templateScript("Group/Drop", "false");
    EXPECT_EQ(newProject(QStringLiteral("Group/Drop")), nullptr);
    EXPECT_EQ(currentScriptName, "project/Group/Drop"); // it ran, and said no
    EXPECT_TRUE(prompt.boxes.isEmpty());

    const struct {
        const char *result;
        const char *text;
    } failing[] = {
        {"nil", "unable to make cast"},
        {"3", "unable to make cast"},
        {"error('no room')", "lua runtime error"},
    };
    for (const auto &f : failing) {
        SCOPED_TRACE(f.result);
        prompt.boxes.clear();
        templateScript("Group/Bad", f.result);
        EXPECT_EQ(newProject(QStringLiteral("Group/Bad")), nullptr);
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes.at(0).icon, QUserPrompt::Critical);
        EXPECT_EQ(prompt.boxes.at(0).title, "Template script error");
        EXPECT_TRUE(prompt.boxes.at(0).text.startsWith(QString::fromUtf8(f.text)))
            << prompt.boxes.at(0).text.toStdString();
        EXPECT_EQ(scripts().state(), nullptr);
    }
    // A script that does not load, and one without `template`.
    prompt.boxes.clear();
    write("project/Group/Broken.lua", "function template(");
    write("project/Group/Nothing.lua", "x = 1");
    scripts().scanScripts();
    EXPECT_EQ(newProject(QStringLiteral("Group/Broken")), nullptr);
    EXPECT_EQ(newProject(QStringLiteral("Group/Nothing")), nullptr);
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_NE(prompt.boxes.at(1).text.indexOf(QLatin1String("lua runtime error")), -1)
        << prompt.boxes.at(1).text.toStdString();
}

TEST_F(TemplatesTest, CancelMakesNothingAndOkWithoutASelectionMakesAnEmptyProject) {
    ScriptedPrompt prompt;
    templateScript("Group/Keep", "true");
    currentScriptName.clear();
    EXPECT_EQ(newProject(QString()), nullptr);
    QProject *empty = newProject(QStringLiteral("Group/"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(currentScriptName.isEmpty()); // no script ran
    EXPECT_EQ(empty->definitions()->toPlainText(), "");
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// Through the interface: a kept project opens as the tab "Project <n>", a
// discarded one opens nothing.
TEST_F(TemplatesTest, TheInterfaceOpensTheKeptProjectAsANewTab) {
    ScriptedPrompt prompt;
    templateScript("Group/Keep", "true");
    templateScript("Group/Drop", "false");
    const QInterfaceParts saved = QInterface::parts();
    QInterfaceParts parts = saved;
    QInterface::setParts(templateParts(parts));
    {
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        for (const char *title : {"Project", "Edit", "View", "Tools", "Help"})
            window.menuBar()->addMenu(QString::fromLatin1(title));
        QInterface frame(&window, nullptr, nullptr);
        const int before = frame.projectCount();
        choose(QStringLiteral("Group/Drop"));
        frame.fileNew();
        EXPECT_EQ(frame.projectCount(), before);
        choose(QStringLiteral("Group/Keep"));
        frame.fileNew();
        ASSERT_EQ(frame.projectCount(), before + 1);
        EXPECT_EQ(frame.project(before)->definitions()->toPlainText(), "[Info]");
        EXPECT_TRUE(frame.tabs()->tabText(before).startsWith(QLatin1String("Project ")));
        EXPECT_EQ(frame.tabs()->currentIndex(), before);
    }
    QInterface::setParts(saved);
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// The kit's own characters, opened as a user opens them, show nothing wrong in
// the editor's checks.
TEST_F(TemplatesTest, TheKitsCharactersOpenWithoutIssues) {
    newProject(QString()); // the interface window, no project
    ASSERT_TRUE(frame);
    ScriptedPrompt prompt;
    for (const char *name : {"basic", "second"}) {
        SCOPED_TRACE(name);
        const int before = frame->projectCount();
        frame->openProject(QStringLiteral(TK_GAME_DIR "/chars/%1/%1.def").arg(QLatin1String(name)));
        ASSERT_EQ(frame->projectCount(), before + 1);
        QProject *character = frame->project(before);
        std::vector<QSyntaxTextEditor *> docs = {static_cast<QSyntaxTextEditor *>(character->definitions()),
                                                 static_cast<QSyntaxTextEditor *>(character->commands())};
        for (int i = 0; i < character->statesCount(); ++i)
            docs.push_back(character->states(i));
        for (QSyntaxTextEditor *doc : docs)
            doc->updateHierarchy();
        expectNoIssues(character);
    }
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
}

// The shipped templates, run as New Project runs them, then saved the way the
// editor writes each document: the engine loads the character and the stage
// and plays a round with them.
TEST_F(TemplatesTest, TheShippedTemplatesMakeACharacterAndAStageTheEngineLoads) {
    manager = std::make_unique<QScriptManager>(nullptr, QStringLiteral(TK_SOURCE_DIR "/editor/data"));
    scriptManager = manager.get();
    const QStringList shipped = manager->scripts(QStringLiteral("project"));
    EXPECT_TRUE(shipped.contains(QStringLiteral("Character/Basic")));
    EXPECT_TRUE(shipped.contains(QStringLiteral("Stage/Empty")));

    ScriptedPrompt prompt;
    QProject *character = newProject(QStringLiteral("Character/Basic"));
    QProject *stage = newProject(QStringLiteral("Stage/Empty"));
    ASSERT_NE(character, nullptr);
    ASSERT_NE(stage, nullptr);
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
    EXPECT_EQ(character->type(), QProjectType::Character);
    EXPECT_EQ(stage->type(), QProjectType::Stage);
    ASSERT_EQ(character->statesCount(), 1);
    // the editor's own checks find nothing to report in the new character (the text
    // documents are checked as their outline is rebuilt, the archive as it changes)
    for (QSyntaxTextEditor *doc :
         {static_cast<QSyntaxTextEditor *>(character->definitions()),
          static_cast<QSyntaxTextEditor *>(character->commands()), character->states(0)})
        doc->updateHierarchy();
    expectNoIssues(character);

    const std::string game = tkt::ScratchDir() + "/game";
    ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, game));
    const QString chars = QString::fromStdString(game + "/chars/made/");
    const QString stages = QString::fromStdString(game + "/stages/");
    tkt::MakeDirs(chars.toStdString());
    EXPECT_TRUE(character->definitions()->toFile(chars + "made.def", false, true));
    EXPECT_TRUE(character->commands()->toFile(chars + "basic.cmd", false, true));
    EXPECT_TRUE(character->states(0)->toFile(chars + "basic.cns", false, true));
    EXPECT_TRUE(character->animations()->toFile(chars + "basic.air", false, true));
    EXPECT_TRUE(character->sprites()->toFile(chars + "basic.sff", 0, true));
    EXPECT_TRUE(stage->definitions()->toFile(stages + "empty.def", false, true));
    EXPECT_TRUE(stage->sprites()->toFile(stages + "empty.sff", 0, true));

    tkt::ToolOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=240"};
    options.mergeErr = true;
    options.timeoutSeconds = 60;
    const tkt::ToolRun run = tkt::RunTool("tarko",
                                          {"-p1", "made", "-p2", "made", "-p1.ai", "1", "-p2.ai", "1", "-s",
                                           "empty", "-rounds", "1", "-speedtest", "-sessionseed", "7"},
                                          game, options);
    const std::string log = tkt::ReadFile(game + "/tarko.log");
    EXPECT_EQ(run.exitCode, 0) << run.out << log;
    EXPECT_NE(log.find("Successful program termination."), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_NE(log.find("Loading character chars/made/made.def"), std::string::npos) << log;
    EXPECT_NE(log.find("Stage loaded OK"), std::string::npos) << log;
    // Without the stage the same run stops: the run above played on the template's.
    ASSERT_TRUE(QFile::remove(stages + "empty.def"));
    const tkt::ToolRun without = tkt::RunTool(
        "tarko", {"-p1", "made", "-p2", "made", "-s", "empty", "-rounds", "1", "-speedtest"}, game, options);
    EXPECT_EQ(without.exitCode, 1) << without.out;
}

// A picture drawn elsewhere on black and added to a new character with "Force the specified
// palette (adapt the image)" keeps its shapes: the background goes to the transparent colour 0,
// every part of the figure to an opaque colour near its own (dark ones too), and parts of
// different colours stay apart. Each character template's palette has the colours for it.
TEST_F(TemplatesTest, APictureAdaptedToACharacterTemplatesPaletteKeepsItsShapes) {
    manager = std::make_unique<QScriptManager>(nullptr, QStringLiteral(TK_SOURCE_DIR "/editor/data"));
    scriptManager = manager.get();
    const QRgb parts[] = {
        0x8B5A2B, // brown legs
        0xC03020, // red
        0x40A040, // green
        0xE0C040, // yellow
        0x181818, // a dark outline
        0x030303, // a line all but black, as near to colour 0 as to any
        0xF0C0C0, // pale pink
        0x3060C0, // the template's own blue
    };
    const int partCount = int(sizeof parts / sizeof parts[0]);
    QImage picture(4 * partCount + 2, 6, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 0));
    for (int k = 0; k < partCount; ++k)
        for (int y = 1; y < 5; ++y)
            for (int x = 1 + 4 * k; x < 5 + 4 * k; ++x)
                picture.setPixel(x, y, parts[k] | 0xFF000000u);

    ScriptedPrompt prompt;
    int checked = 0;
    for (const QString &name : manager->scripts(QStringLiteral("project"))) {
        if (!name.startsWith(QLatin1String("Character/"))) continue;
        SCOPED_TRACE(name.toStdString());
        ++checked;
        QProject *character = newProject(name);
        ASSERT_NE(character, nullptr);
        QSprites *sprites = character->sprites();
        QSprite *added = sprites->add();
        ASSERT_NE(added, nullptr);
        added->setImage(picture, QSpriteShareMode::NoShare, false, QSpritePaletteMode::AdaptImage,
                        QSubItem(1, 1));
        const QImage indexed = added->image(0);
        const QImage shown = added->image(QSpriteImagePalette::Default);
        ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
        ASSERT_EQ(indexed.size(), picture.size());
        EXPECT_EQ(indexed.pixelIndex(0, 0), 0);
        QList<int> indexes;
        for (int k = 0; k < partCount; ++k) {
            SCOPED_TRACE(QString::number(parts[k], 16).toStdString());
            const int x = 2 + 4 * k, y = 2;
            const int index = indexed.pixelIndex(x, y);
            EXPECT_NE(index, 0);
            const QRgb got = shown.pixel(x, y);
            const int dr = qRed(got) - qRed(parts[k]), dg = qGreen(got) - qGreen(parts[k]),
                      db = qBlue(got) - qBlue(parts[k]);
            // within half a step of a six-step colour cube on each channel
            EXPECT_LE(dr * dr + dg * dg + db * db, 3 * 26 * 26) << QString::number(got, 16).toStdString();
            EXPECT_FALSE(indexes.contains(index));
            indexes << index;
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
}

// F5 as the editor ships: a project fresh from each character template, never saved, plays in
// the kit's engine entry (the game folder beside the editor's folder, with the entry's own
// parameter line) without an error: its copy loads and the round reaches the fight.
TEST_F(TemplatesTest, ANewCharacterPlaysInTheKitsEngineBeforeItIsSaved) {
    manager = std::make_unique<QScriptManager>(nullptr, QStringLiteral(TK_SOURCE_DIR "/editor/data"));
    scriptManager = manager.get();
    const std::string root = tkt::ScratchDir();
    const std::string game = root + "/game";
    ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, game));
    // unpaced, and ended at a tick once the fight is on
    std::string cfg = tkt::ReadFile(game + "/data/tarko.cfg");
    const size_t at = cfg.find("Speedup = 0");
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(tkt::WriteFile(game + "/data/tarko.cfg", cfg.replace(at, 11, "Speedup = 1")));
    tkt::MakeDirs(root + "/bin");
    QTarkoModel store;
    ASSERT_TRUE(addKitEngine(&store, QString::fromStdString(root + "/bin")));
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
    qputenv("TK_TEST_QUIT_TICK", "400");

    ScriptedPrompt prompt;
    for (const QString &name : manager->scripts(QStringLiteral("project"))) {
        if (!name.startsWith(QLatin1String("Character/"))) continue;
        SCOPED_TRACE(name.toStdString());
        QProject *character = newProject(name);
        ASSERT_NE(character, nullptr);
        QEngineRunner runner(nullptr, &store);
        EXPECT_EQ(runner.run(character, {character}), QEngineRunner::Ran);
        const std::string log = tkt::ReadFile(game + "/tarko.log");
        for (const char *line :
             {"Character pm3_0.def loaded OK", "Stage loaded OK", "Round 1 state 2 at tick"})
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    qunsetenv("TK_TEST_QUIT_TICK");
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
}

// F5 on a stage: a project from each stage template, saved, plays in the kit's engine as the
// stage of a match (the entry's line for stages names it after "-s"), with the entry pm3 adds
// now and with one kept in a configuration from before entries had a stage line. The log
// names the stage on the command line and the round reaches the fight; a frame of the match
// shows the template's sky and floor, which no stage of the kit has.
TEST_F(TemplatesTest, F5PlaysANewStageAsTheStageOfAMatch) {
    manager = std::make_unique<QScriptManager>(nullptr, QStringLiteral(TK_SOURCE_DIR "/editor/data"));
    scriptManager = manager.get();
    const std::string root = tkt::ScratchDir();
    const std::string game = root + "/game";
    ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, game));
    std::string cfg = tkt::ReadFile(game + "/data/tarko.cfg");
    const size_t at = cfg.find("Speedup = 0");
    ASSERT_NE(at, std::string::npos);
    ASSERT_TRUE(tkt::WriteFile(game + "/data/tarko.cfg", cfg.replace(at, 11, "Speedup = 1")));
    tkt::MakeDirs(root + "/bin");
    const QString bin = QString::fromStdString(root + "/bin");
    const QString exe = QString::fromStdString(game + "/tarko");
    // the configuration a pm3 from before wrote: the kit's entry without a stage line
    const QString before = QString::fromStdString(root + "/before.xml");
    ASSERT_TRUE(tkt::WriteFile(before.toStdString(),
                               "<!DOCTYPE ZWQConfigML>\n<configuration>\n"
                               " <config name=\"tarko_0_name\" value=\"T.A.R.K.O.\"/>\n"
                               " <config name=\"tarko_0_exe\" value=\"" +
                                   exe.toStdString() +
                                   "\"/>\n"
                                   " <config name=\"tarko_0_params\" value=\"%0 basic -p2.ai 1\"/>\n"
                                   " <config name=\"tarko_0_icon\" value=\"\"/>\n"
                                   "</configuration>\n"));
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
    qputenv("TK_TEST_QUIT_TICK", "400");
    qputenv("TK_TEST_CAPTURE", "4:300");

    ScriptedPrompt prompt;
    int played = 0;
    for (const QString &name : manager->scripts(QStringLiteral("project"))) {
        if (!name.startsWith(QLatin1String("Stage/"))) continue;
        for (const bool stored : {false, true}) {
            SCOPED_TRACE(name.toStdString() + (stored ? ", the stored entry" : ", the entry pm3 adds"));
            QTarkoModel store;
            if (stored)
                ASSERT_TRUE(store.load(before));
            else
                ASSERT_TRUE(addKitEngine(&store, bin));
            ASSERT_EQ(store.rowCount(), 1);
            QProject *stage = newProject(name);
            ASSERT_NE(stage, nullptr);
            ASSERT_EQ(stage->type(), QProjectType::Stage);
            // saved as the user saved it, in a folder of its own
            const QString folder = QString::fromStdString(root + "/made/");
            tkt::MakeDirs(folder.toStdString());
            ASSERT_TRUE(stage->definitions()->toFile(folder + "made.def", false, false));
            ASSERT_TRUE(stage->sprites()->toFile(folder + "empty.sff", 0, false));

            std::remove((game + "/tarko000.png").c_str());
            QEngineRunner runner(nullptr, &store);
            EXPECT_EQ(runner.run(stage, {stage}), QEngineRunner::Ran);
            const std::string log = tkt::ReadFile(game + "/tarko.log");
            for (const char *line : {"Command line: ", "Stage loaded OK", "Round 1 state 2 at tick"})
                EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
            const size_t command = log.find("Command line: ");
            const std::string commandLine = command == std::string::npos
                                                ? std::string()
                                                : log.substr(command, log.find('\n', command) - command);
            EXPECT_NE(commandLine.find(" basic basic -p2.ai 1 -s pm3_0"), std::string::npos) << commandLine;
            EXPECT_EQ(log.find("Error"), std::string::npos) << log;
            // the copies are gone again
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(game + "/stages/pm3_0.def")));

            const QImage frame(QString::fromStdString(game + "/tarko000.png"));
            ASSERT_FALSE(frame.isNull()) << "no frame of the match\n" << log;
            frame.save(QDir::current().filePath(QStringLiteral("../../f5_stage.png")));
            // the template's sky (two blues) and floor, to the renderer's 16-bit precision
            const QRgb template_[] = {0x5080C0, 0x6A9AD8, 0x507040};
            int near = 0;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x) {
                    const QRgb p = frame.pixel(x, y);
                    for (QRgb c : template_)
                        if (std::abs(qRed(p) - qRed(c)) <= 8 && std::abs(qGreen(p) - qGreen(c)) <= 8 &&
                            std::abs(qBlue(p) - qBlue(c)) <= 8)
                            ++near;
                }
            EXPECT_GT(near, frame.width() * frame.height() / 2)
                << near << " of " << frame.width() * frame.height();
            ++played;
        }
    }
    qunsetenv("TK_TEST_QUIT_TICK");
    qunsetenv("TK_TEST_CAPTURE");
    EXPECT_GT(played, 0);
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
}

// Every shipped character template makes a character that fights whole matches: saved as the
// engine test run saves a project, it plays one round to win against each of the kit's own
// characters, as player 1 and as player 2, both sides played by the computer. The round
// reaches the fight, is decided by KO or time over, both fighters get to their win and lose
// poses and the match has a winner (what tarko.log says of it).
TEST_F(TemplatesTest, EveryCharacterTemplateFightsWholeMatchesOnEitherSide) {
    manager = std::make_unique<QScriptManager>(nullptr, QStringLiteral(TK_SOURCE_DIR "/editor/data"));
    scriptManager = manager.get();
    QStringList templates;
    for (const QString &name : manager->scripts(QStringLiteral("project")))
        if (name.startsWith(QLatin1String("Character/"))) templates << name;
    ASSERT_FALSE(templates.isEmpty());

    const std::string game = tkt::ScratchDir() + "/game";
    ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, game));
    ScriptedPrompt prompt;
    for (const QString &name : templates) {
        SCOPED_TRACE(name.toStdString());
        QProject *character = newProject(name);
        ASSERT_NE(character, nullptr);
        QStringList created;
        ASSERT_TRUE(character->saveCopy(QString::fromStdString(game + "/chars/made/"), QStringLiteral("made"),
                                        created));
        const struct {
            const char *p1, *p2;
        } matches[] = {{"made", "basic"}, {"basic", "made"}, {"made", "second"}, {"second", "made"}};
        for (const auto &m : matches) {
            SCOPED_TRACE(std::string(m.p1) + " vs " + m.p2);
            std::remove((game + "/tarko.log").c_str());
            tkt::ToolOptions options;
            options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
            options.mergeErr = true;
            options.timeoutSeconds = 300;
            const tkt::ToolRun run =
                tkt::RunTool("tarko",
                             {"-p1", m.p1, "-p2", m.p2, "-p1.ai", "1", "-p2.ai", "1", "-s", "stage0",
                              "-rounds", "1", "-speedtest", "-nosound", "-sessionseed", "7"},
                             game, options);
            const std::string log = tkt::ReadFile(game + "/tarko.log");
            EXPECT_EQ(run.exitCode, 0) << run.out << log;
            const std::string problem = tkt::WholeMatchProblem(tkt::ReadMatchLog(log));
            EXPECT_EQ(problem, "") << log;
            EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
        }
        tkt::RemoveTree(game + "/chars/made");
    }
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
}

} // namespace
