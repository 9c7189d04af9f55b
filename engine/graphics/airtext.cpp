// Lines of animation text (see airtext.h).
#include "engine/graphics/airtext.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}
// strchr(s, c) for a c that is not the terminator, in line: the fields of a frame or box line
// are a few characters long, shorter than a call costs.
const char *FindChar(const char *s, char c) {
    for (; *s; ++s)
        if (*s == c) return s;
    return nullptr;
}
bool StartsNoCase(const char *text, const char *word) {
    for (; *word; ++text, ++word)
        if (Lower(*text) != *word) return false;
    return true;
}

int32_t HoldInt(long long v) {
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL - 1) return -2147483647 - 1;
    return (int32_t)v;
}

// The digits of a plain decimal field at p (an optional sign, then 1 to 15 digits that no
// digit follows) into *v, *end after them; false for anything else (blanks first, no digits,
// more digits), which the library's conversion reads. Every frame line holds several such
// fields: reading them here gives the library's value without its cost.
inline bool PlainDigits(const char *p, long long *v, const char **end) {
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    unsigned digit = (unsigned char)*p - '0';
    if (digit > 9) return false;
    // the first digit read, up to 14 more; a sixteenth goes to the library
    const char *const last = p + 14;
    long long n = digit;
    while ((digit = (unsigned char)*++p - '0') <= 9) {
        if (p > last) return false;
        n = n * 10 + digit;
    }
    *v = negative ? -n : n;
    *end = p;
    return true;
}

// Int of a field that PlainDigits does not read: the library's conversion.
__attribute__((noinline)) int32_t LibraryInt(const char *p, const char **end) {
    char *le = nullptr;
    const long long v = strtoll(p, &le, 10);
    if (end) *end = le;
    return HoldInt(v);
}

// A whole number of a field (0 when it has none), held within the int range. In line: an
// animation file's lines hold thousands of numbers.
inline int32_t Int(const char *p, const char **end = nullptr) {
    long long v;
    const char *e;
    if (PlainDigits(p, &v, &e)) {
        if (end) *end = e;
        return HoldInt(v);
    }
    return LibraryInt(p, end);
}

// A real number of a field (0 when it has none), held within the float range.
float Real(const char *p) {
    long long whole;
    const char *e;
    // A whole number of at most 15 digits is exactly its double; a point, an exponent or a
    // hexadecimal mark after the digits goes to the library.
    if (PlainDigits(p, &whole, &e) && *e != '.' && *e != 'e' && *e != 'E' && *e != 'x' && *e != 'X') {
        // -0 stays a negative zero, as the library reads it
        return *p == '-' && whole == 0 ? -0.0f : (float)(double)whole;
    }
    double v = strtod(p, nullptr);
    if (!(v == v)) return 0.0f;
    if (v > 3.0e38) v = 3.0e38;
    if (v < -3.0e38) v = -3.0e38;
    return (float)v;
}

// The digits of a blend factor from p (a digit); *end after them.
int32_t Factor(const char *p, const AirRules &rules, const char **end) {
    int64_t v = 0;
    for (; IsDigit(*p); ++p) {
        if (rules.factorStop > 0) {
            if (v < rules.factorStop) v = v * 10 + (*p - '0');
        } else if (v < 2147483647) {
            v = v * 10 + (*p - '0');
            if (v > 2147483647) v = 2147483647;
        }
    }
    *end = p;
    return (int32_t)v;
}

int Flip(const char *f) {
    int flip = 0;
    for (; *f && *f != ','; ++f) {
        if (Lower(*f) == 'h') flip |= AIR_FLIP_H;
        if (Lower(*f) == 'v') flip |= AIR_FLIP_V;
    }
    return flip;
}

void Blend(const char *f, const AirRules &rules, AirFrame *out) {
    const char *q = f;
    if (!rules.blendLetterFirst)
        while (*q && Lower(*q) != 'a' && Lower(*q) != 's')
            ++q;
    const char c = Lower(*q);
    if (c == 's') {
        out->blend = AIR_BLEND_SUB;
        return;
    }
    if (c != 'a') return;
    if (q[1] == '1') {
        out->blend = AIR_BLEND_ADD1;
        return;
    }
    if (Lower(q[1]) != 's') {
        out->blend = AIR_BLEND_ADD;
        return;
    }
    out->blend = AIR_BLEND_ADDALPHA;
    q += 2;
    const bool source = IsDigit(*q);
    if (source) out->source = Factor(q, rules, &q);
    if (Lower(*q) == 'd' && (source || !rules.destAfterSource) && IsDigit(q[1]))
        out->dest = Factor(q + 1, rules, &q);
}

} // namespace

int Air_StartsElement(const char *line) {
    return IsDigit(line[0]) || line[0] == '-';
}

int Air_IsElementLine(const char *line) {
    return Air_StartsElement(line) || (Lower(line[0]) == 'l' && IsDigit(line[1]));
}

int Air_ReadFrame(const char *line, const AirRules &rules, AirFrame *out) {
    std::memset(out, 0, sizeof *out);
    out->source = out->dest = -1;
    const char *p = line;
    while (*p && !IsDigit(*p) && *p != '-')
        ++p;
    if (!*p) return 0;
    const int most = rules.maxFields < AIR_FIELDS_MAX ? rules.maxFields : AIR_FIELDS_MAX;
    const char *field[AIR_FIELDS_MAX];
    int n = 0;
    while (n < most) {
        while (IsBlank(*p))
            ++p;
        if (!*p && !rules.emptyLastField) break;
        if (!*p || *p == ',') out->blank |= 1 << n;
        field[n++] = p;
        const char *comma = FindChar(p, ',');
        if (!comma) break;
        p = comma + 1;
    }
    out->fields = n;
    auto offset = [&](const char *f) {
        if (rules.offsetLimit <= 0) return Real(f);
        const int32_t v = Int(f), limit = rules.offsetLimit;
        return (float)(v > limit ? limit : v < -limit ? -limit : v);
    };
    if (n > 0) out->group = Int(field[0]);
    if (n > 1) out->number = Int(field[1]);
    if (n > 2) out->x = offset(field[2]);
    if (n > 3) out->y = offset(field[3]);
    if (n > 4) out->ticks = Int(field[4]);
    if (n > 5) out->flip = Flip(field[5]);
    if (n > 6) Blend(field[6], rules, out);
    if (n > 7) out->scaleX = Real(field[7]);
    if (n > 8) out->scaleY = Real(field[8]);
    if (n > 9) out->angle = Real(field[9]);
    return n;
}

int Air_BoxHeader(const char *line, int *isDefault) {
    if (!StartsNoCase(line, "clsn") || (line[4] != '1' && line[4] != '2')) return 0;
    if (isDefault) *isDefault = Lower(line[5]) == 'd';
    return line[4] - '0';
}

int32_t Air_BoxCount(const char *line, const AirRules &rules) {
    if (!line || std::strlen(line) < 6) return -1;
    const char *colon = std::strchr(line + 5, ':');
    if (!colon) return -1;
    const char *p = colon + 1;
    while (rules.anyBlankBeforeCount ? IsBlank(*p) : (*p == ' ' || *p == '\t' || *p == '\r'))
        ++p;
    if (!IsDigit(*p)) return -1;
    return Int(p);
}

int Air_ReadBox(const char *line, int32_t box[4]) {
    // "clsn" and at least one character more, then an '=' after the fifth character
    if (!line || !StartsNoCase(line, "clsn") || !line[4]) return 0;
    const char *p = FindChar(line + 5, '=');
    if (!p) return 0;
    for (int i = 0; i < 4; ++i) {
        while (*p && !IsDigit(*p) && *p != '-')
            ++p;
        if (!*p) return 0;
        box[i] = Int(p, &p); // a lone minus sign reads as 0
        if (i < 3) {
            p = FindChar(p, ',');
            if (!p) return 0;
        }
    }
    if (box[2] < box[0]) std::swap(box[0], box[2]);
    if (box[3] < box[1]) std::swap(box[1], box[3]);
    return 1;
}
