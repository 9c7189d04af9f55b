/*
 * Works out row moves as plain index pairs and applies them to an object between beginChange and
 * endChange. Selections are first sorted and freed of duplicates, so callers may pass them as they
 * come. The order of the steps is what keeps the row numbers not yet handled valid.
 */
#include "editor/editors/common/qorganizerplan.h"

#include <algorithm>

#include "editor/model/qprojectfile.h"

// std::unique drops only neighbouring duplicates, so the sort has to come first.
static QList<int> ascendingUnique(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

OrganizerPlan planOrganizerMove(OrganizerMove command, QList<int> selected, int rows) {
    OrganizerPlan plan;
    selected = ascendingUnique(selected);
    // Rows outside the list cannot be moved; a stale selection is ignored.
    selected.erase(
        std::remove_if(selected.begin(), selected.end(), [rows](int r) { return r < 0 || r >= rows; }),
        selected.end());
    if (selected.isEmpty()) return plan;
    const int first = selected.first();
    const int last = selected.last();
    const int n = selected.size();
    bool up = false;
    int dest = 0;
    switch (command) {
    case OrganizerMove::Up:
        if (first < 1) return plan;
        up = true, dest = first - 1;
        break;
    case OrganizerMove::Up10:
        if (first < 1) return plan;
        // Stops at the top: first = 4 gives 0, first = 25 gives 15.
        up = true, dest = first - std::min(first, 10);
        break;
    case OrganizerMove::Top:
        if (first < 1) return plan;
        up = true, dest = 0;
        break;
    case OrganizerMove::Down:
        if (last + 1 >= rows) return plan;
        dest = last + 1;
        break;
    case OrganizerMove::Down10:
        if (last >= rows - 1) return plan;
        dest = last + std::min(rows - 1 - last, 10);
        break;
    case OrganizerMove::Bottom:
        if (last >= rows - 1) return plan;
        dest = rows - 1;
        break;
    }
    // Up-moves start with the lowest row, down-moves with the highest, so a step never shifts a
    // row still waiting. Rows 3, 5, 6 moved up give 3 to 2, 5 to 3, 6 to 4; rows 3 and 5 moved
    // down give 5 to 6, 3 to 5.
    for (int i = 0; i < n; ++i) {
        if (up)
            plan.moves.append({selected[i], dest + i});
        else
            plan.moves.append({selected[n - 1 - i], dest - i});
    }
    plan.scrollTo = dest;
    return plan;
}

QList<int> organizerDeleteOrder(QList<int> selected) {
    selected = ascendingUnique(selected);
    std::reverse(selected.begin(), selected.end());
    return selected;
}

void applyOrganizerPlan(QOrganizableObject &object, const OrganizerPlan &plan) {
    object.beginChange();
    for (const auto &m : plan.moves)
        object.move(uint(m.first), uint(m.second));
    object.endChange();
}

// The rows must exist in the object, as the range check is part of planOrganizerMove only.
void removeOrganizerRows(QOrganizableObject &object, const QList<int> &selected) {
    object.beginChange();
    for (int row : organizerDeleteOrder(selected))
        object.remove(uint(row));
    object.endChange();
}
