/*
 * Implements what the language processors share. A processor counts the document's changes,
 * attaches a data object to each block it highlights, and sums up the errors stored in those
 * objects on request. The processor for plain documents only empties the lists, and its outline
 * answers every query with nothing. A single format set turns colour-set entries into character
 * formats built on the editor font, so the font has to be stored before the role formats are
 * rebuilt from it.
 */
#include "editor/language/qsyntaxprocessor.h"

#include <QIcon>
#include <QTextBlock>
#include <QTextDocument>

#include "editor/settings/qiconsetmanager.h"

QSyntaxProperties::~QSyntaxProperties() = default;

// ------------------------------------------------------------- outline base

QSyntaxHierarchy::QSyntaxHierarchy(QObject *parent) : QAbstractItemModel(parent) {}

void QSyntaxHierarchy::setMode(quint32 mode) {
    mode_ = mode;
}

// ------------------------------------------------------------- processor base

QSyntaxProcessor::QSyntaxProcessor(QTextDocument *document, qint32 kind, QSyntaxProperties *properties)
    : QSyntaxHighlighter(static_cast<QObject *>(document)), kind_(kind), properties_(properties) {
    // Connected before the highlighter takes the document, so that the count
    // moves on before the highlighter's own reaction to the same change.
    if (document)
        revisionCounter =
            connect(document, &QTextDocument::contentsChange, this, [this] { ++contentsRevision_; });
    // The cast in the initializer list picks the base constructor that takes a mere parent object,
    // so the document is attached only here, after the counter's connection. As the parent, the
    // document also deletes the processor.
    setDocument(document);
}

QSyntaxProcessor::~QSyntaxProcessor() {
    // The highlighter's own destructor still changes the document (it takes
    // its formats off); the count is no more by then.
    disconnect(revisionCounter);
}

void QSyntaxProcessor::versionChanged(quint32) {}

void QSyntaxProcessor::setVersion(quint32 version) {
    version_ = version;
    // The version is stored first, so an override that reads version_ sees the new value. The call
    // is made even when the version stays the same.
    versionChanged(version);
}

qint32 QSyntaxProcessor::errorCount() const {
    qint32 count = 0;
    const QTextDocument *doc = document();
    if (!doc) return 0;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        const auto *data = dynamic_cast<const QTextEditorBlockData *>(b.userData());
        // A block that was never highlighted has no data and adds nothing to the count.
        if (!data) continue;
        for (const QTextProblem &p : data->problems)
            if (p.kind == QTextProblem::Error) ++count;
    }
    return count;
}

void QSyntaxProcessor::highlightBlock(const QString &) {
    currentBlockData();
}

QTextEditorBlockData *QSyntaxProcessor::currentBlockData() {
    auto *data = dynamic_cast<QTextEditorBlockData *>(currentBlockUserData());
    if (!data) {
        data = new QTextEditorBlockData;
        // The block takes ownership and deletes the data with itself. Existing data is returned as
        // it stands, fold state included, so a processor has to clear the lists it refills.
        setCurrentBlockUserData(data);
    }
    return data;
}

// ------------------------------------------------------------- null language

QModelIndex QNullSyntaxHierarchy::index(int, int, const QModelIndex &) const {
    return QModelIndex();
}
QModelIndex QNullSyntaxHierarchy::parent(const QModelIndex &) const {
    return QModelIndex();
}
int QNullSyntaxHierarchy::rowCount(const QModelIndex &) const {
    return 0;
}
int QNullSyntaxHierarchy::columnCount(const QModelIndex &) const {
    return 0;
}
QVariant QNullSyntaxHierarchy::data(const QModelIndex &, int) const {
    return QVariant();
}
void QNullSyntaxHierarchy::rebuild(const QString &) {}
qint32 QNullSyntaxHierarchy::lineOf(const QModelIndex &) {
    return 0;
}
QModelIndex QNullSyntaxHierarchy::indexOfLine(qint32) {
    return QModelIndex();
}
bool QNullSyntaxHierarchy::sectionExists(const QString &) {
    return false;
}
QString QNullSyntaxHierarchy::findValue(const QString &, const QString &) {
    return QString();
}

QNullSyntaxProcessor::QNullSyntaxProcessor(QTextDocument *document)
    : QSyntaxProcessor(document, NoLanguage, nullptr) {}

void QNullSyntaxProcessor::highlightBlock(const QString &) {
    QTextEditorBlockData *data = currentBlockData();
    data->problems.clear();
    data->brackets.clear();
    // With the same state on each line, an edit does not make the highlighter go on to the lines
    // below.
    setCurrentBlockState(0);
}

// ------------------------------------------------------------- formats

// The editor font: Debian's DejaVu Sans Mono (fonts-dejavu-core), which every
// machine that builds the kit has, so text measures and looks the same on each.
QTextFormatSet::QTextFormatSet() : font_(QStringLiteral("DejaVu Sans Mono"), 10) {
    font_.setFixedPitch(true);
}

QString QTextFormatSet::roleName(int role) {
    // The order has to follow the Role enumeration, since the role is the index.
    static const char *const names[RoleCount] = {"comment",    "number",  "string", "keyword", "block",
                                                 "controller", "trigger", "const",  "value"};
    return (role >= 0 && role < RoleCount) ? QString::fromLatin1(names[role]) : QString();
}

void QTextFormatSet::setFont(const QFont &font, bool keepStyles) {
    font_ = font;
    // Without keepStyles the role formats stay on their previous font until setRoleFormat builds
    // them anew.
    if (!keepStyles) return;
    for (QTextCharFormat &f : formats) {
        const QFont old = f.font();
        QFont nf = font;
        nf.setWeight(old.weight());
        nf.setItalic(old.italic());
        f.setFont(nf);
    }
}

void QTextFormatSet::setRoleFormat(int role, const QColorsetColor &color) {
    if (role < 0 || role >= RoleCount) return;
    QTextCharFormat &f = formats[role];
    QFont nf = font_;
    nf.setWeight(color.bold ? 75 : 50);
    nf.setItalic(color.italic);
    f.setFont(nf);
    f.setForeground(QBrush(color.color, Qt::SolidPattern));
}

void QTextFormatSet::applyColorset(QMap<QString, QColorsetColor> &colorset) {
    for (int role = 0; role < RoleCount; ++role) {
        const QString name = roleName(role);
        auto it = colorset.find(name);
        if (it == colorset.end())
            it = colorset.insert(name,
                                 QColorsetColor{.color = QColor(Qt::black), .bold = false, .italic = false});
        setRoleFormat(role, it.value());
    }
}

QTextFormatSet *textFormatSet() {
    // Built on the first call, which has to come after the application object exists because the
    // set holds a QFont.
    static QTextFormatSet set;
    return &set;
}

// ------------------------------------------------------------- icons

QIcon syntaxIcon(const QString &name) {
    const QIconsetManager *icons = QIconsetManager::instance();
    return icons ? icons->icon(name) : QIcon();
}

#include "moc_qsyntaxprocessor.cpp"
