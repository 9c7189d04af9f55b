// The collision-box writer: puts the ten box slots into the animation text as the Clsn1 or
// Clsn2 boxes of the element on screen, through the working copy. It edits the file's own bytes:
// the lines of the boxes it sets are taken out and the new ones put in their place, and every
// other line (comments, blank lines, indentation, line ends) stays as it was.
#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animedit/app/editor.h"
#include "animedit/base/boxlist.h"
#include "animedit/base/lib.h"
#include "animedit/base/textgroups.h"
#include "engine/graphics/airtext.h"
#include "engine/support/platform.h"
#include "engine/support/txtcore.h"

std::string FormBoxBlock(int kind, const int32_t (*slots)[4], int isDefault, int *count) {
    int n = 0;
    for (int i = 0; i < BOX_SLOTS; i++)
        if (slots[i][0] != slots[i][2] || slots[i][1] != slots[i][3]) n++;
    if (count) *count = n;
    if (n == 0) return std::string();
    char line[96];
    snprintf(line, sizeof line, isDefault ? "Clsn%iDefault: X\n" : "Clsn%i: X\n", kind);
    std::string block = line;
    size_t x = block.find('X');
    block[x] = (char)('0' + n % 10);
    if (n >= 10) block[x - 1] = (char)('0' + n / 10);
    int k = 0;
    for (int i = 0; i < BOX_SLOTS; i++) {
        const int32_t *s = slots[i];
        if (s[0] == s[2] && s[1] == s[3]) continue;
        snprintf(line, sizeof line, " Clsn%i[%i] = %3i,%3i,%3i,%3i\n", kind, k++, s[0], s[1], s[2], s[3]);
        block += line;
    }
    return block;
}

namespace {

// A line of the file as the reader reads it: the reader takes the text in pieces of at most
// 4095 characters, each ending after its line feed, and keeps of each what comes before a zero
// byte and a comment's ';', without the blanks at its ends (nothing for a blank or comment-only
// line). The writer counts lines as the reader does, so that it finds the element the reader
// numbers.
struct AirLine {
    size_t start, size; // the piece's bytes, its line end included
    std::string kept;
};

std::vector<AirLine> split_lines(const std::string &bytes) {
    const size_t piece = (size_t)kTovrinTextRules.pieceSize;
    std::vector<AirLine> lines;
    for (size_t at = 0; at < bytes.size();) {
        size_t limit = bytes.size() - at < piece ? bytes.size() - at : piece;
        const char *b = bytes.data() + at;
        const char *lf = (const char *)memchr(b, '\n', limit);
        size_t size = lf ? (size_t)(lf - b) + 1 : limit;
        size_t len = strnlen(b, size);
        const char *semi = (const char *)memchr(b, ';', len);
        if (semi) len = (size_t)(semi - b);
        while (len && (b[len - 1] == '\n' || TxtCore_IsBlank(b[len - 1])))
            len--;
        size_t first = 0;
        while (first < len && TxtCore_IsBlank(b[first]))
            first++;
        lines.push_back({at, size, std::string(b + first, len - first)});
        at += size;
    }
    return lines;
}

bool prefix(const std::string &line, const char *what) {
    size_t n = strlen(what);
    return line.size() >= n && Str_NEqualNoCase(line.c_str(), what, (int)n);
}

bool starts_element(const std::string &line) {
    return !line.empty() && Air_StartsElement(line.c_str());
}

// What a line before an element is to its boxes: a line of kind 1 or 2 (a header or a box line),
// of the default the element declares or of its own boxes; kind 0 for any other line.
struct BoxRole {
    int kind = 0;
    bool isDefault = false;
};

bool action_header(const std::string &line, int32_t number) {
    return TxtCore_IsHeader(line.c_str()) && line.size() >= 14 &&
           Str_NEqualNoCase(line.c_str() + 1, "begin action ", 13) && Lib_Atoi(line.c_str() + 14) == number;
}

// The line end a line has: CR LF, LF or none (the file's last line).
std::string line_end(const std::string &bytes, const AirLine &l) {
    if (l.size >= 2 && bytes.compare(l.start + l.size - 2, 2, "\r\n") == 0) return "\r\n";
    if (l.size >= 1 && bytes[l.start + l.size - 1] == '\n') return "\n";
    return "";
}

// The comment a line ends with (from its ';' to its line end), and the blanks before it.
std::string trailing_comment(const std::string &bytes, const AirLine &l) {
    std::string raw = bytes.substr(l.start, l.size);
    size_t semi = raw.find(';');
    if (semi == std::string::npos) return "";
    size_t end = raw.size();
    while (end > semi && (raw[end - 1] == '\n' || raw[end - 1] == '\r'))
        end--;
    size_t from = semi;
    while (from > 0 && (raw[from - 1] == ' ' || raw[from - 1] == '\t'))
        from--;
    return raw.substr(from, end - from);
}

} // namespace

int EditElementBoxes(std::string &bytes, int32_t action, int element, int kind, const std::string &block,
                     int scope) {
    std::vector<AirLine> lines = split_lines(bytes);
    // the action: the lines after its header up to the next header
    size_t header = 0;
    while (header < lines.size() && !action_header(lines[header].kept, action))
        header++;
    if (header == lines.size()) return 0;
    size_t end = header + 1;
    while (end < lines.size() && !TxtCore_IsHeader(lines[end].kept.c_str()))
        end++;
    // the lines the reader keeps, by their index in lines
    std::vector<size_t> kept;
    for (size_t i = header + 1; i < end; i++)
        if (!lines[i].kept.empty()) kept.push_back(i);

    // The place of the element: past element - 1 element lines and the lines before each.
    size_t place = 0;
    for (int i = 0; i < element - 1 && place < kept.size(); i++) {
        while (place < kept.size() && !starts_element(lines[kept[place]].kept))
            place++;
        if (place < kept.size()) place++;
    }
    // The element's box lines, up to its element line, as the reader takes them: a header and as
    // many lines after it as it counts, of the element's own boxes or of the default it declares. A
    // box line no header counts is a stray line of the element's own.
    std::vector<BoxRole> role(lines.size());
    {
        BoxRole block;
        int32_t left = 0;
        for (size_t k = place; k < kept.size() && !starts_element(lines[kept[k]].kept); k++) {
            const std::string &t = lines[kept[k]].kept;
            int isDefault = 0;
            const int lineKind = Air_BoxHeader(t.c_str(), &isDefault);
            if (left > 0) {
                role[kept[k]] = block;
                left--;
            } else if (lineKind && t[5] != '[') {
                block = BoxRole{lineKind, isDefault != 0};
                role[kept[k]] = block;
                left = Air_BoxCount(t.c_str(), kTovrinAir);
            } else if (lineKind) {
                role[kept[k]] = BoxRole{lineKind, false};
            }
        }
    }
    // The lines of this kind that go: the element's own (Set), or with the default it declares too
    // (Set as Default).
    std::vector<bool> removed(lines.size(), false);
    size_t firstRemoved = lines.size();
    for (size_t k = place; k < kept.size() && !starts_element(lines[kept[k]].kept); k++) {
        const BoxRole &r = role[kept[k]];
        if (r.kind != kind || (scope == BOXES_OWN && r.isDefault)) continue;
        removed[kept[k]] = true;
        if (firstRemoved == lines.size()) firstRemoved = kept[k];
    }

    // Where the new lines go: before the element's line, after a Loopstart and the defaults declared
    // before it and, for Clsn2 boxes, after its Clsn1 lines; after the action's last line the reader
    // keeps when nothing follows. (The lines between, comments and blank lines, stay before them.)
    std::vector<size_t> rest;
    for (size_t i : kept)
        if (!removed[i]) rest.push_back(i);
    size_t k = place;
    for (size_t j = place; j < rest.size() && !starts_element(lines[rest[j]].kept); j++) {
        const BoxRole &r = role[rest[j]];
        if (prefix(lines[rest[j]].kept, "loop") || r.isDefault || (kind == 2 && r.kind == 1)) k = j + 1;
    }
    size_t at = k < rest.size() ? rest[k] : rest.empty() ? header + 1 : rest.back() + 1;

    std::string insert;
    if (!block.empty()) {
        // The new lines end as the lines around them do; the header of the boxes they replace
        // gives its comment to theirs.
        std::string eol;
        const size_t near[] = {firstRemoved, at, at - 1, header};
        for (size_t i : near)
            if (eol.empty() && i < lines.size()) eol = line_end(bytes, lines[i]);
        bool lastLine = at == lines.size() && at > 0 && line_end(bytes, lines[at - 1]).empty();
        if (eol.empty()) eol = "\n";
        std::string comment;
        if (firstRemoved < lines.size() && lines[firstRemoved].kept.size() > 5 &&
            lines[firstRemoved].kept[5] != '[')
            comment = trailing_comment(bytes, lines[firstRemoved]);
        size_t from = 0;
        for (size_t nl; (nl = block.find('\n', from)) != std::string::npos; from = nl + 1) {
            insert += block.substr(from, nl - from);
            if (from == 0) insert += comment;
            insert += eol;
        }
        // After a last line without a line end, the new lines follow a line end of their own and
        // the file still ends without one.
        if (lastLine) insert = eol + insert.substr(0, insert.size() - eol.size());
    }

    std::string out;
    out.reserve(bytes.size() + insert.size());
    for (size_t i = 0; i <= lines.size(); i++) {
        if (i == at) out += insert;
        if (i < lines.size() && !removed[i]) out.append(bytes, lines[i].start, lines[i].size);
    }
    bytes.swap(out);
    return 1;
}

static void alert_one(const char *text, const char *detail = nullptr) {
    g_ui.alert(text, detail, nullptr, "&OK", nullptr, 'o', 0);
}

// Whether the element now shown, with no boxes of this kind of its own, has the action's default
// boxes.
static bool inherits_default(int kind) {
    AnimationElement *el = CurrentElement();
    return el && (kind == 1 ? el->clsn1 : el->clsn2);
}

int WriteElementBoxes(int kind, int scope) {
    EditorState *e = g_editor;
    int n = 0;
    const int isDefault = scope == BOXES_OWN ? 0 : kind == 1 ? e->clsn1Default : e->clsn2Default;
    std::string block = FormBoxBlock(kind, e->slots, isDefault, &n);
    int c = e->currentCopy;
    const char *source = e->copyModified[c] ? e->copyPath[c] : e->airPath;
    std::string bytes;
    if (!ReadFileBytes(source, &bytes)) {
        std::string why = std::string(source) + ": " + Platform_FileError();
        alert_one("File not found", why.c_str());
        return D_REDRAW;
    }
    const std::string original = bytes;
    if (!EditElementBoxes(bytes, e->actionNumber, e->elementIndex + 1, kind, block, scope)) {
        alert_one("Action not found");
        return D_REDRAW;
    }
    char why[256] = "";
    if (!WriteWorkingCopy(bytes, original, why, sizeof why)) {
        char message[EDITOR_PATH + 32];
        snprintf(message, sizeof message, "Error Writing File: %s", e->copyPath[c]);
        alert_one(message, why);
        return D_REDRAW;
    }
    int result = ReloadAnimation(e->copyPath[c]);
    SyncNavigation();
    if (n > 0) {
        SetStatus("Set Clsn%i: %i box%s", kind, n, n == 1 ? "" : "es");
    } else {
        SetStatus("Cleared Clsn%i%s", kind,
                  inherits_default(kind) ? ". Boxes inherited from ClsnDefault" : "");
    }
    StatusChanged = 1;
    return result;
}
