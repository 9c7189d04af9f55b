// Trigger lines of a controller held in a keyed slot array of Expr.
#include "engine/support/slotarray.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/sl_report.h"

void ExprSet_Free(SlotArray *set) {
    if (!set) return;
    for (int i = 0; i < set->capacity; i++)
        if (set->slots[i].used) Expr_Free((Expr *)SlotArray_At(set, i));
    SlotArray_Free(set);
}

int TrigGroups_Test(SlotArray *lines, PlayerRec *p, int groupCount) {
    if (!lines) return 0;
    for (int n = 0;; n++) {
        Expr *e = (Expr *)SlotArray_Find(lines, -1, n);
        if (!e) break;
        if (!Expr_EvalBool(p, e)) return 0;
    }
    for (int g = 0; g < groupCount; g++) {
        Expr *e = (Expr *)SlotArray_Find(lines, g, 0);
        if (!e) SL_Fatal("TrigArrayTest bug\n");
        bool all = true;
        for (int n = 0; e; e = (Expr *)SlotArray_Find(lines, g, ++n)) {
            if (!Expr_EvalBool(p, e)) {
                all = false;
                break;
            }
        }
        if (all) return 1;
    }
    return 0;
}
