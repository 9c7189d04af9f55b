// Document bases: QProjectFile ties a document to its project, gives it a file
// kind and its message list; QOrganizableObject is the list model whose rows the
// organizer panel reorders and deletes.
#ifndef PM3_MODEL_QPROJECTFILE_H
#define PM3_MODEL_QPROJECTFILE_H

#include <QAbstractListModel>
#include <QFlags>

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

// Kinds of document within a project. 6 marks the script runner's message list.
enum class QProjectFileType : quint32 {
    DefFile = 0,
    SffFile = 1,
    AirFile = 2,
    CmdFile = 3,
    StateFile = 4,
    SndFile = 5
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
