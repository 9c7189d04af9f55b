// A lock file that marks its one holder among running processes: it is made
// with exclusive flags and stays locked (flock) for as long as its holder runs,
// and the holder removes it when it lets go. One left by a process that was
// killed is no longer locked: the next taker removes it and makes it anew. One
// that another start has just made and not locked yet (empty, a few seconds
// old) is waited for, never taken for stale, so that of starts that race for
// it exactly one holds it, and the file at the path is its. The path is
// opened without following a link and without waiting, so a link, a FIFO or a
// folder in its place is refused (Unusable), never waited on. The holder writes a line
// or two into it that say who holds it (its process number ...).
#ifndef PM3_SETTINGS_QLOCKMARKER_H
#define PM3_SETTINGS_QLOCKMARKER_H

#include <QByteArray>
#include <QString>

class QLockMarker {
  public:
    // `mode`: the permissions of the file made (before the umask).
    explicit QLockMarker(const QString &path, int mode = 0600);
    ~QLockMarker();
    QLockMarker(const QLockMarker &) = delete;
    QLockMarker &operator=(const QLockMarker &) = delete;

    enum Result {
        Taken, // this object holds the marker now (also when it already did)
        Held,  // a live process holds it
        // Something lies at the path that is no marker this object can use (a
        // folder, a FIFO, a link, a device, a file it cannot open): whether a
        // live process holds the marker cannot be told; `error` says why.
        Unusable,
        Failed, // it could not be made (a folder it cannot write, no locks there); `error` says why
    };
    // Tries to take the marker, writing `content` into it.
    Result take(const QByteArray &content, QString *error = nullptr);
    // Removes the marker and lets it go, when this object holds it.
    void release();

    bool isTaken() const { return fd >= 0; }
    // Whether a live process holds the marker (this one included).
    bool heldByAnyone() const;
    // What its holder wrote into it; empty when there is none or it cannot be read.
    QByteArray content() const;
    QString path() const { return file; }

  private:
    QString file;
    int mode;
    int fd = -1;
};

#endif
