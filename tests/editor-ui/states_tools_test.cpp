// The states editor's tools that write into the state file: the variable
// usage log with its options, and the PalFX wizard.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>

#include "editor/editors/palettes/palfxdlg.h"
#include "editor/language/qsyntaxprocessor.h"
#include "editor/language/qtarkosyntaxhierarchy.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"
#include "tests/editor-ui/texteditors_support.h"

namespace {

// Checks what the states editor's tools write into a state file. The fixture fills a fresh file
// with this text, two states with five controllers, and puts the cursor at its end. One test asks
// for the log text directly; the others run a tool, with its dialog operated by a callback or
// replaced by a function, and compare the document afterwards. Expected logs and insertion places
// are derived from these lines, so a change here must be carried into them. State 200 has no
// comment above it and so no name, while 210 is called Run.
const char *const statesText =
    "[Statedef 200]\ntype = S\n\n[State 200, a]\ntype = VarSet\nvar(5) = 1\n\n"
    "[State 200, b]\ntype = VarAdd\nvar(15) = 1\n\n"
    "; Run\n[Statedef 210]\ntype = S\n\n[State 210, a]\ntype = VarSet\nvar(5) = 2\n\n"
    "[State 210, b]\ntype = VarSet\nvar(15) = 2\n\n[State 210, c]\ntype = VarSet\n"
    "fv = 3\nvalue = 1.5\n";

class StatesTools : public ::testing::Test {
  protected:
    // The outline is refreshed by hand after the text is set, since the log is made from it. The
    // cursor goes to the end last, so that an insertion lands behind the text, where tail() looks.
    void SetUp() override {
        defaultSettings();
        w.frame->switchEditor(QProjectFileType::StateFile);
        w.states->clear();
        doc = w.project()->states(0);
        doc->document()->setPlainText(QString::fromLatin1(statesText));
        doc->updateHierarchy();
        QTextCursor end(doc->document());
        end.movePosition(QTextCursor::End);
        w.code()->setTextCursor(end);
    }
    // Looked up at each call rather than kept, and null if the processor's hierarchy is of another
    // type, which the log test rules out before using it.
    QTarkoSyntaxHierarchy *outline() const {
        return qobject_cast<QTarkoSyntaxHierarchy *>(doc->processor()->hierarchy());
    }
    // Whatever follows the first strlen(statesText) characters; the text is plain ASCII, so bytes
    // and characters count alike. It is empty while nothing was added, and it tells nothing about
    // an insertion further up, for which the whole text has to be compared.
    QString tail() const { return doc->document()->toPlainText().mid(int(qstrlen(statesText))); }

    // Declared before the window, so it is there while the window is built and outlives it when
    // the fixture is torn down.
    ScriptedPrompt prompt;
    EditorsWindow w;
    QSyntaxTextEditor *doc = nullptr;
};

} // namespace

TEST_F(StatesTools, TheVariableLogFormatsAsChosen) {
    ASSERT_NE(outline(), nullptr);
    const QString header =
        QStringLiteral(";---------------------- Integer variable list ----------------------\n\n");
    const QString fheader =
        QStringLiteral(";---------------------- Float variable list ----------------------\n\n");
    struct Case {
        const char *what;
        VarLogOptions options;
        QString expected;
    };
    VarLogOptions names;
    names.format = 1;
    VarLogOptions both;
    both.format = 2;
    both.floats = false;
    VarLogOptions perLine;
    perLine.oneLine = false;
    perLine.floats = false;
    VarLogOptions none;
    none.integer = none.floats = false;
    // The same two states run through each row. var(5) and var(15) are set in 200 and 210, so each
    // lists both; fvar(3) comes from the line "fv = 3" in state 210 alone. The default options
    // give numbers on one line, integers and floats, used variables only. Only the first entry of
    // a list has a space after its semicolon.
    const Case cases[] = {
        {"numbers", VarLogOptions(),
         header + "; var(5):= 200, 210\n;var(15):= 200, 210\n\n" + fheader + "; fvar(3):= 210\n\n"},
        // the first state has no name: its entry is written whole
        {"names", names,
         header + "; var(5):= 200, Run\n;var(15):= 200, Run\n\n" + fheader + "; fvar(3):= Run\n\n"},
        {"numbers and names", both, header + "; var(5):= 200, 210 - Run\n;var(15):= 200, 210 - Run\n\n"},
        {"one per line", perLine,
         header + "; var(5):= 200\n;          210\n;var(15):= 200\n;          210\n\n"},
        {"nothing", none, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(variableLogText(c.options, {outline()}), c.expected);
    }
    // every variable listed, the unused ones ending right after ":= "
    VarLogOptions all;
    all.onlyUsed = false;
    const QStringList lines = variableLogText(all, {outline()}).split(QLatin1Char('\n'));
    // The optional space matches the first entry as well as the later ones. The letter right after
    // it keeps fvar lines out of this count: 60 integer variables are var(0) to var(59), and the
    // 40 floats are counted separately below.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^; ?var\\("))).size(), 60);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^; ?fvar\\("))).size(), 40);
    EXPECT_TRUE(lines.contains(QStringLiteral("; var(0):= ")));
    EXPECT_TRUE(lines.contains(QStringLiteral(";var(59):= ")));
    // two documents: the entries of each in turn
    EXPECT_TRUE(variableLogText(VarLogOptions(), {outline(), outline()})
                    .contains(QStringLiteral("; var(5):= 200, 210, 200, 210\n")));
}

TEST_F(StatesTools, TheVariableLogInsertsAtTheCursorAsOneStep) {
    // The callback must be in place before the trigger, because the action returns only when the
    // modal dialog has closed; nothing after it could operate the dialog.
    whenModal<VarDlg>([](VarDlg *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Options"));
        d->findChild<QCheckBox *>(QStringLiteral("checkBox_2"))->setChecked(false); // no floats
        d->accept();
    });
    w.action("st_var_log")->trigger();
    const QString expected =
        QStringLiteral(";---------------------- Integer variable list ----------------------\n\n"
                       "; var(5):= 200, 210\n;var(15):= 200, 210\n\n");
    EXPECT_EQ(tail(), expected);
    // A Qt document counts a closing paragraph separator among its characters, so the last cursor
    // position is one less than the count. The cursor has thus moved behind the inserted log.
    EXPECT_EQ(w.code()->textCursor().position(), doc->document()->characterCount() - 1);
    // A single undo has to take out the header and both lines together; a log inserted in several
    // steps would leave a rest in tail().
    doc->document()->undo();
    EXPECT_EQ(tail(), QString());
    // cancelled: nothing
    whenModal<VarDlg>([](VarDlg *d) { d->reject(); });
    w.action("st_var_log")->trigger();
    EXPECT_EQ(tail(), QString());
}

// Runs the wizard four times on the same document. The first two insertions are undone and the
// third run inserts nothing, so each run starts from the fixture's text and tail() holds one
// controller at most. The number in the header, 210, comes from the state the cursor stands in.
TEST_F(StatesTools, ThePalFXWizardInsertsTheDesignedController) {
    // neutral values, the cursor after the last controller
    whenModal<PalFXDlg>(
        [](PalFXDlg *d) { d->findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click(); });
    w.action("st_palfx")->trigger();
    EXPECT_EQ(tail(), QStringLiteral(
                          "\n[State 210, PalFXWiz]\ntype = PalFX\ntrigger1 = Time = 0\ntime = 60\n"
                          "add = 0,0,0\nmul = 256,256,256\nsinadd = 0,0,0,1\ninvertall = 0\ncolor = 256\n"));
    EXPECT_EQ(doc->processor()->errorCount(), 0);
    doc->document()->undo();
    whenModal<PalFXDlg>([](PalFXDlg *d) {
        // Each value differs from the neutral one and from its neighbours in the same line, so
        // swapped channels would show. The period of 60 becomes the fourth number of sinadd, as in
        // 7,8,9,60.
        const std::pair<const char *, int> values[] = {
            {"addR", -3}, {"addG", 4}, {"addB", 5}, {"mulR", 100},  {"mulG", 200}, {"mulB", 300},
            {"sinR", 7},  {"sinG", 8}, {"sinB", 9}, {"period", 60}, {"color", 12}};
        for (const auto &v : values)
            d->findChild<QSpinBox *>(QLatin1String(v.first))->setValue(v.second);
        d->findChild<QCheckBox *>(QStringLiteral("invert"))->setChecked(true);
        d->accept();
    });
    w.action("st_palfx")->trigger();
    EXPECT_EQ(tail(), QStringLiteral(
                          "\n[State 210, PalFXWiz]\ntype = PalFX\ntrigger1 = Time = 0\ntime = 60\n"
                          "add = -3,4,5\nmul = 100,200,300\nsinadd = 7,8,9,60\ninvertall = 1\ncolor = 12\n"));
    EXPECT_EQ(w.code()->textCursor().position(), doc->document()->characterCount() - 1);
    doc->document()->undo();
    // closed without inserting: nothing
    whenModal<PalFXDlg>([](PalFXDlg *d) { d->reject(); });
    w.action("st_palfx")->trigger();
    EXPECT_EQ(tail(), QString());
    // closed (Escape) with an effect designed: the question to insert it first; Save inserts it
    prompt.boxes.clear();
    // The answer must be queued before the trigger, as the question comes up while the dialog is
    // still running.
    prompt.answers = {QUserPrompt::Save};
    whenModal<PalFXDlg>([](PalFXDlg *d) {
        d->findChild<QSpinBox *>(QStringLiteral("addR"))->setValue(40);
        // The key goes through the dialog's own handling of Escape, and the value 40 set just
        // before makes the effect differ from the neutral one, which brings up the question.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    w.action("st_palfx")->trigger();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(prompt.boxes[0].buttons, QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
    EXPECT_EQ(tail(), QStringLiteral(
                          "\n[State 210, PalFXWiz]\ntype = PalFX\ntrigger1 = Time = 0\ntime = 60\n"
                          "add = 40,0,0\nmul = 256,256,256\nsinadd = 0,0,0,1\ninvertall = 0\ncolor = 256\n"));
}

// Wherever the cursor stands in a state, the controller goes in whole after
// the group the cursor is in (never into another controller's lines), under
// the state's number, and the file stays free of syntax errors; a cursor in no
// state gets a box and nothing is written.
TEST_F(StatesTools, ThePalFXControllerGoesIntoTheStateAfterTheCursorsGroup) {
    // Filled with the state's number for each row. Unlike the insertion at the end of the file, it
    // has no blank line in front: the one already standing after the cursor's group serves, and
    // the row's expected text adds one behind.
    const QString controller = QStringLiteral("[State %1, PalFXWiz]\ntype = PalFX\ntrigger1 = Time = 0\n"
                                              "time = 60\nadd = 0,0,0\nmul = 256,256,256\nsinadd = 0,0,0,1\n"
                                              "invertall = 0\ncolor = 256\n");
    const QString text = QString::fromLatin1(statesText);
    // The searches take the first match, so each string must first occur where the row means it:
    // "type = S" is found in state 200, not 210. In the row "; Ru" the cursor is on the comment
    // above Statedef 210, yet the controller goes before that comment into state 200, so that the
    // name stays with its state.
    const struct {
        const char *what;
        const char *cursorAfter; // the cursor stands right after the first occurrence
        const char *insertedBefore;
        const char *state;
    } cases[] = {
        {"in the middle of a parameter line", "var(5) =", "[State 200, b]", "200"},
        {"on a controller's header", "[State 200, b", "; Run\n[Statedef 210]", "200"},
        {"in the state's own lines", "type = S", "[State 200, a]", "200"},
        {"on the state's header", "[Statedef 2", "[State 200, a]", "200"},
        {"on the blank line after a controller", "var(5) = 1\n", "[State 200, b]", "200"},
        {"on the comment that names the next state", "; Ru", "; Run\n[Statedef 210]", "200"},
        {"in the second state", "var(15) = 2", "[State 210, c]", "210"},
    };
    ASSERT_EQ(doc->processor()->errorCount(), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the whole text also empties the undo history, so the undo at the end of the
        // round can only take back this round's insertion.
        doc->document()->setPlainText(text);
        QTextCursor at(doc->document());
        // The position is the match's start plus its length. For "[Statedef 2" that is 11
        // characters from the start of the file, inside the first header.
        at.setPosition(text.indexOf(QLatin1String(c.cursorAfter)) + int(qstrlen(c.cursorAfter)));
        w.code()->setTextCursor(at);
        whenModal<PalFXDlg>(
            [](PalFXDlg *d) { d->findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click(); });
        w.action("st_palfx")->trigger();
        const int place = text.indexOf(QLatin1String(c.insertedBefore));
        ASSERT_GE(place, 0);
        QString expected = text;
        // For the first row this puts the controller and a blank line right before "[State 200,
        // b]", leaving the lines of controller a together.
        expected.insert(place, controller.arg(QLatin1String(c.state)) + QLatin1Char('\n'));
        EXPECT_EQ(doc->document()->toPlainText().toStdString(), expected.toStdString());
        EXPECT_EQ(doc->processor()->errorCount(), 0);
        // one step of the history
        doc->document()->undo();
        EXPECT_EQ(doc->document()->toPlainText(), text);
    }
    EXPECT_TRUE(prompt.boxes.isEmpty());

    // a cursor before the first state, or a file without any: a box, nothing written
    for (const QString &before : {QStringLiteral("; notes\n") + text, QStringLiteral("; nothing yet\n")}) {
        doc->document()->setPlainText(before);
        QTextCursor at(doc->document());
        // Position 3 lies within the first comment line of both texts, before any state header.
        at.setPosition(3);
        w.code()->setTextCursor(at);
        whenModal<PalFXDlg>(
            [](PalFXDlg *d) { d->findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click(); });
        w.action("st_palfx")->trigger();
        EXPECT_EQ(doc->document()->toPlainText(), before);
    }
    // One box for each of the two rounds, which also shows that the seven insertions before them
    // raised none.
    ASSERT_EQ(prompt.boxes.size(), 2);
    EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Warning);
    EXPECT_EQ(prompt.boxes[0].title, QStringLiteral("PalFX"));
}

TEST_F(StatesTools, TheOffsetViewerAndThrowCreatorRunTheProgramsDialogs) {
    // without the program's dialogs the commands do nothing
    w.action("st_offset")->trigger();
    w.action("st_throw")->trigger();
    EXPECT_EQ(tail(), QString());

    QProject *offsetOn = nullptr;
    bool accepted = false;
    QStatesEditorTools tools;
    // Stands in for the program's viewer and only notes the project it was given, to be compared
    // with the window's current one.
    tools.offsetViewer = [&](QWidget *, QProject *project) { offsetOn = project; };
    // The editor to write into is asked for through target() only once the dialog is accepted. As
    // long as accepted is false the function returns before that call, so nothing is switched and
    // nothing is written.
    tools.throwCreator = [&](QWidget *, QProject *, const std::function<QPlainTextEdit *()> &target) {
        if (!accepted) return; // the dialog closed without Insert
        if (QPlainTextEdit *editor = target()) editor->textCursor().insertText(QStringLiteral("; throw\n"));
    };
    // The tools are set on the class, not on this window's editor, so they would stay in force
    // after the test.
    QStatesEditor::setTools(tools);
    w.action("st_offset")->trigger();
    EXPECT_EQ(offsetOn, w.project());
    w.action("st_throw")->trigger();
    EXPECT_EQ(tail(), QString());
    // once accepted the states editor is made current and the text goes in at its cursor
    accepted = true;
    // Another editor is made current first, so that the switch back to the states editor can only
    // come from the tool. The text still lands at the end, as the state file's cursor position is
    // kept across the switches.
    w.frame->switchEditor(QProjectFileType::DefFile);
    w.states->throwCreator();
    EXPECT_EQ(w.frame->currentEditorType(), QProjectFileType::StateFile);
    EXPECT_EQ(tail(), QStringLiteral("; throw\n"));
    // The functions hold references to this test's local variables, so empty tools must replace
    // them before it returns. The checks above are EXPECTs, which let the test run on to this line
    // after a failure.
    QStatesEditor::setTools(QStatesEditorTools());
}
