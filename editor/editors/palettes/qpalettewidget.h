// The palette grid: up to 256 colours in cells of 12 pixels, with selection
// (single, added, ranges), reordering by dragging a colour onto another cell,
// a tool tip with a colour's components, and a history of 12 steps of the
// palette it shows. Owners read and change the colours through palette(),
// which always points at the current history entry.
#ifndef PM3_EDITORS_PALETTES_QPALETTEWIDGET_H
#define PM3_EDITORS_PALETTES_QPALETTEWIDGET_H

#include <QPoint>
#include <QWidget>

#include "editor/model/qrgbpalette.h"

class QPainter;

// The cell of a colour in the palette grids (QPaletteWidget::cellSize pixels
// at x, y): grey and white checks behind a colour that is not opaque, then,
// unless `selected`, the colour sunk in a bevel. Each grid frames its
// selected cells its own way.
void drawColorCell(QPainter *p, int x, int y, const QColor &fill, bool selected);

class QPaletteWidget : public QWidget {
    Q_OBJECT
  public:
    static constexpr int cellSize = 12;
    static constexpr int historySize = 12;

    explicit QPaletteWidget(QWidget *parent = nullptr);
    ~QPaletteWidget() override;

    // The palette object; owners change the colours through it.
    QRGBPalette *palette() const { return pal; }
    // 256 flags, non-zero for a selected colour; owners may overwrite them.
    quint8 *selectionMask() { return selection; }
    const quint8 *selectionMask() const { return selection; }
    ushort colorCount() const { return colors; }
    // The columns of the current width.
    int columns() const { return width() / cellSize; }
    // The cell under a point of the widget, -1 for none (it may lie past the
    // colour count).
    int cellAt(QPoint pos) const;
    bool validCell(int index) const { return index >= 0 && index < colors; }

    void undo();
    void redo();
    // After loading a new palette: the current colours become the only entry.
    void resetHistory();
    // While locked, changes go into the current entry without a step, and
    // undo, redo and reset do nothing.
    void lockHistory();
    void unlockHistory();
    bool historyLocked() const { return locked; }
    int historyCurrent() const { return current; }
    int historyCount() const { return count; }

    // One cell at (x, y): a checker under a colour that is not opaque, a sunken
    // frame when not selected, a filled square with an inner contrasting frame
    // when selected.
    static void drawCell(QPainter *painter, int x, int y, const QRGBAColor &color, bool selected);

    // Makes kind-12 side-panel controls (QInterfaceControlWidget) build a
    // palette grid; the program calls it once before building its editors.
    static void installControlMaker();

  public slots:
    // Cells shown (at most 256); clears the selection and repaints.
    void setColorCount(ushort count);
    void internalPalChanging();
    void internalPalChanged();

  signals:
    void changed();
    void selectionChanged();
    void colorClick(ushort index, Qt::MouseButton button);
    void colorDblClick(ushort index);
    void multiColorClick();
    void colorMoved(ushort from, ushort to);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    void pointAt(int entry);
    void moveColor(int from, int to);
    void selectionClick(int index, Qt::KeyboardModifiers modifiers);
    void endDrag();

    QRGBPal history[historySize];
    quint8 current = 0;
    quint8 count = 0;
    bool locked = false;
    QRGBPalette *pal;
    quint8 selection[256] = {};
    qint16 pressed = -1;
    QPoint pressOffset;
    QPoint dragPos;
    bool dragging = false;
    ushort colors = 256;
};

#endif
