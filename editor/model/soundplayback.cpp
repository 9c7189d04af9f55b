#include "editor/model/soundplayback.h"

#include <QCoreApplication>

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
