// The message-box prompt: the user prompt of the program, a modal QMessageBox
// over the window the user works in (dialogOwner) for every question or error
// box the documents show.
#ifndef PM3_SHELL_QMESSAGEBOXPROMPT_H
#define PM3_SHELL_QMESSAGEBOXPROMPT_H

#include "editor/settings/shellhelpers.h"

class QMessageBoxPrompt : public QUserPrompt {
  public:
    Button ask(Icon icon, const QString &title, const QString &text, Buttons buttons,
               Button defaultButton) override;
};

#endif
