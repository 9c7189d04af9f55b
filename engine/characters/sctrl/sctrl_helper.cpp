// Helper, bind and target controllers: Helper, DestroySelf, BindToParent, BindToRoot,
// TargetBind, BindToTarget, TargetState, TargetPowerAdd, TargetLifeAdd, TargetVelSet,
// TargetVelAdd, TargetFacing and TargetDrop.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/characters/helper.h"
#include "engine/characters/player.h"
#include "engine/characters/playerhits.h"
#include "engine/characters/playerinput.h"
#include "engine/characters/playerint.h"
#include "engine/characters/playerqueries.h"
#include "engine/characters/sctrl/sctrl_int.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/sprite.h"
#include "engine/records/playerrec.h"
#include "engine/records/projrec.h"
#include "engine/statelang/params.h"
#include "engine/statelang/sl_report.h"
#include "engine/support/log.h"

namespace {

// A missing key gives 0, which ends the caller's && chain, so the whole read fails. The optional
// parameters go through SC_Int and its default instead.
int Required(SCRead &r, const TxtKey &key, Expr *target) {
    const char *v = SC_Value(r, key);
    return v && SC_IntOf(r, v, target, 0);
}

// Stops with 0 at the first parameter that fails, which leaves h partly filled. The type, name and
// postype are settled here. The numbers are stored as expressions, which SpawnHelper evaluates on
// the parent at each spawn.
int ReadHelperParams(SCRead &r, HelperParams *h) {
    int got = 0;
    if (const char *v = SC_Value(r, "helpertype"_key)) {
        // The comparisons start at the first character, so leading blanks have to go. "normal" and
        // "player" must match in full, in either letter case, while four letters are enough for
        // the last type: "Projectile" gives 2.
        while (*v == ' ' || *v == '\t')
            v++;
        if (!strcasecmp(v, "normal"))
            h->helperType = 0;
        else if (!strcasecmp(v, "player"))
            h->helperType = 1;
        else if (!strncasecmp(v, "proj", 4))
            h->helperType = 2;
        else {
            SL_ErrorRing("Illegal helper type: %s\n", v);
            return 0;
        }
    }
    if (SC_Value(r, "name"_key)) GetRequiredString(r.tp, (int)sizeof h->name, "name", h->name);
    if (!SC_Int(r, "id"_key, &h->id, 0)) return 0;
    // SC_List takes no default of its own, so the fallback values are put in place before the list
    // is read. The same order is used for remappal, head and mid.
    SC_SetFloats(h->pos, 2, 0);
    Expr *pos[2] = {&h->pos[0], &h->pos[1]};
    if (!SC_List(r, "pos"_key, "ff", pos, &got)) return 0;
    // A missing postype leaves this value standing; an unknown one fails the read.
    h->posType = POSTYPE_P1;
    if (const char *v = SC_Value(r, "postype"_key)) {
        h->posType = PosType_Parse(v);
        if (h->posType == POSTYPE_BAD) {
            SL_ErrorRing("Illegal postype: %s\n", v);
            return 0;
        }
    }
    if (!SC_Int(r, "facing"_key, &h->facing, 1) || !SC_Int(r, "stateno"_key, &h->stateNo, 0) ||
        !SC_Int(r, "keyctrl"_key, &h->keyCtrl, 0) || !SC_Int(r, "ownpal"_key, &h->ownPal, 0))
        return 0;
    // Group -1 stands for "no remap asked for". SpawnHelper tests for it and then starts from the
    // parent's remap list.
    Expr_SetInt(&h->remapPal[0], -1);
    Expr_SetInt(&h->remapPal[1], 0);
    Expr *remap[2] = {&h->remapPal[0], &h->remapPal[1]};
    if (!SC_List(r, "remappal"_key, "ii", remap, &got)) return 0;
    if (!SC_Int(r, "pausemovetime"_key, &h->pauseMoveTime, 0) ||
        !SC_Int(r, "supermovetime"_key, &h->superMoveTime, 0))
        return 0;
    // The marker means "not given": SizeFloat sees it and leaves the constant copied from the
    // parent.
    if (!SC_Float(r, "size.xscale"_key, &h->xScale, PARAM_NOVALUE_FLOAT) ||
        !SC_Float(r, "size.yscale"_key, &h->yScale, PARAM_NOVALUE_FLOAT))
        return 0;
    // These sizes share one default, SCTRL_UNSET_INT, which SizeInt takes as "keep the parent's
    // constant". A further whole-number size needs a row here, a SizeInt call in SpawnHelper and
    // an entry in SC_FreeHelper.
    struct {
        TxtKey key;
        Expr *e;
    } ints[] = {{"size.ground.back"_key, &h->groundBack},
                {"size.ground.front"_key, &h->groundFront},
                {"size.air.back"_key, &h->airBack},
                {"size.air.front"_key, &h->airFront},
                {"size.height"_key, &h->height},
                {"size.proj.doscale"_key, &h->projDoScale},
                {"size.shadowoffset"_key, &h->shadowOffset}};
    for (auto &i : ints)
        if (!SC_Int(r, i.key, i.e, SCTRL_UNSET_INT)) return 0;
    SC_SetInts(h->headPos, 2, SCTRL_UNSET_INT);
    SC_SetInts(h->midPos, 2, SCTRL_UNSET_INT);
    Expr *head[2] = {&h->headPos[0], &h->headPos[1]};
    Expr *mid[2] = {&h->midPos[0], &h->midPos[1]};
    return SC_List(r, "size.head.pos"_key, "ii", head, &got) &&
           SC_List(r, "size.mid.pos"_key, "ii", mid, &got);
}

// Fills the slots that DoBindToTarget reads: time in E1, the reference point in E2, the id in E3
// and the offsets in E4 and E5.
int ReadBindToTarget(SCRead &r) {
    StateController *c = r.c;
    if (!SC_Int(r, "time"_key, &c->e[0], 1) || !SC_Int(r, "id"_key, &c->e[2], -1)) return 0;
    // An offset that is not given must stay distinct from 0, because DoBindToTarget leaves that
    // axis alone when it meets the marker.
    SC_SetFloats(c->e + 3, 2, PARAM_NOVALUE_FLOAT);
    // Reference point 0 adds no head or mid constant. It stays in force when pos is missing or
    // ends after its numbers.
    Expr_SetInt(&c->e[1], 0);
    const char *v = SC_Value(r, "pos"_key);
    if (!v) return 1;
    Expr *pos[2] = {&c->e[3], &c->e[4]};
    const char *end = nullptr;
    // One number is enough. With x alone, E5 keeps its marker and the y axis is not bound. The end
    // pointer is where the optional word is looked for.
    if (Param_ReadList(v, "ff", r.chr, &end, pos) < 1) return 0;
    if (*end == ',') end++;
    while (*end == ' ' || *end == '\t')
        end++;
    if (!*end) return 1;
    // Only the letter decides: for "10,-5,Head" the list ends before the second comma, the comma
    // is skipped and H gives 2. Another letter fails the read.
    char l = Param_Letter(end);
    int where = l == 'F' ? 0 : l == 'M' ? 1 : l == 'H' ? 2 : -1;
    if (where < 0) {
        SL_ErrorRing("Invalid bind position: %s\n", end);
        return 0;
    }
    Expr_SetInt(&c->e[1], where);
    return 1;
}

} // namespace

namespace {

// The time and pos of the binds (E1; E4, E5).
int ReadBindTimePos(SCRead &r) {
    StateController *c = r.c;
    int got = 0;
    // Here a missing offset means 0, unlike in ReadBindToTarget, since the executors of these
    // binds use both coordinates without testing for a marker.
    SC_SetFloats(c->e + 3, 2, 0);
    Expr *pos[2] = {&c->e[3], &c->e[4]};
    return SC_Int(r, "time"_key, &c->e[0], 1) && SC_List(r, "pos"_key, "ff", pos, &got);
}

} // namespace

// Helper keeps its expressions in a HelperParams block rather than in the E slots. SC_RunHelper
// takes the block from c->params, and SC_FreeHelper releases the expressions in it.
int SC_ReadHelper(SCRead &r) {
    HelperParams *h = (HelperParams *)SC_NewParams(r.c, sizeof(HelperParams));
    if (!h) return 0;
    if (!ReadHelperParams(r, h)) {
        SL_ErrorRing("Error parsing Helper\n");
        return 0;
    }
    return 1;
}

int SC_ReadDestroySelf(SCRead &r) {
    StateController *c = r.c;
    return SC_Int(r, "recursive"_key, &c->e[0], 0) && SC_Int(r, "removeexplods"_key, &c->e[1], 0);
}

// Facing goes to E2, the slot DoBindToParent reads for the parent and the root alike.
int SC_ReadBindToParent(SCRead &r) {
    return ReadBindTimePos(r) && SC_Int(r, "facing"_key, &r.c->e[1], 0);
}

int SC_ReadTargetBind(SCRead &r) {
    return ReadBindTimePos(r) && SC_Int(r, "id"_key, &r.c->e[2], -1);
}

int SC_ReadBindToTarget(SCRead &r) {
    return ReadBindToTarget(r);
}

// Puts the value in E1 and the id in E3, the layout that SC_RunTargetState and
// SC_RunTargetPowerAdd expect. Without a value the controller is rejected.
int SC_ReadTargetValue(SCRead &r) {
    StateController *c = r.c;
    return Required(r, "value"_key, &c->e[0]) && SC_Int(r, "id"_key, &c->e[2], -1);
}

// The absolute flag occupies E3, where the other target controllers keep their id, so the id goes
// to E6. SC_RunTargetLifeAdd has to pass that slot to Selected.
int SC_ReadTargetLifeAdd(SCRead &r) {
    StateController *c = r.c;
    return Required(r, "value"_key, &c->e[0]) && SC_Int(r, "kill"_key, &c->e[1], 1) &&
           SC_Int(r, "absolute"_key, &c->e[2], 0) && SC_Int(r, "id"_key, &c->e[5], -1);
}

// A missing x or y is marked rather than set to 0, so DoTargetVel can leave the target's speed on
// that axis unchanged.
int SC_ReadTargetVel(SCRead &r) {
    StateController *c = r.c;
    return SC_Float(r, "x"_key, &c->e[3], PARAM_NOVALUE_FLOAT) &&
           SC_Float(r, "y"_key, &c->e[4], PARAM_NOVALUE_FLOAT) &&
           SC_Float(r, "z"_key, &c->e[5], PARAM_NOVALUE_FLOAT) && SC_Int(r, "id"_key, &c->e[2], -1);
}

// The value is optional here: its default 0 makes SC_RunTargetFacing turn nobody.
int SC_ReadTargetFacing(SCRead &r) {
    StateController *c = r.c;
    return SC_Int(r, "value"_key, &c->e[0], 0) && SC_Int(r, "id"_key, &c->e[2], -1);
}

// E1 holds the id to spare, not an id to select by, so DoTargetDrop walks the entries itself
// instead of calling Selected.
int SC_ReadTargetDrop(SCRead &r) {
    StateController *c = r.c;
    return SC_Int(r, "excludeid"_key, &c->e[0], -1) && SC_Int(r, "keepone"_key, &c->e[1], 1);
}

// ---------------------------------------------------------------- executors

namespace {

// A target entry the controllers act on: not guarding, and hit by the controller's id
// (-1 any); the id is evaluated again for every entry.
bool Selected(PlayerRec *p, const TargetEntry &t, const Expr *id, bool guarding = false) {
    // A null target marks an empty slot, such as one cleared by DoTargetDrop.
    if (!t.target) return false;
    // Passing true for the last argument lets guarding targets through; SC_RunTargetFacing does
    // so.
    if (!guarding && t.target->guarding) return false;
    return TargetEntry_HitBy(&t, SC_EvalWhole(p, id));
}

// Accepts -1 and above, including 0. Anything lower is reported and becomes 1, the default of the
// readers, so -5 gives 1.
int BindTime(PlayerRec *p, StateController *c) {
    int time = SC_EvalI(p, &c->e[0]);
    if (time < -1) {
        SC_Warn(p, c, "set illegal target bindtime");
        time = 1;
    }
    return time;
}

void DoBindToParent(PlayerRec *p, StateController *c, PlayerRelations *ctx, bool root) {
    // For a player that is not a helper the controller does nothing and gives no warning.
    if (p->kind != PlayerKind::Helper) return;
    PlayerRec *to = root ? ctx->root : ctx->parent;
    if (!to) {
        SC_Warn(p, c, root ? "No root for bindtoroot" : "No parent for bindtoparent");
        return;
    }
    // The reference comes first: if it cannot be set, the time, facing and offsets of the bind are
    // left as they were.
    if (!PlayerRef_Init(&p->bindTarget, to, 0)) {
        SC_Warn(p, c, "Unable to set bind");
        return;
    }
    int time = SC_EvalI(p, &c->e[0]);
    if (time < -1) {
        SC_Warn(p, c, "illegal helper bindtime");
        time = 1;
    }
    int facing = SC_EvalI(p, &c->e[1]);
    // Out-of-range values keep their sign: 5 becomes 1 and -4 becomes -1.
    if (facing < -1 || facing > 1) {
        SC_Warn(p, c, "bind's facing param not +/-1 or 0");
        facing = facing < -1 ? -1 : 1;
    }
    p->bindTime = time;
    p->bindFacing = facing;
    p->bindX = (float)Player_LocalToGame(p, SC_EvalF(p, &c->e[3]));
    p->bindY = (float)Player_LocalToGame(p, SC_EvalF(p, &c->e[4]));
}

// Moves p to the target and then records the opposite offset in the target's entry, so both
// describe the same placement.
void DoBindToTarget(PlayerRec *p, StateController *c) {
    for (TargetEntry &t : p->targets) {
        if (!Selected(p, t, &c->e[2])) continue;
        PlayerRec *tg = t.target;
        int where = SC_EvalI(p, &c->e[1]);
        int offX = 0, offY = 0;
        // The constants are the target's, so they are scaled with the target's coordinates, while
        // the offsets from pos are scaled with p's. The y constant follows the x one, hence cx +
        // 1.
        if (where == 1 || where == 2) {
            int cx = where == 1 ? 21 : 19; // size.mid.pos / size.head.pos
            offX = SatTrunc(Player_LocalToGame(tg, tg->consts.v[cx].i));
            offY = SatTrunc(Player_LocalToGame(tg, tg->consts.v[cx + 1].i));
        }
        t.bindTime = BindTime(p, c);
        float px = SC_EvalF(p, &c->e[3]);
        float py = SC_EvalF(p, &c->e[4]);
        if (px != PARAM_NOVALUE_FLOAT) {
            // With scale 1, offset 10, a mid constant of 5 and a target at x 100 facing -1, sx is
            // 15 and p goes to 85. If p faces 1, bindX becomes 15, which leads from p back to 100.
            double sx = Player_LocalToGame(p, px) + offX;
            p->pos.x = tg->pos.x + sx * tg->facing;
            t.bindX = SatTrunc(-sx * tg->facing * p->facing);
        }
        if (py != PARAM_NOVALUE_FLOAT) {
            // Height does not depend on facing, so the offset is added as it is and only negated
            // for the entry.
            double sy = Player_LocalToGame(p, py) + offY;
            p->pos.y = tg->pos.y + sy;
            t.bindY = SatTrunc(-sy);
        }
        // One player can stand in only one place, so the first matching target ends the search.
        return;
    }
}

// Drops the entries whose hit id differs from the excluded one. With keepone set, only the first
// match survives: for excludeid 5 the ids 5, 5, 7 leave the first entry. With keepone 0, both
// fives stay.
void DoTargetDrop(PlayerRec *p, StateController *c) {
    int exclude = SC_EvalWhole(p, &c->e[0]);
    int keepOne = SC_EvalI(p, &c->e[1]);
    bool kept = false;
    for (TargetEntry &t : p->targets) {
        if (!t.target) continue;
        if (TargetEntry_HitId(&t) != exclude || kept) {
            // Zeroing the entry makes its target null, which the other loops read as an empty
            // slot.
            memset(&t, 0, sizeof t);
        } else if (keepOne) {
            kept = true;
        }
    }
}

} // namespace

// ---------------------------------------------------------------- Helper

namespace {

// A size parameter that was given replaces its constant.
void SizeInt(PlayerRec *h, PlayerRec *parent, const Expr &e, int index) {
    // Evaluated on the parent, since the expression belongs to the parent's controller and the
    // helper is still being built.
    int v = SC_EvalIOrUnset(parent, &e);
    if (v != SCTRL_UNSET_INT) h->consts.v[index].i = v;
}

void SizeFloat(PlayerRec *h, PlayerRec *parent, const Expr &e, int index) {
    float v = SC_EvalF(parent, e);
    if (v > PARAM_NOVALUE_FLOAT) h->consts.v[index].f = v;
}

// Helper: a new helper of the parent in the first free helper slot of the player table (null when
// none is free), entered into its first state.
PlayerRec *SpawnHelper(PlayerRec *parent, const HelperParams *hp, PlayerRelations *ctx,
                       const StateController *c) {
    if (!parent || !hp) return nullptr;
    // 1.
    PlayerTable *t = parent->fight->players;
    if (!t) return nullptr;
    int index = -1;
    // Helper records are reused: a slot is free when it holds a record that is not enabled. A slot
    // without a record is passed over.
    for (int i = HELPER_FIRST_SLOT; i < PLAYER_TABLE_SLOTS; i++) {
        PlayerRec *q = t->slots[i];
        if (q && !q->enabled) {
            index = i;
            break;
        }
    }
    // Nothing has been changed yet at this point, so a full table leaves the fight as it was.
    // SC_RunHelper drops the result, and no warning is given.
    if (index < 0) return nullptr;
    PlayerRec *h = t->slots[index];
    // 2.
    h->fight = parent->fight;
    h->chr = parent->chr;
    h->ownStates = parent->ownStates;
    h->commands = parent->commands;
    h->anims = parent->anims;
    h->index = index;
    // 3.
    h->sprites = parent->sprites;
    // 4. Palette.
    int ownPal = SC_EvalI(parent, hp->ownPal);
    int remapGroup = SC_EvalI(parent, hp->remapPal[0]);
    int remapNumber = SC_EvalI(parent, hp->remapPal[1]);
    // Without its own palette the helper points at the parent's effect and remap list, so later
    // changes to them show on the helper too. With one, it points at its own copies and goes its
    // own way.
    if (!ownPal) {
        h->palFx = parent->palFx;
        if (parent->remap)
            h->ownRemap = *parent->remap;
        else
            std::memset(&h->ownRemap, 0, sizeof h->ownRemap);
        h->remap = parent->remap;
    } else {
        h->palFx = &h->ownPalFx;
        // No remap was asked for: start from a copy of the parent's list, or from an empty list if
        // the parent has none.
        if (remapGroup == -1) {
            if (parent->remap)
                h->ownRemap = *parent->remap;
            else
                std::memset(&h->ownRemap, 0, sizeof h->ownRemap);
        } else if (h->sprites && SprSet_FindPalette(h->sprites, remapGroup, remapNumber)) {
            // The record may have served an earlier helper, so the list is emptied before the one
            // entry is added. A remappal of 2,3 gives the entry -1,0 to 2,3.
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
        // The character's animations are preferred; the parent's set is the fallback when there is
        // no character.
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
    h->id = Players_NextId(h->fight);
    // 8. Constants.
    h->consts = parent->consts;
    // These calls must follow the copy of the parent's constants, which would otherwise overwrite
    // them. A size that was not given keeps the parent's number.
    SizeFloat(h, parent, hp->xScale, CONST_SIZE_XSCALE);
    SizeFloat(h, parent, hp->yScale, CONST_SIZE_YSCALE);
    SizeInt(h, parent, hp->groundBack, CONST_SIZE_GROUND_BACK);
    SizeInt(h, parent, hp->groundFront, CONST_SIZE_GROUND_FRONT);
    SizeInt(h, parent, hp->airBack, CONST_SIZE_AIR_BACK);
    SizeInt(h, parent, hp->airFront, CONST_SIZE_AIR_FRONT);
    SizeInt(h, parent, hp->height, CONST_SIZE_HEIGHT);
    SizeInt(h, parent, hp->projDoScale, CONST_SIZE_PROJ_DOSCALE);
    // Indexes 19 and 20 are the head position and 21 and 22 the mid position, the same numbers
    // DoBindToTarget uses.
    SizeInt(h, parent, hp->headPos[0], 19);
    SizeInt(h, parent, hp->headPos[1], 20);
    SizeInt(h, parent, hp->midPos[0], 21);
    SizeInt(h, parent, hp->midPos[1], 22);
    SizeInt(h, parent, hp->shadowOffset, CONST_SIZE_SHADOWOFFSET);
    // 9. The kind first: the reset keeps a helper's identity.
    h->kind = PlayerKind::Helper;
    h->teamSide = parent->teamSide;
    h->palNo = parent->palNo;
    Player_Reset(h);
    // The helper starts with zeroed variables and takes none over from its parent.
    std::memset(h->var, 0, sizeof h->var);
    std::memset(h->fvar, 0, sizeof h->fvar);
    h->ownPalFx.stamp = Players_NextPalFxSerial(h->fight);
    // The reset points the palette effect and remap list at the helper's own; put back what
    // step 4 chose.
    if (!ownPal) {
        h->palFx = parent->palFx;
        h->remap = parent->remap;
    }
    // 10.
    int state = SC_EvalI(parent, hp->stateNo);
    // The number is only settled here. The state is entered near the end, once identity, input,
    // position and facing are in place for its controllers.
    if (state < 0) {
        WarnPlayerLinef(c, parent, "illegal helper stateno");
        state = 0;
    }
    // 11.
    h->pos = parent->pos;
    h->teamSide = parent->teamSide;
    h->teamSideIndex = parent->teamSideIndex;
    // 12.
    int keyCtrl = SC_EvalI(parent, hp->keyCtrl);
    h->keyCtrl = keyCtrl != 0;
    // The parent's input and command marks are copied before the first state is entered, so its
    // controllers find the helper with the same commands active as the parent.
    if (keyCtrl) {
        h->input = parent->input;
        h->history = parent->history;
        std::memcpy(h->cmdActive, parent->cmdActive, sizeof h->cmdActive);
        std::memcpy(h->cmdLastTick, parent->cmdLastTick, sizeof h->cmdLastTick);
        std::memcpy(h->matchedCmds, parent->matchedCmds, sizeof h->matchedCmds);
    }
    // 13.
    int id = SC_EvalWhole(parent, hp->id);
    // A negative id is reported and replaced by 0.
    if (id < 0) {
        WarnPlayerLinef(c, parent, "negative helper ID");
        id = 0;
    }
    h->helperId = id;
    h->parentId = parent->id;
    h->parent = parent;
    // The parent may itself be a helper, so the root is looked up through it.
    h->root = Player_RootOf(parent);
    // Step 17 reads this: with a type other than 1 the screen bound, both camera flags and the
    // player push are switched off.
    h->helperType = hp->helperType;
    // 14-15. Place and facing.
    float ox = 0, oy = 0, ex = 0, ey = 0;
    int facing = 1;
    PlayerRef ref{};
    Player_PosTypeOrigin(&ref, parent, hp->posType, ctx ? ctx->p2 : parent->p2.get(), 0, &ox, &oy, &ex, &ey,
                         &facing);
    // This range test relies on the order of the postype constants from FRONT to RIGHT. For these
    // types the origin's height is replaced by 0.
    if (hp->posType >= POSTYPE_FRONT && hp->posType <= POSTYPE_RIGHT) oy = 0;
    // The scale of one parent unit, applied to the pos offsets but not to the origin. With origin
    // x 100, facing -1, pos x 30 and f 2, the helper lands at 100 - 60 = 40.
    const double f = Player_LocalToGame(parent, 1.0);
    h->pos = ScaledVec_Make2D(ox + ex + facing * SC_EvalF(parent, hp->pos[0]) * f,
                              oy + SC_EvalF(parent, hp->pos[1]) * f);
    h->posStart = h->pos;
    // 16.
    h->facing = facing;
    // Only -1 has an effect, and it is relative: it reverses the facing that came with the
    // postype, so -1 becomes 1.
    if (SC_EvalI(parent, hp->facing) == -1) h->facing = -h->facing;
    // Has to follow both the copy of the parent's input, which would overwrite the mirror setting,
    // and the final choice of facing.
    PlayerInput_SetMirror(&h->input, h->facing < 0 ? 1 : 0);
    // 17.
    if (h->helperType != 1) h->screenBound = h->moveCameraX = h->moveCameraY = h->playerPush = 0;
    // 18.
    int pauseMove = SC_EvalI(parent, hp->pauseMoveTime);
    if (pauseMove < 0) {
        WarnPlayerLinef(c, parent, "illegal helper pausemovetime");
        pauseMove = 0;
    }
    int superMove = SC_EvalI(parent, hp->superMoveTime);
    if (superMove < 0) {
        WarnPlayerLinef(c, parent, "illegal helper supermovetime");
        superMove = 0;
    }
    // Element 0 is the time for pause and element 1 the time for super pause; negative values have
    // become 0 by now.
    h->pauseMoveTime[0] = pauseMove;
    h->pauseMoveTime[1] = superMove;
    // 2 (marking the slot active) before the first state: the state's controllers may look
    // for the helper among the players.
    Player_SetActive(t, index, 1);
    Player_ChangeState(state, h);
    // 19.
    h->p2 = Player_FindP2(h);
    FightRec *w = parent->fight;
    // The hook is optional and runs last, when the helper is active, placed and in its first
    // state.
    if (w->helperSpawned) w->helperSpawned(w, index);
    return h;
}

} // namespace

namespace {

void DoTargetVel(PlayerRec *p, StateController *c, bool add) {
    for (TargetEntry &t : p->targets) {
        if (!Selected(p, t, &c->e[2])) continue;
        PlayerRec *tg = t.target;
        float x = SC_EvalF(p, &c->e[3]);
        float y = SC_EvalF(p, &c->e[4]);
        if (x != PARAM_NOVALUE_FLOAT) {
            // The speed is relative to the target's own facing, but scaled with p's coordinates.
            // At scale 1, x = -4 on a target facing -1 gives 4; when adding, a speed of 2 becomes
            // 6.
            double v = Player_LocalToGame(p, (double)x * tg->facing);
            tg->vel.x = add ? tg->vel.x + v : v;
        }
        if (y != PARAM_NOVALUE_FLOAT) {
            // Vertical speed takes no sign from the facing.
            double v = Player_LocalToGame(p, y);
            tg->vel.y = add ? tg->vel.y + v : v;
        }
    }
}

} // namespace

// Returns 0 whether or not a helper could be created.
int SC_RunHelper(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    SpawnHelper(p, (const HelperParams *)c->params, ctx, c);
    return 0;
}

int SC_RunDestroySelf(PlayerRec *p, StateController *c, PlayerRelations *) {
    // Both expressions are evaluated on p, so they must be read before p is destroyed.
    int recursive = SC_EvalI(p, &c->e[0]);
    int removeExplods = SC_EvalI(p, &c->e[1]);
    if (p->kind != PlayerKind::Helper) {
        SC_Warn(p, c, "destroyself called for non-helper");
        return 0;
    }
    Helper_Destroy(p, recursive, removeExplods);
    // This result, unlike 0, tells the caller that p has been destroyed.
    return SCTRL_DESTROYED;
}

int SC_RunBindToParent(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    DoBindToParent(p, c, ctx, false);
    return 0;
}

int SC_RunBindToRoot(PlayerRec *p, StateController *c, PlayerRelations *ctx) {
    DoBindToParent(p, c, ctx, true);
    return 0;
}

// Binds each matching target to p, while BindToTarget moves p and stops at the first. The offsets
// are stored without a facing sign.
int SC_RunTargetBind(PlayerRec *p, StateController *c, PlayerRelations *) {
    for (TargetEntry &t : p->targets) {
        if (!Selected(p, t, &c->e[2])) continue;
        t.bindTime = BindTime(p, c);
        t.bindX = SatTrunc(Player_LocalToGame(p, SC_EvalF(p, &c->e[3])));
        t.bindY = SatTrunc(Player_LocalToGame(p, SC_EvalF(p, &c->e[4])));
    }
    return 0;
}

int SC_RunBindToTarget(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoBindToTarget(p, c);
    return 0;
}

int SC_RunTargetState(PlayerRec *p, StateController *c, PlayerRelations *) {
    for (TargetEntry &t : p->targets) {
        if (!Selected(p, t, &c->e[2])) continue;
        StateOwner owner;
        // The target is given p's state owner before the change, because the number refers to a
        // state of that owner and not of the target itself.
        Player_GetStateOwner(p, &owner);
        Player_SetCustomState(t.target, &owner);
        int value = SC_EvalI(p, &c->e[0]);
        if (value < 0) {
            SC_Warn(p, c, "attempted targetstate to negative");
            value = 0;
        }
        Player_ChangeState(value, t.target);
    }
    return 0;
}

int SC_RunTargetPowerAdd(PlayerRec *p, StateController *c, PlayerRelations *) {
    for (TargetEntry &t : p->targets) {
        if (!Selected(p, t, &c->e[2])) continue;
        int v = SC_EvalI(p, &c->e[0]);
        PlayerRec *tg = t.target;
        // The sum is made in unsigned arithmetic because signed overflow is undefined in C++. A
        // missing power counter counts as 0. The sum is not limited here: 900 and -1000 pass on
        // -100.
        Player_SetPower(tg, (int32_t)((uint32_t)(tg->power ? *tg->power : 0) + (uint32_t)v));
    }
    return 0;
}

int SC_RunTargetLifeAdd(PlayerRec *p, StateController *c, PlayerRelations *) {
    for (TargetEntry &t : p->targets) {
        if (!Selected(p, t, &c->e[5])) continue;
        // The value and both flags are evaluated again for each target, so an expression may give
        // each one a different amount.
        int v = SC_EvalI(p, &c->e[0]);
        int kill = SC_EvalI(p, &c->e[1]);
        int absolute = SC_EvalI(p, &c->e[2]);
        Player_LifeAdd(t.target, v, kill, absolute); // the value as given
    }
    return 0;
}

int SC_RunTargetVelSet(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoTargetVel(p, c, false);
    return 0;
}

int SC_RunTargetVelAdd(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoTargetVel(p, c, true);
    return 0;
}

int SC_RunTargetFacing(PlayerRec *p, StateController *c, PlayerRelations *) {
    for (TargetEntry &t : p->targets) {
        if (!Selected(p, t, &c->e[2], true)) continue;
        int v = SC_EvalI(p, &c->e[0]);
        // A positive value makes the target face the same way as p, a negative one the opposite
        // way. A target that already does so is not turned, so repeating the controller does not
        // flip it back and forth.
        if ((v > 0 && t.target->facing != p->facing) || (v < 0 && t.target->facing == p->facing))
            Player_Turn(t.target);
    }
    return 0;
}

int SC_RunTargetDrop(PlayerRec *p, StateController *c, PlayerRelations *) {
    DoTargetDrop(p, c);
    return 0;
}

// Needs a HelperParams block in c->params. Only the expressions in it are released here, not the
// block itself.
void SC_FreeHelper(StateController *c) {
    HelperParams *h = (HelperParams *)c->params;
    // The list has to name each expression that ReadHelperParams fills; one added there must be
    // added here, or it is not released.
    Expr *all[] = {&h->id,          &h->pos[0],        &h->pos[1],        &h->facing,
                   &h->stateNo,     &h->keyCtrl,       &h->ownPal,        &h->remapPal[0],
                   &h->remapPal[1], &h->pauseMoveTime, &h->superMoveTime, &h->xScale,
                   &h->yScale,      &h->groundBack,    &h->groundFront,   &h->airBack,
                   &h->airFront,    &h->height,        &h->projDoScale,   &h->shadowOffset,
                   &h->headPos[0],  &h->headPos[1],    &h->midPos[0],     &h->midPos[1]};
    for (Expr *e : all)
        Expr_Free(e);
}
