// Sound effects: mixer set-up, channel slots and sound sets.
#include "engine/audio/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/support/resample.h"
#include "engine/support/log.h"
#include "engine/support/slotarray.h"
#include "engine/support/util.h"

// Plays sound effects by tying engine slots to SDL_mixer channels. Sound_Init opens the device,
// records the format it really got and allocates the slot table; until that succeeds the slot
// functions refuse to work. Sound_Play goes from an owner key to a slot, from the slot to a mixer
// channel through Sound_BindSlot, then starts the chunk found in a SoundSet. Slots of ended sounds
// are reclaimed lazily, on the next bind or an explicit Sound_ReleaseFinished. The frame counter
// is the one piece of state here that the mixer's thread writes, so it is atomic.
SoundMixer g_SoundMixer;

static int s_StereoSign = 1;

// Frames mixed since the device opened, counted by the mixer's thread after each buffer.
static std::atomic<int64_t> s_FramesMixed{0};
// Bytes per frame, the divisor of the post-mix callback. Sound_Init sets it before it installs the
// callback, because the mixer's thread reads it without a lock.
static int s_FrameBytes = 4;

// Turns the byte length of a mixed buffer into frames: 4096 bytes of 16-bit stereo are 4096 / 4 =
// 1024 frames. Relaxed order is enough, since the counter publishes no other data.
static void CountMixedFrames(void *, Uint8 *, int len) {
    s_FramesMixed.fetch_add(len / s_FrameBytes, std::memory_order_relaxed);
}

int64_t Sound_FramesMixed(void) {
    return s_FramesMixed.load(std::memory_order_relaxed);
}

void Sound_SetStereoSign(int sign) {
    s_StereoSign = sign < 0 ? -1 : 1;
}

// Slot operations work only while sound effects are on.
static SoundSlot *SlotAt(int slot) {
    // This test also covers a failed slot allocation, where Sound_Init leaves the device open but
    // `active` at 0.
    if (!g_SoundMixer.active || !g_SoundMixer.slots) return nullptr;
    if (slot < 0 || slot >= g_SoundMixer.slotCount) return nullptr;
    return &g_SoundMixer.slots[slot];
}

// Maps a percentage to SDL_mixer's 0..128 scale, so 100 gives 128 and 50 gives 64. Callers clamp
// first; a negative result would make Mix_Volume query the volume instead of setting it.
static int MixerVolume(double volume) {
    return (int)(volume * 1.28);
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

int Sound_Init(int mixingChannels, int sampleRate, int resampleMethod, int resampleQuality,
               int bufferSizeExponent, int outputChannels, int bitDepth) {
    // Kept so that a successful start puts back the cause found on entry, whatever the calls below
    // did to it.
    const int causeOnEntry = ErrorCause_Get();
    SoundMixer &m = g_SoundMixer;
    if (bitDepth != 8 && bitDepth != 16) return 0;
    // Clamped to 8..15, which gives buffers of 256 to 32768 frames: an exponent of 5 becomes 8,
    // and 20 becomes 15.
    int exponent = bufferSizeExponent < 8 ? 8 : bufferSizeExponent > 15 ? 15 : bufferSizeExponent;
    const int chunkSize = 1 << exponent;
    const int channels = outputChannels < 1 ? 1 : outputChannels > 2 ? 2 : outputChannels;
    // Checked before anything is stored: the open device keeps its format.
    if (m.opened) return 0;
    m.format.rate = sampleRate;
    m.format.format = SAMPLEFMT_S16;

    char driver[51];
    // SDL returns null while no audio driver is initialised, and the buffer would then hold
    // nothing to log.
    if (!SDL_AudioDriverName(driver, (int)sizeof driver)) strcpy(driver, "(none)");
    Log_Printf(7, "Using SDL audio driver: %s\n", driver);
    Log_Printf(7, "Requesting mixer parameters (%g, %d, %d, %d)...\n", m.format.rate, bitDepth, channels,
               chunkSize);

    // The device always mixes signed 16-bit samples, whatever the bit depth asked for.
    if (Mix_OpenAudio((int)m.format.rate, AUDIO_S16SYS, channels, chunkSize) < 0) {
        ErrorCause_Set(2);
        Log_Printf(3, "Couldn't open audio: %s\n", SDL_GetError());
        return 0;
    }
    // The device may differ from the request, so the format is read back. Loaded sounds are
    // converted to what is stored from here on, not to the caller's arguments.
    int freq = 0, obtainedChannels = 0;
    Uint16 fmt = 0;
    // SDL_mixer 1.2 reports no chunk size; the requested one stands for it.
    Mix_QuerySpec(&freq, &fmt, &obtainedChannels);
    if (fmt == AUDIO_U8) {
        m.format.format = SAMPLEFMT_U8;
        m.bitDepth = 8;
    } else if (fmt == AUDIO_S16LSB) {
        m.format.format = SAMPLEFMT_S16;
        m.bitDepth = 16;
    } else {
        Mix_CloseAudio(); // not kept open behind a failed start-up
        return 0;
    }
    m.format.rate = freq;
    m.format.channels = obtainedChannels;
    m.chunkSize = chunkSize;
    s_FramesMixed.store(0);
    // Must come before Mix_SetPostMix below: the callback can run at once and divides by this
    // value. Stereo at 16 bits gives 2 * 2 = 4.
    s_FrameBytes = obtainedChannels * (m.bitDepth / 8);
    Mix_SetPostMix(CountMixedFrames, nullptr);
    Log_Printf(7, "Opened mixer with parameters (%g, %d, %d, %d)...\n", m.format.rate, m.bitDepth,
               m.format.channels, m.chunkSize);

    m.mixerChannels = Mix_AllocateChannels(mixingChannels);
    m.active = 1;
    m.opened = 1;
    // calloc leaves every key at 0, but channel 0 is a real mixer channel, so the loop below has
    // to mark each slot unbound with -1.
    m.slots = static_cast<SoundSlot *>(calloc(SOUND_SLOT_COUNT, sizeof(SoundSlot)));
    if (!m.slots) {
        SetOutOfMemory();
        ErrorCause_Set(2);
        m.active = 0; // the device stays open for Sound_Shutdown
        return 0;
    }
    // Raised only once the table exists, since the slot loops take their bound from it.
    m.slotCount = SOUND_SLOT_COUNT;
    for (int i = 0; i < SOUND_SLOT_COUNT; i++)
        m.slots[i].channel = -1;

    m.resampleMethod = resampleMethod;
    if (resampleMethod == SOUND_RESAMPLE_LIBRESAMPLE) {
        Resample_Init(resampleQuality == 0, resampleQuality == 1);
        m.resampler = Resampler_Create(&m.format, m.chunkSize, &resampleQuality);
    }
    ErrorCause_Set(causeOnEntry);
    return 1;
}

void Sound_Shutdown(void) {
    SoundMixer &m = g_SoundMixer;
    if (!m.opened) return;
    // The callback is removed before the device closes, and the counter is cleared after that, so
    // no late buffer can add to the cleared count.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    s_FramesMixed.store(0);
    Resampler_Free(m.resampler);
    m.resampler = nullptr;
    if (m.resampleMethod == SOUND_RESAMPLE_LIBRESAMPLE) Resample_Deinit();
    m.format.rate = 0;
    m.format.format = 0;
    m.format.channels = 0;
    // Clearing this makes a second Sound_Shutdown return at once and lets Sound_Init open the
    // device again.
    m.opened = 0;
    m.slotCount = 0;
    m.active = 0;
    free(m.slots);
    m.slots = nullptr;
}

void Sound_SetMuted(int muted) {
    SoundMixer &m = g_SoundMixer;
    // The flag is set in both branches even while effects are off, so a later start honours it:
    // every place that sets a channel volume checks `muted` first.
    if (muted) {
        m.muted = 1;
        if (m.active) Mix_Volume(-1, 0);
    } else {
        m.muted = 0;
        // Only playing channels are touched here; a bound but silent one gets its volume when it
        // is started.
        Sound_ApplyMute();
    }
}

// ---------------------------------------------------------------------------
// Slots

static int SlotIdle(const SoundSlot &s) {
    return s.channel < 0 || !Mix_Playing(s.channel);
}

int Sound_FindIdleSlot(void) {
    if (!g_SoundMixer.active || !g_SoundMixer.slots) return -1;
    for (int i = 0; i < g_SoundMixer.slotCount; i++)
        if (SlotIdle(g_SoundMixer.slots[i])) return i;
    return -1;
}

int Sound_FindSlot(int key) {
    // Key -1 means no owner and is carried by many released slots, so it must not match any of
    // them.
    if (!g_SoundMixer.active || !g_SoundMixer.slots || key == -1) return -1;
    for (int i = 0; i < g_SoundMixer.slotCount; i++)
        if (g_SoundMixer.slots[i].key == key) return i;
    return -1;
}

// A known key gets its own slot back, so a new sound of that owner replaces the old one. Key -1
// falls through to the first idle slot.
int Sound_FindOrIdleSlot(int key) {
    int s = Sound_FindSlot(key);
    return s >= 0 ? s : Sound_FindIdleSlot();
}

void Sound_ReleaseFinished(void) {
    if (!g_SoundMixer.active || !g_SoundMixer.slots) return;
    for (int i = 0; i < g_SoundMixer.slotCount; i++) {
        SoundSlot &s = g_SoundMixer.slots[i];
        // Drops the binding once the channel has gone quiet. Otherwise the slot would go on
        // steering a channel that Sound_FreeMixerChannel may since have given to another slot.
        if (s.channel >= 0 && !Mix_Playing(s.channel)) {
            s.channel = -1;
            s.key = -1;
            s.chunk = nullptr;
        }
    }
}

int Sound_FreeMixerChannel(void) {
    if (!g_SoundMixer.active) return -1;
    for (int c = 0; c < g_SoundMixer.mixerChannels; c++)
        if (!Mix_Playing(c)) return c;
    return -1;
}

static SoundEntry *FindEntry(SoundSet *set, int group, int number) {
    if (!set || !set->sounds) return nullptr;
    return static_cast<SoundEntry *>(SlotArray_Find(set->sounds, group, number));
}

void Sound_SetSlotVolume(int slot, double volume) {
    SoundSlot *s = SlotAt(slot);
    if (!s) return;
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    if (!(volume >= 0)) volume = 0;
    if (volume > 100) volume = 100;
    s->volume = volume;
    s->mixerVolume = MixerVolume(volume);
    // The stored volume stays intact while muted; only the channel is held at 0.
    if (s->channel >= 0) Mix_Volume(s->channel, g_SoundMixer.muted ? 0 : s->mixerVolume);
}

void Sound_SetSlotPan(int slot, int pan) {
    SoundSlot *s = SlotAt(slot);
    if (!s) return;
    // Centre 0 gives p = 127, so left 128 and right 127. Full right, 127, gives 254, which is
    // raised to 255 so that the left side becomes exactly 0; -127 gives p = 0, so left 255 and
    // right 0.
    int p = pan * s_StereoSign + 127;
    if (p >= 254) p = 255;
    if (p < 0) p = 0;
    if (s->channel >= 0) Mix_SetPanning(s->channel, (Uint8)(255 - p), (Uint8)p);
}

void Sound_SetSlotLoop(int slot, int loop) {
    SoundSlot *s = SlotAt(slot);
    if (!s || s->channel < 0) return;
    s->loop = loop;
}

int Sound_BindSlot(int slot, SoundSet *set, int group, int number) {
    SoundSlot *s = SlotAt(slot);
    if (!s) return -1;
    // Done before the binding because it may reclaim this very slot and clear its chunk. It also
    // detaches ended slots from channels that are about to be handed out.
    Sound_ReleaseFinished();
    SoundEntry *e = FindEntry(set, group, number);
    // An unknown sound leaves here before the halt below, so whatever the slot is playing goes on.
    if (!e) return -1;
    s->chunk = e->chunk;
    if (s->channel < 0) {
        s->channel = Sound_FreeMixerChannel();
        if (s->channel < 0) return -1;
    } else {
        Mix_HaltChannel(s->channel);
    }
    // The defaults are applied after a channel is bound, since the setters reach the mixer only
    // through a valid channel. 50 becomes a mixer volume of 64.
    Sound_SetSlotVolume(slot, 50);
    Sound_SetSlotPan(slot, 0);
    s->loop = 0;
    return s->channel;
}

int Sound_PlaySlot(int slot, SoundSet *set, int group, int number, double volume) {
    int ch = Sound_BindSlot(slot, set, group, number);
    if (ch < 0) return -1;
    SoundSlot *s = SlotAt(slot);
    SoundEntry *e = FindEntry(set, group, number);
    if (e && e->kind == 1) {
        // Volumes are percentages: a negative one is silence, not "leave as is".
        if (!(volume >= 0)) volume = 0;
        if (volume > 100) volume = 100;
        Mix_Volume(ch, g_SoundMixer.muted ? 0 : MixerVolume(volume));
        // The -1 loop count repeats until halted, 0 plays once, and the last -1 sets no time
        // limit.
        Mix_PlayChannelTimed(ch, s->chunk, s->loop ? -1 : 0, -1);
    }
    return ch;
}

int Sound_Play(int key, SoundSet *set, int group, int number, double volume) {
    if (!g_SoundMixer.active) return -1;
    int slot = Sound_FindOrIdleSlot(key);
    if (slot < 0) return -1;
    if (Sound_PlaySlot(slot, set, group, number, volume) < 0) return -1;
    // The key is written only after the bind succeeded, because Sound_ReleaseFinished inside the
    // bind may reset it to -1.
    g_SoundMixer.slots[slot].key = key;
    return slot;
}

int Sound_Prepare(int key, SoundSet *set, int group, int number) {
    if (!g_SoundMixer.active) return -1;
    int slot = Sound_FindOrIdleSlot(key);
    if (slot < 0) return -1;
    if (Sound_BindSlot(slot, set, group, number) < 0) return -1;
    g_SoundMixer.slots[slot].key = key;
    return slot;
}

void Sound_StartSlot(int slot) {
    SoundSlot *s = SlotAt(slot);
    if (!s || s->channel < 0 || !s->chunk) return;
    // The volume is set again because mute may have changed since the slot was bound.
    Mix_Volume(s->channel, g_SoundMixer.muted ? 0 : s->mixerVolume);
    Mix_PlayChannelTimed(s->channel, s->chunk, s->loop ? -1 : 0, -1);
}

void Sound_Stop(int key) {
    if (!g_SoundMixer.active) return;
    if (key == -1) {
        // Halts all channels but leaves keys and bindings in place; the next Sound_ReleaseFinished
        // clears them.
        Mix_HaltChannel(-1);
        return;
    }
    int slot = Sound_FindSlot(key);
    if (slot < 0) return;
    SoundSlot &s = g_SoundMixer.slots[slot];
    s.key = 0;
    if (s.channel >= 0) Mix_HaltChannel(s.channel);
}

int Sound_IsPlaying(int key) {
    if (!g_SoundMixer.active) return -1;
    if (key == -1) return 0;
    int slot = Sound_FindSlot(key);
    if (slot < 0) return 0;
    const SoundSlot &s = g_SoundMixer.slots[slot];
    return s.channel >= 0 && Mix_Playing(s.channel) ? 1 : 0;
}

void Sound_ApplyMute(void) {
    if (!g_SoundMixer.active || !g_SoundMixer.slots) return;
    for (int i = 0; i < g_SoundMixer.slotCount; i++) {
        const SoundSlot &s = g_SoundMixer.slots[i];
        if (s.channel >= 0 && Mix_Playing(s.channel))
            Mix_Volume(s.channel, g_SoundMixer.muted ? 0 : s.mixerVolume);
    }
}

// ---------------------------------------------------------------------------
// Sound sets

SoundSet *SoundSet_Create(int capacity) {
    if (capacity < 0) capacity = 0;
    SoundSet *set = static_cast<SoundSet *>(calloc(1, sizeof(SoundSet)));
    if (!set) {
        SetOutOfMemory();
        return nullptr;
    }
    // The array's element size must stay that of SoundEntry, since FindEntry and SoundSet_Free
    // cast the elements back to it.
    set->sounds = SlotArray_Create(capacity, (int)sizeof(SoundEntry));
    if (!set->sounds) {
        free(set);
        return nullptr;
    }
    return set;
}

// On success the set takes over the chunk and frees it in SoundSet_Free. On 0 the set holds no
// entry for it, so it remains the caller's.
int SoundSet_Add(SoundSet *set, int group, int number, Mix_Chunk *chunk) {
    if (!set || !set->sounds) return 0;
    SoundEntry e = {1, 1, 0, chunk};
    return SlotArray_Add(set->sounds, &e, group, number) >= 0 ? 1 : 0;
}

void Sound_FreeChunk(Mix_Chunk *chunk) {
    if (!chunk) return;
    // The chunk is halted and freed first: the mixer may be reading its
    // samples on the audio thread until then.
    Uint8 *own = chunk->allocated ? nullptr : chunk->abuf;
    Mix_FreeChunk(chunk);
    free(own);
}

void SoundSet_Free(SoundSet *set) {
    if (!set) return;
    if (set->sounds) {
        for (SoundEntry *e = static_cast<SoundEntry *>(SlotArray_First(set->sounds)); e;
             e = static_cast<SoundEntry *>(SlotArray_Next(set->sounds))) {
            if (e->kind != 1 || !e->chunk) continue;
            Sound_FreeChunk(e->chunk);
            e->chunk = nullptr;
        }
        SlotArray_Free(set->sounds);
    }
    free(set);
}
