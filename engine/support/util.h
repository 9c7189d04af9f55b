// Support utilities: allocation wrapper and out-of-memory flag, file types by extension,
// ASCII-only character tests, bounded and case-insensitive string helpers, path splitting
// and joining, rounding, the smoothed approach, scaled vectors and the growable array.
// Used by every engine module and by the archive tools.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <atomic>

// Room for every path the engine builds (511 characters and the terminator). Outputs of
// SplitPath, JoinPath and FindDataFile are caller buffers of at least this size unless
// the caller knows the result is shorter.
#define TK_PATH_MAX 512

// Out-of-memory flag: 0 at start, set to 1 by every failed allocation of the engine and
// never cleared. The fatal-error report mentions it. Atomic: loader threads set it too.
extern std::atomic<int> g_OutOfMemory;
void SetOutOfMemory(void);

// Zero-filled block of count x size bytes (free it with free()), or null after setting the
// out-of-memory flag (also for negative arguments or a product that does not fit).
void *Mem_Calloc(int count, int size);

// File type by extension, compared without ASCII case.
enum {
    FILETYPE_UNKNOWN = 0,
    FILETYPE_PCX = 1,
    FILETYPE_SFF = 2,
    FILETYPE_WAV = 3,
    FILETYPE_SND = 4,
    FILETYPE_MP3 = 5,
    FILETYPE_MID = 6,
    FILETYPE_MOD = 7, // mod, s3m, xm
    FILETYPE_DA = 8,
    FILETYPE_ZIP = 9,
    FILETYPE_OGG = 10,
    FILETYPE_PNG = 11
};
int GetFileType(const char *name);

// ASCII character tests: codes outside 1..127 are never classified or changed.
int IsSpaceAscii(int c);
int IsDigitAscii(int c);
// Inline: the state readers lower-case every key and name of a character's files with it.
inline int ToLowerAscii(int c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// atoi(s): a number written plainly (an optional minus sign and up to 18 digits, no blank
// before it) is read in line, anything else by atoi (a header's number is read for each group
// of a state or animation file).
int AtoiSlow(const char *s);
inline int AtoiPlain(const char *s) {
    const char *p = s + (*s == '-');
    if (*p < '0' || *p > '9') return AtoiSlow(s);
    long long v = 0;
    const char *const first = p;
    while (*p >= '0' && *p <= '9' && p - first < 18)
        v = v * 10 + (*p++ - '0');
    if (*p >= '0' && *p <= '9') return AtoiSlow(s);
    return (int)(long)(*s == '-' ? -v : v);
}

// 1 when a and b agree, ignoring ASCII case, up to the end of the shorter one.
int StrPrefixEqualNoCase(const char *a, const char *b);
// 1 when the first n characters are equal ignoring ASCII case and none is the terminator
// (a string shorter than n never matches); n <= 0 gives 1.
int StrNEqualNoCase(const char *a, const char *b, int n);
// As StrNEqualNoCase but case-sensitive.
int StrNEqual(const char *a, const char *b, int n);
// Writes source to destination with A..Z lower-cased; writes no terminator (used in place).
void StrToLowerCopy(const char *source, char *destination);
// Appends source so that destination with its terminator stays within size bytes.
void StrAppendBounded(char *destination, const char *source, int size);
// Skips ASCII blanks, copies the following run of letters, digits and '_' (at most 63
// characters, always terminated) into out; returns the characters consumed from text.
int ReadIdentifier(const char *text, char out[64]);

// Reads one line of a text file or of typed input into buf (size bytes, size > 1) without its
// line end (a carriage return before the line feed is dropped too); the rest of a longer line is
// skipped so that it cannot become the next line. 1 when a line was read, 0 at the end of the
// input (buf empty).
int ReadTextLine(char *buf, size_t size, FILE *in);

// Paths: both '/' and '\' are separators.
// name: everything after the last separator; directory: everything up to and including it.
// Either output may be null.
void SplitPath(char *name, char *directory, const char *path);
// Absolute names ("/x", "\x", "c:...") are copied unchanged; otherwise directory, a '/'
// when the directory is non-empty and does not end in a separator, then the name.
void JoinPath(const char *name, const char *directory, char *out);

// floor(x + 0.5) as an int (saturated to the int range).
int RoundToInt(float x);
// One step of the camera's smoothed approach of current toward target.
float ApproachSmooth(float current, float target, float step, float blend, float snap);

// Up to three components in a coordinate scale (a component times its scale is the value in
// reference units; scale 0 means no scale set yet) and a dimension (2 or 3). Passed by value.
struct ScaledVec {
    double x, y, z;
    double scale;
    int32_t dimension;
};
// (x, y, 0), scale 0, dimension 2.
ScaledVec ScaledVec_Set2(double x, double y);
// (x, y, 0), scale 1.0, dimension 2.
ScaledVec ScaledVec_Make2D(double x, double y);
// v expressed in scale s. A vector without a scale (or a target scale <= 0) keeps its
// components; only the scale field changes.
ScaledVec ScaledVec_Rescale(ScaledVec v, double s);
// a + d with d first expressed in a's scale; a's scale and d's dimension. When either scale
// is 0 the components are added unscaled.
ScaledVec ScaledVec_AddScaled(ScaledVec a, ScaledVec d);

// Growable array of fixed-size elements. The owner reads and writes items/count directly
// and releases it with free(array->items); free(array); after freeing what elements own.
struct GrowArray {
    void *items;
    int32_t elementSize;
    int32_t capacity;
    int32_t count;
};
// Capacity count (8 when count <= 0), zero-filled; null (out-of-memory flag set) on failure.
GrowArray *GrowArray_Create(int count, int elementSize);
// Copies one element to position count (doubling the block when full); returns element, or
// null when the block cannot grow (array unchanged, flag not set).
void *GrowArray_Push(GrowArray *array, const void *element);
