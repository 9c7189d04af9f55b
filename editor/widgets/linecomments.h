// Turning whole lines into comments and back: the ";" marker at the very start
// of each line of a selection, as the text workspace's comment command does it.
#ifndef PM3_WIDGETS_LINECOMMENTS_H
#define PM3_WIDGETS_LINECOMMENTS_H

#include <QTextCursor>

// Comments every line the cursor's selection touches when its first line does
// not begin with ";", otherwise removes the leading ";" of those lines. With no
// selection the cursor's own line is toggled, wherever the cursor stands in it.
// Returns the cursor without a selection, at the start of the last line
// visited (after its new ";" when commenting).
QTextCursor toggleLineComments(QTextCursor cursor);

#endif
