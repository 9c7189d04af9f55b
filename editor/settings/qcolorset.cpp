/*
 * Keeps the colours of one set in a map keyed by role, reads and writes that map as XML, and
 * presents it as a list model over a fixed table of roles. refresh() builds the name list from the
 * folder, and load() checks a requested name against that list before it opens a file and refills
 * the map. save() writes out whatever the map holds, edits made in place included. data() joins
 * the two sides: the row picks a key from the table, and the key picks the colour from the map.
 */
#include "editor/settings/qcolorset.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include "editor/settings/shellhelpers.h"

namespace {

QColorsetManager *globalColorsets = nullptr;

const int roleCount = 19;

// The name is only marked for translation here; data() passes it through tr() on each request, so
// the text follows the language installed at that time.
struct Role {
    const char *key;
    const char *name;
};

// Rows 0 to 9 are text roles, 10 to 18 area roles.
const Role roles[roleCount] = {
    {.key = "comment", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Comments")},
    {.key = "block", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Block header")},
    {.key = "number", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Number")},
    {.key = "string", .name = QT_TRANSLATE_NOOP("QColorsetManager", "String")},
    {.key = "keyword", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Block parameter")},
    {.key = "value", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Parameter literal value")},
    {.key = "controller", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Block controller")},
    {.key = "trigger", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Trigger")},
    {.key = "const", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Constant")},
    {.key = "paren", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Matched parenthesis")},
    {.key = "paren_range", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Matched parenthesis range")},
    {.key = "block_range", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Block range")},
    {.key = "line", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Line highlight")},
    {.key = "back_start", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Background start")},
    {.key = "back_end", .name = QT_TRANSLATE_NOOP("QColorsetManager", "Background end")},
    {.key = "clsn1", .name = QT_TRANSLATE_NOOP("QColorsetManager", "CLSN 1")},
    {.key = "clsn2", .name = QT_TRANSLATE_NOOP("QColorsetManager", "CLSN 2")},
    {.key = "clsn1def", .name = QT_TRANSLATE_NOOP("QColorsetManager", "CLSN 1 Default")},
    {.key = "clsn2def", .name = QT_TRANSLATE_NOOP("QColorsetManager", "CLSN 2 Default")},
};
// Splits the table by position: data() takes rows from here on as areas, so a role added or moved
// among the text roles must shift this number too.
const int firstAreaRow = 10;

// "true" unless empty, "0" or "false" in any letter case.
bool flag(const QString &text) {
    // compare() gives 0 for equal strings, so its result counts as true for whatever differs from
    // "false": "False" gives false, while "no" gives true.
    return !text.isEmpty() && text != QLatin1String("0") &&
           text.compare(QLatin1String("false"), Qt::CaseInsensitive);
}

} // namespace

QColorsetManager::QColorsetManager(const QString &folder) : folderPath(folder) {
    // A later manager does not replace the first, and the destructor clears the pointer only for
    // the manager it refers to.
    if (!globalColorsets) globalColorsets = this;
    refresh();
}

QColorsetManager::~QColorsetManager() {
    if (globalColorsets == this) globalColorsets = nullptr;
}

QColorsetManager *QColorsetManager::instance() {
    return globalColorsets;
}

QString QColorsetManager::roleKey(int row) {
    return row >= 0 && row < roleCount ? QString::fromLatin1(roles[row].key) : QString();
}

QString QColorsetManager::customName() {
    return tr("Custom");
}

void QColorsetManager::refresh() {
    names.clear();
    // Index 0 is a label in the user's language and not a file name, which is why load() leaves it
    // out of its comparison.
    names.append(customName());
    const QFileInfoList files =
        QDir(folderPath).entryInfoList(QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString base = file.completeBaseName();
        if (base != QLatin1String("Custom")) names.append(base);
    }
}

bool QColorsetManager::load(const QString &name, bool force) {
    if (!force && name == currentName) return false;
    colors.clear();
    // Only a set of the folder is read: a name from the settings never reaches
    // a file outside it (nor a link, nor what is not a regular file).
    auto listed = [this, &name] { return name == QLatin1String("Custom") || names.mid(1).contains(name); };
    // A file added since the last listing is found by listing once more; only a second miss is a
    // failure. The untranslated "Custom" passes in every language.
    if (!listed()) refresh();
    if (!listed()) return false;
    QDomDocument doc(QStringLiteral("ZWQColorsML"));
    if (!loadXmlFile(doc, folderPath + QLatin1Char('/') + name + QStringLiteral(".xml"), nullptr))
        return false;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("colors")) return false;

    static const QRegularExpression rgb(QStringLiteral("^(\\d{1,3})\\,(\\d{1,3})\\,(\\d{1,3})\\z"));
    for (QDomElement e = root.firstChildElement(QStringLiteral("color")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("color"))) {
        const QRegularExpressionMatch m = rgb.match(e.attribute(QStringLiteral("value")));
        // The pattern is anchored at both ends, so "10, 20,30" with its space does not match and
        // the element is passed over, while the remaining ones still load.
        if (!m.hasMatch()) continue;
        QColorsetColor c;
        c.color.setRgb(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        c.bold = flag(e.attribute(QStringLiteral("bold")));
        c.italic = flag(e.attribute(QStringLiteral("italic")));
        colors.insert(e.attribute(QStringLiteral("name")), c);
    }
    // Set only after the file was read, so after a failure the map is empty while the name still
    // tells the earlier set; loading that one again then needs `force`.
    currentName = name;
    return true;
}

bool QColorsetManager::save(const QString &path, bool makeCurrent) {
    error.clear();
    const bool written = saveXmlFile(
        path, QStringLiteral("ZWQColorsML"),
        [this](QXmlStreamWriter &xml) {
            xml.writeStartElement(QStringLiteral("colors"));
            for (auto it = colors.constBegin(); it != colors.constEnd(); ++it) {
                const QColor &c = it.value().color;
                xml.writeEmptyElement(QStringLiteral("color"));
                xml.writeAttribute(QStringLiteral("name"), it.key());
                xml.writeAttribute(QStringLiteral("value"),
                                   QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()));
                // Decided by the text of the key: "line", "paren_range" and "block_range" get no
                // flags, while other area roles such as "back_start" do.
                if (!it.key().contains(QLatin1String("line")) &&
                    !it.key().contains(QLatin1String("_range"))) {
                    xml.writeAttribute(QStringLiteral("bold"),
                                       it.value().bold ? QStringLiteral("true") : QStringLiteral("false"));
                    xml.writeAttribute(QStringLiteral("italic"),
                                       it.value().italic ? QStringLiteral("true") : QStringLiteral("false"));
                }
            }
            xml.writeEndElement();
        },
        &error);
    if (!written) return false;
    if (makeCurrent) {
        // The complete base name drops only the last suffix, the same way refresh() names sets:
        // "My.Set.xml" becomes "My.Set".
        currentName = QFileInfo(path).completeBaseName();
        refresh();
    }
    return true;
}

int QColorsetManager::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : roleCount;
}

QVariant QColorsetManager::data(const QModelIndex &index, int role) const {
    const int row = index.row();
    // The map's size limits the rows as well: with an empty map every row yields nothing, although
    // rowCount() stays the same.
    if (row < 0 || index.column() < 0 || !index.model() || row >= colors.size() || row >= roleCount)
        return QVariant();
    const bool area = row >= firstAreaRow;
    // value() returns a default black for a role the set lacks without inserting it, so that
    // painting the list leaves the map, and what save() writes, unchanged.
    const QColor color = colors.value(QString::fromLatin1(roles[row].key)).color;
    switch (role) {
    case Qt::DisplayRole:
        return tr(roles[row].name);
    case Qt::ForegroundRole:
        return area ? contrastColor(color) : color;
    case Qt::BackgroundRole:
        return area ? QVariant(color) : QVariant();
    default:
        return QVariant();
    }
}

QColor contrastColor(const QColor &color) {
    // The weights add up to 1000, which keeps the result within 0 to 255. Pure green gives 587 *
    // 255 / 1000 = 149 and so black text; pure red gives 76 and white text.
    const int luminance = (299 * color.red() + 587 * color.green() + 114 * color.blue()) / 1000;
    return luminance > 130 ? QColor(Qt::black) : QColor(Qt::white);
}

#include "moc_qcolorset.cpp"
