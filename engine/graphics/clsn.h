// Collision boxes: the Clsn1 (attack) and Clsn2 (body) box lists of animation elements.
//
// Lists are read from the Clsn blocks of the animation text (`Clsn_Parse`), shared between
// elements by reference count, and tested against each other with the facing of their
// owners (`Clsn_Overlap`). Main thread only, except for the parse, which the character
// pre-caching thread also runs: the box scale is a parameter of the parse, so a character
// read on that thread never changes the boxes another thread reads at the same time.
#ifndef TK_ENGINE_GRAPHICS_CLSN_H
#define TK_ENGINE_GRAPHICS_CLSN_H

#include <cstddef>
#include <cstdint>

struct TxtParse;

// One axis-aligned box, in the owner's space, x pointing the way an unflipped owner faces.
struct ClsnBox {
    int32_t zero;           // always 0
    int32_t x1, y1, x2, y2; // x1 <= x2, y1 <= y2
};

struct ClsnList {
    int32_t active; // 0: never overlaps anything
    int32_t count;  // declared number of boxes, at least 1
    ClsnBox *boxes; // count entries, in the record's block (after the record)
    int32_t filled; // boxes added so far
    int32_t refs;   // elements sharing the list
    // The bounds of the boxes added so far (the least x1 and y1, the greatest x2 and y2; 0
    // while none is), kept by ClsnList_AddBox: what the hit phase tests first.
    int32_t boundX1, boundY1, boundX2, boundY2;
    int32_t inBlock; // 1: the list lies in a block its maker keeps (ClsnList_CreateIn)
};

// New list of `count` zeroed boxes, active, one reference; null for count <= 0 or when
// memory runs out (the out-of-memory flag is set).
ClsnList *ClsnList_Create(int count);
// The bytes of a list of `count` boxes (0 for count <= 0), and ClsnList_Create in a block of
// that many bytes (aligned for a pointer) that the caller gives and keeps: the last release
// leaves it.
size_t ClsnList_Bytes(int count);
ClsnList *ClsnList_CreateIn(void *block, int count);
// Drops one reference; frees the list with the last one (but one in a caller's block). Null is
// ignored.
void ClsnList_Release(ClsnList *list);
// Appends a box as given; 0 when the list is full.
int ClsnList_AddBox(ClsnList *list, int x1, int y1, int x2, int y2);

// Reads one Clsn block: `first` is the block's "Clsn1: n" line (also Clsn2, Clsn1Default,
// Clsn2Default), `tp` is positioned on the line after it. Takes n box lines from the
// group; each coordinate is multiplied by the scale of its axis (1.0 keeps them as written;
// the character loader passes its coordinate scale) and truncated. Returns the filled list,
// or null when the header or any box line is malformed or the group ends early.
ClsnList *Clsn_Parse(const char *first, TxtParse *tp, float scaleX, float scaleY);
// Clsn_Parse with the list made in a block of ClsnList_Bytes(n) bytes that carve(bytes, user)
// gives (ClsnList_CreateIn); null from carve reads as memory run out.
ClsnList *Clsn_ParseCarved(const char *first, TxtParse *tp, float scaleX, float scaleY,
                           void *(*carve)(size_t bytes, void *user), void *user);

// 1 when a box of `a` (owner at the origin, facing flipA) overlaps a box of `b` (owner at
// (dx, dy), facing flipB); touching boxes overlap. 0 for a null or inactive list or a flip
// other than 0 or 1.
int Clsn_Overlap(int flipB, int flipA, const ClsnList *a, const ClsnList *b, int dx, int dy);

#endif
