// The core of the text-group parsers (see txtcore.h).
#include "engine/support/txtcore.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/support/util.h"

namespace {

const char kEndLine[] = "[TPEnd]";

// What ends a piece or its text, by byte: a line feed, a carriage return, a comment's ';'; and
// the blanks a line is trimmed of (a space or a tab; a carriage return is one too).
enum : unsigned char { kLF = 1, kCR = 2, kSemicolon = 4, kSpaceOrTab = 8 };
struct ByteClasses {
    unsigned char of[256] = {};
    constexpr ByteClasses() {
        of[(unsigned char)'\n'] = kLF;
        of[(unsigned char)'\r'] = kCR;
        of[(unsigned char)';'] = kSemicolon;
        of[(unsigned char)' '] = kSpaceOrTab;
        of[(unsigned char)'\t'] = kSpaceOrTab;
    }
};
constexpr ByteClasses kByteClassTable{};
constexpr const unsigned char *kByteClass = kByteClassTable.of;

// A byte of 0x80 where y holds a zero byte; above the lowest zero byte a flag may be wrong (a
// borrow), so only the lowest flag is used.
constexpr uint64_t kOnes = 0x0101010101010101ull;
inline uint64_t ZeroBytes(uint64_t y) {
    return (y - kOnes) & ~y & (kOnes << 7);
}

template <class T> T *CopyOut(const std::vector<T> &v, size_t extra) {
    T *p = (T *)malloc((v.size() + extra) * sizeof(T) + 1);
    if (p && !v.empty()) memcpy(p, v.data(), v.size() * sizeof(T));
    return p;
}

} // namespace

void TxtCore_Free(TxtLoaded *l) {
    if (!l) return;
    free(l->text);
    free(l->lines);
    free(l->groups);
    free(l->lineMap);
    if (l->rawLines)
        for (int32_t i = 0; i < l->rawCount; ++i)
            free(l->rawLines[i]);
    free(l->rawLines);
    free(l->rawJoined);
    memset(l, 0, sizeof *l);
}

namespace {

// Keeps the line of len characters just written at text + used: its offset, its group when it
// is a header, its source line; used moves past it and its terminator.
inline void KeepLine(const char *line, size_t len, int32_t sourceIndex, int keepMap, int64_t &used,
                     std::vector<int64_t> &offsets, std::vector<int32_t> &groups,
                     std::vector<int32_t> &lineMap) {
    if (len > 1 && line[0] == '[' && line[len - 1] == ']') groups.push_back((int32_t)offsets.size());
    offsets.push_back(used);
    if (keepMap) lineMap.push_back(sourceIndex);
    used += (int64_t)len + 1;
    if (offsets.size() >= (size_t)INT32_MAX - 1) throw std::bad_alloc();
}

// Ends the text with "[TPEnd]" and hands the lines to out: 1, or 0 (the text and the raw lines
// freed, out cleared) when memory runs out.
int Finish(char *text, int64_t used, int64_t capacity, const std::vector<int64_t> &offsets,
           const std::vector<int32_t> &groups, const std::vector<int32_t> &lineMap,
           const std::vector<char *> &rawLines, const std::vector<unsigned char> &rawJoined, int keepMap,
           int keepRaw, TxtLoaded *out) {
    auto fail = [&]() {
        for (char *r : rawLines)
            free(r);
        free(text);
        return 0;
    };
    if (used + (int64_t)sizeof kEndLine + kTxtTextPadding > capacity) {
        const int64_t padded = used + (int64_t)sizeof kEndLine + kTxtTextPadding;
        char *t = (char *)realloc(text, (size_t)padded);
        if (!t) return fail();
        text = t;
        capacity = padded;
    }
    memcpy(text + used, kEndLine, sizeof kEndLine);
    memset(text + used + sizeof kEndLine, 0, kTxtTextPadding);

    out->lineCount = (int32_t)offsets.size();
    out->lines = (char **)malloc(((size_t)out->lineCount + 1) * sizeof(char *));
    out->groups = CopyOut(groups, 0);
    if (keepMap) out->lineMap = CopyOut(lineMap, 1);
    if (keepRaw) {
        out->rawLines = CopyOut(rawLines, 0);
        out->rawJoined = CopyOut(rawJoined, 0);
    }
    if (!out->lines || !out->groups || (keepMap && !out->lineMap) ||
        (keepRaw && (!out->rawLines || !out->rawJoined))) {
        free(out->lines);
        free(out->groups);
        free(out->lineMap);
        free(out->rawLines);
        free(out->rawJoined);
        memset(out, 0, sizeof *out);
        return fail();
    }
    out->rawCount = (int32_t)rawLines.size();
    for (int32_t i = 0; i < out->lineCount; ++i)
        out->lines[i] = text + offsets[(size_t)i];
    out->lines[out->lineCount] = text + used;
    out->groupCount = (int32_t)groups.size();
    out->text = text;
    out->textSize = used + (int64_t)sizeof kEndLine;
    out->textCapacity = capacity;
    return 1;
}

// The loader over any source of pieces: next(&piece, &length, &cut) gives the next piece
// (length: its characters up to the first terminator; cut: where its text ends before a
// comment, its first ';' or piece + length without one, or null when the source did not look)
// or false at the end.
template <class NextPiece>
int LoadPieces(NextPiece next, int64_t sizeHint, const TxtRules &rules, int keepMap, int keepRaw,
               TxtLoaded *out) {
    memset(out, 0, sizeof *out);
    if (sizeHint < 0) sizeHint = 0;
    if (rules.maxSource > 0 && sizeHint > rules.maxSource) return 0;
    const int piece = rules.pieceSize > 0 ? rules.pieceSize : 4095;
    // Every piece adds at most one terminator beyond its bytes, and pieces without a line feed
    // are at most one per piece size plus the last: room for all of them and "[TPEnd]".
    int64_t capacity = sizeHint + sizeHint / piece + 16 + (int64_t)sizeof kEndLine + kTxtTextPadding;
    char *text = (char *)malloc((size_t)capacity);
    if (!text) return 0;
    std::vector<int64_t> offsets;
    std::vector<int32_t> groups, lineMap;
    std::vector<char *> rawLines;
    std::vector<unsigned char> rawJoined;
    auto fail = [&]() {
        for (char *r : rawLines)
            free(r);
        free(text);
        return 0;
    };
    int64_t used = 0;
    try {
        // Room for a kept line per 16 bytes of source (state files keep one per 18 or so): the
        // list is rarely moved while it fills.
        offsets.reserve((size_t)(sizeHint / 16) + 16);
        if (keepMap) lineMap.reserve((size_t)(sizeHint / 16) + 16);
        int32_t source = 0;
        bool prevCR = false, prevFull = false;
        const char *b, *cut;
        size_t len;
        while (next(&b, &len, &cut)) {
            // A carriage return ends a line of a memory stream; the line feed after it belongs
            // to the same source line.
            if (rules.crlfOneLine && prevCR && len == 1 && b[0] == '\n') {
                prevCR = prevFull = false;
                continue;
            }
            bool endsLF = len && b[len - 1] == '\n';
            bool endsCR = len && b[len - 1] == '\r';
            bool joined = prevFull;
            prevFull = len == (size_t)piece && !endsLF && !endsCR;
            prevCR = endsCR;
            if (keepRaw) {
                size_t rl = endsLF ? len - 1 : len;
                char *copy = (char *)malloc(rl + 1);
                if (!copy) throw std::bad_alloc();
                memcpy(copy, b, rl);
                copy[rl] = 0;
                rawLines.push_back(copy);
                rawJoined.push_back(joined ? 1 : 0);
            }
            const int32_t sourceIndex = source++;

            if (!cut) cut = (const char *)memchr(b, ';', len);
            if (cut) len = (size_t)(cut - b);
            if (len && b[len - 1] == '\n') --len;
            while (len && TxtCore_IsBlank(b[len - 1]))
                --len;
            const char *p = b;
            while (len && TxtCore_IsBlank(*p))
                ++p, --len;
            if (!len) continue;

            if (used + (int64_t)len + 1 + (int64_t)sizeof kEndLine > capacity) {
                // The source held more than its size said (a file growing while read).
                int64_t newCap = (capacity + (int64_t)len + 1 + (int64_t)sizeof kEndLine) * 2;
                if (rules.maxSource > 0 && newCap > 2 * rules.maxSource) throw std::bad_alloc();
                char *t = (char *)realloc(text, (size_t)newCap);
                if (!t) throw std::bad_alloc();
                text = t;
                capacity = newCap;
            }
            char *line = text + used;
            memcpy(line, p, len);
            line[len] = 0;
            KeepLine(line, len, sourceIndex, keepMap, used, offsets, groups, lineMap);
        }
    } catch (const std::bad_alloc &) {
        return fail();
    }
    return Finish(text, used, capacity, offsets, groups, lineMap, rawLines, rawJoined, keepMap, keepRaw, out);
}

// LoadPieces over a block without terminators when no raw lines are kept, in one pass: each
// piece's text is copied while its end and its comment's ';' are looked for, and trimmed after.
// The same pieces, kept lines, groups and line map. Made for each kind of line end and with or
// without the line map, so that the loop keeps its state in registers; the lines are kept as
// pointers into the text as they are found (the text is never moved, see below).
//
// A line is scanned up to its stop (line end or ';') with the block's end as the only limit: the
// piece's own limit matters only when the stop lies beyond it (a line longer than a piece, never
// seen in a definition file), and then the piece ends at its limit, the bytes before which the
// scan has copied already.
//
// The text is never outgrown: a piece writes at most as many bytes as it takes from the block,
// its terminator included, but for a piece without a line end (as long as the rules allow, or
// the block's last), which writes one more; and the copy sixteen or eight bytes at a time writes
// no further from the line's start than the block reaches from the piece's. So `capacity` holds
// every piece, "[TPEnd]" and the padding after it.
// Where the piece of a comment beginning at q ends: after the first line end (a line feed, or a
// carriage return when it ends lines) before limit, or at limit. Sixteen bytes a step while they
// lie before limit (comments are often long).
template <bool kCrEnds> __attribute__((noinline)) const char *CommentEnd(const char *q, const char *limit) {
#if defined(__SSE2__)
    for (; q + 16 <= limit; q += 16) {
        const __m128i x = _mm_loadu_si128((const __m128i *)q);
        __m128i ends = _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'));
        if (kCrEnds) ends = _mm_or_si128(ends, _mm_cmpeq_epi8(x, _mm_set1_epi8('\r')));
        if (const unsigned hit = (unsigned)_mm_movemask_epi8(ends)) return q + __builtin_ctz(hit) + 1;
    }
#endif
    for (; q < limit; ++q)
        if (*q == '\n' || (kCrEnds && *q == '\r')) return q + 1;
    return limit;
}

template <bool kCrEnds, bool kKeepMap>
int SplitBlock(const char *data, int64_t size, size_t piece, bool crlfOneLine, TxtLoaded *out) {
    memset(out, 0, sizeof *out);
    const int64_t capacity = size + size / (int64_t)piece + 16 + (int64_t)sizeof kEndLine + kTxtTextPadding;
    // Room for a kept line per 16 bytes of the block (state files keep one per 18 or so): the
    // list is rarely grown.
    size_t lineCapacity = (size_t)(size / 16) + 16;
    char *text = (char *)malloc((size_t)capacity);
    char **lines = (char **)malloc((lineCapacity + 1) * sizeof(char *));
    int32_t *lineMap = kKeepMap ? (int32_t *)malloc((lineCapacity + 1) * sizeof(int32_t)) : nullptr;
    // and a group header per 64 bytes (state files have one per 80 or so)
    size_t groupCapacity = (size_t)(size / 64) + 16, groupCount = 0;
    int32_t *groups = (int32_t *)malloc(groupCapacity * sizeof(int32_t));
    auto fail = [&]() {
        free(text);
        free(lines);
        free(lineMap);
        free(groups);
        return 0;
    };
    if (!text || !lines || (kKeepMap && !lineMap) || !groups) return fail();
    constexpr unsigned char kStops = kCrEnds ? (kLF | kCR | kSemicolon) : (kLF | kSemicolon);
    // the leading blanks: a carriage return that ends the piece is its end, not a blank
    constexpr unsigned char kLeading = kCrEnds ? kSpaceOrTab : (kSpaceOrTab | kCR);
    char **lineAt = lines, **linesEnd = lines + lineCapacity;
    char *w = text;
    int32_t source = 0;
    bool prevCR = false;
    const char *at = data;
    const char *const end = data + size;
    try {
        while (at < end) {
            if (prevCR) {
                prevCR = false;
                // A carriage return ends a line of a memory stream; the line feed after it
                // belongs to the same source line.
                if (crlfOneLine && at[0] == '\n') {
                    ++at;
                    continue;
                }
            }
            const char *q = at;
            while (q < end && (kByteClass[(unsigned char)*q] & kLeading))
                ++q;
            const char *const text0 = q;
            char *const line = w;
#if defined(__SSE2__)
            // sixteen bytes a step while they lie within the block: copied whole, the first stop
            // among them the lowest bit of the mask of the bytes equal to one
            bool found = false;
            {
                const __m128i lf = _mm_set1_epi8('\n'), semi = _mm_set1_epi8(';'), cr = _mm_set1_epi8('\r');
                while (q + 16 <= end) {
                    const __m128i x = _mm_loadu_si128((const __m128i *)q);
                    __m128i eq = _mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, semi));
                    if (kCrEnds) eq = _mm_or_si128(eq, _mm_cmpeq_epi8(x, cr));
                    _mm_storeu_si128((__m128i *)w, x);
                    const unsigned hit = (unsigned)_mm_movemask_epi8(eq);
                    if (hit) {
                        const int k = __builtin_ctz(hit);
                        q += k;
                        w += k;
                        found = true;
                        break;
                    }
                    q += 16;
                    w += 16;
                }
            }
#else
            const bool found = false;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // eight bytes a step while they lie within the block: copied whole, the first stop
            // among them found by its zero byte after an exclusive or (the lowest flagged byte
            // is exact)
            while (!found && q + 8 <= end) {
                uint64_t x;
                memcpy(&x, q, 8);
                uint64_t hit = ZeroBytes(x ^ (kOnes * '\n')) | ZeroBytes(x ^ (kOnes * ';'));
                if (kCrEnds) hit |= ZeroBytes(x ^ (kOnes * '\r'));
                memcpy(w, &x, 8);
                if (hit) {
                    const int k = __builtin_ctzll(hit) >> 3;
                    q += k;
                    w += k;
                    break;
                }
                q += 8;
                w += 8;
            }
#endif
            while (!found && q < end && !(kByteClass[(unsigned char)*q] & kStops))
                *w++ = *q++;
            // the piece's end: after its line end, after the line end that ends its comment, or
            // its limit
            const char *pieceEnd;
            if ((size_t)(q - at) >= piece) {
                // no stop within the piece: its text is what the copy took before its limit
                const char *const limit = at + piece;
                w = text0 < limit ? line + (limit - text0) : line;
                pieceEnd = limit;
                prevCR = limit[-1] == '\r';
            } else if (q == end) {
                pieceEnd = end;
                prevCR = end[-1] == '\r';
            } else if (*q == '\n') {
                pieceEnd = q + 1;
            } else if (kCrEnds && *q == '\r') {
                pieceEnd = q + 1;
                prevCR = true;
            } else {
                // a comment, up to its line end within the piece
                const char *const limit = (size_t)(end - at) > piece ? at + piece : end;
                pieceEnd = CommentEnd<kCrEnds>(q, limit);
                prevCR = pieceEnd[-1] == '\r';
            }
            at = pieceEnd;
            const int32_t sourceIndex = source++;
            while (w > line && (kByteClass[(unsigned char)w[-1]] & (kSpaceOrTab | kCR))) // TxtCore_IsBlank
                --w;
            if (w == line) continue;
            *w = 0;
            if (lineAt == linesEnd) {
                const size_t count = (size_t)(lineAt - lines);
                if (count >= (size_t)INT32_MAX - 2) throw std::bad_alloc();
                lineCapacity = std::min(2 * lineCapacity, (size_t)INT32_MAX - 2);
                char **grown = (char **)realloc(lines, (lineCapacity + 1) * sizeof(char *));
                if (!grown) throw std::bad_alloc();
                lines = grown;
                lineAt = lines + count;
                linesEnd = lines + lineCapacity;
                if (kKeepMap) {
                    int32_t *grownMap = (int32_t *)realloc(lineMap, (lineCapacity + 1) * sizeof(int32_t));
                    if (!grownMap) throw std::bad_alloc();
                    lineMap = grownMap;
                }
            }
            if (line[0] == '[' && w - line > 1 && w[-1] == ']') {
                if (groupCount == groupCapacity) {
                    groupCapacity *= 2;
                    int32_t *grown = (int32_t *)realloc(groups, groupCapacity * sizeof(int32_t));
                    if (!grown) throw std::bad_alloc();
                    groups = grown;
                }
                groups[groupCount++] = (int32_t)(lineAt - lines);
            }
            if (kKeepMap) lineMap[lineAt - lines] = sourceIndex;
            *lineAt++ = line;
            ++w;
        }
    } catch (const std::bad_alloc &) {
        return fail();
    }
    const size_t count = (size_t)(lineAt - lines);
    memcpy(w, kEndLine, sizeof kEndLine);
    memset(w + sizeof kEndLine, 0, kTxtTextPadding);
    lines[count] = w;
    out->groups = groups;
    out->text = text;
    out->textSize = (int64_t)(w - text) + (int64_t)sizeof kEndLine;
    out->textCapacity = capacity;
    out->lines = lines;
    out->lineCount = (int32_t)count;
    out->groupCount = (int32_t)groupCount;
    out->lineMap = lineMap;
    return 1;
}

int LoadBlockLines(const char *data, int64_t size, int crEndsLine, const TxtRules &rules, int keepMap,
                   TxtLoaded *out) {
    const size_t piece = (size_t)(rules.pieceSize > 0 ? rules.pieceSize : 4095);
    const bool crlf = rules.crlfOneLine != 0;
    if (crEndsLine)
        return keepMap ? SplitBlock<true, true>(data, size, piece, crlf, out)
                       : SplitBlock<true, false>(data, size, piece, crlf, out);
    return keepMap ? SplitBlock<false, true>(data, size, piece, crlf, out)
                   : SplitBlock<false, false>(data, size, piece, crlf, out);
}

} // namespace

int TxtCore_Load(TxtGetsFn gets, void *user, int64_t sizeHint, const TxtRules &rules, int keepMap,
                 int keepRaw, TxtLoaded *out) {
    const int piece = rules.pieceSize > 0 ? rules.pieceSize : 4095;
    std::vector<char> buf;
    try {
        buf.resize((size_t)piece + 1);
    } catch (const std::bad_alloc &) {
        memset(out, 0, sizeof *out);
        return 0;
    }
    auto next = [&](const char **b, size_t *len, const char **cut) {
        if (!gets(buf.data(), piece + 1, user)) return false;
        *b = buf.data();
        *len = strlen(buf.data());
        *cut = nullptr;
        return true;
    };
    return LoadPieces(next, sizeHint, rules, keepMap, keepRaw, out);
}

int TxtCore_LoadBlock(const char *data, int64_t size, int crEndsLine, const TxtRules &rules, int keepMap,
                      int keepRaw, TxtLoaded *out) {
    if (size < 0) size = 0;
    if (rules.maxSource > 0 && size > rules.maxSource) {
        memset(out, 0, sizeof *out);
        return 0;
    }
    const size_t piece = (size_t)(rules.pieceSize > 0 ? rules.pieceSize : 4095);
    const char *at = data, *const end = data + size;
    const bool anyTerminator = size > 0 && memchr(data, 0, (size_t)size) != nullptr;
    if (anyTerminator) {
        // The pieces a line reader gives: at most `piece` characters, ending after a line feed
        // (or, with crEndsLine, a carriage return); a terminator inside a piece cuts its length
        // there.
        auto next = [&](const char **b, size_t *len, const char **cut) {
            if (at >= end) return false;
            size_t span = (size_t)(end - at) < piece ? (size_t)(end - at) : piece;
            const char *stop = (const char *)memchr(at, '\n', span);
            if (crEndsLine) {
                const char *cr = (const char *)memchr(at, '\r', stop ? (size_t)(stop - at) : span);
                if (cr) stop = cr;
            }
            size_t raw = stop ? (size_t)(stop - at) + 1 : span;
            const char *nul = (const char *)memchr(at, 0, raw);
            *b = at;
            *len = nul ? (size_t)(nul - at) : raw;
            *cut = nullptr;
            at += raw;
            return true;
        };
        return LoadPieces(next, size, rules, keepMap, keepRaw, out);
    }
    if (!keepRaw) return LoadBlockLines(data, size, crEndsLine, rules, keepMap, out);
    // The same pieces of a block without terminators, found in one pass with the first ';' of
    // each: a byte loop up to whichever comes first, the comment's end by memchr.
    const unsigned char lineEnds = crEndsLine ? (kLF | kCR) : kLF;
    const unsigned char stops = lineEnds | kSemicolon;
    auto next = [&](const char **b, size_t *len, const char **cut) {
        if (at >= end) return false;
        const size_t span = (size_t)(end - at) < piece ? (size_t)(end - at) : piece;
        const char *p = at, *const limit = at + span;
        while (p < limit && !(kByteClass[(unsigned char)*p] & stops))
            ++p;
        const char *semi = nullptr;
        if (p < limit && *p == ';') {
            semi = p;
            const size_t rest = (size_t)(limit - p);
            const char *lf = (const char *)memchr(p, '\n', rest);
            if (crEndsLine) {
                const char *cr = (const char *)memchr(p, '\r', lf ? (size_t)(lf - p) : rest);
                if (cr) lf = cr;
            }
            p = lf ? lf : limit;
        }
        const size_t raw = p < limit ? (size_t)(p - at) + 1 : span;
        *b = at;
        *len = raw;
        *cut = semi ? semi : at + raw;
        at += raw;
        return true;
    };
    return LoadPieces(next, size, rules, keepMap, keepRaw, out);
}

bool TxtCore_IsHeader(const char *line) {
    size_t n = strlen(line);
    return n > 1 && line[0] == '[' && line[n - 1] == ']';
}

bool TxtCore_LineHasKey(const char *line, const char *key, int n, const TxtRules &rules) {
    if (!StrNEqualNoCase(line, key, n)) return false;
    char c = line[n];
    return c == '=' || c == ' ' || c == '\t' || c == '\r' || (c == 0 && rules.keyAloneMatches);
}

const char *TxtCore_Value(const char *line) {
    const char *p = strchr(line, '=');
    if (!p) return line + strlen(line);
    ++p;
    while (TxtCore_IsBlank(*p))
        ++p;
    return p;
}

namespace {
bool Digit(char c) {
    return c >= '0' && c <= '9';
}
// Whether c could go on a number where a plain one ends (an exponent, a hexadecimal digit, a
// second point, "inf" or "nan" letters): then the library reads it.
bool GoesOn(char c) {
    const char lower = (char)(c | 0x20);
    return Digit(c) || c == '.' || (lower >= 'a' && lower <= 'z');
}
// The digits of "[-]digits[.digits]" at s (at most `most` of them, the point's place in
// *fraction, -1 without a point) into *m; false for another form or more digits.
bool PlainDecimal(const char *s, int most, uint64_t *m, int *fraction, bool *negative, const char **end) {
    *negative = *s == '-';
    const char *p = s + (*negative ? 1 : 0);
    if (!Digit(*p)) return false;
    uint64_t v = 0;
    int digits = 0;
    *fraction = -1;
    for (;; ++p) {
        if (Digit(*p)) {
            if (++digits > most) return false;
            v = v * 10 + (uint64_t)(*p - '0');
            if (*fraction >= 0) ++*fraction;
        } else if (*p == '.' && *fraction < 0) {
            *fraction = 0;
        } else {
            break;
        }
    }
    if (GoesOn(*p)) return false;
    *m = v;
    *end = p;
    return true;
}
} // namespace

bool TxtCore_PlainInt(const char *s, long *out, const char **end) {
    const bool negative = *s == '-';
    const char *p = s + (negative ? 1 : 0);
    if (!Digit(*p)) return false;
    const char *const first = p;
    long v = 0;
    while (Digit(*p) && p - first < 18)
        v = v * 10 + (*p++ - '0');
    if (Digit(*p)) return false;
    *out = negative ? -v : v;
    *end = p;
    return true;
}

namespace {
// A plain decimal of at most as many digits as `tens` has powers after 1e0, read as the library
// reads it: its digits are held exactly (below 2^53 for a double of 15 digits, 2^24 for a float
// of 7) and so is the power of ten, so one division rounds as strtod or strtof rounds.
template <class Real, size_t kPowers>
bool PlainReal(const char *s, const Real (&tens)[kPowers], Real *out, const char **end) {
    uint64_t m;
    int fraction;
    bool negative;
    if (!PlainDecimal(s, (int)kPowers - 1, &m, &fraction, &negative, end)) return false;
    Real r = (Real)m;
    if (fraction > 0) r /= tens[fraction];
    *out = negative ? -r : r;
    return true;
}
} // namespace

bool TxtCore_PlainDouble(const char *s, double *out, const char **end) {
    static const double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    return PlainReal(s, kTens, out, end);
}

bool TxtCore_PlainFloat(const char *s, float *out, const char **end) {
    static const float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    return PlainReal(s, kTens, out, end);
}

int TxtCore_ScanTuple(const char *text, const char *format, va_list args, const TxtScanRules &rules) {
    if (!text || !format || !*text || !*format) return 0;
    const char *t = text, *f = format;
    int result = 0;
    while (*f) {
        if (*f == '%') {
            ++f;
            int width = 0;
            while (rules.widths && IsDigitAscii((unsigned char)*f)) {
                if (width < 100000) width = width * 10 + (*f - '0');
                ++f;
            }
            bool isLong = false;
            if (*f == 'l') {
                isLong = true;
                ++f;
            }
            const char conv = *f;
            const char *letters = nullptr;
            if (conv && (!isLong || strchr(rules.longLetters ? rules.longLetters : "", conv))) {
                switch (conv) {
                case 'd':
                case 'i':
                    letters = isLong ? "ld" : "d";
                    break;
                case 'o':
                    letters = isLong ? "lo" : "o";
                    break;
                case 'u':
                    letters = isLong ? "lu" : "u";
                    break;
                case 'x':
                    letters = isLong ? "lx" : "x";
                    break;
                case 'e':
                case 'f':
                case 'g':
                    letters = isLong ? "lg" : "f";
                    break;
                case 'c':
                    letters = "c";
                    break;
                case 's':
                    letters = "s";
                    if (!width) width = 255;
                    break;
                default:
                    break;
                }
            }
            if (!letters) {
                if (rules.unknown) rules.unknown(TXT_SCAN_UNKNOWN_CONVERSION);
                return result;
            }
            ++f;
            void *ptr = va_arg(args, void *);
            // "%<width><letters>%n", put together by hand: a tuple of a frame or a constant is
            // scanned often, and a format call would cost more than the scan.
            char spec[32];
            char *sp = spec;
            *sp++ = '%';
            if (width) {
                char digits[8];
                int nd = 0;
                for (int w = width; w > 0; w /= 10)
                    digits[nd++] = (char)('0' + w % 10);
                while (nd > 0)
                    *sp++ = digits[--nd];
            }
            for (const char *l = letters; *l;)
                *sp++ = *l++;
            memcpy(sp, "%n", 3);
            int consumed = 0;
            // an int, a float or a double written plainly, read in line as sscanf reads it: after
            // the white space it skips (the second value of "1, 2" begins with a blank)
            const char *plainEnd = nullptr;
            if (!width) {
                const char *num = t;
                while (IsSpaceAscii((unsigned char)*num))
                    ++num;
                long plainInt;
                float plainFloat;
                double plainDouble;
                if (letters[1] == 0 && letters[0] == 'd' && TxtCore_PlainInt(num, &plainInt, &plainEnd)) {
                    *(int *)ptr = (int)plainInt;
                } else if (letters[1] == 0 && letters[0] == 'f' &&
                           TxtCore_PlainFloat(num, &plainFloat, &plainEnd)) {
                    *(float *)ptr = plainFloat;
                } else if (letters[0] == 'l' && letters[1] == 'g' && letters[2] == 0 &&
                           TxtCore_PlainDouble(num, &plainDouble, &plainEnd)) {
                    *(double *)ptr = plainDouble;
                }
            }
            if (plainEnd) {
                ++result;
                t = plainEnd;
            } else if (rules.sumResults) {
                int got = sscanf(t, spec, ptr, &consumed);
                result += got;
                if (got == 1) t += consumed;
            } else if (*t && sscanf(t, spec, ptr, &consumed) == 1) {
                t += consumed;
                ++result;
            }
        } else if (IsSpaceAscii((unsigned char)*f)) {
            while (IsSpaceAscii((unsigned char)*t))
                ++t;
            ++f;
        } else if (*f == ',') {
            if (*t != ',') break;
            ++t;
            ++f;
        } else {
            if (rules.unknown) rules.unknown(TXT_SCAN_UNKNOWN_CHARACTER);
            break;
        }
    }
    return result;
}
