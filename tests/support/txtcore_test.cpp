// The shared text-group core under the rules of the engine (kEngineTextRules, kEngineTupleRules)
// and of tovrin (kTovrinTextRules, kTovrinTupleRules): the same sources, lines and tuples, and
// what each program's rules make of them.
#include "engine/support/txtcore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "animedit/base/textgroups.h"
#include "engine/support/txtparse.h"

namespace {

// A source read in pieces as the programs' streams give them: at most size - 1 characters,
// ending after a line feed, and after a carriage return when the source is a memory stream.
struct Source {
    Source(std::string text = std::string(), bool crEnds = false) : text(std::move(text)), crEnds(crEnds) {}
    std::string text;
    bool crEnds;
    size_t at = 0;
};

char *Gets(char *buf, int size, void *user) {
    Source *s = static_cast<Source *>(user);
    if (s->at >= s->text.size()) return nullptr;
    int n = 0;
    while (n < size - 1 && s->at < s->text.size()) {
        const char c = s->text[s->at++];
        buf[n++] = c;
        if (c == '\n' || (c == '\r' && s->crEnds)) break;
    }
    buf[n] = 0;
    return buf;
}

struct Loaded {
    std::vector<std::string> lines, raw;
    std::vector<int> groups, lineMap, joined;
};

Loaded Load(const TxtRules &rules, Source source) {
    TxtLoaded l;
    Loaded out;
    if (!TxtCore_Load(Gets, &source, (int64_t)source.text.size(), rules, 1, 1, &l)) {
        ADD_FAILURE() << "the source was refused";
        return out;
    }
    for (int32_t i = 0; i < l.lineCount; ++i) {
        out.lines.push_back(l.lines[i]);
        out.lineMap.push_back(l.lineMap[i]);
    }
    EXPECT_STREQ(l.lines[l.lineCount], "[TPEnd]");
    EXPECT_EQ(l.textSize, l.lines[l.lineCount] + sizeof "[TPEnd]" - l.text);
    for (int32_t i = 0; i < l.groupCount; ++i)
        out.groups.push_back(l.groups[i]);
    for (int32_t i = 0; i < l.rawCount; ++i) {
        out.raw.push_back(l.rawLines[i]);
        out.joined.push_back(l.rawJoined[i]);
    }
    TxtCore_Free(&l);
    return out;
}

using Lines = std::vector<std::string>;
using Ints = std::vector<int>;

TEST(TextGroupCore, EachProgramsRulesReadTheSources) {
    const std::string longLine(5000, 'a');
    struct Want {
        Lines lines;
        Ints groups, lineMap;
        Lines raw;
        Ints joined;
    };
    struct Case {
        const char *name;
        Source source;
        Want engine, tovrin;
    };
    const Want commented = {{"[A]", "key = 1", "x=2", "[B]", "[C] d"},
                            {0, 3},
                            {1, 2, 5, 6, 7},
                            {"; head", "[A]", "  key = 1 ; note", "", "\t", "x=2\r", "[B]", "[C] d"},
                            {0, 0, 0, 0, 0, 0, 0, 0}};
    const Case cases[] = {
        {"comments, blanks, empty lines and headers",
         {"; head\n[A]\n  key = 1 ; note\n\n\t\nx=2\r\n[B]\n[C] d"},
         commented,
         commented},
        {"nothing", {""}, {}, {}},
        // tovrin reads 4095 characters a piece, the engine 16383: the rest is a line of its own
        {"a line of 5000 characters",
         {longLine + "\nb\n"},
         {{longLine, "b"}, {}, {0, 1}, {longLine, "b"}, {0, 0}},
         {{longLine.substr(0, 4095), longLine.substr(4095), "b"},
          {},
          {0, 1, 2},
          {longLine.substr(0, 4095), longLine.substr(4095), "b"},
          {0, 1, 0}}},
        // a memory stream ends a piece at a carriage return: the engine takes the line feed after it
        // as the same source line
        {"a carriage return and a line feed from a memory stream",
         {"k=1\r\nj=2\n", true},
         {{"k=1", "j=2"}, {}, {0, 1}, {"k=1\r", "j=2"}, {0, 0}},
         {{"k=1", "j=2"}, {}, {0, 2}, {"k=1\r", "", "j=2"}, {0, 0, 0}}},
    };
    for (const Case &c : cases) {
        for (int program = 0; program < 2; ++program) {
            SCOPED_TRACE(std::string(c.name) + (program ? " (tovrin)" : " (engine)"));
            const Want &want = program ? c.tovrin : c.engine;
            Loaded got = Load(program ? kTovrinTextRules : kEngineTextRules, c.source);
            EXPECT_EQ(got.lines, want.lines);
            EXPECT_EQ(got.groups, want.groups);
            EXPECT_EQ(got.lineMap, want.lineMap);
            EXPECT_EQ(got.raw, want.raw);
            EXPECT_EQ(got.joined, want.joined);
        }
    }
}

// A block split where it lies gives what the line-by-line read of the same bytes gives (a file
// read, or a memory stream where a carriage return ends a line): the kept lines, the groups, the
// source line of each line, the raw lines and where a long line goes on.
TEST(TextGroupCore, ABlockGivesTheLinesOfALineByLineRead) {
    const std::string piece(16383, 'p');
    // a stop (line feed, ';', carriage return) at every place of a group of eight or sixteen
    // bytes, the first group or the next
    std::string everyPlace;
    for (int n = 0; n < 34; ++n)
        everyPlace += std::string((size_t)n, 'x') + ";c\n" + std::string((size_t)n, 'y') + "\r" +
                      std::string((size_t)n, 'z') + "\n";
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"comments, blanks and headers", "; c\n[A]\n  a = 1 ; n\n\n\t\n[B]x\n[C]\nb=2"},
        {"carriage returns: alone, before a line feed, at the end", "[A]\r\na=1\rb=2\r\n\r\nc=3\r"},
        {"terminators inside lines", std::string("[A]\nk=1\0hidden\nj=2;x\0y\n\0\n\0 [B]\n", 31)},
        {"a line of exactly one piece, then its line feed", "[A]\n" + piece + "\nk=1\n"},
        {"a piece ending in a carriage return, then a line feed", "[A]\n" + piece.substr(1) + "\r\nk=1\n"},
        {"a line of several pieces without a line feed", piece + piece + "tail"},
        {"a semicolon in a header and only blanks", "[A;x]\n \t \r\n;\n"},
        {"comments holding carriage returns and semicolons", "a=1 ; n\r b=2\n;;\r\n c = 3;\rd=4 ;x;y\n"},
        {"a comment running past its piece", "k=1 ;" + piece + "tail = 2\nj=3\n"},
        {"a semicolon as the last character of a piece", piece.substr(5) + "k=1 ;x\nj=2"},
        // where a piece's limit falls within its leading blanks, or before its stop
        {"blanks longer than a piece before a key", std::string(16390, ' ') + "k=1\n"},
        {"tabs of a whole piece, then a carriage return", std::string(16383, '\t') + "\r\nk=1\n"},
        {"a stop just past a piece's limit",
         "[A]\n" + std::string(16380, ' ') + "abc;def\n" + piece.substr(3) + "xyz\r\n"},
        {"a comment at the end without a line feed", "[A]\nk=1 ; last"},
        {"line ends and comments at every place of sixteen bytes", everyPlace},
        {"bytes next to the stops and above 127",
         "a=:<\x0b\x0c\x09\x3a;\x0b\n\xc3\xa9\xff\x80=\x0a\x0b\x0c\x3c\x3b\x3b\x0d\x0e\x8a\xbb\x8d="
         "1\n\xfe\xfe\xfe\xfe\xfe\xfe\xfe\xfe\xfe\n"},
        {"blanks before a lone carriage return", "[A]\n  \rk=1\n\r\rj=2\n\t\r \r\n"},
        {"nothing but a line feed", "\n"},
        {"nothing", ""},
    };
    // with the raw lines and the line map kept (as the editor loads), the map alone, neither
    const struct { int map, raw; } keeps[] = {{1, 1}, {1, 0}, {0, 0}};
    for (const auto &c : cases) {
        for (int crEnds = 0; crEnds < 2; ++crEnds) {
            Source source{c.text, crEnds != 0};
            Loaded want = Load(kEngineTextRules, source);
            for (const auto &keep : keeps) {
                SCOPED_TRACE(std::string(c.name) + (crEnds ? " (memory)" : " (file)") + ", map " +
                             std::to_string(keep.map) + ", raw " + std::to_string(keep.raw));
                TxtLoaded l;
                ASSERT_EQ(TxtCore_LoadBlock(c.text.data(), (int64_t)c.text.size(), crEnds, kEngineTextRules,
                                            keep.map, keep.raw, &l),
                          1);
                Loaded got;
                for (int32_t i = 0; i < l.lineCount; ++i) {
                    got.lines.push_back(l.lines[i]);
                    if (keep.map) got.lineMap.push_back(l.lineMap[i]);
                }
                EXPECT_STREQ(l.lines[l.lineCount], "[TPEnd]");
                EXPECT_EQ(l.textSize, l.lines[l.lineCount] + sizeof "[TPEnd]" - l.text);
                EXPECT_LE(l.textSize, l.textCapacity);
                for (int32_t i = 0; i < l.groupCount; ++i)
                    got.groups.push_back(l.groups[i]);
                for (int32_t i = 0; i < l.rawCount; ++i) {
                    got.raw.push_back(l.rawLines[i]);
                    got.joined.push_back(l.rawJoined[i]);
                }
                EXPECT_EQ(l.lineMap != nullptr, keep.map != 0);
                EXPECT_EQ(l.rawLines != nullptr, keep.raw != 0);
                TxtCore_Free(&l);
                EXPECT_EQ(got.lines, want.lines);
                EXPECT_EQ(got.groups, want.groups);
                EXPECT_EQ(got.lineMap, keep.map ? want.lineMap : Ints{});
                EXPECT_EQ(got.raw, keep.raw ? want.raw : Lines{});
                EXPECT_EQ(got.joined, keep.raw ? want.joined : Ints{});
            }
        }
    }
    // a block larger than the engine takes is refused
    TxtLoaded l;
    EXPECT_EQ(TxtCore_LoadBlock("", kEngineTextRules.maxSource + 1, 0, kEngineTextRules, 0, 0, &l), 0);
    EXPECT_EQ(l.text, nullptr);
}

TEST(TextGroupCore, ASourceAboveTheEnginesLimitIsRefusedBeforeAnythingIsRead) {
    Source source{"[A]\n"};
    TxtLoaded l;
    EXPECT_EQ(TxtCore_Load(Gets, &source, kEngineTextRules.maxSource + 1, kEngineTextRules, 1, 1, &l), 0);
    EXPECT_EQ(source.at, 0u);
    EXPECT_EQ(l.text, nullptr);
    EXPECT_EQ(l.lines, nullptr);
    // tovrin sets no limit of its own
    EXPECT_EQ(kTovrinTextRules.maxSource, 0);
}

TEST(TextGroupCore, HeadersGroupEndsKeysAndValues) {
    struct Line {
        const char *line;
        bool header;
        bool endsEngine, endsTovrin;
    };
    const Line lines[] = {
        {"[A]", true, true, true},    {"[]", true, true, true},    {"[", false, true, false},
        {"[x y", false, true, false}, {"a]", false, false, false}, {"key = [A]", false, false, false},
        {"[a] ]", true, true, true},
    };
    for (const Line &l : lines) {
        SCOPED_TRACE(l.line);
        EXPECT_EQ(TxtCore_IsHeader(l.line), l.header);
        EXPECT_EQ(TxtCore_EndsGroup(l.line, kEngineTextRules), l.endsEngine);
        EXPECT_EQ(TxtCore_EndsGroup(l.line, kTovrinTextRules), l.endsTovrin);
    }
    struct Key {
        const char *line, *key;
        bool engine, tovrin;
    };
    const Key keys[] = {
        {"key=1", "key", true, true},    {"key = 1", "key", true, true}, {"KEY\t= 1", "key", true, true},
        {"key 1", "key", true, true},    {"key", "key", false, true},    {"keys = 1", "key", false, false},
        {"ke = 1", "key", false, false}, {"", "key", false, false},
    };
    for (const Key &k : keys) {
        SCOPED_TRACE(std::string(k.line) + " / " + k.key);
        const int n = (int)std::strlen(k.key);
        EXPECT_EQ(TxtCore_LineHasKey(k.line, k.key, n, kEngineTextRules), k.engine);
        EXPECT_EQ(TxtCore_LineHasKey(k.line, k.key, n, kTovrinTextRules), k.tovrin);
    }
    const std::pair<const char *, const char *> values[] = {
        {"a = 1", "1"}, {"a=  x y", "x y"}, {"a", ""}, {"a==b", "=b"}, {"a =\t\r", ""}, {"= 5", "5"},
    };
    for (auto [line, value] : values)
        EXPECT_STREQ(TxtCore_Value(line), value) << line;
}

// What a handler of unknown formats was told.
int g_unknown;
void RecordUnknown(int what) {
    g_unknown = what;
}

// The targets a scan fills, by the case's kind.
enum Kind { INTS, STRING, DOUBLE_FLOAT, LONG };

struct Scanned {
    int result;
    std::string values;
    int unknown;
    bool operator==(const Scanned &o) const {
        return result == o.result && values == o.values && unknown == o.unknown;
    }
};
std::ostream &operator<<(std::ostream &os, const Scanned &s) {
    return os << "result " << s.result << ", values '" << s.values << "', unknown " << s.unknown;
}

int Scan(const TxtScanRules &rules, const char *text, const char *format, ...) {
    va_list args;
    va_start(args, format);
    const int r = TxtCore_ScanTuple(text, format, args, rules);
    va_end(args);
    return r;
}

Scanned ScanWith(const TxtScanRules &rules, const char *text, const char *format, Kind kind) {
    g_unknown = 0;
    int a = -1, b = -1;
    char s[256] = "-";
    double d = -1;
    float f = -1;
    long l = -1;
    Scanned out{};
    switch (kind) {
    case INTS:
        out.result = Scan(rules, text, format, &a, &b);
        out.values = std::to_string(a) + " " + std::to_string(b);
        break;
    case STRING:
        out.result = Scan(rules, text, format, s);
        out.values = s;
        break;
    case DOUBLE_FLOAT:
        out.result = Scan(rules, text, format, &d, &f);
        out.values = std::to_string(d) + " " + std::to_string(f);
        break;
    case LONG:
        out.result = Scan(rules, text, format, &l);
        out.values = std::to_string(l);
        break;
    }
    out.unknown = g_unknown;
    return out;
}

TEST(TextGroupCore, EachProgramsTupleRulesScanTheValues) {
    // tovrin's own handler of an unknown format ends the program (its text-group tests show it):
    // here a recorder stands in for it.
    TxtScanRules tovrin = kTovrinTupleRules;
    ASSERT_NE(tovrin.unknown, nullptr);
    tovrin.unknown = RecordUnknown;
    ASSERT_EQ(kEngineTupleRules.unknown, nullptr) << "the engine's scan stops without a handler";
    const std::string longWord(300, 'w');
    struct Case {
        const char *text, *format;
        Kind kind;
        Scanned engine, tovrin;
    };
    const Case cases[] = {
        {"1, 2", "%d, %d", INTS, {2, "1 2", 0}, {2, "1 2", 0}},
        {"  7", "%i", INTS, {1, "7 -1", 0}, {1, "7 -1", 0}},
        {"", "%d", INTS, {0, "-1 -1", 0}, {0, "-1 -1", 0}},
        {"1", "%d,%d", INTS, {1, "1 -1", 0}, {1, "1 -1", 0}},
        // the text used up after the comma: the engine counts what it converted, tovrin adds the
        // -1 of the second conversion
        {"1,", "%d,%d", INTS, {1, "1 -1", 0}, {0, "1 -1", 0}},
        {"x, 2", "%d,%d", INTS, {0, "-1 -1", 0}, {0, "-1 -1", 0}},
        {"1;2", "%d;%d", INTS, {1, "1 -1", 0}, {1, "1 -1", TXT_SCAN_UNKNOWN_CHARACTER}},
        {"1 2", "%d %q", INTS, {1, "1 -1", 0}, {1, "1 -1", TXT_SCAN_UNKNOWN_CONVERSION}},
        {"abcdef", "%3s", STRING, {1, "abc", 0}, {0, "-", TXT_SCAN_UNKNOWN_CONVERSION}},
        // without a width a word is cut at 255 characters, what the target holds
        {longWord.c_str(), "%s", STRING, {1, longWord.substr(0, 255), 0}, {1, longWord.substr(0, 255), 0}},
        {"1.5, 2", "%lg, %f", DOUBLE_FLOAT, {2, "1.500000 2.000000", 0}, {2, "1.500000 2.000000", 0}},
        {"1.5, 2",
         "%lf, %f",
         DOUBLE_FLOAT,
         {2, "1.500000 2.000000", 0},
         {0, "-1.000000 -1.000000", TXT_SCAN_UNKNOWN_CONVERSION}},
        {"-123456", "%ld", LONG, {1, "-123456", 0}, {1, "-123456", 0}},
        {"ff", "%lx", LONG, {1, "255", 0}, {0, "-1", TXT_SCAN_UNKNOWN_CONVERSION}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' as '" + c.format + "'");
        EXPECT_EQ(ScanWith(kEngineTupleRules, c.text, c.format, c.kind), c.engine) << "engine";
        EXPECT_EQ(ScanWith(tovrin, c.text, c.format, c.kind), c.tovrin) << "tovrin";
    }
}

// The numbers read without the library give what it gives, to the bit, and those it would read
// otherwise are left to it; a tuple's int and float fields are what sscanf makes of them.
TEST(TextGroupCore, PlainNumbersReadAsTheLibraryReadsThem) {
    std::vector<std::string> texts = {
        "0",
        "-0",
        "7",
        "-12",
        "5.",
        "-0.0",
        "0.1",
        "0.15",
        "-0.15",
        "3.14159",
        "1234567",
        "9999999",
        "16777217",
        "0.0000001",
        "2.5,3",
        "12 x",
        "12abc",
        "12.5e3",
        "1e3",
        "0x10",
        "inf",
        "nan",
        " 5",
        "+5",
        "-",
        "-.5",
        ".5",
        "1.2.3",
        "123456789012345678",
        "1234567890123456789",
        "4294967297",
        "-2147483649",
        "999999999999999",
        "0.333333333333333",
        "1.0000000000000002",
        "12_3",
        "7\t",
        // white space before the number, which sscanf skips
        "\t-12",
        "  0.15",
        "\n3",
        "\v-7.25",
        " \f 42",
        "\r9",
        " ",
        " -",
        " 1e3",
    };
    // Decimals of every length up to the limits and past them, with and without a sign and a point.
    std::mt19937 random(12345);
    for (int k = 0; k < 4000; ++k) {
        std::string t = random() % 2 ? "-" : "";
        const int whole = 1 + (int)(random() % 10), fraction = (int)(random() % 12) - 1;
        for (int i = 0; i < whole; ++i)
            t += (char)('0' + random() % 10);
        if (fraction >= 0) t += '.';
        for (int i = 0; i < fraction; ++i)
            t += (char)('0' + random() % 10);
        texts.push_back(t);
        if (random() % 4 == 0) texts.push_back(" " + t);
    }
    int plainInts = 0, plainDoubles = 0, plainFloats = 0;
    for (const std::string &text : texts) {
        SCOPED_TRACE("'" + text + "'");
        const char *s = text.c_str();
        long n = -1;
        const char *end = nullptr;
        if (TxtCore_PlainInt(s, &n, &end)) {
            ++plainInts;
            char *libEnd = nullptr;
            EXPECT_EQ(n, strtol(s, &libEnd, 10));
            EXPECT_EQ(end, libEnd);
        }
        double d = -1;
        if (TxtCore_PlainDouble(s, &d, &end)) {
            ++plainDoubles;
            char *libEnd = nullptr;
            const double lib = strtod(s, &libEnd);
            EXPECT_EQ(std::memcmp(&d, &lib, sizeof d), 0) << d << " against " << lib;
            EXPECT_EQ(end, libEnd);
        }
        float f = -1;
        if (TxtCore_PlainFloat(s, &f, &end)) {
            ++plainFloats;
            char *libEnd = nullptr;
            const float lib = strtof(s, &libEnd);
            EXPECT_EQ(std::memcmp(&f, &lib, sizeof f), 0) << f << " against " << lib;
            EXPECT_EQ(end, libEnd);
        }
        // the tuple scan, plain or not
        int i = -1, libI = -1;
        EXPECT_EQ(TP_ScanTuple(s, "%i", &i), sscanf(s, "%d", &libI) == 1 ? 1 : 0);
        EXPECT_EQ(i, libI);
        float g = -1, libG = -1;
        EXPECT_EQ(TP_ScanTuple(s, "%f", &g), sscanf(s, "%f", &libG) == 1 ? 1 : 0);
        EXPECT_EQ(std::memcmp(&g, &libG, sizeof g), 0) << g << " against " << libG;
        double h = -1, libH = -1;
        EXPECT_EQ(TP_ScanTuple(s, "%lf", &h), sscanf(s, "%lf", &libH) == 1 ? 1 : 0);
        EXPECT_EQ(std::memcmp(&h, &libH, sizeof h), 0) << h << " against " << libH;
        // the second value of a pair, after a comma and a blank
        const std::string pair = "1, " + text;
        int a = -1, b = -1, libA = -1, libB = -1;
        EXPECT_EQ(TP_ScanTuple(pair.c_str(), "%i,%i", &a, &b),
                  std::max(0, sscanf(pair.c_str(), "%d,%d", &libA, &libB)));
        EXPECT_EQ(b, libB);
        float fa = -1, fb = -1, libFa = -1, libFb = -1;
        EXPECT_EQ(TP_ScanTuple(pair.c_str(), "%f,%f", &fa, &fb),
                  std::max(0, sscanf(pair.c_str(), "%f,%f", &libFa, &libFb)));
        EXPECT_EQ(std::memcmp(&fb, &libFb, sizeof fb), 0) << fb << " against " << libFb;
    }
    // the plain readers took most of them (the rest went to the library)
    EXPECT_GT(plainInts, 1000);
    EXPECT_GT(plainDoubles, 1000);
    EXPECT_GT(plainFloats, 1000);
    // what the library reads in its own way is left to it
    for (const char *other : {"1e3", "12.5e3", "0x10", "inf", "nan", " 5", "+5", "-", ".5", "-.5", "1.2.3",
                              "1234567890123456789"}) {
        SCOPED_TRACE(other);
        long n;
        double d;
        float f;
        const char *end;
        EXPECT_FALSE(TxtCore_PlainDouble(other, &d, &end));
        EXPECT_FALSE(TxtCore_PlainFloat(other, &f, &end));
        // (an int ends before a point, an exponent or a letter: those begin with one)
        if (std::strcmp(other, "1.2.3") && std::strcmp(other, "1e3") && std::strcmp(other, "12.5e3") &&
            std::strcmp(other, "0x10")) {
            EXPECT_FALSE(TxtCore_PlainInt(other, &n, &end));
        }
    }
}

} // namespace
