// Undo and redo of every edit of the sound archive, random edit sequences that
// undo back to the archive as it was loaded, and the unlimited history.
#include "sounds_support.h"

#include <QTemporaryDir>

#include <functional>
#include <random>

#include "editor/settings/qtarkomodel.h"

using namespace snd;

namespace {

// Every edit here is judged by the archive written out as text: the text before it, after it,
// after undo and after redo must match in pairs. A table of named edits runs on the code-built
// fixture, each case on its own document. Random sequences start from an archive saved once and
// loaded for each seed, then go back through the whole history and forward again. The samples of
// removed sounds and the length of the history are checked on their own.
struct EditCase {
    const char *name;
    // The folder holds the files that the WAV and import cases read; the other cases ignore it.
    std::function<void(QSounds &, const QString &folder)> edit;
};

// One edit: one undo step that gives the archive back, one redo that makes the
// edit again.
TEST(SoundUndo, EveryEditUndoesAndRedoesInOneStep) {
    QTemporaryDir dir;
    // Both files must exist before the table runs. The import text names new.wav without a folder,
    // so the two stand side by side.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("new.wav")), stereoWav(5, 42)));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("import.txt")),
                          "\n[SoundDef]\ngroup = 8\nsample = 1\nfile = new.wav\n"
                          "\n[SoundDef]\ngroup = 8\nsample = 2\nfile = new.wav\n"));
    // Positions refer to the six fixture sounds, 0 to 5, where 3 is the empty one. A case must
    // change the archive's text and leave exactly one undo step. The group interval 1 to 9 covers
    // sound 1,5 but not 1,0.
    const EditCase cases[] = {
        {"append", [](QSounds &s, const QString &) { s.append(); }},
        {"insert", [](QSounds &s, const QString &) { s.insert(2); }},
        {"insert at the end", [](QSounds &s, const QString &) { s.insert(s.count()); }},
        {"duplicate", [](QSounds &s, const QString &) { s.duplicate(1); }},
        {"duplicate the empty sound", [](QSounds &s, const QString &) { s.duplicate(3); }},
        {"remove", [](QSounds &s, const QString &) { s.remove(1); }},
        {"remove the empty sound", [](QSounds &s, const QString &) { s.remove(3); }},
        {"remove the last", [](QSounds &s, const QString &) { s.remove(uint(s.count() - 1)); }},
        {"move down", [](QSounds &s, const QString &) { s.move(0, 4); }},
        {"move up", [](QSounds &s, const QString &) { s.move(5, 1); }},
        {"set id", [](QSounds &s, const QString &) { s.setSubItem(2, QSubItem(77, 78)); }},
        {"set sample", [](QSounds &s, const QString &) { s.setSample(0, wavOfSize(50, 9)); }},
        {"set sample of the empty sound",
         [](QSounds &s, const QString &) { s.setSample(3, stereoWav(2, 9)); }},
        {"open WAV", [](QSounds &s, const QString &d) { ASSERT_TRUE(s.openWav(2, d + "/new.wav")); }},
        {"open WAV into the empty sound",
         [](QSounds &s, const QString &d) { ASSERT_TRUE(s.openWav(3, d + "/new.wav")); }},
        {"remove group interval", [](QSounds &s, const QString &) { s.removeGroup(1, false, 1, 9); }},
        {"remove whole group", [](QSounds &s, const QString &) { s.removeGroup(2, true, 0, 0); }},
        {"rename group", [](QSounds &s, const QString &) { s.renameGroup(2, quint32(-9), true, 0, 0); }},
        {"auto organize", [](QSounds &s, const QString &) { s.autoOrganize(); }},
        {"import", [](QSounds &s, const QString &d) { s.importDef(d + "/import.txt", 1); }},
        {"batch",
         [](QSounds &s, const QString &) {
             // Remove and append take the count from 6 to 5 and back to 6, so the id and the move
             // both go to position 5. Without the bracket these four edits would be four undo
             // steps.
             s.beginChange();
             s.remove(0);
             s.append();
             s.setSubItem(s.count() - 1, QSubItem(5, 5));
             s.move(s.count() - 1, 0);
             s.endChange();
         }},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case, and a fixture that ends with a cleared history, make the
        // step count below belong to this edit alone.
        QSounds sounds(nullptr, 0, false);
        buildFixture(sounds);
        const QString before = describe(sounds);
        // A failed ASSERT inside a case's lambda leaves only the lambda; the checks below still
        // run.
        c.edit(sounds, dir.path());
        const QString after = describe(sounds);
        // An edit without effect would let the undo comparison pass without proving anything.
        ASSERT_NE(after, before);
        EXPECT_EQ(sounds.undoStack()->count(), 1);
        sounds.undo();
        EXPECT_EQ(describe(sounds).toStdString(), before.toStdString());
        sounds.redo();
        EXPECT_EQ(describe(sounds).toStdString(), after.toStdString());
        // The second undo shows that the step can still give the old state back after a redo.
        sounds.undo();
        EXPECT_EQ(describe(sounds).toStdString(), before.toStdString());
        EXPECT_TRUE(QSoundsTestAccess::recordUndo(sounds));
        EXPECT_FALSE(QSoundsTestAccess::inBatch(sounds));
    }
}

// Five of the six fixture sounds have a sample, so four entries remain after the removal. The undo
// therefore cannot lean on an entry left behind in the store.
TEST(SoundUndo, UndoingARemovalPutsBackItsOwnSoundAtItsPlace) {
    QSounds sounds(nullptr, 0, false);
    buildFixture(sounds);
    const QByteArray wav = sounds.sample(2);
    const QSubItem id = sounds.subItem(2);
    sounds.remove(2);
    // the sample of the removed sound is no longer in the archive's store
    EXPECT_EQ(QSoundsTestAccess::cache(sounds).entries().size(), 4);
    sounds.undo();
    EXPECT_EQ(sounds.subItem(2), id);
    EXPECT_EQ(sounds.sample(2), wav);
    EXPECT_EQ(sounds.info(2).channels, 2);
}

// An edit of a random kind at random places.
void randomEdit(QSounds &sounds, std::mt19937 &rng, const QList<QByteArray> &pool, const QString &folder) {
    // Gives 0 to n - 1, and 0 for an empty range, where the remainder would divide by zero. In an
    // empty archive the chosen position 0 thus names no sound.
    auto pick = [&](int n) { return n <= 0 ? 0 : int(rng() % uint(n)); };
    const int count = sounds.count();
    // Kinds 0 to 10 have their own case and 11 falls to the default, the import. A new kind needs
    // a higher bound here as well as its case.
    switch (pick(12)) {
    case 0:
        sounds.append();
        break;
    case 1:
        // The range ends at count + 1, one beyond the append position, so out-of-range inserts
        // occur too.
        sounds.insert(pick(count + 2));
        break;
    case 2:
        sounds.duplicate(pick(count));
        break;
    case 3:
        sounds.remove(uint(pick(count)));
        break;
    case 4:
        sounds.move(uint(pick(count)), uint(pick(count)));
        break;
    case 5:
        // Groups -1 to 2 and numbers 0 to 2 are few on purpose of collision: duplicates arise and
        // the group edits find something to work on.
        sounds.setSubItem(pick(count), QSubItem(quint32(pick(4) - 1), quint32(pick(3))));
        break;
    case 6:
        sounds.setSample(pick(count), pool.at(pick(pool.size())));
        break;
    case 7:
        // The interval runs from -1, 0 or 1 to 0, 1 or 2, so it can also be reversed, as in 1 to
        // 0.
        sounds.removeGroup(quint32(pick(4) - 1), pick(2) == 0, pick(3) - 1, pick(3));
        break;
    case 8:
        // Old groups are -1 to 2 and new ones 0 to 3, so a group can be renamed to itself.
        sounds.renameGroup(quint32(pick(4) - 1), quint32(pick(4)), pick(2) == 0, pick(3) - 1, pick(3));
        break;
    case 9:
        sounds.autoOrganize();
        break;
    case 10:
        sounds.openWav(pick(count), folder + QStringLiteral("/pool%1.wav").arg(pick(pool.size())));
        break;
    default:
        // The position ranges from -1 to count - 1.
        sounds.importDef(folder + QStringLiteral("/import%1.txt").arg(pick(2)), pick(count + 1) - 1);
        break;
    }
}

// Runs the seeds firstSeed to firstSeed + seeds - 1. It returns void because the ASSERT macros
// need that; a failed one ends the remaining seeds.
void runSequences(unsigned firstSeed, unsigned seeds, quint32 cacheMode, bool compress) {
    QTemporaryDir dir;
    // File poolK.wav holds entry K, so openWav and setSample draw on the same contents, including
    // an empty one and one that is no WAV.
    QList<QByteArray> pool = {stereoWav(4, 1), stereoWav(9, 2), wavOfSize(45, 3), QByteArray(),
                              QByteArray("not a wav")};
    for (int k = 0; k < pool.size(); ++k)
        ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("pool%1.wav").arg(k)), pool.at(k)));
    // Between two entries with existing files stands one whose file is missing; the second import
    // file has no entries at all.
    ASSERT_TRUE(
        writeFile(dir.filePath(QStringLiteral("import0.txt")),
                  "[SoundDef]\ngroup = 1\nsample = 4\nfile = pool1.wav\n[SoundDef]\nfile = missing.wav\n"
                  "[SoundDef]\ngroup = -1\nnumber = 2\nfile = pool2.wav\n"));
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("import1.txt")), "; nothing to import\n"));
    const QString loaded = dir.filePath(QStringLiteral("loaded.snd"));
    {
        QSounds source(nullptr, 0, false);
        buildFixture(source);
        ASSERT_TRUE(source.toFile(loaded));
    }
    for (unsigned seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        QSounds sounds(nullptr, cacheMode, compress);
        ASSERT_TRUE(sounds.fromFile(loaded));
        const QString start = describe(sounds);
        // Gives 5 to 44 edits.
        const int steps = 5 + int(rng() % 40u);
        for (int k = 0; k < steps; ++k) {
            randomEdit(sounds, rng, pool, dir.path());
            // now and then a step back and forth on the way
            if (rng() % 5u == 0) {
                const QString here = describe(sounds);
                sounds.undo();
                sounds.redo();
                ASSERT_EQ(describe(sounds).toStdString(), here.toStdString()) << "step " << k;
            }
        }
        const QString end = describe(sounds);
        // The index counts the steps now applied, which need not equal the number of edits tried.
        const int depth = sounds.undoStack()->index();
        for (int k = 0; k < depth; ++k)
            sounds.undo();
        ASSERT_EQ(describe(sounds).toStdString(), start.toStdString());
        for (int k = 0; k < depth; ++k)
            sounds.redo();
        ASSERT_EQ(describe(sounds).toStdString(), end.toStdString());
        // the checks follow the archive as it stands
        QSounds fresh(nullptr, 0, false);
        ASSERT_TRUE(sounds.toFile(dir.filePath(QStringLiteral("end.snd"))));
        ASSERT_TRUE(fresh.fromFile(dir.filePath(QStringLiteral("end.snd"))));
        // Messages kept up to date through edits, undo and redo must equal those of a document
        // that has just loaded the same content.
        EXPECT_EQ(messageTexts(fresh), messageTexts(sounds));
    }
}

TEST(SoundUndo, RandomSequencesUndoToTheLoadedArchive) {
    runSequences(1, 80, QStreamCache::Memory, false);
}

TEST(SoundUndo, RandomSequencesWithACompressedFileCache) {
    // Seeds 500 to 514 do not overlap the 1 to 80 of the memory run.
    runSequences(500, 15, QStreamCache::TemporaryFile, true);
}

TEST(SoundUndo, HistoryHasNoLimit) {
    // the settings' undo limit is the sprite archive's; the sound archive keeps every step
    tarkoModel()->setValue(QStringLiteral("undo_limit"), 2);
    // The document is made while the setting is still 2; the defaults return straight afterwards.
    // In Qt an undo limit of 0 means no limit.
    QSounds sounds(nullptr, 0, false);
    tarkoModel()->loadDefaults();
    for (int k = 0; k < 6; ++k)
        addSound(sounds, k, 0, stereoWav(1, k));
    EXPECT_EQ(sounds.undoStack()->undoLimit(), 0);
    // Each addSound makes three steps, for append, id and sample, so six sounds give 18. Nothing
    // clears the history here.
    EXPECT_EQ(sounds.undoStack()->count(), 18);
    for (int k = 0; k < 18; ++k)
        sounds.undo();
    EXPECT_EQ(sounds.count(), 0);
}

} // namespace
