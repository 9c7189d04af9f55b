// STAND-IN for the drawing of display elements (see elemdraw.h).
#include "engine/runtime/standins/elemdraw.h"

#include "engine/graphics/drawparams.h"
#include <cmath>

#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/graphics/sprite.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/motif.h"

// Draws a display element at once instead of spawning it: filters by kind and layer, works out one
// common factor, then hands a sprite to the sprite code or a text to the font code. Elem_DrawMotif
// feeds it the loaded motif's own resources. Clip and wrap mode are state shared with other
// drawing, so the text branch sets them just before printing and puts them back after.
int Elem_DrawAt(int layer, AnimSet *, SprSet *sprites, void *, const DisplayElem *elem, Font **fonts, float x,
                float y, float factor, float extraScale) {
    GameVarsRec *g = GameVars;
    if (!elem || elem->kind == ELEM_EMPTY || (layer != -1 && elem->layer != layer)) return -1;
    if (g && g->skipDrawing) return -1;
    // The offset is scaled together with the position: offset 10, x 5 and f 2 give 30. extraScale
    // enlarges the element but does not move it.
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
        const char *text = elem->longText ? elem->longText : elem->text;
        // The group doubles as the font slot, so its range 0 to 9 is checked before the table is
        // indexed. An empty text counts as not drawn.
        if (!fonts || elem->group < 0 || elem->group > 9 || !fonts[elem->group] || !text[0]) return -1;
        // A window clips the text (its right and bottom edges stay inclusive when enlarged) and
        // is where a wrapped text breaks.
        const int *w = elem->window;
        const bool windowed = w[0] != -1 || w[1] != -1 || w[2] != -1 || w[3] != -1;
        // One is added to the right and bottom before scaling: a right edge of 319 at f 2 gives
        // 640, where 319 * 2 would cut off the last pixels.
        if (windowed)
            Render_SetClip((int)std::floor(w[0] * f + 0.5f), (int)std::floor(w[1] * f + 0.5f),
                           (int)std::floor((w[2] + 1) * f + 0.5f), (int)std::floor((w[3] + 1) * f + 0.5f));
        const int wrap = Font_GetWrapMode();
        Font_SetWrapMode(elem->textWrap);
        Font_PrintScaled(text, fonts[elem->group], px, py, sx, sy, elem->alignment, elem->number, elem->red,
                         elem->green, elem->blue);
        Font_SetWrapMode(wrap);
        // The clip goes back to the whole render target, so a clip the caller had set does not
        // survive a windowed text.
        if (windowed) Render_SetClip(0, 0, g_RenderTarget.width, g_RenderTarget.height);
        return 0;
    }
    return -1;
}

// Elements on a layer other than 0 come back as -1 here, as does any call before the motif record
// exists.
int Elem_DrawMotif(const DisplayElem *elem, float x, float y) {
    MotifVars *m = GameVars ? GameVars->motif : nullptr;
    if (!m) return -1;
    return Elem_DrawAt(0, m->anims, m->sprites, nullptr, elem, m->fonts, x, y, 1.0f, 1.0f);
}
