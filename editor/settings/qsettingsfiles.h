// Who writes the settings files of a program folder ("config.xml",
// "shortcuts.xml", "history.xml"): one running pm3 at a time, the one that
// holds the folder's lock file "settings.lock" (a QLockMarker that says its
// process, user and machine). Any other pm3 over the same folder (a second
// window of the same user, another user's, one whose hand-off went unanswered)
// reads the settings but never writes them, and says so when its window
// shows. So does every pm3 over a folder where something that is no lock file
// lies in the lock's place (a folder, a FIFO, a link): none of them can tell
// whether another writes. When no lock can be made at all (a folder the user
// cannot write), the window writes as usual, and its saves say why they failed.
//
// The saves of the settings files at closing time also note here what failed,
// so that the window shows every failure in one box with what the user can do.
#ifndef PM3_SETTINGS_QSETTINGSFILES_H
#define PM3_SETTINGS_QSETTINGSFILES_H

#include <QString>
#include <QStringList>

#include "editor/settings/qlockmarker.h"

class QSettingsFiles {
  public:
    // The settings of `folder`; the first one made is the running program's.
    explicit QSettingsFiles(const QString &folder);
    ~QSettingsFiles();
    QSettingsFiles(const QSettingsFiles &) = delete;
    QSettingsFiles &operator=(const QSettingsFiles &) = delete;

    // The running program's, null when none was made (then settings are written).
    static QSettingsFiles *instance();

    // Takes the folder's lock; true when this process writes the settings.
    bool claim();
    bool writes() const { return writer; }
    // Why this process leaves the settings alone, for the box at start-up;
    // empty when it writes them.
    QString notice() const { return why; }
    // Why the lock could not be made or used (empty when it was taken, or
    // another pm3 holds it).
    QString lockError() const { return lockWhy; }
    QString folder() const { return dir; }

    // Whether the running program writes its settings files: true without a
    // running program's QSettingsFiles.
    static bool mayWrite();

    // A settings file that could not be saved, with the reason.
    static void noteFailedSave(const QString &why);
    // The failures noted since the last call, which forgets them.
    static QStringList takeFailedSaves();
    // The text of the box that reports them: the failures, what was lost and
    // what the user can do.
    static QString failedSavesText(const QString &folder, const QStringList &failures);

  private:
    QString dir;
    QLockMarker lock;
    bool writer = true;
    QString why;
    QString lockWhy;
};

#endif
