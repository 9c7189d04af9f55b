// Text-group files: lines grouped under "[header]" lines, ";" comments, "key = value"
// lines. A handle opened for editing also keeps the file's lines as they were read (raw
// lines), which can be inserted, deleted and rewritten and written back with comments
// and layout intact.
#ifndef TK_ANIMEDIT_BASE_TEXTGROUPS_H
#define TK_ANIMEDIT_BASE_TEXTGROUPS_H

#include <cstdarg>
#include <cstdint>

#include "animedit/base/datastream.h"

struct TextRawLines {
    int32_t *map; // per kept line: index of the raw line it came from
    char **lines; // raw lines, each without its line feed
    int32_t count;
    int32_t capacity;
};

struct TextGroups {
    int32_t *shared;    // reference count shared by all handles on this text
    char *text;         // kept lines, each ended by a zero byte, then "[TPEnd]"
    long textSize;      // bytes in the text block
    long sourceSize;    // bytes in the source
    int32_t group;      // current group index, -1 before the first
    int32_t groupFirst; // line index after the current group's header
    long groupOffset;   // byte offset of that line in the text block
    int32_t cursor;     // index of the next line to return
    int32_t groupEnd;   // the cursor is past the last line or on a header line
    char **lines;
    int32_t lineCount, lineCapacity;
    int32_t *groups; // line index of each header line
    int32_t groupCount, groupCapacity;
    TextRawLines *raw; // editable handles only
};

TextGroups *TextGroups_Open(const char *path);
TextGroups *TextGroups_OpenEditable(const char *path);
TextGroups *TextGroups_Load(DataStream *stream, int editable);
TextGroups *TextGroups_Share(TextGroups *h);
void TextGroups_Free(TextGroups *h);
int TextGroups_WriteRaw(TextGroups *h, const char *path);

const char *TextGroups_FirstGroup(TextGroups *h);
const char *TextGroups_NextGroup(TextGroups *h);
long TextGroups_SelectGroup(TextGroups *h, int32_t i);
long TextGroups_FindGroup(TextGroups *h, const char *name);
int32_t TextGroups_CountGroups(TextGroups *h, const char *text);
void TextGroups_RewindGroup(TextGroups *h);
void TextGroups_UpdateGroupEnd(TextGroups *h);

const char *TextGroups_GetValue(TextGroups *h, const char *key);
const char *TextGroups_GetNextValue(TextGroups *h, const char *key);
int32_t TextGroups_FindKeyLine(TextGroups *h, const char *key);
int32_t TextGroups_FindKeyLineN(TextGroups *h, const char *key, int32_t n);
int32_t TextGroups_SeekKey(TextGroups *h, const char *key);
int32_t TextGroups_SeekGroupEnd(TextGroups *h);
int TextGroups_GetInt(TextGroups *h, const char *key, int32_t *out);
int TextGroups_GetFloat(TextGroups *h, const char *key, float *out);
char *TextGroups_DupValue(TextGroups *h, const char *key);
int TextGroups_GetTuple(TextGroups *h, const char *key, const char *format, ...);

const char *TextGroups_NextLine(TextGroups *h);
const char *TextGroups_FirstLine(TextGroups *h);
const char *TextGroups_PrevLine(TextGroups *h);
const char *TextGroups_LineBeforeCursor(TextGroups *h);
// buffer holds at least 256 bytes.
int TextGroups_CopyNextLine(TextGroups *h, char *buffer);
// buffer holds limit + 1 bytes.
long TextGroups_GroupText(TextGroups *h, char *buffer, long limit);

int32_t TextGroups_RawLineIndex(TextGroups *h, int32_t line);
int TextGroups_InsertRawLine(TextGroups *h, const char *text);
int TextGroups_DeleteRawLine(TextGroups *h);
int TextGroups_DeleteGroupLines(TextGroups *h);
int TextGroups_ReplaceGroupHeader(TextGroups *h, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
int TextGroups_ReplaceValue(TextGroups *h, const char *key, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int TextGroups_ReplaceValueN(TextGroups *h, const char *key, int32_t n, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// Whether a kept line holds the key, and the value of a line that does.
bool TextGroups_LineHasKey(const char *line, const char *key);
const char *TextGroups_LineValue(const char *line);

namespace tovrin {
// Reads comma-separated values: %d %i %o %u %x %e %f %g (float) %c %ld %lu %lg (double)
// and %s (at most 255 characters: the target holds 256 bytes). A blank in the format
// skips blanks; "," requires a comma. Returns the sum of what each conversion gave
// (1 converted, 0 mismatch, -1 text used up). Any other format ends the program.
int vsscanf(const char *text, const char *format, va_list ap);
} // namespace tovrin

// The rules of the text-group core (engine/support/txtcore.h) that tovrin's files are read and
// its tuples scanned with.
extern const struct TxtRules kTovrinTextRules;
extern const struct TxtScanRules kTovrinTupleRules;

#endif
