// TXTPARSE: loading in its three modes, groups and languages, typed getters, tuples, line walks,
// source line numbers and byte-exact write-back.
#include "engine/support/log.h"
#include "engine/support/stream.h"
#include "engine/support/stream_zip.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "tests/common/files.h"
#include "tests/common/zip_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens a memory stream over the bytes, loads from it and closes it at once, so the tests read the
// handle after both the stream and, in many calls, the temporary string are gone. The size is
// passed explicitly, so a zero byte inside the text is loaded too. Gives nullptr when the stream
// does not open or the load is refused.
TxtParse *LoadText(const std::string &text, int mode = TP_MODE_PLAIN) {
    Stream *s = Stream_OpenMemory(text.data(), (long)text.size());
    if (!s) return nullptr;
    TxtParse *h = TP_Load(s, mode);
    Stream_Close(s);
    return h;
}

// Copies the kept lines as strings, so that two lists compare by content and not by pointer. It
// stops at lineCount and so leaves out the "[TPEnd]" entry that follows the last line.
std::vector<std::string> Lines(const TxtParse *h) {
    std::vector<std::string> out;
    for (int i = 0; i < h->lineCount; ++i)
        out.push_back(h->lines[i]);
    return out;
}

// Owns one parser handle and frees it at the end of the scope, also when a failed ASSERT leaves
// the test early. It may hold nullptr, since TP_Free takes that. The conversion lets it be passed
// straight to the TP_ functions; the null checks use the plain pointer h.
struct Handle {
    TxtParse *h;
    explicit Handle(TxtParse *p) : h(p) {}
    ~Handle() { TP_Free(h); }
    TxtParse *operator->() const { return h; }
    operator TxtParse *() const { return h; }
};

} // namespace

TEST(TxtParse, CleansLinesAndIndexesGroups) {
    // The text mixes what cleaning has to handle: a byte-order mark, a comment-only line, an empty
    // line, outer blanks, a CR LF end and an unclosed bracket. The last line starts and ends in
    // bytes above 127, which must not be trimmed as blanks.
    Handle h(LoadText("\xEF\xBB\xBF"
                      "top = 1\n"
                      "; only a comment\n"
                      "\n"
                      "  [Info]  \t\n"
                      "name = \"Hero\" ; the name\n"
                      "\tpos = 10, 20 ; comment\r\n"
                      "[abc\n"
                      "[Files]\n"
                      "  \xE9t\xE9 = 1  \n"));
    ASSERT_NE(h.h, nullptr);
    EXPECT_EQ(Lines(h), (std::vector<std::string>{"top = 1", "[Info]", "name = \"Hero\"", "pos = 10, 20",
                                                  "[abc", "[Files]", "\xE9t\xE9 = 1"}));
    ASSERT_EQ(h->groupCount, 2);
    EXPECT_EQ(h->groups[0], 1);
    EXPECT_EQ(h->groups[1], 5);
    // One entry past the last kept line is readable and holds an end marker, which lineCount does
    // not include.
    EXPECT_STREQ(h->lines[h->lineCount], "[TPEnd]");
    EXPECT_EQ(h->raw, nullptr);

    // Before any selection lookups cover the lines before the first header.
    EXPECT_STREQ(TP_GetValue(h, "top"), "1");
    // The key exists, but below [Info], so a lookup without a selected group must not reach it.
    EXPECT_EQ(TP_GetValue(h, "name"), nullptr);

    ASSERT_GE(TP_FindGroup(h, "info"), 0);
    EXPECT_STREQ(TP_GetValue(h, "pos"), "10, 20");
    // A value in quotes is cut at its semicolon too.
    EXPECT_STREQ(TP_GetValue(h, "name"), "\"Hero\"");
    // The line beginning with '[' ends the group and is no group.
    EXPECT_EQ(TP_FindGroup(h, "abc"), -1);
}

TEST(TxtParse, QuotedValueIsCutAtSemicolon) {
    Handle h(LoadText("[a]\ntext = \"x;y\"\n"));
    TP_FindGroup(h, "a");
    // The comment cut knows nothing of quotes: "x;y" in quotes loses everything from the semicolon
    // on, its closing quote included, and keeps the opening one.
    EXPECT_STREQ(TP_GetValue(h, "text"), "\"x");
}

TEST(TxtParse, KeyMatchingRules) {
    // lifemax stands before life, so a lookup that compared just the beginning of the key would
    // return 5 for "life" instead of 3.
    Handle h(LoadText("[G]\nlifemax = 5\nlife = 3\nattack\nempty =\nLIFE=9\nsp\tace = 4\n"));
    TP_FindGroup(h, "g");
    EXPECT_STREQ(TP_GetValue(h, "life"), "3");
    EXPECT_STREQ(TP_GetValue(h, "Life"), "3");
    EXPECT_EQ(TP_GetValue(h, "attack"), nullptr); // a line holding only the key
    EXPECT_STREQ(TP_GetValue(h, "empty"), "");
    EXPECT_STREQ(TP_GetValue(h, "sp"), "4"); // tab after the key, value after the '='
    // The reverse case: the name asked for is shorter than the key in the line, which is no match
    // either.
    EXPECT_EQ(TP_GetValue(h, "lif"), nullptr);
    // Repeated keys through the cursor.
    EXPECT_STREQ(TP_GetValue(h, "life"), "3");
    // Continues from where the preceding TP_GetValue stopped, so that call has to come first.
    // TP_GetValue itself starts at the top of the group: it gives 3 again although "sp", further
    // down, was looked up in between.
    EXPECT_STREQ(TP_GetNextValue(h, "life"), "9");
    EXPECT_EQ(TP_GetNextValue(h, "life"), nullptr);
}

TEST(TxtParse, LanguageGroupsReplaceTheirBase) {
    const std::string text = "[Title Info]\nx = base\n[en.Title Info]\nx = english\n[Other]\nx = o\n";
    // The language is taken over when a text is loaded, so it must be set before each LoadText.
    // Later changes leave earlier handles alone: "en" still answers in English after the setting
    // went to "fr" and then to none.
    TP_SetLanguage("en");
    Handle en(LoadText(text));
    TP_SetLanguage("fr");
    Handle fr(LoadText(text));
    TP_SetLanguage(nullptr);
    Handle none(LoadText(text));
    EXPECT_STREQ(en->language, "en");
    TP_FindGroup(en, "Title Info");
    EXPECT_STREQ(TP_GetValue(en, "x"), "english");
    // [Other] has no "en." variant, so the lookup falls back to the plain group, as "fr" does for
    // Title Info below.
    TP_FindGroup(en, "Other");
    EXPECT_STREQ(TP_GetValue(en, "x"), "o");
    TP_FindGroup(fr, "Title Info");
    EXPECT_STREQ(TP_GetValue(fr, "x"), "base");
    TP_FindGroup(none, "title info");
    EXPECT_STREQ(TP_GetValue(none, "x"), "base");
    // The exact lookup ignores the language.
    TP_FindGroupExact(en, "Title Info");
    EXPECT_STREQ(TP_GetValue(en, "x"), "base");

    // A longer name is cut to its first two letters, "english" to "en", which is why three bytes
    // are enough for the buffer: two letters and the terminator.
    EXPECT_EQ(SetEngineLanguage("english"), 1);
    char lang[3];
    GetEngineLanguage(lang);
    EXPECT_STREQ(lang, "en");
    // An empty name gives 0 but still takes effect: the language read back afterwards is empty,
    // not the earlier "en".
    EXPECT_EQ(SetEngineLanguage(""), 0);
    GetEngineLanguage(lang);
    EXPECT_STREQ(lang, "");
}

TEST(TxtParse, GroupSelectionAndWalks) {
    Handle h(
        LoadText("pre = 0\n[Statedef 0]\na = 1\nb = 2\n[State 0, x]\n[STATEDEF 200]\nc = 3\n[Name] x]\nd\n"));
    // The argument is a prefix compared without regard to case. Its trailing space matters: it
    // takes [Statedef 0] and [STATEDEF 200] and passes over [State 0, x]. An empty prefix matches
    // all four headers.
    EXPECT_EQ(TP_CountGroups(h, "statedef "), 2);
    EXPECT_EQ(TP_CountGroups(h, ""), 4);
    EXPECT_STREQ(TP_FirstGroup(h), "[Statedef 0]");
    EXPECT_STREQ(TP_NextGroup(h), "[State 0, x]");
    // Asking for a line of a group that has none does not disturb the group walk, which goes on to
    // the next header below.
    EXPECT_EQ(TP_FirstLine(h), nullptr); // empty group
    EXPECT_STREQ(TP_NextGroup(h), "[STATEDEF 200]");
    EXPECT_STREQ(TP_NextGroup(h), "[Name] x]");
    EXPECT_EQ(TP_NextGroup(h), nullptr);
    // Asked again at the end, the walk stays there and does not start over.
    EXPECT_EQ(TP_NextGroup(h), nullptr);
    // A header with more text after its bracket is found under its name.
    ASSERT_GE(TP_FindGroupExact(h, "name"), 0);
    EXPECT_STREQ(TP_FirstLine(h), "d");

    ASSERT_GE(TP_SelectGroup(h, 0), 0);
    // With four groups the valid indexes are 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(TP_SelectGroup(h, 4), -1);
    EXPECT_EQ(TP_SelectGroup(h, -1), -1);
    EXPECT_EQ(h->currentGroup, 0); // a failed selection changes nothing
    EXPECT_STREQ(TP_FirstLine(h), "a = 1");
    // The failed step back does not move the cursor either: the next call gives "b = 2", not "a =
    // 1" again.
    EXPECT_EQ(TP_PrevLine(h), nullptr); // last returned is the first line
    EXPECT_STREQ(TP_NextLine(h), "b = 2");
    EXPECT_STREQ(TP_PrevLine(h), "a = 1");
    EXPECT_STREQ(TP_NextLine(h), "b = 2");
    EXPECT_EQ(TP_NextLine(h), nullptr);
    EXPECT_EQ(h->atGroupEnd, 1);
    // The walk above ran to the end of the group. Without the rewind the first TP_NextKeyValue
    // would find no line left and give 0.
    TP_RewindGroup(h);
    char key[256], value[256];
    EXPECT_EQ(TP_NextKeyValue(h, key, value), 1);
    EXPECT_STREQ(key, "a");
    EXPECT_STREQ(value, "1");
    EXPECT_EQ(TP_NextKeyValue(h, key, value), 1);
    EXPECT_EQ(TP_NextKeyValue(h, key, value), 0);

    // Offsets point at the group's first line in the text.
    int off = TP_FindGroup(h, "statedef 200");
    // TP_FindGroup returns an offset into the text, not a group index. 0 can therefore be a valid
    // result, and a missing group is told by -1.
    EXPECT_STREQ(h->text + off, "c = 3");
}

TEST(TxtParse, NextKeyValueRejectsLinesWithoutEquals) {
    // The lines are, in order, a key of two words, a missing key, a value with a space inside, and
    // a key and value of 300 characters for the buffer limit.
    Handle h(LoadText("[g]\nkey value = 1\n=5\nk   =   v v\n" + std::string(300, 'k') + " = " +
                      std::string(300, 'v') + "\n"));
    TP_FindGroup(h, "g");
    char key[256], value[256];
    // 0 stands both for a rejected line and for the end of the group, so a loop that stops at the
    // first 0 would miss the valid lines that follow here.
    EXPECT_EQ(TP_NextKeyValue(h, key, value), 0); // consumed anyway
    EXPECT_EQ(TP_NextKeyValue(h, key, value), 0); // empty key
    EXPECT_EQ(TP_NextKeyValue(h, key, value), 1);
    EXPECT_STREQ(key, "k");
    EXPECT_STREQ(value, "v v");
    EXPECT_EQ(TP_NextKeyValue(h, key, value), 1);
    // Key and value are each cut to 255 characters plus a terminator, which fills the 256-byte
    // buffers exactly; the remaining 45 characters are dropped.
    EXPECT_EQ(strlen(key), 255u);
    EXPECT_EQ(strlen(value), 255u);
    EXPECT_EQ(TP_NextKeyValue(h, key, value), 0);
}

TEST(TxtParse, TypedGetters) {
    Handle h(LoadText("[g]\ni = 42abc\nneg = -7\nnone = abc\nbig = 99999999999\nf = 2.5\nfbig = 1e300\n"
                      "s = \"quoted \\\"text\\\"\"\nraw = plain\n"));
    TP_FindGroup(h, "g");
    int i = -1;
    EXPECT_EQ(TP_GetInt(h, "i", &i), 1);
    EXPECT_EQ(i, 42);
    // The result tells whether the key was found, not whether its value is a number: "abc" gives 1
    // and stores 0.
    EXPECT_EQ(TP_GetInt(h, "none", &i), 1);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(TP_GetInt(h, "big", &i), 1);
    // 99999999999 does not fit an int and is held at the largest one instead of wrapping round.
    EXPECT_EQ(i, 2147483647);
    i = 5;
    EXPECT_EQ(TP_GetInt(h, "missing", &i), 0);
    // A missing key leaves the output as it was, so a caller may set its default beforehand.
    EXPECT_EQ(i, 5);
    TP_GetIntDef(h, "neg", &i, 9);
    EXPECT_EQ(i, -7);
    // Unlike TP_GetInt, the variant with a default treats a value that is no number like a missing
    // key: "abc" gives 9, not 0.
    TP_GetIntDef(h, "none", &i, 9);
    EXPECT_EQ(i, 9);
    TP_GetIntDef(h, "missing", &i, 8);
    EXPECT_EQ(i, 8);

    float f = 0;
    EXPECT_EQ(TP_GetFloat(h, "f", &f), 1);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(TP_GetFloat(h, "fbig", &f), 1);
    // 1e300 is beyond a float's range and is held at the largest finite float, not turned into
    // infinity.
    EXPECT_FLOAT_EQ(f, 3.4028235e38f);
    EXPECT_EQ(TP_GetFloat(h, "missing", &f), 0);
    double d = 0;
    TP_GetDoubleDef(1.5, h, "f", &d);
    EXPECT_DOUBLE_EQ(d, 2.5);
    TP_GetDoubleDef(1.5, h, "none", &d);
    EXPECT_DOUBLE_EQ(d, 1.5);
    TP_GetDoubleDef(1.25, h, "missing", &d);
    EXPECT_DOUBLE_EQ(d, 1.25);

    char buf[8] = "xxxxxxx";
    EXPECT_EQ(TP_GetString(h, "raw", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "plain");
    // The size counts the terminator, so 4 leaves room for three characters. The opening quote is
    // one of them, since TP_GetString does not unquote.
    EXPECT_EQ(TP_GetString(h, "s", buf, 4), 1);
    EXPECT_STREQ(buf, "\"qu");
    EXPECT_EQ(TP_GetString(h, "missing", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "\"qu");

    // Unlike TP_GetString, this strips the outer quotes and resolves the escapes inside. The copy
    // belongs to the caller, who releases it with free.
    char *dup = TP_DupString(h, "s");
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, "quoted \"text\"");
    free(dup);
    dup = TP_DupString(h, "raw");
    EXPECT_STREQ(dup, "plain");
    free(dup);
    EXPECT_EQ(TP_DupString(h, "missing"), nullptr);
}

TEST(TxtParse, ScanTupleTable) {
    // An expected -1 is the value a and b start with and means that the scan did not write that
    // output. "10 , 20" stops after one field because a bare comma in the format does not skip the
    // blank before it; "%i , %i" does. "%i" reads decimal here, unlike in scanf: "0x10,5" gives 0,
    // then stops at the x.
    const struct {
        const char *text, *format;
        int fields;
        int a, b;
    } cases[] = {
        {"10, 20", "%i,%i", 2, 10, 20}, {"10 , 20", "%i,%i", 1, 10, -1}, {"10,", "%i,%i", 1, 10, -1},
        {"0x10,5", "%i,%i", 1, 0, -1},  {"7", "%i,%i", 1, 7, -1},        {"", "%i,%i", 0, -1, -1},
        {"a,5", "%i,%i", 0, -1, -1},    {"3 ,4", "%i , %i", 2, 3, 4},    {"-1,-2", "%d,%d", 2, -1, -2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + c.format);
        int a = -1, b = -1;
        EXPECT_EQ(TP_ScanTuple(c.text, c.format, &a, &b), c.fields);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(TP_ScanTuple("1.5, -2, 3e1", "%f, %f, %f", &x, &y, &z), 3);
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, -2.0f);
    EXPECT_FLOAT_EQ(z, 30.0f);
    double p = 0, q = 0;
    EXPECT_EQ(TP_ScanTuple("0.25,1e-3", "%lf,%lf", &p, &q), 2);
    EXPECT_DOUBLE_EQ(p, 0.25);
    EXPECT_DOUBLE_EQ(q, 1e-3);
    unsigned u = 0;
    char c = 0;
    char word[8];
    // The width in "%7s" keeps the write inside word: seven characters and the terminator fill its
    // eight bytes, and "hijk" is left unread.
    EXPECT_EQ(TP_ScanTuple("ff,Q,abcdefghijk", "%x,%c,%7s", &u, &c, word), 3);
    EXPECT_EQ(u, 0xFFu);
    EXPECT_EQ(c, 'Q');
    EXPECT_STREQ(word, "abcdefg");

    Handle h(LoadText("[g]\npos = 10, 20\nempty =\n"));
    TP_FindGroup(h, "g");
    int a = 0, b = 0;
    EXPECT_EQ(TP_GetTuple(h, "pos", "%i,%i", &a, &b), 2);
    EXPECT_EQ(b, 20);
    // An empty value and a missing key both give 0 fields, so the count alone does not tell them
    // apart.
    EXPECT_EQ(TP_GetTuple(h, "empty", "%i,%i", &a, &b), 0);
    EXPECT_EQ(TP_GetTuple(h, "missing", "%i,%i", &a, &b), 0);
}

TEST(TxtParse, UnquoteTable) {
    // The result is 1 when a pair of outer quotes was removed; otherwise the text stays untouched.
    // A lone quote is not a pair. An unknown escape vanishes together with its letter, so x\qy
    // becomes xy. The last quote counts as the closing one even after a backslash, which is why
    // the "ab" case gives 1.
    const struct {
        const char *in;
        int result;
        const char *out;
    } cases[] = {
        {"\"a\"", 1, "a"},
        {"\"", 0, "\""},
        {"", 0, ""},
        {"plain", 0, "plain"},
        {"\"x\\qy\"", 1, "xy"},
        {"\"\\\"\\'\\?\\\\\"", 1, "\"'?\\"},
        {"\"\\a\\b\\f\\n\\r\\t\\v\"", 1, "\a\b\f\n\r\t\v"},
        {"\"ab\\\"", 1, "ab"}, // a backslash that ends the text ends it
        {"\"\"", 1, ""},
        {"\"open", 0, "\"open"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        // TP_Unquote works in place, so each literal is first copied into a writable buffer.
        char buf[64];
        strcpy(buf, c.in);
        EXPECT_EQ(TP_Unquote(buf), c.result);
        EXPECT_STREQ(buf, c.out);
    }
}

TEST(TxtParse, LongLinesArePieces) {
    std::string line(20000, 'a');
    Handle h(LoadText("[g]\n" + line + "\nx = 1\n"));
    ASSERT_NE(h.h, nullptr);
    // The 20000 characters become two lines, 16383 and 3617 long, between the header and "x = 1",
    // which makes four. The key after them is still found.
    ASSERT_EQ(h->lineCount, 4);
    EXPECT_EQ(strlen(h->lines[1]), 16383u);
    EXPECT_EQ(strlen(h->lines[2]), 3617u);
    TP_FindGroup(h, "g");
    EXPECT_STREQ(TP_GetValue(h, "x"), "1");
}

// A single line of a megabyte without a line feed: every 16383-character piece takes its own
// terminator, more than the source size plus 16 bytes could hold.
TEST(TxtParse, MegabyteLineWithoutLineFeed) {
    std::string big(1 << 20, 'z');
    for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE(mode);
        Handle h(LoadText(big, mode));
        ASSERT_NE(h.h, nullptr);
        size_t total = 0;
        for (int i = 0; i < h->lineCount; ++i) {
            size_t l = strlen(h->lines[i]);
            EXPECT_LE(l, 16383u);
            total += l;
        }
        EXPECT_EQ(total, big.size());
        // Division rounded up: 1048576 characters make 64 full pieces of 16383 and one last piece
        // of 64, so 65 lines.
        EXPECT_EQ(h->lineCount, (int)((big.size() + 16382) / 16383));
        EXPECT_STREQ(h->lines[h->lineCount], "[TPEnd]");
    }
    tkt::TempDir dir;
    tkt::WriteFile(dir / "big.def", "[g]\n" + big);
    Handle f(TP_OpenForWrite((dir / "big.def").c_str()));
    ASSERT_NE(f.h, nullptr);
    TP_FindGroup(f, "g");
    // Written back, the pieces join again into the one line.
    ASSERT_EQ(TP_WriteFile(f, (dir / "out.def").c_str()), 1);
    // The source ended without a line feed; the write-back ends its last line with one.
    EXPECT_EQ(tkt::ReadFile(dir / "out.def"), "[g]\n" + big + "\n");
}

TEST(TxtParse, CrLfFromMemoryStreamCountsOneSourceLine) {
    Handle h(LoadText("[g]\r\na = 1\r\n\r\nb = 2\r\n", TP_MODE_LINES));
    ASSERT_NE(h.h, nullptr);
    EXPECT_EQ(Lines(h), (std::vector<std::string>{"[g]", "a = 1", "b = 2"}));
    EXPECT_EQ(TP_RawLineIndex(0, h), 0);
    EXPECT_EQ(TP_RawLineIndex(1, h), 1);
    EXPECT_EQ(TP_RawLineIndex(2, h), 3);
}

TEST(TxtParse, RawLineIndex) {
    // Counted from 0, the source lines are: 1 [A], 2 "a = 1", 5 "b = 2", 7 [B], 8 "c = 3". The
    // kept lines number these five as 0 to 4.
    const std::string text = "; header\n[A]\na = 1\n\n; c\nb = 2\n\n[B]\nc = 3\n";
    Handle plain(LoadText(text));
    // Plain mode records no source line numbers, so even a valid index gives -1.
    EXPECT_EQ(TP_RawLineIndex(0, plain), -1);

    Handle lines(LoadText(text, TP_MODE_LINES));
    EXPECT_EQ(TP_RawLineIndex(0, lines), 1);
    EXPECT_EQ(TP_RawLineIndex(2, lines), 5);
    EXPECT_EQ(TP_RawLineIndex(-1, lines), -1);
    TP_FindGroup(lines, "B");
    while (TP_NextLine(lines)) {
    }
    // An index one past the kept lines, here 5, is answered with the last kept line. A cursor that
    // ran to the end can therefore still be reported by line number.
    EXPECT_EQ(TP_RawLineIndex(lines->lineCount, lines), 8); // the last kept line

    Handle raw(LoadText(text, TP_MODE_WRITE));
    TP_FindGroup(raw, "A");
    while (TP_NextLine(raw)) {
    }
    // Past group A's last line: the first empty source line after "b = 2".
    EXPECT_EQ(TP_RawLineIndex(raw->cursor, raw), 6);
    TP_FindGroup(raw, "B");
    while (TP_NextLine(raw)) {
    }
    // No empty line follows "c = 3", so the answer is one past the last source line, 8 + 1.
    EXPECT_EQ(TP_RawLineIndex(raw->cursor, raw), 9);
}

TEST(TxtParse, SetValueKeepsLayoutAndWritesBackByteExact) {
    tkt::TempDir dir;
    // The lines differ in what an edit has to preserve: blanks around the equals sign, a comment
    // after the value, a CR LF end, no blanks at all, and a key without a value.
    const std::string original = "\xEF\xBB\xBF"
                                 "; configuration\n"
                                 "[Config]\n"
                                 "x = 1    ; note\n"
                                 "name   =  \"long old value\" ;c\n"
                                 "crlf = 7\r\n"
                                 "flag=0\n"
                                 "nokey\n"
                                 "\n"
                                 "[Other]\n"
                                 "x = 2\n";
    const std::string path = dir / "Tarko.CFG";
    tkt::WriteFile(path, original);
    Handle h(TP_OpenForWrite((dir / "tarko.cfg").c_str())); // found in another case
    ASSERT_NE(h.h, nullptr);
    EXPECT_STREQ(h->raw->bom, "\xEF\xBB\xBF");

    // Unchanged, the write-back is byte-exact.
    ASSERT_EQ(TP_WriteFile(h, (dir / "same.cfg").c_str()), 1);
    EXPECT_EQ(tkt::ReadFile(dir / "same.cfg"), original);

    ASSERT_GE(TP_FindGroup(h, "config"), 0);
    EXPECT_EQ(TP_SetValue(h, "x", "%i", 5), 1);
    // A shorter value is padded so that the comment keeps its column: the old one took 16
    // characters and the new one takes 3, so 13 blanks join the one already there, 14 in all.
    EXPECT_EQ(TP_SetValue(h, "name", "%s", "\"n\""), 1);
    // A longer value makes the line grow, and its CR LF end must survive that.
    EXPECT_EQ(TP_SetValue(h, "crlf", "%d", 12345), 1);
    EXPECT_EQ(TP_SetValue(h, "flag", "%d", 1), 1);
    EXPECT_EQ(TP_SetValue(h, "absent", "%d", 1), 0); // no key is added
    EXPECT_EQ(TP_SetValue(h, "nokey", "%d", 1), 0);
    // Lookups still see the loaded values.
    EXPECT_STREQ(TP_GetValue(h, "x"), "1");
    // Writes over the very file the handle was loaded from. Only the changed values may differ;
    // the mark, comments, blanks and line ends stay.
    ASSERT_EQ(TP_WriteFile(h, path.c_str()), 1);
    EXPECT_EQ(tkt::ReadFile(path), "\xEF\xBB\xBF"
                                   "; configuration\n"
                                   "[Config]\n"
                                   "x = 5    ; note\n"
                                   "name   =  \"n\"              ;c\n"
                                   "crlf = 12345\r\n"
                                   "flag=1\n"
                                   "nokey\n"
                                   "\n"
                                   "[Other]\n"
                                   "x = 2\n");

    Handle plain(TP_Open(path.c_str()));
    ASSERT_NE(plain.h, nullptr);
    // -1 says that the handle cannot be edited, since it was not opened for writing, as opposed to
    // 0 for a key that is not there.
    EXPECT_EQ(TP_SetValue(plain, "x", "%d", 1), -1);
    EXPECT_EQ(TP_WriteFile(plain, (dir / "x.cfg").c_str()), 0);
}

TEST(TxtParse, WriteFileFailureLeavesTheOldFile) {
    tkt::TempDir dir;
    tkt::WriteFile(dir / "a.cfg", "[g]\nx = 1\n");
    Handle h(TP_OpenForWrite((dir / "a.cfg").c_str()));
    TP_FindGroup(h, "g");
    TP_SetValue(h, "x", "%d", 2);
    // The target folder does not exist, so the write fails. The edit lives in the handle alone,
    // and the file it was loaded from keeps x = 1.
    EXPECT_EQ(TP_WriteFile(h, (dir / "missing/dir/a.cfg").c_str()), 0);
    EXPECT_EQ(tkt::ReadFile(dir / "a.cfg"), "[g]\nx = 1\n");
}

TEST(TxtParse, OpenThroughPathResolver) {
    tkt::TempDir dir;
    tkt::WriteFile(dir / "Chars/Hero/Hero.DEF", "[Info]\nname = \"Hero\"\n");
    // Backslashes and lower case, while the file on disk is Chars/Hero/Hero.DEF: both have to be
    // resolved for the open to succeed.
    std::string winPath = dir.path() + "\\chars\\hero\\hero.def";
    Handle h(TP_Open(winPath.c_str()));
    ASSERT_NE(h.h, nullptr);
    TP_FindGroup(h, "info");
    EXPECT_STREQ(TP_GetValue(h, "name"), "\"Hero\"");
    EXPECT_EQ(TP_Open((dir / "nothing.def").c_str()), nullptr);
}

TEST(TxtParse, EmptyAndHeaderlessInput) {
    // Empty input loads into a valid handle without lines; nullptr is kept for failure. The walks,
    // lookups and counts must cope with having neither a line nor a group.
    Handle empty(LoadText(""));
    ASSERT_NE(empty.h, nullptr);
    EXPECT_EQ(empty->lineCount, 0);
    EXPECT_EQ(TP_FirstGroup(empty), nullptr);
    EXPECT_EQ(TP_FirstLine(empty), nullptr);
    EXPECT_EQ(TP_GetValue(empty, "x"), nullptr);
    EXPECT_EQ(TP_NextGroup(empty), nullptr);
    EXPECT_EQ(TP_CountGroups(empty, ""), 0);

    Handle bomOnly(LoadText("\xEF\xBB\xBF", TP_MODE_WRITE));
    ASSERT_NE(bomOnly.h, nullptr);
    EXPECT_EQ(bomOnly->lineCount, 0);
    EXPECT_STREQ(bomOnly->raw->bom, "\xEF\xBB\xBF");

    // Two bytes are fewer than a byte-order mark has, so the check for one must not read past them
    // or swallow them.
    Handle shortText(LoadText("ab"));
    ASSERT_NE(shortText.h, nullptr);
    EXPECT_EQ(Lines(shortText), std::vector<std::string>{"ab"});
}

TEST(TxtParse, LoadsTheRestOfAStream) {
    const std::string text = "skip = me\n[g]\nx = 1\n";
    Stream *s = Stream_OpenMemory(text.data(), (long)text.size());
    // "skip = me" and its line feed take 10 bytes, so the load starts exactly at [g].
    Stream_Seek(s, 10, 0);
    TxtParse *h = TP_Load(s, TP_MODE_LINES);
    EXPECT_EQ(Stream_Eof(s), 1); // read to its end, still open
    EXPECT_EQ(Stream_Close(s), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Lines(h), (std::vector<std::string>{"[g]", "x = 1"}));
    // The size counts what was loaded from the current position on, not the whole stream: 20 - 10
    // = 10 bytes.
    EXPECT_EQ(h->sourceSize, (int64_t)text.size() - 10);
    TP_Free(h);
    TP_Free(nullptr);
}

// A file is read whole and split; its lines, source lines, byte-order mark and raw lines are
// those of the same text from a memory stream (which splits where it lies), and the file is
// read to its end.
TEST(TxtParse, AFileAndAMemoryStreamGiveTheSameLines) {
    tkt::TempDir dir;
    // Besides ordinary text there are a mark alone, the first two bytes of one, a last line
    // without a line feed, and an empty text. The final text has a zero byte inside, so its length
    // of 16 is given; without it the string would end after 7 bytes.
    const std::string texts[] = {
        "\xEF\xBB\xBF[g]\r\na = 1 ; c\r\n\r\nb = 2\r\n", "\xEF\xBB\xBF", "\xEF\xBB", "a\n[g]\nx=1", "",
        std::string("[g]\nk=1\0j=2\nm=3\n", 16),
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        tkt::WriteFile(dir / "t.def", text);
        Handle file(TP_OpenEx((dir / "t.def").c_str(), TP_MODE_WRITE));
        Handle memory(LoadText(text, TP_MODE_WRITE));
        ASSERT_NE(file.h, nullptr);
        ASSERT_NE(memory.h, nullptr);
        EXPECT_EQ(Lines(file), Lines(memory));
        EXPECT_STREQ(file->raw->bom, memory->raw->bom);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // file's count.
        ASSERT_EQ(file->raw->rawCount, memory->raw->rawCount);
        for (int i = 0; i < file->raw->rawCount; ++i)
            EXPECT_STREQ(file->raw->rawLines[i], memory->raw->rawLines[i]);
        for (int i = 0; i < file->lineCount; ++i)
            EXPECT_EQ(TP_RawLineIndex(i, file), TP_RawLineIndex(i, memory));
        EXPECT_EQ(file->sourceSize, (int64_t)text.size());
    }
    // a stream read on from where it stands, to its end
    tkt::WriteFile(dir / "t.def", "skip = me\n[g]\nx = 1\n");
    Stream *s = Stream_OpenFile((dir / "t.def").c_str(), "rt");
    ASSERT_NE(s, nullptr);
    Stream_Seek(s, 10, 0);
    Handle rest(TP_Load(s, TP_MODE_LINES));
    EXPECT_EQ(Stream_Eof(s), 1);
    Stream_Close(s);
    ASSERT_NE(rest.h, nullptr);
    EXPECT_EQ(Lines(rest), (std::vector<std::string>{"[g]", "x = 1"}));
}

// What is no regular file is refused at once (a device would never end, a FIFO would block),
// and a text larger than 64 MB is refused before it is read, from a file or from a zip member
// that inflates to it. The reason, with the file's name, goes to the library error text and to
// the status log; a folder or a missing file is the caller's to report.
TEST(TxtParse, DevicesFifosAndHugeTextsAreRefused) {
    tkt::TempDir dir;
    if (!StatusLog_Get()) {
        ASSERT_EQ(StatusLog_Open(), 1);
    }
    // Returns what was logged since its last call: it copies the tail of the ring and then empties
    // it. That is why it is also called with its result unused, just before the step under test.
    auto statusLog = [] {
        static char text[8192];
        text[0] = 0;
        TextRing_CopyTail(sizeof text, -1, StatusLog_Ring(), text);
        TextRing_SetPrintf("%s", StatusLog_Ring(), "");
        return std::string(text);
    };
    const std::string fifo = dir / "pipe.def";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // said marks the paths that the library itself reports. The folder is refused as well, but
    // both texts must stay without a message about it.
    const struct {
        std::string path;
        bool said;
    } refused[] = {{"/dev/zero", true}, {"/dev/urandom", true}, {fifo, true}, {dir.path(), false}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.path);
        LibError_Clear();
        statusLog();
        EXPECT_EQ(TP_Open(r.path.c_str()), nullptr);
        EXPECT_EQ(std::string(LibError_Text()), r.said ? "\n" + r.path + " is not a regular file" : "");
        EXPECT_EQ(statusLog().find("Error: " + r.path + " is not a regular file") != std::string::npos,
                  r.said);
    }
    // 64 MB pass, one byte more does not (a sparse file: nothing is written).
    const std::string big = dir / "big.def";
    // 67108864 bytes are exactly the limit and load; 67108865 are refused.
    for (long size : {64L << 20, (64L << 20) + 1}) {
        SCOPED_TRACE(size);
        FILE *f = fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), size), 0);
        fclose(f);
        LibError_Clear();
        statusLog();
        TxtParse *h = TP_Open(big.c_str());
        EXPECT_EQ(h != nullptr, size <= (64L << 20));
        TP_Free(h);
        if (!h) {
            EXPECT_EQ(std::string(LibError_Text()),
                      "\n" + big + ": text of 67108865 bytes is larger than the 64 MB a text file may hold");
            EXPECT_NE(statusLog().find("Error: " + big + " holds 67108865 bytes, more than the 64 MB"),
                      std::string::npos);
        }
    }
    // A small zip whose member inflates to 65 MB of line feeds.
    ASSERT_TRUE(tkt::WriteZip(dir / "lines.zip", {{"lines.cns", std::string((65L << 20), '\n')}}));
    // The archive itself is far below the limit, so the refusal must come from the inflated size
    // of the member.
    EXPECT_LT(tkt::ReadFile(dir / "lines.zip").size(), 200000u);
    Stream *s = Stream_OpenZip((dir / "lines.zip").c_str(), "lines.cns");
    ASSERT_NE(s, nullptr);
    LibError_Clear();
    EXPECT_EQ(TP_Load(s, TP_MODE_PLAIN), nullptr);
    // TP_Load is given a stream and no path, so this message lacks the file name that the ones
    // from TP_Open carry.
    EXPECT_STREQ(LibError_Text(), "\nText of 68157440 bytes is larger than the 64 MB a text file may hold");
    // A refused load leaves the stream open too, and closing it stays with the caller.
    Stream_Close(s);
}
