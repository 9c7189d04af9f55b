// The GameVars record's allocation (start-up's and the tests'): the record with its regions,
// and the hosts the match and the fight screen read it through.
#pragma once

struct GameVarsRec;

// A zero-filled record with its zero-filled regions, or null (nothing kept) when memory runs
// out; the match module's host record over it is installed (MatchHost_Install).
// GameVars_Release uninstalls it and frees the record and its regions and nothing they point to.
GameVarsRec *GameVars_Alloc(void);
void GameVars_Release(GameVarsRec *g);
