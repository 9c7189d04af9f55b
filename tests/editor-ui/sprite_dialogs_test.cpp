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

TEST(SpriteDialogs, SaveSprPresetsAndAnswers) {
    struct Case {
        quint32 given;
        const char *checked;
    };
    const Case cases[] = {{QSprites::Version_101, "tarkoBT"},
                          {QSprites::Version_200, "tarko10"},
                          {QSprites::Version_201, "tarko11"},
                          {0, "tarko11"},
                          {0x12345678, "tarko11"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.checked);
        SaveSpr dialog(nullptr, c.given);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Format"));
        EXPECT_GE(dialog.minimumWidth(), 400);
        auto *button = dialog.findChild<QRadioButton *>(QLatin1String(c.checked));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isChecked());
        EXPECT_EQ(dialog.version(), c.given == QSprites::Version_101   ? QSprites::Version_101
                                    : c.given == QSprites::Version_200 ? QSprites::Version_200
                                                                       : QSprites::Version_201);
    }
    SaveSpr dialog(nullptr, QSprites::Version_201);
    EXPECT_EQ(dialog.label->text(), QStringLiteral("Choose the format to be saved:"));
    EXPECT_EQ(dialog.tarkoBT->text(), QStringLiteral("T.A.R.K.O. Beta"));
    EXPECT_TRUE(dialog.label_2->wordWrap());
    EXPECT_EQ(dialog.label_4->indent(), 20);
    dialog.tarkoBT->setChecked(true);
    EXPECT_EQ(dialog.version(), QSprites::Version_101);
    dialog.tarko10->click();
    EXPECT_EQ(dialog.version(), QSprites::Version_200);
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
    EXPECT_EQ(nextFocusable(dialog.tarkoBT), dialog.tarko10);
    EXPECT_EQ(nextFocusable(dialog.tarko10), dialog.tarko11);
    EXPECT_TRUE(dialog.buttonBox->isAncestorOf(nextFocusable(dialog.tarko11)));
}

TEST(SpriteDialogs, AddSprAxisPresetsBehaveAsOneGroup) {
    AddSpr dialog(nullptr, QSubItem(3, 4), QPoint(12, -7));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add sprites..."));
    AddSprOptions o = dialog.options();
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
    EXPECT_FALSE(dialog.AxisX->isEnabled());
    bottomRight->click();
    int checked = 0;
    for (QToolButton *b : dialog.axis)
        checked += b->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(bottomRight->isChecked());
    EXPECT_EQ(dialog.options().axisPreset, 9);
    bottomRight->click(); // none is allowed
    EXPECT_EQ(dialog.options().axisPreset, 0);
    EXPECT_TRUE(dialog.AxisX->isEnabled());
    EXPECT_TRUE(dialog.AxisY->isEnabled());

    EXPECT_FALSE(dialog.pGrp->isEnabled());
    dialog.pal->setCurrentIndex(2);
    EXPECT_TRUE(dialog.pGrp->isEnabled());
    EXPECT_TRUE(dialog.pIdx->isEnabled());
    EXPECT_EQ(dialog.options().paletteMode, 3);
    dialog.pal->setCurrentIndex(0);
    EXPECT_FALSE(dialog.pIdx->isEnabled());
    dialog.TenInc->setChecked(true);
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
    AddSpr dialog(nullptr, QSubItem(1, 1), QPoint(65535, 3));
    EXPECT_TRUE(dialog.findChild<QToolButton *>(QStringLiteral("AxisS"))->isChecked());
    EXPECT_FALSE(dialog.AxisX->isEnabled());
    EXPECT_FALSE(dialog.AxisY->isEnabled());
    EXPECT_EQ(dialog.options().axisPreset, 8);
}

TEST(SpriteDialogs, DelGrpSelection) {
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
    s = dialog.selection();
    EXPECT_FALSE(s.wholeGroup);
    EXPECT_EQ(s.start, 3);
    EXPECT_EQ(s.end, 65535);
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

} // namespace
