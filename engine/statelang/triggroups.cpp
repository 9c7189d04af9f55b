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

// One walk over the slots: the triggerall lines until one is false, then group after group, a
// false line passing over the rest of its group unevaluated. Each line is looked at once at most,
// so a test costs the lines it has, however many groups they form.
int TrigGroups_Test(SlotArray *lines, PlayerRec *p, int groupCount) {
    if (!lines) return 0;
    const SlotInfo *slots = lines->slots;
    const int last = lines->usedCount ? lines->lastUsed : -1;
    int i = lines->usedCount ? lines->firstUsed : 0;
    auto skipFree = [&] {
        while (i <= last && !slots[i].used)
            i++;
    };
    auto line = [&](int at) { return (Expr *)SlotArray_At(lines, at); };
    for (skipFree(); i <= last && slots[i].group == -1; i++, skipFree())
        if (!Expr_EvalBool(p, line(i))) return 0;
    for (int g = 0; g < groupCount; g++) {
        if (i > last || slots[i].group != g || slots[i].number != 0) SL_Fatal("TrigArrayTest bug\n");
        bool all = true;
        for (; i <= last && slots[i].group == g; i++, skipFree())
            if (all && !Expr_EvalBool(p, line(i))) all = false;
        if (all) return 1;
    }
    return 0;
}
