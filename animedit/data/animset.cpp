// Animation file reader.
#include "animedit/data/animset.h"

#include <cctype>
#include <cstring>

#include "animedit/base/lib.h"
#include "engine/support/platform.h"
#include "animedit/base/textgroups.h"
#include "engine/graphics/airtext.h"

// Turns the "begin action" groups of a text file into a set of actions, each a table of elements
// with timing, flags, blending and up to two box lists. AnimationSet_Load opens the text,
// AnimationSet_Parse walks the groups, and parse_action builds each action, passing its element
// lines to ParseElementLine. Elements are counted before they are read, because the tables are
// created with their size. Box lists are reference counted and may be shared between elements, so
// each element holds and releases its own reference. A failed parse frees what was built and
// returns null.
static bool is_action_header(const char *header) {
    // The + 1 steps over the opening bracket; the header[0] test keeps that step inside the
    // string.
    return header && header[0] && Str_PrefixNoCase("begin action ", header + 1);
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
    // An action whose table was never created has nothing to release, so a zeroed record can be
    // passed.
    if (!a->elements) return;
    SlotTable *t = a->elements;
    // Walks the capacity and tests the used mark, since slots may be empty. The box references go
    // first because the records that hold them lie in the table's own block.
    for (int32_t i = 0; i < t->capacity; i++)
        if (t->records[i].used) release_element((AnimationElement *)(t->block + (size_t)i * t->elementSize));
    SlotTable_Free(t);
    a->elements = nullptr;
}

void AnimationSet_Free(AnimationSet *set) {
    if (!set) return;
    // The table is null when its creation failed in AnimationSet_Parse, which still frees the set
    // through here.
    if (set->actions) {
        SlotTable *t = set->actions;
        for (int32_t i = 0; i < t->capacity; i++)
            if (t->records[i].used) free_action((AnimationAction *)(t->block + (size_t)i * t->elementSize));
        SlotTable_Free(t);
    }
    Lib_Free(set);
}

// Fills e from one element line and returns 0 with the message set when fewer than five fields are
// read. It writes over a prepared record: the flags are added to those already there, and some
// blends leave source and dest as they were. The header and index serve only the message, where
// elements count from 1.
int ParseElementLine(const char *text, AnimationElement *e, const char *header, int32_t index) {
    AirFrame f;
    const int fields = Air_ReadFrame(text, kTovrinAir, &f);
    if (fields < 5) {
        Lib_SetMessage("Too few arguments on element %i of %s:\n%s (%i)", index + 1, header, text, fields);
        return 0;
    }
    e->group = f.group;
    e->number = f.number;
    e->x = (int32_t)f.x;
    e->y = (int32_t)f.y;
    e->ticks = f.ticks;
    if (f.flip & AIR_FLIP_H) e->flags |= ANIM_FLIP_H;
    if (f.flip & AIR_FLIP_V) e->flags |= ANIM_FLIP_V;
    switch (f.blend) {
    case AIR_BLEND_ADD:
        e->trans = TRANS_ADD;
        e->source = 256;
        e->dest = 0;
        break;
    case AIR_BLEND_ADD1:
        e->trans = TRANS_ADDALPHA;
        e->source = 256;
        e->dest = 128;
        break;
    case AIR_BLEND_ADDALPHA:
        e->trans = TRANS_ADDALPHA;
        // A negative value keeps what the record holds. From parse_action that is 256 and 0, so a
        // source of 128 with a dest of -1 gives 128 and 0.
        if (f.source >= 0) e->source = f.source;
        if (f.dest >= 0) e->dest = f.dest;
        break;
    case AIR_BLEND_SUB:
        e->trans = TRANS_SUB;
        break;
    default:
        e->trans = TRANS_NONE;
        break;
    }
    return 1;
}

// Reads one action's elements from the current group; null with the message set on failure.
static bool parse_action(TextGroups *h, const char *header, AnimationAction *action) {
    int32_t count = 0;
    for (const char *line = TextGroups_FirstLine(h); line; line = TextGroups_NextLine(h))
        if (Air_StartsElement(line)) count++;
    // Counting moved the cursor to the end of the group, so it goes back for the second pass.
    TextGroups_RewindGroup(h);
    // The number follows the bracket and the 13 characters of "begin action ": 1 + 13 = 14.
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
    // The action's default boxes hold a reference of their own: an element that declares them and
    // then gives boxes of its own in their place keeps them valid for the elements after it.
    struct Defaults {
        BoxList *clsn1 = nullptr, *clsn2 = nullptr;
        ~Defaults() {
            BoxList_Release(clsn1);
            BoxList_Release(clsn2);
        }
    } defaults;
    // These are references to the struct's members, so its destructor releases the current
    // defaults on every return path.
    BoxList *&default1 = defaults.clsn1, *&default2 = defaults.clsn2;
    int32_t prevStart = 0, prevTicks = 0;
    for (int32_t e = 0; e < count; e++) {
        AnimationElement rec;
        memset(&rec, 0, sizeof rec);
        // Together with the zeroed dest, this is the blend an element keeps when its line gives
        // none.
        rec.source = 256;
        bool loopSeen = false;
        const char *line;
        // Gathers what stands before the next element line, so a loopstart or box list belongs to
        // the element after it. Lines of no known kind are skipped.
        for (;;) {
            line = TextGroups_NextLine(h);
            if (!line) {
                Lib_SetMessage("Error reading line in %s elem %i", header, e + 1);
                release_element(&rec);
                return false;
            }
            if (Air_IsElementLine(line)) break;
            int isDefault = 0;
            if (Str_NEqualNoCase(line, "loopstart", 9)) {
                loopSeen = true;
            } else if (const int kind = Air_BoxHeader(line, &isDefault)) {
                BoxList *list = BoxList_Parse(line, h);
                if (!list) {
                    Lib_SetMessage("Error in clsn%i in %s elem %i", kind, header, e);
                    release_element(&rec);
                    return false;
                }
                BoxList *&slot = kind == 1 ? rec.clsn1 : rec.clsn2;
                // A second list of the same kind before one element replaces the first, whose
                // reference is dropped here.
                BoxList_Release(slot);
                slot = list;
                if (isDefault) {
                    rec.flags |= kind == 1 ? ANIM_CLSN1_DEFAULT : ANIM_CLSN2_DEFAULT;
                    BoxList *&declared = kind == 1 ? default1 : default2;
                    // The slot keeps the reference that came from parsing, so the default needs
                    // another.
                    BoxList_AddRef(list);
                    BoxList_Release(declared);
                    declared = list;
                }
            }
        }
        // An element without boxes of its own shares the latest default. Its default flag stays
        // clear, as that marks only the element that declared the list.
        if (default1 && !rec.clsn1) {
            BoxList_AddRef(default1);
            rec.clsn1 = default1;
        }
        if (default2 && !rec.clsn2) {
            BoxList_AddRef(default2);
            rec.clsn2 = default2;
        }
        // Each element starts where the one before it ends: durations 5, 3 and 4 start at 0, 5 and
        // 8.
        rec.startTick = e == 0 ? 0 : wrap_add(prevStart, prevTicks);
        if (loopSeen) {
            // The last loopstart in the action wins; with none, both fields stay zero and point at
            // the first element.
            action->loopStartTick = rec.startTick;
            action->loopStartElement = e;
        }
        const char *text = line;
        // Skips to the first digit or minus sign. The cast is needed because isdigit is undefined
        // for negative char values.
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
        // A last element of -1 makes the whole total -1: durations 5, 3 and -1 give 5, 8, then -1.
        action->totalTicks = rec.ticks == -1 ? -1 : wrap_add(action->totalTicks, rec.ticks);
        prevStart = rec.startTick;
        prevTicks = rec.ticks;
        // Once placed, the element's box references belong to the table and free_action releases
        // them; on failure they are still rec's and are released here.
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
            // The action is not in the set yet, so AnimationSet_Free would not reach its elements.
            free_action(&action);
            AnimationSet_Free(set);
            return nullptr;
        }
        // The action's number is its key in the table, which is how AnimationSet_FindAction looks
        // it up.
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
        Lib_AppendMessage("\nTXTPARSE error opening %s: %s", path, Platform_FileError());
        return nullptr;
    }
    AnimationSet *set = AnimationSet_Parse(h);
    TextGroups_Free(h);
    // The parser has already set the reason, so the path is appended to it.
    if (!set) Lib_AppendMessage("\nAnim error reading %s", path);
    return set;
}

AnimationAction *AnimationSet_ActionAt(const AnimationSet *set, int32_t index) {
    return set ? (AnimationAction *)SlotTable_At(set->actions, index) : nullptr;
}

// Returns a table index for AnimationSet_ActionAt, not an action number.
int32_t AnimationSet_FindAction(const AnimationSet *set, int32_t number) {
    return set ? SlotTable_FindIndex(set->actions, 0, number) : -1;
}

int32_t AnimationSet_ActionNumber(const AnimationSet *set, int32_t index) {
    // Checks the slot first, so the key is read only where an action is found.
    if (!AnimationSet_ActionAt(set, index)) return -1;
    return SlotTable_KeyNumber(set->actions, index);
}

AnimationElement *AnimationAction_ElementAt(const AnimationAction *action, int32_t index) {
    return action ? (AnimationElement *)SlotTable_At(action->elements, index) : nullptr;
}
