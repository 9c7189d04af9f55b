#include "editor/settings/qkitsavefile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include "engine/support/platform.h"

struct QKitSaveFile::Output {
    SafeOutput safe;
    bool open = false;
};

QKitSaveFile::QKitSaveFile(const QString &name, NameKind kind) : name_(name), kind_(kind), out_(new Output) {}

QKitSaveFile::~QKitSaveFile() {
    drop();
}

void QKitSaveFile::fail(QFileDevice::FileError error, const QString &why) {
    error_ = error;
    setErrorString(why);
    if (error == QFileDevice::WriteError && lost_.isEmpty()) lost_ = why;
}

void QKitSaveFile::drop() {
    if (out_->open) SafeOutput_Discard(&out_->safe);
    out_->open = false;
}

bool QKitSaveFile::open(OpenMode mode) {
    if (isOpen() || out_->open) {
        fail(QFileDevice::OpenError, QStringLiteral("already open"));
        return false;
    }
    if (!(mode & WriteOnly) || (mode & (ReadOnly | Append))) {
        fail(QFileDevice::OpenError, QStringLiteral("opened for writing only"));
        return false;
    }
    unsetError();
    cancelled_ = false;
    lost_.clear();
    const QByteArray path = QFile::encodeName(name_);
    if (!(kind_ == OwnName ? SafeOutput_OpenOwn : SafeOutput_Open)(&out_->safe, path.constData(), "wb")) {
        fail(QFileDevice::OpenError, QString::fromLocal8Bit(out_->safe.error));
        return false;
    }
    out_->open = true;
    return QIODevice::open(mode | Unbuffered);
}

qint64 QKitSaveFile::readData(char *, qint64) {
    return -1;
}

qint64 QKitSaveFile::writeData(const char *data, qint64 size) {
    if (!out_->open || !lost_.isEmpty()) return -1;
    errno = 0;
    const size_t put = fwrite(data, 1, size_t(size), out_->safe.file);
    if (put < size_t(size)) {
        fail(QFileDevice::WriteError, QString::fromLocal8Bit(strerror(errno ? errno : EIO)));
        return put > 0 ? qint64(put) : -1;
    }
    return qint64(put);
}

bool QKitSaveFile::flush() {
    if (!out_->open) return false;
    // bytes lost once stay lost: the reason is given again
    if (!lost_.isEmpty()) {
        fail(QFileDevice::WriteError, lost_);
        return false;
    }
    if (fflush(out_->safe.file) != 0) {
        fail(QFileDevice::WriteError, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

void QKitSaveFile::unsetError() {
    error_ = QFileDevice::NoError;
    setErrorString(QString());
}

void QKitSaveFile::cancelWriting() {
    if (!isOpen()) return;
    cancelled_ = true;
    fail(QFileDevice::WriteError, QStringLiteral("Writing canceled by the application"));
}

bool QKitSaveFile::commit() {
    if (!isOpen() || !out_->open) return false;
    QIODevice::close();
    if (cancelled_ || !lost_.isEmpty() || error_ != QFileDevice::NoError) {
        drop();
        return false;
    }
    out_->open = false;
    if (!SafeOutput_Commit(&out_->safe)) {
        fail(QFileDevice::WriteError, QString::fromLocal8Bit(out_->safe.error));
        return false;
    }
    return true;
}

void QKitSaveFile::close() {
    if (!isOpen()) return;
    QIODevice::close();
    drop();
}

bool openKitReadFile(QFile &file, const QString &path, QString *why) {
    if (file.isOpen()) file.close();
    file.setFileName(path);
    // What the program carries in itself (":/..." resources) is no file of the user's: Qt reads it.
    if (path.startsWith(QLatin1Char(':'))) {
        if (file.open(QIODevice::ReadOnly)) return true;
        if (why) *why = file.errorString();
        return false;
    }
    FILE *f = path.isEmpty() ? nullptr : Platform_FOpen(QFile::encodeName(path).constData(), "rb");
    if (!f) {
        if (why)
            *why = path.isEmpty() ? QStringLiteral("no file name")
                                  : QString::fromLocal8Bit(Platform_FileError());
        return false;
    }
    if (!file.open(f, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (why) *why = file.errorString();
        fclose(f);
        return false;
    }
    return true;
}
