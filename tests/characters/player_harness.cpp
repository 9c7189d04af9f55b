// The two-player harness (see player_harness.h).
#include "tests/characters/player_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/characters/afterimage.h"
#include "engine/characters/ai.h"
#include "engine/characters/charload.h"
#include "engine/characters/helper.h"
#include "engine/characters/projectile.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerqueries.h"
#include "engine/graphics/anim.h"
#include "engine/support/slotarray.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/sctrl/sctrl.h"
#include "tests/common/standins/calls.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/common/files.h"

namespace chartest {

PlayerHarness::PlayerHarness(const std::string &extraStates, PlayerTable *table)
    : players(table ? *table : ownPlayers) {
    CopyBasic();
    if (!extraStates.empty())
        WriteText("chars/basic/basic.cns", ReadText("chars/basic/basic.cns") + extraStates);
    chr = Char_Load("chars/basic", "basic.def");
    EXPECT_NE(chr, nullptr) << "the generated character does not load";
    if (!chr) return;

    round.state = RoundPhase::Fight;
    round.roundNo = 1;
    round.pauseIndex = -1;
    fight.round = &round;
    fight.camera = &camera;
    fight.teams = teams;
    fight.players = &players;
    fight.hitScratch = &hitScratch;
    MatchRules_InitNeutral(&rules);
    fight.rules = &rules;
    FightRec_Init(&fight);
    fight.coordScale = 320.0;
    fight.screenWidth = 320.0;
    fight.screenHeight = 240.0;
    fight.ticksPerSecond = 60;
    Players_FillTriggerQueries(&fight);
    // The camera's bounds of the stage below (its player bounds in game units) and the view's
    // width: what a projectile's stage box is made from.
    fight.stageBoundLeft = -500;
    fight.stageBoundRight = 500;
    fight.screenWidthStage = 320;
    StandIn_InstallFightHooks(&fight);
    fight.commandsOn = 1;
    fight.stageLocalW = 640;
    fight.leftBound = -1000;
    fight.rightBound = 1000;
    fight.screenLeft = fight.screenRight = 30;
    MoveCamera(0);

    PlayerTable *t = &players;
    PlayerTable_Clear(t);
    t->maxIndex = kHarnessTableSlots - 1;
    for (int i = 0; i < 2; i++) {
        PlayerRec *q = Player_Create(chr, &fight);
        EXPECT_NE(q, nullptr);
        if (!q) return;
        p[i] = q;
        all.push_back(q);
        q->index = i + 1;
        q->teamSide = i + 1;
        q->teamSideIndex = 0;
        q->slot = i + 1;
        t->slots[q->index] = q;
        t->leaders[i] = q;
        Player_SetActive(t, q->index, 1);
    }
    for (int i = 0; i < 2; i++) {
        PlayerRec *q = p[i];
        Player_Reset(q);
        q->p2 = p[1 - i];
        q->pos.x = i == 0 ? -70 : 70;
        q->facing = i == 0 ? 1 : -1;
        Player_SyncInputFacing(q);
    }
}

PlayerHarness::~PlayerHarness() {
    // p[0] and p[1] as they are now (a test may have replaced them), then the added players.
    for (size_t i = 2; i < all.size(); i++)
        Player_Free(all[i]);
    for (PlayerRec *&q : p) {
        Player_Free(q);
        q = nullptr;
    }
    all.clear();
    for (PlayerRec *q : helperSlots)
        Player_Free(q);
    helperSlots.clear();
    PlayerTable_Clear(&players);
    CharData_Free(chr);
}

PlayerRec *PlayerHarness::AddPlayer(int side, double x, int facing) {
    PlayerTable *t = &players;
    if (all.size() >= 8) {
        ADD_FAILURE() << "the harness holds at most 8 players";
        return nullptr;
    }
    // The side's match slot 3 or 4 when it is free, else the first free slot from 5 on.
    const int slot = side == 1 ? 3 : 4;
    int index = slot;
    for (int i = HELPER_FIRST_SLOT; t->slots[index] && i < kHarnessTableSlots; i++)
        index = i;
    if (t->slots[index]) {
        ADD_FAILURE() << "no free table slot";
        return nullptr;
    }
    PlayerRec *q = Player_Create(chr, &fight);
    EXPECT_NE(q, nullptr);
    if (!q) return nullptr;
    all.push_back(q);
    q->index = index;
    q->teamSide = side;
    q->teamSideIndex = 0;
    q->slot = slot;
    t->slots[index] = q;
    Player_SetActive(t, index, 1);
    Player_Reset(q);
    q->pos.x = x;
    q->facing = facing;
    Player_SyncInputFacing(q);
    return q;
}

int PlayerHarness::AddHelperSlots(int count) {
    PlayerTable *t = &players;
    int made = 0;
    for (int i = HELPER_FIRST_SLOT; i < kHarnessTableSlots && made < count; i++) {
        if (t->slots[i]) continue;
        // As the match makes them: without a fight, which the spawn hands them from the spawner.
        PlayerRec *q = Player_Create(nullptr, nullptr);
        EXPECT_NE(q, nullptr);
        if (!q) break;
        q->index = i;
        t->slots[i] = q;
        helperSlots.push_back(q);
        made++;
    }
    return made;
}

std::vector<PlayerRec *> PlayerHarness::Helpers() const {
    std::vector<PlayerRec *> v;
    for (PlayerRec *q : helperSlots)
        if (q->enabled) v.push_back(q);
    return v;
}

void PlayerHarness::MoveCamera(float x) {
    float half = (float)(fight.coordScale * 0.5);
    camera.x = x;
    camera.left = x - half;
    camera.right = x + half;
    camera.zoom = 1;
    camera.zoomFactor = 1;
}

void PlayerHarness::Enter(PlayerRec *q, int state) {
    Player_ChangeState(state, q);
}

void PlayerHarness::Tick() {
    all[0] = p[0];
    all[1] = p[1];
    fight.tick++;
    // The root players, then the live helpers in table order; a helper spawned during the
    // state machines joins the tick (the match's re-run).
    std::vector<PlayerRec *> live(all);
    for (PlayerRec *q : helperSlots)
        if (q->enabled) live.push_back(q);
    for (PlayerRec *q : live) {
        std::memset(q->specialFlags, 0, sizeof q->specialFlags);
        Player_UpdateP2(q);
    }
    std::memset(fight.specialFlags, 0, sizeof fight.specialFlags);
    if (autoTurn)
        for (PlayerRec *q : live)
            Player_TurnToEnemy(q, q->p2);
    // The AI steps before command recognition (it does nothing for players it does not drive).
    for (PlayerRec *q : live)
        AI_Step(q);
    for (PlayerRec *q : live)
        Player_CommandStep(q);
    for (int pass = 0; pass < 2; pass++)
        for (size_t i = 0; i < live.size(); i++) {
            PlayerRec *q = live[i];
            if (q->enabled && (q->moveType == MoveType::Attack) == (pass == 0)) Player_RunStateMachine(q);
            if (i + 1 == live.size() && pass == 1)
                for (PlayerRec *h : helperSlots)
                    if (h->enabled && std::find(live.begin(), live.end(), h) == live.end()) live.push_back(h);
        }
    live.erase(std::remove_if(live.begin(), live.end(),
                              [](PlayerRec *q) { return !q->enabled && q->kind == PlayerKind::Helper; }),
               live.end());
    // What the drawing parameters' update does for the bounds (Player_UpdateDrawParams with
    // clamp 1 after each state machine and in the match's drawing step): screen-bound players
    // stay on the screen and keep their screen limits.
    for (PlayerRec *q : live)
        if (q->screenBound) Player_ClampToScreen(q);
    for (PlayerRec *q : live)
        Player_ApplyBind(q);
    for (PlayerRec *q : live)
        if (q->animInst && !q->inHitPause) AnimInst_Advance(q->animInst);
    for (PlayerRec *q : live)
        Proj_Update(q->fight, q->projs);
    // Afterimages capture the players' and the projectiles' frames.
    for (PlayerRec *q : live) {
        if (q->afterImage &&
            !AfterImage_AddFrame(q->fight, &q->drawPersist, q->afterImage, q->remap, !q->inHitPause)) {
            q->afterImage->source = nullptr;
            q->afterImage = nullptr;
        }
        Proj_AfterImageStep(q->fight, q->projs);
    }
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if ((*it)->hitPauseTime > 0) (*it)->hitPauseTime--;
    if (hits) Player_ResolveHits(&fight);
    // What the players learned this tick, and the ends of their moves for the computer players.
    for (PlayerRec *q : live) {
        AI_PostMoveEnd(q);
        AI_LearnStep(q, 1);
    }
    for (PlayerRec *q : live)
        Proj_UpdateDrawParams(q->fight, q->projs);
}

void PlayerHarness::Ticks(int n) {
    for (int i = 0; i < n; i++)
        Tick();
}

void PlayerHarness::Press(int i, int slot) {
    PlayerInput_Push(&p[i]->input, slot);
}

void PlayerHarness::Release(int i, int slot) {
    PlayerInput_Push(&p[i]->input, slot | KEYCODE_RELEASE);
}

int PlayerHarness::Action(const PlayerRec *q) {
    const AnimInst *a = q->animInst;
    if (!a || !a->set || !a->set->actions || !a->cur) return -1;
    return SlotArray_KeyNumber(a->set->actions, a->actionSlot);
}

int PlayerHarness::Label(const char *name) const {
    for (int i = 0; i < chr->cmdCount; i++)
        if (chr->cmdLabels[i] && !std::strcmp(chr->cmdLabels[i], name)) return chr->cmdIndex[i];
    return -1;
}

bool PlayerHarness::SetUpStress(ExplodList *explods, int (*rand)(FightRec *)) {
    if (!explods) return false;
    fight.explods = explods;
    fight.rand = rand;
    fight.playerProjectileMax = 75;
    for (PlayerRec *q : p)
        if (SlotArray_Grow(75, q->projs->projs) != 1) return false;
    if (!AddPlayer(1, -140, 1) || !AddPlayer(2, 140, -1)) return false;
    if (AddHelperSlots(56) != 56) return false;
    for (PlayerRec *q : all)
        Enter(q, 3500);
    return true;
}

// Every fighter (root or helper) keeps a HitDef armed, fires projectiles (a helper's go into its
// root's array) and keeps explods alive; the roots keep 14 helpers each. Hits do no damage and nobody falls,
// so the state -2 brings the root players back to their loop; helpers (which do not run it) are never hit.
const char *const kStressStates = R"(
[Statedef -2]
[State -2, helpers]
type = Helper
trigger1 = !IsHelper && numhelper < 14
stateno = 3510
id = 1
pos = 0, 0
[State -2, back to the loop]
type = ChangeState
trigger1 = ctrl && stateno = 0
value = ifelse(IsHelper, 3510, 3500)

[Statedef 3500]
type = S
movetype = A
physics = S
ctrl = 1
anim = 200
[State 3500, hit]
type = HitDef
trigger1 = Time % 10 = 0
attr = S, NA
hitflag = MAFP
guardflag = MA
damage = 0
ground.type = High
ground.hittime = 3
ground.velocity = 0
pausetime = 1, 1
sparkno = -1
[State 3500, fire]
type = Projectile
trigger1 = numproj < 5
projanim = 1110
projhitanim = 1111
projremanim = 1111
projhits = 2
projremovetime = 240
velocity = ifelse(random < 500, 0.5, -0.5), 0
attr = S, SP
damage = 0
hitflag = MAF
pausetime = 1, 1
sparkno = -1
[State 3500, explods]
type = Explod
trigger1 = numexplod < 9
anim = 1110
removetime = -1
[State 3500, loop]
type = ChangeAnim
trigger1 = AnimTime = 0
value = 200

[Statedef 3510]
type = S
movetype = A
physics = N
ctrl = 1
anim = 200
[State 3510, untouchable]
type = NotHitBy
trigger1 = 1
value = SCA
time = 1
[State 3510, hit]
type = HitDef
trigger1 = Time % 10 = 0
attr = S, NA
hitflag = MAFP
guardflag = MA
damage = 0
ground.type = High
ground.hittime = 3
ground.velocity = 0
pausetime = 1, 1
sparkno = -1
[State 3510, fire]
type = Projectile
trigger1 = numproj < 5
projanim = 1110
projhitanim = 1111
projremanim = 1111
projhits = 2
projremovetime = 240
velocity = ifelse(random < 500, 0.5, -0.5), 0
attr = S, SP
damage = 0
hitflag = MAF
pausetime = 1, 1
sparkno = -1
[State 3510, explods]
type = Explod
trigger1 = numexplod < 9
anim = 1110
removetime = -1
[State 3510, wander]
type = PosSet
trigger1 = Time % 60 = 0
x = (random % 200) - 100
[State 3510, loop]
type = ChangeAnim
trigger1 = AnimTime = 0
value = 200
)";

} // namespace chartest
