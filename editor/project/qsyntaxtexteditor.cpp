#include "editor/project/qsyntaxtexteditor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>

#include "editor/model/qarchiveio.h"
#include "editor/settings/shellhelpers.h"
#include "editor/project/qfilewatchermanager.h"
#include "editor/language/qluasyntax.h"
#include "editor/language/qsyntaxdefinitions.h"
#include "editor/language/qtarkosyntaxprocessor.h"
#include "editor/settings/codepages.h"

namespace {
bool isAscii(const QByteArray &bytes) {
    for (char c : bytes)
        if (uchar(c) >= 0x80) return false;
    return true;
}

// Whether two paths name the same file.
bool samePath(const QString &a, const QString &b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo fa(a), fb(b);
    if (fa.absoluteFilePath() == fb.absoluteFilePath()) return true;
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}
} // namespace

// ------------------------------------------------------------------ code page record

QSyntaxTextEditorData::QSyntaxTextEditorData(QSyntaxTextEditor *editor, QTextDocument *document)
    : QObject(document), editor(editor) {}

QSyntaxTextEditorData *QSyntaxTextEditorData::of(const QTextDocument *document) {
    return document ? document->findChild<QSyntaxTextEditorData *>(QString(), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

// ------------------------------------------------------------------ document

QSyntaxTextEditor::QSyntaxTextEditor(QProject *project, QProjectFileType kind, bool parseChanges,
                                     quint32 version, bool keepOutline)
    : QElementTextEditor(parseChanges), QProjectFile(project, kind),
      data_(new QSyntaxTextEditorData(this, document())), scriptCursor_(document()),
      keepOutline(keepOutline) {
    data_->codePage = codecIndex("UTF-8");
    document()->setDefaultFont(textFormatSet()->font());
    connect(document(), &QTextDocument::contentsChanged, this, &QSyntaxTextEditor::docChanged);
    setProcessor(QSyntaxProcessor::EngineLanguage);
    processor_->setVersion(version);
    outlineTimer_.setSingleShot(true);
    connect(&outlineTimer_, &QTimer::timeout, this, &QSyntaxTextEditor::updateHierarchy);
}

QSyntaxTextEditor::~QSyntaxTextEditor() {
    if (QFileWatcherManager *watcher = QFileWatcherManager::instance()) watcher->removeFile(this);
    outlineTimer_.stop();
    document()->disconnect(this);
    releaseElements();
    purgeParamElementPools();
    delete processor_;
}

void QSyntaxTextEditor::setProcessor(qint32 kind) {
    if (processor_ && processor_->kind() == kind) return;
    delete processor_;
    switch (kind) {
    case QSyntaxProcessor::EngineLanguage:
        processor_ = new QTarkoSyntaxProcessor(document(), tarkoSyntaxProperties(), true);
        break;
    case QSyntaxProcessor::LuaLanguage:
        processor_ = new QLuaSyntaxProcessor(document(), luaSyntaxProperties());
        break;
    default:
        processor_ = new QNullSyntaxProcessor(document());
        break;
    }
    connect(processor_->hierarchy(), &QSyntaxHierarchy::updated, this, &QSyntaxTextEditor::hierarchyUpdated);
}

qint32 QSyntaxTextEditor::languageOf(const QString &text) {
    static const QRegularExpression engine(QStringLiteral("^\\s*[;\\[]"));
    static const QRegularExpression lua(QStringLiteral("\\bfunction\\b"));
    if (engine.match(text).hasMatch()) return QSyntaxProcessor::EngineLanguage;
    if (lua.match(text).hasMatch()) return QSyntaxProcessor::LuaLanguage;
    return QSyntaxProcessor::NoLanguage;
}

QString QSyntaxTextEditor::fileName() {
    return document()->metaInformation(QTextDocument::DocumentUrl);
}

void QSyntaxTextEditor::setFileName(const QString &path) {
    QFileWatcherManager *watcher = QFileWatcherManager::instance();
    if (watcher) watcher->removeFile(this);
    document()->setMetaInformation(QTextDocument::DocumentUrl, path);
    if (watcher) watcher->addFile(this);
}

bool QSyntaxTextEditor::reload(const QString &path) {
    return fromFile(path, codePage(), true);
}

void QSyntaxTextEditor::notifyChanges(QList<QTextElementChange> &changes) {
    linkElementChanges(changes);
    QElementTextEditor::notifyChanges(changes);
}

bool QSyntaxTextEditor::fromFile(const QString &path, int codePage, bool keepName) {
    QByteArray bytes;
    if (!readWholeFile(path, bytes)) return false;
    int used = 0;
    const QString text = decodeText(bytes, codePage, &used);
    // Plain ASCII reads the same in any code page that writes it back the same:
    // the hint then stays the document's code page, so that characters typed
    // later are not lost to an ASCII-only code page.
    if (isAscii(bytes)) {
        const int hint = codePage < 0 || codePage > codecList().size() ? 0 : codePage;
        if (encodeText(text, hint) == bytes) used = hint;
    }
    data_->codePage = used;
    setProcessor(languageOf(text));

    const QString title = documentTitle();
    document()->setPlainText(text);
    // A processor made for a document that held text highlights it from the
    // event loop; the text is highlighted now, before the check below.
    QCoreApplication::sendPostedEvents(processor_, QEvent::MetaCall);
    if (keepName) {
        setDocumentTitle(title);
    } else {
        const QFileInfo info(path);
        setDocumentTitle(info.fileName());
        setFileName(info.absoluteFilePath());
    }
    document()->setModified(false);
    updateHierarchy();
    return true;
}

bool QSyntaxTextEditor::toFile(const QString &path, bool forceUtf8, bool asCopy) {
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = encodeText(text, forceUtf8 ? codecIndex("UTF-8") : codePage());

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!writeWhole(file, bytes)) {
        file.cancelWriting();
        return false;
    }
    // Only a write of the document's own file is passed over by the watcher.
    const bool own = samePath(path, fileName());
    const bool ignored = ignoreNextChange;
    if (own) ignoreNextChange = true;
    if (!commitWhole(file)) {
        ignoreNextChange = ignored;
        return false;
    }
    if (!asCopy) {
        document()->setModified(false);
        if (path != fileName()) setFileName(path);
        setDocumentTitle(QFileInfo(path).fileName());
    }
    return true;
}

bool QSyntaxTextEditor::save() {
    const QString path = fileName();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    return toFile(path, false, false);
}

void QSyntaxTextEditor::clear() {
    if (QFileWatcherManager *watcher = QFileWatcherManager::instance()) watcher->removeFile(this);
    document()->clear();
    document()->setModified(false);
    document()->setMetaInformation(QTextDocument::DocumentUrl, QString());
    setDocumentTitle(QString());
    data_->codePage = codecIndex("UTF-8");
    updateHierarchy();
}

void QSyntaxTextEditor::outlineUpdated() {}

QString QSyntaxTextEditor::discardQuestion() {
    if (messages.fileKind() != quint32(QProjectFileType::StateFile)) return QString();
    const QString title = documentTitle();
    if (title.isEmpty()) return tr("Do you really want to discard the changes made in the states?");
    return tr("Do you really want to discard the changes made in the state file \"%1\"?").arg(title);
}

qint32 QSyntaxTextEditor::codePage() const {
    return data_->codePage;
}

QString QSyntaxTextEditor::codePageName() const {
    return codecName(data_->codePage);
}

QString QSyntaxTextEditor::documentTitle() const {
    return document()->metaInformation(QTextDocument::DocumentTitle);
}

void QSyntaxTextEditor::setDocumentTitle(const QString &title) {
    document()->setMetaInformation(QTextDocument::DocumentTitle, title);
}

QString QSyntaxTextEditor::toPlainText() const {
    // Block by block: QTextDocument::toPlainText would turn no-break spaces
    // into spaces and line separators into line feeds.
    const QTextDocument *doc = document();
    QString out;
    out.reserve(doc->characterCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin()) out += QLatin1Char('\n');
        out += b.text();
    }
    return out;
}

bool QSyntaxTextEditor::sectionExists(const QString &name) {
    return processor_->hierarchy()->sectionExists(name);
}

QString QSyntaxTextEditor::findValue(const QString &section, const QString &key) {
    return processor_->hierarchy()->findValue(section, key);
}

void QSyntaxTextEditor::updateHierarchy() {
    outlineTimer_.stop();
    if (keepOutline) processor_->hierarchy()->rebuild(toPlainText());
    outlineUpdated();
    emit hierarchyUpdated();
    check();
}

void QSyntaxTextEditor::docChanged() {
    outlineTimer_.start(1000);
}

bool QSyntaxTextEditor::confirmDiscard() {
    if (!isModified()) return true;
    const QString question = discardQuestion();
    if (question.isEmpty()) return true;
    return promptYesNo(tr("Discard changes"), question);
}

bool QSyntaxTextEditor::isModified() {
    return document()->isModified();
}

bool QSyntaxTextEditor::isEmpty() {
    return document()->isEmpty();
}

void QSyntaxTextEditor::check() {
    messages.clear();
    const QTextDocument *doc = document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const auto *data = dynamic_cast<const QTextEditorBlockData *>(b.userData());
        if (!data) continue;
        for (const QTextProblem &p : data->problems)
            messages.add(p.kind == QTextProblem::Error ? 0 : 1, p.message, p.start, b.blockNumber());
    }
}

#include "moc_qsyntaxtexteditor.cpp"
