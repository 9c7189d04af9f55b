/*
 * Checks WAV images, converts their samples to a device's format and gives access to the playback
 * in use. checkedWavSamples() yields a view of the samples, which convertedForDevice() feeds frame
 * by frame through the engine's converter into a new byte array. Playback goes to the installed
 * object, else to the default one, which is silent until another is set.
 */
#include "editor/model/soundplayback.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/support/pcm.h"
#include "engine/support/wavcheck.h"

// Fills out only for Plays, and why, which may be null, only for Refused and Silent. The samples
// are not copied: out->data points into wav, which must outlive it.
QWavVerdict checkedWavSamples(const char *wav, qint64 size, QWavSamples *out, QString *why) {
    WavCheck check;
    char text[256];
    if (!wav || size < 0)
        Wav_CheckMemory(nullptr, 0, &check);
    else
        Wav_CheckMemory(wav, size_t(size), &check);
    if (check.verdict == WAVCHECK_NOT_WAV) return QWavVerdict::NotWav;
    if (check.verdict != WAVCHECK_OK) {
        if (why) *why = QString::fromUtf8(Wav_CheckReason(&check, text, sizeof text));
        return QWavVerdict::Refused;
    }
    if (Wav_CheckSilence(&check, text, sizeof text)) {
        if (why) *why = QString::fromUtf8(text);
        return QWavVerdict::Silent;
    }
    // the check passed: the data chunk lies inside the image
    out->data = wav + check.dataOffset;
    // Counts whole frames: 10 frames of 4 bytes give 40.
    out->size = qint64(check.frames * check.blockAlign);
    out->rate = check.rate;
    out->channels = quint16(check.channels);
    out->bits = quint16(check.bits);
    return QWavVerdict::Plays;
}

namespace {

// The samples of a sound in memory, read a frame at a time as the engine reads a file's.
struct MemoryFrames {
    const char *at;
    qint64 left; // bytes
    long frameBytes;
};

// Hands over as many whole frames as remain: with 10 bytes left and 4-byte frames it copies 2
// frames, and the next call returns 0. frameBytes must not be 0, which the caller tests before
// converting.
long readFrames(void *user, void *to, long frames) {
    MemoryFrames *m = static_cast<MemoryFrames *>(user);
    const qint64 n = qMin(qint64(frames), m->left / m->frameBytes);
    if (n <= 0) return 0;
    std::memcpy(to, m->at, size_t(n * m->frameBytes));
    m->at += n * m->frameBytes;
    m->left -= n * m->frameBytes;
    return long(n);
}

// Any depth other than 8 bits is taken as signed 16-bit.
int sampleFormat(int bits) {
    return bits == 8 ? SAMPLEFMT_U8 : SAMPLEFMT_S16;
}

} // namespace

bool convertedForDevice(const QWavSamples &samples, const QDeviceFormat &device, QByteArray *out) {
    out->clear();
    const PcmFormat target = {double(device.rate), sampleFormat(device.bits), device.channels};
    const PcmFormat source = {double(samples.rate), sampleFormat(samples.bits), samples.channels};
    const int quality = PCM_SFX_DEFAULT_QUALITY;
    Resampler *resampler = Resampler_Create(&target, 1 << PCM_SFX_DEFAULT_BLOCK_EXPONENT, &quality);
    if (!resampler) return false;
    const long frameBytes = SampleFormat_Bytes(source.format, source.channels);
    MemoryFrames from = {samples.data, samples.size, frameBytes};
    unsigned char *pcm = nullptr;
    size_t bytes = 0;
    const bool converted =
        frameBytes > 0 && Pcm_ConvertSound(resampler, &source, long(samples.size / frameBytes), readFrames,
                                           &from, &pcm, &bytes);
    Resampler_Free(resampler);
    if (!converted) return false;
    // A QByteArray is built with an int size here, so a larger result is reported as failure with
    // out left empty. A conversion to zero bytes still succeeds.
    const bool fits = bytes <= size_t(std::numeric_limits<int>::max());
    if (fits && bytes) *out = QByteArray(reinterpret_cast<const char *>(pcm), int(bytes));
    // The buffer was copied into out above, so it is freed whether or not it fitted.
    std::free(pcm);
    return fits;
}

QSoundPlayback::~QSoundPlayback() = default;

QString QSoundPlayback::errorString() const {
    return QString();
}

namespace {
// Without an audio backend nothing sounds: every play fails, every stop succeeds.
class QSilentPlayback : public QSoundPlayback {
  public:
    // A null sound is a request to stop, which succeeds as nothing is playing.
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

// Null brings the default playback back into use.
void QSoundPlayback::install(QSoundPlayback *playback) {
    installedPlayback = playback;
}

void QSoundPlayback::setDefault(QSoundPlayback *playback) {
    defaultPlayback = playback ? playback : &silentPlayback;
}
