// The records that the state controllers fill for a player and the hit phase, the palette
// effects and the match read: the active hit definition (HitDefRec), the state owner of a
// custom state, an evaluated screen shake and a timed palette effect. Data only.
//
// Units: velocities and distances of a HitDefRec are the character's local units as the
// state file gives them (the hit code converts them when it applies the hit); the
// amplitude of an evaluated shake is in game units. Unset velocity components hold
// -3.4028235e38 (keep the current velocity).
#ifndef TK_RECORDS_HITDEF_H
#define TK_RECORDS_HITDEF_H

#include <cstdint>

struct StateTable;
struct CharData;
struct AnimSet;

// Whose states a player runs: the custom-state owner, or the player itself.
struct StateOwner {
    int playerNo;       // player-table index of the owner, -1 none
    StateTable *states; // the owner's state table
    CharData *chr;      // the owner's character
    AnimSet *anims;     // the owner's animation set
};

// An evaluated screen shake (EnvShake, a HitDef's envshake and fall.envshake, the match's
// screen shake). The match counts `counter` up while it shakes.
struct EnvShake {
    int counter;
    int time;    // ticks; 0 none
    float freq;  // degrees per tick
    float ampl;  // game units
    float phase; // degrees
};

// A timed palette effect (a player's own, the background's, the whole screen's): what the
// PalFX, BGPalFX and AllPalFX controllers and a hit's palfx.* parameters give.
struct PalFXTimer {
    int elapsed; // ticks since it started
    int time;    // 0 inactive, -1 endless
    int colour;  // 0..256
    int addR, addG, addB;
    int mulR, mulG, mulB; // 256 = 1
    int sinR, sinG, sinB; // amplitude of the sine addition
    int invertAll;
    int period;       // ticks; 0 no sine
    int resetPending; // set when the timer ended
};

// The active hit definition of a player (HitDef, ReversalDef) or of a projectile, in the
// order of the evaluated fields.
struct HitDefRec {
    int active;
    int onceUsed;   // hit-once-used mark (ReversalDef)
    int affectTeam; // bit 0 own side, bit 1 the other side (B 3, E 2, F 1)
    int attr;
    int serial;
    int id;
    int chainId;
    int noChainId[2];
    int kill, guardKill, fallKill, hitOnce;
    int juggle; // juggle points of the attacking state
    int damage, guardDamage;
    int getPower, getPowerGuard, givePower, givePowerGuard;
    int p2ShakeTime; // target shake time
    int p1PauseTime; // attacker pause time
    int numHits;
    int hitSoundGroup, hitSoundNumber, hitSoundFight;
    int guardSoundGroup, guardSoundNumber, guardSoundFight;
    int guardFlag;
    int hitFlag; // bit 0: the hit's fall flag
    int priority;
    int priorityType; // 0 Hit, 1 Miss, 2 Dodge
    int p1StateNo;
    int p2StateNo;
    int p2GetP1State;
    StateOwner p2StateOwner;
    int p2BindTime;
    int p1SprPriority, p2SprPriority;
    int animType;
    int forceStand;
    int forceNoFall;
    int reversalAttr;
    int fallDamage;
    int fallAnimType;
    float fallXVel, fallYVel;
    int fallRecover;
    int fallRecoverTime;
    EnvShake fallEnvShake;
    int sparkNo;
    int sparkOwn; // spark from the player's own animations
    int guardSparkNo;
    int guardSparkOwn;
    int sparkX, sparkY;
    int p1Flip;                                 // p1facing < 0
    int p1GetP2Facing;                          // -1, 0, 1
    int minDistX, minDistY, maxDistX, maxDistY; // -1025 not given
    int p2Facing;                               // -1, 0, 1
    int groundType, groundHitTime, groundSlideTime;
    float groundVelX, groundVelY;
    float groundCornerPush;
    int airType, airAnimType, airHitTime, airFall;
    float airVelX, airVelY;
    float airCornerPush;
    int downBounce, downHitTime;
    float downVelX, downVelY;
    float downCornerPush;
    float guardVel;
    int guardHitTime, guardSlideTime, guardCtrlTime;
    int guardDist; // the player's guard distance while the hit is armed
    int guardP2ShakeTime, guardP1PauseTime;
    float guardCornerPush;
    float airGuardVelX, airGuardVelY;
    int airGuardCtrlTime;
    float airGuardCornerPush;
    float yAccel;
    PalFXTimer palFX;
    EnvShake envShake;
};

#endif
