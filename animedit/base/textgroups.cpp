// Text-group parser with raw-line editing, and its own vsscanf.
#include "animedit/base/textgroups.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "animedit/base/lib.h"
#include "engine/support/platform.h"
#include "engine/support/txtcore.h"

// tovrin's text groups: lines read in pieces of 4095 characters, a line that is a key alone holds
// it, only a group header ends a group.
const TxtRules kTovrinTextRules = {
    .pieceSize = 4095,
    .crlfOneLine = 0,
    .maxSource = 0,
    .keyAloneMatches = 1,
    .anyBracketEndsGroup = 0,
};

static bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

static char *dup_text(const char *s, size_t n) {
    // The extra zeroed byte is the terminator, so s may be part of a longer text. The copy is
    // released with Lib_Free.
    char *d = (char *)Lib_Calloc(n + 1, 1);
    if (d && n) memcpy(d, s, n);
    return d;
}

// ---- loading ------------------------------------------------------------------------

static bool raw_push(TextRawLines *r, char *line, int32_t step) {
    if (r->count == r->capacity) {
        int32_t cap = r->capacity + step;
        // The result goes into l first, so that a failed realloc leaves the old array and its
        // lines reachable.
        char **l = (char **)realloc(r->lines, (size_t)cap * sizeof(char *));
        if (!l) {
            Lib_OutOfMemory = 1;
            return false;
        }
        r->lines = l;
        r->capacity = cap;
    }
    r->lines[r->count++] = line;
    return true;
}

// Also cleans up after a load that stopped halfway, as h is zeroed when it is created and parts
// not yet set are null. Raw lines are separate blocks, which lets an edit replace one of them by
// itself.
static void free_text(TextGroups *h) {
    Lib_Free(h->text);
    Lib_Free(h->lines);
    Lib_Free(h->groups);
    if (h->raw) {
        for (int32_t i = 0; i < h->raw->count; i++)
            Lib_Free(h->raw->lines[i]);
        Lib_Free(h->raw->lines);
        Lib_Free(h->raw->map);
        Lib_Free(h->raw);
    }
    Lib_Free(h->shared);
    Lib_Free(h);
}

// Adapts DataStream_Gets to the reader callback of TxtCore_Load, which carries its source as a
// void pointer.
static char *gets_from(char *buf, int size, void *user) {
    return DataStream_Gets(buf, size, (DataStream *)user);
}

TextGroups *TextGroups_Load(DataStream *s, int editable) {
    if (!s) return nullptr;
    DataStream_Seek(s, 0, 0);
    long size = DataStream_Size(s);
    if (size < 0) size = 0;
    TextGroups *h = (TextGroups *)Lib_Calloc(1, sizeof(TextGroups));
    if (!h) return nullptr;
    h->group = -1;
    h->sourceSize = size;
    h->shared = (int32_t *)Lib_Calloc(1, sizeof(int32_t));
    if (h->shared && editable) h->raw = (TextRawLines *)Lib_Calloc(1, sizeof(TextRawLines));
    TxtLoaded l;
    // The tests run from left to right, so TxtCore_Load is not called when the counter or the raw
    // record could not be allocated.
    if (!h->shared || (editable && !h->raw) ||
        !TxtCore_Load(gets_from, s, size, kTovrinTextRules, editable, editable, &l)) {
        Lib_OutOfMemory = 1;
        free_text(h);
        return nullptr;
    }
    *h->shared = 1;
    h->text = l.text;
    h->textSize = (long)l.textSize;
    h->lines = l.lines;
    h->lineCount = h->lineCapacity = l.lineCount;
    h->groups = l.groups;
    h->groupCount = h->groupCapacity = l.groupCount;
    if (h->raw) {
        h->raw->lines = l.rawLines;
        h->raw->count = h->raw->capacity = l.rawCount;
        h->raw->map = l.lineMap;
        free(l.rawJoined); // tovrin writes every piece as a line of its own
    }
    h->cursor = 0;
    TextGroups_UpdateGroupEnd(h);
    return h;
}

// Null when the file cannot be opened or read whole (Platform_FileError says why).
static TextGroups *open_path(const char *path, int editable) {
    // The deleter closes the stream on both ways out below.
    std::unique_ptr<DataStream, int (*)(DataStream *)> s(DataStream_OpenFile(path, "rt"), DataStream_Close);
    if (!s) return nullptr;
    TextGroups *h = TextGroups_Load(s.get(), editable);
    if (!h) Platform_SetFileError("out of memory");
    return h;
}

TextGroups *TextGroups_Open(const char *path) {
    return open_path(path, 0);
}

TextGroups *TextGroups_OpenEditable(const char *path) {
    return open_path(path, 1);
}

// The new handle has its own cursor and selected group but points at the same text, lines and raw
// lines, so a raw edit through one handle shows in the others. The counter is a separate block
// because the handles must see one common value. The new handle needs its own TextGroups_Free.
TextGroups *TextGroups_Share(TextGroups *h) {
    if (!h) return nullptr;
    TextGroups *c = (TextGroups *)Lib_Calloc(1, sizeof(TextGroups));
    if (!c) return nullptr;
    *c = *h;
    (*h->shared)++;
    return c;
}

void TextGroups_Free(TextGroups *h) {
    if (!h) return;
    // The shared data goes with the last handle, whichever that is; earlier ones free only their
    // own struct.
    if (*h->shared > 1) {
        (*h->shared)--;
        Lib_Free(h);
        return;
    }
    free_text(h);
}

int TextGroups_WriteRaw(TextGroups *h, const char *path) {
    if (!h || !h->raw || !path) return 0;
    SafeOutput out;
    if (!SafeOutput_Open(&out, path, "wb")) return 0;
    // A '\n' is added after each raw line, so text given to InsertRawLine should come without one.
    for (int32_t i = 0; i < h->raw->count; i++) {
        fputs(h->raw->lines[i], out.file);
        fputc('\n', out.file);
    }
    return SafeOutput_Commit(&out);
}

// ---- groups ---------------------------------------------------------------------------

void TextGroups_UpdateGroupEnd(TextGroups *h) {
    // The range test comes first, because a cursor at lineCount has no line to look at. NextLine
    // relies on groupEnd instead of testing the range itself, so code that moves the cursor has to
    // refresh this flag.
    h->groupEnd = h->cursor < 0 || h->cursor >= h->lineCount ||
                  TxtCore_EndsGroup(h->lines[h->cursor], kTovrinTextRules);
}

long TextGroups_SelectGroup(TextGroups *h, int32_t i) {
    // A bad index is turned away before anything changes, so the group selected earlier stays
    // selected.
    if (!h || i < 0 || i >= h->groupCount) return -1;
    h->group = i;
    // groups[i] is the line of the header, and the group's own lines start one below it. A header
    // on the last line gives an empty group with groupEnd set.
    h->groupFirst = h->groups[i] + 1;
    h->groupOffset =
        h->groupFirst < h->lineCount ? (long)(h->lines[h->groupFirst] - h->text) : h->textSize - 8;
    h->cursor = h->groupFirst;
    TextGroups_UpdateGroupEnd(h);
    return h->groupOffset;
}

const char *TextGroups_FirstGroup(TextGroups *h) {
    if (TextGroups_SelectGroup(h, 0) < 0) return nullptr;
    return h->lines[h->groups[0]];
}

const char *TextGroups_NextGroup(TextGroups *h) {
    if (!h) return nullptr;
    int32_t i = h->group + 1;
    if (TextGroups_SelectGroup(h, i) < 0) return nullptr;
    return h->lines[h->groups[i]];
}

long TextGroups_FindGroup(TextGroups *h, const char *name) {
    if (!h || !name) return -1;
    size_t n = strlen(name);
    if (n > 255) return -1;
    for (int32_t i = 0; i < h->groupCount; i++) {
        const char *line = h->lines[h->groups[i]];
        // line + 1 skips the '[', and the ']' must follow the name directly: "info" finds "[Info]"
        // with the ']' at index 5, while "inf" meets an 'o' at index 4. Of several groups with the
        // same name the first is taken.
        if (Str_NEqualNoCase(line + 1, name, (int)n) && line[n + 1] == ']')
            return TextGroups_SelectGroup(h, i);
    }
    return -1;
}

int32_t TextGroups_CountGroups(TextGroups *h, const char *text) {
    if (!h) return 0;
    int32_t before = h->group, count = 0;
    for (int32_t i = 0; i < h->groupCount; i++) {
        TextGroups_SelectGroup(h, i);
        // Compares the start of the header text after the '[': "state 2" counts both "[State 2]"
        // and "[State 200]". A null or empty text counts every group.
        if (Str_PrefixNoCase(text, h->lines[h->groups[i]] + 1)) count++;
    }
    h->group = before;
    return count;
}

void TextGroups_RewindGroup(TextGroups *h) {
    if (!h) return;
    h->cursor = h->groupFirst;
    TextGroups_UpdateGroupEnd(h);
}

// ---- keys -------------------------------------------------------------------------------

bool TextGroups_LineHasKey(const char *line, const char *key) {
    return TxtCore_LineHasKey(line, key, (int)strlen(key), kTovrinTextRules);
}

const char *TextGroups_LineValue(const char *line) {
    return TxtCore_Value(line);
}

// First line holding the key from line `from` up to the group's end, -1 when none.
static int32_t find_key(TextGroups *h, const char *key, int32_t from, int32_t nth) {
    if (!h || !key) return -1;
    // nth is counted down only on lines that hold the key, since && skips it on the others. With
    // nth = 1 the first match is passed over and the second is returned.
    for (int32_t i = from; i >= 0 && i < h->lineCount && !TxtCore_EndsGroup(h->lines[i], kTovrinTextRules);
         i++)
        if (TextGroups_LineHasKey(h->lines[i], key) && nth-- == 0) return i;
    return -1;
}

const char *TextGroups_GetValue(TextGroups *h, const char *key) {
    // h is tested here because h->groupFirst is evaluated before find_key can turn a null handle
    // away.
    int32_t i = find_key(h, key, h ? h->groupFirst : -1, 0);
    if (i < 0) return nullptr;
    // The cursor goes behind the hit so that GetNextValue can continue from there. A key that is
    // not found leaves it where it was.
    h->cursor = i + 1;
    TextGroups_UpdateGroupEnd(h);
    return TextGroups_LineValue(h->lines[i]);
}

const char *TextGroups_GetNextValue(TextGroups *h, const char *key) {
    if (!h || h->groupEnd) return nullptr;
    // Starts at the cursor, so GetValue comes first and this is repeated until null. With "a=1",
    // "b=2" and "a=3", GetValue for "a" finds the first line and this call the third.
    int32_t i = find_key(h, key, h->cursor, 0);
    if (i < 0) return nullptr;
    h->cursor = i + 1;
    TextGroups_UpdateGroupEnd(h);
    return TextGroups_LineValue(h->lines[i]);
}

int32_t TextGroups_FindKeyLine(TextGroups *h, const char *key) {
    // The cursor stays where it is, unlike in SeekKey and GetValue.
    return find_key(h, key, h ? h->groupFirst : -1, 0);
}

int32_t TextGroups_FindKeyLineN(TextGroups *h, const char *key, int32_t n) {
    // n is 0 for the first match. A negative n would only run through the group without a hit.
    if (n < 0) return -1;
    return find_key(h, key, h ? h->groupFirst : -1, n);
}

int32_t TextGroups_SeekKey(TextGroups *h, const char *key) {
    if (!h) return -1;
    if (!key) return TextGroups_SeekGroupEnd(h);
    int32_t i = find_key(h, key, h->groupFirst, 0);
    if (i < 0) return -1;
    // The cursor stands on the key's line and not behind it as after GetValue, so InsertRawLine
    // puts its text before that line and DeleteRawLine removes it.
    h->cursor = i;
    TextGroups_UpdateGroupEnd(h);
    return i;
}

int32_t TextGroups_SeekGroupEnd(TextGroups *h) {
    if (!h) return -1;
    if (!h->groupEnd) {
        // Ends on the line that closes the group, or at lineCount when no such line follows.
        while (h->cursor < h->lineCount && !TxtCore_EndsGroup(h->lines[h->cursor], kTovrinTextRules))
            h->cursor++;
        h->groupEnd = 1;
    }
    return h->cursor;
}

int TextGroups_GetInt(TextGroups *h, const char *key, int32_t *out) {
    const char *v = TextGroups_GetValue(h, key);
    // out is written only when the key exists, so the caller can store a default there first. A
    // value without digits reads as 0 and still returns 1.
    if (!v) return 0;
    *out = Lib_Atoi(v);
    return 1;
}

int TextGroups_GetFloat(TextGroups *h, const char *key, float *out) {
    const char *v = TextGroups_GetValue(h, key);
    if (!v) return 0;
    *out = (float)atof(v);
    return 1;
}

char *TextGroups_DupValue(TextGroups *h, const char *key) {
    const char *v = TextGroups_GetValue(h, key);
    // The caller owns the copy and releases it with Lib_Free. Null means a missing key or a failed
    // allocation.
    return v ? dup_text(v, strlen(v)) : nullptr;
}

int TextGroups_GetTuple(TextGroups *h, const char *key, const char *format, ...) {
    const char *v = TextGroups_GetValue(h, key);
    if (!v) return 0;
    va_list ap;
    va_start(ap, format);
    // The pointers after format must match its conversions in type and order. A missing key has
    // already returned 0 above, with the targets untouched.
    int n = tovrin::vsscanf(v, format, ap);
    va_end(ap);
    return n;
}

// ---- lines -------------------------------------------------------------------------------

const char *TextGroups_NextLine(TextGroups *h) {
    if (!h || h->groupEnd) return nullptr;
    const char *line = h->lines[h->cursor++];
    TextGroups_UpdateGroupEnd(h);
    return line;
}

const char *TextGroups_FirstLine(TextGroups *h) {
    TextGroups_RewindGroup(h);
    return TextGroups_NextLine(h);
}

const char *TextGroups_PrevLine(TextGroups *h) {
    if (!h || h->cursor - 1 <= h->groupFirst) return nullptr;
    h->cursor--;
    TextGroups_UpdateGroupEnd(h);
    return h->lines[h->cursor - 1];
}

const char *TextGroups_LineBeforeCursor(TextGroups *h) {
    if (!h || h->cursor <= 0 || h->cursor > h->lineCount) return nullptr;
    return h->lines[h->cursor - 1];
}

int TextGroups_CopyNextLine(TextGroups *h, char *buffer) {
    const char *line = TextGroups_NextLine(h);
    if (!line) return 0;
    size_t n = strlen(line);
    // buffer must hold 256 bytes, 255 characters and the terminator; the rest of a longer line is
    // dropped, as the cursor has already passed it.
    if (n > 255) n = 255;
    memcpy(buffer, line, n);
    buffer[n] = 0;
    return 1;
}

long TextGroups_GroupText(TextGroups *h, char *buffer, long limit) {
    if (!h || !buffer || limit < 0) return 0;
    TextGroups_RewindGroup(h);
    long n = 0;
    bool firstLine = true;
    const char *line;
    while ((line = TextGroups_NextLine(h)) != nullptr) {
        // The newline goes before each line but the first, so the text does not end with one:
        // "a=1" and "b=2" give 7 characters. limit leaves out the terminator, so buffer must hold
        // limit + 1 bytes.
        if (!firstLine && n < limit) buffer[n++] = '\n';
        firstLine = false;
        for (const char *p = line; *p && n < limit; p++)
            buffer[n++] = *p;
    }
    buffer[n] = 0;
    return n;
}

// ---- raw lines -----------------------------------------------------------------------------

int32_t TextGroups_RawLineIndex(TextGroups *h, int32_t line) {
    if (!h || !h->raw || line < 0 || line >= h->lineCount) return -1;
    if (h->groupEnd && line > 0) {
        int32_t r = h->raw->map[line - 1] + 1;
        while (r < h->raw->count && r != h->raw->map[line] && h->raw->lines[r][0])
            r++;
        return r;
    }
    return h->raw->map[line];
}

int TextGroups_InsertRawLine(TextGroups *h, const char *text) {
    if (!h || !h->raw || !text) return 0;
    int32_t r = TextGroups_RawLineIndex(h, h->cursor);
    if (r < 0 || r > h->raw->count) return 0;
    char *copy = dup_text(text, strlen(text));
    // The copy is pushed at the end just to gain an entry; the steps below move it to its place.
    if (!copy || !raw_push(h->raw, copy, 64)) {
        Lib_Free(copy);
        return 0;
    }
    TextRawLines *raw = h->raw;
    // count includes the new entry already: inserting at 2 among what were 5 lines moves 3
    // pointers.
    memmove(raw->lines + r + 1, raw->lines + r, (size_t)(raw->count - 1 - r) * sizeof(char *));
    raw->lines[r] = copy;
    // The raw lines of the parsed lines from the cursor on have moved down by one. Repeated
    // inserts at one cursor therefore land in call order. The parsed lines do not change, so the
    // key functions do not see the new text.
    for (int32_t i = h->cursor; i < h->lineCount; i++)
        raw->map[i]++;
    return 1;
}

int TextGroups_DeleteRawLine(TextGroups *h) {
    if (!h || !h->raw || h->groupEnd || h->cursor < 0 || h->cursor >= h->lineCount) return 0;
    TextRawLines *raw = h->raw;
    int32_t r = raw->map[h->cursor];
    if (r < 0 || r >= raw->count) return 0;
    Lib_Free(raw->lines[r]);
    memmove(raw->lines + r, raw->lines + r + 1, (size_t)(raw->count - 1 - r) * sizeof(char *));
    raw->count--;
    for (int32_t i = h->cursor + 1; i < h->lineCount; i++)
        raw->map[i]--;
    // The parsed line remains, so the cursor has to step past it. This also brings the loop in
    // DeleteGroupLines to its end.
    h->cursor++;
    TextGroups_UpdateGroupEnd(h);
    if (raw->count == 0) h->groupEnd = 1;
    return 1;
}

int TextGroups_DeleteGroupLines(TextGroups *h) {
    if (!h || !h->raw) return 0;
    // The walk starts below the header, so the header stays, as do raw lines that no parsed line
    // maps to.
    TextGroups_RewindGroup(h);
    while (TextGroups_DeleteRawLine(h)) {
    }
    return 1;
}

static int finish_raw(TextGroups *h, int32_t r, std::string line, const char *comment, size_t column) {
    if (comment) {
        // Padding puts the comment back in its old column. A new text that already reaches past
        // that column is followed by the comment directly.
        while (line.size() < column)
            line += ' ';
        line += comment;
    }
    // The copy is made before the old line is freed, so a failed allocation leaves the old line in
    // place.
    char *copy = dup_text(line.data(), line.size());
    if (!copy) return 0;
    Lib_Free(h->raw->lines[r]);
    h->raw->lines[r] = copy;
    return 1;
}

static std::string format_text(const char *format, va_list ap) {
    va_list copy;
    // The first vsnprintf only measures, but it uses up its argument list, so it gets a copy and
    // ap stays fresh for the second.
    va_copy(copy, ap);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    // vsnprintf also writes a terminator; the extra place holds it until the resize cuts it off.
    std::string s((size_t)n + 1, '\0');
    vsnprintf(&s[0], s.size(), format, ap);
    s.resize((size_t)n);
    return s;
}

int TextGroups_ReplaceGroupHeader(TextGroups *h, const char *format, ...) {
    if (!h || !h->raw || h->group < 0) return 0;
    int32_t r = h->raw->map[h->groups[h->group]];
    const char *old = h->raw->lines[r];
    const char *semi = strchr(old, ';');
    std::string comment = semi ? semi : "";
    size_t column = semi ? (size_t)(semi - old) : 0;
    va_list ap;
    va_start(ap, format);
    // format supplies the header's text alone, without brackets.
    std::string line = "[" + format_text(format, ap) + "]";
    va_end(ap);
    return finish_raw(h, r, line, semi ? comment.c_str() : nullptr, column);
}

static int replace_value(TextGroups *h, const char *key, int32_t nth, const char *format, va_list ap) {
    if (!h || !h->raw) return 0;
    // The key is looked up in the parsed lines, but only the raw line is changed, so GetValue on
    // this handle keeps returning the old value.
    int32_t line = find_key(h, key, h->groupFirst, nth);
    if (line < 0) return 0;
    int32_t r = h->raw->map[line];
    if (r < 0 || r >= h->raw->count) return 0;
    const char *old = h->raw->lines[r];
    const char *semi = strchr(old, ';');
    const char *eq = strchr(old, '=');
    // An '=' inside the comment does not count. The -1 tells a line without a value from a key
    // that was not found, which gives 0.
    if (!eq || (semi && eq > semi)) return -1;
    const char *v = eq + 1;
    while (is_blank(*v))
        v++;
    // head keeps the key, the '=' and the spacing as written: "time  = 5  ; t" set to 12 becomes
    // "time  = 12 ; t", with the ';' still in column 11.
    std::string head(old, (size_t)(v - old));
    std::string comment = semi ? semi : "";
    size_t column = semi ? (size_t)(semi - old) : 0;
    std::string text = head + format_text(format, ap);
    return finish_raw(h, r, text, semi ? comment.c_str() : nullptr, column);
}

int TextGroups_ReplaceValue(TextGroups *h, const char *key, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = replace_value(h, key, 0, format, ap);
    va_end(ap);
    return r;
}

int TextGroups_ReplaceValueN(TextGroups *h, const char *key, int32_t n, const char *format, ...) {
    if (n < 0) return 0;
    va_list ap;
    va_start(ap, format);
    int r = replace_value(h, key, n, format, ap);
    va_end(ap);
    return r;
}

// ---- vsscanf ---------------------------------------------------------------------------------

namespace tovrin {

// The tuples of tovrin's text: no widths, %ld %lu %lg, the sum of what each conversion gave; a
// format it does not know ends the program.
static void unknown_format(int what) {
    // Lib_Fatal does not return, so the caller gets no result to test for a bad format.
    Lib_Fatal(what == TXT_SCAN_UNKNOWN_CONVERSION ? "vsscanf died" : "vsscanf died Part II");
}

} // namespace tovrin

const TxtScanRules kTovrinTupleRules = {
    .widths = 0,
    .longLetters = "dug",
    .sumResults = 1,
    .unknown = tovrin::unknown_format,
};

namespace tovrin {

int vsscanf(const char *text, const char *format, va_list ap) {
    // The scan uses up ap; afterwards the caller may only end it, as GetTuple does.
    return TxtCore_ScanTuple(text, format, ap, kTovrinTupleRules);
}

} // namespace tovrin
