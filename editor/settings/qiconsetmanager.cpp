/*
 * Maps action names to image files of the current icon set and hands the resulting icons to the
 * actions of a manager. apply() selects the set and reads its map; icon() then joins folder, set
 * and mapped file name, and reads the image anew on each call.
 */
#include "editor/settings/qiconsetmanager.h"

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QFile>

#include "editor/settings/qactionmanager.h"
#include "editor/settings/shellhelpers.h"
#include "editor/settings/qkitsavefile.h"

namespace {
QIconsetManager *globalIconsets = nullptr;
} // namespace

QIconsetManager::QIconsetManager(const QString &folder) : folder(folder) {
    if (!globalIconsets) globalIconsets = this;
    names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QIconsetManager::~QIconsetManager() {
    if (globalIconsets == this) globalIconsets = nullptr;
}

QIconsetManager *QIconsetManager::instance() {
    return globalIconsets;
}

QIcon QIconsetManager::icon(const QString &name) const {
    const auto it = icons.constFind(name);
    if (current.isEmpty() || it == icons.constEnd()) return QIcon();
    return readKitIcon(folder + QLatin1Char('/') + current + QLatin1Char('/') + it.value());
}

void QIconsetManager::apply(const QString &name, QActionManager *manager, bool switchSet) {
    if (switchSet) {
        if (name == current) return;
        current = names.contains(name) ? name : QString();
        // The old map is not cleared on this way out, but icon() checks the current name first and
        // so gives no image from it.
        if (current.isEmpty()) return;
        // Emptied before reading, so a set whose file fails to load stays current with no icons,
        // and the actions keep those they had.
        icons.clear();
        QDomDocument doc(QStringLiteral("ZWQIconsetML"));
        if (!loadXmlFile(doc, folder + QLatin1Char('/') + current + QStringLiteral("/Iconset.xml"), nullptr))
            return;
        const QDomElement root = doc.documentElement();
        if (root.tagName() != QLatin1String("iconset")) return;
        for (QDomElement e = root.firstChildElement(QStringLiteral("icon")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("icon")))
            icons.insert(e.attribute(QStringLiteral("name")), e.attribute(QStringLiteral("file")));
    }
    if (icons.isEmpty() || !manager) return;
    for (int i = 0; i < manager->rowCount(); ++i) {
        QAction *action = manager->actionAt(i);
        const QActionInfo *info = QActionInfo::of(action);
        const QString actionName = info ? info->name : QString();
        // An action without a mapped name loses its icon, so none of the previous set's remains
        // beside the new ones.
        action->setIcon(!actionName.isEmpty() && icons.contains(actionName) ? icon(actionName) : QIcon());
    }
}
