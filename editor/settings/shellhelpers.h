// The helpers the whole editor shares: the user prompt (every question or
// error box goes through it), the reading and writing of the editor's XML
// files, the save-file question, the remembered folders of the file dialogs,
// the connection made exactly once, and a small string function. They hold no
// state of their own beyond the installed prompt.
#ifndef PM3_SETTINGS_SHELLHELPERS_H
#define PM3_SETTINGS_SHELLHELPERS_H

#include <QFlags>
#include <QIODevice>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "editor/settings/dialogowner.h"

class QDomDocument;
class QFile;
class QIODevice;
class QObject;
class QKitSaveFile;
class QWidget;
class QXmlStreamWriter;

// ---------------------------------------------------------------------------
// User prompt. The shell installs the message-box prompt as the default; tests
// install a prompt that answers from a script, so no test ever waits on a modal
// box. Below the shell nothing shows a window of its own.
class QUserPrompt {
  public:
    // The icon of a box (the values of the Qt message box's icons).
    enum Icon { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };
    // The buttons of a box (the values of the Qt message box's standard buttons).
    enum Button {
        NoButton = 0x00000000,
        Ok = 0x00000400,
        Save = 0x00000800,
        Yes = 0x00004000,
        YesToAll = 0x00008000,
        No = 0x00010000,
        NoToAll = 0x00020000,
        Cancel = 0x00400000,
        Discard = 0x00800000
    };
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
    // program. Null restores the built-in one, which shows nothing and answers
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
// Question box about changes not saved, with Save, Discard and Cancel, Save the
// default: true when what the user asked for may go on. Save runs `save`, whose
// answer it gives (a save cancelled or refused keeps the changes: false); Discard
// goes on; Cancel, or a box closed without a choice, does not.
bool promptSaveChanges(const QString &title, const QString &text, const std::function<bool()> &save);
// Warning box listing the files a command could not write, one line each with its
// reason; nothing when the list is empty.
void promptFilesNotWritten(const QString &title, const QStringList &failed);

// ---------------------------------------------------------------------------
// The editor's XML files.
//
// Reading: parses the whole content of an open device, or a string, into the
// document. Text that is not well-formed XML, or whose elements nest deeper
// than MaxXmlDepth, shows one critical box titled "XML" with the file's name
// (when the device is a file), the line, the column and the reason, and gives
// false; that box is the only report of a malformed file, so readers simply
// stop on false. The document type and the root element are the reader's own
// concern.
constexpr int MaxXmlDepth = 256;
bool loadXmlDocument(QDomDocument &doc, QIODevice *device);
bool loadXmlDocument(QDomDocument &doc, const QString &text);

// The editor's own files beside the program (settings, presets, colour sets,
// icon and style sets, language descriptions) and the files the settings name
// are read only when they are regular files (a FIFO would never end, a device
// never stops giving bytes) of at most a bounded size; what is not is refused
// without being opened.
constexpr qint64 MaxXmlFileSize = 16 << 20;
// Opens the file at `path` for reading in `file` when it is a regular file of
// at most `maxSize` bytes. False with the reason in `error`, the file's name
// first; a missing file gives "<file> does not exist".
bool openBoundedFile(QFile &file, const QString &path, qint64 maxSize, QString *error);
// Reads the whole of such a file into `bytes`; false with the reason as above
// (also when the file grew past the limit since it was looked at).
bool readBoundedFile(const QString &path, qint64 maxSize, QByteArray *bytes, QString *error);

// Pictures the settings name (the view's background, the crosshair pictures,
// the engines' icons): a regular file of at most MaxPictureFileSize bytes
// whose picture, when its header tells its size, has at most MaxPicturePixels
// pixels. False with the reason in `error` (when given), the file's name first.
constexpr qint64 MaxPictureFileSize = 32 << 20;
constexpr qint64 MaxPicturePixels = qint64(4096) * 4096;
bool isUsablePicture(const QString &path, QString *error = nullptr);

// The text of a fault in an XML file: the file's name (when there is one), the
// line, the column and the reason.
QString xmlFaultText(const QString &file, int line, int column, const QString &why);

// Reads the editor's own XML file at `path` ("config.xml", "shortcuts.xml", an
// exported configuration, a preset) into the document, as a bounded file
// (above) that must be well-formed XML no deeper than MaxXmlDepth. False with
// the reason in `error` (the file's name first; for malformed text the line
// and the column); `error` is left empty when there is no file at all. Shows
// nothing: the caller says what the failure means.
bool readXmlFile(QDomDocument &doc, const QString &path, QString *error);
// The same, showing every failure but a missing file in the one XML box.
bool loadXmlFile(QDomDocument &doc, const QString &path, QString *error);

// Before a settings file is replaced by the editor's own: the file that lies
// at `path` now is checked with `readable` (what its load takes), and one that
// exists but would not load (damaged, cut short, another root, unreadable, too
// large) is kept aside under a name of its own beside it: "<file>.bad", or
// "<file>.bad-2", "<file>.bad-3" and on when that is taken, so that neither it
// nor a copy kept by an earlier save is ever lost to the file it writes. It is
// checked on disk at the time of the save, so the file kept is always the one
// that is damaged, never one that another pm3 wrote meanwhile. `kept` then
// holds the new name (empty otherwise). False, with the reason in `error`,
// when it could not be moved aside: nothing may be written in its place then.
// What is not a regular file is left alone (the write refuses it).
bool keepUnreadable(const QString &path, const std::function<bool(const QString &path)> &readable,
                    QString *kept, QString *error);

// Writing: writes one XML file of the editor: the document type line
// "<!DOCTYPE docType>", then what `body` writes (the root element and its
// children, attributes in the order written), 4 spaces per level, UTF-8
// without an XML declaration. The file is written beside its old content and
// replaces it only once complete, so a failed write leaves the old file as it
// was. Refuses a path that exists but is not a regular file. On failure
// returns false with the reason in `error` (when given).
bool saveXmlFile(const QString &path, const QString &docType,
                 const std::function<void(QXmlStreamWriter &)> &body, QString *error = nullptr);

// Opens a save file (its name set) for writing a file of the user's: the new
// file is written beside the target and takes its place on commit, as every
// save does, so a file that has other names (hard links) would be split from
// them, the others keeping the old bytes. Such a file is refused, as the
// archive tools refuse it, and nothing is written: false with the reason in
// `why` ("hero/common.cns: it has other names (2 hard links), which would keep
// the old file"); so is anything that is not a regular file. A symbolic link
// stays: the file it names is the target and is checked. The save file's own
// refusals (a write-protected file, a folder that cannot be written) come
// with its reason. True when the file is open.
bool openSaveFile(QKitSaveFile &file, QIODevice::OpenMode mode, QString *why);

// ---------------------------------------------------------------------------
// Remembered folders of the file dialogs, by key: "proj_path" (projects and
// definitions), "spr_path" (sprite archives and images), "pal_path"
// (palettes), "snd_path" (sound archives and sounds), "gif_path" (GIF export).
//
// Stores the folder as the setting named by the key (so it survives in the
// configuration file) and as the map's entry for the key. Callers pass the
// absolute folder of the file the user just chose.
void setPathValue(QMap<QString, QString> &paths, const QString &key, const QString &folder);
// The map's entry for the key; a missing key is added with an empty value.
QString pathValue(QMap<QString, QString> &paths, const QString &key);

// ---------------------------------------------------------------------------
// Makes the connection of `signal` of the sender to `slot` of the receiver
// (both in SIGNAL()/SLOT() form) exist exactly once: an existing one is broken
// first. Returns the result of the connect.
bool reconnect(QObject *sender, const char *signal, QObject *receiver, const char *slot);
// The same for a signal and a slot given as members (&Sender::signal).
template <class Sender, class Signal, class Receiver, class Slot>
bool reconnect(Sender *sender, Signal signal, Receiver *receiver, Slot slot) {
    QObject::disconnect(sender, signal, receiver, slot);
    return bool(QObject::connect(sender, signal, receiver, slot));
}

// A copy of the text with the character (Latin-1) put in front.
QString prependChar(char c, const QString &text);

#endif
