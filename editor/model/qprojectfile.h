// Document bases: QProjectFile ties a document to its project, gives it a file
// kind and its message list, opens, saves and reloads it the same way whatever
// its kind, and tells its changes by one signal; QOrganizableObject is the list
// model whose rows the organizer panel reorders and deletes. What the editor
// knows of a kind of document is the record the kind registers
// (registerProjectFileKind): the project, the definition, the message list and
// the window ask every kind the same questions through it.
#ifndef PM3_MODEL_QPROJECTFILE_H
#define PM3_MODEL_QPROJECTFILE_H

#include <QAbstractListModel>
#include <QFlags>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <list>

#include "editor/model/qmessages.h"

class QProject;
class QProjectFile;
struct QRGBPal;

// Kinds of project; single bits so that a set of kinds is a mask.
enum class QProjectType : quint32 { Character = 1, Storyboard = 2, Stage = 4, Font = 8 };
// A set of kinds of project (an editor's: the kinds in which it is available).
Q_DECLARE_FLAGS(QProjectTypes, QProjectType)
Q_DECLARE_OPERATORS_FOR_FLAGS(QProjectTypes)
// Every kind of project.
constexpr QProjectTypes AllProjectTypes =
    QProjectType::Character | QProjectType::Storyboard | QProjectType::Stage | QProjectType::Font;

// The id of a kind of document within a project, which is also the key of the
// document editor that edits it and the file kind of its messages. The kinds
// the kit ships keep the ids named here; a kind registered elsewhere brings an
// id of its own (any value that no kind has and that is neither 6, which marks
// the script runner's message list, nor None, no document and no editor).
enum class QProjectFileType : quint32 {
    DefFile = 0,
    SffFile = 1,
    AirFile = 2,
    CmdFile = 3,
    StateFile = 4,
    SndFile = 5,
    None = 8
};

// A key of a definition that names the file of a kind of document: in the
// section `section`, the key `key` (every key that starts so with `prefix`),
// in any letter case.
struct QDefinitionKey {
    const char *section;
    const char *key;
    bool prefix;
};

// The project a new document is made for (its owner), with what the project's
// archives are made with: the kind of cache that keeps their data and whether
// it compresses it.
struct QProjectFileOwner {
    QProject *project;
    int cacheType;
    bool compression;
};

// What the editor asks of a kind of document: one record per kind, which the
// kind's own code fills, every member by its name, and registers.
struct QProjectFileKind {
    QProjectFileType type;
    // The suffix of its files, without the dot: the one a name the project
    // makes up for it ends in, and by which a file handed to the editor on
    // its own is known to be of this kind (in any letter case).
    const char *suffix;
    // The filter of its file questions.
    const char *filter;
    // The caption of its save question: the UI text of this id, or when the
    // id is 0 the text `caption`, translated in the interface's context.
    unsigned captionText;
    const char *caption;
    // The project's own file, the definition: opening it opens a project,
    // saving it under a new name saves the whole project, and a name typed for
    // it without a suffix gets its suffix.
    bool isProject;
    // A character's own file: the other kinds of project keep none, so that
    // their saves, backups and copies leave it out.
    bool characterOnly;
    // A project holds any number of documents of this kind, one made for each
    // of its files; of the other kinds it holds one each, made with the
    // project. The project keeps one such list, the state files'.
    bool many;
    // It is written in a version, asked before its name when it is saved
    // under a new name (the sprite archive).
    bool versioned;
    // A file of this kind opened on its own leaves the document's name as it
    // was, so that the next save asks for one (and for the version to write).
    bool openedKeepsName;
    // A new, empty document of this kind for the owner's project, which owns it.
    QProjectFile *(*make)(const QProjectFileOwner &owner);
    // The id of the switch action of the document editor that edits it
    // ("editor_def" ...): the editors' registry makes that editor for the
    // kind. Null for a kind no editor edits.
    const char *editor;
    // The keys of a definition that name its file: the definition's list of
    // files keeps one name for the kind (the last key that gives one), or
    // every name without repeats for a kind of many. The list ends at the
    // first key without a section.
    QDefinitionKey keys[5];
    // Its place when a project loads, backs up and copies the files its
    // definition names once (from 1 up); 0 for the kinds taken apart, the
    // definition itself and the state files.
    int namedOnce;
    // What a document of the kind is, as the project's messages name it
    // ("the sound archive"), translated in the context "QProject".
    const char *what;
    // What it is in the window's question before a project with changes is
    // closed ("sprites"), translated in the context "QInterface".
    const char *listedAs;
    // A message of a document of the kind as the project's message list shows
    // it, with the prefix that tells the document and the place
    // ("SFF(3): ..."); `documentIndex` is the document's among those of its
    // kind. Null shows the message's text alone.
    QString (*messageText)(const QMessage &message, int documentIndex);
    // The text document the kind's document is made over, which the project
    // makes right after its own file (its problem list shows that text's
    // problems there), keeps beside the kind's document and deletes right
    // after it: the animation model's text. Null for a kind made over nothing.
    QProjectFile *(*makeText)(const QProjectFileOwner &owner);
    // A test copy of a project whose definition names its files from
    // elsewhere than its own folder (a stage's) writes the document of a kind
    // every project keeps beside the copy's definition, under the copy's name
    // with the kind's suffix, and makes each "<copyKey> = ..." of the copy's
    // definition name it there ("spr"). Null: such a copy writes the document
    // under the name the definition gives it.
    const char *copyKey;
};

// The registered kinds, in the order of their ids: the order in which a
// project makes, lists and saves its documents and the interface registers
// their editors.
class QProjectFileKinds {
  public:
    using const_iterator = std::list<QProjectFileKind>::const_iterator;
    const_iterator begin() const;
    const_iterator end() const;
};
QProjectFileKinds projectFileKinds();

// Adds a kind to the registry. False, with nothing added, when its id is
// reserved (6, None) or taken, when another kind has its suffix (in any letter
// case), when it has no suffix or no factory, or when it is a kind of many
// documents other than the state files. A record stays where it is
// until its kind is withdrawn: the pointers the registry answers stay valid.
bool registerProjectFileKind(const QProjectFileKind &kind);
// Withdraws a kind registered before (a kind whose code goes away), once no
// project holds a document of it.
void unregisterProjectFileKind(QProjectFileType type);
// The record of a kind; null for an id no kind has (the script runner's 6).
const QProjectFileKind *projectFileKind(QProjectFileType type);
// The record of a document's kind: every document of a project is made with
// one of the registry's.
const QProjectFileKind &projectFileKind(const QProjectFile *document);
// The kind whose files have that suffix, in any letter case; null when none has.
const QProjectFileKind *projectFileKindOfSuffix(const QString &suffix);

// What a change of a document touched; one change tells one of them (Items
// with or without ItemCount).
enum class QProjectFileChange : quint32 {
    // What the document holds, or whether it is modified, or its file: an
    // edit, an undo, a load, a save, a new name. Outside a batch only: a batch
    // of changes tells them once, as it ends.
    Contents = 1,
    // The items a text document reads from its lines (the commands, the
    // animations) were read again after an edit, once an edit block closed ...
    Items = 2,
    // ... and some were added or removed: a list of them is to be made again.
    ItemCount = 4,
    // The outline of a text document was made again (a while after its last
    // edit, or at once after a load): what it holds is settled, and checked.
    Outline = 8,
};
Q_DECLARE_FLAGS(QProjectFileChanges, QProjectFileChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(QProjectFileChanges)

// The one signal by which a document tells its changes.
class QProjectFileNotifier : public QObject {
    Q_OBJECT
  signals:
    void changed(QProjectFileChanges what);
};

class QProjectFile {
  public:
    // Builds the embedded message list with `type`; when `project` is not null the
    // list registers in the project's message list (see projectMessageListResolver).
    QProjectFile(QProject *project, QProjectFileType type);

    // Asked right before the document is written in archive version `version`
    // (0 for documents without versions). False cancels that document's save.
    virtual bool canSave(quint32 version);
    // Asked before unsaved changes are thrown away; true when they may be.
    virtual bool confirmDiscard() = 0;
    virtual bool isModified() = 0;
    virtual bool isEmpty() = 0;
    // Clears and refills the message list with the problems found now.
    virtual void check() = 0;
    // Makes what the document holds now the start of its undo history
    // (nothing before can be undone): a new project's template. Without a
    // file, a document that holds something counts as changed from then on
    // until it is saved, whatever is undone. A document without an undo
    // history has nothing to do.
    virtual void startHistory() {}

    // --- files: how the project and the shell open, save and reload every
    // document alike. Each reports its failure with the reason in `error` (when
    // not null); what a document always said in a box of its own (a damaged
    // archive, a text its code page cannot read or write) it still says there.

    // How open reads a file.
    struct OpenOptions {
        // Where a text document's detection of the character set starts; the
        // archives have no code page.
        int codePage = 0;
        // The document keeps its file name and title (a backup read into the
        // project, whose next save writes the project's own files).
        bool keepName = false;
    };
    // How save writes the document.
    enum class SaveMode {
        Plain,   // to its own file; it is then no longer modified
        AsCopy,  // to another file; it keeps its name and its changes (backups, engine runs)
        NewName, // to another file, which becomes its own; it is then no longer modified
    };
    struct SaveOptions {
        SaveMode mode = SaveMode::Plain;
        // The file written by AsCopy and NewName; Plain writes filePath().
        QString path;
        // A text document writes UTF-8 instead of its code page.
        bool forceUtf8 = false;
        // The version a versioned document is written in; 0 keeps its own.
        quint32 version = 0;
    };

    // Replaces the document's contents with the file at `path`; false when it
    // could not be read. What a refused file leaves is each document's own:
    // the archives and the text documents keep what they held when there is no
    // file to read (the animation model empties its text first), and a damaged
    // archive leaves its document empty.
    virtual bool open(const QString &path, const OpenOptions &options, QString *error) = 0;
    // Empties the document of what it holds from a file: its contents, its file name and its
    // undo history, as a document just made holds nothing (the sprite archive keeps its
    // palettes, which its project gives it from the definition's palette files). A project
    // loaded over one it held leaves so every document whose file it could not read.
    virtual void clear() = 0;
    // Writes the document as `options` says; false, with the file that was
    // there as it was, when it could not be written. Why a write failed names
    // the file: in `error` when the caller takes it (the project's save lists
    // every file it could not write in one box), else in a box of the
    // document's own.
    virtual bool save(const SaveOptions &options, QString *error) = 0;
    // Reads the document's own file again and keeps its name; a text document
    // reads it in `codePage`, or in its own when that is negative.
    virtual bool reload(int codePage, QString *error) = 0;
    // The document's own file; empty when it has none.
    virtual QString filePath() = 0;
    // The version a plain save writes, which canSave is asked with: 0 for the
    // documents without versions.
    virtual quint32 fileVersion() { return 0; }
    // --- a project's load and its backups

    // A project starts to load its files into the document, over what it
    // held: what the document took from the project's own file goes (the
    // sprite archive's palettes, the animation model's attachment to a
    // definition).
    virtual void projectLoadStarts() {}
    // Whether the document reads a file of its own in a project of kind
    // `type`: one that does not is left with what the project's own file
    // `projectFile` gives it, or with nothing. Every document reads one,
    // unless it says otherwise.
    virtual bool readsOwnFile(QProjectType type, QProjectFile *projectFile) { return true; }
    // Whether the document can take what the document of its kind in a
    // backup holds (takeBackup): a project refuses a backup that holds a file
    // for a document that cannot.
    virtual bool takesBackup() const { return false; }
    // Takes what `kept`, the document of its kind in a backup, holds, as one
    // undo step (nothing when it holds that already); `backupFile` is the
    // backup's file of it.
    virtual void takeBackup(QProjectFile *kept, const QString &backupFile) {}

    // --- a character's palette files, the colours its definition names

    // Takes the palette of colour `colour` read from its file as a project
    // loads; false for a document that keeps no such palettes (every one but
    // the sprite archive).
    virtual bool takeColourPalette(const QRGBPal &palette, quint32 colour) { return false; }
    // Writes the palette of colour `colour` the document holds to `path`: 1
    // written, 0 not (`why`, when given, says why), -1 when it holds none,
    // and the file is copied instead.
    virtual int writeColourPalette(quint32 colour, const QString &path, QString *why) { return -1; }

    // The change after which what the document holds has settled, and the
    // project checks which files its definition names: every change, unless
    // the document says otherwise (a text document: the refresh of its
    // outline; none, for a document that settles with another).
    virtual QProjectFileChanges settledBy() const { return QProjectFileChange::Contents; }
    // Whether the document holds something to write: one without is offered no
    // name, and a copy of the project takes the document's file instead.
    // Every document that is not empty, unless it says otherwise.
    virtual bool hasContent() { return !isEmpty(); }

    QProjectFileType fileType() const { return QProjectFileType(messages.fileKind()); }

    // The object whose changed() tells every change of the document; editors
    // and the window connect to it, never to a signal of the document's class.
    QProjectFileNotifier *notifier() { return &notifier_; }

    QProject *project;
    QMessages messages;

    // How a document reaches its project's message list. The project library sets
    // it once; without it a document with a project stands alone like one without.
    typedef QMessageList *(*MessageListResolver)(QProject *);
    static void setProjectMessageListResolver(MessageListResolver resolver);
    static QMessageList *projectMessageList(QProject *project);

    // Why `path` could not be written (`why`, from the writer; "the file could not be written" when
    // it gives none), with the file named in front where the reason does not name it.
    static QString writeFailure(const QString &path, const QString &why);

  protected:
    // Not virtual: a document is destroyed through its first base (a QObject).
    ~QProjectFile() = default;

    // The reasons of open, reload and save for a document that has none of its
    // own: why `path` could not be read, or that it could not be written.
    static QString readFailure(const QString &path);
    static QString writeFailure(const QString &path);
    // Puts `reason` into `error` (when not null) and answers false.
    static bool failed(QString *error, const QString &reason);
    // Tells the document's change to whoever connected to its notifier.
    void emitChanged(QProjectFileChanges what = QProjectFileChange::Contents) {
        emit notifier_.changed(what);
    }

  private:
    QProjectFileNotifier notifier_;
};
Q_DECLARE_INTERFACE(QProjectFile, "QProjectFile")
Q_DECLARE_METATYPE(QProjectFileChanges)

// Documents that carry QProjectFile declare it in their meta-object with
// Q_INTERFACES(QProjectFile), so that qobject_cast<QProjectFile*> and
// QObject::qt_metacast("QProjectFile") reach it from the QObject.

class QOrganizableObject : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit QOrganizableObject(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    // Opens a batch: following changes form one step and notify once at endChange.
    virtual void beginChange() = 0;
    virtual void endChange() = 0;
    virtual void remove(uint row) = 0;
    // Moves the item at `from` so that it ends at row `to`.
    virtual void move(uint from, uint to) = 0;
    // Reorders all items into the document's natural order.
    virtual void autoOrganize() = 0;
};

#endif
