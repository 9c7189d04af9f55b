// Sound preview through the playback layer's recording backend: what is handed
// over with which flags, when stopped() comes, and the default backend.
#include "sounds_support.h"

#include <QSignalSpy>

using namespace snd;

namespace {

enum : quint32 { PlayOnce = 5, PlayLooped = 13, StopAll = 4 };

TEST(SoundPlayback, PlayHandsOverTheSampleWithTheCallsFlags) {
    RecordingPlayback backend;
    QSounds sounds(nullptr, 0, false);
    buildFixture(sounds);
    sounds.play(0, false);
    ASSERT_EQ(backend.calls.size(), 2);
    // a stop first (no sound, the memory flag), then the sound from memory, asynchronously
    EXPECT_TRUE(backend.calls[0].bytes.isNull());
    EXPECT_EQ(backend.calls[0].flags, quint32(StopAll));
    EXPECT_EQ(backend.calls[1].bytes, sounds.sample(0));
    EXPECT_EQ(backend.calls[1].flags, quint32(PlayOnce));
    sounds.play(2, true);
    ASSERT_EQ(backend.calls.size(), 4);
    EXPECT_EQ(backend.calls[2].flags, quint32(StopAll));
    EXPECT_EQ(backend.calls[3].bytes, sounds.sample(2));
    EXPECT_EQ(backend.calls[3].flags, quint32(PlayLooped));
    // out of range: only the stop
    sounds.play(6, false);
    sounds.play(-1, false);
    ASSERT_EQ(backend.calls.size(), 6);
    EXPECT_EQ(backend.calls[5].flags, quint32(StopAll));
    sounds.stop();
    ASSERT_EQ(backend.calls.size(), 7);
    EXPECT_TRUE(backend.calls[6].bytes.isNull());
    EXPECT_EQ(backend.calls[6].flags, quint32(StopAll));
}

TEST(SoundPlayback, ThePlayedBytesStayAliveUntilTheNextCall) {
    RecordingPlayback backend;
    {
        QSounds sounds(nullptr, 0, false);
        buildFixture(sounds);
        sounds.play(1, true);
        // edits, saves and reads of the archive while it plays do not touch what plays
        sounds.setSample(1, stereoWav(3, 77));
        sounds.remove(1);
        sounds.undo();
        sounds.play(0, false);
        sounds.stop();
        sounds.play(5, true);
    } // the document stops its sound before it goes
    EXPECT_EQ(backend.bufferChanged, 0);
    ASSERT_FALSE(backend.calls.isEmpty());
    EXPECT_TRUE(backend.calls.last().bytes.isNull());
}

TEST(SoundPlayback, StoppedComesOneSecondAfterTheSoundsEnd) {
    RecordingPlayback backend;
    QSounds sounds(nullptr, 0, false);
    // 1.5 s, 0.5 s and an empty sound (length 0)
    addSound(sounds, 1, 0, wavImage(1, 1, 8000, 8, QByteArray(12000, '\x80')));
    addSound(sounds, 1, 1, wavImage(1, 1, 8000, 8, QByteArray(4000, '\x80')));
    addSound(sounds, 1, 2, QByteArray());
    QTimer &timer = QSoundsTestAccess::stopTimer(sounds);
    sounds.play(0, false);
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 2500);
    sounds.play(1, false); // a second play restarts the timer for its own sound
    EXPECT_EQ(timer.interval(), 1500);
    sounds.play(1, true); // looped: never
    EXPECT_FALSE(timer.isActive());
    sounds.play(0, false);
    sounds.stop(); // stopped by hand: nothing follows
    EXPECT_FALSE(timer.isActive());
    // the signal itself, for the sound of length 0: when the timer of one second runs out,
    // not at the play
    QSignalSpy stopped(&sounds, &QSounds::stopped);
    QSignalSpy ranOut(&timer, &QTimer::timeout);
    sounds.play(2, false);
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_EQ(stopped.count(), 0);
    ASSERT_TRUE(stopped.wait(30000));
    EXPECT_EQ(ranOut.count(), 1);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(timer.isActive());
}

TEST(SoundPlayback, TheModelsOwnBackendPlaysNothing) {
    // without an installed backend nothing sounds, and nothing fails either
    QSoundPlayback *silent = QSoundPlayback::current();
    const QByteArray wav = stereoWav(4, 1);
    EXPECT_FALSE(silent->playSound(wav.constData(), wav.size(), PlayOnce));
    EXPECT_TRUE(silent->playSound(nullptr, 0, StopAll));
    RecordingPlayback backend;
    EXPECT_EQ(QSoundPlayback::current(), &backend);
    QSoundPlayback::setDefault(&backend);
    QSoundPlayback::setDefault(nullptr);
    EXPECT_EQ(QSoundPlayback::current(), &backend); // the installed one comes first
}

} // namespace
