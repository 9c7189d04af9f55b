// A character made from nothing, the way a new user makes one: pm3 starts
// through the run main() makes; Project > New with the basic character
// template; a picture the test paints is added as a sprite, an animation with
// both kinds of collision box is drawn on the canvas, a command and a state are
// typed into the text editors; Project > Save answers the file questions; then
// the build's tarko loads the new character from a copy of the kit's game
// folder and plays a whole match against the default character: the round
// reaches the fight (a frame of it compared with its golden picture), is
// decided, both fighters get to their poses and the match has a winner.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/canvas/qanimspriteworkspace.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qinterfaceeditor.h"
#include "editor/model/qmessages.h"
#include "editor/model/qsprites.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "editor/scripting/projdlg.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/shell/pm3run.h"
#include "editor/shell/window/mainwindow.h"
#include "editor/widgets/qtexteditor.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/match_log.h"
#include "tests/common/tool_runner.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-shell/mainwindow_support.h"
#include "tests/editor-common/qtfiles.h"

namespace {

// Answers the modal dialogs that come up while it lives: each poll hands the
// active modal widget to `answer`, which returns whether it answered it. The
// class names of the dialogs answered are kept in order; one left unanswered
// for ten seconds is closed and reported, so no run waits forever.
class ModalAnswers : public QObject {
  public:
    explicit ModalAnswers(std::function<bool(QWidget *)> answer) : answer(std::move(answer)) {
        connect(&timer, &QTimer::timeout, this, &ModalAnswers::poll);
        timer.start(5);
    }
    QStringList answered;
    QStringList unanswered;

  private:
    void poll() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            waiting = nullptr;
            return;
        }
        if (answer(modal)) {
            answered << QString::fromLatin1(modal->metaObject()->className());
            waiting = nullptr;
            return;
        }
        // the progress window of a load or save is modal too: it goes by itself
        if (modal != waiting) {
            waiting = modal;
            clock.start();
        } else if (clock.elapsed() > 10000) {
            unanswered << QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(": ") +
                              modal->windowTitle();
            if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
            waiting = nullptr;
        }
    }

    std::function<bool(QWidget *)> answer;
    QTimer timer;
    QWidget *waiting = nullptr;
    QElapsedTimer clock;
};

// Picks `path` in a file dialog and presses its OK.
void chooseFile(QFileDialog *dialog, const QString &path) {
    dialog->setDirectory(QFileInfo(path).absolutePath());
    dialog->selectFile(path);
    dialog->QDialog::accept(); // past the file dialog's own check of the name
}

// Types into a spin box as a person does: everything selected, the number, Enter.
void typeNumber(QSpinBox *box, int value) {
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isEnabled());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Return);
}

// Types text into the code editor key by key, as the user does: keys go where
// the keyboard is, to the completion list while it shows, else to the editor
// (Enter at a whole word ends the line, the list open or not).
void typeText(QTextEditor *editor, const QString &text) {
    QAbstractItemView *list = editor->completer()->popup();
    for (const QChar c : text) {
        QWidget *target = list->isVisible() ? static_cast<QWidget *>(list) : editor;
        if (c == QLatin1Char('\n'))
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClicks(target, QString(c));
    }
    if (list->isVisible()) QTest::keyClick(list, Qt::Key_Escape);
}

// A mouse drag on the canvas between two points given in sprite pixels from the axis.
void drag(QSprRender *canvas, QWidget *host, QPointF from, QPointF to) {
    const float zoom = canvas->zoomFactor();
    const QPoint axis = canvas->axisPos();
    const QPoint a = axis + (from * zoom).toPoint(), b = axis + (to * zoom).toPoint();
    QMouseEvent press(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(host, &press);
    for (int step = 1; step <= 4; ++step) {
        const QPoint p = a + (b - a) * step / 4;
        QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(host, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(host, &release);
}

// What the user types.
const QString typedCommand = QStringLiteral("[Command]\n"
                                            "name = \"kick\"\n"
                                            "command = a\n"
                                            "time = 1\n"
                                            "\n");
const QString typedCommandState = QStringLiteral("\n"
                                                 "[State -1, kick]\n"
                                                 "type = ChangeState\n"
                                                 "value = 210\n"
                                                 "triggerall = command = \"kick\"\n"
                                                 "trigger1 = statetype = S\n"
                                                 "trigger1 = ctrl\n");
const QString typedState = QStringLiteral("\n"
                                          "; Kick\n"
                                          "[Statedef 210]\n"
                                          "type = S\n"
                                          "movetype = A\n"
                                          "physics = S\n"
                                          "juggle = 1\n"
                                          "ctrl = 0\n"
                                          "anim = 210\n"
                                          "\n"
                                          "[State 210, hit]\n"
                                          "type = HitDef\n"
                                          "trigger1 = Time = 0\n"
                                          "attr = S, NA\n"
                                          "damage = 40\n"
                                          "animtype = Medium\n"
                                          "guardflag = MA\n"
                                          "hitflag = MAF\n"
                                          "pausetime = 10, 10\n"
                                          "sparkxy = -10, -70\n"
                                          "ground.type = High\n"
                                          "ground.slidetime = 10\n"
                                          "ground.hittime = 12\n"
                                          "ground.velocity = -5\n"
                                          "\n"
                                          "[State 210, end]\n"
                                          "type = ChangeState\n"
                                          "trigger1 = AnimTime = 0\n"
                                          "value = 0\n"
                                          "ctrl = 1\n");

// The picture of the new sprite: a figure 90 pixels high on the background colour.
QImage paintFigure() {
    QImage image(44, 90, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 0));
    QPainter p(&image);
    p.fillRect(12, 14, 16, 76, QColor(0x30, 0x60, 0xC0)); // body
    p.fillRect(12, 0, 16, 14, QColor(0xE0, 0xB0, 0x90));  // head
    p.fillRect(28, 58, 16, 8, QColor(0xE0, 0xE0, 0xE0));  // the kicking leg
    return image;
}

struct TarkoRun {
    int exitCode;
    std::string output, log;
};

// The frame of the match loop that shows the new character in the fight: both fighters on the
// stage, the new one kicking.
const int fightFrame = 330;

// A match in the game folder: the new character against the kit's default one, both played
// by the computer, one round to win, unpaced (every tick played at once, every frame drawn);
// the fight's frame is saved as tarko000.png.
TarkoRun playMatch(const std::string &game, const std::string &character) {
    std::string cfg = tkt::ReadFile(game + "/data/tarko.cfg");
    const size_t at = cfg.find("Speedup = 0");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) cfg.replace(at, 11, "Speedup = 1");
    EXPECT_TRUE(tkt::WriteFile(game + "/data/tarko.cfg", cfg));
    tkt::ToolOptions options;
    // the quit tick only keeps a run that goes wrong from lasting
    options.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TK_TEST_QUIT_TICK=20000",
                   "TK_TEST_CAPTURE=4:" + std::to_string(fightFrame)};
    options.mergeErr = true;
    options.timeoutSeconds = 300;
    const tkt::ToolRun run = tkt::RunTool("tarko",
                                          {"-p1", character, "-p2", "basic", "-p1.ai", "1", "-p2.ai", "1",
                                           "-s", "stage0", "-rounds", "1", "-sessionseed", "7", "-nosound"},
                                          game, options);
    return TarkoRun{run.exitCode, run.out, tkt::ReadFile(game + "/tarko.log")};
}

TEST(EditorFromScratch, ATemplateCharacterGrownInTheEditorPlaysAMatchInTarko) {
    const QString scratch = QString::fromStdString(tkt::ScratchDir());
    const QString program = scratch + QStringLiteral("/app");
    layOutProgramData(program);
    // the project templates lie in the scripts folder beside the program
    ASSERT_TRUE(tkt::CopyTree(TK_BIN_DIR "/scripts", program.toStdString() + "/scripts"));
    QInterface::setProgramFolder(program);
    const QString runtime = scratch + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());

    // the game folder the character is made in, and the picture to add
    const std::string game = scratch.toStdString() + "/game";
    ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, game));
    const QString folder = QString::fromStdString(game) + QStringLiteral("/chars/hero/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString picture = scratch + QStringLiteral("/kick.png");
    ASSERT_TRUE(paintFigure().save(picture));
    // the names given to the file questions of the save, by the file kind asked for
    const QMap<QString, QString> names = {{QStringLiteral("*.def"), QStringLiteral("hero.def")},
                                          {QStringLiteral("*.sff"), QStringLiteral("basic.sff")},
                                          {QStringLiteral("*.air"), QStringLiteral("basic.air")},
                                          {QStringLiteral("*.cmd"), QStringLiteral("basic.cmd")},
                                          {QStringLiteral("*.cns"), QStringLiteral("basic.cns")}};
    QStringList saveQuestions;

    ScriptedPrompt prompt;
    QImage shot, animationShot;
    QStringList answered, unanswered, failures;
    bool reached = false, closed = false;
    QString commandsText, statesText;
    QStringList issues;
    QList<int> issueCounts;
    const int code = runPm3(*qApp, program, {QStringLiteral("pm3")}, [&](MainWindow &window) {
        QTimer::singleShot(0, &window, [&] {
            QInterface *frame = window.frame();
            auto action = [frame](const char *name) {
                QAction *a = frame->actions()->action(QLatin1String(name));
                EXPECT_NE(a, nullptr) << name;
                return a;
            };
            auto run = [&](const char *name) {
                if (QAction *a = action(name)) {
                    EXPECT_TRUE(a->isEnabled()) << name;
                    a->trigger();
                }
            };
            auto *answers = new ModalAnswers([&](QWidget *modal) {
                if (auto *d = qobject_cast<ProjDlg *>(modal)) {
                    // Character tab, Basic, OK
                    auto *tabs = d->findChild<QTabWidget *>(QStringLiteral("tabs"));
                    for (int t = 0; t < tabs->count(); ++t)
                        if (tabs->tabText(t) == QLatin1String("Character")) tabs->setCurrentIndex(t);
                    auto *list = qobject_cast<QListWidget *>(tabs->currentWidget()->children().first());
                    const auto found = list->findItems(QStringLiteral("Basic"), Qt::MatchExactly);
                    if (!found.isEmpty()) list->setCurrentItem(found.first());
                    d->accept();
                    return true;
                }
                if (auto *d = qobject_cast<AddSpr *>(modal)) {
                    // group 210, index 0, the axis at the bottom centre, the character's colours
                    typeNumber(d->Grp, 210);
                    typeNumber(d->Img, 0);
                    d->axis[7]->click();
                    d->pal->setCurrentIndex(1);
                    typeNumber(d->pGrp, 1);
                    typeNumber(d->pIdx, 1);
                    d->accept();
                    return true;
                }
                if (auto *d = qobject_cast<GtoToDlg *>(modal)) {
                    typeNumber(d->spinBox, 210);
                    d->accept();
                    return true;
                }
                if (auto *d = qobject_cast<SaveSpr *>(modal)) {
                    d->accept(); // the format it offers
                    return true;
                }
                if (auto *d = qobject_cast<QFileDialog *>(modal)) {
                    if (d->acceptMode() == QFileDialog::AcceptOpen) {
                        chooseFile(d, picture);
                        return true;
                    }
                    const QString filters = d->nameFilters().join(QLatin1Char(';'));
                    for (auto n = names.cbegin(); n != names.cend(); ++n)
                        if (filters.contains(n.key())) {
                            saveQuestions << n.value();
                            chooseFile(d, folder + n.value());
                            return true;
                        }
                    failures << QStringLiteral("a file question for ") + filters;
                    d->reject();
                    return true;
                }
                return false;
            });

            // Project > New: the basic character template
            const int before = frame->projectCount();
            run("file_new");
            if (frame->projectCount() != before + 1) {
                failures << QStringLiteral("New made no project");
            } else {
                QProject *project = frame->current();
                // Sprites > Add: the painted picture
                run("editor_sff");
                run("spr_add");
                // Animations > Add, then the frame's sprite and time in the side panel
                run("editor_air");
                run("air_add");
                typeNumber(qobject_cast<QSpinBox *>(frame->controlWidget(QStringLiteral("air_frame_grp"), 0)),
                           210);
                typeNumber(qobject_cast<QSpinBox *>(frame->controlWidget(QStringLiteral("air_frame_num"), 0)),
                           0);
                typeNumber(
                    qobject_cast<QSpinBox *>(frame->controlWidget(QStringLiteral("air_frame_time"), 0)), 20);
                // the boxes drawn on the canvas: the body may be hit, the leg hits
                auto *workspace =
                    static_cast<QAnimSpriteWorkspace *>(frame->workspace(QWorkspaceType::Graphic));
                run("air_clsn_add2");
                drag(workspace->renderer(), workspace->renderHost(), {-14, -86}, {14, 0});
                run("air_clsn_add1");
                drag(workspace->renderer(), workspace->renderHost(), {8, -34}, {24, -22});
                if (QAction *a = action("air_clsn_add1")) a->setChecked(false);
                animationShot = window.grab().toImage();
                // the command, at the top of the commands and its state change at the end
                run("editor_cmd");
                auto *text =
                    static_cast<QTextWorkspace *>(frame->workspace(QWorkspaceType::Text))->textEditor();
                if (text) {
                    text->setFocus();
                    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
                    typeText(text, typedCommand);
                    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
                    typeText(text, typedCommandState);
                    commandsText = text->toPlainText();
                    // the state, at the end of the states
                    run("editor_st");
                    text->setFocus();
                    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
                    typeText(text, typedState);
                    statesText = text->toPlainText();
                }
                // Project > Save
                run("file_save");
                // what the editor finds wrong in the project (the status bar's issue indicator),
                // once the text documents have been checked (a second after each one's last
                // change), half a minute at most
                QList<QSyntaxTextEditor *> documents = {project->definitions(), project->commands(),
                                                        project->animationText()};
                for (int i = 0; i < project->statesCount(); ++i)
                    documents << project->states(i);
                auto checking = [&] {
                    for (QSyntaxTextEditor *d : qAsConst(documents))
                        if (d && d->outlineTimer().isActive()) return true;
                    return false;
                };
                QElapsedTimer sinceSave;
                sinceSave.start();
                while (checking() && sinceSave.elapsed() < 30000)
                    QTest::qWait(20);
                const QMessageList *messages = project->messages();
                for (int row = 0; row < messages->rowCount(); ++row) {
                    int document = 0;
                    const QMessage m = messages->message(row, document);
                    issues << QMessageList::prefixedText(m, document);
                }
                issueCounts = {int(messages->errors()), int(messages->warnings())};
                shot = window.grab().toImage();
                reached = project == frame->current();
            }
            answered = answers->answered;
            unanswered = answers->unanswered;
            delete answers;
            // the user's setting not to be asked on closing
            tarkoModel()->settings["confirm_close"] = false;
            closed = window.close();
            // a window that stayed open must not leave the test waiting
            if (!closed) qApp->quit();
        });
    });
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    QInterface::setProgramFolder(QString());
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(unanswered.isEmpty()) << unanswered.join(QLatin1Char('\n')).toStdString();
    for (const auto &box : prompt.boxes)
        ADD_FAILURE() << qPrintable(box.title) << ": " << qPrintable(box.text);
    // New's template choice; Add's picture and options; the animation's number; then the save's
    // questions, the sprite archive's format first
    EXPECT_EQ(answered.join(QLatin1Char(' ')).toStdString(),
              "ProjDlg QFileDialog AddSpr GtoToDlg QFileDialog SaveSpr QFileDialog QFileDialog QFileDialog "
              "QFileDialog");
    EXPECT_EQ(saveQuestions.join(QLatin1Char(' ')).toStdString(),
              "hero.def basic.sff basic.air basic.cmd basic.cns");
    EXPECT_EQ(issueCounts, QList<int>({0, 0})) << issues.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(shot.isNull());
    // kept in the test program's folder (the scratch folder goes when the test passes), to be looked at
    shot.save(QDir::current().filePath(QStringLiteral("../../editor_from_scratch.png")));
    animationShot.save(QDir::current().filePath(QStringLiteral("../../editor_from_scratch_animation.png")));

    // the files hold what was made and typed
    const QString def = QString::fromUtf8(readAll(folder + QStringLiteral("hero.def")));
    EXPECT_TRUE(def.contains(QLatin1String("cmd = basic.cmd"))) << def.toStdString();
    EXPECT_TRUE(commandsText.startsWith(typedCommand)) << commandsText.toStdString();
    EXPECT_TRUE(commandsText.endsWith(typedCommandState)) << commandsText.toStdString();
    EXPECT_TRUE(statesText.endsWith(typedState)) << statesText.toStdString();
    // written with the line ends of the files the kit is made for
    auto lines = [](QString text) {
        return text.replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdString();
    };
    EXPECT_EQ(readAll(folder + QStringLiteral("basic.cmd")).toStdString(), lines(commandsText));
    EXPECT_EQ(readAll(folder + QStringLiteral("basic.cns")).toStdString(), lines(statesText));
    const QString air = QString::fromUtf8(readAll(folder + QStringLiteral("basic.air")));
    const int action = air.indexOf(QLatin1String("[Begin Action 210]"));
    ASSERT_GE(action, 0) << air.toStdString();
    const QString kick = air.mid(action, air.indexOf(QLatin1String("[Begin"), action + 1) - action);
    EXPECT_TRUE(kick.contains(QLatin1String("Clsn1"))) << kick.toStdString();
    EXPECT_TRUE(kick.contains(QLatin1String("Clsn2"))) << kick.toStdString();
    EXPECT_TRUE(kick.contains(QLatin1String("210,0, 0,0, 20"))) << kick.toStdString();
    // the added sprite, read back: its numbers, its axis under the feet, the picture in the
    // character's colours with the background on colour 0
    QSprites sprites(nullptr, 0, false);
    ASSERT_TRUE(sprites.fromFile(folder + QStringLiteral("basic.sff")));
    const QSprite *added = sprites.at(uint(qMax(0, sprites.find(0, 210, 0))));
    ASSERT_TRUE(added && added->itemGroup() == 210 && added->itemIndex() == 0);
    EXPECT_EQ(QPoint(added->offsetX(), added->offsetY()), QPoint(22, 90));
    const QImage image = added->image(QSpriteImagePalette::Default);
    ASSERT_EQ(image.size(), QSize(44, 90));
    EXPECT_EQ(image.pixelIndex(2, 2), 0);
    EXPECT_EQ(image.pixel(20, 50), qRgb(0x30, 0x60, 0xC0));
    EXPECT_EQ(image.pixel(20, 5), qRgb(0xE0, 0xB0, 0x90));

    // tarko plays it: a whole match, the fight on the frame looked at
    const TarkoRun match = playMatch(game, "hero");
    EXPECT_EQ(match.exitCode, 0) << match.output;
    EXPECT_NE(match.log.find("Loading character chars/hero/hero.def"), std::string::npos) << match.log;
    EXPECT_NE(match.log.find("Character hero.def loaded OK"), std::string::npos) << match.log;
    EXPECT_NE(match.log.find("Character basic.def loaded OK"), std::string::npos) << match.log;
    EXPECT_EQ(tkt::WholeMatchProblem(tkt::ReadMatchLog(match.log)), "") << match.log;
    EXPECT_NE(match.log.find("Successful program termination."), std::string::npos) << match.log;
    for (const char *word : {"Warning", "warning", "Error", "error"})
        EXPECT_EQ(match.log.find(word), std::string::npos) << word << "\n" << match.log;
    tkt::Picture frame, golden;
    ASSERT_TRUE(tkt::ReadPNG(game + "/tarko000.png", &frame)) << "no frame of the fight\n" << match.log;
    const std::string goldenPath = TK_SOURCE_DIR "/tests/e2e/golden/editor_scratch_fight.png";
    if (std::getenv("TK_UPDATE_GOLDEN")) tkt::WritePNG(goldenPath, frame);
    ASSERT_TRUE(tkt::ReadPNG(goldenPath, &golden));
    const bool same = frame.width == golden.width && frame.height == golden.height &&
                      frame.bpp == golden.bpp && frame.pixels == golden.pixels;
    const std::string actual = game + "/editor_scratch_fight.actual.png";
    if (!same) tkt::WritePNG(actual, frame);
    EXPECT_TRUE(same) << "the fight differs from " << goldenPath << "; see " << actual;
}

} // namespace
