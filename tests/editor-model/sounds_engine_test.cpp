// The editor's sound archives as the engine reads them, and archives built by
// the project's sound archive builder (tolvek) from the editor's answer list as
// the editor reads them.
#include "sounds_support.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "sounds_engine_reader.h"
#include "tests/common/tones.h"

using namespace snd;

namespace {

// The samples of a WAV image made by wavImage: everything after its 44-byte head.
std::vector<uint8_t> samplesOf(const QByteArray &wav) {
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t *>(wav.constData()) + 44,
                                reinterpret_cast<const uint8_t *>(wav.constData()) + wav.size());
}

TEST(SoundEngine, SavedArchivesLoadInTheEngine) {
    QTemporaryDir dir;
    QSounds sounds(nullptr, 0, false);
    addSound(sounds, 0, 0, stereoWav(64, 1));
    addSound(sounds, 5, 12, stereoWav(1, 2));
    addSound(sounds, -7, 3, stereoWav(300, 3));
    addSound(sounds, 200000, -1, stereoWav(17, 4));
    addSound(sounds, 9, 9, stereoWav(5, 5));
    // edits between: the engine reads the archive as it stands when saved
    sounds.setSample(4, stereoWav(8, 6));
    sounds.duplicate(1);
    sounds.setSubItem(2, QSubItem(6, 6));
    sounds.move(2, 0);
    sounds.remove(3);
    sounds.undo();
    const QString path = dir.filePath(QStringLiteral("editor.snd"));
    ASSERT_TRUE(sounds.toFile(path));
    std::vector<std::pair<int, int>> ids;
    for (int i = 0; i < sounds.count(); ++i)
        ids.emplace_back(qint32(sounds.subItem(i).group), qint32(sounds.subItem(i).number));
    std::vector<sndtest::EngineSound> got;
    int count = 0;
    ASSERT_TRUE(sndtest::EngineLoadSounds(path.toStdString(), ids, &got, &count));
    EXPECT_EQ(count, sounds.count());
    for (int i = 0; i < sounds.count(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(got[size_t(i)].found);
        EXPECT_EQ(got[size_t(i)].pcm, samplesOf(sounds.sample(i)));
    }
}

TEST(SoundEngine, AnEmptySoundDoesNotSpoilTheArchiveForTheEngine) {
    QTemporaryDir dir;
    QSounds sounds(nullptr, 0, false);
    addSound(sounds, 1, 0, stereoWav(10, 1));
    addSound(sounds, 1, 1, QByteArray());
    addSound(sounds, 1, 2, stereoWav(12, 2));
    const QString path = dir.filePath(QStringLiteral("empty.snd"));
    ASSERT_TRUE(sounds.toFile(path));
    std::vector<sndtest::EngineSound> got;
    int count = 0;
    ASSERT_TRUE(sndtest::EngineLoadSounds(path.toStdString(), {{1, 0}, {1, 2}}, &got, &count));
    EXPECT_EQ(got[0].pcm, samplesOf(sounds.sample(0)));
    EXPECT_EQ(got[1].pcm, samplesOf(sounds.sample(2)));
}

QString builderPath() {
    return QStringLiteral(TK_BIN_DIR "/tolvek");
}

QByteArray bytesOf(const sfxtest::Bytes &b) {
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

// What the editor says of a sound the engine leaves out is what the engine's log says of it, for
// the same sounds: the editor's problem check names each with its group, number and the engine's
// reason, the save names them all, and the engine, with either resampling method, leaves out
// those and only those (the kit's one check of a WAV file stands before every one of them), every
// one named however many they are. A sound with no samples, which the engine takes and plays as
// silence, is said alike by both, and the panel shows it.
TEST(SoundEngine, TheEditorNamesTheSoundsTheEngineLeavesOutWithTheEnginesReasons) {
    using sfxtest::MakeWav;
    QTemporaryDir dir;
    sfxtest::Bytes misaligned = MakeWav(22050, 16, 2, sfxtest::Bytes(40, 0));
    misaligned[12 + 8 + 12] = 3;
    sfxtest::Bytes pastEnd = MakeWav(22050, 16, 1, sfxtest::Bytes(100, 0));
    sfxtest::PatchU32(&pastEnd, pastEnd.size() - 100 - 4, 1000);
    struct Case {
        qint32 group, number;
        sfxtest::Bytes wav;
        bool plays;
        bool silent = false; // plays, with nothing to hear
    };
    std::vector<Case> cases = {
        {1, 0, sfxtest::ToneWav(22050, 16, 1, 0.05, 440), true},
        {1, 1, sfxtest::ToneWav(96000, 8, 2, 0.05, 440), true},
        {1, 2, sfxtest::ToneWav(1000, 16, 1, 0.05, 110), true},
        {2, 0, sfxtest::ToneWavExtensible(96000, 16, 2, 0.05, 440), false},
        {2, 1, MakeWav(22050, 16, 3, sfxtest::Bytes(60, 0)), false},
        {2, 2, MakeWav(22050, 24, 1, sfxtest::Bytes(60, 0)), false},
        {2, 3, MakeWav(999, 8, 1, sfxtest::Bytes(60, 128)), false},
        {2, 4, MakeWav(0, 16, 1, sfxtest::Bytes(60, 0)), false},
        {2, 5, MakeWav(22050, 16, 0, sfxtest::Bytes(60, 0)), false},
        {2, 6, MakeWav(22050, 8, 256, sfxtest::Bytes(512, 0)), false},
        {-3, -7, misaligned, false},
        {2, 8, pastEnd, false},
        {2, 9,
         sfxtest::Riff({sfxtest::Chunk("data", sfxtest::Bytes(8, 0)),
                        sfxtest::Chunk("fmt ", sfxtest::FmtBody(22050, 16, 1))}),
         false},
        {3, 0, MakeWav(22050, 16, 1, sfxtest::Bytes()), true, true},
        {3, 1, MakeWav(44100, 16, 2, sfxtest::Bytes(3, 0)), true, true},
    };
    // more sounds refused than the engine's log once named
    for (int k = 0; k < 8; ++k)
        cases.push_back({4, k, MakeWav(uint32_t(1 + 100 * k), 16, 1, sfxtest::Bytes(60, 0)), false});
    QSounds sounds(nullptr, 0, false);
    for (const auto &c : cases)
        addSound(sounds, c.group, c.number, bytesOf(c.wav));
    sounds.check();
    QStringList checked, refused;
    for (int row = 0; row < sounds.messages.rowCount(); ++row)
        checked << sounds.messages.message(row).text;
    ScriptedPrompt prompt;
    const QString path = dir.filePath(QStringLiteral("mixed.snd"));
    ASSERT_TRUE(sounds.canSave(0));
    ASSERT_TRUE(sounds.toFile(path));
    ASSERT_EQ(prompt.boxes.size(), 1);
    const QString saved = prompt.boxes[0].text;
    for (int method : {1, 0}) {
        SCOPED_TRACE(method == 1 ? "libresample" : "SDL");
        std::vector<std::pair<int, int>> ids;
        for (const auto &c : cases)
            ids.emplace_back(c.group, c.number);
        std::vector<sndtest::EngineSound> got;
        std::vector<std::string> reports;
        int count = 0;
        ASSERT_TRUE(sndtest::EngineLoadSounds(path.toStdString(), ids, &got, &count, method, &reports));
        QStringList engineSays;
        for (const std::string &r : reports)
            engineSays << QString::fromStdString(r).replace(QStringLiteral(" left out: "),
                                                            QStringLiteral(": "));
        QStringList editorSays;
        for (size_t i = 0; i < cases.size(); ++i) {
            const auto &c = cases[i];
            SCOPED_TRACE(testing::Message() << c.group << "," << c.number);
            EXPECT_EQ(got[i].found, c.plays);
            const QString reason = sounds.info(int(i)).refusal, silence = sounds.info(int(i)).silence;
            EXPECT_EQ(reason.isEmpty(), c.plays) << reason.toStdString();
            EXPECT_EQ(silence.isEmpty(), !c.silent) << silence.toStdString();
            if (c.silent) {
                EXPECT_TRUE(got[i].pcm.empty());
                editorSays << QStringLiteral("sound %1,%2 has %3").arg(c.group).arg(c.number).arg(silence);
                EXPECT_TRUE(checked.contains(
                    QStringLiteral("Sound %1,%2 has %3").arg(c.group).arg(c.number).arg(silence)))
                    << checked.join('\n').toStdString();
            }
            if (c.plays) continue;
            const QString named = QStringLiteral("sound %1,%2: %3").arg(c.group).arg(c.number).arg(reason);
            editorSays << named;
            EXPECT_TRUE(checked.contains(QStringLiteral("The engine does not play ") + named))
                << checked.join('\n').toStdString();
            EXPECT_TRUE(saved.contains(named)) << saved.toStdString();
        }
        EXPECT_EQ(engineSays.join('\n').toStdString(), editorSays.join('\n').toStdString());
    }
}

// The builder takes WAV files only: an empty sound (which the document's check reports) is
// written as an empty file that the builder refuses, so the list here holds WAV images.
TEST(SoundEngine, BuilderArchivesFromTheAnswerListOpenInTheEditor) {
    ASSERT_TRUE(QFileInfo::exists(builderPath())) << "tolvek is not built in this tree";
    QTemporaryDir dir;
    QSounds source(nullptr, 0, false);
    addSound(source, 1, 0, stereoWav(20, 1));
    addSound(source, 1, 5, wavOfSize(60, 2));
    addSound(source, -2, 7, wavImage(1, 1, 22050, 8, QByteArray(100, '\x40')));
    addSound(source, 2147483647, -2147483647 - 1, wavImage(1, 2, 8000, 16, QByteArray(64, '\x01')));
    const QString list = dir.filePath(QStringLiteral("built.def"));
    source.exportAll(list);
    QProcess builder;
    builder.setWorkingDirectory(dir.path());
    builder.start(builderPath(), QStringList());
    ASSERT_TRUE(builder.waitForStarted(60000));
    builder.write(readFile(list));
    builder.closeWriteChannel();
    ASSERT_TRUE(builder.waitForFinished(60000));
    const QByteArray out = builder.readAllStandardOutput(), err = builder.readAllStandardError();
    ASSERT_EQ(builder.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(builder.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("Total number of sounds:  4")) << out.toStdString();
    // the answer list names the archive after the list file, without its suffix
    const QString archive = dir.filePath(QStringLiteral("built"));
    QSounds built(nullptr, 0, false);
    ASSERT_TRUE(built.fromFile(archive));
    EXPECT_EQ(describe(built).toStdString(), describe(source).toStdString());
    EXPECT_FALSE(built.isModified());
}

} // namespace
