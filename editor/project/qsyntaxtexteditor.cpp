#include "editor/project/qsyntaxtexteditor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCodec>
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

// The block data of a line, made when it has none.
QTextEditorBlockData *dataOf(QTextBlock block, bool make) {
    auto *data = dynamic_cast<QTextEditorBlockData *>(block.userData());
    if (!data && make) {
        data = new QTextEditorBlockData;
        block.setUserData(data);
    }
    return data;
}

// Whether the codec writes ASCII as ASCII and reads it back so: then a line
// feed byte is a line end of the text and no part of another character.
bool writesAscii(QTextCodec *codec) {
    const QByteArray ascii("\r\n;[a");
    return codec->fromUnicode(QString::fromLatin1(ascii)) == ascii &&
           codec->toUnicode(ascii) == QLatin1String(ascii);
}

// The lines a text makes in a document: it breaks at a line feed, at a
// carriage return (one break with a line feed after it) and at the paragraph
// and frame separators.
QStringList documentLines(const QString &text) {
    QStringList lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c != '\n' && c != '\r' && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1) continue;
        lines << text.mid(start, i - start);
        if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    return lines;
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
    QTextCodec *codec = nullptr;
    const QString text = decodeText(bytes, codePage, &used, &codec);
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
    keepLineSources(bytes, codec);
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

void QSyntaxTextEditor::keepLineSources(const QByteArray &bytes, QTextCodec *codec) {
    sourceCodePage = data_->codePage;
    // Lines are found in the bytes by their line feeds: only where a line feed
    // byte is a line end of the text.
    if (!codec || !writesAscii(codec)) return;
    // One decoder over all the lines, so that what a character cut by a line
    // end gives is what the whole text gave.
    QTextDecoder decoder(codec);
    QTextBlock block = document()->begin();
    int at = 0;
    while (block.isValid()) {
        const int feed = bytes.indexOf('\n', at);
        const int end = feed < 0 ? bytes.size() : feed;
        const int contentEnd = feed > at && bytes.at(feed - 1) == '\r' ? feed - 1 : end;
        QString text = decoder.toUnicode(bytes.constData() + at, (feed < 0 ? end : feed + 1) - at);
        if (feed >= 0) {
            const QString lineEnd = QLatin1String(contentEnd < end ? "\r\n" : "\n");
            // the text and the bytes part ways: nothing further is kept
            if (!text.endsWith(lineEnd)) return;
            text.chop(lineEnd.size());
        }
        const QStringList lines = documentLines(text);
        const QTextBlock first = block;
        for (const QString &line : lines) {
            if (!block.isValid() || block.text() != line) return;
            block = block.next();
        }
        const QByteArray source = bytes.mid(at, contentEnd - at);
        if (lines.size() != 1 || encodeText(lines.first(), sourceCodePage) != source) {
            QTextEditorBlockData *data = dataOf(first, true);
            data->source = source;
            data->sourceText = lines.join(QLatin1Char('\n'));
        }
        if (feed < 0) break;
        at = feed + 1;
    }
}

QByteArray QSyntaxTextEditor::encodedText(int page) const {
    // Lines read from bytes that their text would not give back are written as
    // those bytes while they read as they did; the rest is encoded.
    const bool sources = page == sourceCodePage;
    QByteArray out;
    QString run;
    const QTextDocument *doc = document();
    for (QTextBlock b = doc->begin(); b.isValid();) {
        if (b != doc->begin()) run += QLatin1String("\r\n");
        const QTextEditorBlockData *data = sources ? dataOf(b, false) : nullptr;
        if (data && !data->source.isNull()) {
            const int count = data->sourceText.count(QLatin1Char('\n')) + 1;
            QString now;
            QTextBlock after = b;
            int seen = 0;
            for (; seen < count && after.isValid(); ++seen, after = after.next()) {
                if (seen) now += QLatin1Char('\n');
                now += after.text();
            }
            if (seen == count && now == data->sourceText) {
                out += encodeText(run, page);
                run.clear();
                out += data->source;
                b = after;
                continue;
            }
        }
        run += b.text();
        b = b.next();
    }
    return out + encodeText(run, page);
}

bool QSyntaxTextEditor::toFile(const QString &path, bool forceUtf8, bool asCopy) {
    const QByteArray bytes = encodedText(forceUtf8 ? codecIndex("UTF-8") : codePage());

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
        written(path);
    }
    return true;
}

void QSyntaxTextEditor::written(const QString &) {}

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
    sourceCodePage = -1;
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
