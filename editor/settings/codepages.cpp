#include "editor/settings/codepages.h"

#include <QObject>
#include <QTextCodec>

#include <algorithm>
#include <uchardet.h>

QStringList codecList() {
    static QStringList list;
    if (list.isEmpty()) {
        const QList<int> mibs = QTextCodec::availableMibs();
        for (int mib : mibs) {
            QTextCodec *codec = QTextCodec::codecForMib(mib);
            if (codec && !list.contains(QString::fromLatin1(codec->name())))
                list.append(QString::fromLatin1(codec->name()));
        }
        std::sort(list.begin(), list.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    }
    return list;
}

int codecIndex(const char *name) {
    if (!name) return 0;
    int pos = codecList().indexOf(QString::fromLatin1(name));
    return pos < 0 ? 0 : pos + 1;
}

QString codecName(int index) {
    const QStringList &list = codecList();
    if (index <= 0 || index > list.size()) return QObject::tr("System");
    return list.at(index - 1);
}

static QTextCodec *codecAt(int index) {
    const QStringList &list = codecList();
    if (index <= 0 || index > list.size()) return QTextCodec::codecForLocale();
    QTextCodec *codec = QTextCodec::codecForName(list.at(index - 1).toLatin1());
    return codec ? codec : QTextCodec::codecForLocale();
}

QByteArray encodeText(const QString &text, int index) {
    return codecAt(index)->fromUnicode(text);
}

QString decodeText(const QByteArray &bytes, int hint, int *used) {
    QTextCodec *codec = nullptr;
    uchardet_t detector = uchardet_new();
    if (detector) {
        if (uchardet_handle_data(detector, bytes.constData(), size_t(bytes.size())) == 0) {
            uchardet_data_end(detector);
            const char *charset = uchardet_get_charset(detector);
            if (charset && *charset) codec = QTextCodec::codecForName(charset);
        }
        uchardet_delete(detector);
    }
    if (!codec) {
        if (hint < 0 || hint > codecList().size()) hint = 0;
        codec = codecAt(hint);
    }
    if (used) {
        const QString name = QString::fromLatin1(codec->name());
        int pos = codecList().indexOf(name);
        *used = (name == QLatin1String("System") || pos < 0) ? 0 : pos + 1;
    }
    return codec->toUnicode(bytes);
}
