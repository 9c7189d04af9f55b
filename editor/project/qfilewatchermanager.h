// The one file watcher of the editor: documents register their files, and when
// a file changes on disk the other documents that show it are offered a reload.
// A document's own write is passed over through its ignoreNextChange flag.
// One save can reach the watcher as several notifications (truncate, write,
// rename); the notifications of a path are gathered until the path has been
// quiet for a moment and then handled once.
#ifndef PM3_PROJECT_QFILEWATCHERMANAGER_H
#define PM3_PROJECT_QFILEWATCHERMANAGER_H

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>

class QFileWatchObject;

class QFileWatcherManager : public QObject {
    Q_OBJECT
  public:
    // The first manager made becomes the global one (the shell makes it).
    explicit QFileWatcherManager(QObject *parent = nullptr);
    ~QFileWatcherManager() override;

    // The global manager; null when none was made.
    static QFileWatcherManager *instance();

    // Watches the object's file (nothing for an empty file name).
    void addFile(QFileWatchObject *object);
    // Stops watching the object's file.
    void removeFile(QFileWatchObject *object);

    // The path the object is watched under; empty when it is not watched.
    QString watchedPath(const QFileWatchObject *object) const;
    QStringList files() const { return watcher.files(); }
    // The underlying watcher, whose raw notifications the manager gathers.
    const QFileSystemWatcher &fileWatcher() const { return watcher; }

    // How long a path must stay quiet before its change is handled, in ms.
    static constexpr int defaultSettleDelay = 150;
    int settleDelay() const { return settleTimer.interval(); }
    // A longer quiet time, for writers known to pause between their pieces.
    void setSettleDelay(int ms) { settleTimer.setInterval(ms); }

  private slots:
    void fileChanged(const QString &path);
    void handlePending();

  private:
    bool watches(const QString &path) const;
    void handleChange(const QString &path);

    QFileSystemWatcher watcher;
    QList<QPair<QFileWatchObject *, QString>> watched;
    QStringList pending;   // changed paths not handled yet, in order of arrival
    QTimer settleTimer;    // restarted by every notification
    bool handling = false; // a question is open
};

#endif
