// Every edit command of the sprites editor, run the way the user runs it
// (actions, side-panel fields, dialogs and questions answered by script) on
// the fixture project; after each one the editor's undo brings the archive
// back to what the file holds: sprites, groups, axes, palettes and pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include <functional>

#include "editor/editors/canvas/canvasdialogs.h"
#include "editor/editors/image/imgedit.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/sprites/spralign.h"
#include "editor/editors/canvas/spritedialogs.h"
#include "editor/frame/qprogress.h"
#include "editor/settings/qactionmanager.h"
#include "editor/settings/qiconsetmanager.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-ui/sprites_editor_support.h"

namespace {

using Step = std::function<void(SpritesWindow &, ScriptedPrompt &)>;

// Gives the key as text, so that a failed comparison prints it readably. A position without a
// sprite gives "none", which makes the comparison fail instead of crashing the test.
QString keyAt(const SpritesWindow &w, int i) {
    const QSprite *s = w.sprites()->at(uint(i));
    return s ? QStringLiteral("%1,%2").arg(s->itemGroup()).arg(s->itemIndex()) : QStringLiteral("none");
}

// The fallback lies far away from the axes expected in this file, so a missing sprite fails the
// comparison.
QPoint axisAt(const SpritesWindow &w, int i) {
    const QSprite *s = w.sprites()->at(uint(i));
    return s ? QPoint(s->offsetX(), s->offsetY()) : QPoint(-99999, -99999);
}

// A default QSize is -1 x -1, which no real picture has, so a missing sprite cannot match an
// expected size.
QSize sizeAt(const SpritesWindow &w, int i) {
    const QSprite *s = w.sprites()->at(uint(i));
    return s ? QSize(s->imageProperties().width, s->imageProperties().height) : QSize();
}

// 40 x 30 with five transparent pixels at each border, in the first palette's colours.
QString framedImage() {
    QImage img(40, 30, QImage::Format_Indexed8);
    img.setColorTable(tableOf(spr::rampPal()));
    // Index 0 is the transparent border; the pixels drawn next start at 1, so cropping cuts
    // exactly five pixels from each side and leaves 30 x 20.
    img.fill(0);
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 35; ++x)
            img.scanLine(y)[x] = uchar(1 + (x + y) % 200);
    QDir().mkpath(QStringLiteral("images"));
    const QString path = QStringLiteral("images/framed.png");
    // The function returns a value, and GoogleTest's ASSERT macros work only in functions
    // returning void, so a failed save is reported here and the test carries on.
    EXPECT_TRUE(img.save(path));
    return path;
}

// Runs a command through its action, as a menu or toolbar would. Triggering a disabled action does
// nothing and says nothing, so that state is asserted first. A failed assertion leaves just this
// helper; the calling test goes on.
void trigger(SpritesWindow &w, const char *action) {
    QAction *a = w.action(action);
    ASSERT_TRUE(a) << action;
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
}

// Option 0 decides whether the search text is a regular expression. It is the only option put in
// the map.
QMap<QQuickFindOption, bool> findOptions(bool regExp) {
    QMap<QQuickFindOption, bool> options;
    options[QQuickFindOption(0)] = regExp;
    return options;
}

QString labelTextOf(const SpritesWindow &w) {
    QLabel *label = w.control<QLabel>("spr_sel_lb");
    return label ? label->text() : QString();
}

constexpr auto YesToAll = QUserPrompt::YesToAll;
constexpr auto Discard = QUserPrompt::Discard;

} // namespace

TEST(SpritesEditorCommands, EveryCommandUndoesToTheFile) {
    tarkoModel()->loadDefaults();
    // The reference description is read from the fixture file and not from the window, so the
    // comparisons also confirm that the editor loaded what the file holds.
    const QString fixture = writeSpritesFixture();
    const QString original = describeFile(fixture);
    const QStringList images = writeImages(3);
    const QString framed = framedImage();

    // One command of the table: `start` is made the current position, `run` performs the command,
    // and `check` looks at the result before anything is undone.
    struct Case {
        const char *name;
        int start;
        Step run;
        Step check;
        // Set to false where the archive must end up equal to the file without an undo: a refused
        // delete, a cut that is pasted back, and replacements that are rejected.
        bool changes = true;
    };
    const Case cases[] = {
        {"add with the dialog hidden", 2,
         [&](SpritesWindow &w, ScriptedPrompt &) {
             // The setting does not leak into later cases, because the loop below loads the
             // defaults again before each one.
             tarkoModel()->settings["show_addsprite_dialog"] = false;
             w.editor->files = images;
             trigger(w, "spr_add");
         },
         [](SpritesWindow &w, ScriptedPrompt &p) {
             EXPECT_EQ(w.editor->captions.value(0), QStringLiteral("Add"));
             EXPECT_TRUE(p.boxes.isEmpty());
             // The fixture has 21 sprites. Starting from position 2, the three new ones take 3, 4
             // and 5, and the last of them becomes current.
             ASSERT_EQ(w.sprites()->count(), 24);
             EXPECT_EQ(w.sprites()->currentIndex(), 5);
             EXPECT_EQ(QStringList({keyAt(w, 3), keyAt(w, 4), keyAt(w, 5)}),
                       QStringList({"0,0", "0,1", "0,2"}));
             // The folder of the chosen pictures is remembered as an absolute path.
             EXPECT_EQ(tarkoModel()->settings["spr_path"].toString(),
                       QDir::current().absoluteFilePath("images"));
         }},
        {"add through the dialog, Yes to All on a taken index", 20,
         [&](SpritesWindow &w, ScriptedPrompt &p) {
             w.editor->files = images.mid(0, 2);
             p.answers = {YesToAll};
             // The handler has to be set up before the command is triggered: the trigger does not
             // return until the modal dialog has been closed, so nothing after it could operate
             // the dialog.
             whenModal<AddSpr>([](AddSpr *d) {
                 d->Grp->setValue(10);
                 d->Img->setValue(10);
                 d->OneInc->setChecked(true);
                 d->buttonBox->button(QDialogButtonBox::Ok)->click();
             });
             trigger(w, "spr_add");
         },
         [](SpritesWindow &w, ScriptedPrompt &p) {
             // Yes to All is asked for once and then covers the second file too. Indexes 10 to 14
             // of the group are taken, so the files move on to 15 and 16.
             ASSERT_EQ(p.boxes.size(), 1);
             EXPECT_EQ(p.boxes.first().title, QStringLiteral("Confict"));
             EXPECT_TRUE(
                 p.boxes.first().text.startsWith(QStringLiteral("The index 10 of the group 10 is already")));
             EXPECT_EQ(int(p.boxes.first().buttons),
                       int(QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll |
                           QMessageBox::Discard));
             ASSERT_EQ(w.sprites()->count(), 23);
             EXPECT_EQ(QStringList({keyAt(w, 21), keyAt(w, 22)}), QStringList({"10,15", "10,16"}));
             EXPECT_EQ(w.sprites()->currentIndex(), 22);
         }},
        {"add through the dialog, Discard skips a file", 0,
         [&](SpritesWindow &w, ScriptedPrompt &p) {
             w.editor->files = images;
             // 10,10 and 10,11 are taken: the first file is skipped, the next two kept as numbered
             p.answers = {Discard, QUserPrompt::No, QUserPrompt::No};
             whenModal<AddSpr>([](AddSpr *d) {
                 d->Grp->setValue(10);
                 d->Img->setValue(10);
                 d->buttonBox->button(QDialogButtonBox::Ok)->click();
             });
             trigger(w, "spr_add");
         },
         [](SpritesWindow &w, ScriptedPrompt &p) {
             // The questions are about 10,10 for the first file, 10,10 again for the second,
             // because a discarded file does not use up its number, and 10,11 for the third.
             EXPECT_EQ(p.boxes.size(), 3);
             ASSERT_EQ(w.sprites()->count(), 23);
             EXPECT_EQ(QStringList({keyAt(w, 1), keyAt(w, 2)}), QStringList({"10,10", "10,11"}));
             EXPECT_EQ(w.sprites()->currentIndex(), 2);
         }},
        {"delete after the question", 4,
         [](SpritesWindow &w, ScriptedPrompt &p) {
             p.answers = {QUserPrompt::Yes};
             trigger(w, "spr_delete");
         },
         [](SpritesWindow &w, ScriptedPrompt &p) {
             ASSERT_EQ(p.boxes.size(), 1);
             EXPECT_EQ(p.boxes.first().title, QStringLiteral("Delete"));
             EXPECT_EQ(p.boxes.first().defaultButton, QUserPrompt::Yes);
             EXPECT_EQ(w.sprites()->count(), 20);
             // The sprite behind the deleted one moves up into position 4, and the canvas has to
             // show that sprite and not the one that is gone.
             EXPECT_EQ(keyAt(w, 4), QStringLiteral("0,5"));
             EXPECT_EQ(w.canvas()->currentSprite(), w.sprites()->at(4));
         }},
        {"delete without the question", 20,
         [](SpritesWindow &w, ScriptedPrompt &) {
             tarkoModel()->settings["confirm_delete"] = false;
             trigger(w, "spr_delete");
         },
         [](SpritesWindow &w, ScriptedPrompt &p) {
             EXPECT_TRUE(p.boxes.isEmpty());
             // Deleting the last sprite, at position 20, leaves no successor, so the current
             // position has to step back to 19.
             EXPECT_EQ(w.sprites()->count(), 20);
             EXPECT_EQ(w.sprites()->currentIndex(), 19); // the last one left
         }},
        {"delete refused", 4,
         [](SpritesWindow &w, ScriptedPrompt &p) {
             p.answers = {QUserPrompt::No};
             trigger(w, "spr_delete");
         },
         [](SpritesWindow &w, ScriptedPrompt &) { EXPECT_EQ(w.sprites()->count(), 21); }, false},
        {"change image, cropped, in the sprite's own colours", 1,
         [&](SpritesWindow &w, ScriptedPrompt &p) {
             w.editor->files = QStringList{framed};
             p.answers = {QUserPrompt::Yes};
             trigger(w, "spr_openimg");
         },
         [](SpritesWindow &w, ScriptedPrompt &p) {
             ASSERT_EQ(p.boxes.size(), 1); // the crop question only: the colours are the palette's
             EXPECT_EQ(p.boxes.first().title, QStringLiteral("Crop image"));
             EXPECT_EQ(p.boxes.first().defaultButton, QUserPrompt::No);
             EXPECT_EQ(sizeAt(w, 1), QSize(30, 20));
             EXPECT_EQ(axisAt(w, 1), QPoint(1, -1));
             EXPECT_EQ(w.sprites()->currentIndex(), 1);
         }},
        {"change image of a sprite of the other palette asks for the palette", 9,
         [&](SpritesWindow &w, ScriptedPrompt &p) {
             // The picture carries the colours of the first palette, while sprite 9 uses palette
             // 2,0, so the palette question follows. The crop question is answered with No, which
             // keeps the full 40 x 30.
             w.editor->files = QStringList{framed};
             p.answers = {QUserPrompt::No};
             whenModal<PalDlg>([](PalDlg *d) {
                 EXPECT_EQ(d->pGrp->value(), 2); // the sprite's palette (2,0)
                 EXPECT_EQ(d->pIdx->value(), 0);
                 d->buttonBox->button(QDialogButtonBox::Ok)->click();
             });
             trigger(w, "spr_openimg");
         },
         [](SpritesWindow &w, ScriptedPrompt &) { EXPECT_EQ(sizeAt(w, 9), QSize(40, 30)); }},
        {"the image editor's picture replaces the current sprite", 3,
         [](SpritesWindow &w, ScriptedPrompt &) {
             QImage picture = spr::colourImage(11, 8, 2, QImage::Format_RGB32);
             // Rejecting the palette dialog does not give up the replacement: the picture still
             // goes in, in its own true-colour format.
             whenModal<PalDlg>([](PalDlg *d) { d->reject(); });
             ASSERT_NE(w.editor->imageEditor(), nullptr);
             // Emitting the window's signal delivers the picture to the sprites editor without the
             // image editor having to be opened or operated.
             emit w.editor->imageEditor()->setSprite(picture);
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             EXPECT_EQ(w.sprites()->count(), 21);
             EXPECT_EQ(sizeAt(w, 3), QSize(11, 8));
             EXPECT_EQ(w.sprites()->at(3)->imageProperties().format, quint32(QImage::Format_RGB32));
         }},
        {"duplicate", 6, [](SpritesWindow &w, ScriptedPrompt &) { trigger(w, "spr_duplicate"); },
         [](SpritesWindow &w, ScriptedPrompt &) {
             ASSERT_EQ(w.sprites()->count(), 22);
             EXPECT_EQ(w.sprites()->currentIndex(), 7);
             // The copy refers to the same image record as the sprite it was made from; no second
             // image is stored for it.
             EXPECT_EQ(w.sprites()->at(7)->imageRecord(), w.sprites()->at(6)->imageRecord());
         }},
        {"split the channels of the true-colour sprite", 20,
         [](SpritesWindow &w, ScriptedPrompt &) { trigger(w, "spr_split_channels"); },
         [](SpritesWindow &w, ScriptedPrompt &) {
             // The exact number of channel sprites is left open. What counts is that there are
             // more sprites than before and that an indexed one now stands where the true-colour
             // sprite was.
             EXPECT_GT(w.sprites()->count(), 21);
             EXPECT_EQ(w.sprites()->at(20)->imageProperties().format, quint32(QImage::Format_Indexed8));
         }},
        {"crop the current sprite", 15,
         [](SpritesWindow &w, ScriptedPrompt &) {
             whenModal<SaveItem>([](SaveItem *d) {
                 // The dialog opens with the current sprite as its range, so accepting it
                 // untouched crops that sprite alone.
                 EXPECT_TRUE(d->cur->isChecked());
                 d->accept();
             });
             trigger(w, "spr_crop");
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             EXPECT_EQ(sizeAt(w, 15), QSize(9, 3));
             EXPECT_EQ(axisAt(w, 15), QPoint(-4, 7)); // the axis moves with the cut
             // The neighbour keeps its 13 x 7, which shows that the crop did not spread to the
             // rest of the group.
             EXPECT_EQ(sizeAt(w, 16), QSize(13, 7));
         }},
        {"crop a whole group", 0,
         [](SpritesWindow &w, ScriptedPrompt &) {
             whenModal<SaveItem>([](SaveItem *d) {
                 // The current sprite, at position 0, is not in group 10. The crop must follow the
                 // group number entered here: positions 15 to 19 are cut and sprite 0 keeps its 6
                 // x 5.
                 d->grp->setChecked(true);
                 d->grpNum->setValue(10);
                 d->accept();
             });
             trigger(w, "spr_crop");
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             for (int i = 15; i < 20; ++i)
                 EXPECT_EQ(sizeAt(w, i), QSize(9, 3)) << i;
             EXPECT_EQ(sizeAt(w, 0), QSize(6, 5));
         }},
        {"delete a group", 9,
         [](SpritesWindow &w, ScriptedPrompt &) {
             whenModal<DelGrp>([](DelGrp *d) {
                 // The dialog proposes the group of the current sprite; position 9 lies in group
                 // 5.
                 EXPECT_EQ(d->Grp->value(), 5);
                 d->accept();
             });
             trigger(w, "spr_delete_grp");
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             // Group 5 fills positions 8 to 14, seven sprites, so 21 become 14 and the first
             // sprite of group 10 moves up to position 8. The current position stays at 9 because
             // that position still exists.
             ASSERT_EQ(w.sprites()->count(), 14);
             EXPECT_EQ(keyAt(w, 8), QStringLiteral("10,10"));
             EXPECT_EQ(w.sprites()->currentIndex(), 9);
         }},
        {"rename part of a group", 15,
         [](SpritesWindow &w, ScriptedPrompt &) {
             whenModal<RenGrp>([](RenGrp *d) {
                 // Just the new group and the interval are entered; the group to rename is left as
                 // the dialog offers it for the sprite at 15. Both ends of the interval are
                 // included: 10 and 11 move to group 12, while 10,12 stays.
                 d->Grp_2->setValue(12);
                 d->Intervall->setChecked(true);
                 d->Start->setValue(10);
                 d->End->setValue(11);
                 d->accept();
             });
             trigger(w, "spr_rename_grp");
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             EXPECT_EQ(QStringList({keyAt(w, 15), keyAt(w, 16), keyAt(w, 17)}),
                       QStringList({"12,10", "12,11", "10,12"}));
         }},
        {"the side-panel fields", 2,
         [](SpritesWindow &w, ScriptedPrompt &) {
             // Setting a control's value sends the same change signal as typing it, so each line
             // edits the current sprite and makes its own step in the history.
             w.control<QSpinBox>("spr_grp")->setValue(7);
             w.control<QSpinBox>("spr_num")->setValue(9);
             w.control<QSpinBox>("spr_xaxis")->setValue(11);
             w.control<QSpinBox>("spr_yaxis")->setValue(-5);
             w.control<QCheckBox>("spr_dec_load")->setChecked(true);
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             EXPECT_EQ(keyAt(w, 2), QStringLiteral("7,9"));
             EXPECT_EQ(axisAt(w, 2), QPoint(11, -5));
             EXPECT_EQ(w.sprites()->at(2)->flags(), 1);
             EXPECT_EQ(w.sprites()->undoStack()->index(), 5); // one step each
         }},
        {"moving the sprite by pixels", 2,
         [](SpritesWindow &w, ScriptedPrompt &) {
             // Moving the picture left or up raises the axis, and right or down lowers it. From
             // (2, -2), two left and one right give x = 3, and one up and two down give y = -3.
             for (const char *a : {"spr_pos_left", "spr_pos_left", "spr_pos_up", "spr_pos_right",
                                   "spr_pos_down", "spr_pos_down"})
                 trigger(w, a);
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             EXPECT_EQ(axisAt(w, 2), QPoint(3, -3)); // from (2, -2)
             EXPECT_EQ(w.control<QSpinBox>("spr_xaxis")->value(), 3);
             EXPECT_EQ(w.control<QSpinBox>("spr_yaxis")->value(), -3);
             // Six moves make six steps: neighbouring moves are not merged, so each can be undone
             // alone.
             EXPECT_EQ(w.sprites()->undoStack()->index(), 6);
         }},
        {"aligning the centre with the guides", 0,
         [](SpritesWindow &w, ScriptedPrompt &) { trigger(w, "spr_align_centercenter"); },
         [](SpritesWindow &w, ScriptedPrompt &) {
             // Half of 6 x 5, rounded down, is (3, 2). The two coordinates are written one after
             // the other, which is why the history stands at 2.
             EXPECT_EQ(axisAt(w, 0), QPoint(3, 2)); // 6 x 5, guides at (0, 0)
             EXPECT_EQ(w.sprites()->undoStack()->index(), 2);
         }},
        {"aligning the bottom right with the guides", 10,
         [](SpritesWindow &w, ScriptedPrompt &) { trigger(w, "spr_align_bottomright"); },
         [](SpritesWindow &w, ScriptedPrompt &) { EXPECT_EQ(axisAt(w, 10), QPoint(7, 6)); }},
        {"the alignment tool", 0,
         [](SpritesWindow &w, ScriptedPrompt &) {
             whenModal<SprAlign>([](SprAlign *d) {
                 d->pushButton_5->click(); // select all
                 d->xVal->setValue(5);
                 d->yVal->setValue(-3);
                 d->pushButton->click();   // apply
                 // The trigger below waits for the tool to close, so the script has to close it
                 // after applying.
                 d->pushButton_2->click(); // close
             });
             trigger(w, "spr_align");
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             EXPECT_EQ(axisAt(w, 0), QPoint(5, -3));
             // The shift reaches sprites other than the current one: sprite 10 goes from (3, 4) to
             // (3 + 5, 4 - 3) = (8, 1).
             EXPECT_EQ(axisAt(w, 10), QPoint(8, 1));
             EXPECT_EQ(w.control<QSpinBox>("spr_xaxis")->value(), 5); // shown again after apply
         }},
        // the pasted sprite comes back where it was cut, as it was
        {"cut, then paste", 4,
         [](SpritesWindow &w, ScriptedPrompt &) {
             w.editor->cut();
             ASSERT_EQ(w.sprites()->count(), 20);
             w.editor->paste();
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             ASSERT_EQ(w.sprites()->count(), 21);
             bool found = false;
             // The sprite is looked up by its key, so the check does not depend on a position.
             // `found` catches the case in which no sprite matches and the expectations inside the
             // loop never run.
             for (int i = 0; i < w.sprites()->count(); ++i)
                 if (keyAt(w, i) == QStringLiteral("0,4")) {
                     found = true;
                     EXPECT_EQ(axisAt(w, i), QPoint(4, -4));
                     EXPECT_EQ(sizeAt(w, i), QSize(10, 5));
                 }
             EXPECT_TRUE(found);
             // Cutting and pasting are separate steps, and undoing them one by one passes through
             // the archive without the sprite.
             EXPECT_EQ(w.sprites()->undoStack()->index(), 2);
         },
         false},
        {"replacing the numbers of every match", 0,
         [](SpritesWindow &w, ScriptedPrompt &) { w.editor->replace("^5,", "7", findOptions(true), true); },
         [](SpritesWindow &w, ScriptedPrompt &) {
             // The pattern selects the keys that begin with "5,", and the replacement "7" names
             // just a group, so the indexes stay, including the large 65530.
             EXPECT_EQ(keyAt(w, 8), QStringLiteral("7,0"));
             EXPECT_EQ(keyAt(w, 14), QStringLiteral("7,65530"));
             EXPECT_EQ(keyAt(w, 0), QStringLiteral("0,0"));
         }},
        {"replacing on the current sprite moves to the next match", 8,
         [](SpritesWindow &w, ScriptedPrompt &) {
             w.editor->replace("^5,", ",40", findOptions(true), false);
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             // The replacement ",40" changes just the index. The next match, 5,1, becomes current
             // but keeps its number until the user replaces again.
             EXPECT_EQ(keyAt(w, 8), QStringLiteral("5,40"));
             EXPECT_EQ(keyAt(w, 9), QStringLiteral("5,1"));
             EXPECT_EQ(w.sprites()->currentIndex(), 9);
         }},
        {"a replacement above 16 bits leaves the sprites alone", 0,
         [](SpritesWindow &w, ScriptedPrompt &) {
             // 70000 and 65536 do not fit in 16 bits. In the second call the group 1 would fit,
             // but a replacement is applied as a whole, so 0,1 keeps its group as well.
             w.editor->replace("0,0", "70000,1", findOptions(false), true);
             w.editor->replace("0,1", "1,65536", findOptions(false), true);
         },
         [](SpritesWindow &w, ScriptedPrompt &) {
             EXPECT_EQ(keyAt(w, 0), QStringLiteral("0,0"));
             EXPECT_EQ(keyAt(w, 1), QStringLiteral("0,1"));
             // The index of the stack counts the steps in effect. The count would not do here,
             // because steps undone by earlier cases can remain in the stack for redo.
             EXPECT_EQ(w.sprites()->undoStack()->index(), 0);
         },
         false},
    };

    // One window serves the whole table, so each case also checks that the one before it left no
    // trace in the archive or the history.
    SpritesWindow w(fixture);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Settings, scripted answers, chosen files and recorded captions are reset for each case,
        // so that a case sees just what it set up itself.
        tarkoModel()->loadDefaults();
        ScriptedPrompt prompt;
        w.editor->files.clear();
        w.editor->captions.clear();
        // Stops the whole table if the archive is not the original at this point, because the
        // positions in the cases would no longer mean the same sprites.
        ASSERT_EQ(spr::describe(*w.sprites()), original);
        w.editor->definePos(c.start);
        c.run(w, prompt);
        c.check(w, prompt);
        if (c.changes) {
            // Without this a command that did nothing would pass, since undoing nothing also gives
            // the original.
            EXPECT_NE(spr::describe(*w.sprites()), original);
            EXPECT_TRUE(w.editor->isModified());
        }
        // what the editor shows always belongs to the archive
        const int current = w.sprites()->currentIndex();
        EXPECT_EQ(w.canvas()->currentSprite(), w.sprites()->at(uint(current)));
        w.undoAll();
        EXPECT_EQ(spr::describe(*w.sprites()), original);
        // Undoing can move the current position, so it is read again here; the canvas must not
        // keep a sprite that the undo has removed or replaced.
        EXPECT_EQ(w.canvas()->currentSprite(), w.sprites()->at(uint(w.sprites()->currentIndex())));
    }
}

// Adding pictures shows a progress with the count and the name of each file,
// over the main window, and its Cancel stops the adding before the next file:
// what was added stays, as one step of the history.
TEST(SpritesEditorCommands, AddShowsItsProgressAndCanBeStopped) {
    tarkoModel()->loadDefaults();
    tarkoModel()->settings["show_addsprite_dialog"] = false;
    const QString fixture = writeSpritesFixture();
    const QStringList images = writeImages(3, QStringLiteral("pic"));
    SpritesWindow w(fixture);
    ScriptedPrompt prompt;
    const int before = w.sprites()->count();
    const int steps = w.sprites()->undoStack()->count();

    // The first events the command lets run are those of the progress it shows
    // before the first file: `look` runs then, on the progress (and never once
    // `context` is gone).
    auto atFirstFile = [](QObject *context, std::function<void(QProgress *)> look) {
        // The zero timer fires as soon as events are processed, which first happens inside the
        // command. `look` is captured by value because this helper has returned by then. Without a
        // modal progress the assertion ends the callback before `look` would receive a null
        // pointer.
        QTimer::singleShot(0, context, [look] {
            auto *p = qobject_cast<QProgress *>(QApplication::activeModalWidget());
            ASSERT_NE(p, nullptr) << "no progress shown";
            look(p);
        });
    };

    // all three: the progress counts them over the window and goes away
    QString label;
    int maximum = 0;
    QWidget *over = nullptr;
    QObject looking; // gone before what the look fills
    // Queued before the trigger, because by the time the trigger returns the progress is gone. The
    // values are copied out here and compared later for the same reason.
    atFirstFile(&looking, [&](QProgress *p) {
        label = p->labelText();
        maximum = p->maximum();
        over = p->parentWidget();
    });
    w.editor->files = images;
    trigger(w, "spr_add");
    EXPECT_EQ(w.sprites()->count(), before + 3);
    // The count in the label starts at 1, and the file is shown by its name without the folder.
    EXPECT_EQ(label, QStringLiteral("1 of 3: pic0.png"));
    EXPECT_EQ(maximum, 3);
    EXPECT_EQ(over, w.window);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Three sprites, but one step: the whole adding is undone together.
    EXPECT_EQ(w.sprites()->undoStack()->count(), steps + 1);
    w.undoAll();
    // The second half compares with the same starting count, so the undo must have worked before
    // it begins.
    ASSERT_EQ(w.sprites()->count(), before);

    // cancelled while the first picture is added: it stays, the others are not read
    atFirstFile(&looking, [](QProgress *p) { p->cancel(); });
    w.editor->files = images;
    trigger(w, "spr_add");
    // The cancel arrives while the first picture is in progress. That picture is still finished,
    // and the loop stops before the second.
    EXPECT_EQ(w.sprites()->count(), before + 1);
    // Again one more than at the start, not two: QUndoStack drops the undone step of the first run
    // when the new one is pushed.
    EXPECT_EQ(w.sprites()->undoStack()->count(), steps + 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(prompt.boxes.isEmpty());
    // One undo takes back the stopped adding, so a cancelled command still closes its step in the
    // history.
    w.sprites()->undo();
    EXPECT_EQ(w.sprites()->count(), before);
}

// The image editor window belongs to the sprites editor: its command makes the
// sprites editor current and shows the window over the main window; closing
// the window shows the position the archive has come to meanwhile; the
// configuration and the texts reach the window with the editor's.
TEST(SpritesEditorCommands, ImageEditorWindowFollowsTheEditor) {
    tarkoModel()->loadDefaults();
    tarkoModel()->settings["confirm_close"] = false;
    ScriptedPrompt prompt;
    SpritesWindow w(writeSpritesFixture());
    ImgEdit *window = w.editor->imageEditor();
    ASSERT_NE(window, nullptr);
    // The image editor has the main window as its parent, yet is a window of its own, and it stays
    // hidden until the command asks for it.
    EXPECT_EQ(window->parentWidget(), w.window);
    EXPECT_TRUE(window->isWindow());
    EXPECT_FALSE(window->isVisible());

    // Another editor is made current first, so the command has to bring the sprites editor back
    // itself for the check below to hold.
    w.frame->switchEditor(QProjectFileType::DefFile);
    trigger(w, "spr_edit_img");
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_EQ(w.frame->currentEditorType(), QProjectFileType::SffFile);
    EXPECT_TRUE(window->isVisible());

    // the window moves the archive's position (as its next-sprite command does)
    w.sprites()->setCurrentIndex(7);
    // Moving the archive's position does not update the side panel by itself. This line shows that
    // the scroll bar is behind, so that its value after the close can be credited to the closing.
    EXPECT_NE(w.control<QScrollBar>("spr_sel")->value(), 7);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(w.control<QScrollBar>("spr_sel")->value(), 7);
    EXPECT_EQ(w.canvas()->currentSprite(), w.sprites()->at(7));

    // texts: the window's actions get theirs again with the editors'
    QAction *pen = window->actions()->findAction(QStringLiteral("imgedit_pen"));
    ASSERT_NE(pen, nullptr);
    const QString penText = pen->text();
    EXPECT_FALSE(penText.isEmpty());
    // The text is emptied so that retranslating has to set it again; otherwise the comparison
    // would hold even if the window were passed over.
    pen->setText(QString());
    w.frame->retranslate();
    EXPECT_EQ(pen->text(), penText);

    // icons: an icon set that draws the pen reaches the window's pen action
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("imgedit_icons"));
    // Clears what an earlier run in the same working folder may have left, so the icon set holds
    // just the two files written here.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/iconsets/Plain")));
    QImage dot(16, 16, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(folder + QStringLiteral("/iconsets/Plain/pen.png")));
    QFile map(folder + QStringLiteral("/iconsets/Plain/Iconset.xml"));
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    // The map ties an action's name to a picture file in the same folder. It is closed before the
    // manager is created, so the text is on disk when the set is read.
    map.write("<!DOCTYPE ZWQIconsetML>\n<iconset>\n    <icon name=\"imgedit_pen\" "
              "file=\"pen.png\"/>\n</iconset>\n");
    map.close();
    QIconsetManager icons(folder + QStringLiteral("/iconsets"));
    ASSERT_EQ(QIconsetManager::instance(), &icons);
    icons.apply(QStringLiteral("Plain"), nullptr, true);
    ASSERT_EQ(icons.currentName(), QStringLiteral("Plain"));
    // Choosing the set does not touch the pen action yet. The icon must still be missing here, so
    // that its appearance below comes from applying the configuration.
    EXPECT_TRUE(pen->icon().isNull());
    // Called by name through the meta-object system, which returns false if no such invokable
    // method exists; the assertion catches a renamed one.
    ASSERT_TRUE(QMetaObject::invokeMethod(w.frame, "applyConfig"));
    EXPECT_FALSE(pen->icon().isNull());
}

TEST(SpritesEditorCommands, NewOpenSaveAndSaveAs) {
    tarkoModel()->loadDefaults();
    ScriptedPrompt prompt;
    const QString fixture = writeSpritesFixture();
    const QString original = describeFile(fixture);
    // The braces matter: with round brackets this line would declare a function named w and not
    // create a window. An empty name starts the editor without an archive.
    SpritesWindow w{QString()};

    w.editor->open();                    // no file chosen: nothing opened
    EXPECT_TRUE(prompt.boxes.isEmpty()); // and nothing to discard
    EXPECT_EQ(labelTextOf(w), QStringLiteral("0 / 0"));
    w.editor->archive = fixture;
    trigger(w, "spr_open");
    EXPECT_EQ(spr::describe(*w.sprites()), original);
    // The label counts from one, while positions in the archive count from zero.
    EXPECT_EQ(labelTextOf(w), QStringLiteral("1 / 21"));

    // Save without changes writes nothing
    ASSERT_TRUE(spr::writeFile(fixture, QByteArray("left alone")));
    trigger(w, "spr_save");
    // The file was overwritten behind the editor's back, so the marker text surviving proves that
    // Save did not write.
    EXPECT_EQ(spr::readFile(fixture), QByteArray("left alone"));
    EXPECT_EQ(w.editor->versionAsked, 0);

    // Save after a change writes it under the archive's own name, in its version
    w.editor->definePos(3);
    w.control<QSpinBox>("spr_grp")->setValue(40);
    trigger(w, "spr_save");
    // The file held just the marker text until now, so the complete description shows that the
    // archive was written out whole and needed nothing from the old file.
    EXPECT_EQ(describeFile(fixture), spr::describe(*w.sprites()));
    EXPECT_FALSE(w.sprites()->isModified());
    EXPECT_EQ(w.editor->versionAsked, 0);

    // Save as: a cancelled version question writes nothing; then version 1.01 under a new name
    w.editor->archive = QDir::current().absoluteFilePath(QStringLiteral("copy.sff"));
    // Version 0 stands for a cancelled question. The editor still offers the archive's present
    // version, 2.01, as the choice.
    w.editor->version = 0;
    trigger(w, "spr_saveas");
    EXPECT_EQ(w.editor->versionOffered, quint32(QSprites::Version_201));
    EXPECT_FALSE(QFileInfo::exists(w.editor->archive));
    // version 1.01 wants the sprites of the character palette first: the order dialog asks
    w.editor->version = QSprites::Version_101;
    bool ordered = false;
    whenModal<OrderDlg>([&ordered](OrderDlg *d) {
        ordered = true;
        // Ignore saves without reordering. That keeps the edited sprite at position 3, where it is
        // looked for after reading the file back.
        d->pushButton_2->click(); // Ignore
    });
    trigger(w, "spr_saveas");
    EXPECT_TRUE(ordered);
    // The copy is read into a separate archive, so the checks depend on what was written and not
    // on what the window holds.
    QSprites back(nullptr, 0, false);
    ASSERT_TRUE(back.fromFile(w.editor->archive, true));
    EXPECT_EQ(back.version(), quint32(QSprites::Version_101));
    EXPECT_EQ(back.count(), w.sprites()->count());
    EXPECT_EQ(back.at(3)->itemGroup(), 40u);

    // New asks before dropping changes
    w.control<QSpinBox>("spr_grp")->setValue(41);
    prompt.boxes.clear();
    prompt.answers = {QUserPrompt::No};
    trigger(w, "spr_new");
    EXPECT_EQ(w.sprites()->count(), 21);
    prompt.answers = {QUserPrompt::Yes};
    trigger(w, "spr_new");
    // Both attempts asked once: No kept the 21 sprites, and Yes emptied the archive, the label and
    // the canvas.
    EXPECT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(w.sprites()->count(), 0);
    EXPECT_EQ(labelTextOf(w), QStringLiteral("0 / 0"));
    EXPECT_EQ(w.canvas()->currentSprite(), nullptr);

    // an archive that was never written: Save runs Save as
    w.editor->archive = QDir::current().absoluteFilePath(QStringLiteral("fresh.sff"));
    w.editor->version = QSprites::Version_201;
    w.editor->files = writeImages(1);
    tarkoModel()->settings["show_addsprite_dialog"] = false;
    trigger(w, "spr_add");
    // The question was already counted during Save as above, so the check compares with the number
    // before this Save.
    const int asked = w.editor->versionAsked;
    trigger(w, "spr_save");
    EXPECT_EQ(w.editor->versionAsked, asked + 1);
    EXPECT_TRUE(QFileInfo(w.editor->archive).isFile());
}
