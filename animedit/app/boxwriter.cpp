// The collision-box writer: puts the ten box slots into the animation text as the Clsn1 or
// Clsn2 boxes of the element on screen, through the working copy.
#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animedit/app/editor.h"
#include "animedit/base/lib.h"
#include "animedit/base/textgroups.h"
#include "engine/graphics/airtext.h"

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

static bool prefix(const std::string &text, size_t at, const char *what) {
    size_t n = strlen(what);
    return text.size() - at >= n && Str_NEqualNoCase(text.c_str() + at, what, (int)n);
}

static size_t next_line(const std::string &text, size_t at) {
    size_t nl = text.find('\n', at);
    return nl == std::string::npos ? text.size() : nl + 1;
}

// The place of element e (1-based): past e - 1 element lines and the lines before each. An element
// line is one that starts an element (a digit or a minus sign first), as the reader counts them.
static size_t element_place(const std::string &text, int e) {
    size_t at = 0;
    for (int i = 0; i < e - 1 && at < text.size(); i++) {
        while (at < text.size() && !Air_StartsElement(text.c_str() + at))
            at = next_line(text, at);
        if (at < text.size()) at = next_line(text, at);
    }
    return at;
}

void RemoveElementClsnLines(std::string &text, int element, int kind) {
    char key[8];
    snprintf(key, sizeof key, "clsn%i", kind);
    size_t at = element_place(text, element);
    while (at < text.size() && !Air_StartsElement(text.c_str() + at)) {
        size_t end = next_line(text, at);
        if (prefix(text, at, key))
            text.erase(at, end - at);
        else
            at = end;
    }
}

void InsertBoxBlock(std::string &text, const std::string &block, int element) {
    if (block.empty()) return;
    size_t at = element_place(text, element);
    if (prefix(text, at, "loop")) at = next_line(text, at);
    if (block.compare(0, 5, "Clsn2") == 0)
        while (at < text.size() && prefix(text, at, "clsn1"))
            at = next_line(text, at);
    std::string insert = block;
    // the text's last line has no line end of its own
    if (at == text.size() && !text.empty() && text.back() != '\n')
        insert = "\n" + block.substr(0, block.size() - 1);
    text.insert(at, insert);
}

void IndentBoxLines(std::string &text) {
    for (size_t at = 0; at < text.size(); at = next_line(text, at))
        if (prefix(text, at, "clsn1[") || prefix(text, at, "clsn2[")) text.insert(at, 1, ' ');
}

static bool action_header(const char *header) {
    return header && strlen(header) >= 14 && Str_NEqualNoCase(header + 1, "begin action ", 13);
}

static void alert_one(const char *text) {
    g_ui.alert(text, nullptr, nullptr, "&OK", nullptr, 'o', 0);
}

// Whether the element now shown inherits the action's default boxes of this kind.
static bool inherits_default(int kind) {
    AnimationElement *el = CurrentElement();
    if (!el) return false;
    int bit = kind == 1 ? ANIM_CLSN1_DEFAULT : ANIM_CLSN2_DEFAULT;
    BoxList *list = kind == 1 ? el->clsn1 : el->clsn2;
    return !(el->flags & bit) && list && list->refs >= 2;
}

int WriteElementBoxes(int kind) {
    EditorState *e = g_editor;
    int n = 0;
    int isDefault = kind == 1 ? e->clsn1Default : e->clsn2Default;
    std::string block = FormBoxBlock(kind, e->slots, isDefault, &n);
    int c = e->currentCopy;
    const char *source = e->copyModified[c] ? e->copyPath[c] : e->airPath;
    TextGroups *h = TextGroups_OpenEditable(source);
    if (!h) {
        alert_one("File not found");
        return D_REDRAW;
    }
    const char *header = TextGroups_FirstGroup(h);
    while (header && !(action_header(header) && Lib_Atoi(header + 14) == e->actionNumber))
        header = TextGroups_NextGroup(h);
    if (!header) {
        TextGroups_Free(h);
        alert_one("Action not found");
        return D_REDRAW;
    }
    // the whole action: a group's text is never longer than the file
    std::vector<char> buffer((size_t)(h->sourceSize > 0 ? h->sourceSize : 0) + 1);
    TextGroups_GroupText(h, buffer.data(), (long)buffer.size() - 1);
    std::string text = buffer.data();
    int element = e->elementIndex + 1;
    RemoveElementClsnLines(text, element, kind);
    InsertBoxBlock(text, block, element);
    IndentBoxLines(text);
    TextGroups_DeleteGroupLines(h);
    TextGroups_RewindGroup(h);
    if (!TextGroups_InsertRawLine(h, text.c_str())) {
        TextGroups_Free(h);
        alert_one("Out of memory");
        return D_REDRAW;
    }
    if ((!e->copyModified[c] && !ClaimWorkingCopy(c)) || !TextGroups_WriteRaw(h, e->copyPath[c])) {
        TextGroups_Free(h);
        char message[EDITOR_PATH + 32];
        snprintf(message, sizeof message, "Error Writing File: %s", e->copyPath[c]);
        alert_one(message);
        return D_REDRAW;
    }
    e->copyModified[c] = 1;
    TextGroups_Free(h);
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
