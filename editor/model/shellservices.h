// The few services of the editor's shell and settings store that the document
// model needs: the user prompt (every question or error box a model operation
// shows goes through it), the settings values, the code-page helpers and the
// shared XML loader. The full shell and settings store build on these.
#ifndef PM3_MODEL_SHELLSERVICES_H
#define PM3_MODEL_SHELLSERVICES_H

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>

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
// Settings store: the global map of setting names to values. Reading a name
// that is not in the map inserts an invalid value under it (integer 0, false).
class QTarkoModel {
  public:
    QTarkoModel();
    // Restores the defaults ("undo_limit" 64, "cache_type" 0, "cache_compression" true).
    void setDefaults();
    QVariant value(const QString &name);
    void setValue(const QString &name, const QVariant &value);
    bool contains(const QString &name) const { return values.contains(name); }

    QMap<QString, QVariant> values;
};

// The one global settings store, created on first use.
QTarkoModel *tarkoModel();

// ---------------------------------------------------------------------------
// Code pages. Index 0 is the system code page; index i > 0 is entry i - 1 of
// the editor's codec list.
QStringList codecList();
int codecIndex(const char *name);
QString codecName(int index);
QByteArray encodeText(const QString &text, int index);
// Detects the character set of `bytes` and decodes them with it; falls back on
// the codec of `hint` (0 when beyond the list), then on the locale's codec.
// `used`, when given, receives the index of the codec used.
QString decodeText(const QByteArray &bytes, int hint, int *used = nullptr);

// ---------------------------------------------------------------------------
// One entry of a colour set.
struct QColorsetColor {
    QColor color;
    bool bold = false;
    bool italic = false;
};

// ---------------------------------------------------------------------------
// Reads an XML document from an open device. Text that is not well-formed XML
// shows a critical box titled "XML" with the parser's message and gives false.
bool loadXmlDocument(QDomDocument &doc, QIODevice *device);

#endif
