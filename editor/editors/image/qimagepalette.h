// The palettes of the image editor. The canvas, its painters and its tools ask
// a QImagePalette for the foreground and background indices, the colour of an
// index and the nearest index of a colour; they never touch a palette object.
// ImgEditPalette answers from the editor's palette grid and shows foreground
// and background in two swatches (ImgEditColor); QMonoPalette is the fixed
// two-colour palette through which the free-hand selection paints its mask.
// QPalRemapWidget shows the colour replace tool's five source-to-destination
// pairs.
#ifndef PM3_EDITORS_IMAGE_QIMAGEPALETTE_H
#define PM3_EDITORS_IMAGE_QIMAGEPALETTE_H

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QWidget>

#include "editor/model/qrgbpalette.h"

class QImageTool;
class QPainter;
class QPaletteWidget;

class QImagePalette : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual uchar background() const = 0;
    virtual uchar foreground() const = 0;
    // The colour of an index, alpha included.
    virtual QRgb color(uchar index) const = 0;
    // The nearest index of a colour.
    virtual uchar indexOf(const QColor &color) const = 0;
    virtual void setForeground(uchar index) = 0;
    virtual void setBackground(uchar index) = 0;
    // The live 256-entry table, or null.
    virtual const QRGBAColor *colorTable() const = 0;
    // Copies the 256 entries out.
    virtual void colors(QRGBAColor *out) const = 0;

  signals:
    // The colours changed (relayed from the palette grid).
    void paletteChanged();
};

// A colour swatch of 16 pixels' height: the colour over a checkerboard, in a
// sunken frame.
class ImgEditColor : public QWidget {
    Q_OBJECT
  public:
    explicit ImgEditColor(QWidget *parent = nullptr);
    QColor color() const { return value; }
    void setColor(const QColor &color);

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QColor value;
};

class ImgEditPalette : public QImagePalette {
    Q_OBJECT
  public:
    explicit ImgEditPalette(QPaletteWidget *widget, QObject *parent = nullptr);
    ~ImgEditPalette() override;

    uchar background() const override { return bg; }
    uchar foreground() const override { return fg; }
    QRgb color(uchar index) const override;
    uchar indexOf(const QColor &color) const override;
    void setForeground(uchar index) override;
    void setBackground(uchar index) override;
    const QRGBAColor *colorTable() const override;
    void colors(QRGBAColor *out) const override;

    // The swatches, for the editor to place; deleted with the palette unless
    // a window holding them went first.
    ImgEditColor *foregroundSwatch() const { return fgSwatch; }
    ImgEditColor *backgroundSwatch() const { return bgSwatch; }
    QPaletteWidget *paletteWidget() const { return widget; }
    // The tool that palette clicks go to first (may be null).
    void setTool(QImageTool *tool) { currentTool = tool; }
    QImageTool *tool() const { return currentTool; }

  public slots:
    void colorClicked(ushort index, Qt::MouseButton button);

  private:
    QPointer<ImgEditColor> fgSwatch;
    QPointer<ImgEditColor> bgSwatch;
    QPaletteWidget *widget;
    QImageTool *currentTool = nullptr;
    uchar bg = 0;
    uchar fg = 0;
};

// Background 0 (opaque black), foreground 1 (opaque white); any colour but
// opaque black is index 1.
class QMonoPalette : public QImagePalette {
    Q_OBJECT
  public:
    using QImagePalette::QImagePalette;

    uchar background() const override { return 0; }
    uchar foreground() const override { return 1; }
    QRgb color(uchar index) const override { return index ? 0xFFFFFFFFu : 0xFF000000u; }
    uchar indexOf(const QColor &color) const override;
    void setForeground(uchar) override {}
    void setBackground(uchar) override {}
    const QRGBAColor *colorTable() const override { return nullptr; }
    void colors(QRGBAColor *) const override {}
};

// Two columns (source, destination) of five cells; a left click on a row makes
// that pair current.
class QPalRemapWidget : public QWidget {
    Q_OBJECT
  public:
    static constexpr int pairCount = 5;
    struct Pair {
        uchar source = 0;
        uchar destination = 0;
    };

    explicit QPalRemapWidget(QWidget *parent = nullptr);

    // The table the cells take their colours from (not owned; may be null,
    // then the cells show as transparent).
    void setColorTable(const QRGBAColor *table);
    const QRGBAColor *colorTable() const { return table; }
    void setCurrent(uchar row);
    uchar current() const { return currentPair; }
    void setPair(uchar row, uchar source, uchar destination);
    Pair pair(int row) const { return pairs[row]; }
    void setSelectable(bool on) { selectable = on; }

    QSize sizeHint() const override;
    static void drawCell(QPainter *painter, int x, int y, QRgb color, bool current);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    QRgb colorOf(uchar index) const;

    const QRGBAColor *table = nullptr;
    Pair pairs[pairCount];
    uchar currentPair = 0;
    bool selectable = true;
    uchar cellSize = 12;
};

// The image editor's default palette: 0 transparent, 1 to 15 half-transparent
// hues, 16 to 239 fourteen rows of sixteen hues from dark to light, 240 to 255
// greys from 225 down to black.
void imageEditorDefaultPalette(QRGBPal *out);

#endif
