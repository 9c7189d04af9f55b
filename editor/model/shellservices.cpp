/*
 * Routes the model's questions and error boxes to one replaceable prompt and reports XML parse
 * errors through it. The helper functions ask for current() on each call, so a prompt installed
 * later takes effect at once.
 */
#include "editor/model/shellservices.h"

#include <QDomDocument>
#include <QIODevice>

// --- prompt ----------------------------------------------------------------

QUserPrompt::~QUserPrompt() = default;

namespace {
// Without a window nothing can be asked: the answer is that of a box closed
// without a choice.
class QSilentPrompt : public QUserPrompt {
  public:
    Button ask(Icon, const QString &, const QString &, Buttons, Button) override { return NoButton; }
};
QSilentPrompt silentPrompt;
QUserPrompt *installedPrompt = nullptr;
// Starts at the silent prompt and setDefault() never leaves it null, which is why current() needs
// no further check.
QUserPrompt *defaultPrompt = &silentPrompt;
} // namespace

QUserPrompt *QUserPrompt::current() {
    return installedPrompt ? installedPrompt : defaultPrompt;
}

void QUserPrompt::install(QUserPrompt *prompt) {
    installedPrompt = prompt;
}

void QUserPrompt::setDefault(QUserPrompt *prompt) {
    defaultPrompt = prompt ? prompt : &silentPrompt;
}

// Anything but Yes counts as no, including the NoButton of the silent prompt, so an unanswered
// question never confirms.
bool promptYesNo(const QString &title, const QString &text) {
    return QUserPrompt::current()->ask(QUserPrompt::Question, title, text, QUserPrompt::Yes | QUserPrompt::No,
                                       QUserPrompt::No) == QUserPrompt::Yes;
}

void promptCritical(const QString &title, const QString &text) {
    QUserPrompt::current()->ask(QUserPrompt::Critical, title, text, QUserPrompt::Ok, QUserPrompt::Ok);
}

void promptWarning(const QString &title, const QString &text) {
    QUserPrompt::current()->ask(QUserPrompt::Warning, title, text, QUserPrompt::Ok, QUserPrompt::Ok);
}

// --- XML -------------------------------------------------------------------

bool loadXmlDocument(QDomDocument &doc, QIODevice *device) {
    // The parser's message goes into the box; the caller learns only of the failure.
    QString error;
    if (!doc.setContent(device, &error)) {
        promptCritical(QObject::tr("XML"), error);
        return false;
    }
    return true;
}
