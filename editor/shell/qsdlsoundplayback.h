// The program's sound playback backend: WAV images played from memory through
// SDL_mixer on the audio device (SDL's audio driver is chosen as SDL chooses
// it, so SDL_AUDIODRIVER=dummy or disk run it without a sound card). The
// device opens at the first sound and closes with the backend. The shell
// makes it the default backend of the documents (QSoundPlayback::setDefault).
#ifndef PM3_SHELL_QSDLSOUNDPLAYBACK_H
#define PM3_SHELL_QSDLSOUNDPLAYBACK_H

#include <QByteArray>

#include "editor/model/soundplayback.h"

struct Mix_Chunk;

class QSdlSoundPlayback : public QSoundPlayback {
  public:
    QSdlSoundPlayback() = default;
    ~QSdlSoundPlayback() override;
    QSdlSoundPlayback(const QSdlSoundPlayback &) = delete;
    QSdlSoundPlayback &operator=(const QSdlSoundPlayback &) = delete;

    // Plays RIFF/WAVE images only (the Memory flag is required), and of them
    // what the kit's check passes, as it reads them (the samples where it found
    // them, in the format it read), converted to the device's format as the
    // engine converts the sounds it loads (convertedForDevice); a sound it
    // refuses is refused with its reason and never reaches SDL, and a sound with
    // no samples, which the engine plays as silence, says so. Every sound plays
    // in the background, whether Async is given or not.
    bool playSound(const char *sound, qint64 size, quint32 flags) override;
    QString errorString() const override { return error; }
    // A sound is still sounding.
    bool isPlaying() const;

  private:
    bool openDevice();
    void halt();

    QString error;
    bool opened = false;
    Mix_Chunk *chunk = nullptr;
    QByteArray samples; // the chunk's samples, in the device's format
    int channel = -1;
};

#endif
