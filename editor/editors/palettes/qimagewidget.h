// QImageWidget: an image swatch. It shows an image at a zoom, recolours an
// indexed image with a palette without touching its pixels, and reports the
// palette index under the mouse while a button is held.
#ifndef PM3_EDITORS_PALETTES_QIMAGEWIDGET_H
#define PM3_EDITORS_PALETTES_QIMAGEWIDGET_H

#include <QImage>
#include <QWidget>

#include "editor/model/qrgbpalette.h"

class QImageWidget : public QWidget {
    Q_OBJECT
  public:
    explicit QImageWidget(QWidget *parent = nullptr);

    // Shows the image (also the one picked from) at the current zoom.
    void setImage(QImage image);
    // The shown colour table becomes the 256 colours; the picked image keeps
    // its own. Nothing for a null image.
    void setPalette(const QRGBPal *colours);
    void setZoom(float zoom);
    float zoom() const { return zoom_; }
    // The shown image, with the colour table it shows.
    QImage image() const { return display; }
    // The image pixels are picked from.
    const QImage &sourceImage() const { return source; }

  signals:
    // The palette index under the mouse; whether the gesture started with the
    // left button.
    void colorClicked(uchar index, bool left);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    void pick(const QPointF &pos);

    QImage source;
    QImage display;
    float zoom_ = 1.0f;
    int pressed = Qt::NoButton;
};

#endif
