// The file watcher on real files: an outside change of a loaded command file is
// asked about once however many notifications the write makes, the editor's
// own saves are never asked about, and a deleted file is left alone; and the
// dialog that picks the code page a file is read again with.
#include <gtest/gtest.h>

#include <cstdio>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include "editor/frame/encdlg.h"
#include "editor/project/qcommands.h"
#include "editor/settings/codepages.h"
#include "editor/project/qfilewatchermanager.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-project/documents_support.h"

namespace {

const char firstText[] = "[Command]\r\nname = \"a\"\r\n";

// Switches the watcher setting on for one test.
struct WatcherOn {
    WatcherOn() { tarkoModel()->setValue("enable_file_watcher", true); }
    ~WatcherOn() { tarkoModel()->setValue("enable_file_watcher", false); }
};

// Lets every notification of the last writes arrive and settle.
void settle() {
    QTest::qWait(QFileWatcherManager::defaultSettleDelay * 4);
}

} // namespace

TEST(FileWatcher, OutsideWriteInSeveralStepsAsksOnce) {
    QTemporaryDir dir;
    const QString path = QFileInfo(dir.filePath("fighter.cmd")).absoluteFilePath();
    writeBytes(path, firstText);
    WatcherOn on;
    QFileWatcherManager manager;
    ScriptedPrompt prompt;
    QCommands doc(nullptr);
    ASSERT_TRUE(doc.fromFile(path, 0, false));
    ASSERT_EQ(manager.watchedPath(&doc), path);
    QSignalSpy raw(&manager.fileWatcher(), &QFileSystemWatcher::fileChanged);
    // The test is a writer that waits between its pieces until the watcher has heard each: on
    // a busy machine that can take longer than the usual quiet time.
    manager.setSettleDelay(3000);

    // Another program truncates the file, then writes it in two pieces: the
    // watcher hears the pieces one by one.
    prompt.answers << QUserPrompt::Yes;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(raw.wait(5000));
    f.write("[Command]\r\n");
    f.flush();
    ASSERT_TRUE(raw.wait(5000));
    f.write("name = \"b\"\r\n");
    f.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.texts.isEmpty(); }, 30000));
    settle();
    EXPECT_GE(raw.count(), 2);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_EQ(prompt.titles.first(), "File modified");
    EXPECT_EQ(prompt.texts.first(),
              QStringLiteral("The file '%1' has been modified. Do you want to reload all other instances of "
                             "this file now?")
                  .arg(path));
    EXPECT_EQ(doc.toPlainText(), "[Command]\nname = \"b\"\n");
}

TEST(FileWatcher, SavingSeveralDocumentsAsksNothing) {
    QTemporaryDir dir;
    WatcherOn on;
    QFileWatcherManager manager;
    ScriptedPrompt prompt;
    QCommands first(nullptr), second(nullptr);
    const QString firstPath = QFileInfo(dir.filePath("first.cmd")).absoluteFilePath();
    const QString secondPath = QFileInfo(dir.filePath("second.cmd")).absoluteFilePath();
    writeBytes(firstPath, firstText);
    writeBytes(secondPath, firstText);
    ASSERT_TRUE(first.fromFile(firstPath, 0, false));
    ASSERT_TRUE(second.fromFile(secondPath, 0, false));
    QSignalSpy raw(&manager.fileWatcher(), &QFileSystemWatcher::fileChanged);

    // A project save writes its files one after another; each notification
    // must clear only its own document's flag.
    QTextCursor(first.document()).insertText("; one\n");
    QTextCursor(second.document()).insertText("; two\n");
    ASSERT_TRUE(first.save());
    ASSERT_TRUE(second.save());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QSet<QString> heard;
            for (const auto &args : raw)
                heard << args.at(0).toString();
            return heard.contains(firstPath) && heard.contains(secondPath);
        },
        10000));
    // each notification clears its own document's flag once it has settled
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.ignoreNextChange && !second.ignoreNextChange; }, 10000));
    settle();
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('\n').toStdString();
    EXPECT_FALSE(first.ignoreNextChange);
    EXPECT_FALSE(second.ignoreNextChange);

    // Both files stay watched: the next outside change is asked about.
    writeBytes(secondPath, firstText);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.texts.isEmpty(); }, 10000));
    settle();
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts.first().contains(secondPath));
}

// Each change made from outside is asked about, before and after the document's own saves
// (each of which puts a new file in place of the old by a rename): an append to the file (as a
// shell's ">>" makes it), a write that replaces it the way pm3's saves do; the own saves in
// between are passed over; and the document takes the outside change when the answer is yes.
TEST(FileWatcher, EveryOutsideChangeIsAskedBeforeAndAfterOwnSaves) {
    QTemporaryDir dir;
    const QString path = QFileInfo(dir.filePath("fighter.cmd")).absoluteFilePath();
    writeBytes(path, firstText);
    WatcherOn on;
    QFileWatcherManager manager;
    ScriptedPrompt prompt;
    QCommands doc(nullptr);
    ASSERT_TRUE(doc.fromFile(path, 0, false));
    auto append = [&](const char *line) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(line);
    };
    auto replace = [&](const QByteArray &bytes) {
        const QString temp = path + ".new";
        writeBytes(temp, bytes);
        ASSERT_EQ(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
    };
    auto ownSave = [&](const char *line) {
        QTextCursor c(doc.document());
        c.movePosition(QTextCursor::End);
        c.insertText(QString::fromLatin1(line));
        ASSERT_TRUE(doc.save());
        settle();
        EXPECT_TRUE(prompt.texts.isEmpty()) << "an own save was asked about";
    };
    auto asked = [&](const char *step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.texts.isEmpty(); }, 10000)) << "not asked";
        settle();
        ASSERT_EQ(prompt.texts.size(), 1);
        EXPECT_EQ(prompt.titles.first(), "File modified");
        EXPECT_TRUE(prompt.texts.first().contains(path));
        prompt.texts.clear();
        prompt.titles.clear();
    };
    prompt.answers << QUserPrompt::Yes << QUserPrompt::Yes << QUserPrompt::Yes << QUserPrompt::Yes;
    append("; before any save\r\n");
    asked("an append before any save");
    EXPECT_TRUE(doc.toPlainText().endsWith("; before any save\n"));
    ownSave("; own 1\n");
    append("; after a save\r\n");
    asked("an append after a save");
    EXPECT_TRUE(doc.toPlainText().endsWith("; after a save\n")) << doc.toPlainText().toStdString();
    ownSave("; own 2\n");
    replace("[Command]\r\nname = \"replaced\"\r\n");
    asked("a new file put in place after a save");
    EXPECT_EQ(doc.toPlainText(), "[Command]\nname = \"replaced\"\n");
    ownSave("; own 3\n");
    ownSave("; own 4\n");
    append("; after two saves\r\n");
    asked("an append after two saves");
    EXPECT_TRUE(doc.toPlainText().endsWith("; after two saves\n"));
}

TEST(FileWatcher, DeletedFileAndSwitchedOffWatcherAskNothing) {
    QTemporaryDir dir;
    QFileWatcherManager manager;
    ScriptedPrompt prompt;
    QCommands doc(nullptr);
    const QString path = QFileInfo(dir.filePath("gone.cmd")).absoluteFilePath();
    writeBytes(path, firstText);
    ASSERT_TRUE(doc.fromFile(path, 0, false));
    QSignalSpy raw(&manager.fileWatcher(), &QFileSystemWatcher::fileChanged);

    // Switched off (the default): an outside write is not asked about.
    writeBytes(path, "; changed\r\n");
    ASSERT_TRUE(raw.wait(5000));
    settle();
    EXPECT_TRUE(prompt.texts.isEmpty());

    // Switched on: removing the file is not a change to reload.
    WatcherOn on;
    raw.clear();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(raw.wait(5000));
    settle();
    EXPECT_TRUE(prompt.texts.isEmpty());
    EXPECT_EQ(doc.toPlainText(), "[Command]\nname = \"a\"\n");
}

// The reload dialog lists every code page by its number and starts on the
// document's page; an unknown number starts on the system page.
TEST(EncodingDialog, ListsCodePagesByNumber) {
    ASSERT_GT(codecCount(), 2);
    const struct {
        uint given;
        int shown;
    } cases[] = {{0, 0}, {2, 2}, {uint(codecCount() - 1), codecCount() - 1}, {uint(codecCount()), 0}};
    for (const auto &c : cases) {
        EncDlg dlg(nullptr, c.given);
        EXPECT_EQ(dlg.windowTitle(), "Encoding");
        auto *box = dlg.findChild<QComboBox *>("codePage");
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->count(), codecCount());
        for (int i = 0; i < box->count(); ++i)
            EXPECT_EQ(box->itemText(i), codecName(i));
        EXPECT_EQ(dlg.codePage(), c.shown) << "given " << c.given;
        box->setCurrentIndex(1);
        dlg.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.codePage(), 1);
    }
}
