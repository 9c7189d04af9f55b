// The sound archive's preview through the program's audio device backend, on
// SDL's disk audio driver: the mixed output is written to a file, so the test
// sees the samples that reached the device.
#include "sounds_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <SDL.h>

#include <cstdlib>

#include "editor/shell/qsdlsoundplayback.h"
#include "tests/common/tones.h"

using namespace snd;

namespace {

// While it lives, the audio device mixes nothing (its callback waits for the lock).
struct HeldMixer {
    HeldMixer() { SDL_LockAudio(); }
    ~HeldMixer() { SDL_UnlockAudio(); }
    HeldMixer(const HeldMixer &) = delete;
    HeldMixer &operator=(const HeldMixer &) = delete;
};

// The samples of a WAV image made by wavImage: everything after its 44-byte head.
QByteArray samplesOf(const QByteArray &wav) {
    return wav.mid(44);
}

class SoundDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        output = dir.filePath(QStringLiteral("device.raw"));
        // the device opens at the first sound, on the disk driver, writing every few milliseconds
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.toLocal8Bit().constData(), 1);
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        backend = new QSdlSoundPlayback;
        QSoundPlayback::install(backend);
    }
    void TearDown() override {
        QSoundPlayback::install(nullptr);
        delete backend;
    }
    QByteArray written() const { return readFile(output); }

    QTemporaryDir dir;
    QString output;
    QSdlSoundPlayback *backend = nullptr;
};

TEST_F(SoundDevice, APlayedSoundReachesTheDeviceAndStoppedFollows) {
    QSounds sounds(nullptr, 0, false);
    addSound(sounds, 1, 0, stereoWav(4410, 7));                               // 0.1 s
    addSound(sounds, 1, 1, wavImage(3, 1, 8000, 32, QByteArray(64, '\x01'))); // float: not for the device
    const QByteArray samples = samplesOf(sounds.sample(0));
    QSignalSpy stopped(&sounds, &QSounds::stopped);
    {
        // the device mixes nothing of the sound until it has been looked at: a busy machine may
        // hold this thread back longer than the sound lasts
        const HeldMixer held;
        sounds.play(0, false);
        EXPECT_TRUE(backend->isPlaying());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backend->isPlaying(); }, 10000));
    // every sample, in order, as the mixer handed them to the device
    ASSERT_TRUE(QTest::qWaitFor([&] { return written().contains(samples); }, 10000));
    EXPECT_TRUE(stopped.wait(5000));
    EXPECT_EQ(stopped.count(), 1);
    // a sample the device cannot play is refused, and nothing plays
    const QByteArray floatWav = sounds.sample(1);
    EXPECT_FALSE(backend->playSound(floatWav.constData(), floatWav.size(),
                                    QSoundPlayback::Memory | QSoundPlayback::Async));
    EXPECT_FALSE(backend->isPlaying());
}

TEST_F(SoundDevice, LoopedSoundPlaysUntilStopped) {
    QSounds sounds(nullptr, 0, false);
    addSound(sounds, 1, 0, stereoWav(441, 3));  // 10 ms
    addSound(sounds, 1, 1, stereoWav(4410, 5)); // 0.1 s
    const QByteArray samples = samplesOf(sounds.sample(0)), other = samplesOf(sounds.sample(1));
    sounds.play(0, true);
    // the sound comes round again and again
    ASSERT_TRUE(QTest::qWaitFor([&] { return written().contains(samples + samples + samples); }, 10000));
    EXPECT_TRUE(backend->isPlaying());
    sounds.stop();
    EXPECT_FALSE(backend->isPlaying());
    // a new sound replaces the one playing: it plays whole, and the loop is heard no more
    sounds.play(0, true);
    {
        const HeldMixer held; // nothing is mixed until the new sound has been looked at
        sounds.play(1, false);
        EXPECT_TRUE(backend->isPlaying());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backend->isPlaying(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return written().contains(other); }, 10000));
    // what the device writes after it is silence
    const int end = written().indexOf(other) + other.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return written().size() >= end + 16384; }, 10000));
    EXPECT_EQ(written().mid(end, 16384), QByteArray(16384, '\0'));
}

// Play plays what the kit's check reads and nothing else: a sound whose format chunk says what no
// sound is (no rate, 1 Hz, no channels, 256 channels: SDL's conversion crashed or took gigabytes on
// them) is refused with the check's reason and the device hears nothing; a file whose chunks read as
// one of those to a reader that forgets the pad byte after an odd-sized chunk plays as the check
// reads it, every sample of it.
TEST_F(SoundDevice, PlayTakesWhatTheCheckReads) {
    const QByteArray quiet(4000, '\0');
    auto bytes = [](const sfxtest::Bytes &b) {
        return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
    };
    const QString channels =
        QStringLiteral("Unsupported number of channels (only mono or stereo supported) (%1 channels)");
    const QString rate =
        QStringLiteral("Unsupported sample rate (%1 Hz; sounds of 1000 to 384000 Hz are played)");
    const struct {
        const char *name;
        QByteArray wav;
        QString refusal; // empty: it plays
    } cases[] = {
        {"0 Hz", wavImage(1, 1, 0, 16, quiet), rate.arg(0)},
        {"1 Hz", wavImage(1, 1, 1, 16, quiet), rate.arg(1)},
        {"no channels", wavImage(1, 0, 22050, 16, quiet), channels.arg(0)},
        {"256 channels", wavImage(1, 256, 22050, 8, quiet), channels.arg(256)},
        {"two-faced: no channels",
         bytes(sfxtest::TwoFacedWav(sfxtest::FmtBody(22050, 16, 0), 44100, 16, 2, 0.05, 700)), QString()},
        {"two-faced: 256 channels",
         bytes(sfxtest::TwoFacedWav(sfxtest::FmtBody(22050, 8, 256), 44100, 16, 2, 0.05, 710)), QString()},
        {"two-faced: 0 Hz", bytes(sfxtest::TwoFacedWav(sfxtest::FmtBody(0, 16, 2), 44100, 16, 2, 0.05, 720)),
         QString()},
        {"two-faced: 1 Hz", bytes(sfxtest::TwoFacedWav(sfxtest::FmtBody(1, 16, 2), 44100, 16, 2, 0.05, 730)),
         QString()},
    };
    QSounds sounds(nullptr, 0, false);
    for (const auto &c : cases)
        addSound(sounds, 1, sounds.count(), c.wav);
    for (int i = 0; i < sounds.count(); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.name);
        QString error;
        const qint64 before = written().size();
        if (!c.refusal.isEmpty()) {
            EXPECT_FALSE(sounds.play(i, false, &error));
            EXPECT_EQ(error, QStringLiteral("the engine does not play it: ") + c.refusal);
            EXPECT_FALSE(backend->isPlaying());
            continue;
        }
        ASSERT_TRUE(sounds.play(i, false, &error)) << error.toStdString();
        // the tone's samples, as the check reads them (44100 Hz stereo 16-bit: the device's own
        // format), reach the device whole
        const sfxtest::Bytes tone = sfxtest::ToneWav(44100, 16, 2, 0.05, 700 + 10 * (i - 4));
        const QByteArray samples = bytes(tone).mid(44);
        ASSERT_TRUE(QTest::qWaitFor([&] { return written().mid(before).contains(samples); }, 10000))
            << "the device did not hear the tone";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !backend->isPlaying(); }, 10000));
    }
}

TEST_F(SoundDevice, OnlyWavImagesFromMemoryAreOffered) {
    const QByteArray wav = stereoWav(100, 1);
    const quint32 play = QSoundPlayback::Memory | QSoundPlayback::Async;
    QByteArray notWave = wav;
    notWave.replace(8, 4, "AVI ");
    QByteArray cut = wav.left(30);
    const struct {
        const char *name;
        QByteArray bytes;
        quint32 flags;
        bool plays;
    } cases[] = {
        {"a WAV image", wav, play, true},
        {"without the memory flag", wav, QSoundPlayback::Async, false},
        {"another RIFF kind", notWave, play, false},
        {"text", QByteArray("RIFF, but not really a sound file"), play, false},
        {"too short", QByteArray("RIFF"), play, false},
        {"cut in its header", cut, play, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backend->playSound(c.bytes.constData(), c.bytes.size(), c.flags), c.plays);
        EXPECT_EQ(backend->isPlaying(), c.plays);
        EXPECT_TRUE(backend->playSound(nullptr, 0, QSoundPlayback::Memory));
        EXPECT_FALSE(backend->isPlaying());
    }
}

} // namespace

// Without an audio device (a driver that does not exist) a play fails and the
// reason names the device; the next play tries the device again.
TEST(SoundDeviceMissing, APlayWithoutADeviceSaysWhy) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    QSdlSoundPlayback backend;
    QSoundPlayback::install(&backend);
    QSounds sounds(nullptr, 0, false);
    addSound(sounds, 1, 0, stereoWav(441, 3));
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        QString error;
        EXPECT_FALSE(sounds.play(0, false, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("no audio device could be opened (")))
            << error.toStdString();
        EXPECT_FALSE(backend.isPlaying());
    }
    // not a WAV image: refused with its own reason
    EXPECT_FALSE(backend.playSound("RIFFxxxxAVI ", 12, QSoundPlayback::Memory));
    EXPECT_EQ(backend.errorString(), QStringLiteral("it is not a WAV sound."));
    QSoundPlayback::install(nullptr);
}
