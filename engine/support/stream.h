// Streams: the one byte-stream type through which the engine and the tools read data files:
// a file on disk (kind 1), a block of memory (kind 2) or one member of a zip archive read whole
// into memory (kind 3). Also little-endian integer readers and one process-wide stream error
// code. Zip members are opened through stream_zip.h (its own library, with minizip and zlib);
// the SDL adapter lives with the sound code that lends streams to SDL (engine/audio/streamrw.h).
//
// Files and archives are opened through the platform path resolver ('\' separators, any case).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <atomic>

enum { STREAM_FILE = 1, STREAM_MEMORY = 2, STREAM_ZIP = 3 };

// Stream error codes: the latest failure; successes leave the code as it is. One value for the
// whole process (atomic: the loader and music threads open streams too), so a code read after a
// failure is meaningful only while no other thread opens streams.
enum {
    STREAM_ERR_ALLOC = -1,  // the stream record could not be allocated
    STREAM_ERR_OPEN = -2,   // the file or the zip archive cannot be opened
    STREAM_ERR_MEMBER = -3, // zip member missing, name of 256+ characters, or unreadable
    STREAM_ERR_END = -4,    // end of data before the request was satisfied
    STREAM_ERR_READ = -5,   // read error of the file
    STREAM_ERR_SEEK = -6,   // seek failed or the target lies outside the data
    STREAM_ERR_KIND = -10   // operation not possible on this kind of stream
};
extern std::atomic<int> g_StreamError;

struct Stream {
    int32_t kind;            // STREAM_FILE, STREAM_MEMORY, STREAM_ZIP
    FILE *file;              // kind 1
    void *archive;           // kind 3: minizip unzFile
    unsigned char *start;    // kinds 2, 3: first byte
    unsigned char *end;      // one past the last byte
    unsigned char *position; // next byte to read, start <= position <= end
    int32_t ownsBuffer;      // 1: closing frees start..end
    int32_t atEnd;           // kinds 2, 3: set by a read that meets the end, cleared by seeks
    // Kind 3: closes the member and the archive; set by the zip opener, called by Stream_Close.
    void (*closeArchive)(Stream *stream);
};

// Opening and closing.
// A zero-filled stream record of the kind, or null with -1 (for the openers of other kinds).
Stream *Stream_New(int kind);
Stream *Stream_OpenFile(const char *path, const char *mode);
// Over a block the caller owns (set ownsBuffer = 1 right after to hand it over).
Stream *Stream_OpenMemory(const void *data, long size);
// The descriptor of the regular file at path, opened through the platform's check of what it
// opens (Platform_OpenForReading), and its size; -1 with the stream error STREAM_ERR_OPEN when it
// cannot be opened, Platform_FileError saying why.
int Stream_OpenDescriptor(const char *path, int64_t *size);
// The whole file (mode "rb") in an owned memory stream; null with -2, -1 or -5.
Stream *Stream_LoadFile(const char *path);
// The file read as Stream_LoadFile reads it (one open, one look at the file, its reads: no stdio
// stream on top) when a whole read takes it; a larger file, opened the same way, becomes a file
// stream over that descriptor (read piece by piece, as Stream_OpenFile gives it). Null with -2,
// -1 or -5, Platform_FileError saying why.
Stream *Stream_OpenWhole(const char *path);
// Frees an owned block and empties the data range.
void Stream_FreeBuffer(Stream *stream);
// Closes and frees the stream; 0, or -1 for null.
int Stream_Close(Stream *stream);

// Reading.
int Stream_Getc(Stream *stream); // 0..255, or -1 at the end
// One line including its line feed (memory and zip: also a carriage return ends a line), at
// most size - 1 characters, terminated; null at the end (-4), on a read error (-5) or for an
// unknown kind (-10).
char *Stream_Gets(char *buffer, int size, Stream *stream);
// Whole items read; a short read copies every remaining byte and sets -4 (or -5).
size_t Stream_Read(void *destination, size_t itemSize, size_t count, Stream *stream);
int Stream_Eof(Stream *stream);
// 0 and the value, or -1 when a byte is missing (bytes read stay consumed).
int Stream_ReadU8(Stream *stream, uint8_t *out);
int Stream_ReadU16(Stream *stream, uint16_t *out);
int Stream_ReadU32(Stream *stream, uint32_t *out);

// Positioning. origin 0 start, 1 current, 2 end. 0 on success; memory/zip targets must lie in
// start..end (the end included), else 1 with -6; unknown origin or kind: 1 with -10.
int Stream_Seek(Stream *stream, long offset, int origin);
long Stream_Tell(Stream *stream);
// Total size in bytes (-1 with -6 or -10 when it cannot be found); the position is kept.
long Stream_Size(Stream *stream);
// First byte of a memory or zip stream's data (null for other kinds).
unsigned char *Stream_Data(Stream *stream);
