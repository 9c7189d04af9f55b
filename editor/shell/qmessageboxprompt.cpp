/*
 * Shows a question or error as a QMessageBox and returns the button chosen, converting between the
 * prompt's enums and Qt's by plain casts that the compile-time checks keep valid.
 */
#include "editor/shell/qmessageboxprompt.h"

#include <QMessageBox>

#include "editor/settings/dialogowner.h"

// The prompt's values are the message box's own, so they pass unchanged.
static_assert(int(QUserPrompt::NoIcon) == int(QMessageBox::NoIcon), "icon values");
static_assert(int(QUserPrompt::Information) == int(QMessageBox::Information), "icon values");
static_assert(int(QUserPrompt::Warning) == int(QMessageBox::Warning), "icon values");
static_assert(int(QUserPrompt::Critical) == int(QMessageBox::Critical), "icon values");
static_assert(int(QUserPrompt::Question) == int(QMessageBox::Question), "icon values");
// Buttons are cast as a whole set of bits, so a button added to the prompt needs its own check
// here, or a differing value could show or report the wrong one.
static_assert(int(QUserPrompt::NoButton) == int(QMessageBox::NoButton), "button values");
static_assert(int(QUserPrompt::Ok) == int(QMessageBox::Ok), "button values");
static_assert(int(QUserPrompt::Yes) == int(QMessageBox::Yes), "button values");
static_assert(int(QUserPrompt::No) == int(QMessageBox::No), "button values");
static_assert(int(QUserPrompt::YesToAll) == int(QMessageBox::YesToAll), "button values");
static_assert(int(QUserPrompt::NoToAll) == int(QMessageBox::NoToAll), "button values");
static_assert(int(QUserPrompt::Discard) == int(QMessageBox::Discard), "button values");
static_assert(int(QUserPrompt::Save) == int(QMessageBox::Save), "button values");
static_assert(int(QUserPrompt::Cancel) == int(QMessageBox::Cancel), "button values");

QUserPrompt::Button QMessageBoxPrompt::ask(Icon icon, const QString &title, const QString &text,
                                           Buttons buttons, Button defaultButton) {
    QMessageBox box(QMessageBox::Icon(icon), title, text, QMessageBox::StandardButtons(QFlag(int(buttons))),
                    dialogOwner());
    // With NoButton no default is set, and QMessageBox picks one itself from the buttons shown.
    if (defaultButton != NoButton) box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    // exec() blocks in a nested event loop, so timers and other events still run before the answer
    // returns.
    return Button(box.exec());
}
