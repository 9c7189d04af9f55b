#include "editor/model/qarchiveio.h"
#include "editor/settings/shellhelpers.h"

#include <QFile>
#include <QFileInfo>
#include "editor/settings/qkitsavefile.h"

bool writeWhole(QKitSaveFile &file, const QByteArray &bytes) {
    return writeWhole(file, bytes.constData(), bytes.size());
}

// A write the disk cuts short (a full disk, a file size limit) takes what fits and gives no
// reason; the write of the rest fails with it. So the rest is written until everything is, or a
// write takes nothing.
bool writeWhole(QKitSaveFile &file, const char *bytes, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.write(bytes + done, size - done);
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool commitWhole(QKitSaveFile &file, QString *why) {
    // buffered bytes reach the disk here: a full disk shows up as a failed flush, which (as a
    // write cut short) may give no reason; a second flush writes the rest and fails with it
    bool flushed = file.flush() && file.error() == QFileDevice::NoError;
    if (!flushed) {
        file.unsetError();
        flushed = file.flush() && file.error() == QFileDevice::NoError;
    }
    if (!flushed) {
        // the reason is taken before the cancel puts its own in its place
        if (why) *why = file.errorString();
        file.cancelWriting(); // the unfinished file is dropped with the save file
        return false;
    }
    if (file.commit()) return true;
    if (why) *why = file.errorString();
    return false;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *why) {
    QKitSaveFile file(path);
    if (!openSaveFile(file, QIODevice::WriteOnly, why)) return false;
    QString reason;
    if (!writeWhole(file, bytes)) {
        reason = file.errorString();
        file.cancelWriting();
    } else if (commitWhole(file, &reason)) {
        return true;
    }
    if (why) *why = QObject::tr("%1 could not be written: %2").arg(path, reason);
    return false;
}

bool readWholeFile(const QString &path, QByteArray &bytes, qint64 limit) {
    bytes.clear();
    QFile file;
    if (!openKitReadFile(file, path)) return false;
    const qint64 size = file.size();
    if (size < 0 || size > limit || size > MaxWholeFile) return false;
    bytes = file.read(size);
    if (bytes.size() != size) {
        bytes.clear();
        return false;
    }
    return true;
}
