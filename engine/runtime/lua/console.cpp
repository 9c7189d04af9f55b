// Developer console and the services its commands share with the engine's Lua module.
#include "engine/runtime/lua/console.h"

#include <SDL.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/drawparams.h"
#include "engine/graphics/font.h"
#include "engine/graphics/render.h"
#include "engine/characters/player.h"
#include "engine/records/playerrec.h"
#include "engine/runtime/base/gamevars.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/lua/luastate.h"
#include "engine/runtime/base/runningmatch.h"
#include "engine/match/match.h"
#include "engine/support/hashtable.h"
#include "engine/support/log.h"
#include "engine/support/util.h"
#include "engine/support/satmath.h"

// Runs a text console over the game. Key presses edit a line or fire key bindings, submitted lines
// wait in a queue, and Console_RunPending hands them to the command table, whose handlers print
// into a bounded list that Console_Draw paints from the bottom up. The console's state sits in the
// one record behind g_Console, which Console_Create has to build first. In Lua mode most submitted
// lines become "lexec" commands, so both modes share one path. The functions at the end read and
// convert player variables and reset values of the match.
ConsoleRec *g_Console = nullptr;

namespace {

const char *const kConsoleFont = "font/mssansserif-tt36.def";

// The copy belongs to the caller, who frees it; null when malloc fails.
char *Dup(const char *text) {
    size_t n = std::strlen(text) + 1;
    char *copy = (char *)std::malloc(n);
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// GrowArray keeps its items untyped, so this cast fits just the arrays created with char *
// elements: pending and history.
char **Strings(GrowArray *a) {
    return (char **)a->items;
}

TextBuf **Lines(GrowArray *a) {
    return (TextBuf **)a->items;
}

// Folds ASCII letters alone; bytes from 128 up must match exactly. The loop stops at the shorter
// text, and the last comparison then refuses a mere prefix: "lmode" against "lmodes" ends on 0 and
// 's'.
bool EqualsNoCase(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x < 128) x = (unsigned char)std::tolower(x);
        if (y < 128) y = (unsigned char)std::tolower(y);
        if (x != y) return false;
    }
    return *a == *b;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next blank-separated token of *p into out (at most size - 1 characters); false when none.
bool NextToken(const char **p, char *out, size_t size) {
    // Handlers may be given null arguments; they read as an empty text here.
    const char *s = *p ? *p : "";
    while (IsBlank(*s))
        ++s;
    if (!*s) {
        *p = s;
        return false;
    }
    size_t n = 0;
    while (*s && !IsBlank(*s)) {
        // An overlong token is cut but still skipped to its end, so its tail is not taken for the
        // next argument: with size 4, "abcdef" gives "abc" and *p stands after the f. One byte
        // stays free for the terminator, so size must be at least 1.
        if (n + 1 < size) out[n++] = *s;
        ++s;
    }
    out[n] = 0;
    *p = s;
    return true;
}

// Null stays null, so the caller tests the pointer before the character.
const char *SkipBlanks(const char *s) {
    while (s && IsBlank(*s))
        ++s;
    return s;
}

// No further argument: 1; otherwise "Too many arguments: %s\n" with the extra token and 0.
int NoMoreArguments(const char *p) {
    // p is this function's own copy, so looking for an extra token does not move the caller's
    // position.
    char token[512];
    if (!NextToken(&p, token, sizeof token)) return 1;
    Console_Printf("Too many arguments: %s\n", token);
    return 0;
}

// The next argument as a number: 0, or -1 missing, -2 unreadable, -3 not a number (each
// printed).
int Cmd_ReadNumber(const char **p, double *out) {
    char token[512];
    if (!NextToken(p, token, sizeof token)) {
        Console_Printf("Missing argument.\n");
        return -1;
    }
    // The counts let through plain unsigned decimals: "12", "1.5" and ".5" pass, while "-1", "5.",
    // "1.2.3" and "1e3" are refused. sscanf alone would accept a number with junk after it, such
    // as "12abc".
    int dots = 0, digits = 0, digitsAfterDot = 0;
    bool ok = true;
    for (const char *c = token; *c; ++c) {
        if (*c == '.') {
            if (++dots > 1) ok = false;
        } else if (*c >= '0' && *c <= '9') {
            ++digits;
            if (dots) ++digitsAfterDot;
        } else {
            ok = false;
        }
    }
    if (dots && digitsAfterDot == 0) ok = false;
    if (!ok || digits == 0) {
        Console_Printf("Expected numeric value: %s\n", token);
        return -3;
    }
    if (std::sscanf(token, "%lf", out) != 1) return -2;
    return 0;
}

// Drops the queued keyboard and joystick input and merges the key states anew, so that what was
// typed for the console does not stay queued for the game.
void FlushInputQueues(void) {
    KeyQueue_Clear();
    Joy_QueueClear();
    Input_MergeKeyStates();
}

void AppendOutput(const char *text) {
    ConsoleRec *c = g_Console;
    if (!c) return;
    int length = (int)std::strlen(text);
    // The new line is made before the list is touched: when memory runs out the old output stays
    // as it was.
    TextBuf *line = TextBuf_Create(length);
    if (!line) return;
    TextBuf_Set(line, text);
    GrowArray *a = c->pane.lines;
    // At the limit the oldest line, at index 0, is freed and the others move down one place, which
    // keeps the newest line last as Console_Draw expects.
    if (a->count >= CONSOLE_OUTPUT_LINES) {
        TextBuf_Free(Lines(a)[0]);
        std::memmove(Lines(a), Lines(a) + 1, sizeof(TextBuf *) * (size_t)(a->count - 1));
        --a->count;
    }
    // The array owns the line once the push succeeds; until then it is still ours to free.
    if (!GrowArray_Push(a, &line)) TextBuf_Free(line);
}

// ---- commands ----

void Cmd_Clear(CmdTable *, const char *, const char *args) {
    if (NoMoreArguments(args)) Console_Clear();
}

void Cmd_ConsoleToggle(CmdTable *, const char *, const char *args) {
    if (NoMoreArguments(args)) Console_Toggle();
}

// The request is what sets a frame step apart from a plain unpause, which clears paused alone.
// Without a pause the command does nothing.
void Cmd_FrameStep(CmdTable *, const char *, const char *args) {
    if (!NoMoreArguments(args)) return;
    if (GameVars && GameVars->paused) {
        GameVars->frameStepRequest = 1;
        GameVars->paused = 0;
    }
}

void Cmd_Help(CmdTable *table, const char *, const char *args) {
    const char *p = args;
    char topic[512];
    if (!NextToken(&p, topic, sizeof topic)) {
        Console_Printf("List of commands:\n");
        // The list comes in the order of the hash table's iterator, not in that of kCommands.
        HashIter *it = HashIter_Create(table->table);
        void *value = nullptr;
        while (it && HashIter_Next(it, nullptr, &value)) {
            const CmdRecord *r = (const CmdRecord *)value;
            // The row with the empty name has no help text and is left out here.
            if (r->name && r->name[0] && r->help) Console_Printf("  %s - %s\n", r->name, r->help);
        }
        HashIter_Free(it);
        Console_Printf("For specific help, type: help <command>\n");
        return;
    }
    if (!NoMoreArguments(p)) return;
    // The topics below are compared exactly, so the word is lowered first and "help PAUSE" works
    // too.
    for (char *c = topic; *c; ++c)
        if ((unsigned char)*c < 128) *c = (char)std::tolower((unsigned char)*c);
    if (std::strcmp(topic, "keybind") == 0) {
        Console_Printf("keybind [<keymods>]<key> [<command>]\n");
        Console_Printf(
            "<keymods> is zero or more of the following characters: ^ (ctrl), ~ (alt), or $ (shift)\n");
        Console_Printf("<key> is the name of the key, e.g. t or period\n");
        Console_Printf("If <command> is omitted, unbinds key.\n");
        Console_Printf("Example: keybind ^t consoletoggle\n");
    } else if (std::strcmp(topic, "pause") == 0) {
        Console_Printf("pause [<status>]\n");
        Console_Printf("<status> 0 to unpause, 1 to pause.\n");
        Console_Printf("If <status> is omitted, toggles pause.\n");
    } else {
        Console_Printf("No help for %s\n", topic);
    }
}

void Cmd_KeyBind(CmdTable *, const char *, const char *args) {
    ConsoleRec *c = g_Console;
    // Null arguments ask for the list of bindings; arguments that are just blanks are reported as
    // missing further down.
    if (!args) {
        Console_Printf("List of key bindings\n");
        GrowArray *a = c->bindings->bindings;
        for (int i = 0; i < a->count; ++i) {
            const KeyBinding *b = (const KeyBinding *)a->items + i;
            // The formatted key lives in a static buffer: copy it before printing.
            char key[32];
            std::snprintf(key, sizeof key, "%s", KeyBind_Format(b->modifiers, b->key));
            Console_Printf("%s - %s\n", key, b->command);
        }
        return;
    }
    const char *p = args;
    char keyText[512];
    if (!NextToken(&p, keyText, sizeof keyText)) {
        Console_Printf("Missing argument.\n");
        return;
    }
    KeyBinding record;
    if (!KeyBind_Parse(keyText, &record)) {
        Console_Printf("Bad keybind string: %s\n", keyText);
        return;
    }
    const char *command = SkipBlanks(p);
    if (command && *command) {
        // The command runs to the end of the line, without its line break.
        char buffer[CONSOLE_EDIT_BYTES + 16];
        std::snprintf(buffer, sizeof buffer, "%s", command);
        buffer[std::strcspn(buffer, "\r\n")] = 0;
        KeyBind_Add(c->bindings, buffer, &record);
    } else {
        // A key without a command loses its binding.
        KeyBind_Remove(c->bindings, &record);
    }
}

void Cmd_Pause(CmdTable *, const char *, const char *args) {
    if (!GameVars) return;
    const char *p = args;
    char token[512];
    // Looks ahead with a second pointer: a bare "pause" toggles, and going straight to
    // Cmd_ReadNumber would print "Missing argument." instead. When a token is there, p still
    // stands before it and the number is read from the start.
    const char *peek = p;
    if (!NextToken(&peek, token, sizeof token)) {
        GameVars->paused = !GameVars->paused;
        return;
    }
    double value = 0;
    if (Cmd_ReadNumber(&p, &value) != 0) return;
    if (!NoMoreArguments(p)) return;
    // Stored as 0 or 1, whatever non-zero number was typed.
    GameVars->paused = value != 0 ? 1 : 0;
}

void Cmd_Quit(CmdTable *, const char *, const char *args) {
    if (NoMoreArguments(args)) g_CloseWindow = 1;
}

void Cmd_LifeReset(CmdTable *, const char *, const char *args) {
    if (!NoMoreArguments(args)) return;
    RunningMatch *m = g_Console->match;
    // Works while the debug display or a player overlay is on; otherwise the command is silently
    // ignored.
    if (m->debugDisplay || m->overlayPlayer > 0) ResetLifePowerTime(m);
}

void Cmd_GetVar(CmdTable *, const char *, const char *args) {
    const char *p = args;
    double player = 0, var = 0;
    if (Cmd_ReadNumber(&p, &player) != 0 || Cmd_ReadNumber(&p, &var) != 0 || !NoMoreArguments(p)) return;
    // The player number is the slot index, counted from 0. Kind 0 means no enabled player has that
    // slot; VarAccess has logged it, so nothing is printed here.
    VarDesc d = VarAccess(g_Console->match, SatTrunc(player));
    if (d.kind == 0) return;
    Console_Printf("P%02.0f Var(%.0f) = %.0f\n", player, var, ValGet(SatTrunc(var), &d));
}

void Cmd_SetVar(CmdTable *, const char *, const char *args) {
    const char *p = args;
    double player = 0, var = 0, value = 0;
    if (Cmd_ReadNumber(&p, &player) != 0 || Cmd_ReadNumber(&p, &var) != 0 ||
        Cmd_ReadNumber(&p, &value) != 0 || !NoMoreArguments(p))
        return;
    VarDesc d = VarAccess(g_Console->match, SatTrunc(player));
    if (d.kind == 0) return;
    VarValue stored{};
    // ValSet just converts the number into `stored`; the match makes the change itself, by an
    // index counted from d.first. stored.i is the member to read because VarAccess describes the
    // variables as kind 2, 32-bit integers. Another kind there needs another member here.
    if (ValSet(SatTrunc(var), &d, value, &stored) == 0)
        Match_SetPlayerVar(g_Console->match->state, SatTrunc(player), SatTrunc(var) - d.first, stored.i);
    Console_Printf("P%02.0f Var(%.0f) := %.0f\n", player, var, value);
}

// Declared ahead: the body reads kCommands, and that table in turn names Cmd_LExec, which calls
// this.
bool IsCommandName(const char *word);

void Cmd_LExec(CmdTable *, const char *, const char *args) {
    // 0 is success. Null arguments run an empty chunk.
    if (Lua_RunChunk(args ? args : "") == 0) return;
    StatusLog_Printf("Error executing CNS2 chunk\n");
    // The error where the chunk was typed; a console command typed in Lua mode gets a hint.
    Console_Printf("%s\n", Lua_LastError());
    char word[64];
    const char *p = args;
    // In Lua mode a typed "quit" arrives here as the chunk "quit", which is not valid Lua. After
    // the error the first word is looked up among the commands, and the hint is printed when it is
    // one.
    if (g_Console && g_Console->luaMode && NextToken(&p, word, sizeof word)) {
        for (char *q = word; *q; ++q)
            *q = (char)std::tolower((unsigned char)*q);
        if (word[0] && IsCommandName(word))
            Console_Printf("%s is a console command: lmode switches from Lua to commands\n", word);
    }
}

void Cmd_LExecFile(CmdTable *, const char *, const char *args) {
    const char *p = args;
    char path[512];
    // The path is a single token, so one with a blank in it is refused as too many arguments.
    if (!NextToken(&p, path, sizeof path)) {
        Console_Printf("Missing argument.\n");
        return;
    }
    if (!NoMoreArguments(p)) return;
    StatusLog_Printf("Executing CNS2 script: %s\n", path);
    if (Lua_RunFile(path) != 0) StatusLog_Printf("Error executing CNS2 script: %s\n", path);
}

void Cmd_LMode(CmdTable *, const char *, const char *args) {
    if (!NoMoreArguments(args)) return;
    g_Console->luaMode = !g_Console->luaMode;
    Console_Printf("CNS2 mode %s\n", g_Console->luaMode ? "enabled" : "disabled");
}

void Cmd_Invalid(CmdTable *, const char *name, const char *) {
    Console_Printf("Invalid command: %s\n", name);
}

struct ConsoleCommand {
    const char *name;
    CmdHandler handler;
    const char *help;
};

// A new command takes one row: Console_Create registers the rows, and the help list and the Lua
// mode hint follow from them. Names have to be in lower case, because IsCommandName compares them
// exactly with a lowered word.
const ConsoleCommand kCommands[] = {
    {"clear", Cmd_Clear, "Clears the console output"},
    {"consoletoggle", Cmd_ConsoleToggle, "Toggles display of the console"},
    {"framestep", Cmd_FrameStep, "Framesteps the application if paused"},
    {"help", Cmd_Help, "Displays a list of commands"},
    {"keybind", Cmd_KeyBind, "Binds a key to a command"},
    {"pause", Cmd_Pause, "Pause/unpause the application"},
    {"quit", Cmd_Quit, "Exits the application"},
    {"lifereset", Cmd_LifeReset, "Resets life, power and time"},
    {"getvar", Cmd_GetVar, "Test - shows value of player variable"},
    {"setvar", Cmd_SetVar, "Test - sets value of player variable"},
    {"lexec", Cmd_LExec, "Test - executes a lua chunk"},
    {"lexecfile", Cmd_LExecFile, "Test - executes a lua script from file"},
    {"lmode", Cmd_LMode, "Test - toggles lua mode"},
    {"", Cmd_Invalid, nullptr},
};

bool IsCommandName(const char *word) {
    for (const ConsoleCommand &c : kCommands)
        if (c.name[0] && std::strcmp(c.name, word) == 0) return true;
    return false;
}

// Frees the strings, the item buffer and the array record. Null is accepted because
// Console_Destroy also runs on a console whose creation stopped halfway.
void FreeStrings(GrowArray *a) {
    if (!a) return;
    for (int i = 0; i < a->count; ++i)
        std::free(Strings(a)[i]);
    std::free(a->items);
    std::free(a);
}

void FreeLines(GrowArray *a) {
    if (!a) return;
    for (int i = 0; i < a->count; ++i)
        TextBuf_Free(Lines(a)[i]);
    std::free(a->items);
    std::free(a);
}

// The echo of a run line, the drawn edit line and the caret's offset take the prompt from here, so
// they agree on its length.
const char *Prompt(void) {
    return g_Console->luaMode ? "$> " : "> ";
}

void SetEditLine(const char *text) {
    ConsoleRec *c = g_Console;
    TextBuf_Set(c->edit, text);
    c->cursor.buf = c->edit;
    // Puts the cursor behind the last character; the index counts characters, not bytes.
    TextPos_SetCharIndex(c->edit->chars, &c->cursor);
}

// The index is checked against the table before the slot is read; a disabled player counts as
// none.
const PlayerRec *ActivePlayer(const RunningMatch *match, int index) {
    const PlayerTable *t = Match_Players(match->state);
    if (!t || index < 0 || index >= PLAYER_TABLE_SLOTS) return nullptr;
    const PlayerRec *p = t->slots[index];
    return Player_IsEnabled(p) ? p : nullptr;
}

} // namespace

// ---- creation and lifecycle ----

int Console_Create(RunningMatch *match) {
    // A second call keeps the existing console, along with the match it was first given.
    if (g_Console) return 1;
    ConsoleRec *c = (ConsoleRec *)std::calloc(1, sizeof(ConsoleRec));
    if (!c) {
        SetOutOfMemory();
        return 0;
    }
    // Set before the parts are built, since Console_Destroy frees a half-built console through
    // this pointer. calloc left the parts not yet made null.
    g_Console = c;
    c->match = match;
    // From here each step runs only while ok holds, so the first failure skips the rest and ends
    // in the single clean-up below.
    bool ok = (c->commands = CmdTable_Create()) != nullptr;
    for (const ConsoleCommand &e : kCommands)
        if (ok && !CmdTable_Add(e.name, e.handler, e.help, c->commands)) ok = false;
    if (ok) ok = (c->scratch = TextBuf_Create(514)) != nullptr;
    if (ok) {
        c->pane.font = Font_Load(kConsoleFont, 12);
        // Ownership is noted because the fallback fonts belong to GameVars, and Console_Destroy
        // must not free those.
        c->pane.ownsFont = c->pane.font != nullptr;
        if (!c->pane.font && GameVars)
            c->pane.font = GameVars->consoleFont ? GameVars->consoleFont : GameVars->systemFont[1];
        c->pane.x = 10;
        c->pane.y = 10;
        // Leaves a margin of 10 on either side: a game width of 320 gives a pane 300 wide.
        c->pane.width = (GameVars ? (float)GameVars->gameWidthF : 320.0f) - 20;
        c->pane.height = 300;
        c->pane.extraSpacing = 0;
        ok = (c->pane.lines = GrowArray_Create(CONSOLE_OUTPUT_LINES, (int)sizeof(TextBuf *))) != nullptr;
    }
    if (ok) ok = (c->edit = TextBuf_Create(CONSOLE_EDIT_BYTES)) != nullptr;
    if (ok) {
        c->cursor.buf = c->edit;
        ok = (c->pending = GrowArray_Create(16, (int)sizeof(char *))) != nullptr;
    }
    if (ok) ok = (c->history = GrowArray_Create(CONSOLE_HISTORY_LIMIT, (int)sizeof(char *))) != nullptr;
    if (ok) {
        c->historyLimit = CONSOLE_HISTORY_LIMIT;
        // Slot 0 of the history stands for the line being edited, so the list starts with one
        // empty entry and historyPos 0 is valid at once.
        char *empty = Dup("");
        ok = empty && GrowArray_Push(c->history, &empty);
        if (!ok) std::free(empty);
    }
    if (ok) ok = (c->bindings = KeyBind_Create()) != nullptr;
    if (!ok) {
        Console_Destroy();
        return 0;
    }
    // Installed last, so no key reaches a console that is still being built.
    Keyboard_SetTextHook(Console_OnKey);
    c->luaMode = 1;
    c->created = 1;
    return 1;
}

void Console_Destroy(void) {
    ConsoleRec *c = g_Console;
    if (!c) return;
    // The hook goes first: a key arriving later would use the bindings and buffers freed below.
    Keyboard_SetTextHook(nullptr);
    KeyBind_Free(c->bindings);
    FreeStrings(c->history);
    FreeStrings(c->pending);
    TextBuf_Free(c->edit);
    FreeLines(c->pane.lines);
    if (c->pane.ownsFont) Font_Free(c->pane.font);
    CmdTable_Free(c->commands);
    TextBuf_Free(c->scratch);
    std::free(c);
    g_Console = nullptr;
}

int Console_IsOpen(void) {
    return g_Console && g_Console->visible;
}

void Console_Toggle(void) {
    ConsoleRec *c = g_Console;
    if (!c) return;
    c->visible = !c->visible;
    // Restarting the count shows the caret at once.
    c->blink = 0;
    if (c->visible) {
        // Held keys repeat while the console is shown, after 320 ms and then every 50 ms; the zero
        // delay below switches repeating off again for the game.
        SDL_EnableKeyRepeat(320, 50);
    } else {
        SDL_EnableKeyRepeat(0, 0);
        FlushInputQueues();
    }
}

void Console_TickBlink(void) {
    if (Console_IsOpen()) ++g_Console->blink;
}

// ---- output ----

void Console_Print(const char *text) {
    AppendOutput(text ? text : "");
}

void Console_Printf(const char *format, ...) {
    // Longer output is cut to this size by vsnprintf.
    char text[4192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    AppendOutput(text);
}

void Console_Clear(void) {
    ConsoleRec *c = g_Console;
    if (!c) return;
    // Frees the lines but keeps the array, which later output goes on filling.
    for (int i = 0; i < c->pane.lines->count; ++i)
        TextBuf_Free(Lines(c->pane.lines)[i]);
    c->pane.lines->count = 0;
}

// ---- lines ----

void Console_Submit(const char *line) {
    ConsoleRec *c = g_Console;
    if (!c || !line) return;
    char *queued;
    // "lmode" and "consoletoggle" (Ctrl+T as shipped) are commands in both modes.
    if (c->luaMode && !EqualsNoCase(line, "lmode") && !EqualsNoCase(line, "consoletoggle") &&
        std::strncmp(line, "lexec ", 6) != 0) {
        size_t n = std::strlen(line);
        // Six bytes for "lexec " and one for the terminator: "x=1" takes 10, and the second copy
        // brings its terminator along. A line that already starts with "lexec " took the other
        // branch, so it is not wrapped twice.
        queued = (char *)std::malloc(n + 7);
        if (queued) {
            std::memcpy(queued, "lexec ", 6);
            std::memcpy(queued + 6, line, n + 1);
        }
    } else {
        queued = Dup(line);
    }
    // The queue owns the line after a push. Nothing runs yet; that waits for Console_RunPending.
    if (queued && !GrowArray_Push(c->pending, &queued)) std::free(queued);
}

int Console_RunPending(void) {
    Lua_CheckPanic();
    ConsoleRec *c = g_Console;
    if (!c) return 1;
    int ok = 1;
    // Lines queued while these run (a chunk that submits a line) wait for the next call.
    GrowArray *lines = c->pending;
    // The new queue is made before the old one is taken away. When memory runs out the lines stay
    // pending for a later call.
    GrowArray *fresh = GrowArray_Create(16, (int)sizeof(char *));
    if (!fresh) return 0;
    c->pending = fresh;
    // A line that fails does not stop those after it; it just makes the result 0.
    for (int i = 0; i < lines->count; ++i)
        if (!CmdTable_Execute(Strings(lines)[i], c->commands)) ok = 0;
    FreeStrings(lines);
    return ok;
}

void ConsoleHistory_Add(const char *line) {
    ConsoleRec *c = g_Console;
    if (!c || !line) return;
    GrowArray *h = c->history;
    char *copy = Dup(line);
    if (!copy) return;
    // The oldest line is last, so that is the one dropped. The limit counts slot 0 too and has to
    // be at least 2, or the move below would get a negative count.
    if (h->count >= c->historyLimit) {
        std::free(Strings(h)[h->count - 1]);
        --h->count;
    }
    if (!GrowArray_Push(h, &copy)) {
        std::free(copy);
        return;
    }
    char **items = Strings(h);
    // The push only made room at the end; the new line belongs in slot 1, behind the edited one.
    // With "", b, a and a new c the count becomes 4, so two pointers, b and a, move to slots 2 and
    // 3, and c goes into slot 1.
    std::memmove(items + 2, items + 1, sizeof(char *) * (size_t)(h->count - 2));
    items[1] = copy;
    c->historyPos = 0;
    std::free(items[0]);
    items[0] = Dup(""); // null when memory runs out: read as an empty line
}

void ConsoleHistory_Step(int direction) {
    ConsoleRec *c = g_Console;
    if (!c) return;
    GrowArray *h = c->history;
    int target = c->historyPos + direction;
    if (target > h->count - 1) target = h->count - 1;
    if (target < 0) target = 0;
    // At either end of the history nothing is reloaded, so the cursor keeps its place.
    if (target == c->historyPos) return;
    // What was typed goes back into the slot being left, so a half-written line, or a change to an
    // older one, is still there on return.
    char *edited = Dup(c->edit->data);
    if (edited) {
        std::free(Strings(h)[c->historyPos]);
        Strings(h)[c->historyPos] = edited;
    }
    c->historyPos = target;
    const char *text = Strings(h)[target];
    SetEditLine(text ? text : "");
}

// ---- keys ----

namespace {
// A key pressed while the pane is shown: edits, the history, the line run.
void TypeKey(ConsoleRec *c, int character, int key) {
    // Keeps the caret lit while keys arrive.
    c->blink = 0;
    switch (key) {
    case 27:
        // Two steps: a line with text in it is just cleared, and the console closes when the line
        // is already empty.
        if (c->edit->bytes > 0) {
            SetEditLine("");
            FlushInputQueues();
        } else {
            Console_Toggle();
        }
        return;
    case 127:
        TextPos_DeleteRight(&c->cursor);
        break;
    case 273:
        // Slot numbers grow with age, so +1 goes to an older line and -1 back towards the one
        // being edited.
        ConsoleHistory_Step(+1);
        return;
    case 274:
        ConsoleHistory_Step(-1);
        return;
    case 275:
        TextPos_Move(&c->cursor, 1);
        return;
    case 276:
        TextPos_Move(&c->cursor, -1);
        return;
    case 278:
        TextPos_SetCharIndex(0, &c->cursor);
        return;
    case 279:
        TextPos_SetCharIndex(c->edit->chars, &c->cursor);
        return;
    default:
        break;
    }
    if (character == 8) {
        // Deletes leftwards by stepping back and removing the character now to the right. At index
        // 0 there is none before the cursor, and without this test the first character would go
        // instead.
        if (c->cursor.charIndex > 0) {
            TextPos_Move(&c->cursor, -1);
            TextPos_DeleteRight(&c->cursor);
        }
    } else if (character == 13) {
        // The line is echoed with its prompt before it is queued, so its output appears below it.
        TextBuf_Set(c->scratch, Prompt());
        TextBuf_Append(c->scratch, c->edit);
        Console_Print(c->scratch->data);
        char *line = Dup(c->edit->data);
        if (!line) return;
        Console_Submit(line);
        ConsoleHistory_Add(line);
        // Console_Submit and ConsoleHistory_Add each made a copy of their own.
        std::free(line);
        SetEditLine("");
    } else if (character >= 32) {
        uint16_t units[2] = {(uint16_t)character, 0};
        TextBuf_SetUtf16(units, c->scratch);
        // The limit is in bytes and is tested after the conversion; a character that does not fit
        // is dropped whole.
        if (c->edit->bytes + c->scratch->bytes <= CONSOLE_EDIT_BYTES) {
            TextPos_Insert(&c->cursor, c->scratch);
            TextPos_Move(&c->cursor, 1);
        }
    }
}

} // namespace

int Console_OnKey(int character, int key, int pressed) {
    ConsoleRec *c = g_Console;
    if (!c) return 0;
    int taken = 0;
    const char *bound = KeyBind_Find(c->bindings, g_KeyModifiers, key, character, pressed);
    if (bound) {
        // With the pane open a printable key belongs to the edit line, so a binding on a plain
        // letter does not run while one types.
        bool typing = c->visible && character >= 32 && character <= 126;
        // The binding's text is copied: the submitted line may rebind the key.
        char *command = Dup(bound);
        if (!command) return pressed;
        if (!typing) Console_Submit(command);
        bool toggle = EqualsNoCase(command, "consoletoggle");
        std::free(command);
        if (toggle) {
            FlushInputQueues();
            // Returns before TypeKey, so the key that has just opened the console is not also
            // typed into it. `pressed` as the result claims the press but not the release.
            return pressed;
        }
        // A key that runs a command is the console's: the screens and the players never see it
        // (Ctrl+T is no T for player 2).
        if (!typing) taken = pressed;
    }
    // Releases are not claimed, even with the pane open, so the game still learns that a key held
    // before has gone up.
    if (!c->visible || !pressed) return taken;
    // While the pane is shown every key typed is the console's alone, but the screenshot key and
    // Pause, which type nothing.
    if (key == KEY_F12 || key == KEY_PAUSE) return taken;
    TypeKey(c, character, key);
    return 1;
}

// ---- drawing ----

void Console_Draw(void) {
    ConsoleRec *c = g_Console;
    if (!c || !c->visible) return;
    int x = (int)c->pane.x, y = (int)c->pane.y, w = (int)c->pane.width, h = (int)c->pane.height;
    // Kept to be put back at the end, since the pane draws within a clip of its own.
    const RenderClip screenClip = g_RenderClip;
    Render_SetClip(x, y, x + w, y + h);
    if (g_Render.FillWeighted)
        g_Render.FillWeighted(x, y, x + w - 1, y + h - 1, Video_MapRGB(32, 0, 0), 192, 64);
    Font *font = c->pane.font;
    if (font) {
        int step = font->sizeHeight + font->spacingY + (int)c->pane.extraSpacing;
        // The edit line stands at the pane's foot: with y 10, height 300 and a font spacing of 0
        // that is 309. Output goes upwards from there by `step`.
        int bottom = y + h - 1 - font->spacingY;
        TextBuf_Set(c->scratch, Prompt());
        TextBuf_Append(c->scratch, c->edit);
        DrawParams params;
        DrawParams_Init(&params);
        params.offsetX = (float)x;
        params.offsetY = (float)bottom;
        Font_DrawText(c->scratch->data, font, &params, FONT_ALIGN_LEFT, 0, 255, 255, 255);
        // Lit for counts 0 to 29, dark for 30 to 59, and so on.
        if ((c->blink / 30) % 2 == 0 && g_Render.Fill) {
            // The caret stands after the prompt and the edit line up to the cursor.
            int upTo = (int)std::strlen(Prompt()) + c->cursor.byteOffset;
            // The text is cut at the cursor for the measuring and then mended. The offset is in
            // bytes: in Lua mode the prompt has 3, so a cursor at byte 4 cuts at 7. The scratch
            // buffer must still hold the prompt and the edit line here.
            char saved = c->scratch->data[upTo];
            c->scratch->data[upTo] = 0;
            int cx = x + Font_TextWidth(c->scratch->data, font);
            c->scratch->data[upTo] = saved;
            g_Render.Fill(cx, bottom - (font->sizeHeight - 1), cx, bottom, Video_MapRGB(255, 255, 255));
        }
        GrowArray *lines = c->pane.lines;
        int lineY = bottom - step;
        // Newest first, until the next line would start above the pane's top; older ones are not
        // drawn.
        for (int i = lines->count - 1; i >= 0 && lineY >= y; --i, lineY -= step) {
            params.offsetY = (float)lineY;
            Font_DrawLine(&params, font, Lines(lines)[i]->data, -1, 0, 255, 255, 255);
        }
    }
    // The screen's clip comes back (a storyboard draws within its own).
    Render_SetClip(screenClip.x1, screenClip.y1, screenClip.x2, screenClip.y2);
}

// ---- shared services ----

VarDesc VarAccess(const RunningMatch *match, int playerIndex) {
    // Zeroed, so kind 0 tells the caller that there is no such player.
    VarDesc d{};
    const PlayerRec *p = ActivePlayer(match, playerIndex);
    if (!p) {
        StatusLog_Message("Warning: VarAccess invalid pidx %i\n", playerIndex);
        return d;
    }
    d.kind = 2;
    // Points into the player's own record, so a descriptor is fetched for each use and not kept.
    d.base = p->var;
    d.first = 0;
    d.count = 60;
    return d;
}

double ValGet(int index, const VarDesc *desc) {
    // The caller's index starts at desc->first, the array at 0. Out of range gives 0 with a logged
    // warning, which the result alone does not tell from a stored 0.
    int i = index - desc->first;
    if (i < 0 || i >= desc->count) {
        StatusLog_Message("Warning: ValGet invalid index %i\n", index);
        return 0;
    }
    switch (desc->kind) {
    case 1:
        return ((const signed char *)desc->base)[i];
    case 2:
        return ((const int32_t *)desc->base)[i];
    case 3:
        return ((const float *)desc->base)[i];
    case 4:
        return ((const double *)desc->base)[i];
    default:
        return 0;
    }
}

int DoubleToChar(double value, signed char *out) {
    *out = (signed char)SatTrunc(value);
    // Runs after the store: a value such as 2.5 has been written anyway, and -1 just reports that
    // a fraction was lost.
    if (value != std::trunc(value)) {
        StatusLog_Message("Warning: Truncating value to char\n");
        return -1;
    }
    return 0;
}

int DoubleToInt(double value, int32_t *out) {
    *out = SatTrunc(value);
    if (value != std::trunc(value)) {
        StatusLog_Message("Warning: Truncating value to int\n");
        return -1;
    }
    return 0;
}

// Converts the value to the descriptor's type and puts it into `out`; desc->base is not written,
// so the caller has to store the result. On -2, for a bad index or kind, `out` is left untouched.
int ValSet(int index, const VarDesc *desc, double value, VarValue *out) {
    int i = index - desc->first;
    if (i < 0 || i >= desc->count) {
        StatusLog_Message("Warning: ValSet invalid index %i\n", index);
        return -2;
    }
    switch (desc->kind) {
    case 1:
        DoubleToChar(value, &out->c);
        return 0;
    case 2:
        // The result is ignored on purpose of the return value here: a lost fraction is logged but
        // still counts as a successful set.
        DoubleToInt(value, &out->i);
        return 0;
    case 3:
        out->f = (float)value;
        return 0;
    case 4:
        out->d = value;
        return 0;
    default:
        return -2;
    }
}

void ResetLifePowerTime(RunningMatch *match) {
    MatchState *ms = match->state;
    Match_RefillPlayers(ms);
    // A training match gets -1 in place of the full round time, the same value ToggleTrainingMode
    // sets.
    Match_SetRoundTimer(ms, match->script.matchMode == MatchMode::Training ? -1 : Match_FullRoundTimer(ms));
    StatusLog_Printf("Life power and time reset\n");
}

void ClearClipboards(const RunningMatch *match) {
    // The message ring may be absent; the players' clipboards are cleared either way.
    if (TextRing *ring = Log_MessageRing()) TextRing_SetPrintf("%s", ring, "");
    Match_ClearPlayerClipboards(match->state);
}

void ToggleTrainingMode(RunningMatch *match) {
    MatchState *ms = match->state;
    // Without the debug setting the call changes nothing.
    if (!GameVars || !GameVars->debug) return;
    ScriptMatch &m = match->script;
    // The training values are cleared in both directions, so none carries over from an earlier
    // spell of training.
    m.trainingValue = 0;
    m.trainingValueP2 = 0;
    m.matchMode = m.matchMode == MatchMode::Training ? MatchMode::Ordinary : MatchMode::Training;
    Match_SetRoundTimer(ms, -1);
    m.trainingExtra[0] = m.trainingExtra[1] = 0;
    // Has to follow the switch above, as it tests the new mode: true when training was just turned
    // on inside the match loop, false when it was turned off or chosen elsewhere.
    m.trainingFromMatch = m.matchMode == MatchMode::Training && GameVars->loopMode == LoopMode::Match;
}
