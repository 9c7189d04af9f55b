#include "editor/settings/dialogowner.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

namespace {

bool usable(const QWidget *w, const QWidget *except) {
    return w && w != except && w->isVisible() && !w->isMinimized();
}

// The program's main window: the visible main window (the largest, should there be more).
QWidget *mainWindow(const QWidget *except) {
    QWidget *found = nullptr;
    int area = -1;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow *>(w) || !usable(w, except)) continue;
        const int a = w->width() * w->height();
        if (a > area) {
            found = w;
            area = a;
        }
    }
    return found;
}

// The window `w` opened over (its parent's window), null for one without a parent.
QWidget *openedOver(const QWidget *w) {
    return w->parentWidget() ? w->parentWidget()->window() : nullptr;
}

// The modal window in front when it blocks `w` (a window of the program), else null: a window modal
// to the whole program blocks every window but those opened over it, one modal to its window the
// windows it opened over.
QWidget *blockerOf(QWidget *w, const QWidget *except) {
    QWidget *modal = QApplication::activeModalWidget();
    if (!usable(modal, except) || modal == w) return nullptr;
    for (const QWidget *over = openedOver(w); over; over = openedOver(over))
        if (over == modal) return nullptr;
    if (modal->windowModality() == Qt::ApplicationModal) return modal;
    for (const QWidget *over = openedOver(modal); over; over = openedOver(over))
        if (over == w) return modal;
    return nullptr;
}

// The visible window a box opens over, as dialogOwner() says, whether or not it is on the screen yet.
QWidget *visibleOwner(QWidget *asked, const QWidget *except) {
    // the window named, or the nearest visible one it opened over, unless a modal window blocks it
    for (QWidget *w = asked ? asked->window() : nullptr; w; w = openedOver(w))
        if (usable(w, except)) {
            QWidget *blocker = blockerOf(w, except);
            return blocker ? blocker : w;
        }
    QWidget *modal = QApplication::activeModalWidget();
    if (usable(modal, except)) return modal;
    QWidget *active = QApplication::activeWindow();
    if (usable(active, except)) return active;
    return mainWindow(except);
}

// Ends `loop` when `window` comes on the screen.
class ExposeWatch : public QObject {
  public:
    ExposeWatch(QWindow *window, QEventLoop *loop) : window(window), loop(loop) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == window && event->type() == QEvent::Expose && window->isExposed()) loop->quit();
        return QObject::eventFilter(watched, event);
    }

  private:
    QWindow *window;
    QEventLoop *loop;
};

// How long a window shown may take to come on the screen before a box opens over it regardless.
constexpr int onScreenWait = 2000;

// Waits, the user's input held back, until `window` (shown) is on the screen, or the time above
// has passed.
void untilOnScreen(QWidget *window) {
    QWindow *handle = window->windowHandle();
    if (!handle || handle->isExposed()) return;
    QEventLoop loop;
    ExposeWatch watch(handle, &loop);
    QObject::connect(handle, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(onScreenWait, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QWidget *dialogOwner(QWidget *asked, const QWidget *except) {
    QPointer<QWidget> named(asked);
    QPointer<QWidget> owner(visibleOwner(asked, except));
    if (!owner || !owner->windowHandle() || owner->windowHandle()->isExposed()) return owner;
    untilOnScreen(owner);
    // what happened meanwhile may have closed it (or the window named)
    if (owner && usable(owner, except)) return owner;
    return visibleOwner(named, except);
}

void makeModal(QWidget *window, Qt::WindowModality modality) {
    if (!window) return;
    if (window->isWindow() && window->windowType() == Qt::Window)
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog |
                               Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                               Qt::WindowCloseButtonHint);
    window->setWindowModality(modality);
}

void giveOwner(QWidget *window) {
    if (!window || !window->isWindow() || !window->windowHandle()) return;
    // the kinds of window the window system keeps over an owner
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Dialog && type != Qt::Sheet && type != Qt::Tool) return;
    QWidget *owner = dialogOwner(window->parentWidget(), window);
    if (!owner || !owner->windowHandle() ||
        owner->windowHandle() == window->windowHandle()->transientParent())
        return;
    window->windowHandle()->setTransientParent(owner->windowHandle());
}

QString filterSuffix(const QString &filter) {
    static const QRegularExpression firstPattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)(?=[\\s;)]|$)"));
    const QString first = filter.section(QStringLiteral(";;"), 0, 0);
    const QRegularExpressionMatch m = firstPattern.match(first);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &start, const QString &filter,
                        QFileDialog::Options options) {
    QFileDialog dialog(dialogOwner(parent), caption, start, filter);
    dialog.setOptions(dialog.options() | options);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(filterSuffix(filter));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &chosen) { dialog.setDefaultSuffix(filterSuffix(chosen)); });
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

QString askOpenFileName(QWidget *parent, const QString &caption, const QString &start,
                        const QString &filter) {
    return QFileDialog::getOpenFileName(dialogOwner(parent), caption, start, filter);
}

QStringList askOpenFileNames(QWidget *parent, const QString &caption, const QString &start,
                             const QString &filter) {
    return QFileDialog::getOpenFileNames(dialogOwner(parent), caption, start, filter);
}

QString askDirectory(QWidget *parent, const QString &caption, const QString &start) {
    return QFileDialog::getExistingDirectory(dialogOwner(parent), caption, start, QFileDialog::ShowDirsOnly);
}

QColor askColor(QWidget *parent, const QColor &initial, const QString &title,
                QColorDialog::ColorDialogOptions options) {
    return QColorDialog::getColor(initial, dialogOwner(parent), title, options);
}

QString askText(QWidget *parent, const QString &title, const QString &label, bool *ok) {
    return QInputDialog::getText(dialogOwner(parent), title, label, QLineEdit::Normal, QString(), ok);
}
