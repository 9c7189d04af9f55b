/*
 * Holds a layered picture and performs the operations on it: resizing, turning, cropping,
 * flattening and format changes, all undoable. The canvas owns the layer list, the selection mask,
 * the painter and the undo stack; row 0 of the list is the top layer. A change usually runs as a
 * macro in which the canvas stores its own size or format and each layer pushes its old picture
 * before replacing it. Layers are counted by reference, since the list and the undo commands share
 * them. Indexed layers store bare indices whose colours come from the editor palette, so pictures
 * get a colour table only on the way out.
 */
#include "editor/editors/image/qimagecanvas.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "editor/editors/image/qimagepainter.h"
#include "editor/editors/image/qimagepalette.h"
#include "editor/model/qimageutils.h"

namespace {

// Colour -> index answers, one per distinct colour: open addressing over a
// power-of-two table that doubles at half load.
class ColorMemo {
  public:
    // Neighbouring pixels often have the same colour, so the last answer is tried before the
    // table. `search` runs once for each distinct colour; its answer must stay the same during the
    // memo's life, so the palette must not change meanwhile.
    template <typename Search> uchar find(QRgb key, Search search) {
        // `used` keeps the initial lastKey of 0 from passing for a real answer, as 0 is a valid
        // colour (transparent black). `full` marks occupied slots for the same reason.
        if (used && key == lastKey) return lastValue;
        size_t slot = hash(key);
        while (full[slot]) {
            if (keys[slot] == key) return remember(key, values[slot]);
            // The size is a power of two, so the mask wraps the probe from the last slot to the
            // first. The loop ends because at least half of the slots are empty.
            slot = (slot + 1) & (keys.size() - 1);
        }
        const uchar value = search(key);
        // With 1024 slots the 512th colour still fits (512 * 2 = 1024), and the 513th doubles the
        // table to 2048 before it is stored.
        if ((count + 1) * 2 > keys.size()) {
            grow();
            // The slot found above is void after growing, since hash() depends on the size; the
            // probe starts over in the new table.
            slot = hash(key);
            while (full[slot])
                slot = (slot + 1) & (keys.size() - 1);
        }
        keys[slot] = key;
        values[slot] = value;
        full[slot] = 1;
        ++count;
        return remember(key, value);
    }

  private:
    // The product wraps at 32 bits and its top bits choose the slot: a shift of 22 leaves 10 bits,
    // 0 to 1023, for the first table.
    size_t hash(QRgb key) const { return size_t((key * 0x9E3779B1u) >> shift) & (keys.size() - 1); }
    uchar remember(QRgb key, uchar value) {
        used = true;
        lastKey = key;
        lastValue = value;
        return value;
    }
    void grow() {
        std::vector<QRgb> oldKeys = std::move(keys);
        std::vector<uchar> oldValues = std::move(values), oldFull = std::move(full);
        keys.assign(oldKeys.size() * 2, 0);
        values.assign(oldKeys.size() * 2, 0);
        full.assign(oldKeys.size() * 2, 0);
        // One bit less of shift gives one bit more of slot number, matching the doubled size. It
        // must change before the entries are hashed again below.
        --shift;
        for (size_t i = 0; i < oldKeys.size(); ++i) {
            if (!oldFull[i]) continue;
            size_t slot = hash(oldKeys[i]);
            while (full[slot])
                slot = (slot + 1) & (keys.size() - 1);
            keys[slot] = oldKeys[i];
            values[slot] = oldValues[i];
            full[slot] = 1;
        }
    }

    std::vector<QRgb> keys = std::vector<QRgb>(1024, 0);
    std::vector<uchar> values = std::vector<uchar>(1024, 0);
    std::vector<uchar> full = std::vector<uchar>(1024, 0);
    size_t count = 0;
    int shift = 22; // 32 - log2(size)
    bool used = false;
    QRgb lastKey = 0;
    uchar lastValue = 0;
};

// Indexed pictures carry no colour table: their indices are read through the
// editor palette.
void dropColorTable(QImage &image) {
    // setColorCount() would detach a shared picture and so copy its pixels; the test avoids that
    // when there is no table to drop.
    if (!image.isNull() && image.colorCount() != 0) image.setColorCount(0);
}

QImage blankImage(const QSize &size, int format) {
    QImage image(size, format == QImageCanvas::RGBA ? QImage::Format_ARGB32 : QImage::Format_Indexed8);
    // Zero means index 0 or transparent black. The image stays null for an empty size or when
    // memory runs out, and callers test for that.
    if (!image.isNull()) image.fill(0);
    dropColorTable(image);
    return image;
}

void paletteTable(QImagePalette *palette, QRGBPal &table) {
    palette->colors(table.colors);
}

} // namespace

// Turns a 32-bit picture into indices of the editor palette. Rows are read as QRgb, so the caller
// has to convert other formats first. The result is null if it cannot be allocated.
QImage indexedThroughPalette(const QImage &argb, QImagePalette *palette) {
    QImage out(argb.size(), QImage::Format_Indexed8);
    if (out.isNull()) return out;
    dropColorTable(out);
    // The palette search is the slow part; the memo limits it to one per distinct colour instead
    // of one per pixel.
    ColorMemo memo;
    auto search = [palette](QRgb c) { return palette->indexOf(QColor::fromRgba(c)); };
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            dst[x] = memo.find(src[x], search);
    }
    return out;
}

QVector<QRgb> paletteColorTable(QImagePalette *palette) {
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = palette->color(uchar(i));
    return table;
}

// The painter works through the canvas's own selection and is to be deleted by the caller;
// setFormat() keeps it for the canvas.
QImagePainter *createImagePainter(QImageCanvas *canvas, int format, QImagePalette *palette) {
    if (format == QImageCanvas::RGBA) return new QRGBAPainter(palette, &canvas->selection());
    return new QIndexPainter(palette, &canvas->selection());
}

// ---------------------------------------------------------------------------
// Selection

void QImageSelection::setColors() {
    if (bits.isNull()) return;
    // Mask value 0 shows the unselected colour and 1 the selected one. The table serves for
    // drawing the mask and has no part in the selection itself.
    const QVector<QRgb> table{unselectedColor, selectedColor};
    if (bits.colorTable() != table) bits.setColorTable(table);
}

// A new mask selects everything, so tools work on the whole picture until a selection is made.
// `all` records that no pixel is left out.
void QImageSelection::reset(const QSize &size) {
    bits = QImage(size, QImage::Format_Indexed8);
    if (!bits.isNull()) bits.fill(1);
    setColors();
    all = true;
}

void QImageSelection::setRect(const QRect &rect) {
    if (bits.isNull()) return;
    // normalized() accepts a rectangle dragged up or to the left, and the intersection cuts off
    // what lies outside the mask.
    const QRect r = rect.normalized() & QRect(0, 0, bits.width(), bits.height());
    bits.fill(0);
    all = false;
    // A rectangle wholly outside leaves nothing selected, which is not the same as reset().
    if (r.isEmpty()) return;
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memset(bits.scanLine(y) + r.left(), 1, size_t(r.width()));
    all = r.size() == bits.size();
}

// Takes over a ready mask if its format and size match; otherwise it returns false and the old
// selection stays.
bool QImageSelection::setMask(const QImage &mask) {
    if (mask.format() != QImage::Format_Indexed8 || mask.size() != bits.size()) return false;
    bits = mask;
    setColors();
    all = true;
    for (int y = 0; y < bits.height() && all; ++y)
        all = std::memchr(bits.constScanLine(y), 0, size_t(bits.width())) == nullptr;
    return true;
}

uchar QImageSelection::value(int x, int y) const {
    // Points outside the mask count as unselected, so callers may ask about any position.
    if (x < 0 || y < 0 || x >= bits.width() || y >= bits.height()) return 0;
    return bits.constScanLine(y)[x];
}

// Returns a copy in which one side of the selection is overwritten with `fill`: the unselected
// pixels with keepSelected, otherwise the selected ones. Copying uses the first form and cutting
// the second.
QImage QImageSelection::apply(const QImage &image, bool keepSelected, uint fill) const {
    QImage out = image.copy();
    // The mask is read pixel by pixel alongside the picture, so a layer of another size or depth
    // is returned unchanged.
    if (out.size() != bits.size() || (out.depth() != 8 && out.depth() != 32)) return out;
    for (int y = 0; y < out.height(); ++y) {
        const uchar *mask = bits.constScanLine(y);
        uchar *line = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            if ((mask[x] == 0) != keepSelected) continue;
            if (out.depth() == 8)
                line[x] = uchar(fill);
            else
                reinterpret_cast<QRgb *>(line)[x] = fill;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Layers

QImageLayer::QImageLayer(QImageCanvas *canvas) : canvas(canvas) {}

QImageLayer::~QImageLayer() {
    // The canvas keeps the current layer as a plain pointer without a reference, so a dying layer
    // has to take itself out.
    if (canvas && canvas->current == this) canvas->current = nullptr;
}

// Only sets blend mode and opacity; the subclass calls this first and then draws. The painter's
// state remains changed, so flatten() saves and restores it around each layer.
void QImageLayer::paint(QPainter *painter) const {
    painter->setCompositionMode(QPainter::CompositionMode(blend));
    painter->setOpacity(alpha);
}

// The list and every undo command naming the layer hold one reference each, and the last to let go
// deletes it. The layer must not be used after a release unless another reference is known to
// exist.
void QImageLayer::release() {
    if (--refCount <= 0) delete this;
}

void QImageLayer::setVisible(bool on) {
    visible = on;
    emit canvas->layerChanged();
}

void QImageLayer::setName(const QString &name, bool undo) {
    // The step receives the old name, still in place here, and the new one is assigned below. This
    // works because the redo that push() triggers does nothing.
    if (undo) canvas->undoStack().push(new ImageLayerName(this, layerName));
    layerName = name;
}

void QImageLayer::setBlendMode(int mode, bool undo) {
    if (undo) canvas->undoStack().push(new ImageLayerBlend(this, blend));
    blend = mode;
    emit canvas->layerChanged();
}

void QImageLayer::setOpacity(double value, bool undo) {
    if (undo) canvas->undoStack().push(new ImageLayerOpacity(this, alpha));
    alpha = value;
    emit canvas->layerChanged();
}

// Replaces the pixels without an undo step or a signal; callers push the step first with
// pushEdit() and announce the change afterwards.
void QImageLayer::setImage(const QImage &image) {
    picture = image;
    dropColorTable(picture);
}

QRasterLayer::QRasterLayer(QImageCanvas *canvas, const QSize &size, int format) : QImageLayer(canvas) {
    picture = blankImage(size, format);
}

QRasterLayer::QRasterLayer(QImageCanvas *canvas, const QImage &image) : QImageLayer(canvas) {
    // Every picture that is not indexed becomes ARGB32, so a layer holds one of two formats. The
    // byte arithmetic in setSize() (1 or 4 per pixel) and the QRgb access elsewhere depend on it.
    picture =
        image.format() == QImage::Format_Indexed8 ? image : image.convertToFormat(QImage::Format_ARGB32);
    dropColorTable(picture);
}

// The copy shares pixels with the original until one of them changes. It has a reference of its
// own and is in no list yet; insertLayer() takes it over.
QImageLayer *QRasterLayer::clone() const {
    auto *copy = new QRasterLayer(canvas, picture);
    copy->blend = blend;
    copy->layerName = layerName;
    copy->alpha = alpha;
    copy->visible = visible;
    return copy;
}

void QRasterLayer::paint(QPainter *painter) const {
    QImageLayer::paint(painter);
    painter->drawImage(0, 0, picture);
}

// Rewrites the indices so that each pixel gets the closest colour of the new palette. The palette
// itself is not set here and no undo step is pushed; the caller does both.
void QRasterLayer::remapColors(const QRGBAColor *oldColors, QRGBPal *newColors) {
    if (canvas->format() != QImageCanvas::Indexed || picture.format() != QImage::Format_Indexed8) return;
    if (!oldColors || !newColors) return;
    const QRGBPalette target(newColors);
    uchar lut[256];
    // A drawn pixel (any index but the transparent 0) never becomes transparent.
    for (int i = 0; i < 256; ++i)
        lut[i] = target.nearestColor(oldColors[i], i == 0 ? 0 : 1);
    const int w = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        // scanLine() detaches a shared picture, so the copy held by an undo step keeps the old
        // indices.
        uchar *line = picture.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = lut[line[x]];
    }
}

void QRasterLayer::flip(bool horizontal, bool vertical) {
    // The step must store the picture before it is replaced, as undo swaps it back.
    canvas->pushEdit(this);
    picture = picture.mirrored(horizontal, vertical);
    dropColorTable(picture);
}

void QRasterLayer::rotate(float angle, uint fill, int filter) {
    QRGBPal table; // opaque black unless a filter reads through the palette
    if (filter != 0) paletteTable(canvas->imagePalette(), table);
    QImage source = picture;
    // With a filter the picture is turned at double size and then halved, which smooths the edges:
    // 20 x 10 becomes 40 x 20, is rotated, and the result is reduced by two each way.
    if (filter != 0)
        source = resizeImage(picture, QSize(qRound(picture.width() * 2.0), qRound(picture.height() * 2.0)),
                             &table, filter);
    QImage rotated = source.isNull() ? QImage() : rotateImage(source, angle, fill);
    if (filter != 0 && !rotated.isNull())
        rotated = resizeImage(rotated, QSize(qRound(rotated.width() / 2.0), qRound(rotated.height() / 2.0)),
                              &table, 0);
    // an angle that leaves no pixel (a picture of one pixel turned by 45
    // degrees) keeps the picture as it is
    if (rotated.isNull()) return;
    // Pushed only when there is a result, so a failed rotation adds no step that would change
    // nothing.
    canvas->pushEdit(this);
    picture = rotated;
    dropColorTable(picture);
}

void QRasterLayer::resize(const QSize &size, int filter) {
    if (size == picture.size()) return;
    QRGBPal table;
    paletteTable(canvas->imagePalette(), table);
    QImage scaled = resizeImage(picture, size, &table, filter);
    // If the scaled picture cannot be made, the layer keeps its old size and no step is pushed.
    if (scaled.isNull()) return;
    canvas->pushEdit(this);
    picture = scaled;
    dropColorTable(picture);
}

// Changes the size of the layer without scaling: the old pixels move by `offset`, new area gets
// `fill`, and what falls outside is cut off.
void QRasterLayer::setSize(const QSize &size, QPoint offset, uint fill) {
    // A layer that already has the size stays where it is, whatever the offset.
    if (picture.size() == size) return;
    // An x offset below -65535 is no real position but the request to centre the picture. Going
    // from 100 to 60 wide gives (60 - 100) >> 1 = -20, cutting 20 columns on each side.
    if (offset.x() < -65535)
        offset = QPoint((size.width() - picture.width()) >> 1, (size.height() - picture.height()) >> 1);
    QImage grown(size, picture.format());
    if (grown.isNull()) return;
    const bool indexed = grown.format() == QImage::Format_Indexed8;
    grown.fill(indexed ? (fill & 0xFF) : fill);
    dropColorTable(grown);
    const int bpp = indexed ? 1 : 4;
    const QRect copied = QRect(offset, picture.size()) & QRect(QPoint(0, 0), size);
    for (int y = copied.top(); y <= copied.bottom() && !copied.isEmpty(); ++y) {
        // The source starts where the target begins minus the offset: with an offset of -20,
        // target column 0 reads source column 20.
        const uchar *src = picture.constScanLine(y - offset.y()) + (copied.left() - offset.x()) * bpp;
        std::memcpy(grown.scanLine(y) + copied.left() * bpp, src, size_t(copied.width() * bpp));
    }
    canvas->pushEdit(this);
    picture = grown;
}

void QRasterLayer::setFormat(int format, QImagePalette *palette) {
    const QImage::Format to = format == QImageCanvas::RGBA ? QImage::Format_ARGB32 : QImage::Format_Indexed8;
    if (picture.format() == to) return;
    QImage converted;
    if (to == QImage::Format_Indexed8) {
        // A 32-bit picture is matched colour by colour against the palette, which loses colours it
        // lacks; the undo step keeps the original.
        converted = indexedThroughPalette(picture.convertToFormat(QImage::Format_ARGB32), palette);
    } else {
        converted = QImage(picture.size(), QImage::Format_ARGB32);
        if (!converted.isNull()) {
            QRgb table[256];
            // The palette is read once into a local table, so the loops below need no call per
            // pixel.
            for (int i = 0; i < 256; ++i)
                table[i] = palette->color(uchar(i));
            for (int y = 0; y < picture.height(); ++y) {
                const uchar *src = picture.constScanLine(y);
                QRgb *dst = reinterpret_cast<QRgb *>(converted.scanLine(y));
                for (int x = 0; x < picture.width(); ++x)
                    dst[x] = table[src[x]];
            }
        }
    }
    // A failed conversion keeps the old picture. A layer that was null to begin with goes on, as
    // null is then the right result.
    if (converted.isNull() && !picture.isNull()) return;
    canvas->pushEdit(this);
    picture = converted;
}

QRect QRasterLayer::contentRect() const {
    return imageContentRect(picture);
}

// ---------------------------------------------------------------------------
// Layer list

QImageLayers::QImageLayers(QImageCanvas *canvas) : canvas(canvas) {}

QImageLayers::~QImageLayers() {
    dropAll();
}

void QImageLayers::dropAll() {
    // The list is emptied before any layer is released, so that it holds no pointer to a deleted
    // layer while destructors run. No model signals are sent here; clear() adds them.
    const QList<QImageLayer *> dropped = layers;
    layers.clear();
    for (QImageLayer *l : dropped)
        l->release();
}

int QImageLayers::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : layers.size();
}

QVariant QImageLayers::data(const QModelIndex &index, int role) const {
    QImageLayer *l = index.isValid() ? layer(index.row()) : nullptr;
    if (!l) return QVariant();
    if (role == Qt::CheckStateRole) return int(l->isVisible() ? Qt::Checked : Qt::Unchecked);
    if (role == Qt::DisplayRole || role == Qt::EditRole) return l->name();
    return QVariant();
}

bool QImageLayers::setData(const QModelIndex &index, const QVariant &value, int role) {
    QImageLayer *l = index.isValid() ? layer(index.row()) : nullptr;
    if (!l) return false;
    if (role == Qt::EditRole) {
        // Renaming through the list can be undone, while the visibility box below changes without
        // a step.
        l->setName(value.toString(), true);
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }
    if (role == Qt::CheckStateRole) {
        const bool was = l->isVisible();
        l->setVisible(value.toInt() == Qt::Checked);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        // changed() is sent only if the visibility is different now, not when the same state is
        // set again.
        if (was != l->isVisible()) emit changed();
        return true;
    }
    return false;
}

Qt::ItemFlags QImageLayers::flags(const QModelIndex &index) const {
    if (!index.isValid()) return Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
}

QImageLayer *QImageLayers::layer(int row) const {
    // Any row is allowed and gives null outside the list.
    return row >= 0 && row < layers.size() ? layers.at(row) : nullptr;
}

int QImageLayers::rowOf(const QImageLayer *l) const {
    for (int i = 0; i < layers.size(); ++i)
        if (layers.at(i) == l) return i;
    return -1;
}

// Puts the layer on top and takes over the reference it was created with, so the caller must not
// release it. The undo command adds a reference of its own.
void QImageLayers::insertLayer(QImageLayer *l, bool undo) {
    if (!l) return;
    beginInsertRows(QModelIndex(), 0, 0);
    layers.prepend(l);
    if (undo) canvas->undoStack().push(new RasterLayerAdd(canvas, l));
    endInsertRows();
    emit changed();
}

void QImageLayers::removeLayer(int row, bool undo) {
    if (row < 0 || row >= layers.size()) return;
    beginRemoveRows(QModelIndex(), row, row);
    QImageLayer *l = layers.takeAt(row);
    // The command is made before the release below: its reference keeps the layer alive for undo.
    // Without undo, that release may delete the layer.
    if (undo) canvas->undoStack().push(new RasterLayerDel(canvas, l));
    endRemoveRows();
    l->release();
    emit changed();
}

void QImageLayers::removeLayer(QImageLayer *l, bool undo) {
    const int row = rowOf(l);
    if (row >= 0) removeLayer(row, undo);
}

void QImageLayers::clear() {
    if (layers.isEmpty()) return;
    beginRemoveRows(QModelIndex(), 0, layers.size() - 1);
    // The history refers to layers and sizes that are about to go, so it is emptied too; its
    // commands drop their references and dropAll() then gives up the list's.
    canvas->undoStack().clear();
    dropAll();
    endRemoveRows();
    emit changed();
}

// Used by undo and redo, and therefore pushes no step. The list needs a new reference here because
// the command keeps its own.
void QImageLayers::putOnTop(QImageLayer *l) {
    beginInsertRows(QModelIndex(), 0, 0);
    l->addRef();
    layers.prepend(l);
    endInsertRows();
    emit changed();
}

// Counterpart of putOnTop(). A row of -1, which rowOf() gives for a layer not in the list, is
// ignored. The command calling this still holds a reference, so the layer survives.
void QImageLayers::take(int row) {
    if (row < 0 || row >= layers.size()) return;
    beginRemoveRows(QModelIndex(), row, row);
    QImageLayer *l = layers.takeAt(row);
    endRemoveRows();
    l->release();
    emit changed();
}

// ---------------------------------------------------------------------------
// Undo commands

void ImageUndoCommand::redo() {
    // QUndoStack::push() calls redo() at once, but the change has been made by then or is made by
    // the caller. The first call is therefore skipped; without that it would swap the old state
    // back in.
    if (firstRedo) {
        firstRedo = false;
        return;
    }
    apply();
}

void ImageUndoCommand::apply() {
    // Enough for commands whose undo swaps stored and live state, as the same swap goes both ways.
    // Adding and removing a layer override it.
    undo();
}

ImageLayerCommand::ImageLayerCommand(QImageLayer *layer) : layer(layer) {
    // Keeps the layer alive as long as the command is in the history, even after it has left the
    // list.
    layer->addRef();
}

ImageLayerCommand::~ImageLayerCommand() {
    layer->release();
}

// The copy shares the picture until either side changes it.
RasterLayerEdit::RasterLayerEdit(QImageLayer *layer) : ImageLayerCommand(layer), stored(layer->image()) {}

void RasterLayerEdit::undo() {
    // The swap exchanges the two pictures without copying pixels and leaves the replaced one in
    // `stored` for the next redo.
    std::swap(layer->image(), stored);
    dropColorTable(layer->image());
}

ImageLayerName::ImageLayerName(QImageLayer *layer, const QString &oldName)
    : ImageLayerCommand(layer), stored(oldName) {}

void ImageLayerName::undo() {
    std::swap(layer->layerName, stored);
}

ImageLayerBlend::ImageLayerBlend(QImageLayer *layer, int oldMode)
    : ImageLayerCommand(layer), stored(oldMode) {}

void ImageLayerBlend::undo() {
    std::swap(layer->blend, stored);
    emit layer->imageCanvas()->layerChanged();
}

ImageLayerOpacity::ImageLayerOpacity(QImageLayer *layer, double oldOpacity)
    : ImageLayerCommand(layer), stored(oldOpacity) {}

void ImageLayerOpacity::undo() {
    std::swap(layer->alpha, stored);
    emit layer->imageCanvas()->layerChanged();
}

ImageCanvasSize::ImageCanvasSize(QImageCanvas *canvas, const QSize &oldSize)
    : canvas(canvas), stored(oldSize) {}

void ImageCanvasSize::undo() {
    // The canvas gives its present size in exchange, which makes the next call the redo. The
    // layers' pictures are restored by their own steps in the same macro.
    canvas->swapSize(stored);
}

ImageCanvasFormat::ImageCanvasFormat(QImageCanvas *canvas, int oldFormat)
    : canvas(canvas), stored(oldFormat) {}

void ImageCanvasFormat::undo() {
    const int replaced = canvas->format();
    // Called without undo, setFormat() changes the format and painter but does not convert layers;
    // their former pictures come back through the edit steps of the same macro.
    canvas->setFormat(stored, false);
    stored = replaced;
}

RasterLayerAdd::RasterLayerAdd(QImageCanvas *canvas, QImageLayer *layer)
    : ImageLayerCommand(layer), canvas(canvas) {}

void RasterLayerAdd::undo() {
    // Undoing an addition only takes the layer from the list. The command's reference preserves
    // it, pixels included, for apply() to put back.
    canvas->layers().take(canvas->layers().rowOf(layer));
}

void RasterLayerAdd::apply() {
    canvas->layers().putOnTop(layer);
}

RasterLayerDel::RasterLayerDel(QImageCanvas *canvas, QImageLayer *layer)
    : ImageLayerCommand(layer), canvas(canvas) {}

void RasterLayerDel::undo() {
    canvas->layers().putOnTop(layer);
}

void RasterLayerDel::apply() {
    // The row is looked up each time, because the layer may stand elsewhere than when the command
    // was made.
    canvas->layers().take(canvas->layers().rowOf(layer));
}

// ---------------------------------------------------------------------------
// Canvas

QImageCanvas::QImageCanvas(QImagePalette *palette, QObject *parent)
    : QObject(parent), pal(palette), layerList(this) {}

QImageCanvas::~QImageCanvas() {
    // The order matters: the history and the list release their layers here, while the canvas is
    // still whole, because a layer's destructor reads canvas->current. Clearing `current` first
    // means that none of them is pointed to any more.
    current = nullptr;
    delete imagePainter;
    imagePainter = nullptr;
    stack.clear();
    layerList.dropAll();
}

uint QImageCanvas::backgroundFill() const {
    // A colour for true-colour pictures, a palette index for indexed ones, matching what the fill
    // parameters of the layer methods expect.
    return fmt == RGBA ? pal->color(pal->background()) : pal->background();
}

// Switches between indexed and true colour. With undo the layers are converted as part of the
// step; without it they are left alone, so the caller must have removed them or restore them in
// another way.
void QImageCanvas::setFormat(int format, bool undo) {
    format = format == RGBA ? RGBA : Indexed;
    if (undo) {
        stack.beginMacro(QStringLiteral("setFormat"));
        stack.push(new ImageCanvasFormat(this, fmt));
    }
    // The painter is made for one format and is replaced when that changes, or created on the
    // first call. Pointers handed out by painter() before are then invalid.
    if (format != fmt || !imagePainter) {
        delete imagePainter;
        imagePainter = createImagePainter(this, format, pal);
    }
    fmt = format;
    if (undo) {
        for (int i = 0; i < layerList.count(); ++i)
            layerList.layer(i)->setFormat(format, pal);
        stack.endMacro();
    }
    emit formatChanged();
}

bool QImageCanvas::sizeFits(const QSize &size, int format) {
    return sizeRefusal(size, format).isEmpty();
}

// Returns why a picture of this size cannot be edited, or an empty string if it can. The limit
// applies to the number of pixels, not to each side.
QString QImageCanvas::sizeRefusal(const QSize &size, int format) {
    if (size.width() < 1 || size.height() < 1) return tr("an image has at least one pixel each way");
    // The product is computed in 64 bits: 65536 x 65536 is 2^32, which would overflow an int and
    // could slip under the limit.
    if (qint64(size.width()) * size.height() > maxPixels)
        return tr("the image editor holds images of at most %1 pixels (8192 x 8192)").arg(maxPixels);
    // The memory is tried out by allocating the layer picture, mask and composite together; they
    // are freed on return. After one failure the following images get an empty size and stay null,
    // so testing the last one is enough.
    const QImage picture(size, format == RGBA ? QImage::Format_ARGB32 : QImage::Format_Indexed8);
    const QImage mask(picture.isNull() ? QSize() : size, QImage::Format_Indexed8);
    const QImage composite(mask.isNull() ? QSize() : size, QImage::Format_RGB32);
    if (composite.isNull()) return tr("there is not enough memory for it");
    return QString();
}

bool QImageCanvas::setSize(const QSize &size, QPoint offset, bool undo) {
    // an empty canvas is allowed (no layers yet); a size that cannot be held
    // would leave the layers, the mask and the canvas at odds
    if (!size.isEmpty() && !sizeFits(size, fmt)) return false;
    // With undo the old size and every layer's old picture go into one macro. Without it the
    // layers keep their sizes, as needed when a picture is being loaded.
    if (undo) {
        stack.beginMacro(QStringLiteral("setSize"));
        stack.push(new ImageCanvasSize(this, canvasSize));
    }
    canvasSize = size;
    // The mask must always match the canvas, so a new size selects everything again; the previous
    // selection is not stored in the history.
    sel.reset(size);
    if (undo) {
        const uint fill = backgroundFill();
        for (int i = 0; i < layerList.count(); ++i)
            layerList.layer(i)->setSize(size, offset, fill);
        stack.endMacro();
    }
    emit sizeChanged();
    return true;
}

// Lets ImageCanvasSize exchange sizes without a new step. The size is not checked, as the canvas
// has already had it.
void QImageCanvas::swapSize(QSize &size) {
    std::swap(canvasSize, size);
    sel.reset(canvasSize);
    emit sizeChanged();
}

// Turns every layer by `angle` radians, hidden ones included, and then fits the canvas to the
// largest width and height that result. Layers of 30 x 50 and 40 x 45 lead to a canvas of 40 x 50.
void QImageCanvas::rotate(float angle, int filter) {
    stack.beginMacro(QStringLiteral("rotate"));
    const uint fill = backgroundFill();
    int maxWidth = -1, maxHeight = -1;
    for (int i = 0; i < layerList.count(); ++i) {
        QImageLayer *l = layerList.layer(i);
        l->rotate(angle, fill, filter);
        maxWidth = std::max(maxWidth, l->image().width());
        maxHeight = std::max(maxHeight, l->image().height());
    }
    // setSize() centres the layers in the new canvas and sends its own signal, so layerChanged()
    // is needed only when the size stays the same.
    if (maxWidth >= 1 && maxHeight >= 1 && QSize(maxWidth, maxHeight) != canvasSize)
        setSize(QSize(maxWidth, maxHeight), centred(), true);
    else
        emit layerChanged();
    stack.endMacro();
}

// Scales the picture to a new size. It does not go through setSize(), which would pad or cut the
// layers, and so stores the old canvas size itself.
bool QImageCanvas::resize(const QSize &size, int filter) {
    if (!sizeFits(size, fmt)) return false;
    stack.beginMacro(QStringLiteral("resize"));
    stack.push(new ImageCanvasSize(this, canvasSize));
    canvasSize = size;
    sel.reset(size);
    for (int i = 0; i < layerList.count(); ++i)
        layerList.layer(i)->resize(size, filter);
    stack.endMacro();
    emit sizeChanged();
    return true;
}

// Removes the border that is empty in all layers and returns the offset by which the pixels moved,
// so that the caller can shift its axis.
QPoint QImageCanvas::crop() {
    // The four values are margins, and each starts above any the canvas can have, so the first
    // layer with content replaces them.
    int left = 999999, top = 999999, right = 999999, bottom = 999999;
    bool content = false;
    for (int i = 0; i < layerList.count(); ++i) {
        QImageLayer *l = layerList.layer(i);
        const QRect r = l->contentRect();
        // a layer without content names no border
        if (r.left() > r.right() || r.top() > r.bottom()) continue;
        content = true;
        left = std::min(left, r.left());
        top = std::min(top, r.top());
        // Margins are counted from the far edge: on a canvas 100 wide, content in columns 10 to 69
        // leaves 10 on the left and 100 - 70 = 30 on the right, so 60 columns remain and the
        // offset is -10.
        right = std::min(right, width() - (r.right() + 1));
        bottom = std::min(bottom, height() - (r.bottom() + 1));
    }
    // nothing anywhere: there is no border to remove
    if (!content) return QPoint(0, 0);
    const QPoint offset(-left, -top);
    const QSize size(width() - (right + left), height() - (bottom + top));
    stack.beginMacro(QStringLiteral("crop"));
    setSize(size, offset, true);
    stack.endMacro();
    return offset;
}

void QImageCanvas::flip(bool horizontal, bool vertical) {
    stack.beginMacro(QStringLiteral("flip"));
    for (int i = 0; i < layerList.count(); ++i)
        layerList.layer(i)->flip(horizontal, vertical);
    emit layerChanged();
    stack.endMacro();
}

QImage QImageCanvas::flatten(QString *name) const {
    // Starting from the last row gives the name of the lowest visible layer. If none is visible,
    // `name` is not changed.
    if (name) {
        for (int i = layerList.count() - 1; i >= 0; --i)
            if (layerList.layer(i)->isVisible()) {
                *name = layerList.layer(i)->name();
                break;
            }
    }
    return flatten(QRect(QPoint(0, 0), canvasSize));
}

// Combines the visible layers within `area`, given in canvas coordinates, into a new picture. The
// result is null if the area is empty or memory runs out.
QImage QImageCanvas::flatten(const QRect &area) const {
    QImage out = blankImage(area.size(), fmt);
    if (out.isNull()) return out;
    const int ox = area.left(), oy = area.top();
    if (fmt == RGBA) {
        QPainter p(&out);
        // Moves the area's corner to pixel (0, 0) of the result, so layers can be drawn at their
        // canvas position.
        p.translate(-ox, -oy);
        p.setClipRect(area);
        // Row 0 is the top layer, so drawing runs from the last row up and higher layers cover
        // lower ones.
        for (int i = layerList.count() - 1; i >= 0; --i) {
            const QImageLayer *l = layerList.layer(i);
            if (!l->isVisible()) continue;
            p.save();
            l->paint(&p);
            p.restore();
        }
        return out;
    }
    // The result leaves the canvas, so unlike a layer it carries the palette. Opacity and blend
    // mode are not used for indexed pictures: the palette colours' alpha decides what shows.
    out.setColorTable(paletteColorTable(pal));
    QRgb table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = pal->color(uchar(i));
    // the visible indexed layers from the top; a layer of another size than
    // the canvas gives the pixels it has
    std::vector<const QImage *> visible;
    for (int i = 0; i < layerList.count(); ++i) {
        const QImageLayer *l = layerList.layer(i);
        // The pointers refer to the layers' own pictures without copying; they hold because no
        // layer changes while this runs.
        if (l->isVisible() && l->image().format() == QImage::Format_Indexed8) visible.push_back(&l->image());
    }
    std::vector<QRgb> stacked(visible.size());
    ColorMemo memo;
    auto search = [this](QRgb c) { return pal->indexOf(QColor::fromRgba(c)); };
    for (int y = 0; y < out.height(); ++y) {
        uchar *dst = out.scanLine(y);
        const int cy = y + oy;
        for (int x = 0; x < out.width(); ++x) {
            const int cx = x + ox;
            size_t n = 0;
            bool done = false;
            for (const QImage *img : visible) {
                if (cx < 0 || cy < 0 || cx >= img->width() || cy >= img->height()) continue;
                const uchar i = img->constScanLine(cy)[cx];
                const QRgb c = table[i];
                const int a = qAlpha(c);
                if (a == 0) continue;
                // An opaque pixel with nothing above it is copied by index. This saves the search
                // and keeps the exact index even if the palette has the same colour twice.
                if (n == 0 && a == 255) {
                    dst[x] = i;
                    done = true;
                    break;
                }
                stacked[n++] = c;
                // Nothing below an opaque pixel can show, so the collecting ends there.
                if (a == 255) break;
            }
            // Where every layer is transparent the pixel keeps the index 0 that blankImage()
            // filled in.
            if (done || n == 0) continue;
            int acc[4] = {qRed(stacked[n - 1]), qGreen(stacked[n - 1]), qBlue(stacked[n - 1]),
                          qAlpha(stacked[n - 1])};
            // Runs from the second lowest collected colour to the top one, and not at all for a
            // single colour. The decrement inside the test keeps the unsigned counter from passing
            // below 0.
            for (size_t k = n - 1; k-- > 0;) {
                const int u[4] = {qRed(stacked[k]), qGreen(stacked[k]), qBlue(stacked[k]),
                                  qAlpha(stacked[k])};
                for (int ch = 0; ch < 4; ++ch)
                    acc[ch] = acc[ch] + ((u[ch] - acc[ch]) >> 1);
            }
            // The mixed colour is generally not in the palette, so the index the palette finds for
            // it is stored.
            dst[x] = memo.find(qRgba(acc[0], acc[1], acc[2], acc[3]), search);
        }
    }
    return out;
}

QImageLayer *QImageCanvas::addLayer(const QImage *image) {
    QImageLayer *l = image ? new QRasterLayer(this, *image) : new QRasterLayer(this, canvasSize, fmt);
    // The layer goes on top with an undo step every time; code that loads a picture clears the
    // history afterwards. The list owns the layer, and the returned pointer is for setting its
    // name and the like.
    layerList.insertLayer(l, true);
    return l;
}

void QImageCanvas::setZoom(double z) {
    // an empty canvas has no displayed size to scale
    if (!(z > 0) || canvasSize.isEmpty()) return;
    // at most 10, unless the shorter displayed side would then be under 50
    // pixels: the floor wins over the ceiling for very small pictures
    const double capped = std::min(z, 10.0);
    const int w = width(), h = height();
    const double sw = w * capped, sh = h * capped;
    // A picture of 4 x 8 at zoom 20 is first capped to 10, which shows 40 x 80. As 40 is under 50,
    // the zoom becomes 50 / 4 = 12.5 and the picture shows as 50 x 100.
    if (w > 0 && h > 0 && std::min(sw, sh) < 50)
        zoomFactor = 50.0f / float(sw <= sh ? w : h);
    else
        zoomFactor = capped;
    emit zoomChanged();
}

void QImageCanvas::setPosition(QPoint position) {
    pos = position;
    emit positionChanged();
}

void QImageCanvas::setCurrentLayer(QImageLayer *layer) {
    // No reference is taken and the layer need not be in the list. The pointer is reset when the
    // layer is deleted, but not when it merely moves into the undo history.
    current = layer;
}

QImagePainter *QImageCanvas::painter() {
    if (!current || !imagePainter) return nullptr;
    // The target is set on every call because the current layer may have changed since the last
    // one. The canvas owns the painter; the result is null without a current layer or before a
    // format was set.
    imagePainter->setTarget(&current->image());
    return imagePainter;
}

// To be called before the layer's pixels change, as the step stores the picture as it is now.
// Several calls can be joined by opening a macro around them.
void QImageCanvas::pushEdit(QImageLayer *layer) {
    if (layer) stack.push(new RasterLayerEdit(layer));
}

#include "moc_qimagecanvas.cpp"
