// Hash table, lookup3 and the console's command table.
#include "engine/support/hashtable.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <random>
#include <string>
#include <vector>

// Pins down the observable behaviour of a hash function, a generic hash table, length-counted
// strings and a command dispatcher. The table works through callbacks in its spec, so the tests
// pass small integers as pointer keys to choose buckets by hand, and count frees to follow
// ownership. Command handlers append to a shared log, which is cleared before each command line
// and then compared with the expected calls. Comparison functions return 0 for equal, as strcmp
// does.
TEST(Lookup3, KnownAnswers) {
    // Published test values of lookup3's hashlittle.
    EXPECT_EQ(HashLookup3Seed("", 0, 0), 0xDEADBEEFu);
    // With length 0 the result is the start constant plus the seed, wrapped to 32 bits: 0xDEADBEEF
    // + 0xDEADBEEF = 0x1BD5B7DDE, which keeps 0xBD5B7DDE.
    EXPECT_EQ(HashLookup3Seed("", 0, 0xDEADBEEFu), 0xBD5B7DDEu);
    EXPECT_EQ(HashLookup3Seed("Four score and seven years ago", 30, 0), 0x17770551u);
    EXPECT_EQ(HashLookup3Seed("Four score and seven years ago", 30, 1), 0xCD628161u);
    // The engine's form: initial value 0x2545F491; a length of 0 gives the start value.
    EXPECT_EQ(HashLookup3("", 0), 0xDEADBEEFu + 0x2545F491u);
    EXPECT_EQ(HashLookup3("quit", 4), HashLookup3Seed("quit", 4, 0x2545F491u));
}

TEST(Lookup3, SameAnswerAtEveryAlignmentAndLength) {
    std::mt19937 rng(5);
    std::vector<unsigned char> bytes(80);
    for (auto &b : bytes)
        b = (unsigned char)rng();
    alignas(8) unsigned char buf[96];
    // lookup3 works in 12-byte blocks, so lengths 0 to 40 reach every tail length, with up to
    // three whole blocks before it.
    for (uint32_t len = 0; len <= 40; ++len) {
        memcpy(buf, bytes.data(), len);
        // The aligned answer must be taken before the inner loop, whose shifted copies overwrite
        // the same buffer.
        uint32_t want = HashLookup3(buf, len);
        for (int off = 1; off < 8; ++off) {
            memcpy(buf + off, bytes.data(), len);
            EXPECT_EQ(HashLookup3(buf + off, len), want) << "length " << len << " offset " << off;
        }
    }
    // Every length up to two blocks hashes differently from its neighbours.
    std::map<uint32_t, uint32_t> seen;
    for (uint32_t len = 0; len <= 40; ++len)
        seen[HashLookup3(bytes.data(), len)] = len;
    // The map is keyed by hash, so two lengths with the same hash would share an entry and leave
    // fewer than 41 (0 to 40).
    EXPECT_EQ(seen.size(), 41u);
}

namespace {
// The key is the number itself, never dereferenced: key 13 hashes to 13, which makes bucket
// positions predictable.
uint32_t IntHash(const void *k) {
    return (uint32_t)(uintptr_t)k;
}
int IntEqual(const void *a, const void *b) {
    return a == b ? 0 : 1;
}
int g_freed = 0;
void CountFree(void *v) {
    ++g_freed;
    free(v);
}
// Gives the table a heap copy of its own, so callers may pass the address of a local; CountFree
// releases that copy.
void *DupInt(const void *v) {
    int *p = (int *)malloc(sizeof(int));
    *p = *(const int *)v;
    return p;
}
} // namespace

TEST(HashTable, CreateSizesAndLimits) {
    HashTableSpec spec{0, 0, nullptr, nullptr, IntHash, IntEqual, nullptr, nullptr};
    HashTable *t = HashTable_Create(&spec);
    ASSERT_NE(t, nullptr);
    // A minimum size and maximum load of 0 select the defaults, 11 buckets and 0.7.
    EXPECT_EQ(t->bucketCount, 11u);
    EXPECT_DOUBLE_EQ(t->maxLoad, 0.7);
    HashTable_Free(t);
    spec.minSize = 12;
    spec.maxLoad = 2.0;
    t = HashTable_Create(&spec);
    // A minimum of 12 does not fit the 11-bucket step, so the next one, 23, is taken.
    EXPECT_EQ(t->bucketCount, 23u);
    EXPECT_DOUBLE_EQ(t->maxLoad, 2.0);
    HashTable_Free(t);
    // Above the largest prime of the size table (1610612741) a table is refused before
    // anything is allocated.
    spec.minSize = 1610612742u;
    EXPECT_EQ(HashTable_Create(&spec), nullptr);
    spec.minSize = 0xFFFFFFFFu;
    EXPECT_EQ(HashTable_Create(&spec), nullptr);
    // A table at the last of the 28 size steps refuses to grow and stays as it was (shown on a
    // small table placed at that step: the largest table itself would take 13 GB).
    spec.minSize = 0;
    t = HashTable_Create(&spec);
    ASSERT_NE(t, nullptr);
    int v = 5;
    ASSERT_EQ(HashTable_Set(t, (void *)(uintptr_t)7, &v), 0);
    t->sizeIndex = 27;
    // Grow and Set report success as 0, unlike the CmdTable calls below, where 1 is success.
    EXPECT_EQ(HashTable_Grow(t), 1);
    EXPECT_EQ(t->bucketCount, 11u);
    EXPECT_EQ(t->sizeIndex, 27);
    // Without a copy callback the table stores the caller's pointer, so the very same address
    // comes back.
    EXPECT_EQ(HashTable_Get(t, (void *)(uintptr_t)7), &v);
    // One step below the last it grows.
    t->sizeIndex = 0;
    // Index 0 is the step that 11 buckets belong to, so the next size is 23 and the entry must be
    // found again there.
    EXPECT_EQ(HashTable_Grow(t), 0);
    EXPECT_EQ(t->bucketCount, 23u);
    EXPECT_EQ(HashTable_Get(t, (void *)(uintptr_t)7), &v);
    HashTable_Free(t);
}

TEST(HashTable, GrowsAtTheEighthEntryAndFindsEverything) {
    HashTableSpec spec{10, 0.7, nullptr, nullptr, IntHash, IntEqual, DupInt, CountFree};
    HashTable *t = HashTable_Create(&spec);
    for (int i = 1; i <= 7; ++i) {
        int v = i * 100;
        ASSERT_EQ(HashTable_Set(t, (void *)(uintptr_t)(i * 13), &v), 0);
    }
    EXPECT_EQ(t->bucketCount, 11u);
    int v = 800;
    ASSERT_EQ(HashTable_Set(t, (void *)(uintptr_t)(8 * 13), &v), 0);
    // Seven entries in 11 buckets are a load of 0.64; the eighth would make it 0.73, above 0.7, so
    // the table grows.
    EXPECT_EQ(t->bucketCount, 23u);
    EXPECT_EQ(t->entryCount, 8u);
    for (int i = 1; i <= 8; ++i) {
        int *p = (int *)HashTable_Get(t, (void *)(uintptr_t)(i * 13));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(*p, i * 100);
    }
    EXPECT_EQ(HashTable_Get(t, (void *)(uintptr_t)999), nullptr);
    // Replacing a value frees the old copy and keeps one entry.
    g_freed = 0;
    v = 5;
    ASSERT_EQ(HashTable_Set(t, (void *)(uintptr_t)13, &v), 0);
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(t->entryCount, 8u);
    EXPECT_EQ(*(int *)HashTable_Get(t, (void *)(uintptr_t)13), 5);
    g_freed = 0;
    HashTable_Free(t);
    // One free for each of the eight entries shows that neither growth nor the replacement lost a
    // copy or released one twice.
    EXPECT_EQ(g_freed, 8);
}

TEST(HashTable, IterationVisitsEveryEntryNewestFirstInABucket) {
    HashTableSpec spec{0, 100.0, nullptr, nullptr, IntHash, IntEqual, nullptr, nullptr};
    HashTable *t = HashTable_Create(&spec);
    // 1, 12 and 23 share bucket 1 of 11; 2 is alone in bucket 2.
    for (uintptr_t k : {1, 12, 2, 23})
        HashTable_Set(t, (void *)k, (void *)(k + 1000));
    HashIter *it = HashIter_Create(t);
    std::vector<uintptr_t> keys;
    void *key, *value;
    while (HashIter_Next(it, &key, &value)) {
        keys.push_back((uintptr_t)key);
        EXPECT_EQ((uintptr_t)value, (uintptr_t)key + 1000);
    }
    // Buckets are walked in ascending order and each new entry goes to the front of its chain, so
    // bucket 1 gives 23, 12, 1 before bucket 2 gives 2.
    EXPECT_EQ(keys, (std::vector<uintptr_t>{23, 12, 1, 2}));
    // An exhausted iterator can be asked again and still answers 0.
    EXPECT_EQ(HashIter_Next(it, &key, &value), 0);
    HashIter_Free(it);
    HashTable_Free(t);
}

TEST(CountedString, MakeCopyEqual) {
    CountedString *a = CountedString_Make("jump");
    CountedString *b = CountedString_Make("jumq");
    CountedString *c = CountedString_Copy(a);
    CountedString *e = CountedString_Make("");
    ASSERT_TRUE(a && b && c && e);
    EXPECT_EQ(a->length, 4);
    EXPECT_EQ(CountedString_Equal(a, b), 1);
    EXPECT_EQ(CountedString_Equal(a, c), 0);
    EXPECT_EQ(CountedString_Equal(a, e), 1);
    // The hash covers the four characters without the terminator.
    EXPECT_EQ(CountedString_Hash(a), HashLookup3("jump", 4));
    EXPECT_EQ(CountedString_Make(nullptr), nullptr);
    free(a);
    free(b);
    free(c);
    free(e);
}

namespace {
// hasArgs keeps a null argument pointer apart from an empty text, which args alone could not show.
struct Call {
    std::string command, name;
    bool hasArgs;
    std::string args;
};
std::vector<Call> g_calls;
void Record(const char *command, const char *name, const char *args) {
    // A std::string must not be built from a null pointer, hence the substitute text.
    g_calls.push_back({command, name, args != nullptr, args ? args : ""});
}
void OnQuit(CmdTable *, const char *name, const char *args) {
    Record("quit", name, args);
}
void OnQuitUpper(CmdTable *, const char *name, const char *args) {
    Record("QUIT", name, args);
}
void OnSetVar(CmdTable *, const char *name, const char *args) {
    Record("setvar", name, args);
}
void OnSetVar2(CmdTable *, const char *name, const char *args) {
    Record("setvar2", name, args);
}
void OnFallback(CmdTable *, const char *name, const char *args) {
    Record("fallback", name, args);
}
} // namespace

TEST(CmdTable, RegistrationAndDispatch) {
    CmdTable *t = CmdTable_Create();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->table->bucketCount, 11u);
    EXPECT_EQ(CmdTable_Add("quit", OnQuit, "Leaves", t), 1);
    EXPECT_EQ(CmdTable_Add("QUIT", OnQuitUpper, "Leaves too", t), 1);
    EXPECT_EQ(CmdTable_Add("setvar", OnSetVar, "Sets", t), 1);
    EXPECT_EQ(CmdTable_Add("setvar", OnSetVar2, "Sets again", t), 1); // replaces
    EXPECT_EQ(CmdTable_Add(nullptr, OnQuit, "", t), 0);
    // Registration keeps the case of names, so quit and QUIT are two entries; the second setvar
    // replaced the first and the null name was refused.
    EXPECT_EQ(t->table->entryCount, 3u);

    const struct {
        const char *line;
        std::vector<Call> calls;
    } cases[] = {
        {"quit", {{"quit", "quit", false, ""}}},
        {"QUIT", {{"quit", "quit", false, ""}}}, // typed names are lower-cased
        {"setvar  1 2 3", {{"setvar2", "setvar", true, "1 2 3"}}},
        {"setvar\t1", {}}, // a tab does not end the name: "setvar\t1" is unknown
        {"   ", {}},
        {"", {}},
        {"  quit  \r\n", {{"quit", "quit", false, ""}}},
        {"setvar x\r\nignored", {{"setvar2", "setvar", true, "x"}}},
        {"unknown a b", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        g_calls.clear();
        // Execute answers 1 even when the line is blank or names no command, so only the log tells
        // whether a handler ran.
        EXPECT_EQ(CmdTable_Execute(c.line, t), 1);
        // Stops the test on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(g_calls.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(g_calls[i].command, c.calls[i].command);
            EXPECT_EQ(g_calls[i].name, c.calls[i].name);
            EXPECT_EQ(g_calls[i].hasArgs, c.calls[i].hasArgs);
            EXPECT_EQ(g_calls[i].args, c.calls[i].args);
        }
    }

    // The command under the empty name takes unknown commands.
    EXPECT_EQ(CmdTable_Add("", OnFallback, "", t), 1);
    g_calls.clear();
    EXPECT_EQ(CmdTable_Execute("Unknown  a b", t), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].command, "fallback");
    // The fallback handler receives the name as typed, lower-cased, so it can tell which command
    // was missing.
    EXPECT_EQ(g_calls[0].name, "unknown");
    EXPECT_EQ(g_calls[0].args, "a b");

    // Registered records keep their texts; the table grows past seven commands.
    for (const char *n : {"a", "b", "c", "d", "e"})
        CmdTable_Add(n, OnQuit, n, t);
    // Four entries were there already (quit, QUIT, setvar and the fallback), and five more make
    // nine.
    EXPECT_EQ(t->table->entryCount, 9u);
    EXPECT_EQ(t->table->bucketCount, 23u);
    CountedString *k = CountedString_Make("setvar");
    CmdRecord *r = (CmdRecord *)HashTable_Get(t->table, k);
    // The key serves only for the lookup and stays the caller's; the record belongs to the table
    // and is valid until CmdTable_Free.
    free(k);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->help, "Sets again");
    CmdTable_Free(t);
}
