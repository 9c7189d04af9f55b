#include "editor/model/shellservices.h"

#include <QDomDocument>
#include <QIODevice>

// --- prompt ----------------------------------------------------------------

QUserPrompt::~QUserPrompt() = default;

static QUserPrompt *installedPrompt = nullptr;

QUserPrompt *QUserPrompt::current() {
    static QMessageBoxPrompt messageBoxPrompt;
    return installedPrompt ? installedPrompt : &messageBoxPrompt;
}

void QUserPrompt::install(QUserPrompt *prompt) {
    installedPrompt = prompt;
}

QMessageBox::StandardButton QMessageBoxPrompt::ask(QMessageBox::Icon icon, const QString &title,
                                                   const QString &text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool promptYesNo(const QString &title, const QString &text) {
    return QUserPrompt::current()->ask(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::No) == QMessageBox::Yes;
}

void promptCritical(const QString &title, const QString &text) {
    QUserPrompt::current()->ask(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void promptWarning(const QString &title, const QString &text) {
    QUserPrompt::current()->ask(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

// --- XML -------------------------------------------------------------------

bool loadXmlDocument(QDomDocument &doc, QIODevice *device) {
    QString error;
    if (!doc.setContent(device, &error)) {
        promptCritical(QObject::tr("XML"), error);
        return false;
    }
    return true;
}
