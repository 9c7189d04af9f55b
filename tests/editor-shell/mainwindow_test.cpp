// The program's main window: its form, closing with the layout saved and
// restored at the next start, the engine run on the run action, the tool
// scripts menu and the help commands, the Options' engine entries through the
// entry dialog the program installs, and the small shared dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStringListModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>
#include <QUrl>

#include <memory>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/project/qprojectfilekinds.h"
#include "editor/editors/common/qorganizereditor.h"
#include "editor/editors/sprites/qpaletteseditor.h"
#include "editor/editors/animations/qthumbnailseditor.h"
#include "editor/editors/common/shareddialogs.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/model/qmessages.h"
#include "editor/project/qcommands.h"
#include "editor/frame/qclickablelabel.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/editors/tools/calculator.h"
#include "editor/editors/tools/exphtmldlg.h"
#include "editor/editors/tools/offsetdlg.h"
#include "editor/scripting/projdlg.h"
#include "editor/scripting/qscriptmanager.h"
#include "editor/scripting/scripted.h"
#include "editor/editors/text/qsctrlmanager.h"
#include "editor/settings/qlockmarker.h"
#include "editor/settings/qsettingsfiles.h"
#include "editor/shell/options.h"
#include "editor/shell/optionsform.h"
#include "editor/shell/qenginerun.h"
#include "editor/shell/tarkodlg.h"
#include "tests/editor-shell/testeditor.h"
#include "editor/shell/window/qtoolscripts.h"
#include "editor/widgets/qsnippetmanager.h"
#include "tests/common/files.h"
#include "tests/editor-common/fifoguard.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-project/project_support.h"
#include "tests/editor-shell/mainwindow_support.h"
#include "tests/editor-ui/golden_support.h"

namespace {

void writeText(const QString &path, const QByteArray &text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A definitions editor that records what the window asks of it; put in
// place of the registered one.
class RecordingEditor : public TestEditor {
  public:
    RecordingEditor() : TestEditor(QProjectFileType::DefFile) {}
    void activate(bool current) override {
        TestEditor::activate(current);
        calls << QStringLiteral("activate(%1)").arg(current);
    }
    void deactivate() override {
        TestEditor::deactivate();
        calls << QStringLiteral("deactivate");
    }
    void setProject(QProject *) override { calls << QStringLiteral("setProject"); }
    QStringList calls;
};

RecordingEditor *replaceDefinitionsEditor(QInterface *frame) {
    QInterfaceEditor *old = frame->editor(QProjectFileType::DefFile);
    auto *recording = new RecordingEditor;
    frame->addEditor(recording);
    delete old;
    frame->switchEditor(QProjectFileType::None);
    frame->switchEditor(QProjectFileType::DefFile);
    recording->calls.clear();
    return recording;
}

QStringList menuTexts(QMenu *menu) {
    QStringList texts;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            texts << "-";
        else if (a->menu())
            texts << a->text() + "[" + menuTexts(a->menu()).join(",") + "]";
        else
            texts << a->text();
    }
    return texts;
}

} // namespace

TEST(MainWindow, FormHasTheFiveMenusInOrderAndTheActionListDockedRight) {
    ProgramSetup program;
    MainWindow window;
    MainWindow::Form *ui = window.form();
    EXPECT_EQ(window.objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Nemquist Pelmora"));
    // The editors' own menus sit among them (before Tools); the form's five keep their order.
    QList<QAction *> menus;
    for (QAction *a : window.menuBar()->actions())
        if (a->menu() && a->menu()->objectName().startsWith(QLatin1String("menu"))) menus << a;
    ASSERT_EQ(menus.size(), 5);
    const struct {
        const char *title, *name;
    } expected[5] = {{"Project", "menuFile"},
                     {"Edit", "menuEdit"},
                     {"View", "menuView"},
                     {"Tools", "menuTools"},
                     {"Help", "menuHelp"}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menus[i]->text(), QLatin1String(expected[i].title));
        EXPECT_EQ(menus[i]->menu()->objectName(), QLatin1String(expected[i].name));
    }
    // The interface filled them: the run command in Project, Options first in Tools.
    EXPECT_TRUE(ui->menuFile->actions().contains(window.frame()->actions()->findAction("file_run_tarko")));
    EXPECT_EQ(ui->menuTools->actions().value(0), window.frame()->actions()->findAction("tools_options"));
    EXPECT_EQ(window.dockWidgetArea(ui->actions), Qt::RightDockWidgetArea);
    EXPECT_EQ(ui->actions->windowTitle(), QStringLiteral("Action list"));
    EXPECT_EQ(ui->actions->features(), QDockWidget::DockWidgetMovable);
    EXPECT_EQ(ui->actions->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    EXPECT_EQ(ui->actions->minimumWidth(), 160);
    EXPECT_EQ(ui->actions->maximumWidth(), 160);
    EXPECT_EQ(ui->actList->model(), window.frame()->actions()->contextList());
    // Every kind of document is registered with the editor its record names,
    // which edits that kind; the archives' editors are not text editors.
    for (const QProjectFileKind &kind : projectFileKinds()) {
        SCOPED_TRACE(kind.suffix);
        QInterfaceEditor *editor = window.frame()->editor(kind.type);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->type(), kind.type);
        EXPECT_EQ(window.frame()->editorAction(kind.type),
                  window.frame()->actions()->findAction(QLatin1String(kind.editor)));
        EXPECT_EQ(dynamic_cast<QTextDocumentEditor *>(editor) != nullptr,
                  kind.type != QProjectFileType::SffFile && kind.type != QProjectFileType::SndFile);
    }
    EXPECT_EQ(window.frame()->editor(QProjectFileType::None), nullptr);
    for (int type = 0; type < 3; ++type)
        EXPECT_NE(window.frame()->extraEditor(QExtraEditorType(type)), nullptr);
    EXPECT_NE(dynamic_cast<QOrganizerEditor *>(window.frame()->extraEditor(QExtraEditorType::Organizer)),
              nullptr);
    EXPECT_NE(dynamic_cast<QPalettesEditor *>(window.frame()->extraEditor(QExtraEditorType::Palettes)),
              nullptr);
    EXPECT_NE(dynamic_cast<QThumbnailsEditor *>(window.frame()->extraEditor(QExtraEditorType::Thumbnails)),
              nullptr);
}

// Marks every text of the main window's context as translated.
class BracketTranslator : public QTranslator {
  public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override {
        if (QLatin1String(context) != QLatin1String("MainWindow")) return QString();
        return QLatin1Char('[') + QLatin1String(source) + QLatin1Char(']');
    }
};

TEST(MainWindow, ALanguageChangeTranslatesTheMenusAndTheDockButNotTheTitle) {
    ProgramSetup program;
    MainWindow window;
    BracketTranslator translator;
    qApp->installTranslator(&translator);
    QApplication::processEvents();
    const MainWindow::Form *ui = window.form();
    QStringList titles;
    for (QMenu *m : {ui->menuFile, ui->menuEdit, ui->menuView, ui->menuTools, ui->menuHelp})
        titles << m->title();
    EXPECT_EQ(titles, QStringList({"[Project]", "[Edit]", "[View]", "[Tools]", "[Help]"}));
    EXPECT_EQ(window.form()->actions->windowTitle(), QStringLiteral("[Action list]"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Nemquist Pelmora"));
    qApp->removeTranslator(&translator);
    QApplication::processEvents();
    EXPECT_EQ(ui->menuFile->title(), QStringLiteral("Project"));
}

TEST(MainWindow, CloseSavesTheLayoutAndTheNextStartRestoresIt) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    tarkoModel()->settings["toolbar_first"] = false;
    const QString config = program.folder + "/config.xml";
    QFile::remove(program.folder + "/shortcuts.xml");
    const QRect placed(40, 50, 700, 520);
    {
        MainWindow window;
        window.show();
        window.setGeometry(placed);
        QApplication::processEvents();
        EXPECT_TRUE(window.close());
        EXPECT_TRUE(prompt.boxes.isEmpty());
    }
    const QString saved = readText(config);
    for (const char *key :
         {"window_left", "window_top", "window_width", "window_height", "main_toolbar", "extra_toolbar",
          "toolbar_first", "toolbar_break", "show_left_panel", "show_right_panel", "show_quicksearch"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(saved.contains(QStringLiteral("\"%1\"").arg(QLatin1String(key))));
    }
    EXPECT_TRUE(QFile::exists(program.folder + "/shortcuts.xml"));
    EXPECT_TRUE(QFile::exists(program.folder + "/history.xml"));

    // The next start reads config.xml as main() does.
    tarkoModel()->loadDefaults();
    ASSERT_TRUE(tarkoModel()->load(config));
    MainWindow again;
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.geometry(), placed);
    QToolBar *main = again.frame()->toolBar(0);
    QToolBar *extra = again.frame()->toolBar(1);
    const QPoint m = main->pos(), e = extra->pos();
    EXPECT_TRUE(e.y() < m.y() || (e.y() == m.y() && e.x() < m.x())) << "the extra tool bar comes first";
}

// A shortcuts or history file beside the program that cannot be read is never
// lost: one box names it and says why, the window goes on with the shortcuts
// the editor ships with (Ctrl+Q still closes it) and an empty history, and the
// close keeps the file as "<name>.bad", byte for byte, before writing the new
// one; a copy kept there by an earlier close stays, and this one takes a name of
// its own ("<name>.bad-2"), which the box names. What is not a regular file is
// refused without waiting on it and left, and the close says that it could not
// be saved.
TEST(MainWindow, SettingsFilesItCannotReadAreKeptAndTheWindowGoesOn) {
    struct Case {
        const char *file;
        const char *what;
        QByteArray content;
        bool fifo;
        QString said;            // the load's box, after the file's name
        bool keptBefore = false; // "<name>.bad" holds a copy an earlier close kept
    };
    const Case cases[] = {
        {"shortcuts.xml", "damaged",
         "<!DOCTYPE ZWQShortcutML>\n<shortcuts>\n    <shortcut action=\"file_exit\" keys=\"Ctrl+Q\">\n"
         "</shortcuts>\n",
         false, QStringLiteral(", line 4, column 13: Opening and ending tag mismatch.")},
        {"shortcuts.xml", "nested 50 000 deep", "<shortcuts>" + QByteArray("<a>").repeated(50000), false,
         QStringLiteral(", line 1, column 780: elements nested deeper than 256 levels")},
        {"shortcuts.xml", "a FIFO", QByteArray(), true, QStringLiteral(" is not a regular file")},
        {"history.xml", "cut short", "<!DOCTYPE ZWQHistoryML>\n<history>\n    <entry file=\"/a.def\"", false,
         QStringLiteral(", line 3, column 25: Premature end of document.")},
        {"history.xml", "a FIFO", QByteArray(), true, QStringLiteral(" is not a regular file")},
        {"shortcuts.xml", "damaged, a copy kept before",
         "<!DOCTYPE ZWQShortcutML>\n<shortcuts>\n    <shortcut action=\"file_exit\" keys=\"Ctrl+Q\">\n"
         "</shortcuts>\n",
         false, QStringLiteral(", line 4, column 13: Opening and ending tag mismatch."), true},
        {"history.xml", "cut short, a copy kept before",
         "<!DOCTYPE ZWQHistoryML>\n<history>\n    <entry file=\"/a.def\"", false,
         QStringLiteral(", line 3, column 25: Premature end of document."), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + c.what);
        ScriptedPrompt prompt;
        ProgramSetup program;
        const QString file = program.folder + "/" + QLatin1String(c.file);
        for (const QString &name : {QStringLiteral("shortcuts.xml"), QStringLiteral("history.xml")}) {
            QFile::remove(program.folder + "/" + name);
            QFile::remove(program.folder + "/" + name + ".bad");
            QFile::remove(program.folder + "/" + name + ".bad-2");
        }
        const QByteArray keptBefore = "the copy an earlier close kept";
        if (c.keptBefore) writeText(file + ".bad", keptBefore);
        ASSERT_TRUE(QFile::copy(TK_BIN_DIR "/shortcuts.xml", program.folder + "/shortcuts.xml") ||
                    QFileInfo(file).fileName() == "shortcuts.xml");
        QFile::remove(file);
        std::unique_ptr<FifoGuard> guard;
        if (c.fifo)
            guard = std::make_unique<FifoGuard>(file);
        else
            writeText(file, c.content);
        {
            MainWindow window;
            window.show();
            QApplication::processEvents();
            if (guard) {
                EXPECT_FALSE(guard->waited());
            }
            ASSERT_EQ(prompt.boxes.size(), 1)
                << prompt.boxes.last().title.toStdString() << ": " << prompt.boxes.last().text.toStdString();
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("XML"));
            EXPECT_EQ(prompt.boxes[0].text, file + c.said);
            QAction *quit = window.frame()->actions()->findAction("file_exit");
            ASSERT_NE(quit, nullptr);
            EXPECT_TRUE(quit->text().endsWith(QStringLiteral("(Ctrl+Q)"))) << quit->text().toStdString();
            QSignalSpy quitting(quit, &QAction::triggered);
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            EXPECT_EQ(quitting.count(), 1) << "Ctrl+Q reaches the exit command";
        }
        if (c.fifo) {
            EXPECT_FALSE(QFileInfo(file).isFile());
            EXPECT_FALSE(QFile::exists(file + ".bad"));
            // The close could not save it, and says so.
            ASSERT_EQ(prompt.boxes.size(), 2);
            EXPECT_EQ(prompt.boxes[1].title, QStringLiteral("Settings"));
            EXPECT_TRUE(prompt.boxes[1].text.contains(file + " is not a regular file"))
                << prompt.boxes[1].text.toStdString();
            continue;
        }
        const QString kept = file + (c.keptBefore ? ".bad-2" : ".bad");
        EXPECT_EQ(readText(kept).toUtf8(), c.content);
        if (c.keptBefore) {
            EXPECT_EQ(readText(file + ".bad").toUtf8(), keptBefore);
        }
        ASSERT_EQ(prompt.boxes.size(), 2);
        EXPECT_TRUE(prompt.boxes[1].text.contains(kept + " ")) << prompt.boxes[1].text.toStdString();
        const QString written = readText(file);
        if (QLatin1String(c.file) == QLatin1String("shortcuts.xml"))
            EXPECT_TRUE(written.contains("<shortcut action=\"file_exit\" keys=\"Ctrl+Q\"/>"))
                << written.toStdString();
        else
            EXPECT_EQ(written, QStringLiteral("<!DOCTYPE ZWQHistoryML>\n<history/>\n"));
    }
}

// A window whose program folder's settings another pm3 holds (a second window
// over the folder) writes none of the settings files when it closes: what lies
// there stays byte for byte, a damaged file included (the holder keeps it).
TEST(MainWindow, AWindowThatDoesNotHoldTheSettingsWritesNone) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    const QByteArray damaged = "<!DOCTYPE ZWQConfigML>\n<configuration>\n    <config name=";
    writeText(program.folder + "/config.xml", damaged);
    writeText(program.folder + "/history.xml", "<!DOCTYPE ZWQHistoryML>\n<history/>\n");
    QMap<QString, QByteArray> before;
    for (const char *name : {"config.xml", "shortcuts.xml", "history.xml"})
        before[name] = readText(program.folder + "/" + name).toUtf8();
    QLockMarker other(program.folder + "/settings.lock", 0644);
    ASSERT_EQ(other.take("4242\nmaker\nworkshop\n"), QLockMarker::Taken);
    QSettingsFiles files(program.folder);
    ASSERT_FALSE(files.claim());
    {
        MainWindow window;
        window.show();
        QApplication::processEvents();
        tarkoModel()->settings["undo_limit"] = 9;
        EXPECT_TRUE(window.close());
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        EXPECT_EQ(readText(program.folder + "/" + it.key()).toUtf8(), it.value()) << it.key().toStdString();
    EXPECT_FALSE(QFile::exists(program.folder + "/config.xml.bad"));
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// Settings files that cannot be saved when the window closes (here: the file
// size limit, as a full disk or a folder without write permission would) are
// told in one box: each file with its reason, what was lost and what the user
// can do. The files stay as they were.
TEST(MainWindow, SettingsThatCannotBeSavedAreToldInOneBox) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    writeText(program.folder + "/history.xml", "<!DOCTYPE ZWQHistoryML>\n<history/>\n");
    QMap<QString, QByteArray> before;
    for (const char *name : {"shortcuts.xml", "history.xml"})
        before[name] = readText(program.folder + "/" + name).toUtf8();
    auto *window = new MainWindow;
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->close());
    // The files are written when the window goes.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 8;
    sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    delete window;
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);

    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        EXPECT_EQ(readText(program.folder + "/" + it.key()).toUtf8(), it.value()) << it.key().toStdString();
    EXPECT_FALSE(QFile::exists(program.folder + "/config.xml"));
    ASSERT_EQ(prompt.boxes.size(), 1);
    const ScriptedPrompt::Box &box = prompt.boxes[0];
    EXPECT_EQ(box.title, QStringLiteral("Settings"));
    EXPECT_EQ(box.icon, QUserPrompt::Critical);
    for (const char *name : {"history.xml", "shortcuts.xml", "config.xml"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(box.text.contains(program.folder + "/" + name + " could not be written: File too large"))
            << box.text.toStdString();
    }
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("pm3 could not save its settings:\n\n")));
    EXPECT_TRUE(
        box.text.contains(QStringLiteral("are lost. To keep them next time, make sure pm3 can write these "
                                         "files: the folder %1 writable for your user")
                              .arg(program.folder)))
        << box.text.toStdString();
}

// Numbers of the configuration that place the bars and the window are held to
// the values Qt takes: areas of 16 or 2147483647 once broke the start (an
// enumeration loaded out of its range); now they give way to the defaults.
TEST(MainWindow, PlacesOutOfRangeInTheConfigurationGiveWayToTheDefaults) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    const QString config = program.folder + "/config.xml";
    writeText(config, "<!DOCTYPE ZWQConfigML>\n<configuration>\n"
                      "    <config name=\"main_toolbar\" value=\"16\"/>\n"
                      "    <config name=\"extra_toolbar\" value=\"2147483647\"/>\n"
                      "    <config name=\"action_list_area\" value=\"-1\"/>\n"
                      "    <config name=\"show_action_list\" value=\"true\"/>\n"
                      "    <config name=\"window_width\" value=\"2147483647\"/>\n"
                      "    <config name=\"window_state\" value=\"-2147483648\"/>\n"
                      "    <config name=\"confirm_close\" value=\"false\"/>\n"
                      "</configuration>\n");
    ASSERT_TRUE(tarkoModel()->load(config));
    EXPECT_EQ(tarkoModel()->warnings().size(), 5);
    MainWindow window;
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.toolBarArea(window.frame()->toolBar(0)), Qt::TopToolBarArea);
    EXPECT_EQ(window.toolBarArea(window.frame()->toolBar(1)), Qt::TopToolBarArea);
    EXPECT_EQ(tarkoModel()->settings["window_width"].toInt(), 580);
    EXPECT_LT(window.width(), 1000); // the default, or the least the window's contents take
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST(MainWindow, CloseAsksWhenConfiguredAndKeepsAProjectWithContent) {
    struct Case {
        const char *what;
        bool confirm;
        QUserPrompt::Button answer;
        bool content;
        bool closes;
        int boxes;
    };
    const Case cases[] = {
        {"no question, empty project", false, QUserPrompt::No, false, true, 0},
        {"question answered No", true, QUserPrompt::No, false, false, 1},
        {"question answered Yes", true, QUserPrompt::Yes, false, true, 1},
        {"a project that stays open", false, QUserPrompt::No, true, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompt prompt;
        prompt.answers << c.answer;
        ProgramSetup program;
        tarkoModel()->settings["confirm_close"] = c.confirm;
        MainWindow window;
        window.show();
        if (c.content)
            window.frame()->current()->definitions()->document()->setPlainText(QStringLiteral("[Info]\n"));
        EXPECT_EQ(window.close(), c.closes);
        EXPECT_EQ(window.isVisible(), !c.closes);
        if (c.boxes >= 0) {
            EXPECT_EQ(prompt.boxes.size(), c.boxes);
        }
        if (c.confirm) {
            ASSERT_FALSE(prompt.boxes.isEmpty());
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Close"));
            EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("Do you really want to close Pelmora?"));
            EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::No);
        }
        if (c.content) window.frame()->current()->definitions()->document()->setPlainText(QString());
    }
}

TEST(MainWindow, RunActionStartsTheEngineAndIsDisabledWhileItRuns) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    const QString here = QString::fromStdString(tkt::ScratchDir());
    const QString engine = here + "/engine";
    // A fake engine beside its game data: says it runs (the file "started" in its folder), waits
    // until the test lets it end (the file "go", half a minute at most), then logs its working
    // folder, arguments and chars folder.
    fixture::writeFile(engine + "/data/tarko.cfg", "[Config]\n");
    fixture::writeFile(engine + "/engine.sh",
                       "#!/bin/sh\n: > started\n"
                       "i=0; while [ ! -e go ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i + 1)); done\n"
                       "{ echo \"cwd $(pwd -P)\"; "
                       "for a in \"$@\"; do echo \"[$a]\"; done; ls chars; } > run.log\n");
    QFile::setPermissions(engine + "/engine.sh",
                          QFile::permissions(engine + "/engine.sh") | QFileDevice::ExeOwner);
    tarkoModel()->addEntry("Fake", engine + "/engine.sh", "%0 -x", QString());
    const QString def = fixture::writeCharacter(here + "/projects/hero");

    MainWindow window;
    window.show();
    ASSERT_TRUE(window.frame()->current()->fromFile(def, 0, false, false));
    RecordingEditor *editor = replaceDefinitionsEditor(window.frame());
    QAction *run = window.frame()->actions()->findAction("file_run_tarko");
    ASSERT_NE(run, nullptr);

    // What the editor shows once the engine runs (within a minute, however busy the machine).
    QList<bool> startedMeanwhile, enabledMeanwhile, closedMeanwhile;
    QStringList boxesMeanwhile;
    QElapsedTimer clock;
    clock.start();
    QTimer meanwhile;
    meanwhile.setInterval(10);
    QObject::connect(&meanwhile, &QTimer::timeout, [&] {
        const bool started = QFile::exists(engine + "/started");
        if (!started && clock.elapsed() < 60000) return;
        meanwhile.stop();
        startedMeanwhile << started;
        enabledMeanwhile << run->isEnabled();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QProgressDialog") && w->isVisible()) boxesMeanwhile << w->windowTitle();
        closedMeanwhile << window.close();
        // a second run asked for meanwhile does nothing
        run->trigger();
        fixture::writeFile(engine + "/go", QByteArray());
    });
    meanwhile.start();
    run->trigger();

    ASSERT_EQ(startedMeanwhile, QList<bool>({true})) << "the engine never ran";
    EXPECT_EQ(enabledMeanwhile, QList<bool>({false}));
    EXPECT_EQ(closedMeanwhile, QList<bool>({false}));
    // The copy's progress is over once the engine runs: no box stands over the editor.
    EXPECT_EQ(boxesMeanwhile, QStringList());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(run->isEnabled());
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("The engine is still running. Close it first."));
    const QStringList log = readText(engine + "/run.log").split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(log, QStringList({"cwd " + QDir(engine).canonicalPath(), "[pm3_0]", "[-x]", "pm3_0"}));
    EXPECT_FALSE(QFile::exists(engine + "/chars/pm3_0"));
    // After the run the current editor takes its project up again.
    EXPECT_EQ(editor->calls, QStringList({"deactivate", "activate(1)"}));
    // Closing works again once the engine is gone (the project is not empty: it stays).
    window.frame()->current()->definitions()->document()->setPlainText(QString());
}

TEST(MainWindow, ToolScriptsAreGroupedAfterTheFixedActions) {
    ProgramSetup program;
    const QString tool = program.folder + "/scripts/tool/";
    for (const char *name : {"b.lua", "a.lua", "c/y.lua", "c/x.lua"})
        writeText(tool + name, "function main() end\n");
    MainWindow window;
    QMenu *tools = window.form()->menuTools;
    const QStringList fixed = menuTexts(tools).mid(0, 3);
    const QStringList expected = fixed + QStringList({"-", "a", "b", "c[x,y]"});
    EXPECT_EQ(menuTexts(tools), expected);
    window.toolScripts()->updateToolsMenu();
    window.toolScripts()->updateToolsMenu();
    EXPECT_EQ(menuTexts(tools), expected);
    // The submenus of earlier lists are gone, not only hidden from the menu.
    EXPECT_EQ(tools->findChildren<QMenu *>().size(), 1);
    QStringList paths;
    for (QAction *a : tools->actions().mid(4))
        if (a->menu())
            for (QAction *inner : a->menu()->actions())
                paths << inner->data().toString();
        else
            paths << a->data().toString();
    EXPECT_EQ(paths, QStringList({"tool/a", "tool/b", "tool/c/x", "tool/c/y"}));

    // Without tool scripts only the fixed actions stay.
    QDir(program.folder + "/scripts/tool").removeRecursively();
    window.toolScripts()->updateToolsMenu();
    EXPECT_EQ(menuTexts(tools), fixed);
}

TEST(MainWindow, AToolScriptRunsInAFreshStateAndTheEditorsAreRebound) {
    struct Case {
        const char *name;
        const char *source;
        const char *error; // part of the box's text; null: no box
    };
    const Case cases[] = {
        {"sets", "marker = 1\nfunction main() end\n", nullptr},
        {"fresh", "function main() if marker ~= nil then error('state kept') end end\n", nullptr},
        {"fails", "function main() error('broken tool') end\n", "broken tool"},
        {"nomain", "x = 1\n", "attempt to call a nil value"},
        {"badfile", "this is not lua", "badfile.lua"},
        // A bound function called with arguments it does not take: the error
        // names the script's file and the line of the call.
        {"wrongcall", "function main()\n  messageBox('title', 'text')\nend\n", "wrongcall.lua:2: "},
        {"wrongtop", "\nproject('one')\nfunction main() end\n", "wrongtop.lua:2: "},
    };
    ScriptedPrompt prompt;
    ProgramSetup program;
    for (const Case &c : cases)
        writeText(program.folder + "/scripts/tool/" + c.name + ".lua", c.source);
    MainWindow window;
    RecordingEditor *editor = replaceDefinitionsEditor(window.frame());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompt.boxes.clear();
        editor->calls.clear();
        QAction *action = nullptr;
        for (QAction *a : window.form()->menuTools->actions())
            if (a->data().toString() == QStringLiteral("tool/") + c.name) action = a;
        ASSERT_NE(action, nullptr);
        action->trigger();
        if (c.error) {
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Critical);
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Tool script error"));
            EXPECT_EQ(prompt.boxes[0].text.count(QLatin1String(c.error)), 1)
                << "said once: " << prompt.boxes[0].text.toStdString();
        } else {
            EXPECT_TRUE(prompt.boxes.isEmpty());
        }
        // Failed or not, the script may have changed the project: the editors take it up again.
        EXPECT_TRUE(editor->calls.contains(QStringLiteral("setProject")));
        EXPECT_EQ(scriptManager->state(), nullptr);
    }
}

// A tool script run from the Tools menu reads and writes pictures as every file of the editor is
// read and written: SpriteImage(path) and image:fromFile(path) of a FIFO give a null picture at
// once, as loadfile of a FIFO gives nil (the script runs on the window's thread: a wait would hang
// the window), and image:toFile
// writes a new file that takes the old one's place: through a symbolic link to the file it names
// (the link stays), never over a file with a second name (both names keep the old bytes) or a
// write-protected one (also as root), where it gives false.
TEST(MainWindow, AToolScriptsPicturesAreReadAndWrittenAsEveryFileOfTheEditor) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("pictures"));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QByteArray at = QFile::encodeName(dir);
    writeText(dir + "/hard.png", "old");
    ASSERT_EQ(::link((at + "/hard.png").constData(), (at + "/second.png").constData()), 0);
    writeText(dir + "/locked.png", "old");
    ASSERT_EQ(::chmod((at + "/locked.png").constData(), 0444), 0);
    writeText(dir + "/target.png", "old");
    ASSERT_EQ(::symlink("target.png", (at + "/link.png").constData()), 0);
    FifoGuard fifo(dir + "/pipe.png");
    ASSERT_TRUE(fifo.ready());
    // what each call gave, said through the box of the script's error
    writeText(program.folder + "/scripts/tool/pictures.lua",
              QStringLiteral("function main()\n"
                             "  local d = '%1/'\n")
                      .arg(dir)
                      .toUtf8() +
                  "  local i = SpriteImage(2, 2, SpriteImage.ARGB)\n"
                  "  i:fill(0xff00ff00)\n"
                  "  local g = SpriteImage(1, 1, SpriteImage.ARGB)\n"
                  "  error('gave ' .. table.concat({tostring(SpriteImage(d .. 'pipe.png', nil).isNull),\n"
                  "    tostring(g:fromFile(d .. 'pipe.png', nil)), tostring(i:toFile(d .. 'hard.png', 'PNG', "
                  "-1)),\n"
                  "    tostring(i:toFile(d .. 'locked.png', 'PNG', -1)), tostring(i:toFile(d .. 'link.png', "
                  "nil, -1)),\n"
                  "    tostring(SpriteImage(d .. 'target.png', nil).width), tostring(loadfile(d .. "
                  "'pipe.png'))}, ' ')\n"
                  "    .. '.')\n"
                  "end\n");
    MainWindow window;
    QAction *action = nullptr;
    for (QAction *a : window.form()->menuTools->actions())
        if (a->data().toString() == QStringLiteral("tool/pictures")) action = a;
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_TRUE(prompt.boxes[0].text.contains(QStringLiteral("gave true false false false true 2 nil.")))
        << prompt.boxes[0].text.toStdString();
    EXPECT_FALSE(fifo.waited()) << "a picture was read from the FIFO";
    EXPECT_EQ(readText(dir + "/hard.png"), QStringLiteral("old"));
    EXPECT_EQ(readText(dir + "/second.png"), QStringLiteral("old"));
    EXPECT_EQ(readText(dir + "/locked.png"), QStringLiteral("old"));
    EXPECT_EQ(QFileInfo(dir + "/link.png").symLinkTarget(), dir + "/target.png");
    EXPECT_TRUE(QImage(dir + "/target.png").size() == QSize(2, 2));
}

// A script saved into the scripts folder by another program while the editor
// runs: the Tools menu, the open script editor's list and the template dialog
// list it without the editor being closed or anything chosen first.
TEST(MainWindow, AScriptAddedWhileTheProgramRunsIsInEveryListAtOnce) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    const QString scripts = program.folder + "/scripts/";
    writeText(scripts + "tool/One.lua", "function main() end\n");
    MainWindow window;
    auto toolPaths = [&window] {
        QStringList paths;
        for (QAction *a : window.form()->menuTools->actions())
            if (a->menu())
                for (QAction *inner : a->menu()->actions())
                    paths << inner->data().toString();
            else
                paths << a->data().toString();
        return paths;
    };
    for (const char *added : {"tool/Two", "tool/Folder/Three"}) {
        SCOPED_TRACE(added);
        writeText(scripts + added + ".lua", "function main() end\n");
        EXPECT_TRUE(QTest::qWaitFor([&] { return toolPaths().contains(QLatin1String(added)); }, 30000))
            << toolPaths().join(' ').toStdString();
    }

    QStringList listed;
    whenModal<ScriptEd>([&](ScriptEd *dialog) {
        dialog->scriptList()->setCurrentIndex(dialog->scriptListModel()->index(0));
        writeText(scripts + "tool/Four.lua", "function main() end\n");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return dialog->scriptListModel()->stringList().contains("Four"); }, 30000));
        listed = dialog->scriptListModel()->stringList();
        // The script chosen before stays chosen.
        EXPECT_EQ(dialog->scriptList()->currentIndex().data().toString(), QStringLiteral("Folder/Three"));
        dialog->reject();
    });
    window.frame()->actions()->findAction(QStringLiteral("tools_script_editor"))->trigger();
    EXPECT_EQ(listed, QStringList({"Folder/Three", "Four", "One", "Two"}));

    writeText(scripts + "project/Group/Fresh.lua", "function template(p) return true end\n");
    QStringList groups;
    whenModal<ProjDlg>([&groups](ProjDlg *dialog) {
        auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabs"));
        for (int i = 0; i < tabs->count(); ++i)
            groups << tabs->tabText(i);
        dialog->reject();
    });
    window.frame()->actions()->findAction(QStringLiteral("file_new"))->trigger();
    EXPECT_EQ(groups, QStringList({"Group"}));
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// New in the window: the template dialog comes up, the chosen template fills
// the new project, which opens as a tab; Cancel opens nothing.
TEST(MainWindow, NewAsksForATemplateAndOpensTheProjectItMade) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    writeText(program.folder + "/scripts/project/Group/Keep.lua",
              "function template(p) p.definitions:insertText('; kept') return true end\n");
    MainWindow window;
    QInterface *frame = window.frame();
    QAction *fileNew = frame->actions()->findAction(QStringLiteral("file_new"));
    ASSERT_NE(fileNew, nullptr);
    const int before = frame->projectCount();
    whenModal<ProjDlg>([](ProjDlg *dialog) { dialog->reject(); });
    fileNew->trigger();
    EXPECT_EQ(frame->projectCount(), before);
    whenModal<ProjDlg>([](ProjDlg *dialog) {
        auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabs"));
        ASSERT_EQ(tabs->count(), 1);
        qobject_cast<QListWidget *>(tabs->widget(0)->children().first())->item(0)->setSelected(true);
        dialog->accept();
    });
    fileNew->trigger();
    ASSERT_EQ(frame->projectCount(), before + 1);
    EXPECT_EQ(frame->project(before)->definitions()->toPlainText(), QStringLiteral("; kept"));
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST(MainWindow, HtmlExportIsForCharactersOnly) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    MainWindow window;
    QAction *exportHtml = window.frame()->actions()->findAction("tools_export_html");
    ASSERT_NE(exportHtml, nullptr);
    window.frame()->current()->setType(QProjectType::Stage);
    exportHtml->trigger();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Information);
    EXPECT_EQ(prompt.boxes[0].title, QInterface::uiText(38));
    EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("You can export only characters as HTML!"));
    // A character gets the export dialog, over the window.
    window.frame()->current()->setType(QProjectType::Character);
    QWidget *dialogParent = nullptr;
    whenModal<ExpHtmlDlg>([&dialogParent](ExpHtmlDlg *dialog) {
        dialogParent = dialog->parentWidget();
        dialog->reject();
    });
    exportHtml->trigger();
    EXPECT_EQ(dialogParent, &window);
    EXPECT_EQ(prompt.boxes.size(), 1);
}

// Tools, Script editor: the editor over the window's scripts; afterwards the
// Tools menu lists what was saved meanwhile and the editors are rebound.
TEST(MainWindow, TheScriptEditorOpensFromTheToolsMenu) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    writeText(program.folder + "/scripts/tool/One.lua", "function main() end\n");
    MainWindow window;
    RecordingEditor *editor = replaceDefinitionsEditor(window.frame());
    QAction *open = window.frame()->actions()->findAction(QStringLiteral("tools_script_editor"));
    ASSERT_NE(open, nullptr);
    QStringList listed;
    const QString folder = program.folder;
    QWidget *main = &window;
    whenModal<ScriptEd>([&listed, folder, main](ScriptEd *dialog) {
        listed = dialog->scriptListModel()->stringList();
        EXPECT_EQ(dialog->parentWidget(), main);
        // The toolbar's actions take their pictures from the icon set.
        for (const char *name : {"script_new", "script_open", "script_save", "script_saveas", "script_run"})
            EXPECT_FALSE(dialog->actionManager()->findAction(QLatin1String(name))->icon().isNull()) << name;
        writeText(folder + "/scripts/tool/Two.lua", "function main() end\n");
        dialog->reject();
    });
    open->trigger();
    EXPECT_EQ(listed, QStringList{QStringLiteral("One")});
    QStringList tools;
    for (QAction *a : window.form()->menuTools->actions())
        tools << a->data().toString();
    EXPECT_TRUE(tools.contains(QStringLiteral("tool/Two")));
    EXPECT_TRUE(editor->calls.contains(QStringLiteral("setProject")));
    EXPECT_EQ(scriptDebugDocument, nullptr);
    ASSERT_NE(snippetManager, nullptr);
    EXPECT_EQ(snippetManager->folder(), program.folder + QStringLiteral("/snippets"));
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// A tool script written in the script editor, saved under a name typed
// without a suffix: it is written as a ".lua" file, so that the editor's list
// and the Tools menu hold it; a file already there of that name is replaced
// only after a question. Run from the Tools menu, it does what it did in the
// editor's test run.
TEST(MainWindow, AToolScriptSavedInTheScriptEditorRunsFromTheToolsMenu) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    const QString tool = program.folder + "/scripts/tool/";
    writeText(tool + "kept.lua", "-- kept\n");
    MainWindow window;
    QInterface *frame = window.frame();
    const QString source = QStringLiteral(
        "function main() debugOutput('main ran') project().definitions:insertText('; ran\\n') end\n");
    QStringList listed;
    QString output;
    whenModal<ScriptEd>([&](ScriptEd *dialog) {
        dialog->codeEditor()->insertPlainText(source);
        dialog->actionManager()->findAction(QStringLiteral("script_run"))->trigger();
        output = dialog->textOutput()->toPlainText();
        // the names typed in the file dialog; No to a question about a file already there
        for (const char *name : {"hello", "kept"}) {
            prompt.answers = {QUserPrompt::No};
            const QString typed = tool + QLatin1String(name);
            whenModal<QFileDialog>([typed](QFileDialog *d) {
                d->selectFile(typed);
                static_cast<QDialog *>(d)->accept();
            });
            dialog->actionManager()->findAction(QStringLiteral("script_saveas"))->trigger();
        }
        listed = dialog->scriptListModel()->stringList();
        dialog->reject();
    });
    frame->actions()->findAction(QStringLiteral("tools_script_editor"))->trigger();
    EXPECT_EQ(QDir(tool).entryList(QDir::Files), QStringList({"hello.lua", "kept.lua"}));
    EXPECT_EQ(fixture::readFile(tool + "hello.lua"), source.toUtf8());
    EXPECT_EQ(fixture::readFile(tool + "kept.lua"), QByteArray("-- kept\n"));
    EXPECT_EQ(output, QStringLiteral("main ran"));
    EXPECT_EQ(listed, QStringList({"hello", "kept"}));
    QStringList questions;
    for (const ScriptedPrompt::Box &b : prompt.boxes)
        questions << b.text;
    EXPECT_EQ(questions, QStringList({QDir::toNativeSeparators(tool + "kept.lua") +
                                      " already exists. Do you want to replace it?"}));
    QAction *hello = nullptr;
    for (QAction *a : window.form()->menuTools->actions())
        if (a->data().toString() == QStringLiteral("tool/hello")) hello = a;
    ASSERT_NE(hello, nullptr);
    prompt.boxes.clear();
    hello->trigger();
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
    // once by the editor's test run, once from the menu
    EXPECT_EQ(frame->current()->definitions()->toPlainText().count(QStringLiteral("; ran\n")), 2);
}

// Quitting the program while the script editor holds unsaved text (the window
// closed, or every window at once as a session's end does) asks about that
// text first: Cancel keeps both windows, Discard closes them.
TEST(MainWindow, QuittingWithUnsavedScriptTextAsksFirst) {
    ProgramSetup program;
    const struct {
        const char *what;
        std::function<void(MainWindow &)> quit;
    } ways[] = {
        {"the window closed", [](MainWindow &w) { w.close(); }},
        {"every window closed", [](MainWindow &) { QApplication::closeAllWindows(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        ScriptedPrompt prompt;
        MainWindow window;
        window.show();
        QAction *open = window.frame()->actions()->findAction(QStringLiteral("tools_script_editor"));
        ASSERT_NE(open, nullptr);
        bool keptAfterNo = false, closedAfterYes = false;
        QStringList questions;
        whenModal<ScriptEd>([&](ScriptEd *dialog) {
            dialog->codeEditor()->insertPlainText(QStringLiteral("-- typed"));
            prompt.answers = {QUserPrompt::Cancel};
            way.quit(window);
            keptAfterNo = dialog->isVisible() && window.isVisible() &&
                          dialog->scriptDocument()->toPlainText() == QStringLiteral("-- typed");
            prompt.answers = {QUserPrompt::Discard};
            way.quit(window);
            closedAfterYes = !dialog->isVisible() && !window.isVisible();
            for (const ScriptedPrompt::Box &box : prompt.boxes)
                questions << box.text;
            // a dialog left open ends here, asking nothing, so that the test goes on
            if (dialog->isVisible()) dialog->done(QDialog::Rejected);
        });
        open->trigger();
        EXPECT_TRUE(keptAfterNo);
        EXPECT_TRUE(closedAfterYes);
        EXPECT_EQ(questions, QStringList({"The script has changes that are not saved. Save them first?",
                                          "The script has changes that are not saved. Save them first?"}));
    }
}

// A document saved under another name with its own Save as: the project loads
// that file from then on. The definition names it (one undo step, and it shows
// as changed, so that the next Save writes it too) and a box says so; where it
// cannot (outside the character's folder) the file is written as a copy, the
// document keeps its own file, which the project goes on loading and saving,
// and a box says that. Saved back under the name the definition gives, no box.
TEST(MainWindow, ADocumentSavedAsAnotherFileIsTheOneTheProjectNames) {
    ProgramSetup program;
    struct Case {
        const char *name;
        QProjectFileType editor;
        const char *action;
        const char *open;   // a file opened into the document first (relative); null: none
        QStringList saveAs; // relative to the character's folder, one Save as after another
        const char *names;  // the line the definition then holds; null: it is not changed
        QUserPrompt::Icon icon;
        const char *box; // a part of the last box's text; null: no box
        const char *own; // the document's file afterwards, relative to the folder
    };
    const auto Info = QUserPrompt::Information;
    const auto Warning = QUserPrompt::Warning;
    const Case cases[] = {
        {"commands",
         QProjectFileType::CmdFile,
         "cmd_saveas",
         nullptr,
         {"copy.cmd"},
         "cmd = copy.cmd",
         Info,
         "copy.cmd is saved, and the definition names it now instead of \"hero.cmd\"",
         "copy.cmd"},
        {"states",
         QProjectFileType::StateFile,
         "st_saveas",
         nullptr,
         {"states/more.cns"},
         "cns = states/more.cns",
         Info,
         "the definition names it now",
         "states/more.cns"},
        {"animations",
         QProjectFileType::AirFile,
         "air_saveas",
         nullptr,
         {"copy.air"},
         "anim = copy.air",
         Info,
         "the definition names it now",
         "copy.air"},
        {"sounds",
         QProjectFileType::SndFile,
         "snd_saveas",
         nullptr,
         {"copy.snd"},
         "sound = copy.snd",
         Info,
         "the definition names it now",
         "copy.snd"},
        {"sprites",
         QProjectFileType::SffFile,
         "spr_saveas",
         nullptr,
         {"copy.sff"},
         "sprite = copy.sff",
         Info,
         "the definition names it now",
         "copy.sff"},
        {"outside the folder",
         QProjectFileType::CmdFile,
         "cmd_saveas",
         nullptr,
         {"../elsewhere/copy.cmd"},
         nullptr,
         Warning,
         "is saved as a copy: it lies outside the folder of the definition",
         "hero.cmd"},
        {"the name the definition gives",
         QProjectFileType::CmdFile,
         "cmd_saveas",
         nullptr,
         {"hero.cmd"},
         "cmd = hero.cmd",
         Info,
         nullptr,
         "hero.cmd"},
        {"then back to the first name",
         QProjectFileType::CmdFile,
         "cmd_saveas",
         nullptr,
         {"copy.cmd", "hero.cmd"},
         "cmd = hero.cmd",
         Info,
         "hero.cmd is saved, and the definition names it now instead of \"copy.cmd\"",
         "hero.cmd"},
        {"outside, then back",
         QProjectFileType::CmdFile,
         "cmd_saveas",
         nullptr,
         {"../elsewhere/copy.cmd", "hero.cmd"},
         nullptr,
         Info,
         nullptr,
         "hero.cmd"},
        {"another file opened, saved as the name the definition gives",
         QProjectFileType::CmdFile,
         "cmd_saveas",
         "other.cmd",
         {"hero.cmd"},
         "cmd = hero.cmd",
         Info,
         nullptr,
         "hero.cmd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString hero = folder.filePath("hero");
        const QString def = fixture::writeCharacter(hero);
        QDir().mkpath(hero + "/../elsewhere");
        const QByteArray defBefore = fixture::readFile(def);
        ScriptedPrompt prompt; // the UTF-8 question answered No
        MainWindow window;
        window.frame()->openProject(def);
        QProject *p = window.frame()->current();
        ASSERT_EQ(p->definitions()->fileName(), def);
        window.frame()->switchEditor(c.editor);
        if (c.open) {
            const QString other = hero + "/" + QLatin1String(c.open);
            QFile::copy(hero + "/hero.cmd", other);
            whenModal<QFileDialog>([other](QFileDialog *d) {
                d->selectFile(other);
                static_cast<QDialog *>(d)->accept();
            });
            window.frame()->actions()->findAction(QStringLiteral("cmd_open"))->trigger();
            ASSERT_EQ(p->document(c.editor)->filePath(), other);
        }
        for (const QString &name : c.saveAs) {
            const QString target = QDir::cleanPath(hero + "/" + name);
            prompt.boxes.clear();
            if (c.editor == QProjectFileType::SffFile) whenModal<SaveSpr>([](SaveSpr *d) { d->accept(); });
            whenModal<QFileDialog>([target](QFileDialog *d) {
                d->setOption(QFileDialog::DontConfirmOverwrite); // the file there is the one to write
                d->selectFile(target);
                static_cast<QDialog *>(d)->accept();
            });
            window.frame()->actions()->findAction(QLatin1String(c.action))->trigger();
            ASSERT_TRUE(QFileInfo::exists(target));
        }
        QList<ScriptedPrompt::Box> boxes;
        for (const ScriptedPrompt::Box &b : prompt.boxes)
            if (b.icon == QUserPrompt::Warning || b.icon == QUserPrompt::Information) boxes << b;
        if (c.box) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].icon, c.icon);
            EXPECT_TRUE(boxes[0].text.contains(QLatin1String(c.box))) << boxes[0].text.toStdString();
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
        }
        EXPECT_EQ(p->document(c.editor)->filePath(), QDir::cleanPath(hero + "/" + QLatin1String(c.own)));
        const QString defText = p->definitions()->toPlainText();
        if (c.names)
            EXPECT_TRUE(defText.contains(QLatin1String(c.names) + QLatin1Char('\n')))
                << defText.toStdString();
        else
            EXPECT_EQ(defText, QString::fromUtf8(defBefore).remove(QLatin1Char('\r')));
        // then an edit and Project, Save: the character on disk loads the document's file, with the edit
        if (c.editor == QProjectFileType::CmdFile) {
            QTextCursor(p->commands()->document()).insertText(QStringLiteral("; edited\n"));
            window.frame()->actions()->findAction(QStringLiteral("file_save"))->trigger();
            const QString own = QDir::cleanPath(hero + "/" + QLatin1String(c.own));
            EXPECT_TRUE(fixture::readFile(own).startsWith("; edited\r\n"));
            QProject back(0, false);
            ASSERT_TRUE(back.fromFile(def, 0, false, false));
            EXPECT_EQ(back.commands()->fileName(), own);
            EXPECT_TRUE(back.commands()->toPlainText().startsWith("; edited\n"));
        }
    }
}

// Commands, Save as, then Undo in the definitions: the definition names the
// old file again while the commands keep the new one. Project, Save writes the
// commands' own file and says that the engine loads the other; a save that
// writes nothing of the kind, or fails, says nothing of it.
TEST(MainWindow, ASaveSaysWhenItWritesAFileTheDefinitionDoesNotName) {
    ProgramSetup program;
    QTemporaryDir folder;
    const QString hero = folder.filePath("hero");
    const QString def = fixture::writeCharacter(hero);
    ScriptedPrompt prompt; // the UTF-8 question answered No
    MainWindow window;
    QInterface *frame = window.frame();
    frame->openProject(def);
    QProject *p = frame->current();
    frame->switchEditor(QProjectFileType::CmdFile);
    whenModal<QFileDialog>([&](QFileDialog *d) {
        d->selectFile(hero + "/copy.cmd");
        static_cast<QDialog *>(d)->accept();
    });
    frame->actions()->findAction(QStringLiteral("cmd_saveas"))->trigger();
    ASSERT_EQ(p->commands()->fileName(), hero + "/copy.cmd");
    ASSERT_TRUE(p->definitions()->toPlainText().contains(QStringLiteral("cmd = copy.cmd\n")));
    frame->switchEditor(QProjectFileType::DefFile);
    frame->actions()->findAction(QStringLiteral("edit_undo"))->trigger();
    ASSERT_TRUE(p->definitions()->toPlainText().contains(QStringLiteral("cmd = hero.cmd\n")));

    const struct {
        const char *what;
        bool edit;
        bool fails;      // the commands' file cannot be written: a folder stands at its name
        const char *box; // null: no box
    } saves[] = {
        {"edited", true, false,
         "The project is saved, but the engine does not load all that was written:\nThe definition names "
         "\"hero.cmd\" for the commands, not its file %1/copy.cmd: the engine loads \"hero.cmd\"."},
        {"nothing changed since", false, false, nullptr},
        {"a save that fails", true, true, nullptr},
    };
    for (const auto &save : saves) {
        SCOPED_TRACE(save.what);
        prompt.boxes.clear();
        if (save.edit) QTextCursor(p->commands()->document()).insertText(QStringLiteral("; edited\n"));
        if (save.fails) {
            ASSERT_TRUE(QFile::remove(hero + "/copy.cmd"));
            ASSERT_TRUE(QDir().mkdir(hero + "/copy.cmd"));
            // the save asks for another name, and that one cannot be written either
            whenModal<QFileDialog>([&](QFileDialog *d) {
                d->selectFile(hero + "/no/such/folder/copy.cmd");
                static_cast<QDialog *>(d)->accept();
            });
        }
        frame->actions()->findAction(QStringLiteral("file_save"))->trigger();
        if (save.fails) {
            // the failure is said, and no box says the project is saved
            EXPECT_TRUE(
                std::any_of(prompt.boxes.begin(), prompt.boxes.end(),
                            [](const ScriptedPrompt::Box &b) { return b.icon == QUserPrompt::Critical; }));
            EXPECT_TRUE(p->commands()->isModified());
        }
        QList<ScriptedPrompt::Box> boxes;
        for (const ScriptedPrompt::Box &b : prompt.boxes)
            if (b.icon == QUserPrompt::Warning) boxes << b;
        if (!save.box) {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
            continue;
        }
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Save"));
        EXPECT_EQ(boxes[0].text.toStdString(),
                  QString::fromLatin1(save.box).arg(QDir::toNativeSeparators(hero)).toStdString());
        EXPECT_TRUE(fixture::readFile(hero + "/copy.cmd").startsWith("; edited\r\n"));
    }
}

TEST(MainWindow, ListsTheTemplatesOfItsSctrlsFolderWhileItLives) {
    ProgramSetup program;
    writeText(program.folder + "/sctrls/Guard.sctrl", "[State , Guard]\ntype = Null\n");
    {
        MainWindow window;
        QSCtrlManager *templates = QSCtrlManager::instance();
        ASSERT_NE(templates, nullptr);
        EXPECT_EQ(templates->folder(), program.folder + "/sctrls");
        EXPECT_EQ(templates->data(templates->index(0), Qt::DisplayRole).toString(), QStringLiteral("Guard"));
    }
    EXPECT_EQ(QSCtrlManager::instance(), nullptr);
}

TEST(MainWindow, TheCalculatorIsTheInterfacesToolWindow) {
    ProgramSetup program;
    MainWindow window;
    window.frame()->actions()->findAction("view_calculator")->trigger();
    auto *calculator = window.findChild<Calculator *>();
    ASSERT_NE(calculator, nullptr);
    EXPECT_TRUE(calculator->isVisible());
    QTest::keyClicks(calculator, "6*7");
    QTest::keyClick(calculator, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(calculator->form()->line->text(), QStringLiteral("42"));
}

// The states editor's offset viewer opens on the current project, over the window.
TEST(MainWindow, TheStatesEditorOpensTheOffsetViewer) {
    ProgramSetup program;
    MainWindow window;
    window.frame()->current()->addState(QStringLiteral("a.cns"));
    window.frame()->actions()->findAction("editor_st")->trigger();
    QAction *offset = window.frame()->actions()->findAction("st_offset");
    ASSERT_NE(offset, nullptr);
    ASSERT_TRUE(offset->isEnabled());
    QWidget *dialogParent = nullptr;
    int ownProject = -2;
    whenModal<OffsetDlg>([&](OffsetDlg *dialog) {
        dialogParent = dialog->parentWidget();
        ownProject = dialog->findChild<QComboBox *>(QStringLiteral("projs"))->currentIndex();
        dialog->reject();
    });
    offset->trigger();
    EXPECT_EQ(dialogParent, &window);
    EXPECT_EQ(ownProject, 0);
}

// Receives the URLs the program hands to the system.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void open(const QUrl &url) { urls << url; }
};

TEST(MainWindow, ReferenceDocumentationOpensInTheInterfaceLanguage) {
    ProgramSetup program;
    MainWindow window;
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    for (const char *language : {"en-us", "pt-br"}) {
        SCOPED_TRACE(language);
        const QString page = program.folder + "/docs/" + QLatin1String(language) + "/index.html";
        QDir().mkpath(QFileInfo(page).path());
        ASSERT_TRUE(tkt::WriteFile(page.toStdString(), "<html></html>\n"));
        catcher.urls.clear();
        tarkoModel()->settings["language"] = QLatin1String(language);
        window.frame()->actions()->findAction("ref_docs")->trigger();
        ASSERT_EQ(catcher.urls.size(), 1);
        EXPECT_EQ(catcher.urls[0],
                  QUrl::fromLocalFile(program.folder + "/docs/" + QLatin1String(language) + "/index.html"));
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The shipped page is there for the default language.
    EXPECT_TRUE(QFile::exists(QStringLiteral(TK_BIN_DIR "/docs/en-us/index.html")));
}

TEST(MainWindow, OptionsAddAndEditOpenTheEngineEntryDialog) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    MainWindow window;
    QTarkoModel *store = tarkoModel();
    // an engine with its game data beside it, which the dialog takes
    const QString engine = QDir::currentPath() + "/kit/tarko";
    tkt::WriteFile(QDir::currentPath().toStdString() + "/kit/data/tarko.cfg", "[Config]\n");
    tkt::WriteFile(engine.toStdString(), "#!/bin/sh\n");
    QFile::setPermissions(engine, QFile::permissions(engine) | QFileDevice::ExeOwner);
    auto fillEntry = [](const char *name, const QString &exe, const char *params) {
        whenModal<TarkoDlg>([=](TarkoDlg *dialog) {
            dialog->form()->tarkoName->setText(QLatin1String(name));
            dialog->form()->tarkoExe->setText(exe);
            dialog->form()->tarkoParams->setText(QLatin1String(params));
            dialog->accept();
        });
    };
    QStringList shownName, shownStageLine;
    whenModal<Options>([&](Options *options) {
        Ui::Options *ui = options->form();
        fillEntry("Kit engine", engine, "%0 %0");
        QTest::mouseClick(ui->tarkoAdd, Qt::LeftButton);
        const QRect row = ui->tarkoList->visualRect(ui->tarkoList->model()->index(0, 0));
        QTest::mouseClick(ui->tarkoList->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        whenModal<TarkoDlg>([&](TarkoDlg *dialog) {
            shownName << dialog->form()->tarkoName->text();
            shownStageLine << dialog->form()->tarkoStageParams->text();
            dialog->form()->tarkoParams->setText(QStringLiteral("-p1 %0 -rounds 1"));
            dialog->form()->tarkoStageParams->setText(QStringLiteral("basic second -s %0 -rounds 1"));
            dialog->accept();
        });
        QTest::mouseClick(ui->tarkoEdit, Qt::LeftButton);
        options->reject();
    });
    window.frame()->actions()->findAction("tools_options")->trigger();
    ASSERT_EQ(store->rowCount(), 1);
    EXPECT_EQ(store->entry(0).name, QStringLiteral("Kit engine"));
    EXPECT_EQ(store->entry(0).exe, engine);
    EXPECT_EQ(store->entry(0).params, QStringLiteral("-p1 %0 -rounds 1"));
    EXPECT_EQ(store->entry(0).stageParams, QStringLiteral("basic second -s %0 -rounds 1"));
    EXPECT_EQ(shownName, QStringList({"Kit engine"}));
    // a new engine starts with the default line for stages
    EXPECT_EQ(shownStageLine, QStringList({"basic basic -p2.ai 1 -s %0"}));
}

// The status bar shows the texts of the editor that is current, never those
// the text editor left there; the issue indicator is clear for a new empty
// project, turns to errors with an error line and back when it is undone, and
// every entry of the issues list carries its text.
TEST(MainWindow, TheStatusBarFollowsTheCurrentEditorAndTheIssues) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    MainWindow window;
    QInterface *frame = window.frame();
    QClickableLabel *indicator = frame->statusLabel(4);
    EXPECT_EQ(indicator->toolTip(), QStringLiteral("No issues found!"));

    QProject *p = frame->current();
    QCommands *commands = p->commands();
    frame->switchEditor(QProjectFileType::CmdFile);
    QTextCursor cursor(commands->document());
    cursor.insertText(QStringLiteral("[Command]\nname = \"x\"\nnot.a.key = 1\n"));
    commands->updateHierarchy();
    EXPECT_TRUE(indicator->toolTip().endsWith(QLatin1String("error(s) found!")))
        << indicator->toolTip().toStdString();
    const QMessageList *issues = p->messages();
    ASSERT_GT(issues->rowCount(), 0);
    commands->document()->undo();
    commands->updateHierarchy();
    EXPECT_EQ(indicator->toolTip(), QStringLiteral("No issues found!"));
    EXPECT_EQ(issues->rowCount(), 0);
    cursor.insertText(QStringLiteral("[Command]\nbad = 1\nworse = 2\n"));
    commands->updateHierarchy();
    for (int row = 0; row < issues->rowCount(); ++row) {
        const QString text = issues->data(issues->index(row), Qt::DisplayRole).toString();
        // the commands of a project never saved are named by no definition yet
        if (text.startsWith(QLatin1String("DEF("))) {
            EXPECT_TRUE(text.contains(QLatin1String("does not name the commands"))) << text.toStdString();
            continue;
        }
        EXPECT_TRUE(text.startsWith(QLatin1String("CMD(")) && !text.endsWith(QLatin1String(": ")))
            << row << ": " << text.toStdString();
    }

    // the text editor's texts, then each graphic editor's own
    EXPECT_TRUE(frame->statusText(0).startsWith(QLatin1String("Line: ")))
        << frame->statusText(0).toStdString();
    const struct {
        QProjectFileType editor;
        const char *first;
    } editors[] = {{QProjectFileType::SffFile, "Position: "},
                   {QProjectFileType::SndFile, ""},
                   {QProjectFileType::AirFile, "Position: "},
                   {QProjectFileType::SffFile, "Position: "}};
    for (const auto &e : editors) {
        SCOPED_TRACE(int(e.editor));
        frame->switchEditor(QProjectFileType::CmdFile);
        frame->switchEditor(e.editor);
        QCoreApplication::processEvents();
        const QString first = frame->statusText(0);
        EXPECT_TRUE(*e.first ? first.startsWith(QLatin1String(e.first)) : first.isEmpty())
            << first.toStdString();
        for (int label = 0; label < 3; ++label) {
            const QString text = frame->statusText(label);
            EXPECT_FALSE(text.startsWith(QLatin1String("Line: ")) ||
                         text.startsWith(QLatin1String("Syntax error")) ||
                         text.startsWith(QLatin1String("Encoding: ")))
                << label << ": " << text.toStdString();
        }
    }
}

TEST(MainWindow, MatchesTheGolden) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    s["show_left_panel"] = true;
    s["show_right_panel"] = true;
    s["show_action_list"] = true;
    s["window_left"] = 0;
    s["window_top"] = 0;
    s["window_width"] = 820;
    s["window_height"] = 560;
    MainWindow window;
    window.show();
    window.frame()->switchEditor(QProjectFileType::SffFile);
    window.frame()->switchEditor(QProjectFileType::DefFile);
    QApplication::processEvents();
    EXPECT_TRUE(prompt.boxes.isEmpty());

    const QImage actual = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString golden = QStringLiteral(TK_SOURCE_DIR "/tests/editor-shell/golden/main_window.png");
    if (qEnvironmentVariableIsSet("TK_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(golden).path());
        ASSERT_TRUE(actual.save(golden));
    }
    const QImage expected = QImage(golden).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "missing golden " << golden.toStdString();
    if (actual != expected) {
        actual.save(QStringLiteral("main_window.actual.png"));
        FAIL() << "the window differs from " << golden.toStdString() << "; see "
               << QDir::current().filePath(QStringLiteral("main_window.actual.png")).toStdString();
    }
}

// The pictures of what a new user meets first in the sprites editor: its
// status bar once it is current, and Sprites, Add with its nine Axis buttons.
TEST(MainWindow, TheSpritesEditorsStatusBarAndAddDialogMatchTheirGoldens) {
    ScriptedPrompt prompt;
    ProgramSetup program;
    QMap<QString, QVariant> &s = tarkoModel()->settings;
    // as wide as the test's screen (800 pixels) leaves room for with a window manager's frame
    s["window_width"] = 790;
    s["window_height"] = 560;
    MainWindow window;
    window.show();
    window.frame()->switchEditor(QProjectFileType::CmdFile);
    window.frame()->switchEditor(QProjectFileType::SffFile);
    QApplication::processEvents();
    goldentest::expectGolden(window.statusBar()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                             "sprites_status_bar", QStringLiteral("editor-shell/golden"));

    AddSpr add(&window, QSubItem(1, 1), QPoint(0, 0));
    add.show();
    QApplication::processEvents();
    goldentest::expectGolden(add.grab().toImage().convertToFormat(QImage::Format_RGB32), "add_sprites",
                             QStringLiteral("editor-shell/golden"));
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

// ---------------------------------------------------------------------------
// The small shared dialogs.

TEST(SharedDialogs, GroupAndIndexStartAtZero) {
    GrpIdxDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Item"));
    EXPECT_EQ(dialog.result(), QSubItem(0, 0));
    dialog.findChild<QSpinBox *>("wid")->setValue(70000);
    dialog.findChild<QSpinBox *>("hei")->setValue(12);
    EXPECT_EQ(dialog.result(), QSubItem(65535, 12));
}

TEST(SharedDialogs, AddPalEnablesItsChoicesAndEndsByItsButtons) {
    for (bool increments : {false, true})
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(QString("%1 %2").arg(increments).arg(reversed).toStdString());
            AddPal dialog(nullptr, increments, reversed);
            EXPECT_EQ(dialog.findChild<QRadioButton *>("OneInc")->isEnabled(), increments);
            EXPECT_EQ(dialog.findChild<QRadioButton *>("TenInc")->isEnabled(), increments);
            EXPECT_EQ(dialog.findChild<QCheckBox *>("rev")->isEnabled(), reversed);
            const AddPalValues v = dialog.result();
            EXPECT_EQ(v.group, 0u);
            EXPECT_EQ(v.index, 0u);
            EXPECT_TRUE(v.oneInc);
            EXPECT_FALSE(v.reversed);
        }
    for (QDialogButtonBox::StandardButton button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        AddPal dialog(nullptr, true, true);
        dialog.findChild<QSpinBox *>("Grp")->setValue(3);
        dialog.findChild<QSpinBox *>("Num")->setValue(10);
        dialog.findChild<QRadioButton *>("TenInc")->setChecked(true);
        dialog.findChild<QCheckBox *>("rev")->setChecked(true);
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(dialog.findChild<QDialogButtonBox *>("buttonBox")->button(button),
                              Qt::LeftButton);
        });
        EXPECT_EQ(dialog.exec(), button == QDialogButtonBox::Ok ? QDialog::Accepted : QDialog::Rejected);
        const AddPalValues v = dialog.result();
        EXPECT_EQ(v.group, 3u);
        EXPECT_EQ(v.index, 10u);
        EXPECT_FALSE(v.oneInc);
        EXPECT_TRUE(v.reversed);
    }
}

TEST(SharedDialogs, DoubleClickingAnIssueAsksForItsPlace) {
    QMessageList list;
    QMessages definitions(0, &list);
    QMessages states(4, &list);
    states.setDocumentIndex(2);
    definitions.add(0, QStringLiteral("no name"), 3, 1);
    states.add(1, QStringLiteral("unknown trigger"), 7, 42);
    list.recount();
    ErrorDlg dialog;
    dialog.setModel(&list);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QList<QList<int>> asked;
    QObject::connect(&dialog, &ErrorDlg::navigateTo,
                     [&](QProjectFileType kind, int file, int index, int line) {
                         asked << QList<int>({int(kind), file, index, line});
                     });
    QListView *view = dialog.list();
    const QPoint second = view->visualRect(list.index(1, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_TRUE(asked.isEmpty());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(asked, QList<QList<int>>({{4, 2, 7, 42}}));
}

// An issue longer than the list is wide is shown whole: its line wraps within the list (no part of
// it cut or left out of sight), a name longer than the line (no blanks in it) broken where the line
// ends, and the whole text is the item's tooltip. As drawn: the text lies on several lines of the
// item, and none of it reaches the list's right edge, where a cut word would run into it.
TEST(SharedDialogs, ALongIssueIsShownWhole) {
    registerKitFileKinds(); // the definition's kind prefixes the issue, as in the window
    const QString longName =
        QStringLiteral("elodie_colours_of_the_second_round_of_the_tournament_that_is_no_more_7.act");
    ASSERT_EQ((QStringLiteral("pal07_") + longName).size(), 80);
    const struct {
        const char *name;
        QString reason;
    } cases[] = {
        {"long sentence",
         QStringLiteral("The engine does not play sound 500,0: Unsupported sample format (only PCM "
                        "supported) (format tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE: save it as plain "
                        "PCM, format tag 1)")},
        {"a name of 80 characters",
         QStringLiteral("The palette file pal07_") + longName + QStringLiteral(" is not there")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMessageList list;
        QMessages sounds(0, &list);
        sounds.add(0, c.reason, 0, 0);
        list.recount();
        ErrorDlg dialog;
        dialog.setModel(&list);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QListView *view = dialog.list();
        const QModelIndex index = list.index(0, 0);
        const QString shown = index.data(Qt::DisplayRole).toString();
        ASSERT_TRUE(shown.endsWith(c.reason)) << shown.toStdString();
        const QRect rect = view->visualRect(index);
        const QFontMetrics metrics(view->font());
        // one line would not fit: the item is as tall as its lines and no wider than the list
        ASSERT_GT(metrics.horizontalAdvance(shown), view->viewport()->width());
        EXPECT_LE(rect.right(), view->viewport()->width());
        EXPECT_GE(rect.height(), 2 * metrics.lineSpacing()) << "the line is cut, not wrapped";
        EXPECT_EQ(view->textElideMode(), Qt::ElideNone);
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), shown);

        // the list as drawn: text (pixels far from the list's background) on the item's lines,
        // none in the last pixels before the list's right edge
        view->clearSelection();
        view->setCurrentIndex(QModelIndex());
        const QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = view->viewport()->palette().color(QPalette::Base).rgb();
        auto inked = [&](int x, int y) {
            const QRgb p = shot.pixel(x, y);
            return qAbs(qGray(p) - qGray(background)) > 80;
        };
        // the lines of text: bands of rows with ink, blank rows between them
        int lines = 0, atTheEdge = 0;
        bool inLine = false;
        for (int y = rect.top(); y <= rect.bottom() && y < shot.height(); ++y) {
            bool any = false;
            for (int x = 0; x < shot.width(); ++x)
                if (inked(x, y)) {
                    any = true;
                    if (x >= shot.width() - 3) ++atTheEdge;
                }
            lines += any && !inLine;
            inLine = any;
        }
        EXPECT_GE(lines, 2) << "the text is not drawn on two lines or more";
        EXPECT_EQ(atTheEdge, 0) << "the text runs into the list's right edge: it is cut there";
        if (atTheEdge) shot.save(QStringLiteral("long_issue.png"));
    }
}

#include "mainwindow_test.moc"
