// Where the editor's dialogs open, on a large screen (1600 x 1000, a virtual X
// server of the test's own) with the main window away from the screen's
// middle: every dialog and window opens centred over the main window, those
// the menus open and the boxes of the program's prompt as well; a dialog the
// user moved keeps its place the next time it is shown. Built twice: without a
// window manager, and with openbox on the display (PLACE_WITH_WINDOW_MANAGER).
#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QListView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

#include "editor/editors/image/qimagecanvas.h"
#include "editor/editors/image/qimagepainter.h"
#include "editor/editors/image/qimagerender.h"
#include "editor/project/qdefinitions.h"
#include "editor/shell/options.h"
#include "editor/shell/optionsform.h"
#include "editor/shell/qmessageboxprompt.h"
#include "editor/shell/startup/clipdlg.h"
#include "tests/editor-common/dialogscript.h"
#include "tests/editor-common/keywindow.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-common/xdisplayenvironment.h"
#include "tests/editor-common/xstacking.h"
#include "tests/editor-shell/every_dialog.h"
#include "tests/editor-shell/mainwindow_support.h"

namespace {

#ifdef PLACE_WITH_WINDOW_MANAGER
constexpr bool withWindowManager = true;
#else
constexpr bool withWindowManager = false;
#endif

::testing::Environment *const largeScreen = ::testing::AddGlobalTestEnvironment(
    new XDisplayEnvironment("editor-place", false, "1600x1000x24", withWindowManager));

// The window as a first start makes it, then moved towards the screen's top
// left corner (as a user leaves it), so that its middle is not the screen's.
struct PlacedWindow {
    ScriptedPrompt prompt;
    ProgramSetup program;
    std::unique_ptr<MainWindow> window;
    QInterface *frame = nullptr;

    // The window at `place` (its inside), by default near the screen's top left corner.
    explicit PlacedWindow(const QRect &place = QRect(60, 40, 0, 0)) {
        MainWindowStart start;
        start.firstStart = true;
        window = std::make_unique<MainWindow>(start);
        frame = window->frame();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // a window manager frames the window once it has taken it
        if (withWindowManager) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !window->windowHandle()->frameMargins().isNull(); }, 30000))
                << "no window manager framed the window";
        }
        if (!place.isEmpty()) window->resize(place.size());
        window->move(place.topLeft() - QPoint(window->geometry().topLeft() - window->pos()));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return window->geometry().topLeft() == place.topLeft() &&
                       (place.isEmpty() || window->size() == place.size());
            },
            5000))
            << "the window lies at " << window->geometry().x() << "," << window->geometry().y();
    }
    QAction *action(const char *name) const { return frame->actions()->findAction(QLatin1String(name)); }
};

// How far the middle of `w` lies from the middle of the main window, or an
// empty text when it lies on it (within the pixel that halving an odd size
// leaves).
QString offCentre(const char *name, const QWidget *w, const QWidget *window) {
    const QPoint away = w->geometry().center() - window->geometry().center();
    if (qAbs(away.x()) <= 1 && qAbs(away.y()) <= 1) return QString();
    return QStringLiteral("%1: %2x%3 at %4,%5, its middle %6,%7 from the window's")
        .arg(QLatin1String(name))
        .arg(w->width())
        .arg(w->height())
        .arg(w->x())
        .arg(w->y())
        .arg(away.x())
        .arg(away.y());
}

// Waits for `w` to settle: a window manager frames and places a window a
// moment after it shows, later on a busy machine; once it is framed and on the
// screen it lies where the window manager leaves it. Without a window manager
// a window lies where it was put.
void settle(const QWidget *w) {
    if (!withWindowManager) return;
    (void)QTest::qWaitFor(
        [&] {
            const QWindow *handle = w->windowHandle();
            return handle && handle->isExposed() && !handle->frameMargins().isNull();
        },
        10000);
}

// offCentre once `w` has settled (and the place it settled at has come in).
QString settledOffCentre(const char *name, const QWidget *w, const QWidget *window) {
    settle(w);
    QString fault;
    (void)QTest::qWaitFor([&] { return (fault = offCentre(name, w, window)).isEmpty(); },
                          withWindowManager ? 1000 : 0);
    return fault;
}

} // namespace

TEST(DialogPlace, EveryDialogOpensCentredOverTheWindow) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    PlacedWindow w;
    QWidget *window = w.window.get();
    ASSERT_NE(window->geometry().center(), QRect(0, 0, 1600, 1000).center());
    QMap<QString, QString> paths;
    QStringList faults;
    for (const NamedWindow &d : everyDialog(window, w.frame->current(), paths, w.program.folder)) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<QWidget> dialog(d.make());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        const QString fault = settledOffCentre(d.name, dialog.get(), window);
        if (!fault.isEmpty()) faults << fault;
        dialog->close();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The dialogs as the user opens them: the calculator from the View menu, the
// about box from the Help menu, and a question of the program's own prompt
// (a box without a parent) over the window the user works in. The calculator,
// moved by the user, opens where it was left.
TEST(DialogPlace, WhatTheMenusAndThePromptOpenComesOverTheWindow) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    PlacedWindow w;
    QWidget *window = w.window.get();
    QApplication::setActiveWindow(window);
    QStringList faults;

    w.action("view_calculator")->trigger();
    auto *calculator = window->findChild<Calculator *>();
    ASSERT_NE(calculator, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calculator));
    const QString fault = settledOffCentre("calculator", calculator, window);
    if (!fault.isEmpty()) faults << fault;
    calculator->move(900, 700);
    calculator->close();
    w.action("view_calculator")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calculator));
    EXPECT_EQ(calculator->pos(), QPoint(900, 700));
    calculator->close();
    QApplication::setActiveWindow(window);

    bool aboutShown = false;
    whenModal<AboutDlg>([&](AboutDlg *about) {
        aboutShown = true;
        const QString fault = settledOffCentre("about", about, window);
        if (!fault.isEmpty()) faults << fault;
        about->reject();
    });
    w.action("help_about")->trigger();
    EXPECT_TRUE(aboutShown);

    // the program's own prompt, as main() installs it
    QMessageBoxPrompt boxes;
    bool boxShown = false;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        boxShown = true;
        const QString fault = settledOffCentre("message box", box, window);
        if (!fault.isEmpty()) faults << fault;
        box->done(QMessageBox::No);
    });
    boxes.ask(QUserPrompt::Question, QStringLiteral("Question"), QStringLiteral("Go on?"),
              QUserPrompt::Yes | QUserPrompt::No, QUserPrompt::No);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The program's boxes open centred over the window they belong to whatever
// their text: a short question, texts long enough to wrap (a box narrows to
// wrap them only as it shows: the UTF-8 question, the box of a document saved
// under another name), the lines of a list, a word wider than a box may be;
// over the main window and over a window opened over it (the image editor).
TEST(DialogPlace, BoxesAreCentredOverTheirWindowWhateverTheirText) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    PlacedWindow w(QRect(300, 120, 1000, 720));
    QWidget *window = w.window.get();
    QMessageBoxPrompt boxes;
    const QString texts[] = {
        QStringLiteral("Go on?"),
        QStringLiteral(
            "You want to save the file as UTF-8? This ensures that all characters are saved in the "
            "same form in which they are viewed in the program. Otherwise, the source encoding "
            "detected when the file was opened will be used."),
        QStringLiteral("/home/someone/characters/hero/copy.cmd is saved, and the definition names it now "
                       "instead of \"hero.cmd\": the project loads it from now on (save the project to keep "
                       "that)."),
        QStringLiteral("The engine ended with an error:\nError loading chars/hero/hero.def\n- one\n- two"),
        QString(220, QLatin1Char('w')),
    };
    std::unique_ptr<ImgEdit> image;
    QStringList faults;
    for (const bool overImageEditor : {false, true}) {
        QWidget *over = window;
        if (overImageEditor) {
            image = std::make_unique<ImgEdit>(window);
            image->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(image.get()));
            over = image.get();
            ASSERT_EQ(QApplication::activeModalWidget(), over);
        }
        for (const QString &text : texts) {
            SCOPED_TRACE(text.left(30).toStdString());
            bool shown = false;
            whenModal<QMessageBox>([&](QMessageBox *box) {
                shown = true;
                const QString fault = settledOffCentre("box", box, over);
                if (!fault.isEmpty())
                    faults << fault + (overImageEditor ? QStringLiteral(" (image editor)") : QString()) +
                                  QStringLiteral(": ") + text.left(30);
                box->done(QMessageBox::Ok);
            });
            boxes.ask(QUserPrompt::Warning, QStringLiteral("Box"), text, QUserPrompt::Ok, QUserPrompt::Ok);
            EXPECT_TRUE(shown);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// A box that takes another size once it is on the screen (its text changed,
// or its layout measured again late on a busy machine) stays centred over its
// window: growing from a line to a wrapped paragraph, and shrinking back.
TEST(DialogPlace, ABoxResizedOnTheScreenStaysCentredOverItsWindow) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    PlacedWindow w(QRect(300, 120, 1000, 720));
    QWidget *window = w.window.get();
    const QString line = QStringLiteral("Go on?");
    const QString paragraph =
        QStringLiteral("The engine ended with an error while it loaded the character, and "
                       "the project is left as it was. ")
            .repeated(6);
    struct Case {
        const char *name;
        QString first, then;
    } const cases[] = {{"grows", line, paragraph}, {"shrinks", paragraph, line}};
    QStringList faults;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Box"), c.first, QMessageBox::Ok, window);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QString fault = settledOffCentre(c.name, &box, window);
        if (!fault.isEmpty()) faults << QStringLiteral("as it came: ") + fault;
        const QSize before = box.size();
        box.setText(c.then);
        EXPECT_TRUE(QTest::qWaitFor([&] { return box.size().height() != before.height(); }, 5000))
            << "the box kept its size " << before.width() << "x" << before.height();
        fault = settledOffCentre(c.name, &box, window);
        if (!fault.isEmpty()) faults << QStringLiteral("resized: ") + fault;
        box.close();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// A box up over its window stays centred over it when the window takes
// another place or size, as one a window manager puts where it stays only
// after the box has come up over it: over the main window, and over a window
// opened over it (the image editor).
TEST(DialogPlace, ABoxStaysCentredOverItsWindowWhenTheWindowMoves) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    PlacedWindow w(QRect(300, 120, 1000, 720));
    QWidget *window = w.window.get();
    std::unique_ptr<ImgEdit> image;
    QStringList faults;
    for (const bool overImageEditor : {false, true}) {
        SCOPED_TRACE(overImageEditor ? "over the image editor" : "over the main window");
        QWidget *over = window;
        if (overImageEditor) {
            image = std::make_unique<ImgEdit>(window);
            image->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(image.get()));
            settle(image.get());
            over = image.get();
        }
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Box"), QStringLiteral("Go on?"),
                        QMessageBox::Ok, over);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QString fault = settledOffCentre("box", &box, over);
        if (!fault.isEmpty()) faults << QStringLiteral("as it came: ") + fault;
        // the window moves down and right, and grows
        const QRect to = over->geometry().translated(40, 30).adjusted(0, 0, 24, 16);
        over->setGeometry(to);
        EXPECT_TRUE(QTest::qWaitFor([&] { return over->geometry() == to; }, 20000))
            << "the window lies at " << over->x() << "," << over->y() << ", " << over->width() << "x"
            << over->height();
        fault = settledOffCentre("box", &box, over);
        if (!fault.isEmpty()) faults << QStringLiteral("the window moved: ") + fault;
        box.close();
        if (overImageEditor) image->close();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

namespace {

// Where a box or dialog lay when it came up, said when it does not lie over
// `window` (its middle and its top left corner on the window's inside).
QString notOver(const QString &what, const QWidget *d, const QWidget *window) {
    const QRect over = window->geometry(), at = d->geometry();
    if (over.contains(at.center()) && over.contains(at.topLeft())) return QString();
    return QStringLiteral("%1 (%2): %3x%4 at %5,%6, the window %7x%8 at %9,%10")
        .arg(what, QLatin1String(d->metaObject()->className()))
        .arg(at.width())
        .arg(at.height())
        .arg(at.x())
        .arg(at.y())
        .arg(over.width())
        .arg(over.height())
        .arg(over.x())
        .arg(over.y());
}

// Writes the whole screen to `file` (PNG) in the working folder.
void writeScreen(const QString &file) {
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->grabWindow(0).save(file)) << file.toStdString();
}

} // namespace

// The boxes and file dialogs as the menus bring them, with the window at
// 300..1300 of the screen's 1600 pixels: each opens over the window, the box
// that follows a progress window (the backup's), the file question of a dialog
// already accepted (Export to HTML's), the colour dialog a dialog of the menus
// opens (Options'), the name the clipboard container asks for a text cut into it
// and the question of closing a changed project as well, with the program's own
// message boxes. Options asks for the colour at once as it shows, while a window
// manager may still be putting Options on the screen. The screen is written to
// dialog_place_<n>.png for the n-th dialog that lies elsewhere, and to
// dialog_place_colour.png as the colour dialog comes (kept when the test fails).
TEST(DialogPlace, BoxesAndFileDialogsOfTheMenusOpenOverTheWindow) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    PlacedWindow w(QRect(300, 120, 1000, 720));
    QWidget *window = w.window.get();
    QMessageBoxPrompt boxes;
    QUserPrompt::install(&boxes);
    QStringList faults;
    int seen = 0;
    auto check = [&](const QString &what, QWidget *d) {
        ++seen;
        settle(d);
        QString fault;
        (void)QTest::qWaitFor([&] { return (fault = notOver(what, d, window)).isEmpty(); },
                              withWindowManager ? 1000 : 0);
        if (fault.isEmpty()) return;
        faults << fault;
        writeScreen(QStringLiteral("dialog_place_%1.png").arg(seen));
    };
    auto box = [&](const char *what, QMessageBox::StandardButton answer) {
        return [&, what, answer](QMessageBox *b) {
            check(QLatin1String(what), b);
            QMetaObject::invokeMethod(b, "done", Qt::QueuedConnection, Q_ARG(int, int(answer)));
        };
    };
    auto fileDialog = [&](const char *what) {
        return [&, what](QFileDialog *d) {
            check(QLatin1String(what), d);
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        };
    };
    struct Step {
        const char *action;
        std::function<void(DialogScript &)> expect;
        std::function<void()> then = nullptr; // what the user does after the action, if anything
    };
    const Step steps[] = {
        {"file_open", [&](DialogScript &s) { s.then<QFileDialog>(fileDialog("Open project")); }},
        {"file_saveas", [&](DialogScript &s) { s.then<QFileDialog>(fileDialog("Save as")); }},
        // the project has no folder yet: the backup's warning, after its progress window
        {"file_backup", [&](DialogScript &s) { s.then<QMessageBox>(box("Backup", QMessageBox::Ok)); }},
        {"tools_export_html",
         [&](DialogScript &s) {
             s.then<ExpHtmlDlg>([&](ExpHtmlDlg *d) {
                 check(QStringLiteral("Export to HTML"), d);
                 QMetaObject::invokeMethod(d->form()->buttonBox->button(QDialogButtonBox::Ok), "click",
                                           Qt::QueuedConnection);
             });
             s.then<QFileDialog>(fileDialog("Export to HTML's file"));
         }},
        // Tools, Options: a colour of the text's colour set
        {"tools_options",
         [&](DialogScript &s) {
             s.then<Options>([&](Options *d) {
                 check(QStringLiteral("Options"), d);
                 QListView *colours = d->form()->colors;
                 colours->setCurrentIndex(colours->model()->index(2, 0));
                 QMetaObject::invokeMethod(d->form()->setColor, "click", Qt::QueuedConnection);
             });
             s.then<QColorDialog>([&](QColorDialog *d) {
                 check(QStringLiteral("Options' colour"), d);
                 if (QTest::qWaitForWindowExposed(d)) QApplication::processEvents();
                 writeScreen(QStringLiteral("dialog_place_colour.png"));
                 QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
             });
             s.then<Options>(
                 [](Options *d) { QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection); });
         }},
        // View, Clipboard container, then Cut with the text selected: the item's name
        {"view_clipboard",
         [&](DialogScript &s) {
             s.then<QInputDialog>([&](QInputDialog *d) {
                 check(QStringLiteral("the clipboard item's name"), d);
                 QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
             });
         },
         [&] {
             // the definitions shown, with a line to cut
             QTextDocument *definitions = w.frame->current()->definitions()->document();
             QTextCursor(definitions).insertText(QStringLiteral("; a line to cut\n"));
             w.frame->switchEditor(QProjectFileType::DefFile);
             QPlainTextEdit *text = nullptr;
             EXPECT_TRUE(QTest::qWaitFor([&] {
                 for (QPlainTextEdit *e : window->findChildren<QPlainTextEdit *>())
                     if (e->isVisible() && e->document() == definitions) text = e;
                 return text != nullptr;
             }));
             ASSERT_NE(text, nullptr) << "no text shown";
             text->setFocus();
             text->selectAll();
             auto *container = window->findChild<ClipDlg *>();
             ASSERT_NE(container, nullptr);
             ASSERT_TRUE(QTest::qWaitForWindowExposed(container));
             auto *cut = container->findChild<QPushButton *>(QStringLiteral("bCut"));
             ASSERT_NE(cut, nullptr);
             QMetaObject::invokeMethod(cut, "click", Qt::QueuedConnection);
         }},
        {"file_close",
         [&](DialogScript &s) {
             s.then<QMessageBox>(box("closing a changed project", QMessageBox::Cancel));
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.action);
        if (QLatin1String(step.action) == QLatin1String("file_close")) {
            QTextCursor end(w.frame->current()->definitions()->document());
            end.movePosition(QTextCursor::End);
            end.insertText(QStringLiteral("\n; changed"));
        }
        DialogScript script;
        step.expect(script);
        w.action(step.action)->trigger();
        if (step.then) step.then();
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.finished(); }, 20000));
        QApplication::processEvents();
    }
    QUserPrompt::install(nullptr);
    EXPECT_EQ(seen, 9);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

namespace {

// The X window of a window of the program, as the server knows it.
unsigned long xWindowOf(QWidget *w) {
    return w->windowHandle() ? w->windowHandle()->winId() : 0;
}

// Where `upper` does not lie over `lower` on the screen as the X server stacks them, or does not
// name `owner` as its owner: what is wrong, else an empty text. Waits (at most five seconds) for a
// window manager to restack them.
QString notOverItsOwner(const QString &what, QWidget *upper, QWidget *lower, QWidget *owner) {
    QString fault;
    (void)QTest::qWaitFor(
        [&] {
            fault.clear();
            std::string why;
            if (!stackedOver(xWindowOf(upper), xWindowOf(lower), &why))
                fault = QStringLiteral("%1 lies under %2: %3")
                            .arg(what, QLatin1String(lower->metaObject()->className()),
                                 QString::fromStdString(why));
            const unsigned long named = transientFor(xWindowOf(upper));
            if (owner && named != xWindowOf(owner))
                fault += QStringLiteral("%1%2 names the window %3 as its owner, not %4 (%5)")
                             .arg(fault.isEmpty() ? QString() : QStringLiteral("; "), what)
                             .arg(named)
                             .arg(xWindowOf(owner))
                             .arg(QLatin1String(owner->metaObject()->className()));
            return fault.isEmpty();
        },
        withWindowManager ? 5000 : 200);
    return fault;
}

} // namespace

// The image editor blocks the main window while it is up: the window system knows it as the
// main window's own (WM_TRANSIENT_FOR), so that it stays over it, and every box it brings comes
// over it. Walked as a user walks it: a sprite that shares its pixels with the next one, painted
// in the image editor; Next sprite (Ctrl+Shift+Right) asks to save, Save, then the implicit
// sharing question, "Share with selected". Each box lies over the image editor and names it as
// its owner, and afterwards the image editor still lies over the main window, as the X server
// stacks them. The screen is written to dialog_place_stacking.png when it does not.
TEST(DialogPlace, TheImageEditorAndItsBoxesStayOverTheWindowTheyBlock) {
    ASSERT_NE(QApplication::instance(), nullptr) << "no virtual X display";
    PlacedWindow w(QRect(300, 120, 1000, 720));
    QWidget *window = w.window.get();
    QMessageBoxPrompt boxes;
    QUserPrompt::install(&boxes);
    struct Uninstall {
        ~Uninstall() { QUserPrompt::install(nullptr); }
    } uninstall;

    // sprites 0,0 and 0,1 share their pixels; 0,2 has its own
    QSprites *sprites = w.frame->current()->sprites();
    QRGBPal colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = QRGBAColor(quint8(i), quint8(255 - i), quint8(i / 2), 255);
    QSpritePalette *palette = sprites->addRGBPalette(&colours, false, 1, 1);
    QImage pixels(64, 48, QImage::Format_Indexed8);
    pixels.setColorTable(palette->colors());
    for (int number = 0; number < 3; ++number) {
        pixels.fill(uint(number == 2 ? 40 : 20));
        QSprite *s = sprites->add();
        s->setInfo(QSubItem(0, quint32(number)), QPoint(0, 0), palette, 0);
        s->setImage(pixels, QSpriteShareMode::Share, false, QSpritePaletteMode::Ignore, QSubItem());
    }
    sprites->setCurrentIndex(0);
    w.frame->switchEditor(QProjectFileType::SffFile);
    QApplication::processEvents();

    w.action("spr_edit_img")->trigger();
    auto *image = window->findChild<ImgEdit *>();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(image));
    settle(image);
    QStringList faults;
    QString fault = notOverItsOwner(QStringLiteral("the image editor"), image, window, window);
    if (!fault.isEmpty()) faults << QStringLiteral("as it came: ") + fault;

    // a dot painted on the sprite's picture
    QImageCanvas &canvas = image->renderer()->imageCanvas();
    ASSERT_GT(canvas.layers().count(), 0);
    QImageLayer *layer = canvas.layers().layer(0);
    canvas.setCurrentLayer(layer);
    canvas.pushEdit(layer);
    canvas.painter()->setColor(200);
    canvas.painter()->plotBrush(QPoint(10, 10));
    image->renderer()->layerChanged();
    ASSERT_FALSE(canvas.undoStack().isClean());

    // the key goes to the window the user works in: the image editor, active (a window manager
    // activates it in its own time)
    ASSERT_TRUE(waitUntilKeysGoTo(image));
    // (the questions are looked for from the key on: the image editor, itself modal, is no
    // unexpected dialog while it waits to be active)
    DialogScript script;
    script.then<QMessageBox>([&](QMessageBox *box) {
        settle(box);
        const QString f = notOverItsOwner(QStringLiteral("the question to save"), box, image, image);
        if (!f.isEmpty()) faults << f;
        QMetaObject::invokeMethod(box->button(QMessageBox::Save), "click", Qt::QueuedConnection);
    });
    script.then<ShareDlg>([&](ShareDlg *share) {
        settle(share);
        const QString f = notOverItsOwner(QStringLiteral("the sharing question"), share, image, image);
        if (!f.isEmpty()) faults << f;
        QMetaObject::invokeMethod(share->findChild<QPushButton *>(QStringLiteral("share")), "click",
                                  Qt::QueuedConnection);
    });
    QTest::keyClick(image, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return script.finished(); }, 20000));
    EXPECT_EQ(sprites->currentIndex(), 1);
    EXPECT_TRUE(image->isVisible());
    fault = notOverItsOwner(QStringLiteral("the image editor"), image, window, window);
    if (!fault.isEmpty()) faults << QStringLiteral("after the questions: ") + fault;
    if (!faults.isEmpty()) writeScreen(QStringLiteral("dialog_place_stacking.png"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    canvas.undoStack().setClean();
    image->close();
}
