// Every window of the editor over the window it belongs to and within its
// screen: a window or dialog about to be shown for the first time is centred
// over its parent's window, then made no larger than the screen's free area leaves room for, and
// placed so that the whole of it, the window manager's title bar and border
// included, lies on that area. Where the window manager's frame is not known
// yet (a window not shown before, no window manager), the room for it is
// `assumedFrame`.
#ifndef PM3_SHELL_WINDOW_SCREENFIT_H
#define PM3_SHELL_WINDOW_SCREENFIT_H

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

// Room for a window manager's title bar and border.
constexpr QMargins assumedFrame(4, 28, 4, 4);

// Fits `window` (a top-level window or dialog) into the free area of its
// screen as said above; menus, tool tips and other popups are left alone, and
// so are maximised and full-screen windows.
void fitToScreen(QWidget *window);

// Places and fits every window as it is shown, once installed on the
// application: a top-level window or dialog that has no place of its own yet
// (nothing having moved it) is centred over the window it opens over, its
// parent's window, or for a dialog without a parent the active window; a
// window with a place (moved by its code, or shown before) keeps it. A window
// that takes another size as it is shown (a message box measures its text
// then) is placed and fitted again for that size, and so is one that comes on
// the screen at another size than it went with, or a box that takes another
// size while it is up and still centred. A box up and centred over its window
// stays so when that window takes another place or size (as one a window
// manager puts in its place late, on a busy machine).
class QScreenFit : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // A window placed as it showed, until it comes on the screen: the window
    // it opens over, the size it went to the screen with, whether it is still
    // being shown (its own show handling still running), and where the window
    // it opens over lay as it went.
    struct Placing {
        QPointer<QWidget> window;
        QPointer<const QWidget> over;
        QSize shownSize;
        bool showing;
        QRect overAt;
    };
    QVector<Placing> placing;
    // A window of a fixed size (a box) that came on the screen centred over
    // `over`, until it is hidden, and where `over` lay when it was seen last.
    struct Centred {
        QPointer<QWidget> window;
        QPointer<const QWidget> over;
        QRect overAt;
    };
    QVector<Centred> onScreen;
    bool refitting = false;
    // Drops the window from those being placed.
    void forget(const QObject *window);
};

#endif
