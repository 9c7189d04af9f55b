// Background-music worker: the command queue, the worker thread that runs the
// commands and keeps the current track, the PCM ring between the worker and
// the mixer's music hook.
//
// Threads: the main thread queues commands (music mutex held); the worker
// runs them and decodes one ring slot per pass; SDL's audio thread runs the
// hook. Lock order: the music mutex, then SDL's audio lock; the hook never
// takes the music mutex; the ring's byte counters change by atomic adds.
//
// Used by the music host (engine/audio/bgm.cpp); the game calls bgm.h.
#ifndef TK_ENGINE_AUDIO_BGMTHREAD_H
#define TK_ENGINE_AUDIO_BGMTHREAD_H

#include "engine/audio/bgm_plugin.h"
#include "engine/support/pcm.h"

enum {
    BGM_CMD_LOAD = 0,
    BGM_CMD_LOADSTART = 1,
    BGM_CMD_UNLOAD = 2,
    BGM_CMD_START = 3,
    BGM_CMD_STOP = 4,
    BGM_CMD_PAUSE = 5,
    BGM_CMD_PREBUFFER = 6,
    BGM_CMD_RESUME = 7,
    BGM_CMD_PAUSE_LASTING = 8,
    BGM_CMD_RESUME_LASTING = 9,
    BGM_CMD_SWITCH = 10,
    BGM_CMD_VOLUME = 11,
    BGM_CMD_MUTE = 12,
    BGM_CMD_QUIT = 13
};

enum { BGM_QUEUE_CAPACITY = 16, BGM_EVENT_CAPACITY = 16, BGM_RING_SLOTS = 32 };

// Payload of a command: an int, a double, or an owned descriptor copy.
union BGMPayload {
    int i;
    double d;
    void *p;
};

// Creates the music mutex, the ring, the track record and the worker thread
// for the mixer format and chunk size (frames), converting decoded music with
// `resampler`. 0, or an error code (nothing is left running).
int BGMThreadInit(const PcmFormat *host, int chunkSize, Resampler *resampler);
// Drops every queued command, queues quit, wakes and joins the worker. The
// join result (0 when the worker ended).
int BGMThreadQuit(void);

// Music mutex (recursive).
void BGMThread_Lock(void);
void BGMThread_Unlock(void);

// With the mutex held: append a command. 0 queued; 1 when the queue is full
// (reported; an owned payload is freed).
int BGMQueueCommand(int command, long time, BGMPayload payload, int owns);
// Copy the descriptor and queue command 0 or 1 owning the copy.
int BGMQueueLoad(const BGMDesc *desc, long time);
int BGMQueueLoadAndStart(const BGMDesc *desc, long time);
// Remove commands from the front while their stamp is not later than `time`.
void BGMQueueDrop(long time);
// Wakes the worker early.
void BGMThread_Wake(void);

// With the mutex held: the queued commands the worker has not run yet.
int BGMThread_PendingCommands(void);

// With the mutex held: the current track's pause reasons and the mute state.
int BGMThread_PauseReasons(void);
int BGMThread_Muted(void);

#endif
