// The canvas and sprite dialogs: PalDlg, ShareDlg, OrderDlg with QOrderModel,
// ExAxisDlg and GtoToDlg, driven through their widgets.
#include "tests/editor-ui/canvas_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "editor/editors/canvas/canvasdialogs.h"

using namespace canvastest;

namespace {

// Four rows drive the form through its widgets and then work out what the caller ends up with. An
// accepted dialog is asked for its choice(), where mode is the option plus one. A rejected one is
// not asked at all, so its row expects the proposed palette (9, 4) although 7 and 3 were entered.
TEST(PalDlgTest, OptionsEnableTheNamedPaletteAndIgnoreGivesTheDefault) {
    struct Case {
        int option;
        bool reversed;
        QDialogButtonBox::StandardButton button;
        int result;
        int mode, group, index;
        bool reversedOut;
    };
    const Case cases[] = {
        {0, false, QDialogButtonBox::Ok, QDialog::Accepted, 1, 9, 4, false},
        {1, true, QDialogButtonBox::Ok, QDialog::Accepted, 2, 7, 3, true},
        {2, false, QDialogButtonBox::Ok, QDialog::Accepted, 3, 7, 3, false},
        // Ignore: the caller uses mode 1 with the proposed palette, whatever the form shows
        {2, true, QDialogButtonBox::Ignore, QDialog::Rejected, 1, 9, 4, false},
    };
    for (const Case &k : cases) {
        // Two rows use option 2, so the button is part of the trace number: 20 for Ok and 21 for
        // Ignore.
        SCOPED_TRACE(k.option * 10 + int(k.button == QDialogButtonBox::Ignore));
        PalDlg d(nullptr, 9, 4);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Palette"));
        EXPECT_FALSE(d.pGrp->isEnabled());
        d.pal->setCurrentIndex(k.option);
        EXPECT_EQ(d.pGrp->isEnabled(), k.option > 0);
        EXPECT_EQ(d.pIdx->isEnabled(), k.option > 0);
        // Option 0 leaves both number fields disabled and untouched, which is why its row expects
        // the proposed 9 and 4 back from choice().
        if (k.option > 0) {
            d.pGrp->setValue(7);
            d.pIdx->setValue(3);
        }
        d.reversed->setChecked(k.reversed);
        d.buttonBox->button(k.button)->click();
        ASSERT_EQ(d.result(), k.result);
        // what the sprites editor uses
        const PalDlgChoice used = d.result() == QDialog::Accepted ? d.choice() : PalDlgChoice{9, 4, 1, false};
        EXPECT_EQ(used.mode, k.mode);
        EXPECT_EQ(used.group, k.group);
        EXPECT_EQ(used.index, k.index);
        EXPECT_EQ(used.reversed, k.reversedOut);
    }
    // A proposal outside the fields' range is limited instead of refused: 70000 becomes 65535 and
    // -5 becomes 0.
    PalDlg d(nullptr, 70000, -5);
    EXPECT_EQ(d.pGrp->value(), 65535);
    EXPECT_EQ(d.pIdx->value(), 0);
}

TEST(OrderModelTest, RowsColumnsAndHeaders) {
    QSprites sprites(nullptr, 0, false);
    buildSprites(sprites); // groups 0, 1, 2, 3 with index 0
    // Sprite 2 has position 2 and group 2, so an index of 8 makes the third column tell apart from
    // the other two.
    sprites.at(2)->setItemIndex(8);
    // The list holds archive positions and its order is the row order. Position 17 lies past the
    // four sprites: its row still exists and shows the number, but has no group.
    QOrderModel m(nullptr, &sprites, {2, 0, 17});
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.columnCount(), 3);
    // The table is flat, so a cell used as a parent must report no rows.
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 0);
    struct Cell {
        int row, column;
        QVariant value;
    };
    const Cell cells[] = {
        {0, 0, 2u},         {0, 1, 2u},        {0, 2, 8u},         {1, 0, 0u},
        {1, 1, 0u},         {2, 0, 17u},       {2, 1, QVariant()}, // no sprite at position 17
        {3, 0, QVariant()}, {0, 3, QVariant()}};
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.row * 10 + c.column);
        // Values are compared as text, so an invalid QVariant equals an empty string and the
        // integer type inside the variant does not matter.
        EXPECT_EQ(m.data(m.index(c.row, c.column)).toString(), c.value.toString());
    }
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::EditRole).isValid());
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
    EXPECT_EQ(m.headerData(1, Qt::Vertical).toString(), QStringLiteral("Group"));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Index"));
    EXPECT_FALSE(m.headerData(3, Qt::Horizontal).isValid());
    EXPECT_FALSE(m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

// Rows 0 and 2 of the list {1, 3, 2} stand for positions 1 and 2. The selection is counted by
// cell, so with three columns each position comes back three times, and a caller that needs it
// once must drop the repeats.
TEST(ShareDlgTest, SelectedRowsAreListedOncePerColumn) {
    QSprites sprites(nullptr, 0, false);
    buildSprites(sprites);
    {
        ShareDlg d(nullptr, &sprites, {1, 3, 2});
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Implicit sharing"));
        EXPECT_EQ(d.tableView->columnWidth(0), 50);
        d.tableView->selectRow(0);
        // Select without Clear adds row 2 and keeps row 0 selected.
        d.tableView->selectionModel()->select(d.tableView->model()->index(2, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        d.share->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        QList<uint> items = d.selectedItems();
        // Sorting keeps the check independent of the order in which the selection lists its cells.
        std::sort(items.begin(), items.end());
        EXPECT_EQ(items, (QList<uint>{1, 1, 1, 2, 2, 2}));
    }
    {
        ShareDlg d(nullptr, &sprites, {1, 3});
        d.noShare->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_TRUE(d.selectedItems().isEmpty());
    }
}

TEST(OrderDlgTest, BothButtonsAcceptAndOnlyAutoOrganizeSorts) {
    for (bool organize : {false, true}) {
        SCOPED_TRACE(organize);
        QSprites sprites(nullptr, 0, false);
        buildSprites(sprites);
        sprites.move(0, 3); // (0,0) now last
        // The move above may have added undo steps of its own, so the base count is taken after
        // it.
        const int steps = sprites.undoStack()->count();
        OrderDlg d(nullptr, &sprites, {3});
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Wrong sprite order"));
        EXPECT_GE(d.minimumWidth(), 275);
        EXPECT_EQ(d.tableView->selectionMode(), QAbstractItemView::NoSelection);
        (organize ? d.pushButton : d.pushButton_2)->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // After the move the groups run 1, 2, 3, 0. Sorting brings group 0 to the front, while the
        // other button leaves group 1 there, so the first sprite tells which one ran.
        EXPECT_EQ(sprites.at(0)->itemGroup(), organize ? 0u : 1u);
        // Sorting the whole archive is a single undo step, and declining it adds none.
        EXPECT_EQ(sprites.undoStack()->count(), steps + (organize ? 1 : 0));
    }
}

TEST(ExAxisDlgTest, TypedValuesAreReportedAndShownOnesAreNot) {
    ExAxisDlg d(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Extra cross"));
    QSignalSpy changed(&d, &ExAxisDlg::axisChanged);
    QSignalSpy closed(&d, &ExAxisDlg::axisClose);
    // A position set from code fills both boxes without axisChanged, so it cannot come back to the
    // sender as an edit.
    d.setPosition(QPoint(100, -100));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(d.xVal->value(), 100);
    EXPECT_EQ(d.yVal->value(), -100);
    d.xVal->setValue(12);
    d.yVal->setValue(-40000); // clamped to the range
    // One signal is sent per edited box, and each carries the whole point: the first still has the
    // old y of -100, the second the limited y of -30000.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toPoint(), QPoint(12, -100));
    EXPECT_EQ(changed.at(1).at(0).toPoint(), QPoint(12, -30000));
    d.showPosition(QPoint(-3, 4));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(changed.count(), 2);
    d.close();
    EXPECT_EQ(closed.count(), 1);

    // typing into the box reports each change
    d.show();
    // With the old -3 selected, the typed digits replace it. The keys "5" and "7" report x as 5
    // and then 57, which takes the count from 2 to 4, and y is the 4 given to showPosition().
    d.xVal->selectAll();
    QTest::keyClicks(d.xVal, QStringLiteral("57"));
    ASSERT_EQ(changed.count(), 4);
    EXPECT_EQ(changed.at(3).at(0).toPoint(), QPoint(57, 4));

    // Esc closes it as the window's close does: the canvas is told once
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    // Qt handles Escape in a dialog by calling reject(), and closing a shown dialog goes through
    // reject() as well. A dialog that reported from both the rejection and the close event would
    // tell twice on close.
    EXPECT_EQ(closed.count(), 2);
    d.show();
    d.close();
    EXPECT_EQ(closed.count(), 3) << "closing a shown dialog tells once";
}

// The cases show a range of 1 to 99999999: 0 and -5 rise to 1, 123456789 drops to the top, and 42
// passes unchanged.
TEST(GtoToDlgTest, ValueIsClampedToTheRange) {
    struct Case {
        int given, shown;
    };
    const Case cases[] = {{0, 1}, {123456789, 99999999}, {-5, 1}, {42, 42}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.given);
        GtoToDlg d(nullptr, k.given);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Number"));
        EXPECT_EQ(d.value(), k.shown);
    }
    GtoToDlg d(nullptr, 5);
    // The dialog is never shown, yet its buttons still set result(), and the last one clicked
    // decides it.
    d.buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    d.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

} // namespace
