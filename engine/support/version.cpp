// Version texts (see version.h).
#include "engine/support/version.h"

#include <cstdio>
#include <cstring>

#include "engine/support/util.h"

// The text is built once, on the first call, and stays valid until the program ends, so callers
// must not free it.
const char *Version_EngineText(void) {
    struct Text {
        char s[32];
    };
    static const Text text = [] {
        Text t;
        std::snprintf(t.s, sizeof t.s, "%u.%u%u (%i.%02i.%02i)", (unsigned)(TK_ENGINE_VERSION >> 24),
                      (unsigned)(TK_ENGINE_VERSION >> 16) & 0xffu, (unsigned)(TK_ENGINE_VERSION >> 8) & 0xffu,
                      TK_ENGINE_DATE / 10000, TK_ENGINE_DATE / 100 % 100, TK_ENGINE_DATE % 100);
        return t;
    }();
    return text.s;
}

int IsVersionNumber(const char *text) {
    if (!text || !*text) return 0;
    for (const char *p = text; *p; ++p)
        if (!IsDigitAscii((unsigned char)*p) && *p != '.') return 0;
    return 1;
}

// Decimal fields: dates are written with leading zeros ("2009,09,01"), which
// an octal-aware reading would cut at the 9.
int ParseVersionTriple(const char *text) {
    int a, b, c;
    if (!text || std::sscanf(text, "%d,%d,%d", &a, &b, &c) != 3) return 0;
    // "2009,09,01" becomes 20090000 + 900 + 1 = 20090901. Summing in long long lets the next line
    // test the range before narrowing.
    long long v = (long long)a * 10000 + (long long)b * 100 + c;
    if (v > 0x7FFFFFFF || v < -0x7FFFFFFF) return 0;
    return (int)v;
}

// Digits of a.bc read from the text itself, so that 1.15 keeps its 5 (a
// double would hold it as 1.1499...).
static int ParseVersionDigits(const char *text, long *major, int *d1, int *d2) {
    long a = 0;
    const char *p = text;
    int digits = 0;
    while (IsDigitAscii((unsigned char)*p)) {
        // Further digits are skipped once a has nine, so a long run cannot overflow a 32-bit long.
        if (a < 100000000) a = a * 10 + (*p - '0');
        ++p;
        ++digits;
    }
    int b = 0, c = 0;
    if (*p == '.') {
        ++p;
        // A missing decimal counts as 0, so "1.1" and "1.10" read alike; digits after the second
        // are ignored.
        if (IsDigitAscii((unsigned char)*p)) b = *p++ - '0';
        if (IsDigitAscii((unsigned char)*p)) c = *p++ - '0';
        while (IsDigitAscii((unsigned char)*p))
            ++p;
    }
    // A second point ends the number the way the C library's reading does.
    *major = a;
    *d1 = b;
    *d2 = c;
    return digits > 0 || p != text;
}

// The lowest byte stays 0: 1, 1, 5 pack to 0x01010500.
static uint32_t PackVersion(long a, int b, int c) {
    return ((uint32_t)((a << 16) | (b << 8) | c)) << 8;
}

uint32_t ParseTarkoVersion(const char *text) {
    if (!text) return 0;
    if (std::strchr(text, ',')) {
        int v = ParseVersionTriple(text);
        // 16777216 is 0x01000000, the code of version 1.0. Subtracting it puts 2009,09,01 at
        // 3313685, below that version.
        if (v > 16777216) return (uint32_t)(v - 16777216);
        return 0;
    }
    if (!IsVersionNumber(text)) return 0;
    long a;
    int b, c;
    ParseVersionDigits(text, &a, &b, &c);
    // The mask keeps the major number within its byte, so 256 wraps to 0.
    return PackVersion(a & 0xFF, b, c);
}

uint32_t ParseTarkoVersionStrict(const char *text) {
    if (!text) return 0;
    if (std::strchr(text, ',')) {
        int v = ParseVersionTriple(text);
        // The lower bound makes the smallest accepted date give 1, leaving 0 to mean failure.
        if (v >= 16777217 && v <= 20090900) return (uint32_t)(v - 16777216);
        return 0;
    }
    if (!IsVersionNumber(text)) return 0;
    long a;
    int b, c;
    ParseVersionDigits(text, &a, &b, &c);
    // Large major numbers are refused here rather than wrapped, so PackVersion needs no mask.
    if (a >= 100) return 0;
    return PackVersion(a, b, c);
}
