// pm3, the character editor: makes the application and runs the editor from
// the program's own folder.
#include <QApplication>
#include <QCoreApplication>

#include "editor/shell/pm3run.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    return runPm3(app, QCoreApplication::applicationDirPath(), QCoreApplication::arguments());
}
