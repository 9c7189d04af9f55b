// Players' positions among each other and on the stage: the push that keeps players of
// opposite sides from standing inside each other, the stage bounds, the screen bounds of
// players that are screen bound, and binds (a player following another one, Bind controllers).
//
// What these rules read of the stage and the camera comes through the fight record the match
// hands each player (PlayerRec::fight, engine/records/fight.h; the characters sit below the match). Velocity,
// gravity and friction are the state machine's (player.h); hits move players through their
// get-hit data (playerhits.h). Main thread only.
#ifndef TK_ENGINE_CHARACTERS_PLAYERBOUNDS_H
#define TK_ENGINE_CHARACTERS_PLAYERBOUNDS_H

struct FightRec;

#include "engine/records/fight.h"
#include "engine/records/playerrec.h"

// ---------------------------------------------------------------- the stage and the camera

// The camera's view as the players see it, in game units.
struct PlayerCamera {
    float left, right; // visible edges
    float x;           // camera position
    float scale;       // drawing scale: camera zoom x zoom window factor (1 normal)
};

// The camera's view now (it moves during the tick): without a match, a view of the game width
// centred on x 0, scale 1.
PlayerCamera Players_Camera(const FightRec *fight);
// The camera zoom times the zoom window factor: the scale of everything drawn in stage space (1
// without a match).
float Players_CameraScale(const FightRec *fight);
// While a zoom window is active, its offsets times its factor (taken off stage-space screen
// positions); otherwise 0, 0.
void Players_ZoomShift(const FightRec *fight, double *x, double *y);
// Game width / the stage's localcoord width (1 without a stage).
double Players_StageFactor(const FightRec *fight);
// Rounds won so far in the match by side 1 or 2 (0 for another side).
int Players_RoundWins(const FightRec *fight, int side);

// ---------------------------------------------------------------- push, bounds, binds

// Push test and separation of two players of different sides (the hit phase calls it before
// and after the hits): nothing unless both push and their body boxes overlap; then they are
// moved apart (while both live, or in a game type other than "m..."), kept on the stage and,
// when screen bound, on the screen.
void Player_PushPair(PlayerRec *a, PlayerRec *b);
// Moves two overlapping players apart by the widths they turn toward each other.
void Player_SeparatePair(PlayerRec *p, PlayerRec *q);
// Keeps the player between the stage's player bounds (characters before version 1.1 always,
// others while screen bound; a dead player in game type "m..." never).
void Player_ClampToStage(PlayerRec *player);
// Stores the player's screen limits (screenLeft, screenRight) from the camera and the stage's
// margins.
void Player_StoreScreenLimits(PlayerRec *player);
// Stores the player's screen limits and keeps it between them, minus its edge widths (only
// while screen bound; a dead player in game type "m..." never).
void Player_ClampToScreen(PlayerRec *player);
// Moves a bound player to its bind target and counts the bind down; a bind whose target is
// gone is dropped.
void Player_ApplyBind(PlayerRec *player);

#endif
