// Action managers: every command of the editor is a QAction made by an action
// manager, which gives it a unique action name (the key under which icon sets,
// shortcuts and presets refer to it), a UI text id and the editor contexts in
// which it is available (0 to 5 the document editor types, 7 every context).
// The interface embeds the main manager; the image, palette and script editors
// own managers of their own.
//
// Shortcuts depend on the context: one key sequence may serve several actions
// as long as no two of them are available in the same context, and a key press
// reaches the actions of the context current at that moment. Each distinct key
// sequence is held by one carrier action added to the manager's window; the
// real actions never hold shortcuts themselves. The manager is also the
// two-column table ("Function", "Keys") of the shortcut page of the options,
// and its context list the model of the action-list panel.
#ifndef PM3_SETTINGS_QACTIONMANAGER_H
#define PM3_SETTINGS_QACTIONMANAGER_H

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include "editor/settings/qtranslationunit.h"

#include "editor/settings/shellhelpers.h"

class QAction;
class QActionManager;

// What a manager attaches to each action it makes; deleted with the action.
class QActionInfo : public QObject {
    Q_OBJECT
  public:
    explicit QActionInfo(QAction *action);
    // The record of an action made by a manager; null for any other action.
    static QActionInfo *of(const QAction *action);

    quint32 textId = 0;
    QString name;
    // Available in context id i (0 .. 7).
    bool contexts[8] = {};
    // The action that carries the key sequence; null without a shortcut.
    QAction *shortcut = nullptr;
};

// The actions of a manager available in one context, in the manager's order:
// the model of the action-list panel.
class QActionList : public QAbstractListModel {
  public:
    explicit QActionList(QActionManager *manager);

    // Lists the actions whose flag of `context` is set (none outside 0 .. 7; an
    // action of every context only when it also carries that flag).
    void setContext(int context);
    // The action of a row; null when the row is out of range.
    QAction *actionAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display and tool-tip roles: the action's tool tip; decoration (column 0):
    // the icon set's icon of the action's name.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A row is enabled (and selectable) while its action is: a disabled command
    // shows greyed and takes no click. A row follows its action's changes.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

  private:
    QActionManager *manager;
    QList<QAction *> actions;
    QList<QMetaObject::Connection> watched;
};

class QActionManager : public QAbstractTableModel {
    Q_OBJECT
  public:
    // `parent` is the widget in whose window the actions act (the main window
    // for the interface's manager); the actions are its children.
    explicit QActionManager(QObject *parent);
    // Deletes every action the manager made.
    ~QActionManager() override;

    // Makes an action available in the given contexts (ids 0 .. 7, up to the
    // first negative one), named `name`, with the UI text id `textId`. With a
    // receiver, its `slot` is connected to the action's toggled(bool) (checkable
    // actions) or triggered(), and its `enabler` signal to the action's
    // setEnabled(bool); each may be null. The action has no text until the texts
    // are applied, and no icon until an icon set is.
    QAction *createAction(const QList<int> &contexts, const QString &name, quint32 textId, bool checkable,
                          QObject *receiver = nullptr, const char *slot = nullptr,
                          const char *enabler = nullptr);
    // The first action of this name (case-sensitive), or null.
    QAction *findAction(const QString &name) const;
    QAction *action(const QString &name) const { return findAction(name); }
    // The action of a row (0 .. rowCount() - 1), in creation order.
    QAction *actionAt(int index) const { return actions.at(index); }

    // Gives the action its label (the text of its id, followed by a tab and the
    // keys in brackets when it has a shortcut), tool tip, status tip and
    // what's-this. Actions not made by a manager are left alone.
    void translateAction(QAction *action);
    // translateAction for every action, in creation order.
    void retranslate();

    // Gives the action the key sequence (an empty one clears its shortcut).
    // Refused, with the "Conflict!" warning, when another action using the same
    // keys shares a context with it or either is available in every context.
    void setShortcut(QAction *action, const QKeySequence &keys);
    // The current context id; shortcuts act only with one of 0 .. 7.
    void setContext(int id) { context = id; }
    int currentContext() const { return context; }

    // Writes every action that has a shortcut, in creation order, to the file
    // (document type "ZWQShortcutML", root "shortcuts"). False, with the reason
    // in `error` when given, when the file cannot be written; the old file then
    // stays as it was. A file that lies there and would not load is first kept
    // aside under a name of its own ("<file>.bad", "<file>.bad-2", ...), and a
    // warning names it.
    bool saveShortcuts(const QString &fileName, QString *error = nullptr);
    // Assigns the shortcuts of the file. False, changing nothing, when the file
    // is missing, unreadable, malformed or not a shortcut file; elements naming
    // unknown actions are skipped. Every failure but a missing file shows one
    // box that names the file and the reason (for malformed text: the line and
    // the column).
    bool loadShortcuts(const QString &fileName);

    // The carriers: one action per distinct key sequence in use, whose data is
    // the number of actions using it.
    const QList<QAction *> &shortcutCarriers() const { return shortcuts; }
    QActionList *contextList() { return &actionList; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The texts of this manager's actions; owners pass it on where texts by id
    // are needed.
    QTranslationUnit texts;

  private slots:
    void shortcutTriggered();

  private:
    friend class QActionList;
    QWidget *window() const;

    QList<QAction *> actions;
    QList<QAction *> shortcuts;
    int context = -1;
    QActionList actionList;
};

#endif
