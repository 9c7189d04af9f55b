// tovrin's reader of animation files (.air): actions keyed by number, each a sequence of
// elements with sprite, offset, duration, flip, transparency and collision boxes.
#ifndef TK_ANIMEDIT_DATA_ANIMSET_H
#define TK_ANIMEDIT_DATA_ANIMSET_H

#include <cstdint>

#include "animedit/base/boxlist.h"
#include "animedit/base/slottable.h"

struct TextGroups;

enum {
    ANIM_FLIP_H = 1,
    ANIM_FLIP_V = 2,
    ANIM_CLSN1_DEFAULT = 4,
    ANIM_CLSN2_DEFAULT = 8,
};

enum { TRANS_NONE = 0, TRANS_ADD = 1, TRANS_SUB = 2, TRANS_ADDALPHA = 3 };

struct AnimationElement {
    int32_t startTick;
    int32_t ticks; // -1 forever
    int32_t group, number;
    int32_t x, y;
    int32_t flags;
    int32_t trans;
    int32_t source; // 256 full
    int32_t dest;
    BoxList *clsn1;
    BoxList *clsn2;
};

struct AnimationAction {
    SlotTable *elements; // keyed (0, element index)
    int32_t elementCount;
    int32_t totalTicks;
    int32_t loopStartTick;
    int32_t loopStartElement;
};

struct AnimationSet {
    SlotTable *actions; // keyed (0, action number)
    int32_t actionCount;
};

AnimationSet *AnimationSet_Load(const char *path);
AnimationSet *AnimationSet_Parse(TextGroups *h);
// Reads an element line (from its first digit or minus sign) into e; 0 with the message set when
// it has fewer than five fields.
int ParseElementLine(const char *text, AnimationElement *e, const char *header, int32_t index);
void AnimationSet_Free(AnimationSet *set);

// Lookups for the player and the views: null or -1 when absent.
AnimationAction *AnimationSet_ActionAt(const AnimationSet *set, int32_t index);
int32_t AnimationSet_FindAction(const AnimationSet *set, int32_t number);
int32_t AnimationSet_ActionNumber(const AnimationSet *set, int32_t index);
AnimationElement *AnimationAction_ElementAt(const AnimationAction *action, int32_t index);

#endif
