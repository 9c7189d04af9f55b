// Action managers: every command of the editor is a QAction made by an action
// manager, which gives it a unique action name (the key under which icon sets,
// shortcuts and presets refer to it), a UI text id and the editor contexts in
// which it is available (0 to 5 the document editor types, 7 every context).
// The interface embeds the main manager; the image, palette and script editors
// own managers of their own.
//
// This is the manager's core: making actions and finding them. The texts by
// id, the context-dependent shortcuts, the shortcut table and the context list
// build on it.
#ifndef PM3_SETTINGS_QACTIONMANAGER_H
#define PM3_SETTINGS_QACTIONMANAGER_H

#include <QAbstractTableModel>
#include <QList>
#include <QObject>
#include <QString>

class QAction;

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

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

  private:
    QList<QAction *> actions;
};

#endif
