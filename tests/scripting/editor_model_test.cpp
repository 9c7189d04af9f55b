// Scripts driving an open project through the model classes: the project's
// documents, and the script cursor's edits with the exact text, undo steps and
// modified flag after each.
#include "tests/scripting/editor_script_support.h"

#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"

#include <QTextDocument>

namespace {

QProject *openProject = nullptr;

const char *showAll = "local print = function(...) local t = {} for i = 1, select('#', ...) do "
                      "t[i] = tostring((select(i, ...))) end _G.print(table.concat(t, '\\t')) end ";

class ModelTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        saved = scriptProjects;
        project = std::make_unique<QProject>(0, false);
        openProject = project.get();
        scriptProjects.count = [] { return openProject ? 1 : 0; };
        scriptProjects.project = [](int) { return openProject; };
    }
    void TearDown() override {
        ScriptTest::TearDown();
        scriptProjects = saved;
        openProject = nullptr;
        project.reset();
    }
    // Gives the document a text as if loaded: unmodified, no undo steps.
    static void load(QSyntaxTextEditor *document, const QString &text) {
        document->document()->setPlainText(text);
        document->document()->clearUndoRedoStacks();
        document->document()->setModified(false);
        document->scriptCursor().setPosition(0);
    }
    // Runs a script that must succeed, and returns what it printed: one line
    // per print, its values as tostring gives them, separated by tabs.
    std::string ok(const char *source) {
        const std::string error = run((std::string(showAll) + source).c_str());
        EXPECT_EQ(error, "") << source;
        QStringList lines;
        for (int i = 0; i < scriptMessages->rowCount(); ++i)
            lines << scriptMessages->message(i).text;
        return lines.join(QLatin1Char('\n')).toStdString();
    }
    static std::string text(QSyntaxTextEditor *document) { return document->toPlainText().toStdString(); }

    ScriptProjects saved{};
    std::unique_ptr<QProject> project;
};

TEST_F(ModelTest, ProjectHandsOutItsDocumentsAndNilOutsideTheStates) {
    project->addState(QStringLiteral("a.cns"));
    project->addState(QStringLiteral("b.cns"));
    load(project->states(1), QStringLiteral("[Statedef 0]"));
    EXPECT_EQ(ok("print(Project.Character, Project.Storyboard, Project.Stage, Project.Font)"), "1\t2\t4\t8");
    EXPECT_EQ(ok("local p = project() print(p.statesCount, p.states(p, 1).lineNumber, "
                 "p:states(2) == nil, p:states(-1) == nil, p:states(4294967295) == nil, "
                 "p.definitions ~= nil, p.commands ~= nil)"),
              "2\t0\ttrue\ttrue\ttrue\ttrue\ttrue");
    // The kind is only the number the definitions keep.
    load(project->definitions(), QStringLiteral("[Info]\nname = \"K\""));
    EXPECT_EQ(ok("project().type = Project.Stage print(project().type)"), "4");
    EXPECT_EQ(project->type(), QProjectType::Stage);
    EXPECT_EQ(text(project->definitions()), "[Info]\nname = \"K\"");
    EXPECT_FALSE(project->definitions()->isModified());
}

TEST_F(ModelTest, CursorEditsAreTypingWithUndoStepsAndTheModifiedFlag) {
    QSyntaxTextEditor *doc = project->commands();
    load(doc, QStringLiteral("[Command]\nname = \"x\"\ncommand = a"));
    // Each step that edits is one undo step of the document: undo gives back
    // the text before it, redo the text after it.
    struct Step {
        const char *script;
        const char *printed;
        const char *text;
    };
    const Step steps[] = {
        {"print(d.position, d.atStart, d.atLineStart, d.atLineEnd, d.lineNumber)", "0\ttrue\ttrue\tfalse\t0",
         "[Command]\nname = \"x\"\ncommand = a"},
        {"d:movePosition(TextDocument.End, TextDocument.MoveAnchor, 1) d:insertText('b') "
         "print(d.atEnd, d.lineNumber, d.columnNumber)",
         "true\t2\t12", "[Command]\nname = \"x\"\ncommand = ab"},
        // The whole line with the line break before it (Qt's block selection).
        {"d.position = 10 d:select(TextDocument.LineUnderCursor) print(d.selectedText)", "\nname = \"x\"",
         "[Command]\nname = \"x\"\ncommand = ab"},
        {"d:removeSelectedText() print(d.position, d.atLineStart, d.atLineEnd)", "9\tfalse\ttrue",
         "[Command]\ncommand = ab"},
        {"d:insertText('\\nname = \"y\"') d:movePosition(TextDocument.PreviousCharacter, "
         "TextDocument.KeepAnchor, 3) "
         "print(d.selectedText) d:clearSelection() print(d.selectedText == '', d.position)",
         "\"y\"\ntrue\t17", "[Command]\nname = \"y\"\ncommand = ab"},
        {"d:movePosition(TextDocument.Start, TextDocument.MoveAnchor, 1) "
         "d:movePosition(TextDocument.NextLine, TextDocument.KeepAnchor, 2) print(d.selectedText)",
         "[Command]\nname = \"y\"\n", "[Command]\nname = \"y\"\ncommand = ab"},
        {"d:select(TextDocument.Document) d:insertText('') print(d.atStart and d.atEnd)", "true", ""},
    };
    std::string before = text(doc);
    for (const Step &step : steps) {
        const int undoSteps = doc->document()->availableUndoSteps();
        const std::string script = std::string("local d = project().commands ") + step.script;
        EXPECT_EQ(ok(script.c_str()), step.printed) << step.script;
        EXPECT_EQ(text(doc), step.text) << step.script;
        if (before != step.text) {
            EXPECT_TRUE(doc->isModified()) << step.script;
            doc->document()->undo();
            EXPECT_EQ(text(doc), before) << step.script;
            doc->document()->redo();
            EXPECT_EQ(text(doc), step.text) << step.script;
        } else {
            EXPECT_EQ(doc->document()->availableUndoSteps(), undoSteps) << step.script;
        }
        before = text(doc);
    }
    EXPECT_TRUE(doc->isModified());
}

TEST_F(ModelTest, PositionOutsideTheTextStaysInside) {
    QSyntaxTextEditor *doc = project->definitions();
    load(doc, QStringLiteral("ab\ncd"));
    EXPECT_EQ(ok("local d = project().definitions d.position = 99 print(d.position, d.atEnd) "
                 "d.position = -4 print(d.position, d.atStart)"),
              "5\ttrue\n0\ttrue");
}

TEST_F(ModelTest, OutlineAndFiles) {
    QSyntaxTextEditor *doc = project->definitions();
    load(doc, QStringLiteral("[Info]\nname = Kiro\n[Files]\ncmd = kiro.cmd"));
    doc->updateHierarchy();
    EXPECT_EQ(ok("local d = project().definitions print(d:sectionExists('Files'), d:sectionExists('Arcade'), "
                 "d:findValue('Info', 'name'), d:findValue('Files', 'cmd'))"),
              "true\tfalse\tKiro\tkiro.cmd");
    const std::string dir = tkt::FreshDir("docfiles");
    const std::string path = dir + "/copy.def";
    const std::string script = "local d = project().definitions d:insertText(';c\\n') print(d:toFile('" +
                               path + "', true, true), d:toFile('" + dir + "/missing/x.def', true, false))";
    EXPECT_EQ(ok(script.c_str()), "true\tfalse");
    EXPECT_TRUE(doc->isModified()); // a copy leaves the document as it was
    load(doc, QString());
    const std::string reload =
        "local d = project().definitions print(d:fromFile('" + path + "', 0, true), d:sectionExists('Info'))";
    EXPECT_EQ(ok(reload.c_str()), "true\ttrue");
    EXPECT_EQ(text(doc), ";c\n[Info]\nname = Kiro\n[Files]\ncmd = kiro.cmd");
    EXPECT_FALSE(doc->isModified());
}

TEST_F(ModelTest, WrongArgumentsMatchNoOverload) {
    const char *calls[] = {
        "project():states('x')",
        "project().definitions:insertText(3)",
        "project().definitions:movePosition(1, 0)",
    };
    for (const char *call : calls)
        EXPECT_NE(run(call).find("No matching overload found"), std::string::npos) << call;
    // A read-only property refuses to be written.
    EXPECT_NE(run("project().definitions.selectedText = 'x'"), "");
}

} // namespace
