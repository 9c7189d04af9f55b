// The engine-language checker: parameter lines against the tables of the
// syntax description, values by type, trigger expressions, triggers with their
// arguments and constants, and the key lists of input commands. Nothing is
// evaluated; expressions are only parsed.
#include "editor/language/qtarkosyntaxprocessor.h"

namespace {

// The six operators that checkTriggerArguments takes where a comparison is due.
bool isComparison(quint32 type) {
    using T = QTarkoSyntaxProcessor;
    return type == T::Equal || type == T::NotEqual || type == T::Less || type == T::LessEqual ||
           type == T::Greater || type == T::GreaterEqual;
}

} // namespace

bool QTarkoSyntaxProcessor::matches(const QString &pattern, const QString &text, bool caseSensitive) {
    // The prefix keeps the two case modes of one pattern apart in the cache; without it, whichever
    // was compiled first would answer for both. Anchoring makes the whole text have to match, not
    // just a part of it.
    const QString key = (caseSensitive ? QStringLiteral("s:") : QStringLiteral("i:")) + pattern;
    auto it = patterns.find(key);
    if (it == patterns.end())
        it = patterns.insert(key,
                             QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                                caseSensitive ? QRegularExpression::NoPatternOption
                                                              : QRegularExpression::CaseInsensitiveOption));
    return it->match(text).hasMatch();
}

// Leaves End as the current token, which stops the loops of the callers as well, so nothing after
// the point of failure is reported.
void QTarkoSyntaxProcessor::consumeRest() {
    while (token.type != End)
        advance();
}

// ------------------------------------------------------------------ parameters

void QTarkoSyntaxProcessor::checkParameter(const QSyntaxParamTable &table, const QString &section) {
    // Start, end and text are taken before expect moves past the name. For a name with an index,
    // matchName later moves end to behind the closing parenthesis, so "var(12)" is marked as one
    // piece.
    const qint32 start = token.start;
    qint32 end = token.end();
    const QString text = tokenString();
    expect(Identifier, nullptr);
    const QSyntaxParam *param = nullptr;
    for (auto it = table.begin(); it != table.end(); ++it)
        if (matchName(text, it.key(), it.value(), end, false)) {
            param = &it.value();
            break;
        }
    // A problem already in the list, such as one from the index expression, leads here too even if
    // the name was found; the value is then left unchecked.
    if (!param || !problems.isEmpty()) {
        QTextCharFormat error;
        markErrorAt(error, tr("Unknown parameter '%1' for the '%2' controller").arg(text, section), start,
                    end - start);
        setFormat(start, end - start, error);
        consumeRest();
        return;
    }
    if (version_ < param->minVersion) {
        QTextCharFormat error;
        markErrorAt(error, tr("Parameter invalid for the T.A.R.K.O. version of the current project"), start,
                    end - start);
        setFormat(start, end - start, error);
        return;
    }
    QTextCharFormat keyword = role(QTextFormatSet::Keyword);
    // The warning starts with the deprecating version itself, and the value is still checked,
    // unlike after the two errors above.
    if (!param->deprecatedText.isEmpty() && param->deprecatedVersion <= version_)
        markWarning(keyword, tr("Parameter deprecated in the T.A.R.K.O %1").arg(param->deprecatedText), start,
                    end - start);
    setFormat(start, end - start, keyword);
    checkValue(*param);
}

bool QTarkoSyntaxProcessor::matchName(const QString &text, const QString &name, const QSyntaxParam &param,
                                      qint32 &end, bool inExpression) {
    switch (param.format) {
    case QSyntaxParam::Plain:
        return text.compare(name, Qt::CaseInsensitive) == 0;
    case QSyntaxParam::IdExp:
        // Tokens are consumed only once the name fits, so a table entry that does not match leaves
        // the position untouched for the next one.
        if (token.type != LParen || text.compare(name, Qt::CaseInsensitive) != 0) return false;
        advance();
        // expression() clears operatorMinus when it ends. Called from inside another expression,
        // it would switch the flag off for the rest of the outer one, hence the nested form there.
        if (inExpression)
            nestedExpression();
        else
            expression();
        end = token.end();
        expect(RParen, nullptr);
        return true;
    case QSyntaxParam::RegExp:
        return matches(param.pattern, text, false);
    default:
        return false;
    }
}

void QTarkoSyntaxProcessor::requireValues(int n) {
    // The nesting error has already been recorded and the line consumed; going on would drop that
    // error from the list.
    if (nestingExceeded) return;
    // Problems found since the value began are replaced by the single notice. Those from before
    // problemMark stay, and qMin keeps resize from ever adding empty entries.
    problems.resize(qMin(problems.size(), problemMark));
    // The token that stands where the comma or value was due is included in the marked range,
    // except at the line's end. For two integers given as "10 20" the notice covers both numbers.
    const qint32 end = token.start + (token.type != End ? token.length : 0);
    QTextCharFormat notice;
    markNotice(notice, tr("This parameter requires %n value(s)", nullptr, n), valueStart, end - valueStart);
    setFormat(valueStart, end - valueStart, notice);
    consumeRest();
}

void QTarkoSyntaxProcessor::wordRule(const QString &pattern) {
    QTextCharFormat format;
    // The word is lowered and then matched with case, so patterns have to be written in lower
    // case.
    const QString word = tokenString().toLower();
    if (matches(pattern, word, true))
        format = role(QTextFormatSet::Value);
    else
        markError(format, tr("Unknown parameter value '%1'").arg(word));
    expect(Identifier, &format);
}

void QTarkoSyntaxProcessor::checkValue(const QSyntaxParam &param) {
    const quint32 type = param.type;
    // Has to be set before expect reads on past the "=", because that already fetches the value's
    // first token. The string types differ since a word of the pattern may stand right before
    // their expression.
    digitsInNames =
        !(type == QSyntaxParam::StrExp || type == QSyntaxParam::StrExp2 || type == QSyntaxParam::StrExp2Nil);
    expect(Equal, nullptr);
    // Both marks are taken after the "=", so a problem with the sign itself survives
    // requireValues.
    problemMark = problems.size();
    valueStart = token.start;

    const QTextCharFormat &number = role(QTextFormatSet::Number);
    auto num = [&] { expect(Integer, &number); };
    auto numf = [&] { expect(token.type == Decimal ? Decimal : Integer, &number); };
    // The separator before value n of a list of `count`: false stops the value.
    auto sep = [&](int count) {
        // The count is the length of the whole list, for the notice, not the place of the next
        // value. A comma with nothing behind it counts as a missing value: "10," for two integers
        // gives the notice for 2. After a false the line has been consumed.
        if (nestingExceeded) return false;
        if (token.type != Comma) {
            requireValues(count);
            return false;
        }
        advance();
        if (token.type == End) {
            requireValues(count);
            return false;
        }
        return true;
    };
    // A missing comma is fine here, but once a comma is read the value behind it is required.
    auto opt = [&] {
        if (token.type != Comma) return false;
        advance();
        return true;
    };
    // Relies on the sign and the digit coming as one Integer token, which needs operatorMinus to
    // be off when the value's first token is read.
    auto minusOneAlone = [&] {
        return token.type == Integer && tokenString() == QLatin1String("-1") && restIsBlank();
    };

    switch (type) {
    case QSyntaxParam::Int:
        num();
        break;
    case QSyntaxParam::Int2:
        num();
        if (sep(2)) num();
        break;
    case QSyntaxParam::Int3:
        num();
        if (sep(3)) {
            num();
            if (sep(3)) num();
        }
        break;
    case QSyntaxParam::IntN:
        num();
        // The pattern holds a number here, not a regular expression. Text that is no number
        // converts to 0, so just one integer is read; from 2 upwards a second is optional.
        if (token.type == Comma && param.pattern.toInt() >= 2) {
            advance();
            num();
        }
        break;
    case QSyntaxParam::IntFloat3:
        num();
        if (sep(4)) {
            numf();
            if (sep(4)) {
                numf();
                if (sep(4)) numf();
            }
        }
        break;
    case QSyntaxParam::IntFloat3Opt:
        num();
        if (opt()) {
            numf();
            if (opt()) {
                numf();
                if (opt()) numf();
            }
        }
        break;
    case QSyntaxParam::Float:
        numf();
        break;
    case QSyntaxParam::Float2:
        numf();
        if (sep(2)) numf();
        break;
    case QSyntaxParam::Float2Opt:
        numf();
        if (opt()) numf();
        break;
    case QSyntaxParam::Float3:
        numf();
        if (sep(3)) {
            numf();
            if (sep(3)) numf();
        }
        break;
    case QSyntaxParam::Exp:
        expression();
        break;
    case QSyntaxParam::Exp2:
        expression();
        if (sep(2)) expression();
        break;
    case QSyntaxParam::Exp2Value:
        expression();
        if (sep(3)) {
            expression();
            if (sep(3)) wordRule(param.pattern);
        }
        break;
    case QSyntaxParam::Exp3:
        expression();
        if (sep(3)) {
            expression();
            if (sep(3)) expression();
        }
        break;
    case QSyntaxParam::Exp4:
        expression();
        if (sep(4)) {
            expression();
            if (sep(4)) {
                expression();
                if (sep(4)) expression();
            }
        }
        break;
    case QSyntaxParam::ExpN:
        expression();
        // At least one expression, with no upper limit.
        while (token.type == Comma && !nestingExceeded) {
            advance();
            expression();
        }
        break;
    case QSyntaxParam::Exp2Opt:
        expression();
        if (opt()) expression();
        break;
    case QSyntaxParam::Exp3Nil: {
        // A lone "-1" stands for the whole value and lifts the demand for three expressions.
        if (minusOneAlone()) {
            setFormat(token.start, token.length, number);
            advance();
            break;
        }
        // Noted before expression() moves on. A value that merely begins with -1, such as "-1 +
        // 2", is parsed as one expression, and the other two are neither required nor read.
        const bool minusOne = token.type == Integer && tokenString() == QLatin1String("-1");
        expression();
        if (minusOne) break;
        if (sep(3)) {
            expression();
            if (sep(3)) expression();
        }
        break;
    }
    case QSyntaxParam::String:
        expect(String, &role(QTextFormatSet::String));
        break;
    case QSyntaxParam::StrExp:
    case QSyntaxParam::StrExp2:
    case QSyntaxParam::StrExp2Nil: {
        bool minusOne = false;
        if (type == QSyntaxParam::StrExp2Nil && token.type == Integer &&
            tokenString() == QLatin1String("-1")) {
            if (restIsBlank()) {
                setFormat(token.start, token.length, number);
                advance();
                break;
            }
            minusOne = true;
        }
        // The leading word is optional. An identifier that does not fit the pattern is left in
        // place, and expression() then reads it as the name of a trigger.
        if (token.type == Identifier && matches(param.pattern, tokenString().toLower(), true)) {
            setFormat(token.start, token.length, role(QTextFormatSet::Value));
            advance();
        }
        expression();
        if (type == QSyntaxParam::StrExp || minusOne) break;
        if (sep(2)) expression();
        break;
    }
    case QSyntaxParam::ExpStr:
        expression();
        if (opt()) wordRule(param.pattern);
        break;
    case QSyntaxParam::ExpStrExp2:
        // An expression, a word of the pattern, a second expression.
        expression();
        if (sep(3)) {
            wordRule(param.pattern);
            if (sep(3)) expression();
        }
        break;
    case QSyntaxParam::Value: {
        QString joined;
        const qint32 start = token.start;
        qint32 end = token.start;
        while (token.type != End) {
            // Nothing is put between the tokens, so "S, NA" is tested as "s,na" and the pattern
            // has to be written without blanks. An empty value is tested as empty text.
            joined += token.type == Comma ? QStringLiteral(",") : tokenString().toLower();
            end = token.end();
            advance();
        }
        if (matches(param.pattern, joined, true)) {
            setFormat(start, end - start, role(QTextFormatSet::Value));
        } else {
            QTextCharFormat error;
            markErrorAt(error, tr("Unknown parameter value '%1'").arg(joined), start, end - start);
            setFormat(start, end - start, error);
        }
        break;
    }
    default:
        // Types without a rule above are accepted unread.
        consumeRest();
        break;
    }
}

// ------------------------------------------------------------------ expressions

void QTarkoSyntaxProcessor::expression() {
    // While the flag is set a minus is an operator of its own, as in "5 -3"; outside, "-3" can be
    // one number. The flag is cleared at the end rather than restored, so the grammar's own
    // methods have to recurse through nestedExpression instead.
    operatorMinus = true;
    nestedExpression();
    operatorMinus = false;
}

// Each level of nesting runs through the eight levels of the grammar; a line
// of thousands of "(" or "!" would exhaust the stack, so nesting is bounded.
void QTarkoSyntaxProcessor::nestedExpression() {
    if (nestingExceeded) return;
    if (nesting >= MaxNesting) {
        QTextCharFormat error;
        markError(error, tr("Unexpected token '%1'").arg(tokenString()));
        setFormat(token.start, token.length, error);
        // Each loop of the grammar tests this flag, so the recursion unwinds without reading on or
        // adding more errors. This path returns before the increment, and the outer levels still
        // undo theirs, which keeps the counter balanced.
        nestingExceeded = true;
        consumeRest();
        return;
    }
    ++nesting;
    bitwise();
    // The three logical operators share one level, as do the bitwise ones below. Only the form is
    // checked and nothing is computed, so their precedence among each other makes no difference.
    while (!nestingExceeded && (token.type == LogOr || token.type == LogAnd || token.type == LogXor)) {
        advance();
        bitwise();
    }
    --nesting;
}

void QTarkoSyntaxProcessor::bitwise() {
    equality();
    while (!nestingExceeded &&
           (token.type == Colon || token.type == Or || token.type == And || token.type == Xor)) {
        // An assignment arrives as two tokens, ":" and "=". In "var(1) := 5" the colon is consumed
        // here, the "=" is then demanded, and equality() reads the 5.
        const bool assignment = token.type == Colon;
        advance();
        if (assignment) expect(Equal, nullptr);
        equality();
    }
}

void QTarkoSyntaxProcessor::equality() {
    relational();
    while (!nestingExceeded && (token.type == Equal || token.type == NotEqual)) {
        advance();
        // A range whose lower bound is included, as in "= [1, 5)". One that opens with "(" takes
        // the other branch and is read as a parenthesis with a comma by operand(). Either closing
        // sign is accepted for both.
        if (token.type == LBracket) {
            advance();
            relational();
            expect(Comma, nullptr);
            relational();
            if (token.type == RBracket || token.type == RParen)
                advance();
            else
                expect(RBracket, nullptr);
        } else {
            relational();
        }
    }
}

void QTarkoSyntaxProcessor::relational() {
    additive();
    while (!nestingExceeded && (token.type == Less || token.type == LessEqual || token.type == Greater ||
                                token.type == GreaterEqual)) {
        advance();
        additive();
    }
}

void QTarkoSyntaxProcessor::additive() {
    term();
    // Loops instead of recursing, so a long chain such as "1+1+1" uses no extra stack and does not
    // count as nesting. The levels above and below work the same way.
    while (!nestingExceeded && (token.type == Plus || token.type == Minus)) {
        advance();
        term();
    }
}

void QTarkoSyntaxProcessor::term() {
    power();
    while (!nestingExceeded && (token.type == Star || token.type == Slash || token.type == Percent)) {
        advance();
        power();
    }
}

void QTarkoSyntaxProcessor::power() {
    operand();
    while (!nestingExceeded && token.type == Power) {
        advance();
        operand();
    }
}

void QTarkoSyntaxProcessor::operand() {
    if (nestingExceeded) return;
    switch (token.type) {
    case Integer:
    case Decimal:
        setFormat(token.start, token.length, role(QTextFormatSet::Number));
        advance();
        return;
    case String:
        setFormat(token.start, token.length, role(QTextFormatSet::String));
        advance();
        return;
    case Minus:
        // A chain of signs is read one at a time by the additive level, so
        // only one operand follows here.
        setFormat(token.start, token.length, role(QTextFormatSet::Number));
        advance();
        // In "5 - - - 3" the additive level takes the first minus and this case the second. The
        // third makes it return, the additive loop takes that one, and the next term is the 3.
        if (token.type != Minus) operand();
        return;
    case Not:
        advance();
        // Takes everything to the right, so "!a && b" is read as one negated expression; for a
        // check of form that accepts the same lines. Going through nestedExpression also makes a
        // run of "!" count against MaxNesting.
        nestedExpression();
        return;
    case LParen:
        advance();
        nestedExpression();
        // A comma turns the parenthesis into a range with an excluded lower bound, "(1, 5]". It is
        // accepted wherever an operand may stand, not just after an "=".
        if (token.type == Comma) {
            advance();
            nestedExpression();
            if (token.type == RBracket || token.type == RParen)
                advance();
            else
                expect(RBracket, nullptr);
        } else {
            expect(RParen, nullptr);
        }
        return;
    default:
        break;
    }
    if (token.type == Identifier) {
        const QString word = tokenString();
        // These words are tested before the trigger table because they redirect what follows:
        // "enemy(1), life" reads the index, demands the comma and then parses "life" as an
        // expression of its own.
        const bool plain = sameWord(word, "root") || sameWord(word, "parent") || sameWord(word, "partner");
        const bool indexed = sameWord(word, "enemy") || sameWord(word, "enemynear") ||
                             sameWord(word, "playerid") || sameWord(word, "helper") ||
                             sameWord(word, "target");
        if (plain || indexed) {
            setFormat(token.start, token.length, role(QTextFormatSet::Trigger));
            advance();
            // The index may be left out. After one of the plain words a "(" is not read as an
            // index and fails at the comma that is due.
            if (indexed && token.type == LParen) {
                advance();
                nestedExpression();
                expect(RParen, nullptr);
            }
            expect(Comma, nullptr);
            nestedExpression();
            return;
        }
    }
    // Whatever begins no operand ends up here too, such as a stray operator or the line's end, and
    // is reported there.
    trigger();
}

void QTarkoSyntaxProcessor::trigger() {
    const qint32 start = token.start;
    qint32 end = token.end();
    const QString text = tokenString();
    expect(Identifier, nullptr);
    const QSyntaxParamTable &table = definition->triggers;
    const QSyntaxParam *found = nullptr;
    // A walk instead of a look-up by key, since an entry can be a regular expression or a name
    // with an index. The first match in table order wins.
    for (auto it = table.begin(); it != table.end(); ++it)
        if (matchName(text, it.key(), it.value(), end, true)) {
            found = &it.value();
            break;
        }
    // The limit may have been hit inside the index expression, and its error should not be joined
    // by one about an unknown trigger.
    if (nestingExceeded) return;
    QTextCharFormat format;
    if (!found) {
        markErrorAt(format, tr("Unknown trigger '%1'").arg(text), start, end - start);
        setFormat(start, end - start, format);
        return;
    }
    // Unlike a parameter of a later version, such a trigger still has its arguments checked. This
    // consumes them, so the surrounding expression can go on behind them.
    if (version_ < found->minVersion) {
        markErrorAt(format, tr("Trigger invalid for the T.A.R.K.O. version of the current project"), start,
                    end - start);
    } else {
        format = role(QTextFormatSet::Trigger);
        if (!found->deprecatedText.isEmpty() && found->deprecatedVersion <= version_)
            markWarning(format, tr("Trigger deprecated in the T.A.R.K.O %1").arg(found->deprecatedText),
                        start, end - start);
    }
    setFormat(start, end - start, format);
    // Lower case because the groups of constants are looked up by this name.
    checkTriggerArguments(*found, text.toLower());
}

void QTarkoSyntaxProcessor::checkTriggerArguments(const QSyntaxParam &t, const QString &lowerText) {
    // The operator is obligatory. In the else branch the token is known to be no comparison, so
    // expect(Less) is there to report it.
    auto op = [&] {
        if (isComparison(token.type))
            advance();
        else
            expect(Less, nullptr);
    };
    // Inside an expression the minus is an operator, so the sign and the digits of a negative
    // number have to be read as separate tokens.
    auto integer = [&] { expectSignedNumber(Integer); };
    switch (t.type) {
    case QSyntaxParam::Exp:
        expect(LParen, nullptr);
        nestedExpression();
        expect(RParen, nullptr);
        break;
    case QSyntaxParam::Exp2:
        expect(LParen, nullptr);
        nestedExpression();
        expect(Comma, nullptr);
        nestedExpression();
        expect(RParen, nullptr);
        break;
    case QSyntaxParam::Exp3:
        expect(LParen, nullptr);
        nestedExpression();
        expect(Comma, nullptr);
        nestedExpression();
        expect(Comma, nullptr);
        nestedExpression();
        expect(RParen, nullptr);
        break;
    case QSyntaxParam::NilExp:
    case QSyntaxParam::ExpOpt:
        // The argument is optional; without a "(" nothing is read.
        if (token.type == LParen) {
            advance();
            nestedExpression();
            expect(RParen, nullptr);
        }
        break;
    case QSyntaxParam::OpInt:
        expect(Equal, nullptr);
        integer();
        // The second part needs its own comparison: "= 2, >= 0" reads the "=", the 2, the comma,
        // then ">=" and 0.
        if (token.type == Comma) {
            advance();
            op();
            integer();
        }
        break;
    case QSyntaxParam::OpInt2:
        op();
        integer();
        expect(Comma, nullptr);
        integer();
        break;
    case QSyntaxParam::Op2Int2:
        op();
        integer();
        if (token.type == Comma) {
            advance();
            // Here the second comparison may be left out, so both "= 2, >= 0" and "= 2, 0" pass.
            if (isComparison(token.type)) advance();
            integer();
        }
        break;
    case QSyntaxParam::OpStr:
        // Texts can be tested for equality and inequality only; the ordering operators are
        // reported.
        if (token.type == Equal || token.type == NotEqual)
            advance();
        else
            expect(Less, nullptr);
        expect(String, &role(QTextFormatSet::String));
        break;
    case QSyntaxParam::Value:
        valueWord(t);
        break;
    case QSyntaxParam::ValueEq:
        if (token.type == Equal || token.type == NotEqual)
            advance();
        else
            expect(Equal, nullptr);
        valueWord(t);
        break;
    case QSyntaxParam::Const: {
        const auto group = definition->constants.constFind(lowerText);
        // For a trigger without a group of constants the argument is left unread.
        if (group == definition->constants.constEnd()) break;
        expect(LParen, nullptr);
        if (token.type != Identifier) {
            expect(Identifier, nullptr);
            expect(RParen, nullptr);
            break;
        }
        QTextCharFormat format;
        // The group is searched in lower case, while the error message quotes the name as it was
        // typed.
        if (group->contains(tokenString().toLower()))
            format = role(QTextFormatSet::Const);
        else
            markError(format, tr("Unknown constant '%1'").arg(tokenString()));
        setFormat(token.start, token.length, format);
        advance();
        expect(RParen, nullptr);
        break;
    }
    default:
        // Types not listed take no arguments, so the token after the name is left to the
        // expression.
        break;
    }
}

void QTarkoSyntaxProcessor::valueWord(const QSyntaxParam &t) {
    if (token.type != Identifier) {
        QTextCharFormat error;
        markError(error, tr("Unknown value"));
        setFormat(token.start, token.length, error);
        // The offending token is marked but not consumed; the caller continues with it.
        return;
    }
    QString text = tokenString();
    const qint32 start = token.start;
    qint32 end = token.end();
    advance();
    // A comma in the pattern means that the value can be a list of words. For other patterns a
    // comma ends the value and is left to the surrounding list.
    if (t.pattern.contains(QLatin1Char(','))) {
        while (token.type == Comma) {
            const QString word = peekWord();
            // Looks past the comma before taking it. If no word follows, or the word names a
            // trigger, the comma belongs to the surrounding argument list: in "(x = SC, life, 0)"
            // the value ends at "SC" when "life" is a trigger.
            if (word.isEmpty() || definition->triggers.contains(word)) break;
            text += QLatin1Char(',') + word;
            // The first step moves from the comma onto the word, whose end is noted before the
            // second step leaves it. "SC, NA" is thus tested as "sc,na" and marked as one range.
            advance();
            end = token.end();
            advance();
        }
    }
    if (matches(t.pattern, text.toLower(), true)) {
        setFormat(start, end - start, role(QTextFormatSet::Value));
    } else {
        QTextCharFormat error;
        markErrorAt(error, tr("Unknown value"), start, end - start);
        setFormat(start, end - start, error);
    }
}

// ------------------------------------------------------------------ commands

bool QTarkoSyntaxProcessor::checkCommandKey(const QTextCharFormat &format) {
    // An empty element before a comma gives false without an error. At the line's end the loop
    // below does not run, and the missing key is reported.
    if (token.type == Comma) return false;
    static const char *const directions[] = {"U", "D", "B", "F", "UB", "UF", "DB", "DF"};
    const qint32 first = token.start;
    qint32 lastEnd = token.start;
    bool slash = false, greater = false, dollar = false, tilde = false;
    bool keys = false, afterPlus = false, failed = false;
    while (token.type != Comma && token.type != End) {
        const quint32 type = token.type;
        if (type == Slash || type == Greater || type == Dollar || type == Tilde) {
            bool &seen = type == Slash ? slash : type == Greater ? greater : type == Dollar ? dollar : tilde;
            // The signs may come in any order, but each at most once and all before the first key,
            // so "//a" and "a>" fail.
            if (keys || seen) {
                failed = true;
                break;
            }
            seen = true;
            lastEnd = token.end();
            advance();
            // The number after "~" is optional and belongs to the sign, as in "~30$DB".
            if (type == Tilde && token.type == Integer) {
                lastEnd = token.end();
                advance();
            }
        } else if (type == Identifier) {
            // A second key needs a "+" before it, so "a b" fails where "a+b" passes.
            if (keys && !afterPlus) {
                failed = true;
                break;
            }
            // After "$" each key of the element has to be one of the eight directions, in
            // capitals. Without it any identifier is taken as a key and its name is not checked
            // here.
            if (dollar) {
                bool direction = false;
                for (const char *d : directions)
                    direction = direction || tokenString() == QLatin1String(d);
                if (!direction) {
                    failed = true;
                    break;
                }
            }
            keys = true;
            afterPlus = false;
            lastEnd = token.end();
            advance();
        } else if (type == Plus && keys && !afterPlus) {
            afterPlus = true;
            lastEnd = token.end();
            advance();
        } else {
            failed = true;
            break;
        }
    }
    // A "+" at the end, or signs without a key, get through the loop unharmed and are caught here.
    if (!failed && keys && !afterPlus) {
        setFormat(first, token.start - first, format);
        return true;
    }
    // Skips to the next comma without consuming it, so the error covers the whole element and the
    // caller can check the next one by itself.
    while (token.type != Comma && token.type != End) {
        lastEnd = token.end();
        advance();
    }
    QTextCharFormat error;
    markErrorAt(error, tr("Unknown command key"), first, lastEnd - first);
    setFormat(first, lastEnd - first, error);
    return false;
}
