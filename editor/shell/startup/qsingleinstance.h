// The editor's single-instance marker and its hand-off file.
//
// Both live in a folder of the user's own: $XDG_RUNTIME_DIR/pm3 when the
// runtime folder is set, else "pm3-<uid>" in the temporary folder; the folder
// is made with mode 0700 and refused when it is a link or belongs to another
// user. The marker file "Pelmora3.lock" (a QLockMarker) is created with
// exclusive flags and stays locked (flock) as long as the first instance runs:
// a marker left by a process that is gone is unlocked, so it is recognised as
// stale, removed and created anew. The hand-off file "open.pm3" holds one path per line (local
// 8-bit encoding, line feed); writers append whole records under the file's
// lock, and the reader reads and empties it under the same lock, so a record
// appended meanwhile is never lost. A start that waits for the running
// instance to take its record holds a shared lock on "open.pm3.wait"; a new
// first instance empties the hand-off file only when no start waits, so a
// record whose writer still waits is never discarded.
#pragma once

#include <QString>
#include <QStringList>

#include "editor/settings/qlockmarker.h"

class QSingleInstance {
  public:
    // `folder` empty: the user's runtime folder described above.
    explicit QSingleInstance(const QString &folder = QString());
    ~QSingleInstance();
    QSingleInstance(const QSingleInstance &) = delete;
    QSingleInstance &operator=(const QSingleInstance &) = delete;

    // Tries to become the first instance; true when this process now holds
    // the marker (also after removing a stale one). False when another live
    // process holds it or the folder cannot be used; `error` then says why
    // when the folder is the cause.
    bool acquire(QString *error = nullptr);
    bool isFirst() const { return marker.isTaken(); }
    // Whether a live process holds the marker (this one included).
    bool heldByAnyone() const;

    QString folder() const { return dir; }
    QString markerPath() const { return marker.path(); }
    QString handoffPath() const { return dir + "/open.pm3"; }

    // Appends one record to the hand-off file; false (with the reason) when
    // the file cannot be written.
    bool handOff(const QString &path, QString *error = nullptr) const;
    // Reads every record of the hand-off file and empties it, under its lock.
    // Empty lines are dropped. A missing file gives an empty list.
    QStringList takePending() const;
    // Makes the hand-off file when it is missing (so that it can be watched)
    // and empties it, unless a start waits for its record to be taken (the
    // first instance does this at start-up).
    void clearPending() const;
    // Whether a record of `path` waits in the hand-off file.
    bool isPending(const QString &path) const;
    // Removes the first record of `path` from the hand-off file: true when it
    // was still there (nobody took it), false when it was taken meanwhile.
    bool withdraw(const QString &path) const;

    // Marks this process as waiting for its record to be taken, until
    // endWait() or the end of the object.
    void beginWait();
    void endWait();
    QString waitPath() const { return dir + "/open.pm3.wait"; }

  private:
    bool prepareFolder(QString *error) const;
    QString dir;
    QLockMarker marker;
    int waitFd = -1;
};
