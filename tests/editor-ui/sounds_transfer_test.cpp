// The sounds editor's transfers: changing and saving WAV files, export to the
// editor's own list or the archive builder's answer list, import of an export
// file and import from another open project with its dialog.
#include <gtest/gtest.h>

#include <QProcess>

#include "editor/language/qsyntaxprocessor.h"
#include "editor/project/qdefinitions.h"

#include "tests/editor-ui/sounds_editor_support.h"

namespace {

using namespace sndui;
using snd::addSound;
using snd::readFile;
using snd::stereoWav;

// Plain group and number pair, so that a test can list its sounds as braces.
struct SoundId {
    qint32 group, number;
};

// Gives every sound its own sample: the seed grows by one per sound and sets both arguments of
// stereoWav. With the default seed, the first sound gets stereoWav(5, 1) and the second
// stereoWav(6, 2), so a sample found at the wrong position shows up in a comparison.
void fillSounds(QSounds *sounds, std::initializer_list<SoundId> ids, int seed = 1) {
    for (const SoundId &id : ids)
        addSound(*sounds, id.group, id.number, stereoWav(4 + seed, seed)), ++seed;
    // Without this the filling itself would be in the history. With it cleared, a test's single
    // undo() can only take back the command under test.
    QSoundsTestAccess::history(*sounds).clear();
}

// The names come back in text order, not by number, so kick_3-10.wav stands before kick_3-9.wav.
// The expected lists in the tests are written in that order.
QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

TEST(SoundTransfer, ChangesTheSampleOfTheCurrentSound) {
    const QString folder = scratch("change");
    // 4000 data bytes at 8000 one-byte samples a second last 0.5 seconds, which is the duration
    // expected in the info text below.
    const QByteArray wav = snd::wavImage(1, 1, 8000, 8, QByteArray(4000, '\x20'));
    ASSERT_TRUE(snd::writeFile(QDir(folder).filePath(QStringLiteral("new.wav")), wav));
    Window w;
    fillSounds(w.sounds(), {{4, 1}, {4, 2}});
    w.editor->refresh();
    w.show(1);
    // The answer is prepared before the action is triggered, as in the other tests here, because
    // the dialog asks for it while the action is still running.
    answerFile(QDir(folder).filePath(QStringLiteral("new.wav")));
    run([&] { w.action("snd_openwav")->trigger(); });
    EXPECT_EQ(w.sounds()->sample(1), wav);
    EXPECT_EQ(w.ids(), QStringList({"4,1", "4,2"}));
    EXPECT_TRUE(w.infoText().contains(QStringLiteral("Sample rate: 8000 Hz"))) << w.infoText().toStdString();
    EXPECT_TRUE(w.infoText().contains(QStringLiteral("Duration: 0.5 seconds")));
    // The folder is remembered, not the full path of the chosen file.
    EXPECT_EQ(tarkoModel()->settings[QStringLiteral("snd_path")].toString(), folder);
    w.editor->undo();
    // The second sound's first sample: fillSounds reached seed 2 there, hence 4 + 2 and 2. Being
    // back at this state also lets the cancelled run below show any unwanted change.
    EXPECT_EQ(w.sounds()->sample(1), stereoWav(6, 2));
    // cancelled: nothing changes
    answerFiles(folder, {});
    run([&] { w.action("snd_openwav")->trigger(); });
    EXPECT_EQ(w.sounds()->sample(1), stereoWav(6, 2));
}

// Each case gets a new window and compares the folder's whole listing, so a file too many fails as
// surely as a missing one. This needs a folder that starts out without the files of the case
// before.
TEST(SoundTransfer, SavesTheSoundsThatTheRangeSelects) {
    struct Case {
        const char *what;
        int mode; // 0 current, 1 all, 2 group
        bool interval;
        int start, end;
        QStringList files;
    } cases[] = {
        {"current", 0, false, 0, 0, {"kick.wav"}},
        {"all",
         1,
         false,
         0,
         0,
         {"kick_1-0.wav", "kick_3-10.wav", "kick_3-11.wav", "kick_3-12.wav", "kick_3-14.wav",
          "kick_3-9.wav"}},
        {"group",
         2,
         false,
         0,
         0,
         {"kick_3-10.wav", "kick_3-11.wav", "kick_3-12.wav", "kick_3-14.wav", "kick_3-9.wav"}},
        {"interval", 2, true, 10, 13, {"kick_3-10.wav", "kick_3-11.wav", "kick_3-12.wav"}},
        {"start above end", 2, true, 12, 10, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = scratch("savewav");
        Window w;
        // Number 13 is missing from group 3 on purpose: the interval 10 to 13 must yield three
        // files and pass over the gap. Number 9 lies below the interval and 14 above it, so both
        // ends are tested.
        fillSounds(w.sounds(), {{1, 0}, {3, 9}, {3, 10}, {3, 11}, {3, 12}, {3, 14}});
        w.editor->refresh();
        // Position 3 is the sound 3,11, so the dialog is expected to propose group 3.
        w.show(3);
        // Starts at a value no group has, so the check on it also fails if the range dialog never
        // opened.
        int proposed = -1;
        answerDialog<SaveItem>([&](SaveItem *d) {
            proposed = d->grpNum->value();
            (c.mode == 0 ? d->cur : c.mode == 1 ? d->all : d->grp)->setChecked(true);
            d->interval->setChecked(c.interval);
            d->start->setValue(c.start);
            d->end->setValue(c.end);
        });
        // A single sound is saved under exactly this name. When a range is saved, the name is a
        // pattern: group and number go before the extension, so kick.wav becomes kick_3-10.wav for
        // the sound 3,10.
        answerFile(QDir(folder).filePath(QStringLiteral("kick.wav")));
        run([&] { w.action("snd_savewav")->trigger(); });
        EXPECT_EQ(proposed, 3);
        EXPECT_EQ(filesIn(folder), c.files);
        if (c.mode == 0) {
            EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("kick.wav"))), w.sounds()->sample(3));
        }
        // The sound 3,14 is the last of the six, at position 5. Comparing its bytes shows that
        // name and sample belong to the same sound.
        if (c.mode == 1) {
            EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("kick_3-14.wav"))),
                      w.sounds()->sample(5));
        }
        // This holds for every case, also for the one whose start lies above its end: the folder
        // is remembered although no file was written.
        EXPECT_EQ(w.frame->current()->lastPath(QStringLiteral("snd_path")), folder);
    }
    // the range dialog cancelled: no file dialog, nothing written
    const QString folder = scratch("savewav");
    Window w;
    fillSounds(w.sounds(), {{1, 0}});
    w.editor->refresh();
    // The false argument rejects the dialog after "all" was checked, so a choice made before
    // cancelling must have no effect.
    answerDialog<SaveItem>([](SaveItem *d) { d->all->setChecked(true); }, false);
    run([&] { w.editor->saveWav(); });
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

// Runs the export command with the range dialog's answer and the file name.
void exportSounds(Window &w, const QString &path, bool all, int group = 0) {
    // The group is set in both modes but only matters when "all" is off. The extension of the path
    // picks the format: the tests get the builder's answer list from .def and the editor's own
    // list from .pme.
    answerDialog<ExpDlg>([all, group](ExpDlg *d) {
        (all ? d->all : d->allgrp)->setChecked(true);
        d->grp->setValue(group);
    });
    answerFile(path);
    run([&] { w.action("snd_export")->trigger(); });
}

// The builder's answer list is ISO 8859-1 text: the archive's name, then file,
// group and number of each sound, one a line.
TEST(SoundTransfer, ExportsTheBuildersAnswerListByteForByte) {
    // Covers two exports into one folder: first all sounds, then only group 0.
    const QString folder = scratch("def");
    Window w;
    fillSounds(w.sounds(), {{0, 0}, {1, 5}, {1, 6}});
    w.editor->refresh();
    // The name holds an accented letter and a second dot. The letter takes two bytes in UTF-8 here
    // but must be the single byte F3 in the list, and only the last extension is dropped, leaving
    // ".de" in the archive's name.
    const QString list = QDir(folder).filePath(QString::fromUtf8("s\xc3\xb3ns.de.def"));
    exportSounds(w, list, true);
    EXPECT_EQ(readFile(list), QByteArray("s\xf3ns.de\n0-0.wav\n0\n0\n1-5.wav\n1\n5\n1-6.wav\n1\n6\n"));
    // The WAV files are written next to the list, under the names it mentions.
    EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("1-5.wav"))), w.sounds()->sample(1));

    const QString group = QDir(folder).filePath(QStringLiteral("sounds.def"));
    // Only 0,0 is in group 0, so the list has one entry, and its first line follows the new file
    // name.
    exportSounds(w, group, false, 0);
    EXPECT_EQ(readFile(group), QByteArray("sounds\n0-0.wav\n0\n0\n"));
    EXPECT_EQ(tarkoModel()->settings[QStringLiteral("snd_path")].toString(), folder);
}

// The project's own archive builder takes the list on its standard input and
// writes an archive that opens with the same sounds.
TEST(SoundTransfer, TheBuilderMakesTheExportedSoundsIntoAnArchive) {
    // TK_BIN_DIR has to be a string literal, because the compiler joins it with the program's
    // name.
    const QString builder = QStringLiteral(TK_BIN_DIR "/tolvek");
    ASSERT_TRUE(QFileInfo::exists(builder)) << "tolvek is not built in this tree";
    const QString folder = scratch("builder");
    Window w;
    QSounds *s = w.sounds();
    addSound(*s, 0, 0, stereoWav(30, 1));
    addSound(*s, 1, 5, snd::wavImage(1, 1, 22050, 8, QByteArray(300, '\x41')));
    // Group 70000 does not fit in 16 bits, where it would wrap to 4464. The final comparison would
    // reveal such a loss anywhere between export and reading back.
    addSound(*s, 70000, 2, stereoWav(12, 3));
    w.editor->refresh();
    exportSounds(w, QDir(folder).filePath(QStringLiteral("hero.def")), true);
    // From here on this local process hides the run helper used by the other tests, so the export
    // has to be done through exportSounds, outside this scope.
    QProcess run;
    // The list names its WAV files without a folder, and the finished archive is looked for here
    // too, so the builder must work in the export folder.
    run.setWorkingDirectory(folder);
    run.start(builder, QStringList());
    ASSERT_TRUE(run.waitForStarted(60000));
    run.write(readFile(QDir(folder).filePath(QStringLiteral("hero.def"))));
    // Closing the channel gives the builder the end of its input. A program reading to the end
    // would otherwise go on waiting until the timeout below.
    run.closeWriteChannel();
    ASSERT_TRUE(run.waitForFinished(60000));
    // Checked before the exit code, which means nothing after a crash.
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString()
                                 << run.readAllStandardError().toStdString();
    QSounds built(nullptr, 0, false);
    // The archive carries the name from the list's first line: hero.def gives "hero", with no
    // extension.
    ASSERT_TRUE(built.fromFile(QDir(folder).filePath(QStringLiteral("hero"))));
    EXPECT_EQ(snd::describe(built), snd::describe(*s));
}

// One export file is imported twice, into an empty archive and into one that already has sounds.
// The file and the description of its sounds outlive the first window, which is closed before
// either import.
TEST(SoundTransfer, ImportsWhatItExportedAfterTheCurrentSound) {
    const QString folder = scratch("pme");
    const QString file = QDir(folder).filePath(QStringLiteral("kit.pme"));
    QString exported;
    {
        Window w;
        fillSounds(w.sounds(), {{0, 0}, {1, 5}, {2, 1}});
        w.editor->refresh();
        exportSounds(w, file, true);
        exported = snd::describe(*w.sounds());
        // Only the beginning is compared: an empty line, then the section of the first sound with
        // its group, number and WAV file.
        EXPECT_TRUE(readFile(file).startsWith("\n[SoundDef]\ngroup = 0\nsample = 0\nfile = 0-0.wav\n"));
    }
    // into an empty archive: the sounds come back, and the second one is current
    {
        Window w;
        answerFile(file);
        run([&] { w.action("snd_import")->trigger(); });
        EXPECT_EQ(snd::describe(*w.sounds()), exported);
        EXPECT_EQ(w.position(), 1);
        // The text counts from one, so position 1 of three sounds reads 2 / 3.
        EXPECT_EQ(w.posText(), QStringLiteral("2 / 3"));
    }
    // after the current sound, which the first imported one follows as current
    Window w;
    // Seed 20 keeps these samples different from the imported ones, which were made with seeds 1
    // to 3.
    fillSounds(w.sounds(), {{8, 0}, {8, 1}}, 20);
    w.editor->refresh();
    // With the first of two sounds current, the imported ones must land between 8,0 and 8,1 and
    // not at the end.
    w.show(0);
    answerFile(file);
    run([&] { w.action("snd_import")->trigger(); });
    EXPECT_EQ(w.ids(), QStringList({"8,0", "0,0", "1,5", "2,1", "8,1"}));
    EXPECT_EQ(w.position(), 1);
    // Group 0 belongs to the imported 0,0. A control still showing the sound that was current
    // before would say 8.
    EXPECT_EQ(w.control<QSpinBox>("snd_grp")->value(), 0);
    // One undo removes all three imported sounds, so the import has to be a single step in the
    // history.
    w.editor->undo();
    EXPECT_EQ(w.ids(), QStringList({"8,0", "8,1"}));
}

TEST(SoundTransfer, ACancelledExportWritesNothing) {
    const QString folder = scratch("cancel");
    Window w;
    fillSounds(w.sounds(), {{0, 0}});
    w.editor->refresh();
    // There are two places to cancel. First the range dialog itself is rejected; in the second run
    // it is accepted as it stands and the file dialog returns no name.
    answerDialog<ExpDlg>(nullptr, false);
    run([&] { w.action("snd_export")->trigger(); });
    answerDialog<ExpDlg>(nullptr);
    answerFiles(folder, {});
    run([&] { w.action("snd_export")->trigger(); });
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

// Two projects: the first holds the source sounds, the second (current) the
// destination archive with one sound.
struct TwoProjects : Window {
    QProject *source;
    TwoProjects() {
        // Must be read before newProject(), which makes the new project the current one.
        source = frame->current();
        // The order is deliberately unsorted, with group 0 near the end and the largest 32-bit
        // group last. Imports are expected to keep this order.
        fillSounds(source->sounds(), {{3, 0}, {5, 1}, {5, 2}, {7, 9}, {8, 0}, {0, 6}, {2147483647, 1}});
        frame->newProject();
        // sounds() now means the new project's archive. Seeds from 40 keep its sample apart from
        // the source's, which use 1 to 7.
        fillSounds(sounds(), {{1, 1}}, 40);
        frame->switchEditor(QProjectFileType::SndFile);
    }
};

// Each case sets up the dialog, then compares the destination's sounds and the one message shown.
// A case without a setter accepts the dialog with its defaults, which take every sound and keep
// the numbers.
TEST(SoundTransfer, ImportsFromAnotherProject) {
    struct Case {
        const char *what;
        std::function<void(TabImport *)> set;
        QStringList ids; // of the destination afterwards
        const char *message;
    } cases[] = {
        {"all, numbers kept",
         nullptr,
         {"1,1", "3,0", "5,1", "5,2", "7,9", "8,0", "0,6", "2147483647,1"},
         "7 sound(s) were imported!"},
        {"groups 7 to 3",
         [](TabImport *d) {
             // The start raises the end to 7, and setting the end to 3 then reverses the range. It
             // is read as 3 to 7, which takes 3,0, 5,1, 5,2 and 7,9.
             d->grpFrom->setValue(7);
             d->grpTo->setValue(3);
         },
         {"1,1", "3,0", "5,1", "5,2", "7,9"},
         "4 sound(s) were imported!"},
        {"only the indexes 2 to 1",
         [](TabImport *d) {
             // The index filter works across all groups: numbers 1 to 2 also pick 2147483647,1.
             // The box has to be checked by hand, since changing the index values does not do it.
             d->onlyIdx->setChecked(true);
             d->idxFrom->setValue(2);
             d->idxTo->setValue(1);
         },
         {"1,1", "5,1", "5,2", "2147483647,1"},
         "3 sound(s) were imported!"},
        {"renumber, add 100",
         [](TabImport *d) {
             d->grpFrom->setValue(3);
             d->grpTo->setValue(5);
             d->reNum->setChecked(true);
             d->addVal->setValue(100);
         },
         {"1,1", "103,0", "105,1", "105,2"},
         "3 sound(s) were imported!"},
        {"renumber to 100",
         [](TabImport *d) {
             d->grpFrom->setValue(7);
             d->grpTo->setValue(8);
             d->reNum->setChecked(true);
             d->addVal->setValue(100);
             // This has to come after setValue(), which checks Add by itself. With Add off the
             // value replaces the group, so 7,9 becomes 100,9 and 8,0 becomes 100,0.
             d->add->setChecked(false);
         },
         {"1,1", "100,9", "100,0"},
         "2 sound(s) were imported!"},
        {"value typed, numbering kept",
         [](TabImport *d) {
             // The end follows the start up to 8, so only group 8 is taken. The value 100 has no
             // effect while the numbers are kept.
             d->grpFrom->setValue(8);
             d->addVal->setValue(100);
         },
         {"1,1", "8,0"},
         "1 sound(s) were imported!"},
        {"nothing selected", [](TabImport *d) { d->grpFrom->setValue(50); }, {"1,1"}, "No sound imported!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TwoProjects w;
        ScriptedPrompt prompt;
        answerDialog<TabImport>(c.set);
        run([&] { w.action("snd_import_proj")->trigger(); });
        EXPECT_EQ(w.ids(), c.ids);
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].text, QLatin1String(c.message));
        EXPECT_EQ(prompt.boxes[0].title, QInterface::uiText(237));
        // When nothing was imported the list still has its single sound, and there is no step to
        // undo.
        if (c.ids.size() > 1) {
            EXPECT_EQ(w.position(), 1); // the first imported sound
            if (c.ids.size() == 8) {    // the source's sample bytes, every one
                // The destination's own sound stays at position 0, so source sound i is found at i
                // + 1.
                for (int i = 0; i < 7; ++i)
                    EXPECT_EQ(w.sounds()->sample(i + 1), w.source->sounds()->sample(i)) << i;
            }
            w.editor->undo(); // one step
            EXPECT_EQ(w.ids(), QStringList({"1,1"}));
        }
        EXPECT_EQ(w.source->sounds()->count(), 7);
    }
}

// Renumbering adds in 64 bits: a sound whose new group would pass the largest
// group stays behind, and the user is told.
TEST(SoundTransfer, ProjectImportSkipsGroupsBeyondTheLargest) {
    // Only group 0 still fits: 0 + 2147483647 is the largest group itself, so 0,6 arrives as
    // 2147483647,6. Group 3 would already become 2147483650, and the other six sounds are left
    // out.
    TwoProjects w;
    ScriptedPrompt prompt;
    answerDialog<TabImport>([](TabImport *d) {
        d->reNum->setChecked(true);
        d->addVal->setValue(2147483647);
    });
    run([&] { w.action("snd_import_proj")->trigger(); });
    EXPECT_EQ(w.ids(), QStringList({"1,1", "2147483647,6"}));
    // The warning about skipped sounds comes first, then the usual count of imported ones.
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_EQ(prompt.boxes[0].text,
              QStringLiteral("6 sound(s) not imported: the new group would be larger than 2147483647."));
    EXPECT_EQ(prompt.boxes[1].text, QStringLiteral("1 sound(s) were imported!"));
}

TEST(SoundTransfer, ProjectImportNeedsASecondProject) {
    Window w;
    ScriptedPrompt prompt;
    fillSounds(w.sounds(), {{1, 0}});
    bool opened = false;
    // The timer fires as soon as an event loop runs. If a dialog opened against expectation, its
    // own loop would run this, note the fact and close it, so the test fails instead of hanging.
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    run([&] { w.action("snd_import_proj")->trigger(); });
    EXPECT_FALSE(opened);
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("You can't import from the destination project!"));

    // a cancelled dialog imports nothing and says nothing
    w.frame->newProject();
    w.frame->switchEditor(QProjectFileType::SndFile);
    answerDialog<TabImport>(nullptr, false);
    run([&] { w.action("snd_import_proj")->trigger(); });
    // Still the one message from the refused attempt above.
    EXPECT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(w.sounds()->count(), 0);
}

TEST(SoundTransfer, TheProjectImportDialog) {
    TwoProjects w;
    w.frame->newProject(); // a third project
    QProject *third = w.frame->current();
    // each project is listed under the name its definition outline holds
    w.source->definitions()->processor()->hierarchy()->setTitle(QStringLiteral("Hero"));
    w.frame->project(1)->definitions()->processor()->hierarchy()->setTitle(QStringLiteral("Villain"));
    // The destination is the project passed in, and it is not offered as a source: of three
    // projects two are listed.
    TabImport d(nullptr, third, QStringLiteral("Group"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Import from another project"));
    ASSERT_EQ(d.projList->count(), 2);
    EXPECT_EQ(d.projList->itemText(0), QStringLiteral("Hero"));
    EXPECT_EQ(d.projList->itemText(1), QStringLiteral("Villain"));
    EXPECT_EQ(d.result().project, w.source);
    EXPECT_TRUE(d.all->isChecked());
    EXPECT_TRUE(d.keepNum->isChecked());
    EXPECT_EQ(d.grp->text(), QStringLiteral("Group"));
    EXPECT_EQ(d.grpTo->maximum(), 2147483647);
    EXPECT_EQ(d.idxTo->maximum(), 65535);

    // the group spin boxes choose the group; a higher start raises the end
    d.grpFrom->setValue(9);
    EXPECT_TRUE(d.grp->isChecked());
    EXPECT_EQ(d.grpTo->value(), 9);
    // Back to "all" first, so that the next change shows that the end box also switches to the
    // group choice by itself.
    d.all->setChecked(true);
    d.grpTo->setValue(4);
    EXPECT_TRUE(d.grp->isChecked());
    // the value checks Add, and leaves the numbering choice alone
    d.addVal->setValue(12);
    EXPECT_TRUE(d.add->isChecked());
    EXPECT_TRUE(d.keepNum->isChecked());
    // nothing is linked to the index boxes
    d.idxFrom->setValue(30);
    EXPECT_FALSE(d.onlyIdx->isChecked());
    EXPECT_EQ(d.idxTo->value(), 0);

    // The result reports the boxes as they stand, whether or not they take effect: Add is true
    // without renumbering, and the index range 30 to 0 is put in order as 0 to 30 although its
    // filter is off.
    const TabImportResult r = d.result();
    EXPECT_TRUE(r.groupFilter);
    EXPECT_FALSE(r.indexFilter);
    EXPECT_FALSE(r.renumber);
    EXPECT_TRUE(r.add);
    EXPECT_EQ(r.groupFrom, 4); // swapped: the smaller first
    EXPECT_EQ(r.groupTo, 9);
    EXPECT_EQ(r.indexFrom, 0);
    EXPECT_EQ(r.indexTo, 30);
    EXPECT_EQ(r.value, 12);
}

} // namespace
