// Collision-box lists: reading the Clsn blocks of animation text and the overlap test.
#include "engine/graphics/clsn.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/airtext.h"
#include "engine/graphics/anim.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "engine/support/satmath.h"

namespace {
// The record and its boxes in one block (an animation file makes thousands of lists): the
// boxes right after the record.
constexpr size_t kHead = (sizeof(ClsnList) + alignof(ClsnBox) - 1) / alignof(ClsnBox) * alignof(ClsnBox);

// The list in a zeroed block of ClsnList_Bytes(count) bytes.
ClsnList *Init(ClsnList *list, int count) {
    list->boxes = reinterpret_cast<ClsnBox *>(reinterpret_cast<unsigned char *>(list) + kHead);
    list->active = 1;
    list->count = count;
    list->filled = 0;
    list->refs = 1;
    return list;
}
} // namespace

size_t ClsnList_Bytes(int count) {
    return count > 0 ? kHead + (size_t)count * sizeof(ClsnBox) : 0;
}

ClsnList *ClsnList_Create(int count) {
    if (count <= 0) return nullptr;
    ClsnList *list = static_cast<ClsnList *>(calloc(1, ClsnList_Bytes(count)));
    if (!list) {
        SetOutOfMemory();
        return nullptr;
    }
    return Init(list, count);
}

ClsnList *ClsnList_CreateIn(void *block, int count) {
    if (count <= 0 || !block) return nullptr;
    memset(block, 0, ClsnList_Bytes(count));
    ClsnList *list = Init(static_cast<ClsnList *>(block), count);
    list->inBlock = 1;
    return list;
}

void ClsnList_Release(ClsnList *list) {
    if (!list) return;
    if (--list->refs > 0) return;
    if (!list->inBlock) free(list); // the boxes lie in the record's block
}

int ClsnList_AddBox(ClsnList *list, int x1, int y1, int x2, int y2) {
    if (!list || list->filled >= list->count) return 0;
    const bool first = list->filled == 0;
    ClsnBox &b = list->boxes[list->filled++];
    b.zero = 0;
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
    list->boundX1 = first || x1 < list->boundX1 ? x1 : list->boundX1;
    list->boundY1 = first || y1 < list->boundY1 ? y1 : list->boundY1;
    list->boundX2 = first || x2 > list->boundX2 ? x2 : list->boundX2;
    list->boundY2 = first || y2 > list->boundY2 ? y2 : list->boundY2;
    return 1;
}

ClsnList *Clsn_Parse(const char *first, TxtParse *tp, float scaleX, float scaleY) {
    return Clsn_ParseCarved(first, tp, scaleX, scaleY, nullptr, nullptr);
}

ClsnList *Clsn_ParseCarved(const char *first, TxtParse *tp, float scaleX, float scaleY,
                           void *(*carve)(size_t bytes, void *user), void *user) {
    const int32_t count = first ? Air_BoxCount(first, kEngineAir) : -1;
    if (count <= 0 || !tp) return nullptr;
    // Box lines are read before the list is made, so a count that the group cannot hold
    // fails on the missing lines instead of asking for a huge block. Into a list of this
    // thread's, kept from block to block (an animation file has hundreds).
    thread_local std::vector<ClsnBox> boxes;
    boxes.clear();
    for (int32_t i = 0; i < count; ++i) {
        const char *line = TP_NextLine(tp);
        if (!line) return nullptr;
        int32_t v[4];
        if (!Air_ReadBox(line, v)) return nullptr;
        ClsnBox b{0, v[0], v[1], v[2], v[3]};
        if (scaleX != 1.0f || scaleY != 1.0f) {
            b.x1 = SatTrunc(static_cast<float>(b.x1) * scaleX);
            b.x2 = SatTrunc(static_cast<float>(b.x2) * scaleX);
            b.y1 = SatTrunc(static_cast<float>(b.y1) * scaleY);
            b.y2 = SatTrunc(static_cast<float>(b.y2) * scaleY);
        }
        boxes.push_back(b);
    }
    ClsnList *list = nullptr;
    if (!carve) {
        list = ClsnList_Create(static_cast<int>(count));
    } else if (void *block = carve(ClsnList_Bytes(static_cast<int>(count)), user)) {
        list = ClsnList_CreateIn(block, static_cast<int>(count));
    } else {
        SetOutOfMemory();
    }
    if (!list) return nullptr;
    for (const ClsnBox &b : boxes)
        ClsnList_AddBox(list, b.x1, b.y1, b.x2, b.y2);
    return list;
}

int Clsn_Overlap(int flipB, int flipA, const ClsnList *a, const ClsnList *b, int dx, int dy) {
    if (!a || !b || !a->active || !b->active) return 0;
    if ((flipA != 0 && flipA != 1) || (flipB != 0 && flipB != 1)) return 0;
    // 64-bit so that far-apart owners cannot wrap around into an overlap.
    for (int i = 0; i < a->filled; ++i) {
        const ClsnBox &A = a->boxes[i];
        int64_t ax1 = flipA ? -static_cast<int64_t>(A.x2) : A.x1;
        int64_t ax2 = flipA ? -static_cast<int64_t>(A.x1) : A.x2;
        for (int j = 0; j < b->filled; ++j) {
            const ClsnBox &B = b->boxes[j];
            int64_t bx1 = static_cast<int64_t>(dx) + (flipB ? -static_cast<int64_t>(B.x2) : B.x1);
            int64_t bx2 = static_cast<int64_t>(dx) + (flipB ? -static_cast<int64_t>(B.x1) : B.x2);
            int64_t by1 = static_cast<int64_t>(dy) + B.y1;
            int64_t by2 = static_cast<int64_t>(dy) + B.y2;
            if (ax1 <= bx2 && bx1 <= ax2 && A.y1 <= by2 && by1 <= A.y2) return 1;
        }
    }
    return 0;
}
