// Interface languages: each folder of "languages" in the program folder is a
// language, named by its folder (the id the setting "language" stores), with
// an "info.xml" (document type "ZWQLanguageML", root "language", children
// "name", "author" and "contact" with the attribute "value") and any number of
// Qt translation files ("*.qm"). Making a language current installs all its
// translation files into the application, so every text that goes through
// Qt's translation follows; when two files translate one text, the file whose
// name sorts last wins.
#ifndef PM3_SETTINGS_QLANGUAGEMANAGER_H
#define PM3_SETTINGS_QLANGUAGEMANAGER_H

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QCoreApplication;
class QTranslator;

// One listed language.
struct QLanguageInfo {
    QString id;      // the folder's name
    QString name;    // display name
    QString author;  //
    QString contact; //
};

class QLanguageManager : public QObject {
    Q_OBJECT
  public:
    // Lists the languages of the folder (the program folder + "/languages");
    // none is current. Translators go into `app`. The first manager made is the
    // global one.
    QLanguageManager(QCoreApplication *app, const QString &folder);
    ~QLanguageManager() override;
    // The global manager; null when none was made.
    static QLanguageManager *instance();

    // Lists the folder again: every folder not starting with a point whose
    // info.xml reads with the root "language" (a malformed one shows the XML
    // box), in name order; then makes the current language current again.
    void refresh();

    // Makes the language with this id (exact match) current: removes the old
    // translators, installs every "*.qm" file of its folder (letter case of the
    // suffix ignored) in name order, and emits langChanged(). An unlisted id
    // leaves no language current and changes nothing else.
    void setLanguage(const QString &id);
    QString currentLanguage() const { return current; }

    int count() const { return languages.size(); }
    // The entry at an index within 0 .. count() - 1.
    const QLanguageInfo *languageAt(int index) const { return languages.at(index); }
    // The index of the language with this id (exact match), or -1.
    int indexOf(const QString &id) const;
    // The id of the entry at an index; empty when out of range.
    QString name(int index) const;

  signals:
    // After a language was made current.
    void langChanged();

  private:
    void removeTranslators();

    QCoreApplication *app;
    QString folder;
    QList<QLanguageInfo *> languages;
    QString current;
    QList<QTranslator *> translators;
    QList<QByteArray> translations; // the bytes each translator reads (read once, as every file is)
};

#endif
