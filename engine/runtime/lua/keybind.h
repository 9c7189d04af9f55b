// Key bindings of the developer console: a key with modifiers ("^t", "~$f5") bound to a command
// line that the console queues when the key is pressed.
//
// Key texts: zero or more modifier characters "$" (shift), "^" (control), "~" (alt), then one of
// the 104 key names (letters, digits, esc, f1 .. f15, enter, numpad0 ...; any letter case), each
// naming one SDL 1.2 key symbol. Formatting a binding gives back the same text with the
// modifiers in the order "^", "~", "$".
#pragma once

#include <stdint.h>

struct GrowArray;

// SDL 1.2 modifier masks.
enum { KEYMOD_SHIFT = 0x0003, KEYMOD_CTRL = 0x00C0, KEYMOD_ALT = 0x0300 };
enum { KEYNAME_COUNT = 104 };

struct KeyBinding {
    int modifiers;      // KEYMOD_* bits
    int key;            // SDL 1.2 key symbol
    uint16_t character; // 0 for every binding made from a key text
    int pressed;        // 1: fires on key-down
    char *command;      // owned by the table
};

// The key-binding table: a GrowArray of KeyBinding (initial capacity 10, doubling).
struct KeyBindTable {
    GrowArray *bindings;
};

// The name of table entry i (0 .. KEYNAME_COUNT - 1) and its key symbol.
const char *KeyName_At(int i, int *key);
// The key symbol of a name (any case), or -1.
int KeyName_Lookup(const char *name);

KeyBindTable *KeyBind_Create(void);
void KeyBind_Free(KeyBindTable *table);
// Parses a key text into out (modifiers, key, character 0, pressed 1); 1, or 0 when the text
// has another character before the key name or names no key.
int KeyBind_Parse(const char *text, KeyBinding *out);
// Replaces a binding that matches the record, else appends; the command is copied. 1, or 0
// when the table cannot grow.
int KeyBind_Add(KeyBindTable *table, const char *command, const KeyBinding *record);
// Removes the first binding that matches the record; 1 if one was removed.
int KeyBind_Remove(KeyBindTable *table, const KeyBinding *record);
// The command of the first binding that matches the event, or null.
const char *KeyBind_Find(KeyBindTable *table, int modifiers, int key, int character, int pressed);
// 0 when the pressed flags differ; 1 when the binding has a character equal to the event's;
// else 1 when alt, control and shift agree as classes and the key symbols are equal.
int KeyBind_Match(const KeyBinding *binding, int modifiers, int key, int character, int pressed);
// "^", "~", "$" for control, alt and shift, then the key's name, in one static buffer of at most
// 31 characters; "<?>" when the key has no name.
const char *KeyBind_Format(int modifiers, int key);
// Frees every command and empties the table.
void KeyBind_Clear(KeyBindTable *table);
