// STAND-IN for the screens (see screens.h).
#include "engine/runtime/standins/screens.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime/frameloop.h"
#include "engine/runtime/gamevars.h"
#include "engine/runtime/motif.h"
#include "engine/runtime/standins/match.h"
#include "engine/support/log.h"
#include "engine/support/txtparse.h"

int Versus_Run(void) {
    StatusLog_Printf("Entering versus screen.\n");
    return 11;
}
int Victory_Run(void) {
    StatusLog_Printf("Entering victory screen.\n");
    return GameVars->match->humanSide ? 8 : 6;
}
int Continue_Run(void) {
    StatusLog_Printf("Entering continue screen.\n");
    return 14;
}
int Result_Run(void) {
    StatusLog_Printf("Entering result screen.\n");
    return 6;
}
int WinScreen_Run(void) {
    StatusLog_Printf("Entering win screen.\n");
    return 17;
}

void Elem_Read(const char *name, TxtParse *parser, DisplayElem *elem) {
    std::memset(elem, 0, sizeof *elem);
    elem->red = elem->green = elem->blue = 256;
    elem->scaleX = elem->scaleY = 1.0f;
    char key[128];
    std::snprintf(key, sizeof key, "%s.spr", name);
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
    elem->displayTime = -2;
    std::snprintf(key, sizeof key, "%s.displaytime", name);
    TP_GetInt(parser, key, &elem->displayTime);
    std::snprintf(key, sizeof key, "%s.offset", name);
    TP_GetTuple(parser, key, "%f,%f", &elem->offsetX, &elem->offsetY);
    std::snprintf(key, sizeof key, "%s.facing", name);
    TP_GetInt(parser, key, &elem->facing);
    std::snprintf(key, sizeof key, "%s.layerno", name);
    TP_GetInt(parser, key, &elem->layer);
    std::snprintf(key, sizeof key, "%s.scale", name);
    TP_GetTuple(parser, key, "%f,%f", &elem->scaleX, &elem->scaleY);
}

void Elem_DrawText(const DisplayElem *elem, const char *text, float x, float y) {
    if (!elem || elem->kind != ELEM_TEXT || elem->layer != 0) return;
    FontSpec spec;
    FontSpec_Clear(&spec);
    spec.index = elem->group >= 0 && elem->group <= 9 ? elem->group : -1;
    spec.bank = elem->number;
    spec.alignment = elem->alignment;
    spec.red = elem->red;
    spec.green = elem->green;
    spec.blue = elem->blue;
    FontSpec_Draw(&spec, text ? text : elem->text, x + elem->offsetX, y + elem->offsetY);
}
