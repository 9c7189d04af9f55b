// The animations editor's document commands on the graphic side: search and
// replace by number and name, the clipboard on boxes or whole animations, the
// file commands, the animated GIF export and the import from another project.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QImageReader>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "editor/editors/common/importdialogs.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-ui/animeditor_support.h"

using namespace animtest;

namespace {

// Called with no arguments it asks for a plain text search, forward and without wrapping. The case
// flag stays false in each search, so a lower-case text that finds nothing shows that the editor
// ignores that flag.
QQuickFindOptions options(bool regExp = false, bool backward = false, bool wrap = false) {
    QQuickFindOptions o;
    o[QuickFindRegExp] = regExp;
    o[QuickFindCase] = false;
    o[QuickFindBackward] = backward;
    o[QuickFindCircular] = wrap;
    return o;
}

// Joins the numbers in list order, as in "0 200 5000", so one string comparison checks order,
// count and duplicates together. A document without animations gives an empty string.
QString numbers(QAnimations *model) {
    QStringList out;
    for (int i = 0; i < model->count(); ++i)
        out << QString::number(model->at(i)->number());
    return out.join(QLatin1Char(' '));
}

// Clears what an earlier run left, so a file found there later was written by this run. The name
// must be that of a disposable subfolder, as whatever it resolves to is deleted with all its
// contents.
QString scratchFolder(const QString &name) {
    const QString path = QDir::current().absoluteFilePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Answers the next file dialog with `path` (empty: cancels it); `seen` gets the folder it started in.
void answerFile(const QString &path, QString *seen = nullptr) {
    // Has to be set up before the command that opens the dialog. The path is captured by value
    // because the handler runs after this function has returned; what `seen` points to must still
    // exist then.
    whenModal<QFileDialog>([path, seen](QFileDialog *d) {
        // Read before setDirectory below moves the dialog elsewhere, and also when the dialog is
        // then cancelled.
        if (seen) *seen = d->directory().absolutePath();
        if (path.isEmpty()) {
            d->reject();
            return;
        }
        d->setDirectory(QFileInfo(path).absolutePath());
        d->selectFile(path);
        // Queued, so that the dialog returns to its event loop with the file selected before it
        // closes. It goes by name because accept is protected in QFileDialog.
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
}

// Arms the answer to the next dialog of type T, so it too comes before the command. `set` fills in
// the fields first; a null `set` leaves the dialog at its defaults. T must be named in the call,
// since a lambda passed as `set` can't deduce it.
template <class T> void answer(std::function<void(T *)> set, bool ok = true) {
    whenModal<T>([set, ok](T *d) {
        if (set) set(d);
        if (ok)
            d->accept();
        else
            d->reject();
    });
}

// Delivers the events the command left queued, so that the checks after it see the finished state.
void run(const std::function<void()> &command) {
    command();
    QApplication::processEvents();
}

} // namespace

TEST(AnimationFiles, FindsByNumberOrName) {
    // Indexes refer to the fixture's list 0, 200, 5000: "^5" from index 0 passes over 200 and
    // stops at 5000, index 2. Going backward from index 0 gets there only by wrapping.
    struct Case {
        const char *what;
        int from;
        QString text;
        QQuickFindOptions o;
        int found; // -1: "No animation found!"
    } cases[] = {
        {"a whole number", 0, "200", options(), 1},
        {"a number matches only as a whole", 0, "20", options(), -1},
        {"with regular expressions a part of it", 0, "^5", options(true), 2},
        {"a part of the name", 0, "unc", options(), 1},
        {"always case-sensitive", 0, "punch", options(), -1},
        {"forward past the last one without wrapping", 2, "Stand", options(), -1},
        {"wrapping forward finds the first", 2, "Stand", options(false, false, true), 0},
        {"backward", 2, "Punch", options(false, true), 1},
        {"wrapping backward finds the last", 0, "5000", options(false, true, true), 2},
        {"an empty text", 0, "", options(false, false, true), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each row, so that neither the current animation nor a message carries
        // over from the row before.
        AnimWindow w;
        w.select(c.from);
        w.prompt.boxes.clear();
        w.editor->find(c.text, c.o);
        if (c.found < 0) {
            ASSERT_EQ(w.prompt.boxes.size(), 1);
            EXPECT_EQ(w.prompt.boxes[0].title, QStringLiteral("Find"));
            EXPECT_EQ(w.prompt.boxes[0].text, QStringLiteral("No animation found!"));
            // A failed search must leave the selection where it was.
            EXPECT_EQ(w.model()->currentIndex(), c.from);
        } else {
            EXPECT_TRUE(w.prompt.boxes.isEmpty());
            EXPECT_EQ(w.model()->currentIndex(), c.found);
            // The list and the canvas are checked separately, as a hit has to move both.
            EXPECT_EQ(w.canvas().currentAnimation(), w.model()->at(c.found));
        }
    }
}

TEST(AnimationFiles, ReplacesTheNumberOrTheName) {
    AnimWindow w;
    w.select(1);
    // a match in the name with a number of up to five digits changes the number
    w.editor->replace(QStringLiteral("Punch"), QStringLiteral("300"), options(), false);
    EXPECT_EQ(numbers(w.model()), QStringLiteral("0 300 5000"));
    EXPECT_EQ(w.model()->at(1)->name(), QStringLiteral("Punch"));
    // seven digits are a name
    w.select(1);
    // The replacement decides what changes, not the place of the match: here "300" is found as the
    // number, yet the name is overwritten and the number stays 300.
    w.editor->replace(QStringLiteral("300"), QStringLiteral("3000000"), options(), false);
    EXPECT_EQ(numbers(w.model()), QStringLiteral("0 300 5000"));
    EXPECT_EQ(w.model()->at(1)->name(), QStringLiteral("3000000"));
    // all: every match, whatever is current
    w.prompt.boxes.clear();
    // The pattern matches the numbers 0 and 5000 but not 300. "Idle" isn't a number, so it goes
    // into the names, and the animation before the current one is reached although wrapping is
    // off.
    w.editor->replace(QStringLiteral("^[05]"), QStringLiteral("Idle"), options(true), true);
    EXPECT_EQ(w.model()->at(0)->name(), QStringLiteral("Idle"));
    EXPECT_EQ(w.model()->at(1)->name(), QStringLiteral("3000000"));
    EXPECT_EQ(w.model()->at(2)->name(), QStringLiteral("Idle"));
    EXPECT_TRUE(w.prompt.boxes.isEmpty());
    // replace all is one undo step
    w.undo();
    EXPECT_EQ(w.model()->at(0)->name(), QStringLiteral("Stand"));
    EXPECT_EQ(w.model()->at(2)->name(), QString());
}

TEST(AnimationFiles, ClipboardTakesBoxesOrWholeAnimations) {
    AnimWindow w;
    QClipboard *clipboard = QGuiApplication::clipboard();
    w.select(1);
    const QString punch = w.model()->at(1)->text();

    // nothing selected on the canvas: the whole animation
    clipboard->clear();
    w.editor->copy();
    EXPECT_EQ(clipboard->text(), punch);
    // The copy goes in after the current animation and becomes current itself: from index 1 to
    // index 2. Its number 200 is kept although it now occurs twice.
    w.editor->paste();
    EXPECT_EQ(numbers(w.model()), QStringLiteral("0 200 200 5000"));
    EXPECT_EQ(w.model()->currentIndex(), 2);
    w.select(2);
    w.editor->cut();
    EXPECT_EQ(numbers(w.model()), QStringLiteral("0 200 5000"));
    EXPECT_EQ(clipboard->text(), punch);

    // a selected box: only the box is cut, and pasted into another frame
    w.select(1, 1);
    ASSERT_EQ(QSprRenderTestAccess::boxCount(w.canvas()), 2);
    // The box's place on the canvas in view coordinates, which is what the mouse events need.
    QRect box = QSprRenderTestAccess::boxView(w.canvas(), 0);
    // Press and release at the same point make a click, which selects the box without dragging it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(box.center()), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(box.center()), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    w.canvas().mousePress(&press);
    w.canvas().mouseRelease(&release);
    // The same command as before, now acting on the selected box: the list of animations must stay
    // as it is.
    w.editor->cut();
    EXPECT_EQ(numbers(w.model()), QStringLiteral("0 200 5000"));
    EXPECT_TRUE(clipboard->text().startsWith(QStringLiteral("Clsn"))) << clipboard->text().toStdString();
    // The frame is selected afresh before counting; it had two boxes and must be left with one.
    w.select(1, 1);
    EXPECT_EQ(QSprRenderTestAccess::boxCount(w.canvas()), 1);
    w.select(2, 0);
    w.editor->paste();
    EXPECT_EQ(numbers(w.model()), QStringLiteral("0 200 5000"));
    w.select(2, 0);
    EXPECT_EQ(QSprRenderTestAccess::boxCount(w.canvas()), 1);
}

TEST(AnimationFiles, SaveAsOpenAndNew) {
    AnimWindow w;
    const QString folder = scratchFolder(QStringLiteral("air"));
    const QString file = folder + QStringLiteral("/kit.air");
    // never saved: Save asks a name as Save as does
    answerFile(file);
    run([&] { w.action("air_save")->trigger(); });
    ASSERT_TRUE(QFileInfo(file).isFile());
    // the file named becomes the document's own, with nothing left to save
    EXPECT_EQ(w.model()->filePath(), file);
    EXPECT_FALSE(w.model()->isModified());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Carriage returns are dropped, so the comparison holds for either kind of line ending.
    EXPECT_EQ(QString::fromUtf8(written.readAll()).remove(QLatin1Char('\r')), fixtureText());
    // a cancelled question leaves everything alone
    answerFile(QString());
    // Even a question to be cancelled needs its answer set up first, or the dialog would stay open
    // and block the test.
    run([&] { w.action("air_saveas")->trigger(); });

    // New empties the document; Open reads the file back
    w.prompt.answers = {QUserPrompt::Yes, QUserPrompt::Yes};
    run([&] { w.action("air_new")->trigger(); });
    EXPECT_EQ(w.model()->count(), 0);
    answerFile(file);
    run([&] { w.action("air_open")->trigger(); });
    EXPECT_EQ(numbers(w.model()), QStringLiteral("0 200 5000"));
    EXPECT_EQ(w.model()->currentIndex(), 0);
}

TEST(AnimationFiles, SavesTheAnimationAsGif) {
    AnimWindow w;
    const QString folder = scratchFolder(QStringLiteral("gif"));
    w.select(0);
    QString started;
    answerFile(folder + QStringLiteral("/stand.gif"));
    run([&] { w.action("air_save_gif")->trigger(); });
    EXPECT_TRUE(w.prompt.boxes.isEmpty());
    QFile gif(folder + QStringLiteral("/stand.gif"));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    const QByteArray bytes = gif.readAll();
    EXPECT_TRUE(bytes.startsWith("GIF89a"));
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "gif");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_EQ(reader.imageCount(), 4);
    // each frame shows its sprite (0,0), (0,1), (0,2), (0,1): 33 pixels wide with
    // the axis at the bottom, so that their bottom rows line up on a canvas of 33 x 34
    const int sprites[] = {0, 1, 2, 1};
    // The reader hands out frames one after another, so each pass must read exactly once to stay
    // in step with `sprites`.
    for (int k = 0; k < 4; ++k) {
        const QImage frame = reader.read();
        ASSERT_EQ(frame.size(), QSize(33, 34)) << k;
        const QSprite *s =
            w.project()->sprites()->at(uint(w.project()->sprites()->find(0, 0, quint32(sprites[k]))));
        const QImage own = s->image(QSpriteImagePalette::Remapped);
        // The sprite's first row on the canvas when its bottom row is the canvas's last: a picture
        // 30 pixels high would start at row 4.
        const int top = 34 - own.height();
        int compared = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) {
                // Palette index 0 is the transparent colour, so the frame's pixel there need not
                // match the sprite's.
                if (own.pixelIndex(x, y) == 0) continue; // transparent
                // Alpha is forced to opaque on both sides, which leaves just the colours to
                // compare.
                ASSERT_EQ(frame.pixel(x, top + y) | 0xFF000000u, own.pixel(x, y) | 0xFF000000u)
                    << k << " at " << x << "," << y;
                ++compared;
            }
        // Without this, a sprite that is wholly transparent would pass with nothing compared.
        EXPECT_GT(compared, 0) << k;
    }
    // the next export starts in the folder of the last one
    answerFile(QString(), &started);
    // The dialog is cancelled, but the folder it opened in has already been noted by then.
    run([&] { w.action("air_save_gif")->trigger(); });
    EXPECT_EQ(started, folder);

    // an export that fails (a canvas wider than a GIF can be) is said once, with the file's name
    // and why
    const QString wide = folder + QStringLiteral("/wide.gif");
    // One frame sits at 0 and the other at -70000, so a canvas holding both is wider than 65535
    // pixels.
    w.project()->animationText()->document()->setPlainText(
        QStringLiteral("[Begin Action 1]\n0,0, 0,0, 5\n0,1, -70000,0, 5\n"));
    // The text was changed directly in the document, so the editor's list is rebuilt before an
    // animation is selected from it.
    w.editor->reloadList();
    w.select(0);
    answerFile(wide);
    run([&] { w.action("air_save_gif")->trigger(); });
    ASSERT_EQ(w.prompt.boxes.size(), 1);
    EXPECT_EQ(w.prompt.boxes[0].title, QStringLiteral("Save as animated GIF..."));
    EXPECT_EQ(w.prompt.boxes[0].text,
              QStringLiteral("%1 was not written: its frames span more than 65535 pixels").arg(wide));
    // The failure must not leave an empty or partial file behind.
    EXPECT_FALSE(QFileInfo::exists(wide));

    // an animation without frames asks nothing
    w.prompt.boxes.clear();
    // Adds action 77 at index 1, with no frames.
    w.model()->insert(1, 77);
    w.editor->reloadList();
    w.select(1);
    // No file answer is set up here: the refusal has to come before any dialog, which would
    // otherwise wait for an answer.
    run([&] { w.action("air_save_gif")->trigger(); });
    ASSERT_EQ(w.prompt.boxes.size(), 1);
    EXPECT_EQ(w.prompt.boxes[0].text, QStringLiteral("You can't save an empty animation as GIF."));
}

namespace {

// Two projects: the fixture's (source, actions 0, 200 and 5000) and a second,
// current one holding `destination`.
struct TwoAnimProjects : AnimWindow {
    QProject *source;
    // The order matters: the source is fetched while it is still current, because newProject puts
    // another in its place. The destination text is set before the switch to the animations
    // editor, and its first animation is then made current, so imports land behind it.
    explicit TwoAnimProjects(const QString &destination) {
        source = frame->current();
        frame->newProject();
        QProject *p = frame->current();
        p->animationText()->document()->setPlainText(destination);
        frame->switchEditor(QProjectFileType::AirFile);
        select(0);
    }
};

// Two actions rather than one, so that an import after the first shows up between 7 and 8 and
// can't be mistaken for one added at the end.
const QString twoActions = QStringLiteral("[Begin Action 7]\n1,0, 0,0, 5\n\n[Begin Action 8]\n1,0, 0,0, 5\n");

} // namespace

TEST(AnimationFiles, ImportsFromAnotherProject) {
    // `set` fills in the import dialog, null accepting it untouched. `current` is the index
    // expected afterwards: the first imported animation, which is 1 behind action 7 and 0 in an
    // empty document, or the old index 0 if nothing came in.
    struct Case {
        const char *what;
        QString destination;
        std::function<void(animimport *)> set;
        QString numbers;
        QString message;
        int current;
    } cases[] = {
        {"all, numbers kept, after the current one", twoActions, nullptr, "7 0 200 5000 8",
         "3 animation(s) were imported!", 1},
        {"actions 100 to 199 and 200: a range of numbers", twoActions,
         [](animimport *d) {
             // The bounds are given the wrong way round on purpose: 300 to 100 must be read as 100
             // to 300, which holds 200 but neither 0 nor 5000.
             d->grpFrom->setValue(300);
             d->grpTo->setValue(100);
         },
         "7 200 8", "1 animation(s) were imported!", 1},
        {"renumbered by adding 1000", twoActions,
         [](animimport *d) {
             // The lower bound is left alone, so 0 and 200 are in range, and adding 1000 makes
             // them 1000 and 1200.
             d->grpTo->setValue(300);
             d->reNum->setChecked(true);
             d->addVal->setValue(1000);
         },
         "7 1000 1200 8", "2 animation(s) were imported!", 1},
        {"renumbered to one number", twoActions,
         [](animimport *d) {
             d->grpTo->setValue(300);
             d->reNum->setChecked(true);
             d->addVal->setValue(1000);
             // With `add` off, the value is the new number itself instead of an amount to add: 0
             // and 200 both become 1000, and the duplicate is accepted.
             d->add->setChecked(false);
         },
         "7 1000 1000 8", "2 animation(s) were imported!", 1},
        {"into an empty document", QString(), nullptr, "0 200 5000", "3 animation(s) were imported!", 0},
        {"nothing in the range", twoActions, [](animimport *d) { d->grpFrom->setValue(6000); }, "7 8",
         "No animation imported!", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TwoAnimProjects w(c.destination);
        w.prompt.boxes.clear();
        answer<animimport>(c.set);
        run([&] { w.action("air_import_proj")->trigger(); });
        EXPECT_EQ(numbers(w.model()), c.numbers);
        ASSERT_EQ(w.prompt.boxes.size(), 1);
        EXPECT_EQ(w.prompt.boxes[0].title, QStringLiteral("Import from another project..."));
        EXPECT_EQ(w.prompt.boxes[0].text, c.message);
        EXPECT_EQ(w.model()->currentIndex(), c.current);
    }

    // a whole copy keeps the frames, boxes and blends of the source
    {
        TwoAnimProjects w(twoActions);
        // With just the lower bound set, 200 comes in but 5000 does not, while the untouched
        // dialog above took all three.
        answer<animimport>([](animimport *d) { d->grpFrom->setValue(200); });
        run([&] { w.action("air_import_proj")->trigger(); });
        ASSERT_EQ(numbers(w.model()), QStringLiteral("7 200 8"));
        // (the copy's trailing blank line is the anchor's)
        EXPECT_EQ(w.model()->at(1)->text().trimmed(), w.source->animations()->at(1)->text().trimmed());
        // the whole import is one undo step
        w.undo();
        EXPECT_EQ(numbers(w.model()), QStringLiteral("7 8"));
    }
}

TEST(AnimationFiles, ImportsSomeFramesAndTheirSprites) {
    TwoAnimProjects w(twoActions);
    const int spritesBefore = w.project()->sprites()->count();
    // The destination must start without sprites, or the count of one at the end would not show
    // what the import brought.
    EXPECT_EQ(spritesBefore, 0);
    // Narrows the import to action 200 and, counting from 0, to its frames 1 and 2. With `add` off
    // it arrives as action 9, and `sprs` asks for the sprites as well.
    answer<animimport>([](animimport *d) {
        d->grpFrom->setValue(200);
        d->grpTo->setValue(200);
        d->onlyIdx->setChecked(true);
        d->idxFrom->setValue(1);
        d->idxTo->setValue(2);
        d->reNum->setChecked(true);
        d->addVal->setValue(9);
        d->add->setChecked(false);
        d->sprs->setChecked(true);
    });
    run([&] { w.action("air_import_proj")->trigger(); });
    ASSERT_EQ(numbers(w.model()), QStringLiteral("7 9 8"));
    QAnimation *a = w.model()->at(1);
    ASSERT_EQ(a->frameCount(), 2);
    // frames 1 and 2 of action 200, each with its own boxes
    EXPECT_EQ(a->frameAt(0)->offsetX(), 5);
    EXPECT_EQ(a->frameAt(0)->blend(), int(QAnimationFrame::Addition));
    // An assertion, because the next line uses the pointer and the test must stop here if the
    // frame has no attack boxes.
    ASSERT_TRUE(a->frameAt(0)->hitBoxes(QCollisionBoxes::Attack));
    EXPECT_EQ(a->frameAt(0)->hitBoxes(QCollisionBoxes::Attack)->count(), 1);
    EXPECT_EQ(a->frameAt(1)->flip(), int(QAnimationFrame::Horizontally));
    // the one sprite (10,0) they show came along once, with its axis and picture
    QSprites *sprites = w.project()->sprites();
    ASSERT_EQ(sprites->count(), 1);
    EXPECT_EQ(sprites->at(0)->itemGroup(), 10u);
    EXPECT_EQ(sprites->at(0)->itemIndex(), 0u);
    EXPECT_EQ(QPoint(sprites->at(0)->offsetX(), sprites->at(0)->offsetY()), QPoint(20, 63));
    // Both pictures are brought to one format, since QImage counts images of different formats as
    // unequal even when their colours agree.
    EXPECT_EQ(sprites->at(0)->image(QSpriteImagePalette::Default).convertToFormat(QImage::Format_RGB32),
              figure().convertToFormat(QImage::Format_RGB32));
}

TEST(AnimationFiles, ProjectImportNeedsAnotherProject) {
    AnimWindow w;
    // any dialog that comes up is closed and noted
    bool opened = false;
    // The timer also fires inside a dialog's own event loop, so a dialog opened by mistake is
    // closed and makes the test fail instead of hanging it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&opened] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    watch.start(5);
    // The window holds a single project, which is the destination itself, so the command must
    // refuse with one message before showing its dialog.
    run([&] { w.action("air_import_proj")->trigger(); });
    EXPECT_FALSE(opened);
    ASSERT_EQ(w.prompt.boxes.size(), 1);
    EXPECT_EQ(w.prompt.boxes[0].text, QStringLiteral("You can't import from the destination project!"));
}
