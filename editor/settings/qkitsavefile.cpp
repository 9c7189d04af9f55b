/*
 * Gathers the file access of the editor: output that counts only once committed, reading of files
 * and pictures, markers, scratch files, and the starting of programs and documents. QKitSaveFile
 * passes QIODevice writes to a SafeOutput stream, remembers the first loss, and gives the output
 * up unless commit() is reached without an error. QKitMadeFiles records the folders and files that
 * were made, holding descriptors to them, and its remove() later deletes only what still has the
 * recorded identity or was announced as expected. Most helpers return a plain failure value and
 * put the reason in an optional string.
 */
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
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "engine/support/platform.h"

// `open` tells whether `safe` still has to be committed or discarded; it is independent of the
// QIODevice's own open state, which commit() and close() end first.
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
    // Only the first write failure is kept. unsetError() does not clear it, so commit() still
    // refuses after a caller has reset the error; only the next successful pass through open()
    // does.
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
    // ReadWrite contains ReadOnly and is refused with it; Append is refused too, since the output
    // is written from the start.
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
    // Unbuffered makes QIODevice pass each write straight to writeData(), so the stream's buffer
    // is the only one and flush() has nothing else to empty.
    return QIODevice::open(mode | Unbuffered);
}

qint64 QKitSaveFile::readData(char *, qint64) {
    return -1;
}

qint64 QKitSaveFile::writeData(const char *data, qint64 size) {
    // After one loss nothing more is accepted, as later bytes would land behind a gap.
    if (!out_->open || !lost_.isEmpty()) return -1;
    // Cleared first because a short fwrite() need not set errno; if it is still 0 afterwards, EIO
    // stands in as the reason instead of a stale value.
    errno = 0;
    const size_t put = fwrite(data, 1, size_t(size), out_->safe.file);
    if (put < size_t(size)) {
        fail(QFileDevice::WriteError, QString::fromLocal8Bit(strerror(errno ? errno : EIO)));
        // A partial write reports the bytes that went through; the loss is already recorded, so
        // the next call returns -1.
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
    // Recorded as a write error, which also fills the lost reason: later writes and flushes fail,
    // and commit() drops the output.
    fail(QFileDevice::WriteError, QStringLiteral("Writing canceled by the application"));
}

bool QKitSaveFile::commit() {
    if (!isOpen() || !out_->open) return false;
    QIODevice::close();
    // Any recorded error counts here, also one that did not come from writing, unless unsetError()
    // was called after it.
    if (cancelled_ || !lost_.isEmpty() || error_ != QFileDevice::NoError) {
        drop();
        return false;
    }
    // Cleared before the call so that the destructor does not discard an output already handed to
    // SafeOutput_Commit(), whichever way that ends.
    out_->open = false;
    if (!SafeOutput_Commit(&out_->safe)) {
        fail(QFileDevice::WriteError, QString::fromLocal8Bit(out_->safe.error));
        return false;
    }
    return true;
}

// Closing without commit() gives the output up; a caller that wants the file must call commit()
// instead.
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
    // On success the QFile owns the stream and closes it with itself; on failure it is still ours
    // and is closed below.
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
    // An empty format lets the reader find out the type from the content.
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
    // An explicit format wins over the suffix: "a.png" with the format "bmp" is written as BMP,
    // and without a format as PNG.
    const QByteArray kind = format && format[0] ? QByteArray(format) : QFileInfo(path).suffix().toLatin1();
    if (kind.isEmpty()) return fail(QStringLiteral("no picture format for %1").arg(path));
    if (path.isEmpty()) return fail(QStringLiteral("no file name"));
    QKitSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    QImageWriter writer(&file, kind);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        // Cancelling makes the commit() that follows discard the half-written output. The reason
        // returned is the writer's, not the cancellation text the file now holds.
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
        // Building the string may change errno, so it is put back for callers that look at it
        // after the failure.
        const int e = errno;
        *why = QString::fromLocal8Bit(reason);
        errno = e;
    }
    return fd;
}

// O_NOFOLLOW keeps a symbolic link at the name from being followed, and O_NONBLOCK keeps the open
// from waiting when a FIFO lies there.
int openKitMarker(const QByteArray &path, int flags, int mode) {
    const int fd =
        ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode_t(mode));
    // Non-blocking mode was wanted only for the opening, so it is taken off again. An O_PATH
    // descriptor is left out because fcntl() cannot set status flags on it.
    if (fd >= 0 && !(flags & O_PATH)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool openKitScratchFile(QFile &file, const QString &prefix, QString *name) {
    char made[4096];
    const int fd = Platform_OpenScratchFile(QFile::encodeName(QDir::tempPath()).constData(),
                                            QFile::encodeName(prefix).constData(), made, sizeof made);
    if (fd < 0) return false;
    // With AutoCloseHandle the QFile closes the descriptor later; where it did not take it, it is
    // closed here.
    if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (name) *name = QFile::decodeName(made);
    return true;
}

// On success `kept`, if given, receives the name the file now has; on failure `why`, if given,
// receives the reason. The other one is left untouched.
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

// ------------------------------------------------------------------ QKitMadeFiles

struct QKitMadeFiles::Held {
    // Copied freely as the vector grows, so it does not close its descriptor itself; release()
    // does that once. Folders refer to each other by index, which stays valid while entries are
    // only appended.
    struct Folder {
        QString path;    // as named when it was made or taken, cleaned
        int fd = -1;     // the folder itself, held open
        int parent = -1; // the held folder it was made in (-1: taken by its name)
        QByteArray name; // its name there
        dev_t dev = 0;
        ino_t ino = 0;
        bool made = false;
    };
    struct File {
        QString path;
        int folder = -1; // the held folder it is in (-1: none)
        QByteArray name;
        bool written = false;  // a regular file pm3 wrote, of this identity
        bool expected = false; // a name another program writes for pm3's copy
        dev_t dev = 0;
        ino_t ino = 0;
        // The file written, held (O_PATH) so that its inode is not given to another file made at
        // the name once it is deleted; where it cannot be held, its change time tells them apart.
        int fd = -1;
        struct timespec changed = {};
    };
    std::vector<Folder> folders;
    std::vector<File> files;

    ~Held() { release(); }
    // Closes descriptors and forgets the records; nothing on disk changes.
    void release() {
        for (const File &f : files)
            if (f.fd >= 0) ::close(f.fd);
        for (const Folder &f : folders)
            if (f.fd >= 0) ::close(f.fd);
        folders.clear();
        files.clear();
    }
    int find(const QString &path) const {
        // Compares the text of the paths, so callers pass cleaned ones; two spellings of one
        // folder would count as two.
        for (size_t i = 0; i < folders.size(); ++i)
            if (folders[i].path == path) return int(i);
        return -1;
    }
    // The held folder at path, or the folder there taken as it is named (links on the way and at
    // the name followed: a folder the user named).
    int take(const QString &path, QString *why) {
        const int at = find(path);
        if (at >= 0) return at;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (why) *why = QString::fromLocal8Bit(strerror(errno));
            if (fd >= 0) ::close(fd);
            return -1;
        }
        Folder f;
        f.path = path;
        f.fd = fd;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        // `made` stays false and `parent` -1, so remove() never deletes a folder that was merely
        // taken.
        folders.push_back(f);
        return int(folders.size()) - 1;
    }
    // Holds the folder just made at name in the held folder parent: opened without following a link
    // there and checked to be the one made (the same folder at the name, this user's, empty).
    bool holdMade(int parent, const QString &path, const QByteArray &name, QString *why) {
        const int in = folders[size_t(parent)].fd;
        const int fd = openat(in, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat open, named;
        // Between making and opening, something else could have come to the name. The descriptor
        // and the name must therefore agree on device and inode, and the folder must be empty and
        // owned by the effective user before it may count as made.
        const bool same = fd >= 0 && fstat(fd, &open) == 0 &&
                          fstatat(in, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                          open.st_dev == named.st_dev && open.st_ino == named.st_ino &&
                          open.st_uid == geteuid() && entries(fd).isEmpty();
        if (!same) {
            if (why) *why = QStringLiteral("not the folder made");
            if (fd >= 0) ::close(fd);
            return false;
        }
        Folder f;
        f.path = path;
        f.fd = fd;
        f.parent = parent;
        f.name = name;
        f.dev = open.st_dev;
        f.ino = open.st_ino;
        f.made = true;
        folders.push_back(f);
        return true;
    }
    // What the folder open at fd holds, a folder with "/" after its name, sorted.
    static QStringList entries(int fd) {
        QStringList names;
        // Opened anew through "." because closedir() closes the descriptor it was given and
        // reading moves its position; the caller's `fd` keeps both.
        const int own = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR *d = own >= 0 ? fdopendir(own) : nullptr;
        if (!d) {
            if (own >= 0) ::close(own);
            return names;
        }
        while (struct dirent *entry = readdir(d)) {
            if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
            QString name = QFile::decodeName(entry->d_name);
            struct stat st;
            // Looked at without following links, so a link to a folder is listed as a plain name
            // without "/".
            if (fstatat(dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                name += QLatin1Char('/');
            names << name;
        }
        closedir(d);
        names.sort();
        return names;
    }
    // What is at a name, for the reasons given: "a symbolic link (to ../notes)", "a file", "a folder".
    static QString thing(int folder, const QByteArray &name, const struct stat &st) {
        if (S_ISLNK(st.st_mode)) {
            char to[4096];
            const ssize_t n = readlinkat(folder, name.constData(), to, sizeof to);
            // readlinkat() does not end the text with a zero byte, so the returned length sets its
            // end.
            return n > 0 ? QStringLiteral("a symbolic link (to %1)")
                               .arg(QFile::decodeName(QByteArray(to, int(n))))
                         : QStringLiteral("a symbolic link");
        }
        if (S_ISREG(st.st_mode))
            return st.st_nlink > 1 ? QStringLiteral("a file with %1 names").arg(st.st_nlink)
                                   : QStringLiteral("a file");
        if (S_ISDIR(st.st_mode)) return QStringLiteral("a folder");
        if (S_ISFIFO(st.st_mode)) return QStringLiteral("a FIFO");
        if (S_ISSOCK(st.st_mode)) return QStringLiteral("a socket");
        return QStringLiteral("a device");
    }
    // Where the folder open at fd is now, or empty when it is gone.
    static QString whereNow(int fd) {
        struct stat st;
        // A link count of 0 means that the folder was deleted and only the descriptor keeps it.
        if (fstat(fd, &st) != 0 || st.st_nlink == 0) return QString();
        char at[4096];
        const ssize_t n =
            readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), at, sizeof at);
        return n > 0 ? QFile::decodeName(QByteArray(at, int(n))) : QStringLiteral("another name");
    }
};

QKitMadeFiles::QKitMadeFiles() : d(new Held) {}

// Destruction leaves the noted files and folders on disk; only remove() deletes them.
QKitMadeFiles::~QKitMadeFiles() = default;

bool QKitMadeFiles::makeFolder(const QString &path, QString *why) {
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    const QByteArray name = QFile::encodeName(info.fileName());
    // Refuses a path without a usable last part, such as "/", and one that is held already.
    if (name.isEmpty() || name == "." || name == ".." || d->find(clean) >= 0) {
        if (why) *why = QStringLiteral("File exists");
        return false;
    }
    // For "out/x/y" the parent is "out/x": if makeFolder() made that one before, it is found in
    // the list and stays a made folder; otherwise it is taken as the user's and kept.
    const int parent = d->take(info.path(), why);
    if (parent < 0) return false;
    // Made relative to the held descriptor, so it lands in that very folder even if the path has
    // since come to lead elsewhere.
    if (mkdirat(d->folders[size_t(parent)].fd, name.constData(), 0777) != 0) {
        if (why) *why = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return d->holdMade(parent, clean, name, why);
}

QString QKitMadeFiles::makeTemporaryFolder(const QString &prefix, QString *why) {
    const QString made = makeKitTemporaryFolder(prefix, why);
    if (made.isEmpty()) return QString();
    const QString clean = QDir::cleanPath(made);
    const QFileInfo info(clean);
    const int parent = d->take(info.path(), why);
    if (parent < 0 || !d->holdMade(parent, clean, QFile::encodeName(info.fileName()), why)) return QString();
    return made;
}

bool QKitMadeFiles::holdFolder(const QString &path, QString *why) {
    // Files noted inside such a folder can be removed later, but the folder itself stays.
    return d->take(QDir::cleanPath(path), why) >= 0;
}

void QKitMadeFiles::noteWritten(const QString &path) {
    note(path, false);
}

void QKitMadeFiles::noteExpected(const QString &path) {
    note(path, true);
}

void QKitMadeFiles::note(const QString &path, bool expected) {
    const QString clean = QDir::cleanPath(path);
    // The first note of a path stands; a later one changes neither its kind nor its recorded
    // identity.
    for (const Held::File &f : d->files)
        if (f.path == clean) return;
    Held::File file;
    file.path = clean;
    file.expected = expected;
    // the deepest held folder it is in
    int in = -1;
    for (size_t i = 0; i < d->folders.size(); ++i) {
        const QString &at = d->folders[i].path;
        // The added "/" keeps "/t/a" from matching "/t/ab/c". With both "/t/a" and "/t/a/b" held,
        // "/t/a/b/c.txt" goes to the longer one.
        if (clean.startsWith(at + QLatin1Char('/')) &&
            (in < 0 || at.size() > d->folders[size_t(in)].path.size()))
            in = int(i);
    }
    if (in >= 0) {
        // With "/t/a" held, "/t/a/b/c/d.txt" leaves the parts b, c and d.txt; the loop walks b and
        // c and stops before the file's own name.
        const QStringList parts = clean.mid(d->folders[size_t(in)].path.size() + 1).split(QLatin1Char('/'));
        // the folders on the way, made since inside a held folder, held too
        for (int k = 0; in >= 0 && k + 1 < parts.size(); ++k) {
            const QString sub = d->folders[size_t(in)].path + QLatin1Char('/') + parts.at(k);
            int at = d->find(sub);
            if (at < 0) {
                const QByteArray name = QFile::encodeName(parts.at(k));
                // This reference is good only until the push_back below, which may move the
                // entries; its last use has to come before that.
                const Held::Folder &outer = d->folders[size_t(in)];
                const int fd =
                    openat(outer.fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                struct stat st;
                if (fd < 0 || fstat(fd, &st) != 0) {
                    if (fd >= 0) ::close(fd);
                    // A step that is missing, a link or no folder ends the walk, and the file is
                    // then recorded as being in no held folder.
                    at = -1;
                } else {
                    Held::Folder f;
                    f.path = sub;
                    f.fd = fd;
                    f.parent = in;
                    f.name = name;
                    f.dev = st.st_dev;
                    f.ino = st.st_ino;
                    // A folder found inside a made one counts as made and is removed once empty;
                    // one inside a folder merely taken is kept.
                    f.made = outer.made;
                    d->folders.push_back(f);
                    at = int(d->folders.size()) - 1;
                }
            }
            in = at;
        }
    }
    if (in >= 0) {
        file.folder = in;
        file.name = QFile::encodeName(QFileInfo(clean).fileName());
        const int at = d->folders[size_t(in)].fd;
        struct stat st;
        // The identity is that of the file present now, so a written file must be noted after it
        // was written. An expected one may not exist yet and is not looked at.
        const int fd = expected ? -1 : openat(at, file.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            file.fd = fd;
        } else {
            if (fd >= 0) ::close(fd);
            // Mode 0 marks that nothing was read into `st`, so the test for a regular file below
            // fails.
            if (expected || fstatat(at, file.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) st.st_mode = 0;
        }
        if (!expected && S_ISREG(st.st_mode)) {
            file.written = true;
            file.dev = st.st_dev;
            file.ino = st.st_ino;
            file.changed = st.st_ctim;
        }
    }
    d->files.push_back(file);
}

QStringList QKitMadeFiles::remove() {
    // `left` holds the lines for the caller, `named` the bare paths already accounted for, so that
    // a folder is not reported again for the same content.
    QStringList left;
    QStringList named;
    auto leave = [&](const QString &path, const QString &why) {
        left << path + QStringLiteral(": ") + why;
        named << path;
    };
    for (const Held::File &file : d->files) {
        struct stat st;
        if (file.folder < 0) {
            // written in no folder held: nothing of it is removed by its name
            if (::lstat(QFile::encodeName(file.path).constData(), &st) == 0)
                leave(file.path, QStringLiteral("not in a folder the test made"));
            continue;
        }
        const int in = d->folders[size_t(file.folder)].fd;
        if (fstatat(in, file.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A file that is already gone needs no removal and no mention.
            if (errno != ENOENT) leave(file.path, QString::fromLocal8Bit(strerror(errno)));
            continue;
        }
        // A written file must have the recorded device and inode. While its descriptor is held,
        // that inode number cannot be given to another file; without one, the change time must
        // match to the nanosecond too. An expected file has no recorded identity and passes as a
        // regular file with a single name.
        const bool ours = S_ISREG(st.st_mode) &&
                          (file.written ? st.st_dev == file.dev && st.st_ino == file.ino &&
                                              (file.fd >= 0 || (st.st_ctim.tv_sec == file.changed.tv_sec &&
                                                                st.st_ctim.tv_nsec == file.changed.tv_nsec))
                                        : file.expected && st.st_nlink == 1);
        if (!ours) {
            const QString what = Held::thing(in, file.name, st);
            leave(file.path, file.written ? what + QStringLiteral(" in place of the file the test wrote")
                                          : what + QStringLiteral(" that the test did not write"));
            continue;
        }
        if (unlinkat(in, file.name.constData(), 0) != 0 && errno != ENOENT)
            leave(file.path, QString::fromLocal8Bit(strerror(errno)));
    }
    // the folders made, the deepest first: each was held after the one it is in
    for (size_t i = d->folders.size(); i-- > 0;) {
        const Held::Folder &f = d->folders[i];
        // Passes over folders taken by their name and folders found inside those.
        if (!f.made || f.parent < 0) continue;
        const int in = d->folders[size_t(f.parent)].fd;
        struct stat st;
        const bool there = fstatat(in, f.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (there && S_ISDIR(st.st_mode) && st.st_dev == f.dev && st.st_ino == f.ino) {
            // AT_REMOVEDIR deletes only an empty folder, so whatever was left in it also keeps the
            // folder.
            if (unlinkat(in, f.name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT) continue;
            // Saved because listing the folder may change errno before it is examined.
            const int e = errno;
            const QStringList inside = Held::entries(f.fd);
            if ((e != ENOTEMPTY && e != EEXIST) || inside.isEmpty()) {
                leave(f.path, QString::fromLocal8Bit(strerror(e)));
                continue;
            }
            // a folder that holds only what is named already is said with it
            const bool said = std::all_of(inside.begin(), inside.end(), [&](QString name) {
                // entries() marks folders with a final "/", which the paths in `named` do not
                // have.
                if (name.endsWith(QLatin1Char('/'))) name.chop(1);
                return named.contains(f.path + QLatin1Char('/') + name);
            });
            // Added even when the folder gets no line of its own, so the folder around it, visited
            // later, counts it as accounted for.
            named << f.path;
            if (said) continue;
            const int shown = std::min<int>(inside.size(), 5);
            QString text;
            // Three names read "a, b and c". Seven read "a, b, c, d, e and 2 more": " and " goes
            // before a name only if it is the very last.
            for (int k = 0; k < shown; ++k)
                text += (k == 0                   ? QString()
                         : k + 1 == inside.size() ? QStringLiteral(" and ")
                                                  : QStringLiteral(", ")) +
                        inside.at(k);
            if (inside.size() > shown) text += QStringLiteral(" and %1 more").arg(inside.size() - shown);
            left << f.path + QStringLiteral(": ") + text;
            continue;
        }
        // the name no longer refers to the folder made: nothing is removed by it
        const QString now = Held::whereNow(f.fd);
        // A folder that was deleted has no present path and is passed over silently; one that was
        // moved is reported with its new place and left there.
        if (!there) {
            if (errno != ENOENT)
                leave(f.path, QString::fromLocal8Bit(strerror(errno)));
            else if (!now.isEmpty())
                leave(f.path,
                      QStringLiteral("the folder the test made was moved to %1, where it is left").arg(now));
            continue;
        }
        QString why = Held::thing(in, f.name, st) + QStringLiteral(" in place of the folder the test made");
        if (!now.isEmpty()) why += QStringLiteral(" (which is left at %1)").arg(now);
        leave(f.path, why);
    }
    // Clears the records, so a second call returns an empty list and the object can take new
    // notes.
    d->release();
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
    // Deletes the name only if it still stands for the file open at `fd`; lstat() makes a link put
    // there count as a different file. The descriptor stays open and remains the caller's to
    // close.
    if (fd < 0 || fstat(fd, &open) != 0 || ::lstat(path.constData(), &named) != 0 ||
        open.st_dev != named.st_dev || open.st_ino != named.st_ino)
        return false;
    return ::unlink(path.constData()) == 0;
}

QProcess *makeKitProcess(QObject *parent) {
    return new QProcess(parent);
}

void startKitProgram(QProcess &process, const QString &path, const QStringList &arguments) {
    // An absolute path keeps QProcess from searching PATH: "tool" means the one in the current
    // directory. The arguments go over as a list, so spaces in them need no quoting.
    process.start(QFileInfo(path).absoluteFilePath(), arguments, QIODevice::ReadWrite);
}

bool openKitDocument(const QString &path) {
    // fromLocalFile() takes the whole text as a path, so a name such as "a#1.txt" is not cut at
    // the "#" as it would be in a parsed URL.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool resizeKitScratchFile(QFile &file, qint64 size) {
    // Flushed first, since bytes still buffered would otherwise be written after the cut and
    // lengthen the file again.
    if (!file.isOpen() || !file.flush() || ::ftruncate(file.handle(), off_t(size)) != 0) return false;
    // With the position at 100 and a new size of 40 it moves to 40; left at 100, the next write
    // would leave a gap of zero bytes.
    if (file.pos() > size) file.seek(size);
    return true;
}
