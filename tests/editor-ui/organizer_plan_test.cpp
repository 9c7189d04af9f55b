// The organizer's move planner, run on a plain organizable list that records
// its changes.
#include <gtest/gtest.h>

#include <QStringList>

#include "editor/editors/common/qorganizerplan.h"
#include "editor/model/qprojectfile.h"

namespace {

// Items named by their first row: "0", "1", ...; every begin/end pair counts
// as one undo step.
class ListObject : public QOrganizableObject {
  public:
    // Each item keeps its starting row as its text, so the joined list after a move shows where
    // every row came from.
    explicit ListObject(int rows) {
        for (int i = 0; i < rows; ++i)
            items << QString::number(i);
    }
    int rowCount(const QModelIndex & = QModelIndex()) const override { return items.size(); }
    QVariant data(const QModelIndex &index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(items.value(index.row())) : QVariant();
    }
    void beginChange() override { ++depth; }
    // Only the outermost endChange counts a step, so nested begin/end pairs still add up to one
    // undo step.
    void endChange() override {
        if (--depth == 0) ++steps;
    }
    void remove(uint row) override {
        // A row may only go while a change is open. The same holds for move, so an edit outside
        // begin/end fails the test.
        EXPECT_GT(depth, 0);
        // Records the row as it is at this moment. Rows above a removed one shift down, so only
        // removal from the highest row records the original numbers.
        removed << int(row);
        items.removeAt(int(row));
    }
    void move(uint from, uint to) override {
        EXPECT_GT(depth, 0);
        items.move(int(from), int(to));
    }
    void autoOrganize() override {}

    QStringList items;
    QList<int> removed;
    int depth = 0, steps = 0;
};

// Plans the move, applies it to a fresh list and returns the resulting order. An empty plan is not
// applied and must leave no undo step; any other must leave exactly one.
QString run(OrganizerMove command, const QList<int> &selected, int rows, int *scroll = nullptr) {
    ListObject list(rows);
    const OrganizerPlan plan = planOrganizerMove(command, selected, rows);
    // Read before the emptiness check, so a caller also sees the scroll row of an empty plan.
    if (scroll) *scroll = plan.scrollTo;
    if (!plan.isEmpty()) applyOrganizerPlan(list, plan);
    EXPECT_EQ(list.steps, plan.isEmpty() ? 0 : 1);
    return list.items.join(QLatin1Char(' '));
}

TEST(OrganizerPlan, Moves) {
    struct Case {
        const char *name;
        OrganizerMove command;
        QList<int> selected;
        int rows;
        const char *after;
        int scroll;
    };
    // The selection travels as one block. Up on {2, 5} puts row 2 at 1 and gathers 5 right behind
    // it at 2, scrolling to the block's first row, 1. Down on {1, 3} puts row 3 at 4 and gathers 1
    // at 3, scrolling to the last row, 4. An empty plan scrolls to -1.
    const Case cases[] = {
        {"gap gathered upwards", OrganizerMove::Up, {2, 5}, 7, "0 2 5 1 3 4 6", 1},
        {"click order does not matter", OrganizerMove::Up, {5, 2}, 7, "0 2 5 1 3 4 6", 1},
        {"up ten clamps to the top", OrganizerMove::Up10, {4}, 6, "4 0 1 2 3 5", 0},
        {"up ten", OrganizerMove::Up10, {12, 13}, 15, "0 1 12 13 2 3 4 5 6 7 8 9 10 11 14", 2},
        {"top", OrganizerMove::Top, {3, 1}, 5, "1 3 0 2 4", 0},
        {"down", OrganizerMove::Down, {1, 3}, 6, "0 2 4 1 3 5", 4},
        {"down ten",
         OrganizerMove::Down10,
         {3, 4},
         20,
         "0 1 2 5 6 7 8 9 10 11 12 13 14 3 4 15 16 17 18 19",
         14},
        {"down ten clamps to the bottom",
         OrganizerMove::Down10,
         {17, 18},
         20,
         "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 19 17 18",
         19},
        {"bottom gathers a gap", OrganizerMove::Bottom, {0, 2}, 5, "1 3 4 0 2", 4},
        {"already at the top", OrganizerMove::Up, {0, 3}, 5, "0 1 2 3 4", -1},
        {"top when first is row 0", OrganizerMove::Top, {0, 3}, 5, "0 1 2 3 4", -1},
        {"already at the bottom", OrganizerMove::Down, {1, 4}, 5, "0 1 2 3 4", -1},
        {"bottom when last is the last row", OrganizerMove::Bottom, {4}, 5, "0 1 2 3 4", -1},
        {"down ten at the bottom", OrganizerMove::Down10, {4}, 5, "0 1 2 3 4", -1},
        {"no selection", OrganizerMove::Down, {}, 5, "0 1 2 3 4", -1},
        {"duplicate rows count once", OrganizerMove::Up, {2, 2}, 4, "0 2 1 3", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -2, so a -1 seen below must come from the plan.
        int scroll = -2;
        EXPECT_EQ(run(c.command, c.selected, c.rows, &scroll).toStdString(), c.after);
        EXPECT_EQ(scroll, c.scroll);
    }
}

TEST(OrganizerPlan, DeleteRemovesFromTheHighestRowInOneStep) {
    ListObject list(6);
    // The rows are given unsorted on purpose. Taking 4, then 2, then 1 keeps the lower numbers
    // valid, and rows 0, 3 and 5 remain.
    removeOrganizerRows(list, {1, 4, 2});
    EXPECT_EQ(list.removed, (QList<int>{4, 2, 1}));
    EXPECT_EQ(list.items, (QStringList{"0", "3", "5"}));
    EXPECT_EQ(list.steps, 1);

    // An empty selection still opens and closes one (empty) change.
    ListObject empty(3);
    removeOrganizerRows(empty, {});
    EXPECT_EQ(empty.steps, 1);
    EXPECT_EQ(empty.items.size(), 3);
}

} // namespace
