// Player record. Data only (types, constants, no functions): it sits below the state
// language, which reads the fields, and the characters module, which fills them in, so
// that no state-language file needs the characters' behaviour.
//
// A player (PlayerRec) is one fighter on screen, a root player or a helper, made from a
// loaded character (CharData, engine/records/chardata.h).
// This header fixes the fields and their units; the loaders, the state machine,
// hits, drawing and the AI fill them in. The state language's triggers read
// the fields named by the trigger they implement (life, var, stateno, ghv ...);
// what they need of the match comes through the fight record (engine/records/fight.h).
// Records owned by other modules (animation instance, sprites, palettes, draw
// parameters, projectiles, AI) are held by pointer here; the input ring and history are part
// of the record.
//
// Units: positions, velocities and widths of the running game are game units
// (pixels of the configured game width). A character's own numbers (constants,
// state-file values) are local units (its localcoord width). local -> game is
// gamewidth / localcoord width. The y axis points down, the ground is y = 0.
#ifndef TK_RECORDS_PLAYERREC_H
#define TK_RECORDS_PLAYERREC_H

#include <cstdint>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/palette.h"
#include "engine/records/chardata.h"
#include "engine/records/deepptr.h"
#include "engine/records/hitdef.h"
#include "engine/records/playerref.h"
#include "engine/support/util.h" // ScaledVec

// The kinds of a player's state (the letters a state file gives them; Unchanged is the letter
// U of a statedef or StateTypeSet: the player keeps what it has). The numbers are those the
// triggers, the scripts and the AI records use.
enum class StateType : int32_t { Unchanged = -1, None = 0, Stand = 1, Crouch = 2, Air = 3, LieDown = 4 };
enum class MoveType : int32_t { Unchanged = -1, Idle = 0, Attack = 1, Hit = 2 };
enum class Physics : int32_t { Unchanged = -1, None = 0, Stand = 1, Crouch = 2, Air = 3 };

struct PlayerRec;
struct StateTable;
struct FightRec;
struct AnimSet;
struct AnimInst;
struct SoundSet;
struct SprSet;
struct Palette;
struct PalFX;
struct PalRemapList;
struct DrawParams;
struct ProjArray;
struct TextRing;
struct AfterImage;
struct AIBlock;

// ---------------------------------------------------------------- command input

// Key slots of a player's key set and of the input ring's codes: 1 up, 2 forward (right),
// 3 down, 4 back (left), 5..10 the buttons a, b, c, x, y, z, 11 start, 12 spare. A ring code
// is the slot (bits 0-3), + 0x10 for a release, + 0x20 for a code made by polling; while the
// ring is mirrored slots 2 and 4 are exchanged, so 2 always means forward.
enum {
    KEYSLOT_UP = 1,
    KEYSLOT_FORWARD = 2,
    KEYSLOT_DOWN = 3,
    KEYSLOT_BACK = 4,
    KEYSLOT_A = 5,
    KEYSLOT_Z = 10,
    KEYSLOT_START = 11,
    KEYSLOT_COUNT = 13, // slots 0..12 of a key set (0 unused)
    KEYCODE_RELEASE = 0x10,
    KEYCODE_POLLED = 0x20,
};
enum { INPUT_RING_SIZE = 30, INPUT_HELD_SLOTS = 16 };

// The codes a player's keys produced, oldest first, and the slots held now. held has one
// flag per value of code & 15 (slots 1-12 are the key slots; 0 and 13-15 are never set by
// a key and exist so that no code indexes past the table).
struct PlayerInputRing {
    int codes[INPUT_RING_SIZE];
    int held[INPUT_HELD_SLOTS];
    int readIndex;
    int writeIndex;
    int disabled;
    int mirrored; // the player faces left: slots 2 and 4 are exchanged
};

// A player's input history: entries of key bits (CMDKEY_* of chardata.h; a polled entry
// carries INPUT_POLLED_BIT) with the tick they were made and, for a release, how long the
// key was held. Indexes wrap at INPUT_HISTORY_SIZE.
enum { INPUT_HISTORY_SIZE = 128 };
enum : uint32_t { INPUT_POLLED_BIT = 0x100000u };
struct InputHistory {
    uint32_t keys[INPUT_HISTORY_SIZE];
    int times[INPUT_HISTORY_SIZE];
    int holds[INPUT_HISTORY_SIZE];
    int oldest;
    int write;
    int cursor;        // the matcher's position: entries before it were examined
    int pressTime[16]; // tick of the last press of key bit 0..15
    uint32_t held;     // key bits held now
    uint32_t dirCombo; // direction bits of the last direction entry
    uint32_t pending;  // buttons pressed since the last tick without an event
};

// The variables one team member keeps between matches (16 per team side).
struct PersistBlock {
    int32_t var[60];
    float fvar[40];
    int32_t spare; // neither saved nor restored
};
// The blocks of both team sides: side 1 or 2, team record 0..3 x member 0..3 (the match keeps
// them from match to match).
struct PersistVars {
    PersistBlock blocks[2][16];
};

// One target of a player (a player it has hit); at most PLAYER_MAX_TARGETS.
struct TargetEntry {
    DeepPtr<PlayerRec> target; // null = free entry
    int juggle;                // juggle points left
    int hitSerial;             // serial of the HitDef that hit (the hit id is the target's chainid)
    int bindX, bindY;          // bind offset, game units
    int bindTime;              // ticks, -1 forever, 0 off
    int bindTimePrev;
};
enum { PLAYER_MAX_TARGETS = 8 };

// Received-hit data, in the order of the get-hit field table.
struct GetHitData {
    int hitOnceLock;
    int hitByAttr[2]; // HitBy / NotHitBy slots: attribute mask (4095 = all)
    int hitByTime[2]; // 0 expired, -1 forever
    float xveladd, yveladd;
    DeepPtr<PlayerRec> lastAttacker;
    int type, animtype, airtype, groundtype;
    int damage;
    int hitcount;
    int fallcount;
    int hitshaketime;
    int hittime;
    int slidetime;
    int ctrltime;
    int recovertime; // also the lie-down counter
    int lastHitAttr;
    float xoff, yoff;
    float xvel, yvel, yaccel;
    int chainid;
    int guarded;
    DeepPtr<PlayerRec> boundBy; // isbound = boundBy != null
    int fall;
    int fallDamage;
    float fallXvel; // -3.4028235e38: keep the x velocity
    float fallYvel;
    int fallRecover;
    int fallTime;
    int fallRecovertime;
    int fallKill;
    int spare;
    int fallEnvshakeTime;
    int fallEnvshakeDir;
    float fallEnvshakeFreq;
    float fallEnvshakeAmpl;
    float fallEnvshakePhase;
};

struct HitOverrideSlot {
    int active, attr, stateno, time, forceAir;
};

// The fields of the active HitDef that the triggers read.
struct ActiveHitDefView {
    int active;
    int attr; // attribute bits (state letters and attack classes)
    int juggle;
    int guardDist;
};

// A player is a character's root player (one per match slot) or one of its helpers.
enum class PlayerKind : int { Root = 0, Helper = 1 };

// A player's own AssertSpecial flags (PlayerRec::specialFlags), for the tick that set them: the
// tick clears them before the player's state machine runs.
enum PlayerAssertFlag {
    ASSERT_NOSTANDGUARD,
    ASSERT_NOCROUCHGUARD,
    ASSERT_NOAIRGUARD,
    ASSERT_NOAUTOTURN,
    ASSERT_NOSHADOW,
    ASSERT_NOJUGGLECHECK,
    ASSERT_NOWALK,
    ASSERT_UNGUARDABLE,
    ASSERT_INVISIBLE,
    PLAYER_ASSERT_FLAGS
};

struct PlayerRec {
    // identity
    CharData *chr;     // null for an unused record
    int id;            // unique per match
    int index;         // player-table index; sound channel key index + 1000
    int teamSide;      // 1 or 2; 0 never takes part in hits
    int teamSideIndex; // -1 until match set-up
    int slot;          // match slot 1..4 of a root player (0 none)
    int teamMember;
    PlayerKind kind;
    int bare; // made without a character (a helper's record)
    char name[48];
    ConstBlock consts; // copied from the character at creation

    // activity
    int enabled;
    int held;

    // life and power
    int life, lifeMax;
    int lifeCopy[2];
    DeepPtr<int> power; // the team leader's power value (shared gauge)
    DeepPtr<int> powerMax;
    int ownPower, ownPowerMax;
    float attackMul;  // data.attack / 100
    float defenceMul; // 100 / data.defence

    // facing
    int facing; // 1 right, -1 left
    int pendingFacing;
    int visible;

    // motion (game units)
    ScaledVec pos;
    ScaledVec posStart;
    ScaledVec vel; // world direction
    int sprPriority;
    int airJumps;
    float screenLeft, screenRight;

    int pauseMoveTime[2]; // Pause, SuperPause
    int posFreeze;        // PosFreeze: the position does not change this tick

    // per-tick flags
    int screenBound, moveCameraX, moveCameraY, playerPush;
    int edgeWidthFront, edgeWidthBack, bodyWidthFront, bodyWidthBack; // local units
    uint8_t specialFlags[PLAYER_ASSERT_FLAGS];                        // by PlayerAssertFlag
    uint32_t slotMask[5]; // one bit for its own player slot (palette effects, pause darkening)

    // projectile contact
    int projContactId;
    int projContactKind; // 0 none, 1 guarded, 2 hit, 3 cancelled
    int projContactTime; // ticks since that contact
    int projLastId;

    // owned lists
    DeepPtr<ProjArray> projs;
    TargetEntry targets[PLAYER_MAX_TARGETS];

    // slide velocity (corner push): extra velocity, per-tick multipliers (1.0 at
    // reset), stop threshold, timer (0 off, -1 until the threshold stops it, n ticks)
    ScaledVec slideVel;
    float slideMulX, slideMulY;
    float slideThreshold;
    int slideTime;

    // commands
    int noCommandState;
    int inputOff;
    // Set for every player when a round's end is near, lifted for the winners as they pose,
    // and for everyone when the next round starts (the round machine and the round reset).
    int inputLock;
    PlayerInputRing input;
    InputHistory history;
    // The key code of each slot as input events carry it: the default keyboard set of the
    // player's input controller, onto which the input layer remaps its configured keys and
    // joystick buttons (the configured codes themselves never arrive).
    int keySet[KEYSLOT_COUNT];
    int cmdHold; // hit-pause hold: the command timers do not run down
    CommandList *commands;
    uint8_t cmdActive[128]; // command buffer timers, one per label id: active while above 0
    int cmdLastTick[128];   // game tick of each label's last activation
    int matchedCmds[10];    // recently matched command indexes, -1 terminated (at most 9);
                            // set [0] = -1 when the record is made or reset

    // state
    StateTable *ownStates;
    int customOwner; // player-table index of the custom-state owner, -1 none
    StateTable *customStates;
    CharData *customChar; // owner's character while in a custom state
    AnimSet *customAnims;
    int anim2;
    int stateno;
    int prevstateno;
    int8_t ctrlPersist[512];
    int stateTime;
    StateType stateType;
    MoveType moveType;
    Physics physics;
    int ctrl;
    int guarding;
    int idleTime;
    int stateExists;
    struct {
        int stateno;
        StateType stateType;
        MoveType moveType;
        int ctrl;
    } before;
    CharData *hitFlagsChar;
    uint8_t alreadyHit[128];

    // hit pause
    int hitPauseTime;
    int pendingHitPause;
    int inHitPause;
    int boundNoMove;

    // life cycle
    int alive;
    int koTime;
    int lastRunTick;
    int moveContact;     // 0 none, 1 guarded, 2 hit, 4 reversed
    int moveContactTime; // ticks since (the movehit family reads it + 1)
    int ticksSinceHit;   // 0 while move type H, else counted up
    int spareOne;

    // variables
    int32_t var[60];
    float fvar[40];
    int32_t sysvar[5];
    float sysfvar[5];

    GetHitData ghv;
    HitOverrideSlot hitOverride[8];

    DeepPtr<int> lastHitSerial; // per-attacker tables, indexed by player index
    DeepPtr<int> hitPending;
    int attackerTableSize; // entries of each

    HitDefRec hitDef;            // the active HitDef/ReversalDef (its juggle and guardDist are
                                 // the player's juggle points and guard distance)
    ActiveHitDefView hitDefView; // what the triggers read of hitDef, kept equal to it
    int unhittableTime;          // ticks during which no hit connects (SuperPause)

    int juggleCost;
    int lastHitTick;                // game tick of the last hit this player landed (-1 none)
    float cornerPush;               // corner-push velocity of the last hit or guard taken, game units
    DrawParams drawPersist;         // persistent drawing parameters (the screen position)
    DrawParams drawTick;            // per-tick parameters, reset every tick, set by controllers
    DeepPtr<DrawParams> drawParams; // &drawTick: what the controllers write
    float drawScale;                // the camera's scale of the last drawing-parameter rebuild
    ScaledVec drawOffset;
    ScaledVec screenPos;

    // display
    DeepPtr<AfterImage> afterImage;
    int comboHits;
    int hitCount;
    int uniqHitCount;
    SprSet *sprites;
    DeepPtr<AnimInst> animInst;
    AnimSet *anims;
    int palNo; // 0-based; palno = palNo + 1
    int palSlot;
    DeepPtr<PalFX> palFx; // &ownPalFx
    PalFX ownPalFx;
    PalFXTimer palTimer; // the PalFX controller's timed effect
    int serial;
    DeepPtr<PalRemapList> remap; // &ownRemap
    PalRemapList ownRemap;
    int guardDist;
    int juggle;

    // helper links
    int helperId;
    int parentId;
    DeepPtr<PlayerRec> parent;
    DeepPtr<PlayerRec> root;
    int helperType; // 1 player-type helper
    int keyCtrl;

    // AI
    int aiOn;
    int aiLevel;
    DeepPtr<AIBlock> ai;
    // Commands that led into the last command-driven state change, -1 terminated, and the
    // match tick of that change (what the AI observes).
    int aiEnterCmds[10];
    int aiEnterTick;

    // opponents and round
    DeepPtr<PlayerRec> p2;
    // The current enemy: the last p2 the match tick found that was no helper, kept while p2 is
    // none or a helper (Player_UpdateP2).
    DeepPtr<PlayerRec> enemyNear;
    int roundsExisted;
    int standby;
    int taggedOut;

    // bind
    PlayerRef bindTarget;
    int bindTime;
    float bindX, bindY;
    int bindFacing;

    // misc
    int invalidAnim;
    int invalidState;
    TextRing *messages;
    DeepPtr<TextRing> clipboard;

    // The fight the player takes part in: what it reads of the match and asks of it (never
    // null for a made player; a helper takes the fight of the player that spawns it).
    DeepPtr<FightRec> fight;
};

#endif
