// Damaged definition, constants, command and AI hints files fed to the loader with fixed
// seeds: every load either succeeds or fails with a message, under the sanitizers, and
// whatever it built is freed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/characters/aihints.h"
#include "engine/characters/charload.h"
#include "engine/support/slotarray.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/common/files.h"

namespace {

// One damage of a text or binary file, chosen by the generator.
std::string Damage(std::string s, std::mt19937 &rng) {
    auto pick = [&rng](size_t n) { return n ? (size_t)(rng() % n) : 0; };
    const char *numbers[] = {"-1",   "0",   "99999999999", "-2147483648", "2147483647",
                             "1e39", "nan", "1000",        "-65536"};
    const int kind = (int)(rng() % 7);
    switch (kind) {
    case 0: // flip bytes
        for (int i = 0, n = 1 + (int)(rng() % 8); i < n && !s.empty(); ++i)
            s[pick(s.size())] ^= (char)(1 << (rng() % 8));
        break;
    case 1: // cut short
        s.resize(pick(s.size()));
        break;
    case 2: { // drop a line
        size_t at = s.find('\n', pick(s.size()));
        if (at == std::string::npos) break;
        size_t end = s.find('\n', at + 1);
        s.erase(at, end == std::string::npos ? std::string::npos : end - at);
        break;
    }
    case 3: { // repeat a line many times
        size_t at = s.find('\n', pick(s.size()));
        if (at == std::string::npos) break;
        size_t end = s.find('\n', at + 1);
        std::string line = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string many;
        for (int i = 0; i < 300; ++i)
            many += line;
        s.insert(at, many);
        break;
    }
    case 4: { // a number where a number was
        size_t at = s.find_first_of("0123456789", pick(s.size()));
        if (at == std::string::npos) break;
        size_t end = s.find_first_not_of("0123456789.", at);
        s.replace(at, end == std::string::npos ? std::string::npos : end - at, numbers[pick(9)]);
        break;
    }
    case 5: { // stray punctuation
        const char *junk[] = {"\"", "[", "]", ",", "=", ";", "~", "+", ">", "$", "/", "(", ")", "\0"};
        const char *j = junk[pick(14)];
        s.insert(pick(s.size() + 1), std::string(j, 1));
        break;
    }
    default: { // a very long line
        s.insert(pick(s.size() + 1), std::string(20000 + pick(20000), "aF,1 "[pick(5)]));
        break;
    }
    }
    return s;
}

// Each text file of the character is damaged in a test of its own (side by side on a test run
// with several jobs), with its own seed.
class CharFuzzText : public ::testing::TestWithParam<int> {};
const char *const kFuzzedTextFiles[] = {"basic.def", "basic.cns", "basic.cmd"};

TEST_P(CharFuzzText, DamagedTextFilesLoadOrFailCleanly) {
    chartest::CopyBasic();
    CharLoadSettings settings{320.0, 0, 0};
    const char *const *files = kFuzzedTextFiles;
    const int f = GetParam();
    int loaded = 0, failed = 0;
    const std::string path = std::string("chars/basic/") + files[f];
    const std::string pristine = chartest::ReadText(path);
    std::mt19937 rng(1234u + (unsigned)f);
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(std::string(files[f]) + " #" + std::to_string(i));
        settings.keepRawLines = i % 2;
        Char_SetLoadSettings(&settings);
        chartest::WriteText(path, Damage(pristine, rng));
        chartest::Capture cap;
        CharData *c = Char_Load("chars/basic", "basic.def");
        if (c)
            ++loaded;
        else {
            ++failed;
            EXPECT_NE(cap.Errors(), "") << "a failed load says why";
        }
        CharData_Free(c);
    }
    chartest::WriteText(path, pristine);
    // Both outcomes happen: the damage is neither always harmless nor always fatal.
    EXPECT_GT(loaded, 10);
    EXPECT_GT(failed, 10);
}
INSTANTIATE_TEST_SUITE_P(Files, CharFuzzText, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int> &info) {
                             std::string name = kFuzzedTextFiles[info.param];
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST(CharFuzz, DamagedHintsFilesReadOrFailCleanly) {
    AIHints h{};
    ASSERT_EQ(AIHints_Init(&h), 1);
    for (int s = 0; s < 6; ++s) {
        AIRecord r{};
        r.stateno = 200 + s;
        r.linkCount = s * 5;
        r.labels[0] = -1;
        SlotArray_Add(h.lists[s % 2], &r, 0, r.stateno);
    }
    ASSERT_EQ(AIHints_Write("seed.aib", &h), 1);
    AIHints_Free(&h);
    const std::string pristine = tkt::ReadFile("seed.aib");
    std::mt19937 rng(99);
    int read = 0;
    for (int i = 0; i < 400; ++i) {
        std::string bytes = pristine;
        // Counts and link counts are the fields worth hitting: aim half of the damage there.
        if (i % 2) {
            static const size_t spots[] = {64, 68 + 512, 68 + 1204 + 512, 68 + 1204 * 3};
            size_t at = spots[rng() % 4];
            uint32_t v = rng() % 3 ? rng() : (uint32_t)(rng() % 100);
            for (int k = 0; k < 4 && at + k < bytes.size(); ++k)
                bytes[at + k] = (char)(v >> (8 * k));
        } else {
            bytes = Damage(bytes, rng);
        }
        tkt::WriteFile("x.aib", bytes);
        chartest::Capture cap;
        AIHints got{};
        if (AIHints_Read("x.aib", &got)) {
            ++read;
            for (SlotArray *l : got.lists)
                for (int k = 0; k < l->capacity; ++k)
                    if (l->slots[k].used) {
                        const AIRecord *r = (const AIRecord *)SlotArray_At(l, k);
                        EXPECT_GE(r->linkCount, 0);
                        EXPECT_LE(r->linkCount, AI_MAX_LINKS);
                        EXPECT_EQ(r->labels[AI_MAX_LABELS], -1);
                    }
            AIHints merged{};
            EXPECT_EQ(AIHints_Merge(&merged, &got), 1);
            EXPECT_EQ(AIHints_Merge(&merged, &got), 1);
            AIHints_Free(&merged);
        }
        AIHints_Free(&got);
    }
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 400);

    // The loader reads damaged hints too, and the character loads anyway.
    chartest::CopyBasic();
    for (int i = 0; i < 8; ++i) {
        tkt::WriteFile("chars/basic/basic.aib", Damage(pristine, rng));
        chartest::Capture cap;
        CharData *c = Char_Load("chars/basic", "basic.def");
        EXPECT_NE(c, nullptr) << cap.Errors();
        CharData_Free(c);
    }
}

} // namespace
