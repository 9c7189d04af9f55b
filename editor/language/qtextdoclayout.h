// The layout of the editor's text documents. The code editor folds lines only
// in documents laid out by it, and asks it to update after hiding or showing
// lines.
#ifndef PM3_LANGUAGE_QTEXTDOCLAYOUT_H
#define PM3_LANGUAGE_QTEXTDOCLAYOUT_H

#include <QPlainTextDocumentLayout>

class QTextDocLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
  public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;
};

#endif
