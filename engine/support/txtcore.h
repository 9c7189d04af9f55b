// The core of the text-group parsers: how the lines of a text-group file become its kept lines
// and group headers (comments, blanks and empty lines dropped; the source lines kept for
// write-back), what a group header, a key of a line and a line's value are, and the tuple
// scanner of the values.
//
// The engine's TXTPARSE (txtparse.h) and tovrin's text groups (animedit/base/textgroups.h) are
// handles over this core: each keeps its own record and functions, and where the two programs
// differ (how long a piece of a line is, whether a line that is only a key holds it, what ends a
// group, how the scanner counts and what it does with a format it does not know) the difference
// is a field of TxtRules or TxtScanRules.
#ifndef TK_ENGINE_SUPPORT_TXTCORE_H
#define TK_ENGINE_SUPPORT_TXTCORE_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

// A blank within a line of a text-group file: space, tab or a carriage return left by a CRLF end.
inline bool TxtCore_IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

struct TxtRules {
    int pieceSize;           // lines are read in pieces of at most this many characters, each a line
    int crlfOneLine;         // a piece ending in a carriage return and a lone line feed after it are one line
    int64_t maxSource;       // a larger source is refused (0: no limit)
    int keyAloneMatches;     // a line that is the key alone holds it (else '=' or a blank must follow)
    int anyBracketEndsGroup; // a line beginning with '[' ends a group (else only a group header)
};

// The next piece of the source into buf (at most size - 1 characters and a terminator; a piece
// ends after a line feed), or null at the end.
typedef char *(*TxtGetsFn)(char *buf, int size, void *user);

// The bytes of zeros after a loaded text's "[TPEnd]" (within its capacity): sixteen bytes can be
// read at once from the start of any of its lines.
const int kTxtTextPadding = 16;

// What a load made. The caller owns the blocks (malloc'd) and frees them with TxtCore_Free
// unless it takes them over.
struct TxtLoaded {
    char *text;           // kept lines, each terminated, then "[TPEnd]" and kTxtTextPadding zeros
    int64_t textSize;     // bytes of text in use, "[TPEnd]" and its terminator included
    int64_t textCapacity; // bytes allocated
    char **lines;         // lineCount + 1 entries: lines[lineCount] is "[TPEnd]"
    int32_t lineCount;
    int32_t *groups; // line index of each group header
    int32_t groupCount;
    int32_t *lineMap;         // keepMap: per kept line the index of its source piece
    char **rawLines;          // keepRaw: every source piece, without its line feed
    unsigned char *rawJoined; // keepRaw: 1 when a piece continues the one before (a long line)
    int32_t rawCount;
};

// Reads the whole source. sizeHint sizes the text block (the bytes the source holds; more is
// taken). 1, or 0 when memory runs out or the source is larger than the rules take (nothing is
// left allocated then).
int TxtCore_Load(TxtGetsFn gets, void *user, int64_t sizeHint, const TxtRules &rules, int keepMap,
                 int keepRaw, TxtLoaded *out);
// The same over a block already in memory (size bytes at data, left unchanged): its pieces are
// the ones a line reader would give (crEndsLine: a carriage return ends a line too, as in a
// memory stream).
int TxtCore_LoadBlock(const char *data, int64_t size, int crEndsLine, const TxtRules &rules, int keepMap,
                      int keepRaw, TxtLoaded *out);
void TxtCore_Free(TxtLoaded *loaded);

// A group header: "[...]" of two characters or more.
bool TxtCore_IsHeader(const char *line);
// Whether the line ends the group a walk is in.
inline bool TxtCore_EndsGroup(const char *line, const TxtRules &rules) {
    return rules.anyBracketEndsGroup ? line[0] == '[' : TxtCore_IsHeader(line);
}
// Whether the line holds the key (its first n characters, without ASCII case), followed by '=',
// a blank or, with keyAloneMatches, the end of the line.
bool TxtCore_LineHasKey(const char *line, const char *key, int n, const TxtRules &rules);
// The value of a key line: after its '=' and the blanks after it ("" without '=').
const char *TxtCore_Value(const char *line);

// Numbers written plainly, read without the C library's converters where the answer is certain
// to be theirs (values and tuples of definition files are read by the thousand). Each reads
// "[-]digits" (Int) or "[-]digits[.digits]" (Double, Float) at s, with no blank before it and
// nothing after it that could go on a number (a letter, a digit or a point), and is false for
// anything else, which the caller gives to the library:
//   - Int: up to 18 digits; *out as strtol(s, end, 10) gives it;
//   - Double: up to 15 digits in all; *out as strtod gives it (the digits and the power of ten
//     are held exactly, and one division rounds as strtod rounds);
//   - Float: up to 7 digits in all; *out as strtof (and sscanf's "%f") gives it, alike.
// *end: the character after the number.
bool TxtCore_PlainInt(const char *s, long *out, const char **end);
bool TxtCore_PlainDouble(const char *s, double *out, const char **end);
bool TxtCore_PlainFloat(const char *s, float *out, const char **end);

// What a tuple format may hold and how the scanner answers.
enum { TXT_SCAN_UNKNOWN_CONVERSION = 1, TXT_SCAN_UNKNOWN_CHARACTER = 2 };
struct TxtScanRules {
    int widths;              // a conversion may have a width (%5s)
    const char *longLetters; // the conversions that take an l before them (%ld ...)
    // The result is the sum of what each conversion gave (1 converted, 0 mismatch, -1 the text
    // used up), each conversion trying even at the end of the text; else the number converted,
    // none tried once the text is used up.
    int sumResults;
    // A format the scanner does not know: called with TXT_SCAN_UNKNOWN_*, or, when null, the
    // scan stops there.
    void (*unknown)(int what);
};
// Reads comma-separated values: %d %i %o %u %x %e %f %g (float) %c and %s (a width of 255 when
// none is given: the target holds 256 bytes), %l before a long letter for long and double. A
// blank in the format skips blanks; "," requires a comma (the scan stops without one).
int TxtCore_ScanTuple(const char *text, const char *format, va_list args, const TxtScanRules &rules);

#endif
