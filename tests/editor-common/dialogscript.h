// Answers the modal dialogs a command is to meet, in order: file dialogs
// with a path (or cancelled), any other dialog by a function, the sprite
// archive version dialog with a version. A dialog nobody expects is rejected
// after ten seconds and fails the test, so no test hangs.
#ifndef PM3_TESTS_EDITOR_COMMON_DIALOGSCRIPT_H
#define PM3_TESTS_EDITOR_COMMON_DIALOGSCRIPT_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <functional>

#include "editor/editors/canvas/spritedialogs.h"
#include "editor/model/qsprites.h"

// The modal dialogs a command is to meet, answered in order. A dialog nobody
// expects is rejected after ten seconds and fails the test, so no test hangs.
class DialogScript : public QObject {
  public:
    using Step = std::function<bool(QWidget *)>; // false: not the dialog this step waits for

    DialogScript() {
        clock.start();
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &DialogScript::poll);
        timer.start();
    }
    ~DialogScript() override {
        EXPECT_TRUE(steps.isEmpty()) << steps.size() << " expected dialogs did not come";
    }

    // A file dialog answered with the path (cancelled for an empty one).
    void file(const QString &path) {
        steps << [this, path](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog) return false;
            captions << dialog->windowTitle();
            if (path.isEmpty()) {
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            } else {
                dialog->selectFile(path);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return true;
        };
    }
    // Any other dialog of type T.
    template <class T> void then(std::function<void(T *)> act) {
        steps << [act](QWidget *w) {
            T *dialog = qobject_cast<T *>(w);
            if (!dialog) return false;
            act(dialog);
            return true;
        };
    }

    // Whether every dialog expected so far came.
    bool finished() const { return steps.isEmpty(); }

    QStringList captions;

  private:
    void poll() {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible() || w == last) {
            clock.restart();
            return;
        }
        if (!steps.isEmpty() && steps.first()(w)) {
            steps.removeFirst();
            last = w;
            clock.restart();
            return;
        }
        // the progress dialog waits beside the others; anything else unexpected is turned down
        if (w->inherits("QProgressDialog")) return;
        if (clock.elapsed() > 10000) {
            ADD_FAILURE() << "unexpected dialog " << w->metaObject()->className() << " \""
                          << w->windowTitle().toStdString() << "\"";
            if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
            clock.restart();
        }
    }

    QList<Step> steps;
    QPointer<QWidget> last;
    QTimer timer;
    QElapsedTimer clock;
};

// Chooses a version in the sprite archive version dialog and accepts it.
inline std::function<void(SaveSpr *)> chooseVersion(quint32 version) {
    return [version](SaveSpr *d) {
        d->choiceOf(version)->setChecked(true);
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    };
}

#endif
