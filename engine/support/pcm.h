// PCM sample conversion and block-wise resampling.
//
// Sound effects and decoded music reach the mixer in the mixer's own format.
// This module converts between the engine's three sample formats and chains
// converter -> resampler -> converter into a stream: push source frames in,
// pull target frames out, one output block at a time.
//
// A `Resampler` is a factory for one target format and output block (one for
// sound effects, one for music); every file or track opens its own
// `ResampleStream` from it. Pcm_ConvertSound converts a whole sound through
// one: the engine's sound effects, and the character editor's Play, which so
// hears a sound as the engine plays it. No SDL: the module stands on the C
// runtime and libresample alone.
#ifndef TK_ENGINE_SUPPORT_PCM_H
#define TK_ENGINE_SUPPORT_PCM_H

#include <cstddef>

// Sample-format codes, shared by effects, music and the music plug-in interface.
enum {
    SAMPLEFMT_U8 = 6,    // unsigned 8-bit
    SAMPLEFMT_S16 = 73,  // signed 16-bit little-endian
    SAMPLEFMT_FLOAT = 80 // 32-bit float, nominal range -1..1
};

// One PCM format: rate in Hz, sample-format code, channel count.
struct PcmFormat {
    double rate;
    int format;
    int channels;
};

// Bytes of `count` samples of the given format code: the first of the code's
// bits 4, 8, 16, 32 that is set gives 1, 2, 4 or 8 bytes per sample; a code
// with none of them gives 0. Frame bytes = SampleFormat_Bytes(code, channels).
long SampleFormat_Bytes(int code, long count);

// A sample converter: writes `frames` frames to dst (dstChannels per frame)
// from src (srcChannels per frame). Equal channel counts convert frame by
// frame; stereo to mono averages the pair in the source format, then converts;
// mono to stereo writes each sample to both channels. Any other pair of
// channel counts converts nothing.
typedef void (*PcmConverter)(void *dst, const void *src, int frames, int dstChannels, int srcChannels);

// The converter from src.format to dst.format, or null when either code is
// not one of 6, 73, 80.
PcmConverter Pcm_FindConverter(const PcmFormat *src, const PcmFormat *dst);

void Pcm_U8ToU8(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void Pcm_U8ToS16(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void Pcm_U8ToFloat(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void Pcm_S16ToU8(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void Pcm_S16ToS16(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void Pcm_S16ToFloat(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void Pcm_FloatToU8(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void Pcm_FloatToS16(void *dst, const void *src, int frames, int dstChannels, int srcChannels);
void Pcm_FloatToFloat(void *dst, const void *src, int frames, int dstChannels, int srcChannels);

struct ResampleStream;
struct Resampler;

// Stream states returned by ResampleStream_State.
enum {
    RESAMPLE_OUTPUT_READY = 0, // at least one output block (or the last frames) can be pulled; after
                               // the end, a pull may give 0 when the resampler had nothing left
    RESAMPLE_NEEDS_INPUT = 1,  // push one input block (or the last frames with the end flag)
    RESAMPLE_FINISHED = 2      // the end was pushed and every frame pulled
};

// Operations of a conversion stream, in slot order. Every operation after
// `create` takes the stream handle first.
struct ResamplerOps {
    // Opens a stream from target format, source format, output block (frames
    // per pull) and quality; null on bad formats, rates <= 0 or no memory.
    ResampleStream *(*open)(const PcmFormat *target, const PcmFormat *source, int outputBlock, int quality);
    // Creates a factory (see Resampler_Create).
    Resampler *(*create)(const PcmFormat *target, int outputBlock, const int *quality);
    // Frees the stream and its buffers; null is accepted.
    void (*free)(ResampleStream *s);
    // Frames the next push takes: the input block while fewer than one output
    // block is held, else 0.
    int (*inputRoom)(ResampleStream *s);
    // RESAMPLE_OUTPUT_READY, RESAMPLE_NEEDS_INPUT or RESAMPLE_FINISHED.
    int (*state)(ResampleStream *s);
    // Pushes n source frames, `end` set on the last push; returns the frames
    // taken. Without the end flag a push smaller than the input room takes
    // nothing: push exactly one input block at a time, except the last.
    int (*push)(ResampleStream *s, const void *src, int n, int end);
    // Pulls up to n target frames (at most one output block); returns frames given. After the
    // end, the frames the resampler still holds come out pull by pull, up to the last one.
    int (*pull)(ResampleStream *s, void *dst, int n);
    const PcmFormat *(*sourceFormat)(ResampleStream *s);
    const PcmFormat *(*targetFormat)(ResampleStream *s);
    // Drops held frames, clears the end flag and resets the resampler (rewind, loop).
    void (*reset)(ResampleStream *s);
    // Frames per push (D).
    int (*inputBlock)(ResampleStream *s);
    // Frames per pull (the output block).
    int (*outputBlock)(ResampleStream *s);
};

// The one operations table of the engine's resampler.
extern const ResamplerOps g_ResamplerOps;

// The state record of one conversion stream. H is the smaller of the source
// and target channel counts; D the input block, M and C buffer capacities.
struct ResampleState {
    void *resampler;       // multi-channel resampler handle, only when resampling
    float *resampled;      // M x H floats
    float *input;          // D x H floats
    int resampledCapacity; // M
    unsigned char *output; // C frames of the target format
    int held;              // frames waiting in the output buffer
    int outputCapacity;    // C: 2 x M when resampling, else 2 x output block
    int resampling;        // source and target rates differ
    int outputBlock;       // frames per pull
    int inputBlock;        // D: frames per push
    PcmFormat target;
    PcmFormat source;
    PcmFormat intermediate; // source rate, float, H channels
    PcmConverter first;     // source -> intermediate (resampling) or source -> target
    PcmConverter second;    // intermediate -> target (resampling only)
    int end;                // the last push carried the end flag
    int draining;           // the end was pushed and the resampler still holds frames of it
};

// A conversion in progress: its state record and its operations table.
struct ResampleStream {
    ResampleState *state;
    const ResamplerOps *ops;
};

// A factory of conversion streams for one target format and output block.
struct Resampler {
    ResampleStream *(*open)(Resampler *r, const PcmFormat *source);
    const ResamplerOps *ops;
    PcmFormat target;
    int outputBlock;
    int *quality; // a block of its own, copied from the caller at creation
};

// Factory for `target` with `outputBlock` frames per pull and the quality
// (0 fast, 1 high) read from *quality (null reads as 0). Null on failure,
// with the out-of-memory flag set.
Resampler *Resampler_Create(const PcmFormat *target, int outputBlock, const int *quality);
// Frees the factory's quality block and the record; null is accepted.
void Resampler_Free(Resampler *r);
// Opens a stream from `source` to the factory's target format, output block and quality.
ResampleStream *Resampler_OpenStream(Resampler *r, const PcmFormat *source);

// The effect conversion of the engine's shipped settings ([Sound] SFXResampleQuality = 0,
// BufferSize = 11): the quality and the output block, in frames, of its resampler. The output
// block shapes the stream's pushes, and so the last bits of the converted samples.
enum { PCM_SFX_DEFAULT_QUALITY = 0, PCM_SFX_DEFAULT_BLOCK_EXPONENT = 11 };

// Reads up to `frames` whole frames of a sound's source samples into `to`; the frames read, 0
// at the end of the samples.
typedef long (*PcmFrameReader)(void *user, void *to, long frames);

// Converts a whole sound: `frames` frames of `source` (8- or 16-bit, 1 or 2 channels) read
// through `read`, through a stream of the factory (its target format, output block and
// quality), into one buffer as a mixer plays it. 1 with *pcm a buffer of *bytes bytes
// (free()), or null with *bytes 0 when the conversion gives no frame; 0 when there is no
// memory for it or the sound would convert to more than 4 GB (the out-of-memory flag set),
// or the factory cannot convert from `source`.
int Pcm_ConvertSound(Resampler *r, const PcmFormat *source, long frames, PcmFrameReader read, void *user,
                     unsigned char **pcm, size_t *bytes);

ResampleStream *ResampleStream_Open(const PcmFormat *target, const PcmFormat *source, int outputBlock,
                                    int quality);
void ResampleStream_Free(ResampleStream *s);
int ResampleStream_InputRoom(ResampleStream *s);
int ResampleStream_State(ResampleStream *s);
int ResampleStream_Push(ResampleStream *s, const void *src, int n, int end);
int ResampleStream_Pull(ResampleStream *s, void *dst, int n);
const PcmFormat *ResampleStream_SourceFormat(ResampleStream *s);
const PcmFormat *ResampleStream_TargetFormat(ResampleStream *s);
void ResampleStream_Reset(ResampleStream *s);
int ResampleStream_InputBlock(ResampleStream *s);
int ResampleStream_OutputBlock(ResampleStream *s);

#endif
