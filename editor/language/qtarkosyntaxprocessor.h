// The highlighter and checker of the engine's INI-like languages (animation,
// state, constant and command files, character, stage and font definitions,
// storyboards). For each line it runs a small lexer, recognises section
// headers, carries the current section from line to line in the block state,
// applies the section's rules, colours the tokens with the nine roles of the
// format set, records problems and brackets, and stores them with a fold
// level in the line's block data.
#ifndef PM3_LANGUAGE_QTARKOSYNTAXPROCESSOR_H
#define PM3_LANGUAGE_QTARKOSYNTAXPROCESSOR_H

#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>

#include "editor/language/qsyntaxprocessor.h"
#include "editor/language/qtarkosyntaxhierarchy.h"
#include "editor/language/qtarkosyntaxproperties.h"

class QTarkoSyntaxProcessor : public QSyntaxProcessor, private QLineReader {
    Q_OBJECT
  public:
    // Token types of the lexer.
    enum TokenType : quint32 {
        End = 0,
        Other = 1,
        Identifier = 2,
        Integer = 3,
        Decimal = 4,
        String = 5,
        Plus = 6,
        Minus = 7,
        Slash = 8,
        Percent = 9,
        Star = 10,
        Power = 11,
        And = 12,
        LogAnd = 13,
        Or = 14,
        LogOr = 15,
        Xor = 16,
        LogXor = 17,
        Equal = 18,
        Less = 19,
        LessEqual = 20,
        Greater = 21,
        GreaterEqual = 22,
        Not = 23,
        NotEqual = 24,
        Comma = 25,
        LParen = 26,
        RParen = 27,
        LBrace = 28,
        RBrace = 29,
        LBracket = 30,
        RBracket = 31,
        Colon = 32,
        Tilde = 33,
        Dollar = 34
    };

    // The words a [Statedef] key of a few words takes ("type": S, C, A, L,
    // U), in capitals; empty for any other key.
    static QStringList statedefValues(const QString &key);

    // Block states of the sections.
    enum State {
        NoSection = 0,
        Remap = 1,
        Defaults = 2,
        Command = 3,
        Statedef = 4,
        Data = 5,
        Size = 6,
        Velocity = 7,
        Movement = 8,
        Quotes = 9,
        BeginAction = 10,
        Info = 11,
        Files = 12,
        PaletteKeymap = 13,
        Arcade = 14,
        StateSection = 15,
        Camera = 16,
        PlayerInfo = 17,
        Bound = 18,
        Scaling = 19,
        StageInfo = 20,
        Shadow = 21,
        Reflection = 22,
        Music = 23,
        BGDef = 24,
        BG = 25,
        BGCtrlDef = 26,
        BGCtrl = 27,
        FntV2 = 28,
        Def = 29,
        SceneDef = 30,
        Scene = 31,
        UnknownController = 32,
        FirstStateController = 33,
        FirstBgType = 200,
        FirstBgController = 210,
        FirstFontDef = 250
    };

    // The longest token text kept (longer tokens keep their whole range).
    enum { MaxTokenText = 512 };
    // The deepest nesting of brackets and negations an expression may have.
    enum { MaxNesting = 256 };

    QTarkoSyntaxProcessor(QTextDocument *document, QTarkoSyntaxProperties *definition, bool showErrors);
    ~QTarkoSyntaxProcessor() override;

    QSyntaxHierarchy *hierarchy() override { return &outline; }
    void versionChanged(quint32 version) override;

  protected:
    void highlightBlock(const QString &text) override;

  private:
    // Tests drive the lexer of one line through it.
    friend struct QSyntaxLexerProbe;
    // The current token: type, start column and length. The start and the
    // length are full integers, so long lines and long tokens keep their ranges.
    struct Token {
        quint32 type = End;
        qint32 start = 0;
        qint32 length = 0;
        qint32 end() const { return start + length; }
    };

    // Lexer.
    void resetLexer(const QString &text);
    void storeChar(QChar c);
    Token nextToken();
    QString tokenString() const;
    void advance() { token = nextToken(); }

    // Problems and formats.
    bool expect(quint32 type, const QTextCharFormat *format);
    bool expectSignedNumber(quint32 type);
    void markError(QTextCharFormat &format, const QString &message);
    void markErrorAt(QTextCharFormat &format, const QString &message, qint32 start, qint32 length);
    void markWarning(QTextCharFormat &format, const QString &message, qint32 start, qint32 length);
    void markNotice(QTextCharFormat &format, const QString &message, qint32 start, qint32 length);
    void addProblem(quint32 kind, const QString &message, qint32 start, qint32 length);
    const QTextCharFormat &role(int r) const;

    // Lines.
    bool isSectionEnd(bool &nextIsState);
    bool restIsBlank() const;
    QString peekWord() const;
    void recogniseHeader(QTextCharFormat &headerFormat);
    // The rules of a line that is not a header, by the previous block's state.
    void controllerTypeLine(int previousState);
    void sectionLine(int previousState);
    void fixedKey(const char *const *keys, const QString &error);
    void statedefLine();
    void animationLine();
    void infoLine();
    void controllerLine(int previousState);

    // The checker: parameter lines, values, expressions, triggers, command keys.
    void checkParameter(const QSyntaxParamTable &table, const QString &section);
    bool matchName(const QString &text, const QString &name, const QSyntaxParam &param, qint32 &end,
                   bool inExpression);
    void checkValue(const QSyntaxParam &param);
    void requireValues(int n);
    void expression();
    void nestedExpression();
    void checkTriggerArguments(const QSyntaxParam &trigger, const QString &lowerText);
    bool checkCommandKey(const QTextCharFormat &format);
    // Expression levels below nestedExpression.
    void bitwise();
    void equality();
    void relational();
    void additive();
    void term();
    void power();
    void operand();
    void trigger();
    void valueWord(const QSyntaxParam &trigger);
    void wordRule(const QString &pattern);
    void consumeRest();
    bool matches(const QString &pattern, const QString &text, bool caseSensitive);

    QTarkoSyntaxProperties *definition;
    QTarkoSyntaxHierarchy outline;
    Token token;
    QChar tokenText[MaxTokenText + 1];
    int tokenTextLength = 0;
    QVector<QTextBracket> brackets;
    QVector<QTextProblem> problems;
    const QChar *lineStart = nullptr;
    qint32 valueStart = 0;
    qint32 problemMark = 0;
    bool showErrors;
    bool operatorMinus = false;
    bool digitsInNames = true;
    // Nesting of the expression being checked, and whether the line was given
    // up for nesting too deep.
    int nesting = 0;
    bool nestingExceeded = false;
    QHash<QString, QRegularExpression> patterns;
    // The answer of isSectionEnd for the run of comment and blank lines from
    // block `from` up to block `to` (exclusive; the first line after the run),
    // good while the text is at `revision`.
    struct Lookahead {
        quint64 revision = 0;
        int from = -1;
        int to = -1;
        bool sectionEnd = false;
        bool nextIsState = false;
    } lookahead;
};

#endif
