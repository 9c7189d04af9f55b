// The image editor's layered picture: QImageCanvas with its format (indexed
// through the editor palette, or 32-bit RGBA), its size, its stack of raster
// layers (QImageLayers, row 0 on top), its selection mask, its current layer
// and painter, the view position and zoom, and the undo stack every edit goes
// through.
//
// Undo: each command stores the value it replaced and swaps it with the live
// one on undo and on every redo but the first (the code that pushed it already
// made the change); commands never merge; whole-picture operations are macros.
// Layers are reference counted: the layer list holds one reference for each
// layer in it, and every undo command that names a layer holds one, so a
// layer lives as long as the list or the history can reach it.
#ifndef PM3_EDITORS_IMAGE_QIMAGECANVAS_H
#define PM3_EDITORS_IMAGE_QIMAGECANVAS_H

#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVector>

#include "editor/model/qrgbpalette.h"

class QImageCanvas;
class QImagePainter;
class QImagePalette;
class QPainter;

// The selection: a mask of the canvas size, 1 for a selected pixel, 0 for the
// others. Its two colours darken the unselected pixels when it is drawn over
// the picture.
class QImageSelection {
  public:
    static constexpr QRgb unselectedColor = 0x64000000u;
    static constexpr QRgb selectedColor = 0x00FFFFFFu;

    // When set, painters change only pixels whose mask value is at least 1.
    bool clip = true;

    // A new mask of the size with every pixel selected.
    void reset(const QSize &size);
    // Selects the pixels of the rectangle (normalised, clipped to the mask)
    // and no others.
    void setRect(const QRect &rect);
    // Replaces the mask; a mask that is not 8-bit or not of the current size is
    // refused (false, nothing changes).
    bool setMask(const QImage &mask);
    QImage mask() const { return bits; }
    const QImage &maskRef() const { return bits; }
    void setClip(bool on) { clip = on; }
    // A copy of the image in which the pixels outside the selection
    // (keepSelected) or inside it (!keepSelected) get the fill value; an image
    // of another size than the mask comes back unchanged.
    QImage apply(const QImage &image, bool keepSelected, uint fill) const;
    // The value of a pixel, 0 outside the mask.
    uchar value(int x, int y) const;
    // True when every pixel of the mask is selected.
    bool selectsAll() const { return all; }

  private:
    void setColors();
    QImage bits;
    bool all = false;
};

class QImageLayer {
  public:
    explicit QImageLayer(QImageCanvas *canvas);
    virtual ~QImageLayer();
    QImageLayer(const QImageLayer &) = delete;
    QImageLayer &operator=(const QImageLayer &) = delete;

    // A new layer of the same picture, blend mode, name, opacity and visibility.
    virtual QImageLayer *clone() const = 0;
    // Sets the painter's composition mode and opacity to the layer's.
    virtual void paint(QPainter *painter) const;
    // Indexed layers only: every index i becomes the nearest entry of
    // newColors to oldColors[i], never the transparent 0 for an i that is not
    // 0. No undo record.
    virtual void remapColors(const QRGBAColor *oldColors, QRGBPal *newColors) = 0;
    virtual void flip(bool horizontal, bool vertical) = 0;
    virtual void rotate(float angle, uint fill, int filter) = 0;
    virtual void resize(const QSize &size, int filter) = 0;
    // offset.x below -65535 centres the old picture in the new size.
    virtual void setSize(const QSize &size, QPoint offset, uint fill) = 0;
    virtual void setFormat(int format, QImagePalette *palette) = 0;
    virtual QRect contentRect() const = 0;

    void addRef() { ++refCount; }
    // Drops a reference; the layer deletes itself at 0.
    void release();
    int references() const { return refCount; }

    QImageCanvas *imageCanvas() const { return canvas; }
    bool isVisible() const { return visible; }
    const QString &name() const { return layerName; }
    int blendMode() const { return blend; }
    double opacity() const { return alpha; }
    const QImage &image() const { return picture; }
    QImage &image() { return picture; }

    // Emits the canvas's layerChanged; no undo.
    void setVisible(bool on);
    void setName(const QString &name, bool undo);
    void setBlendMode(int mode, bool undo);
    void setOpacity(double opacity, bool undo);
    // Replaces the picture (its colour table dropped); no undo, no signal.
    void setImage(const QImage &image);

  protected:
    int refCount = 1;
    QImageCanvas *canvas;
    bool visible = true;
    QString layerName;
    int blend = 0; // QPainter::CompositionMode
    double alpha = 1.0;
    QImage picture;

    friend class ImageLayerName;
    friend class ImageLayerBlend;
    friend class ImageLayerOpacity;
};

class QRasterLayer : public QImageLayer {
  public:
    // A blank picture (every byte 0) in ARGB32 for format 1, else 8-bit.
    QRasterLayer(QImageCanvas *canvas, const QSize &size, int format);
    // An 8-bit picture is kept as it is, any other is converted to ARGB32.
    QRasterLayer(QImageCanvas *canvas, const QImage &image);

    QImageLayer *clone() const override;
    void paint(QPainter *painter) const override;
    void remapColors(const QRGBAColor *oldColors, QRGBPal *newColors) override;
    void flip(bool horizontal, bool vertical) override;
    void rotate(float angle, uint fill, int filter) override;
    void resize(const QSize &size, int filter) override;
    void setSize(const QSize &size, QPoint offset, uint fill) override;
    void setFormat(int format, QImagePalette *palette) override;
    QRect contentRect() const override;
};

// The layer list, row 0 on top. Rows carry the name (display and edit roles)
// and the visibility (check state).
class QImageLayers : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit QImageLayers(QImageCanvas *canvas);
    ~QImageLayers() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Puts the layer on top; the list takes over the caller's reference.
    void insertLayer(QImageLayer *layer, bool undo);
    // Takes the layer of the row out of the list and drops the list's
    // reference; with undo the history keeps the layer.
    void removeLayer(int row, bool undo);
    void removeLayer(QImageLayer *layer, bool undo);
    // Clears the canvas's history and drops every layer.
    void clear();
    QImageLayer *layer(int row) const;
    int count() const { return layers.size(); }
    int rowOf(const QImageLayer *layer) const;

  signals:
    // Rows inserted or removed, or a visibility changed.
    void changed();

  private:
    // The list's own insertion and removal, for the layer commands.
    void putOnTop(QImageLayer *layer);
    void take(int row);
    // Drops every layer without a signal (the canvas going away).
    void dropAll();

    QImageCanvas *canvas;
    QList<QImageLayer *> layers;

    friend class QImageCanvas;
    friend class RasterLayerAdd;
    friend class RasterLayerDel;
};

// ---------------------------------------------------------------------------
// Undo commands.

class ImageUndoCommand : public QUndoCommand {
  public:
    ImageUndoCommand() = default;
    // The first redo does nothing: the change is already made.
    void redo() override;
    virtual void apply();

  private:
    bool firstRedo = true;
};

// Holds a reference to its layer for as long as it lives.
class ImageLayerCommand : public ImageUndoCommand {
  public:
    explicit ImageLayerCommand(QImageLayer *layer);
    ~ImageLayerCommand() override;

  protected:
    QImageLayer *layer;
};

class RasterLayerEdit : public ImageLayerCommand {
  public:
    explicit RasterLayerEdit(QImageLayer *layer);
    void undo() override;

  private:
    QImage stored;
};

class ImageLayerName : public ImageLayerCommand {
  public:
    ImageLayerName(QImageLayer *layer, const QString &oldName);
    void undo() override;

  private:
    QString stored;
};

class ImageLayerBlend : public ImageLayerCommand {
  public:
    ImageLayerBlend(QImageLayer *layer, int oldMode);
    void undo() override;

  private:
    int stored;
};

class ImageLayerOpacity : public ImageLayerCommand {
  public:
    ImageLayerOpacity(QImageLayer *layer, double oldOpacity);
    void undo() override;

  private:
    double stored;
};

class ImageCanvasSize : public ImageUndoCommand {
  public:
    ImageCanvasSize(QImageCanvas *canvas, const QSize &oldSize);
    void undo() override;

  private:
    QImageCanvas *canvas;
    QSize stored;
};

class ImageCanvasFormat : public ImageUndoCommand {
  public:
    ImageCanvasFormat(QImageCanvas *canvas, int oldFormat);
    void undo() override;

  private:
    QImageCanvas *canvas;
    int stored;
};

class RasterLayerAdd : public ImageLayerCommand {
  public:
    RasterLayerAdd(QImageCanvas *canvas, QImageLayer *layer);
    void undo() override;
    void apply() override;

  private:
    QImageCanvas *canvas;
};

class RasterLayerDel : public ImageLayerCommand {
  public:
    RasterLayerDel(QImageCanvas *canvas, QImageLayer *layer);
    void undo() override;
    void apply() override;

  private:
    QImageCanvas *canvas;
};

// ---------------------------------------------------------------------------

class QImageCanvas : public QObject {
    Q_OBJECT
  public:
    static constexpr int Indexed = 0;
    static constexpr int RGBA = 1;
    // setSize offset that centres the old picture.
    static QPoint centred() { return QPoint(-65536, 0); }

    // The palette is not owned.
    explicit QImageCanvas(QImagePalette *palette, QObject *parent = nullptr);
    ~QImageCanvas() override;

    QImagePalette *imagePalette() const { return pal; }
    QImageSelection &selection() { return sel; }
    const QImageSelection &selection() const { return sel; }
    QImageLayers &layers() { return layerList; }
    const QImageLayers &layers() const { return layerList; }
    QImageLayer *currentLayer() const { return current; }
    QPoint position() const { return pos; }
    QSize size() const { return canvasSize; }
    int width() const { return canvasSize.width(); }
    int height() const { return canvasSize.height(); }
    double zoom() const { return zoomFactor; }
    int format() const { return fmt; }
    QUndoStack &undoStack() { return stack; }

    // The value new pixels get: the background's colour on an RGBA canvas, its
    // index on an indexed one.
    uint backgroundFill() const;

    // The most pixels a canvas holds (8192 x 8192): each layer, the mask and
    // the view's composite are pictures of the canvas size.
    static constexpr qint64 maxPixels = qint64(8192) * 8192;
    // Whether pictures of the size can be made: no more than maxPixels, and a
    // layer picture in the format (0 indexed, 1 RGBA), the selection mask and
    // the view's composite can be allocated.
    static bool sizeFits(const QSize &size, int format);
    // Why pictures of the size cannot be made (the limit above, or the memory
    // they need), as a user reads it; empty when they can.
    static QString sizeRefusal(const QSize &size, int format);

    void setFormat(int format, bool undo);
    // A size whose pictures cannot be made is refused (false) and nothing
    // changes; so for resize.
    bool setSize(const QSize &size, QPoint offset, bool undo);
    void rotate(float angle, int filter);
    bool resize(const QSize &size, int filter);
    // Removes the borders no layer has content in; answers the offset the
    // content moved by. Nothing happens, and (0, 0) comes back, when no layer
    // has any content.
    QPoint crop();
    void flip(bool horizontal, bool vertical);
    // The visible layers composed into one picture of the canvas size and
    // format; `name` receives the bottom-most visible layer's name.
    QImage flatten(QString *name = nullptr) const;
    // The same composition of an area of the canvas only, as a picture of the
    // area's size.
    QImage flatten(const QRect &area) const;
    // A layer of the picture (a blank one for null) on top, with undo.
    QImageLayer *addLayer(const QImage *image);

    void setZoom(double zoom);
    void setPosition(QPoint position);
    void setCurrentLayer(QImageLayer *layer);
    // The painter bound to the current layer's picture, or null.
    QImagePainter *painter();
    // Records the layer's picture before a tool paints on it.
    void pushEdit(QImageLayer *layer);

    // For the undo commands: the stored state swapped without recording.
    void swapSize(QSize &size);

  signals:
    void positionChanged();
    void sizeChanged();
    void formatChanged();
    void zoomChanged();
    // Pixels, visibility, blend mode or opacity of some layer changed.
    void layerChanged();

  private:
    friend class QImageLayer;

    QImagePalette *pal;
    QImageSelection sel;
    QImagePainter *imagePainter = nullptr;
    QImageLayers layerList;
    QImageLayer *current = nullptr;
    QPoint pos;
    QSize canvasSize{0, 0};
    double zoomFactor = 1.0;
    int fmt = RGBA;
    QUndoStack stack;
};

// The palette's 256 colours as a colour table.
QVector<QRgb> paletteColorTable(QImagePalette *palette);
// A painter for the format (QRGBAPainter for 1, QIndexPainter otherwise) over
// the palette and the canvas selection, without a target.
QImagePainter *createImagePainter(QImageCanvas *canvas, int format, QImagePalette *palette);

// The 8-bit picture of an ARGB32 one: each colour's nearest palette index,
// looked up once per distinct colour.
QImage indexedThroughPalette(const QImage &argb, QImagePalette *palette);

#endif
