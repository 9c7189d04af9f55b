// The SDL adapter of the engine's streams.
#include "engine/audio/streamrw.h"

#include <SDL.h>

#include <limits.h>
#include <stdlib.h>

#include "engine/support/stream.h"
#include "engine/support/util.h"

namespace {
// Presents an engine stream to SDL as an SDL_RWops. Stream_ToRWops installs callbacks that forward
// to the stream and share its position, so reads on either side move the other.
// Stream_ToRWopsDirect instead uses SDL's own file or memory reader. In neither case does closing
// the SDL_RWops close the stream.
struct StreamRW {
    Stream *stream;
    long origin;    // memory streams: stream position when the adapter was made
    long available; // bytes from the origin to the end
};

const Uint32 kStreamRWType = 0x54524b31;

// SDL passes whence 0 for the start, 1 for the current position and 2 for the end. A file stream
// takes all of them unchanged.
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
        // With an origin of 100, offset 20 seeks to 120 and reports 20. Data that begins in the
        // middle of a larger memory block thus looks like a file of its own.
        target = a->origin + offset;
    } else if (whence == 1) {
        target = pos + offset;
        // Refuses to step back in front of the lent data: from 120 with origin 100, an offset of
        // -30 would land on 90.
        if (target < a->origin) return -1;
    } else {
        return -1;
    }
    if (Stream_Seek(s, target, 0) != 0) return -1;
    return (int)(Stream_Tell(s) - a->origin);
}

int SDLCALL StreamRW_Read(SDL_RWops *ctx, void *ptr, int size, int maxnum) {
    StreamRW *a = (StreamRW *)ctx->hidden.unknown.data1;
    // Checked before the casts below, where a negative count would turn into a huge size_t.
    if (size <= 0 || maxnum <= 0) return 0;
    return (int)Stream_Read(ptr, (size_t)size, (size_t)maxnum, a->stream);
}

// The adapter is read-only; -1 is SDL's error result.
int SDLCALL StreamRW_Write(SDL_RWops *, const void *, int, int) {
    return -1;
}

int SDLCALL StreamRW_Close(SDL_RWops *ctx) {
    if (!ctx) return 0;
    // The adapter goes first, because the pointer to it lives inside the SDL_RWops freed next.
    free(ctx->hidden.unknown.data1);
    SDL_FreeRW(ctx);
    return 0;
}
} // namespace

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
    if (stream->kind == STREAM_MEMORY) {
        // Taken once, at creation: moving the stream later does not move the origin.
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

SDL_RWops *Stream_ToRWopsDirect(Stream *stream) {
    if (!stream) return nullptr;
    if (stream->kind == STREAM_FILE) return SDL_RWFromFP(stream->file, 0);
    if (stream->kind == STREAM_MEMORY) {
        long left = (long)(stream->end - stream->position);
        // SDL_RWFromMem takes an int size, so a longer block is refused rather than cut short.
        if (left > INT_MAX) return nullptr;
        // SDL keeps its own cursor here, so reading does not advance the engine stream's position.
        return SDL_RWFromMem(stream->position, (int)left);
    }
    return nullptr;
}
