// The built-in AI (see ai.h).
#include "engine/characters/ai.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/characters/aihints.h"
#include "engine/characters/player.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerint.h"
#include "engine/characters/playerqueries.h"
#include "engine/characters/projectile.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/clsn.h"
#include "engine/records/playerrec.h"
#include "engine/support/slotarray.h"
#include "engine/support/satmath.h"
#include "engine/statelang/expr.h"
#include "engine/records/fight.h"

namespace {

// Drives a computer-controlled player by pushing key codes and forced commands into its input.
// AI_Step runs once per tick: it resolves held keys, sends queued ones, then calls either
// TrainingDummy or Decide. Decide alternates Update, which chooses among the states idle 0, move
// 1, perform 2, guard 3 and fight 4, with Action, which carries the state out. Players tell each
// other about moves through AI_Broadcast, while AI_RecordState and AI_LearnStep measure a player's
// own moves into AIRecords. Opponents read those records to judge reach and timing in AI_CanBeHit
// and PickCounter.
unsigned R(FightRec *fight) {
    return (unsigned)Trig_Rand(fight);
}

// The mask drops the release flag and keeps the index within 16 entries.
bool Held(const PlayerRec *p, int slot) {
    return p->input.held[slot & 15] != 0;
}

// Pushes only on a change, so the states can ask for the same key each tick without filling the
// input with repeats.
void Press(PlayerRec *p, int slot) {
    if (!Held(p, slot)) PlayerInput_Push(&p->input, slot);
}

void Release(PlayerRec *p, int slot) {
    if (Held(p, slot)) PlayerInput_Push(&p->input, slot | KEYCODE_RELEASE);
}

void ReleaseDirections(PlayerRec *p, bool keepDown) {
    Release(p, KEYSLOT_UP);
    Release(p, KEYSLOT_FORWARD);
    Release(p, KEYSLOT_BACK);
    if (!keepDown) Release(p, KEYSLOT_DOWN);
}

void Queue(AIBlock *b, int code) {
    int next = (b->keyWrite + 1) % AI_KEY_RING;
    // One cell always stays empty, because equal indexes mean an empty ring. A code that finds the
    // ring full is dropped.
    if (next == b->keyRead) return;
    b->aiKeys[b->keyWrite] = code;
    b->keyWrite = next;
}

// Moves are filed by posture: standing and crouching share the ground list, air has its own. Other
// postures have no list and give -1, which callers must test before indexing.
int ListOfStateType(StateType stateType) {
    return stateType == StateType::Stand || stateType == StateType::Crouch ? AI_LIST_GROUND
           : stateType == StateType::Air                                   ? AI_LIST_AIR
                                                                           : -1;
}

const AIRecord *OwnRecord(PlayerRec *p, int stateno, StateType stateType) {
    int list = ListOfStateType(stateType);
    if (list < 0 || !p->ai || !p->ai->hints.lists[list]) return nullptr;
    // Records are keyed (0, state number) within their list, the same key AI_LearnStep stores them
    // under.
    return (const AIRecord *)SlotArray_Find(p->ai->hints.lists[list], 0, stateno);
}

bool IsIdle(const PlayerRec *p) {
    return p->moveType == MoveType::Idle;
}

bool BeingHit(const PlayerRec *p) {
    return p->moveType == MoveType::Hit;
}

bool Fighting(const FightRec *fight) {
    return fight->round->state == RoundPhase::Fight;
}

// The observation of that kind from that poster in the queue, or -1.
int FindObservation(AIBlock *b, const PlayerRec *poster, int kind) {
    for (int i = 0; i < b->observationCount; i++)
        if (b->observations[i].poster == poster && b->observations[i].kind == kind) return i;
    return -1;
}

// Only marks the entry with kind 2; indexes already found stay valid until the next Compact
// removes it.
void Consume(AIBlock *b, int i) {
    b->observations[i].kind = 2;
}

void Compact(AIBlock *b) {
    int n = 0;
    // Moves entries down in place. This works because n never passes i, and it keeps the order of
    // arrival.
    for (int i = 0; i < b->observationCount; i++)
        if (b->observations[i].kind != 2) b->observations[n++] = b->observations[i];
    b->observationCount = n;
}

void SetState(AIBlock *b, int state) {
    b->prevAiState = b->aiState;
    b->aiState = state;
    // Actions treat stateTicks == 0 as their first tick. Decide raises it only after all its
    // passes, so a state entered midway still sees 0 on that tick.
    b->stateTicks = 0;
}

// ---------------------------------------------------------------- statistics

void StatSet(AIStat &s, float v) {
    s.mean = v;
    // One sample is its own mean, minimum and maximum, with no deviation.
    s.min = s.max = SatTrunc(v);
    s.dev = 0;
}

void Moment(AIMoment &m, int ticks, float dx, float dy) {
    StatSet(m.ticks, (float)ticks);
    StatSet(m.dx, dx);
    StatSet(m.dy, dy);
}

void ExtentInit(AIExtent &e) {
    std::memset(&e, 0, sizeof e);
    // left.mean doubles as the "no box yet" marker, since a zeroed extent would read as a real box
    // at the origin.
    e.left.mean = AI_NOTHING_SEEN;
}

// Extends an extent by the boxes of a list placed at (ox, oy) relative to the start, mirrored
// when the player now faces the other way than at the start.
void ExtentAdd(AIExtent &e, const ClsnList *l, float ox, float oy, bool flip) {
    if (!l || !l->active) return;
    for (int i = 0; i < l->filled; i++) {
        const ClsnBox &bx = l->boxes[i];
        // Mirroring negates and also swaps the edges so that x1 stays the smaller: 10..40 becomes
        // -40..-10.
        float x1 = flip ? -(float)bx.x2 : (float)bx.x1, x2 = flip ? -(float)bx.x1 : (float)bx.x2;
        x1 += ox;
        x2 += ox;
        float y1 = (float)bx.y1 + oy, y2 = (float)bx.y2 + oy;
        // The first box sets all four edges; later ones can only widen them. The result is the one
        // rectangle around everything seen.
        if (e.left.mean == AI_NOTHING_SEEN) {
            StatSet(e.left, x1);
            StatSet(e.top, y1);
            StatSet(e.right, x2);
            StatSet(e.bottom, y2);
            continue;
        }
        if (x1 < e.left.mean) StatSet(e.left, x1);
        if (y1 < e.top.mean) StatSet(e.top, y1);
        if (x2 > e.right.mean) StatSet(e.right, x2);
        if (y2 > e.bottom.mean) StatSet(e.bottom, y2);
    }
}

// Maps the states 0, 20, 11 and 50 to the four entries of hints.summary; every other state gives
// -1.
int SummaryIndex(int stateno) {
    switch (stateno) {
    case 0:
        return 0;
    case 20:
        return 1;
    case 11:
        return 2;
    case 50:
        return 3;
    default:
        return -1;
    }
}

const ClsnList *CurBoxes(const PlayerRec *p, int which) {
    const AnimInst *a = p->animInst;
    if (!a || !a->cur) return nullptr;
    return which == 1 ? a->cur->clsn1 : a->cur->clsn2;
}

} // namespace

// ---------------------------------------------------------------- lists

int IdList_Append(int *list, int value) {
    // The list ends at -1 and so needs room for AI_MAX_LABELS values plus the terminator.
    // Duplicates are not looked for.
    int n = 0;
    while (n < AI_MAX_LABELS && list[n] != -1)
        n++;
    if (n >= AI_MAX_LABELS) return 0;
    list[n] = value;
    list[n + 1] = -1;
    return 1;
}

// Stops at the limit even without a terminator in the source, and always writes one, so the target
// also needs AI_MAX_LABELS + 1 places.
void IdList_Copy(const int *from, int *to) {
    int n = 0;
    for (; n < AI_MAX_LABELS && from[n] != -1; n++)
        to[n] = from[n];
    to[n] = -1;
}

// ---------------------------------------------------------------- block

int AI_Enable(PlayerRec *p) {
    AIBlock *b = (AIBlock *)std::calloc(1, sizeof(AIBlock));
    if (!b) return 0;
    // The list must be closed by hand: in the zeroed block, 0 would be read as command label 0.
    b->forcedCommands[0] = -1;
    p->ai = b;
    p->aiLevel = 4;
    return 1;
}

AIHints *AI_PlayerHints(PlayerRec *p) {
    return p && p->ai ? &p->ai->hints : nullptr;
}

void AI_Release(PlayerRec *p) {
    if (!p->ai) return;
    // Frees the block alone; the lists that its hints point to are not touched.
    std::free(p->ai);
    p->ai = nullptr;
}

void AI_ResetBlock(PlayerRec *p) {
    AIBlock *b = p->ai;
    if (!b) return;
    // What has been learned must survive the wipe. The hints hold the pointers to the move lists,
    // and `learning` is the measurement under way. Everything else, such as state, keys, waypoints
    // and watch data, starts again from zero.
    AIHints hints = b->hints;
    auto learning = b->learning;
    std::memset(b, 0, sizeof *b);
    b->hints = hints;
    b->learning = learning;
    b->forcedCommands[0] = -1;
    b->observationCount = 0;
}

void AI_ApplyForcedCommands(PlayerRec *p) {
    // The forced list belongs to the root player, so the players under it get the same commands.
    PlayerRec *root = Player_RootOf(p);
    if (!root->ai) return;
    for (int i = 0; i < AI_MAX_LABELS && root->ai->forcedCommands[i] != -1; i++) {
        int label = root->ai->forcedCommands[i];
        // A command that is already active keeps its value; only an inactive one is raised to 1.
        if (label >= 0 && label < 128 && p->cmdActive[label] < 1) p->cmdActive[label] = 1;
    }
}

// ---------------------------------------------------------------- observations

int AI_Broadcast(PlayerRec *poster, int kind, int stateno, int list) {
    int taken = 0;
    PlayerTable_ForActive(Player_TableOf(poster->fight), [&](PlayerRec *q) {
        if (q == poster || !q->aiOn || !q->ai) return;
        AIBlock *b = q->ai;
        // Consumed entries are removed first, so they cannot make the queue look full. If it is
        // still full, this player misses the news and is not counted in the result.
        Compact(b);
        if (b->observationCount >= AI_OBSERVATIONS) return;
        b->observations[b->observationCount++] = {poster, kind, stateno, list};
        taken++;
    });
    return taken;
}

void AI_PostObservation(PlayerRec *p) {
    if (!p->ai) return;
    int list = ListOfStateType(p->stateType);
    // The kinds are 0 for a move entered and 1 for a move ended. A posture without a list is sent
    // with state 0 and list -1, and Update does not start watching such a move.
    AI_Broadcast(p, 0, list < 0 ? 0 : p->stateno, list);
    // Pairs each start with one end: AI_PostMoveEnd stays silent until this is set and clears it
    // again.
    p->ai->posted = 1;
}

void AI_PostMoveEnd(PlayerRec *p) {
    if (!p->ai || !p->ai->posted) return;
    // A move counts as over when the player is idle with control, has been put into a custom
    // state, or is hit.
    if ((IsIdle(p) && p->ctrl) || p->customOwner >= 0 || BeingHit(p)) {
        AI_Broadcast(p, 1, -1, -1);
        p->ai->posted = 0;
    }
}

// ---------------------------------------------------------------- learning

void AI_RecordState(PlayerRec *p) {
    AIBlock *b = p->ai;
    if (!b) return;
    b->currentRecord = OwnRecord(p, p->stateno, p->stateType);
    // Without a ground list the player has no hints to extend, so measuring is not started; the
    // record lookup above still happens.
    if (!b->hints.lists[0]) return;
    std::memset(&b->learning, 0, sizeof b->learning);
    AIRecord &r = b->learning.record;
    // Phase 1 waits for the attack to become active, phase 2 follows it until the move ends, and 0
    // means nothing is being measured.
    b->learning.phase = 1;
    b->learning.stateType = p->stateType;
    b->learning.facing = p->facing;
    b->learning.startX = p->pos.x;
    b->learning.startY = p->pos.y;
    // -1 rather than the wiped 0, so that a first hit definition with serial 0 still counts as
    // new.
    b->learning.lastSerial = -1;
    r.stateno = p->stateno;
    // the record keeps the kinds as the hints file stores them
    r.statetype = (int32_t)p->stateType;
    // Remembers what the player was doing before the move. PerformAction later uses the link's
    // posture to get into position.
    r.links[0] = {p->before.stateno, (int32_t)p->before.stateType, (int32_t)p->before.moveType,
                  p->before.ctrl};
    r.linkCount = 1;
    IdList_Copy(p->aiEnterCmds, r.labels);
    ExtentInit(r.attackBoxes);
    ExtentInit(r.hurtBoxes);
}

void AI_LearnStep(PlayerRec *p, int updated) {
    AIBlock *b = p->ai;
    if (!b) return;
    const bool ended = (IsIdle(p) && p->ctrl) || p->customOwner >= 0 || BeingHit(p);
    if (ended) b->currentRecord = nullptr;
    // The hurt-box summary of the basic states.
    int si = SummaryIndex(p->stateno);
    // Collected even when no move is being measured. These boxes are relative to the player's own
    // axis, so no offset or mirroring is applied.
    if (si >= 0) ExtentAdd(b->hints.summary[si], CurBoxes(p, 2), 0, 0, false);
    auto &L = b->learning;
    if (L.phase <= 0 || !p->animInst || !p->animInst->cur) return;
    // dx counts forward as positive, in the facing the move began with: starting at x 100 facing
    // left, a position of 80 gives (80 - 100) * -1 = 20.
    const float dx = (float)((p->pos.x - L.startX) * L.facing), dy = (float)(p->pos.y - L.startY);
    AIRecord &r = L.record;
    if (ended) {
        // Only a move that became active and ended in regained control is stored. One that was
        // interrupted by a hit or a custom state is thrown away, since its timings are incomplete.
        if (IsIdle(p) && p->ctrl && p->customOwner < 0 && !BeingHit(p) && L.phase == 2) {
            const int k = L.contactKind;
            Moment(r.leave[k], L.ticks, dx, dy);
            // A zero mean says that control was not seen to return earlier, so it came back
            // together with the end of the move.
            if (r.ctrlBack[k].ticks.mean == 0) Moment(r.ctrlBack[k], L.ticks, dx, dy);
            int list = ListOfStateType(L.stateType);
            SlotArray *arr = list >= 0 ? b->hints.lists[list] : nullptr;
            if (arr) {
                AIRecord *old = (AIRecord *)SlotArray_Find(arr, 0, r.stateno);
                if (old)
                    AIRecord_Merge(old, &r, k);
                else
                    SlotArray_Add(arr, &r, 0, r.stateno); // a full list drops it
            }
        }
        std::memset(&L, 0, sizeof L);
        return;
    }
    L.ticks++;
    // The first contact decides the outcome slot for the rest of the move: 0 for none, otherwise 1
    // or 2 as moveContact had it. Later contacts do not change it.
    if (!L.contactKind) L.contactKind = p->moveContact == 1 ? 1 : p->moveContact == 2 ? 2 : 0;
    const int pause = p->fight->round->pauseIndex;
    // The boxes are gathered only on ticks when the player really advanced, not during a hit pause
    // or a global pause.
    if (updated && !p->inHitPause && pause < 0) {
        bool flip = p->facing != L.facing;
        ExtentAdd(r.attackBoxes, CurBoxes(p, 1), dx, dy, flip);
        ExtentAdd(r.hurtBoxes, CurBoxes(p, 2), dx, dy, flip);
    }
    const bool projectile = Proj_Count(p->projs) > 0;
    // A live projectile counts as an active attack as well, so a move that throws one is also
    // recorded.
    const bool active = (p->hitDef.active && CurBoxes(p, 1)) || projectile;
    if (L.phase == 1 && active) {
        StatSet(r.activeTicks, (float)L.ticks);
        StatSet(r.activeDx, dx);
        StatSet(r.activeDy, dy);
        Moment(r.attackEnd[L.contactKind], L.ticks, dx, dy);
        r.hitFlags = p->hitDef.hitFlag;
        r.guardFlags = p->hitDef.guardFlag;
        r.hitAttr = p->hitDef.attr;
        r.reversalAttr = p->hitDef.reversalAttr;
        L.phase = 2;
    } else if (L.phase == 2) {
        // Overwritten on each active tick, so the last one left standing marks the end of the
        // attack.
        if (active) Moment(r.attackEnd[L.contactKind], L.ticks, dx, dy);
        // Each hit definition adds its damage once. Two definitions of 30 and 40 give 70, while a
        // contact that lasts several ticks with the same serial adds nothing more.
        if (p->moveContact == 2 && p->hitDef.serial != L.lastSerial) {
            L.lastSerial = p->hitDef.serial;
            StatSet(r.damage, r.damage.mean + (float)p->hitDef.damage);
        }
        if (p->ctrl && r.ctrlBack[L.contactKind].ticks.mean == 0)
            Moment(r.ctrlBack[L.contactKind], L.ticks, dx, dy);
    }
}

// ---------------------------------------------------------------- reach

int AI_CanBeHit(PlayerRec *d, PlayerRec *a, const AIRecord *rec) {
    if (!d || !a) return 0;
    // Without an explicit record, the move the attacker is in now is taken.
    if (!rec) rec = a->ai ? a->ai->currentRecord : nullptr;
    if (!rec || rec->attackBoxes.left.mean == AI_NOTHING_SEEN) return 0;
    AIExtent hurt;
    ExtentInit(hurt);
    int si = SummaryIndex(d->stateno);
    // The defender's boxes come from the best source at hand: the summary of a basic state, then
    // the record of its current move, then the boxes of its present frame.
    if (si >= 0 && d->ai) {
        hurt = d->ai->hints.summary[si];
    } else {
        const AIRecord *own = d->ai ? d->ai->currentRecord : nullptr;
        if (own) hurt = own->hurtBoxes;
    }
    if (hurt.left.mean == AI_NOTHING_SEEN) {
        // Without learned hurt boxes, the defender's current body boxes.
        const ClsnList *l = CurBoxes(d, 2);
        ExtentAdd(hurt, l, 0, 0, false);
        if (hurt.left.mean == AI_NOTHING_SEEN) return 0;
    }
    const AIExtent &at = rec->attackBoxes;
    // Extents are stored facing right, so they are negated and swapped for a player facing left. A
    // reach of 20..60 at x = 100 facing left covers 40..80.
    double ax1 = a->facing > 0 ? at.left.mean : -at.right.mean,
           ax2 = a->facing > 0 ? at.right.mean : -at.left.mean;
    double dx1 = d->facing > 0 ? hurt.left.mean : -hurt.right.mean,
           dx2 = d->facing > 0 ? hurt.right.mean : -hurt.left.mean;
    ax1 += a->pos.x;
    ax2 += a->pos.x;
    dx1 += d->pos.x;
    dx2 += d->pos.x;
    double ay1 = at.top.mean + a->pos.y, ay2 = at.bottom.mean + a->pos.y;
    double dy1 = hurt.top.mean + d->pos.y, dy2 = hurt.bottom.mean + d->pos.y;
    // Touching edges count as overlap. The extents cover the whole move, so the answer is whether
    // it could reach from here at some moment, not whether it does right now.
    return ax1 <= dx2 && dx1 <= ax2 && ay1 <= dy2 && dy1 <= ay2 ? 1 : 0;
}

namespace {

// ---------------------------------------------------------------- counters

void PickCounter(PlayerRec *p, AIBlock *b) {
    // Cleared first, so each early return leaves an empty list and Perform then fails.
    b->candidateCount = 0;
    const AIRecord &w = b->watchedRecord;
    // Ticks left to act. With the attack active at tick 12 and 5 ticks watched, 7 remain. Once
    // that moment has passed, the learned end of the attack is used instead and `early` turns
    // false.
    int left = SatSub(SatTrunc(w.activeTicks.mean), b->watchTicks);
    bool early = true;
    if (left <= 0) {
        early = false;
        int mean = SatTrunc(w.attackEnd[b->waitKind].ticks.mean);
        if (mean == 0) return;
        left = SatSub(mean, b->watchTicks);
    }
    int list = p->stateType == StateType::Air ? AI_LIST_AIR : AI_LIST_GROUND;
    SlotArray *arr = b->hints.lists[list];
    if (!arr) return;
    for (int i = 0; i < arr->capacity && b->candidateCount < AI_CANDIDATES - 1; i++) {
        if (!arr->slots[i].used) continue;
        const AIRecord *r = (const AIRecord *)SlotArray_At(arr, i);
        // A move starts at 100 only if it becomes active in the time left, and each failed
        // condition takes 100 away. So only a move that passes all of them stays above 0: with 7
        // ticks left, one active at tick 4 qualifies and one at tick 9 does not.
        int score = r->activeTicks.mean < (float)left ? 100 : 0;
        if (!AI_CanBeHit(b->watchedOpponent, p, r)) score -= 100;
        // Two attribute masks match only if they share a bit among the lowest three and also one
        // above them. 9 and 10 share bit 8 but no low bit, so they do not match.
        auto shares = [](int x, int y) { return (x & y & 7) && (x & y & ~7); };
        if (r->reversalAttr) {
            if (!early)
                score -= 100;
            else {
                // A reversal must still be running when the opponent's attack becomes active.
                if (SatTrunc(r->attackEnd[0].ticks.mean) < left) score -= 100;
                if (!shares(r->reversalAttr, w.hitAttr)) score -= 100;
            }
        }
        if (w.reversalAttr && early && shares(w.reversalAttr, r->hitAttr)) score -= 100;
        if (!p->ctrl) score -= 100;
        // A move without a command label is useless here, since PerformAction starts moves through
        // their label.
        if (score > 0 && r->labels[0] != -1) b->candidates[b->candidateCount++] = r;
    }
}

bool Perform(FightRec *fight, AIBlock *b) {
    if (b->candidateCount < 1) return false;
    b->chosenMove = b->candidates[R(fight) % (unsigned)b->candidateCount];
    // Left open on purpose: PerformAction chooses the posture on the first tick of state 2.
    b->requiredStateType = StateType::None;
    b->performed = 0;
    SetState(b, 2);
    return true;
}

// ---------------------------------------------------------------- transitions

bool Update(PlayerRec *p, AIBlock *b, int a) {
    PlayerRec *p2 = p->p2;
    const int d = SatTrunc(std::fabs(p2->pos.x - p->pos.x));
    const int before = b->aiState;
    // 1.
    if (b->aiState == 0 && Held(p2, KEYSLOT_START)) {
        // Aims for a point 40 units short of the opponent when facing it.
        AI_PlanMove(p, p2->pos.x - 40 * p->facing, 0);
        SetState(b, 1);
        return true;
    }
    // 2.
    if (b->aiState == 1 && b->waypoints[b->waypoint].mode == 0) {
        ReleaseDirections(p, false);
        SetState(b, 0);
        return true;
    }
    // 3.
    int end = FindObservation(b, p2, 1);
    // An opponent who finished, became idle or was hit is no threat, and a guard in state 3 will
    // end on this flag below.
    if (end >= 0 || IsIdle(p2) || BeingHit(p2)) b->watching = 0;
    // 4.
    if (b->aiState == 0 && a != 9) {
        // Each halving doubles the chance that g is 0. It is 1 in 60 at first; at a distance of 40
        // g is divided by 4, so 0..3 all become 0 and the chance is 4 in 60. Long waiting and
        // being hit raise it further. Level 9 does not enter state 4 by this path.
        unsigned g = R(p->fight) % 60;
        if (b->stateTicks > 150) g /= 2;
        if (d < 100) g /= 2;
        if (d < 50) g /= 2;
        if (BeingHit(p)) {
            if (p->ghv.hitcount > 2) g /= 2;
            if (p->stateType == StateType::LieDown) g /= 2;
        }
        if (g == 0 || (b->stateTicks > 0 && p->hitCount > 0)) {
            SetState(b, 4);
            return true;
        }
    }
    // 5.
    int entered = FindObservation(b, p2, 0);
    // In state 3 the news is left in the queue, because the guard branch below needs to see it and
    // go back to idle; the next pass then handles it here.
    if (entered >= 0 && b->aiState != 3) {
        AIObservation o = b->observations[entered];
        // Consumed before the roll, so a missed reaction is not tried again each tick.
        Consume(b, entered);
        // Level 1 notices 4 moves in 12, level 9 all of them.
        if ((int)(R(p->fight) % 12) < a + 3 && o.list >= 0 && p2->ai) {
            const AIRecord *r = OwnRecord(p2, p2->stateno, p2->stateType);
            if (r) {
                // Copied, so that the watch keeps its timings even if the opponent's own learning
                // alters the record meanwhile.
                b->watchedRecord = *r;
                b->watching = 1;
                b->watchTicks = 0;
                b->watchedOpponent = p2;
            }
        }
    }
    // 6.
    const int s = b->aiState;
    if ((s == 0 || s == 1 || s == 4) && b->watching && b->cooldown == 0 && p->ctrl) {
        const AIRecord &w = b->watchedRecord;
        int endTime = SatTrunc(w.attackEnd[0].ticks.mean);
        // An end time of 0 means it was never learned, and the attack is then treated as still to
        // be feared.
        if ((endTime > b->watchTicks || endTime == 0) && AI_CanBeHit(p, p2, &w)) {
            // Spaces out the decisions; otherwise a roll on every tick would make guarding nearly
            // certain. Levels 1 and 2 may wait up to 2 and 1 ticks longer.
            b->cooldown = 5;
            if (a >= 1 && a <= 3) b->cooldown += (int)(R(p->fight) % (unsigned)(4 - a));
            // Level 1 guards in 13 of 20 cases; from level 8 on the test always holds.
            if (a + 11 >= (int)(R(p->fight) % 20)) {
                SetState(b, 3);
                return true;
            }
        }
    }
    // 7-8.
    if (b->aiState == 3) {
        if (!b->watching || !Player_IsEnabled(b->watchedOpponent)) {
            SetState(b, 0);
            return true;
        }
        PlayerRec *o = b->watchedOpponent;
        const AIRecord &w = b->watchedRecord;
        b->waitKind = o->moveContact == 1 ? 1 : o->moveContact == 2 ? 2 : 0;
        // Moves on to a later outcome slot if no end was learned for this one, stopping at 2 even
        // when that is empty.
        while (b->waitKind < 2 && SatTrunc(w.attackEnd[b->waitKind].ticks.mean) == 0)
            b->waitKind++;
        if (FindObservation(b, p2, 0) >= 0) {
            SetState(b, 0);
            return true;
        }
        const int act = SatTrunc(w.activeTicks.mean);
        if (b->watchTicks > 0 && b->watchTicks < act) {
            // A small chance to strike before the attack arrives. At tick 8 of 14, n is 2 + 2 = 4
            // and the deduction 6 / 6 = 1, which leaves 3 percent. The deduction grows as the
            // attack comes near. Level 9 waits instead and answers after the block.
            int n = (b->watchTicks < 3 ? 5 : 2) + b->watchTicks / 4;
            int chance = a == 9 ? 0 : n - 6 / (act - b->watchTicks);
            if ((int)(R(p->fight) % 100) < chance) {
                PickCounter(p, b);
                if (Perform(p->fight, b)) return true;
            }
        }
        if (b->stateTicks == 0) {
            int gf = w.guardFlags;
            // If the guard flags contain both bit 4 and bit 8, the present posture is kept; bit 8
            // alone asks for a low guard.
            if ((gf & 12) == 12)
                b->guardLow = p->stateType == StateType::Crouch;
            else
                b->guardLow = (gf & 8) != 0;
        }
        const int blockMean = SatTrunc(w.attackEnd[b->waitKind].ticks.mean);
        // Stays on guard until the end of the move was announced or its learned end has passed,
        // and until the player has control to act.
        if ((FindObservation(b, p2, 1) < 0 && b->watchTicks < blockMean) || !p->ctrl)
            return b->aiState != before;
        // The chance in percent to answer after the guard: level 4 at distance 40 gives 20 + 30 =
        // 50, but at distance 210 it is halved twice to 5. Level 9 always tries. Without a usable
        // counter the player goes back to idle.
        int v = 5 * a;
        if (d > 200) v /= 2;
        if (d >= 151) v /= 2;
        if (d < 100) v += 10;
        if (d < 75) v += 10;
        if (d < 50) v += 10;
        if (a == 9 || (int)(R(p->fight) % 100) < v) {
            PickCounter(p, b);
            if (Perform(p->fight, b)) return true;
        }
        SetState(b, 0);
        return true;
    }
    return b->aiState != before;
}

// ---------------------------------------------------------------- actions

bool Idle(PlayerRec *p, AIBlock *b) {
    // Fighting leaves random keys held, so they are let go when idle begins, apart from the down
    // key of a crouching idle.
    if (b->stateTicks == 0 && b->prevAiState == 4) {
        for (int k = 1; k < KEYSLOT_COUNT; k++)
            if (!(k == KEYSLOT_DOWN && b->crouchIdle)) Release(p, k);
    }
    if (b->crouchIdle) Press(p, KEYSLOT_DOWN);
    // After performing or guarding, the directions are kept until the threat is over.
    if (b->stateTicks > 0 && (b->prevAiState == 2 || b->prevAiState == 3) && !b->threatened)
        ReleaseDirections(p, b->crouchIdle != 0);
    b->idleTicks++;
    return false;
}

// The jump constants in game units: jump.y, jump.fwd.x, jump.back.x and yaccel.
struct JumpConsts {
    double y, fwd, back, yaccel;
};

JumpConsts Jump(PlayerRec *p) {
    const double f = Player_LocalToGame(p, 1.0);
    return {p->consts.v[CONST_VELOCITY_JUMP_Y].f * f, p->consts.v[38].f * f, p->consts.v[39].f * f,
            p->consts.v[CONST_MOVEMENT_YACCEL].f * f};
}

// Follows the current leg of the plan made by AI_PlanMove, where mode 1 walks, 2 jumps and 0 is
// done. It returns false throughout, because Update notices a finished plan by its mode.
bool Move(PlayerRec *p, AIBlock *b) {
    auto &wp = b->waypoints[b->waypoint];
    if (wp.mode == 0) return false;
    const double dx = (wp.x - p->pos.x) * p->facing, dy = wp.y - p->pos.y;
    // A jump straight up has no horizontal distance to measure, so it is done once the target
    // height is reached. Other legs end within 1 unit of the target x.
    const bool vertical = wp.mode == 2 && wp.x == b->legStartX;
    const bool passed = vertical ? p->pos.y <= wp.y : std::fabs(dx) <= 1;
    if (passed) {
        wp.mode = 0;
        // The second leg starts from where the player really is now, not from the planned take-off
        // point.
        if (b->waypoint == 0 && b->waypoints[1].mode != 0) {
            b->waypoint = 1;
            b->legMode = b->waypoints[1].mode;
            b->legTicks = 0;
            b->legStartX = SatTrunc(p->pos.x);
            b->legStartY = SatTrunc(p->pos.y);
        }
        return false;
    }
    b->legTicks++;
    if (wp.mode == 1) {
        Release(p, KEYSLOT_UP);
        Release(p, KEYSLOT_DOWN);
        if (dx > 0) {
            Release(p, KEYSLOT_BACK);
            Press(p, KEYSLOT_FORWARD);
        } else if (dx < 0) {
            Release(p, KEYSLOT_FORWARD);
            Press(p, KEYSLOT_BACK);
        } else {
            Release(p, KEYSLOT_FORWARD);
            Release(p, KEYSLOT_BACK);
        }
        return false;
    }
    if (p->pos.y < 0) return false; // in the air: the jump is under way
    const JumpConsts j = Jump(p);
    int dir = 0;
    // Compares the slope to the target with that of a diagonal jump; y is negative upwards. With a
    // jump of (2.5, -8) and a target 40 up, dx = 30 gives -240 < -100 and jumps forward, while dx
    // = 5 gives -40 and goes straight up.
    if (dx > 0 && dx * j.y < j.fwd * dy)
        dir = KEYSLOT_FORWARD;
    else if (dx < 0 && dy * j.back < dx * j.y)
        dir = KEYSLOT_BACK;
    for (int k : {KEYSLOT_FORWARD, KEYSLOT_BACK, KEYSLOT_DOWN})
        if (k != dir) Release(p, k);
    if (dir) Press(p, dir);
    Press(p, KEYSLOT_UP);
    return false;
}

bool PerformAction(PlayerRec *p, AIBlock *b) {
    const AIRecord *m = b->chosenMove;
    if (!m) {
        SetState(b, 0);
        return true;
    }
    if (b->stateTicks == 0) {
        // Starts with the posture of the first link, but if any link fits the present posture no
        // change is needed.
        b->requiredStateType = m->linkCount > 0 ? (StateType)m->links[0].statetype : StateType::Stand;
        for (int i = 0; i < m->linkCount; i++)
            if ((StateType)m->links[i].statetype == p->stateType) b->requiredStateType = p->stateType;
    }
    if (!b->performed) {
        const StateType st = b->requiredStateType;
        if (st == StateType::Crouch) {
            Release(p, KEYSLOT_UP);
            Press(p, KEYSLOT_DOWN);
        } else if (st == StateType::Air) {
            Release(p, KEYSLOT_DOWN);
            Press(p, KEYSLOT_UP);
        } else {
            Release(p, KEYSLOT_UP);
            Release(p, KEYSLOT_DOWN);
        }
        // Waits for the posture at most until stateTicks reaches 4, then gives the command anyway
        // so that the state cannot hang.
        if (p->stateType == st || b->stateTicks >= 4) {
            // AI_Step empties the forced list at its start, so the command is offered until the
            // next full step.
            if (m->labels[0] != -1) IdList_Append(b->forcedCommands, m->labels[0]);
            b->performed = 1;
        }
        return false;
    }
    // An idle player on a later tick means the move is over or did not start.
    if (IsIdle(p) && b->stateTicks > 0) {
        SetState(b, 0);
        return true;
    }
    return false;
}

bool Guard(PlayerRec *p, AIBlock *b) {
    if (!p->p2) {
        SetState(b, 0);
        return true;
    }
    // Only presses the guard keys; letting go of back is left to Idle once the threat has passed.
    if (b->threatened && IsIdle(p) && p->ctrl) {
        Release(p, KEYSLOT_UP);
        Release(p, KEYSLOT_FORWARD);
        Press(p, KEYSLOT_BACK);
        if (b->guardLow)
            Press(p, KEYSLOT_DOWN);
        else
            Release(p, KEYSLOT_DOWN);
    }
    return false;
}

bool Fight(PlayerRec *p, AIBlock *b, int a) {
    PlayerRec *p2 = p->p2;
    const int d = SatTrunc(std::fabs(p2->pos.x - p->pos.x));
    // 1.
    int end = FindObservation(b, p2, 1);
    // Level 9 drops back to idle as soon as the opponent's move ends.
    if (a == 9 && end >= 0) {
        Consume(b, end);
        SetState(b, 0);
        return true;
    }
    int entered = FindObservation(b, p2, 0);
    // The observation is not consumed, so Update can look at the new move in the next pass and
    // choose to watch it.
    if (entered >= 0) {
        SetState(b, 0);
        return true;
    }
    // 2.
    int c = 5 + (int)(R(p->fight) % 6);
    int button = 5 + (int)(R(p->fight) % 6);
    if (R(p->fight) % 100 == 0) c = 11;
    // One button in eight survives; it is used only by the queued press further down.
    if (button == c || R(p->fight) % 8 != 0) button = 0;
    // 3. Guard.
    if ((b->threatened && IsIdle(p) && p->ctrl) || BeingHit(p)) {
        // Weight of starting or adjusting a guard. Level 4 on its first tick at distance 100, in
        // guard range, has 28 + 5 = 33, and 33 * 10 of 1400 is about 24 percent. After two ticks
        // the base falls to 10, so the reaction comes early or rarely.
        int A = b->stateTicks >= 2 ? 10 : a / 2 + 26;
        if (b->stateTicks < 5) A += 5;
        if (b->stateTicks > 10) A -= 5;
        if (d < 30) A += a / 2 + 6 + (b->stateTicks < 2 ? 10 : 0);
        if (d > 160) A /= 2;
        if (!Player_InGuardDist(p2, p)) A /= 5;
        if ((int)(R(p->fight) % 1400) < A * (a + 6)) {
            if (p->guarding) {
                // An established guard changes height only in 30 percent of the cases, and only
                // for attacks that demand one height.
                if (R(p->fight) % 100 < 30) {
                    int gf = p2->hitDef.guardFlag;
                    if ((gf & 8) && !(gf & 4)) Press(p, KEYSLOT_DOWN);
                    if ((gf & 4) && !(gf & 8)) Release(p, KEYSLOT_DOWN);
                }
            } else {
                Release(p, KEYSLOT_UP);
                Release(p, KEYSLOT_FORWARD);
                Press(p, KEYSLOT_BACK);
                bool crouch =
                    p2->stateType == StateType::Crouch ? R(p->fight) % 100 < 75 : R(p->fight) % 100 < 25;
                if (crouch)
                    Press(p, KEYSLOT_DOWN);
                else
                    Release(p, KEYSLOT_DOWN);
            }
            // Leaves before the movement and attack rolls, which could release the guard keys
            // again.
            return false;
        }
    }
    // 4.
    if (!b->threatened) Release(p, KEYSLOT_BACK);
    // 5. Movement.
    if (R(p->fight) % 100 < 58) {
        if (d > 125 && !Held(p, KEYSLOT_FORWARD) && R(p->fight) % 1000 < 62) {
            ReleaseDirections(p, false);
            if (R(p->fight) % 1000 < 150) Press(p, KEYSLOT_UP);
            if (R(p->fight) % 1000 < 750) Press(p, KEYSLOT_FORWARD);
        }
        if (R(p->fight) % 1000 < 62) {
            ReleaseDirections(p, false);
            // Pairs of direction slots, where 0 means no second key. Repeated rows serve as
            // weights: {2, 0} fills 6 of the 19 rows and {4, 0} fills 4.
            static const int kCombos[19][2] = {{1, 4}, {1, 0}, {1, 2}, {1, 2}, {1, 2}, {2, 0}, {2, 0},
                                               {2, 0}, {2, 0}, {2, 0}, {2, 0}, {4, 0}, {4, 0}, {4, 0},
                                               {4, 0}, {3, 4}, {3, 0}, {3, 0}, {3, 2}};
            const int *k = kCombos[R(p->fight) % 19];
            Press(p, k[0]);
            if (k[1]) Press(p, k[1]);
        }
    }
    // 6. Attack.
    int Y = 100;
    if (p->moveType == MoveType::Attack) Y = 150;
    if (p->moveContact == 2) Y = (a + 12) * 350 / 20 + 150;
    int bonus = 0;
    if (d < 150) bonus += 50;
    if (d < 100) bonus += 75;
    if (d < 60) bonus += 5 * a + 105;
    if (d < 45) bonus += 3 * a + 120;
    if (d < 30) bonus += 3 * a + 120;
    // Chance per 1000. Level 4 at distance 55 without contact has a bonus of 50 + 75 + 125 = 250,
    // so 10 * 350 / 14 = 250. While being hit the divisor is ten times larger, which leaves 25.
    int chance = (a + 6) * (Y + bonus) / (BeingHit(p) ? 140 : 14);
    if ((int)(R(p->fight) % 1000) < chance) {
        int Z = p->moveContact == 2 ? ((p->hitDef.attr & 0x6d8) ? 250 : 500) : 750;
        if ((int)(R(p->fight) % 1000) < Z) {
            int slot = 5 + (int)(R(p->fight) % 6);
            // Toggles the key, since a button still held cannot give a new press.
            if (Held(p, slot))
                PlayerInput_Push(&p->input, slot | KEYCODE_RELEASE);
            else
                PlayerInput_Push(&p->input, slot);
        } else {
            ReleaseDirections(p, false);
            const int labels = p->chr ? p->chr->commands.labelCount : 0;
            // Only when the rules allow cheating: a random command is forced without its key
            // sequence, in 67 percent of the cases at level 4.
            if (p->fight->rules->aiCheat && labels > 0 && (int)(R(p->fight) % 1000) < 30 * a + 550)
                IdList_Append(b->forcedCommands, (int)(R(p->fight) % (unsigned)labels));
            if (button) {
                // Press and release go through the ring, so they reach the input on separate
                // ticks.
                Queue(b, button);
                Queue(b, button | KEYCODE_RELEASE);
            }
        }
    }
    // 7. Recovery in the air.
    if (p->stateType == StateType::Air && BeingHit(p) && p->ghv.fallRecover) {
        // Recovery is far more likely near the ground, 20 percent against 2, with 8 more while the
        // vertical speed is between -1 and 3.
        int c2 = p->pos.y < -20 ? 2 : 20;
        if (p->vel.y > -1 && p->vel.y < 3) c2 += 8;
        if ((int)(R(p->fight) % 100) < c2) {
            bool xy = R(p->fight) % 2 == 0;
            // Both presses are queued before both releases. As the ring sends one code per tick,
            // the two buttons are held together for a moment.
            Queue(b, xy ? 8 : 5);
            Queue(b, xy ? 9 : 6);
            Queue(b, (xy ? 8 : 5) | KEYCODE_RELEASE);
            Queue(b, (xy ? 9 : 6) | KEYCODE_RELEASE);
        }
    }
    (void)c;
    return false;
}

bool Action(PlayerRec *p, AIBlock *b, int a) {
    switch (b->aiState) {
    case 0:
        return Idle(p, b);
    case 1:
        return Move(p, b);
    case 2:
        return PerformAction(p, b);
    case 3:
        return Guard(p, b);
    case 4:
        return Fight(p, b, a);
    default:
        return false;
    }
}

void Decide(PlayerRec *p, AIBlock *b, int a) {
    // Update and Action repeat until neither changes the state, so a new decision acts on the same
    // tick. The limit of 100 stops states that keep handing over to each other.
    for (int i = 0; i < 100; i++) {
        bool changed = Update(p, b, a);
        changed = Action(p, b, a) || changed;
        if (!changed) break;
    }
    if (b->cooldown > 0) b->cooldown--;
    b->stateTicks++;
    PlayerRec *o = b->watchedOpponent;
    if (b->watching) {
        // Stands still during pauses, so that it stays comparable with the learned tick counts of
        // the move.
        if (o && !o->inHitPause && p->fight->round->pauseIndex < 0) b->watchTicks++;
    } else if (!o || !Player_IsEnabled(o) || o->moveType != MoveType::Attack) {
        b->quietTicks++;
    } else {
        b->quietTicks = 0;
    }
    Compact(b);
}

// Approach (towards = true: walk forward while further than `distance`) or keep away (walk
// back while closer than it). 1 when the dummy walks (nothing else this tick).
bool DummyWalk(PlayerRec *p, AIBlock *b, const PlayerRec *o, double distance, bool towards) {
    const double apart = std::fabs(o->pos.x - p->pos.x);
    const bool walk = towards ? apart > distance : apart < distance;
    const int go = towards ? KEYSLOT_FORWARD : KEYSLOT_BACK;
    const int other = towards ? KEYSLOT_BACK : KEYSLOT_FORWARD;
    if (walk) {
        // A crouching dummy first lets go of its keys for a moment.
        if (b->dummyStance == 1 && (Held(p, KEYSLOT_UP) || Held(p, KEYSLOT_DOWN) || Held(p, other)))
            b->dummyHold = 5;
        Release(p, KEYSLOT_UP);
        Release(p, KEYSLOT_DOWN);
        Release(p, other);
        if (b->dummyHold == 0 && !Held(p, go)) Press(p, go);
        return true;
    }
    // At the distance: keep walking while the opponent's speed would undo it within 20 ticks
    // and the dummy is not already moving that way itself.
    const double side = o->pos.x >= p->pos.x ? 1.0 : -1.0;
    // Looks 20 ticks ahead. At a distance of 50, now 45 apart with the opponent leaving at 2 per
    // tick, it will be 85, so the dummy keeps walking instead of stopping and starting.
    const double later = std::fabs(o->pos.x + o->vel.x * 20 - p->pos.x);
    const bool undone = towards ? later > distance : later < distance;
    const double own = p->vel.x * side; // towards the opponent when positive
    const bool moving = towards ? own > 0 : own < 0;
    if (Held(p, go) && undone && !moving) return true;
    Release(p, go);
    return false;
}

// The order matters: a running hold comes first, then guarding, keeping the distance, the stance,
// and the button last. Each earlier step that acts ends the tick.
void TrainingDummy(PlayerRec *p, AIBlock *b) {
    if (b->dummyHold > 0) {
        b->dummyHold--;
        return;
    }
    PlayerRec *o = p->p2;
    if (b->threatened && IsIdle(p) && p->ctrl) {
        if (b->dummyGuard) {
            // The guard keys are pressed only until guarding begins; after that the player's own
            // guard state is left alone.
            if (!p->guarding) {
                Release(p, KEYSLOT_UP);
                Release(p, KEYSLOT_FORWARD);
                int gf = o->hitDef.guardFlag;
                if ((gf & 8) && !(gf & 4)) Press(p, KEYSLOT_DOWN);
                if ((gf & 4) && !(gf & 8)) Release(p, KEYSLOT_DOWN);
                Press(p, KEYSLOT_BACK);
            }
            return;
        }
        Release(p, KEYSLOT_BACK);
    }
    // Back is held as long as the threat lasts, and stance or walking must not disturb the guard
    // until it has ended.
    if (p->guarding) {
        if (!b->threatened) Release(p, KEYSLOT_BACK);
        return;
    }
    // The distance it keeps (given per 320).
    if (b->dummyDistance > 0 && DummyWalk(p, b, o, Players_Per320(p->fight, b->dummyDistance), true)) return;
    if (b->dummyRange > 0 && DummyWalk(p, b, o, Players_Per320(p->fight, b->dummyRange), false)) return;
    const bool grounded = p->pos.y >= 0;
    switch (b->dummyStance) {
    case 0:
        ReleaseDirections(p, false);
        break;
    case 1:
        Release(p, KEYSLOT_UP);
        Press(p, KEYSLOT_DOWN);
        Release(p, KEYSLOT_BACK);
        Release(p, KEYSLOT_FORWARD);
        break;
    default:
        Release(p, KEYSLOT_FORWARD);
        Release(p, KEYSLOT_BACK);
        Release(p, KEYSLOT_DOWN);
        if (b->dummyStance == 2) {
            // Jump: up on the ground, let go in the air.
            if (grounded)
                Press(p, KEYSLOT_UP);
            else
                Release(p, KEYSLOT_UP);
        } else {
            // W Jump: up on the ground and again while falling (an air jump), let go while rising.
            if (grounded || p->vel.y > 0)
                Press(p, KEYSLOT_UP);
            else
                Release(p, KEYSLOT_UP);
        }
        break;
    }
    if (b->dummyButton >= 1 && b->dummyButton <= 7) {
        // Settings 1..7 stand for the key slots 5..11.
        int slot = 4 + b->dummyButton;
        if (Held(p, slot))
            Release(p, slot);
        else
            Press(p, slot);
        // Five ticks of waiting follow, so the button changes between pressed and released on
        // every sixth tick.
        b->dummyHold = 5;
    }
}

} // namespace

void AI_PlanMove(PlayerRec *p, double x, double y) {
    AIBlock *b = p->ai;
    if (!b) return;
    const double dx = (x - p->pos.x) * p->facing;
    b->waypoint = 0;
    // The second leg must be cleared, or Move would carry on with one left from an earlier plan.
    b->waypoints[1] = {0, 0, 0};
    b->legTicks = 0;
    b->legStartX = SatTrunc(p->pos.x);
    b->legStartY = SatTrunc(p->pos.y);
    if (y == 0) {
        b->waypoints[0] = {1, SatTrunc(x), 0};
        b->legMode = 1;
        return;
    }
    const JumpConsts j = Jump(p);
    const double vx = dx < 0 ? j.back : j.fwd;
    // With y speed -8, forward speed 2.5 and acceleration 0.5, the reach is -8 * -5 / 0.5 = 80 and
    // the height -64 / 1 = -64. Zero acceleration would divide by zero, so both become 0.
    const double h = j.yaccel != 0 ? j.y * (-2 * vx) / j.yaccel : 0;  // the jump's horizontal reach
    const double l = j.yaccel != 0 ? -j.y * j.y / (2 * j.yaccel) : 0; // its height (negative: up)
    if (std::fabs(h) >= std::fabs(dx)) {
        b->waypoints[0] = {2, SatTrunc(x), SatTrunc(y)};
        b->legMode = 2;
        return;
    }
    // Walk to the take-off point, then jump.
    const double along = y > l && l != 0 ? (y / l) * h : h / 2;
    b->waypoints[0] = {1, SatTrunc(x - along * p->facing), 0};
    b->waypoints[1] = {2, SatTrunc(x), SatTrunc(y)};
    b->legMode = 1;
}

void AI_Step(PlayerRec *p) {
    AIBlock *b = p->ai;
    // 1.
    if (!b || !p->aiOn || !Player_IsEnabled(p->p2)) return;
    // Commands last for one step only; whatever the states add below replaces them.
    b->forcedCommands[0] = -1;
    // 2.
    if (!Fighting(p->fight)) {
        // Slot 0 stands for "no key" in this code, so the loop starts at 1. Outside the fight
        // phase nothing may stay held.
        for (int k = 1; k < KEYSLOT_COUNT; k++)
            Release(p, k);
        return;
    }
    // 3.
    if (Held(p, KEYSLOT_FORWARD) && Held(p, KEYSLOT_BACK))
        Release(p, p->guarding ? KEYSLOT_FORWARD : KEYSLOT_BACK);
    if (Held(p, KEYSLOT_UP) && Held(p, KEYSLOT_DOWN)) Release(p, KEYSLOT_UP);
    // 4.
    if (b->keyRead != b->keyWrite) {
        // One queued code per tick, and no decision on that tick, so a planned sequence is not
        // mixed with new keys.
        PlayerInput_Push(&p->input, b->aiKeys[b->keyRead]);
        b->keyRead = (b->keyRead + 1) % AI_KEY_RING;
        return;
    }
    // 5.
    b->threatened = Player_EnemyInGuardDist(p);
    // 6.
    int a = p->aiLevel < 1 ? 1 : p->aiLevel > 9 ? 9 : p->aiLevel;
    if (p->fight->rules->mode == MatchMode::Training && !b->trainingAi)
        TrainingDummy(p, b);
    else
        Decide(p, b, a);
}
