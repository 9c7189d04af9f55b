#include "editor/settings/dialogowner.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QRegularExpression>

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

} // namespace

QWidget *dialogOwner(QWidget *asked, const QWidget *except) {
    // the window named, or the nearest visible one it opened over
    for (QWidget *w = asked ? asked->window() : nullptr; w;
         w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (usable(w, except)) return w;
    QWidget *modal = QApplication::activeModalWidget();
    if (usable(modal, except)) return modal;
    QWidget *active = QApplication::activeWindow();
    if (usable(active, except)) return active;
    return mainWindow(except);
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
