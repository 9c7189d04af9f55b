// The run of pm3 that main() makes: the program folder holds the shipped data
// and "config.xml"; `args` are the command line, the program's name first.
#ifndef PM3_SHELL_PM3RUN_H
#define PM3_SHELL_PM3RUN_H

#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class MainWindow;

// Runs the editor until its main window closes and gives the exit code.
// `shown`, when set, is called once the main window is shown, before the
// event loop starts.
int runPm3(QApplication &app, const QString &folder, const QStringList &args,
           const std::function<void(MainWindow &)> &shown = {});

#endif
