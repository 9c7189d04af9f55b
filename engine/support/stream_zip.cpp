// Zip members as streams (kind 3): the one part of the streams that needs minizip and zlib,
// in its own library so that programs without zip archives do not link them.
#include "engine/support/stream_zip.h"

#include <unzip.h>
#include <zlib.h>

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string.h>

#include "engine/support/platform.h"
#include "engine/support/util.h"

namespace {
// Members are inflated whole into memory; a member that claims more than this is refused as
// unreadable rather than attempted. (A text member is refused beyond the text reader's own
// bound as it is parsed.)
const unsigned long kMaxMemberSize = 256ul << 20;

// Stream_Close's step for a zip stream: closes the open member and the archive.
void CloseArchive(Stream *stream) {
    if (stream->start) unzCloseCurrentFile((unzFile)stream->archive);
    unzClose((unzFile)stream->archive);
}
} // namespace

int Stream_OpenZipMember(const char *member, Stream *stream) {
    if (!stream || stream->kind != STREAM_ZIP) {
        g_StreamError = STREAM_ERR_KIND;
        return 0;
    }
    unzFile uf = (unzFile)stream->archive;
    if (!uf || !member || strlen(member) >= 256) {
        Platform_SetFileError("%s", member ? "a member name of 256 characters or more" : "no member name");
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    char name[256];
    size_t i = 0;
    for (; member[i]; ++i)
        name[i] = member[i] == '\\' ? '/' : member[i];
    name[i] = 0;
    if (unzLocateFile(uf, name, 2) != UNZ_OK) {
        Platform_SetFileError("no such member in the zip archive");
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    if (unzOpenCurrentFile(uf) != UNZ_OK) {
        Platform_SetFileError("the zip member cannot be opened (damaged or of an unknown method)");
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
        if (info.uncompressed_size > kMaxMemberSize)
            Platform_SetFileError(
                "too large: a zip member of %lu bytes, more than the %lu MB a member may hold",
                (unsigned long)info.uncompressed_size, kMaxMemberSize >> 20);
        else
            Platform_SetFileError(
                "the zip member announces %lu bytes, more than its %lu packed bytes can hold",
                (unsigned long)info.uncompressed_size, (unsigned long)info.compressed_size);
        unzCloseCurrentFile(uf);
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    size_t size = (size_t)info.uncompressed_size;
    unsigned char *data = (unsigned char *)calloc(size ? size : 1, 1);
    if (!data) {
        SetOutOfMemory();
        Platform_SetFileError("out of memory for the zip member's %zu bytes", size);
        unzCloseCurrentFile(uf);
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    size_t got = 0;
    for (;;) {
        unsigned char scratch[1];
        unsigned char *dst = got < size ? data + got : scratch;
        unsigned want = got < size ? (unsigned)((size - got) > (1u << 30) ? (1u << 30) : (size - got)) : 1;
        int n = unzReadCurrentFile(uf, dst, want);
        if (n < 0 || (got >= size && n > 0)) {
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
        Platform_SetFileError("the zip member is damaged (its bytes do not match its size or checksum)");
        g_StreamError = STREAM_ERR_MEMBER;
        return 0;
    }
    Platform_ClearFileError();
    if (stream->ownsBuffer) free(stream->start);
    stream->start = data;
    stream->position = data;
    stream->end = data + size;
    stream->ownsBuffer = 1;
    stream->atEnd = 0;
    return 1;
}

Stream *Stream_OpenZip(const char *archivePath, const char *member) {
    Stream *s = Stream_New(STREAM_ZIP);
    if (!s) return nullptr;
    char resolved[4096];
    unzFile uf = nullptr;
    // minizip opens the archive itself: only a regular file is handed to it (a FIFO would block).
    if (archivePath && Platform_ResolvePath(archivePath, resolved, sizeof resolved)) {
        struct stat st;
        if (stat(resolved, &st) != 0)
            Platform_SetFileError("%s", strerror(errno));
        else if (!S_ISREG(st.st_mode))
            Platform_SetFileError("%s", Platform_FileKind((unsigned)st.st_mode));
        else if (access(resolved, R_OK) != 0)
            Platform_SetFileError("%s", strerror(errno));
        else if (!(uf = unzOpen(resolved)))
            Platform_SetFileError("not a zip archive");
        if (uf) Platform_NoteRead(resolved);
    } else {
        Platform_SetFileError("No such file or directory");
    }
    if (!uf) {
        free(s);
        g_StreamError = STREAM_ERR_OPEN;
        return nullptr;
    }
    s->archive = uf;
    s->closeArchive = CloseArchive;
    if (!Stream_OpenZipMember(member, s)) {
        unzClose(uf);
        free(s);
        return nullptr;
    }
    return s;
}

int Stream_CloseZipMember(Stream *stream) {
    if (!stream || stream->kind != STREAM_ZIP || !stream->archive) return 0;
    int ok = unzCloseCurrentFile((unzFile)stream->archive) == UNZ_OK;
    if (stream->ownsBuffer) free(stream->start);
    stream->start = stream->end = stream->position = nullptr;
    stream->ownsBuffer = 0;
    return ok;
}
