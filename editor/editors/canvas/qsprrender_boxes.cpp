// Collision-box editing on the sprite canvas (animation view): the list of the
// boxes that apply to the current frame with their view rectangles, their hit
// test, drawing and the edits written into the animation document.
#include "editor/editors/canvas/qsprrender.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "editor/editors/canvas/qsprrender_math.h"
#include "editor/project/qanimations.h"

namespace {

// The point of each handle, by index (zone = 7 + index), for a bounding box.
void handlePoints(const QPoint &topLeft, const QPoint &bottomRight, QPoint out[8]) {
    // The order decides what each zone does in transformSelection: indices 0 to 2 run along the
    // top edge, 3 is the middle of the right side, 4 the middle of the left side, and 5 to 7 run
    // along the bottom. Indices 0 and 7 must stay opposite corners, since pressBoxes rebuilds the
    // selection's bounds from them.
    const int x1 = topLeft.x(), y1 = topLeft.y(), x2 = bottomRight.x(), y2 = bottomRight.y();
    const int w = x2 - x1, h = y2 - y1;
    out[0] = QPoint(x1, y1);
    out[1] = QPoint(x1 + w / 2, y1);
    out[2] = QPoint(x2, y1);
    out[3] = QPoint(x2, y1 + h / 2);
    out[4] = QPoint(x1, y1 + h / 2);
    out[5] = QPoint(x1, y2);
    out[6] = QPoint(x1 + w / 2, y2);
    out[7] = QPoint(x2, y2);
}

} // namespace

// A box in the document takes its kind from the collection that holds it, so it follows a
// conversion without any copy here. Only an entry without a document box, such as one being drawn,
// falls back to drawKind.
int QSprRender::boxKind(const BoxEntry &entry) const {
    if (entry.box && entry.box->hitBoxes) return entry.box->hitBoxes->type();
    return drawKind;
}

void QSprRender::refetchFrame() {
    // Inserting a line at the start of the frame's line gives that line a new
    // element: the frame is looked up again by its position after every edit
    // the canvas makes.
    if (!animation || frameIndex < 0) return;
    frame = animation->frameAt(frameIndex);
}

// Rebuilds the list from the document and drops the selection. The new entries have empty view
// rectangles, so the callers here run updateGeometry afterwards.
void QSprRender::loadFrameBoxes() {
    selection = false;
    boxes.clear();
    hovered = -1;
    if (!frame || !animation) return;
    // Kinds 0 and 1 are Clsn1 and Clsn2, and adding 2 gives the matching default kind. Each is
    // resolved separately, so a frame can show its own Clsn1 boxes next to inherited Clsn2 ones.
    for (int kind = 0; kind < 2; ++kind) {
        const QCollisionBoxes *found = frame->hitBoxes(kind);
        if (!found || found->count() == 0) {
            found = nullptr;
            // Without own boxes of this kind, the nearest defaults at or before the frame apply.
            // For frame 5 the search visits 5, 4, 3 and so on down to 0 and stops at the first
            // non-empty set. The boxes found may therefore belong to an earlier frame, and editing
            // them changes that frame.
            const int from = std::min(frame->index(), animation->frameCount() - 1);
            for (int i = from; i >= 0 && !found; --i) {
                const QAnimationFrame *f = animation->frameAt(i);
                const QCollisionBoxes *d = f ? f->hitBoxes(kind + 2) : nullptr;
                if (d && d->count() > 0) found = d;
            }
        }
        if (!found) continue;
        for (int i = 0; i < found->count(); ++i) {
            BoxEntry entry;
            entry.box = found->at(i);
            boxes.push_back(entry);
        }
    }
}

void QSprRender::updateBoxViews() {
    const float z = zoomFactor();
    const float ax = float(axis.x()), ay = float(axis.y());
    for (BoxEntry &e : boxes) {
        // A box still being drawn has no sprite coordinates to project, so its view rectangle
        // stays as the drag left it.
        if (!e.box) continue;
        const QBoxRect r = e.box->rect();
        const int left = int(float(r.x1) * z + ax);
        const int top = int(float(r.y1) * z + ay);
        // Box corners are inclusive, hence the + 1 before scaling and the - 1 after it. With zoom
        // 2 and the axis at 250, x from -10 to 9 is 20 pixels wide: left becomes 230 and right 40
        // - 1 + 230 = 269. Scaling the width instead of x2 keeps boxes of equal width equal on
        // screen wherever they stand.
        const int right = int(float(r.x2 - r.x1 + 1) * z) - 1 + left;
        const int bottom = int(float(r.y2 - r.y1 + 1) * z) - 1 + top;
        e.view = QRect(QPoint(left, top), QPoint(right, bottom));
    }
    if (selection) updateHandles();
}

void QSprRender::updateHandles() {
    QPoint topLeft(5000, 5000), bottomRight(-5000, -5000);
    for (const BoxEntry &e : boxes) {
        if (!e.selected) continue;
        topLeft.setX(std::min(topLeft.x(), e.view.left()));
        topLeft.setY(std::min(topLeft.y(), e.view.top()));
        bottomRight.setX(std::max(bottomRight.x(), e.view.right()));
        bottomRight.setY(std::max(bottomRight.y(), e.view.bottom()));
    }
    handlePoints(topLeft, bottomRight, handles);
}

// The inverse of updateBoxViews. A view of 230 to 269 with zoom 2 and the axis at 250 gives w = 20
// and x = -10, so x2 = -10 + 20 - 1 = 9 again.
QBoxRect QSprRender::viewToBoxRect(const QRect &view) const {
    const float z = zoomFactor();
    // Dragging a handle past the opposite side leaves a view whose right is smaller than its left,
    // so the edges are put in order before measuring.
    const int left = std::min(view.left(), view.right()), right = std::max(view.left(), view.right());
    const int top = std::min(view.top(), view.bottom()), bottom = std::max(view.top(), view.bottom());
    const int w = canvas::nearest(float(right - left + 1) / z);
    const int h = canvas::nearest(float(bottom - top + 1) / z);
    const int x = canvas::nearest(float(left - axis.x()) / z);
    const int y = canvas::nearest(float(top - axis.y()) / z);
    return QBoxRect(x, y, x + w - 1, y + h - 1);
}

// Besides returning the zone, this records the box under the point in hovered, which pressBoxes
// then uses as the box to select. It must therefore run on the pressed point before pressBoxes
// gets the Box zone.
int QSprRender::hitTestBoxes(const QPoint &point) {
    if (viewMode_ != 1 || boxes.empty()) return -1;
    // Handles are tested before boxes because they lie on the edges of the selection and would
    // otherwise be hidden by the boxes below them. Each one reacts in an 8 by 8 area: a handle at
    // x = 100 covers 96 to 103.
    if (selection) {
        for (int i = 0; i < 8; ++i) {
            const QPoint corner(int(double(handles[i].x()) - 4.0), int(double(handles[i].y()) - 4.0));
            if (QRect(corner, corner + QPoint(7, 7)).contains(point)) return HandleFirst + i;
        }
    }
    bool hit = false;
    for (int i = 0; i < int(boxes.size()); ++i) {
        const BoxEntry &e = boxes[size_t(i)];
        if (!clsnVisible[boxKind(e) & 3] || !e.view.contains(point)) continue;
        // A box other than the hovered one wins, so with two overlapping boxes repeated tests at
        // the same point alternate between them and both can be reached.
        if (i != hovered) {
            hovered = i;
            return Box;
        }
        hit = true;
    }
    return hit ? int(Box) : -1;
}

// Scales the selected boxes as a group from their rectangles at the press (start and dragBounds),
// not from their current views. So dx and dy have to be the whole distance since the press, and
// rounding does not add up during a drag.
void QSprRender::transformSelection(int handleZone, int dx, int dy) {
    const int bx1 = dragBounds.left(), by1 = dragBounds.top();
    const int W = dragBounds.right() - bx1, H = dragBounds.bottom() - by1;
    int ddx, ddy;
    if (handleZone == 8 || handleZone == 13)
        ddx = 0;
    else if (handleZone == 7 || handleZone == 11 || handleZone == 12)
        ddx = -dx;
    else
        ddx = dx;
    if (handleZone == 10 || handleZone == 11)
        ddy = 0;
    else if (handleZone == 7 || handleZone == 8 || handleZone == 9)
        ddy = -dy;
    else
        ddy = dy;
    // The scaling is anchored at the top-left of the bounds, so handles on the left or top also
    // shift the boxes back by the growth. Dragging handle 7 by dx = -10 with W = 100 gives ddx =
    // 10 and sx = 1.1: a box spanning the bounds starts 10 pixels further left, is int(101 * 1.1)
    // = 111 wide, and its right edge stays put.
    const bool leftMoves = handleZone == 7 || handleZone == 8 || handleZone == 11 || handleZone == 12;
    const bool topMoves = handleZone == 7 || handleZone == 8 || handleZone == 9 || handleZone == 11;
    // Bounds without width (or height) cannot be scaled on that axis: the
    // selection follows the handle there instead, keeping its size.
    const double sx = W != 0 ? double(ddx + W) / double(W) : 1.0;
    const double sy = H != 0 ? double(ddy + H) / double(H) : 1.0;
    // Left and top handles need no shift here, because the subtraction of ddx and ddy in the loop
    // already moves the box along with the handle.
    const int shiftX = W != 0 ? 0 : (leftMoves ? 0 : ddx);
    const int shiftY = H != 0 ? 0 : (topMoves ? 0 : ddy);
    for (BoxEntry &e : boxes) {
        if (!e.selected) continue;
        const QRect &s = e.start;
        int left = int(double(s.left() - bx1) * sx + double(bx1)) + shiftX;
        int top = int(double(s.top() - by1) * sy + double(by1)) + shiftY;
        if (leftMoves) left -= ddx;
        if (topMoves) top -= ddy;
        int width = int(double(s.right() - s.left() + 1) * sx);
        int height = int(double(s.bottom() - s.top() + 1) * sy);
        if (W == 0) width = std::max(width, 0);
        if (H == 0) height = std::max(height, 0);
        e.view = QRect(QPoint(left, top), QPoint(width - 1 + left, height - 1 + top));
    }
    if (!drawMode) updateHandles();
}

// ------------------------------------------------------------------ mouse

void QSprRender::pressBoxes(int pressZone, Qt::KeyboardModifiers modifiers, const QPoint &point) {
    // The new box exists only as a list entry until releaseBoxes inserts it. HandleLast is the
    // bottom-right handle, for which transformSelection leaves the top-left corner in place and
    // changes only the size.
    if (pressZone < 0) {
        // a new box of the drawing kind, on the grid of the zoomed pixels
        zone = HandleLast;
        if (selection)
            for (BoxEntry &e : boxes)
                e.selected = false;
        const float z = zoomFactor();
        const int s = z <= 1.0f ? 1 : int(z);
        // Rounds down to a multiple of the zoom so that the box starts on a sprite pixel's edge.
        // floor matters for negative coordinates: with s = 4, 10 snaps to 8 and -3 to -4, where
        // integer division would give 0.
        auto snap = [s](int v) { return int(std::floor(double(v) / s)) * s; };
        const QPoint p0(snap(point.x()), snap(point.y()));
        // The second corner lies one pixel away so that W and H are 1 in transformSelection. The
        // one-pixel box then grows by one pixel for each pixel dragged: dx = 15 gives a scale of
        // 16 and a width of 16. With W = 0 it would follow the pointer without growing.
        dragBounds = QRect(p0, p0 + QPoint(1, 1));
        BoxEntry entry;
        entry.view = entry.start = QRect(p0, p0);
        entry.selected = true;
        boxes.push_back(entry);
        hovered = int(boxes.size()) - 1;
        selection = true;
        return;
    }
    if (pressZone == Box) {
        if (hovered < 0 || hovered >= int(boxes.size())) return;
        // A plain press on an unselected box replaces the selection and Shift adds to it. Pressing
        // a box that is already selected keeps the whole group.
        if (selection && !(modifiers & Qt::ShiftModifier) && !boxes[size_t(hovered)].selected)
            for (BoxEntry &e : boxes)
                e.selected = false;
        boxes[size_t(hovered)].selected = true;
        selection = true;
        updateHandles();
        if (widget) widget->repaint();
        return;
    }
    // For a handle, the state at the press is stored as the base that transformSelection scales
    // from.
    for (BoxEntry &e : boxes)
        if (e.selected) e.start = e.view;
    dragBounds = QRect(handles[0], handles[7]);
}

void QSprRender::releaseBoxes() {
    if (drawMode) {
        if (boxes.empty()) return;
        // pressBoxes appends the new box, so it is the last entry. It is copied because
        // loadFrameBoxes empties the list.
        const BoxEntry drawn = boxes.back();
        // Edges are inclusive, so equal edges mean a box one view pixel wide or high. Such a box,
        // or a press without a drag, is dropped and never reaches the document.
        const bool flat = drawn.view.left() == drawn.view.right() || drawn.view.top() == drawn.view.bottom();
        if (!moved || flat) {
            boxes.pop_back();
            hovered = -1;
            selection = false;
        } else if (frame) {
            frame->insertBox(drawKind, viewToBoxRect(drawn.view));
            refetchFrame();
            // The whole list is reloaded because the first own box of a kind replaces the defaults
            // shown until now.
            loadFrameBoxes();
            updateGeometry();
        }
        if (widget) widget->repaint();
        return;
    }
    if (!moved || !animations) return;
    // While this flag is set, isEditingBoxes() tells the editors that the change comes from the
    // canvas itself.
    editingBoxes = true;
    animations->beginChange();
    for (const BoxEntry &e : boxes)
        if (e.selected && e.box) e.box->setRect(viewToBoxRect(e.view));
    animations->endChange();
    editingBoxes = false;
}

// ------------------------------------------------------------------ editing operations

void QSprRender::setClsnDrawMode(bool on, int kind) {
    drawMode = on;
    drawKind = kind;
    clearSelection();
}

void QSprRender::clearSelection() {
    if (!selection) return;
    for (BoxEntry &e : boxes)
        e.selected = false;
    hovered = -1;
    selection = false;
    if (widget) widget->repaint();
}

void QSprRender::moveSelection(const QPoint &delta) {
    if (!selection) return;
    const float z = zoomFactor();
    // The delta is in sprite pixels: a step of 1 at zoom 2 moves the views and handles by 2 view
    // pixels. Both are shifted directly, so the list need not be reloaded and the selection
    // survives.
    const QPoint viewDelta(canvas::nearest(float(delta.x()) * z), canvas::nearest(float(delta.y()) * z));
    for (BoxEntry &e : boxes) {
        if (!e.selected) continue;
        if (e.box) {
            const QBoxRect r = e.box->rect();
            e.box->setRect(QBoxRect(r.x1 + delta.x(), r.y1 + delta.y(), r.x2 + delta.x(), r.y2 + delta.y()));
        }
        e.view.translate(viewDelta);
    }
    for (QPoint &h : handles)
        h += viewDelta;
    refetchFrame();
    if (widget) widget->repaint();
}

void QSprRender::convertSelectedBoxes(bool toggleDefault) {
    if (!selection || !animations) return;
    editingBoxes = true;
    animations->beginChange();
    for (BoxEntry &e : boxes) {
        if (!e.selected || !e.box || !e.box->hitBoxes) continue;
        // Everything needed to recreate the box is read before remove, including the position of
        // its owner frame. That owner can differ from the current frame when the box is an
        // inherited default.
        const QBoxRect rect = e.box->rect();
        const int kind = e.box->hitBoxes->type();
        QAnimationFrame *owner = e.box->hitBoxes->frame;
        const QAnimation *ownerAnimation = owner ? owner->animation : nullptr;
        const int ownerIndex = owner ? owner->index() : -1;
        e.box->remove(true);
        e.box = nullptr;
        // the frame's line may have been read anew: look it up again
        owner = ownerAnimation && ownerIndex >= 0 ? ownerAnimation->frameAt(ownerIndex) : nullptr;
        // Kind bit 1 marks a default and bit 0 tells Clsn1 from Clsn2. Kind 1 (Clsn2) becomes 3
        // (Clsn2Default) with toggleDefault and 0 (Clsn1) without it. Storing the new box in the
        // same entry keeps it selected at the same place on screen.
        if (owner) e.box = owner->insertBox(kind ^ (toggleDefault ? 2 : 1), rect);
    }
    animations->endChange();
    editingBoxes = false;
    refetchFrame();
    if (widget) widget->repaint();
}

void QSprRender::deleteSelectedBoxes() {
    if (!selection || !animations) return;
    editingBoxes = true;
    animations->beginChange();
    for (int i = int(boxes.size()) - 1; i >= 0; --i)
        if (boxes[size_t(i)].selected && boxes[size_t(i)].box) boxes[size_t(i)].box->remove(true);
    animations->endChange();
    selection = false;
    editingBoxes = false;
    refetchFrame();
    // Once the last own box of a kind is gone, the reload brings back the defaults that now apply.
    loadFrameBoxes();
    updateGeometry();
    if (widget) widget->repaint();
}

QString QSprRender::selectedBoxesText() const {
    // kinds in the order of the text: Clsn1Default, Clsn2Default, Clsn1, Clsn2
    static const int order[4] = {2, 3, 0, 1};
    QString lines[4];
    int counts[4] = {0, 0, 0, 0};
    for (const BoxEntry &e : boxes) {
        if (!e.selected || !e.box) continue;
        const int kind = boxKind(e) & 3;
        const QBoxRect r = e.box->rect();
        // Boxes are numbered from 0 within their kind, whatever their position in the document.
        // The element lines of a default set also read Clsn1 or Clsn2; only the header written
        // below carries "Default".
        lines[kind] += QStringLiteral("  Clsn%1[%2] = %3, %4, %5, %6\n")
                           .arg((kind & 1) + 1)
                           .arg(counts[kind]++)
                           .arg(r.x1)
                           .arg(r.y1)
                           .arg(r.x2)
                           .arg(r.y2);
    }
    QString text;
    for (int kind : order) {
        if (!counts[kind]) continue;
        text += QStringLiteral("Clsn") + QString::number((kind & 1) + 1) +
                ((kind & 2) ? QStringLiteral("Default: ") : QStringLiteral(": ")) +
                QString::number(counts[kind]) + QLatin1Char('\n') + lines[kind];
    }
    return text;
}

bool QSprRender::copyBoxes() {
    if (!selection) return false;
    QGuiApplication::clipboard()->setText(selectedBoxesText());
    return true;
}

bool QSprRender::pasteBoxes() {
    if (!frame) return false;
    const QString text = QGuiApplication::clipboard()->text();
    // The text must mention clsn, and any text containing "begin" is refused even if it also holds
    // box lines.
    if (!text.contains(QLatin1String("clsn"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("begin"), Qt::CaseInsensitive))
        return false;
    editingBoxes = true;
    frame->pasteBoxes(text);
    selection = false;
    editingBoxes = false;
    refetchFrame();
    loadFrameBoxes();
    updateGeometry();
    if (widget) widget->repaint();
    return true;
}

// ------------------------------------------------------------------ drawing

void QSprRender::drawBoxes(QPainter *painter) {
    const int t = lineThickness();
    painter->setPen(Qt::NoPen);
    for (const BoxEntry &e : boxes) {
        const int kind = boxKind(e) & 3;
        if (!clsnVisible[kind]) continue;
        const int left = e.view.left(), top = e.view.top(), right = e.view.right(), bottom = e.view.bottom();
        // The hatch of a selected box is painted at full opacity; clsnOpacity applies to the edges
        // only, which is why it is reset to 1.0 before the next box.
        if (e.selected) painter->fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), clsnHatch[kind]);
        painter->setOpacity(clsnOpacity);
        // The edges are drawn inwards from the inclusive rectangle, so a thicker line never
        // extends beyond the box: with t = 2 and right = 269 the right edge fills columns 268 and
        // 269.
        painter->fillRect(QRect(QPoint(left, top), QPoint(left + t - 1, bottom)), clsnSolid[kind]);
        painter->fillRect(QRect(QPoint(left, top), QPoint(right, top + t - 1)), clsnSolid[kind]);
        painter->fillRect(QRect(QPoint(right - t + 1, top), QPoint(right, bottom)), clsnSolid[kind]);
        painter->fillRect(QRect(QPoint(left, bottom - t + 1), QPoint(right, bottom)), clsnSolid[kind]);
        painter->setOpacity(1.0);
    }
    // During a drawing drag transformSelection does not update the handles, so they are left out
    // until the drag ends.
    if (selection && (!drawMode || !dragging)) {
        painter->setPen(handlePen);
        painter->setBrush(whiteBrush);
        for (const QPoint &h : handles)
            painter->drawRect(QRectF(h.x() - 4, h.y() - 4, 8, 8));
        painter->setBrush(Qt::NoBrush);
    }
}
