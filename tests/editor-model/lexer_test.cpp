// Text lexer.
#include "testsupport.h"

#include "editor/model/qtextlexer.h"

namespace {

// Checks QTextLexer by feeding it short texts and comparing the type number, text, line count and
// comment state that follow. lexAll gathers the tokens as Tok values up to and including the end
// token, type 0, and describe joins them into one string, so a table row can state a whole
// sequence. The later tests step a lexer by hand instead, because the answers of line(), remark(),
// comment() and hasComment() depend on which token was read last.
struct Tok {
    int type;
    QString text;
};

QList<Tok> lexAll(const QString &source) {
    QTextLexer lexer(source);
    QList<Tok> out;
    // The bound ends the loop even if the lexer never returns 0; the list then lacks its closing 0
    // and the comparison fails.
    for (int guard = 0; guard < 10000; ++guard) {
        int t = lexer.next();
        out.append(Tok{t, lexer.text()});
        if (t == 0) break;
    }
    return out;
}

// The text goes in after the number, so a % in it is not taken for a place marker: type 10 with
// the text % gives 10:%.
QString describe(const QList<Tok> &tokens) {
    QStringList parts;
    for (const Tok &t : tokens)
        parts.append(QStringLiteral("%1:%2").arg(t.type).arg(t.text));
    return parts.join(QLatin1Char(' '));
}

struct LexCase {
    const char *source;
    const char *expected; // "type:text" separated by spaces
};

TEST(TextLexer, TokenSequences) {
    // Line ends, blank lines and comment lines in a row come back as one type 1 without text, so
    // the four line feeds of the last row give a single "1:". A minus joins a number after it but
    // not a name. A number that starts with a point gains a zero, and a second point starts a new
    // number: 1.2.3 gives 1.2 and 0.3.
    const LexCase cases[] = {
        {"", "0:"},
        {".5", "5:0.5 0:"},
        {"-x", "8:- 3:x 0:"},
        {"-7", "4:-7 0:"},
        {"-.5", "5:-0.5 0:"},
        {"<=", "21:<= 0:"},
        {"< =", "20:< 19:= 0:"},
        {"==", "19:= 19:= 0:"},
        {"!", "24:! 0:"},
        {"!=", "25:!= 0:"},
        {">= >", "23:>= 22:> 0:"},
        {"***", "12:** 11:* 0:"},
        {"&& & || | ^^ ^", "14:&& 13:& 16:|| 15:| 18:^^ 17:^ 0:"},
        {"5.", "5:5. 0:"},
        {"1.2.3", "5:1.2 5:0.3 0:"},
        {"1e5", "4:1 3:e5 0:"},
        {"Clsn2Default command.time small.png", "3:Clsn2Default 3:command.time 3:small.png 0:"},
        {"_a", "2:_ 3:a 0:"},
        {"+/%,(){}[]:~$", "7:+ 9:/ 10:% 26:, 27:( 28:) 29:{ 30:} 31:[ 32:] 33:: 34:~ 35:$ 0:"},
        {"# ? @ ' \\", "2:# 2:? 2:@ 2:' 2:\\ 0:"},
        {"\"a b\" x", "6:a b 3:x 0:"},
        {"\"open", "0:open"},
        {"[Statedef 0]", "31:[ 3:Statedef 4:0 32:] 0:"},
        {"a\r\nb", "3:a 1: 3:b 0:"},
        {"a\n\n; c\n\nb\n", "3:a 1: 3:b 1: 0:"},
        {"\n\n  ;c\n\nx", "1: 3:x 0:"},
    };
    for (const LexCase &c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(describe(lexAll(QString::fromLatin1(c.source))), QString::fromLatin1(c.expected));
    }
}

TEST(TextLexer, EmptyTextAndLineCounter) {
    QTextLexer lexer(QString{});
    EXPECT_EQ(lexer.next(), 0);
    EXPECT_EQ(lexer.line(), 1);
    // Reading on after the end is allowed and keeps returning 0.
    EXPECT_EQ(lexer.next(), 0);
}

TEST(TextLexer, BlankLineClearsRemark) {
    const QString source = QStringLiteral("\n\n  ;c\n\nx");
    QTextLexer lexer(source);
    EXPECT_EQ(lexer.next(), 1);
    // One token took in all four line feeds, so the count goes from 1 to 5. The blank line after
    // the comment parts it from x, which leaves no remark.
    EXPECT_EQ(lexer.line(), 5);
    EXPECT_TRUE(lexer.remark().isEmpty());
    EXPECT_EQ(lexer.next(), 3);
    EXPECT_EQ(lexer.text(), QStringLiteral("x"));
    EXPECT_EQ(lexer.next(), 0);
}

TEST(TextLexer, RemarkAboveSectionHeader) {
    const QString source = QStringLiteral("; Standing\n[Statedef 0]");
    QTextLexer lexer(source);
    EXPECT_EQ(lexer.next(), 1);
    // The remark is trimmed, while comment() keeps the raw text after the semicolon, line feed
    // included.
    EXPECT_EQ(lexer.remark(), QStringLiteral("Standing"));
    EXPECT_TRUE(lexer.hasComment());
    EXPECT_EQ(lexer.comment(), QStringLiteral(" Standing\n"));
    const int expected[] = {31, 3, 4, 32, 0};
    for (int t : expected)
        EXPECT_EQ(lexer.next(), t);
    EXPECT_EQ(lexer.line(), 2);
}

TEST(TextLexer, TrailingCommentReadWithEndOfLine) {
    const QString source = QStringLiteral("a = 1 ; note\r\nb");
    QTextLexer lexer(source);
    EXPECT_EQ(lexer.next(), 3);
    EXPECT_EQ(lexer.next(), 19);
    EXPECT_EQ(lexer.next(), 4);
    EXPECT_EQ(lexer.toInt(), 1);
    // The comment is not seen with the number before it: it is read together with the line end,
    // and the token after that clears it.
    EXPECT_FALSE(lexer.hasComment());
    EXPECT_EQ(lexer.next(), 1);
    EXPECT_TRUE(lexer.hasComment());
    EXPECT_EQ(lexer.comment(), QStringLiteral(" note\r\n"));
    EXPECT_EQ(lexer.next(), 3);
    EXPECT_FALSE(lexer.hasComment());
}

// A line with six equal characters in a row gives no remark, while five are kept. The first line
// that passes wins, and a comment behind a value counts too.
TEST(TextLexer, RemarkSkipsLinesWithLongRuns) {
    struct Case {
        const char *source;
        const char *remark;
    } cases[] = {
        {";-----\n[x]", "-----"},      {";------\n[x]", ""},          {";------\n; Title\n[x]", "Title"},
        {"; a      b\n[x]", ""},       {"; a     b\n[x]", "a     b"}, {"; first\n; second\n[x]", "first"},
        {"k = 1 ; tail\n[x]", "tail"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const QString source = QString::fromLatin1(c.source);
        QTextLexer lexer(source);
        int t;
        // The remark is looked at after the first line end, which the row with k reaches only
        // after three other tokens. The test for 0 keeps the loop finite.
        do
            t = lexer.next();
        while (t != 1 && t != 0);
        EXPECT_EQ(lexer.remark(), QString::fromLatin1(c.remark));
    }
}

TEST(TextLexer, LongTokenIsCutAt512) {
    const QString source = QString(600, QLatin1Char('a')) + QStringLiteral(" 5");
    QTextLexer lexer(source);
    EXPECT_EQ(lexer.next(), 3);
    EXPECT_EQ(lexer.text(), QString(512, QLatin1Char('a')));
    // The other 88 letters are dropped, not returned as a second name.
    EXPECT_EQ(lexer.next(), 4);
    EXPECT_EQ(lexer.text(), QStringLiteral("5"));
}

TEST(TextLexer, StringLineFeedsAndNumbers) {
    const QString source = QStringLiteral("\"a\nb\" 2.5 -3");
    QTextLexer lexer(source);
    EXPECT_EQ(lexer.next(), 6);
    EXPECT_EQ(lexer.text(), QStringLiteral("a\nb"));
    // The line feed inside the quotes counts as a line.
    EXPECT_EQ(lexer.line(), 2);
    EXPECT_EQ(lexer.next(), 5);
    EXPECT_FLOAT_EQ(lexer.toFloat(), 2.5f);
    EXPECT_EQ(lexer.next(), 4);
    EXPECT_EQ(lexer.toInt(), -3);
    EXPECT_EQ(lexer.next(), 0);
    // At the end token the value is 0, not the -3 read before.
    EXPECT_EQ(lexer.toInt(), 0);
}

TEST(TextLexer, UnterminatedStringStaysAtEnd) {
    const QString source = QStringLiteral("x \"abc");
    QTextLexer lexer(source);
    EXPECT_EQ(lexer.next(), 3);
    EXPECT_EQ(lexer.next(), 0);
    // The end token carries the text of the open string once; the next call clears it.
    EXPECT_EQ(lexer.text(), QStringLiteral("abc"));
    EXPECT_EQ(lexer.next(), 0);
    EXPECT_EQ(lexer.text(), QString());
}

TEST(TextLexer, ReadUntilDropsComment) {
    const QString source = QStringLiteral("  my file.def ; c\nx");
    QTextLexer lexer(source);
    QString out;
    // The result is the type of the stop character, which is consumed as well. Spaces around the
    // text stay, and the comment is skipped without being recorded.
    EXPECT_EQ(lexer.readUntil(out, QLatin1Char('\n')), 1);
    EXPECT_EQ(out, QStringLiteral("  my file.def "));
    EXPECT_FALSE(lexer.hasComment());
    EXPECT_EQ(lexer.next(), 3);
    EXPECT_EQ(lexer.text(), QStringLiteral("x"));
    EXPECT_EQ(lexer.line(), 2);
}

TEST(TextLexer, ReadUntilSectionNameAndEnd) {
    const QString source = QStringLiteral("[ Begin Action 200]\nx");
    QTextLexer lexer(source);
    EXPECT_EQ(lexer.next(), 31);
    QString out;
    EXPECT_EQ(lexer.readUntil(out, QLatin1Char(']')), 32);
    EXPECT_EQ(out, QStringLiteral(" Begin Action 200"));
    EXPECT_EQ(lexer.next(), 1);
    EXPECT_EQ(lexer.next(), 3);

    const QString tail = QStringLiteral("abc");
    QTextLexer atEnd(tail);
    // out still holds the section name here, so the result also shows that readUntil replaces its
    // content. Without a stop character it takes the rest of the text and returns 0.
    EXPECT_EQ(atEnd.readUntil(out, QLatin1Char('\n')), 0);
    EXPECT_EQ(out, QStringLiteral("abc"));
}

TEST(TextLexer, SkipLineCountsAlsoAtEnd) {
    const QString source = QStringLiteral("a b c\nd");
    QTextLexer lexer(source);
    EXPECT_EQ(lexer.next(), 3);
    EXPECT_EQ(lexer.skipLine(), 1);
    EXPECT_EQ(lexer.line(), 2);
    EXPECT_EQ(lexer.next(), 3);
    EXPECT_EQ(lexer.text(), QStringLiteral("d"));
    // No line feed follows d, yet the call returns 1 and counts a line, so line() can pass the
    // number of lines in the text.
    EXPECT_EQ(lexer.skipLine(), 1);
    EXPECT_EQ(lexer.line(), 3);
}

TEST(TextLexer, UnicodeLettersAndDigits) {
    const QString source = QString::fromUtf8("héllo \u00B7 ٣");
    const QList<Tok> tokens = lexAll(source);
    // The checks below index up to 2, so a shorter list must stop the test here.
    ASSERT_GE(tokens.size(), 3);
    EXPECT_EQ(tokens[0].type, 3);
    EXPECT_EQ(tokens[0].text, QString::fromUtf8("héllo"));
    EXPECT_EQ(tokens[1].type, 2);
    EXPECT_EQ(tokens[2].type, 4);
}

} // namespace
