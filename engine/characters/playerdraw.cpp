// Player drawing, sparks, dust and the debug overlay (see playerdraw.h).
#include "engine/characters/playerdraw.h"

#include <cstdio>
#include <cstring>

#include "engine/characters/explod.h"
#include "engine/characters/player.h"
#include "engine/characters/playerbounds.h"
#include "engine/characters/playerint.h"
#include "engine/graphics/anim.h"
#include "engine/graphics/clsn.h"
#include "engine/graphics/font.h"
#include "engine/graphics/palette.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/support/slotarray.h"
#include "engine/records/fight.h"
#include "engine/statelang/expr.h"
#include "engine/support/satmath.h"

namespace {

// Turns a player's position, facing and size into drawing parameters, draws the sprite, shadow and
// debug overlay from them, and makes spark and dust explods. Player_UpdateDrawParams fills
// drawPersist, drawScale and screenPos, and the sprite, shadow, dust and overlay code reads
// drawPersist, so it has to run before them. The fight record's conversion and drawing functions
// may be null: then world and screen are taken as one space, or that part is not drawn.
float ConstF(const PlayerRec *p, int index) {
    return p->consts.v[index].f;
}
int ConstI(const PlayerRec *p, int index) {
    return p->consts.v[index].i;
}

// The size scale of the character in game units: (float)(k x size.xscale), (float)(k x size.yscale).
float SizeScaleX(const PlayerRec *p) {
    return (float)(Players_OwnScale(p) * ConstF(p, CONST_SIZE_XSCALE));
}
float SizeScaleY(const PlayerRec *p) {
    return (float)(Players_OwnScale(p) * ConstF(p, CONST_SIZE_YSCALE));
}

// While the player shows its custom-state owner's animation, the owner's size scale over its
// own, per axis; else 1, 1.
void OwnerRatio(const PlayerRec *p, float *rx, float *ry) {
    *rx = *ry = 1.0f;
    if (!p->anim2 || p->customOwner < 0 || p->customOwner >= PLAYER_TABLE_SLOTS) return;
    const PlayerRec *owner = Player_TableOf(p->fight)->slots[p->customOwner];
    if (!Player_IsEnabled(owner)) return;
    float ox = SizeScaleX(p), oy = SizeScaleY(p);
    // An owner scale of 1 over the player's 0.5 gives 2, set against the player's own scale that
    // drawPersist already holds. A scale of 0 keeps the ratio at 1 and avoids the division.
    if (ox != 0) *rx = SizeScaleX(owner) / ox;
    if (oy != 0) *ry = SizeScaleY(owner) / oy;
}

// The action length of an explod's animation, -1 endless.
int AnimLength(const Explod *e) {
    const AnimInst *a = e->anim;
    if (!a || !a->set || !a->set->actions || !a->cur) return -1;
    const AnimAction *act = (const AnimAction *)SlotArray_At(a->set->actions, a->actionSlot);
    // An action that cannot be found counts as endless, like a missing animation above.
    return act ? act->totalTicks : -1;
}

// The fight effects' scale: their scale times the coordinate factor.
float FightFxScale(const FightRec *fight) {
    return (float)(fight->fightFxScale * fight->coordScaleFactor);
}

// The player's palette effect and remap list current while drawing; cleared afterwards.
struct PlayerPalette {
    explicit PlayerPalette(PlayerRec *p) {
        g_PalFXCurrent = p->palFx;
        g_PalRemapCurrent = p->remap;
    }
    // Runs on every way out of the drawing function. It sets null and does not restore earlier
    // values, so two of these must not overlap in time.
    ~PlayerPalette() {
        g_PalFXCurrent = nullptr;
        g_PalRemapCurrent = nullptr;
    }
};

void Print(const FightRec *fight, const char *text, float x, float y, int r, int g, int b) {
    Font_Print(text, fight->debugFont, SatTrunc(x), SatTrunc(y), FONT_ALIGN_LEFT, 0, r, g, b);
}

void Line(float x1, float y1, float x2, float y2, int r, int g, int b) {
    if (g_Render.Line) g_Render.Line(x1, y1, x2, y2, Video_MapRGB(r, g, b));
}

} // namespace

void Player_UpdateDrawParams(PlayerRec *p, int clamp) {
    FightRec *w = p->fight;
    DrawParams *d = &p->drawPersist;
    DrawParams_Init(d);
    p->drawScale = Players_CameraScale(p->fight);
    d->scaleX = p->drawScale * SizeScaleX(p);
    d->scaleY = p->drawScale * SizeScaleY(p);
    // Stands before the position is read below, so that the drawn place is the one after the
    // clamp.
    if (clamp && p->screenBound) Player_ClampToScreen(p);
    double x = p->pos.x + p->drawOffset.x, y = p->pos.y + p->drawOffset.y;
    ScaledVec s = w->worldToScreen ? w->worldToScreen(w, x, y) : ScaledVec_Make2D(x, y);
    {
        double dx = 0, dy = 0;
        Players_ZoomShift(p->fight, &dx, &dy);
        s.x -= dx;
        s.y -= dy;
    }
    d->offsetX = (float)s.x;
    d->offsetY = (float)s.y;
    // Taken from the rounded float offsets and not from s, so that screenPos agrees exactly with
    // what is drawn.
    p->screenPos = ScaledVec_Make2D(d->offsetX, d->offsetY);
    d->partMask = DP_OFFSET | DP_FLIP | DP_SCREENFLIP | DP_SCALE;
    d->flip = p->facing != 1 ? DP_FLIP_H : 0;
    // Comes last because the tick's own parameters go on top of the finished position, scale and
    // flip.
    DrawParams_Compose(d, &p->drawTick);
}

void Player_Draw(PlayerRec *p) {
    if (!p->animInst || !p->visible) return;
    // Works on a copy: the shake offset must not stay in drawPersist, which the shadow, the dust
    // and the overlay also read.
    DrawParams d = p->drawPersist;
    float rx, ry;
    OwnerRatio(p, &rx, &ry);
    // The arithmetic is in whole numbers: at a game width of 640 an odd stateTime gives 640 * 1 /
    // 320 = 2 units towards the facing, an even one 0.
    if (p->moveType == MoveType::Hit && p->ghv.hitshaketime > 0)
        d.offsetX += (float)((int)Players_GameWidth(p->fight) * (p->stateTime % 2) / 320 * p->facing);
    p->animInst->drawPriority = p->sprPriority;
    PlayerPalette palette(p);
    AnimInst_Draw(p->animInst, &d, rx, ry);
}

void Player_DrawShadow(PlayerRec *p) {
    FightRec *w = p->fight;
    if (SizeScaleX(p) == 0 || SizeScaleY(p) == 0 || !w->drawShadowReflection || !p->animInst || !p->visible)
        return;
    float rx, ry;
    OwnerRatio(p, &rx, &ry);
    PlayerPalette palette(p);
    w->drawShadowReflection(w, p->animInst, &p->drawPersist, (float)p->pos.y, 0.0f,
                            (float)(ConstI(p, CONST_SIZE_SHADOWOFFSET) * Players_OwnScale(p)), rx, ry,
                            !p->specialFlags[ASSERT_NOSHADOW]);
}

int Player_SpawnHitSpark(int spark, PlayerRec *p, int x, int y, int own, int flip, int guard) {
    // Resolved before the test for -1, so a character whose own spark constant is -1 makes no
    // spark either.
    if (spark == -2) spark = ConstI(p, guard ? CONST_DATA_GUARD_SPARKNO : CONST_DATA_SPARKNO);
    if (spark == -1) return -1;
    FightRec *w = p->fight;
    SprSet *sprites = own ? p->sprites : w->fightFxSprites;
    AnimSet *anims = own ? (p->chr ? p->chr->anims : nullptr) : w->fightFxAnims;
    int slot = Explod_AllocAnim(sprites, w->explods, spark, anims);
    if (slot < 0) return -1;
    Explod *e = &w->explods->items[slot];
    // The explod gets its own copy of the remap list, so the spark keeps its colours if the
    // player's list changes while it plays.
    if (own && p->remap) {
        e->ownRemap = *p->remap;
        e->remap = &e->ownRemap;
    }
    e->pos = ScaledVec_Make2D(x, y);
    e->flip = flip ? DP_FLIP_H : 0;
    e->layer = 2;
    // The pause times equal the lifetime, so the spark can go on playing through a pause for as
    // long as it exists. An endless animation puts -1 into all three.
    e->removeTime = e->superMoveTime = e->pauseMoveTime = AnimLength(e);
    if (e->anim) e->anim->drawPriority = 0;
    float k = own ? (float)Players_OwnScale(p) : FightFxScale(p->fight);
    e->scaleX = e->scaleY = k;
    return slot;
}

void Player_MakeDust(PlayerRec *p) {
    FightRec *w = p->fight;
    if (w->round->roundTimer % 3 != 0) return;
    const bool sliding = p->pos.y == 0 && p->stateType != StateType::Air &&
                         p->stateType != StateType::LieDown && p->moveType == MoveType::Hit;
    if (p->stateno != 52 && !sliding) return;
    // Brings a negative random number into 0 to 2 as well: -4 % 3 is -1, and -1 + 3 gives 2. Less
    // 1, the dust is shifted by -1, 0 or 1.
    int nx = ((Trig_Rand(w) % 3) + 3) % 3;
    int ny = ((Trig_Rand(w) % 3) + 3) % 3;
    // The shift is made in screen units and converted back to the stage afterwards, so its size on
    // screen does not depend on the camera's scale.
    double sx = p->drawPersist.offsetX + (nx - 1), sy = p->drawPersist.offsetY + (ny - 1);
    ScaledVec at = w->screenToWorld ? w->screenToWorld(w, sx, sy) : ScaledVec_Make2D(sx, sy);
    int slot = Explod_AllocAnim(w->fightFxSprites, w->explods, 120, w->fightFxAnims);
    if (slot < 0) return;
    Explod *e = &w->explods->items[slot];
    e->pos = ScaledVec_Make2D(at.x, at.y);
    // In front of the fighters: the layered sprite list draws it by its priority.
    if (e->anim) {
        e->anim->drawPriority = 10;
        e->anim->drawList = g_SprList;
    }
    e->removeTime = AnimLength(e);
    e->scaleX = e->scaleY = FightFxScale(w);
}

// ---------------------------------------------------------------- debug overlay

void Player_DebugTexts(PlayerRec *p, PlayerDebugTexts *out) {
    std::memset(out, 0, sizeof *out);
    // An attack must pass both filters, hence the AND. With none of the low three bits left, or
    // none of the nine above them, no attribute can match, whatever the other group holds.
    const int m = p->ghv.hitByAttr[0] & p->ghv.hitByAttr[1];
    if ((m & 7) == 0 || (m & 0xFF8) == 0 || p->ghv.hitOnceLock > 0) {
        std::snprintf(out->hitBy, sizeof out->hitBy, "MUTEKI");
        out->shown = 1;
    } else {
        static const char kLetters[] = "SCANSHNSHNSH";
        // A letter marks what cannot hit, a blank what can: m = 4094 lacks only bit 0, so the text
        // has an S in the first place and blanks elsewhere. With all twelve bits set, 4095, shown
        // is 0.
        char c[12];
        for (int i = 0; i < 12; ++i)
            c[i] = (m & (1 << i)) ? ' ' : kLetters[i];
        std::snprintf(out->hitBy, sizeof out->hitBy, "%c%c%c|%c%c%c|%c%c%c|%c%c%c", c[0], c[1], c[2], c[3],
                      c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11]);
        out->shown = m != 4095;
    }
    std::snprintf(out->name, sizeof out->name, "%s, %i%s", p->name, p->id, p->hitDef.active ? " H" : "");
    size_t n = 0;
    for (const TargetEntry &t : p->targets) {
        if (!t.target) continue;
        char entry[40];
        const char *sep = n ? ", " : "Target ";
        if (Player_IsEnabled(t.target))
            std::snprintf(entry, sizeof entry, "%s%i %i", sep, t.target->id, t.juggle);
        else
            std::snprintf(entry, sizeof entry, "%s %i", sep, t.juggle);
        // snprintf returns the length it wanted to write, so n can pass the end of the buffer when
        // an entry is cut. The break below then keeps the remaining size from wrapping round to a
        // huge value.
        n += (size_t)std::snprintf(out->targets + n, sizeof out->targets - n, "%s", entry);
        if (n >= sizeof out->targets) break;
    }
}

void Player_DrawDebug(PlayerRec *p, int boxMode, int info) {
    FightRec *w = p->fight;
    PlayerDebugTexts t;
    Player_DebugTexts(p, &t);
    const float x = p->drawPersist.offsetX, y = p->drawPersist.offsetY;
    const float scale = p->drawScale;
    // 1-2. Hit-by text and boxes.
    if (info && t.shown) Print(p->fight, t.hitBy, x - 28, y - 2, 256, 256, 212);
    const AnimElem *elem = p->animInst ? p->animInst->cur : nullptr;
    if (w->drawBoxes && elem) {
        // Being immune to something goes before guarding when the colour is chosen.
        uint32_t body = t.shown       ? Video_MapRGB(127, 127, 0)
                        : p->guarding ? Video_MapRGB(192, 0, 64)
                                      : Video_MapRGB(255, 0, 0);
        // The facing is part of the x scale only, which mirrors the boxes of a player facing left.
        const float sx = scale * (float)p->facing;
        if (elem->clsn2) w->drawBoxes(elem->clsn2, body, x, y, sx, scale, boxMode);
        if (elem->clsn1) w->drawBoxes(elem->clsn1, Video_MapRGB(0, 0, 255), x, y, sx, scale, boxMode);
    }
    if (!info) return;
    // 3. Position cross.
    Line(x - 2, y, x + 2, y, 0, 0, 192);
    Line(x, y - 2, x, y + 2, 0, 0, 192);
    // 4. Widths at the feet (game units; front and back by facing).
    const bool air = p->stateType == StateType::Air;
    const double k = Players_OwnScale(p);
    const int baseFront = ConstI(p, air ? CONST_SIZE_AIR_FRONT : CONST_SIZE_GROUND_FRONT);
    const int baseBack = ConstI(p, air ? CONST_SIZE_AIR_BACK : CONST_SIZE_GROUND_BACK);
    // k brings local units to game units and scale brings those to the screen. A base of 15 with 5
    // added, k 1 and scale 2, gives 40 at facing 1 and -40 at facing -1; the back width has the
    // opposite sign.
    const float front = (float)((baseFront + p->bodyWidthFront) * k * scale) * (float)p->facing;
    const float back = -(float)((baseBack + p->bodyWidthBack) * k * scale) * (float)p->facing;
    Line(x + back, y, x + front, y, 0, 127, 64);
    Line(x + back, y - 2, x + back, y + 2, 0, 127, 64);
    Line(x + front, y - 2, x + front, y + 2, 0, 127, 64);
    const float edgeFront = (float)((baseFront + p->edgeWidthFront) * k * scale) * (float)p->facing;
    const float edgeBack = -(float)((baseBack + p->edgeWidthBack) * k * scale) * (float)p->facing;
    // Both values come from the same formula, so equal widths give equal floats and the exact
    // comparison is enough to leave out an edge mark that would lie on the body mark.
    if (edgeFront != front) {
        Line(x + front, y, x + edgeFront, y, 0, 64, 127);
        Line(x + edgeFront, y - 2, x + edgeFront, y + 2, 0, 64, 127);
    }
    if (edgeBack != back) {
        Line(x + back, y, x + edgeBack, y, 0, 64, 127);
        Line(x + edgeBack, y - 2, x + edgeBack, y + 2, 0, 64, 127);
    }
    // 5-6. Name and targets.
    Print(p->fight, t.name, x - 20, y + 6, 256, 256, 256);
    if (t.targets[0]) Print(p->fight, t.targets, x - 20, y + 12, 256, 192, 256);
}
