// The code editor's data: the completion lists laid beside the program, made
// from the syntax description at build time, and the program that makes them.
#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QStringListModel>

#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtarkosyntaxproperties.h"
#include "tests/common/tool_runner.h"
#include "tests/editor-ui/codeeditor_support.h"

namespace {

const QString shippedList = QStringLiteral(TK_BIN_DIR "/completer.xml");
// TK_BIN_DIR has to expand to a string literal, because both paths are built by joining adjacent
// literals.
const std::string maker = TK_BIN_DIR "/../gen/pm3_codeeditor_data";

// Compares each word with the one before it, ignoring case. The >= rejects equal neighbours as
// well as a wrong order, so "Turn" followed by "turn" fails just as "b" followed by "a" does. A
// list of no words or one word passes.
bool sortedOnce(const QStringList &words) {
    for (int i = 1; i < words.size(); ++i)
        if (words.at(i - 1).compare(words.at(i), Qt::CaseInsensitive) >= 0) return false;
    return true;
}

TEST(CodeEditorData, TheShippedListsHoldTheSyntaxDescriptionsNames) {
    QTextEditor e;
    ASSERT_TRUE(e.loadCompletion(shippedList));
    const QMap<QString, QStringListModel *> models = QTextEditorProbe::models(e);
    const QTarkoSyntaxProperties *syntax = tarkoSyntaxProperties();
    ASSERT_NE(syntax, nullptr);
    // With an empty description the loops below would check nothing and still pass.
    ASSERT_FALSE(syntax->stateControllers.isEmpty());

    // Controller types and a [Statedef]'s state types after "type=", triggers
    // after the trigger keys and inside expressions, constants inside their
    // trigger's parentheses.
    ASSERT_TRUE(models.contains(QStringLiteral("type=")));
    const QStringList types = models.value(QStringLiteral("type="))->stringList();
    // Four kinds of names share the one "type=" list. The search ignores case because names that
    // differ only in case are kept once there, so the spelling kept may not be the one looked for.
    for (const QList<QSyntaxController *> *list :
         {&syntax->stateControllers, &syntax->bgTypes, &syntax->bgControllers, &syntax->fontDefTypes})
        for (const QSyntaxController *c : *list)
            EXPECT_TRUE(types.contains(c->name, Qt::CaseInsensitive)) << c->name.toStdString();
    for (const char *stateType : {"S", "C", "A", "L", "U"})
        EXPECT_TRUE(types.contains(QLatin1String(stateType))) << stateType;
    const QStringList triggerKeys{"triggerall=", "trigger1=", "trigger9=", "(", "!", "&&", "||"};
    for (const QString &key : triggerKeys) {
        SCOPED_TRACE(key.toStdString());
        // QMap::value gives a null pointer for a key that is absent, so the test has to stop here
        // before the model is used.
        ASSERT_TRUE(models.contains(key));
        // The equal count rules out extra entries, and the loop below rules out missing ones.
        EXPECT_EQ(models.value(key)->stringList().size(), syntax->triggers.size());
        for (const QString &trigger : syntax->triggers.keys())
            EXPECT_TRUE(models.value(key)->stringList().contains(trigger)) << trigger.toStdString();
    }
    for (auto it = syntax->constants.cbegin(); it != syntax->constants.cend(); ++it) {
        // The map key includes the opening parenthesis: the constants of "const" are found under
        // "const(".
        const QString key = it.key() + QLatin1Char('(');
        ASSERT_TRUE(models.contains(key)) << key.toStdString();
        for (const QString &name : it.value())
            EXPECT_TRUE(models.value(key)->stringList().contains(name)) << name.toStdString();
    }
    // The completer finds words by a search that needs each list sorted
    // without regard to case, each word once.
    for (auto it = models.cbegin(); it != models.cend(); ++it)
        EXPECT_TRUE(sortedOnce(it.value()->stringList())) << it.key().toStdString();
}

TEST(CodeEditorData, TypingWithTheShippedLists) {
    ShownEditor shown{QString()};
    QTextEditor &e = shown.editor;
    ASSERT_TRUE(e.loadCompletion(shippedList));
    e.activateWindow();
    e.setFocus();
    // Keyboard focus needs an active window, and the checks on the popup depend on the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    QTest::keyClicks(&e, QStringLiteral("[State 200, 1]"));
    QTest::keyClick(&e, Qt::Key_Return);
    QTest::keyClicks(&e, QStringLiteral("type = ChangeS"));
    QAbstractItemView *popup = e.completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->currentIndex().data().toString(), QStringLiteral("ChangeState"));
    // This Return goes to the popup and accepts the marked word; the next goes to the editor and
    // breaks the line.
    QTest::keyClick(popup, Qt::Key_Return);
    QTest::keyClick(&e, Qt::Key_Return);
    // The list opens straight after the parenthesis, before any letter of a word is typed.
    QTest::keyClicks(&e, QStringLiteral("trigger1 = const("));
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClicks(&e, QStringLiteral("data.l"));
    EXPECT_FALSE(popup->isVisible()); // the point ends the word
    // The whole text is compared, which also shows that the accepted word replaced the typed
    // "ChangeS" and was not added after it.
    EXPECT_EQ(shown.doc()->toPlainText(),
              QStringLiteral("[State 200, 1]\ntype = ChangeState\ntrigger1 = const(data.l"));
}

TEST(CodeEditorData, TheListMakerRefusesBadInput) {
    const std::string dir = tkt::ScratchDir();
    // The file is closed when the lambda returns, so its text is on disk before the tool reads it.
    // ASSERT_TRUE can stand here because the lambda returns nothing.
    auto write = [&](const char *name, const char *text) {
        QFile file(QString::fromStdString(dir + "/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("empty.xml", "<?xml version=\"1.0\"?>\n<syntax>\n</syntax>\n");
    write("other.xml", "<?xml version=\"1.0\"?>\n<completion/>\n");
    // Two controllers differ only in case and the constants stand in reverse order, so the output
    // shows whether the tool drops duplicates and sorts.
    write("good.xml", "<syntax><state_controller name=\"Turn\"/><state_controller name=\"turn\"/>"
                      "<trigger name=\"time\"/><consts name=\"const\"><const name=\"b\"/><const name=\"a\"/>"
                      "</consts></syntax>");
    // The relative names resolve in the scratch folder, where each run starts. The last two rows
    // succeed, and they leave the out.xml and the pictures that the end of the test reads.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char *says;
    } const cases[] = {
        {{"completer", "missing.xml", "out.xml"}, 1, "cannot read the syntax description missing.xml"},
        {{"completer", "other.xml", "out.xml"}, 1, "cannot read the syntax description other.xml"},
        {{"completer", "empty.xml", "out.xml"}, 1, "names no controller or no trigger"},
        {{"completer", "good.xml", "nofolder/out.xml"}, 1, "cannot write nofolder/out.xml"},
        {{"icons", "nofolder"}, 1, "cannot write nofolder/contract.png"},
        {{"completer"}, 1, "usage:"},
        {{"completer", "good.xml", "out.xml"}, 0, ""},
        {{"icons", "."}, 0, ""},
    };
    for (const Case &c : cases) {
        // The usage case has a single argument, so the second is read only where there is one.
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : std::string()));
        const tkt::ToolRun run = tkt::RunTool(maker, c.args, dir);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // Nothing half-written stands where a refused run would have written.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "/nofolder")));

    QTextEditor e;
    // The editor itself reads the generated file, so the tool's output is checked against its real
    // reader.
    ASSERT_TRUE(e.loadCompletion(QString::fromStdString(dir + "/out.xml")));
    const QMap<QString, QStringListModel *> models = QTextEditorProbe::models(e);
    // the controller once, and the state types of a [Statedef]
    EXPECT_EQ(models.value(QStringLiteral("type="))->stringList(),
              (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("L"), QStringLiteral("S"),
                           QStringLiteral("Turn"), QStringLiteral("U")}));
    EXPECT_EQ(models.value(QStringLiteral("const("))->stringList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The description names the trigger once, without a number; the tool files it under the
    // numbered keys too.
    EXPECT_EQ(models.value(QStringLiteral("trigger5="))->stringList(), QStringList{QStringLiteral("time")});
    const QImage contract(QString::fromStdString(dir + "/contract.png"));
    const QImage expand(QString::fromStdString(dir + "/expand.png"));
    // The sizes are asserted first because the pixels read below must lie inside the pictures.
    ASSERT_EQ(contract.size(), QSize(9, 9));
    ASSERT_EQ(expand.size(), QSize(9, 9));
    // In a 9 by 9 picture the centre is (4, 4). The pixel (4, 2) lies above it, where only a plus
    // has its upright stroke; (2, 4) lies left of it, on the level stroke.
    EXPECT_EQ(contract.pixel(4, 2), qRgb(255, 255, 255)); // a minus
    EXPECT_EQ(expand.pixel(4, 2), qRgb(0, 0, 0));         // a plus
    EXPECT_EQ(expand.pixel(2, 4), qRgb(0, 0, 0));
}

} // namespace
