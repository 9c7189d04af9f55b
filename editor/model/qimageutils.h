// Image utilities shared by the sprite model and the editors: content and crop
// rectangles, rotation, resizing (nearest, bilinear, EPX and HQ magnification),
// conversion to 8-bit indexed with a palette, and the sprite-sheet figure finder.
// Indexed results carry no colour table; the caller attaches the palette.
#ifndef PM3_MODEL_QIMAGEUTILS_H
#define PM3_MODEL_QIMAGEUTILS_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "editor/model/qrgbpalette.h"

// The image's pixel bytes, row after row as stored (empty for a null image).
QByteArray imageBytes(const QImage &image);
QRect imageContentRect(const QImage &image);
bool imageCropRect(QImage &image, QPoint &offset);
QImage rotateImage(const QImage &image, float angle, quint32 background);
// A target with a width or height of 0 (or less) is refused: null image.
QImage resizeImage(const QImage &image, const QSize &size, const QRGBPal *pal, int mode);
QImage resizeNearest(const QImage &image, const QSize &size);
QImage resizeBilinear(const QImage &image, const QSize &size, const QRGBPal *pal);
QImage resizeEPX(const QImage &image, const QSize &size, const QRGBPal *pal, bool bilinear);
QImage resizeHQ(const QImage &image, const QSize &size, const QRGBPal *pal, bool bilinear);
QImage scale2xIndexed(const QImage &image);
QImage scale2xRGBA(const QImage &image);
QImage scale3xIndexed(const QImage &image);
QImage scale3xRGBA(const QImage &image);
// The image in the palette's 256 colours, each pixel on the nearest colour.
// Colour 0 is the transparent one: an opaque pixel goes there only when it is
// of colour 0's own colour (the background drawn in it); any other opaque
// pixel takes the nearest of the other colours.
QImage convertToIndexed(const QImage &image, const QRGBPal *pal);
QList<QRect> findSpriteRects(QImage sheet);

#endif
