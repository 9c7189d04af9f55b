// Decimal numbers of state files (see numscan.h).
#include "engine/statelang/numscan.h"

#include <float.h>
#include <langinfo.h>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Every power of ten a double holds exactly.
const double kExactTens[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

int Num_ScanDouble(const char *s, double *out, const char **end) {
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
    // arithmetic in a wider precision would round twice: strtod decides
    (void)s, (void)out, (void)end;
    return 0;
#endif
    const char *p = s;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // strtod reads "0x..." as hexadecimal
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return 0;
    uint64_t mantissa = 0;
    int digits = 0;   // significant digits in the mantissa
    int exponent = 0; // of ten, for the digits after the point
    bool any = false;
    for (; IsDigit(*p); ++p) {
        any = true;
        if (mantissa == 0 && *p == '0') continue;
        if (++digits > 19) return 0;
        mantissa = mantissa * 10 + (uint64_t)(*p - '0');
    }
    if (*p == '.') {
        ++p;
        for (; IsDigit(*p); ++p) {
            any = true;
            --exponent;
            if (mantissa == 0 && *p == '0') continue;
            if (++digits > 19) return 0;
            mantissa = mantissa * 10 + (uint64_t)(*p - '0');
        }
    }
    if (!any) return 0;
    if (*p == 'e' || *p == 'E') {
        // an exponent counts only with a digit in it
        const char *q = p + 1;
        bool expNegative = false;
        if (*q == '+' || *q == '-') expNegative = *q++ == '-';
        if (IsDigit(*q)) {
            int e = 0;
            for (; IsDigit(*q); ++q)
                if (e < 100000) e = e * 10 + (*q - '0');
            exponent += expNegative ? -e : e;
            p = q;
        }
    }
    double d;
    if (mantissa == 0) {
        d = 0.0;
    } else {
        if (mantissa > (uint64_t)1 << 53) return 0;
        if (exponent < -22 || exponent > 22) return 0;
        d = (double)mantissa;
        if (exponent > 0)
            d *= kExactTens[exponent];
        else if (exponent < 0)
            d /= kExactTens[-exponent];
    }
    *out = negative ? -d : d;
    *end = p;
    return 1;
}

int Num_ScanLong(const char *s, long long *out, const char **end) {
    const char *p = s;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!IsDigit(*p)) return 0;
    long long v = 0;
    int digits = 0;
    for (; IsDigit(*p); ++p) {
        if (++digits > 18) return 0;
        v = v * 10 + (*p - '0');
    }
    *out = negative ? -v : v;
    *end = p;
    return 1;
}

bool Num_DecimalPointIsDot() {
    const char *point = nl_langinfo(RADIXCHAR);
    return point && point[0] == '.' && point[1] == 0;
}
