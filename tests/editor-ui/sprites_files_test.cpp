// The sprites editor's file commands: images saved plain and aligned (with
// axis.txt), export and import through a list file, import from another open
// project through its dialog, and the sprite-sheet viewer's hook.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "editor/editors/common/importdialogs.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/sprites/sprsheetdlg.h"
#include "editor/model/pcximage.h"
#include "tests/common/files.h"
#include "tests/common/image_fixtures.h"
#include "tests/common/tool_runner.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-ui/sprites_editor_support.h"

namespace {

// An empty scratch folder under the test's working folder.
QString scratchFolder(const QString &name) {
    // The path is made absolute because the tests compare it with the folder the editor remembers
    // and with the paths quoted in message boxes.
    const QString path = QDir::current().absoluteFilePath(name);
    // Several cases reuse one folder name, so what the previous case left must go first, or the
    // exact file lists checked later would not match. A file left in mode 0444 does not prevent
    // this, since removing it depends on the folder's permissions.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Sorted by name, so the lists it is compared with must be in name order too. Subfolders are left
// out.
QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Sets the next dialog of type T up, then presses OK (or Cancel).
template <class T> void answer(std::function<void(T *)> set, bool ok = true) {
    // This only registers the answer and returns. It has to be called before the action is
    // triggered, because a modal dialog blocks the trigger until something closes it. The closure
    // runs later, hence set and ok are captured by value.
    whenModal<T>([set, ok](T *d) {
        // A null set leaves the dialog as it opened, so the case tests its defaults.
        if (set) set(d);
        if (ok)
            d->accept();
        else
            d->reject();
    });
}

// The assertion ends only this helper, not the calling test, which then goes on and reports its
// own failures as well. Pending events are handled before returning, so callers can check the
// result at once.
void triggerAction(SpritesWindow &w, const char *name) {
    QAction *a = w.action(name);
    ASSERT_TRUE(a) << name;
    a->trigger();
    QApplication::processEvents();
}

// Writes the archive's order as text, one "group,index" per sprite from position from onwards, for
// example "900,0 5,0 5,1". One string comparison thus checks count, numbering and order together.
QString keys(QSprites *sprites, int from = 0) {
    QStringList out;
    for (int i = from; i < sprites->count(); ++i)
        out << QStringLiteral("%1,%2")
                   .arg(sprites->at(uint(i))->itemGroup())
                   .arg(sprites->at(uint(i))->itemIndex());
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each case gets a new window and an emptied folder. The range dialog is answered through
// answer(), the file name comes from the scripted names, and the files found afterwards are the
// result.
TEST(SpriteFiles, SavesImagesByRange) {
    // The model is reached by every test here, and one of them changes a setting in it, so each
    // test begins by loading the defaults.
    tarkoModel()->loadDefaults();
    const QString fixture = writeSpritesFixture();
    struct Case {
        const char *what;
        std::function<void(SaveItem *)> set;
        const char *name;
        QStringList files;
    } cases[] = {
        {"the current sprite under the chosen name", nullptr, "one.png", {"one.png"}},
        {"group 5 from 2 to 4 (those that exist)",
         [](SaveItem *d) {
             // The group alone would select all its sprites; the interval narrows it to indexes 2
             // to 4, both ends included. Each file gets its numbers before the extension, so
             // part.png becomes part_5-2.png and so on.
             d->grp->setChecked(true);
             d->grpNum->setValue(5);
             d->interval->setChecked(true);
             d->start->setValue(2);
             d->end->setValue(4);
         },
         "part.png",
         {"part_5-2.png", "part_5-3.png", "part_5-4.png"}},
        {"the whole group 10 as PCX",
         [](SaveItem *d) {
             // With no interval checked the whole group is saved, including index 20, which does
             // not follow on from 14.
             d->grp->setChecked(true);
             d->grpNum->setValue(10);
         },
         "hit.pcx",
         {"hit_10-10.pcx", "hit_10-11.pcx", "hit_10-12.pcx", "hit_10-13.pcx", "hit_10-14.pcx",
          "hit_10-20.pcx"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the window and therefore destroyed after it, so the scripted answers
        // outlast the window that may ask for them.
        ScriptedPrompt prompt;
        SpritesWindow w(fixture);
        const QString folder = scratchFolder(QStringLiteral("saved"));
        w.editor->names = QStringList{folder + QLatin1Char('/') + QLatin1String(c.name)};
        answer<SaveItem>(c.set);
        triggerAction(w, "spr_saveimg");
        EXPECT_EQ(filesIn(folder), c.files);
        // value(0) gives an empty string when no file question was asked, so the check fails
        // instead of reading past the end of the list.
        EXPECT_EQ(w.editor->captions.value(0), QStringLiteral("Save image... (save)"));
        EXPECT_EQ(
            w.editor->filters.value(0),
            QStringLiteral(
                "Portable Network Graphic (*.png);;Personal Computer eXchange (*.pcx);;Bitmap (*.bmp)"));
        // the folder is remembered for the project and in the settings
        EXPECT_EQ(w.frame->current()->lastPath(QStringLiteral("spr_path")), folder);
        EXPECT_EQ(tarkoModel()->settings["spr_path"].toString(), folder);
    }

    // every file holds its sprite's picture through its palette; PCX files are the program's own
    SpritesWindow w(fixture);
    // The loop used the same folder, so it is emptied again and the count below covers this save
    // alone.
    const QString folder = scratchFolder(QStringLiteral("saved"));
    w.editor->names = QStringList{folder + QStringLiteral("/all.pcx")};
    answer<SaveItem>([](SaveItem *d) { d->all->setChecked(true); });
    triggerAction(w, "spr_saveimg");
    // The 21 files are 8 sprites of group 0, 7 of group 5 and 6 of group 10.
    ASSERT_EQ(filesIn(folder).size(), 21);
    // One sprite from each group: position 0 is in group 0, position 9 is the second sprite of
    // group 5 (positions 8 to 14), and position 20 is the last one of group 10.
    for (int i : {0, 9, 20}) {
        const QSprite *s = w.sprites()->at(uint(i));
        const QString file =
            folder + QStringLiteral("/all_%1-%2.pcx").arg(s->itemGroup()).arg(s->itemIndex());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        // A PCX file begins with the byte 0x0A, so a picture written in another format under the
        // .pcx name fails here.
        EXPECT_EQ(f.read(1), QByteArray("\x0a", 1));
        f.close();
        // Both pictures are brought to RGB32, so the colours seen are compared and not the palette
        // indices or the stored format.
        const QImage back = loadImage(file).convertToFormat(QImage::Format_RGB32);
        const QImage want = s->image(QSpriteImagePalette::Remapped).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(back, want) << i;
    }
    // a cancelled range dialog asks no file name
    w.editor->captions.clear();
    answer<SaveItem>(nullptr, false);
    triggerAction(w, "spr_saveimg");
    EXPECT_TRUE(w.editor->captions.isEmpty());
}

// An image that cannot be saved (the file is write-protected, has a second name, or its folder is
// not there) is said in one box over the window, each with its reason, and its file keeps what it
// held; the others are written.
TEST(SpriteFiles, AnImageThatCannotBeSavedIsSaidWithItsReason) {
    tarkoModel()->loadDefaults();
    const QString fixture = writeSpritesFixture();
    struct Case {
        const char *what;
        const char *action;
        std::function<void(SaveItem *)> set;
        const char *name;    // the name chosen
        const char *refused; // the file that is refused
        const char *reason;  // what the box says of it
        QStringList written; // the files written beside it
    } cases[] = {
        {"the current sprite over a write-protected file",
         "spr_saveimg",
         nullptr,
         "pic.png",
         "pic.png",
         "could not be written: it is write-protected (mode 0444)",
         {}},
        {"group 5 from 2 to 4, one of them a file with a second name",
         "spr_saveimg",
         [](SaveItem *d) {
             // The refused file is the middle one of three, so the test shows that sprites before
             // and after it are still written.
             d->grp->setChecked(true);
             d->grpNum->setValue(5);
             d->interval->setChecked(true);
             d->start->setValue(2);
             d->end->setValue(4);
         },
         "part.png",
         "part_5-3.png",
         "it has other names (2 hard links), which would keep the old file",
         {"part_5-2.png", "part_5-4.png"}},
        {"the current sprite aligned, over a write-protected file",
         "spr_saveimg_aligned",
         nullptr,
         "al.png",
         "al.png",
         "could not be written: it is write-protected (mode 0444)",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompt prompt; // (the axis question takes its default, No)
        SpritesWindow w(fixture);
        const QString folder = scratchFolder(QStringLiteral("refused"));
        const QString refused = folder + QLatin1Char('/') + QLatin1String(c.refused);
        // The target exists with known contents before the save, which lets the test tell a file
        // left alone from one overwritten or cut short. It must be written before the mode is
        // changed below.
        ASSERT_TRUE(tkt::WriteFile(refused.toStdString(), "old"));
        // The expected reason decides how the file is made unsuitable: a text about hard links
        // gives it a second name, any other text takes away its write permission. The name
        // second.png is not among the names being saved, so the save itself does not touch it.
        if (QString(c.reason).contains(QLatin1String("hard links")))
            ASSERT_EQ(::link(QFile::encodeName(refused).constData(),
                             QFile::encodeName(folder + QStringLiteral("/second.png")).constData()),
                      0);
        else
            ASSERT_EQ(::chmod(QFile::encodeName(refused).constData(), 0444), 0);
        w.editor->names = QStringList{folder + QLatin1Char('/') + QLatin1String(c.name)};
        answer<SaveItem>(c.set);
        triggerAction(w, c.action);
        // Only critical boxes are collected, because the aligned save also asks its axis question
        // through the same prompt.
        QStringList errors;
        for (const ScriptedPrompt::Box &b : prompt.boxes)
            if (b.icon == QUserPrompt::Critical) errors << b.title + QStringLiteral(": ") + b.text;
        // Fatal, since the checks below read errors[0].
        ASSERT_EQ(errors.size(), 1) << prompt.boxes.size();
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Save images: 1 image(s) could not be saved:\n")))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(refused)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.reason))) << errors[0].toStdString();
        EXPECT_EQ(tkt::ReadFile(refused.toStdString()), "old");
        // rfind with position 0 can match only at the start, so this checks that the file begins
        // with the PNG signature without searching the rest of it.
        for (const QString &name : c.written)
            EXPECT_TRUE(tkt::ReadFile((folder + QLatin1Char('/') + name).toStdString()).rfind("\x89PNG", 0) ==
                        0)
                << name.toStdString();
    }
}

TEST(SpriteFiles, AlignedImagesShareTheGroupsAxis) {
    tarkoModel()->loadDefaults();
    const QString fixture = writeSpritesFixture();
    // group 0: sprite n is (6 + n) x 5 with its axis at (n, -n), n = 0 .. 7; the
    // common axis is (7, 0), the largest extent beyond it (6, 12)
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "axis.txt written" : "axis.txt declined");
        ScriptedPrompt prompt;
        // Answers the axis question. Both answers must save the same pictures; only axis.txt
        // depends on it.
        prompt.answers = {yes ? QUserPrompt::Yes : QUserPrompt::No};
        SpritesWindow w(fixture);
        const QString folder = scratchFolder(QStringLiteral("aligned"));
        w.editor->names = QStringList{folder + QStringLiteral("/walk.png")};
        // the interval picks the files, not the bounds
        answer<SaveItem>([](SaveItem *d) {
            d->grp->setChecked(true);
            d->grpNum->setValue(0);
            d->interval->setChecked(true);
            d->start->setValue(1);
            d->end->setValue(2);
        });
        triggerAction(w, "spr_saveimg_aligned");
        QStringList want = {"walk_0-1.png", "walk_0-2.png"};
        // Put in front because filesIn() sorts by name and "axis.txt" comes before "walk_0-1.png".
        if (yes) want.prepend(QStringLiteral("axis.txt"));
        EXPECT_EQ(filesIn(folder), want);
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Perfect axis"));
        EXPECT_EQ(prompt.boxes[0].text,
                  QStringLiteral("The axis is X: 7, Y: 0. Do you want to save this information to a file?"));
        EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::No);
        if (yes) {
            QFile axis(folder + QStringLiteral("/axis.txt"));
            ASSERT_TRUE(axis.open(QIODevice::ReadOnly));
            // The file is opened without text translation, so the CR LF between the lines is
            // checked as stored, as is the lack of a line end after the last one.
            EXPECT_EQ(axis.readAll(), QByteArray("X axis: 7\r\nY axis: 0"));
        }
        for (int n : {1, 2}) {
            const QImage img = loadImage(folder + QStringLiteral("/walk_0-%1.png").arg(n));
            // The canvas is 7 + 6 wide and 0 + 12 high, measured over the whole group. Sprites 1
            // and 2 alone would have the common axis (2, -1) with extents 6 and 7 beyond it, and
            // so only 8 x 6.
            EXPECT_EQ(img.size(), QSize(13, 12)) << n;
            // the sprite's top-left pixel lands where its axis meets the common one
            const QSprite *s = w.sprites()->at(uint(w.sprites()->find(0, 0, quint32(n))));
            const QImage own = s->image(QSpriteImagePalette::Remapped);
            // The shift is the common axis minus the sprite's own: (7 - n, 0 - (-n)). Sprite 1
            // thus starts at (6, 1) and sprite 2 at (5, 2).
            EXPECT_EQ(img.pixel(7 - n, 0 + n), own.pixel(0, 0)) << n;
        }
    }
}

TEST(SpriteFiles, ExportAndImportRoundTrip) {
    tarkoModel()->loadDefaults();
    ScriptedPrompt prompt;
    const QString fixture = writeSpritesFixture();
    SpritesWindow w(fixture);
    const QString original = spr::describe(*w.sprites());
    const QString folder = scratchFolder(QStringLiteral("export"));

    // the editor's own list, then the builder's definition file, of group 5 alone
    w.editor->names = QStringList{folder + QStringLiteral("/all.pme"), folder + QStringLiteral("/five.def")};
    // The dialog's defaults export every sprite, which is why the import below adds as many as the
    // archive already holds.
    answer<ExpDlg>(nullptr);
    triggerAction(w, "spr_export");
    answer<ExpDlg>([](ExpDlg *d) {
        // In this dialog the checked allgrp goes with the group number in grp: the list written
        // holds group 5 and no line of group 10.
        d->allgrp->setChecked(true);
        d->grp->setValue(5);
    });
    triggerAction(w, "spr_export");
    EXPECT_EQ(w.editor->filters.value(0),
              QStringLiteral("Pelmora Export (*.pme);;Vandelor Kelbin 2 (*.def)"));
    QFile def(folder + QStringLiteral("/five.def"));
    ASSERT_TRUE(def.open(QIODevice::ReadOnly));
    const QString defText = QString::fromUtf8(def.readAll());
    EXPECT_TRUE(defText.startsWith(QStringLiteral("[Output]"))) << defText.toStdString();
    EXPECT_TRUE(defText.contains(QStringLiteral("5,65530,"))) << defText.toStdString();
    // The line break in front ties the match to the start of a line, where the group stands, so a
    // 10 elsewhere in a line does not count.
    EXPECT_FALSE(defText.contains(QStringLiteral("\n10,"))) << defText.toStdString();

    // into a filled archive after the current sprite, which the first imported one follows
    w.sprites()->setCurrentIndex(3);
    w.editor->names = QStringList{folder + QStringLiteral("/all.pme")};
    triggerAction(w, "spr_import");
    // 21 sprites were there and 21 are added: sprites whose group and index already occur are
    // neither replaced nor skipped.
    EXPECT_EQ(w.sprites()->count(), 42);
    EXPECT_EQ(w.sprites()->currentIndex(), 4);
    // Sections 4 and 5 of the space-separated keys are the first two imported sprites, which must
    // carry the same numbers as the first two of the archive.
    EXPECT_EQ(keys(w.sprites()).section(QLatin1Char(' '), 4, 5),
              keys(w.sprites()).section(QLatin1Char(' '), 0, 1));

    // a cancelled file question changes nothing
    w.editor->names.clear();
    triggerAction(w, "spr_import");
    EXPECT_EQ(w.sprites()->count(), 42);
}

TEST(SpriteFiles, ImportIntoAnEmptyArchive) {
    tarkoModel()->loadDefaults();
    ScriptedPrompt prompt;
    const QString fixture = writeSpritesFixture();
    const QString folder = scratchFolder(QStringLiteral("export"));
    QString original;
    {
        // The exporting window lives only in this block, so the import below works from the file
        // alone.
        SpritesWindow w(fixture);
        original = spr::describe(*w.sprites());
        w.editor->names = QStringList{folder + QStringLiteral("/all.pme")};
        answer<ExpDlg>(nullptr);
        triggerAction(w, "spr_export");
    }
    // read back into an empty archive: the same sprites and palettes; the
    // second imported sprite becomes current
    {
        // The braces matter: with round brackets this line would declare a function that returns a
        // SpritesWindow.
        SpritesWindow empty{QString()};
        empty.editor->names = QStringList{folder + QStringLiteral("/all.pme")};
        triggerAction(empty, "spr_import");
        EXPECT_EQ(empty.editor->filters.last(), QStringLiteral("Pelmora Export (*.pme)"));
        // Compares the full description of both archives, not just the numbering that keys()
        // gives.
        EXPECT_EQ(spr::describe(*empty.sprites()), original);
        EXPECT_EQ(empty.sprites()->currentIndex(), 1);
    }
}

// The first project holds the fixture; the second, current one, a single sprite.
struct TwoSpriteProjects : SpritesWindow {
    QProject *source;
    explicit TwoSpriteProjects(const QString &fixture) : SpritesWindow(fixture) {
        // Has to be read before newProject(), after which current() is the new, second project.
        source = frame->current();
        frame->newProject();
        QRGBPal pal = spr::rampPal(3);
        QSpritePalette *p = sprites()->addRGBPalette(&pal, false, 1, 1);
        // The source has no group 900, and no case renumbers into it, so this sprite can always be
        // told from the imported ones.
        spr::addSprite(*sprites(), 900, 0, 1, 1, p, spr::indexedImage(4, 4, 77));
        frame->switchEditor(QProjectFileType::SffFile);
        // The palette and sprite were added straight to the archive and not through the editor, so
        // the editor is refreshed before a test uses it.
        editor->refresh();
    }
};

TEST(SpriteFiles, ImportsFromAnotherProject) {
    tarkoModel()->loadDefaults();
    const QString fixture = writeSpritesFixture();
    struct Case {
        const char *what;
        std::function<void(sprimport *)> set;
        QString keys; // the destination afterwards
        QStringList texts;
        int firstGroup; // the source group of the first imported sprite
    } cases[] = {
        {"group 7 to 3, numbers kept (the value is ignored)",
         [](sprimport *d) {
             // The ends are given in reverse and are still taken as 3 to 7, a range in which the
             // source has only group 5. Since reNum stays unchecked, the 100 has no effect.
             d->grpFrom->setValue(7);
             d->grpTo->setValue(3);
             d->addVal->setValue(100);
         },
         "900,0 5,0 5,1 5,2 5,3 5,4 5,5 5,65530",
         {"7 sprite(s) were imported!"},
         5},
        {"renumbered by adding 100, indexes 1 to 2",
         [](sprimport *d) {
             // Adding keeps the groups apart: 0 becomes 100 and 5 becomes 105. Group 10 has no
             // index 1 or 2 and gives nothing, which leaves four sprites. The index range is
             // reversed here as well.
             d->reNum->setChecked(true);
             d->addVal->setValue(100);
             d->onlyIdx->setChecked(true);
             d->idxFrom->setValue(2);
             d->idxTo->setValue(1);
         },
         "900,0 100,1 100,2 105,1 105,2",
         {"4 sprite(s) were imported!"},
         0},
        {"renumbered to 100 without adding",
         [](sprimport *d) {
             d->grpFrom->setValue(10);
             d->grpTo->setValue(10);
             d->reNum->setChecked(true);
             d->addVal->setValue(100);
             // Without add the value replaces the group, so 10 becomes 100 and not 110.
             d->add->setChecked(false);
         },
         "900,0 100,10 100,11 100,12 100,13 100,14 100,20",
         {"6 sprite(s) were imported!"},
         10},
        // an archive holds groups up to 65535: larger ones are refused and said so
        {"a sum beyond 65535",
         [](sprimport *d) {
             // The limit itself is allowed: 5 + 65530 = 65535 goes in with all 7 sprites, while 10
             // + 65530 = 65540 is too large and the 6 sprites of group 10 are refused. One refused
             // group does not stop the rest.
             d->grpFrom->setValue(5);
             d->grpTo->setValue(10);
             d->reNum->setChecked(true);
             d->addVal->setValue(65530);
         },
         "900,0 65535,0 65535,1 65535,2 65535,3 65535,4 65535,5 65535,65530",
         {"6 sprite(s) not imported: the new group would be larger than 65535.",
          "7 sprite(s) were imported!"},
         5},
        {"nothing in the range",
         [](sprimport *d) { d->grpFrom->setValue(60000); },
         "900,0",
         {"No sprite imported!"},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompt prompt;
        TwoSpriteProjects w(fixture);
        answer<sprimport>(c.set);
        triggerAction(w, "spr_import_proj");
        EXPECT_EQ(keys(w.sprites()), c.keys);
        QStringList texts;
        for (const ScriptedPrompt::Box &b : prompt.boxes)
            texts << b.text;
        // The order counts too: the box about refused sprites comes before the one with the number
        // imported.
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(prompt.boxes.value(0).title, QStringLiteral("Import..."));
        // The case that imports nothing leaves only the project's own sprite, so there is no
        // position 1 to look at.
        if (w.sprites()->count() > 1) {
            // the first imported sprite is current, with the source's axis and picture
            EXPECT_EQ(w.sprites()->currentIndex(), 1);
            const QSprite *made = w.sprites()->at(1);
            // The imported sprite may have a new group, but its index is kept. It is therefore
            // looked up by the case's source group and its own index: 100,1 of the second case is
            // 0,1 in the source.
            const QSprite *from = w.source->sprites()->at(
                uint(w.source->sprites()->find(0, quint32(c.firstGroup), made->itemIndex())));
            EXPECT_EQ(QPoint(made->offsetX(), made->offsetY()), QPoint(from->offsetX(), from->offsetY()));
            EXPECT_EQ(made->image(QSpriteImagePalette::Default).convertToFormat(QImage::Format_RGB32),
                      from->image(QSpriteImagePalette::Default).convertToFormat(QImage::Format_RGB32));
            // the whole import is one undo step
            w.editor->undo();
            // A single undo must remove all the imported sprites, up to seven of them, and leave
            // the project's own.
            EXPECT_EQ(keys(w.sprites()), QStringLiteral("900,0"));
        }
    }
}

TEST(SpriteFiles, ProjectImportNeedsTwoProjectsAndTheSheetViewerOpens) {
    tarkoModel()->loadDefaults();
    const QString fixture = writeSpritesFixture();
    ScriptedPrompt prompt;
    SpritesWindow w(fixture);
    // any dialog that comes up is closed and noted
    bool opened = false;
    {
        // whenModal() is for a dialog that is expected, and here none should come. The timer also
        // fires inside a dialog's own event loop, so a dialog opened by mistake is closed and
        // noted instead of blocking the test. The block ends the timer before the sheet viewer
        // opens below, which it would otherwise close.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&opened] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = true;
                d->reject();
            }
        });
        watch.start(5);
        triggerAction(w, "spr_import_proj");
    }
    EXPECT_FALSE(opened);
    // With one project open, the destination is the only possible source, so a warning takes the
    // place of the dialog.
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("You can't import from the destination project!"));

    // the sheet viewer opens on the main window and changes nothing
    const QString before = keys(w.sprites());
    QWidget *parent = nullptr;
    whenModal<SprSheetDlg>([&parent](SprSheetDlg *d) {
        // The parent is read while the dialog is open, because the dialog may no longer exist once
        // the action returns.
        parent = d->parentWidget();
        d->reject();
    });
    triggerAction(w, "spr_import_sheet");
    EXPECT_EQ(parent, w.window);
    EXPECT_EQ(keys(w.sprites()), before);
}

TEST(SpriteFiles, TheProjectImportDialog) {
    tarkoModel()->loadDefaults();
    TwoSpriteProjects w{QString()};
    // The dialog is built directly and never shown; its fields are set and options() is read as it
    // would be after OK.
    sprimport d(nullptr, w.frame->current());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Import from another project"));
    // Two projects are open, but the one passed in is the destination and is not offered as a
    // source.
    ASSERT_EQ(d.projList->count(), 1);
    // group, index and value stop at what an archive holds
    for (QSpinBox *s : {d.grpFrom, d.grpTo, d.idxFrom, d.idxTo, d.addVal, d.pGrp, d.pIdx})
        EXPECT_EQ(s->maximum(), 65535) << s->objectName().toStdString();
    ASSERT_EQ(d.pal->count(), 3);
    EXPECT_EQ(d.pal->itemText(1), QStringLiteral("Force the specified palette (adapt the image)"));
    d.pal->setCurrentIndex(2);
    d.pGrp->setValue(4);
    d.pIdx->setValue(7);
    const SprImportResult r = d.options();
    // Nothing was selected in the list, so its single entry counts as chosen from the start.
    EXPECT_EQ(r.project, w.source);
    // The mode is not the position in the combo box: the third entry, at position 2, gives mode 3.
    EXPECT_EQ(r.paletteMode, 3);
    EXPECT_EQ(r.paletteGroup, 4);
    EXPECT_EQ(r.paletteIndex, 7);
}

// A picture of each PNG colour type (grey, palette, RGB, with a transparent
// colour, with alpha, 1 to 16 bits) added in the sprites editor becomes the
// same kind of sprite as the archive builder makes of it: palette and grey
// pictures indexed (the same indices), RGB ones 24-bit, those with alpha 32-bit.
TEST(SpriteFiles, AddedPicturesBecomeTheSpritesTheBuilderMakes) {
    ScriptedPrompt prompt;
    tarkoModel()->loadDefaults();
    // Nothing in this test answers a dialog, so adding must go through without one for each
    // picture.
    tarkoModel()->settings["show_addsprite_dialog"] = false;
    const QString folder = scratchFolder("kinds");
    const struct {
        const char *name;
        // These are the colour type numbers of the PNG format: 0 grey, 2 RGB, 3 palette, 4 grey
        // with alpha, 6 RGB with alpha.
        int colourType, bitDepth;
        bool transparent;
    } pictures[] = {
        {"grey1", 0, 1, false},        {"grey4", 0, 4, false},         {"grey8", 0, 8, false},
        {"grey16", 0, 16, false},      {"palette1", 3, 1, false},      {"palette4", 3, 4, false},
        {"palette8", 3, 8, false},     {"palette8-alpha", 3, 8, true}, {"rgb8", 2, 8, false},
        {"rgb8-key", 2, 8, true},      {"rgb16", 2, 16, false},        {"greyalpha8", 4, 8, false},
        {"greyalpha16", 4, 16, false}, {"rgba8", 6, 8, false},         {"rgba16", 6, 16, false},
    };
    QStringList files;
    std::string def = "[Output]\nfilename = built.sff\n[Sprite]\n";
    int n = 0;
    for (const auto &p : pictures) {
        // numbered, so that the files are added in this order however the editor sorts them
        const QString name = QStringLiteral("%1-%2.png").arg(n, 2, 10, QLatin1Char('0')).arg(p.name);
        const QString file = folder + "/" + name;
        tkt::WritePNGOfType(file.toStdString(), 7, 5, p.colourType, p.bitDepth, unsigned(n + 1),
                            p.transparent);
        // The line names the picture by its bare file name, which works because the tool is run in
        // this folder. The increment comes last, so the file number, the sprite index and the
        // position in pictures agree, and n ends as the number of pictures.
        def += "0," + std::to_string(n++) + ", " + name.toStdString() + ", 0, 0\n";
        files << file;
    }
    ASSERT_TRUE(tkt::WriteFile(folder.toStdString() + "/built.def", def));
    const tkt::ToolRun run = tkt::RunTool("kelbin2", {"built.def"}, folder.toStdString());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    QSprites built(nullptr, 0, false);
    ASSERT_TRUE(built.fromFile(folder + "/built.sff", true));
    // Both counts are fatal checks, since the loop below reads sprite i from each archive.
    ASSERT_EQ(built.count(), n);

    SpritesWindow w{QString()};
    w.editor->files = files;
    triggerAction(w, "spr_add");
    ASSERT_EQ(w.sprites()->count(), n);
    // Gives the bits per pixel of the three formats expected here, and 0 for any other.
    auto depth = [](const QImage &image) {
        return image.format() == QImage::Format_Indexed8 ? 8
               : image.format() == QImage::Format_RGB32  ? 24
               : image.format() == QImage::Format_ARGB32 ? 32
                                                         : 0;
    };
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(pictures[i].name);
        const QImage made = w.sprites()->at(uint(i))->image(0);
        const QImage want = built.at(uint(i))->image(0);
        ASSERT_EQ(made.size(), want.size());
        EXPECT_EQ(depth(made), depth(want));
        // Both depths are tested again because a mismatch above does not end the loop, and reading
        // one byte per pixel makes sense only for indexed pictures.
        if (depth(made) == 8 && depth(want) == 8) {
            for (int y = 0; y < made.height(); ++y) {
                // Only width() bytes are compared: QImage pads each row to a multiple of four
                // bytes, so a row of 7 pixels takes 8, and the value of the last byte means
                // nothing.
                EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(made.constScanLine(y)), made.width()),
                          QByteArray(reinterpret_cast<const char *>(want.constScanLine(y)), want.width()))
                    << "row " << y;
            }
        }
    }
    EXPECT_TRUE(prompt.boxes.isEmpty()) << prompt.boxes.value(0).text.toStdString();
}
