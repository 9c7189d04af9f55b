// Lends an engine stream to SDL as an SDL_RWops, for the sound loaders and the music
// subsystems that hand data to SDL_mixer.
#pragma once

struct SDL_RWops;
struct Stream;

// Lending to SDL. Stream_ToRWops: a new SDL_RWops (type 0x54524b31) over a file or memory
// stream; its close frees only the adapter. For memory streams positions are relative to the
// stream position when the adapter was made, and seeking from the end is refused.
// Stream_ToRWopsDirect: SDL_RWFromFP (no auto-close) or SDL_RWFromMem over the rest of the
// data; the stream must outlive it.
SDL_RWops *Stream_ToRWops(Stream *stream);
SDL_RWops *Stream_ToRWopsDirect(Stream *stream);
