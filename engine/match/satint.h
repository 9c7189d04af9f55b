// Whole numbers from computed positions: truncated toward zero and held to the int range
// (NaN gives 0), so that no value from a definition file makes a conversion undefined.
#pragma once

#include <climits>

inline int SatTrunc(double v) {
    if (v != v) return 0;
    if (v <= -2147483648.0) return INT_MIN;
    if (v >= 2147483647.0) return INT_MAX;
    return (int)v;
}
