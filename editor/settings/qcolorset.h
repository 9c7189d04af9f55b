// Colour sets: the colours of the code highlighting and of the sprite views, 19
// roles each with a colour and, for text, bold and italic flags. A set is an
// XML file in the folder "colorsets" of the program folder, named after the
// set (document type "ZWQColorsML", root "colors", one "color" element per
// role with "name", "value" as "r,g,b" and, except for the line and range
// roles, "bold" and "italic").
//
// QColorsetManager is the one global object that lists the sets, loads one
// into its colour map, writes the map to a file, and is the list model of the
// 19 roles that the Options dialog shows (display: the role's name;
// foreground: a text role's colour, or the contrasting text colour of an area
// role; background: an area role's colour). The painters read the map when the
// interface applies the configuration.
#ifndef PM3_SETTINGS_QCOLORSET_H
#define PM3_SETTINGS_QCOLORSET_H

#include <QAbstractListModel>
#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>

// The colour of one role. A default one is black, not bold, not italic.
struct QColorsetColor {
    QColor color = QColor(Qt::black);
    bool bold = false;
    bool italic = false;
};

class QColorsetManager : public QAbstractListModel {
    Q_OBJECT
  public:
    // Lists the sets of the folder; the map and the current name start empty.
    // The first manager made is the global one (start-up makes it with the
    // program folder + "/colorsets").
    explicit QColorsetManager(const QString &folder);
    ~QColorsetManager() override;
    // The global manager; null when none was made.
    static QColorsetManager *instance();

    // The key of a role row (0 "comment" ... 18 "clsn2def"); empty for another row.
    static QString roleKey(int row);

    // Rebuilds the name list: the translated "Custom" first, then the complete
    // base names of the folder's readable files (no links) in name order,
    // "Custom" itself left out.
    void refresh();
    int count() const { return names.size(); }
    QString name(int index) const { return names.at(index); }
    QString current() const { return currentName; }
    QString folder() const { return folderPath; }
    // The translated "Custom".
    static QString customName();

    // Loads <folder>/<name>.xml into the map and makes the name current. Without
    // `force`, the current set is not loaded again (false, nothing changes).
    // Otherwise the map is emptied first; false, with the current name kept,
    // when the name is not one of the list (nor "Custom"), or the file is not a
    // regular file of at most 16 MB, unreadable or malformed (the XML box is
    // shown), or its root is not "colors". Elements whose value is not three numbers of one
    // to three digits separated by commas are skipped; any role name is kept.
    bool load(const QString &name, bool force);
    // Writes the map to the file, replacing it only once complete; with
    // `makeCurrent` the file's base name becomes the current name and the list is
    // rebuilt. False, with the reason in errorString(), when the file cannot be
    // written; nothing else changes then.
    bool save(const QString &path, bool makeCurrent);
    QString errorString() const { return error; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The loaded colours by role key. Read with the subscript: a role the set
    // lacks is inserted as a default colour. The Options dialog edits it in place.
    QMap<QString, QColorsetColor> colors;

  private:
    QString folderPath;
    QStringList names;
    QString currentName;
    QString error;
};

// Black for a light colour, white for a dark one: black when the luminance
// (299 r + 587 g + 114 b) / 1000 is above 130.
QColor contrastColor(const QColor &color);

#endif
