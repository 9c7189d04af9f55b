// The match picture and the match's export table (match.h).
#include "engine/match/match.h"

#include <cmath>

#include "engine/characters/afterimage.h"
#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/characters/playerdraw.h"
#include "engine/characters/projectile.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/match/fightdraw.h"
#include "engine/match/fightscreen.h"
#include "engine/match/stage.h"
#include "engine/match/matchown.h"
#include "engine/match/matchstate.h"

namespace {

void Trace(const MatchDrawRequest *r, const char *step) {
    if (r->trace) r->trace(step);
}

// The shadows of the players, projectiles and player explods.
void DrawShadows(MatchState *ms, const MatchDrawRequest *r) {
    Trace(r, "Match_DrawShadows");
    PlayerTable_ForActive(&ms->players, [](PlayerRec *p) { Player_DrawShadow(p); });
    PlayerTable_ForActive(&ms->players, [](PlayerRec *p) { Proj_DrawShadows(p->fight, p->projs); });
    if (ms->fightScreen.playerExplods) Explod_DrawShadows(Match_Fight(ms), ms->fightScreen.playerExplods);
}

void DrawPlayers(MatchState *ms, const MatchDrawRequest *r) {
    Trace(r, "Match_DrawPlayers");
    PlayerTable_ForActive(&ms->players, [](PlayerRec *p) { Player_Draw(p); });
    PlayerTable_ForActive(&ms->players, [](PlayerRec *p) { Proj_Draw(p->projs); });
}

void DrawAfterImages(MatchState *ms, const MatchDrawRequest *r) {
    Trace(r, "Match_DrawAfterImages");
    PlayerTable_ForActive(&ms->players, [](PlayerRec *p) {
        if (p->afterImage) AfterImage_Draw(p->fight, p->afterImage, p->sprPriority);
        Proj_DrawAfterImages(p->fight, p->projs);
    });
}

// The player explods of a layer.
void DrawExplods(MatchState *ms, const MatchDrawRequest *r, int layer) {
    static const char *const names[3] = {"Match_DrawExplods 0", "Match_DrawExplods 1", "Match_DrawExplods 2"};
    if (layer >= 0 && layer < 3) Trace(r, names[layer]);
    if (ms->fightScreen.playerExplods)
        Explod_DrawLayer(Match_Fight(ms), ms->fightScreen.playerExplods, layer);
}

// The persistent animations of layer 2 (behind the players) or 1 (in front). They keep their
// place on the stage: they were placed at the camera's origin of their time, and are drawn from
// the origin of this frame.
void DrawPersistentAnims(const MatchDrawRequest *r, int layer) {
    Trace(r, layer == 2 ? "Match_DrawPersistentAnims 2" : "Match_DrawPersistentAnims 1");
    const float x = (float)-std::floor(r->originX + 0.5);
    const float y = (float)-std::floor(r->originY + 0.5);
    AnimObjList_Draw(r->persistAnims, x, y, layer == 2 ? 2 : 1, 1.0f);
}

// The system explods: the round calls and the other display elements the fight screen spawned
// to stay for a while (faces and combo texts are drawn and freed at once).
void DrawSystemExplods(MatchState *ms, const MatchDrawRequest *r) {
    Trace(r, "Match_DrawSystemExplods");
    if (ms->fightScreen.sysExplods) Explod_DrawLayer(Match_Fight(ms), ms->fightScreen.sysExplods, -1);
}

// The collision boxes of the players and then of their projectiles, from the last player to
// the first, outlined (mode 0), half filled (1) or filled (2), with `info` the players' debug
// texts.
void DrawClsn(MatchState *ms, const MatchDrawRequest *r, int boxMode, int info) {
    Trace(r, "Match_DrawClsn");
    PlayerTable_ForActive(
        &ms->players, [boxMode, info](PlayerRec *p) { Player_DrawDebug(p, boxMode, info); }, true);
    PlayerTable_ForActive(
        &ms->players, [boxMode](PlayerRec *p) { Proj_DrawDebug(p->fight, p->projs, boxMode); }, true);
}

void Begin(MatchState *ms) {
    Match_LoadAssets(ms);
}

void Finish(MatchState *ms) {
    Match_Finish(ms);
}

const MatchExports kExports = {.version = MATCH_EXPORTS_VERSION,
                               .begin = Begin,
                               .tick = Match_Tick,
                               .draw = Match_Draw,
                               .finish = Finish};

} // namespace

void Match_Draw(MatchState *ms, const MatchDrawRequest *r) {
    // What the controllers of this tick ask of the picture: the screen colour of EnvColor
    // (under the players or over everything, for its time) and AssertSpecial's NoBG, NoFG and
    // NoBarDisplay (the shadows read GlobalNoShadow and NoShadow, the players Invisible).
    const FightRec *fight = Match_Fight(ms);
    const FightDrawing fd = Match_FightDrawing(ms);
    const ScreenColour &env = fight->screenColour;
    const bool envShown = env.time > 0 || env.time == -1;
    if (!envShown) {
        if (fight->specialFlags[ASSERT_NOBG]) {
            if (g_Render.Clear) g_Render.Clear(0);
        } else {
            Stage_DrawBack(Match_StageScene(ms));
        }
    }
    bool bars = false;
    if (r->loaded) {
        if (r->fightScreen) {
            bars = r->bars && !fight->specialFlags[ASSERT_NOBARDISPLAY];
            if (bars) Fight_DrawBars(fd, 0);
        }
        Fight_UpdateBars(fd);
    }
    if (!envShown) {
        DrawShadows(ms, r);
        DrawPersistentAnims(r, 2);
    }
    if (envShown && env.under && g_Render.Clear) g_Render.Clear(env.colour);
    DrawPlayers(ms, r);
    DrawExplods(ms, r, 0);
    DrawAfterImages(ms, r);
    SprList_Draw(r->layer1);
    DrawExplods(ms, r, 1);
    if (bars) Fight_DrawBars(fd, 1);
    if (!fight->specialFlags[ASSERT_NOFG]) Stage_DrawFront(Match_StageScene(ms));
    DrawSystemExplods(ms, r);
    if (envShown && !env.under && g_Render.Clear) g_Render.Clear(env.colour);
    DrawPersistentAnims(r, 1);
    DrawExplods(ms, r, 2);
    if (r->fightScreen) {
        if (bars) Fight_DrawBars(fd, 2);
        if (r->clsnShown) DrawClsn(ms, r, r->clsnMode, r->clsnInfo);
        if (r->combos) {
            Fight_DrawCombo(fd, 1);
            Fight_DrawCombo(fd, 2);
        }
        if (!r->paused && ms->round.slowRate <= 0) {
            Fight_ComboUpdate(fd, 1);
            Fight_ComboUpdate(fd, 2);
        }
    }
}

const MatchExports *Match_Exports(void) {
    return &kExports;
}
