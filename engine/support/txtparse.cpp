#include "engine/support/txtparse.h"

#include "engine/support/log.h"
#include "engine/support/platform.h"
#include "engine/support/stream.h"
#include "engine/support/txtcore.h"
#include "engine/support/util.h"

#include <errno.h>
#include <float.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// The engine's text groups: lines read in pieces of 16383 characters, a carriage return and the
// line feed after it one line, sources above 64 MB refused, a key followed by '=' or a blank, any
// line beginning with '[' ending a group.
const TxtRules kEngineTextRules = {
    .pieceSize = 16383,
    .crlfOneLine = 1,
    .maxSource = 64L << 20,
    .keyAloneMatches = 0,
    .anyBracketEndsGroup = 1,
};
// Its tuples: widths, every long letter, the number of values converted; an unknown format
// ends the scan.
const TxtScanRules kEngineTupleRules = {
    .widths = 1,
    .longLetters = "diouxefgcs",
    .sumResults = 0,
    .unknown = nullptr,
};

namespace {
// Text-group files larger than this are refused: no definition, state or animation text comes
// near it, and a larger one (or endless newlines inflated from a small zip) would take minutes
// and gigabytes to index.
const long kMaxSource = kEngineTextRules.maxSource;
// Stretches of at most this many lines are searched through their array of hashes, without a
// table (see the key index below).
const size_t kShortStretch = 32;

std::mutex g_langLock;
char g_defaultLanguage[3] = "";
char g_engineLanguage[3] = "";

// Whether the cursor has reached a line beginning with '[' or the end of the lines. (The cursor
// never passes lineCount, and lines[lineCount] is "[TPEnd]": the line at the cursor tells.)
void UpdateEnd(TxtParse *h) {
    h->atGroupEnd = TxtCore_EndsGroup(h->lines[h->cursor], kEngineTextRules) ? 1 : 0;
}

void SelectIndex(TxtParse *h, int g) {
    h->currentGroup = g;
    h->groupFirstLine = h->groups[g] + 1;
    h->groupOffset = (int32_t)(h->lines[h->groupFirstLine] - h->text);
    h->cursor = h->groupFirstLine;
    UpdateEnd(h);
}

// A character that ends a key on its line.
bool EndsKey(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '=';
}

// The search line by line: the first line from `from` to the group end that holds key, or -1.
__attribute__((noinline)) int ScanLines(const TxtParse *h, int from, const char *key, int n) {
    for (int i = from; TP_InGroupWalk(h, i); ++i)
        if (TxtCore_LineHasKey(h->lines[i], key, n, kEngineTextRules)) return i;
    return -1;
}

std::atomic<TP_KeySearchFn> g_keySearch{nullptr};

void FreeRaw(TxtParseRaw *raw) {
    if (!raw) return;
    free(raw->lineMap);
    if (raw->rawLines)
        for (int i = 0; i < raw->rawCount; ++i)
            free(raw->rawLines[i]);
    free(raw->rawLines);
    free(raw->rawJoined);
    free(raw);
}

char *GetsFromStream(char *buf, int size, void *user) {
    return Stream_Gets(buf, size, (Stream *)user);
}

const char kBom[4] = "\xEF\xBB\xBF";

// Reads a file whole (readSome(to, n): up to n bytes, fewer only at its end) and splits it as a
// line-by-line read of it would. A file may hold more than its size said (it grows while read):
// read on, up to twice the largest text taken.
template <class ReadSome>
int LoadWhole(ReadSome readSome, long remaining, int mode, bool *bom, TxtLoaded *l) {
    const int keepMap = mode != 0, keepRaw = mode == 2;
    size_t capacity = (size_t)remaining + 1, used = 0;
    char *data = (char *)malloc(capacity);
    if (!data) return 0;
    for (;;) {
        used += readSome(data + used, capacity - used);
        if (used < capacity) break;
        if ((int64_t)capacity > 2 * kEngineTextRules.maxSource) {
            free(data);
            return 0;
        }
        char *grown = (char *)realloc(data, capacity * 2);
        if (!grown) {
            free(data);
            return 0;
        }
        data = grown;
        capacity *= 2;
    }
    *bom = used >= 3 && memcmp(data, kBom, 3) == 0;
    const size_t skip = *bom ? 3 : 0;
    int ok = TxtCore_LoadBlock(data + skip, (int64_t)(used - skip), 0, kEngineTextRules, keepMap, keepRaw, l);
    free(data);
    return ok;
}

// Loads the rest of the stream into l, after a byte-order mark (*bom: there was one): a file is
// read whole in one go and then split, a memory or zip stream is split where it lies; the lines
// are those a line-by-line read gives.
int LoadRest(Stream *stream, long startPos, long remaining, int mode, bool *bom, TxtLoaded *l) {
    const int keepMap = mode != 0, keepRaw = mode == 2;
    if (stream->kind == STREAM_MEMORY || stream->kind == STREAM_ZIP) {
        const char *at = (const char *)stream->position;
        int64_t size = stream->end - stream->position;
        *bom = size >= 3 && memcmp(at, kBom, 3) == 0;
        if (*bom) at += 3, size -= 3;
        int ok = TxtCore_LoadBlock(at, size, 1, kEngineTextRules, keepMap, keepRaw, l);
        stream->position = stream->end;
        char end[2];
        Stream_Gets(end, sizeof end, stream); // marks the end as a line-by-line read does
        return ok;
    }
    if (stream->kind != STREAM_FILE) {
        char mark[4];
        if (Stream_Gets(mark, 4, stream) && strcmp(mark, kBom) == 0)
            *bom = true;
        else
            Stream_Seek(stream, startPos < 0 ? 0 : startPos, 0);
        return TxtCore_Load(GetsFromStream, stream, remaining, kEngineTextRules, keepMap, keepRaw, l);
    }
    return LoadWhole([stream](char *to, size_t n) { return Stream_Read(to, 1, n, stream); }, remaining, mode,
                     bom, l);
}

// Up to n bytes of the file into to: fewer only at its end (or on a read error, as a stream's
// read gives). A read of a regular file that gives fewer bytes than asked has met its end: once
// the `expected` bytes its size promised are in, such a read ends it without one more read to
// see nothing come.
size_t ReadUpTo(int fd, char *to, size_t n, size_t expected) {
    size_t got = 0;
    while (got < n) {
        const ssize_t k = read(fd, to + got, n - got);
        if (k > 0) {
            got += (size_t)k;
            if (got < n && got >= expected) break;
        } else if (!(k < 0 && errno == EINTR)) {
            break;
        }
    }
    return got;
}
} // namespace

// ---- Key index -----------------------------------------------------------------------------
//
// A key without blanks or '=' can only match a line whose key (its characters up to the first
// space, tab, carriage return or '=') is that key, without case: the line's key must end where
// the searched key does. The index of one stretch of lines (from the line a search started at
// up to the next line beginning with '[') holds the hash of each line's key (TxtKey's hash), so
// that a search compares hashes and reads only the lines whose hash is the key's. Keys holding
// one of those characters, which could match a longer line key, are searched line by line.
//
// Before that, a filter of bits taken from the hashes of the stretch's keys (TxtKeyFilter, which
// the controller readers also take through TP_GetKeyFilter) turns most absent keys away in a few
// instructions: a state controller group is asked for many keys it does not hold. Long
// stretches map the hashes to their lines through a hash table; short ones (up to 32 lines, as
// nearly every state controller group is) are walked through their array of hashes.
//
// A handle's readers go through its groups one after the other, and each group's stretch is
// indexed once: the index is made cheaply rather than kept. The list of hashes has an entry for
// every line of the handle, made with the index (a stretch's hashes are written at their lines'
// own places, so that no list is sized or moved for each stretch), and a line's key is read and
// hashed sixteen bytes at a time.

struct TxtParseKeyIndex {
    struct Slot {
        uint32_t hash;
        int32_t firstLine; // -1: empty slot
        int32_t lastLine;
    };
    int32_t first = INT32_MAX; // the stretch indexed: lines first .. end - 1 (none: first > end)
    int32_t end = -1;
    bool hashed = false; // a long stretch, with the table of slots
    uint32_t mask = 0;
    TxtKeyFilter filter;
    uint32_t *lineHash = nullptr; // per line of the handle: its key's hash (those of the stretch set)
    std::vector<Slot> slots;      // long stretches: open addressing, a power of two
    std::vector<int32_t> next;    // long stretches, per line: the next line with the same key, or -1

    TxtParseKeyIndex() = default;
    TxtParseKeyIndex(const TxtParseKeyIndex &) = delete;
    TxtParseKeyIndex &operator=(const TxtParseKeyIndex &) = delete;
    ~TxtParseKeyIndex() { free(lineHash); }
};

namespace {

// TxtKey::Byte of every byte, looked up rather than worked out while lines are hashed.
struct KeyBytes {
    unsigned char v[256];
    constexpr KeyBytes() : v() {
        for (int c = 0; c < 256; ++c)
            v[c] = TxtKey::Byte((unsigned char)c);
    }
};
constexpr KeyBytes kKeyByte;

// Every byte without ASCII case (ToLowerAscii), looked up.
struct LowerBytes {
    unsigned char v[256];
    constexpr LowerBytes() : v() {
        for (int c = 0; c < 256; ++c)
            v[c] = (unsigned char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
};
constexpr LowerBytes kLowerByte;

// The length of the key at the start of text: its characters up to the first terminator or
// key-ending character.
inline int KeyLength(const char *text) {
    int n = 0;
    while (kKeyByte.v[(unsigned char)text[n]])
        ++n;
    return n;
}

// Eight bytes as a little-endian word.
inline uint64_t LittleWord(const unsigned char *b) {
    uint64_t w;
    memcpy(&w, b, sizeof w);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// The hash of the key at the start of text (TxtKey's) and, in *length, its length, a character at
// a time; onPrefix is given the hash of each part of the key up to a '.' as it goes. With
// folded, its first sixteen characters as TxtKey::folded holds them.
template <class OnPrefix>
uint32_t KeyHash(const char *text, size_t *length, OnPrefix onPrefix, uint64_t *folded = nullptr) {
    uint64_t h = 0;
    size_t n = 0;
    for (;;) {
        unsigned char block[16] = {};
        size_t k = 0;
        for (; k < 16; ++k) {
            const unsigned char b = kKeyByte.v[(unsigned char)text[n]];
            if (!b) break;
            block[k] = b;
            ++n;
            if (b == '.') onPrefix(TxtKey::HashOf(text, n));
        }
        const uint64_t lo = LittleWord(block), hi = LittleWord(block + 8);
        if (folded && n <= 16) {
            folded[0] = lo;
            folded[1] = hi;
        }
        h = TxtKey::Mix(h, lo, hi);
        if (k < 16 || !kKeyByte.v[(unsigned char)text[n]]) break;
    }
    *length = n;
    return TxtKey::Finish(h);
}

// line begins with the n key characters of key (which end no key), followed by a character
// that ends a key.
inline bool LineHasKey(const char *line, const char *key, int n) {
    for (int i = 0; i < n; ++i)
        if (kKeyByte.v[(unsigned char)line[i]] != kKeyByte.v[(unsigned char)key[i]]) return false;
    return EndsKey(line[n]);
}

#if defined(__SSE2__) && defined(__x86_64__)
#define TK_TXT_KEY_BLOCKS 1
// A line's key sixteen bytes at a time. The loaded text is followed by sixteen bytes of padding
// (TxtLoaded), so sixteen bytes can be read from the start of any line.

// kFirst.m[n]: the first n of sixteen bytes kept, the others cleared.
struct FirstBytes {
    alignas(16) unsigned char m[17][16];
    constexpr FirstBytes() : m() {
        for (int n = 0; n <= 16; ++n)
            for (int k = 0; k < 16; ++k)
                m[n][k] = k < n ? 0xFF : 0;
    }
};
constexpr FirstBytes kFirst;

inline __m128i FirstOf(__m128i x, size_t n) {
    return _mm_and_si128(x, _mm_load_si128((const __m128i *)kFirst.m[n]));
}
// Sixteen bytes with the ASCII capitals in lower case (TxtKey::Byte of each that ends no key).
inline __m128i Folded(__m128i x) {
    // x - 'A' - 128 (wrapping) is below -128 + 26 just for the capitals
    const __m128i shifted = _mm_add_epi8(x, _mm_set1_epi8((char)(-'A' - 128)));
    const __m128i capital = _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 26), shifted);
    return _mm_or_si128(x, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
}
// A block of sixteen key bytes (folded, cleared after the key) mixed into a hash.
inline uint64_t MixBlock(uint64_t h, __m128i f) {
    const uint64_t lo = (uint64_t)_mm_cvtsi128_si64(f);
    const uint64_t hi = (uint64_t)_mm_cvtsi128_si64(_mm_unpackhi_epi64(f, f));
    return TxtKey::Mix(h, lo, hi);
}
#endif

#ifdef TK_TXT_KEY_BLOCKS
// The bytes of a block that may end a key or a part of one: those up to a blank, '=' and '.'.
// Every byte that ends a key is one of them, and the first of them nearly always ends it (the
// others are control characters).
inline unsigned KeyStops(__m128i x) {
    const __m128i low = _mm_cmpeq_epi8(_mm_subs_epu8(x, _mm_set1_epi8(' ')), _mm_setzero_si128());
    const __m128i marks =
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('=')), _mm_cmpeq_epi8(x, _mm_set1_epi8('.')));
    return (unsigned)_mm_movemask_epi8(_mm_or_si128(low, marks));
}

// LineKeyHash of a key that goes on past its line's first sixteen bytes (f: those folded), which
// are its: the blocks after them, each read only when the key goes on through the one before
// it, so that the line reaches into it (the padding after the text covers the rest of it).
template <class OnPrefix>
__attribute__((noinline)) uint32_t LongLineKeyHash(const char *line, __m128i f, size_t *length,
                                                   OnPrefix onPrefix) {
    uint64_t h = MixBlock(0, f);
    for (size_t at = 16;; at += 16) {
        const __m128i x = _mm_loadu_si128((const __m128i *)(line + at));
        const __m128i fx = Folded(x);
        size_t n = 16; // the key's characters in this block
        for (unsigned stops = KeyStops(x); stops; stops &= stops - 1) {
            const size_t k = (size_t)__builtin_ctz(stops);
            const char c = line[at + k];
            if (c == '.') {
                onPrefix(TxtKey::Finish(MixBlock(h, FirstOf(fx, k + 1))));
            } else if (!kKeyByte.v[(unsigned char)c]) {
                n = k;
                break;
            }
        }
        // a key of whole blocks ends at the start of the next: no block of zeros is mixed in
        if (n == 0) {
            *length = at;
            return TxtKey::Finish(h);
        }
        h = MixBlock(h, FirstOf(fx, n));
        if (n < 16) {
            *length = at + n;
            return TxtKey::Finish(h);
        }
    }
}
#endif

// KeyHash of a key at the start of a line, sixteen bytes at a time: a key of at most fifteen
// characters (nearly all) in one step.
template <class OnPrefix> inline uint32_t LineKeyHash(const char *line, size_t *length, OnPrefix onPrefix) {
#ifdef TK_TXT_KEY_BLOCKS
    const __m128i x = _mm_loadu_si128((const __m128i *)line);
    const __m128i fx = Folded(x);
    for (unsigned stops = KeyStops(x); stops; stops &= stops - 1) {
        const size_t k = (size_t)__builtin_ctz(stops);
        const unsigned char c = (unsigned char)line[k];
        if (!kKeyByte.v[c]) {
            *length = k;
            return TxtKey::Finish(MixBlock(0, FirstOf(fx, k)));
        }
        if (c == '.') onPrefix(TxtKey::Finish(MixBlock(0, FirstOf(fx, k + 1))));
    }
    return LongLineKeyHash(line, fx, length, onPrefix);
#else
    return KeyHash(line, length, onPrefix);
#endif
}

#ifdef TK_TXT_KEY_BLOCKS
// HoldsKey of a key of at most sixteen characters.
inline bool HoldsShortKey(const char *line, const TxtKey &key) {
    const size_t n = (size_t)key.length;
    const __m128i f = FirstOf(Folded(_mm_loadu_si128((const __m128i *)line)), n);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(f, _mm_loadu_si128((const __m128i *)key.folded))) == 0xFFFF &&
           EndsKey(line[n]);
}
#else
inline bool HoldsShortKey(const char *line, const TxtKey &key) {
    return LineHasKey(line, key.text, key.length);
}
#endif

// Whether line holds key (a plain one): the line's key is the key, followed by a character that
// ends a key.
inline bool HoldsKey(const char *line, const TxtKey &key) {
#ifdef TK_TXT_KEY_BLOCKS
    const size_t n = (size_t)key.length;
    const __m128i f = FirstOf(Folded(_mm_loadu_si128((const __m128i *)line)), n < 16 ? n : 16);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(f, _mm_loadu_si128((const __m128i *)key.folded))) != 0xFFFF)
        return false;
    return n <= 16 ? EndsKey(line[n]) : LineHasKey(line + 16, key.text + 16, (int)n - 16);
#else
    return LineHasKey(line, key.text, key.length);
#endif
}

// The slot of a long stretch's table (mask: its size less one) where a hash's search begins: the
// bits of the hash mixed down (keys that differ in their last characters differ in the hash's
// high bits).
inline uint32_t FirstSlot(uint32_t hash, uint32_t mask) {
    return (uint32_t)(((uint64_t)hash * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// Indexes the lines from `first` up to the next line beginning with '['. False (no index)
// when memory runs out.
bool BuildIndex(const TxtParse *h, TxtParseKeyIndex *x, int first) {
    x->first = INT32_MAX;
    x->end = -1;
    TxtKeyFilter &filter = x->filter;
    filter = TxtKeyFilter{};
    uint32_t *const hashes = x->lineHash;
    char *const *const lines = h->lines;
    // lines[lineCount] is "[TPEnd]": every stretch ends at a line beginning with '['
    int end = first;
    for (const char *line; (line = lines[end])[0] != '['; ++end) {
        size_t n;
        const uint32_t hash = LineKeyHash(line, &n, [&filter](uint32_t prefix) { filter.Add(prefix); });
        hashes[end] = hash;
        // A line without a character ending its key holds no key: its hash is a key's, but the
        // line fails the comparison that follows a matching hash.
        if (line[n]) filter.Add(hash);
    }
    const size_t count = (size_t)(end - first);
    x->hashed = count > kShortStretch;
    if (x->hashed) {
        size_t capacity = 16;
        while (capacity < 2 * count)
            capacity *= 2;
        try {
            x->slots.assign(capacity, TxtParseKeyIndex::Slot{0, -1, -1});
            x->next.assign(count, -1);
        } catch (const std::bad_alloc &) {
            x->slots.clear();
            x->slots.shrink_to_fit();
            x->next.clear();
            x->next.shrink_to_fit();
            return false;
        }
        x->mask = (uint32_t)capacity - 1;
        for (int i = first; i < end; ++i) {
            const char *line = lines[i];
            const int n = KeyLength(line);
            if (!line[n]) continue; // no key line: no key without blanks matches it
            const uint32_t hash = hashes[i];
            for (uint32_t j = FirstSlot(hash, x->mask);; j = (j + 1) & x->mask) {
                TxtParseKeyIndex::Slot &s = x->slots[j];
                if (s.firstLine < 0) {
                    s = {hash, i, i};
                    break;
                }
                if (s.hash == hash && LineHasKey(lines[s.firstLine], line, n)) {
                    x->next[(size_t)(s.lastLine - first)] = i;
                    s.lastLine = i;
                    break;
                }
            }
        }
    }
    x->first = first;
    x->end = end;
    return true;
}

// The index of the stretch from line `from` (below lineCount), made (or remade) there, or null
// when memory runs out. Kept out of line: nearly every lookup finds its stretch indexed.
__attribute__((noinline)) TxtParseKeyIndex *NewIndexFor(TxtParse *handle, int from) {
    TxtParseKeyIndex *x = handle->keyIndex;
    if (!x) {
        x = new (std::nothrow) TxtParseKeyIndex;
        if (!x) return nullptr;
        x->lineHash = (uint32_t *)malloc(((size_t)handle->lineCount + 1) * sizeof(uint32_t));
        if (!x->lineHash) {
            delete x;
            return nullptr;
        }
        handle->keyIndex = x;
    }
    return BuildIndex(handle, x, from) ? x : nullptr;
}

// The index of the stretch holding line `from` (below lineCount; built from there when none
// is), or null when memory runs out.
inline TxtParseKeyIndex *IndexFor(TxtParse *handle, int from) {
    TxtParseKeyIndex *x = handle->keyIndex;
    if (x && from >= x->first && from <= x->end) return x;
    return NewIndexFor(handle, from);
}

// The search of a long stretch's table for a key its filter may hold.
__attribute__((noinline)) int SearchTable(const TxtParse *handle, const TxtParseKeyIndex *x, int from,
                                          const TxtKey &key) {
    for (uint32_t j = FirstSlot(key.hash, x->mask);; j = (j + 1) & x->mask) {
        const TxtParseKeyIndex::Slot &s = x->slots[j];
        if (s.firstLine < 0) return -1;
        if (s.hash != key.hash || !HoldsKey(handle->lines[s.firstLine], key)) continue;
        int i = s.firstLine;
        while (i >= 0 && i < from)
            i = x->next[(size_t)(i - x->first)];
        return i;
    }
}

// The search of an indexed stretch (from lies in it) for a plain key: the filter, which answers
// most lookups of the parameters a reader asks a group for, then a short stretch's hashes, where
// the keys a group holds are found, or a long one's table.
inline int SearchStretch(const TxtParse *handle, const TxtParseKeyIndex *x, int from, const TxtKey &key) {
    if (!x->filter.Has(key.hash)) return -1;
    if (x->hashed) return SearchTable(handle, x, from, key);
    const uint32_t *const hashes = x->lineHash;
    for (int i = from; i < x->end; ++i)
        if (hashes[i] == key.hash && HoldsKey(handle->lines[i], key)) return i;
    return -1;
}

// The search when the stretch of `from` is not indexed (or the key not plain, or there is no
// handle): the stretch indexed first, or, for a key with a blank or '=' in it or when memory
// runs out, the lines searched one by one.
inline int SearchUnindexed(TxtParse *handle, int from, const TxtKey &key) {
    if (!handle || !key.text || from < 0) return -1;
    if (from >= handle->lineCount) return -1;
    if (!key.plain) return ScanLines(handle, from, key.text, (int)strlen(key.text)); // a blank or '=' in it
    TxtParseKeyIndex *x = IndexFor(handle, from);
    if (!x) return ScanLines(handle, from, key.text, key.length);
    return SearchStretch(handle, x, from, key);
}

// Inline up to the search of a stretch already indexed, as nearly every lookup's is.
inline int SearchIndexed(TxtParse *handle, int from, const TxtKey &key) {
    const TxtParseKeyIndex *x = handle ? handle->keyIndex : nullptr;
    // (a plain key has text; an indexed stretch lies within the lines)
    if (x && key.plain && from >= x->first && from <= x->end) return SearchStretch(handle, x, from, key);
    return SearchUnindexed(handle, from, key);
}

} // namespace

TxtKey TxtKey::Of(const char *s) {
    TxtKey k{s, 0, 0, false};
    if (!s) return k;
    size_t n;
    k.hash = KeyHash(
        s, &n, [](uint32_t) {}, k.folded);
    k.length = (int32_t)n;
    k.plain = s[n] == 0;
    return k;
}

int TP_SearchKey(TxtParse *handle, int from, const char *key) {
    return SearchIndexed(handle, from, TxtKey::Of(key));
}

// The search of the lookups: the test's replacement when one is set, else the parser's own.
static int ScanKey(TxtParse *h, int from, const TxtKey &key) {
    TP_KeySearchFn search = g_keySearch.load(std::memory_order_relaxed);
    return search ? search(h, from, key.text) : SearchIndexed(h, from, key);
}

int TP_GetKeyFilter(TxtParse *handle, TxtKeyFilter *out) {
    if (!handle || g_keySearch.load(std::memory_order_relaxed)) return 0;
    const int from = handle->groupFirstLine;
    if (from < 0 || from >= handle->lineCount) return 0;
    TxtParseKeyIndex *x = IndexFor(handle, from);
    if (!x) return 0;
    *out = x->filter;
    return 1;
}

void TP_SetKeySearch(TP_KeySearchFn search) {
    g_keySearch.store(search, std::memory_order_relaxed);
}

namespace {
// A handle over the text load(bool *bom, TxtLoaded *l) reads, of `remaining` bytes as its
// source said.
template <class Load> TxtParse *LoadText(long remaining, int mode, Load load) {
    if (remaining > kMaxSource) {
        Platform_SetFileError("too large: %ld bytes, more than the %ld MB a text file may hold", remaining,
                              kMaxSource >> 20);
        LibError_Append("\nText of %ld bytes is larger than the %ld MB a text file may hold", remaining,
                        kMaxSource >> 20);
        StatusLog_Printf(
            "Error: a text of %ld bytes is larger than the %ld MB a text file may hold: not read\n",
            remaining, kMaxSource >> 20);
        return nullptr;
    }

    TxtParse *h = (TxtParse *)calloc(1, sizeof(TxtParse));
    int32_t *share = (int32_t *)malloc(sizeof(int32_t));
    TxtParseRaw *raw = mode ? (TxtParseRaw *)calloc(1, sizeof(TxtParseRaw)) : nullptr;
    auto fail = [&]() -> TxtParse * {
        free(h);
        free(share);
        FreeRaw(raw);
        SetOutOfMemory();
        return nullptr;
    };
    if (!h || !share || (mode && !raw)) return fail();

    TxtLoaded l;
    bool bom = false;
    if (!load(&bom, &l)) {
        Platform_SetFileError("it cannot be read whole (more than the %ld MB a text file may hold, or out of "
                              "memory)",
                              kMaxSource >> 20);
        return fail();
    }
    if (bom && mode) memcpy(raw->bom, kBom, sizeof kBom);
    h->lineCount = l.lineCount;
    h->lines = l.lines;
    h->groups = l.groups;
    h->groupCount = l.groupCount;
    if (mode) raw->lineMap = l.lineMap;
    if (mode == 2) {
        raw->rawLines = l.rawLines;
        raw->rawJoined = l.rawJoined;
        raw->rawCount = raw->rawCapacity = l.rawCount;
    }
    *share = 1;
    h->shareCount = share;
    h->text = l.text;
    h->textCapacity = l.textCapacity;
    h->sourceSize = remaining;
    h->raw = raw;
    {
        std::lock_guard<std::mutex> lock(g_langLock);
        memcpy(h->language, g_defaultLanguage, sizeof h->language);
    }
    return h;
}

} // namespace

TxtParse *TP_Load(Stream *stream, int mode) {
    if (!stream) return nullptr;
    if (mode < 0 || mode > 2) mode = 0;
    long startPos = Stream_Tell(stream);
    long size = Stream_Size(stream);
    long remaining = (startPos >= 0 && size >= startPos) ? size - startPos : 0;
    return LoadText(remaining, mode, [&](bool *bom, TxtLoaded *l) {
        return LoadRest(stream, startPos, remaining, mode, bom, l);
    });
}

int TP_OpenText(const char *path, long *size) {
    int64_t bytes = 0;
    const int fd = Stream_OpenDescriptor(path, &bytes);
    if (fd >= 0 && size) *size = (long)bytes;
    return fd;
}

TxtParse *TP_LoadText(int fd, long size, int mode) {
    if (fd < 0) return nullptr;
    if (mode < 0 || mode > 2) mode = 0;
    const size_t expected = size > 0 ? (size_t)size : 0;
    size_t total = 0;
    auto readSome = [fd, expected, &total](char *to, size_t n) {
        const size_t got = ReadUpTo(fd, to, n, total < expected ? expected - total : 0);
        total += got;
        return got;
    };
    TxtParse *h = LoadText(size > 0 ? size : 0, mode, [&](bool *bom, TxtLoaded *l) {
        return LoadWhole(readSome, size > 0 ? size : 0, mode, bom, l);
    });
    close(fd);
    return h;
}

TxtParse *TP_OpenEx(const char *path, int mode) {
    long size = 0;
    const int fd = TP_OpenText(path, &size);
    if (fd < 0) {
        // A device or a FIFO is refused by name (a missing file is the caller's to report).
        if (errno == ENODEV) {
            LibError_Append("\n%s is not a regular file", path);
            StatusLog_Printf("Error: %s is not a regular file (a device or a FIFO): not read\n", path);
        }
        return nullptr;
    }
    if (size > kMaxSource) {
        Platform_SetFileError("too large: %ld bytes, more than the %ld MB a text file may hold", size,
                              kMaxSource >> 20);
        LibError_Append("\n%s: text of %ld bytes is larger than the %ld MB a text file may hold", path, size,
                        kMaxSource >> 20);
        StatusLog_Printf("Error: %s holds %ld bytes, more than the %ld MB a text file may hold: not read\n",
                         path, size, kMaxSource >> 20);
        close(fd);
        return nullptr;
    }
    return TP_LoadText(fd, size, mode);
}

TxtParse *TP_Open(const char *path) {
    return TP_OpenEx(path, TP_MODE_PLAIN);
}

TxtParse *TP_OpenForWrite(const char *path) {
    return TP_OpenEx(path, TP_MODE_WRITE);
}

void TP_Free(TxtParse *handle) {
    if (!handle) return;
    if (handle->shareCount && *handle->shareCount > 1) {
        --*handle->shareCount;
        delete handle->keyIndex;
        free(handle);
        return;
    }
    free(handle->shareCount);
    free(handle->text);
    free(handle->lines);
    free(handle->groups);
    FreeRaw(handle->raw);
    delete handle->keyIndex;
    free(handle);
}

// ---- Groups --------------------------------------------------------------------------------

int TP_FindGroupExact(TxtParse *handle, const char *name) {
    if (!handle || !name) return -1;
    size_t n = strlen(name);
    if (n > 253) return -1;
    char pattern[256];
    pattern[0] = '[';
    memcpy(pattern + 1, name, n);
    pattern[n + 1] = ']';
    pattern[n + 2] = 0;
    for (int g = 0; g < handle->groupCount; ++g) {
        if (StrNEqualNoCase(handle->lines[handle->groups[g]], pattern, (int)n + 2)) {
            SelectIndex(handle, g);
            return handle->groupOffset;
        }
    }
    return -1;
}

int TP_FindGroup(TxtParse *handle, const char *name) {
    if (!handle || !name) return -1;
    if (handle->language[0]) {
        char full[300];
        int n = snprintf(full, sizeof full, "%s.%s", handle->language, name);
        if (n > 0 && n < (int)sizeof full) {
            int r = TP_FindGroupExact(handle, full);
            if (r >= 0) return r;
        }
    }
    return TP_FindGroupExact(handle, name);
}

int TP_SelectGroup(TxtParse *handle, int index) {
    if (!handle || index < 0 || index >= handle->groupCount) return -1;
    SelectIndex(handle, index);
    return handle->groupOffset;
}

void TP_RewindGroup(TxtParse *handle) {
    if (!handle) return;
    handle->cursor = handle->groupFirstLine;
    UpdateEnd(handle);
}

const char *TP_FirstGroup(TxtParse *handle) {
    if (!handle || handle->groupCount == 0) return nullptr;
    SelectIndex(handle, 0);
    return handle->lines[handle->groups[0]];
}

const char *TP_NextGroup(TxtParse *handle) {
    if (!handle) return nullptr;
    if (handle->currentGroup + 1 >= handle->groupCount) {
        handle->currentGroup = handle->groupCount;
        return nullptr;
    }
    SelectIndex(handle, handle->currentGroup + 1);
    return handle->lines[handle->groups[handle->currentGroup]];
}

int TP_CountGroups(TxtParse *handle, const char *prefix) {
    if (!handle || !prefix) return 0;
    int saved = handle->currentGroup, count = 0;
    // StrPrefixEqualNoCase in line, through a table: every header of a state file is compared.
    // The prefix is put in lower case once (a short one, as every caller's is).
    char lower[32];
    size_t n = 0;
    while (n < sizeof lower && prefix[n]) {
        lower[n] = (char)kLowerByte.v[(unsigned char)prefix[n]];
        ++n;
    }
    if (n < sizeof lower) {
        for (int g = 0; g < handle->groupCount; ++g) {
            const char *a = handle->lines[handle->groups[g]] + 1;
            size_t i = 0;
            while (i < n && a[i] && kLowerByte.v[(unsigned char)a[i]] == (unsigned char)lower[i])
                ++i;
            if (i == n || !a[i]) ++count;
        }
    } else {
        auto prefixed = [prefix](const char *a) {
            for (const char *b = prefix; *a && *b; ++a, ++b)
                if (kLowerByte.v[(unsigned char)*a] != kLowerByte.v[(unsigned char)*b]) return false;
            return true;
        };
        for (int g = 0; g < handle->groupCount; ++g)
            if (prefixed(handle->lines[handle->groups[g]] + 1)) ++count;
    }
    // The selection fields as a walk selecting each group leaves them: at the last group.
    if (handle->groupCount > 0) SelectIndex(handle, handle->groupCount - 1);
    handle->currentGroup = saved;
    return count;
}

// ---- Values --------------------------------------------------------------------------------

// The value of a line holding key: TxtCore_Value of the line, its '=' looked for past the key (a
// plain key holds none) in line: the value is most often a few characters on. ValueFrom looks
// from p on.
static inline const char *ValueFrom(const char *p) {
    while (*p && *p != '=')
        ++p;
    if (!*p) return p;
    ++p;
    while (TxtCore_IsBlank(*p))
        ++p;
    return p;
}
static inline const char *ValueOf(const char *line, const TxtKey &key) {
    return ValueFrom(key.plain ? line + key.length : line);
}

static __attribute__((noinline)) const char *LookupFrom(TxtParse *h, int from, const TxtKey &key) {
    int i = ScanKey(h, from, key);
    if (i < 0) return nullptr;
    h->cursor = i + 1;
    UpdateEnd(h);
    return ValueOf(h->lines[i], key);
}

// TP_GetValue of a plain key in an indexed short stretch from its first line, with no test's
// search set: the filter, the lines with the key's hash, and the value.
static inline const char *ValueInShortStretch(TxtParse *handle, const TxtParseKeyIndex *x, int from,
                                              const TxtKey &key, bool shortKey) {
    if (!x->filter.Has(key.hash)) return nullptr;
    const uint32_t *const hashes = x->lineHash;
    for (int i = from; i < x->end; ++i) {
        if (hashes[i] != key.hash ||
            !(shortKey ? HoldsShortKey(handle->lines[i], key) : HoldsKey(handle->lines[i], key)))
            continue;
        handle->cursor = i + 1;
        // UpdateEnd: the line after the stretch ends the group (or the lines)
        handle->atGroupEnd = i + 1 == x->end;
        return ValueFrom(handle->lines[i] + key.length);
    }
    return nullptr;
}

// ValueInShortStretch of a key of more than sixteen characters (few are), apart.
static __attribute__((noinline)) const char *ValueOfLongKey(TxtParse *handle, const TxtParseKeyIndex *x,
                                                            int from, const TxtKey &key) {
    return ValueInShortStretch(handle, x, from, key, false);
}

// TP_GetValue of a plain key in a group whose stretch is not indexed yet (its first lookup).
static __attribute__((noinline)) const char *LookupNewStretch(TxtParse *handle, int from, const TxtKey &key) {
    const TxtParseKeyIndex *x = NewIndexFor(handle, from);
    if (!x || x->hashed) return LookupFrom(handle, from, key);
    return ValueInShortStretch(handle, x, from, key, false);
}

const char *TP_GetValue(TxtParse *handle, const TxtKey &key) {
    if (!handle) return nullptr;
    // In line (no call, no register saved) for nearly every lookup: a plain key in a short
    // stretch indexed already, with no test's search set. The rest goes through ScanKey.
    const int from = handle->groupFirstLine;
    const TxtParseKeyIndex *x = handle->keyIndex;
    if (!key.plain || g_keySearch.load(std::memory_order_relaxed)) return LookupFrom(handle, from, key);
    if (!x || from < x->first || from > x->end)
        return from < handle->lineCount ? LookupNewStretch(handle, from, key) : LookupFrom(handle, from, key);
    if (x->hashed) return LookupFrom(handle, from, key);
    if (key.length > 16) return ValueOfLongKey(handle, x, from, key);
    return ValueInShortStretch(handle, x, from, key, true);
}

const char *TP_GetValue(TxtParse *handle, const char *key) {
    if (!handle) return nullptr;
    return LookupFrom(handle, handle->groupFirstLine, TxtKey::Of(key));
}

const char *TP_GetNextValue(TxtParse *handle, const char *key) {
    if (!handle || handle->atGroupEnd) return nullptr;
    return LookupFrom(handle, handle->cursor, TxtKey::Of(key));
}

char *TP_DupString(TxtParse *handle, const char *key) {
    const char *v = TP_GetValue(handle, key);
    if (!v) return nullptr;
    char *copy = strdup(v);
    if (!copy) {
        SetOutOfMemory();
        return nullptr;
    }
    TP_Unquote(copy);
    return copy;
}

int TP_GetString(TxtParse *handle, const char *key, char *buffer, int size) {
    const char *v = TP_GetValue(handle, key);
    if (!v) return 0;
    if (size > 0 && buffer) {
        size_t n = strnlen(v, (size_t)size - 1);
        memcpy(buffer, v, n);
        buffer[n] = 0;
    }
    return 1;
}

static int ClampLong(long v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
}

// strtol(v, nullptr, 10) and strtod(v, nullptr), a number written plainly read in line.
static long ReadLong(const char *v) {
    long n;
    const char *end;
    return TxtCore_PlainInt(v, &n, &end) ? n : strtol(v, nullptr, 10);
}
static double ReadDouble(const char *v) {
    double d;
    const char *end;
    return TxtCore_PlainDouble(v, &d, &end) ? d : strtod(v, nullptr);
}

int TP_GetInt(TxtParse *handle, const TxtKey &key, int *out) {
    const char *v = TP_GetValue(handle, key);
    if (!v) return 0;
    *out = ClampLong(ReadLong(v));
    return 1;
}

int TP_GetInt(TxtParse *handle, const char *key, int *out) {
    return TP_GetInt(handle, TxtKey::Of(key), out);
}

void TP_GetIntDef(TxtParse *handle, const char *key, int *out, int def) {
    const char *v = TP_GetValue(handle, key);
    char *end = nullptr;
    long n = v ? strtol(v, &end, 10) : 0;
    *out = (v && end != v) ? ClampLong(n) : def;
}

static float ToFloat(double d) {
    if (d > FLT_MAX) return FLT_MAX;
    if (d < -FLT_MAX) return -FLT_MAX;
    return (float)d;
}

int TP_GetFloat(TxtParse *handle, const TxtKey &key, float *out) {
    const char *v = TP_GetValue(handle, key);
    if (!v) return 0;
    *out = ToFloat(ReadDouble(v));
    return 1;
}

int TP_GetFloat(TxtParse *handle, const char *key, float *out) {
    return TP_GetFloat(handle, TxtKey::Of(key), out);
}

void TP_GetDoubleDef(double def, TxtParse *handle, const char *key, double *out) {
    const char *v = TP_GetValue(handle, key);
    char *end = nullptr;
    double d = v ? strtod(v, &end) : 0.0;
    *out = (v && end != v) ? d : def;
}

int TP_VScanTuple(const char *text, const char *format, va_list args) {
    return TxtCore_ScanTuple(text, format, args, kEngineTupleRules);
}

int TP_ScanTuple(const char *text, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = TP_VScanTuple(text, format, ap);
    va_end(ap);
    return n;
}

int TP_GetTuple(TxtParse *handle, const TxtKey &key, const char *format, ...) {
    const char *v = TP_GetValue(handle, key);
    if (!v) return 0;
    va_list ap;
    va_start(ap, format);
    int n = TP_VScanTuple(v, format, ap);
    va_end(ap);
    return n;
}

int TP_GetTuple(TxtParse *handle, const char *key, const char *format, ...) {
    const char *v = TP_GetValue(handle, key);
    if (!v) return 0;
    va_list ap;
    va_start(ap, format);
    int n = TP_VScanTuple(v, format, ap);
    va_end(ap);
    return n;
}

int TP_Unquote(char *text) {
    if (!text) return 0;
    size_t len = strlen(text);
    if (len < 2 || text[0] != '"' || text[len - 1] != '"') return 0;
    char *w = text;
    const char *r = text + 1, *end = text + len - 1;
    while (r < end) {
        if (*r != '\\') {
            *w++ = *r++;
            continue;
        }
        ++r;
        if (r >= end) break;
        char c;
        switch (*r) {
        case '"':
            c = '"';
            break;
        case '\'':
            c = '\'';
            break;
        case '?':
            c = '?';
            break;
        case '\\':
            c = '\\';
            break;
        case 'a':
            c = '\a';
            break;
        case 'b':
            c = '\b';
            break;
        case 'f':
            c = '\f';
            break;
        case 'n':
            c = '\n';
            break;
        case 'r':
            c = '\r';
            break;
        case 't':
            c = '\t';
            break;
        case 'v':
            c = '\v';
            break;
        default:
            ++r;
            continue;
        }
        *w++ = c;
        ++r;
    }
    *w = 0;
    return 1;
}

// ---- Line walks ----------------------------------------------------------------------------

// TP_NextLine of a handle from the line at cursor (at most lineCount: see UpdateEnd).
static inline const char *NextLineFrom(TxtParse *handle, int cursor) {
    char *const *lines = handle->lines;
    if (TxtCore_EndsGroup(lines[cursor], kEngineTextRules)) {
        handle->cursor = cursor;
        handle->atGroupEnd = 1;
        return nullptr;
    }
    const char *line = lines[cursor++];
    handle->cursor = cursor;
    handle->atGroupEnd = TxtCore_EndsGroup(lines[cursor], kEngineTextRules) ? 1 : 0;
    return line;
}

const char *TP_FirstLine(TxtParse *handle) {
    if (!handle) return nullptr;
    // TP_RewindGroup, then TP_NextLine (which sets what the rewind set)
    return NextLineFrom(handle, handle->groupFirstLine);
}

const char *TP_NextLine(TxtParse *handle) {
    if (!handle) return nullptr;
    return NextLineFrom(handle, handle->cursor);
}

const char *TP_PrevLine(TxtParse *handle) {
    if (!handle || handle->cursor - 1 <= handle->groupFirstLine) return nullptr;
    --handle->cursor;
    UpdateEnd(handle);
    return handle->lines[handle->cursor - 1];
}

int TP_NextKeyValue(TxtParse *handle, char *key, char *value) {
    key[0] = value[0] = 0;
    const char *line = TP_NextLine(handle);
    if (!line) return 0;
    size_t i = 0;
    while (line[i] && !TxtCore_IsBlank(line[i]) && line[i] != '=')
        ++i;
    if (i == 0) return 0;
    size_t j = i;
    while (TxtCore_IsBlank(line[j]))
        ++j;
    if (line[j] != '=') return 0;
    ++j;
    while (TxtCore_IsBlank(line[j]))
        ++j;
    size_t kn = i < 255 ? i : 255;
    memcpy(key, line, kn);
    key[kn] = 0;
    size_t vn = strnlen(line + j, 255);
    memcpy(value, line + j, vn);
    value[vn] = 0;
    return 1;
}

// ---- Source lines and write-back -----------------------------------------------------------

int TP_RawLineIndex(int lineIndex, TxtParse *handle) {
    if (!handle || !handle->raw || lineIndex < 0) return -1;
    const TxtParseRaw *raw = handle->raw;
    if (!raw->rawLines) {
        if (lineIndex < handle->lineCount) return raw->lineMap[lineIndex];
        if (handle->atGroupEnd && handle->lineCount > 0) return raw->lineMap[handle->lineCount - 1];
        return -1;
    }
    if (handle->atGroupEnd && lineIndex > 0 && lineIndex <= handle->lineCount) {
        int s = raw->lineMap[lineIndex - 1] + 1;
        int target = lineIndex < handle->lineCount ? raw->lineMap[lineIndex] : raw->rawCount;
        while (s < target && raw->rawLines[s][0])
            ++s;
        return s;
    }
    if (lineIndex < handle->lineCount) return raw->lineMap[lineIndex];
    return -1;
}

int TP_FindKeyLine(TxtParse *handle, const char *key) {
    if (!handle) return -1;
    int i = ScanKey(handle, handle->groupFirstLine, TxtKey::Of(key));
    if (i >= 0) {
        handle->cursor = i + 1;
        UpdateEnd(handle);
    }
    return i;
}

int TP_SetValue(TxtParse *handle, const char *key, const char *format, ...) {
    if (!handle || !handle->raw || !handle->raw->rawLines) return -1;
    int k = TP_FindKeyLine(handle, key);
    if (k < 0) return 0;
    TxtParseRaw *raw = handle->raw;
    int src = raw->lineMap[k];
    if (src < 0 || src >= raw->rawCount) return -1;
    const char *old = raw->rawLines[src];
    const char *eq = strchr(old, '=');
    if (!eq) return -1;
    const char *p = eq + 1;
    while (*p == ' ' || *p == '\t')
        ++p;
    char value[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(value, sizeof value, format, ap);
    va_end(ap);
    try {
        std::string line(old, (size_t)(p - old));
        line += value;
        const char *comment = strchr(p, ';');
        if (comment) {
            size_t column = (size_t)(comment - old);
            if (line.size() < column) line.append(column - line.size(), ' ');
            line += comment;
        } else {
            size_t ol = strlen(old);
            if (ol && old[ol - 1] == '\r') line += '\r';
        }
        char *copy = strdup(line.c_str());
        if (!copy) {
            SetOutOfMemory();
            return 0;
        }
        free(raw->rawLines[src]);
        raw->rawLines[src] = copy;
    } catch (const std::bad_alloc &) {
        SetOutOfMemory();
        return 0;
    }
    return 1;
}

int TP_WriteFile(TxtParse *handle, const char *path) {
    if (!handle || !handle->raw || !handle->raw->rawLines || !path) return 0;
    // The file read is written back: the name as its reader found it (in any letter case).
    char read[4096];
    Platform_ResolvePath(path, read, sizeof read);
    SafeOutput out;
    if (!SafeOutput_OpenOwn(&out, read[0] ? read : path, "w")) {
        Platform_SetFileError("%s", out.error);
        return 0;
    }
    FILE *f = out.file;
    const TxtParseRaw *raw = handle->raw;
    bool ok = fputs(raw->bom, f) >= 0;
    for (int i = 0; ok && i < raw->rawCount; ++i) {
        ok = fputs(raw->rawLines[i], f) >= 0;
        bool joinNext = i + 1 < raw->rawCount && raw->rawJoined[i + 1];
        if (ok && !joinNext) ok = fputc('\n', f) != EOF;
    }
    if (!ok) {
        Platform_SetFileError("%s", strerror(errno));
        SafeOutput_Discard(&out);
        return 0;
    }
    if (!SafeOutput_Commit(&out)) {
        Platform_SetFileError("%s", out.error);
        return 0;
    }
    return 1;
}

// ---- Languages -----------------------------------------------------------------------------

void TP_SetLanguage(const char *code) {
    std::lock_guard<std::mutex> lock(g_langLock);
    memset(g_defaultLanguage, 0, sizeof g_defaultLanguage);
    if (code) strncpy(g_defaultLanguage, code, 2);
}

int SetEngineLanguage(const char *text) {
    std::lock_guard<std::mutex> lock(g_langLock);
    memset(g_engineLanguage, 0, sizeof g_engineLanguage);
    if (!text || !text[0]) return 0;
    strncpy(g_engineLanguage, text, 2);
    return 1;
}

void GetEngineLanguage(char out[3]) {
    std::lock_guard<std::mutex> lock(g_langLock);
    memcpy(out, g_engineLanguage, 3);
}

std::string TP_GroupName(const char *header) {
    if (!header) return std::string();
    if (*header == '[') ++header;
    std::string name(header);
    size_t end = name.find(']');
    if (end != std::string::npos) name.resize(end);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    return name;
}

bool TP_GroupNamedAs(const std::string &name, const std::string &word) {
    if (name.size() < word.size() || !StrNEqualNoCase(name.c_str(), word.c_str(), (int)word.size()))
        return false;
    return name.size() == word.size() || name[word.size()] == ' ';
}
