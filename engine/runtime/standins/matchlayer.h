// STAND-IN for the match layer of the frame loop until the match lands: a blank match.
#pragma once

struct LoopContext;

int Match_Run(void);
void MatchLayer_Init(LoopContext *ctx);
void MatchLayer_Keys(LoopContext *ctx);
void MatchLayer_Tick(LoopContext *ctx);
void MatchLayer_Draw(LoopContext *ctx);
void MatchLayer_Exit(LoopContext *ctx);
