// The few services of the editor's shell that the document model needs: the
// user prompt (every question or error box a model operation shows goes through
// it) and the shared XML loader. The full shell builds on these.
#ifndef PM3_MODEL_SHELLSERVICES_H
#define PM3_MODEL_SHELLSERVICES_H

#include <QMessageBox>
#include <QString>

class QDomDocument;
class QIODevice;

// ---------------------------------------------------------------------------
// User prompt. The default shows a QMessageBox; tests install a prompt that
// answers from a script, so no test ever waits on a modal box.
class QUserPrompt {
  public:
    virtual ~QUserPrompt();
    // Shows one message box and returns the button chosen. `buttons` are the
    // buttons offered, `defaultButton` the one preselected (NoButton: none).
    virtual QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) = 0;

    // The prompt in use; never null (the message-box prompt unless one is installed).
    static QUserPrompt *current();
    // Installs a prompt (not owned); null restores the message-box prompt.
    static void install(QUserPrompt *prompt);
};

// The message-box prompt: a modal QMessageBox without parent.
class QMessageBoxPrompt : public QUserPrompt {
  public:
    QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) override;
};

// Question box with Yes and No, No the default: true only for Yes.
bool promptYesNo(const QString &title, const QString &text);
// Critical box with one OK button.
void promptCritical(const QString &title, const QString &text);
// Warning box with one OK button.
void promptWarning(const QString &title, const QString &text);

// ---------------------------------------------------------------------------
// Reads an XML document from an open device. Text that is not well-formed XML
// shows a critical box titled "XML" with the parser's message and gives false.
bool loadXmlDocument(QDomDocument &doc, QIODevice *device);

#endif
