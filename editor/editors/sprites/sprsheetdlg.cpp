/*
 * Shows a sheet picture that can be zoomed and panned, and frames the figures found in it. The
 * dialog loads the picture into the renderer; automatic detection then runs detect() on that
 * picture and stores the rectangles in the renderer's boxes. Boxes are kept in sheet pixels, and
 * viewRect() converts them with the current level and origin for both painting and hit tests.
 * Dragging changes the origin, while the wheel and the two zoom buttons change the level.
 */
#include "editor/editors/sprites/sprsheetdlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "editor/frame/qinterface.h"
#include "editor/model/pcximage.h"
#include "editor/model/qimageutils.h"
#include "editor/settings/shellhelpers.h"

namespace {

// Indexed by zoom level; level 2 is actual size. zoomOut() and paint() compare the level with
// fixed numbers, so a change to this table must be carried over to them.
const float factors[10] = {0.25f, 0.5f, 1, 2, 3, 4, 5, 6, 7, 8};

// Nearest integer, halves up.
int nearest(float v) {
    // floor() keeps the rounding even below zero, which an origin or box left of the view can
    // bring: -2.7 becomes -3, where a plain cast of -2.2 would give -2.
    return int(std::floor(v + 0.5f));
}

} // namespace

// ------------------------------------------------------------------ renderer

float QSprSheetRender::zoomFactor(int level) {
    return factors[qBound(0, level, 9)];
}

void QSprSheetRender::setImage(const QImage &image) {
    sheet = image;
    update();
}

void QSprSheetRender::zoomIn() {
    if (level < 9) ++level;
    update();
}

// Going from level 1 to 0 needs four pixels each way, since 4 * 0.25 is 1, and going from 2 to 1
// needs two.
void QSprSheetRender::zoomOut() {
    const int w = sheet.width(), h = sheet.height();
    // a sheet must stay at least one pixel large on screen
    if (level == 1 && (w < 4 || h < 4)) return;
    if (level == 2 && (w < 2 || h < 2)) return;
    if (level > 0) --level;
    update();
}

// QRect corners are inclusive, hence the - 1. A box at (3, 2) sized 5 by 4, at zoom 2 with origin
// (10, 10), covers (16, 14) to (25, 21). Rounding the width by itself keeps boxes of equal width
// equally wide on screen.
QRect QSprSheetRender::viewRect(const QRect &box) const {
    const float z = zoomFactor(level);
    const int left = nearest(box.left() * z) + origin_.x();
    const int top = nearest(box.top() * z) + origin_.y();
    const int right = left + nearest(box.width() * z) - 1;
    const int bottom = top + nearest(box.height() * z) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

int QSprSheetRender::hitTest(const QPoint &point) {
    for (int i = 0; i < boxes.size(); ++i)
        if (viewRect(boxes.at(i)).contains(point)) {
            hovered = i;
            return 1;
        }
    return 0;
}

void QSprSheetRender::setCursor(Qt::CursorShape shape) {
    if (widget) widget->setCursor(shape);
}

void QSprSheetRender::mousePress(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        if (widget) widget->setFocus();
        dragging = true;
        moved = false;
        last = event->pos();
        // Ctrl forces zone 0, so the sheet can be panned even when the press lands on a box.
        zone_ = (event->modifiers() & Qt::ControlModifier) ? 0 : hitTest(event->pos());
    } else if (!dragging) {
        zone_ = hitTest(event->pos());
    }
}

void QSprSheetRender::mouseMove(QMouseEvent *event) {
    // During a drag the zone stays what the press decided, so a pan that crosses a box remains a
    // pan.
    if (!dragging) zone_ = hitTest(event->pos());
    setCursor(zone_ == 1 ? Qt::SizeAllCursor : dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    if (!dragging) return;
    const float z = zoomFactor(level);
    QPoint d;
    if (z <= 1 || zone_ == 0) {
        d = event->pos() - last;
        last += d;
    } else {
        // over a box at a large zoom the drag moves by whole sheet pixels
        const int dx = int((event->pos().x() - last.x()) / z), dy = int((event->pos().y() - last.y()) / z);
        // The reference point advances only by the part used, so the rest counts towards the next
        // move. At zoom 4 a move of 11 view pixels gives dx = 2, shifts `last` by 8 and leaves 3.
        last.setX(int(dx * z + last.x()));
        last.setY(int(dy * z + last.y()));
        d = QPoint(dx, dy);
    }
    if (d.isNull()) return;
    moved = true;
    if (zone_ == 0) origin_ += d;
    if (widget) widget->repaint();
}

void QSprSheetRender::mouseRelease(QMouseEvent *) {
    if (zone_ == 0) setCursor(Qt::OpenHandCursor);
    dragging = false;
    moved = false;
}

void QSprSheetRender::wheel(QWheelEvent *event) {
    // A wheel notch reports 120, which makes one level. The sum is formed as int, because in the
    // unsigned level a result below 0 would wrap instead of being clamped: level 1 and three
    // notches down give -2, then 0.
    level = quint8(qBound(0, int(level) + event->angleDelta().y() / 120, 9));
    update();
}

void QSprSheetRender::paint(QPainter *painter, QPaintEvent *) {
    if (!widget) return;
    painter->fillRect(widget->rect(), Qt::gray);
    const float z = zoomFactor(level);
    if (!sheet.isNull())
        painter->drawImage(QRect(origin_, QSize(nearest(sheet.width() * z), nearest(sheet.height() * z))),
                           sheet);
    // Without a pen each rectangle fills exactly its own area; an outline would make the borders
    // thicker.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::blue, Qt::SolidPattern));
    // Above actual size a border is as thick as one sheet pixel, otherwise one view pixel.
    const int t = level <= 2 ? 1 : int(z);
    for (const QRect &box : qAsConst(boxes)) {
        const QRect v = viewRect(box);
        // These are the first column and row of the last sheet pixel inside the box: with
        // v.right() = 25 and zoom 2, r is 24 and the border fills 24 and 25.
        const int r = int(v.right() - z + 1), b = int(v.bottom() - z + 1);
        // each border as a rectangle given by its corners, both included
        painter->drawRect(QRect(QPoint(v.left(), v.top()), QPoint(v.left() + t - 1, v.bottom())));
        painter->drawRect(QRect(QPoint(v.left(), v.top()), QPoint(v.right(), v.top() + t - 1)));
        painter->drawRect(QRect(QPoint(r, v.top()), QPoint(r + t - 1, v.bottom())));
        painter->drawRect(QRect(QPoint(v.left(), b), QPoint(v.right(), b + t - 1)));
    }
}

// ------------------------------------------------------------------ dialog

SprSheetDlg::SprSheetDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SprSheetDlg"));
    setWindowTitle(tr("Sprite sheet importer"));
    resize(549, 371);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto button = [this, row](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        // The object name is what ties a button to its slot: connectSlotsByName() joins "open" to
        // on_open_clicked(), so it has to run after the buttons exist.
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        return b;
    };
    open = button("open", tr("Open sprite sheet..."));
    autoDet = button("autoDet", tr("Automatic detection"));
    selTool = button("selTool", tr("Selection tool"));
    selTool->setCheckable(true);
    zplus = button("zplus", QString());
    zminus = button("zminus", QString());
    zplus->setText(QStringLiteral("+"));
    zminus->setText(QStringLiteral("-"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(row);
    host_ = createRenderHost(&render, this);
    layout->addWidget(host_);
    QMetaObject::connectSlotsByName(this);
}

QString SprSheetDlg::askSheetFile() {
    return askOpenFileName(this, tr("Open sprite sheet"), QString(),
                           QInterface::uiText(337) + QStringLiteral(" (*.pcx *.png *.bmp);;") +
                               QStringLiteral("Personal Computer eXchange (*.pcx);;Portable Network "
                                              "Graphic (*.png);;Bitmap (*.bmp)"));
}

void SprSheetDlg::on_open_clicked() {
    const QString file = askSheetFile();
    if (file.isEmpty()) return;
    render.setImage(loadImage(file));
}

QList<QRect> SprSheetDlg::detect(const QImage &sheet) {
    if (sheet.isNull()) return {};
    // An indexed sheet goes on with its own indexes; only other formats are reduced to a mask
    // first.
    if (sheet.format() == QImage::Format_Indexed8) return findSpriteRects(sheet);
    // A true-colour sheet is looked at as a two-colour one: background or not.
    const QImage argb = sheet.convertToFormat(QImage::Format_ARGB32);
    QImage mask(argb.size(), QImage::Format_Indexed8);
    // QImage is null when its memory could not be allocated, and scanLine() must not be used then.
    if (mask.isNull()) return {};
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // The comparison covers all four channels, so a pixel with the background's colour but another
    // alpha counts as figure.
    const QRgb bg = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y) {
        // The conversion to ARGB32 above is what allows a line to be read as QRgb values.
        const QRgb *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *out = mask.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            out[x] = in[x] == bg ? 0 : 1;
    }
    return findSpriteRects(mask);
}

void SprSheetDlg::on_autoDet_clicked() {
    const QImage sheet = render.image();
    if (sheet.isNull()) return;
    // The new list replaces the old one, even when it is empty; assigning it does not redraw, so
    // update() follows.
    render.boxes = detect(sheet);
    render.update();
    if (render.boxes.isEmpty())
        QUserPrompt::current()->ask(QUserPrompt::Information, windowTitle(),
                                    tr("No figure was found: the whole sheet has the colour of its top-left "
                                       "pixel."),
                                    QUserPrompt::Ok, QUserPrompt::Ok);
}

void SprSheetDlg::on_zplus_clicked() {
    render.zoomIn();
}

void SprSheetDlg::on_zminus_clicked() {
    render.zoomOut();
}

void SprSheetDlg::on_selTool_toggled(bool) {}

#include "moc_sprsheetdlg.cpp"
