// Multi-channel sample-rate converter over the single-channel libresample.
//
// The engine's resampler works on interleaved float frames of any channel
// count. The system's libresample converts one channel per handle, so a
// multi-channel handle holds one library handle per channel and feeds every
// one of them the same frame counts; their consumed and produced counts are
// therefore equal, and the channels stay in step.
#ifndef TK_ENGINE_AUDIO_RESAMPLE_H
#define TK_ENGINE_AUDIO_RESAMPLE_H

// Process-wide set-up and tear-down of the resampling library, called at
// sound and music start-up with (quality is 0, quality is 1). Set-up does
// nothing; tear-down frees the filter tables kept for later handles (open
// handles stay valid).
void Resample_Init(int lowQuality, int highQuality);
void Resample_Deinit(void);

// Opens a handle for `channels` interleaved channels converting by factors
// between minFactor and maxFactor (target rate / source rate); quality 0 is
// the fast filter, anything else the high-quality one. Null on failure.
void *Resample_Open(int quality, int channels, double minFactor, double maxFactor);

// Sets aside de-interleaving room for pushes of up to inFrames and pulls of
// up to outFrames, so that Resample_Process allocates nothing. 1 or 0.
int Resample_Reserve(void *handle, int inFrames, int outFrames);

// Converts by `factor` from inFrames interleaved frames of `in`; writes at
// most outFrames frames to `out`; sets *inUsed to the frames consumed and
// returns the frames produced, or -1 on failure. lastFlag marks the last
// input, after which the filter is flushed.
int Resample_Process(void *handle, double factor, const float *in, int inFrames, int lastFlag, int *inUsed,
                     float *out, int outFrames);

// Returns the handle to its state just after opening (drops the filter's
// history). 1, or 0 when it could not be reopened (the handle is unchanged).
int Resample_Reset(void *handle);

// Frees the handle; null is accepted.
void Resample_Close(void *handle);

#endif
