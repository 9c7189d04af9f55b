// The range and numbering dialogs: what each opens with, what it answers, and
// which items each answer selects.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "editor/editors/canvas/spritedialogs.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/common/shareddialogs.h"

namespace {

// The selection tests expect positions in this list, not item numbers: group 0 holds positions 0
// and 1, group 5 holds 2 to 5, and group 9 holds 6.
QList<RangeItem> sampleItems() {
    // group 0: 0, 1; group 5: 1, 2, 3, 7; group 9: 2
    return {{0, 0}, {0, 1}, {5, 1}, {5, 2}, {5, 3}, {5, 7}, {9, 2}};
}

TEST(RangeDialogs, OpenWithTheirDefaultsAndTitles) {
    ExpDlg exp(nullptr);
    EXPECT_EQ(exp.windowTitle(), QStringLiteral("Export"));
    EXPECT_TRUE(exp.all->isChecked());
    EXPECT_EQ(exp.grp->value(), 0);
    EXPECT_TRUE(exp.grp->isEnabled());

    SaveItem save(nullptr, 42);
    EXPECT_EQ(save.windowTitle(), QStringLiteral("Range"));
    EXPECT_TRUE(save.cur->isChecked());
    EXPECT_EQ(save.grpNum->value(), 42);
    EXPECT_FALSE(save.interval->isChecked());

    RenGrp ren(nullptr, 7);
    EXPECT_EQ(ren.windowTitle(), QStringLiteral("Rename group"));
    EXPECT_EQ(ren.Grp->value(), 7);
    EXPECT_EQ(ren.Grp_2->value(), 0);
    EXPECT_TRUE(ren.AllGroup->isChecked());

    // The second argument decides whether the numbering can be chosen; with false both radio
    // buttons are disabled.
    AddSom add(nullptr, true);
    EXPECT_EQ(add.windowTitle(), QStringLiteral("Add"));
    EXPECT_EQ(add.Grp->value(), 0);
    EXPECT_TRUE(add.OneInc->isChecked());
    EXPECT_TRUE(add.TenInc->isEnabled());
    AddSom fixed(nullptr, false);
    EXPECT_FALSE(fixed.OneInc->isEnabled());
    EXPECT_FALSE(fixed.TenInc->isEnabled());

    // Every group and index spin box takes the whole 16-bit range and no more.
    for (QSpinBox *s : {exp.grp, save.grpNum, save.start, save.end, ren.Grp, ren.Grp_2, ren.Start, ren.End,
                        add.Grp, add.Num}) {
        SCOPED_TRACE(s->objectName().toStdString());
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 65535);
    }
    // A group beyond the range stops at the maximum. Cut to 16 bits it would turn into 70000 -
    // 65536 = 4464, a different but valid group.
    SaveItem big(nullptr, 70000);
    EXPECT_EQ(big.grpNum->value(), 65535);
}

// The numbering choices of the adding dialogs (sounds, palettes, sprites) name
// the numbers each gives: one after another, or in tens.
TEST(RangeDialogs, TheNumberingChoicesCountAsTheyNumber) {
    AddSom sounds(nullptr, true);
    AddPal palettes(nullptr, true, true);
    AddSpr sprites(nullptr, QSubItem(1, 1), QPoint());
    // The palette dialog's buttons are looked up by object name, which may give null, so the loop
    // checks both pointers before it reads their texts.
    const struct {
        const char *name;
        QRadioButton *one, *ten;
    } dialogs[] = {{"add sounds", sounds.OneInc, sounds.TenInc},
                   {"add palettes", palettes.findChild<QRadioButton *>(QStringLiteral("OneInc")),
                    palettes.findChild<QRadioButton *>(QStringLiteral("TenInc"))},
                   {"add sprites", sprites.OneInc, sprites.TenInc}};
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(d.one && d.ten);
        EXPECT_EQ(d.one->text(), QStringLiteral("1,2,3,4,..."));
        EXPECT_EQ(d.ten->text(), QStringLiteral("10,20,30,..."));
    }
}

TEST(RangeDialogs, OkAcceptsAndCancelRejects) {
    for (bool ok : {true, false}) {
        RenGrp d(nullptr, 3);
        d.Grp_2->setValue(12);
        // Clicking the real button also tests that the button box is connected to accept and
        // reject.
        d.buttonBox->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        // Qualified because RenGrp has a result() of its own, returning the form's values, which
        // hides the dialog code of QDialog.
        EXPECT_EQ(d.QDialog::result(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(RangeDialogs, ResultsReadTheForm) {
    ExpDlg exp(nullptr);
    exp.allgrp->setChecked(true);
    exp.grp->setValue(9);
    EXPECT_FALSE(exp.result().all);
    EXPECT_EQ(exp.result().group, 9);
    // The radio buttons exclude each other, so checking this one clears allgrp, and result() reads
    // the form afresh at each call.
    exp.all->setChecked(true);
    EXPECT_TRUE(exp.result().all);

    RenGrp ren(nullptr, 5);
    ren.Grp_2->setValue(30);
    ren.Intervall->setChecked(true);
    ren.Start->setValue(2);
    ren.End->setValue(3);
    // A copy of the form as it is now; checking AllGroup later shows only in a new call to
    // result().
    const RenGrpResult r = ren.result();
    EXPECT_EQ(r.group, 5);
    EXPECT_EQ(r.newGroup, 30);
    EXPECT_FALSE(r.entireGroup);
    EXPECT_EQ(r.start, 2);
    EXPECT_EQ(r.end, 3);
    ren.AllGroup->setChecked(true);
    EXPECT_TRUE(ren.result().entireGroup);
}

TEST(RangeDialogs, SaveItemSelections) {
    struct Case {
        const char *name;
        // The object name of the radio button to check.
        const char *mode;
        bool interval;
        // group, start and end go into the form; current is the position of the current item, with
        // -1 for none.
        int group, start, end, current;
        QList<int> expected;
    };
    // The interval is matched against item numbers within the group, both ends included. For group
    // 5 from 2 to 7, the items 2, 3 and 7 sit at positions 3, 4 and 5, while item 1 at position 2
    // falls outside. With the box unchecked, 2 to 2 still gives all four items of the group.
    const Case cases[] = {
        {"current", "cur", false, 0, 0, 0, 3, {3}},
        {"current without one", "cur", false, 0, 0, 0, -1, {}},
        {"all", "all", false, 0, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6}},
        {"group", "grp", false, 5, 0, 0, 0, {2, 3, 4, 5}},
        {"group interval", "grp", true, 5, 2, 7, 0, {3, 4, 5}},
        {"interval ignored without the box", "grp", false, 5, 2, 2, 0, {2, 3, 4, 5}},
        {"start above end selects nothing", "grp", true, 5, 5, 2, 0, {}},
        {"missing group", "grp", false, 4, 0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveItem d(nullptr, c.group);
        d.findChild<QRadioButton *>(QLatin1String(c.mode))->setChecked(true);
        d.interval->setChecked(c.interval);
        d.start->setValue(c.start);
        d.end->setValue(c.end);
        const SaveItemResult r = d.result();
        // The bounds are reported even when the interval box is off; it is saveItemSelection()
        // that then ignores them.
        EXPECT_EQ(r.start, c.start);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(saveItemSelection(r, sampleItems(), c.current), c.expected);
    }
}

TEST(RangeDialogs, AddSomNumbering) {
    AddSom d(nullptr, true);
    d.Grp->setValue(4);
    // The first number, used by both numberings: in tens it leads to 10, 20, 30, and one by one to
    // 10, 11, 12.
    d.Num->setValue(10);
    d.TenInc->setChecked(true);
    AddSomResult r = d.result();
    EXPECT_EQ(r.group, 4);
    EXPECT_FALSE(r.oneStep);
    EXPECT_EQ((QList<int>{addSomNumber(r, 0), addSomNumber(r, 1), addSomNumber(r, 2)}),
              (QList<int>{10, 20, 30}));
    d.OneInc->setChecked(true);
    // Read again, because r still holds the choice made before the button changed.
    r = d.result();
    EXPECT_EQ((QList<int>{addSomNumber(r, 0), addSomNumber(r, 1), addSomNumber(r, 2)}),
              (QList<int>{10, 11, 12}));
}

} // namespace
