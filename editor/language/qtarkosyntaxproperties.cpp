/*
 * Turns the XML vocabulary into the tables that lines are checked against. The load method walks
 * the direct children of the root element and sends each by its tag to a controller list, a
 * section table, the triggers or the constants; the helpers above it translate attribute texts
 * into the codes and packed versions of QSyntaxParam. Controllers live on the heap and belong to
 * the four lists, while parameters are stored by value in maps. The order of the controller lists
 * matters, since an entry's index becomes part of a line's block state.
 */
#include "editor/language/qtarkosyntaxproperties.h"

#include <QFileInfo>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

#include "editor/settings/shellhelpers.h"
#include "editor/settings/qkitsavefile.h"

namespace {

// The index in names is the code returned, so the array must keep the order of QSyntaxParam::Type
// from Int to Value: "float" stands at index 6, which is Float. An unknown or absent type gives
// None.
quint32 paramType(const QString &t) {
    static const char *const names[] = {"int",          "int2",       "int3",      "intn",       "intfloat3",
                                        "intfloat3opt", "float",      "float2",    "float2opt",  "float3",
                                        "exp",          "exp2",       "exp2value", "exp3",       "exp4",
                                        "expn",         "exp2opt",    "exp3nil",   "string",     "strexp",
                                        "strexp2",      "strexp2nil", "expstr",    "expstrexp2", "value"};
    for (quint32 i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (t == QLatin1String(names[i])) return i;
    return QSyntaxParam::None;
}

// Trigger types are scattered over the enum (Exp3 is 13, Value is 24), so each name is paired with
// its code instead of relying on position. The comparison is case-sensitive: "opStr" matches,
// "opstr" gives None.
quint32 triggerType(const QString &t) {
    static const struct {
        const char *name;
        quint32 type;
    } names[] = {
        {.name = "exp", .type = QSyntaxParam::Exp},         {.name = "exp2", .type = QSyntaxParam::Exp2},
        {.name = "exp3", .type = QSyntaxParam::Exp3},       {.name = "value", .type = QSyntaxParam::Value},
        {.name = "nilexp", .type = QSyntaxParam::NilExp},   {.name = "expopt", .type = QSyntaxParam::ExpOpt},
        {.name = "opint", .type = QSyntaxParam::OpInt},     {.name = "opint2", .type = QSyntaxParam::OpInt2},
        {.name = "op2int2", .type = QSyntaxParam::Op2Int2}, {.name = "opStr", .type = QSyntaxParam::OpStr},
        {.name = "valueeq", .type = QSyntaxParam::ValueEq}, {.name = "const", .type = QSyntaxParam::Const}};
    for (const auto &n : names)
        if (t == QLatin1String(n.name)) return n.type;
    return QSyntaxParam::None;
}

bool readsValuePattern(quint32 type) {
    switch (type) {
    case QSyntaxParam::Exp2Value:
    case QSyntaxParam::StrExp:
    case QSyntaxParam::StrExp2:
    case QSyntaxParam::StrExp2Nil:
    case QSyntaxParam::ExpStrExp2:
    case QSyntaxParam::ExpStr:
    case QSyntaxParam::Value:
        return true;
    default:
        return false;
    }
}

quint32 formatCode(const QString &f) {
    if (f == QLatin1String("idexp")) return QSyntaxParam::IdExp;
    if (f == QLatin1String("regexp")) return QSyntaxParam::RegExp;
    return QSyntaxParam::Plain;
}

// A param, section or trigger element.
QSyntaxParam readParam(const QDomElement &e, bool trigger) {
    QSyntaxParam p;
    const QString type = e.attribute(QStringLiteral("type"));
    p.type = trigger ? triggerType(type) : paramType(type);
    p.minVersion = QTarkoSyntaxProperties::packVersion(e.attribute(QStringLiteral("minver")));
    p.deprecatedText = e.attribute(QStringLiteral("deprecated"));
    // A deprecated text that is not a version packs to 0, which is not above any project version,
    // so such an entry counts as deprecated for all of them.
    p.deprecatedVersion = QTarkoSyntaxProperties::packVersion(p.deprecatedText);
    p.format = formatCode(e.attribute(QStringLiteral("format")));
    // What pattern holds depends on the type: a regular expression for value types, the text of
    // "max" for IntN ("1" when absent), and nothing for the others.
    if (trigger) {
        if (p.type == QSyntaxParam::Value || p.type == QSyntaxParam::ValueEq || p.type == QSyntaxParam::Const)
            p.pattern = e.attribute(QStringLiteral("reg_exp"));
    } else if (p.type == QSyntaxParam::IntN) {
        p.pattern = e.attribute(QStringLiteral("max"), QStringLiteral("1"));
    } else if (readsValuePattern(p.type)) {
        p.pattern = e.attribute(QStringLiteral("reg_exp"));
    }
    // Runs last, so a fmt_reg_exp replaces the max or reg_exp stored above.
    if (e.hasAttribute(QStringLiteral("fmt_reg_exp"))) p.pattern = e.attribute(QStringLiteral("fmt_reg_exp"));
    return p;
}

// The caller owns the result; load hands it to a list, and clearControllers frees it. Of two
// params with the same name the later one stays.
QSyntaxController *readController(const QDomElement &e) {
    auto *c = new QSyntaxController;
    c->minVersion = QTarkoSyntaxProperties::packVersion(e.attribute(QStringLiteral("minver")));
    c->name = e.attribute(QStringLiteral("name"));
    c->deprecatedText = e.attribute(QStringLiteral("deprecated"));
    c->deprecatedVersion = QTarkoSyntaxProperties::packVersion(c->deprecatedText);
    for (QDomElement p = e.firstChildElement(QStringLiteral("param")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("param")))
        c->params.insert(p.attribute(QStringLiteral("name")), readParam(p, false));
    return c;
}

} // namespace

QTarkoSyntaxProperties::~QTarkoSyntaxProperties() {
    clearControllers();
}

void QTarkoSyntaxProperties::clearControllers() {
    for (QList<QSyntaxController *> *list : {&stateControllers, &bgTypes, &bgControllers, &fontDefTypes}) {
        // Frees the controllers but leaves their pointers in the list, so clear has to follow;
        // otherwise the next call would delete them again.
        qDeleteAll(*list);
        list->clear();
    }
}

quint32 QTarkoSyntaxProperties::packVersion(const QString &text) {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d+)\\.(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?")));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return 0;
    quint32 v = 0;
    for (int i = 1; i <= 4; ++i) {
        // Groups that are absent capture an empty text and count as 0, so "1.1" gives 0x01010000.
        // The mask keeps a part above 255 out of its neighbour's byte. With the major number on
        // top, packed versions compare as plain integers.
        const quint32 part = m.captured(i).toUInt() & 0xff;
        v |= part << (8 * (4 - i));
    }
    return v;
}

QSyntaxParamTable *QTarkoSyntaxProperties::sectionTable(const QString &tag) {
    static const char *const names[] = {"files",          "arcade", "data",       "size",  "velocity",
                                        "movement",       "camera", "playerinfo", "bound", "scaling",
                                        "stageinfo",      "shadow", "reflection", "music", "bgdef",
                                        "bg_control_def", "fnt",    "scene_def",  "scene"};
    // Runs parallel to names: a new section needs its entry at the same index in both arrays.
    QSyntaxParamTable *tables[] = {&files,          &arcade, &data,       &size,  &velocity,
                                   &movement,       &camera, &playerinfo, &bound, &scaling,
                                   &stageinfo,      &shadow, &reflection, &music, &bgdef,
                                   &bg_control_def, &fnt,    &scene_def,  &scene};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (tag == QLatin1String(names[i])) return tables[i];
    return nullptr;
}

bool QTarkoSyntaxProperties::load(const QString &path) {
    QDomDocument doc(QStringLiteral("ZWQSyntaxML"));
    QFile file;
    if (!QFileInfo::exists(path) || !openKitReadFile(file, path)) return false;
    if (!loadXmlDocument(doc, &file)) return false;
    file.close();

    // Done after parsing, so a missing or malformed file leaves the old controllers in place.
    // Pointers to controllers taken before a successful parse dangle from here on.
    clearControllers();
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("syntax")) return false;

    // The limits fit the gaps between the block states: 33 + 167 = 200, 200 + 10 = 210 and 210 +
    // 40 = 250. Font definitions are the last range, so -1 leaves them unlimited.
    struct Limited {
        const char *tag;
        QList<QSyntaxController *> *list;
        int limit;
    } const lists[] = {{.tag = "state_controller", .list = &stateControllers, .limit = MaxStateControllers},
                       {.tag = "bg_controller", .list = &bgTypes, .limit = MaxBgTypes},
                       {.tag = "bg_control", .list = &bgControllers, .limit = MaxBgControllers},
                       {.tag = "fnt_def", .list = &fontDefTypes, .limit = -1}};

    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("consts")) {
            // The subscript creates the group on first use, so several consts elements of one name
            // add up to a single list.
            QStringList &group = constants[e.attribute(QStringLiteral("name"))];
            for (QDomElement c = e.firstChildElement(QStringLiteral("const")); !c.isNull();
                 c = c.nextSiblingElement(QStringLiteral("const")))
                group.append(c.attribute(QStringLiteral("name")));
            continue;
        }
        const Limited *target = nullptr;
        for (const Limited &l : lists)
            if (tag == QLatin1String(l.tag)) target = &l;
        if (target) {
            // A line's block state encodes the index of its controller type:
            // an entry past the limit would give the state of another section.
            if (target->limit >= 0 && target->list->size() >= target->limit) {
                qWarning("%s: <%s name=\"%s\"> ignored: at most %d such entries", qPrintable(path),
                         target->tag, qPrintable(e.attribute(QStringLiteral("name"))), target->limit);
                continue;
            }
            target->list->append(readController(e));
        } else if (tag == QLatin1String("trigger")) {
            triggers.insert(e.attribute(QStringLiteral("name")), readParam(e, true));
        } else if (QSyntaxParamTable *table = sectionTable(tag)) {
            table->insert(e.attribute(QStringLiteral("name")), readParam(e, false));
        }
    }
    return true;
}
