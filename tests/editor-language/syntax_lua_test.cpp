// Lua scripts: the definition file, the token table of the lexer, colours,
// brackets, long strings and comments across lines, and the empty outline.
#include <QAbstractItemModelTester>

#include "editor/language/qluasyntax.h"
#include "tests/editor-language/syntax_support.h"

namespace {

// Leaves out the token text, unlike the dump for the engine language: only type, start and length
// are compared for Lua.
QString dumpLua(const QList<ProbedToken> &tokens) {
    QStringList out;
    for (const ProbedToken &t : tokens)
        out << QStringLiteral("%1@%2+%3").arg(t.type).arg(t.start).arg(t.length);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Here a token's range includes the blanks before it: in "local Local" the second token starts at
// 5 and is 6 long. That case also shows that keywords are case-sensitive. In "1..2" the number
// takes the first dot, so no ".." token arises as it does in "1 .. 2". A long bracket closes only
// on the same number of equals signs, which makes "[==[a]=]b]==]" a single token of 13.
TEST(LuaSyntax, Tokens) {
    QTextDocument doc;
    // The lexer needs no definition, so null is accepted here; names of functions and classes
    // matter only for the colours.
    QLuaSyntaxProcessor p(&doc, nullptr);
    const struct {
        const char *line;
        const char *tokens;
    } cases[] = {
        {"local Local", "28@0+5 2@5+6 0@11+0"},
        {"and while function", "17@0+3 37@3+6 25@9+9 0@18+0"},
        {"1..2", "3@0+2 50@2+1 3@3+1 0@4+0"},
        {"1 .. 2 ... x.y:z", "3@0+1 39@1+3 3@4+2 49@6+4 2@10+2 50@12+1 2@13+1 51@14+1 2@15+1 0@16+0"},
        {"x = 'abc", "2@0+1 38@1+2 0@3+5"},
        {"s = \"a\\\"b\" c", "2@0+1 38@1+2 4@3+7 2@10+2 0@12+0"},
        {"a ~= b ~ c", "2@0+1 16@1+3 2@4+2 1@6+2 2@8+2 0@10+0"},
        {"== <= >= < > =", "11@0+2 14@2+3 15@5+3 12@8+2 13@10+2 38@12+2 0@14+0"},
        {"+-*/%^", "5@0+1 6@1+1 7@2+1 8@3+1 9@4+1 10@5+1 0@6+0"},
        {"#;,(){}[]", "40@0+1 41@1+1 42@2+1 43@3+1 44@4+1 45@5+1 46@6+1 48@7+1 48@8+1 0@9+0"},
        {"x -- note", "2@0+1 0@1+8"},
        {"[[long]] x", "4@0+8 2@8+2 0@10+0"},
        {"[==[a]=]b]==]", "4@0+13 0@13+0"},
        {"[=x y", "1@0+3 2@3+2 0@5+0"},
        {"_a1 2.5 @", "2@0+3 3@3+4 1@7+2 0@9+0"},
        {"\xc3\xa9t\xc3\xa9", "2@0+3 0@3+0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(dumpLua(QSyntaxLexerProbe::luaTokens(p, QString::fromUtf8(c.line))),
                  QString::fromUtf8(c.tokens));
    }
}

TEST(LuaSyntax, DefinitionFile) {
    QTemporaryDir dir;
    QLuaSyntaxProperties d;
    EXPECT_FALSE(d.load(dir.filePath("missing.xml")));
    // The file is readable, but its root element is not "syntax", so load() fails and takes
    // nothing from it.
    EXPECT_FALSE(d.load(writeFile(dir, "root.xml", "<names><function name=\"f\"/></names>")));
    EXPECT_TRUE(d.functions.isEmpty());
    const QString path =
        writeFile(dir, "lua.xml",
                  "<!DOCTYPE ZWQSyntaxML><syntax><function name=\"print\"/><class name=\"Sprite\"/>"
                  "<other name=\"x\"/><function/></syntax>");
    ASSERT_TRUE(d.load(path));
    // Unknown elements are skipped, while a function without a name is still added, as an empty
    // string.
    EXPECT_EQ(d.functions, (QStringList{"print", ""}));
    EXPECT_EQ(d.classes, QStringList{"Sprite"});
    ASSERT_TRUE(d.load(path));
    // load() appends to the lists without clearing or removing duplicates: two functions from each
    // of two loads make 4.
    EXPECT_EQ(d.functions.size(), 4);

    // The shipped file names the scripting interface's functions and classes.
    QLuaSyntaxProperties shipped;
    ASSERT_TRUE(shipped.load(editorDataFolder() + "/syntax_lua.xml"));
    for (const char *f : {"print", "translate", "project", "messageBox", "pairs"})
        EXPECT_TRUE(shipped.functions.contains(QLatin1String(f))) << f;
    for (const char *c : {"Project", "TextDocument", "Sprite", "Dialog", "Rect"})
        EXPECT_TRUE(shipped.classes.contains(QLatin1String(c))) << c;
}

TEST(LuaSyntax, ColoursBracketsAndLongBrackets) {
    installRoleColours();
    QLuaSyntaxProperties d;
    // "both" stands in both lists to show which one wins. It is painted as "trigger", the role of
    // functions, and not as "controller", the role of classes.
    d.functions << "print"
                << "both";
    d.classes << "Sprite"
              << "both";
    QTextDocument doc;
    QLuaSyntaxProcessor p(&doc, &d);
    doc.setPlainText(QString::fromUtf8("local s = Sprite(t[1], both) -- [[ not long\n"
                                       "x = \"open\n"
                                       "print(12.5) --[x\n"
                                       "s = [[abc (\n"
                                       "\n"
                                       "def]] print {}\n"
                                       "--[==[ a ]]\n"
                                       "b ]==] Print\n"
                                       "y = [==[ ]=] ]==] z"));
    p.rehighlight();
    auto line = [&](int n) { return doc.findBlockByNumber(n); };
    const struct {
        int line;
        int column;
        const char *role;
    } cases[] = {
        {0, 0, "keyword"},  {0, 10, "controller"}, {0, 19, "number"}, {0, 22, "trigger"}, {0, 29, "comment"},
        {0, 42, "comment"}, {1, 0, "-"},           {1, 4, "-"},       {2, 0, "trigger"},  {2, 6, "number"},
        {2, 12, "comment"}, {3, 4, "string"},      {3, 10, "string"}, {4, 0, "-"},        {5, 0, "string"},
        {5, 4, "string"},   {5, 7, "trigger"},     {6, 0, "comment"}, {6, 10, "comment"}, {7, 5, "comment"},
        {7, 7, "-"},        {8, 4, "string"},      {8, 16, "string"}, {8, 18, "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
        EXPECT_EQ(roleNameAt(line(c.line), c.column), QString::fromUtf8(c.role));
    }
    EXPECT_EQ(bracketsOf(line(0)), QStringLiteral("(16o [18o ]20c )27c"));
    EXPECT_EQ(bracketsOf(line(1)), QString());
    EXPECT_EQ(bracketsOf(line(2)), QStringLiteral("(5o )10c"));
    EXPECT_EQ(bracketsOf(line(3)), QString()) << "no brackets inside a long string";
    EXPECT_EQ(bracketsOf(line(5)), QStringLiteral("{12o }13c"));

    const int states[] = {0, 0, 0, 0x40000001, 0x40000001, 0, int(0xC0000003), 0, 0};
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(line(n).userState(), states[n]) << n;
    for (int n = 0; n < 9; ++n)
        EXPECT_TRUE(blockData(line(n))->problems.isEmpty());
    EXPECT_EQ(p.kind(), 2);
    EXPECT_EQ(p.version(), 0x01010000u);
}

TEST(LuaSyntax, OutlineHasNoRows) {
    QTextDocument doc;
    QLuaSyntaxProcessor p(&doc, nullptr);
    QSyntaxHierarchy *h = p.hierarchy();
    QAbstractItemModelTester tester(h, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(h->rowCount(), 0);
    // A script with a real function still yields no rows, and sectionExists() does not find its
    // name, while the column count is 1 even without rows.
    h->rebuild(QStringLiteral("function main()\nend\n"));
    EXPECT_EQ(h->rowCount(), 0);
    EXPECT_EQ(h->columnCount(), 1);
    EXPECT_FALSE(h->sectionExists(QStringLiteral("main")));
    EXPECT_FALSE(h->indexOfLine(0).isValid());
    EXPECT_TRUE(h->findValue("a", "b").isEmpty());
    h->rebuild(QString());
    EXPECT_EQ(h->rowCount(), 0);
}
