// Sound archive files: the layout byte for byte, write and read back, the WAV
// header read, refused and damaged archives, failed and copy writes, and single
// WAV files.
#include "sounds_support.h"
#include "tests/common/tones.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace snd;

namespace {

// The expected archives are put together here by hand from little-endian fields, so a layout
// change shows even when writer and reader change together. Most tests fill a QSounds, write it
// with toFile, and then compare the raw bytes or read them into a second QSounds and compare the
// describe texts. Failures are provoked with folders in place of files, a file size limit, patched
// bytes and a progress slot that cancels; the tests then look at the count, name, modified flag,
// message boxes and model signals. The size limit and its signal setting belong to the whole
// process, so they must be put back before later writes.
QByteArray u32le(quint32 v) {
    QByteArray b;
    putU32(b, v);
    return b;
}

TEST(SoundFiles, ArchiveLayoutByteForByte) {
    QTemporaryDir dir;
    QSounds sounds(nullptr, 0, false);
    const QByteArray a = wavOfSize(44, 1), b = wavOfSize(100, 2);
    // The offsets further down are worked out from these two sizes, so the test stops here if the
    // helper gives others.
    ASSERT_EQ(a.size(), 44);
    ASSERT_EQ(b.size(), 100);
    addSound(sounds, 3, -2, a);
    // 70000 does not fit into 16 bits and -1 needs all 32, so a narrower field or a lost sign
    // would show in the bytes.
    addSound(sounds, -1, 70000, b);
    const QString path = dir.filePath(QStringLiteral("two.snd"));
    ASSERT_TRUE(sounds.toFile(path));
    const QByteArray file = readFile(path);
    // 512 bytes of header, 16 + 44 for the first record and 16 + 100 for the second make 688.
    ASSERT_EQ(file.size(), 688);
    // The name has 11 characters; the length 12 takes in the closing zero, which is part of the
    // signature.
    QByteArray head("VandelorSnd", 12);
    // Four version bytes, the number of sounds and the offset of the first record bring the fixed
    // part of the header to 24 bytes.
    head += bytes({1, 0, 1, 0}) + u32le(2) + u32le(512);
    EXPECT_EQ(hex(file.left(24)), hex(head));
    // the comment is free text filled up with zeros to the end of the header
    EXPECT_EQ(file.at(511), '\0');
    EXPECT_TRUE(file.mid(24, 488).startsWith("Made in Nemquist"));
    // A record starts with the offset where the next one begins, then the sample's length, group
    // and number. The first ends at 512 + 16 + 44 = 572; the last one's offset, 688, is the end of
    // the file.
    const QByteArray records = u32le(572) + u32le(44) + u32le(3) + u32le(quint32(-2)) + a + u32le(688) +
                               u32le(100) + u32le(quint32(-1)) + u32le(70000) + b;
    EXPECT_EQ(hex(file.mid(512)), hex(records));
    // an empty sound is a record of 16 bytes
    sounds.insert(1);
    ASSERT_TRUE(sounds.toFile(path));
    const QByteArray withEmpty = readFile(path);
    ASSERT_EQ(withEmpty.size(), 688 + 16);
    // The new record sits where the second one was, at 572, and points to 572 + 16 = 588. Its
    // length, group and number are zero.
    EXPECT_EQ(hex(withEmpty.mid(572, 16)), hex(u32le(588) + u32le(0) + u32le(0) + u32le(0)));
    // Bytes 16 to 19 hold the number of sounds, which must follow the insertion.
    EXPECT_EQ(hex(withEmpty.mid(16, 4)), hex(u32le(3)));
    QSounds back(nullptr, 0, false);
    ASSERT_TRUE(back.fromFile(path));
    ASSERT_EQ(back.count(), 3);
    EXPECT_TRUE(back.sample(1).isEmpty());
    EXPECT_EQ(back.info(1), QSoundInfo());
    EXPECT_EQ(back.subItem(1), QSubItem());
}

TEST(SoundFiles, WriteAndReadGiveTheSameArchive) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fixture.snd"));
    // The same round trip runs for both places a sample can be kept, with and without compression,
    // since neither may change what is read back.
    for (quint32 mode : {quint32(QStreamCache::Memory), quint32(QStreamCache::TemporaryFile)}) {
        for (bool compress : {false, true}) {
            SCOPED_TRACE(mode * 2 + compress);
            QSounds sounds(nullptr, mode, compress);
            buildFixture(sounds);
            EXPECT_TRUE(sounds.isModified());
            ProgressLog progress(sounds);
            QSignalSpy changed(sounds.notifier(), &QProjectFileNotifier::changed);
            ASSERT_TRUE(sounds.toFile(path));
            EXPECT_FALSE(sounds.isModified());
            EXPECT_EQ(sounds.fileName(), path);
            EXPECT_EQ(changed.count(), 1);
            // The six sounds of the fixture give one opening report and one after each sound.
            ASSERT_EQ(progress.reports.size(), 7);
            EXPECT_EQ(progress.reports.at(0).first, 0u);
            EXPECT_EQ(progress.reports.at(6).first, 6u);
            EXPECT_EQ(progress.reports.at(6).second, 6u);
            QSounds back(nullptr, mode, compress);
            back.append(); // replaced by the read
            ProgressLog reading(back);
            ASSERT_TRUE(back.fromFile(path));
            ASSERT_EQ(reading.reports.size(), 7);
            EXPECT_EQ(reading.reports.first(), qMakePair(0u, 6u));
            EXPECT_EQ(reading.reports.last(), qMakePair(6u, 6u));
            EXPECT_EQ(describe(back).toStdString(), describe(sounds).toStdString());
            EXPECT_FALSE(back.isModified());
            EXPECT_EQ(back.fileName(), path);
            // Reading is not an undoable step, and the row appended before it must not leave one
            // behind either.
            EXPECT_EQ(back.undoStack()->count(), 0);
            // the same archive again, byte for byte
            const QString again = dir.filePath(QStringLiteral("again.snd"));
            ASSERT_TRUE(back.toFile(again));
            // The byte comparison also covers what the describe text might leave out.
            EXPECT_EQ(readFile(again), readFile(path));
        }
    }
}

TEST(SoundFiles, ReadingChecksTheLoadedArchive) {
    // the problems of an archive show as soon as it is read, before any edit
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("problems.snd"));
    {
        QSounds sounds(nullptr, 0, false);
        addSound(sounds, 1, 1, stereoWav(1, 1));
        // This second sound causes both messages: it has no data, and it repeats the group and
        // index of the first.
        addSound(sounds, 1, 1, QByteArray());
        ASSERT_TRUE(sounds.toFile(path));
    }
    QSounds sounds(nullptr, 0, false);
    ASSERT_TRUE(sounds.fromFile(path));
    EXPECT_EQ(messageTexts(sounds),
              (QStringList{
                  QStringLiteral("0|1|0|Empty sound!"),
                  QStringLiteral("1|1|0|The group 1, index 1 is already in use by sound #1!"),
              }));
}

TEST(SoundFiles, KeepNameReadsAndWritesWithoutTakingTheName) {
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("main.snd")),
                  copy = dir.filePath(QStringLiteral("copy.snd"));
    QSounds sounds(nullptr, 0, false);
    buildFixture(sounds);
    ASSERT_TRUE(sounds.toFile(main));
    // An edit after the save makes the archive differ from its file, so the flag and the later
    // save have something to show.
    sounds.setSubItem(0, QSubItem(40, 40));
    ASSERT_TRUE(sounds.isModified());
    // a copy (a backup, an engine test run) leaves the name and the modified flag alone
    ASSERT_TRUE(sounds.toFile(copy, true));
    EXPECT_TRUE(sounds.isModified());
    EXPECT_EQ(sounds.fileName(), main);
    // so the next save still writes the change to the archive's own file
    ASSERT_TRUE(sounds.save());
    EXPECT_FALSE(sounds.isModified());
    // Nothing was edited between the copy and the save, so equal files prove that the save wrote
    // the changed state to main.snd.
    EXPECT_EQ(readFile(main), readFile(copy));
    QSounds other(nullptr, 0, false);
    ASSERT_TRUE(other.fromFile(copy, true));
    // Reading with the flag set fills the archive but leaves it without a name, so a later save
    // cannot overwrite the copy by accident.
    EXPECT_TRUE(other.fileName().isEmpty());
    EXPECT_FALSE(other.save()); // no file of its own
}

// Runs `write` with files limited to `limit` bytes (writes beyond fail as on a full disk).
template <class F> bool withFileSizeLimit(rlim_t limit, F write) {
    struct rlimit old;
    // Returning true means "the write succeeded". The callers expect false, so a system that
    // refuses the limit makes the test fail instead of passing without having tried anything.
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) return true;
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, because an ordinary process could not
    // raise it again afterwards.
    small.rlim_cur = limit;
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write returns the error EFBIG instead.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return true;
    const bool result = write();
    // The limit is lifted before the signal setting is restored, so no write can meet the small
    // limit with the default action in force.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    return result;
}

TEST(SoundFiles, FailedWritesKeepTheOldFileAndTheModifiedFlag) {
    QTemporaryDir dir;
    QSounds sounds(nullptr, 0, false);
    buildFixture(sounds);
    ScriptedPrompt prompt;
    // a folder in place of the file: nothing can be opened there
    const QString folder = dir.filePath(QStringLiteral("folder.snd"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.snd")));
    EXPECT_FALSE(sounds.toFile(folder));
    EXPECT_TRUE(sounds.isModified());
    EXPECT_TRUE(sounds.fileName().isEmpty());
    // each failed write of the archive is said in a box with the file and the reason
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sound saving error"));
    EXPECT_EQ(prompt.boxes[0].text,
              QStringLiteral("The archive was not written.\n%1 is not a regular file").arg(folder));
    // a file size limit below the archive's size (940 bytes): the writes fail part-way
    const QString target = dir.filePath(QStringLiteral("limited.snd"));
    ASSERT_TRUE(writeFile(target, QByteArray("old archive")));
    // 100 lies inside the 512 bytes of the header, 600 and 900 lie among the records, so different
    // parts of the archive are cut off.
    for (rlim_t limit : {rlim_t(100), rlim_t(600), rlim_t(900)}) {
        SCOPED_TRACE(int(limit));
        prompt.boxes.clear();
        EXPECT_FALSE(withFileSizeLimit(limit, [&] { return sounds.toFile(target); }));
        EXPECT_TRUE(sounds.isModified());
        EXPECT_TRUE(sounds.fileName().isEmpty());
        // The old content survives, so the target may be replaced only once the new archive is
        // written in full.
        EXPECT_EQ(readFile(target), QByteArray("old archive"));
        // One file in the folder means that no half-written helper file is left behind. The folder
        // made above does not count as a file here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("limited.snd")});
        ASSERT_EQ(prompt.boxes.size(), 1);
        // The reason is the system's own text for EFBIG, which also shows that the write failed
        // because of the limit and not for another cause.
        EXPECT_EQ(prompt.boxes[0].text,
                  QStringLiteral("The archive was not written.\n%1 could not be written: %2")
                      .arg(target, QString::fromLocal8Bit(strerror(EFBIG))));
    }
    // the same for one sound saved as a WAV file (72 bytes), whose caller says it
    prompt.boxes.clear();
    EXPECT_FALSE(withFileSizeLimit(50, [&] { return sounds.saveWav(5, target); }));
    EXPECT_EQ(readFile(target), QByteArray("old archive"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("limited.snd")});
    // saveWav reports the failure by its return value alone; a box from here would make the user
    // read it twice.
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST(SoundFiles, RefusedFilesLeaveTheDocumentAsTheySay) {
    QTemporaryDir dir;
    QSounds sounds(nullptr, 0, false);
    buildFixture(sounds);
    const QString good = dir.filePath(QStringLiteral("good.snd"));
    ASSERT_TRUE(sounds.toFile(good));
    const QString before = describe(sounds);
    // no file at all leaves the document as it was, says why to the caller and leaves the box
    // to it (a project without sounds names its own folder)
    ScriptedPrompt prompt;
    const QString missing = dir.filePath(QStringLiteral("missing.snd"));
    QString why;
    // The path is checked before the document is cleared, which is why the sounds and the name are
    // still there below.
    EXPECT_FALSE(sounds.fromFile(missing, false, &why));
    EXPECT_EQ(why, missing + QStringLiteral(": there is no such file"));
    EXPECT_FALSE(sounds.fromFile(dir.path(), false, &why));
    EXPECT_EQ(why, dir.path() + QStringLiteral(": it is not a regular file"));
    EXPECT_TRUE(prompt.boxes.isEmpty());
    EXPECT_EQ(describe(sounds), before);
    EXPECT_EQ(sounds.fileName(), good);
    // a signature with a non-zero 12th byte is refused and leaves the document empty
    QByteArray bytes = readFile(good);
    // Index 11 is the closing zero of the signature. Comparing just the 11 letters would let this
    // file through.
    bytes[11] = 'X';
    const QString bad = dir.filePath(QStringLiteral("bad.snd"));
    ASSERT_TRUE(writeFile(bad, bytes));
    EXPECT_FALSE(sounds.fromFile(bad));
    // Here the file could be opened, so the old sounds were already given up when the signature
    // was refused.
    EXPECT_EQ(sounds.count(), 0);
    EXPECT_FALSE(sounds.isModified());
    // Loading must put these two states back on the refused path as well, or later edits would go
    // unrecorded or stay inside an open batch.
    EXPECT_TRUE(QSoundsTestAccess::recordUndo(sounds));
    EXPECT_FALSE(QSoundsTestAccess::inBatch(sounds));
    // the version bytes are not looked at
    bytes = readFile(good);
    // The four version bytes change from 1, 0, 1, 0 to 4, 0, 0, 0 and the archive must still load.
    bytes[12] = 4;
    bytes[14] = 0;
    ASSERT_TRUE(writeFile(bad, bytes));
    EXPECT_TRUE(sounds.fromFile(bad));
    EXPECT_EQ(describe(sounds), before);
}

// Says no from report number limit + 1 on, so a limit of 0 already stops at the opening report. It
// answers through the reference, which requires a direct connection.
class CancelAfter : public QObject {
  public:
    int calls = 0, limit;
    explicit CancelAfter(int limit) : limit(limit) {}
    void onProgress(uint, uint, bool &proceed) {
        if (++calls > limit) proceed = false;
    }
};

TEST(SoundFiles, CancelledReadLeavesTheDocumentEmptyAndTheViewsInStep) {
    QTemporaryDir dir;
    QSounds source(nullptr, 0, false);
    buildFixture(source);
    const QString path = dir.filePath(QStringLiteral("fixture.snd"));
    ASSERT_TRUE(source.toFile(path));
    // Six sounds give seven reports. The limits stop at the opening report, after the first sound,
    // after the third, and at the very last report, when all the samples are read; even that
    // counts as a cancelled read.
    for (int limit : {0, 1, 3, 6}) {
        SCOPED_TRACE(limit);
        QSounds sounds(nullptr, 0, false);
        addSound(sounds, 9, 9, stereoWav(1, 1));
        ModelTesterLog log;
        // In warning mode the tester writes its findings as messages instead of ending the test,
        // and the log gathers them for the check below.
        QAbstractItemModelTester tester(&sounds, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy removed(&sounds, &QAbstractItemModel::rowsRemoved);
        CancelAfter cancel(limit);
        QObject::connect(&sounds, &QSounds::progress, &cancel, &CancelAfter::onProgress);
        EXPECT_FALSE(sounds.fromFile(path));
        EXPECT_EQ(sounds.count(), 0);
        EXPECT_EQ(sounds.rowCount(), 0);
        // only the rows the views knew are taken away
        EXPECT_EQ(removed.count(), 1);
        EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join('\n').toStdString();
        // Samples read before the cancel must leave the cache too, not just the model's rows.
        EXPECT_EQ(QSoundsTestAccess::cache(sounds).entries().size(), 0);
    }
}

// A valid archive as bytes: records of the given sample sizes.
QByteArray archiveBytes(const QList<int> &sizes) {
    QByteArray out("VandelorSnd", 12);
    // 12 + 4 + 4 + 4 + 488 bytes fill the header to 512, where the first record starts.
    out += bytes({1, 0, 1, 0}) + u32le(quint32(sizes.size())) + u32le(512) + QByteArray(488, '\0');
    for (int i = 0; i < sizes.size(); ++i) {
        const QByteArray wav = sizes.at(i) ? wavOfSize(sizes.at(i), i) : QByteArray();
        // out.size() is still the start of this record here. For a first sample of 50 bytes the
        // next offset is 512 + 16 + 50 = 578. The index serves as the group, so no two sounds
        // share their ids.
        out += u32le(quint32(out.size() + 16 + wav.size())) + u32le(quint32(wav.size())) + u32le(quint32(i)) +
               u32le(0) + wav;
    }
    return out;
}

// Each damaged archive is refused without reading past its end, and says why: to the caller
// and in one box; an archive that loads says nothing.
TEST(SoundFiles, DamagedArchivesAreRefusedWithTheirReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.snd"));
    const QByteArray good = archiveBytes({50, 0, 80}); // records at 512, 578, 594; end 690
    ASSERT_EQ(good.size(), 690);
    // Takes the bytes by value, so `good` stays whole for the next case and calls can be nested to
    // patch two fields.
    auto patched = [](QByteArray b, int at, quint32 value) {
        qToLittleEndian(value, b.data() + at);
        return b;
    };
    QByteArray wrongSignature = good;
    wrongSignature[3] = 'x';
    // The patched offsets are 16 for the count, 512 and 516 for the first record's next offset and
    // length, and 594 and 598 for the same fields of the third. Data starts 16 bytes after its
    // record, hence 528 and 610 in the reasons. In the last case 528 + 2147483632 gives
    // 2147484160, which is beyond a signed 32-bit number, so the end must be worked out in a wider
    // or unsigned type.
    const struct {
        const char *name;
        QByteArray file;
        int sounds;      // loaded
        const char *why; // the reason of a refusal
    } cases[] = {
        {"whole", good, 3, nullptr},
        {"trailing bytes kept out", good + QByteArray(9, 'x'), 3, nullptr},
        {"no sounds, header only", archiveBytes({}), 0, nullptr},
        {"no next offset: the length counts", patched(good, 512, 0), 3, nullptr},
        {"a wrong length under a good next offset", patched(good, 598, 0xFFFFFFF0u), 3, nullptr},
        {"last next offset missing: its length counts", patched(good, 594, 0), 3, nullptr},
        {"another signature", wrongSignature, 0,
         "damaged.snd: The file is not a sound archive: it does not begin with \"VandelorSnd\""},
        {"shorter than a signature", good.left(5), 0,
         "damaged.snd: The file is not a sound archive: it does not begin with \"VandelorSnd\""},
        {"header cut", good.left(100), 0,
         "damaged.snd: The file ends inside the archive's header (100 of its 512 bytes)"},
        {"huge count", patched(good, 16, 0xFFFFFFFFu), 0,
         "damaged.snd: The archive announces 4294967295 sounds, more than its 690 bytes can hold"},
        {"one record too many", patched(good, 16, 4), 0,
         "damaged.snd(3): The file ends inside the head of this sound"},
        {"record head cut", good.left(600), 0, "damaged.snd(2): The file ends inside the head of this sound"},
        {"sample cut", good.left(689), 0,
         "damaged.snd(2): The sound's data runs from byte 610 to byte 690, past the end of the file (689 "
         "bytes)"},
        {"next offset beyond the end", patched(good, 512, 5000), 0,
         "damaged.snd(0): The sound's data runs from byte 528 to byte 5000, past the end of the file (690 "
         "bytes)"},
        {"next offset backwards", patched(good, 512, 520), 0,
         "damaged.snd(0): The next sound is said to start at byte 520, inside this one's head"},
        {"next offset at its own head", patched(good, 512, 512), 0,
         "damaged.snd(0): The next sound is said to start at byte 512, inside this one's head"},
        {"no next offset, length beyond the end", patched(patched(good, 512, 0), 516, 0x7FFFFFF0u), 0,
         "damaged.snd(0): The sound's data runs from byte 528 to byte 2147484160, past the end of the file "
         "(690 "
         "bytes)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path, c.file));
        QSounds sounds(nullptr, 0, false);
        ModelTesterLog log;
        QAbstractItemModelTester tester(&sounds, QAbstractItemModelTester::FailureReportingMode::Warning);
        ScriptedPrompt prompt;
        // The preset text shows whether a successful read clears the caller's string.
        QString why = QStringLiteral("not set");
        // A null reason marks an archive that has to load, so the expected result follows from it.
        EXPECT_EQ(sounds.fromFile(path, false, &why), !c.why);
        EXPECT_EQ(sounds.count(), c.sounds);
        if (c.why) {
            EXPECT_EQ(why.toStdString(), c.why);
            // Unlike a missing file, a damaged archive brings up the box even when the caller
            // asked for the reason.
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Sound loading error"));
            EXPECT_EQ(prompt.boxes[0].text.toStdString(), c.why);
        } else {
            EXPECT_TRUE(why.isEmpty());
            EXPECT_TRUE(prompt.boxes.isEmpty());
        }
        EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join('\n').toStdString();
    }
    // a count the file cannot hold is refused at once: no progress runs up to it
    ASSERT_TRUE(writeFile(path, patched(good, 16, 0x10000000u)));
    ScriptedPrompt prompt;
    QSounds sounds(nullptr, 0, false);
    ProgressLog progress(sounds);
    EXPECT_FALSE(sounds.fromFile(path));
    // The 178 bytes after the header have room for 11 record heads at most. The count is compared
    // with the file's size before even the opening report goes out.
    EXPECT_TRUE(progress.reports.isEmpty());
}

TEST(SoundFiles, EveryCutAndOverwrittenFieldStaysInsideTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.snd"));
    // The records start at 512, 588, 604 and 667, and the file ends at 783.
    const QByteArray good = archiveBytes({60, 0, 47, 100});
    for (int cut = 0; cut <= good.size(); ++cut) {
        ASSERT_TRUE(writeFile(path, good.left(cut)));
        QSounds sounds(nullptr, 0, false);
        const bool ok = sounds.fromFile(path);
        // The last record ends exactly at the end of the file, so a cut of a single byte already
        // has to be refused.
        EXPECT_EQ(ok, cut == good.size()) << cut;
    }
    // Starts behind the signature and stops while four bytes still fit. The fourth record starts
    // at the odd offset 667, so the values there fall across two neighbouring fields.
    for (int at = 12; at < good.size() - 3; at += 4) {
        // The values cover the largest number, the sign bit, a length close to the signed maximum,
        // an offset just before the first record, a small number just above a head's size, and the
        // zero that makes the length count.
        for (quint32 value : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFF0u, 511u, 17u, 0u}) {
            QByteArray bad = good;
            qToLittleEndian(value, bad.data() + at);
            ASSERT_TRUE(writeFile(path, bad));
            QSounds sounds(nullptr, 0, false);
            // The result is left open, since an overwritten comment or sample byte still makes a
            // valid archive. What matters is that a loaded sample is no longer than the file.
            sounds.fromFile(path);
            for (int i = 0; i < sounds.count(); ++i)
                ASSERT_LE(sounds.sample(i).size(), good.size());
        }
    }
}

TEST(SoundFiles, WavHeaderInfo) {
    // 22050 frames a second of 4 bytes are 88200 bytes, so 44100 bytes last half a second.
    const QByteArray stereo22 = wavImage(1, 2, 22050, 16, QByteArray(44100, '\0'));
    QByteArray listFirst = wavImage(1, 1, 8000, 8, QByteArray(4000, '\x80'));
    // a chunk before "data" that the walk skips
    listFirst.insert(36, QByteArray("LIST") + u32le(4) + QByteArray("abcd"));
    QByteArray noData = wavImage(1, 1, 8000, 8, QByteArray());
    noData.truncate(36); // no "data": a chunk that says more than the file holds ends the walk
    // The chunk announces 16000 bytes and none follow, so the walk must stop there instead of
    // stepping past the end.
    noData += QByteArray("junk") + u32le(16000);
    QByteArray riffNamedData = wavImage(1, 2, 44100, 16, QByteArray(8, '\0'));
    riffNamedData.insert(36, QByteArray("LIST") + u32le(4) + QByteArray("abcd"));
    riffNamedData.replace(0, 4, "data"); // no RIFF/WAVE file any more
    // 258 and 264 need more than one byte. A reader that took just the low bytes would see 2
    // channels of 8 bits and accept the sound.
    const QByteArray wideChannels = wavImage(1, 258, 1000, 264, QByteArray(8, '\0'));
    const QByteArray noByteRate = [] {
        QByteArray w = wavImage(1, 1, 8000, 8, QByteArray(10, '\0'));
        // Bytes 28 to 31 are the header's byte rate, the divisor for the length in seconds. With
        // zero there the length has to come out as 0.
        w.replace(28, 4, QByteArray(4, '\0'));
        return w;
    }();
    const sfxtest::Bytes wide = sfxtest::ToneWavExtensible(96000, 16, 2, 0.25, 440);
    const QByteArray extensible(reinterpret_cast<const char *>(wide.data()), int(wide.size()));
    QByteArray piped = wavImage(1, 2, 22050, 16, QByteArray(88200, '\0'));
    // Offset 40 is the size of the data chunk. The length is still 1.0 seconds, because it is
    // counted from the 88200 bytes the file really holds.
    piped.replace(40, 4, u32le(0xFFFFFFFFu));
    // what the engine would say of the sound: the kit's one check of a WAV file
    const QString corrupt = QStringLiteral("Corrupted or unrecognized WAV file (%1)");
    const QString format = QStringLiteral("Unsupported sample format (only PCM supported) (%1)");
    const struct {
        const char *name;
        QByteArray wav;
        int channels;
        quint32 rate;
        int bits;
        float seconds;
        // An empty text means that the sound is accepted. That includes an empty sample and a
        // header without a byte rate.
        QString refusal;
    } cases[] = {
        {"16-bit stereo 22050 Hz, 44100 bytes", stereo22, 2, 22050, 16, 0.5f, QString()},
        {"8-bit mono with a chunk before the data", listFirst, 1, 8000, 8, 0.5f, QString()},
        // a sound the check refuses shows what it read
        {"float samples are not PCM", wavImage(3, 1, 8000, 32, QByteArray(32, '\0')), 1, 8000, 32, 0.001f,
         format.arg("format tag 3")},
        {"ADPCM is not PCM", wavImage(2, 2, 22050, 4, QByteArray(32, '\0')), 2, 22050, 4, 0,
         format.arg("format tag 2")},
        {"96000 Hz stereo WAVE_FORMAT_EXTENSIBLE", extensible, 2, 96000, 16, 0.25f,
         format.arg("format tag 0xFFFE, WAVE_FORMAT_EXTENSIBLE: save it as plain PCM, format tag 1")},
        {"a data chunk of 0xFFFFFFFF bytes, written to a pipe", piped, 2, 22050, 16, 1.0f,
         corrupt.arg("its data chunk says 4294967295 bytes; the file holds 88200 after its start")},
        {"no data chunk", noData, 1, 8000, 8, 0, corrupt.arg("no data chunk")},
        {"\"data\" in place of \"RIFF\"", riffNamedData, 0, 0, 0, 0, format.arg("not a RIFF/WAVE file")},
        {"258 channels of 264 bits", wideChannels, 258, 1000, 264, 8.0f / (1000.0f * 258 * 33),
         QStringLiteral("Unsupported number of channels (only mono or stereo supported) (258 channels)")},
        {"no byte rate", noByteRate, 1, 8000, 8, 0, QString()},
        {"empty", QByteArray(), 0, 0, 0, 0, QString()},
        {"cut before the format tag", stereo22.left(21), 0, 0, 0, 0,
         corrupt.arg("its format chunk runs past the end of the file")},
        {"cut inside the rate", stereo22.left(26), 0, 0, 0, 0,
         corrupt.arg("its format chunk runs past the end of the file")},
        {"cut before the data size", stereo22.left(40), 2, 22050, 16, 0, corrupt.arg("no data chunk")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QSoundInfo info;
        // The preset 99 would remain if the parser left the fields of an empty or cut file
        // untouched; those cases expect 0.
        info.channels = 99;
        parseWavInfo(c.wav, &info);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_EQ(info.bits, c.bits);
        EXPECT_FLOAT_EQ(info.seconds, c.seconds);
        EXPECT_EQ(info.refusal.toStdString(), c.refusal.toStdString());
    }
}

TEST(SoundFiles, SingleWavFiles) {
    QTemporaryDir dir;
    QSounds sounds(nullptr, 0, false);
    buildFixture(sounds);
    const QString wav = dir.filePath(QStringLiteral("one.wav"));
    ASSERT_TRUE(sounds.saveWav(0, wav));
    EXPECT_EQ(readFile(wav), sounds.sample(0));
    ASSERT_TRUE(sounds.saveWav(3, wav)); // the empty sound writes an empty file
    EXPECT_TRUE(readFile(wav).isEmpty());
    // The fixture's last index is 5, so 6 is the first one out of range.
    EXPECT_FALSE(sounds.saveWav(6, wav));
    EXPECT_FALSE(sounds.saveWav(0, dir.path()));
    // any file that opens is taken as the sample, with its properties
    const QByteArray stereo = stereoWav(22050, 5);
    ASSERT_TRUE(writeFile(wav, stereo));
    const int steps = sounds.undoStack()->count();
    ASSERT_TRUE(sounds.openWav(3, wav));
    EXPECT_EQ(sounds.sample(3), stereo);
    EXPECT_FLOAT_EQ(sounds.info(3).seconds, 0.5f);
    // Opening a file over a sound is one undoable step, whether or not the bytes are a real WAV
    // file.
    EXPECT_EQ(sounds.undoStack()->count(), steps + 1);
    ASSERT_TRUE(writeFile(wav, QByteArray("text, not a sound")));
    ASSERT_TRUE(sounds.openWav(3, wav));
    EXPECT_EQ(sounds.sample(3), QByteArray("text, not a sound"));
    // All fields but the refusal keep their defaults, as nothing could be read from plain text.
    QSoundInfo none;
    none.refusal = QStringLiteral("Unsupported sample format (only PCM supported) (not a RIFF/WAVE file)");
    EXPECT_EQ(sounds.info(3), none);
    // a missing file, a folder and an index out of range push nothing
    EXPECT_FALSE(sounds.openWav(3, dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(sounds.openWav(3, dir.path()));
    EXPECT_FALSE(sounds.openWav(99, wav));
    // The two successful opens account for both steps; the three refused ones added none.
    EXPECT_EQ(sounds.undoStack()->count(), steps + 2);
}

} // namespace
