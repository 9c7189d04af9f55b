// The editor's open project: one character, stage, storyboard or font, named by
// its definition file. It owns every document of the project for as long as it
// is open, loads them all from the definition file and the files it lists,
// saves them, makes dated backups and writes the copy of the project on which
// the engine is started for a test run.
#ifndef PM3_PROJECT_QPROJECT_H
#define PM3_PROJECT_QPROJECT_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "editor/model/qmessages.h"
#include "editor/project/qprojectfilekinds.h"

class QDefinitions;
class QSyntaxTextEditor;
class QSprites;
class QAnimations;
class QCommands;
class QSounds;

// Makes the folder of a file path, with the missing folders above it, when it
// does not exist. Reports nothing.
void makeFileDir(const QString &path);

class QProject : public QObject {
    Q_OBJECT
  public:
    QProject(int cacheType, bool compression);
    ~QProject() override;

    // The project's own file, the document of the kind that is the project.
    QDefinitions *definitions() const;
    // The documents of the kit's kinds, each beside its kind's registration
    // (qprojectfilekinds.cpp).
    QSyntaxTextEditor *animationText() const;
    QSprites *sprites() const;
    QAnimations *animations() const;
    QCommands *commands() const;
    QSounds *sounds() const;
    QMessageList *messages() { return &messages_; }

    int statesCount() const;
    QSyntaxTextEditor *states(int i) const;

    // The cache kind and compression the archive documents are made with.
    int cacheType() const { return cacheType_; }
    bool compression() const { return compression_; }

    // Every document of the project in the order a save takes them, the order
    // of their kinds: the definition, the sprite archive, the animations, the
    // commands, each state document and the sound archive.
    QList<QProjectFile *> documents() const;
    // The index-th document of a kind (the state documents in their order);
    // null when there is none.
    QProjectFile *document(QProjectFileType type, int index = 0) const;
    // The text the document of a kind is made over (its record's makeText);
    // null for a kind made over nothing.
    QProjectFile *textOf(QProjectFileType type) const { return texts_.value(type); }
    // Whether a file of that kind opened on its own would replace what the
    // project holds: its document of the kind has content or unsaved changes,
    // or (state files) it holds a document of the kind at all.
    bool holdsFileOf(QProjectFileType type) const;
    // The document that a file of that kind opened on its own goes into: the
    // project's document of the kind, or a new state document, whose text
    // carries `path` as its object name. Null for the definition.
    QProjectFile *documentToOpen(QProjectFileType type, const QString &path);

    // The project type, kept by the definition document.
    QProjectType type() const;
    void setType(QProjectType type);

    // Remembered folders by key ("proj_path" and the editors' keys); empty when absent.
    QString lastPath(const QString &key) const { return paths.value(key); }
    void setLastPath(const QString &key, const QString &path) { paths.insert(key, path); }
    // The map itself, for setPathValue and pathValue.
    QMap<QString, QString> &pathMap() { return paths; }

    // A new, empty state document named `fileName`, appended to the list.
    QSyntaxTextEditor *addState(const QString &fileName);
    void moveState(int from, int to);
    void removeState(int i);

    // A file the definition names (or the definition itself) that a load did
    // not read: its name as the definition gives it, what it is for the
    // project ("the sprite archive"), whether anything is there at that name,
    // and why it was not read.
    struct UnreadFile {
        QString name;
        QString what;
        bool there;
        QString reason;
    };
    // Loads the project from its definition file. False only when the
    // definition file cannot be read; a load the user stops (a progress
    // listener clearing its `allow`) ends there, with the files read so far,
    // and returns true. With `backup` every file is first copied
    // into a dated folder under "backup/" beside the definition file.
    // A load over a project that holds documents replaces each of them: a
    // document whose file is not read is left empty, as in a project opened
    // afresh, never holding what it held before. `unread` (when given)
    // receives every file the definition names that was not read, whether it
    // is there or not (a file of common states the game holds is no file the
    // character misses), and the definition itself when it cannot be read.
    bool fromFile(const QString &path, int codePage, bool backup, bool keepName,
                  QList<UnreadFile> *unread = nullptr);
    // A load as fromFile does, which fails when the definition or a file it
    // names was not read, with `error` saying which and why: a tool script's
    // load. The documents hold what fromFile leaves (of the previous project,
    // nothing once the definition was read).
    bool load(const QString &path, int codePage, bool backup, bool keepName, QString *error);
    // Takes the backup whose definition is `path` into the project, whole or
    // not at all: the backup is read first, and when its definition or a file
    // it names and holds cannot be read, nothing changes and `error` says
    // why. Otherwise each document the backup holds a file for gets its
    // contents as one undo step of its own (undo gives back what it held),
    // keeps its own file and counts as changed, so that the next save writes
    // the whole project; the state files follow the backup's definition.
    bool loadBackup(const QString &path, int codePage, QString *error);
    // Writes every document that needs it under its own file name, asking for
    // names where no file exists yet. All questions come first: one the user
    // cancels ends the save with nothing written and sets `cancelled`. A
    // document given a new name is named so by the definition where it named
    // the document's file before. False when a document failed to write; the
    // failed ones stay modified, and saveFailures() says which files and why
    // (the documents say nothing themselves).
    bool save(bool *cancelled = nullptr);
    // Save as: the definition file under a new path, then every document under
    // a name asked for, as save does; the new folder becomes the project's
    // remembered one. False when a document failed to write (saveFailures()).
    bool toFile(const QString &path, bool forceUtf8, bool *cancelled = nullptr);
    // One line for each file the last save, save as or backup did not write: the file and the
    // reason ("/home/me/hero/hero.cns could not be written: Permission denied").
    QStringList saveFailures() const { return failures; }
    // Asks a name (and a version) for one document and writes it there, the
    // definition then naming it (followNewName); a file the definition cannot
    // name is written as a copy, the document keeping its own. A cancelled
    // question writes nothing. False only when the write failed.
    bool saveFileAs(QProjectFileType kind, bool forceUtf8, int stateIndex = 0);

    // What the definition names after a document was written under a new
    // name: the new file (Named), the same name as before (Unchanged), or
    // still the old file, because the project has no folder yet (NoFolder),
    // the new file lies outside the definition's folder (Outside), or the
    // definition named no file of this document (NotNamed).
    enum class Reference { Named, Unchanged, NoFolder, Outside, NotNamed };
    // After `document`, whose file was `oldPath`, was written under its new
    // name: makes the definition name the new file where it named the old
    // one, as one undo step of the definition, which then shows as changed.
    // `previous` receives the name the definition gave the document's file
    // (empty when it gave none).
    Reference followNewName(QProjectFile *document, const QString &oldPath, QString *previous = nullptr);
    // What the definition would name if `document` were written under `path`
    // as its own file, changing nothing: a Save as writes a file the
    // definition cannot name (Outside, NotNamed) as a copy, so that the
    // project keeps loading and saving the document's own file.
    Reference referenceFor(QProjectFile *document, const QString &path);
    // One line for each document with something to load (content or a file)
    // that the definition does not name, or names another file for: the
    // engine would not load it; none while the project has no definition (a
    // file opened on its own). Its messages are the definition's (check).
    QStringList unnamedFiles();
    // One line for each file of a character the definition names that is not there, which the
    // engine would stop loading it at (the sprite archive, animations, commands, sounds, state
    // and palette files; a common state file is looked for elsewhere too), unless the project
    // holds the document and its save writes it. None for a definition not saved yet.
    QStringList missingFiles();
    // The lines of unnamedFiles for the documents the last save wrote: what it
    // wrote where the engine does not load it, for the save to say so.
    QStringList unloadedWrites() const { return unloaded; }
    // Copies the current contents of every document into a new dated backup
    // folder, whose path (ending with "/") `made` receives once the folder
    // exists. False when the definition has no folder yet, or when the folder
    // or one of the files could not be written (saveFailures() says which and
    // why; the documents say nothing themselves).
    bool backup(QString *made = nullptr);
    // Writes the copy of the project for an engine test run into `folder` (ending
    // with "/") under the file stem `name`; `created` receives every file the
    // copy writes (the folders it makes for them lie between them and
    // `folder`), which the caller deletes after the run.
    bool saveCopy(const QString &folder, const QString &name, QStringList &created);
    // The names the definition gives the files such a copy writes beside it, in
    // the order it writes them: the sprite archive, then for a character its
    // palettes, its own documents named once and its state files. None for a
    // stage, whose copy names its archive itself.
    QStringList copiedFileNames() const;
    // True when a file name of the definition stays inside the project's folder
    // (relative, and not climbing out with ".."); copies and backups skip the others.
    static bool nameStaysInside(const QString &name);
    // Asks every document whether its unsaved changes may be thrown away.
    bool confirmDiscard();
    // Makes what every document holds now the start of its undo history, and
    // what no file holds a change until it is saved: a new project's template.
    void startHistory();
    // True when every document is empty and the project holds no state file.
    bool isEmpty();

  public slots:
    // Brings the definition's messages about the documents it does not name
    // up to date (its check).
    void checkFiles();

  signals:
    // The file name for a document of that kind, starting in `folder`; empty cancels.
    QString saveFileName(QProjectFileType kind, QString folder);
    // The sprite archive version to write, given the current one; 0 when cancelled.
    quint32 spritesVersionToSave(quint32 currentVersion);
    void progress(uint pos, uint max, bool &allow);

  private:
    // A palette file's colour, for the document that keeps it (takeColourPalette).
    void takeColourPalette(const QRGBPal &palette, quint32 colour);
    // The palette of a colour written by the document that holds it (writeColourPalette);
    // -1 when none does.
    int writeColourPalette(quint32 colour, const QString &path, QString *why);
    // Checks the files again whenever what `document` holds has settled (its settledBy).
    void follow(QProjectFile *document);
    // unnamedFiles for the documents among `documents`.
    QStringList unnamedFiles(const QList<QProjectFile *> &documents);
    QSyntaxTextEditor *newStateDocument();
    void renumberStates(int from);
    // The documents whose file the definition names once, in the order
    // loading, backups and copies take them: the sprite archive, the
    // animations, the sound archive, the commands.
    QList<QProjectFile *> namedOnce() const;
    // One document's write in a save.
    struct PlannedWrite {
        QProjectFile *document;
        QProjectFile::SaveOptions options;
    };
    // The position of a document among the project's documents of its kind.
    int indexInKind(QProjectFile *document) const;
    // Where the name question for a document starts: beside the definition
    // `definition` (the file it has or is about to get), under the name its
    // [Files] gives that document (the definition's own name with the
    // document's suffix when it gives none or names a place outside); else,
    // and for the definition, the remembered project folder.
    QString suggestedName(QProjectFile *document, const QString &definition);
    // The questions for a document with something to write under a new name:
    // its version (a versioned one), whether it may be saved, its name. Adds
    // its write to `writes`; false when the user cancelled a question.
    bool askNewName(QProjectFile *document, bool forceUtf8, const QString &definition,
                    QList<PlannedWrite> &writes);
    // A plain write when the document changed and may be saved; the questions
    // of askNewName when it has no file yet.
    bool askOwnFile(QProjectFile *document, const QString &definition, QList<PlannedWrite> &writes);
    // The definition is not saved with the others, nor a character's own files in another kind of project.
    bool skippedInSave(QProjectFile *document) const;
    // The name the definition gives a document's file: its path relative to
    // `folder`, or, without a folder or a file, the name its [Files] gives it.
    QString referenceOf(QProjectFile *document, const QString &folder);
    // Makes the definition name `path` (relative to `folder`) for `document`:
    // where it names `reference` (a state file) or the document's file (the
    // others), else in a line of its own. With `apply` false nothing changes
    // and the answer says what would.
    Reference nameNewFile(QProjectFile *document, const QString &reference, const QString &path,
                          const QString &folder, bool apply);
    // The name the definition gave the file at `oldPath` of a document
    // (relative to its folder), or the one its [Files] gives without them.
    QString definitionReference(QProjectFile *document, const QString &oldPath);
    // Whether the definition names a file for a document at all: the one of
    // its kind, or (a state file) its file relative to `folder`, or its title
    // when it has no file.
    bool namedAtAll(QProjectFile *document, const QString &folder);
    // The definition names the files of the documents that `writes` gives new
    // names, as they lie beside `definition`, and the files of the others it
    // writes or keeps where it named none; at the project's `first` save,
    // the file of every document that has one.
    void nameNewFiles(const QList<PlannedWrite> &writes, const QString &definition, bool first);
    // Writes the planned documents, the definition first, with a progress
    // report after each of the others. False when one failed; why each failed
    // is kept for saveFailures().
    bool write(const QList<PlannedWrite> &writes);

    // The kind of which the project holds any number of documents (the state
    // files): the registry takes one such kind at most.
    static const QProjectFileKind &manyKind();
    // The documents of that kind.
    QList<QProjectFile *> &states() { return documents_[manyKind().type]; }

    QMap<QString, QString> paths;
    QMessageList messages_;
    int cacheType_;
    bool compression_;
    // The documents of each kind, made from the registered kinds: one of each
    // kind, and any number of the state files.
    QMap<QProjectFileType, QList<QProjectFile *>> documents_;
    // The texts the documents of kinds are made over (the animation model's,
    // its document when the model is not attached to a stage's or storyboard's
    // definition), by kind.
    QMap<QProjectFileType, QProjectFile *> texts_;
    // Set while the project deletes its documents: nothing is checked then.
    bool closing_ = false;
    // unloadedWrites.
    QStringList unloaded;
    // saveFailures.
    QStringList failures;
};

#endif
