// Text buffers and cursors of the developer console.
#include "engine/runtime/lua/textbuf.h"

#include <cstdlib>
#include <cstring>

#include "engine/support/util.h"

namespace {

// Holds UTF-8 text in blocks of fixed capacity and moves cursors over it by whole characters.
// Writers first measure how much fits, using CutAtBoundary for UTF-8 input, then copy, write the
// terminating zero and bring bytes and chars up to date together. The cursor functions rely on
// those two counts, so code that changes a buffer's data directly must update both. No buffer
// grows here: text beyond the capacity is dropped.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The largest n <= limit such that text[n] starts a character (or n is the end).
int CutAtBoundary(const char *text, int length, int limit) {
    // Returning here also keeps the loop below from reading at or past the end of the text.
    if (limit >= length) return length;
    if (limit <= 0) return 0;
    // With the bytes 61 C3 A9 and a limit of 2, text[2] is a continuation byte, so the cut falls
    // back to 1 and only the first letter is kept.
    while (limit > 0 && IsContinuation((unsigned char)text[limit]))
        --limit;
    return limit;
}

} // namespace

int Utf8_CountChars(const char *text, int bytes) {
    int n = 0;
    for (int i = 0; i < bytes; ++i)
        if (!IsContinuation((unsigned char)text[i])) ++n;
    return n;
}

TextBuf *TextBuf_Create(int capacity) {
    if (capacity < 0) capacity = 0;
    TextBuf *buf = (TextBuf *)std::calloc(1, sizeof(TextBuf));
    // The extra byte is for the terminator, so even capacity 0 gives a valid empty string; calloc
    // supplies that zero and the zero counts.
    char *data = buf ? (char *)std::calloc((size_t)capacity + 1, 1) : nullptr;
    // Either allocation may have failed; free accepts null, so one path covers both.
    if (!buf || !data) {
        std::free(buf);
        std::free(data);
        SetOutOfMemory();
        return nullptr;
    }
    buf->data = data;
    buf->owner = 1;
    buf->capacity = capacity;
    return buf;
}

void TextBuf_Free(TextBuf *buf) {
    if (!buf) return;
    if (buf->owner) std::free(buf->data);
    std::free(buf);
}

void TextBuf_Set(TextBuf *buf, const char *text) {
    if (!buf) return;
    int length = text ? (int)std::strlen(text) : 0;
    int n = CutAtBoundary(text ? text : "", length, buf->capacity);
    // A null text gives n = 0 and skips the copy, and memmove allows text to point into this same
    // buffer.
    if (n > 0) std::memmove(buf->data, text, (size_t)n);
    buf->data[n] = 0;
    buf->bytes = n;
    buf->chars = Utf8_CountChars(buf->data, n);
}

void TextBuf_Copy(const TextBuf *source, TextBuf *destination) {
    if (!source || !destination) return;
    if (source->bytes <= destination->capacity) {
        std::memmove(destination->data, source->data, (size_t)source->bytes);
        destination->data[source->bytes] = 0;
        destination->bytes = source->bytes;
        destination->chars = source->chars;
    } else {
        TextBuf_Set(destination, source->data);
    }
}

void TextBuf_SetUtf16(const uint16_t *text, TextBuf *buf) {
    if (!buf) return;
    int at = 0;
    for (const uint16_t *u = text; u && *u; ++u) {
        unsigned c = *u;
        char out[3];
        int n;
        if (c < 0x80) {
            out[0] = (char)c;
            n = 1;
        } else if (c < 0x800) {
            // For example, 0xE9 becomes C3 A9 here, and 0x20AC becomes E2 82 AC in the branch
            // below.
            out[0] = (char)(0xC0 | (c >> 6));
            out[1] = (char)(0x80 | (c & 0x3F));
            n = 2;
        } else {
            out[0] = (char)(0xE0 | (c >> 12));
            out[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            out[2] = (char)(0x80 | (c & 0x3F));
            n = 3;
        }
        // The test covers the whole encoded unit, so at never exceeds capacity and the terminator
        // below still lands inside the block.
        if (at + n > buf->capacity) break;
        std::memcpy(buf->data + at, out, (size_t)n);
        at += n;
    }
    buf->data[at] = 0;
    buf->bytes = at;
    buf->chars = Utf8_CountChars(buf->data, at);
}

void TextBuf_AppendText(const char *text, TextBuf *buf) {
    if (!buf || !text) return;
    int length = (int)std::strlen(text);
    // The limit is the room that is left; a full buffer gives 0 and nothing is added.
    int n = CutAtBoundary(text, length, buf->capacity - buf->bytes);
    std::memmove(buf->data + buf->bytes, text, (size_t)n);
    buf->bytes += n;
    buf->data[buf->bytes] = 0;
    buf->chars += Utf8_CountChars(text, n);
}

void TextBuf_Append(TextBuf *buf, const TextBuf *other) {
    if (!other) return;
    TextBuf_AppendText(other->data, buf);
}

int TextPos_Move(TextPos *pos, int characters) {
    TextBuf *b = pos->buf;
    // Steps off the lead byte, then over its continuation bytes: before a two-byte character at
    // offset 1, the cursor goes to offset 3 while charIndex rises by one.
    while (characters > 0 && pos->byteOffset < b->bytes) {
        ++pos->byteOffset;
        while (pos->byteOffset < b->bytes && IsContinuation((unsigned char)b->data[pos->byteOffset]))
            ++pos->byteOffset;
        ++pos->charIndex;
        --characters;
    }
    while (characters < 0 && pos->byteOffset > 0) {
        --pos->byteOffset;
        while (pos->byteOffset > 0 && IsContinuation((unsigned char)b->data[pos->byteOffset]))
            --pos->byteOffset;
        --pos->charIndex;
        ++characters;
    }
    return pos->charIndex;
}

void TextPos_SetCharIndex(int index, TextPos *pos) {
    TextBuf *b = pos->buf;
    if (index <= 0) {
        pos->charIndex = 0;
        pos->byteOffset = 0;
    } else if (index >= b->chars) {
        pos->charIndex = b->chars;
        pos->byteOffset = b->bytes;
    } else {
        // Characters differ in byte length, so the offset of an index is found by walking from the
        // start.
        pos->charIndex = 0;
        pos->byteOffset = 0;
        TextPos_Move(pos, index);
    }
}

void TextPos_FitBytes(int byteOffset, TextPos *pos) {
    TextBuf *b = pos->buf;
    if (byteOffset <= 0) {
        pos->charIndex = 0;
        pos->byteOffset = 0;
    } else if (byteOffset >= b->bytes) {
        pos->charIndex = b->chars;
        pos->byteOffset = b->bytes;
    } else {
        int at = CutAtBoundary(b->data, b->bytes, byteOffset);
        pos->byteOffset = at;
        pos->charIndex = Utf8_CountChars(b->data, at);
    }
}

int TextPos_Insert(TextPos *pos, const TextBuf *text) {
    TextBuf *b = pos->buf;
    if (!text || text->bytes == 0) return 0;
    int n = CutAtBoundary(text->data, text->bytes, b->capacity - b->bytes);
    if (n <= 0) return 0;
    // The tail moves first to open a gap of n bytes; the ranges can overlap, hence memmove.
    // Inserting "bc" at offset 1 of "ad" moves "d" to offset 3. The old terminator is not moved
    // but written again below.
    std::memmove(b->data + pos->byteOffset + n, b->data + pos->byteOffset,
                 (size_t)(b->bytes - pos->byteOffset));
    std::memcpy(b->data + pos->byteOffset, text->data, (size_t)n);
    b->bytes += n;
    b->data[b->bytes] = 0;
    b->chars += Utf8_CountChars(text->data, n);
    return n;
}

int TextPos_DeleteRight(TextPos *pos) {
    TextBuf *b = pos->buf;
    if (pos->byteOffset >= b->bytes) return 0;
    int end = pos->byteOffset + 1;
    while (end < b->bytes && IsContinuation((unsigned char)b->data[end]))
        ++end;
    int n = end - pos->byteOffset;
    // Closes the gap, so the unchanged cursor now stands before the following character. The
    // removed range is one lead byte with its continuation bytes, which is why chars drops by
    // exactly one.
    std::memmove(b->data + pos->byteOffset, b->data + end, (size_t)(b->bytes - end));
    b->bytes -= n;
    b->data[b->bytes] = 0;
    b->chars -= 1;
    return n;
}
