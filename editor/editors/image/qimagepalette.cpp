/*
 * Connects palette indices to the colours of the palette grid and draws the small widgets that
 * show them. A click on the grid goes first to the current tool; if the tool does not take it, it
 * sets the foreground or background index, which recolours that swatch and, for the foreground,
 * moves the grid's mark. The remap widget keeps its own index pairs and looks their colours up in
 * a borrowed table at each paint. A separate function fills a default table of 256 colours.
 */
#include "editor/editors/image/qimagepalette.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <cstring>

#include "editor/editors/image/qimagetool.h"
#include "editor/editors/palettes/qpalettewidget.h"

// Fills with the brush only: the shapes of the swatches and cells are pixel
// squares.
static void square(QPainter *p, int x1, int y1, int x2, int y2, const QColor &color) {
    // QRect built from two points includes both corners, so 0 to 3 is four pixels wide.
    p->fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), color);
}

// ---------------------------------------------------------------------------

ImgEditColor::ImgEditColor(QWidget *parent) : QWidget(parent) {
    setFixedHeight(16);
}

void ImgEditColor::setColor(const QColor &color) {
    value = color;
    update();
}

void ImgEditColor::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    const int w = width(), h = height();
    if (value.alpha() < 255) {
        p.fillRect(rect(), Qt::white);
        // A translucent colour needs the board beneath it to show its alpha. Odd rows start one
        // square to the right, and the extra column covers a width that is not a multiple of 4: at
        // 18 pixels, column 4 paints from x = 16 and is cut at the edge.
        for (int r = 0; r < h / 4; ++r)
            for (int c = r & 1; c < w / 4 + 1; c += 2)
                square(&p, 4 * c, 4 * r, 4 * c + 3, 4 * r + 3, Qt::gray);
    }
    p.fillRect(rect(), value);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, 0, w - 2, 0);
    p.drawLine(0, 0, 0, h - 2);
    p.setPen(Qt::white);
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 0, w - 1, h - 1);
}

// ---------------------------------------------------------------------------

ImgEditPalette::ImgEditPalette(QPaletteWidget *widget, QObject *parent)
    : QImagePalette(parent), fgSwatch(new ImgEditColor), bgSwatch(new ImgEditColor), widget(widget) {
    connect(widget, &QPaletteWidget::colorClick, this, &ImgEditPalette::colorClicked);
    connect(widget, &QPaletteWidget::changed, this, &QImagePalette::paletteChanged);
    fgSwatch->setToolTip(tr("Foreground color"));
    bgSwatch->setToolTip(tr("Background color"));
}

ImgEditPalette::~ImgEditPalette() {
    // The swatches are created without a parent. If a window has already deleted one, its QPointer
    // is null and the delete does nothing.
    delete fgSwatch.data();
    delete bgSwatch.data();
}

QRgb ImgEditPalette::color(uchar index) const {
    return widget->palette()->color(index).toQRgb();
}

uchar ImgEditPalette::indexOf(const QColor &c) const {
    return widget->palette()->nearestColor(QRGBAColor(c));
}

void ImgEditPalette::setForeground(uchar index) {
    fg = index;
    if (fgSwatch) fgSwatch->setColor(QColor::fromRgba(color(index)));
    quint8 *marks = widget->selectionMask();
    // The mask holds one byte for each of the 256 indices; clearing it first leaves the foreground
    // as the only marked cell.
    std::memset(marks, 0, 256);
    marks[index] = 1;
    widget->update();
}

void ImgEditPalette::setBackground(uchar index) {
    bg = index;
    if (bgSwatch) bgSwatch->setColor(QColor::fromRgba(color(index)));
}

const QRGBAColor *ImgEditPalette::colorTable() const {
    return widget->palette()->table()->colors;
}

void ImgEditPalette::colors(QRGBAColor *out) const {
    // Raw copy of the whole table, so the destination must have room for a full QRGBPal.
    std::memcpy(static_cast<void *>(out), widget->palette()->table()->colors, sizeof(QRGBPal));
}

void ImgEditPalette::colorClicked(ushort index, Qt::MouseButton button) {
    // Checked before the casts to uchar, which would turn 256 into index 0.
    if (index > 255) return;
    if (currentTool && currentTool->paletteClicked(button == Qt::RightButton, uchar(index))) return;
    if (button == Qt::RightButton)
        setBackground(uchar(index));
    else
        setForeground(uchar(index));
}

// ---------------------------------------------------------------------------

uchar QMonoPalette::indexOf(const QColor &color) const {
    return color.rgba() == 0xFF000000u ? 0 : 1;
}

// ---------------------------------------------------------------------------

QPalRemapWidget::QPalRemapWidget(QWidget *parent) : QWidget(parent) {
    // Without tracking, move events arrive only while a button is held, and the tooltip would not
    // follow a plain hover.
    setMouseTracking(true);
}

QSize QPalRemapWidget::sizeHint() const {
    return QSize(2 * cellSize, pairCount * cellSize);
}

void QPalRemapWidget::setColorTable(const QRGBAColor *colors) {
    // Only the pointer is kept and each paint reads through it, so the table must stay alive while
    // it is set here.
    table = colors;
    update();
}

void QPalRemapWidget::setCurrent(uchar row) {
    if (row >= pairCount) return;
    currentPair = row;
    repaint();
}

void QPalRemapWidget::setPair(uchar row, uchar source, uchar destination) {
    if (row >= pairCount) return;
    // Stores the pair without asking for a repaint; it shows at the next paint, such as the one
    // setCurrent() causes.
    pairs[row].source = source;
    pairs[row].destination = destination;
}

QRgb QPalRemapWidget::colorOf(uchar index) const {
    // before the replace tool hands over the editor palette there is no
    // colour to show
    return table ? table[index].toQRgb() : 0u;
}

void QPalRemapWidget::drawCell(QPainter *p, int x, int y, QRgb color, bool current) {
    constexpr int n = QPaletteWidget::cellSize;
    const QColor c = QColor::fromRgba(color);
    drawColorCell(p, x, y, c, current);
    if (!current) return;
    p->setPen(c);
    p->setBrush(c);
    p->drawRect(x, y, n - 2, n - 2);
    p->setPen(Qt::darkGray);
    p->setBrush(Qt::NoBrush);
    p->drawRect(x, y, n - 2, n - 2);
}

void QPalRemapWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    for (int i = 0; i < pairCount; ++i) {
        const bool isCurrent = i == currentPair;
        drawCell(&p, 0, cellSize * i, colorOf(pairs[i].source), isCurrent);
        drawCell(&p, cellSize, cellSize * i, colorOf(pairs[i].destination), isCurrent);
    }
}

void QPalRemapWidget::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    // Tested before dividing, because integer division rounds toward zero: y = -5 would give row
    // 0. With cells of 12, y = 30 gives row 2 and y = 60 gives row 5, which is rejected.
    if (event->y() < 0) return;
    const int row = event->y() / cellSize;
    if (row >= pairCount) return;
    if (selectable && event->button() == Qt::LeftButton) currentPair = uchar(row);
    repaint();
}

void QPalRemapWidget::mouseMoveEvent(QMouseEvent *event) {
    event->accept();
    if (event->y() < 0) return;
    const int row = event->y() / cellSize;
    if (row >= pairCount) return;
    QToolTip::showText(event->globalPos(),
                       QStringLiteral("%1, %2").arg(pairs[row].source).arg(pairs[row].destination));
}

// ---------------------------------------------------------------------------

void imageEditorDefaultPalette(QRGBPal *out) {
    (*out)[0] = QRGBAColor(0, 0, 0, 0);
    for (int i = 1; i <= 15; ++i)
        (*out)[i] = QRGBAColor(QColor::fromHslF(i / 15.0, 1.0, 0.5, 0.4).toRgb());
    // Indices run from 16 (r = 1, c = 1) to 16 + 208 + 15 = 239. Lightness stays between 1/15 and
    // 14/15, so no row is pure black or white.
    for (int r = 1; r <= 14; ++r)
        for (int c = 1; c <= 16; ++c)
            (*out)[16 + 16 * (r - 1) + (c - 1)] =
                QRGBAColor(QColor::fromHslF(c / 16.0, 1.0, r / 15.0, 1.0).toRgb());
    for (int k = 0; k <= 15; ++k)
        (*out)[255 - k] = QRGBAColor(quint8(15 * k), quint8(15 * k), quint8(15 * k), 255);
}

#include "moc_qimagepalette.cpp"
