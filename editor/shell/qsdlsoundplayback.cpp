#include "editor/shell/qsdlsoundplayback.h"

#include <QCoreApplication>

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cstdlib>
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
    free(samples);
    samples = nullptr;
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
    QWavSamples pcm;
    QString why;
    if (!checkedWavSamples(sound, size, &pcm, &why)) {
        error = QCoreApplication::translate("QSounds", "the engine does not play it: %1").arg(why);
        return false;
    }
    if (!openDevice()) return false;
    // the samples the check found, converted to the device's format as they are: no reader of
    // SDL's own sees the file
    int mixRate = 0, mixChannels = 0;
    Uint16 mixFormat = 0;
    SDL_AudioCVT cvt;
    const Uint16 format = pcm.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    if (!Mix_QuerySpec(&mixRate, &mixFormat, &mixChannels) || pcm.size > INT_MAX / 16 ||
        SDL_BuildAudioCVT(&cvt, format, Uint8(pcm.channels), int(pcm.rate), mixFormat, Uint8(mixChannels),
                          mixRate) < 0) {
        error = QCoreApplication::translate("QSounds", "the sound cannot be converted for the device (%1).")
                    .arg(QString::fromLocal8Bit(SDL_GetError()));
        return false;
    }
    cvt.len = int(pcm.size);
    cvt.buf = static_cast<Uint8 *>(calloc(1, size_t(cvt.len) * size_t(cvt.len_mult) + 1));
    if (!cvt.buf) {
        error = QCoreApplication::translate("QSounds", "there is not enough memory to play it.");
        return false;
    }
    if (pcm.size) std::memcpy(cvt.buf, pcm.data, size_t(pcm.size));
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        free(cvt.buf);
        error = QCoreApplication::translate("QSounds", "the sound cannot be converted for the device (%1).")
                    .arg(QString::fromLocal8Bit(SDL_GetError()));
        return false;
    }
    samples = cvt.buf;
    chunk = Mix_QuickLoad_RAW(samples, Uint32(cvt.needed ? cvt.len_cvt : cvt.len));
    if (!chunk) {
        error = QCoreApplication::translate("QSounds", "the sound cannot be read (%1).")
                    .arg(QString::fromLocal8Bit(Mix_GetError()));
        free(samples);
        samples = nullptr;
        return false;
    }
    channel = Mix_PlayChannel(-1, chunk, (flags & Loop) ? -1 : 0);
    if (channel < 0) {
        error = QCoreApplication::translate("QSounds", "no channel is free to play it (%1).")
                    .arg(QString::fromLocal8Bit(Mix_GetError()));
        Mix_FreeChunk(chunk);
        chunk = nullptr;
        free(samples);
        samples = nullptr;
        return false;
    }
    return true;
}

bool QSdlSoundPlayback::isPlaying() const {
    return chunk && channel >= 0 && Mix_Playing(channel) && Mix_GetChunk(channel) == chunk;
}
