/*
 * Copies the model's settings and the colour set's colours into an editor, and searches the
 * problems recorded on one block for the next or previous one of a kind. The searches look at no
 * other block, so going on to further lines is up to the caller. Both clamp the recorded column to
 * the block's text before they move the cursor.
 */
#include "editor/widgets/texteditoroptions.h"

#include <QBrush>
#include <QFont>

#include "editor/settings/qcolorset.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/widgets/qtexteditor.h"
#include "editor/widgets/qtexteditorblocks.h"

namespace {

// A recorded column, kept inside its block.
int positionIn(const QTextBlock &block, int column) {
    // A block's length counts its end separator, so length minus 1 is the position after the last
    // character. Column 12 on a line of 5 characters becomes 5, still inside the block.
    return block.position() + qBound(0, column, block.length() - 1);
}

} // namespace

void applyColorsetColor(QTextCharFormat &format, const QColorsetColor &color) {
    format.setForeground(QBrush(color.color, Qt::SolidPattern));
    format.setFontWeight(color.bold ? 75 : QFont::Normal);
    format.setFontItalic(color.italic);
}

void applyTextEditorOptions(QTextEditor *editor) {
    if (!editor) return;
    // The lookups below use operator[], which adds an absent key with an invalid value; toBool
    // reads that as false, so an absent setting is off.
    QMap<QString, QVariant> &settings = tarkoModel()->settings;
    editor->lineNumbers = settings["code_line_numbers"].toBool();
    editor->highlightLine = settings["code_highlight_line"].toBool();
    editor->highlightBlocks = settings["code_highlight_blocks"].toBool();
    editor->foldingMarkers = settings["code_folding_markers"].toBool();
    editor->parenMatching = settings["code_paren_matching"].toBool();
    // Without a colour set every role reads as the default colour.
    QMap<QString, QColorsetColor> none;
    QColorsetManager *sets = QColorsetManager::instance();
    QMap<QString, QColorsetColor> &colors = sets ? sets->colors : none;
    editor->lineColor = colors[QStringLiteral("line")].color;
    editor->blockColor = colors[QStringLiteral("block_range")].color;
    applyColorsetColor(editor->parenFormat, colors[QStringLiteral("paren")]);
    editor->parenRangeFormat.setBackground(
        QBrush(colors[QStringLiteral("paren_range")].color, Qt::SolidPattern));
    editor->updateBlockHighlight();
}

bool findNextProblem(int kind, const QTextBlock &block, int bound, QTextCursor &cursor) {
    const QTextEditorBlockData *data = editorBlockData(block);
    if (!data) return false;
    for (const QTextProblem &problem : data->problems) {
        if (int(problem.kind) != kind || problem.start < bound) continue;
        cursor.setPosition(positionIn(block, problem.start));
        return true;
    }
    return false;
}

bool findPreviousProblem(int kind, const QTextBlock &block, int bound, QTextCursor &cursor) {
    const QTextEditorBlockData *data = editorBlockData(block);
    if (!data) return false;
    // Walks from the back, so the last match in list order wins: with ends 4, 9 and 12 and a bound
    // of 10, it takes the problem ending at 9.
    for (int i = data->problems.size() - 1; i >= 0; --i) {
        const QTextProblem &problem = data->problems.at(i);
        if (int(problem.kind) != kind || problem.end >= bound) continue;
        cursor.setPosition(positionIn(block, problem.start));
        return true;
    }
    return false;
}
