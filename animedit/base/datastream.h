// Byte streams over C files (kind 1) and memory blocks (kind 2), with one global code
// for the last error: -1 out of memory, -2 cannot open, -4 end of data, -5 read error,
// -6 seek outside the data, -10 operation on a stream of the wrong kind.
#ifndef TK_ANIMEDIT_BASE_DATASTREAM_H
#define TK_ANIMEDIT_BASE_DATASTREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum { DS_FILE = 1, DS_MEMORY = 2 };

struct DataStream {
    int32_t kind;
    FILE *file;
    const uint8_t *start, *end, *cursor;
    int32_t owned; // the memory block is freed with the stream
    int32_t eof;
};

DataStream *DataStream_OpenFile(const char *path, const char *mode);
DataStream *DataStream_OpenMemory(const void *data, size_t size);
// Reads the whole file into a block that the stream owns.
DataStream *DataStream_LoadFile(const char *path);
int DataStream_Close(DataStream *s);
int DataStream_Getc(DataStream *s);
char *DataStream_Gets(char *buffer, int max, DataStream *s);
size_t DataStream_Read(void *buffer, size_t size, size_t count, DataStream *s);
int DataStream_Eof(DataStream *s);
int DataStream_Seek(DataStream *s, long offset, int whence);
long DataStream_Tell(DataStream *s);
long DataStream_Size(DataStream *s);
const uint8_t *DataStream_Data(DataStream *s);
long DataStream_ReadU16(DataStream *s);
long DataStream_ReadU32(DataStream *s);
// A little-endian 32-bit word of a byte buffer.
inline uint32_t DataStream_U32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
int DataStream_LastError();

#endif
