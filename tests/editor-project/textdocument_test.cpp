// The text document base: reading with character-set detection, writing with
// CR LF line ends through a save file, the processor chosen by the content,
// the outline timer, the check, discarding, file watching and the script cursor.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCodec>

#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <memory>

#include "editor/project/qdefinitions.h"
#include "editor/project/qfilewatchermanager.h"
#include "editor/settings/codepages.h"
#include "editor/settings/qtarkomodel.h"
#include "tests/editor-project/documents_support.h"

namespace {

struct StateDocument : QSyntaxTextEditor {
    explicit StateDocument(QProjectFileType kind = QProjectFileType::StateFile, bool parse = false)
        : QSyntaxTextEditor(nullptr, kind, parse, QSyntaxProcessor::DefaultVersion, true) {}
};

QString utf8Name() {
    return codecName(codecIndex("UTF-8"));
}

// French text with accents, a ligature, the euro sign and a no-break space:
// what a character's author writes in a windows-1252 file.
QString frenchText() {
    return QString::fromUtf8("; Définition du personnage : élève à côté du cœur\r\n"
                             "[Info]\r\n"
                             "name = \"Hélène\"\r\n"
                             "author = \"Zoë Müller\u00A0& François\"\r\n"
                             "; café crème, déjà vu, naïveté, garçon, « guillemets », 15 € l'œuvre\r\n"
                             "localcoord = 320, 240");
}

// Runs `write` with files limited to `limit` bytes (writes beyond fail as on a full disk).
bool withFileSizeLimit(rlim_t limit, const std::function<bool()> &write) {
    struct rlimit old;
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = limit;
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool result = write();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    return result;
}

} // namespace

TEST(TextDocument, WritesCrLfAndReadsLinesBack) {
    QTemporaryDir dir;
    StateDocument doc;
    doc.document()->setPlainText("[Statedef 0]\ntype = S\nctrl = 1");
    const QString path = dir.filePath("three.cns");
    ASSERT_TRUE(doc.toFile(path, false, false));
    EXPECT_EQ(readAll(path), QByteArray("[Statedef 0]\r\ntype = S\r\nctrl = 1"));
    EXPECT_EQ(readAll(path).count("\r\n"), 2);

    StateDocument back;
    ASSERT_TRUE(back.fromFile(path, codecIndex("UTF-8"), false));
    EXPECT_EQ(back.document()->blockCount(), 3);
    EXPECT_FALSE(back.toPlainText().contains(QLatin1Char('\r')));
    EXPECT_EQ(back.toPlainText(), "[Statedef 0]\ntype = S\nctrl = 1");
    EXPECT_EQ(back.documentTitle(), "three.cns");
    EXPECT_EQ(back.fileName(), QFileInfo(path).absoluteFilePath());
    EXPECT_FALSE(back.isModified());
}

// Fixtures in windows-1252 and UTF-8 are detected and written back byte for
// byte (no-break spaces and line separators included).
TEST(TextDocument, DetectsAndKeepsTheCodePage) {
    QTemporaryDir dir;
    const QString text = frenchText();
    const struct {
        const char *codec;
        QString text;
    } cases[] = {
        {"windows-1252", text},
        {"UTF-8", text + QString::fromUtf8("\r\n; \u2028ligne")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codec);
        const QByteArray bytes = QTextCodec::codecForName(c.codec)->fromUnicode(c.text);
        const QString path = dir.filePath(QStringLiteral("%1.def").arg(c.codec));
        writeBytes(path, bytes);
        for (int hint : {0, codecIndex("UTF-8"), codecIndex("ISO-8859-5")}) {
            StateDocument doc(QProjectFileType::DefFile);
            ASSERT_TRUE(doc.fromFile(path, hint, false));
            EXPECT_EQ(doc.codePageName(), QString::fromLatin1(c.codec));
            EXPECT_EQ(doc.toPlainText(), QString(c.text).replace("\r\n", "\n"));
            ASSERT_TRUE(doc.save());
            EXPECT_EQ(readAll(path), bytes);
        }
    }
    // Forcing UTF-8 writes UTF-8 and leaves the document's code page.
    StateDocument doc(QProjectFileType::DefFile);
    ASSERT_TRUE(doc.fromFile(dir.filePath("windows-1252.def"), 0, false));
    const int page = doc.codePage();
    ASSERT_TRUE(doc.toFile(dir.filePath("forced.def"), true, false));
    EXPECT_EQ(readAll(dir.filePath("forced.def")), text.toUtf8());
    EXPECT_EQ(doc.codePage(), page);
}

// A plain ASCII file keeps the code page it was opened with, so that characters
// typed later are written in it rather than lost to an ASCII-only code page.
TEST(TextDocument, PlainAsciiKeepsTheHintedCodePage) {
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.cns");
    writeBytes(path, "; plain\r\n[Statedef 0]\r\n");
    const struct {
        const char *hint;
        QByteArray e;
    } cases[] = {{"UTF-8", "\xC3\xA9"}, {"windows-1252", "\xE9"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hint);
        StateDocument doc;
        ASSERT_TRUE(doc.fromFile(path, codecIndex(c.hint), false));
        EXPECT_EQ(doc.codePageName(), QString::fromLatin1(c.hint));
        QTextCursor cursor(doc.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString::fromUtf8("; é"));
        ASSERT_TRUE(doc.toFile(dir.filePath("typed.cns"), false, true));
        EXPECT_EQ(readAll(dir.filePath("typed.cns")), "; plain\r\n[Statedef 0]\r\n; " + c.e);
    }
}

TEST(TextDocument, ContentChoosesTheProcessor) {
    const struct {
        const char *text;
        int kind;
    } cases[] = {
        {"  \n\n  [Info]\nname = \"x\"", 1},
        {"; a state file\n[Statedef 0]", 1},
        {"function main()\nend", 2},
        {"-- a script\nlocal function f() end", 2},
        {"print(1) function", 2},
        {"local functions = 1", 0},
        {"x = 1\n[Info]", 0},
        {"", 0},
        {"plain words", 0},
    };
    QTemporaryDir dir;
    StateDocument doc;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QSyntaxTextEditor::languageOf(QString::fromUtf8(c.text)), c.kind);
        const QString path = dir.filePath("file.txt");
        writeBytes(path, c.text);
        ASSERT_TRUE(doc.fromFile(path, 0, false));
        EXPECT_EQ(doc.processor()->kind(), c.kind);
    }
    // Loading again keeps the processor of the same language.
    writeBytes(dir.filePath("a.lua"), "function a() end");
    ASSERT_TRUE(doc.fromFile(dir.filePath("a.lua"), 0, false));
    QSyntaxProcessor *lua = doc.processor();
    ASSERT_TRUE(doc.fromFile(dir.filePath("a.lua"), 0, false));
    EXPECT_EQ(doc.processor(), lua);
}

// Quick edits rebuild the outline once, a second after the last of them: each edit starts the
// timer anew. Told by the order of events, not by a clock: the first edit is followed by a timer
// of the test's own, of 1.2 s, the other edits come half a second later, and the outline is
// rebuilt after the test's timer has run out (an outline timer left running from the first edit
// would run out first, even 5 % late as Qt may fire it).
TEST(TextDocument, TenQuickEditsRebuildTheOutlineOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("outline.cns");
    writeBytes(path, "[Info]\r\nname = \"a\"\r\n");
    StateDocument doc;
    ASSERT_TRUE(doc.fromFile(path, 0, false));
    EXPECT_EQ(doc.processor()->hierarchy()->title(), "a");
    EXPECT_FALSE(doc.outlineTimer().isActive()); // the load rebuilt it at once

    QSignalSpy rebuilds(doc.processor()->hierarchy(), &QSyntaxHierarchy::updated);
    QSignalSpy timeouts(&doc.outlineTimer(), &QTimer::timeout);
    QStringList order;
    QObject::connect(&doc.outlineTimer(), &QTimer::timeout, [&] { order << "outline"; });
    QTimer second, half;
    for (QTimer *t : {&second, &half}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    QObject::connect(&second, &QTimer::timeout, [&] { order << "1.2 s after the first edit"; });
    QSignalSpy halfDone(&half, &QTimer::timeout);
    for (int i = 0; i < 10; ++i) {
        QTextCursor c(doc.document());
        c.setPosition(doc.document()->findBlockByNumber(1).position() + 8);
        c.insertText(QString::number(i));
        EXPECT_TRUE(doc.outlineTimer().isActive());
        EXPECT_TRUE(doc.outlineTimer().isSingleShot());
        EXPECT_EQ(doc.outlineTimer().interval(), 1000);
        EXPECT_EQ(rebuilds.count(), 0);
        if (i == 0) {
            second.start(1200);
            half.start(500);
            ASSERT_TRUE(halfDone.wait(30000));
            ASSERT_EQ(rebuilds.count(), 0);
        }
    }
    ASSERT_TRUE(timeouts.wait(30000));
    EXPECT_EQ(order, QStringList({"1.2 s after the first edit", "outline"}));
    EXPECT_EQ(timeouts.count(), 1);
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_EQ(doc.processor()->hierarchy()->title(), "9876543210a");
    EXPECT_FALSE(doc.outlineTimer().isActive()); // nothing else is pending
}

TEST(TextDocument, CheckTurnsProblemsIntoMessages) {
    // The processor's problems right after a load, also when the load changed
    // the processor (a new processor would highlight from the event loop).
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.cns");
    writeBytes(path, "[Statedef 0]\r\n[State 0, 1]\r\ntype = null\r\ntrigger1 = time 5\r\n");
    writeBytes(dir.filePath("script.lua"), "function f() end");
    StateDocument doc;
    ASSERT_TRUE(doc.fromFile(dir.filePath("script.lua"), 0, false));
    ASSERT_EQ(doc.processor()->kind(), QSyntaxProcessor::LuaLanguage);
    ASSERT_TRUE(doc.fromFile(path, 0, false));
    ASSERT_EQ(doc.processor()->kind(), QSyntaxProcessor::EngineLanguage);
    ASSERT_GE(doc.messages.rowCount(), 1);
    const QMessage m = doc.messages.message(0);
    EXPECT_EQ(m.kind, 0u);
    EXPECT_EQ(m.file, quint32(QProjectFileType::StateFile));
    EXPECT_EQ(m.line, 3);
    EXPECT_EQ(m.position, 16);

    // Kinds: errors stay errors, warnings and notices become warnings.
    doc.setProcessor(QSyntaxProcessor::NoLanguage);
    doc.document()->setPlainText("a\nb\nc");
    auto problems = [&doc](int line) {
        QTextBlock b = doc.document()->findBlockByNumber(line);
        auto *d = dynamic_cast<QTextEditorBlockData *>(b.userData());
        if (!d) b.setUserData(d = new QTextEditorBlockData);
        return &d->problems;
    };
    *problems(0) = {{QTextProblem::Error, 2, 5, "bad"}, {QTextProblem::Notice, 0, 1, "note"}};
    *problems(2) = {{QTextProblem::Warning, 1, 1, "hmm"}};
    doc.check();
    ASSERT_EQ(doc.messages.rowCount(), 3);
    const struct {
        quint32 kind;
        const char *text;
        int position, line;
    } expected[] = {{0, "bad", 2, 0}, {1, "note", 0, 0}, {1, "hmm", 1, 2}};
    for (int i = 0; i < 3; ++i) {
        const QMessage m = doc.messages.message(i);
        EXPECT_EQ(m.kind, expected[i].kind);
        EXPECT_EQ(m.text, expected[i].text);
        EXPECT_EQ(m.position, expected[i].position);
        EXPECT_EQ(m.line, expected[i].line);
    }
    EXPECT_EQ(doc.messages.count(0), 1u);
    EXPECT_EQ(doc.messages.count(1), 2u);
}

// A modified state document asks before its changes are dropped, like the
// definitions and the commands; the animation text leaves that to its model.
TEST(TextDocument, ConfirmDiscard) {
    const struct {
        QProjectFileType kind;
        bool modified;
        QUserPrompt::Button answer;
        bool asked;
        bool result;
    } cases[] = {
        {QProjectFileType::StateFile, false, QUserPrompt::No, false, true},
        {QProjectFileType::StateFile, true, QUserPrompt::No, true, false},
        {QProjectFileType::StateFile, true, QUserPrompt::Yes, true, true},
        {QProjectFileType::AirFile, true, QUserPrompt::No, false, true},
        {QProjectFileType::DefFile, true, QUserPrompt::No, true, false},
        {QProjectFileType::CmdFile, true, QUserPrompt::Yes, true, true},
        {QProjectFileType::DefFile, false, QUserPrompt::No, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind) * 10 + c.modified);
        ScriptedPrompt prompt;
        prompt.answers << c.answer;
        std::unique_ptr<QSyntaxTextEditor> doc;
        if (c.kind == QProjectFileType::DefFile)
            doc.reset(new QDefinitions(nullptr));
        else if (c.kind == QProjectFileType::CmdFile)
            doc.reset(new QCommands(nullptr));
        else
            doc.reset(new StateDocument(c.kind));
        doc->setDocumentTitle("common1.cns");
        if (c.modified) QTextCursor(doc->document()).insertText("x");
        EXPECT_EQ(doc->confirmDiscard(), c.result);
        EXPECT_EQ(prompt.titles.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(prompt.titles.first(), "Discard changes");
        }
    }
    ScriptedPrompt prompt;
    StateDocument state;
    state.setDocumentTitle("common1.cns");
    EXPECT_EQ(state.discardQuestion(),
              "Do you really want to discard the changes made in the state file \"common1.cns\"?");
    state.setDocumentTitle(QString());
    EXPECT_EQ(state.discardQuestion(), "Do you really want to discard the changes made in the states?");
    EXPECT_EQ(QDefinitions(nullptr).discardQuestion(),
              "Do you really want to discard the changes made in the definitions?");
    EXPECT_EQ(QCommands(nullptr).discardQuestion(),
              "Do you really want to discard the changes made in the commands?");
}

// A write that fails (here: a file size limit, as on a full disk) leaves the
// old file, the modified flag and the name as they were, and says so.
TEST(TextDocument, FailedWritesKeepTheOldFileAndTheModifiedState) {
    QTemporaryDir dir;
    const QString path = dir.filePath("common.cns");
    const QByteArray old = "; the old file\r\n[Statedef 0]\r\n";
    writeBytes(path, old);
    StateDocument doc;
    ASSERT_TRUE(doc.fromFile(path, 0, false));
    QTextCursor c(doc.document());
    c.movePosition(QTextCursor::End);
    c.insertText(QString(4096, QLatin1Char('x')));
    ASSERT_TRUE(doc.isModified());

    EXPECT_FALSE(withFileSizeLimit(1024, [&doc] { return doc.save(); }));
    EXPECT_EQ(readAll(path), old);
    EXPECT_TRUE(doc.isModified());
    EXPECT_FALSE(doc.ignoreNextChange);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"common.cns"}); // no stray temporary file

    const QString other = dir.filePath("other.cns");
    EXPECT_FALSE(withFileSizeLimit(1024, [&] { return doc.toFile(other, false, false); }));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_EQ(doc.fileName(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(doc.documentTitle(), "common.cns");

    // Targets that cannot be written at all.
    EXPECT_FALSE(doc.toFile(dir.filePath("missing/folder/x.cns"), false, false));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_FALSE(doc.toFile(dir.filePath("sub"), false, false));
    EXPECT_TRUE(doc.isModified());

    // Without the limit the write goes through.
    ASSERT_TRUE(doc.save());
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(readAll(path).size(), old.size() + 4096);
}

TEST(TextDocument, CopiesKeepTheNameAndModifiedState) {
    QTemporaryDir dir;
    const QString path = dir.filePath("own.cns");
    writeBytes(path, "[Statedef 0]\r\n");
    StateDocument doc;
    EXPECT_FALSE(doc.save()); // no file yet
    ASSERT_TRUE(doc.fromFile(path, 0, false));
    QTextCursor(doc.document()).insertText("; changed\n");

    ASSERT_TRUE(doc.toFile(dir.filePath("backup.cns"), false, true));
    EXPECT_EQ(readAll(dir.filePath("backup.cns")), "; changed\r\n[Statedef 0]\r\n");
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(doc.documentTitle(), "own.cns");
    EXPECT_EQ(doc.fileName(), QFileInfo(path).absoluteFilePath());
    EXPECT_FALSE(doc.ignoreNextChange); // the document's own file was not written

    ASSERT_TRUE(doc.save());
    EXPECT_TRUE(doc.ignoreNextChange);
    EXPECT_FALSE(doc.isModified());
    doc.ignoreNextChange = false;

    // Save as: the document takes the name as passed.
    QTextCursor(doc.document()).insertText("; again\n");
    const QString renamed = dir.filePath("renamed.cns");
    ASSERT_TRUE(doc.toFile(renamed, false, false));
    EXPECT_FALSE(doc.ignoreNextChange);
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.fileName(), renamed);
    EXPECT_EQ(doc.documentTitle(), "renamed.cns");
}

TEST(TextDocument, LoadReloadAndClear) {
    QTemporaryDir dir;
    const QString first = dir.filePath("first.cmd");
    const QString second = dir.filePath("second.cmd");
    writeBytes(first, "[Command]\r\nname = \"a\"\r\n");
    writeBytes(second, "[Command]\r\nname = \"b\"\r\n[Command]\r\nname = \"c\"\r\n");
    QCommands doc(nullptr);
    EXPECT_FALSE(doc.fromFile(dir.filePath("missing.cmd"), 0, false));
    EXPECT_TRUE(doc.isEmpty());
    ASSERT_TRUE(doc.fromFile(first, 0, false));
    EXPECT_EQ(doc.commandCount(), 1);
    EXPECT_FALSE(doc.fromFile(dir.path(), 0, false)); // a folder is no file
    EXPECT_EQ(doc.commandCount(), 1);

    // A reload keeps the document's name.
    ASSERT_TRUE(doc.reload(second));
    EXPECT_EQ(doc.commandCount(), 2);
    EXPECT_EQ(doc.documentTitle(), "first.cmd");
    EXPECT_EQ(doc.fileName(), QFileInfo(first).absoluteFilePath());
    EXPECT_FALSE(doc.isModified());

    ChangeCount updates(&doc, QProjectFileChange::Outline);
    doc.clear();
    EXPECT_EQ(doc.commandCount(), 0);
    EXPECT_EQ(doc.firstElement(), nullptr);
    EXPECT_TRUE(doc.fileName().isEmpty());
    EXPECT_TRUE(doc.documentTitle().isEmpty());
    EXPECT_EQ(doc.codePageName(), utf8Name());
    EXPECT_FALSE(doc.isModified());
    EXPECT_GE(updates.count, 1);

    // The code-page record is found from the QTextDocument alone.
    QSyntaxTextEditorData *data = QSyntaxTextEditorData::of(doc.document());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->editor, &doc);
    EXPECT_EQ(qobject_cast<QProjectFile *>(&doc), static_cast<QProjectFile *>(&doc));
}

TEST(TextDocument, ScriptCursorEditsLikeTyping) {
    QCommands doc(nullptr);
    QTextCursor &c = doc.scriptCursor();
    EXPECT_EQ(c.position(), 0);
    c.insertText("[Command]\nname = \"x\"");
    EXPECT_EQ(doc.commandCount(), 1);
    EXPECT_TRUE(doc.outlineTimer().isActive());
    c.movePosition(QTextCursor::PreviousBlock);
    c.select(QTextCursor::LineUnderCursor);
    EXPECT_EQ(c.selectedText(), "[Command]");
    c.removeSelectedText();
    EXPECT_EQ(doc.commandCount(), 0);
}

// The file watcher offers a reload when the file changes on disk, and passes
// over the document's own writes only: a copy written elsewhere does not hide
// the next real change.
TEST(TextDocument, FileWatcherPassesOverOwnWritesOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("watched.cns");
    writeBytes(path, "; first\r\n");
    tarkoModel()->setValue("enable_file_watcher", true);
    QFileWatcherManager manager;
    ScriptedPrompt prompt;
    StateDocument doc;
    ASSERT_TRUE(doc.fromFile(path, 0, false));
    ASSERT_EQ(manager.watchedPath(&doc), QFileInfo(path).absoluteFilePath());

    // A copy, then a change by someone else: the reload is offered.
    ASSERT_TRUE(doc.toFile(dir.filePath("copy.cns"), false, true));
    prompt.answers << QUserPrompt::Yes;
    writeBytes(path, "; second\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.texts.size() == 1; }, 10000));
    EXPECT_EQ(prompt.titles.first(), "File modified");
    EXPECT_EQ(
        prompt.texts.first(),
        QStringLiteral("The file '%1' has been modified. Do you want to reload all other instances of this "
                       "file now?")
            .arg(QFileInfo(path).absoluteFilePath()));
    EXPECT_EQ(doc.toPlainText(), "; second\n");
    EXPECT_EQ(doc.documentTitle(), "watched.cns");

    // The document's own save is passed over...
    QTextCursor(doc.document()).insertText("x");
    ASSERT_TRUE(doc.save());
    ASSERT_TRUE(doc.ignoreNextChange);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !doc.ignoreNextChange; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.texts.size(), 1);

    // ...and the file is still watched after the save replaced it.
    prompt.answers << QUserPrompt::No;
    writeBytes(path, "; third\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.texts.size() == 2; }, 10000));
    EXPECT_EQ(doc.toPlainText(), "x; second\n"); // declined: not reloaded

    // Save as moves the watch to the new file.
    ASSERT_TRUE(doc.toFile(dir.filePath("moved.cns"), false, false));
    EXPECT_EQ(manager.watchedPath(&doc), dir.filePath("moved.cns"));
    doc.clear();
    EXPECT_TRUE(manager.watchedPath(&doc).isEmpty());
    EXPECT_TRUE(manager.files().isEmpty());
    tarkoModel()->setValue("enable_file_watcher", false);
}
