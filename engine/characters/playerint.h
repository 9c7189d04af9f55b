// Internal: what the players' files share (not for other modules).
#ifndef TK_ENGINE_CHARACTERS_PLAYERINT_H
#define TK_ENGINE_CHARACTERS_PLAYERINT_H

struct FightRec;

#include "engine/records/playerrec.h"

// Enters a state without touching the previous state (the engine's own direct entries: a
// released target's fall, a landing); warns when the state does not exist.
void Player_EnterDirect(PlayerRec *p, int state);
// The root player of a helper; a root player itself.
inline PlayerRec *Player_RootOf(PlayerRec *p) {
    return p->kind == PlayerKind::Helper && p->root ? p->root.get() : p;
}
inline const PlayerRec *Player_RootOf(const PlayerRec *p) {
    return p->kind == PlayerKind::Helper && p->root ? p->root.get() : p;
}

// The configured game width (the triggers' coordinate scale; 320 when none is set).
double Players_GameWidth(const FightRec *fight);
// A built-in value given per 320 in game units: value x (int)gamewidth / 320.
double Players_Per320(const FightRec *fight, double value);
// gamewidth / the player's own character's localcoord width.
double Players_OwnScale(const PlayerRec *p);
// The next value of the fight's palette-effect serial counter (FightRec::palFxSerial).
int Players_NextPalFxSerial(FightRec *fight);
// The next player id of the fight (the round's counter, which the match sets back to 0 as its
// assets load; then counted up).
int Players_NextId(FightRec *fight);
// Cuts the player's afterimage link: the record's source and active flag and the player's
// pointer.
void Players_DetachAfterImage(PlayerRec *p);

#endif
