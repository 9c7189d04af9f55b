// Version texts of character and motif definitions: packed version codes of
// "tarkoversion" and "versiondate" values. Used by the runtime and the character loader.
#pragma once

#include <cstdint>

// 1 when the text is not empty and holds only digits and points.
int IsVersionNumber(const char *text);
// A date yyyy,mm,dd as the decimal number yyyymmdd; 0 when the text is not three numbers.
int ParseVersionTriple(const char *text);
// Packed version code of a tarkoversion text: 1.1 gives 0x01010000, a date
// yyyy,mm,dd a value below 0x01000000; 0 when the text is not a version.
uint32_t ParseTarkoVersion(const char *text);
// As ParseTarkoVersion, but dates only up to 2009,09,00 and numbers only below 100.
uint32_t ParseTarkoVersionStrict(const char *text);
