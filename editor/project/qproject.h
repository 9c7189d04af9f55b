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

#include <functional>

#include "editor/model/qmessages.h"
#include "editor/model/qprojectfile.h"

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

    QDefinitions *definitions() const { return definitions_; }
    QSyntaxTextEditor *animationText() const { return animationText_; }
    QSprites *sprites() const { return sprites_; }
    QAnimations *animations() const { return animations_; }
    QCommands *commands() const { return commands_; }
    QSounds *sounds() const { return sounds_; }
    QMessageList *messages() { return &messages_; }

    int statesCount() const { return states_.size(); }
    QSyntaxTextEditor *states(int i) const { return states_.value(i); }

    // Every document of the project in the order a save takes them: the
    // definition, the sprite archive, the animations, the commands, each state
    // document and the sound archive (the order of their kinds).
    QList<QProjectFile *> documents() const;
    // The index-th document of a kind (the state documents in their order);
    // null when there is none.
    QProjectFile *document(QProjectFileType type, int index = 0) const;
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

    // Loads the project from its definition file. False only when the
    // definition file cannot be read. With `backup` every file is first copied
    // into a dated folder under "backup/" beside the definition file.
    bool fromFile(const QString &path, int codePage, bool backup, bool keepName);
    // Writes every document that needs it under its own file name, asking for
    // names where no file exists yet. False when a document failed to write;
    // the failed ones stay modified.
    bool save();
    // Save as: the definition file under a new path, then every document under
    // a name asked for. False when a document failed to write.
    bool toFile(const QString &path, bool forceUtf8);
    // Asks a name for one document and writes it there. False only when the write failed.
    bool saveFileAs(QProjectFileType kind, bool forceUtf8, int stateIndex = 0);
    // Copies the current contents of every document into a new dated backup
    // folder. False when the definition has no folder yet, or when the folder
    // or one of the files could not be written.
    bool backup();
    // Writes the copy of the project for an engine test run into `folder` (ending
    // with "/") under the file stem `name`; `created` receives the files the
    // caller deletes after the run.
    bool saveCopy(const QString &folder, const QString &name, QStringList &created);
    // True when a file name of the definition stays inside the project's folder
    // (relative, and not climbing out with ".."); copies and backups skip the others.
    static bool nameStaysInside(const QString &name);
    // Asks every document whether its unsaved changes may be thrown away.
    bool confirmDiscard();
    // True when every document is empty and the project holds no state file.
    bool isEmpty();

  signals:
    // The file name for a document of that kind, starting in `folder`; empty cancels.
    QString saveFileName(QProjectFileType kind, QString folder);
    // The sprite archive version to write, given the current one; 0 when cancelled.
    quint32 spritesVersionToSave(quint32 currentVersion);
    void progress(uint pos, uint max, bool &allow);

  private:
    QSyntaxTextEditor *newStateDocument();
    void renumberStates(int from);
    // The documents whose file the definition names once, in the order
    // loading, backups and copies take them: the sprite archive, the
    // animations, the sound archive, the commands.
    QList<QProjectFile *> namedOnce() const;
    // Where the name question for a document starts: beside the definition
    // once it has a file, under the name its [Files] gives that document (the
    // definition's own name with the document's suffix when it gives none or
    // names a place outside); else, and for the definition, the remembered
    // project folder.
    QString suggestedName(QProjectFile *document);
    // Writes a document that has something to write under a name asked for
    // (after its version, for a versioned one), when it may be saved; `chosen`
    // receives the name. False only when the write failed.
    bool saveUnderNewName(QProjectFile *document, bool forceUtf8, QString *chosen = nullptr);
    // Writes a document under its own name when it changed and may be saved,
    // or under a name asked for when it has no file yet. False only when the
    // write failed.
    bool saveDocument(QProjectFile *document, QString *chosen = nullptr);
    // Runs `each` on every document after the definition, in the order of
    // documents(), with a progress report after each; a project of another
    // kind than a character leaves out a character's own files. False when
    // `each` failed for one.
    bool saveAfterDefinition(const std::function<bool(QProjectFile *)> &each);

    QMap<QString, QString> paths;
    QMessageList messages_;
    QDefinitions *definitions_ = nullptr;
    QSyntaxTextEditor *animationText_ = nullptr;
    QSprites *sprites_ = nullptr;
    QAnimations *animations_ = nullptr;
    QCommands *commands_ = nullptr;
    QSounds *sounds_ = nullptr;
    QList<QSyntaxTextEditor *> states_;
};

#endif
