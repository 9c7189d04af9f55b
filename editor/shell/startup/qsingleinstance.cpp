#include "qsingleinstance.h"

#include "editor/settings/qkitsavefile.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString userFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return QString::fromLocal8Bit(runtime) + "/pm3";
    return QDir::tempPath() + QString("/pm3-%1").arg(getuid());
}

QString reason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Opens the hand-off file for `flags` and takes its lock; -1 on failure, with the reason in *why.
// The file is pm3's own: only a regular file of one name is opened, never through a link and never
// waiting on what is there, so that a file of the user's put at its name (with a second name
// elsewhere) is never emptied or written.
int openLocked(const QString &path, int flags, QString *why = nullptr) {
    QString reason;
    const int fd = openKitOwnFile(path, flags, 0600, &reason);
    if (fd < 0) {
        if (why) *why = reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : reason;
        return -1;
    }
    if (flock(fd, LOCK_EX) != 0) {
        if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

// The whole content of an open file, from its start.
QByteArray readWhole(int fd) {
    QByteArray all;
    char buf[4096];
    if (::lseek(fd, 0, SEEK_SET) != 0) return all;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        all.append(buf, int(n));
    }
    return all;
}

} // namespace

QSingleInstance::QSingleInstance(const QString &folder)
    : dir(folder.isEmpty() ? userFolder() : folder), marker(dir + "/Pelmora3.lock") {}

QSingleInstance::~QSingleInstance() {
    endWait();
}

bool QSingleInstance::prepareFolder(QString *error) const {
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = QString("Cannot make the folder '%1': %2").arg(dir, reason());
        return false;
    }
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        if (error) *error = QString("The folder '%1' is not a folder of this user").arg(dir);
        return false;
    }
    return true;
}

bool QSingleInstance::acquire(QString *error) {
    if (marker.isTaken()) return true;
    if (!prepareFolder(error)) return false;
    return marker.take(QByteArray::number(qint64(getpid())) + "\n", error) == QLockMarker::Taken;
}

bool QSingleInstance::heldByAnyone() const {
    return marker.heldByAnyone();
}

bool QSingleInstance::handOff(const QString &path, QString *error) const {
    if (!prepareFolder(error)) return false;
    QString why;
    const int fd = openLocked(handoffPath(), O_WRONLY | O_APPEND | O_CREAT, &why);
    if (fd < 0) {
        if (error) *error = QString("Cannot write '%1': %2").arg(handoffPath(), why);
        return false;
    }
    const QByteArray record = path.toLocal8Bit() + '\n';
    const bool ok = ::write(fd, record.constData(), size_t(record.size())) == record.size();
    if (!ok && error) *error = QString("Cannot write '%1': %2").arg(handoffPath(), reason());
    ::close(fd); // releases the lock
    return ok;
}

QStringList QSingleInstance::takePending() const {
    const int fd = openLocked(handoffPath(), O_RDWR);
    if (fd < 0) return {};
    const QByteArray all = readWhole(fd);
    if (!all.isEmpty() && ftruncate(fd, 0) != 0) {
        // an unemptied file only repeats its records on the next read
    }
    ::close(fd);
    QStringList paths;
    for (const QByteArray &line : all.split('\n'))
        if (!line.isEmpty()) paths << QString::fromLocal8Bit(line);
    return paths;
}

void QSingleInstance::clearPending() const {
    if (!prepareFolder(nullptr)) return;
    const int fd = openLocked(handoffPath(), O_RDWR | O_CREAT);
    if (fd < 0) return;
    // A start that waits holds the wait file's shared lock: its record stays.
    bool waiting = false;
    const int wait = openKitOwnFile(waitPath(), O_RDONLY, 0);
    if (wait >= 0) {
        waiting = flock(wait, LOCK_EX | LOCK_NB) != 0;
        ::close(wait);
    }
    if (!waiting && ftruncate(fd, 0) != 0) {
        // records left in place are only opened once more
    }
    ::close(fd);
}

bool QSingleInstance::isPending(const QString &path) const {
    const int fd = openLocked(handoffPath(), O_RDONLY);
    if (fd < 0) return false;
    const QByteArray all = readWhole(fd);
    ::close(fd);
    return all.split('\n').contains(path.toLocal8Bit());
}

bool QSingleInstance::withdraw(const QString &path) const {
    const int fd = openLocked(handoffPath(), O_RDWR);
    if (fd < 0) return false;
    QList<QByteArray> lines = readWhole(fd).split('\n');
    const bool found = lines.removeOne(path.toLocal8Bit());
    if (found) {
        const QByteArray rest = lines.join('\n');
        if (ftruncate(fd, 0) != 0 || ::pwrite(fd, rest.constData(), size_t(rest.size()), 0) != rest.size()) {
            // the record may stay behind: the running instance then opens it too
        }
    }
    ::close(fd);
    return found;
}

void QSingleInstance::beginWait() {
    if (waitFd >= 0 || !prepareFolder(nullptr)) return;
    waitFd = openKitOwnFile(waitPath(), O_RDWR | O_CREAT, 0600);
    if (waitFd >= 0 && flock(waitFd, LOCK_SH) != 0) {
        ::close(waitFd);
        waitFd = -1;
    }
}

void QSingleInstance::endWait() {
    if (waitFd < 0) return;
    ::close(waitFd);
    waitFd = -1;
}
