#include "editor/project/qfilewatchermanager.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "editor/settings/shellhelpers.h"
#include "editor/project/qtextelement.h"
#include "editor/settings/qtarkomodel.h"

namespace {
QFileWatcherManager *globalManager = nullptr;
}

QFileWatcherManager::QFileWatcherManager(QObject *parent) : QObject(parent) {
    if (!globalManager) globalManager = this;
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &QFileWatcherManager::fileChanged);
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(defaultSettleDelay);
    connect(&settleTimer, &QTimer::timeout, this, &QFileWatcherManager::handlePending);
}

QFileWatcherManager::~QFileWatcherManager() {
    if (globalManager == this) globalManager = nullptr;
}

QFileWatcherManager *QFileWatcherManager::instance() {
    return globalManager;
}

bool QFileWatcherManager::watches(const QString &path) const {
    for (const auto &w : watched)
        if (w.second == path) return true;
    return false;
}

QByteArray QFileWatcherManager::identity(const QString &path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QByteArray();
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) +
           '.' + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' +
           QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

// The device and inode part of an identity.
static QByteArray fileOf(const QByteArray &identity) {
    const int second = identity.indexOf(':', identity.indexOf(':') + 1);
    return second < 0 ? identity : identity.left(second);
}

void QFileWatcherManager::arm(const QString &path) {
    const QByteArray file = fileOf(identity(path));
    if (file.isEmpty()) return;
    if (watcher.files().contains(path)) {
        if (armed.value(path) == file) return;
        watcher.removePath(path);
    }
    watcher.addPath(path);
    armed[path] = file;
}

void QFileWatcherManager::addFile(QFileWatchObject *object) {
    const QString path = object->fileName();
    if (path.isEmpty()) return;
    removeFile(object);
    watched.append(qMakePair(object, path));
    arm(path);
    known[path] = identity(path);
}

void QFileWatcherManager::ownWrite(QFileWatchObject *object) {
    const QString path = watchedPath(object);
    if (path.isEmpty()) return;
    known[path] = identity(path);
}

void QFileWatcherManager::removeFile(QFileWatchObject *object) {
    for (int i = watched.size() - 1; i >= 0; --i) {
        if (watched.at(i).first != object) continue;
        const QString path = watched.takeAt(i).second;
        if (!watches(path)) {
            watcher.removePath(path);
            armed.remove(path);
            known.remove(path);
        }
    }
}

QString QFileWatcherManager::watchedPath(const QFileWatchObject *object) const {
    for (const auto &w : watched)
        if (w.first == object) return w.second;
    return QString();
}

void QFileWatcherManager::fileChanged(const QString &path) {
    // A file replaced by a new one (a save through a temporary file) is no longer the one watched
    // (the watch may have dropped out or stay on the old file): watch the new file under the path.
    if (watches(path)) arm(path);
    if (!pending.contains(path)) pending.append(path);
    settleTimer.start();
}

void QFileWatcherManager::handlePending() {
    // Notifications that arrive while a question is open wait for its answer.
    if (handling) {
        settleTimer.start();
        return;
    }
    handling = true;
    while (!pending.isEmpty())
        handleChange(pending.takeFirst());
    handling = false;
}

void QFileWatcherManager::handleChange(const QString &path) {
    if (watches(path)) arm(path);
    // Only this path's documents: another document's own save is still on its way and is passed
    // over when its notification comes.
    QList<QFileWatchObject *> others;
    for (const auto &w : qAsConst(watched)) {
        if (w.second != path) continue;
        w.first->ignoreNextChange = false;
        others.append(w.first);
    }
    const QByteArray now = identity(path);
    if (now.isEmpty()) return; // deleted or moved away
    // as the documents' own write left it, or as last asked about: nothing new from outside
    if (known.value(path) == now) return;
    known[path] = now;
    if (!tarkoModel()->value(QStringLiteral("enable_file_watcher")).toBool()) return;
    if (others.isEmpty() ||
        !promptYesNo(tr("File modified"),
                     tr("The file '%1' has been modified. Do you want to reload all other instances of this "
                        "file now?")
                         .arg(path)))
        return;
    for (QFileWatchObject *o : qAsConst(others))
        if (watchedPath(o) == path) o->reload(path);
}

#include "moc_qfilewatchermanager.cpp"
