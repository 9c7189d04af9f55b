// Player drawing into the software render target (320 x 240 RGB565) with the generated
// character: both facings, size scale and angle, palette effects, the stage shadow, hit shake,
// and the explods the engine makes for players (hit sparks, dust), compared with golden
// pictures (tests/characters/golden; TK_UPDATE_GOLDEN=1 rewrites them). The camera of these
// scenes puts stage x 0 at screen x 160 and the floor at screen y 200.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/characters/explod.h"
#include "engine/characters/playerdraw.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/decomppool.h"
#include "engine/graphics/sprarchive.h"
#include "engine/match/match.h"
#include "engine/graphics/sprite.h"
#include "engine/match/camera.h"
#include "engine/match/stage.h"
#include "engine/support/slotarray.h"
#include "engine/support/txtparse.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/characters/player_harness.h"
#include "tests/common/files.h"
#include "tests/common/render_fixture.h"
#include "engine/match/matchown.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

using chartest::PlayerHarness;

ScaledVec ToScreen(const FightRec *, double x, double y) {
    return ScaledVec_Make2D(x + 160, y + 200);
}
ScaledVec ToStage(const FightRec *, double x, double y) {
    return ScaledVec_Make2D(x - 160, y - 200);
}
// The stage's shadow with the floor line at y 200 (the stage record's shadow settings).
void Shadow(const FightRec *, AnimInst *item, const DrawParams *params, float height, float offsetX,
            float offsetY, float scaleX, float scaleY, int shadow) {
    Stage_DrawShadowReflection(Match_StageView(&tkt::Match()), item, params, 0, height, offsetX, offsetY,
                               scaleX, scaleY, shadow);
}

class PlayerDrawTest : public rt::RenderEnv {
  protected:
    static void SetUpTestSuite() {
        rt::RenderEnv::SetUpTestSuite();
        g_DecompPool = DecompPool_Create(1 << 20); // the character's sprites are kept compressed
    }
    static void TearDownTestSuite() {
        DecompPool_Free(g_DecompPool);
        g_DecompPool = nullptr;
        rt::RenderEnv::TearDownTestSuite();
    }
    void SetUp() override {
        rt::RenderEnv::SetUp();
        h = std::make_unique<PlayerHarness>();
        ASSERT_TRUE(h->Ready());
        h->fight.worldToScreen = ToScreen;
        h->fight.screenToWorld = ToStage;
        h->fight.drawShadowReflection = Shadow;
        list = Explod_NewList(8);
        ASSERT_NE(list, nullptr);
        h->fight.explods = list;
        for (PlayerRec *p : h->p) {
            p->pos.x = p == h->p[0] ? -60 : 60;
            AnimInst_Advance(p->animInst); // the first element's sprite
        }
    }
    void TearDown() override {
        Explod_FreeList(list);
        h.reset();
        AnimSet_Free(fxAnims);
        SprSet_Free(fxSprites);
        rt::RenderEnv::TearDown();
    }
    void DrawPlayers() {
        for (PlayerRec *p : h->p) {
            Player_UpdateDrawParams(p, 0);
            Player_Draw(p);
        }
    }
    // The fight effects: the game's fightfx.sff with a spark (action 0), the character's spark
    // numbers 2 and 40, and dust (action 120) of its one sprite.
    void LoadFightFx() {
        fxSprites = SFF_Load((std::string(TK_GAME_DIR) + "/data/fightfx.sff").c_str());
        ASSERT_NE(fxSprites, nullptr);
        ASSERT_TRUE(tkt::WriteFile("fx.air", "[Begin Action 0]\n0,0, 0,0, 4\n0,0, 0,0, 4, , A\n"
                                             "[Begin Action 2]\n0,0, 0,0, 6\n"
                                             "[Begin Action 40]\n0,0, 0,0, 6, H\n"
                                             "[Begin Action 120]\n0,0, 0,0, 3, , AS128D128\n"));
        TxtParse *tp = TP_Open("fx.air");
        ASSERT_NE(tp, nullptr);
        fxAnims = AIR_Parse(tp);
        TP_Free(tp);
        ASSERT_NE(fxAnims, nullptr);
        h->fight.fightFxSprites = fxSprites;
        h->fight.fightFxAnims = fxAnims;
        h->fight.fightFxScale = 1;
        h->fight.coordScaleFactor = 1;
    }
    int ActionOf(const Explod &e) { return SlotArray_KeyNumber(e.anim->set->actions, e.anim->actionSlot); }

    std::unique_ptr<PlayerHarness> h;
    ExplodList *list = nullptr;
    SprSet *fxSprites = nullptr;
    AnimSet *fxAnims = nullptr;
};

TEST_F(PlayerDrawTest, BothFacings) {
    DrawPlayers();
    for (PlayerRec *p : h->p) {
        EXPECT_FLOAT_EQ(p->drawPersist.offsetX, (float)p->pos.x + 160);
        EXPECT_FLOAT_EQ(p->drawPersist.offsetY, 200);
        EXPECT_EQ(p->drawPersist.flip, p->facing == 1 ? 0 : 1);
    }
    rt::expectGolden("player_facing", surface, "characters/golden");
}

TEST_F(PlayerDrawTest, SizeScaleCameraScaleAndAngle) {
    PlayerRec *a = h->p[0], *b = h->p[1];
    a->consts.v[CONST_SIZE_XSCALE].f = 1.5f;
    a->consts.v[CONST_SIZE_YSCALE].f = 0.75f;
    b->drawTick.angle = 30;
    b->drawTick.partMask = DP_ANGLE;
    DrawPlayers();
    EXPECT_FLOAT_EQ(a->drawPersist.scaleX, 1.5f);
    EXPECT_FLOAT_EQ(a->drawPersist.scaleY, 0.75f);
    EXPECT_FLOAT_EQ(b->drawPersist.angle, 30);
    // The camera's scale multiplies both.
    h->camera.zoom = 0.5f;
    Player_UpdateDrawParams(a, 0);
    EXPECT_FLOAT_EQ(a->drawPersist.scaleX, 0.75f);
    EXPECT_FLOAT_EQ(a->drawScale, 0.5f);
    rt::expectGolden("player_scale_angle", surface, "characters/golden");
}

TEST_F(PlayerDrawTest, PaletteEffects) {
    PlayerRec *a = h->p[0], *b = h->p[1];
    a->palFx->addR = 120;
    a->palFx->mulG = 128;
    a->palFx->stamp = PalFX_NewStamp();
    b->palFx->colour = 0;
    b->palFx->invert = 1;
    b->palFx->stamp = PalFX_NewStamp();
    DrawPlayers();
    EXPECT_EQ(g_PalFXCurrent, nullptr) << "the player's effect is current only while it draws";
    rt::expectGolden("player_palfx", surface, "characters/golden");
}

TEST_F(PlayerDrawTest, StageShadows) {
    MatchState *ms = &tkt::Match();
    StageRec &s = ms->stage.stage;
    s.shadowIntensity = 128;
    s.shadowR = s.shadowG = s.shadowB = 0;
    s.shadowYScale = 0.4f;
    s.shadowXShear = 0;
    s.shadowFadeStart = s.shadowFadeEnd = 0;
    ms->stage.screenZOffset = 200;
    ms->camera.zoom = ms->camera.zoomFactor = 1.0f;
    fillTarget(rt::rgb(20, 50, 20));
    PlayerRec *a = h->p[0], *b = h->p[1];
    b->pos.y = -40; // in the air: its shadow stays on the floor
    for (PlayerRec *p : h->p) {
        Player_UpdateDrawParams(p, 0);
        Player_DrawShadow(p);
    }
    a->consts.v[CONST_SIZE_XSCALE].f = 0; // no size: no shadow
    a->pos.x = 0;
    Player_UpdateDrawParams(a, 0);
    Player_DrawShadow(a);
    a->consts.v[CONST_SIZE_XSCALE].f = 1;
    a->pos.x = -60;
    DrawPlayers();
    rt::expectGolden("player_shadow", surface, "characters/golden");
    std::memset(&ms->stage.stage, 0, sizeof ms->stage.stage);
    ms->stage.screenZOffset = 0;
}

TEST_F(PlayerDrawTest, HitShakeMovesOneUnitForwardEveryOtherTick) {
    for (int facing : {1, -1}) {
        SCOPED_TRACE(facing);
        PlayerRec *p = h->p[0];
        p->facing = facing;
        p->moveType = MoveType::Hit;
        p->ghv.hitshaketime = 5;
        int x[2];
        for (int t = 0; t < 2; t++) {
            fillTarget(0);
            p->stateTime = 6 + t;
            Player_UpdateDrawParams(p, 0);
            Player_Draw(p);
            int x1, y1, x2, y2;
            ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
            x[t] = x1;
        }
        EXPECT_EQ(x[1] - x[0], facing) << "odd ticks one unit forward";
        p->ghv.hitshaketime = 0;
        fillTarget(0);
        Player_Draw(p);
        int x1, y1, x2, y2;
        ASSERT_TRUE(bounds(0, x1, y1, x2, y2));
        EXPECT_EQ(x1, x[0]) << "no shake without a hit shake time";
    }
}

TEST_F(PlayerDrawTest, SparksAndDust) {
    MatchState *ms = &tkt::Match();
    LoadFightFx();
    PlayerRec *a = h->p[0], *b = h->p[1];
    EXPECT_EQ(Player_SpawnHitSpark(-1, a, 0, -60, 0, 0, 0), -1) << "no spark";
    EXPECT_EQ(list->count, 0);
    // -2: the character's data.sparkno (2), guard.sparkno (40) for a guard.
    int i = Player_SpawnHitSpark(-2, a, -20, -70, 0, 0, 0);
    ASSERT_GE(i, 0);
    EXPECT_EQ(ActionOf(list->items[i]), 2);
    int j = Player_SpawnHitSpark(-2, a, -40, -110, 0, 1, 1);
    ASSERT_GE(j, 0);
    EXPECT_EQ(ActionOf(list->items[j]), 40);
    EXPECT_EQ(list->items[j].flip, 1);
    EXPECT_EQ(list->items[j].layer, 2);
    EXPECT_EQ(list->items[j].removeTime, 6);
    EXPECT_EQ(list->items[j].superMoveTime, 6);
    EXPECT_EQ(list->items[j].ownerId, 0);
    // An own spark: the character's animation (action 5, turning) with a copy of its remap.
    int k = Player_SpawnHitSpark(5, b, 20, -20, 1, 1, 0);
    ASSERT_GE(k, 0);
    EXPECT_EQ(list->items[k].anim->set, h->chr->anims);
    EXPECT_EQ(list->items[k].remap, &list->items[k].ownRemap);
    // Dust: on the round timer's multiples of 3, in state 52 or sliding on the ground.
    b->stateno = 52;
    Player_UpdateDrawParams(b, 0);
    // The players draw from the fight record's random source, which the match points at its
    // generator; the generator's next value is 16807, 16807 % 3 = 1: no offset.
    h->fight.rand = [](FightRec *) { return Match_Rand(&tkt::Match()); };
    Match_Seed(ms, 1);
    h->round.roundTimer = 4;
    Player_MakeDust(b);
    EXPECT_EQ(list->count, 3);
    h->round.roundTimer = 6;
    Player_MakeDust(b);
    ASSERT_EQ(list->count, 4);
    const Explod *dust = nullptr;
    for (int n = 0; n < list->capacity; n++)
        if (list->items[n].active && ActionOf(list->items[n]) == 120) dust = &list->items[n];
    ASSERT_NE(dust, nullptr);
    EXPECT_DOUBLE_EQ(dust->pos.x, b->pos.x);
    EXPECT_DOUBLE_EQ(dust->pos.y, 0);
    EXPECT_EQ(dust->anim->drawPriority, 10);
    EXPECT_EQ(dust->removeTime, 3);
    b->stateno = 0;
    b->moveType = MoveType::Hit;
    b->stateType = StateType::Air; // airborne after a hit: no dust
    Player_MakeDust(b);
    b->stateType = StateType::Stand; // sliding on the ground
    Player_MakeDust(b);
    EXPECT_EQ(list->count, 5);
    Explod_UpdateAll(&h->fight, list);
    DrawPlayers();
    Explod_DrawLayer(&h->fight, list, -1);
    rt::expectGolden("player_sparks_dust", surface, "characters/golden");
    Explod_UpdateAll(&h->fight, list);
    Explod_UpdateAll(&h->fight, list);
    Explod_UpdateAll(&h->fight, list);
    EXPECT_EQ(list->count, 3) << "the dust is gone after its animation";
}

} // namespace
