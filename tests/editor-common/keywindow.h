// Waits until a window is the one the keyboard goes to, before a test presses its shortcuts.
#ifndef PM3_TESTS_EDITOR_COMMON_KEYWINDOW_H
#define PM3_TESTS_EDITOR_COMMON_KEYWINDOW_H

#include <QApplication>
#include <QTest>
#include <QWidget>

// Asks for `w`'s window to be activated and waits until it is the application's active window:
// the window whose shortcuts answer a key. QTest::qWaitForWindowActive does not tell that for a
// window that has an owner (an editor over the main window, a box): it counts such a window as
// active while its owner is, so a key pressed then goes to the owner's shortcuts, or to none.
// A window manager activates a window in its own time (seconds on a busy machine); the wait
// ends as soon as the window is active.
inline bool waitUntilKeysGoTo(QWidget *w, int timeoutMs = 30000) {
    QWidget *window = w->window();
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, timeoutMs);
}

#endif
