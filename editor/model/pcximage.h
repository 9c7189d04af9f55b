// PCX images: the 128-byte header, the editor's PCX encoder and decoder, and the
// image file helpers that route "pcx" files through them and every other file
// through Qt's image reader and writer.
#ifndef PM3_MODEL_PCXIMAGE_H
#define PM3_MODEL_PCXIMAGE_H

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QString>

#include "engine/graphics/pcx.h"

class QIODevice;

struct PCXHeader {
    quint8 manufacturer = 0;
    quint8 version = 0;
    quint8 encoding = 0;
    quint8 bitsPerPixel = 0;
    quint16 xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    quint16 hres = 0, vres = 0;
    quint8 palette16[48] = {};
    quint8 reserved = 0;
    quint8 planes = 0;
    quint16 bytesPerLine = 0;
    quint16 paletteInfo = 0;
    quint8 filler[58] = {};
};

// Read and write the header fields in order; the stream must be little-endian.
QDataStream &readPCXHeader(QDataStream &stream, PCXHeader &header);
QDataStream &writePCXHeader(QDataStream &stream, const PCXHeader &header);

// Writes `image` as PCX. Swaps red and blue of 32-bit pixels in place, so callers
// hand it an image of their own. Images of other formats are converted first
// (indexed, RGB32 or ARGB32). True when every byte was written.
bool encodePCX(QImage &image, QIODevice *device);
// Decodes a whole PCX file; a null image when the header is refused or the
// picture cannot be allocated, with the reason in `why` when it is given. A
// picture wider than its plane lines, or larger than its data can produce (a
// run of two bytes gives at most 63), is refused before anything is allocated.
QImage decodePCX(const QByteArray &data, QString *why = nullptr);
// The rules decodePCX reads pictures with, and encodePCX writes them with (engine/graphics/pcx.h).
extern const PcxRules kEditorPcx;
extern const PcxWriteRules kEditorPcxWrite;

// "pcx" (lower case) goes through the PCX codec, anything else through Qt. False when the picture
// cannot be written, with the reason in *why (the file's name first: "pic.png could not be written:
// it is write-protected (mode 0444)").
bool saveImage(const QString &path, QImage image, QString *why = nullptr);
// A PNG picture loads as the kind of sprite the archive builder makes of it
// (Codec_PngSpriteDepth): palette and grey pictures indexed (grey ones over a
// grey ramp, their greys in 8 bits the indices), RGB ones RGB32, pictures
// with alpha ARGB32.
QImage loadImage(const QString &path);

#endif
