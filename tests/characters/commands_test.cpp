// Command file reader: command strings, labels, defaults and remapping, refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/characters/commands.h"
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "tests/characters/kitchar_fixture.h"

namespace {

// Wraps the text in a memory stream and lets TP_Load parse it. The stream is closed before the
// return, so the result must not depend on it, and the caller releases the result with TP_Free.
TxtParse *ParseCommands(const std::string &text) {
    Stream *s = Stream_OpenMemory(text.data(), (long)text.size());
    TxtParse *tp = TP_Load(s, TP_MODE_PLAIN);
    Stream_Close(s);
    return tp;
}

// Gives the buttons their plain bits, which the expected keys below rely on: a is 0x10, b 0x20, c
// 0x40, x 0x80, y 0x100 and s 0x400. A chord is the OR of its bits, so a+b becomes 0x30.
const CmdRemap kPlain = {{0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400}};

struct El {
    uint32_t key, flags;
};

// Copies the stored pairs out, up to elementCount, so the comparison works on a vector whose size
// can be checked before it is indexed.
std::vector<El> Elements(const CommandEntry &e) {
    std::vector<El> v;
    for (int i = 0; i < e.elementCount; ++i)
        v.push_back({e.elements[i].key, e.elements[i].flags});
    return v;
}

// A repeated direction gets a strict release between its two presses, so "F, F" stores three
// elements, while a repeated button does not: "a, a" stores two. Hold times after ~ are cut down
// to units of 4 ticks, so ~3F stores no time at all. A trailing comma is accepted, but an empty
// element between commas refuses the command.
TEST(CommandStrings, ParseIntoElementsOrFail) {
    const uint32_t F = CMDKEY_FORWARD, D = CMDKEY_DOWN, B = CMDKEY_BACK, U = CMDKEY_UP, R = CMDKEY_RELEASE;
    const uint32_t S = CMDFLAG_STRICT;
    struct Case {
        const char *text;
        bool ok;
        // Left empty for the refused texts, where it is not compared.
        std::vector<El> elements;
    } cases[] = {
        {"~D, DF, F, x", true, {{R | D, 0}, {D | F, 0}, {F, 0}, {0x80, 0}}},
        // ~30 keeps 28 ticks: 7 units of 4 in bits 22..31.
        {"~30$D, $F, a", true, {{R | CMDKEY_DOLLAR | D | (7u << 22), 0}, {CMDKEY_DOLLAR | F, 0}, {0x10, 0}}},
        {"~3F", true, {{R | F, 0}}},
        {"F, F", true, {{F, 0}, {F | R, S}, {F, S}}},
        {"F, F, F", true, {{F, 0}, {F | R, S}, {F, S}, {F | R, S}, {F, S}}},
        {"a, a", true, {{0x10, 0}, {0x10, 0}}},
        {"N, N", true, {{CMDKEY_N, 0}, {CMDKEY_N | R, S}, {CMDKEY_N, S}}},
        {">F", true, {{F, S}}},
        {"/B", true, {{CMDKEY_HOLD | B, 0}}},
        {"a+b", true, {{0x30, 0}}},
        {"+a + b + c", true, {{0x70, 0}}},
        {"UB, UF, DB", true, {{U | B, 0}, {U | F, 0}, {D | B, 0}}},
        {"  x ,  y  ", true, {{0x80, 0}, {0x100, 0}}},
        {"a,", true, {{0x10, 0}}},
        {"a junk, b", true, {{0x10, 0}, {0x20, 0}}},
        {"a, , b", false, {}},
        {"f", false, {}},
        {"", false, {}},
        {",a", false, {}},
        {"a+", false, {}},
        {"~", false, {}},
        {"d", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Zeroed first, so that the free at the end of the loop gets a null pointer if a refused
        // text stored nothing.
        CommandEntry e{};
        int ok = Cmd_ParseCommand(c.text, &e, &kPlain);
        EXPECT_EQ(ok, c.ok ? 1 : 0);
        if (ok) {
            std::vector<El> got = Elements(e);
            // Has to stop the test on a mismatch, because the loop below indexes both vectors by
            // the size of one.
            ASSERT_EQ(got.size(), c.elements.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].key, c.elements[i].key) << "element " << i;
                EXPECT_EQ(got[i].flags, c.elements[i].flags) << "element " << i;
            }
        }
        free(e.elements);
    }
}

// Every stored element counts against the limit of 256, the release inserted before a
// repeated direction included: nothing is ever written past the last element.
TEST(CommandStrings, ElementLimitHoldsForInsertedElements) {
    // Joins n copies with ", " and puts no comma at either end, so repeat("F", 3) gives "F, F, F".
    auto repeat = [](const char *el, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += std::string(i ? ", " : "") + el;
        return s;
    };
    // A direction repeated n times takes n presses and n - 1 releases: 128 F make 255 elements,
    // one more button reaches 256, and 129 F would need 257. Likewise 253 a and "F, F" make 253 +
    // 3 = 256, and 254 a go one over.
    struct Case {
        std::string text;
        int count; // 0: refused
    } cases[] = {
        {repeat("a", 256), 256},          {repeat("a", 257), 0},           {repeat("a", 253) + ", F, F", 256},
        {repeat("a", 254) + ", F, F", 0}, {repeat("F", 128) + ", a", 256}, {repeat("F", 129), 0},
        {repeat("F", 128), 255},
    };
    for (const Case &c : cases) {
        // Traces the length, since the texts themselves run to hundreds of characters.
        SCOPED_TRACE(c.text.size());
        CommandEntry e{};
        EXPECT_EQ(Cmd_ParseCommand(c.text.c_str(), &e, &kPlain), c.count ? 1 : 0);
        if (c.count) {
            EXPECT_EQ(e.elementCount, c.count);
        }
        free(e.elements);
    }
}

// The return value is the number of characters used, 0 when no symbol starts the text. Two
// capitals are taken together as a diagonal, so "DF" uses 2, but in "Df" the small f is no
// direction and just the D is used.
TEST(CommandStrings, SymbolsAreCaseSensitive) {
    struct Case {
        const char *text;
        int used;
        uint32_t bits;
    } cases[] = {{"DF", 2, CMDKEY_DOWN | CMDKEY_FORWARD},
                 {"Df", 1, CMDKEY_DOWN},
                 {"U", 1, CMDKEY_UP},
                 {"s", 1, 0x400},
                 {"S", 0, 0},
                 {"e", 0, 0},
                 {"", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t bits = 0;
        EXPECT_EQ(Cmd_ParseSymbol(&bits, &kPlain, c.text), c.used);
        // For a text that names no symbol the test asks nothing of the bits.
        if (c.used) {
            EXPECT_EQ(bits, c.bits);
        }
    }
}

// Builds commands named c0, c1 and so on, each with its own label. The extra text goes in front,
// so its commands move the label counter before the generated ones do.
std::string Commands(int distinct, const char *extra = "") {
    std::string s = extra;
    for (int i = 0; i < distinct; ++i)
        s += "[Command]\nname = \"c" + std::to_string(i) + "\"\ncommand = a\n\n";
    return s;
}

TEST(CommandFile, ReadsDefaultsRemapAndLabels) {
    chartest::Capture cap;
    TxtParse *tp =
        ParseCommands("[Remap]\nx = y\ny = q\n[Defaults]\ncommand.time = 0\ncommand.buffer.time = 50\n"
                      "[Command]\nname = \"punch\"\ncommand = x, y\n"
                      "[Command]\nname = \"recovery\"\ncommand = x+y\ntime = 3\n"
                      "[Command]\nname = \"punch\"\ncommand = a\nbuffer.time = 0\n"
                      "[Command]\nname = \"kick\"\ncommand = b\nbuffer.time = 45\ntime = -4\n"
                      "[Statedef -1]\n");
    CommandList list{};
    ASSERT_EQ(Cmd_Read(tp, &list), 1) << cap.Errors();
    ASSERT_EQ(list.count, 4);
    EXPECT_STREQ(list.names[0], "punch");
    EXPECT_STREQ(list.names[1], "recovery");
    // x is remapped to y's button; a value that names no button gives bit 0x1.
    EXPECT_EQ(list.entries[0].elements[0].key, 0x100u);
    // Remapping is not chained: x became y's plain bit 0x100 above, although y itself is remapped
    // here to 0x1.
    EXPECT_EQ(list.entries[0].elements[1].key, 0x1u);
    // The default time of 0 is raised to 1.
    EXPECT_EQ(list.entries[0].time, 1);
    // The default buffer time of 50 is cut to 30, as is the 45 that kick gives for itself below.
    EXPECT_EQ(list.entries[0].bufferTime, 30);
    // Labels: punch 1, recovery 0 (the counter still moves), punch again 1, kick 3.
    EXPECT_EQ(list.entries[0].labelId, 1);
    EXPECT_EQ(list.entries[0].kind, CMDKIND_COMMAND);
    EXPECT_EQ(list.entries[1].labelId, 0);
    EXPECT_EQ(list.entries[1].kind, CMDKIND_RECOVERY);
    EXPECT_EQ(list.entries[1].time, 3);
    EXPECT_EQ(list.entries[2].labelId, 1);
    // A buffer time of 0 written in the command counts as given and is not replaced by the
    // default.
    EXPECT_EQ(list.entries[2].bufferTime, 0);
    EXPECT_EQ(list.entries[3].labelId, 3);
    EXPECT_EQ(list.entries[3].bufferTime, 30);
    // A command's own time is kept even when negative, unlike the default of 0, which was raised.
    EXPECT_EQ(list.entries[3].time, -4);
    // This is the counter, not the number of labels in use: it starts at 1 and is moved by punch,
    // recovery and kick, but not by the second punch.
    EXPECT_EQ(list.labelCount, 4);
    CommandList_Free(&list);
    TP_Free(tp);
}

// The last two cases both move the label counter 127 times, one step too many. Recovery counts
// towards the limit although its own label id is 0.
TEST(CommandFile, RefusalsNameTheirReason) {
    struct Case {
        std::string text;
        const char *message;
    } cases[] = {
        {"[Defaults]\ncommand.time = 5\n", "Need at least 1 command\n"},
        {"[Command]\ncommand = a\n", "Command 1 missing name parameter\n"},
        {"[Command]\nname = \"a\"\ncommand = a\n[Command]\nname = b\ncommand = b\n",
         "Command 2 name not in quotes\n"},
        {"[Command]\nname = \"\n", "Command 1 name not in quotes\n"},
        {"[Command]\nname = \"fire\"\n", "Command 1 \"fire\" missing command parameter\n"},
        {"[Command]\nname = \"fire\"\ncommand = a, , b\n", "Error in command: fire\n"},
        {Commands(127), "Player has too many commands. Only 128 unique commands labels allowed.\n"},
        {Commands(126, "[Command]\nname = \"recovery\"\ncommand = a\n"),
         "Player has too many commands. Only 128 unique commands labels allowed.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        chartest::Capture cap;
        TxtParse *tp = ParseCommands(c.text);
        CommandList list{};
        EXPECT_EQ(Cmd_Read(tp, &list), 0);
        // Looks for the message inside the output, so other text may stand around it.
        EXPECT_NE(cap.Errors().find(c.message), std::string::npos) << cap.Errors();
        // Runs after a refusal as well, so it must cope with whatever a failed Cmd_Read leaves in
        // the list.
        CommandList_Free(&list);
        TP_Free(tp);
    }
}

TEST(CommandFile, HundredTwentySixLabelsAndRepeatsFit) {
    chartest::Capture cap;
    // 126 distinct names reach the counter 127; a repeated name takes no new label.
    TxtParse *tp = ParseCommands(Commands(126) + "[Command]\nname = \"c5\"\ncommand = b\n");
    CommandList list{};
    ASSERT_EQ(Cmd_Read(tp, &list), 1) << cap.Errors();
    EXPECT_EQ(list.count, 127);
    EXPECT_EQ(list.labelCount, 127);
    // Entry 126 is the second c5 and entry 5 the first. Both are stored, which makes 127 entries,
    // but they share one label.
    EXPECT_EQ(list.entries[126].labelId, list.entries[5].labelId);
    CommandList_Free(&list);
    TP_Free(tp);
}

} // namespace
