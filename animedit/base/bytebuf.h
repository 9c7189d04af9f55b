// Growable byte buffers and their writers.
#ifndef TK_ANIMEDIT_BASE_BYTEBUF_H
#define TK_ANIMEDIT_BASE_BYTEBUF_H

#include <cstdint>

// A byte block described by a size, a step and a data pointer, together with a writer that pairs
// such a block with its own 32-bit position. The writer refers to the block through a pointer
// instead of holding a copy, so two writers can work on one ByteBuf at different positions, and
// the ByteBuf has to outlive both.
struct ByteBuf {
    int32_t size;
    int32_t step; // 1024 at creation
    uint8_t *data;
};

struct ByteWriter {
    ByteBuf *buf;
    int32_t pos;
};

ByteBuf *ByteBuf_Create(int32_t size);
void ByteBuf_Free(ByteBuf *buf);
uint8_t *ByteBuf_Detach(ByteBuf *buf);
void ByteBuf_SetStep(ByteBuf *buf, int32_t n);
int ByteBuf_Resize(ByteBuf *buf, int32_t n);

int ByteWriter_Init(ByteWriter *w, ByteBuf *buf);
int32_t ByteWriter_Pos(const ByteWriter *w);
uint8_t *ByteWriter_Ptr(const ByteWriter *w);
uint8_t *ByteWriter_Data(const ByteWriter *w);
uint8_t *ByteWriter_Seek(ByteWriter *w, int32_t p);
uint8_t *ByteWriter_Skip(ByteWriter *w, int32_t n);
int ByteWriter_Put(ByteWriter *w, const void *bytes, int32_t n);
int ByteWriter_Write(ByteWriter *w, const void *bytes, int32_t n);
int ByteWriter_Fill(ByteWriter *w, uint8_t value, int32_t n);
int ByteWriter_FillAdvance(ByteWriter *w, uint8_t value, int32_t n);
int ByteWriter_WriteU8(ByteWriter *w, uint8_t value);
int ByteWriter_WriteU32(ByteWriter *w, uint32_t value);

#endif
