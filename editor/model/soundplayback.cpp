#include "editor/model/soundplayback.h"

#include <QCoreApplication>

#include "engine/support/wavcheck.h"

bool checkedWavSamples(const char *wav, qint64 size, QWavSamples *out, QString *why) {
    WavCheck check;
    if (!wav || size < 0 || Wav_CheckMemory(wav, size_t(size), &check) != WAVCHECK_OK) {
        char text[256];
        if (!wav || size < 0) Wav_CheckMemory(nullptr, 0, &check);
        if (why) *why = QString::fromUtf8(Wav_CheckReason(&check, text, sizeof text));
        return false;
    }
    // the check passed: the data chunk lies inside the image
    out->data = wav + check.dataOffset;
    out->size = qint64(check.frames * check.blockAlign);
    out->rate = check.rate;
    out->channels = quint16(check.channels);
    out->bits = quint16(check.bits);
    return true;
}

QSoundPlayback::~QSoundPlayback() = default;

QString QSoundPlayback::errorString() const {
    return QString();
}

namespace {
// Without an audio backend nothing sounds: every play fails, every stop succeeds.
class QSilentPlayback : public QSoundPlayback {
  public:
    bool playSound(const char *sound, qint64, quint32) override { return sound == nullptr; }
    QString errorString() const override {
        return QCoreApplication::translate("QSounds", "this program has no sound output.");
    }
};
QSilentPlayback silentPlayback;
QSoundPlayback *installedPlayback = nullptr;
QSoundPlayback *defaultPlayback = &silentPlayback;
} // namespace

QSoundPlayback *QSoundPlayback::current() {
    return installedPlayback ? installedPlayback : defaultPlayback;
}

void QSoundPlayback::install(QSoundPlayback *playback) {
    installedPlayback = playback;
}

void QSoundPlayback::setDefault(QSoundPlayback *playback) {
    defaultPlayback = playback ? playback : &silentPlayback;
}
