#include "editor/shell/window/screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "editor/settings/dialogowner.h"

namespace {

// The frame the window manager gives `window`: its own once it has one, else
// the one of the window it opens over, and never less than assumed.
QMargins frameOf(const QWidget *window) {
    QMargins frame;
    if (const QWindow *own = window->windowHandle()) frame = own->frameMargins();
    if (frame.isNull() && window->parentWidget())
        if (const QWindow *over = window->parentWidget()->window()->windowHandle())
            frame = over->frameMargins();
    return QMargins(qMax(frame.left(), assumedFrame.left()), qMax(frame.top(), assumedFrame.top()),
                    qMax(frame.right(), assumedFrame.right()), qMax(frame.bottom(), assumedFrame.bottom()));
}

QScreen *screenOf(const QWidget *window) {
    if (QScreen *s = QGuiApplication::screenAt(window->geometry().center())) return s;
    if (window->parentWidget())
        if (QScreen *s = QGuiApplication::screenAt(window->parentWidget()->window()->geometry().center()))
            return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

void fitToScreen(QWidget *window) {
    if (!window || !window->isWindow()) return;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet && type != Qt::Tool) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QScreen *screen = screenOf(window);
    if (!screen) return;
    const QMargins frame = frameOf(window);
    // The area the window itself (without its frame) may take.
    const QRect room = screen->availableGeometry().marginsRemoved(frame);
    if (room.isEmpty()) return;
    QRect placed = window->geometry();
    placed.setSize(placed.size().boundedTo(room.size()).expandedTo(window->minimumSize()));
    if (placed.right() > room.right()) placed.moveRight(room.right());
    if (placed.bottom() > room.bottom()) placed.moveBottom(room.bottom());
    // the title bar comes first: a window larger than the room keeps its top in sight
    if (placed.left() < room.left()) placed.moveLeft(room.left());
    if (placed.top() < room.top()) placed.moveTop(room.top());
    if (placed != window->geometry()) window->setGeometry(placed);
}

namespace {

// The window `window` opens over, when it is one placed over another: a
// window or dialog not maximised, minimised or full screen, and not a box
// without a parent (the screen's own window).
const QWidget *placedOver(QWidget *window) {
    if (!window || !window->isWindow()) return nullptr;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet && type != Qt::Tool) return nullptr;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return nullptr;
    // a box without a parent opens over the window the user works in
    if (!window->parentWidget() && type == Qt::Window) return nullptr;
    return dialogOwner(window->parentWidget(), window);
}

void centreOver(QWidget *window, const QWidget *over) {
    QRect placed(QPoint(), window->size());
    placed.moveCenter(over->geometry().center());
    window->move(placed.topLeft());
}

// centreOver for a window on the screen: the window manager's frame is left
// out of the place asked for, as Qt asks a framed window's place with its
// frame; then fitted to the screen.
void recentre(QWidget *window, const QWidget *over) {
    QRect placed(QPoint(), window->size());
    placed.moveCenter(over->geometry().center());
    window->move(placed.topLeft() - (window->geometry().topLeft() - window->pos()));
    fitToScreen(window);
}

} // namespace

void QScreenFit::forget(const QObject *window) {
    // (and any window gone meanwhile)
    placing.erase(std::remove_if(placing.begin(), placing.end(),
                                 [window](const Placing &p) { return !p.window || p.window == window; }),
                  placing.end());
}

bool QScreenFit::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Expose) {
        // A window placed as it showed that came on the screen at another
        // size than it had then (a window manager framed it, and its layout
        // took another size meanwhile), or whose window lies elsewhere than
        // it did then, is centred again, now that the window manager has put
        // it (and the window it opens over) where they stay.
        for (const Placing &p : QVector<Placing>(placing)) {
            if (!p.window || p.window->windowHandle() != watched || !p.window->windowHandle()->isExposed())
                continue;
            if (p.over && (p.window->size() != p.shownSize || p.over->geometry() != p.overAt))
                recentre(p.window, p.over);
            forget(p.window);
            // a box sizes itself (the user cannot): kept centred while it is up
            if (p.over && p.window->minimumSize() == p.window->maximumSize())
                onScreen.append({p.window, p.over, p.over->geometry()});
        }
        return QObject::eventFilter(watched, event);
    }
    if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
        return QObject::eventFilter(watched, event);
    auto *window = static_cast<QWidget *>(watched);
    // The window under a box up and centred over it takes another place or size:
    // the box goes with it (a window manager may put a window that has just come
    // on the screen where it stays only after a box has come up over it).
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && !refitting) {
        for (Centred &c : onScreen) {
            if (c.over != window || !c.window || c.overAt == window->geometry()) continue;
            const QPoint away = c.window->geometry().center() - c.overAt.center();
            c.overAt = window->geometry();
            if (qAbs(away.x()) > 1 || qAbs(away.y()) > 1) continue;
            refitting = true;
            recentre(c.window, window);
            refitting = false;
        }
    }
    switch (event->type()) {
    case QEvent::Show:
        // owned before it goes to the screen, where the window system reads its owner
        if (!event->spontaneous()) giveOwner(window);
        // placed before it is fitted: a window first shown has no place of its own yet
        if (!event->spontaneous() && !window->testAttribute(Qt::WA_Moved)) {
            if (const QWidget *over = placedOver(window)) {
                centreOver(window, over);
                placing.append({window, over, QSize(), true, QRect()});
            }
        }
        fitToScreen(window);
        break;
    case QEvent::Resize:
        // A window that takes its size as it shows (a message box measures
        // its text then, and narrows to wrap a long one) is centred again for
        // that size before it goes on the screen.
        for (const Placing &p : QVector<Placing>(placing)) {
            if (p.window != window || !p.showing || !p.over || refitting) continue;
            refitting = true;
            centreOver(window, p.over);
            fitToScreen(window);
            refitting = false;
        }
        // A box on the screen that takes another size (its text changed, or
        // its layout measured late on a busy machine) keeps its middle over
        // its window, unless it has been moved away from there.
        for (const Centred &c : QVector<Centred>(onScreen)) {
            if (c.window != window || !c.over || refitting) continue;
            const QSize was = static_cast<QResizeEvent *>(event)->oldSize();
            if (!was.isValid() || was == window->size()) continue;
            const QPoint away =
                QRect(window->geometry().topLeft(), was).center() - c.over->geometry().center();
            if (qAbs(away.x()) > 1 || qAbs(away.y()) > 1) continue;
            refitting = true;
            recentre(window, c.over);
            refitting = false;
        }
        break;
    case QEvent::ShowToParent:
        // on its way to the screen: the size it goes with
        for (Placing &p : placing)
            if (p.window == window) {
                p.showing = false;
                p.shownSize = window->size();
                p.overAt = p.over ? p.over->geometry() : QRect();
            }
        break;
    case QEvent::Hide:
        forget(window);
        onScreen.erase(std::remove_if(onScreen.begin(), onScreen.end(),
                                      [window](const Centred &c) { return !c.window || c.window == window; }),
                       onScreen.end());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
