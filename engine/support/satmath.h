// Whole-number arithmetic held to the int range: sums, differences and products of numbers that
// come from content (life, damage, power, positions, counts) saturate instead of overflowing,
// and real numbers become whole ones truncated toward zero within the range (NaN gives 0):
// SatTrunc into an int, SatTrunc64 into 64 bits. A real from content goes to a whole number
// through them, never a plain cast (which is undefined for a value the type cannot hold).
#pragma once

#include <climits>
#include <cstdint>

inline int SatInt(int64_t v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}
inline int SatAdd(int a, int b) {
    return SatInt((int64_t)a + b);
}
inline int SatSub(int a, int b) {
    return SatInt((int64_t)a - b);
}
inline int SatMul(int a, int b) {
    return SatInt((int64_t)a * b);
}
inline int SatNeg(int a) {
    return SatInt(-(int64_t)a);
}
inline int SatTrunc(double v) {
    if (v != v) return 0;
    if (v <= -2147483648.0) return INT_MIN;
    if (v >= 2147483647.0) return INT_MAX;
    return (int)v;
}
inline int64_t SatTrunc64(double v) {
    if (v != v) return 0;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    if (v >= 9223372036854775808.0) return INT64_MAX;
    return (int64_t)v;
}
