// Palette remap table.
#include "testsupport.h"

#include <QSignalSpy>

#include "editor/model/qremapmodel.h"

namespace {

// Exercises a table model whose rows map a source group and number to a destination group and
// number. Rows are changed through the row calls or through setData, then read back as four
// integers or looked up with remap. The tests also pin down which calls emit signals and that
// positions outside the table do not upset the model's bookkeeping.
QList<int> rowValues(const QRemapModel &m, int row) {
    QList<int> v;
    for (int c = 0; c < 4; ++c)
        v.append(m.data(m.index(row, c), Qt::DisplayRole).toInt());
    return v;
}

TEST(RemapModel, NewTableAndHeaders) {
    QRemapModel m;
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 4);
    const char *names[] = {"Src Grp", "Src Num", "Dst Grp", "Dst Num"};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(m.headerData(s, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromLatin1(names[s]));
        // Both orientations answer with the same four names, here even before the table has a row.
        EXPECT_EQ(m.headerData(s, Qt::Vertical, Qt::DisplayRole).toString(), QString::fromLatin1(names[s]));
    }
    EXPECT_FALSE(m.headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_FALSE(m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    m.add();
    // A new row maps 1,1 to itself until it is edited.
    EXPECT_EQ(rowValues(m, 0), (QList<int>{1, 1, 1, 1}));
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(m.flags(QModelIndex()), Qt::NoItemFlags);
}

TEST(RemapModel, FirstMatchingRowWins) {
    QRemapModel m;
    m.add();
    m.add();
    m.setItem(0, QSubItem(1, 1), QSubItem(2, 1));
    m.setItem(1, QSubItem(1, 1), QSubItem(3, 1));
    // 9,9 occurs in no row, so it shows whether remap wrote to its output.
    QSubItem out(9, 9);
    ASSERT_TRUE(m.remap(QSubItem(1, 1), out));
    EXPECT_EQ(out, QSubItem(2, 1));
    out = QSubItem(9, 9);
    // The group matches but the number does not. Both are needed, and a miss leaves the output as
    // it was.
    EXPECT_FALSE(m.remap(QSubItem(1, 2), out));
    EXPECT_EQ(out, QSubItem(9, 9));
}

TEST(RemapModel, InsertSetRemoveRestoresTable) {
    QRemapModel m;
    m.add();
    m.setItem(0, QSubItem(4, 5), QSubItem(6, 7));
    // The new row goes in front and pushes 4,5,6,7 down to row 1, so removing row 0 later must
    // bring it back unchanged.
    m.insert(0);
    m.setItem(0, QSubItem(1, 2), QSubItem(3, 4));
    EXPECT_EQ(rowValues(m, 0), (QList<int>{1, 2, 3, 4}));
    m.remove(0);
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(rowValues(m, 0), (QList<int>{4, 5, 6, 7}));
}

TEST(RemapModel, EditRoleOnlyAndSignals) {
    QRemapModel m;
    m.add();
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(m.setData(m.index(0, 2), 9, Qt::DisplayRole));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(m.setData(m.index(0, 2), 9, Qt::EditRole));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m.data(m.index(0, 2), Qt::EditRole).toInt(), 9);
    // Only row 0 exists, so this edit has no cell to go to and is refused.
    EXPECT_FALSE(m.setData(m.index(3, 0), 1, Qt::EditRole));
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::ToolTipRole).isValid());

    QRemapModel empty;
    QSignalSpy removed(&empty, &QAbstractItemModel::rowsRemoved);
    QSignalSpy emptyChanged(&empty, &QAbstractItemModel::dataChanged);
    // An empty table has no valid row range to announce, so clearing it must emit nothing.
    empty.clear();
    EXPECT_EQ(removed.count() + emptyChanged.count(), 0);
    EXPECT_TRUE(empty.remove(0)); // no row: nothing happens
    EXPECT_EQ(removed.count(), 0);
}

TEST(RemapModel, ModelTesterIsClean) {
    ModelTesterLog log;
    QRemapModel m;
    // Warning mode makes the tester log a broken model rule instead of aborting, and the collected
    // messages are checked at the end.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Warning);
    m.add();
    m.add();
    m.insert(1);
    // This position and the 10 below lie outside the table. The final count does not depend on
    // what they do, since clear empties the table before the last add.
    m.insert(-4);
    m.setData(m.index(1, 3), 12, Qt::EditRole);
    m.setItem(2, QSubItem(3, 3), QSubItem(4, 4));
    m.remove(1);
    m.remove(10);
    m.clear();
    m.add();
    EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m.rowCount(), 1);
}

} // namespace
