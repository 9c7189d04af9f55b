// TXTPARSE: reader (and, for the configuration file, writer) of text-group files, the INI-like
// text of every engine definition file:
//   [Group name]
//   key = value ; comment
// A file is loaded from a Stream into one block of cleaned lines (comments, blanks and empty
// lines removed) with a table of group headers; then groups are selected, keys looked up with
// typed getters, lines walked, and in mode 2 values replaced and the file written back with its
// layout and comments kept. Keys and group names compare without ASCII case.
//
// A handle is used by one thread at a time. The default language (TP_SetLanguage) is copied
// into each handle when it is loaded, on any thread.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "engine/support/txtcore.h"

struct Stream;

// Source-line bookkeeping of modes 1 and 2.
struct TxtParseRaw {
    int32_t *lineMap; // per kept line: index of its source line (from 0)
    char **rawLines;  // mode 2: every source line as read, without its line feed
    int32_t rawCount;
    int32_t rawCapacity;
    char bom[4];              // the byte-order mark when the file began with one, else ""
    unsigned char *rawJoined; // mode 2: 1 when a raw line continues the previous one without a
                              // line feed between them (a line longer than 16383 characters)
};

// The key index of one handle (txtparse.cpp): the keys of the lines it last searched, built on
// the first lookup there.
struct TxtParseKeyIndex;

struct TxtParse {
    int32_t *shareCount;    // handles sharing the loaded text
    char *text;             // kept lines, each terminated, then "[TPEnd]"
    int64_t sourceSize;     // size in bytes of the stream that was loaded
    int32_t groupFirstLine; // line index of the first line after the current group's header
    int32_t groupOffset;    // byte offset of that line in text
    int32_t cursor;         // line index of the next line a walk returns
    int32_t currentGroup;   // index into groups
    int32_t atGroupEnd;     // 1 when the cursor has reached a line beginning with '[' or the end
    char language[3];       // copied from the default language at load
    char **lines;           // kept lines; lines[lineCount] is the "[TPEnd]" line
    int32_t lineCount;
    int32_t *groups; // line index of each group header
    int32_t groupCount;
    TxtParseRaw *raw;           // modes 1 and 2, else null
    int64_t textCapacity;       // bytes allocated for text
    TxtParseKeyIndex *keyIndex; // made by the first key lookup, freed with the handle; null before
};

enum { TP_MODE_PLAIN = 0, TP_MODE_LINES = 1, TP_MODE_WRITE = 2 };

// Loading and freeing. Load failures set the out-of-memory flag and return null.
TxtParse *TP_Load(Stream *stream, int mode); // reads the rest of the stream; it stays open
TxtParse *TP_Open(const char *path);         // "rt", mode 0; null when it cannot be opened
TxtParse *TP_OpenEx(const char *path, int mode);
TxtParse *TP_OpenForWrite(const char *path); // mode 2
// A file's opening and loading apart (TP_OpenEx is both, with a check of the size between):
// TP_OpenText opens the regular file at path as Platform_FOpen does and gives its descriptor and
// size, or -1 (Platform_FileError says why); TP_LoadText loads it whole as TP_Load loads a file
// stream, straight from the descriptor (no stdio stream), and closes it.
int TP_OpenText(const char *path, long *size);
TxtParse *TP_LoadText(int fd, long size, int mode);
// Frees the handle record; the loaded text and tables go with the last handle sharing them.
void TP_Free(TxtParse *handle);

// Groups. Selecting sets the group fields and the cursor; a failed selection changes nothing.
int TP_FindGroup(TxtParse *handle, const char *name);      // language variant first; offset or -1
int TP_FindGroupExact(TxtParse *handle, const char *name); // offset or -1
int TP_SelectGroup(TxtParse *handle, int index);           // offset or -1
void TP_RewindGroup(TxtParse *handle);
const char *TP_FirstGroup(TxtParse *handle); // selects group 0, returns its header, or null
const char *TP_NextGroup(TxtParse *handle);  // next group's header, or null after the last
// A group's name from its header: without the brackets and the blanks before the closing one
// ("" for null).
std::string TP_GroupName(const char *header);
// Whether a group's name is `word` alone or `word` followed by a space and anything (without
// case).
bool TP_GroupNamedAs(const std::string &name, const std::string &word);
// Groups whose name begins with prefix (without case). The current group index is restored,
// the other selection fields are left at the last group: reselect before reading.
int TP_CountGroups(TxtParse *handle, const char *prefix);

// A key to look up, with the length and hash of its characters (up to the first blank, tab,
// carriage return or '=', without ASCII case) worked out once: for a literal written "key"_key,
// at compile time, so that a reader asking a group for many keys hashes none of them. A key
// holding one of those characters is searched line by line.
struct TxtKey {
    const char *text;
    uint32_t hash;
    int32_t length;
    bool plain; // nothing follows those characters: text[length] ends the key
    // Its first 16 characters as Byte gives them, in two little-endian words, zero past its
    // length: a line whose key hashes alike is told to hold it by comparing 16 bytes at once.
    uint64_t folded[2];

  private:
    // (Not an aggregate: a bare string in a table of keys is refused rather than taken for text.
    // Private: a key is made by Make, as "key"_key, or by Of, which fill in every field.)
    constexpr TxtKey(const char *t, uint32_t h, int32_t n, bool p)
        : text(t), hash(h), length(n), plain(p), folded{0, 0} {}

  public:
    // The byte a key compares by: 0 for the terminator and the characters that end a key, else
    // the byte without ASCII case.
    static constexpr unsigned char Byte(unsigned char c) {
        return (c == ' ' || c == '\t' || c == '\r' || c == '=') ? 0
               : (c >= 'A' && c <= 'Z')                         ? (unsigned char)(c + ('a' - 'A'))
                                                                : c;
    }
    // The hash takes the key's characters (Byte of each) sixteen at a time, as two little-endian
    // words with zeros past the key's end, and mixes each pair in with two multiplications; the
    // hash is the high half. A line's key is hashed a block of sixteen bytes at a time
    // (txtparse.cpp), not a character at a time. A key holds no zero byte, so the zeros after it
    // tell its length; the empty key mixes in one pair of zeros.
    static constexpr uint64_t kMulLo = 0x9E3779B97F4A7C15ull, kMulHi = 0xC2B2AE3D27D4EB4Full;
    static constexpr uint64_t Mix(uint64_t h, uint64_t lo, uint64_t hi) {
        return (h ^ lo) * kMulLo ^ hi * kMulHi;
    }
    static constexpr uint32_t Finish(uint64_t h) { return (uint32_t)(h >> 32); }
    // Byte of the characters at s from `from`, up to 16 of them and not past n, as a word pair.
    static constexpr void Words(const char *s, size_t from, size_t n, uint64_t (&w)[2]) {
        w[0] = w[1] = 0;
        for (size_t k = 0; k < 16 && from + k < n; ++k)
            w[k / 8] |= (uint64_t)Byte((unsigned char)s[from + k]) << (8 * (k % 8));
    }
    // The hash of the n key characters at s (none of them ends a key).
    static constexpr uint32_t HashOf(const char *s, size_t n) {
        uint64_t h = 0;
        size_t i = 0;
        do {
            uint64_t w[2] = {0, 0};
            Words(s, i, n, w);
            h = Mix(h, w[0], w[1]);
            i += 16;
        } while (i < n);
        return Finish(h);
    }

    // The key of the n characters at s (s[n] is its terminator).
    static constexpr TxtKey Make(const char *s, size_t n) {
        TxtKey k{s, 0, 0, false};
        size_t i = 0;
        while (i < n && Byte((unsigned char)s[i]))
            ++i;
        k.hash = HashOf(s, i);
        k.length = (int32_t)i;
        k.plain = i == n;
        Words(s, 0, i, k.folded);
        return k;
    }
    // A key made at run time (null: a key no line holds).
    static TxtKey Of(const char *s);
};

constexpr TxtKey operator""_key(const char *s, size_t n) {
    return TxtKey::Make(s, n);
}

// A bit for each hash of the keys a group's lines hold (lines without '=' or a blank after
// their key hold none): a key whose bit is clear is not in the group. And a bit for each part
// of a line's key up to a '.' ("fall." and "fall.envshake." of "fall.envshake.time"), any
// line's: a group whose lines begin with such a prefix has its bit.
struct TxtKeyFilter {
    static const int kWords = 8;
    uint64_t words[kWords];

    static unsigned Bit(uint32_t hash) { return (hash >> 20) & (kWords * 64 - 1); }
    void Add(uint32_t hash) { words[Bit(hash) / 64] |= (uint64_t)1 << (Bit(hash) % 64); }
    bool Has(uint32_t hash) const { return words[Bit(hash) / 64] >> (Bit(hash) % 64) & 1; }
    // Whether the group may hold key: false only when a lookup of key would find nothing (a key
    // with a blank or '=' in it may match a longer line key: always true).
    bool MayHold(const TxtKey &key) const { return !key.plain || Has(key.hash); }
    // Whether a line of the group may begin with prefix: false only when none does. Only a
    // prefix ending in '.' (and without a blank or '=') can be ruled out.
    bool MayHoldKeysFrom(const TxtKey &prefix) const {
        return !prefix.plain || prefix.length == 0 || prefix.text[prefix.length - 1] != '.' ||
               Has(prefix.hash);
    }
};

// Values of the current group. A successful lookup moves the cursor after the key line.
const char *TP_GetValue(TxtParse *handle, const char *key);
const char *TP_GetValue(TxtParse *handle, const TxtKey &key);
const char *TP_GetNextValue(TxtParse *handle, const char *key);
char *TP_DupString(TxtParse *handle, const char *key); // malloc'd, unquoted; null when absent
int TP_GetString(TxtParse *handle, const char *key, char *buffer, int size);
int TP_GetInt(TxtParse *handle, const char *key, int *out);
int TP_GetInt(TxtParse *handle, const TxtKey &key, int *out);
void TP_GetIntDef(TxtParse *handle, const char *key, int *out, int def);
int TP_GetFloat(TxtParse *handle, const char *key, float *out);
int TP_GetFloat(TxtParse *handle, const TxtKey &key, float *out);
void TP_GetDoubleDef(double def, TxtParse *handle, const char *key, double *out);
// Number of fields converted from the key's value, 0 when absent. Formats hold conversions
// (%d %i %o %u %x %e %f %g %c %s %ld %lu %le %lf %lg, optionally with a width; give %s a
// width), commas and blanks: "%i,%i", "%f, %f, %f".
int TP_GetTuple(TxtParse *handle, const char *key, const char *format, ...);
int TP_GetTuple(TxtParse *handle, const TxtKey &key, const char *format, ...);
int TP_ScanTuple(const char *text, const char *format, ...);
int TP_VScanTuple(const char *text, const char *format, va_list args);
// The rules of the text-group core (txtcore.h) that the engine's files are read and their tuples
// scanned with.
extern const struct TxtRules kEngineTextRules;
extern const struct TxtScanRules kEngineTupleRules;
// Removes enclosing double quotes and resolves the escapes; 1 when it did, 0 otherwise.
int TP_Unquote(char *text);

// Line walks of the current group.
const char *TP_FirstLine(TxtParse *handle);
const char *TP_NextLine(TxtParse *handle);
// Whether line i is still in the current group as TP_FirstLine and TP_NextLine walk it, for a
// walk over handle->lines that counts up from handle->groupFirstLine without the cursor: the
// first line that ends the group ends the walk.
inline bool TP_InGroupWalk(const TxtParse *handle, int i) {
    return i >= 0 && i < handle->lineCount && !TxtCore_EndsGroup(handle->lines[i], kEngineTextRules);
}
const char *TP_PrevLine(TxtParse *handle);
// Splits the line at the cursor into key and value (256 bytes each).
int TP_NextKeyValue(TxtParse *handle, char *key, char *value);

// The key search behind TP_GetValue, TP_GetNextValue, TP_FindKeyLine and TP_SetValue: the index
// of the first line from line `from` up to the group's end (a line beginning with '[', or the
// end of the lines) that holds key, or -1. Moves no cursor. The keys of the part searched are
// indexed on its first search, so that a reader asking a group for many keys does not scan
// its lines once per key; the answers are those of a plain scan, line by line.
int TP_SearchKey(TxtParse *handle, int from, const char *key);
// The key filter of the current group (its lines from the first), into *out: a reader asking
// the group for many keys tells those it does not hold without a search. 1, or 0 (*out
// unchanged) when there is none: a test's search is set (see below), or memory ran out.
int TP_GetKeyFilter(TxtParse *handle, TxtKeyFilter *out);
// For tests: replaces the search above for every handle (null: the parser's own again), e.g.
// with a plain scan to compare a whole load against.
typedef int (*TP_KeySearchFn)(TxtParse *handle, int from, const char *key);
void TP_SetKeySearch(TP_KeySearchFn search);

// Source lines and write-back.
int TP_RawLineIndex(int lineIndex, TxtParse *handle);
int TP_FindKeyLine(TxtParse *handle, const char *key);
// Replaces the value of an existing key of the current group in the raw lines (mode 2):
// 1 done, 0 key absent or out of memory, -1 no raw lines or no '=' on the source line.
int TP_SetValue(TxtParse *handle, const char *key, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// Writes the byte-order mark and the raw lines (mode 2) to path; the old file is replaced only
// once the new one is complete. The file is the program's own (the engine's settings): no link at
// path is followed, and a link, a file with other names or anything but a regular file there is
// refused (SafeOutput_OpenOwn). The file written back is the one read: path is found as a reader
// finds it (in any letter case). 1, or 0 with the reason in Platform_FileError.
int TP_WriteFile(TxtParse *handle, const char *path);

// Languages: two-letter codes. The default language applies to handles loaded afterwards.
void TP_SetLanguage(const char *code);
int SetEngineLanguage(const char *text);
// The engine's language ("" when none), copied into out (3 bytes).
void GetEngineLanguage(char out[3]);
