// STAND-IN for the screens (see screens.h).
#include "engine/runtime/standins/screens.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/motif.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"

// Reads a display element from the motif keys that start with its name, and draws text elements
// through a font spec. The first of spr, anim and font that parses decides the kind, and the
// shared keys for placement and window follow. Elem_DrawText then takes font, colours and offset
// from the filled record.
void Elem_Read(const char *name, TxtParse *parser, DisplayElem *elem) {
    std::memset(elem, 0, sizeof *elem);
    // Preset because the font key is accepted from one value up, so the colours behind it may be
    // missing.
    elem->red = elem->green = elem->blue = 256;
    elem->scaleX = elem->scaleY = 1.0f;
    char key[128];
    std::snprintf(key, sizeof key, "%s.spr", name);
    // Both group and number are needed; a key with one value falls through to the animation and
    // font keys.
    if (TP_GetTuple(parser, key, "%i,%i", &elem->group, &elem->number) == 2) {
        elem->kind = ELEM_SPRITE;
    } else {
        std::snprintf(key, sizeof key, "%s.anim", name);
        if (TP_GetInt(parser, key, &elem->group)) {
            elem->kind = ELEM_ANIM;
        } else {
            std::snprintf(key, sizeof key, "%s.font", name);
            if (TP_GetTuple(parser, key, "%i,%i,%i,%i,%i,%i", &elem->group, &elem->number, &elem->alignment,
                            &elem->red, &elem->green, &elem->blue) < 1)
                return;
            elem->kind = ELEM_TEXT;
            std::snprintf(key, sizeof key, "%s.text", name);
            TP_GetString(parser, key, elem->text, sizeof elem->text);
            TP_Unquote(elem->text);
        }
    }
    // Set only after a kind was found: an element with none of the three keys has already returned
    // with kind, display time and window still zero.
    elem->displayTime = -2;
    std::snprintf(key, sizeof key, "%s.displaytime", name);
    TP_GetInt(parser, key, &elem->displayTime);
    std::snprintf(key, sizeof key, "%s.offset", name);
    TP_GetTuple(parser, key, "%f,%f", &elem->offsetX, &elem->offsetY);
    std::snprintf(key, sizeof key, "%s.facing", name);
    // There is no default but the zero from the memset, which does not mirror, since Elem_DrawAt
    // flips only negative values.
    TP_GetInt(parser, key, &elem->facing);
    std::snprintf(key, sizeof key, "%s.layerno", name);
    TP_GetInt(parser, key, &elem->layer);
    std::snprintf(key, sizeof key, "%s.scale", name);
    TP_GetTuple(parser, key, "%f,%f", &elem->scaleX, &elem->scaleY);
    // Four times -1 means no window; Elem_DrawAt clips as soon as one of them differs.
    elem->window[0] = elem->window[1] = elem->window[2] = elem->window[3] = -1;
    std::snprintf(key, sizeof key, "%s.window", name);
    TP_GetTuple(parser, key, "%i,%i,%i,%i", &elem->window[0], &elem->window[1], &elem->window[2],
                &elem->window[3]);
    std::snprintf(key, sizeof key, "%s.textwrap", name);
    const char *wrap = TP_GetValue(parser, key);
    // Only the first letter counts, in either case: "none" or a missing key gives 0, "char" gives
    // 1, and anything else, such as "word", gives 2.
    elem->textWrap = !wrap || !wrap[0] || wrap[0] == 'n' || wrap[0] == 'N' ? 0
                     : wrap[0] == 'c' || wrap[0] == 'C'                    ? 1
                                                                           : 2;
}

void Elem_DrawText(const DisplayElem *elem, const char *text, float x, float y) {
    if (!elem || elem->kind != ELEM_TEXT || elem->layer != 0) return;
    FontSpec spec;
    FontSpec_Clear(&spec);
    // A slot outside 0 to 9 becomes -1, so no number beyond the font table is passed on.
    spec.index = elem->group >= 0 && elem->group <= 9 ? elem->group : -1;
    spec.bank = elem->number;
    spec.alignment = elem->alignment;
    spec.red = elem->red;
    spec.green = elem->green;
    spec.blue = elem->blue;
    // Only a null text falls back to the element's own; an empty string is passed on as it is.
    FontSpec_Draw(&spec, text ? text : elem->text, x + elem->offsetX, y + elem->offsetY);
}
