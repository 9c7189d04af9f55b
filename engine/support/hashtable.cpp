/*
 * Stores entries in singly linked bucket chains and runs typed command lines through such a table.
 * A key is hashed once per call; the full hash picks the bucket by remainder, filters the chain
 * before the equality callback runs, and stays in the node so that growth can redistribute entries
 * without calling back. The command table supplies callbacks that copy counted-string keys and
 * command records, so callers may free or reuse what they passed in. Executing a line cuts a
 * private copy into name and arguments, looks the name up and calls the stored handler.
 */
#include "engine/support/hashtable.h"

#include "engine/support/util.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

namespace {
// Must stay in ascending order: creation takes the first entry that is large enough, and growth
// steps to the next one, which roughly doubles the bucket count.
const uint32_t kPrimes[] = {11,       23,       53,        97,        193,       389,       769,
                            1543,     3079,     6151,      12289,     24593,     49157,     98317,
                            196613,   393241,   786433,    1572869,   3145739,   6291469,   12582917,
                            25165843, 50331653, 100663319, 201326611, 402653189, 805306457, 1610612741};
const int kPrimeCount = (int)(sizeof kPrimes / sizeof kPrimes[0]);

inline uint32_t Rot(uint32_t x, int k) {
    // k must be 1 to 31, since a shift by 32 is undefined; the callers here use 4 to 25.
    return (x << k) | (x >> (32 - k));
}
} // namespace

uint32_t HashLookup3Seed(const void *data, uint32_t length, uint32_t initval) {
    const unsigned char *k = (const unsigned char *)data;
    uint32_t a, b, c;
    a = b = c = 0xDEADBEEFu + length + initval;
    // The test is > 12 and not >= 12, so a non-empty input always leaves 1 to 12 bytes for the
    // switch. An input of 24 bytes takes one round here and its last 12 bytes there.
    while (length > 12) {
        // Words are put together byte by byte, lowest first, so the hash depends neither on the
        // machine's byte order nor on the alignment of data.
        a += k[0] + ((uint32_t)k[1] << 8) + ((uint32_t)k[2] << 16) + ((uint32_t)k[3] << 24);
        b += k[4] + ((uint32_t)k[5] << 8) + ((uint32_t)k[6] << 16) + ((uint32_t)k[7] << 24);
        c += k[8] + ((uint32_t)k[9] << 8) + ((uint32_t)k[10] << 16) + ((uint32_t)k[11] << 24);
        // clang-format off
        a -= c; a ^= Rot(c, 4);  c += b;
        b -= a; b ^= Rot(a, 6);  a += c;
        c -= b; c ^= Rot(b, 8);  b += a;
        a -= c; a ^= Rot(c, 16); c += b;
        b -= a; b ^= Rot(a, 19); a += c;
        c -= b; c ^= Rot(b, 4);  b += a;
        // clang-format on
        length -= 12;
        k += 12;
    }
    // Each case adds its own byte and falls through to those below it: with 5 bytes left, k[4]
    // goes into b, then k[3] down to k[0] into a. The order of the cases must not change.
    switch (length) {
    case 12:
        c += (uint32_t)k[11] << 24;
        [[fallthrough]];
    case 11:
        c += (uint32_t)k[10] << 16;
        [[fallthrough]];
    case 10:
        c += (uint32_t)k[9] << 8;
        [[fallthrough]];
    case 9:
        c += k[8];
        [[fallthrough]];
    case 8:
        b += (uint32_t)k[7] << 24;
        [[fallthrough]];
    case 7:
        b += (uint32_t)k[6] << 16;
        [[fallthrough]];
    case 6:
        b += (uint32_t)k[5] << 8;
        [[fallthrough]];
    case 5:
        b += k[4];
        [[fallthrough]];
    case 4:
        a += (uint32_t)k[3] << 24;
        [[fallthrough]];
    case 3:
        a += (uint32_t)k[2] << 16;
        [[fallthrough]];
    case 2:
        a += (uint32_t)k[1] << 8;
        [[fallthrough]];
    case 1:
        a += k[0];
        break;
    // Reached only for an input of length 0, which returns its starting value without the final
    // mixing and without reading data.
    case 0:
        return c;
    }
    // clang-format off
    c ^= b; c -= Rot(b, 14);
    a ^= c; a -= Rot(c, 11);
    b ^= a; b -= Rot(a, 25);
    c ^= b; c -= Rot(b, 16);
    a ^= c; a -= Rot(c, 4);
    b ^= a; b -= Rot(a, 14);
    c ^= b; c -= Rot(b, 24);
    // clang-format on
    return c;
}

uint32_t HashLookup3(const void *data, uint32_t length) {
    return HashLookup3Seed(data, length, 0x2545F491u);
}

HashTable *HashTable_Create(const HashTableSpec *spec) {
    // Only the hash and equality callbacks are required; the copy and free callbacks are tested
    // before each use.
    if (!spec || !spec->hash || !spec->equal) return nullptr;
    int index = 0;
    // A minSize of 100 passes 97 and stops at 193.
    while (index < kPrimeCount && kPrimes[index] < spec->minSize)
        ++index;
    if (index == kPrimeCount) return nullptr;
    HashTable *t = (HashTable *)calloc(1, sizeof(HashTable));
    if (!t) {
        SetOutOfMemory();
        return nullptr;
    }
    t->buckets = (HashNode **)calloc(kPrimes[index], sizeof(HashNode *));
    if (!t->buckets) {
        free(t);
        SetOutOfMemory();
        return nullptr;
    }
    t->maxLoad = spec->maxLoad > 0 ? spec->maxLoad : 0.7;
    t->bucketCount = kPrimes[index];
    t->sizeIndex = index;
    t->equal = spec->equal;
    t->hash = spec->hash;
    t->keyCopy = spec->keyCopy;
    t->keyFree = spec->keyFree;
    t->valueCopy = spec->valueCopy;
    t->valueFree = spec->valueFree;
    return t;
}

// The bucket must be hash % bucketCount for the current bucket count, or an existing key is
// missed. Comparing the stored hashes first keeps the equality callback to entries whose full hash
// matches.
HashNode *HashTable_FindNode(HashTable *table, uint32_t bucket, uint32_t hash, const void *key) {
    if (!table || bucket >= table->bucketCount) return nullptr;
    for (HashNode *n = table->buckets[bucket]; n; n = n->next)
        if (n->hash == hash && table->equal(key, n->key) == 0) return n;
    return nullptr;
}

int HashTable_Grow(HashTable *table) {
    if (!table || table->sizeIndex + 1 >= kPrimeCount) return 1;
    uint32_t count = kPrimes[table->sizeIndex + 1];
    HashNode **nb = (HashNode **)calloc(count, sizeof(HashNode *));
    if (!nb) {
        SetOutOfMemory();
        return 1;
    }
    // Nodes are relinked and not reallocated, so pointers to them stay valid, but their order
    // changes. A hash of 25 moves from bucket 3 of 11 to bucket 2 of 23.
    for (uint32_t b = 0; b < table->bucketCount; ++b) {
        HashNode *n = table->buckets[b];
        while (n) {
            HashNode *next = n->next;
            uint32_t i = n->hash % count;
            n->next = nb[i];
            nb[i] = n;
            n = next;
        }
    }
    free(table->buckets);
    table->buckets = nb;
    table->bucketCount = count;
    table->sizeIndex++;
    return 0;
}

int HashTable_Set(HashTable *table, const void *key, const void *value) {
    if (!table) return 1;
    uint32_t h = table->hash(key);
    uint32_t b = h % table->bucketCount;
    HashNode *node = HashTable_FindNode(table, b, h, key);
    if (node) {
        void *stored = (void *)value;
        if (table->valueCopy) {
            // The new copy is made before the old value is released, so a failed copy leaves the
            // entry as it was. The key already stored is kept; the one passed in is not taken.
            stored = table->valueCopy(value);
            if (!stored) return 1;
        }
        if (table->valueFree) table->valueFree(node->value);
        node->value = stored;
        return 0;
    }
    // The entry about to be added is counted. With 11 buckets and a limit of 0.7, the seventh
    // entry fits (7/11 is about 0.64) and the eighth (about 0.73) makes the table grow.
    if ((double)(table->entryCount + 1) / table->bucketCount > table->maxLoad) {
        HashTable_Grow(table); // a failed growth leaves the old buckets in use
        // Growth changes the divisor, so the bucket found earlier may no longer be the right one.
        b = h % table->bucketCount;
    }
    node = (HashNode *)calloc(1, sizeof(HashNode));
    if (!node) {
        SetOutOfMemory();
        return 1;
    }
    node->key = (void *)key;
    if (table->keyCopy) {
        node->key = table->keyCopy(key);
        if (!node->key) {
            free(node);
            return 1;
        }
    }
    node->hash = h;
    node->value = (void *)value;
    if (table->valueCopy) {
        node->value = table->valueCopy(value);
        if (!node->value) {
            // Only a key copied here is freed; without keyCopy the pointer is still the caller's
            // after a failure.
            if (table->keyCopy && table->keyFree) table->keyFree(node->key);
            free(node);
            return 1;
        }
    }
    // Linking comes after every step that can fail, so a failed insertion adds no entry. The new
    // node becomes the head of its chain.
    node->next = table->buckets[b];
    table->buckets[b] = node;
    table->entryCount++;
    return 0;
}

// A null result means either that the key is absent or that a null value was stored. The returned
// pointer is the table's own value, not a copy.
void *HashTable_Get(HashTable *table, const void *key) {
    if (!table) return nullptr;
    uint32_t h = table->hash(key);
    HashNode *n = HashTable_FindNode(table, h % table->bucketCount, h, key);
    return n ? n->value : nullptr;
}

void HashTable_Free(HashTable *table) {
    if (!table) return;
    for (uint32_t b = 0; b < table->bucketCount; ++b) {
        HashNode *n = table->buckets[b];
        while (n) {
            HashNode *next = n->next;
            // A table with keyFree but no keyCopy owns the key pointers it stored, so they are
            // released here too; the same holds for values.
            if (table->keyFree) table->keyFree(n->key);
            if (table->valueFree) table->valueFree(n->value);
            free(n);
            n = next;
        }
    }
    free(table->buckets);
    free(table);
}

HashIter *HashIter_Create(HashTable *table) {
    if (!table) return nullptr;
    HashIter *it = (HashIter *)calloc(1, sizeof(HashIter));
    if (!it) {
        SetOutOfMemory();
        return nullptr;
    }
    // The iterator borrows the table, which must outlive it. Adding entries during a walk can
    // regroup the chains and upset its position.
    it->table = table;
    return it;
}

int HashIter_Next(HashIter *iter, void **key, void **value) {
    // Counting the visited entries ends the walk right after the last one, without scanning the
    // empty buckets behind it.
    if (!iter || iter->visited >= iter->table->entryCount) return 0;
    HashNode *n = iter->node ? iter->node->next : nullptr;
    // No current node means the first call, which starts at the head of bucket 0.
    if (!iter->node) iter->bucket = 0, n = iter->table->buckets[0];
    while (!n) {
        if (++iter->bucket >= iter->table->bucketCount) return 0;
        n = iter->table->buckets[iter->bucket];
    }
    iter->node = n;
    iter->visited++;
    if (key) *key = n->key;
    if (value) *value = n->value;
    return 1;
}

void HashIter_Free(HashIter *iter) {
    free(iter);
}

// ---- Counted strings -----------------------------------------------------------------------

static CountedString *NewCounted(const char *chars, size_t length) {
    // The limit keeps the length within int32_t and the allocation size below from wrapping.
    if (length > 0x7FFFFFF0u) return nullptr;
    // An empty string still gets one byte of characters, and no terminator is stored for any
    // length.
    CountedString *s = (CountedString *)malloc(offsetof(CountedString, chars) + (length ? length : 1));
    if (!s) {
        SetOutOfMemory();
        return nullptr;
    }
    s->length = (int32_t)length;
    if (length) memcpy(s->chars, chars, length);
    return s;
}

CountedString *CountedString_Make(const char *text) {
    if (!text) return nullptr;
    return NewCounted(text, strlen(text));
}

CountedString *CountedString_Copy(const CountedString *s) {
    if (!s) return nullptr;
    return NewCounted(s->chars, (size_t)s->length);
}

uint32_t CountedString_Hash(const CountedString *s) {
    return HashLookup3(s->chars, (uint32_t)s->length);
}

int CountedString_Equal(const CountedString *a, const CountedString *b) {
    // Unequal lengths settle it at once, so memcmp never reads past the shorter string.
    if (a->length != b->length) return 1;
    return memcmp(a->chars, b->chars, (size_t)a->length) == 0 ? 0 : 1;
}

// ---- Command table -------------------------------------------------------------------------

CmdRecord *CmdRecord_Copy(const CmdRecord *record) {
    // The copy is shallow: the name and help pointers are shared with the source, so their text
    // must outlive the stored record.
    if (!record) return nullptr;
    CmdRecord *r = (CmdRecord *)malloc(sizeof(CmdRecord));
    if (!r) {
        SetOutOfMemory();
        return nullptr;
    }
    *r = *record;
    return r;
}

// These adapters have the exact signatures the table's callbacks need and cast back to the real
// types inside.
static void *KeyCopy(const void *k) {
    return CountedString_Copy((const CountedString *)k);
}
static uint32_t KeyHash(const void *k) {
    return CountedString_Hash((const CountedString *)k);
}
static int KeyEqual(const void *a, const void *b) {
    return CountedString_Equal((const CountedString *)a, (const CountedString *)b);
}
static void *RecordCopy(const void *r) {
    return CmdRecord_Copy((const CmdRecord *)r);
}

CmdTable *CmdTable_Create(void) {
    CmdTable *t = (CmdTable *)calloc(1, sizeof(CmdTable));
    if (!t) {
        SetOutOfMemory();
        return nullptr;
    }
    // A minimum of 10 gives 11 buckets. Plain free suits both keys and records because each copy
    // is a single malloc block.
    HashTableSpec spec{10, 0.7, KeyCopy, free, KeyHash, KeyEqual, RecordCopy, free};
    t->table = HashTable_Create(&spec);
    if (!t->table) {
        free(t);
        return nullptr;
    }
    return t;
}

void CmdTable_Free(CmdTable *table) {
    if (!table) return;
    HashTable_Free(table->table);
    free(table);
}

int CmdTable_Add(const char *name, CmdHandler handler, const char *help, CmdTable *table) {
    if (!name || !table) return 0;
    CountedString *key = CountedString_Make(name);
    if (!key) return 0;
    CmdRecord rec{name, handler, help};
    // The table copies both the key and the record, so the temporary key is freed whatever the
    // outcome and rec may live on the stack.
    int failed = HashTable_Set(table->table, key, &rec);
    free(key);
    return failed ? 0 : 1;
}

static bool IsTokenEnd(char c) {
    return c == ' ' || c == '\r' || c == '\n';
}

// Works on a copy because the line is cut up in place. With caseSensitive 0, "Help  me\r\n"
// becomes the name "help" and the arguments "me".
int CmdTable_Execute(const char *line, CmdTable *table) {
    if (!line || !table) return 1;
    size_t len = strlen(line);
    char *copy = (char *)malloc(len + 1);
    if (!copy) {
        SetOutOfMemory();
        return 0;
    }
    memcpy(copy, line, len + 1);
    char *p = copy;
    while (*p && IsTokenEnd(*p))
        ++p;
    if (!*p) {
        free(copy);
        return 1;
    }
    char *token = p;
    while (*p && !IsTokenEnd(*p))
        ++p;
    char *rest = p;
    if (*p) {
        char delim = *p;
        *p = 0;
        // After a line end, rest stays on the terminator just written, so args becomes null and
        // later lines are ignored.
        rest = (delim == ' ') ? p + 1 : p; // a line end ends the arguments too
    }
    if (!table->caseSensitive) StrToLowerCopy(token, token);
    // Arguments: the rest of the line up to a line end, without leading white space.
    char *eol = rest + strcspn(rest, "\r\n");
    *eol = 0;
    while (IsSpaceAscii((unsigned char)*rest))
        ++rest;
    const char *args = *rest ? rest : nullptr;

    CountedString *key = CountedString_Make(token);
    if (!key) {
        free(copy);
        return 0;
    }
    CmdRecord *rec = (CmdRecord *)HashTable_Get(table->table, key);
    free(key);
    // An unknown name gets a second lookup under the fallback's key. If that finds nothing either,
    // no handler runs and the result is still 1.
    if (!rec) {
        CountedString *fallback = CountedString_Make("");
        if (!fallback) {
            free(copy);
            return 0;
        }
        rec = (CmdRecord *)HashTable_Get(table->table, fallback);
        free(fallback);
    }
    // The name and arguments point into the copy freed next, so a handler must duplicate whatever
    // it keeps.
    if (rec && rec->handler) rec->handler(table, token, args);
    free(copy);
    return 1;
}
