// Growable byte buffers.
#include "animedit/base/bytebuf.h"

#include <cstdlib>
#include <cstring>

#include "animedit/base/lib.h"

// Keeps a heap block that grows in steps, and a cursor that writes into it. Each write first has
// ensure make room, resizing the buffer if needed, then copies or fills; the advancing forms move
// the cursor afterwards. The cursor holds an offset, so it survives a resize, while pointers
// handed out earlier may not.
ByteBuf *ByteBuf_Create(int32_t size) {
    if (size < 0) return nullptr;
    ByteBuf *b = (ByteBuf *)Lib_Calloc(1, sizeof(ByteBuf));
    if (!b) return nullptr;
    b->step = 1024;
    if (size > 0) {
        b->data = (uint8_t *)Lib_Calloc((size_t)size, 1);
        if (!b->data) {
            Lib_Free(b);
            return nullptr;
        }
        b->size = size;
    }
    return b;
}

void ByteBuf_Free(ByteBuf *b) {
    if (!b) return;
    Lib_Free(b->data);
    Lib_Free(b);
}

// The caller takes over the block and only the record is freed, so the size must be read
// beforehand.
uint8_t *ByteBuf_Detach(ByteBuf *b) {
    if (!b) return nullptr;
    uint8_t *d = b->data;
    Lib_Free(b);
    return d;
}

void ByteBuf_SetStep(ByteBuf *b, int32_t n) {
    if (b && n > 0) b->step = n;
}

int ByteBuf_Resize(ByteBuf *b, int32_t n) {
    if (!b || n < 0) return 0;
    if (n > b->size) {
        int64_t step = b->step > 0 ? b->step : 1024;
        // Rounds up to a whole step: with step 1024, n = 1025 gives 2048. The 64-bit sum cannot
        // overflow.
        int64_t size = ((int64_t)n + step - 1) / step * step;
        if (size > INT32_MAX) return 0;
        uint8_t *d = (uint8_t *)realloc(b->data, (size_t)size);
        if (!d) {
            Lib_OutOfMemory = 1;
            return 0;
        }
        // realloc leaves the added tail undefined; clearing it keeps grown bytes zero, as in a new
        // buffer.
        memset(d + b->size, 0, (size_t)(size - b->size));
        b->data = d;
        b->size = (int32_t)size;
        return 1;
    }
    // Handled apart because realloc to size zero may return null, which would read as out of
    // memory.
    if (n == 0) {
        Lib_Free(b->data);
        b->data = nullptr;
        b->size = 0;
        return 1;
    }
    uint8_t *d = (uint8_t *)realloc(b->data, (size_t)n);
    if (!d) {
        Lib_OutOfMemory = 1;
        return 0;
    }
    b->data = d;
    b->size = n;
    return 1;
}

int ByteWriter_Init(ByteWriter *w, ByteBuf *b) {
    w->buf = b;
    w->pos = 0;
    return 1;
}

int32_t ByteWriter_Pos(const ByteWriter *w) {
    return w->pos;
}

uint8_t *ByteWriter_Ptr(const ByteWriter *w) {
    return w->buf && w->buf->data ? w->buf->data + w->pos : nullptr;
}

uint8_t *ByteWriter_Data(const ByteWriter *w) {
    return w->buf ? w->buf->data : nullptr;
}

uint8_t *ByteWriter_Seek(ByteWriter *w, int32_t p) {
    if (!w->buf || p < 0 || p >= w->buf->size) return nullptr;
    w->pos = p;
    return w->buf->data + p;
}

uint8_t *ByteWriter_Skip(ByteWriter *w, int32_t n) {
    // A sum past INT32_MAX becomes -1, which Seek refuses, leaving the cursor where it was.
    return ByteWriter_Seek(w, (int32_t)((int64_t)w->pos + n > INT32_MAX ? -1 : w->pos + n));
}

static int ensure(ByteWriter *w, int32_t n) {
    if (!w->buf || n < 0 || w->pos < 0) return 0;
    // The extra byte keeps the position after the write inside the buffer, since Seek refuses p ==
    // size. At pos 1020 of 1024, writing 4 needs 1025, so the buffer grows and the cursor can
    // reach 1024.
    int64_t need = (int64_t)w->pos + n + 1;
    if (need > INT32_MAX) return 0;
    if (need > w->buf->size && !ByteBuf_Resize(w->buf, (int32_t)need)) return 0;
    return 1;
}

int ByteWriter_Put(ByteWriter *w, const void *bytes, int32_t n) {
    if (!ensure(w, n)) return 0;
    if (n) memcpy(w->buf->data + w->pos, bytes, (size_t)n);
    return 1;
}

int ByteWriter_Write(ByteWriter *w, const void *bytes, int32_t n) {
    if (!ByteWriter_Put(w, bytes, n)) return 0;
    ByteWriter_Skip(w, n);
    return 1;
}

int ByteWriter_Fill(ByteWriter *w, uint8_t value, int32_t n) {
    if (!ensure(w, n)) return 0;
    if (n) memset(w->buf->data + w->pos, value, (size_t)n);
    return 1;
}

int ByteWriter_FillAdvance(ByteWriter *w, uint8_t value, int32_t n) {
    if (!ByteWriter_Fill(w, value, n)) return 0;
    ByteWriter_Skip(w, n);
    return 1;
}

int ByteWriter_WriteU8(ByteWriter *w, uint8_t value) {
    return ByteWriter_Write(w, &value, 1);
}

int ByteWriter_WriteU32(ByteWriter *w, uint32_t value) {
    // Lowest byte first, whatever the machine's order: 0x01020304 is stored as 04 03 02 01.
    uint8_t b[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    return ByteWriter_Write(w, b, 4);
}
