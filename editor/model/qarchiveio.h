// Byte-level helpers of the archive readers and writers: little-endian fields
// read from a file image without ever reading past its end, fields appended to
// an output block, and the checked writes and commit of a save file, so that a
// failed write never replaces a good file.
#ifndef PM3_MODEL_QARCHIVEIO_H
#define PM3_MODEL_QARCHIVEIO_H

#include <QByteArray>

#include <algorithm>

class QKitSaveFile;
class QString;

// The largest file the readers take whole into memory (what one byte block can hold).
constexpr qint64 MaxWholeFile = 0x7FFFF000;

// Little-endian reads over a file image; anything past the end reads as 0.
struct QLEReader {
    const uchar *p;
    qint64 size;
    quint8 u8(qint64 at) const { return at >= 0 && at < size ? p[at] : 0; }
    quint16 u16(qint64 at) const { return quint16(u8(at) | (u8(at + 1) << 8)); }
    quint32 u32(qint64 at) const { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); }
    // Up to `length` bytes from `at`, never past the end.
    QByteArray bytes(qint64 at, qint64 length) const {
        if (at < 0 || at >= size || length <= 0) return QByteArray();
        length = std::min(length, size - at);
        return QByteArray(reinterpret_cast<const char *>(p + at), int(length));
    }
};

// Little-endian fields appended to a block.
struct QLEWriter {
    QByteArray out;
    void u8(quint32 v) { out.append(char(v & 0xFF)); }
    void u16(quint32 v) { u8(v), u8(v >> 8); }
    void u32(quint32 v) { u16(v), u16(v >> 16); }
    void zeros(int n) { out.append(QByteArray(n, '\0')); }
    // `text` cut or filled up with zeros to `size` bytes.
    void field(const QByteArray &text, int size) {
        QByteArray t = text.left(size);
        out.append(t);
        zeros(size - t.size());
    }
};

// Writes all of `bytes` to an open save file; false when it took fewer (a full
// disk, a file size limit). The file's errorString() says why.
bool writeWhole(QKitSaveFile &file, const QByteArray &bytes);
bool writeWhole(QKitSaveFile &file, const char *bytes, qint64 size);
// Brings the buffered bytes to the disk and puts the new file in place of the
// target. On any failure the new file is dropped, the target stays as it was,
// and the result is false with the reason in *why (the failed write's, which the
// file's errorString() no longer holds once the writing is cancelled).
bool commitWhole(QKitSaveFile &file, QString *why = nullptr);

// Writes `bytes` as the whole file at `path` through a save file: either the
// new file is complete or the old one stays. False when it cannot be written,
// with the file and the reason in *why.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *why = nullptr);
// Reads the whole regular file at `path` into `bytes`. False, with `bytes`
// empty, when there is no such file, it is not a regular file (a device or a
// pipe could never end), it cannot be opened or read whole, or it is larger
// than `limit` bytes.
bool readWholeFile(const QString &path, QByteArray &bytes, qint64 limit = MaxWholeFile);

#endif
