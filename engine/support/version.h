// Versions: the engine's own (what the engine prints and compares a definition's version with,
// and what pm3 writes), and the version texts of character, stage and motif definitions, packed
// from their "tarkoversion" and "versiondate" values. Used by the engine, its loaders and pm3.
#pragma once

#include <cstdint>

// Packed versions ("tarkoversion"): major in the highest byte, the first decimal digit in the
// next byte, the second in the byte below. Versions given as dates pack below 1.0.
enum : uint32_t {
    TK_VERSION_1_0 = 0x01000000u,
    TK_VERSION_1_1 = 0x01010000u,
};
// The engine's version, which a definition's tarkoversion is compared with, and its date
// (yyyymmdd, as ParseVersionTriple packs it).
enum : uint32_t { TK_ENGINE_VERSION = TK_VERSION_1_1 };
enum { TK_ENGINE_DATE = 20261201 };
// The engine's version and date as the programs print them: "1.10 (2026.12.01)".
const char *Version_EngineText(void);

// 1 when the text is not empty and holds only digits and points.
int IsVersionNumber(const char *text);
// A date yyyy,mm,dd as the decimal number yyyymmdd; 0 when the text is not three numbers.
int ParseVersionTriple(const char *text);
// Packed version code of a tarkoversion text: 1.1 gives 0x01010000, a date
// yyyy,mm,dd a value below 0x01000000; 0 when the text is not a version.
uint32_t ParseTarkoVersion(const char *text);
// As ParseTarkoVersion, but dates only up to 2009,09,00 and numbers only below 100.
uint32_t ParseTarkoVersionStrict(const char *text);
