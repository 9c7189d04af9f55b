// The dialogs SaveSpr, AddSpr and DelGrp, driven without running them modally.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "editor/editors/canvas/spritedialogs.h"
#include "editor/model/qsprites.h"

namespace {

// The dialog offers the versions the table of versions says the editor writes, named by the
// engine release each came with, with what its pictures become; the archive's version is chosen,
// another word chooses the newest.
TEST(SpriteDialogs, SaveSprPresetsAndAnswers) {
    // Opened with the newest version. The loop below then clicks through all three choices and
    // ends on this one again.
    SaveSpr dialog(nullptr, QSprites::Version_201);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Format"));
    EXPECT_GE(dialog.minimumWidth(), 400);
    EXPECT_EQ(dialog.label->text(), QStringLiteral("Choose the format to be saved:"));
    struct Offered {
        quint32 version;
        const char *name, *text, *note;
    };
    // The rows stand in the order of the dialog's buttons, since the loop pairs them by index.
    const Offered offered[] = {
        {QSprites::Version_101, "Version_101", "T.A.R.K.O. Beta",
         "8 bits only, other formats will be converted to 8 bits"},
        {QSprites::Version_200, "Version_200", "T.A.R.K.O. 1.0",
         "5 / 8 bits, other formats will be converted to 8 bits"},
        {QSprites::Version_201, "Version_201", "T.A.R.K.O. 1.1",
         "5 / 8 / 24 / 32 bits, other formats will be converted to 24 bits"},
    };
    // These stop the test when a button or note is missing, before the loop reads the lists by
    // index.
    ASSERT_EQ(dialog.choices.size(), 3);
    ASSERT_EQ(dialog.notes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(offered[i].name);
        EXPECT_EQ(dialog.choices.at(i)->objectName(), QLatin1String(offered[i].name));
        EXPECT_EQ(dialog.choices.at(i)->text(), QLatin1String(offered[i].text));
        EXPECT_EQ(dialog.notes.at(i)->text(), QLatin1String(offered[i].note));
        EXPECT_EQ(dialog.notes.at(i)->indent(), 20);
        dialog.choices.at(i)->click();
        EXPECT_EQ(dialog.version(), offered[i].version);
    }
    // The three known versions must come back as given. The last two values match no version and
    // must lead to Version_201.
    for (quint32 given : {quint32(QSprites::Version_101), quint32(QSprites::Version_200),
                          quint32(QSprites::Version_201), 0u, 0x12345678u}) {
        SCOPED_TRACE(given);
        SaveSpr preset(nullptr, given);
        const quint32 expected = given == QSprites::Version_101 || given == QSprites::Version_200
                                     ? given
                                     : quint32(QSprites::Version_201);
        EXPECT_EQ(preset.version(), expected);
        // Each button's object name is the version's script name, so the checked button can be
        // found without relying on its position.
        auto *button =
            preset.findChild<QRadioButton *>(QString::fromLatin1(QSprites::scriptVersionName(expected)));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isChecked());
    }
    // Ok accepts, Cancel rejects: the buttons are wired, checked without exec()
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    dialog.buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    // tab order over the widgets that take focus
    auto nextFocusable = [](QWidget *w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextFocusable(dialog.choices.at(0)), dialog.choices.at(1));
    EXPECT_EQ(nextFocusable(dialog.choices.at(1)), dialog.choices.at(2));
    // Which button comes first in the box depends on the platform's button layout, so it is enough
    // that the focus moves into the box.
    EXPECT_TRUE(dialog.buttonBox->isAncestorOf(nextFocusable(dialog.choices.at(2))));
}

// Follows the dialog from its initial state through the axis buttons, the palette choice and the
// remaining options, reading options() again after the changes because each call returns a
// separate set of values.
TEST(SpriteDialogs, AddSprAxisPresetsBehaveAsOneGroup) {
    AddSpr dialog(nullptr, QSubItem(3, 4), QPoint(12, -7));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add sprites..."));
    AddSprOptions o = dialog.options();
    // 0 means that no axis button is pressed and the typed coordinates count.
    EXPECT_EQ(o.axisPreset, 0);
    EXPECT_EQ(QPoint(o.axisX, o.axisY), QPoint(12, -7));
    EXPECT_EQ(QSubItem(quint32(o.paletteGroup), quint32(o.paletteIndex)), QSubItem(3, 4));
    EXPECT_EQ(o.paletteMode, 1);
    EXPECT_TRUE(o.stepOfOne);
    EXPECT_EQ(o.cropMode, 0);
    EXPECT_FALSE(o.reversed);
    auto *centre = dialog.findChild<QToolButton *>(QStringLiteral("AxisC"));
    auto *bottomRight = dialog.findChild<QToolButton *>(QStringLiteral("AxisSL"));
    ASSERT_TRUE(centre && bottomRight);
    centre->click();
    // A chosen preset locks the coordinate boxes; they open again once no preset is left.
    EXPECT_FALSE(dialog.AxisX->isEnabled());
    bottomRight->click();
    // Counting over all axis buttons shows that the second click released the centre button and
    // left no other one pressed.
    int checked = 0;
    for (QToolButton *b : dialog.axis)
        checked += b->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(bottomRight->isChecked());
    EXPECT_EQ(dialog.options().axisPreset, 9);
    // A second click on the pressed button releases it. An exclusive QButtonGroup would not permit
    // that, so the axis buttons must not be turned into one.
    bottomRight->click(); // none is allowed
    EXPECT_EQ(dialog.options().axisPreset, 0);
    EXPECT_TRUE(dialog.AxisX->isEnabled());
    EXPECT_TRUE(dialog.AxisY->isEnabled());

    EXPECT_FALSE(dialog.pGrp->isEnabled());
    // The palette mode is the list index plus one: index 2 gives mode 3, and the initial mode 1 is
    // index 0. Of the two entries tried here, only index 2 opens the group and index boxes.
    dialog.pal->setCurrentIndex(2);
    EXPECT_TRUE(dialog.pGrp->isEnabled());
    EXPECT_TRUE(dialog.pIdx->isEnabled());
    EXPECT_EQ(dialog.options().paletteMode, 3);
    dialog.pal->setCurrentIndex(0);
    EXPECT_FALSE(dialog.pIdx->isEnabled());
    dialog.TenInc->setChecked(true);
    // Unlike the palette mode, the crop mode is the list index itself.
    dialog.cropImg->setCurrentIndex(2);
    dialog.reversed->setChecked(true);
    o = dialog.options();
    EXPECT_FALSE(o.stepOfOne);
    EXPECT_EQ(o.cropMode, 2);
    EXPECT_TRUE(o.reversed);
    dialog.buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST(SpriteDialogs, AddSprBottomCentreForTheMarkerAxis) {
    // An x of 65535 is not taken as a coordinate but selects the preset AxisS, number 8, and locks
    // both boxes. The y value of 3 does not prevent this.
    AddSpr dialog(nullptr, QSubItem(1, 1), QPoint(65535, 3));
    EXPECT_TRUE(dialog.findChild<QToolButton *>(QStringLiteral("AxisS"))->isChecked());
    EXPECT_FALSE(dialog.AxisX->isEnabled());
    EXPECT_FALSE(dialog.AxisY->isEnabled());
    EXPECT_EQ(dialog.options().axisPreset, 8);
}

TEST(SpriteDialogs, DelGrpSelection) {
    // The group passed in is preselected, and deleting the whole group is the default until the
    // interval is chosen.
    DelGrp dialog(nullptr, 7);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Delete group"));
    DelGrpSelection s = dialog.selection();
    EXPECT_EQ(s.group, 7);
    EXPECT_TRUE(s.wholeGroup);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.end, 0);
    dialog.Intervall->setChecked(true);
    dialog.Start->setValue(3);
    dialog.End->setValue(70000); // above the range: kept at 65535
    // The selection has to be fetched again, because the earlier one keeps the values from the
    // time of its call.
    s = dialog.selection();
    EXPECT_FALSE(s.wholeGroup);
    EXPECT_EQ(s.start, 3);
    EXPECT_EQ(s.end, 65535);
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

} // namespace
