// What every code editor of the program shares beyond the widget itself: the
// options and colours the settings give it, and the search for the problems
// the language processors record on the lines.
#ifndef PM3_WIDGETS_TEXTEDITOROPTIONS_H
#define PM3_WIDGETS_TEXTEDITOROPTIONS_H

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

struct QColorsetColor;
class QTextEditor;

// Puts the editor settings (line numbers, current-line and block highlight,
// folding markers, bracket matching) and the colours of the current colour
// set ("line", "block_range", "paren", "paren_range") into the editor, then
// lets it recompute its block highlight. A role the colour set lacks is added
// to it as black, neither bold nor italic.
void applyTextEditorOptions(QTextEditor *editor);

// The colour as a text format: solid foreground, bold (weight 75) or normal,
// italic or not.
void applyColorsetColor(QTextCharFormat &format, const QColorsetColor &color);

// The first problem of `kind` recorded on the block whose start column is at
// least `bound`: moves the cursor to its start and answers true; false
// (cursor untouched) when there is none.
bool findNextProblem(int kind, const QTextBlock &block, int bound, QTextCursor &cursor);
// The last problem of `kind` on the block whose end column lies below `bound`:
// moves the cursor to its start and answers true; false when there is none.
bool findPreviousProblem(int kind, const QTextBlock &block, int bound, QTextCursor &cursor);

#endif
