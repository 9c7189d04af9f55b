#include "editor/model/shellservices.h"

#include <QDomDocument>
#include <QIODevice>
#include <QTextCodec>

#include <algorithm>
#include <uchardet.h>

// --- prompt ----------------------------------------------------------------

QUserPrompt::~QUserPrompt() = default;

static QUserPrompt *installedPrompt = nullptr;

QUserPrompt *QUserPrompt::current() {
    static QMessageBoxPrompt messageBoxPrompt;
    return installedPrompt ? installedPrompt : &messageBoxPrompt;
}

void QUserPrompt::install(QUserPrompt *prompt) {
    installedPrompt = prompt;
}

QMessageBox::StandardButton QMessageBoxPrompt::ask(QMessageBox::Icon icon, const QString &title,
                                                   const QString &text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool promptYesNo(const QString &title, const QString &text) {
    return QUserPrompt::current()->ask(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::No) == QMessageBox::Yes;
}

void promptCritical(const QString &title, const QString &text) {
    QUserPrompt::current()->ask(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void promptWarning(const QString &title, const QString &text) {
    QUserPrompt::current()->ask(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

// --- settings --------------------------------------------------------------

QTarkoModel::QTarkoModel() {
    setDefaults();
}

void QTarkoModel::setDefaults() {
    values.clear();
    values.insert(QStringLiteral("undo_limit"), 64);
    values.insert(QStringLiteral("cache_type"), 0);
    values.insert(QStringLiteral("cache_compression"), true);
}

QVariant QTarkoModel::value(const QString &name) {
    auto it = values.find(name);
    if (it == values.end()) it = values.insert(name, QVariant());
    return it.value();
}

void QTarkoModel::setValue(const QString &name, const QVariant &value) {
    values.insert(name, value);
}

QTarkoModel *tarkoModel() {
    static QTarkoModel model;
    return &model;
}

// --- code pages ------------------------------------------------------------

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

// --- XML -------------------------------------------------------------------

bool loadXmlDocument(QDomDocument &doc, QIODevice *device) {
    QString error;
    if (!doc.setContent(device, &error)) {
        promptCritical(QObject::tr("XML"), error);
        return false;
    }
    return true;
}
