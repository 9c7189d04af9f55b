// The global syntax definitions and a text document's choice of processor.

#include "editor/language/qsyntaxdefinitions.h"
#include "editor/project/qsyntaxtexteditor.h"
#include "tests/editor-language/syntax_support.h"

// The definitions are global, so each test that loads them also frees them; otherwise the next
// test would start with the old ones. After the release both accessors must give null, not a stale
// pointer.
TEST(SyntaxDefinitions, LoadsBothFilesFromTheProgramFolder) {
    loadSyntaxProperties(editorDataFolder());
    // Fatal checks, because the lines below dereference both pointers.
    ASSERT_NE(tarkoSyntaxProperties(), nullptr);
    ASSERT_NE(luaSyntaxProperties(), nullptr);
    EXPECT_FALSE(tarkoSyntaxProperties()->stateControllers.isEmpty());
    EXPECT_TRUE(tarkoSyntaxProperties()->triggers.contains(QStringLiteral("time")));
    EXPECT_TRUE(luaSyntaxProperties()->functions.contains(QStringLiteral("print")));
    freeSyntaxProperties();
    EXPECT_EQ(tarkoSyntaxProperties(), nullptr);
    EXPECT_EQ(luaSyntaxProperties(), nullptr);
}

TEST(SyntaxDefinitions, MissingFilesLeaveEmptyWorkingDefinitions) {
    installRoleColours();
    QTemporaryDir dir;
    // The folder is empty, so neither file can be read. Both objects must exist all the same, with
    // empty tables, so that an editor can still work with them.
    loadSyntaxProperties(dir.path());
    ASSERT_NE(tarkoSyntaxProperties(), nullptr);
    ASSERT_NE(luaSyntaxProperties(), nullptr);
    EXPECT_TRUE(tarkoSyntaxProperties()->triggers.isEmpty());
    EXPECT_TRUE(luaSyntaxProperties()->functions.isEmpty());
    {
        // The inner scope destroys the editor, and with it the processor that uses the
        // definitions, before they are freed below.
        QSyntaxTextEditor editor(nullptr, QProjectFileType::StateFile, false,
                                 QSyntaxProcessor::DefaultVersion, true);
        editor.setProcessor(QSyntaxProcessor::LuaLanguage);
        editor.document()->setPlainText(QStringLiteral("local x = print(1)"));
        // Highlights at once, so the roles can be read without running the event loop.
        editor.processor()->rehighlight();
        const QTextBlock b = editor.document()->firstBlock();
        EXPECT_EQ(roleNameAt(b, 0), QStringLiteral("keyword"));
        // Column 11 lies inside "print", which has no role because the function table is empty.
        // The keyword and the number are coloured without the file.
        EXPECT_EQ(roleNameAt(b, 11), QStringLiteral("-"));
        EXPECT_EQ(roleNameAt(b, 16), QStringLiteral("number"));
    }
    freeSyntaxProperties();
}

TEST(SyntaxDefinitions, ProcessorChoice) {
    loadSyntaxProperties(editorDataFolder());
    {
        QSyntaxTextEditor editor(nullptr, QProjectFileType::StateFile, false, 0x01000000, true);
        int updates = 0; // the document's changes that tell its outline made again
        QObject::connect(editor.notifier(), &QProjectFileNotifier::changed,
                         [&updates](QProjectFileChanges what) {
                             if (what & QProjectFileChange::Outline) ++updates;
                         });
        QSyntaxProcessor *first = editor.processor();
        ASSERT_NE(first, nullptr);
        // Kind 1 is the engine language, kind 2 is Lua, and 0 is a processor without properties.
        EXPECT_EQ(first->kind(), 1);
        EXPECT_EQ(first->version(), 0x01000000u);
        EXPECT_EQ(first->properties(), tarkoSyntaxProperties());
        EXPECT_EQ(editor.document()->defaultFont(), textFormatSet()->font());

        // The same kind keeps the processor and its outline.
        QSyntaxHierarchy *outline = first->hierarchy();
        editor.setProcessor(1);
        EXPECT_EQ(editor.processor(), first);
        EXPECT_EQ(editor.processor()->hierarchy(), outline);

        // The outline's updates reach the document's listeners.
        editor.document()->setPlainText(QStringLiteral("[Info]\nname = \"x\"\n"));
        editor.updateHierarchy();
        EXPECT_EQ(updates, 2); // the outline's update, then the document's own
        EXPECT_TRUE(editor.sectionExists(QStringLiteral("info")));

        editor.setProcessor(2);
        QSyntaxProcessor *lua = editor.processor();
        EXPECT_EQ(lua->kind(), 2);
        EXPECT_EQ(lua->properties(), luaSyntaxProperties());
        editor.setProcessor(2);
        EXPECT_EQ(editor.processor(), lua);
        // Clears what the switch of processor may have counted, so that only the call below is
        // measured.
        updates = 0;
        editor.updateHierarchy();
        EXPECT_EQ(updates, 1);
        // The text still contains [Info], but the outline now comes from the Lua processor, which
        // knows no such section.
        EXPECT_FALSE(editor.sectionExists(QStringLiteral("info")));

        // 7 is no known kind and must end up as kind 0, just as 0 itself does.
        for (int kind : {0, 7}) {
            editor.setProcessor(kind);
            EXPECT_EQ(editor.processor()->kind(), 0);
            EXPECT_EQ(editor.processor()->properties(), nullptr);
        }
        // Block data stay while the processor changes; the new one rewrites them.
        editor.setProcessor(1);
        EXPECT_EQ(editor.processor()->kind(), 1);
        QCoreApplication::processEvents(); // a new highlighter re-highlights the text from the event loop
        // The first line is "[Info]", so this state shows that the new processor has been over the
        // text.
        EXPECT_EQ(editor.document()->firstBlock().userState(), QTarkoSyntaxProcessor::Info);
    }
    freeSyntaxProperties();
}
