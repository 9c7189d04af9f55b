#include "editor/settings/codepages.h"

#include <QObject>
#include <QRegularExpression>
#include <QTextCodec>

#include <algorithm>
#include <uchardet.h>

namespace {

QList<QByteArray> &list() {
    static QList<QByteArray> names;
    return names;
}

// The codec of a code page number; the locale's for 0 and for a number whose
// codec the platform cannot build.
QTextCodec *codecAt(int index) {
    const QList<QByteArray> &names = codecList();
    if (index <= 0 || index > names.size()) return QTextCodec::codecForLocale();
    QTextCodec *codec = QTextCodec::codecForName(names.at(index - 1));
    return codec ? codec : QTextCodec::codecForLocale();
}

int positionOf(const QByteArray &name) {
    const int pos = codecList().indexOf(name);
    return pos < 0 ? 0 : pos + 1;
}

} // namespace

void initCodecList() {
    QList<QByteArray> &names = list();
    names.clear();
    const QList<QByteArray> offered = QTextCodec::availableCodecs();
    for (const QByteArray &name : offered)
        if (name != "System") names.append(name);
}

const QList<QByteArray> &codecList() {
    if (list().isEmpty()) initCodecList();
    return list();
}

int codecCount() {
    return codecList().size() + 1;
}

QString codecName(int index) {
    const QList<QByteArray> &names = codecList();
    if (index <= 0 || index > names.size()) return QObject::tr("System");
    return QString::fromLatin1(names.at(index - 1));
}

int codecIndex(const char *name) {
    if (!name) return 0;
    return positionOf(QByteArray(name));
}

QByteArray encodeText(const QString &text, int index) {
    return codecAt(index)->fromUnicode(text);
}

QTextCodec *detectCodec(const QByteArray &bytes, int hint) {
    if (unsigned(hint) > unsigned(codecList().size())) hint = 0;
    QTextCodec *codec = nullptr;
    if (uchardet_t detector = uchardet_new()) {
        if (uchardet_handle_data(detector, bytes.constData(), size_t(bytes.size())) == 0) {
            uchardet_data_end(detector);
            const char *charset = uchardet_get_charset(detector);
            if (charset && *charset) codec = QTextCodec::codecForName(charset);
        }
        uchardet_delete(detector);
    }
    if (!codec && hint != 0) codec = QTextCodec::codecForName(codecList().at(hint - 1));
    return codec ? codec : QTextCodec::codecForLocale();
}

QString decodeText(const QByteArray &bytes, int hint, int *used, QTextCodec **chosen) {
    QTextCodec *codec = detectCodec(bytes, hint);
    if (used) *used = codec->name() == "System" ? 0 : positionOf(codec->name());
    if (chosen) *chosen = codec;
    return codec->toUnicode(bytes);
}

namespace {

// The text before a name's trailing number, and the number.
struct NameKey {
    QString prefix;
    int number = 0;
};

NameKey nameKey(const QString &name) {
    static const QRegularExpression trailing(QStringLiteral("(\\d+)(?:\\.[a-zA-Z]+)?\\z"));
    const QRegularExpressionMatch m = trailing.match(name);
    if (!m.hasMatch()) return NameKey{name, 0};
    bool ok = false;
    const int number = m.captured(1).toInt(&ok, 10);
    return NameKey{name.left(m.capturedStart(0)), ok ? number : 0};
}

} // namespace

bool fileNameLessThan(const QString &a, const QString &b) {
    const NameKey ka = nameKey(a), kb = nameKey(b);
    const int order = ka.prefix.compare(kb.prefix);
    return order < 0 || (order == 0 && ka.number < kb.number);
}

void sortFileNames(QStringList &names) {
    std::sort(names.begin(), names.end(), fileNameLessThan);
}
