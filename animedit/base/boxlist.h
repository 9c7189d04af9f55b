// Collision boxes of one animation element: lists shared by reference count, their text
// reader and the overlap tests (touching edges overlap).
#ifndef TK_ANIMEDIT_BASE_BOXLIST_H
#define TK_ANIMEDIT_BASE_BOXLIST_H

#include <cstdint>

struct TextGroups;
struct AirRules;

struct Box {
    int32_t x1, y1, x2, y2;
};

struct BoxList {
    int32_t capacity;
    int32_t count;
    Box *boxes;
    int32_t refs; // 1 at creation
};

BoxList *BoxList_Create(int32_t n);
void BoxList_Release(BoxList *list);
void BoxList_AddRef(BoxList *list);
BoxList *BoxList_Clone(const BoxList *list);
int BoxList_Append(BoxList *list, const Box *box);
int BoxList_AddBox(BoxList *list, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Reads "ClsnN: k" or "ClsnNDefault: k" and the k box lines that follow it in the
// current group. Null on any fault.
BoxList *BoxList_Parse(const char *header, TextGroups *h);

// The rules tovrin reads animation lines with, the element lines and the box lines
// (engine/graphics/airtext.h).
extern const AirRules kTovrinAir;

int32_t BoxList_FindOverlap(const Box *a, const BoxList *list, int32_t dx, int32_t dy);
bool Box_HitsList(const Box *a, const BoxList *list, int32_t dx, int32_t dy);
bool Box_HitsListFlipped(const Box *a, const BoxList *list, int32_t dx, int32_t dy);
bool Box_HitsListBothFlipped(const Box *a, const BoxList *list, int32_t dx, int32_t dy);
bool BoxList_Overlap(const BoxList *a, const BoxList *b, int32_t dx, int32_t dy);
bool BoxList_OverlapFacing(const BoxList *a, const BoxList *b, int32_t dx, int32_t dy, int facingA,
                           int facingB);

#endif
