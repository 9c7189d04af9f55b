/*
 * Finds the language folders and loads the translation files of the chosen one into the
 * application. refresh() rebuilds the list from disk and ends by passing the remembered id to
 * setLanguage(), which reads the folder's files into memory and installs translators over those
 * bytes. Translators and bytes are dropped together by removeTranslators(), before a rebuild,
 * before a switch and at destruction.
 */
#include "editor/settings/qlanguagemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTranslator>

#include "editor/settings/shellhelpers.h"

namespace {
QLanguageManager *globalLanguages = nullptr;
} // namespace

// No language is current yet, so the setLanguage() call that ends refresh() finds no match and
// returns before it emits anything.
QLanguageManager::QLanguageManager(QCoreApplication *app, const QString &folder) : app(app), folder(folder) {
    if (!globalLanguages) globalLanguages = this;
    refresh();
}

QLanguageManager::~QLanguageManager() {
    if (globalLanguages == this) globalLanguages = nullptr;
    removeTranslators();
    qDeleteAll(languages);
}

QLanguageManager *QLanguageManager::instance() {
    return globalLanguages;
}

// The bytes go last: QTranslator does not copy the data it was loaded from, so they must outlive
// the translators that read them.
void QLanguageManager::removeTranslators() {
    for (QTranslator *translator : qAsConst(translators)) {
        if (app) app->removeTranslator(translator);
        delete translator;
    }
    translators.clear();
    translations.clear();
}

void QLanguageManager::refresh() {
    const QStringList folders =
        QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // Needed here as well as in setLanguage(), which returns before its own removal when the
    // current language is no longer listed.
    removeTranslators();
    qDeleteAll(languages);
    languages.clear();
    for (const QString &id : folders) {
        if (id.startsWith(QLatin1Char('.'))) continue;
        QDomDocument doc(QStringLiteral("ZWQLanguageML"));
        if (!loadXmlFile(doc, folder + QLatin1Char('/') + id + QStringLiteral("/info.xml"), nullptr))
            continue;
        const QDomElement root = doc.documentElement();
        if (root.tagName() != QLatin1String("language")) continue;
        auto *info =
            new QLanguageInfo{.id = id, .name = QString(), .author = QString(), .contact = QString()};
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString value = e.attribute(QStringLiteral("value"));
            if (e.tagName() == QLatin1String("name"))
                info->name = value;
            else if (e.tagName() == QLatin1String("author"))
                info->author = value;
            else if (e.tagName() == QLatin1String("contact"))
                info->contact = value;
        }
        languages.append(info);
    }
    // A copy, so that the reference parameter of setLanguage() does not name the member it
    // assigns.
    const QString again = current;
    setLanguage(again);
}

void QLanguageManager::setLanguage(const QString &id) {
    current = indexOf(id) >= 0 ? id : QString();
    if (current.isEmpty()) return;
    removeTranslators();
    const QString path = folder + QLatin1Char('/') + current;
    const QStringList files =
        QDir(path).entryList(QDir::Files | QDir::Readable | QDir::NoSymLinks, QDir::Name);
    // Qt asks the translator installed last first: with a.qm and b.qm, b.qm is asked before a.qm.
    for (const QString &file : files) {
        if (!file.endsWith(QLatin1String(".qm"), Qt::CaseInsensitive)) continue;
        // read as every file of the editor is (a regular file, never waited on) and handed to the
        // translator as bytes, which stay for as long as it does
        QByteArray bytes;
        if (!readBoundedFile(path + QLatin1Char('/') + file, MaxXmlFileSize, &bytes, nullptr)) continue;
        auto *translator = new QTranslator;
        translations.append(bytes);
        if (translator->load(reinterpret_cast<const uchar *>(translations.last().constData()),
                             translations.last().size(), path) &&
            app)
            app->installTranslator(translator);
        // Kept even when loading failed, so that removeTranslators() deletes it.
        translators.append(translator);
    }
    emit langChanged();
}

int QLanguageManager::indexOf(const QString &id) const {
    for (int i = 0; i < languages.size(); ++i)
        if (languages.at(i)->id == id) return i;
    return -1;
}

QString QLanguageManager::name(int index) const {
    return index >= 0 && index < languages.size() ? languages.at(index)->id : QString();
}

#include "moc_qlanguagemanager.cpp"
