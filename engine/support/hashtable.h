// Chained hash table with caller-supplied hashing, comparison, copying and freeing of keys and
// values, and the developer console's command table built on it (counted-string keys hashed
// with lookup3, command records as values). Used by one thread at a time.
#pragma once

#include <stdint.h>

typedef int (*HashEqualFn)(const void *a, const void *b); // 0 when equal
typedef uint32_t (*HashFn)(const void *key);
typedef void *(*HashCopyFn)(const void *item); // stored copy, null on failure
typedef void (*HashFreeFn)(void *item);

struct HashNode {
    void *key;
    void *value;
    uint32_t hash; // the key's full hash
    HashNode *next;
};

struct HashTable {
    double maxLoad; // entries per bucket beyond which the table grows (0.7 by default)
    HashNode **buckets;
    uint32_t bucketCount; // always a prime of the size table
    uint32_t entryCount;
    HashEqualFn equal;
    HashFn hash;
    HashCopyFn keyCopy;   // optional: without it the key pointer itself is stored
    HashFreeFn keyFree;   // optional
    HashCopyFn valueCopy; // optional: without it the value pointer itself is stored
    HashFreeFn valueFree; // optional
    int32_t sizeIndex;    // position of bucketCount in the size table
};

// Creation record.
struct HashTableSpec {
    uint32_t minSize;
    double maxLoad; // <= 0: 0.7
    HashCopyFn keyCopy;
    HashFreeFn keyFree;
    HashFn hash;
    HashEqualFn equal;
    HashCopyFn valueCopy;
    HashFreeFn valueFree;
};

// Bucket count: the first prime of the size table not below minSize; null when minSize is
// above the largest prime or memory runs out (out-of-memory flag set).
HashTable *HashTable_Create(const HashTableSpec *spec);
// Stores value under key (replacing an existing key's value). 0 on success, 1 on failure.
int HashTable_Set(HashTable *table, const void *key, const void *value);
void *HashTable_Get(HashTable *table, const void *key);
HashNode *HashTable_FindNode(HashTable *table, uint32_t bucket, uint32_t hash, const void *key);
// Moves to the next prime and rehashes from the stored hashes. 0 done, 1 at the largest prime
// or out of memory (table unchanged).
int HashTable_Grow(HashTable *table);
void HashTable_Free(HashTable *table);

// Iteration: bucket by bucket from bucket 0, each chain from its head.
struct HashIter {
    HashTable *table;
    uint32_t bucket;
    HashNode *node;
    uint32_t visited;
};
// Null when out of memory (flag set).
HashIter *HashIter_Create(HashTable *table);
// 1 and the next entry's stored key and value (either output may be null), or 0 at the end.
int HashIter_Next(HashIter *iter, void **key, void **value);
void HashIter_Free(HashIter *iter);

// lookup3 (hashlittle) with the given initial value, and with the engine's 0x2545F491.
uint32_t HashLookup3Seed(const void *data, uint32_t length, uint32_t initval);
uint32_t HashLookup3(const void *data, uint32_t length);

// Counted string: a length followed by that many characters, no terminator, one allocation
// (free it with free()).
struct CountedString {
    int32_t length;
    char chars[1];
};
CountedString *CountedString_Make(const char *text);
CountedString *CountedString_Copy(const CountedString *s);
uint32_t CountedString_Hash(const CountedString *s);
int CountedString_Equal(const CountedString *a, const CountedString *b); // 0 when equal

// Command table of the developer console.
struct CmdTable;
// name: the command as typed, lower-cased; args: the rest of the line without leading blanks,
// or null when nothing follows.
typedef void (*CmdHandler)(CmdTable *table, const char *name, const char *args);
struct CmdRecord {
    const char *name; // as given at registration (not copied)
    CmdHandler handler;
    const char *help; // not copied
};
struct CmdTable {
    int32_t caseSensitive; // 0: typed names are lower-cased before lookup
    HashTable *table;
};
CmdRecord *CmdRecord_Copy(const CmdRecord *record);
CmdTable *CmdTable_Create(void);
void CmdTable_Free(CmdTable *table);
// Registers under the name as given; a name already present gets the new record.
// The empty name registers the fallback for unknown commands. 1, or 0.
int CmdTable_Add(const char *name, CmdHandler handler, const char *help, CmdTable *table);
// Dispatches one line. 0 when memory runs out, else 1 (also for an empty line).
int CmdTable_Execute(const char *line, CmdTable *table);
