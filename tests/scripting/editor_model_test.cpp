// Scripts driving an open project through the model classes: the project's
// documents, and the script cursor's edits with the exact text, undo steps and
// modified flag after each.
#include "tests/scripting/editor_model_support.h"

#include "editor/model/qmessages.h"
#include "editor/model/qsounds.h"
#include "editor/model/qsprites.h"
#include "editor/project/qcommands.h"
#include "editor/project/qdefinitions.h"
#include "editor/project/qproject.h"
#include "editor/project/qsyntaxtexteditor.h"

#include <QFileInfo>
#include <QTextDocument>

#include <cstring>

namespace {

TEST_F(ModelTest, ProjectHandsOutItsDocumentsAndNilOutsideTheStates) {
    project->addState(QStringLiteral("a.cns"));
    project->addState(QStringLiteral("b.cns"));
    load(project->states(0), QStringLiteral("[Statedef 0]"));
    load(project->states(1), QStringLiteral("\n[Statedef 1]"));
    EXPECT_EQ(ok("print(Project.Character, Project.Storyboard, Project.Stage, Project.Font)"), "1\t2\t4\t8");
    EXPECT_EQ(ok("local p = project() print(p.statesCount, p.definitions ~= nil, p.commands ~= nil, "
                 "p.sprites ~= nil, p.animations ~= nil)"),
              "2\ttrue\ttrue\ttrue\ttrue");
    // A state document is told apart by its text; every number outside the
    // list gives nil, however large: 4294967296 and 4294967297 must not wrap
    // round to the first and second documents.
    const struct {
        const char *index;
        const char *result;
    } states[] = {
        {"0", "[Statedef 0]"},  {"1", "\n[Statedef 1]"}, {"1.5", "\n[Statedef 1]"}, {"2", "nil"},
        {"-1", "nil"},          {"4294967295", "nil"},   {"4294967296", "nil"},     {"4294967297", "nil"},
        {"-4294967295", "nil"}, {"2^53", "nil"},         {"1e300", "nil"},          {"0/0", "nil"},
    };
    for (const auto &c : states) {
        const std::string script = std::string("local d = project():states(") + c.index +
                                   ") if d then d:select(TextDocument.Document) print(d.selectedText) "
                                   "else print(nil) end";
        EXPECT_EQ(ok(script), c.result) << c.index;
    }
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
    // Values as the outline reads them: a quoted value without its quotes, no
    // comment, names of either case. A quoted name in [Info] is the outline's
    // title (the character's name), not a value.
    load(doc, QStringLiteral("[Info]\nname = \"Kiro\"\ndisplayname = \"Kiro K\" ; shown\nAuthor=Me\n"
                             "[Data]\nlife = 1000 ;full\n[Data]\nattack = 90"));
    doc->updateHierarchy();
    const struct {
        const char *section, *key, *value;
    } values[] = {
        {"Info", "displayname", "Kiro K"}, {"info", "AUTHOR", "Me"}, {"Data", "life", "1000"},
        {"Data", "attack", "90"},          {"Info", "name", ""},     {"Info", "missing", ""},
    };
    for (const auto &v : values)
        EXPECT_EQ(
            ok(std::string("print(project().definitions:findValue('") + v.section + "', '" + v.key + "'))"),
            v.value)
            << v.section << "." << v.key;
}

// What the problem check (F7) lists for a project: each message of its list as the list shows it.
QStringList problemsOf(QProject *project) {
    project->checkFiles();
    QStringList out;
    QMessageList *list = project->messages();
    for (int i = 0; i < list->rowCount(); ++i) {
        int document = 0;
        const QMessage m = list->message(i, document);
        out << QMessageList::prefixedText(m, document);
    }
    return out;
}

// A tool script's load of a project over the one it holds: a definition that names a file which
// cannot be read (not there, or no file of its kind) fails the call with an error naming that
// file and why, and the project keeps nothing of the one before: the documents of those files are
// empty and the problem check (F7) lists what it lists for the same definition opened afresh (as
// Project, Open opens it), never the previous project's archive.
TEST_F(ModelTest, ALoadThatCannotReadAFileNamesItAndKeepsNothingOfBefore) {
    const std::string dir = tkt::FreshDir("loads");
    ASSERT_TRUE(tkt::CopyTree(TK_GAME_DIR "/chars/basic", dir + "/basic"));
    const std::string first = dir + "/basic/basic.def";
    const std::string kit = tkt::ReadFile(first);
    ASSERT_FALSE(kit.empty());
    const struct Case {
        const char *name;
        const char *from, *to; // the line of the definition changed
        const char *named;     // what the error names
        const char *why;
    } cases[] = {
        {"sprite archive not there", "sprite = basic.sff", "sprite = gone.sff",
         "the sprite archive \"gone.sff\"", "there is no such file"},
        {"sound archive not there", "sound = basic.snd", "sound = gone.snd", "the sound archive \"gone.snd\"",
         "there is no such file"},
        {"sprite archive that is none", "sprite = basic.sff", "sprite = notes.sff",
         "the sprite archive \"notes.sff\"", "it is no sprite archive the editor reads"},
        {"command file not there", "cmd = basic.cmd", "cmd = gone.cmd", "the commands \"gone.cmd\"",
         "there is no such file"},
        {"palette file not there", "pal2 = pal2.act", "pal2 = gone2.act",
         "the palette file of colour 2 \"gone2.act\"", "there is no such file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ok("print(project():fromFile('" + first + "', 0, false, false))"), "true");
        ASSERT_GT(project->sprites()->count(), 0);
        ASSERT_GT(project->sounds()->count(), 0);
        // the same character in a folder of its own, its definition naming a file it cannot read
        const std::string folder = dir + "/" + std::to_string(&c - cases);
        ASSERT_TRUE(tkt::CopyTree(dir + "/basic", folder));
        std::string def = kit;
        ASSERT_NE(def.find(c.from), std::string::npos);
        def.replace(def.find(c.from), std::strlen(c.from), c.to);
        ASSERT_TRUE(tkt::WriteFile(folder + "/second.def", def));
        ASSERT_TRUE(tkt::WriteFile(folder + "/notes.sff", "a few notes, not a sprite archive\n"));
        const std::string second = folder + "/second.def";
        const std::string said = ok("local done, why = pcall(function() return project():fromFile('" +
                                    second + "', 0, false, false) end) print(done) print(why)");
        EXPECT_EQ(said.substr(0, 6), "false\n") << said;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
        // the documents hold the second project: the definition and nothing of the first
        EXPECT_EQ(QFileInfo(project->definitions()->fileName()).canonicalFilePath().toStdString(),
                  QFileInfo(QString::fromStdString(second)).canonicalFilePath().toStdString());
        for (QProjectFile *doc : project->documents()) {
            if (doc->filePath().isEmpty()) continue;
            EXPECT_TRUE(doc->filePath().startsWith(QString::fromStdString(folder)))
                << doc->filePath().toStdString();
        }
        QProject opened(0, false);
        ASSERT_TRUE(opened.fromFile(QString::fromStdString(second), 0, false, false));
        EXPECT_EQ(project->sprites()->count(), opened.sprites()->count());
        EXPECT_EQ(project->sounds()->count(), opened.sounds()->count());
        EXPECT_EQ(project->sprites()->paletteCount(), opened.sprites()->paletteCount());
        EXPECT_EQ(project->commands()->toPlainText(), opened.commands()->toPlainText());
        const QStringList problems = problemsOf(project.get());
        EXPECT_EQ(problems, problemsOf(&opened));
        for (const QString &p : problems) {
            EXPECT_FALSE(p.contains(QLatin1String("outside the folder of the definition")))
                << p.toStdString();
            EXPECT_FALSE(p.contains(QLatin1String("without palette"))) << p.toStdString();
        }
    }
    // A definition that is not there loads nothing: the error says so, and the project is the
    // one it was.
    EXPECT_EQ(ok("print(project():fromFile('" + first + "', 0, false, false))"), "true");
    const int sprites = project->sprites()->count();
    const std::string said = ok("local done, why = pcall(function() return project():fromFile('" + dir +
                                "/gone.def', 0, false, false) end) print(done) print(why)");
    EXPECT_EQ(said.substr(0, 6), "false\n") << said;
    EXPECT_NE(said.find("gone.def"), std::string::npos) << said;
    EXPECT_NE(said.find("there is no such file"), std::string::npos) << said;
    EXPECT_EQ(project->sprites()->count(), sprites);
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
