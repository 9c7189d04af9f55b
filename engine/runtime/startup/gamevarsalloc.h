// The GameVars record's allocation (start-up's and the tests'): the record with its regions,
// and the host record the match reads it through.
#pragma once

struct GameVarsRec;

// A zero-filled record with its zero-filled regions, or null (nothing kept) when memory runs
// out; the match module's host record over it (GameVars->matchHost) is made and the match state
// is made with the runtime's import table, which hands the match that record.
// GameVars_Release frees the match state, the record and its regions and nothing they point to.
GameVarsRec *GameVars_Alloc(void);
void GameVars_Release(GameVarsRec *g);
