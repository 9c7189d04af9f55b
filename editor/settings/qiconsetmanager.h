// Icon sets: the editor's icons come from a folder of "iconsets" in the
// program folder, holding image files and an "Iconset.xml" (document type
// "ZWQIconsetML", root "iconset", one "icon" element per icon with "name" and
// "file", the file relative to the set's folder). Icon names are the action
// names of the action managers, and a few more that views ask for.
#ifndef PM3_SETTINGS_QICONSETMANAGER_H
#define PM3_SETTINGS_QICONSETMANAGER_H

#include <QIcon>
#include <QMap>
#include <QString>
#include <QStringList>

class QActionManager;

class QIconsetManager {
  public:
    // Lists the sets of the folder (the program folder + "/iconsets"); none is
    // current. The first manager made is the global one.
    explicit QIconsetManager(const QString &folder);
    ~QIconsetManager();
    // The global manager; null when none was made.
    static QIconsetManager *instance();

    int count() const { return names.size(); }
    QString name(int index) const { return names.at(index); }
    QString currentName() const { return current; }

    // The icon of this name in the current set; without an entry (or without a
    // current set) an icon without image.
    QIcon icon(const QString &name) const;

    // With `switchSet`, first makes the named set current and reads its icon
    // map; the set already current is left alone (nothing is reloaded and no
    // action is touched), and an unlisted name leaves no set current. Then,
    // when the map holds icons, every action of the manager (may be null) gets
    // the icon its name maps to, or an empty icon when its name maps to none.
    // Without `switchSet` only the current set's icons are given.
    void apply(const QString &name, QActionManager *manager, bool switchSet);

  private:
    QString folder;
    QStringList names;
    QMap<QString, QString> icons;
    QString current;
};

#endif
