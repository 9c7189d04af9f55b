// The script editor over a scripts folder made by the test: the category
// lists, opening and saving scripts, the test runs of each category with their
// messages and debug output, and the translation export.
#include "tests/scripting/editor_script_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTextDocument>
#include <QToolBar>
#include <QtTest/QTest>

#include <cstring>
#include <functional>

#include <lua.hpp>

#include "editor/scripting/scripted.h"
#include "editor/widgets/qtexteditor.h"
#include "tests/editor-common/modaldriver.h"
#include "tests/editor-common/scriptedprompt.h"

namespace {

std::string utf8(const QString &text) {
    return text.toStdString();
}

// Answers the next file dialog with the path.
void answerFileDialog(const std::string &path) {
    whenModal<QFileDialog>([path](QFileDialog *d) {
        d->selectFile(QString::fromStdString(path));
        static_cast<QDialog *>(d)->accept();
    });
}

class ScriptEdTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        scriptManager = &scripts();
    }
    void TearDown() override {
        scriptManager = nullptr;
        ScriptTest::TearDown();
    }
    static QStringList listed(ScriptEd &editor) { return editor.scriptListModel()->stringList(); }
    static void select(ScriptEd &editor, int row) {
        editor.scriptList()->setCurrentIndex(editor.scriptListModel()->index(row));
    }
    static QStringList messages() {
        QStringList texts;
        for (int row = 0; row < scriptMessages->rowCount(); ++row)
            texts << scriptMessages->index(row, 0).data(Qt::DisplayRole).toString();
        return texts;
    }
    ScriptedPrompt prompt;
};

TEST_F(ScriptEdTest, OpensOnTheToolScriptsAndListsEachCategory) {
    write("tool/Mirror.lua", "function main() end");
    write("tool/Sub/Deep.lua", "x = 1");
    write("tool/Upper.LUA", "y = 2");
    write("snippet/Five.lua", "function codeSnippet() return '5' end");
    write("common/Lib.lua", "-- shared");
    scripts().scanScripts();
    ScriptEd editor(nullptr);
    EXPECT_EQ(utf8(editor.windowTitle()), "Script Editor");
    QStringList items;
    for (int i = 0; i < editor.categoryBox()->count(); ++i)
        items << editor.categoryBox()->itemText(i);
    EXPECT_EQ(utf8(items.join(QLatin1Char(','))), "Common,Project,Code snippet,Tool");
    EXPECT_EQ(editor.categoryBox()->currentIndex(), 3);
    EXPECT_EQ(utf8(listed(editor).join(QLatin1Char(','))), "Mirror,Sub/Deep,Upper");
    EXPECT_EQ(utf8(editor.categoryFolder()), program + "/scripts/tool");

    // The toolbar's six actions, in order, with their texts.
    QStringList actions;
    for (QAction *a : editor.findChild<QToolBar *>()->actions())
        actions << a->text();
    EXPECT_EQ(utf8(actions.join(QLatin1Char('|'))), "New|Open|Save|Save as...|Run|Save for translation");

    // A script of a subfolder opens from its listed name.
    select(editor, 1);
    EXPECT_EQ(utf8(editor.fileName()), program + "/scripts/tool/Sub/Deep.lua");
    EXPECT_EQ(utf8(editor.scriptDocument()->toPlainText()), "x = 1");
    EXPECT_FALSE(editor.scriptDocument()->isModified());
    // A script whose suffix is in capitals opens from its file as it is named.
    select(editor, 2);
    EXPECT_EQ(utf8(editor.fileName()), program + "/scripts/tool/Upper.LUA");
    EXPECT_EQ(utf8(editor.scriptDocument()->toPlainText()), "y = 2");
    select(editor, 1);

    // Another category lists its scripts and leaves the text as it is.
    const struct {
        int index;
        const char *scripts, *folder;
    } categories[] = {{2, "Five", "snippet"}, {1, "", "project"}, {0, "Lib", "common"}};
    for (const auto &c : categories) {
        SCOPED_TRACE(c.folder);
        editor.categoryBox()->setCurrentIndex(c.index);
        EXPECT_EQ(utf8(listed(editor).join(QLatin1Char(','))), c.scripts);
        EXPECT_EQ(utf8(editor.categoryFolder()), program + "/scripts/" + c.folder);
        EXPECT_EQ(utf8(editor.scriptDocument()->toPlainText()), "x = 1");
    }
    EXPECT_TRUE(prompt.boxes.isEmpty());
}

TEST_F(ScriptEdTest, SavesOverTheOpenScriptAndAsksForANewOne) {
    write("tool/Mirror.lua", "-- old");
    scripts().scanScripts();
    ScriptEd editor(nullptr);
    select(editor, 0);
    editor.scriptDocument()->setPlainText(QString::fromUtf8("-- new \xC3\xA9"));
    ASSERT_TRUE(editor.scriptDocument()->isModified());
    editor.sSave();
    EXPECT_EQ(tkt::ReadFile(program + "/scripts/tool/Mirror.lua"), "-- new \xC3\xA9");
    EXPECT_FALSE(editor.scriptDocument()->isModified());

    // New, then Save: asks for a name, starting in the category folder; the
    // saved script is listed.
    editor.sNew();
    EXPECT_TRUE(editor.fileName().isEmpty());
    EXPECT_TRUE(editor.scriptDocument()->isEmpty());
    editor.scriptDocument()->setPlainText(QStringLiteral("function main() end"));
    QString startFolder;
    whenModal<QFileDialog>([this, &startFolder](QFileDialog *d) {
        startFolder = d->directory().absolutePath();
        d->selectFile(QString::fromStdString(program + "/scripts/tool/Added.lua"));
        static_cast<QDialog *>(d)->accept();
    });
    editor.sSave();
    EXPECT_EQ(utf8(startFolder), program + "/scripts/tool");
    EXPECT_EQ(tkt::ReadFile(program + "/scripts/tool/Added.lua"), "function main() end");
    EXPECT_EQ(utf8(editor.fileName()), program + "/scripts/tool/Added.lua");
    EXPECT_EQ(utf8(listed(editor).join(QLatin1Char(','))), "Added,Mirror");

    // A cancelled Save as changes nothing.
    whenModal<QFileDialog>([](QFileDialog *d) { d->reject(); });
    editor.sSaveAs();
    EXPECT_EQ(utf8(editor.fileName()), program + "/scripts/tool/Added.lua");
}

// A save that cannot be written says why in a box and keeps the script
// modified: here its folder went away while the name was asked for.
TEST_F(ScriptEdTest, AFailedSaveSaysWhy) {
    ScriptEd editor(nullptr);
    editor.scriptDocument()->setPlainText(QStringLiteral("function main() end"));
    const std::string folder = program + "/scripts/gone";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    whenModal<QFileDialog>([folder](QFileDialog *d) {
        d->selectFile(QString::fromStdString(folder + "/Added.lua"));
        QDir(QString::fromStdString(folder)).removeRecursively();
        static_cast<QDialog *>(d)->accept();
    });
    editor.sSaveAs();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(utf8(prompt.boxes[0].title), "Save script");
    EXPECT_EQ(utf8(prompt.boxes[0].text), "The script could not be saved as " + folder +
                                              "/Added.lua: the folder " + folder + " does not exist.");
    EXPECT_TRUE(editor.scriptDocument()->isModified());
    EXPECT_TRUE(editor.fileName().isEmpty());
}

TEST_F(ScriptEdTest, TestRunsCallTheCategoryEntryAndShowTheirOutput) {
    const struct {
        int category;
        const char *script;
        const char *debug;   // the text output after the run
        const char *printed; // the message list, lines joined by "|"
        const char *boxText; // the "Script error" box's text, empty for none
    } cases[] = {
        {3, "print('top') debugOutput('a') function main() print('main') debugOutput('b') end", "ab",
         "top|main", ""},
        {2, "function codeSnippet() debugOutput('x') return '[State 0]' end", "x[State 0]", "", ""},
        {0, "debugOutput('only top') function main() debugOutput('never') end", "only top", "", ""},
        {1, "function template(p) debugOutput(tostring(p.statesCount) .. tostring(p.definitions.atEnd)) end",
         "0true", "", ""},
        {3, "x = 1", "", "", "lua runtime error attempt to call a nil value"},
        {2, "function codeSnippet() return 5 end", "", "", "unable to make cast"},
        // A syntax error: the Lua message once, at the line of the script not saved yet.
        {3, "function main(", "", "", "new script:1: <name> or '...' expected near <eof>"},
        {3, "function main() error('broken') end", "", "", "lua runtime error new script:1: broken"},
    };
    ScriptEd editor(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        prompt.boxes.clear();
        editor.categoryBox()->setCurrentIndex(c.category);
        editor.scriptDocument()->setPlainText(QString::fromUtf8(c.script));
        // Twice: every run starts from an empty output.
        for (int run = 0; run < 2; ++run) {
            editor.sRun();
            EXPECT_EQ(utf8(editor.textOutput()->toPlainText()), c.debug);
            EXPECT_EQ(utf8(messages().join(QLatin1Char('|'))), c.printed);
            EXPECT_EQ(scripts().state(), nullptr);
        }
        if (*c.boxText) {
            ASSERT_EQ(prompt.boxes.size(), 2);
            EXPECT_EQ(utf8(prompt.boxes.first().title), "Script error");
            EXPECT_EQ(prompt.boxes.first().icon, QUserPrompt::Critical);
            EXPECT_EQ(utf8(prompt.boxes.first().text), c.boxText);
        } else {
            EXPECT_TRUE(prompt.boxes.isEmpty());
        }
    }
}

// A run's error names the script's file and the line as a run from the Tools
// menu names them, whether it fails as it loads, in its top-level code or in
// its entry.
TEST_F(ScriptEdTest, RunErrorsNameTheFileAndLineAsTheToolsMenuDoes) {
    const struct {
        const char *name;
        const char *source;
        const char *line; // ":<line>:" of the error
    } cases[] = {
        {"broken", "function main()\n  local t = nil\n\n  return t.x\nend\n", ":4:"},
        {"topbroken", "\n\nerror('no')\nfunction main() end\n", ":3:"},
        {"unloaded", "function main()\n\nend end\n", ":3:"},
    };
    for (const auto &c : cases)
        write(std::string("tool/") + c.name + ".lua", c.source);
    scripts().scanScripts();
    ScriptEd editor(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // the Tools menu's run: the file, then its main
        std::string menu;
        try {
            scripts().runFile(QStringLiteral("tool/") + QLatin1String(c.name));
            lua_getglobal(scripts().state(), "main");
            EXPECT_NE(scripts().call(0, 0), LUA_OK);
            menu = utf8(scripts().errorMessage());
        } catch (const std::exception &e) {
            menu = e.what();
        }
        scripts().close();
        const std::string place = menu.substr(0, menu.find(c.line) + std::strlen(c.line));
        ASSERT_NE(menu.find(std::string(c.name) + ".lua" + c.line), std::string::npos) << menu;

        prompt.boxes.clear();
        select(editor, int(listed(editor).indexOf(QLatin1String(c.name))));
        ASSERT_EQ(utf8(editor.fileName()), program + "/scripts/tool/" + c.name + ".lua");
        editor.sRun();
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_NE(utf8(prompt.boxes[0].text).find(place), std::string::npos)
            << utf8(prompt.boxes[0].text) << "\nthe Tools menu says: " << menu;
    }
}

TEST_F(ScriptEdTest, TranslationExportWritesTheScriptTexts) {
    ScriptEd editor(nullptr);
    editor.scriptDocument()->setPlainText(QStringLiteral(
        "translate(\"Hello\") translate(\"Bye\")\ntranslate(\"Hello\") translate(\"Say \\\"hi\\\" & <go>\") "
        "translate(\"\")"));
    // Not saved yet: an error box and nothing written.
    editor.sTrans();
    ASSERT_EQ(prompt.boxes.size(), 1);
    EXPECT_EQ(utf8(prompt.boxes.first().title), "Error!");
    EXPECT_EQ(utf8(prompt.boxes.first().text), "You must save the script before use this function.");

    tkt::MakeDirs(program + "/scripts/tool/Sub");
    answerFileDialog(program + "/scripts/tool/Sub/Mirror.lua");
    editor.sSaveAs();
    const std::string ts = program + "/out.ts";
    answerFileDialog(ts);
    editor.sTrans();
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.0\">\n<context>\n"
        "\t<name>QScriptManager</name>\n"
        "\t<message>\n\t\t<source>Mirror</source>\n\t\t<translation type=\"unfinished\"></translation>\n"
        "\t\t<comment>tool/Sub/Mirror</comment>\n\t</message>\n"
        "\t<message>\n\t\t<source>Sub</source>\n\t\t<translation type=\"unfinished\"></translation>\n"
        "\t\t<comment>tool</comment>\n\t</message>\n"
        "\t<message>\n\t\t<source>Hello</source>\n\t\t<translation type=\"unfinished\"></translation>\n"
        "\t\t<comment>tool/Sub/Mirror</comment>\n\t</message>\n"
        "\t<message>\n\t\t<source>Bye</source>\n\t\t<translation type=\"unfinished\"></translation>\n"
        "\t\t<comment>tool/Sub/Mirror</comment>\n\t</message>\n"
        "\t<message>\n\t\t<source>Say \\&quot;hi\\&quot; &amp; &lt;go&gt;</source>\n"
        "\t\t<translation type=\"unfinished\"></translation>\n"
        "\t\t<comment>tool/Sub/Mirror</comment>\n\t</message>\n"
        "</context>\n</TS>";
    EXPECT_EQ(tkt::ReadFile(ts), expected);
    EXPECT_EQ(prompt.boxes.size(), 1);

    // Directly in the category folder: no folder message.
    answerFileDialog(program + "/scripts/tool/Flat.lua");
    editor.sSaveAs();
    const std::string flat = utf8(editor.translationSource());
    EXPECT_NE(flat.find("<source>Flat</source>"), std::string::npos);
    EXPECT_EQ(flat.find("<comment>tool</comment>"), std::string::npos);
}

// Nothing typed goes without a question: closing the editor (Escape, the close
// button), New, Open and choosing another script ask first whether to save it;
// Cancel keeps the dialog, the text and the script, Save writes the script's
// file and goes on, Discard goes on leaving the file as it was. An unchanged
// script goes without a question.
TEST_F(ScriptEdTest, UnsavedTextIsDroppedOnlyAfterAQuestion) {
    write("tool/First.lua", "-- first");
    write("tool/Second.lua", "-- second");
    write("common/Other.lua", "-- other");
    scripts().scanScripts();
    const QString other = QString::fromStdString(program + "/scripts/common/Other.lua");
    const struct {
        const char *what;
        std::function<void(ScriptEd &)> drop;
        // what shows after a Yes: the dialog still open, and its text
        bool open;
        const char *text;
    } ways[] = {
        {"Escape", [](ScriptEd &e) { QTest::keyClick(e.codeEditor(), Qt::Key_Escape); }, false, nullptr},
        {"close button", [](ScriptEd &e) { e.close(); }, false, nullptr},
        {"New", [](ScriptEd &e) { e.sNew(); }, true, ""},
        {"Open",
         [other](ScriptEd &e) {
             answerFileDialog(other.toStdString());
             e.sOpen();
         },
         true, "-- other"},
        {"another script", [](ScriptEd &e) { select(e, 1); }, true, "-- second"},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        write("tool/First.lua", "-- first");
        ScriptEd editor(nullptr);
        editor.show();
        select(editor, 0);
        ASSERT_EQ(utf8(editor.scriptDocument()->toPlainText()), "-- first");

        // unchanged: no question
        if (way.open) {
            prompt.boxes.clear();
            way.drop(editor);
            EXPECT_TRUE(prompt.boxes.isEmpty());
            EXPECT_EQ(utf8(editor.scriptDocument()->toPlainText()), way.text);
            select(editor, 1);
            select(editor, 0);
            ASSERT_EQ(utf8(editor.scriptDocument()->toPlainText()), "-- first");
        }

        editor.codeEditor()->moveCursor(QTextCursor::End);
        editor.codeEditor()->insertPlainText(QStringLiteral("\n-- typed"));
        ASSERT_TRUE(editor.scriptDocument()->isModified());
        prompt.boxes.clear();
        prompt.answers = {QUserPrompt::Cancel};
        way.drop(editor);
        if (std::string(way.what) == "Open") QApplication::processEvents(); // no file dialog comes
        ASSERT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(prompt.boxes[0].icon, QUserPrompt::Question);
        EXPECT_EQ(utf8(prompt.boxes[0].title), "Unsaved changes");
        EXPECT_EQ(utf8(prompt.boxes[0].text), "The script has changes that are not saved. Save them first?");
        EXPECT_EQ(prompt.boxes[0].buttons, QUserPrompt::Save | QUserPrompt::Discard | QUserPrompt::Cancel);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(utf8(editor.scriptDocument()->toPlainText()), "-- first\n-- typed");
        EXPECT_TRUE(editor.scriptDocument()->isModified());
        EXPECT_EQ(utf8(editor.fileName()), program + "/scripts/tool/First.lua");
        EXPECT_EQ(editor.scriptList()->currentIndex().row(), 0);
        EXPECT_EQ(tkt::ReadFile(program + "/scripts/tool/First.lua"), "-- first");

        // Save: the script's file holds the text typed, and the command goes on
        prompt.boxes.clear();
        prompt.answers = {QUserPrompt::Save};
        way.drop(editor);
        EXPECT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(tkt::ReadFile(program + "/scripts/tool/First.lua"), "-- first\n-- typed");
        EXPECT_EQ(editor.isVisible(), way.open);
        if (!way.open) continue;
        EXPECT_EQ(utf8(editor.scriptDocument()->toPlainText()), way.text);

        // Discard: the command goes on, the file keeps what it held
        select(editor, 1);
        select(editor, 0);
        ASSERT_EQ(utf8(editor.scriptDocument()->toPlainText()), "-- first\n-- typed");
        editor.codeEditor()->insertPlainText(QStringLiteral("-- dropped\n"));
        prompt.boxes.clear();
        prompt.answers = {QUserPrompt::Discard};
        way.drop(editor);
        EXPECT_EQ(prompt.boxes.size(), 1);
        EXPECT_EQ(utf8(editor.scriptDocument()->toPlainText()), way.text);
        EXPECT_EQ(tkt::ReadFile(program + "/scripts/tool/First.lua"), "-- first\n-- typed");
    }
}

// Closing the editor while it shows its highlighted script and output must
// not touch a document after it is gone (the sanitizers watch this test);
// afterwards a run's debug output goes nowhere, and the run goes on.
TEST_F(ScriptEdTest, ClosesCleanlyWhileShowingItsDocuments) {
    auto *editor = new ScriptEd(nullptr);
    editor->show();
    editor->activateWindow();
    editor->codeEditor()->setFocus();
    editor->scriptDocument()->setPlainText(
        QStringLiteral("function main() debugOutput('[State 0]\\ntype = Null') end"));
    editor->sRun();
    EXPECT_EQ(utf8(editor->textOutput()->toPlainText()), "[State 0]\ntype = Null");
    editor->codeEditor()->moveCursor(QTextCursor::End);
    editor->codeEditor()->insertPlainText(QStringLiteral("\n-- more"));
    QApplication::processEvents();
    ASSERT_EQ(scriptDebugDocument, editor->textOutput()->document());
    delete editor;
    QApplication::processEvents();
    EXPECT_EQ(scriptDebugDocument, nullptr);
    EXPECT_EQ(run("debugOutput('x') print('after')"), "");
    EXPECT_EQ(messages(), QStringList({"after"}));
}

} // namespace
