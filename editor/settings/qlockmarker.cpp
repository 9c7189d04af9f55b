#include "editor/settings/qlockmarker.h"
#include "editor/settings/qkitsavefile.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

namespace {

QString reason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether the open file is still the one the path names.
bool samePlace(int fd, const QByteArray &path) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Opens what lies at the path for looking at it: never through a link, never
// waiting (a FIFO opens at once), and only when it is a regular file. -1 with
// errno set otherwise (ENOENT when nothing is there).
int openExisting(const QByteArray &path) {
    const int fd = openKitMarker(path, O_RDONLY);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

QLockMarker::QLockMarker(const QString &path, int mode) : file(path), mode(mode) {}

QLockMarker::~QLockMarker() {
    release();
}

QLockMarker::Result QLockMarker::take(const QByteArray &content, QString *error) {
    if (fd >= 0) return Taken;
    const QByteArray path = QFile::encodeName(file);
    // Rounds: a marker found stale is removed and made anew, and one that
    // another start has just made (empty and new, not locked yet) is waited for,
    // never taken for stale. Bounded: a second at most.
    for (int round = 0; round < 200; ++round) {
        const int made = openKitMarker(path, O_RDWR | O_CREAT | O_EXCL, mode);
        if (made >= 0) {
            const bool locked = flock(made, LOCK_EX | LOCK_NB) == 0;
            if (!locked && errno != EWOULDBLOCK) {
                // A file system without locks: no marker can be kept there.
                if (error) *error = QStringLiteral("Cannot lock '%1': %2").arg(file, reason());
                removeKitMarker(made, path);
                ::close(made);
                return Failed;
            }
            if (!locked || !samePlace(made, path)) {
                ::close(made);
                continue;
            }
            if (::write(made, content.constData(), size_t(content.size())) < 0) {
                // what it says is only informative; the lock is what counts
            }
            fd = made;
            return Taken;
        }
        if (errno != EEXIST) {
            if (error) *error = QStringLiteral("Cannot create '%1': %2").arg(file, reason());
            return Failed;
        }
        const int old = openExisting(path);
        if (old < 0) {
            if (errno == ENOENT) continue; // removed meanwhile
            if (error)
                *error = errno == EINVAL || errno == ELOOP
                             ? QStringLiteral("'%1' is not a regular file").arg(file)
                             : QStringLiteral("Cannot open '%1': %2").arg(file, reason());
            return Unusable;
        }
        // Just made by another start, which locks it and then says who it is:
        // left alone (not even locked to look) while it is empty and new.
        struct stat st;
        if (fstat(old, &st) == 0 && st.st_size == 0 && std::llabs(qint64(time(nullptr)) - st.st_mtime) < 5) {
            ::close(old);
            ::usleep(5000);
            continue;
        }
        if (flock(old, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            if (!held && error) *error = QStringLiteral("Cannot lock '%1': %2").arg(file, reason());
            ::close(old);
            return held ? Held : Failed;
        }
        // Nobody holds it: left by a process that is gone.
        removeKitMarker(old, path);
        ::close(old);
    }
    return Held;
}

void QLockMarker::release() {
    if (fd < 0) return;
    const QByteArray path = QFile::encodeName(file);
    removeKitMarker(fd, path);
    ::close(fd);
    fd = -1;
}

bool QLockMarker::heldByAnyone() const {
    if (fd >= 0) return true;
    const int old = openExisting(QFile::encodeName(file));
    if (old < 0) return false;
    const bool held = flock(old, LOCK_SH | LOCK_NB) != 0;
    ::close(old);
    return held;
}

QByteArray QLockMarker::content() const {
    const int old = fd >= 0 ? ::dup(fd) : openExisting(QFile::encodeName(file));
    if (old < 0) return QByteArray();
    // A marker says a line or two: the first 4 KB are plenty.
    QByteArray bytes(4096, '\0');
    const ssize_t n = ::pread(old, bytes.data(), size_t(bytes.size()), 0);
    ::close(old);
    bytes.resize(n > 0 ? int(n) : 0);
    return bytes;
}
