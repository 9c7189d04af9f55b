// The sound archive's preview through the program's audio device backend, on
// SDL's disk audio driver: the mixed output is written to a file, so the test
// sees the samples that reached the device.
#include "sounds_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor/shell/qsdlsoundplayback.h"
#include "sounds_engine_reader.h"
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

// Play converts a sound as the engine converts the sounds it loads: a tone of every rate the kit's
// check takes, 8 and 16 bits, mono and stereo, is heard on the device (44100 Hz stereo) at its
// pitch on both channels and for its length, and what the device is handed is, byte for byte, the
// chunk the engine's loader makes of the same file with its shipped settings. (SDL 1.2's own
// conversion only doubles or halves a rate: a 48000 Hz tone of 1000 Hz was heard at 919 Hz for
// 0.544 s, one of 24000 Hz at 1837 Hz.)
TEST_F(SoundDevice, PlayHearsEverySoundAtItsPitchAndLengthAsTheEngineDoes) {
    const double seconds = 0.5;
    const int mixRate = 44100;
    const struct {
        quint32 rate;
        int bits, channels;
        double hz;
    } tones[] = {
        {1000, 16, 1, 230},   {8000, 8, 1, 1000},   {11025, 16, 2, 1000},  {12345, 8, 2, 1000},
        {16000, 16, 1, 1000}, {22050, 8, 1, 1000},  {24000, 16, 2, 1000},  {32000, 8, 2, 1000},
        {44100, 16, 1, 1000}, {48000, 16, 1, 1000}, {48000, 8, 2, 1000},   {64000, 16, 2, 1000},
        {88200, 8, 1, 1000},  {96000, 16, 2, 1000}, {192000, 16, 1, 1000}, {384000, 8, 2, 1000},
    };
    std::vector<sfxtest::Bytes> files;
    std::vector<std::vector<uint8_t>> engine;
    // what the engine makes of each, before the device opens (the engine's mixer opens SDL's audio)
    for (const auto &t : tones) {
        files.push_back(sfxtest::ToneWav(t.rate, t.bits, t.channels, seconds, t.hz));
        engine.push_back(sndtest::EngineChunk(files.back()));
    }
    QSounds sounds(nullptr, 0, false);
    for (const sfxtest::Bytes &f : files)
        addSound(sounds, 1, sounds.count(),
                 QByteArray(reinterpret_cast<const char *>(f.data()), int(f.size())));
    for (int i = 0; i < sounds.count(); ++i) {
        const auto &t = tones[i];
        SCOPED_TRACE(testing::Message()
                     << t.rate << " Hz, " << t.bits << " bits, " << t.channels << " channels");
        const qint64 before = written().size();
        QString error;
        ASSERT_TRUE(sounds.play(i, false, &error)) << error.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !backend->isPlaying(); }, 20000));
        // the buffer the sound ended in, and one more, reach the file
        const qint64 ended = written().size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return written().size() >= ended + 3 * 4096; }, 10000));
        const QByteArray heard = written().mid(before);
        ASSERT_FALSE(engine[size_t(i)].empty());
        EXPECT_TRUE(heard.contains(QByteArray(reinterpret_cast<const char *>(engine[size_t(i)].data()),
                                              int(engine[size_t(i)].size()))))
            << "the device was not handed the engine's samples";
        std::vector<int16_t> v(size_t(heard.size() / 4) * 2);
        std::memcpy(v.data(), heard.constData(), v.size() * 2);
        const std::vector<sfxtest::Span> spans = sfxtest::Spans(v, 2, mixRate / 100);
        ASSERT_EQ(spans.size(), 1u);
        const sfxtest::Span &s = spans[0];
        EXPECT_NEAR(s.Seconds(mixRate), seconds, 0.01);
        const long from = s.first + (s.last - s.first) / 10, to = s.last - (s.last - s.first) / 10;
        const double right = t.channels == 2 ? t.hz * sfxtest::kRightPitch : t.hz;
        EXPECT_NEAR(sfxtest::Frequency(v, 2, 0, from, to, mixRate), t.hz, t.hz * 0.005);
        EXPECT_NEAR(sfxtest::Frequency(v, 2, 1, from, to, mixRate), right, right * 0.005);
    }
}

// Play hears a sound to its last sample: a 1 kHz tone of whole periods (and the zero that ends the
// last) whose last frames nearly fill a block of the conversion reaches the device for its whole
// length, loud to its last period and ending at that zero, not cut off at full amplitude (a click).
TEST_F(SoundDevice, PlayHearsASoundToItsLastSample) {
    const int mixRate = 44100;
    const struct {
        quint32 rate;
        long periods;
    } tones[] = {{8000, 418}, {16000, 511}, {48000, 511}, {16000, 610}};
    QSounds sounds(nullptr, 0, false);
    for (const auto &t : tones) {
        const long frames = t.periods * long(t.rate) / 1000 + 1;
        const sfxtest::Bytes f = sfxtest::ToneWav(t.rate, 16, 1, double(frames) / t.rate, 1000);
        addSound(sounds, 1, sounds.count(),
                 QByteArray(reinterpret_cast<const char *>(f.data()), int(f.size())));
    }
    for (int i = 0; i < sounds.count(); ++i) {
        const auto &t = tones[i];
        SCOPED_TRACE(testing::Message() << t.rate << " Hz, " << t.periods << " periods");
        const qint64 before = written().size();
        QString error;
        ASSERT_TRUE(sounds.play(i, false, &error)) << error.toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !backend->isPlaying(); }, 20000));
        // the buffer the sound ended in, and one more, reach the file
        const qint64 ended = written().size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return written().size() >= ended + 3 * 4096; }, 10000));
        const QByteArray heard = written().mid(before);
        std::vector<int16_t> v(size_t(heard.size() / 4) * 2);
        std::memcpy(v.data(), heard.constData(), v.size() * 2);
        const std::vector<sfxtest::Span> spans = sfxtest::Spans(v, 2, mixRate / 100);
        ASSERT_EQ(spans.size(), 1u);
        const sfxtest::Span &s = spans[0];
        // from the first loud frame to the last: the tone's length, less the frame about each zero;
        // the resampling filter's tail may add a few frames
        const double want = double(t.periods) * mixRate / 1000;
        EXPECT_GE(s.last - s.first + 1, want - 3) << "frames lost at the end";
        EXPECT_LE(s.last - s.first + 1, want + 3 * std::ceil(double(mixRate) / t.rate));
        int peak = 0, lastPeriod = 0;
        for (long f = s.first; f <= s.last; f++) {
            const int a = std::abs(int(v[size_t(2 * f)]));
            peak = std::max(peak, a);
            if (f > s.last - mixRate / 1000) lastPeriod = std::max(lastPeriod, a);
        }
        EXPECT_GT(lastPeriod, peak * 8 / 10) << "the tone is loud to its last period";
        EXPECT_LT(std::abs(int(v[size_t(2 * s.last)])), peak * 3 / 10)
            << "the tone ends at its zero, not cut off";
    }
}

// A sound whose data chunk holds no whole frame passes the check, and the engine plays it as
// silence: Play says so in the words of the engine's log, instead of a reason of the mixer's.
TEST_F(SoundDevice, ASoundWithNoSamplesSaysWhyNothingIsHeard) {
    const struct {
        const char *name;
        QByteArray wav;
        QString said;
    } cases[] = {
        {"no data", wavImage(1, 1, 22050, 16, QByteArray()),
         QStringLiteral("it has no samples (its data chunk holds 0 bytes), so it plays as silence.")},
        {"one byte of a 16-bit frame", wavImage(1, 1, 22050, 16, QByteArray(1, '\x10')),
         QStringLiteral("it has no samples (its data chunk holds 1 byte, less than one frame of 2), so it "
                        "plays as silence.")},
        {"three bytes of a stereo frame", wavImage(1, 2, 48000, 16, QByteArray(3, '\x10')),
         QStringLiteral("it has no samples (its data chunk holds 3 bytes, less than one frame of 4), so it "
                        "plays as silence.")},
    };
    QSounds sounds(nullptr, 0, false);
    for (const auto &c : cases)
        addSound(sounds, 2, sounds.count(), c.wav);
    for (int i = 0; i < sounds.count(); ++i) {
        SCOPED_TRACE(cases[i].name);
        QString error;
        EXPECT_FALSE(sounds.play(i, false, &error));
        EXPECT_EQ(error.toStdString(), cases[i].said.toStdString());
        EXPECT_FALSE(backend->isPlaying());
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
