// The kinds of project document as one table: what the editor knows of each
// kind (suffix, file filter, save question, what the project does with it),
// how the project makes a document of it, where the definition names its
// files and which document editor edits it.
#ifndef PM3_PROJECT_QPROJECTFILEKINDS_H
#define PM3_PROJECT_QPROJECTFILEKINDS_H

#include <QString>
#include <QStringList>

#include "editor/model/qprojectfile.h"

class QProject;
struct QDefinitionFiles;

// A key of a definition that names the file of a kind of document: in the
// section `section`, the key `key` (every key that starts so with `prefix`),
// in any letter case.
struct QDefinitionKey {
    const char *section;
    const char *key;
    bool prefix;
};

// What the editor knows of one kind of document: one record per kind, all in
// the table that projectFileKinds lists.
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
    // of its files (the state files); of the other kinds it holds one each,
    // made with the project.
    bool many;
    // It is written in a version, asked before its name when it is saved
    // under a new name (the sprite archive).
    bool versioned;
    // A file of this kind opened on its own leaves the document's name as it
    // was, so that the next save asks for one (and for the version to write).
    bool openedKeepsName;
    // A new, empty document of this kind for `project`, which owns it.
    QProjectFile *(*make)(QProject *project);
    // The id of the switch action of the document editor that edits it
    // ("editor_def" ...): the editors' registry makes that editor for the kind.
    const char *editor;
    // Where the definition's list of files keeps the name it gives the file
    // of the kind: one name, or a list of them (many); null when it names none.
    QString QDefinitionFiles::*fileName;
    QStringList QDefinitionFiles::*fileNames;
    // The keys of a definition that name that file; the list ends at the
    // first key without a section.
    QDefinitionKey keys[5];
    // Its place when a project loads, backs up and copies the files its
    // definition names once (from 1 up); 0 for the kinds taken apart, the
    // definition itself and the state files.
    int namedOnce;
    // What a document of the kind is, as the project's messages name it
    // ("the sound archive"), translated in the context "QProject".
    const char *what;
};

// Every kind, in the order of their values: the order in which a project
// makes, lists and saves its documents and the interface registers their
// editors.
struct QProjectFileKinds {
    const QProjectFileKind *begin() const;
    const QProjectFileKind *end() const;
};
QProjectFileKinds projectFileKinds();

// The record of a kind; null for a value that names none (the script runner's 6).
const QProjectFileKind *projectFileKind(QProjectFileType type);
// The record of a document's kind: every document is made with one of the table's.
const QProjectFileKind &projectFileKind(const QProjectFile *document);
// The kind whose files have that suffix, in any letter case; null when none has.
const QProjectFileKind *projectFileKindOfSuffix(const QString &suffix);

#endif
