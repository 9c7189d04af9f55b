// Display elements: the reader of the record.
#include "engine/scene/displayelem.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/support/txtparse.h"

namespace {

// Returns the buffer so that a call can stand inside a parser call. The next call overwrites the
// key, and one that is too long is cut to fit.
const char *Key(char *buffer, size_t size, const char *prefix, const char *suffix) {
    std::snprintf(buffer, size, "%s.%s", prefix, suffix);
    return buffer;
}

} // namespace

// The kind is settled first, by the first of spr, anim and font that reads, and the keys common to
// all kinds follow. Keys that are absent leave the defaults set here.
int Elem_Read(const char *prefix, DisplayElem *e, TxtParse *tp, int *serial) {
    char key[160];
    std::memset(e, 0, sizeof *e);
    e->red = e->green = e->blue = 256;
    e->scaleX = e->scaleY = 1.0f;
    e->displayTime = -2;
    e->window[0] = e->window[1] = e->window[2] = e->window[3] = -1;
    e->serial = ++*serial;
    if (TP_GetTuple(tp, Key(key, sizeof key, prefix, "spr"), "%i,%i", &e->group, &e->number) == 2) {
        e->kind = ELEM_SPRITE;
    } else if (TP_GetInt(tp, Key(key, sizeof key, prefix, "anim"), &e->group)) {
        e->kind = ELEM_ANIM;
    } else {
        // A spr key with only one value may already have stored its group, so both numbers are
        // cleared before the font is read.
        e->group = e->number = 0;
        if (TP_GetTuple(tp, Key(key, sizeof key, prefix, "font"), "%i,%i,%i,%i,%i,%i", &e->group, &e->number,
                        &e->alignment, &e->red, &e->green, &e->blue) < 1) {
            // Wipes what the failed reads may have left. The display time ends up 0 here rather
            // than -2, and the serial already taken is put back without advancing the counter
            // again.
            std::memset(e, 0, sizeof *e);
            e->red = e->green = e->blue = 256;
            e->scaleX = e->scaleY = 1.0f;
            e->window[0] = e->window[1] = e->window[2] = e->window[3] = -1;
            e->serial = *serial;
            return 1;
        }
        e->kind = ELEM_TEXT;
        // Unquoted whole, then cut: a long quoted text keeps no stray quote.
        const char *value = TP_GetValue(tp, Key(key, sizeof key, prefix, "text"));
        if (value) {
            std::string text(value);
            TP_Unquote(&text[0]);
            // The text is cut to 63 characters and a terminator.
            std::snprintf(e->text, sizeof e->text, "%s", text.c_str());
        }
    }
    TP_GetInt(tp, Key(key, sizeof key, prefix, "displaytime"), &e->displayTime);
    // Only an animation has a length of its own to fall back on; sprites and texts last one tick,
    // even when the key itself says -2.
    if (e->displayTime == -2 && e->kind != ELEM_ANIM) e->displayTime = 1;
    TP_GetTuple(tp, Key(key, sizeof key, prefix, "offset"), "%f,%f", &e->offsetX, &e->offsetY);
    TP_GetInt(tp, Key(key, sizeof key, prefix, "facing"), &e->facing);
    TP_GetInt(tp, Key(key, sizeof key, prefix, "vfacing"), &e->vfacing);
    TP_GetInt(tp, Key(key, sizeof key, prefix, "layerno"), &e->layer);
    TP_GetTuple(tp, Key(key, sizeof key, prefix, "scale"), "%f,%f", &e->scaleX, &e->scaleY);
    TP_GetFloat(tp, Key(key, sizeof key, prefix, "angle"), &e->angle);
    TP_GetFloat(tp, Key(key, sizeof key, prefix, "yangle"), &e->yAngle);
    TP_GetFloat(tp, Key(key, sizeof key, prefix, "xangle"), &e->xAngle);
    TP_GetTuple(tp, Key(key, sizeof key, prefix, "window"), "%i,%i,%i,%i", &e->window[0], &e->window[1],
                &e->window[2], &e->window[3]);
    const char *wrap = TP_GetValue(tp, Key(key, sizeof key, prefix, "textwrap"));
    if (wrap) {
        int c = std::tolower((unsigned char)wrap[0]);
        // Only the first letter counts, in either case: an empty value or n gives 0, c gives 1 and
        // anything else 2.
        e->textWrap = c == 0 || c == 'n' ? 0 : c == 'c' ? 1 : 2;
    }
    return 1;
}
