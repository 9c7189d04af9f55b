// Animated GIF89a writer for 8-bit indexed frames, with its own LZW coder
// (codes of 9 to 12 bits, clear code, table reset at 4096 codes, 255-byte sub-blocks).
#ifndef PM3_MODEL_QGIFWRITER_H
#define PM3_MODEL_QGIFWRITER_H

#include <QDataStream>
#include <QImage>
#include <QList>

#include "editor/model/qrgbpalette.h"

struct QGifFrame {
    QList<QRGBColor> localColorTable; // empty: the frame uses the global table
    QImage image;                     // 8-bit indexed
    quint16 left = 0;
    quint16 top = 0;
    quint16 delay = 0; // hundredths of a second
    bool loop = false; // write the looping application extension before this frame
};

void setGifColorTable(QList<QRGBColor> &table, const QRGBPal *pal);
void writeGifColorTable(const QList<QRGBColor> &table, QDataStream &stream);

class QGifWriter {
  public:
    QGifWriter(quint16 width, quint16 height);
    ~QGifWriter();
    QGifWriter(const QGifWriter &) = delete;
    QGifWriter &operator=(const QGifWriter &) = delete;

    // Writes the whole file to a little-endian stream.
    void write(QDataStream &stream);

    QList<QGifFrame *> frames; // owned
    QList<QRGBColor> globalColorTable;
    quint16 screenWidth;
    quint16 screenHeight;

  private:
    enum { TableSize = 5003 };
    void writeFrame(const QGifFrame &frame);
    void resetCoder();
    void compressPixel(quint8 c);
    void outputCode(quint16 code);
    void clearTable();
    void flushCodes();
    void writeSubBlock();

    QDataStream *stream = nullptr;
    int codeSize = 9;
    quint16 maxCode = 511;
    const int initialCodeSize = 9;
    quint32 accumulator = 0;
    int bitCount = 0;
    quint16 prefix = 0;
    bool firstPixel = true;
    const quint16 clearCode = 256;
    const quint16 endCode = 257;
    quint16 nextCode = 258;
    quint16 codeTable[TableSize];
    quint32 keyTable[TableSize];
    int subBlockCount = 0;
    quint8 subBlock[256];
};

#endif
