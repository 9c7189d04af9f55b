// The recent project files: the entries of the "Open recent" menu, kept in
// the XML file "history.xml" between runs.
#pragma once

#include <QObject>
#include <QStringList>

#include "editor/settings/shellhelpers.h"

class QMenu;

class QHistoryManager : public QObject {
    Q_OBJECT
  public:
    QHistoryManager(QMenu *menu, const QString &fileName);

    // Appends the entries of the file, up to the setting "max_history" (at
    // least one; the reading stops there, so a file of any length costs no
    // more), and rebuilds the menu; false when the file is missing, is not a
    // regular file of at most 16 MB, cannot be read, is malformed before that
    // point or has another root. Every failure but a missing file shows one box
    // that names the file and the reason.
    bool load();
    // Writes the list; false, with the reason in `error` when given, when the
    // file cannot be written. A file that lies there and would not load is
    // first kept aside under a name of its own ("<file>.bad", "<file>.bad-2",
    // ...), and a warning names it.
    bool save(QString *error = nullptr);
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
