// Player drawing: the per-tick drawing parameters (screen position, scale, flip), the sprite
// with hit shake, its stage shadow, the debug overlay (collision boxes, widths, what the player
// cannot be hit by, targets), and the two effects the engine makes for players by itself: hit
// and guard sparks, and dust. Sparks and dust are explods of the players' list (explod.h);
// what the drawing reads of the camera and the stage comes through the player's fight record.
// Main thread only.
#ifndef TK_ENGINE_CHARACTERS_PLAYERDRAW_H
#define TK_ENGINE_CHARACTERS_PLAYERDRAW_H

#include "engine/records/playerrec.h"

// The persistent drawing parameters rebuilt: the camera's scale times the character's size
// scale, the screen position of position + draw offset, the flip of the facing, then the tick's
// own parameters composed onto them; with clamp and screen bound, the player is kept on screen
// first.
void Player_UpdateDrawParams(PlayerRec *player, int clamp);
// Spark -2 is the character's spark (guard spark for a guard), -1 none; an explod of the
// player's own animations (own) or of the fight effects at stage (x, y), on top, removed after
// its animation; its slot or -1.
int Player_SpawnHitSpark(int spark, PlayerRec *player, int x, int y, int own, int flip, int guard);

// Draws the player's sprite: a copy of the persistent parameters, shaken forward every other
// tick during a hit shake, with the player's palette effect and remap list; nothing while the
// player is not visible this tick (Invisible, or blinking out as it lies dead).
void Player_Draw(PlayerRec *player);
// The player's stage shadow and reflection (nothing for a size scale of 0 or while the player
// is not visible; the reflection alone while it asserts NoShadow).
void Player_DrawShadow(PlayerRec *player);
// Dust under a player in state 52 or sliding on the ground after a hit, on every third tick of
// the round timer.
void Player_MakeDust(PlayerRec *player);

// The debug overlay's texts of a player: what it cannot be hit by ("S  |   |   |   " style
// groups, or "MUTEKI"; shown is 0 when it can be hit by everything), "name, id" with " H"
// while a HitDef is active, and its targets ("Target " and each target's id and juggle points;
// empty without targets).
struct PlayerDebugTexts {
    char hitBy[16];
    int shown;
    char name[80];
    char targets[160];
};
void Player_DebugTexts(PlayerRec *player, PlayerDebugTexts *out);
// The debug overlay: body and attack boxes (outlined with boxMode 0, half filled with 1, filled
// with 2), and with `info` the texts, the position cross and the widths.
void Player_DrawDebug(PlayerRec *player, int boxMode, int info);

#endif
