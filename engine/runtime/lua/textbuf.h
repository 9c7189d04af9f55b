// Text buffers and cursors of the developer console's edit line and output lines.
//
// A TextBuf holds UTF-8 text in a block of capacity + 1 bytes (always terminated) and keeps
// its byte length and its character count (code points: bytes that are not of the form
// 10xxxxxx). A TextPos is a cursor into one buffer: a character index and the byte offset of
// that character, kept in step (the byte offset is always at a character boundary).
#pragma once

#include <stdint.h>

struct TextBuf {
    char *data; // capacity + 1 bytes, owned when owner is set
    int owner;
    int chars; // code points
    int bytes; // byte length
    int capacity;
};

struct TextPos {
    TextBuf *buf;
    int charIndex;
    int byteOffset;
};

// Empty owned buffer of capacity bytes, or null (out-of-memory flag set).
TextBuf *TextBuf_Create(int capacity);
// Frees an owned buffer's data and the record; null is accepted.
void TextBuf_Free(TextBuf *buf);
// Replaces the content by at most capacity bytes of text (cut at a character boundary) and
// recounts. A null text empties the buffer.
void TextBuf_Set(TextBuf *buf, const char *text);
// As TextBuf_Set with the source's text, taking its counts when it fits whole.
void TextBuf_Copy(const TextBuf *source, TextBuf *destination);
// Encodes each 16-bit unit of the zero-terminated string as UTF-8 (one byte below 128, two
// below 2048, else three), stopping before a unit that would not fit.
void TextBuf_SetUtf16(const uint16_t *text, TextBuf *buf);
// Appends the other buffer's text / a text at the end, as many whole characters as fit.
void TextBuf_Append(TextBuf *buf, const TextBuf *other);
void TextBuf_AppendText(const char *text, TextBuf *buf);
// Characters in the first bytes of a UTF-8 text.
int Utf8_CountChars(const char *text, int bytes);

// Moves by whole characters (negative: to the left), stopping at either end; returns the
// character index.
int TextPos_Move(TextPos *pos, int characters);
// Places the cursor at a character index (0 or less: start; at or beyond the count: end).
void TextPos_SetCharIndex(int index, TextPos *pos);
// Places the cursor at the last character boundary at or before the byte offset (0 or less:
// start; at or beyond the byte length: end).
void TextPos_FitBytes(int byteOffset, TextPos *pos);
// Inserts the buffer's text at the cursor, as many whole characters as fit in the remaining
// capacity; the cursor stays. Returns the bytes inserted.
int TextPos_Insert(TextPos *pos, const TextBuf *text);
// Removes the character after the cursor; returns the bytes removed.
int TextPos_DeleteRight(TextPos *pos);
