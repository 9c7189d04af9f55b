// The code editor of the program: a plain-text editor with a gutter for line
// numbers and a fold column, folding of nested blocks with placeholder boxes
// and a hover preview of the hidden lines, a current-line highlight, an
// optional tint of the nested blocks around the cursor, bracket highlighting
// from the brackets the language processors record per line, tool tips with
// their problems, word completion from context-dependent word lists, and line
// selection by dragging over the gutter. It shows a QTextDocument owned
// elsewhere (a text document of the project, a script, a snippet) and reads
// the per-line data that the language processors leave on its blocks.
#ifndef PM3_WIDGETS_QTEXTEDITOR_H
#define PM3_WIDGETS_QTEXTEDITOR_H

#include <QBasicTimer>
#include <QColor>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextEdit>

class QCompleter;
class QStringListModel;
class QTimer;
class QTextEditor;

// A document's view position as the text workspace keeps it per document:
// the cursor's line (block number) and column, and the vertical scroll value.
struct EditPosition {
    qint32 line = 0;
    qint32 column = 0;
    qint32 scroll = 0;
};

// The gutter of a code editor: line numbers and the fold column. It paints and
// handles the mouse through its editor.
class QEditorExtraArea : public QWidget {
    Q_OBJECT
  public:
    explicit QEditorExtraArea(QTextEditor *editor);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

  private:
    QTextEditor *editor;
};

// The colour of nesting level `level` of the block highlight with `count`
// enclosing blocks over the base colour: the outside (level 0) is tinted most,
// the innermost block (level count) shows the base itself. A dark base is
// tinted lighter, a light one darker.
QColor nestedBlockColor(const QColor &base, int level, int count);

class QTextEditor : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit QTextEditor(QWidget *parent = nullptr);
    ~QTextEditor() override;

    // Options and colours; the text workspace sets them from the settings and
    // then calls updateBlockHighlight.
    QColor lineColor;            // current-line background
    QColor blockColor;           // base colour of the block highlight
    QTextCharFormat parenFormat; // matched bracket characters
    QTextCharFormat
        mismatchFormat; // a matched range whose brackets do not correspond (unused: pairs by nesting)
    QTextCharFormat parenRangeFormat; // the text between matched brackets
    bool lineNumbers = true;
    bool foldingMarkers = true;
    bool highlightLine = true;
    bool highlightBlocks = false;
    bool parenMatching = true;
    bool highlightParenRange = true;

    // Shows another document (null: an empty one of the editor's own); the
    // document stays owned by its owner.
    void setDocument(QTextDocument *document);
    // Whole lines of the editor font that fit in the viewport.
    int visibleLineCount() const;
    // Puts the cursor at the start of the line (block number, clamped to the
    // document) as jumpTo does.
    void goToLine(int line, int align);
    // A jump (to an outline item, an issue, a find, a line asked for): puts the
    // cursor there and shows its line with lines around it, `contextLines`
    // above and below where the document and the view have them. A line shown
    // so already leaves the view where it is; else the view moves only as far
    // as that takes (align 0), puts the line near its top (1), or centres it (2).
    void jumpTo(const QTextCursor &cursor, int align);
    static constexpr int contextLines = 3;
    // Restores a saved cursor line and column and the vertical scroll value.
    void setEditPosition(const EditPosition &position);
    // Recomputes the gutter's width, and the block highlight when it is on
    // (drops it when it is off).
    void updateBlockHighlight();
    // The gutter's width from its font: line numbers of at least two digits,
    // a margin, and the fold column.
    virtual int extraAreaWidth();
    // Reads a completion list file ("ZWQCompletionML"); false when it is
    // missing, unreadable, not well-formed or its root is not "completion".
    bool loadCompletion(const QString &fileName);
    // Hides (show false) or shows the deeper lines that follow the block; a
    // nested fold stays closed when its outer block opens, and the document's
    // last line is never hidden. Only documents laid out by QTextDocLayout fold.
    void toggleFold(QTextBlock block, bool show);

    QEditorExtraArea *extraArea() const { return gutter; }
    QCompleter *completer() const { return completer_; }

  signals:
    // x the column, y the block number of the text cursor.
    void cursorChanged(const QPoint &position);
    void currentLineChanged(int line);

  protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

    virtual void extraAreaPaintEvent(QPaintEvent *event);
    virtual void extraAreaLeaveEvent();
    virtual void extraAreaMouseEvent(QMouseEvent *event);

  private slots:
    void slotUpdateExtraAreaWidth();
    void slotUpdateRequest(const QRect &rect, int dy);
    void slotCursorPositionChanged();
    void slotSelectionChanged();
    void insertCompletion(const QString &completion);
    void parenthesesMatchingTimeOut();
    void blockHighlightTimeOut();

  private:
    friend class QEditorExtraArea;
    // Tests reach the state of the highlights and the fold preview through it.
    friend struct QTextEditorProbe;

    enum SelectionKind { CurrentLineSelection = 0, BracketSelection = 1, SelectionKinds = 2 };

    void refreshHighlights();
    void updateCurrentLine();
    void setSelections(int kind, const QList<QTextEdit::ExtraSelection> &selections);
    void placeExtraArea();
    void updateDocumentLayout();
    void moveCursorOutOfHiddenLines();
    void clearFoldPreview();
    int foldBoxSize() const;
    int indentX(const QTextBlock &block) const;
    // The placeholder box that ends a visible block followed by hidden ones,
    // in viewport coordinates; empty for other blocks.
    QRectF placeholderRect(const QTextBlock &block) const;
    // The visible block whose placeholder box holds the viewport position.
    QTextBlock placeholderAt(const QPoint &pos) const;
    void paintBlockHighlight(QPainter &painter, const QRect &exposed);
    void paintPlaceholders(QPainter &painter, const QRect &exposed);
    void paintFoldPreview(QPainter &painter);
    // The line selection from the anchor line to the line, whole lines.
    void selectLines(int line);
    void autoScroll();
    // The auto-scroll interval in milliseconds for a mouse `outside` pixels
    // beyond the gutter: 100 at 7 pixels or less, shrinking with the square.
    static int autoScrollInterval(int outside);

    // Bracket matching over the bracket entries of the blocks.
    bool matchBackward(QTextCursor &cursor) const;
    bool matchForward(QTextCursor &cursor) const;
    bool findOpening(QTextCursor &cursor) const;
    bool findClosing(QTextCursor &cursor) const;

    QCompleter *completer_;
    QMap<QString, QStringListModel *> completionModels;
    int currentLine = -1;
    int shownPreview = -1;
    int pendingPreview = -1;
    QList<QTextEdit::ExtraSelection> selections[SelectionKinds];
    QTimer *bracketTimer;
    QList<int> blockStarts;  // outermost first
    QList<int> blockEnds;    // innermost first
    QList<int> blockIndents; // outermost first
    QTimer *blockTimer;
    QBasicTimer hoverTimer;
    bool handCursor = false;
    QBasicTimer scrollTimer;
    QEditorExtraArea *gutter;
    int anchorLine = -1;
    int blockLine = -1;
    QPixmap contractImage;
    QPixmap expandImage;
};

#endif
