// Sound archive and WAV loading.
//
// A WAV file becomes a sound set with one sound under (0, 0); a sound archive
// ("VandelorSnd") becomes a set with every sound under its (group, number).
// Every sound ends up as a mixer chunk in the mixer's own format, so playing
// never converts. Two conversion paths exist, chosen at sound start-up: the
// engine's WAV reader with the resampler of engine/support/pcm.h (method 1) or
// SDL_mixer's own WAV loader (method 0).
#ifndef TK_ENGINE_AUDIO_SNDLOAD_H
#define TK_ENGINE_AUDIO_SNDLOAD_H

#include "engine/audio/sound.h"
#include "engine/support/wavcheck.h"

#include <string>

struct Stream;

// WAV status codes (texts: Wav_StatusText).
enum {
    WAV_OK = 0,
    WAV_BAD_FORMAT = 1,      // "Unsupported sample format (only PCM supported)"
    WAV_CORRUPT = 2,         // "Corrupted or unrecognized WAV file"
    WAV_BAD_CHANNELS = 3,    // "Unsupported number of channels (only mono or stereo supported)"
    WAV_BAD_SAMPLE_SIZE = 4, // "Unsupported sample size (only 8-bit or 16-bit supported)"
    WAV_NO_MEMORY = 5,       // "Out of memory"
    WAV_IO_ERROR = 6,        // "I/O error"
    WAV_BAD_RATE = 7,        // "Unsupported sample rate"
    WAV_UNKNOWN = 8          // "Unknown error"
};

// The sample rates the engine accepts from a WAV file are WAV_MIN_RATE to WAV_MAX_RATE Hz
// (engine/support/wavcheck.h, the kit's one check of a WAV file).

// What the WAV reader learns about a file.
struct WavInfo {
    double rate;     // Hz
    int format;      // SAMPLEFMT_U8 or SAMPLEFMT_S16
    int channels;    // 1 or 2
    int formatTag;   // 1 (PCM) in every accepted file
    long dataOffset; // stream position of the first sample byte
    long dataSize;   // bytes of the data chunk
    long frames;     // dataSize / bytes per frame
};

// A sequential reader over a parsed file.
struct WavReader {
    Stream *stream;
    WavInfo info;
    long framesRead;
};

// Sound archive status (Snd_Load).
enum { SND_OK = 0, SND_FAILED = 1, SND_SOME_SOUNDS_FAILED = 2 };

// Loads a .wav or .snd file into a new set; null for a missing or unreadable
// file, another extension, or an archive that fails as a whole. A WAV file
// that cannot be decoded gives an empty set. Reads the whole file into memory
// first when buffered reading is on.
SoundSet *Sound_LoadFile(const char *path);

// Buffered reading of Sound_LoadFile ([Misc] "bufferedread"): off at start.
void Sound_SetBufferedRead(int on);

// Reads the sound archive that starts at the stream's position (offsets in it
// count from there). Sounds that fail to decode are left out (status 2); a
// bad signature, a truncated header, subheader or sample, or a sound that the
// set refuses fails the whole archive (status 1, null). The stream position
// is restored.
SoundSet *Snd_Load(Stream *stream, int *status);
// Snd_Load of an archive whose name the reports give.
SoundSet *Snd_LoadNamed(Stream *stream, const char *name, int *status);

// Reports of the loaders that reach the user: a sound of an archive, or a WAV
// file, left out, with its group and number and the reason, each one however
// many, and a sound loaded with no samples to hear, which plays as silence
// ("sound 1,0 has no samples (...), so it plays as silence"; level 5). name is
// the file's path, or null when the loader was handed a stream only; text has
// no line feed. Set once at start-up, before any thread loads; null (the
// default) keeps them in the leveled log only.
typedef void (*SndReportFn)(int level, const char *name, const char *text);
void Snd_SetReportHook(SndReportFn hook);

// A WAV image (the whole stream) as a mixer chunk, by the effect resampling
// method chosen at start-up; null with a WAV status. Either method takes only
// what the kit's one check of a WAV file passes (Wav_Parse).
Mix_Chunk *Sound_LoadWav(Stream *stream, int *status);
// Method 1: the engine's reader, converter and resampler.
Mix_Chunk *Sound_LoadWavResampled(Stream *stream, int *status);
// Method 0: SDL's conversion of the samples the check found, in the format it read.
Mix_Chunk *Sound_LoadWavMixer(Stream *stream, int *status);

// Parses the RIFF/WAVE image of the stream (from position 0) through the kit's
// one check of a WAV file (engine/support/wavcheck.h): format and data chunks,
// with every size checked against the stream. A WAV status; a format chunk it
// refuses leaves in `info` what was read of it (the format tag, then the
// channels and the rate), so that the refusal can say what the file holds.
int Wav_Parse(Stream *stream, WavInfo *info);
// Why the check refuses the WAV image of the stream, as the reports say it
// ("Unsupported sample rate (1 Hz; sounds of 1000 to 384000 Hz are played)"),
// or "OK"; the stream position is kept.
std::string Wav_RefusalText(Stream *stream);

// A reader at the first sample of a parsed file, or null with a WAV status.
WavReader *WavReader_Open(const WavInfo *info, Stream *stream, int *status);
// Reads up to `frames` whole frames; 0 at the end of the data.
long WavReader_Read(WavReader *reader, void *buffer, long frames);
// Frees the reader (not its stream); null is accepted.
void WavReader_Free(WavReader *reader);

const char *Wav_StatusText(int status);

#endif
