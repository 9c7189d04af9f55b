/*
 * Gives other modules small helpers built on the C library, for memory, text, paths, rounding,
 * scaled vectors and a growable array. Text and path results go into buffers the caller supplies,
 * while Mem_Calloc and GrowArray_Create hand out heap blocks that the caller frees. The state
 * shared between calls is the out-of-memory flag, raised by Mem_Calloc and JoinPath when an
 * allocation fails; the failing call also shows it by a null pointer or an empty path. Case
 * folding goes through ToLowerAscii, so it does not depend on the locale.
 */
#include "engine/support/util.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

std::atomic<int> g_OutOfMemory{0};

void SetOutOfMemory(void) {
    g_OutOfMemory = 1;
}

void *Mem_Calloc(int count, int size) {
    // Tested before the casts: a negative int turned into size_t would ask for a huge block.
    if (count < 0 || size < 0) {
        SetOutOfMemory();
        return nullptr;
    }
    size_t total = (size_t)count * (size_t)size;
    // calloc may return null for a size of 0, so at least one byte is requested and null can only
    // mean failure.
    void *p = calloc(total ? total : 1, 1);
    if (!p) SetOutOfMemory();
    return p;
}

// want must be lower case, since only ext is folded. A shorter ext fails at its terminator, and
// the last test rejects a longer one.
static int ExtEquals(const char *ext, const char *want) {
    for (; *want; ++ext, ++want)
        if (ToLowerAscii((unsigned char)*ext) != *want) return 0;
    return *ext == 0;
}

int GetFileType(const char *name) {
    if (!name) return FILETYPE_UNKNOWN;
    size_t len = strlen(name);
    // At least one character must precede the point: "a.png" has length 5 and matches, ".png"
    // alone stays unknown.
    if (len > 4 && name[len - 4] == '.') {
        static const struct {
            const char *ext;
            int code;
        } three[] = {{"pcx", FILETYPE_PCX}, {"png", FILETYPE_PNG}, {"sff", FILETYPE_SFF},
                     {"wav", FILETYPE_WAV}, {"snd", FILETYPE_SND}, {"ogg", FILETYPE_OGG},
                     {"mp3", FILETYPE_MP3}, {"mid", FILETYPE_MID}, {"mod", FILETYPE_MOD},
                     {"s3m", FILETYPE_MOD}, {"zip", FILETYPE_ZIP}};
        for (const auto &e : three)
            if (ExtEquals(name + len - 3, e.ext)) return e.code;
    }
    if (len > 3 && name[len - 3] == '.') {
        if (ExtEquals(name + len - 2, "xm")) return FILETYPE_MOD;
        if (ExtEquals(name + len - 2, "da")) return FILETYPE_DA;
    }
    return FILETYPE_UNKNOWN;
}

int IsSpaceAscii(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int IsDigitAscii(int c) {
    return c >= '0' && c <= '9';
}

int StrPrefixEqualNoCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (ToLowerAscii((unsigned char)*a) != ToLowerAscii((unsigned char)*b)) return 0;
    return 1;
}

int StrNEqualNoCase(const char *a, const char *b, int n) {
    for (int i = 0; i < n; ++i) {
        // Stopping at either terminator keeps the loop inside both strings when n is larger than
        // their length.
        if (!a[i] || !b[i]) return 0;
        if (ToLowerAscii((unsigned char)a[i]) != ToLowerAscii((unsigned char)b[i])) return 0;
    }
    return 1;
}

int StrNEqual(const char *a, const char *b, int n) {
    for (int i = 0; i < n; ++i) {
        if (!a[i] || !b[i]) return 0;
        if (a[i] != b[i]) return 0;
    }
    return 1;
}

void StrToLowerCopy(const char *source, char *destination) {
    for (; *source; ++source, ++destination)
        *destination = (char)ToLowerAscii((unsigned char)*source);
}

void StrAppendBounded(char *destination, const char *source, int size) {
    if (size <= 0) return;
    size_t len = strnlen(destination, (size_t)size);
    // strnlen gives size when destination has no terminator within its bounds; that case and a
    // full buffer both leave it unchanged.
    if (len + 1 >= (size_t)size) return;
    // One byte is kept for the terminator: size 8 with "abcde" leaves room for 2, so appending
    // "xyz" gives "abcdexy".
    size_t room = (size_t)size - len - 1;
    size_t n = strnlen(source, room);
    memcpy(destination + len, source, n);
    destination[len + n] = 0;
}

static int IsIdentChar(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigitAscii(c) || c == '_';
}

int ReadTextLine(char *buf, size_t size, FILE *in) {
    if (!fgets(buf, (int)size, in)) {
        // fgets leaves the buffer as it was at the end of input, so it is emptied here.
        buf[0] = 0;
        return 0;
    }
    size_t n = strlen(buf);
    if (n > 0 && buf[n - 1] == '\n') {
        buf[--n] = 0;
    } else if (!feof(in)) {
        // (at the end of typed input a further read would wait for more)
        int c;
        // Also reached by a line of exactly size - 1 characters, where just the line feed is left
        // to drop.
        while ((c = fgetc(in)) != EOF && c != '\n') {
        }
    }
    if (n > 0 && buf[n - 1] == '\r') buf[--n] = 0;
    return 1;
}

int ReadIdentifier(const char *text, char out[64]) {
    int i = 0;
    while (IsSpaceAscii((unsigned char)text[i]))
        ++i;
    int n = 0;
    while (IsIdentChar((unsigned char)text[i])) {
        // Characters past the 63rd are dropped but still consumed, so the caller never resumes in
        // the middle of a word. Blanks count too: " walk=" returns 5.
        if (n < 63) out[n++] = text[i];
        ++i;
    }
    out[n] = 0;
    return i;
}

static int IsSep(char c) {
    return c == '/' || c == '\\';
}

void SplitPath(char *name, char *directory, const char *path) {
    const char *last = nullptr;
    for (const char *p = path; *p; ++p)
        if (IsSep(*p)) last = p;
    if (!last) {
        if (name) memmove(name, path, strlen(path) + 1);
        if (directory) directory[0] = 0;
        return;
    }
    // Counts the separator: "a/b.txt" gives 2, so directory becomes "a/" and name "b.txt".
    size_t dirLen = (size_t)(last - path) + 1;
    // Copy the name first: the directory output may alias the path.
    if (name) memmove(name, last + 1, strlen(last + 1) + 1);
    if (directory) {
        memmove(directory, path, dirLen);
        directory[dirLen] = 0;
    }
}

void JoinPath(const char *name, const char *directory, char *out) {
    // name[0] is tested first so that name[1] is not read past the end of an empty name.
    if (IsSep(name[0]) || (name[0] && name[1] == ':') || !directory || !directory[0]) {
        memmove(out, name, strlen(name) + 1);
        return;
    }
    size_t dl = strlen(directory), nl = strlen(name);
    int addSep = !IsSep(directory[dl - 1]);
    // Built in a temporary so that out may alias either input.
    char *tmp = (char *)malloc(dl + nl + 2);
    if (!tmp) {
        SetOutOfMemory();
        out[0] = 0;
        return;
    }
    memcpy(tmp, directory, dl);
    // dl grows with the separator, so the two copies below use the right offset and length.
    if (addSep) tmp[dl++] = '/';
    memcpy(tmp + dl, name, nl + 1);
    memcpy(out, tmp, dl + nl + 1);
    free(tmp);
}

int RoundToInt(float x) {
    // Halves round upward: 2.5 gives 3, -2.5 gives -2. Adding in double keeps a float just below
    // 0.5 from being rounded up to 1.
    double r = floor((double)x + 0.5);
    // NaN alone differs from itself. It and the range limits are handled before the cast, which is
    // undefined for values an int cannot hold.
    if (!(r == r)) return 0;
    if (r >= (double)INT_MAX) return INT_MAX;
    if (r <= (double)INT_MIN) return INT_MIN;
    return (int)r;
}

float ApproachSmooth(float current, float target, float step, float blend, float snap) {
    float g = current;
    // A step longer than the remaining distance lands on target instead of passing it; sign is
    // then 0.
    if (step > fabsf(target - current)) g = target;
    float diff = target - g;
    float sign = diff > 0 ? 1.0f : (diff < 0 ? -1.0f : 0.0f);
    float m = g + step * sign;
    // blend 1 keeps the plain step, blend 0 jumps to target. From 0 toward 10 with step 2 and
    // blend 0.5, m is 2 and h is 1 + 5 = 6.
    float h = (float)(m * blend) + (float)(target * (1.0f - blend));
    if (snap > fabsf(target - h)) return target;
    return h;
}

ScaledVec ScaledVec_Set2(double x, double y) {
    return ScaledVec{x, y, 0.0, 0.0, 2};
}

ScaledVec ScaledVec_Make2D(double x, double y) {
    return ScaledVec{x, y, 0.0, 1.0, 2};
}

ScaledVec ScaledVec_Rescale(ScaledVec v, double s) {
    if (v.scale != 0.0 && s > 0.0) {
        // Keeps component times scale constant: 10 at scale 2 becomes 20 at scale 1.
        double k = v.scale / s;
        v.x *= k;
        v.y *= k;
        v.z *= k;
    }
    v.scale = s;
    return v;
}

ScaledVec ScaledVec_AddScaled(ScaledVec a, ScaledVec d) {
    // Brings d into a's scale: 4 at scale 1 adds 2 to a vector at scale 2.
    double k = (a.scale != 0.0 && d.scale != 0.0) ? d.scale / a.scale : 1.0;
    ScaledVec r;
    r.x = a.x + d.x * k;
    r.y = a.y + d.y * k;
    r.z = a.z + d.z * k;
    r.scale = a.scale;
    r.dimension = d.dimension;
    return r;
}

GrowArray *GrowArray_Create(int count, int elementSize) {
    if (count <= 0) count = 8;
    if (elementSize <= 0) elementSize = 1;
    GrowArray *a = (GrowArray *)Mem_Calloc(1, sizeof(GrowArray));
    if (!a) return nullptr;
    a->items = Mem_Calloc(count, elementSize);
    if (!a->items) {
        free(a);
        return nullptr;
    }
    a->elementSize = elementSize;
    a->capacity = count;
    a->count = 0;
    return a;
}

void *GrowArray_Push(GrowArray *array, const void *element) {
    if (!array || !element) return nullptr;
    if (array->count >= array->capacity) {
        // Doubling a larger capacity would overflow int32_t.
        if (array->capacity > INT_MAX / 2) return nullptr;
        int32_t newCap = array->capacity * 2;
        size_t bytes = (size_t)newCap * (size_t)array->elementSize;
        // Kept in p until checked, since a failed realloc leaves the old block valid and still
        // owned by the array. element must not point into items, which may move here.
        void *p = realloc(array->items, bytes);
        if (!p) return nullptr;
        // realloc does not clear the added half; this keeps unused slots zero, as GrowArray_Create
        // left them.
        memset((char *)p + (size_t)array->capacity * array->elementSize, 0,
               (size_t)(newCap - array->capacity) * array->elementSize);
        array->items = p;
        array->capacity = newCap;
    }
    memcpy((char *)array->items + (size_t)array->count * array->elementSize, element,
           (size_t)array->elementSize);
    array->count++;
    // The caller's own pointer, not the address of the stored copy.
    return (void *)element;
}

int AtoiSlow(const char *s) {
    return atoi(s);
}
