// A user prompt for the editor's tests: it records every box and answers from a
// script, so no test waits on a modal box.
#ifndef PM3_TESTS_EDITOR_COMMON_SCRIPTEDPROMPT_H
#define PM3_TESTS_EDITOR_COMMON_SCRIPTEDPROMPT_H

#include <QList>
#include <QString>

#include "editor/settings/shellhelpers.h"

// A prompt that records every box and answers from a queue (No when empty).
class ScriptedPrompt : public QUserPrompt {
  public:
    struct Box {
        QUserPrompt::Icon icon;
        QString title;
        QString text;
        QUserPrompt::Buttons buttons;
        QUserPrompt::Button defaultButton;
    };
    ScriptedPrompt() { QUserPrompt::install(this); }
    ~ScriptedPrompt() override { QUserPrompt::install(nullptr); }
    QUserPrompt::Button ask(QUserPrompt::Icon icon, const QString &title, const QString &text,
                            QUserPrompt::Buttons buttons, QUserPrompt::Button defaultButton) override {
        boxes.append(Box{icon, title, text, buttons, defaultButton});
        return answers.isEmpty() ? QUserPrompt::No : answers.takeFirst();
    }
    QList<QUserPrompt::Button> answers;
    QList<Box> boxes;
};

#endif
