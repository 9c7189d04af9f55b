// The window every box and dialog of the editor opens over, and the file,
// colour and text questions asked through it (scripts/check-layers refuses
// another way of asking them). A box is given its owner here, so that it is
// centred over the window the user works in (the screen fitter places it) and
// not at the screen's corner: the window the caller names, or, where that one
// is hidden by now (a dialog already accepted) or none was named, the dialog in
// front, the active window, and the main window when no window is active (the
// moment between one dialog closing and the window manager activating the
// window behind it). A window that a modal window blocks (the main window under
// the image editor) gives its place to the modal window in front: a box a
// command of that modal window brings comes over it, not under it. A window
// shown that the window manager has not put on the screen yet (it reports the
// place of the moment: the corner of the frame it is being put into) is waited
// for, the user's input held back, so that a box opened over it at once is
// centred over its real place.
//
// The owner is the window system's too: every dialog shown is made that
// window's own (WM_TRANSIENT_FOR on X), so that a window manager keeps it over
// the window it belongs to, and every modal window is made a dialog of the
// window it blocks, so that it stays over that window.
#ifndef PM3_SETTINGS_DIALOGOWNER_H
#define PM3_SETTINGS_DIALOGOWNER_H

#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

// The visible window a box or dialog opens over, as said above; `asked` is
// the window the caller names (may be null), `except` a window never returned
// (the dialog being placed). Null only when no window of the program shows. Waits (at most two
// seconds) for a window shown to come on the screen, as said above.
QWidget *dialogOwner(QWidget *asked = nullptr, const QWidget *except = nullptr);

// Makes `window` (not shown yet) modal: to the window it opens over (Qt::WindowModal) or to the
// whole program (Qt::ApplicationModal). A window of the main-window kind (the image editor)
// becomes a window of the dialog kind, keeping its title bar's buttons, so that the window system
// knows the window it blocks as its owner (scripts/check-layers refuses another way of making a
// window modal).
void makeModal(QWidget *window, Qt::WindowModality modality);

// Gives `window`, a dialog being shown, its owner for the window system: dialogOwner(its parent),
// so that a window manager keeps it over that window, and over the modal window in front where
// that one blocks its parent. The screen fitter calls it for every window shown.
void giveOwner(QWidget *window);

// The file dialogs, over dialogOwner(parent). A name typed without a suffix
// gets the suffix of the filter chosen (its first pattern, "*.act" of
// "Palette (*.act)"), before the dialog asks whether to replace a file.
// options: QFileDialog's (DontConfirmOverwrite where the caller asks about a file that is there).
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &start, const QString &filter,
                        QFileDialog::Options options = QFileDialog::Options());
QString askOpenFileName(QWidget *parent, const QString &caption, const QString &start, const QString &filter);
QStringList askOpenFileNames(QWidget *parent, const QString &caption, const QString &start,
                             const QString &filter);
QString askDirectory(QWidget *parent, const QString &caption, const QString &start);

// The colour and text questions, over dialogOwner(parent): the colour chosen (invalid when the
// user cancels); the text typed, with *ok false when the user cancels.
QColor askColor(QWidget *parent, const QColor &initial, const QString &title = QString(),
                QColorDialog::ColorDialogOptions options = QColorDialog::ColorDialogOptions());
QString askText(QWidget *parent, const QString &title, const QString &label, bool *ok);

// The suffix a filter's first pattern gives ("sctrl" of "Template (*.sctrl *.txt)"), empty for
// a pattern without one ("*").
QString filterSuffix(const QString &filter);

#endif
