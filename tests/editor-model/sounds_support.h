// Helpers of the sound archive tests: WAV images and archives built by code, a
// playback backend that records what it is handed, and the archive as text
// for comparisons.
#ifndef PM3_TESTS_EDITOR_MODEL_SOUNDS_SUPPORT_H
#define PM3_TESTS_EDITOR_MODEL_SOUNDS_SUPPORT_H

#include "testsupport.h"

#include <QFile>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <vector>

#include "editor/model/qsounds.h"
#include "editor/model/soundplayback.h"
#include "tests/common/sound_fixtures.h"

// The document's private parts that tests set up or look at directly.
struct QSoundsTestAccess {
    static QUndoStack &history(QSounds &sounds) { return sounds.undoStack_; }
    static bool recordUndo(const QSounds &sounds) { return sounds.recordUndo; }
    static bool inBatch(const QSounds &sounds) { return sounds.inBatch; }
    static QTimer &stopTimer(QSounds &sounds) { return sounds.stopTimer; }
    static const QStreamCache &cache(const QSounds &sounds) { return sounds.cache; }
};

namespace snd {

inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline void putU16(QByteArray &b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
inline void putU32(QByteArray &b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// A RIFF/WAVE image: "fmt " with the given fields, then "data" with `data` (no pad byte after
// it), by the tests' one WAV writer.
inline QByteArray wavImage(quint16 formatTag, quint16 channels, quint32 rate, quint16 bits,
                           const QByteArray &data) {
    const sfxtest::Bytes samples(data.begin(), data.end());
    const sfxtest::Bytes wav =
        sfxtest::Riff({sfxtest::Chunk("fmt ", sfxtest::FmtBody(rate, bits, channels, formatTag)),
                       sfxtest::Chunk("data", samples, false)});
    return QByteArray(reinterpret_cast<const char *>(wav.data()), int(wav.size()));
}

// 16-bit PCM samples, as bytes.
inline QByteArray pcm16(const std::vector<qint16> &samples) {
    QByteArray b;
    for (qint16 s : samples)
        putU16(b, quint16(s));
    return b;
}

// A 16-bit stereo PCM sound at 44100 Hz of `frames` frames, its samples made
// from `seed` (never a silent frame).
inline QByteArray stereoWav(int frames, int seed) {
    std::vector<qint16> s;
    for (int i = 0; i < frames * 2; ++i)
        s.push_back(qint16(((i * 977 + seed * 131) % 20000) - 10000 + (i % 2 ? 1 : -1) * (seed + 1)));
    return wavImage(1, 2, 44100, 16, pcm16(s));
}

// A whole WAV image of exactly `size` bytes (size >= 44): 8-bit mono PCM.
inline QByteArray wavOfSize(int size, int seed) {
    QByteArray data;
    for (int i = 0; i < size - 44; ++i)
        data.append(char((i * 7 + seed) & 0xFF));
    return wavImage(1, 1, 11025, 8, data);
}

// Makes a sound without undo steps: the fixture is the document "as loaded".
inline void addSound(QSounds &sounds, qint32 group, qint32 number, const QByteArray &wav) {
    sounds.append();
    const int i = sounds.count() - 1;
    sounds.setSubItem(i, QSubItem(quint32(group), quint32(number)));
    if (!wav.isNull()) sounds.setSample(i, wav);
}

// Sounds of several groups, one empty, one with a negative group and number.
inline void buildFixture(QSounds &sounds) {
    addSound(sounds, 1, 0, stereoWav(10, 1));
    addSound(sounds, 1, 5, wavOfSize(60, 2));
    addSound(sounds, 2, 0, stereoWav(3, 3));
    addSound(sounds, 0, 7, QByteArray());                                       // empty
    addSound(sounds, -3, -1, wavImage(3, 1, 8000, 32, QByteArray(16, '\x11'))); // float: not PCM
    addSound(sounds, 2, 1, stereoWav(7, 4));
    QSoundsTestAccess::history(sounds).clear();
}

// The whole archive as text: ids, properties and sample bytes of every sound.
inline QString describe(const QSounds &sounds) {
    QStringList out;
    for (int i = 0; i < sounds.count(); ++i) {
        const QSubItem id = sounds.subItem(i);
        const QSoundInfo info = sounds.info(i);
        out << QStringLiteral("%1,%2 ch %3 rate %4 bits %5 sec %6 bytes %7")
                   .arg(qint32(id.group))
                   .arg(qint32(id.number))
                   .arg(info.channels)
                   .arg(info.sampleRate)
                   .arg(info.bits)
                   .arg(double(info.seconds))
                   .arg(QString::fromLatin1(sounds.sample(i).toHex()));
    }
    return out.join(QLatin1Char('\n'));
}

inline QStringList messageTexts(const QSounds &sounds) {
    QStringList out;
    for (int i = 0; i < sounds.messages.rowCount(); ++i) {
        const QMessage m = sounds.messages.message(i);
        out << QStringLiteral("%1|%2|%3|%4").arg(m.kind).arg(m.position).arg(m.line).arg(m.text);
    }
    return out;
}

// The (current, total) pairs of every progress report of an archive.
struct ProgressLog : QObject {
    explicit ProgressLog(QSounds &sounds) {
        connect(&sounds, &QSounds::progress, this,
                [this](uint current, uint total, bool &) { reports.append(qMakePair(current, total)); });
    }
    QList<QPair<uint, uint>> reports;
};

// A playback backend that plays nothing and records every call. It also checks
// the contract of the call: the bytes handed over by a play stay alive and
// unchanged until the next call (the caller's buffer, read again then).
class RecordingPlayback : public QSoundPlayback {
  public:
    struct Call {
        QByteArray bytes; // copy of what was handed over; null for a stop
        quint32 flags;
    };
    RecordingPlayback() { QSoundPlayback::install(this); }
    ~RecordingPlayback() override { QSoundPlayback::install(nullptr); }
    bool playSound(const char *sound, qint64 size, quint32 flags) override {
        if (pending && (pendingSize != lastCopy.size() ||
                        std::memcmp(pending, lastCopy.constData(), size_t(pendingSize)) != 0))
            ++bufferChanged;
        pending = sound;
        pendingSize = size;
        lastCopy = sound ? QByteArray(sound, int(size)) : QByteArray();
        calls.append(Call{lastCopy, flags});
        return true;
    }
    QList<Call> calls;
    int bufferChanged = 0; // plays whose buffer was changed or dropped before the next call

  private:
    const char *pending = nullptr;
    qint64 pendingSize = 0;
    QByteArray lastCopy;
};

} // namespace snd

#endif
