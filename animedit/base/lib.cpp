// tovrin base services: allocation, error codes, message text, helpers.
#include "animedit/base/lib.h"

#include "animedit/tovrinplatform.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

// Common services for the library: zeroed allocation, an error code, a message buffer, and small
// file, string, path and number helpers. The out-of-memory flag, the error code and the message
// are process-wide and independent, so setting one leaves the others as they were. Lib_Fatal
// passes its text through the message buffer before it exits. The copy and path helpers write into
// buffers that the caller supplies.
int Lib_OutOfMemory = 0;

static int s_errorCode = 0;
static char s_message[LIB_MESSAGE_SIZE];

void *Lib_Calloc(size_t count, size_t size) {
    // Zero counts and sizes are raised to 1, because calloc may return null for an empty request
    // and null has to mean failure here.
    void *p = calloc(count ? count : 1, size ? size : 1);
    if (!p) Lib_OutOfMemory = 1;
    return p;
}

void Lib_Free(void *block) {
    free(block);
}

void Mem_Zero(void *block, size_t n) {
    if (block && n) memset(block, 0, n);
}

void Lib_SetError(int code) {
    s_errorCode = code;
}

int Lib_GetError() {
    return s_errorCode;
}

const char *Lib_ErrorText() {
    switch (s_errorCode) {
    case 1:
        return "Can't load fonts";
    case 2:
        return "Can't init sound";
    case 3:
        return "Can't init graphics";
    case 4:
        return "Can't change video mode";
    default:
        return "Error not defined";
    }
}

const char *Lib_Message() {
    return s_message;
}

void Lib_ClearMessage() {
    s_message[0] = 0;
}

void Lib_SetMessage(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(s_message, sizeof s_message, format, ap);
    va_end(ap);
}

void Lib_AppendMessage(const char *format, ...) {
    size_t used = strlen(s_message);
    if (used + 1 >= sizeof s_message) return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(s_message + used, sizeof s_message - used, format, ap);
    va_end(ap);
}

void Lib_Fatal(const char *text) {
    // Passing the text through "%s" keeps a percent sign in it from being read as a conversion.
    Lib_SetMessage("%s", text ? text : "Error detected.");
    Platform_MessageBox("Error message", s_message);
    exit(1);
}

int Lib_FileType(const char *path) {
    if (!path) return 0;
    size_t n = strlen(path);
    // The length test asks for at least one character before the dot: "a.pcx" gives 1, ".pcx"
    // gives 0.
    if (n >= 5 && path[n - 4] == '.') {
        static const struct {
            const char *ext;
            int type;
        } three[] = {{"pcx", 1}, {"sff", 2}, {"wav", 3}, {"snd", 4}, {"mp3", 5},
                     {"mid", 6}, {"mod", 7}, {"s3m", 7}, {"zip", 9}};
        for (const auto &e : three)
            if (Str_NEqualNoCase(path + n - 3, e.ext, 3)) return e.type;
        return 0;
    }
    if (n >= 4 && path[n - 3] == '.') {
        if (Str_NEqualNoCase(path + n - 2, "xm", 2)) return 7;
        if (Str_NEqualNoCase(path + n - 2, "da", 2)) return 8;
    }
    return 0;
}

long File_ReadU16(FILE *f) {
    int a = fgetc(f);
    int b = fgetc(f);
    if (a == EOF || b == EOF) return -1;
    return (long)a | ((long)b << 8);
}

long File_ReadU32(FILE *f) {
    long v = 0;
    for (int k = 0; k < 4; k++) {
        int c = fgetc(f);
        if (c == EOF) return -1;
        v |= (long)c << (8 * k);
    }
    return v;
}

long File_Size(FILE *f) {
    // The size is the offset at the end, so the current position is noted first and restored
    // afterwards. A stream that cannot seek gives -1.
    long at = ftell(f);
    if (at < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
    long size = ftell(f);
    fseek(f, at, SEEK_SET);
    return size;
}

bool Str_PrefixNoCase(const char *a, const char *b) {
    if (!a || !*a) return true;
    if (!b) return false;
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    return true;
}

bool Str_NEqualNoCase(const char *a, const char *b, int n) {
    if (n < 1) return true;
    for (int i = 0; i < n; i++) {
        // Testing both terminators first keeps the loop inside the shorter string. Strings that
        // end together also give false: "ab" and "ab" with n = 3.
        if (!a[i] || !b[i]) return false;
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
    }
    return true;
}

bool Str_NEqual(const char *a, const char *b, int n) {
    if (n < 1) return true;
    for (int i = 0; i < n; i++) {
        if (!a[i] || !b[i]) return false;
        if (a[i] != b[i]) return false;
    }
    return true;
}

void Str_CopyUpper(char *target, const char *source) {
    // The loop tests the character it has just copied, so the terminator is copied before it
    // stops.
    do
        *target++ = (char)toupper((unsigned char)*source);
    while (*source++);
}

bool Path_IsAbsolute(const char *path) {
    if (!path || !*path) return false;
    // path[1] can be read because path[0] is known not to be the terminator.
    return path[0] == '/' || path[0] == '\\' || path[1] == ':';
}

static void copy_cut(char *target, size_t size, const char *source, size_t n) {
    if (!target || size == 0) return;
    // One byte is kept for the terminator: eight characters cut to a size of 5 leave the first
    // four.
    if (n >= size) n = size - 1;
    memcpy(target, source, n);
    target[n] = 0;
}

const char *Path_Basename(const char *path) {
    if (!path) return "";
    const char *name = path;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

void Path_Split(const char *path, char *directory, size_t directorySize, char *name, size_t nameSize) {
    const char *base = Path_Basename(path);
    // base points into path, so the difference is the directory's length: "a/b.txt" splits into
    // "a/" and "b.txt".
    copy_cut(directory, directorySize, path, (size_t)(base - path));
    copy_cut(name, nameSize, base, strlen(base));
}

void Path_Join(char *target, size_t targetSize, const char *directory, const char *name) {
    if (!target || targetSize == 0) return;
    if (Path_IsAbsolute(name) || !directory) {
        copy_cut(target, targetSize, name, strlen(name));
        return;
    }
    size_t d = strlen(directory);
    // An empty directory gets no slash, which would turn a relative name into an absolute one.
    // "data" and "data/" both join with "a.pcx" to "data/a.pcx".
    bool slash = d > 0 && directory[d - 1] != '/' && directory[d - 1] != '\\';
    snprintf(target, targetSize, "%s%s%s", directory, slash ? "/" : "", name);
}

void Path_ToSlashes(char *target, const char *source) {
    do
        *target++ = *source == '\\' ? '/' : *source;
    while (*source++);
}

int64_t Float_Round(double x) {
    // Halves go up: 2.5 gives 3 and -2.5 gives -2.
    double r = floor(x + 0.5);
    if (std::isnan(r)) return 0;
    // The limits are tested on the double, because converting a value outside the 64-bit range is
    // undefined. 2^63 itself no longer fits, hence >=.
    if (r >= 9.2233720368547758e18) return INT64_MAX;
    if (r <= -9.2233720368547758e18) return INT64_MIN;
    return (int64_t)r;
}

void Int_Swap(int32_t *a, int32_t *b) {
    int32_t t = *a;
    *a = *b;
    *b = t;
}

int32_t Lib_Atoi(const char *text) {
    if (!text) return 0;
    errno = 0;
    // strtoll stops at the 64-bit limits, so even longer digit strings end in the clamp below:
    // "3000000000" gives 2147483647.
    long long v = strtoll(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int32_t)v;
}
