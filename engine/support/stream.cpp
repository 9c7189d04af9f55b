/*
 * Gives files, memory blocks and zip members one reading interface, with each call branching on
 * the record's kind. File streams pass their work on to stdio, while memory and zip streams share
 * one path that moves a position pointer between start and end. Whole-file loading opens a
 * descriptor, reads it into a malloc'd block and wraps that block as a memory stream that owns it.
 * Most failures leave a code in g_StreamError, but running out of data in the single-byte and
 * integer readers shows only in their return value. A stream ends with Stream_Close, which frees
 * the record and whatever it owns.
 */
#include "engine/support/stream.h"

#include "engine/support/platform.h"
#include "engine/support/util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

std::atomic<int> g_StreamError{0};

// A file loaded whole into memory, like a zip member, is refused beyond this size.
static const unsigned long kMaxMemberSize = 1ul << 30;

// The zero fill matters: the openers set only the fields they need and rely on ownsBuffer, atEnd
// and the pointers starting at zero. The error is already set when this returns null, so callers
// just pass the null on.
Stream *Stream_New(int kind) {
    Stream *s = (Stream *)calloc(1, sizeof(Stream));
    if (!s) {
        SetOutOfMemory();
        g_StreamError = STREAM_ERR_ALLOC;
        return nullptr;
    }
    s->kind = kind;
    return s;
}

namespace {
bool IsMemoryKind(const Stream *s) {
    return s->kind == STREAM_MEMORY || s->kind == STREAM_ZIP;
}
} // namespace

// A null path or mode counts as a failed open. The record is made first, so it has to be freed
// when the open fails.
Stream *Stream_OpenFile(const char *path, const char *mode) {
    Stream *s = Stream_New(STREAM_FILE);
    if (!s) return nullptr;
    s->file = path && mode ? Platform_FOpen(path, mode) : nullptr;
    if (!s->file) {
        free(s);
        g_StreamError = STREAM_ERR_OPEN;
        return nullptr;
    }
    return s;
}

// Null data is accepted with size 0: all three pointers are then equal and the first read meets
// the end. ownsBuffer stays 0, so closing leaves the block to the caller.
Stream *Stream_OpenMemory(const void *data, long size) {
    if (size < 0 || (!data && size > 0)) {
        g_StreamError = STREAM_ERR_ALLOC;
        return nullptr;
    }
    Stream *s = Stream_New(STREAM_MEMORY);
    if (!s) return nullptr;
    s->start = (unsigned char *)data;
    s->end = s->start + size;
    s->position = s->start;
    return s;
}

namespace {

// The descriptor of a regular file of size bytes, read straight into an owned memory stream
// and closed.
Stream *LoadOpened(int fd, int64_t size) {
    // Tested in 64 bits before size is narrowed to size_t or long below. The message shows the
    // limit in MB: 2^30 >> 20 is 1024. The descriptor belongs to this function, so each way out
    // closes it.
    if (size > (int64_t)kMaxMemberSize) {
        Platform_SetFileError("too large: %lld bytes, more than the %lu MB a file read whole may hold",
                              (long long)size, kMaxMemberSize >> 20);
        close(fd);
        g_StreamError = STREAM_ERR_READ;
        return nullptr;
    }
    // An empty file still asks for one byte, because malloc(0) may return null and would look like
    // a lack of memory.
    unsigned char *data = (unsigned char *)malloc(size > 0 ? (size_t)size : 1);
    if (!data) {
        close(fd);
        SetOutOfMemory();
        Platform_SetFileError("out of memory for its %ld bytes", (long)size);
        g_StreamError = STREAM_ERR_ALLOC;
        return nullptr;
    }
    size_t got = 0;
    int why = 0;
    // read may deliver less than was asked, so it is repeated until the block is full. A signal
    // before any data (EINTR) just retries. A return of 0 means the file ended early and leaves
    // why at 0, which selects the "got shorter" message.
    while (got < (size_t)size) {
        const ssize_t n = read(fd, data + got, (size_t)size - got);
        if (n > 0) {
            got += (size_t)n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // errno is kept here because the close and free below may change it.
            why = n < 0 ? errno : 0;
            break;
        }
    }
    close(fd);
    if (got != (size_t)size) {
        free(data);
        if (why)
            Platform_SetFileError("%s", strerror(why));
        else
            Platform_SetFileError("it got shorter while it was read (%zu of %ld bytes)", got, (long)size);
        g_StreamError = STREAM_ERR_READ;
        return nullptr;
    }
    // Until ownsBuffer is set the stream does not own the block, so a failure here must free data
    // directly. The error code was already set by the call.
    Stream *s = Stream_OpenMemory(data, (long)size);
    if (!s) {
        free(data);
        return nullptr;
    }
    s->ownsBuffer = 1;
    return s;
}

} // namespace

int Stream_OpenDescriptor(const char *path, int64_t *size) {
    const int fd = path ? Platform_OpenForReading(path, size) : -1;
    if (fd < 0) g_StreamError = STREAM_ERR_OPEN;
    return fd;
}

Stream *Stream_LoadFile(const char *path) {
    // The descriptor, read straight into the block: one open, one look at the file, its reads.
    int64_t size = -1;
    const int fd = Stream_OpenDescriptor(path, &size);
    return fd < 0 ? nullptr : LoadOpened(fd, size);
}

Stream *Stream_OpenWhole(const char *path) {
    int64_t size = -1;
    const int fd = Stream_OpenDescriptor(path, &size);
    if (fd < 0) return nullptr;
    // A file of exactly 2^30 bytes is still loaded whole; one byte more takes the stdio path
    // below.
    if (size <= (int64_t)kMaxMemberSize) return LoadOpened(fd, size);
    Stream *s = Stream_New(STREAM_FILE);
    if (!s) {
        close(fd);
        return nullptr;
    }
    // After success the FILE owns the descriptor and fclose closes it. After a failure the
    // descriptor is still ours and is closed by hand, with errno saved first.
    s->file = fdopen(fd, "rb");
    if (!s->file) {
        const int why = errno;
        close(fd);
        free(s);
        Platform_SetFileError("%s", strerror(why));
        g_StreamError = STREAM_ERR_OPEN;
        return nullptr;
    }
    return s;
}

// A borrowed block is left alone and stays readable. After an owned one is freed the three
// pointers are equal, so later reads report the end and Stream_Close has nothing left to free.
void Stream_FreeBuffer(Stream *stream) {
    if (!stream || !stream->ownsBuffer) return;
    free(stream->start);
    stream->start = stream->end = stream->position = nullptr;
    stream->ownsBuffer = 0;
}

int Stream_Close(Stream *stream) {
    if (!stream) return -1;
    switch (stream->kind) {
    case STREAM_FILE:
        if (stream->file) fclose(stream->file);
        break;
    case STREAM_MEMORY:
        if (stream->ownsBuffer) free(stream->start);
        break;
    case STREAM_ZIP:
        // The callback receives the stream itself, so it must run before the record is freed.
        if (stream->archive && stream->closeArchive) stream->closeArchive(stream);
        if (stream->ownsBuffer) free(stream->start);
        break;
    default:
        break;
    }
    free(stream);
    return 0;
}

// Bytes come back as unsigned values, so 0xFF reads as 255 and cannot be confused with the -1 for
// the end.
int Stream_Getc(Stream *stream) {
    if (!stream) return -1;
    if (stream->kind == STREAM_FILE) return fgetc(stream->file);
    if (!IsMemoryKind(stream)) return -1;
    if (stream->position >= stream->end) {
        // Set only when a read finds nothing left, as feof behaves: taking the last byte leaves it
        // 0.
        stream->atEnd = 1;
        return -1;
    }
    return *stream->position++;
}

char *Stream_Gets(char *buffer, int size, Stream *stream) {
    if (!stream || !buffer || size <= 0) {
        g_StreamError = STREAM_ERR_KIND;
        return nullptr;
    }
    if (stream->kind == STREAM_FILE) {
        if (fgets(buffer, size, stream->file)) return buffer;
        g_StreamError = ferror(stream->file) ? STREAM_ERR_READ : STREAM_ERR_END;
        return nullptr;
    }
    if (!IsMemoryKind(stream)) {
        g_StreamError = STREAM_ERR_KIND;
        return nullptr;
    }
    if (stream->position >= stream->end) {
        stream->atEnd = 1;
        g_StreamError = STREAM_ERR_END;
        return nullptr;
    }
    int n = 0;
    // One place is kept for the terminator, so a size of 1 yields an empty string. With "ab\r\n"
    // the first call gives "ab\r" and the next gives "\n" alone.
    while (n < size - 1) {
        if (stream->position >= stream->end) {
            // A last line without a line ending is still returned, with no error code; the next
            // call returns null.
            stream->atEnd = 1;
            break;
        }
        char c = (char)*stream->position++;
        buffer[n++] = c;
        if (c == '\n' || c == '\r') break;
    }
    buffer[n] = 0;
    return buffer;
}

size_t Stream_Read(void *destination, size_t itemSize, size_t count, Stream *stream) {
    if (!stream) {
        g_StreamError = STREAM_ERR_KIND;
        return 0;
    }
    if (stream->kind == STREAM_FILE) {
        size_t n = fread(destination, itemSize, count, stream->file);
        if (n < count) g_StreamError = ferror(stream->file) ? STREAM_ERR_READ : STREAM_ERR_END;
        return n;
    }
    if (!IsMemoryKind(stream)) {
        g_StreamError = STREAM_ERR_KIND;
        return 0;
    }
    // Also keeps the division below from dividing by zero.
    if (itemSize == 0 || count == 0) return 0;
    size_t left = (size_t)(stream->end - stream->position);
    // Dividing instead of multiplying avoids overflow in itemSize * count. With 10 bytes left, 3
    // items of 4 do not fit (10 / 4 is 2): all 10 bytes are copied, the position goes to the end
    // and 2 is returned.
    if (count <= left / itemSize) {
        memcpy(destination, stream->position, itemSize * count);
        stream->position += itemSize * count;
        return count;
    }
    if (left) memcpy(destination, stream->position, left);
    stream->position = stream->end;
    stream->atEnd = 1;
    g_StreamError = STREAM_ERR_END;
    return left / itemSize;
}

// A null stream or unknown kind counts as ended, so a loop that reads until the end stops.
int Stream_Eof(Stream *stream) {
    if (!stream) return 1;
    if (stream->kind == STREAM_FILE) return feof(stream->file) != 0;
    if (IsMemoryKind(stream)) return stream->atEnd;
    return 1;
}

int Stream_ReadU8(Stream *stream, uint8_t *out) {
    int c = Stream_Getc(stream);
    if (c < 0) return -1;
    *out = (uint8_t)c;
    return 0;
}

// The low byte comes first: 34 12 gives 0x1234. On failure *out is not written.
int Stream_ReadU16(Stream *stream, uint16_t *out) {
    int a = Stream_Getc(stream);
    if (a < 0) return -1;
    int b = Stream_Getc(stream);
    if (b < 0) return -1;
    *out = (uint16_t)(a | (b << 8));
    return 0;
}

int Stream_ReadU32(Stream *stream, uint32_t *out) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        int c = Stream_Getc(stream);
        if (c < 0) return -1;
        // The cast comes before the shift because a byte of 0x80 or more shifted by 24 would not
        // fit a signed int.
        v |= (uint32_t)c << (8 * i);
    }
    *out = v;
    return 0;
}

int Stream_Seek(Stream *stream, long offset, int origin) {
    if (!stream) {
        g_StreamError = STREAM_ERR_KIND;
        return 1;
    }
    if (stream->kind == STREAM_FILE) {
        // Maps the interface's own 0, 1 and 2 to the stdio constants; -1 marks an unknown origin.
        int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
        if (whence < 0) {
            g_StreamError = STREAM_ERR_KIND;
            return 1;
        }
        int r = fseek(stream->file, offset, whence);
        if (r != 0) g_StreamError = STREAM_ERR_SEEK;
        return r;
    }
    if (!IsMemoryKind(stream)) {
        g_StreamError = STREAM_ERR_KIND;
        return 1;
    }
    // Cleared before the checks, so a refused seek also resets the end flag, though the position
    // stays.
    stream->atEnd = 0;
    long size = (long)(stream->end - stream->start);
    long pos = (long)(stream->position - stream->start);
    long base;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = pos;
        break;
    case 2:
        base = size;
        break;
    default:
        g_StreamError = STREAM_ERR_KIND;
        return 1;
    }
    // Bounds first, without forming an out-of-range pointer.
    if ((offset < 0 && -(offset + 1) >= base) || (offset > 0 && offset > size - base)) {
        g_StreamError = STREAM_ERR_SEEK;
        return 1;
    }
    // With 10 bytes and the position at 3, an offset of -3 from the current place lands on 0 and
    // -4 is refused. Offset 0 from the end gives position 10, where the next read meets the end.
    stream->position = stream->start + (base + offset);
    return 0;
}

long Stream_Tell(Stream *stream) {
    if (!stream) return -1;
    if (stream->kind == STREAM_FILE) return ftell(stream->file);
    if (IsMemoryKind(stream)) return (long)(stream->position - stream->start);
    return -1;
}

long Stream_Size(Stream *stream) {
    if (!stream) {
        g_StreamError = STREAM_ERR_KIND;
        return -1;
    }
    // A regular file's size is its status's: no seeks, and the read buffer stays as it is.
    struct stat st;
    if (stream->kind == STREAM_FILE && stream->file && fstat(fileno(stream->file), &st) == 0 &&
        S_ISREG(st.st_mode))
        return (long)st.st_size;
    // Memory and zip streams, and files that are not regular, are measured by seeking to the end
    // and back.
    long here = Stream_Tell(stream);
    if (here < 0 || Stream_Seek(stream, 0, 2) != 0) {
        // Stream_Tell sets no error code, so it is set here; a failed seek has already set its
        // own.
        if (here < 0) g_StreamError = stream->kind == STREAM_FILE ? STREAM_ERR_SEEK : STREAM_ERR_KIND;
        return -1;
    }
    long size = Stream_Tell(stream);
    if (Stream_Seek(stream, here, 0) != 0) return -1;
    return size;
}

// The pointer is borrowed: for an owned block it is valid only until Stream_FreeBuffer or
// Stream_Close.
unsigned char *Stream_Data(Stream *stream) {
    if (!stream || !IsMemoryKind(stream)) return nullptr;
    return stream->start;
}
