// The controller world: what the state controllers and the players read and write of the
// match and the engine (the match installs one record).
#ifndef TK_STATELANG_CTRLWORLD_H
#define TK_STATELANG_CTRLWORLD_H

#include <cstdint>

#include "engine/records/hitdef.h"

struct AnimObjList;
struct AnimSet;
struct SprSet;
struct SoundSet;
struct SlotArray;
struct ExplodList;

// ---------------------------------------------------------------- the match's records

// A pause record of the match (Pause, SuperPause).
struct PauseRec {
    uint32_t darkenMask[5];
    int darken;
    int time;
    int pauseBG;
    int endCmdBufTime;
};

struct ScreenColour {
    uint32_t colour; // mapped for the current render target
    int time;        // stored t + 1; -1 until changed
    int under;
};

struct ZoomRequest {
    float active, scale, x, y, lag;
};

// What the controllers read and write of the match and the engine. The match (or a test)
// fills one record and installs it with SCtrl_SetWorld; without one a neutral record with
// the configuration's default rules is used.
struct SCtrlWorld {
    int autoTurn;          // players with control turn toward their enemy on a state change
    int inPostMatchScreen; // the win, result or continue screen runs (InPostMatchScreen)
    double cameraCentreX;  // midpoint of the camera bounds, game units
    double cameraOriginX;  // Camera_OriginX
    double cameraOriginY;  // Camera_OriginY
    double stageBoundLeft; // the stage's camera bounds, game units
    double stageBoundRight;
    double screenWidthStage; // screen width in stage units (the widest view)
    double coordScaleFactor; // the game's coordinate scale factor
    int matchTick;
    int hitSerial; // the next serial of an armed hit
    ZoomRequest zoom;
    EnvShake shake;
    ScreenColour screenColour;
    PalFXTimer bgPalFX, allPalFX;
    int victoryQuote[5];      // by root-player slot 1..4
    uint8_t specialFlags[11]; // intro .. nofg
    PauseRec pause[2];        // Pause, SuperPause
    // Fight effects.
    AnimObjList *fightFxList;
    AnimSet *fightFxAnims;
    SprSet *fightFxSprites;
    SoundSet *fightFxSounds;
    float fightFxScale;
    // Pools and lists of the characters module.
    SlotArray *afterImagePool;
    ExplodList *explods; // the players' explod list
    // Sound settings.
    int stereoEffects;
    double masterVolume; // 0..100
    double sfxVolume;    // 0..100
    // Rules.
    float attackLifeToPowerMul;  // default.attack.lifetopowermul
    float getHitLifeToPowerMul;  // default.gethit.lifetopowermul
    float superTargetDefenceMul; // super.targetdefencemul
    // The fight screen (the match installs them; each can be null: nothing is shown). A hit
    // of `hits` hits adds to the combo counter of team side `side`; a round's win icon for the
    // winner's side by the loser's side and the attribute of the last hit; or the icon of a
    // side set to a type with a flag.
    void (*comboAdd)(int side, int hits);
    void (*addWinIcon)(int side, int loserSide, int attr);
    void (*setWinIconType)(int side, int type, int flag);
};

// Installs the world (null: the neutral record). The pointer is kept.
void SCtrl_SetWorld(SCtrlWorld *w);
SCtrlWorld *SCtrl_GetWorld(void);
// The neutral record: zeros, volumes 100, factors 1.0, rules 3.0, 2.0, 1.0.
void SCtrlWorld_Init(SCtrlWorld *w);
// The fight screen hooks of the installed world (nothing when the hook is null). The players'
// hit phase and the controllers call these.
void SCtrl_ComboAdd(int side, int hits);
void SCtrl_AddWinIcon(int side, int loserSide, int attr);
void SCtrl_SetWinIconType(int side, int type, int flag);

#endif
