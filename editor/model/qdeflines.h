// Key lines of the editor's definition texts as the importers read them through
// QTextLexer. `token` is the lexer's current token: each helper starts after
// the key and leaves `token` at the first token it did not use.
#ifndef PM3_MODEL_QDEFLINES_H
#define PM3_MODEL_QDEFLINES_H

#include <QString>

class QTextLexer;

// "= integer" (a minus sign before the number belongs to it); false for any
// other form.
bool readAssignedInt(QTextLexer &lex, int &token, int &value);
// "= text": the rest of the line up to its end or a ';', trimmed; false when
// no '=' follows.
bool readAssignedText(QTextLexer &lex, int &token, QString &value);
// Skips to the first token of the next line (or the end).
void skipRestOfLine(QTextLexer &lex, int &token);

#endif
