// The document of a character's command file: the text, checked like any
// engine-language file, and the list of its [Command] groups as elements with
// their "name" and "command" parameters, offered to the organizer panel as a
// list model whose rows can be removed, moved and sorted.
#ifndef PM3_PROJECT_QCOMMANDS_H
#define PM3_PROJECT_QCOMMANDS_H

#include <QList>
#include <QSet>
#include <QVector>

#include "editor/project/qsyntaxtexteditor.h"
#include "editor/project/qtextelement.h"

// One step of a command: input bits, modifier bits and the charge time.
struct CommandStep {
    enum Input : quint32 {
        Up = 0x1,
        Down = 0x2,
        Back = 0x4,
        Forward = 0x8,
        A = 0x10,
        B = 0x20,
        C = 0x40,
        X = 0x80,
        Y = 0x100,
        Z = 0x200,
        S = 0x400
    };
    enum Modifier : quint16 { Release = 0x1, Charge = 0x2, Hold = 0x4, Direct = 0x8 };
    quint32 inputs = 0;
    quint16 modifiers = 0;
    quint16 chargeTime = 0;
};

// The "command" parameter of a [Command] group.
class QCommandParam : public QGroupParam {
    Q_OBJECT
  public:
    enum { ParamKind = 3 };
    QCommandParam() { paramKind = ParamKind; }
    void release() override;
    // Rebuilds the steps from the line.
    void parse(const QElementTokens &tokens) override;
    static QElementPool<QCommandParam> &pool();

    // The steps written back.
    QString text() const;
    // 3 for each step with the ">" modifier, 1 for any other step.
    int weight() const;

    QVector<CommandStep> steps;
};

// A [Command] group header.
class QCommand : public QParamGroup {
    Q_OBJECT
  public:
    int kind() const override { return CommandElement; }
    void release() override;
    void parse(const QElementTokens &) override {}
    static QElementPool<QCommand> &pool();

    // The name comment's text (fromComment, when there is one), else the value
    // of the "name" parameter.
    QString name(bool fromComment) const;
    // The "command" parameter written back, or empty.
    QString command() const;
};

// The recogniser of [Command] headers.
class CmdReg : public QTextElementReg {
  public:
    int kind() const override { return CommandElement; }
    quint32 filter() const override { return packFilter(OneChar, '['); }
    bool match(int index, const QElementToken &token) override;
    QTextElement *create() override { return QCommand::pool().take(); }
};

class QCommands;

// The organizer's list model over the commands.
class QCommandsOrg : public QOrganizableObject {
    Q_OBJECT
  public:
    explicit QCommandsOrg(QCommands *commands);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void beginChange() override;
    void endChange() override;
    void remove(uint row) override;
    void move(uint from, uint to) override;
    void autoOrganize() override;

  private:
    friend class QCommands;
    QCommands *commands;
};

class QCommands : public QSyntaxTextEditor {
    Q_OBJECT
  public:
    explicit QCommands(QProject *project);

    // The record of the command files' kind of document (registerProjectFileKind).
    static const QProjectFileKind &fileKind();
    ~QCommands() override;

    // Registers the recognisers of command groups and their parameters.
    static void registerElements();
    // Deletes every object of the command pool (at program exit).
    static void freePools();

    int commandCount() const { return commands.size(); }
    QCommand *commandAt(int i) const { return commands.value(i); }
    QCommandsOrg *organizer() { return &organizer_; }

    QString discardQuestion() override;
    void notifyChanges(QList<QTextElementChange> &changes) override;

    // Moves a command (with its name comment and parameter lines) so that it
    // ends at position `to`; one undo step.
    void moveCommand(int from, int to);
    // Orders the commands by falling weight, keeping the order of equal weights; one undo step.
    void sortByWeight();

  private:
    QCommandsOrg organizer_;
    QList<QCommand *> commands;
    QSet<QCommand *> listed; // the entries of `commands`, for quick membership tests
};

#endif
