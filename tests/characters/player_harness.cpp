// The two-player harness (see player_harness.h).
#include "tests/characters/player_harness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/characters/charload.h"
#include "engine/characters/playerinput.h"
#include "engine/graphics/anim.h"
#include "engine/support/slotarray.h"
#include "engine/statelang/standins/players.h"
#include "tests/characters/fixture.h"
#include "tests/common/files.h"

namespace chartest {

namespace {

PlayerRec *g_players[2];

const AnimAction *Playing(const PlayerRec *p) {
    const AnimInst *a = p->animInst;
    if (!a || !a->set || !a->set->actions || !a->cur) return nullptr;
    return (const AnimAction *)SlotArray_At(a->set->actions, a->actionSlot);
}

int AnimNo(PlayerRec *p) {
    return PlayerHarness::Action(p);
}

int AnimTime(PlayerRec *p) {
    const AnimAction *act = Playing(p);
    if (!act || act->totalTicks < 0) return -1;
    return p->animInst->elapsed - act->totalTicks;
}

int AnimElemTime(PlayerRec *p, int elem0, int32_t *out) {
    if (!Playing(p)) return 0;
    int start = AnimInst_ElementStart(elem0, p->animInst);
    if (start < 0) return 0;
    *out = p->animInst->elapsed - start;
    return 1;
}

int AnimElemNo(PlayerRec *p, int t, int32_t *out) {
    if (!Playing(p)) return 0;
    int n = AnimInst_ElementAtTime(p->animInst, t);
    if (n < 0) return 0;
    *out = n;
    return 1;
}

int AnimExist(PlayerRec *p, int action, int self) {
    AnimSet *set = self ? (p->chr ? p->chr->anims : nullptr) : (p->animInst ? p->animInst->set : nullptr);
    return set && AnimSet_FindAction(set, action) ? 1 : 0;
}

// inguarddist: an enemy has the player inside its guard distance.
int EnemyInGuardDist(PlayerRec *p) {
    for (PlayerRec *q : g_players)
        if (q && q != p && q->teamSide != p->teamSide && Player_InGuardDist(q, p)) return 1;
    return 0;
}

} // namespace

PlayerHarness::PlayerHarness(const std::string &extraStates) {
    CopyBasic();
    if (!extraStates.empty())
        WriteText("chars/basic/basic.cns", ReadText("chars/basic/basic.cns") + extraStates);
    chr = Char_Load("chars/basic", "basic.def");
    EXPECT_NE(chr, nullptr) << "the generated character does not load";
    if (!chr) return;

    trig = TrigWorld{};
    trig.coordScale = 320.0;
    trig.screenWidth = 320.0;
    trig.screenHeight = 240.0;
    trig.cameraZoom = 1.0;
    trig.roundState = 2;
    trig.roundNo = 1;
    trig.matchNo = 1;
    trig.ticksPerSecond = 60;
    trig.animNo = AnimNo;
    trig.animTime = AnimTime;
    trig.animElemTime = AnimElemTime;
    trig.animElemNo = AnimElemNo;
    trig.animExist = AnimExist;
    trig.enemyInGuardDist = EnemyInGuardDist;
    Trig_SetWorld(&trig);
    SCtrlWorld_Init(&ctl);
    SCtrl_SetWorld(&ctl);
    PlayerWorld_Init(&world);
    world.commandsOn = 1;
    PlayerWorld_Set(&world);

    PlayerTable *t = Player_Table();
    std::memset(t, 0, sizeof *t);
    t->lastActive = -1;
    t->maxIndex = 1;
    for (int i = 0; i < 2; i++) {
        PlayerRec *q = Player_Create(chr);
        EXPECT_NE(q, nullptr);
        if (!q) return;
        p[i] = g_players[i] = q;
        q->index = i;
        q->teamSide = i + 1;
        q->teamSideIndex = 0;
        q->slot = i + 1;
        t->slots[i] = q;
        t->leaders[i] = q;
        Player_SetActive(i, 1);
        trig.slots[i + 1] = q;
    }
    trig.players = g_players;
    trig.playerCount = 2;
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
    PlayerTable *t = Player_Table();
    for (PlayerRec *&q : p) {
        Player_Free(q);
        q = nullptr;
    }
    std::memset(t, 0, sizeof *t);
    t->lastActive = -1;
    CharData_Free(chr);
    PlayerWorld_Set(nullptr);
    SCtrl_SetWorld(nullptr);
    Trig_SetWorld(nullptr);
}

void PlayerHarness::Tick() {
    trig.gameTick++;
    trig.gameTime++;
    ctl.matchTick = trig.gameTick;
    for (PlayerRec *q : p)
        std::memset(q->specialFlags, 0, sizeof q->specialFlags);
    std::memset(ctl.specialFlags, 0, sizeof ctl.specialFlags);
    if (autoTurn)
        for (PlayerRec *q : p)
            Player_TurnToEnemy(q, q->p2);
    for (PlayerRec *q : p)
        Player_CommandStep(q);
    for (int pass = 0; pass < 2; pass++)
        for (PlayerRec *q : p)
            if ((q->moveType == 1) == (pass == 0)) Player_RunStateMachine(q);
    for (PlayerRec *q : p)
        if (q->animInst) AnimInst_Advance(q->animInst);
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
    if (!Playing(q)) return -1;
    return SlotArray_KeyNumber(a->set->actions, a->actionSlot);
}

int PlayerHarness::Label(const char *name) const {
    for (int i = 0; i < chr->cmdCount; i++)
        if (chr->cmdLabels[i] && !std::strcmp(chr->cmdLabels[i], name)) return chr->cmdIndex[i];
    return -1;
}

} // namespace chartest
