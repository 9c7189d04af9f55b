// Colours and palettes: 3- and 4-byte colour values, the 256-entry table every
// palette is kept in (QRGBPal), and QRGBPalette, the object through which a table
// is changed (it announces each change with changing() and changed()).
#ifndef PM3_MODEL_QRGBPALETTE_H
#define PM3_MODEL_QRGBPALETTE_H

#include <QColor>
#include <QMetaType>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QVector>

struct QRGBColor {
    quint8 red = 0, green = 0, blue = 0;
    QRGBColor() = default;
    QRGBColor(quint8 r, quint8 g, quint8 b) : red(r), green(g), blue(b) {}
    explicit QRGBColor(const QColor &c)
        : red(quint8(c.red())), green(quint8(c.green())), blue(quint8(c.blue())) {}
    bool operator==(const QRGBColor &o) const { return red == o.red && green == o.green && blue == o.blue; }
    bool operator!=(const QRGBColor &o) const { return !(*this == o); }
};

struct QRGBAColor {
    quint8 red = 0, green = 0, blue = 0, alpha = 255;
    QRGBAColor() = default;
    QRGBAColor(quint8 r, quint8 g, quint8 b, quint8 a = 255) : red(r), green(g), blue(b), alpha(a) {}
    explicit QRGBAColor(const QRGBColor &c) : red(c.red), green(c.green), blue(c.blue), alpha(255) {}
    explicit QRGBAColor(const QColor &c)
        : red(quint8(c.red())), green(quint8(c.green())), blue(quint8(c.blue())), alpha(quint8(c.alpha())) {}
    static QRGBAColor fromQRgb(QRgb v) {
        return QRGBAColor(quint8(qRed(v)), quint8(qGreen(v)), quint8(qBlue(v)), quint8(qAlpha(v)));
    }

    QRgb toQRgb() const { return (QRgb(alpha) << 24) | (QRgb(red) << 16) | (QRgb(green) << 8) | blue; }
    void toQColor(QColor &c) const { c.setRgb(red, green, blue, alpha); }
    void setQColor(const QColor &c) { *this = QRGBAColor(c); }
    void setRGB(const QRGBColor &c) { *this = QRGBAColor(c); }
    QRGBColor toRGB() const { return QRGBColor(red, green, blue); }

    bool operator!=(QRgb v) const { return toQRgb() != v; }
    bool operator==(const QRGBAColor &o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const QRGBAColor &o) const { return !(*this == o); }
};
static_assert(sizeof(QRGBColor) == 3, "a QRGBColor is 3 bytes");
static_assert(sizeof(QRGBAColor) == 4, "a QRGBAColor is 4 bytes");

// 256 colours, entry 0 first; entry 0 is the transparent colour.
struct QRGBPal {
    QRGBAColor colors[256];
    QRGBAColor &operator[](int i) { return colors[i]; }
    const QRGBAColor &operator[](int i) const { return colors[i]; }
};
static_assert(sizeof(QRGBPal) == 1024, "a QRGBPal is 1024 bytes");
Q_DECLARE_METATYPE(QRGBPal *)

// Helpers on tables.
int clampByte(int value);
void reversePal(QRGBPal *pal);
int lastDistinctIndex(const QRGBPal *pal);
void palToColorTable(const QRGBPal *pal, QVector<QRgb> &table);
void colorTableToPal(const QVector<QRgb> &table, QRGBPal *pal);

class QRGBPalette : public QObject {
    Q_OBJECT
  public:
    explicit QRGBPalette(QRGBPal *pal) : pal(pal) {}

    QRGBPal *table() const { return pal; }
    void setPal(QRGBPal *table) { pal = table; }
    void setColors(const QRGBPal *colors);
    void colors(QRGBPal *out) const;
    QRGBAColor color(quint8 index) const { return (*pal)[index]; }
    void setColor(quint8 index, const QRGBAColor &color);
    // `mask`: 256 bytes, a non-zero byte selects the entry; null selects all.
    void fill(const quint8 *mask, const QRGBAColor &color);
    quint8 nearestColor(const QRGBAColor &color) const;
    // The nearest among the entries from `first` on (1: never colour 0, the
    // one the game leaves transparent).
    quint8 nearestColor(const QRGBAColor &color, int first) const;
    void gradient(quint8 first, const QRGBColor &start, quint8 end, const QRGBColor &stop);
    void gradientSelection(const quint8 *mask, const QRGBColor &start, const QRGBColor &stop);
    void replaceDuplicates(const QRGBColor &color);
    void mergeColors(const QRGBPal *other);
    // Modes 1 to 12 (channel exchanges, lighter, darker, monochrome, fire, sapphire, stone).
    void swapChannels(int mode, const quint8 *mask);
    void reverse(const quint8 *mask, bool swapEndAlphas);
    void sortBySimilarity();
    void adjustHSL(const quint8 *mask, qint16 hue, qint16 saturation);
    void adjustRGB(const quint8 *mask, qint16 red, qint16 green, qint16 blue);
    // Loads the colours of a palette file or of an indexed image's colour table.
    bool fromFile(const QString &path);
    // Writes the table as an ACT file (768 bytes, entry 255 first). False with the file and the
    // reason in *why ("hero/pal1.act could not be written: Permission denied"), the file as it was.
    bool toFile(const QString &path, QString *why = nullptr) const;

  signals:
    void changing();
    void changed();

  private:
    QRGBPal *pal;
};

#endif
