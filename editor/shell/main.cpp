// pm3, the character editor: makes the application and runs the editor from
// the program's own folder.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "editor/shell/pm3run.h"

// On a display without a session bus (no DBUS_SESSION_BUS_ADDRESS, none in the
// runtime folder), Qt's accessibility bridge and its menu-bar and tray probes
// would have D-Bus start one (dbus-launch --autolaunch) and wait for it, some
// seconds before the window shows. pm3 names the bus where a session's would
// be: absent, so those probes give up at once. A desktop's bus is used as ever.
static void noSessionBusToStart() {
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString bus =
        (runtime.isEmpty() ? QStringLiteral("/run/user/%1").arg(getuid()) : runtime) + QStringLiteral("/bus");
    if (QFileInfo::exists(bus)) return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(bus));
}

int main(int argc, char **argv) {
    noSessionBusToStart();
    QApplication app(argc, argv);
    return runPm3(app, QCoreApplication::applicationDirPath(), QCoreApplication::arguments());
}
