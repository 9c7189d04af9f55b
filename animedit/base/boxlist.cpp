// Collision-box lists.
#include "animedit/base/boxlist.h"

#include <cstring>

#include "animedit/base/lib.h"
#include "animedit/base/textgroups.h"
#include "engine/graphics/airtext.h"

BoxList *BoxList_Create(int32_t n) {
    if (n < 1) return nullptr;
    BoxList *l = (BoxList *)Lib_Calloc(1, sizeof(BoxList));
    if (!l) return nullptr;
    l->boxes = (Box *)Lib_Calloc((size_t)n, sizeof(Box));
    if (!l->boxes) {
        Lib_Free(l);
        return nullptr;
    }
    l->capacity = n;
    l->refs = 1;
    return l;
}

void BoxList_Release(BoxList *l) {
    if (!l) return;
    if (--l->refs > 0) return;
    Lib_Free(l->boxes);
    Lib_Free(l);
}

void BoxList_AddRef(BoxList *l) {
    if (l) l->refs++;
}

BoxList *BoxList_Clone(const BoxList *l) {
    if (!l) return nullptr;
    BoxList *c = BoxList_Create(l->capacity);
    if (!c) return nullptr;
    memcpy(c->boxes, l->boxes, (size_t)l->count * sizeof(Box));
    c->count = l->count;
    return c;
}

int BoxList_Append(BoxList *l, const Box *b) {
    if (!l || !b || l->count >= l->capacity) return 0;
    l->boxes[l->count++] = *b;
    return 1;
}

int BoxList_AddBox(BoxList *l, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Box b{x1, y1, x2, y2};
    return BoxList_Append(l, &b);
}

// tovrin's rules for animation lines: seven element fields (no scale or angle), the fields end
// with the text, offsets are whole numbers held within a million pixels of the axis (far beyond
// any picture or screen, and small enough that the views add and scale them without
// overflowing), the blend is the first "A" or "S" from its field on, "AS<n>D<m>" reads a
// destination only after a source and a factor's digits stop adding from 100000000 on, and only
// spaces, tabs and carriage returns before a box count.
const AirRules kTovrinAir = {
    .maxFields = 7,
    .emptyLastField = 0,
    .offsetLimit = 1 << 20,
    .blendLetterFirst = 0,
    .destAfterSource = 1,
    .factorStop = 100000000,
    .anyBlankBeforeCount = 0,
};

BoxList *BoxList_Parse(const char *header, TextGroups *h) {
    if (!header || !h) return nullptr;
    const int32_t count = Air_BoxCount(header, kTovrinAir);
    // Each box needs a line of its own: a count beyond the lines that are left is refused
    // before anything is allocated for it.
    if (count < 1 || count > h->lineCount - h->cursor) return nullptr;
    BoxList *l = BoxList_Create(count);
    if (!l) return nullptr;
    for (int32_t k = 0; k < count; k++) {
        const char *line = TextGroups_NextLine(h);
        int32_t v[4];
        if (!line || !Air_ReadBox(line, v)) {
            BoxList_Release(l);
            return nullptr;
        }
        BoxList_AddBox(l, v[0], v[1], v[2], v[3]);
    }
    return l;
}

static bool overlaps(const Box &a, const Box &b, int64_t dx, int64_t dy) {
    return b.x2 + dx >= a.x1 && b.x1 + dx <= a.x2 && b.y2 + dy >= a.y1 && b.y1 + dy <= a.y2;
}

static Box mirrored(const Box &b) {
    return Box{-b.x2, b.y1, -b.x1, b.y2};
}

int32_t BoxList_FindOverlap(const Box *a, const BoxList *l, int32_t dx, int32_t dy) {
    if (!a || !l) return -1;
    for (int32_t i = 0; i < l->count; i++)
        if (overlaps(*a, l->boxes[i], dx, dy)) return i;
    return -1;
}

bool Box_HitsList(const Box *a, const BoxList *l, int32_t dx, int32_t dy) {
    return BoxList_FindOverlap(a, l, dx, dy) >= 0;
}

bool Box_HitsListFlipped(const Box *a, const BoxList *l, int32_t dx, int32_t dy) {
    if (!a) return false;
    Box m = mirrored(*a);
    return Box_HitsList(&m, l, dx, dy);
}

bool Box_HitsListBothFlipped(const Box *a, const BoxList *l, int32_t dx, int32_t dy) {
    if (!a || !l) return false;
    Box m = mirrored(*a);
    for (int32_t i = 0; i < l->count; i++)
        if (overlaps(m, mirrored(l->boxes[i]), dx, dy)) return true;
    return false;
}

bool BoxList_Overlap(const BoxList *a, const BoxList *b, int32_t dx, int32_t dy) {
    if (!a || !b) return false;
    for (int32_t i = 0; i < a->count; i++)
        if (Box_HitsList(&a->boxes[i], b, dx, dy)) return true;
    return false;
}

bool BoxList_OverlapFacing(const BoxList *a, const BoxList *b, int32_t dx, int32_t dy, int facingA,
                           int facingB) {
    if (!a || !b) return false;
    if (facingA == 0 && facingB == 0) return BoxList_Overlap(a, b, dx, dy);
    if (facingA == 0 && facingB == 1) {
        for (int32_t i = 0; i < b->count; i++)
            if (Box_HitsListFlipped(&b->boxes[i], a, -dx, -dy)) return true;
        return false;
    }
    if (facingA == 1 && facingB == 0) {
        for (int32_t i = 0; i < a->count; i++)
            if (Box_HitsListFlipped(&a->boxes[i], b, dx, dy)) return true;
        return false;
    }
    if (facingA == 1 && facingB == 1) {
        for (int32_t i = 0; i < a->count; i++)
            if (Box_HitsListBothFlipped(&a->boxes[i], b, dx, dy)) return true;
        return false;
    }
    return false;
}
