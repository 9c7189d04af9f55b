// Drives modal dialogs in the editor's tests: `whenModal<T>(act)` waits, inside
// the event loop of whatever runs next, until a modal widget of type T is the
// active one, then runs `act` on it once. A dialog that never comes up fails the
// test after ten seconds and the active modal widget is closed, so no test
// waits forever.
#ifndef PM3_TESTS_EDITOR_COMMON_MODALDRIVER_H
#define PM3_TESTS_EDITOR_COMMON_MODALDRIVER_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class ModalDriver : public QObject {
  public:
    ModalDriver(std::function<bool()> act, const char *what) : act(std::move(act)), what(what) {
        clock.start();
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &ModalDriver::poll);
        timer.start();
    }

  private:
    void poll() {
        if (act()) {
            timer.stop();
            deleteLater();
            return;
        }
        if (clock.elapsed() > 10000) {
            timer.stop();
            ADD_FAILURE() << "no modal " << what << " came up";
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dialog->reject();
            deleteLater();
        }
    }

    std::function<bool()> act;
    const char *what;
    QTimer timer;
    QElapsedTimer clock;
};

template <class T> void whenModal(std::function<void(T *)> act) {
    new ModalDriver(
        [act] {
            T *widget = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!widget || !widget->isVisible()) return false;
            act(widget);
            return true;
        },
        T::staticMetaObject.className());
}

#endif
