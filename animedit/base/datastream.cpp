// Byte streams over C files and memory blocks.
#include "animedit/base/datastream.h"

#include <cstdlib>
#include <cstring>

#include "animedit/base/lib.h"
#include "engine/support/platform.h"

// Gives C files and memory blocks one reading interface: the kind set at opening decides in later
// calls whether the C library or a cursor moving between start and end does the work. LoadFile
// joins the two by reading a file into a block and handing it to OpenMemory. Failure codes land in
// one variable that the streams share. Success does not reset it, so a code has a meaning only
// right after a call has reported failure.
static int s_lastError = 0;

int DataStream_LastError() {
    return s_lastError;
}

DataStream *DataStream_OpenFile(const char *path, const char *mode) {
    // Text and binary modes are the same here; the "t" of Windows text mode is dropped.
    char m[8];
    size_t n = 0;
    // At most seven mode characters are kept, which leaves room for the terminator; "rt" becomes
    // "r".
    for (const char *p = mode; p && *p && n + 1 < sizeof m; p++)
        if (*p != 't') m[n++] = *p;
    m[n] = 0;
    FILE *f = path ? Platform_FOpen(path, m) : nullptr;
    if (!f) {
        s_lastError = -2;
        return nullptr;
    }
    DataStream *s = (DataStream *)Lib_Calloc(1, sizeof(DataStream));
    if (!s) {
        fclose(f);
        s_lastError = -1;
        return nullptr;
    }
    s->kind = DS_FILE;
    s->file = f;
    return s;
}

DataStream *DataStream_OpenMemory(const void *data, size_t size) {
    DataStream *s = (DataStream *)Lib_Calloc(1, sizeof(DataStream));
    if (!s) {
        s_lastError = -1;
        return nullptr;
    }
    s->kind = DS_MEMORY;
    s->start = s->cursor = (const uint8_t *)data;
    // A null block counts as empty whatever size says, so the first read reports the end of the
    // data.
    s->end = s->start + (data ? size : 0);
    return s;
}

DataStream *DataStream_LoadFile(const char *path) {
    FILE *f = path ? Platform_FOpen(path, "rb") : nullptr;
    if (!f) {
        s_lastError = -2;
        return nullptr;
    }
    // File_Size puts the position back, so the fread below still starts at the first byte.
    long size = File_Size(f);
    if (size < 0) {
        Platform_SetFileError("its size cannot be read");
        fclose(f);
        s_lastError = -5;
        return nullptr;
    }
    // An empty file gets a block too, since Lib_Calloc raises a zero count to 1; null here means a
    // failed allocation.
    uint8_t *block = (uint8_t *)Lib_Calloc((size_t)size, 1);
    if (!block) {
        Platform_SetFileError("out of memory for its %ld bytes", size);
        fclose(f);
        s_lastError = -1;
        return nullptr;
    }
    size_t got = fread(block, 1, (size_t)size, f);
    fclose(f);
    if (got != (size_t)size) {
        Platform_SetFileError("it got shorter while it was read (%zu of %ld bytes)", got, size);
        Lib_Free(block);
        s_lastError = -5;
        return nullptr;
    }
    DataStream *s = DataStream_OpenMemory(block, (size_t)size);
    if (!s) {
        Lib_Free(block);
        return nullptr;
    }
    // From here on Close frees the block; up to this point the failure paths had to do it.
    s->owned = 1;
    return s;
}

int DataStream_Close(DataStream *s) {
    if (!s) return -1;
    if (s->kind == DS_FILE && s->file) fclose(s->file);
    if (s->kind == DS_MEMORY && s->owned) Lib_Free((void *)s->start);
    Lib_Free(s);
    return 0;
}

int DataStream_Getc(DataStream *s) {
    if (!s) return -1;
    if (s->kind == DS_FILE) {
        int c = fgetc(s->file);
        return c == EOF ? -1 : c;
    }
    if (s->kind == DS_MEMORY) {
        // Only an attempt to read past the end sets eof; right after the last byte was returned it
        // is still 0.
        if (s->cursor >= s->end) {
            s->eof = 1;
            return -1;
        }
        return *s->cursor++;
    }
    s_lastError = -10;
    return -1;
}

char *DataStream_Gets(char *buffer, int max, DataStream *s) {
    if (!s || !buffer || max < 1) return nullptr;
    if (s->kind == DS_FILE) {
        if (fgets(buffer, max, s->file)) return buffer;
        s_lastError = ferror(s->file) ? -5 : -4;
        return nullptr;
    }
    if (s->kind != DS_MEMORY) {
        s_lastError = -10;
        return nullptr;
    }
    if (s->cursor >= s->end) {
        s->eof = 1;
        s_lastError = -4;
        return nullptr;
    }
    int n = 0;
    // A memory line ends after the first '\n' or '\r' and keeps it: "a\r\nb" comes out as "a\r",
    // "\n" and "b". With max 4 at most 3 characters are taken, because the terminator needs a
    // place.
    while (n < max - 1 && s->cursor < s->end) {
        char c = (char)*s->cursor++;
        buffer[n++] = c;
        if (c == '\n' || c == '\r') break;
    }
    buffer[n] = 0;
    // Unlike in Getc, eof is set together with the last valid line, not one call later.
    if (s->cursor >= s->end) s->eof = 1;
    return buffer;
}

size_t DataStream_Read(void *buffer, size_t size, size_t count, DataStream *s) {
    if (!s || !buffer || size == 0 || count == 0) return 0;
    if (s->kind == DS_FILE) {
        size_t got = fread(buffer, size, count, s->file);
        if (got < count) s_lastError = ferror(s->file) ? -5 : -4;
        return got;
    }
    if (s->kind != DS_MEMORY) {
        s_lastError = -10;
        return 0;
    }
    size_t left = (size_t)(s->end - s->cursor);
    // Dividing avoids the overflow that size * count could have. With 10 bytes left and size 4,
    // count 2 is served in full; count 3 copies the 10 bytes, uses up the data and returns 2, the
    // number of whole elements.
    if (count <= left / size) {
        memcpy(buffer, s->cursor, size * count);
        s->cursor += size * count;
        return count;
    }
    memcpy(buffer, s->cursor, left);
    s->cursor = s->end;
    s->eof = 1;
    s_lastError = -4;
    return left / size;
}

int DataStream_Eof(DataStream *s) {
    if (!s) return 1;
    if (s->kind == DS_FILE) return feof(s->file) ? 1 : 0;
    if (s->kind == DS_MEMORY) return s->eof;
    return 1;
}

int DataStream_Seek(DataStream *s, long offset, int whence) {
    if (!s) return 1;
    if (s->kind == DS_FILE) {
        int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
        if (fseek(s->file, offset, w) != 0) {
            s_lastError = -6;
            return 1;
        }
        return 0;
    }
    if (s->kind != DS_MEMORY) {
        s_lastError = -10;
        return 1;
    }
    const uint8_t *base = whence == 0 ? s->start : whence == 1 ? s->cursor : s->end;
    long from = (long)(base - s->start);
    long size = (long)(s->end - s->start);
    // The position just past the last byte is allowed. With 10 bytes and the cursor at 4, whence 1
    // accepts offsets from -4 to 6.
    if ((offset < 0 && -offset > from) || (offset > 0 && offset > size - from)) {
        s_lastError = -6;
        return 1;
    }
    s->cursor = s->start + from + offset;
    s->eof = 0;
    return 0;
}

long DataStream_Tell(DataStream *s) {
    if (!s) return -1;
    if (s->kind == DS_FILE) return ftell(s->file);
    if (s->kind == DS_MEMORY) return (long)(s->cursor - s->start);
    return -1;
}

long DataStream_Size(DataStream *s) {
    if (!s) return -1;
    if (s->kind == DS_FILE) return File_Size(s->file);
    if (s->kind == DS_MEMORY) return (long)(s->end - s->start);
    s_lastError = -10;
    return -1;
}

const uint8_t *DataStream_Data(DataStream *s) {
    return s && s->kind == DS_MEMORY ? s->start : nullptr;
}

long DataStream_ReadU16(DataStream *s) {
    int a = DataStream_Getc(s);
    int b = DataStream_Getc(s);
    if (a < 0 || b < 0) return -1;
    return (long)a | ((long)b << 8);
}

long DataStream_ReadU32(DataStream *s) {
    long v = 0;
    // The low byte comes first: 78 56 34 12 gives 0x12345678. When the data ends early, the bytes
    // already read stay consumed.
    for (int k = 0; k < 4; k++) {
        int c = DataStream_Getc(s);
        if (c < 0) return -1;
        v |= (long)c << (8 * k);
    }
    return v;
}
