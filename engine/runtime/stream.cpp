/*
 * Gives one reading interface over three sources: an open file, a block of memory and a zip member
 * inflated whole into memory. The open functions choose the kind, and the read, seek and tell
 * functions then either pass the call to the C library or move a position pointer between start
 * and end. Memory and zip streams share that second path, so they differ mainly in opening and
 * closing. Failures are mostly reported by the return value, with a code left in a shared error
 * variable. The last part wraps a stream as an SDL_RWops so that SDL can read from it.
 */
#include "engine/runtime/stream.h"

#include "engine/runtime/platform.h"
#include "engine/runtime/util.h"

#include <SDL.h>
#include <unzip.h>

#include <sys/stat.h>
#include <zlib.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>

// Holds the code of the latest failure. No success here sets it back to 0, so test a function's
// return value first and read this only after a failure.
std::atomic<int> g_StreamError{0};

namespace {
// Members are inflated whole into memory; a member that claims more than this is refused as
// unreadable rather than attempted.
const unsigned long kMaxMemberSize = 1ul << 30;

// The zero fill matters: a new stream has null pointers, ownsBuffer 0 and atEnd 0, so the open and
// close functions can test these before anything was assigned.
Stream *NewStream(int kind) {
    Stream *s = (Stream *)calloc(1, sizeof(Stream));
    if (!s) {
        SetOutOfMemory();
        g_StreamError = STREAM_ERR_ALLOC;
        return nullptr;
    }
    s->kind = kind;
    return s;
}

bool IsMemoryKind(const Stream *s) {
    return s->kind == STREAM_MEMORY || s->kind == STREAM_ZIP;
}
} // namespace

// A null path or mode counts as a failed open and gives the same error code. The stream takes over
// the FILE, which Stream_Close closes.
Stream *Stream_OpenFile(const char *path, const char *mode) {
    Stream *s = NewStream(STREAM_FILE);
    if (!s) return nullptr;
    s->file = path && mode ? Platform_FOpen(path, mode) : nullptr;
    if (!s->file) {
        free(s);
        g_StreamError = STREAM_ERR_OPEN;
        return nullptr;
    }
    return s;
}

// The bytes are borrowed, not copied: ownsBuffer stays 0, so the caller keeps the block alive
// while the stream is in use and frees it afterwards. A null pointer is accepted only with size 0,
// which gives an empty stream.
Stream *Stream_OpenMemory(const void *data, long size) {
    if (size < 0 || (!data && size > 0)) {
        g_StreamError = STREAM_ERR_ALLOC;
        return nullptr;
    }
    Stream *s = NewStream(STREAM_MEMORY);
    if (!s) return nullptr;
    s->start = (unsigned char *)data;
    s->end = s->start + size;
    s->position = s->start;
    return s;
}

// Reads the whole file at once and returns a memory stream, so the file is already closed when the
// caller gets it.
Stream *Stream_LoadFile(const char *path) {
    FILE *f = path ? Platform_FOpen(path, "rb") : nullptr;
    if (!f) {
        g_StreamError = STREAM_ERR_OPEN;
        return nullptr;
    }
    struct stat st;
    // Stays -1 unless the path is a regular file within the size limit, so directories, pipes and
    // oversized files all end in the read error below.
    long size = -1;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (off_t)kMaxMemberSize)
        size = (long)st.st_size;
    if (size < 0) {
        fclose(f);
        g_StreamError = STREAM_ERR_READ;
        return nullptr;
    }
    // An empty file still gets one byte, because malloc(0) may return null and would look like
    // lack of memory.
    unsigned char *data = (unsigned char *)malloc(size > 0 ? (size_t)size : 1);
    if (!data) {
        fclose(f);
        SetOutOfMemory();
        g_StreamError = STREAM_ERR_ALLOC;
        return nullptr;
    }
    size_t got = size > 0 ? fread(data, 1, (size_t)size, f) : 0;
    fclose(f);
    if (got != (size_t)size) {
        free(data);
        g_StreamError = STREAM_ERR_READ;
        return nullptr;
    }
    Stream *s = Stream_OpenMemory(data, size);
    if (!s) {
        free(data);
        return nullptr;
    }
    // Set only after the stream exists; until then this function frees the data itself on failure.
    // From here on Stream_Close or Stream_FreeBuffer does it.
    s->ownsBuffer = 1;
    return s;
}

// Loads a member into a zip stream that already has its archive open, replacing the member held
// before. The old buffer is let go only once the new one is complete and checked, so a failure
// leaves the stream's pointers as they were. Returns 1 on success, 0 on failure.
int Stream_OpenZipMember(const char *member, Stream *stream) {
    if (!stream || stream->kind != STREAM_ZIP) {
        g_StreamError = STREAM_ERR_KIND;
        return 0;
    }
    unzFile uf = (unzFile)stream->archive;
    // The length limit leaves room for the terminating zero: 255 characters fit in name, 256 do
    // not.
    if (!uf || !member || strlen(member) >= 256) {
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    char name[256];
    size_t i = 0;
    // Zip entries use forward slashes, so a path written with backslashes is converted before the
    // lookup.
    for (; member[i]; ++i)
        name[i] = member[i] == '\\' ? '/' : member[i];
    name[i] = 0;
    // The 2 asks minizip for a comparison that ignores case.
    if (unzLocateFile(uf, name, 2) != UNZ_OK) {
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    if (unzOpenCurrentFile(uf) != UNZ_OK) {
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    unz_file_info info;
    // Sizes are checked against what the method can produce before anything is allocated:
    // deflate expands at most about 1032 times, a stored member is as large as its data.
    if (unzGetCurrentFileInfo(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > kMaxMemberSize ||
        (info.compression_method == 0 && info.uncompressed_size != info.compressed_size) ||
        (info.compression_method == Z_DEFLATED &&
         info.uncompressed_size > info.compressed_size * 1032ul + 1024ul)) {
        unzCloseCurrentFile(uf);
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    // By now the claimed size is plausible: a deflated member of 100 bytes, for instance, may
    // claim at most 100 * 1032 + 1024 = 104224.
    size_t size = (size_t)info.uncompressed_size;
    unsigned char *data = (unsigned char *)calloc(size ? size : 1, 1);
    if (!data) {
        SetOutOfMemory();
        unzCloseCurrentFile(uf);
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    size_t got = 0;
    // Reads until minizip reports the end, not just until the buffer is full. Once got equals
    // size, one more byte is requested into scratch: 0 confirms the end, while a byte shows that
    // the member is longer than it claims.
    for (;;) {
        unsigned char scratch[1];
        unsigned char *dst = got < size ? data + got : scratch;
        unsigned want = got < size ? (unsigned)((size - got) > (1u << 30) ? (1u << 30) : (size - got)) : 1;
        int n = unzReadCurrentFile(uf, dst, want);
        if (n < 0 || (got >= size && n > 0)) {
            // A value that can never equal size marks the failure, so the single test after the
            // loop catches errors, surplus data, short data and a bad checksum alike.
            got = size + 1; // error, or more data than the member claims
            break;
        }
        if (n == 0) break;
        got += (size_t)n;
    }
    // A member whose bytes do not match its checksum is as unreadable as a missing one.
    if (got == size && crc32(0L, data, (uInt)size) != info.crc) got = size + 1;
    if (got != size) {
        free(data);
        unzCloseCurrentFile(uf);
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    // The first load on a new stream skips this, since ownsBuffer is still 0.
    if (stream->ownsBuffer) free(stream->start);
    stream->start = data;
    stream->position = data;
    stream->end = data + size;
    stream->ownsBuffer = 1;
    stream->atEnd = 0;
    return 1;
}

// On success the stream owns the archive handle and keeps it open, so Stream_OpenZipMember can
// load further members through it.
Stream *Stream_OpenZip(const char *archivePath, const char *member) {
    Stream *s = NewStream(STREAM_ZIP);
    if (!s) return nullptr;
    char resolved[4096];
    unzFile uf = nullptr;
    if (archivePath && Platform_ResolvePath(archivePath, resolved, sizeof resolved)) uf = unzOpen(resolved);
    if (!uf) {
        free(s);
        g_StreamError = STREAM_ERR_OPEN;
        return nullptr;
    }
    s->archive = uf;
    // The member function has already set the error code, so only the handle and the stream are
    // released here.
    if (!Stream_OpenZipMember(member, s)) {
        unzClose(uf);
        free(s);
        return nullptr;
    }
    return s;
}

// Drops the current member but keeps the archive open for another one. With all three pointers
// null, reads find no data and report the end. Returns 0 if the stream is not an open zip or
// minizip reports an error on closing.
int Stream_CloseZipMember(Stream *stream) {
    if (!stream || stream->kind != STREAM_ZIP || !stream->archive) return 0;
    int ok = unzCloseCurrentFile((unzFile)stream->archive) == UNZ_OK;
    if (stream->ownsBuffer) free(stream->start);
    stream->start = stream->end = stream->position = nullptr;
    stream->ownsBuffer = 0;
    return ok;
}

// Frees the data early while the stream itself lives on; pointers obtained from Stream_Data become
// invalid. Borrowed memory is left alone.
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
        if (stream->archive) {
            // A non-null start tells that a member is still loaded. It must be closed before its
            // archive.
            if (stream->start) unzCloseCurrentFile((unzFile)stream->archive);
            unzClose((unzFile)stream->archive);
        }
        if (stream->ownsBuffer) free(stream->start);
        break;
    default:
        break;
    }
    free(stream);
    return 0;
}

// Returns 0 to 255, or -1 at the end, so a byte 0xFF is not mistaken for the end. As with feof,
// atEnd is set by a read that finds nothing left, not by taking the last byte.
int Stream_Getc(Stream *stream) {
    if (!stream) return -1;
    if (stream->kind == STREAM_FILE) return fgetc(stream->file);
    if (!IsMemoryKind(stream)) return -1;
    if (stream->position >= stream->end) {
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
    // Memory lines end after '\n' or '\r', and the terminator is kept. So "a\r\nb" comes back as
    // three lines: "a\r", "\n" and "b".
    int n = 0;
    while (n < size - 1) {
        if (stream->position >= stream->end) {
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
    if (itemSize == 0 || count == 0) return 0;
    size_t left = (size_t)(stream->end - stream->position);
    // Dividing instead of multiplying keeps a huge itemSize * count from overflowing and passing
    // the check.
    if (count <= left / itemSize) {
        memcpy(destination, stream->position, itemSize * count);
        stream->position += itemSize * count;
        return count;
    }
    // Too few bytes: the rest is copied, but only whole items are counted. With 10 bytes left, a
    // request for 3 items of 4 bytes copies 10, returns 2 and leaves the position at the end.
    if (left) memcpy(destination, stream->position, left);
    stream->position = stream->end;
    stream->atEnd = 1;
    g_StreamError = STREAM_ERR_END;
    return left / itemSize;
}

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

// Low byte first: the bytes 34 12 (hex) give 0x1234. If the second byte is missing, out is
// untouched but the first byte has been consumed.
int Stream_ReadU16(Stream *stream, uint16_t *out) {
    int a = Stream_Getc(stream);
    if (a < 0) return -1;
    int b = Stream_Getc(stream);
    if (b < 0) return -1;
    *out = (uint16_t)(a | (b << 8));
    return 0;
}

int Stream_ReadU32(Stream *stream, uint32_t *out) {
    // Collected in a local, so out changes only when all four bytes were read.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        int c = Stream_Getc(stream);
        if (c < 0) return -1;
        v |= (uint32_t)c << (8 * i);
    }
    *out = v;
    return 0;
}

// Origin is 0 for the start, 1 for the current position and 2 for the end. Returns 0 on success
// and nonzero on failure.
int Stream_Seek(Stream *stream, long offset, int origin) {
    if (!stream) {
        g_StreamError = STREAM_ERR_KIND;
        return 1;
    }
    if (stream->kind == STREAM_FILE) {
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
    // Cleared before the checks, so even a seek that is then refused resets the end flag.
    stream->atEnd = 0;
    long size = (long)(stream->end - stream->start);
    long pos = (long)(stream->position - stream->start);
    // Base is the origin as a distance from start, and the target must lie within 0 to size, the
    // end included. With base 40, offset -40 passes (39 >= 40 is false) and -41 is refused. Adding
    // 1 before negating keeps the smallest long from overflowing.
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
    stream->position = stream->start + (base + offset);
    return 0;
}

long Stream_Tell(Stream *stream) {
    if (!stream) return -1;
    if (stream->kind == STREAM_FILE) return ftell(stream->file);
    if (IsMemoryKind(stream)) return (long)(stream->position - stream->start);
    return -1;
}

// Measures by seeking to the end and back, so the position is kept but the end flag is cleared.
long Stream_Size(Stream *stream) {
    if (!stream) {
        g_StreamError = STREAM_ERR_KIND;
        return -1;
    }
    long here = Stream_Tell(stream);
    if (here < 0 || Stream_Seek(stream, 0, 2) != 0) {
        // Stream_Tell sets no error code, so it is chosen here; a failed Stream_Seek has already
        // set its own.
        if (here < 0) g_StreamError = stream->kind == STREAM_FILE ? STREAM_ERR_SEEK : STREAM_ERR_KIND;
        return -1;
    }
    long size = Stream_Tell(stream);
    if (Stream_Seek(stream, here, 0) != 0) return -1;
    return size;
}

// Points to the first byte, not the current position. The stream keeps ownership, and the result
// is null once the buffer was released.
unsigned char *Stream_Data(Stream *stream) {
    if (!stream || !IsMemoryKind(stream)) return nullptr;
    return stream->start;
}

// ---- SDL adapter ---------------------------------------------------------------------------

namespace {
// State behind an SDL_RWops; it borrows the stream, which must outlive the adapter.
struct StreamRW {
    Stream *stream;
    long origin;    // memory streams: stream position when the adapter was made
    long available; // bytes from the origin to the end
};

const Uint32 kStreamRWType = 0x54524b31;

// For memory streams SDL sees the origin as offset 0: with origin 100, a seek to 20 moves the
// stream to 120 and returns 20. Positions before the origin and seeks from the end are refused.
// File streams use the file's own offsets.
int SDLCALL StreamRW_Seek(SDL_RWops *ctx, int offset, int whence) {
    StreamRW *a = (StreamRW *)ctx->hidden.unknown.data1;
    Stream *s = a->stream;
    if (s->kind == STREAM_FILE) {
        if (Stream_Seek(s, offset, whence) != 0) return -1;
        return (int)Stream_Tell(s);
    }
    long pos = Stream_Tell(s);
    long target;
    if (whence == 0) {
        if (offset < 0) return -1;
        target = a->origin + offset;
    } else if (whence == 1) {
        target = pos + offset;
        if (target < a->origin) return -1;
    } else {
        return -1;
    }
    if (Stream_Seek(s, target, 0) != 0) return -1;
    return (int)(Stream_Tell(s) - a->origin);
}

int SDLCALL StreamRW_Read(SDL_RWops *ctx, void *ptr, int size, int maxnum) {
    StreamRW *a = (StreamRW *)ctx->hidden.unknown.data1;
    if (size <= 0 || maxnum <= 0) return 0;
    return (int)Stream_Read(ptr, (size_t)size, (size_t)maxnum, a->stream);
}

int SDLCALL StreamRW_Write(SDL_RWops *, const void *, int, int) {
    return -1;
}

// Frees the adapter only; the stream stays open and the caller still has to close it.
int SDLCALL StreamRW_Close(SDL_RWops *ctx) {
    if (!ctx) return 0;
    free(ctx->hidden.unknown.data1);
    SDL_FreeRW(ctx);
    return 0;
}
} // namespace

// Reads through the adapter move the stream's own position, so both share one cursor. Zip streams
// are refused.
SDL_RWops *Stream_ToRWops(Stream *stream) {
    if (!stream || (stream->kind != STREAM_FILE && stream->kind != STREAM_MEMORY)) return nullptr;
    StreamRW *a = (StreamRW *)calloc(1, sizeof(StreamRW));
    if (!a) {
        SetOutOfMemory();
        return nullptr;
    }
    SDL_RWops *rw = SDL_AllocRW();
    if (!rw) {
        free(a);
        return nullptr;
    }
    a->stream = stream;
    // Fixes the current position as SDL's start, so data already read, such as a header, stays out
    // of its reach.
    if (stream->kind == STREAM_MEMORY) {
        a->origin = (long)(stream->position - stream->start);
        a->available = (long)(stream->end - stream->position);
    }
    rw->seek = StreamRW_Seek;
    rw->read = StreamRW_Read;
    rw->write = StreamRW_Write;
    rw->close = StreamRW_Close;
    rw->type = kStreamRWType;
    rw->hidden.unknown.data1 = a;
    return rw;
}

// Lets SDL work on the FILE or the memory itself, without the adapter. The 0 tells SDL not to
// close the FILE. For memory, SDL keeps its own cursor over the remaining bytes, so the stream's
// position does not move, and the buffer must outlive the result.
SDL_RWops *Stream_ToRWopsDirect(Stream *stream) {
    if (!stream) return nullptr;
    if (stream->kind == STREAM_FILE) return SDL_RWFromFP(stream->file, 0);
    if (stream->kind == STREAM_MEMORY) {
        long left = (long)(stream->end - stream->position);
        // SDL takes the size as an int, so a larger remainder is refused rather than cut short.
        if (left > INT_MAX) return nullptr;
        return SDL_RWFromMem(stream->position, (int)left);
    }
    return nullptr;
}
