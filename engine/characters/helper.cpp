// Helpers (see helper.h).
#include "engine/characters/helper.h"

#include <cstdio>
#include <cstring>

#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerint.h"
#include "engine/characters/playerqueries.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/sprite.h"
#include "engine/records/afterimage.h"
#include "engine/records/player.h"
#include "engine/records/projectile.h"
#include "engine/statelang/expr.h"
#include "engine/statelang/params.h"
#include "engine/statelang/sctrl.h"
#include "engine/statelang/statedef.h"

namespace {

int EvalI(PlayerRec *p, const Expr &e) {
    return Expr_EvalInt(p, &e, 1);
}

float EvalF(PlayerRec *p, const Expr &e) {
    return Expr_EvalFloat(p, &e);
}

PlayerRec *RootOf(PlayerRec *p) {
    return p->kind == 1 && p->root ? p->root : p;
}

// A size parameter that was given replaces its constant.
void SizeInt(PlayerRec *h, PlayerRec *parent, const Expr &e, int index) {
    int v = EvalI(parent, e);
    if (v != SCTRL_UNSET_INT) h->consts.v[index].i = v;
}

void SizeFloat(PlayerRec *h, PlayerRec *parent, const Expr &e, int index) {
    float v = EvalF(parent, e);
    if (v > PARAM_NOVALUE_FLOAT) h->consts.v[index].f = v;
}

} // namespace

PlayerRec *Helper_Spawn(PlayerRec *parent, const HelperParams *hp, PlayerRelations *ctx,
                        const StateController *c) {
    if (!parent || !hp) return nullptr;
    // 1.
    PlayerTable *t = Player_Table();
    int index = -1;
    for (int i = HELPER_FIRST_SLOT; i < PLAYER_TABLE_SLOTS; i++) {
        PlayerRec *q = t->slots[i];
        if (q && !q->enabled) {
            index = i;
            break;
        }
    }
    if (index < 0) return nullptr;
    PlayerRec *h = t->slots[index];
    // 2.
    h->chr = parent->chr;
    h->ownStates = parent->ownStates;
    h->commands = parent->commands;
    h->anims = parent->anims;
    h->index = index;
    // 3.
    h->sprites = parent->sprites;
    // 4. Palette.
    int ownPal = EvalI(parent, hp->ownPal);
    int remapGroup = EvalI(parent, hp->remapPal[0]);
    int remapNumber = EvalI(parent, hp->remapPal[1]);
    if (!ownPal) {
        h->palFx = parent->palFx;
        if (parent->remap)
            h->ownRemap = *parent->remap;
        else
            std::memset(&h->ownRemap, 0, sizeof h->ownRemap);
        h->remap = parent->remap;
    } else {
        h->palFx = &h->ownPalFx;
        if (remapGroup == -1) {
            if (parent->remap)
                h->ownRemap = *parent->remap;
            else
                std::memset(&h->ownRemap, 0, sizeof h->ownRemap);
        } else if (h->sprites && SprSet_FindPalette(h->sprites, remapGroup, remapNumber)) {
            std::memset(&h->ownRemap, 0, sizeof h->ownRemap);
            PalRemapEntry e{-1, 0, remapGroup, remapNumber};
            PalRemap_Set(&h->ownRemap, &e);
        } else {
            WarnPlayerLinef(c, parent, "Helper invalid remappal %i,%i", remapGroup, remapNumber);
        }
        h->remap = &h->ownRemap;
    }
    // 5.
    if (h->animInst) {
        h->animInst->set = h->chr ? h->chr->anims : parent->anims;
        h->animInst->sprites = h->sprites;
    }
    if (h->projs) {
        h->projs->anims = h->chr ? h->chr->anims : parent->anims;
        h->projs->sprites = h->sprites;
    }
    // 6.
    if (hp->name[0])
        std::snprintf(h->name, sizeof h->name, "%.47s", hp->name);
    else
        std::snprintf(h->name, sizeof h->name, "%.38s's helper", parent->name);
    // 7.
    h->id = Players_NextId();
    // 8. Constants.
    h->consts = parent->consts;
    SizeFloat(h, parent, hp->xScale, CONST_SIZE_XSCALE);
    SizeFloat(h, parent, hp->yScale, CONST_SIZE_YSCALE);
    SizeInt(h, parent, hp->groundBack, CONST_SIZE_GROUND_BACK);
    SizeInt(h, parent, hp->groundFront, CONST_SIZE_GROUND_FRONT);
    SizeInt(h, parent, hp->airBack, CONST_SIZE_AIR_BACK);
    SizeInt(h, parent, hp->airFront, CONST_SIZE_AIR_FRONT);
    SizeInt(h, parent, hp->height, CONST_SIZE_HEIGHT);
    SizeInt(h, parent, hp->projDoScale, CONST_SIZE_PROJ_DOSCALE);
    SizeInt(h, parent, hp->headPos[0], 19);
    SizeInt(h, parent, hp->headPos[1], 20);
    SizeInt(h, parent, hp->midPos[0], 21);
    SizeInt(h, parent, hp->midPos[1], 22);
    SizeInt(h, parent, hp->shadowOffset, CONST_SIZE_SHADOWOFFSET);
    // 9. The kind first: the reset keeps a helper's identity.
    h->kind = 1;
    h->teamSide = parent->teamSide;
    h->palNo = parent->palNo;
    Player_Reset(h);
    std::memset(h->var, 0, sizeof h->var);
    std::memset(h->fvar, 0, sizeof h->fvar);
    h->ownPalFx.stamp = Players_NextPalFxSerial();
    // The reset points the palette effect and remap list at the helper's own; put back what
    // step 4 chose.
    if (!ownPal) {
        h->palFx = parent->palFx;
        h->remap = parent->remap;
    }
    // 10.
    int state = EvalI(parent, hp->stateNo);
    if (state < 0) {
        WarnPlayerLinef(c, parent, "illegal helper stateno");
        state = 0;
    }
    // 11.
    h->pos = parent->pos;
    h->teamSide = parent->teamSide;
    h->teamSideIndex = parent->teamSideIndex;
    // 12.
    int keyCtrl = EvalI(parent, hp->keyCtrl);
    h->keyCtrl = keyCtrl != 0;
    if (keyCtrl) {
        h->input = parent->input;
        h->history = parent->history;
        std::memcpy(h->cmdActive, parent->cmdActive, sizeof h->cmdActive);
        std::memcpy(h->cmdLastTick, parent->cmdLastTick, sizeof h->cmdLastTick);
        std::memcpy(h->matchedCmds, parent->matchedCmds, sizeof h->matchedCmds);
    }
    // 13.
    int id = EvalI(parent, hp->id);
    if (id < 0) {
        WarnPlayerLinef(c, parent, "negative helper ID");
        id = 0;
    }
    h->helperId = id;
    h->parentId = parent->id;
    h->parent = parent;
    h->root = RootOf(parent);
    h->helperType = hp->helperType;
    // 14-15. Place and facing.
    float ox = 0, oy = 0, ex = 0, ey = 0;
    int facing = 1;
    PlayerRef ref{};
    Player_PosTypeOrigin(&ref, parent, hp->posType, ctx ? ctx->p2 : parent->p2, 0, &ox, &oy, &ex, &ey,
                         &facing);
    if (hp->posType >= POSTYPE_FRONT && hp->posType <= POSTYPE_RIGHT) oy = 0;
    const double f = Player_LocalToGame(parent, 1.0);
    h->pos = ScaledVec_Make2D(ox + ex + facing * EvalF(parent, hp->pos[0]) * f,
                              oy + EvalF(parent, hp->pos[1]) * f);
    h->posStart = h->pos;
    // 16.
    h->facing = facing;
    if (EvalI(parent, hp->facing) == -1) h->facing = -h->facing;
    PlayerInput_SetMirror(&h->input, h->facing < 0 ? 1 : 0);
    // 17.
    if (h->helperType != 1) h->screenBound = h->moveCameraX = h->moveCameraY = h->playerPush = 0;
    // 18.
    int pauseMove = EvalI(parent, hp->pauseMoveTime);
    if (pauseMove < 0) {
        WarnPlayerLinef(c, parent, "illegal helper pausemovetime");
        pauseMove = 0;
    }
    int superMove = EvalI(parent, hp->superMoveTime);
    if (superMove < 0) {
        WarnPlayerLinef(c, parent, "illegal helper supermovetime");
        superMove = 0;
    }
    h->pauseMoveTime[0] = pauseMove;
    h->pauseMoveTime[1] = superMove;
    // 2 (marking the slot active) before the first state: the state's controllers may look
    // for the helper among the players.
    Player_SetActive(index, 1);
    Player_ChangeState(state, h);
    // 19.
    h->p2 = Player_FindP2(h);
    PlayerWorld *w = PlayerWorld_Get();
    if (w->helperSpawned) w->helperSpawned(index);
    return h;
}

void Helper_Destroy(PlayerRec *h, int recursive, int removeExplods) {
    // 1.
    if (!h || h->kind != 1) return;
    // 2.
    Player_ReleaseTargets(h, nullptr);
    // 3.
    ExplodList *explods = SCtrl_GetWorld()->explods;
    if (removeExplods) Explod_RemoveById(explods, h->id, -1);
    Explod_UnlinkPlayer(h, explods);
    // 4.
    PlayerTable *t = Player_Table();
    for (int i = t->firstActive; i <= t->lastActive && i < PLAYER_TABLE_SLOTS; i++) {
        PlayerRec *q = i >= 0 ? t->slots[i] : nullptr;
        if (!Player_IsEnabled(q) || q == h) continue;
        if (q->bindTarget.valid && q->bindTarget.id == h->id && q->bindTime != 0) {
            std::memset(&q->bindTarget, 0, sizeof q->bindTarget);
            q->bindTime = 0;
            q->bindX = q->bindY = 0;
        }
        if (q->parent == h) {
            if (q->palFx == &h->ownPalFx) {
                q->ownPalFx = h->ownPalFx;
                q->palFx = &q->ownPalFx;
            }
            if (q->remap == &h->ownRemap) {
                q->ownRemap = h->ownRemap;
                q->remap = &q->ownRemap;
            }
            if (recursive) Helper_Destroy(q, recursive, removeExplods);
        }
    }
    // 5.
    Players_DetachAfterImage(h);
    h->sprites = nullptr;
    if (h->animInst) h->animInst->sprites = nullptr;
    h->helperId = h->parentId = 0;
    h->parent = h->root = nullptr;
    h->helperType = 0;
    Player_SetActive(h->index, 0);
}

int Helper_Count(PlayerRec *p, int id) {
    if (!p) return 0;
    PlayerRec *root = RootOf(p);
    PlayerTable *t = Player_Table();
    int n = 0;
    for (int i = HELPER_FIRST_SLOT; i <= t->lastActive && i < PLAYER_TABLE_SLOTS; i++) {
        PlayerRec *q = t->slots[i];
        if (Player_IsEnabled(q) && q->kind == 1 && q->root == root && (id == 0 || q->helperId == id)) n++;
    }
    return n;
}

PlayerRec *Helper_FindById(PlayerRec *p, int id) {
    if (!p) return nullptr;
    PlayerRec *root = RootOf(p);
    PlayerTable *t = Player_Table();
    for (int i = t->firstActive < 0 ? 0 : t->firstActive; i <= t->lastActive && i < PLAYER_TABLE_SLOTS; i++) {
        PlayerRec *q = t->slots[i];
        if (Player_IsEnabled(q) && q->kind == 1 && q->root == root && (id == 0 || q->helperId == id))
            return q;
    }
    return nullptr;
}
