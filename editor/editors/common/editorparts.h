// Small helpers shared by the resource editors' files: named widgets for forms built in code, the
// range of group and index numbers, the window and task-bar button of the frame, the settings
// store's values and the filter of the palette file dialogs.
#ifndef PM3_EDITORS_COMMON_EDITORPARTS_H
#define PM3_EDITORS_COMMON_EDITORPARTS_H

#include <QLabel>
#include <QLatin1String>
#include <QMainWindow>
#include <QString>
#include <QVariant>

#include "editor/frame/qinterface.h"
#include "editor/settings/qtarkomodel.h"
#include "editor/widgets/qinterfacecontrol.h"

// Gives the widget its object name (the name the forms' tests and style sheets find it by) and
// returns it, for building a form in one expression.
template <class W> W *named(W *widget, const char *name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

inline QLabel *label(QWidget *parent, const char *name, const QString &text = QString()) {
    return named(new QLabel(text, parent), name);
}

// Group and index numbers of sprites, sounds and palettes.
inline const QInterfaceControlWidgetBase::SpinBoxRange numberRange{.minimum = 0, .maximum = 65535};

// The frame's window (the parent of the editors' dialogs) and its task-bar button, or null
// without a frame.
inline QWidget *mainWindow() {
    QInterface *frame = QInterface::instance();
    return frame ? frame->window() : nullptr;
}
inline QWin7Taskbar *taskbar() {
    QInterface *frame = QInterface::instance();
    return frame ? frame->taskbarButton() : nullptr;
}

// A value of the settings store (added when missing).
inline QVariant &setting(const char *key) {
    return tarkoModel()->settings[QString::fromLatin1(key)];
}

// The filter of the palette file dialogs.
inline QString paletteFilter() {
    return QInterface::uiText(337) +
           QStringLiteral(" (*.act *.pcx *.png *.bmp *.pal *.aco *.ase *.txt);;"
                          "Adobe Color Table (*.act);;Personal Computer eXchange (*.pcx);;"
                          "Portable Network Graphic (*.png);;Bitmap (*.bmp);;RIFF / Jasc Palette (*.pal);;"
                          "Adobe Color Swatch (*.aco);;Adobe Swatch Exchange (*.ase);;"
                          "Corel Painter Swatches (*.txt)");
}

#endif
