// Command input and command matching (see playerinput.h).
#include "engine/characters/playerinput.h"
#include "engine/characters/playerqueries.h"

#include <cstring>

#include "engine/characters/player.h"
#include "engine/records/projrec.h"
#include "engine/support/slotarray.h"
#include "engine/statelang/expr.h"
#include "engine/records/fight.h"
#include "engine/characters/ai.h"
#include "engine/characters/playerdraw.h"

// ---------------------------------------------------------------- the input ring

namespace {
// Slots 2 and 4 exchanged while mirrored.
int MirrorSlot(int slot, int mirrored) {
    if (!mirrored) return slot;
    return slot == KEYSLOT_FORWARD ? KEYSLOT_BACK : slot == KEYSLOT_BACK ? KEYSLOT_FORWARD : slot;
}
} // namespace

PlayerInputRing *PlayerInput_Push(PlayerInputRing *ring, int code) {
    // While the ring is disabled, a code changes neither the queue nor the held flags, so a
    // release that arrives then leaves its slot marked as held.
    if ((code & 15) == 0 || ring->disabled) return ring;
    ring->codes[ring->writeIndex] = code;
    ring->writeIndex = (ring->writeIndex + 1) % INPUT_RING_SIZE;
    // Equal indices mean an empty ring, so one cell stays unused and at most INPUT_RING_SIZE - 1
    // codes wait. Moving readIndex on here is what drops the oldest code.
    if (ring->writeIndex == ring->readIndex) ring->readIndex = (ring->readIndex + 1) % INPUT_RING_SIZE;
    // The flag changes when the code is pushed, not when PlayerInput_Next hands it out, so held
    // can run ahead of the codes still waiting.
    ring->held[code & 15] = (code & KEYCODE_RELEASE) ? 0 : 1;
    return ring;
}

int PlayerInput_Next(PlayerInputRing *ring) {
    if (ring->readIndex == ring->writeIndex) return 0;
    int code = ring->codes[ring->readIndex];
    ring->readIndex = (ring->readIndex + 1) % INPUT_RING_SIZE;
    return code;
}

void PlayerInput_ClearHeld(PlayerInputRing *ring) {
    std::memset(ring->held, 0, sizeof ring->held);
}

// Both 0 and a bare 0x200 become 0x280. Otherwise bit 0x200 is exchanged for 0x1000, so 0x203
// becomes 0x1003, and a code without that bit passes through unchanged.
int PlayerInput_KeyStateCode(int configured) {
    if (configured == 0 || configured == 0x200) return 0x280;
    if (configured & 0x200) return (configured & ~0x200) | 0x1000;
    return configured;
}

void PlayerInput_Poll(const FightRec *fight, PlayerInputRing *ring, const int *keys) {
    int (*keyHeld)(int) = fight->keyHeld;
    for (int slot = 1; slot <= 12; slot++) {
        // Without a keyHeld callback or a key set each slot reads as up, so whatever is still held
        // gets a release.
        int down = keyHeld && keys ? keyHeld(PlayerInput_KeyStateCode(keys[slot])) != 0 : 0;
        int r = MirrorSlot(slot, ring->mirrored);
        // The push itself updates held, so a key that stays down yields one press and no repeats
        // on later polls.
        if (ring->held[r] != down) PlayerInput_Push(ring, r | KEYCODE_POLLED | (down ? 0 : KEYCODE_RELEASE));
    }
}

void PlayerInput_SetMirror(PlayerInputRing *ring, int on) {
    on = on ? 1 : 0;
    if (on == ring->mirrored) return;
    // With both horizontal slots held an exchange would change nothing, so no codes are pushed.
    // Otherwise the release goes in before the press, so the two directions are not held together
    // in between.
    if (!ring->disabled && !(ring->held[KEYSLOT_FORWARD] && ring->held[KEYSLOT_BACK])) {
        if (ring->held[KEYSLOT_FORWARD]) {
            PlayerInput_Push(ring, KEYCODE_POLLED | KEYCODE_RELEASE | KEYSLOT_FORWARD);
            PlayerInput_Push(ring, KEYCODE_POLLED | KEYSLOT_BACK);
        } else if (ring->held[KEYSLOT_BACK]) {
            PlayerInput_Push(ring, KEYCODE_POLLED | KEYCODE_RELEASE | KEYSLOT_BACK);
            PlayerInput_Push(ring, KEYCODE_POLLED | KEYSLOT_FORWARD);
        }
    }
    // The flag is set even when the ring is disabled and nothing could be pushed; the next poll
    // already uses the new mapping.
    ring->mirrored = on;
}

// The release bit is taken off before comparing and comes back as + 16: the release of slot 5's
// key gives 21, whose low four bits are still 5. If two slots share a key, the lower slot wins.
int PlayerInput_MapKey(int code, const int *keys) {
    int plain = code & ~0x1000;
    for (int slot = 1; slot <= 12; slot++)
        if (PlayerInput_KeyStateCode(keys[slot]) == plain) return slot + ((code & 0x1000) ? 16 : 0);
    return 0;
}

int PlayerInput_IsButton(const int *keys, int code) {
    for (int slot = KEYSLOT_A; slot <= KEYSLOT_Z; slot++)
        if (keys[slot] == code) return 1;
    return 0;
}

int PlayerInput_IsButtonOrStart(const int *keys, int code) {
    return PlayerInput_IsButton(keys, code) || keys[KEYSLOT_START] == code;
}

uint32_t KeySlotToBits(int code) {
    int slot = code & 15;
    uint32_t bits = 0;
    // Slots 1 to 4 become four consecutive direction bits and slots 5 to 11 seven consecutive
    // button bits. Slot 12 is in neither range and gets no key bit.
    if (slot >= 1 && slot <= 4)
        bits = CMDKEY_UP << (slot - 1);
    else if (slot >= 5 && slot <= 11)
        bits = CMDKEY_BUTTON_A << (slot - 5);
    if (code & KEYCODE_RELEASE) bits |= CMDKEY_RELEASE;
    if (code & KEYCODE_POLLED) bits |= INPUT_POLLED_BIT;
    return bits;
}

uint32_t PlayerInput_HeldBits(const PlayerInputRing *ring) {
    uint32_t bits = 0;
    for (int slot = 1; slot <= 11; slot++)
        if (ring->held[slot]) bits |= KeySlotToBits(slot);
    return bits;
}

void PlayerInput_Clear(PlayerRec *p) {
    int mirrored = p->input.mirrored;
    std::memset(&p->input, 0, sizeof p->input);
    // The mirroring has to survive the wipe, because it says which way the horizontal slots are
    // currently mapped. The held flags and the disabled flag do go back to 0.
    p->input.mirrored = mirrored;
    std::memset(&p->history, 0, sizeof p->history);
    std::memset(p->cmdActive, 0, sizeof p->cmdActive);
    // Cmd_MatchAll activates a label only when its last tick is below the start of the match, so
    // -1 lets even a command begun at tick 0 through.
    for (int &t : p->cmdLastTick)
        t = -1;
    p->cmdHold = 0;
    p->matchedCmds[0] = -1;
}

void Player_SyncInputFacing(PlayerRec *p) {
    // The comparison is strict: with both players at the same x the input is not mirrored.
    if (p->fight->rules->inputDirMode == 1 && p->p2)
        PlayerInput_SetMirror(&p->input, p->pos.x > p->p2->pos.x);
    else
        PlayerInput_SetMirror(&p->input, p->facing == -1);
}

// ---------------------------------------------------------------- history

namespace {

const uint32_t kDirections = CMDKEY_UP | CMDKEY_FORWARD | CMDKEY_DOWN | CMDKEY_BACK;
const uint32_t kButtons = 0x7F0;

void AddEntry(InputHistory *h, uint32_t bits, int tick, int hold) {
    h->keys[h->write] = bits;
    h->times[h->write] = tick;
    h->holds[h->write] = hold;
    h->write = (h->write + 1) % INPUT_HISTORY_SIZE;
    // As in the input ring, equal indices mean empty, so the oldest entry is given up as soon as
    // write catches up with it.
    if (h->write == h->oldest) h->oldest = (h->oldest + 1) % INPUT_HISTORY_SIZE;
}

int LowestBit(uint32_t bits) {
    for (int b = 0; b < 16; b++)
        if (bits & (1u << b)) return b;
    return -1;
}

} // namespace

// Button presses are collected in pending and stored as one entry on the next tick without a code,
// since the ring gives out only one code per tick. A at tick 10, B at tick 11 and no code at tick
// 12 make a single entry A+B at tick 12. Directions and releases are stored at once.
int Cmd_FeedKey(int code, InputHistory *h, const PlayerInputRing *ring, int tick) {
    uint32_t bits;
    int hold = 0;
    if (code == 0) {
        bits = h->pending;
        h->pending = 0;
    } else {
        bits = KeySlotToBits(code);
        int b = LowestBit(bits & 0xFFFF);
        if (b < 0) return 0;
        // A release records how long its key was down, counted between the ticks at which the two
        // codes were fed: pressed at 100 and released at 130 gives a hold of 30.
        if (bits & CMDKEY_RELEASE)
            hold = tick - h->pressTime[b];
        else
            h->pressTime[b] = tick;
    }
    int added = 0;
    if (bits & kDirections) {
        uint32_t combo = 0;
        for (int slot = 1; slot <= 4; slot++)
            if (ring->held[slot]) combo |= CMDKEY_UP << (slot - 1);
        // A change of direction is stored as the release of the old combination followed by the
        // new one. Pressing forward while down is held adds "down released" and then
        // "down+forward", both at this tick.
        if (combo != h->dirCombo) {
            if (h->dirCombo) {
                AddEntry(h, h->dirCombo | CMDKEY_RELEASE, tick, hold);
                added = 1;
            }
            // The polled bit is kept only if the event was a release. Cmd_ElementMatches refuses
            // polled entries that are not releases, so the directions left over after a polled
            // release do not count as a fresh press.
            bits = combo | ((bits & CMDKEY_RELEASE) ? (bits & INPUT_POLLED_BIT) : 0);
            h->dirCombo = combo;
        }
    } else if (code != 0 && (bits & kButtons) && !(bits & CMDKEY_RELEASE)) {
        h->pending |= bits;
        return added;
    }
    if (bits & 0xFFFF) {
        AddEntry(h, bits, tick, hold);
        added = 1;
    }
    return added;
}

// ---------------------------------------------------------------- matching

int Cmd_ElementMatches(uint32_t word, int i, const InputHistory *h) {
    uint32_t dirs = word & kDirections;
    // Hold elements look at the keys down now and ignore i. Without a direction or CMDKEY_N, any
    // one of the named buttons is enough.
    if (word & CMDKEY_HOLD) {
        if (!dirs && !(word & CMDKEY_N)) return (h->held & word & kButtons) != 0;
        uint32_t held = h->held & kDirections;
        // CMDKEY_DOLLAR ignores directions the element does not name: with down+back held, an
        // element for back matches with it and fails without it.
        if (word & CMDKEY_DOLLAR) held &= dirs;
        return held == dirs || ((word & CMDKEY_N) && held == 0);
    }
    uint32_t entry = h->keys[i];
    uint32_t releaseTime = (word & CMDKEY_RELEASE_TIME) >> 22;
    // The element's release time counts in units of four ticks. A value of 8 needs a hold of at
    // least 32, so a hold of 30 fails here but would pass a value of 7.
    if ((uint32_t)(h->holds[i] < 0 ? 0 : h->holds[i]) < releaseTime * 4) return 0;
    if ((entry & INPUT_POLLED_BIT) && !(entry & CMDKEY_RELEASE)) return 0;
    if ((word & CMDKEY_RELEASE) != (entry & CMDKEY_RELEASE)) return 0;
    // Every named button must be in the entry, but further ones do no harm: an entry A+B satisfies
    // an element that asks for A alone.
    if (!(word & CMDKEY_DIRECTIONS)) return (entry & word & kButtons) == (word & kButtons);
    if (word & CMDKEY_DOLLAR) {
        uint32_t need = word & (kDirections | kButtons | CMDKEY_RELEASE);
        return (entry & need) == need;
    }
    // Without CMDKEY_DOLLAR the whole entry must be equal, so down+forward does not satisfy an
    // element for forward.
    return entry == (word & 0x1FFFF);
}

// Works backwards in time: the last element must match the newest examined entry, then older
// entries are searched for the elements before it. Only entries behind the cursor are seen, which
// lets Cmd_MatchAll present them one by one.
int Cmd_Match(const CommandEntry *cmd, const InputHistory *h, int *start) {
    const int n = cmd->elementCount;
    if (n < 1 || h->cursor == h->oldest) return 0;
    const int newest = (h->cursor + INPUT_HISTORY_SIZE - 1) % INPUT_HISTORY_SIZE;
    if (!Cmd_ElementMatches(cmd->elements[n - 1].key, newest, h)) return 0;
    int looking = n - 2, matchedLast = n - 1;
    if (looking < 0) {
        *start = h->times[newest];
        return 1;
    }
    const int newestTime = h->times[newest];
    for (int i = newest; i != h->oldest;) {
        i = (i + INPUT_HISTORY_SIZE - 1) % INPUT_HISTORY_SIZE;
        // The limit itself is still in time: with a time of 15 and the newest entry at tick 100,
        // an entry at 85 counts and one at 84 is late. A hold element may still be tested at a
        // late entry because it depends on the keys held now.
        bool late = newestTime - h->times[i] > cmd->time;
        if (late && !(cmd->elements[looking].key & CMDKEY_HOLD)) return 0;
        if (Cmd_ElementMatches(cmd->elements[looking].key, i, h)) {
            matchedLast = looking--;
            if (looking < 0) {
                *start = h->times[i];
                return 1;
            }
        } else if (cmd->elements[matchedLast].flags & CMDFLAG_STRICT) {
            // The strict flag sits on the later of two elements and forbids any unmatched entry
            // between them.
            return 0;
        }
        // A late entry can therefore complete a command only by matching its first element. If a
        // hold is still wanted the search ends here, and any other element fails the test above at
        // the next older entry.
        if (late && (cmd->elements[looking].key & CMDKEY_HOLD)) return 0;
    }
    return 0;
}

void Cmd_MatchAll(uint8_t *timers, int *lastTick, InputHistory *h, const CommandList *commands, int tick,
                  int kindMask) {
    if (!commands || !commands->entries) return;
    while (h->cursor != h->write) {
        // The cursor moves one entry at a time so that each new entry takes its turn as the
        // newest. Cmd_FeedKey can add two in one tick, and jumping to write would skip commands
        // that end on the first.
        h->cursor = (h->cursor + 1) % INPUT_HISTORY_SIZE;
        for (int c = 0; c < commands->count; c++) {
            const CommandEntry *e = &commands->entries[c];
            if (!(e->kind & kindMask) || e->labelId < 0 || e->labelId >= CMD_MAX_LABELS) continue;
            int start = 0;
            if (!Cmd_Match(e, h, &start)) continue;
            // The match must have begun after the label's last activation, so the same inputs
            // cannot activate it twice. After an activation at tick 50, a match that starts at 50
            // or earlier is ignored.
            if (lastTick[e->labelId] < start) {
                timers[e->labelId] = (uint8_t)e->bufferTime;
                lastTick[e->labelId] = tick;
            }
        }
    }
    // Commands made of a single hold element are tested on each call, because keys that simply
    // stay down add no history entries. The index 0 passed below is not used for such elements,
    // and the timer of 1 is renewed for as long as the keys are held.
    for (int c = 0; c < commands->count; c++) {
        const CommandEntry *e = &commands->entries[c];
        if (!(e->kind & kindMask) || e->labelId < 0 || e->labelId >= CMD_MAX_LABELS) continue;
        if (e->elementCount != 1 || !(e->elements[0].key & CMDKEY_HOLD)) continue;
        if (Cmd_ElementMatches(e->elements[0].key, 0, h)) {
            timers[e->labelId] = 1;
            lastTick[e->labelId] = tick;
        }
    }
}

// ---------------------------------------------------------------- the command step

namespace {

enum Decision { DEC_NONE, DEC_WALK, DEC_CROUCH, DEC_STAY_CROUCHED, DEC_JUMP, DEC_AIR_JUMP, DEC_GUARD };

// A button press of a human player: the round skips what a button skips (the round machine
// decides), and a screen waiting for a button (the wait state 1 its screen set) takes it.
void SkipByButton(FightRec *w) {
    if (w->skipByButton) w->skipByButton(w);
    if (w->waitState == 1) {
        w->waitState = 2;
        w->waitTimer = 0;
    }
}

bool HasLiveProjectiles(const PlayerRec *q) {
    if (!q->projs || !q->projs->projs) return false;
    SlotArray *a = q->projs->projs;
    for (int i = SlotArray_NextUsed(a, -1); i >= 0; i = SlotArray_NextUsed(a, i))
        if (((ProjRec *)SlotArray_At(a, i))->state == PROJ_FLYING) return true;
    return false;
}

// Guarding: some enemy attacks; the decision is guard when this player is inside the guard
// distance of one of them.
bool GuardDecision(PlayerRec *p) {
    bool guard = false;
    PlayerTable_ForActive(Player_TableOf(p->fight), [p, &guard](PlayerRec *q) {
        if (q == p || q->teamSide == 0 || q->teamSide == p->teamSide) return;
        if (q->moveType != MoveType::Attack && !HasLiveProjectiles(q)) return;
        p->guarding = 1;
        if (Player_InGuardDist(q, p)) guard = true;
    });
    return guard;
}

void ApplyDecision(PlayerRec *p, Decision d) {
    switch (d) {
    case DEC_CROUCH:
        if (!p->ctrl) break;
        // State 100 keeps its horizontal speed when it goes over to crouching; any other state
        // stops first.
        if (p->stateno != 100) p->vel.x = 0;
        if (p->stateno != 10 && p->stateno != 11) Player_ChangeState(10, p);
        break;
    case DEC_GUARD:
        if (p->moveType != MoveType::Idle || !p->ctrl) break;
        // A player already in one of these states must not enter 120 again, which would restart
        // the guard each tick while back is held.
        if (p->stateno == 120 || p->stateno == 130 || p->stateno == 131 || p->stateno == 132 ||
            p->stateno == 140)
            break;
        if (p->stateType != StateType::Air && p->stateno != 100) p->vel.x = 0;
        Player_ChangeState(120, p);
        p->guarding = 1;
        break;
    case DEC_WALK:
        if (p->ctrl && !p->specialFlags[ASSERT_NOWALK] && p->stateno != 20) Player_ChangeState(20, p);
        break;
    case DEC_JUMP:
        if (p->ctrl && p->fight->round->state != RoundPhase::PreOver) Player_ChangeState(40, p);
        break;
    case DEC_AIR_JUMP:
        // Height above the ground is -pos.y: at y = -40 a minimum height of 35 is met, at y = -35
        // it is not.
        if (p->ctrl && p->airJumps > 0 && -p->pos.y > p->consts.v[CONST_MOVEMENT_AIRJUMP_HEIGHT].i) {
            Player_ChangeState(45, p);
            p->airJumps--;
        }
        break;
    case DEC_STAY_CROUCHED:
        break;
    case DEC_NONE:
        // State 20 is left by writing the fields directly instead of calling Player_ChangeState,
        // so the previous state has to be recorded by hand.
        if (p->stateno == 20) {
            p->prevstateno = 20;
            p->stateno = 0;
            p->stateTime = 0;
        } else if (p->stateType == StateType::Crouch && p->ctrl) {
            Player_ChangeState(12, p);
        }
        break;
    }
}

} // namespace

void Player_CommandStep(PlayerRec *p) {
    FightRec *w = p->fight;
    // 1-2. One code; a human's button press may skip.
    int code = PlayerInput_Next(&p->input);
    // Release and polled codes carry flags above the slot bits and fall outside this range, so
    // only a fresh press of a button slot skips.
    if (!p->aiOn && code >= KEYSLOT_A && code <= KEYSLOT_Z) SkipByButton(w);
    // 3. Held players and helpers without key control take no commands.
    if (p->held) return;
    if (p->kind == PlayerKind::Helper && p->root && p->noCommandState) return;
    // 4. Input switched off drops the code and lets go of every key.
    if (!p->noCommandState && w->inputOn) {
        if (p->inputOff) {
            // Keys that stayed down while input was off had their flags cleared, so this poll
            // presses them again. The flags are right at once, while the polled mark keeps button
            // presses from completing commands.
            PlayerInput_Poll(p->fight, &p->input, p->keySet);
            p->inputOff = 0;
        }
    } else {
        code = 0;
        PlayerInput_ClearHeld(&p->input);
        p->inputOff = 1;
    }
    // 5.
    if (!w->commandsOn) return;
    // 6.
    if (p->hitPauseTime > 0) p->cmdHold = 1;
    p->history.held = p->noCommandState ? 0 : PlayerInput_HeldBits(&p->input);
    // 7. Buffer timers.
    if (!p->cmdHold) {
        // cmdHold is cleared only after recognition further down, so the timers also stand still
        // for the first step after a hit pause ends.
        int k = w->round->pauseIndex;
        bool paused = k >= 0 && k <= 1 && p->pauseMoveTime[k] == 0 && p->fight->pause[k].time > 0;
        for (uint8_t &t : p->cmdActive) {
            if (!t) continue;
            t--;
            // During a pause in which this player may not move, a running timer never falls below
            // 2, so a command entered before it does not expire.
            if (paused && t < 2) t = 2;
        }
    }
    // 8. History and recognition.
    if (p->kind == PlayerKind::Helper && p->root && p->root->aiOn) {
        // The copy takes the root's cursor and held bits too, replacing the held bits set above.
        p->history = p->root->history;
    } else {
        Cmd_FeedKey(code, &p->history, &p->input, w->tick);
    }
    const CommandList *current =
        p->customOwner >= 0 && p->customChar ? &p->customChar->commands : p->commands;
    int cursor = p->history.cursor;
    Cmd_MatchAll(p->cmdActive, p->cmdLastTick, &p->history, current, w->tick, CMDKIND_COMMAND);
    if (p->chr) {
        // The second pass looks for recovery commands in the character's own list, even while a
        // custom owner's list served the first. The cursor is set back so that it examines the
        // same new entries.
        int after = p->history.cursor;
        p->history.cursor = cursor;
        Cmd_MatchAll(p->cmdActive, p->cmdLastTick, &p->history, &p->chr->commands, w->tick, CMDKIND_RECOVERY);
        p->history.cursor = after;
    }
    // 9.
    AI_ApplyForcedCommands(p);
    // 10.
    if (p->hitPauseTime <= 0) p->cmdHold = 0;
    // 11. Built-in decisions from the held directions.
    const int *held = p->input.held;
    Decision d = DEC_NONE;
    if (p->stateType == StateType::Stand) {
        // Later tests override earlier ones: up beats down, and down beats walking. Forward and
        // back together do not walk.
        if (held[KEYSLOT_FORWARD] != held[KEYSLOT_BACK]) d = DEC_WALK;
        if (held[KEYSLOT_DOWN]) d = DEC_CROUCH;
        if (held[KEYSLOT_UP]) d = DEC_JUMP;
    } else if (p->stateType == StateType::Crouch) {
        if (held[KEYSLOT_DOWN]) d = DEC_STAY_CROUCHED;
    } else if (p->stateType == StateType::Air) {
        // An air jump needs a fresh press of up in this very tick; holding up since the first jump
        // is not enough.
        if (code == KEYSLOT_UP) d = DEC_AIR_JUMP;
    }
    p->guarding = 0;
    if (!w->gameTypeM && held[KEYSLOT_BACK] && !held[KEYSLOT_UP] &&
        ((p->moveType == MoveType::Idle && (p->ctrl || p->stateno == 52)) || p->stateno == 151 ||
         p->stateno == 153 || p->stateno == 155) &&
        !(p->stateType >= StateType::Stand && p->stateType <= StateType::Air &&
          p->specialFlags[(int)p->stateType - 1])) {
        // The flag tested just above, picked by the state type, forbids guarding in that type.
        // GuardDecision also sets guarding, so it stays 0 for a player who is not holding back.
        if (GuardDecision(p)) d = DEC_GUARD;
    }
    if (held[KEYSLOT_FORWARD] && held[KEYSLOT_BACK]) d = DEC_NONE;
    // 12.
    if (p->inputLock) {
        // Recognition has already run, so the timers are wiped here to keep its results from the
        // command trigger.
        std::memset(p->cmdActive, 0, sizeof p->cmdActive);
    } else {
        ApplyDecision(p, d);
    }
    // 13. Mashing while being hit.
    if (code != 0 && p->moveType == MoveType::Hit) {
        // Any code read this tick counts, presses and releases alike. The result is cut to a whole
        // number: lying down, 20 becomes 15; falling, 9 becomes 8.
        if (p->stateType == StateType::LieDown)
            p->ghv.recovertime = (int)(p->ghv.recovertime * 0.75);
        else if (p->ghv.fallcount > 0)
            p->ghv.recovertime = (int)(p->ghv.recovertime * 0.9);
    }
}
