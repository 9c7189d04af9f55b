// The editor's one settings store: every option of the editor as a keyed value
// with a built-in default, and the list of configured engines in which a
// project is tested. It reads and writes the configuration file "config.xml"
// (document type "ZWQConfigML", root "configuration", one "config" element
// with "name" and "value" per setting), a format that the configuration export
// of the Options dialog shares.
//
// Every part of the editor reads and writes settings by key through the public
// map `settings`, with its subscript, and converts with toBool, toInt or
// toString: a key that was never written reads as false, 0 or the empty string
// (and is inserted with an invalid value, which the next save writes with an
// empty value). Values read back from a file are strings. The store sends no
// change notifications; parts take the values when they are built or when the
// interface applies the configuration.
//
// The engine list is also a list model (display role: the name; decoration
// role: the icon, or ":/imgs/Imgs/tarko.png" when it has none) for the views
// of the Options dialog and the run dialog.
#ifndef PM3_SETTINGS_QTARKOMODEL_H
#define PM3_SETTINGS_QTARKOMODEL_H

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "editor/settings/shellhelpers.h"

class QDomDocument;

// The parameter line for stage projects of an engine entry that was given
// none (one kept from before entries had it): Basic against Basic, the second
// played by the computer, on the project under test as the stage.
inline constexpr char defaultStageParameters[] = "basic basic -p2.ai 1 -s %0";

// One configured engine.
struct QTarkoEntry {
    QString name;   // shown in the engine lists
    QString exe;    // path of the engine's program
    QString params; // parameter line, with the numbered placeholders of the run command
    QString icon;   // image shown beside the name; empty: the default icon
    // The parameter line when the current project is a stage, which the engine
    // takes only as the stage of a match ("-s"); used unless `params` names the
    // current project as the stage itself; empty: `params` serves stages too.
    QString stageParams = QLatin1String(defaultStageParameters);
};

class QTarkoModel : public QAbstractListModel {
  public:
    // The defaults in place and an empty engine list.
    QTarkoModel();
    ~QTarkoModel() override;

    // Empties the settings and inserts the 62 defaults; the engine list stays.
    void loadDefaults();

    // Replaces the settings with the defaults overlaid by the file's values and
    // appends the file's engines (every number n with a "tarko_<n>_name" key, in
    // ascending order) to the engine list. False, with the settings at their
    // defaults, the engine list unchanged and the reason in errorString() (for
    // malformed text its line and column), when the file is missing, is not a
    // regular file of at most 16 MB, cannot be read, is not well-formed XML or
    // has another root than "configuration". Shows nothing: the caller tells.
    bool load(const QString &path);

    // Writes the settings and the engine list to the file: the engine keys are
    // rewritten from the list (numbered from 0, mirrored into the settings), then
    // one "config" element per setting in ascending key order. The file is
    // replaced only once complete. A file that lies there and would not load is
    // first kept aside under a name of its own ("<path>.bad", "<path>.bad-2",
    // ...; a box names it), so a configuration the editor could not read, or
    // one kept before, is never overwritten. False, with the reason in
    // errorString(), when it cannot be written (or such a file cannot be set
    // aside).
    bool save(const QString &path);
    // Why the last load or save failed; empty after one that succeeded.
    QString errorString() const { return error; }
    // What the last load changed of the file's values: a number that sizes,
    // places or chooses something (the engine last chosen included: a row of
    // the list) and lies outside the values the editor works with (or is no
    // number at all) is replaced by its default (or left unset, for a key
    // without one); the name of a set of the program folder that is a
    // path, and a picture file that is there but not one the views can take
    // (not a regular file, too large), give way to their defaults. Each is
    // named here with its key and value.
    QStringList warnings() const { return warnings_; }

    // The engine list. Rows passed in must be valid.
    // The four-field addEntry gives the entry the default stage line; the
    // four-field setEntry keeps the row's.
    bool addEntry(const QString &name, const QString &exe, const QString &params, const QString &icon);
    bool addEntry(const QTarkoEntry &entry);
    QTarkoEntry entry(int row) const;
    // Replaces the fields of a row; views are told the row was removed and
    // inserted again.
    void setEntry(int row, const QString &name, const QString &exe, const QString &params,
                  const QString &icon);
    void setEntry(int row, const QTarkoEntry &entry);
    // Moves the entry at `from` to row `to` (the Options dialog passes to = from - 1).
    void moveEntry(int from, int to);
    void removeEntry(int row);
    void clearEntries();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Conveniences over `settings`: the subscript read (inserting a missing key)
    // and the subscript write.
    QVariant value(const QString &key) { return settings[key]; }
    void setValue(const QString &key, const QVariant &value) { settings[key] = value; }
    bool contains(const QString &key) const { return settings.contains(key); }

    // Every setting by key, iterated in ascending key order.
    QMap<QString, QVariant> settings;

  private:
    // Reads a configuration file: well-formed, its root "configuration".
    static bool readConfiguration(const QString &path, QDomDocument &doc, QString *why);
    void keepNumberInRange(const QString &path, const QMap<QString, QVariant> &defaults, const QString &key,
                           int min, int max, bool area);
    void keepNumbersInRange(const QString &path, const QMap<QString, QVariant> &defaults);
    void keepPathsInBounds(const QString &path, const QMap<QString, QVariant> &defaults);

    QList<QTarkoEntry> entries;
    QString error;
    QStringList warnings_;
};

// The one settings store of the editor, created on first use with the defaults.
QTarkoModel *tarkoModel();

#endif
