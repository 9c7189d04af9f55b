// The image editor's document commands: loading and saving the picture
// (files, sprites of the current project's archive), the whole-image, layer,
// clipboard and palette commands.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QListView>
#include <QRegularExpression>
#include <QShowEvent>

#include <algorithm>
#include <cstring>

#include "editor/editors/image/imgdialogs.h"
#include "editor/settings/qkitsavefile.h"
#include "editor/editors/image/imgedit.h"
#include "editor/editors/palettes/paleditor.h"
#include "editor/editors/image/qimagecanvas.h"
#include "editor/editors/image/qimagepalette.h"
#include "editor/editors/image/qimagerender.h"
#include "editor/editors/palettes/qpalettewidget.h"
#include "editor/editors/common/qrenderer.h"
#include "editor/editors/common/rangedialogs.h"
#include "editor/editors/common/shareddialogs.h"
#include "editor/frame/qinterface.h"
#include "editor/imaging/qoctreequantizer.h"
#include "editor/model/pcximage.h"
#include "editor/model/qsprites.h"
#include "editor/project/qproject.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

namespace {

// The editor palette as it was before a palette change, swapped with the
// live one on undo and on every redo but the first.
class ImagePaletteChange : public ImageUndoCommand {
  public:
    // `old` has to be read from the palette widget before the new colours are set, since the
    // command takes its only copy of them from here.
    ImagePaletteChange(ImgEditPalette *palette, const QRGBPal &old) : palette(palette), stored(old) {}
    // After the swap `stored` holds the palette just replaced, so a second call brings that one
    // back. The base class depends on this: its apply() runs undo() for a redo as well.
    void undo() override {
        QRGBPalette *grid = palette->paletteWidget()->palette();
        QRGBPal live;
        grid->colors(&live);
        grid->setColors(&stored);
        stored = live;
        // Foreground and background are set again to their own values because the colours behind
        // them have just changed.
        palette->setForeground(palette->foreground());
        palette->setBackground(palette->background());
    }

  private:
    ImgEditPalette *palette;
    QRGBPal stored;
};

// A table of 256 entries, all zero, with the colours of `table` from entry 0.
QRGBPal tableWith(const QVector<QRgb> &table) {
    QRGBPal pal;
    // The zeroing overrides the opaque black a new QRGBPal starts with, so entries the table does
    // not fill have alpha 0 as well. A table of 16 colours leaves entries 16 to 255 at zero.
    std::memset(static_cast<void *>(&pal), 0, sizeof pal);
    // At most 256 colours are passed on, which is all a QRGBPal has room for; a shorter table
    // passes whole.
    colorTableToPal(table.mid(0, 256), &pal);
    return pal;
}

// Copies `image` row by row into a zero-filled picture of `size` and the
// same format, its top-left pixel at `at`; what falls outside is dropped.
QImage placedOn(const QImage &image, const QSize &size, QPoint at) {
    QImage out(size, image.format());
    if (out.isNull()) return out;
    out.fill(0);
    if (image.format() == QImage::Format_Indexed8) out.setColorTable(image.colorTable());
    // Whole bytes per pixel: 1 for indexed and 4 for 32-bit pictures. A format with less than 8
    // bits per pixel would give 0 here and copy nothing, so callers convert first.
    const int bpp = image.depth() / 8;
    // Clipping both rectangles keeps the copy inside source and target. An image 4 pixels wide
    // placed at x = -1 gives left 0 and width 3, and each row is then read from source column 0 -
    // (-1) = 1.
    const QRect copied = QRect(at, image.size()) & QRect(QPoint(0, 0), size);
    for (int y = copied.top(); y <= copied.bottom() && !copied.isEmpty(); ++y)
        std::memcpy(out.scanLine(y) + copied.left() * bpp,
                    image.constScanLine(y - at.y()) + (copied.left() - at.x()) * bpp,
                    size_t(copied.width() * bpp));
    return out;
}

// Reads an image file: PCX (any letter case of the suffix) with the
// program's own decoder, the rest with Qt's readers. A null image carries
// the reason in `why`.
QImage readImageFile(const QString &path, QString *why) {
    // (what is no regular file is refused before a reader waits on it)
    QFile file;
    if (!openKitReadFile(file, path, why)) return QImage();
    // The suffix alone picks the PCX decoder. It takes the whole file as bytes and reports its own
    // reason through `why`.
    if (QFileInfo(path).suffix().compare(QLatin1String("pcx"), Qt::CaseInsensitive) == 0)
        return decodePCX(file.readAll(), why);
    // (read from the file opened, never by its name again)
    QImageReader reader(&file);
    QImage image = reader.read();
    if (image.isNull()) *why = reader.errorString();
    return image;
}

void informationBox(const QString &title, const QString &text) {
    QUserPrompt::current()->ask(QUserPrompt::Information, title, text, QUserPrompt::Ok,
                                QUserPrompt::NoButton);
}

} // namespace

// ---------------------------------------------------------------------------
// Loading

QSprites *ImgEdit::archive() const {
    // Each step may be absent (no frame, no open project), so callers have to be ready for null.
    // The archive is looked up anew on each call because the current project can change.
    QInterface *frame = QInterface::instance();
    QProject *project = frame ? frame->project(-1) : nullptr;
    return project ? project->sprites() : nullptr;
}

// Row 0 is the top layer, as new layers are put at the front of the list. The list view and the
// renderer are both told, so that the highlighted row and the layer being painted on stay the
// same.
void ImgEdit::selectTopLayer() {
    QImageLayers &layers = render->imageCanvas().layers();
    if (layers.count() == 0) {
        render->setCurrentLayer(nullptr);
        return;
    }
    layersList->selectionModel()->select(layers.index(0), QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the view's current row without touching the selection made on the line above.
    layersList->selectionModel()->setCurrentIndex(layers.index(0), QItemSelectionModel::NoUpdate);
    render->setCurrentLayer(layers.layer(0));
}

void ImgEdit::resetTool() {
    // Hands the renderer the layer it already has. The rotate, flip and crop commands call this
    // because they replace the layer's picture underneath it.
    render->setCurrentLayer(render->imageCanvas().currentLayer());
}

// Changes the palette without an undo step and without touching pixels. Where the change must be
// undoable, adaptImage() pushes the step itself and then calls this.
void ImgEdit::setEditorPalette(const QRGBPal &table) {
    grid->palette()->setColors(&table);
    pal->setForeground(pal->foreground());
    pal->setBackground(pal->background());
}

bool ImgEdit::openImage(const QImage &image, const QString &name) {
    const bool indexed = image.format() == QImage::Format_Indexed8;
    const int format = indexed ? QImageCanvas::Indexed : QImageCanvas::RGBA;
    // The size is judged before anything is cleared, so a refused image leaves the picture being
    // edited, its layers and its history as they were. A null image skips the test because it gets
    // a message of its own.
    const QString refusal = image.isNull() ? QString() : QImageCanvas::sizeRefusal(image.size(), format);
    if (image.isNull() || !refusal.isEmpty()) {
        promptWarning(tr("Open image"), image.isNull()
                                            ? tr("There is no image to open.")
                                            : tr("The image is too large to be edited (%1 x %2): %3.")
                                                  .arg(image.width())
                                                  .arg(image.height())
                                                  .arg(refusal));
        return false;
    }
    QImageCanvas &canvas = render->imageCanvas();
    // The old layers go first: setFormat() and setSize() are called below without undo and in that
    // mode do not convert or resize layers.
    canvas.layers().clear();
    if (indexed) {
        canvas.setFormat(QImageCanvas::Indexed, false);
        // An indexed image without colours gets the default palette. palNew() pushes undo steps
        // for that, which the clear() further down removes again.
        if (image.colorCount() > 0)
            setEditorPalette(tableWith(image.colorTable()));
        else
            palNew();
    } else {
        canvas.setFormat(QImageCanvas::RGBA, false);
        // A true-colour picture still needs an editor palette to pick colours from, so one of at
        // most 256 colours is derived from its pixels. The pixels themselves are not reduced.
        QOctreeQuantizer quantizer(256, 8);
        quantizer.addImage(image);
        setEditorPalette(tableWith(quantizer.palette()));
    }
    // The format has been set before the size because setSize() checks the memory needed for the
    // canvas's current format.
    canvas.setSize(image.size(), QImageCanvas::centred(), false);
    canvas.addLayer(&image)->setName(name, false);
    // addLayer() has pushed a step for the new layer. Clearing the history makes loading a
    // starting point that cannot be undone, and leaves the stack clean, which mayReplaceImage()
    // reads as nothing to save.
    canvas.undoStack().clear();
    selectTopLayer();
    return true;
}

bool ImgEdit::newImage(int width, int height, QImage::Format format) {
    // A new picture starts without the axis and group extent of the sprite edited before.
    axis = QPoint(0, 0);
    groupExtent = QPoint(0, 0);
    QImage image(width, height, format);
    // Zero is index 0 in an indexed picture and fully transparent black in a 32-bit one. If the
    // image could not be allocated, openImage() receives it null and shows the message.
    if (!image.isNull()) image.fill(0);
    return openImage(image, tr("Background"));
}

// Shows one sprite of the archive by its position and takes over its axis. A false result means
// that nothing was loaded; spriteMode is left to the caller.
bool ImgEdit::loadSprite(int position) {
    QSprites *sprites = archive();
    const QSprite *s = sprites ? sprites->at(uint(position)) : nullptr;
    if (!s) return false;
    const QImage image = s->image(QSpriteImagePalette::Default);
    if (image.isNull()) return false;
    // The sprite's offset becomes the editor's axis, which the image commands then move along with
    // the pixels and fileSave() writes back.
    axis = QPoint(s->offsetX(), s->offsetY());
    return openImage(image, tr("Sprite %1, %2").arg(s->itemGroup()).arg(s->itemIndex()));
}

void ImgEdit::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    QSprites *sprites = archive();
    const int position = sprites ? sprites->currentIndex() : -1;
    const QSprite *s = sprites ? sprites->at(uint(position)) : nullptr;
    // The picture is tested first so that a sprite without pixels falls through to the blank
    // picture below. spriteMode is set only after the sprite is really on the canvas.
    if (s && !s->image(QSpriteImagePalette::Default).isNull() && loadSprite(position)) {
        spriteMode = true;
        return;
    }
    newImage(320, 240, QImage::Format_Indexed8);
}

bool ImgEdit::mayReplaceImage(const QString &command) {
    QUndoStack &steps = render->imageCanvas().undoStack();
    // The undo stack's clean mark stands for "saved": the save commands set it, and loading resets
    // it by clearing the stack.
    if (steps.isClean()) return true;
    return promptSaveChanges(
        command, tr("The image has changes not saved into its sprite or a file. Save them first?"), [&] {
            // fileSave() returns nothing, so success is read from the clean mark. If the user
            // cancels the file dialog or writing fails, the stack stays dirty and the picture is
            // not replaced.
            fileSave();
            return steps.isClean();
        });
}

// ---------------------------------------------------------------------------
// File commands

void ImgEdit::fileNew() {
    if (!mayReplaceImage(tr("New"))) return;
    ImgInfoDlg dialog(this, 0, QSize(320, 240));
    if (dialog.exec() != QDialog::Accepted) return;
    const ImgInfoDlg::Result r = dialog.result();
    spriteMode = false;
    // a new picture has no file: Save asks for one instead of writing over
    // the file opened before
    filePath.clear();
    newImage(r.width, r.height, QImage::Format(r.format));
}

void ImgEdit::fileOpen() {
    if (!mayReplaceImage(tr("Open image"))) return;
    const QString path = askOpenFileName(
        this, QString(), QString(),
        QInterface::uiText(337) +
            QStringLiteral(" (*.pcx *.png *.bmp);;Personal Computer eXchange (*.pcx);;Portable Network "
                           "Graphic (*.png);;Bitmap (*.bmp)"));
    if (path.isEmpty()) {
        filePath.clear();
        return;
    }
    QString why;
    const QImage image = readImageFile(path, &why);
    // Reading comes before any change to the editor, so an unreadable file costs nothing but the
    // message.
    if (image.isNull()) {
        promptWarning(tr("Open image"),
                      tr("The image %1 cannot be read: %2").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    // The axis and extent belong to the old picture and are kept aside, because openImage() can
    // still refuse the new one for its size.
    const QPoint oldAxis = axis, oldExtent = groupExtent;
    axis = QPoint(0, 0);
    groupExtent = QPoint(0, 0);
    if (!openImage(image, QFileInfo(path).baseName())) {
        axis = oldAxis;
        groupExtent = oldExtent;
        return;
    }
    // Set only after the image was accepted; otherwise a later Save would write the old picture
    // into the file that was refused.
    filePath = path;
    spriteMode = false;
}

// Writes the flattened picture and shows the reason on failure. It does not mark the history
// clean; callers do so on a true result, after setting the state that belongs to their command.
bool ImgEdit::writeImage(const QString &path) {
    QString why;
    if (saveImage(path, render->imageCanvas().flatten(), &why)) return true;
    promptWarning(tr("Save image"), why);
    return false;
}

void ImgEdit::fileSave() {
    // Save has three targets, tried in this order: the sprite being edited, the file opened or
    // saved before, and otherwise a file the user names.
    if (spriteMode) {
        QImage image = render->imageCanvas().flatten();
        emit setSprite(image);
        QSprites *sprites = archive();
        // The signal carries only pixels, so the axis is stored separately into the archive's
        // current sprite.
        if (QSprite *s = sprites ? sprites->at(uint(sprites->currentIndex())) : nullptr) s->setAxis(axis);
        render->imageCanvas().undoStack().setClean();
        return;
    }
    // A file that has been removed or renamed since it was opened fails isFile(), and the user is
    // asked for a name instead.
    if (!filePath.isEmpty() && QFileInfo(filePath).isFile()) {
        if (writeImage(filePath)) render->imageCanvas().undoStack().setClean();
        return;
    }
    fileSaveAs();
}

void ImgEdit::fileSaveAs() {
    const QString path =
        askSaveFileName(this, QString(), QString(),
                        QStringLiteral("Portable Network Graphic (*.png);;Personal Computer eXchange "
                                       "(*.pcx);;Bitmap (*.bmp)"));
    if (path.isEmpty() || !writeImage(path)) return;
    // From here on the picture belongs to the file: the next Save writes there and no longer into
    // the sprite. A cancelled dialog or a failed write has already returned and leaves the old
    // target in force.
    spriteMode = false;
    filePath = path;
    render->imageCanvas().undoStack().setClean();
}

// ---------------------------------------------------------------------------
// Exchange with the sprite archive

void ImgEdit::fileOpenPrev() {
    QSprites *sprites = archive();
    // An index of -1, with no sprite chosen, ends here as well as index 0.
    if (!sprites || sprites->currentIndex() <= 0) {
        informationBox(tr("First of sprites"),
                       tr("Can't open the previous sprite because you are in the first one now."));
        return;
    }
    // The question has to come before the index moves: saving in sprite mode stores into the
    // archive's current sprite, and after the move that would be the wrong one.
    if (!mayReplaceImage(tr("Previous sprite"))) return;
    sprites->setCurrentIndex(sprites->currentIndex() - 1);
    loadSprite(sprites->currentIndex());
}

void ImgEdit::fileOpenNext() {
    QSprites *sprites = archive();
    // For an empty archive with no current sprite this reads -1 >= -1, so it also reports the end.
    if (!sprites || sprites->currentIndex() >= sprites->count() - 1) {
        informationBox(tr("End of sprites"),
                       tr("Can't open the next sprite because the end has been reached."));
        return;
    }
    if (!mayReplaceImage(tr("Next sprite"))) return;
    // With no current sprite the maximum is -1 and the step lands on sprite 0, the first one.
    sprites->setCurrentIndex(std::max(sprites->currentIndex(), -1) + 1);
    loadSprite(sprites->currentIndex());
}

// Opens all sprites of the current sprite's group as layers of one canvas, lined up on their axes.
// The current sprite is the reference that gives the group number, the pixel format and, if it has
// one, the palette.
void ImgEdit::fileOpenGrp() {
    QSprites *sprites = archive();
    if (!sprites || !sprites->at(uint(sprites->currentIndex()))) return;
    // (saving the changes first may change the current sprite)
    if (!mayReplaceImage(tr("Current group"))) return;
    const QSprite *ref = sprites->at(uint(sprites->currentIndex()));
    if (!ref) return;
    const quint32 group = ref->itemGroup();
    // a reference without pixels has no format of its own: true colour then
    QImage::Format format = QImage::Format(ref->imageProperties().format);
    if (!ref->imageRecord() || format == QImage::Format_Invalid) format = QImage::Format_ARGB32;
    const bool indexed = format == QImage::Format_Indexed8;
    QPoint maxAxis, maxExtent;
    sprites->groupBounds(false, group, 0, 65535, maxAxis, maxExtent);
    // The canvas must hold the largest part before the axis plus the largest part after it. With
    // maxAxis (30, 50) and maxExtent (40, 10) it is 70 x 60, and the common axis lies at (30, 50).
    const QSize size(maxAxis.x() + maxExtent.x(), maxAxis.y() + maxExtent.y());
    const int canvasFormat = indexed ? QImageCanvas::Indexed : QImageCanvas::RGBA;
    // Checked before the old picture is dropped. An empty group size is not refused here, as
    // setSize() accepts an empty canvas.
    const QString refusal = size.isEmpty() ? QString() : QImageCanvas::sizeRefusal(size, canvasFormat);
    if (!refusal.isEmpty()) {
        promptWarning(tr("Open image"), tr("The group is too large to be edited (%1 x %2): %3.")
                                            .arg(size.width())
                                            .arg(size.height())
                                            .arg(refusal));
        return;
    }
    spriteMode = true;
    axis = maxAxis;
    groupExtent = maxExtent;

    QImageCanvas &canvas = render->imageCanvas();
    // The renderer stays locked while the layers, format and size are replaced one after another,
    // and is released once they agree again.
    render->lock();
    canvas.layers().clear();
    canvas.setFormat(canvasFormat, false);
    canvas.setSize(size, QImageCanvas::centred(), false);
    const QVector<QRgb> refColors = ref->palette() ? ref->palette()->colors() : QVector<QRgb>();
    if (!refColors.isEmpty()) setEditorPalette(tableWith(refColors));
    pal->setForeground(pal->foreground());
    pal->setBackground(pal->background());

    bool first = true;
    for (int i = 0; i < sprites->count(); ++i) {
        const QSprite *s = sprites->at(uint(i));
        if (s->itemGroup() != group) continue;
        // Sprites without pixels are passed over and get no layer, so there may be fewer layers
        // than sprites in the group.
        QImage image = s->image(0);
        if (image.isNull()) continue;
        // Without a reference palette each sprite yields one from its own colours. The assignment
        // is repeated for every picture in the loop, so the last one's palette remains in the
        // editor.
        if (refColors.isEmpty()) {
            QOctreeQuantizer quantizer(256, 8);
            quantizer.addImage(image);
            setEditorPalette(tableWith(quantizer.palette()));
        }
        if (image.format() != format) {
            const QVector<QRgb> own = s->palette() ? s->palette()->colors() : QVector<QRgb>();
            // The sprite's own colours are put on first, since the conversion below matches by
            // colour and would otherwise work from the wrong ones.
            if (!own.isEmpty() && image.format() == QImage::Format_Indexed8) image.setColorTable(own);
            // For an indexed canvas the conversion is given the table the layers will be read
            // through: the reference palette, or the one just set in the editor.
            if (indexed)
                image =
                    image.convertToFormat(format, refColors.isEmpty() ? paletteColorTable(pal) : refColors);
            else
                image = image.convertToFormat(format);
        }
        // Shifting by the difference of the axes puts every sprite's axis on the same canvas
        // pixel. With the common axis at (30, 50), a sprite whose offset is (10, 20) has its
        // top-left corner at (20, 30).
        const QImage placed = placedOn(image, size, axis - QPoint(s->offsetX(), s->offsetY()));
        if (placed.isNull()) continue;
        QImageLayer *l = canvas.addLayer(&placed);
        l->setName(tr("Sprite %1, %2").arg(s->itemGroup()).arg(s->itemIndex()), false);
        // One layer starts out visible, the first sprite found. As each later layer is added on
        // top of it, that sprite ends in the bottom row.
        l->setVisible(first);
        first = false;
    }
    // Drops the step addLayer() pushed for each sprite, so opening a group cannot be undone layer
    // by layer and counts as unchanged.
    canvas.undoStack().clear();
    render->unlock();
    selectTopLayer();
}

void ImgEdit::fileSaveSprNew() {
    QSprites *sprites = archive();
    if (!sprites) return;
    AddSom dialog(this, true);
    if (dialog.exec() != QDialog::Accepted) return;
    const AddSomResult r = dialog.result();
    const QImage image = render->imageCanvas().flatten();
    // beginChange() and endChange() bracket the index change, the new entry and its data, so that
    // the archive treats them as one change.
    sprites->beginChange();
    sprites->setCurrentIndex(sprites->count());
    QSprite *s = sprites->add();
    s->setSubItem(QSubItem(quint32(r.group), quint32(r.index)));
    s->setImage(image, QSpriteShareMode::Share, false, QSpritePaletteMode::OwnPalette, QSubItem());
    sprites->endChange();
    // The picture now has a stored copy, so no question is asked before it is replaced. Neither
    // spriteMode nor filePath changes: Save keeps its former target.
    render->imageCanvas().undoStack().setClean();
}

// Stores each layer whose name ends in "group, number" as that sprite, which is the form
// fileOpenGrp() gives its layers. Other layers are skipped without a message, and hidden layers
// are stored too.
void ImgEdit::fileSaveSprGrp() {
    QSprites *sprites = archive();
    if (!sprites) return;
    const QVector<QRgb> table = paletteColorTable(pal);
    // any text, then "group, number" ending the name
    static const QRegularExpression named(QStringLiteral("^.*?(\\d+)\\s*,\\s*(\\d+)$"));
    QImageLayers &layers = render->imageCanvas().layers();
    int refused = 0;
    sprites->beginChange();
    for (int row = 0; row < layers.count(); ++row) {
        const QImageLayer *l = layers.layer(row);
        const QRegularExpressionMatch m = named.match(l->name());
        if (!m.hasMatch()) continue;
        bool okGroup = false, okNumber = false;
        const uint group = m.captured(1).toUInt(&okGroup), number = m.captured(2).toUInt(&okNumber);
        // an archive numbers its sprites with 16 bits
        if (!okGroup || !okNumber || group > 65535 || number > 65535) {
            ++refused;
            continue;
        }
        QImage image = l->image();
        // Layers carry no colours of their own, so the editor palette goes along with the pixels
        // to become the sprite's own palette.
        if (image.format() == QImage::Format_Indexed8) image.setColorTable(table);
        QSprite *s;
        const int found = sprites->find(0, group, number);
        // A sprite already in the archive keeps its entry and gets new pixels and axis; otherwise
        // an entry is added under that group and number.
        if (found < 0) {
            s = sprites->add();
            s->setInfo(QSubItem(group, number), axis, nullptr, 0);
        } else {
            s = sprites->at(uint(found));
            s->setAxis(axis);
        }
        s->setImage(image, QSpriteShareMode::Share, false, QSpritePaletteMode::OwnPalette, QSubItem());
    }
    sprites->endChange();
    // With even one layer refused the picture still holds something unsaved, so the history stays
    // dirty.
    if (!refused) render->imageCanvas().undoStack().setClean();
    if (refused)
        promptWarning(
            tr("Save layers as sprites"),
            tr("%n layer(s) not stored: a group or a number is larger than 65535.", nullptr, refused));
}

// ---------------------------------------------------------------------------
// Image commands

void ImgEdit::imgProps() {
    QImageCanvas &canvas = render->imageCanvas();
    ImgInfoDlg dialog(this, canvas.format(), canvas.size());
    if (dialog.exec() != QDialog::Accepted) return;
    const ImgInfoDlg::Result r = dialog.result();
    // Half the size difference on each side keeps the old picture centred. The shift rounds down:
    // growing from 100 to 121 gives 10, shrinking from 100 to 95 gives -3.
    const int dx = (r.width - canvas.width()) >> 1, dy = (r.height - canvas.height()) >> 1;
    axis += QPoint(dx, dy);
    // The outer macro joins the format and size changes, which open macros of their own, into one
    // undo step.
    canvas.undoStack().beginMacro(QStringLiteral("properties"));
    canvas.setFormat(r.format == QImage::Format_Indexed8 ? QImageCanvas::Indexed : QImageCanvas::RGBA, true);
    // The layers get the same offset the axis was moved by, so the axis stays on the same pixel of
    // the picture.
    canvas.setSize(QSize(r.width, r.height), QPoint(dx, dy), true);
    canvas.undoStack().endMacro();
}

void ImgEdit::imgSize() {
    QImageCanvas &canvas = render->imageCanvas();
    ImgResizeDlg dialog(this, canvas.size(),
                        canvas.format() == QImageCanvas::RGBA ? QImage::Format_ARGB32
                                                              : QImage::Format_Indexed8);
    if (dialog.exec() != QDialog::Accepted) return;
    const ImgResizeDlg::Result r = dialog.result();
    // The old size is read first because resize() replaces it. A refused size returns before the
    // axis is touched.
    const int oldW = canvas.width(), oldH = canvas.height();
    if (!canvas.resize(r.size, r.filter)) return;
    // The axis is scaled with the picture and cut to whole pixels: from width 100 to 200, an axis
    // at x = 30 moves to 60. An empty canvas has no ratio to scale by.
    if (oldW > 0 && oldH > 0)
        axis = QPoint(int(float(r.size.width()) / float(oldW) * float(axis.x())),
                      int(float(r.size.height()) / float(oldH) * float(axis.y())));
}

void ImgEdit::imgRotate() {
    RotImgDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const RotImgDlg::Result r = dialog.result();
    // The dialog's angle is in degrees and rotate() takes radians; the factor is pi / 180, so 90
    // becomes about 1.5708.
    render->imageCanvas().rotate(float(double(r.angle) * 0.017453292519943295), r.filter);
    resetTool();
}

void ImgEdit::imgFlipH() {
    QImageCanvas &canvas = render->imageCanvas();
    // Mirroring sends column x to width - 1 - x, and the axis has to follow: in a picture 10 wide,
    // an axis at 3 moves to 6.
    axis.setX(canvas.width() - axis.x() - 1);
    canvas.flip(true, false);
    resetTool();
}

void ImgEdit::imgFlipV() {
    QImageCanvas &canvas = render->imageCanvas();
    // The same mirroring for rows: in a picture 10 high, an axis at 0 moves to 9.
    axis.setY(canvas.height() - axis.y() - 1);
    canvas.flip(false, true);
    resetTool();
}

void ImgEdit::imgCrop() {
    // crop() returns the offset the pixels were moved by, zero or negative each way. Ten columns
    // cut from the left give -10, which keeps the axis on its pixel.
    axis += render->imageCanvas().crop();
    resetTool();
}

// ---------------------------------------------------------------------------
// Layer commands

void ImgEdit::layerAdd() {
    QImageCanvas &canvas = render->imageCanvas();
    // A null image makes a blank layer of the canvas's size and format. The name is set without an
    // undo step, as undoing the addition takes the whole layer away.
    canvas.addLayer(nullptr)->setName(tr("Layer %1").arg(canvas.layers().count()), false);
    selectTopLayer();
}

void ImgEdit::layerAddSpr() {
    GrpIdxDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QSubItem item = dialog.result();
    QSprites *sprites = archive();
    const int found = sprites ? sprites->find(0, item.group, item.number) : -1;
    // No archive and no such sprite end in the same message, before the canvas is touched.
    if (found < 0) {
        informationBox(tr("Sprite not found!"), tr("The specified sprite doesn't exists!"));
        return;
    }
    pasteAsLayer(sprites->at(uint(found))->image(0), tr("Sprite %1,%2").arg(item.group).arg(item.number));
    selectTopLayer();
}

void ImgEdit::layerDel() {
    QImageCanvas &canvas = render->imageCanvas();
    QImageLayer *l = canvas.currentLayer();
    // The last layer is not removed, so the canvas keeps something to paint on. rowOf() is
    // negative for a layer that only the undo history still holds.
    if (l && canvas.layers().count() > 1 && canvas.layers().rowOf(l) >= 0) {
        canvas.layers().removeLayer(l, true);
        // the history keeps the removed layer: it is no longer the one painted on
        if (canvas.layers().rowOf(canvas.currentLayer()) < 0) selectTopLayer();
    }
    host->update();
}

void ImgEdit::layerClone() {
    QImageCanvas &canvas = render->imageCanvas();
    const QImageLayer *l = canvas.currentLayer();
    if (!l) return;
    QImageLayer *copy = l->clone();
    copy->setName(tr("%1 copy").arg(l->name()), false);
    // The list takes over the reference the clone was created with, so nothing has to be released
    // here.
    canvas.layers().insertLayer(copy, true);
    selectTopLayer();
}

// Replaces layers by one holding the flattened picture, as a single undo step. With `all` the
// hidden layers are removed too, though flatten() takes no pixels from them; otherwise they stay
// below the result.
void ImgEdit::layerMerge(bool all) {
    QImageCanvas &canvas = render->imageCanvas();
    QImageLayers &layers = canvas.layers();
    canvas.undoStack().beginMacro(all ? QStringLiteral("mergeAll") : QStringLiteral("mergeVisible"));
    QString name;
    // Flattening has to come before the removal, while the layers are still in the list. `name`
    // receives the name of the lowest visible layer.
    const QImage flat = canvas.flatten(&name);
    // Going from the last row up, a removal does not shift the rows still to be visited.
    for (int row = layers.count() - 1; row >= 0; --row)
        if (all || layers.layer(row)->isVisible()) layers.removeLayer(row, true);
    canvas.addLayer(&flat)->setName(name, false);
    canvas.undoStack().endMacro();
    selectTopLayer();
}

void ImgEdit::layerMergeVis() {
    layerMerge(false);
}

void ImgEdit::layerMergeAll() {
    layerMerge(true);
}

// ---------------------------------------------------------------------------
// Clipboard commands

void ImgEdit::editCopy() {
    QImageCanvas &canvas = render->imageCanvas();
    const QImageLayer *l = canvas.currentLayer();
    if (!l || !l->isVisible()) return;
    // The copy has the full size of the layer: pixels outside the selection are replaced by the
    // background, not cut away.
    QImage copy = canvas.selection().apply(l->image(), true, canvas.backgroundFill());
    // The clipboard picture leaves the editor, so it needs the palette that layers do without.
    if (copy.depth() == 8) copy.setColorTable(paletteColorTable(pal));
    QApplication::clipboard()->setImage(copy);
}

void ImgEdit::editCut() {
    QImageCanvas &canvas = render->imageCanvas();
    QImageLayer *l = canvas.currentLayer();
    if (!l || !l->isVisible()) return;
    // The copy is taken before the layer is changed, as the erasing below fills the very pixels
    // being copied.
    QImage copy = canvas.selection().apply(l->image(), true, canvas.backgroundFill());
    if (copy.depth() == 8) copy.setColorTable(paletteColorTable(pal));
    // The undo step stores the layer's picture as it is at this moment, so it must be pushed
    // before setImage().
    canvas.pushEdit(l);
    l->setImage(canvas.selection().apply(l->image(), false, canvas.backgroundFill()));
    render->layerChanged();
    QApplication::clipboard()->setImage(copy);
}

void ImgEdit::editPaste() {
    QImageCanvas &canvas = render->imageCanvas();
    const int before = canvas.layers().count();
    pasteAsLayer(QApplication::clipboard()->image(), tr("Layer %1").arg(before));
    // The count tells whether a layer was really added: an empty clipboard or a refused size
    // leaves it unchanged, and the current layer then stays selected.
    if (canvas.layers().count() > before) selectTopLayer();
    selectTool(1);
}

// Adds an image as a new top layer, in the canvas's format and size. A null image does nothing,
// and a size that cannot be held is refused before the canvas changes.
void ImgEdit::pasteAsLayer(const QImage &source, const QString &name) {
    if (source.isNull()) return;
    QImageCanvas &canvas = render->imageCanvas();
    // the canvas grows to hold the image, never shrinks: the larger of the
    // two sizes in each dimension
    const QSize size(std::max(canvas.width(), source.width()), std::max(canvas.height(), source.height()));
    const QString refusal = QImageCanvas::sizeRefusal(size, canvas.format());
    if (!refusal.isEmpty()) {
        promptWarning(tr("Paste"), tr("The image is too large to be edited (%1 x %2): %3.")
                                       .arg(size.width())
                                       .arg(size.height())
                                       .arg(refusal));
        return;
    }
    // Growing the canvas and adding the layer form one step, so a single undo removes both.
    canvas.undoStack().beginMacro(QStringLiteral("paste"));
    // Existing layers are centred in the grown canvas, while the new image goes to its top-left
    // corner further down.
    if (size != canvas.size()) canvas.setSize(size, QImageCanvas::centred(), true);
    QImage image = source;
    // The conversion precedes placedOn(), which keeps the format it is given and counts in whole
    // bytes per pixel.
    if (canvas.format() == QImageCanvas::RGBA) {
        if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
    } else if (image.format() != QImage::Format_Indexed8) {
        image = image.convertToFormat(QImage::Format_Indexed8, paletteColorTable(pal));
    }
    if (image.size() != canvas.size()) image = placedOn(image, canvas.size(), QPoint(0, 0));
    if (!image.isNull()) canvas.addLayer(&image)->setName(name, false);
    canvas.undoStack().endMacro();
}

// ---------------------------------------------------------------------------
// Palette commands

bool ImgEdit::askAdaptImage() {
    // A true-colour canvas has no indices to remap, so the answer is no without asking and callers
    // just exchange the palette.
    if (render->imageCanvas().format() != QImageCanvas::Indexed) return false;
    return QUserPrompt::current()->ask(QUserPrompt::Question, tr("Adapt image"),
                                       tr("Do you want to adapt the image to the new palette?"),
                                       QUserPrompt::Yes | QUserPrompt::No,
                                       QUserPrompt::Yes) == QUserPrompt::Yes;
}

// Switches the editor to `table` and remaps the layers of an indexed canvas so that they keep
// their look as closely as the new colours allow.
void ImgEdit::adaptImage(const QRGBPal &table) {
    QImageCanvas &canvas = render->imageCanvas();
    QRGBPal old;
    // The old colours are needed twice: to find the nearest new colour for each index, and to
    // restore the palette on undo.
    grid->palette()->colors(&old);
    QRGBPal target = table;
    // one step: each remapped layer's pixels and the palette they are read through
    canvas.undoStack().beginMacro(QStringLiteral("adaptImage"));
    // Each layer's picture is stored before remapLayers() rewrites the indices; afterwards the old
    // ones could not be recovered, since two old indices may end on the same new one.
    if (canvas.format() == QImageCanvas::Indexed)
        for (int i = 0; i < canvas.layers().count(); ++i)
            canvas.pushEdit(canvas.layers().layer(i));
    render->remapLayers(old.colors, &target);
    // Pushing the command does not change the palette, because the first redo is skipped. The call
    // after it does that, and from then on the command swaps.
    canvas.undoStack().push(new ImagePaletteChange(pal, old));
    setEditorPalette(table);
    canvas.undoStack().endMacro();
}

// Goes back to the default palette and remaps without asking. openImage() also uses it for indexed
// images without colours, at a moment when there are no layers to remap.
void ImgEdit::palNew() {
    QRGBPal table;
    imageEditorDefaultPalette(&table);
    adaptImage(table);
    render->layerChanged();
}

void ImgEdit::palOpen() {
    QVariant &folder = tarkoModel()->settings[QStringLiteral("pal_path")];
    const QString path = askOpenFileName(
        this, QString(), folder.toString(),
        QInterface::uiText(337) +
            QStringLiteral(" (*.act *.pcx *.png *.bmp *.pal *.aco *.ase *.txt);;Adobe Color Table "
                           "(*.act);;Personal Computer eXchange (*.pcx);;Portable Network Graphic "
                           "(*.png);;Bitmap (*.bmp);;RIFF / Jasc Palette (*.pal);;Adobe Color Swatch "
                           "(*.aco);;Adobe Swatch Exchange (*.ase);;Corel Painter Swatches (*.txt)"));
    if (path.isEmpty()) return;
    // The folder is remembered once a file is chosen, even if reading it then fails, so the next
    // dialog opens there.
    folder = QFileInfo(path).absolutePath();
    QRGBPal table; // opaque black where the file names no colour
    QRGBPalette reader(&table);
    // The reader fills `table`, a local copy, so an unreadable file leaves the editor palette
    // alone.
    if (!reader.fromFile(path)) {
        promptWarning(tr("Open palette"),
                      tr("The palette file %1 cannot be read.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Adapting changes the indices to suit the new colours and can be undone. Otherwise the
    // indices stay, the picture shows the new colours, and no undo step is pushed.
    if (askAdaptImage())
        adaptImage(table);
    else
        setEditorPalette(table);
    render->layerChanged();
}

void ImgEdit::palEdit() {
    // The advanced palette editor over a copy of the palette and the flattened
    // picture; its left palette comes back when the dialog is accepted.
    QInterface *frame = QInterface::instance();
    QProject *project = frame ? frame->project(-1) : nullptr;
    // Stands in as an empty path map when no project is open. It is declared before the dialog,
    // which is given its address, and so outlives it.
    QMap<QString, QString> noProject;
    PalEditor dialog(this, project ? &project->pathMap() : &noProject, nullptr);
    QRGBPal table;
    grid->palette()->colors(&table);
    // The dialog gets the flattened picture, so several layers are seen together under the palette
    // being edited.
    dialog.setImage(&table, render->imageCanvas().flatten());
    if (dialog.exec() != QDialog::Accepted) return;
    // The table is overwritten only after acceptance; a cancelled dialog has returned without
    // changing the editor.
    dialog.leftPalette(&table);
    if (askAdaptImage())
        adaptImage(table);
    else
        setEditorPalette(table);
    render->layerChanged();
}

void ImgEdit::palSave() {
    // The dialog starts in the folder palOpen() last remembered.
    const QString path =
        askSaveFileName(this, QString(), tarkoModel()->settings[QStringLiteral("pal_path")].toString(),
                        QStringLiteral("ACT palette (*.act)"));
    if (path.isEmpty()) return;
    QString why;
    if (!grid->palette()->toFile(path, &why)) promptWarning(tr("Save palette"), why);
}
