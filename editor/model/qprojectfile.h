// Document bases: QProjectFile ties a document to its project, gives it a file
// kind and its message list, and opens, saves and reloads it the same way
// whatever its kind; QOrganizableObject is the list model whose rows the
// organizer panel reorders and deletes. What the editor knows of each kind of
// document is the table of editor/project/qprojectfilekinds.h.
#ifndef PM3_MODEL_QPROJECTFILE_H
#define PM3_MODEL_QPROJECTFILE_H

#include <QAbstractListModel>
#include <QFlags>
#include <QString>

#include "editor/model/qmessages.h"

class QProject;

// Kinds of project; single bits so that a set of kinds is a mask.
enum class QProjectType : quint32 { Character = 1, Storyboard = 2, Stage = 4, Font = 8 };
// A set of kinds of project (an editor's: the kinds in which it is available).
Q_DECLARE_FLAGS(QProjectTypes, QProjectType)
Q_DECLARE_OPERATORS_FOR_FLAGS(QProjectTypes)
// Every kind of project.
constexpr QProjectTypes AllProjectTypes =
    QProjectType::Character | QProjectType::Storyboard | QProjectType::Stage | QProjectType::Font;

// Kinds of document within a project, which are also the kinds of document
// editor. 6 marks the script runner's message list; None is no document (and
// no editor is current).
enum class QProjectFileType : quint32 {
    DefFile = 0,
    SffFile = 1,
    AirFile = 2,
    CmdFile = 3,
    StateFile = 4,
    SndFile = 5,
    None = 8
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
    // Writes the document as `options` says; false, with the file that was
    // there as it was, when it could not be written.
    virtual bool save(const SaveOptions &options, QString *error) = 0;
    // Reads the document's own file again and keeps its name; a text document
    // reads it in `codePage`, or in its own when that is negative.
    virtual bool reload(int codePage, QString *error) = 0;
    // The document's own file; empty when it has none.
    virtual QString filePath() = 0;
    // The version a plain save writes, which canSave is asked with: 0 for the
    // documents without versions.
    virtual quint32 fileVersion() { return 0; }
    // Whether the document holds something to write: one without is offered no
    // name, and a copy of the project takes the document's file instead.
    // Every document that is not empty, unless it says otherwise.
    virtual bool hasContent() { return !isEmpty(); }

    QProjectFileType fileType() const { return QProjectFileType(messages.fileKind()); }

    QProject *project;
    QMessages messages;

    // How a document reaches its project's message list. The project library sets
    // it once; without it a document with a project stands alone like one without.
    typedef QMessageList *(*MessageListResolver)(QProject *);
    static void setProjectMessageListResolver(MessageListResolver resolver);
    static QMessageList *projectMessageList(QProject *project);

  protected:
    // Not virtual: a document is destroyed through its first base (a QObject).
    ~QProjectFile() = default;

    // The reasons of open, reload and save for a document that has none of its
    // own: why `path` could not be read, or that it could not be written.
    static QString readFailure(const QString &path);
    static QString writeFailure(const QString &path);
    // Puts `reason` into `error` (when not null) and answers false.
    static bool failed(QString *error, const QString &reason);
};
Q_DECLARE_INTERFACE(QProjectFile, "QProjectFile")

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
