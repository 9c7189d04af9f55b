// Lines of animation text: the element lines ("group, number, x, y, ticks, flip, blend, scale x,
// scale y, angle") and the collision-box lines ("Clsn1: 2", then "Clsn1[0] = x1, y1, x2, y2" a box).
//
// Plain C++ over one line of text: no text parser, no allocation. The engine (anim.cpp, clsn.cpp)
// and tovrin (animedit/data/animset.cpp, animedit/base/boxlist.cpp) read the lines through this
// into their own records, and tovrin's box writer (animedit/app/boxwriter.cpp) finds the elements
// it writes boxes to by Air_StartsElement; where the two differ (how many fields an element has, what a comma
// at the end of the line opens, whole or real offsets, where the blend's letter stands, how its factors read,
// which blanks come before a box count), the difference is a field of AirRules that each fills once. What a
// line that does not read makes of the file (the message, the action given up) is each program's own. The
// editor keeps the text it edits as tokens and reads it apart (editor/project/qanimationlines.cpp).
#ifndef TK_ENGINE_GRAPHICS_AIRTEXT_H
#define TK_ENGINE_GRAPHICS_AIRTEXT_H

#include <cstdint>

// What a program takes of the lines.
struct AirRules {
    int maxFields; // element fields read, 5 to 10
    // A comma at the end of an element line opens one more, empty, field (else the fields end
    // with the text).
    int emptyLastField;
    // Offsets are whole numbers held within this many pixels of the axis (0: real numbers held
    // within the float range).
    int32_t offsetLimit;
    // The blend's letter opens its field (else it is the first "A" or "S" from the field on).
    int blendLetterFirst;
    // "AS<n>D<m>": the destination is read only after a source value.
    int destAfterSource;
    // The digits of a blend factor stop adding once its value reaches this (0: the value is held
    // within the int range).
    int64_t factorStop;
    // Any blank may stand between a box count's colon and its digits (else only spaces, tabs and
    // carriage returns).
    int anyBlankBeforeCount;
};

enum { AIR_FIELDS_MAX = 10 };
enum { AIR_FLIP_H = 1, AIR_FLIP_V = 2 };

// The blend of an element.
enum AirBlend {
    AIR_BLEND_NONE,
    AIR_BLEND_ADD,      // "A": source and destination added whole
    AIR_BLEND_ADD1,     // "A1": the destination at half
    AIR_BLEND_ADDALPHA, // "AS<n>D<m>": the factors in 256ths
    AIR_BLEND_SUB,      // "S": the source taken from the destination
};

// An element line as a program's rules read it.
struct AirFrame {
    int fields; // fields found (an element needs five)
    int32_t group, number;
    float x, y;
    int32_t ticks; // -1: for ever
    int flip;      // AIR_FLIP_* (sixth field)
    int blend;     // AirBlend (seventh field)
    // The factors of AIR_BLEND_ADDALPHA, -1 when the line gives none.
    int32_t source, dest;
    float scaleX, scaleY, angle; // eighth to tenth fields
    // Bit i set: field i + 1 was found but holds nothing (only blanks before its comma or the end
    // of the line); its value reads as 0 like a field not found.
    int blank;
};

// A line that starts an element: a digit or a minus sign.
int Air_StartsElement(const char *line);
// A line that ends the lines before an element: one that starts it, or "L" and a digit.
int Air_IsElementLine(const char *line);
// Reads an element line from its first digit or minus sign: the fields found (0 when the line
// has no digit or minus sign); the values of the fields not found are 0.
int Air_ReadFrame(const char *line, const AirRules &rules, AirFrame *out);

// "Clsn1: n", "Clsn2: n", "Clsn1Default: n", "Clsn2Default: n": 1 or 2 for the kind of boxes
// (*isDefault set for the defaults), 0 for any other line.
int Air_BoxHeader(const char *line, int *isDefault);
// The count of a box header: -1 when it names none (no colon after the fifth character, or no
// digit after the colon and its blanks); a count beyond the int range is held at its limit.
int32_t Air_BoxCount(const char *line, const AirRules &rules);
// "ClsnN[i] = x1, y1, x2, y2": 1 with the corners in box (x1 <= x2, y1 <= y2), or 0 when the line
// is not a box of four numbers.
int Air_ReadBox(const char *line, int32_t box[4]);

#endif
