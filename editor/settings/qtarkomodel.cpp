/*
 * Keeps the configuration as a map of settings and the engines as a list of entries that views
 * show as rows. load() starts from the defaults, lays the file's values over them, replaces or
 * drops those that do not pass its checks, and then builds entries from the tarko_ keys. save()
 * goes the other way: it rewrites those keys from the entries and writes the whole map as XML.
 * Between the two, the entries and not the keys hold the current engines.
 */
#include "editor/settings/qtarkomodel.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>
#include <vector>

#include "editor/settings/codepages.h"
#include "editor/settings/shellhelpers.h"
#include "editor/settings/qkitsavefile.h"

namespace {

QString modelText(const char *text) {
    return QCoreApplication::translate("QTarkoModel", text);
}

// Builds the key for one field of an engine: 0 and "name" give tarko_0_name. load() and save()
// both use it, so the format must stay in step with the patterns that search for these keys.
QString engineKey(qulonglong n, const char *field) {
    return QStringLiteral("tarko_%1_%2").arg(n).arg(QLatin1String(field));
}

const QString defaultIcon = QStringLiteral(":/imgs/Imgs/tarko.png");

} // namespace

QTarkoModel::QTarkoModel() {
    loadDefaults();
}

QTarkoModel::~QTarkoModel() = default;

// Resets the settings but leaves the entries alone. load() takes its fallback values from here; a
// setting with no line here, such as zoom_center or main_toolbar, has no fallback and is removed
// when its number is refused.
void QTarkoModel::loadDefaults() {
    settings.clear();
    const QString empty;
    auto s = [this](const char *key, const QVariant &value) { settings.insert(QLatin1String(key), value); };
    s("language", QStringLiteral("en-us"));
    s("preset", QStringLiteral("Classic"));
    s("iconset", empty);
    s("stylesheet", empty);
    s("colorset", empty);
    s("window_left", 0);
    s("window_top", 0);
    s("window_width", 580);
    s("window_height", 750);
    s("window_state", 0);
    s("show_left_panel", true);
    s("show_right_panel", true);
    s("cache_type", 0);
    s("cache_compression", true);
    s("undo_limit", 64);
    s("backup_onload", false);
    s("ask_save_palettes", true);
    s("default_codepage", 0);
    s("enable_file_watcher", false);
    s("sort_file_names", true);
    s("max_history", 30);
    s("confirm_delete", true);
    s("confirm_close", true);
    s("confirm_editimg", true);
    s("show_addsprite_dialog", true);
    s("show_addsound_dialog", true);
    s("show_addpalette_dialog", true);
    s("switch_to_imgpal", true);
    s("show_trans_color", false);
    s("use_opengl", false);
    s("zoom_level", 2);
    s("zoom_mode", 1);
    s("main_axis_x", 150);
    s("main_axis_y", 250);
    s("onion_effect", 1);
    s("onion_opacity", 100);
    s("thumb_size", 64);
    s("show_spr_cross", true);
    s("show_anim_cross", true);
    s("show_rulers", true);
    s("show_clsn1", true);
    s("show_clsn2", true);
    s("show_clsn_def1", true);
    s("show_clsn_def2", true);
    s("clsn_opacity", 100);
    s("background_type", 1);
    s("background_x", -213);
    s("background_y", -208);
    s("background_file", empty);
    s("crosshair_type", 0);
    s("crosshair_sprite", empty);
    s("crosshair_animation", empty);
    s("crosshair_extra", empty);
    s("font_name", QStringLiteral("Courier"));
    s("font_size", 10);
    s("code_line_numbers", true);
    s("code_highlight_line", true);
    s("code_highlight_blocks", false);
    s("code_folding_markers", true);
    s("code_paren_matching", true);
    s("show_sctrl_list", true);
    s("auto_expand_tree", false);
}

namespace {

// The numbers of the configuration that size something, place something or
// choose one of a few kinds, with the values the editor works with. An area is
// 0 (none stored) or one of the four sides of the window.
struct NumberRange {
    // Must match the name in the settings exactly, since a key that is not found there is passed
    // over silently.
    const char *key;
    int min;
    int max;
    // When true, min and max play no part in the check.
    bool area;
};

// Holds the limits that are fixed. Those of default_codepage and last_tarko depend on the system
// and on the engine list, so they are checked by separate calls.
const NumberRange numberRanges[] = {
    {.key = "window_left", .min = -32768, .max = 32767, .area = false},
    {.key = "window_top", .min = -32768, .max = 32767, .area = false},
    {.key = "window_width", .min = 0, .max = 16384, .area = false},
    {.key = "window_height", .min = 0, .max = 16384, .area = false},
    {.key = "window_state", .min = 0, .max = 15, .area = false},
    {.key = "cache_type", .min = 0, .max = 1, .area = false},
    {.key = "undo_limit", .min = 0, .max = 100000, .area = false},
    {.key = "max_history", .min = 0, .max = 1000, .area = false},
    {.key = "zoom_level", .min = 0, .max = 255, .area = false},
    {.key = "zoom_mode", .min = 0, .max = 1, .area = false},
    {.key = "zoom_center", .min = 0, .max = 1, .area = false},
    {.key = "main_axis_x", .min = -32768, .max = 32767, .area = false},
    {.key = "main_axis_y", .min = -32768, .max = 32767, .area = false},
    {.key = "onion_effect", .min = 0, .max = 3, .area = false},
    {.key = "onion_opacity", .min = 0, .max = 100, .area = false},
    {.key = "thumb_size", .min = 1, .max = 1024, .area = false},
    {.key = "clsn_opacity", .min = 0, .max = 100, .area = false},
    {.key = "background_type", .min = 0, .max = 5, .area = false},
    {.key = "background_x", .min = -2000, .max = 2000, .area = false},
    {.key = "background_y", .min = -2000, .max = 2000, .area = false},
    {.key = "crosshair_type", .min = 0, .max = 2, .area = false},
    {.key = "font_size", .min = 0, .max = 99, .area = false},
    {.key = "action_list_width", .min = 0, .max = 16384, .area = false},
    {.key = "action_list_area", .min = 0, .max = 8, .area = true},
    {.key = "main_toolbar", .min = 0, .max = 8, .area = true},
    {.key = "extra_toolbar", .min = 0, .max = 8, .area = true},
    {.key = "calculator_x", .min = -32768, .max = 32767, .area = false},
    {.key = "calculator_y", .min = -32768, .max = 32767, .area = false},
    {.key = "clipboard_x", .min = -32768, .max = 32767, .area = false},
    {.key = "clipboard_y", .min = -32768, .max = 32767, .area = false},
    {.key = "find_multi_x", .min = -32768, .max = 32767, .area = false},
    {.key = "find_multi_y", .min = -32768, .max = 32767, .area = false},
};

} // namespace

// Checks one setting and, if it does not fit, notes a warning and puts the default back, or
// removes the key when there is none. The defaults must be a copy made before the file's values
// were laid over them.
void QTarkoModel::keepNumberInRange(const QString &path, const QMap<QString, QVariant> &defaults,
                                    const QString &key, int min, int max, bool area) {
    // Serves the wording of the warning: 99999999999 does not fit an int but matches, so it is
    // reported as out of range, while 12px is reported as not a number.
    static const QRegularExpression digits(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    const auto it = settings.constFind(key);
    if (it == settings.constEnd()) return;
    // A value left empty reads as 0, as the readers take it; any other text
    // must be a number that fits. The text is read, not the value: the
    // value's toInt keeps the low 32 bits of a longer number (2^32 reads
    // as 0) and reads a text that is no number as 0.
    const QString text = it.value().toString();
    bool number = false;
    const int value = text.toInt(&number);
    if (!number && text.isEmpty()) return;
    // An area must be a single side: 3 lies between 0 and 8 but is refused because it is none of
    // the listed values.
    const bool fits = number && (area ? value == 0 || value == 1 || value == 2 || value == 4 || value == 8
                                      : value >= min && value <= max);
    if (fits) return;
    const bool fallback = defaults.contains(key);
    const QString range = area ? modelText("0, 1, 2, 4 or 8") : modelText("%1 to %2").arg(min).arg(max);
    const QString then =
        fallback ? modelText("using %1").arg(defaults.value(key).toString()) : modelText("left unset");
    if (number || digits.match(text).hasMatch())
        warnings_ << modelText("%1: %2 %3 is out of range (%4), %5").arg(path, key, text, range, then);
    else
        warnings_ << modelText("%1: %2 '%3' is not a number (%4), %5").arg(path, key, text, range, then);
    // The text for the warning was copied out earlier, as this changes the map that the iterator
    // points into.
    if (fallback)
        settings.insert(key, defaults.value(key));
    else
        settings.remove(key);
}

void QTarkoModel::keepNumbersInRange(const QString &path, const QMap<QString, QVariant> &defaults) {
    for (const NumberRange &r : numberRanges)
        keepNumberInRange(path, defaults, QLatin1String(r.key), r.min, r.max, r.area);
    // Code page numbers count the code pages this system offers.
    keepNumberInRange(path, defaults, QStringLiteral("default_codepage"), 0, codecCount() - 1, false);
}

namespace {

// The settings that name a set of the program folder ("presets", "iconsets",
// "styles", "colorsets", "languages"): a name, never a path.
const char *const folderNames[] = {"preset", "iconset", "stylesheet", "colorset", "language"};
// The settings that name a picture anywhere on disk.
const char *const pictureFiles[] = {"background_file", "crosshair_sprite", "crosshair_animation",
                                    "crosshair_extra"};

// Accepts leading zeros, unlike the pattern for engine names in load(), so the path under
// tarko_01_icon is checked too although that key makes no entry.
bool isEngineIcon(const QString &key) {
    static const QRegularExpression icon(QStringLiteral("^tarko_\\d+_icon$"));
    return icon.match(key).hasMatch();
}

} // namespace

// Checks the settings that name folders and pictures, and replaces a refused value with its
// default. Folder names are judged by their text alone; whether such a folder exists is not looked
// at here.
void QTarkoModel::keepPathsInBounds(const QString &path, const QMap<QString, QVariant> &defaults) {
    // Unlike a refused number, a refused path keeps its key: without a default it becomes an empty
    // text. An engine icon ends up so, and data() then shows the default icon.
    auto giveWay = [&](const QString &key, const QString &why, const QString &then) {
        warnings_ << modelText("%1: %2, %3").arg(path, why, then);
        settings.insert(key, defaults.contains(key) ? defaults.value(key) : QVariant(QString()));
    };
    // Refuses a separator anywhere and the two names that stand for a folder itself and its
    // parent. So a/b and .. are refused, while my.style and an empty name pass.
    for (const char *name : folderNames) {
        const QString key = QLatin1String(name);
        const QString value = settings.value(key).toString();
        if (!value.contains(QLatin1Char('/')) && !value.contains(QLatin1Char('\\')) &&
            value != QLatin1String(".") && value != QLatin1String(".."))
            continue;
        // Only preset and language have a default that is not empty; for the other three the
        // warning says that the preset's is used.
        const QString fallback = defaults.value(key).toString();
        giveWay(key,
                modelText("%1 '%2' is not a plain name (it may not lead out of its folder)").arg(key, value),
                fallback.isEmpty() ? modelText("using the preset's") : modelText("using %1").arg(fallback));
    }
    // A picture that is missing shows nothing and keeps its setting (a drive
    // may come back); one that is there must be a picture the views can take.
    QStringList pictures;
    for (const char *name : pictureFiles)
        pictures << QLatin1String(name);
    // The keys are gathered first because giveWay() inserts into the settings, which must not
    // happen while they are being iterated.
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        if (isEngineIcon(it.key())) pictures << it.key();
    for (const QString &key : qAsConst(pictures)) {
        const QString value = settings.value(key).toString();
        if (value.isEmpty() || !QFileInfo::exists(value)) continue;
        QString why;
        if (!isUsablePicture(value, &why))
            giveWay(key, modelText("%1: %2").arg(key, why), modelText("using none"));
    }
}

// Reads the file into doc and accepts it only with the root element "configuration". load() and
// the check in save() share this test, so a file that load() refuses for its content is also one
// that save() treats as unreadable. The reason is optional.
bool QTarkoModel::readConfiguration(const QString &path, QDomDocument &doc, QString *why) {
    QString fault;
    if (!readXmlFile(doc, path, &fault)) {
        if (why) *why = fault;
        return false;
    }
    if (doc.documentElement().tagName() == QLatin1String("configuration")) return true;
    if (why)
        *why = modelText("%1 is not a configuration file: its root element is <%2>, not <configuration>")
                   .arg(path, doc.documentElement().tagName());
    return false;
}

// When the file cannot be used, this returns false with the defaults in place and the error set.
// Refused single values do not make it fail; they end up as warnings. Entries already in the list
// stay, and the engines of the file are added after them.
bool QTarkoModel::load(const QString &path) {
    loadDefaults();
    error.clear();
    warnings_.clear();
    QDomDocument doc(QStringLiteral("ZWQConfigML"));
    if (!readConfiguration(path, doc, &error)) {
        // A failure without a reason is taken to mean that nothing lies at the path.
        if (error.isEmpty()) error = modelText("%1 does not exist").arg(path);
        return false;
    }
    const QDomElement root = doc.documentElement();
    // Must be copied before the loop below, which overwrites defaults with the file's values.
    const QMap<QString, QVariant> defaults = settings;
    for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
        const QDomElement e = n.toElement();
        if (e.isNull() || e.tagName() != QLatin1String("config")) continue;
        // A later element with the same name replaces an earlier one, and names unknown here are
        // kept and saved again. Values from the file are texts, whereas the defaults are numbers
        // and booleans, so readers have to convert.
        settings.insert(e.attribute(QStringLiteral("name")), QVariant(e.attribute(QStringLiteral("value"))));
    }
    keepNumbersInRange(path, defaults);
    // Comes before the entries are built, so that an icon refused here reaches its entry as an
    // empty path.
    keepPathsInBounds(path, defaults);

    // Every engine number that has a name key, in ascending order. Numbers are
    // written without leading zeros, so only such keys are engines.
    static const QRegularExpression nameKey(QStringLiteral("^tarko_(0|[1-9][0-9]*)_name$"));
    std::vector<qulonglong> numbers;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const QRegularExpressionMatch m = nameKey.match(it.key());
        if (!m.hasMatch()) continue;
        bool ok = false;
        const qulonglong n = m.captured(1).toULongLong(&ok);
        // A number too long for 64 bits is skipped and makes no entry.
        if (ok) numbers.push_back(n);
    }
    // The map is sorted by text, which puts tarko_10_name before tarko_2_name; sorting the numbers
    // gives 2 before 10.
    std::sort(numbers.begin(), numbers.end());
    for (qulonglong n : numbers) {
        // The index operator adds an empty value for a missing field, so an engine needs no more
        // than its name key. That insertion is also why the numbers were collected in a loop of
        // their own.
        const QString name = settings[engineKey(n, "name")].toString();
        const QString exe = settings[engineKey(n, "exe")].toString();
        const QString params = settings[engineKey(n, "params")].toString();
        const QString icon = settings[engineKey(n, "icon")].toString();
        QTarkoEntry e{.name = name, .exe = exe, .params = params, .icon = icon};
        // an entry saved before entries had a stage line keeps the default one
        const QString stageKey = engineKey(n, "stage_params");
        if (settings.contains(stageKey)) e.stageParams = settings.value(stageKey).toString();
        addEntry(e);
    }
    // The engine last chosen is a row of the list.
    keepNumberInRange(path, defaults, QStringLiteral("last_tarko"), 0, qMax(0, rowCount() - 1), false);
    return true;
}

// Returns false with the error set when the old file could not be dealt with or the new one not
// written. The tarko_ settings have been rebuilt by then in either case.
bool QTarkoModel::save(const QString &path) {
    error.clear();
    // Clears every engine key first, since keys of removed engines would otherwise come back at
    // the next load. The rows are then numbered from 0: engines loaded as 0, 3 and 7 are saved as
    // 0, 1 and 2. The key last_tarko does not begin with tarko_ and stays.
    for (auto it = settings.begin(); it != settings.end();) {
        if (it.key().startsWith(QLatin1String("tarko_")))
            it = settings.erase(it);
        else
            ++it;
    }
    for (int n = 0; n < entries.size(); ++n) {
        const QTarkoEntry &e = entries.at(n);
        settings[engineKey(qulonglong(n), "name")] = QVariant(e.name);
        settings[engineKey(qulonglong(n), "exe")] = QVariant(e.exe);
        settings[engineKey(qulonglong(n), "icon")] = QVariant(e.icon);
        settings[engineKey(qulonglong(n), "params")] = QVariant(e.params);
        settings[engineKey(qulonglong(n), "stage_params")] = QVariant(e.stageParams);
    }

    // What lies there now and would not load is kept aside before anything is
    // written in its place.
    QString bad;
    const auto readable = [](const QString &file) {
        QDomDocument doc;
        return readConfiguration(file, doc, nullptr);
    };
    // A failure here ends the save before saveXmlFile() is reached, so a file that could not be
    // kept aside is not written over.
    if (!keepUnreadable(path, readable, &bad, &error)) return false;
    if (!bad.isEmpty())
        promptWarning(modelText("Configuration"),
                      modelText("The configuration file %1 could not be read. It was kept as %2 and "
                                "the current settings were saved in its place.")
                          .arg(path, bad));

    return saveXmlFile(
        path, QStringLiteral("ZWQConfigML"),
        [this](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("configuration"));
            // The map runs in key order, so the same settings are written in the same order each
            // time.
            for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
                xml.writeEmptyElement(QStringLiteral("config"));
                xml.writeAttribute(QStringLiteral("name"), it.key());
                // Booleans become true or false and numbers become decimal text, the form in which
                // load() takes them back.
                xml.writeAttribute(QStringLiteral("value"), it.value().toString());
            }
            xml.writeEndElement();
        },
        &error);
}

// The stage line is not given here, so the new entry has the default one of QTarkoEntry.
bool QTarkoModel::addEntry(const QString &name, const QString &exe, const QString &params,
                           const QString &icon) {
    return addEntry(QTarkoEntry{.name = name, .exe = exe, .params = params, .icon = icon});
}

bool QTarkoModel::addEntry(const QTarkoEntry &entry) {
    const int row = entries.size();
    // Qt wants the rows announced before the list changes and closed after it; first and last are
    // both the old size, because one row is added at the end.
    beginInsertRows(QModelIndex(), row, row);
    entries.append(entry);
    endInsertRows();
    return true;
}

// A row outside the list gives a default entry.
QTarkoEntry QTarkoModel::entry(int row) const {
    return entries.value(row);
}

void QTarkoModel::setEntry(int row, const QString &name, const QString &exe, const QString &params,
                           const QString &icon) {
    if (row < 0 || row >= entries.size()) return;
    // the stage line stays
    QTarkoEntry e = entries.at(row);
    e.name = name;
    e.exe = exe;
    e.params = params;
    e.icon = icon;
    setEntry(row, e);
}

// The entry passed in must not be a reference into the list, because the old element is destroyed
// before the new one is inserted. Views see a removal and an insertion, so a selection or
// persistent index on the row does not survive.
void QTarkoModel::setEntry(int row, const QTarkoEntry &entry) {
    if (row < 0 || row >= entries.size()) return;
    // Views re-read the row: it goes, and comes back with the new fields.
    beginRemoveRows(QModelIndex(), row, row);
    entries.removeAt(row);
    endRemoveRows();
    beginInsertRows(QModelIndex(), row, row);
    entries.insert(row, entry);
    endInsertRows();
}

// Afterwards the entry stands at row `to`. With four rows, moving 1 to 3 gives Qt the destination
// 4, while moving 3 to 1 gives it 1; the list's own move takes the final row in both cases.
void QTarkoModel::moveEntry(int from, int to) {
    if (from < 0 || from >= entries.size() || to < 0 || to >= entries.size() || from == to) return;
    // Qt's destination is the row before which the entry lands, counted before
    // the move: one past `to` when moving down.
    const int destination = to > from ? to + 1 : to;
    // Qt refuses a destination equal to the row or the one right after it, so without the added
    // one a move down by a single row would be rejected.
    if (!beginMoveRows(QModelIndex(), from, from, QModelIndex(), destination)) return;
    entries.move(from, to);
    endMoveRows();
}

void QTarkoModel::removeEntry(int row) {
    if (row < 0 || row >= entries.size()) return;
    beginRemoveRows(QModelIndex(), row, row);
    entries.removeAt(row);
    endRemoveRows();
}

void QTarkoModel::clearEntries() {
    // An empty list would announce the rows 0 to -1, which is not a valid range for Qt.
    if (entries.isEmpty()) return;
    beginRemoveRows(QModelIndex(), 0, entries.size() - 1);
    entries.clear();
    endRemoveRows();
}

// The list is flat: a valid parent is one of its rows, and rows have no children.
int QTarkoModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : entries.size();
}

QVariant QTarkoModel::data(const QModelIndex &index, int role) const {
    // Also catches an index kept from before rows were removed, whose row now lies past the end.
    if (index.row() < 0 || index.column() < 0 || !index.model() || index.row() >= entries.size())
        return QVariant();
    const QTarkoEntry &e = entries.at(index.row());
    if (role == Qt::DisplayRole) return e.name;
    // An icon that is not a picture the views can take (a FIFO would hold the
    // view forever) shows as the default one.
    if (role == Qt::DecorationRole)
        return readKitIcon(e.icon.isEmpty() || !isUsablePicture(e.icon) ? defaultIcon : e.icon);
    return QVariant();
}

// The one shared model, made at the first call and destroyed when the program ends. It holds just
// the defaults until load() is called; callers must not delete it.
QTarkoModel *tarkoModel() {
    static QTarkoModel model;
    return &model;
}
