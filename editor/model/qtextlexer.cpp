/*
 * Splits text into tokens with a state machine that reads one character at a time and puts back
 * the one that ends a token. Each next() leaves its text in a fixed buffer, from which text(),
 * toInt() and toFloat() read until the following call. Line ends are tokens, and a run of blank
 * and comment lines after one is folded into it. On the way, the last comment line and a remark
 * are kept for the caller, and skipLine() and readUntil() let it bypass tokenizing.
 */
#include "editor/model/qtextlexer.h"

// Relies on the null that ends a QString's data: reading stops at the first null character.
QTextLexer::QTextLexer(const QString &text) : position(text.constData()) {
    for (int i = 0; i <= MaxToken; ++i) {
        token[i] = QChar(0);
        comment_[i] = QChar(0);
    }
}

QTextLexer::~QTextLexer() = default;

// The position does not move past the terminating null, so further reads keep reporting the end.
QChar QTextLexer::read() {
    QChar c = *position;
    if (c.isNull()) {
        atEnd = true;
        return c;
    }
    ++position;
    return c;
}

// At the end nothing was consumed, so stepping back would deliver the last character twice.
void QTextLexer::unread() {
    if (!atEnd) --position;
}

// Characters beyond MaxToken are dropped but still consumed, so an overlong token is cut and not
// split. The extra array element leaves room for the closing null.
void QTextLexer::store(QChar c) {
    if (tokenLength < MaxToken) token[tokenLength++] = c;
}

namespace {
enum State { Start, Ident, MinusSt, Int, Fraction, Str, Equals, Doubling, Comment, LineEnd };

int singleCharType(QChar c) {
    switch (c.unicode()) {
    case '+':
        return QTextLexer::Plus;
    case '/':
        return QTextLexer::Slash;
    case '%':
        return QTextLexer::Percent;
    case '=':
        return QTextLexer::Equal;
    case ',':
        return QTextLexer::Comma;
    case '(':
        return QTextLexer::LParen;
    case ')':
        return QTextLexer::RParen;
    case '{':
        return QTextLexer::LBrace;
    case '}':
        return QTextLexer::RBrace;
    case '[':
        return QTextLexer::LBracket;
    case ']':
        return QTextLexer::RBracket;
    case ':':
        return QTextLexer::Colon;
    case '~':
        return QTextLexer::Tilde;
    case '$':
        return QTextLexer::Dollar;
    default:
        return QTextLexer::Char;
    }
}
} // namespace

// The comment is reset on each call, so hasComment() speaks only of the comments passed in the
// latest one; the remark lives on across calls.
int QTextLexer::next() {
    tokenLength = 0;
    comment_[0] = QChar(0);
    int commentLength = 0;
    int run = 0, longestRun = 0;
    QChar previous;
    State state = Start;
    // Type of the one-character operator. Its two-character form has the next value in Token, so
    // "<=" gives Less + 1 = LessEqual; reordering the enum would break this.
    int base = 0;
    QChar doubled;

    auto finish = [this](int type) {
        token[tokenLength] = QChar(0);
        return type;
    };

    for (;;) {
        QChar c = read();
        switch (state) {
        case Start:
            if (atEnd) return finish(End);
            if (c.isDigit()) {
                store(c);
                state = Int;
            } else if (c.isLetter()) {
                store(c);
                state = Ident;
            } else if (c == '-') {
                // A minus directly before a digit or point becomes part of the number: "5-3" gives
                // the integers 5 and -3, while "5 - 3" gives a Minus between them.
                store(c);
                state = MinusSt;
            } else if (c == ' ' || c == '\t' || c == '\r') {
            } else if (c == ';') {
                // A comment begun here starts a new remark; one reached from LineEnd leaves an
                // earlier remark in place.
                remark_.clear();
                state = Comment;
            } else if (c == '"') {
                state = Str;
            } else if (c == '.') {
                // A leading zero is added, so ".5" is returned as "0.5".
                store(QLatin1Char('0'));
                store(c);
                state = Fraction;
            } else if (c == '<' || c == '>' || c == '!') {
                store(c);
                base = c == '<' ? Less : c == '>' ? Greater : Not;
                state = Equals;
            } else if (c == '|' || c == '&' || c == '^' || c == '*') {
                store(c);
                base = c == '|' ? Or : c == '&' ? And : c == '^' ? Xor : Star;
                doubled = c;
                state = Doubling;
            } else if (c == '\n') {
                ++line_;
                state = LineEnd;
            } else {
                store(c);
                return finish(singleCharType(c));
            }
            break;
        case Ident:
            if (!atEnd && (c.isLetter() || c.isDigit() || c == '.' || c == '_')) {
                store(c);
            } else {
                unread();
                return finish(Identifier);
            }
            break;
        case MinusSt:
            if (!atEnd && c == '.') {
                store(QLatin1Char('0'));
                store(c);
                state = Fraction;
            } else if (!atEnd && c.isDigit()) {
                store(c);
                state = Int;
            } else {
                unread();
                return finish(Minus);
            }
            break;
        case Int:
            if (!atEnd && c.isDigit()) {
                store(c);
            } else if (!atEnd && c == '.') {
                store(c);
                state = Fraction;
            } else {
                unread();
                return finish(Integer);
            }
            break;
        // A second point ends the number: "1.2.3" gives "1.2" and then "0.3".
        case Fraction:
            if (!atEnd && c.isDigit()) {
                store(c);
            } else {
                unread();
                return finish(Float);
            }
            break;
        case Str:
            // A string without its closing quote runs to the end of the text and is reported as
            // End, not String.
            if (atEnd) return finish(End);
            if (c == '"') return finish(String);
            store(c);
            if (c == '\n') ++line_;
            break;
        case Equals:
            if (!atEnd && c == '=') {
                store(c);
                return finish(base + 1);
            }
            unread();
            return finish(base);
        case Doubling:
            if (!atEnd && c == doubled) {
                store(c);
                return finish(base + 1);
            }
            unread();
            return finish(base);
        case Comment:
            if (atEnd) {
                comment_[commentLength] = QChar(0);
                return finish(End);
            }
            // Measures the longest run of equal characters, so that ruler lines can be told from
            // words.
            if (commentLength > 0 || run > 0) {
                if (c == previous) {
                    ++run;
                } else {
                    if (run > longestRun) longestRun = run;
                    run = 1;
                }
            } else {
                run = 1;
            }
            previous = c;
            if (commentLength < MaxToken) comment_[commentLength++] = c;
            if (c == '\n') {
                ++line_;
                comment_[commentLength] = QChar(0);
                if (run > longestRun) longestRun = run;
                // The first line without a run of six or more equal characters becomes the remark:
                // "; ------" is passed over and "; Idle" is kept.
                if (remark_.isEmpty() && longestRun < 6) remark_ = QString(comment_, commentLength);
                commentLength = 0;
                run = longestRun = 0;
                state = LineEnd;
            }
            break;
        case LineEnd:
            // Text that ends after a line feed still gives EndOfLine first; the next call gives
            // End.
            if (atEnd) return finish(EndOfLine);
            if (c == '\n') {
                ++line_;
                // A blank line cuts the remark off from what follows, so only comments after the
                // last blank line can supply it.
                remark_.clear();
            } else if (c == ';') {
                state = Comment;
            } else if (c == ' ' || c == '\t' || c == '\r') {
            } else {
                unread();
                return finish(EndOfLine);
            }
            break;
        }
    }
}

// Since the line feed is consumed here, the next token comes from the following line without an
// EndOfLine for this one.
int QTextLexer::skipLine() {
    remark_.clear();
    for (;;) {
        QChar c = read();
        if (atEnd || c == '\n') break;
    }
    ++line_;
    return 1;
}

int QTextLexer::readUntil(QString &out, QChar stop) {
    remark_.clear();
    out.clear();
    out.reserve(1024);
    QChar c;
    for (;;) {
        c = read();
        if (atEnd || c == stop || c == ';') break;
        out.append(c);
        if (c == '\n') ++line_;
    }
    out.squeeze();
    // Puts the stop character back so that next() reports it. With a line feed as stop, "a b ;
    // note" gives "a b " in out, the comment is skipped, and the result is EndOfLine.
    unread();
    if (!atEnd && c == ';') {
        remark_.clear();
        for (;;) {
            c = read();
            if (atEnd || c == stop) break;
            if (c == '\n') ++line_;
        }
        unread();
    }
    return next();
}

QString QTextLexer::text() const {
    int n = 0;
    while (n < MaxToken && !token[n].isNull())
        ++n;
    return QString(token, n);
}

// Text that is no integer or does not fit gives 0, so check the token type to tell it from a real
// zero.
int QTextLexer::toInt() const {
    bool ok = false;
    int v = text().toInt(&ok, 10);
    return ok ? v : 0;
}

float QTextLexer::toFloat() const {
    bool ok = false;
    float v = text().toFloat(&ok);
    return ok ? v : 0.0f;
}

// The text after the semicolon, with its line feed if that fitted in the buffer.
QString QTextLexer::comment() const {
    int n = 0;
    while (n < MaxToken && !comment_[n].isNull())
        ++n;
    return QString(comment_, n);
}
