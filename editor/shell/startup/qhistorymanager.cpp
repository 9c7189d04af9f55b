#include "qhistorymanager.h"

#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QXmlStreamWriter>

QHistoryManager::QHistoryManager(QMenu *menu, const QString &fileName) : menu(menu), fileName(fileName) {}

bool QHistoryManager::load() {
    QDomDocument doc("ZWQHistoryML");
    if (!loadXmlFile(doc, fileName, nullptr)) {
        if (QFileInfo(fileName).isFile()) unreadFiles.remember(fileName);
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != "history") {
        unreadFiles.remember(fileName);
        promptCritical(tr("XML"), tr("%1 is not a history file: its root element is <%2>, not <history>.")
                                      .arg(fileName, root.tagName()));
        return false;
    }
    unreadFiles.forget(fileName);
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (!e.isNull() && e.tagName() == "entry") entries << e.attribute("file");
    }
    updateMenu();
    return true;
}

bool QHistoryManager::save() {
    QString kept;
    if (!unreadFiles.keepAside(fileName, &kept, nullptr)) return false;
    if (!kept.isEmpty())
        promptWarning(tr("History"), tr("The history file %1 could not be read. It was kept as %2 and the "
                                        "current list was saved in its place.")
                                         .arg(fileName, kept));
    return saveXmlFile(fileName, "ZWQHistoryML", [this](QXmlStreamWriter &w) {
        w.writeStartElement("history");
        for (const QString &entry : entries) {
            w.writeStartElement("entry");
            w.writeAttribute("file", entry);
            w.writeEndElement();
        }
        w.writeEndElement();
    });
}

void QHistoryManager::addEntry(const QString &path) {
    if (!enabled) return;
    const int at = entries.indexOf(path);
    if (at < 0) {
        // Cut while the list is at least as long as the maximum, so that a list
        // loaded longer (or kept after the setting was lowered) comes back to it.
        const int max = qMax(1, tarkoModel()->settings["max_history"].toInt());
        while (entries.size() >= max)
            entries.removeLast();
        entries.prepend(path);
    } else {
        entries.move(at, 0);
    }
    updateMenu();
}

bool QHistoryManager::updateMenu() {
    if (!menu) return true;
    menu->clear();
    for (const QString &entry : entries) {
        QAction *a = menu->addAction(QFileInfo(entry).completeBaseName());
        a->setData(entry);
        connect(a, SIGNAL(triggered()), this, SLOT(actionTriggered()));
    }
    menu->addSeparator();
    connect(menu->addAction(tr("Open all")), SIGNAL(triggered()), this, SLOT(allTriggered()));
    connect(menu->addAction(tr("Clear")), SIGNAL(triggered()), this, SLOT(clearTriggered()));
    return true;
}

void QHistoryManager::openEntry(const QString &path) {
    if (!QFileInfo::exists(path)) {
        const QString text =
            tr("The file '%1' doesn't exists. Do you want to remove it from the history?").arg(path);
        if (QUserPrompt::current()->ask(QUserPrompt::Warning, tr("File not found!"), text,
                                        QUserPrompt::Yes | QUserPrompt::No,
                                        QUserPrompt::Yes) == QUserPrompt::Yes) {
            entries.removeAll(path);
            updateMenu();
        }
        return;
    }
    emit entryTriggered(path);
}

void QHistoryManager::actionTriggered() {
    if (auto *a = qobject_cast<QAction *>(sender())) openEntry(a->data().toString());
}

void QHistoryManager::allTriggered() {
    enabled = false;
    const QStringList copy = entries;
    for (const QString &entry : copy)
        openEntry(entry);
    enabled = true;
}

void QHistoryManager::clearTriggered() {
    entries.clear();
    updateMenu();
}

#include "moc_qhistorymanager.cpp"
