// The organizer's move planner: which rows move where for each of its move
// commands, and in which order selected rows are deleted. Kept apart from the
// panel so every command can be checked against a plain list.
#ifndef PM3_EDITORS_COMMON_QORGANIZERPLAN_H
#define PM3_EDITORS_COMMON_QORGANIZERPLAN_H

#include <QList>
#include <QPair>

class QOrganizableObject;

enum class OrganizerMove { Up, Down, Up10, Down10, Top, Bottom };

struct OrganizerPlan {
    // (from, to) pairs in the order they are applied to the object.
    QList<QPair<int, int>> moves;
    // The row the list scrolls to afterwards; -1 when nothing moves.
    int scrollTo = -1;
    bool isEmpty() const { return moves.isEmpty(); }
};

// Plans `command` for the selected rows (any order, duplicates ignored) of a
// list of `rows` rows. Up-moves gather the selection into one block starting at
// the destination, down-moves into one block ending at it. An empty plan means
// the command does nothing (no selection, or already at the top or bottom).
OrganizerPlan planOrganizerMove(OrganizerMove command, QList<int> selected, int rows);

// The selected rows from the highest to the lowest, the order in which
// removing them one by one keeps the remaining indexes valid.
QList<int> organizerDeleteOrder(QList<int> selected);

// Runs a plan on the object as one change.
void applyOrganizerPlan(QOrganizableObject &object, const OrganizerPlan &plan);
// Removes the selected rows from the object as one change.
void removeOrganizerRows(QOrganizableObject &object, const QList<int> &selected);

#endif
