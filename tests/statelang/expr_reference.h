// Expression and trigger evaluation as they stood before expressions got evaluation programs:
// the reference of the tests that evaluate old and new on the same expressions.
#ifndef TK_TESTS_STATELANG_EXPR_REFERENCE_H
#define TK_TESTS_STATELANG_EXPR_REFERENCE_H

#include <cstdint>

#include "engine/records/fight.h"
#include "engine/statelang/expr.h"
#include "engine/support/util.h"

namespace exprref {
int Expr_Eval(PlayerRec *p, const Expr *e, int32_t *outInt, float *outFloat);
int32_t Expr_EvalInt(PlayerRec *p, const Expr *e, int warn);
float Expr_EvalFloat(PlayerRec *p, const Expr *e);
int Expr_EvalBool(PlayerRec *p, const Expr *e);
// The fight record the reference reads (null: the engine's neutral one).
void Trig_SetWorld(FightRec *w);
FightRec *Trig_GetWorld(void);
void Trig_Eval(PlayerRec *p, const TriggerItem *item);
int TrigArg_PopInt(PlayerRec *p, int32_t *out);
int TrigArg_PopFloat(PlayerRec *p, float *out);
PlayerRec *Trig_P2(PlayerRec *p);
PlayerRec *Trig_P3(PlayerRec *p);
PlayerRec *Trig_P4(PlayerRec *p);
double Trig_GameToLocal(PlayerRec *p, double v);
double Trig_TopEdge(void);
double Trig_BottomEdge(void);
void Camera_GetPos(ScaledVec *out);
int GetHitVar_Lookup(const char *name, int oldNames, int *index, int *isFloat);
int GetHitVar_Get(PlayerRec *p, int index, int32_t *outInt, float *outFloat, int *isFloat, int *converted);
} // namespace exprref

#endif
