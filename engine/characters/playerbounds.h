// Players' positions among each other and on the stage: the push that keeps players of
// opposite sides from standing inside each other, the stage bounds, the screen bounds of
// players that are screen bound, and binds (a player following another one, Bind controllers).
//
// What these rules read of the stage and the camera comes through one PlayerArena record
// (below), which the match fills and installs (the characters sit below the match). Velocity,
// gravity and friction are the state machine's (player.h); hits move players through their
// get-hit data (playerhits.h). Main thread only.
#ifndef TK_ENGINE_CHARACTERS_PLAYERBOUNDS_H
#define TK_ENGINE_CHARACTERS_PLAYERBOUNDS_H

#include "engine/records/player.h"

// ---------------------------------------------------------------- the stage and the camera

// The camera's view as the players see it, in game units.
struct PlayerCamera {
    float left, right; // visible edges
    float x;           // camera position
    float scale;       // drawing scale: camera zoom x zoom window factor (1 normal)
};

// What the bounds, the queries and the hit phase read of the stage and the camera. The match
// fills one record and installs it with PlayerArena_Set; values are read at every use.
// Without an installed record a neutral one is used (PlayerArena_Init).
struct PlayerArena {
    double stageLocalW;          // the stage's localcoord width; 0: none (stage units = game units)
    int leftBound, rightBound;   // the stage's player bounds ("leftbound", "rightbound"), stage units
    int screenLeft, screenRight; // the margins kept from the screen edges ("screenleft", ...), stage units
    // The camera's view now (it moves during the tick). Can be null: a view of the game width
    // centred on x 0, scale 1.
    void (*camera)(PlayerCamera *out);
    // Rounds won so far in the match by side 1 or 2. Can be null: 0.
    int (*roundWins)(int side);
};
// The neutral record: no stage (bounds far beyond any screen, no margins), no camera.
void PlayerArena_Init(PlayerArena *arena);
void PlayerArena_Set(PlayerArena *arena);
PlayerArena *PlayerArena_Get(void);
// The camera's view through the installed record.
PlayerCamera PlayerArena_Camera(void);
// Game width / the stage's localcoord width (1 without a stage).
double PlayerArena_StageFactor(void);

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
// Stores the player's screen limits and keeps it between them, minus its edge widths (only
// while screen bound; a dead player in game type "m..." never).
void Player_ClampToScreen(PlayerRec *player);
// Moves a bound player to its bind target and counts the bind down; a bind whose target is
// gone is dropped.
void Player_ApplyBind(PlayerRec *player);

#endif
