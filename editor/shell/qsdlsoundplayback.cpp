#include "editor/shell/qsdlsoundplayback.h"

#include <QCoreApplication>

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cstring>

QSdlSoundPlayback::~QSdlSoundPlayback() {
    halt();
    if (opened) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool QSdlSoundPlayback::openDevice() {
    if (opened) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = QCoreApplication::translate("QSounds", "no audio device could be opened (%1).")
                    .arg(QString::fromLocal8Bit(SDL_GetError()));
        return false;
    }
    // CD quality: the mixer converts every sound to it as it loads
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        error = QCoreApplication::translate("QSounds", "no audio device could be opened (%1).")
                    .arg(QString::fromLocal8Bit(Mix_GetError()));
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false; // tried again at the next sound
    }
    opened = true;
    return true;
}

void QSdlSoundPlayback::halt() {
    if (!chunk) return;
    Mix_HaltChannel(channel); // the mixer no longer reads the chunk after this
    Mix_FreeChunk(chunk);
    chunk = nullptr;
    channel = -1;
}

bool QSdlSoundPlayback::playSound(const char *sound, qint64 size, quint32 flags) {
    halt();
    error.clear();
    if (!sound) return true;
    // the original call plays WAV images; the mixer's other loaders are not offered the bytes
    if (!(flags & Memory) || size < 12 || size > INT_MAX || std::memcmp(sound, "RIFF", 4) != 0 ||
        std::memcmp(sound + 8, "WAVE", 4) != 0) {
        error = QCoreApplication::translate("QSounds", "it is not a WAV sound.");
        return false;
    }
    if (!openDevice()) return false;
    SDL_RWops *rw = SDL_RWFromConstMem(sound, int(size));
    if (rw) chunk = Mix_LoadWAV_RW(rw, 1); // decoded into a chunk of its own, in the device's format
    if (!chunk) {
        error = QCoreApplication::translate("QSounds", "the sound cannot be read (%1).")
                    .arg(QString::fromLocal8Bit(Mix_GetError()));
        return false;
    }
    channel = Mix_PlayChannel(-1, chunk, (flags & Loop) ? -1 : 0);
    if (channel < 0) {
        error = QCoreApplication::translate("QSounds", "no channel is free to play it (%1).")
                    .arg(QString::fromLocal8Bit(Mix_GetError()));
        Mix_FreeChunk(chunk);
        chunk = nullptr;
        return false;
    }
    return true;
}

bool QSdlSoundPlayback::isPlaying() const {
    return chunk && channel >= 0 && Mix_Playing(channel) && Mix_GetChunk(channel) == chunk;
}
