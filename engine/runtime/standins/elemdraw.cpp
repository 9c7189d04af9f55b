// STAND-IN for the drawing of display elements (see elemdraw.h).
#include "engine/runtime/standins/elemdraw.h"

#include "engine/graphics/drawparams.h"
#include "engine/graphics/font.h"
#include "engine/graphics/sprite.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/motif.h"

int Elem_DrawAt(int layer, AnimSet *, SprSet *sprites, void *, const DisplayElem *elem, Font **fonts, float x,
                float y, float factor, float extraScale) {
    GameVarsRec *g = GameVars;
    if (!elem || elem->kind == ELEM_EMPTY || (layer != -1 && elem->layer != layer)) return -1;
    if (g && g->skipDrawing) return -1;
    const float f = factor * (float)(g ? g->motif->motifScale : 1.0);
    const float px = (elem->offsetX + x) * f, py = (elem->offsetY + y) * f;
    const float sx = elem->scaleX * f * extraScale, sy = elem->scaleY * f * extraScale;
    if (elem->kind == ELEM_SPRITE) {
        if (!sprites) return -1;
        int index = SprSet_FindSprite(sprites, elem->group, elem->number);
        if (index < 0) return -1;
        DrawParams p;
        DrawParams_Init(&p);
        p.offsetX = px;
        p.offsetY = py;
        p.scaleX = sx;
        p.scaleY = sy;
        p.flip = elem->facing < 0 ? DP_FLIP_H : 0;
        Sprite_Draw(&p, index, sprites);
        return 0;
    }
    if (elem->kind == ELEM_TEXT) {
        if (!fonts || elem->group < 0 || elem->group > 9 || !fonts[elem->group] || !elem->text[0]) return -1;
        Font_PrintScaled(elem->text, fonts[elem->group], px, py, sx, sy, elem->alignment, elem->number,
                         elem->red, elem->green, elem->blue);
        return 0;
    }
    return -1;
}

int Elem_DrawMotif(const DisplayElem *elem, float x, float y) {
    MotifVars *m = GameVars ? GameVars->motif : nullptr;
    if (!m) return -1;
    return Elem_DrawAt(0, m->anims, m->sprites, nullptr, elem, m->fonts, x, y, 1.0f, 1.0f);
}
