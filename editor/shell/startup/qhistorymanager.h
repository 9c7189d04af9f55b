// The recent project files: the entries of the "Open recent" menu, kept in
// the XML file "history.xml" between runs.
#pragma once

#include <QObject>
#include <QStringList>

class QMenu;

class QHistoryManager : public QObject {
    Q_OBJECT
  public:
    QHistoryManager(QMenu *menu, const QString &fileName);

    // Appends the entries of the file and rebuilds the menu; false when the
    // file is missing, malformed or has another root.
    bool load();
    // Writes the list; false when the file cannot be written.
    bool save();
    // Records an opened definition: first in the list, without duplicates,
    // the list cut to the setting "max_history".
    void addEntry(const QString &path);
    bool updateMenu();
    // Emits entryTriggered for an existing file; for a missing one asks
    // whether to drop it from the list.
    void openEntry(const QString &path);

    const QStringList &list() const { return entries; }
    QString file() const { return fileName; }

  signals:
    void entryTriggered(QString path);

  public slots:
    void actionTriggered();
    void allTriggered();
    void clearTriggered();

  private:
    bool enabled = true;
    QMenu *menu;
    QString fileName;
    QStringList entries;
};
