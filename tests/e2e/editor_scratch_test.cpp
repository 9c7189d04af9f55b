// A character made from nothing, the way a new user makes one: pm3 starts
// through the run main() makes; Project > New with the basic character
// template; a picture the test paints is added as a sprite, an animation with
// both kinds of collision box is drawn on the canvas, a command and a state are
// typed into the text editors; Project > Save answers the file questions; then
// the build's tarko loads the new character from a copy of the kit's game
// folder and plays a whole match against the default character: the round
// reaches the fight (a frame of it compared with its golden picture), is
// decided, both fighters get to their poses and the match has a winner.
// And a character followed along the whole path a user's work takes: sprites of
// every depth and sounds of several sample rates added in the editor, saved,
// opened again, played through F5 with the frames captured and the mix recorded.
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
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/canvas/qanimspriteworkspace.h"
#include "editor/editors/canvas/qsprrender.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/frame/qinterface.h"
#include "editor/frame/qinterfaceeditor.h"
#include "editor/model/qmessages.h"
#include "editor/model/qsounds.h"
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
#include "tests/common/tones.h"
#include "tests/graphics/sprdata_sffwriter.h"
#include "tests/common/tool_runner.h"
#include "tests/e2e/blue_archive.h"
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
        // the progress window of a load or save is modal too: it goes by itself, however long
        if (modal->inherits("QProgressDialog")) return;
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

// Answers a file question of the editor: an open question with `toOpen`; a save question with
// the file `names` gives for the first of its patterns the dialog's filters hold, in `folder`,
// noted in `asked`; a save question for anything else is turned down and noted in `failures`.
void answerFileQuestion(QFileDialog *d, const QString &toOpen, const QMap<QString, QString> &names,
                        const QString &folder, QStringList &asked, QStringList &failures) {
    if (d->acceptMode() == QFileDialog::AcceptOpen) {
        chooseFile(d, toOpen);
        return;
    }
    const QString filters = d->nameFilters().join(QLatin1Char(';'));
    for (auto n = names.cbegin(); n != names.cend(); ++n)
        if (filters.contains(n.key())) {
            asked << n.value();
            chooseFile(d, folder + n.value());
            return;
        }
    failures << QStringLiteral("a file question for ") + filters;
    d->reject();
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
    ScratchProgram run(scratch);
    const QString program = run.program;
    // the project templates lie in the scripts folder beside the program
    ASSERT_TRUE(tkt::CopyTree(TK_BIN_DIR "/scripts", program.toStdString() + "/scripts"));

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
                    answerFileQuestion(d, picture, names, folder, saveQuestions, failures);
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
            closed = closeUnasked(window);
        });
    });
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

// --- a character followed from the editor into the game ------------------------------------

// The pictures of the character's show: one sprite of each kind a picture becomes, by the
// picture's own colour type, each of one colour the frames are searched for.
struct ShowSprite {
    const char *file;
    QSize size;
    QRgb colour;
    bool drawn;       // an indexed sprite, drawn in the engine's default render mode
    const char *kind; // as tarko.log names a true-colour one
};
const ShowSprite showSprites[] = {
    {"indexed.png", {40, 80}, qRgb(0xE0, 0x20, 0x20), true, nullptr},
    {"grey.png", {40, 80}, qRgb(0x90, 0x90, 0x90), true, nullptr},
    {"rgb.png", {40, 80}, qRgb(0x20, 0xE0, 0x20), false, "24-bit"},
    {"rgba.png", {40, 80}, qRgb(0x20, 0x20, 0xE0), false, "32-bit"},
    {"dot.png", {1, 1}, qRgb(0xE0, 0x20, 0xE0), false, "32-bit"},
    {"wall.png", {2000, 2000}, qRgb(0xE0, 0xE0, 0x20), true, nullptr},
};

// The pictures as files of their colour types: palette, grey, RGB and RGB with alpha.
QImage showPicture(int k) {
    const ShowSprite &s = showSprites[k];
    switch (k) {
    case 0:
    case 5: {
        // the colour at index 200 (past the 32 colours five bits hold)
        QImage image(s.size, QImage::Format_Indexed8);
        QVector<QRgb> colours(201, qRgb(0, 0, 0));
        colours[200] = s.colour;
        image.setColorTable(colours);
        image.fill(200);
        return image;
    }
    case 1: {
        QImage image(s.size, QImage::Format_Grayscale8);
        image.fill(s.colour);
        return image;
    }
    case 2: {
        QImage image(s.size, QImage::Format_RGB32);
        image.fill(s.colour);
        return image;
    }
    default: {
        QImage image(s.size, QImage::Format_ARGB32);
        image.fill(s.colour);
        return image;
    }
    }
}

// The sounds: a tone of its own pitch for each sample rate, plain PCM, mono, 16 bits.
struct ShowSound {
    uint32_t rate;
    double hz;
};
const ShowSound showSounds[] = {{11025, 500}, {22050, 620}, {48000, 740}, {96000, 860}};
const double showToneSeconds = 0.25;

const QString showCommand = QStringLiteral("[Command]\n"
                                           "name = \"show\"\n"
                                           "command = a\n"
                                           "time = 1\n"
                                           "\n");
// the show starts at the command, or once in the fight, after the round's calls have sounded
const QString showCommandState =
    QStringLiteral("\n"
                   "[State -1, show]\n"
                   "type = ChangeState\n"
                   "value = 300\n"
                   "triggerall = StateNo = 0\n"
                   "trigger1 = command = \"show\"\n"
                   "trigger2 = RoundState = 2 && GameTime >= 230 && Var(10) = 0\n");
// every sprite for 20 ticks, a sound every 30
const QString showState = QStringLiteral("\n"
                                         "; Show\n"
                                         "[Statedef 300]\n"
                                         "type = S\n"
                                         "movetype = I\n"
                                         "physics = S\n"
                                         "ctrl = 0\n"
                                         "anim = 300\n"
                                         "\n"
                                         "[State 300, once]\n"
                                         "type = VarSet\n"
                                         "trigger1 = Time = 0\n"
                                         "v = 10\n"
                                         "value = 1\n"
                                         "\n"
                                         "[State 300, 11025]\n"
                                         "type = PlaySnd\n"
                                         "trigger1 = Time = 0\n"
                                         "value = 300, 0\n"
                                         "\n"
                                         "[State 300, 22050]\n"
                                         "type = PlaySnd\n"
                                         "trigger1 = Time = 30\n"
                                         "value = 300, 1\n"
                                         "\n"
                                         "[State 300, 48000]\n"
                                         "type = PlaySnd\n"
                                         "trigger1 = Time = 60\n"
                                         "value = 300, 2\n"
                                         "\n"
                                         "[State 300, 96000]\n"
                                         "type = PlaySnd\n"
                                         "trigger1 = Time = 90\n"
                                         "value = 300, 3\n"
                                         "\n"
                                         "[State 300, end]\n"
                                         "type = ChangeState\n"
                                         "trigger1 = AnimTime = 0\n"
                                         "value = 0\n"
                                         "ctrl = 1\n");

// The frame of the match loop at which the show starts (the game time its state change waits
// for), and how long each sprite shows.
const int showStartFrame = 230;
const int showFrameTicks = 20;

// What a project holds, document by document: the texts, the sprites (numbers, axis, size,
// format, pixels) and the sounds (numbers, bytes).
QStringList projectContents(QProject *p) {
    QStringList out;
    out << p->definitions()->toPlainText() << p->animationText()->toPlainText()
        << p->commands()->toPlainText();
    for (int i = 0; i < p->statesCount(); ++i)
        out << p->states(i)->toPlainText();
    for (int i = 0; i < p->sprites()->count(); ++i) {
        const QSprite *s = p->sprites()->at(uint(i));
        const QImage image = s->image(QSpriteImagePalette::Default);
        out << QStringLiteral("sprite %1,%2 at %3,%4: %5x%6 format %7 %8")
                   .arg(s->itemGroup())
                   .arg(s->itemIndex())
                   .arg(s->offsetX())
                   .arg(s->offsetY())
                   .arg(image.width())
                   .arg(image.height())
                   .arg(s->imageProperties().format)
                   .arg(qHash(QByteArray(reinterpret_cast<const char *>(image.constBits()),
                                         int(image.sizeInBytes()))));
    }
    for (int i = 0; i < p->sounds()->count(); ++i)
        out << QStringLiteral("sound %1,%2: %3 bytes %4")
                   .arg(p->sounds()->subItem(i).group)
                   .arg(p->sounds()->subItem(i).number)
                   .arg(p->sounds()->sample(i).size())
                   .arg(qHash(p->sounds()->sample(i)));
    return out;
}

// The mix the disk audio driver recorded: 44100 Hz, stereo, 16 bits.
const int mixRate = 44100;
std::vector<int16_t> mixOf(const std::string &raw) {
    const sfxtest::Bytes pcm = sfxtest::ReadFile(raw);
    std::vector<int16_t> v(pcm.size() / 2);
    std::memcpy(v.data(), pcm.data(), v.size() * 2);
    return v;
}

// What the mix holds of a tone of `hz` on its left channel: the longest stretch at that pitch,
// measured whole even where another sound overlaps it (a busy machine runs the engine's late ticks
// one after the other, and two sounds a few ticks apart in the game may then sound together in
// the mix), and the pitch heard over the middle of that stretch (0 for a stretch too short to
// tell); a line of it in `heard`.
struct ToneHeard {
    double start, seconds, pitch;
};
ToneHeard toneHeard(const std::vector<int16_t> &mix, double hz, std::string *heard) {
    const sfxtest::PitchStretch s = sfxtest::LongestAtPitch(mix, 2, 0, hz, mixRate);
    ToneHeard t{s.start, s.seconds, 0};
    if (s.seconds > 0.05) {
        const long from = std::lround((s.start + s.seconds * 0.1) * mixRate),
                   to = std::lround((s.start + s.seconds * 0.9) * mixRate);
        t.pitch = sfxtest::PitchNear(mix, 2, 0, from, to, hz, mixRate);
    }
    std::ostringstream said;
    said << "  " << hz << " Hz: at " << t.start << " s for " << t.seconds << " s, heard at " << t.pitch
         << " Hz\n";
    *heard += said.str();
    return t;
}

// How many pixels of a captured frame are within 12 of `colour` in each channel (the engine
// draws in 16-bit colour).
long pixelsOf(const tkt::Picture &frame, QRgb colour) {
    const int step = frame.bpp / 8;
    long count = 0;
    for (size_t at = 0; at + 2 < frame.pixels.size(); at += size_t(step))
        if (std::abs(frame.pixels[at] - qRed(colour)) <= 12 &&
            std::abs(frame.pixels[at + 1] - qGreen(colour)) <= 12 &&
            std::abs(frame.pixels[at + 2] - qBlue(colour)) <= 12)
            ++count;
    return count;
}

// A character followed from the editor to the game: made in pm3's window from the Basic
// template with a sprite of each kind (indexed, grey, RGB, RGBA; a 1x1 and a 2000x2000) and
// sounds of four sample rates, an animation that shows the sprites, a command and a state that
// plays it and the sounds; saved, closed and opened again as it was left; then played by tarko
// through F5. Each sprite is drawn, or named in tarko.log as one the render mode does not draw,
// and the recorded mix holds each sound at its pitch for its length.
TEST(EditorCharacterPath, EverySpriteAndSoundMadeInTheEditorReachesTheGame) {
    const QString scratch = QString::fromStdString(tkt::ScratchDir());
    ScratchProgram run(scratch);
    const QString program = run.program;
    ASSERT_TRUE(tkt::CopyTree(TK_BIN_DIR "/scripts", program.toStdString() + "/scripts"));

    // the game folder the engine plays in; the character is made in a folder of its own
    const std::string game = scratch.toStdString() + "/game";
    ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, game));
    const QString folder = scratch + QStringLiteral("/hero/");
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList pictures, wavs;
    for (int k = 0; k < 6; ++k) {
        pictures << scratch + QLatin1Char('/') + QLatin1String(showSprites[k].file);
        ASSERT_TRUE(showPicture(k).save(pictures.last()));
    }
    // the pictures are of the colour types they stand for
    for (const auto &t : {std::make_pair(0, 3), std::make_pair(1, 0), std::make_pair(2, 2),
                          std::make_pair(3, 6), std::make_pair(4, 6), std::make_pair(5, 3)})
        ASSERT_EQ(int(uchar(readAll(pictures[t.first]).at(25))), t.second) << showSprites[t.first].file;
    for (const ShowSound &s : showSounds) {
        wavs << scratch + QStringLiteral("/tone%1.wav").arg(s.rate);
        ASSERT_TRUE(tkt::WriteFile(wavs.last().toStdString(),
                                   sfxtest::ToneWav(s.rate, 16, 1, showToneSeconds, s.hz)));
    }
    const QMap<QString, QString> names = {{QStringLiteral("*.def"), QStringLiteral("hero.def")},
                                          {QStringLiteral("*.sff"), QStringLiteral("hero.sff")},
                                          {QStringLiteral("*.air"), QStringLiteral("hero.air")},
                                          {QStringLiteral("*.cmd"), QStringLiteral("hero.cmd")},
                                          {QStringLiteral("*.cns"), QStringLiteral("hero.cns")},
                                          {QStringLiteral("*.snd"), QStringLiteral("hero.snd")}};
    const std::string raw = game + "/mixer.raw";

    ScriptedPrompt prompt;
    QStringList answered, unanswered, failures, saveQuestions, checked, asLeft, reopened, modifiedAfterOpen;
    QString engineArguments;
    bool reached = false, closed = false;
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
            QString toOpen; // the answer of the next open question
            int number = 0; // the number the next sprite or sound gets
            auto *answers = new ModalAnswers([&](QWidget *modal) {
                if (auto *d = qobject_cast<ProjDlg *>(modal)) {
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
                    // group 300, the axis at the bottom centre, the picture's own colours
                    typeNumber(d->Grp, 300);
                    typeNumber(d->Img, number);
                    d->axis[7]->click();
                    d->accept();
                    return true;
                }
                if (auto *d = qobject_cast<AddSom *>(modal)) {
                    typeNumber(d->Grp, 300);
                    typeNumber(d->Num, number);
                    d->accept();
                    return true;
                }
                if (auto *d = qobject_cast<GtoToDlg *>(modal)) {
                    typeNumber(d->spinBox, 300);
                    d->accept();
                    return true;
                }
                if (auto *d = qobject_cast<SaveSpr *>(modal)) {
                    d->choiceOf(QSprites::Version_201)
                        ->setChecked(true); // the format that keeps true-colour sprites
                    d->accept();
                    return true;
                }
                if (auto *d = qobject_cast<QFileDialog *>(modal)) {
                    answerFileQuestion(d, toOpen, names, folder, saveQuestions, failures);
                    return true;
                }
                return false;
            });
            auto spin = [&](const char *name) {
                return qobject_cast<QSpinBox *>(frame->controlWidget(QLatin1String(name), 0));
            };

            // Project > New: the basic character template
            const int before = frame->projectCount();
            run("file_new");
            if (frame->projectCount() != before + 1) {
                failures << QStringLiteral("New made no project");
            } else {
                // Sprites > Add, a picture at a time
                run("editor_sff");
                for (number = 0; number < 6; ++number) {
                    toOpen = pictures[number];
                    run("spr_add");
                }
                // Sounds > Add, a file at a time
                run("editor_snd");
                for (number = 0; number < 4; ++number) {
                    toOpen = wavs[number];
                    run("snd_add");
                }
                // Animations > Add, a frame for each sprite
                run("editor_air");
                run("air_add");
                for (int k = 0; k < 6; ++k) {
                    if (k > 0) run("air_frame_add");
                    typeNumber(spin("air_frame_grp"), 300);
                    typeNumber(spin("air_frame_num"), k);
                    typeNumber(spin("air_frame_time"), showFrameTicks);
                }
                // the command and its state change, the state
                run("editor_cmd");
                auto *text =
                    static_cast<QTextWorkspace *>(frame->workspace(QWorkspaceType::Text))->textEditor();
                if (text) {
                    text->setFocus();
                    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
                    typeText(text, showCommand);
                    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
                    typeText(text, showCommandState);
                    run("editor_st");
                    text->setFocus();
                    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
                    typeText(text, showState);
                }
                // Project > Save, then the problem check (F7)
                run("file_save");
                run("file_check_errors");
                QProject *project = frame->current();
                const QMessageList *messages = project->messages();
                for (int row = 0; row < messages->rowCount(); ++row) {
                    int document = 0;
                    checked << QMessageList::prefixedText(messages->message(row, document), document);
                }
                asLeft = projectContents(project);

                // Project > Close, Project > Open: the project as it was left. (The closed project
                // is told apart from the one opened by whether it still lives, never by its
                // address: the opened one may be made where the closed one was.)
                const QPointer<QProject> closed(project);
                run("file_close");
                if (closed) failures << QStringLiteral("the project did not close");
                toOpen = folder + QStringLiteral("hero.def");
                run("file_open");
                QProject *again = frame->current();
                const QString heroDef = QFileInfo(folder + QStringLiteral("hero.def")).canonicalFilePath();
                if (!again || QFileInfo(again->definitions()->fileName()).canonicalFilePath() != heroDef) {
                    failures << QStringLiteral("the project did not open again: ") +
                                    (again ? again->definitions()->fileName() : QStringLiteral("no project"));
                } else {
                    reopened = projectContents(again);
                    for (QProjectFile *doc : again->documents())
                        if (doc->isModified()) modifiedAfterOpen << QString::number(int(doc->fileType()));

                    // F5 with the engine of the game folder: its line plays the project against
                    // the kit's character, the mix recorded, the show's frames captured
                    tarkoModel()->clearEntries();
                    tarkoModel()->addEntry(QStringLiteral("Tarko"), QString::fromStdString(game + "/tarko"),
                                           QStringLiteral("-p1 %0 -p2 basic -s stage0 -rounds 1 -nomusic"),
                                           QString());
                    QString captures;
                    for (int k = 0; k < 6; ++k)
                        captures += QStringLiteral("%1%2:%3")
                                        .arg(k ? QStringLiteral(",") : QString())
                                        .arg(4)
                                        .arg(showStartFrame + showFrameTicks * k + showFrameTicks / 2);
                    qputenv("SDL_VIDEODRIVER", "dummy");
                    qputenv("SDL_AUDIODRIVER", "disk");
                    qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(raw));
                    qputenv("SDL_DISKAUDIODELAY", "40");
                    qputenv("TK_TEST_CAPTURE", captures.toLatin1());
                    qputenv("TK_TEST_QUIT_TICK",
                            QByteArray::number(showStartFrame + 6 * showFrameTicks + 40));
                    run("file_run_tarko");
                    for (const char *name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE",
                                             "SDL_DISKAUDIODELAY", "TK_TEST_CAPTURE", "TK_TEST_QUIT_TICK"})
                        qunsetenv(name);
                    reached = true;
                }
            }
            answered = answers->answered;
            unanswered = answers->unanswered;
            delete answers;
            closed = closeUnasked(window);
        });
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(unanswered.isEmpty()) << unanswered.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(saveQuestions.join(QLatin1Char(' ')).toStdString(),
              "hero.def hero.sff hero.air hero.cmd hero.cns hero.snd");

    // the save and the problem check name the sprites the engine's default mode does not draw
    QStringList boxes;
    for (const auto &box : prompt.boxes)
        boxes << box.title + QStringLiteral(": ") + box.text;
    EXPECT_EQ(boxes.join(QLatin1Char('\n')).toStdString(),
              "Save SFF: The engine draws true-colour sprites only in its render mode opengl. In its default "
              "mode (RenderMode = system) it does not draw these sprites of the archive:\n"
              "sprite 300,2 (#4, 24 bits)\nsprite 300,3 (#5, 32 bits)\nsprite 300,4 (#6, 32 bits)");
    const QStringList notDrawn = checked.filter(QStringLiteral("True-colour sprite"));
    EXPECT_EQ(notDrawn.size(), 3) << checked.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(checked.filter(QStringLiteral("does not name")).isEmpty())
        << checked.join(QLatin1Char('\n')).toStdString();

    // the definition names every file, the sound archive too
    const QString def = QString::fromUtf8(readAll(folder + QStringLiteral("hero.def")));
    for (const char *line : {"cmd = hero.cmd", "sprite = hero.sff", "anim = hero.air", "sound = hero.snd"})
        EXPECT_TRUE(def.contains(QLatin1String(line))) << line << "\n" << def.toStdString();
    // opened again: every document as it was left, none changed
    EXPECT_EQ(reopened.join(QLatin1Char('\n')).toStdString(), asLeft.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(modifiedAfterOpen.isEmpty()) << modifiedAfterOpen.join(' ').toStdString();
    EXPECT_EQ(asLeft.filter(QStringLiteral("sprite 300,")).size(), 6) << asLeft.join('\n').toStdString();
    EXPECT_EQ(asLeft.filter(QStringLiteral("sound 300,")).size(), 4) << asLeft.join('\n').toStdString();

    // tarko played the copy F5 made: each true-colour sprite named once, every sound loaded
    const std::string log = tkt::ReadFile(game + "/tarko.log");
    EXPECT_NE(log.find("-p1 pm3_0 -p2 basic -s stage0 -rounds 1 -nomusic\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Character pm3_0.def loaded OK"), std::string::npos) << log;
    EXPECT_EQ(log.find("left out"), std::string::npos) << log;
    EXPECT_EQ(log.find("SND file loaded with errors"), std::string::npos) << log;
    for (int k = 0; k < 6; ++k) {
        const ShowSprite &s = showSprites[k];
        SCOPED_TRACE(s.file);
        // named as the editor names it: group and number, the position counted from 1
        const std::string named =
            "sprite 300," + std::to_string(k) + " (#" + std::to_string(2 + k) + ") is a ";
        const size_t at = log.find(named);
        if (s.drawn) {
            EXPECT_EQ(at, std::string::npos) << log;
        } else {
            const std::string line = std::string("Warning: SFF chars/pm3_0/hero.sff: ") + named + s.kind +
                                     " true-colour sprite: render mode system draws indexed sprites only "
                                     "(RenderMode = opengl draws it)\n";
            EXPECT_NE(log.find(line), std::string::npos) << line << log;
            EXPECT_EQ(at, log.rfind(named)) << "named once\n" << log;
        }
    }

    // the frames of the show: each indexed sprite drawn in its colour, the others not at all;
    // the frame of the RGB sprite, which shows nothing of the character, is what the stage and
    // the other fighter give of each colour
    std::vector<tkt::Picture> shots(6);
    for (int k = 0; k < 6; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/tarko%03d.png", k);
        ASSERT_TRUE(tkt::ReadPNG(game + name, &shots[size_t(k)])) << name << "\n" << log;
    }
    for (int k = 0; k < 6; ++k) {
        const ShowSprite &s = showSprites[k];
        SCOPED_TRACE(testing::Message() << s.file << ", frame " << game << "/tarko00" << k << ".png");
        const tkt::Picture &shot = shots[size_t(k)];
        const long seen = pixelsOf(shot, s.colour), background = pixelsOf(shots[2], s.colour);
        if (!s.drawn)
            EXPECT_EQ(seen, 0);
        else if (s.size.width() >= 2000)
            EXPECT_GT(seen, long(shot.width) * shot.height * 8 / 10); // over the whole stage
        else // drawn twice the size (the game's 640x480 over the character's 320x240)
            EXPECT_GT(seen - background, long(s.size.width()) * s.size.height() * 4 * 3 / 4);
    }

    // the mix: each sound in its turn, at its pitch, for its length
    const std::vector<int16_t> mix = mixOf(raw);
    std::string heard;
    std::vector<ToneHeard> tones;
    for (const ShowSound &s : showSounds)
        tones.push_back(toneHeard(mix, s.hz, &heard));
    SCOPED_TRACE(testing::Message() << "heard:\n" << heard);
    for (size_t k = 0; k < tones.size(); k++) {
        const ShowSound &s = showSounds[k];
        SCOPED_TRACE(testing::Message() << s.rate << " Hz");
        EXPECT_NEAR(tones[k].seconds, showToneSeconds, 0.01) << "the tone of " << s.hz << " Hz";
        EXPECT_NEAR(tones[k].pitch, s.hz, s.hz * 0.005);
        if (k > 0) {
            EXPECT_GT(tones[k].start, tones[k - 1].start) << "the tones in the show's order";
        }
    }
}

} // namespace

namespace {

// ---- files that other programs write, followed into the game ------------------------------

// A tone written by ffmpeg (the Debian package scripts/install-deps installs): `codec` is its PCM
// encoder (pcm_u8, pcm_s16le, pcm_s24le). ffmpeg writes WAVE_FORMAT_EXTENSIBLE (format tag
// 0xFFFE) above 48000 Hz, above 16 bits and above two channels, plain PCM (format tag 1)
// otherwise, with a LIST chunk before the data.
bool ffmpegTone(const QString &path, int rate, const char *codec, int channels, double hz, QString *why) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3")
                      .arg(hz)
                      .arg(rate)
                      .arg(showToneSeconds),
                  QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-c:a"),
                  QLatin1String(codec), path});
    if (!ffmpeg.waitForStarted(60000) || !ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        *why =
            QStringLiteral(
                "ffmpeg did not write %1 (the Debian package ffmpeg, installed by scripts/install-deps): %2")
                .arg(path, QString::fromLocal8Bit(ffmpeg.readAllStandardError()));
        return false;
    }
    return true;
}

// A prompt that answers the palette question with `palettes` and every other question with No,
// and keeps every box.
class PaletteAnswer : public ScriptedPrompt {
  public:
    explicit PaletteAnswer(QUserPrompt::Button palettes) : palettes(palettes) {}
    QUserPrompt::Button ask(QUserPrompt::Icon icon, const QString &title, const QString &text,
                            QUserPrompt::Buttons buttons, QUserPrompt::Button defaultButton) override {
        ScriptedPrompt::ask(icon, title, text, buttons, defaultButton);
        return text.contains(QLatin1String("palettes of the group 1")) ? palettes : QUserPrompt::No;
    }
    QUserPrompt::Button palettes;
};

// The sounds of the test: written by ffmpeg or by the test's own code (a plain PCM file with the
// 44-byte header Python's wave module writes), each a tone of its own pitch, and whether the
// engine plays it.
struct OutsideSound {
    const char *file;
    int rate;
    const char *codec; // ffmpeg's encoder; null: written by the test
    int channels;
    double hz;
    bool plays;
};
const OutsideSound outsideSounds[] = {
    {"ffmpeg_22050.wav", 22050, "pcm_s16le", 1, 500, true},
    {"ffmpeg_96000.wav", 96000, "pcm_s16le", 1, 620, false}, // extensible
    {"ffmpeg_24bit.wav", 44100, "pcm_s24le", 1, 740, false}, // extensible
    {"ffmpeg_u8.wav", 11025, "pcm_u8", 1, 860, true},
    {"plain_48000.wav", 48000, nullptr, 2, 980, true},
    {"ffmpeg_3ch.wav", 22050, "pcm_s16le", 3, 1100, false}, // extensible
};

using fightfixtures::ColourOne;
using fightfixtures::kBlue;
using fightfixtures::kGreen;
const QRgb blue = qRgb(kBlue.r, kBlue.g, kBlue.b), green = qRgb(kGreen.r, kGreen.g, kGreen.b);

// The 768 colours of the PCX picture of the first sprite of a version-1.01 archive: the bytes
// after its 0x0C marker at the end of its data.
QByteArray firstSpritePalette(const QByteArray &sff) {
    if (sff.size() < 512 + 32) return QByteArray();
    const quint32 next = qFromLittleEndian<quint32>(sff.constData() + 512);
    return next >= 768 && next <= quint32(sff.size()) ? sff.mid(int(next) - 768, 768) : QByteArray();
}

} // namespace

// A character whose files other programs wrote, followed through the editor into the game: a
// version-1.01 sprite archive drawn in blue whose definition names one palette file only, a
// hand-written green ACT as pal2 (the engine's colour 2); sounds written by ffmpeg (plain PCM at
// 22050 and 11025 Hz; WAVE_FORMAT_EXTENSIBLE at 96000 Hz, at 24 bits and with three channels)
// and a plain PCM file written as Python's wave module writes one. The user adds the sounds in
// pm3, which names those the engine does not play with their group, number and the engine's
// reason (after the adding, in the properties panel, in the save and in the problem check),
// moves a sprite's axis, saves (asked about the palettes, answering Yes) and runs the game with
// F5. The archive keeps its own blue (green.act is colour 2, not colour 1); tarko.log names the
// same sounds for the same reasons; the recorded mix holds each tone the engine plays at its
// pitch for its length and none of the others; the captured frame shows the character in blue.
TEST(EditorCharacterPath, FilesOtherProgramsWriteReachTheGameAsTheEngineTakesThem) {
    const QString scratch = QString::fromStdString(tkt::ScratchDir());
    ScratchProgram run(scratch);
    const QString program = run.program;

    const std::string game = scratch.toStdString() + "/game";
    ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR, game));
    // the character: the kit's states, commands and animations, the files of other programs
    const QString folder = scratch + QStringLiteral("/hero/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString kit = QString::fromStdString(game) + QStringLiteral("/chars/basic/");
    for (const char *name : {"basic.cns", "common.cns", "basic.air"})
        ASSERT_TRUE(QFile::copy(kit + QLatin1String(name), folder + QLatin1String(name))) << name;
    QByteArray cmd = readAll(kit + QStringLiteral("basic.cmd"));
    for (int k = 0; k < 6; ++k)
        cmd +=
            QStringLiteral(
                "\r\n[State -1, tone %1]\r\ntype = PlaySnd\r\ntrigger1 = RoundState = 2 && GameTime = %2\r\n"
                "value = 300, %1\r\n")
                .arg(k)
                .arg(240 + 30 * k)
                .toLatin1();
    ASSERT_TRUE(
        tkt::WriteFile(folder.toStdString() + "hero.cmd", std::string(cmd.constData(), size_t(cmd.size()))));
    ASSERT_TRUE(tkt::WriteFile(
        folder.toStdString() + "hero.def",
        "[Info]\r\nname = \"hero\"\r\ndisplayname = \"Hero\"\r\nlocalcoord = 320,240\r\n\r\n"
        "[Files]\r\ncmd = hero.cmd\r\ncns = basic.cns\r\nst = basic.cns\r\n"
        "stcommon = common.cns\r\nsprite = hero.sff\r\nanim = basic.air\r\nsound = hero.snd\r\n"
        "pal2 = green.act\r\n"));
    const sfftest::Bytes sff = fightfixtures::BlueArchiveV1(
        fightfixtures::SpritesShown(readAll(folder + QStringLiteral("basic.air")).toStdString()));
    ASSERT_TRUE(tkt::WriteFile(folder.toStdString() + "hero.sff", std::string(sff.begin(), sff.end())));
    const sfftest::Bytes act = ColourOne(kGreen, true);
    ASSERT_TRUE(tkt::WriteFile(folder.toStdString() + "green.act", std::string(act.begin(), act.end())));
    ASSERT_TRUE(sfxtest::WriteFile(folder.toStdString() + "hero.snd",
                                   sfxtest::MakeSnd({{0, 0, sfxtest::ToneWav(22050, 16, 1, 0.05, 300)}})));
    QStringList wavs;
    for (const OutsideSound &s : outsideSounds) {
        wavs << scratch + QLatin1Char('/') + QLatin1String(s.file);
        QString why;
        if (s.codec)
            ASSERT_TRUE(ffmpegTone(wavs.last(), s.rate, s.codec, s.channels, s.hz, &why))
                << why.toStdString();
        else
            ASSERT_TRUE(
                tkt::WriteFile(wavs.last().toStdString(),
                               sfxtest::ToneWav(uint32_t(s.rate), 16, s.channels, showToneSeconds, s.hz)));
    }
    const QByteArray sffBefore = readAll(folder + QStringLiteral("hero.sff"));
    ASSERT_EQ(firstSpritePalette(sffBefore),
              QByteArray(reinterpret_cast<const char *>(ColourOne(kBlue, false).data()), 768));
    const std::string raw = game + "/mixer.raw";

    PaletteAnswer prompt(QUserPrompt::Yes);
    QStringList failures, unanswered, afterAdding, checked, panel;
    bool reached = false;
    const int code = runPm3(*qApp, program, {QStringLiteral("pm3")}, [&](MainWindow &window) {
        QTimer::singleShot(0, &window, [&] {
            QInterface *frame = window.frame();
            auto run = [&](const char *name) {
                QAction *a = frame->actions()->action(QLatin1String(name));
                if (!a || !a->isEnabled()) {
                    failures << QStringLiteral("no action %1").arg(QLatin1String(name));
                    return;
                }
                a->trigger();
            };
            auto messages = [&](QProject *project) {
                QStringList out;
                const QMessageList *list = project->messages();
                for (int row = 0; row < list->rowCount(); ++row) {
                    int document = 0;
                    out << QMessageList::prefixedText(list->message(row, document), document);
                }
                return out;
            };
            QString toOpen = folder + QStringLiteral("hero.def");
            int number = 0;
            QStringList asked;
            auto *answers = new ModalAnswers([&](QWidget *modal) {
                if (auto *d = qobject_cast<AddSom *>(modal)) {
                    typeNumber(d->Grp, 300);
                    typeNumber(d->Num, number);
                    d->accept();
                    return true;
                }
                if (auto *d = qobject_cast<SaveSpr *>(modal)) {
                    d->choiceOf(QSprites::Version_101)->setChecked(true);
                    d->accept();
                    return true;
                }
                if (auto *d = qobject_cast<QFileDialog *>(modal)) {
                    answerFileQuestion(d, toOpen, {}, folder, asked, failures);
                    return true;
                }
                return false;
            });
            run("file_open");
            QProject *project = frame->current();
            if (!project) {
                failures << QStringLiteral("the character did not open");
            } else {
                // Sounds > Add, a file at a time
                run("editor_snd");
                for (number = 0; number < 6; ++number) {
                    toOpen = wavs[number];
                    run("snd_add");
                }
                afterAdding = messages(project);
                // the properties of each added sound, as the panel shows them
                auto *info = qobject_cast<QLabel *>(frame->controlWidget(QStringLiteral("snd_info_lb"), 0));
                auto *position =
                    qobject_cast<QScrollBar *>(frame->controlWidget(QStringLiteral("snd_sel"), 0));
                if (!info || !position) {
                    failures << QStringLiteral("no sound properties panel");
                } else {
                    for (int k = 0; k < 6; ++k) {
                        position->setValue(project->sounds()->find(0, 300, quint32(k)));
                        panel << info->text();
                    }
                }
                // a sprite the game hardly shows gets another axis: the archive is to be saved
                QSprites *sprites = project->sprites();
                QSprite *portrait = sprites->at(uint(sprites->find(0, 9000, 1)));
                portrait->setAxis(QPoint(portrait->offsetX() + 1, portrait->offsetY()));
                run("file_save");
                run("file_check_errors");
                checked = messages(project);

                tarkoModel()->clearEntries();
                tarkoModel()->addEntry(QStringLiteral("Tarko"), QString::fromStdString(game + "/tarko"),
                                       QStringLiteral("-p1 %0 -p2 basic -s stage0 -rounds 1 -nomusic"),
                                       QString());
                qputenv("SDL_VIDEODRIVER", "dummy");
                qputenv("SDL_AUDIODRIVER", "disk");
                qputenv("SDL_DISKAUDIOFILE", QByteArray::fromStdString(raw));
                qputenv("SDL_DISKAUDIODELAY", "40");
                qputenv("TK_TEST_CAPTURE", "4:235");
                qputenv("TK_TEST_QUIT_TICK", "460");
                run("file_run_tarko");
                for (const char *name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE",
                                         "SDL_DISKAUDIODELAY", "TK_TEST_CAPTURE", "TK_TEST_QUIT_TICK"})
                    qunsetenv(name);
                reached = true;
            }
            unanswered = answers->unanswered;
            delete answers;
            closeUnasked(window);
        });
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(reached) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(unanswered.isEmpty()) << unanswered.join(QLatin1Char('\n')).toStdString();

    // What the engine's log says of the sounds it leaves out, and what pm3 said of them where the
    // user works: the same sounds, for the same reasons, named the same way.
    const std::string log = tkt::ReadFile(game + "/tarko.log");
    const std::string snd = "Warning: SND chars/pm3_0/hero.snd: ";
    QStringList engineSays;
    for (size_t at = log.find(snd); at != std::string::npos; at = log.find(snd, at + 1)) {
        const size_t end = log.find('\n', at);
        engineSays << QString::fromStdString(log.substr(at + snd.size(), end - at - snd.size()))
                          .replace(QStringLiteral(" left out: "), QStringLiteral(": "));
    }
    const QString extensible = QStringLiteral("Unsupported sample format (only PCM supported) (format tag "
                                              "0xFFFE, WAVE_FORMAT_EXTENSIBLE: save it as "
                                              "plain PCM, format tag 1)");
    QStringList refused;
    for (int k = 0; k < 6; ++k)
        if (!outsideSounds[k].plays) refused << QStringLiteral("sound 300,%1: %2").arg(k).arg(extensible);
    EXPECT_EQ(engineSays.join('\n').toStdString(), refused.join('\n').toStdString()) << log;
    for (const QString &sound : refused) {
        SCOPED_TRACE(sound.toStdString());
        const QString message = QStringLiteral("The engine does not play ") + sound;
        EXPECT_EQ(afterAdding.filter(message).size(), 1) << afterAdding.join('\n').toStdString();
        EXPECT_EQ(checked.filter(message).size(), 1) << checked.join('\n').toStdString();
    }
    QString saveBox;
    for (const auto &box : prompt.boxes)
        if (box.title == QLatin1String("Save SND")) saveBox = box.text;
    EXPECT_EQ(
        saveBox.toStdString(),
        ("The engine does not play these sounds of the archive; it leaves them out:\n" + refused.join('\n'))
            .toStdString());
    ASSERT_EQ(panel.size(), 6);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(outsideSounds[k].file);
        // every sample shows what the kit's check read of it (a sample that is not plain PCM too),
        // and one the engine does not play says why beside it
        const OutsideSound &o = outsideSounds[k];
        const QString layout = o.channels == 1   ? QStringLiteral(" (Mono)")
                               : o.channels == 2 ? QStringLiteral(" (Stereo)")
                                                 : QString();
        EXPECT_TRUE(panel[k].startsWith(
            QStringLiteral("Channels: %1%2\nSample rate: %3 Hz").arg(o.channels).arg(layout).arg(o.rate)))
            << panel[k].toStdString();
        if (o.plays)
            EXPECT_FALSE(panel[k].contains(QLatin1String("does not play"))) << panel[k].toStdString();
        else
            EXPECT_TRUE(panel[k].endsWith(QStringLiteral("The engine does not play it: ") + extensible))
                << panel[k].toStdString();
    }
    EXPECT_TRUE(prompt.boxes.size() >= 2 &&
                std::any_of(prompt.boxes.begin(), prompt.boxes.end(),
                            [](const ScriptedPrompt::Box &b) {
                                return b.text.contains(QLatin1String("palettes of the group 1"));
                            }))
        << "the palette question was not asked";

    // the archive keeps its own colours: green.act is colour 2, never colour 1 of the archive
    const QByteArray sffAfter = readAll(folder + QStringLiteral("hero.sff"));
    EXPECT_NE(sffAfter, sffBefore) << "the archive was not saved";
    EXPECT_EQ(firstSpritePalette(sffAfter).toHex().toStdString(),
              firstSpritePalette(sffBefore).toHex().toStdString());

    // the frame: the character (the left fighter, drawn twice its size) in its blue, nowhere green
    tkt::Picture shot;
    ASSERT_TRUE(tkt::ReadPNG(game + "/tarko000.png", &shot)) << log;
    tkt::Picture left = shot;
    const int step = shot.bpp / 8;
    for (int y = 0; y < shot.height; ++y)
        for (int x = shot.width / 2; x < shot.width; ++x)
            for (int c = 0; c < step; ++c)
                left.pixels[(size_t(y) * shot.width + x) * step + c] = 0;
    EXPECT_GT(pixelsOf(left, blue), 48L * 128 * 3 / 4) << game << "/tarko000.png";
    EXPECT_EQ(pixelsOf(shot, green), 0) << game << "/tarko000.png";

    // the mix: each tone the engine plays, at its pitch for its length, and none of the others (a
    // round call sweeping past a pitch sounds at it for a tenth of a second at most)
    const std::vector<int16_t> mix = mixOf(raw);
    std::string heard;
    std::vector<ToneHeard> tones;
    for (const OutsideSound &s : outsideSounds)
        tones.push_back(toneHeard(mix, s.hz, &heard));
    SCOPED_TRACE(testing::Message() << "heard:\n" << heard);
    for (size_t k = 0; k < tones.size(); k++) {
        const OutsideSound &s = outsideSounds[k];
        SCOPED_TRACE(s.file);
        if (!s.plays) {
            EXPECT_LT(tones[k].seconds, 0.15) << "a sound the engine leaves out was heard";
            continue;
        }
        EXPECT_NEAR(tones[k].seconds, showToneSeconds, 0.01) << "the tone of " << s.hz << " Hz";
        EXPECT_NEAR(tones[k].pitch, s.hz, s.hz * 0.005);
    }
}

namespace {

// A stereo mix at the recorder's rate made by hand: sounds added at their start, the left
// channel's pitch given, as the engine's mixer adds them (a tone at half the full scale).
struct MixPart {
    double start, seconds, fromHz, toHz; // a sweep when the two pitches differ
};
std::vector<int16_t> handMix(const std::vector<MixPart> &parts, double seconds) {
    const double pi = 3.14159265358979323846;
    std::vector<double> left(size_t(seconds * mixRate), 0.0);
    for (const MixPart &p : parts) {
        const long first = std::lround(p.start * mixRate), count = std::lround(p.seconds * mixRate);
        double phase = 0;
        for (long i = 0; i < count && first + i < long(left.size()); i++) {
            const double hz = p.fromHz + (p.toHz - p.fromHz) * double(i) / double(count);
            left[size_t(first + i)] += 0.5 * 32767 * std::sin(phase);
            phase += 2 * pi * hz / mixRate;
        }
    }
    std::vector<int16_t> v;
    for (double x : left) {
        const auto sample = int16_t(std::lround(std::max(-32768.0, std::min(32767.0, x))));
        v.push_back(sample);
        v.push_back(sample);
    }
    return v;
}

} // namespace

// What the mix analysis tells of each tone: its length whether it sounds alone, right after
// another or over part of another (as a busy machine plays two sounds of a show a few ticks apart
// in the game), or under a round call's sweep; the pitch it sounds at; a pitch that only a sweep
// passes is no tone.
TEST(MixAnalysis, EachToneIsMeasuredWholeWhateverSoundsWithIt) {
    struct Case {
        const char *what;
        std::vector<MixPart> parts;
        double hz, start, seconds, pitch; // seconds 0: no tone at hz
    } cases[] = {
        {"a tone alone", {{0.5, 0.25, 500, 500}}, 500, 0.5, 0.25, 500},
        {"a tone right after another", {{0.5, 0.25, 860, 860}, {0.75, 0.25, 980, 980}}, 860, 0.5, 0.25, 860},
        {"the tone after it", {{0.5, 0.25, 860, 860}, {0.75, 0.25, 980, 980}}, 980, 0.75, 0.25, 980},
        {"a tone that the next overlaps",
         {{0.5, 0.25, 860, 860}, {0.638, 0.25, 980, 980}},
         860,
         0.5,
         0.25,
         860},
        {"the tone over it", {{0.5, 0.25, 860, 860}, {0.638, 0.25, 980, 980}}, 980, 0.638, 0.25, 980},
        {"a tone under the round's call", {{0.5, 0.4, 520, 780}, {0.6, 0.25, 980, 980}}, 980, 0.6, 0.25, 980},
        {"a pitch the round's call passes", {{0.5, 0.4, 520, 780}}, 620, 0, 0, 0},
        {"a tone half a percent off", {{0.5, 0.25, 503, 503}}, 500, 0.5, 0.25, 503},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int16_t> mix = handMix(c.parts, 1.5);
        std::string heard;
        const ToneHeard t = toneHeard(mix, c.hz, &heard);
        SCOPED_TRACE(heard);
        if (c.seconds == 0) {
            EXPECT_LT(t.seconds, 0.15);
            continue;
        }
        EXPECT_NEAR(t.start, c.start, 0.002);
        EXPECT_NEAR(t.seconds, c.seconds, 0.004);
        EXPECT_NEAR(t.pitch, c.pitch, c.pitch * 0.001);
    }
}
