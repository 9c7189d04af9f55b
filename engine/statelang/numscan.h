// State language: reading decimal numbers of state files without the C library's general
// converters where the answer is certain to be the same.
//
// Most numbers of a state file are short decimals ("2.5", "-0.15", "1e3"). Their double is
// exact to work out with one multiplication or division of two exactly held doubles (at most
// 2^53 and a power of ten up to 1e22): IEEE arithmetic rounds that one step correctly, as
// strtod rounds. Anything else (longer digit runs, large exponents, hexadecimal, inf, nan, a
// sign and nothing after it) is left to strtod / strtoll by the caller.
#ifndef TK_STATELANG_NUMSCAN_H
#define TK_STATELANG_NUMSCAN_H

#include <cstdint>

// The decimal at s, read as strtod reads "[+-]digits[.digits][(e|E)[+-]digits]" (no blanks
// skipped): 1 with *out the double strtod gives and *end where strtod stops, or 0 when the text
// is not of that form or not certain to convert exactly (the caller then calls strtod). Only
// for a decimal point of '.', which the caller checks when the locale may differ.
int Num_ScanDouble(const char *s, double *out, const char **end);
// The decimal integer at s, as strtoll(s, end, 10) reads "[+-]digits": 1 with *out and *end,
// or 0 when the text is not of that form or has more than 18 digits (strtoll then decides).
int Num_ScanLong(const char *s, long long *out, const char **end);
// Whether strtod of the running thread's locale takes '.' as the decimal point.
bool Num_DecimalPointIsDot();

#endif
