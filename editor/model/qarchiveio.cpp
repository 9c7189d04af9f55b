#include "editor/model/qarchiveio.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool writeWhole(QSaveFile &file, const QByteArray &bytes) {
    return writeWhole(file, bytes.constData(), bytes.size());
}

bool writeWhole(QSaveFile &file, const char *bytes, qint64 size) {
    return file.write(bytes, size) == size;
}

bool commitWhole(QSaveFile &file) {
    // buffered bytes reach the disk here: a full disk shows up as a failed flush
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting(); // the unfinished file is dropped with the save file
        return false;
    }
    return file.commit();
}

bool writeWholeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!writeWhole(file, bytes)) {
        file.cancelWriting();
        return false;
    }
    return commitWhole(file);
}

bool readWholeFile(const QString &path, QByteArray &bytes, qint64 limit) {
    bytes.clear();
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (size < 0 || size > limit || size > MaxWholeFile) return false;
    bytes = file.read(size);
    if (bytes.size() != size) {
        bytes.clear();
        return false;
    }
    return true;
}
