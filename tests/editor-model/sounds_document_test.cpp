// Sound archive document: a new archive, checks, reading by index, group
// navigation, group operations, auto-organize, batches, the list model and the
// document questions.
#include "sounds_support.h"

#include <QSignalSpy>

using namespace snd;

namespace {

// Appending is what turns canSave from a refusal into consent. The appended sound has no sample
// yet, but one entry is enough, and the box count staying at 1 shows that the second call asks
// nothing.
TEST(SoundDocument, NewArchiveIsEmptyAndRefusesToSave) {
    QSounds sounds(nullptr, 0, false);
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_FALSE(sounds.isModified());
    EXPECT_EQ(sounds.messages.rowCount(), 0);
    EXPECT_TRUE(sounds.fileName().isEmpty());
    EXPECT_EQ(sounds.messages.fileKind(), quint32(QProjectFileType::SndFile));
    ScriptedPrompt prompt;
    EXPECT_FALSE(sounds.canSave(0));
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Save SND"));
    EXPECT_EQ(prompt.boxes[0].text,
              QStringLiteral("You can't save an empty SND because T.A.R.K.O. will not open it."));
    EXPECT_EQ(prompt.boxes[0].buttons, QUserPrompt::Buttons(QUserPrompt::Ok));
    sounds.append();
    EXPECT_TRUE(sounds.canSave(0x02000100u)); // the version is not looked at
    EXPECT_EQ(prompt.boxes.size(), 1);
    // the document is reached through its QObject under the name of its second base
    QObject *object = &sounds;
    // QSounds has more than one base, so its QProjectFile part may lie at another address than its
    // QObject part. The expected value is therefore a static_cast, which applies that shift; a
    // metacast that handed back the QObject address would not match it.
    EXPECT_EQ(qobject_cast<QProjectFile *>(object), static_cast<QProjectFile *>(&sounds));
    EXPECT_EQ(object->qt_metacast("QProjectFile"), static_cast<void *>(static_cast<QProjectFile *>(&sounds)));
}

TEST(SoundDocument, ConfirmDiscardAsksOnlyWhenModified) {
    QSounds sounds(nullptr, 0, false);
    ScriptedPrompt prompt;
    EXPECT_TRUE(sounds.confirmDiscard());
    EXPECT_TRUE(prompt.boxes.isEmpty());
    sounds.append();
    // Answers are used in order: the first call gets No and returns false, the second gets Yes and
    // returns true. The call on the unmodified document came before any answer was queued.
    prompt.answers << QUserPrompt::No << QUserPrompt::Yes;
    EXPECT_FALSE(sounds.confirmDiscard());
    EXPECT_TRUE(sounds.confirmDiscard());
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Discard changes"));
    EXPECT_EQ(prompt.boxes[0].text,
              QStringLiteral("Do you really want to discard the changes made in the sounds?"));
    EXPECT_EQ(prompt.boxes[0].buttons, QUserPrompt::Yes | QUserPrompt::No);
    EXPECT_EQ(prompt.boxes[0].defaultButton, QUserPrompt::No);
}

TEST(SoundDocument, ChecksEmptySoundsAndDuplicatesNearestFirst) {
    QSounds sounds(nullptr, 0, false);
    addSound(sounds, 5, 0, stereoWav(2, 1)); // #1
    addSound(sounds, 1, 1, QByteArray());    // #2 empty
    addSound(sounds, 2, 2, stereoWav(2, 2)); // #3
    addSound(sounds, 5, 0, stereoWav(2, 3)); // #4 duplicate of #1
    addSound(sounds, 5, 0, stereoWav(2, 4)); // #5 duplicate of #4 and #1
    addSound(sounds, -1, -2, QByteArray());  // #6 empty, negative id
    // The second field is the zero-based row, while the text counts sounds from 1, so row 4 is
    // sound #5. The first field is 0 for an empty sound and 1 for a name in use. Rows come in
    // order, and a row names its earlier holders from the nearest back: #4, then #1.
    EXPECT_EQ(messageTexts(sounds),
              (QStringList{
                  QStringLiteral("0|1|0|Empty sound!"),
                  QStringLiteral("1|3|0|The group 5, index 0 is already in use by sound #1!"),
                  QStringLiteral("1|4|0|The group 5, index 0 is already in use by sound #4!"),
                  QStringLiteral("1|4|0|The group 5, index 0 is already in use by sound #1!"),
                  QStringLiteral("0|5|0|Empty sound!"),
              }));
    // a duplicate of an empty sound is empty too
    sounds.duplicate(1);
    // The copy lands right after its source, at row 2, and pushes the later rows down. mid(1, 2)
    // skips the source's own message at row 1 and takes the copy's two: its emptiness first, then
    // the name it shares with sound #2.
    EXPECT_EQ(messageTexts(sounds).mid(1, 2),
              (QStringList{
                  QStringLiteral("0|2|0|Empty sound!"),
                  QStringLiteral("1|2|0|The group 1, index 1 is already in use by sound #2!"),
              }));
}

// Of eight sounds under one group and index, each names the earlier ones nearest first, five
// at most: thousands under one name give warnings in proportion to their number.
TEST(SoundDocument, DuplicateWarningsNameTheFiveNearestHolders) {
    QSounds sounds(nullptr, 0, false);
    for (int i = 0; i < 8; ++i)
        addSound(sounds, 3, 3, stereoWav(2, i + 1));
    const QStringList texts = messageTexts(sounds);
    // Row k has k earlier holders and names at most five of them, so rows 0 to 7 give 0, 1, 2, 3,
    // 4, 5, 5 and 5 messages, 25 in all.
    ASSERT_EQ(texts.size(), 1 + 2 + 3 + 4 + 5 + 5 + 5);
    QStringList last;
    // Row 7 is sound #8, whose five nearest holders are #7 down to #3; #2 and #1 are left out.
    for (int k = 7; k >= 3; --k)
        last << QStringLiteral("1|7|0|The group 3, index 3 is already in use by sound #%1!").arg(k);
    EXPECT_EQ(texts.mid(texts.size() - 5), last);
}

TEST(SoundDocument, ReadingOutOfRangeGivesEmptyValues) {
    QSounds sounds(nullptr, 0, false);
    buildFixture(sounds);
    // The three indexes are one below the first row, the first one past the end, and one far
    // beyond it.
    for (int index : {-1, sounds.count(), 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(sounds.subItem(index), QSubItem());
        EXPECT_EQ(sounds.info(index), QSoundInfo());
        EXPECT_TRUE(sounds.sample(index).isEmpty());
    }
    // find takes the row to start from, then group and number. The sound (2, 0) is at row 2, so a
    // search from row 3 gives -1: it does not wrap round to the start.
    EXPECT_EQ(sounds.find(0, 2, 0), 2);
    EXPECT_EQ(sounds.find(3, 2, 0), -1);
    // Negative ids are passed as their unsigned 32-bit values and still match.
    EXPECT_EQ(sounds.find(0, quint32(-3), quint32(-1)), 4);
    EXPECT_EQ(sounds.find(0, 9, 9), -1);
    EXPECT_EQ(sounds.info(0).channels, 2);
    EXPECT_EQ(sounds.info(0).sampleRate, 44100u);
    EXPECT_EQ(sounds.info(0).bits, 16);
    // not PCM: what the check read of it, and why the engine does not play it
    QSoundInfo notPcm;
    notPcm.channels = 1;
    notPcm.sampleRate = 8000;
    notPcm.bits = 32;
    // The length is data bytes over bytes per second: 8000 Hz with one channel of 4 bytes is 32000
    // a second, so 16 bytes last 0.0005 s.
    notPcm.seconds = 16.0f / 32000.0f;
    notPcm.refusal = QStringLiteral("Unsupported sample format (only PCM supported) (format tag 3)");
    EXPECT_EQ(sounds.info(4), notPcm);
    // edits with an index out of range change nothing
    const QString before = describe(sounds);
    // The history is compared as well as the content, since an edit that does nothing could still
    // leave an undo step behind.
    const int steps = QSoundsTestAccess::history(sounds).count();
    sounds.setSubItem(99, QSubItem(1, 1));
    sounds.setSample(-1, stereoWav(1, 1));
    sounds.duplicate(99);
    sounds.remove(99);
    sounds.move(2, 99);
    // Both rows exist here, but source and target are the same, so this must not leave a step
    // either.
    sounds.move(2, 2);
    sounds.insert(-4);
    EXPECT_EQ(describe(sounds), before);
    EXPECT_EQ(QSoundsTestAccess::history(sounds).count(), steps);
}

TEST(SoundDocument, GroupNavigation) {
    QSounds sounds(nullptr, 0, false);
    for (int g : {1, 1, 2, 2, 3})
        addSound(sounds, g, 0, QByteArray());
    // Both calls return the first row of a neighbouring run. From row 3, in group 2, the previous
    // run starts at 0 and the next at 4. From the last group next goes to 0, from the first group
    // prev stays at 0, and an index outside the list gives 0 for both.
    const struct {
        int index, prev, next;
    } cases[] = {{0, 0, 2}, {1, 0, 2}, {2, 0, 4}, {3, 0, 4}, {4, 2, 0}, {5, 0, 0}, {-1, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(sounds.prevGroup(c.index), c.prev);
        EXPECT_EQ(sounds.nextGroup(c.index), c.next);
    }
    // runs are consecutive positions; the list need not be sorted
    QSounds runs(nullptr, 0, false);
    for (int g : {4, 7, 7, 4, 4, 9})
        addSound(runs, g, 0, QByteArray());
    // Group 4 occurs as two runs, row 0 and rows 3 to 4. Going back from row 5 stops at 3, the
    // start of the nearer run, not at the group's first appearance.
    EXPECT_EQ(runs.prevGroup(5), 3);
    EXPECT_EQ(runs.prevGroup(3), 1);
    EXPECT_EQ(runs.nextGroup(1), 3);
}

TEST(SoundDocument, RenameAndRemoveGroupIntervalsAreOneStepEach) {
    QSounds sounds(nullptr, 0, false);
    for (int n : {0, 1, 2, 3, 4, 5})
        addSound(sounds, 3, n, stereoWav(1, n));
    addSound(sounds, 4, 3, stereoWav(1, 9));
    // Drops the steps made by adding the sounds, so the counts and step positions below start with
    // renameGroup.
    QSoundsTestAccess::history(sounds).clear();
    const QString before = describe(sounds);
    // With the flag false only numbers 2 to 4 are renamed, both ends included. The sound (4, 3)
    // has a number in that range but another group, so it stays.
    sounds.renameGroup(3, 7, false, 2, 4);
    QStringList ids;
    for (int i = 0; i < sounds.count(); ++i)
        ids << QStringLiteral("%1,%2").arg(sounds.subItem(i).group).arg(sounds.subItem(i).number);
    EXPECT_EQ(ids.join(' '), QStringLiteral("3,0 3,1 7,2 7,3 7,4 3,5 4,3"));
    EXPECT_EQ(QSoundsTestAccess::history(sounds).count(), 1);
    EXPECT_EQ(QSoundsTestAccess::history(sounds).text(0), QStringLiteral("renameGroup"));
    sounds.undo();
    EXPECT_EQ(describe(sounds), before);
    sounds.redo();
    // With the flag true the whole group goes and the interval is ignored: 0 to 0 would match none
    // of 7,2 7,3 7,4, yet seven sounds become four.
    sounds.removeGroup(7, true, 0, 0);
    EXPECT_EQ(sounds.count(), 4);
    EXPECT_EQ(QSoundsTestAccess::history(sounds).text(1), QStringLiteral("removeGroup"));
    // The interval is compared signed: -5 to 0 takes only (3, 0). Read as unsigned, -5 would be
    // above 0 and nothing would match.
    sounds.removeGroup(3, false, -5, 0);
    EXPECT_EQ(sounds.count(), 3);
    // Three undos for three steps: the two removals, then the rename that redo had put back.
    sounds.undo();
    sounds.undo();
    sounds.undo();
    EXPECT_EQ(describe(sounds), before);
}

TEST(SoundDocument, AutoOrganizeIsStableAndSigned) {
    QSounds sounds(nullptr, 0, false);
    addSound(sounds, 2, 0, stereoWav(1, 1));
    addSound(sounds, 1, 5, stereoWav(1, 2));
    addSound(sounds, 1, 0, stereoWav(1, 3));
    addSound(sounds, 2, 0, stereoWav(1, 4));
    addSound(sounds, -1, 3, stereoWav(1, 5));      // groups compare signed: first
    addSound(sounds, 2147483647, 0, QByteArray()); // the largest group: last
    addSound(sounds, 1, -7, stereoWav(1, 6));      // numbers too
    QSoundsTestAccess::history(sounds).clear();
    const QString before = describe(sounds);
    // The two sounds named (2, 0) differ only in their samples, so these bytes are what tells
    // their order after sorting.
    const QByteArray firstTwo = sounds.sample(0), secondTwo = sounds.sample(3);
    sounds.autoOrganize();
    QStringList ids;
    for (int i = 0; i < sounds.count(); ++i)
        ids << QStringLiteral("%1,%2")
                   .arg(qint32(sounds.subItem(i).group))
                   .arg(qint32(sounds.subItem(i).number));
    EXPECT_EQ(ids.join(' '), QStringLiteral("-1,3 1,-7 1,0 1,5 2,0 2,0 2147483647,0"));
    // the two (2,0) keep their old order
    EXPECT_EQ(sounds.sample(4), firstTwo);
    EXPECT_EQ(sounds.sample(5), secondTwo);
    EXPECT_EQ(QSoundsTestAccess::history(sounds).count(), 1);
    EXPECT_EQ(QSoundsTestAccess::history(sounds).text(0), QStringLiteral("autoOrganize"));
    sounds.undo();
    EXPECT_EQ(describe(sounds), before);
    // an ordered archive stays as it is
    sounds.redo();
    const QString sorted = describe(sounds);
    sounds.autoOrganize();
    EXPECT_EQ(describe(sounds), sorted);
}

TEST(SoundDocument, NotificationsAndBatches) {
    QSounds sounds(nullptr, 0, false);
    QSignalSpy changed(sounds.notifier(), &QProjectFileNotifier::changed);
    sounds.append();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(sounds.isModified());
    EXPECT_EQ(messageTexts(sounds), QStringList{QStringLiteral("0|0|0|Empty sound!")});
    // Until endChange the four edits send no notification and the messages keep their state from
    // before the batch.
    sounds.beginChange();
    sounds.append();
    sounds.setSubItem(1, QSubItem(4, 4));
    sounds.setSample(1, stereoWav(2, 2));
    sounds.move(1, 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(sounds.messages.rowCount(), 1); // no check inside the batch
    sounds.endChange();
    EXPECT_EQ(changed.count(), 2);
    // The move put the filled sound (4, 4) at row 0, so the empty one is now reported at row 1.
    EXPECT_EQ(messageTexts(sounds), QStringList{QStringLiteral("0|1|0|Empty sound!")});
    // the batch is one undo step
    EXPECT_EQ(QSoundsTestAccess::history(sounds).count(), 2);
    sounds.undo();
    EXPECT_EQ(sounds.count(), 1);
    // Only the fact that undo notifies is checked, not how often.
    EXPECT_GT(changed.count(), 2);
    changed.clear();
    // an empty batch still notifies once
    sounds.beginChange();
    sounds.endChange();
    EXPECT_EQ(changed.count(), 1);
    // clear empties the history and the flag
    sounds.clear();
    EXPECT_FALSE(sounds.isModified());
    EXPECT_EQ(QSoundsTestAccess::history(sounds).count(), 0);
    EXPECT_EQ(sounds.messages.rowCount(), 0);
}

TEST(SoundDocument, ListModelRowsAndText) {
    QSounds sounds(nullptr, 0, false);
    // In Warning mode the tester logs a broken model rule instead of failing, so the test passes
    // only if the log is empty at the end. The log is declared first and therefore outlives the
    // tester.
    ModelTesterLog log;
    QAbstractItemModelTester tester(&sounds, QAbstractItemModelTester::FailureReportingMode::Warning);
    buildFixture(sounds);
    EXPECT_EQ(sounds.rowCount(), 6);
    EXPECT_EQ(sounds.data(sounds.index(0), Qt::DisplayRole).toString(), QStringLiteral("1, 0"));
    EXPECT_EQ(sounds.data(sounds.index(4), Qt::DisplayRole).toString(), QStringLiteral("-3, -1"));
    EXPECT_FALSE(sounds.data(sounds.index(0), Qt::DecorationRole).isValid());
    EXPECT_FALSE(sounds.data(QModelIndex(), Qt::DisplayRole).isValid());
    // Created after the fixture is built, so it counts only the signal of the one edit that
    // follows.
    QSignalSpy dataChanged(&sounds, &QAbstractItemModel::dataChanged);
    sounds.setSubItem(2, QSubItem(9, 9));
    EXPECT_EQ(dataChanged.count(), 1);
    sounds.duplicate(2);
    // One move goes down and one up. Qt's beginMoveRows names the row after the target for a move
    // down but the target itself for a move up, so the two directions can fail separately.
    sounds.move(0, 5);
    sounds.move(5, 1);
    sounds.remove(3);
    sounds.insert(2);
    sounds.autoOrganize();
    sounds.undo();
    sounds.removeGroup(1, true, 0, 0);
    sounds.undo();
    sounds.clear();
    EXPECT_TRUE(log.messages.isEmpty()) << log.messages.join('\n').toStdString();
}

} // namespace
