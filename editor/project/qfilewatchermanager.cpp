#include "editor/project/qfilewatchermanager.h"

#include <QFileInfo>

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

void QFileWatcherManager::addFile(QFileWatchObject *object) {
    const QString path = object->fileName();
    if (path.isEmpty()) return;
    removeFile(object);
    watched.append(qMakePair(object, path));
    if (!watcher.files().contains(path)) watcher.addPath(path);
}

void QFileWatcherManager::removeFile(QFileWatchObject *object) {
    for (int i = watched.size() - 1; i >= 0; --i) {
        if (watched.at(i).first != object) continue;
        const QString path = watched.takeAt(i).second;
        if (!watches(path)) watcher.removePath(path);
    }
}

QString QFileWatcherManager::watchedPath(const QFileWatchObject *object) const {
    for (const auto &w : watched)
        if (w.first == object) return w.second;
    return QString();
}

void QFileWatcherManager::fileChanged(const QString &path) {
    // A file replaced by a new one (a save through a temporary file) drops out
    // of the watcher: watch the new file under the same path.
    if (watches(path) && QFileInfo::exists(path) && !watcher.files().contains(path)) watcher.addPath(path);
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
    QList<QFileWatchObject *> others;
    for (const auto &w : qAsConst(watched)) {
        if (w.second != path) continue;
        // Only this path's documents: another document's own save is still
        // on its way and must be passed over when its notification comes.
        // An own save is passed over whether the watcher is on or not: one
        // made while it was off must not swallow the first change from
        // outside once it is on.
        if (w.first->ignoreNextChange)
            w.first->ignoreNextChange = false;
        else
            others.append(w.first);
    }
    if (!tarkoModel()->value(QStringLiteral("enable_file_watcher")).toBool()) return;
    if (!QFileInfo::exists(path)) return; // deleted or moved away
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
