// The work of the advanced palette editor's two batch commands, one image file
// at a time: adding a file's colours to a palette being generated, and
// rewriting a file as an indexed image of a palette.
#ifndef PM3_EDITORS_PALETTES_PALETTEBATCH_H
#define PM3_EDITORS_PALETTES_PALETTEBATCH_H

#include <QString>

#include "editor/model/qrgbpalette.h"

class QOctreeQuantizer;

// Adds every pixel of the image file to the quantizer; false when the file
// cannot be read as an image (nothing is added).
bool addImageFileColors(QOctreeQuantizer &quantizer, const QString &path);

// Rewrites the image file in place as an 8-bit indexed image whose colour
// table is the palette, each pixel the nearest palette colour (the palette's
// alpha kept only for an image with alpha); PCX stays PCX. False, with the
// file untouched, when it cannot be read or written.
bool insertPaletteIntoImageFile(const QString &path, const QRGBPal *pal);

#endif
