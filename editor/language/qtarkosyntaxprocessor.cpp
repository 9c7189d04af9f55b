// The engine-language processor: lexer, headers, the frame of each line, fold
// levels. The section rules and the value checks are in qtarkosyntaxrules.cpp.
#include "editor/language/qtarkosyntaxprocessor.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <climits>

namespace {

// Only space and tab count as blank here, so a line break or the closing null still reaches the
// lexer as a character and can end the line.
bool isBlankChar(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Stands in for a missing definition: every name is unknown.
QTarkoSyntaxProperties *emptyDefinition() {
    // A function-local static is built once, on first use, and shared by every processor that was
    // given no definition. It must therefore stay empty.
    static QTarkoSyntaxProperties empty;
    return &empty;
}

} // namespace

// The base class receives `definition` exactly as passed, null included. The member of the same
// name is never null, because emptyDefinition() replaces a null argument, so code using the member
// needs no null test.
QTarkoSyntaxProcessor::QTarkoSyntaxProcessor(QTextDocument *document, QTarkoSyntaxProperties *definition,
                                             bool showErrors)
    : QSyntaxProcessor(document, EngineLanguage, definition),
      definition(definition ? definition : emptyDefinition()), showErrors(showErrors) {
    tokenText[0] = QChar(0);
}

QTarkoSyntaxProcessor::~QTarkoSyntaxProcessor() = default;

// The number itself is ignored. Any change of version sends the whole document through
// highlightBlock() again.
void QTarkoSyntaxProcessor::versionChanged(quint32) {
    rehighlight();
}

// ------------------------------------------------------------------ lexer

void QTarkoSyntaxProcessor::resetLexer(const QString &text) {
    // Both pointers point into the buffer of `text`, so that string must stay alive and unmodified
    // for as long as tokens are read from it.
    lineStart = cursor = text.constData();
    column = 0;
    atEnd = false;
}

void QTarkoSyntaxProcessor::storeChar(QChar c) {
    // Characters past the limit are dropped from the text, but scanning goes on, so the token's
    // start and length still cover the whole word on the line. nextToken() writes a null after the
    // last stored character, so the array needs one place more than MaxTokenText.
    if (tokenTextLength < MaxTokenText) tokenText[tokenTextLength++] = c;
}

// Returns a copy, which stays valid after advance() overwrites the buffer. recogniseHeader()
// depends on this when it keeps the first word while reading on.
QString QTarkoSyntaxProcessor::tokenString() const {
    return QString(tokenText, tokenTextLength);
}

// Chooses the token's kind from its first non-blank character, then reads on until a character
// does not fit and hands that one back with unreadChar(). A character that fits no rule becomes
// Other, so bad input still yields a token and the callers decide how to report it.
QTarkoSyntaxProcessor::Token QTarkoSyntaxProcessor::nextToken() {
    Token t;
    tokenTextLength = 0;
    QChar c = readChar();
    while (isBlankChar(c))
        c = readChar();
    // `column` already stands behind the character just read, hence the minus one: a token at the
    // very start of the line is seen with column 1 and starts at 0. At the end of the text there
    // is no character to step back over.
    t.start = atEnd ? column : column - 1;

    auto digits = [&]() {
        for (;;) {
            const QChar d = readChar();
            if (d.isDigit()) {
                storeChar(d);
            } else {
                unreadChar();
                return;
            }
        }
    };
    // Integer digits after the first, then an optional fraction.
    auto number = [&]() -> quint32 {
        for (;;) {
            const QChar d = readChar();
            if (d.isDigit()) {
                storeChar(d);
            } else if (d == QLatin1Char('.')) {
                // The point alone makes the number a Decimal, since digits() may find nothing:
                // "12.5" and "12." are both Decimal, while "12" is an Integer.
                storeChar(d);
                digits();
                return Decimal;
            } else {
                unreadChar();
                return Integer;
            }
        }
    };
    // Tries the longer operator first. "<=" gives LessEqual with both characters stored, whereas
    // in "<5" the 5 is put back and Less is returned.
    auto twoChar = [&](QChar second, quint32 one, quint32 two) -> quint32 {
        const QChar d = readChar();
        if (d == second) {
            storeChar(d);
            return two;
        }
        unreadChar();
        return one;
    };
    // Brackets are recorded while lexing, so they are collected even from text that the rules
    // reject, but not from inside strings or comments. `closing` is 0 for an opening bracket and 1
    // for a closing one; braces are not recorded.
    auto bracket = [&](quint32 closing) {
        QTextBracket b;
        b.closing = closing;
        b.character = c;
        b.column = t.start;
        brackets.append(b);
    };

    if (c.isNull() || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
        t.type = End;
    } else if (c.isDigit()) {
        storeChar(c);
        t.type = number();
    } else if (c.isLetter()) {
        storeChar(c);
        for (;;) {
            // Points and underscores belong to a name, so "en.info" arrives as one Identifier.
            // With digitsInNames off, "x12" is split into the Identifier "x" and the Integer "12".
            const QChar d = readChar();
            if (d.isLetter() || (digitsInNames && d.isDigit()) || d == QLatin1Char('.') ||
                d == QLatin1Char('_')) {
                storeChar(d);
            } else {
                unreadChar();
                break;
            }
        }
        t.type = Identifier;
    } else if (c == QLatin1Char(';')) {
        for (;;) {
            const QChar d = readChar();
            if (d.isNull()) break;
            if (d == QLatin1Char('\n')) {
                unreadChar();
                break;
            }
        }
        // A comment is painted here and returned as End, so the rules see the line finish before
        // it and need no case for comments.
        t.type = End;
        t.length = column - t.start;
        setFormat(t.start, t.length, role(QTextFormatSet::Comment));
        tokenText[0] = QChar(0);
        digitsInNames = true;
        return t;
    } else if (c == QLatin1Char('-') && !operatorMinus) {
        // Outside operator position a minus joins the digits that directly follow it: "-5" is one
        // Integer, but "- 5" is a Minus and then an Integer. When operatorMinus is set this branch
        // is skipped, and "-5" gives Minus and 5.
        const QChar d = readChar();
        if (d.isDigit()) {
            storeChar(c);
            storeChar(d);
            t.type = number();
        } else if (d == QLatin1Char('.')) {
            // The missing zero is added to the text, so "-.5" is stored as "-0.5". The token's
            // length is still taken from the line and stays 3.
            storeChar(c);
            storeChar(QLatin1Char('0'));
            storeChar(d);
            digits();
            t.type = Decimal;
        } else {
            unreadChar();
            storeChar(c);
            t.type = Minus;
        }
    } else if (c == QLatin1Char('"')) {
        t.type = String;
        for (;;) {
            // A backslash is dropped and the character after it is stored as it is, so an escaped
            // quote does not close the string. The quotes are not stored, though the token's
            // length includes them.
            QChar d = readChar();
            if (d == QLatin1Char('\\'))
                d = readChar();
            else if (d == QLatin1Char('"'))
                break;
            // A string that is not closed on its line comes back as End instead of String, so a
            // rule that expects a string fails on it.
            if (d.isNull() || d == QLatin1Char('\n') || d == QLatin1Char('\r')) {
                t.type = End;
                break;
            }
            storeChar(d);
        }
    } else if (c == QLatin1Char('.')) {
        // As with the negative form, ".5" is stored as "0.5".
        storeChar(QLatin1Char('0'));
        storeChar(c);
        digits();
        t.type = Decimal;
    } else {
        storeChar(c);
        switch (c.unicode()) {
        case '<':
            t.type = twoChar(QLatin1Char('='), Less, LessEqual);
            break;
        case '>':
            t.type = twoChar(QLatin1Char('='), Greater, GreaterEqual);
            break;
        case '!':
            t.type = twoChar(QLatin1Char('='), Not, NotEqual);
            break;
        case '*':
            t.type = twoChar(c, Star, Power);
            break;
        case '&':
            t.type = twoChar(c, And, LogAnd);
            break;
        case '|':
            t.type = twoChar(c, Or, LogOr);
            break;
        case '^':
            t.type = twoChar(c, Xor, LogXor);
            break;
        case '+':
            t.type = Plus;
            break;
        case '-':
            t.type = Minus;
            break;
        case '/':
            t.type = Slash;
            break;
        case '%':
            t.type = Percent;
            break;
        case '=':
            t.type = Equal;
            break;
        case ',':
            t.type = Comma;
            break;
        case '(':
            t.type = LParen;
            bracket(0);
            break;
        case ')':
            t.type = RParen;
            bracket(1);
            break;
        case '{':
            t.type = LBrace;
            break;
        case '}':
            t.type = RBrace;
            break;
        case '[':
            t.type = LBracket;
            bracket(0);
            break;
        case ']':
            t.type = RBracket;
            bracket(1);
            break;
        case ':':
            t.type = Colon;
            break;
        case '~':
            t.type = Tilde;
            break;
        case '$':
            t.type = Dollar;
            break;
        default:
            t.type = Other;
            break;
        }
    }
    t.length = column - t.start;
    tokenText[tokenTextLength] = QChar(0);
    // The flag holds for one token only. A caller that wants digits kept out of a name must clear
    // it before each such token is read.
    digitsInNames = true;
    return t;
}

// ------------------------------------------------------------------ problems

const QTextCharFormat &QTarkoSyntaxProcessor::role(int r) const {
    return textFormatSet()->format(r);
}

// `end` is exclusive: a start of 4 and a length of 3 give the range 4 to 7.
void QTarkoSyntaxProcessor::addProblem(quint32 kind, const QString &message, qint32 start, qint32 length) {
    QTextProblem p;
    p.kind = kind;
    p.start = start;
    p.end = start + length;
    p.message = message;
    problems.append(p);
}

// Covers the current token, so it must be called before advance() moves on.
void QTarkoSyntaxProcessor::markError(QTextCharFormat &format, const QString &message) {
    markErrorAt(format, message, token.start, token.length);
}

void QTarkoSyntaxProcessor::markErrorAt(QTextCharFormat &format, const QString &message, qint32 start,
                                        qint32 length) {
    // With errors switched off neither the format nor the problem list changes. Otherwise only the
    // caller's format object is altered, and nothing shows on the line until the caller passes it
    // to setFormat().
    if (!showErrors) return;
    format.setUnderlineColor(Qt::red);
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    addProblem(QTextProblem::Error, message, start, length);
}

// Unlike errors, warnings and notices are recorded whatever showErrors says.
void QTarkoSyntaxProcessor::markWarning(QTextCharFormat &format, const QString &message, qint32 start,
                                        qint32 length) {
    format.setUnderlineColor(QColor(255, 127, 0));
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    addProblem(QTextProblem::Warning, message, start, length);
}

void QTarkoSyntaxProcessor::markNotice(QTextCharFormat &format, const QString &message, qint32 start,
                                       qint32 length) {
    format.setUnderlineColor(QColor(255, 255, 0));
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    addProblem(QTextProblem::Notice, message, start, length);
}

bool QTarkoSyntaxProcessor::expect(quint32 type, const QTextCharFormat *format) {
    // A line given up for nesting too deep reports nothing more.
    if (nestingExceeded) return false;
    // On a match the token is painted, if a format was given, and consumed.
    if (token.type == type) {
        if (format) setFormat(token.start, token.length, *format);
        advance();
        return true;
    }
    QTextCharFormat error;
    markError(error, tr("Unexpected token '%1'").arg(tokenString()));
    // A wrong token is consumed too, so a caller that carries on after a failure still makes
    // progress. End is left in place, as there is nothing to paint and the loops that read up to
    // it must still find it.
    if (token.type != End) {
        setFormat(token.start, token.length, error);
        advance();
    }
    return false;
}

// Handles a minus that the lexer returned separately, as in "- 5" or while operatorMinus is set. A
// minus already joined to its digits passes straight to expect(). The result tells only whether
// the number itself was found.
bool QTarkoSyntaxProcessor::expectSignedNumber(quint32 type) {
    if (token.type == Minus) {
        setFormat(token.start, token.length, role(QTextFormatSet::Number));
        advance();
    }
    return expect(type, &role(QTextFormatSet::Number));
}

// ------------------------------------------------------------------ lines

bool QTarkoSyntaxProcessor::restIsBlank() const {
    // Looks from behind the current token without moving the cursor. A comment counts as not
    // blank.
    for (const QChar *p = cursor; !p->isNull(); ++p)
        if (!isBlankChar(*p)) return false;
    return true;
}

// Reads ahead without consuming anything and returns an empty string when the next non-blank
// character is not a letter. Digits after the first letter are accepted whatever digitsInNames
// says.
QString QTarkoSyntaxProcessor::peekWord() const {
    const QChar *p = cursor;
    while (isBlankChar(*p))
        ++p;
    if (!p->isLetter()) return QString();
    const QChar *start = p;
    while (p->isLetterOrNumber() || *p == QLatin1Char('.') || *p == QLatin1Char('_'))
        ++p;
    return QString(start, int(p - start));
}

// Tells whether the current line belongs to the end of a section: a header line does, and so does
// a comment line when the next line that is neither blank nor a comment is a header. `nextIsState`
// then tells whether that header's word is exactly "state", so "[Statedef 200]" gives false. Blank
// lines and ordinary lines answer false.
bool QTarkoSyntaxProcessor::isSectionEnd(bool &nextIsState) {
    nextIsState = false;
    // The first character of a line that is not blank, null for a blank line.
    auto firstChar = [](const QString &line, int *at) -> QChar {
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
                c != QLatin1Char('\n')) {
                if (at) *at = i;
                return c;
            }
        }
        return QChar(0);
    };
    QTextBlock block = currentBlock();
    const QChar first = firstChar(block.text(), nullptr);
    if (first != QLatin1Char('[') && first != QLatin1Char(';')) return false;
    // A header line answers for itself.
    auto header = [&nextIsState](const QString &line, int at) {
        int end = at + 1;
        while (end < line.size() && line.at(end).isLetter())
            ++end;
        nextIsState =
            line.midRef(at + 1, end - at - 1).compare(QLatin1String("state"), Qt::CaseInsensitive) == 0;
        return true;
    };
    if (first == QLatin1Char('[')) return header(block.text(), block.text().indexOf(QLatin1Char('[')));

    // A comment line answers as the first line after its run of comment and
    // blank lines does: every comment line of the run has the same answer, so
    // the run is looked through once, not once a line.
    const int number = block.blockNumber();
    // The stored answer serves only the lines of its own run, and only while the contents revision
    // is unchanged. With comments on blocks 10 to 12 and a header on 13, the scan from 10 stores
    // the range 10 up to but not including 13, so 11 and 12 need no scan.
    if (lookahead.revision == contentsRevision() && number >= lookahead.from && number < lookahead.to) {
        nextIsState = lookahead.nextIsState;
        return lookahead.sectionEnd;
    }
    bool sectionEnd = false;
    for (block = block.next(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        int at = 0;
        const QChar c = firstChar(line, &at);
        if (c.isNull() || c == QLatin1Char(';')) continue;
        sectionEnd = c == QLatin1Char('[') && header(line, at);
        break;
    }
    // A run that reaches the end of the document has no line to stop at, so its range is left open
    // upwards and its answer is false.
    lookahead = Lookahead{.revision = contentsRevision(),
                          .from = number,
                          .to = block.isValid() ? block.blockNumber() : INT_MAX,
                          .sectionEnd = sectionEnd,
                          .nextIsState = nextIsState};
    return sectionEnd;
}

// Called with the token on the first word after the opening bracket. Success is shown only by a
// block state other than 0; a word or argument that fits nothing leaves it at 0, which
// highlightBlock() reports as an invalid group. Each branch stops on the closing bracket, on End,
// or on the last token it accepts.
void QTarkoSyntaxProcessor::recogniseHeader(QTextCharFormat &headerFormat) {
    const QString word = tokenString();
    auto readToBracket = [&]() {
        do
            advance();
        while (token.type != RBracket && token.type != End);
    };

    if (sameWord(word, "begin")) {
        advance();
        // All parts must be present: "[Begin Action 5]" sets the state, while a missing or
        // non-integer number leaves it at 0.
        if (token.type == Identifier && sameWord(tokenString(), "action")) {
            advance();
            if (token.type == Integer) setCurrentBlockState(BeginAction);
        }
    } else if (sameWord(word, "statedef")) {
        advance();
        if (token.type == Integer) {
            setCurrentBlockState(Statedef);
            advance();
            // After the number only a comma or the closing bracket may follow, as in "[Statedef
            // 200, 1]". What comes after that is skipped unchecked, and the section is recognised
            // even when the error is marked.
            if (token.type != Comma && token.type != RBracket) markError(headerFormat, tr("Wrong StateDef"));
            while (token.type != RBracket && token.type != End)
                advance();
        }
    } else if (sameWord(word, "state")) {
        setCurrentBlockState(StateSection);
        // The character behind the word must be fetched before readToBracket() replaces the token.
        // In "[State 200, 1]" the word ends at column 6, where the space stands; a tab there does
        // not count as a space.
        const QChar after = lineStart[token.end()];
        readToBracket();
        if (token.type != RBracket) markErrorAt(headerFormat, tr("Wrong State"), 0, token.length);
        if (after != QLatin1Char(' '))
            markErrorAt(headerFormat, tr("Space required after State"), 0, token.length);
    } else if (sameWord(word, "command")) {
        setCurrentBlockState(Command);
    } else if (sameWord(word, "data")) {
        setCurrentBlockState(Data);
    } else if (sameWord(word, "size")) {
        setCurrentBlockState(Size);
    } else if (sameWord(word, "velocity")) {
        setCurrentBlockState(Velocity);
    } else if (sameWord(word, "movement")) {
        setCurrentBlockState(Movement);
    } else if (sameWord(word, "palette")) {
        advance();
        if (token.type == Identifier && sameWord(tokenString(), "keymap"))
            setCurrentBlockState(PaletteKeymap);
    } else if (sameWord(word, "bg")) {
        setCurrentBlockState(BG);
        readToBracket();
    } else if (sameWord(word, "bgctrldef")) {
        setCurrentBlockState(BGCtrlDef);
        readToBracket();
    } else if (sameWord(word, "bgctrl")) {
        setCurrentBlockState(BGCtrl);
        readToBracket();
    } else if (sameWord(word, "camera")) {
        setCurrentBlockState(Camera);
    } else if (sameWord(word, "playerinfo")) {
        setCurrentBlockState(PlayerInfo);
    } else if (sameWord(word, "bound")) {
        setCurrentBlockState(Bound);
    } else if (sameWord(word, "scaling")) {
        setCurrentBlockState(Scaling);
    } else if (sameWord(word, "shadow")) {
        setCurrentBlockState(Shadow);
    } else if (sameWord(word, "reflection")) {
        setCurrentBlockState(Reflection);
    } else if (sameWord(word, "scene")) {
        setCurrentBlockState(Scene);
        // Takes up to two tokens after the word. highlightBlock() then steps once more and must
        // meet the closing bracket, so a third token makes the group invalid.
        for (int i = 0; i < 2; ++i) {
            advance();
            if (token.type == RBracket || token.type == End) break;
        }
    } else {
        // Words of definition files may carry a two-letter language prefix.
        static const QRegularExpression prefixed(
            QRegularExpression::anchoredPattern(QStringLiteral("(?:[a-z]{2,2}\\.)?([^.]+)")),
            QRegularExpression::CaseInsensitiveOption);
        // "en.info" and "info" both capture "info". A word with any other point in it, such as
        // "data.x", does not match and leaves the state at 0.
        const QRegularExpressionMatch m = prefixed.match(word);
        if (!m.hasMatch()) return;
        const QString name = m.captured(1);
        static const struct {
            const char *word;
            int state;
        } words[] = {{.word = "quotes", .state = Quotes},
                     {.word = "info", .state = Info},
                     {.word = "files", .state = Files},
                     {.word = "arcade", .state = Arcade},
                     {.word = "remap", .state = Remap},
                     {.word = "defaults", .state = Defaults},
                     {.word = "stageinfo", .state = StageInfo},
                     {.word = "music", .state = Music},
                     {.word = "bgdef", .state = BGDef},
                     {.word = "scenedef", .state = SceneDef},
                     {.word = "def", .state = Def}};
        for (const auto &w : words)
            if (sameWord(name, w.word)) {
                setCurrentBlockState(w.state);
                return;
            }
        if (sameWord(name, "fnt")) {
            advance();
            // The word alone is not enough: without "v2" the state stays 0 and the header is
            // invalid.
            if (token.type == Identifier && sameWord(tokenString(), "v2")) setCurrentBlockState(FntV2);
        }
    }
}

// Processes one line in three steps: the header or section rules consume tokens, leftovers are
// reported, and the results and fold level are stored in the block's data. An empty line skips the
// lexer but still gets its state and level.
void QTarkoSyntaxProcessor::highlightBlock(const QString &text) {
    QTextEditorBlockData *data = currentBlockData();
    // Zero means that nothing has been decided for this line yet. It serves as the failure sign
    // for headers and as the cue to inherit the previous state further down.
    setCurrentBlockState(0);
    brackets.clear();
    problems.clear();
    // The lexer's flags must be reset before the first advance(), or a setting left over from
    // another line would change how this one is split.
    operatorMinus = false;
    digitsInNames = true;
    nesting = 0;
    nestingExceeded = false;
    bool header = false;

    if (!text.isEmpty()) {
        resetLexer(text);
        advance();
        if (token.type == LBracket) {
            header = true;
            const qint32 open = token.start;
            // A copy of the shared format, so that error underlines can be added to this header
            // alone. It is painted once, after all checks are done.
            QTextCharFormat headerFormat = role(QTextFormatSet::Block);
            advance();
            if (token.type == Identifier) {
                recogniseHeader(headerFormat);
                // Steps from the last accepted token to what should be the closing bracket. For
                // "[Data]" that is the bracket; for "[Data x]" it is x, and the group is invalid.
                if (token.type != RBracket && token.type != End) advance();
            }
            if (token.type != RBracket || currentBlockState() == 0)
                markError(headerFormat, tr("Invalid group"));
            setFormat(open, token.end() - open, headerFormat);
            advance();
        } else {
            const int previous = previousBlockState();
            // A "type" line directly after a line in the Statedef state is an ordinary line of
            // that section; elsewhere it selects a controller type.
            if (token.type != End && sameWord(tokenString(), "type") && previous != Statedef)
                controllerTypeLine(previous);
            else if (token.type != End)
                sectionLine(previous);
        }
        // Line-end check: whatever the rules left is reported as one range.
        if (token.type != End) {
            // The leftover tokens are merged into a single problem from the first start to the
            // last end. A trailing comment is not included, because the lexer returns it as End.
            const qint32 start = token.start;
            qint32 end = token.end();
            while (token.type != End) {
                end = token.end();
                advance();
            }
            QTextCharFormat error;
            markErrorAt(error, tr("Syntax error - code ends before line"), start, end - start);
            setFormat(start, end - start, error);
        }
    }

    data->brackets = brackets;
    data->problems = problems;
    brackets.clear();
    problems.clear();
    // Lines that set no state carry on the section of the line before. This also applies to an
    // invalid header, so the lines below it are still read by the rules of the preceding section.
    if (currentBlockState() == 0) setCurrentBlockState(previousBlockState());

    bool nextIsState = false;
    const bool sectionEnd = isSectionEnd(nextIsState);
    const QTextBlock previousBlock = currentBlock().previous();
    qint32 level = 0;
    if (previousBlock.isValid()) {
        // A previous block without data of this type counts as level 0, neither header nor section
        // end.
        const auto *p = dynamic_cast<const QTextEditorBlockData *>(previousBlock.userData());
        const qint32 L = p ? p->level : 0;
        const bool PH = p && p->header;
        const bool PE = p && p->sectionEnd;
        // Read after the inheritance above, so for a comment line this is the section that is
        // about to close.
        const int S = currentBlockState();
        // The order of the tests matters. The first comment line above a header already takes the
        // header's level, and the rest of the run and the header keep it through PE. From a
        // controller's body at level 2, a comment before another "[State ...]" goes to 1 and
        // before any other header to 0; from a plain section at level 1 it stays at 1 or goes to
        // 0. The line after a header is one deeper than the header.
        if (header && !PE)
            level = L - 1;
        else if (PH)
            level = L + 1;
        else if (!sectionEnd || PE)
            level = L;
        else if (S == StateSection || (S >= FirstStateController && S < FirstBgType))
            level = nextIsState ? L - 1 : L - 2;
        else
            level = nextIsState ? L : L - 1;
    }
    // The next line's level is computed from these three values, so they must be stored for each
    // line, including empty ones.
    data->header = header;
    data->sectionEnd = sectionEnd;
    data->level = level;
}

#include "moc_qtarkosyntaxprocessor.cpp"
