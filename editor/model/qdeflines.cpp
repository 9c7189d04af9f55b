/*
 * Parses what may follow a key, passing the current token on through the caller's variable; after
 * a false result the tokens tried are consumed and the last one read stays in token.
 */
#include "editor/model/qdeflines.h"

#include "editor/model/qtextlexer.h"

bool readAssignedInt(QTextLexer &lex, int &token, int &value) {
    token = lex.next();
    if (token != QTextLexer::Equal) return false;
    token = lex.next();
    bool negative = false;
    if (token == QTextLexer::Minus) {
        negative = true;
        token = lex.next();
    }
    if (token != QTextLexer::Integer) return false;
    value = negative ? -lex.toInt() : lex.toInt();
    token = lex.next();
    return true;
}

bool readAssignedText(QTextLexer &lex, int &token, QString &value) {
    token = lex.next();
    if (token != QTextLexer::Equal) return false;
    token = lex.readUntil(value, QLatin1Char('\n'));
    value = value.trimmed();
    return true;
}

void skipRestOfLine(QTextLexer &lex, int &token) {
    while (token != QTextLexer::EndOfLine && token != QTextLexer::End)
        token = lex.next();
    // A single line end is consumed, so a call that starts on one moves one token.
    if (token == QTextLexer::EndOfLine) token = lex.next();
}
