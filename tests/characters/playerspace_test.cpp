// Players in space: the push's order and widths, the stage and screen bounds, binds, and the
// player queries (p2, enemies, edges, distances, guard distance, position types, damage
// scaling) with the fight record's trigger queries, on the harness's two players (the stage of the
// default game: localcoord 640, player bounds -1000 .. 1000, screen margins 30; a camera of the
// game width at 0).
#include <gtest/gtest.h>

#include <string>

#include "engine/characters/playerbounds.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerqueries.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/characters/player_harness.h"

using chartest::Capture;
using chartest::PlayerHarness;

namespace {

// Sets only the place and the facing, with y 0 as the ground and negative y above it. Move type,
// widths, bind fields and flags stay as an earlier step left them, so a test that goes on with the
// same players has to reset those by hand.
void Put(PlayerRec *p, double x, int facing) {
    p->pos.x = x;
    p->pos.y = 0;
    p->facing = facing;
}

} // namespace

// ---------------------------------------------------------------- push

TEST(PushTest, EqualPlacesOrderByFacingAttackAndAir) {
    // Both players stand at x 0 in each row, so position cannot say who goes left and the result
    // hangs on facings and move types alone. When the facings differ, the one facing right ends on
    // the left; when they agree, p stays left only in the rows where exactly p attacks facing
    // right or exactly q attacks facing left.
    struct Case {
        int pFacing, qFacing;
        bool pAttacks, qAttacks;
        bool pLeft; // p ends on the left
        const char *what;
    } cases[] = {
        {-1, 1, false, false, false, "facings differ: the one facing right goes left"},
        {1, -1, false, false, true, "facings differ, the other way"},
        {1, 1, false, false, false, "both right, nobody attacks: swapped"},
        {1, 1, true, false, true, "both right, p attacks: p stays left"},
        {-1, -1, false, true, true, "both left, q attacks: p stays left"},
        {-1, -1, true, false, false, "both left, only p attacks: swapped"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlayerHarness h;
        ASSERT_TRUE(h.Ready());
        PlayerRec *p = h.p[0], *q = h.p[1];
        Put(p, 0, c.pFacing);
        Put(q, 0, c.qFacing);
        p->moveType = c.pAttacks ? MoveType::Attack : MoveType::Idle;
        q->moveType = c.qAttacks ? MoveType::Attack : MoveType::Idle;
        Player_SeparatePair(p, q);
        // Closer than 10: set 10 apart about the middle, then each moves half of the overlap
        // measured before: the fronts toward each other (16 + 16) when they face each other,
        // else the left one's front and the right one's back (16 + 15).
        double half = c.pFacing != c.qFacing ? 16 : 15.5;
        // Each ends 5 from the middle (half of the 10) plus its half of the overlap. With facings
        // that differ that is 5 + 16 = 21 either side of 0, with equal facings 5 + 15.5 = 20.5.
        EXPECT_DOUBLE_EQ(p->pos.x, c.pLeft ? -half - 5 : half + 5);
        EXPECT_DOUBLE_EQ(q->pos.x, c.pLeft ? half + 5 : -half - 5);
    }
}

// 10 units (per 320) is the least distance between two players: closer ones are first placed
// that far apart about their midpoint, then each is pushed by half the overlap of their widths
// measured before.
TEST(PushTest, PlayersCloserThanTheMinimumAreSetApartToIt) {
    // The midpoint stays where it was in each row. At -100 and -90.5 it is -95.25, which gives
    // -100.25 and -90.25. With widths, 100 and 104 have the midpoint 102 and an overlap of 16 + 16
    // - 4 = 28, so p ends at 102 - 5 - 14 = 83 and q at 121. A gap of exactly 10 is not below the
    // minimum and nothing moves.
    struct Case {
        const char *what;
        double p, q;
        int width; // every ground width of both
        double wantP, wantQ;
    } cases[] = {
        {"4 apart without widths", 100, 104, 0, 97, 107},
        {"9.5 apart without widths", -100, -90.5, 0, -100.25, -90.25},
        {"exactly 10 apart: left alone", 100, 110, 0, 100, 110},
        {"the right one first", 104, 100, 0, 107, 97},
        {"4 apart with widths 16 and 16: half of 28 more each", 100, 104, 16, 102 - 5 - 14, 102 + 5 + 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlayerHarness h;
        ASSERT_TRUE(h.Ready());
        PlayerRec *p = h.p[0], *q = h.p[1];
        // Front and back get the same width, so the facing no longer changes the sum of widths.
        // With 0 for all of them the overlap is never positive and only the minimum distance is
        // left to move the players.
        for (PlayerRec *r : {p, q})
            r->consts.v[CONST_SIZE_GROUND_FRONT].i = r->consts.v[CONST_SIZE_GROUND_BACK].i = c.width;
        // The facings are derived from the places so that the two look at each other in the
        // swapped row as well.
        Put(p, c.p, c.p < c.q ? 1 : -1);
        Put(q, c.q, c.p < c.q ? -1 : 1);
        Player_SeparatePair(p, q);
        EXPECT_DOUBLE_EQ(p->pos.x, c.wantP);
        EXPECT_DOUBLE_EQ(q->pos.x, c.wantQ);
    }
}

// One pair of players goes through all the steps, so each step sets places and facings again, and
// the extra width of 4 is taken back before the back widths are measured. Player_SeparatePair is
// measured alone first; Player_PushPair with its added conditions comes last.
TEST(PushTest, WidthsHeightAndBodyBoxes) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0], *q = h.p[1];
    // Widths toward each other: p's front (facing right) 16 + q's front 16 + its per-tick
    // player width 4.
    Put(p, 0, 1);
    Put(q, 20, -1);
    q->bodyWidthFront = 4;
    Player_SeparatePair(p, q);
    // The widths add up to 16 + 16 + 4 = 36 over a distance of 20. The overlap of 16 is shared
    // equally, so each moves 8: 0 to -8 and 20 to 28, even though only q has the extra width.
    EXPECT_DOUBLE_EQ(p->pos.x, -8);
    EXPECT_DOUBLE_EQ(q->pos.x, 28);
    // Facing away from each other: the back widths (15 + 15).
    Put(p, 0, -1);
    Put(q, 20, 1);
    q->bodyWidthFront = 0;
    // The pair is handed over in reverse here, and p still goes left because the places decide
    // that. Widths 15 + 15 less the distance of 20 leave 10, so each moves 5.
    Player_SeparatePair(q, p);
    EXPECT_DOUBLE_EQ(p->pos.x, -5);
    EXPECT_DOUBLE_EQ(q->pos.x, 25);
    // Jumped over: higher above a standing player than its height (60).
    Put(p, 0, 1);
    Put(q, 10, -1);
    // A height of 61 is just above the limit of 60 and leaves both players where they are, though
    // they stand well inside each other's widths. At 59 the same call pushes again; there only the
    // direction of p's move is checked.
    p->pos.y = -61;
    Player_SeparatePair(p, q);
    EXPECT_DOUBLE_EQ(p->pos.x, 0);
    EXPECT_DOUBLE_EQ(q->pos.x, 10);
    p->pos.y = -59;
    Player_SeparatePair(p, q);
    EXPECT_LT(p->pos.x, 0);
    // Player_PushPair needs the body boxes to meet and both to push (the flag the state machine
    // raises every tick).
    p->pos.y = 0;
    // No tick runs in this test, so the flags are set by hand. In the loop q's flag is dropped
    // once while the boxes meet, which shows that one missing flag is enough to stop the push.
    p->playerPush = 1;
    for (int facing : {1, -1}) {
        SCOPED_TRACE(facing);
        Put(p, 0, facing);
        Put(q, 30 * facing, -facing); // boxes -13..14 and -14..13 mirrored: 27 apart, no overlap at 30
        Player_PushPair(p, q);
        EXPECT_DOUBLE_EQ(q->pos.x, 30 * facing);
        q->pos.x = 26 * facing; // 14 + 13 >= 26: they meet
        q->playerPush = 0;
        Player_PushPair(p, q);
        EXPECT_DOUBLE_EQ(q->pos.x, 26 * facing) << "no push while one does not push";
        q->playerPush = 1;
        Player_PushPair(p, q);
        // The players end as far apart as their two front widths, 16 + 16 = 32, on the same sides
        // as before. Only the distance is compared, with a small tolerance, and the factor facing
        // gives it the right sign in the mirrored pass.
        EXPECT_NEAR(q->pos.x - p->pos.x, 32 * facing, 1e-9);
    }
}

// ---------------------------------------------------------------- bounds

TEST(BoundsTest, StageAndScreenBounds) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0];
    // Stage: player bounds x 320 / 640.
    Put(p, 700, 1);
    Player_ClampToStage(p);
    // The bound of 1000 is given in the stage's 640-wide units, so in 320-wide game units it is
    // 1000 x 320 / 640 = 500.
    EXPECT_DOUBLE_EQ(p->pos.x, 500);
    Put(p, -700, 1);
    p->screenBound = 0;
    Player_ClampToStage(p);
    EXPECT_DOUBLE_EQ(p->pos.x, -700) << "version 1.1 and not screen bound";
    // Kept so that the character gets its own version back after the one call that needs the older
    // rule; the steps below run under the original version again.
    uint32_t version = p->chr->tarkoversion;
    p->chr->tarkoversion = TK_VERSION_1_0;
    Player_ClampToStage(p);
    EXPECT_DOUBLE_EQ(p->pos.x, -500) << "before 1.1 always";
    p->chr->tarkoversion = version;
    p->screenBound = 1;
    Put(p, 700, 1);
    h.fight.gameTypeM = 1;
    p->alive = 0;
    // Both clamps are called because either one would move a living player from 700: the stage to
    // 500, the screen on to 145.
    Player_ClampToStage(p);
    Player_ClampToScreen(p);
    EXPECT_DOUBLE_EQ(p->pos.x, 700) << "dead in game type m: left where it is";
    h.fight.gameTypeM = 0;
    p->alive = 1;
    // Screen: camera edges -160 and 160 less 15, and the edge widths toward each side.
    struct Case {
        // The edge width that counts is the one on the side of the limit. At 200 facing right the
        // front of 20 gives 145 - 20 = 125, facing left the back of 5 gives 140. On the left side
        // it is the other way round: facing right -145 + 5 = -140, facing left -145 + 20 = -125. A
        // player at 10 is inside and stays.
        double x;
        int facing, front, back;
        double want;
    } cases[] = {{200, 1, 0, 0, 145},    {200, 1, 20, 0, 125},    {200, -1, 20, 5, 140},
                 {-200, 1, 20, 5, -140}, {-200, -1, 20, 5, -125}, {10, 1, 20, 5, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        Put(p, c.x, c.facing);
        p->edgeWidthFront = c.front;
        p->edgeWidthBack = c.back;
        Player_ClampToScreen(p);
        EXPECT_DOUBLE_EQ(p->pos.x, c.want);
        // The stored limits hold the camera edge and the margin of 15 only. The edge widths must
        // not be in them, so they are the same in each row.
        EXPECT_FLOAT_EQ(p->screenLeft, -145);
        EXPECT_FLOAT_EQ(p->screenRight, 145);
    }
    h.MoveCamera(100);
    Put(p, 300, 1);
    p->edgeWidthFront = p->edgeWidthBack = 0;
    Player_ClampToScreen(p);
    EXPECT_DOUBLE_EQ(p->pos.x, 245) << "the limits follow the camera";
    p->pos.x = 241;
    // The right limit is 245 here. At 241 the player is 4 away and counts as near, at 240 it is
    // exactly 5 away and no longer does.
    EXPECT_TRUE(Player_NearScreenEdge(p));
    p->pos.x = 240;
    EXPECT_FALSE(Player_NearScreenEdge(p));
}

// A bind places the player anew on each call and then counts its time down, so a time of 2 gives
// two placements. A negative time is not counted; such a bind ends when its target is no longer
// active, and then the reference and the bind facing are cleared along with the time.
TEST(BoundsTest, BindsFollowTheTargetAndEndWithIt) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0], *t = h.p[1];
    Put(t, 50, -1);
    t->pos.y = -10;
    p->bindTarget = PlayerRef{1, t->id, t->index, 0};
    p->bindTime = 2;
    p->bindX = 10;
    p->bindY = -5;
    p->bindFacing = -1;
    Player_ApplyBind(p);
    // The target stands at 50 facing left, so an offset of 10 in its own forward direction lands
    // at 50 - 10 = 40. The y offset has no mirror: -10 - 5 = -15.
    EXPECT_DOUBLE_EQ(p->pos.x, 40) << "offset x times the target's facing";
    EXPECT_DOUBLE_EQ(p->pos.y, -15);
    EXPECT_EQ(p->facing, 1) << "bind facing times the target's";
    EXPECT_EQ(p->bindTime, 1);
    Player_ApplyBind(p);
    EXPECT_EQ(p->bindTime, 0);
    // Moved off the bind place first, because a placement that still ran would otherwise go unseen
    // at 40.
    p->pos.x = 0;
    Player_ApplyBind(p);
    EXPECT_DOUBLE_EQ(p->pos.x, 0) << "over";
    // Forever, until the target goes.
    p->bindTime = -1;
    Player_ApplyBind(p);
    EXPECT_EQ(p->bindTime, -1);
    EXPECT_DOUBLE_EQ(p->pos.x, 40);
    Player_SetActive(p->fight->players, t->index, 0);
    Player_ApplyBind(p);
    EXPECT_EQ(p->bindTime, 0);
    EXPECT_EQ(p->bindTarget.valid, 0);
    EXPECT_EQ(p->bindFacing, 0);
    Player_SetActive(p->fight->players, t->index, 1);
}

// ---------------------------------------------------------------- queries

TEST(QueryTest, P2SkipsTheLyingDeadAndPrefersTargets) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0], *e = h.p[1];
    PlayerRec *e2 = h.AddPlayer(2, 150, -1);
    ASSERT_NE(e2, nullptr);
    Put(p, 0, 1);
    Put(e, 60, -1);
    EXPECT_EQ(Player_FindP2(p), e) << "the nearer";
    // e stays the nearer enemy at 60 against 150 through all of this, so a change of the answer to
    // e2 can come only from the state number and its time. A state time of 0 still leaves e
    // eligible.
    e->stateno = 5150;
    e->stateTime = 0;
    EXPECT_EQ(Player_FindP2(p), e) << "lying dead only after its first tick";
    e->stateTime = 1;
    EXPECT_EQ(Player_FindP2(p), e2);
    e->stateno = 0;
    // Attacking: the targets first.
    p->moveType = MoveType::Attack;
    p->targets[0].target = e2;
    EXPECT_EQ(Player_FindP2(p), e2);
    // The target entry for e2 stays filled, yet the nearer e is the answer again: targets are
    // preferred only while the player attacks.
    p->moveType = MoveType::Idle;
    EXPECT_EQ(Player_FindP2(p), e);
    EXPECT_EQ(Player_FindP2(e), p);
    EXPECT_EQ(Player_NumEnemy(p), 2);
    EXPECT_EQ(Player_GetEnemy(p, 1), e2);
    EXPECT_EQ(Player_NumPartner(e), 1);
    EXPECT_EQ(Player_GetPartner(e, 0), e2);
    EXPECT_EQ(Player_GetPartner(e, 1), nullptr);
}

// Enemies are ranked by absolute distance, whatever side they are on: with p facing right, e2 at
// -30 stands behind it and still comes before e at 60. An index past the last enemy gives null.
TEST(QueryTest, NearAndFarEnemies) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0], *e = h.p[1];
    Put(p, 0, 1);
    Put(e, 60, -1);
    EXPECT_EQ(Player_GetEnemyNear(p, 0), e) << "one living enemy";
    EXPECT_EQ(Player_GetEnemyNear(p, 1), nullptr);
    EXPECT_EQ(Player_GetEnemyNear(p, 2), nullptr);
    PlayerRec *e2 = h.AddPlayer(2, -30, 1);
    ASSERT_NE(e2, nullptr);
    EXPECT_EQ(Player_GetEnemyNear(p, 0), e2);
    EXPECT_EQ(Player_GetEnemyNear(p, 1), e);
    e2->pos.x = -60;
    EXPECT_EQ(Player_GetEnemyNear(p, 0), e2) << "a tie: the second member is the nearer";
    EXPECT_EQ(Player_GetEnemyNear(p, 1), e) << "and the leader the farther";
}

TEST(QueryTest, DistancesEdgesAndGuardDistance) {
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0], *q = h.p[1];
    Put(p, 0, 1);
    Put(q, 60, -1);
    EXPECT_FLOAT_EQ(Player_DistX(p, q), 60);
    EXPECT_FLOAT_EQ(Player_DistX(q, p), 60);
    EXPECT_FLOAT_EQ(Player_BodyDistX(p, q), 60 - 16 - 16) << "fronts facing each other";
    q->facing = 1;
    EXPECT_FLOAT_EQ(Player_BodyDistX(p, q), 60 - 16 - 15) << "q's back toward p";
    // Edges: limits -145 and 145.
    struct Case {
        int body, stateType, front, facing;
        double want;
    } cases[] = {{0, 1, 1, 1, 145}, {0, 1, 0, 1, 145}, {1, 1, 1, 1, 145},
                 {1, 3, 1, 1, 144}, {1, 4, 1, 1, 143}, {1, 4, 0, -1, 143}};
    p->pos.x = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        p->stateType = (StateType)(c.stateType);
        p->facing = c.facing;
        EXPECT_DOUBLE_EQ(Player_EdgeDist(c.body, p, c.front), c.want);
    }
    p->stateType = StateType::Stand;
    p->facing = 1;
    p->edgeWidthFront = 10;
    EXPECT_DOUBLE_EQ(Player_EdgeDist(1, p, 1), 135) << "the edge width";
    EXPECT_DOUBLE_EQ(h.fight.edgeDist(1, p, 1), 135) << "the trigger's callback, in game units";
    p->pos.x = 100;
    // The back of a player facing right is the left limit: 100 + 145 = 245. The edge width of 10
    // is still set and plays no part without the body flag.
    EXPECT_DOUBLE_EQ(Player_EdgeDist(0, p, 0), 245);
    // Guard distance: attacking, p within guard.dist in front.
    q->facing = -1;
    q->moveType = MoveType::Attack;
    // q stands at 60 facing left, so p at 20 is 40 in front of it and inside. At 10 the distance
    // is exactly 50 and already outside, at 61 p is 1 behind.
    q->hitDef.guardDist = 50;
    p->pos.x = 20;
    EXPECT_TRUE(Player_InGuardDist(q, p));
    EXPECT_TRUE(Player_EnemyInGuardDist(p));
    p->pos.x = 10;
    EXPECT_FALSE(Player_InGuardDist(q, p));
    p->pos.x = 61;
    EXPECT_FALSE(Player_InGuardDist(q, p)) << "behind";
    q->moveType = MoveType::Idle;
    p->pos.x = 20;
    EXPECT_FALSE(Player_EnemyInGuardDist(p));
}

TEST(QueryTest, PositionTypesDamageAndTeams) {
    Capture cap;
    PlayerHarness h;
    ASSERT_TRUE(h.Ready());
    PlayerRec *p = h.p[0], *q = h.p[1];
    Put(p, -30, 1);
    Put(q, 60, -1);
    q->pos.y = -12;
    float ox, oy, ex, ey;
    int f;
    PlayerRef ref{};
    // With type 5 both the origin and the facing come from the p2 handed in, and the reference
    // names it. The reference is optional: the calls below pass null for it.
    Player_PosTypeOrigin(&ref, p, 5, q, 0, &ox, &oy, &ex, &ey, &f);
    EXPECT_FLOAT_EQ(ox, 60);
    EXPECT_FLOAT_EQ(oy, -12);
    EXPECT_EQ(f, -1);
    EXPECT_EQ(ref.id, q->id);
    Player_PosTypeOrigin(nullptr, p, 5, nullptr, 0, &ox, &oy, &ex, &ey, &f);
    EXPECT_FLOAT_EQ(ox, -30) << "no p2: the player itself";
    EXPECT_NE(cap.Messages().find("tried to use relative pos of non-existent p2"), std::string::npos);
    // ox is the origin and ex the edge measured in x. With the camera at 0 the edges are -160 and
    // 159, in screen coordinates 0 and 319. Types 1 and 2 pick the edge in front of and behind the
    // player, types 3 and 4 the left and right one with facing 1 whatever the player's own is.
    struct Case {
        int type, facing, screen;
        float ox, ex;
        int f;
    } cases[] = {
        {1, 1, 0, 0, 159, 1}, {2, 1, 0, 0, -160, 1}, {1, -1, 0, 0, -160, -1}, {3, -1, 0, 0, -160, 1},
        {4, 1, 0, 0, 159, 1}, {3, 1, 1, 0, 0, 1},    {4, 1, 1, 0, 319, 1},    {-1, 1, 0, 0, 0, 1},
    };
    h.MoveCamera(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        p->facing = c.facing;
        Player_PosTypeOrigin(nullptr, p, c.type, q, c.screen, &ox, &oy, &ex, &ey, &f);
        EXPECT_FLOAT_EQ(ox, c.ox);
        EXPECT_FLOAT_EQ(ex, c.ex);
        EXPECT_EQ(f, c.f);
    }
    // Damage scaling.
    struct Scale {
        // The product is rounded to the nearest, 3.4 to 3 and 7.5 to 8. A positive value with a
        // positive multiplier gives at least 1, so 0.3 stays 1, while a multiplier of 0 gives 0.
        // Negative values have no such minimum: -0.3 becomes 0.
        float mul;
        int value, want;
    } scales[] = {{0.3f, 1, 1}, {0.34f, 10, 3}, {1.5f, 5, 8}, {0.0f, 10, 0}, {0.3f, -1, 0}, {2.0f, -3, -6}};
    for (const Scale &c : scales) {
        p->attackMul = c.mul;
        EXPECT_EQ(Player_ScaleDamage(p, c.value), c.want) << c.mul << " x " << c.value;
    }
    HitDefRec hd{};
    hd.affectTeam = 2; // E for side 1: side 2
    EXPECT_EQ(AffectTeam_MatchSide2(&hd, 1), 1) << "for side 2, E is side 1";
    EXPECT_EQ(AffectTeam_MatchSide2(&hd, 2), 0);
    hd.affectTeam = 1;
    EXPECT_EQ(AffectTeam_MatchSide2(&hd, 2), 2);
    // Targets by hit id.
    q->ghv.chainid = 7;
    // The fourth entry is used with the three before it empty, so a search must not stop at the
    // first empty one. The hit id is read from the target's own chainid, not from the entry, and
    // -1 matches any target.
    p->targets[3].target = q;
    EXPECT_EQ(TargetList_Find(p->targets, q), &p->targets[3]);
    EXPECT_EQ(Player_FindTarget(p->targets, 7), &p->targets[3]);
    EXPECT_EQ(Player_FindTarget(p->targets, -1), &p->targets[3]);
    EXPECT_EQ(Player_FindTarget(p->targets, 8), nullptr);
    EXPECT_EQ(Player_NumTarget(p->targets, 7), 1);
    EXPECT_TRUE(Player_AnimExist(p, 800));
    EXPECT_FALSE(Player_SelfAnimExist(p, 4321));
}
