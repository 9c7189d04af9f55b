// The few services of the editor's shell that the document model needs: the
// user prompt (every question or error box a model operation shows goes through
// it) and the shared XML loader. The full shell builds on these.
#ifndef PM3_MODEL_SHELLSERVICES_H
#define PM3_MODEL_SHELLSERVICES_H

#include <QFlags>
#include <QString>

class QDomDocument;
class QIODevice;

// ---------------------------------------------------------------------------
// User prompt. The shell installs the message-box prompt as the default; tests
// install a prompt that answers from a script, so no test ever waits on a modal
// box. The model itself shows no window.
class QUserPrompt {
  public:
    // The icon of a box (the values of the Qt message box's icons).
    enum Icon { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };
    // The buttons of a box (the values of the Qt message box's standard buttons).
    enum Button { NoButton = 0x00000000, Ok = 0x00000400, Yes = 0x00004000, No = 0x00010000 };
    Q_DECLARE_FLAGS(Buttons, Button)

    virtual ~QUserPrompt();
    // Shows one message box and returns the button chosen. `buttons` are the
    // buttons offered, `defaultButton` the one preselected (NoButton: none).
    virtual Button ask(Icon icon, const QString &title, const QString &text, Buttons buttons,
                       Button defaultButton) = 0;

    // The prompt in use; never null: the installed one, else the default one.
    static QUserPrompt *current();
    // Installs a prompt (not owned); null restores the default prompt.
    static void install(QUserPrompt *prompt);
    // Sets the default prompt (not owned): the shell's message-box prompt in the
    // program. Null restores the model's own, which shows nothing and answers
    // NoButton, as a box closed without a choice.
    static void setDefault(QUserPrompt *prompt);
};
Q_DECLARE_OPERATORS_FOR_FLAGS(QUserPrompt::Buttons)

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
