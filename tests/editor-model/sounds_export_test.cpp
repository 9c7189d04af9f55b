// Sound export to WAV files with the builder's answer list or the editor's own
// text, and the import of that text back in one undo step.
#include "sounds_support.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace snd;

namespace {

// Each test builds its sounds in memory, writes into a temporary folder and compares the list text
// and the WAV files byte for byte. The export tests start from twoSounds, whose samples differ so
// that swapped files would show. The import tests hand a list to importDef and judge the result by
// ids, samples and undo stack. WAV names in a list are taken relative to the list's own folder, so
// the files must lie in place before the import runs.
void twoSounds(QSounds &sounds) {
    addSound(sounds, 1, 0, stereoWav(3, 1));
    addSound(sounds, 2, 5, wavOfSize(50, 2));
    QSoundsTestAccess::history(sounds).clear();
}

TEST(SoundExport, AnswerListForTheBuilder) {
    QTemporaryDir dir;
    QSounds sounds(nullptr, 0, false);
    twoSounds(sounds);
    ProgressLog progress(sounds);
    sounds.exportAll(dir.filePath(QStringLiteral("snd.def")));
    // After the name line come three lines per sound: the WAV name, the group and the number. The
    // WAV name is built from the same two values, so sound 2,5 becomes 2-5.wav.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("snd.def"))),
              QByteArray("snd\n1-0.wav\n1\n0\n2-5.wav\n2\n5\n"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("1-0.wav"))), sounds.sample(0));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("2-5.wav"))), sounds.sample(1));
    // Two sounds give three reports, an opening one and one after each sound. The last pairs 2
    // with a second value of 0, unlike archive reads and writes, whose last report repeats the
    // total.
    ASSERT_EQ(progress.reports.size(), 3);
    EXPECT_EQ(progress.reports.at(0).first, 0u);
    EXPECT_EQ(progress.reports.at(0).second, 2u);
    EXPECT_EQ(progress.reports.at(2).first, 2u);
    EXPECT_EQ(progress.reports.at(2).second, 0u);
    // the name is the list's without its last suffix, in ISO 8859-1
    sounds.exportGroup(2, dir.filePath(QString::fromUtf8("s\xc3\xa9rie.v2.def")));
    // The two UTF-8 bytes c3 a9 in the path must arrive as the single byte e9 in the text. Group 2
    // holds one sound, so sound 1,0 is absent.
    EXPECT_EQ(readFile(dir.filePath(QString::fromUtf8("s\xc3\xa9rie.v2.def"))),
              QByteArray("s\xe9rie.v2\n2-5.wav\n2\n5\n"));
    // a group without sounds: just the name line
    sounds.exportGroup(9, dir.filePath(QStringLiteral("none.def")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("none.def"))), QByteArray("none\n"));
}

TEST(SoundExport, EditorsOwnText) {
    QTemporaryDir dir;
    QSounds sounds(nullptr, 0, false);
    twoSounds(sounds);
    addSound(sounds, -4, 3, QByteArray()); // an empty sound gives an empty file
    const QString list = dir.filePath(QStringLiteral("sounds.pme"));
    sounds.exportAll(list);
    // Every section opens with a blank line, so the text itself starts with a newline. The
    // negative group keeps its sign in the file name, giving -4-3.wav.
    EXPECT_EQ(readFile(list), QByteArray("\n[SoundDef]\ngroup = 1\nsample = 0\nfile = 1-0.wav\n"
                                         "\n[SoundDef]\ngroup = 2\nsample = 5\nfile = 2-5.wav\n"
                                         "\n[SoundDef]\ngroup = -4\nsample = 3\nfile = -4-3.wav\n"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("-4-3.wav"))));
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("-4-3.wav"))).isEmpty());
    // only the suffix "def" (as written) makes an answer list
    sounds.exportGroup(1, dir.filePath(QStringLiteral("upper.DEF")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("upper.DEF"))),
              QByteArray("\n[SoundDef]\ngroup = 1\nsample = 0\nfile = 1-0.wav\n"));
    sounds.exportGroup(8, dir.filePath(QStringLiteral("empty.txt")));
    // In this form there is no name line, so a group without sounds leaves an empty file. The
    // existence check tells that apart from no file at all.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("empty.txt"))));
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("empty.txt"))).isEmpty());
    // a list file that cannot be written writes nothing at all
    QTemporaryDir other;
    // A folder with the list's name makes opening the list for writing fail.
    ASSERT_TRUE(QDir(other.path()).mkdir(QStringLiteral("taken.def")));
    sounds.exportAll(other.filePath(QStringLiteral("taken.def")));
    // The folder itself is not listed under QDir::Files, so an empty result proves that no WAV
    // file was written ahead of the list.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files), QStringList());
}

// Lets the first `limit` reports pass and clears proceed from the next one on. The flag is a
// reference into the running signal, so the slot has to be called directly, while the export waits
// for the answer.
class CancelExportAfter : public QObject {
  public:
    int calls = 0, limit;
    explicit CancelExportAfter(int limit) : limit(limit) {}
    void onProgress(uint, uint, bool &proceed) {
        if (++calls > limit) proceed = false;
    }
};

TEST(SoundExport, CancelEndsTheListWhereItStands) {
    QTemporaryDir dir;
    QSounds sounds(nullptr, 0, false);
    twoSounds(sounds);
    CancelExportAfter cancel(1); // the opening report and one sound
    QObject::connect(&sounds, &QSounds::progress, &cancel, &CancelExportAfter::onProgress);
    sounds.exportAll(dir.filePath(QStringLiteral("cut.def")));
    // Call 1 is the opening report, call 2 follows the first sound and stops the export. The
    // finished entry stays in the list and its text is still complete.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("cut.def"))), QByteArray("cut\n1-0.wav\n1\n0\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("2-5.wav"))));
}

TEST(SoundImport, OwnTextGivesTheSoundsBackInOneStep) {
    QTemporaryDir dir;
    QSounds source(nullptr, 0, false);
    twoSounds(source);
    // Two negative ids check that the signs survive the way through the text and back.
    addSound(source, -4, -3, stereoWav(2, 8));
    const QString list = dir.filePath(QStringLiteral("sounds.pme"));
    source.exportAll(list);
    QSounds sounds(nullptr, 0, false);
    QSignalSpy changed(sounds.notifier(), &QProjectFileNotifier::changed);
    sounds.importDef(list, -1);
    EXPECT_EQ(describe(sounds).toStdString(), describe(source).toStdString());
    EXPECT_TRUE(sounds.isModified());
    // Three sounds come in, yet the stack holds a single step, so one undo has to empty the
    // archive again.
    EXPECT_EQ(sounds.undoStack()->count(), 1);
    EXPECT_EQ(sounds.undoStack()->text(0), QStringLiteral("import"));
    EXPECT_GE(changed.count(), 1);
    sounds.undo();
    EXPECT_EQ(sounds.count(), 0);
    sounds.redo();
    EXPECT_EQ(describe(sounds).toStdString(), describe(source).toStdString());
}

TEST(SoundImport, SectionsKeysAndPositions) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("a.wav")), stereoWav(2, 1)));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("b c.wav")), stereoWav(3, 2)));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("d.wav")), QByteArray("any bytes")));
    // The list lies one folder below the samples, so its ../ paths work only if they are resolved
    // from the list's folder.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString list = dir.filePath(QStringLiteral("sub/list.txt"));
    // Key names match in any letter case, the section name only as written. The line [sounddef]
    // still closes the section before it: otherwise its file line would give group 2 a sample that
    // opens, and a sound 2,0 would appear.
    ASSERT_TRUE(writeFile(list, "; the sounds\n"
                                "group = 99\n" // outside a section: skipped
                                "[SoundDef] ; first\n"
                                "Group = 5\n"
                                "Sample = 6\n" // read like number
                                "file = ../a.wav ; a comment\n"
                                "[SoundDef]\n" // no file: nothing
                                "group = 1\n"
                                "[SoundDef]\n"
                                "group = 2\n"
                                "file = ../missing.wav\n" // a missing file: nothing
                                "[sounddef]\n"            // no section
                                "file = ../a.wav\n"
                                "[SoundDef]\n"
                                "number = 7\n"
                                "group : 3\n" // another form: skipped
                                "file =   ../b c.wav   \n"
                                "[SoundDef]\n"
                                "group = -2\n"
                                "file = ../d.wav\n" // any file that opens is a sample
                                "12 = 4\n"          // ends the section
                                "group = 40\n"));
    QSounds sounds(nullptr, 0, false);
    for (int n : {0, 1, 2})
        addSound(sounds, 100, n, stereoWav(1, n));
    // Clears the steps of the setup, so that the count of 1 below belongs to the import.
    QSoundsTestAccess::history(sounds).clear();
    sounds.importDef(list, 0);
    QStringList ids;
    for (int i = 0; i < sounds.count(); ++i)
        ids << QStringLiteral("%1,%2")
                   .arg(qint32(sounds.subItem(i).group))
                   .arg(qint32(sounds.subItem(i).number));
    // Three of the sections yield a sound, placed in list order ahead of the old ones. A group or
    // number that is not given, or is skipped, stays 0, which gives 0,7 and -2,0.
    EXPECT_EQ(ids.join(' '), QStringLiteral("5,6 0,7 -2,0 100,0 100,1 100,2"));
    EXPECT_EQ(sounds.sample(0), stereoWav(2, 1));
    EXPECT_EQ(sounds.sample(1), stereoWav(3, 2));
    EXPECT_EQ(sounds.sample(2), QByteArray("any bytes"));
    EXPECT_EQ(sounds.undoStack()->count(), 1);
    sounds.undo();
    EXPECT_EQ(sounds.count(), 3);
    EXPECT_EQ(sounds.subItem(0), QSubItem(100, 0));
    // a missing or unreadable definition file does nothing, not even an undo step
    sounds.importDef(dir.filePath(QStringLiteral("missing.txt")), -1);
    sounds.importDef(dir.path(), -1);
    // The undone import is still waiting for a redo at index 0. A pushed step would have moved the
    // index to 1.
    EXPECT_EQ(sounds.undoStack()->index(), 0);
    EXPECT_EQ(sounds.count(), 3);
}

TEST(SoundImport, APositionBeyondTheEndImportsAtTheEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("a.wav")), stereoWav(2, 1)));
    const QString list = dir.filePath(QStringLiteral("list.txt"));
    ASSERT_TRUE(
        writeFile(list, "[SoundDef]\ngroup = 1\nfile = a.wav\n[SoundDef]\ngroup = 2\nfile = a.wav\n"));
    QSounds sounds(nullptr, 0, false);
    addSound(sounds, 0, 0, stereoWav(1, 1));
    QSoundsTestAccess::history(sounds).clear();
    const QString before = describe(sounds);
    // With one sound present, position 50 is brought down to 1, so the two sounds land in rows 1
    // and 2.
    sounds.importDef(list, 50);
    ASSERT_EQ(sounds.count(), 3);
    EXPECT_EQ(sounds.subItem(1), QSubItem(1, 0));
    EXPECT_EQ(sounds.subItem(2), QSubItem(2, 0));
    // the undo step finds the imported sounds where they went
    sounds.undo();
    EXPECT_EQ(describe(sounds).toStdString(), before.toStdString());
    sounds.redo();
    EXPECT_EQ(sounds.count(), 3);
    EXPECT_EQ(sounds.subItem(2), QSubItem(2, 0));
}

} // namespace
