// The text-group parser: groups, keys, lines, raw-line editing and its own vsscanf.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "animedit/base/datastream.h"
#include "animedit/base/lib.h"
#include "animedit/base/textgroups.h"

namespace {

// The stream is closed before the groups are used, so TextGroups_Load has to have read all it
// needs by the time it returns. The caller frees the result with TextGroups_Free.
TextGroups *Load(const std::string &text, int editable = 0) {
    DataStream *m = DataStream_OpenMemory(text.data(), text.size());
    TextGroups *h = TextGroups_Load(m, editable);
    DataStream_Close(m);
    return h;
}

// Binary mode here and in Read keeps line feeds as single bytes on every platform, so files can be
// compared byte for byte.
void Write(const std::string &path, const std::string &text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison.
std::string Read(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Wraps the va_list form so that tests can pass plain arguments. Each must be a pointer to the
// type its conversion writes.
int Scan(const char *text, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = tovrin::vsscanf(text, format, ap);
    va_end(ap);
    return n;
}

} // namespace

TEST(TextGroups, KeysAndValues) {
    TextGroups *h = Load("[G]\n  key = 12 ; note\nkeyx = 3\nKEY2=abc\nword\n");
    ASSERT_NE(h, nullptr);
    // Finding a group also selects it, and the value lookups below work on the selected group. The
    // name is given without brackets and its case does not matter.
    ASSERT_GE(TextGroups_FindGroup(h, "g"), 0);
    // The table separates near misses: "key" must not stop at "keyx", "ke" must not match as a
    // prefix, and "word", a line without "=", gives an empty value where an absent key gives null.
    struct Case {
        const char *key;
        const char *value; // null: absent
    } cases[] = {{"key", "12"}, {"key2", "abc"}, {"word", ""},
                 {"keyx", "3"}, {"ke", nullptr}, {"other", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const char *v = TextGroups_GetValue(h, c.key);
        if (c.value)
            EXPECT_STREQ(v, c.value);
        else
            EXPECT_EQ(v, nullptr);
    }
    int32_t n = 0;
    EXPECT_EQ(TextGroups_GetInt(h, "key", &n), 1);
    EXPECT_EQ(n, 12);
    float f = 0;
    EXPECT_EQ(TextGroups_GetFloat(h, "keyx", &f), 1);
    EXPECT_FLOAT_EQ(f, 3.0f);
    EXPECT_EQ(TextGroups_GetInt(h, "absent", &n), 0);
    // The copy belongs to the caller and is released with Lib_Free, apart from the groups
    // themselves.
    char *dup = TextGroups_DupValue(h, "KEY2");
    EXPECT_STREQ(dup, "abc");
    Lib_Free(dup);
    TextGroups_Free(h);
}

TEST(TextGroups, HeadersGroupsAndCounting) {
    TextGroups *h = Load("; top\n[Begin Action 200] ; comment\n0,0, 0,0, 5\n[Begin Action 201\n"
                         "[begin action 5]\nx = 1\n[Other]\n[Begin Action]\n");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->groupCount, 4); // the line without its closing bracket is an ordinary line
    EXPECT_STREQ(TextGroups_FirstGroup(h), "[Begin Action 200]");
    EXPECT_STREQ(TextGroups_NextLine(h), "0,0, 0,0, 5");
    EXPECT_STREQ(TextGroups_NextLine(h), "[Begin Action 201");
    EXPECT_EQ(TextGroups_NextLine(h), nullptr);
    EXPECT_STREQ(TextGroups_NextGroup(h), "[begin action 5]");
    // The search finds group 0 although group 1 is current, so it is not limited to the groups
    // that follow.
    EXPECT_GE(TextGroups_FindGroup(h, "begin action 200"), 0);
    EXPECT_EQ(h->group, 0);
    // FindGroup compares whole names, so "begin action 20" does not find "Begin Action 200".
    // CountGroups below compares prefixes instead: the trailing space keeps "[Begin Action]" out,
    // and an empty prefix matches all four groups.
    EXPECT_EQ(TextGroups_FindGroup(h, "begin action 20"), -1);
    EXPECT_EQ(TextGroups_SelectGroup(h, 4), -1);
    EXPECT_EQ(TextGroups_CountGroups(h, "begin action "), 2);
    EXPECT_EQ(h->group, 0); // the current group is kept
    EXPECT_EQ(TextGroups_CountGroups(h, ""), 4);
    TextGroups_SelectGroup(h, 3);
    EXPECT_EQ(TextGroups_NextGroup(h), nullptr);
    TextGroups_Free(h);
}

TEST(TextGroups, CursorOperations) {
    // Line indices count the header: "[A]" is 0, the lines of A are 1 to 4, "[B]" is 5 and "z = 0"
    // is 6. The numbers below follow from that.
    TextGroups *h = Load("[A]\nv = 1\nv = 2\nw = 3\nv = 4\n[B]\nz = 0\n");
    TextGroups_FindGroup(h, "A");
    EXPECT_STREQ(TextGroups_GetValue(h, "v"), "1");
    EXPECT_STREQ(TextGroups_GetNextValue(h, "v"), "2");
    // The search for the next value passes over "w = 3" and continues after the last match.
    EXPECT_STREQ(TextGroups_GetNextValue(h, "v"), "4");
    EXPECT_EQ(TextGroups_GetNextValue(h, "v"), nullptr);
    EXPECT_EQ(TextGroups_FindKeyLine(h, "w"), 3);
    EXPECT_EQ(TextGroups_FindKeyLineN(h, "v", 2), 4);
    EXPECT_EQ(TextGroups_FindKeyLineN(h, "v", 3), -1);
    EXPECT_EQ(TextGroups_FindKeyLine(h, "z"), -1); // stops at the next header
    EXPECT_EQ(TextGroups_SeekKey(h, "w"), 3);
    // SeekKey puts the cursor on the matching line, so NextLine returns that line itself.
    // LineBeforeCursor then looks back without moving, and PrevLine steps to the line before it.
    EXPECT_STREQ(TextGroups_NextLine(h), "w = 3");
    EXPECT_STREQ(TextGroups_LineBeforeCursor(h), "w = 3");
    EXPECT_STREQ(TextGroups_PrevLine(h), "v = 2");
    EXPECT_EQ(TextGroups_SeekKey(h, "none"), -1);
    EXPECT_EQ(TextGroups_SeekKey(h, nullptr), 5);
    EXPECT_TRUE(h->groupEnd);
    EXPECT_EQ(TextGroups_NextLine(h), nullptr);
    EXPECT_STREQ(TextGroups_FirstLine(h), "v = 1");
    EXPECT_EQ(TextGroups_PrevLine(h), nullptr); // would reach the group's first line
    char line[256];
    EXPECT_EQ(TextGroups_CopyNextLine(h, line), 1);
    EXPECT_STREQ(line, "v = 2");
    char text[64];
    // Four lines of 5 characters and three line feeds between them make 23, with none after the
    // last line. The limit does not count the terminator, which is why 63 is passed for 64 bytes.
    EXPECT_EQ(TextGroups_GroupText(h, text, 63), 23);
    EXPECT_STREQ(text, "v = 1\nv = 2\nw = 3\nv = 4");
    EXPECT_EQ(TextGroups_GroupText(h, text, 8), 8);
    EXPECT_STREQ(text, "v = 1\nv ");
    int32_t a = 0, b = 0;
    TextGroups_FindGroup(h, "B");
    EXPECT_EQ(TextGroups_GetTuple(h, "z", "%i,%i", &a, &b), 1); // the comma is missing: the scan stops
    EXPECT_EQ(TextGroups_GetTuple(h, "z", "%i %i", &a, &b), 0); // 1, then the text used up (-1)
    // Both handles use the same text and the count says how many there are. Freeing one lowers the
    // count, and the other stays usable, with group B still selected.
    TextGroups *shared = TextGroups_Share(h);
    EXPECT_EQ(*h->shared, 2);
    TextGroups_Free(h);
    EXPECT_STREQ(TextGroups_GetValue(shared, "z"), "0");
    TextGroups_Free(shared);
}

TEST(TextGroups, EmptySourceHoldsOnlyTheEndMark) {
    TextGroups *h = Load("");
    ASSERT_NE(h, nullptr);
    // The end mark is stored in the text but is counted neither as a line nor as a group.
    EXPECT_EQ(h->lineCount, 0);
    EXPECT_STREQ(h->text, "[TPEnd]");
    EXPECT_EQ(TextGroups_FirstGroup(h), nullptr);
    EXPECT_EQ(TextGroups_NextLine(h), nullptr);
    TextGroups_Free(h);
    EXPECT_EQ(TextGroups_Open("missing/file.cfg"), nullptr);
}

// A long line is cut into pieces of 4095 characters, each kept with its own terminator:
// a megabyte without a line feed used to overrun the text block sized by the source.
TEST(TextGroups, MegabyteLineWithoutLineFeedLoadsWhole) {
    std::string line(1 << 20, 'x');
    // The scattered letters make the pieces differ, so a piece that is lost, repeated or out of
    // place changes the joined text.
    for (size_t i = 0; i < line.size(); i += 97)
        line[i] = char('a' + i % 26);
    std::string text = "[G]\n" + line;
    for (int editable = 0; editable < 2; editable++) {
        SCOPED_TRACE(editable);
        TextGroups *h = Load(text, editable);
        ASSERT_NE(h, nullptr);
        // The division rounds up: 1048576 characters fill 256 pieces of 4095 and leave 256 over,
        // so 257 pieces, and the header makes 258 lines.
        EXPECT_EQ(h->lineCount, 1 + int((line.size() + 4094) / 4095));
        std::string joined;
        TextGroups_FirstGroup(h);
        for (const char *l = TextGroups_NextLine(h); l; l = TextGroups_NextLine(h)) {
            EXPECT_LE(strlen(l), 4095u);
            joined += l;
        }
        EXPECT_EQ(joined, line);
        // The mark's 7 characters and its terminator are the last 8 bytes of the block, so
        // textSize counts the terminator.
        EXPECT_STREQ(h->text + h->textSize - 8, "[TPEnd]");
        TextGroups_Free(h);
    }
}

TEST(TextGroups, ScanTable) {
    // The results differ from the C library's sscanf. "10" with "%d %d" stores 10 yet returns 0,
    // where C returns 1, and an empty text returns 0 instead of EOF. A comma in the format must be
    // present in the text, and spaces after it are skipped.
    struct Case {
        const char *text, *format;
        int result;
        int a, b;
    } cases[] = {
        {"10, 20", "%d,%d", 2, 10, 20},
        {"10", "%d %d", 0, 10, 0},
        {"10 20", "%d,%d", 1, 10, 0},
        {"-3,4", "%i,%i", 2, -3, 4},
        {"1,x", "%d,%d", 1, 1, 0},
        {"", "%d", 0, 0, 0},
        {"5", "", 0, 0, 0},
        {"z,7", "%d,%d", 0, 0, 0},
        {"1F,7", "%x,%d", 2, 31, 7},
        {"17,8", "%o,%u", 2, 15, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.format);
        // Both start at 0, so a conversion that was not reached shows as 0 in the table.
        int a = 0, b = 0;
        EXPECT_EQ(Scan(c.text, c.format, &a, &b), c.result);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
    float f = 0;
    double d = 0;
    char ch = 0, word[256] = {};
    long l = 0;
    unsigned long ul = 0;
    // One pass over the remaining conversions, each with its own target type; a store of the wrong
    // size would spoil a value checked below.
    EXPECT_EQ(Scan("1.5, 2.25,q,9,8,name", "%f,%lg,%c,%ld,%lu,%s", &f, &d, &ch, &l, &ul, word), 6);
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_DOUBLE_EQ(d, 2.25);
    EXPECT_EQ(ch, 'q');
    EXPECT_EQ(l, 9);
    EXPECT_EQ(ul, 8u);
    EXPECT_STREQ(word, "name");
    std::string longWord(600, 'w');
    EXPECT_EQ(Scan(longWord.c_str(), "%s", word), 1);
    EXPECT_EQ(strlen(word), 255u); // a word is read into 256 bytes at most
}

TEST(TextGroupsDeathTest, UnsupportedScanFormatsEndTheProgram) {
    int a;
    // The calls run in a child process, because an unsupported format ends the program with code
    // 1. The two messages tell an unknown conversion from a character between conversions that the
    // scanner does not accept.
    EXPECT_EXIT(Scan("1", "%q", &a), ::testing::ExitedWithCode(1), "vsscanf died");
    EXPECT_EXIT(Scan("1", "%d;", &a), ::testing::ExitedWithCode(1), "vsscanf died Part II");
}

TEST(TextGroups, InsertAtGroupEndLandsAfterCommentsAndDeleteWrites) {
    Write("edit.txt", "[G]\na = 1\n; c\n\n[H]\nb = 2\n");
    TextGroups *h = TextGroups_OpenEditable("edit.txt");
    ASSERT_NE(h, nullptr);
    TextGroups_FindGroup(h, "G");
    TextGroups_SeekGroupEnd(h);
    // Raw indices count comments and blank lines too: "[G]", "a = 1", "; c", then the blank line
    // at 3. Inserting there puts new lines after the comment and before the gap above "[H]".
    EXPECT_EQ(TextGroups_RawLineIndex(h, h->cursor), 3);
    EXPECT_EQ(TextGroups_InsertRawLine(h, "new 1"), 1);
    EXPECT_EQ(TextGroups_InsertRawLine(h, "new 2"), 1);
    ASSERT_EQ(TextGroups_WriteRaw(h, "out1.txt"), 1);
    EXPECT_EQ(Read("out1.txt"), "[G]\na = 1\n; c\nnew 1\nnew 2\n\n[H]\nb = 2\n");
    TextGroups_FindGroup(h, "G");
    EXPECT_EQ(TextGroups_DeleteRawLine(h), 1);
    // The inserted lines are written out but are not lines the cursor can visit: with "a = 1" gone
    // the group is at its end, and both stay in the output.
    EXPECT_EQ(TextGroups_DeleteRawLine(h), 0); // group end
    ASSERT_EQ(TextGroups_WriteRaw(h, "out2.txt"), 1);
    EXPECT_EQ(Read("out2.txt"), "[G]\n; c\nnew 1\nnew 2\n\n[H]\nb = 2\n");
    // inserting before a kept line: successive inserts come out in call order
    TextGroups_FindGroup(h, "H");
    EXPECT_EQ(TextGroups_InsertRawLine(h, "x1"), 1);
    EXPECT_EQ(TextGroups_InsertRawLine(h, "x2"), 1);
    // with the cursor past the last kept line of the file nothing is inserted
    TextGroups_SeekGroupEnd(h);
    EXPECT_EQ(TextGroups_InsertRawLine(h, "never"), 0);
    ASSERT_EQ(TextGroups_WriteRaw(h, "out3.txt"), 1);
    EXPECT_EQ(Read("out3.txt"), "[G]\n; c\nnew 1\nnew 2\n\n[H]\nx1\nx2\nb = 2\n");
    TextGroups_Free(h);
}

TEST(TextGroups, DeleteGroupLinesKeepsHeaderAndComments) {
    TextGroups *h = Load("[A]\n1,1\n; keep\n2,2\n\n[B]\n3,3\n", 1);
    TextGroups_FindGroup(h, "A");
    EXPECT_EQ(TextGroups_DeleteGroupLines(h), 1);
    // Returns the cursor to the start of the group, so the insertion lands directly under the
    // header and above "; keep". The inserted text may hold a line feed and then gives two lines.
    TextGroups_RewindGroup(h);
    EXPECT_EQ(TextGroups_InsertRawLine(h, "9,9\n8,8"), 1);
    ASSERT_EQ(TextGroups_WriteRaw(h, "group.txt"), 1);
    EXPECT_EQ(Read("group.txt"), "[A]\n9,9\n8,8\n; keep\n\n[B]\n3,3\n");
    TextGroups_Free(h);
    // A set loaded without the editable flag refuses raw writing and insertion with 0.
    TextGroups *plain = Load("[A]\n", 0);
    EXPECT_EQ(TextGroups_WriteRaw(plain, "none.txt"), 0);
    EXPECT_EQ(TextGroups_InsertRawLine(plain, "x"), 0);
    TextGroups_Free(plain);
}

TEST(TextGroups, ReplaceKeepsTheCommentColumn) {
    TextGroups *h = Load("[Old Name]   ; head note\nx = 5   ; old\ny=1;c\nz 7\nx = 6\n", 1);
    TextGroups_FirstGroup(h);
    // The comment starts at column 8 and stays there, as "x = 123" takes 7 columns and one space
    // fills the rest. For "y" the value is too long, so the comment is pushed right and follows
    // directly.
    EXPECT_EQ(TextGroups_ReplaceValue(h, "x", "%d", 123), 1);
    EXPECT_EQ(TextGroups_ReplaceValue(h, "y", "%s", "longer value"), 1);
    EXPECT_EQ(TextGroups_ReplaceValue(h, "z", "%d", 1), -1); // no "="
    EXPECT_EQ(TextGroups_ReplaceValue(h, "w", "%d", 1), 0);
    // Occurrence 1 is the second "x", counted from 0.
    EXPECT_EQ(TextGroups_ReplaceValueN(h, "x", 1, "%d", 60), 1);
    // The name is passed without brackets. "[Old Name]" and 3 spaces put the comment at column 13,
    // so the 5 characters of "[New]" are followed by 8 spaces.
    EXPECT_EQ(TextGroups_ReplaceGroupHeader(h, "%s", "New"), 1);
    ASSERT_EQ(TextGroups_WriteRaw(h, "replace.txt"), 1);
    EXPECT_EQ(Read("replace.txt"),
              "[New]" + std::string(8, ' ') + "; head note\nx = 123 ; old\ny=longer value;c\nz 7\nx = 60\n");
    TextGroups_Free(h);
}

TEST(TextGroups, WriteRawNeverLeavesAHalfWrittenFile) {
    TextGroups *h = Load("[A]\nb = 1\n", 1);
    // The old contents are longer than the new, so a write that did not replace the whole file
    // would leave a tail behind.
    Write("keep.txt", "old contents\n");
    EXPECT_EQ(TextGroups_WriteRaw(h, "missing-dir/keep.txt"), 0);
    ASSERT_EQ(TextGroups_WriteRaw(h, "keep.txt"), 1);
    EXPECT_EQ(Read("keep.txt"), "[A]\nb = 1\n");
    TextGroups_Free(h);
}
