/*
 * Handles one image file per call, either feeding its pixels to a quantizer or writing it back
 * over the same path as an indexed image; in the rewrite, a failed check or conversion returns
 * before saveImage runs.
 */
#include "editor/editors/palettes/palettebatch.h"

#include <QFileInfo>

#include "editor/imaging/qoctreequantizer.h"
#include "editor/model/pcximage.h"
#include "editor/model/qimageutils.h"

bool addImageFileColors(QOctreeQuantizer &quantizer, const QString &path) {
    const QImage image = loadImage(path);
    if (image.isNull()) return false;
    quantizer.addImage(image);
    return true;
}

bool insertPaletteIntoImageFile(const QString &path, const QRGBPal *pal) {
    // a path that is not a regular file is never replaced
    if (!QFileInfo(path).isFile()) return false;
    const QImage image = loadImage(path);
    if (image.isNull()) return false;
    const QImage indexed = convertToIndexed(image, pal);
    if (indexed.isNull()) return false;
    return saveImage(path, indexed);
}
