// Driving a program from outside on the test's X display: waiting with a
// deadline, and xdotool.
#ifndef PM3_TESTS_EDITOR_COMMON_XDOTOOL_H
#define PM3_TESTS_EDITOR_COMMON_XDOTOOL_H

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

// True as soon as `condition` holds, false when it still does not after `ms`.
inline bool waitFor(const std::function<bool()> &condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (condition()) return true;
        QThread::msleep(20);
    }
    return condition();
}

// Runs xdotool on the test's X display; its output, or an empty string when it failed.
inline QString xdotool(const QStringList &args, int *exitCode = nullptr) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    const bool ended = p.waitForFinished(20000);
    if (exitCode) *exitCode = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return ended ? QString::fromLocal8Bit(p.readAllStandardOutput()) : QString();
}

#endif
