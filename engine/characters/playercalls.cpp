// The players' controller calls (see Players_ControllerCalls, player.h): the table through
// which the state language's controllers reach the players and what they own.
#include "engine/characters/afterimage.h"
#include "engine/characters/ai.h"
#include "engine/characters/explod.h"
#include "engine/characters/gamesnd.h"
#include "engine/characters/helper.h"
#include "engine/characters/player.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerqueries.h"
#include "engine/characters/projectile.h"
#include "engine/statelang/sctrl.h"

namespace {

// Gathers the players' functions, with those of their AI, after-images, explods, sounds, helpers
// and projectiles, into one constant table and hands out its address. The initialiser is
// positional: an entry lands in the SCtrlPlayerCalls member at the same place, so the order here
// must follow that struct's declaration. Two functions of the same signature, if swapped, would
// still compile and be called for each other.
const SCtrlPlayerCalls kPlayerCalls = {
    Player_ChangeState,      Player_ChangeAnim,
    Player_ChangeAnimSelf,   Player_ChangeAnimElem,
    Player_ChangeAnim2,      Player_ChangeAnim2Elem,
    Player_SetLife,          Player_SetPower,
    Player_LifeAdd,          Player_Turn,
    Player_TurnToEnemy,      Player_SyncInputFacing,
    Player_LocalToGame,      Player_IsEnabled,
    Player_ScaleDamage,      Player_DistX,
    Player_PosTypeOrigin,    PlayerRef_Init,
    Player_UpdateDrawParams, Player_SpawnHitSpark,
    AI_RecordState,          AI_PostObservation,
    AfterImage_Acquire,      Explod_Spawn,
    Explod_Modify,           Explod_RemoveById,
    Explod_SetBindTime,      Explod_AllocAnim,
    GameSnd_PlayerChannel,   GameSnd_PanFromX,
    GameSnd_PlayPanned,      Helper_Spawn,
    Helper_Destroy,          Proj_Spawn,
};

} // namespace

// The table has static storage, so the pointer stays valid for the whole run and the caller must
// not free it.
const SCtrlPlayerCalls *Players_ControllerCalls(void) {
    return &kPlayerCalls;
}
