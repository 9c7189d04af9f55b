// Command file reader (see commands.h).
#include "engine/characters/commands.h"

#include <cstdlib>
#include <cstring>

#include "engine/support/log.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"

namespace {

// Turns the text of a command file into a CommandList. Cmd_Read settles the default times and the
// button table first, because every command after them is parsed with these, then walks the
// command groups in file order. Each command string goes to Cmd_ParseCommand, which splits it into
// elements and asks Cmd_ParseSymbol for the key bits of each symbol. The list owns the names and
// elements as soon as they are stored, so CommandList_Free can release a read that stopped
// halfway.
const CmdRemap kDefaultRemap = {{CMDKEY_BUTTON_A, CMDKEY_BUTTON_B, CMDKEY_BUTTON_C, CMDKEY_BUTTON_X,
                                 CMDKEY_BUTTON_Y, CMDKEY_BUTTON_Z, CMDKEY_BUTTON_S}};
// The position of a letter here is its index in CmdRemap::bits, so both must keep the same order:
// x is 3 in each.
const char kButtons[] = "abcxyzs";

// The button a [Remap] value names by its first character; 0x1 for anything else.
uint32_t RemapBit(const char *value) {
    const char *p = value ? std::strchr(kButtons, value[0]) : nullptr;
    // strchr also finds the terminating zero, so without the test of value[0] an empty value would
    // index bits[7], past the end.
    if (!p || !value[0]) return 0x1;
    return kDefaultRemap.bits[p - kButtons];
}

// The terminating zero must not count as blank, or the loops that skip blanks would run past the
// end of the text.
bool IsBlank(char c) {
    return c >= 1 && IsSpaceAscii((unsigned char)c);
}

} // namespace

int Cmd_ParseSymbol(uint32_t *out, const CmdRemap *remap, const char *text) {
    switch (text[0]) {
    case 'D':
    case 'U': {
        const uint32_t first = text[0] == 'D' ? CMDKEY_DOWN : CMDKEY_UP;
        // The diagonal is tried before the single direction: "DB" uses two characters, while "D+B"
        // uses one here and leaves the rest to the caller.
        if (text[1] == 'B' || text[1] == 'F') {
            *out = first | (text[1] == 'B' ? CMDKEY_BACK : CMDKEY_FORWARD);
            return 2;
        }
        *out = first;
        return 1;
    }
    case 'B':
        *out = CMDKEY_BACK;
        return 1;
    case 'F':
        *out = CMDKEY_FORWARD;
        return 1;
    case 'N':
        *out = CMDKEY_N;
        return 1;
    default:
        break;
    }
    const char *b = text[0] ? std::strchr(kButtons, text[0]) : nullptr;
    if (!b) return 0;
    *out = remap->bits[b - kButtons];
    return 1;
}

int Cmd_ParseCommand(const char *text, CommandEntry *entry, const CmdRemap *remap) {
    CommandElement elements[CMD_MAX_ELEMENTS];
    int count = 0;
    // Every element, the inserted release of a repeated direction included, is counted
    // against the limit before it is stored.
    auto append = [&](const CommandElement &e) {
        if (count >= CMD_MAX_ELEMENTS) return false;
        elements[count++] = e;
        return true;
    };
    const char *s = text;
    for (;;) {
        while (IsBlank(*s))
            ++s;
        if (!*s) return 0; // an empty element
        CommandElement e = {0, 0};
        // The prefixes are accepted in this order only; "/>F" fails because ">" is then read as a
        // symbol.
        if (*s == '>') {
            e.flags |= CMDFLAG_STRICT;
            ++s;
        }
        if (*s == '/') {
            e.key |= CMDKEY_HOLD;
            ++s;
        }
        if (*s == '~') {
            e.key |= CMDKEY_RELEASE;
            ++s;
            uint32_t n = 0;
            while (IsDigitAscii((unsigned char)*s)) {
                // Further digits are skipped once n reaches 100000, so n stays below 1000000 and
                // cannot overflow.
                if (n < 100000) n = n * 10 + (uint32_t)(*s - '0');
                ++s;
            }
            // The count is rounded down to a multiple of 4, which leaves the two lowest bits of
            // the shifted value clear: "~30" stores 28 << 20, and "~3" stores 0.
            e.key |= ((n & ~3u) << 20) & CMDKEY_RELEASE_TIME;
        }
        if (*s == '$') {
            e.key |= CMDKEY_DOLLAR;
            ++s;
        }
        if (*s == '+') ++s;
        for (;;) {
            uint32_t bits = 0;
            int used = Cmd_ParseSymbol(&bits, remap, s);
            if (!used) return 0;
            e.key |= bits;
            s += used;
            const char *t = s;
            while (IsBlank(*t))
                ++t;
            // Blanks around a plus are allowed, as in "a + b". Without a plus, s stays just behind
            // the last symbol.
            if (*t != '+') break;
            ++t;
            while (IsBlank(*t))
                ++t;
            s = t;
        }
        // Only the key bits are compared, prefixes such as hold included, so "~F, F" gets no extra
        // element. "F, F" is stored as three elements: F, its strict release, and a strict F.
        if (count > 0 && elements[count - 1].key == e.key && (e.key & CMDKEY_DIRECTIONS)) {
            CommandElement release = elements[count - 1];
            release.key |= CMDKEY_RELEASE;
            release.flags |= CMDFLAG_STRICT;
            if (!append(release)) return 0;
            e.flags |= CMDFLAG_STRICT;
        }
        if (!append(e)) return 0;
        while (*s && *s != ',')
            ++s;
        // One trailing comma is accepted, as in "a,", but "a, " goes round again and fails as an
        // empty element.
        if (!*s || !s[1]) break; // the end, or a comma that ends the text
        ++s;
    }
    // The entry is changed only once the whole string has parsed; a failure before this leaves its
    // old elements in place.
    CommandElement *owned = (CommandElement *)Mem_Calloc(count, (int)sizeof(CommandElement));
    if (!owned) return 0;
    std::memcpy(owned, elements, sizeof(CommandElement) * (size_t)count);
    std::free(entry->elements);
    entry->elements = owned;
    entry->elementCount = count;
    return 1;
}

int Cmd_Read(TxtParse *tp, CommandList *list) {
    int defaultTime = 15, defaultBuffer = 1;
    CmdRemap remap = kDefaultRemap;
    // Labels start at 1 because 0 is reserved for the command named "recovery".
    int counter = 1;

    if (TP_FindGroup(tp, "Defaults") >= 0) {
        int v;
        if (TP_GetInt(tp, "command.time"_key, &v)) defaultTime = v < 1 ? 1 : v;
        if (TP_GetInt(tp, "command.buffer.time"_key, &v))
            defaultBuffer = v < 1 ? 1 : v > CMD_MAX_BUFFER_TIME ? CMD_MAX_BUFFER_TIME : v;
    }
    if (TP_FindGroup(tp, "Remap") >= 0) {
        for (int i = 0; i < 7; ++i) {
            const char key[2] = {kButtons[i], 0};
            const char *value = TP_GetValue(tp, key);
            // Values are looked up in the default table, not in the one being built, so remaps do
            // not chain: with "x = a" and "a = b", x gives button A.
            if (value) remap.bits[i] = RemapBit(value);
        }
    }

    const int count = TP_CountGroups(tp, "command");
    if (count <= 0) {
        ErrorPrintf("Need at least 1 command\n");
        return 0;
    }
    list->entries = (CommandEntry *)Mem_Calloc(count, (int)sizeof(CommandEntry));
    list->names = (char **)Mem_Calloc(count, (int)sizeof(char *));
    if (!list->entries || !list->names) return 0;
    // The count is set once both zero-filled arrays exist and before any entry is read, so freeing
    // a partial list meets only null or owned pointers.
    list->count = count;

    const char *header = TP_FirstGroup(tp);
    for (int i = 1; i <= count; ++i) {
        // Moving to a header also selects its group, and the value lookups below read from that
        // group; the walk must not advance until the entry is complete.
        while (header && !StrPrefixEqualNoCase(header + 1, "command"))
            header = TP_NextGroup(tp);
        if (!header) break;
        CommandEntry *entry = &list->entries[i - 1];

        const char *name = TP_GetValue(tp, "name"_key);
        if (!name) {
            ErrorPrintf("Command %i missing name parameter\n", i);
            return 0;
        }
        size_t len = std::strlen(name);
        if (len < 2 || name[0] != '"' || name[len - 1] != '"') {
            ErrorPrintf("Command %i name not in quotes\n", i);
            return 0;
        }
        // The two quotes go and a terminating zero comes in, hence len - 1 bytes: "abc" with its
        // quotes has length 5 and needs 4.
        char *bare = (char *)Mem_Calloc((int)len - 1, 1);
        if (!bare) return 0;
        std::memcpy(bare, name + 1, len - 2);
        list->names[i - 1] = bare;

        if (std::strcmp(bare, "recovery") == 0) {
            entry->labelId = 0;
            entry->kind = CMDKIND_RECOVERY;
            ++counter;
        } else {
            entry->kind = CMDKIND_COMMAND;
            int found = -1;
            // Commands of the same name share one label, so several inputs can stand for one
            // command: the names a, b, a get labels 1, 2, 1.
            for (int j = i - 2; j >= 0 && found < 0; --j)
                if (list->names[j] && std::strcmp(list->names[j], bare) == 0) found = j;
            if (found >= 0) {
                entry->labelId = list->entries[found].labelId;
            } else {
                entry->labelId = counter++;
            }
        }
        if (counter > CMD_MAX_LABELS - 1) {
            ErrorPrintf("Player has too many commands. Only %i unique commands labels allowed.\n",
                        CMD_MAX_LABELS);
            return 0;
        }

        const char *command = TP_GetValue(tp, "command"_key);
        if (!command) {
            ErrorPrintf("Command %i \"%s\" missing command parameter\n", i, bare);
            return 0;
        }
        if (!Cmd_ParseCommand(command, entry, &remap)) {
            ErrorPrintf("Error in command: %s\n", bare);
            return 0;
        }
        entry->time = defaultTime;
        int v;
        if (TP_GetInt(tp, "time"_key, &v)) entry->time = v;
        entry->bufferTime = defaultBuffer;
        if (TP_GetInt(tp, "buffer.time"_key, &v))
            entry->bufferTime = v > CMD_MAX_BUFFER_TIME ? CMD_MAX_BUFFER_TIME : v;
        header = TP_NextGroup(tp);
    }
    // Every label handed out is below this count.
    list->labelCount = counter;
    return 1;
}

void CommandList_FreeNames(CommandList *list) {
    if (list->names) {
        for (int i = 0; i < list->count; ++i)
            std::free(list->names[i]);
        std::free(list->names);
    }
    list->names = nullptr;
}

void CommandList_Free(CommandList *list) {
    if (!list) return;
    if (list->entries) {
        for (int i = 0; i < list->count; ++i)
            std::free(list->entries[i].elements);
        std::free(list->entries);
    }
    list->entries = nullptr;
    // The names are freed by list->count, so this must run before the count is cleared.
    CommandList_FreeNames(list);
    list->count = 0;
    list->labelCount = 0;
}
