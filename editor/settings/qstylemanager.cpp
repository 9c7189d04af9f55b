/*
 * Lists the style folders and turns the chosen one's style sheet into the application's. apply()
 * reads the file, has prepare() scale its numbers and complete its image paths, and sets the
 * result. refresh() renews the names but leaves the current style and the sheet in use as they
 * are.
 */
#include "editor/settings/qstylemanager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QTextStream>

#include "editor/settings/shellhelpers.h"

#include <limits>

namespace {

QStyleManager *globalStyles = nullptr;

// The desktop's horizontal physical resolution; 96 without a screen.
int desktopDpi() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->physicalDotsPerInchX()) : 96;
}

} // namespace

QStyleManager::QStyleManager(const QString &folder) : folder(folder) {
    if (!globalStyles) globalStyles = this;
    refresh();
}

QStyleManager::~QStyleManager() {
    if (globalStyles == this) globalStyles = nullptr;
}

QStyleManager *QStyleManager::instance() {
    return globalStyles;
}

void QStyleManager::refresh() {
    names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void QStyleManager::apply(const QString &name) {
    // This also holds for a style whose sheet could not be read: asking for the same name again
    // does not read it again.
    if (name == current) return;
    current = names.contains(name) ? name : QString();
    if (current.isEmpty()) return;
    // The sheet is read only from a regular file of bounded size.
    QByteArray bytes;
    if (!readBoundedFile(folder + QLatin1Char('/') + current + QStringLiteral("/Stylesheet.css"),
                         MaxXmlFileSize, &bytes, nullptr))
        return;
    QTextStream stream(bytes);
    const QString sheet = prepare(stream.readAll(), folder, current, desktopDpi());
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) app->setStyleSheet(sheet);
}

QString QStyleManager::prepare(const QString &text, const QString &folder, const QString &name, int dpi) {
    static const QRegularExpression placeholder(QStringLiteral("\\[(\\d+)\\]"));
    QString out;
    out.reserve(text.size());
    int from = 0;
    QRegularExpressionMatchIterator it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.midRef(from, m.capturedStart(0) - from);
        // A number too long for 64 bits is taken as 0, like any unreadable one.
        const qlonglong value = m.captured(1).toLongLong();
        // Keeps value * dpi within 64 bits; a larger number becomes 0. At 120 DPI, [5] gives 600 /
        // 96 = 6.
        const qlonglong limit = std::numeric_limits<qlonglong>::max() / (dpi > 0 ? dpi : 1);
        out += QString::number(value <= limit ? value * dpi / 96 : 0);
        from = m.capturedEnd(0);
    }
    out += text.midRef(from);
    // Done after the scaling, so that a folder name containing something like [2] is not taken for
    // a placeholder.
    out.replace(QLatin1String("url("), QStringLiteral("url(%1/%2/").arg(folder, name));
    return out;
}
