// The editor's tokenizer for definition-style text: section brackets, key and
// value lines, numbers, quoted strings, expression operators; `;` comments are
// skipped while the last comment line and a remark line are kept.
#ifndef PM3_MODEL_QTEXTLEXER_H
#define PM3_MODEL_QTEXTLEXER_H

#include <QChar>
#include <QString>

class QTextLexer {
  public:
    // Token types returned by next().
    enum Token {
        End = 0,
        EndOfLine = 1,
        Char = 2,
        Identifier = 3,
        Integer = 4,
        Float = 5,
        String = 6,
        Plus = 7,
        Minus = 8,
        Slash = 9,
        Percent = 10,
        Star = 11,
        Power = 12,
        And = 13,
        LogAnd = 14,
        Or = 15,
        LogOr = 16,
        Xor = 17,
        LogXor = 18,
        Equal = 19,
        Less = 20,
        LessEqual = 21,
        Greater = 22,
        GreaterEqual = 23,
        Not = 24,
        NotEqual = 25,
        Comma = 26,
        LParen = 27,
        RParen = 28,
        LBrace = 29,
        RBrace = 30,
        LBracket = 31,
        RBracket = 32,
        Colon = 33,
        Tilde = 34,
        Dollar = 35
    };
    enum { MaxToken = 512 };

    // The text is not copied: it must stay alive and unchanged while the lexer is used.
    explicit QTextLexer(const QString &text);
    ~QTextLexer();

    int next();
    // Skips the rest of the line (its line feed included); always 1.
    int skipLine();
    // Reads raw text up to `stop` or a comment start into `out`, then returns next().
    int readUntil(QString &out, QChar stop);

    QString text() const;
    int toInt() const;
    float toFloat() const;
    bool hasComment() const { return comment_[0] != QChar(0); }
    QString comment() const;
    QString remark() const { return remark_.trimmed(); }
    int line() const { return line_; }

  private:
    QChar read();
    void unread();
    void store(QChar c);

    const QChar *position;
    int line_ = 1;
    bool atEnd = false;
    QChar token[MaxToken + 1];
    QString remark_;
    QChar comment_[MaxToken + 1];
    int tokenLength = 0;
};

#endif
