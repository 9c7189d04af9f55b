// TXTPARSE key lookups through the key index (and the plain search of short groups): the
// matching rules as a table, the cursor and write-back on top of them, and the search compared
// with the line-by-line search it replaced (tests/common/txtparse_reference.h) over the game
// folder's text files and edited copies of them: every key a line can hold, from every line of
// every group, and random sequences of lookups, walks and value replacements run both ways.
#include "engine/support/stream.h"
#include "engine/support/txtparse.h"
#include "engine/support/util.h"
#include "tests/common/files.h"
#include "tests/common/txtparse_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

TxtParse *LoadText(const std::string &text, int mode = TP_MODE_PLAIN) {
    Stream *s = Stream_OpenMemory(text.data(), (long)text.size());
    if (!s) return nullptr;
    TxtParse *h = TP_Load(s, mode);
    Stream_Close(s);
    return h;
}

struct Handle {
    TxtParse *h;
    explicit Handle(TxtParse *p) : h(p) {}
    ~Handle() { TP_Free(h); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    TxtParse *operator->() const { return h; }
    operator TxtParse *() const { return h; }
};

// Sets the search of every handle for the life of the object.
struct SearchWith {
    explicit SearchWith(TP_KeySearchFn fn) { TP_SetKeySearch(fn); }
    ~SearchWith() { TP_SetKeySearch(nullptr); }
};

// The text-group files of the game folder: the generated character, the common states, the
// motif, fonts, stage and configuration.
std::vector<std::string> GameTexts() {
    const std::string game = TK_GAME_DIR;
    std::vector<std::string> texts;
    for (const char *name :
         {"chars/basic/basic.cns", "chars/basic/basic.cmd", "chars/basic/basic.def", "chars/basic/basic.air",
          "data/common.cns", "data/system.def", "data/fight.def", "data/tarko.cfg", "data/select.def",
          "font/sys-small.def", "stages/stage0.def"}) {
        std::string text = tkt::ReadFile(game + "/" + name);
        EXPECT_FALSE(text.empty()) << name;
        texts.push_back(text);
    }
    return texts;
}

// The stretches that lookups cover: the lines before the first header, and each group.
std::vector<int> StretchStarts(const TxtParse *h) {
    std::vector<int> starts{0};
    for (int g = 0; g < h->groupCount; ++g)
        starts.push_back(h->groups[g] + 1);
    return starts;
}

// The end of the stretch that begins at `from`: the next line beginning with '[', or the end.
int StretchEnd(const TxtParse *h, int from) {
    int end = from;
    while (end < h->lineCount && h->lines[end][0] != '[')
        ++end;
    return end;
}

std::string Lower(std::string s) {
    for (char &c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

std::string Upper(std::string s) {
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

// Keys worth asking a stretch for: what each of its lines could match (the text up to each of
// its first blanks or '=', in three cases), those cut short or made longer by a character, and
// keys no line holds.
std::vector<std::string> KeysOf(const TxtParse *h, int from, int end) {
    std::vector<std::string> keys{"", " ", "=", "type", "trigger1", "value", "x y", "a=b", "\xE9t\xE9"};
    for (int i = from; i < end; ++i) {
        const std::string line = h->lines[i];
        int ends = 0;
        for (size_t n = 0; n <= line.size() && ends < 3; ++n) {
            if (n < line.size() && !strchr(" \t\r=", line[n])) continue;
            ++ends;
            std::string key = line.substr(0, n);
            for (const std::string &k : {key, Lower(key), Upper(key)})
                keys.push_back(k);
            if (n > 0) keys.push_back(key.substr(0, n - 1));
            keys.push_back(key + "x");
            keys.push_back(key + " ");
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Every key of KeysOf from every line of every stretch, each answer compared with the
// reference; stretches and starts in a shuffled order so the index is built and rebuilt from
// all sorts of places. The number of searches compared.
long CompareAllSearches(TxtParse *h, std::mt19937 &rng) {
    std::vector<int> starts = StretchStarts(h);
    std::shuffle(starts.begin(), starts.end(), rng);
    long compared = 0;
    for (int start : starts) {
        int end = StretchEnd(h, start);
        std::vector<std::string> keys = KeysOf(h, start, end);
        // Keys of another stretch too: present in the file, absent here.
        int other = starts[rng() % starts.size()];
        for (const std::string &k : KeysOf(h, other, StretchEnd(h, other)))
            keys.push_back(k);
        std::vector<int> froms;
        for (int f = start; f <= end; ++f)
            froms.push_back(f);
        std::shuffle(froms.begin(), froms.end(), rng);
        if (froms.size() > 6) froms.resize(6); // long stretches: a sample of the starts
        froms.push_back(start);
        for (int from : froms)
            for (const std::string &key : keys) {
                int want = tpref::SearchKey(h, from, key.c_str());
                int got = TP_SearchKey(h, from, key.c_str());
                if (got != want) {
                    ADD_FAILURE() << "key \"" << key << "\" from line " << from << ": " << got
                                  << ", the line-by-line "
                                  << "search finds " << want;
                    return compared;
                }
                ++compared;
            }
    }
    return compared;
}

} // namespace

TEST(TxtParseKeys, MatchingRulesTable) {
    const std::string text = "pre = 0\n"
                             "=7\n"
                             "[g]\n"
                             "life = 3\n"
                             "LIFE = 4\n"
                             "attack\n"
                             "empty =\n"
                             "sp\t\t= 4\n"
                             "nospace=5\n"
                             "bare 6\n"
                             "a b = 1\n"
                             "x=y = 2\n"
                             "trigger10 = 10\n"
                             "trigger1 = 1\n"
                             "\xE9t\xE9 = 8\n"
                             "= 9\n"
                             "[stray\n"
                             "after = 1\n"
                             "[h]\n"
                             "life = 30\n"
                             "a b = 2\n"
                             "=3\n";
    Handle h(LoadText(text));
    ASSERT_NE(h.h, nullptr);
    struct Case {
        const char *group; // null: the lines before the first header
        const char *key;
        const char *value; // null: absent
    } cases[] = {
        {nullptr, "pre", "0"},
        {nullptr, "", "7"},
        {nullptr, "life", nullptr},
        {"g", "life", "3"}, // the first of duplicated keys, in any case
        {"g", "Life", "3"},
        {"g", "LIFE", "3"},
        {"g", "lif", nullptr},    // a partial name
        {"g", "lifes", nullptr},  // a longer one
        {"g", "attack", nullptr}, // a line holding only the key
        {"g", "empty", ""},
        {"g", "sp", "4"}, // tabs after the key
        {"g", "nospace", "5"},
        {"g", "bare", ""}, // a matching line without '=' has an empty value
        {"g", "a", "1"},   // the key ends at the blank
        {"g", "a b", "1"}, // a key with a blank in it
        {"g", "a  b", nullptr},
        {"g", "x", "y = 2"}, // the value begins after the first '='
        {"g", "x=y", "y = 2"},
        {"g", "trigger1", "1"},
        {"g", "trigger10", "10"},
        {"g", "trigger", nullptr},
        {"g", "\xE9t\xE9", "8"},
        {"g", "\xC9T\xC9", nullptr}, // only ASCII letters fold
        {"g", "", "9"},              // the empty key matches a line beginning with '='
        {"g", "after", nullptr},     // behind a line beginning with '['
        {"g", "life ", "3"},         // a blank that the line has too
        // A short group, searched without an index: the same rules.
        {"h", "life", "30"},
        {"h", "LIFE", "30"},
        {"h", "lif", nullptr},
        {"h", "a b", "2"},
        {"h", "A", "2"},
        {"h", "", "3"},
        {"h", "x", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.group ? c.group : "(before the first header)") + " / \"" + c.key + "\"");
        if (c.group)
            ASSERT_GE(TP_FindGroup(h, c.group), 0);
        else
            ASSERT_EQ(h->groupFirstLine, 0); // nothing selected yet: these cases come first
        const char *v = TP_GetValue(h, c.key);
        if (c.value) {
            ASSERT_NE(v, nullptr);
            EXPECT_STREQ(v, c.value);
        } else {
            EXPECT_EQ(v, nullptr);
        }
        EXPECT_EQ(TP_SearchKey(h, h->groupFirstLine, c.key), tpref::SearchKey(h, h->groupFirstLine, c.key));
    }
}

// A key written "..."_key is worked out at compile time; TxtKey::Of works out the same key at run
// time. Both must agree, or a literal key would miss the lines that hold it.
TEST(TxtParseKeys, LiteralKeysEqualKeysMadeAtRunTime) {
    static constexpr TxtKey kCompiled[] = {
        ""_key,
        "x"_key,
        "X"_key,
        "life"_key,
        "LIFE"_key,
        "Life"_key,
        "trigger1"_key,
        "trigger10"_key,
        "ground.velocity"_key,
        "airguard.cornerpush.veloff"_key,
        "a b"_key,
        "a\tb"_key,
        "x=y"_key,
        "key\r"_key,
        "\xE9t\xE9"_key,
        "\xC9T\xC9"_key,
        "fall.envshake.time"_key,
        "=7"_key,
    };
    static_assert(kCompiled[1].length == 1 && kCompiled[1].plain, "a literal key is a constant");
    for (const TxtKey &k : kCompiled) {
        SCOPED_TRACE(std::string("\"") + k.text + "\"");
        const std::string copy = k.text; // the text at another address, as a reader builds it
        const TxtKey r = TxtKey::Of(copy.c_str());
        EXPECT_EQ(r.hash, k.hash);
        EXPECT_EQ(r.length, k.length);
        EXPECT_EQ(r.plain, k.plain);
    }
    // Keys that differ only in ASCII case are one key; the others are not.
    EXPECT_EQ("Ground.Velocity"_key.hash, "ground.velocity"_key.hash);
    EXPECT_EQ("life"_key.hash, "LIFE"_key.hash);
    EXPECT_NE("\xE9t\xE9"_key.hash, "\xC9T\xC9"_key.hash);
    // Where a key ends: its first blank, tab, carriage return or '='.
    struct Case {
        TxtKey key;
        int length;
        bool plain;
    } ends[] = {{""_key, 0, true},     {"abc"_key, 3, true},   {"a b"_key, 1, false},
                {"ab="_key, 2, false}, {"a\rb"_key, 1, false}, {"=x"_key, 0, false}};
    for (const Case &c : ends) {
        SCOPED_TRACE(c.key.text);
        EXPECT_EQ(c.key.length, c.length);
        EXPECT_EQ(c.key.plain, c.plain);
    }
    // A null key: no line holds it.
    EXPECT_FALSE(TxtKey::Of(nullptr).plain);
    Handle h(LoadText("[g]\na = 1\n"));
    ASSERT_GE(TP_FindGroup(h, "g"), 0);
    EXPECT_EQ(TP_GetValue(h, TxtKey::Of(nullptr)), nullptr);
    EXPECT_STREQ(TP_GetValue(h, "A"_key), "1");
}

TEST(TxtParseKeys, CursorAndWriteBackFollowTheFirstOccurrence) {
    tkt::TempDir dir;
    const std::string original = "[g]\n"
                                 "hit = 1 ; first\n"
                                 "other = 0\n"
                                 "HIT=2\n"
                                 "hit  =  3\n"
                                 "[h]\n"
                                 "hit = 9\n";
    tkt::WriteFile(dir / "a.cfg", original);
    Handle h(TP_OpenForWrite((dir / "a.cfg").c_str()));
    ASSERT_NE(h.h, nullptr);
    ASSERT_GE(TP_FindGroup(h, "g"), 0);
    // The later lines with the key, one by one from the cursor.
    EXPECT_STREQ(TP_GetValue(h, "hit"), "1");
    EXPECT_EQ(h->cursor, 2);
    EXPECT_STREQ(TP_GetNextValue(h, "hit"), "2");
    EXPECT_STREQ(TP_GetNextValue(h, "Hit"), "3");
    EXPECT_EQ(h->atGroupEnd, 1);
    EXPECT_EQ(TP_GetNextValue(h, "hit"), nullptr);
    // A walk from the middle of the group (the index built from there), then back to its start.
    TP_RewindGroup(h);
    EXPECT_STREQ(TP_NextLine(h), "hit = 1");
    EXPECT_STREQ(TP_NextLine(h), "other = 0");
    EXPECT_STREQ(TP_GetNextValue(h, "hit"), "2");
    EXPECT_EQ(TP_GetNextValue(h, "other"), nullptr);
    EXPECT_STREQ(TP_GetValue(h, "other"), "0");
    EXPECT_EQ(TP_FindKeyLine(h, "HIT"), 1);
    // Another group and back.
    ASSERT_GE(TP_FindGroup(h, "h"), 0);
    EXPECT_STREQ(TP_GetValue(h, "hit"), "9");
    ASSERT_GE(TP_FindGroup(h, "g"), 0);
    EXPECT_EQ(TP_SetValue(h, "hit", "%d", 5), 1);
    ASSERT_GE(TP_FindGroup(h, "h"), 0);
    EXPECT_EQ(TP_SetValue(h, "hit", "%d", 6), 1);
    ASSERT_EQ(TP_WriteFile(h, (dir / "b.cfg").c_str()), 1);
    EXPECT_EQ(tkt::ReadFile(dir / "b.cfg"), "[g]\n"
                                            "hit = 5 ; first\n"
                                            "other = 0\n"
                                            "HIT=2\n"
                                            "hit  =  3\n"
                                            "[h]\n"
                                            "hit = 6\n");
}

// A line's key is hashed sixteen bytes at a time, a key asked for a character at a time: keys of
// every length around the blocks (15, 16, 17, 31, 32, 33 characters), in any case, with '.' at
// the places where a block begins or ends, control characters and bytes above 127, on lines
// ending their key every way, in a short group (searched through its hashes) and a long one
// (through its table). Every answer is the line-by-line search's, and the filter never rules
// out a key or a part of one up to a '.' that a line of the group has.
TEST(TxtParseKeys, KeysAroundTheBlocksOfSixteenBytes) {
    const std::string letters = "aB3_@[x\x0b\xc9z";
    std::vector<std::string> keys{""};
    for (size_t length : {1, 2, 7, 8, 9, 14, 15, 16, 17, 18, 30, 31, 32, 33, 34, 40}) {
        std::string key;
        for (size_t i = 0; i < length; ++i)
            key += letters[(i * 7 + length) % letters.size()];
        if (key[0] == '[') key[0] = 'k'; // (a line beginning with '[' ends the group)
        keys.push_back(key);
        // with a '.' at each place near the end of a block, and at its last character
        for (size_t dot : {0, 1, 14, 15, 16, 17, 30, 31, 32}) {
            if (dot >= length) continue;
            std::string dotted = key;
            dotted[dot] = '.';
            keys.push_back(dotted);
        }
    }
    // how a line holding the key goes on after it
    const char *const afters[] = {" = v", "=v", "\t= v", "\r= v", " v", ""};
    for (const size_t stretch : {size_t(6), size_t(60)}) {
        std::string text = "[g]\n";
        size_t lines = 0;
        for (size_t k = 0; lines < stretch; ++k) {
            const std::string &key = keys[k % keys.size()];
            const char *after = afters[(k / keys.size() + k) % 6];
            std::string shown = key;
            if (k % 3 == 1)
                for (char &c : shown)
                    c = (char)toupper((unsigned char)c);
            text += shown + after + "\n";
            ++lines;
        }
        text += "[h]\nother = 1\n";
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE("a stretch of " + std::to_string(stretch) + " lines, mode " + std::to_string(mode));
            Handle h(LoadText(text, mode));
            ASSERT_NE(h.h, nullptr);
            ASSERT_GE(TP_FindGroup(h, "g"), 0);
            const int from = h->groupFirstLine;
            TxtKeyFilter filter;
            ASSERT_EQ(TP_GetKeyFilter(h, &filter), 1);
            int found = 0;
            for (const std::string &key : keys) {
                std::string upper = key, longer = key + "q",
                            shorter = key.substr(0, key.size() ? key.size() - 1 : 0);
                for (char &c : upper)
                    c = (char)toupper((unsigned char)c);
                for (const std::string &asked : {key, upper, longer, shorter}) {
                    SCOPED_TRACE("\"" + asked + "\"");
                    const int want = tpref::SearchKey(h, from, asked.c_str());
                    ASSERT_EQ(TP_SearchKey(h, from, asked.c_str()), want);
                    found += want >= 0;
                    EXPECT_TRUE(want < 0 || filter.MayHold(TxtKey::Of(asked.c_str())));
                    const char *value = TP_GetValue(h, TxtKey::Of(asked.c_str()));
                    EXPECT_EQ(value != nullptr, want >= 0);
                }
                // the parts up to each '.', when a line begins with one
                for (size_t dot = key.find('.'); dot != std::string::npos; dot = key.find('.', dot + 1)) {
                    const std::string prefix = key.substr(0, dot + 1);
                    bool begins = false;
                    for (int i = from; i < h->lineCount && h->lines[i][0] != '['; ++i)
                        begins = begins || StrNEqualNoCase(h->lines[i], prefix.c_str(), (int)prefix.size());
                    EXPECT_TRUE(!begins || filter.MayHoldKeysFrom(TxtKey::Of(prefix.c_str()))) << prefix;
                }
            }
            EXPECT_GT(found, (int)stretch / 2);
        }
    }
}

// The game folder's text files, then three copies of each with their keys edited at random.
std::vector<std::string> GameTextsAndEditedCopies(std::mt19937 &rng) {
    std::vector<std::string> texts = GameTexts();
    const size_t pristine = texts.size();
    for (size_t i = 0; i < pristine; ++i)
        for (int copy = 0; copy < 3; ++copy) {
            std::string edited = texts[i];
            for (int round = 0; round < 4; ++round)
                edited = tpref::EditKeys(edited, rng);
            texts.push_back(edited);
        }
    return texts;
}

TEST(TxtParseKeys, IndexAgreesWithTheLineByLineSearchOnGameFilesAndEditedCopies) {
    std::mt19937 rng(20);
    const std::vector<std::string> texts = GameTextsAndEditedCopies(rng);
    long compared = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("text " + std::to_string(i));
        Handle h(LoadText(texts[i], (int)(i % 3)));
        ASSERT_NE(h.h, nullptr);
        compared += CompareAllSearches(h, rng);
        if (HasFailure()) return;
    }
    EXPECT_GT(compared, 1000000);
}

// The key filter of each group, against the line-by-line search: a key the filter rules out
// must be absent from the group, and a prefix it rules out must begin none of the group's
// lines, over the game folder's text files and edited copies of them. The filter must also
// rule out most absent keys (else readers would search for them all).
TEST(TxtParseKeys, KeyFilterRulesOutOnlyAbsentKeys) {
    std::mt19937 rng(7);
    const std::vector<std::string> texts = GameTextsAndEditedCopies(rng);
    long absent = 0, ruledOut = 0, prefixes = 0, prefixesRuledOut = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE("text " + std::to_string(i));
        Handle h(LoadText(texts[i], (int)(i % 3)));
        ASSERT_NE(h.h, nullptr);
        for (int g = 0; g < h->groupCount; ++g) {
            ASSERT_GE(TP_SelectGroup(h, g), 0);
            const int from = h->groupFirstLine;
            std::vector<std::string> keys = KeysOf(h, from, StretchEnd(h, from));
            int other = (int)(rng() % (unsigned)h->groupCount);
            for (const std::string &k : KeysOf(h, h->groups[other] + 1, StretchEnd(h, h->groups[other] + 1)))
                keys.push_back(k);
            // A search from elsewhere first, so that the filter is that of the group all the same.
            TP_SearchKey(h, (int)(rng() % (unsigned)(h->lineCount + 1)), "x");
            TxtKeyFilter filter;
            if (from >= h->lineCount) {
                EXPECT_EQ(TP_GetKeyFilter(h, &filter), 0); // a header on the last line: no lines
                continue;
            }
            ASSERT_EQ(TP_GetKeyFilter(h, &filter), 1);
            std::vector<std::string> lowered;
            for (int i = from; i < StretchEnd(h, from); ++i)
                lowered.push_back(Lower(h->lines[i]));
            for (const std::string &key : keys) {
                const bool found = tpref::SearchKey(h, from, key.c_str()) >= 0;
                const bool mayHold = filter.MayHold(TxtKey::Of(key.c_str()));
                if (found && !mayHold) {
                    ADD_FAILURE() << "group " << g << ": the filter rules out \"" << key
                                  << "\", which the group holds";
                    return;
                }
                // How many absent keys the filter rules out, in groups of the size of a state
                // controller's (a large group's filter has most of its bits set).
                const bool small = StretchEnd(h, from) - from <= 32;
                absent += small && !found && TxtKey::Of(key.c_str()).plain;
                ruledOut += small && !mayHold;
                // The key's parts up to each '.', and those with a part no key has after them.
                for (size_t dot = key.find('.'); dot != std::string::npos; dot = key.find('.', dot + 1)) {
                    for (const std::string &prefix : {key.substr(0, dot + 1), key.substr(0, dot) + "q."}) {
                        const std::string low = Lower(prefix);
                        bool begins = false;
                        for (size_t i = 0; i < lowered.size() && !begins; ++i)
                            begins = lowered[i].compare(0, low.size(), low) == 0;
                        const bool mayBegin = filter.MayHoldKeysFrom(TxtKey::Of(prefix.c_str()));
                        if (begins && !mayBegin) {
                            ADD_FAILURE() << "group " << g << ": the filter rules out the prefix \"" << prefix
                                          << "\", which a line begins with";
                            return;
                        }
                        prefixes += !begins;
                        prefixesRuledOut += !mayBegin;
                    }
                }
            }
        }
    }
    EXPECT_GT(prefixes, 1000);
    EXPECT_GT(prefixesRuledOut * 10, prefixes * 5) << prefixesRuledOut << " of " << prefixes;
    EXPECT_GT(absent, 10000);
    EXPECT_GT(ruledOut * 10, absent * 8) << ruledOut << " of " << absent;
    // With a test's search set there is no filter: every lookup goes through that search.
    Handle h(LoadText(texts[0]));
    ASSERT_GE(TP_SelectGroup(h, 0), 0);
    TxtKeyFilter filter;
    EXPECT_EQ(TP_GetKeyFilter(h, &filter), 1);
    SearchWith search(tpref::SearchKey);
    EXPECT_EQ(TP_GetKeyFilter(h, &filter), 0);
}

// A random sequence of group selections, lookups, walks and value replacements, run on two
// handles of the same text: one with the parser's search, one with the line-by-line search.
// Every result, the selection fields after each step and the written file must agree.
TEST(TxtParseKeys, OperationSequencesMatchTheLineByLineSearch) {
    tkt::TempDir dir;
    std::vector<std::string> texts = GameTexts();
    std::mt19937 rng(2020);
    long steps = 0;
    for (int round = 0; round < 60; ++round) {
        std::string text = texts[(size_t)round % texts.size()];
        for (int e = 0, n = (int)(rng() % 6); e < n; ++e)
            text = tpref::EditKeys(text, rng);
        tkt::WriteFile(dir / "t.def", text);
        unsigned seed = (unsigned)rng();
        std::string trace[2], written[2];
        for (int side = 0; side < 2; ++side) {
            SearchWith search(side ? tpref::SearchKey : nullptr);
            Handle h(TP_OpenForWrite((dir / "t.def").c_str()));
            ASSERT_NE(h.h, nullptr);
            std::mt19937 ops(seed);
            std::vector<std::string> keys = KeysOf(h, 0, h->lineCount);
            auto offset = [&](const char *p) { return p ? std::to_string(p - h->text) : std::string("-"); };
            std::string &t = trace[side];
            for (int step = 0; step < 400; ++step) {
                const std::string &key = keys[ops() % keys.size()];
                switch (ops() % 8) {
                case 0:
                    t += "s" + std::to_string(TP_SelectGroup(h, (int)(ops() % (h->groupCount + 2)) - 1));
                    break;
                case 1:
                    t += "v" + offset(TP_GetValue(h, key.c_str()));
                    break;
                case 2:
                case 3:
                    t += "n" + offset(TP_GetNextValue(h, key.c_str()));
                    break;
                case 4:
                    t += "k" + std::to_string(TP_FindKeyLine(h, key.c_str()));
                    break;
                case 5:
                    t += "l" + offset(TP_NextLine(h));
                    break;
                case 6:
                    if (ops() % 2)
                        TP_RewindGroup(h);
                    else
                        t += "p" + offset(TP_PrevLine(h));
                    break;
                default:
                    t += "w" + std::to_string(TP_SetValue(h, key.c_str(), "%d", step));
                    break;
                }
                t += "/" + std::to_string(h->groupFirstLine) + "," + std::to_string(h->cursor) + "," +
                     std::to_string(h->atGroupEnd) + "," + std::to_string(h->currentGroup) + " ";
            }
            ASSERT_EQ(TP_WriteFile(h, (dir / "out.def").c_str()), 1);
            written[side] = tkt::ReadFile(dir / "out.def");
        }
        ASSERT_EQ(trace[0], trace[1]) << "round " << round;
        ASSERT_EQ(written[0], written[1]) << "round " << round;
        steps += 400;
    }
    EXPECT_EQ(steps, 60 * 400);
}
