// Sprite codecs of the editor: its own encoders for RLE8, LZ5 and PNG, and the
// decoders for RLE8, RLE5, LZ5 and PNG, which run the engine's shared decoders
// and bound their output to the image. The codec data is the compressed pixel
// stream alone (no size prefix).
#ifndef PM3_MODEL_SPRCODECS_H
#define PM3_MODEL_SPRCODECS_H

#include <QByteArray>
#include <QImage>
#include <QList>

// One packet of the LZ5 encoder's first pass.
struct LZ5Packet {
    quint8 kind = 0;    // 0 colour run, 1 back-reference
    quint8 compact = 0; // written in its short form
    quint16 value = 0;  // colour of a run, offset of a back-reference
    quint16 length = 0; // pixels covered
};

struct LZ5Match {
    bool found = false;
    bool compact = false;
    int offset = 0;
    int length = 1;
};

QByteArray encodeRLE8(const QImage &image);
QImage decodeRLE8(quint16 width, quint16 height, QImage::Format format, const QByteArray &data);
QImage decodeRLE5(quint16 width, quint16 height, const QByteArray &data);
QByteArray encodeLZ5(const QImage &image, bool backReferences = true);
QImage decodeLZ5(quint16 width, quint16 height, const QByteArray &data);
// PNG file bytes; indexed images are written with 256 opaque black colours. Empty on failure.
QByteArray encodePNG(const QImage &image);
// Indexed (no colour table), RGB32 or ARGB32 image; null when the data is no readable PNG
// or announces a picture larger than its compressed bytes can inflate to.
QImage decodePNG(const QByteArray &data);
// The best back-reference for the pixel at `data` (position `position` of `total`
// pixels; the pixels before it are readable through negative indexes).
LZ5Match findLZ5Match(const quint8 *data, int position, int total);

// Sprite colour depth to image format: 5 and 8 indexed, 24 RGB32, 32 ARGB32.
QImage::Format imageFormatForDepth(quint8 depth);
// Bits per pixel of an image format: indexed 8, RGB32 24, ARGB32 32, else 0.
int imageFormatDepth(QImage::Format format);

// An image whose pixels are all 0, allocated without touching its memory; a
// null image when the size is empty or cannot be allocated.
QImage createZeroedImage(int width, int height, QImage::Format format);

#endif
