// The palettes panel over the sprites editor's fixture archive (palettes (1,1)
// and (2,0)): showing and stepping, the list commands with their questions and
// undo, palette files, giving the palette to sprites, and its two dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>

#include <cstring>

#include "editor/editors/sprites/palettedialogs.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/common/shareddialogs.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-ui/sprites_editor_support.h"

namespace {

// Gives a reference into the model's settings, so assigning to the result changes the setting for
// every user of the model. ~PalettesWindow puts the defaults back.
QVariant &setting(const char *key) {
    return tarkoModel()->settings[QString::fromLatin1(key)];
}

// A sprites window over a freshly written fixture, with the palettes panel active. The defaults
// are loaded before the panel is activated and again at the end, because the settings live in the
// shared model and outlast the window.
struct PalettesWindow : SpritesWindow {
    PalettesWindow() : SpritesWindow(writeSpritesFixture()) {
        tarkoModel()->loadDefaults();
        palettes->activate(true);
    }
    ~PalettesWindow() { tarkoModel()->loadDefaults(); }
    QString posText() const { return control<QLabel>("pal_sel_lb")->text(); }
    int position() const { return sprites()->currentPalette(); }
    // Moves the scroll bar as a user would, and the panel follows its signal. QScrollBar sends
    // none when the value stays the same, so showing the position it already has does nothing.
    void show(int index) const { control<QScrollBar>("pal_sel")->setValue(index); }
    // "g,n" of every palette, in list order.
    QStringList ids() const {
        QStringList out;
        for (int i = 0; i < sprites()->paletteCount(); ++i)
            out << QStringLiteral("%1,%2")
                       .arg(sprites()->paletteAt(uint(i))->itemGroup())
                       .arg(sprites()->paletteAt(uint(i))->itemIndex());
        return out;
    }
    // Palettes (7,k) appended until there are `count`.
    void fill(int count) {
        // Starts at the present count, so after the two fixture palettes the first one added is
        // (7,2), and the number of each added palette equals its place in the list. Nothing is
        // added when there are enough.
        for (int k = sprites()->paletteCount(); k < count; ++k) {
            QRGBPal p = spr::rampPal(k * 3);
            sprites()->addRGBPalette(&p, false, 7, k);
        }
        // The palettes went straight into the archive, so the panel has to be refreshed before
        // show() can reach them.
        palettes->refresh();
    }
};

// Writes an ACT file of the palette (entry 255 first).
QString writeAct(const QString &name, const QRGBPal &pal) {
    // QRGBPalette works on a table it may change, so it gets a copy of the const argument.
    QRGBPal copy = pal;
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(QRGBPalette(&copy).toFile(name));
    return QDir::current().absoluteFilePath(name);
}

QString writeJunk(const QString &name) {
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The first line is the right signature of a JASC palette but the rest is not, so the file
    // opens normally and fails only when it is read as a palette. The file is closed on return,
    // before the caller uses its path.
    f.write("JASC-PAL\r\nnot a palette\r\n");
    return QDir::current().absoluteFilePath(name);
}

bool sameColours(const QSpritePalette *p, const QRGBPal &pal) {
    // Compares the whole table byte by byte, alpha included. A palette without a colour table
    // counts as different.
    return p->rgbPalette() && std::memcmp(p->rgbPalette(), &pal, sizeof pal) == 0;
}

} // namespace

TEST(PalettesEditor, ShowsStepsAndFollowsTheScrollBar) {
    PalettesWindow w;
    w.show(1);
    // The text counts from 1 while position() and show() count from 0.
    EXPECT_EQ(w.posText(), "2 / 2");
    EXPECT_EQ(w.control<QSpinBox>("pal_grp")->value(), 2);
    EXPECT_EQ(w.palettes->currentPalette(), w.sprites()->paletteAt(1));
    EXPECT_EQ(w.palettes->view()->colorCount(), 32) << "the 32-colour palette shows 32 cells";
    // next on the last palette keeps it
    w.action("pal_next")->trigger();
    // Stepping stops at the end of the list and does not wrap to the first palette.
    EXPECT_EQ(w.position(), 1);
    w.action("pal_prev")->trigger();
    EXPECT_EQ(w.posText(), "1 / 2");
    EXPECT_EQ(w.palettes->view()->colorCount(), 256);
    // a group change while the panel shows a palette does not renumber it
    EXPECT_EQ(w.ids(), QStringList({"1,1", "2,0"}));
    // the user's change renumbers with one undo step
    w.control<QSpinBox>("pal_grp")->setValue(4);
    EXPECT_EQ(w.ids(), QStringList({"4,1", "2,0"}));
    w.undoAll();
    EXPECT_EQ(w.ids(), QStringList({"1,1", "2,0"}));
}

TEST(PalettesEditor, GroupStepsAndTheirTexts) {
    PalettesWindow w;
    w.fill(5); // (1,1) (2,0) (7,2) (7,3) (7,4)
    w.show(0);
    // From (1,1) the next group starts at (2,0), position 1, and the one after that at (7,2),
    // position 2.
    w.action("pal_next_grp")->trigger();
    EXPECT_EQ(w.position(), 1);
    w.action("pal_next_grp")->trigger();
    EXPECT_EQ(w.position(), 2);
    w.show(4);
    // From (7,4) it passes over (7,3) and (7,2), which belong to the same group, and lands on
    // (2,0).
    w.action("pal_prev_grp")->trigger();
    EXPECT_EQ(w.position(), 1);
    EXPECT_EQ(w.action("pal_next_grp")->text(), "Next group");
    EXPECT_EQ(w.action("pal_prev_grp")->text(), "Previous group");
}

TEST(PalettesEditor, DeleteAsksAndShowsThePaletteThatTookItsPlace) {
    PalettesWindow w;
    ScriptedPrompt prompt;
    w.fill(4);
    w.show(3);
    // The scripted prompt answers in place of the user and keeps every question in boxes, so the
    // number of boxes tells whether a question was asked.
    prompt.answers = {QUserPrompt::No};
    w.action("pal_delete")->trigger();
    EXPECT_EQ(w.sprites()->paletteCount(), 4);
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].text, "Do you really want to delete the palette?");
    prompt.answers = {QUserPrompt::Yes};
    w.action("pal_delete")->trigger();
    // The last of four palettes, position 3, was deleted. That position no longer exists, so the
    // panel falls back to position 2 of the three left.
    EXPECT_EQ(w.posText(), "3 / 3") << "the new last palette, not 0 / 0";
    // without confirm_delete no question
    setting("confirm_delete") = false;
    w.show(0);
    w.action("pal_delete")->trigger();
    // Still the two questions from before: with confirm_delete off the palette goes without a
    // third one.
    EXPECT_EQ(prompt.boxes.size(), 2);
    // Position 0 was (1,1). The palettes behind it move up, so the panel stays at position 0 and
    // now shows (2,0).
    EXPECT_EQ(w.ids(), QStringList({"2,0", "7,2"}));
    EXPECT_EQ(w.posText(), "1 / 2");
}

// Clear removes everything only after the question, and one undo gives back
// every palette and every sprite's link.
TEST(PalettesEditor, ClearAsksAndIsOneUndoStep) {
    PalettesWindow w;
    ScriptedPrompt prompt;
    const QSpritePalette *first = w.sprites()->paletteAt(0);
    // The links are kept as palette indexes, with -1 for a sprite without one, so that they can be
    // compared after the undo even if it brings the palettes back as other objects.
    QList<int> links;
    for (int i = 0; i < w.sprites()->count(); ++i)
        links << (w.sprites()->at(uint(i))->palette() ? w.sprites()->at(uint(i))->palette()->index() : -1);
    prompt.answers = {QUserPrompt::No};
    w.action("pal_clear")->trigger();
    EXPECT_EQ(w.sprites()->paletteCount(), 2);
    // The same object as before, so after No the palettes were not removed and built again.
    EXPECT_EQ(w.sprites()->paletteAt(0), first);
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, "Delete palette");

    prompt.answers = {QUserPrompt::Yes};
    w.action("pal_clear")->trigger();
    EXPECT_EQ(w.sprites()->paletteCount(), 0);
    EXPECT_EQ(w.posText(), "0 / 0");
    // Each sprite must lose its link together with the palettes, or it would point to a palette
    // that is no longer in the archive.
    for (int i = 0; i < w.sprites()->count(); ++i)
        EXPECT_EQ(w.sprites()->at(uint(i))->palette(), nullptr);
    w.editor->undo();
    // Asserted because the checks below read palette 0 and are meaningless unless both palettes
    // are back.
    ASSERT_EQ(w.ids(), QStringList({"1,1", "2,0"}));
    for (int i = 0; i < w.sprites()->count(); ++i) {
        SCOPED_TRACE(i);
        const QSpritePalette *p = w.sprites()->at(uint(i))->palette();
        EXPECT_EQ(p ? p->index() : -1, links[i]);
    }
    EXPECT_TRUE(sameColours(w.sprites()->paletteAt(0), spr::rampPal()));
}

TEST(PalettesEditor, AddsFromFilesAfterTheCurrentPalette) {
    PalettesWindow w;
    ScriptedPrompt prompt;
    w.fill(10);
    w.show(4);
    // The panel takes these paths as the user's choice of files, so no file dialog has to be
    // operated.
    for (int i = 0; i < 3; ++i)
        w.palettes->files << writeAct(QStringLiteral("add%1.act").arg(i), spr::rampPal(100 + i));
    // Without this dialog the panel picks group and number itself, which puts the new palettes in
    // group 0.
    setting("show_addpalette_dialog") = false;
    // Yes to the question means adding from files, No means adding an empty palette.
    prompt.answers = {QUserPrompt::Yes};
    w.action("pal_add")->trigger();
    ASSERT_EQ(w.sprites()->paletteCount(), 13);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The current palette is at 4, so the three files land at 5, 6 and 7 in the order they
        // were listed.
        EXPECT_TRUE(sameColours(w.sprites()->paletteAt(uint(5 + i)), spr::rampPal(100 + i)));
        EXPECT_EQ(w.sprites()->paletteAt(uint(5 + i))->itemGroup(), 0u);
    }
    // The last palette added becomes the current one: 4 + 3 = 7.
    EXPECT_EQ(w.position(), 7);
    // an empty palette on No goes right after the current one and becomes current
    prompt.answers = {QUserPrompt::No};
    w.action("pal_add")->trigger();
    EXPECT_EQ(w.position(), 8);
    EXPECT_EQ(w.sprites()->paletteCount(), 14);
    EXPECT_EQ(w.sprites()->paletteAt(8)->itemGroup(), 0u);
    // Group 0 was empty at first and the three files took the numbers up to 2, so the empty
    // palette gets 3.
    EXPECT_EQ(w.sprites()->paletteAt(8)->itemIndex(), 3u) << "one more than the highest number of group 0";
}

TEST(PalettesEditor, AddNumbersByTheDialog) {
    struct Case {
        // Steps of 1 when set, else of 10: three files starting at number 0 get 0, 1, 2 or 0, 10,
        // 20.
        bool oneInc;
        bool reversed;
        QStringList ids;
    };
    const Case cases[] = {
        {false, false, {"3,0", "3,10", "3,20"}},
        {true, true, {"3,0", "3,1", "3,2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oneInc);
        PalettesWindow w;
        ScriptedPrompt prompt;
        for (int i = 0; i < 3; ++i)
            w.palettes->files << writeAct(QStringLiteral("num%1.act").arg(i), spr::rampPal(60 + i));
        // The panel hands each dialog it would open to this function, which fills in the fields
        // and returns the result code in the user's place. Any dialog other than AddPal is
        // rejected.
        w.palettes->dialogs = [&c](QDialog *d) {
            auto *add = qobject_cast<AddPal *>(d);
            if (!add) return int(QDialog::Rejected);
            add->findChild<QSpinBox *>("Grp")->setValue(3);
            add->findChild<QSpinBox *>("Num")->setValue(0);
            (c.oneInc ? add->findChild<QRadioButton *>("OneInc") : add->findChild<QRadioButton *>("TenInc"))
                ->setChecked(true);
            add->findChild<QCheckBox *>("rev")->setChecked(c.reversed);
            return int(QDialog::Accepted);
        };
        // Makes the last fixture palette current, so the new ones follow it at positions 2 to 4.
        w.show(1);
        prompt.answers = {QUserPrompt::Yes};
        w.action("pal_add")->trigger();
        // Leaves out the two fixture palettes, (1,1) and (2,0).
        EXPECT_EQ(w.ids().mid(2), c.ids);
        QRGBPal expected = spr::rampPal(60);
        // The option turns round the colours inside each palette, not the order of the files:
        // position 2 still comes from the first file, with its colours reversed.
        if (c.reversed) QRGBPalette(&expected).reverse(nullptr, true);
        EXPECT_TRUE(sameColours(w.sprites()->paletteAt(2), expected));
        EXPECT_EQ(w.position(), 4);
    }
}

// An unreadable palette file is never added nor written into the current
// palette: the user is told which file, and a batch says how many failed.
TEST(PalettesEditor, UnreadablePaletteFilesChangeNothing) {
    PalettesWindow w;
    ScriptedPrompt prompt;
    setting("show_addpalette_dialog") = false;
    const QString bad = writeJunk("broken.pal");
    const QString good = writeAct("good.act", spr::rampPal(77));

    w.palettes->files = QStringList{bad};
    prompt.answers = {QUserPrompt::Yes};
    w.action("pal_add")->trigger();
    EXPECT_EQ(w.sprites()->paletteCount(), 2);
    // The question whether to add from files, then the message that names the file.
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_TRUE(prompt.boxes[1].text.contains("broken.pal")) << prompt.boxes[1].text.toStdString();

    w.palettes->files = QStringList{bad, good};
    // Emptied so that the count below covers this batch alone.
    prompt.boxes.clear();
    prompt.answers = {QUserPrompt::Yes};
    w.action("pal_add")->trigger();
    // The unreadable file does not stop the batch; the good one after it is still added.
    EXPECT_EQ(w.sprites()->paletteCount(), 3);
    // The good file sits at position 1, right behind palette 0, which was current. This pushes
    // (2,0) to position 2.
    EXPECT_TRUE(sameColours(w.sprites()->paletteAt(1), spr::rampPal(77)));
    // The question, the message about broken.pal and the summary, in that order.
    ASSERT_EQ(prompt.boxes.size(), 3);
    EXPECT_EQ(prompt.boxes.last().text, "1 of 2 failed");

    // Change... with an unreadable file leaves the colours and the history alone
    w.show(0);
    // Taken before the failed change, so that an undo step pushed without any effect would show up
    // as well.
    const int steps = w.sprites()->undoStack()->count();
    w.palettes->files = QStringList{bad};
    w.action("pal_open")->trigger();
    EXPECT_TRUE(sameColours(w.sprites()->paletteAt(0), spr::rampPal()));
    EXPECT_EQ(w.sprites()->undoStack()->count(), steps);
    // and with a good one the colours change, the count becomes 256, in two steps
    w.show(2);
    w.palettes->files = QStringList{good};
    w.action("pal_open")->trigger();
    EXPECT_TRUE(sameColours(w.sprites()->paletteAt(2), spr::rampPal(77)));
    EXPECT_EQ(w.sprites()->paletteAt(2)->colorCount(), 256u);
}

TEST(PalettesEditor, SavesTheCurrentPaletteOrARange) {
    PalettesWindow w;
    w.fill(4);
    // Together with the fixture's (2,0), group 2 now has the numbers 0, 3 and 9.
    for (quint32 n : {3u, 9u}) {
        QRGBPal p = spr::rampPal(int(n));
        w.sprites()->addRGBPalette(&p, false, 2, qint32(n));
    }
    w.palettes->refresh();
    // Removes what an earlier run may have left, since the test compares the complete list of
    // files.
    QDir("saved").removeRecursively();
    QDir().mkpath("saved");
    // For a range this name is only the pattern: the group and number go before the suffix, so
    // (2,3) is written to pal_2-3.act.
    w.palettes->saveFile = QDir::current().absoluteFilePath("saved/pal.act");
    w.palettes->dialogs = [](QDialog *d) {
        auto *range = qobject_cast<SaveItem *>(d);
        if (!range) return int(QDialog::Rejected);
        range->grp->setChecked(true);
        range->grpNum->setValue(2);
        // The interval goes by the palettes' numbers within the group, not by their places in the
        // list: 0 to 5 takes in 0 and 3.
        range->interval->setChecked(true);
        range->start->setValue(0);
        range->end->setValue(5);
        return int(QDialog::Accepted);
    };
    w.action("pal_save")->trigger();
    QStringList written = QDir("saved").entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(written, QStringList({"pal_2-0.act", "pal_2-3.act"})) << "(2,9) is outside the interval";
    QRGBPal back;
    ASSERT_TRUE(QRGBPalette(&back).fromFile("saved/pal_2-0.act"));
    // An ACT file holds three bytes for a colour and no alpha, so only the RGB part can be
    // compared.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(back[i].toRGB(), spr::smallPal()[i].toRGB()) << i;

    // the current palette as one file
    QDir("saved").removeRecursively();
    QDir().mkpath("saved");
    // The dialog is accepted just as it opens, without a group, so only the palette shown is
    // saved, under the exact name chosen. A result of 0 is QDialog::Rejected.
    w.palettes->dialogs = [](QDialog *d) { return qobject_cast<SaveItem *>(d) ? int(QDialog::Accepted) : 0; };
    w.show(0);
    w.action("pal_save")->trigger();
    EXPECT_EQ(QDir("saved").entryList(QDir::Files), QStringList({"pal.act"}));
}

TEST(PalettesEditor, GridEditsAreArchiveUndoSteps) {
    PalettesWindow w;
    ScriptedPrompt prompt;
    w.show(0);
    const int steps = w.sprites()->undoStack()->count();
    // set the colour of the selected cells through the colour dialog
    w.palettes->view()->selectionMask()[3] = 1;
    w.palettes->view()->selectionMask()[5] = 1;
    // The panel takes this as the colour dialog's result.
    w.palettes->colour = QColor(1, 2, 3, 200);
    w.action("pal_set_color")->trigger();
    const QRGBPal *now = w.sprites()->paletteAt(0)->rgbPalette();
    EXPECT_EQ((*now)[3], QRGBAColor(1, 2, 3, 200));
    EXPECT_EQ((*now)[5], QRGBAColor(1, 2, 3, 200));
    // Two cells were coloured, yet the archive gets a single step.
    EXPECT_EQ(w.sprites()->undoStack()->count(), steps + 1);
    // exchanging the two selected colours writes the palette again
    w.palettes->view()->palette()->setColor(5, QRGBAColor(9, 9, 9));
    w.action("pal_switch_color")->trigger();
    // The table is fetched from the archive again rather than read through `now`, which was taken
    // before these edits.
    EXPECT_EQ((*w.sprites()->paletteAt(0)->rgbPalette())[3], QRGBAColor(9, 9, 9));
    // the grid's own history steps back through the archive
    w.action("pal_undo")->trigger();
    EXPECT_EQ((*w.sprites()->paletteAt(0)->rgbPalette())[3], QRGBAColor(1, 2, 3, 200));
    // From here the archive's own undo stack is used, and it leads back to the fixture's colours.
    w.undoAll();
    EXPECT_TRUE(sameColours(w.sprites()->paletteAt(0), spr::rampPal()));
    // the colour dialog cancelled changes nothing
    w.palettes->colour = QColor();
    const int before = w.sprites()->undoStack()->count();
    w.action("pal_set_color")->trigger();
    EXPECT_EQ(w.sprites()->undoStack()->count(), before);
}

TEST(PalettesEditor, SwitchCountAndColourPicking) {
    PalettesWindow w;
    w.show(1);
    // Switches between the two sizes, 32 to 256 and back, and the grid shows as many cells as the
    // palette then has.
    w.action("pal_switch_count")->trigger();
    EXPECT_EQ(w.sprites()->paletteAt(1)->colorCount(), 256u);
    EXPECT_EQ(w.palettes->view()->colorCount(), 256);
    w.action("pal_switch_count")->trigger();
    EXPECT_EQ(w.sprites()->paletteAt(1)->colorCount(), 32u);
    // the canvas reports a picked index: the grid selects it
    w.action("pal_pick_color")->setChecked(true);
    // The signal is sent by hand, in place of a click on the picture while picking is on.
    emit w.canvas()->colorCaptured(7);
    EXPECT_TRUE(w.palettes->view()->selectionMask()[7]);
    // Leaving the panel also ends picking, so the action must not stay checked.
    w.palettes->deactivate();
    EXPECT_FALSE(w.action("pal_pick_color")->isChecked());
}

TEST(PalettesEditor, GivesThePaletteToSpritesAndGroups) {
    PalettesWindow w;
    w.show(1);
    QSprites *s = w.sprites();
    // Kept as a pointer, because the checks below ask whether a sprite refers to this very palette
    // and not to one with equal colours.
    const QSpritePalette *second = s->paletteAt(1);
    // to the groups chosen in the apply-palette dialog
    w.palettes->dialogs = [](QDialog *d) {
        auto *apply = qobject_cast<AppPalDlg *>(d);
        if (!apply) return int(QDialog::Rejected);
        QAbstractItemModel *m = apply->list()->model();
        // Looks for the row by its text, so the test does not depend on where group 10 stands in
        // the list.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == "10")
                apply->list()->selectionModel()->select(m->index(r, 0), QItemSelectionModel::Select);
        return int(QDialog::Accepted);
    };
    w.action("pal_apply_group")->trigger();
    for (int i = 0; i < s->count(); ++i) {
        const QSprite *sp = s->at(uint(i));
        SCOPED_TRACE(i);
        // Group 10 gets the palette shown, while group 0 must keep the first one. Sprites of other
        // groups are not checked.
        if (sp->itemGroup() == 10) {
            EXPECT_EQ(sp->palette(), second);
        } else if (sp->itemGroup() == 0) {
            EXPECT_EQ(sp->palette(), s->paletteAt(0));
        }
    }
    w.editor->undo();
    EXPECT_EQ(s->at(uint(s->find(0, 10, 10)))->palette(), s->paletteAt(0)) << "one undo step for the groups";
    w.show(1); // the undo showed the current sprite with its own palette
    // to every sprite of group 0 with numbers 2 to 3
    w.palettes->dialogs = [](QDialog *d) {
        auto *range = qobject_cast<SaveItem *>(d);
        if (!range) return int(QDialog::Rejected);
        range->grp->setChecked(true);
        range->grpNum->setValue(0);
        range->interval->setChecked(true);
        range->start->setValue(2);
        range->end->setValue(3);
        return int(QDialog::Accepted);
    };
    w.action("pal_apply_sprite")->trigger();
    // Both ends of the interval count: sprites 2 and 3 change, while 0, 1 and 4 to 7 keep the
    // first palette.
    for (quint32 n = 0; n < 8; ++n)
        EXPECT_EQ(s->at(uint(s->find(0, 0, n)))->palette(), n == 2 || n == 3 ? second : s->paletteAt(0)) << n;
}

// "Save as group/index..." of the advanced palette editor arrives here.
TEST(PalettesEditor, StoresAPaletteUnderAGroupAndNumber) {
    PalettesWindow w;
    ScriptedPrompt prompt;
    QRGBPal table = spr::rampPal(33);
    // Makes a dialog function for one group and number. Both are captured by value because the
    // function is called after answer() has returned.
    auto answer = [](int g, int n) {
        return [g, n](QDialog *d) {
            auto *add = qobject_cast<AddPal *>(d);
            if (!add) return int(QDialog::Rejected);
            // Reversing is not offered when a finished table is stored, so the box must be
            // disabled.
            EXPECT_FALSE(add->findChild<QCheckBox *>("rev")->isEnabled());
            add->findChild<QSpinBox *>("Grp")->setValue(g);
            add->findChild<QSpinBox *>("Num")->setValue(n);
            return int(QDialog::Accepted);
        };
    };
    w.palettes->dialogs = answer(2, 0);
    // (2,0) is already in the archive, so its colours are replaced and no second palette with that
    // number appears. Its count grows from 32 to 256 along with the full table.
    w.palettes->setPalette(&table);
    EXPECT_EQ(w.sprites()->paletteCount(), 2);
    EXPECT_TRUE(sameColours(w.sprites()->paletteAt(1), table));
    EXPECT_EQ(w.sprites()->paletteAt(1)->colorCount(), 256u);
    w.palettes->dialogs = answer(8, 4);
    // No palette has the number (8,4), so this time one is added at the end of the list.
    w.palettes->setPalette(&table);
    EXPECT_EQ(w.ids(), QStringList({"1,1", "2,0", "8,4"}));
    // With no function to accept the dialog, setPalette() must leave the archive as it is, at
    // three palettes.
    w.palettes->dialogs = nullptr;
    w.palettes->setPalette(&table);
    EXPECT_EQ(w.sprites()->paletteCount(), 3);
}

TEST(PalettesEditor, RemapTableEditsShowThePaletteAgain) {
    PalettesWindow w;
    RemapDlg *remap = w.palettes->remapDialog();
    // The dialog edits the archive's own remap table and not a copy, so the row added below can be
    // read straight from the archive.
    ASSERT_EQ(remap->model(), w.sprites()->remap());
    w.action("pal_remap")->trigger();
    // The action has returned while the dialog is still open, so it does not block. That is why
    // the test can press its button afterwards and has to hide it at the end.
    EXPECT_TRUE(remap->isVisible());
    // This button adds a row to the table.
    remap->findChild<QPushButton *>("pushButton")->click();
    EXPECT_EQ(w.sprites()->remap()->rowCount(), 1);
    remap->hide();
}

// ------------------------------------------------------------------ the two dialogs

TEST(PaletteDialogs, GroupListAndItsSelectionButtons) {
    QSprites sprites(nullptr, 0, false);
    // Group 5 comes twice but must be listed once. The list keeps the order of first appearance,
    // 5, 0, 2, and is not sorted.
    for (quint32 g : {5u, 0u, 5u, 2u})
        spr::addSprite(sprites, g, 0, 0, 0, nullptr, spr::indexedImage(2, 2, 1));
    AppPalDlg dialog(nullptr, &sprites);
    QAbstractItemModel *m = dialog.list()->model();
    QStringList shown;
    for (int r = 0; r < m->rowCount(); ++r)
        shown << m->index(r, 0).data().toString();
    EXPECT_EQ(shown, QStringList({"5", "0", "2"}));
    // Row 3 would be the repeated group 5; there are only three rows, so it has no data.
    EXPECT_FALSE(m->index(3, 0).data().isValid());
    EXPECT_TRUE(dialog.groups().isEmpty()) << "Apply with nothing selected gives no group";

    QItemSelectionModel *sel = dialog.list()->selectionModel();
    // Selects all the groups; the next button clears the selection again.
    dialog.findChild<QPushButton *>("pushButton_5")->click();
    EXPECT_EQ(dialog.groups().size(), 3);
    dialog.findChild<QPushButton *>("pushButton_4")->click();
    EXPECT_TRUE(dialog.groups().isEmpty());
    // Row 1 is group 0, so the inverse selects rows 0 and 2, the groups 5 and 2.
    sel->select(m->index(1, 0), QItemSelectionModel::Select);
    dialog.findChild<QPushButton *>("pushButton_3")->click();
    QList<int> groups = dialog.groups();
    // Sorted first, so the check does not depend on the order in which the selected groups are
    // returned.
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, QList<int>({2, 5})) << "Inverse";
}

TEST(PaletteDialogs, InverseOfFourRows) {
    QSprites sprites(nullptr, 0, false);
    for (quint32 g : {1u, 2u, 3u, 4u})
        spr::addSprite(sprites, g, 0, 0, 0, nullptr, spr::indexedImage(2, 2, 1));
    AppPalDlg dialog(nullptr, &sprites);
    QAbstractItemModel *m = dialog.list()->model();
    // Rows 1 and 3 are not neighbours, so the selection is in separate pieces, and the inverse has
    // to fill the gaps before and between them: rows 0 and 2, the groups 1 and 3.
    dialog.list()->selectionModel()->select(m->index(1, 0), QItemSelectionModel::Select);
    dialog.list()->selectionModel()->select(m->index(3, 0), QItemSelectionModel::Select);
    dialog.findChild<QPushButton *>("pushButton_3")->click();
    QList<int> groups = dialog.groups();
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, QList<int>({1, 3}));
}

TEST(PaletteDialogs, RemapDeleteRemovesEachSelectedRowOnce) {
    struct Case {
        QList<QPair<int, int>> cells;
        QList<quint32> left; // source groups of the rows left
    };
    // In the first case two cells of row 2 are selected; removing a row for each cell would also
    // take group 3. In the second, removing row 2 moves the old row 5 up to 4, so deleting by the
    // old numbers from the top would take group 6 in place of 5.
    const Case cases[] = {
        {{{2, 0}, {2, 3}}, {0, 1, 3, 4, 5, 6}},
        {{{2, 1}, {5, 0}}, {0, 1, 3, 4, 6}},
    };
    for (const Case &c : cases) {
        QRemapModel model;
        for (quint32 r = 0; r < 7; ++r) {
            model.add();
            // The source group equals the row number, so the groups left over tell exactly which
            // rows were removed.
            model.setItem(int(r), QSubItem(r, 0), QSubItem(100 + r, 0));
        }
        RemapDlg dialog(nullptr);
        dialog.setModel(&model);
        // Selects single cells and not whole rows, so the dialog itself has to work out the rows
        // from them.
        for (const auto &cell : c.cells)
            dialog.table()->selectionModel()->select(model.index(cell.first, cell.second),
                                                     QItemSelectionModel::Select);
        dialog.findChild<QPushButton *>("pushButton_2")->click();
        QList<quint32> left;
        for (int r = 0; r < model.rowCount(); ++r)
            left << model.index(r, 0).data().toUInt();
        EXPECT_EQ(left, c.left);
    }
    QRemapModel model;
    model.add();
    model.add();
    RemapDlg dialog(nullptr);
    dialog.setModel(&model);
    // Empties the table without anything being selected.
    dialog.findChild<QPushButton *>("pushButton_3")->click();
    EXPECT_EQ(model.rowCount(), 0);
}
