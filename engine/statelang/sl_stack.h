// Internal: the expression stack, inlined into the evaluator and the trigger
// evaluator (the hot path of every tick). Others use ExprStack_Push/Pop.
#ifndef TK_STATELANG_SL_STACK_H
#define TK_STATELANG_SL_STACK_H

#include "engine/statelang/expr.h"

extern ExprStackEntry g_exprStack[EXPR_STACK_SIZE];
extern int g_exprTop; // -1 when empty

[[noreturn]] void SL_StackOverflow(void);

inline void SL_Push(ExprVal v, int type) {
    if (__builtin_expect(g_exprTop + 1 >= EXPR_STACK_SIZE, 0)) SL_StackOverflow();
    ++g_exprTop;
    g_exprStack[g_exprTop].v = v;
    g_exprStack[g_exprTop].type = (uint8_t)type;
}

inline int SL_Pop(ExprVal *v, int *type) {
    if (__builtin_expect(g_exprTop < 0, 0)) return 0;
    *v = g_exprStack[g_exprTop].v;
    *type = g_exprStack[g_exprTop].type;
    --g_exprTop;
    return 1;
}

inline void SL_PushI(int32_t i) {
    ExprVal v;
    v.i = i;
    SL_Push(v, EXPR_INT);
}
inline void SL_PushF(float f) {
    ExprVal v;
    v.f = f;
    SL_Push(v, EXPR_FLOAT);
}
inline void SL_PushBottom() {
    ExprVal v;
    v.i = 0;
    SL_Push(v, EXPR_BOTTOM);
}

#endif
