// Palette file readers: one small reader per palette file kind. The palette
// loader picks one, clears the table and lets it fill the table from an open
// device positioned at the start of the file.
#ifndef PM3_MODEL_QPALETTEREADERS_H
#define PM3_MODEL_QPALETTEREADERS_H

#include "editor/model/qrgbpalette.h"

class QIODevice;

class QAbstractPalette {
  public:
    virtual ~QAbstractPalette() = default;
    // Reads the file into the table; true when it was read. Never writes past
    // entry 255; entries not reached keep their values.
    virtual bool load(QIODevice *device, QRGBPal *pal) = 0;
};

// 768 bytes of RGB triplets, the first triplet being entry 255.
class QACTPalette : public QAbstractPalette {
  public:
    bool load(QIODevice *device, QRGBPal *pal) override;
};
// RIFF "PAL data" chunk, little-endian.
class QRIFFPalette : public QAbstractPalette {
  public:
    bool load(QIODevice *device, QRGBPal *pal) override;
};
// Colour swatch file (version 1), big-endian.
class QACOPalette : public QAbstractPalette {
  public:
    bool load(QIODevice *device, QRGBPal *pal) override;
};
// Swatch exchange file ("ASEF", version 1.0), big-endian.
class QASEPalette : public QAbstractPalette {
  public:
    bool load(QIODevice *device, QRGBPal *pal) override;
};
// "JASC-PAL" text with CR LF line ends.
class QJascPalette : public QAbstractPalette {
  public:
    bool load(QIODevice *device, QRGBPal *pal) override;
};
// Painter text: lines "R:r, G:g, B:b" with an optional " A:a".
class QPainterPalette : public QAbstractPalette {
  public:
    bool load(QIODevice *device, QRGBPal *pal) override;
};

#endif
