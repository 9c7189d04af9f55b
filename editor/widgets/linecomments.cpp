/*
 * Toggles a leading ";" on the lines of a selection; the first line alone decides the direction
 * for all of them, and the edit block makes the change one undo step.
 */
#include "editor/widgets/linecomments.h"

#include <QTextBlock>
#include <QTextDocument>

QTextCursor toggleLineComments(QTextCursor cursor) {
    QTextDocument *document = cursor.document();
    if (!document) return cursor;
    const int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    QTextBlock block = document->findBlock(start);
    // Without a selection the line of the cursor is meant, also when the
    // cursor stands at its very start.
    if (!cursor.hasSelection()) end = qMax(end, block.position() + 1);
    const bool uncomment = block.text().startsWith(QLatin1Char(';'));
    QTextCursor c(document);
    c.beginEditBlock();
    for (; block.isValid() && block.position() < end; block = block.next()) {
        c.setPosition(block.position());
        if (!uncomment) {
            c.insertText(QStringLiteral(";"));
            // The end moves with the text: with "ab" and "cd" selected from 0 to 4, the second
            // line shifts from 3 to 4 and is still below 5.
            ++end;
        } else if (block.text().startsWith(QLatin1Char(';'))) {
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            --end;
        }
    }
    c.endEditBlock();
    return c;
}
