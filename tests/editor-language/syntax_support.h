// Helpers of the language-support tests: documents highlighted by a processor,
// dumps of their block data, formats of ranges, small XML fixtures, and the
// probe that drives a processor's lexer over one line.
#ifndef PM3_TESTS_EDITOR_LANGUAGE_SYNTAX_SUPPORT_H
#define PM3_TESTS_EDITOR_LANGUAGE_SYNTAX_SUPPORT_H

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "editor/language/qluasyntax.h"
#include "editor/language/qtarkosyntaxprocessor.h"
#include "tests/editor-common/qstringprint.h"

// Gives every role a colour of its own (red = role index + 1), so that a
// range's role can be read back from its foreground.
inline void installRoleColours() {
    QMap<QString, QColorsetColor> set;
    for (int r = 0; r < QTextFormatSet::RoleCount; ++r)
        set.insert(QTextFormatSet::roleName(r), QColorsetColor{QColor(r + 1, 0, 0), false, false});
    textFormatSet()->applyColorset(set);
}

// The role whose colour the format carries, -1 for none.
inline int roleOf(const QTextCharFormat &f) {
    if (!f.hasProperty(QTextFormat::ForegroundBrush)) return -1;
    const QColor c = f.foreground().color();
    if (c.green() != 0 || c.blue() != 0 || c.red() < 1 || c.red() > QTextFormatSet::RoleCount) return -1;
    return c.red() - 1;
}

// The format the highlighter gave to a column of a block.
inline QTextCharFormat formatAt(const QTextBlock &block, int column) {
    QTextCharFormat result;
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        if (column >= r.start && column < r.start + r.length) result = r.format;
    return result;
}

// "role" name of a column: the role name, "error" for an error underline
// without a role, "-" for nothing. A role with an underline gets a "!" suffix.
inline QString roleNameAt(const QTextBlock &block, int column) {
    const QTextCharFormat f = formatAt(block, column);
    const int role = roleOf(f);
    const bool underlined = f.underlineStyle() == QTextCharFormat::SpellCheckUnderline;
    QString name = role >= 0 ? QTextFormatSet::roleName(role) : QString(underlined ? "error" : "-");
    if (role >= 0 && underlined) name += QLatin1Char('!');
    return name;
}

inline const QTextEditorBlockData *blockData(const QTextBlock &block) {
    return dynamic_cast<const QTextEditorBlockData *>(block.userData());
}

// The problems of a block as "E3-5 message" entries joined by " | ".
inline QString problemsOf(const QTextBlock &block) {
    const QTextEditorBlockData *d = blockData(block);
    if (!d) return QStringLiteral("<no data>");
    QStringList out;
    for (const QTextProblem &p : d->problems)
        out << QStringLiteral("%1%2-%3 %4")
                   .arg(QLatin1Char("EWN"[p.kind < 3 ? p.kind : 0]))
                   .arg(p.start)
                   .arg(p.end)
                   .arg(p.message);
    return out.join(QStringLiteral(" | "));
}

// The brackets of a block as "(0o )5c": character, column, opening or closing.
inline QString bracketsOf(const QTextBlock &block) {
    const QTextEditorBlockData *d = blockData(block);
    if (!d) return QStringLiteral("<no data>");
    QStringList out;
    for (const QTextBracket &b : d->brackets)
        out << QString(b.character) + QString::number(b.column) + (b.closing ? "c" : "o");
    return out.join(QLatin1Char(' '));
}

// A document whose text is highlighted by an engine-language processor.
struct TarkoDocument {
    QTextDocument document;
    QTarkoSyntaxProcessor processor;
    TarkoDocument(const QString &text, QTarkoSyntaxProperties *definition, bool showErrors = true,
                  quint32 version = QSyntaxProcessor::DefaultVersion)
        : processor(&document, definition, showErrors) {
        if (version != QSyntaxProcessor::DefaultVersion) processor.setVersion(version);
        setText(text);
    }
    // A new highlighter highlights from the event loop first; the text is highlighted here.
    void setText(const QString &text) {
        document.setPlainText(text);
        processor.rehighlight();
    }
    QTextBlock line(int n) const { return document.findBlockByNumber(n); }
};

// Writes a file into a temporary folder and gives its path.
inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
    return path;
}

// The folder the build copies the editor's data files to.
inline QString editorDataFolder() {
    return QStringLiteral(TK_BIN_DIR);
}

// One token as the tests see it.
struct ProbedToken {
    int type;
    int start;
    int length;
    QString text;
};

// Drives the lexers of the two processors over one line.
struct QSyntaxLexerProbe {
    static QList<ProbedToken> tarkoTokens(QTarkoSyntaxProcessor &p, const QString &line,
                                          bool operatorMinus = false) {
        QList<ProbedToken> out;
        p.resetLexer(line);
        p.operatorMinus = operatorMinus;
        for (int guard = 0; guard < 100000; ++guard) {
            const QTarkoSyntaxProcessor::Token t = p.nextToken();
            out.append(ProbedToken{int(t.type), t.start, t.length, p.tokenString()});
            if (t.type == QTarkoSyntaxProcessor::End) break;
        }
        p.operatorMinus = false;
        return out;
    }
    static QList<ProbedToken> luaTokens(QLuaSyntaxProcessor &p, const QString &line) {
        QList<ProbedToken> out;
        p.cursor = line.constData();
        p.column = 0;
        p.atEnd = false;
        for (int guard = 0; guard < 100000; ++guard) {
            const LuaToken t = p.nextToken();
            out.append(ProbedToken{t.type, t.start, t.end - t.start, p.tokenText});
            if (t.type == 0) break;
        }
        return out;
    }
};

#endif
