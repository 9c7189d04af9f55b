// Player creation and release, the required sprites and actions, unlinking and persistent
// variables (see player.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/characters/aihints.h"
#include "engine/characters/player.h"
#include "engine/characters/playerint.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/sprite.h"
#include "engine/records/afterimagerec.h"
#include "engine/support/log.h"
#include "engine/support/util.h"
#include "engine/records/fight.h"
#include "engine/characters/ai.h"
#include "engine/characters/explod.h"
#include "engine/characters/helper.h"
#include "engine/characters/projectile.h"
#include "engine/statelang/statedef.h"

namespace {

// Builds a player record step by step and releases it, checks for required sprites and actions,
// cuts the links other players hold to one that leaves, carries variables through persist blocks
// and works out the computer level. Creation fills a zeroed record piece by piece, so a failure
// after the first allocation can go through the one release function. Releasing a record does not
// clear the pointers others hold to it; Player_Unlink does that, and needs the player's id, index
// and fight still in place.
const int kRequiredSprites[][2] = {
    {5000, 0},  {5001, 0},  {5002, 0},  {5000, 10}, {5001, 10}, {5002, 10}, {5000, 20}, {5001, 20},
    {5002, 20}, {5010, 0},  {5011, 0},  {5012, 0},  {5010, 10}, {5011, 10}, {5012, 10}, {5010, 20},
    {5011, 20}, {5012, 20}, {5020, 0},  {5020, 10}, {5020, 20}, {5030, 0},  {5031, 0},  {5032, 0},
    {5030, 10}, {5031, 10}, {5032, 10}, {5030, 20}, {5031, 20}, {5032, 20}, {5030, 30}, {5031, 30},
    {5032, 30}, {5030, 40}, {5031, 40}, {5032, 40}, {5030, 50}, {5031, 50}, {5032, 50}, {5040, 0},
    {5041, 0},  {5042, 0},  {5040, 10}, {5041, 10}, {5042, 10}, {5040, 20}, {5041, 20}, {5042, 20},
    {5060, 0},  {5061, 0},  {5062, 0},  {5060, 10}, {5061, 10}, {5062, 10}, {5070, 0},  {5071, 0},
    {5072, 0},  {5070, 10}, {5071, 10}, {5072, 10}, {5070, 20}, {5071, 20}, {5072, 20},
};

const int kRequiredActions[] = {0,    10,   11,   12,   20,   21,   40,   41,   42,   43,   47,   100,
                                105,  120,  121,  122,  130,  131,  132,  140,  141,  142,  150,  151,
                                152,  5000, 5001, 5002, 5005, 5006, 5007, 5010, 5011, 5012, 5015, 5016,
                                5017, 5020, 5021, 5022, 5025, 5026, 5027, 5030, 5040, 5050, 5070, 5080,
                                5090, 5100, 5160, 5170, 5110, 5120, 5200, 5210, 5300};

// Releases the half-built record and returns null, so that a creation step can end in one return.
// A null message prints nothing here.
PlayerRec *Fail(PlayerRec *p, const char *message) {
    if (message) ErrorPrintf("%s", message);
    Player_Free(p);
    return nullptr;
}

// One list of missing items: the header, at most 8 items, then " (more)".
class MissingList {
  public:
    MissingList(const PlayerRec *p, const char *what) : player_(p), what_(what) {}
    void Add(const char *item) {
        if (count_ == 0) {
            char head[160];
            std::snprintf(head, sizeof head, "%s (%i) missing required %s:\n", player_->name, player_->id,
                          what_);
            text_ = head;
        }
        // With ten missing items the first 8 are named, the ninth adds " (more)" and the tenth
        // only raises the count.
        if (count_ < 8)
            text_ += std::string(count_ ? ", " : "") + item;
        else if (count_ == 8)
            text_ += " (more)";
        count_++;
    }
    bool Flush() {
        if (count_ == 0) return true;
        MessagePrintf("%s\n", text_.c_str());
        return false;
    }

  private:
    const PlayerRec *player_;
    const char *what_;
    std::string text_;
    int count_ = 0;
};

// max itself is allowed and makes the callers' loops run zero times: an index of 75 with max 60
// gives 60.
int ClampIndex(int v, int max) {
    return v < 0 ? 0 : v > max ? max : v;
}

} // namespace

int Players_NextId(FightRec *fight) {
    return fight->round->nextPlayerId++;
}

// Cuts the link from both ends. Clearing only the player's pointer would leave the after-image
// pointing at a record that may be freed next.
void Players_DetachAfterImage(PlayerRec *p) {
    if (p->afterImage) {
        p->afterImage->source = nullptr;
        p->afterImage->active = 0;
    }
    p->afterImage = nullptr;
}

PlayerRec *Player_Create(CharData *chr, FightRec *fight) {
    // 1.
    PlayerRec *p = (PlayerRec *)std::calloc(1, sizeof(PlayerRec));
    if (!p) {
        SetOutOfMemory();
        LogOutOfMemory();
        return nullptr;
    }
    // 2.
    p->fight = fight ? fight : FightRec_NeutralForPlayers();
    p->chr = chr;
    p->bare = chr ? 0 : 1;
    p->commands = chr ? &chr->commands : nullptr;
    p->id = Players_NextId(p->fight);
    // The zeroed record is not enough for these: Player_Unlink and OwnerRatio take a customOwner
    // of 0 or more as a table index, so "none" has to be -1.
    p->teamSideIndex = -1;
    p->customOwner = -1;
    p->matchedCmds[0] = -1;
    p->aiEnterCmds[0] = -1;
    if (chr) {
        p->consts = chr->consts;
        p->sprites = chr->sprites;
        p->anims = chr->anims;
    }
    // 3. Own palette effect and remap list.
    p->ownPalFx.colour = 256;
    p->ownPalFx.mulR = p->ownPalFx.mulG = p->ownPalFx.mulB = 256;
    p->ownPalFx.stamp = Players_NextPalFxSerial(p->fight);
    p->palFx = &p->ownPalFx;
    p->remap = &p->ownRemap;
    p->drawParams = &p->drawTick;
    DrawParams_Init(&p->drawPersist);
    DrawParams_Init(&p->drawTick);
    // 4. Animation instance.
    p->animInst = (AnimInst *)std::calloc(1, sizeof(AnimInst));
    if (!p->animInst) {
        SetOutOfMemory();
        LogOutOfMemory();
        return Fail(p, nullptr);
    }
    p->animInst->set = chr ? chr->anims : nullptr;
    p->animInst->sprites = chr ? chr->sprites : nullptr;
    p->animInst->spriteSlot = -1;
    p->animInst->drawList = g_SprList;
    // 5. Projectiles.
    p->projs = ProjArray_Create(p->fight->playerProjectileMax, p->anims, p->sprites);
    if (!p->projs) return Fail(p, "Can't create projectile array.\n");
    // 6. States and the AI block.
    std::memset(p->ctrlPersist, 0, sizeof p->ctrlPersist);
    if (chr) {
        p->ownStates = chr->states;
        // The hints are reached through the player's AI block, so AI_Enable has to succeed first;
        // the short circuit skips the rest when it fails.
        if (!AI_Enable(p) || !AIHints_Init(AI_PlayerHints(p)))
            return Fail(p, "Can't create state controller.\n");
        p->aiLevel = Player_AILevel(p->fight);
        // The hints start from what the character holds: cleared, then merged from it. Player_Free
        // merges in the other direction, which hands this player's hints on to later players of
        // the same character.
        AIHints_Clear(AI_PlayerHints(p));
        if (!AIHints_Merge(AI_PlayerHints(p), &chr->aiHints))
            return Fail(p, "Can't create state controller.\n");
    }
    // 7. The target list is part of the record. 8. Per-attacker tables.
    // A bare record made without a fight (a helper's, which takes its spawner's fight when
    // spawned) has a place for every slot of a table.
    int size = fight ? Player_TableOf(fight)->maxIndex + 1 : PLAYER_TABLE_SLOTS;
    // A maxIndex of 3 gives 4 entries, for indexes 0 to 3. A maxIndex below 0 would ask for no
    // memory or a negative amount, so one entry is the least.
    if (size < 1) size = 1;
    p->lastHitSerial = (int *)Mem_Calloc(size, (int)sizeof(int));
    p->hitPending = (int *)Mem_Calloc(size, (int)sizeof(int));
    if (!p->lastHitSerial || !p->hitPending) return Fail(p, nullptr);
    p->attackerTableSize = size;
    // 9. Name, clipboard, reset.
    if (chr) std::snprintf(p->name, sizeof p->name, "%.47s", chr->name);
    p->clipboard = TextRing_Create(3, 157);
    if (!p->clipboard) return Fail(p, nullptr);
    std::memset(&p->ownRemap, 0, sizeof p->ownRemap);
    Player_Reset(p);
    return p;
}

// Fail also comes here, so members of later creation steps may still be null. The hints are merged
// and freed before AI_Release, since the pointer was obtained through the player's AI block.
void Player_Free(PlayerRec *p) {
    if (!p) return;
    // 1. What the player learned goes back to its character.
    AIHints *hints = AI_PlayerHints(p);
    if (hints && p->chr) AIHints_Merge(&p->chr->aiHints, hints);
    // 2.
    TextRing_Free(p->clipboard);
    p->clipboard = nullptr;
    if (hints) AIHints_Free(hints);
    AI_Release(p);
    // 3.
    Proj_FreeArray(p->projs);
    p->projs = nullptr;
    Players_DetachAfterImage(p);
    std::free(p->animInst);
    std::free(p->lastHitSerial);
    std::free(p->hitPending);
    std::free(p);
}

int Char_CheckRequired(PlayerRec *p) {
    MissingList sprites(p, "sprites"), actions(p, "animation actions");
    char item[32];
    for (const auto &s : kRequiredSprites) {
        // Without a sprite set this test fails for each entry, so the whole table is reported
        // missing.
        if (p->sprites && SprSet_FindSprite(p->sprites, s[0], s[1]) >= 0) continue;
        std::snprintf(item, sizeof item, "%i,%i", s[0], s[1]);
        sprites.Add(item);
    }
    bool ok = sprites.Flush();
    AnimSet *anims = p->chr ? p->chr->anims : p->anims;
    for (int a : kRequiredActions) {
        if (anims && AnimSet_FindAction(anims, a)) continue;
        std::snprintf(item, sizeof item, "%i", a);
        actions.Add(item);
    }
    // Flush stands on the left of && so that the missing actions are printed even when sprites
    // were missing too.
    ok = actions.Flush() && ok;
    return ok ? 1 : 0;
}

// Leaves p itself allocated and in the table; the result is 1 in every case.
int Player_Unlink(PlayerRec *p) {
    // 1.
    Explod_RemoveById(p->fight->explods, p->id, -1);
    Player_ReleaseTargets(p, nullptr);
    Players_DetachAfterImage(p);
    // 2.
    PlayerTable *t = Player_TableOf(p->fight);
    // lastActive is read again on each pass, as destroying helpers may change it. The index tests
    // keep the access inside slots even for a negative firstActive.
    for (int i = t->firstActive; i <= t->lastActive && i < PLAYER_TABLE_SLOTS; i++) {
        PlayerRec *q = i >= 0 ? t->slots[i].get() : nullptr;
        if (!q || q == p) continue;
        // A player rooted in p is destroyed, not just unlinked, and must not be touched
        // afterwards, hence the continue.
        if (q->root == p) {
            Helper_Destroy(q, 0, 1);
            continue;
        }
        // customOwner holds a table index, unlike the bind target below, which is matched by id.
        // The test for 0 or more keeps "none" from matching a p whose own index is -1.
        if (q->customOwner >= 0 && q->customOwner == p->index) Player_ClearCustomState(q);
        if (q->p2 == p) q->p2 = nullptr;
        if (q->enemyNear == p) q->enemyNear = nullptr;
        if (q->bindTarget.valid && q->bindTarget.id == p->id && q->bindTime != 0) {
            std::memset(&q->bindTarget, 0, sizeof q->bindTarget);
            q->bindTime = 0;
            q->bindX = q->bindY = 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------- persistent variables

PersistBlock *Player_PersistBlock(PersistVars *vars, int side, int team, int member) {
    // Sides count from 1, teams and members from 0: side 2, team 1, member 2 gives blocks[1][6].
    // The null for anything else must be caught by the caller, since saving and loading use the
    // block unchecked.
    if (side < 1 || side > 2 || team < 0 || team > 3 || member < 0 || member > 3) return nullptr;
    return &vars->blocks[side - 1][team * 4 + member];
}

// The block is cleared first, so variables below the character's persist index are stored as 0 and
// not left over from an earlier save. An integer index of 50 stores var[50] to var[59].
void Player_SavePersistVars(PlayerRec *p, PersistBlock *b) {
    StatusLog_Printf("Save persist vars P%02i %s\n", p->id, p->name);
    std::memset(b->var, 0, sizeof b->var);
    std::memset(b->fvar, 0, sizeof b->fvar);
    for (int i = ClampIndex(p->consts.v[CONST_DATA_INTPERSISTINDEX].i, 60); i < 60; i++)
        b->var[i] = p->var[i];
    for (int j = ClampIndex(p->consts.v[CONST_DATA_FLOATPERSISTINDEX].i, 40); j < 40; j++)
        b->fvar[j] = p->fvar[j];
}

// Variables below the persist index keep their values. The range comes from the loading player's
// own constants: a block saved with index 50 and loaded with 40 sets var[40] to var[49] to 0.
void Player_LoadPersistVars(PlayerRec *p, const PersistBlock *b) {
    for (int i = ClampIndex(p->consts.v[CONST_DATA_INTPERSISTINDEX].i, 60); i < 60; i++)
        p->var[i] = b->var[i];
    for (int j = ClampIndex(p->consts.v[CONST_DATA_FLOATPERSISTINDEX].i, 40); j < 40; j++)
        p->fvar[j] = b->fvar[j];
}

void Player_ResetPersistVars(PersistVars *vars, int side) {
    StatusLog_Printf("Reset persist vars team %i\n", side);
    if (side < 1 || side > 2) return;
    for (PersistBlock &b : vars->blocks[side - 1]) {
        std::memset(b.var, 0, sizeof b.var);
        std::memset(b.fvar, 0, sizeof b.fvar);
    }
}

// ---------------------------------------------------------------- AI level

int Player_AILevel(const FightRec *w) {
    int level = w->rules->difficulty;
    int m = w->matchNo - 1;
    int ramp = -1;
    // Survival replaces both inputs: its own match count, and a base of 4 in place of the
    // difficulty.
    if (w->survival) {
        ramp = 2;
        m = w->survivalMatch;
        level = 4;
    } else if (w->humanSideSet) {
        ramp = w->computerTeam ? 1 : 0;
    }
    const AIRamp *r = ramp >= 0 ? &w->rules->aiRamps[ramp] : nullptr;
    if (r && (r->start || r->startOffset || r->end || r->endOffset)) {
        // The offset is flat up to start and from end on, and linear between them in whole
        // numbers: start 2 with offset 0 and end 8 with offset 3 add 3 * 3 / 6 = 1 at m = 5. In
        // the last branch start is below end, so the divisor is not 0.
        if (m <= r->start)
            level += r->startOffset;
        else if (m >= r->end)
            level += r->endOffset;
        else if (r->start < r->end)
            level += r->startOffset + (m - r->start) * (r->endOffset - r->startOffset) / (r->end - r->start);
    }
    return level < 1 ? 1 : level > 8 ? 8 : level;
}
