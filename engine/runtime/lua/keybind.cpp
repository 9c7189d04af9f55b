// Key bindings of the developer console.
#include "engine/runtime/lua/keybind.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/support/util.h"

namespace {

// Turns key texts into binding records, keeps them in a growable table that owns a heap copy of
// each command, and finds the command for a key event. A text passes through KeyBind_Parse into a
// record, KeyBind_Add stores that record, and KeyBind_Find later hands back the stored command.
// Adding, removing and finding share KeyBind_Match, so a change there alters both what counts as a
// duplicate and what fires. The fixed name table serves parsing and formatting alike.
struct KeyNameEntry {
    const char *name;
    int key;
};

// Letters and digits first, then the named keys; no two names share a symbol.
const KeyNameEntry kNames[KEYNAME_COUNT] = {
    {"a", 97},
    {"b", 98},
    {"c", 99},
    {"d", 100},
    {"e", 101},
    {"f", 102},
    {"g", 103},
    {"h", 104},
    {"i", 105},
    {"j", 106},
    {"k", 107},
    {"l", 108},
    {"m", 109},
    {"n", 110},
    {"o", 111},
    {"p", 112},
    {"q", 113},
    {"r", 114},
    {"s", 115},
    {"t", 116},
    {"u", 117},
    {"v", 118},
    {"w", 119},
    {"x", 120},
    {"y", 121},
    {"z", 122},
    {"0", 48},
    {"1", 49},
    {"2", 50},
    {"3", 51},
    {"4", 52},
    {"5", 53},
    {"6", 54},
    {"7", 55},
    {"8", 56},
    {"9", 57},
    {"esc", 27},
    {"f1", 282},
    {"f2", 283},
    {"f3", 284},
    {"f4", 285},
    {"f5", 286},
    {"f6", 287},
    {"f7", 288},
    {"f8", 289},
    {"f9", 290},
    {"f10", 291},
    {"f11", 292},
    {"f12", 293},
    {"f13", 294},
    {"f14", 295},
    {"f15", 296},
    {"printscreen", 316},
    {"scrolllock", 302},
    {"pause", 19},
    {"tilde", 96},
    {"minus", 45},
    {"plus", 43},
    {"backspace", 8},
    {"tab", 9},
    {"openbrackets", 91},
    {"closebrackets", 93},
    {"backslash", 92},
    {"capslock", 301},
    {"semicolon", 58},
    {"quotes", 39},
    {"enter", 13},
    {"leftshift", 304},
    {"rightshift", 303},
    {"comma", 44},
    {"period", 46},
    {"question", 47},
    {"leftctrl", 306},
    {"rightctrl", 305},
    {"leftalt", 308},
    {"rightalt", 307},
    {"space", 32},
    {"insert", 277},
    {"home", 278},
    {"pageup", 280},
    {"delete", 127},
    {"end", 279},
    {"pagedown", 281},
    {"up", 273},
    {"down", 274},
    {"left", 276},
    {"right", 275},
    {"numlock", 300},
    {"divide", 267},
    {"multiple", 268},
    {"subtract", 269},
    {"add", 270},
    {"numpad0", 256},
    {"numpad1", 257},
    {"numpad2", 258},
    {"numpad3", 259},
    {"numpad4", 260},
    {"numpad5", 261},
    {"numpad6", 262},
    {"numpad7", 263},
    {"numpad8", 264},
    {"numpad9", 265},
    {"numpadperiod", 266},
    {"numpadenter", 271},
};

// ASCII-only case-insensitive equality.
bool NameEquals(const char *a, const char *b) {
    // Stops at the shorter end; the last comparison is true only when both strings ended together,
    // so "f1" does not equal "f12".
    for (; *a && *b; ++a, ++b) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        // Bytes from 128 up are compared unchanged, so the locale's case rules for them play no
        // part.
        if (x < 128) x = (unsigned char)std::tolower(x);
        if (y < 128) y = (unsigned char)std::tolower(y);
        if (x != y) return false;
    }
    return *a == *b;
}

KeyBinding *At(KeyBindTable *table, int i) {
    // Does not check i. The pointer is good only until a push, removal or clear changes the array.
    return (KeyBinding *)table->bindings->items + i;
}

char *Dup(const char *text) {
    size_t n = std::strlen(text) + 1;
    char *copy = (char *)std::malloc(n);
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

bool SameClass(int a, int b, int mask) {
    // Left and right keys count as one: with the control mask 0xC0, a binding holding 0xC0 agrees
    // with an event holding only 0x40. Two values without control agree as well.
    return ((a & mask) != 0) == ((b & mask) != 0);
}

} // namespace

const char *KeyName_At(int i, int *key) {
    // An index outside the table leaves *key unwritten; key itself may be null.
    if (i < 0 || i >= KEYNAME_COUNT) return nullptr;
    if (key) *key = kNames[i].key;
    return kNames[i].name;
}

// The whole text must be the name, so an empty text or a trailing space gives -1.
int KeyName_Lookup(const char *name) {
    for (const KeyNameEntry &e : kNames)
        if (NameEquals(e.name, name)) return e.key;
    return -1;
}

KeyBindTable *KeyBind_Create(void) {
    KeyBindTable *table = (KeyBindTable *)std::calloc(1, sizeof(KeyBindTable));
    if (!table) {
        SetOutOfMemory();
        return nullptr;
    }
    table->bindings = GrowArray_Create(10, (int)sizeof(KeyBinding));
    if (!table->bindings) {
        // The table was allocated first, so it has to be released when its array cannot be made.
        std::free(table);
        return nullptr;
    }
    return table;
}

void KeyBind_Free(KeyBindTable *table) {
    if (!table) return;
    // The commands go first, because they are reached through the items freed next.
    KeyBind_Clear(table);
    std::free(table->bindings->items);
    std::free(table->bindings);
    std::free(table);
}

int KeyBind_Parse(const char *text, KeyBinding *out) {
    if (!text || !out) return 0;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    int modifiers = 0;
    // Every key name starts with a letter or digit, so the first such character ends the
    // modifiers. "~$f5" gives 0x0300 | 0x0003 = 0x0303 and leaves "f5", symbol 286. A blank after
    // a modifier is refused.
    while (*text && !std::isalnum((unsigned char)*text)) {
        if (*text == '$')
            modifiers |= KEYMOD_SHIFT;
        else if (*text == '^')
            modifiers |= KEYMOD_CTRL;
        else if (*text == '~')
            modifiers |= KEYMOD_ALT;
        else
            return 0;
        ++text;
    }
    int key = KeyName_Lookup(text);
    if (key < 0) return 0;
    // Written only once the whole text is accepted; a refused text leaves *out as it was.
    out->modifiers = modifiers;
    out->key = key;
    out->character = 0;
    out->pressed = 1;
    out->command = nullptr;
    return 1;
}

int KeyBind_Match(const KeyBinding *binding, int modifiers, int key, int character, int pressed) {
    if (binding->pressed != pressed) return 0;
    // A binding with a character is decided by it alone: a different character gives 0, with no
    // fallback to key and modifiers.
    if (binding->character) return binding->character == character;
    return SameClass(binding->modifiers, modifiers, KEYMOD_ALT) &&
           SameClass(binding->modifiers, modifiers, KEYMOD_CTRL) &&
           SameClass(binding->modifiers, modifiers, KEYMOD_SHIFT) && binding->key == key;
}

int KeyBind_Remove(KeyBindTable *table, const KeyBinding *record) {
    if (!table || !record) return 0;
    GrowArray *a = table->bindings;
    for (int i = 0; i < a->count; ++i) {
        KeyBinding *b = At(table, i);
        if (!KeyBind_Match(b, record->modifiers, record->key, record->character, record->pressed)) continue;
        std::free(b->command);
        // Closes the gap and keeps the order: removing index 1 of 5 moves 3 records down, and the
        // last record needs no move. The command is freed before this, since its pointer is
        // overwritten here.
        std::memmove(b, b + 1, sizeof(KeyBinding) * (size_t)(a->count - i - 1));
        --a->count;
        return 1;
    }
    return 0;
}

int KeyBind_Add(KeyBindTable *table, const char *command, const KeyBinding *record) {
    if (!table || !record) return 0;
    // Removing the match first means the new binding goes to the end of the table, not into the
    // old one's place.
    KeyBind_Remove(table, record);
    KeyBinding b = *record;
    // A null command is stored as an empty string, so a null from KeyBind_Find still means that
    // nothing matched.
    b.command = Dup(command ? command : "");
    if (!b.command) return 0;
    if (!GrowArray_Push(table->bindings, &b)) {
        std::free(b.command);
        return 0;
    }
    return 1;
}

const char *KeyBind_Find(KeyBindTable *table, int modifiers, int key, int character, int pressed) {
    if (!table) return nullptr;
    for (int i = 0; i < table->bindings->count; ++i) {
        KeyBinding *b = At(table, i);
        // This is the table's own string, valid until the binding is removed, replaced or cleared.
        if (KeyBind_Match(b, modifiers, key, character, pressed)) return b->command;
    }
    return nullptr;
}

const char *KeyBind_Format(int modifiers, int key) {
    static char text[32];
    const char *name = nullptr;
    for (const KeyNameEntry &e : kNames)
        if (e.key == key) name = e.name;
    if (!name) {
        std::snprintf(text, sizeof text, "<?>");
        return text;
    }
    // Control with symbol 116 gives "^t". The longest name, "closebrackets", takes 16 characters
    // with all three modifiers, so it fits.
    std::snprintf(text, sizeof text, "%s%s%s%s", (modifiers & KEYMOD_CTRL) ? "^" : "",
                  (modifiers & KEYMOD_ALT) ? "~" : "", (modifiers & KEYMOD_SHIFT) ? "$" : "", name);
    return text;
}

void KeyBind_Clear(KeyBindTable *table) {
    if (!table) return;
    for (int i = 0; i < table->bindings->count; ++i)
        std::free(At(table, i)->command);
    // The items block stays allocated, so the table can be filled again.
    table->bindings->count = 0;
}
