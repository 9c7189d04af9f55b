// The document of a project's definition file: besides its text it keeps the
// project type, the engine version, the local coordinate space and the folder
// of the file, read from the text at every outline refresh, and lists the
// project's files as the definition names them.
#ifndef PM3_PROJECT_QDEFINITIONS_H
#define PM3_PROJECT_QDEFINITIONS_H

#include <QMap>
#include <QStringList>

#include "editor/project/qsyntaxtexteditor.h"
#include "editor/language/qsyntaxprocessor.h"

// The file references of a project, relative to `folder`, with "/" as separator.
struct QDefinitionFiles {
    // Every pal key's file in the order of the text, and beside each the colour the engine gives
    // it: n for the key "pal1" to "pal12" (any letter case), the first of the keys for a colour;
    // 0 for a key the engine does not read and for a later key of a colour already given.
    QStringList palettes;
    QList<int> paletteColors;
    // The file of the common states (the key "stcommon"), one of the state files: the engine seeks
    // it in the game's folders too when the character's folder does not hold it.
    QString commonStates;
    // The file of the computer player's learned data (the key "ai"), which the engine writes
    // beside the definition at the end of a match.
    QString learnedData;
    QString folder;
    // The names given to the files of each kind of document, by the keys its
    // record lists: the last one given for a kind of one document, every one
    // without repeats, in the order of the text, for a kind of many (the state
    // files).
    QMap<QProjectFileType, QStringList> named;

    // The name given to the file of a kind of document: the index-th one for
    // a kind of many; empty when none is given.
    QString name(QProjectFileType type, int index = 0) const;
    // Every name given to files of a kind of document.
    QStringList names(QProjectFileType type) const { return named.value(type); }
    // The palette files the engine reads, each with its colour (palette 1, n of the character),
    // in the order of the text.
    QList<QPair<int, QString>> colorPalettes() const;
};

class QDefinitions : public QSyntaxTextEditor {
    Q_OBJECT
  public:
    explicit QDefinitions(QProject *project);

    // The record of the definitions' kind of document (registerProjectFileKind).
    static const QProjectFileKind &fileKind();

    bool fromFile(const QString &path, int codePage, bool keepName) override;
    void clear() override;
    void outlineUpdated() override;
    // The text's problems, and each document of the project with something
    // to load whose file the definition does not name (the engine would not
    // load it), on the line of [Files].
    void check() override;
    QString discardQuestion() override;

    // Reads the file references from the current text.
    QDefinitionFiles files();
    // Names `to` where the text names the file `from` (any letter case) of a
    // document of `type`, in every key line that does, as one undo step.
    // False when no line names it.
    bool renameFile(QProjectFileType type, const QString &from, const QString &to);
    // Names `name` as the file of a document of `type` in a line of its own
    // in [Files] (the section added at the end when there is none), as one
    // undo step: the kind's key, or for a state file the first of "cns",
    // "st", "st0" ... "st9" the text does not give yet. False when the
    // project is no character (whose files only [Files] names) or no key is
    // left.
    bool nameFile(QProjectFileType type, const QString &name);
    // The key nameFile would name a file of `type` with; empty when it would not.
    QString freeKey(QProjectFileType type);
    // Whether the text names `name` (any letter case) as the file, or one of
    // the files, of a document of `type`.
    bool namesFile(QProjectFileType type, const QString &name);

    QProjectType type() const { return type_; }
    void setType(QProjectType type) { type_ = type; }
    quint32 version() const { return version_; }
    int localWidth() const { return localCoord[0]; }
    int localHeight() const { return localCoord[1]; }
    QString folder() const { return folder_; }

    // The packed engine version a version text names; 0 when it names none.
    static quint32 parseVersion(const QString &text);

  protected:
    // The project's folder is where its definition was last written.
    void written(const QString &path) override;

  signals:
    void typeChanged(QProject *project);
    void versionChanged(QProject *project);
    void nameChanged(QProject *project, const QString &name);

  private:
    QProjectType type_ = QProjectType::Character;
    quint32 version_ = kEngineVersion;
    int localCoord[2] = {320, 240};
    QString folder_;
};

#endif
