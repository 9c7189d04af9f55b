// Sound effects: mixer set-up, channel slots and sound sets.
//
// The audio device is opened through SDL_mixer from the [Sound] settings.
// Callers play sounds on 256 channel slots that they address by an owner key
// of their own (-1: no owner); sounds come from sound sets keyed by
// (group, number), built by the loaders of engine/audio/sndload.h.
// Everything here runs on the main thread.
#ifndef TK_ENGINE_AUDIO_SOUND_H
#define TK_ENGINE_AUDIO_SOUND_H

#include <cstdint>

#include "engine/support/pcm.h"

struct Mix_Chunk;
struct SlotArray;
struct SoundSet;

enum { SOUND_SLOT_COUNT = 256 };

// Effect resampling methods ([Sound] "SFXResampleMethod").
enum {
    SOUND_RESAMPLE_MIXER = 0,      // "SDL": the mixer's own WAV loader and conversion
    SOUND_RESAMPLE_LIBRESAMPLE = 1 // "libresample": the engine's reader and resampler
};

// One channel slot.
struct SoundSlot {
    int key;          // owner key; -1 without owner; 0 in a slot never used (or stopped)
    int channel;      // mixer channel bound to the slot, or -1
    Mix_Chunk *chunk; // the sound last bound to the slot
    double volume;    // 0..100
    int mixerVolume;  // volume x 1.28, truncated (0..128)
    int loop;         // play the chunk endlessly
};

// The mixer state, one per process. `format` (rate, sample-format code 6 or
// 73, channels) is the target to which every loaded sound and the music are
// converted; `chunkSize` is the mixer's buffer in frames.
struct SoundMixer {
    PcmFormat format;
    int bitDepth;
    int chunkSize;
    int mixerChannels; // mixing channels granted by the mixer
    int opened;        // the audio device is open
    int active;        // sound effects are on; every slot operation checks it first
    int muted;         // all channel volumes forced to 0
    int slotCount;     // SOUND_SLOT_COUNT while open, 0 otherwise
    SoundSlot *slots;
    int resampleMethod;   // SOUND_RESAMPLE_*
    Resampler *resampler; // effect resampler (method 1)
};

extern SoundMixer g_SoundMixer;

// Stereo sign of panning: -1 swaps left and right ([Sound] "reversestereo").
void Sound_SetStereoSign(int sign);

// Opens the device and the slots. Arguments are the [Sound] settings:
// "wavchannels", "samplerate", "SFXResampleMethod" (0 or 1),
// "SFXResampleQuality", "buffersize" (exponent), "channels", "bitdepth".
// 1 on success; 0 on a bit depth other than 8 or 16, a device already open,
// a device that cannot be opened or gives an unusable format, or no memory.
// A device failure and a memory failure set the error cause to 2 ("Can't init
// sound"); otherwise the error cause is left as it was on entry.
int Sound_Init(int mixingChannels, int sampleRate, int resampleMethod, int resampleQuality,
               int bufferSizeExponent, int outputChannels, int bitDepth);
// Closes the device and frees the slots and the effect resampler; nothing when not open.
void Sound_Shutdown(void);

// The frames the device has mixed since it was opened (0 while it is closed): the time of the
// sound the game makes, at the device's rate (SoundMixer::format.rate). Any thread.
int64_t Sound_FramesMixed(void);

// Focus handling: muting sets the flag and silences every mixer channel;
// unmuting clears it and gives every playing channel its slot's volume back.
void Sound_SetMuted(int muted);

// Every operation below does nothing and returns -1 while sound effects are
// off (device closed or start-up failed). Slots are 0..255.

// Binds and starts the sound on the slot of `key` (or an idle slot) at
// `volume` (0..100); the slot index, or -1 (unknown sound, no idle slot, no
// free mixer channel).
int Sound_Play(int key, SoundSet *set, int group, int number, double volume);
// Binds without starting (volume 50, centred, no loop); the slot index or -1.
// Follow with the setters and Sound_StartSlot before anything else plays.
int Sound_Prepare(int key, SoundSet *set, int group, int number);
// Binds the sound to `slot` and starts it; the mixer channel or -1.
int Sound_PlaySlot(int slot, SoundSet *set, int group, int number, double volume);
// Binds without starting; the mixer channel or -1. A slot that already has a
// channel halts it: a new sound of one owner cuts off the previous one.
int Sound_BindSlot(int slot, SoundSet *set, int group, int number);
// Starts the slot's sound with its stored volume and loop flag.
void Sound_StartSlot(int slot);
// Clamps to 0..100, stores, and applies to the slot's channel.
void Sound_SetSlotVolume(int slot, double volume);
// -127 full left .. 127 full right.
void Sound_SetSlotPan(int slot, int pan);
void Sound_SetSlotLoop(int slot, int loop);
// Stops the sound of `key`; key -1 stops every mixer channel.
void Sound_Stop(int key);
// 1 playing, 0 not (or key -1), -1 sound effects off.
int Sound_IsPlaying(int key);
int Sound_FindSlot(int key);
int Sound_FindOrIdleSlot(int key);
int Sound_FindIdleSlot(void);
// Frees every slot whose channel has stopped.
void Sound_ReleaseFinished(void);
// The lowest mixer channel that is not playing, or -1.
int Sound_FreeMixerChannel(void);
// Re-applies the muted state or the stored volumes to every playing channel.
void Sound_ApplyMute(void);

// A sound of a set.
struct SoundEntry {
    int one;  // always 1
    int kind; // 1: a mixer chunk
    int zero; // always 0
    Mix_Chunk *chunk;
};

// Sounds keyed by (group, number). A chunk whose "allocated" flag is 0 was
// made over a sample buffer of the engine's; the set owns that buffer.
struct SoundSet {
    SlotArray *sounds; // of SoundEntry
};

// A new empty set with room for `capacity` sounds, or null (out of memory).
SoundSet *SoundSet_Create(int capacity);
// 1 when the chunk is stored under (group, number), 0 when the set is full.
int SoundSet_Add(SoundSet *set, int group, int number, Mix_Chunk *chunk);
// Frees a chunk, and its sample buffer when the chunk does not own it (a
// chunk the engine made over its own buffer); null is accepted.
void Sound_FreeChunk(Mix_Chunk *chunk);
// Frees every chunk (and the sample buffers the set owns) and the set; null is accepted.
void SoundSet_Free(SoundSet *set);

#endif
