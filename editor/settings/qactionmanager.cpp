/*
 * Ties an application's commands to key sequences and shows them through two item models: a table
 * for editing keys and a list of the commands of one context. An info object attached to a command
 * holds its name, context flags and a pointer to a carrier, a separate QAction that owns the key
 * sequence and may be shared by several commands. When a carrier fires, the manager activates the
 * commands on it that belong to the current context. Key changes from the table and from a loaded
 * file both go through setShortcut, which keeps the carriers, their use counts and the command
 * labels in step.
 */
#include "editor/settings/qactionmanager.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <QXmlStreamWriter>

#include "editor/settings/qiconsetmanager.h"
#include "editor/settings/shellhelpers.h"

// Being a child of the action ties the info's lifetime to it and is what lets of() find it again.
QActionInfo::QActionInfo(QAction *action) : QObject(action) {}

// Returns null for a null action and for one with no info attached, such as a carrier made in
// setShortcut, so callers test the result.
QActionInfo *QActionInfo::of(const QAction *action) {
    return action ? action->findChild<QActionInfo *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

namespace {

QIcon iconOf(const QAction *action) {
    const QIconsetManager *icons = QIconsetManager::instance();
    const QActionInfo *info = QActionInfo::of(action);
    return icons && info ? icons->icon(info->name) : QIcon();
}

// Two actions may not share keys when either is available in every context or
// both are available in one context.
bool conflicting(const QActionInfo *a, const QActionInfo *b) {
    if (a->contexts[7] || b->contexts[7]) return true;
    // Flags {0, 2} and {2, 5} meet at 2 and conflict; {0} and {1} do not, so those two commands
    // can use the same keys.
    for (int i = 0; i < 7; ++i)
        if (a->contexts[i] && b->contexts[i]) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------

QActionList::QActionList(QActionManager *manager) : manager(manager) {}

// Refills the list in two model steps, a removal and an insertion, so attached views follow. A
// context outside 0..7 leaves the list empty. Context 7 is matched like the others here: a command
// flagged just for 7 is not listed under context 3.
void QActionList::setContext(int context) {
    // The old connections go first, so commands that leave the list no longer report to it and
    // those that stay are not connected twice.
    for (const QMetaObject::Connection &c : qAsConst(watched))
        disconnect(c);
    watched.clear();
    if (!actions.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, actions.size() - 1);
        actions.clear();
        endRemoveRows();
    }
    if (context < 0 || context > 7) return;
    QList<QAction *> listed;
    for (QAction *action : manager->actions) {
        const QActionInfo *info = QActionInfo::of(action);
        if (info && info->contexts[context]) listed.append(action);
    }
    // An empty result must stop here, since the insertion below would otherwise announce the
    // invalid range 0 to -1.
    if (listed.isEmpty()) return;
    beginInsertRows(QModelIndex(), 0, listed.size() - 1);
    actions = listed;
    endInsertRows();
    for (QAction *action : qAsConst(actions))
        watched << connect(action, &QAction::changed, this, [this, action] {
            // The row is looked up when the signal arrives, because the list may have been
            // refilled since the connection was made. The changed signal also follows a new label
            // or enabled state, which keeps the view current.
            const int row = actions.indexOf(action);
            if (row >= 0) emit dataChanged(index(row), index(row));
        });
}

QAction *QActionList::actionAt(int row) const {
    return row >= 0 && row < actions.size() ? actions.at(row) : nullptr;
}

int QActionList::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : actions.size();
}

QVariant QActionList::data(const QModelIndex &index, int role) const {
    const QAction *action = index.isValid() ? actionAt(index.row()) : nullptr;
    if (!action) return QVariant();
    // The tool tip is shown rather than text(), because translateAction appends a tab and the keys
    // to the text.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return action->toolTip();
    if (role == Qt::DecorationRole && index.column() == 0) return iconOf(action);
    return QVariant();
}

Qt::ItemFlags QActionList::flags(const QModelIndex &index) const {
    const QAction *action = index.isValid() ? actionAt(index.row()) : nullptr;
    if (!action) return Qt::NoItemFlags;
    return action->isEnabled() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------------------

QActionManager::QActionManager(QObject *parent) : QAbstractTableModel(parent), actionList(this) {}

QActionManager::~QActionManager() {
    // Commands are children of the manager's parent, so they would outlive the manager if not
    // deleted here. Carriers are its own children and go with it through QObject.
    while (!actions.isEmpty())
        delete actions.takeFirst();
}

QWidget *QActionManager::window() const {
    return qobject_cast<QWidget *>(parent());
}

// Builds a command without text; translateAction or retranslate supplies that later. The slot and
// enabler strings must come from the SIGNAL and SLOT macros, as they are passed to the
// string-based connect.
QAction *QActionManager::createAction(const QList<int> &contexts, const QString &name, quint32 textId,
                                      bool checkable, QObject *receiver, const char *slot,
                                      const char *enabler) {
    auto *action = new QAction(parent());
    auto *info = new QActionInfo(action);
    for (int id : contexts) {
        // A negative id ends the list and ids above 7 are skipped: {0, 9, 3, -1, 5} sets flags 0
        // and 3.
        if (id < 0) break;
        if (id < 8) info->contexts[id] = true;
    }
    info->name = name;
    info->textId = textId;
    action->setCheckable(checkable);
    if (receiver) {
        // A checkable command reports through toggled(bool), so its slot also runs when the
        // checked state is changed from code.
        if (slot) connect(action, checkable ? SIGNAL(toggled(bool)) : SIGNAL(triggered()), receiver, slot);
        if (enabler) connect(receiver, enabler, action, SLOT(setEnabled(bool)));
    }
    actions.append(action);
    return action;
}

QAction *QActionManager::findAction(const QString &name) const {
    for (QAction *action : actions) {
        const QActionInfo *info = QActionInfo::of(action);
        if (info && info->name == name) return action;
    }
    return nullptr;
}

void QActionManager::translateAction(QAction *action) {
    const QActionInfo *info = QActionInfo::of(action);
    if (!info) return;
    QString label = texts.text(info->textId);
    // The command itself has no shortcut set, since the carrier holds the keys, so they are
    // written into the label. Qt menus draw the part after the tab in the shortcut column.
    if (info->shortcut)
        label +=
            QStringLiteral("\t (%1)").arg(info->shortcut->shortcut().toString(QKeySequence::PortableText));
    action->setText(label);
    action->setToolTip(texts.toolTip(info->textId));
    action->setStatusTip(action->toolTip());
    action->setWhatsThis(texts.whatsThis(info->textId));
}

void QActionManager::retranslate() {
    for (QAction *action : actions)
        translateAction(action);
}

// Moves a command to new keys, or clears them if the sequence is empty. The conflict test comes
// before any change, so a refused request leaves the old keys in force.
void QActionManager::setShortcut(QAction *action, const QKeySequence &keys) {
    QActionInfo *info = QActionInfo::of(action);
    if (!info) return;
    // Nothing to do when the keys are already set, or when clearing a command that has none. This
    // also guarantees that the carrier found below differs from the one released later.
    if (info->shortcut ? info->shortcut->shortcut() == keys : keys.isEmpty()) return;

    QAction *carrier = nullptr;
    if (!keys.isEmpty()) {
        // At most one carrier matches, because a new one is made just when this search finds none.
        for (QAction *c : shortcuts)
            if (c->shortcut() == keys) carrier = c;
    }
    if (carrier) {
        for (QAction *other : actions) {
            const QActionInfo *otherInfo = QActionInfo::of(other);
            if (other == action || !otherInfo || otherInfo->shortcut != carrier) continue;
            if (conflicting(info, otherInfo)) {
                promptWarning(tr("Conflict!"),
                              tr("This shortcut conflict with another that resides in the same scope."));
                return;
            }
        }
    }

    if (QAction *old = info->shortcut) {
        info->shortcut = nullptr;
        // The carrier's data() counts the commands using it. With two commands on Ctrl+S, the
        // first release takes it from 2 to 1 and the carrier stays; the second reaches 0 and it is
        // detached from the window, dropped from the list and deleted.
        const int uses = old->data().toInt() - 1;
        old->setData(uses);
        if (uses <= 0) {
            if (QWidget *w = window()) w->removeAction(old);
            shortcuts.removeOne(old);
            delete old;
        }
    }
    if (keys.isEmpty()) {
        translateAction(action);
        return;
    }
    if (!carrier) {
        carrier = new QAction(this);
        carrier->setShortcut(keys);
        carrier->setData(0);
        connect(carrier, &QAction::triggered, this, &QActionManager::shortcutTriggered);
        shortcuts.append(carrier);
        // The window needs the carrier among its actions for the keys to work there.
        if (QWidget *w = window()) w->addAction(carrier);
    }
    carrier->setData(carrier->data().toInt() + 1);
    info->shortcut = carrier;
    // Must follow the assignment above, as the label is built from info->shortcut.
    translateAction(action);
}

void QActionManager::shortcutTriggered() {
    auto *carrier = qobject_cast<QAction *>(sender());
    if (!carrier || context < 0 || context > 7) return;
    // The list is copied: a triggered command may make or delete actions.
    const QList<QAction *> current = actions;
    for (QAction *action : current) {
        const QActionInfo *info = QActionInfo::of(action);
        // With Ctrl+S shared by one command in context 0 and another in context 1, a current
        // context of 1 activates just the second. Commands flagged 7 respond in any valid context.
        if (info && info->shortcut == carrier && (info->contexts[7] || info->contexts[context]))
            action->activate(QAction::Trigger);
    }
}

namespace {

// Reads a shortcuts file: well-formed, its root "shortcuts".
bool readShortcuts(const QString &fileName, QDomDocument &doc, QString *why) {
    if (!readXmlFile(doc, fileName, why)) return false;
    const QDomElement root = doc.documentElement();
    if (root.tagName() == QLatin1String("shortcuts")) return true;
    if (why)
        *why = QActionManager::tr("%1 is not a shortcuts file: its root element is <%2>, not <shortcuts>.")
                   .arg(fileName, root.tagName());
    return false;
}

} // namespace

bool QActionManager::saveShortcuts(const QString &fileName, QString *error) {
    QString kept;
    const auto readable = [](const QString &file) {
        QDomDocument doc;
        return readShortcuts(file, doc, nullptr);
    };
    // This has to precede the save, which writes to the same file name. A failure here ends the
    // call with nothing saved.
    if (!keepUnreadable(fileName, readable, &kept, error)) return false;
    if (!kept.isEmpty())
        promptWarning(tr("Shortcuts"),
                      tr("The shortcuts file %1 could not be read. It was kept as %2 and the "
                         "current shortcuts were saved in its place.")
                          .arg(fileName, kept));
    return saveXmlFile(
        fileName, QStringLiteral("ZWQShortcutML"),
        [this](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("shortcuts"));
            for (QAction *action : actions) {
                const QActionInfo *info = QActionInfo::of(action);
                // Commands without keys get no entry.
                if (!info || !info->shortcut) continue;
                xml.writeEmptyElement(QStringLiteral("shortcut"));
                xml.writeAttribute(QStringLiteral("action"), info->name);
                xml.writeAttribute(QStringLiteral("keys"),
                                   info->shortcut->shortcut().toString(QKeySequence::PortableText));
            }
            xml.writeEndElement();
        },
        error);
}

bool QActionManager::loadShortcuts(const QString &fileName) {
    QDomDocument doc;
    QString why;
    if (!readShortcuts(fileName, doc, &why)) {
        if (!why.isEmpty()) promptCritical(tr("XML"), why);
        return false;
    }
    const QDomElement root = doc.documentElement();
    // Entries are applied in file order through setShortcut, so the conflict test holds for loaded
    // keys too. Unknown command names are skipped, an entry with empty keys clears the shortcut,
    // and commands the file does not mention keep their present keys.
    for (QDomElement e = root.firstChildElement(QStringLiteral("shortcut")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("shortcut"))) {
        const QKeySequence keys(e.attribute(QStringLiteral("keys")), QKeySequence::PortableText);
        if (QAction *action = findAction(e.attribute(QStringLiteral("action")))) setShortcut(action, keys);
    }
    return true;
}

int QActionManager::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : actions.size();
}

int QActionManager::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant QActionManager::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= actions.size()) return QVariant();
    const QAction *action = actions.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (index.column() == 0) return action->toolTip();
        const QActionInfo *info = QActionInfo::of(action);
        // The same portable form is parsed by setData, so an untouched edit yields equal keys and
        // setShortcut returns early.
        if (index.column() == 1 && info && info->shortcut)
            return info->shortcut->shortcut().toString(QKeySequence::PortableText);
        return QVariant();
    }
    if (role == Qt::DecorationRole && index.column() == 0) return iconOf(action);
    return QVariant();
}

bool QActionManager::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() < 0 || index.row() >= actions.size())
        return false;
    setShortcut(actions.at(index.row()), QKeySequence(value.toString(), QKeySequence::PortableText));
    return true;
}

QVariant QActionManager::headerData(int section, Qt::Orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (section == 0) return tr("Function");
    if (section == 1) return tr("Keys");
    return QVariant();
}

Qt::ItemFlags QActionManager::flags(const QModelIndex &index) const {
    // Just the keys column can be edited; the command column is display only.
    if (index.isValid() && index.column() == 1) return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled;
}

#include "moc_qactionmanager.cpp"
