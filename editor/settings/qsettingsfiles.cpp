#include "editor/settings/qsettingsfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QSettingsFiles *running = nullptr;
QStringList failedSaves;

QString filesText(const char *text) {
    return QCoreApplication::translate("QSettingsFiles", text);
}

QString userName() {
    const QByteArray user = qgetenv("USER");
    return user.isEmpty() ? QStringLiteral("uid %1").arg(getuid()) : QString::fromLocal8Bit(user);
}

// What lies at a lock's place that is no lock file, as the end of a sentence
// about it ("is a folder").
QString whatLiesAt(const QString &path, const QString &error) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return filesText("is a folder");
        if (S_ISFIFO(st.st_mode)) return filesText("is a FIFO");
        if (S_ISLNK(st.st_mode)) return filesText("is a symbolic link");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return filesText("is a device");
        if (S_ISSOCK(st.st_mode)) return filesText("is a socket");
    }
    return filesText("cannot be opened (%1)").arg(error);
}

} // namespace

QSettingsFiles::QSettingsFiles(const QString &folder)
    // Readable by every user, so that another user's pm3 can tell who holds it.
    : dir(folder), lock(folder + QStringLiteral("/settings.lock"), 0644) {
    if (!running) running = this;
}

QSettingsFiles::~QSettingsFiles() {
    if (running == this) running = nullptr;
}

QSettingsFiles *QSettingsFiles::instance() {
    return running;
}

bool QSettingsFiles::claim() {
    why.clear();
    lockWhy.clear();
    // Process, user and machine, one per line: what another pm3 names.
    const QByteArray holder = QByteArray::number(qint64(getpid())) + '\n' + userName().toLocal8Bit() + '\n' +
                              QSysInfo::machineHostName().toLocal8Bit() + '\n';
    QString error;
    switch (lock.take(holder, &error)) {
    case QLockMarker::Taken:
        writer = true;
        break;
    case QLockMarker::Failed:
        // No lock at all (a folder this user cannot write): the saves at closing
        // time try, and say why they failed.
        writer = true;
        lockWhy = error;
        break;
    case QLockMarker::Unusable:
        // Something that is no lock file lies in its place (a folder, a FIFO, a
        // link): whether another pm3 writes the settings cannot be told, so no
        // window writes them until it is gone.
        writer = false;
        lockWhy = error;
        why = filesText("The settings lock %1 %2, not a lock file pm3 can use, so pm3 cannot tell "
                        "whether another pm3 is using the settings of %3. This window reads them but does "
                        "not save them: the options, shortcuts, recent files and window layout you change "
                        "here are not kept. Remove %1 (pm3 makes its lock itself), then start pm3 again.")
                  .arg(QDir::toNativeSeparators(lock.path()), whatLiesAt(lock.path(), error),
                       QDir::toNativeSeparators(dir));
        break;
    case QLockMarker::Held: {
        writer = false;
        const QList<QByteArray> lines = lock.content().split('\n');
        const QString pid = QString::fromLocal8Bit(lines.value(0)).trimmed();
        const QString user = QString::fromLocal8Bit(lines.value(1)).trimmed();
        const QString host = QString::fromLocal8Bit(lines.value(2)).trimmed();
        static const QRegularExpression number(QStringLiteral("^\\d+$"));
        const QString other = number.match(pid).hasMatch() && !user.isEmpty()
                                  ? filesText("Another pm3 (process %1 of %2 on %3)").arg(pid, user, host)
                                  : filesText("Another pm3");
        why = filesText("%1 is using the settings of %2. This window reads them but does not save "
                        "them: the options, shortcuts, recent files and window layout you change here are "
                        "not kept. Change settings in the other window, or close every pm3 and start one.")
                  .arg(other, QDir::toNativeSeparators(dir));
        break;
    }
    }
    return writer;
}

bool QSettingsFiles::mayWrite() {
    return !running || running->writer;
}

void QSettingsFiles::noteFailedSave(const QString &why) {
    failedSaves << why;
}

QStringList QSettingsFiles::takeFailedSaves() {
    QStringList taken;
    taken.swap(failedSaves);
    return taken;
}

QString QSettingsFiles::failedSavesText(const QString &folder, const QStringList &failures) {
    return filesText(
               "pm3 could not save its settings:\n\n%1\n\nThe options, shortcuts, recent files and window "
               "layout changed in this session are lost. To keep them next time, make sure pm3 can write "
               "these files: the folder %2 writable for your user (or pm3 run from a folder you can write "
               "to), each of them a regular file, and room on its disk.")
        .arg(failures.join(QLatin1Char('\n')), QDir::toNativeSeparators(folder));
}
