// Fuzz-style robustness: random, mutated and truncated input for TXTPARSE and the stream
// readers, with fixed seeds. Run under the sanitizers, any out-of-bounds access fails the test.
#include "engine/support/stream.h"
#include "engine/support/stream_zip.h"
#include "engine/support/txtparse.h"
#include "tests/common/files.h"
#include "tests/common/zip_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A plausible definition file to mutate.
std::string SampleDefinition() {
    // The text mixes regular and broken input: a byte order mark, CRLF and LF line ends, escaped
    // quotes inside a quoted value, a group with a language prefix, a header without its closing
    // bracket, a value without a key and a key without a value.
    return "\xEF\xBB\xBF; sample\r\n[Info]\nname = \"Sample \\\"One\\\"\" ; quoted\npos = 10, 20\n"
           "[en.Info]\nname = english\n[Statedef 200]\ntype = S\nvelset = 1.5,-2.25\n"
           "[State 200, 1]\ntype = ChangeState\ntrigger1 = time > 10\nvalue = 0\n"
           "[Files]\nsprite = hero.sff\n[broken\n  = lonely\nkey only\n";
}

std::string RandomText(std::mt19937 &rng, size_t n) {
    // About 80 of 100 characters come from this set, which is rich in brackets, separators and
    // line ends, so that random text often forms groups and keys. The rest are arbitrary bytes,
    // zero included.
    static const char alphabet[] = "[]=;,\"\\ \t\r\nabcXYZ019.%-";
    std::string s(n, ' ');
    for (char &c : s) {
        unsigned r = rng() % 100;
        c = r < 80 ? alphabet[rng() % (sizeof alphabet - 1)] : (char)(rng() & 0xFF);
    }
    return s;
}

// Makes 1 to 8 edits, each on the result of the one before, and stops early once the text is
// empty, since a position modulo a size of 0 is undefined.
std::string Mutate(std::mt19937 &rng, std::string s) {
    int edits = 1 + (int)(rng() % 8);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        size_t at = rng() % s.size();
        switch (rng() % 4) {
        case 0:
            s[at] = (char)(rng() & 0xFF);
            break;
        case 1:
            s.erase(at, 1 + rng() % 8);
            break;
        case 2:
            // The product binds before the sum: in about 15 of 16 cases the factor is 0 and one
            // letter goes in, otherwise a run of one letter, 1 to 40000 long, that makes a very
            // long line.
            s.insert(at, std::string(1 + rng() % 40000 * (rng() % 16 == 0), (char)('a' + rng() % 26)));
            break;
        case 3:
            s.resize(at);
            break;
        }
    }
    return s;
}

// Drives every reading operation of a loaded handle.
void Exercise(TxtParse *h, std::mt19937 &rng) {
    static const char *keys[] = {"name", "pos", "type", "value", "", "trigger1", "x"};
    static const char *groups[] = {"Info", "Statedef 200", "Files", "", "nothing", "broken"};
    TP_CountGroups(h, "statedef ");
    for (const char *g = TP_FirstGroup(h); g; g = TP_NextGroup(h)) {
        char key[256], value[256];
        for (const char *l = TP_FirstLine(h); l; l = TP_NextLine(h))
            TP_PrevLine(h), TP_NextLine(h);
        TP_RewindGroup(h);
        // The loop works through its condition alone. It ends at the group's end, on a negative
        // result or when the cursor reaches lineCount. TP_NextKeyValue is given no buffer sizes,
        // so long lines also test that it keeps within the 256 bytes.
        while (h->atGroupEnd == 0 && TP_NextKeyValue(h, key, value) >= 0 && h->cursor < h->lineCount) {
        }
    }
    for (int i = 0; i < 20; ++i) {
        // The moduli 6 and 7 are the lengths of groups and keys and must change with them. The
        // index for TP_SelectGroup runs from -2 to 5, so negative ones are tried too.
        TP_FindGroup(h, groups[rng() % 6]);
        TP_SelectGroup(h, (int)(rng() % 8) - 2);
        const char *k = keys[rng() % 7];
        int a = 0, b = 0;
        float f = 0;
        double d = 0;
        char buf[16];
        TP_GetValue(h, k);
        TP_GetNextValue(h, k);
        TP_GetInt(h, k, &a);
        TP_GetIntDef(h, k, &a, 3);
        TP_GetFloat(h, k, &f);
        TP_GetDoubleDef(1.0, h, k, &d);
        TP_GetTuple(h, k, "%i,%i", &a, &b);
        TP_GetTuple(h, k, "%f, %f", &f, &f);
        // With 16 bytes, the long values that Mutate makes do not fit, which tests the size limit.
        TP_GetString(h, k, buf, sizeof buf);
        free(TP_DupString(h, k));
        // The result for a key that is not there goes in unchecked, so TP_RawLineIndex has to cope
        // with it.
        TP_RawLineIndex(TP_FindKeyLine(h, k), h);
        TP_RawLineIndex(h->cursor, h);
        // Writing needs the raw lines, which not every handle has. A value set here is part of
        // what the later rounds read.
        if (h->raw && h->raw->rawLines) TP_SetValue(h, k, "%d", a);
    }
}

void LoadAndExercise(const std::string &input, std::mt19937 &rng) {
    for (int mode = 0; mode <= 2; ++mode) {
        Stream *s = Stream_OpenMemory(input.data(), (long)input.size());
        ASSERT_NE(s, nullptr);
        TxtParse *h = TP_Load(s, mode);
        // The stream is closed before the handle is used, so the handle must not depend on it any
        // more.
        Stream_Close(s);
        ASSERT_NE(h, nullptr);
        // The end marker sits at index lineCount, one past the counted lines, even for empty
        // input.
        ASSERT_STREQ(h->lines[h->lineCount], "[TPEnd]");
        Exercise(h, rng);
        TP_Free(h);
    }
}

} // namespace

TEST(Fuzz, TxtParseRandomMutatedAndTruncated) {
    for (unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        // One generator feeds all inputs of a seed, so one more or one fewer draw anywhere,
        // Exercise included, changes the inputs that follow.
        std::mt19937 rng(seed);
        const std::string sample = SampleDefinition();
        // Both ends count: cut 0 is the empty text, cuts 1 and 2 split the byte order mark, and
        // the last is the whole sample.
        for (size_t cut = 0; cut <= sample.size(); ++cut)
            LoadAndExercise(sample.substr(0, cut), rng);
        for (int i = 0; i < 600; ++i)
            LoadAndExercise(Mutate(rng, sample), rng);
        for (int i = 0; i < 300; ++i)
            LoadAndExercise(RandomText(rng, rng() % 3000), rng);
    }
}

TEST(Fuzz, TxtParseFileWriteBackOfMutations) {
    tkt::TempDir dir;
    std::mt19937 rng(99);
    for (int i = 0; i < 150; ++i) {
        std::string input = Mutate(rng, SampleDefinition());
        for (char &c : input)
            if (!c) c = '\x01'; // text files hold no zero bytes
        tkt::WriteFile(dir / "in.def", input);
        TxtParse *h = TP_OpenForWrite((dir / "in.def").c_str());
        ASSERT_NE(h, nullptr);
        // Untouched, the file comes back as it was, apart from a final line feed.
        ASSERT_EQ(TP_WriteFile(h, (dir / "out.def").c_str()), 1);
        std::string out = tkt::ReadFile(dir / "out.def");
        std::string expect = input;
        // "a=1" comes back as "a=1\n", while an empty file and a lone byte order mark gain
        // nothing.
        if (!expect.empty() && expect != "\xEF\xBB\xBF" && expect.back() != '\n') expect += '\n';
        // A mark cut short is no mark: its bytes are an ordinary first line.
        EXPECT_EQ(out, expect);
        // This comes after the comparison because Exercise may change lines through TP_SetValue.
        Exercise(h, rng);
        TP_Free(h);
    }
}

TEST(Fuzz, StreamReadersOnRandomData) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        std::string data(rng() % 600, 0);
        for (char &c : data)
            c = (char)(rng() % 4 == 0 ? '\n' : rng() % 3 == 0 ? '\r' : rng() & 0xFF);
        // About a quarter of the bytes are line feeds, a quarter carriage returns and half
        // arbitrary, so lines are short and their ends come in many mixes.
        Stream *s = Stream_OpenMemory(data.data(), (long)data.size());
        ASSERT_NE(s, nullptr);
        char buf[64];
        for (int op = 0; op < 200; ++op) {
            switch (rng() % 7) {
            case 0:
                Stream_Gets(buf, 1 + (int)(rng() % 64), s);
                break;
            case 1: {
                // At most 8 * 7 = 56 bytes, which fits buf; a count of 0 is tried as well.
                size_t item = 1 + rng() % 8, count = rng() % 8;
                size_t got = Stream_Read(buf, item, count, s);
                ASSERT_LE(got, count);
                break;
            }
            case 2:
                // Offsets from -700 to 699 reach past both ends of at most 599 bytes, and origin 3
                // is none of the standard ones. The position checked after each step must still
                // lie within the data.
                Stream_Seek(s, (long)(rng() % 1400) - 700, (int)(rng() % 4));
                break;
            case 3: {
                uint32_t v;
                Stream_ReadU32(s, &v);
                break;
            }
            case 4: {
                uint16_t v;
                Stream_ReadU16(s, &v);
                break;
            }
            case 5:
                Stream_Getc(s);
                break;
            case 6:
                ASSERT_EQ(Stream_Size(s), (long)data.size());
                break;
            }
            long pos = Stream_Tell(s);
            ASSERT_GE(pos, 0);
            ASSERT_LE(pos, (long)data.size());
        }
        Stream_Close(s);
    }
}

TEST(Fuzz, ZipArchivesMutatedAndTruncated) {
    tkt::TempDir dir;
    std::string payload;
    for (int i = 0; i < 400; ++i)
        payload += "[State " + std::to_string(i) + "]\ntype = null\n";
    ASSERT_TRUE(tkt::WriteZip(dir / "good.zip",
                              {{"hero/hero.def", "[Info]\nname = hero\n"}, {"hero/states.cns", payload}}));
    const std::string good = tkt::ReadFile(dir / "good.zip");
    std::mt19937 rng(21);
    // Taken before the first open and compared after the last round, so a descriptor left open by
    // a refused or a damaged archive shows up.
    int fds = tkt::OpenFdCount();
    int opened = 0, refused = 0;
    for (int i = 0; i < 1000; ++i) {
        std::string bytes = good;
        // Odd rounds cut off at least the last byte. Even rounds overwrite 1 to 6 bytes; the limit
        // is drawn again before each pass, so fewer edits are likelier than six.
        if (i % 2)
            bytes.resize(rng() % bytes.size());
        else
            for (int e = 0; e < 1 + (int)(rng() % 6); ++e)
                bytes[rng() % bytes.size()] = (char)(rng() & 0xFF);
        tkt::WriteFile(dir / "bad.zip", bytes);
        // The first name differs in case from the stored one.
        for (const char *member : {"HERO/hero.def", "hero/states.cns"}) {
            Stream *s = Stream_OpenZip((dir / "bad.zip").c_str(), member);
            if (!s) {
                EXPECT_TRUE(g_StreamError == STREAM_ERR_OPEN || g_StreamError == STREAM_ERR_MEMBER)
                    << g_StreamError.load();
                ++refused;
                continue;
            }
            ++opened;
            // What opens is read whole and matches its checksum; parse it too.
            TxtParse *h = TP_Load(s, 1);
            ASSERT_NE(h, nullptr);
            Exercise(h, rng);
            TP_Free(h);
            // Closing the member leaves the stream usable for opening another. That result is not
            // checked, as the damage may have hit this member; Stream_Close then ends the stream
            // either way.
            Stream_CloseZipMember(s);
            Stream_OpenZipMember("hero/hero.def", s);
            Stream_Close(s);
        }
    }
    EXPECT_EQ(tkt::OpenFdCount(), fds);
    // Both outcomes were exercised.
    EXPECT_GT(opened, 50);
    // Out of 2000 attempts, two members in each of 1000 archives.
    EXPECT_GT(refused, 50);
}
