// The engine entry dialog and the engine choice before a run.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "editor/shell/tarkodlg.h"
#include "tests/editor-common/scriptedprompt.h"

namespace {

// The order is name, exe, params, icon, which the expected lists in the tests follow. The stage
// parameters are left out, so a test that cares about them compares stageParams on its own.
QStringList fields(const QTarkoEntry &e) {
    return {e.name, e.exe, e.params, e.icon};
}

// Missing folders are made first, and WriteOnly truncates a file that is already there. The return
// type has to stay void because ASSERT_TRUE returns from the function; a failed open therefore
// ends this helper but not the test that called it. With `program`, the owner's execute bit is
// added to the permissions the new file got.
void putFile(const QString &path, const QByteArray &bytes, bool program = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (program) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// An engine program in `folder`, with the game data beside it when `withData`; its path.
QString writeEngine(const QString &folder, bool withData) {
    putFile(folder + "/tarko", "#!/bin/sh\n", true);
    if (withData) putFile(folder + "/data/tarko.cfg", "[Config]\n");
    return folder + "/tarko";
}

} // namespace

TEST(TarkoDlg, ANewEngineStartsEmptyWithTheFirstPreset) {
    TarkoDlg dlg;
    EXPECT_EQ(dlg.objectName(), "TarkoDlg");
    EXPECT_EQ(dlg.windowTitle(), "T.A.R.K.O.");
    EXPECT_EQ(fields(dlg.entry()), QStringList({"", "", "%0 %0", ""}));
    EXPECT_EQ(dlg.form()->comboBox->currentIndex(), 0);
    EXPECT_EQ(dlg.form()->comboBox->count(), 5);
    EXPECT_EQ(dlg.form()->label_4->text(), "Icon:");
    EXPECT_EQ(dlg.form()->label_5->text(), "Parameters for a stage:");
    EXPECT_EQ(dlg.entry().stageParams, "basic basic -p2.ai 1 -s %0");
}

// `mine` carries a line that matches no preset, so the box starts at -1 and the first step of the
// loop is a real change. Each index in the table also differs from the one before it, which
// matters because QComboBox reports a change only when the index moves.
TEST(TarkoDlg, PresetsReplaceOnlyTheParameterLine) {
    const QTarkoEntry mine{"Mine", "/games/t/tarko", "-p1 %1 -p2 %2", "/games/t/icon.png", "one two -s %0"};
    TarkoDlg dlg(nullptr, &mine);
    EXPECT_EQ(fields(dlg.entry()), fields(mine));
    EXPECT_EQ(dlg.form()->tarkoStageParams->text(), "one two -s %0");
    EXPECT_EQ(dlg.form()->comboBox->currentIndex(), -1); // a line of the user's own is no preset
    const struct {
        int index;
        const char *text, *params;
    } presets[] = {
        {4, "Basic vs Basic on current Stage", "basic basic -s %0"},
        {1, "Current char vs current char AI", "%0 %0 -p2.ai 1"},
        {2, "Current char vs Basic", "%0 basic"},
        {3, "Current char vs Basic AI", "%0 basic -p2.ai 1"},
        {0, "Current char vs current char", "%0 %0"},
    };
    for (const auto &p : presets) {
        SCOPED_TRACE(p.index);
        dlg.form()->comboBox->setCurrentIndex(p.index);
        EXPECT_EQ(dlg.form()->comboBox->currentText(), p.text);
        EXPECT_EQ(fields(dlg.entry()), QStringList({mine.name, mine.exe, p.params, mine.icon}));
        // Compared apart from the rest because fields() does not hold the stage parameters.
        EXPECT_EQ(dlg.entry().stageParams, mine.stageParams);
    }
    // emptying the box leaves the line alone
    dlg.form()->tarkoParams->setText("%0 own");
    // clear() leaves the box without items and at index -1, a position that belongs to no preset.
    dlg.form()->comboBox->clear();
    EXPECT_EQ(dlg.entry().params, "%0 own");
}

// The box shows the preset whose line the parameter line is: when the dialog opens on an
// entry, and as the line is typed; a line of the user's own shows none.
TEST(TarkoDlg, TheBoxShowsThePresetOfTheLine) {
    // The last two lines match no preset: "%0 basic -p2.ai 2" differs from one by its final digit,
    // so a near match must leave the box empty.
    const struct {
        const char *line, *shown;
    } lines[] = {
        {"%0 basic -p2.ai 1", "Current char vs Basic AI"},
        {"%0 %0", "Current char vs current char"},
        {"%0 %0 -p2.ai 1", "Current char vs current char AI"},
        {"%0 basic", "Current char vs Basic"},
        {"basic basic -s %0", "Basic vs Basic on current Stage"},
        {"%0 basic -p2.ai 2", ""},
        {"", ""},
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line);
        const QTarkoEntry entry{"Mine", "/games/t/tarko", QLatin1String(l.line), "", "one two -s %0"};
        TarkoDlg opened(nullptr, &entry);
        EXPECT_EQ(opened.form()->comboBox->currentText(), QLatin1String(l.shown));
        EXPECT_EQ(opened.entry().params, QLatin1String(l.line));

        // A new dialog starts with "%0 %0", so that text is deleted before typing. Key events are
        // used because setText() does not count as an edit by the user in QLineEdit. Typing "%0
        // basic -p2.ai 1" passes through "%0 basic", itself a preset, so the box changes midway
        // and must not disturb the line. For the empty line the Delete key alone has to bring the
        // result.
        TarkoDlg typed;
        typed.form()->tarkoParams->selectAll();
        QTest::keyClick(typed.form()->tarkoParams, Qt::Key_Delete);
        QTest::keyClicks(typed.form()->tarkoParams, QLatin1String(l.line));
        EXPECT_EQ(typed.form()->comboBox->currentText(), QLatin1String(l.shown));
        EXPECT_EQ(typed.entry().params, QLatin1String(l.line));
    }
}

// The presets play the kit's own characters: each one a preset names is in the game folder.
TEST(TarkoDlg, PresetsNameTheKitsCharacters) {
    // Placeholders, options and the value 1 are skipped, and what is left is taken as a character:
    // "basic basic -s %0" looks for chars/basic/basic.def twice. A preset with another bare number
    // would have that number looked up as a character, unless it is skipped here too.
    for (int i = 0; i < TarkoDlg::presetCount(); ++i)
        for (const QString &word : TarkoDlg::presetParameters(i).split(' '))
            if (!word.isEmpty() && !word.startsWith('%') && !word.startsWith('-') && word != "1") {
                SCOPED_TRACE(word.toStdString());
                EXPECT_TRUE(QFileInfo::exists(TK_GAME_DIR "/chars/" + word + "/" + word + ".def"));
            }
}

// OK takes only an engine that can play in its folder: a program with the game data beside it
// in "data"; any other is refused with the reason and the dialog stays open.
TEST(TarkoDlg, OkRefusesAnEngineThatCannotFindItsGameData) {
    const QString root = QDir::currentPath();
    const QString game = root + "/game", bin = root + "/bin";
    writeEngine(game, true);
    writeEngine(bin, false);
    putFile(root + "/notes.txt", "");

    // The refusals go from nothing chosen, through a missing file and a file without the execute
    // bit, to a program without its data. The folder `game` is there because it exists and yet
    // must count as no program.
    const struct {
        QString exe;
        QString refusal; // empty: accepted
    } cases[] = {
        {"", "No program is chosen for the engine."},
        {root + "/missing/tarko", root + "/missing/tarko does not exist."},
        {root + "/notes.txt", root + "/notes.txt is not a program."},
        {game, game + " is not a program."},
        {bin + "/tarko", bin + "/tarko cannot find its game data: it runs in " + bin +
                             ", which has no data/tarko.cfg. Choose the tarko of a game folder (the kit's is "
                             "build/release/game/tarko)."},
        {game + "/tarko", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exe.toStdString());
        // A fresh prompt for each case keeps the count of boxes at one per refusal.
        ScriptedPrompt prompt;
        TarkoDlg dlg;
        // Shown with show() and not exec(), so the click below returns here with the dialog still
        // there to be examined. Without it the isVisible() checks would say nothing.
        dlg.show();
        dlg.form()->tarkoName->setText("Kit");
        dlg.form()->tarkoExe->setText(c.exe);
        dlg.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(prompt.boxes.isEmpty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_FALSE(dlg.isVisible());
        } else {
            // An assertion, since the lines after it index the first box.
            ASSERT_EQ(prompt.boxes.size(), 1);
            EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
            EXPECT_EQ(prompt.boxes[0].title, "T.A.R.K.O.");
            EXPECT_EQ(prompt.boxes[0].text, c.refusal);
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(fields(dlg.entry()), QStringList({"Kit", c.exe, "%0 %0", ""}));
        }
    }
}

TEST(TarkoDlg, CancelledFileChoicesKeepTheFields) {
    const QTarkoEntry mine{"Mine", "/games/t/tarko", "%0", "/games/t/icon.png"};
    TarkoDlg dlg(nullptr, &mine);
    QString title;
    QStringList filters;
    QTimer timer;
    // click() does not return while the file dialog is open, so the answer has to come from a
    // timer running inside that dialog's event loop. The timer repeats, and a tick that finds no
    // file dialog does nothing, which lets one connection serve both choices.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            title = d->windowTitle();
            filters = d->nameFilters();
            d->reject();
        }
    });
    timer.start(5);
    dlg.form()->pushButton->click();
    EXPECT_EQ(title, "T.A.R.K.O. executable");
    // the engine's program is "tarko" here, "tarko.exe" on Windows
    EXPECT_EQ(filters, QStringList({"T.A.R.K.O. executable (tarko *.exe)"}));
    dlg.form()->pushButton_2->click();
    EXPECT_EQ(title, "T.A.R.K.O. icon");
    EXPECT_EQ(fields(dlg.entry()), fields(mine));
}

TEST(TarkoRunDlg, PreselectsTheLastChoiceAndRemembersTheNextOne) {
    QTarkoModel store;
    store.addEntry("One", "/e/one", "%0", "");
    store.addEntry("Two", "/e/two", "%0 %0", "");
    store.addEntry("Three", "/e/three", "-s %0", "");
    // The stored choice is a row counted from 0, so 1 is "Two".
    store.setValue("last_tarko", 1);
    TarkoRunDlg dlg(nullptr, &store);
    EXPECT_EQ(dlg.windowTitle(), "Run in T.A.R.K.O.");
    // an engine without an icon of its own shows the default one
    const QIcon icon = store.data(store.index(0, 0), Qt::DecorationRole).value<QIcon>();
    // A null icon would give an empty pixmap, so the full size shows that there is an icon to
    // draw.
    EXPECT_EQ(icon.pixmap(48, 48).size(), QSize(48, 48));
    EXPECT_EQ(dlg.form()->list->currentIndex().row(), 1);
    EXPECT_EQ(dlg.parameters(), "%0 %0");
    dlg.form()->list->setCurrentIndex(store.index(2, 0));
    EXPECT_EQ(dlg.parameters(), "-s %0");
    EXPECT_EQ(store.value("last_tarko").toInt(), 1); // only asking for the executable remembers
    EXPECT_EQ(dlg.executable(), "/e/three");
    EXPECT_EQ(store.value("last_tarko").toInt(), 2);
}

// Row 3 is past the single entry. With nothing selected, asking for the executable gives an empty
// string and leaves the stored 3 as it was.
TEST(TarkoRunDlg, AChoiceThatNoLongerExistsSelectsNothing) {
    QTarkoModel store;
    store.addEntry("One", "/e/one", "%0", "");
    store.setValue("last_tarko", 3);
    TarkoRunDlg dlg(nullptr, &store);
    EXPECT_TRUE(dlg.form()->list->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(dlg.executable(), "");
    EXPECT_EQ(dlg.parameters(), "");
    EXPECT_EQ(dlg.stageParameters(), "");
    EXPECT_EQ(store.value("last_tarko").toInt(), 3);
}

TEST(TarkoRunDlg, DoubleClickingAnEngineConfirmsIt) {
    QTarkoModel store;
    store.addEntry("One", "/e/one", "%0", "");
    TarkoRunDlg dlg(nullptr, &store);
    dlg.show();
    // The signal is emitted by name, so no mouse position is needed. The invalid index stands for
    // a double click beside the entries.
    QMetaObject::invokeMethod(dlg.form()->list, "doubleClicked", Q_ARG(QModelIndex, QModelIndex()));
    // Rejected is also the result of a dialog nobody has answered, so the visibility check is what
    // shows that it stayed open.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.isVisible());
    QMetaObject::invokeMethod(dlg.form()->list, "doubleClicked", Q_ARG(QModelIndex, store.index(0, 0)));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(TarkoDlg, EditsAnEntryForTheOptionsDialog) {
    // The engine needs its game data, since OK refuses any other and the dialog would stay open.
    const QString engine = writeEngine(QDir::currentPath() + "/game", true);
    // the next modal entry dialog gets `name` and the engine typed in and is confirmed, or is
    // cancelled
    auto answer = [engine](QTimer &timer, const QString &name, bool confirm) {
        // `name`, `confirm` and `engine` are copied because the slot runs after answer() has
        // returned; the timer is a reference to the caller's, which outlives the dialog.
        QObject::connect(&timer, &QTimer::timeout, [&timer, name, confirm, engine] {
            auto *d = qobject_cast<TarkoDlg *>(QApplication::activeModalWidget());
            // The dialog may not be up yet; the next tick looks again.
            if (!d) return;
            timer.stop();
            d->form()->tarkoName->setText(name);
            d->form()->tarkoExe->setText(engine);
            confirm ? d->accept() : d->reject();
        });
        timer.start(5);
    };
    QTarkoEntry entry{"Old", "/e/old", "%0 -x", "/e/old.png"};
    {
        // Each block has its own timer, so an earlier answer is gone before the next dialog opens.
        QTimer timer;
        answer(timer, "Changed", false);
        EXPECT_FALSE(editEngineEntry(nullptr, entry, false));
        EXPECT_EQ(fields(entry), QStringList({"Old", "/e/old", "%0 -x", "/e/old.png"}));
    }
    {
        QTimer timer;
        answer(timer, "Changed", true);
        EXPECT_TRUE(editEngineEntry(nullptr, entry, false));
        EXPECT_EQ(fields(entry), QStringList({"Changed", engine, "%0 -x", "/e/old.png"}));
    }
    {
        QTimer timer;
        answer(timer, "New", true);
        EXPECT_TRUE(editEngineEntry(nullptr, entry, true));
        // With `true` the dialog ignores what the entry held: "%0 -x" and the old icon give way to
        // the first preset and no icon.
        EXPECT_EQ(fields(entry), QStringList({"New", engine, "%0 %0", ""}));
    }
}
