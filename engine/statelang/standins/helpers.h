// STAND-IN for the helpers of the characters module: spawning and destroying helpers, under
// the names, arguments and results the characters module gives them. Recorded (calls.h);
// the real module replaces them (calls.h says how).
#ifndef TK_STATELANG_STANDINS_HELPERS_H
#define TK_STATELANG_STANDINS_HELPERS_H

struct PlayerRec;
struct HelperParams;
struct PlayerRelations;
struct StateController;

// Stand-in: records the call and the parameter record (StandIn_LastHelperParams); no
// player slot is free, so it returns null.
PlayerRec *Helper_Spawn(PlayerRec *parent, const HelperParams *params, PlayerRelations *ctx,
                        const StateController *c);
// Stand-in: recorded only; nothing for a root player.
void Helper_Destroy(PlayerRec *helper, int recursive, int removeExplods);

const HelperParams *StandIn_LastHelperParams(void);

#endif
