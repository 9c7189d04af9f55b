#include "editor/shell/qsdlsoundplayback.h"

#include <QCoreApplication>

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>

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
    // CD quality, the engine's shipped mixer format: each sound is converted to it as the engine
    // converts the sounds it loads (playSound)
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
    samples.clear();
    channel = -1;
}

bool QSdlSoundPlayback::playSound(const char *sound, qint64 size, quint32 flags) {
    halt();
    error.clear();
    if (!sound) return true;
    // the original call plays WAV images; the mixer's other loaders are not offered the bytes
    QWavSamples pcm;
    QString why;
    const QWavVerdict verdict = (flags & Memory) && size <= INT_MAX
                                    ? checkedWavSamples(sound, size, &pcm, &why)
                                    : QWavVerdict::NotWav;
    switch (verdict) {
    case QWavVerdict::NotWav:
        error = QCoreApplication::translate("QSounds", "it is not a WAV sound.");
        return false;
    case QWavVerdict::Refused:
        error = QCoreApplication::translate("QSounds", "the engine does not play it: %1").arg(why);
        return false;
    case QWavVerdict::Silent:
        // nothing to hear, as in the engine, which says so in its log in the same words
        error = QCoreApplication::translate("QSounds", "it has %1.").arg(why);
        return false;
    case QWavVerdict::Plays:
        break;
    }
    if (!openDevice()) return false;
    // the samples the check found, converted to the device's format as the engine converts them:
    // no reader or converter of SDL's own sees the file
    int mixRate = 0, mixChannels = 0;
    Uint16 mixFormat = 0;
    if (!Mix_QuerySpec(&mixRate, &mixFormat, &mixChannels) ||
        (mixFormat != AUDIO_U8 && mixFormat != AUDIO_S16LSB) || (mixChannels != 1 && mixChannels != 2)) {
        error = QCoreApplication::translate(
                    "QSounds", "the sound cannot be converted for the device (it plays %1 channels "
                               "of sample format 0x%2 at %3 Hz).")
                    .arg(mixChannels)
                    .arg(mixFormat, 4, 16, QLatin1Char('0'))
                    .arg(mixRate);
        return false;
    }
    const QDeviceFormat device{mixRate, mixChannels, mixFormat == AUDIO_U8 ? 8 : 16};
    if (!convertedForDevice(pcm, device, &samples)) {
        error = QCoreApplication::translate("QSounds", "there is not enough memory to play it.");
        return false;
    }
    if (samples.isEmpty()) {
        error = QCoreApplication::translate("QSounds",
                                            "its %n sample frame(s) make no frame at the device's %1 Hz: "
                                            "nothing is heard.",
                                            "", int(pcm.size / (pcm.channels * (pcm.bits / 8))))
                    .arg(mixRate);
        return false;
    }
    chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8 *>(samples.data()), Uint32(samples.size()));
    if (!chunk) {
        error = QCoreApplication::translate("QSounds", "the sound cannot be read (%1).")
                    .arg(QString::fromLocal8Bit(Mix_GetError()));
        samples.clear();
        return false;
    }
    channel = Mix_PlayChannel(-1, chunk, (flags & Loop) ? -1 : 0);
    if (channel < 0) {
        error = QCoreApplication::translate("QSounds", "no channel is free to play it (%1).")
                    .arg(QString::fromLocal8Bit(Mix_GetError()));
        Mix_FreeChunk(chunk);
        chunk = nullptr;
        samples.clear();
        return false;
    }
    return true;
}

bool QSdlSoundPlayback::isPlaying() const {
    return chunk && channel >= 0 && Mix_Playing(channel) && Mix_GetChunk(channel) == chunk;
}
