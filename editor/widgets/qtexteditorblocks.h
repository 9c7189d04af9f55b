// What the code editor reads of a text block: the data the language processors
// leave on it (fold level, problems, brackets) and whether it can fold.
#ifndef PM3_WIDGETS_QTEXTEDITORBLOCKS_H
#define PM3_WIDGETS_QTEXTEDITORBLOCKS_H

#include <QTextBlock>

#include "editor/language/qsyntaxprocessor.h"

// The block's data; null for a block no processor has seen.
inline QTextEditorBlockData *editorBlockData(const QTextBlock &block) {
    return block.isValid() ? dynamic_cast<QTextEditorBlockData *>(block.userData()) : nullptr;
}

// The fold level of a block: 0 without data.
inline int editorBlockLevel(const QTextBlock &block) {
    const QTextEditorBlockData *data = editorBlockData(block);
    return data ? data->level : 0;
}

// A block folds when its successor exists and lies deeper.
inline bool editorBlockCanFold(const QTextBlock &block) {
    return block.isValid() && block.next().isValid() &&
           editorBlockLevel(block.next()) > editorBlockLevel(block);
}

#endif
