// Sound playback: the one call the sound archive makes to play a sample, in
// the shape of the original platform's PlaySoundA played from memory. The
// model owns this interface; the shell installs the backend that really plays
// (through the audio device), and tests install one that records the calls.
#ifndef PM3_MODEL_SOUNDPLAYBACK_H
#define PM3_MODEL_SOUNDPLAYBACK_H

#include <QString>
#include <QtGlobal>

// The samples of a WAV image as the kit's one check of a WAV file reads them: what a backend
// plays, in the format the check passed.
struct QWavSamples {
    const char *data = nullptr; // the first sample byte, inside the image
    qint64 size = 0;            // bytes of whole frames
    quint32 rate = 0;           // Hz
    quint16 channels = 0;       // 1 or 2
    quint16 bits = 0;           // 8 (unsigned) or 16 (signed, little-endian)
};
// What the check makes of a WAV image that is to be played.
enum class QWavVerdict {
    Plays,   // samples to hear (`out` filled)
    NotWav,  // no RIFF/WAVE image
    Refused, // the engine does not play it: the check's reason in `why` ("Unsupported number of
             // channels (...) (0 channels)")
    Silent   // the engine takes it and plays silence: why, in the words of the engine's log, in
             // `why` ("no samples (its data chunk holds 0 bytes), so it plays as silence")
};
QWavVerdict checkedWavSamples(const char *wav, qint64 size, QWavSamples *out, QString *why);

// An audio device's sample format.
struct QDeviceFormat {
    int rate = 0;     // Hz
    int channels = 0; // 1 or 2
    int bits = 0;     // 8 (unsigned) or 16 (signed, little-endian)
};
// The samples in the device's format as the engine converts a sound it loads, with its shipped
// settings, through the kit's one conversion (engine/support/pcm.h): a sound of any rate the
// check takes sounds at its pitch and for its length, and a mixer of the engine's format gets
// the very bytes the engine's does. True with `out` filled (empty when the samples make no whole
// frame at the device's rate); false when there is no memory for them.
bool convertedForDevice(const QWavSamples &samples, const QDeviceFormat &device, QByteArray *out);

class QSoundPlayback {
  public:
    // Flags of a call, with the values of the original platform's call.
    enum Flag : quint32 {
        Async = 0x0001,  // return at once and play in the background
        Memory = 0x0004, // `sound` points to a whole WAV file image in memory
        Loop = 0x0008    // play again and again until the next call
    };

    virtual ~QSoundPlayback();
    // Stops whatever plays, then plays the WAV file image `sound` of `size`
    // bytes as `flags` say. The bytes are not copied: the caller keeps them
    // alive and unchanged until its next call. A null `sound` only stops.
    // True when the sound plays (or, for a null sound, when playback stopped);
    // false when it cannot be played (not a WAV image the backend knows, no
    // audio device).
    virtual bool playSound(const char *sound, qint64 size, quint32 flags) = 0;
    // Why the last play failed, for the user (empty when it played).
    virtual QString errorString() const;

    // The backend in use; never null: the installed one, else the default one.
    static QSoundPlayback *current();
    // Installs a backend (not owned); null restores the default one.
    static void install(QSoundPlayback *playback);
    // Sets the default backend (not owned): the audio device backend in the
    // program. Null restores the model's own, which plays nothing (a play gives
    // false, a stop true).
    static void setDefault(QSoundPlayback *playback);
};

#endif
