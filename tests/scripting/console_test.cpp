// Developer console: the commands' exact output, key bindings, history, Escape, UTF-8 editing
// of the line, Lua mode, and the output and history limits.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "engine/characters/player.h"
#include "engine/records/playerrec.h"
#include "engine/runtime/input/input.h"
#include "engine/runtime/lua/keybind.h"
#include "engine/runtime/base/matchvars.h"
#include "tests/scripting/scripting_support.h"
#include "engine/match/matchstate.h"
#include "tests/common/testmatch.h"

namespace {

using scripting::ConsoleEnv;
using scripting::Key;
using scripting::TakeOutput;
using scripting::TypeLine;
using shelltest::TakeLog;

// Command mode: the lines below are console commands, not Lua chunks.
class CommandEnv : public ConsoleEnv {
  protected:
    void SetUp() override {
        ConsoleEnv::SetUp();
        Run("lmode");
        ASSERT_EQ(TakeOutput(), "CNS2 mode disabled\n");
        ASSERT_EQ(g_Console->luaMode, 0);
    }
};

struct CommandCase {
    const char *line;
    const char *output;
};

// Commands whose whole effect is their output.
TEST_F(CommandEnv, ArgumentErrorsAndHelpTexts) {
    const CommandCase cases[] = {
        {"clear now", "Too many arguments: now\n"},
        {"consoletoggle 1", "Too many arguments: 1\n"},
        {"framestep x", "Too many arguments: x\n"},
        {"quit please", "Too many arguments: please\n"},
        {"lifereset 1", "Too many arguments: 1\n"},
        {"lmode on", "Too many arguments: on\n"},
        {"FooBar 1 2", "Invalid command: foobar\n"},
        {"help keybind",
         "keybind [<keymods>]<key> [<command>]\n"
         "<keymods> is zero or more of the following characters: ^ (ctrl), ~ (alt), or $ (shift)\n"
         "<key> is the name of the key, e.g. t or period\n"
         "If <command> is omitted, unbinds key.\n"
         "Example: keybind ^t consoletoggle\n"},
        {"help PAUSE",
         "pause [<status>]\n<status> 0 to unpause, 1 to pause.\nIf <status> is omitted, toggles pause.\n"},
        {"help quit", "No help for quit\n"},
        {"help pause extra", "Too many arguments: extra\n"},
        {"pause -1", "Expected numeric value: -1\n"},
        {"pause 1.", "Expected numeric value: 1.\n"},
        {"pause 1..2", "Expected numeric value: 1..2\n"},
        {"pause 1 2", "Too many arguments: 2\n"},
        {"getvar", "Missing argument.\n"},
        {"getvar 0", "Missing argument.\n"},
        {"setvar 0 1 x", "Expected numeric value: x\n"},
        {"keybind ^#t", "Bad keybind string: ^#t\n"},
        {"keybind %t cmd", "Bad keybind string: %t\n"},
        {"keybind ^nokey cmd", "Bad keybind string: ^nokey\n"},
        {"lexecfile", "Missing argument.\n"},
        {"lexecfile a.lua b.lua", "Too many arguments: b.lua\n"},
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.line);
        Run(c.line);
        EXPECT_EQ(TakeOutput(), c.output);
    }
}

// The listing walks the command table (14 entries in 23 buckets) in its bucket order; every
// command with a name appears once.
TEST_F(CommandEnv, HelpListsEveryCommand) {
    Run("help");
    EXPECT_EQ(TakeOutput(), "List of commands:\n"
                            "  lmode - Test - toggles lua mode\n"
                            "  pause - Pause/unpause the application\n"
                            "  help - Displays a list of commands\n"
                            "  keybind - Binds a key to a command\n"
                            "  getvar - Test - shows value of player variable\n"
                            "  quit - Exits the application\n"
                            "  lifereset - Resets life, power and time\n"
                            "  framestep - Framesteps the application if paused\n"
                            "  consoletoggle - Toggles display of the console\n"
                            "  lexecfile - Test - executes a lua script from file\n"
                            "  clear - Clears the console output\n"
                            "  setvar - Test - sets value of player variable\n"
                            "  lexec - Test - executes a lua chunk\n"
                            "For specific help, type: help <command>\n");
}

TEST_F(CommandEnv, PauseFrameStepQuitAndToggle) {
    GameVarsRec *g = GameVars;
    Run("pause");
    EXPECT_EQ(g->paused, 1);
    Run("pause");
    EXPECT_EQ(g->paused, 0);
    Run("pause 2");
    EXPECT_EQ(g->paused, 1);
    Run("framestep");
    EXPECT_EQ(g->paused, 0);
    EXPECT_EQ(g->frameStepRequest, 1);
    g->frameStepRequest = 0;
    Run("framestep"); // not paused: nothing
    EXPECT_EQ(g->frameStepRequest, 0);
    Run("pause 1.5");
    EXPECT_EQ(g->paused, 1);
    Run("pause 0");
    EXPECT_EQ(g->paused, 0);
    Run("pause -1"); // refused: stays as it is
    EXPECT_EQ(g->paused, 0);
    EXPECT_EQ(g_CloseWindow, 0);
    Run("QUIT");
    EXPECT_EQ(g_CloseWindow, 1);
    g_CloseWindow = 0;
    Run("consoletoggle");
    EXPECT_TRUE(Console_IsOpen());
    Run("consoletoggle");
    EXPECT_FALSE(Console_IsOpen());
    Run("clear");
    EXPECT_TRUE(scripting::Output().empty());
}

TEST_F(CommandEnv, KeyBindListsReplacesAndRemoves) {
    Run("keybind ^t consoletoggle");
    Run("keybind $~F5 lexec tarko.log('x')");
    Run("keybind ^T   pause 1");
    Run("keybind");
    EXPECT_EQ(TakeOutput(), "List of key bindings\n~$f5 - lexec tarko.log('x')\n^t - pause 1\n");
    Run("keybind ^t");
    Run("keybind");
    EXPECT_EQ(TakeOutput(), "List of key bindings\n~$f5 - lexec tarko.log('x')\n");
}

// A player in slot 0 of the player table for the variable commands.
class PlayerEnv : public CommandEnv {
  protected:
    void SetUp() override {
        MatchState *ms = &tkt::Match();
        CommandEnv::SetUp();
        player.enabled = 1;
        player.id = 56;
        player.fight = &ms->fight;
        tkt::Match().players.slots[0] = &player;
        tkt::Match().players.firstActive = 0;
        tkt::Match().players.lastActive = 0;
    }
    void TearDown() override {
        tkt::Match().players.slots[0] = nullptr;
        CommandEnv::TearDown();
    }
    PlayerRec player{};
};

TEST_F(PlayerEnv, GetVarAndSetVar) {
    Run("setvar 0 5 7.25");
    EXPECT_EQ(player.var[5], 7);
    EXPECT_EQ(TakeOutput(), "P00 Var(5) := 7\n");
    EXPECT_EQ(TakeLog(), "Warning: Truncating value to int\n");
    Run("setvar 0 59 12");
    EXPECT_EQ(player.var[59], 12);
    EXPECT_EQ(TakeOutput(), "P00 Var(59) := 12\n");
    EXPECT_EQ(TakeLog(), "");
    Run("getvar 0 5");
    EXPECT_EQ(TakeOutput(), "P00 Var(5) = 7\n");
    Run("getvar 0 60");
    EXPECT_EQ(TakeOutput(), "P00 Var(60) = 0\n");
    EXPECT_EQ(TakeLog(), "Warning: ValGet invalid index 60\n");
    Run("setvar 0 60 1");
    EXPECT_EQ(TakeLog(), "Warning: ValSet invalid index 60\n");
    TakeOutput();
    // A slot without an active player: a warning and no output.
    Run("getvar 3 5");
    EXPECT_EQ(TakeOutput(), "");
    EXPECT_EQ(TakeLog(), "Warning: VarAccess invalid pidx 3\n");
    player.enabled = 0;
    Run("setvar 0 5 1");
    EXPECT_EQ(TakeOutput(), "");
    EXPECT_EQ(TakeLog(), "Warning: VarAccess invalid pidx 0\n");
    EXPECT_EQ(player.var[5], 7);
}

// Numbers typed past the int range are held to it: a value is stored as the largest int, an
// index or player slot that large names none.
TEST_F(PlayerEnv, NumbersPastTheIntRangeAreHeldToIt) {
    Run("setvar 0 5 99999999999999");
    EXPECT_EQ(player.var[5], INT32_MAX);
    EXPECT_EQ(TakeOutput(), "P00 Var(5) := 99999999999999\n");
    Run("setvar 0 99999999999999 1");
    EXPECT_EQ(TakeLog(), "Warning: ValSet invalid index 2147483647\n");
    TakeOutput();
    Run("getvar 99999999999999 5");
    EXPECT_EQ(TakeOutput(), "");
    EXPECT_EQ(TakeLog(), "Warning: VarAccess invalid pidx 2147483647\n");
}

// ValSet turns a value into the descriptor's kind and leaves the storing to the variables' owner:
// the variables it describes stay as they are.
TEST(ValAccess, KindsAndTruncation) {
    shelltest::ScopedGameVars vars;
    const signed char c[2] = {0, 7};
    const float f[2] = {0, 2.5f};
    const double d[2] = {0.125, 0};
    const VarDesc dc{1, c, 10, 2}, df{3, f, 0, 2}, dd{4, d, 0, 2}, unknown{9, d, 0, 2};
    TakeLog();
    VarValue v{};
    EXPECT_EQ(ValSet(11, &dc, -3.5, &v), 0);
    EXPECT_EQ(v.c, -3);
    EXPECT_EQ(c[1], 7);
    EXPECT_EQ(TakeLog(), "Warning: Truncating value to char\n");
    EXPECT_EQ(ValGet(11, &dc), 7.0);
    v.c = 5;
    EXPECT_EQ(ValSet(9, &dc, 1, &v), -2);
    EXPECT_EQ(v.c, 5) << "nothing converted outside the range";
    EXPECT_EQ(TakeLog(), "Warning: ValSet invalid index 9\n");
    EXPECT_EQ(ValSet(1, &df, 2.25, &v), 0);
    EXPECT_EQ(v.f, 2.25f);
    EXPECT_EQ(ValGet(1, &df), 2.5);
    EXPECT_EQ(ValSet(0, &dd, 0.375, &v), 0);
    EXPECT_EQ(v.d, 0.375);
    EXPECT_EQ(ValGet(0, &dd), 0.125);
    EXPECT_EQ(ValSet(0, &unknown, 1, &v), -2);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(PlayerEnv, LifeResetOnlyWithTheDebugDisplay) {
    int power = 100, powerMax = 3000;
    player.life = 10;
    player.lifeMax = 1000;
    player.power = &power;
    player.powerMax = &powerMax;
    player.stateno = 5150;
    Run("lifereset");
    EXPECT_EQ(player.life, 10);
    EXPECT_EQ(TakeLog(), "");
    shelltest::Running().debugDisplay = 1;
    Run("lifereset");
    EXPECT_EQ(player.life, 1000);
    EXPECT_EQ(player.alive, 1);
    EXPECT_EQ(power, 3000);
    EXPECT_EQ(player.stateno, 5120);
    EXPECT_EQ(player.prevstateno, 5150);
    // The bare test player has no states of its own: the state change warns of that first.
    std::string log = TakeLog();
    EXPECT_NE(log.find("changed to invalid state 5120 (from state 5150)\n"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.find('\n') + 1), "Life power and time reset\n");
}

TEST_F(CommandEnv, LuaCommandsLogTheirFailures) {
    Run("lexec tarko.log('from lexec\\n')");
    EXPECT_EQ(TakeLog(), "from lexec\n");
    Run("lexec error('boom')");
    EXPECT_EQ(TakeLog(), "[string \"error('boom')\"]:1: boom\nError executing CNS2 chunk\n");
    EXPECT_EQ(TakeOutput(), "[string \"error('boom')\"]:1: boom\n") << "the error shows where it was typed";
    ASSERT_TRUE(shelltest::WriteFile("script.lua", "tarko.log('from file\\n')\n"));
    Run("lexecfile script.lua");
    EXPECT_EQ(TakeLog(), "Executing CNS2 script: script.lua\nfrom file\n");
    Run("lexecfile missing.lua");
    EXPECT_EQ(TakeLog(),
              "Executing CNS2 script: missing.lua\ncannot open missing.lua: No such file or directory\n"
              "Error executing CNS2 script: missing.lua\n");
    EXPECT_EQ(TakeOutput(), "");
}

// In Lua mode every line but lmode, consoletoggle and lexec lines is a Lua chunk: help is a
// syntax error there, shown in the console with a hint; after lmode it lists the commands.
// What a chunk prints and its errors are shown in the console.
TEST_F(ConsoleEnv, LuaModeRunsLinesAsChunks) {
    EXPECT_EQ(g_Console->luaMode, 1);
    Run("help");
    EXPECT_EQ(TakeOutput(), "[string \"help\"]:1: '=' expected near '<eof>'\n"
                            "help is a console command: lmode switches from Lua to commands\n");
    EXPECT_EQ(TakeLog(), "[string \"help\"]:1: '=' expected near '<eof>'\nError executing CNS2 chunk\n");
    const CommandCase chunks[] = {
        {"print(1+2)", "3"},
        {"print('a', nil, true, 2.5)", "a\tnil\ttrue\t2.5"},
        {"print()", ""},
        {"error('boom')", "[string \"error('boom')\"]:1: boom\n"},
        {"x = = 1", "[string \"x = = 1\"]:1: unexpected symbol near '='\n"},
    };
    for (const CommandCase &c : chunks) {
        SCOPED_TRACE(c.line);
        Run(c.line);
        EXPECT_EQ(TakeOutput(), c.output);
    }
    TakeLog();
    Run("tarko.consoleprint('chunk')");
    EXPECT_EQ(TakeOutput(), "chunk");
    Run("lexec tarko.consoleprint('as is')");
    EXPECT_EQ(TakeOutput(), "as is");
    Run("LMODE");
    EXPECT_EQ(TakeOutput(), "CNS2 mode disabled\n");
    Run("help quit");
    EXPECT_EQ(TakeOutput(), "No help for quit\n");
    // A line queued while the state runs waits for the next run.
    Run("lmode");
    TakeOutput();
    Console_Submit("tarko.consoleprint('one')");
    Console_Submit("tarko.consoleprint('two')");
    EXPECT_EQ(Console_RunPending(), 1);
    EXPECT_EQ(TakeOutput(), "onetwo");
}

// Every key name parses and formats back to itself, with any set of modifiers.
TEST(KeyBindText, ParseThenFormatIsTheIdentity) {
    const char *mods[] = {"", "^", "~", "$", "^~", "^$", "~$", "^~$"};
    int keys = 0;
    for (int i = 0; i < KEYNAME_COUNT; ++i) {
        int key = 0;
        const char *name = KeyName_At(i, &key);
        ASSERT_NE(name, nullptr);
        for (const char *m : mods) {
            std::string text = std::string(m) + name;
            SCOPED_TRACE(text);
            KeyBinding b{};
            ASSERT_EQ(KeyBind_Parse(text.c_str(), &b), 1);
            EXPECT_EQ(b.key, key);
            EXPECT_EQ(b.pressed, 1);
            EXPECT_EQ(b.character, 0);
            EXPECT_EQ(std::string(KeyBind_Format(b.modifiers, b.key)), text);
        }
        ++keys;
    }
    EXPECT_EQ(keys, 104);
    EXPECT_EQ(KeyName_At(104, nullptr), nullptr);
}

TEST(KeyBindText, NamesModifiersAndRefusals) {
    struct Case {
        const char *text;
        int ok, modifiers, key;
    };
    const Case cases[] = {
        {"  ^T", 1, KEYMOD_CTRL, 116},
        {"$~NumPadEnter", 1, KEYMOD_SHIFT | KEYMOD_ALT, 271},
        {"semicolon", 1, 0, 58},
        {"plus", 1, 0, 43},
        {"question", 1, 0, 47},
        {"F15", 1, 0, 296},
        {"^^t", 1, KEYMOD_CTRL, 116},
        {"^#t", 0, 0, 0},
        {"^", 0, 0, 0},
        {"", 0, 0, 0},
        {"t ", 0, 0, 0},
        {"f16", 0, 0, 0},
        {"\xc3\xa9", 0, 0, 0},
        {"numpad", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        KeyBinding b{};
        ASSERT_EQ(KeyBind_Parse(c.text, &b), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(b.modifiers, c.modifiers);
        EXPECT_EQ(b.key, c.key);
    }
    EXPECT_STREQ(KeyBind_Format(0, 1000), "<?>");
    EXPECT_STREQ(KeyBind_Format(KEYMOD_SHIFT | KEYMOD_CTRL | KEYMOD_ALT, 'q'), "^~$q");
    // Either key of a modifier class matches a binding of that class.
    KeyBinding b{};
    ASSERT_EQ(KeyBind_Parse("^t", &b), 1);
    EXPECT_EQ(KeyBind_Match(&b, 0x0040, 116, 20, 1), 1);
    EXPECT_EQ(KeyBind_Match(&b, 0x0080, 116, 20, 1), 1);
    EXPECT_EQ(KeyBind_Match(&b, 0x0080 | 0x0001, 116, 20, 1), 0);
    EXPECT_EQ(KeyBind_Match(&b, 0x0040, 116, 20, 0), 0);
    EXPECT_EQ(KeyBind_Match(&b, 0x0040, 117, 20, 1), 0);
}

TEST(KeyBindTable, AddReplacesRemoveAndFindInOrder) {
    KeyBindTable *t = KeyBind_Create();
    ASSERT_NE(t, nullptr);
    KeyBinding a{}, b{};
    ASSERT_TRUE(KeyBind_Parse("^t", &a));
    ASSERT_TRUE(KeyBind_Parse("f1", &b));
    // More than the initial capacity of 10 grows the table.
    for (int i = 0; i < 12; ++i) {
        KeyBinding k{};
        ASSERT_TRUE(KeyBind_Parse(std::string(1, (char)('a' + i)).c_str(), &k));
        ASSERT_EQ(KeyBind_Add(t, ("cmd" + std::to_string(i)).c_str(), &k), 1);
    }
    ASSERT_EQ(KeyBind_Add(t, "first", &a), 1);
    ASSERT_EQ(KeyBind_Add(t, "second", &a), 1);
    ASSERT_EQ(KeyBind_Add(t, "help", &b), 1);
    EXPECT_EQ(t->bindings->count, 14);
    EXPECT_STREQ(KeyBind_Find(t, 0x0080, 116, 20, 1), "second");
    EXPECT_STREQ(KeyBind_Find(t, 0, 'l', 'l', 1), "cmd11");
    EXPECT_EQ(KeyBind_Find(t, 0, 116, 't', 1), nullptr);
    EXPECT_EQ(KeyBind_Remove(t, &a), 1);
    EXPECT_EQ(KeyBind_Remove(t, &a), 0);
    EXPECT_EQ(KeyBind_Find(t, 0x0040, 116, 20, 1), nullptr);
    KeyBind_Clear(t);
    EXPECT_EQ(t->bindings->count, 0);
    KeyBind_Free(t);
}

// Keys reach the console through the input module's text hook.
TEST_F(ConsoleEnv, BindingsFireUnlessTheyTypeIntoTheShownPane) {
    Run("lmode");
    Run("keybind ^t consoletoggle");
    Run("keybind f2 pause");
    Run("keybind p pause");
    TakeOutput();
    g_KeyModifiers = 0x0040;
    Key(116, 20); // control+T: shown
    Console_RunPending();
    EXPECT_TRUE(Console_IsOpen());
    g_KeyModifiers = 0;
    Key('p', 'p'); // typed, not fired
    Console_RunPending();
    EXPECT_EQ(GameVars->paused, 0);
    EXPECT_STREQ(g_Console->edit->data, "p");
    Key(283); // F2 fires while shown
    Console_RunPending();
    EXPECT_EQ(GameVars->paused, 1);
    g_KeyModifiers = 0x0080;
    Key(116, 20);
    Console_RunPending();
    EXPECT_FALSE(Console_IsOpen());
    g_KeyModifiers = 0;
    Key('p', 'p'); // hidden: fires
    Console_RunPending();
    EXPECT_EQ(GameVars->paused, 0);
    EXPECT_STREQ(g_Console->edit->data, "p");
}

// The kit's binding (Ctrl+T, bound by the lines of [Console Init] in the kit's configuration,
// run here as start-up runs them) shows and hides the console in Lua mode and after lmode alike.
TEST_F(ConsoleEnv, ControlTTogglesInEitherMode) {
    std::ifstream cfg(TK_SOURCE_DIR "/data/tarko.cfg");
    ASSERT_TRUE(cfg) << "no kit configuration";
    std::string line;
    bool inGroup = false;
    int lines = 0;
    while (std::getline(cfg, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[')
            inGroup = line == "[Console Init]";
        else if (inGroup && !line.empty() && line[0] != ';') {
            Run(line);
            ++lines;
        }
    }
    ASSERT_GT(lines, 0) << "the kit's configuration runs no console line at start-up";
    EXPECT_EQ(TakeOutput(), "");
    ASSERT_EQ(g_Console->luaMode, 1);
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode == 0 ? "Lua mode" : "command mode");
        EXPECT_EQ(g_Console->luaMode, mode == 0 ? 1 : 0);
        for (bool open : {true, false}) {
            g_KeyModifiers = 0x0040;
            Key(116, 20);
            Console_RunPending();
            g_KeyModifiers = 0;
            EXPECT_EQ(Console_IsOpen(), open);
        }
        EXPECT_EQ(TakeOutput(), "");
        Run("lmode");
        TakeOutput();
    }
}

// A key bound to consoletoggle leaves nothing in the input queues for the screen.
TEST_F(ConsoleEnv, ToggleKeyEmptiesTheInputQueues) {
    ASSERT_EQ(Keyboard_Init(), 1);
    Run("lmode");
    Run("keybind f1 consoletoggle");
    Keyboard_OnKey(282, 0, 1);
    ASSERT_EQ(KeyQueue_Count(), 1);
    Console_OnKey(0, 282, 1);
    EXPECT_EQ(KeyQueue_Count(), 0);
    Keyboard_Release();
}

TEST_F(ConsoleEnv, EnterEchoesSubmitsAndRemembers) {
    Console_Toggle();
    TypeLine("tarko.consoleprint('hi')");
    EXPECT_EQ(scripting::Output(), std::vector<std::string>{"$> tarko.consoleprint('hi')"});
    EXPECT_STREQ(g_Console->edit->data, "");
    EXPECT_EQ(g_Console->cursor.charIndex, 0);
    Console_RunPending();
    EXPECT_EQ(scripting::Output().back(), "hi");
    EXPECT_EQ(g_Console->history->count, 2);
    EXPECT_STREQ(((char **)g_Console->history->items)[1], "tarko.consoleprint('hi')");
}

std::string Edit() {
    return g_Console->edit->data;
}

TEST_F(ConsoleEnv, HistoryRecallsAndKeepsEdits) {
    Console_Toggle();
    Key(273); // Up on an empty history does nothing
    EXPECT_EQ(Edit(), "");
    EXPECT_EQ(g_Console->historyPos, 0);
    TypeLine("one");
    TypeLine("two");
    TypeLine("three");
    Key('n', 'n'); // the line being typed
    Key(273);
    EXPECT_EQ(Edit(), "three");
    EXPECT_EQ(g_Console->cursor.charIndex, 5);
    Key(273);
    EXPECT_EQ(Edit(), "two");
    Key('!', '!'); // an edit of a recalled line
    Key(273);
    EXPECT_EQ(Edit(), "one");
    Key(273); // the oldest: stays
    EXPECT_EQ(Edit(), "one");
    Key(274);
    EXPECT_EQ(Edit(), "two!");
    Key(274);
    EXPECT_EQ(Edit(), "three");
    Key(274);
    EXPECT_EQ(Edit(), "n");
    Key(274);
    EXPECT_EQ(Edit(), "n");
}

TEST_F(ConsoleEnv, EscapeClearsTheLineThenHides) {
    ASSERT_EQ(Keyboard_Init(), 1);
    Console_Toggle();
    Key('a', 'a');
    Key('b', 'b');
    Keyboard_OnKey(27, 0, 1);
    Console_OnKey(27, 27, 1);
    EXPECT_EQ(Edit(), "");
    EXPECT_EQ(g_Console->cursor.charIndex, 0);
    EXPECT_TRUE(Console_IsOpen());
    EXPECT_EQ(KeyQueue_Count(), 0); // the screen does not see the key
    Keyboard_OnKey(27, 0, 1);
    Console_OnKey(27, 27, 1);
    EXPECT_FALSE(Console_IsOpen());
    EXPECT_EQ(KeyQueue_Count(), 0); // hiding empties the queues too
    Keyboard_Release();
}

// The edit line holds UTF-8: characters of one, two and three bytes, moved over and deleted as
// whole characters.
TEST_F(ConsoleEnv, EditsTheLineByCharacters) {
    Console_Toggle();
    Key('a', 'a');
    Console_OnKey(0x00E9, 0, 1); // é
    Console_OnKey(0x20AC, 0, 1); // €
    Key('z', 'z');
    EXPECT_EQ(Edit(), "a\xc3\xa9\xe2\x82\xac"
                      "z");
    EXPECT_EQ(g_Console->edit->chars, 4);
    EXPECT_EQ(g_Console->edit->bytes, 7);
    Key(276); // left: before z
    Key(276); // before €
    EXPECT_EQ(g_Console->cursor.charIndex, 2);
    EXPECT_EQ(g_Console->cursor.byteOffset, 3);
    Key(8, 8); // backspace removes é
    EXPECT_EQ(Edit(), "a\xe2\x82\xac"
                      "z");
    Key(127); // delete removes €
    EXPECT_EQ(Edit(), "az");
    Console_OnKey(0x00DF, 0, 1); // ß typed in the middle
    EXPECT_EQ(Edit(), "a\xc3\x9f"
                      "z");
    Key(278);  // home
    Key(8, 8); // nothing left of the cursor
    EXPECT_EQ(Edit(), "a\xc3\x9f"
                      "z");
    Key(279); // end
    EXPECT_EQ(g_Console->cursor.charIndex, 3);
    Key(127); // nothing right of it
    Key(275);
    EXPECT_EQ(g_Console->cursor.byteOffset, 4);
    Key(9, 9); // control characters are not typed
    EXPECT_EQ(Edit(), "a\xc3\x9f"
                      "z");
    // A full line takes no character that would not fit.
    for (int i = 0; i < 600; ++i)
        Console_OnKey(0x20AC, 0, 1);
    EXPECT_LE(g_Console->edit->bytes, 512);
    EXPECT_EQ(g_Console->edit->bytes, 4 + 169 * 3);
    EXPECT_EQ(g_Console->edit->chars, 3 + 169);
}

TEST_F(ConsoleEnv, OutputAndHistoryKeepTheirNewest) {
    for (int i = 1; i <= 65; ++i)
        Console_Printf("line %d", i);
    std::vector<std::string> out = scripting::Output();
    ASSERT_EQ(out.size(), 64u);
    EXPECT_EQ(out.front(), "line 2");
    EXPECT_EQ(out.back(), "line 65");
    for (int i = 1; i <= 64; ++i)
        ConsoleHistory_Add(("cmd " + std::to_string(i)).c_str());
    GrowArray *h = g_Console->history;
    ASSERT_EQ(h->count, 64);
    EXPECT_STREQ(((char **)h->items)[0], "");
    EXPECT_STREQ(((char **)h->items)[1], "cmd 64");
    EXPECT_STREQ(((char **)h->items)[63], "cmd 2");
    // Console_Printf cuts a long text at 4191 characters.
    Console_Printf("%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(scripting::Output().back().size(), 4191u);
}

TEST(TextBufOps, SetCopyAppendAndFit) {
    TextBuf *b = TextBuf_Create(5);
    ASSERT_NE(b, nullptr);
    TextBuf_Set(b, "ab\xe2\x82\xac"
                   "cd"); // 7 bytes: cut before the character that does not fit
    EXPECT_STREQ(b->data, "ab\xe2\x82\xac");
    EXPECT_EQ(b->chars, 3);
    TextBuf_Set(b, "abcd\xc3\xa9"); // é would end at byte 6
    EXPECT_STREQ(b->data, "abcd");
    TextBuf *c = TextBuf_Create(2);
    TextBuf_Copy(b, c);
    EXPECT_STREQ(c->data, "ab");
    EXPECT_EQ(c->chars, 2);
    TextBuf_AppendText("xyz", c);
    EXPECT_STREQ(c->data, "ab");
    TextBuf_Set(c, "");
    TextBuf_AppendText("\xc3\xa9", c);
    EXPECT_EQ(c->chars, 1);
    const uint16_t units[] = {'a', 0x00E9, 0x20AC, 0};
    TextBuf_SetUtf16(units, b);
    EXPECT_STREQ(b->data, "a\xc3\xa9"); // € would not fit in the last two bytes
    TextPos pos{b, 0, 0};
    TextPos_FitBytes(2, &pos); // inside é: back to its start
    EXPECT_EQ(pos.byteOffset, 1);
    EXPECT_EQ(pos.charIndex, 1);
    TextPos_FitBytes(99, &pos);
    EXPECT_EQ(pos.charIndex, 2);
    TextPos_SetCharIndex(-4, &pos);
    EXPECT_EQ(pos.byteOffset, 0);
    EXPECT_EQ(TextPos_Move(&pos, 10), 2);
    EXPECT_EQ(TextPos_Move(&pos, -10), 0);
    TextBuf_Free(b);
    TextBuf_Free(c);
}

} // namespace
