// Command input and command matching: each player's key codes go into its input ring
// (PlayerInputRing), from there into its input history (InputHistory), where the commands of
// its character's command file (CommandList, engine/records/chardata.h) are recognised; a
// recognised command stays active for its buffer time (the player's cmdActive timers, which
// the command trigger reads). The command step also takes the engine's own movement
// decisions from the held directions: walk, crouch, jump, air jump and guard.
//
// The match pushes every human player's key events into its ring and runs Player_CommandStep
// once per tick for every active player, before the state machines. Main thread only.
#ifndef TK_ENGINE_CHARACTERS_PLAYERINPUT_H
#define TK_ENGINE_CHARACTERS_PLAYERINPUT_H

#include <cstdint>

#include "engine/records/playerrec.h"

// ---------------------------------------------------------------- the input ring

// Stores a code (slot | KEYCODE_RELEASE | KEYCODE_POLLED) unless code & 15 is 0 or input is
// disabled: the oldest code is dropped when the ring is full; the held flag of slot
// code & 15 follows the press or release. Returns the ring.
PlayerInputRing *PlayerInput_Push(PlayerInputRing *ring, int code);
// The oldest code, or 0 when the ring is empty.
int PlayerInput_Next(PlayerInputRing *ring);
void PlayerInput_ClearHeld(PlayerInputRing *ring);
// Pushes a polled press or release for every slot 1-12 whose held flag differs from the key
// state of the slot's configured key (keys: a key set of KEYSLOT_COUNT codes), mirrored.
void PlayerInput_Poll(const FightRec *fight, PlayerInputRing *ring, const int *keys);
// Switches the mirroring; a held horizontal direction keeps its physical meaning (its
// release and the press of the other horizontal slot are pushed).
void PlayerInput_SetMirror(PlayerInputRing *ring, int on);
// The slot (1-12) of a key event code, + 16 for a release event (bit 0x1000); 0 for none.
int PlayerInput_MapKey(int code, const int *keys);
// 1 when the code is the configured code of a button slot (5-10; with Start, 5-11).
int PlayerInput_IsButton(const int *keys, int code);
int PlayerInput_IsButtonOrStart(const int *keys, int code);
// The key-state table code of a configured key code (joystick codes carry 0x200).
int PlayerInput_KeyStateCode(int configured);
// Key bits (CMDKEY_*) of a ring code and of the held slots.
uint32_t KeySlotToBits(int code);
uint32_t PlayerInput_HeldBits(const PlayerInputRing *ring);
// Empties the ring, the history and the command timers (round reset).
void PlayerInput_Clear(PlayerRec *player);
// Mirrors the player's input by its facing (or, in input direction mode 1, by the side its
// p2 stands on).
void Player_SyncInputFacing(PlayerRec *player);

// ---------------------------------------------------------------- history and matching

// Adds a code (0: a tick without an event) to the history at `tick`; 1 when an entry was
// added.
int Cmd_FeedKey(int code, InputHistory *history, const PlayerInputRing *ring, int tick);
// Whether command element word `word` matches history entry i (hold elements: the keys held
// now).
int Cmd_ElementMatches(uint32_t word, int i, const InputHistory *history);
// Whether the command ends at the newest examined entry; *start = the tick of the entry that
// matched its first element.
int Cmd_Match(const CommandEntry *command, const InputHistory *history, int *start);
// Examines the new entries with every command whose kind is in the mask, activating the
// labels of those recognised (timers: one per label id, lastTick: each label's last
// activation tick).
void Cmd_MatchAll(uint8_t *timers, int *lastTick, InputHistory *history, const CommandList *commands,
                  int tick, int kindMask);

// ---------------------------------------------------------------- the command step

// One tick of a player's commands: one code from its ring, the history, the recognised
// commands, the intro and round-end skips of a button press, and the built-in movement
// decisions.
void Player_CommandStep(PlayerRec *player);

#endif
