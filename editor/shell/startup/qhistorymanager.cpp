/*
 * Keeps a list of recently opened paths, newest first, and mirrors it in a menu and an XML file.
 * load() and save() move the list between memory and disk, and both use readHistory(), the latter
 * just to test whether the old file is still readable. Each change to the list is followed by
 * updateMenu(), which rebuilds the whole menu. A click on an entry passes through openEntry(),
 * which either emits entryTriggered or offers to drop a missing file.
 */
#include "qhistorymanager.h"

#include "editor/settings/qtarkomodel.h"
#include "editor/settings/shellhelpers.h"

#include <QAction>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QHistoryManager::QHistoryManager(QMenu *menu, const QString &fileName) : menu(menu), fileName(fileName) {}

namespace {

// The most entries a history is read to.
int historyLimit() {
    // A missing or non-numeric setting converts to 0, which is raised to 1 here; with a limit of 0
    // the reader would never look at the file.
    return qMax(1, tarkoModel()->settings["max_history"].toInt());
}

// Reads the first `limit` entries of a history file into `entries`: the "file"
// attribute of each "entry" element right under the root "history". The file
// is read as a stream that stops at the limit. False with the reason (the
// file's name first) when it is missing (`why` left empty), is not a bounded
// regular file, is malformed up to that point or has another root.
bool readHistory(const QString &fileName, int limit, QStringList *entries, QString *why) {
    if (why) why->clear();
    if (!QFileInfo::exists(fileName)) return false;
    QFile file;
    if (!openBoundedFile(file, fileName, MaxXmlFileSize, why)) return false;
    QXmlStreamReader reader(&file);
    QStringList read;
    int depth = 0;
    // The reader counts lines from 1 but columns from 0, hence the added 1: a fault at the very
    // start of a line is reported as column 1.
    auto fault = [&](const QString &reason) {
        if (why)
            *why = xmlFaultText(fileName, int(reader.lineNumber()), int(reader.columnNumber()) + 1, reason);
        return false;
    };
    while (!reader.atEnd() && read.size() < limit) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) --depth;
        if (token != QXmlStreamReader::StartElement) continue;
        // The depth rises at each start tag and falls at each end tag, so the root is at 1 and its
        // direct children at 2. An "entry" nested inside another element is at 3 or more and is
        // passed over.
        if (++depth > MaxXmlDepth)
            return fault(QObject::tr("elements nested deeper than %1 levels").arg(MaxXmlDepth));
        if (depth == 1 && reader.name() != QLatin1String("history")) {
            if (why)
                *why =
                    QHistoryManager::tr("%1 is not a history file: its root element is <%2>, not <history>.")
                        .arg(fileName, reader.name().toString());
            return false;
        }
        if (depth == 2 && reader.name() == QLatin1String("entry"))
            read << reader.attributes().value(QLatin1String("file")).toString();
    }
    // The loop also ends on a parse error, so this check tells a broken file from one that was
    // read to its end or to the limit.
    if (reader.hasError()) return fault(reader.errorString());
    if (file.error() != QFileDevice::NoError) {
        if (why) *why = QObject::tr("%1 could not be read: %2").arg(fileName, file.errorString());
        return false;
    }
    // Filled only on success, so a caller's list is untouched when reading fails halfway.
    if (entries) *entries = read;
    return true;
}

} // namespace

bool QHistoryManager::load() {
    QStringList read;
    QString why;
    if (!readHistory(fileName, historyLimit(), &read, &why)) {
        // An empty reason means the file is missing, which is normal before the first save and so
        // stays silent.
        if (!why.isEmpty()) promptCritical(tr("XML"), why);
        return false;
    }
    entries << read;
    updateMenu();
    return true;
}

bool QHistoryManager::save(QString *error) {
    QString kept;
    const auto readable = [](const QString &file) {
        return readHistory(file, historyLimit(), nullptr, nullptr);
    };
    if (!keepUnreadable(fileName, readable, &kept, error)) return false;
    if (!kept.isEmpty())
        promptWarning(tr("History"), tr("The history file %1 could not be read. It was kept as %2 and the "
                                        "current list was saved in its place.")
                                         .arg(fileName, kept));
    return saveXmlFile(
        fileName, "ZWQHistoryML",
        [this](QXmlStreamWriter &w) {
            w.writeStartElement("history");
            for (const QString &entry : entries) {
                w.writeStartElement("entry");
                w.writeAttribute("file", entry);
                w.writeEndElement();
            }
            w.writeEndElement();
        },
        error);
}

void QHistoryManager::addEntry(const QString &path) {
    // Off while allTriggered() runs, so that opening every entry does not reshuffle the list.
    if (!enabled) return;
    const int at = entries.indexOf(path);
    if (at < 0) {
        // Cut while the list is at least as long as the maximum, so that a list
        // loaded longer (or kept after the setting was lowered) comes back to it.
        const int max = qMax(1, tarkoModel()->settings["max_history"].toInt());
        // Stops one short of the maximum to leave room for the new path: with 12 entries and a
        // maximum of 10, three are removed, leaving 9, and the prepend makes 10.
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
        // The menu shows the name without folder and last suffix, so "/a/x.v2.def" appears as
        // "x.v2". Different files can look alike there, which is why the full path travels in the
        // action's data.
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
    // The path is a string of its own, so it stays valid even if openEntry() rebuilds the menu and
    // the action is deleted with it.
    if (auto *a = qobject_cast<QAction *>(sender())) openEntry(a->data().toString());
}

void QHistoryManager::allTriggered() {
    enabled = false;
    // openEntry() may remove missing files from the list, so the loop walks a copy.
    const QStringList copy = entries;
    for (const QString &entry : copy)
        openEntry(entry);
    enabled = true;
}

void QHistoryManager::clearTriggered() {
    // Clears memory and menu only; the file keeps its entries until save() is called.
    entries.clear();
    updateMenu();
}

#include "moc_qhistorymanager.cpp"
