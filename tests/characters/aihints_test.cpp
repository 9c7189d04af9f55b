// AI hints: the file written and read back byte for byte, the header refusals, the full
// list, records that would make a walk leave them, and the merge arithmetic.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/characters/aihints.h"
#include "engine/support/platform.h"
#include "engine/support/slotarray.h"
#include "tests/characters/kitchar_fixture.h"
#include "tests/common/files.h"

namespace {

AIStat Stat(float v) {
    return AIStat{v, (int32_t)v, (int32_t)v, 0};
}

AIRecord Record(int stateno, float base) {
    AIRecord r;
    std::memset(&r, 0, sizeof r);
    r.stateno = stateno;
    r.statetype = 1;
    r.linkCount = 2;
    r.links[0] = {0, 1, 0, 1};
    r.links[1] = {20, 1, 0, 1};
    for (int &l : r.labels)
        l = -1;
    r.labels[0] = 3;
    r.labels[1] = 5;
    r.activeTicks = Stat(base);
    r.activeDx = Stat(base + 1);
    r.activeDy = Stat(-base);
    for (int k = 0; k < AI_CONTACT_KINDS; ++k) {
        r.attackEnd[k] = {Stat(base + k), Stat(2), Stat(3)};
        r.ctrlBack[k] = {Stat(base + 10 + k), Stat(4), Stat(5)};
        r.leave[k] = {Stat(base + 20 + k), Stat(6), Stat(7)};
    }
    r.attackBoxes = {Stat(-10), Stat(-80), Stat(40), Stat(-60)};
    r.hurtBoxes = {Stat(-15), Stat(-90), Stat(15), Stat(0)};
    r.hitFlags = 0x7;
    r.guardFlags = 0x3;
    r.hitAttr = 0x1001;
    r.damage = Stat(base * 2);
    return r;
}

std::string Header(const char *sig = "VandelorAIB", uint32_t version = 256, int year = 2026, int month = 12,
                   int day = 1) {
    std::string h(64, '\0');
    std::memcpy(&h[0], sig, std::min<size_t>(12, std::strlen(sig) + 1));
    for (int i = 0; i < 4; ++i)
        h[12 + i] = (char)((version >> (8 * i)) & 0xFF);
    h[16] = (char)(year & 0xFF);
    h[17] = (char)(year >> 8);
    h[18] = (char)month;
    h[19] = (char)day;
    return h;
}

std::string Word(int32_t v) {
    std::string w(4, '\0');
    for (int i = 0; i < 4; ++i)
        w[i] = (char)(((uint32_t)v >> (8 * i)) & 0xFF);
    return w;
}

std::string RecordBytes(const AIRecord &r) {
    return std::string((const char *)&r, sizeof r); // little-endian host: the file's layout
}

TEST(AIHintsFile, WrittenThenReadBackByteForByte) {
    AIHints h{};
    ASSERT_EQ(AIHints_Init(&h), 1);
    for (int s : {200, 210, 400, 0}) {
        AIRecord r = Record(s, (float)s / 10);
        SlotArray_Add(h.lists[0], &r, 0, s);
    }
    AIRecord air = Record(600, 1.5f);
    SlotArray_Add(h.lists[1], &air, 0, 600);
    h.summary[1].left.mean = -20;
    h.summary[1].bottom.mean = 3;
    ASSERT_EQ(AIHints_Write("a.aib", &h), 1);
    const std::string bytes = tkt::ReadFile("a.aib");
    ASSERT_EQ(bytes.size(), 64u + 4 + 4 * 1204 + 4 + 1204 + 256);
    EXPECT_EQ(bytes.substr(0, 64), Header());
    EXPECT_EQ(bytes.substr(64, 4), Word(4));

    AIHints back{};
    ASSERT_EQ(AIHints_Read("a.aib", &back), 1);
    ASSERT_EQ(back.lists[0]->usedCount, 4);
    ASSERT_EQ(back.lists[1]->usedCount, 1);
    // Same records in the same slot order, same summary.
    int order[] = {200, 210, 400, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(SlotArray_KeyNumber(back.lists[0], i), order[i]);
        EXPECT_EQ(std::memcmp(SlotArray_At(back.lists[0], i), SlotArray_At(h.lists[0], i), sizeof(AIRecord)),
                  0);
    }
    EXPECT_EQ(std::memcmp(back.summary, h.summary, sizeof h.summary), 0);
    ASSERT_EQ(AIHints_Write("b.aib", &back), 1);
    EXPECT_TRUE(tkt::ReadFile("b.aib") == bytes) << "the second file differs";
    AIHints_Free(&h);
    AIHints_Free(&back);
}

TEST(AIHintsFile, RefusalsWithTheirMessages) {
    const std::string body = Word(0) + Word(0) + std::string(256, '\0');
    struct Case {
        const char *what;
        std::string bytes;
        const char *message; // "" : refused without a message
    } cases[] = {
        {"short header", Header().substr(0, 40), "Error reading file header\n"},
        {"empty", "", "Error reading file header\n"},
        {"signature", Header("VandelorSnd") + body, "Not an AI file\n"},
        {"version", Header("VandelorAIB", 255) + body, "Incorrect AI version\n"},
        {"date", Header("VandelorAIB", 256, 2025, 3, 9) + body,
         "Different TARKO version for AI hints: 2025.03.09\n"},
        {"no summary", Header() + Word(0) + Word(0) + std::string(100, '\0'), ""},
        {"record cut short", Header() + Word(1) + std::string(600, '\0'), ""},
        {"no second count", Header() + Word(0), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tkt::WriteFile("x.aib", c.bytes);
        chartest::Capture cap;
        AIHints h{};
        EXPECT_EQ(AIHints_Read("x.aib", &h), 0);
        EXPECT_EQ(cap.Errors(), c.message);
        AIHints_Free(&h);
    }
    AIHints h{};
    chartest::Capture cap;
    EXPECT_EQ(AIHints_Read("missing.aib", &h), 0);
    EXPECT_EQ(cap.Errors(), "");
    AIHints_Free(&h);
    // Writing needs both lists.
    EXPECT_EQ(AIHints_Write("none.aib", &h), 0);
    EXPECT_FALSE(tkt::FileExists("none.aib"));
}

// Learned data is the engine's own file: with a link to a file of the user's put at its name and
// taken away again as fast as a thread can while it is written, over and over, the user's file
// keeps its bytes every time; a write that met the link says so. A link, a second name of
// another file or a FIFO there beforehand is refused and left as it was.
TEST(AIHintsFile, TheWriteNeverGoesThroughALinkPutAtItsName) {
    AIHints h{};
    ASSERT_EQ(AIHints_Init(&h), 1);
    AIRecord r = Record(200, 2);
    SlotArray_Add(h.lists[0], &r, 0, 200);
    tkt::WriteFile("notes.txt", "the user's notes");
    const std::string victim = tkt::FileFingerprint("notes.txt");
    {
        tkt::LinkSwapLoop swap("basic.aib", "notes.txt");
        int written = 0;
        for (int i = 0; i < 300; i++) {
            if (AIHints_Write("basic.aib", &h)) {
                ++written;
                // the name free again for the link (unless the loop took the file away already)
                struct stat st;
                if (lstat("basic.aib", &st) == 0 && S_ISREG(st.st_mode)) unlink("basic.aib");
            } else {
                EXPECT_NE(std::string(Platform_FileError()).find("a symbolic link"), std::string::npos)
                    << Platform_FileError();
            }
            ASSERT_EQ(tkt::FileFingerprint("notes.txt"), victim) << "written through the link, write " << i;
        }
        EXPECT_GT(swap.planted(), 0);
        EXPECT_GT(written, 0) << "no write went through";
    }
    ASSERT_EQ(symlink("notes.txt", "linked.aib"), 0);
    ASSERT_EQ(link("notes.txt", "second.aib"), 0);
    ASSERT_EQ(mkfifo("pipe.aib", 0600), 0);
    const struct {
        const char *name;
        const char *says;
    } refused[] = {{"linked.aib", "a symbolic link (to notes.txt)"},
                   {"second.aib", "a hard link: the file has 2 names"},
                   {"pipe.aib", "not a regular file (FIFO)"}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        struct stat before, after;
        ASSERT_EQ(lstat(c.name, &before), 0);
        EXPECT_EQ(AIHints_Write(c.name, &h), 0);
        EXPECT_STREQ(Platform_FileError(), c.says);
        ASSERT_EQ(lstat(c.name, &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(tkt::ReadFile("notes.txt"), "the user's notes");
    AIHints_Free(&h);
}

TEST(AIHintsFile, TheEightyFirstRecordDoesNotFit) {
    std::string bytes = Header() + Word(81);
    for (int i = 0; i < 81; ++i)
        bytes += RecordBytes(Record(1000 + i, 1));
    bytes += Word(0) + std::string(256, '\0');
    tkt::WriteFile("full.aib", bytes);
    chartest::Capture cap;
    AIHints h{};
    EXPECT_EQ(AIHints_Read("full.aib", &h), 0);
    EXPECT_EQ(cap.Errors(), "Out of AI learning space\n");
    EXPECT_EQ(h.lists[0]->usedCount, 80);
    AIHints_Free(&h);
}

// A record whose linked-entry count the links cannot hold is refused before anything walks
// it; a label list without its end gets one.
TEST(AIHintsFile, RecordsAreCheckedBeforeUse) {
    struct Case {
        int32_t links;
        bool ok;
    } cases[] = {{0, true}, {32, true}, {33, false}, {1000, false}, {-1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.links);
        AIRecord r = Record(300, 2);
        r.linkCount = c.links;
        for (int &l : r.labels)
            l = 7; // no -1 anywhere
        tkt::WriteFile("x.aib", Header() + Word(1) + RecordBytes(r) + Word(0) + std::string(256, '\0'));
        chartest::Capture cap;
        AIHints h{};
        EXPECT_EQ(AIHints_Read("x.aib", &h), c.ok ? 1 : 0);
        if (c.ok) {
            const AIRecord *got = (const AIRecord *)SlotArray_Find(h.lists[0], 0, 300);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->labels[AI_MAX_LABELS], -1);
            // Merging it into a record of its own state stays within both records.
            AIHints dest{};
            ASSERT_EQ(AIHints_Init(&dest), 1);
            AIRecord mine = Record(300, 1);
            SlotArray_Add(dest.lists[0], &mine, 0, 300);
            ASSERT_EQ(AIHints_Merge(&dest, &h), 1);
            const AIRecord *m = (const AIRecord *)SlotArray_Find(dest.lists[0], 0, 300);
            EXPECT_LE(m->linkCount, AI_MAX_LINKS);
            EXPECT_EQ(m->labels[0], 7);
            EXPECT_EQ(m->labels[1], -1);
            AIHints_Free(&dest);
        } else {
            EXPECT_EQ(cap.Errors(), "Invalid learned record in AI file (state 300)\n");
        }
        AIHints_Free(&h);
    }
}

TEST(AIHintsMerge, AddsUnseenStatesAndMovesMeansFivePercent) {
    AIHints dest{}, src{};
    ASSERT_EQ(AIHints_Init(&dest), 1);
    ASSERT_EQ(AIHints_Init(&src), 1);
    AIRecord old = Record(200, 10);
    SlotArray_Add(dest.lists[0], &old, 0, 200);
    AIRecord fresh = Record(200, 20);
    fresh.links[0] = {20, 1, 0, 1}; // known already
    fresh.links[1] = {52, 1, 0, 1}; // new
    fresh.labels[0] = 9;
    fresh.hitFlags = 0x7;                        // same: kept
    fresh.guardFlags = 0x1;                      // differs: -1
    fresh.hitAttr = 0x2002;                      // both set and different: -1
    fresh.reversalAttr = 0x40;                   // the old one is 0: kept
    fresh.attackEnd[1].ticks = Stat(0.5f);       // reads as 0 ticks: not folded
    fresh.hurtBoxes.left.mean = AI_NOTHING_SEEN; // nothing seen: kept
    SlotArray_Add(src.lists[0], &fresh, 0, 200);
    AIRecord other = Record(230, 3);
    SlotArray_Add(src.lists[0], &other, 0, 230);
    AIRecord air = Record(600, 4);
    SlotArray_Add(src.lists[1], &air, 0, 600);

    ASSERT_EQ(AIHints_Merge(&dest, &src), 1);
    ASSERT_EQ(dest.lists[0]->usedCount, 2);
    ASSERT_EQ(dest.lists[1]->usedCount, 1);
    EXPECT_EQ(std::memcmp(SlotArray_Find(dest.lists[0], 0, 230), &other, sizeof other), 0);
    EXPECT_EQ(std::memcmp(SlotArray_Find(dest.lists[1], 0, 600), &air, sizeof air), 0);

    const AIRecord *m = (const AIRecord *)SlotArray_Find(dest.lists[0], 0, 200);
    EXPECT_EQ(m->linkCount, 3);
    EXPECT_EQ(m->links[2].stateno, 52);
    EXPECT_EQ(m->labels[0], 9);
    EXPECT_EQ(m->labels[1], -1);
    // mean = 0.05 new + 0.95 old; min, max the extremes; dev = 0.05 |new - old| + 0.95 old dev.
    EXPECT_FLOAT_EQ(m->activeTicks.mean, 0.05f * 20 + 0.95f * 10);
    EXPECT_EQ(m->activeTicks.min, 10);
    EXPECT_EQ(m->activeTicks.max, 20);
    EXPECT_FLOAT_EQ(m->activeTicks.dev, 0.05f * 10);
    EXPECT_FLOAT_EQ(m->damage.mean, 0.05f * 40 + 0.95f * 20);
    EXPECT_FLOAT_EQ(m->attackEnd[0].ticks.mean, 0.05f * 20 + 0.95f * 10);
    EXPECT_FLOAT_EQ(m->attackEnd[1].ticks.mean, 11.0f);
    EXPECT_FLOAT_EQ(m->leave[2].ticks.mean, 0.05f * 42 + 0.95f * 32);
    EXPECT_FLOAT_EQ(m->attackBoxes.right.mean, 40.0f);
    EXPECT_FLOAT_EQ(m->hurtBoxes.left.mean, -15.0f);
    EXPECT_EQ(m->hitFlags, 0x7);
    EXPECT_EQ(m->guardFlags, -1);
    EXPECT_EQ(m->hitAttr, -1);
    EXPECT_EQ(m->reversalAttr, 0);

    // A destination that has seen nothing takes the new blocks whole.
    AIRecord blank = Record(700, 0);
    blank.attackEnd[2].ticks = Stat(0);
    blank.hurtBoxes.left.mean = AI_NOTHING_SEEN;
    AIRecord seen = Record(700, 8);
    AIRecord_Merge(&blank, &seen, 2);
    EXPECT_EQ(std::memcmp(&blank.attackEnd[2], &seen.attackEnd[2], sizeof seen.attackEnd[2]), 0);
    EXPECT_EQ(std::memcmp(&blank.hurtBoxes, &seen.hurtBoxes, sizeof seen.hurtBoxes), 0);
    // Only the given contact kind of the attack and control blocks; every kind of the leave blocks.
    EXPECT_FLOAT_EQ(blank.ctrlBack[0].ticks.mean, 10.0f);
    EXPECT_FLOAT_EQ(blank.leave[0].ticks.mean, 0.05f * 28 + 0.95f * 20);
    AIHints_Free(&dest);
    AIHints_Free(&src);
}

TEST(AIHintsMerge, ClearKeepsTheListsAndAMissingDestinationListIsMade) {
    AIHints src{};
    ASSERT_EQ(AIHints_Init(&src), 1);
    AIRecord r = Record(11, 1);
    SlotArray_Add(src.lists[0], &r, 0, 11);
    SlotArray_Free(src.lists[1]);
    src.lists[1] = nullptr;
    AIHints dest{};
    ASSERT_EQ(AIHints_Merge(&dest, &src), 1);
    ASSERT_NE(dest.lists[0], nullptr);
    EXPECT_NE(SlotArray_Find(dest.lists[0], 0, 11), nullptr);
    EXPECT_EQ(dest.lists[1], nullptr); // the source had none
    AIHints_Clear(&src);
    EXPECT_EQ(src.lists[0]->usedCount, 0);
    EXPECT_EQ(SlotArray_Find(src.lists[0], 0, 11), nullptr);
    AIHints_Free(&src);
    AIHints_Free(&dest);
}

} // namespace
