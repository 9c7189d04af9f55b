/*
 * Shows a palette as a grid of cells with selection, drag to reorder, and undo. The undo history
 * is an array of whole palettes: current is the entry in use, count the number of valid ones. The
 * changing signal of pal moves on to a fresh copy before an edit lands, and its changed signal
 * repaints and passes the news on. Mouse handling runs from press, which notes the cell, through
 * move, which may start a drag, to release, which moves a colour or counts as a click.
 */
#include "editor/editors/palettes/qpalettewidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cstring>

#include "editor/widgets/qinterfacecontrol.h"

QPaletteWidget::QPaletteWidget(QWidget *parent) : QWidget(parent), pal(new QRGBPalette(&history[0])) {
    connect(pal, &QRGBPalette::changing, this, &QPaletteWidget::internalPalChanging);
    connect(pal, &QRGBPalette::changed, this, &QPaletteWidget::internalPalChanged);
    // Move events must also arrive with no button held, for the colour tooltip.
    setMouseTracking(true);
}

QPaletteWidget::~QPaletteWidget() {
    delete pal;
}

static QWidget *makePaletteControl() {
    return new QPaletteWidget;
}

void QPaletteWidget::installControlMaker() {
    QInterfaceControlWidgetBase::setPaletteWidgetMaker(makePaletteControl);
}

// Gives the cell index at a point, or -1 outside the columns. With 16 columns, row 2 and column 3
// give 2 * 16 + 3 = 35. The index may lie past the last colour, so callers test it with validCell.
// The 64-bit product cannot overflow.
int QPaletteWidget::cellAt(QPoint pos) const {
    if (pos.x() < 0 || pos.y() < 0) return -1;
    const int columnCount = columns();
    const int column = pos.x() / cellSize;
    if (column >= columnCount) return -1;
    const qint64 index = qint64(pos.y() / cellSize) * columnCount + column;
    return index > 0xFFFF ? -1 : int(index);
}

void QPaletteWidget::setColorCount(ushort n) {
    // the history tables hold 256 colours
    colors = std::min<ushort>(n, 256);
    // A selection made under the old count is dropped, without a selectionChanged signal.
    std::memset(selection, 0, sizeof(selection));
    update();
}

void QPaletteWidget::pointAt(int entry) {
    pal->setPal(&history[entry]);
}

// Must run before the colours change, so that the old ones stay behind as the undo step. While the
// history is locked no entry is added and edits land in the current one.
void QPaletteWidget::internalPalChanging() {
    if (locked) return;
    if (count == 0) {
        // the first change after construction is made in entry 0
        count = 1;
        return;
    }
    // Drops the entries that could still be redone: with current 2 and count 5, count becomes 3
    // here and ends at 4, with current 3.
    count = quint8(current + 1);
    if (count == historySize) {
        // The history is full: the oldest entry falls out, the rest move down one, and the new
        // copy takes the last slot again.
        std::memmove(static_cast<void *>(&history[0]), &history[1], sizeof(QRGBPal) * (historySize - 1));
        --current;
        --count;
    }
    ++count;
    ++current;
    history[current] = history[current - 1];
    pointAt(current);
}

void QPaletteWidget::internalPalChanged() {
    update();
    emit changed();
}

// The entry left behind stays in the array, so redo can return to it until a new change drops it.
void QPaletteWidget::undo() {
    if (locked || current == 0) return;
    --current;
    pointAt(current);
    update();
    emit changed();
}

void QPaletteWidget::redo() {
    if (locked || current + 1 >= count) return;
    ++current;
    pointAt(current);
    update();
    emit changed();
}

// Makes the colours now shown the only entry, so there is nothing to undo or redo. The copy has to
// come before current is set to 0. No changed signal is sent, as the colours stay the same.
void QPaletteWidget::resetHistory() {
    if (locked) return;
    if (current != 0) history[0] = history[current];
    pointAt(0);
    current = 0;
    count = 1;
    update();
}

void QPaletteWidget::lockHistory() {
    locked = true;
}

void QPaletteWidget::unlockHistory() {
    locked = false;
}

// ---------------------------------------------------------------------------

void drawColorCell(QPainter *p, int x, int y, const QColor &fill, bool selected) {
    constexpr int c = QPaletteWidget::cellSize;
    constexpr int q = c / 2 - 1;
    // A gray and white checkerboard goes under a colour that is not opaque, so its transparency
    // can be seen.
    if (fill.alpha() != 255) {
        p->fillRect(QRect(x, y, q, q), Qt::gray);
        p->fillRect(QRect(x + q + 1, y + q + 1, q, q), Qt::gray);
        p->fillRect(QRect(x + q + 1, y, q, q), Qt::white);
        p->fillRect(QRect(x, y + q + 1, q, q), Qt::white);
    }
    // A selected cell gets only the checkerboard here; drawCell paints the rest.
    if (selected) return;
    p->setPen(QColor(128, 128, 128));
    p->drawLine(x, y, x + c - 2, y);
    p->drawLine(x, y, x, y + c - 2);
    p->setPen(Qt::white);
    p->drawLine(x, y + c - 1, x + c - 1, y + c - 1);
    p->drawLine(x + c - 1, y, x + c - 1, y + c - 1);
    p->setPen(fill);
    p->setBrush(fill);
    p->drawRect(x + 1, y + 1, c - 4, c - 4);
}

// A selected cell is filled flat, without the bevel, and gets an inner frame in a contrasting
// colour: a red of 200 gives 200 + 128 = 328, wrapped to 72.
void QPaletteWidget::drawCell(QPainter *p, int x, int y, const QRGBAColor &color, bool selected) {
    constexpr int c = cellSize;
    const QColor fill(color.red, color.green, color.blue, color.alpha);
    drawColorCell(p, x, y, fill, selected);
    if (!selected) return;
    p->setPen(fill);
    p->setBrush(fill);
    p->drawRect(x, y, c - 2, c - 2);
    // the inner frame's components wrap past 255, so that it always stands
    // out from the colour
    p->setPen(QColor((color.red + 128) & 255, (color.green + 128) & 255, (color.blue + 128) & 255));
    p->setBrush(Qt::NoBrush);
    p->drawRect(x + 2, y + 2, c - 6, c - 6);
}

void QPaletteWidget::paintEvent(QPaintEvent *) {
    // narrower than one cell: no column to lay the cells out in
    const int columnCount = columns();
    if (columnCount <= 0) return;
    QPainter p(this);
    const QRGBPal &colorsNow = *pal->table();
    // The dragged cell leaves a gap in the grid while the pointer is inside the widget; outside,
    // it shows at its old place again.
    const bool hidePressed = dragging && rect().contains(dragPos);
    for (int i = 0; i < colors; ++i) {
        if (hidePressed && i == pressed) continue;
        drawCell(&p, (i % columnCount) * cellSize, (i / columnCount) * cellSize, colorsNow[i],
                 selection[i] != 0);
    }
    // Drawn after the grid, so that the dragged cell lies on top.
    if (dragging && validCell(pressed))
        drawCell(&p, dragPos.x() - pressOffset.x(), dragPos.y() - pressOffset.y(), colorsNow[pressed], false);
}

// ---------------------------------------------------------------------------

void QPaletteWidget::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        pressed = -1;
        return;
    }
    const int cell = cellAt(event->pos());
    pressed = qint16(cell > 0x7FFF ? -1 : cell);
    // Where in the cell it was grabbed; the same point stays under the pointer during the drag.
    if (validCell(pressed)) pressOffset = QPoint(event->pos().x() % cellSize, event->pos().y() % cellSize);
}

void QPaletteWidget::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    const int cell = cellAt(event->pos());
    // The drag starts only when the pointer reaches another cell or leaves the grid, so a small
    // shake remains a click.
    if (validCell(pressed) && cell != pressed) {
        dragPos = event->pos();
        dragging = true;
        repaint();
        return;
    }
    if (validCell(cell)) {
        const QRGBAColor c = pal->color(quint8(cell));
        QToolTip::showText(event->globalPos(),
                           QStringLiteral("%1, %2, %3, %4").arg(c.red).arg(c.green).arg(c.blue).arg(c.alpha));
    }
}

// Takes one colour out and closes the gap: moving 0 to 2 turns A B C D into B C A D, and moving 3
// to 1 gives A D B C.
void QPaletteWidget::moveColor(int from, int to) {
    // The table is edited directly, without the signals of pal, so the undo step is made by hand.
    // It must precede table(), since it switches pal to the new entry.
    internalPalChanging();
    QRGBPal &entry = *pal->table();
    const QRGBAColor moved = entry[from];
    if (from < to)
        std::memmove(static_cast<void *>(&entry[from]), &entry[from + 1], sizeof(QRGBAColor) * (to - from));
    else
        std::memmove(static_cast<void *>(&entry[to + 1]), &entry[to], sizeof(QRGBAColor) * (from - to));
    entry[to] = moved;
    update();
    emit changed();
    emit colorMoved(ushort(from), ushort(to));
}

void QPaletteWidget::selectionClick(int i, Qt::KeyboardModifiers modifiers) {
    // Drops other flags, such as the keypad one, which would defeat the exact comparisons below.
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (modifiers == Qt::NoModifier) {
        std::memset(selection, 0, sizeof(selection));
        selection[i] = 1;
        emit selectionChanged();
    } else if (modifiers == Qt::ControlModifier) {
        selection[i] = 1;
        emit selectionChanged();
    } else if (modifiers == Qt::ShiftModifier) {
        // The highest selected cell is the anchor of the range. With 3 and 10 selected, a
        // Shift-click on 6 selects 6 to 10 and drops 3.
        int j = 255;
        while (j >= 0 && !selection[j])
            --j;
        std::memset(selection, 0, sizeof(selection));
        if (j < 0) {
            selection[i] = 1;
        } else if (j == i) {
            // a Shift-click on the highest selected cell keeps that cell alone
            selection[i] = 1;
            emit selectionChanged();
        } else {
            for (int k = std::min(i, j); k <= std::max(i, j); ++k)
                selection[k] = 1;
            emit selectionChanged();
            emit multiColorClick();
        }
    }
}

void QPaletteWidget::endDrag() {
    dragging = false;
    pressed = -1;
    // Also serves plain clicks: selectionClick does not repaint, so a new selection becomes
    // visible here.
    repaint();
}

void QPaletteWidget::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    const int i = cellAt(event->pos());
    if (!validCell(i)) {
        // let go outside every cell: the drag ends without a move
        if (dragging) endDrag();
        return;
    }
    if (dragging) {
        // A drag let go on its own cell moves nothing, and it does not count as a click either.
        if (pressed != i) moveColor(pressed, i);
    } else if (event->button() == Qt::LeftButton) {
        selectionClick(i, event->modifiers());
    } else if (event->button() == Qt::RightButton) {
        selection[i] = 0;
        emit selectionChanged();
    }
    // Sent after the selection has been updated, so receivers see the new one.
    if (!dragging) emit colorClick(ushort(i), event->button());
    endDrag();
}

void QPaletteWidget::mouseDoubleClickEvent(QMouseEvent *event) {
    event->accept();
    // Forgets the pressed cell, so the second press of a double click cannot start a drag.
    pressed = -1;
    const int i = cellAt(event->pos());
    if (validCell(i)) emit colorDblClick(ushort(i));
}

#include "moc_qpalettewidget.cpp"
