// The hit phase: once per tick, after every state machine has run and the animations have
// advanced, the match calls Player_ResolveHits. It pushes players apart, decides which armed
// hits (HitDef) connect with their priorities, applies them (guard or hit, damage, get-hit
// states, hit pauses, power, sparks, sounds, corner push) and pushes again; reversals and
// projectile hits run inside the same phase. The defender's get-hit data then drives its
// get-hit states; the attacker's contact data feeds the movehit family of triggers.
//
// Attribute words (HitDef attr, HitBy masks, HitOverride attr): bits 0-2 the state types S, C,
// A; bits 3-11 the attack classes; two words match when their AND has a state-type bit and a
// class bit. The throw classes are 0x1C0. Hit flag words: 2 may hit move type H ("-" removes
// it), 4 H, 8 L, 0x10 A, 0x20 F, 0x40 D, 0x80 P, 0x100 "+"; bit 0 of a stored hitflag is the
// hit's fall flag. Main thread only.
#ifndef TK_ENGINE_CHARACTERS_PLAYERHITS_H
#define TK_ENGINE_CHARACTERS_PLAYERHITS_H

#include "engine/records/playerrec.h"

enum { HIT_THROW_CLASSES = 0x1C0, HIT_PARTICIPANTS_MAX = 128 };

// The hit phase's scratch: the participants of the fight's last hit phase and what the pair
// loops read of them. The match keeps one for its fight (FightRec::hitScratch).
struct HitScratch {
    // The box that holds every box of a list, in its owner's space (unmirrored), and how many
    // boxes the list has: a pair whose holding boxes do not meet is passed over without testing
    // box by box, and for two single boxes the holding boxes are the boxes. The current elements
    // do not change during the phase.
    struct Extent {
        int x1, x2, y1, y2;
        int count; // 0: no list (nothing meets it)
    };
    // What the pair loops read of each participant, kept together: its place (position plus
    // draw offset), facing and side, and the sides its armed HitDef affects (0 when unarmed).
    // Only the push moves players during the phase; it refreshes the place.
    struct Spot {
        double x, y;
        int facing, side;
        int affects;
    };
    DeepPtr<PlayerRec> parts[HIT_PARTICIPANTS_MAX + 1]; // null-terminated
    int partCount;
    // Per participant: it holds a ReversalDef, it has projectiles.
    bool reverses[HIT_PARTICIPANTS_MAX], projs[HIT_PARTICIPANTS_MAX];
    Extent extent[HIT_PARTICIPANTS_MAX][2]; // attack boxes, body boxes
    Spot spot[HIT_PARTICIPANTS_MAX];
};

// The hit phase of the tick, in the fight's hit scratch (a fight without one has no hit phase).
void Player_ResolveHits(FightRec *fight);
// The players of the fight's last hit phase (null-terminated) and their count (none without a
// hit scratch: null and 0).
const DeepPtr<PlayerRec> *Hit_Participants(const FightRec *fight, int *count);

// 1 when the attacker's armed HitDef can hit the defender now (boxes, flags, teams, once per
// activation, juggle points, attributes). Captures the attacker's juggle cost and sets the
// state-type bits of its attr from its state type.
int Hit_CanConnect(PlayerRec *defender, PlayerRec *attacker);
// The state changes of a hit that connected: the defender's HitOverride state when slot >= 0,
// else the attacker's p1stateno, the defender's p2getp1state and p2stateno, and the bind of the
// attacker's target entry (its time and maxdist offset; no entry: a full target list, no bind).
// A HitDef, a projectile and a ReversalDef that connect all end here.
void Hit_ApplyStates(PlayerRec *attacker, PlayerRec *defender, const HitDefRec &hit, int slot,
                     TargetEntry *entry);
// Applies a connecting HitDef: guard or hit, targets, sparks, pauses, power, states.
void Hit_ApplyHitDef(PlayerRec *attacker, PlayerRec *defender);
// Puts the defender into its get-hit state for a hit of `hit` by `attacker` standing at (ax,
// ay) facing `dir`; slot is the HitOverride slot that took the hit, or -1. 1 when the
// defender was put into a hit state.
int Player_TakeHit(int slot, PlayerRec *defender, PlayerRec *attacker, HitDefRec *hit, double ax, double ay,
                   int dir, int kill);
// Puts the defender into its guard-hit state. A guard in a state type other than S, C or A
// is fatal ("Guard state error: wrong move type").
void Player_TakeGuard(PlayerRec *defender, PlayerRec *attacker, HitDefRec *hit, int dir);
// What a damage adds to the player's pending damage (defence applied; a living player is
// never brought below 1 life unless `kill`).
int Player_DamageAmount(PlayerRec *player, int damage, int kill);
// The LifeAdd controller: adds to the life (a negative value through the defence unless
// `absolute`; never below 1 unless `kill`).
void Player_LifeAdd(PlayerRec *player, int value, int kill, int absolute);

int Hit_FlagsMatch(PlayerRec *player, int flags);
int Hit_AttrAllowed(PlayerRec *player, int attr);
// The state-type bits of the player's HitDef attr become its current state type's.
void HitDef_SetStateTypeBits(PlayerRec *player);
// 1 within 5 game units of the screen limits stored by the last screen clamp.
int Player_NearScreenEdge(PlayerRec *player);

#endif
