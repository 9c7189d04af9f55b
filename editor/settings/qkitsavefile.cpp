#include "editor/settings/qkitsavefile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

QImage readKitImage(const QString &path, const char *format, QString *why) {
    QFile file;
    QString reason;
    if (!openKitReadFile(file, path, &reason)) {
        if (why) *why = reason;
        return QImage();
    }
    QImageReader reader(&file, format ? QByteArray(format) : QByteArray());
    const QImage image = reader.read();
    if (image.isNull() && why) *why = reader.errorString();
    return image;
}

QPixmap readKitPixmap(const QString &path) {
    return QPixmap::fromImage(readKitImage(path));
}

QIcon readKitIcon(const QString &path) {
    const QPixmap picture = readKitPixmap(path);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

bool writeKitImage(const QImage &image, const QString &path, const char *format, int quality, QString *why) {
    auto fail = [why](const QString &reason) {
        if (why) *why = reason;
        return false;
    };
    const QByteArray kind = format && format[0] ? QByteArray(format) : QFileInfo(path).suffix().toLatin1();
    if (kind.isEmpty()) return fail(QStringLiteral("no picture format for %1").arg(path));
    if (path.isEmpty()) return fail(QStringLiteral("no file name"));
    QKitSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    QImageWriter writer(&file, kind);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        file.cancelWriting();
        file.commit();
        return fail(writer.errorString());
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

int openKitOwnFile(const QString &path, int flags, int mode, QString *why) {
    char reason[512];
    const int fd = Platform_OpenOwnFile(QFile::encodeName(path).constData(), flags, unsigned(mode), reason,
                                        sizeof reason);
    if (fd < 0 && why) {
        const int e = errno;
        *why = QString::fromLocal8Bit(reason);
        errno = e;
    }
    return fd;
}

int openKitMarker(const QByteArray &path, int flags, int mode) {
    const int fd =
        ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode_t(mode));
    if (fd >= 0 && !(flags & O_PATH)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool openKitScratchFile(QFile &file, const QString &prefix, QString *name) {
    char made[4096];
    const int fd = Platform_OpenScratchFile(QFile::encodeName(QDir::tempPath()).constData(),
                                            QFile::encodeName(prefix).constData(), made, sizeof made);
    if (fd < 0) return false;
    if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (name) *name = QFile::decodeName(made);
    return true;
}

bool keepKitFileAside(const QString &path, const QString &suffix, QString *kept, QString *why) {
    char name[4096 + 64], reason[512];
    if (!Platform_KeepAside(QFile::encodeName(path).constData(), QFile::encodeName(suffix).constData(), name,
                            sizeof name, reason, sizeof reason)) {
        if (why) *why = QString::fromLocal8Bit(reason);
        return false;
    }
    if (kept) *kept = QFile::decodeName(name);
    return true;
}

bool removeKitFile(const QString &path, QString *why) {
    char reason[512];
    if (Platform_RemoveFile(QFile::encodeName(path).constData(), reason, sizeof reason)) return true;
    if (why) *why = QString::fromLocal8Bit(reason);
    return false;
}

QStringList removeKitMade(const QStringList &files, const QStringList &folders) {
    QStringList left;
    for (const QString &file : files) {
        QString why;
        if (!removeKitFile(file, &why)) left << file + QStringLiteral(": ") + why;
    }
    // the deepest first: a folder holds the ones inside it
    QStringList order;
    for (const QString &folder : folders) {
        QString clean = folder;
        while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
            clean.chop(1);
        if (!clean.isEmpty() && !order.contains(clean)) order << clean;
    }
    std::stable_sort(order.begin(), order.end(), [](const QString &a, const QString &b) {
        return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
    });
    QStringList leftFolders;
    for (const QString &folder : qAsConst(order)) {
        char held[1024];
        if (Platform_RemoveFolder(QFile::encodeName(folder).constData(), held, sizeof held)) continue;
        leftFolders << folder;
        // a folder that holds only folders named already as left is said with them
        const QStringList inside =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const bool said =
            !inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [&](const QString &name) {
                return leftFolders.contains(folder + QLatin1Char('/') + name);
            });
        if (!said) left << folder + QStringLiteral(": ") + QString::fromLocal8Bit(held);
    }
    return left;
}

QString makeKitTemporaryFolder(const QString &prefix, QString *why) {
    char made[4096];
    if (!Platform_MakeTemporaryFolder(QFile::encodeName(QDir::tempPath()).constData(),
                                      QFile::encodeName(prefix).constData(), made, sizeof made)) {
        if (why) *why = QString::fromLocal8Bit(strerror(errno));
        return QString();
    }
    return QFile::decodeName(made);
}

bool removeKitMarker(int fd, const QByteArray &path) {
    struct stat open, named;
    if (fd < 0 || fstat(fd, &open) != 0 || ::lstat(path.constData(), &named) != 0 ||
        open.st_dev != named.st_dev || open.st_ino != named.st_ino)
        return false;
    return ::unlink(path.constData()) == 0;
}

QProcess *makeKitProcess(QObject *parent) {
    return new QProcess(parent);
}

void startKitProgram(QProcess &process, const QString &path, const QStringList &arguments) {
    process.start(QFileInfo(path).absoluteFilePath(), arguments, QIODevice::ReadWrite);
}

bool openKitDocument(const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool resizeKitScratchFile(QFile &file, qint64 size) {
    if (!file.isOpen() || !file.flush() || ::ftruncate(file.handle(), off_t(size)) != 0) return false;
    if (file.pos() > size) file.seek(size);
    return true;
}
