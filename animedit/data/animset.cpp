// Animation file reader.
#include "animedit/data/animset.h"

#include <cctype>
#include <cstring>

#include "animedit/base/lib.h"
#include "animedit/base/textgroups.h"

static bool is_action_header(const char *header) {
    return header && header[0] && Str_PrefixNoCase("begin action ", header + 1);
}

static bool starts_element(const char *line) {
    return isdigit((unsigned char)line[0]) || line[0] == '-';
}

// Tick sums of absurd durations wrap as 32-bit values do rather than overflow.
static int32_t wrap_add(int32_t a, int32_t b) {
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

static void release_element(AnimationElement *e) {
    BoxList_Release(e->clsn1);
    BoxList_Release(e->clsn2);
    e->clsn1 = e->clsn2 = nullptr;
}

static void free_action(AnimationAction *a) {
    if (!a->elements) return;
    SlotTable *t = a->elements;
    for (int32_t i = 0; i < t->capacity; i++)
        if (t->records[i].used) release_element((AnimationElement *)(t->block + (size_t)i * t->elementSize));
    SlotTable_Free(t);
    a->elements = nullptr;
}

void AnimationSet_Free(AnimationSet *set) {
    if (!set) return;
    if (set->actions) {
        SlotTable *t = set->actions;
        for (int32_t i = 0; i < t->capacity; i++)
            if (t->records[i].used) free_action((AnimationAction *)(t->block + (size_t)i * t->elementSize));
        SlotTable_Free(t);
    }
    Lib_Free(set);
}

int32_t ParseFlipField(const char *text) {
    int32_t bits = 0;
    for (const char *p = text; *p && *p != ','; p++) {
        char c = (char)tolower((unsigned char)*p);
        if (c == 'h') bits |= ANIM_FLIP_H;
        if (c == 'v') bits |= ANIM_FLIP_V;
    }
    return bits;
}

static int32_t read_digits(const char *&p) {
    int64_t v = 0;
    while (isdigit((unsigned char)*p)) {
        if (v < 100000000) v = v * 10 + (*p - '0');
        p++;
    }
    return (int32_t)v;
}

int32_t ParseTransField(const char *text, int32_t *source, int32_t *dest) {
    const char *p = text;
    while (*p && tolower((unsigned char)*p) != 'a' && tolower((unsigned char)*p) != 's')
        p++;
    if (!*p) return TRANS_NONE;
    if (tolower((unsigned char)*p) == 's') return TRANS_SUB;
    p++;
    if (*p == '1') {
        *source = 256;
        *dest = 128;
        return TRANS_ADDALPHA;
    }
    if (tolower((unsigned char)*p) == 's') {
        p++;
        if (isdigit((unsigned char)*p)) {
            *source = read_digits(p);
            if (tolower((unsigned char)*p) == 'd' && isdigit((unsigned char)p[1])) {
                p++;
                *dest = read_digits(p);
            }
        }
        return TRANS_ADDALPHA;
    }
    *source = 256;
    *dest = 0;
    return TRANS_ADD;
}

// An element's offset is held within a million pixels of the axis: far beyond any picture or
// screen, and small enough that the views add and scale it without overflowing.
static int32_t clamp_offset(int32_t v) {
    const int32_t kMax = 1 << 20;
    return v > kMax ? kMax : v < -kMax ? -kMax : v;
}

int ParseElementLine(const char *text, AnimationElement *e, const char *header, int32_t index) {
    const char *p = text;
    int32_t fields = 0;
    while (fields < 7) {
        while (*p && isspace((unsigned char)*p))
            p++;
        if (!*p) break;
        switch (fields) {
        case 0:
            e->group = Lib_Atoi(p);
            break;
        case 1:
            e->number = Lib_Atoi(p);
            break;
        case 2:
            e->x = clamp_offset(Lib_Atoi(p));
            break;
        case 3:
            e->y = clamp_offset(Lib_Atoi(p));
            break;
        case 4:
            e->ticks = Lib_Atoi(p);
            break;
        case 5:
            e->flags |= ParseFlipField(p);
            break;
        case 6:
            e->trans = ParseTransField(p, &e->source, &e->dest);
            break;
        }
        fields++;
        const char *comma = strchr(p, ',');
        if (!comma) break;
        p = comma + 1;
    }
    if (fields < 5) {
        Lib_SetMessage("Too few arguments on element %i of %s:\n%s (%i)", index + 1, header, text, fields);
        return 0;
    }
    return 1;
}

// Reads one action's elements from the current group; null with the message set on failure.
static bool parse_action(TextGroups *h, const char *header, AnimationAction *action) {
    int32_t count = 0;
    for (const char *line = TextGroups_FirstLine(h); line; line = TextGroups_NextLine(h))
        if (starts_element(line)) count++;
    TextGroups_RewindGroup(h);
    int32_t number = Lib_Atoi(header + 14);
    if (count == 0) {
        Lib_SetMessage("Action %i must have at least 1 element.", number);
        return false;
    }
    action->elements = SlotTable_Create(count, sizeof(AnimationElement), 0);
    if (!action->elements) {
        Lib_SetMessage("Out of memory.");
        return false;
    }
    action->elementCount = count;
    BoxList *default1 = nullptr, *default2 = nullptr;
    int32_t prevStart = 0, prevTicks = 0;
    for (int32_t e = 0; e < count; e++) {
        AnimationElement rec;
        memset(&rec, 0, sizeof rec);
        rec.source = 256;
        bool loopSeen = false;
        const char *line;
        for (;;) {
            line = TextGroups_NextLine(h);
            if (!line) {
                Lib_SetMessage("Error reading line in %s elem %i", header, e + 1);
                release_element(&rec);
                return false;
            }
            if (starts_element(line) ||
                (tolower((unsigned char)line[0]) == 'l' && isdigit((unsigned char)line[1])))
                break;
            if (Str_NEqualNoCase(line, "loopstart", 9)) {
                loopSeen = true;
            } else if (Str_NEqualNoCase(line, "clsn1", 5) || Str_NEqualNoCase(line, "clsn2", 5)) {
                int kind = line[4] - '0';
                BoxList *list = BoxList_Parse(line, h);
                if (!list) {
                    Lib_SetMessage("Error in clsn%i in %s elem %i", kind, header, e);
                    release_element(&rec);
                    return false;
                }
                bool isDefault = tolower((unsigned char)line[5]) == 'd';
                BoxList *&slot = kind == 1 ? rec.clsn1 : rec.clsn2;
                BoxList_Release(slot);
                slot = list;
                if (isDefault) {
                    rec.flags |= kind == 1 ? ANIM_CLSN1_DEFAULT : ANIM_CLSN2_DEFAULT;
                    (kind == 1 ? default1 : default2) = list;
                }
            }
        }
        if (default1 && !rec.clsn1) {
            BoxList_AddRef(default1);
            rec.clsn1 = default1;
        }
        if (default2 && !rec.clsn2) {
            BoxList_AddRef(default2);
            rec.clsn2 = default2;
        }
        rec.startTick = e == 0 ? 0 : wrap_add(prevStart, prevTicks);
        if (loopSeen) {
            action->loopStartTick = rec.startTick;
            action->loopStartElement = e;
        }
        const char *text = line;
        while (*text && !isdigit((unsigned char)*text) && *text != '-')
            text++;
        if (!*text) {
            Lib_SetMessage("Syntax error in %s elem %i", header, e + 1);
            release_element(&rec);
            return false;
        }
        if (!ParseElementLine(text, &rec, header, e)) {
            release_element(&rec);
            return false;
        }
        action->totalTicks = rec.ticks == -1 ? -1 : wrap_add(action->totalTicks, rec.ticks);
        prevStart = rec.startTick;
        prevTicks = rec.ticks;
        if (SlotTable_Place(action->elements, &rec, 0, e) < 0) {
            Lib_SetMessage("Out of memory.");
            release_element(&rec);
            return false;
        }
    }
    return true;
}

AnimationSet *AnimationSet_Parse(TextGroups *h) {
    if (!h) return nullptr;
    int32_t count = TextGroups_CountGroups(h, "begin action ");
    if (count < 1) {
        Lib_SetMessage("Need at least one action");
        return nullptr;
    }
    AnimationSet *set = (AnimationSet *)Lib_Calloc(1, sizeof(AnimationSet));
    if (set) set->actions = SlotTable_Create(count, sizeof(AnimationAction), 0);
    if (!set || !set->actions) {
        Lib_SetMessage("Out of memory.");
        AnimationSet_Free(set);
        return nullptr;
    }
    set->actionCount = count;
    const char *header = TextGroups_FirstGroup(h);
    for (int32_t k = 0; k < count; k++) {
        while (header && !is_action_header(header))
            header = TextGroups_NextGroup(h);
        if (!header) break;
        AnimationAction action;
        memset(&action, 0, sizeof action);
        if (!parse_action(h, header, &action)) {
            free_action(&action);
            AnimationSet_Free(set);
            return nullptr;
        }
        if (SlotTable_Place(set->actions, &action, 0, Lib_Atoi(header + 14)) < 0) {
            Lib_SetMessage("Out of memory.");
            free_action(&action);
            AnimationSet_Free(set);
            return nullptr;
        }
        header = TextGroups_NextGroup(h);
    }
    return set;
}

AnimationSet *AnimationSet_Load(const char *path) {
    TextGroups *h = TextGroups_Open(path);
    if (!h) {
        Lib_AppendMessage("\nTXTPARSE error opening %s", path);
        return nullptr;
    }
    AnimationSet *set = AnimationSet_Parse(h);
    TextGroups_Free(h);
    if (!set) Lib_AppendMessage("\nAnim error reading %s", path);
    return set;
}

AnimationAction *AnimationSet_ActionAt(const AnimationSet *set, int32_t index) {
    return set ? (AnimationAction *)SlotTable_At(set->actions, index) : nullptr;
}

int32_t AnimationSet_FindAction(const AnimationSet *set, int32_t number) {
    return set ? SlotTable_FindIndex(set->actions, 0, number) : -1;
}

int32_t AnimationSet_ActionNumber(const AnimationSet *set, int32_t index) {
    if (!AnimationSet_ActionAt(set, index)) return -1;
    return SlotTable_KeyNumber(set->actions, index);
}

AnimationElement *AnimationAction_ElementAt(const AnimationAction *action, int32_t index) {
    return action ? (AnimationElement *)SlotTable_At(action->elements, index) : nullptr;
}
