// The engine-language lexer and the frame of each line: tokens, headers and
// their block states, problems with their ranges, formats, brackets, fold
// levels, and lines far longer than a screen.
#include <QTextCursor>

#include "editor/language/qtextdoclayout.h"
#include "tests/editor-language/syntax_support.h"

namespace {

using T = QTarkoSyntaxProcessor;

// Writes each token as type@start+length'text', so a whole line compares as one string. The text
// is filled in last: a percent sign in it followed by a digit would otherwise be taken as a place
// marker by a later arg() call.
QString dumpTokens(const QList<ProbedToken> &tokens) {
    QStringList out;
    for (const ProbedToken &t : tokens)
        out << QStringLiteral("%1@%2+%3'%4'").arg(t.type).arg(t.start).arg(t.length).arg(t.text);
    return out.join(QLatin1Char(' '));
}

class TarkoLexer : public ::testing::Test {
  protected:
    // Runs before each test body, so the colours are in place before any document is highlighted.
    void SetUp() override { installRoleColours(); }
    // Each test gets a fresh fixture, so a definition loaded in one test does not reach another.
    // The processors receive its address, and it outlives them because the locals of a test body
    // are destroyed before the fixture.
    QTarkoSyntaxProperties definition;
};

} // namespace

// Type 0 closes each list, and its range covers what is left of the line: in the case with a
// comment it starts at 2 and spans 13 characters, up to the end at 15. An unclosed string is
// swallowed by this last token too. Blanks between tokens belong to no range.
TEST_F(TarkoLexer, Tokens) {
    QTextDocument doc;
    QTarkoSyntaxProcessor p(&doc, &definition, true);
    const struct {
        const char *line;
        // Decides how a minus directly before a digit is read. With false, "a-5" gives a name and
        // the number -5; with true it gives a name, a minus (type 7) and the number 5. A minus
        // followed by a blank is type 7 even with false, as in "-5 - 5".
        bool operatorMinus;
        // Text and range can differ in size. In "1.2.3" the second dot starts a new number whose
        // range is 2 characters but whose text is 0.3, and a quoted string keeps its quotes and
        // backslashes in the range while its text drops them.
        const char *tokens;
    } cases[] = {
        {".5", false, "4@0+2'0.5' 0@2+0''"},
        {"-.5", false, "4@0+3'-0.5' 0@3+0''"},
        {"12.", false, "4@0+3'12.' 0@3+0''"},
        {"1.2.3", false, "4@0+3'1.2' 4@3+2'0.3' 0@5+0''"},
        {"-5 - 5", false, "3@0+2'-5' 7@3+1'-' 3@5+1'5' 0@6+0''"},
        {"a-5", false, "2@0+1'a' 3@1+2'-5' 0@3+0''"},
        {"a-5", true, "2@0+1'a' 7@1+1'-' 3@2+1'5' 0@3+0''"},
        {"  \tS5.x_y", false, "2@3+6'S5.x_y' 0@9+0''"},
        {"\"a\\\"b\" x", false, "5@0+6'a\"b' 2@7+1'x' 0@8+0''"},
        {"\"abc", false, "0@0+4'abc'"},
        {"<= < >= > != ! ** * && & || | ^^ ^", false,
         "20@0+2'<=' 19@3+1'<' 22@5+2'>=' 21@8+1'>' 24@10+2'!=' 23@13+1'!' 11@15+2'**' 10@18+1'*' "
         "13@20+2'&&' 12@23+1'&' 15@25+2'||' 14@28+1'|' 17@30+2'^^' 16@33+1'^' 0@34+0''"},
        {"+/%=,(){}[]:~$", false,
         "6@0+1'+' 8@1+1'/' 9@2+1'%' 18@3+1'=' 25@4+1',' 26@5+1'(' 27@6+1')' 28@7+1'{' 29@8+1'}' "
         "30@9+1'[' 31@10+1']' 32@11+1':' 33@12+1'~' 34@13+1'$' 0@14+0''"},
        {"#'_?@\\", false, "1@0+1'#' 1@1+1''' 1@2+1'_' 1@3+1'?' 1@4+1'@' 1@5+1'\\' 0@6+0''"},
        {"x ; a \"comment\"", false, "2@0+1'x' 0@2+13''"},
        {"<", false, "19@0+1'<' 0@1+0''"},
        {"\xc3\xa9t\xc3\xa9 \xc2\xb2", false, "2@0+3'\xc3\xa9t\xc3\xa9' 1@4+1'\xc2\xb2' 0@5+0''"},
    };
    for (const auto &c : cases) {
        // Columns count QString characters, not bytes: the accented word in the last case takes 5
        // bytes in UTF-8 but has length 3.
        const QString line = QString::fromUtf8(c.line);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(dumpTokens(QSyntaxLexerProbe::tarkoTokens(p, line, c.operatorMinus)),
                  QString::fromUtf8(c.tokens));
    }
}

TEST_F(TarkoLexer, HeadersStatesAndProblems) {
    // Each header follows a [Command] line, so that a header that sets no state
    // shows the Command section (3) carried on.
    const struct {
        const char *header;
        // A header sets its state as soon as enough of it is recognised, and a later error does
        // not take that back: "[Statedef 200 x]" still opens a Statedef section, while "[Statedef
        // x]" has no number and leaves the section before it in force.
        int state;
        // Each problem is a kind letter, start-end and the message, with " | " between problems.
        // The end is exclusive, so 14-15 is the single x in "[Statedef 200 x]". Where the closing
        // bracket is missing, the range is empty and sits at the end of the line, as 5-5 for
        // "[Data".
        const char *problems;
    } cases[] = {
        {"[Statedef 200]", T::Statedef, ""},
        {"[statedef -1, a]", T::Statedef, ""},
        {"[Statedef 200 x]", T::Statedef, "E14-15 Wrong StateDef"},
        {"[Statedef]", T::Command, "E9-10 Invalid group"},
        {"[Statedef x]", T::Command, "E11-12 Invalid group"},
        {"[State 200,a]", T::StateSection, ""},
        {"[State 200, Jump Start]", T::StateSection, ""},
        {"[State,200]", T::StateSection, "E0-1 Space required after State"},
        {"[State\t1]", T::StateSection, "E0-1 Space required after State"},
        {"[State 200", T::StateSection, "E0-0 Wrong State | E10-10 Invalid group"},
        {"[1]", T::Command, "E1-2 Invalid group | E2-3 Syntax error - code ends before line"},
        {"[]", T::Command, "E1-2 Invalid group"},
        {"[", T::Command, "E1-1 Invalid group"},
        {"[Data] x", T::Data, "E7-8 Syntax error - code ends before line"},
        {"[Data x]", T::Data, "E6-7 Invalid group | E7-8 Syntax error - code ends before line"},
        {"[Data", T::Data, "E5-5 Invalid group"},
        {"[Begin Action 200]", T::BeginAction, ""},
        {"[begin action 0] ; walk", T::BeginAction, ""},
        {"[Begin Action]", T::Command, "E13-14 Invalid group"},
        {"[Begin 200]", T::Command, "E10-11 Invalid group"},
        {"[Command]", T::Command, ""},
        {"[Remap]", T::Remap, ""},
        {"[Defaults]", T::Defaults, ""},
        {"[DATA]", T::Data, ""},
        {"[Size]", T::Size, ""},
        {"[Velocity]", T::Velocity, ""},
        {"[Movement]", T::Movement, ""},
        {"[Quotes]", T::Quotes, ""},
        {"[Info]", T::Info, ""},
        {"[en.Info]", T::Info, ""},
        {"[a.b.Info]", T::Command, "E9-10 Invalid group"},
        {"[eng.Info]", T::Command, "E9-10 Invalid group"},
        {"[Files]", T::Files, ""},
        {"[Palette Keymap]", T::PaletteKeymap, ""},
        {"[Palette]", T::Command, "E8-9 Invalid group"},
        {"[Arcade]", T::Arcade, ""},
        {"[Camera]", T::Camera, ""},
        {"[PlayerInfo]", T::PlayerInfo, ""},
        {"[Bound]", T::Bound, ""},
        {"[Scaling]", T::Scaling, ""},
        {"[StageInfo]", T::StageInfo, ""},
        {"[Shadow]", T::Shadow, ""},
        {"[Reflection]", T::Reflection, ""},
        {"[Music]", T::Music, ""},
        {"[BGDef]", T::BGDef, ""},
        {"[BG Sky 1]", T::BG, ""},
        {"[BGCtrlDef Clouds]", T::BGCtrlDef, ""},
        {"[BGCtrl Move]", T::BGCtrl, ""},
        {"[FNT v2]", T::FntV2, ""},
        {"[FNT]", T::Command, "E4-5 Invalid group"},
        {"[Def]", T::Def, ""},
        {"[SceneDef]", T::SceneDef, ""},
        {"[Scene]", T::Scene, ""},
        {"[Scene 1 2]", T::Scene, ""},
        {"[Scene 1 2 3]", T::Scene, "E11-12 Invalid group | E12-13 Syntax error - code ends before line"},
        {"[Unknown]", T::Command, "E8-9 Invalid group"},
        {"  [Data]", T::Data, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        TarkoDocument doc(QStringLiteral("[Command]\n") + QString::fromUtf8(c.header), &definition);
        const QTextBlock line = doc.line(1);
        EXPECT_EQ(line.userState(), c.state);
        EXPECT_EQ(problemsOf(line), QString::fromUtf8(c.problems));
        // Holds for every case, the broken ones such as "[" and "[1]" included: the header flag
        // does not depend on whether the header is valid.
        EXPECT_TRUE(blockData(line)->header);
    }
}

TEST_F(TarkoLexer, FormatsOfHeadersCommentsAndErrors) {
    TarkoDocument doc(QStringLiteral("[Statedef 200 x] ; stand\n"
                                     "; only a comment\n"
                                     "[Data] x\n"
                                     "[1]\n"),
                      &definition);
    const struct {
        int line;
        int column;
        // An error inside the brackets turns the header into "block!" from the opening to the
        // closing bracket. Text after a complete header leaves the header as "block", and only
        // that text gets "error". In "[1]" both happen, since its closing bracket is itself
        // reported as unexpected.
        const char *role;
    } cases[] = {
        {0, 0, "block!"},   {0, 10, "block!"}, {0, 15, "block!"},  {0, 16, "-"},     {0, 17, "comment"},
        {0, 23, "comment"}, {1, 0, "comment"}, {1, 15, "comment"}, {2, 0, "block"},  {2, 5, "block"},
        {2, 6, "-"},        {2, 7, "error"},   {3, 0, "block!"},   {3, 1, "block!"}, {3, 2, "error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
        EXPECT_EQ(roleNameAt(doc.line(c.line), c.column), QString::fromUtf8(c.role));
    }
    EXPECT_EQ(problemsOf(doc.line(1)), QString());
}

TEST_F(TarkoLexer, LinesBeforeTheFirstHeaderAndEmptyLines) {
    TarkoDocument doc(QStringLiteral("foo = 1\n"
                                     "\n"
                                     "   \t\n"
                                     "[Data]\n"
                                     "\n"
                                     "; note\n"),
                      &definition);
    // No header has been seen yet, so the state is still Qt's initial -1, and any code here is an
    // error over its whole length. Empty and blank lines pass without a problem.
    EXPECT_EQ(doc.line(0).userState(), -1);
    EXPECT_EQ(problemsOf(doc.line(0)), QStringLiteral("E0-7 Syntax error - code ends before line"));
    EXPECT_EQ(roleNameAt(doc.line(0), 6), QStringLiteral("error"));
    for (int n : {1, 2}) {
        EXPECT_EQ(doc.line(n).userState(), -1);
        EXPECT_EQ(problemsOf(doc.line(n)), QString());
        EXPECT_EQ(bracketsOf(doc.line(n)), QString());
    }
    // The section is carried through empty and comment lines by the block state, but the header
    // flag belongs to the header's own line alone.
    for (int n : {4, 5}) {
        EXPECT_EQ(doc.line(n).userState(), T::Data);
        EXPECT_EQ(problemsOf(doc.line(n)), QString());
        EXPECT_FALSE(blockData(doc.line(n))->header);
    }
    EXPECT_EQ(doc.processor.errorCount(), 1);
}

TEST_F(TarkoLexer, ErrorsHiddenWhenNotShown) {
    // The third argument turns the showing of errors off. With it on, each of these lines would
    // have at least one problem.
    TarkoDocument doc(QStringLiteral("[1]\n[State 200\nfoo"), &definition, false);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(problemsOf(doc.line(n)), QString()) << n;
    EXPECT_EQ(roleNameAt(doc.line(0), 1), QStringLiteral("block"));
    EXPECT_EQ(roleNameAt(doc.line(2), 0), QStringLiteral("-"));
    // Hiding errors changes neither the parsing nor the section: the unclosed header still opens a
    // State section. The error count, however, drops to 0, because nothing was recorded.
    EXPECT_EQ(doc.line(1).userState(), T::StateSection);
    EXPECT_EQ(doc.processor.errorCount(), 0);
}

TEST_F(TarkoLexer, Brackets) {
    TarkoDocument doc(QStringLiteral("[State 1, (a)]\n"
                                     "x = (1[2]) ; (ignored)\n"
                                     "\"(\" {}\n"),
                      &definition);
    // Each entry is the bracket, its column and o for open or c for close. The header's own square
    // brackets are recorded as well.
    EXPECT_EQ(bracketsOf(doc.line(0)), QStringLiteral("[0o (10o )12c ]13c"));
    EXPECT_EQ(bracketsOf(doc.line(1)), QStringLiteral("(4o [6o ]8c )9c"));
    // Neither the parenthesis inside the string nor the pair of braces is recorded. Lua scripts,
    // in contrast, do record braces.
    EXPECT_EQ(bracketsOf(doc.line(2)), QString());
}

TEST_F(TarkoLexer, FoldLevels) {
    QTemporaryDir dir;
    // Has to happen before the document is built, because the text is highlighted with this
    // definition.
    ASSERT_TRUE(definition.load(writeFile(dir, "s.xml",
                                          "<syntax><state_controller name=\"VelSet\"/>"
                                          "<state_controller name=\"Null\"/></syntax>")));
    const struct {
        const char *line;
        // In the remarks below, "deeper" raises the level and "up" lowers it. After "type = Null"
        // at level 1, the comment "; to data" goes two up to -1, so levels may be negative. Header
        // and comment then share that level, and the line after the header is at 0.
        const char *fold; // header, sectionEnd, level
    } lines[] = {
        {"; standing", "-E 0"},     // a comment line before a header ends a section
        {"[Statedef 0]", "HE 0"},   // the previous line ended a section: same level
        {"type = S", "-- 1"},       // after a header: one deeper
        {"", "-- 1"},               //
        {"[State 0, 1]", "HE 0"},   // a header after a line that ends nothing: one up
        {"type = VelSet", "-- 1"},  //
        {"", "-- 1"},               //
        {"; next", "-E 0"},         // in a controller section, before a State header: one up
        {"  [State 0, 2]", "HE 0"}, // indented headers count
        {"type = Null", "-- 1"},    //
        {"", "-- 1"},               //
        {"[Statedef 1]", "HE 0"},   //
        {"type = S", "-- 1"},       //
        {"[State 1, 1]", "HE 0"},   //
        {"type = Null", "-- 1"},    //
        {"; to data", "-E -1"},     // in a controller section, before another header: two up
        {"[Data]", "HE -1"},        //
        {"life = 1000", "-- 0"},    //
        {"; sizes", "-E -1"},       // in another section, before a header that is no State: one up
        {"[Size]", "HE -1"},        //
        {"xscale = 1", "-- 0"},     //
        {"; last", "-- 0"},         // no header follows: no section end
    };
    QStringList text;
    for (const auto &l : lines)
        text << QString::fromUtf8(l.line);
    TarkoDocument doc(text.join(QLatin1Char('\n')), &definition);
    // Row n of the table is line n of the document, so a row added in the middle shifts the text
    // and the expectations together.
    for (int n = 0; n < int(sizeof lines / sizeof lines[0]); ++n) {
        const QTextEditorBlockData *d = blockData(doc.line(n));
        ASSERT_NE(d, nullptr);
        const QString got = QStringLiteral("%1%2 %3")
                                .arg(QLatin1Char(d->header ? 'H' : '-'))
                                .arg(QLatin1Char(d->sectionEnd ? 'E' : '-'))
                                .arg(d->level);
        EXPECT_EQ(got, QString::fromUtf8(lines[n].fold)) << "line " << n << ": " << lines[n].line;
    }
}

// The comment lines of a block end a section as the first line after the block
// says (looked up once for the whole block); a change of that line is seen by
// the block the next time it is highlighted.
TEST_F(TarkoLexer, ACommentBlockEndsASectionAsTheLineAfterItSays) {
    TarkoDocument doc(
        QStringLiteral("[Statedef 0]\ntype = S\n; one\n\n; two\n; three\n[State 0, 1]\ntype = Null\n"),
        &definition);
    // As in the editor's documents, which have their layout from the start: a
    // document tells its changes only once it has one.
    doc.document.setDocumentLayout(new QTextDocLayout(&doc.document));
    // Reads the flags anew at each call, so the same lambda serves before and after the edits.
    auto ends = [&doc] {
        QString marks;
        for (int n = 2; n <= 5; ++n)
            marks += QLatin1Char(blockData(doc.line(n))->sectionEnd ? 'E' : '-');
        return marks;
    };
    EXPECT_EQ(ends(), QStringLiteral("E-EE"));
    // The changes build on each other: the second replaces "anim = 1", not the original header.
    // The marks therefore have to vanish and then come back, here for an indented header of
    // another kind.
    for (const auto &change : {std::make_pair("anim = 1", "----"), std::make_pair("  [Size]", "E-EE")}) {
        SCOPED_TRACE(change.first);
        QTextCursor cursor(doc.line(6));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(QString::fromLatin1(change.first));
        // The edit is below the comment lines, and their flags are updated only when they are
        // highlighted again, so the whole document is run once more.
        doc.processor.rehighlight();
        EXPECT_EQ(ends(), QString::fromLatin1(change.second));
    }
}

// Lines of any length keep their ranges: a problem far right of column 65 535,
// a token longer than 1 023 characters, a comment of 3 000 characters.
TEST_F(TarkoLexer, LongLinesAndLongTokensKeepTheirRanges) {
    // None of the four lines follows a header, so each one with code is a single error from its
    // first token to its last. Here the blanks in front are left out, and the range starts at
    // 70000.
    const QString far = QString(70000, QLatin1Char(' ')) + QStringLiteral("x");
    const QString word(2000, QLatin1Char('a'));
    const QString comment = QStringLiteral(";") + QString(2999, QLatin1Char('c'));
    // 40000 pairs make 80000 characters. The last one is a blank, so the error ends at 79999, and
    // it is one problem for the line rather than one per token.
    const QString tokens = QStringLiteral("1 ").repeated(40000);
    TarkoDocument doc(far + QLatin1Char('\n') + word + QLatin1Char('\n') + comment + QLatin1Char('\n') +
                          tokens,
                      &definition);
    EXPECT_EQ(problemsOf(doc.line(0)), QStringLiteral("E70000-70001 Syntax error - code ends before line"));
    EXPECT_EQ(roleNameAt(doc.line(0), 70000), QStringLiteral("error"));
    EXPECT_EQ(problemsOf(doc.line(1)), QStringLiteral("E0-2000 Syntax error - code ends before line"));
    EXPECT_EQ(roleNameAt(doc.line(1), 1999), QStringLiteral("error"));
    EXPECT_EQ(roleNameAt(doc.line(2), 2999), QStringLiteral("comment"));
    EXPECT_EQ(problemsOf(doc.line(3)), QStringLiteral("E0-79999 Syntax error - code ends before line"));
    // The token text keeps at most 512 characters; the range keeps the whole token.
    QList<ProbedToken> t = QSyntaxLexerProbe::tarkoTokens(doc.processor, word);
    // The second token is the closing one of type 0. A long word is not split, so there is exactly
    // one token before it.
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].length, 2000);
    EXPECT_EQ(t[0].text.size(), 512);
}
